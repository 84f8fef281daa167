#pragma once
// What every processing loop of a job manager does with one job.

namespace VQ
{
    class Job;

    class JobManagerBase
    {
    public:
        //! Runs the job unless it is cancelled, deletes it when auto-delete, then
        //! releases its dependent. The job may delete or re-arm itself while it runs.
        static void Process(Job* job);
    };
} // namespace VQ
