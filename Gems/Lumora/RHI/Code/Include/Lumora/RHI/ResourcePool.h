#pragma once
// The multi-device base of every pool: one device pool per set bit of its
// device mask, created by the back-end step that Init runs. It keeps the
// registry of its multi-device resources; the device resources themselves are
// registered on the device pools by the derived pool's back-end steps.

#include <Lumora/RHI/DeviceResourcePool.h>
#include <Lumora/RHI/MultiDeviceObject.h>

#include <VqCore/std/containers.h>
#include <VqCore/std/parallel/shared_spin_mutex.h>

namespace VQ::RHI
{
    class Resource;

    class ResourcePool : public MultiDeviceObject
    {
    public:
        VQ_RTTI(ResourcePool, "{E6A9C3F1-0B5D-4A27-9C8E-4F1B7D2A6E93}", MultiDeviceObject);

        //! Asserts when resources are still registered.
        ~ResourcePool() override;

        virtual const ResourcePoolDescriptor& GetDescriptor() const = 0;

        //! Stores the mask, runs the back-end step (which creates the device pools)
        //! and names the new device pools. A pool already initialised is refused
        //! with InvalidOperation; on failure the device pools are dropped and the
        //! mask is 0 again.
        ResultCode Init(MultiDevice::DeviceMask deviceMask, const PlatformMethod& platformInitMethod);

        //! Gives the resource the pool's mask and runs the back-end step; registers
        //! it when the step succeeds, else clears its mask again.
        ResultCode InitResource(Resource* resource, const PlatformMethod& platformInitResourceMethod);

        //! Unregisters the resource; it shuts its device resources down itself.
        void ShutdownResource(Resource* resource);

        //! Shuts every registered resource down and drops the device pools. Every
        //! pool kind shuts down through this body.
        void Shutdown() override = 0;

        void Register(Resource& resource);
        void Unregister(Resource& resource);

        uint32_t GetResourceCount() const;

        //! With validation off this passes without a check.
        bool ValidateIsInitialized() const;
        //! Checked with validation on or off: a null resource, or one not registered on this pool, is refused.
        bool ValidateIsRegistered(const Resource* resource) const;
        //! Checked with validation on or off: a null resource or one registered on a pool is refused.
        bool ValidateIsUnregistered(const Resource* resource) const;

    protected:
        ResourcePool();

    private:
        mutable VQStd::shared_spin_mutex m_registryMutex;
        VQStd::unordered_set<Resource*> m_registry;
        //! The resources whose set-up by the back end is under way, under the registry's lock: the set-up may ask
        //! for the same resource again.
        VQStd::unordered_set<const Resource*> m_settingUp;
        //! Set while Shutdown runs: the back end's code it runs may ask the pool for a resource.
        bool m_isShuttingDown = false;
    };
} // namespace VQ::RHI
