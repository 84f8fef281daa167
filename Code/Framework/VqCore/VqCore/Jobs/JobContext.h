#pragma once
// Binds jobs to the manager that queues them and, optionally, to a
// cancellation object. One global context per process lives in the
// environment variable "GlobalJobContext"; the job manager's owner publishes
// it while the manager runs.

#include <VqCore/Jobs/JobCancellation.h>

namespace VQ
{
    class JobManager;

    class JobContext
    {
    public:
        explicit JobContext(JobManager& jobManager, JobCancellation* cancellation = nullptr)
            : m_jobManager(jobManager)
            , m_cancellation(cancellation)
        {
        }

        JobManager& GetJobManager() const { return m_jobManager; }
        JobCancellation* GetCancellation() const { return m_cancellation; }

        //! Publishes the process's global context; null clears it.
        static void SetGlobalContext(JobContext* context);
        //! The global context, or null when cleared or never set.
        static JobContext* GetGlobalContext();
        //! The context of the job running on this thread, else the global context.
        static JobContext* GetParentContext();
        //! Whether a global context is published, asking without the assertion of GetGlobalContext.
        static bool IsGlobalContextSet();

    private:
        JobManager& m_jobManager;
        JobCancellation* m_cancellation;
    };
} // namespace VQ
