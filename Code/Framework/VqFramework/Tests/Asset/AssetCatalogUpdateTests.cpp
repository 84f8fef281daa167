/*
 * Tests how a catalog applies the change and removal notifications that arrive on the receive
 * thread. The first group calls AssetChanged and AssetRemoved directly and then runs the queues by
 * hand, so that the immediate change of the entries can be told from the later events. The others
 * send packed frames through the message functions, which find the catalog through the update
 * interface. The last tests use a real second thread, held inside the catalog by a path service,
 * to check destroying and stopping during a call.
 */
#include <Tests/Support/CatalogFixture.h>

#include <VqFramework/Asset/AssetNotificationRouting.h>
#include <VqFramework/Network/DazazIredizireMessage.h>

#include <Asset/AssetTestFixture.h>
#include <Common/RecordingTrace.h>

#include <VqFramework/Application/ApplicationAPI.h>

#include <VqCore/Math/Crc.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace VqFrameworkTest;
    using VqFramework::AssetCatalog;
    using VqFramework::AssetSystem::AssetNotificationMessage;
    using Type = AssetNotificationMessage::NotificationType;

    // Listens on both buses that report a change, the catalog's own and the legacy one, and writes
    // them into one list, so their order relative to each other can be checked too.
    struct RecordedEvents
        : VqFramework::AssetCatalogEventBus::Handler
        , VqFramework::LegacyAssetEventBus::MultiHandler
    {
        RecordedEvents()
        {
            VqFramework::AssetCatalogEventBus::Handler::BusConnect();
            // The legacy bus is addressed by extension: the checksum is taken over the three
            // letters "usd", without a dot. That is why the products in these tests end in .usd.
            VqFramework::LegacyAssetEventBus::MultiHandler::BusConnect(VQ::Crc32("usd", 3, true));
        }
        ~RecordedEvents() override
        {
            VqFramework::AssetCatalogEventBus::Handler::BusDisconnect();
            VqFramework::LegacyAssetEventBus::MultiHandler::BusDisconnect();
        }
        void OnCatalogAssetAdded(const VQ::Data::AssetId&) override { m_events.push_back("added"); }
        void OnCatalogAssetChanged(const VQ::Data::AssetId&) override { m_events.push_back("changed"); }
        void OnCatalogAssetRemoved(const VQ::Data::AssetId&, const VQ::Data::AssetInfo& info) override
        {
            m_events.push_back(std::string("removed ") + info.m_relativePath.c_str());
        }
        void LegacyFileChanged(const VQStd::string& path) override { m_events.push_back(std::string("legacy changed ") + path.c_str()); }
        void LegacyFileRemoved(const VQStd::string& path) override { m_events.push_back(std::string("legacy removed ") + path.c_str()); }

        //! Runs what the main thread would run, and hands back what it raised.
        std::vector<std::string> Delivered()
        {
            // The system tick runs first and the legacy queue second, so "added" comes before
            // "legacy changed" in the lists the tests expect.
            VQ::SystemTickBus::ExecuteQueuedEvents();
            VqFramework::LegacyAssetEventBus::ExecuteQueuedEvents();
            std::vector<std::string> events;
            // The swap leaves the member empty, so each call hands back just what was raised since
            // the one before. Tests use this to discard the events of their preparation.
            events.swap(m_events);
            return events;
        }
        std::vector<std::string> m_events;
    };

    // Builds the message for a changed product with one dependency. The id is made from the path
    // given here, so a test that later replaces m_data describes the same product at another
    // place.
    AssetNotificationMessage Changed(const char* path, VQ::u64 size = 10, const char* type = "Stage")
    {
        AssetNotificationMessage message(path, Type::AssetChanged, VQ::Uuid::CreateName(type), "pc");
        message.m_assetId = ProductId(path);
        message.m_sizeBytes = size;
        message.m_dependencies.push_back(DependsOn("meshes/arm.obj"));
        return message;
    }

    class CatalogUpdateTest : public CatalogTest
    {
    protected:
        // Built with false, so it does not hold the update interface; the tests call it directly
        // in place of the receive thread.
        AssetCatalog m_catalog{ false };
        RecordedEvents m_events;
    };

    // The entry, its size and its dependency can be read as soon as AssetChanged returns, while
    // both events wait until the queues are run.
    TEST_F(CatalogUpdateTest, ANewProductIsRegisteredAndAnnouncedOnTheMainThread)
    {
        m_catalog.AssetChanged({ Changed("Robots/Arm.usd") }, false);
        const VQ::Data::AssetInfo info = m_catalog.GetAssetInfoById(ProductId("Robots/Arm.usd"));
        EXPECT_EQ(info.m_relativePath, "Robots/Arm.usd") << "stored as the asset processor sent it";
        EXPECT_EQ(info.m_sizeBytes, 10u);
        EXPECT_EQ(m_catalog.GetDirectProductDependencies(info.m_assetId).GetValue().size(), 1u);
        EXPECT_TRUE(m_events.m_events.empty()) << "nothing is raised on the receive thread";
        EXPECT_EQ(m_events.Delivered(), (std::vector<std::string>{ "added", "legacy changed Robots/Arm.usd" }));
    }

    // A second message for a known id updates the entry but leaves its type: the message says
    // Other and the catalog keeps Stage. The size goes from 10 to 20.
    TEST_F(CatalogUpdateTest, AKnownProductKeepsItsTypeAndTakesTheRest)
    {
        m_catalog.AssetChanged({ Changed("arm.usd", 10, "Stage") }, false);
        m_events.Delivered();
        AssetNotificationMessage again = Changed("arm.usd", 20, "Other");
        // An empty list must replace the old dependency and not be merged with it, so the one from
        // the first message has to be gone afterwards.
        again.m_dependencies.clear();
        m_catalog.AssetChanged({ again }, false);
        const VQ::Data::AssetInfo info = m_catalog.GetAssetInfoById(ProductId("arm.usd"));
        EXPECT_EQ(info.m_assetType, VQ::Uuid::CreateName("Stage"));
        EXPECT_EQ(info.m_sizeBytes, 20u);
        EXPECT_TRUE(m_catalog.GetDirectProductDependencies(info.m_assetId).GetValue().empty());
        EXPECT_EQ(m_events.Delivered(), (std::vector<std::string>{ "changed", "legacy changed arm.usd" }));
    }

    TEST_F(CatalogUpdateTest, AProductThatMovedIsFoundOnlyAtItsNewPath)
    {
        m_catalog.AssetChanged({ Changed("arm.usd") }, false);
        AssetNotificationMessage moved = Changed("arm.usd");
        // The id still comes from "arm.usd" and only the path changes. The catalog must drop the
        // old path from its lookup, or both paths would lead to the same product.
        moved.m_data = "robots/arm.usd";
        m_catalog.AssetChanged({ moved }, false);
        EXPECT_EQ(m_catalog.GetAssetIdByPath("robots/arm.usd", VQ::Data::AssetType(), false), ProductId("arm.usd"));
        EXPECT_FALSE(m_catalog.GetAssetIdByPath("arm.usd", VQ::Data::AssetType(), false).IsValid());
        m_catalog.AssetRemoved({ moved });
        EXPECT_FALSE(m_catalog.GetAssetIdByPath("arm.usd", VQ::Data::AssetType(), false).IsValid()) << "no path names the removed product";
    }

    // A product rebuilt under a new id keeps its path; the asset processor may announce the new product before
    // it removes the old one, and the path must then still name the new one.
    TEST_F(CatalogUpdateTest, RemovingAnOldIdLeavesItsPathToTheProductThatTookItOver)
    {
        AssetNotificationMessage old = Changed("arm.usd");
        AssetNotificationMessage rebuilt = Changed("arm.usd");
        // Same name but sub id 1, so two ids claim one path. The later message takes the path
        // over.
        rebuilt.m_assetId = ProductId("arm.usd", 1);
        m_catalog.AssetChanged({ old }, false);
        m_catalog.AssetChanged({ rebuilt }, false);
        old.m_type = Type::AssetRemoved;
        m_catalog.AssetRemoved({ old });
        // The removal may clear the path only if it still leads to the removed id. Clearing it by
        // name alone would hide the rebuilt product, which stays registered.
        EXPECT_EQ(m_catalog.GetAssetIdByPath("arm.usd", VQ::Data::AssetType(), false), rebuilt.m_assetId);
        EXPECT_EQ(m_catalog.GetAssetPathById(rebuilt.m_assetId), "arm.usd");
        EXPECT_TRUE(m_catalog.GetAssetPathById(old.m_assetId).empty());
    }

    // The second argument marks a bulk notification. Before the first load it only fills gaps:
    // a.usd keeps its size of 1 although the message says 2, b.usd is added with 3, and no event
    // is queued.
    TEST_F(CatalogUpdateTest, ABulkNotificationBeforeTheFirstLoadFillsTheCatalogSilently)
    {
        m_catalog.AssetChanged({ Changed("a.usd", 1) }, false);
        // Throws away the events of the single change above, so the empty list at the end speaks
        // for the bulk call alone.
        m_events.Delivered();
        m_catalog.AssetChanged({ Changed("a.usd", 2), Changed("b.usd", 3) }, true);
        EXPECT_EQ(m_catalog.GetAssetInfoById(ProductId("a.usd")).m_sizeBytes, 1u) << "a known asset is left as it is";
        EXPECT_EQ(m_catalog.GetAssetInfoById(ProductId("b.usd")).m_sizeBytes, 3u);
        EXPECT_TRUE(m_events.Delivered().empty());
    }

    // The handler counts how many data objects it has made, which shows when a reload happens: 1
    // after creation, still 1 after the notification, 2 once the queue has run.
    TEST_F(CatalogUpdateTest, AChangedProductIsReloadedByTheAssetManagerOnTheMainThread)
    {
        VqTest::RecordingTrace trace; // the manager has no catalog to read the product with: its reload fails, reported
        ASSERT_TRUE(VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor()));
        auto* handler = new VqAssetTest::TextAssetHandler();
        VQ::Data::AssetManager::Instance().RegisterHandler(handler, VqAssetTest::TextAsset::RTTI_Type());
        {
            // Holding the asset gives the manager something to reload. The inner scope releases it
            // before the manager is destroyed.
            const VQ::Data::Asset<VQ::Data::AssetData> held = VQ::Data::AssetManager::Instance().FindOrCreateAsset(
                ProductId("arm.usd"), VqAssetTest::TextAsset::RTTI_Type(), VQ::Data::AssetLoadBehavior::Default);
            AssetNotificationMessage changed = Changed("arm.usd");
            changed.m_assetType = VqAssetTest::TextAsset::RTTI_Type();
            // Filling the catalog before its first load reloads nothing.
            m_catalog.AssetChanged({ changed }, true);
            // Running the queue here shows that the bulk call left no reload waiting; the count
            // stays at 1.
            m_events.Delivered();
            EXPECT_EQ(handler->m_created.load(), 1);
            m_catalog.AssetChanged({ changed }, false);
            EXPECT_EQ(handler->m_created.load(), 1) << "not on the receive thread";
            m_events.Delivered();
            EXPECT_EQ(handler->m_created.load(), 2) << "the reload made the product's new data";
            // Runs the events the manager has queued while the asset is still held and the manager
            // still exists.
            VQ::Data::AssetManager::DispatchEvents();
        }
        VQ::Data::AssetManager::Destroy();
        // Without a manager a change reloads nothing and the queued call finds none.
        m_catalog.AssetChanged({ Changed("arm.usd") }, false);
        // The manager is gone by now, so whatever the change queued has to cope with that when it
        // runs.
        m_events.Delivered();
    }

    // One bad message must not cost the others in the same batch: lost.usd is skipped and kept.usd
    // is registered.
    TEST_F(CatalogUpdateTest, ProductsWithoutAnIdAreSkippedAndTheRestProcessed)
    {
        VqTest::RecordingTrace trace;
        // Raised so that the notes about invalid ids are printed. The test looks for them in the
        // printed text, not among the errors or warnings.
        trace.SetTraceLogLevel(3);
        AssetNotificationMessage noId = Changed("lost.usd");
        noId.m_assetId = VQ::Data::AssetId();
        m_catalog.AssetChanged({ noId, Changed("kept.usd") }, false);
        EXPECT_EQ(m_catalog.GetRegisteredAssetPaths().size(), 1u);
        // The removal gets the same null id and must also just report it and go on.
        m_catalog.AssetRemoved({ noId });
        const std::string printed = trace.Printed();
        EXPECT_NE(printed.find("received with invalid asset id: {00000000-0000-0000-0000-000000000000}:0.  Asset will not be registered."),
            std::string::npos)
            << printed;
        EXPECT_NE(printed.find("AssetRemoved: invalid asset id: "), std::string::npos);
    }

    // A removed product and a product without dependencies are told apart: the first gives a
    // failed outcome here, the second a successful one with an empty list.
    TEST_F(CatalogUpdateTest, ARemovedProductLeavesTheCatalogAndIsAnnounced)
    {
        m_catalog.AssetChanged({ Changed("arm.usd") }, false);
        m_events.Delivered();
        AssetNotificationMessage removed = Changed("arm.usd");
        removed.m_type = Type::AssetRemoved;
        m_catalog.AssetRemoved({ removed });
        EXPECT_TRUE(m_catalog.GetAssetPathById(ProductId("arm.usd")).empty());
        EXPECT_FALSE(m_catalog.GetDirectProductDependencies(ProductId("arm.usd")).IsSuccess());
        EXPECT_EQ(m_events.Delivered(), (std::vector<std::string>{ "removed arm.usd", "legacy removed arm.usd" }));
    }

    TEST_F(CatalogUpdateTest, ANotificationFrameReachesTheMonitoringCatalog)
    {
        // Built with its direct connections, so it holds the update interface, which is how a
        // frame finds it without being given the catalog.
        AssetCatalog monitoring;
        const auto send = [this](const AssetNotificationMessage& message)
        {
            VQStd::vector<VQ::u8> bytes;
            // A failed assertion leaves just this lambda and not the test, and it requires the
            // lambda to return nothing.
            ASSERT_TRUE(VqFramework::AssetSystem::PackMessage(message, bytes));
            VqFramework::AssetSystem::OnAssetSystemMessage(0, bytes.data(), static_cast<VQ::u32>(bytes.size()), &m_context.Get());
        };
        VqTest::RecordingTrace trace;
        // 1020 letters plus the four of ".usd" make 1024, the longest name taken. The second
        // message adds one "y" and reaches 1025.
        const std::string longest(1024 - 4, 'x');
        send(Changed((longest + ".usd").c_str()));
        send(Changed((longest + "y.usd").c_str()));
        EXPECT_EQ(monitoring.GetRegisteredAssetPaths().size(), 1u) << "1024 characters are taken, 1025 dropped";
        ASSERT_EQ(trace.Warnings().size(), 1u);
        // Searching backwards from position 0 can match only at the very start, so this compares
        // the beginning of the warning and leaves out the rest of the long name.
        EXPECT_EQ(trace.Warnings()[0].rfind("AssetSystem: HotUpdate: filename too long(1025) : xxx", 0), 0u);
    }
} // namespace

namespace
{
    using VqFrameworkTest::CatalogTest;
    using UpdateInterface = VQ::Interface<VqFramework::AssetSystem::NetworkAssetUpdateInterface>;

    // The slot holds one catalog at a time. The second is refused, and it must remember that it
    // does not monitor, or its later start would be taken for a repeat and do nothing.
    TEST_F(CatalogTest, ACatalogRefusedTheUpdateSlotIsNotMonitoringAndTakesTheSlotOnceItIsFree)
    {
        VqTest::RecordingTrace trace;
        auto first = std::make_unique<VqFramework::AssetCatalog>(true);
        VqFramework::AssetCatalog second(true);
        ASSERT_EQ(UpdateInterface::Get(), first.get());
        EXPECT_EQ(trace.Warnings().size(), 1u) << "the refusal is reported";

        // Destroying the holder empties the slot; it does not pass to the refused catalog, which
        // has to be started.
        first.reset();
        EXPECT_EQ(UpdateInterface::Get(), nullptr);
        second.StartMonitoringAssets();
        EXPECT_EQ(UpdateInterface::Get(), &second) << "the second catalog never monitored, so starting it registers it";
        // A repeated start neither loses the slot nor counts up: one stop is enough to leave it
        // empty.
        second.StartMonitoringAssets();
        EXPECT_EQ(UpdateInterface::Get(), &second);
        second.StopMonitoringAssets();
        EXPECT_EQ(UpdateInterface::Get(), nullptr);
    }
} // namespace

namespace
{
    using VqFrameworkTest::CatalogTest;
    using VqFramework::AssetSystem::AssetNotificationMessage;
    using VqFramework::AssetSystem::BulkAssetNotificationMessage;
    using Type = AssetNotificationMessage::NotificationType;

    //! The application's path service, which the catalog asks from inside every change and removal: it holds
    //! the receive thread there until the test lets it go, and runs what the test hands it meanwhile.
    class PathsInsideTheCall : public VqFramework::ApplicationRequests::Bus::Handler
    {
    public:
        PathsInsideTheCall() { BusConnect(); }
        ~PathsInsideTheCall() override { BusDisconnect(); }

        void NormalizePath(VQStd::string&) override {}
        void NormalizePathKeepCase(VQStd::string&) override {}
        void CalculateBranchTokenForEngineRoot(VQStd::string&) const override {}
        // Reports its arrival, waits for the release and then runs the hook, all on the thread
        // that is inside the catalog. Once released it stays open, so later calls pass straight
        // through and are merely counted.
        void MakePathAssetRootRelative(VQStd::string&) override
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_calls;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released; });
            // The hook sleeps or calls back into the catalog, so it must not run with the mutex
            // held, which the test's thread needs for its own calls here.
            lock.unlock();
            if (m_inside)
            {
                m_inside();
            }
        }

        // Returns once a call has arrived, even if that happened before the wait began, because it
        // checks the counter and not the signal alone.
        void WaitForCall()
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_calls > 0; });
        }
        void Release()
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
            m_changed.notify_all();
        }
        int Calls()
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            return m_calls;
        }

        // Read without the mutex, so it has to be set before the thread that delivers a frame is
        // started.
        std::function<void()> m_inside;

    private:
        std::mutex m_mutex;
        std::condition_variable m_changed;
        int m_calls = 0;
        bool m_released = false;
    };

    // Packs one message about arm.usd, either alone or inside a bulk message. In the bulk form the
    // type is set on the outer message as well as on the inner one.
    VQStd::vector<VQ::u8> Frame(Type type, bool bulk)
    {
        AssetNotificationMessage message("arm.usd", type, VQ::Uuid::CreateName("Stage"), "pc");
        message.m_assetId = VqFrameworkTest::ProductId("arm.usd");
        VQStd::vector<VQ::u8> bytes;
        if (bulk)
        {
            BulkAssetNotificationMessage many;
            many.m_type = type;
            many.m_messages.push_back(message);
            EXPECT_TRUE(VqFramework::AssetSystem::PackMessage(many, bytes));
        }
        else
        {
            EXPECT_TRUE(VqFramework::AssetSystem::PackMessage(message, bytes));
        }
        return bytes;
    }

    // Hands the bytes to the matching message function on the calling thread, so the test chooses
    // the receive thread by choosing where it calls this.
    void Deliver(const VQStd::vector<VQ::u8>& bytes, bool bulk, VQ::SerializeContext* context)
    {
        const auto length = static_cast<VQ::u32>(bytes.size());
        if (bulk)
        {
            VqFramework::AssetSystem::OnBulkAssetSystemMessage(bytes.data(), length, context);
        }
        else
        {
            VqFramework::AssetSystem::OnAssetSystemMessage(0, bytes.data(), length, context);
        }
    }

    // The main thread may destroy the catalog while the receive thread is applying a notification to it: the
    // destructor waits for that call, so that the call never goes on in a freed catalog, and no later
    // notification reaches it.
    TEST_F(CatalogTest, ACatalogDestroyedWhileItAppliesANotificationWaitsForTheCall)
    {
        using Listener = void (*)(VqFramework::AssetCatalog&);
        // The first four cases cover each kind of notification, single and bulk. The last two also
        // have the hook call into the catalog while its destructor is waiting.
        struct Case
        {
            const char* m_name;
            Type m_type;
            bool m_bulk;
            Listener m_listener; //!< what a listener inside the call does to the catalog being destroyed, if anything
        };
        const Case cases[] = {
            { "changed", Type::AssetChanged, false, nullptr },
            { "removed", Type::AssetRemoved, false, nullptr },
            { "bulk changed", Type::AssetChanged, true, nullptr },
            { "bulk removed", Type::AssetRemoved, true, nullptr },
            { "a listener stops it", Type::AssetChanged, false, [](VqFramework::AssetCatalog& catalog) { catalog.StopMonitoringAssets(); } },
            { "a listener starts it", Type::AssetChanged, false, [](VqFramework::AssetCatalog& catalog) { catalog.StartMonitoringAssets(); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            PathsInsideTheCall paths;
            VqTest::RecordingTrace trace; // a start while the catalog goes is refused, reported
            auto catalog = std::make_unique<VqFramework::AssetCatalog>(true);
            // The hook needs a pointer of its own, because reset() empties the unique_ptr before
            // the destructor runs.
            VqFramework::AssetCatalog* const going = catalog.get();
            // Atomic because the main thread sets it while the receive thread may read it. The
            // plain flag below is written on the receive thread and read after the join.
            std::atomic<bool> destroyed{ false };
            bool ranOnAFreedCatalog = false;
            paths.m_inside = [&]
            {
                // Time enough for a destructor that does not wait to finish before the call goes on.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                ranOnAFreedCatalog = destroyed.load();
                // If the catalog is already gone, the listener is left out, so that a failing test
                // reports the expectation below and does not call into freed memory.
                if (c.m_listener && !ranOnAFreedCatalog)
                {
                    c.m_listener(*going);
                }
            };
            const VQStd::vector<VQ::u8> bytes = Frame(c.m_type, c.m_bulk);
            std::thread receive([&] { Deliver(bytes, c.m_bulk, &m_context.Get()); });
            // The destruction must begin while the call is inside the catalog, so the test first
            // waits for it to arrive.
            paths.WaitForCall();
            // Has to come before the reset: the destructor waits for the call, and the call waits
            // for this release, so the other order would hang.
            paths.Release();
            catalog.reset();
            // Set only once reset() has returned. If the destructor waits as it must, the hook has
            // read false long before.
            destroyed = true;
            receive.join();
            EXPECT_FALSE(ranOnAFreedCatalog) << "the catalog was destroyed under the call";
            EXPECT_EQ(VQ::Interface<VqFramework::AssetSystem::NetworkAssetUpdateInterface>::Get(), nullptr);

            // A second delivery after the destruction finds the slot empty. It must not ask the
            // path service again, so the count stays at the one call of the first delivery.
            std::thread late([&] { Deliver(bytes, c.m_bulk, &m_context.Get()); });
            late.join();
            EXPECT_EQ(paths.Calls(), 1) << "nothing reaches a destroyed catalog";
            // The applied change or removal left events in the shared queues. They are dropped
            // unrun, so the next case starts with empty ones.
            VQ::SystemTickBus::ClearQueuedEvents();
            VqFramework::LegacyAssetEventBus::ClearQueuedEvents();
        }
    }

    // A listener inside a notification may stop the catalog it is told about, on the receive thread: the stop
    // takes effect without waiting for the call it is part of.
    TEST_F(CatalogTest, AListenerInsideANotificationMayStopTheCatalogItIsToldAbout)
    {
        using UpdateInterface = VQ::Interface<VqFramework::AssetSystem::NetworkAssetUpdateInterface>;
        // The thread that stops the catalog is the same one whose call would have to finish first.
        // Waiting for that call would hang, so a stop from inside must return at once.
        PathsInsideTheCall paths;
        VqFramework::AssetCatalog catalog(true);
        paths.m_inside = [&catalog] { catalog.StopMonitoringAssets(); };
        // Released in advance: the call does not pause in the path service but goes straight on to
        // the hook that stops the catalog.
        paths.Release();
        const VQStd::vector<VQ::u8> bytes = Frame(Type::AssetChanged, false);
        std::thread receive([&] { Deliver(bytes, false, &m_context.Get()); });
        receive.join();
        EXPECT_EQ(UpdateInterface::Get(), nullptr);
        // The stop keeps later notifications away but does not cut off this one, so arm.usd is
        // still registered.
        EXPECT_EQ(catalog.GetRegisteredAssetPaths().size(), 1u) << "the call under way finishes";
        // A stop from inside must leave no trace that blocks a later start, such as a call still
        // counted as running.
        catalog.StartMonitoringAssets();
        EXPECT_EQ(UpdateInterface::Get(), &catalog) << "monitoring starts again after a stop from inside";
        catalog.StopMonitoringAssets();
    }
} // namespace
