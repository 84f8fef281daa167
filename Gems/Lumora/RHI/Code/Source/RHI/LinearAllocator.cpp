/*
 * Hands out addresses from one block by moving an offset forward; nothing is freed singly, the
 * whole block is rewound at once. GarbageCollect counts its calls and rewinds when the count has
 * reached the release latency, while GarbageCollectForce rewinds straight away.
 */
#include <Lumora/RHI/LinearAllocator.h>

namespace VQ::RHI
{
    namespace
    {
        uint64_t AlignUp(uint64_t value, uint64_t alignment)
        {
            // The mask needs a power of two: AlignUp(13, 8) is (13 + 7) & ~7 = 16.
            return alignment <= 1 ? value : (value + alignment - 1) & ~(alignment - 1);
        }
    } // namespace

    void LinearAllocator::Init(const Descriptor& descriptor)
    {
        m_nextOffset = 0;
        m_cycleCount = 0;
        m_descriptor = descriptor;
    }

    void LinearAllocator::Shutdown()
    {
        m_nextOffset = 0;
        m_cycleCount = 0;
    }

    VirtualAddress LinearAllocator::Allocate(size_t byteCount, size_t byteAlignment)
    {
        if (byteCount == 0)
        {
            return VirtualAddress::Null;
        }
        const uint64_t base = m_descriptor.m_baseAddress.m_value;
        const uint64_t capacity = m_descriptor.m_capacity;
        // The address is aligned rather than the offset, so an unaligned base still gives aligned
        // results.
        const uint64_t address = AlignUp(base + m_nextOffset, byteAlignment);
        const uint64_t offset = address - base;
        const uint64_t size = AlignUp(byteCount, byteAlignment);
        // Each step is checked on its own: rounding up or adding a size close to 2^64 wraps, and a wrapped
        // end would move the offset back over memory already handed out.
        if (address < base + m_nextOffset || offset > capacity || size < byteCount || size > capacity - offset)
        {
            return VirtualAddress::Null;
        }
        const uint64_t end = offset + size;
        m_nextOffset = end;
        return VirtualAddress{ address };
    }

    void LinearAllocator::GarbageCollect()
    {
        // With a latency of 2, two calls count up and the third rewinds; with 0, each call
        // rewinds.
        if (m_cycleCount == m_descriptor.m_releaseLatency)
        {
            m_nextOffset = 0;
            m_cycleCount = 0;
        }
        else
        {
            ++m_cycleCount;
        }
    }

    void LinearAllocator::GarbageCollectForce()
    {
        m_nextOffset = 0;
        m_cycleCount = 0;
    }
} // namespace VQ::RHI
