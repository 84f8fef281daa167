#pragma once
// The root of a tree of passes and its three change queues. Passes are never
// removed, built or initialised on the spot: they queue themselves, and once
// per frame, before any pass renders, ProcessQueuedChanges works the queues
// off in a fixed order: removals deepest first, then rounds of resets and
// builds parents first (until a round queues no more builds), then rounds of
// initialisations parents first. There is one tree per render pipeline and
// one in the pass system for the passes of no pipeline. The queues hold
// counted references, so a queued pass lives until it is processed.
// Single-threaded: filled and processed on the thread of the frame update.

#include <Lumora/RPI.Public/Pass/ParentPass.h>

#include <VqCore/std/containers.h>

#include <cstddef>
#include <cstdint>

namespace VQ::RPI
{
    class PassTree
    {
    public:
        enum class Phase : uint8_t
        {
            Idle = 0,
            RemovingPasses = 1,
            BuildingPasses = 2,
            InitializingPasses = 3,
        };

        //! Drops from all three queues every pass for which the predicate answers true.
        void EraseFromLists(VQStd::function<bool(const Ptr<Pass>&)>&& predicate);
        //! Drops every queued reference without processing it.
        void ClearQueues();

        void RemovePasses();
        void BuildPasses();
        void InitializePasses();
        //! Performs no checks.
        void Validate();
        //! Removals, builds, initialisations, once each; answers whether anything was built or initialised.
        bool ProcessQueuedChanges();

        Phase GetPhase() const { return m_phase; }
        bool IsRemovingPasses() const { return m_phase == Phase::RemovingPasses; }
        //! Whether some tree is removing passes on this thread: passes of no pipeline are removed by the pass
        //! system's own tree, which they cannot reach.
        static bool IsAnyTreeRemovingPasses();

        Ptr<ParentPass> m_rootPass;
        VQStd::vector<Ptr<Pass>> m_buildPassList;
        VQStd::vector<Ptr<Pass>> m_removePassList;
        VQStd::vector<Ptr<Pass>> m_initializePassList;

    private:
        //! Takes the queue into a batch, leaving it empty, and keeps the batch's passes that are still in the hierarchy, parents first.
        static VQStd::vector<Ptr<Pass>> TakeBatch(VQStd::vector<Ptr<Pass>>& queue, PassQueueState queueState);
        //! Counts a round of a phase; false, reported, once a frame has run too many of them.
        static bool AnotherRound(std::size_t& rounds, const char* what, const VQStd::vector<Ptr<Pass>>& queue);

        bool m_passesChangedThisFrame = false;
        Phase m_phase = Phase::Idle;
        //! How many ProcessQueuedChanges calls are under way: one run from inside a phase leaves the answer to the outer one.
        uint32_t m_processingDepth = 0;
    };
} // namespace VQ::RPI
