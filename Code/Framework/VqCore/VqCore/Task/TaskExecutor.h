#pragma once
// Runs the tasks of submitted task graphs on its own worker threads,
// "TaskWorker %u". Ready tasks are spread round-robin over the workers. The
// process's default executor, created by the task-graph component, lives in
// the environment variable "GlobalTaskExecutor". Destroyed while graphs run,
// it first lets every queued task and every task those ready run (their
// events fire, their graphs are freed), then stops its workers. Destroyed from
// one of its own tasks, it hands its workers to a thread of its own, which
// stops them once that task and every task after it have run.

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/base.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace VQ
{
    class TaskGraphEvent;

    namespace Internal
    {
        class CompiledTaskGraph;
        class Task;
        class TaskWorker;
    } // namespace Internal

    class TaskExecutor
    {
    public:
        VQ_CLASS_ALLOCATOR(TaskExecutor, SystemAllocator)

        //! The process's default executor; reports when none was ever set.
        static TaskExecutor* Instance();
        //! Publishes 'executor' unless this module already holds the variable; null lets go of it.
        static void SetInstance(TaskExecutor* executor);

        //! 0 threads: one per hardware thread. Returns once every worker runs.
        explicit TaskExecutor(u32 threadCount = 0);
        ~TaskExecutor();

        TaskExecutor(const TaskExecutor&) = delete;
        TaskExecutor& operator=(const TaskExecutor&) = delete;

        //! Starts a compiled graph: counts the event and queues every task without predecessor.
        void Submit(Internal::CompiledTaskGraph& graph, TaskGraphEvent* waitEvent);
        //! Queues one ready task on a worker chosen round-robin.
        void Submit(Internal::Task& task);

        //! The calling thread's worker when it belongs to this executor, else null.
        Internal::TaskWorker* GetTaskWorker();
        //! One graph fewer in flight.
        void ReleaseGraph();
        //! A task queued through Submit has run and readied its successors.
        void TaskFinished();
        //! Lets submissions choose the calling thread's worker again.
        void ReactivateTaskWorker();

    private:
        //! Takes over the workers, and what they count, of an executor destroyed from one of its tasks.
        explicit TaskExecutor(TaskExecutor& dying);
        //! The destructor's way when it runs inside one of this executor's tasks.
        void HandOverFromOwnTask();
        Internal::TaskWorker& PickWorker();

        Internal::TaskWorker* m_workers = nullptr;
        u32 m_threadCount = 0;
        std::atomic<u32> m_lastQueueIndex{ 0 };
        std::atomic<s64> m_graphsRemaining{ 0 };
        //! Tasks queued and not yet finished; the destructor waits for none (from a task: for its own only).
        std::atomic<s64> m_tasksInFlight{ 0 };
        std::mutex m_idleMutex;
        std::condition_variable m_idle;
    };
} // namespace VQ
