#pragma once
// A set of small tasks with precedence links, built on one thread, compiled at
// its first submission and run by a task executor.
//
//   VQ::TaskGraph graph("Example");
//   auto a = graph.AddTask({ "A", "Example" }, [] { ... });
//   auto b = graph.AddTask({ "B", "Example" }, [] { ... });
//   a.Precedes(b);
//   VQ::TaskGraphEvent done("Example done");
//   graph.Submit(&done);
//   done.Wait();
//
// A retained graph (the default) keeps its compiled form and may be submitted
// again once it has completed; it must not be submitted again while in
// flight. Destroyed in flight, it lets go of its tasks: they still run, and
// the last of them signals the event and frees them. A graph that is not
// retained hands its tasks to the executor at submission and can take new
// tasks at once. Links must form no cycle.

#include <VqCore/Task/Internal/Task.h>
#include <VqCore/Task/TaskDescriptor.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <atomic>
#include <utility>

namespace VQ
{
    class TaskExecutor;
    class TaskGraph;
    class TaskGraphEvent;

    namespace Internal
    {
        class CompiledTaskGraph;
    }

    //! Names a task of a graph under construction.
    class TaskToken
    {
    public:
        //! This task finishes before each of the others starts.
        template<class... Tokens>
        void Precedes(Tokens&... others)
        {
            (PrecedesInternal(others), ...);
        }
        //! Each of the others finishes before this task starts.
        template<class... Tokens>
        void Follows(Tokens&... others)
        {
            (others.PrecedesInternal(*this), ...);
        }

        void PrecedesInternal(TaskToken& other);

    private:
        friend class TaskGraph;
        TaskToken(TaskGraph& parent, u32 index)
            : m_parent(&parent)
            , m_index(index)
        {
        }

        TaskGraph* m_parent;
        u32 m_index;
    };

    class TaskGraph
    {
    public:
        explicit TaskGraph(const char* name);
        ~TaskGraph();

        TaskGraph(const TaskGraph&) = delete;
        TaskGraph& operator=(const TaskGraph&) = delete;

        template<class Lambda>
        TaskToken AddTask(const TaskDescriptor& descriptor, Lambda&& lambda)
        {
            return AddTaskInternal(Internal::Task(descriptor, std::forward<Lambda>(lambda)));
        }

        //! Cleared before submitting a graph that will not be submitted again.
        void SetRetained(bool retained) { m_retained = retained; }
        //! Submits on the global executor; an empty graph completes at once. False, reported, when
        //! there is no executor or the graph is still in flight: nothing runs, and the event counts
        //! the submission as failed, so that its waiter is released and told.
        bool Submit(TaskGraphEvent* waitEvent = nullptr);
        bool SubmitOnExecutor(TaskExecutor& executor, TaskGraphEvent* waitEvent = nullptr);
        //! Forgets all tasks, links and the compiled form.
        void Reset();
        //! No task added since construction or the last Reset.
        bool IsEmpty() const { return m_tasks.empty() && m_compiledTaskGraph == nullptr; }

    private:
        friend class TaskToken;
        friend class Internal::CompiledTaskGraph;

        TaskToken AddTaskInternal(Internal::Task&& task);
        void CompileGraph();
        void FreeCompiledGraph();

        Internal::CompiledTaskGraph* m_compiledTaskGraph = nullptr;
        VQStd::vector<Internal::Task> m_tasks;
        VQStd::unordered_map<u32, VQStd::vector<u32>> m_links;
        VQStd::string m_name;
        u32 m_linkCount = 0;
        bool m_retained = true;
        std::atomic<bool> m_submitted{ false };
    };
} // namespace VQ
