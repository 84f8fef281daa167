/*
 * Forwards its calls to a work-stealing implementation object, created in the constructor and
 * deleted in the destructor, so that the public header needs no more than a forward declaration of
 * it. No state or locking is added here.
 */
#include <VqCore/Jobs/JobManager.h>

#include <VqCore/Jobs/Internal/JobManagerWorkStealing.h>

namespace VQ
{
    JobManager::JobManager(const JobManagerDesc& desc)
        : m_impl(new Internal::JobManagerWorkStealing(desc))
    {
    }

    JobManager::~JobManager()
    {
        // Callers must be done with the manager by now, as every method goes through this pointer.
        delete m_impl;
    }

    void JobManager::AddPendingJob(Job* job)
    {
        m_impl->AddPendingJob(job);
    }

    void JobManager::StartJobAndAssistUntilComplete(Job* job)
    {
        m_impl->StartJobAndAssistUntilComplete(job);
    }

    void JobManager::SuspendJobUntilReady(Job* job)
    {
        m_impl->SuspendJobUntilReady(job);
    }

    s32 JobManager::GetWorkerThreadId() const
    {
        return m_impl->GetWorkerThreadId();
    }

    Job* JobManager::GetCurrentJob() const
    {
        return m_impl->GetCurrentJob();
    }

    void JobManager::ClearStats()
    {
        m_impl->ClearStats();
    }

    void JobManager::PrintStats()
    {
        m_impl->PrintStats();
    }
} // namespace VQ
