/*
 * Hands out slots from the range 0 to count as runs of offset and length, and takes them back one
 * slot at a time. Free runs are kept sorted by length, so a request gets the shortest run that
 * fits, or several runs when none is long enough. A returned slot is merged with the free runs it
 * touches. Init has to come first, since the free total starts from it.
 */
#include <Lumora/RHI/QueryPoolSubAllocator.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ::RHI
{
    void QueryPoolSubAllocator::Init(uint32_t count)
    {
        // Starts over: runs kept from an earlier Init would overlap the new one and hand out a slot twice.
        m_freeSpaces.clear();
        m_allocations.clear();
        m_totalFreeSpace = 0;
        AddFreeSpace({ 0, count });
    }

    VQStd::vector<QueryPoolSubAllocator::Allocation> QueryPoolSubAllocator::Allocate(uint32_t count)
    {
        VQStd::vector<Allocation> result;
        // An empty result means refusal, with nothing changed. Passing this check also ensures
        // that the loop below cannot empty the list before the request is covered.
        if (count > m_totalFreeSpace || count == 0)
        {
            return result;
        }

        auto chosen = std::lower_bound(m_freeSpaces.begin(), m_freeSpaces.end(), count,
            [](const Allocation& space, uint32_t wanted) { return space.m_count < wanted; });
        uint32_t remaining = count;
        if (chosen == m_freeSpaces.end())
        {
            // No single run fits, so the longest are used up whole until the last one left covers
            // the rest. With free runs of 2, 3 and 4, a request for 6 takes the 4, then 2 slots of
            // the 3, leaving runs of 1 and 2.
            while (m_freeSpaces.back().m_count < remaining)
            {
                result.push_back(m_freeSpaces.back());
                remaining -= m_freeSpaces.back().m_count;
                m_freeSpaces.pop_back();
            }
            chosen = m_freeSpaces.end() - 1;
        }

        result.push_back({ chosen->m_offset, remaining });
        if (remaining == chosen->m_count)
        {
            m_freeSpaces.erase(chosen);
        }
        else
        {
            chosen->m_offset += remaining;
            chosen->m_count -= remaining;
            SortFreeSpaces();
        }

        m_allocations.insert(result.begin(), result.end());
        m_totalFreeSpace -= count;
        return result;
    }

    void QueryPoolSubAllocator::DeAllocate(uint32_t index)
    {
        // Relies on the set ordering by offset alone: the run before the first one starting past
        // index is then the only one that can hold it.
        auto found = m_allocations.upper_bound({ index, 0 });
        if (found == m_allocations.begin() || index >= std::prev(found)->m_offset + std::prev(found)->m_count)
        {
            // Giving back a slot that is not handed out would let it be handed out twice.
            VQ_Assert(false, "Invalid deallocation %d", index);
            return;
        }
        const Allocation allocation = *std::prev(found);
        m_allocations.erase(std::prev(found));
        // The rest of the run stays handed out as up to two pieces: freeing 5 from offset 4, count
        // 4 leaves 4 with count 1 and 6 with count 2.
        if (allocation.m_offset < index)
        {
            m_allocations.insert({ allocation.m_offset, index - allocation.m_offset });
        }
        if (index < allocation.m_offset + allocation.m_count - 1)
        {
            m_allocations.insert({ index + 1, allocation.m_offset + allocation.m_count - index - 1 });
        }
        AddFreeSpace({ index, 1 });
    }

    VQStd::vector<QueryPoolSubAllocator::Allocation> QueryPoolSubAllocator::GetAllocations() const
    {
        return VQStd::vector<Allocation>(m_allocations.begin(), m_allocations.end());
    }

    void QueryPoolSubAllocator::AddFreeSpace(Allocation allocation)
    {
        Allocation* left = nullptr;
        Allocation* right = nullptr;
        size_t rightIndex = 0;
        for (size_t index = 0; index < m_freeSpaces.size() && (left == nullptr || right == nullptr); ++index)
        {
            Allocation& space = m_freeSpaces[index];
            if (left == nullptr && space.m_offset + space.m_count == allocation.m_offset)
            {
                left = &space;
            }
            else if (right == nullptr && allocation.m_offset + allocation.m_count == space.m_offset)
            {
                right = &space;
                rightIndex = index;
            }
        }

        if (left != nullptr && right != nullptr)
        {
            // Grown before the erase, which shifts later elements and may move the left run away
            // from its pointer.
            left->m_count += allocation.m_count + right->m_count;
            m_freeSpaces.erase(m_freeSpaces.begin() + rightIndex);
        }
        else if (left != nullptr)
        {
            left->m_count += allocation.m_count;
        }
        else if (right != nullptr)
        {
            right->m_offset = allocation.m_offset;
            right->m_count += allocation.m_count;
        }
        else
        {
            m_freeSpaces.push_back(allocation);
        }
        SortFreeSpaces();
        m_totalFreeSpace += allocation.m_count;
    }

    void QueryPoolSubAllocator::SortFreeSpaces()
    {
        // Allocate's binary search and its use of the last run as the longest both depend on this
        // ascending order.
        std::stable_sort(m_freeSpaces.begin(), m_freeSpaces.end(),
            [](const Allocation& a, const Allocation& b) { return a.m_count < b.m_count; });
    }
} // namespace VQ::RHI
