#pragma once
// One-frame scratch memory for immediate-mode drawing: three large buffers
// from the common dynamic input-assembly pool, mapped once at Init and kept
// mapped, used one per frame in turn. Allocate bumps the current frame's write
// position; FrameEnd moves to the next buffer and starts over, so memory
// handed out in a frame is overwritten no earlier than three frames later.
// Nothing is freed on its own.
//
// The ring's current index and the index of the start-address map always
// advance together, so map i describes the buffer that is current with it.
// No lock of its own: the dynamic draw system serialises Allocate and
// FrameEnd; Init and Shutdown run on the thread that starts and stops the
// renderer.

#include <Lumora/RPI.Public/Buffer/RingBuffer.h>
#include <Lumora/RPI.Public/DynamicDraw/DynamicBuffer.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>

#include <array>
#include <cstdint>
#include <memory>

namespace VQ::RPI
{
    class DynamicBufferAllocator
    {
    public:
        VQ_RTTI(DynamicBufferAllocator, "{4E9A1C36-D28B-47F0-B5E3-8A61F2C9D047}");
        VQ_CLASS_ALLOCATOR(DynamicBufferAllocator, VQ::SystemAllocator);

        DynamicBufferAllocator();
        virtual ~DynamicBufferAllocator();

        //! Creates (or reuses) and maps the three buffers of the size; asserts and changes nothing when already
        //! initialised. After Shutdown it starts again; buffers handed out before stay cut off.
        void Init(uint32_t poolSizeInBytes);
        //! Unmaps the three buffers and forgets their addresses; the buffers stay until the allocator goes. The
        //! buffers it handed out are cut off from it here, or at its destruction when it was never shut down.
        void Shutdown();
        //! Whether an Init mapped its buffers and no Shutdown has come since.
        bool IsInitialized() const;

        //! Sub-allocates from the current frame's buffer at the alignment (a non-zero power of two). Null when the
        //! allocator is not initialised (silently), or when the size exceeds a whole buffer or the room left
        //! this frame (each warned about once per run, when warnings are enabled).
        VQ::RHI::Ptr<DynamicBuffer> Allocate(uint32_t size, uint32_t alignment);

        //! The byte offset of the allocation inside the current frame's buffer; 0, and empty views, for one that is
        //! not of the current frame.
        uint32_t GetBufferAddressOffset(const VQ::RHI::Ptr<DynamicBuffer>& dynamicBuffer) const;
        VQ::RHI::IndexBufferView GetIndexBufferView(const VQ::RHI::Ptr<DynamicBuffer>& dynamicBuffer, VQ::RHI::IndexFormat format) const;
        VQ::RHI::StreamBufferView GetStreamBufferView(const VQ::RHI::Ptr<DynamicBuffer>& dynamicBuffer, uint32_t strideByteCount) const;

        void SetEnableAllocationWarning(bool enable) { m_enableAllocationWarning = enable; }

        //! Moves to the next buffer and restarts at position 0.
        void FrameEnd();

    private:
        void Advance();
        //! Whether the allocation was made by this allocator, since its last start, in the current frame.
        bool IsCurrent(const DynamicBuffer& dynamicBuffer) const;

        uint32_t m_currentPosition = 0;
        uint32_t m_bufferSize = 0;
        bool m_enableAllocationWarning = false;
        RingBuffer m_ringBuffer;
        std::array<DynamicBuffer::AddressMap, RingBuffer::BufferCount> m_bufferStartAddresses;
        uint32_t m_currentStartAddressIndex = 0;
        std::shared_ptr<DynamicBufferSource> m_source = std::make_shared<DynamicBufferSource>();
    };
} // namespace VQ::RPI
