#pragma once
// A closed range of unsigned indices: registers, queries, bytes.

#include <Lumora/RHI.Reflect/Base.h>

namespace VQ::RHI
{
    struct Interval
    {
        VQ_TYPE_INFO(Interval, "{B121C9FE-1C23-4721-9C3E-6BE036612743}")
        static void Reflect(VQ::ReflectContext* context);

        Interval() = default;
        Interval(uint32_t min, uint32_t max);

        bool operator==(const Interval& other) const;
        bool operator!=(const Interval& other) const { return !(*this == other); }

        //! Both ends are inclusive, so [2, 5] and [5, 9] overlap.
        bool Overlaps(const Interval& other) const;

        uint32_t m_min = 0;
        uint32_t m_max = 0; //!< inclusive
    };
} // namespace VQ::RHI
