#pragma once
// The corner of an image region: first column, row and depth slice.

#include <Lumora/RHI.Reflect/Base.h>

namespace VQ::RHI
{
    struct Origin
    {
        VQ_TYPE_INFO(Origin, "{323EB88E-A2BF-421F-9CD4-B668CA246AAF}")
        static void Reflect(VQ::ReflectContext* context);

        Origin() = default;
        Origin(uint32_t left, uint32_t top = 0, uint32_t front = 0);

        bool operator==(const Origin& other) const;
        bool operator!=(const Origin& other) const { return !(*this == other); }

        uint32_t m_left = 0;
        uint32_t m_top = 0;
        uint32_t m_front = 0;
    };
} // namespace VQ::RHI
