#pragma once
// A task executor's worker thread. Each worker owns four rings of task
// pointers, one per priority level: any thread may add (reserve a slot by
// compare-exchange, write it, publish in reservation order), only the worker
// takes (highest level first). The worker sleeps on its wake event between
// batches. A worker of the same executor never waits for a full ring: the
// ring's owner may be that worker itself, or another worker waiting in turn
// for a ring of the first; it keeps the task on a list of its own instead.

#include <VqCore/base.h>
#include <VqCore/std/parallel/semaphore.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/parallel/thread.h>
#include <VqCore/std/string/string.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace VQ
{
    class TaskExecutor;
    class TaskGraphEvent;

    namespace Internal
    {
        class Task;

        class TaskWorker
        {
        public:
            static constexpr u32 PriorityLevels = 4;
            static constexpr u32 RingSlots = 65536;

            TaskWorker() = default;
            TaskWorker(const TaskWorker&) = delete;
            TaskWorker& operator=(const TaskWorker&) = delete;

            //! Starts the thread; it releases the semaphore once it has registered itself.
            void Spawn(TaskExecutor& executor, u32 id, VQStd::semaphore& initSemaphore, bool affinitize);
            //! Stops, wakes and joins the thread; its executor joins it only once no task is queued.
            void Join();

            //! Queues on the ring of the task's priority level. While that ring is full, a
            //! thread outside the executor waits; a worker of the executor keeps the task itself.
            void Enqueue(Task* task);

            bool IsEnabled() const { return m_enabled.load(std::memory_order_acquire); }
            void Enable() { m_enabled.exchange(true, std::memory_order_acq_rel); }
            TaskExecutor* GetExecutor() const { return m_executor; }
            //! Hands the worker to the executor that takes over from its own; only while it runs no task
            //! but the calling one.
            void SetExecutor(TaskExecutor& executor) { m_executor = &executor; }

            //! Runs one task queued on this worker, on the calling thread, which must be this worker's
            //! own; answers whether there was one.
            bool RunQueuedTask();

            //! The worker the calling thread is, or null.
            static TaskWorker* Current();

            //! The event that the submission of the task this worker runs signals when it completes, or null.
            const TaskGraphEvent* RunningSubmissionEvent() const { return m_runningSubmissionEvent; }

        private:
            struct Ring
            {
                std::atomic<u16> m_head{ 0 };
                std::atomic<u16> m_commit{ 0 };
                std::atomic<u16> m_reserve{ 0 };
                //! Left unset: a slot is read only once its writer has published it,
                //! and its pages stay untouched (never faulted in) until a task
                //! lands there. Accessed through std::atomic_ref.
                Task* m_slots[RingSlots];
            };
            //! Tasks this worker readied while their ring was full, first in first out.
            //! Only the worker itself touches them.
            struct Overflow
            {
                VQStd::vector<Task*> m_tasks;
                std::size_t m_next = 0;
            };

            void Run();
            Task* TryDequeue();
            void Wake();
            void Execute(Task& task);

            VQStd::thread m_thread;
            std::atomic<bool> m_active{ false };
            std::atomic<bool> m_enabled{ true };
            std::mutex m_mutex;
            std::condition_variable m_condition;
            bool m_wakeFlag = false; //!< set and cleared under m_mutex
            TaskExecutor* m_executor = nullptr;
            const TaskGraphEvent* m_runningSubmissionEvent = nullptr;
            Ring m_rings[PriorityLevels];
            Overflow m_overflow[PriorityLevels];
            VQStd::string m_name;
        };
    } // namespace Internal
} // namespace VQ
