/*
 * Tests the heap that serves small requests from bucket pages and larger or strongly aligned ones
 * from a tree of blocks, and the schema that wraps it. The fixture tests drive one heap directly
 * and check which side serves a request, what size it reports, and how data survives moves between
 * the two. Many also read the recorded asserts, either to show that misuse was reported or that
 * normal use raised none. The schema tests check forwarding and byte accounting, then run four
 * threads against one shared schema.
 */
#include "HphaTestHelpers.h"

#include <VqCore/Memory/HphaSchema.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace
{
    using VqTest::Address;
    using VqTest::PlainHeap;

    // The trace is declared before the heap, so it is constructed first and destroyed last. It is
    // therefore still alive while the heap is being torn down.
    struct HphaRouting : testing::Test
    {
        VqTest::HeapTrace m_trace;
        std::unique_ptr<PlainHeap> m_heap = std::make_unique<PlainHeap>();
    };

    // A request goes to a bucket while both size and alignment are at most 512. Bucket sizes here
    // are multiples of 8 and also cover the alignment, so 24 bytes at 16 get 32 and 100 at 64 get
    // 128. Tree sizes round up to 16, so 513 becomes 528, with 48 as the result for a tiny request
    // such as 8 bytes at 1024.
    TEST_F(HphaRouting, SizeAndAlignmentChooseBucketOrTree)
    {
        struct Case
        {
            size_t m_size;
            size_t m_alignment;
            bool m_inBucket;
            size_t m_provided;
        };
        const Case cases[] = {
            { 24, 0, true, 24 }, { 24, 1, true, 24 }, { 24, 8, true, 24 }, { 3, 4, true, 8 },
            { 24, 16, true, 32 }, { 100, 64, true, 128 }, { 8, 1024, false, 48 }, { 512, 8, true, 512 },
            { 513, 0, false, 528 }, { 100, 1024, false, 112 }, { 512, 512, true, 512 },
        };
        for (const Case& c : cases)
        {
            const VQ::AllocateAddress a = m_heap->allocate(c.m_size, c.m_alignment);
            ASSERT_NE(a.m_value, nullptr);
            EXPECT_EQ(m_heap->ptr_in_bucket(a), c.m_inBucket) << c.m_size << "/" << c.m_alignment;
            EXPECT_EQ(a.m_size, c.m_provided) << c.m_size << "/" << c.m_alignment;
            EXPECT_EQ(m_heap->get_allocated_size(a), c.m_provided);
            // An alignment of 0 means no special wish, and the modulo needs a nonzero divisor.
            // Using at least 8 also checks that { 3, 4 } still gets an 8-byte boundary.
            EXPECT_EQ(Address(a) % std::max<size_t>(c.m_alignment, 8), 0u);
            EXPECT_EQ(m_heap->deallocate(a, c.m_size, c.m_alignment), c.m_provided);
        }
        EXPECT_EQ(m_heap->allocated(), 0u);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // A request no address space can hold is refused: its size never wraps round to a small block.
    TEST_F(HphaRouting, RequestsTooLargeForAnyMemoryAreRefused)
    {
        void* kept = m_heap->allocate(64, 8);
        void* tree = m_heap->allocate(4000, 8);
        const size_t keptSize = m_heap->get_allocated_size(kept);
        const size_t treeSize = m_heap->get_allocated_size(tree);
        // The first size wraps to 0 when rounded up to 8, the second when rounded up to 16. The
        // third, 2^63, does not wrap in either rounding, so it has to be refused for being too
        // large. The two alignments send each size down both the bucket-aligned and the
        // tree-aligned path.
        for (const size_t size : { std::numeric_limits<size_t>::max(), std::numeric_limits<size_t>::max() - 7, size_t(1) << 63 })
        {
            for (const size_t alignment : { size_t(8), size_t(1024) })
            {
                EXPECT_EQ(m_heap->allocate(size, alignment).m_value, nullptr) << size << "/" << alignment;
                EXPECT_EQ(m_heap->reallocate(kept, size, alignment).m_value, nullptr) << size << "/" << alignment;
                EXPECT_EQ(m_heap->reallocate(tree, size, alignment).m_value, nullptr) << size << "/" << alignment;
            }
        }
        // Unlike reallocate, resize works in place and returns the size the block has afterwards,
        // so a refusal shows as the unchanged old size.
        EXPECT_EQ(m_heap->resize(tree, std::numeric_limits<size_t>::max()), treeSize) << "a tree block cannot grow that far";
        EXPECT_EQ(m_heap->get_allocated_size(kept), keptSize) << "a refused reallocation leaves the block as it was";
        EXPECT_EQ(m_heap->get_allocated_size(tree), treeSize);
        m_heap->deallocate(kept);
        m_heap->deallocate(tree);
        EXPECT_EQ(m_heap->allocated(), 0u);
    }

    TEST_F(HphaRouting, ZeroSizeAllocationPurgesButZeroSizeReallocationDoesNot)
    {
        // Freeing the sole element leaves its page empty but still owned by the heap, which is why
        // one page is counted next.
        m_heap->deallocate(m_heap->allocate(40, 8));
        ASSERT_EQ(VqTest::PageCount(*m_heap), 1u);
        void* keep = m_heap->allocate(2000, 8);
        // 64 bytes belong to another bucket than the 40 above, so this takes a second page. The
        // 2000-byte block lives in the tree and does not add to the count.
        void* block = m_heap->allocate(64, 8);
        EXPECT_EQ(m_heap->reallocate(block, 0, 8).m_value, nullptr);
        EXPECT_EQ(VqTest::PageCount(*m_heap), 2u) << "releasing by reallocation keeps empty pages";
        const VQ::AllocateAddress none = m_heap->allocate(0, 16);
        EXPECT_EQ(none.m_value, nullptr);
        EXPECT_EQ(none.m_size, 0u);
        EXPECT_EQ(VqTest::PageCount(*m_heap), 0u) << "a null result purges before the retry";
        m_heap->deallocate(keep);
    }

    // A size of 0 tells deallocate to find out for itself where the pointer belongs; a nonzero
    // size picks the route directly. The return value is the size the block really had, so 600
    // comes back as 608, and null gives 0.
    TEST_F(HphaRouting, DeallocateRoutesByClassificationOrBySize)
    {
        void* small = m_heap->allocate(40, 8);
        void* large = m_heap->allocate(600, 8);
        EXPECT_EQ(m_heap->deallocate(small, 0, 0), 40u);
        EXPECT_EQ(m_heap->deallocate(large, 600, 0), 608u);
        EXPECT_EQ(m_heap->deallocate(nullptr, 10, 8), 0u);
        EXPECT_EQ(m_heap->allocated(), 0u);

        // A small size for a tree block is reported; the block still goes back to the tree.
        void* mislabelled = m_heap->allocate(700, 8);
        EXPECT_EQ(m_heap->deallocate(mislabelled, 16, 0), 704u);
        EXPECT_TRUE(m_trace.Saw(VqTest::HphaExpression("ptr_in_bucket(ptr)")));
        // Passing an alignment as well takes a different check, which reports the same condition
        // with a message of its own.
        void* aligned = m_heap->allocate(700, 8);
        EXPECT_EQ(m_heap->deallocate(aligned, 16, 16), 704u);
        EXPECT_TRUE(m_trace.Saw(VqTest::HphaExpression("ptr_in_bucket(ptr)", "small object ptr not in a bucket")));
        EXPECT_EQ(m_heap->allocated(), 0u);
    }

    TEST_F(HphaRouting, ATreeSizeForABucketElementIsReportedAndTheElementGoesBackToItsBucket)
    {
        struct Case
        {
            size_t m_size;
            size_t m_alignment;
        };
        // The first two cases claim a tree block by size, without and with an alignment. The third
        // has a bucket size, but its alignment of 1024 would have sent the request to the tree.
        for (const Case c : { Case{ 600, 0 }, Case{ 600, 16 }, Case{ 40, 1024 } })
        {
            void* element = m_heap->allocate(40, 8);
            EXPECT_EQ(m_heap->deallocate(element, c.m_size, c.m_alignment), 40u) << c.m_size << " " << c.m_alignment;
            EXPECT_TRUE(m_trace.Saw(VqTest::HphaExpression("!ptr_in_bucket(ptr)"))) << c.m_size << " " << c.m_alignment;
            EXPECT_EQ(m_heap->allocated(), 0u) << c.m_size << " " << c.m_alignment;
            // Back on its page's free list, the element is the next one handed out.
            void* again = m_heap->allocate(40, 8);
            EXPECT_EQ(again, element) << c.m_size << " " << c.m_alignment;
            m_heap->deallocate(again, 0, 0);
        }
    }

    TEST_F(HphaRouting, ReallocationMovesBetweenBucketsAndTreeWithTheData)
    {
        auto* small = static_cast<unsigned char*>(m_heap->allocate(60, 8).m_value);
        // The 60 requested bytes were served by a 64-byte element. All 64 are filled because
        // reallocate has to carry over the whole element, not just what was asked for.
        for (int i = 0; i < 64; ++i)
        {
            small[i] = static_cast<unsigned char>(i);
        }
        const VQ::AllocateAddress toTree = m_heap->reallocate(small, 2000, 8);
        ASSERT_FALSE(m_heap->ptr_in_bucket(toTree));
        EXPECT_EQ(toTree.m_size, 2000u);
        const auto* moved = static_cast<const unsigned char*>(toTree.m_value);
        for (int i = 0; i < 64; ++i)
        {
            EXPECT_EQ(moved[i], i) << "the whole element is copied";
        }
        const VQ::AllocateAddress toBucket = m_heap->reallocate(toTree, 100, 0);
        ASSERT_TRUE(m_heap->ptr_in_bucket(toBucket));
        // Buckets step by 8 bytes from 8 upwards: 100 rounds up to 104, and 104 / 8 - 1 = 12.
        EXPECT_EQ(m_heap->ptr_get_page(toBucket)->bucket_index(), 12u);
        EXPECT_EQ(std::memcmp(toBucket.m_value, small == toBucket.m_value ? small : moved, 0), 0);
        for (int i = 0; i < 64; ++i)
        {
            EXPECT_EQ(static_cast<const unsigned char*>(toBucket.m_value)[i], i);
        }
        const VQ::AllocateAddress alignedTree = m_heap->reallocate(toBucket, 5000, 4096);
        EXPECT_EQ(Address(alignedTree) % 4096, 0u);
        EXPECT_EQ(static_cast<const unsigned char*>(alignedTree.m_value)[63], 63);
        const VQ::AllocateAddress alignedBucket = m_heap->reallocate(alignedTree, 50, 64);
        EXPECT_TRUE(m_heap->ptr_in_bucket(alignedBucket));
        EXPECT_EQ(Address(alignedBucket) % 64, 0u);
        // Shrinking to 50 bytes keeps offsets 0 to 49, so this is the last byte that must survive.
        EXPECT_EQ(static_cast<const unsigned char*>(alignedBucket.m_value)[49], 49);
        EXPECT_EQ(m_heap->reallocate(nullptr, 0, 0).m_value, nullptr);
        m_heap->deallocate(alignedBucket);
        EXPECT_EQ(m_heap->allocated(), 0u);
        // The message is evaluated only when the expectation fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(HphaRouting, MovingASmallTreeBlockIntoABucketCopiesOnlyWhatTheBlockHolds)
    {
        struct Case
        {
            size_t m_newAlignment;
        };
        for (const Case& c : { Case{ 0 }, Case{ 16 } })
        {
            // Clearing here makes the later check prove that this round raised the assert, not the
            // one before.
            m_trace.Clear();
            VQ::AllocateAddress small = m_heap->allocate(8, 1024); // a 48-byte tree block
            ASSERT_FALSE(m_heap->ptr_in_bucket(small));
            ASSERT_EQ(small.m_size, 48u);
            std::memset(small.m_value, 0x11, 48);
            void* neighbour = m_heap->allocate(1000, 8);
            // The 16 bytes between the two are the neighbour's block header, so its data starts at
            // offset 64 from the small block.
            ASSERT_EQ(Address(neighbour), Address(small) + 48 + 16) << "the next block follows directly";
            std::memset(neighbour, 0xAB, 1000);

            // 300 bytes fit a bucket but exceed the 48 the old block holds. Copying by the new
            // size would run through the neighbour's header into its data, so the copy must be
            // limited by the old block.
            const VQ::AllocateAddress moved = m_heap->reallocate(small, 300, c.m_newAlignment);
            ASSERT_TRUE(m_heap->ptr_in_bucket(moved));
            EXPECT_TRUE(m_trace.Saw(VqTest::HphaExpression("size <= ptr_get_block_header(ptr)->size() - MEMORY_GUARD_SIZE")));
            const auto* bytes = static_cast<const unsigned char*>(moved.m_value);
            EXPECT_EQ(bytes[0], 0x11);
            EXPECT_EQ(bytes[47], 0x11);
            size_t neighbourBytes = 0;
            // Offsets 64 to 299 are 236 bytes, all of which would be 0xAB after an unlimited copy.
            // The test requires just that not all match, since it makes no demand on what the
            // uncopied tail holds.
            for (size_t i = 64; i < 300; ++i)
            {
                neighbourBytes += bytes[i] == 0xAB;
            }
            EXPECT_LT(neighbourBytes, 236u) << "nothing beyond the old block is copied";
            m_heap->deallocate(moved);
            m_heap->deallocate(neighbour);
        }
    }

    TEST_F(HphaRouting, ATreeBlockIsKnownWithoutReadingTheBlockBelowItsPageBoundary)
    {
        // A block that spans a page boundary, shrunk so that the next block is cut
        // right behind it: that block's page boundary lies in the first one's data.
        auto* below = static_cast<unsigned char*>(m_heap->allocate(200000, 8).m_value);
        ASSERT_EQ(m_heap->resize(below, 100000), 100000u);
        const VQ::AllocateAddress above = m_heap->allocate(1000, 8);
        const uintptr_t boundary = VqTest::ChunkStart(above);
        // These two checks confirm the layout the test depends on: a whole page header at the
        // boundary fits inside the data of the lower block.
        ASSERT_GT(boundary, Address(below));
        ASSERT_LT(boundary + sizeof(PlainHeap::page), Address(below) + 100000);
        // The data below is a real page header, rewritten all the time by its owner.
        void* element = m_heap->allocate(100, 8);
        unsigned char header[sizeof(PlainHeap::page)];
        // A snapshot of the header is taken before the thread starts, so the thread touches
        // nothing but this copy and the lower block.
        std::memcpy(header, m_heap->ptr_get_page(element), sizeof(header));
        std::atomic<bool> stop{ false };
        std::thread owner([&] {
            while (!stop.load(std::memory_order_relaxed))
            {
                // With this in place, a classification that read the boundary could mistake the
                // tree block for a bucket element, and would race with these writes.
                std::memcpy(below + (boundary - Address(below)), header, sizeof(header));
            }
        });
        // The result is kept in a flag because a fatal assertion here would return while the
        // thread is still joinable, and destroying it then ends the program.
        bool classified = true;
        for (int i = 0; i < 2000 && classified; ++i)
        {
            classified = !m_heap->ptr_in_bucket(above) && m_heap->size(above) == above.m_size;
        }
        stop = true;
        owner.join();
        EXPECT_TRUE(classified);
        EXPECT_EQ(m_heap->deallocate(above), above.m_size) << "released as the tree block it is";
        EXPECT_EQ(m_heap->deallocate(element), 104u);
        m_heap->deallocate(below);
        EXPECT_EQ(m_heap->allocated(), 0u);
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    // A bucket element has a fixed size, so resize leaves it at 40. A tree block stops shrinking
    // at 528, what a 513-byte request gets. Below that, its size would fall in the bucket range
    // and a later deallocate by size would take the wrong route.
    TEST_F(HphaRouting, ResizeKeepsBucketElementsAndTreeBlocksAboveTheBucketRange)
    {
        void* small = m_heap->allocate(40, 8);
        EXPECT_EQ(m_heap->resize(small, 400), 40u);
        void* large = m_heap->allocate(3000, 8);
        EXPECT_EQ(m_heap->resize(large, 100), 528u);
        EXPECT_EQ(m_heap->size(large), 528u);
        EXPECT_EQ(m_heap->resize(nullptr, 10), 0u);
        m_heap->deallocate(small);
        m_heap->deallocate(large);
    }

    TEST_F(HphaRouting, MaxAllocationSizePurgesBeforeMeasuring)
    {
        void* keep = m_heap->allocate(1000, 8);
        void* huge = m_heap->allocate(300000, 8);
        m_heap->deallocate(huge);
        // This must be read first: it still sees the freed 300000 bytes, whereas the next call
        // purges them.
        EXPECT_EQ(m_heap->tree_get_max_allocation(), 300000u);
        // The kept 1000 bytes occupy 1008, leaving 65536 - 48 - 1008 - 16 = 64464. The total of
        // unallocated memory is the same, so what remains is one single piece.
        EXPECT_EQ(m_heap->GetMaxAllocationSize(), 65536u - 48u - 1008u - 16u);
        EXPECT_EQ(m_heap->GetUnAllocatedMemory(false), 65536u - 48u - 1008u - 16u);
        m_heap->deallocate(keep);
    }

    TEST_F(HphaRouting, NonPowerOfTwoAlignmentIsReportedAndRefused)
    {
        // 24 & 23 is 16, not 0, so the power-of-two check fails; likewise 48 & 47 is 32 for the
        // reallocation below.
        EXPECT_EQ(m_heap->allocate(100, 24).m_value, nullptr);
        EXPECT_TRUE(m_trace.Saw(VqTest::HphaExpression("(alignment & (alignment - 1)) == 0")));
        void* block = m_heap->allocate(100, 8);
        EXPECT_EQ(m_heap->reallocate(block, 200, 48).m_value, nullptr);
        EXPECT_EQ(m_heap->size(block), 104u) << "the block stays alive";
        m_heap->deallocate(block);
    }

    TEST(HphaSchema, ForwardsToItsHeapAndCollectsGarbage)
    {
        VqTest::HeapTrace trace;
        VQ::HphaSchema schema;
        EXPECT_EQ(schema.GetMemoryGuardSize(), 0u);
        EXPECT_EQ(schema.GetFreeLinkSize(), 8u);
        EXPECT_EQ(schema.GetMaxContiguousAllocationSize(), VQ::u64(1) << 33);
        const VQ::AllocateAddress a = schema.allocate(100, 16);
        const VQ::AllocateAddress b = schema.allocate(5000, 8);
        // The count uses provided sizes, not requested ones: 100 at alignment 16 becomes 112 and
        // 5000 becomes 5008. After the reallocation the 5008 must be gone and replaced by the new
        // block's size.
        EXPECT_EQ(schema.NumAllocatedBytes(), 112u + 5008u);
        EXPECT_EQ(schema.get_allocated_size(a), 112u);
        const VQ::AllocateAddress c = schema.reallocate(b, 9000, 8);
        EXPECT_EQ(schema.NumAllocatedBytes(), 112u + c.m_size);
        EXPECT_EQ(schema.deallocate(a), 112u);
        EXPECT_EQ(schema.deallocate(c), c.m_size);
        EXPECT_EQ(schema.NumAllocatedBytes(), 0u);
        schema.GarbageCollect();
        EXPECT_TRUE(trace.Asserts().empty());
        VQ::HphaSchemaBase<true> debugSchema;
        EXPECT_EQ(debugSchema.GetMemoryGuardSize(), 16u);
    }

    TEST(HphaSchema, ThreadsMixingSizesKeepTheirData)
    {
        VqTest::HeapTrace trace;
        VQ::HphaSchema schema;
        // Each worker fills its blocks with its seed, 1 to 4, so a block handed to two threads at
        // once would show a foreign byte. The fixed seed also gives each thread the same sequence
        // of random numbers on every run.
        auto worker = [&schema](unsigned seed) {
            std::mt19937 random(seed);
            struct Live
            {
                unsigned char* m_ptr;
                size_t m_size;
                size_t m_alignment;
            };
            std::vector<Live> live;
            bool intact = true;
            for (int step = 0; step < 20000 && intact; ++step)
            {
                // An empty list always allocates, which also keeps the modulo by live.size() below
                // from dividing by zero. At 64 live blocks the step has to reallocate or release.
                if (live.size() < 64 && (random() % 3 != 0 || live.empty()))
                {
                    // About one request in four is 513 to 5512 bytes and goes to the tree; the
                    // others stay within 512. Alignments run from 1 to 128, so none of them forces
                    // a tree block.
                    const size_t size = random() % 4 == 0 ? 513 + random() % 5000 : 1 + random() % 512;
                    const size_t alignment = size_t(1) << (random() % 8);
                    auto* p = static_cast<unsigned char*>(schema.allocate(size, alignment).m_value);
                    intact = p && Address(p) % alignment == 0;
                    if (intact)
                    {
                        std::memset(p, static_cast<int>(seed), size);
                        live.push_back({ p, size, alignment });
                    }
                }
                else
                {
                    const size_t index = random() % live.size();
                    auto [p, size, alignment] = live[index];
                    // The contents are checked before the block is changed or released, since its
                    // memory may belong to another thread afterwards.
                    for (size_t i = 0; i < size; ++i)
                    {
                        intact = intact && p[i] == static_cast<unsigned char>(seed);
                    }
                    if (random() % 2)
                    {
                        const size_t newSize = 1 + random() % 3000;
                        auto* q = static_cast<unsigned char*>(schema.reallocate(p, newSize, 8).m_value);
                        intact = intact && q;
                        if (q)
                        {
                            // A grown block has bytes that were never set, so all of it is
                            // refilled. The entry must also take the new size and alignment,
                            // because a later sized deallocate passes them on.
                            std::memset(q, static_cast<int>(seed), newSize);
                            live[index] = { q, newSize, 8 };
                        }
                    }
                    else
                    {
                        // A known size comes with its alignment, or nothing is known.
                        if (random() % 2)
                        {
                            schema.deallocate(p, size, alignment);
                        }
                        else
                        {
                            schema.deallocate(p);
                        }
                        // The last entry fills the gap, as order does not matter here.
                        live[index] = live.back();
                        live.pop_back();
                    }
                }
            }
            // This also runs after a failed step, so blocks still in the list are returned before
            // the final byte count is checked.
            for (const Live& l : live)
            {
                schema.deallocate(l.m_ptr);
            }
            return intact;
        };
        // Each thread writes its own array element, and they are read after the joins, so no
        // atomics are needed.
        bool results[4] = {};
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < 4; ++t)
        {
            threads.emplace_back([&, t] { results[t] = worker(t + 1); });
        }
        for (auto& thread : threads)
        {
            thread.join();
        }
        for (bool intact : results)
        {
            EXPECT_TRUE(intact);
        }
        EXPECT_EQ(schema.NumAllocatedBytes(), 0u);
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
    }
} // namespace
