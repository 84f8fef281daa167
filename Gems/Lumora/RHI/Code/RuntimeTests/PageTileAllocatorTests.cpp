/*
 * Checks an allocator that hands out the tiles of one page as spans of offset and count, and keeps
 * the rest in a sorted free list. Requests are cut from the high end of the page downwards and may
 * be answered with several spans, or with fewer tiles than asked for. Freed spans must merge with
 * free neighbours, so a page given back whole ends as one span again. Refused calls are checked by
 * comparing the free list and the used count before and after, with a RecordingTrace catching the
 * reported error.
 */
#include <Lumora/RHI/PageTileAllocator.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace
{
    using VQ::RHI::PageTileAllocator;
    using VQ::RHI::PageTileSpan;
    using Spans = VQStd::vector<PageTileSpan>;

    TEST(PageTileAllocator, RequestsAreServedFromTheTopOfThePage)
    {
        // In the case across two spans the free list is {0, 2} and {5, 3} and 4 tiles are wanted.
        // The upper span gives all its 3 tiles, the last one comes from the end of the lower span
        // as {1, 1}, and {0, 1} stays free. A request for 20 tiles gets the 16 there are and is no
        // error.
        struct Case
        {
            const char* m_name;
            Spans m_freeBefore; //!< made by handing out the gaps of a 16-tile page first
            uint32_t m_request;
            Spans m_expected;
            Spans m_freeAfter;
        };
        const Case cases[] = {
            { "part of the top span", { { 0, 16 } }, 4, { { 12, 4 } }, { { 0, 12 } } },
            { "more than the page", { { 0, 16 } }, 20, { { 0, 16 } }, {} },
            { "across two spans", { { 0, 2 }, { 5, 3 } }, 4, { { 5, 3 }, { 1, 1 } }, { { 0, 1 } } },
            { "nothing", { { 0, 16 } }, 0, {}, { { 0, 16 } } },
        };
        for (const Case& c : cases)
        {
            PageTileAllocator allocator;
            allocator.Init(16);
            uint32_t ignored = 0;
            // Takes the whole page first, so that giving back chosen spans shapes the free list
            // exactly as the case wants it. A span can only be given back while it is handed out.
            const Spans all = allocator.TryAllocate(16, ignored);
            for (const PageTileSpan& free : c.m_freeBefore)
            {
                allocator.DeAllocate(free);
            }
            ASSERT_EQ(allocator.GetFreeList(), c.m_freeBefore) << c.m_name;

            // Starts at a count no case expects, so the comparison below also proves that the call
            // wrote it, even when it hands out nothing.
            uint32_t allocated = 99;
            EXPECT_EQ(allocator.TryAllocate(c.m_request, allocated), c.m_expected) << c.m_name;
            uint32_t expectedCount = 0;
            for (const PageTileSpan& span : c.m_expected)
            {
                expectedCount += span.m_tileCount;
            }
            EXPECT_EQ(allocated, expectedCount) << c.m_name;
            EXPECT_EQ(allocator.GetFreeList(), c.m_freeAfter) << c.m_name;
            // No tile may be lost or counted twice: free and used tiles add up to the page size
            // after a request of any of these sizes.
            EXPECT_EQ(allocator.GetFreeTileCount() + allocator.GetUsedTileCount(), 16u) << c.m_name;
        }
    }

    TEST(PageTileAllocator, APageWithoutTilesHandsOutNoSpans)
    {
        PageTileAllocator allocator;
        allocator.Init(0);
        EXPECT_TRUE(allocator.GetFreeList().empty());
        uint32_t allocated = 99;
        EXPECT_TRUE(allocator.TryAllocate(1, allocated).empty());
        EXPECT_EQ(allocated, 0u);
        EXPECT_TRUE(allocator.IsPageFree());

        // Nor does a span of no tiles given back enter the free list of a full page.
        PageTileAllocator full;
        full.Init(16);
        full.TryAllocate(16, allocated);
        full.DeAllocate(PageTileSpan{ 5, 0 });
        EXPECT_TRUE(full.GetFreeList().empty());
        EXPECT_EQ(full.GetUsedTileCount(), 16u);
    }

    // A second Init is refused: adding the whole page to the free list again would hand out tiles that are free
    // twice over, or tiles already handed out.
    TEST(PageTileAllocator, ASecondInitIsRefusedAndKeepsTheAccount)
    {
        // Covers a page that is still whole and one with 4 tiles out. The request for 0 tiles
        // hands out nothing.
        for (const uint32_t handedOut : { 0u, 4u })
        {
            SCOPED_TRACE(handedOut);
            PageTileAllocator allocator;
            allocator.Init(16);
            uint32_t allocated = 0;
            allocator.TryAllocate(handedOut, allocated);
            const Spans freeBefore = allocator.GetFreeList();
            // Recording starts after the first Init, so the error found below can only come from
            // the second.
            VqTest::RecordingTrace trace;
            allocator.Init(16);
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "PageTileAllocator: The page is already initialized." });
            EXPECT_EQ(allocator.GetFreeList(), freeBefore);
            EXPECT_EQ(allocator.GetTotalTileCount(), 16u);
            EXPECT_EQ(allocator.GetUsedTileCount(), handedOut);
            // Asks for more than the page holds in order to drain it. With 4 tiles out, 12 must
            // come back; a page entered twice in the free list would yield more.
            allocator.TryAllocate(32, allocated);
            EXPECT_EQ(allocated, 16u - handedOut);
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
        }
    }

    // A span that is not handed out, freed twice, partly free or past the page's end, is refused: entering it in
    // the free list would hand the same tiles to two owners and wrap the used count.
    TEST(PageTileAllocator, ASpanThatIsNotHandedOutIsRefused)
    {
        // At the time of the call tiles 9 to 11 and 13 to 15 are handed out. {11, 2} starts on a
        // used tile and ends on the free tile 12, and {9, 7} has that free tile in its middle, so
        // checking the first tile alone would let both through. For the last case, offset plus
        // count wraps in 32 bits to 1, which would look like an end inside the page.
        const struct
        {
            const char* name;
            PageTileSpan span;
        } cases[] = {
            { "already free", { 0, 4 } },
            { "reaches into the free span below", { 7, 2 } },
            { "reaches into the free span above", { 11, 2 } },
            { "covers a free span", { 9, 7 } },
            { "past the page's end", { 14, 4 } },
            { "offset past the end", { 4294967295u, 2 } },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            PageTileAllocator allocator;
            allocator.Init(16);
            uint32_t allocated = 0;
            allocator.TryAllocate(4, allocated); // {12, 4}
            allocator.TryAllocate(4, allocated); // {8, 4}
            const Spans held = allocator.TryAllocate(4, allocated); // {4, 4}
            // {4, 4} joins {0, 4} to make {0, 8}. The next call adds tile 8 to it and leaves tile
            // 12 as a free island between used tiles.
            allocator.DeAllocate(held);
            allocator.DeAllocate(Spans{ { 8, 1 }, { 12, 1 } });
            // Handed out now: {9, 3} and {13, 3}.
            ASSERT_EQ(allocator.GetFreeList(), (Spans{ { 0, 9 }, { 12, 1 } }));
            const Spans freeBefore = allocator.GetFreeList();
            const uint32_t usedBefore = allocator.GetUsedTileCount();
            VqTest::RecordingTrace trace;
            allocator.DeAllocate(c.span);
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "PageTileAllocator: The span is not handed out." });
            EXPECT_EQ(allocator.GetFreeList(), freeBefore);
            EXPECT_EQ(allocator.GetUsedTileCount(), usedBefore);
        }
    }

    TEST(PageTileAllocator, FreedSpansMergeWithTheirNeighbours)
    {
        PageTileAllocator allocator;
        allocator.Init(16);
        uint32_t allocated = 0;
        const Spans first = allocator.TryAllocate(4, allocated);
        const Spans second = allocator.TryAllocate(4, allocated);
        ASSERT_EQ(first, (Spans{ { 12, 4 } }));
        ASSERT_EQ(second, (Spans{ { 8, 4 } }));
        EXPECT_FALSE(allocator.IsPageFree());
        // Tiles 8 to 11 are still out, so the freed span touches no free neighbour and stays
        // separate. Freeing those tiles next closes the gap on both sides at once, and three spans
        // become one.
        allocator.DeAllocate(first);
        EXPECT_EQ(allocator.GetFreeList(), (Spans{ { 0, 8 }, { 12, 4 } }));
        allocator.DeAllocate(second);
        EXPECT_EQ(allocator.GetFreeList(), (Spans{ { 0, 16 } }));
        EXPECT_TRUE(allocator.IsPageFree());
    }

    TEST(PageTileAllocator, FreeingEverythingInAnyOrderRestoresOneSpan)
    {
        // The fixed seed makes the generator give the same numbers on each run, so a failing round
        // can be repeated.
        std::mt19937 random(7);
        for (int round = 0; round < 20; ++round)
        {
            PageTileAllocator allocator;
            allocator.Init(64);
            std::vector<PageTileSpan> handedOut;
            uint32_t allocated = 0;
            // Requests of 1 to 5 tiles go on until the page is full. The last may get fewer tiles
            // than it asked for, and one request may add several spans to the list.
            while (allocator.GetFreeTileCount() > 0)
            {
                for (const PageTileSpan& span : allocator.TryAllocate(1 + random() % 5, allocated))
                {
                    handedOut.push_back(span);
                }
                // Free some on the way, so later requests span several free ranges.
                if (handedOut.size() > 3 && random() % 2 == 0)
                {
                    const size_t pick = random() % handedOut.size();
                    allocator.DeAllocate(handedOut[pick]);
                    handedOut.erase(handedOut.begin() + pick);
                }
                if (handedOut.size() > 200)
                {
                    break;
                }
            }
            // The order of freeing is now unrelated to the order of allocation, so merges happen
            // below, above and on both sides of a span.
            std::shuffle(handedOut.begin(), handedOut.end(), random);
            allocator.DeAllocate(VQStd::vector<PageTileSpan>(handedOut.begin(), handedOut.end()));
            EXPECT_EQ(allocator.GetFreeList(), (Spans{ { 0, 64 } })) << round;
            EXPECT_EQ(allocator.GetUsedTileCount(), 0u) << round;
        }
    }
} // namespace

namespace
{
    // The list handed to the array form may be the allocator's own free list: freeing it must change nothing, as
    // none of it is handed out, and a walk over a list that changed under it would read freed storage.
    TEST(PageTileAllocator, FreeingItsOwnFreeListChangesNothing)
    {
        PageTileAllocator allocator;
        allocator.Init(16);
        uint32_t allocated = 0;
        const Spans top = allocator.TryAllocate(4, allocated);
        const Spans middle = allocator.TryAllocate(4, allocated);
        allocator.DeAllocate(top); // free: {0, 8}, {12, 4}
        // A copy, not a reference, so it still shows the earlier state if the call changes the
        // allocator's list.
        const Spans freeBefore = allocator.GetFreeList();
        VqTest::RecordingTrace trace;
        allocator.DeAllocate(allocator.GetFreeList());
        // One error for each span of the list, here two, since each is refused on its own.
        EXPECT_EQ(trace.Errors().size(), freeBefore.size());
        EXPECT_EQ(allocator.GetFreeList(), freeBefore);
        EXPECT_EQ(allocator.GetUsedTileCount(), 4u);
        allocator.DeAllocate(middle);
        EXPECT_EQ(allocator.GetFreeList(), (Spans{ { 0, 16 } }));
    }

    TEST(PageTileAllocator, APageOfTheLargestCountIsHandedOutAndTakenBackWhole)
    {
        // The highest 32-bit value. The span {1, Largest - 1} ends exactly at it, so offset plus
        // count still fits; one tile more would wrap to 0.
        constexpr uint32_t Largest = 4294967295u;
        PageTileAllocator allocator;
        allocator.Init(Largest);
        uint32_t allocated = 0;
        const Spans high = allocator.TryAllocate(Largest - 1, allocated);
        EXPECT_EQ(high, (Spans{ { 1, Largest - 1 } }));
        // Asks for the whole page although tile 0 is all that is left, and gets that one tile.
        const Spans low = allocator.TryAllocate(Largest, allocated);
        EXPECT_EQ(allocated, 1u);
        EXPECT_EQ(allocator.GetFreeTileCount(), 0u);
        allocator.DeAllocate(high);
        allocator.DeAllocate(low);
        EXPECT_TRUE(allocator.IsPageFree());
        EXPECT_EQ(allocator.GetFreeList(), (Spans{ { 0, Largest } }));
    }
} // namespace
