#include <Lumora/RHI/PoolAllocator.h>

#include <VqCore/Debug/Report.h>

#include <limits>

namespace VQ::RHI
{
    void PoolAllocator::Init(const Descriptor& descriptor)
    {
        m_pendingReleases.clear();
        m_freeIndices.clear();
        m_held.clear();
        // Nothing handed out before counts against the new range.
        m_allocationCount = 0;
        if (descriptor.m_elementSize == 0)
        {
            VQ_Assert(false, "Element size cannot be zero");
            m_elementCount = 0;
            return;
        }
        // Elements are named by 32-bit indices; a count cut to 32 bits would serve a sliver of the range.
        if (descriptor.m_capacity / descriptor.m_elementSize > std::numeric_limits<uint32_t>::max())
        {
            VQ_Assert(false, "The pool has more elements than it can index.");
            m_elementCount = 0;
            return;
        }
        m_descriptor = descriptor;
        m_elementCount = static_cast<uint32_t>(descriptor.m_capacity / descriptor.m_elementSize);
        VQ_Assert(m_elementCount > 0, "Block size is larger than pool size.");
        m_freeIndices.reserve(m_elementCount);
        m_held.assign(m_elementCount, false);
        for (uint32_t index = m_elementCount; index > 0; --index)
        {
            m_freeIndices.push_back(index - 1);
        }
    }

    void PoolAllocator::Shutdown()
    {
        m_pendingReleases.clear();
        m_freeIndices.clear();
        m_held.clear();
        m_allocationCount = 0;
    }

    VirtualAddress PoolAllocator::Allocate(size_t byteCount, size_t byteAlignment)
    {
        if (byteCount == 0)
        {
            return VirtualAddress::Null;
        }
        // An element is never more than its size, nor aligned beyond it: its holder would write over the next one.
        // Within the element size an alignment holds for every element only when it divides the base and the size;
        // otherwise some element lies off it and would be handed out as if aligned.
        const bool aligned = byteAlignment <= 1 ||
            (m_descriptor.m_baseAddress.m_value % byteAlignment == 0 && m_descriptor.m_elementSize % byteAlignment == 0);
        if (byteAlignment > m_descriptor.m_elementSize || !aligned)
        {
            VQ_Assert(false, "Can't support this alignment requirement.");
            return VirtualAddress::Null;
        }
        if (byteCount > m_descriptor.m_elementSize)
        {
            VQ_Assert(false, "Can't support an allocation of this size.");
            return VirtualAddress::Null;
        }
        if (m_freeIndices.empty())
        {
            return VirtualAddress::Null;
        }
        const uint32_t index = m_freeIndices.back();
        m_freeIndices.pop_back();
        m_held[index] = true;
        ++m_allocationCount;
        return VirtualAddress{ m_descriptor.m_baseAddress.m_value + static_cast<uint64_t>(m_descriptor.m_elementSize) * index };
    }

    void PoolAllocator::DeAllocate(VirtualAddress address)
    {
        if (m_descriptor.m_elementSize == 0)
        {
            return;
        }
        const uint64_t offset = address.m_value - m_descriptor.m_baseAddress.m_value;
        // Not an address the pool handed out: the element it falls in may be held by someone else.
        const bool aligned = offset % m_descriptor.m_elementSize == 0;
        VQ_Assert(aligned, "Allocation is not properly aligned");
        if (offset / m_descriptor.m_elementSize >= m_elementCount)
        {
            // An element past the pool would be handed out later over someone else's memory.
            VQ_Assert(false, "offset is not valid for this allocator");
            return;
        }
        if (!aligned)
        {
            return;
        }
        // Tested now rather than at collection: by then the element may have been handed to a new holder.
        const uint32_t index = static_cast<uint32_t>(offset / m_descriptor.m_elementSize);
        if (!m_held[index])
        {
            VQ_Assert(false, "address not valid for allocator");
            return;
        }
        m_held[index] = false;
        m_pendingReleases.push_back(Garbage{ index, m_cycleCount });
    }

    bool PoolAllocator::IsGarbageReady(const Garbage& garbage) const
    {
        return static_cast<uint32_t>(m_cycleCount - garbage.m_cycleCount) >= m_descriptor.m_releaseLatency;
    }

    void PoolAllocator::Release(const Garbage& garbage)
    {
        m_freeIndices.push_back(garbage.m_index);
        --m_allocationCount;
    }

    void PoolAllocator::GarbageCollect()
    {
        while (!m_pendingReleases.empty() && IsGarbageReady(m_pendingReleases.front()))
        {
            Release(m_pendingReleases.front());
            m_pendingReleases.pop_front();
        }
        ++m_cycleCount;
    }

    void PoolAllocator::GarbageCollectForce()
    {
        for (const Garbage& garbage : m_pendingReleases)
        {
            Release(garbage);
        }
        m_pendingReleases.clear();
    }
} // namespace VQ::RHI
