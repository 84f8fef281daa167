#include <Lumora/RHI/AliasingBarrierTracker.h>
#include <Lumora/RHI/HashCombine.h>


namespace VQ::RHI
{
    namespace
    {
        bool SharesAByte(const AliasedResource& a, const AliasedResource& b)
        {
            return !(a.m_byteOffsetBack < b.m_byteOffsetFront || b.m_byteOffsetBack < a.m_byteOffsetFront);
        }
    } // namespace

    void AliasingBarrierTracker::Reset()
    {
        ++m_changes;
        m_activeResources.clear();
        m_barrierKeys.clear();
        ResetInternal();
    }

    void AliasingBarrierTracker::AddResource(const AliasedResource& added)
    {
        // The resource may be one of the active entries (given from GetActiveResources): the walk below erases and
        // moves them, so it works on a copy.
        const AliasedResource resource = added;
        ++m_changes;
        for (size_t i = 0; i < m_activeResources.size();)
        {
            if (!SharesAByte(m_activeResources[i], resource))
            {
                ++i;
                continue;
            }
            // The back end's hook gets a copy: it may add to or reset the tracker, which moves, trims, splits or
            // empties the list under the walk. Entries already handled no longer share a byte with the resource,
            // so walking again from the front reaches exactly what is left: the rest of the list and whatever the
            // hook added, which used these bytes before the resource does and needs its own barrier.
            const uint64_t changesBefore = m_changes;
            const AliasedResource earlier = m_activeResources[i];
            TryAppendBarrier(earlier, resource);
            if (m_changes != changesBefore)
            {
                i = 0;
                continue;
            }

            AliasedResource& entry = m_activeResources[i];
            if (GetOverlap(entry, resource) == OverlapType::Full)
            {
                m_activeResources.erase(m_activeResources.begin() + i);
            }
            else if (entry.m_byteOffsetFront < resource.m_byteOffsetFront)
            {
                const uint64_t previousBack = entry.m_byteOffsetBack;
                entry.m_byteOffsetBack = resource.m_byteOffsetFront - 1;
                if (previousBack > resource.m_byteOffsetBack)
                {
                    AliasedResource tail = entry;
                    tail.m_byteOffsetFront = resource.m_byteOffsetBack + 1;
                    tail.m_byteOffsetBack = previousBack;
                    m_activeResources.insert(m_activeResources.begin() + i + 1, tail);
                    i += 2;
                }
                else
                {
                    ++i;
                }
            }
            else
            {
                entry.m_byteOffsetFront = resource.m_byteOffsetBack + 1;
                ++i;
            }
        }

        auto position = m_activeResources.begin();
        while (position != m_activeResources.end() && position->m_byteOffsetFront <= resource.m_byteOffsetFront)
        {
            ++position;
        }
        m_activeResources.insert(position, resource);

        AddResourceInternal(resource);
    }

    void AliasingBarrierTracker::End()
    {
        EndInternal();
    }

    AliasingBarrierTracker::OverlapType AliasingBarrierTracker::GetOverlap(const AliasedResource& a, const AliasedResource& b) const
    {
        if (!SharesAByte(a, b))
        {
            return OverlapType::None;
        }
        if (b.m_byteOffsetFront <= a.m_byteOffsetFront && b.m_byteOffsetBack >= a.m_byteOffsetBack)
        {
            return OverlapType::Full;
        }
        return OverlapType::Partial;
    }

    void AliasingBarrierTracker::TryAppendBarrier(const AliasedResource& before, const AliasedResource& after)
    {
        if (m_barrierKeys.insert(ResourcePair(before.m_resource, after.m_resource)).second)
        {
            AppendBarrierInternal(before, after);
        }
    }

    size_t AliasingBarrierTracker::PairHash::operator()(const ResourcePair& pair) const
    {
        uint64_t seed = 0;
        HashCombine64(seed, reinterpret_cast<uintptr_t>(pair.first));
        HashCombine64(seed, reinterpret_cast<uintptr_t>(pair.second));
        return static_cast<size_t>(seed);
    }

    void AliasingBarrierTracker::AddResourceInternal(const AliasedResource&)
    {
    }

    void AliasingBarrierTracker::ResetInternal()
    {
    }

    void AliasingBarrierTracker::EndInternal()
    {
    }
} // namespace VQ::RHI
