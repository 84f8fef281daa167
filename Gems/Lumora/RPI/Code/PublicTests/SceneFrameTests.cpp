/*
 * Runs a scene through its frame phases (Simulate, PrepareRender, OnFrameEnd) and checks which
 * processor calls and notifications come out, in what order, and what ends up in the render packet
 * and the views' draw lists. The processors and the scene listener write to one shared log,
 * SceneLog(). A test drains it with Take() before the step under test and again afterwards, so
 * what it compares belongs to that step alone. Hooks on the processors inject work in the middle
 * of a phase: queueing draw items, listing transient views, or stopping and changing the scene.
 * Several tests repeat the frame with different workers and job policies, because a simulation may
 * still be running when Simulate returns.
 */
#include "FrameWorkers.h"
#include <Tests/RPI/SceneTestSupport.h>
#include "TaggedPipeline.h"

#include <Lumora/RPI.Public/Pass/RasterPass.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/Scene.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/RHI/TestRhiEnvironment.h>

#include <Lumora/RHI/DrawItem.h>

#include <VqFramework/Scene/SceneSystemComponent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <span>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace RpiTest
{
    namespace
    {
        using VQ::RHI::JobPolicy;
        using VQ::RPI::RenderPipeline;
        using VQ::RPI::RenderPipelinePtr;
        using VQ::RPI::Scene;
        using VQ::RPI::ScenePtr;
        using VQ::RPI::View;
        using VQ::RPI::ViewPtr;

        // Writes the scene's own notifications into the log the processors use, so one sequence of
        // strings shows where the processors' calls fall between the beginning and the end of a
        // preparation.
        class PhaseRecorder final : public VQ::RPI::SceneNotificationBus::Handler
        {
        public:
            void OnBeginPrepareRender() override { SceneLog().Add("Scene.BeginPrepareRender"); }
            void OnEndPrepareRender() override { SceneLog().Add("Scene.EndPrepareRender"); }
        };

        // Holds one scene with two processors, not yet activated: a test calls Activate itself,
        // which lets some of them check the inactive state first. Members are built in declaration
        // order, so the environment and the factory exist before the constructor body creates the
        // scene.
        class SceneFrameTest : public ::testing::Test
        {
        protected:
            SceneFrameTest()
            {
                VQ::RPI::SceneDescriptor descriptor;
                descriptor.m_nameId = VQ::Name("Main");
                descriptor.m_featureProcessorNames = { "MeshProcessor", "SkyProcessor" };
                m_scene = Scene::CreateScene(descriptor);
                // A plain pointer that the scene's processor stands behind. It goes stale once
                // that processor is disabled or the scene is destroyed, so a test that does either
                // must fetch it again or stop using it.
                m_mesh = static_cast<MeshProcessor*>(m_scene->GetFeatureProcessor(VQ::Name("MeshProcessor")));
                // Connected by the scene's id, so scenes that some tests create for themselves do
                // not add their phases to the log through this recorder.
                m_phases.BusConnect(m_scene->GetId());
                m_forward = m_rhi.System().GetDrawListTagRegistry()->AcquireTag(VQ::Name("forward"));
                m_shadow = m_rhi.System().GetDrawListTagRegistry()->AcquireTag(VQ::Name("shadow"));
            }
            // The recorder leaves the bus first, then the scene goes while the environment and the
            // factory are still alive. A test may have reset the scene already, in which case the
            // second reset has nothing to do.
            ~SceneFrameTest() override
            {
                m_phases.BusDisconnect();
                m_scene.reset();
                // The log outlives the fixture, so entries written by the teardown are dropped
                // here and do not turn up in the next test.
                SceneLog().Take();
            }

            //! A pipeline whose passes draw the given lists (and views of those tags), with the camera as its persistent view.
            RenderPipelinePtr AddPipeline(const char* name, const ViewPtr& camera, std::initializer_list<TaggedDrawList> passes)
            {
                RenderPipelinePtr pipeline = CreateTaggedPipeline(name, passes);
                m_scene->AddRenderPipeline(pipeline);
                // Only the "MainCamera" tag gets a persistent view. Passes under another tag, such
                // as "Cascade", have no view until a processor lists a transient one for it.
                pipeline->SetPersistentView(VQ::Name("MainCamera"), camera);
                return pipeline;
            }

            // Declared first, so it is built before the other members and destroyed after them,
            // and is there to record during their construction and teardown.
            VqTest::RecordingTrace m_trace;
            //! Culling asks the scene system for the scene's entity context, as every host has one.
            VqFramework::SceneSystemComponent m_sceneSystem;
            VqTest::Rhi::TestRhiEnvironment m_rhi;
            TestFeatureProcessorFactory m_factory;
            ScenePtr m_scene;
            // Not owned; see the constructor for how long it stays valid.
            MeshProcessor* m_mesh = nullptr;
            PhaseRecorder m_phases;
            VQ::RHI::DrawListTag m_forward;
            VQ::RHI::DrawListTag m_shadow;
        };
    } // namespace

    // Plays the same full frame once per combination of workers and policy. The scene, pipelines
    // and views are shared by the rounds, so a round also shows that the previous one left nothing
    // behind.
    TEST_F(SceneFrameTest, AFrameRunsEveryPhaseInOrderOnEveryKindOfWorker)
    {
        struct Case
        {
            Workers m_workers;
            JobPolicy m_policy;
        };
        // The task graph is paired with the parallel policy only; the other two kinds of worker
        // run with both policies.
        const Case cases[] = {
            { Workers::None, JobPolicy::Serial },
            { Workers::None, JobPolicy::Parallel },
            { Workers::Jobs, JobPolicy::Serial },
            { Workers::Jobs, JobPolicy::Parallel },
            { Workers::TaskGraph, JobPolicy::Parallel },
        };
        m_scene->Activate();
        ViewPtr camera = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        ViewPtr shadowView = View::CreateView(VQ::Name("Shadow"), View::UsageCameraView);
        // The camera is attached to the passes of the pipeline that comes last, whose forward pass sorts by depth.
        RenderPipelinePtr second = AddPipeline("Second", camera, { { "MainCamera", m_shadow }, { "Cascade", m_shadow } });
        // The camera now serves both pipelines, the shadow tag through one and the forward tag
        // through the other. That is what the checks on the united mask and on the view being
        // listed once rest on.
        AddPipeline("First", camera, { { "MainCamera", m_forward, VQ::RHI::DrawListSortType::DepthThenKey } });

        // The draw item properties hold pointers to these, so they are declared outside the loop
        // and stay in place while the lists are built and read.
        VQ::RHI::DrawItem items[3] = { VQ::RHI::DrawItem(1), VQ::RHI::DrawItem(1), VQ::RHI::DrawItem(1) };
        m_mesh->m_onRender = [&](const VQ::RPI::FeatureProcessor::RenderPacket& packet)
        {
            for (int i = 0; i < 3; ++i)
            {
                VQ::RHI::DrawItemProperties properties;
                properties.m_item = &items[i];
                // Depths are queued as 3, 2, 1, the reverse of the sorted order, so a forward list
                // that was never sorted cannot pass the check for 1, 2, 3.
                properties.m_depth = float(3 - i);
                for (const ViewPtr& view : packet.m_views)
                {
                    // Items are offered to both views under both tags, and the view's mask decides
                    // what is kept: the shadow view has no forward tag, so its forward list must
                    // stay empty although three items were offered.
                    view->AddDrawItem(m_forward, properties);
                    view->AddDrawItem(m_shadow, properties);
                }
            }
            // With the flags starting as all ones, combining them with 6 by AND gives 6, the value
            // read back after the preparation.
            camera->ApplyFlags(6);
        };
        m_mesh->m_onCollectTransientViews = [&](VQ::RPI::FeatureProcessor::TransientViewList& views)
        {
            // The view carries the shadow tag alone, set before it is listed, so the frame already
            // knows which draw lists it takes when the processors render.
            shadowView->SetDrawListMask(VQ::RHI::DrawListMask().set(m_shadow.GetIndex()));
            views.emplace_back(VQ::Name("Cascade"), shadowView);
        };

        for (const Case& c : cases)
        {
            // Lives for one round: the workers are set up before Simulate and torn down after
            // OnFrameEnd, so the next round starts with its own kind.
            FrameWorkers workers(c.m_workers);
            SceneLog().Take();
            m_scene->Simulate(c.m_policy, 0.5f);
            m_scene->PrepareRender(c.m_policy, 0.5f);
            // Read only after PrepareRender, since a parallel Simulate may return before its
            // processors have run. The log therefore holds both phases in one sequence.
            std::vector<std::string> calls = SceneLog().Take();
            // Simulation and rendering may interleave among the processors; the phases may not.
            const std::vector<std::string> simulate = { calls.begin(), calls.begin() + 2 };
            // The first range has two elements and this form reads just as many from the second,
            // which also has two.
            EXPECT_TRUE(std::is_permutation(simulate.begin(), simulate.end(),
                std::vector<std::string>{ "MeshProcessor.Simulate", "SkyProcessor.Simulate" }.begin()))
                << ToString(c.m_workers);
            const std::vector<std::string> rest = { calls.begin() + 2, calls.end() };
            std::vector<std::string> expected = { "Scene.BeginPrepareRender", "MeshProcessor.CollectTransientViews 1",
                "SkyProcessor.CollectTransientViews 1", "MeshProcessor.Render 2", "SkyProcessor.Render 2", "MeshProcessor.OnEndCulling",
                "SkyProcessor.OnEndCulling", "Scene.EndPrepareRender" };
            std::vector<std::string> sortedRest = rest;
            // Indices 3 and 4 are the two Render entries, after the begin notification and the two
            // collect calls. Sorting just those accepts either render order, while the collect and
            // OnEndCulling calls must still come in processor order.
            std::sort(sortedRest.begin() + 3, sortedRest.begin() + 5);
            EXPECT_EQ(sortedRest, expected) << ToString(c.m_workers) << " policy " << int(c.m_policy);

            EXPECT_EQ(m_scene->GetActiveRenderPipelines(), 2u);
            const auto& packet = m_scene->GetRenderPacket();
            // Stops the test on a wrong count, because the checks below index into the list.
            ASSERT_EQ(packet.m_views.size(), 2u);
            // The pipeline's mask stays at shadow alone even though the camera it uses also
            // carries forward from the other pipeline: the union is made on the view, not written
            // back to the pipelines.
            EXPECT_EQ(second->GetDrawListMask(VQ::Name("MainCamera")), VQ::RHI::DrawListMask().set(m_shadow.GetIndex())) << "from its passes";
            EXPECT_EQ(packet.m_views[0], camera) << "a view of two pipelines is listed once";
            // Persistent views come first and the transient ones follow.
            EXPECT_EQ(packet.m_views[1], shadowView);
            EXPECT_TRUE(camera->HasDrawListTag(m_forward) && camera->HasDrawListTag(m_shadow)) << "with the union of its masks";
            EXPECT_EQ(packet.m_jobPolicy, c.m_policy);
            EXPECT_EQ(packet.m_cullingScene, m_scene->GetCullingScene());

            std::vector<float> depths;
            for (const auto& properties : camera->GetDrawList(m_forward))
            {
                depths.push_back(properties.m_depth);
            }
            EXPECT_EQ(depths, (std::vector<float>{ 1, 2, 3 })) << "finalised and sorted by the forward pass: " << ToString(c.m_workers);
            // The shadow passes name no sort type, so only the number of items is checked here,
            // not their order.
            EXPECT_EQ(camera->GetDrawList(m_shadow).size(), 3u);
            EXPECT_EQ(shadowView->GetDrawList(m_shadow).size(), 3u);
            EXPECT_TRUE(shadowView->GetDrawList(m_forward).empty());
            EXPECT_FALSE(camera->GetMaskedOcclusionCullingDirty()) << "culling began for the view";
            EXPECT_EQ(second->GetPipelineViews().at(VQ::Name("Cascade")).m_views.size(), 1u) << "the transient view joined its tag";

            EXPECT_EQ(camera->GetAndFlags(), 6u);
            // Ends the frame before the next round, which needs the flags reset: otherwise the 6
            // read there could be left over from this round.
            m_scene->OnFrameEnd();
            EXPECT_EQ(Without(SceneLog().Take(), "Scene."), (std::vector<std::string>{ "MeshProcessor.OnFrameEnd", "SkyProcessor.OnFrameEnd" }));
            EXPECT_EQ(camera->GetAndFlags(), 0xFFFFFFFFu) << "the flags are cleared at frame end";
        }
        // Runs after the loop and covers the whole test. Each recorded assert becomes a failure
        // that does not stop the test, so all of the messages are shown.
        for (const std::string& message : m_trace.Asserts())
        {
            ADD_FAILURE() << message;
        }
    }

    // Compares two ways of having nothing to render. An inactive scene sends not even its
    // notifications, while an active scene with its only pipeline off still announces the
    // beginning and the end but asks its processors for nothing.
    TEST_F(SceneFrameTest, AnInactiveSceneDoesNothingAndOffPipelinesKeepLastFramesViews)
    {
        ViewPtr camera = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        RenderPipelinePtr pipeline = AddPipeline("First", camera, { { "MainCamera", m_forward } });
        SceneLog().Take();
        m_scene->Simulate(JobPolicy::Serial, 1.0f);
        m_scene->PrepareRender(JobPolicy::Serial, 1.0f);
        EXPECT_TRUE(SceneLog().Take().empty()) << "not activated";

        m_scene->Activate();
        SceneLog().Take();
        // Fills the packet with the camera's view, so there is something to be kept once the
        // pipeline is turned off.
        m_scene->PrepareRender(JobPolicy::Serial, 1.0f);
        EXPECT_EQ(m_scene->GetRenderPacket().m_views.size(), 1u);

        pipeline->SetRenderMode(RenderPipeline::RenderMode::Off);
        SceneLog().Take();
        m_scene->PrepareRender(JobPolicy::Serial, 1.0f);
        EXPECT_EQ(SceneLog().Take(), (std::vector<std::string>{ "Scene.BeginPrepareRender", "Scene.EndPrepareRender" }));
        EXPECT_EQ(m_scene->GetActiveRenderPipelines(), 0u);
        // The packet is left as it was, so its view count says nothing about whether this frame
        // rendered; the count of active pipelines, 0 here, does.
        EXPECT_EQ(m_scene->GetRenderPacket().m_views.size(), 1u) << "last frame's views stay";
    }

    TEST_F(SceneFrameTest, APipelineRenderedForTheNextTickOnlyIsPreparedInExactlyOneFrame)
    {
        m_scene->Activate();
        ViewPtr camera = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        RenderPipelinePtr pipeline = AddPipeline("Once", camera, { { "MainCamera", m_forward } });
        pipeline->SetRenderMode(RenderPipeline::RenderMode::NextTickOnly);
        m_scene->PrepareRender(JobPolicy::Serial, 0.0f);
        EXPECT_EQ(m_scene->GetActiveRenderPipelines(), 1u);
        // The mode is expected to read Off after the frame end, so without this call the second
        // preparation would not be a test of the next frame.
        m_scene->OnFrameEnd();
        EXPECT_EQ(pipeline->GetRenderMode(), RenderPipeline::RenderMode::Off);
        m_scene->PrepareRender(JobPolicy::Serial, 0.0f);
        EXPECT_EQ(m_scene->GetActiveRenderPipelines(), 0u);
    }

    // Changes the scene's pipelines from inside a notification sent at frame start, when the set
    // taking part in the frame matters. The expected counts are 2 before, 1 during the change and
    // 2 in the frame after it.
    TEST_F(SceneFrameTest, PipelinesAddedOrRemovedWhileAFrameStartsWaitForTheNextFrame)
    {
        m_scene->Activate();
        ViewPtr firstCamera = View::CreateView(VQ::Name("FirstCamera"), View::UsageCameraView);
        ViewPtr secondCamera = View::CreateView(VQ::Name("SecondCamera"), View::UsageCameraView);
        ViewPtr thirdCamera = View::CreateView(VQ::Name("ThirdCamera"), View::UsageCameraView);
        RenderPipelinePtr first = AddPipeline("First", firstCamera, { { "MainCamera", m_forward } });
        AddPipeline("Second", secondCamera, { { "MainCamera", m_forward } });
        // Created but not added, so it takes no part in the first preparation.
        RenderPipelinePtr third = CreateTaggedPipeline("Third", { { "MainCamera", m_forward } });
        m_scene->PrepareRender(JobPolicy::Serial, 0.0f);
        ASSERT_EQ(m_scene->GetActiveRenderPipelines(), 2u);

        // When the first pipeline's passes are rebuilt at its frame start, a listener adds a third pipeline and
        // takes the second out.
        NotificationRecorder listener;
        listener.BusConnect(m_scene->GetId());
        listener.m_onEvent = [&](const std::string& event)
        {
            // The pointer doubles as a run-once guard: it is cleared below, so a repeated "Rebuilt
            // First" event would not add the pipeline again.
            if (event == "Rebuilt First" && third)
            {
                m_scene->AddRenderPipeline(third);
                third->SetPersistentView(VQ::Name("MainCamera"), thirdCamera);
                // Drops only the test's reference; the pipeline has been handed to the scene by
                // then. The check after the frame uses the null pointer as proof that the listener
                // ran.
                third = nullptr;
                m_scene->RemoveRenderPipeline(VQ::Name("Second"));
            }
        };
        first->MarkPipelinePassChanges(VQ::RPI::PipelinePassChangeBits::PassesAdded);
        m_scene->PrepareRender(JobPolicy::Serial, 0.0f);
        EXPECT_EQ(third, nullptr);
        // Second was removed and Third came too late, which leaves First. A count of 2 would mean
        // that one of the changes had leaked into the frame already starting.
        EXPECT_EQ(m_scene->GetActiveRenderPipelines(), 1u) << "only the first pipeline took part in this frame";
        ASSERT_EQ(m_scene->GetRenderPacket().m_views.size(), 1u);
        EXPECT_EQ(m_scene->GetRenderPacket().m_views[0], firstCamera);

        listener.m_onEvent = nullptr;
        m_scene->PrepareRender(JobPolicy::Serial, 0.0f);
        // First and Third, with Second still gone.
        EXPECT_EQ(m_scene->GetActiveRenderPipelines(), 2u) << "the added one joins the next frame";
        listener.BusDisconnect();
    }

    TEST_F(SceneFrameTest, ASceneDeactivatedWhileItSimulatesOrPreparesTheFrameAsksItsProcessorsNothingMore)
    {
        ViewPtr camera = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        RenderPipelinePtr pipeline = AddPipeline("First", camera, { { "MainCamera", m_forward } });
        // Where the scene is stopped from: a processor simulating on the scene's thread, a listener told the
        // preparation begins, one told the pipeline's passes were rebuilt as its frame starts, a processor asked for
        // its transient views. Once stopped, the processors are asked for nothing more, and the listeners of a
        // preparation hear it end.
        const std::vector<std::string> deactivation = { "MeshProcessor.Deactivate", "SkyProcessor.Deactivate" };
        // A preparation that has begun must also report its end, so the expected tail is the two
        // deactivations plus the end notification. Stopping from Simulate has no such end to
        // report.
        std::vector<std::string> prepared = deactivation;
        prepared.push_back("Scene.EndPrepareRender");
        struct Case
        {
            // Compared with both the listener's events and the mesh processor's calls, since the
            // same hook is installed on both. Two of the triggers reach it by one way and two by
            // the other.
            const char* m_trigger;
            bool m_simulate;
            // The exact rest of the log from the first deactivation on, so any further call to a
            // processor makes the comparison fail.
            std::vector<std::string> m_after;
        };
        const Case cases[] = {
            { "Simulate", true, deactivation },
            { "BeginPrepareRender", false, prepared },
            { "Rebuilt First", false, prepared },
            { "CollectTransientViews 1", false, prepared },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_trigger);
            // The previous round left the scene deactivated, so each round starts it again.
            m_scene->Activate();
            // Runs one undisturbed frame before the hooks are installed, so the measured call does
            // not begin on a scene that was only just activated.
            m_scene->PrepareRender(JobPolicy::Serial, 0.0f);
            NotificationRecorder listener;
            listener.BusConnect(m_scene->GetId());
            // Deactivate reports a call of its own to the mesh processor's hook. That name matches
            // none of the triggers, so the hook does not call Deactivate again from within itself.
            const auto stopOn = [this, &c](const std::string& event)
            {
                if (event == c.m_trigger)
                {
                    m_scene->Deactivate();
                }
            };
            listener.m_onEvent = stopOn;
            m_mesh->m_onCall = stopOn;
            // Makes the pipeline rebuild at its next frame start, which is what sends the "Rebuilt
            // First" event.
            pipeline->MarkPipelinePassChanges(VQ::RPI::PipelinePassChangeBits::PassesAdded);
            SceneLog().Take();
            if (c.m_simulate)
            {
                m_scene->Simulate(JobPolicy::Serial, 1.0f);
            }
            else
            {
                m_scene->PrepareRender(JobPolicy::Serial, 0.0f);
            }
            // Both hooks refer to this round's case, so they are removed before the round ends.
            listener.m_onEvent = nullptr;
            m_mesh->m_onCall = nullptr;
            listener.BusDisconnect();
            const std::vector<std::string> calls = SceneLog().Take();
            ASSERT_FALSE(m_scene->IsActivated());
            const auto deactivated = std::find(calls.begin(), calls.end(), "MeshProcessor.Deactivate");
            // Without a deactivation in the log the trigger was not reached, and the comparison of
            // the rest would have nothing to start from.
            ASSERT_NE(deactivated, calls.end()) << ::testing::PrintToString(calls);
            EXPECT_EQ(std::vector<std::string>(deactivated, calls.end()), c.m_after) << ::testing::PrintToString(calls);
            if (!c.m_simulate)
            {
                EXPECT_EQ(m_scene->GetActiveRenderPipelines(), 0u);
            }
        }
    }

    // Contrasts two masks after a pass is swapped: the view ends up with the shadow tag alone,
    // while the packet's mask holds both forward and shadow. Code that reads the packet's mask
    // must therefore accept tags that no current view carries.
    TEST_F(SceneFrameTest, TheRenderPacketsMaskKeepsEveryTagAViewHasUsed)
    {
        m_scene->Activate();
        ViewPtr camera = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        RenderPipelinePtr pipeline = AddPipeline("First", camera, { { "MainCamera", m_forward } });
        m_scene->PrepareRender(JobPolicy::Serial, 0.0f);
        // The forward pass gives way to a shadow pass; the next frame start rebuilds the views from the passes.
        const VQ::RPI::Ptr<VQ::RPI::Pass> forwardPass = pipeline->GetRootPass()->GetChildren().front();
        pipeline->GetRootPass()->RemoveChild(forwardPass);
        AddTaggedPasses(*pipeline, { { "MainCamera", m_shadow } });
        m_scene->PrepareRender(JobPolicy::Serial, 0.0f);
        EXPECT_FALSE(camera->HasDrawListTag(m_forward)) << "the view follows its pipeline";
        EXPECT_TRUE(m_scene->GetRenderPacket().m_drawListMask.test(m_forward.GetIndex())) << "the scene's mask keeps the old tag";
        EXPECT_TRUE(m_scene->GetRenderPacket().m_drawListMask.test(m_shadow.GetIndex()));
    }

    // The processors list three transient entries that name only two different views, one of them
    // already persistent. The packet must hold each view once, and each must keep the single item
    // queued for it.
    TEST_F(SceneFrameTest, AViewListedAgainAsTransientIsPreparedOnceAndKeepsItsDrawList)
    {
        struct Case
        {
            Workers m_workers;
            JobPolicy m_policy;
        };
        const Case cases[] = {
            { Workers::None, JobPolicy::Serial },
            { Workers::Jobs, JobPolicy::Parallel },
            { Workers::TaskGraph, JobPolicy::Parallel },
        };
        m_scene->Activate();
        ViewPtr camera = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        ViewPtr shadowView = View::CreateView(VQ::Name("Shadow"), View::UsageCameraView);
        AddPipeline("Main", camera, { { "MainCamera", m_forward }, { "Cascade", m_shadow } });
        auto* sky = static_cast<SkyProcessor*>(m_scene->GetFeatureProcessor(VQ::Name("SkyProcessor")));
        ASSERT_NE(sky, nullptr);

        VQ::RHI::DrawItem item(1);
        // Queues to the two views directly instead of walking the packet's list, so each gets
        // exactly one item per frame however often it is listed. A list size other than 1 then
        // points at the finalisation.
        m_mesh->m_onRender = [&](const VQ::RPI::FeatureProcessor::RenderPacket&)
        {
            VQ::RHI::DrawItemProperties properties;
            properties.m_item = &item;
            shadowView->AddDrawItem(m_shadow, properties);
            camera->AddDrawItem(m_forward, properties);
        };
        // Two processors share the cascade's view, and the second also lists the camera, which is persistent.
        m_mesh->m_onCollectTransientViews = [&](VQ::RPI::FeatureProcessor::TransientViewList& views)
        {
            shadowView->SetDrawListMask(VQ::RHI::DrawListMask().set(m_shadow.GetIndex()));
            // Listed under the same tag by the sky processor as well, which makes this entry the
            // first of two equal ones.
            views.emplace_back(VQ::Name("Cascade"), shadowView);
        };
        sky->m_onCollectTransientViews = [&](VQ::RPI::FeatureProcessor::TransientViewList& views)
        {
            views.emplace_back(VQ::Name("Cascade"), shadowView);
            views.emplace_back(VQ::Name("MainCamera"), camera);
        };

        for (const Case& c : cases)
        {
            FrameWorkers workers(c.m_workers);
            m_scene->Simulate(c.m_policy, 0.5f);
            m_scene->PrepareRender(c.m_policy, 0.5f);
            std::vector<const View*> views;
            for (const ViewPtr& view : m_scene->GetRenderPacket().m_views)
            {
                views.push_back(view.get());
            }
            // The camera keeps its place as the persistent view even though it was listed again,
            // and the shared cascade view follows once.
            EXPECT_EQ(views, (std::vector<const View*>{ camera.get(), shadowView.get() })) << ToString(c.m_workers);
            EXPECT_EQ(shadowView->GetDrawList(m_shadow).size(), 1u) << "finalised once: " << ToString(c.m_workers);
            EXPECT_EQ(camera->GetDrawList(m_forward).size(), 1u) << ToString(c.m_workers);
            m_scene->OnFrameEnd();
        }
    }

    // Each of the two simulations is awaited by something different: the first by the second
    // Simulate, the second by the destruction of the scene. No PrepareRender comes between to do
    // the waiting.
    TEST_F(SceneFrameTest, ADeferredSimulationIsAwaitedByTheNextPhaseAndByDestruction)
    {
        FrameWorkers workers(Workers::Jobs);
        m_scene->Activate();
        SceneLog().Take();
        m_scene->Simulate(JobPolicy::Parallel, 1.0f);
        m_scene->Simulate(JobPolicy::Parallel, 2.0f);
        // The workers are declared in this function and outlive the scene, so the simulation still
        // in flight can finish while the scene is being destroyed. The mesh pointer is stale from
        // here on and is not used again.
        m_scene.reset();
        std::vector<std::string> calls = SceneLog().Take();
        // Only the number of calls is checked, because the two processors may run in either order
        // within one simulation.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "MeshProcessor.Simulate"), 2) << "both simulations ran before the scene went";
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "SkyProcessor.Simulate"), 2);
    }

    TEST_F(SceneFrameTest, ProcessorsAreDeactivatedOrRemovedOnlyAfterTheSimulationInFlight)
    {
        // The simulation a tick starts runs on until the next phase: a processor taken out of the scene meanwhile
        // must not be deactivated, or deleted, under its own Simulate.
        struct Operation
        {
            const char* m_name;
            std::function<void(Scene&)> m_run;
        };
        // The first two take processors out of the scene, the third leaves them in it but
        // inactive. The same ordering is required of all three.
        const Operation operations[] = {
            { "DisableFeatureProcessor", [](Scene& scene) { scene.DisableFeatureProcessor(VQ::Name("MeshProcessor")); } },
            { "DisableAllFeatureProcessors", [](Scene& scene) { scene.DisableAllFeatureProcessors(); } },
            { "Deactivate", [](Scene& scene) { scene.Deactivate(); } },
        };
        for (const Workers kind : { Workers::Jobs, Workers::TaskGraph })
        {
            for (const Operation& operation : operations)
            {
                FrameWorkers workers(kind);
                // Needed after an operation that disabled the processor: in the second and third
                // rounds of a worker kind it has to be brought back, while the next kind's first
                // round finds it still there after a plain Deactivate.
                if (!m_scene->GetFeatureProcessor(VQ::Name("MeshProcessor")))
                {
                    m_scene->EnableFeatureProcessor(VQ::Name("MeshProcessor"));
                }
                // Fetched again in each round, since the pointer from the round before may belong
                // to a processor that was taken out.
                m_mesh = static_cast<MeshProcessor*>(m_scene->GetFeatureProcessor(VQ::Name("MeshProcessor")));
                m_scene->Activate();
                m_mesh->m_onSimulate = [](const VQ::RPI::FeatureProcessor::SimulatePacket&)
                {
                    // Holds the simulation open for 50 ms so that the operation starts while it is
                    // running, and logs only at its end. An operation that did not wait would put
                    // the deactivation into the log ahead of "simulated".
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    SceneLog().Add("simulated");
                };
                SceneLog().Take();
                m_scene->Simulate(JobPolicy::Parallel, 1.0f);
                operation.m_run(*m_scene);
                const std::vector<std::string> calls = SceneLog().Take();
                const auto simulated = std::find(calls.begin(), calls.end(), "simulated");
                const auto deactivated = std::find(calls.begin(), calls.end(), "MeshProcessor.Deactivate");
                ASSERT_NE(deactivated, calls.end()) << operation.m_name << ", " << ToString(kind);
                // Also fails if "simulated" is missing: the search then gives the end of the log,
                // which is not before the deactivation.
                EXPECT_LT(simulated, deactivated) << operation.m_name << ", " << ToString(kind);
                // After the two disabling operations the scene is still active, so it is stopped
                // here for the next round to activate; the third operation has already done it.
                m_scene->Deactivate();
            }
        }
    }

    TEST_F(SceneFrameTest, ASerialSimulateSurvivesAProcessorThatEnablesOrDisablesOthers)
    {
        // On the serial policy the processors simulate on the scene's own thread, where they may change the scene.
        struct Case
        {
            const char* m_what;
            std::function<void(Scene&)> m_change;
            std::vector<std::string> m_simulated;
        };
        // Disabling the sky processor takes effect at once, as it has not had its turn yet. A
        // processor enabled halfway has to wait: the two original ones are the only ones simulated
        // in this call.
        const Case cases[] = {
            { "the next one disabled", [](Scene& scene) { scene.DisableFeatureProcessor(VQ::Name("SkyProcessor")); }, { "MeshProcessor.Simulate" } },
            { "one enabled", [](Scene& scene) { scene.EnableFeatureProcessor(VQ::Name("OtherSkyProcessor")); },
                { "MeshProcessor.Simulate", "SkyProcessor.Simulate" } },
        };
        for (const Case& c : cases)
        {
            // Each case gets a scene of its own, because it changes the set of processors and
            // would otherwise pass that change on to the next case.
            ScenePtr scene = Scene::CreateScene([] {
                VQ::RPI::SceneDescriptor descriptor;
                descriptor.m_nameId = VQ::Name("Changing");
                descriptor.m_featureProcessorNames = { "MeshProcessor", "SkyProcessor" };
                return descriptor;
            }());
            scene->Activate();
            auto* mesh = static_cast<MeshProcessor*>(scene->GetFeatureProcessor(VQ::Name("MeshProcessor")));
            bool changed = false;
            mesh->m_onSimulate = [&](const VQ::RPI::FeatureProcessor::SimulatePacket&)
            {
                // Applies the change on the first call only; the exchange returns the old value,
                // false once and true from then on.
                if (!std::exchange(changed, true))
                {
                    c.m_change(*scene);
                }
            };
            SceneLog().Take();
            scene->Simulate(JobPolicy::Serial, 1.0f);
            std::vector<std::string> calls = SceneLog().Take();
            // Enabling and disabling may write entries of their own, which are irrelevant here;
            // only the simulate calls are compared.
            std::erase_if(calls, [](const std::string& call) { return call.find(".Simulate") == std::string::npos; });
            EXPECT_EQ(calls, c.m_simulated) << c.m_what;
            scene.reset();
            // Drops what the destruction of this scene logged, so it does not reach the next case.
            SceneLog().Take();
        }
    }

    TEST_F(SceneFrameTest, AnEmptyTransientViewIsReportedAndLeftOutOfTheFrame)
    {
        m_scene->Activate();
        ViewPtr camera = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        ViewPtr shadowView = View::CreateView(VQ::Name("Shadow"), View::UsageCameraView);
        RenderPipelinePtr pipeline = AddPipeline("Main", camera, { { "MainCamera", m_forward }, { "Cascade", m_shadow } });
        m_mesh->m_onCollectTransientViews = [&](VQ::RPI::FeatureProcessor::TransientViewList& views)
        {
            // Listed ahead of the good view, so the test shows that the empty entry is skipped
            // rather than ending the processing of the list.
            views.emplace_back(VQ::Name("Cascade"), ViewPtr());
            views.emplace_back(VQ::Name("Cascade"), shadowView);
        };
        // Leaves only messages from the frame below, which allows the errors to be compared with
        // an exact list of one.
        m_trace.Clear();
        m_scene->PrepareRender(JobPolicy::Serial, 0.5f);
        std::vector<const View*> views;
        for (const ViewPtr& view : m_scene->GetRenderPacket().m_views)
        {
            views.push_back(view.get());
        }
        EXPECT_EQ(views, (std::vector<const View*>{ camera.get(), shadowView.get() })) << "the frame keeps the processor's other view";
        EXPECT_EQ(pipeline->GetViews(VQ::Name("Cascade")), (VQStd::vector<ViewPtr>{ shadowView }));
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "Scene: A feature processor listed an empty transient view for the view tag [Cascade]; it is left out" }));
        // The error does not cut the preparation short: it still reports its end as the last
        // entry.
        EXPECT_EQ(SceneLog().Take().back(), "Scene.EndPrepareRender");
    }

    TEST_F(SceneFrameTest, ARenderOnTheScenesThreadSurvivesAProcessorThatEnablesOrDisablesOthers)
    {
        // Without workers the processors render on the scene's own thread, where they may change the scene as they
        // do from their Simulate.
        struct Case
        {
            const char* m_what;
            std::function<void(Scene&)> m_change;
            std::vector<std::string> m_rendered;
        };
        // The processor that disables itself still counts as rendered, since its entry is written
        // before the change, and the one after it must not be skipped. A processor enabled during
        // the render is not asked in this frame.
        const Case cases[] = {
            { "the next one disabled", [](Scene& scene) { scene.DisableFeatureProcessor(VQ::Name("SkyProcessor")); }, { "MeshProcessor" } },
            { "itself disabled", [](Scene& scene) { scene.DisableFeatureProcessor(VQ::Name("MeshProcessor")); },
                { "MeshProcessor", "SkyProcessor" } },
            { "one enabled", [](Scene& scene) { scene.EnableFeatureProcessor(VQ::Name("OtherSkyProcessor")); }, { "MeshProcessor", "SkyProcessor" } },
        };
        for (const Case& c : cases)
        {
            ScenePtr scene = Scene::CreateScene([] {
                VQ::RPI::SceneDescriptor descriptor;
                descriptor.m_nameId = VQ::Name("Changing");
                descriptor.m_featureProcessorNames = { "MeshProcessor", "SkyProcessor" };
                return descriptor;
            }());
            scene->Activate();
            ViewPtr camera = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
            // Built by hand because AddPipeline works on the fixture's scene, not on this one.
            // Without a pipeline that has a view there would be nothing to render.
            RenderPipelinePtr pipeline = CreateTaggedPipeline("Main", { { "MainCamera", m_forward } });
            scene->AddRenderPipeline(pipeline);
            pipeline->SetPersistentView(VQ::Name("MainCamera"), camera);
            auto* mesh = static_cast<MeshProcessor*>(scene->GetFeatureProcessor(VQ::Name("MeshProcessor")));
            bool changed = false;
            mesh->m_onRender = [&](const VQ::RPI::FeatureProcessor::RenderPacket&)
            {
                // In the second case this takes the processor out while its own Render is still on
                // the call stack.
                if (!std::exchange(changed, true))
                {
                    c.m_change(*scene);
                }
            };
            SceneLog().Take();
            scene->PrepareRender(JobPolicy::Serial, 1.0f);
            std::vector<std::string> rendered;
            for (const std::string& call : SceneLog().Take())
            {
                // Matches the dot as well, so "MeshProcessor.Render 1" gives "MeshProcessor",
                // while an entry such as "Scene.BeginPrepareRender" is passed over.
                const std::size_t at = call.find(".Render");
                if (at != std::string::npos)
                {
                    rendered.push_back(call.substr(0, at));
                }
            }
            EXPECT_EQ(rendered, c.m_rendered) << c.m_what;
            scene.reset();
            SceneLog().Take();
        }
    }

    TEST_F(SceneFrameTest, TheFrameEndOfAnInactiveSceneEndsItsPipelinesFrameButNoProcessors)
    {
        ViewPtr camera = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        RenderPipelinePtr pipeline = AddPipeline("Once", camera, { { "MainCamera", m_forward } });
        pipeline->SetRenderMode(RenderPipeline::RenderMode::NextTickOnly);
        // The first round has a scene that was never started, the second one that was started and
        // stopped. In both, the pipeline's mode must still fall to Off while the log stays empty.
        for (const bool wasActive : { false, true })
        {
            if (wasActive)
            {
                m_scene->Activate();
                m_scene->Deactivate();
                // The first round's frame end has already switched the mode to Off, so without
                // setting it again the check below would pass whatever this round did.
                pipeline->SetRenderMode(RenderPipeline::RenderMode::NextTickOnly);
            }
            SceneLog().Take();
            m_scene->OnFrameEnd();
            EXPECT_TRUE(SceneLog().Take().empty()) << (wasActive ? "deactivated" : "never activated") << ": its processors were told";
            EXPECT_EQ(pipeline->GetRenderMode(), RenderPipeline::RenderMode::Off);
        }
    }

    TEST_F(SceneFrameTest, ASceneStoppedByAProcessorWhileItPreparesAFrameAsksItsProcessorsForNothingMore)
    {
        m_scene->Activate();
        ViewPtr camera = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        AddPipeline("Main", camera, { { "MainCamera", m_forward } });
        // Stopped from the first processor's Render, or from its OnEndCulling.
        for (const char* stoppingCall : { "Render 1", "OnEndCulling" })
        {
            // Starts the scene again for the second round, after the first one stopped it.
            m_scene->Activate();
            bool stopped = false;
            m_mesh->m_onCall = [&](const std::string& call)
            {
                // Stops the scene at most once per round, even if the same call were to come
                // again.
                if (call == stoppingCall && !std::exchange(stopped, true))
                {
                    m_scene->Deactivate();
                }
            };
            SceneLog().Take();
            m_scene->PrepareRender(JobPolicy::Serial, 1.0f);
            m_mesh->m_onCall = nullptr;
            const std::vector<std::string> calls = SceneLog().Take();
            const auto deactivated = std::find(calls.begin(), calls.end(), "MeshProcessor.Deactivate");
            ASSERT_NE(deactivated, calls.end()) << stoppingCall;
            const std::vector<std::string> after(deactivated, calls.end());
            // The mesh processor goes first, so when it stops the scene the sky processor has not
            // yet been asked for the same call. An entry for it after the deactivations would
            // break this exact list.
            EXPECT_EQ(after, (std::vector<std::string>{ "MeshProcessor.Deactivate", "SkyProcessor.Deactivate", "Scene.EndPrepareRender" }))
                << stoppingCall << ": a deactivated processor was asked to render or to end its culling";
            EXPECT_EQ(m_scene->GetActiveRenderPipelines(), 0u) << stoppingCall;
        }
    }

    // A processor that stopped the scene after queueing its draw items let go of the packets they point into in
    // its Deactivate; the views' lists were finalised with them all the same and pointed into freed packets until
    // the next finalisation. They are dropped, and the next frame of the scene draws what it queues then.
    TEST_F(SceneFrameTest, DrawItemsQueuedByAProcessorThatStoppedTheSceneAreDroppedWithIt)
    {
        ViewPtr camera = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        AddPipeline("Main", camera, { { "MainCamera", m_forward } });
        for (const std::string stoppingCall : { "Render", "OnEndCulling" })
        {
            SCOPED_TRACE(stoppingCall);
            m_scene->Activate();
            // What the processor owns while it is active: the packet its queued item points into.
            auto packet = std::make_unique<VQ::RHI::DrawItem>(1);
            // Kept only to compare addresses after the packet is freed; it is not dereferenced.
            const VQ::RHI::DrawItem* queued = packet.get();
            bool stop = true;
            m_mesh->m_onRender = [&](const VQ::RPI::FeatureProcessor::RenderPacket& renderPacket)
            {
                VQ::RHI::DrawItemProperties properties;
                properties.m_item = packet.get();
                for (const ViewPtr& view : renderPacket.m_views)
                {
                    view->AddDrawItem(m_forward, properties);
                }
                // Stops only after the items were queued, so the list already holds a pointer to
                // the packet that Deactivate is about to free. The flag is cleared by the
                // exchange, so the later frame renders without stopping.
                if (stoppingCall == "Render" && std::exchange(stop, false))
                {
                    m_scene->Deactivate();
                }
            };
            m_mesh->m_onCall = [&](const std::string& call)
            {
                // Serves the "OnEndCulling" round. In the "Render" round the reported name carries
                // a number, as in "Render 1", so it does not match here and the render hook does
                // the stopping.
                if (call == stoppingCall && std::exchange(stop, false))
                {
                    m_scene->Deactivate();
                }
                else if (call == "Deactivate")
                {
                    // Reached from inside the Deactivate calls above, as the scene passes the
                    // deactivation on to the processor. The flag is already cleared by then, so
                    // this nested call cannot stop the scene a second time.
                    packet.reset();
                }
            };
            m_scene->PrepareRender(JobPolicy::Serial, 1.0f);
            EXPECT_EQ(packet, nullptr) << "the processor let go of its packet";
            const std::span<const VQ::RHI::DrawItemProperties> list = camera->GetDrawList(m_forward);
            // Checked before the next packet is allocated, because the allocator may hand out the
            // same address again and a comparison made later would prove nothing.
            EXPECT_TRUE(std::none_of(list.begin(), list.end(), [queued](const VQ::RHI::DrawItemProperties& p) { return p.m_item == queued; }))
                << "the list still holds an item of the freed packet";
            EXPECT_TRUE(list.empty());

            // Started again, the scene's next frame lists what is queued then, and only that.
            m_scene->Activate();
            // The hook queues whatever this pointer holds, and the deactivation left it null, so a
            // new packet must exist before the frame is prepared.
            packet = std::make_unique<VQ::RHI::DrawItem>(1);
            m_scene->PrepareRender(JobPolicy::Serial, 2.0f);
            const std::span<const VQ::RHI::DrawItemProperties> next = camera->GetDrawList(m_forward);
            // Exactly one: the item queued in this frame, with nothing carried over from the
            // stopped one. It also guards the index below.
            ASSERT_EQ(next.size(), 1u);
            EXPECT_EQ(next[0].m_item, packet.get());
            // Both hooks refer to variables of this round. With them gone, the Deactivate below no
            // longer frees the packet; it is released when the round ends, after the scene has
            // stopped.
            m_mesh->m_onRender = nullptr;
            m_mesh->m_onCall = nullptr;
            m_scene->Deactivate();
        }
    }

    TEST_F(SceneFrameTest, ATaskGraphReportedActiveWithoutAnExecutorFallsBackInsteadOfWaitingForEver)
    {
        // Answers that the task graph is active although this test sets up no FrameWorkers to run
        // tasks. A scene that believed the answer and waited for its tasks would hang here instead
        // of failing an expectation.
        class ActiveWithoutExecutor final : public VQ::Interface<VQ::TaskGraphActiveInterface>::Registrar
        {
        public:
            bool IsTaskGraphActive() const override { return true; }
        };
        ActiveWithoutExecutor active;
        m_scene->Activate();
        ViewPtr camera = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        ViewPtr other = View::CreateView(VQ::Name("Other"), View::UsageCameraView);
        AddPipeline("First", camera, { { "MainCamera", m_forward } });
        AddPipeline("Second", other, { { "MainCamera", m_forward } });
        SceneLog().Take();
        m_scene->Simulate(JobPolicy::Parallel, 1.0f);
        m_scene->PrepareRender(JobPolicy::Parallel, 1.0f);
        const std::vector<std::string> calls = SceneLog().Take();
        // The fallback must neither skip the render nor run it twice: one call, for the two
        // cameras' views.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "MeshProcessor.Render 2"), 1);
        EXPECT_EQ(calls.back(), "Scene.EndPrepareRender");
    }
    TEST_F(SceneFrameTest, ASimulateJobHandsItselfToItsProcessorAsTheParentJob)
    {
        struct Case
        {
            Workers m_workers;
            JobPolicy m_policy;
            // True only for the job workers. Running directly or through the task graph involves
            // no job that could be passed on, so the packet's parent is expected to be null there.
            bool m_hasParentJob;
        };
        const Case cases[] = {
            { Workers::None, JobPolicy::Serial, false },
            { Workers::Jobs, JobPolicy::Parallel, true },
            { Workers::TaskGraph, JobPolicy::Parallel, false },
        };
        m_scene->Activate();
        for (const Case& c : cases)
        {
            FrameWorkers workers(c.m_workers);
            // Atomic because the hook may run on a worker thread while this thread goes on.
            std::atomic<int> withParent{ 0 };
            std::atomic<int> calls{ 0 };
            m_mesh->m_onSimulate = [&](const VQ::RPI::FeatureProcessor::SimulatePacket& packet)
            {
                ++calls;
                withParent += packet.m_parentJob != nullptr ? 1 : 0;
            };
            m_scene->Simulate(c.m_policy, 0.0f);
            // Waits for the simulation still in flight, so the counters are final when they are
            // read, and no hook is left running when they go out of scope.
            m_scene->PrepareRender(c.m_policy, 0.0f);
            // Makes the next check meaningful: a hook that did not run would also count 0 parents
            // and so look right in the cases that expect none.
            EXPECT_EQ(calls.load(), 1) << ToString(c.m_workers);
            EXPECT_EQ(withParent.load(), c.m_hasParentJob ? 1 : 0) << ToString(c.m_workers);
            // The hook refers to this round's counters, so it is removed before they are gone.
            m_mesh->m_onSimulate = nullptr;
        }
    }
} // namespace RpiTest
