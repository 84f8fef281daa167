/*
 * Drives an AssetCatalog through its own methods and through the request bus, and checks what it
 * then answers and which events it raised. Most tests build the catalog with false, so that it
 * joins no bus or interface by itself, and create a recorder whose strings show kind, asset and
 * order of the events. Additions are raised during the call, while removals and the notice of a
 * loaded file are queued and appear once the test runs the matching queue. The last tests hand
 * sets of callbacks to shared matrix runners, which start, stop, re-enter and destroy the catalog.
 */
#include <Tests/Support/CatalogFixture.h>

#include <Common/RecordingTrace.h>
#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <VqCore/Interface/Interface.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqFrameworkTest;
    using VqFramework::AssetCatalog;
    using VqFramework::AssetRegistry;

    // Turns each catalog event into one line of text, so that a test can compare kind, asset and
    // order at once. It listens from construction to destruction, so where a test creates it
    // decides which events it sees.
    struct RecordingCatalogEvents : VqFramework::AssetCatalogEventBus::Handler
    {
        RecordingCatalogEvents() { BusConnect(); }
        ~RecordingCatalogEvents() override { BusDisconnect(); }
        void OnCatalogLoaded(const char* path) override { m_events.push_back(std::string("loaded ") + path); }
        void OnCatalogAssetAdded(const VQ::Data::AssetId& id) override { m_events.push_back("added " + Name(id)); }
        void OnCatalogAssetChanged(const VQ::Data::AssetId& id) override { m_events.push_back("changed " + Name(id)); }
        // The path has to come from the info passed along: by the time a queued removal is
        // delivered, the catalog no longer answers for the id.
        void OnCatalogAssetRemoved(const VQ::Data::AssetId& id, const VQ::Data::AssetInfo& info) override
        {
            m_events.push_back("removed " + Name(id) + " " + info.m_relativePath.c_str());
        }
        // The text of a guid opens with a brace, so the four characters after it are its first hex
        // digits: "{00000000-0000-..." gives "0000". That is enough to tell the few assets of one
        // test apart.
        std::string Name(const VQ::Data::AssetId& id) const { return id.m_guid.ToString<std::string>().substr(1, 4); }
        std::vector<std::string> m_events;
    };

    class AssetCatalogTest : public CatalogTest
    {
    protected:
        //! Saves a catalog file that holds the one product "file.model" and answers its path.
        std::string SaveCatalogOfOneFile()
        {
            // The file is written from a bare registry through the static SaveCatalog, so no
            // catalog has to exist and no catalog event is involved in preparing it.
            AssetRegistry file;
            const VQ::Data::AssetInfo fromFile = ProductInfo("file.model", 10);
            file.RegisterAsset(fromFile.m_assetId, fromFile);
            const std::string path = File("assetcatalog.xml");
            EXPECT_TRUE(AssetCatalog::SaveCatalog(path.c_str(), &file));
            return path;
        }
    };

    // The id of an unknown path is derived from its normalized name, so two spellings of one path
    // must meet in one entry.
    TEST_F(AssetCatalogTest, AutoRegisteringAnUnknownPathGivesTheNameIdOnceAndRaisesOneEvent)
    {
        RecordingCatalogEvents events;
        AssetCatalog catalog(false);
        const VQ::Uuid type = VQ::Uuid::CreateName("Stage");
        // An empty path is refused even with registration asked for, and an unknown path is
        // refused when it is not. Neither attempt may leave an entry or an event behind.
        EXPECT_FALSE(catalog.GetAssetIdByPath("", type, true).IsValid());
        EXPECT_FALSE(catalog.GetAssetIdByPath("robots/arm.usd", type, false).IsValid());
        EXPECT_TRUE(events.m_events.empty());

        const VQ::Data::AssetId first = catalog.GetAssetIdByPath("robots/arm.usd", type, true);
        // Case and slash direction differ from the first call. Both spellings are brought to
        // "robots/arm.usd" before the id is made, so this call finds the existing entry and raises
        // nothing.
        const VQ::Data::AssetId second = catalog.GetAssetIdByPath("Robots\\Arm.usd", type, true);
        EXPECT_EQ(first, VQ::Data::AssetId(VQ::Uuid::CreateName("robots/arm.usd"), 0));
        EXPECT_EQ(second, first);
        // One event for two calls shows that the second was answered from the entry, which already
        // had a type.
        EXPECT_EQ(events.m_events.size(), 1u);
        EXPECT_EQ(catalog.GetAssetInfoById(first).m_assetType, type);
        EXPECT_EQ(catalog.GetAssetPathById(first), "robots/arm.usd");
    }

    // A missing type is reported but does not stop the registration. The entry stays open for a
    // later call that knows the type, and the id is the same because it depends on the path alone.
    TEST_F(AssetCatalogTest, APathRegisteredWithoutATypeIsRegisteredAgainLater)
    {
        VqTest::RecordingTrace trace;
        RecordingCatalogEvents events;
        AssetCatalog catalog(false);
        const VQ::Data::AssetId id = catalog.GetAssetIdByPath("untyped.bin", VQ::Uuid(), true);
        ASSERT_TRUE(id.IsValid());
        ASSERT_EQ(trace.Errors().size(), 1u);
        EXPECT_EQ(trace.Errors()[0], "AssetCatalog: Invalid asset type provided for registration of asset \"untyped.bin\".");
        // The entry exists but has a null type, so this call registers it once more instead of
        // just answering. That makes the second event, and the type becomes Blob.
        EXPECT_EQ(catalog.GetAssetIdByPath("untyped.bin", VQ::Uuid::CreateName("Blob"), true), id);
        EXPECT_EQ(events.m_events.size(), 2u);
        EXPECT_EQ(catalog.GetAssetInfoById(id).m_assetType, VQ::Uuid::CreateName("Blob"));
    }

    // RegisterAsset writes into the info it is given, so the caller sees the id and the size it
    // filled in. Removal works in two steps: the entry goes at once, the event follows on the
    // system tick.
    TEST_F(AssetCatalogTest, RegisteringChangesTheCallersInfoAndUnregisteringQueuesTheOldInfo)
    {
        RecordingCatalogEvents events;
        AssetCatalog catalog(false);
        // Five characters on disk, while the info below leaves its size unset: the 5 expected
        // later can come only from looking at the file.
        m_temp.Write("sized.bin", "12345");
        const std::string path = File("sized.bin");
        VQ::Data::AssetInfo info;
        info.m_relativePath = path.c_str();
        const VQ::Data::AssetId id = ProductId("sized");
        catalog.RegisterAsset(id, info);
        EXPECT_EQ(info.m_assetId, id);
        EXPECT_EQ(info.m_sizeBytes, 5u) << "the size comes from the file IO";
        ASSERT_EQ(events.m_events.size(), 1u);

        // An invalid id is ignored. If it queued a removal as well, the count after the tick would
        // be 3 instead of 2.
        catalog.UnregisterAsset(VQ::Data::AssetId());
        catalog.UnregisterAsset(id);
        EXPECT_TRUE(catalog.GetAssetPathById(id).empty());
        EXPECT_EQ(events.m_events.size(), 1u) << "the removal waits for the system tick";
        VQ::SystemTickBus::ExecuteQueuedEvents();
        ASSERT_EQ(events.m_events.size(), 2u);
        // The removed entry's info travels with the queued event, so the full path is still known
        // here although the catalog has already answered with an empty one.
        EXPECT_EQ(events.m_events[1], "removed " + events.Name(id) + " " + path);
    }

    TEST_F(AssetCatalogTest, AssetsBuiltInMemoryAreRegisteredThroughTheRequestBus)
    {
        AssetCatalog catalog(false);
        // A catalog built with false is not on the request bus, so it has to be connected by hand
        // before a broadcast can reach it.
        catalog.VQ::Data::AssetCatalogRequestBus::Handler::BusConnect();
        VQ::Data::AssetInfo info;
        info.m_relativePath = "Level.spawnable";
        info.m_sizeBytes = 1;
        const VQ::Data::AssetId id = ProductId("level");
        VQ::Data::AssetCatalogRequestBus::Broadcast(&VQ::Data::AssetCatalogRequests::RegisterAsset, id, info);
        EXPECT_EQ(catalog.GetAssetPathById(id), "Level.spawnable");
        VQ::Data::AssetCatalogRequestBus::Broadcast(&VQ::Data::AssetCatalogRequests::UnregisterAsset, id);
        EXPECT_TRUE(catalog.GetAssetPathById(id).empty());
        // Runs the removal that UnregisterAsset queued while this test's catalog still exists,
        // instead of leaving it in the shared queue for a later test.
        VQ::SystemTickBus::ExecuteQueuedEvents();
    }

    // Loading uses the registered relative path as it stands, while saving needs an absolute path
    // below the project folder. A save that cannot be placed there gives an invalid stream info.
    TEST_F(AssetCatalogTest, AProductIsReadFromItsPathAndSavedIntoTheProjectButNeverOutsideIt)
    {
        AssetCatalog catalog(false);
        VQ::Data::AssetInfo arm = ProductInfo("robots/arm.model", 7);
        catalog.RegisterAsset(arm.m_assetId, arm);
        // "robots/.." cancels out and the second ".." climbs one level above the project folder,
        // so the file would land beside the project. The path starts with an ordinary folder name,
        // so looking at its beginning alone would not show this.
        VQ::Data::AssetInfo outside = ProductInfo("robots/../../outside.model", 3);
        catalog.RegisterAsset(outside.m_assetId, outside);

        const VQ::Data::AssetStreamInfo load = catalog.GetStreamInfoForLoad(arm.m_assetId, arm.m_assetType);
        EXPECT_EQ(load.m_streamName, "robots/arm.model");
        EXPECT_EQ(load.m_streamFlags, static_cast<VQ::u32>(VQ::IO::OpenMode::Read | VQ::IO::OpenMode::Binary));
        EXPECT_EQ(load.m_dataLen, 7u);

        EXPECT_FALSE(catalog.GetStreamInfoForSave(arm.m_assetId, arm.m_assetType).IsValid()) << "no project folder to save into";
        // From here on the save path can be resolved: the alias gives the folder, and the
        // product's relative path is appended to it.
        m_fileIO.SetAlias("@projectroot@", m_temp.Path("project").c_str());
        const VQ::Data::AssetStreamInfo save = catalog.GetStreamInfoForSave(arm.m_assetId, arm.m_assetType);
        EXPECT_EQ(std::string(save.m_streamName.c_str()), m_temp.Path("project") + "/robots/arm.model");
        EXPECT_EQ(save.m_streamFlags, static_cast<VQ::u32>(VQ::IO::OpenMode::Write));
        EXPECT_EQ(save.m_dataLen, 7u);
        EXPECT_EQ(save.m_dataOffset, 0u);
        // An id that was not registered has no path to save to, even though the project folder is
        // now known.
        EXPECT_FALSE(catalog.GetStreamInfoForSave(ProductId("unknown"), arm.m_assetType).IsValid());
        // A catalog entry is outside input: its path must not take the save out of the project.
        EXPECT_FALSE(catalog.GetStreamInfoForSave(outside.m_assetId, outside.m_assetType).IsValid());
    }

    // An extension given as ".usd" has to match the end of a path, and a path without an extension
    // matches nothing. The empty extension is reported and adds no entry, or else "robots/arm"
    // might count as tracked.
    TEST_F(AssetCatalogTest, ExtensionsAreStoredNormalizedWithoutTheirDot)
    {
        VqTest::RecordingTrace trace;
        AssetCatalog catalog(false);
        catalog.AddExtension(".usd");
        catalog.AddExtension("");
        EXPECT_TRUE(catalog.IsTrackedAssetType("robots/arm.usd"));
        EXPECT_FALSE(catalog.IsTrackedAssetType("robots/arm.obj"));
        EXPECT_FALSE(catalog.IsTrackedAssetType("robots/arm"));
        ASSERT_EQ(trace.Errors().size(), 1u);
        EXPECT_EQ(trace.Errors()[0], "AssetCatalog: Invalid extension provided: ");
    }

    // What was registered in memory before the first load is merged with the file, and the memory
    // entry wins where both hold the same id. The file says 10 bytes for shared.model, the
    // registration says 99, and 99 must remain.
    TEST_F(AssetCatalogTest, RegistrationsBeforeTheFirstLoadWinOverTheFile)
    {
        AssetRegistry file;
        VQ::Data::AssetInfo fromFile = ProductInfo("shared.model", 10);
        file.RegisterAsset(fromFile.m_assetId, fromFile);
        const VQ::Data::AssetInfo onlyInFile = ProductInfo("file-only.model", 3);
        file.RegisterAsset(onlyInFile.m_assetId, onlyInFile);
        const std::string path = File("assetcatalog.xml");
        ASSERT_TRUE(AssetCatalog::SaveCatalog(path.c_str(), &file));

        RecordingCatalogEvents events;
        AssetCatalog catalog(false);
        VQ::Data::AssetInfo registered = ProductInfo("shared.model", 99);
        catalog.RegisterAsset(registered.m_assetId, registered);
        // This failed load must not count as the first one. If it did, the next call would no
        // longer protect the registration made before it.
        EXPECT_FALSE(catalog.LoadCatalog(File("missing.xml").c_str())) << "a missing file is no error";
        EXPECT_TRUE(catalog.LoadCatalog(path.c_str()));
        EXPECT_EQ(catalog.GetAssetInfoById(registered.m_assetId).m_sizeBytes, 99u);
        EXPECT_EQ(catalog.GetAssetPathById(onlyInFile.m_assetId), "file-only.model");
        // shared.model is in both sources but counts once, and file-only.model comes from the
        // file, which makes two.
        EXPECT_EQ(catalog.GetRegisteredAssetPaths().size(), 2u);

        // Drops the addition raised by RegisterAsset above. The notice of the loaded file is still
        // waiting in the event bus's own queue, so clearing here cannot lose it.
        events.m_events.clear();
        VqFramework::AssetCatalogEventBus::ExecuteQueuedEvents();
        ASSERT_EQ(events.m_events.size(), 1u);
        EXPECT_EQ(events.m_events[0], "loaded " + path);

        // Saves the merged catalog and reads it into a fresh one: the 99 of the registration must
        // have reached the file, not the 10 of the file loaded before.
        AssetCatalog saved(false);
        EXPECT_TRUE(catalog.SaveCatalog(File("again.xml").c_str()));
        EXPECT_TRUE(saved.LoadCatalog(File("again.xml").c_str()));
        EXPECT_EQ(saved.GetAssetInfoById(registered.m_assetId).m_sizeBytes, 99u);
    }

    // Each bad file is loaded twice, once before any good load and once after it. Both times the
    // load must return false, change no entry and queue no notice.
    TEST_F(AssetCatalogTest, ACatalogFileThatDoesNotLoadIsAFailedLoad)
    {
        VqTest::RecordingTrace trace;
        const VQ::Data::AssetInfo fromFile = ProductInfo("file.model", 10);
        const std::string path = SaveCatalogOfOneFile();
        // The real bytes are needed for the third case: half of a valid file starts out readable
        // and breaks off later, which the other two cases do not cover.
        const std::string whole = m_temp.Read("assetcatalog.xml");
        struct Case
        {
            const char* m_name;
            std::string m_bytes;
        };
        for (const Case& c : { Case{ "empty", "" }, Case{ "not a catalog", "not a catalog" }, Case{ "cut in half", whole.substr(0, whole.size() / 2) } })
        {
            // The case's name also serves as its file name, so each case has a file of its own and
            // the good catalog file stays untouched.
            m_temp.Write(c.m_name, c.m_bytes);
            AssetCatalog catalog(false);
            VQ::Data::AssetInfo registered = ProductInfo("registered.model", 1);
            catalog.RegisterAsset(registered.m_assetId, registered);
            // Created after the registration, so the addition is not recorded and the expected
            // list can be empty.
            RecordingCatalogEvents events;
            EXPECT_FALSE(catalog.LoadCatalog(File(c.m_name).c_str())) << c.m_name;
            EXPECT_EQ(catalog.GetAssetPathById(registered.m_assetId), "registered.model") << c.m_name;
            // Nothing of a file that did not load is kept or announced: the half file gave its first product, and
            // every listener heard of a loaded catalog.
            EXPECT_EQ(catalog.GetRegisteredAssetPaths(), VQStd::vector<VQStd::string>{ "registered.model" }) << c.m_name;
            // A loaded notice would be queued, so the queue has to run before the empty list
            // proves anything.
            VqFramework::AssetCatalogEventBus::ExecuteQueuedEvents();
            EXPECT_EQ(events.m_events, std::vector<std::string>{}) << c.m_name;
            // Having failed once, the catalog still treats this as its first load: file.model is
            // added and registered.model is kept.
            EXPECT_TRUE(catalog.LoadCatalog(path.c_str())) << "the next good file loads: " << c.m_name;
            EXPECT_EQ(catalog.GetAssetPathById(fromFile.m_assetId), "file.model") << c.m_name;
            EXPECT_EQ(catalog.GetAssetPathById(registered.m_assetId), "registered.model") << "registered before the first load: " << c.m_name;

            // Loaded once, a file that does not load leaves the loaded catalog as it was.
            const VQStd::vector<VQStd::string> before = catalog.GetRegisteredAssetPaths();
            // Delivers the notice of the good load and then discards it, so that whatever is
            // recorded afterwards belongs to the failed load below.
            VqFramework::AssetCatalogEventBus::ExecuteQueuedEvents();
            events.m_events.clear();
            EXPECT_FALSE(catalog.LoadCatalog(File(c.m_name).c_str())) << c.m_name;
            EXPECT_EQ(catalog.GetRegisteredAssetPaths(), before) << c.m_name;
            VqFramework::AssetCatalogEventBus::ExecuteQueuedEvents();
            EXPECT_EQ(events.m_events, std::vector<std::string>{}) << c.m_name;
        }
    }

    // The callback asks and changes the catalog in the middle of the walk. Walking the live
    // entries would break as soon as the first one is erased.
    TEST_F(AssetCatalogTest, EnumerationRunsOnACopySoCallbacksMayCallTheCatalog)
    {
        AssetCatalog catalog(false);
        Register(catalog, "a.model");
        Register(catalog, "b.model");
        std::vector<std::string> calls;
        catalog.EnumerateAssets([&] { calls.push_back("begin"); },
            [&](const VQ::Data::AssetId id, const VQ::Data::AssetInfo&)
            {
                // The path is asked for before the entry is taken away; the other way round it
                // would come back empty.
                calls.push_back(catalog.GetAssetPathById(id).c_str());
                catalog.UnregisterAsset(id);
            },
            [&] { calls.push_back("end"); });
        // One begin, one call for each of the two products and one end. Removing a.model inside
        // its callback must not make the walk skip b.model.
        ASSERT_EQ(calls.size(), 4u);
        EXPECT_EQ(calls.front(), "begin");
        EXPECT_EQ(calls.back(), "end");
        EXPECT_TRUE(catalog.GetRegisteredAssetPaths().empty());
    }

    // A second thread broadcasts while the enumeration's callback is still running. The question
    // must come from another thread, since the one inside the callback might be let through a lock
    // it already holds.
    TEST_F(AssetCatalogTest, EnumerationThroughTheBusLetsOtherThreadsAskTheCatalogMeanwhile)
    {
        AssetCatalog catalog(false);
        catalog.VQ::Data::AssetCatalogRequestBus::Handler::BusConnect();
        Register(catalog, "a.model");
        const VQ::Data::AssetId id = ProductId("a.model");
        // Declared outside the callback because the destructor of a future from std::async waits
        // for its task. Were it local, a held bus lock would make the callback wait for a thread
        // that is waiting for the callback.
        std::future<VQStd::string> asked;
        bool answeredDuringTheCallback = false;
        VQ::Data::AssetCatalogRequestBus::Broadcast(&VQ::Data::AssetCatalogRequests::EnumerateAssets, nullptr,
            [&](const VQ::Data::AssetId, const VQ::Data::AssetInfo&)
            {
                asked = std::async(std::launch::async,
                    [id]()
                    {
                        VQStd::string path;
                        VQ::Data::AssetCatalogRequestBus::BroadcastResult(path, &VQ::Data::AssetCatalogRequests::GetAssetPathById, id);
                        return path;
                    });
                // The limit turns a blocked bus into a failed expectation instead of a hang: after
                // five seconds the callback returns, the bus is free again and the other thread
                // can finish.
                answeredDuringTheCallback = asked.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
            },
            nullptr);
        // If the callback never ran, the future has no task and get() must not be called on it,
        // hence the assertion.
        ASSERT_TRUE(asked.valid());
        EXPECT_EQ(asked.get(), "a.model");
        EXPECT_TRUE(answeredDuringTheCallback) << "the bus lock stays taken while the callbacks run";
        catalog.VQ::Data::AssetCatalogRequestBus::Handler::BusDisconnect();
    }

    // The update interface has one slot. A catalog built with direct connections takes it, gives
    // it up when stopped or destroyed, and takes it again on a load.
    TEST_F(AssetCatalogTest, ADirectlyConnectedCatalogIsTheUpdateInterfaceWhileItMonitors)
    {
        using Updates = VQ::Interface<VqFramework::AssetSystem::NetworkAssetUpdateInterface>;
        {
            AssetCatalog catalog;
            EXPECT_EQ(Updates::Get(), &catalog);
            // Monitoring is already on, so this start adds nothing: the single stop that follows
            // is enough to empty the slot.
            catalog.StartMonitoringAssets();
            catalog.StopMonitoringAssets();
            EXPECT_EQ(Updates::Get(), nullptr);
            // The file is missing and the load returns false, yet monitoring is turned on all the
            // same.
            EXPECT_FALSE(catalog.LoadCatalog(File("missing.xml").c_str()));
            EXPECT_EQ(Updates::Get(), &catalog) << "loading turns monitoring on";
        }
        EXPECT_EQ(Updates::Get(), nullptr);
        AssetCatalog unconnected(false);
        EXPECT_EQ(Updates::Get(), nullptr);
    }

    // Loading the catalog file is the catalog's start, resetting it the stop; the use registers a product of its
    // own. The state reads the paths the catalog answers for.
    TEST_F(AssetCatalogTest, LoadingAndResettingInEveryOrderLeaveTheFileOrNothing)
    {
        VqTest::RecordingTrace trace;
        const std::string path = SaveCatalogOfOneFile();
        VqTest::LifecycleCalls<AssetCatalog> calls;
        calls.make = [] { return std::make_unique<AssetCatalog>(false); };
        calls.start = [&path](AssetCatalog& catalog) { return catalog.LoadCatalog(path.c_str()); };
        calls.stop = [](AssetCatalog& catalog) { catalog.Reset(); };
        // The state is a text the runner can compare. After a load it is "[file.model ] file.model
        // is file.model"; after a reset it is "[] file.model is " with nothing behind it.
        calls.state = [](AssetCatalog& catalog)
        {
            VQStd::vector<VQStd::string> paths = catalog.GetRegisteredAssetPaths();
            // Sorted so that the text depends on which paths are registered and not on the order
            // in which the catalog returns them.
            std::sort(paths.begin(), paths.end());
            std::string state = "[";
            for (const VQStd::string& registered : paths)
            {
                state += std::string(registered.c_str()) + " ";
            }
            return state + "] file.model is " + catalog.GetAssetInfoById(ProductId("file.model")).m_relativePath.c_str();
        };
        // A missing file makes LoadCatalog return false, which stands for a start that fails.
        calls.failingStart = [this](AssetCatalog& catalog) { return catalog.LoadCatalog(File("missing.xml").c_str()); };
        calls.use = [this](AssetCatalog& catalog) { Register(catalog, "used.model"); };
        VqTest::RunLifecycleMatrix(calls);
    }

    //! The catalog of the callback matrix: each subscriber is a product of its own, and the enumeration's callback
    //! calls the subscriber of the product it reports.
    struct EnumeratedCatalog
    {
        // The flag is shared with the tokens and with a running enumeration, which can outlive
        // this object. Setting it false here lets them see that their plain pointers to it are no
        // longer usable.
        ~EnumeratedCatalog() { *m_alive = false; }
        // Built with its direct connections, because the trigger reaches it through a broadcast on
        // the request bus and not through a call on the object.
        AssetCatalog m_catalog;
        std::map<VQ::Data::AssetId, std::function<void()>> m_subscribers;
        int m_next = 0;
        std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    };

    // What an enumeration's callback may do from inside, the enumeration asked through the request bus as a tool
    // does: enumerate again, ask the catalog, take its own or another's product away, clear the catalog or
    // destroy it. The next enumeration reports each product once.
    TEST_F(AssetCatalogTest, WhatAnEnumerationCallbackDoesLeavesTheCatalogWorking)
    {
        VqTest::CallbackCalls<EnumeratedCatalog> calls;
        calls.make = [] { return std::make_unique<EnumeratedCatalog>(); };
        calls.subscribe = [this](EnumeratedCatalog& enumerated, std::function<void()> callback) -> std::shared_ptr<void>
        {
            // The counter only grows, giving product0.model, product1.model and so on, so a
            // subscriber added from inside a callback never takes the name or id of an earlier
            // one.
            const std::string name = "product" + std::to_string(enumerated.m_next++) + ".model";
            Register(enumerated.m_catalog, name.c_str());
            const VQ::Data::AssetId id = ProductId(name.c_str());
            enumerated.m_subscribers[id] = std::move(callback);
            return VqTest::UnsubscribingToken(enumerated.m_alive,
                [enumerated = &enumerated, id]
                {
                    // Subscriber and product go together, so the next enumeration neither reports
                    // the product nor finds a callback for it.
                    enumerated->m_subscribers.erase(id);
                    enumerated->m_catalog.UnregisterAsset(id);
                });
        };
        calls.trigger = [](EnumeratedCatalog& enumerated)
        {
            EnumeratedCatalog* const walked = &enumerated;
            // The flag is captured by value as a shared pointer, so it can still be read after a
            // callback has destroyed the object that owned it.
            VQ::Data::AssetCatalogRequestBus::Broadcast(&VQ::Data::AssetCatalogRequests::EnumerateAssets, nullptr,
                [walked, alive = enumerated.m_alive](const VQ::Data::AssetId id, const VQ::Data::AssetInfo&)
                {
                    // The walk goes on over its copy even when an earlier callback destroyed the
                    // catalog. This check has to come before anything is read through the plain
                    // pointer.
                    if (!*alive)
                    {
                        return;
                    }
                    // A product removed by an earlier callback is still in the copy being walked,
                    // so its id can arrive with no subscriber left. It is then passed over.
                    const auto found = walked->m_subscribers.find(id);
                    if (found != walked->m_subscribers.end())
                    {
                        // A copy: the subscriber may take itself away or destroy the catalog.
                        const std::function<void()> callback = found->second;
                        callback();
                    }
                },
                nullptr);
        };
        calls.ask = [](EnumeratedCatalog& enumerated)
        { EXPECT_EQ(enumerated.m_catalog.GetAssetPathById(ProductId("product0.model")), "product0.model"); };
        calls.clear = [](EnumeratedCatalog& enumerated) { enumerated.m_catalog.ClearCatalog(); };
        VqTest::RunCallbackMatrix(calls);
    }

    //! A listener of the catalog's additions that calls back.
    struct AdditionListener : VqFramework::AssetCatalogEventBus::Handler
    {
        explicit AdditionListener(std::function<void()> callback)
            : m_callback(std::move(callback))
        {
            // Connected in the body, after the callback member has been set, so that no event can
            // find it empty.
            BusConnect();
        }
        ~AdditionListener() override { BusDisconnect(); }
        void OnCatalogAssetAdded(const VQ::Data::AssetId&) override
        {
            // A copy: the listener may disconnect and destroy itself from inside.
            const std::function<void()> callback = m_callback;
            callback();
        }
        std::function<void()> m_callback;
    };

    //! The catalog of the additions' matrix: each operation registers a product of its own.
    struct ListenedCatalog
    {
        // No direct connections are needed: the trigger registers on the object itself, and the
        // additions go out on the event bus.
        AssetCatalog m_catalog{ false };
        int m_next = 0;
    };

    // What a listener of the catalog's additions may do from inside one: register again, ask the catalog, disconnect
    // itself or another, clear the catalog or destroy it.
    TEST_F(AssetCatalogTest, WhatAListenerOfAnAdditionDoesLeavesTheCatalogWorking)
    {
        VqTest::CallbackCalls<ListenedCatalog> calls;
        calls.make = [] { return std::make_unique<ListenedCatalog>(); };
        // The listener is its own token: releasing the last reference destroys it, and its
        // destructor disconnects it. The catalog is not used, since the event bus is shared and
        // not tied to one catalog.
        calls.subscribe = [](ListenedCatalog&, std::function<void()> callback)
        { return std::shared_ptr<void>(std::make_shared<AdditionListener>(std::move(callback))); };
        calls.trigger = [this](ListenedCatalog& listened)
        {
            // A new name each time, added0.model, added1.model and so on, makes every trigger an
            // addition. Registering a known id again would not be one, and the listener overrides
            // only the handler for additions.
            const std::string name = "added" + std::to_string(listened.m_next++) + ".model";
            Register(listened.m_catalog, name.c_str());
        };
        // Asked from inside the event, this requires the entry to be in the catalog before its
        // addition is announced.
        calls.ask = [](ListenedCatalog& listened)
        { EXPECT_EQ(listened.m_catalog.GetAssetPathById(ProductId("added0.model")), "added0.model"); };
        calls.clear = [](ListenedCatalog& listened) { listened.m_catalog.ClearCatalog(); };
        VqTest::RunCallbackMatrix(calls);
    }
} // namespace
