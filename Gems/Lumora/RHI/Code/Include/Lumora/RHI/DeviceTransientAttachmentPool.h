#pragma once
// The transient attachments of one device: while a frame is compiled it is
// told scope by scope which transient images and buffers become active and
// inactive, and returns the device objects that back them. A back end derives
// from it and places them (usually in aliased heaps); the base keeps the
// descriptor, the compile flags, the current scope and the frame's
// statistics, and decides whether a device needs a pool at all.

#include <Lumora/RHI/DeviceObject.h>
#include <Lumora/RHI/TransientAttachmentStatistics.h>

#include <Lumora/RHI.Reflect/PlatformLimitsDescriptor.h>
#include <Lumora/RHI.Reflect/ResultCode.h>
#include <Lumora/RHI.Reflect/TransientAttachmentDescriptors.h>

namespace VQ::RHI
{
    class DeviceBuffer;
    class DeviceImage;
    class Scope;

    class DeviceTransientAttachmentPool : public DeviceObject
    {
    public:
        VQ_RTTI(DeviceTransientAttachmentPool, "{5E29A0C7-83D4-4F1B-A6E2-9D07C4B18F53}", DeviceObject);

        //! A new back-end pool from the factory; empty, with an error, when it gives none.
        static Ptr<DeviceTransientAttachmentPool> CreateRHITransientAttachmentPool();

        //! True for the paging and memory-hint strategies, and for a fixed one with any budget above 0.
        static bool NeedsTransientAttachmentPool(const TransientAttachmentPoolDescriptor& descriptor);

        ResultCode Init(Device& device, const TransientAttachmentPoolDescriptor& descriptor);
        bool ValidateInitParameters(const TransientAttachmentPoolDescriptor& descriptor) const;
        void Shutdown() override;

        //! Starts a frame; the hint is the reserved memory this pool counted in its previous pass, or null.
        void Begin(TransientAttachmentPoolCompileFlags flags, const TransientAttachmentStatistics::MemoryUsage* memoryHint = nullptr);
        void BeginScope(Scope& scopeBase);
        void EndScope();
        void End();

        //! The device object that backs the attachment, or null.
        virtual DeviceImage* ActivateImage(const TransientImageDescriptor& descriptor) = 0;
        virtual DeviceBuffer* ActivateBuffer(const TransientBufferDescriptor& descriptor) = 0;
        virtual void DeactivateBuffer(const AttachmentId& attachmentId) = 0;
        virtual void DeactivateImage(const AttachmentId& attachmentId) = 0;

        const TransientAttachmentStatistics& GetStatistics() const { return m_statistics; }
        const TransientAttachmentPoolDescriptor& GetDescriptor() const { return m_descriptor; }
        TransientAttachmentPoolCompileFlags GetCompileFlags() const { return m_compileFlags; }

    protected:
        virtual ResultCode InitInternal(Device& device, const TransientAttachmentPoolDescriptor& descriptor) = 0;
        virtual void BeginInternal(TransientAttachmentPoolCompileFlags flags, const TransientAttachmentStatistics::MemoryUsage* memoryHint) = 0;
        virtual void EndInternal() = 0;
        virtual void ShutdownInternal() = 0;

        //! Adds the heaps' sizes to the reserved bytes of one kind: render targets before buffers before images.
        template<class HeapRange>
        void CollectHeapStats(AliasedResourceTypeFlags typeMask, const HeapRange& heapStats)
        {
            uint64_t* reserved = CheckBitsAny(typeMask, AliasedResourceTypeFlags::Rendertarget) ? &m_statistics.m_reservedMemory.m_rendertargetsSize
                : CheckBitsAny(typeMask, AliasedResourceTypeFlags::Buffer)                      ? &m_statistics.m_reservedMemory.m_buffersSize
                : CheckBitsAny(typeMask, AliasedResourceTypeFlags::Image)                       ? &m_statistics.m_reservedMemory.m_imagesSize
                                                                                                : nullptr;
            if (reserved == nullptr)
            {
                return;
            }
            for (const TransientAttachmentStatistics::Heap& heap : heapStats)
            {
                *reserved += heap.m_heapSize;
            }
        }

        Scope* m_currentScope = nullptr;
        TransientAttachmentStatistics m_statistics;

    private:
        TransientAttachmentPoolDescriptor m_descriptor;
        TransientAttachmentPoolCompileFlags m_compileFlags = TransientAttachmentPoolCompileFlags::None;
    };
} // namespace VQ::RHI
