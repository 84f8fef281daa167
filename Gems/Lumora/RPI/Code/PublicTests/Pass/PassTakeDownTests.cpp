#include "PassSystemTestFixture.h"

#include <Lumora/RPI.Public/Pass/PassFilter.h>
#include <Lumora/RPI.Public/RenderPipeline.h>

namespace RpiTest
{
    namespace
    {
        using Log = std::vector<std::string>;

        //! A pass that writes each notification it is told, and its destruction, to a log that outlives it.
        template<class Base>
        class Logged : public Base
        {
        public:
            VQ_CLASS_ALLOCATOR(Logged, VQ::SystemAllocator)

            static Ptr<Logged> Create(const char* name, Log& log) { return new Logged(PassDescriptor(VQ::Name(name)), log); }

            ~Logged() override { Write("destroyed"); }

        protected:
            Logged(const PassDescriptor& descriptor, Log& log)
                : Base(descriptor)
                , m_log(log)
            {
                this->m_flags.m_createChildren = false;
            }

            void OnHierarchyChange() override
            {
                Write("hierarchy");
                Base::OnHierarchyChange();
            }
            void OnOrphan() override
            {
                Write("orphan");
                Base::OnOrphan();
            }
            void OnDescendantChange(PassDescendantChangeFlags flags) override
            {
                Write("descendant");
                Base::OnDescendantChange(flags);
            }

        private:
            void Write(const char* what) { m_log.push_back(std::string(this->GetName().GetCStr()) + " " + what); }

            Log& m_log;
        };
        using LoggedParent = Logged<ParentPass>;
        using LoggedLeaf = Logged<TestPass>;

        //! Root > PassesWithoutPipeline > Outer > Top > Middle > (A, B, Kept > KeptLeaf), built; Outer and the passes
        //! below it log what they are told. The test holds Outer, Top and Kept; the others are held by the tree alone.
        class PassTakeDownTest : public PassSystemTest
        {
        protected:
            void SetUp() override
            {
                PassSystemTest::SetUp();
                m_outer = LoggedParent::Create("Outer", m_log);
                Ptr<LoggedParent> top = LoggedParent::Create("Top", m_log);
                Ptr<LoggedParent> middle = LoggedParent::Create("Middle", m_log);
                m_kept = LoggedParent::Create("Kept", m_log);
                m_passSystem.AddPassWithoutPipeline(Ptr<Pass>(m_outer.get()));
                m_outer->AddChild(Ptr<Pass>(top.get()), true);
                top->AddChild(Ptr<Pass>(middle.get()), true);
                middle->AddChild(Ptr<Pass>(LoggedLeaf::Create("A", m_log).get()), true);
                middle->AddChild(Ptr<Pass>(LoggedLeaf::Create("B", m_log).get()), true);
                middle->AddChild(Ptr<Pass>(m_kept.get()), true);
                m_kept->AddChild(Ptr<Pass>(LoggedLeaf::Create("KeptLeaf", m_log).get()), true);
                m_passSystem.ProcessQueuedChanges();
                m_top = top;
                m_log.clear();
            }

            void TearDown() override
            {
                m_outer = nullptr;
                m_top = nullptr;
                m_kept = nullptr;
                PassSystemTest::TearDown();
            }

            //! Removes Top through the queue, as a frame does.
            void RemoveTop()
            {
                m_top->QueueForRemoval();
                m_passSystem.ProcessQueuedChanges();
            }

            Log m_log;
            Ptr<LoggedParent> m_outer;
            Ptr<LoggedParent> m_top;
            Ptr<LoggedParent> m_kept;
        };
    } // namespace

    TEST_F(PassTakeDownTest, AChangeAboveASubtreeReachesEachPassOnceAndItsAncestorsOnce)
    {
        // Each pass told of a change in its hierarchy tells itself and its ancestors; a parent passing the change on
        // to its children heard of it already, so nobody hears of it again once for every pass below.
        m_top->SetEnabled(false);
        EXPECT_EQ(m_log, (Log{ "Top hierarchy", "Top descendant", "Outer descendant", "Middle hierarchy", "Middle descendant", "A hierarchy",
                              "A descendant", "B hierarchy", "B descendant", "Kept hierarchy", "Kept descendant", "KeptLeaf hierarchy",
                              "KeptLeaf descendant" }));
        constexpr uint32_t AncestorsEnabled = 1u << 2;
        EXPECT_FALSE(m_kept->GetFlags() & AncestorsEnabled) << "the switch above still reaches the bottom";

        m_log.clear();
        RemoveTop();
        EXPECT_EQ(m_log, (Log{ "Top orphan", "Top descendant", "Outer descendant", "Middle hierarchy", "Middle descendant", "A hierarchy",
                              "A descendant", "B hierarchy", "B descendant", "Kept hierarchy", "Kept descendant", "KeptLeaf hierarchy",
                              "KeptLeaf descendant" }));
        const Ptr<Pass> keptLeaf = m_kept->GetChildren()[0];
        EXPECT_EQ(m_top->GetPassState(), PassState::Orphaned);
        EXPECT_EQ(m_kept->GetTreeDepth(), 2u);
        EXPECT_FALSE(m_kept->IsPartOfHierarchy());
        EXPECT_FALSE(keptLeaf->IsPartOfHierarchy());
        EXPECT_EQ(keptLeaf->GetTreeDepth(), 3u);
        EXPECT_EQ(keptLeaf->GetPathName().GetStringView(), "Root.PassesWithoutPipeline.Outer.Top.Middle.Kept.KeptLeaf");
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
    }

    TEST_F(PassTakeDownTest, ATreeTakenDownTellsNothingToThePassesThatGoWithItAndOrphansThoseThatStay)
    {
        RemoveTop();
        const Ptr<Pass> keptLeaf = m_kept->GetChildren()[0];
        m_log.clear();
        EXPECT_EQ(m_passSystem.GetLivePassCount(), 9u);

        // The last reference to the removed tree goes: Top held the passes below it, but for Kept, held by the test.
        m_top = nullptr;
        EXPECT_EQ(m_log, (Log{ "Top destroyed", "Middle destroyed", "A destroyed", "B destroyed", "Kept orphan", "Kept descendant",
                              "KeptLeaf hierarchy", "KeptLeaf descendant" }));
        EXPECT_EQ(m_passSystem.GetLivePassCount(), 5u);
        EXPECT_EQ(m_kept->GetParent(), nullptr);
        EXPECT_EQ(m_kept->GetPassState(), PassState::Orphaned);
        EXPECT_EQ(m_kept->GetQueueState(), PassQueueState::NoQueue);
        EXPECT_EQ(m_kept->GetTreeDepth(), 0u);
        EXPECT_EQ(keptLeaf->GetParent(), m_kept.get());
        EXPECT_EQ(keptLeaf->GetTreeDepth(), 1u);
        EXPECT_EQ(m_kept->GetPathName().GetStringView(), "Root.PassesWithoutPipeline.Outer.Top.Middle.Kept") << "an orphan keeps its last path";
        EXPECT_EQ(keptLeaf->GetPathName().GetStringView(), "Root.PassesWithoutPipeline.Outer.Top.Middle.Kept.KeptLeaf");

        // Put under another parent, the orphan is named after it and queued for a build again.
        m_log.clear();
        m_outer->AddChild(Ptr<Pass>(m_kept.get()), true);
        EXPECT_EQ(keptLeaf->GetPathName().GetStringView(), "Root.PassesWithoutPipeline.Outer.Kept.KeptLeaf");
        EXPECT_EQ(m_kept->GetQueueState(), PassQueueState::QueuedForBuildAndInitialization);
        EXPECT_EQ(m_log, (Log{ "Kept hierarchy", "Kept descendant", "Outer descendant", "KeptLeaf hierarchy", "KeptLeaf descendant" }));
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    TEST_F(PassTakeDownTest, APassQueuedWhenItsTreeGoesIsOrphanedAndThenDroppedByTheQueue)
    {
        RemoveTop();
        m_kept->QueueForBuildAndInitialization();
        m_kept = nullptr;
        m_log.clear();

        // The build queue still holds Kept when its tree goes: it is orphaned, and the next round drops it unbuilt, since it
        // no longer hangs under the root.
        m_top = nullptr;
        EXPECT_EQ(m_log, (Log{ "Top destroyed", "Middle destroyed", "A destroyed", "B destroyed", "Kept orphan", "Kept descendant",
                              "KeptLeaf hierarchy", "KeptLeaf descendant" }));
        m_log.clear();
        m_passSystem.ProcessQueuedChanges();
        EXPECT_EQ(m_log, (Log{ "Kept destroyed", "KeptLeaf destroyed" }));
        EXPECT_EQ(m_passSystem.GetLivePassCount(), 3u);
        EXPECT_EQ(m_passSystem.FindFirstPass(PassFilter::CreateWithPassName(VQ::Name("KeptLeaf"), static_cast<const Scene*>(nullptr))), nullptr);
    }

    TEST_F(PassSystemTest, AMergingParentThatGoesIsNotQueuedAgainByTheChildrenItReleases)
    {
        // A merging parent queues itself for a rebuild whenever a descendant changes; told so by a child it releases in its
        // destructor, it would queue the pass being destroyed, and the queue would free it a second time.
        m_rhi.System().m_canMergeSubpasses = true;
        auto mergingTemplate = MakeTemplate("Merging", "ParentPass");
        auto data = std::make_shared<PassData>();
        data->m_mergeChildrenAsSubpasses = true;
        mergingTemplate->m_passData = data;
        Ptr<Pass> merger = AddPass(mergingTemplate, "Merger");
        ASSERT_NE(merger, nullptr);
        m_passSystem.ProcessQueuedChanges();
        Ptr<TestPass> held = TestPass::Create(PassDescriptor(VQ::Name("Held")));
        merger->AsParent()->AddChild(Ptr<Pass>(held.get()), true);
        merger->AsParent()->AddChild(Ptr<Pass>(TestPass::Create(PassDescriptor(VQ::Name("Dropped"))).get()), true);
        m_passSystem.ProcessQueuedChanges();
        ASSERT_EQ(held->GetPassState(), PassState::Idle);
        merger->QueueForRemoval();
        m_passSystem.ProcessQueuedChanges();
        ASSERT_EQ(merger->GetPassState(), PassState::Orphaned);

        merger = nullptr;
        EXPECT_EQ(m_passSystem.GetLivePassCount(), 3u);
        EXPECT_EQ(held->GetPassState(), PassState::Orphaned);
        EXPECT_EQ(held->GetParent(), nullptr);
        m_passSystem.ProcessQueuedChanges();
        EXPECT_EQ(m_passSystem.GetLivePassCount(), 3u);
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }
} // namespace RpiTest

namespace RpiTest
{
    namespace
    {
        //! The passes of the name the pass library lists, in its order.
        std::vector<Pass*> PassesNamed(PassSystem& passSystem, const char* name)
        {
            std::vector<Pass*> passes;
            passSystem.ForEachPass(PassFilter::CreateWithPassName(VQ::Name(name), static_cast<const Scene*>(nullptr)),
                [&passes](Pass* pass)
                {
                    passes.push_back(pass);
                    return PassFilterExecutionFlow::ContinueVisiting;
                });
            return passes;
        }

        class PassTakeDownListTest
            : public PassTakeDownTest
            , public ::testing::WithParamInterface<bool>
        {
        };
    } // namespace

    // Taken down outside a walk of the library's lists, and from inside a walk of a list whose passes go with the tree.
    TEST_P(PassTakeDownListTest, TheLibraryListsOnlyThePassesLeftAfterATreeGoesAndThoseAddedAfter)
    {
        RemoveTop();
        if (GetParam())
        {
            std::size_t walked = 0;
            m_passSystem.ForEachPass(PassFilter::CreateWithPassName(VQ::Name("A"), static_cast<const Scene*>(nullptr)),
                [&](Pass*)
                {
                    ++walked;
                    m_top = nullptr;
                    return PassFilterExecutionFlow::ContinueVisiting;
                });
            EXPECT_EQ(walked, 1u);
        }
        m_top = nullptr;
        EXPECT_TRUE(PassesNamed(m_passSystem, "A").empty());
        EXPECT_TRUE(PassesNamed(m_passSystem, "Middle").empty());
        EXPECT_EQ(PassesNamed(m_passSystem, "Kept"), std::vector<Pass*>{ m_kept.get() }) << "a pass that stays stays listed";

        // Passes of the names that went, added again: a group of them that goes too leaves a hole before another,
        // closed up by the next pass added; that other pass then leaves from the place it was moved to.
        const auto add = [](ParentPass& parent, const char* name)
        {
            Ptr<Pass> pass(TestPass::Create(PassDescriptor(VQ::Name(name))).get());
            parent.AddChild(pass, true);
            return pass;
        };
        Ptr<ParentPass> group = ParentPass::Create(PassDescriptor(VQ::Name("Group")));
        m_outer->AddChild(Ptr<Pass>(group.get()), true);
        add(*group, "A");
        add(*group, "B");
        Ptr<Pass> moved = add(*m_outer, "A");
        EXPECT_EQ(PassesNamed(m_passSystem, "A").size(), 2u);
        group->QueueForRemoval();
        m_passSystem.ProcessQueuedChanges();
        group = nullptr;
        const Ptr<Pass> last = add(*m_outer, "A");
        EXPECT_EQ(PassesNamed(m_passSystem, "A"), (std::vector<Pass*>{ moved.get(), last.get() }));
        EXPECT_TRUE(PassesNamed(m_passSystem, "B").empty());
        moved->QueueForRemoval();
        m_passSystem.ProcessQueuedChanges();
        moved = nullptr;
        EXPECT_EQ(PassesNamed(m_passSystem, "A"), (std::vector<Pass*>{ last.get() }));

        // The pass that stayed goes later, on its own, with the pass below it: both leave the library.
        m_kept = nullptr;
        EXPECT_TRUE(PassesNamed(m_passSystem, "Kept").empty());
        EXPECT_TRUE(PassesNamed(m_passSystem, "KeptLeaf").empty());
        EXPECT_EQ(m_passSystem.GetLivePassCount(), 4u) << "the root, the passes without pipeline, Outer and the last A";
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    INSTANTIATE_TEST_SUITE_P(, PassTakeDownListTest, ::testing::Bool(),
        [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "FromInsideAWalk" : "OutsideAWalk"; });
} // namespace RpiTest
