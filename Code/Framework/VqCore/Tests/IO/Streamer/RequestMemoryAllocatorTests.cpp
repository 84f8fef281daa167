/*
 * Checks the size that Recommendations suggests for a read's buffer, and the bookkeeping of
 * DefaultRequestMemoryAllocator. The size tests are tables of alignment, size and offset,
 * including values close to the largest 64-bit number. The allocator tests follow its allocation
 * and lock counts, and let it go out of scope before looking at the trace, so that asserts raised
 * by its destructor are seen as well.
 */
#include "Common/RecordingTrace.h"

#include <VqCore/IO/Streamer/IStreamerTypes.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
    using VQ::u64;
    using namespace VQ::IO::IStreamerTypes;

    TEST(RequestMemoryAllocator, RecommendedSizeCoversTheMisalignedStart)
    {
        struct Case
        {
            u64 m_alignment;
            u64 m_size;
            u64 m_offset;
            u64 m_expected;
        };
        // The part of the offset beyond the last aligned position is added to the size, and the
        // sum is rounded up. 4096 bytes at offset 1 give 4097 and so 8192; with an alignment of 1
        // no offset is misaligned, so 1234 stays as it is.
        const Case cases[] = {
            { 4096, 100, 0, 4096 },
            { 4096, 4096, 0, 4096 },
            { 4096, 4096, 1, 8192 },
            { 4096, 0, 4095, 4096 },
            { 1, 1234, 77, 1234 },
        };
        for (const Case& c : cases)
        {
            Recommendations recommendations;
            recommendations.m_sizeAlignment = c.m_alignment;
            EXPECT_EQ(recommendations.CalculateRecommendedMemorySize(c.m_size, c.m_offset), c.m_expected)
                << c.m_alignment << " " << c.m_size << " " << c.m_offset;
        }
    }

    TEST(RequestMemoryAllocator, RecommendedSizeNeverFallsBelowTheReadNearTheTopOfTheRange)
    {
        // Rounding up past the largest size wraps to a few bytes; the answer must still hold the read,
        // so that the allocation asked for fails instead of looking like room for it.
        constexpr u64 top = UINT64_MAX;
        // These wrap at different steps. With top - 4095 and offset 1 the sum still fits, and only
        // rounding up passes the range; with top - 1 and offset 4095 the addition itself wraps, to
        // 4093.
        const u64 cases[][3] = {
            { 4096, top, 0 },
            { 4096, top - 100, 0 },
            { 4096, top - 4095, 1 },
            { 4096, top - 1, 4095 },
            { 2, top, 0 },
        };
        for (const auto& [alignment, size, offset] : cases)
        {
            Recommendations recommendations;
            recommendations.m_sizeAlignment = alignment;
            EXPECT_GE(recommendations.CalculateRecommendedMemorySize(size, offset), size) << alignment << " " << size << " " << offset;
        }
    }

    TEST(RequestMemoryAllocator, AllocatesTheRecommendedSizeAndCountsIt)
    {
        VqTest::RecordingTrace trace;
        {
            DefaultRequestMemoryAllocator allocator;
            // The second argument decides the size of the block: zero there gives a null address
            // and no count, although the first argument is 10.
            const RequestMemoryAllocatorResult empty = allocator.Allocate(10, 0, 16);
            EXPECT_EQ(empty.m_address, nullptr);
            EXPECT_EQ(empty.m_size, 0u);
            EXPECT_EQ(allocator.GetNumAllocations(), 0);

            const RequestMemoryAllocatorResult block = allocator.Allocate(10, 256, 64);
            ASSERT_NE(block.m_address, nullptr);
            EXPECT_EQ(block.m_size, 256u);
            EXPECT_EQ(block.m_type, 0);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.m_address) % 64, 0u);
            EXPECT_EQ(allocator.GetNumAllocations(), 1);
            // Releasing null must leave the count alone, or it would drop to zero while the block
            // is still held.
            allocator.Release(nullptr);
            EXPECT_EQ(allocator.GetNumAllocations(), 1);
            allocator.Release(block.m_address);
            EXPECT_EQ(allocator.GetNumAllocations(), 0);
        }
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(RequestMemoryAllocator, ReportsLocksLeftWhenDestroyed)
    {
        VqTest::RecordingTrace trace;
        {
            DefaultRequestMemoryAllocator allocator;
            // Two locks and one unlock leave one open, which is the number the destructor puts in
            // its message.
            allocator.LockAllocator();
            allocator.LockAllocator();
            allocator.UnlockAllocator();
            EXPECT_EQ(allocator.GetNumLocks(), 1);
        }
        EXPECT_TRUE(trace.HasAssert("There are still 1 file requests using this allocator."));
        EXPECT_EQ(trace.Asserts().size(), 1u);
    }
} // namespace
