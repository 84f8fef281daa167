#pragma once
// The debug-display requests a viewport implements, addressed by viewport id:
// immediate drawing of wire shapes and lines in the colour last set. Every
// operation does nothing by default, so a display implements only what it
// draws. Called on the thread that draws the viewport.

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Color.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>

namespace VqFramework
{
    class DebugDisplayRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::s32;

        virtual ~DebugDisplayRequests() = default;

        //! The colour of the draw calls that follow.
        virtual void SetColor(const VQ::Color& color) { VQ_UNUSED(color); }
        //! A wire box around the centre; each axis is the box's local unit axis (scaled), the half extents along them.
        virtual void DrawWireOBB(const VQ::Vector3& center, const VQ::Vector3& axisX, const VQ::Vector3& axisY, const VQ::Vector3& axisZ,
            const VQ::Vector3& halfExtents)
        {
            VQ_UNUSED(center);
            VQ_UNUSED(axisX);
            VQ_UNUSED(axisY);
            VQ_UNUSED(axisZ);
            VQ_UNUSED(halfExtents);
        }
        //! A line with a colour per end.
        virtual void DrawLine(const VQ::Vector3& from, const VQ::Vector3& to, const VQ::Vector4& fromColor, const VQ::Vector4& toColor)
        {
            VQ_UNUSED(from);
            VQ_UNUSED(to);
            VQ_UNUSED(fromColor);
            VQ_UNUSED(toColor);
        }
        //! `height` is the straight section between the two end caps.
        virtual void DrawWireCapsule(const VQ::Vector3& center, const VQ::Vector3& axis, float radius, float height)
        {
            VQ_UNUSED(center);
            VQ_UNUSED(axis);
            VQ_UNUSED(radius);
            VQ_UNUSED(height);
        }
        virtual void DrawWireSphere(const VQ::Vector3& center, float radius)
        {
            VQ_UNUSED(center);
            VQ_UNUSED(radius);
        }
        virtual void DrawArrow(const VQ::Vector3& from, const VQ::Vector3& to, float headScale, bool doubleEnded)
        {
            VQ_UNUSED(from);
            VQ_UNUSED(to);
            VQ_UNUSED(headScale);
            VQ_UNUSED(doubleEnded);
        }
        //! Depth testing off (on) for the draw calls that follow.
        virtual void DepthTestOff() {}
        virtual void DepthTestOn() {}
    };
    using DebugDisplayRequestBus = VQ::EBus<DebugDisplayRequests>;
} // namespace VqFramework
