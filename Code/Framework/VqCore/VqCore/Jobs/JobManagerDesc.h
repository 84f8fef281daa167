#pragma once
// How a job manager is built: a name for its worker threads and one entry per
// worker. No entry at all gives a synchronous manager that runs queued jobs
// on the thread that queues them.

#include <VqCore/base.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    struct JobManagerThreadDesc
    {
        int m_cpuId = -1; //!< -1: no affinity
        int m_priority = 0;
        u32 m_stackSize = 0xFFFFFFFF; //!< 0 or 0xFFFFFFFF: the platform default
    };

    struct JobManagerDesc
    {
        static constexpr std::size_t MaxWorkerThreads = 64;

        const char* m_jobManagerName = ""; //!< empty: "VQ JobManager"
        VQStd::vector<JobManagerThreadDesc> m_workerThreads; //!< callers list at most MaxWorkerThreads
    };
} // namespace VQ
