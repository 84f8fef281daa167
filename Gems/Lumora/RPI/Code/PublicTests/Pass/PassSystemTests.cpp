/*
 * Tests a pass system from start to shutdown: queued builds and removals, frames of pipelines, the
 * expansion of templates into children, leak reports and the connections between passes. Tests on
 * the fixture get a system that is already running and is shut down after them, while those of the
 * life suite declare their own, so that they can restart it or let two overlap. The usual path is
 * to create a pass or pipeline, add it, process the queued changes, then call FrameUpdate and
 * FrameEnd as a pair and compare pass states, child names and the messages caught by the trace.
 * Since the trace gathers messages over a whole test, one that provokes a message on purpose
 * clears it before it goes on to expect silence.
 */
#include "PassSystemTestFixture.h"
#include <Common/SmallStack.h>
#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/LifecycleMatrix.h>
#include <RHI/TestFrameGraphBuilders.h>

#include <Lumora/RPI.Public/Pass/PassFilter.h>
#include <Lumora/RPI.Public/RenderPipeline.h>

#include <Lumora/RPI.Reflect/Pass/SlowClearPassData.h>

#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/FrameGraphBuilder.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace RpiTest
{
    namespace
    {
        using NullFrameGraphBuilder = VqTest::Rhi::NullFrameGraphBuilder;

        // Only the name is set, and the rest of the descriptor keeps its defaults. The caller owns
        // the result: the pass system is handed a raw pointer and keeps no reference, so a
        // pipeline added directly lives only as long as the pointer returned here or a copy of it.
        RenderPipelinePtr MakePipeline(const char* name)
        {
            RenderPipelineDescriptor descriptor;
            descriptor.m_name = name;
            return RenderPipeline::CreateRenderPipeline(descriptor);
        }

        //! "ProducerT": a pass whose output "Out" is an 8 x 8 image of its own.
        std::shared_ptr<PassTemplate> MakeProducerTemplate()
        {
            std::shared_ptr<PassTemplate> producer = MakeTemplate("ProducerT", "TestPass");
            producer->m_slots = { MakeSlot("Out", PassSlotType::Output) };
            // The connection in the next statement refers to this attachment by the name Image,
            // with This standing for the pass itself. Rename one and the other has to follow, or
            // Out has no image for a connected input to read.
            producer->m_imageAttachments = { MakeImage("Image", 8, 8) };
            producer->m_connections = { MakeConnection("Out", "This", "Image") };
            return producer;
        }

        //! "ConsumerT": a pass with one input, "In".
        std::shared_ptr<PassTemplate> MakeConsumerTemplate()
        {
            // No connection is part of the template, so that a test can choose where In reads
            // from: a sibling named in the request, a pipeline global, or a pass given to
            // ChangeConnection at run time.
            std::shared_ptr<PassTemplate> consumer = MakeTemplate("ConsumerT", "TestPass");
            consumer->m_slots = { MakeSlot("In", PassSlotType::Input) };
            return consumer;
        }

        //! A pass that runs a function of the test when it begins its frame.
        class FrameHookPass : public TestPass
        {
        public:
            VQ_CLASS_ALLOCATOR(FrameHookPass, VQ::SystemAllocator)

            static Ptr<FrameHookPass> Create(const char* name, std::function<void()> onFrameBegin)
            {
                // Only the frame-begin function is taken here; a test that needs the other one
                // sets the public m_onFrameEnd afterwards. An empty function is accepted too, and
                // the pass then serves only for its m_frameBegins count.
                Ptr<FrameHookPass> pass = new FrameHookPass(PassDescriptor(VQ::Name(name)));
                pass->m_onFrameBegin = std::move(onFrameBegin);
                return pass;
            }

        protected:
            using TestPass::TestPass;
            void FrameBeginInternal(FramePrepareParams params) override
            {
                // The base goes first, so its own part of the frame begin is done before the
                // test's function runs, which may shut the system down or change the pipelines.
                // The check matters because calling an empty std::function throws.
                TestPass::FrameBeginInternal(params);
                if (m_onFrameBegin)
                {
                    m_onFrameBegin();
                }
            }

            void FrameEndInternal() override
            {
                // Same order as at frame begin. Neither override touches a member once its
                // function has returned, which keeps a function that shuts the system down from
                // pulling the pass away under code that still has work to do.
                TestPass::FrameEndInternal();
                if (m_onFrameEnd)
                {
                    m_onFrameEnd();
                }
            }

        public:
            //! Run when the pass ends its frame.
            std::function<void()> m_onFrameEnd;

        private:
            // Runs at each frame begin, not just the first. A function that should act once needs
            // a flag of its own, as the one that changes the scene's pipelines has.
            std::function<void()> m_onFrameBegin;
        };

        // Names come back in child order, so comparing the whole vector checks which children
        // exist, their order and the absence of extra ones in a single step. The strings are
        // copies and outlive the children.
        std::vector<std::string> ChildNames(const ParentPass& parent)
        {
            std::vector<std::string> names;
            for (const Ptr<Pass>& child : parent.GetChildren())
            {
                names.push_back(child->GetName().GetCStr());
            }
            return names;
        }
    } // namespace

    TEST_F(PassSystemTest, InitLeavesOneRootWithThePipelineLessParentUnderIt)
    {
        EXPECT_EQ(PassSystemInterface::Get(), &m_passSystem);
        EXPECT_EQ(m_passSystem.GetState(), PassSystemState::Idle);
        const Ptr<ParentPass>& root = m_passSystem.GetRootPass();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(ChildNames(*root), std::vector<std::string>{ "PassesWithoutPipeline" });
        EXPECT_TRUE(root->IsPartOfHierarchy());
        EXPECT_EQ(m_passSystem.GetPassesWithoutPipeline()->GetPassState(), PassState::Idle);
        // The two are the root and PassesWithoutPipeline. This is the baseline of the life tests
        // further down, where any other number after Init means that a pass from elsewhere was
        // counted.
        EXPECT_EQ(m_passSystem.GetLivePassCount(), 2u);
        // Templates and direct creation in these tests name ParentPass as the class, so its
        // creator has to exist right after Init, with no registration by the test.
        EXPECT_TRUE(m_passSystem.HasCreatorForClass(VQ::Name("ParentPass")));
        EXPECT_TRUE(m_trace.Errors().empty());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(PassSystemTest, APassQueuedBeforeTheFrameIsBuiltBeforeAnyPipelineRenders)
    {
        auto passTemplate = MakeTemplate("T", "ParentPass");
        Ptr<Pass> pass = AddPass(passTemplate, "Mine");
        ASSERT_NE(pass, nullptr);
        EXPECT_EQ(pass->GetPathName(), VQ::Name("Root.PassesWithoutPipeline.Mine"));
        // AddPass has only queued the work, so the pass is in some state before Idle. The test
        // never processes the queues itself: it is FrameUpdate that must build the pass before
        // beginning its frame.
        EXPECT_NE(pass->GetPassState(), PassState::Idle);

        NullFrameGraphBuilder builder;
        m_passSystem.FrameUpdate(builder);
        EXPECT_EQ(m_passSystem.GetState(), PassSystemState::Rendering);
        EXPECT_EQ(pass->GetPassState(), PassState::Rendering);
        // FrameUpdate leaves both the system and the pass in Rendering, and only FrameEnd brings
        // them back to Idle, so the two calls belong together.
        m_passSystem.FrameEnd();
        EXPECT_EQ(m_passSystem.GetState(), PassSystemState::Idle);
        EXPECT_EQ(pass->GetPassState(), PassState::Idle);
    }

    TEST_F(PassSystemTest, PipelinesRenderInTheOrderTheyWereAdded)
    {
        RenderPipelinePtr first = MakePipeline("First");
        RenderPipelinePtr second = MakePipeline("Second");
        m_passSystem.AddRenderPipeline(first.get());
        m_passSystem.AddRenderPipeline(second.get());
        // The pipeline-less parent keeps the first place because Init put it there. The pipelines
        // follow in the order of their addition.
        EXPECT_EQ(ChildNames(*m_passSystem.GetRootPass()), (std::vector<std::string>{ "PassesWithoutPipeline", "First", "Second" }));
        // A pipeline has a pass tree of its own, apart from that of the pass system. Processing it
        // here builds the pipeline's root pass, which is then Idle before the frame begins.
        first->GetPassTree().ProcessQueuedChanges();
        second->GetPassTree().ProcessQueuedChanges();
        EXPECT_EQ(first->GetRootPass()->GetPassState(), PassState::Idle);

        NullFrameGraphBuilder builder;
        m_passSystem.FrameUpdate(builder);
        EXPECT_EQ(first->GetRootPass()->GetPassState(), PassState::Rendering);
        EXPECT_EQ(second->GetRootPass()->GetPassState(), PassState::Rendering);
        m_passSystem.FrameEnd();

        // Removing the first pipeline must leave the second in place. The root pass that comes out
        // is not destroyed, since the pipeline still holds it, and so its Orphaned state can be
        // read afterwards.
        m_passSystem.RemoveRenderPipeline(first.get());
        EXPECT_EQ(ChildNames(*m_passSystem.GetRootPass()), (std::vector<std::string>{ "PassesWithoutPipeline", "Second" }));
        EXPECT_EQ(first->GetRootPass()->GetPassState(), PassState::Orphaned);
        m_passSystem.RemoveRenderPipeline(second.get());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(PassSystemTest, APipelineAddedTwiceIsRefusedTheSecondTimeAndRendersOnceAFrame)
    {
        RenderPipelinePtr pipeline = MakePipeline("Twice");
        int begins = 0;
        Ptr<FrameHookPass> hook = FrameHookPass::Create("Hook", [&begins] { ++begins; });
        // The hook sits under the pipeline's root pass, so its count tells how often the pipeline
        // as a whole began a frame.
        pipeline->GetRootPass()->AddChild(Ptr<Pass>(hook.get()), false);
        m_passSystem.AddRenderPipeline(pipeline.get());
        m_passSystem.AddRenderPipeline(pipeline.get());
        // The repeated call is reported and otherwise has no effect: there is one child named
        // Twice, and the single frame below gives one begin where a doubled list entry would give
        // two.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "PassSystem::AddRenderPipeline: pipeline [Twice] is already added" });
        EXPECT_EQ(ChildNames(*m_passSystem.GetRootPass()), (std::vector<std::string>{ "PassesWithoutPipeline", "Twice" }));
        pipeline->GetPassTree().ProcessQueuedChanges();

        NullFrameGraphBuilder builder;
        m_passSystem.FrameUpdate(builder);
        m_passSystem.FrameEnd();
        EXPECT_EQ(begins, 1);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{}) << "the pipeline began its frame twice";
        m_passSystem.RemoveRenderPipeline(pipeline.get());
    }

    TEST_F(PassSystemTest, APassGivenAPipelineAfterItWasQueuedIsLeftToThePipeline)
    {
        RenderPipelinePtr pipeline = MakePipeline("Pipeline");
        Ptr<Pass> pass = m_passSystem.CreatePassFromClass(VQ::Name("ParentPass"), VQ::Name("Late"));
        ASSERT_NE(pass, nullptr);
        // At creation the pass had no pipeline and so went into the queue of the pass system's own
        // tree. When that queue is processed, the pipeline set in the meantime decides: the pass
        // is handed to the pipeline's tree, stays in Reset and ends up last in that tree's build
        // list.
        pass->SetRenderPipeline(pipeline.get());
        m_passSystem.ProcessQueuedChanges();
        EXPECT_EQ(pass->GetPassState(), PassState::Reset) << "not built by the pass system's own tree";
        EXPECT_EQ(pipeline->GetPassTree().m_buildPassList.back().get(), pass.get());
        // The pipeline's tree is never processed here, so the pass is still waiting in its build
        // list. Clearing the queues takes it out before the pipeline goes.
        pipeline->GetPassTree().ClearQueues();
    }

    TEST_F(PassSystemTest, QueueingTheRootDoesNothingAndANullPassIsReported)
    {
        Pass* root = m_passSystem.GetRootPass().get();
        // The root is a special case for all three queues: it is ignored without a message, so
        // code that queues whatever pass it was given need not test for the root first.
        m_passSystem.QueueForBuild(root);
        m_passSystem.QueueForRemoval(root);
        m_passSystem.QueueForInitialization(root);
        EXPECT_TRUE(m_trace.Asserts().empty());
        // Each of the three functions checks for null and reports under its own name, which is why
        // the expected messages appear in the order of the calls.
        m_passSystem.QueueForBuild(nullptr);
        m_passSystem.QueueForRemoval(nullptr);
        m_passSystem.QueueForInitialization(nullptr);
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Queuing nullptr pass in PassSystem::QueueForBuild",
                                         "Queuing nullptr pass in PassSystem::QueueForRemoval",
                                         "Queuing nullptr pass in PassSystem::QueueForInitialization" }));
        // Processing after the ignored and refused calls shows that they left no entry behind:
        // there is no null to follow, and the pipeline-less parent is still Idle.
        m_passSystem.ProcessQueuedChanges();
        EXPECT_EQ(m_passSystem.GetPassesWithoutPipeline()->GetPassState(), PassState::Idle);
    }

    TEST_F(PassSystemTest, FrameStatisticsCountPassesAndDrawItems)
    {
        NullFrameGraphBuilder builder;
        m_passSystem.FrameUpdate(builder);
        // The reports of 10 and 4 add up to a total of 14, while the peak keeps the larger single
        // report, 10, and not the sum. Both are read after FrameEnd, so the end of a frame must
        // not clear them.
        m_passSystem.IncrementFrameDrawItemCount(10);
        m_passSystem.IncrementFrameDrawItemCount(4);
        m_passSystem.IncrementFrameRenderPassCount();
        m_passSystem.FrameEnd();
        const FramePassStatistics stats = m_passSystem.GetFrameStatistics();
        EXPECT_EQ(stats.m_drawItemTotal, 14u);
        EXPECT_EQ(stats.m_drawItemPeak, 10u);
        EXPECT_EQ(stats.m_renderPassCount, 1u);
        // The counters are reset when the next frame begins. That is why the total was still 14
        // after the last FrameEnd and is 0 here, before anything is reported in the new frame.
        m_passSystem.FrameUpdate(builder);
        EXPECT_EQ(m_passSystem.GetFrameStatistics().m_drawItemTotal, 0u);
        m_passSystem.FrameEnd();
    }

    TEST_F(PassSystemTest, TemplateChildrenAreCreatedOnceWithClearPassesFirst)
    {
        auto clearTemplate = MakeTemplate("SlowClearPassTemplate", "ParentPass");
        // Clear passes are made from the template of this name, and their slot ClearInputOutput is
        // the one that gets connected to the slot to be cleared. The library of the test starts
        // without it, so both names have to match exactly.
        clearTemplate->m_slots = { MakeSlot("ClearInputOutput", PassSlotType::InputOutput) };
        ASSERT_TRUE(m_passSystem.AddPassTemplate(clearTemplate->m_name, clearTemplate));
        auto childTemplate = MakeTemplate("ChildT", "ParentPass");
        ASSERT_TRUE(m_passSystem.AddPassTemplate(childTemplate->m_name, childTemplate));

        auto parentTemplate = MakeTemplate("ParentT", "ParentPass");
        PassSlot depth = MakeSlot("Depth", PassSlotType::Input, VQ::RHI::ScopeAttachmentUsage::DepthStencil);
        // Only the stencil part of Depth asks for a clear, and that is enough for a clear pass to
        // be made. The clear value holds depth 0.25 and stencil 7, which sets it apart from the
        // colour used for the other slot.
        depth.m_loadStoreAction.m_loadActionStencil = VQ::RHI::AttachmentLoadAction::Clear;
        depth.m_loadStoreAction.m_clearValue = VQ::RHI::ClearValue::CreateDepthStencil(0.25f, 7);
        PassSlot color = MakeSlot("Color", PassSlotType::InputOutput, VQ::RHI::ScopeAttachmentUsage::RenderTarget, true);
        color.m_loadStoreAction.m_clearValue = VQ::RHI::ClearValue::CreateVector4Float(1.0f, 0.0f, 0.0f, 1.0f);
        // Of the four slots only Color and Depth get a clear pass: Kept asks for no clear, and Out
        // is a pure output. Color is listed before Depth, yet the expected children start with
        // Clear.Depth, so clear passes stand in the reverse of the slot order.
        parentTemplate->m_slots = { color, depth,
            MakeSlot("Kept", PassSlotType::Input), MakeSlot("Out", PassSlotType::Output, VQ::RHI::ScopeAttachmentUsage::RenderTarget, true) };
        // Broken names a template that the library does not have. It sits between two good
        // requests to show that a failure is reported and skipped, and that the requests after it
        // are still carried out.
        parentTemplate->m_passRequests = { MakeRequest("First", "ChildT"), MakeRequest("Broken", "NoSuchTemplate"), MakeRequest("Second", "ChildT") };
        Ptr<Pass> parent = AddPass(parentTemplate, "Parent");
        m_passSystem.ProcessQueuedChanges();

        ParentPass* asParent = parent->AsParent();
        ASSERT_NE(asParent, nullptr);
        EXPECT_EQ(ChildNames(*asParent), (std::vector<std::string>{ "Clear.Depth", "Clear.Color", "First", "Second" }));
        EXPECT_EQ(CountErrors("FAILED TO CREATE PASS [Broken]"), 1u);
        const Ptr<Pass> clear = asParent->FindChildPass(VQ::Name("Clear.Depth"));
        const SlowClearPassData* depthData = VQ::RttiCast<SlowClearPassData>(clear->GetPassData().get());
        const SlowClearPassData* colorData = VQ::RttiCast<SlowClearPassData>(asParent->FindChildPass(VQ::Name("Clear.Color"))->GetPassData().get());
        ASSERT_NE(depthData, nullptr);
        ASSERT_NE(colorData, nullptr);
        // The two values differ on purpose. If the clear passes shared one data object, the value
        // written last would show up in both, and one of these comparisons would fail.
        EXPECT_EQ(depthData->m_clearValue, depth.m_loadStoreAction.m_clearValue) << "each clear pass keeps its own slot's value";
        EXPECT_EQ(colorData->m_clearValue, color.m_loadStoreAction.m_clearValue);
        const PassAttachmentBinding* clearSlot = clear->FindAttachmentBinding(VQ::Name("ClearInputOutput"));
        ASSERT_NE(clearSlot, nullptr);
        // Addresses are compared here: the clear pass has to point at the parent's binding itself,
        // not at one that merely has the same name.
        EXPECT_EQ(clearSlot->m_connectedBinding, asParent->FindAttachmentBinding(VQ::Name("Depth")));

        // A rebuild keeps the same children.
        Pass* first = asParent->FindChildPass(VQ::Name("First")).get();
        // The second build must find the children already made, 2 clear passes and 2 from
        // requests, and add none, so the count stays 4. Comparing the address of First tells a
        // child that was kept from one that was made again under the same name.
        parent->QueueForBuildAndInitialization();
        m_passSystem.ProcessQueuedChanges();
        EXPECT_EQ(asParent->GetChildren().size(), 4u);
        EXPECT_EQ(asParent->FindChildPass(VQ::Name("First")).get(), first);
        EXPECT_EQ(first->GetPassState(), PassState::Idle);
    }

    TEST_F(PassSystemTest, ATemplateThatRequestsItselfOrItsParentIsRefusedAtBuild)
    {
        auto leafTemplate = MakeTemplate("LeafT", "ParentPass");
        ASSERT_TRUE(m_passSystem.AddPassTemplate(leafTemplate->m_name, leafTemplate));
        auto loopTemplate = MakeTemplate("LoopT", "ParentPass");
        // LoopT requests itself directly. The request for LeafT after it is a valid one and shows
        // that just the offending request is dropped, not the whole list of children.
        loopTemplate->m_passRequests = { MakeRequest("Again", "LoopT"), MakeRequest("Leaf", "LeafT") };
        auto aTemplate = MakeTemplate("AT", "ParentPass");
        aTemplate->m_passRequests = { MakeRequest("B", "BT") };
        auto bTemplate = MakeTemplate("BT", "ParentPass");
        // AT and BT form the longer loop: A creates B, and B would create A again. A check against
        // the pass's own template alone would miss it, as BT and AT differ, so the templates of
        // the parents have to be looked at as well.
        bTemplate->m_passRequests = { MakeRequest("BackToA", "AT"), MakeRequest("Leaf", "LeafT") };
        ASSERT_TRUE(m_passSystem.AddPassTemplate(bTemplate->m_name, bTemplate));
        Ptr<Pass> loop = AddPass(loopTemplate, "Loop");
        Ptr<Pass> a = AddPass(aTemplate, "A");
        ASSERT_TRUE(loop && a);

        // The statement of ASSERT_EXIT runs in a child process, so a runaway recursion ends that
        // process and not the test run. Nothing it builds is visible here, which is why the same
        // processing is repeated afterwards for the checks.
        ASSERT_EXIT(VqTest::ExitAfterRunningOnSmallStack([&] { m_passSystem.ProcessQueuedChanges(); }), testing::ExitedWithCode(0), "")
            << "the build recursed until the stack ran out";
        m_passSystem.ProcessQueuedChanges();

        // Loop keeps Leaf and loses Again. A keeps B, because the loop closes only one level
        // further down, where B keeps Leaf and loses BackToA.
        EXPECT_EQ(ChildNames(*loop->AsParent()), std::vector<std::string>{ "Leaf" });
        ASSERT_EQ(ChildNames(*a->AsParent()), std::vector<std::string>{ "B" });
        EXPECT_EQ(ChildNames(*a->AsParent()->FindChildPass(VQ::Name("B"))->AsParent()), std::vector<std::string>{ "Leaf" });
        EXPECT_EQ(CountErrors("Pass [Root.PassesWithoutPipeline.Loop] does not create [Again]: its template [LoopT] is the template of "
                              "[Root.PassesWithoutPipeline.Loop], which would request it again without end."),
            1u);
        EXPECT_EQ(CountErrors("Pass [Root.PassesWithoutPipeline.A.B] does not create [BackToA]: its template [AT] is the template of "
                              "[Root.PassesWithoutPipeline.A]"),
            1u);
        // Each loop is reported once, at the request that closes it, and the valid requests add no
        // error of their own.
        EXPECT_EQ(m_trace.Errors().size(), 2u);
    }

    TEST_F(PassSystemTest, ATemplateThatWouldCreateTooManyOrTooDeeplyNestedPassesIsRefusedAtBuild)
    {
        // Each level of "Fan" requests the next one twice: 2^20 passes at the bottom. Each level of
        // "Deep" requests the next one once, 100 levels down.
        const auto addLevels = [this](const char* name, int levels, int requestsPerLevel)
        {
            // The levels are built from the deepest up to 0, so every template that a level asks
            // for is in the library before the pass of level 0 is made.
            for (int level = levels; level >= 0; --level)
            {
                auto levelTemplate = MakeTemplate((name + std::to_string(level)).c_str(), "ParentPass");
                // The deepest level gets no requests, which ends the chain. With 20 levels and 2
                // requests each, the passes below level 0 would number 2 + 4 + ... + 2^20 =
                // 2097150.
                for (int i = 0; level < levels && i < requestsPerLevel; ++i)
                {
                    levelTemplate->m_passRequests.push_back(
                        MakeRequest(("Child" + std::to_string(i)).c_str(), (name + std::to_string(level + 1)).c_str()));
                }
                // The lower levels are only registered. Level 0 goes through AddPass, which
                // registers its template as well and creates the one pass from which the build
                // would unfold the rest.
                if (level > 0)
                {
                    EXPECT_TRUE(m_passSystem.AddPassTemplate(levelTemplate->m_name, levelTemplate));
                    continue;
                }
                return AddPass(levelTemplate, name);
            }
            // For a count of zero or more the loop returns at level 0, so this is reached only
            // with a negative count. It has the same type as the other return, as the deduced
            // return type of the lambda requires.
            return Ptr<Pass>();
        };
        // Each tree breaks one limit only. Fan has far more than 16384 passes but is 20 levels
        // deep, below the 64 allowed; Deep has just 100 passes but goes deeper than 64 levels.
        // Neither error can therefore hide the absence of the other.
        Ptr<Pass> fan = addLevels("Fan", 20, 2);
        Ptr<Pass> deep = addLevels("Deep", 100, 1);
        ASSERT_TRUE(fan && deep);

        ASSERT_EXIT(VqTest::ExitAfterRunningOnSmallStack([&] { m_passSystem.ProcessQueuedChanges(); }), testing::ExitedWithCode(0), "")
            << "the build did not end in time or ran out of stack";
        m_passSystem.ProcessQueuedChanges();

        // The refusal covers the whole set of children: the tree is not filled up to the limit and
        // then cut off, so the parents are left empty.
        EXPECT_TRUE(fan->AsParent()->GetChildren().empty());
        EXPECT_TRUE(deep->AsParent()->GetChildren().empty());
        EXPECT_EQ(CountErrors("Pass [Root.PassesWithoutPipeline.Fan] does not create its children: its template [Fan0] would create more "
                              "than 16384 passes."),
            1u);
        EXPECT_EQ(CountErrors("Pass [Root.PassesWithoutPipeline.Deep] does not create its children: the requests of its template [Deep0] "
                              "nest deeper than 64 levels."),
            1u);
        EXPECT_EQ(m_trace.Errors().size(), 2u) << ::testing::PrintToString(m_trace.Errors());
    }

    TEST_F(PassSystemTest, FiltersFindLivePassesThroughTheLibrary)
    {
        auto passTemplate = MakeTemplate("T", "ParentPass");
        Ptr<Pass> a = AddPass(passTemplate, "A");
        Ptr<Pass> b = AddPass(passTemplate, "B");
        m_passSystem.ProcessQueuedChanges();
        // The filter takes a scene, and the cast gives the null pointer that type, which a bare
        // nullptr would not have. With no scene named, passes that belong to no pipeline can
        // match.
        EXPECT_EQ(m_passSystem.FindFirstPass(PassFilter::CreateWithPassName(VQ::Name("B"), static_cast<const Scene*>(nullptr))), b.get());
        // The full path of this pass is Root.PassesWithoutPipeline.A. The filter gives only Root
        // and A, so the names have to occur in that order along the parents, but parents in
        // between may be left out.
        EXPECT_EQ(m_passSystem.FindFirstPass(PassFilter::CreateWithPassHierarchy(VQStd::vector<VQ::Name>{ VQ::Name("Root"), VQ::Name("A") })),
            a.get());
        EXPECT_EQ(m_passSystem.FindFirstPass(PassFilter::CreateWithPassName(VQ::Name("C"), static_cast<const Scene*>(nullptr))), nullptr);
        int visited = 0;
        // The returned value steers the walk. Going on after each match is what lets the count
        // reach 2, for A and B, both made from template T.
        m_passSystem.ForEachPass(PassFilter::CreateWithTemplateName(VQ::Name("T"), static_cast<const Scene*>(nullptr)), [&visited](Pass*) {
            ++visited;
            return PassFilterExecutionFlow::ContinueVisiting;
        });
        EXPECT_EQ(visited, 2);
    }

    TEST_F(PassSystemTest, TheHierarchyPrintoutIsFramedAndThePassesPrintNothing)
    {
        AddPass(MakeTemplate("T", "ParentPass"), "Printed");
        m_passSystem.ProcessQueuedChanges();
        m_passSystem.DebugPrintPassHierarchy();
        EXPECT_EQ(m_trace.Printfs(), (std::vector<std::string>{ "PassSystem: \n------- PASS HIERARCHY -------\n",
                                         "PassSystem: \n------------------------------\n" }));
    }

    TEST_F(PassSystemTest, TemplateLoadHandlersRunWhenTemplatesAreInitialised)
    {
        int calls = 0;
        VQ::EventHandler<> handler([&calls]() { ++calls; });
        m_passSystem.ConnectEvent(handler);
        // Init already ran in SetUp, before the handler was connected, so the one call counted
        // here comes from this explicit initialisation.
        m_passSystem.InitPassTemplates();
        EXPECT_EQ(calls, 1);
    }

    TEST(PassSystemLifeTest, ShutdownReportsPassesStillHeldAndUnregisters)
    {
        VqTest::Rhi::TestRhiEnvironment rhi;
        VqTest::RecordingTrace trace;
        PassSystem passSystem;
        // Called before Init on purpose: the call is answered with a message, and the system can
        // still be started normally afterwards.
        passSystem.InitPassTemplates();
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "PassSystem::Init() need to be called" });
        passSystem.Init();
        // This reference is the one thing that outlives Shutdown. The system lets go of its root
        // and of the pipeline-less parent itself, so the report speaks of 1 pass and not of 3.
        Ptr<Pass> held = passSystem.CreatePassFromClass(VQ::Name("ParentPass"), VQ::Name("Held"));
        passSystem.Shutdown();
        EXPECT_EQ(trace.Asserts().back(), "Pass leaking has occurred! There are 1 passes that have not been deleted.\n");
        EXPECT_EQ(PassSystemInterface::Get(), nullptr);
        EXPECT_EQ(passSystem.GetRootPass(), nullptr);
        // The pass is destroyed here while no pass system is registered, so its destruction must
        // not depend on finding one.
        held = nullptr;
    }

    // A pass leaves whatever pass system runs when it goes, which need not be the one it joined: one made while none
    // ran, or kept past a Shutdown, must neither hide a pass the system is leaking nor be reported as leaked by it.
    TEST(PassSystemLifeTest, OnlyThePassesOfItsOwnLifeCountAsLiveOrLeaked)
    {
        VqTest::Rhi::TestRhiEnvironment rhi;
        VqTest::RecordingTrace trace;
        const std::vector<std::string> oneLeaked{ "Pass leaking has occurred! There are 1 passes that have not been deleted.\n" };
        Ptr<ParentPass> madeBeforeAnySystem = ParentPass::Create(PassDescriptor(VQ::Name("Early")));
        PassSystem passSystem;
        passSystem.Init();
        // The pass was made while no system was registered, so it was never counted. Taking it off
        // the count on destruction would leave 1 in place of 2, and a real leak of one pass would
        // then go unreported.
        madeBeforeAnySystem = nullptr;
        EXPECT_EQ(passSystem.GetLivePassCount(), 2u) << "the root and the passes without pipeline";
        Ptr<Pass> keptPastShutdown = passSystem.CreatePassFromClass(VQ::Name("ParentPass"), VQ::Name("Kept"));
        passSystem.Shutdown();
        EXPECT_EQ(trace.Asserts(), oneLeaked);

        // The same system started again, and then another one: the kept pass belongs to neither.
        trace.Clear();
        // Starting the same object again begins a new life. Kept is still alive from the previous
        // one, yet the count starts at 2 and not 3, so it is not enough to tell passes apart by
        // the system object that made them.
        passSystem.Init();
        EXPECT_EQ(passSystem.GetLivePassCount(), 2u);
        // Now the pass from the earlier life goes while the new one is running. The count must not
        // fall to 1, which would hide the pass named KeptAgain at the next Shutdown.
        keptPastShutdown = nullptr;
        EXPECT_EQ(passSystem.GetLivePassCount(), 2u);
        Ptr<Pass> keptAgain = passSystem.CreatePassFromClass(VQ::Name("ParentPass"), VQ::Name("KeptAgain"));
        passSystem.Shutdown();
        EXPECT_EQ(trace.Asserts(), oneLeaked);

        trace.Clear();
        PassSystem another;
        another.Init();
        // KeptAgain was made by the other system object and goes while this one is registered. The
        // count stays 2, and the Shutdown below has nothing to report.
        keptAgain = nullptr;
        EXPECT_EQ(another.GetLivePassCount(), 2u);
        another.Shutdown();
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
    }

    // The frame holds the passes it walks: shut down from inside it, the system lets them go once the frame is done
    // with them, and its Shutdown reports them as still held then.
    TEST(PassSystemLifeTest, AShutdownFromInsideAFrameLetsTheFrameFinishWithThePassesItWalks)
    {
        VqTest::Rhi::TestRhiEnvironment rhi;
        VqTest::RecordingTrace trace;
        // The first round shuts down from the hook's frame begin, inside FrameUpdate, the second
        // from its frame end, inside FrameEnd, so both walks over the passes are interrupted once.
        for (const bool inFrameEnd : { false, true })
        {
            SCOPED_TRACE(inFrameEnd ? "frame end" : "frame begin");
            trace.Clear();
            PassSystem passSystem;
            passSystem.Init();
            int shutdowns = 0;
            const auto shutDown = [&passSystem, &shutdowns]
            {
                ++shutdowns;
                passSystem.Shutdown();
            };
            // Exactly one of the two functions is set in a round, so the shutdown happens once.
            // The explicit std::function gives the conditional its type, to which the lambda is
            // converted.
            Ptr<FrameHookPass> hook = FrameHookPass::Create("Hook", inFrameEnd ? std::function<void()>() : shutDown);
            if (inFrameEnd)
            {
                hook->m_onFrameEnd = shutDown;
            }
            passSystem.AddPassWithoutPipeline(Ptr<Pass>(hook.get()));
            passSystem.ProcessQueuedChanges();
            // From here the test holds no reference to the hook. That it is still counted as held
            // during Shutdown is then due to the frame alone.
            hook = nullptr;
            NullFrameGraphBuilder builder;
            passSystem.FrameUpdate(builder);
            // In the first round the system is already shut down when this call is made, so
            // FrameEnd has to cope with having no root and no registration.
            passSystem.FrameEnd();
            EXPECT_EQ(shutdowns, 1);
            EXPECT_EQ(passSystem.GetRootPass(), nullptr);
            EXPECT_EQ(PassSystemInterface::Get(), nullptr);
            // Three passes exist at that moment: the root, the pipeline-less parent and the hook.
            // The root is not among those reported, which leaves 2.
            EXPECT_EQ(trace.Asserts(),
                std::vector<std::string>{ "Pass leaking has occurred! There are 2 passes that have not been deleted.\n" })
                << "the pipeline-less parent and its pass, both in their frame";

            trace.Clear();
            // A shutdown from inside a frame must leave the object fit for use: it starts, runs a
            // frame and stops once more without a single report.
            passSystem.Init();
            passSystem.FrameUpdate(builder);
            passSystem.FrameEnd();
            passSystem.Shutdown();
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
        }
    }

    TEST(PassSystemLifeTest, APipelineStillAddedAtShutdownIsNotFramedAfterTheNextInit)
    {
        VqTest::Rhi::TestRhiEnvironment rhi;
        VqTest::RecordingTrace trace;
        PassSystem passSystem;
        passSystem.Init();
        RenderPipelinePtr pipeline = MakePipeline("Left");
        passSystem.AddRenderPipeline(pipeline.get());
        pipeline->GetPassTree().ProcessQueuedChanges();
        // The pipeline is left in the system's list on purpose. It still holds its passes at this
        // point, so the test does not compare the assert messages.
        passSystem.Shutdown();
        // With no pass system registered, nothing can take the pipeline off its list any more.
        pipeline = nullptr;

        passSystem.Init();
        NullFrameGraphBuilder builder;
        // If the list had survived the restart, this frame would walk to the destroyed pipeline.
        // The root's children are checked as well, since the pipeline's root pass must not come
        // back either.
        passSystem.FrameUpdate(builder);
        passSystem.FrameEnd();
        EXPECT_EQ(ChildNames(*passSystem.GetRootPass()), std::vector<std::string>{ "PassesWithoutPipeline" });
        passSystem.Shutdown();
    }

    // Added directly (not through a scene) and destroyed without being removed: the list holds no reference, so the
    // next frames must neither reach the gone pipeline nor keep its passes under the root.
    TEST(PassSystemLifeTest, APipelineDestroyedWhileAddedLeavesTheFrameAndTheHierarchy)
    {
        VqTest::Rhi::TestRhiEnvironment rhi;
        VqTest::RecordingTrace trace;
        PassSystem passSystem;
        passSystem.Init();
        RenderPipelinePtr kept = MakePipeline("Kept");
        RenderPipelinePtr gone = MakePipeline("Gone");
        // The pipeline that will vanish is added first, so the walk meets its entry before the
        // live one and has to get past it to frame Kept.
        passSystem.AddRenderPipeline(gone.get());
        passSystem.AddRenderPipeline(kept.get());
        gone->GetPassTree().ProcessQueuedChanges();
        kept->GetPassTree().ProcessQueuedChanges();
        // Holding the root pass separately keeps it alive after its pipeline is destroyed. It can
        // then be asked whether it is still part of the hierarchy, and its leaving the root cannot
        // be explained by its own destruction.
        const Ptr<ParentPass> goneRoot = gone->GetRootPass();
        gone = nullptr;

        NullFrameGraphBuilder builder;
        // The first frame has to deal with the entry of the destroyed pipeline, and the second
        // shows that the list and the hierarchy are still in order afterwards.
        for (int frame = 0; frame < 2; ++frame)
        {
            passSystem.FrameUpdate(builder);
            passSystem.FrameEnd();
        }
        EXPECT_EQ(ChildNames(*passSystem.GetRootPass()), (std::vector<std::string>{ "PassesWithoutPipeline", "Kept" }));
        EXPECT_FALSE(goneRoot->IsPartOfHierarchy());
        EXPECT_EQ(kept->GetRootPass()->GetPassState(), PassState::Idle) << "the pipeline still added is framed as before";
        passSystem.RemoveRenderPipeline(kept.get());
        EXPECT_EQ(ChildNames(*passSystem.GetRootPass()), std::vector<std::string>{ "PassesWithoutPipeline" });
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
        kept = nullptr;
        passSystem.Shutdown();
    }

    // Before Init there is no root to hang a pipeline's passes from: listed then, the pipeline would be framed outside
    // the hierarchy after Init, and framed from freed memory once it is let go.
    TEST(PassSystemLifeTest, OnlyAStartedSystemTakesPipelines)
    {
        VqTest::Rhi::TestRhiEnvironment rhi;
        VqTest::RecordingTrace trace;
        PassSystem passSystem;
        RenderPipelinePtr pipeline = MakePipeline("Early");
        int frames = 0;
        Ptr<FrameHookPass> hook = FrameHookPass::Create("Hook", [&frames] { ++frames; });
        pipeline->GetRootPass()->AddChild(Ptr<Pass>(hook.get()), false);
        // The hook is built before the pipeline is offered to the system. When its count is 0
        // later on, the cause is that the pipeline was not listed, and not that the hook was unfit
        // for a frame.
        pipeline->GetPassTree().ProcessQueuedChanges();
        hook = nullptr;
        passSystem.AddRenderPipeline(pipeline.get());
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "PassSystem::Init() need to be called" });

        trace.Clear();
        passSystem.Init();
        NullFrameGraphBuilder builder;
        // The system runs frames both while the refused pipeline is alive and after it is gone.
        // The first would show as a count above 0, and the second would reach into the destroyed
        // pipeline.
        passSystem.FrameUpdate(builder);
        passSystem.FrameEnd();
        EXPECT_EQ(frames, 0) << "the refused pipeline is not framed";
        pipeline = nullptr;
        passSystem.FrameUpdate(builder);
        passSystem.FrameEnd();
        EXPECT_EQ(ChildNames(*passSystem.GetRootPass()), std::vector<std::string>{ "PassesWithoutPipeline" });
        passSystem.Shutdown();
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
    }

    // A removal without an addition before it (never added, removed twice, or added to a system since restarted)
    // has nothing to take out: the pipeline added afterwards renders as one added the first time.
    TEST(PassSystemLifeTest, APipelineRemovedWithoutBeingAddedRendersOnceAdded)
    {
        VqTest::Rhi::TestRhiEnvironment rhi;
        VqTest::RecordingTrace trace;
        // A: add, R: remove, S: restart the system.
        for (const char* sequence : { "RA", "ARRA", "ASRA" })
        {
            SCOPED_TRACE(sequence);
            PassSystem passSystem;
            passSystem.Init();
            RenderPipelinePtr pipeline = MakePipeline("P");
            int frames = 0;
            Ptr<FrameHookPass> hook = FrameHookPass::Create("Hook", [&frames] { ++frames; });
            pipeline->GetRootPass()->AddChild(Ptr<Pass>(hook.get()), false);
            hook = nullptr;
            // The letters run from left to right. ASRA, for instance, adds the pipeline, restarts
            // the system, removes a pipeline that the restarted system does not list, and adds it.
            // All three sequences end with an addition, so the pipeline is listed once when the
            // frame comes.
            for (const char* step = sequence; *step; ++step)
            {
                switch (*step)
                {
                case 'A': passSystem.AddRenderPipeline(pipeline.get()); break;
                case 'R': passSystem.RemoveRenderPipeline(pipeline.get()); break;
                default:
                    passSystem.Shutdown();
                    // Reported there: the pipeline's passes are still held across the restart.
                    trace.Clear();
                    passSystem.Init();
                    break;
                }
            }
            // The pipeline's tree is processed after the last step only, so a mark that a needless
            // removal had left on its passes would still be there to spoil the frame below.
            pipeline->GetPassTree().ProcessQueuedChanges();
            NullFrameGraphBuilder builder;
            passSystem.FrameUpdate(builder);
            passSystem.FrameEnd();
            EXPECT_EQ(pipeline->GetRootPass()->GetPassState(), PassState::Idle);
            EXPECT_EQ(frames, 1);
            EXPECT_EQ(ChildNames(*passSystem.GetRootPass()), (std::vector<std::string>{ "PassesWithoutPipeline", "P" }));
            passSystem.RemoveRenderPipeline(pipeline.get());
            EXPECT_EQ(ChildNames(*passSystem.GetRootPass()), std::vector<std::string>{ "PassesWithoutPipeline" });
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
            // The pipeline goes before Shutdown so that its passes are not counted as still held.
            // Clearing the trace then gives the next sequence an empty start.
            pipeline = nullptr;
            passSystem.Shutdown();
            trace.Clear();
        }
    }

    TEST(PassSystemLifeTest, ASecondSystemBuildsNoTreeUntilTheFirstIsGone)
    {
        VqTest::Rhi::TestRhiEnvironment rhi;
        VqTest::RecordingTrace trace;
        PassSystem first;
        first.Init();
        PassSystem second;
        // Only one system can be registered at a time. The second Init is reported and gives up
        // before it builds a root, and the first system must go on framing its own tree as if
        // nothing had happened.
        second.Init();
        EXPECT_EQ(trace.Asserts().size(), 1u) << "the refused registration is reported";
        EXPECT_EQ(second.GetRootPass(), nullptr);
        EXPECT_EQ(PassSystemInterface::Get(), &first);
        NullFrameGraphBuilder builder;
        first.FrameUpdate(builder);
        first.FrameEnd();
        EXPECT_EQ(ChildNames(*first.GetRootPass()), std::vector<std::string>{ "PassesWithoutPipeline" });

        first.Shutdown();
        // A refused Init does not spoil the object: once the first system has unregistered, the
        // same call on the same object succeeds.
        second.Init();
        EXPECT_EQ(PassSystemInterface::Get(), &second) << "the start after the first is gone registers";
        ASSERT_NE(second.GetRootPass(), nullptr);
        EXPECT_EQ(ChildNames(*second.GetRootPass()), std::vector<std::string>{ "PassesWithoutPipeline" });
        second.Shutdown();
        // Still the one message from the refused start, so neither shutdown nor the second start
        // added a report.
        EXPECT_EQ(trace.Asserts().size(), 1u);
    }

    TEST(PassSystemLifeTest, LifecycleMatrixKeepsTheTreeItsPipelinesHangFromAndNoRegistrationOfADestroyedSystem)
    {
        VqTest::Rhi::TestRhiEnvironment rhi;
        VqTest::RecordingTrace trace;
        //! A pass system with a pipeline under its root, which goes before the system does.
        struct SystemWithPipeline
        {
            ~SystemWithPipeline()
            {
                // Members are still alive while the destructor body runs, so the pipeline can be
                // taken off the system here. It is null if stop ran last or start was never
                // called, and then there is nothing to remove.
                if (m_pipeline)
                {
                    m_system.RemoveRenderPipeline(m_pipeline.get());
                }
            }
            // The order of these two members matters: they are destroyed in reverse, so the
            // pipeline goes while the system still exists.
            PassSystem m_system;
            RenderPipelinePtr m_pipeline;
        };
        VqTest::LifecycleCalls<SystemWithPipeline> calls;
        calls.make = [] { return std::make_unique<SystemWithPipeline>(); };
        calls.start = [](SystemWithPipeline& owned)
        {
            owned.m_system.Init();
            // A repeated start finds the pipeline and does not make another, so the tree it hangs
            // from has to be the one that was there before. The result tells whether this system
            // is the registered one, which is also false when another system holds that place.
            if (!owned.m_pipeline)
            {
                owned.m_pipeline = MakePipeline("Kept");
                owned.m_system.AddRenderPipeline(owned.m_pipeline.get());
            }
            return PassSystemInterface::Get() == &owned.m_system;
        };
        calls.stop = [](SystemWithPipeline& owned)
        {
            // The pipeline goes before Shutdown, so its passes are not held at that point. Setting
            // the pointer to null lets stop be repeated and makes the next start create a new
            // pipeline.
            if (owned.m_pipeline)
            {
                owned.m_system.RemoveRenderPipeline(owned.m_pipeline.get());
                owned.m_pipeline = nullptr;
            }
            owned.m_system.Shutdown();
        };
        // Puts the state into a text that can be compared. A started system that is registered
        // gives "registered, root PassesWithoutPipeline Kept", and one without a root and without
        // a registration gives "not registered, root none".
        calls.state = [](SystemWithPipeline& owned)
        {
            const Ptr<ParentPass>& root = owned.m_system.GetRootPass();
            std::string children;
            if (root)
            {
                for (const std::string& name : ChildNames(*root))
                {
                    children += " " + name;
                }
            }
            return std::string(PassSystemInterface::Get() == &owned.m_system ? "registered" : "not registered") + ", root" +
                (root ? children : std::string(" none"));
        };
        VqTest::RunLifecycleMatrix(calls);
        // Checked once the matrix has returned, as the interface must not go on pointing to one of
        // the systems it made.
        EXPECT_EQ(PassSystemInterface::Get(), nullptr) << "a destroyed pass system stayed registered";
    }

    TEST(PassSystemLifeTest, CallbackMatrixOverTheTemplateLoadHandlers)
    {
        VqTest::Rhi::TestRhiEnvironment rhi;
        VqTest::RecordingTrace trace;
        struct InitialisedSystem
        {
            // The constructor starts the system and the destructor stops it, so an object made for
            // the matrix is running for its whole life and a handler can be connected at any time.
            InitialisedSystem() { m_system.Init(); }
            ~InitialisedSystem() { m_system.Shutdown(); }
            PassSystem m_system;
        };
        VqTest::CallbackCalls<InitialisedSystem> calls;
        calls.make = [] { return std::make_unique<InitialisedSystem>(); };
        calls.subscribe = [](InitialisedSystem& owned, std::function<void()> callback) -> VqTest::CallbackCalls<InitialisedSystem>::Token
        {
            auto handler = std::make_shared<VQ::EventHandler<>>([callback = std::move(callback)]() { callback(); });
            owned.m_system.ConnectEvent(*handler);
            // The token hides the type of the handler but shares its ownership through the
            // aliasing constructor of shared_ptr. The handler lives as long as some copy of the
            // token does, and dropping the last one destroys it.
            return std::shared_ptr<void>(handler, handler.get());
        };
        // Init has already raised the event once in the constructor, before a handler could be
        // connected. Initialising the templates again raises it as often as the matrix wants.
        calls.trigger = [](InitialisedSystem& owned) { owned.m_system.InitPassTemplates(); };
        // These answers have to hold at whatever moment the matrix asks for them: the system has a
        // root and is the registered one.
        calls.ask = [](InitialisedSystem& owned)
        {
            EXPECT_NE(owned.m_system.GetRootPass(), nullptr);
            EXPECT_EQ(PassSystemInterface::Get(), &owned.m_system);
        };
        VqTest::RunCallbackMatrix(calls);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
    }
} // namespace RpiTest

namespace RpiTest
{
    TEST_F(PassSystemTest, ADescriptorMakesAnEqualPassWithTheLibrarysCurrentTemplate)
    {
        auto first = MakeTemplate("T", "ParentPass");
        ASSERT_TRUE(m_passSystem.AddPassTemplate(first->m_name, first));
        PassRequest request = MakeRequest("FromRequest", "T");
        request.m_passEnabled = false;
        Ptr<Pass> pass = m_passSystem.CreatePassFromRequest(&request);
        ASSERT_NE(pass, nullptr);
        request.m_passName = VQ::Name("Changed"); // the pass keeps its own copy

        // The library's entry for T is replaced while the pass made from the first template lives
        // on. The test keeps both templates, so their addresses differ and the comparisons below
        // can tell which one was taken.
        m_passSystem.RemovePassTemplate(VQ::Name("T"));
        auto second = MakeTemplate("T", "ParentPass");
        ASSERT_TRUE(m_passSystem.AddPassTemplate(second->m_name, second));

        // The descriptor mixes two sources: the request is the pass's own copy, with the name it
        // had at creation, while the template is looked up by name in the library and is therefore
        // the second one.
        const PassDescriptor descriptor = pass->GetPassDescriptor();
        EXPECT_EQ(descriptor.m_name, VQ::Name("FromRequest"));
        EXPECT_EQ(descriptor.m_template.get(), second.get());
        ASSERT_NE(descriptor.m_request, nullptr);
        EXPECT_EQ(descriptor.m_request->m_passName, VQ::Name("FromRequest"));

        // The new pass takes over the name and the disabled flag from the kept request, and gets
        // the current template, not the one the original pass was built from.
        Ptr<ParentPass> again = pass->AsParent()->Recreate();
        EXPECT_EQ(again->GetName(), VQ::Name("FromRequest"));
        EXPECT_FALSE(again->IsEnabled());
        EXPECT_EQ(again->GetPassTemplate().get(), second.get());

        // All three kinds of failure give a null pass: no request at all, a request for a template
        // that the library lacks, and a template whose class has no creator.
        EXPECT_EQ(m_passSystem.CreatePassFromRequest(nullptr), nullptr);
        PassRequest orphan = MakeRequest("Orphan", "Missing");
        EXPECT_EQ(m_passSystem.CreatePassFromRequest(&orphan), nullptr);
        EXPECT_EQ(CountErrors("FAILED TO CREATE PASS [Orphan]. Could not find pass template [Missing]"), 1u);
        auto classless = MakeTemplate("Classless", "NoSuchClass");
        ASSERT_TRUE(m_passSystem.AddPassTemplate(classless->m_name, classless));
        EXPECT_EQ(m_passSystem.CreatePassFromTemplate(VQ::Name("Classless"), VQ::Name("P")), nullptr);
        // Only a request names the missing class; a template creation reports the pass alone.
        EXPECT_EQ(CountErrors("FAILED TO CREATE PASS [P]."), 1u);
    }
} // namespace RpiTest

#include <Lumora/RPI.Public/Scene.h>

namespace RpiTest
{
    TEST_F(PassSystemTest, APassThatAddsOrRemovesPipelinesWhileTheyBeginTheirFrameLeavesTheWalkSound)
    {
        struct Case
        {
            const char* what;
            //! Runs inside the first pipeline's frame begin; the scene and the second pipeline, which the scene
            //! holds alone, are those of the case. A pipeline it adds may carry a hook of its own.
            std::function<void(Scene&, Ptr<FrameHookPass>&)> change;
            std::vector<std::string> childrenAfter;
        };
        // The cases cover what can happen to a list while it is being walked: an entry still ahead
        // vanishes, an entry ahead is exchanged for a new one, and the list grows from 2 entries
        // to 9.
        const std::vector<Case> cases = {
            { "the second pipeline is removed", [](Scene& scene, Ptr<FrameHookPass>&) { scene.RemoveRenderPipeline(VQ::Name("Second")); },
              { "PassesWithoutPipeline", "First" } },
            // The new pipeline may take the memory of the one that went: it still waits for the next frame.
            { "the second pipeline is replaced",
              [](Scene& scene, Ptr<FrameHookPass>& addedHook)
              {
                  scene.RemoveRenderPipeline(VQ::Name("Second"));
                  RenderPipelinePtr third = MakePipeline("Third");
                  // The function is empty, as only the count of begins is of interest: it shows
                  // whether the new pipeline was taken into the frame during which it was added.
                  addedHook = FrameHookPass::Create("Hook", nullptr);
                  third->GetRootPass()->AddChild(Ptr<Pass>(addedHook.get()), false);
                  third->GetPassTree().ProcessQueuedChanges();
                  scene.AddRenderPipeline(third);
              },
              { "PassesWithoutPipeline", "First", "Third" } },
            { "pipelines are added",
              [](Scene& scene, Ptr<FrameHookPass>&)
              {
                  for (const char* name : { "Third", "Fourth", "Fifth", "Sixth", "Seventh", "Eighth", "Ninth" })
                  {
                      scene.AddRenderPipeline(MakePipeline(name));
                  }
              },
              { "PassesWithoutPipeline", "First", "Second", "Third", "Fourth", "Fifth", "Sixth", "Seventh", "Eighth", "Ninth" } },
        };
        for (const Case& c : cases)
        {
            SceneDescriptor sceneDescriptor;
            sceneDescriptor.m_nameId = VQ::Name("Main");
            ScenePtr scene = Scene::CreateScene(sceneDescriptor);
            ASSERT_NE(scene, nullptr);
            RenderPipelinePtr first = MakePipeline("First");
            scene->AddRenderPipeline(first);
            // The test keeps no pointer to this one. Removing it from the scene inside the first
            // pipeline's frame begin therefore destroys it in the middle of the walk.
            scene->AddRenderPipeline(MakePipeline("Second"));
            bool changed = false;
            Ptr<FrameHookPass> addedHook;
            Ptr<FrameHookPass> hook = FrameHookPass::Create("Hook",
                [&]()
                {
                    // The hook runs in both frames below, but exchange returns the previous value,
                    // so the change is made in the first frame alone. A second run would add or
                    // remove pipelines again and break the expected children.
                    if (!std::exchange(changed, true))
                    {
                        c.change(*scene, addedHook);
                    }
                });
            first->GetRootPass()->AddChild(Ptr<Pass>(hook.get()), false);
            // The hook joined the pipeline after the scene had taken it, so the tree is processed
            // once more to have the hook built before the first frame.
            first->GetPassTree().ProcessQueuedChanges();

            NullFrameGraphBuilder builder;
            m_passSystem.FrameUpdate(builder);
            EXPECT_EQ(hook->m_frameBegins, 1) << c.what;
            // A case without an added hook puts in the expected number itself, 0 here and 1 in the
            // second frame, so the check then holds without saying anything.
            EXPECT_EQ(addedHook ? addedHook->m_frameBegins : 0, 0) << c.what << ": a pipeline added meanwhile began its frame";
            m_passSystem.FrameEnd();
            EXPECT_EQ(ChildNames(*m_passSystem.GetRootPass()), c.childrenAfter) << c.what;

            // The second frame is the first one for a pipeline added during the last: its hook
            // goes from 0 to 1, while that of the first pipeline goes from 1 to 2.
            m_passSystem.FrameUpdate(builder);
            EXPECT_EQ(hook->m_frameBegins, 2) << c.what;
            EXPECT_EQ(addedHook ? addedHook->m_frameBegins : 1, 1) << c.what;
            m_passSystem.FrameEnd();
            // The removal of a pipeline shortens the list, so the loop takes the last one until
            // none is left. The root is then back to its pipeline-less parent alone, which the
            // next case counts on.
            while (!scene->GetRenderPipelines().empty())
            {
                scene->RemoveRenderPipeline(scene->GetRenderPipelines().back()->GetId());
            }
            EXPECT_TRUE(m_trace.Asserts().empty()) << c.what << ": " << (m_trace.Asserts().empty() ? "" : m_trace.Asserts()[0]);
            m_trace.Clear();
        }
    }

    TEST_F(PassSystemTest, APipelineRemovedFromItsSceneRendersAgainOnceAddedAgain)
    {
        SceneDescriptor sceneDescriptor;
        sceneDescriptor.m_nameId = VQ::Name("Main");
        ScenePtr scene = Scene::CreateScene(sceneDescriptor);
        ASSERT_NE(scene, nullptr);
        RenderPipelinePtr pipeline = MakePipeline("Again");
        NullFrameGraphBuilder builder;
        // The same pipeline object goes through both rounds. What its removal did to the root pass
        // has to be undone by the next addition, or the second round would find it disabled or
        // outside the hierarchy.
        for (int round = 0; round < 2; ++round)
        {
            scene->AddRenderPipeline(pipeline);
            EXPECT_EQ(ChildNames(*m_passSystem.GetRootPass()), (std::vector<std::string>{ "PassesWithoutPipeline", "Again" })) << round;
            // No queue is processed by hand before this frame: adding a pipeline through a scene
            // builds it, unlike a direct addition to the pass system, where the tests process its
            // tree themselves.
            m_passSystem.FrameUpdate(builder);
            EXPECT_TRUE(pipeline->GetRootPass()->IsEnabled()) << round;
            EXPECT_EQ(pipeline->GetRootPass()->GetPassState(), PassState::Rendering) << round;
            m_passSystem.FrameEnd();
            scene->RemoveRenderPipeline(VQ::Name("Again"));
            EXPECT_EQ(ChildNames(*m_passSystem.GetRootPass()), std::vector<std::string>{ "PassesWithoutPipeline" }) << round;
        }
        EXPECT_TRUE(m_trace.Errors().empty()) << (m_trace.Errors().empty() ? "" : m_trace.Errors()[0]);
        EXPECT_TRUE(m_trace.Asserts().empty()) << (m_trace.Asserts().empty() ? "" : m_trace.Asserts()[0]);
    }

    TEST_F(PassSystemTest, AnExecuteOncePipelineLeavesItsSceneAtTheFirstFrameEnd)
    {
        SceneDescriptor sceneDescriptor;
        sceneDescriptor.m_nameId = VQ::Name("Main");
        ScenePtr scene = Scene::CreateScene(sceneDescriptor);
        ASSERT_NE(scene, nullptr);
        RenderPipelineDescriptor descriptor;
        descriptor.m_name = "Once";
        // With this set, the pipeline takes part in one frame and is removed from its scene when
        // that frame ends. The second pipeline has the default and shows that the others stay.
        descriptor.m_executeOnce = true;
        RenderPipelinePtr once = RenderPipeline::CreateRenderPipeline(descriptor);
        RenderPipelinePtr kept = MakePipeline("Kept");
        scene->AddRenderPipeline(once);
        scene->AddRenderPipeline(kept);
        EXPECT_EQ(ChildNames(*m_passSystem.GetRootPass()), (std::vector<std::string>{ "PassesWithoutPipeline", "Once", "Kept" }));
        EXPECT_EQ(once->GetRootPass()->GetPassState(), PassState::Idle) << "built when added";

        NullFrameGraphBuilder builder;
        m_passSystem.FrameUpdate(builder);
        EXPECT_EQ(once->GetRootPass()->GetPassState(), PassState::Rendering);
        m_passSystem.FrameEnd();
        // The pipeline has left the scene and the hierarchy but is not destroyed, since the test
        // still holds it. The lookup by name is what has to come back empty.
        EXPECT_EQ(scene->GetRenderPipeline(VQ::Name("Once")), nullptr);
        EXPECT_NE(scene->GetRenderPipeline(VQ::Name("Kept")), nullptr);
        EXPECT_EQ(ChildNames(*m_passSystem.GetRootPass()), (std::vector<std::string>{ "PassesWithoutPipeline", "Kept" }));
        scene->RemoveRenderPipeline(VQ::Name("Kept"));
        EXPECT_TRUE(m_trace.Errors().empty()) << (m_trace.Errors().empty() ? "" : m_trace.Errors()[0]);
        EXPECT_TRUE(m_trace.Asserts().empty()) << (m_trace.Asserts().empty() ? "" : m_trace.Asserts()[0]);
    }

    TEST_F(PassSystemTest, APassThatGoesLeavesNoSiblingConnectedToItsBindings)
    {
        // Group > Producer(Out) and Consumer(In <- Producer.Out); the tree alone holds the producer.
        std::shared_ptr<PassTemplate> producerTemplate = MakeProducerTemplate();
        std::shared_ptr<PassTemplate> consumerTemplate = MakeConsumerTemplate();
        // The connection belongs to the request and names its target by text. It can therefore be
        // resolved again at a later build, and fails there once no sibling is called Producer.
        PassRequest consumerRequest = MakeRequest("Consumer", "ConsumerT");
        consumerRequest.m_connections = { MakeConnection("In", "Producer", "Out") };

        Ptr<TestParentPass> group = TestParentPass::Create("Group");
        Ptr<Pass> producer(TestPass::Create(MakeDescriptor("Producer", producerTemplate)).get());
        Ptr<TestPass> consumer = TestPass::Create(MakeDescriptor("Consumer", consumerTemplate, &consumerRequest));
        m_passSystem.AddPassWithoutPipeline(Ptr<Pass>(group.get()));
        group->AddChild(producer, true);
        group->AddChild(Ptr<Pass>(consumer.get()), true);
        m_passSystem.ProcessQueuedChanges();
        const PassAttachmentBinding* input = consumer->FindAttachmentBinding(VQ::Name("In"));
        ASSERT_NE(input, nullptr);
        ASSERT_EQ(input->m_connectedBinding, producer->FindAttachmentBinding(VQ::Name("Out")));
        ASSERT_NE(input->m_attachment, nullptr);

        // The removal is only queued. With the test's reference dropped as well, the tree holds
        // the last one, and the pass is freed during the processing that follows.
        producer->QueueForRemoval();
        producer = nullptr;
        m_passSystem.ProcessQueuedChanges(); // the producer and its bindings are gone now
        input = consumer->FindAttachmentBinding(VQ::Name("In"));
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->m_connectedBinding, nullptr) << "still pointing into the freed pass";
        EXPECT_EQ(input->m_attachment, nullptr) << "still reading the attachment of a pass that went";
        NullFrameGraphBuilder builder;
        m_passSystem.FrameUpdate(builder); // re-resolves every binding of the tree
        m_passSystem.FrameEnd();
        EXPECT_EQ(consumer->FindAttachmentBinding(VQ::Name("In"))->m_attachment, nullptr);
        // The consumer's request goes on naming a producer that no longer exists. The count of 1
        // after a full frame shows that the failure is not reported over and over.
        EXPECT_EQ(CountErrors("Consumer:In -> Producer:Out: Could not find target pass."), 1u) << "the broken connection is reported once";
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(PassSystemTest, APassThatGoesLeavesNoPassConnectedToWhatItPublishedForThePipeline)
    {
        // Pipeline root > Lighting > Producer (publishes Out as "SharedImage"), and Post > Consumer (In <- the global).
        std::shared_ptr<PassTemplate> producerTemplate = MakeProducerTemplate();
        auto publishData = std::make_shared<PassData>();
        PipelineGlobalConnection global;
        global.m_globalName = VQ::Name("SharedImage");
        global.m_slot = VQ::Name("Out");
        // The pass publishes its slot Out under a name that holds for the pipeline. The consumer
        // asks for PipelineGlobal and that name, so the two find each other although they are
        // neither siblings nor parent and child.
        publishData->m_pipelineGlobalConnections = { global };
        producerTemplate->m_passData = publishData;
        std::shared_ptr<PassTemplate> consumerTemplate = MakeConsumerTemplate();
        PassRequest consumerRequest = MakeRequest("Consumer", "ConsumerT");
        consumerRequest.m_connections = { MakeConnection("In", "PipelineGlobal", "SharedImage") };

        SceneDescriptor sceneDescriptor;
        sceneDescriptor.m_nameId = VQ::Name("Main");
        ScenePtr scene = Scene::CreateScene(sceneDescriptor);
        ASSERT_NE(scene, nullptr);
        RenderPipelinePtr pipeline = MakePipeline("Pipeline");
        scene->AddRenderPipeline(pipeline);
        const Ptr<ParentPass>& root = pipeline->GetRootPass();
        Ptr<TestParentPass> lighting = TestParentPass::Create("Lighting");
        Ptr<TestParentPass> post = TestParentPass::Create("Post");
        Ptr<Pass> producer(TestPass::Create(MakeDescriptor("Producer", producerTemplate)).get());
        Ptr<TestPass> consumer = TestPass::Create(MakeDescriptor("Consumer", consumerTemplate, &consumerRequest));
        root->AddChild(Ptr<Pass>(lighting.get()), true);
        root->AddChild(Ptr<Pass>(post.get()), true);
        lighting->AddChild(producer, true);
        post->AddChild(Ptr<Pass>(consumer.get()), true);
        m_passSystem.ProcessQueuedChanges();
        // The pass system's queues and those of the pipeline are separate, and these passes belong
        // to the pipeline, so its own tree has to be processed before the connection can be
        // checked.
        pipeline->ProcessQueuedPassChanges();
        const PassAttachmentBinding* input = consumer->FindAttachmentBinding(VQ::Name("In"));
        ASSERT_NE(input, nullptr);
        ASSERT_EQ(input->m_connectedBinding, producer->FindAttachmentBinding(VQ::Name("Out")));
        // This makes the rest of the test meaningful: with a third holder the producer would
        // survive its removal, and a pointer left in the consumer would never point into freed
        // memory.
        ASSERT_EQ(producer->use_count(), 2) << "held by the test and the tree alone";
        m_trace.Clear();

        producer->QueueForRemoval();
        producer = nullptr;
        pipeline->ProcessQueuedPassChanges(); // the producer and its bindings are gone now
        input = consumer->FindAttachmentBinding(VQ::Name("In"));
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->m_connectedBinding, nullptr) << "still pointing into the freed pass";
        // Resolving the bindings follows the connection to fetch the attachment, so a pointer that
        // was left behind would be used here.
        root->UpdateConnectedBindings(); // as the pipeline's frame begins
        EXPECT_EQ(consumer->FindAttachmentBinding(VQ::Name("In"))->m_attachment, nullptr);
        EXPECT_TRUE(m_trace.Asserts().empty());
        scene->RemoveRenderPipeline(VQ::Name("Pipeline"));
    }

    // Beyond its siblings, a pass's bindings are reached by its parent's connections into its children, and by any
    // pass that changed a connection to it at run time; none of them may go on reading its bindings once it is freed.
    TEST_F(PassSystemTest, APassThatGoesLeavesNoPassAnywhereConnectedToItsBindings)
    {
        std::shared_ptr<PassTemplate> producerTemplate = MakeProducerTemplate();
        std::shared_ptr<PassTemplate> consumerTemplate = MakeConsumerTemplate();
        std::shared_ptr<PassTemplate> groupTemplate = MakeTemplate("GroupT", "ParentPass");
        groupTemplate->m_slots = { MakeSlot("GroupOut", PassSlotType::Output) };
        // Here the reference runs from parent to child: the group's own output takes its
        // attachment from Out of the producer inside it.
        groupTemplate->m_connections = { MakeConnection("GroupOut", "Producer", "Out") };

        struct Case
        {
            const char* m_name;
            //! Builds a tree under the pipeline-less parent with the producer in it; answers the pass that connects to it.
            std::function<Ptr<Pass>(PassSystem&, const Ptr<Pass>& producer)> m_build;
            // The slot of the connected pass whose binding points to the producer: an output for
            // the group, an input for the consumers.
            const char* m_slot;
            //! The producer's parent lets all its children go at once, as a parent that remakes them does.
            bool m_allChildren = false;
        };
        const auto underAnotherParent = [&](PassSystem& passSystem, const Ptr<Pass>& producer)
        {
            Ptr<TestParentPass> left = TestParentPass::Create("Left");
            Ptr<TestParentPass> right = TestParentPass::Create("Right");
            // This consumer is made without a request, so it has no connection by name. The only
            // link to the producer is the one that ChangeConnection makes below.
            Ptr<Pass> consumer(TestPass::Create(MakeDescriptor("Consumer", consumerTemplate)).get());
            passSystem.AddPassWithoutPipeline(Ptr<Pass>(left.get()));
            passSystem.AddPassWithoutPipeline(Ptr<Pass>(right.get()));
            left->AddChild(producer, true);
            right->AddChild(consumer, true);
            // Must come before ChangeConnection: the passes are built first, and the connection
            // made at run time would not last through a later build of the consumer.
            passSystem.ProcessQueuedChanges();
            consumer->ChangeConnection(VQ::Name("In"), producer.get(), VQ::Name("Out"));
            return consumer;
        };
        const Case cases[] = {
            { "the parent's output, on its only child",
                [&](PassSystem& passSystem, const Ptr<Pass>& producer)
                {
                    Ptr<TestParentPass> group = TestParentPass::Create(MakeDescriptor("Group", groupTemplate));
                    passSystem.AddPassWithoutPipeline(Ptr<Pass>(group.get()));
                    group->AddChild(producer, true);
                    return Ptr<Pass>(group.get());
                },
                "GroupOut" },
            { "a pass under another parent, connected at run time", underAnotherParent, "In" },
            { "a pass connected at run time to a child its parent lets go with all the others", underAnotherParent, "In", true },
        };
        for (const Case& c : cases)
        {
            Ptr<Pass> producer(TestPass::Create(MakeDescriptor("Producer", producerTemplate)).get());
            const Ptr<Pass> connected = c.m_build(m_passSystem, producer);
            // Builds the group of the first case. In the other two it is a second round of
            // processing, which must leave the run-time connection in place, as the assertions
            // below require.
            m_passSystem.ProcessQueuedChanges();
            const PassAttachmentBinding* binding = connected->FindAttachmentBinding(VQ::Name(c.m_slot));
            ASSERT_NE(binding, nullptr) << c.m_name;
            ASSERT_EQ(binding->m_connectedBinding, producer->FindAttachmentBinding(VQ::Name("Out"))) << c.m_name;
            ASSERT_NE(binding->m_attachment, nullptr) << c.m_name;

            if (c.m_allChildren)
            {
                // The children go together here and not through the removal queue, so connections
                // to them have to be undone on this path as well.
                producer->GetParent()->RemoveChildren();
            }
            else
            {
                producer->QueueForRemoval();
            }
            producer = nullptr;
            m_passSystem.ProcessQueuedChanges(); // the producer and its bindings are gone now
            binding = connected->FindAttachmentBinding(VQ::Name(c.m_slot));
            ASSERT_NE(binding, nullptr) << c.m_name;
            EXPECT_EQ(binding->m_connectedBinding, nullptr) << c.m_name << ": still pointing into the freed pass";
            NullFrameGraphBuilder builder;
            m_passSystem.FrameUpdate(builder); // re-resolves every binding of the tree
            m_passSystem.FrameEnd();
            EXPECT_EQ(connected->FindAttachmentBinding(VQ::Name(c.m_slot))->m_connectedBinding, nullptr) << c.m_name;
            EXPECT_TRUE(m_trace.Asserts().empty()) << c.m_name;
            // Changing a connection across parents leaves a warning in the trace, which should not
            // carry over to the next case.
            m_trace.Clear();
        }
    }

    // A connection changed at run time is made again by name at the next build, where only this pass, its parent,
    // its siblings and its children are looked for: a pass under another parent is found there by its name alone.
    TEST_F(PassSystemTest, AConnectionToAPassUnderAnotherParentIsNotTakenOverByASiblingOfTheSameName)
    {
        std::shared_ptr<PassTemplate> producerTemplate = MakeProducerTemplate();
        std::shared_ptr<PassTemplate> consumerTemplate = MakeConsumerTemplate();
        // The request names no connection, so the state that a build gives to In is unconnected.
        // That is what the test expects to return to at its end.
        PassRequest consumerRequest = MakeRequest("Consumer", "ConsumerT");

        // Left > Producer; Right > Producer (another one) and Consumer.
        Ptr<TestParentPass> left = TestParentPass::Create("Left");
        Ptr<TestParentPass> right = TestParentPass::Create("Right");
        // Both passes are called Producer and come from the same template, so only their place in
        // the tree tells them apart.
        Ptr<Pass> wanted(TestPass::Create(MakeDescriptor("Producer", producerTemplate)).get());
        Ptr<Pass> namesake(TestPass::Create(MakeDescriptor("Producer", producerTemplate)).get());
        Ptr<Pass> consumer(TestPass::Create(MakeDescriptor("Consumer", consumerTemplate, &consumerRequest)).get());
        m_passSystem.AddPassWithoutPipeline(Ptr<Pass>(left.get()));
        m_passSystem.AddPassWithoutPipeline(Ptr<Pass>(right.get()));
        left->AddChild(wanted, true);
        right->AddChild(namesake, true);
        right->AddChild(consumer, true);
        m_passSystem.ProcessQueuedChanges();
        m_trace.Clear(); // the children were added by hand, outside a build
        // Looks the binding up afresh at each call, because the rebuild below changes what it is
        // connected to.
        const auto connectedTo = [&consumer]() { return consumer->FindAttachmentBinding(VQ::Name("In"))->m_connectedBinding; };

        // The target is given as a pointer, so the right one of the two namesakes is connected at
        // once. Its name alone would not be enough, since it is under Left and the consumer is
        // under Right.
        consumer->ChangeConnection(VQ::Name("In"), wanted.get(), VQ::Name("Out"));
        EXPECT_EQ(connectedTo(), wanted->FindAttachmentBinding(VQ::Name("Out")));
        EXPECT_EQ(m_trace.Warnings(),
            std::vector<std::string>{ "Pass System: Pass::ChangeConnection - Root.PassesWithoutPipeline.Right.Consumer:In is connected to "
                                      "Root.PassesWithoutPipeline.Left.Producer:Out until its next build only: a connection to a pass "
                                      "other than itself, its parent, a sibling or a child is not kept" });

        // A build makes connections from names. Looking for Producer around the consumer would
        // find the namesake under Right, and the image would silently change to that of another
        // pass, so the run-time connection is dropped instead.
        consumer->QueueForBuildAndInitialization();
        m_passSystem.ProcessQueuedChanges();
        EXPECT_NE(connectedTo(), namesake->FindAttachmentBinding(VQ::Name("Out"))) << "the sibling of that name took the connection over";
        EXPECT_EQ(connectedTo(), nullptr) << "back to what its request connects";
        EXPECT_TRUE(m_trace.Errors().empty());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace RpiTest
