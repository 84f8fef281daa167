#include "Asset/AssetTestFixture.h"

#include <VqCore/Asset/AssetBusCallbacks.h>
#include <VqCore/Asset/AssetJobs.h>
#include <VqCore/Asset/AssetManagerComponent.h>
#include <VqCore/Component/TickBus.h>

#include <VqCore/Jobs/JobContext.h>

#include <Support/CallbackMatrix.h>
#include <Support/StressDuration.h>
#include <Support/WaitFor.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>


namespace
{
    using namespace VQ::Data;
    using VqAssetTest::AssetEventRecorder;
    using VqAssetTest::OtherAsset;
    using VqAssetTest::TextAsset;

    using AssetReload = VqAssetTest::AssetFixture;

    TEST_F(AssetReload, NewDataReplacesTheTableEntryWhileOldReferencesKeepTheirData)
    {
        const AssetId id = AddTextAsset("reload.txt", "first");
        AssetEventRecorder recorder(id);
        // Holders re-point themselves from the notification; without one the new data would go.
        Asset<TextAsset> current;
        AssetBusCallbacks listener;
        listener.SetOnAssetReloadedCallback([&current](const Asset<AssetData>& asset, AssetBusCallbacks&) { current = asset; });
        listener.BusConnect(id);
        Asset<TextAsset> old = AssetManager::Instance().GetAsset<TextAsset>(id, AssetLoadBehavior::Default);
        ASSERT_EQ(BlockUntilReady(old), AssetStatus::Ready);

        RewriteFile("reload.txt", "second");
        // With the streamer held the first reload's read is surely still queued when the second is asked for.
        m_streamer->SuspendProcessing();
        AssetManager::Instance().ReloadAsset(id, AssetLoadBehavior::Default);
        // A second request while the first is still queued is ignored.
        AssetManager::Instance().ReloadAsset(id, AssetLoadBehavior::Default);
        m_streamer->ResumeProcessing();
        ASSERT_TRUE(DispatchUntil([&] { return recorder.Count("reloaded") == 1; }));
        EXPECT_EQ(recorder.Count("preReload"), 1);
        EXPECT_EQ(old->m_text, "first");
        ASSERT_TRUE(current);
        EXPECT_EQ(AssetManager::Instance().FindAsset(id, AssetLoadBehavior::Default).Get(), current.Get());
        EXPECT_NE(current.Get(), old.Get());
        EXPECT_EQ(current->m_text, "second");
        EXPECT_EQ(old.GetData()->GetCreationToken(), -1);

        old = Asset<TextAsset>();
        EXPECT_EQ(AssetManager::Instance().FindAsset(id, AssetLoadBehavior::Default).Get(), current.Get());
        ASSERT_TRUE(DispatchUntil([&] { return !AssetManager::Instance().IsReloadPending(id); }));
    }

    TEST_F(AssetReload, AReloadAskedForWhileReadingRunsOnceMoreAfterwards)
    {
        const AssetId id = AddTextAsset("requeue.txt", "v1");
        AssetEventRecorder recorder(id);
        Asset<TextAsset> current;
        AssetBusCallbacks listener;
        listener.SetOnAssetReloadedCallback([&current](const Asset<AssetData>& asset, AssetBusCallbacks&) { current = asset; });
        listener.BusConnect(id);
        current = AssetManager::Instance().GetAsset<TextAsset>(id, AssetLoadBehavior::Default);
        ASSERT_EQ(BlockUntilReady(current), AssetStatus::Ready);

        m_handler->m_loadDelay = std::chrono::milliseconds(100);
        AssetManager::Instance().ReloadAsset(id, AssetLoadBehavior::Default);
        // Once the new data is being loaded, a further request only marks it to run again.
        ASSERT_TRUE(DispatchUntil([&] { return m_handler->m_loads.load() == 2; }));
        AssetManager::Instance().ReloadAsset(id, AssetLoadBehavior::Default);
        ASSERT_TRUE(DispatchUntil([&] { return recorder.Count("reloaded") == 2; }));
        ASSERT_TRUE(DispatchUntil([&] { return !AssetManager::Instance().IsReloadPending(id) && !AssetManager::Instance().HasActiveJobsOrStreamerRequests(); }));
        EXPECT_EQ(m_handler->m_loads.load(), 3);
        EXPECT_EQ(recorder.Count("reloaded"), 2);
    }

    TEST_F(AssetReload, AFailedReloadKeepsTheOldDataCurrent)
    {
        const AssetId id = AddTextAsset("keep.txt", "good");
        AssetEventRecorder recorder(id);
        Asset<TextAsset> asset = AssetManager::Instance().GetAsset<TextAsset>(id, AssetLoadBehavior::Default);
        ASSERT_EQ(BlockUntilReady(asset), AssetStatus::Ready);
        RewriteFile("keep.txt", "fail");
        AssetManager::Instance().ReloadAsset(id, AssetLoadBehavior::Default);
        ASSERT_TRUE(DispatchUntil([&] { return recorder.Count("reloadError") == 1; }));
        EXPECT_FALSE(AssetManager::Instance().IsReloadPending(id));
        EXPECT_EQ(AssetManager::Instance().FindAsset(id, AssetLoadBehavior::Default).Get(), asset.Get());
        EXPECT_EQ(asset->m_text, "good");
    }

    // A reload asked for after a failing one was read but before its failure is delivered (the file
    // was mended meanwhile) only marks that one to run again: the failure must honour the mark.
    TEST_F(AssetReload, AReloadAskedForWhileAFailingOneEndsRunsAfterIt)
    {
        const AssetId id = AddTextAsset("late.txt", "good");
        AssetEventRecorder recorder(id);
        Asset<TextAsset> current;
        AssetBusCallbacks listener;
        listener.SetOnAssetReloadedCallback([&current](const Asset<AssetData>& asset, AssetBusCallbacks&) { current = asset; });
        listener.BusConnect(id);
        current = AssetManager::Instance().GetAsset<TextAsset>(id, AssetLoadBehavior::Default);
        ASSERT_EQ(BlockUntilReady(current), AssetStatus::Ready);

        RewriteFile("late.txt", "fail");
        AssetManager::Instance().ReloadAsset(id, AssetLoadBehavior::Default);
        // The failed read finishes; its notification waits for the next dispatch.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_handler->m_loads.load() < 2 || AssetManager::Instance().HasActiveJobsOrStreamerRequests())
        {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(recorder.Count("reloadError"), 0);

        RewriteFile("late.txt", "better");
        m_streamer->SuspendProcessing();
        AssetManager::Instance().ReloadAsset(id, AssetLoadBehavior::Default);
        ASSERT_TRUE(DispatchUntil([&] { return recorder.Count("reloadError") == 1; }));
        EXPECT_TRUE(AssetManager::Instance().IsReloadPending(id)) << "the reload asked for again has started";
        // Still queued: this request is ignored rather than starting a third read beside the second.
        AssetManager::Instance().ReloadAsset(id, AssetLoadBehavior::Default);
        m_streamer->ResumeProcessing();
        ASSERT_TRUE(DispatchUntil([&] { return recorder.Count("reloaded") >= 1 && !AssetManager::Instance().IsReloadPending(id) &&
                                               !AssetManager::Instance().HasActiveJobsOrStreamerRequests(); }));
        AssetManager::DispatchEvents();
        EXPECT_EQ(m_handler->m_loads.load(), 3);
        EXPECT_EQ(recorder.Count("reloaded"), 1);
        ASSERT_TRUE(current);
        EXPECT_EQ(current->m_text, "better");
    }

    TEST_F(AssetReload, AShutDownWhileAReloadIsReadingDestroysTheNewDataThroughItsHandler)
    {
        VqTest::RecordingTrace trace;
        const AssetId id = AddTextAsset("shutdown.txt", "first");
        {
            Asset<TextAsset> asset = AssetManager::Instance().GetAsset<TextAsset>(id, AssetLoadBehavior::Default);
            ASSERT_EQ(BlockUntilReady(asset), AssetStatus::Ready);
            m_streamer->SuspendProcessing();
            AssetManager::Instance().ReloadAsset(id, AssetLoadBehavior::Default);
            ASSERT_TRUE(AssetManager::Instance().IsReloadPending(id));
        }
        // The shut-down cancels the reload's job once its read comes back.
        auto resume = std::async(std::launch::async, [this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            m_streamer->ResumeProcessing();
        });
        AssetManager::Instance().PrepareShutDown();
        resume.get();
        EXPECT_FALSE(AssetManager::Instance().IsReloadPending(id));
        EXPECT_EQ(m_handler->m_created.load(), 2);
        EXPECT_EQ(m_handler->m_destroyed.load(), 2) << "the old and the new data";
        AssetManager::Instance().UnregisterCatalog(m_catalog);
        AssetManager::Destroy();
        EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
    }

    // Data a reload replaced in the table while a holder still kept it can never be found again: its last release
    // destroys it. A holder that keeps it past the manager's end still destroys it then, as it does data the table
    // held at that end.
    TEST_F(AssetReload, DataAReloadReplacedAndKeptPastTheManagerGoesWithItsLastReference)
    {
        const int liveBefore = TextAsset::s_live.load();
        const AssetId id = AddTextAsset("replaced.txt", "old");
        Asset<TextAsset> current;
        AssetBusCallbacks listener;
        listener.SetOnAssetReloadedCallback([&current](const Asset<AssetData>& asset, AssetBusCallbacks&) { current = asset; });
        listener.BusConnect(id);
        Asset<TextAsset> old = AssetManager::Instance().GetAsset<TextAsset>(id, AssetLoadBehavior::Default);
        ASSERT_EQ(BlockUntilReady(old), AssetStatus::Ready);
        AssetManager::Instance().ReloadAsset(id, AssetLoadBehavior::Default);
        ASSERT_TRUE(DispatchUntil([&] { return static_cast<bool>(current); }));
        ASSERT_TRUE(DispatchUntil([&] { return !AssetManager::Instance().HasActiveJobsOrStreamerRequests(); }));
        ASSERT_NE(current.GetData(), old.GetData());
        ASSERT_EQ(AssetManager::Instance().FindAsset(id, AssetLoadBehavior::Default).GetData(), current.GetData());
        EXPECT_EQ(TextAsset::s_live.load(), liveBefore + 2);
        {
            VqTest::RecordingTrace trace;
            AssetManager::Instance().UnregisterCatalog(m_catalog);
            AssetManager::Destroy();
            m_handler = nullptr;
            current = Asset<TextAsset>();
            old = Asset<TextAsset>();
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>(4, "Attempting to release asset after AssetManager has been destroyed!"));
        }
        EXPECT_EQ(TextAsset::s_live.load(), liveBefore) << "the data the reload replaced was lost";
    }

    TEST_F(AssetReload, ReloadFromDataSwapsAtOnce)
    {
        VqTest::RecordingTrace trace;
        const AssetId id = AddTextAsset("fromdata.txt", "disk");
        AssetEventRecorder recorder(id);
        Asset<TextAsset> asset = AssetManager::Instance().GetAsset<TextAsset>(id, AssetLoadBehavior::Default);
        ASSERT_EQ(BlockUntilReady(asset), AssetStatus::Ready);
        AssetManager::Instance().ReloadAssetFromData(asset);
        EXPECT_EQ(recorder.Count("preReload"), 0);

        auto* replacement = new TextAsset(id);
        replacement->m_text = "memory";
        Asset<TextAsset> replacementRef(replacement, AssetLoadBehavior::Default);
        AssetManager::Instance().ReloadAssetFromData(replacementRef);
        EXPECT_EQ(recorder.Count("preReload"), 1);
        EXPECT_EQ(recorder.Count("reloaded"), 1);
        EXPECT_EQ(AssetManager::Instance().FindAsset(id, AssetLoadBehavior::Default).Get(), replacement);
    }

    TEST_F(AssetReload, DataOfAnotherTypeIsRefusedAndTheCurrentDataStays)
    {
        VqAssetTest::OtherAssetHandler otherHandler;
        AssetManager::Instance().RegisterHandler(&otherHandler, OtherAsset::RTTI_Type());
        const AssetId id = AddTextAsset("typed.txt", "disk");
        AssetEventRecorder recorder(id);
        Asset<TextAsset> asset = AssetManager::Instance().GetAsset<TextAsset>(id, AssetLoadBehavior::Default);
        ASSERT_EQ(BlockUntilReady(asset), AssetStatus::Ready);
        {
            VqTest::RecordingTrace trace;
            Asset<AssetData> other(new OtherAsset(id), AssetLoadBehavior::Default);
            AssetManager::Instance().AssignAssetData(other);
            EXPECT_EQ(trace.Asserts().size(), 1u);
            EXPECT_EQ(AssetManager::Instance().FindAsset(id, AssetLoadBehavior::Default).Get(), asset.Get());
        }
        EXPECT_EQ(recorder.Count("reloaded"), 0) << "holders were told of data they cannot take";
        EXPECT_NE(asset.GetData()->GetCreationToken(), -1);
        EXPECT_EQ(AssetManager::Instance().FindAsset(id, AssetLoadBehavior::Default).Get(), asset.Get());
        AssetManager::Instance().UnregisterHandler(&otherHandler);
    }

    // The id changed type while its reload read (the old data went and data of another type took the id): the
    // new data is refused, and that reload must end as failed rather than stay pending for ever, folding every
    // later request for the id into itself.
    TEST_F(AssetReload, AReloadWhoseNewDataIsRefusedEndsAsFailed)
    {
        VqAssetTest::OtherAssetHandler otherHandler;
        AssetManager::Instance().RegisterHandler(&otherHandler, OtherAsset::RTTI_Type());
        const AssetId id = AddTextAsset("retyped.txt", "text");
        AssetEventRecorder recorder(id);
        {
            Asset<TextAsset> asset = AssetManager::Instance().GetAsset<TextAsset>(id, AssetLoadBehavior::Default);
            ASSERT_EQ(BlockUntilReady(asset), AssetStatus::Ready);
            m_streamer->SuspendProcessing();
            AssetManager::Instance().ReloadAsset(id, AssetLoadBehavior::Default);
            ASSERT_TRUE(AssetManager::Instance().IsReloadPending(id));
        }
        // The load that made the old data may hold it a moment longer.
        ASSERT_TRUE(DispatchUntil([&] { return !AssetManager::Instance().FindAsset(id, AssetLoadBehavior::Default); }));
        Asset<AssetData> other = AssetManager::Instance().FindOrCreateAsset(id, OtherAsset::RTTI_Type(), AssetLoadBehavior::Default);
        ASSERT_TRUE(other);
        ASSERT_EQ(other.GetData()->RTTI_GetType(), OtherAsset::RTTI_Type());
        ASSERT_EQ(AssetManager::Instance().FindAsset(id, AssetLoadBehavior::Default).Get(), other.Get());
        VqTest::RecordingTrace trace;
        m_streamer->ResumeProcessing();
        ASSERT_TRUE(DispatchUntil([&] { return m_handler->m_loads.load() == 2 && !AssetManager::Instance().HasActiveJobsOrStreamerRequests(); }));
        AssetManager::DispatchEvents();
        EXPECT_TRUE(trace.HasAssert("New and old data types are mismatched!"));
        EXPECT_EQ(AssetManager::Instance().FindAsset(id, AssetLoadBehavior::Default).Get(), other.Get());
        EXPECT_EQ(recorder.Count("reloaded"), 0);
        EXPECT_EQ(recorder.Count("reloadError"), 1) << "the reload that read the refused data ended without a word";
        EXPECT_FALSE(AssetManager::Instance().IsReloadPending(id)) << "every later reload of the id would be folded into this one";
        other = Asset<AssetData>();
        AssetManager::DispatchEvents();
        AssetManager::Instance().UnregisterHandler(&otherHandler);
    }

    // Data handed over while a reload from disk is still reading does not end that reload: its entry stays,
    // so a further request is still folded into it instead of starting a second read beside it.
    TEST_F(AssetReload, ReloadFromDataLeavesAReloadThatIsReadingPending)
    {
        const AssetId id = AddTextAsset("both.txt", "disk");
        Asset<TextAsset> asset = AssetManager::Instance().GetAsset<TextAsset>(id, AssetLoadBehavior::Default);
        ASSERT_EQ(BlockUntilReady(asset), AssetStatus::Ready);
        m_streamer->SuspendProcessing();
        AssetManager::Instance().ReloadAsset(id, AssetLoadBehavior::Default);
        ASSERT_EQ(m_handler->m_created.load(), 2);

        auto* replacement = new TextAsset(id);
        replacement->m_text = "memory";
        Asset<TextAsset> replacementRef(replacement, AssetLoadBehavior::Default);
        AssetManager::Instance().ReloadAssetFromData(replacementRef);
        EXPECT_TRUE(AssetManager::Instance().IsReloadPending(id)) << "the reload from disk is still queued";
        AssetManager::Instance().ReloadAsset(id, AssetLoadBehavior::Default);
        EXPECT_EQ(m_handler->m_created.load(), 2) << "no second read beside the queued one";
        m_streamer->ResumeProcessing();
        ASSERT_TRUE(DispatchUntil([&] { return !AssetManager::Instance().IsReloadPending(id) && !AssetManager::Instance().HasActiveJobsOrStreamerRequests(); }));
        EXPECT_EQ(m_handler->m_loads.load(), 2);
    }

    // Other threads take and drop references of an asset while the main thread
    // keeps replacing its data: the last reference of a replaced data may go just
    // as the replacement takes its place in the table.
    TEST_F(AssetReload, ReplacingTheDataWhileOtherThreadsDropReferencesKeepsTheTableOnTheNewest)
    {
        const VqTest::StressClock clock;
        VqTest::RecordingTrace trace;
        const AssetId id = AddTextAsset("busy.txt", "disk");
        Asset<TextAsset> current = AssetManager::Instance().GetAsset<TextAsset>(id, AssetLoadBehavior::Default);
        ASSERT_EQ(BlockUntilReady(current), AssetStatus::Ready);

        std::atomic<bool> stop{ false };
        std::atomic<int> drops{ 0 };
        std::vector<std::thread> holders;
        for (int t = 0; t < 2; ++t)
        {
            holders.emplace_back(
                [&]
                {
                    while (!stop.load())
                    {
                        Asset<AssetData> found = AssetManager::Instance().FindAsset(id, AssetLoadBehavior::Default);
                        Asset<AssetData> copy = found;
                        found = Asset<AssetData>();
                        copy = Asset<AssetData>();
                        drops.fetch_add(1);
                    }
                });
        }
        int replacements = 0;
        do
        {
            auto* replacement = new TextAsset(id);
            replacement->m_text = "memory " + std::to_string(++replacements);
            Asset<TextAsset> replacementRef(replacement, AssetLoadBehavior::Default);
            AssetManager::Instance().ReloadAssetFromData(replacementRef);
            current = replacementRef;
            AssetManager::Instance().DispatchEvents();
        } while (clock.Running() || drops.load() < 100);
        stop = true;
        for (std::thread& holder : holders)
        {
            holder.join();
        }
        AssetManager::Instance().DispatchEvents();

        EXPECT_EQ(AssetManager::Instance().FindAsset(id, AssetLoadBehavior::Default).Get(), current.Get());
        EXPECT_EQ(current->m_text, "memory " + std::to_string(replacements));
        // The data read from disk and every replacement but the newest: each went exactly once.
        EXPECT_EQ(m_handler->m_destroyed.load(), replacements);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    using AssetSave = VqAssetTest::AssetFixture;

    TEST_F(AssetSave, EverySaveIsAJobWhoseResultArrivesAtTheNextDispatch)
    {
        VqTest::RecordingTrace trace;
        const AssetId id = AddTextAsset("save.txt", "to save");
        AssetEventRecorder recorder(id);
        Asset<TextAsset> asset = AssetManager::Instance().GetAsset<TextAsset>(id, AssetLoadBehavior::Default);
        ASSERT_EQ(BlockUntilReady(asset), AssetStatus::Ready);
        // Without a file IO installed the stream the handler gets is not open, so both saves fail.
        AssetManager::Instance().SaveAsset(asset);
        AssetManager::Instance().SaveAsset(asset);
        EXPECT_TRUE(DispatchUntil([&] { return !AssetManager::Instance().HasActiveJobsOrStreamerRequests(); }));
        ASSERT_TRUE(DispatchUntil([&] { return recorder.Count("saveFailed") == 2; }));
        EXPECT_EQ(m_handler->m_saves.load(), 2);

        // A type without a catalog never reaches the handler.
        AssetManager::Instance().UnregisterCatalog(m_catalog);
        AssetManager::Instance().SaveAsset(asset);
        ASSERT_TRUE(DispatchUntil([&] { return recorder.Count("saveFailed") == 3; }));
        EXPECT_EQ(m_handler->m_saves.load(), 2);
        EXPECT_NE(trace.Errors().back().find("doesn't have a catalog"), std::string::npos);
    }

    // Saves of one asset are jobs on different workers, each opening the same file to write it from its start:
    // run at once, the second cuts the file the first is still writing, and both write into it. One save writes
    // at a time; each still delivers its own result.
    TEST_F(AssetSave, TwoSavesOfOneAssetDoNotWriteAtOnce)
    {
        VqTest::RecordingTrace trace; // without a file IO the streams do not open
        const AssetId id = AddTextAsset("overlap.txt", "to save");
        AssetEventRecorder recorder(id);
        Asset<TextAsset> asset = AssetManager::Instance().GetAsset<TextAsset>(id, AssetLoadBehavior::Default);
        ASSERT_EQ(BlockUntilReady(asset), AssetStatus::Ready);
        std::atomic<int> writing{ 0 };
        std::atomic<int> most{ 0 };
        std::atomic<int> calls{ 0 };
        m_handler->m_saveHook = [&]
        {
            const int now = ++writing;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now))
            {
            }
            if (calls++ == 0)
            {
                // The first save gives the second every chance to start writing meanwhile.
                VqFrameworkTest::WaitFor([&] { return writing.load() > 1; }, std::chrono::milliseconds(500));
            }
            --writing;
        };
        AssetManager::Instance().SaveAsset(asset);
        AssetManager::Instance().SaveAsset(asset);
        ASSERT_TRUE(DispatchUntil([&] { return recorder.Count("saveFailed") + recorder.Count("saved") == 2; }));
        EXPECT_TRUE(DispatchUntil([&] { return !AssetManager::Instance().HasActiveJobsOrStreamerRequests(); }));
        m_handler->m_saveHook = nullptr;
        EXPECT_EQ(calls.load(), 2);
        EXPECT_EQ(most.load(), 1);
    }

    //! Holds its worker until released, and says when the job system deleted it.
    class HeldJob : public AssetDatabaseAsyncJob
    {
    public:
        HeldJob(const Asset<AssetData>& asset, AssetHandler* handler, std::shared_future<void> release, std::atomic<bool>& destroyed)
            : AssetDatabaseAsyncJob(&AssetManager::Instance(), asset, handler)
            , m_release(std::move(release))
            , m_destroyed(destroyed)
        {
        }
        ~HeldJob() override { m_destroyed = true; }

    protected:
        void Process() override { m_release.wait(); }

    private:
        std::shared_future<void> m_release;
        std::atomic<bool>& m_destroyed;
    };

    TEST_F(AssetSave, AnAsyncManagerJobKeepsItsAssetAndCountsAsActiveUntilTheJobSystemDeletesIt)
    {
        const AssetId id = AddTextAsset("held.txt", "held");
        Asset<TextAsset> asset = AssetManager::Instance().GetAsset<TextAsset>(id, AssetLoadBehavior::Default);
        ASSERT_EQ(BlockUntilReady(asset), AssetStatus::Ready);
        ASSERT_TRUE(DispatchUntil([&] { return !AssetManager::Instance().HasActiveJobsOrStreamerRequests(); }));
        const VQ::s32 uses = asset.Get()->GetUseCount();

        std::promise<void> release;
        std::atomic<bool> destroyed{ false };
        auto* job = new HeldJob(asset, m_handler, release.get_future().share(), destroyed);
        EXPECT_TRUE(job->IsAutoDelete());
        EXPECT_FALSE(job->IsCompletion());
        EXPECT_EQ(job->GetPriority(), 0);
        EXPECT_EQ(job->GetContext(), VQ::JobContext::GetGlobalContext());
        EXPECT_TRUE(AssetManager::Instance().HasActiveJobsOrStreamerRequests()) << "counted from construction";
        EXPECT_EQ(asset.Get()->GetUseCount(), uses + 1);

        job->Start();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(AssetManager::Instance().HasActiveJobsOrStreamerRequests()) << "still counted while it runs";
        EXPECT_FALSE(destroyed.load());

        release.set_value();
        ASSERT_TRUE(DispatchUntil([&] { return !AssetManager::Instance().HasActiveJobsOrStreamerRequests(); }));
        EXPECT_TRUE(destroyed.load());
        EXPECT_EQ(asset.Get()->GetUseCount(), uses);
    }

    TEST_F(AssetSave, TheSystemComponentDispatchesOnTheTickAndOwnsTheManager)
    {
        VqTest::RecordingTrace trace;
        AssetManager::Instance().UnregisterCatalog(m_catalog);
        AssetManager::Destroy();
        m_handler = nullptr;
        EXPECT_FALSE(AssetManager::IsReady());

        VQ::AssetManagerComponent component;
        component.Activate();
        ASSERT_TRUE(AssetManager::IsReady());
        auto* handler = new VqAssetTest::TextAssetHandler();
        AssetManager::Instance().RegisterHandler(handler, TextAsset::RTTI_Type());
        AssetManager::Instance().RegisterCatalog(m_catalog, TextAsset::RTTI_Type());
        const AssetId id = AddTextAsset("ticked.txt", "tick");
        AssetEventRecorder recorder(id);
        Asset<AssetData> asset = AssetManager::Instance().GetAsset(id, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (recorder.Count("ready") == 0 && std::chrono::steady_clock::now() < deadline)
        {
            VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(recorder.Count("ready"), 1);
        asset = Asset<AssetData>();
        // Deactivation delivers what is still queued (the unload) before the manager goes.
        AssetManager::Instance().UnregisterCatalog(m_catalog);
        component.Deactivate();
        EXPECT_FALSE(AssetManager::IsReady());
        EXPECT_EQ(recorder.Count("unloaded"), 1);

        VQ::ComponentDescriptor::DependencyArrayType provided;
        VQ::AssetManagerComponent::GetProvidedServices(provided);
        ASSERT_EQ(provided.size(), 1u);
        EXPECT_EQ(static_cast<VQ::u32>(provided[0]), 0x3ABF5601u);
    }

    // A listener of the last delivery may deactivate the component itself (its entity going away):
    // the manager is destroyed once, by whichever deactivation gets there first.
    TEST_F(AssetSave, AComponentDeactivatedFromItsLastDeliveryDestroysTheManagerOnce)
    {
        VqTest::RecordingTrace trace;
        AssetManager::Instance().UnregisterCatalog(m_catalog);
        AssetManager::Destroy();
        m_handler = nullptr;

        VQ::AssetManagerComponent component;
        component.Activate();
        ASSERT_TRUE(AssetManager::IsReady());
        int calls = 0;
        AssetBus::QueueFunction([&] { ++calls; component.Deactivate(); });
        component.Deactivate();
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(AssetManager::IsReady());
        EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
        component.Activate();
        EXPECT_TRUE(AssetManager::IsReady()) << "a later activation creates a new manager";
        component.Deactivate();
        EXPECT_FALSE(AssetManager::IsReady());
    }

    using AssetManagerComponentLifecycle = VqAssetTest::AssetLifecycleFixture;

    // The component's Activate after a refused one (another owner's manager was there, and has gone since), after a
    // round of real use, and its destructor while the manager it made loads, reloads, builds a container, saves and
    // has listeners connected: the refused Activate leaves nothing behind, each round starts with an empty manager,
    // and the destruction cancels the work and leaves the references kept past it to destroy their data once.
    TEST_F(AssetManagerComponentLifecycle, ActivateAfterARefusalOrUseAndDestroyWithWorkInFlight)
    {
        EndTheFixturesManager();
        const int liveBefore = TextAsset::s_live.load();
        VqAssetTest::UnfinishedWork work;
        int round = 0;
        {
            VqTest::RecordingTrace trace;
            VqTest::LifecycleCalls<VQ::AssetManagerComponent> calls;
            calls.make = [] { return std::make_unique<VQ::AssetManagerComponent>(); };
            calls.start = [](VQ::AssetManagerComponent& component)
            {
                component.Activate();
                return AssetManager::IsReady() && component.VQ::SystemTickBus::Handler::BusIsConnected();
            };
            calls.stop = [](VQ::AssetManagerComponent& component) { component.Deactivate(); };
            calls.state = [](VQ::AssetManagerComponent& component)
            {
                if (!AssetManager::IsReady())
                {
                    return std::string("no manager, tick ") + (component.VQ::SystemTickBus::Handler::BusIsConnected() ? "joined" : "not joined");
                }
                AssetManager& manager = AssetManager::Instance();
                return std::string("a manager holding ") + std::to_string(manager.GetAssetCountForTesting()) + " assets, " +
                    (manager.GetHandler(TextAsset::RTTI_Type()) ? "a text handler" : "no text handler") + ", tick " +
                    (component.VQ::SystemTickBus::Handler::BusIsConnected() ? "joined" : "not joined");
            };
            // Another owner's manager is there at the Activate and ends right after it; with the component's own
            // manager there is no other owner, and the call is only a second Activate.
            calls.failingStart = [](VQ::AssetManagerComponent& component)
            {
                const bool otherOwner = !AssetManager::IsReady();
                if (otherOwner)
                {
                    AssetManager::Create(AssetManager::Descriptor());
                }
                component.Activate();
                const bool took = component.VQ::SystemTickBus::Handler::BusIsConnected();
                if (otherOwner)
                {
                    AssetManager::Destroy();
                }
                return took && !otherOwner;
            };
            calls.use = [&](VQ::AssetManagerComponent&)
            {
                Equip(m_catalog);
                LoadOne("component-used" + std::to_string(++round) + ".txt");
            };
            calls.launchWork = [&](VQ::AssetManagerComponent&) { LaunchUnfinishedWork(*Equip(m_catalog), work); };
            VqTest::RunLifecycleMatrix(calls);
            EXPECT_FALSE(AssetManager::IsReady()) << "a component destroyed while active left its manager behind";
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
            // A refused Activate for each failing start on an unstarted component (the one on a started component is
            // only a second Activate); the rest report the data kept past the manager.
            const std::string refusal = "AssetManagerComponent: The asset manager was created by another owner; this component does not take it over.";
            const std::vector<std::string> errors = trace.Errors();
            EXPECT_EQ(std::count(errors.begin(), errors.end(), refusal), 3);
            for (const std::string& error : errors)
            {
                EXPECT_TRUE(error == refusal || error.find("is still loaded") != std::string::npos) << error;
            }
        }
        ExpectTheWorkSettledPastItsManager(work, liveBefore);
    }

    //! A manager of its own holding one text asset whose data a reload from memory replaces.
    struct ReloadedFromData
    {
        ReloadedFromData(VqAssetTest::TestCatalog* catalog, const AssetId& id)
            : m_catalog(catalog)
            , m_id(id)
        {
            AssetManager::Create(AssetManager::Descriptor());
            AssetManager::Instance().RegisterHandler(new VqAssetTest::TextAssetHandler(), TextAsset::RTTI_Type());
            AssetManager::Instance().RegisterCatalog(m_catalog, TextAsset::RTTI_Type());
            m_current = Asset<TextAsset>(new TextAsset(m_id), AssetLoadBehavior::Default);
            AssetManager::Instance().AssignAssetData(m_current);
        }
        ~ReloadedFromData()
        {
            m_current = Asset<TextAsset>();
            if (m_reloads->m_depth > 0)
            {
                // Destroyed by a listener of its own reload: the reload still holds the replacement, which must go
                // back to the manager, so the manager goes once the outermost reload has let it go.
                m_reloads->m_destroyAfter = true;
                return;
            }
            DestroyManager(m_catalog);
        }
        static void DestroyManager(VqAssetTest::TestCatalog* catalog)
        {
            AssetManager::Instance().UnregisterCatalog(catalog);
            AssetManager::Destroy();
        }
        //! Replaces the data; the listeners hear of it before the call returns.
        void Reload()
        {
            const std::shared_ptr<Reloads> reloads = m_reloads;
            VqAssetTest::TestCatalog* const catalog = m_catalog;
            const AssetId id = m_id;
            ++reloads->m_depth;
            Asset<TextAsset> replacement(new TextAsset(id), AssetLoadBehavior::Default);
            AssetManager::Instance().ReloadAssetFromData(replacement);
            --reloads->m_depth;
            if (!reloads->m_destroyAfter)
            {
                // A listener may have reloaded again: hold the newest data.
                m_current = AssetManager::Instance().FindAsset(id, AssetLoadBehavior::Default);
                return;
            }
            replacement = Asset<TextAsset>();
            if (reloads->m_depth == 0)
            {
                DestroyManager(catalog);
            }
        }
        struct Reloads
        {
            int m_depth = 0;
            bool m_destroyAfter = false;
        };
        std::shared_ptr<Reloads> m_reloads = std::make_shared<Reloads>();
        VqAssetTest::TestCatalog* m_catalog;
        AssetId m_id;
        Asset<TextAsset> m_current;
    };

    //! Calls its function when the asset it listens to is reloaded.
    class ReloadListener : public AssetBus::Handler
    {
    public:
        ReloadListener(const AssetId& id, std::function<void()> callback)
            : m_callback(std::move(callback))
        {
            BusConnect(id);
        }
        ~ReloadListener() override { BusDisconnect(); }
        void OnAssetReloaded(Asset<AssetData>) override { m_callback(); }

    private:
        std::function<void()> m_callback;
    };

    // What a listener of a reload may do from inside its notification: reload again, ask the manager, stop
    // listening itself or stop another, let the asset go, or destroy the manager.
    TEST_F(AssetReload, WhatAListenerDoesFromInsideAReloadLeavesTheManagerWorking)
    {
        AssetManager::Instance().UnregisterCatalog(m_catalog);
        AssetManager::Destroy();
        const AssetId id = AddTextAsset("listened.txt", "text");
        VqTest::CallbackCalls<ReloadedFromData> calls;
        calls.make = [this, id] { return std::make_unique<ReloadedFromData>(m_catalog, id); };
        calls.subscribe = [](ReloadedFromData& assets, std::function<void()> callback)
        { return std::make_shared<ReloadListener>(assets.m_id, std::move(callback)); };
        calls.trigger = [](ReloadedFromData& assets) { assets.Reload(); };
        calls.ask = [](ReloadedFromData& assets)
        { EXPECT_TRUE(AssetManager::Instance().FindAsset(assets.m_id, AssetLoadBehavior::Default)); };
        calls.clear = [](ReloadedFromData& assets) { assets.m_current = Asset<TextAsset>(); };
        VqTest::RunCallbackMatrix(calls);
    }

    //! Calls its function when the manager starts delivering its queued events.
    class DispatchListener : public AssetManagerNotificationBus::Handler
    {
    public:
        explicit DispatchListener(std::function<void()> callback)
            : m_callback(std::move(callback))
        {
            BusConnect();
        }
        ~DispatchListener() override { BusDisconnect(); }
        void OnEventsDispatchStarting() override { m_callback(); }

    private:
        std::function<void()> m_callback;
    };

    // What a listener of the event delivery may do from inside it: deliver again, ask the manager, stop listening
    // itself or another, drop the queued events, or destroy the manager.
    TEST_F(AssetReload, WhatAListenerDoesFromInsideTheEventDeliveryLeavesTheManagerWorking)
    {
        AssetManager::Instance().UnregisterCatalog(m_catalog);
        AssetManager::Destroy();
        const AssetId id = AddTextAsset("delivered.txt", "text");
        VqTest::CallbackCalls<ReloadedFromData> calls;
        calls.make = [this, id] { return std::make_unique<ReloadedFromData>(m_catalog, id); };
        calls.subscribe = [](ReloadedFromData&, std::function<void()> callback) { return std::make_shared<DispatchListener>(std::move(callback)); };
        calls.trigger = [](ReloadedFromData&) { AssetManager::DispatchEvents(); };
        calls.ask = [](ReloadedFromData& assets)
        { EXPECT_TRUE(AssetManager::Instance().FindAsset(assets.m_id, AssetLoadBehavior::Default)); };
        calls.clear = [](ReloadedFromData&) { AssetBus::ClearQueuedEvents(); };
        VqTest::RunCallbackMatrix(calls);
    }
} // namespace
