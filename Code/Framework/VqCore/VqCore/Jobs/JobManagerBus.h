#pragma once
// Reaches the process's job manager and global job context through their
// owner, the job manager component: one address, one handler.

#include <VqCore/EBus/EBus.h>

namespace VQ
{
    class JobManager;
    class JobContext;

    class JobManagerEvents : public EBusTraits
    {
    public:
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Single;

        virtual ~JobManagerEvents() = default;

        virtual JobManager* GetJobManager() = 0;
        virtual JobContext* GetGlobalJobContext() = 0;
    };

    using JobManagerBus = EBus<JobManagerEvents>;
} // namespace VQ
