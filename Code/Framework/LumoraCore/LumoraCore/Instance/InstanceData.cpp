/*
 * Counting is a lone atomic step; release passes an instance with a parent database on to that
 * database, and one without deletes itself at zero.
 */
#include <LumoraCore/Instance/InstanceData.h>

#include <VqCore/Debug/Report.h>

namespace VQ::Data
{
    void InstanceData::add_ref()
    {
        VQ_Assert(m_useCount.load() >= 0, "m_useCount is negative");
        m_useCount.fetch_add(1);
    }

    bool InstanceData::try_add_ref()
    {
        int count = m_useCount.load();
        while (count > 0)
        {
            // A failed exchange reloads count, so the next pass tests the current value and gives
            // up at 0 or below.
            if (m_useCount.compare_exchange_weak(count, count + 1))
            {
                return true;
            }
        }
        return false;
    }

    void InstanceData::release()
    {
        if (m_parentDatabase)
        {
            m_parentDatabase->ReleaseInstance(this);
            return;
        }
        const int before = m_useCount.fetch_sub(1);
        VQ_Assert(before >= 1, "m_useCount is negative");
        if (before == 1)
        {
            delete this;
        }
    }
} // namespace VQ::Data
