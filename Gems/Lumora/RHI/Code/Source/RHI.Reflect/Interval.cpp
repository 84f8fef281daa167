/*
 * Holds a pair of 32-bit bounds that can be serialized, compared and tested for overlap.
 */
#include <Lumora/RHI.Reflect/Interval.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RHI
{
    void Interval::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<Interval>()
                ->Version(1)
                ->Field("m_min", &Interval::m_min)
                ->Field("m_max", &Interval::m_max);
        }
    }

    Interval::Interval(uint32_t min, uint32_t max)
        : m_min(min)
        , m_max(max)
    {
    }

    bool Interval::operator==(const Interval& other) const
    {
        return m_min == other.m_min && m_max == other.m_max;
    }

    bool Interval::Overlaps(const Interval& other) const
    {
        // Both bounds are inclusive: 0 to 3 overlaps 3 to 5 because they share 3, but not 4 to 5.
        return m_max >= other.m_min && other.m_max >= m_min;
    }
} // namespace VQ::RHI
