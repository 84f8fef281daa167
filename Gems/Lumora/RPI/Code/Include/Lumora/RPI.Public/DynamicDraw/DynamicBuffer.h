#pragma once
// One allocation of one-frame scratch memory from the dynamic buffer
// allocator: where it starts in the mapped buffer of every device, and its
// size. Valid only until the allocator's next FrameEnd: after it, the offset
// would be measured against another frame's buffer, and three frame ends on
// its memory belongs to allocations of a later frame. So one kept past its
// frame, or past its allocator's Shutdown or destruction (its buffers
// unmapped or gone), refuses to write and describes no memory. Writing
// copies without a lock: distinct allocations never overlap.

#include <Lumora/RHI/IndexBufferView.h>
#include <Lumora/RHI/Ptr.h>
#include <Lumora/RHI/StreamBufferView.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace VQ::RPI
{
    class DynamicBufferAllocator;

    //! Shared by an allocator and every buffer it hands out; the allocator empties it when its buffers go.
    struct DynamicBufferSource
    {
        std::atomic<DynamicBufferAllocator*> m_allocator{ nullptr };
        //! Counts the allocator's frame ends: an allocation is live only in the frame it was made in.
        std::atomic<uint64_t> m_frame{ 0 };
    };

    class DynamicBuffer final : public VQStd::intrusive_base
    {
        friend class DynamicBufferAllocator;

    public:
        VQ_RTTI(DynamicBuffer, "{B7D2F6A3-4C18-4E95-8A0B-29E6C1D57F34}");
        VQ_CLASS_ALLOCATOR(DynamicBuffer, VQ::SystemAllocator);

        using AddressMap = VQStd::unordered_map<int, void*>;

        ~DynamicBuffer() override = default;

        //! Copies the bytes to the start of the allocation on every device; false, with an assertion and nothing
        //! copied, for more bytes than the allocation holds.
        bool Write(const void* data, uint32_t byteCount);
        //! The requested size in bytes (not rounded).
        uint32_t GetSize() const { return m_size; }
        //! The CPU address of the allocation on each device, for callers that write directly; empty once the
        //! allocator is gone.
        const AddressMap& GetBufferAddress() const;

        VQ::RHI::IndexBufferView GetIndexBufferView(VQ::RHI::IndexFormat format);
        VQ::RHI::StreamBufferView GetStreamBufferView(uint32_t strideByteCount);

    private:
        DynamicBuffer() = default;

        void Initialize(const AddressMap& address, uint32_t size);

        //! The allocator while it lives; null once it is shut down or destroyed.
        DynamicBufferAllocator* Allocator() const { return m_source ? m_source->m_allocator.load(std::memory_order_acquire) : nullptr; }
        //! Whether the allocator's frame is still the one this allocation was made in.
        bool InItsFrame() const { return m_source && m_source->m_frame.load(std::memory_order_acquire) == m_frame; }
        //! The allocator while it lives and this allocation's frame lasts; null otherwise.
        DynamicBufferAllocator* LiveAllocator() const { return InItsFrame() ? Allocator() : nullptr; }

        AddressMap m_address;
        uint32_t m_size = 0;
        uint64_t m_frame = 0;
        std::shared_ptr<const DynamicBufferSource> m_source;
    };
} // namespace VQ::RPI
