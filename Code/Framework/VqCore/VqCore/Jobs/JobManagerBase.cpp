#include <VqCore/Jobs/JobManagerBase.h>

#include <VqCore/Jobs/Job.h>

namespace VQ
{
    bool JobManagerBase::Process(Job* job, const std::shared_ptr<bool>& managerAlive)
    {
        // Read before the work: the job may be gone or re-armed afterwards.
        Job* dependent = job->GetDependent();
        const u32 word = job->GetDependentCountAndFlags();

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
            return false;
        }
        if (dependent != nullptr)
        {
            dependent->DecrementDependentCount();
        }
        return true;
    }
} // namespace VQ
