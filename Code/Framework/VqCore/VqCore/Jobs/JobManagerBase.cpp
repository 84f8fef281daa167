#include <VqCore/Jobs/JobManagerBase.h>

#include <VqCore/Jobs/Job.h>
#include <VqCore/Jobs/JobContext.h>

namespace VQ
{
    namespace
    {
        bool RunsOnAnotherManager(const Job* job, const Job* dependent)
        {
            const JobContext* own = job->GetContext();
            const JobContext* theirs = dependent->GetContext();
            return own != nullptr && theirs != nullptr && &own->GetJobManager() != &theirs->GetJobManager();
        }
    } // namespace

    bool JobManagerBase::Process(Job* job, const std::shared_ptr<bool>& managerAlive)
    {
        // Read before the work: the job may be gone or re-armed afterwards, and its context may end with the
        // manager the job ends.
        Job* dependent = job->GetDependent();
        const u32 word = job->GetDependentCountAndFlags();
        const bool dependentRunsElsewhere = dependent != nullptr && RunsOnAnotherManager(job, dependent);

        if (!job->IsCancelled())
        {
            // Profile scope "VQ::JobManagerBase::Process Job" on the core budget would open here; profiling is off.
            job->Process();
        }
        if ((word & Job::AutoDeleteFlag) != 0)
        {
            delete job;
        }
        if (!*managerAlive)
        {
            // A dependent of the manager that is gone has nowhere to be queued; one of another manager still
            // runs, and whatever waits for it would otherwise wait for ever.
            if (dependentRunsElsewhere)
            {
                dependent->DecrementDependentCount();
            }
            return false;
        }
        if (dependent != nullptr)
        {
            dependent->DecrementDependentCount();
        }
        return true;
    }
} // namespace VQ
