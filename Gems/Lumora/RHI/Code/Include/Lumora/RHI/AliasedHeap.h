#pragma once
// A device pool that places one frame's transient buffers and images at byte
// offsets inside one fixed block of device memory, so that attachments whose
// lifetimes do not overlap share bytes. Placement is first fit; the device
// objects it creates are cached under (description, offset), so the same
// attachment at the same offset reuses last frame's object. Deactivated
// placements feed the back end's aliasing barrier tracker and free their bytes
// at once. Each frame records statistics of its placements.
//
// A back end derives from it and supplies the memory block, the binding of
// images and buffers at an offset, and the barrier tracker. One thread (the
// one compiling the frame graph) uses a heap; it takes no locks.

#include <Lumora/RHI/AliasingBarrierTracker.h>
#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/DeviceBufferInitRequest.h>
#include <Lumora/RHI/DeviceImageInitRequest.h>
#include <Lumora/RHI/DeviceResourcePool.h>
#include <Lumora/RHI/FreeListAllocator.h>
#include <Lumora/RHI/ObjectCache.h>
#include <Lumora/RHI/TransientAttachmentStatistics.h>

#include <Lumora/RHI.Reflect/NameHasher.h>
#include <Lumora/RHI.Reflect/ResourcePoolDescriptor.h>
#include <Lumora/RHI.Reflect/TransientAttachmentDescriptors.h>

#include <memory>
#include <optional>

namespace VQ::RHI
{
    class DeviceBuffer;
    class DeviceImage;
    class Scope;

    struct AliasedHeapDescriptor : ResourcePoolDescriptor
    {
        //! The heap's size is the budget. The back-end value is the back end's own.
        uint32_t m_backendValue = 0;
        //! Capacity of the object cache; must not be 0.
        uint32_t m_cacheSize = 256;
        //! Minimum alignment of every placement.
        uint64_t m_alignment = 0;
        AliasedResourceTypeFlags m_resourceTypeMask = AliasedResourceTypeFlags::All;
    };

    class AliasedHeap : public DeviceResourcePool
    {
    public:
        VQ_RTTI(AliasedHeap, "{0E7B3D94-61A2-4C58-B9F3-2A5D8C71E046}", DeviceResourcePool);

        ResultCode Init(Device& device, const AliasedHeapDescriptor& descriptor);

        //! Starts a frame: the statistics and barrier tracking start over; active attachments stay.
        void Begin(TransientAttachmentPoolCompileFlags compileFlags);

        //! OutOfMemory when the heap has no room; the object is null under NoResourceAllocation.
        ResultCode ActivateBuffer(const TransientBufferDescriptor& descriptor, Scope& scope, DeviceBuffer** activatedBuffer = nullptr);
        ResultCode ActivateImage(const TransientImageDescriptor& descriptor, Scope& scope, DeviceImage** activatedImage = nullptr);

        void DeactivateBuffer(const AttachmentId& attachmentId, Scope& scope);
        void DeactivateImage(const AttachmentId& attachmentId, Scope& scope);

        //! Ends the frame; every activation must have been deactivated.
        void End();

        //! Drops the object cached for the attachment, if any.
        void RemoveFromCache(AttachmentId attachmentId);

        const TransientAttachmentStatistics::Heap& GetStatistics() const { return m_statistics; }
        const AliasedHeapDescriptor& GetDescriptor() const override { return m_descriptor; }

    protected:
        AliasedHeap() = default;

        void ShutdownInternal() override;
        void ComputeFragmentation() const override;

        //! A new tracker owned by the heap.
        virtual std::unique_ptr<AliasingBarrierTracker> CreateBarrierTrackerInternal() = 0;
        //! Creates the back end's memory block.
        virtual ResultCode InitInternal(Device& device, const AliasedHeapDescriptor& descriptor) = 0;
        //! Binds the image at the heap offset.
        virtual ResultCode InitImageInternal(const DeviceImageInitRequest& request, uint64_t heapOffset) = 0;
        //! Binds the buffer at the heap offset.
        virtual ResultCode InitBufferInternal(const DeviceBufferInitRequest& request, uint64_t heapOffset) = 0;

        AliasingBarrierTracker* GetBarrierTracker() const { return m_barrierTracker.get(); }

        //! The key an object is cached under, from the hash of its description and offset. Keys of two objects may
        //! be equal: a hit is handed out only for the attachment, kind and description it was made for.
        virtual HashValue64 GetCacheKey(HashValue64 hash) const { return hash; }

    private:
        struct AttachmentData
        {
            //! Held while active: another object taking its cache key lets the cache's reference go.
            Ptr<DeviceResource> m_resource;
            uint32_t m_statisticsIndex = 0;
            Scope* m_activateScope = nullptr;
        };

        //! The allocator over the whole block, every byte free.
        FreeListAllocator::Descriptor AllocatorDescriptor() const;
        //! False, after an error, when the heap has no device and no block.
        bool ValidateIsInitialized() const;
        //! Allocates the placement, moves the watermark; Null when it does not fit.
        VirtualAddress Place(const ResourceMemoryRequirements& requirements);
        //! Frees a placement whose object could not be made, so a failed activation keeps no bytes.
        void Unplace(VirtualAddress address);
        //! The object cached for the key when it was made for this attachment, kind, description and clear value;
        //! otherwise null, having dropped the attachment's earlier object and whatever other object held the key.
        template<class ResourceT, class DescriptorT>
        ResourceT* FindCached(HashValue64 key, const AttachmentId& attachmentId, const DescriptorT& description, const ClearValue* clearValue);
        void Cache(DeviceResource& resource, HashValue64 key, const AttachmentId& attachmentId, const ClearValue* clearValue);
        void RecordActivation(const AttachmentId& attachmentId, DeviceResource* resource, Scope& scope, uint64_t offset, uint64_t size,
            AliasedResourceType type);
        void DeactivateResourceInternal(const AttachmentId& attachmentId, Scope& scope, AliasedResourceType type);
        static HashValue64 CacheKey(HashValue64 descriptorHash, uint64_t offset);

        AliasedHeapDescriptor m_descriptor;
        FreeListAllocator m_allocator;
        ObjectCache<DeviceResource> m_cache;
        //! Shared so that a call into it can hold it: its hooks are the back end's code and may shut the heap down.
        std::shared_ptr<AliasingBarrierTracker> m_barrierTracker;
        uint32_t m_allocationCount = 0;
        TransientAttachmentPoolCompileFlags m_compileFlags = TransientAttachmentPoolCompileFlags::None;
        TransientAttachmentStatistics::Heap m_statistics;
        VQStd::unordered_map<AttachmentId, AttachmentData, NameHasher> m_activeAttachmentLookup;
        struct CacheEntry
        {
            HashValue64 m_key = 0;
            //! The optimised clear value the image was made with: it is in the key only as a hash.
            std::optional<ClearValue> m_clearValue;
        };
        VQStd::unordered_map<AttachmentId, CacheEntry, NameHasher> m_cacheKeys;
        //! Objects put out of the cache by another's key this frame: the frame's barriers may still name them.
        VQStd::vector<Ptr<DeviceResource>> m_displaced;
        //! Objects deactivated this frame, which the barrier tracker names until it ends.
        VQStd::vector<Ptr<DeviceResource>> m_trackedThisFrame;
    };
} // namespace VQ::RHI
