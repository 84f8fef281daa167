/*
 * Checks SortDrawList and GetDrawListPartition, first with hand-written lists and then against a
 * slower reference sort. Entry builds list entries from addresses into a static array, and Order
 * turns entries back into item numbers, so expected results read as plain integer sequences. The
 * random test sorts each generated list with both SortDrawList and SortedByOracle. A list on which
 * they disagree is shrunk with the same comparison and printed through ListText.
 */
#include <Lumora/RHI/DrawList.h>

#include <Support/RandomRounds.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace
{
    using namespace VQ::RHI;

    //! Stand-ins for draw items: only their addresses are compared.
    const DrawItem* Item(int index)
    {
        // Items are one byte apart, so a higher index has a higher address and a tie broken by
        // pointer is a tie broken by item number. The index must stay within 0 to 255, a range the
        // random test uses in full.
        static char s_items[256];
        return reinterpret_cast<const DrawItem*>(&s_items[index]);
    }

    DrawItemProperties Entry(int item, int64_t key, float depth)
    {
        DrawItemProperties entry;
        entry.m_item = Item(item);
        entry.m_sortKey = key;
        entry.m_depth = depth;
        return entry;
    }

    std::vector<int> Order(const DrawList& list)
    {
        std::vector<int> order;
        for (const DrawItemProperties& entry : list)
        {
            // Subtracting the address of item 0 gives back the index that was passed to Item,
            // because the distance is counted in bytes.
            order.push_back(static_cast<int>(reinterpret_cast<const char*>(entry.m_item) - reinterpret_cast<const char*>(Item(0))));
        }
        return order;
    }

    TEST(DrawList, SortsByKeyAndDepthWithTheItemAsTieBreak)
    {
        // item: key, depth
        const DrawList entries = { Entry(0, 2, 1.0f), Entry(1, 1, 5.0f), Entry(2, 1, 3.0f), Entry(3, -4, 3.0f), Entry(4, 1, 3.0f) };
        struct Case
        {
            DrawListSortType m_type;
            std::vector<int> m_order;
        };
        // For KeyThenDepth, item 3 leads with key -4. Items 2, 4 and 1 share key 1, where depth 3
        // comes before 5 and the equal items 2 and 4 fall back to their addresses. Item 0 ends the
        // list with key 2.
        const Case cases[] = {
            { DrawListSortType::KeyThenDepth, { 3, 2, 4, 1, 0 } },
            { DrawListSortType::KeyThenReverseDepth, { 3, 1, 2, 4, 0 } },
            { DrawListSortType::DepthThenKey, { 0, 3, 2, 4, 1 } },
            { DrawListSortType::ReverseDepthThenKey, { 1, 3, 2, 4, 0 } },
            { static_cast<DrawListSortType>(7), { 0, 1, 2, 3, 4 } },
        };
        for (const Case& c : cases)
        {
            DrawList list = entries;
            // Reversing puts item 4 ahead of item 2, so a sort that only kept equal entries in
            // input order would fail.
            std::reverse(list.begin(), list.end());
            // The order 0 to 4 expected for the value 7 is that of the unreversed list, so this
            // case starts from it.
            if (static_cast<uint32_t>(c.m_type) > 3)
            {
                list = entries;
            }
            SortDrawList(list, c.m_type);
            EXPECT_EQ(Order(list), c.m_order) << static_cast<int>(c.m_type);
        }
    }

    // Comparing depths with < alone is not a strict weak ordering once NaN is among them, and
    // std::sort has undefined behaviour with such a comparison.
    TEST(DrawList, NanDepthsKeepTheSortWithinTheList)
    {
        std::mt19937 random(7);
        DrawList list;
        for (int i = 0; i < 64; ++i)
        {
            // NaN goes to the indices 0, 3, and so on up to 63, which makes the 22 entries counted
            // at the end.
            const float depth = i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(random() % 10);
            list.push_back(Entry(i, 0, depth));
        }
        std::shuffle(list.begin(), list.end(), random);
        SortDrawList(list, DrawListSortType::DepthThenKey);
        ASSERT_EQ(list.size(), 64u);
        // NaN is the one float value that differs from itself, so this finds where the numbers
        // must end.
        const auto firstNan = std::find_if(list.begin(), list.end(), [](const DrawItemProperties& e) { return e.m_depth != e.m_depth; });
        EXPECT_TRUE(std::is_sorted(list.begin(), firstNan, [](const auto& a, const auto& b) { return a.m_depth < b.m_depth; }));
        EXPECT_TRUE(std::all_of(firstNan, list.end(), [](const DrawItemProperties& e) { return e.m_depth != e.m_depth; }));
        EXPECT_EQ(list.end() - firstNan, 22);
    }

    TEST(DrawList, PartitionsAreEqualPartsOfTheList)
    {
        DrawList list;
        for (int i = 0; i < 10; ++i)
        {
            list.push_back(Entry(i, i, 0.0f));
        }
        struct Case
        {
            size_t m_index;
            size_t m_count;
            size_t m_offset;
            size_t m_size;
        };
        // The part size is the list size divided by the count, rounded up: 10 entries in 3 parts
        // give 4, 4 and 2. A start at or past the end, or a count of 0, gives an empty part. Index
        // 2^62 with part size 4 is the case where a 64-bit product would wrap to 0 and return the
        // first part.
        for (const Case& c : { Case{ 0, 3, 0, 4 }, Case{ 1, 3, 4, 4 }, Case{ 2, 3, 8, 2 }, Case{ 0, 1, 0, 10 }, Case{ 3, 4, 9, 1 },
                 Case{ 4, 3, 0, 0 }, Case{ 0, 0, 0, 0 },
                 // Counts and indices near 2^64: the part size and the start must not wrap.
                 Case{ 0, SIZE_MAX, 0, 1 }, Case{ 9, SIZE_MAX, 9, 1 }, Case{ 10, SIZE_MAX, 0, 0 }, Case{ size_t(1) << 62, 3, 0, 0 },
                 Case{ SIZE_MAX, 1, 0, 0 } })
        {
            const auto part = GetDrawListPartition(list, c.m_index, c.m_count);
            EXPECT_EQ(part.size(), c.m_size) << c.m_index << "/" << c.m_count;
            if (!part.empty())
            {
                EXPECT_EQ(part.data(), list.data() + c.m_offset) << c.m_index << "/" << c.m_count;
            }
        }
        EXPECT_TRUE(GetDrawListPartition({}, 0, 4).empty());
    }

    //! The oracle: a stable sort by the key alone of the list put in item order first. The depth's part of the
    //! key ranks NaN after every number, before them when the depth order is reversed.
    DrawList SortedByOracle(DrawList list, DrawListSortType sortType)
    {
        const bool reverse = sortType == DrawListSortType::KeyThenReverseDepth || sortType == DrawListSortType::ReverseDepthThenKey;
        const bool depthFirst = sortType == DrawListSortType::DepthThenKey || sortType == DrawListSortType::ReverseDepthThenKey;
        // The first element ranks NaN against numbers: 1 for NaN in normal order, 0 when reversed.
        // The second is 0 for every NaN, so NaNs tie and are never compared by value.
        auto depthKey = [reverse](float depth)
        {
            const bool nan = std::isnan(depth);
            return std::make_tuple(nan != reverse ? 1 : 0, nan ? 0.0f : (reverse ? -depth : depth));
        };
        // This order by address survives the second sort wherever keys are equal, because that
        // sort is stable.
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return std::less<const DrawItem*>()(a.m_item, b.m_item); });
        std::stable_sort(list.begin(), list.end(),
            [&](const DrawItemProperties& a, const DrawItemProperties& b)
            {
                if (depthFirst)
                {
                    return std::make_tuple(depthKey(a.m_depth), a.m_sortKey) < std::make_tuple(depthKey(b.m_depth), b.m_sortKey);
                }
                return std::make_tuple(a.m_sortKey, depthKey(a.m_depth)) < std::make_tuple(b.m_sortKey, depthKey(b.m_depth));
            });
        return list;
    }

    std::string ListText(const DrawList& list)
    {
        std::string text;
        for (const DrawItemProperties& entry : list)
        {
            text += "(" + std::to_string(Order({ entry })[0]) + ": " + std::to_string(entry.m_sortKey) + ", " + std::to_string(entry.m_depth) + ") ";
        }
        return text;
    }

    TEST(DrawList, SortsAsAStableSortByTheSameKeyDoes)
    {
        // The two zeros compare equal and 1.0 is listed twice, so depth ties arise between
        // different draws from this table as well.
        static const float depths[] = { 0.0f, -0.0f, 1.0f, 1.0f, 2.5f, -3.0f, std::numeric_limits<float>::infinity(),
            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };
        static const DrawListSortType types[] = { DrawListSortType::KeyThenDepth, DrawListSortType::KeyThenReverseDepth, DrawListSortType::DepthThenKey,
            DrawListSortType::ReverseDepthThenKey };
        std::size_t lists = 0;
        VqTest::ForEachRandomCase(200,
            [&](std::uint32_t seed, std::size_t round, std::mt19937& random)
            {
                std::vector<int> items(256);
                for (int i = 0; i < 256; ++i)
                {
                    items[i] = i;
                }
                std::shuffle(items.begin(), items.end(), random);
                // About one list in four may have up to 255 entries; the others have at most 19.
                DrawList list(random() % (random() % 4 == 0 ? 256 : 20));
                for (std::size_t i = 0; i < list.size(); ++i)
                {
                    // Keys run from -2 to 2, so ties are frequent. The cast precedes the
                    // subtraction because unsigned 0 - 2 would be a huge number.
                    list[i] = Entry(items[i], static_cast<int64_t>(random() % 5) - 2, depths[random() % std::size(depths)]);
                }
                const DrawListSortType type = types[random() % std::size(types)];
                ++lists;
                // Works on copies, so the same check can first test the list and then drive the
                // shrinking.
                auto differs = [type](const DrawList& candidate)
                {
                    DrawList sorted = candidate;
                    SortDrawList(sorted, type);
                    return Order(sorted) != Order(SortedByOracle(candidate, type));
                };
                if (differs(list))
                {
                    const DrawList small = VqTest::ShrinkSequence(list, differs);
                    DrawList sorted = small;
                    SortDrawList(sorted, type);
                    ADD_FAILURE() << VqTest::SeedText(seed, round) << ", sort type " << static_cast<int>(type) << ": " << list.size()
                                  << " entries shrink to " << ListText(small) << "sorted " << ListText(sorted) << "the oracle "
                                  << ListText(SortedByOracle(small, type));
                    return false;
                }
                return true;
            });
        std::printf("[ draw list ] %zu lists sorted both ways\n", lists);
    }
} // namespace
