/*
 * Steps render passes by hand through building, initialisation, queueing, rendering and removal,
 * and checks state and queue entry after the steps that matter. A pass goes from Reset through
 * Built and Initialized to Idle, and FrameBegin and FrameEnd take it to Rendering and back.
 * Further tests link passes into trees and check what follows from the links: paths, depth, device
 * index, view tag and sort order. Misuse is expected to leave a recorded assert or error and an
 * unchanged pass, so those tests compare the recorded messages as well as the state.
 */
#include <Tests/RPI/PassTestFixture.h>

#include <Lumora/RPI.Public/Pass/PassUtils.h>
#include <Lumora/RPI.Public/RenderPipeline.h>

#include <Lumora/RPI.Reflect/Pass/RasterPassData.h>
#include <Lumora/RPI.Reflect/Pass/RenderPassData.h>

#include <VqCore/Name/NameDictionary.h>

#include <string_view>
#include <thread>
#include <vector>

namespace RpiTest
{
    namespace
    {
        // Passes are locals of the test bodies, so they are released before these members are
        // destroyed and the RHI environment outlives them.
        class PassLifeCycleTest : public ::testing::Test
        {
        protected:
            // The 2 is the device count: the device index test relies on it when index 1 is
            // accepted and index 2 is refused.
            VqTest::Rhi::TestRhiEnvironment m_rhi{ 2 };
            // Collects asserts and errors as text, so a test can provoke one and go on. Being
            // declared last, it is destroyed before the RHI environment.
            VqTest::RecordingTrace m_trace;
        };
    } // namespace

    TEST_F(PassLifeCycleTest, ANewPassIsResetQueuedForBuildAndEnabledAsItsRequestSays)
    {
        // A name is all the descriptor has to give. The new pass already carries a build entry,
        // which is why other tests can call Build without queueing it first.
        Ptr<TestPass> plain = TestPass::Create(PassDescriptor(VQ::Name("Plain")));
        EXPECT_EQ(plain->GetPassState(), PassState::Reset);
        EXPECT_EQ(plain->GetQueueState(), PassQueueState::QueuedForBuildAndInitialization);
        EXPECT_TRUE(plain->IsEnabled());
        EXPECT_EQ(plain->GetPathName(), VQ::Name("Plain"));

        auto passTemplate = MakeTemplate("T", "TestPass");
        PassRequest request = MakeRequest("Requested", "T");
        request.m_passEnabled = false;
        // The enabled flag travels from the request into the pass at creation; no SetEnabled call
        // is involved.
        Ptr<TestPass> requested = TestPass::Create(MakeDescriptor("Requested", passTemplate, &request));
        EXPECT_FALSE(requested->IsEnabled());
        EXPECT_TRUE(requested->IsCreatedFromRequest());

        // A request without its template is reported but creation still returns, so the test can
        // carry on. The size is asserted before the first message is read, as indexing an empty
        // list would be undefined.
        Ptr<TestPass> orphanRequest = TestPass::Create(MakeDescriptor("NoTemplate", nullptr, &request));
        ASSERT_EQ(m_trace.Asserts().size(), 1u);
        EXPECT_NE(m_trace.Asserts()[0].find("request is valid but template is nullptr"), std::string::npos);
    }

    // Each transition is called both where it applies and where it must do nothing. The build
    // counter shows a skipped Build that the state alone would hide, because the pass is Built
    // either way.
    TEST_F(PassLifeCycleTest, ResetAndBuildOnlyRunInTheirStates)
    {
        Ptr<TestPass> pass = TestPass::Create(PassDescriptor(VQ::Name("Pass")));
        pass->Reset(); // Reset already: nothing happens
        EXPECT_EQ(pass->GetPassState(), PassState::Reset);

        // Build clears the entry the pass was created with. With false it leaves NoQueue, while
        // the later call with true leaves the pass queued for initialisation.
        pass->Build(false);
        EXPECT_EQ(pass->GetPassState(), PassState::Built);
        EXPECT_EQ(pass->GetQueueState(), PassQueueState::NoQueue);
        pass->Build(false); // not Reset: nothing happens
        EXPECT_EQ(pass->m_builds, 1);
        pass->Reset(); // Built: left alone
        EXPECT_EQ(pass->GetPassState(), PassState::Built);

        pass->Initialize();
        EXPECT_EQ(pass->GetPassState(), PassState::Initialized);
        pass->OnInitializationFinished();
        EXPECT_EQ(pass->GetPassState(), PassState::Idle);

        // From Idle the reset takes effect, whereas from Built it was ignored. Only after it can
        // the pass be built a second time, which brings the counter to 2.
        pass->Reset();
        EXPECT_EQ(pass->GetPassState(), PassState::Reset);
        pass->Build(true);
        EXPECT_EQ(pass->GetPassState(), PassState::Built);
        EXPECT_EQ(pass->GetQueueState(), PassQueueState::QueuedForInitialization);
        EXPECT_EQ(pass->m_builds, 2);
    }

    // Queue entries have a rank: initialisation is lowest, build with initialisation is above it,
    // and removal is highest. A request replaces a lower entry and is dropped when a higher one is
    // waiting.
    TEST_F(PassLifeCycleTest, QueueRequestsUpgradeButNeverOverrideARemoval)
    {
        Ptr<TestPass> pass = TestPass::Create(PassDescriptor(VQ::Name("Pass")));
        BuildAndInitialize(*pass);
        ASSERT_EQ(pass->GetPassState(), PassState::Idle);

        // Queueing an idle pass changes two things: the queue entry, and the state, which goes
        // from Idle to Queued.
        pass->QueueForInitialization();
        EXPECT_EQ(pass->GetQueueState(), PassQueueState::QueuedForInitialization);
        EXPECT_EQ(pass->GetPassState(), PassState::Queued);
        pass->QueueForBuildAndInitialization();
        EXPECT_EQ(pass->GetQueueState(), PassQueueState::QueuedForBuildAndInitialization);
        pass->QueueForInitialization(); // a build entry stays
        EXPECT_EQ(pass->GetQueueState(), PassQueueState::QueuedForBuildAndInitialization);

        pass->QueueForRemoval();
        EXPECT_EQ(pass->GetQueueState(), PassQueueState::QueuedForRemoval);
        // Both weaker requests are made after the removal, so a pass on its way out cannot be
        // brought back by a late rebuild request.
        pass->QueueForBuildAndInitialization();
        pass->QueueForInitialization();
        EXPECT_EQ(pass->GetQueueState(), PassQueueState::QueuedForRemoval);
        pass->Reset(); // queued only for removal: left alone
        EXPECT_EQ(pass->GetPassState(), PassState::Queued);
    }

    TEST_F(PassLifeCycleTest, APassQueuedWhileRenderingKeepsRenderingUntilFrameEnd)
    {
        Ptr<TestPass> pass = TestPass::Create(PassDescriptor(VQ::Name("Pass")));
        BuildAndInitialize(*pass);
        pass->FrameBegin(Pass::FramePrepareParams());
        EXPECT_EQ(pass->GetPassState(), PassState::Rendering);
        EXPECT_EQ(pass->m_frameBegins, 1);
        // Only the queue entry changes during the frame. The state has to stay Rendering, since
        // FrameEnd does nothing for a pass in another state.
        pass->QueueForRemoval();
        EXPECT_EQ(pass->GetPassState(), PassState::Rendering);
        // The waiting removal decides where the frame ends: the pass goes to Queued, where a pass
        // with nothing waiting returns to Idle.
        pass->FrameEnd();
        EXPECT_EQ(pass->GetPassState(), PassState::Queued);
        pass->FrameEnd(); // not rendering: nothing
        EXPECT_EQ(pass->GetPassState(), PassState::Queued);
    }

    TEST_F(PassLifeCycleTest, ADisabledPassSkipsItsFrameAndKeepsItsState)
    {
        Ptr<TestPass> pass = TestPass::Create(PassDescriptor(VQ::Name("Pass")));
        BuildAndInitialize(*pass);
        pass->SetEnabled(false);
        // The skipped begin leaves the pass Idle, so no FrameEnd is needed before it is enabled
        // and begun again.
        pass->FrameBegin(Pass::FramePrepareParams());
        EXPECT_EQ(pass->GetPassState(), PassState::Idle);
        EXPECT_EQ(pass->m_frameBegins, 0);
        pass->SetEnabled(true);
        pass->FrameBegin(Pass::FramePrepareParams());
        EXPECT_EQ(pass->m_frameBegins, 1);
    }

    TEST_F(PassLifeCycleTest, RenderingFromAWrongStateIsReportedAndRefused)
    {
        // Built but never initialised, or begun twice in one frame: its frame would run on what it has not set up,
        // or create and import its attachments a second time.
        Ptr<TestPass> pass = TestPass::Create(PassDescriptor(VQ::Name("Pass")));
        // Stops at Built on purpose. The counter checked below rises only when a begin gets past
        // the state check, so 0 shows that the pass's own frame work did not run.
        pass->Build(false);
        pass->FrameBegin(Pass::FramePrepareParams());
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "PassSystem: Pass::FrameBegin - Pass [Pass] is attempting to render, and "
                                                              "should be in the 'Idle' or 'Queued' state, but is in the 'Built' state." });
        EXPECT_EQ(pass->GetPassState(), PassState::Built);
        EXPECT_EQ(pass->m_frameBegins, 0);

        // The refused begin left the pass Built, so initialisation can continue from there without
        // another Reset and Build.
        pass->Initialize();
        pass->OnInitializationFinished();
        pass->FrameBegin(Pass::FramePrepareParams());
        // Drops the message from the Built case, so that the single error counted next belongs to
        // the second begin.
        m_trace.Clear();
        pass->FrameBegin(Pass::FramePrepareParams());
        EXPECT_EQ(m_trace.Errors().size(), 1u);
        EXPECT_EQ(pass->m_frameBegins, 1) << "the second begin of the frame is refused";
        // The refused begin did not disturb the frame in progress, so one FrameEnd is enough to
        // return to Idle.
        pass->FrameEnd();
        EXPECT_EQ(pass->GetPassState(), PassState::Idle);
        EXPECT_STREQ(ToString(static_cast<PassState>(11)), "");
    }

    // A pipeline root asks its pipeline whether to render before it begins. Both the refusal by
    // render mode and the missing pipeline leave the pass Idle, but only the second is reported.
    TEST_F(PassLifeCycleTest, APipelineRootRendersOnlyWithAPipelineThatRenders)
    {
        RenderPipelineDescriptor descriptor;
        descriptor.m_name = "Pipeline";
        RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(descriptor);
        Ptr<ParentPass> root = pipeline->GetRootPass();
        ASSERT_TRUE(root->IsPipelineRoot());
        BuildAndInitialize(*root);
        // The root is ready and enabled at this point, so the render mode is the one thing that
        // holds it back.
        pipeline->SetRenderMode(RenderPipeline::RenderMode::Off);
        root->FrameBegin(Pass::FramePrepareParams());
        EXPECT_EQ(root->GetPassState(), PassState::Idle);
        pipeline->SetRenderMode(RenderPipeline::RenderMode::RenderEveryTick);
        root->FrameBegin(Pass::FramePrepareParams());
        EXPECT_EQ(root->GetPassState(), PassState::Rendering);

        // Flagged as a root by hand and never given a pipeline, which separates the flag from the
        // pointer it relies on.
        Ptr<ParentPass> stray = ParentPass::Create(PassDescriptor(VQ::Name("Stray")));
        stray->SetPipelineRoot(true);
        BuildAndInitialize(*stray);
        stray->FrameBegin(Pass::FramePrepareParams());
        EXPECT_EQ(stray->GetPassState(), PassState::Idle);
        // The whole list is compared, so this also shows that the render mode Off was refused
        // without an assert.
        EXPECT_EQ(m_trace.Asserts(),
            std::vector<std::string>{ "Pass is flagged as a pipeline root but it's pipeline pointer is invalid while trying to render" });
    }

    // A pass with no index of its own takes its parent's, and so on up the tree; -1 stands for no
    // index set.
    TEST_F(PassLifeCycleTest, DeviceIndicesAreInheritedAndCheckedAgainstTheDeviceCount)
    {
        Ptr<TestRootPass> root = TestRootPass::Create("Root");
        Ptr<ParentPass> parent = ParentPass::Create(PassDescriptor(VQ::Name("Parent")));
        Ptr<TestPass> child = TestPass::Create(PassDescriptor(VQ::Name("Child")));
        root->AddChild(Ptr<Pass>(parent.get()));
        parent->AddChild(Ptr<Pass>(child.get()), true);
        EXPECT_EQ(child->GetDeviceIndex(), -1);

        // Nothing is set on the child, so its answer changes from -1 to 1 through the parent
        // alone.
        EXPECT_TRUE(parent->SetDeviceIndex(1));
        EXPECT_EQ(child->GetDeviceIndex(), 1);
        EXPECT_TRUE(child->SetDeviceIndex(0));
        EXPECT_EQ(child->GetDeviceIndex(), 0);
        // -1 is a valid argument that removes the pass's own index: the child drops its 0 and
        // reads the parent's 1 again.
        EXPECT_TRUE(child->SetDeviceIndex(-1));
        EXPECT_EQ(child->GetDeviceIndex(), 1);

        // With two devices the accepted range is -1 to 1, so these values fall just outside each
        // end. A refused call returns false, records an error and keeps the earlier setting, here
        // the inherited 1.
        EXPECT_FALSE(child->SetDeviceIndex(2));
        EXPECT_FALSE(child->SetDeviceIndex(-2));
        EXPECT_EQ(child->GetDeviceIndex(), 1);
        EXPECT_EQ(m_trace.Errors().size(), 2u);
        EXPECT_NE(m_trace.Errors()[0].find("less than current device count 2."), std::string::npos);
    }

    TEST_F(PassLifeCycleTest, TreeLinksGiveDepthPathAndAncestorState)
    {
        Ptr<TestRootPass> root = TestRootPass::Create("Root");
        Ptr<TestParentPass> parent = TestParentPass::Create("Parent");
        Ptr<TestPass> child = TestPass::Create(PassDescriptor(VQ::Name("Child")));
        // Linked from the bottom up: the child has a parent here but is not part of the hierarchy
        // until that parent hangs below the root.
        parent->AddChild(Ptr<Pass>(child.get()), true);
        EXPECT_FALSE(child->IsPartOfHierarchy());
        root->AddChild(Ptr<Pass>(parent.get()));
        EXPECT_EQ(child->GetPathName(), VQ::Name("Root.Parent.Child"));
        // Depth counts the links up to the root: Root is 0, Parent 1 and Child 2.
        EXPECT_EQ(child->GetTreeDepth(), 2u);
        EXPECT_TRUE(child->IsPartOfHierarchy());

        // An orphan re-added elsewhere is queued for a rebuild.
        BuildAndInitialize(*root);
        // The test's own pointer keeps the child alive after the parent lets go, so its orphaned
        // state can be inspected.
        child->RemoveFromParent();
        EXPECT_EQ(child->GetPassState(), PassState::Orphaned);
        EXPECT_FALSE(child->IsPartOfHierarchy());
        EXPECT_EQ(child->GetParent(), nullptr);
        root->AddChild(Ptr<Pass>(child.get()));
        EXPECT_EQ(child->GetPathName(), VQ::Name("Root.Child"));
        EXPECT_EQ(child->GetQueueState(), PassQueueState::QueuedForBuildAndInitialization);
        EXPECT_EQ(child->GetPassState(), PassState::Queued);

        Ptr<TestPass> lone = TestPass::Create(PassDescriptor(VQ::Name("Lone")));
        // Without a parent the call asserts and returns. As the list must hold exactly this
        // message, the removal and re-adding above are shown to be silent.
        lone->RemoveFromParent();
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Trying to remove pass from parent but pointer to the parent pass is null." });
    }

    TEST_F(PassLifeCycleTest, APassHeldOnlyByItsParentLeavesItWithoutTouchingItselfAfterwards)
    {
        // Run under valgrind or a sanitiser: the pass goes with the parent's reference, inside its own call.
        Ptr<TestParentPass> parent = TestParentPass::Create("Parent");
        // The pointer returned by Create is a temporary that ends with this statement, which
        // leaves the parent's list with the only reference.
        parent->AddChild(Ptr<Pass>(TestPass::Create(PassDescriptor(VQ::Name("Child"))).get()), true);
        ASSERT_EQ(parent->GetChildren().size(), 1u);
        // Called straight through the parent's list entry. Copying that entry into a local pointer
        // first would keep the pass alive and the case would no longer be tested.
        parent->GetChildren()[0]->RemoveFromParent();
        EXPECT_TRUE(parent->GetChildren().empty());
    }

    TEST_F(PassLifeCycleTest, PathsFollowTheirParentsAndStayAsTheyWereWhenASiblingGoes)
    {
        Ptr<TestRootPass> root = TestRootPass::Create("Root");
        Ptr<TestParentPass> left = TestParentPass::Create("Left");
        Ptr<TestParentPass> right = TestParentPass::Create("Right");
        Ptr<TestParentPass> moved = TestParentPass::Create("Moved");
        Ptr<TestPass> leaf = TestPass::Create(PassDescriptor(VQ::Name("Leaf")));
        Ptr<TestPass> sibling = TestPass::Create(PassDescriptor(VQ::Name("Sibling")));
        // The subtree is put together before it is attached to the root, so the paths below have
        // to take in ancestors that arrived after the leaf was linked.
        moved->AddChild(Ptr<Pass>(leaf.get()), true);
        left->AddChild(Ptr<Pass>(moved.get()), true);
        left->AddChild(Ptr<Pass>(sibling.get()), true);
        root->AddChild(Ptr<Pass>(left.get()));
        root->AddChild(Ptr<Pass>(right.get()));
        EXPECT_EQ(leaf->GetPathName(), VQ::Name("Root.Left.Moved.Leaf"));
        EXPECT_EQ(sibling->GetPathName(), VQ::Name("Root.Left.Sibling"));

        // A sibling that goes, and a switch above, leave every other path the name it was.
        const VQ::Name leafPath = leaf->GetPathName();
        // The local pointer keeps the removed sibling alive, so its last path can still be read
        // further down.
        left->RemoveChild(Ptr<Pass>(sibling.get()));
        left->SetEnabled(false);
        EXPECT_EQ(leaf->GetPathName(), leafPath);
        EXPECT_EQ(leaf->GetPathName().GetStringView(), "Root.Left.Moved.Leaf");
        EXPECT_EQ(moved->GetPathName().GetStringView(), "Root.Left.Moved");
        EXPECT_EQ(sibling->GetPathName().GetStringView(), "Root.Left.Sibling") << "an orphan keeps its last path";

        // Moved under another parent, the pass and everything below it are named after the new parent.
        left->RemoveChild(Ptr<Pass>(moved.get()));
        right->AddChild(Ptr<Pass>(moved.get()), true);
        EXPECT_EQ(moved->GetPathName(), VQ::Name("Root.Right.Moved"));
        EXPECT_EQ(leaf->GetPathName(), VQ::Name("Root.Right.Moved.Leaf"));
        // Right is at 1, Moved at 2 and Leaf at 3: the depth is the same as under Left because
        // both parents sit directly below the root.
        EXPECT_EQ(leaf->GetTreeDepth(), 3u);
        // A new child of the same name as a removed one gets the same path again.
        left->AddChild(Ptr<Pass>(sibling.get()), true);
        EXPECT_EQ(sibling->GetPathName(), VQ::Name("Root.Left.Sibling"));
    }

    TEST_F(PassLifeCycleTest, APathIsJoinedWhenAskedForFromTheTreeItIsInThen)
    {
        // Looks a path up by hash and compares the text, so asking does not create the entry.
        // Building a VQ::Name from the path would add it, which is why this test compares string
        // views instead of names.
        const auto interned = [](std::string_view path)
        {
            VQ::NameDictionary& dictionary = VQ::NameDictionary::Instance();
            return dictionary.FindName(dictionary.CalcHash(path)).GetStringView() == path;
        };
        Ptr<TestRootPass> root = TestRootPass::Create("Root");
        Ptr<TestParentPass> left = TestParentPass::Create("Left");
        Ptr<TestParentPass> right = TestParentPass::Create("Right");
        Ptr<TestParentPass> moved = TestParentPass::Create("Moved");
        Ptr<TestPass> leaf = TestPass::Create(PassDescriptor(VQ::Name("Leaf")));
        moved->AddChild(Ptr<Pass>(leaf.get()), true);
        left->AddChild(Ptr<Pass>(moved.get()), true);
        root->AddChild(Ptr<Pass>(left.get()));
        root->AddChild(Ptr<Pass>(right.get()));
        // Has to come before any GetPathName call on this subtree. It also needs the dictionary to
        // hold no such name from elsewhere, and the test above uses the same path.
        EXPECT_FALSE(interned("Root.Left.Moved.Leaf")) << "a path nobody asked for is no name of its own";
        EXPECT_FALSE(interned("Root.Left.Moved"));

        // Moved twice without being asked, the subtree is named after where it is.
        left->RemoveChild(Ptr<Pass>(moved.get()));
        right->AddChild(Ptr<Pass>(moved.get()), true);
        EXPECT_EQ(leaf->GetPathName().GetStringView(), "Root.Right.Moved.Leaf");
        EXPECT_TRUE(interned("Root.Right.Moved.Leaf"));

        // An orphan never asked in the tree still keeps the path it had there, and its children are named after it.
        Ptr<TestParentPass> other = TestParentPass::Create("Other");
        Ptr<TestPass> deep = TestPass::Create(PassDescriptor(VQ::Name("Deep")));
        other->AddChild(Ptr<Pass>(deep.get()), true);
        right->AddChild(Ptr<Pass>(other.get()), true);
        // Nobody has asked for a path in this subtree yet, so the removal must settle it while the
        // parent link still exists. Otherwise the child would be named from Other alone, without
        // Root.Right.
        right->RemoveChild(Ptr<Pass>(other.get()));
        // The child is asked before the orphan itself, so its path has to be joined through a
        // parent that has not been asked either.
        EXPECT_EQ(deep->GetPathName().GetStringView(), "Root.Right.Other.Deep");
        EXPECT_EQ(other->GetPathName().GetStringView(), "Root.Right.Other");
        right->RemoveChild(Ptr<Pass>(moved.get()));

        // Readers on several threads asking at once are given the one path.
        left->AddChild(Ptr<Pass>(moved.get()), true);
        // Sized before the threads start, so the elements do not move and each thread writes only
        // its own. The leaf was last asked for its path under Right, so the readers all meet a
        // path that has changed since.
        std::vector<VQ::Name> seen(4);
        std::vector<std::thread> readers;
        for (VQ::Name& path : seen)
        {
            // The captured reference names the vector element, not the loop variable's storage, so
            // it stays valid after the iteration ends.
            readers.emplace_back([&path, &leaf] { path = leaf->GetPathName(); });
        }
        for (std::thread& reader : readers)
        {
            // Joining makes the written names visible to this thread before they are compared, and
            // a std::thread destroyed while still joinable would terminate the program.
            reader.join();
        }
        for (const VQ::Name& path : seen)
        {
            EXPECT_EQ(path.GetStringView(), "Root.Left.Moved.Leaf");
        }
    }

    TEST_F(PassLifeCycleTest, ViewTagsAndDrawListsComeFromTheNearestPassThatHasThem)
    {
        RenderPipelineDescriptor descriptor;
        descriptor.m_name = "Pipeline";
        descriptor.m_mainViewTag = "MainCamera";
        RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(descriptor);
        Ptr<ParentPass> middle = ParentPass::Create(PassDescriptor(VQ::Name("Middle")));
        Ptr<ParentPass> inner = ParentPass::Create(PassDescriptor(VQ::Name("Inner")));
        Ptr<TestPass> first = TestPass::Create(PassDescriptor(VQ::Name("First")));
        Ptr<TestPass> second = TestPass::Create(PassDescriptor(VQ::Name("Second")));
        pipeline->GetRootPass()->AddChild(Ptr<Pass>(middle.get()), true);
        middle->AddChild(Ptr<Pass>(inner.get()), true);
        inner->AddChild(Ptr<Pass>(first.get()), true);
        inner->AddChild(Ptr<Pass>(second.get()), true);
        // Neither the pass nor Inner or Middle sets a tag, so the search reaches the pipeline and
        // returns its main view tag.
        EXPECT_EQ(first->GetPipelineViewTag(), VQ::Name("MainCamera"));
        // With no parent and no pipeline the search finds nothing, and the tag comes back empty.
        EXPECT_TRUE(TestPass::Create(PassDescriptor(VQ::Name("Alone")))->GetPipelineViewTag().IsEmpty());

        VQ::RHI::DrawListTag tag(3);
        for (TestPass* pass : { first.get(), second.get() })
        {
            // Both siblings claim the same draw list for the same view, which sets up the conflict
            // that the collected map has to resolve.
            pass->SetDrawListTag(tag);
            pass->SetPipelineViewTag(VQ::Name("MainCamera"));
        }
        VQ::RHI::DrawListMask mask;
        VQStd::map<VQ::RHI::DrawListTag, const Pass*> passes;
        // Collects from the root down through two parents. The map keeps one pass per draw list
        // tag, and the first child in order wins, so Second does not replace First.
        pipeline->GetRootPass()->GetViewDrawListInfo(mask, passes, VQ::Name("MainCamera"));
        // Checked before the lookup below, because indexing the map with a missing tag would
        // insert an entry and change its size.
        EXPECT_EQ(passes.size(), 1u);
        EXPECT_EQ(passes[tag], first.get());
        // The bit position is the tag's index: tag 3 sets bit 3 and no other.
        EXPECT_TRUE(mask.test(3));
        EXPECT_EQ(mask.count(), 1u);
    }

    // Depth is compared first and the index among siblings settles ties. First and Second are both
    // at depth 1 and have indices 0 and 1, while Grandchild at depth 2 comes after Second although
    // its parent is First.
    TEST_F(PassLifeCycleTest, SortingFollowsDepthThenIndex)
    {
        Ptr<TestRootPass> root = TestRootPass::Create("Root");
        Ptr<ParentPass> firstChild = ParentPass::Create(PassDescriptor(VQ::Name("First")));
        Ptr<TestPass> secondChild = TestPass::Create(PassDescriptor(VQ::Name("Second")));
        Ptr<TestPass> grandchild = TestPass::Create(PassDescriptor(VQ::Name("Grandchild")));
        root->AddChild(Ptr<Pass>(firstChild.get()));
        root->AddChild(Ptr<Pass>(secondChild.get()));
        firstChild->AddChild(Ptr<Pass>(grandchild.get()), true);

        // Listed out of order, so the expected result cannot come from leaving the input as it
        // was.
        VQStd::vector<Ptr<Pass>> passes = { Ptr<Pass>(grandchild.get()), Ptr<Pass>(secondChild.get()), Ptr<Pass>(root.get()),
            Ptr<Pass>(firstChild.get()) };
        PassUtils::SortPassListAscending(passes);
        std::vector<std::string> names;
        for (const Ptr<Pass>& pass : passes)
        {
            names.push_back(pass->GetName().GetCStr());
        }
        EXPECT_EQ(names, (std::vector<std::string>{ "Root", "First", "Second", "Grandchild" }));
        PassUtils::SortPassListDescending(passes);
        EXPECT_EQ(passes.front().get(), grandchild.get());
        EXPECT_EQ(passes.back().get(), root.get());
    }

    // An untyped query takes the first data found. A typed query also passes over data of another
    // class and keeps looking.
    TEST_F(PassLifeCycleTest, PassDataIsChosenRequestThenTemplateThenDescriptor)
    {
        auto passTemplate = MakeTemplate("T", "TestPass");
        auto rasterData = std::make_shared<RasterPassData>();
        passTemplate->m_passData = rasterData;
        PassRequest request = MakeRequest("P", "T");
        auto plainData = std::make_shared<PassData>();
        // The request carries the base class only. It therefore wins the untyped query but cannot
        // satisfy one for RasterPassData, which falls through to the template's data.
        request.m_passData = plainData;

        PassDescriptor descriptor = MakeDescriptor("P", passTemplate, &request);
        EXPECT_EQ(PassUtils::GetPassDataPtr(descriptor), plainData);
        EXPECT_EQ(PassUtils::GetPassData<RasterPassData>(descriptor), rasterData.get());
        EXPECT_EQ(PassUtils::GetPassData<RenderPassData>(descriptor), rasterData.get()) << "a derived class counts";

        PassDescriptor bare(VQ::Name("Bare"));
        // With no request, template or data of its own, the descriptor yields null for both the
        // untyped and the typed query.
        EXPECT_EQ(PassUtils::GetPassData(bare), nullptr);
        EXPECT_EQ(PassUtils::GetPassData<RasterPassData>(bare), nullptr);
        // A descriptor without data has no mappings to bind, and that counts as success even with
        // a null second argument.
        EXPECT_TRUE(PassUtils::BindDataMappingsToSrg(bare, nullptr));

        VQStd::vector<PipelineGlobalConnection> connections;
        PassUtils::ExtractPipelineGlobalConnections(nullptr, connections);
        // Only the null pass handed to the connection extraction is reported. The null results and
        // the null argument before it raised nothing.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Pointer is NULL, you can't dereference!" });
    }
} // namespace RpiTest

namespace RpiTest
{
    TEST(PassPipelineLifeTest, PassesThatOutliveTheirPipelineForgetIt)
    {
        VqTest::Rhi::TestRhiEnvironment rhi;
        VqTest::RecordingTrace trace;
        // Declared outside the inner block so that both passes outlive the pipeline, and after the
        // RHI environment so that they are released before it.
        Ptr<ParentPass> root;
        Ptr<TestPass> child = TestPass::Create(PassDescriptor(VQ::Name("Child")));
        {
            RenderPipelineDescriptor descriptor;
            descriptor.m_name = "Pipeline";
            RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(descriptor);
            root = pipeline->GetRootPass();
            root->AddChild(Ptr<Pass>(child.get()), true);
            EXPECT_EQ(child->GetRenderPipeline(), pipeline.get());
        }
        // The pipeline pointer went out of scope with the block. Both passes must now read null
        // and not a dangling pointer, so the clearing has to reach the root's children too.
        EXPECT_EQ(root->GetRenderPipeline(), nullptr);
        EXPECT_EQ(child->GetRenderPipeline(), nullptr);
        EXPECT_EQ(child->GetPassTree(), nullptr);
        // Taking the tree apart must still work with no pipeline behind it. The child survives
        // through the local pointer and ends as an orphan.
        root->RemoveChildren(true);
        EXPECT_EQ(child->GetPassState(), PassState::Orphaned);
    }
} // namespace RpiTest
