#pragma once
// A pipeline-level GPU buffer: the one shared runtime instance of a buffer
// asset, kept in the Buffer instance database (FindOrCreate). It owns one
// hardware buffer in the asset's pool (a resource pool asset, or else one of
// the buffer system's common pools), fills it with the asset's bytes, names
// it and makes its default view.
//
// Uploads: up to 64 KiB go with the initialisation request; larger assets are
// streamed with a fence and the asset is held until every device's fence has
// been signalled. Only WaitForUpload (and the destructor through it) blocks.
// Resize gives the buffer a new hardware buffer, contents not kept, and parks
// the old one in one of three slots used in turn, so a GPU frame still in
// flight can finish reading it.
//
// Failures are reported to the trace and returned; a buffer whose Init fails
// is never handed out. One thread at a time works on a given buffer.

#include <Lumora/RPI.Public/Buffer/BufferPool.h>
#include <Lumora/RPI.Reflect/Buffer/BufferAsset.h>

#include <LumoraCore/Instance/InstanceData.h>

#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/BufferView.h>
#include <Lumora/RHI/Fence.h>
#include <Lumora/RHI/Ptr.h>
#include <Lumora/RHI.Reflect/BufferViewDescriptor.h>
#include <Lumora/RHI.Reflect/ResultCode.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace VQ::RHI
{
    class BufferPool;
}

namespace VQ::RPI
{
    class Buffer : public VQ::Data::InstanceData
    {
    public:
        VQ_RTTI(Buffer, "{5E2B8C41-7A9D-4F36-B1E0-3C6D8F2A4B97}");
        VQ_CLASS_ALLOCATOR(Buffer, VQ::SystemAllocator);

        //! Bytes up to this size are handed to the hardware with the initialisation request; larger ones are streamed.
        static constexpr size_t InlineUploadLimit = 0x10000;

        //! The shared buffer of the asset (loaded first when it is not), or null when the asset does not load or Init fails.
        static VQ::Data::Instance<Buffer> FindOrCreate(const VQ::Data::Asset<BufferAsset>& bufferAsset);
        //! A new buffer initialised from the asset; null when Init does not succeed. For the database's create function.
        static VQ::Data::Instance<Buffer> CreateInternal(BufferAsset& bufferAsset);

        //! Waits for a pending streamed upload first.
        ~Buffer() override;

        VQ::RHI::Buffer* GetRHIBuffer() { return m_rhiBuffer.get(); }
        const VQ::RHI::Buffer* GetRHIBuffer() const { return m_rhiBuffer.get(); }

        //! The default view of the whole buffer. Pure input-assembly buffers have none: null, with an assertion.
        const VQ::RHI::BufferView* GetBufferView() const;
        const VQ::RHI::BufferViewDescriptor& GetBufferViewDescriptor() const { return m_bufferViewDescriptor; }
        uint64_t GetBufferSize() const;

        //! The frame-graph name of a buffer the GPU writes ("<asset name>_<32 hex digits of the asset uuid>");
        //! asserts, and answers the empty name, for a buffer the GPU only reads.
        const VQ::Name& GetAttachmentId() const;

        //! The mapped address of each device; empty (after an error) when the range passes the end or the pool refuses.
        VQStd::unordered_map<int, void*> Map(size_t byteCount, uint64_t byteOffset);
        void Unmap();

        //! Copies the same bytes to every device. True for 0 bytes (nothing mapped); false when nothing could be mapped.
        bool UpdateData(const void* sourceData, uint64_t byteCount, uint64_t bufferByteOffset = 0);
        //! Copies each device's own bytes; devices missing from the sources or the mapping are skipped.
        bool UpdateData(VQStd::unordered_map<int, const void*> sourceData, uint64_t byteCount, uint64_t bufferByteOffset = 0);

        //! Gives the buffer new memory; false, without asking the hardware, unless the pool is on the host heap.
        bool Orphan();
        //! Orphans, then writes the bytes at offset 0; false for more bytes than the buffer holds, a device-heap pool or a refused orphan.
        bool OrphanAndUpdateData(const void* sourceData, uint64_t byteCount);

        //! A new hardware buffer of the size with the same descriptor otherwise; the old contents are not kept.
        //! On failure (reported) the view and its descriptor stay as they were.
        void Resize(uint64_t byteCount);

        //! Blocks until a pending streamed upload has completed, then drops the asset it held.
        void WaitForUpload();

    protected:
        //! Holds a new, uninitialised hardware buffer.
        Buffer();

        VQ::RHI::Ptr<VQ::RHI::BufferView> m_bufferView;

    private:
        //! What a streamed upload's fence callbacks touch. They may run after the buffer is gone, so they hold
        //! this shared record, never the buffer.
        struct StreamUpload
        {
            std::atomic<uint32_t> m_pendingUploadCount{ 0 };
            std::mutex m_uploadMutex;
            //! Keeps the asset's bytes alive until the upload has completed.
            VQ::Data::Asset<BufferAsset> m_bufferAsset;

            void ReleaseAsset();
        };

        VQ::RHI::ResultCode Init(BufferAsset& bufferAsset);
        void InitBufferView();
        VQ::RHI::ResultCode StreamContents(BufferAsset& bufferAsset);
        //! Bind flags exactly InputAssembly or exactly DynamicInputAssembly: such buffers are bound through stream or index views.
        bool IsPureInputAssembly() const;
        static VQ::RHI::Ptr<VQ::RHI::Buffer> NewRhiBuffer();
        //! The pool the hardware buffer is in; null once that pool has ended (a common pool the buffer system let go).
        VQ::RHI::BufferPool* LivePool() const;

        VQ::RHI::Ptr<VQ::RHI::Buffer> m_rhiBuffer;
        VQ::RHI::BufferPool* m_rhiBufferPool = nullptr;
        std::array<VQ::RHI::Ptr<VQ::RHI::Buffer>, 3> m_retiredRhiBuffers;
        uint32_t m_retiredBufferCount = 0;
        //! Set only when the asset names a pool asset; keeps that pool alive.
        VQ::Data::Instance<BufferPool> m_bufferPool;
        std::shared_ptr<StreamUpload> m_upload;
        //! Null when nothing was streamed, or when the stream request was refused (its fence is never signalled).
        VQ::RHI::Ptr<VQ::RHI::Fence> m_streamFence;
        VQ::RHI::BufferViewDescriptor m_bufferViewDescriptor;
        VQ::Name m_attachmentId;
    };
} // namespace VQ::RPI
