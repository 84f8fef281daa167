#pragma once
// A worker's own job queue, kept in priority order (front first, equal
// priorities first in first out). Its owner inserts and pops; other workers
// steal from the front. A spin lock with yielding back-off guards it: the
// owner waits as long as it takes, a thief gives up after a few tries and
// looks elsewhere.

#include <VqCore/base.h>

#include <atomic>
#include <deque>

namespace VQ
{
    class Job;

    namespace Internal
    {
        using JobQueue = std::deque<Job*>;

        //! Inserts before the first job of lower priority.
        void InsertJobByPriority(JobQueue& queue, Job* job);

        class WorkQueue
        {
        public:
            void LocalInsert(Job* job);
            //! Null when empty.
            Job* LocalPopFront();
            //! Null when empty or when the lock could not be taken.
            Job* TryStealFront();

        private:
            static constexpr u32 LockedValue = 0x80000000;
            static constexpr int StealLockAttempts = 16;

            void Lock();
            bool TryLock(int attempts);
            void Unlock();

            JobQueue m_jobs;
            std::atomic<u32> m_lock{ 0 };
        };
    } // namespace Internal
} // namespace VQ
