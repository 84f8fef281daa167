#pragma once
// The transient attachments of a frame over all devices that need them: one
// device pool per device of the mask, every scope and activation routed to the
// pool of the device that runs the scope, and multi-device buffers and images
// handed out whose device objects are what the device pools return. The
// multi-device objects are cached under the hash of their transient
// descriptors, so an attachment described the same way next frame is the
// same object. Driven by the frame-graph compiler from one thread; no locks.

#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/DeviceTransientAttachmentPool.h>
#include <Lumora/RHI/Image.h>
#include <Lumora/RHI/MultiDeviceObject.h>
#include <Lumora/RHI/ObjectCache.h>

#include <Lumora/RHI.Reflect/NameHasher.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

namespace VQ::RHI
{
    class TransientAttachmentPool : public MultiDeviceObject
    {
    public:
        VQ_RTTI(TransientAttachmentPool, "{A7D3E91B-26C4-4F58-8B0E-3C9F1D5A7E62}", MultiDeviceObject);
        VQ_CLASS_ALLOCATOR(TransientAttachmentPool, VQ::SystemAllocator)

        TransientAttachmentPool() = default;

        //! One device pool per device of the mask; a device without a descriptor gets a default one.
        //! At the first failure the pool is left uninitialised and the failure returned.
        ResultCode Init(MultiDevice::DeviceMask deviceMask, const VQStd::unordered_map<int, TransientAttachmentPoolDescriptor>& descriptors);

        //! Releases the device pools and every cached buffer and image; the descriptors stay.
        void Shutdown() override;

        //! Begins every device pool, with last pass's reserved memory as the hint where a device sizes its heaps by hints.
        void Begin(TransientAttachmentPoolCompileFlags compileFlags);
        void BeginScope(Scope& scopeBase);
        void EndScope();
        void End();

        //! The image or buffer of the attachment (the cache holds it), or null when no device backs it.
        Image* ActivateImage(const TransientImageDescriptor& descriptor);
        Buffer* ActivateBuffer(const TransientBufferDescriptor& descriptor);
        void DeactivateImage(const AttachmentId& attachmentId);
        void DeactivateBuffer(const AttachmentId& attachmentId);

        //! Drops a device from an attachment no scope of that device uses.
        void RemoveDeviceImage(int deviceIndex, Image* image);
        void RemoveDeviceBuffer(int deviceIndex, Buffer* buffer);

        void RemoveFromCache(AttachmentId attachmentId);

        VQStd::unordered_map<int, TransientAttachmentStatistics> GetStatistics() const;
        const VQStd::unordered_map<int, TransientAttachmentPoolDescriptor>& GetDescriptor() const { return m_descriptors; }
        TransientAttachmentPoolCompileFlags GetCompileFlags() const { return m_compileFlags; }

    protected:
        //! The key an object is cached under, from the hash of its transient descriptor. Keys of two objects may be
        //! equal: a hit is handed out only for the attachment and kind it was made for.
        virtual HashValue64 GetCacheKey(HashValue64 hash) const { return hash; }

    private:
        DeviceTransientAttachmentPool* GetDevicePool(int deviceIndex) const;
        //! The cached object of the key when it was made for the attachment as this kind, or a new one cached under
        //! it, dropping the attachment's earlier object and whatever other object held the key.
        template<class ResourceType>
        ResourceType* FindOrCreate(HashValue64 key, const AttachmentId& attachmentId);
        //! Drops the attachment's cache entry when the resource is left without any device object.
        template<class ResourceType>
        bool DropIfEmpty(ResourceType& resource, const AttachmentId& attachmentId);

        Scope* m_currentScope = nullptr;
        VQStd::unordered_map<int, TransientAttachmentPoolDescriptor> m_descriptors;
        TransientAttachmentPoolCompileFlags m_compileFlags = TransientAttachmentPoolCompileFlags::None;
        ObjectCache<Resource> m_cache;
        VQStd::unordered_map<AttachmentId, HashValue64, NameHasher> m_cacheKeys;
        //! Objects put out of the cache by another's key this frame, which may still be attached.
        VQStd::vector<Ptr<Resource>> m_displaced;
    };
} // namespace VQ::RHI
