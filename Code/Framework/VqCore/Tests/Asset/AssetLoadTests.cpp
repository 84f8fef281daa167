#include "Asset/AssetTestFixture.h"
#include "Support/LifecycleMatrix.h"
#include "Support/StressDuration.h"

#include <VqCore/Asset/AssetManagerHold.h>
#include <VqCore/Console/ConsoleDataWrapper.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

VQ_CVAR_EXTERNED(bool, cl_assetLoadError);
VQ_CVAR_EXTERNED(bool, cl_assetLoadWarningEnable);

namespace
{
    using namespace VQ::Data;
    using VqAssetTest::AssetEventRecorder;
    using VqAssetTest::TextAsset;

    using AssetLoad = VqAssetTest::AssetFixture;

    TEST_F(AssetLoad, ReadsThroughTheStreamerAndAnnouncesReadyOnTheDispatchingThread)
    {
        const AssetId id = AddTextAsset("hello.txt", "hello asset");
        AssetEventRecorder recorder(id);
        Asset<TextAsset> asset = AssetManager::Instance().GetAsset<TextAsset>(id, AssetLoadBehavior::Default);
        ASSERT_TRUE(asset);
        ASSERT_TRUE(DispatchUntil([&] { return recorder.Count("ready") == 1; }));
        EXPECT_EQ(asset->m_text, "hello asset");
        EXPECT_EQ(asset.GetStatus(), AssetStatus::Ready);
        EXPECT_EQ(recorder.Threads().front(), std::this_thread::get_id());
        EXPECT_NE(m_handler->m_lastThread.load(), std::this_thread::get_id());
        // The container the request made is announced once and then let go.
        ASSERT_TRUE(DispatchUntil([&] { return recorder.Count("containerReady") == 1; }));
        ASSERT_TRUE(DispatchUntil([&] { return !AssetManager::Instance().HasActiveJobsOrStreamerRequests(); }));

        // A ready asset starts nothing new.
        Asset<TextAsset> again = AssetManager::Instance().GetAsset<TextAsset>(id, AssetLoadBehavior::Default);
        EXPECT_EQ(again.Get(), asset.Get());
        EXPECT_EQ(m_handler->m_loads.load(), 1);
    }

    TEST_F(AssetLoad, FailuresEndInErrorDeliveredAtTheNextDispatch)
    {
        VqTest::RecordingTrace trace;
        const AssetId bad = AddTextAsset("bad.txt", "fail");
        const AssetId missing(VQ::Uuid::CreateName("not in the catalog"), 0);
        const AssetId noFile = AddTextAsset("gone.txt", "x");
        std::filesystem::remove(m_folder / "gone.txt");

        struct Case
        {
            AssetId m_id;
            int m_loads;
        };
        const Case cases[] = { { bad, 1 }, { missing, 0 }, { noFile, 0 } };
        for (const Case& c : cases)
        {
            const int loadsBefore = m_handler->m_loads.load();
            AssetEventRecorder recorder(c.m_id);
            Asset<AssetData> asset = AssetManager::Instance().GetAssetInternal(c.m_id, TextAsset::RTTI_Type(), AssetLoadBehavior::Default,
                AssetLoadParameters(), AssetInfo(), false);
            ASSERT_TRUE(asset) << c.m_id.ToString();
            EXPECT_EQ(recorder.Count("error"), 0);
            ASSERT_TRUE(DispatchUntil([&] { return recorder.Count("error") == 1; })) << c.m_id.ToString();
            EXPECT_EQ(asset.GetStatus(), AssetStatus::Error);
            EXPECT_EQ(m_handler->m_loads.load() - loadsBefore, c.m_loads);
        }
        bool sawMissing = false;
        for (const std::string& warning : trace.Warnings())
        {
            sawMissing = sawMissing || warning.find("does not exist in asset catalog") != std::string::npos;
        }
        EXPECT_TRUE(sawMissing);
    }

    TEST_F(AssetLoad, LoadErrorSwitchFailsEveryLoadWithoutTheLoader)
    {
        const AssetId id = AddTextAsset("switched.txt", "fine");
        cl_assetLoadError = true;
        Asset<AssetData> asset = AssetManager::Instance().GetAsset(id, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
        const bool ended = DispatchUntil([&] { return asset.GetStatus() == AssetStatus::Error; });
        cl_assetLoadError = false;
        EXPECT_TRUE(ended);
        EXPECT_EQ(m_handler->m_loads.load(), 0);
    }

    TEST_F(AssetLoad, SlowLoadsWarnOnlyWhenTheWarningIsEnabled)
    {
        m_handler->m_loadDelay = std::chrono::milliseconds(150);
        for (bool enabled : { false, true })
        {
            VqTest::RecordingTrace trace;
            cl_assetLoadWarningEnable = enabled;
            const AssetId id = AddTextAsset(enabled ? "slow_warned.txt" : "slow_quiet.txt", "slow");
            Asset<AssetData> asset = AssetManager::Instance().GetAsset(id, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
            const AssetStatus status = AssetManager::Instance().BlockUntilLoadComplete(asset);
            cl_assetLoadWarningEnable = false;
            EXPECT_EQ(status, AssetStatus::Ready);
            int warnings = 0;
            for (const std::string& warning : trace.Warnings())
            {
                warnings += warning.find("Load time threshold exceeded: LoadAssetData call for") != std::string::npos ? 1 : 0;
            }
            EXPECT_EQ(warnings, enabled ? 1 : 0);
        }
    }

    TEST_F(AssetLoad, BlockingOnTheMainThreadDispatchesUntilReady)
    {
        VqTest::RecordingTrace trace;
        const AssetId id = AddTextAsset("blocking.txt", "wait for me");
        m_handler->m_loadDelay = std::chrono::milliseconds(20);
        AssetEventRecorder recorder(id);
        Asset<TextAsset> asset = AssetManager::Instance().GetAsset<TextAsset>(id, AssetLoadBehavior::Default);
        EXPECT_EQ(AssetManager::Instance().BlockUntilLoadComplete(asset), AssetStatus::Ready);
        EXPECT_EQ(asset->m_text, "wait for me");
        EXPECT_EQ(recorder.Count("ready"), 1);
        // Nothing queued: the wait refuses and returns at once.
        EXPECT_EQ(AssetManager::Instance().BlockUntilLoadComplete(Asset<AssetData>()), AssetStatus::NotLoaded);
        EXPECT_FALSE(trace.Errors().empty());
        EXPECT_NE(trace.Errors().back().find("must be called after an asset has been queued"), std::string::npos);
    }

    TEST_F(AssetLoad, BlockingOnAnotherThreadEndsWhenTheLoadIsPosted)
    {
        const AssetId id = AddTextAsset("worker.txt", "from a worker");
        AssetManager::Instance().SetParallelDependentLoadingEnabled(false);
        std::atomic<int> status{ -1 };
        std::thread waiter([&] {
            Asset<TextAsset> asset = AssetManager::Instance().GetAsset<TextAsset>(id, AssetLoadBehavior::Default);
            status = AssetManager::Instance().BlockUntilLoadComplete(asset);
        });
        // The ready status is set by the posted load; the event itself waits for a dispatch.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (status.load() < 0 && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        waiter.join();
        EXPECT_EQ(status.load(), AssetStatus::ReadyNotifyPending);
        AssetManager::DispatchEvents();
    }

    TEST_F(AssetLoad, TwoWaitingThreadsAreBothWokenByOneLoad)
    {
        const AssetId id = AddTextAsset("shared_wait.txt", "shared");
        m_handler->m_loadDelay = std::chrono::milliseconds(30);
        m_streamer->SuspendProcessing();
        Asset<AssetData> asset = AssetManager::Instance().GetAsset(id, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
        std::atomic<int> finished{ 0 };
        std::vector<std::thread> waiters;
        for (int i = 0; i < 2; ++i)
        {
            waiters.emplace_back([&] {
                const AssetStatus status = AssetManager::Instance().BlockUntilLoadComplete(asset);
                if (status == AssetStatus::ReadyNotifyPending || status == AssetStatus::Ready)
                {
                    ++finished;
                }
            });
        }
        m_streamer->ResumeProcessing();
        const bool done = DispatchUntil([&] { return finished.load() == 2; });
        for (std::thread& waiter : waiters)
        {
            waiter.join();
        }
        EXPECT_TRUE(done);
        EXPECT_EQ(m_handler->m_loads.load(), 1);
    }

    TEST_F(AssetLoad, EveryDispatchIsBracketedByItsNotifications)
    {
        struct Listener : AssetManagerNotificationBus::Handler
        {
            void OnEventsDispatchStarting() override { m_calls += "["; }
            void OnEventsDispatchFinished() override { m_calls += "]"; }
            std::string m_calls;
        } listener;
        listener.BusConnect();
        AssetManager::DispatchEvents();
        AssetBus::QueueFunction([&listener] { listener.m_calls += "q"; });
        AssetManager::DispatchEvents();
        listener.BusDisconnect();
        EXPECT_EQ(listener.m_calls, "[][q]");
    }

    TEST_F(AssetLoad, ShutDownWaitsForLoadsInFlight)
    {
        const AssetId id = AddTextAsset("slow.txt", "slow");
        m_handler->m_loadDelay = std::chrono::milliseconds(50);
        Asset<AssetData> asset = AssetManager::Instance().GetAsset(id, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
        AssetManager::Instance().PrepareShutDown();
        EXPECT_FALSE(AssetManager::Instance().HasActiveJobsOrStreamerRequests());
        EXPECT_NE(asset.GetStatus(), AssetStatus::Queued);
    }

    // A read the streamer cancels (here: it stops with the read still queued) must not strand the asset:
    // it goes back to not loaded, so a wait on it ends and a later request reads it again.
    TEST_F(AssetLoad, ACanceledReadLeavesTheAssetLoadableAgain)
    {
        const AssetId id = AddTextAsset("canceled.txt", "second time");
        AssetEventRecorder recorder(id);
        m_streamer->SuspendProcessing();
        Asset<AssetData> asset = AssetManager::Instance().GetAssetInternal(id, TextAsset::RTTI_Type(), AssetLoadBehavior::Default,
            AssetLoadParameters(), AssetInfo(), false);
        ASSERT_TRUE(asset);
        ASSERT_EQ(asset.GetStatus(), AssetStatus::Queued);

        // Stopped while still registered, so that the read's completion finds it and hears "canceled".
        VQ::IO::Streamer* stopped = m_streamer;
        delete stopped;
        VQ::Interface<VQ::IO::IStreamer>::Unregister(stopped);
        auto drive = VQStd::make_shared<VQ::IO::StorageDrive>(4);
        m_streamer = new VQ::IO::Streamer(VQStd::thread_desc{}, VQStd::make_unique<VQ::IO::Scheduler>(drive, 8, 16, 1024 * 1024));
        VQ::Interface<VQ::IO::IStreamer>::Register(m_streamer);

        ASSERT_TRUE(DispatchUntil([&] { return recorder.Count("canceled") == 1; }));
        ASSERT_TRUE(DispatchUntil([&] { return !AssetManager::Instance().HasActiveJobsOrStreamerRequests(); }));
        ASSERT_EQ(asset.GetStatus(), AssetStatus::NotLoaded);
        {
            VqTest::RecordingTrace trace;
            EXPECT_EQ(AssetManager::Instance().BlockUntilLoadComplete(asset), AssetStatus::NotLoaded) << "a wait on a canceled read ends at once";
        }

        Asset<AssetData> again = AssetManager::Instance().GetAssetInternal(id, TextAsset::RTTI_Type(), AssetLoadBehavior::Default,
            AssetLoadParameters(), AssetInfo(), false);
        ASSERT_EQ(again.GetData(), asset.GetData());
        ASSERT_TRUE(DispatchUntil([&] { return recorder.Count("ready") == 1; }));
        EXPECT_EQ(static_cast<TextAsset*>(asset.GetData())->m_text, "second time");
        EXPECT_EQ(m_handler->m_loads.load(), 1);
    }

    // Threads keep taking, waiting on and letting go of a small set of assets
    // for the stress duration while this thread dispatches, as the main
    // thread's tick would: every wait ends ready with the asset's own text, and
    // once everything is let go every asset data the handler made is destroyed.
    TEST_F(AssetLoad, ManyThreadsTakingAndReleasingSharedAssetsSeeEachReadyWithItsText)
    {
        constexpr int Assets = 16;
        std::vector<AssetId> ids;
        for (int i = 0; i < Assets; ++i)
        {
            ids.push_back(AddTextAsset("stress" + std::to_string(i) + ".txt", "text of " + std::to_string(i)));
        }
        constexpr int Threads = 4;
        const VqTest::StressClock clock;
        std::atomic<int> waits{ 0 };
        std::atomic<int> wrong{ 0 };
        std::atomic<int> running{ Threads };
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t)
        {
            threads.emplace_back(
                [&, t]
                {
                    for (unsigned round = 0; round == 0 || clock.Running(); ++round)
                    {
                        // Two at once, so one thread also holds an asset another is letting go.
                        const int first = static_cast<int>((round * 5 + t * 3) % Assets);
                        const int second = (first + 1 + t) % Assets;
                        Asset<TextAsset> a = AssetManager::Instance().GetAsset<TextAsset>(ids[first], AssetLoadBehavior::Default);
                        Asset<TextAsset> b = AssetManager::Instance().GetAsset<TextAsset>(ids[second], AssetLoadBehavior::Default);
                        for (const auto& [asset, index] : { std::pair{ &a, first }, std::pair{ &b, second } })
                        {
                            const AssetStatus status = AssetManager::Instance().BlockUntilLoadComplete(*asset);
                            const bool ready = status == AssetStatus::Ready || status == AssetStatus::ReadyNotifyPending;
                            if (!ready || (*asset)->m_text != "text of " + std::to_string(index))
                            {
                                ++wrong;
                            }
                            ++waits;
                        }
                    }
                    --running;
                });
        }
        const bool finished = DispatchUntil([&] { return running.load() == 0; });
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        EXPECT_TRUE(finished);
        EXPECT_EQ(wrong.load(), 0) << "of " << waits.load() << " waits";
        EXPECT_GE(waits.load(), 2 * Threads);
        EXPECT_GE(m_handler->m_loads.load(), Threads);
        EXPECT_TRUE(DispatchUntil(
            [&]
            {
                return !AssetManager::Instance().HasActiveJobsOrStreamerRequests() &&
                    m_handler->m_destroyed.load() == m_handler->m_created.load();
            }))
            << m_handler->m_created.load() << " made, " << m_handler->m_destroyed.load() << " destroyed";
    }

    // RegisterHandler and UnregisterHandler in every order: the type has this handler once or no handler, and the
    // handler counts the type once or not at all; the same handler again for its type is no conflict to report.
    TEST_F(AssetLoad, RegisterAndUnregisterAHandlerInEveryOrderLeaveOneRegistrationOrNone)
    {
        VqTest::RecordingTrace trace;
        const AssetType type = VQ::Uuid::CreateName("AssetLoad.MatrixType");
        VqTest::LifecycleCalls<VqAssetTest::TextAssetHandler> calls;
        calls.make = [] { return std::make_unique<VqAssetTest::TextAssetHandler>(); };
        calls.start = [type](VqAssetTest::TextAssetHandler& handler)
        {
            AssetManager::Instance().RegisterHandler(&handler, type);
            return AssetManager::Instance().GetHandler(type) == &handler;
        };
        calls.stop = [](VqAssetTest::TextAssetHandler& handler) { AssetManager::Instance().UnregisterHandler(&handler); };
        calls.state = [type](VqAssetTest::TextAssetHandler& handler)
        {
            const AssetHandler* registered = AssetManager::Instance().GetHandler(type);
            return std::string(registered == nullptr ? "no handler" : registered == &handler ? "this handler" : "another") + ", counts " +
                std::to_string(handler.GetHandledTypeCount()) + " types";
        };
        calls.failingStart = [type](VqAssetTest::TextAssetHandler&)
        {
            AssetManager::Instance().RegisterHandler(nullptr, type);
            return AssetManager::Instance().GetHandler(type) != nullptr;
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_EQ(AssetManager::Instance().GetHandler(type), nullptr);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>(4, "AssetDatabase: Attempting to register a null asset handler!"))
            << "only the null handlers are refused";
    }

    //! A catalog that leaves the manager when it goes, as the application's catalog does.
    struct RegisteredCatalog
    {
        ~RegisteredCatalog() { AssetManager::Instance().UnregisterCatalog(&m_catalog); }
        VqAssetTest::TestCatalog m_catalog;
    };

    // RegisterCatalog and UnregisterCatalog in every order: the catalog is registered for the type once or not at
    // all, the same catalog again for its type is no conflict, and only the null catalog is refused with a report.
    TEST_F(AssetLoad, RegisterAndUnregisterACatalogInEveryOrderLeaveOneRegistrationOrNone)
    {
        VqTest::RecordingTrace trace;
        const AssetType type = VQ::Uuid::CreateName("AssetLoad.CatalogMatrixType");
        VqTest::LifecycleCalls<RegisteredCatalog> calls;
        calls.make = [] { return std::make_unique<RegisteredCatalog>(); };
        const auto registeredTypes = [](RegisteredCatalog& registered)
        {
            AssetTypeList types;
            AssetManager::Instance().GetHandledAssetTypes(&registered.m_catalog, types);
            return types;
        };
        calls.start = [type, registeredTypes](RegisteredCatalog& registered)
        {
            AssetManager::Instance().RegisterCatalog(&registered.m_catalog, type);
            return registeredTypes(registered) == AssetTypeList{ type };
        };
        calls.stop = [](RegisteredCatalog& registered) { AssetManager::Instance().UnregisterCatalog(&registered.m_catalog); };
        calls.state = [registeredTypes](RegisteredCatalog& registered)
        { return "registered for " + std::to_string(registeredTypes(registered).size()) + " types"; };
        calls.failingStart = [type, registeredTypes](RegisteredCatalog& registered)
        {
            AssetManager::Instance().RegisterCatalog(nullptr, type);
            return !registeredTypes(registered).empty();
        };
        VqTest::RunLifecycleMatrix(calls);
        {
            // The type's catalog went with its owner: a load of the type hears that no catalog serves it.
            VqTest::RecordingTrace afterwards;
            EXPECT_FALSE(AssetManager::Instance().GetLoadStreamInfoForAsset(AssetId(VQ::Uuid::CreateName("catalog.matrix"), 0), type).IsValid());
            ASSERT_EQ(afterwards.Errors().size(), 1u);
            EXPECT_NE(afterwards.Errors().front().find("doesn't have a catalog"), std::string::npos) << afterwards.Errors().front();
        }
        EXPECT_EQ(trace.Errors(), std::vector<std::string>(4, "AssetDatabase: Attempting to register a null catalog!"))
            << "only the null catalogs are refused";
    }

    using AssetManagerLifecycle = VqAssetTest::AssetLifecycleFixture;

    //! The owner of the process's one manager: Create makes it, Destroy ends it, and the owner going while its
    //! manager runs ends it as an application's shut-down does.
    struct ManagerOwner
    {
        ~ManagerOwner()
        {
            if (AssetManager::IsReady())
            {
                AssetManager::Destroy();
            }
        }
    };

    std::string ManagerState(ManagerOwner&)
    {
        if (!AssetManager::IsReady())
        {
            return "no manager";
        }
        AssetManager& manager = AssetManager::Instance();
        return "a manager holding " + std::to_string(manager.GetAssetCountForTesting()) + " assets, " +
            (manager.GetHandler(TextAsset::RTTI_Type()) ? "a text handler" : "no text handler") +
            (manager.HasActiveJobsOrStreamerRequests() ? ", busy" : ", idle");
    }

    // A refused second Create answers false: the manager kept is the first owner's, and a caller told it had made
    // one would destroy it under that owner.
    TEST_F(AssetManagerLifecycle, ASecondCreateIsRefusedAndKeepsTheFirstManager)
    {
        ASSERT_TRUE(AssetManager::IsReady());
        AssetManager* const first = &AssetManager::Instance();
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(AssetManager::Create(AssetManager::Descriptor()));
        EXPECT_EQ(&AssetManager::Instance(), first);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "AssetManager already created!" });
        EndTheFixturesManager();
        EXPECT_TRUE(AssetManager::Create(AssetManager::Descriptor()));
        AssetManager::Destroy();
    }

    // The manager's end delivers the queued events; a listener that ends the manager from there names the one
    // already going. It goes once, and a new one can be made after it.
    TEST_F(AssetManagerLifecycle, ADestroyFromInsideTheDeliveryOfTheManagersOwnEndIsRefused)
    {
        EndTheFixturesManager();
        VqTest::RecordingTrace trace;
        ASSERT_TRUE(AssetManager::Create(AssetManager::Descriptor()));
        struct Ender : AssetManagerNotificationBus::Handler
        {
            Ender() { BusConnect(); }
            ~Ender() override { BusDisconnect(); }
            void OnEventsDispatchStarting() override
            {
                if (m_ending && AssetManager::IsReady() && m_nestedDestroys == 0)
                {
                    ++m_nestedDestroys;
                    AssetManager::Destroy();
                }
            }
            bool m_ending = false;
            int m_nestedDestroys = 0;
        } ender;
        ender.m_ending = true;
        AssetManager::Destroy();
        ender.m_ending = false;
        EXPECT_EQ(ender.m_nestedDestroys, 1);
        EXPECT_FALSE(AssetManager::IsReady());
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "AssetManager is already being destroyed!" });

        ASSERT_TRUE(AssetManager::Create(AssetManager::Descriptor()));
        AssetManager::DispatchEvents();
        AssetManager::Destroy();
        EXPECT_FALSE(AssetManager::IsReady());
    }

    // Create and Destroy in every order: a second Create and a Destroy of no manager are refused with a report and
    // change nothing; a manager made after one was ended starts empty; and one destroyed while it loads, reloads,
    // builds a container, saves and has listeners connected cancels that work and leaves the references kept past
    // it to destroy their data once.
    TEST_F(AssetManagerLifecycle, CreateAndDestroyInEveryOrderEvenWithWorkInFlight)
    {
        EndTheFixturesManager();
        const int liveBefore = TextAsset::s_live.load();
        VqAssetTest::UnfinishedWork work;
        int round = 0;
        {
            VqTest::RecordingTrace trace;
            VqTest::LifecycleCalls<ManagerOwner> calls;
            calls.make = [] { return std::make_unique<ManagerOwner>(); };
            calls.start = [](ManagerOwner&) { return AssetManager::Create(AssetManager::Descriptor()) && AssetManager::IsReady(); };
            calls.stop = [](ManagerOwner&) { AssetManager::Destroy(); };
            calls.state = ManagerState;
            calls.use = [&](ManagerOwner&)
            {
                Equip(m_catalog);
                LoadOne("used" + std::to_string(++round) + ".txt");
            };
            calls.launchWork = [&](ManagerOwner&) { LaunchUnfinishedWork(*Equip(m_catalog), work); };
            VqTest::RunLifecycleMatrix(calls);
            EXPECT_FALSE(AssetManager::IsReady());
            // One refused second Create; a refused Destroy for the stop twice and for the stop without the start.
            EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "AssetManager already created!", "AssetManager not created!",
                                           "AssetManager not created!" }));
            for (const std::string& error : trace.Errors())
            {
                EXPECT_NE(error.find("is still loaded"), std::string::npos) << "only the data kept past the manager is reported: " << error;
            }
        }
        ExpectTheWorkSettledPastItsManager(work, liveBefore);
    }

    // A thread that holds the manager keeps it from being torn down under it: Destroy waits until that thread lets
    // go, and from the moment the destruction starts the hold answers null, a holder asleep between two uses is
    // woken, and no new hold is granted. The
    // destroying thread's own hold is not waited for (it could never let go), and a hold taken with no manager
    // holds nothing, not even the manager made after it.
    TEST_F(AssetManagerLifecycle, DestroyWaitsForTheHoldsOfOtherThreads)
    {
        AssetManager* const manager = &AssetManager::Instance();
        std::atomic<bool> held{ false };
        std::atomic<bool> grantedWhileGoing{ true };
        std::atomic<bool> letGo{ false };
        std::atomic<bool> nullOnceGoing{ false };
        std::thread holder(
            [&]
            {
                const VQ::Data::AssetManagerHold hold;
                held = hold.Get() == manager;
                // Asleep between two uses for far longer than the test takes: woken once the destruction starts.
                while (hold.SleepUnlessGoing(std::chrono::seconds(30)))
                {
                }
                nullOnceGoing = hold.Get() == nullptr;
                const VQ::Data::AssetManagerHold late;
                grantedWhileGoing = late.Get() != nullptr;
                // Still busy with what it took from the manager for a while.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                letGo = true;
            });
        while (!held && !letGo)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(held);
        {
            const VQ::Data::AssetManagerHold own;
            EXPECT_EQ(own.Get(), manager);
            const auto destroying = std::chrono::steady_clock::now();
            EndTheFixturesManager();
            EXPECT_LT(std::chrono::steady_clock::now() - destroying, std::chrono::seconds(10)) << "the holder slept on";
            EXPECT_TRUE(letGo) << "the manager was destroyed while another thread held it";
            EXPECT_EQ(own.Get(), nullptr);
        }
        holder.join();
        EXPECT_TRUE(nullOnceGoing);
        EXPECT_FALSE(grantedWhileGoing);

        const VQ::Data::AssetManagerHold none;
        EXPECT_EQ(none.Get(), nullptr);
        ASSERT_TRUE(AssetManager::Create(AssetManager::Descriptor()));
        EXPECT_EQ(none.Get(), nullptr);
        {
            const VQ::Data::AssetManagerHold fresh;
            EXPECT_EQ(fresh.Get(), &AssetManager::Instance());
        }
        AssetManager::Destroy();
    }
} // namespace

namespace AssetManagerInstanceTests
{
    using VQ::Data::AssetManager;

    // The debug listener is whichever one the interface registry holds now: one that has left is told nothing
    // more (it may be gone), and the one registered after it is told of every change and release.
    TEST_F(AssetLoad, TheDebugListenerToldIsTheOneRegisteredNow)
    {
        struct Listener : IDebugAssetEvent
        {
            std::atomic<int> m_updates{ 0 };
            std::atomic<int> m_releases{ 0 };
            void AssetStatusUpdate(AssetId, AssetStatus) override { ++m_updates; }
            void AssetReleased(AssetId) override { ++m_releases; }
        };
        const auto loadAndRelease = [this](const char* name, Listener& listener)
        {
            const AssetId id = AddTextAsset(name, "text");
            {
                Asset<TextAsset> asset = AssetManager::Instance().GetAsset<TextAsset>(id, AssetLoadBehavior::Default);
                ASSERT_TRUE(asset);
                EXPECT_EQ(BlockUntilReady(asset), AssetStatus::Ready);
            }
            EXPECT_TRUE(DispatchUntil([&] { return listener.m_releases.load() > 0 && !AssetManager::Instance().HasActiveJobsOrStreamerRequests(); }));
        };

        Listener first;
        ASSERT_TRUE(VQ::Interface<IDebugAssetEvent>::Register(&first).IsSuccess());
        loadAndRelease("first.txt", first);
        EXPECT_GT(first.m_updates.load(), 0);
        ASSERT_TRUE(VQ::Interface<IDebugAssetEvent>::Unregister(&first).IsSuccess());
        const int toldFirst = first.m_updates.load() + first.m_releases.load();

        Listener second;
        ASSERT_TRUE(VQ::Interface<IDebugAssetEvent>::Register(&second).IsSuccess());
        loadAndRelease("second.txt", second);
        ASSERT_TRUE(VQ::Interface<IDebugAssetEvent>::Unregister(&second).IsSuccess());
        EXPECT_EQ(first.m_updates.load() + first.m_releases.load(), toldFirst) << "a listener that had left was told";
        EXPECT_GT(second.m_updates.load(), 0);
        EXPECT_EQ(second.m_releases.load(), 1);
    }

    TEST(AssetManagerInstance, ThreadsAskingForTheManagerSeeNoneUntilItIsMadeAndItUntilItIsGone)
    {
        // Loading jobs ask whether a manager exists from any thread; until one
        // exists each question looks the process's variable up again.
        constexpr unsigned Threads = 6;
        // While the owner makes or destroys the manager either answer is right.
        enum Phase : int { Before, Making, Made, Going, Gone, Stop };
        std::atomic<int> phase{ Before };
        std::vector<std::atomic<int>> seen(Threads);
        std::vector<std::string> faults(Threads);
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < Threads; ++t)
        {
            threads.emplace_back([&, t] {
                while (phase.load() != Stop)
                {
                    const int now = phase.load();
                    const bool ready = AssetManager::IsReady();
                    const int after = phase.load();
                    // A phase change during the question may give either answer.
                    const bool settled = now == after && (now == Before || now == Made || now == Gone);
                    if (settled && ready != (now == Made))
                    {
                        faults[t] = std::string("asked ") + (ready ? "ready" : "not ready") + " in phase " + std::to_string(now);
                        return;
                    }
                    if (settled)
                    {
                        seen[t].store(now);
                    }
                }
            });
        }
        auto everyThreadSaw = [&](int wanted) {
            for (unsigned t = 0; t < Threads; ++t)
            {
                if (seen[t].load() != wanted && faults[t].empty())
                {
                    return false;
                }
            }
            return true;
        };
        const VqTest::StressClock clock;
        auto waitFor = [&](int wanted) {
            while (!everyThreadSaw(wanted))
            {
                std::this_thread::yield();
            }
        };
        waitFor(Before);
        while (clock.Running())
        {
            std::this_thread::yield();
        }
        phase = Making;
        EXPECT_TRUE(AssetManager::Create(AssetManager::Descriptor()));
        phase = Made;
        waitFor(Made);
        phase = Going;
        AssetManager::Destroy();
        phase = Gone;
        waitFor(Gone);
        phase = Stop;
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        for (unsigned t = 0; t < Threads; ++t)
        {
            EXPECT_EQ(faults[t], "") << "thread " << t;
        }
        EXPECT_FALSE(AssetManager::IsReady());
    }
} // namespace AssetManagerInstanceTests
