#pragma once
// The process's job manager: runs jobs on a fixed set of worker threads, or
// synchronously on the queueing thread when the description lists none. The
// job manager component creates the one instance of the process.

#include <VqCore/Jobs/JobManagerDesc.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

namespace VQ
{
    class Job;

    namespace Internal
    {
        class JobManagerWorkStealing;
    }

    class JobManager
    {
    public:
        VQ_CLASS_ALLOCATOR(JobManager, SystemAllocator)

        explicit JobManager(const JobManagerDesc& desc);
        ~JobManager();

        JobManager(const JobManager&) = delete;
        JobManager& operator=(const JobManager&) = delete;

        //! Queues a job whose count has reached zero; called by the job itself.
        void AddPendingJob(Job* job);
        //! Starts the job; the calling thread, which must be no worker, processes jobs until it has run.
        void StartJobAndAssistUntilComplete(Job* job);
        //! The thread running the job processes other jobs until the job's count is zero.
        void SuspendJobUntilReady(Job* job);

        //! The calling thread's worker index, -1 on threads that are no worker.
        s32 GetWorkerThreadId() const;
        //! The job the calling thread is running, or null.
        Job* GetCurrentJob() const;

        void ClearStats();
        void PrintStats();

    private:
        Internal::JobManagerWorkStealing* m_impl;
    };
} // namespace VQ
