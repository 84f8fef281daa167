#include <VqCore/Task/TaskGraphEvent.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Task/Internal/TaskWorker.h>
#include <VqCore/Task/TaskExecutor.h>

#include <chrono>

namespace VQ
{
    TaskGraphEvent::TaskGraphEvent(const char* label)
        : m_label(label ? label : "")
    {
    }

    void TaskGraphEvent::IncWaitCount()
    {
        s32 count = m_waitCount.load(std::memory_order_acquire);
        do
        {
            if (count < 0)
            {
                VQ_Assert(false, "Called TaskGraphEvent::IncWaitCount on a signalled event %s", m_label.c_str());
                // The one signal may be consumed already: a waiter for this submission would wait for
                // good. It is released, told that what it waits for was not counted.
                m_failed.store(true, std::memory_order_release);
                std::lock_guard<std::mutex> lock(m_mutex);
                m_signalled = true;
                m_condition.notify_all();
                return;
            }
        } while (!m_waitCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel, std::memory_order_acquire));
    }

    void TaskGraphEvent::Signal()
    {
        s32 count = m_waitCount.load(std::memory_order_acquire);
        for (;;)
        {
            if (count < 1)
            {
                VQ_Assert(false, "Called %s TaskGraphEvent::Signal when event is either signaled or unused", m_label.c_str());
                // An unused event becomes signalled. It can count no submission from now on, so a waiter
                // would wait for good: it is let through, told that nothing it waited for was done.
                if (count == 0)
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (m_waitCount.compare_exchange_strong(count, -1, std::memory_order_acq_rel, std::memory_order_acquire))
                    {
                        m_failed.store(true, std::memory_order_release);
                        m_signalled = true;
                        m_condition.notify_all();
                    }
                }
                return;
            }
            if (m_waitCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel, std::memory_order_acquire))
            {
                break;
            }
        }
        if (count != 1)
        {
            return;
        }
        // A submission counted in between makes this exchange fail; its completion signals instead.
        std::lock_guard<std::mutex> lock(m_mutex);
        s32 expected = 0;
        if (m_waitCount.compare_exchange_strong(expected, -1, std::memory_order_acq_rel, std::memory_order_acquire))
        {
            m_signalled = true;
            m_condition.notify_all();
        }
    }

    bool TaskGraphEvent::IsSignalled() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_waitCount.load(std::memory_order_acquire) < 0;
    }

    void TaskGraphEvent::Fail()
    {
        // Before the signal, which may be the last and wake the waiter.
        m_failed.store(true, std::memory_order_release);
        Signal();
    }

    bool TaskGraphEvent::Wait()
    {
        TaskExecutor* executor = m_executor.load(std::memory_order_acquire);
        Internal::TaskWorker* const worker = executor ? executor->GetTaskWorker() : nullptr;
        VQ_Assert(worker == nullptr, "Event %s waiting in a task is unsupported", m_label.c_str());
        if (worker && worker->RunningSubmissionEvent() == this)
        {
            // A task of the very submission this event waits for: it completes only after this task returns, so
            // the wait would never end.
            return false;
        }
        // The flag stays set: the event is spent once signalled, and taking the signal away here would
        // leave a second waiter, or a later wait, waiting for good.
        std::unique_lock<std::mutex> lock(m_mutex);
        if (worker)
        {
            // Tasks queued on this worker run on it alone, and it is busy with this wait: with all that the
            // event waits for queued here (one worker, or round-robin landing there) it would wait for good.
            // It runs them meanwhile.
            while (!m_signalled)
            {
                lock.unlock();
                const bool ran = worker->RunQueuedTask();
                lock.lock();
                if (!ran)
                {
                    m_condition.wait_for(lock, std::chrono::milliseconds(1), [this]() { return m_signalled; });
                }
            }
            return !m_failed.load(std::memory_order_acquire);
        }
        m_condition.wait(lock, [this]() { return m_signalled; });
        return !m_failed.load(std::memory_order_acquire);
    }
} // namespace VQ
