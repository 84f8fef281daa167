/*
 * Keeps slot numbers ordered by use, by relinking entries of a fixed-size doubly linked list
 * between its two ends. Using an entry moves it to the back, while flushing one moves it to the
 * front, so it is the next that TouchLeastRecentlyUsed hands out. Storage is sized only by a
 * reset, and a list of fewer than two entries is not relinked.
 */
#include <VqCore/IO/Streamer/RecentlyUsedIndex.h>

#include <VqCore/Debug/Report.h>

namespace VQ::IO
{
    RecentlyUsedIndex::RecentlyUsedIndex(u32 size)
        : m_size(size)
    {
        VQ_Assert(size >= 2, "At least 2 entries are needed in order to have a separate front and back.");
        VQ_Assert(size < 0xFFFFFFFE, "Size too large for Recently Used Index with the provided type.");
        // A refused size leaves an empty list, so no index can collide with None and later touches
        // stop at their bounds checks.
        if (size >= 0xFFFFFFFE)
        {
            m_size = 0;
        }
        Reset();
    }

    void RecentlyUsedIndex::Reset()
    {
        m_previous.assign(m_size, None);
        m_next.assign(m_size, None);
        // For size 3 this gives previous = None, 0, 1 and next = 1, 2, None, with front 0 and back
        // 2.
        for (u32 i = 0; i < m_size; ++i)
        {
            m_previous[i] = i == 0 ? None : i - 1;
            m_next[i] = i + 1 == m_size ? None : i + 1;
        }
        m_front = m_size == 0 ? None : 0;
        m_back = m_size == 0 ? None : m_size - 1;
    }

    void RecentlyUsedIndex::Touch(u32 index)
    {
        if (index >= m_size)
        {
            VQ_Assert(false, "Index out of bounds while calling Touch in Recently Used Index.");
            return;
        }
        if (index == m_back || !IsUsable())
        {
            return;
        }
        // The back has already returned, so m_next[index] is a real entry and m_front cannot
        // become None here.
        if (m_previous[index] == None)
        {
            m_front = m_next[index];
        }
        else
        {
            m_next[m_previous[index]] = m_next[index];
        }
        if (m_next[index] != None)
        {
            m_previous[m_next[index]] = m_previous[index];
        }
        // The old back is linked to the entry before m_back moves. Touch(1) on 0, 1, 2 gives 0, 2,
        // 1.
        m_previous[index] = m_back;
        m_next[index] = None;
        m_next[m_back] = index;
        m_back = index;
    }

    u32 RecentlyUsedIndex::TouchLeastRecentlyUsed()
    {
        if (m_size == 0)
        {
            VQ_Assert(false, "Least recently used index is begin touched in Recently Used Index before being initialized with a size.");
            return None;
        }
        if (!IsUsable())
        {
            // A single entry is both the least and the most recently used.
            return m_front;
        }
        const u32 index = m_front;
        // Read before m_next[index] is overwritten below, since it is the only link to the new
        // front.
        const u32 newFront = m_next[index];
        m_next[m_back] = index;
        m_previous[newFront] = None;
        m_previous[index] = m_back;
        m_next[index] = None;
        m_back = index;
        m_front = newFront;
        return index;
    }

    void RecentlyUsedIndex::FlushEntry(u32 index)
    {
        if (index >= m_size)
        {
            VQ_Assert(false, "Index out of bounds while calling Touch in Recently Used Index.");
            return;
        }
        if (index == m_front || !IsUsable())
        {
            return;
        }
        if (m_previous[index] != None)
        {
            m_next[m_previous[index]] = m_next[index];
        }
        // Flushing the back makes its predecessor the new back: FlushEntry(2) on 0, 1, 2 gives 2,
        // 0, 1.
        if (m_next[index] == None)
        {
            m_back = m_previous[index];
        }
        else
        {
            m_previous[m_next[index]] = m_previous[index];
        }
        m_previous[index] = None;
        m_next[index] = m_front;
        m_previous[m_front] = index;
        m_front = index;
    }
} // namespace VQ::IO
