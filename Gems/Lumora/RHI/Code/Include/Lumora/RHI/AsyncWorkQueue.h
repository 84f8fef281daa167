#pragma once
// Runs a back end's callables one after another on one worker thread named
// "AsyncWorkQueue", in the order they were queued. Each item gets a work handle:
// dense sequence numbers 0, 1, 2 ... from the first Init on, going on across a
// restart, the null handle meaning no work. Items finish in handle order, so completion is one number, the handle
// of the item that finished last: handle h has finished (or was cancelled)
// once that number is at least h.
//
// Any thread may queue, cancel, wait and query; callables run with no lock
// held and may queue further work. Queued items do not wake the worker until
// UnlockAsyncWorkQueue; a worker that is busy takes them anyway.
//
// A wait never outlives the queue's reason to exist: it also returns when the
// item it waits for was cancelled, and when the queue is shut down (items
// still queued at ShutDown stay unrun).

#include <Lumora/RHI.Reflect/Handle.h>

#include <VqCore/std/containers.h>
#include <VqCore/std/parallel/thread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace VQ::RHI
{
    class AsyncWorkQueue;
    using AsyncWorkHandle = Handle<unsigned long, AsyncWorkQueue>;

    class AsyncWorkQueue
    {
    public:
        AsyncWorkQueue() = default;
        AsyncWorkQueue(const AsyncWorkQueue&) = delete;
        AsyncWorkQueue& operator=(const AsyncWorkQueue&) = delete;
        //! Shuts the queue down; queued items are destroyed unrun. Returns once every waiter it released has left.
        ~AsyncWorkQueue();

        //! Starts the worker; the handle numbering goes on from an earlier start's. On a queue that is started
        //! already it reports an error and changes nothing: one worker, the numbering and the queued items go on as
        //! they were.
        void Init();

        //! Queues the callable at the back without waking the worker; returns its handle.
        AsyncWorkHandle CreateAsyncWork(VQStd::function<void()>&& work);

        //! Wakes the worker for what was queued.
        void UnlockAsyncWorkQueue();

        //! Removes a queued item unrun; an item that is not queued (running, finished) is waited for.
        void CancelWork(const AsyncWorkHandle& handle);

        //! Returns once the item has finished or was cancelled, or the queue stopped. The null handle returns at once.
        void WaitToFinish(AsyncWorkHandle handle) const;

        //! Whether the item (and so every earlier one) has finished. Takes no lock.
        bool HasFinishedWork(const AsyncWorkHandle& handle) const;

        //! Stops and joins the worker, leaving queued items unrun, and releases every waiter. Does nothing unless started.
        //! Asked for again while it runs: from an item of this queue it returns at once, from another thread it
        //! returns once the first has ended.
        void ShutDown();

    private:
        struct WorkItem
        {
            uint64_t m_handle = 0;
            VQStd::function<void()> m_work;
        };

        void ProcessQueue();
        bool IsFinished(uint64_t handle) const;
        //! Under the queue mutex: the item existed and is neither queued nor running.
        bool IsGone(uint64_t handle) const;

        static constexpr uint64_t NullHandle = AsyncWorkHandle::NullIndex;

        VQStd::thread m_thread;
        std::atomic_bool m_terminate{ false };
        mutable std::mutex m_queueMutex;
        std::deque<WorkItem> m_workQueue;
        std::condition_variable m_workCondition;
        uint64_t m_nextHandle = 0;
        //! Set by the destructor under the queue mutex: work queued from then on (by a callable's capture released
        //! with the queue) is refused and destroyed at once.
        bool m_destroying = false;
        bool m_started = false;
        //! A ShutDown is under way; guarded by the completion mutex.
        bool m_shutDownClaimed = false;
        //! The item the worker runs now; guarded by the queue mutex.
        uint64_t m_runningHandle = NullHandle;
        //! The running item's callable has returned and only its captures are being let go of; guarded by the
        //! queue mutex.
        bool m_runningReturned = false;
        std::atomic<uint64_t> m_lastCompletedHandle{ NullHandle };
        mutable std::mutex m_completionMutex;
        mutable std::condition_variable m_completionCondition;
        //! The threads inside WaitToFinish or waiting for another's ShutDown; guarded by the completion mutex.
        mutable uint32_t m_waiters = 0;
        mutable std::condition_variable m_waitersGone;
    };
} // namespace VQ::RHI
