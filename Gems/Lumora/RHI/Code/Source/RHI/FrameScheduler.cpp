#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/DeviceShaderResourceGroupPool.h>
#include <Lumora/RHI/DeviceTransientAttachmentPool.h>
#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/FrameEventBus.h>
#include <Lumora/RHI/FrameGraphLogger.h>
#include <Lumora/RHI/FrameScheduler.h>
#include <Lumora/RHI/RHIBudget.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI/ResourceEventBus.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Statistics/StatisticalProfilerProxy.h>
#include <VqCore/Task/TaskGraph.h>
#include <VqCore/Task/TaskGraphActiveInterface.h>
#include <VqCore/Task/TaskGraphEvent.h>
#include <VqCore/std/time.h>
#include <VqCore/Jobs/JobContext.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <algorithm>
#include <string>
#include <thread>

namespace VQ::RHI
{
    namespace
    {
        //! A job of the frame: its work is set once it knows its own address (a group
        //! job is the parent of its contexts' jobs); a completion job does nothing.
        class FrameJob final : public Job
        {
        public:
            VQ_CLASS_ALLOCATOR(FrameJob, VQ::SystemAllocator)

            FrameJob(bool isAutoDelete, bool isCompletion)
                : Job(isAutoDelete, nullptr, isCompletion)
            {
            }
            void SetWork(VQStd::function<void()> work) { m_work = std::move(work); }

        private:
            void Process() override
            {
                if (m_work)
                {
                    m_work();
                }
            }

            VQStd::function<void()> m_work;
        };

        VQ::Statistics::StatisticalProfilerProxy* ProfilerProxy()
        {
            return VQ::Interface<VQ::Statistics::StatisticalProfilerProxy>::Get();
        }

        //! Marks a walk of the frame under way for as long as it lives.
        class FrameWalk
        {
        public:
            FrameWalk(std::atomic<int>& depth, std::shared_ptr<std::atomic<bool>> alive)
                : m_depth(depth)
                , m_alive(std::move(alive))
            {
                ++m_depth;
            }
            ~FrameWalk()
            {
                if (*m_alive)
                {
                    --m_depth;
                }
            }
            FrameWalk(const FrameWalk&) = delete;
            FrameWalk& operator=(const FrameWalk&) = delete;

        private:
            std::atomic<int>& m_depth;
            const std::shared_ptr<std::atomic<bool>> m_alive;
        };

        Device* DeviceOf(int deviceIndex)
        {
            RHISystemInterface* system = RHISystemInterface::Get();
            return system != nullptr ? system->GetDevice(deviceIndex) : nullptr;
        }

        template<class Callback>
        void ForEachDeviceOf(MultiDevice::DeviceMask deviceMask, Callback&& callback)
        {
            MultiDeviceObject::IterateDevices(deviceMask,
                [&callback](int deviceIndex)
                {
                    if (Device* device = DeviceOf(deviceIndex))
                    {
                        callback(deviceIndex, *device);
                    }
                    return true;
                });
        }

        //! The scheduler whose contexts this thread records, null on other threads, and how many of them are nested
        //! here (a recording that waits for jobs may run another context on its own thread).
        thread_local const void* t_recordingFor = nullptr;
        thread_local int t_recordingDepth = 0;

        //! The scheduler whose shader resource groups this thread compiles (the frame's driver, or a job or task
        //! thread running a slice), null on other threads.
        thread_local const void* t_compilingGroupsFor = nullptr;

        //! Marks this thread as compiling the scheduler's shader resource groups for as long as it lives.
        class CompilingGroups
        {
        public:
            explicit CompilingGroups(const void* scheduler)
                : m_outer(t_compilingGroupsFor)
            {
                t_compilingGroupsFor = scheduler;
            }
            ~CompilingGroups() { t_compilingGroupsFor = m_outer; }
            CompilingGroups(const CompilingGroups&) = delete;
            CompilingGroups& operator=(const CompilingGroups&) = delete;

        private:
            const void* const m_outer;
        };

        //! Ends the frame on the devices of the mask when let go, as EndFrame does for a destroyed scheduler.
        std::shared_ptr<void> EndFrameWhenLetGo(MultiDevice::DeviceMask deviceMask)
        {
            return std::shared_ptr<void>(nullptr,
                [deviceMask](void*)
                {
                    ForEachDeviceOf(deviceMask,
                        [](int, Device& device)
                        {
                            device.EndFrame();
                            device.UpdateCpuTimingStatistics();
                            FrameEventBus::Event(&device, &FrameEventInterface::OnFrameEnd);
                        });
                });
        }

        //! Holds a part of a destroyed scheduler until the frame calls under way return, then shuts it down.
        template<class Part>
        std::shared_ptr<void> KeepUntilShutDown(Ptr<Part>&& part)
        {
            return std::shared_ptr<void>(new Ptr<Part>(std::move(part)),
                [](void* kept)
                {
                    auto* held = static_cast<Ptr<Part>*>(kept);
                    if (*held)
                    {
                        (*held)->Shutdown();
                    }
                    delete held;
                });
        }
    } // namespace

    FrameScheduler::Remains::~Remains()
    {
        // In the order a shutdown lets them go: the executer and compiler before the graph they walked, and the
        // frame's scopes last.
        for (std::shared_ptr<void>& part : m_kept)
        {
            part.reset();
        }
    }

    class FrameScheduler::CallOut
    {
    public:
        explicit CallOut(FrameScheduler& scheduler)
            : m_scheduler(scheduler)
            , m_alive(scheduler.m_alive)
        {
            ++m_scheduler.m_callDepth;
        }
        ~CallOut()
        {
            if (!*m_alive)
            {
                return;
            }
            if (--m_scheduler.m_callDepth == 0 && m_scheduler.m_shutdownPending)
            {
                m_scheduler.Shutdown();
            }
        }
        CallOut(const CallOut&) = delete;
        CallOut& operator=(const CallOut&) = delete;

        //! False once a callback of this frame call destroyed the scheduler: nothing of it may be read after that.
        bool Alive() const { return *m_alive; }
        //! Why the frame call must go no further and report a failure: a callback (on this thread, or on a job or
        //! task thread the call waits for) destroyed the scheduler or shut it down; null while neither. Shut down,
        //! the scheduler is still there, and it ends the frame once the outermost call returns.
        const char* Stopped() const
        {
            if (!*m_alive)
            {
                return "The frame scheduler was destroyed while the frame call ran.";
            }
            return m_scheduler.m_shutdownPending ? "The frame scheduler was shut down while the frame call ran." : nullptr;
        }

    private:
        FrameScheduler& m_scheduler;
        const std::shared_ptr<std::atomic<bool>> m_alive;
    };

    FrameScheduler::~FrameScheduler()
    {
        // Destroyed from inside a callback of its own frame (its owner tearing the renderer down): the frame calls
        // under way stop at the callback's return, so nothing is left to wait for. The frame is ended here, or its
        // devices would stay inside it and refuse their next one.
        *m_alive = false;
        {
            // Destroyed from a context recording on a job thread, while others record beside it: they read the
            // producers and their lookup, so they are let finish first. Those not begun yet see the flag and stop.
            const int own = t_recordingFor == this ? t_recordingDepth : 0;
            while (m_remains->m_recordings.load() > own)
            {
                std::this_thread::yield();
            }
        }
        if (m_callDepth > 0 || m_frameWalkDepth.load() > 0)
        {
            // The back end's code that ran the callback (a device's frame begin, the graph's end, the compiler, the
            // executer) goes on over these parts once it returns: they are let go when the frame call does.
            std::vector<std::shared_ptr<void>>& kept = m_remains->m_kept;
            if (t_compilingGroupsFor == this && m_isProcessing)
            {
                // Destroyed from a shader resource group's compile, most likely on a job or task thread while other
                // slices compile beside it and the frame's driver waits for them to close the pools and compact
                // the groups' memory. Ended here, the devices would leave the frame under that work; they end it
                // once the frame call returns, before the parts it walked are let go.
                kept.push_back(EndFrameWhenLetGo(m_deviceMask));
                m_isProcessing = false;
            }
            kept.push_back(KeepUntilShutDown(std::move(m_frameGraphExecuter)));
            kept.push_back(KeepUntilShutDown(std::move(m_frameGraphCompiler)));
            kept.push_back(KeepUntilShutDown(std::move(m_transientAttachmentPool)));
            kept.push_back(std::make_shared<decltype(m_rootScopeProducers)>(std::move(m_rootScopeProducers)));
            kept.push_back(std::shared_ptr<FrameGraph>(std::move(m_frameGraph)));
            {
                const std::lock_guard lock(m_producersMutex);
                kept.push_back(std::make_shared<decltype(m_frameScopes)>(std::move(m_frameScopes)));
            }
            m_rootScopeProducers.clear();
            m_rootScopes.clear();
            m_attachmentDatabase = nullptr;
        }
        m_callDepth = 0;
        m_frameWalkDepth = 0;
        Shutdown();
    }

    template<class Callback>
    void FrameScheduler::ForEachDevice(Callback&& callback) const
    {
        ForEachDeviceOf(m_deviceMask, std::forward<Callback>(callback));
    }

    bool FrameScheduler::ValidateIsInitialized() const
    {
        if (Validation::s_isEnabled && !IsInitialized())
        {
            VQ_Error("FrameScheduler", false, "Frame scheduler is not initialized.");
            return false;
        }
        return true;
    }

    bool FrameScheduler::ValidateIsProcessing() const
    {
        if (Validation::s_isEnabled && !m_isProcessing)
        {
            VQ_Error("FrameScheduler", false, "This operation is not allowed because the frame scheduler is not currently processing the frame.");
            return false;
        }
        return true;
    }

    ResultCode FrameScheduler::Init(MultiDevice::DeviceMask deviceMask, const FrameSchedulerDescriptor& descriptor)
    {
        if (m_callDepth > 0)
        {
            // The frame call that runs this callback still walks the parts a new start would replace.
            VQ_Error("FrameScheduler", false, "The frame scheduler cannot be started from inside its own frame.");
            return ResultCode::InvalidOperation;
        }
        if (m_isProcessing)
        {
            // Refused with validation off too: the open frame has imported the root producers a new start would
            // destroy, and it would go on in a graph that was never begun.
            VQ_Error("FrameScheduler", false, "The frame scheduler cannot be started again while a frame is in progress.");
            return ResultCode::InvalidOperation;
        }
        // Asked before the running graph, executer and pool are replaced: on no device they would be rebuilt for
        // nothing, the scheduler left stopped, and the start reported as a success.
        if (!MultiDeviceObject::ValidateDeviceMask(deviceMask, "FrameScheduler") ||
            !MultiDeviceObject::ValidateNamesPresentDevice(deviceMask, "FrameScheduler"))
        {
            return ResultCode::InvalidArgument;
        }
        m_frameGraph = std::make_unique<FrameGraph>();
        m_attachmentDatabase = &m_frameGraph->GetAttachmentDatabase();

        m_frameGraphCompiler = Factory::Get().CreateFrameGraphCompiler();
        ResultCode result = m_frameGraphCompiler ? m_frameGraphCompiler->Init() : ResultCode::Fail;
        if (result != ResultCode::Success)
        {
            Shutdown();
            return result;
        }

        m_frameGraphExecuter = Factory::Get().CreateFrameGraphExecuter();
        FrameGraphExecuterDescriptor executerDescriptor;
        executerDescriptor.m_platformLimitsDescriptors = descriptor.m_platformLimitsDescriptors;
        result = m_frameGraphExecuter ? m_frameGraphExecuter->Init(executerDescriptor) : ResultCode::Fail;
        if (result != ResultCode::Success)
        {
            Shutdown();
            return result;
        }

        if (m_transientAttachmentPool)
        {
            // An earlier start's pool: kept, the frames would compile against budgets the new descriptor no longer
            // asks for (or does not ask for at all).
            m_transientAttachmentPool->Shutdown();
            m_transientAttachmentPool = nullptr;
        }
        MultiDevice::DeviceMask poolMask = 0;
        for (const auto& [deviceIndex, poolDescriptor] : descriptor.m_transientAttachmentPoolDescriptors)
        {
            if (DeviceTransientAttachmentPool::NeedsTransientAttachmentPool(poolDescriptor))
            {
                poolMask |= MultiDevice::DeviceMask(1) << deviceIndex;
            }
        }
        if (poolMask != 0)
        {
            m_transientAttachmentPool = new TransientAttachmentPool();
            result = m_transientAttachmentPool->Init(poolMask, descriptor.m_transientAttachmentPoolDescriptors);
            if (result != ResultCode::Success)
            {
                Shutdown();
                return result;
            }
        }

        m_deviceMask = deviceMask;
        ForEachDevice(
            [this](int deviceIndex, Device&)
            {
                auto producer = std::make_unique<ScopeProducerEmpty>(GetRootScopeId(deviceIndex), deviceIndex);
                m_rootScopes[deviceIndex] = producer->GetScope();
                m_rootScopeProducers[deviceIndex] = std::move(producer);
            });
        m_taskGraphActive = VQ::Interface<TaskGraphActiveInterface>::Get();
        if (VQ::Statistics::StatisticalProfilerProxy* proxy = ProfilerProxy())
        {
            proxy->RegisterProfiler(ProfilerId);
            proxy->GetProfiler(ProfilerId)->AddStatistic(Crc32(FrameTimeStatisticId), "Frame to Frame Time", "clocks", false);
        }
        m_lastFrameEndTime = VQStd::GetTimeNowTicks();
        return ResultCode::Success;
    }

    void FrameScheduler::Shutdown()
    {
        if (m_callDepth > 0)
        {
            // A callback of the frame under way: the frame call that ran it still walks the graph, the producers
            // and the executer's groups, so they are let go when it returns.
            m_shutdownPending = true;
            return;
        }
        m_shutdownPending = false;
        if (m_isProcessing)
        {
            // Left open, the frame would keep its devices inside it, and they would refuse the next one.
            EndFrame();
        }
        m_isProcessing = false;
        m_isGraphClosed = false;
        ForgetFrameProducers();
        // Dropped unbuilt: flagged as queued still, a table would be refused its next build (asked once the scheduler
        // runs again) and reported queued in no queue at all.
        for (const Ptr<DeviceRayTracingShaderTable>& table : m_rayTracingShaderTablesToBuild)
        {
            table->m_isQueuedForBuild = false;
        }
        m_rayTracingShaderTablesToBuild.clear();
        m_deviceMask = 0;
        m_taskGraphActive = nullptr;
        m_rootScopeProducers.clear();
        m_rootScopes.clear();
        if (m_frameGraphExecuter)
        {
            m_frameGraphExecuter->Shutdown();
        }
        m_frameGraphExecuter = nullptr;
        if (m_frameGraphCompiler)
        {
            m_frameGraphCompiler->Shutdown();
        }
        m_frameGraphCompiler = nullptr;
        if (m_transientAttachmentPool)
        {
            m_transientAttachmentPool->Shutdown();
        }
        m_transientAttachmentPool = nullptr;
        m_frameGraph.reset();
        m_attachmentDatabase = nullptr;
        ReleaseFrameScopes();
    }

    ResultCode FrameScheduler::BeginFrame()
    {
        VQ_PROFILE_SCOPE(RHI, "FrameScheduler: BeginFrame");
        const CallOut callOut(*this);
        if (!ValidateIsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        if (m_isProcessing)
        {
            // Refused with validation off too: begun again (a frame listener beginning the frame from inside its
            // begin), the frame graph would begin over the open one and the roots would be imported twice.
            VQ_Error("FrameScheduler", !Validation::s_isEnabled, "BeginFrame called while already processing a frame (EndFrame was not called).");
            return ResultCode::InvalidOperation;
        }
        if (!m_frameGraph || !m_frameGraphCompiler || !m_frameGraphExecuter)
        {
            // Without Init there is no frame graph to build: refused even with validation off.
            return ResultCode::InvalidOperation;
        }
        if (m_isEnding)
        {
            // Begun from a listener of the frame's end, the new frame would be begun on devices the ending one has
            // still to end, and the end would then forget the root producers just imported into it.
            VQ_Error("FrameScheduler", false, "BeginFrame called while the frame is ending: begin the next frame once EndFrame returns.");
            return ResultCode::InvalidOperation;
        }
        m_isProcessing = true;

        bool devicesBegan = true;
        ForEachDevice(
            [&devicesBegan, &callOut](int, Device& device)
            {
                // A device destroyed the scheduler from its begin: the frame it was in is ended, and the devices
                // after it are not begun into a frame nobody ends.
                if (callOut.Alive())
                {
                    devicesBegan = device.BeginFrame() == ResultCode::Success && devicesBegan;
                }
            });
        if (!callOut.Alive())
        {
            return ResultCode::InvalidOperation;
        }
        if (!devicesBegan)
        {
            return ResultCode::Fail;
        }

        m_frameGraph->Begin();
        ForEachDevice(
            [this, &callOut](int deviceIndex, Device& device)
            {
                if (!callOut.Alive() || !m_isProcessing)
                {
                    // A listener of an earlier device ended the frame: the devices after it are out of it already,
                    // and told of a begin now they would hear of no end.
                    return;
                }
                ImportScopeProducer(*m_rootScopeProducers.at(deviceIndex));
                m_rootScopes.at(deviceIndex)->QueueResourcePoolResolves(device.GetResourcePoolDatabase());
                FrameEventBus::Event(&device, &FrameEventInterface::OnFrameBegin);
            });
        // Destroyed by a listener, the scheduler ended the frame on its way out: there is none to go on with. Shut
        // down by one (or by a device's begin), it ends the frame once this call returns: reported begun, the frame
        // would be imported into and compiled by a scheduler that is no longer started.
        return callOut.Stopped() == nullptr ? ResultCode::Success : ResultCode::InvalidOperation;
    }

    ResultCode FrameScheduler::ImportScopeProducer(ScopeProducer& scopeProducer)
    {
        if (!ValidateIsProcessing())
        {
            return ResultCode::InvalidOperation;
        }
        if (Validation::s_isEnabled && scopeProducer.GetScopeId().IsEmpty())
        {
            VQ_Error("FrameScheduler", false, "Importing a scope with an empty id!");
            return ResultCode::InvalidArgument;
        }
        if (const int deviceIndex = scopeProducer.GetDeviceIndex(); deviceIndex != -1 &&
            (deviceIndex < 0 || deviceIndex >= int(sizeof(MultiDevice::DeviceMask) * 8) || (m_deviceMask & (MultiDevice::DeviceMask(1) << deviceIndex)) == 0))
        {
            // Refused with validation off too: set up on a device this scheduler does not run, the scope would follow
            // no root, be recorded for no device and submitted nowhere, and the frame reported whole.
            VQ_Error("FrameScheduler", false, "Scope %s is on device %d, which this frame scheduler does not run.",
                scopeProducer.GetScopeId().GetCStr(), deviceIndex);
            return ResultCode::InvalidArgument;
        }
        if (scopeProducer.GetScope() == nullptr)
        {
            // A producer made before the back end was up has no scope until it is initialised again; the frame would
            // set up and record through it.
            VQ_Error("FrameScheduler", false, "Scope %s has no scope to record into: initialise it once the back end is up.",
                scopeProducer.GetScopeId().GetCStr());
            return ResultCode::InvalidArgument;
        }
        if (m_isGraphClosed)
        {
            // Refused with validation off too: the producers of the frame are set up already, and one listed now
            // would be neither compiled nor recorded, its import reported as done all the same.
            VQ_Error("FrameScheduler", false, "Scope %s is imported after the frame's producers were set up: import it before Compile.",
                scopeProducer.GetScopeId().GetCStr());
            return ResultCode::InvalidOperation;
        }
        std::unique_lock lock(m_producersMutex);
        FrameScheduler* const importedInto = scopeProducer.m_frameScheduler.load();
        if (importedInto != nullptr && importedInto != this)
        {
            lock.unlock();
            VQ_Error("FrameScheduler", false, "Scope %s is already imported by another frame scheduler.", scopeProducer.GetScopeId().GetCStr());
            return ResultCode::InvalidArgument;
        }
        const bool inserted = m_scopeProducerLookup.emplace(scopeProducer.GetScopeId(), &scopeProducer).second;
        if (!inserted)
        {
            // Refused with validation off too: listed twice, the scope would be set up, compiled and recorded twice
            // in one frame (its commands submitted twice), and a second producer of the id would record under the
            // first one's scope.
            lock.unlock();
            VQ_Error("FrameScheduler", !Validation::s_isEnabled, "Scope %s already exists. You must specify a unique name.",
                scopeProducer.GetScopeId().GetCStr());
            return ResultCode::InvalidArgument;
        }
        m_scopeProducers.push_back(&scopeProducer);
        m_frameScopes.emplace_back(scopeProducer.GetScope());
        scopeProducer.m_frameScheduler = this;
        return ResultCode::Success;
    }

    bool FrameScheduler::RelistScopeProducer(ScopeProducer& scopeProducer, const ScopeId& scopeId)
    {
        std::unique_lock lock(m_producersMutex);
        // Compiling and recording find a producer by its scope's id: left under the id it was imported with, a
        // producer given another id in the frame would be set up but never compiled or recorded, and imported again
        // it would be listed (and recorded) twice.
        const auto listed = std::find_if(m_scopeProducerLookup.begin(), m_scopeProducerLookup.end(),
            [&scopeProducer](const auto& entry) { return entry.second == &scopeProducer; });
        if (listed == m_scopeProducerLookup.end() || listed->first == scopeId)
        {
            return true;
        }
        if (m_scopeProducerLookup.find(scopeId) != m_scopeProducerLookup.end())
        {
            // Taking the id of another producer of the frame, this one would never be compiled or recorded, and the
            // other would be set up, compiled and recorded twice, once into this one's scope.
            lock.unlock();
            VQ_Error("FrameScheduler", false, "Scope %s already exists. You must specify a unique name.", scopeId.GetCStr());
            return false;
        }
        m_scopeProducerLookup.erase(listed);
        m_scopeProducerLookup.emplace(scopeId, &scopeProducer);
        return true;
    }

    void FrameScheduler::ForgetScopeProducer(ScopeProducer& scopeProducer)
    {
        const std::lock_guard lock(m_producersMutex);
        // Searched by address: the producer may have been given another id since it was imported. The list keeps
        // its slot, empty, since the frame thread may be walking it by index.
        for (auto entry = m_scopeProducerLookup.begin(); entry != m_scopeProducerLookup.end(); ++entry)
        {
            if (entry->second == &scopeProducer)
            {
                m_scopeProducerLookup.erase(entry);
                break;
            }
        }
        std::replace(m_scopeProducers.begin(), m_scopeProducers.end(), &scopeProducer, static_cast<ScopeProducer*>(nullptr));
        scopeProducer.m_frameScheduler = nullptr;
    }

    void FrameScheduler::ForgetFrameProducers()
    {
        const std::lock_guard lock(m_producersMutex);
        for (ScopeProducer* producer : m_scopeProducers)
        {
            if (producer != nullptr)
            {
                producer->m_frameScheduler = nullptr;
            }
        }
        m_scopeProducers.clear();
        m_scopeProducerLookup.clear();
    }

    void FrameScheduler::ReleaseFrameScopes()
    {
        // Outside the lock: the last reference to a destroyed producer's scope destroys it.
        VQStd::vector<Ptr<Scope>> scopes;
        {
            const std::lock_guard lock(m_producersMutex);
            scopes.swap(m_frameScopes);
        }
    }

    bool FrameScheduler::ProducerAt(size_t index, ScopeProducer*& producer)
    {
        const std::lock_guard lock(m_producersMutex);
        if (index >= m_scopeProducers.size())
        {
            return false;
        }
        producer = m_scopeProducers[index];
        return true;
    }

    bool FrameScheduler::IsListed(const ScopeId& scopeId, const ScopeProducer* producer)
    {
        const std::lock_guard lock(m_producersMutex);
        const auto found = m_scopeProducerLookup.find(scopeId);
        return found != m_scopeProducerLookup.end() && found->second == producer;
    }

    ResultCode FrameScheduler::PrepareProducers(const CallOut& callOut)
    {
        VQ_PROFILE_SCOPE(RHI, "FrameScheduler: PrepareProducers");
        // By index, re-reading the size: a producer may import further producers while it sets up its dependencies,
        // which appends to (and may move) this list; they are prepared in their turn. A producer destroyed meanwhile
        // leaves an empty slot, and one destroyed inside its own setup is not touched after it: its id is read first,
        // and its scope is held by the frame.
        ScopeProducer* producer = nullptr;
        for (size_t index = 0; ProducerAt(index, producer); ++index)
        {
            if (producer == nullptr)
            {
                continue;
            }
            const ScopeId scopeId = producer->GetScopeId();
            const int deviceIndex = producer->GetDeviceIndex() == -1 ? 0 : producer->GetDeviceIndex();
            Scope& scope = *producer->GetScope();
            scope.SetDeviceIndex(deviceIndex);
            m_frameGraph->BeginScope(scope);
            producer->SetupFrameGraphDependencies(FrameGraphInterface(*m_frameGraph));
            if (callOut.Stopped())
            {
                return ResultCode::InvalidOperation;
            }
            const ScopeId rootScopeId = GetRootScopeId(deviceIndex);
            if (scopeId != rootScopeId)
            {
                m_frameGraph->ExecuteAfter(rootScopeId);
            }
            m_frameGraph->EndScope();
        }
        return m_frameGraph->End();
    }

    FrameScheduler::CompileOutcome FrameScheduler::Compile(const FrameSchedulerCompileRequest& request)
    {
        VQ_PROFILE_SCOPE(RHI, "FrameScheduler: Compile");
        const CallOut callOut(*this);
        if (!IsInitialized() || !m_frameGraph || !m_frameGraphCompiler || !m_frameGraphExecuter)
        {
            return CompileOutcome::Failure("Frame scheduler is not initialized.");
        }
        // Refused with validation off too: outside a frame, after a device failed to begin it, or once it is
        // compiled, there is no graph being built, and compiling the graph left behind would report success for a
        // frame that never ran (or compile and record its scopes a second time).
        if (!m_isProcessing)
        {
            const char* message = "This operation is not allowed because the frame scheduler is not currently processing the frame.";
            VQ_Error("FrameScheduler", !Validation::s_isEnabled, "%s", message);
            return CompileOutcome::Failure(message);
        }
        if (!m_frameGraph->IsBuilding())
        {
            const char* message = "The frame graph is not being built: the frame did not begin on every device, or it is compiled already.";
            VQ_Error("FrameScheduler", !Validation::s_isEnabled, "%s", message);
            return CompileOutcome::Failure(message);
        }
        const ResultCode prepared = PrepareProducers(callOut);
        if (const char* stopped = callOut.Stopped())
        {
            return CompileOutcome::Failure(stopped);
        }
        m_isGraphClosed = m_isProcessing;
        if (prepared != ResultCode::Success || !m_isProcessing)
        {
            // The graph refused to end (its own error says why), or a producer ended the frame while it set up
            // its dependencies: nothing is left to compile.
            return CompileOutcome::Failure("The frame graph could not be ended.");
        }
        const FrameWalk walk(m_frameWalkDepth, m_alive);
        m_compileRequest = request;
        {
            VQ_PROFILE_SCOPE(RHI, "FrameScheduler: Compile: OnFrameCompile");
            FrameEventBus::Broadcast(&FrameEventInterface::OnFrameCompile);
        }
        if (const char* stopped = callOut.Stopped())
        {
            return CompileOutcome::Failure(stopped);
        }

        FrameGraphCompileRequest compileRequest;
        compileRequest.m_frameGraph = m_frameGraph.get();
        compileRequest.m_transientAttachmentPool = m_transientAttachmentPool.get();
        compileRequest.m_logVerbosity = request.m_logVerbosity;
        compileRequest.m_compileFlags = request.m_compileFlags;
        compileRequest.m_statisticsFlags = request.m_statisticsFlags;
        CompileOutcome outcome = m_frameGraphCompiler->Compile(compileRequest);
        if (const char* stopped = callOut.Stopped())
        {
            return CompileOutcome::Failure(stopped);
        }
        if (!outcome.IsSuccess())
        {
            return outcome;
        }

        {
            VQ_PROFILE_SCOPE(RHI, "FrameScheduler: Compile: OnFrameCompileEnd");
            FrameEventBus::Broadcast(&FrameEventInterface::OnFrameCompileEnd, *m_frameGraph);
        }
        if (const char* stopped = callOut.Stopped())
        {
            return CompileOutcome::Failure(stopped);
        }
        FrameGraphLogger::Log(*m_frameGraph, request.m_logVerbosity);
        m_frameGraphExecuter->Begin(*m_frameGraph);
        m_isExecuted = false;
        if (!CompileProducers(callOut))
        {
            return CompileOutcome::Failure(callOut.Stopped());
        }
        CompileShaderResourceGroups(callOut);
        if (const char* stopped = callOut.Stopped())
        {
            return CompileOutcome::Failure(stopped);
        }
        BuildRayTracingShaderTables();
        if (const char* stopped = callOut.Stopped())
        {
            return CompileOutcome::Failure(stopped);
        }
        return CompileOutcome::Success();
    }

    bool FrameScheduler::CompileProducers(const CallOut& callOut)
    {
        VQ_PROFILE_SCOPE(RHI, "FrameScheduler: CompileProducers");
        for (Scope* scope : m_frameGraph->GetScopes())
        {
            if (ScopeProducer* producer = FindScopeProducer(scope->GetId()))
            {
                producer->CompileResources(FrameGraphCompileContext(*m_attachmentDatabase, scope->GetId()));
                if (callOut.Stopped())
                {
                    return false;
                }
            }
        }
        return true;
    }

    namespace
    {
        //! Calls back with the slices [k * perJob, min((k + 1) * perJob, count)) that cover count groups, in order.
        //! Counted in 64 bits: count + perJob - 1 wraps in 32 bits for a slice size close to 2^32 and gave no slice.
        template<class Callback>
        void ForEachSlice(uint32_t count, uint32_t perJob, Callback&& callback)
        {
            for (uint64_t begin = 0; begin < count; begin += perJob)
            {
                callback(Interval(static_cast<uint32_t>(begin), static_cast<uint32_t>(std::min<uint64_t>(begin + perJob, count))));
            }
        }
    } // namespace

    void FrameScheduler::CompileShaderResourceGroups(const CallOut& callOut)
    {
        VQ_PROFILE_SCOPE(RHI, "FrameScheduler: CompileShaderResourceGroups");
        // The slices on job and task threads are marked too, by the scheduler's address only: they never read it.
        const void* const scheduler = this;
        const CompilingGroups compiling(scheduler);
        if (ResourceEventBus::GetContext(false) != nullptr)
        {
            ResourceEventBus::ExecuteQueuedEvents();
        }
        const uint32_t groupsPerJob = m_compileRequest.m_shaderResourceGroupCompilesPerJob;
        const bool parallel = m_compileRequest.m_jobPolicy == JobPolicy::Parallel;
        const bool useTasks = parallel && m_taskGraphActive != nullptr && m_taskGraphActive->IsTaskGraphActive();
        const bool useJobs = parallel && !useTasks && JobContext::GetGlobalContext() != nullptr;
        VQ_Assert(!parallel || groupsPerJob != 0, "At least one shader resource group compile per job is needed.");
        const auto forEachGroupPool = [](Device& device, auto&& callback)
        {
            device.GetResourcePoolDatabase().ForEachPool(
                [&callback](DeviceResourcePool* pool)
                {
                    if (auto* groupPool = RttiCast<DeviceShaderResourceGroupPool>(pool))
                    {
                        callback(*groupPool);
                    }
                });
        };

        ForEachDevice(
            [&](int, Device& device)
            {
                if (callOut.Stopped())
                {
                    // A pool's compile or an earlier device's compaction destroyed the scheduler or shut it down:
                    // the groups of the devices after it stay queued for the next frame.
                    return;
                }
                if (useTasks && groupsPerJob != 0)
                {
                    // Each pool's end follows its own slices only, so pools finish independently.
                    TaskGraph graph("SRG Compilation");
                    bool hasTasks = false;
                    forEachGroupPool(device,
                        [scheduler, &graph, &hasTasks, groupsPerJob](DeviceShaderResourceGroupPool& pool)
                        {
                            pool.CompileGroupsBegin();
                            const uint32_t count = pool.GetGroupsToCompileCount();
                            TaskToken end = graph.AddTask(TaskDescriptor{ "SrgCompileEnd", "Graphics", 2 }, [&pool] { pool.CompileGroupsEnd(); });
                            hasTasks = true;
                            ForEachSlice(count, groupsPerJob, [&](const Interval& interval)
                            {
                                TaskToken compile = graph.AddTask(TaskDescriptor{ "SrgCompile", "Graphics", 2 },
                                    [scheduler, &pool, interval]
                                    {
                                        VQ_PROFILE_SCOPE(RHI, "FrameScheduler : compileGroupsForIntervalLambda");
                                        const CompilingGroups compiling(scheduler);
                                        pool.CompileGroupsForInterval(interval);
                                    });
                                compile.Precedes(end);
                            });
                        });
                    if (hasTasks)
                    {
                        TaskGraphEvent finished("SRG Compile Wait");
                        graph.Submit(&finished);
                        finished.Wait();
                    }
                }
                else if (useJobs && groupsPerJob != 0)
                {
                    // Slices of groupsPerJob groups compile on job workers; the pools stay open until all finished.
                    forEachGroupPool(device, [](DeviceShaderResourceGroupPool& pool) { pool.CompileGroupsBegin(); });
                    FrameJob completion(false, true);
                    forEachGroupPool(device,
                        [scheduler, &completion, groupsPerJob](DeviceShaderResourceGroupPool& pool)
                        {
                            const uint32_t count = pool.GetGroupsToCompileCount();
                            ForEachSlice(count, groupsPerJob, [&](const Interval& interval)
                            {
                                auto* job = new FrameJob(true, false);
                                job->SetWork(
                                    [scheduler, &pool, interval]
                                    {
                                        VQ_PROFILE_SCOPE(RHI, "FrameScheduler : compileGroupsForIntervalLambda");
                                        const CompilingGroups compiling(scheduler);
                                        pool.CompileGroupsForInterval(interval);
                                    });
                                job->SetDependent(&completion);
                                job->Start();
                            });
                        });
                    completion.StartAndWaitForCompletion();
                    forEachGroupPool(device, [](DeviceShaderResourceGroupPool& pool) { pool.CompileGroupsEnd(); });
                }
                else
                {
                    forEachGroupPool(device,
                        [](DeviceShaderResourceGroupPool& pool)
                        {
                            pool.CompileGroupsBegin();
                            pool.CompileGroupsForInterval(Interval(0, pool.GetGroupsToCompileCount()));
                            pool.CompileGroupsEnd();
                        });
                }
                VQ_Assert(device.CompactSrgMemory() == ResultCode::Success, "SRG compaction failed and this can lead to a gpu crash.");
            });
    }

    void FrameScheduler::BuildRayTracingShaderTables()
    {
        VQ_PROFILE_SCOPE(RHI, "FrameScheduler: BuildRayTracingShaderTables");
        // A table's build is the back end's code: it may ask for a build of this or another table, which queues here.
        // The walk is over the tables queued when it began; those asked for meanwhile stay for the next frame's build.
        VQStd::vector<Ptr<DeviceRayTracingShaderTable>> tables;
        tables.swap(m_rayTracingShaderTablesToBuild);
        for (const Ptr<DeviceRayTracingShaderTable>& table : tables)
        {
            table->BuildQueued();
        }
    }

    void FrameScheduler::QueueRayTracingShaderTableForBuild(DeviceRayTracingShaderTable* rayTracingShaderTable)
    {
        m_rayTracingShaderTablesToBuild.emplace_back(rayTracingShaderTable);
    }

    void FrameScheduler::Execute(JobPolicy jobPolicy)
    {
        VQ_PROFILE_SCOPE(RHI, "FrameScheduler: Execute");
        const CallOut callOut(*this);
        if (!IsInitialized() || !m_frameGraphExecuter)
        {
            return;
        }
        if (m_isExecuted)
        {
            // Refused with validation off too: executed again (by the frame's driver, or from inside a producer's
            // recording) the groups would record into command lists already ended and submit them a second time.
            VQ_Error("FrameScheduler", !Validation::s_isEnabled, "The frame is executed already: its groups are recorded once.");
            return;
        }
        m_isExecuted = true;
        const FrameWalk walk(m_frameWalkDepth, m_alive);
        const uint32_t groupCount = m_frameGraphExecuter->GetGroupCount();
        // Without a job system there is nobody to hand the groups to: they run here.
        if (jobPolicy == JobPolicy::Serial || m_frameGraphExecuter->GetJobPolicy() == JobPolicy::Serial ||
            JobContext::GetGlobalContext() == nullptr)
        {
            const Ptr<FrameGraphExecuter> executer = m_frameGraphExecuter;
            const std::shared_ptr<Remains> remains = m_remains;
            for (uint32_t groupIndex = 0; groupIndex < groupCount && callOut.Alive(); ++groupIndex)
            {
                ExecuteGroupInternal(remains, *executer, nullptr, groupIndex);
            }
            return;
        }

        FrameJob completion(false, true);
        for (uint32_t groupIndex = 0; groupIndex < groupCount; ++groupIndex)
        {
            auto* groupJob = new FrameJob(true, false);
            groupJob->SetWork([this, remains = m_remains, executer = m_frameGraphExecuter, groupJob, groupIndex]
                {
                    // A scheduler another recording destroyed is not called into at all, not even to find that out.
                    if (remains->m_alive)
                    {
                        ExecuteGroupInternal(remains, *executer, groupJob, groupIndex);
                    }
                });
            groupJob->SetDependent(&completion);
            groupJob->Start();
        }
        completion.StartAndWaitForCompletion();
    }

    void FrameScheduler::ExecuteGroupInternal(
        const std::shared_ptr<Remains>& remains, FrameGraphExecuter& executer, Job* parentJob, uint32_t groupIndex)
    {
        VQ_PROFILE_SCOPE(RHI, "FrameScheduler: ExecuteGroupInternal");
        if (!remains->m_alive)
        {
            return;
        }
        FrameGraphExecuteGroup* group = executer.BeginGroup(groupIndex);
        if (group == nullptr)
        {
            // The back end ended the frame from the group's own hook: there is nothing left to record.
            return;
        }
        const uint32_t contextCount = group->GetContextCount();
        if (parentJob != nullptr && contextCount != 1 && group->GetJobPolicy() != JobPolicy::Serial)
        {
            for (uint32_t contextIndex = 0; contextIndex < contextCount; ++contextIndex)
            {
                auto* contextJob = new FrameJob(true, false);
                contextJob->SetWork(
                    [this, remains, group, contextIndex]
                    {
                        if (remains->m_alive)
                        {
                            ExecuteContextInternal(remains, *group, contextIndex);
                        }
                    });
                parentJob->StartAsChild(contextJob);
            }
            VQ_PROFILE_SCOPE(RHI, "FrameScheduler: ExecuteGroupInternal: WaitForChildren");
            parentJob->WaitForChildren();
        }
        else
        {
            for (uint32_t contextIndex = 0; contextIndex < contextCount && remains->m_alive; ++contextIndex)
            {
                ExecuteContextInternal(remains, *group, contextIndex);
            }
        }
        if (!remains->m_alive)
        {
            // A producer's recording destroyed the scheduler: the group is dropped unsubmitted with the executer.
            return;
        }
        executer.EndGroup(groupIndex);
    }

    void FrameScheduler::ExecuteContextInternal(const std::shared_ptr<Remains>& remains, FrameGraphExecuteGroup& group, uint32_t contextIndex)
    {
        // Counted before the flag is read, so that a destruction either is seen here or waits for this recording.
        ++remains->m_recordings;
        struct Recording
        {
            Remains& m_remains;
            const void* m_outer;
            int m_outerDepth;
            ~Recording()
            {
                t_recordingFor = m_outer;
                t_recordingDepth = m_outerDepth;
                --m_remains.m_recordings;
            }
        } recording{ *remains, t_recordingFor, t_recordingDepth };
        t_recordingDepth = t_recordingFor == this ? t_recordingDepth + 1 : 1;
        t_recordingFor = this;
        if (!remains->m_alive)
        {
            return;
        }
        FrameGraphExecuteContext* context = group.BeginContext(contextIndex);
        if (context == nullptr)
        {
            return; // recorded before: its end was counted then
        }
        ScopeProducer* producer = FindScopeProducer(context->GetScopeId());
        if (producer != nullptr)
        {
            VQ_PROFILE_SCOPE(RHI, "ScopeProducer: %s", producer->GetScopeId().GetCStr());
            CommandList* commandList = context->GetCommandList();
            const ScopeId scopeId = context->GetScopeId();
            producer->BuildCommandList(*context);
            if (!remains->m_alive)
            {
                return;
            }
            // The producer may have been destroyed by its own recording (or by another's on another job thread).
            if (commandList != nullptr && IsListed(scopeId, producer))
            {
                commandList->ValidateTotalSubmits(*producer);
            }
        }
        group.EndContext(contextIndex);
    }

    ResultCode FrameScheduler::EndFrame()
    {
        VQ_PROFILE_SCOPE(RHI, "FrameScheduler: EndFrame");
        const CallOut callOut(*this);
        if (Validation::s_isEnabled && !m_isProcessing)
        {
            VQ_Error("FrameScheduler", false, "EndFrame called without matching BeginFrame.");
            return ResultCode::InvalidOperation;
        }
        if (m_isEnding)
        {
            // Refused with validation off too: ended again from a listener of its end, the devices after that
            // listener's would be ended twice, and the end under way would go on over a cleared frame.
            VQ_Error("FrameScheduler", false, "EndFrame called while the frame is ending.");
            return ResultCode::InvalidOperation;
        }
        if (m_frameWalkDepth.load() > 0)
        {
            // Refused with validation off too: the compile or the recording under way still walks the graph, the
            // producers and the executer's groups that ending the frame clears; the frame's driver ends it after.
            VQ_Error("FrameScheduler", false, "EndFrame called from inside the frame's compile or recording: the frame ends once they return.");
            return ResultCode::InvalidOperation;
        }
        m_isProcessing = false;
        m_isExecuted = false;
        m_isGraphClosed = false;
        // Read before the back end is called: the executer's end or a scope's deactivation may destroy the scheduler,
        // and its devices must still end their frame.
        const MultiDevice::DeviceMask deviceMask = m_deviceMask;
        const MemoryStatisticsReportFlags reportFlags =
            CheckBitsAny(m_compileRequest.m_statisticsFlags, FrameSchedulerStatisticsFlags::GatherMemoryStatistics)
            ? MemoryStatisticsReportFlags::Detail
            : MemoryStatisticsReportFlags::Basic;
        if (m_frameGraphExecuter)
        {
            m_frameGraphExecuter->End();
        }
        if (callOut.Alive() && m_frameGraph)
        {
            // Abandon rather than Clear: a frame ended before its compile leaves the graph's build open, and the
            // next frame's Begin would find it so.
            m_frameGraph->Abandon();
        }

        if (callOut.Alive())
        {
            m_isEnding = true;
        }
        ForEachDeviceOf(deviceMask,
            [this, reportFlags, &callOut](int, Device& device)
            {
                if (!callOut.Alive())
                {
                    // A listener of an earlier device destroyed the scheduler: the devices after it still end
                    // their frame, or they would refuse the next one; there are no statistics left to gather into.
                    device.EndFrame();
                    device.UpdateCpuTimingStatistics();
                    FrameEventBus::Event(&device, &FrameEventInterface::OnFrameEnd);
                    return;
                }
                device.EndFrame();
                if (!callOut.Alive())
                {
                    // Destroyed by the device's own end of frame: nothing of the scheduler is left to gather into.
                    device.UpdateCpuTimingStatistics();
                    FrameEventBus::Event(&device, &FrameEventInterface::OnFrameEnd);
                    return;
                }
                device.CompileMemoryStatistics(m_memoryStatistics, reportFlags);
                m_memoryStatistics.m_detailLevel = reportFlags;
                device.UpdateCpuTimingStatistics();
                VQ_PROFILE_SCOPE(RHI, "FrameScheduler: EndFrame: OnFrameEnd");
                FrameEventBus::Event(&device, &FrameEventInterface::OnFrameEnd);
            });
        if (!callOut.Alive())
        {
            return ResultCode::Success;
        }
        ForgetFrameProducers();
        ReleaseFrameScopes();
        m_isEnding = false;

        const int64_t now = VQStd::GetTimeNowTicks();
        if (VQ::Statistics::StatisticalProfilerProxy* proxy = ProfilerProxy())
        {
            if (auto* profiler = proxy->GetProfiler(ProfilerId))
            {
                if (auto* frameTime = profiler->GetStatistic(Crc32(FrameTimeStatisticId)))
                {
                    frameTime->PushSample(double(now - m_lastFrameEndTime));
                }
            }
        }
        m_lastFrameEndTime = now;
        return ResultCode::Success;
    }

    double FrameScheduler::GetCpuFrameTime() const
    {
        VQ::Statistics::StatisticalProfilerProxy* proxy = ProfilerProxy();
        auto* profiler = proxy != nullptr ? proxy->GetProfiler(ProfilerId) : nullptr;
        const auto* frameTime = profiler != nullptr ? profiler->GetStatistic(Crc32(FrameTimeStatisticId)) : nullptr;
        return frameTime != nullptr ? frameTime->GetMostRecentSample() * 1000.0 / double(VQStd::GetTimeTicksPerSecond()) : 0.0;
    }

    ScopeId FrameScheduler::GetRootScopeId(int deviceIndex)
    {
        auto found = m_rootScopeIds.find(deviceIndex);
        if (found == m_rootScopeIds.end())
        {
            found = m_rootScopeIds.emplace(deviceIndex, ScopeId("Root" + std::to_string(deviceIndex))).first;
        }
        return found->second;
    }

    ScopeProducer* FrameScheduler::FindScopeProducer(const ScopeId& scopeId)
    {
        const std::lock_guard lock(m_producersMutex);
        const auto found = m_scopeProducerLookup.find(scopeId);
        return found != m_scopeProducerLookup.end() ? found->second : nullptr;
    }

    VQStd::unordered_map<int, TransientAttachmentStatistics> FrameScheduler::GetTransientAttachmentStatistics() const
    {
        if (m_transientAttachmentPool &&
            CheckBitsAny(m_compileRequest.m_statisticsFlags, FrameSchedulerStatisticsFlags::GatherTransientAttachmentStatistics))
        {
            return m_transientAttachmentPool->GetStatistics();
        }
        return {};
    }

    const VQStd::unordered_map<int, TransientAttachmentPoolDescriptor>* FrameScheduler::GetTransientAttachmentPoolDescriptor() const
    {
        return m_transientAttachmentPool ? &m_transientAttachmentPool->GetDescriptor() : nullptr;
    }
} // namespace VQ::RHI
