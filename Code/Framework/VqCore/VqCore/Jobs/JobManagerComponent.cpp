/*
 * Creates the job manager and the global job context on activation and takes them down on
 * deactivation. Activation connects the bus, chooses a worker count, builds the manager, then
 * wraps it in a context and publishes that; the context holds a reference to the manager, hence
 * the order. Deactivation withdraws both from the bus and the global slot before it deletes
 * anything. A non-null manager pointer marks the component as active. The remaining code declares
 * services and registers the two settings for saving and editing.
 */
#include <VqCore/Jobs/JobManagerComponent.h>

#include <VqCore/Component/ComponentReflection.h>
#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Jobs/JobContext.h>
#include <VqCore/Jobs/JobManager.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Task/TaskGraphSystemComponent.h>

#include <algorithm>

VQ_CVAR(float, cl_jobThreadsConcurrencyRatio, 0.6f, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Legacy Job system multiplier on the number of hw threads the machine creates at initialization");
VQ_CVAR(VQ::u32, cl_jobThreadsNumReserved, 2, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Legacy Job system number of hardware threads that are reserved for ZENO system threads");
VQ_CVAR(VQ::u32, cl_jobThreadsMinNumber, 3, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Legacy Job system minimum number of worker threads to create after scaling the number of hw threads");

namespace VQ
{
    JobManagerComponent::~JobManagerComponent()
    {
        // A component destroyed while active still stops its workers.
        if (m_jobManager != nullptr)
        {
            // Within a destructor the call resolves to this class's Deactivate, even if a derived
            // class overrides it.
            Deactivate();
        }
    }

    void JobManagerComponent::GetProvidedServices(ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(Crc32("JobsService"));
    }

    void JobManagerComponent::GetIncompatibleServices(ComponentDescriptor::DependencyArrayType& incompatible)
    {
        // Naming the service it provides itself keeps a second provider from sitting beside this
        // one.
        incompatible.push_back(Crc32("JobsService"));
    }

    void JobManagerComponent::GetDependentServices(ComponentDescriptor::DependencyArrayType& dependent)
    {
        dependent.push_back(Crc32("ProfilerService"));
    }

    void JobManagerComponent::Activate()
    {
        if (m_jobManager != nullptr)
        {
            // A second manager over the first would leave the first one's workers running for good.
            VQ_Assert(false, "Job manager should not exists at this time!");
            return;
        }
        // Until the manager and the context are assigned further down, the bus answers with null
        // pointers.
        BusConnect();

        JobManagerDesc desc;
        desc.m_jobManagerName = "Default JobManager";
        JobManagerThreadDesc threadDesc;
        threadDesc.m_cpuId = -1;
        threadDesc.m_priority = 0;
        threadDesc.m_stackSize = 0xFFFFFFFF;

        u32 numWorkers = 0;
        if (m_numberOfWorkerThreads > 0)
        {
            // Cast only after the test for a positive value: -1 as an unsigned number would be
            // 4294967295.
            numWorkers = static_cast<u32>(m_numberOfWorkerThreads);
        }
        else
        {
            numWorkers = Threading::CalcNumWorkerThreads(cl_jobThreadsConcurrencyRatio, cl_jobThreadsMinNumber, 0, cl_jobThreadsNumReserved);
        }
        // The description holds at most this many workers, whichever way the count was chosen.
        numWorkers = std::min<u32>(numWorkers, static_cast<u32>(JobManagerDesc::MaxWorkerThreads));
        // A setting of 100 ends as 64 identical entries. A count of 0 would give a manager that
        // runs jobs on the thread queueing them.
        desc.m_workerThreads.assign(numWorkers, threadDesc);

        m_jobManager = new JobManager(desc);
        m_jobGlobalContext = new JobContext(*m_jobManager);
        JobContext::SetGlobalContext(m_jobGlobalContext);
        VQ_Assert(JobContext::GetGlobalContext() != nullptr, "Global context must be created");
    }

    void JobManagerComponent::Deactivate()
    {
        if (m_jobManager == nullptr)
        {
            // Never activated (or already deactivated): the global context, if any, is another owner's.
            return;
        }
        BusDisconnect();
        // Cleared while the manager still exists, so that new lookups get null instead of a
        // context whose manager is being deleted.
        JobContext::SetGlobalContext(nullptr);
        // The workers may still be running jobs made in the global context, and
        // finishing one reaches its dependent through it: the context goes only
        // once the manager has joined them.
        delete m_jobManager;
        // Null marks the component inactive again: a second Deactivate, or the destructor after
        // this one, then does nothing, and Activate is allowed once more.
        m_jobManager = nullptr;
        delete m_jobGlobalContext;
        m_jobGlobalContext = nullptr;
    }

    void JobManagerComponent::Reflect(ReflectContext* context)
    {
        auto* serialize = RttiCast<SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        serialize->Class<JobManagerComponent, Component>()
            ->Version(1)
            ->Field("NumberOfWorkerThreads", &JobManagerComponent::m_numberOfWorkerThreads)
            ->Field("FirstThreadCPUID", &JobManagerComponent::m_firstThreadCPU);
        // Serialization is already registered and stands without an edit context. The limit of 16
        // workers belongs to the edit field; SetNumberOfWorkerThreads does not apply it, and
        // activation has its own cap.
        if (EditContext* edit = serialize->GetEditContext())
        {
            EngineComponentEditClass<JobManagerComponent>(*edit, "Job Manager", "Provides fine grained job system and worker threads")
                ->DataElement(ComponentEdit::SpinBox, &JobManagerComponent::m_numberOfWorkerThreads, "Worker threads",
                    "Number of worked threads for this job manager.")
                ->Attribute(ComponentEdit::Min, 0)
                ->Attribute(ComponentEdit::Max, 16)
                ->DataElement(ComponentEdit::SpinBox, &JobManagerComponent::m_firstThreadCPU, "CPU ID",
                    "First CPU ID for a worker thread, each consecutive thread will use the next CPU ID. -1 Will not assign CPU Ids")
                ->Attribute(ComponentEdit::Min, -1)
                ->Attribute(ComponentEdit::Max, 16);
        }
    }
} // namespace VQ
