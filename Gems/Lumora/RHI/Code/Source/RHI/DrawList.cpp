/*
 * Orders draw lists by sort key and depth and cuts them into parts. The four sort types come from
 * two comparators, each built for rising and for falling depth, and both fall back on the item's
 * address when key and depth tie. Partitioning gives views into the caller's list, which has to
 * stay alive and unchanged while they are used.
 */
#include <Lumora/RHI/DrawList.h>

#include <algorithm>

namespace VQ::RHI
{
    namespace
    {
        bool ItemBefore(const DrawItemProperties& a, const DrawItemProperties& b)
        {
            // std::sort does not keep equal elements in order, so the address settles ties; the
            // result holds within a run but may differ between runs. Compared as integers, since <
            // on unrelated pointers has no specified order.
            return reinterpret_cast<uintptr_t>(a.m_item) < reinterpret_cast<uintptr_t>(b.m_item);
        }

        // NaN depths sort after every number (before them in reverse) and equal to each
        // other, so the comparison stays a strict weak order and the sort stays in bounds.
        enum class DepthOrder
        {
            Before,
            Same,
            After
        };

        template<bool ReverseDepth>
        DepthOrder CompareDepth(float a, float b)
        {
            const bool aNan = a != a;
            const bool bNan = b != b;
            if (aNan || bNan)
            {
                if (aNan == bNan)
                {
                    return DepthOrder::Same;
                }
                // With a NaN and b = 1, true != false gives After in rising order; in reverse,
                // true != true is false and gives Before.
                return (aNan != ReverseDepth) ? DepthOrder::After : DepthOrder::Before;
            }
            if (a == b)
            {
                return DepthOrder::Same;
            }
            return ((a < b) != ReverseDepth) ? DepthOrder::Before : DepthOrder::After;
        }

        template<bool ReverseDepth>
        bool KeyThenDepth(const DrawItemProperties& a, const DrawItemProperties& b)
        {
            if (a.m_sortKey != b.m_sortKey)
            {
                return a.m_sortKey < b.m_sortKey;
            }
            const DepthOrder depth = CompareDepth<ReverseDepth>(a.m_depth, b.m_depth);
            return depth == DepthOrder::Same ? ItemBefore(a, b) : depth == DepthOrder::Before;
        }

        template<bool ReverseDepth>
        bool DepthThenKey(const DrawItemProperties& a, const DrawItemProperties& b)
        {
            const DepthOrder depth = CompareDepth<ReverseDepth>(a.m_depth, b.m_depth);
            if (depth != DepthOrder::Same)
            {
                return depth == DepthOrder::Before;
            }
            if (a.m_sortKey != b.m_sortKey)
            {
                return a.m_sortKey < b.m_sortKey;
            }
            return ItemBefore(a, b);
        }
    } // namespace

    void SortDrawList(DrawList& drawList, DrawListSortType sortType)
    {
        switch (sortType)
        {
        case DrawListSortType::KeyThenDepth:
            std::sort(drawList.begin(), drawList.end(), KeyThenDepth<false>);
            break;
        case DrawListSortType::KeyThenReverseDepth:
            std::sort(drawList.begin(), drawList.end(), KeyThenDepth<true>);
            break;
        case DrawListSortType::DepthThenKey:
            std::sort(drawList.begin(), drawList.end(), DepthThenKey<false>);
            break;
        case DrawListSortType::ReverseDepthThenKey:
            std::sort(drawList.begin(), drawList.end(), DepthThenKey<true>);
            break;
        }
    }

    std::span<const DrawItemProperties> GetDrawListPartition(
        std::span<const DrawItemProperties> drawList, size_t partitionIndex, size_t partitionCount)
    {
        if (drawList.empty() || partitionCount == 0)
        {
            // An empty list stops here, so size is at least 1 below and perPart, a divisor further
            // down, is never 0.
            return {};
        }
        // The ceiling and the start are formed so that neither wraps: size + count - 1 does for a count close
        // to 2^64, and index times the part size for a large index.
        const uint64_t size = drawList.size();
        // Ten items in 4 parts: 10 / 4 is 2, plus 1 for the rest, so 3 each and sizes 3, 3, 3, 1.
        const uint64_t perPart = size / partitionCount + (size % partitionCount != 0 ? 1 : 0);
        // Rounding up can use up the list early: 5 items in 4 parts take 2 each, so 3 parts hold
        // them all and index 3 gets an empty span.
        if (partitionIndex >= size / perPart + (size % perPart != 0 ? 1 : 0))
        {
            return {};
        }
        const uint64_t start = uint64_t(partitionIndex) * perPart;
        return drawList.subspan(start, std::min(perPart, size - start));
    }
} // namespace VQ::RHI
