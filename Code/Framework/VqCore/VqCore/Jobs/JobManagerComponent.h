#pragma once
// Owns the process's job manager and its global job context while active.
// Activation sizes the manager from the worker-thread field, or, when that is
// 0 or less, from the console variables cl_jobThreadsConcurrencyRatio,
// cl_jobThreadsNumReserved and cl_jobThreadsMinNumber (read at each
// activation); deactivation stops and joins the workers.

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Jobs/JobManagerBus.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/base.h>

namespace VQ
{
    class JobManagerComponent
        : public Component
        , public JobManagerBus::Handler
    {
    public:
        VQ_COMPONENT(VQ::JobManagerComponent, "{CAE3A025-FAC9-4537-B39E-0A800A2326DF}", Component)

        static void Reflect(ReflectContext* context);
        static void GetProvidedServices(ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(ComponentDescriptor::DependencyArrayType& incompatible);
        static void GetDependentServices(ComponentDescriptor::DependencyArrayType& dependent);

        JobManagerComponent() = default;
        ~JobManagerComponent() override;

        JobManagerComponent(const JobManagerComponent&) = delete;
        JobManagerComponent& operator=(const JobManagerComponent&) = delete;

        void Activate() override;
        void Deactivate() override;

        // JobManagerEvents
        JobManager* GetJobManager() override { return m_jobManager; }
        JobContext* GetGlobalJobContext() override { return m_jobGlobalContext; }

        //! 0 or less: the console-variable rule decides.
        void SetNumberOfWorkerThreads(s32 count) { m_numberOfWorkerThreads = count; }
        s32 GetNumberOfWorkerThreads() const { return m_numberOfWorkerThreads; }
        //! Kept for editing; activation gives every worker cpu id -1.
        void SetFirstThreadCpuId(s32 cpuId) { m_firstThreadCPU = cpuId; }
        s32 GetFirstThreadCpuId() const { return m_firstThreadCPU; }

    private:
        JobManager* m_jobManager = nullptr;
        JobContext* m_jobGlobalContext = nullptr;
        s32 m_numberOfWorkerThreads = 0;
        s32 m_firstThreadCPU = -1;
    };
} // namespace VQ
