#pragma once
// The work-stealing job manager. Threads outside the manager queue jobs in one
// global priority queue; a worker queues the jobs it makes ready in its own
// queue, and idle workers steal from the others. A worker with nothing to do
// announces itself available and sleeps until woken. Threads that wait for
// children or for a job they started take part in the work instead of
// blocking. With no worker at all the manager is synchronous: the thread
// that queues a job runs the queue empty before it goes on.
//
// Locks: the global queue mutex may be held while a worker's wake mutex is
// taken, never the other way round; the threads mutex and the work-queue spin
// locks are always taken alone.

#include <VqCore/Jobs/Internal/WorkQueue.h>
#include <VqCore/Jobs/JobManagerBase.h>
#include <VqCore/Jobs/JobManagerDesc.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/parallel/semaphore.h>
#include <VqCore/std/parallel/thread.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace VQ::Internal
{
    class JobManagerWorkStealing : public JobManagerBase
    {
    public:
        //! One per thread that takes part: the workers, and user threads that wait or assist.
        struct ThreadInfo
        {
            VQStd::native_thread_handle_type m_threadId = 0;
            bool m_isWorker = false;
            Job* m_currentJob = nullptr;
            JobManagerWorkStealing* m_owningManager = nullptr;
            VQStd::thread m_thread;
            std::atomic<bool> m_isAvailable{ false };
            std::mutex m_wakeMutex;
            std::condition_variable m_wakeCondition;
            bool m_wakeFlag = false; //!< read and written under m_wakeMutex
            WorkQueue m_pendingJobs;
            s32 m_workerId = -1;
        };
        using ThreadList = VQStd::vector<ThreadInfo*>;

        explicit JobManagerWorkStealing(const JobManagerDesc& desc);
        //! Stops and joins the workers, but for one whose own job ends the manager; jobs still queued are not run.
        ~JobManagerWorkStealing();

        JobManagerWorkStealing(const JobManagerWorkStealing&) = delete;
        JobManagerWorkStealing& operator=(const JobManagerWorkStealing&) = delete;

        //! Queues a job whose count has reached zero (completion jobs run at once).
        void AddPendingJob(Job* job);
        //! Starts the job; the calling thread, which is no worker, processes jobs until it has run.
        void StartJobAndAssistUntilComplete(Job* job);
        //! The thread running the job processes other jobs until the job's count is zero.
        void SuspendJobUntilReady(Job* job);

        //! The calling thread's worker index, -1 on other threads.
        s32 GetWorkerThreadId() const;
        //! The job the calling thread is running, or null.
        Job* GetCurrentJob() const;

        bool IsAsynchronous() const { return m_isAsynchronous; }

        void ClearStats() {}
        void PrintStats() {}

    private:
        ThreadList CreateWorkerThreads(const JobManagerDesc& desc);
        void ProcessJobsWorker(ThreadInfo* info);
        void ProcessJobsInternal(ThreadInfo* info, Job* suspendedJob, std::atomic<bool>* notifyFlag);
        void ProcessJobsSynchronous(ThreadInfo* info, Job* suspendedJob, std::atomic<bool>* notifyFlag);
        void ProcessJobsAssist(ThreadInfo* info, Job* suspendedJob, std::atomic<bool>* notifyFlag);
        //! Runs 'job' and then, on a worker, its own queue; true when the wait is over.
        bool RunJobs(ThreadInfo* info, Job* job, Job* suspendedJob, std::atomic<bool>* notifyFlag);
        //! Touches only the thread's own slot: the manager may be gone.
        static void RestoreThreadInfo(ThreadInfo* saved, bool savedIsOwn, bool managerAlive);
        Job* PopGlobalJob();
        void WakeOneWorker();

        ThreadInfo* GetCurrentOrCreateThreadInfo();
        //! The calling thread's record when it belongs to this manager (a worker, or a thread in one of its loops).
        ThreadInfo* OwnThreadInfo() const;
        ThreadInfo* FindWorkerThreadInfo() const;
        ThreadInfo* CrossModuleFindAndSetWorkerThreadInfo() const;
        ThreadInfo* FindUserThreadInfo() const;

        bool m_isAsynchronous = false;
        ThreadList m_threads; //!< workers first, in worker order, then user threads
        mutable std::mutex m_threadsMutex;
        VQStd::semaphore m_startSemaphore{ 0, 0x7FFF };
        ThreadList m_workerThreads;
        JobQueue m_globalJobQueue;
        std::mutex m_globalJobQueueMutex;
        std::atomic<bool> m_quitRequest{ false };
        std::atomic<u32> m_numAvailableWorkers{ 0 };
        //! Lowered by the destructor once the workers are joined. A job run on the calling thread (without workers,
        //! or by a thread assisting) may end the manager from there: the loop and the call that ran it then stop
        //! without touching it again.
        std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

        //! Threads inside this manager's synchronous loop. Without workers, a job of another manager may release a
        //! dependent here and run it on its own thread: the destructor waits for such loops to leave.
        std::atomic<int> m_synchronousLoops{ 0 };

        //! The record of the calling thread while it runs this module's processing loops.
        static thread_local ThreadInfo* m_currentThreadInfo;

        //! The synchronous loops the calling thread is inside, innermost first: a destructor called from a job
        //! of one of them cannot wait for its own thread.
        struct SynchronousLoopFrame
        {
            const JobManagerWorkStealing* m_manager;
            SynchronousLoopFrame* m_outer;
        };
        static thread_local SynchronousLoopFrame* m_synchronousLoopFrames;
    };
} // namespace VQ::Internal
