/*
 * Tests the bucket half of the heap, which serves requests of up to 512 bytes from 64 KiB pages,
 * each page holding elements of one size. The tests go from size classes and element placement to
 * page lifetime, ownership checks, reallocation and statistics. They call the bucket methods
 * directly and compare addresses and byte counts with values worked out from the page layout. The
 * fixture gives each test a new heap and a trace, and the tests mostly hand back what they took.
 */
#include "HphaTestHelpers.h"

#include <Tests/Support/Deadline.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <vector>

namespace
{
    using VqTest::Address;
    using VqTest::PlainHeap;

    constexpr size_t PageSize = 65536;
    constexpr size_t PageHeader = sizeof(PlainHeap::page);

    struct HphaBuckets : testing::Test
    {
        std::unique_ptr<PlainHeap> m_heap = std::make_unique<PlainHeap>();
        VqTest::HeapTrace m_trace;

        // Whole elements that fit behind the page header. The division drops the remainder, which
        // stays unused in the page.
        size_t ElementsPerPage(size_t elemSize) const { return (PageSize - PageHeader) / elemSize; }
    };

    TEST_F(HphaBuckets, RequestsMapToEightByteSizeClasses)
    {
        struct Case
        {
            size_t m_size;
            unsigned m_bucket;
        };
        // The class is the size rounded up to 8, divided by 8, less one: 100 becomes 104 and so
        // bucket 12, while 511 and 512 share bucket 63, the last one for small sizes.
        const Case cases[] = { { 1, 0 }, { 8, 0 }, { 9, 1 }, { 16, 1 }, { 17, 2 }, { 100, 12 }, { 511, 63 }, { 512, 63 } };
        for (const Case& c : cases)
        {
            const VQ::AllocateAddress a = m_heap->bucket_alloc(c.m_size);
            ASSERT_NE(a.m_value, nullptr) << c.m_size;
            EXPECT_EQ(a.m_size, (c.m_bucket + 1) * 8u) << c.m_size;
            EXPECT_EQ(m_heap->ptr_get_page(a)->bucket_index(), c.m_bucket) << c.m_size;
            EXPECT_TRUE(m_heap->ptr_in_bucket(a)) << c.m_size;
            EXPECT_EQ(m_heap->bucket_free(a), a.m_size);
        }
        EXPECT_TRUE(PlainHeap::is_small_allocation(512));
        EXPECT_FALSE(PlainHeap::is_small_allocation(513));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(HphaBuckets, ElementsAreAlignedToTheLargestPowerOfTwoOfTheirSize)
    {
        struct Case
        {
            unsigned m_bucket;
            size_t m_alignment;
        };
        // The alignment is the largest power of two that divides the element size: 48 gives 16, 24
        // gives 8, and 64 and 512 give themselves.
        for (const Case& c : { Case{ 5, 16 }, Case{ 63, 512 }, Case{ 7, 64 }, Case{ 2, 8 } })
        {
            const size_t count = ElementsPerPage((c.m_bucket + 1) * 8) + 3; // spills into a second page
            std::vector<void*> blocks;
            for (size_t i = 0; i < count; ++i)
            {
                blocks.push_back(m_heap->bucket_alloc_direct(c.m_bucket));
                EXPECT_EQ(Address(blocks.back()) % c.m_alignment, 0u) << c.m_bucket << " " << i;
            }
            for (void* block : blocks)
            {
                m_heap->bucket_free(block);
            }
        }
    }

    TEST_F(HphaBuckets, FirstAllocationCreatesOnePageAndReturnsItsLowestElement)
    {
        // Covers the smallest and largest element and two sizes, 24 and 48, that are not powers of
        // two, where the remainder in the page matters.
        for (unsigned bi : { 0u, 2u, 5u, 63u })
        {
            const size_t elemSize = (bi + 1) * 8;
            const VQ::AllocateAddress a = m_heap->bucket_alloc_direct(bi);
            EXPECT_EQ(m_heap->get_bucket(bi).page_count(), 1u);
            const uintptr_t page = Address(m_heap->ptr_get_page(a));
            EXPECT_EQ(page % PageSize, 0u);
            // Elements are packed against the end of the page, so the remainder lies between the
            // header and the first element. Every element then starts a multiple of its size
            // before a 64 KiB boundary, which is what gives it its alignment. Packing from the
            // header instead would lose that.
            EXPECT_EQ(Address(a), page + PageHeader + (PageSize - PageHeader) % elemSize) << bi;
            EXPECT_EQ(m_heap->bucket_allocated_bytes(), elemSize);
            m_heap->bucket_free(a);
            EXPECT_EQ(m_heap->bucket_allocated_bytes(), 0u);
        }
    }

    TEST_F(HphaBuckets, EmptyPagesStayUntilPurgeAndPurgeKeepsPagesInUse)
    {
        void* a = m_heap->bucket_alloc(64);
        // 64 and 128 bytes fall into buckets 7 and 15, so each block has a page of its own and the
        // purge can be seen to treat them separately.
        void* b = m_heap->bucket_alloc(128);
        m_heap->bucket_free(a);
        EXPECT_EQ(m_heap->get_bucket(7).page_count(), 1u) << "an empty page is kept until a purge";
        m_heap->bucket_purge();
        EXPECT_EQ(m_heap->get_bucket(7).page_count(), 0u);
        EXPECT_EQ(m_heap->get_bucket(15).page_count(), 1u);
        EXPECT_TRUE(m_heap->ptr_in_bucket(b));
        m_heap->bucket_free(b);
        m_heap->bucket_purge();
        EXPECT_EQ(VqTest::PageCount(*m_heap), 0u);
    }

    TEST_F(HphaBuckets, FreeingFromAFullPageMovesItToTheFrontForReuse)
    {
        const unsigned bi = 63;
        const size_t perPage = ElementsPerPage(512);
        std::vector<void*> blocks;
        // One element more than a page holds: the first page becomes full and the last block comes
        // from a second page.
        for (size_t i = 0; i < perPage + 1; ++i)
        {
            blocks.push_back(m_heap->bucket_alloc_direct(bi));
        }
        ASSERT_EQ(m_heap->get_bucket(bi).page_count(), 2u);
        // A block from the middle of the full page, so that neither the first nor the last element
        // handed out is the one tested.
        void* fromFullPage = blocks[perPage / 2];
        ASSERT_NE(m_heap->ptr_get_page(fromFullPage), m_heap->ptr_get_page(blocks.back()));
        m_heap->bucket_free(fromFullPage);
        // A page with room again must be at the front of the list, where the next allocation finds
        // it.
        EXPECT_EQ(m_heap->get_bucket(bi).page_list_begin(), m_heap->ptr_get_page(fromFullPage));
        EXPECT_EQ(m_heap->bucket_alloc_direct(bi).m_value, fromFullPage);
        // The element freed above was handed out again at the same address, so this loop releases
        // every block exactly once.
        for (void* block : blocks)
        {
            m_heap->bucket_free(block);
        }
    }

    TEST_F(HphaBuckets, ForeignAndTreeAddressesAreNotBucketElements)
    {
        void* treeBlock = m_heap->tree_alloc(1000);
        EXPECT_FALSE(m_heap->ptr_in_bucket(treeBlock));
        m_heap->tree_free(treeBlock);

        // Aligned to the page size, so that rounding an inner address down to its page lands on
        // the start of this buffer and the heap reads its contents as a page header.
        auto* foreign = static_cast<unsigned char*>(memalign(PageSize, PageSize));
        ASSERT_NE(foreign, nullptr);
        std::memset(foreign, 0, PageSize);
        EXPECT_FALSE(m_heap->ptr_in_bucket(foreign + 100)) << "a page that reads as bucket 0";
        // A copy of a real page's header, on a page the heap never made.
        void* element = m_heap->bucket_alloc_direct(3);
        std::memcpy(foreign, m_heap->ptr_get_page(element), PageHeader);
        // The header now names a real bucket and carries genuine contents, yet the answer must
        // stay false. A test of ownership therefore cannot rest on a plausible header alone.
        EXPECT_FALSE(m_heap->ptr_in_bucket(foreign + 100));
        m_heap->bucket_free(element);
        free(foreign);
    }

    TEST_F(HphaBuckets, ReallocKeepsAnExactFitAndOtherwiseMovesTheData)
    {
        auto* a = static_cast<unsigned char*>(m_heap->bucket_alloc(16).m_value);
        std::memset(a, 0x5A, 16);
        const VQ::AllocateAddress same = m_heap->bucket_realloc(a, 16);
        EXPECT_EQ(same.m_value, a);
        EXPECT_EQ(same.m_size, 16u);

        const VQ::AllocateAddress sameClass = m_heap->bucket_realloc(a, 12);
        // 12 bytes still belong to the 16-byte class, but only a request equal to the element size
        // keeps its place. Callers must use the returned pointer.
        EXPECT_NE(sameClass.m_value, a) << "any other size moves, even within the class";
        EXPECT_EQ(sameClass.m_size, 16u);
        EXPECT_EQ(std::memcmp(sameClass.m_value, std::vector<unsigned char>(12, 0x5A).data(), 12), 0);

        const VQ::AllocateAddress larger = m_heap->bucket_realloc(sameClass, 300);
        EXPECT_EQ(larger.m_size, 304u);
        // Only the first 12 bytes are compared, as the block being grown was last requested with
        // 12.
        EXPECT_EQ(std::memcmp(larger.m_value, std::vector<unsigned char>(12, 0x5A).data(), 12), 0);
        // Only the 304 bytes of the newest element are counted, which shows that both earlier
        // elements were released by the moves.
        EXPECT_EQ(m_heap->bucket_allocated_bytes(), 304u);

        const VQ::AllocateAddress aligned = m_heap->bucket_realloc_aligned(larger, 40, 32);
        // The size is rounded up to the alignment as well: 40 with alignment 32 becomes 64, a
        // class whose elements are aligned to 64.
        EXPECT_EQ(aligned.m_size, 64u);
        EXPECT_EQ(Address(aligned.m_value) % 32, 0u);
        m_heap->bucket_free(aligned);
        EXPECT_EQ(m_heap->bucket_allocated_bytes(), 0u);
    }

    TEST_F(HphaBuckets, FreeDirectWithAWrongIndexIsReportedAndUsesThePagesBucket)
    {
        void* a = m_heap->bucket_alloc_direct(4);
        // Bucket 4 holds 40-byte elements and bucket 9 holds 80-byte ones. The return value of 40
        // shows that the index stored in the page wins over the argument.
        EXPECT_EQ(m_heap->bucket_free_direct(a, 9), 40u);
        EXPECT_TRUE(m_trace.Saw(VqTest::HphaExpression("bi == p->bucket_index()")));
        EXPECT_EQ(m_heap->bucket_allocated_bytes(), 0u);
        void* again = m_heap->bucket_alloc_direct(4).m_value;
        EXPECT_EQ(again, a) << "the element went back to its own page";
        m_heap->bucket_free_direct(again, 4);
    }

    TEST_F(HphaBuckets, StatisticsReportFreeSpaceAndTheLargestReadyElement)
    {
        // With no page made yet both figures are 0: they cover the pages that exist, not what the
        // heap could still obtain.
        EXPECT_EQ(m_heap->bucket_get_max_allocation(), 0u);
        EXPECT_EQ(m_heap->bucket_get_unused_memory(false), 0u);
        void* small = m_heap->bucket_alloc(8);
        void* large = m_heap->bucket_alloc(200);
        EXPECT_EQ(m_heap->bucket_get_max_allocation(), 200u);
        m_trace.Clear();
        const size_t unused = m_heap->bucket_get_unused_memory(true);
        // Unused space is the page less its header and the elements taken, so the remainder too
        // small for an element counts as well.
        EXPECT_EQ(unused, (PageSize - PageHeader - 8) + (PageSize - PageHeader - 200));
        EXPECT_NE(m_trace.Printed().find("Unused Bucket 24 page "), std::string::npos) << m_trace.Printed();
        // 200 bytes is bucket 24, as (24 + 1) * 8 = 200. A page holds 327 such elements, 65400
        // bytes in all, and one is taken, which leaves 326.
        EXPECT_NE(m_trace.Printed().find("elementSize: 200 available: 326 elements\n"), std::string::npos) << m_trace.Printed();
        m_heap->bucket_free(small);
        m_heap->bucket_free(large);
    }

    // The free space of a bucket was printed with the bucket's lock held: a trace that, on being told, took an
    // element of that bucket waited for ever on the lock its own thread held.
    TEST_F(HphaBuckets, ATraceThatAllocatesWhileTheFreeSpaceIsPrintedIsServed)
    {
        void* small = m_heap->bucket_alloc(8);
        std::vector<void*> taken;
        // The callback takes from the very bucket being printed. With a single page in the heap
        // there is one line to report, hence exactly one element in the list later.
        m_trace.m_onReport = [&](const VqTest::RecordingTrace::Report&) { taken.push_back(m_heap->bucket_alloc(8)); };
        size_t unused = 0;
        {
            VqTest::Deadline deadline("a print of the free space whose trace allocates");
            unused = m_heap->bucket_get_unused_memory(true);
        }
        // Detached before the releases below, since the callback refers to locals of this test and
        // would allocate again on any further report.
        m_trace.m_onReport = nullptr;
        EXPECT_EQ(unused, PageSize - PageHeader - 8) << "the space as it was when asked";
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_NE(taken.front(), nullptr);
        EXPECT_NE(m_trace.Printed().find("elementSize: 8 available: "), std::string::npos) << m_trace.Printed();
        for (void* element : taken)
        {
            m_heap->bucket_free(element);
        }
        m_heap->bucket_free(small);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace
