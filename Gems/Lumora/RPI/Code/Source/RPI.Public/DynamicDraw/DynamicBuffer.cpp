/*
 * Copies a caller's bytes into ring-buffer memory mapped per device and makes views on that range.
 * DynamicBufferAllocator::Allocate supplies the addresses and size through Initialize and keeps
 * owning the memory, so each access first checks that the allocator still stands behind this
 * allocation.
 */
#include <Lumora/RPI.Public/DynamicDraw/DynamicBuffer.h>

#include <Lumora/RPI.Public/DynamicDraw/DynamicBufferAllocator.h>

#include <VqCore/Debug/Report.h>

#include <cstring>

namespace VQ::RPI
{
    bool DynamicBuffer::Write(const void* data, uint32_t byteCount)
    {
        // Fewer bytes than m_size are allowed; the rest of the range keeps what it held.
        if (byteCount > m_size)
        {
            VQ_Assert(false, "Can't write data out of range");
            return false;
        }
        if (Allocator() == nullptr)
        {
            VQ_Error("RPI", false, "The dynamic buffer outlived its allocator; nothing was written");
            return false;
        }
        if (!InItsFrame())
        {
            VQ_Error("RPI", false, "The dynamic buffer outlived its frame; nothing was written");
            return false;
        }
        // Every device has its own mapping, so each gets the same bytes.
        for (const auto& [deviceIndex, address] : m_address)
        {
            std::memcpy(address, data, byteCount);
        }
        return true;
    }

    const DynamicBuffer::AddressMap& DynamicBuffer::GetBufferAddress() const
    {
        // The return is a reference, so the empty map must outlive the call.
        static const AddressMap none;
        return LiveAllocator() != nullptr ? m_address : none;
    }

    VQ::RHI::IndexBufferView DynamicBuffer::GetIndexBufferView(VQ::RHI::IndexFormat format)
    {
        DynamicBufferAllocator* allocator = LiveAllocator();
        return allocator != nullptr ? allocator->GetIndexBufferView(VQ::RHI::Ptr<DynamicBuffer>(this), format) : VQ::RHI::IndexBufferView();
    }

    VQ::RHI::StreamBufferView DynamicBuffer::GetStreamBufferView(uint32_t strideByteCount)
    {
        DynamicBufferAllocator* allocator = LiveAllocator();
        return allocator != nullptr ? allocator->GetStreamBufferView(VQ::RHI::Ptr<DynamicBuffer>(this), strideByteCount)
                                    : VQ::RHI::StreamBufferView();
    }

    void DynamicBuffer::Initialize(const AddressMap& address, uint32_t size)
    {
        // Handing in the buffer's own map changes only the size.
        if (&address != &m_address)
        {
            m_address = address;
        }
        m_size = size;
    }
} // namespace VQ::RPI
