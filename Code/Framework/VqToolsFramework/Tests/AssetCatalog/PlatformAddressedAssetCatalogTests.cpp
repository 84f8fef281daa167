/*
 * Exercises the catalogs that answer asset requests under a platform's bus address, and the
 * manager that owns them and routes change notifications to them. A test writes catalog files into
 * the fixture's cache, builds a manager or a bare catalog over them, and observes the outcome
 * through the bus, the manager's list and the recorded trace. A file has to be in place before the
 * catalog that reads it is constructed or loaded again. Several tests let a notification overlap
 * with destroying, reloading or changing the catalogs; their local catalog subclasses report
 * through static variables, which outlive the catalogs.
 */
#include "AssetCatalog/PlatformCatalogFixture.h"

#include <VqFramework/Asset/DazazIredizireMessages.h>
#include <VqFramework/Asset/NetworkAssetUpdateCalls.h>

#include <VqCore/Interface/Interface.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using VQ::PlatformDefaults::PlatformId;
    using Bus = AssetCatalog::PlatformAddressedAssetCatalogRequestBus;

    using PlatformAddressedCatalogs = VqTest::PlatformCatalogTest;

    // Asks the bus at one platform's address. The result starts empty and stays so when no handler
    // is connected, so an empty string means either that no catalog serves the platform or that
    // the serving one lacks the product.
    VQStd::string PathOnPlatform(PlatformId platform, const char* product)
    {
        VQStd::string path;
        Bus::EventResult(path, platform, &VQ::Data::AssetCatalogRequests::GetAssetPathById, VqTest::ProductId(product));
        return path;
    }

    TEST_F(PlatformAddressedCatalogs, LoadsOneCatalogPerPlatformWithACatalogFile)
    {
        // The two platforms get different products, so an answer from the wrong catalog would show
        // in the lookups below.
        WriteCatalog("pc", { "a.bin" });
        WriteCatalog("server", { "b.bin" });
        // No linux file was written: the path is worked out without the file having to exist.
        EXPECT_EQ(PlatformAddressedAssetCatalog::GetCatalogRegistryPathForPlatform(PlatformId::LINUX_ID), File("Cache/linux/assetcatalog.xml"));

        PlatformAddressedAssetCatalogManager manager;
        // The fatal form stops the test here, because the next lines index into the list.
        ASSERT_EQ(manager.GetCatalogs().size(), 2u);
        EXPECT_EQ(manager.GetCatalogs()[0]->GetPlatformId(), PlatformId::PC);
        EXPECT_EQ(manager.GetCatalogs()[1]->GetPlatformId(), PlatformId::SERVER);
        EXPECT_EQ(PlatformAddressedAssetCatalogManager::GetEnabledPlatforms(),
            (VQStd::vector<PlatformId>{ PlatformId::PC, PlatformId::SERVER }));
        EXPECT_EQ(PlatformAddressedAssetCatalogManager::GetEnabledPlatformsString(), "pc, server");

        EXPECT_EQ(PathOnPlatform(PlatformId::PC, "a.bin"), "a.bin");
        EXPECT_EQ(PathOnPlatform(PlatformId::PC, "b.bin"), "");
        EXPECT_EQ(PathOnPlatform(PlatformId::SERVER, "b.bin"), "b.bin");
        // Not answered on the platform address: the interface's default.
        VQ::Data::ProductDependencyOutcome outcome = VQ::Data::ProductDependencyOutcome::Success({});
        VQStd::unordered_set<VQ::Data::AssetId> noload;
        VQ::Data::PreloadAssetListType preload;
        Bus::EventResult(outcome, PlatformId::PC, &VQ::Data::AssetCatalogRequests::GetLoadBehaviorProductDependencies, VqTest::ProductId("a.bin"),
            noload, preload);
        // The outcome was set to success before the call, so a failure here proves that a
        // connected handler gave the default answer; with nobody on the address it would still
        // read success.
        ASSERT_FALSE(outcome.IsSuccess());
        EXPECT_EQ(outcome.GetError(), "Not implemented");
        // Nor on the process-wide bus.
        VQStd::string processWide;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(processWide, &VQ::Data::AssetCatalogRequests::GetAssetPathById, VqTest::ProductId("a.bin"));
        // The pc catalog does hold a.bin, so the empty answer shows that the catalogs listen on
        // their platform's address alone.
        EXPECT_EQ(processWide, "");
    }

    TEST_F(PlatformAddressedCatalogs, ASingleCatalogWithoutAFileAnswersNothing)
    {
        PlatformAddressedAssetCatalogManager none(PlatformId::Invalid);
        EXPECT_TRUE(none.GetCatalogs().empty());
        PlatformAddressedAssetCatalogManager missing(PlatformId::ANDROID_ID);
        // A real platform gets its catalog object even when the load fails, so the list holds one
        // entry that serves nothing. The Invalid id above gets no entry at all.
        ASSERT_EQ(missing.GetCatalogs().size(), 1u);
        EXPECT_EQ(m_trace.Errors().back(), "PlatformAddressedAssetCatalog: Failed to load catalog.");
        EXPECT_EQ(PathOnPlatform(PlatformId::ANDROID_ID, "a.bin"), "");
    }

    // The address answers one catalog. A second for the same platform taking it over would leave the address empty
    // once the second is gone, though the first still holds the platform's assets.
    TEST_F(PlatformAddressedCatalogs, ASecondCatalogForAServedPlatformLeavesTheAddressToTheFirst)
    {
        WriteCatalog("pc", { "a.bin" });
        PlatformAddressedAssetCatalogManager manager(PlatformId::PC);
        ASSERT_EQ(PathOnPlatform(PlatformId::PC, "a.bin"), "a.bin");
        // Drops what the setup recorded, so the exact comparison at the end sees just the messages
        // the second catalog caused.
        m_trace.Clear();
        {
            // The file is rewritten before the second catalog reads it, so the two hold different
            // products. If the second took the address, asking for a.bin would give an empty path
            // instead of the first one's answer.
            WriteCatalog("pc", { "b.bin" });
            PlatformAddressedAssetCatalog second(PlatformId::PC, false);
            EXPECT_EQ(PathOnPlatform(PlatformId::PC, "a.bin"), "a.bin") << "the first still answers while the second lives";
        }
        // The second catalog's destructor has run by now. It must not disconnect an address it did
        // not get, or this lookup would find nobody.
        EXPECT_EQ(PathOnPlatform(PlatformId::PC, "a.bin"), "a.bin") << "nobody answers for the platform any more";
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "PlatformAddressedAssetCatalog: Platform pc already has a catalog; this one is not reachable on its address." }));
    }

    // Initialising again reloads the platform's file: the catalog already serving the address is not a rival for it.
    TEST_F(PlatformAddressedCatalogs, InitialisingACatalogAgainReloadsItWithoutAComplaint)
    {
        WriteCatalog("pc", { "a.bin" });
        PlatformAddressedAssetCatalog catalog(PlatformId::PC, false);
        ASSERT_EQ(PathOnPlatform(PlatformId::PC, "a.bin"), "a.bin");
        WriteCatalog("pc", { "b.bin" });
        // The catalog is still connected to the pc address from its construction, and this second
        // load must replace its contents without treating that connection as a conflict.
        catalog.InitCatalog();
        EXPECT_EQ(PathOnPlatform(PlatformId::PC, "b.bin"), "b.bin");
        // The streamed text is evaluated only when the expectation fails, that is when there is an
        // error, so front() is not called on an empty list.
        EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();

        // One whose file was missing at first is reachable once the file is there.
        PlatformAddressedAssetCatalog late(PlatformId::LINUX_ID, false);
        EXPECT_EQ(PathOnPlatform(PlatformId::LINUX_ID, "c.bin"), "");
        WriteCatalog("linux", { "c.bin" });
        // Constructing the late catalog without its file recorded a load failure. Clearing it here
        // lets the check below judge the second load by itself.
        m_trace.Clear();
        late.InitCatalog();
        EXPECT_EQ(PathOnPlatform(PlatformId::LINUX_ID, "c.bin"), "c.bin");
        EXPECT_TRUE(m_trace.Errors().empty());

        // One whose file is gone at the next load answers no more than one that never had it.
        std::filesystem::remove(File("Cache/linux/assetcatalog.xml"));
        late.InitCatalog();
        // Nothing else was recorded since the last clear, so the one failed load accounts for the
        // whole list.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "PlatformAddressedAssetCatalog: Failed to load catalog." });
        // Asks for handlers instead of a path: an empty path would also come from a catalog that
        // is still connected but has no such product.
        EXPECT_FALSE(Bus::HasHandlers(PlatformId::LINUX_ID));
    }

    TEST_F(PlatformAddressedCatalogs, RoutesEachMessageOfABatchByItsOwnPlatform)
    {
        using Message = VqFramework::AssetSystem::AssetNotificationMessage;
        // Empty catalogs are enough. They give the platforms an address, and the products arrive
        // through the notifications.
        WriteCatalog("pc", {});
        WriteCatalog("linux", {});
        PlatformAddressedAssetCatalogManager manager;
        EXPECT_EQ(VQ::Interface<VqFramework::AssetSystem::NetworkAssetUpdateInterface>::Get(), &manager);
        PlatformAddressedAssetCatalogManager second(PlatformId::PC);
        // The first manager registered keeps the interface; a second one alive beside it must not
        // displace it. The second's pc catalog likewise finds its address taken, so the lookups
        // below are answered by the first manager's catalogs.
        EXPECT_EQ(VQ::Interface<VqFramework::AssetSystem::NetworkAssetUpdateInterface>::Get(), &manager);

        // Path and id source are separate arguments, so that two messages can carry the same asset
        // id with different paths.
        const auto product = [](const char* platform, const char* path, const char* idOf)
        {
            Message message(path, Message::NotificationType::AssetChanged, VQ::Uuid::CreateName("Model"), platform);
            message.m_assetId = VqTest::ProductId(idOf);
            return message;
        };
        // Two versions of one linux product around a pc one: the later must win on linux, so the order holds.
        const Message linuxFirst = product("linux", "old.bin", "new.bin");
        const Message pcProduct = product("pc", "other.bin", "other.bin");
        const Message linuxLater = product("linux", "new.bin", "new.bin");
        const Message noPlatform = product("", "nowhere.bin", "nowhere.bin");
        const Message unknownPlatform = product("amiga", "unknown.bin", "unknown.bin");
        // The message without a platform sits before the later linux one, so dropping a message
        // that matches no catalog must not end the batch.
        manager.AssetChanged({ linuxFirst, pcProduct, noPlatform, linuxLater, unknownPlatform }, false);
        // Both linux messages carry the id of new.bin, first with the path old.bin and then with
        // new.bin. Applied in order the id ends at new.bin; swapped, this lookup would return
        // old.bin.
        EXPECT_EQ(PathOnPlatform(PlatformId::LINUX_ID, "new.bin"), "new.bin");
        EXPECT_EQ(PathOnPlatform(PlatformId::LINUX_ID, "other.bin"), "");
        EXPECT_EQ(PathOnPlatform(PlatformId::PC, "other.bin"), "other.bin");
        EXPECT_EQ(PathOnPlatform(PlatformId::PC, "new.bin"), "");
        for (const char* stray : { "nowhere.bin", "unknown.bin" })
        {
            EXPECT_EQ(PathOnPlatform(PlatformId::PC, stray), "") << stray;
            EXPECT_EQ(PathOnPlatform(PlatformId::LINUX_ID, stray), "") << stray;
        }

        // A removal led by a pc message still reaches linux for the linux product behind it.
        manager.AssetRemoved({ pcProduct, linuxLater });
        // Routing the whole batch by its first message's platform would have sent it to pc and
        // left new.bin on linux.
        EXPECT_EQ(PathOnPlatform(PlatformId::LINUX_ID, "new.bin"), "");
        EXPECT_EQ(PathOnPlatform(PlatformId::PC, "other.bin"), "");
    }

    // The receive thread may be applying a notification to the manager while the main thread destroys it: the
    // destructor waits for that call, so that the call never goes on in a freed manager, and no later
    // notification reaches it.
    TEST_F(PlatformAddressedCatalogs, AManagerDestroyedWhileItAppliesANotificationWaitsForTheCall)
    {
        using VqFramework::AssetSystem::CallNetworkAssetUpdates;
        using VqFramework::AssetSystem::NetworkAssetUpdateInterface;
        using UpdateInterface = VQ::Interface<NetworkAssetUpdateInterface>;
        WriteCatalog("pc", {});
        auto manager = std::make_unique<PlatformAddressedAssetCatalogManager>();
        ASSERT_EQ(UpdateInterface::Get(), manager.get());

        std::promise<void> inside;
        // Atomic because the main thread writes it while the receive thread may read it. The plain
        // flag below is written by the receive thread and read after the join, which orders the
        // two.
        std::atomic<bool> destroyed{ false };
        bool ranOnAFreedManager = false;
        std::thread receive(
            [&]
            {
                // Reaches the manager through the registered interface, as a notification would,
                // so the manager counts as in use for as long as the callback runs.
                CallNetworkAssetUpdates(
                    [&](NetworkAssetUpdateInterface&)
                    {
                        inside.set_value();
                        // Time enough for a destructor that does not wait to finish before the call goes on.
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                        // True only if the reset on the main thread returned while this callback
                        // was still running.
                        ranOnAFreedManager = destroyed.load();
                    });
            });
        // Holds the destruction back until the callback is running. Without it the manager could
        // be gone before the thread made its call, and the two would not overlap.
        inside.get_future().wait();
        manager.reset();
        // Set right after the destructor returns. With a destructor that waits, the callback has
        // already read false by then.
        destroyed = true;
        receive.join();
        EXPECT_FALSE(ranOnAFreedManager) << "the manager was destroyed under the call";
        // Destroying the manager also takes it off the interface, which is why the next call finds
        // nobody to run its callback on.
        EXPECT_EQ(UpdateInterface::Get(), nullptr);

        bool reached = false;
        CallNetworkAssetUpdates([&reached](NetworkAssetUpdateInterface&) { reached = true; });
        EXPECT_FALSE(reached) << "nothing reaches a destroyed manager";
    }

    // The receive thread applies the processor's notifications to the manager's catalogs whenever they come; a tool
    // that loads the catalogs again cannot know whether one is under way, and must not free a catalog under it.
    TEST_F(PlatformAddressedCatalogs, LoadingTheCatalogsAgainWaitsForANotificationBeingApplied)
    {
        // Outside the catalog: read after a load that does not wait, its members are gone.
        static std::promise<void>* s_inside = nullptr;
        // These are static also because the member functions of a local class cannot use the
        // enclosing function's automatic variables.
        static std::atomic<bool> s_destroyed{ false };
        static std::atomic<bool> s_ranOnAFreedCatalog{ false };
        // A linux catalog whose removal handler announces that it has started, lingers, and then
        // looks at whether its own destructor ran in the meantime.
        struct SlowCatalog : PlatformAddressedAssetCatalog
        {
            SlowCatalog()
                : PlatformAddressedAssetCatalog(PlatformId::LINUX_ID, false)
            {
            }
            // The derived destructor's body runs before the base is torn down, so the flag is
            // raised as soon as freeing begins.
            ~SlowCatalog() override { s_destroyed = true; }
            void AssetRemoved(const VQStd::vector<VqFramework::AssetSystem::AssetNotificationMessage>& messages) override
            {
                s_inside->set_value();
                // Time enough for a load that does not wait to free this catalog before the call goes on.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                // Once destroyed, the base call below would work on members that are gone, so the
                // handler records the fact in static memory and leaves.
                if (s_destroyed)
                {
                    s_ranOnAFreedCatalog = true;
                    return;
                }
                PlatformAddressedAssetCatalog::AssetRemoved(messages);
            }
        };
        WriteCatalog("pc", {});
        WriteCatalog("linux", {});
        PlatformAddressedAssetCatalogManager manager(PlatformId::PC);
        std::promise<void> inside;
        // A promise can be fulfilled once, so each run of the test gets a fresh one through the
        // pointer.
        s_inside = &inside;
        // Statics keep their values when the test is repeated in one process, so the flags are set
        // back before the catalog exists.
        s_destroyed = false;
        s_ranOnAFreedCatalog = false;
        manager.TakeSingleCatalog(std::make_unique<SlowCatalog>());

        // Addressed to linux, so that the manager routes it to the slow catalog and not to its pc
        // one.
        VqFramework::AssetSystem::AssetNotificationMessage product("new.bin", VqFramework::AssetSystem::AssetNotificationMessage::NotificationType::AssetRemoved,
            VQ::Uuid::CreateName("Model"), "linux");
        product.m_assetId = VqTest::ProductId("new.bin");
        std::thread receive([&] { manager.AssetRemoved({ product }); });
        // The load must start while the handler is running; otherwise it could finish first and
        // there would be nothing to wait for.
        inside.get_future().wait();
        // Replaces the whole list, which frees the slow catalog. It has to block until the removal
        // on the other thread has returned.
        manager.LoadSingleCatalog(PlatformId::PC);
        receive.join();
        // Proves that the load really freed the slow catalog. If it had survived, the next check
        // would pass without testing anything.
        EXPECT_TRUE(s_destroyed.load());
        EXPECT_FALSE(s_ranOnAFreedCatalog.load()) << "the catalog was freed under the notification";
        // Just the freshly loaded pc catalog is left; the slow one that had been added beside it
        // is gone.
        EXPECT_EQ(manager.GetCatalogs().size(), 1u);
    }

    // A catalog's own handling of a notification may reach code that changes the manager's catalogs on the same
    // thread; the lock lets that thread in again, and a change then would free the catalog still being told and
    // the list still being walked. Such a change is refused, and the notification goes on.
    TEST_F(PlatformAddressedCatalogs, ChangingTheCatalogsFromInsideANotificationIsRefused)
    {
        static PlatformAddressedAssetCatalogManager* s_manager = nullptr;
        // Selects which of the three changes the handler attempts; the test loop advances it from
        // 0 to 2.
        static int s_change = 0;
        static std::atomic<bool> s_destroyed{ false };
        static bool s_toldAfterTheChange = false;
        // A linux catalog that, when told of a change, tries to alter the list it is being called
        // from and then goes on with the normal handling if it still exists.
        struct ChangingCatalog : PlatformAddressedAssetCatalog
        {
            ChangingCatalog()
                : PlatformAddressedAssetCatalog(PlatformId::LINUX_ID, false)
            {
            }
            ~ChangingCatalog() override { s_destroyed = true; }
            void AssetChanged(const VQStd::vector<VqFramework::AssetSystem::AssetNotificationMessage>& messages, bool isCatalogInitialize) override
            {
                switch (s_change)
                {
                case 0: s_manager->LoadSingleCatalog(PlatformId::PC); break;
                case 1: s_manager->LoadCatalogs(); break;
                default: s_manager->TakeSingleCatalog(std::make_unique<PlatformAddressedAssetCatalog>(PlatformId::MAC_ID, false)); break;
                }
                // Reads a static, not a member: had the change been accepted, this object would be
                // freed and the base call below would run on it.
                if (s_destroyed)
                {
                    return;
                }
                s_toldAfterTheChange = true;
                PlatformAddressedAssetCatalog::AssetChanged(messages, isCatalogInitialize);
            }
        };
        WriteCatalog("pc", {});
        WriteCatalog("linux", {});
        // The third round constructs a mac catalog before offering it. With its file present that
        // load succeeds, so the refusal remains the one error in the trace.
        WriteCatalog("mac", {});
        VqFramework::AssetSystem::AssetNotificationMessage product("new.bin", VqFramework::AssetSystem::AssetNotificationMessage::NotificationType::AssetChanged,
            VQ::Uuid::CreateName("Model"), "linux");
        product.m_assetId = VqTest::ProductId("new.bin");
        for (s_change = 0; s_change < 3; ++s_change)
        {
            // Built anew in each round, so the pc and linux addresses are released at the end of
            // one round before the next connects to them.
            PlatformAddressedAssetCatalogManager manager(PlatformId::PC);
            s_manager = &manager;
            s_destroyed = false;
            s_toldAfterTheChange = false;
            manager.TakeSingleCatalog(std::make_unique<ChangingCatalog>());
            m_trace.Clear();
            manager.AssetChanged({ product }, false);
            EXPECT_FALSE(s_destroyed.load()) << s_change << ": the catalog was freed while it was told";
            EXPECT_TRUE(s_toldAfterTheChange) << s_change;
            // The pc catalog from the constructor and the changing one. An accepted
            // LoadSingleCatalog would leave 1 here and an accepted TakeSingleCatalog 3.
            EXPECT_EQ(manager.GetCatalogs().size(), 2u) << s_change;
            // The base handling ran after the refusal, so the product arrived although the handler
            // had tried to change the list.
            EXPECT_EQ(PathOnPlatform(PlatformId::LINUX_ID, "new.bin"), "new.bin") << s_change;
            EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "PlatformAddressedAssetCatalog: The catalogs cannot be changed while a "
                                                                   "notification is applied to them." }))
                << s_change;
            // The manager is destroyed at the end of this round, so the static pointer must not
            // keep its address.
            s_manager = nullptr;
        }
    }

    // An empty handle handed over is no catalog: kept, every later notification would route through it.
    TEST_F(PlatformAddressedCatalogs, TakingNoCatalogIsRefusedAndRoutingGoesOn)
    {
        WriteCatalog("pc", {});
        PlatformAddressedAssetCatalogManager manager(PlatformId::PC);
        m_trace.Clear();
        manager.TakeSingleCatalog(nullptr);
        // Still the pc catalog alone; a stored empty handle would make this 2.
        ASSERT_EQ(manager.GetCatalogs().size(), 1u);
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "PlatformAddressedAssetCatalog: No catalog was given to take." }));

        VqFramework::AssetSystem::AssetNotificationMessage product("new.bin", VqFramework::AssetSystem::AssetNotificationMessage::NotificationType::AssetChanged,
            VQ::Uuid::CreateName("Model"), "pc");
        product.m_assetId = VqTest::ProductId("new.bin");
        manager.AssetChanged({ product }, false);
        EXPECT_EQ(PathOnPlatform(PlatformId::PC, "new.bin"), "new.bin");
        // Removal walks the catalogs too, so it is tried as well as the change. The message still
        // carries the AssetChanged type; the lookup below shows that the method called decides
        // what happens.
        manager.AssetRemoved({ product });
        EXPECT_EQ(PathOnPlatform(PlatformId::PC, "new.bin"), "");
    }

    // A catalog's own handling of a notification may reach code that destroys the manager on the same thread.
    // The manager lives in storage the test owns and wipes once it is destroyed: the routing must leave it as
    // wiped, neither walking the freed list nor giving back the lock or the count of the freed manager.
    TEST_F(PlatformAddressedCatalogs, DestroyingTheManagerFromInsideANotificationEndsTheRouting)
    {
        // Raw, suitably aligned bytes in which the manager is built by placement new. Its
        // destructor can then be run by hand, and the bytes can still be inspected afterwards
        // because the storage itself is not released.
        struct Storage
        {
            alignas(PlatformAddressedAssetCatalogManager) unsigned char bytes[sizeof(PlatformAddressedAssetCatalogManager)];
        };
        static Storage s_storage;
        static PlatformAddressedAssetCatalogManager* s_manager = nullptr;
        static int s_told = 0;
        // A linux catalog that destroys the manager owning it as soon as it is told of a change or
        // a removal.
        struct DestroyingCatalog : PlatformAddressedAssetCatalog
        {
            DestroyingCatalog()
                : PlatformAddressedAssetCatalog(PlatformId::LINUX_ID, false)
            {
            }
            // Counts the call, runs the manager's destructor and wipes its bytes, in that order.
            // All it uses are statics, since the catalog itself dies within the second step. The
            // exchange clears the pointer before the destructor runs, which the test later reads
            // as proof that the handler was reached.
            void DestroyManager()
            {
                ++s_told;
                // Destroys this catalog too: nothing of it is touched after.
                std::exchange(s_manager, nullptr)->~PlatformAddressedAssetCatalogManager();
                // Makes later writes visible. A use count taken down by one from the wiped zero,
                // for example, would leave bytes that are not zero.
                std::memset(s_storage.bytes, 0, sizeof(s_storage.bytes));
            }
            void AssetChanged(const VQStd::vector<VqFramework::AssetSystem::AssetNotificationMessage>&, bool) override { DestroyManager(); }
            void AssetRemoved(const VQStd::vector<VqFramework::AssetSystem::AssetNotificationMessage>&) override { DestroyManager(); }
        };
        WriteCatalog("pc", {});
        WriteCatalog("linux", {});
        VqFramework::AssetSystem::AssetNotificationMessage product("new.bin", VqFramework::AssetSystem::AssetNotificationMessage::NotificationType::AssetChanged,
            VQ::Uuid::CreateName("Model"), "linux");
        product.m_assetId = VqTest::ProductId("new.bin");
        using Notify = void (*)(VqFramework::AssetSystem::NetworkAssetUpdateInterface&, const VqFramework::AssetSystem::AssetNotificationMessage&);
        // Lambdas without captures convert to plain function pointers, so both kinds of
        // notification fit in one table and go through the same checks.
        const std::pair<const char*, Notify> notices[] = {
            { "changed", [](VqFramework::AssetSystem::NetworkAssetUpdateInterface& updates, const VqFramework::AssetSystem::AssetNotificationMessage& message)
                { updates.AssetChanged({ message }, false); } },
            { "removed", [](VqFramework::AssetSystem::NetworkAssetUpdateInterface& updates, const VqFramework::AssetSystem::AssetNotificationMessage& message)
                { updates.AssetRemoved({ message }); } },
        };
        for (const auto& [name, notify] : notices)
        {
            s_told = 0;
            // Nothing deletes this object: the catalog's handler ends its life. The next round
            // builds a new manager in the same bytes.
            s_manager = new (s_storage.bytes) PlatformAddressedAssetCatalogManager(PlatformId::PC);
            ASSERT_EQ(VQ::Interface<VqFramework::AssetSystem::NetworkAssetUpdateInterface>::Get(), s_manager) << name;
            s_manager->TakeSingleCatalog(std::make_unique<DestroyingCatalog>());
            // A second catalog for the same platform stands behind the first. If the routing went
            // on after the destruction, it would be told as well and the count would reach 2.
            s_manager->TakeSingleCatalog(std::make_unique<DestroyingCatalog>());
            // The second catalog found the linux address taken and was reported for it, so that
            // error is dropped before the check for none.
            m_trace.Clear();
            // Going through the registered interface means that the manager is destroyed inside a
            // call its destructor otherwise waits for. On the calling thread that wait could not
            // end, so this also shows that it is skipped there. The initializer for notify is
            // needed because a C++17 lambda cannot capture a structured binding directly.
            VqFramework::AssetSystem::CallNetworkAssetUpdates(
                [&, notify = notify](VqFramework::AssetSystem::NetworkAssetUpdateInterface& updates) { notify(updates, product); });
            EXPECT_EQ(s_manager, nullptr) << name;
            EXPECT_EQ(s_told, 1) << name << ": the routing went on through the freed list";
            const unsigned char* const first = s_storage.bytes;
            // The count of zero bytes equals the size of the storage only if the routing changed
            // none of them after the wipe.
            EXPECT_EQ(std::count(first, first + sizeof(s_storage.bytes), 0), static_cast<std::ptrdiff_t>(sizeof(s_storage.bytes)))
                << name << ": the routing wrote into the freed manager";
            EXPECT_EQ(VQ::Interface<VqFramework::AssetSystem::NetworkAssetUpdateInterface>::Get(), nullptr) << name;
            EXPECT_TRUE(m_trace.Errors().empty()) << name;
        }

        // The next manager follows the notifications again.
        PlatformAddressedAssetCatalogManager manager(PlatformId::LINUX_ID);
        VqFramework::AssetSystem::CallNetworkAssetUpdates(
            [&product](VqFramework::AssetSystem::NetworkAssetUpdateInterface& updates) { updates.AssetChanged({ product }, false); });
        // This also shows that the destroyed managers left the interface free for a new one to
        // register.
        EXPECT_EQ(PathOnPlatform(PlatformId::LINUX_ID, "new.bin"), "new.bin");
    }

    TEST_F(PlatformAddressedCatalogs, WithoutTheCacheSettingTheCatalogIsTheBareFileName)
    {
        m_settings->Remove("/ZENO/Runtime/FilePaths/CacheProjectRootFolder");
        // With no cache root the platform folder is left out as well, so the result is not
        // pc/assetcatalog.xml.
        EXPECT_EQ(PlatformAddressedAssetCatalog::GetCatalogRegistryPathForPlatform(PlatformId::PC), "assetcatalog.xml");
        EXPECT_EQ(m_trace.Warnings().back(),
            "PlatformAddressedAssetCatalog: Failed to retrieve valid project cache root from Settings Registry at key "
            "/ZENO/Runtime/FilePaths/CacheProjectRootFolder");
    }
} // namespace

namespace
{
    TEST_F(PlatformAddressedCatalogs, PlatformIdsOutOfRangeAndHostilePlatformNamesReachNoCatalog)
    {
        using Message = VqFramework::AssetSystem::AssetNotificationMessage;
        WriteCatalog("pc", {});
        // The platform is a std::string so that a very long name can be built, and the path
        // doubles as the product's id source.
        const auto product = [](const std::string& platform, const char* path)
        {
            Message message(path, Message::NotificationType::AssetChanged, VQ::Uuid::CreateName("Model"), platform.c_str());
            message.m_assetId = VqTest::ProductId(path);
            return message;
        };
        // None of these ids has a catalog file. The negative and extreme values would expose an id
        // used as an index without a range check.
        for (const int id : { 11, 99, -2, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
        {
            SCOPED_TRACE(id);
            PlatformAddressedAssetCatalogManager manager(static_cast<PlatformId>(id));
            // There is no expectation on these calls: what counts is that the routing gets through
            // the names unharmed, whether very long, split by a newline or equal to pc but for the
            // case.
            manager.AssetChanged({ product("invalid", "a.bin"), product(std::string(100000, 'p'), "b.bin"), product("PC", "c.bin"),
                                     product("pc\npc", "d.bin") },
                false);
            manager.AssetRemoved({ product("invalid", "a.bin") });
            EXPECT_FALSE(Bus::HasHandlers(static_cast<PlatformId>(id))) << "no catalog file, no address";
        }
        // Now a pc catalog does exist, and the names PC and "pc " with a trailing space come close
        // to it. The lookups below show that the name must match exactly, without folding case or
        // trimming.
        PlatformAddressedAssetCatalogManager pc(PlatformId::PC);
        pc.AssetChanged({ product("invalid", "a.bin"), product("PC", "c.bin"), product("pc ", "e.bin") }, false);
        for (const char* stray : { "a.bin", "c.bin", "e.bin" })
        {
            EXPECT_EQ(PathOnPlatform(PlatformId::PC, stray), "") << stray;
        }
    }
} // namespace
