#pragma once
// Lets a thread wait until the graphs submitted with this event have all
// completed. Single use: once signalled it counts no new submissions. Not to
// be waited for from a worker of the executor that runs the awaited graphs.

#include <VqCore/base.h>
#include <VqCore/std/string/string.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace VQ
{
    class TaskExecutor;

    class TaskGraphEvent
    {
    public:
        explicit TaskGraphEvent(const char* label);

        TaskGraphEvent(const TaskGraphEvent&) = delete;
        TaskGraphEvent& operator=(const TaskGraphEvent&) = delete;

        //! Counts one more outstanding submission.
        void IncWaitCount();
        //! Counts one submission as complete; the last one wakes the waiter.
        void Signal();
        //! Counts one submission as refused: it ends like a completion, and Wait reports it.
        void Fail();
        //! Blocks until signalled, and returns at once ever after. False when a submission counted by the event was refused.
        bool Wait();

        //! Whether the event has signalled: it counts no new submission, and the caller may let go of it.
        bool IsSignalled() const;

        void SetExecutor(TaskExecutor* executor) { m_executor.store(executor, std::memory_order_release); }

    private:
        // The count becomes signalled only under the lock, and is read under it: a caller that sees it signalled
        // and destroys the event never does so while the signalling thread is still releasing the waiters.
        mutable std::mutex m_mutex;
        std::condition_variable m_condition;
        bool m_signalled = false;
        std::atomic<bool> m_failed{ false };
        //! 0 unused, n > 0 submissions outstanding, -1 signalled.
        std::atomic<s32> m_waitCount{ 0 };
        std::atomic<TaskExecutor*> m_executor{ nullptr };
        VQStd::string m_label;
    };
} // namespace VQ
