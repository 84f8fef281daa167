#pragma once
// Which slots of a query pool are free, as runs of consecutive slots. A request
// gets one run whenever one is large enough (the smallest that fits), so that
// a batch of queries gets consecutive slots and its results are read back with
// one call; only when no run fits is it split over the largest runs. A freed
// slot is merged with the free runs on both sides. Not thread-safe: the pool
// holds its lock around every call.

#include <VqCore/std/containers.h>

#include <cstdint>
#include <set>

namespace VQ::RHI
{
    class QueryPoolSubAllocator
    {
    public:
        //! Slots m_offset to m_offset + m_count - 1.
        struct Allocation
        {
            uint32_t m_offset = 0;
            uint32_t m_count = 0;

            bool operator==(const Allocation& other) const { return m_offset == other.m_offset && m_count == other.m_count; }
        };

        //! Makes slots 0 to count - 1 free.
        void Init(uint32_t count);

        //! Runs whose counts add up to count, or none when fewer slots are free.
        VQStd::vector<Allocation> Allocate(uint32_t count);

        //! Gives one slot back; asserts when it is not allocated.
        void DeAllocate(uint32_t index);

        uint32_t GetTotalFreeSpace() const { return m_totalFreeSpace; }
        //! Smallest first.
        const VQStd::vector<Allocation>& GetFreeSpaces() const { return m_freeSpaces; }
        //! The runs handed out, or what is left of them, by offset.
        VQStd::vector<Allocation> GetAllocations() const;

    private:
        struct ByOffset
        {
            bool operator()(const Allocation& a, const Allocation& b) const { return a.m_offset < b.m_offset; }
        };

        void AddFreeSpace(Allocation allocation);
        void SortFreeSpaces();

        VQStd::vector<Allocation> m_freeSpaces;
        std::set<Allocation, ByOffset> m_allocations;
        uint32_t m_totalFreeSpace = 0;
    };
} // namespace VQ::RHI
