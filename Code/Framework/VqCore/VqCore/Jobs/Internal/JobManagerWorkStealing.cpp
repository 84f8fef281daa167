#include <VqCore/Jobs/Internal/JobManagerWorkStealing.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Jobs/Internal/JobNotify.h>
#include <VqCore/Jobs/Job.h>
#include <VqCore/Jobs/JobContext.h>

#include <cstdio>
#include <pthread.h>
#include <thread>

namespace VQ::Internal
{
    thread_local JobManagerWorkStealing::ThreadInfo* JobManagerWorkStealing::m_currentThreadInfo = nullptr;
    thread_local JobManagerWorkStealing::SynchronousLoopFrame* JobManagerWorkStealing::m_synchronousLoopFrames = nullptr;

    namespace
    {
        bool IsCallingThread(const JobManagerWorkStealing::ThreadInfo* info)
        {
            return info->m_threadId != 0 && pthread_equal(info->m_threadId, pthread_self()) != 0;
        }

        bool IsWaitOver(const Job* suspendedJob, const std::atomic<bool>* notifyFlag)
        {
            return (suspendedJob != nullptr && suspendedJob->GetDependentCount() == 0) ||
                (notifyFlag != nullptr && notifyFlag->load(std::memory_order_acquire));
        }
    } // namespace

    JobManagerWorkStealing::JobManagerWorkStealing(const JobManagerDesc& desc)
        : m_isAsynchronous(!desc.m_workerThreads.empty())
    {
        m_workerThreads = CreateWorkerThreads(desc);
        if (!m_workerThreads.empty())
        {
            m_startSemaphore.release(static_cast<unsigned int>(m_workerThreads.size()));
        }
    }

    JobManagerWorkStealing::~JobManagerWorkStealing()
    {
        m_quitRequest.store(true, std::memory_order_release);
        if (!m_workerThreads.empty())
        {
            for (ThreadInfo* info : m_workerThreads)
            {
                {
                    std::lock_guard<std::mutex> lock(info->m_wakeMutex);
                    info->m_wakeFlag = true;
                    info->m_wakeCondition.notify_one();
                }
                if (IsCallingThread(info))
                {
                    // A job on this worker ends the manager: the worker cannot wait for itself. It lets itself
                    // go; once the job returns, its loop stops without touching the manager again.
                    info->m_thread.detach();
                }
                else if (info->m_thread.joinable())
                {
                    info->m_thread.join();
                }
            }
        }
        // Another thread may be inside the synchronous loop, running a job another manager released here; it
        // stops before its next job. The calling thread's own loops, if a job of theirs ends the manager, are not
        // waited for: they stop without touching it once the job returns.
        int ownLoops = 0;
        for (const SynchronousLoopFrame* frame = m_synchronousLoopFrames; frame != nullptr; frame = frame->m_outer)
        {
            ownLoops += frame->m_manager == this ? 1 : 0;
        }
        while (m_synchronousLoops.load(std::memory_order_acquire) > ownLoops)
        {
            std::this_thread::yield();
        }
        // The calling thread's record goes with the others below, and the job that ended the manager may go on
        // with another manager's work, which looks the record up.
        if (m_currentThreadInfo != nullptr && m_currentThreadInfo->m_owningManager == this)
        {
            m_currentThreadInfo = nullptr;
        }
        // Lowered only now: a job a worker was finishing while this waited for it still released its dependent
        // into a manager that was whole. What runs on after this is the job, on this thread, that ended it.
        *m_alive = false;
        // The workers stop between jobs, so jobs may still be queued. They are not
        // run; those that delete themselves after their run were handed over to
        // the manager and are freed here, the others belong to their makers.
        const auto dropQueued = [](Job* job)
        {
            if (job->IsAutoDelete())
            {
                delete job;
            }
        };
        for (ThreadInfo* info : m_threads)
        {
            while (Job* job = info->m_pendingJobs.LocalPopFront())
            {
                dropQueued(job);
            }
            delete info;
        }
        m_threads.clear();
        m_workerThreads.clear();
        for (Job* job : m_globalJobQueue)
        {
            dropQueued(job);
        }
        m_globalJobQueue.clear();
    }

    JobManagerWorkStealing::ThreadList JobManagerWorkStealing::CreateWorkerThreads(const JobManagerDesc& desc)
    {
        ThreadList workers;
        const char* managerName = (desc.m_jobManagerName != nullptr && desc.m_jobManagerName[0] != '\0') ? desc.m_jobManagerName : "VQ JobManager";
        for (std::size_t index = 0; index < desc.m_workerThreads.size(); ++index)
        {
            const JobManagerThreadDesc& threadDesc = desc.m_workerThreads[index];
            ThreadInfo* info = new ThreadInfo;
            info->m_isWorker = true;
            info->m_owningManager = this;
            info->m_workerId = static_cast<s32>(index);

            char name[128];
            std::snprintf(name, sizeof(name), "%s worker thread %d", managerName, static_cast<int>(index));
            VQStd::thread_desc threadOptions;
            threadOptions.m_name = name;
            threadOptions.m_stackSize = (threadDesc.m_stackSize == 0 || threadDesc.m_stackSize == 0xFFFFFFFF) ? -1 : static_cast<int>(threadDesc.m_stackSize);
            threadOptions.m_priority = threadDesc.m_priority;
            threadOptions.m_cpuId = threadDesc.m_cpuId;
            threadOptions.m_isJoinable = true;
            info->m_thread = VQStd::thread(threadOptions, [this, info]() { ProcessJobsWorker(info); });
            info->m_threadId = info->m_thread.native_handle();

            workers.push_back(info);
            std::lock_guard<std::mutex> lock(m_threadsMutex);
            m_threads.push_back(info);
        }
        return workers;
    }

    void JobManagerWorkStealing::ProcessJobsWorker(ThreadInfo* info)
    {
        m_startSemaphore.acquire();
        m_currentThreadInfo = info;
        ProcessJobsInternal(info, nullptr, nullptr);
        m_currentThreadInfo = nullptr;
    }

    void JobManagerWorkStealing::WakeOneWorker()
    {
        while (m_numAvailableWorkers.load(std::memory_order_acquire) != 0)
        {
            for (ThreadInfo* info : m_workerThreads)
            {
                if (info->m_isAvailable.exchange(false, std::memory_order_acq_rel))
                {
                    m_numAvailableWorkers.fetch_sub(1, std::memory_order_acq_rel);
                    std::lock_guard<std::mutex> lock(info->m_wakeMutex);
                    info->m_wakeFlag = true;
                    info->m_wakeCondition.notify_one();
                    return;
                }
            }
            // A worker has counted itself but not raised its flag yet: look again.
        }
    }

    void JobManagerWorkStealing::AddPendingJob(Job* job)
    {
        VQ_Assert(job->GetDependentCount() == 0, "Job has a non-zero ready count, it should not be being added yet");

        ThreadInfo* info = OwnThreadInfo();

        if (job->IsCompletion())
        {
            Job* previous = info ? info->m_currentJob : nullptr;
            if (info)
            {
                info->m_currentJob = job;
            }
            const std::shared_ptr<bool> alive = m_alive;
            if (!Process(job, alive))
            {
                return;
            }
            if (info)
            {
                info->m_currentJob = previous;
            }
            return;
        }

        if (info != nullptr && info->m_isWorker)
        {
            info->m_pendingJobs.LocalInsert(job);
            WakeOneWorker();
            return;
        }

        std::unique_lock<std::mutex> lock(m_globalJobQueueMutex);
        InsertJobByPriority(m_globalJobQueue, job);
        if (m_isAsynchronous)
        {
            WakeOneWorker();
            return;
        }
        lock.unlock();
        // A caller already inside the synchronous loop only queues; that loop runs the job.
        if (info == nullptr)
        {
            ProcessJobsSynchronous(GetCurrentOrCreateThreadInfo(), nullptr, nullptr);
        }
    }

    Job* JobManagerWorkStealing::PopGlobalJob()
    {
        std::lock_guard<std::mutex> lock(m_globalJobQueueMutex);
        if (m_globalJobQueue.empty())
        {
            return nullptr;
        }
        Job* job = m_globalJobQueue.front();
        m_globalJobQueue.pop_front();
        return job;
    }

    bool JobManagerWorkStealing::RunJobs(ThreadInfo* info, Job* job, Job* suspendedJob, std::atomic<bool>* notifyFlag)
    {
        const std::shared_ptr<bool> alive = m_alive;
        while (job != nullptr)
        {
            info->m_currentJob = job;
            if (!Process(job, alive))
            {
                // The job ended the manager: every wait on it is over, and nothing of it is touched again.
                return true;
            }
            info->m_currentJob = nullptr;
            if (IsWaitOver(suspendedJob, notifyFlag))
            {
                return true;
            }
            if (!info->m_isWorker)
            {
                return false;
            }
            job = info->m_pendingJobs.LocalPopFront();
            if (job != nullptr && m_numAvailableWorkers.load(std::memory_order_acquire) != 0)
            {
                // More work is queued here than this worker is doing: let a sleeper steal it.
                WakeOneWorker();
            }
        }
        return false;
    }

    void JobManagerWorkStealing::ProcessJobsInternal(ThreadInfo* info, Job* suspendedJob, std::atomic<bool>* notifyFlag)
    {
        VQ_Assert(m_isAsynchronous, "ProcessJobs is only to be used when we have worker threads (can be called on non-workers too though)");
        const u32 numWorkers = static_cast<u32>(m_workerThreads.size());
        u32 stealIndex = (numWorkers >= 2 && m_workerThreads[0] == info) ? 1 : 0;
        // A worker that waits for something (its suspended job, or a job it assists after being told it may
        // not) is no idle worker: asleep, nobody wakes it when the wait is over, and with one worker nobody is
        // left to run what it waits for.
        const bool isPlainWorker = suspendedJob == nullptr && notifyFlag == nullptr && info->m_isWorker;

        for (;;)
        {
            if (IsWaitOver(suspendedJob, notifyFlag))
            {
                return;
            }

            if (isPlainWorker)
            {
                if (m_quitRequest.load(std::memory_order_acquire))
                {
                    return;
                }
                std::unique_lock<std::mutex> globalLock(m_globalJobQueueMutex);
                if (m_globalJobQueue.empty())
                {
                    // Announced under the global mutex, so a thread queueing a job either
                    // sees this worker available or queued before the check above.
                    const u32 available = m_numAvailableWorkers.fetch_add(1, std::memory_order_acq_rel);
                    VQ_Assert(available < numWorkers, "invalid number of availible job workers");
                    const bool wasAvailable = info->m_isAvailable.exchange(true, std::memory_order_acq_rel);
                    VQ_Assert(!wasAvailable, "available flag should have been false as we are processing jobs!");
                    globalLock.unlock();

                    std::unique_lock<std::mutex> wakeLock(info->m_wakeMutex);
                    info->m_wakeCondition.wait(wakeLock, [info]() { return info->m_wakeFlag; });
                    info->m_wakeFlag = false;
                    wakeLock.unlock();
                    if (m_quitRequest.load(std::memory_order_acquire))
                    {
                        return;
                    }
                }
            }

            if (IsWaitOver(suspendedJob, notifyFlag))
            {
                return;
            }

            Job* job = PopGlobalJob();
            if (job == nullptr && info->m_isWorker)
            {
                job = info->m_pendingJobs.LocalPopFront();
            }
            if (job != nullptr && RunJobs(info, job, suspendedJob, notifyFlag))
            {
                return;
            }

            bool foundWork = job != nullptr;
            while (numWorkers >= 2)
            {
                Job* stolen = nullptr;
                const u32 attempts = 3 * numWorkers + 1;
                for (u32 attempt = 0; attempt < attempts && stolen == nullptr; ++attempt)
                {
                    if (IsWaitOver(suspendedJob, notifyFlag))
                    {
                        return;
                    }
                    stolen = m_workerThreads[stealIndex]->m_pendingJobs.TryStealFront();
                    if (stolen == nullptr)
                    {
                        stealIndex = (stealIndex + 1) % numWorkers;
                        if (m_workerThreads[stealIndex] == info)
                        {
                            stealIndex = (stealIndex + 1) % numWorkers;
                        }
                    }
                }
                if (stolen == nullptr)
                {
                    break;
                }
                foundWork = true;
                if (RunJobs(info, stolen, suspendedJob, notifyFlag))
                {
                    return;
                }
            }

            if (!foundWork && !isPlainWorker)
            {
                // A waiting thread never sleeps, but it leaves the processor to the threads it waits for.
                std::this_thread::yield();
            }
        }
    }

    void JobManagerWorkStealing::ProcessJobsSynchronous(ThreadInfo* info, Job* suspendedJob, std::atomic<bool>* notifyFlag)
    {
        VQ_Assert(!m_isAsynchronous, "ProcessJobsSynchronous should not be used when we have worker threads");
        ThreadInfo* saved = m_currentThreadInfo;
        const bool savedIsOwn = saved != nullptr && saved->m_owningManager == this;
        m_currentThreadInfo = info;
        const std::shared_ptr<bool> alive = m_alive;
        SynchronousLoopFrame frame{ this, m_synchronousLoopFrames };
        m_synchronousLoopFrames = &frame;
        m_synchronousLoops.fetch_add(1, std::memory_order_acq_rel);
        const auto leave = [&]
        {
            m_synchronousLoopFrames = frame.m_outer;
            const bool managerAlive = *alive;
            if (managerAlive)
            {
                // The last touch of the manager: a destructor on another thread goes on once this is down.
                m_synchronousLoops.fetch_sub(1, std::memory_order_acq_rel);
            }
            RestoreThreadInfo(saved, savedIsOwn, managerAlive);
        };
        try
        {
            while (!m_quitRequest.load(std::memory_order_acquire))
            {
                Job* job = PopGlobalJob();
                if (job == nullptr)
                {
                    break;
                }
                info->m_currentJob = job;
                if (!Process(job, alive))
                {
                    // The record went with the manager; the thread's own slot outlives both.
                    break;
                }
                info->m_currentJob = nullptr;
                if (IsWaitOver(suspendedJob, notifyFlag))
                {
                    break;
                }
            }
        }
        catch (...)
        {
            // A job that threw leaves the loop as a finished one does, and the exception goes on to the code that
            // started or assisted it: left behind, this thread's frame would point into a stack that is gone.
            if (*alive)
            {
                info->m_currentJob = nullptr;
            }
            leave();
            throw;
        }
        leave();
    }

    void JobManagerWorkStealing::ProcessJobsAssist(ThreadInfo* info, Job* suspendedJob, std::atomic<bool>* notifyFlag)
    {
        ThreadInfo* saved = m_currentThreadInfo;
        const bool savedIsOwn = saved != nullptr && saved->m_owningManager == this;
        const std::shared_ptr<bool> alive = m_alive;
        m_currentThreadInfo = info;
        try
        {
            ProcessJobsInternal(info, suspendedJob, notifyFlag);
        }
        catch (...)
        {
            // A job this thread ran threw: the thread leaves the loop as it would after the job.
            if (*alive)
            {
                info->m_currentJob = nullptr;
            }
            RestoreThreadInfo(saved, savedIsOwn, *alive);
            throw;
        }
        RestoreThreadInfo(saved, savedIsOwn, *alive);
    }

    void JobManagerWorkStealing::RestoreThreadInfo(ThreadInfo* saved, bool savedIsOwn, bool managerAlive)
    {
        // A wait inside one of this manager's jobs saved that job's record; a job run meanwhile may have ended
        // the manager and the record with it, and the waiting job may go on with another manager's work.
        m_currentThreadInfo = (savedIsOwn && !managerAlive) ? nullptr : saved;
    }

    void JobManagerWorkStealing::SuspendJobUntilReady(Job* job)
    {
        ThreadInfo* info = GetCurrentOrCreateThreadInfo();
        VQ_Assert(info->m_currentJob == job, "Can't suspend a job which isn't currently running");
        info->m_currentJob = nullptr;
        const std::shared_ptr<bool> alive = m_alive;
        if (m_isAsynchronous)
        {
            ProcessJobsAssist(info, job, nullptr);
        }
        else
        {
            ProcessJobsSynchronous(info, job, nullptr);
        }
        if (!*alive)
        {
            return;
        }
        info->m_currentJob = job;
    }

    void JobManagerWorkStealing::StartJobAndAssistUntilComplete(Job* job)
    {
        // A thread running another manager's jobs may assist here; it only may not assist this manager twice.
        ThreadInfo* const outerInfo = m_currentThreadInfo;
        VQ_Assert(outerInfo == nullptr || outerInfo->m_owningManager != this, "This thread is already assisting, you should use regular child jobs instead");
        ThreadInfo* info = GetCurrentOrCreateThreadInfo();
        VQ_Assert(!info->m_isWorker, "Can't assist using a worker thread");
        VQ_Assert(info->m_currentJob == nullptr, "Can't assist when a job is already processing on this thread");

        std::atomic<bool> notifyFlag{ false };
        // The notify job runs on the job's manager but never in its cancellation
        // group: a cancelled notify job would leave this thread waiting for ever.
        JobContext* jobContext = job->GetContext() ? job->GetContext() : JobContext::GetParentContext();
        JobContext notifyContext(jobContext->GetJobManager());
        JobNotify notifyJob(&notifyFlag, &notifyContext);
        if (Job* const waiting = job->GetDependent())
        {
            // The job releases a dependent already: the notify job goes between the two and takes over the
            // count the job holds of it, so that the dependent is still released after the job.
            notifyJob.StoreDependent(waiting);
            job->StoreDependent(nullptr);
        }
        job->SetDependent(&notifyJob);
        notifyJob.Start();
        // Without workers the start runs the job at once, and the job may end the manager there.
        const std::shared_ptr<bool> alive = m_alive;
        job->Start();
        if (!*alive)
        {
            return;
        }

        if (m_isAsynchronous)
        {
            ProcessJobsAssist(info, nullptr, &notifyFlag);
        }
        else
        {
            ProcessJobsSynchronous(info, nullptr, &notifyFlag);
        }
        if (!*alive)
        {
            // The job, or one it waited for, ended the manager: the notify job was never released.
            return;
        }
        VQ_Assert(m_currentThreadInfo == outerInfo, "%s", "");
        VQ_Assert(notifyFlag.load(std::memory_order_acquire), "%s", "");
    }

    JobManagerWorkStealing::ThreadInfo* JobManagerWorkStealing::FindWorkerThreadInfo() const
    {
        for (ThreadInfo* info : m_workerThreads)
        {
            if (IsCallingThread(info))
            {
                return info;
            }
        }
        return nullptr;
    }

    JobManagerWorkStealing::ThreadInfo* JobManagerWorkStealing::CrossModuleFindAndSetWorkerThreadInfo() const
    {
        VQ_Assert(m_currentThreadInfo == nullptr, "m_currentThreadInfo != nullptr, but this method should be used as a lookup in the TLS-miss case");
        ThreadInfo* info = FindWorkerThreadInfo();
        if (info != nullptr)
        {
            m_currentThreadInfo = info;
        }
        return info;
    }

    JobManagerWorkStealing::ThreadInfo* JobManagerWorkStealing::OwnThreadInfo() const
    {
        // The record is one per thread for every manager: while the thread runs another manager's jobs it is
        // that manager's, and taking it for this one's would queue jobs no loop of this manager runs.
        ThreadInfo* info = m_currentThreadInfo;
        if (info == nullptr)
        {
            return CrossModuleFindAndSetWorkerThreadInfo();
        }
        return info->m_owningManager == this ? info : FindWorkerThreadInfo();
    }

    JobManagerWorkStealing::ThreadInfo* JobManagerWorkStealing::FindUserThreadInfo() const
    {
        std::lock_guard<std::mutex> lock(m_threadsMutex);
        VQ_Assert(m_threads.size() >= m_workerThreads.size(), "m_threads must contain all workers first");
        for (std::size_t index = m_workerThreads.size(); index < m_threads.size(); ++index)
        {
            ThreadInfo* info = m_threads[index];
            if (IsCallingThread(info))
            {
                VQ_Assert(!info->m_isWorker, "Worker thread in user thread range");
                return info;
            }
        }
        return nullptr;
    }

    JobManagerWorkStealing::ThreadInfo* JobManagerWorkStealing::GetCurrentOrCreateThreadInfo()
    {
        if (ThreadInfo* own = OwnThreadInfo())
        {
            return own;
        }
        if (ThreadInfo* user = FindUserThreadInfo())
        {
            return user;
        }
        ThreadInfo* info = new ThreadInfo;
        info->m_threadId = pthread_self();
        info->m_owningManager = this;
        std::lock_guard<std::mutex> lock(m_threadsMutex);
        m_threads.push_back(info);
        return info;
    }

    s32 JobManagerWorkStealing::GetWorkerThreadId() const
    {
        const ThreadInfo* info = OwnThreadInfo();
        return (info != nullptr && info->m_isWorker) ? info->m_workerId : -1;
    }

    Job* JobManagerWorkStealing::GetCurrentJob() const
    {
        if (const ThreadInfo* own = OwnThreadInfo())
        {
            return own->m_currentJob;
        }
        const ThreadInfo* user = FindUserThreadInfo();
        return user ? user->m_currentJob : nullptr;
    }
} // namespace VQ::Internal
