/*
 * Exercises a parent pass as keeper of its children: insertion, removal and lookup, forwarding of
 * switches and pipelines, fallbacks while disabled, summed query results, subpass merging, refusal
 * of cycles, and builds during which the child list changes. Most tests assemble a small tree by
 * hand and then read the children's state back; those that need connections, merging or build
 * counts run the build step first. Refused calls are observed twice, through the recorded messages
 * and through a tree that stayed as it was. Passes are reference counted, so whether a test keeps
 * its own Ptr decides if a removed child can still be examined.
 */
#include <Tests/RPI/PassTestFixture.h>

#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Tests/Support/Deadline.h>

namespace RpiTest
{
    namespace
    {
        class ParentPassTest : public ::testing::Test
        {
        protected:
            Ptr<TestPass> Child(const char* name) { return TestPass::Create(PassDescriptor(VQ::Name(name))); }

            // Pairs the name at each list position with the index the child itself stores. The two
            // are kept separately, so a stale index after an insert or removal shows up as a
            // mismatch.
            std::vector<std::pair<std::string, uint32_t>> ChildrenOf(const ParentPass& parent)
            {
                std::vector<std::pair<std::string, uint32_t>> children;
                for (const Ptr<Pass>& child : parent.GetChildren())
                {
                    children.emplace_back(child->GetName().GetCStr(), child->GetChildIndex());
                }
                return children;
            }

            VqTest::Rhi::TestRhiEnvironment m_rhi;
            VqTest::RecordingTrace m_trace;
        };
    } // namespace

    TEST_F(ParentPassTest, InsertAndRemoveKeepTheChildIndicesInStep)
    {
        Ptr<TestParentPass> parent = TestParentPass::Create("Parent");
        parent->AddChild(Ptr<Pass>(Child("A").get()), true);
        parent->AddChild(Ptr<Pass>(Child("C").get()), true);
        // B takes index 1 and pushes C from 1 to 2. D then goes in at 3, which equals the count
        // and is therefore still a valid position.
        EXPECT_TRUE(parent->InsertChild(Ptr<Pass>(Child("B").get()), 1u));
        EXPECT_TRUE(parent->InsertChild(Ptr<Pass>(Child("D").get()), 3u)) << "the child count appends";
        EXPECT_EQ(ChildrenOf(*parent),
            (std::vector<std::pair<std::string, uint32_t>>{ { "A", 0 }, { "B", 1 }, { "C", 2 }, { "D", 3 } }));

        // With four children, 4 would be the last valid position, so 5 is refused. The
        // default-made index of the next call is refused with the same message.
        EXPECT_FALSE(parent->InsertChild(Ptr<Pass>(Child("E").get()), 5u));
        EXPECT_FALSE(parent->InsertChild(Ptr<Pass>(Child("F").get()), ChildPassIndex{}));
        // Position 0 is valid here, so the refusal comes from A already having a parent, hence the
        // different third message.
        EXPECT_FALSE(parent->InsertChild(parent->FindChildPass(VQ::Name("A")), 0u));
        EXPECT_EQ(m_trace.Asserts(),
            (std::vector<std::string>{ "Can't insert a child pass with invalid position", "Can't insert a child pass with invalid position",
                "Can't add Pass that already has a parent. Remove the Pass from it's parent before adding it to another Pass." }));

        // This reference keeps B alive after the parent has dropped it, so that its state and
        // parent can still be read.
        Ptr<Pass> middle = parent->FindChildPass(VQ::Name("B"));
        parent->RemoveChild(middle);
        EXPECT_EQ(ChildrenOf(*parent), (std::vector<std::pair<std::string, uint32_t>>{ { "A", 0 }, { "C", 1 }, { "D", 2 } }));
        EXPECT_EQ(middle->GetPassState(), PassState::Orphaned);
        EXPECT_EQ(middle->GetParent(), nullptr);
    }

    TEST_F(ParentPassTest, ChildrenAreAddedOnlyOnceAndOutsideABuildWithAWarning)
    {
        Ptr<TestRootPass> root = TestRootPass::Create("Root");
        Ptr<TestParentPass> parent = TestParentPass::Create("Parent");
        root->AddChild(Ptr<Pass>(parent.get())); // the hierarchy root may take children at any time
        EXPECT_TRUE(m_trace.Warnings().empty());
        Ptr<TestPass> child = Child("Child");
        // Unlike the calls in the other tests, this one does not pass true as second argument, and
        // the parent is not the hierarchy root, so the warning is raised.
        parent->AddChild(Ptr<Pass>(child.get()));
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "PassSystem: Do not add child passes outside of build phase" });
        EXPECT_EQ(parent->GetChildren().size(), 1u) << "the child is still added";

        // The root may take children at any time, but this child already has a parent. It stays
        // where it is, and the one assert comes from this call.
        root->AddChild(Ptr<Pass>(child.get()));
        EXPECT_EQ(root->GetChildren().size(), 1u);
        EXPECT_EQ(child->GetParent(), parent.get());
        EXPECT_EQ(m_trace.Asserts().size(), 1u);
    }

    TEST_F(ParentPassTest, ChildrenAreFoundByOwnNameAndDrawListsDepthFirst)
    {
        Ptr<TestParentPass> parent = TestParentPass::Create("Parent");
        Ptr<TestParentPass> nested = TestParentPass::Create("Nested");
        Ptr<TestPass> grandchild = Child("Grandchild");
        Ptr<TestPass> later = Child("Later");
        parent->AddChild(Ptr<Pass>(nested.get()), true);
        nested->AddChild(Ptr<Pass>(grandchild.get()), true);
        parent->AddChild(Ptr<Pass>(later.get()), true);

        // A lookup by name covers direct children alone: "Grandchild" sits one level deeper and is
        // not found, nor does a path match.
        EXPECT_EQ(parent->FindChildPass(VQ::Name("Nested")).get(), nested.get());
        EXPECT_EQ(parent->FindChildPass(VQ::Name("Grandchild")), nullptr);
        EXPECT_EQ(parent->FindChildPass(VQ::Name("Parent.Nested")), nullptr) << "the name, not the path";
        EXPECT_TRUE(parent->FindChildPassIndex(VQ::Name("Missing")).IsNull());
        EXPECT_EQ(parent->FindChildPassIndex(VQ::Name("Later")).m_index, 1u);

        // Two passes carry tag 5. The search goes down into Nested before it moves on to Later, so
        // the grandchild wins although Later is closer to the parent. Tag 6 is on no pass and
        // gives null.
        const VQ::RHI::DrawListTag tag(5);
        grandchild->SetDrawListTag(tag);
        later->SetDrawListTag(tag);
        EXPECT_EQ(parent->FindPass(tag), grandchild.get());
        EXPECT_EQ(parent->FindPass(VQ::RHI::DrawListTag(6)), nullptr);
    }

    TEST_F(ParentPassTest, SwitchesReachEveryChild)
    {
        Ptr<TestParentPass> parent = TestParentPass::Create("Parent");
        Ptr<TestPass> child = Child("Child");
        parent->AddChild(Ptr<Pass>(child.get()), true);
        // The child is already in place when the switches are set, as it is the call itself that
        // passes the value down.
        parent->SetTimestampQueryEnabled(true);
        parent->SetPipelineStatisticsQueryEnabled(true);
        EXPECT_TRUE(child->IsTimestampQueryEnabled());
        EXPECT_TRUE(child->IsPipelineStatisticsQueryEnabled());

        RenderPipelineDescriptor descriptor;
        descriptor.m_name = "Pipeline";
        RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(descriptor);
        parent->SetRenderPipeline(pipeline.get());
        EXPECT_EQ(child->GetRenderPipeline(), pipeline.get());
        // The pipeline has not been added to a scene, so the child receives the pipeline but no
        // scene with it.
        EXPECT_EQ(child->GetScene(), nullptr);

        // The same pipeline again does not reach the children.
        child->SetRenderPipeline(nullptr);
        parent->SetRenderPipeline(pipeline.get());
        EXPECT_EQ(child->GetRenderPipeline(), nullptr);
        // The parent is no pass of the pipeline's tree: it lets go of the pipeline, which goes first.
        parent->SetRenderPipeline(nullptr);
    }

    TEST_F(ParentPassTest, ADisabledParentLeavesItsChildrenAloneAndForwardsItsFallbacks)
    {
        auto parentTemplate = MakeTemplate("ParentT", "ParentPass");
        parentTemplate->m_slots = { MakeSlot("In", PassSlotType::Input), MakeSlot("Out", PassSlotType::Output) };
        parentTemplate->m_imageAttachments = { MakeImage("Source", 4, 4) };
        // While enabled, the parent's "Out" shows what the child's "Out" is bound to, and its "In"
        // shows the parent's own "Source".
        parentTemplate->m_connections = { MakeConnection("In", "This", "Source"), MakeConnection("Out", "Child", "Out") };
        // Names the pair used while the parent is disabled: "Out" then takes over what is on "In",
        // that is "Source" in place of the child's "Image".
        PassFallbackConnection fallback;
        fallback.m_inputSlotName = VQ::Name("In");
        fallback.m_outputSlotName = VQ::Name("Out");
        parentTemplate->m_fallbackConnections = { fallback };
        auto childTemplate = MakeTemplate("ChildT", "TestPass");
        childTemplate->m_slots = { MakeSlot("Out", PassSlotType::Output) };
        childTemplate->m_imageAttachments = { MakeImage("Image", 2, 2) };
        childTemplate->m_connections = { MakeConnection("Out", "This", "Image") };

        Ptr<TestRootPass> root = TestRootPass::Create("Root");
        Ptr<TestParentPass> parent = TestParentPass::Create(MakeDescriptor("Parent", parentTemplate));
        Ptr<TestPass> child = TestPass::Create(MakeDescriptor("Child", childTemplate));
        root->AddChild(Ptr<Pass>(parent.get()));
        parent->AddChild(Ptr<Pass>(child.get()), true);
        BuildAndInitialize(*root);
        PassAttachmentBinding* childOut = child->FindAttachmentBinding(VQ::Name("Out"));
        // Establishes the starting point: without the link to the child in place, the change to
        // the fallback below would prove nothing.
        EXPECT_EQ(parent->FindAttachmentBinding(VQ::Name("Out"))->m_attachment, childOut->m_attachment);

        parent->SetEnabled(false);
        // The marker serves as a probe. It is planted as the child's original attachment, so an
        // update that reached the child would replace the bound attachment with it.
        Ptr<PassAttachment> marker = new PassAttachment(MakeImage("Marker", 1, 1));
        marker->ComputePathName(VQ::Name("Elsewhere"));
        childOut->m_originalAttachment = marker; // a child update would pick this up
        // The update starts at the root, so it is the walk down the tree that meets the disabled
        // parent.
        root->UpdateConnectedBindings();
        EXPECT_NE(childOut->m_attachment, marker) << "the children are not visited";
        EXPECT_EQ(parent->FindAttachmentBinding(VQ::Name("Out"))->m_attachment, parent->FindAttachmentBinding(VQ::Name("In"))->m_attachment);
    }
} // namespace RpiTest

namespace RpiTest
{
    namespace
    {
        //! A pass that reports fixed query results.
        class MeasuredPass final : public Pass
        {
        public:
            VQ_CLASS_ALLOCATOR(MeasuredPass, VQ::SystemAllocator)
            static Ptr<MeasuredPass> Create(const char* name, uint64_t vertices) { return new MeasuredPass(name, vertices); }

        private:
            MeasuredPass(const char* name, uint64_t vertices)
                : Pass(PassDescriptor(VQ::Name(name)))
                , m_vertices(vertices)
            {
            }
            // The vertex count differs per pass while the compute count is fixed at 1, so in a
            // parent's sum the latter equals the number of measured children.
            PipelineStatisticsResult GetPipelineStatisticsResultInternal() const override
            {
                PipelineStatisticsResult result;
                result.m_vertexCount = m_vertices;
                result.m_computeShaderInvocationCount = 1;
                return result;
            }
            // Begins at tick 10 and ends at tick 30, a duration of 20.
            TimestampResult GetTimestampResultInternal() const override { return TimestampResult(10, 30, VQ::RHI::HardwareQueueClass::Graphics); }

            uint64_t m_vertices;
        };
    } // namespace

    TEST(ParentPassQueryTest, AParentSumsItsChildrensStatisticsAndTimesNothingItself)
    {
        VqTest::Rhi::TestRhiEnvironment rhi;
        VqTest::RecordingTrace trace;
        Ptr<TestParentPass> parent = TestParentPass::Create("Parent");
        // A parent without children reports zeros, so the sums below start from nothing.
        EXPECT_EQ(parent->GetLatestPipelineStatisticsResult().m_vertexCount, 0u);
        parent->AddChild(Ptr<Pass>(MeasuredPass::Create("A", 3).get()), true);
        parent->AddChild(Ptr<Pass>(MeasuredPass::Create("B", 4).get()), true);
        const PipelineStatisticsResult sum = parent->GetLatestPipelineStatisticsResult();
        // 3 from A plus 4 from B; the compute count of 1 from each gives 2.
        EXPECT_EQ(sum.m_vertexCount, 7u);
        EXPECT_EQ(sum.m_computeShaderInvocationCount, 2u);
        // Durations are not added up: the two children report 20 ticks each, yet the parent shows
        // 0 and not 40.
        EXPECT_EQ(parent->GetLatestTimestampResult().GetDurationInTicks(), 0u);
        EXPECT_EQ(parent->GetChildren()[0]->GetLatestTimestampResult().GetDurationInTicks(), 20u);
    }
} // namespace RpiTest

#include <Lumora/RPI.Public/Pass/ComputePass.h>
#include <Lumora/RPI.Public/Pass/RasterPass.h>

namespace RpiTest
{
    namespace
    {
        //! Root > pipeline root > Merger(A, Nested(B, Empty), C): render passes with one render target each, but Empty.
        class SubpassMergeTest : public ::testing::Test
        {
        protected:
            // Merging is asked for in three places: here from the test RHI, in Build through the
            // pipeline descriptor, and in Merging through the pass data. This one is set before a
            // test body creates its pipeline.
            void SetUp() override { m_rhi.System().m_canMergeSubpasses = true; }

            // With withSlot false the result has no slots, images or connections, which yields a
            // raster pass without any binding to render to.
            std::shared_ptr<PassTemplate> RenderTemplate(const char* name, bool withSlot = true)
            {
                auto passTemplate = MakeTemplate(name, "RasterPass");
                if (withSlot)
                {
                    passTemplate->m_slots = { MakeSlot("Color", PassSlotType::Output) };
                    passTemplate->m_imageAttachments = { MakeImage("Image", 8, 8) };
                    passTemplate->m_connections = { MakeConnection("Color", "This", "Image") };
                }
                return passTemplate;
            }

            // The request to merge travels in the template's pass data, so it is in place when the
            // pass is created. The returned Ptr takes its own reference before the temporary one
            // ends with its statement.
            Ptr<ParentPass> Merging(const char* name)
            {
                auto passTemplate = MakeTemplate(name, "ParentPass");
                auto data = std::make_shared<PassData>();
                data->m_mergeChildrenAsSubpasses = true;
                passTemplate->m_passData = data;
                Ptr<ParentPass> parent = TestParentPass::Create(MakeDescriptor(name, passTemplate)).get();
                return parent;
            }

            // Puts Merger below the pipeline's root and Nested inside Merger at index 1. Children
            // { A, C } therefore become A, Nested, C. At least one child must be given, since
            // position 1 is past the end of an empty list.
            void Build(const std::vector<Ptr<Pass>>& children, const std::vector<Ptr<Pass>>& nestedChildren)
            {
                RenderPipelineDescriptor descriptor;
                descriptor.m_name = "Pipeline";
                descriptor.m_allowSubpassMerging = true;
                m_pipeline = RenderPipeline::CreateRenderPipeline(descriptor);
                // The root is built once by itself, before the passes under test are added.
                BuildAndInitialize(*m_pipeline->GetRootPass());
                m_merger = Merging("Merger");
                m_nested = Merging("Nested");
                m_pipeline->GetRootPass()->AddChild(Ptr<Pass>(m_merger.get()), true);
                for (const Ptr<Pass>& child : children)
                {
                    m_merger->AddChild(child, true);
                }
                m_merger->InsertChild(Ptr<Pass>(m_nested.get()), 1u);
                for (const Ptr<Pass>& child : nestedChildren)
                {
                    m_nested->AddChild(child, true);
                }
                // The root has been built already. It is reset so that the second build starts
                // afresh and takes in the subtree added since.
                m_pipeline->GetRootPass()->Reset();
                BuildAndInitialize(*m_pipeline->GetRootPass());
            }

            // Members are destroyed in reverse order, so the passes and the pipeline go before the
            // trace and the test RHI.
            VqTest::Rhi::TestRhiEnvironment m_rhi;
            VqTest::RecordingTrace m_trace;
            RenderPipelinePtr m_pipeline;
            Ptr<ParentPass> m_merger;
            Ptr<ParentPass> m_nested;
        };
    } // namespace

    TEST_F(SubpassMergeTest, OnlyTheOutermostParentMergesAndSubpassesAreNumberedInChildOrder)
    {
        Ptr<RasterPass> a = RasterPass::Create(MakeDescriptor("A", RenderTemplate("AT")));
        Ptr<RasterPass> b = RasterPass::Create(MakeDescriptor("B", RenderTemplate("BT")));
        Ptr<RasterPass> empty = RasterPass::Create(MakeDescriptor("Empty", RenderTemplate("ET", false)));
        Ptr<RasterPass> c = RasterPass::Create(MakeDescriptor("C", RenderTemplate("CT")));
        // Read depth first, the tree gives A, B, Empty, C. Empty has no bindings and is passed
        // over, which leaves indices 0, 1 and 2 and a subpass count of 3.
        Build({ Ptr<Pass>(a.get()), Ptr<Pass>(c.get()) }, { Ptr<Pass>(b.get()), Ptr<Pass>(empty.get()) });

        EXPECT_TRUE(m_merger->IsMergeChildrenAsSubpasses()) << (m_trace.Errors().empty() ? "" : m_trace.Errors()[0]);
        // Nested asked for merging as well, but its parent merges already. B is therefore numbered
        // within Merger's sequence and does not start again at 0.
        EXPECT_FALSE(m_nested->IsMergeChildrenAsSubpasses());
        EXPECT_EQ(a->GetRenderAttachmentConfiguration().m_subpassIndex, 0u);
        EXPECT_EQ(b->GetRenderAttachmentConfiguration().m_subpassIndex, 1u);
        EXPECT_EQ(c->GetRenderAttachmentConfiguration().m_subpassIndex, 2u) << "a pass without bindings takes no index";
        EXPECT_EQ(c->GetRenderAttachmentConfiguration().m_renderAttachmentLayout.m_subpassCount, 3u);
        // The group is identified by the path name of the parent that does the merging.
        EXPECT_EQ(a->GetSubpassGroupId(), m_merger->GetPathName());
    }

    TEST_F(SubpassMergeTest, AChildThatCannotBeASubpassSwitchesMergingOff)
    {
        Ptr<RasterPass> a = RasterPass::Create(MakeDescriptor("A", RenderTemplate("AT")));
        Ptr<TestPass> plain = TestPass::Create(PassDescriptor(VQ::Name("Plain")));
        // Plain is a TestPass, not a raster pass, and that one child is enough to switch merging
        // off for the whole parent. Nested is present too, without children.
        Build({ Ptr<Pass>(a.get()), Ptr<Pass>(plain.get()) }, {});
        EXPECT_FALSE(m_merger->IsMergeChildrenAsSubpasses());
        // Falling back to separate passes is an accepted outcome, so it leaves no error behind.
        EXPECT_TRUE(m_trace.Errors().empty());
    }
} // namespace RpiTest

namespace RpiTest
{
    TEST(ParentPassCycleTest, APassOrAnAncestorIsRefusedAsItsOwnChild)
    {
        VqTest::Rhi::TestRhiEnvironment rhi;
        VqTest::RecordingTrace trace;
        // Taken, the loop would leave every walk along the tree without end.
        const VqTest::Deadline deadline("adding a pass below itself");
        Ptr<TestParentPass> top = TestParentPass::Create("Top");
        Ptr<TestParentPass> middle = TestParentPass::Create("Middle");
        top->AddChild(Ptr<Pass>(middle.get()), true);
        // Top is Middle's parent, so this would close a loop over two levels; the next call tries
        // the shortest loop, a pass below itself.
        middle->AddChild(Ptr<Pass>(top.get()), true);
        top->AddChild(Ptr<Pass>(top.get()), true);
        // Both positions are valid ones, 0 in the empty Middle and 1 at the end of Top's single
        // child, so the cycle check is what refuses them.
        EXPECT_FALSE(middle->InsertChild(Ptr<Pass>(top.get()), 0u));
        EXPECT_FALSE(top->InsertChild(Ptr<Pass>(top.get()), 1u));
        // One message for each refused call: two through AddChild and two through InsertChild.
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>(4, "Can't add a Pass as a child of itself or of a Pass below it."));
        EXPECT_EQ(top->GetParent(), nullptr);
        EXPECT_TRUE(middle->GetChildren().empty());
        ASSERT_EQ(top->GetChildren().size(), 1u);
        EXPECT_EQ(top->GetChildren()[0].get(), middle.get());
        // An unchanged path shows that the refused calls did not place Top below another pass.
        EXPECT_EQ(top->GetPathName(), VQ::Name("Top"));
    }
} // namespace RpiTest

namespace RpiTest
{
    namespace
    {
        //! A pass whose build changes its parent's children: it leaves the parent, or gives it a new child after it.
        class ReshapingPass final : public TestPass
        {
        public:
            VQ_CLASS_ALLOCATOR(ReshapingPass, VQ::SystemAllocator)
            enum class Change
            {
                LeaveParent,
                AddSibling,
                LeaveParentWithTheOneBefore
            };
            static Ptr<ReshapingPass> Create(const char* name, Change change) { return new ReshapingPass(name, change); }

            // Set during the build in the AddSibling case and null otherwise. The reference lets
            // the test read how often the new child was built.
            Ptr<TestPass> m_added;

        private:
            ReshapingPass(const char* name, Change change)
                : TestPass(PassDescriptor(VQ::Name(name)))
                , m_change(change)
            {
            }
            // Runs in the middle of the parent's walk over its children, which is what makes the
            // changes below interesting. The parent is needed for each of them, so a pass that
            // leaves does so as its last step.
            void BuildInternal() override
            {
                TestPass::BuildInternal();
                if (m_change == Change::LeaveParentWithTheOneBefore)
                {
                    // Needs a sibling in front: at index 0 the subtraction would not give a valid
                    // position. With Before at 0 and this pass at 1, Before is removed and this
                    // pass moves to 0.
                    GetParent()->RemoveChild(GetParent()->GetChildren()[GetChildIndex() - 1]);
                }
                if (m_change != Change::AddSibling)
                {
                    // The parent may have held the last reference, so no member is touched after
                    // this call; the function returns at once.
                    RemoveFromParent();
                    return;
                }
                m_added = TestPass::Create(PassDescriptor(VQ::Name("Added")));
                // Added at the end of the list, hence behind After, at a place the walk has yet to
                // reach.
                GetParent()->AddChild(Ptr<Pass>(m_added.get()), true);
            }

            Change m_change;
        };
    } // namespace

    TEST(ParentPassWalkTest, AChildThatChangesItsSiblingsWhileBuiltSkipsNoneOfThem)
    {
        struct Case
        {
            ReshapingPass::Change m_change;
            std::vector<std::string> m_childrenAfter;
        };
        // After starts at index 2. It moves to 1 when Reshaper leaves and to 0 when Before goes
        // too, so a walk that simply went on from 1 to 2 would miss it in both cases.
        const Case cases[] = {
            { ReshapingPass::Change::LeaveParent, { "Before", "After" } },
            { ReshapingPass::Change::AddSibling, { "Before", "Reshaper", "After", "Added" } },
            // The walk's place moves back by two: the one after is not left out all the same.
            { ReshapingPass::Change::LeaveParentWithTheOneBefore, { "After" } },
        };
        for (const Case& test : cases)
        {
            // Each case gets a fresh environment, trace and tree, so build counts start anew.
            VqTest::Rhi::TestRhiEnvironment rhi;
            VqTest::RecordingTrace trace;
            Ptr<TestParentPass> parent = TestParentPass::Create("Parent");
            Ptr<TestPass> before = TestPass::Create(PassDescriptor(VQ::Name("Before")));
            Ptr<TestPass> after = TestPass::Create(PassDescriptor(VQ::Name("After")));
            parent->AddChild(Ptr<Pass>(before.get()), true);
            // One that leaves is held by its parent alone, so it goes while its own build runs.
            Ptr<ReshapingPass> reshaper = ReshapingPass::Create("Reshaper", test.m_change);
            parent->AddChild(Ptr<Pass>(reshaper.get()), true);
            parent->AddChild(Ptr<Pass>(after.get()), true);
            if (test.m_change != ReshapingPass::Change::AddSibling)
            {
                reshaper = nullptr;
            }

            // The parent has no parent of its own here and acts as the top of the tree being
            // built.
            BuildAndInitialize(*parent);

            std::vector<std::string> children;
            for (const Ptr<Pass>& child : parent->GetChildren())
            {
                children.emplace_back(child->GetName().GetCStr());
                // The name has just been appended, so the size less one is this child's position
                // in the list.
                EXPECT_EQ(child->GetChildIndex(), children.size() - 1);
            }
            EXPECT_EQ(children, test.m_childrenAfter);
            // Before comes first in the walk, so it has been built once even in the case where it
            // is removed afterwards. The local reference keeps it readable.
            EXPECT_EQ(before->m_builds, 1);
            EXPECT_EQ(after->m_builds, 1) << "the child after the one that changed the list is built";
            // Non-null in the AddSibling case alone, as the reference was dropped above in the
            // other two.
            if (reshaper)
            {
                ASSERT_TRUE(reshaper->m_added);
                EXPECT_EQ(reshaper->m_added->m_builds, 1) << "a child added while building is built";
            }
        }
    }
} // namespace RpiTest
