#pragma once
// The device-level base of every pool (buffer, image, query and
// shader-resource-group pools, swap chains, aliased heaps). A pool keeps the
// registry of its resources and initialises and shuts them down in two
// phases: common bookkeeping around a back-end step passed in as a
// PlatformMethod. It tracks its memory per heap level, follows the frame
// through the frame-event bus of its device, owns an optional resolver and is
// listed in its device's ResourcePoolDatabase while initialised.
//
// The registry is changed under the exclusive side of its lock and read under
// the shared side, so resources may come and go on several threads; Init and
// Shutdown run while no other thread uses the pool.

#include <Lumora/RHI/DeviceObject.h>
#include <Lumora/RHI/FrameEventBus.h>
#include <Lumora/RHI/MemoryStatisticsBus.h>
#include <Lumora/RHI/ResourcePoolResolver.h>
#include <Lumora/RHI.Reflect/HeapMemoryUsage.h>
#include <Lumora/RHI.Reflect/PoolDescriptors.h>
#include <Lumora/RHI.Reflect/ResourcePoolDescriptor.h>
#include <Lumora/RHI.Reflect/ResultCode.h>

#include <VqCore/std/containers.h>
#include <VqCore/std/parallel/shared_spin_mutex.h>

#include <array>
#include <atomic>
#include <memory>
#include <shared_mutex>

namespace VQ::RHI
{
    class DeviceResource;

    //! The back-end step of a pool operation.
    using PlatformMethod = VQStd::function<ResultCode()>;

    //! Budget and usage per heap level (HeapMemoryLevel), and the transfers of the current frame.
    struct PoolMemoryUsage
    {
        std::array<HeapMemoryUsage, 2> m_memoryUsagePerLevel;
        HeapMemoryTransfer m_transferPull;
        HeapMemoryTransfer m_transferPush;
    };

    class DeviceResourcePool
        : public DeviceObject
        , public FrameEventBus::Handler
        , public MemoryStatisticsEventBus::Handler
    {
    public:
        VQ_RTTI(DeviceResourcePool, "{5D2C9A4E-7B13-4F68-9E2D-0A8C6B1F4E37}", DeviceObject);

        //! Asserts when resources are still registered.
        ~DeviceResourcePool() override;

        virtual const ResourcePoolDescriptor& GetDescriptor() const = 0;

        //! Budgets both heap levels, runs the back-end step and, when it
        //! succeeds, binds the pool to the device, listens to its frame events
        //! and joins its pool database.
        ResultCode Init(Device& device, const ResourcePoolDescriptor& descriptor, const PlatformMethod& platformInitMethod);

        //! Runs the back-end step for an unregistered resource and, when it
        //! succeeds, binds it to the pool's device and registers it.
        ResultCode InitResource(DeviceResource* resource, const PlatformMethod& platformInitResourceMethod);

        //! Unregisters the resource and lets the back end release its native object.
        void ShutdownResource(DeviceResource* resource);

        //! Shuts every registered resource down, leaves the database and drops the device.
        void Shutdown() override;

        //! Bookkeeping without the back end, for derived pools.
        void Register(DeviceResource& resource);
        void Unregister(DeviceResource& resource);

        uint32_t GetResourceCount() const;
        //! Whether the resource is in the registry now.
        bool IsRegistered(const DeviceResource* resource) const;

        //! Calls callback(T&) for every resource that is a T and registered when the walk begins. The registry
        //! lock is not held across the callback, so a callback may shut resources of this pool down, initialise
        //! new ones or shut the pool down: a resource unregistered by the time the walk reaches it is skipped,
        //! and one registered during the walk is not visited. Each resource the walk reaches is held by a
        //! reference until the walk ends, so no thread frees it while it is called back, and so is the pool;
        //! a resource already being destroyed is skipped. A resource that no reference counts yet is called
        //! back unheld: its owner frees it by other means and answers for that.
        template<class T, class Callback>
        void ForEach(Callback&& callback) const
        {
            // Declared first, let go last: the last reference to a resource may shut it down through the pool.
            const Ptr<const DeviceResourcePool> self = try_add_ref() ? Ptr<const DeviceResourcePool>(this, false) : nullptr;
            struct Entry
            {
                T* m_resource = nullptr;
                Ptr<T> m_held;
            };
            VQStd::vector<Entry> entries;
            {
                std::shared_lock lock(m_registryMutex);
                entries.reserve(m_registry.size());
                for (DeviceResource* resource : m_registry)
                {
                    T* typed = RttiCast<T>(resource);
                    if (typed == nullptr)
                    {
                        continue;
                    }
                    if (typed->try_add_ref())
                    {
                        entries.push_back({ typed, Ptr<T>(typed, false) });
                    }
                    else if (typed->GetUseCount() == 0)
                    {
                        entries.push_back({ typed, nullptr });
                    }
                }
            }
            for (const Entry& entry : entries)
            {
                if (IsRegistered(entry.m_resource))
                {
                    callback(*entry.m_resource);
                }
            }
        }

        //! Only before Init: assigning later asserts, and the resolver is taken all
        //! the same (the device's database then lists the new one).
        void SetResolver(std::unique_ptr<ResourcePoolResolver>&& resolver);
        ResourcePoolResolver* GetResolver() { return m_resolver.get(); }
        const ResourcePoolResolver* GetResolver() const { return m_resolver.get(); }

        const PoolMemoryUsage& GetMemoryUsage() const { return m_memoryUsage; }
        const HeapMemoryUsage& GetHeapMemoryUsage(HeapMemoryLevel level) const;

        //! With validation off these two pass without a check.
        bool ValidateIsInitialized() const;
        bool ValidateNotProcessingFrame() const;
        //! Checked with validation on or off: a null resource, or one not registered on this pool, is refused.
        bool ValidateIsRegistered(const DeviceResource* resource) const;
        //! Checked with validation on or off: a null resource or one registered on a pool is refused.
        bool ValidateIsUnregistered(const DeviceResource* resource) const;

    protected:
        DeviceResourcePool();

        // FrameEventInterface
        void OnFrameBegin() override;
        void OnFrameCompile() override;
        void OnFrameEnd() override;

        // MemoryStatisticsEventInterface
        //! One pool entry with the pool's name and heap usage; detailed reports add each resource.
        void ReportMemoryUsage(MemoryStatisticsBuilder& builder) override;

        //! Releases the pool's native objects.
        virtual void ShutdownInternal() {}
        //! Releases the native object of one resource.
        virtual void ShutdownResourceInternal(DeviceResource& resource) { (void)resource; }
        //! Updates the fragmentation figures of the heap usages.
        virtual void ComputeFragmentation() const = 0;

        PoolMemoryUsage m_memoryUsage;

    private:
        mutable VQStd::shared_spin_mutex m_registryMutex;
        VQStd::unordered_set<DeviceResource*> m_registry;
        //! The resources whose set-up by the back end is under way, under the registry's lock: the set-up may ask
        //! for the same resource again.
        VQStd::unordered_set<const DeviceResource*> m_settingUp;
        std::unique_ptr<ResourcePoolResolver> m_resolver;
        std::atomic<bool> m_isProcessingFrame{ false };
        //! Set while Shutdown runs: the back end's hooks it calls may ask for it again.
        bool m_isShuttingDown = false;
        //! Set while Init runs the back end's set-up, which may ask for Init again.
        bool m_isInitializing = false;
    };
} // namespace VQ::RHI
