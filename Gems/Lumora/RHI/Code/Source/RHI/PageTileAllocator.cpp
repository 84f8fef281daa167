#include <Lumora/RHI/PageTileAllocator.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ::RHI
{
    void PageTileAllocator::Init(uint32_t totalTileCount)
    {
        // The page would be listed free a second time, over tiles free already or handed out.
        if (m_totalTileCount != 0 || m_usedTileCount != 0 || !m_freeList.empty())
        {
            VQ_Error("PageTileAllocator", false, "The page is already initialized.");
            return;
        }
        m_totalTileCount = totalTileCount;
        m_usedTileCount = 0;
        // A span of no tiles would be handed out as if it were an allocation.
        if (totalTileCount > 0)
        {
            m_freeList.push_back(PageTileSpan{ 0, totalTileCount });
        }
    }

    VQStd::vector<PageTileSpan> PageTileAllocator::TryAllocate(uint32_t tileCount, uint32_t& allocatedTileCount)
    {
        VQStd::vector<PageTileSpan> allocated;
        uint32_t total = 0;
        while (total < tileCount && !m_freeList.empty())
        {
            PageTileSpan& highest = m_freeList.back();
            const uint32_t need = tileCount - total;
            if (highest.m_tileCount > need)
            {
                allocated.push_back(PageTileSpan{ highest.m_offset + highest.m_tileCount - need, need });
                highest.m_tileCount -= need;
                total += need;
            }
            else
            {
                allocated.push_back(highest);
                total += highest.m_tileCount;
                m_freeList.pop_back();
            }
        }
        m_usedTileCount += total;
        VQ_Assert(m_usedTileCount <= m_totalTileCount, "Implementation error: tile count error.");
        allocatedTileCount = total;
        return allocated;
    }

    void PageTileAllocator::DeAllocate(const PageTileSpan& span)
    {
        if (span.m_tileCount == 0)
        {
            return;
        }
        PageTileSpan freed = span;
        auto next = std::upper_bound(m_freeList.begin(), m_freeList.end(), freed.m_offset,
            [](uint32_t offset, const PageTileSpan& free) { return offset < free.m_offset; });
        // A span freed twice, partly free or past the page's end would enter the free list over tiles that are
        // free already, so the same tiles would later go to two owners and the used count would wrap.
        const bool insidePage = freed.m_offset <= m_totalTileCount && freed.m_tileCount <= m_totalTileCount - freed.m_offset;
        const bool overlapsBelow = next != m_freeList.begin() && (next - 1)->m_offset + (next - 1)->m_tileCount > freed.m_offset;
        const bool overlapsAbove = insidePage && next != m_freeList.end() && freed.m_offset + freed.m_tileCount > next->m_offset;
        if (!insidePage || overlapsBelow || overlapsAbove || freed.m_tileCount > m_usedTileCount)
        {
            VQ_Error("PageTileAllocator", false, "The span is not handed out.");
            return;
        }
        m_usedTileCount -= span.m_tileCount;
        if (next != m_freeList.begin())
        {
            const auto previous = next - 1;
            if (previous->m_offset + previous->m_tileCount == freed.m_offset)
            {
                freed.m_offset = previous->m_offset;
                freed.m_tileCount += previous->m_tileCount;
                next = m_freeList.erase(previous);
            }
        }
        if (next != m_freeList.end() && freed.m_offset + freed.m_tileCount == next->m_offset)
        {
            freed.m_tileCount += next->m_tileCount;
            next = m_freeList.erase(next);
        }
        m_freeList.insert(next, freed);
    }

    void PageTileAllocator::DeAllocate(const VQStd::vector<PageTileSpan>& spans)
    {
        for (const PageTileSpan& span : spans)
        {
            DeAllocate(span);
        }
    }
} // namespace VQ::RHI
