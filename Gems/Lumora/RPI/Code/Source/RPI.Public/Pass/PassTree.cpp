#include <Lumora/RPI.Public/Pass/PassTree.h>
#include <Lumora/RPI.Public/Pass/PassUtils.h>
#include <Lumora/RPI.Public/RPIBudget.h>

#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ::RPI
{
    namespace
    {
        thread_local uint32_t t_removingTrees = 0;
    } // namespace

    bool PassTree::IsAnyTreeRemovingPasses()
    {
        return t_removingTrees > 0;
    }

    void PassTree::EraseFromLists(VQStd::function<bool(const Ptr<Pass>&)>&& predicate)
    {
        for (VQStd::vector<Ptr<Pass>>* list : { &m_removePassList, &m_buildPassList, &m_initializePassList })
        {
            list->erase(std::remove_if(list->begin(), list->end(), predicate), list->end());
        }
    }

    void PassTree::ClearQueues()
    {
        m_removePassList.clear();
        m_buildPassList.clear();
        m_initializePassList.clear();
    }

    VQStd::vector<Ptr<Pass>> PassTree::TakeBatch(VQStd::vector<Ptr<Pass>>& queue, PassQueueState queueState)
    {
        VQStd::vector<Ptr<Pass>> batch;
        batch.swap(queue);
        // A pass orphaned while it waited, or not yet given a parent, is not built or initialised. It leaves the
        // queue's mark behind too: still marked, it would refuse to be queued again once it joins a tree, and would
        // never be built there.
        batch.erase(std::remove_if(batch.begin(), batch.end(),
                        [queueState](const Ptr<Pass>& pass)
                        {
                            if (pass->IsPartOfHierarchy())
                            {
                                return false;
                            }
                            if (pass->m_queueState == queueState)
                            {
                                pass->m_queueState = PassQueueState::NoQueue;
                            }
                            return true;
                        }),
            batch.end());
        PassUtils::SortPassListAscending(batch);
        return batch;
    }

    bool PassTree::AnotherRound(std::size_t& rounds, const char* what, const VQStd::vector<Ptr<Pass>>& queue)
    {
        // Passes whose removals, builds or initialisations queue each other again would keep the frame in a phase for ever:
        // past a bound (far beyond any tree's depth) the frame goes on, reported, and what is still queued waits for
        // the next one.
        constexpr std::size_t MaxRounds = 1024;
        if (++rounds <= MaxRounds)
        {
            return true;
        }
        VQ_Error("PassTree", false, "Passes are still queued for %s by the passes of their round after %zu rounds; %zu wait for the next frame",
            what, MaxRounds, queue.size());
        return false;
    }

    void PassTree::RemovePasses()
    {
        VQ_PROFILE_SCOPE(RPI, "PassTree::RemovePasses");
        // Run from inside another phase (a pass's leaving, build or initialisation processing the tree again), this
        // one hands the tree back in that phase, which is still under way.
        const Phase outer = m_phase;
        m_phase = Phase::RemovingPasses;
        ++t_removingTrees;
        // A pass leaving may queue further passes of this tree for removal: walked in place, the list would move
        // under the walk or drop them unremoved, so each round takes what is queued and the next what it queued.
        std::size_t rounds = 0;
        while (!m_removePassList.empty())
        {
            if (!AnotherRound(rounds, "removal", m_removePassList))
            {
                break;
            }
            VQStd::vector<Ptr<Pass>> batch;
            batch.swap(m_removePassList);
            // Children leave before their parents.
            PassUtils::SortPassListDescending(batch);
            for (const Ptr<Pass>& pass : batch)
            {
                // A pass that left its parent since it was queued (and may have been added back, or joined a
                // pipeline) no longer waits for this removal: done again, it would take the pass out of where it
                // was put since.
                if (pass->GetQueueState() == PassQueueState::QueuedForRemoval)
                {
                    pass->RemoveFromParent();
                }
            }
        }
        --t_removingTrees;
        m_phase = outer;
    }

    void PassTree::BuildPasses()
    {
        VQ_PROFILE_SCOPE(RPI, "PassTree::BuildPasses");
        m_passesChangedThisFrame = m_passesChangedThisFrame || !m_buildPassList.empty();
        const Phase outer = m_phase;
        m_phase = Phase::BuildingPasses;
        std::size_t rounds = 0;
        while (!m_buildPassList.empty())
        {
            if (!AnotherRound(rounds, "build", m_buildPassList))
            {
                break;
            }
            VQ_Assert(m_removePassList.empty(), "Passes shouldn't be queued removal during build attachment process");
            VQStd::vector<Ptr<Pass>> batch = TakeBatch(m_buildPassList, PassQueueState::QueuedForBuildAndInitialization);
            // Every pass of the round is reset before any is built.
            for (const Ptr<Pass>& pass : batch)
            {
                pass->Reset();
            }
            for (const Ptr<Pass>& pass : batch)
            {
                pass->Build(true);
            }
        }
        m_phase = outer;
    }

    void PassTree::InitializePasses()
    {
        VQ_PROFILE_SCOPE(RPI, "PassTree::InitializePasses");
        m_passesChangedThisFrame = m_passesChangedThisFrame || !m_initializePassList.empty();
        const Phase outer = m_phase;
        m_phase = Phase::InitializingPasses;
        std::size_t rounds = 0;
        while (!m_initializePassList.empty())
        {
            if (!AnotherRound(rounds, "initialization", m_initializePassList))
            {
                break;
            }
            VQStd::vector<Ptr<Pass>> batch = TakeBatch(m_initializePassList, PassQueueState::QueuedForInitialization);
            for (const Ptr<Pass>& pass : batch)
            {
                pass->Initialize();
            }
        }
        if (m_passesChangedThisFrame && m_rootPass)
        {
            m_rootPass->OnInitializationFinished();
        }
        m_phase = outer;
    }

    void PassTree::Validate()
    {
        m_phase = Phase::Idle;
    }

    bool PassTree::ProcessQueuedChanges()
    {
        const Phase outer = m_phase;
        ++m_processingDepth;
        RemovePasses();
        BuildPasses();
        InitializePasses();
        --m_processingDepth;
        const bool passesChanged = m_passesChangedThisFrame;
        // A processing run from inside the outer one leaves it what changed: cleared here, the outer processing
        // would answer that nothing changed although it built passes.
        if (m_processingDepth == 0)
        {
            m_passesChangedThisFrame = false;
        }
        m_phase = outer;
        return passesChanged;
    }
} // namespace VQ::RPI
