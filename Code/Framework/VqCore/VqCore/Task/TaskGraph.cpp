#include <VqCore/Task/TaskGraph.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Task/Internal/CompiledTaskGraph.h>
#include <VqCore/Task/TaskExecutor.h>
#include <VqCore/Task/TaskGraphEvent.h>

namespace VQ
{
    void TaskToken::PrecedesInternal(TaskToken& other)
    {
        TaskGraph& graph = *m_parent;
        VQ_Assert(!graph.m_submitted.load(std::memory_order_acquire), "Cannot mutate a TaskGraph %s that was previously submitted.",
            graph.m_name.c_str());
        if (other.m_parent != m_parent || m_index >= graph.m_tasks.size() || other.m_index >= graph.m_tasks.size())
        {
            // The tasks were compiled or reset away, or belong to another graph: there is nothing to link.
            VQ_Assert(false, "Task tokens do not name two tasks of TaskGraph %s under construction", graph.m_name.c_str());
            return;
        }
        ++graph.m_tasks[m_index].m_outboundLinkCount;
        ++graph.m_tasks[other.m_index].m_inboundLinkCount;
        graph.m_links[m_index].push_back(other.m_index);
        ++graph.m_linkCount;
    }

    TaskGraph::TaskGraph(const char* name)
        : m_name(name ? name : "")
    {
    }

    TaskGraph::~TaskGraph()
    {
        // Only a retained submission leaves a compiled form behind, but the graph may have been let go
        // since: the form is this graph's to release all the same.
        if (m_compiledTaskGraph != nullptr)
        {
            // Tasks still in flight finish with the compiled form and free it.
            m_compiledTaskGraph->ReleaseRetained();
            m_compiledTaskGraph = nullptr;
        }
    }

    TaskToken TaskGraph::AddTaskInternal(Internal::Task&& task)
    {
        const bool inFlight = m_submitted.load(std::memory_order_acquire);
        VQ_Assert(!inFlight, "Cannot mutate a TaskGraph that was previously submitted or in flight.");
        if (!inFlight && m_compiledTaskGraph != nullptr)
        {
            // A completed retained graph that grows is compiled again at its next submission,
            // with the new task: submitting the old compiled form would drop it without a word.
            // The compiled tasks come back at their indices, so earlier tokens and links hold.
            VQStd::vector<Internal::Task> tasks = std::move(m_compiledTaskGraph->m_tasks);
            for (Internal::Task& added : m_tasks)
            {
                tasks.emplace_back(std::move(added));
            }
            m_tasks = std::move(tasks);
            FreeCompiledGraph();
        }
        m_tasks.emplace_back(std::move(task));
        return TaskToken(*this, static_cast<u32>(m_tasks.size() - 1));
    }

    void TaskGraph::CompileGraph()
    {
        m_compiledTaskGraph = new Internal::CompiledTaskGraph(std::move(m_tasks), m_links, m_linkCount, m_retained ? this : nullptr, m_name);
        m_tasks.clear();
    }

    void TaskGraph::FreeCompiledGraph()
    {
        delete m_compiledTaskGraph;
        m_compiledTaskGraph = nullptr;
    }

    namespace
    {
        //! Whether some tasks can never start because their links lead back to themselves: peeling
        //! off the tasks whose predecessors have all run leaves exactly the tasks on or behind a cycle.
        bool HasCycle(const VQStd::vector<Internal::Task>& tasks, const VQStd::unordered_map<u32, VQStd::vector<u32>>& links)
        {
            VQStd::vector<u32> waiting(tasks.size());
            VQStd::vector<u32> ready;
            for (u32 index = 0; index < tasks.size(); ++index)
            {
                waiting[index] = tasks[index].m_inboundLinkCount;
                if (waiting[index] == 0)
                {
                    ready.push_back(index);
                }
            }
            std::size_t started = 0;
            while (!ready.empty())
            {
                const u32 index = ready.back();
                ready.pop_back();
                ++started;
                const auto found = links.find(index);
                if (found == links.end())
                {
                    continue;
                }
                for (const u32 successor : found->second)
                {
                    if (successor < waiting.size() && waiting[successor] > 0 && --waiting[successor] == 0)
                    {
                        ready.push_back(successor);
                    }
                }
            }
            return started != tasks.size();
        }

        //! A submission with an event that has signalled already: the event cannot count it, so it is not
        //! run (its waiter could return before it ends); counting it reports the misuse and releases the waiter.
        bool RefuseSpent(TaskGraphEvent& waitEvent)
        {
            waitEvent.IncWaitCount();
            return false;
        }

        //! A submission that never runs: its waiter would otherwise wait for good.
        bool Refuse(TaskGraphEvent* waitEvent)
        {
            if (waitEvent != nullptr)
            {
                waitEvent->IncWaitCount();
                waitEvent->Fail();
            }
            return false;
        }
    } // namespace

    bool TaskGraph::Submit(TaskGraphEvent* waitEvent)
    {
        if (waitEvent != nullptr && waitEvent->IsSignalled())
        {
            return RefuseSpent(*waitEvent);
        }
        if (m_tasks.empty() && m_compiledTaskGraph == nullptr)
        {
            if (waitEvent != nullptr)
            {
                waitEvent->IncWaitCount();
                waitEvent->Signal();
            }
            return true;
        }
        TaskExecutor* executor = TaskExecutor::Instance();
        if (executor == nullptr)
        {
            return Refuse(waitEvent);
        }
        return SubmitOnExecutor(*executor, waitEvent);
    }

    bool TaskGraph::SubmitOnExecutor(TaskExecutor& executor, TaskGraphEvent* waitEvent)
    {
        if (waitEvent != nullptr && waitEvent->IsSignalled())
        {
            return RefuseSpent(*waitEvent);
        }
        if (m_submitted.load(std::memory_order_acquire))
        {
            // Restarting the counters now would corrupt the submission that runs.
            VQ_Assert(false, "Cannot submit TaskGraph %s while it is in flight", m_name.c_str());
            return Refuse(waitEvent);
        }
        if (m_tasks.empty() && m_compiledTaskGraph == nullptr)
        {
            // Nothing would ever run to complete it.
            return Submit(waitEvent);
        }
        if (m_compiledTaskGraph == nullptr)
        {
            if (HasCycle(m_tasks, m_links))
            {
                VQ_Assert(false, "TaskGraph %s has a cycle of links: its tasks would wait for one another for ever", m_name.c_str());
                return Refuse(waitEvent);
            }
            CompileGraph();
        }
        Internal::CompiledTaskGraph& compiled = *m_compiledTaskGraph;
        // A graph compiled while retained and let go since must complete as one that is not: with its
        // old owner its last task would wait for an owner's reference that is never dropped.
        compiled.m_parent = m_retained ? this : nullptr;
        compiled.m_waitEvent = waitEvent;
        compiled.m_remaining.exchange(static_cast<s32>(compiled.m_tasks.size()) + (m_retained ? 1 : 0), std::memory_order_acq_rel);
        for (Internal::Task& task : compiled.m_tasks)
        {
            task.m_inboundLinksRemaining.exchange(static_cast<s32>(task.m_inboundLinkCount), std::memory_order_acq_rel);
        }
        if (m_retained)
        {
            m_submitted.exchange(true, std::memory_order_acq_rel);
        }

        executor.Submit(compiled, waitEvent);

        if (!m_retained)
        {
            // The executor frees the compiled graph after its last task.
            m_compiledTaskGraph = nullptr;
            Reset();
        }
        return true;
    }

    void TaskGraph::Reset()
    {
        if (m_submitted.load(std::memory_order_acquire))
        {
            // The running tasks still use the compiled graph.
            VQ_Assert(false, "Cannot reset task graph %s while it is in flight", m_name.c_str());
            return;
        }
        FreeCompiledGraph();
        m_tasks.clear();
        m_links.clear();
        m_linkCount = 0;
    }
} // namespace VQ
