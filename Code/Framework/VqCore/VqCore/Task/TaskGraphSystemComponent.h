#pragma once
// Creates the process's default task executor while active and tells task
// graph clients, through cl_activateTaskGraph, whether to prefer task graphs
// over jobs. The worker count comes from the cl_taskGraphThreads* console
// variables; when another TaskGraphActiveInterface is registered first, the
// component stays passive and creates no executor.
//
// Also home of the rule that turns the worker-count console variables of the
// job manager and of the task executor into a thread count.

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/Task/TaskGraphActiveInterface.h>
#include <VqCore/base.h>

namespace VQ
{
    class TaskExecutor;

    namespace Threading
    {
        //! max(minimum, round(base x clamp(ratio, 0, 1))) where base is 'maximum' when it is not 0, else the
        //! hardware threads less 'reserved' (0 when fewer). A non-zero maximum replaces the hardware count; it caps nothing.
        u32 CalcNumWorkerThreads(float workerThreadsRatio, u32 minNumWorkerThreads, u32 maxNumWorkerThreads, u32 numReservedThreads);

        namespace Internal
        {
            //! The rule for a machine with 'hardwareThreads' threads.
            u32 CalcNumWorkerThreads(u32 hardwareThreads, float workerThreadsRatio, u32 minNumWorkerThreads, u32 maxNumWorkerThreads,
                u32 numReservedThreads);
        } // namespace Internal
    } // namespace Threading

    class TaskGraphSystemComponent
        : public Component
        , public TaskGraphActiveInterface
    {
    public:
        VQ_COMPONENT(VQ::TaskGraphSystemComponent, "{5D56B829-1FEB-43D5-A0BD-E33C0497EFE2}", Component, TaskGraphActiveInterface)

        static void Reflect(ReflectContext* context);
        static void GetProvidedServices(ComponentDescriptor::DependencyArrayType& provided);
        //! The executor service is the process's one: a second component beside the first is refused.
        static void GetIncompatibleServices(ComponentDescriptor::DependencyArrayType& incompatible);
        static void GetDependentServices(ComponentDescriptor::DependencyArrayType& dependent);

        TaskGraphSystemComponent() = default;
        ~TaskGraphSystemComponent() override;

        TaskGraphSystemComponent(const TaskGraphSystemComponent&) = delete;
        TaskGraphSystemComponent& operator=(const TaskGraphSystemComponent&) = delete;

        void Activate() override;
        void Deactivate() override;

        // TaskGraphActiveInterface
        bool IsTaskGraphActive() const override;

    private:
        TaskExecutor* m_taskExecutor = nullptr;
    };
} // namespace VQ
