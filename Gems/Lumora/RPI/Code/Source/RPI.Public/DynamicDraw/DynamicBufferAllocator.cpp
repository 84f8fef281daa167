#include <Lumora/RPI.Public/DynamicDraw/DynamicBufferAllocator.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <atomic>
#include <iterator>

namespace VQ::RPI
{
    namespace
    {
        // Each warning is given at most once per run, whichever allocator meets it.
        std::atomic<bool> s_warnedLargerThanBuffer{ false };
        std::atomic<bool> s_warnedNoSpace{ false };

        void WarnOnce(std::atomic<bool>& given, const char* message)
        {
            if (!given.exchange(true))
            {
                VQ_Warning("RPI", false, "%s", message);
            }
        }

        bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }
    } // namespace

    DynamicBufferAllocator::DynamicBufferAllocator()
        : m_ringBuffer("DynamicBufferAllocator", CommonBufferPoolType::DynamicInputAssembly, 1u)
    {
        m_source->m_allocator.store(this, std::memory_order_release);
    }

    DynamicBufferAllocator::~DynamicBufferAllocator()
    {
        m_source->m_allocator.store(nullptr, std::memory_order_release);
    }

    void DynamicBufferAllocator::Advance()
    {
        m_ringBuffer.AdvanceCurrentBuffer();
        m_currentStartAddressIndex = (m_currentStartAddressIndex + 1) % RingBuffer::BufferCount;
    }

    void DynamicBufferAllocator::Init(uint32_t poolSizeInBytes)
    {
        // A Shutdown keeps the ring's buffers (unmapped) but cuts its source off: an Init after it starts again. So
        // does an Init that left no buffer mapped.
        if (IsInitialized())
        {
            VQ_Assert(false, "DynamicBufferAllocator was already initialized");
            return;
        }
        if (!m_source->m_allocator.load(std::memory_order_acquire))
        {
            // A Shutdown before this Init cut the buffers off: the ones of this Init get a source of their own, and
            // any buffer kept from before stays cut off from memory it no longer owns.
            m_source = std::make_shared<DynamicBufferSource>();
            m_source->m_allocator.store(this, std::memory_order_release);
        }
        m_bufferSize = poolSizeInBytes;
        m_currentPosition = 0;
        bool whole = true;
        for (uint32_t pass = 0; pass < RingBuffer::BufferCount; ++pass)
        {
            m_ringBuffer.CreateOrResizeCurrentBuffer(m_bufferSize);
            // A buffer that could not be made or mapped (reported by the buffer system or the buffer) leaves its map
            // empty.
            if (const VQ::Data::Instance<Buffer>& buffer = m_ringBuffer.GetCurrentBuffer())
            {
                m_bufferStartAddresses[m_currentStartAddressIndex] = buffer->Map(m_bufferSize, 0);
            }
            whole = whole && !m_bufferStartAddresses[m_currentStartAddressIndex].empty();
            Advance();
        }
        if (!whole)
        {
            // Kept, the buffers mapped would make the allocator count as started: every Init after it would be
            // refused, and the frame without memory would allocate nothing for good. The Init is undone instead.
            for (uint32_t pass = 0; pass < RingBuffer::BufferCount; ++pass)
            {
                DynamicBuffer::AddressMap& starts = m_bufferStartAddresses[m_currentStartAddressIndex];
                if (const VQ::Data::Instance<Buffer>& buffer = m_ringBuffer.GetCurrentBuffer(); buffer && !starts.empty())
                {
                    buffer->Unmap();
                }
                DynamicBuffer::AddressMap().swap(starts);
                Advance();
            }
        }
    }

    bool DynamicBufferAllocator::IsInitialized() const
    {
        const bool mapped = std::any_of(std::begin(m_bufferStartAddresses), std::end(m_bufferStartAddresses),
            [](const DynamicBuffer::AddressMap& starts) { return !starts.empty(); });
        return mapped && m_source->m_allocator.load(std::memory_order_acquire);
    }

    void DynamicBufferAllocator::Shutdown()
    {
        // Buffers handed out would otherwise write into the memory unmapped below.
        m_source->m_allocator.store(nullptr, std::memory_order_release);
        for (uint32_t pass = 0; pass < RingBuffer::BufferCount; ++pass)
        {
            m_ringBuffer.AdvanceCurrentBuffer();
            m_currentStartAddressIndex = (m_currentStartAddressIndex + 1) % RingBuffer::BufferCount;
            DynamicBuffer::AddressMap& starts = m_bufferStartAddresses[m_currentStartAddressIndex];
            // The buffers outlive a Shutdown unmapped; only a buffer whose addresses are still held is mapped. A
            // second Shutdown, or one after an Init that was undone, would otherwise unmap memory that is not mapped.
            if (const VQ::Data::Instance<Buffer>& buffer = m_ringBuffer.GetCurrentBuffer(); buffer && !starts.empty())
            {
                buffer->Unmap();
            }
            DynamicBuffer::AddressMap().swap(starts);
        }
    }

    VQ::RHI::Ptr<DynamicBuffer> DynamicBufferAllocator::Allocate(uint32_t size, uint32_t alignment)
    {
        const DynamicBuffer::AddressMap& starts = m_bufferStartAddresses[m_currentStartAddressIndex];
        if (starts.empty() || starts.begin()->second == nullptr)
        {
            return nullptr;
        }
        if (!IsPowerOfTwo(alignment))
        {
            VQ_Assert(false, "DynamicBufferAllocator::Allocate: the alignment %u is not a power of two", alignment);
            return nullptr;
        }
        // The aligned position stays even when the allocation then fails, but only inside the buffer: one past its
        // end would refuse every allocation after it until the frame ends. Computed wide, so that a large alignment
        // cannot wrap the position back to the start of memory already handed out.
        const uint64_t aligned = (uint64_t{ m_currentPosition } + alignment - 1) & ~(uint64_t{ alignment } - 1);
        if (aligned <= m_bufferSize)
        {
            m_currentPosition = static_cast<uint32_t>(aligned);
        }
        if (size > m_bufferSize)
        {
            if (m_enableAllocationWarning)
            {
                WarnOnce(s_warnedLargerThanBuffer,
                    "DynamicBufferAllocator::Allocate: try to allocate buffer which size is larger than the ring buffer size");
            }
            return nullptr;
        }
        // Compared without adding, so that a position near the top of the range cannot wrap past the test.
        if (aligned > m_bufferSize || size > m_bufferSize - m_currentPosition)
        {
            if (m_enableAllocationWarning)
            {
                WarnOnce(s_warnedNoSpace, "DynamicBufferAllocator::Allocate: no more buffer space is available");
            }
            return nullptr;
        }
        VQ::RHI::Ptr<DynamicBuffer> allocation(new DynamicBuffer());
        DynamicBuffer::AddressMap addresses;
        for (const auto& [deviceIndex, start] : starts)
        {
            addresses[deviceIndex] = static_cast<uint8_t*>(start) + m_currentPosition;
        }
        allocation->Initialize(addresses, size);
        allocation->m_source = m_source;
        allocation->m_frame = m_source->m_frame.load(std::memory_order_relaxed);
        m_currentPosition += size;
        return allocation;
    }

    uint32_t DynamicBufferAllocator::GetBufferAddressOffset(const VQ::RHI::Ptr<DynamicBuffer>& dynamicBuffer) const
    {
        const DynamicBuffer::AddressMap& starts = m_bufferStartAddresses[m_currentStartAddressIndex];
        if (!dynamicBuffer || starts.empty() || !IsCurrent(*dynamicBuffer))
        {
            return 0;
        }
        // Every device has the same offset: one device suffices.
        const auto& [deviceIndex, start] = *starts.begin();
        const auto found = dynamicBuffer->m_address.find(deviceIndex);
        if (found == dynamicBuffer->m_address.end())
        {
            return 0;
        }
        return static_cast<uint32_t>(static_cast<const uint8_t*>(found->second) - static_cast<const uint8_t*>(start));
    }

    VQ::RHI::IndexBufferView DynamicBufferAllocator::GetIndexBufferView(
        const VQ::RHI::Ptr<DynamicBuffer>& dynamicBuffer, VQ::RHI::IndexFormat format) const
    {
        const VQ::Data::Instance<Buffer>& buffer = m_ringBuffer.GetCurrentBuffer();
        if (!buffer || !dynamicBuffer || !IsCurrent(*dynamicBuffer))
        {
            return {};
        }
        return VQ::RHI::IndexBufferView(*buffer->GetRHIBuffer(), GetBufferAddressOffset(dynamicBuffer), dynamicBuffer->GetSize(), format);
    }

    VQ::RHI::StreamBufferView DynamicBufferAllocator::GetStreamBufferView(
        const VQ::RHI::Ptr<DynamicBuffer>& dynamicBuffer, uint32_t strideByteCount) const
    {
        const VQ::Data::Instance<Buffer>& buffer = m_ringBuffer.GetCurrentBuffer();
        if (!buffer || !dynamicBuffer || !IsCurrent(*dynamicBuffer))
        {
            return {};
        }
        return VQ::RHI::StreamBufferView(*buffer->GetRHIBuffer(), GetBufferAddressOffset(dynamicBuffer), dynamicBuffer->GetSize(), strideByteCount);
    }

    bool DynamicBufferAllocator::IsCurrent(const DynamicBuffer& dynamicBuffer) const
    {
        // One of another allocator, of an earlier start, or of an earlier frame lies outside the current buffer.
        return dynamicBuffer.m_source == m_source && dynamicBuffer.LiveAllocator() == this;
    }

    void DynamicBufferAllocator::FrameEnd()
    {
        Advance();
        m_currentPosition = 0;
        // The allocations of the frame that ended are cut off: the buffer they lie in is no longer the current one.
        m_source->m_frame.fetch_add(1, std::memory_order_acq_rel);
    }
} // namespace VQ::RPI
