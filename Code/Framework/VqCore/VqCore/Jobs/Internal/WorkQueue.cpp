/*
 * Insertion does the sorting, so the owner's pop and a thief's steal both just take the front. The
 * deque is touched only while the lock word is held, and a steal may return null though jobs are
 * queued.
 */
#include <VqCore/Jobs/Internal/WorkQueue.h>

#include <VqCore/Jobs/Job.h>
#include <VqCore/std/parallel/spin_backoff.h>

#include <algorithm>

namespace VQ::Internal
{
    // Takes no lock itself; the queue must already be sorted. Into priorities 5, 3, 3, 1 a new 3
    // goes just before the 1.
    void InsertJobByPriority(JobQueue& queue, Job* job)
    {
        const s8 priority = job->GetPriority();
        const auto position = std::partition_point(queue.begin(), queue.end(),
            [priority](const Job* queued) { return queued->GetPriority() >= priority; });
        queue.insert(position, job);
    }

    bool WorkQueue::TryLock(int attempts)
    {
        VQStd::Internal::spin_backoff backoff;
        for (int attempt = 0; attempts < 0 || attempt < attempts; ++attempt)
        {
            // Reset on each try: a failed exchange stores the held value here, and comparing
            // against that would then succeed on a lock another thread holds.
            u32 expected = 0;
            if (m_lock.compare_exchange_strong(expected, LockedValue, std::memory_order_acquire, std::memory_order_relaxed))
            {
                return true;
            }
            backoff.pause();
        }
        return false;
    }

    void WorkQueue::Lock()
    {
        TryLock(-1);
    }

    void WorkQueue::Unlock()
    {
        // For the holder only: brings the word back to 0 and publishes the queue changes to the
        // next thread that acquires it.
        m_lock.fetch_sub(LockedValue, std::memory_order_release);
    }

    void WorkQueue::LocalInsert(Job* job)
    {
        Lock();
        InsertJobByPriority(m_jobs, job);
        Unlock();
    }

    Job* WorkQueue::LocalPopFront()
    {
        Lock();
        Job* job = nullptr;
        if (!m_jobs.empty())
        {
            job = m_jobs.front();
            m_jobs.pop_front();
        }
        Unlock();
        return job;
    }

    Job* WorkQueue::TryStealFront()
    {
        if (!TryLock(StealLockAttempts))
        {
            return nullptr;
        }
        Job* job = nullptr;
        if (!m_jobs.empty())
        {
            job = m_jobs.front();
            m_jobs.pop_front();
        }
        Unlock();
        return job;
    }
} // namespace VQ::Internal
