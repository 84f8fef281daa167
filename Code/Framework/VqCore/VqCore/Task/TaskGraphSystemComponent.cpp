/*
 * Sizes the default task executor from console variables, creates it on activation and destroys it
 * on deactivation. Activate reads the variables after the application type may have lowered the
 * maximum, so changing them later does not resize a running pool. A component that finds the
 * interface already registered stays passive and creates nothing. A non-null m_taskExecutor marks
 * the instance that owns the workers, and both Deactivate and the destructor go by it.
 */
#include <VqCore/Task/TaskGraphSystemComponent.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/ComponentReflection.h>
#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Task/TaskExecutor.h>
#include <VqCore/std/parallel/thread.h>

#include <algorithm>
#include <cmath>

VQ_CVAR(bool, cl_activateTaskGraph, false, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Flag clients of TaskGraph to switch between jobs/taskgraph (Note does not disable task graph system)");
VQ_CVAR(float, cl_taskGraphThreadsConcurrencyRatio, 1.0f, nullptr, VQ::ConsoleFunctorFlags::Null,
    "TaskGraph calculate the number of worker threads to spawn by scaling the number of hw threads, value is clamped between 0.0f and 1.0f");
// Has no effect while cl_taskGraphThreadsMaxNumber is non-zero, since that value then replaces the
// hardware count.
VQ_CVAR(VQ::u32, cl_taskGraphThreadsNumReserved, 2, nullptr, VQ::ConsoleFunctorFlags::Null,
    "TaskGraph number of hardware threads that are reserved for ZENO system threads. Value is clamped between 0 and the number of logical cores in the system");
VQ_CVAR(VQ::u32, cl_taskGraphThreadsMinNumber, 2, nullptr, VQ::ConsoleFunctorFlags::Null,
    "TaskGraph minimum number of worker threads to create after scaling the number of hw threads");
VQ_CVAR(VQ::u32, cl_taskGraphThreadsMaxNumber, 0, nullptr, VQ::ConsoleFunctorFlags::Null,
    "TaskGraph maximum number of worker threads to create after scaling the number of hw threads (0 indicates uncapped)");

namespace VQ
{
    namespace Threading
    {
        namespace Internal
        {
            // With 16 hardware threads, 2 reserved, no maximum and a ratio of 0.25, the base is
            // 14, the product 3.5 and the result 4, as lround takes halves away from zero. A
            // maximum of 8 makes the base 8 whatever the hardware, and the same ratio gives 2.
            u32 CalcNumWorkerThreads(u32 hardwareThreads, float workerThreadsRatio, u32 minNumWorkerThreads, u32 maxNumWorkerThreads,
                u32 numReservedThreads)
            {
                u32 base = maxNumWorkerThreads;
                if (base == 0)
                {
                    // Compared before subtracting because the values are unsigned: 1 thread with 2
                    // reserved would otherwise wrap to a huge base.
                    base = hardwareThreads > numReservedThreads ? hardwareThreads - numReservedThreads : 0;
                }
                // A ratio that is not a number counts as 0.
                const float ratio = std::isnan(workerThreadsRatio) ? 0.0f : std::clamp(workerThreadsRatio, 0.0f, 1.0f);
                // A base near the top of the range rounds up to 2^32 as a float: that
                // saturates instead of wrapping to 0 workers.
                const float product = static_cast<float>(base) * ratio;
                const u32 scaled = product >= 4294967296.0f ? 0xFFFFFFFFu : static_cast<u32>(std::lround(product));
                // The minimum is applied last and so wins over the maximum. When it is at least 1
                // the result is never 0, which TaskExecutor takes as one worker per hardware
                // thread.
                return std::max(minNumWorkerThreads, scaled);
            }
        } // namespace Internal

        u32 CalcNumWorkerThreads(float workerThreadsRatio, u32 minNumWorkerThreads, u32 maxNumWorkerThreads, u32 numReservedThreads)
        {
            return Internal::CalcNumWorkerThreads(
                VQStd::thread::hardware_concurrency(), workerThreadsRatio, minNumWorkerThreads, maxNumWorkerThreads, numReservedThreads);
        }
    } // namespace Threading

    namespace
    {
        //! Applications of an unknown type (0) or of type 2 in the low bits run with a single-thread base.
        bool LimitsTaskWorkers(u32 applicationTypeMask)
        {
            // A mask of 2 or 6 is limited; 1, 3 and 4 are not.
            return applicationTypeMask == 0 || (applicationTypeMask & 3) == 2;
        }
    } // namespace

    TaskGraphSystemComponent::~TaskGraphSystemComponent()
    {
        // A component destroyed while active still stops its workers.
        if (m_taskExecutor != nullptr)
        {
            Deactivate();
        }
    }

    void TaskGraphSystemComponent::Activate()
    {
        VQ_Assert(m_taskExecutor == nullptr, "Error multiple activation of the TaskGraphSystemComponent");

        // An application that does not answer leaves the mask at 0.
        ApplicationTypeQuery applicationType;
        ComponentApplicationBus::Broadcast(&ComponentApplicationRequests::QueryApplicationType, applicationType);
        if (LimitsTaskWorkers(applicationType.m_maskValue))
        {
            // Changes the console variable itself, so the 1 outlasts this activation, even in a
            // component that turns out passive. With the other defaults the base is 1 and the
            // minimum raises the count to 2.
            cl_taskGraphThreadsMaxNumber = 1;
        }

        if (Interface<TaskGraphActiveInterface>::Get() != nullptr)
        {
            // m_taskExecutor stays null, which later tells Deactivate that there is nothing to
            // undo.
            return;
        }

        const u32 numWorkers = Threading::CalcNumWorkerThreads(
            cl_taskGraphThreadsConcurrencyRatio, cl_taskGraphThreadsMinNumber, cl_taskGraphThreadsMaxNumber, cl_taskGraphThreadsNumReserved);

        const auto registered = Interface<TaskGraphActiveInterface>::Register(this);
        VQ_Assert(registered.IsSuccess(), "%s", registered.IsSuccess() ? "" : registered.GetError().c_str());

        m_taskExecutor = new TaskExecutor(numWorkers);
        TaskExecutor::SetInstance(m_taskExecutor);
    }

    void TaskGraphSystemComponent::Deactivate()
    {
        if (m_taskExecutor == nullptr)
        {
            // Passive: another instance answers for task graphs.
            return;
        }
        // The published executor may be another one, which must stay. Ours is withdrawn before the
        // delete, or TaskGraph::Submit could look up a freed executor.
        if (TaskExecutor::Instance() == m_taskExecutor)
        {
            TaskExecutor::SetInstance(nullptr);
        }
        // May block while queued graphs finish. The interface is unregistered only afterwards, so
        // tasks run meanwhile can still query it.
        delete m_taskExecutor;
        m_taskExecutor = nullptr;
        // A failed registration in Activate is only asserted, so the interface may not be this
        // component's to remove.
        if (Interface<TaskGraphActiveInterface>::Get() == this)
        {
            const auto unregistered = Interface<TaskGraphActiveInterface>::Unregister(this);
            VQ_Assert(unregistered.IsSuccess(), "%s", unregistered.IsSuccess() ? "" : unregistered.GetError().c_str());
        }
    }

    bool TaskGraphSystemComponent::IsTaskGraphActive() const
    {
        // Read on each call, so a change of the variable shows at once; the executor runs
        // submitted graphs either way.
        return cl_activateTaskGraph;
    }

    void TaskGraphSystemComponent::GetProvidedServices(ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(Crc32("TaskExecutorService"));
    }

    void TaskGraphSystemComponent::GetIncompatibleServices(ComponentDescriptor::DependencyArrayType& incompatible)
    {
        // Must stay the same name as in GetProvidedServices, so that a second provider counts as
        // incompatible with this one.
        incompatible.push_back(Crc32("TaskExecutorService"));
    }

    void TaskGraphSystemComponent::GetDependentServices(ComponentDescriptor::DependencyArrayType&) {}

    void TaskGraphSystemComponent::Reflect(ReflectContext* context)
    {
        ReflectComponentWithoutFields<TaskGraphSystemComponent>(context, 1);
        auto* serialize = RttiCast<SerializeContext>(context);
        // Edit data is added only when the context is a SerializeContext that carries an
        // EditContext; a null at either step skips it.
        if (EditContext* edit = serialize ? serialize->GetEditContext() : nullptr)
        {
            EngineComponentEditClass<TaskGraphSystemComponent>(*edit, "TaskGraph", "System component to create the default executor");
        }
    }
} // namespace VQ
