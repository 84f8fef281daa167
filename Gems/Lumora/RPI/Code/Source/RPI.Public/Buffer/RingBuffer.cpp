/*
 * Cycles through a set of buffers so that each update can go to the next one while earlier
 * contents stay in the others. The usual call is AdvanceCurrentBufferAndUpdateData, which steps to
 * the next slot, makes sure its buffer is large enough and then writes the data. Buffers are
 * created on first use of their slot, through the buffer system, so a slot stays null until then.
 */
#include <Lumora/RPI.Public/Buffer/RingBuffer.h>

namespace VQ::RPI
{
    // The element size follows from the format, so the two cannot disagree.
    RingBuffer::RingBuffer(const VQStd::string& bufferName, CommonBufferPoolType bufferPoolType, VQ::RHI::Format elementFormat)
        : m_bufferName(bufferName)
        , m_bufferPoolType(bufferPoolType)
        , m_elementSize(VQ::RHI::GetFormatSize(elementFormat))
        , m_elementFormat(elementFormat)
    {
    }

    RingBuffer::RingBuffer(const VQStd::string& bufferName, CommonBufferPoolType bufferPoolType, uint32_t elementSize)
        : m_bufferName(bufferName)
        , m_bufferPoolType(bufferPoolType)
        , m_elementSize(elementSize)
    {
    }

    const VQ::RHI::BufferView* RingBuffer::GetCurrentBufferView() const
    {
        const VQ::Data::Instance<Buffer>& buffer = GetCurrentBuffer();
        return buffer ? buffer->GetBufferView() : nullptr;
    }

    // Slots only grow: a slot holding 1024 bytes is left alone for a request of 512 and resized
    // for one of 2048. Other slots keep their size until their own turn comes.
    void RingBuffer::CreateOrResizeCurrentBuffer(uint64_t byteCount)
    {
        // A reference to the slot itself, so the assignment at the end stores the new buffer in
        // the ring.
        VQ::Data::Instance<Buffer>& buffer = m_buffers[m_currentBufferIndex];
        if (buffer)
        {
            if (buffer->GetBufferSize() < byteCount)
            {
                buffer->Resize(byteCount);
            }
            return;
        }
        BufferSystemInterface* system = BufferSystemInterface::Get();
        // The slot stays null, and the update that follows returns false.
        if (!system)
        {
            return;
        }
        CommonBufferDescriptor descriptor;
        descriptor.m_bufferName = m_bufferName;
        descriptor.m_poolType = m_bufferPoolType;
        descriptor.m_elementSize = m_elementSize;
        descriptor.m_elementFormat = m_elementFormat;
        descriptor.m_byteCount = byteCount;
        buffer = system->CreateBufferFromCommonPool(descriptor);
    }

    // The order matters: advancing first means that both the resize and the write hit the new slot
    // and not the one filled last time.
    bool RingBuffer::AdvanceCurrentBufferAndUpdateData(const void* data, uint64_t byteCount)
    {
        AdvanceCurrentBuffer();
        CreateOrResizeCurrentBuffer(byteCount);
        return UpdateCurrentBufferData(data, byteCount, 0);
    }

    bool RingBuffer::AdvanceCurrentBufferAndUpdateData(const VQStd::unordered_map<int, const void*>& data, uint64_t byteCount)
    {
        AdvanceCurrentBuffer();
        CreateOrResizeCurrentBuffer(byteCount);
        return UpdateCurrentBufferData(data, byteCount, 0);
    }

    bool RingBuffer::UpdateCurrentBufferData(const void* data, uint64_t byteCount, uint64_t bufferByteOffset)
    {
        const VQ::Data::Instance<Buffer>& buffer = GetCurrentBuffer();
        // A slot without a buffer yields false instead of a call through null.
        return buffer && buffer->UpdateData(data, byteCount, bufferByteOffset);
    }

    bool RingBuffer::UpdateCurrentBufferData(const VQStd::unordered_map<int, const void*>& data, uint64_t byteCount, uint64_t bufferByteOffset)
    {
        const VQ::Data::Instance<Buffer>& buffer = GetCurrentBuffer();
        return buffer && buffer->UpdateData(data, byteCount, bufferByteOffset);
    }
} // namespace VQ::RPI
