/*
 * Hands out integer ids and takes them back. The id at the back of the free list is reused first,
 * and m_nextId grows only when that list is empty.
 */
#include <Lumora/RPI.Public/Material/MaterialIdPool.h>

#include <algorithm>

namespace VQ::RPI
{
    int32_t MaterialIdPool::Allocate()
    {
        if (m_freeIds.empty())
        {
            return m_nextId++;
        }
        const int32_t id = m_freeIds.back();
        m_freeIds.pop_back();
        return id;
    }

    void MaterialIdPool::Release(int32_t id)
    {
        if (id != m_nextId - 1)
        {
            m_freeIds.push_back(id);
            m_freeIdsSorted = false;
            return;
        }
        m_nextId = id;
        // The trim below reads only the back, so the list must be ascending. With m_nextId 5 and 3
        // free, releasing 4 ends at m_nextId 3.
        if (!m_freeIdsSorted)
        {
            std::sort(m_freeIds.begin(), m_freeIds.end());
            m_freeIdsSorted = true;
        }
        while (!m_freeIds.empty() && m_freeIds.back() == m_nextId - 1)
        {
            m_freeIds.pop_back();
            --m_nextId;
        }
    }

    void MaterialIdPool::Reset()
    {
        m_freeIds.clear();
        m_freeIdsSorted = true;
        m_nextId = 0;
    }
} // namespace VQ::RPI
