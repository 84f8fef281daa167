#include <Tests/RPI/PassTestFixture.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace RpiTest
{
    namespace
    {
        //! A parent whose resets and builds are written to a shared log.
        class LoggingPass : public ParentPass
        {
        public:
            VQ_CLASS_ALLOCATOR(LoggingPass, VQ::SystemAllocator)

            static Ptr<LoggingPass> Create(const char* name, std::vector<std::string>& log)
            {
                Ptr<LoggingPass> pass = new LoggingPass(PassDescriptor(VQ::Name(name)), log);
                pass->m_flags.m_createChildren = false;
                return pass;
            }

        protected:
            LoggingPass(const PassDescriptor& descriptor, std::vector<std::string>& log)
                : ParentPass(descriptor)
                , m_log(log)
            {
            }
            void ResetInternal() override
            {
                m_log.push_back(std::string("reset ") + GetName().GetCStr());
                ParentPass::ResetInternal();
            }
            void BuildInternal() override
            {
                m_log.push_back(std::string("build ") + GetName().GetCStr());
                ParentPass::BuildInternal();
                if (m_onBuild)
                {
                    m_onBuild();
                }
            }
            void InitializeInternal() override
            {
                m_log.push_back(std::string("init ") + GetName().GetCStr());
                ParentPass::InitializeInternal();
                if (m_onInitialize)
                {
                    m_onInitialize();
                }
            }

        public:
            //! Run at the end of each build and each initialisation of this pass.
            std::function<void()> m_onBuild;
            std::function<void()> m_onInitialize;

        private:
            std::vector<std::string>& m_log;
        };

        //! Runs a hook once it has left its parent, as a pass that takes passes of its own along does.
        class HookedOrphanPass final : public ParentPass
        {
        public:
            VQ_CLASS_ALLOCATOR(HookedOrphanPass, VQ::SystemAllocator)

            static Ptr<HookedOrphanPass> Create(const char* name, std::function<void()> onOrphan)
            {
                Ptr<HookedOrphanPass> pass = new HookedOrphanPass(PassDescriptor(VQ::Name(name)), std::move(onOrphan));
                pass->m_flags.m_createChildren = false;
                return pass;
            }

        private:
            HookedOrphanPass(const PassDescriptor& descriptor, std::function<void()> onOrphan)
                : ParentPass(descriptor)
                , m_onOrphan(std::move(onOrphan))
            {
            }
            void OnOrphan() override
            {
                ParentPass::OnOrphan();
                m_onOrphan();
            }

            std::function<void()> m_onOrphan;
        };

        class PassTreeTest : public ::testing::Test
        {
        protected:
            void SetUp() override
            {
                m_tree.m_rootPass = TestRootPass::Create("Root").get();
                m_parent = LoggingPass::Create("Parent", m_log);
                m_child = LoggingPass::Create("Child", m_log);
                m_tree.m_rootPass->AddChild(Ptr<Pass>(m_parent.get()));
                m_parent->AddChild(Ptr<Pass>(m_child.get()), true);
                BuildAndInitialize(*m_tree.m_rootPass);
                m_log.clear();
            }

            VqTest::Rhi::TestRhiEnvironment m_rhi;
            VqTest::RecordingTrace m_trace;
            std::vector<std::string> m_log;
            PassTree m_tree;
            Ptr<LoggingPass> m_parent;
            Ptr<LoggingPass> m_child;
        };
    } // namespace

    TEST_F(PassTreeTest, BuildsResetEveryPassFirstThenBuildParentsFirst)
    {
        // Queued child first: the batch is sorted.
        m_child->QueueForBuildAndInitialization();
        m_parent->QueueForBuildAndInitialization();
        m_tree.m_buildPassList = { Ptr<Pass>(m_child.get()), Ptr<Pass>(m_parent.get()) };
        EXPECT_TRUE(m_tree.ProcessQueuedChanges());
        // The parent's reset and build take its child along; the child's own reset and build then find them done.
        EXPECT_EQ(m_log, (std::vector<std::string>{ "reset Parent", "reset Child", "build Parent", "build Child" }));
        EXPECT_EQ(m_parent->GetQueueState(), PassQueueState::QueuedForInitialization);
        EXPECT_EQ(m_child->GetPassState(), PassState::Idle) << "the root finished the initialisation of the whole tree";
        EXPECT_EQ(m_tree.GetPhase(), PassTree::Phase::Idle);
    }

    // Two passes whose builds (or initialisations) queue each other again would keep one frame in that phase for
    // ever: the rounds of one frame are bounded, reported, and what is still queued is processed in the next frame.
    TEST_F(PassTreeTest, PassesThatKeepQueueingEachOtherEndTheFrameAndWait)
    {
        const struct
        {
            const char* m_phase;
            bool m_build;
        } cases[] = { { "build", true }, { "init", false } };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_phase);
            m_trace.Clear();
            Ptr<LoggingPass> other = LoggingPass::Create("Other", m_log);
            m_tree.m_rootPass->AddChild(Ptr<Pass>(other.get()));
            BuildAndInitialize(*m_tree.m_rootPass);
            m_log.clear();
            int requeues = 100000;
            const auto queueAgain = [&](LoggingPass& pass)
            {
                if (requeues > 0)
                {
                    --requeues;
                    if (c.m_build)
                    {
                        pass.QueueForBuildAndInitialization();
                        m_tree.m_buildPassList.push_back(Ptr<Pass>(&pass));
                    }
                    else
                    {
                        pass.QueueForInitialization();
                        m_tree.m_initializePassList.push_back(Ptr<Pass>(&pass));
                    }
                }
            };
            std::function<void()>& parentHook = c.m_build ? m_parent->m_onBuild : m_parent->m_onInitialize;
            std::function<void()>& otherHook = c.m_build ? other->m_onBuild : other->m_onInitialize;
            parentHook = [&] { queueAgain(*other); };
            otherHook = [&] { queueAgain(*m_parent); };
            ++requeues;
            queueAgain(*m_parent);

            EXPECT_TRUE(m_tree.ProcessQueuedChanges());
            const std::string prefix = std::string(c.m_phase) + " ";
            const auto runs = std::count_if(m_log.begin(), m_log.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
            EXPECT_LT(runs, 5000) << "one frame went on while the passes queued each other";
            EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ std::string("PassTree: Passes are still queued for ") +
                                                                  (c.m_build ? "build" : "initialization") +
                                                                  " by the passes of their round after 1024 rounds; 1 wait for the next frame" });
            EXPECT_FALSE(m_tree.m_buildPassList.empty() && m_tree.m_initializePassList.empty()) << "the pass queued last waits";
            EXPECT_EQ(m_tree.GetPhase(), PassTree::Phase::Idle);

            requeues = 0;
            EXPECT_TRUE(m_tree.ProcessQueuedChanges());
            EXPECT_TRUE(m_tree.m_buildPassList.empty());
            EXPECT_TRUE(m_tree.m_initializePassList.empty());
            EXPECT_FALSE(m_tree.ProcessQueuedChanges());
            parentHook = nullptr;
            other->RemoveFromParent();
        }
    }

    TEST_F(PassTreeTest, ProcessingAnswersWhetherAnythingWasBuiltOrInitialised)
    {
        EXPECT_FALSE(m_tree.ProcessQueuedChanges());
        m_parent->QueueForInitialization();
        m_tree.m_initializePassList = { Ptr<Pass>(m_parent.get()) };
        EXPECT_TRUE(m_tree.ProcessQueuedChanges());
        EXPECT_EQ(m_log, (std::vector<std::string>{ "init Parent", "init Child" }));
        EXPECT_EQ(m_parent->GetPassState(), PassState::Idle) << "the root finished the initialisation";
        EXPECT_FALSE(m_tree.ProcessQueuedChanges());
    }

    TEST_F(PassTreeTest, RemovalsTakeChildrenBeforeParentsAndChangeNothingElse)
    {
        m_parent->QueueForRemoval();
        m_child->QueueForRemoval();
        m_tree.m_removePassList = { Ptr<Pass>(m_parent.get()), Ptr<Pass>(m_child.get()) };
        EXPECT_FALSE(m_tree.ProcessQueuedChanges());
        EXPECT_TRUE(m_parent->GetChildren().empty()) << "the child left its parent first";
        EXPECT_TRUE(m_tree.m_rootPass->GetChildren().empty());
        EXPECT_EQ(m_child->GetPassState(), PassState::Orphaned);
        EXPECT_EQ(m_parent->GetPassState(), PassState::Orphaned);
        EXPECT_TRUE(m_tree.m_removePassList.empty());
        EXPECT_TRUE(m_trace.Errors().empty()) << "passes of no pipeline are removed in their tree's removal phase too";
    }

    TEST_F(PassTreeTest, PassesOrphanedWhileQueuedAreNotProcessed)
    {
        m_child->QueueForInitialization();
        m_tree.m_initializePassList = { Ptr<Pass>(m_child.get()) };
        m_child->RemoveFromParent();
        m_tree.ProcessQueuedChanges();
        EXPECT_TRUE(m_log.empty());
        EXPECT_TRUE(m_tree.m_initializePassList.empty());
    }

    // A pass dropped from a queue because it hangs from no parent (orphaned while it waited, or never given one) is
    // queued no more: once it joins a tree it can be queued, and built, again.
    TEST_F(PassTreeTest, PassesDroppedForHangingFromNothingAreQueuedNoMore)
    {
        const PassQueueState build = PassQueueState::QueuedForBuildAndInitialization;
        const PassQueueState initialize = PassQueueState::QueuedForInitialization;
        const struct
        {
            bool m_orphaned;
            PassQueueState m_queue;
        } cases[] = { { false, build }, { true, build }, { true, initialize } };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(::testing::Message() << (c.m_orphaned ? "orphaned" : "never attached") << ", queue " << int(c.m_queue));
            // A new pass is queued for its build as it is made.
            Ptr<LoggingPass> pass = LoggingPass::Create("Loose", m_log);
            if (c.m_orphaned)
            {
                m_parent->AddChild(Ptr<Pass>(pass.get()), true);
                BuildAndInitialize(*pass);
                if (c.m_queue == build)
                {
                    pass->QueueForBuildAndInitialization();
                }
                else
                {
                    pass->QueueForInitialization();
                }
            }
            ASSERT_EQ(pass->GetQueueState(), c.m_queue);
            (c.m_queue == build ? m_tree.m_buildPassList : m_tree.m_initializePassList) = { Ptr<Pass>(pass.get()) };
            if (c.m_orphaned)
            {
                m_parent->RemoveChild(Ptr<Pass>(pass.get()));
            }
            m_log.clear();
            m_tree.ProcessQueuedChanges();
            EXPECT_TRUE(m_log.empty());
            EXPECT_EQ(pass->GetQueueState(), PassQueueState::NoQueue);
            pass->QueueForBuildAndInitialization();
            EXPECT_EQ(pass->GetQueueState(), build) << "it can be queued again";
        }
    }

    TEST_F(PassTreeTest, EraseAndClearDropQueuedReferences)
    {
        m_tree.m_buildPassList = { Ptr<Pass>(m_parent.get()), Ptr<Pass>(m_child.get()) };
        m_tree.m_removePassList = { Ptr<Pass>(m_child.get()) };
        m_tree.m_initializePassList = { Ptr<Pass>(m_parent.get()) };
        m_tree.EraseFromLists([this](const Ptr<Pass>& pass) { return pass.get() == m_child.get(); });
        EXPECT_EQ(m_tree.m_buildPassList.size(), 1u);
        EXPECT_TRUE(m_tree.m_removePassList.empty());
        EXPECT_EQ(m_tree.m_initializePassList.size(), 1u);
        m_tree.ClearQueues();
        EXPECT_TRUE(m_tree.m_buildPassList.empty());
        EXPECT_TRUE(m_tree.m_initializePassList.empty());
    }

    // A pass leaving the tree may queue further passes of the same tree for removal while the removal phase walks
    // its list (one pass, or enough to move the list): they leave in the same phase, none is dropped unremoved.
    TEST_F(PassTreeTest, PassesQueuedForRemovalWhileTheRemovalsRunLeaveInTheSamePhase)
    {
        for (const int followers : { 1, 40 })
        {
            SCOPED_TRACE(followers);
            std::vector<Ptr<LoggingPass>> taken;
            for (int i = 0; i < followers; ++i)
            {
                taken.push_back(LoggingPass::Create(("Taken" + std::to_string(i)).c_str(), m_log));
                m_tree.m_rootPass->AddChild(Ptr<Pass>(taken.back().get()));
            }
            Ptr<HookedOrphanPass> leader = HookedOrphanPass::Create("Leader",
                [this, &taken]
                {
                    for (const Ptr<LoggingPass>& pass : taken)
                    {
                        // As the pass system queues a pass of this tree.
                        pass->QueueForRemoval();
                        m_tree.m_removePassList.push_back(Ptr<Pass>(pass.get()));
                    }
                });
            m_tree.m_rootPass->AddChild(Ptr<Pass>(leader.get()));
            leader->QueueForRemoval();
            m_tree.m_removePassList = { Ptr<Pass>(leader.get()) };
            m_tree.m_removePassList.reserve(2); // room for one follower: the list moves only for more
            m_tree.ProcessQueuedChanges();
            EXPECT_EQ(m_tree.m_rootPass->GetChildren().size(), 1u) << "only the parent of the fixture is left";
            for (const Ptr<LoggingPass>& pass : taken)
            {
                EXPECT_EQ(pass->GetPassState(), PassState::Orphaned) << pass->GetName().GetCStr();
            }
            EXPECT_TRUE(m_tree.m_removePassList.empty());
            EXPECT_EQ(m_tree.GetPhase(), PassTree::Phase::Idle);
        }
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }
} // namespace RpiTest

namespace RpiTest
{
    // A removal asked for and then done directly is over: the pass that left is not removed again, and one added
    // back meanwhile stays where it was put.
    // Passes whose leaving puts the other back and queues it for removal again would keep the frame removing for
    // ever: the rounds are bounded as those of the other phases are.
    TEST_F(PassTreeTest, PassesThatKeepPuttingEachOtherBackForRemovalEndTheFrameAndWait)
    {
        int requeues = 100000;
        int removals = 0;
        Ptr<HookedOrphanPass> first;
        Ptr<HookedOrphanPass> second;
        const auto putBack = [&](const Ptr<HookedOrphanPass>& pass)
        {
            ++removals;
            if (requeues > 0)
            {
                --requeues;
                m_tree.m_rootPass->AddChild(Ptr<Pass>(pass.get()));
                pass->QueueForRemoval();
                m_tree.m_removePassList.push_back(Ptr<Pass>(pass.get()));
            }
        };
        first = HookedOrphanPass::Create("First", [&] { putBack(second); });
        second = HookedOrphanPass::Create("Second", [&] { putBack(first); });
        m_tree.m_rootPass->AddChild(Ptr<Pass>(first.get()));
        first->QueueForRemoval();
        m_tree.m_removePassList = { Ptr<Pass>(first.get()) };

        m_tree.ProcessQueuedChanges();
        EXPECT_LT(removals, 5000) << "one frame went on removing while the passes put each other back";
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{
            "PassTree: Passes are still queued for removal by the passes of their round after 1024 rounds; 1 wait for the next frame" });
        EXPECT_EQ(m_tree.m_removePassList.size(), 1u);
        EXPECT_EQ(m_tree.GetPhase(), PassTree::Phase::Idle);

        requeues = 0;
        m_tree.ProcessQueuedChanges();
        EXPECT_TRUE(m_tree.m_removePassList.empty());
        EXPECT_EQ(m_tree.m_rootPass->GetChildren().size(), 1u) << "only the parent of the fixture is left";
    }

    TEST_F(PassTreeTest, ARemovalDoneDirectlyIsNotDoneAgainByTheQueue)
    {
        for (const bool addedBack : { false, true })
        {
            SCOPED_TRACE(addedBack ? "added back" : "left alone");
            if (addedBack)
            {
                SetUp(); // a fresh tree: the first case took the child out
            }
            m_child->QueueForRemoval();
            m_tree.m_removePassList = { Ptr<Pass>(m_child.get()) };
            m_parent->RemoveChild(Ptr<Pass>(m_child.get()));
            if (addedBack)
            {
                m_parent->AddChild(Ptr<Pass>(m_child.get()), true);
            }
            m_trace.Clear();
            m_tree.ProcessQueuedChanges();
            EXPECT_EQ(m_child->GetParent(), addedBack ? m_parent.get() : nullptr) << "the pass added back was removed again";
            EXPECT_EQ(m_parent->GetChildren().size(), addedBack ? 1u : 0u);
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
            EXPECT_TRUE(m_tree.m_removePassList.empty());
        }
    }
} // namespace RpiTest

namespace RpiTest
{
    // The tree's owner may process its queues again from inside a pass's leaving, build or initialisation (a
    // listener that brings the tree up to date before it reads it). Run inside, that processing ended every phase:
    // the outer phase went on marked idle, so the removals after it were reported as made outside the removal
    // phase, and the outer processing answered that nothing changed although it had built passes.
    TEST_F(PassTreeTest, ProcessingAgainFromInsideAPhaseKeepsTheOuterPhaseAndItsAnswer)
    {
        Ptr<LoggingPass> other = LoggingPass::Create("Other", m_log);
        m_tree.m_rootPass->AddChild(Ptr<Pass>(other.get()));
        PassTree::Phase phaseAfterInner = PassTree::Phase::Idle;
        Ptr<HookedOrphanPass> leader = HookedOrphanPass::Create("Leader",
            [this, &phaseAfterInner]
            {
                m_tree.ProcessQueuedChanges();
                phaseAfterInner = m_tree.GetPhase();
            });
        m_tree.m_rootPass->AddChild(Ptr<Pass>(leader.get()));
        // Same depth: the leader, queued first, leaves first.
        leader->QueueForRemoval();
        other->QueueForRemoval();
        m_tree.m_removePassList = { Ptr<Pass>(leader.get()), Ptr<Pass>(other.get()) };
        EXPECT_FALSE(m_tree.ProcessQueuedChanges());
        EXPECT_EQ(other->GetPassState(), PassState::Orphaned);
        EXPECT_EQ(phaseAfterInner, PassTree::Phase::RemovingPasses) << "the outer removals go on in their phase";
        EXPECT_EQ(m_tree.GetPhase(), PassTree::Phase::Idle);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{});

        PassTree::Phase phaseAfterInnerBuild = PassTree::Phase::Idle;
        m_parent->m_onBuild = [this, &phaseAfterInnerBuild]
        {
            m_parent->m_onBuild = nullptr;
            m_tree.ProcessQueuedChanges();
            phaseAfterInnerBuild = m_tree.GetPhase();
        };
        m_parent->QueueForBuildAndInitialization();
        m_tree.m_buildPassList = { Ptr<Pass>(m_parent.get()) };
        EXPECT_TRUE(m_tree.ProcessQueuedChanges()) << "the outer processing built the parent";
        EXPECT_EQ(phaseAfterInnerBuild, PassTree::Phase::BuildingPasses);
        EXPECT_EQ(m_tree.GetPhase(), PassTree::Phase::Idle);
        EXPECT_FALSE(m_tree.ProcessQueuedChanges());
    }
} // namespace RpiTest
