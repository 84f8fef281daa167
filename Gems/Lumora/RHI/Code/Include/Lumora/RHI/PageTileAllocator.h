#pragma once
// The bookkeeping of the tiles of one page (tiles numbered from 0): a request
// for some tiles is answered with spans, taken from the high end of the page
// downward and not necessarily contiguous; freed spans merge with their free
// neighbours so the free list stays short. It owns no memory and trusts its
// caller: only spans it handed out, each freed once, may be given back.

#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::RHI
{
    struct PageTileSpan
    {
        uint32_t m_offset = 0; //!< first tile
        uint32_t m_tileCount = 0;

        bool operator==(const PageTileSpan& other) const { return m_offset == other.m_offset && m_tileCount == other.m_tileCount; }
    };

    class PageTileAllocator
    {
    public:
        //! Once, on a new allocator: every tile is free.
        void Init(uint32_t totalTileCount);

        //! The spans handed out, highest first; allocatedTileCount receives their total,
        //! which is below the request when the page runs out.
        VQStd::vector<PageTileSpan> TryAllocate(uint32_t tileCount, uint32_t& allocatedTileCount);

        //! A span that is not wholly handed out (free already, or past the page) is refused with an error.
        void DeAllocate(const PageTileSpan& span);
        void DeAllocate(const VQStd::vector<PageTileSpan>& spans);

        uint32_t GetFreeTileCount() const { return m_totalTileCount - m_usedTileCount; }
        uint32_t GetUsedTileCount() const { return m_usedTileCount; }
        uint32_t GetTotalTileCount() const { return m_totalTileCount; }
        bool IsPageFree() const { return m_usedTileCount == 0; }
        //! Sorted by first tile; spans neither overlap nor touch.
        const VQStd::vector<PageTileSpan>& GetFreeList() const { return m_freeList; }

    private:
        uint32_t m_usedTileCount = 0;
        uint32_t m_totalTileCount = 0;
        VQStd::vector<PageTileSpan> m_freeList;
    };
} // namespace VQ::RHI
