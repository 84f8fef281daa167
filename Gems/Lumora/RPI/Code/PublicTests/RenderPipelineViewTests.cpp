/*
 * Checks how a render pipeline sorts its passes into one record per view tag, and how views stay
 * attached to those records through rebuilds, frame starts, scene membership and destruction. The
 * tests build pipelines from pairs of view tag and draw list tag, where each pair becomes one
 * child of the root pass, in order. Records have to be made by a rebuild, an update or joining a
 * scene before a view can be set on a tag. Registration is then read from both sides: from the
 * pipeline's records, and from the view's GetPassesByDrawList pointer, which is null or the
 * address of the map inside its tag's record.
 */
#include "RenderPipelineFixture.h"
#include <Tests/RPI/SceneTestSupport.h>
#include "TaggedPipeline.h"
#include "TestPipelineSystem.h"

#include <Lumora/RPI.Public/Scene.h>
#include <Lumora/RPI.Public/View.h>

#include <set>
#include <string>
#include <vector>

namespace RpiTest
{
    namespace
    {
        // Gives each test fresh draw list tags and two views. Both views have the same usage, so
        // either one can serve as a persistent or as a transient view.
        class RenderPipelineViewTest : public RenderPipelineTest
        {
        protected:
            void SetUp() override
            {
                RenderPipelineTest::SetUp();
                // The two tags need different indices: Mask({ m_forward }) and Mask({ m_forward,
                // m_shadow }) must differ, or a pass missing from a record would not show.
                m_forward = m_rhi.System().GetDrawListTagRegistry()->AcquireTag(VQ::Name("forward"));
                m_shadow = m_rhi.System().GetDrawListTagRegistry()->AcquireTag(VQ::Name("shadow"));
            }

            // Copies the keys of the record map into an ordered set, so a comparison tells which
            // tags exist and does not depend on the map's own order.
            static std::set<std::string> Tags(const RenderPipeline& pipeline)
            {
                std::set<std::string> tags;
                for (const auto& [tag, record] : pipeline.GetPipelineViews())
                {
                    tags.insert(tag.GetCStr());
                }
                return tags;
            }

            // Sets one bit per tag at the tag's index, so the order of the list and repeated tags
            // make no difference. Tags with the indices 0 and 1 would give a mask with its two
            // lowest bits set. The tags must have been acquired, so this is for use after SetUp.
            VQ::RHI::DrawListMask Mask(std::initializer_list<VQ::RHI::DrawListTag> tags) const
            {
                VQ::RHI::DrawListMask mask;
                for (VQ::RHI::DrawListTag tag : tags)
                {
                    mask.set(tag.GetIndex());
                }
                return mask;
            }

            // Declared before the views, so it is built before them and destroyed after them.
            TestPipelineSystem m_pipelineSystem;
            VQ::RHI::DrawListTag m_forward;
            VQ::RHI::DrawListTag m_shadow;
            // The views belong to the fixture and the pipelines are locals of the tests. A test
            // that ends with a view still attached therefore also runs the path where the pipeline
            // has to let go of it.
            ViewPtr m_camera = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
            ViewPtr m_cascade = View::CreateView(VQ::Name("Cascade"), View::UsageCameraView);
        };
    } // namespace

    // Passes 0, 1 and 3 report MainCamera and pass 2 reports Shadow, so four passes make two
    // records. The second forward pass adds no new bit to the mask and does not replace pass 0 in
    // the map, which is why the map has two entries for three passes.
    TEST_F(RenderPipelineViewTest, TheTagMapAndTheMasksComeFromThePasses)
    {
        const RenderPipelinePtr pipeline = CreateTaggedPipeline(
            "P", { { "MainCamera", m_forward }, { "MainCamera", m_shadow }, { "Shadow", m_shadow }, { "MainCamera", m_forward } });
        ASSERT_TRUE(pipeline);
        EXPECT_TRUE(pipeline->GetPipelineViews().empty()) << "a pipeline's views are made when it is rebuilt, not before";
        pipeline->BuildPipelineViews();
        EXPECT_EQ(Tags(*pipeline), (std::set<std::string>{ "MainCamera", "Shadow" }));
        EXPECT_EQ(pipeline->GetDrawListMask(VQ::Name("MainCamera")), Mask({ m_forward, m_shadow }));
        EXPECT_EQ(pipeline->GetDrawListMask(VQ::Name("Shadow")), Mask({ m_shadow }));

        const PipelineViews& main = pipeline->GetPipelineViews().at(VQ::Name("MainCamera"));
        ASSERT_EQ(main.m_passesByDrawList.size(), 2u);
        const auto& children = pipeline->GetRootPass()->GetChildren();
        EXPECT_EQ(main.m_passesByDrawList.at(m_forward), children[0].get()) << "the first pass of a draw list renders it";
        EXPECT_EQ(main.m_passesByDrawList.at(m_shadow), children[1].get());
        EXPECT_EQ(pipeline->GetPipelineViews().at(VQ::Name("Shadow")).m_passesByDrawList.at(m_shadow), children[2].get());
        // No view has been set or added yet, and the passes alone do not give a tag its type.
        EXPECT_EQ(main.m_type, PipelineViewType::Unset);

        // The rebuild of one record starts from nothing.
        PipelineViews stale;
        // This is a free-standing record, not one in the pipeline's map; its tag selects the
        // passes to collect. It is filled with a forward entry that is wrong for Shadow: a collect
        // that merged would end with both bits and two map entries, while a collect that clears
        // first ends with the shadow bit and pass 2 alone.
        stale.m_viewTag = VQ::Name("Shadow");
        stale.m_drawListMask = Mask({ m_forward });
        stale.m_passesByDrawList.emplace(m_forward, children[0].get());
        pipeline->CollectDrawListMaskForViews(stale);
        EXPECT_EQ(stale.m_drawListMask, Mask({ m_shadow }));
        ASSERT_EQ(stale.m_passesByDrawList.size(), 1u);
        EXPECT_EQ(stale.m_passesByDrawList.begin()->second, children[2].get());
    }

    TEST_F(RenderPipelineViewTest, ADisabledPassGivesItsTagButNotItsDrawList)
    {
        const RenderPipelinePtr pipeline = CreateTaggedPipeline("P", { { "MainCamera", m_forward }, { "MainCamera", m_shadow } });
        const Ptr<Pass> shadowPass = pipeline->GetRootPass()->GetChildren()[1];
        // The enabled state is read while the records are built, so each switch here is followed
        // by a rebuild before the mask is looked at.
        shadowPass->SetEnabled(false);
        pipeline->BuildPipelineViews();
        EXPECT_EQ(pipeline->GetDrawListMask(VQ::Name("MainCamera")), Mask({ m_forward }));
        EXPECT_FALSE(pipeline->GetPipelineViews().at(VQ::Name("MainCamera")).m_passesByDrawList.contains(m_shadow));
        shadowPass->SetEnabled(true);
        pipeline->BuildPipelineViews();
        EXPECT_EQ(pipeline->GetDrawListMask(VQ::Name("MainCamera")), Mask({ m_forward, m_shadow }));
    }

    TEST_F(RenderPipelineViewTest, SwitchingAPassOnOrOffReachesTheViewsAtThePipelinesNextUpdate)
    {
        RenderPipelinePtr pipeline =
            CreateTaggedPipeline("P", { { "MainCamera", m_forward }, { "MainCamera", m_shadow }, { "MainCamera", m_forward } });
        // Settles the newly built tree first, so that the updates in the loop answer the switch
        // alone. BuildPipelineViews is not called in this test: the rebuild has to come out of
        // UpdatePasses.
        pipeline->UpdatePasses();
        const auto& children = pipeline->GetRootPass()->GetChildren();
        // The steps build on each other, as nothing is reset between them. Pass 1 goes off and the
        // shadow bit with it, then it comes back; then pass 0 goes off, and the mask stays whole
        // because pass 2 takes over the forward entry.
        struct Step
        {
            std::size_t m_pass;
            bool m_enabled;
            VQ::RHI::DrawListMask m_mask;
            const Pass* m_forwardPass;
        } steps[] = {
            { 1, false, Mask({ m_forward }), children[0].get() },
            { 1, true, Mask({ m_forward, m_shadow }), children[0].get() },
            // The other pass of the same list renders it while the first one is off.
            { 0, false, Mask({ m_forward, m_shadow }), children[2].get() },
        };
        for (const Step& step : steps)
        {
            children[step.m_pass]->SetEnabled(step.m_enabled);
            pipeline->UpdatePasses();
            // Looked up again in every round, because a rebuild can move the records and leave an
            // older reference dangling.
            const PipelineViews& views = pipeline->GetPipelineViews().at(VQ::Name("MainCamera"));
            EXPECT_EQ(views.m_drawListMask, step.m_mask) << "pass " << step.m_pass << " switched " << (step.m_enabled ? "on" : "off");
            // Stops the test here if the entry is missing, as the at() below would throw.
            ASSERT_TRUE(views.m_passesByDrawList.contains(m_forward));
            EXPECT_EQ(views.m_passesByDrawList.at(m_forward), step.m_forwardPass) << "pass " << step.m_pass;
        }

        // A pass taken out of the tree and kept tells no pipeline, which may be gone (valgrind shows a use of it).
        const Ptr<Pass> kept = children[1];
        // This only queues the removal; the update below takes the pass out of the tree. The
        // pointer taken above keeps the pass alive after that.
        kept->QueueForRemoval();
        pipeline->UpdatePasses();
        ASSERT_EQ(kept->GetParent(), nullptr);
        pipeline = nullptr;
        // The steps above left this pass enabled, so this is a real change of state, the kind that
        // makes a pass in the tree tell its pipeline.
        kept->SetEnabled(false);
        EXPECT_FALSE(kept->IsEnabled());
    }

    TEST_F(RenderPipelineViewTest, ARebuildKeepsPersistentViewsDropsTransientOnesAndForgetsTagsNoPassReports)
    {
        const RenderPipelinePtr pipeline = CreateTaggedPipeline("P", { { "MainCamera", m_forward }, { "Shadow", m_shadow }, { "Cube", m_shadow } });
        pipeline->BuildPipelineViews();
        pipeline->SetDefaultView(m_camera);
        pipeline->AddTransientView(VQ::Name("Shadow"), m_cascade);
        const ViewPtr cube = View::CreateView(VQ::Name("Cube"), View::UsageCameraView);
        pipeline->AddTransientView(VQ::Name("Cube"), cube);
        // Proves that the view had joined, so that the empty list after the rebuild means it was
        // dropped.
        ASSERT_EQ(pipeline->GetViews(VQ::Name("Shadow")).size(), 1u);

        // The cube pass goes; the rebuild after it knows two tags.
        pipeline->GetRootPass()->RemoveChild(pipeline->GetRootPass()->GetChildren()[2]);
        pipeline->BuildPipelineViews();
        EXPECT_EQ(Tags(*pipeline), (std::set<std::string>{ "MainCamera", "Shadow" }));
        EXPECT_EQ(pipeline->GetDefaultView(), m_camera);
        EXPECT_EQ(pipeline->GetDrawListMask(VQ::Name("MainCamera")), Mask({ m_forward }));
        // The records moved; the persistent view points at its tag's new one, not at freed memory.
        EXPECT_EQ(m_camera->GetPassesByDrawList(), &pipeline->GetPipelineViews().at(VQ::Name("MainCamera")).m_passesByDrawList);
        // A view can be under one tag at a time, so a refusal for Shadow shows that the camera's
        // entry under MainCamera came through the rebuild.
        EXPECT_FALSE(pipeline->CanRegisterView(VQ::Name("Shadow"), m_camera.get())) << "still registered as persistent";

        const PipelineViews& shadow = pipeline->GetPipelineViews().at(VQ::Name("Shadow"));
        EXPECT_TRUE(shadow.m_views.empty());
        EXPECT_EQ(shadow.m_type, PipelineViewType::Transient) << "an emptied transient tag stays transient";
        EXPECT_EQ(m_cascade->GetPassesByDrawList(), nullptr);
        EXPECT_EQ(cube->GetPassesByDrawList(), nullptr) << "the view of a vanished tag is let go too";
        EXPECT_TRUE(pipeline->CanRegisterView(VQ::Name("MainCamera"), m_cascade.get())) << "transient registrations are gone";

        // A removal on the emptied list sets the tag back to unset.
        pipeline->RemoveTransientView(VQ::Name("Shadow"), m_cascade);
        EXPECT_EQ(pipeline->GetPipelineViews().at(VQ::Name("Shadow")).m_type, PipelineViewType::Unset);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // Second calls and calls on what a rebuild took away: each is the same state as one call, or refused.
    TEST_F(RenderPipelineViewTest, ViewCallsRepeatedOrMadeAfterTheirTagVanishedLeaveOneConsistentState)
    {
        const RenderPipelinePtr pipeline = CreateTaggedPipeline("P", { { "MainCamera", m_forward }, { "Cube", m_shadow } });
        pipeline->BuildPipelineViews();
        const VQ::Name main("MainCamera");
        const VQ::Name cube("Cube");

        // A persistent view replaces what the tag holds, so the same call twice leaves one entry.
        // Transient views differ: adding one twice makes two entries.
        pipeline->SetPersistentView(cube, m_cascade);
        pipeline->SetPersistentView(cube, m_cascade);
        ASSERT_EQ(pipeline->GetViews(cube).size(), 1u);
        EXPECT_EQ(pipeline->GetViews(cube).front(), m_cascade);
        pipeline->ResetPersistentView(cube, m_cascade);
        pipeline->ResetPersistentView(cube, m_cascade);
        EXPECT_EQ(pipeline->GetPipelineViews().at(cube).m_type, PipelineViewType::Unset);
        EXPECT_EQ(m_cascade->GetPassesByDrawList(), nullptr);

        pipeline->AddTransientView(main, m_camera);
        pipeline->RemoveTransientView(main, m_camera);
        pipeline->RemoveTransientView(main, m_camera);
        EXPECT_EQ(pipeline->GetPipelineViews().at(main).m_type, PipelineViewType::Unset);
        // Asking about the other tag shows that the registration itself is gone, and not just the
        // entry in the list of the main tag.
        EXPECT_TRUE(pipeline->CanRegisterView(cube, m_camera.get()));

        // The cube's pass goes with its persistent view: the view is free for another tag, and the calls made on the
        // tag that is gone change nothing.
        pipeline->SetPersistentView(cube, m_cascade);
        pipeline->GetRootPass()->RemoveChild(pipeline->GetRootPass()->GetChildren()[1]);
        pipeline->BuildPipelineViews();
        EXPECT_FALSE(pipeline->HasViewTag(cube));
        EXPECT_EQ(m_cascade->GetPassesByDrawList(), nullptr);
        EXPECT_TRUE(pipeline->CanRegisterView(main, m_cascade.get()));
        // None of these four calls may assert or bring the tag back. SetPersistentView is not
        // among them, because it does assert on a tag without a record.
        pipeline->ResetPersistentView(cube, m_cascade);
        pipeline->RemoveTransientView(cube, m_cascade);
        pipeline->AddTransientView(cube, m_cascade);
        pipeline->UnregisterView(m_cascade);
        EXPECT_TRUE(pipeline->GetViews(cube).empty());
        // The message is evaluated only when the expectation fails, which means the list has an
        // entry, so front() is never called on an empty list.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();

        pipeline->SetPersistentView(main, m_cascade);
        EXPECT_EQ(pipeline->GetDefaultView(), m_cascade);
        EXPECT_EQ(m_cascade->GetPassesByDrawList(), &pipeline->GetPipelineViews().at(main).m_passesByDrawList);
        // Null clears the tag: the old view loses its registration and its map pointer, and the
        // type returns to Unset. The second call finds the tag empty and changes nothing.
        pipeline->SetPersistentView(main, nullptr);
        pipeline->SetPersistentView(main, nullptr);
        EXPECT_EQ(pipeline->GetPipelineViews().at(main).m_type, PipelineViewType::Unset);
        EXPECT_FALSE(pipeline->GetDefaultView());
        EXPECT_EQ(m_cascade->GetPassesByDrawList(), nullptr);
        EXPECT_TRUE(pipeline->CanRegisterView(cube, m_cascade.get()));
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(RenderPipelineViewTest, TheFrameStartReattachesPersistentViewsAndDropsTransientOnes)
    {
        const RenderPipelinePtr pipeline = CreateTaggedPipeline("P", { { "MainCamera", m_forward }, { "Shadow", m_shadow } });
        pipeline->BuildPipelineViews();
        pipeline->SetDefaultView(m_camera);
        pipeline->AddTransientView(VQ::Name("Shadow"), m_cascade);
        EXPECT_EQ(m_cascade->GetPassesByDrawList(), &pipeline->GetPipelineViews().at(VQ::Name("Shadow")).m_passesByDrawList);
        // Cleared by hand so that the frame start has something to restore; otherwise the check
        // below would pass even if OnStartFrame left the camera alone.
        m_camera->SetPassesByDrawList(nullptr);

        pipeline->OnStartFrame(0.0f);
        EXPECT_EQ(m_camera->GetPassesByDrawList(), &pipeline->GetPipelineViews().at(VQ::Name("MainCamera")).m_passesByDrawList);
        EXPECT_TRUE(pipeline->GetViews(VQ::Name("Shadow")).empty());
        EXPECT_EQ(pipeline->GetPipelineViews().at(VQ::Name("Shadow")).m_type, PipelineViewType::Transient);
        EXPECT_EQ(m_cascade->GetPassesByDrawList(), nullptr);
        pipeline->AddTransientView(VQ::Name("Shadow"), m_cascade);
        EXPECT_EQ(pipeline->GetViews(VQ::Name("Shadow")).size(), 1u) << "the next frame's transient view joins again";
    }

    TEST_F(RenderPipelineViewTest, ViewsThatOutliveTheirPipelineAreLetGo)
    {
        RenderPipelinePtr pipeline = CreateTaggedPipeline("P", { { "MainCamera", m_forward }, { "Shadow", m_shadow } });
        const RenderPipelinePtr keeper = CreateTaggedPipeline("Keeper", { { "MainCamera", m_forward } });
        pipeline->BuildPipelineViews();
        keeper->BuildPipelineViews();
        pipeline->SetDefaultView(m_camera);
        pipeline->AddTransientView(VQ::Name("Shadow"), m_cascade);
        const ViewPtr shared = View::CreateView(VQ::Name("Shared"), View::UsageCameraView);
        // The order matters: the shared view joins the first pipeline and then becomes the
        // keeper's default view, so its one map pointer ends up on the keeper's record. When the
        // first pipeline goes, it may clear only pointers that still lead to its own records.
        pipeline->AddTransientView(VQ::Name("Shadow"), shared);
        keeper->SetDefaultView(shared);
        // Makes sure the pointer was set, so that the null found afterwards comes from the
        // destruction.
        ASSERT_NE(m_camera->GetPassesByDrawList(), nullptr);
        pipeline.reset();

        // The cameras live on; their draw lists must not be sorted by the passes of a pipeline that is gone.
        EXPECT_EQ(m_camera->GetPassesByDrawList(), nullptr);
        EXPECT_EQ(m_cascade->GetPassesByDrawList(), nullptr);
        EXPECT_EQ(shared->GetPassesByDrawList(), &keeper->GetPipelineViews().at(VQ::Name("MainCamera")).m_passesByDrawList)
            << "the pipeline that draws it now keeps it";
        // The list is empty, so there is no order to check; what counts is that sorting copes with
        // a view that has no pass map.
        VQ::RHI::DrawList drawList;
        m_camera->SortDrawList(drawList, m_forward);
        m_cascade->SortDrawList(drawList, m_shadow);
    }

    // Transient entries are counted, not merged: two adds and one removal leave one entry. The
    // registration and the map pointer belong to the view as a whole and may go only when the
    // count reaches zero.
    TEST_F(RenderPipelineViewTest, ATransientViewAddedTwiceStaysRegisteredUntilItsLastEntryGoes)
    {
        const RenderPipelinePtr pipeline = CreateTaggedPipeline("P", { { "Shadow", m_shadow }, { "Other", m_forward } });
        pipeline->BuildPipelineViews();
        pipeline->AddTransientView(VQ::Name("Shadow"), m_cascade);
        pipeline->AddTransientView(VQ::Name("Shadow"), m_cascade);
        pipeline->RemoveTransientView(VQ::Name("Shadow"), m_cascade);

        ASSERT_EQ(pipeline->GetViews(VQ::Name("Shadow")).size(), 1u);
        EXPECT_EQ(m_cascade->GetPassesByDrawList(), &pipeline->GetPipelineViews().at(VQ::Name("Shadow")).m_passesByDrawList)
            << "the entry left still draws through the tag's passes";
        EXPECT_FALSE(pipeline->CanRegisterView(VQ::Name("Other"), m_cascade.get())) << "a view is under one tag at a time";

        pipeline->RemoveTransientView(VQ::Name("Shadow"), m_cascade);
        EXPECT_EQ(m_cascade->GetPassesByDrawList(), nullptr);
        EXPECT_TRUE(pipeline->CanRegisterView(VQ::Name("Other"), m_cascade.get()));
    }

    TEST_F(RenderPipelineViewTest, APersistentViewNeedsATagThePassesReport)
    {
        const RenderPipelinePtr pipeline = CreateTaggedPipeline("P", { { "MainCamera", m_forward } });
        pipeline->BuildPipelineViews();
        pipeline->SetPersistentView(VQ::Name("Nowhere"), m_camera);
        EXPECT_TRUE(m_trace.HasAssert("View [Nowhere] doesn't exist in render pipeline [P]"));
        EXPECT_FALSE(pipeline->HasViewTag(VQ::Name("Nowhere")));
        // The refused call must not leave the view half registered, or it could not be used under
        // a real tag afterwards.
        EXPECT_TRUE(pipeline->CanRegisterView(VQ::Name("MainCamera"), m_camera.get()));

        // A transient view of a tag no pass reports is dropped without a word.
        m_trace.Clear();
        // The trace was cleared just before, so the check for no reports covers this call alone
        // and not the assert provoked above.
        pipeline->AddTransientView(VQ::Name("Nowhere"), m_cascade);
        EXPECT_TRUE(m_trace.Reports().empty());
        EXPECT_FALSE(pipeline->HasViewTag(VQ::Name("Nowhere")));
    }

    TEST_F(RenderPipelineViewTest, SettingATagsOwnViewAgainKeepsItRegistered)
    {
        const RenderPipelinePtr pipeline = CreateTaggedPipeline("P", { { "MainCamera", m_forward }, { "Shadow", m_shadow } });
        pipeline->BuildPipelineViews();
        pipeline->SetDefaultView(m_camera);
        // Replacing a view takes the old one out and registers the new one. Here both are the same
        // view, so unregistering the old one last would strike out the view that was just set.
        pipeline->SetDefaultView(m_camera);
        EXPECT_EQ(pipeline->GetDefaultView(), m_camera);
        EXPECT_NE(m_camera->GetPassesByDrawList(), nullptr);
        EXPECT_FALSE(pipeline->CanRegisterView(VQ::Name("Shadow"), m_camera.get())) << "still the main tag's view";
        // Takes the view out without being told the tag, and the main tag is left without a view.
        pipeline->UnregisterView(m_camera);
        EXPECT_FALSE(pipeline->GetDefaultView());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(RenderPipelineViewTest, PersistentViewChangesAreAnnouncedToTheScene)
    {
        const RenderPipelinePtr pipeline = CreateTaggedPipeline("P", { { "MainCamera", m_forward } });
        ScenePtr scene = Scene::CreateScene({});
        // Joining the scene makes the pipeline's records, so this test needs no rebuild of its own
        // before it sets views.
        scene->AddRenderPipeline(pipeline);
        NotificationRecorder recorder;
        recorder.BusConnect(scene->GetId());
        // Drops whatever was recorded up to here, so the list compared below holds only the four
        // changes that follow.
        recorder.m_events.clear();

        // Setting null on a tag that has no view is announced as well, which gives the first of
        // the four events.
        pipeline->SetDefaultView(nullptr);
        pipeline->SetDefaultView(m_camera);
        pipeline->SetDefaultView(m_cascade);
        pipeline->SetDefaultView(nullptr);
        // Each event names the pipeline, the tag, the new view and the view before it, with a dash
        // for none. Going from Camera to Cascade is one event that carries both names, not a
        // removal followed by an addition.
        EXPECT_EQ(recorder.m_events, (std::vector<std::string>{ "View P MainCamera - -", "View P MainCamera Camera -",
                                         "View P MainCamera Cascade Camera", "View P MainCamera - Cascade" }));
        EXPECT_EQ(pipeline->GetPipelineViews().at(VQ::Name("MainCamera")).m_type, PipelineViewType::Unset);
        EXPECT_TRUE(pipeline->CanRegisterView(VQ::Name("MainCamera"), m_cascade.get()));
        // Disconnected before the pipeline leaves the scene, so the recorder is not called during
        // the removal.
        recorder.BusDisconnect();
        scene->RemoveRenderPipeline(pipeline->GetId());
    }

    TEST_F(RenderPipelineViewTest, PersistentViewsAreCollectedWithTheirMasksAddedToWhatTheMapHolds)
    {
        const RenderPipelinePtr pipeline = CreateTaggedPipeline("P", { { "MainCamera", m_forward }, { "Other", m_shadow } });
        pipeline->BuildPipelineViews();
        pipeline->SetDefaultView(m_camera);
        pipeline->AddTransientView(VQ::Name("Other"), m_cascade);
        // Another pipeline drew the camera's shadow list already.
        VQStd::map<ViewPtr, VQ::RHI::DrawListMask> views{ { m_camera, Mask({ m_shadow }) } };
        // The pipeline's mask is combined with the one already stored: shadow from before plus
        // forward from here gives both bits. Overwriting would leave forward alone and lose the
        // list the other pipeline needs.
        pipeline->CollectPersistentViews(views);
        ASSERT_EQ(views.size(), 1u) << "transient views are not collected";
        EXPECT_EQ(views.at(m_camera), Mask({ m_forward, m_shadow }));
    }
} // namespace RpiTest
