#include "SettingUpMark.h"
#include <Lumora/RHI/Resource.h>
#include <Lumora/RHI/ResourcePool.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

#include <mutex>
#include <shared_mutex>

namespace VQ::RHI
{
    ResourcePool::ResourcePool() = default;

    ResourcePool::~ResourcePool()
    {
        VQ_Assert(m_registry.empty(), "ResourceType pool was not properly shutdown.");
        // Freed by an owner while initialised, with no last release to shut it down: a resource still registered
        // would call back into this freed pool from its own shut-down.
        for (Resource* resource : m_registry)
        {
            resource->SetPool(nullptr);
        }
    }

    ResultCode ResourcePool::Init(MultiDevice::DeviceMask deviceMask, const PlatformMethod& platformInitMethod)
    {
        if (!ValidateDeviceMask(deviceMask, "ResourcePool") || !ValidateNamesPresentDevice(deviceMask, "ResourcePool"))
        {
            return ResultCode::InvalidArgument;
        }
        // With validation on or off: a second round of device pools would replace the live ones and shut the
        // device resources of every registered resource down under their owners.
        if (IsInitialized())
        {
            VQ_Error("ResourcePool", false, "ResourcePool '%s' is already initialized.", GetName().GetCStr());
            return ResultCode::InvalidOperation;
        }
        MultiDeviceObject::Init(deviceMask);
        const ResultCode result = platformInitMethod();
        if (result != ResultCode::Success)
        {
            // The device pools made before the failing one are let go (their last release shuts them down and takes
            // them off their devices) and the pool is uninitialised again, so that it can be initialised later.
            MultiDeviceObject::Shutdown();
            return result;
        }
        if (const Name name = GetName(); !name.IsEmpty())
        {
            SetName(name);
        }
        return result;
    }

    ResultCode ResourcePool::InitResource(Resource* resource, const PlatformMethod& platformInitResourceMethod)
    {
        // With validation on or off: a resource registered on a pool that is not started stays pointing at it after
        // the pool is gone, since only a started pool's shut-down lets its resources go.
        if (!IsInitialized())
        {
            VQ_Error("ResourcePool", false, "Resource pool is not initialized.");
            return ResultCode::InvalidOperation;
        }
        // Asked from the back end's code that a shut-down runs: the shut-down would let go of the registry with the
        // resource in it, never shut down, pointing at a pool that has stopped.
        if (m_isShuttingDown)
        {
            VQ_Error("ResourcePool", false, "Resource pool is shutting down.");
            return ResultCode::InvalidOperation;
        }
        // With validation on or off: a resource still registered would have its device resources replaced and be
        // listed by two pools, and the one it left last would keep its address after it is gone.
        if (resource == nullptr || resource->GetPool() != nullptr)
        {
            VQ_Error("ResourcePool", false, "'%s': Resource is null or registered on another pool.", GetName().GetCStr());
            return ResultCode::InvalidArgument;
        }

        // Asked again for the same resource from inside its set-up, the resource is not registered yet: both would
        // set up its device resources, the first ones would be let go unused, and the registration would count as a
        // second one.
        {
            std::unique_lock lock(m_registryMutex);
            if (!m_settingUp.insert(resource).second)
            {
                lock.unlock();
                VQ_Error("ResourcePool", false, "'%s': Resource is null or registered on another pool.", GetName().GetCStr());
                return ResultCode::InvalidArgument;
            }
        }
        ResultCode result = ResultCode::Success;
        {
            const SettingUpMark settingUp(m_settingUp, m_registryMutex, resource);
            resource->MultiDeviceObject::Init(GetDeviceMask());
            result = platformInitResourceMethod();
        }
        if (result != ResultCode::Success)
        {
            // The device resources made before the failing one are let go too: kept, they would stay set up and
            // counted on their device pools for a resource that is not initialised.
            resource->MultiDeviceObject::Shutdown();
            return result;
        }
        // The set-up is the back end's code: it may shut this pool down. Registered on the stopped pool, the resource
        // would go through it after it is gone.
        if (!IsInitialized())
        {
            VQ_Error("ResourcePool", false, "Resource pool was shut down while the resource was set up.");
            resource->MultiDeviceObject::Shutdown();
            return ResultCode::InvalidOperation;
        }

        Register(*resource);
        if (const Name name = resource->GetName(); !name.IsEmpty())
        {
            resource->SetName(name);
        }
        return ResultCode::Success;
    }

    void ResourcePool::ShutdownResource(Resource* resource)
    {
        if (Validation::s_isEnabled && !IsInitialized())
        {
            VQ_Error("ResourcePool", false, "Resource pool is not initialized.");
            return;
        }
        if (!ValidateIsRegistered(resource))
        {
            return;
        }
        Unregister(*resource);
    }

    void ResourcePool::Shutdown()
    {
        // Asked for again from the back end's code that this shut-down runs: the walk below is already on it, and a
        // second walk would shut down the resource being shut down, under itself.
        if (!IsInitialized() || m_isShuttingDown)
        {
            return;
        }
        // Declared first, let go last: the back end's code run below may let go of the last reference to the pool,
        // whose release would shut it down and free it, with its device pools, under this walk.
        const Ptr<ResourcePool> self = try_add_ref() ? Ptr<ResourcePool>(this, false) : nullptr;
        m_isShuttingDown = true;
        // A resource's shutdown runs the back end's code, from which the last holder of this resource or of one not
        // reached yet may let it go: each is held through the walk. One already going (no holder left) shuts itself
        // down through the pool. One that no reference counts is its owner's to keep: it is shut down too, or it
        // would keep pointing at this pool after the pool is gone; one that left the pool meanwhile is not touched.
        struct Entry
        {
            Resource* m_resource = nullptr;
            Ptr<Resource> m_held;
        };
        VQStd::vector<Entry> resources;
        {
            std::shared_lock lock(m_registryMutex);
            resources.reserve(m_registry.size());
            for (Resource* resource : m_registry)
            {
                if (resource->try_add_ref())
                {
                    resources.push_back({ resource, Ptr<Resource>(resource, false) });
                }
                else if (resource->GetUseCount() == 0)
                {
                    resources.push_back({ resource, nullptr });
                }
            }
        }
        for (const Entry& entry : resources)
        {
            // Held or not, one that left the pool meanwhile (shut down, or moved to another pool by the back end's
            // code) is not this pool's to shut down: taken from the pool it joined, it would be left listed there
            // with no pool and no device.
            {
                std::shared_lock lock(m_registryMutex);
                if (m_registry.count(entry.m_resource) == 0)
                {
                    continue;
                }
            }
            entry.m_resource->SetPool(nullptr);
            entry.m_resource->Shutdown();
        }
        m_registry.clear();
        MultiDeviceObject::Shutdown();
        m_isShuttingDown = false;
    }

    void ResourcePool::Register(Resource& resource)
    {
        resource.SetPool(this);
        std::unique_lock lock(m_registryMutex);
        m_registry.insert(&resource);
    }

    void ResourcePool::Unregister(Resource& resource)
    {
        resource.SetPool(nullptr);
        std::unique_lock lock(m_registryMutex);
        m_registry.erase(&resource);
    }

    uint32_t ResourcePool::GetResourceCount() const
    {
        std::shared_lock lock(m_registryMutex);
        return static_cast<uint32_t>(m_registry.size());
    }

    bool ResourcePool::ValidateIsInitialized() const
    {
        if (Validation::s_isEnabled && !IsInitialized())
        {
            VQ_Error("ResourcePool", false, "Resource pool is not initialized.");
            return false;
        }
        return true;
    }

    bool ResourcePool::ValidateIsRegistered(const Resource* resource) const
    {
        // With validation on or off: the callers walk the resource's device objects through this pool's device pools,
        // which would take a resource of another pool, or read through a null one.
        if (resource == nullptr || resource->GetPool() != this)
        {
            VQ_Error("ResourcePool", false, "'%s': Resource is not registered on this pool.", GetName().GetCStr());
            return false;
        }
        return true;
    }

    bool ResourcePool::ValidateIsUnregistered(const Resource* resource) const
    {
        // With validation on or off, as the registration itself refuses: the callers go on to change the resource
        // (its descriptor, its device objects) before they register it, and a live one would be changed under its
        // pool and then refused, the call reporting success with the resource out of step with its memory.
        if (resource == nullptr || resource->GetPool() != nullptr)
        {
            VQ_Error("ResourcePool", false, "'%s': Resource is null or registered on another pool.", GetName().GetCStr());
            return false;
        }
        return true;
    }
} // namespace VQ::RHI
