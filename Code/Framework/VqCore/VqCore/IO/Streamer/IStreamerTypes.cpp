/*
 * Works out how large a buffer a read needs and supplies such buffers from an allocator. The
 * default request allocator keeps locks and live allocations in two separate counters; by the time
 * it is destroyed, each lock needs its unlock and each non-null address its release.
 */
#include <VqCore/IO/Streamer/IStreamerTypes.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <cstdint>

namespace VQ::IO::IStreamerTypes
{
    u64 Recommendations::CalculateRecommendedMemorySize(u64 readSize, u64 readOffset) const
    {
        // An alignment of 0 counts as 1, since the steps below divide by it.
        const u64 alignment = m_sizeAlignment == 0 ? 1 : m_sizeAlignment;
        const u64 lead = readOffset % alignment;
        // Near the top of the range the rounded size cannot be named; answering the largest size
        // keeps it no smaller than the read, so the allocation fails rather than appearing to hold it.
        if (readSize > UINT64_MAX - lead)
        {
            return UINT64_MAX;
        }
        // With an alignment of 4096, a read of 5000 bytes at offset 4100 has a lead of 4; the 5004
        // bytes take 2 blocks and the answer is 8192.
        const u64 size = readSize + lead;
        const u64 blocks = size / alignment + (size % alignment != 0 ? 1 : 0);
        return blocks > UINT64_MAX / alignment ? UINT64_MAX : blocks * alignment;
    }

    DefaultRequestMemoryAllocator::DefaultRequestMemoryAllocator()
        : m_allocator(AllocatorInstance<SystemAllocator>::Get())
    {
    }

    DefaultRequestMemoryAllocator::DefaultRequestMemoryAllocator(IAllocator& allocator)
        : m_allocator(allocator)
    {
    }

    DefaultRequestMemoryAllocator::~DefaultRequestMemoryAllocator()
    {
        VQ_Assert(m_lockCounter == 0, "There are still %i file requests using this allocator.", m_lockCounter.load());
        VQ_Assert(m_allocationCounter == 0, "There are still %i allocations from this allocator.", m_allocationCounter.load());
    }

    void DefaultRequestMemoryAllocator::LockAllocator()
    {
        ++m_lockCounter;
    }

    void DefaultRequestMemoryAllocator::UnlockAllocator()
    {
        --m_lockCounter;
    }

    RequestMemoryAllocatorResult DefaultRequestMemoryAllocator::Allocate(u64, u64 recommendedSize, u64 alignment)
    {
        RequestMemoryAllocatorResult result;
        // The size is filled in even when the allocation fails, so a caller has to test the
        // address.
        result.m_size = recommendedSize;
        // A size of 0 gives a null address that is not counted, in step with Release, which
        // ignores null.
        if (recommendedSize > 0)
        {
            result.m_address = m_allocator.allocate(recommendedSize, alignment);
            if (result.m_address != nullptr)
            {
                ++m_allocationCounter;
            }
        }
        return result;
    }

    void DefaultRequestMemoryAllocator::Release(void* address)
    {
        if (address != nullptr)
        {
            --m_allocationCounter;
            m_allocator.deallocate(address);
        }
    }
} // namespace VQ::IO::IStreamerTypes
