#include "StartInProgress.h"
#include <Lumora/RHI/FrameGraphExecuter.h>
#include <Lumora/RHI/RHIBudget.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    ResultCode FrameGraphExecuter::Init(const FrameGraphExecuterDescriptor& descriptor)
    {
        // A second start of the back end would replace what its first one made, which one shut-down then never frees.
        // So is a start from inside the back end's own start, which has not reported yet.
        if (m_isInitialized || m_isInitializing)
        {
            VQ_Error("FrameGraphExecuter", false, "The frame-graph executer is already initialized.");
            return ResultCode::InvalidOperation;
        }
        if (&descriptor != &m_descriptor)
        {
            m_descriptor = descriptor;
        }
        ResultCode result = ResultCode::Success;
        {
            const StartInProgress starting(m_isInitializing);
            result = InitInternal(m_descriptor);
        }
        m_isInitialized = result == ResultCode::Success;
        return result;
    }

    void FrameGraphExecuter::Shutdown()
    {
        VQ_Assert(m_pendingGroups.empty(), "Pending contexts in queue.");
        // A frame stopped half way: its unfinished groups would stand first in the queue after the next Init and
        // hold back every later submission.
        m_pendingGroups.clear();
        m_groups.clear();
        m_groupsDestroyed.fetch_add(1);
        // Shut down by the frame scheduler and again by the last release: the back end frees its part once,
        // and never for an executer whose Init failed.
        if (m_isInitialized)
        {
            m_isInitialized = false;
            ShutdownInternal();
        }
    }

    void FrameGraphExecuter::Begin(const FrameGraph& frameGraph)
    {
        VQ_PROFILE_SCOPE(RHI, "FrameGraphExecuter: Begin");
        BeginInternal(frameGraph);
    }

    void FrameGraphExecuter::End()
    {
        VQ_PROFILE_SCOPE(RHI, "FrameGraphExecuter: End");
        VQ_Assert(m_pendingGroups.empty(), "Pending contexts in queue.");
        // Groups never submitted must not be left behind as dangling entries.
        m_pendingGroups.clear();
        m_groups.clear();
        m_groupsDestroyed.fetch_add(1);
        EndInternal();
    }

    FrameGraphExecuteGroup* FrameGraphExecuter::BeginGroup(uint32_t index)
    {
        FrameGraphExecuteGroup& group = *m_groups[index];
        VQ_Assert(!group.IsComplete(), "Context group cannot be reused.");
        // The back end opens the group's command lists when it begins; begun again (from its own begin, too), it
        // would open them twice. A complete group was reported above already.
        if (group.m_beginBegun.exchange(true))
        {
            VQ_Assert(group.IsComplete(), "The context group was already begun.");
            return &group;
        }
        const uint64_t groupsDestroyed = m_groupsDestroyed.load();
        group.BeginInternal();
        // The hook may have ended the frame or stopped the executer, and so destroyed the group.
        return m_groupsDestroyed.load() == groupsDestroyed ? &group : nullptr;
    }

    void FrameGraphExecuter::EndGroup(uint32_t index)
    {
        FrameGraphExecuteGroup& group = *m_groups[index];
        // The back end closes a group's command lists when it ends; a second end would close them again. Marked
        // before the back end's end runs, which may end the group again (as may another thread at the same time).
        if (group.m_endBegun.load())
        {
            VQ_Assert(false, "The context group was already ended.");
            return;
        }
        // Ended while a context records, the back end would close that context's command list under it and the group
        // would be submitted unfinished: the end is refused, and the group is ended once its contexts are.
        if (!group.IsComplete())
        {
            VQ_Assert(false, "Ending a context group before all child contexts have ended!");
            return;
        }
        if (group.m_endBegun.exchange(true))
        {
            VQ_Assert(false, "The context group was already ended.");
            return;
        }
        const uint64_t groupsDestroyed = m_groupsDestroyed.load();
        group.EndInternal();
        if (m_groupsDestroyed.load() != groupsDestroyed)
        {
            // The hook ended the frame or stopped the executer: the group is gone, and marking it would mark
            // whatever the next frame has built in its memory.
            return;
        }
        group.m_isSubmittable.exchange(true);

        // The back end's submission runs without the lock: it may end a group itself. One thread submits at a
        // time, and it looks at the head again after each submission, so a group ended meanwhile (on this
        // thread or another) is submitted by it, in order.
        std::unique_lock lock(m_pendingMutex);
        if (m_submitting)
        {
            return;
        }
        m_submitting = true;
        while (!m_pendingGroups.empty() && m_pendingGroups.front()->IsSubmittable())
        {
            FrameGraphExecuteGroup& submitted = *m_pendingGroups.front();
            m_pendingGroups.pop_front();
            lock.unlock();
            SubmitGroupInternal(submitted);
            lock.lock();
        }
        m_submitting = false;
    }
} // namespace VQ::RHI
