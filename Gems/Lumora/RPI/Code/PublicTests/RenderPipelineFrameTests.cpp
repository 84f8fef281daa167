/*
 * Checks a render pipeline frame by frame, both on its own and as a member of a scene. Some tests
 * call the pipeline's frame and update methods directly. Others go through the scene's
 * PrepareRender or the pass system's FrameUpdate and FrameEnd, so that the order of announcements
 * and registrations counts too. A probe pass hung under the pipeline's root reports frame begins
 * and can run code inside a frame, while a notification recorder keeps the scene's events as
 * strings. The fixture owns the scene, which exists after MakeScene has run, and lets it go before
 * the pass system is torn down.
 */
#include "RenderPipelineFixture.h"
#include <Tests/RPI/SceneTestSupport.h>
#include "TaggedPipeline.h"
#include "TestPipelineSystem.h"
#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/LifecycleMatrix.h>
#include <RHI/TestFrameGraphBuilders.h>

#include <Lumora/RPI.Public/Scene.h>

#include <VqFramework/Scene/SceneSystemComponent.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace RpiTest
{
    namespace
    {
        //! Keeps the parameters of its last frame begin.
        class FrameParamsPass final : public Pass
        {
        public:
            VQ_CLASS_ALLOCATOR(FrameParamsPass, VQ::SystemAllocator)

            static Ptr<FrameParamsPass> Create() { return new FrameParamsPass(PassDescriptor(VQ::Name("FrameParams"))); }

            // Empty until the first frame begin, so a test can tell a pass that was not begun from
            // one begun with default parameters. A frame end does not clear it.
            std::optional<FramePrepareParams> m_params;
            // Counts over the whole life of the pass and is not reset between frames: 1 after the
            // first frame, 2 after the second.
            int m_begins = 0;
            //! Run at each frame begin, after the parameters are kept, and at each frame end.
            std::function<void()> m_onBegin;
            std::function<void()> m_onEnd;

        private:
            using Pass::Pass;
            // The record is complete before the callback runs, so a callback that ends the
            // pipeline's stay in the scene still leaves the begin counted.
            void FrameBeginInternal(FramePrepareParams params) override
            {
                m_params = params;
                ++m_begins;
                // Runs a local copy, because the callback may drop the last reference to this pass
                // and with it the member it was started from. An empty function tests false and is
                // skipped.
                if (const std::function<void()> onBegin = m_onBegin)
                {
                    onBegin();
                }
            }
            void FrameEndInternal() override
            {
                // Copied for the same reason as at the begin: the closure has to outlive a pass
                // that is released while it runs.
                if (const std::function<void()> onEnd = m_onEnd)
                {
                    onEnd();
                }
            }
        };

        // Adds a scene and the systems it needs to the pass system fixture. Tests that need no
        // scene leave m_scene null.
        class RenderPipelineFrameTest : public RenderPipelineTest
        {
        protected:
            void TearDown() override
            {
                // Dropped here and not left to the destructor, which runs after TearDown: the
                // scene would then outlive what the base class takes down.
                m_scene = nullptr;
                RenderPipelineTest::TearDown();
            }

            //! A scene running the logging mesh processor.
            void MakeScene()
            {
                SceneDescriptor descriptor;
                descriptor.m_featureProcessorNames = { "MeshProcessor" };
                m_scene = Scene::CreateScene(descriptor);
                // Empties the log of what creating the scene wrote, so a later Take returns just
                // the entries of the step under test.
                SceneLog().Take();
            }

            TestPipelineSystem m_pipelineSystem;
            TestFeatureProcessorFactory m_factory;
            //! Culling asks the scene system for the scene's entity context, as every host has one.
            VqFramework::SceneSystemComponent m_sceneSystem;
            // Declared last, so it is destroyed first if it is still set, ahead of the scene
            // system, the factory and the pipeline system above it.
            ScenePtr m_scene;
        };
    } // namespace

    TEST_F(RenderPipelineFrameTest, RenderModesFollowTheTickRequestsAndAOnceOnlyPipelineRendersOneFrame)
    {
        // The pipeline is in no scene here. Its mode is changed and its frame ended by direct
        // calls.
        const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(MakePipelineDescriptor("P"));
        using Mode = RenderPipeline::RenderMode;
        EXPECT_EQ(pipeline->GetRenderMode(), Mode::EveryTick);
        struct Case
        {
            // A pointer to a member function lets each row name the request it makes, and one loop
            // body runs them all.
            void (RenderPipeline::*m_request)();
            Mode m_afterRequest;
            Mode m_afterFrameEnd;
        };
        // A once-only request is the one row whose mode changes at the frame's end, from
        // NextTickOnly to Off. The other two modes persist until the next request.
        const Case cases[] = {
            { &RenderPipeline::AddToRenderTickOnce, Mode::NextTickOnly, Mode::Off },
            { &RenderPipeline::AddToRenderTick, Mode::EveryTick, Mode::EveryTick },
            { &RenderPipeline::RemoveFromRenderTick, Mode::Off, Mode::Off },
        };
        for (const Case& c : cases)
        {
            // Starting from both modes shows that the result depends on the request alone. From
            // Off, AddToRenderTickOnce still gives NextTickOnly and then Off.
            for (Mode start : { Mode::EveryTick, Mode::Off })
            {
                // Set directly, so the mode left by the previous round has no influence on this
                // one.
                pipeline->SetRenderMode(start);
                (pipeline.get()->*c.m_request)();
                EXPECT_EQ(pipeline->GetRenderMode(), c.m_afterRequest);
                // NeedsRender is true for both EveryTick and NextTickOnly, and false for Off.
                EXPECT_EQ(pipeline->NeedsRender(), c.m_afterRequest != Mode::Off);
                pipeline->OnFrameEnd();
                EXPECT_EQ(pipeline->GetRenderMode(), c.m_afterFrameEnd);
                EXPECT_EQ(pipeline->NeedsRender(), c.m_afterFrameEnd != Mode::Off);
            }
        }
    }

    TEST_F(RenderPipelineFrameTest, FrameBeginHandsThePipelinesViewportAndScissorToTheRootUnlessItIsOff)
    {
        // The root writes its Color slot to an image of 64 by 32. That size is what the viewport
        // and scissor below have to come from.
        std::shared_ptr<PassTemplate> root = MakeTemplate("SizedRoot", "ParentPass");
        root->AddSlot(MakeSlot("Color", PassSlotType::Output));
        root->AddImageAttachment(MakeImage("Img", 64, 32));
        root->AddOutputConnection(MakeConnection("Color", "This", "Img"));
        m_passSystem.AddPassTemplate(root->m_name, root);
        const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(MakePipelineDescriptor("Sized", "SizedRoot"));
        ASSERT_TRUE(pipeline);
        const Ptr<FrameParamsPass> pass = FrameParamsPass::Create();
        // The probe sits below the root, so what it records is what the root handed down and not
        // what the pipeline was given.
        pipeline->GetRootPass()->AddChild(Ptr<Pass>(pass.get()), false);
        // The child was just added, so the queued pass changes are applied before a frame is
        // begun.
        pipeline->ProcessQueuedPassChanges();

        Pass::FramePrepareParams params;
        // The caller's extents, 7 and 9, differ from the image's 64 and 32. Parameters passed
        // through unchanged would fail the checks below.
        params.m_viewportState = VQ::RHI::Viewport(0.0f, 7.0f, 0.0f, 9.0f, 0.0f, 1.0f);
        params.m_scissorState = VQ::RHI::Scissor(1, 2, 3, 4);
        // The off case goes first, while m_params is still empty. After a real frame it would hold
        // a value, and an untouched pass could not be recognised.
        pipeline->RemoveFromRenderTick();
        pipeline->PassSystemFrameBegin(params);
        pipeline->PassSystemFrameEnd();
        EXPECT_FALSE(pass->m_params) << "a pipeline that is off leaves its passes alone";

        pipeline->AddToRenderTick();
        pipeline->PassSystemFrameBegin(params);
        // Stops the test here if nothing was recorded, since the next lines read through the
        // optional.
        ASSERT_TRUE(pass->m_params);
        EXPECT_EQ(pass->m_params->m_viewportState.m_maxX, 64.0f);
        EXPECT_EQ(pass->m_params->m_viewportState.m_maxY, 32.0f);
        EXPECT_EQ(pass->m_params->m_scissorState.m_minX, 0);
        EXPECT_EQ(pass->m_params->m_scissorState.m_maxX, 64);
        EXPECT_EQ(pass->m_params->m_scissorState.m_maxY, 32);
        pipeline->PassSystemFrameEnd();
    }

    TEST_F(RenderPipelineFrameTest, APipelineTakenOffTheTickDuringItsFrameStillEndsItAndRendersWhenBack)
    {
        // The frame is driven by PassSystemFrameBegin and PassSystemFrameEnd directly, which
        // leaves room to change the mode between the two.
        const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(MakePipelineDescriptor("P"));
        const Ptr<FrameParamsPass> pass = FrameParamsPass::Create();
        pipeline->GetRootPass()->AddChild(Ptr<Pass>(pass.get()), false);
        pipeline->ProcessQueuedPassChanges();

        // Taken off between the frame's begin and its end (a compile or a completion callback may do so).
        pipeline->PassSystemFrameBegin(Pass::FramePrepareParams());
        // Makes sure that the frame really began. Otherwise the state checks after the end would
        // hold for a pass that was not touched.
        ASSERT_EQ(pass->m_begins, 1);
        // From here the mode is Off while a frame is open, so the end cannot be decided by the
        // current mode alone.
        pipeline->RemoveFromRenderTick();
        pipeline->PassSystemFrameEnd();
        EXPECT_NE(pass->GetPassState(), PassState::Rendering) << "a begun frame is ended, or the pass renders no more";
        EXPECT_NE(pipeline->GetRootPass()->GetPassState(), PassState::Rendering);

        pipeline->AddToRenderTick();
        pipeline->PassSystemFrameBegin(Pass::FramePrepareParams());
        pipeline->PassSystemFrameEnd();
        // The second begin reaches the pass because the first frame was closed: the count goes
        // from 1 to 2.
        EXPECT_EQ(pass->m_begins, 2);
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
    }

    TEST_F(RenderPipelineFrameTest, PendingChangesRebuildTheViewsAndTheLookupOnlyWhenTheyAskForIt)
    {
        struct Case
        {
            // The bits to mark, and whether they ask for the pipeline's views and the scene's
            // lookup to be built again.
            PipelinePassChanges m_changes;
            bool m_viewsRebuilt;
            bool m_lookupRebuilt;
        };
        // The first row's bit asks for neither rebuild, yet the passes are still updated and
        // announced. The other two rows add both.
        const Case cases[] = {
            { 0x40, false, false },
            { PipelinePassChangeBits::PipelineViewTagChanged, true, true },
            { PipelinePassChangeBits::PassesRemoved, true, true },
        };
        MakeScene();
        m_scene->Activate();
        for (const Case& c : cases)
        {
            // Each row gets a new pipeline of the same name, so the expected event strings stay
            // the same and no moved tag carries over.
            const RenderPipelinePtr pipeline = CreateTaggedPipeline("P", { { "MainCamera", {} } });
            m_scene->AddRenderPipeline(pipeline);
            // Uses up the changes that came with joining the scene. With none left, the next frame
            // shows the effect of the marked bits alone.
            m_scene->PrepareRender(VQ::RHI::JobPolicy::Serial, 0.0f);
            ASSERT_EQ(pipeline->GetPipelinePassChanges(), 0u);
            // The pass is moved to another tag behind the pipeline's back; only a views rebuild notices.
            pipeline->GetRootPass()->GetChildren().front()->SetPipelineViewTag(VQ::Name("Moved"));

            NotificationRecorder recorder;
            recorder.BusConnect(m_scene->GetId());
            // Drops whatever was recorded up to now, so the list starts with the frame that
            // follows.
            recorder.m_events.clear();
            pipeline->MarkPipelinePassChanges(c.m_changes);
            m_scene->PrepareRender(VQ::RHI::JobPolicy::Serial, 0.0f);
            // These events are common to every row. LookupRebuilt, where expected, comes after the
            // pipeline's change is announced and before the frame's preparation ends.
            std::vector<std::string> expected = { "BeginPrepareRender", "Rebuilt P", "Changed P 1" };
            if (c.m_lookupRebuilt)
            {
                expected.push_back("LookupRebuilt");
            }
            expected.push_back("EndPrepareRender");
            EXPECT_EQ(recorder.m_events, expected) << c.m_changes;
            // The pipeline finds the tag "Moved" once its views are built from the passes again.
            // For the first row it still answers from the old views, so the result is false.
            EXPECT_EQ(pipeline->HasViewTag(VQ::Name("Moved")), c.m_viewsRebuilt) << c.m_changes;
            EXPECT_EQ(pipeline->GetPipelinePassChanges(), 0u);

            recorder.m_events.clear();
            m_scene->PrepareRender(VQ::RHI::JobPolicy::Serial, 0.0f);
            EXPECT_EQ(recorder.m_events, (std::vector<std::string>{ "BeginPrepareRender", "EndPrepareRender" })) << "nothing pending";
            // Disconnected before the removal below, so the recorder hears nothing of the
            // clean-up.
            recorder.BusDisconnect();
            m_scene->RemoveRenderPipeline(pipeline->GetId());
        }
        m_scene->Deactivate();
    }

    // Listeners of a pass rebuild act on the pipeline from inside the announcement: a change they mark is kept for
    // the next update, an update they run again announces nothing twice, and a pipeline they take out of the scene
    // is not announced as changed after its removal.
    TEST_F(RenderPipelineFrameTest, ListenersOfAPassRebuildMayChangeUpdateOrRemoveThePipeline)
    {
        struct Case
        {
            const char* m_what;
            // Runs inside the "Rebuilt P" announcement, while the scene is still in the middle of
            // updating this pipeline.
            std::function<void(Scene&, RenderPipeline&)> m_fromInside;
            std::vector<std::string> m_frame;
            // The bits that have to be pending after the frame. Zero means that the frame used up
            // all of them.
            PipelinePassChanges m_keptForNextUpdate;
        };
        // In the last row the removal's own events, "Removed P" and "Changed P 2", stand where
        // "Changed P 1" would be. In the second row the nested update adds no event at all.
        const Case cases[] = {
            { "marks another change",
                [](Scene&, RenderPipeline& pipeline) { pipeline.MarkPipelinePassChanges(PipelinePassChangeBits::PipelineViewTagChanged); },
                { "BeginPrepareRender", "Rebuilt P", "Changed P 1", "EndPrepareRender" }, PipelinePassChangeBits::PipelineViewTagChanged },
            { "updates the pipeline again", [](Scene&, RenderPipeline& pipeline) { pipeline.UpdatePasses(); },
                { "BeginPrepareRender", "Rebuilt P", "Changed P 1", "EndPrepareRender" }, 0 },
            { "removes the pipeline from the scene",
                [](Scene& scene, RenderPipeline& pipeline) { scene.RemoveRenderPipeline(pipeline.GetId()); },
                { "BeginPrepareRender", "Rebuilt P", "Removed P", "Changed P 2", "LookupRebuilt", "EndPrepareRender" }, 0 },
        };
        MakeScene();
        m_scene->Activate();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            const RenderPipelinePtr pipeline = CreateTaggedPipeline("P", { { "MainCamera", {} } });
            m_scene->AddRenderPipeline(pipeline);
            m_scene->PrepareRender(VQ::RHI::JobPolicy::Serial, 0.0f);

            NotificationRecorder recorder;
            recorder.BusConnect(m_scene->GetId());
            recorder.m_events.clear();
            // Limits the action to one announcement per row. The first row's kept change announces
            // another rebuild in the next frame, and acting again there would mark the pipeline
            // once more.
            bool acted = false;
            recorder.m_onEvent = [&](const std::string& event)
            {
                if (event == "Rebuilt P" && !acted)
                {
                    acted = true;
                    c.m_fromInside(*m_scene, *pipeline);
                }
            };
            // This bit asks for no lookup rebuild by itself, so the LookupRebuilt in the last row
            // is due to the removal.
            pipeline->MarkPipelinePassChanges(0x40);
            m_scene->PrepareRender(VQ::RHI::JobPolicy::Serial, 0.0f);
            EXPECT_EQ(recorder.m_events, c.m_frame);
            EXPECT_EQ(pipeline->GetPipelinePassChanges(), c.m_keptForNextUpdate);

            recorder.m_events.clear();
            m_scene->PrepareRender(VQ::RHI::JobPolicy::Serial, 0.0f);
            // False for the row whose listener removed the pipeline. The local reference keeps the
            // object alive so it can still be asked.
            const bool inScene = pipeline->GetScene() == m_scene.get();
            // A frame with nothing pending records its begin and end, two events. More than two
            // means that a change was applied, which is expected for the first row alone.
            EXPECT_EQ(recorder.m_events.size() > 2, inScene && c.m_keptForNextUpdate != 0) << "the kept change is applied by the next frame";
            // The callback refers to locals of this round, so it is cut off before the removal can
            // send further events.
            recorder.BusDisconnect();
            if (inScene)
            {
                m_scene->RemoveRenderPipeline(pipeline->GetId());
            }
        }
        m_scene->Deactivate();
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // The callback matrix over the listeners of a pipeline's pass rebuild: from inside the announcement they update
    // the pipeline again, ask it, disconnect themselves or another, take it out of the scene and put it back, or let
    // go of it; each frame after that announces the rebuild of a pipeline still in the scene once.
    TEST_F(RenderPipelineFrameTest, CallbackMatrixOverThePassRebuildListeners)
    {
        // Keeps one pipeline in the scene for as long as the member lives, so each object the
        // matrix makes starts from a joined pipeline.
        struct Member
        {
            Scene* m_scene;
            RenderPipelinePtr m_pipeline = CreateTaggedPipeline("P", { { "MainCamera", {} } });
            explicit Member(Scene& scene)
                : m_scene(&scene)
            {
                m_scene->AddRenderPipeline(m_pipeline);
            }
            ~Member()
            {
                // A callback may already have taken the pipeline out, and then there is nothing
                // left to remove.
                if (m_pipeline->GetScene() == m_scene)
                {
                    m_scene->RemoveRenderPipeline(m_pipeline->GetId());
                }
            }
        };
        MakeScene();
        m_scene->Activate();
        Scene& scene = *m_scene;
        VqTest::CallbackCalls<Member> calls;
        // Captures a reference, which stays good because the fixture holds the scene until
        // TearDown, after the matrix has run.
        calls.make = [&scene] { return std::make_unique<Member>(scene); };
        calls.subscribe = [](Member& member, std::function<void()> callback) -> VqTest::CallbackCalls<Member>::Token
        {
            auto recorder = std::make_shared<NotificationRecorder>();
            // Narrows the scene's events to the rebuild announcement. The callback moves into the
            // recorder, so both live equally long.
            recorder->m_onEvent = [callback = std::move(callback)](const std::string& event)
            {
                if (event == "Rebuilt P")
                {
                    callback();
                }
            };
            // Connected after the handler is set, so no event can arrive at a recorder without its
            // callback. The bus is addressed by the scene's id.
            recorder->BusConnect(member.m_scene->GetId());
            // The token shares ownership of the recorder. Letting go of the last copy destroys the
            // recorder and ends the subscription.
            return std::shared_ptr<void>(recorder, recorder.get());
        };
        calls.trigger = [](Member& member)
        {
            // Through the scene's frame, which holds its pipelines while it starts them.
            member.m_pipeline->MarkPipelinePassChanges(PipelinePassChangeBits::PipelineViewTagChanged);
            member.m_scene->PrepareRender(VQ::RHI::JobPolicy::Serial, 0.0f);
        };
        // Asked from inside the announcement too, so the views and the scene pointer have to be
        // valid at that moment already.
        calls.ask = [](Member& member)
        {
            EXPECT_TRUE(member.m_pipeline->HasViewTag(VQ::Name("MainCamera")));
            EXPECT_EQ(member.m_pipeline->GetScene(), member.m_scene);
        };
        // Takes the pipeline out and puts it back, so the member ends up in the scene and the next
        // trigger still finds it there.
        calls.clear = [](Member& member)
        {
            member.m_scene->RemoveRenderPipeline(member.m_pipeline->GetId());
            member.m_scene->AddRenderPipeline(member.m_pipeline);
        };
        VqTest::RunCallbackMatrix(calls);
        m_scene->Deactivate();
        // Compared with an empty list so that a failure prints the asserts that were raised.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    TEST_F(RenderPipelineFrameTest, AHotReloadRebuildsTheTreeLetsFeatureProcessorsContributeAgainAndKeepsTheAAMethod)
    {
        AddParentTemplate("Root", AAPasses);
        MakeScene();
        // Both kinds of pipeline are reloaded. The one closed to modification must come through
        // without contributions from feature processors.
        for (bool allowModification : { true, false })
        {
            RenderPipelineDescriptor descriptor = MakePipelineDescriptor(allowModification ? "Open" : "Closed", "Root");
            descriptor.m_allowModification = allowModification;
            const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(descriptor);
            ASSERT_TRUE(pipeline);
            m_scene->AddRenderPipeline(pipeline);
            // Differs from the descriptor's default, MSAA. A reload that fell back to the default
            // would be seen in the enabled passes below.
            ASSERT_TRUE(pipeline->SetActiveAAMethod("TAA"));
            EXPECT_EQ(pipeline->m_wasModifiedByScene, allowModification);
            // Joining the scene has logged the first contributions. They are dropped so that the
            // check after the reload sees the repeated ones.
            SceneLog().Take();
            // Holds its own reference to the old root, which the pipeline is about to replace, so
            // its links can be checked afterwards.
            const Ptr<ParentPass> oldRoot = pipeline->GetRootPass();

            pipeline->MarkPipelinePassChanges(PipelinePassChangeBits::PassAssetHotReloaded);
            // Called without a scene frame: the update itself replaces the tree and does all that
            // is checked up to the queue below.
            pipeline->UpdatePasses();
            const Ptr<ParentPass>& newRoot = pipeline->GetRootPass();
            ASSERT_TRUE(newRoot);
            EXPECT_NE(newRoot, oldRoot);
            EXPECT_EQ(oldRoot->GetRenderPipeline(), nullptr);
            EXPECT_EQ(newRoot->GetRenderPipeline(), pipeline.get());
            EXPECT_TRUE(newRoot->IsPipelineRoot());
            EXPECT_EQ(newRoot->GetParent(), m_passSystem.GetRootPass().get()) << "the new tree joins the pass hierarchy";
            EXPECT_EQ(newRoot->GetChildren().size(), 3u);
            EXPECT_FALSE(ChildEnabled(pipeline, "SMAA1xApplyLinearHDRColorPass")) << "the active method is applied to the new passes";
            EXPECT_TRUE(ChildEnabled(pipeline, "TaaPass"));
            EXPECT_EQ(pipeline->m_wasModifiedByScene, allowModification);
            // The open pipeline gets one contribution and then one notice that all are in, in that
            // order. The closed one gets an empty log.
            const std::vector<std::string> contributions = allowModification
                ? std::vector<std::string>{ "MeshProcessor.ContributePipelinePasses Open", "MeshProcessor.OnPipelinePassesContributed Open" }
                : std::vector<std::string>{};
            EXPECT_EQ(SceneLog().Take(), contributions);
            EXPECT_EQ(pipeline->GetPipelinePassChanges(), 0u);
            // The old root is detached by a queued change, so its parent is checked after the
            // queue has been processed.
            m_passSystem.ProcessQueuedChanges();
            EXPECT_EQ(oldRoot->GetParent(), nullptr) << "the old tree leaves the hierarchy with the pass system's next update";
            m_scene->RemoveRenderPipeline(pipeline->GetId());
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(RenderPipelineFrameTest, APipelineJoinsAndLeavesThePassSystemWithItsScene)
    {
        MakeScene();
        const RenderPipelinePtr pipeline = CreateTaggedPipeline("P", { { "MainCamera", {} } });
        m_scene->AddRenderPipeline(pipeline);
        EXPECT_EQ(pipeline->GetScene(), m_scene.get());
        // Joining hangs the pipeline's root below the root of the pass system, which is how the
        // pass system's frames reach it.
        EXPECT_EQ(pipeline->GetRootPass()->GetParent(), m_passSystem.GetRootPass().get());
        EXPECT_TRUE(pipeline->HasViewTag(VQ::Name("MainCamera"))) << "its views are made when it joins";

        // Told it leaves a scene it is not in, it says so and stays: leaving, it dropped the draw filter tags of
        // the scene it is still listed in without giving them back, and that scene's registry kept them for good.
        const uint64_t tagsHeld = m_scene->GetDrawFilterTagRegistry()->GetAllocatedTagCount();
        // There must be tags to lose, or the count of zero at the end would prove nothing.
        ASSERT_NE(tagsHeld, 0u);
        const uint32_t mask = pipeline->GetDrawFilterMask();
        ScenePtr other = Scene::CreateScene({});
        // Names a scene that the pipeline is not in. The checks that follow show scene, parent
        // pass, mask and tag all unchanged.
        pipeline->OnRemovedFromScene(other.get());
        EXPECT_TRUE(m_trace.HasAssert("Pipeline isn't added to the specified scene"));
        EXPECT_EQ(pipeline->GetScene(), m_scene.get());
        EXPECT_EQ(pipeline->GetRootPass()->GetParent(), m_passSystem.GetRootPass().get());
        EXPECT_EQ(pipeline->GetDrawFilterMask(), mask);
        EXPECT_TRUE(pipeline->m_drawFilterTagForPipelineName.IsValid());

        // The real departure undoes everything that joining did: scene pointer, parent pass, mask
        // and tags.
        pipeline->RemoveFromScene();
        EXPECT_EQ(pipeline->GetScene(), nullptr);
        EXPECT_EQ(pipeline->GetRootPass()->GetParent(), nullptr);
        EXPECT_EQ(pipeline->GetDrawFilterMask(), 0u);
        EXPECT_EQ(m_scene->GetDrawFilterTagRegistry()->GetAllocatedTagCount(), 0u) << "its tags went back to its scene";
    }

    // Told it joins a scene while it is in one, a pipeline refuses: registered twice, the pass system would render
    // it twice a frame, and its own scene would no longer be the one it answers.
    TEST_F(RenderPipelineFrameTest, APipelineInASceneRefusesToJoinAnotherOne)
    {
        MakeScene();
        const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(MakePipelineDescriptor("P"));
        // Counts how often the pass system begins the pipeline, which reveals a double
        // registration.
        const Ptr<FrameParamsPass> pass = FrameParamsPass::Create();
        pipeline->GetRootPass()->AddChild(Ptr<Pass>(pass.get()), false);
        m_scene->AddRenderPipeline(pipeline);
        ScenePtr other = Scene::CreateScene({});
        // Tried with a second scene and with the pipeline's own one, since joining the same scene
        // again would register it twice as well.
        for (Scene* joined : { other.get(), m_scene.get() })
        {
            pipeline->OnAddedToScene(joined);
            EXPECT_TRUE(m_trace.HasAssert("Pipeline was added to another scene"));
            EXPECT_EQ(pipeline->GetScene(), m_scene.get());
        }

        VqTest::Rhi::NullFrameGraphBuilder builder;
        // FrameUpdate and FrameEnd together make one frame of the pass system. One registration
        // gives one begin.
        m_passSystem.FrameUpdate(builder);
        m_passSystem.FrameEnd();
        EXPECT_EQ(pass->m_begins, 1) << "the pass system renders the pipeline once a frame";
        EXPECT_TRUE(m_trace.Errors().empty());

        m_scene->RemoveRenderPipeline(pipeline->GetId());
        EXPECT_EQ(pipeline->GetRootPass()->GetParent(), nullptr) << "it leaves the pass system with its scene";
        // The refused joins left the scene pointer alone, so the removal was accepted as coming
        // from the right scene.
        EXPECT_FALSE(m_trace.HasAssert("Pipeline isn't added to the specified scene"));
    }

    TEST_F(RenderPipelineFrameTest, APassMayTakeItsPipelineOutOfTheSceneFromItsFrameBeginOrEnd)
    {
        // Two passes, so that the walk goes on after the one that acts. The scene holds the pipeline's last
        // reference, and the first pass lets it go from inside the frame.
        for (const bool atTheEnd : { false, true })
        {
            SCOPED_TRACE(atTheEnd ? "at the frame's end" : "at the frame's begin");
            MakeScene();
            int acted = 0;
            // Held outside the block below, so this pass can still be asked for its parent after
            // the pipeline and the first pass are gone.
            Ptr<FrameParamsPass> second = FrameParamsPass::Create();
            {
                const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(MakePipelineDescriptor("P"));
                const Ptr<FrameParamsPass> first = FrameParamsPass::Create();
                pipeline->GetRootPass()->AddChild(Ptr<Pass>(first.get()), false);
                pipeline->GetRootPass()->AddChild(Ptr<Pass>(second.get()), false);
                m_scene->AddRenderPipeline(pipeline);
                // Finds the pipeline by name. Capturing the pointer would add a reference, and the
                // removal would no longer release the last one.
                const auto takeOut = [this, &acted]
                {
                    ++acted;
                    m_scene->RemoveRenderPipeline(VQ::Name("P"));
                };
                if (atTheEnd)
                {
                    first->m_onEnd = takeOut;
                }
                else
                {
                    first->m_onBegin = takeOut;
                }
            }
            VqTest::Rhi::NullFrameGraphBuilder builder;
            // The begin callback acts within this call, the end callback within the next. In both
            // rounds the removal happens once.
            m_passSystem.FrameUpdate(builder);
            m_passSystem.FrameEnd();
            EXPECT_EQ(acted, 1);
            EXPECT_TRUE(m_scene->GetRenderPipelines().empty());
            EXPECT_EQ(second->GetParent(), nullptr) << "the pass left with its pipeline";
            // A further frame shows that the pass system no longer knows the pipeline: the count
            // of actions stays at 1.
            m_passSystem.FrameUpdate(builder);
            m_passSystem.FrameEnd();
            EXPECT_EQ(acted, 1) << "a pipeline gone is not framed again";
            second = nullptr;
            // Releases this round's scene before the next round makes its own.
            m_scene = nullptr;
        }
    }

    TEST_F(RenderPipelineFrameTest, DrawFilterTagsAreTakenForTheNameAndTheMaterialPipelineTag)
    {
        auto registry = DrawFilterTagRegistry::Create();
        // Occupies the first bit of the registry, so the pipelines' masks start at the second: the
        // lone pipeline's single tag gives 0x2.
        registry->AcquireTag(VQ::Name("Taken"));
        RenderPipelineDescriptor descriptor = MakePipelineDescriptor("P");
        descriptor.m_materialPipelineTag = "";
        const RenderPipelinePtr lone = RenderPipeline::CreateRenderPipeline(descriptor);
        lone->SetDrawFilterTags(registry.get());
        EXPECT_EQ(lone->GetDrawFilterMask(), 0x2u) << "an empty material pipeline tag takes no tag";
        EXPECT_FALSE(lone->m_drawFilterTagForMaterialPipeline.IsValid());

        const RenderPipelinePtr pair = RenderPipeline::CreateRenderPipeline(MakePipelineDescriptor("Q"));
        pair->SetDrawFilterTags(registry.get());
        // Two tags, one for the name and one for the material pipeline tag, take the third and
        // fourth bits: 0x4 and 0x8 make 0xC.
        EXPECT_EQ(pair->GetDrawFilterMask(), 0xCu);
        // The four are "Taken", the tag of P and the two of Q. Releasing Q's pair below brings the
        // count to 2.
        EXPECT_EQ(registry->GetAllocatedTagCount(), 4u);

        pair->ReleaseDrawFilterTags(registry.get());
        EXPECT_EQ(registry->GetAllocatedTagCount(), 2u) << "both of its tags went back";
        EXPECT_FALSE(pair->m_drawFilterTagForPipelineName.IsValid());
        EXPECT_EQ(pair->GetDrawFilterMask(), 0xCu) << "the mask stays until the pipeline leaves its scene";
    }

    // Taking the draw filter tags is a start with its inverse: taken twice, the pipeline still holds one reference
    // to each tag, so one release gives them back to the registry.
    TEST_F(RenderPipelineFrameTest, LifecycleMatrixOfTheDrawFilterTagsLeavesNoTagReferenceBehind)
    {
        struct Tagged
        {
            // Every object has its own registry, so the tag counts of one row of the matrix do not
            // carry over into another.
            Ptr<DrawFilterTagRegistry> m_registry = DrawFilterTagRegistry::Create();
            RenderPipelinePtr m_pipeline = RenderPipeline::CreateRenderPipeline(MakePipelineDescriptor("Q"));
        };
        VqTest::LifecycleCalls<Tagged> calls;
        calls.make = [] { return std::make_unique<Tagged>(); };
        // Success is read from the name's tag. A refused second start leaves that tag held, so it
        // still answers true.
        calls.start = [](Tagged& tagged)
        {
            tagged.m_pipeline->SetDrawFilterTags(tagged.m_registry.get());
            return tagged.m_pipeline->m_drawFilterTagForPipelineName.IsValid();
        };
        calls.stop = [](Tagged& tagged) { tagged.m_pipeline->ReleaseDrawFilterTags(tagged.m_registry.get()); };
        // Fails by passing no registry. It answers with the tag's validity as well, so it is false
        // when nothing was held before.
        calls.failingStart = [](Tagged& tagged)
        {
            tagged.m_pipeline->SetDrawFilterTags(nullptr);
            return tagged.m_pipeline->m_drawFilterTagForPipelineName.IsValid();
        };
        // Reports the registry's count and the mask together because they change at different
        // times: a release lowers the count while the mask stays.
        calls.state = [](Tagged& tagged)
        {
            return std::to_string(tagged.m_registry->GetAllocatedTagCount()) + " tags allocated, mask " +
                std::to_string(tagged.m_pipeline->GetDrawFilterMask());
        };
        VqTest::RunLifecycleMatrix(calls);
        // In the order of the rows: each second start is refused, and each failing start reports.
        const std::string holds = "RenderPipeline::SetDrawFilterTags: pipeline [Q] holds its draw filter tags already";
        const std::string noRegistry = "RenderPipeline::SetDrawFilterTags was given no tag registry";
        // Compares the whole list, so an extra, missing or misplaced report fails too. Two
        // refusals and four failing starts are expected.
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ holds, noRegistry, noRegistry, noRegistry, holds, noRegistry }));
    }

    TEST_F(RenderPipelineFrameTest, GlobalConnectionsAreFoundByNameAndRemovedPerPass)
    {
        const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(MakePipelineDescriptor("P"));
        const Ptr<TestPass> first = TestPass::Create(PassDescriptor(VQ::Name("First")));
        const Ptr<TestPass> second = TestPass::Create(PassDescriptor(VQ::Name("Second")));
        // The connections refer to these by address, and the checks compare addresses. Their
        // contents do not matter.
        PassAttachmentBinding bindings[4];
        pipeline->AddPipelineGlobalConnection(VQ::Name("Shared"), &bindings[0], first.get());
        pipeline->AddPipelineGlobalConnection(VQ::Name("Shared"), &bindings[1], second.get());
        pipeline->AddPipelineGlobalConnection(VQ::Name("Own"), &bindings[2], first.get());
        ASSERT_NE(pipeline->GetPipelineGlobalConnection(VQ::Name("Shared")), nullptr);
        EXPECT_EQ(pipeline->GetPipelineGlobalConnection(VQ::Name("Shared"))->m_pass, first.get()) << "the first record wins";
        EXPECT_EQ(pipeline->GetPipelineGlobalConnection(VQ::Name("Missing")), nullptr);

        // A rebuilt pass publishes its new binding under its name again: the old one would dangle.
        pipeline->AddPipelineGlobalConnection(VQ::Name("Shared"), &bindings[3], first.get());
        // The same name and pass replace the record where it stands. Had it been added at the end,
        // the lookup would still find the first binding.
        EXPECT_EQ(pipeline->GetPipelineGlobalConnection(VQ::Name("Shared"))->m_binding, &bindings[3]);

        pipeline->RemovePipelineGlobalConnectionsFromPass(first.get());
        ASSERT_NE(pipeline->GetPipelineGlobalConnection(VQ::Name("Shared")), nullptr);
        // With the first pass's record gone, the second pass's record of the same name, hidden
        // until now, is the one found.
        EXPECT_EQ(pipeline->GetPipelineGlobalConnection(VQ::Name("Shared"))->m_pass, second.get());
        EXPECT_EQ(pipeline->GetPipelineGlobalConnection(VQ::Name("Own")), nullptr) << "every record of the pass goes";
        pipeline->ClearGlobalBindings();
        EXPECT_EQ(pipeline->GetPipelineGlobalConnection(VQ::Name("Shared")), nullptr);
    }

    TEST_F(RenderPipelineFrameTest, RevertingTheRenderSettingsRestoresTheDescriptorsOnes)
    {
        RenderPipelineDescriptor descriptor = MakePipelineDescriptor("P");
        // The descriptor's 2 samples, the 8 set below and the result after the revert can be told
        // apart, so a revert that did nothing would show.
        descriptor.m_renderSettings.m_multisampleState.m_samples = 2;
        const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(descriptor);
        // Writes through the reference that GetRenderSettings returns, so the pipeline's own
        // settings change and the descriptor made above does not.
        pipeline->GetRenderSettings().m_multisampleState.m_samples = 8;
        pipeline->GetRenderSettings().m_size.m_width = 640;
        pipeline->RevertRenderSettings();
        EXPECT_EQ(pipeline->GetRenderSettings().m_multisampleState.m_samples, 2u);
        // The test sets no width in the descriptor, so the expected value is read from there
        // instead of being written out.
        EXPECT_EQ(pipeline->GetRenderSettings().m_size.m_width, descriptor.m_renderSettings.m_size.m_width);
    }
} // namespace RpiTest
