#include "SettingUpMark.h"
#include "StartInProgress.h"
#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/DeviceResource.h>
#include <Lumora/RHI/DeviceResourcePool.h>
#include <Lumora/RHI/MemoryStatisticsBuilder.h>
#include <Lumora/RHI/ResourcePoolDatabase.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

#include <mutex>

namespace VQ::RHI
{
    DeviceResourcePool::DeviceResourcePool() = default;

    DeviceResourcePool::~DeviceResourcePool()
    {
        VQ_Assert(m_registry.empty(), "ResourceType pool was not properly shutdown.");
        // A pool that no reference counts is freed by its owner, and no last release shut it down: the back end's
        // part is gone with the derived class, but the device's lists and the registered resources still name this
        // address. Those ties are cut, so that neither a walk over the device's pools nor a resource's own shut-down
        // reaches freed memory.
        if (IsInitialized())
        {
            GetDevice().GetResourcePoolDatabase().DetachPool(this);
            FrameEventBus::Handler::BusDisconnect();
            MemoryStatisticsEventBus::Handler::BusDisconnect();
        }
        for (DeviceResource* resource : m_registry)
        {
            resource->SetPool(nullptr);
        }
    }

    ResultCode DeviceResourcePool::Init(Device& device, const ResourcePoolDescriptor& descriptor, const PlatformMethod& platformInitMethod)
    {
        // With validation on or off: a second start would list the pool twice on its device, and the entry its
        // shut-down leaves behind would point at a pool that is gone.
        // Asked from inside the back end's set-up, the pool is not bound yet: both starts would list it on the
        // device, and its shut-down would take it off once, leaving it listed after it is gone.
        if (IsInitialized() || m_isInitializing)
        {
            VQ_Error("DeviceResourcePool", false, "DeviceResourcePool '%s' is already initialized.", GetName().GetCStr());
            return ResultCode::InvalidOperation;
        }

        for (HeapMemoryUsage& usage : m_memoryUsage.m_memoryUsagePerLevel)
        {
            usage.m_budgetInBytes = descriptor.m_budgetInBytes;
        }

        ResultCode result = ResultCode::Success;
        {
            const StartInProgress starting(m_isInitializing);
            result = platformInitMethod();
        }
        if (result != ResultCode::Success)
        {
            return result;
        }

        DeviceObject::Init(device);
        FrameEventBus::Handler::BusConnect(&device);
        MemoryStatisticsEventBus::Handler::BusConnect(&device);
        device.GetResourcePoolDatabase().AttachPool(this);
        return ResultCode::Success;
    }

    ResultCode DeviceResourcePool::InitResource(DeviceResource* resource, const PlatformMethod& platformInitResourceMethod)
    {
        // With validation on or off: a pool without a device has none to bind the resource to, and one registered
        // on a pool that is not started stays pointing at it after the pool is gone.
        if (!IsInitialized())
        {
            VQ_Error("DeviceResourcePool", false, "DeviceResource pool is not initialized.");
            return ResultCode::InvalidOperation;
        }
        // Asked from the back end's code that a shut-down runs: the shut-down would let go of the registry with the
        // resource in it, never shut down, pointing at a pool that has stopped.
        if (m_isShuttingDown)
        {
            VQ_Error("DeviceResourcePool", false, "DeviceResource pool is shutting down.");
            return ResultCode::InvalidOperation;
        }
        // With validation on or off: a resource still registered would be set up by the back end again and listed
        // by two pools, and the one it left last would keep its address after it is gone.
        if (resource == nullptr || resource->GetPool() != nullptr)
        {
            VQ_Error("DeviceResourcePool", false, "'%s': DeviceResource is null or registered on another pool.", GetName().GetCStr());
            return ResultCode::InvalidArgument;
        }

        // Asked again for the same resource from inside its set-up, the resource is not registered yet: both would
        // set it up, the back end's first native object would be lost and the registration would count as a second.
        {
            std::unique_lock lock(m_registryMutex);
            if (!m_settingUp.insert(resource).second)
            {
                lock.unlock();
                VQ_Error("DeviceResourcePool", false, "'%s': DeviceResource is null or registered on another pool.", GetName().GetCStr());
                return ResultCode::InvalidArgument;
            }
        }
        // The set-up is the back end's code: it may shut this pool down. The pool then has no device to bind the
        // resource to, and refuses it.
        ResultCode result = ResultCode::Success;
        {
            const SettingUpMark settingUp(m_settingUp, m_registryMutex, resource);
            result = platformInitResourceMethod();
        }
        if (result != ResultCode::Success)
        {
            return result;
        }
        if (!IsInitialized())
        {
            VQ_Error("DeviceResourcePool", false, "DeviceResource pool was shut down while the resource was set up.");
            return ResultCode::InvalidOperation;
        }

        resource->Init(GetDevice());
        Register(*resource);
        return ResultCode::Success;
    }

    void DeviceResourcePool::ShutdownResource(DeviceResource* resource)
    {
        if (Validation::s_isEnabled && !IsInitialized())
        {
            VQ_Error("DeviceResourcePool", false, "DeviceResource pool is not initialized.");
            return;
        }
        if (!ValidateIsRegistered(resource))
        {
            return;
        }
        Unregister(*resource);
        ShutdownResourceInternal(*resource);
    }

    void DeviceResourcePool::Shutdown()
    {
        if (!ValidateNotProcessingFrame())
        {
            VQ_Assert(false, "Shutting down a pool while the frame is processing is undefined behavior.");
        }
        if (!IsInitialized() || m_isShuttingDown)
        {
            return;
        }
        // Declared first, let go last: the back end's hooks called below may let go of the last reference to the
        // pool, whose release would shut it down and free it while this walk still runs.
        const Ptr<DeviceResourcePool> self = try_add_ref() ? Ptr<DeviceResourcePool>(this, false) : nullptr;
        m_isShuttingDown = true;

        GetDevice().GetResourcePoolDatabase().DetachPool(this);
        FrameEventBus::Handler::BusDisconnect();
        MemoryStatisticsEventBus::Handler::BusDisconnect();

        // Resources others still hold stay alive, without pool or device. The back end's release of one may let go
        // of the last holder of it or of one not reached yet: each is held through the walk, and one that went
        // through the pool meanwhile is not released twice. One that no reference counts is its owner's to keep.
        struct Entry
        {
            DeviceResource* m_resource = nullptr;
            Ptr<DeviceResource> m_held;
        };
        VQStd::vector<Entry> resources;
        resources.reserve(m_registry.size());
        for (DeviceResource* resource : m_registry)
        {
            if (resource->try_add_ref())
            {
                resources.push_back({ resource, Ptr<DeviceResource>(resource, false) });
            }
            else if (resource->GetUseCount() == 0)
            {
                resources.push_back({ resource, nullptr });
            }
        }
        for (const Entry& entry : resources)
        {
            if (!IsRegistered(entry.m_resource))
            {
                continue;
            }
            entry.m_resource->SetPool(nullptr);
            ShutdownResourceInternal(*entry.m_resource);
            entry.m_resource->Shutdown();
        }
        ShutdownInternal();

        m_registry.clear();
        m_memoryUsage = PoolMemoryUsage();
        m_resolver.reset();
        // The pool no longer hears the frame end; a pool initialised again starts outside a frame.
        m_isProcessingFrame.exchange(false);
        DeviceObject::Shutdown();
        m_isShuttingDown = false;
    }

    void DeviceResourcePool::Register(DeviceResource& resource)
    {
        resource.SetPool(this);
        std::unique_lock lock(m_registryMutex);
        m_registry.insert(&resource);
    }

    void DeviceResourcePool::Unregister(DeviceResource& resource)
    {
        resource.SetPool(nullptr);
        std::unique_lock lock(m_registryMutex);
        m_registry.erase(&resource);
    }

    uint32_t DeviceResourcePool::GetResourceCount() const
    {
        std::shared_lock lock(m_registryMutex);
        return static_cast<uint32_t>(m_registry.size());
    }

    bool DeviceResourcePool::IsRegistered(const DeviceResource* resource) const
    {
        std::shared_lock lock(m_registryMutex);
        return m_registry.count(const_cast<DeviceResource*>(resource)) != 0;
    }

    void DeviceResourcePool::SetResolver(std::unique_ptr<ResourcePoolResolver>&& resolver)
    {
        VQ_Assert(!IsInitialized(), "Assigning a resolver after the pool has been initialized is not allowed.");
        if (IsInitialized())
        {
            // The database lists the resolver of an initialised pool: re-enrol, so it
            // never keeps the address of the resolver destroyed here.
            ResourcePoolDatabase& database = GetDevice().GetResourcePoolDatabase();
            database.DetachPool(this);
            m_resolver = std::move(resolver);
            database.AttachPool(this);
            return;
        }
        m_resolver = std::move(resolver);
    }

    const HeapMemoryUsage& DeviceResourcePool::GetHeapMemoryUsage(HeapMemoryLevel level) const
    {
        const auto index = static_cast<std::size_t>(level);
        VQ_Assert(index < m_memoryUsage.m_memoryUsagePerLevel.size(), "out of range");
        return m_memoryUsage.m_memoryUsagePerLevel[index < 2 ? index : 1];
    }

    bool DeviceResourcePool::ValidateIsInitialized() const
    {
        if (Validation::s_isEnabled && !IsInitialized())
        {
            VQ_Error("DeviceResourcePool", false, "DeviceResource pool is not initialized.");
            return false;
        }
        return true;
    }

    bool DeviceResourcePool::ValidateIsRegistered(const DeviceResource* resource) const
    {
        // With validation on or off: the callers hand the resource to this pool's back end, which would map, orphan or
        // shut down memory another pool holds, or read through a null one.
        if (resource == nullptr || resource->GetPool() != this)
        {
            VQ_Error("DeviceResourcePool", false, "'%s': DeviceResource is not registered on this pool.", GetName().GetCStr());
            return false;
        }
        return true;
    }

    bool DeviceResourcePool::ValidateIsUnregistered(const DeviceResource* resource) const
    {
        // With validation on or off, as the registration itself refuses: the callers change the resource (a buffer's or
        // an image's descriptor) before they register it, and a live one would be left out of step with its memory.
        if (resource == nullptr || resource->GetPool() != nullptr)
        {
            VQ_Error("DeviceResourcePool", false, "'%s': DeviceResource is null or registered on another pool.", GetName().GetCStr());
            return false;
        }
        return true;
    }

    bool DeviceResourcePool::ValidateNotProcessingFrame() const
    {
        if (Validation::s_isEnabled && m_isProcessingFrame.load())
        {
            VQ_Error("DeviceResourcePool", false, "'%s' Attempting an operation that is invalid when processing the frame.",
                GetName().GetCStr());
            return false;
        }
        return true;
    }

    void DeviceResourcePool::OnFrameBegin()
    {
        m_memoryUsage.m_transferPull = HeapMemoryTransfer();
        m_memoryUsage.m_transferPush = HeapMemoryTransfer();
    }

    void DeviceResourcePool::OnFrameCompile()
    {
        if (Validation::s_isEnabled)
        {
            m_isProcessingFrame.exchange(true);
        }
    }

    void DeviceResourcePool::OnFrameEnd()
    {
        if (Validation::s_isEnabled)
        {
            m_isProcessingFrame.exchange(false);
        }
    }

    void DeviceResourcePool::ReportMemoryUsage(MemoryStatisticsBuilder& builder)
    {
        MemoryStatistics::Pool* pool = builder.BeginPool();
        if (pool == nullptr)
        {
            return;
        }
        pool->m_name = GetName();
        // The fragmentation figures are brought up to date only when someone reads them.
        ComputeFragmentation();
        for (size_t level = 0; level < m_memoryUsage.m_memoryUsagePerLevel.size(); ++level)
        {
            pool->m_memoryUsage.m_memoryUsagePerLevel[level] = m_memoryUsage.m_memoryUsagePerLevel[level];
        }
        // The entry's two transfer records follow the pool's own: what the frame pulled, then what it pushed.
        pool->m_memoryUsage.m_transferPull[0] = m_memoryUsage.m_transferPull;
        pool->m_memoryUsage.m_transferPull[1] = m_memoryUsage.m_transferPush;
        if (builder.GetReportFlags() == MemoryStatisticsReportFlags::Detail)
        {
            // Each report is the back end's code and may shut a resource down or register one: walked under the
            // registry's lock, that would wait for the lock this walk holds.
            ForEach<DeviceResource>([&builder](const DeviceResource& resource) { resource.ReportMemoryUsage(builder); });
        }
        builder.EndPool();
    }
} // namespace VQ::RHI
