#pragma once
// What every processing loop of a job manager does with one job.

#include <memory>

namespace VQ
{
    class Job;

    class JobManagerBase
    {
    public:
        //! Runs the job unless it is cancelled, deletes it when auto-delete, then
        //! releases its dependent. The job may delete or re-arm itself while it runs.
        //! It may also end the manager that runs it, whose liveness flag is given: a
        //! dependent of that manager would be queued there and is not released, one
        //! of another manager still is. False when it did.
        static bool Process(Job* job, const std::shared_ptr<bool>& managerAlive);
    };
} // namespace VQ
