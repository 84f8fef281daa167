#include <VqCore/Task/Internal/CompiledTaskGraph.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Task/TaskGraph.h>
#include <VqCore/Task/TaskGraphEvent.h>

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

    u32 CompiledTaskGraph::Release()
    {
        // Read first: once the count says complete, a retained graph's owner may
        // submit it again with another event, or destroy it.
        TaskGraphEvent* waitEvent = m_waitEvent;
        TaskGraph* parent = m_parent;
        const s32 previous = m_remaining.fetch_sub(1, std::memory_order_acq_rel);
        if (parent != nullptr)
        {
            if (previous == 2)
            {
                parent->m_submitted.exchange(false, std::memory_order_acq_rel);
                if (waitEvent != nullptr)
                {
                    waitEvent->Signal();
                }
            }
        }
        else if (previous == 1)
        {
            if (waitEvent != nullptr)
            {
                waitEvent->Signal();
            }
            delete this;
        }
        return static_cast<u32>(previous - 1);
    }
} // namespace VQ::Internal
