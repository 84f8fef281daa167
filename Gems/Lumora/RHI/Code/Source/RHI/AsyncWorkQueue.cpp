#include <Lumora/RHI/AsyncWorkQueue.h>
#include <Lumora/RHI/RHIBudget.h>

#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>

#include <pthread.h>

namespace VQ::RHI
{
    namespace
    {
        //! The queue whose worker runs on this thread, null on every other thread.
        thread_local const AsyncWorkQueue* t_workerOf = nullptr;
    } // namespace

    AsyncWorkQueue::~AsyncWorkQueue()
    {
        ShutDown();
        // A waiter released by the shut-down still has to take the completion mutex and look at the queue once
        // more before it returns: the members must outlive that look.
        {
            std::unique_lock<std::mutex> lock(m_completionMutex);
            m_waitersGone.wait(lock, [this]() { return m_waiters == 0; });
        }
        // The items left unrun are destroyed here, outside the lock, rather than with the deque: a capture released
        // with them may queue work, which would go into a deque being torn down and never be destroyed.
        std::deque<WorkItem> unrun;
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            m_destroying = true;
            unrun.swap(m_workQueue);
        }
        unrun.clear();
    }

    void AsyncWorkQueue::Init()
    {
        {
            // A second worker would run items beside the first, out of order, and the first would never be joined;
            // restarting the numbering would give queued and new items the same handles.
            std::lock_guard<std::mutex> lock(m_completionMutex);
            if (m_started)
            {
                VQ_Error("RHI", false, "AsyncWorkQueue is already started.");
                return;
            }
        }
        {
            // A capture let go of with the items the destructor drops may start the queue again: that worker would
            // run on the freed queue, and its thread object would be destroyed unjoined.
            std::lock_guard<std::mutex> lock(m_queueMutex);
            if (m_destroying)
            {
                VQ_Error("RHI", false, "AsyncWorkQueue is being destroyed: it is not started.");
                return;
            }
        }
        m_terminate = false;
        {
            // The numbering goes on from the earlier start's: a handle kept from then names work that has finished
            // (or is still queued, to run first on the new worker), and numbered from 0 again it would read as
            // unfinished, with a wait on it lasting until some new item got its number.
            std::lock_guard<std::mutex> lock(m_queueMutex);
            m_runningHandle = NullHandle;
            m_runningReturned = false;
        }

        VQStd::thread_desc desc;
        desc.m_name = "AsyncWorkQueue";
        m_thread = VQStd::thread(desc, [this]() { ProcessQueue(); });

        std::lock_guard<std::mutex> lock(m_completionMutex);
        m_started = true;
    }

    AsyncWorkHandle AsyncWorkQueue::CreateAsyncWork(VQStd::function<void()>&& work)
    {
        std::unique_lock<std::mutex> lock(m_queueMutex);
        if (m_destroying)
        {
            lock.unlock();
            VQ_Error("RHI", false, "AsyncWorkQueue is being destroyed: the work is not queued.");
            // Destroyed here, outside the lock: its own captures may try to queue work too.
            VQStd::function<void()> refused = std::move(work);
            return AsyncWorkHandle();
        }
        const uint64_t handle = m_nextHandle++;
        m_workQueue.push_back(WorkItem{ handle, std::move(work) });
        return AsyncWorkHandle(m_workQueue.back().m_handle);
    }

    void AsyncWorkQueue::UnlockAsyncWorkQueue()
    {
        m_workCondition.notify_all();
    }

    void AsyncWorkQueue::CancelWork(const AsyncWorkHandle& handle)
    {
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            auto found = std::find_if(m_workQueue.begin(), m_workQueue.end(),
                [&handle](const WorkItem& item) { return item.m_handle == handle.GetIndex(); });
            if (found != m_workQueue.end())
            {
                // Destroy the callable outside the lock: whatever it captured may queue work on release.
                WorkItem cancelled = std::move(*found);
                m_workQueue.erase(found);
                lock.unlock();
                // A waiter on the cancelled item re-checks under the completion mutex.
                {
                    std::lock_guard<std::mutex> completionLock(m_completionMutex);
                }
                m_completionCondition.notify_all();
                // Last: letting go of what the callable captured may destroy this queue.
                cancelled.m_work = nullptr;
                return;
            }
        }
        WaitToFinish(handle);
    }

    void AsyncWorkQueue::WaitToFinish(AsyncWorkHandle handle) const
    {
        if (handle.IsNull())
        {
            return;
        }
        VQ_PROFILE_SCOPE(RHI, "AsyncWorkQueue: WaitToFinish");
        const uint64_t index = handle.GetIndex();
        {
            // A handle this queue never gave out (another queue's, or made up) would finish only once that many
            // more items happened to be queued and run: until then, or for ever, the wait would not return.
            std::lock_guard<std::mutex> queueLock(m_queueMutex);
            if (index >= m_nextHandle)
            {
                VQ_Error("RHI", false, "AsyncWorkQueue was asked to wait for work it never queued.");
                return;
            }
        }
        if (t_workerOf == this && !IsFinished(index))
        {
            {
                // A cancelled item is gone for good: the wait is over, as it is on any other thread.
                std::lock_guard<std::mutex> queueLock(m_queueMutex);
                // The item the worker is letting go of has run: a capture released with it may wait for it.
                if (IsGone(index) || (index == m_runningHandle && m_runningReturned))
                {
                    return;
                }
            }
            // The worker is running the current item: neither it nor any later one can finish while it waits.
            VQ_Assert(false, "A work queue's item waited for work the queue has not run yet: its worker runs one item at a time, so the wait "
                             "would never end.");
            return;
        }
        std::unique_lock<std::mutex> lock(m_completionMutex);
        ++m_waiters;
        m_completionCondition.wait(lock,
            [this, index]()
            {
                if (IsFinished(index) || !m_started)
                {
                    return true;
                }
                std::lock_guard<std::mutex> queueLock(m_queueMutex);
                return IsGone(index);
            });
        // Under the lock: once the count is zero and the lock is let go, the destructor may free the queue.
        if (--m_waiters == 0)
        {
            m_waitersGone.notify_all();
        }
    }

    bool AsyncWorkQueue::HasFinishedWork(const AsyncWorkHandle& handle) const
    {
        return IsFinished(handle.GetIndex());
    }

    bool AsyncWorkQueue::IsFinished(uint64_t handle) const
    {
        const uint64_t last = m_lastCompletedHandle.load();
        return last != NullHandle && handle <= last;
    }

    bool AsyncWorkQueue::IsGone(uint64_t handle) const
    {
        if (handle >= m_nextHandle || handle == m_runningHandle)
        {
            return false;
        }
        return std::none_of(m_workQueue.begin(), m_workQueue.end(), [handle](const WorkItem& item) { return item.m_handle == handle; });
    }

    void AsyncWorkQueue::ShutDown()
    {
        {
            // One shut-down at a time owns the thread object. A second one on the worker (an item of the queue being
            // joined) returns at once: the first is waiting for that item to end. One on any other thread waits for
            // the first, so that it never returns while the worker still runs; a second join of the same thread
            // fails at once, and a detach or a new thread object under the join races with it.
            std::unique_lock<std::mutex> lock(m_completionMutex);
            if (!m_started)
            {
                return;
            }
            if (m_shutDownClaimed)
            {
                if (t_workerOf == this)
                {
                    return;
                }
                // Counted as a waiter: the destructor must not free the queue before this one has looked again.
                ++m_waiters;
                m_completionCondition.wait(lock, [this]() { return !m_shutDownClaimed; });
                if (--m_waiters == 0)
                {
                    m_waitersGone.notify_all();
                }
                return;
            }
            m_shutDownClaimed = true;
        }
        {
            // Under the queue mutex, so that a worker that has just found the queue empty cannot sleep through it.
            std::lock_guard<std::mutex> lock(m_queueMutex);
            m_terminate = true;
            m_workCondition.notify_all();
        }
        if (m_thread.get_id() == VQStd::this_thread::get_id())
        {
            // Called from an item: the worker cannot join itself, and the thread class detaches only other threads
            // (it lets a thread drop its own handle). The worker detaches itself and leaves as soon as the item
            // returns, without touching the queue again: the item may go on to destroy it or to start a new worker.
            pthread_detach(m_thread.native_handle());
            t_workerOf = nullptr;
        }
        else if (m_thread.joinable())
        {
            m_thread.join();
        }
        m_thread = VQStd::thread();
        {
            std::lock_guard<std::mutex> lock(m_completionMutex);
            m_started = false;
            m_shutDownClaimed = false;
        }
        m_completionCondition.notify_all();
    }

    void AsyncWorkQueue::ProcessQueue()
    {
        t_workerOf = this;
        for (;;)
        {
            WorkItem item;
            {
                std::unique_lock<std::mutex> lock(m_queueMutex);
                m_workCondition.wait(lock, [this]() { return !m_workQueue.empty() || m_terminate; });
                if (m_terminate)
                {
                    return;
                }
                item = std::move(m_workQueue.front());
                m_workQueue.pop_front();
                m_runningHandle = item.m_handle;
                m_runningReturned = false;
            }

            if (item.m_work)
            {
                item.m_work();
            }
            else
            {
                VQ_Assert(false, "Bad function call!");
            }
            if (t_workerOf != this)
            {
                // The item shut the queue down: it may be gone, or run by a new worker.
                return;
            }
            {
                std::lock_guard<std::mutex> lock(m_queueMutex);
                m_runningReturned = true;
            }
            item.m_work = nullptr;
            if (t_workerOf != this)
            {
                // Letting go of its captures shut the queue down, as above.
                return;
            }

            {
                std::lock_guard<std::mutex> lock(m_completionMutex);
                m_lastCompletedHandle = item.m_handle;
            }
            m_completionCondition.notify_all();
            {
                std::lock_guard<std::mutex> lock(m_queueMutex);
                m_runningHandle = NullHandle;
            }
        }
    }
} // namespace VQ::RHI
