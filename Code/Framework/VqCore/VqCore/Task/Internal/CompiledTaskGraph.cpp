#include <VqCore/Task/Internal/CompiledTaskGraph.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Task/TaskGraph.h>
#include <VqCore/Task/TaskGraphEvent.h>

#include <thread>

namespace VQ::Internal
{
    CompiledTaskGraph::CompiledTaskGraph(VQStd::vector<Task>&& tasks, const VQStd::unordered_map<u32, VQStd::vector<u32>>& links,
        u32 linkCount, TaskGraph* parent, const VQStd::string& name)
        : m_tasks(std::move(tasks))
        , m_parent(parent)
        , m_name(name)
    {
        m_links.resize(linkCount);
        static const VQStd::vector<u32> noLinks;
        u32 offset = 0;
        for (u32 index = 0; index < m_tasks.size(); ++index)
        {
            Task& task = m_tasks[index];
            task.m_graph = this;
            task.m_outboundLinkOffset = offset;
            const auto found = links.find(index);
            const VQStd::vector<u32>& successors = found != links.end() ? found->second : noLinks;
            VQ_Assert(successors.size() == task.m_outboundLinkCount, "Task outbound link information mismatch");
            for (u32 successor : successors)
            {
                if (offset < m_links.size())
                {
                    m_links[offset++] = &m_tasks[successor];
                }
            }
        }
    }

    u32 CompiledTaskGraph::Release(bool* completedSubmission)
    {
        // Read first: once the count says complete, a retained graph's owner may
        // submit it again with another event, or destroy it.
        TaskGraphEvent* waitEvent = m_waitEvent;
        TaskGraph* parent = m_parent;
        const s32 previous = m_remaining.fetch_sub(1, std::memory_order_acq_rel);
        // Once the owner is gone only the tasks count, and the parent must not be touched.
        const bool owned = parent != nullptr && (previous & DetachedFlag) == 0;
        const s32 left = (previous & ~DetachedFlag) - 1;
        // An owned graph keeps the owner's reference after its last task.
        const bool completed = left == (owned ? 1 : 0);
        if (completed)
        {
            if (owned)
            {
                parent->m_submitted.exchange(false, std::memory_order_acq_rel);
            }
            if (waitEvent != nullptr)
            {
                waitEvent->Signal();
            }
        }
        if (completedSubmission != nullptr)
        {
            *completedSubmission = completed;
        }
        if (completed && !owned)
        {
            delete this;
        }
        return static_cast<u32>(left);
    }

    void CompiledTaskGraph::ReleaseRetained()
    {
        s32 count = m_remaining.load(std::memory_order_acquire);
        while (count > 1)
        {
            // Tasks still hold the graph: hand its completion and its freeing to the last of them.
            if (m_remaining.compare_exchange_weak(count, (count - 1) | DetachedFlag, std::memory_order_acq_rel, std::memory_order_acquire))
            {
                return;
            }
        }
        // Every task has dropped its reference, but the last one may still be
        // clearing the owner's in-flight flag; the owner must outlive that write.
        TaskGraph* parent = m_parent;
        while (parent != nullptr && parent->m_submitted.load(std::memory_order_acquire))
        {
            std::this_thread::yield();
        }
        // Without a parent the release below has freed the graph already.
        if (Release() == 0 && parent != nullptr)
        {
            delete this;
        }
    }
} // namespace VQ::Internal
