#pragma once
// Integer screen positions, motions and sizes in pixels. The origin is the
// viewport's top-left corner, X grows to the right and Y downwards.

#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/base.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqFramework
{
    struct ScreenPoint
    {
        VQ_TYPE_INFO(ScreenPoint, "{8472B6C2-527F-44FC-87F8-C226B1A57A97}")
        int m_x = 0;
        int m_y = 0;
        bool operator==(const ScreenPoint& other) const { return m_x == other.m_x && m_y == other.m_y; }
        bool operator!=(const ScreenPoint& other) const { return !(*this == other); }
    };

    struct ScreenVector
    {
        VQ_TYPE_INFO(ScreenVector, "{1EAA2C62-8FDB-4A28-9FE3-1FA4F1418894}")
        int m_x = 0;
        int m_y = 0;
        bool operator==(const ScreenVector& other) const { return m_x == other.m_x && m_y == other.m_y; }
        bool operator!=(const ScreenVector& other) const { return !(*this == other); }
    };

    struct ScreenSize
    {
        VQ_TYPE_INFO(ScreenSize, "{26D28916-6E8E-44B8-83F9-C44BCDA370E2}")
        int m_width = 0;
        int m_height = 0;
        bool operator==(const ScreenSize& other) const { return m_width == other.m_width && m_height == other.m_height; }
        bool operator!=(const ScreenSize& other) const { return !(*this == other); }
    };

    inline ScreenVector operator-(const ScreenPoint& lhs, const ScreenPoint& rhs) { return { lhs.m_x - rhs.m_x, lhs.m_y - rhs.m_y }; }

    //! Serialization of the three screen types; other contexts are left alone.
    void ScreenGeometryReflect(VQ::ReflectContext* context);
} // namespace VqFramework
