#pragma once
// Anything that lives in a device pool and can be bound to the GPU (buffers,
// images, queries, shader resource groups), on one device. It knows its pool,
// the frame attachment that uses it this frame, a version that moves whenever
// its memory or pool changes (the staleness token of its views), and a cache
// of the views created on it. When its memory changes it queues the
// invalidation of its views on the resource-event bus.

#include <Lumora/RHI/DeviceObject.h>
#include <Lumora/RHI/DeviceResourceView.h>
#include <Lumora/RHI/ResourceViewCache.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace VQ::RHI
{
    class DeviceResourcePool;
    class FrameAttachment;
    class MemoryStatisticsBuilder;

    class DeviceResource : public DeviceObject
    {
    public:
        VQ_RTTI(DeviceResource, "{9B3E8C2A-4F61-4D7B-8E0A-1C5D2F7A3B84}", DeviceObject);

        //! Asserts when the resource is still registered on a pool.
        ~DeviceResource() override;

        DeviceResourcePool* GetPool() { return m_pool; }
        const DeviceResourcePool* GetPool() const { return m_pool; }

        bool IsAttachment() const { return m_frameAttachment != nullptr; }
        FrameAttachment* GetFrameAttachment() const { return m_frameAttachment; }

        uint32_t GetVersion() const { return m_version; }
        bool IsFirstVersion() const { return m_version == 0; }

        //! Queues one invalidation event for the views (while none is queued)
        //! and raises the version.
        void InvalidateViews();

        //! Called by pools: the first registration gives version 1; registering a
        //! resource used before invalidates its views too; unregistering adds 1.
        void SetPool(DeviceResourcePool* pool);

        //! Attach (non-null) or detach (null); with validation on, attaching an
        //! attached or detaching a detached resource asserts. Stored either way.
        void SetFrameAttachment(FrameAttachment* frameAttachment);

        //! The cached view for the descriptor, or a new one; null when creation fails.
        template<class DescriptorT>
        Ptr<DeviceResourceView> GetResourceView(const DescriptorT& descriptor) const
        {
            return m_resourceViewCache.GetResourceView(*this, descriptor);
        }

        //! Called by a view that shuts down.
        void EraseResourceView(const DeviceResourceView* view) const { m_resourceViewCache.EraseResourceView(view); }

        template<class DescriptorT>
        bool IsInResourceCache(const DescriptorT& descriptor) const
        {
            return m_resourceViewCache.IsInResourceCache(descriptor);
        }

        //! Asks the pool to shut the resource down (reporting an error while it is
        //! still attached), then drops the device.
        void Shutdown() override;

        //! Each resource kind adds its own entry to the memory statistics.
        virtual void ReportMemoryUsage(MemoryStatisticsBuilder& builder) const = 0;

    protected:
        DeviceResource();

    private:
        class QueuedInvalidation;

        DeviceResourcePool* m_pool = nullptr;
        FrameAttachment* m_frameAttachment = nullptr;
        // Both are shared with the thread that runs the resource-event queue: the queued work clears the mark there,
        // and the views read the version there when they rebuild.
        std::atomic<uint32_t> m_version{ 0 };
        std::atomic<bool> m_isInvalidationQueued{ false };
        //! The invalidation queued for the resource, told when the resource goes first: one that no reference
        //! counts is not held by it, and its owner may free it before the queue runs.
        std::weak_ptr<QueuedInvalidation> m_queuedInvalidation;
        mutable ResourceViewCache<DeviceResourceView> m_resourceViewCache;
    };
} // namespace VQ::RHI
