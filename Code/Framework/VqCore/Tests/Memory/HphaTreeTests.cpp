/*
 * Drives the tree part of the heap directly through its tree_ calls and checks exact addresses,
 * payload sizes and free-block counts. Each test gets a new, empty heap, so its first request
 * opens a new 64 KiB-aligned chunk whose first payload lies 32 bytes in. The expected numbers rest
 * on a 16-byte header before every block, payloads in multiples of 16, and 48 bytes of a chunk
 * that are not payload even when it is one free block. The block count covers free blocks only,
 * which makes it the measure of splitting, merging and purging. Used blocks placed between others
 * keep released neighbours from merging, so the order of allocations and releases matters.
 */
#include "HphaTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace
{
    using VqTest::Address;
    using VqTest::ChunkStart;
    using VqTest::PlainHeap;

    struct HphaTree : testing::Test
    {
        // Declared before the heap so that it is built first and destroyed last, and is listening
        // for the heap's whole life.
        VqTest::HeapTrace m_trace;
        std::unique_ptr<PlainHeap> m_heap = std::make_unique<PlainHeap>();

        void* Alloc(size_t size) { return m_heap->tree_alloc(size).m_value; }
        // Reads the size from the block header, so it also works on a released block as long as
        // that block still starts at ptr. A block absorbed by a lower neighbour no longer has a
        // header of its own.
        size_t Payload(void* ptr) const { return PlainHeap::ptr_get_block_header(ptr)->size(); }

        // Any assert left in the trace fails the test, so a test that provokes one must clear the
        // trace before it ends. The heap is destroyed only after this check.
        void TearDown() override { EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front(); }
    };

    TEST_F(HphaTree, RequestsRoundToSixteenBytes)
    {
        struct Case
        {
            size_t m_request;
            size_t m_payload;
        };
        // Sizes go up to the next multiple of 16 (513 to 528, 49 to 64), with a floor of 48, which
        // is why a request of 1 yields 48.
        for (const Case& c : { Case{ 513, 528 }, Case{ 600, 608 }, Case{ 1000, 1008 }, Case{ 1, 48 }, Case{ 48, 48 }, Case{ 49, 64 } })
        {
            const VQ::AllocateAddress a = m_heap->tree_alloc(c.m_request);
            EXPECT_EQ(a.m_size, c.m_payload) << c.m_request;
            EXPECT_EQ(m_heap->tree_ptr_size(a), c.m_payload);
            EXPECT_EQ(m_heap->tree_free(a), c.m_payload);
        }
    }

    TEST_F(HphaTree, FirstRequestCarvesASixtyFourKibChunk)
    {
        void* a = Alloc(1000);
        EXPECT_EQ(Address(a) - ChunkStart(a), 32u);
        EXPECT_EQ(Payload(a), 1008u);
        EXPECT_EQ(m_heap->tree_block_count(), 1u);
        // The empty chunk offers 65536 - 48 = 65488 bytes; the used block takes 1008 and the
        // header of the rest another 16, leaving 64464.
        EXPECT_EQ(m_heap->tree_get_unused_memory(true), 64464u);
        char expected[64];
        // The rest's payload starts 1008 + 16 = 1024 bytes above a, and that payload address is
        // the one printed.
        snprintf(expected, sizeof(expected), "Unused Treenode %p size: 64464\n", static_cast<void*>(static_cast<char*>(a) + 1024));
        EXPECT_EQ(m_trace.Printed(), expected);
        EXPECT_EQ(m_heap->tree_get_max_allocation(), 64464u);
        EXPECT_EQ(m_heap->tree_allocated_bytes(), 1008u);
        m_heap->tree_free(a);
        EXPECT_EQ(m_heap->tree_allocated_bytes(), 0u);
        // Merging gives back the payload and the header between the blocks: 1008 + 16 + 64464 =
        // 65488.
        EXPECT_EQ(m_heap->tree_get_unused_memory(false), 65536u - 48u);
    }

    TEST_F(HphaTree, LargeRequestGetsAChunkOfExactlyItsSize)
    {
        // 100000 is already a multiple of 16, so no rounding hides a difference between the
        // request and the payload.
        void* a = Alloc(100000);
        EXPECT_EQ(Address(a) - ChunkStart(a), 32u);
        EXPECT_EQ(Payload(a), 100000u);
        EXPECT_EQ(m_heap->tree_get_unused_memory(false), 0u) << "a rounded chunk would leave a free rest";
        m_heap->tree_free(a);
        m_heap->tree_purge();
        EXPECT_EQ(m_heap->tree_block_count(), 0u);
    }

    TEST_F(HphaTree, ReleaseBetweenTwoFreeBlocksMergesAllThree)
    {
        void* a = Alloc(1000);
        void* b = Alloc(1000);
        void* c = Alloc(1000);
        void* d = Alloc(1000);
        // With b and d still used, neither release can merge. The free blocks are then a, c and
        // the rest of the chunk behind d, three in all.
        m_heap->tree_free(a);
        m_heap->tree_free(c);
        EXPECT_EQ(m_heap->tree_block_count(), 3u);
        m_heap->tree_free(b);
        EXPECT_EQ(m_heap->tree_block_count(), 2u);
        // The two headers that stood between the blocks become payload: 3 * 1008 + 2 * 16 = 3056.
        // The merged block keeps the lowest address, so its header is read through a.
        EXPECT_EQ(Payload(a), 3 * 1008u + 2 * 16u);
        EXPECT_EQ(Alloc(3 * 1008 + 32), a) << "the merged block is one best fit";
        m_heap->tree_free(a);
        m_heap->tree_free(d);
        EXPECT_EQ(m_heap->tree_block_count(), 1u) << "the whole chunk is one free block again";
    }

    TEST_F(HphaTree, ChunksReturnOnlyOnPurgeAndOnlyWhenEntirelyFree)
    {
        void* a = Alloc(1000);
        // Too big for the 64464 bytes left in the first chunk, so it forces a second chunk that
        // can become entirely free while a stays in use.
        void* big = Alloc(200000);
        m_heap->tree_free(big);
        EXPECT_EQ(m_heap->tree_block_count(), 2u) << "released chunks are still held";
        m_heap->tree_purge();
        EXPECT_EQ(m_heap->tree_block_count(), 1u) << "the chunk with a used block survives";
        EXPECT_EQ(Payload(a), 1008u);
        m_heap->tree_free(a);
        m_heap->tree_purge();
        EXPECT_EQ(m_heap->tree_block_count(), 0u);
        EXPECT_EQ(m_heap->tree_get_max_allocation(), 0u);
        void* again = Alloc(1000);
        EXPECT_NE(again, nullptr) << "the heap grows again after a purge";
        m_heap->tree_free(again);
    }

    TEST_F(HphaTree, EqualSizesAreServedOldestRingMemberFirst)
    {
        // The x blocks stay used between a, b and c; without them the released blocks would merge
        // and there would be no three free blocks of equal size.
        void* x0 = Alloc(1000);
        void* a = Alloc(1000);
        void* x1 = Alloc(1000);
        void* b = Alloc(1000);
        void* x2 = Alloc(1000);
        void* c = Alloc(1000);
        void* x3 = Alloc(1000);
        m_heap->tree_free(a);
        m_heap->tree_free(b);
        m_heap->tree_free(c);
        // The block released first is handed out last: released as a, b, c, they return as b, c,
        // a.
        EXPECT_EQ(Alloc(1000), b);
        EXPECT_EQ(Alloc(1000), c);
        EXPECT_EQ(Alloc(1000), a);
        for (void* p : { x0, x1, x2, x3, a, b, c })
        {
            m_heap->tree_free(p);
        }
    }

    TEST_F(HphaTree, ReallocGrowsIntoNeighboursBeforeMoving)
    {
        auto fill = [](void* p, size_t n, unsigned char v) { std::memset(p, v, n); };
        auto holds = [](void* p, size_t n, unsigned char v) {
            const auto* bytes = static_cast<const unsigned char*>(p);
            for (size_t i = 0; i < n; ++i)
            {
                if (bytes[i] != v)
                {
                    return false;
                }
            }
            return true;
        };
        // Four adjacent blocks, 1024 bytes apart from payload to payload. d stays used throughout
        // and caps upward growth.
        void* a = Alloc(1000);
        void* b = Alloc(1000);
        void* c = Alloc(1000);
        void* d = Alloc(1000);
        fill(b, 1008, 0xB0);

        m_heap->tree_free(c);
        // b and c together offer 1008 + 16 + 1008 = 2032 bytes. Taking 1504 leaves 528, which is a
        // 16-byte header and a free block of 512.
        const VQ::AllocateAddress upward = m_heap->tree_realloc(b, 1500);
        EXPECT_EQ(upward.m_value, b) << "the free following block is absorbed";
        EXPECT_EQ(upward.m_size, 1504u);
        EXPECT_TRUE(holds(b, 1008, 0xB0));

        m_heap->tree_free(a);
        // Upward there are still only 2032 bytes, too few for 2400, so the free block below has to
        // be used. b holds 1504 bytes but starts just 1024 above a, so the old and new ranges
        // overlap and the move has to cope with that.
        const VQ::AllocateAddress downward = m_heap->tree_realloc(b, 2400);
        EXPECT_EQ(downward.m_value, a) << "the data moves down into the free preceding block";
        EXPECT_TRUE(holds(a, 1008, 0xB0));
        // Only a lower bound, since the block may keep a remainder instead of splitting it off.
        EXPECT_GE(downward.m_size, 2400u);

        // Everything from a up to d amounts to 3 * 1008 + 2 * 16 = 3056 bytes, so 6000 cannot be
        // met in place.
        const VQ::AllocateAddress moved = m_heap->tree_realloc(a, 6000);
        EXPECT_NE(moved.m_value, a);
        EXPECT_TRUE(holds(moved.m_value, 1008, 0xB0));
        EXPECT_EQ(m_heap->tree_allocated_bytes(), moved.m_size + Payload(d));
        m_heap->tree_free(moved);
        m_heap->tree_free(d);
        EXPECT_EQ(m_heap->tree_allocated_bytes(), 0u);
        EXPECT_EQ(m_heap->tree_block_count(), 1u) << "every block of the chunk merged back";
    }

    TEST_F(HphaTree, ShrinkSplitsOnlyWhenTheRestHoldsABlock)
    {
        void* a = Alloc(1000);
        // Keeps the space behind a occupied, so a split-off rest stays a free block of its own
        // instead of joining the rest of the chunk.
        void* guard = Alloc(1000);
        // 1008 - 960 leaves 48 bytes, too few for a header and a smallest block.
        const VQ::AllocateAddress small = m_heap->tree_realloc(a, 960);
        EXPECT_EQ(small.m_value, a);
        EXPECT_EQ(small.m_size, 1008u) << "a shrink by less than 56 bytes changes nothing";
        // Here 1008 - 608 = 400 bytes are left over, enough for a header and a free block of 384.
        // That block and the rest of the chunk make the two counted below.
        const VQ::AllocateAddress shrunk = m_heap->tree_realloc(a, 600);
        EXPECT_EQ(shrunk.m_value, a);
        EXPECT_EQ(shrunk.m_size, 608u);
        EXPECT_EQ(m_heap->tree_allocated_bytes(), 608u + 1008u);
        EXPECT_EQ(m_heap->tree_block_count(), 2u);
        m_heap->tree_free(a);
        m_heap->tree_free(guard);
    }

    TEST_F(HphaTree, ResizeNeverMoves)
    {
        void* a = Alloc(1000);
        void* b = Alloc(1000);
        // A resize that cannot be met returns the current size instead of failing, so a caller has
        // to compare the result with what it asked for.
        EXPECT_EQ(m_heap->tree_resize(a, 2000), 1008u) << "a used neighbour blocks growth";
        m_heap->tree_free(b);
        EXPECT_EQ(m_heap->tree_resize(a, 2000), 2000u);
        EXPECT_EQ(m_heap->tree_resize(a, 700), 704u);
        EXPECT_EQ(m_heap->tree_allocated_bytes(), 704u);
        m_heap->tree_free(a);
    }

    TEST_F(HphaTree, AlignedRequestsLeaveAFreeBlockInFront)
    {
        const VQ::AllocateAddress a = m_heap->tree_alloc_aligned(1000, 64);
        // Offset 64 is aligned too, but the gap before it would leave just 64 - 16 - 32 = 16 bytes
        // of payload, below the minimum of 48. At 128 the front block gets 128 - 16 - 32 = 80.
        EXPECT_EQ(Address(a) - ChunkStart(a), 128u);
        EXPECT_EQ(a.m_size, 1008u);
        const auto* front = PlainHeap::ptr_get_block_header(a)->prev();
        EXPECT_FALSE(front->used());
        EXPECT_EQ(front->size(), 80u);

        // The range runs up to the chunk alignment itself. As a chunk's first payload lies 32
        // bytes in, a block aligned to 65536 can never be that first one.
        for (size_t alignment : { 32u, 128u, 4096u, 65536u })
        {
            const VQ::AllocateAddress b = m_heap->tree_alloc_aligned(3000, alignment);
            EXPECT_EQ(Address(b) % alignment, 0u) << alignment;
            EXPECT_GE(b.m_size, 3008u);
            const VQ::AllocateAddress grown = m_heap->tree_realloc_aligned(b, 9000, alignment);
            EXPECT_EQ(Address(grown) % alignment, 0u) << alignment;
            EXPECT_GE(grown.m_size, 9008u);
            m_heap->tree_free(grown);
        }
        m_heap->tree_free(a);
        m_heap->tree_purge();
        EXPECT_EQ(m_heap->tree_block_count(), 0u);
    }

    TEST_F(HphaTree, AlignedReallocMovesDownToAnAlignedPositionInTheFreePrecedingBlock)
    {
        // Becomes the free space below b once released, while tail blocks growth upward, so moving
        // down is the way to stay within this stretch of the chunk.
        void* lead = Alloc(3000);
        const VQ::AllocateAddress b = m_heap->tree_alloc_aligned(1000, 256);
        void* tail = Alloc(1000);
        std::memset(b.m_value, 0x3C, b.m_size);
        m_heap->tree_free(lead);
        const VQ::AllocateAddress moved = m_heap->tree_realloc_aligned(b, 3000, 256);
        EXPECT_LT(Address(moved), Address(b.m_value));
        EXPECT_EQ(Address(moved) % 256, 0u);
        EXPECT_GE(moved.m_size, 3008u);
        const auto* bytes = static_cast<const unsigned char*>(moved.m_value);
        size_t intact = 0;
        // Counts the surviving bytes rather than stopping at a yes or no, so a failure shows where
        // the data broke.
        while (intact < b.m_size && bytes[intact] == 0x3C)
        {
            ++intact;
        }
        EXPECT_EQ(intact, b.m_size);
        m_heap->tree_free(moved);
        m_heap->tree_free(tail);
    }

    TEST_F(HphaTree, RandomWorkloadKeepsDataAndReturnsEverythingOnPurge)
    {
        struct Live
        {
            void* m_ptr;
            // The number of leading bytes known to carry the tag, which can be less than the
            // block's payload or its last requested size.
            size_t m_size;
            unsigned char m_tag;
        };
        // The fixed seed makes every run take the same steps, so a failing step number can be
        // reproduced.
        std::mt19937 random(1234);
        std::vector<Live> live;
        auto verify = [](const Live& l) {
            const auto* bytes = static_cast<const unsigned char*>(l.m_ptr);
            for (size_t i = 0; i < l.m_size; ++i)
            {
                if (bytes[i] != l.m_tag)
                {
                    return false;
                }
            }
            return true;
        };
        for (int step = 0; step < 4000; ++step)
        {
            const unsigned action = random() % 4;
            // Half the steps allocate, a quarter release and a quarter reallocate. An empty list
            // forces an allocation, which also keeps the modulo by live.size() below from dividing
            // by zero.
            if (action < 2 || live.empty())
            {
                const size_t size = 513 + random() % 20000;
                const size_t alignment = size_t(1) << (random() % 13);
                // Alignments run from 1 to 4096. Those up to 8 take the plain path, whose blocks
                // are still expected on 16-byte boundaries.
                const VQ::AllocateAddress a = alignment > 8 ? m_heap->tree_alloc_aligned(size, alignment) : m_heap->tree_alloc(size);
                ASSERT_NE(a.m_value, nullptr);
                ASSERT_EQ(Address(a) % std::max<size_t>(alignment, 16), 0u);
                const unsigned char tag = static_cast<unsigned char>(random());
                std::memset(a.m_value, tag, size);
                live.push_back({ a.m_value, size, tag });
            }
            else
            {
                const size_t index = random() % live.size();
                Live& l = live[index];
                ASSERT_TRUE(verify(l)) << step;
                if (action == 2)
                {
                    m_heap->tree_free(l.m_ptr);
                    // The last entry fills the gap, so removal needs no shifting. l refers to this
                    // slot, so its pointer has to be released before the overwrite.
                    live[index] = live.back();
                    live.pop_back();
                }
                else
                {
                    const size_t size = 513 + random() % 30000;
                    // No alignment is passed here, so a block that began with a larger one may
                    // lose it and is not checked for it again.
                    const VQ::AllocateAddress r = m_heap->tree_realloc(l.m_ptr, size);
                    ASSERT_NE(r.m_value, nullptr);
                    l.m_ptr = r.m_value;
                    // Only the common prefix is carried over and the grown part is never filled.
                    // Going from 600 to 5000 bytes, just the first 600 can be verified.
                    l.m_size = std::min(l.m_size, size);
                    ASSERT_TRUE(verify(l)) << step;
                }
            }
        }
        size_t liveBytes = 0;
        for (const Live& l : live)
        {
            ASSERT_TRUE(verify(l));
            // Sums the payloads from the headers, because the heap counts rounded sizes and m_size
            // may be smaller still.
            liveBytes += Payload(l.m_ptr);
        }
        EXPECT_EQ(m_heap->tree_allocated_bytes(), liveBytes);
        for (const Live& l : live)
        {
            m_heap->tree_free(l.m_ptr);
        }
        EXPECT_EQ(m_heap->tree_allocated_bytes(), 0u);
        m_heap->tree_purge();
        EXPECT_EQ(m_heap->tree_block_count(), 0u);
    }

    TEST_F(HphaTree, ReleasingAFreeBlockIsReportedAndChangesNothing)
    {
        void* a = Alloc(1000);
        // b stays used so that a does not merge with the rest of the chunk and remains a separate
        // free block when it is released again.
        void* b = Alloc(1000);
        m_heap->tree_free(a);
        const size_t blocks = m_heap->tree_block_count();
        EXPECT_EQ(m_heap->tree_free(a), 0u);
        EXPECT_TRUE(m_trace.Saw(VqTest::HphaExpression("bl->used()")));
        EXPECT_EQ(m_heap->tree_block_count(), blocks);
        // The assert was expected; left in place, it would fail the check in TearDown.
        m_trace.Clear();
        m_heap->tree_free(b);
    }
} // namespace
