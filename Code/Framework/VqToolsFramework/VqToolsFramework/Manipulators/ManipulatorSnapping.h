#pragma once
// The arithmetic every dragging manipulator shares: the world pick ray taken
// into a manipulator's local frame, the ray-plane step of a drag, the guard
// against hits beyond the camera's far clip, snapping along axes, the
// viewport's snapping settings, and the debug drawings of a transform's axes
// and of the snapping grid. Free functions and one plain record; the grid
// reads its console variables on every call.

#include <VqFramework/Entity/EntityDebugDisplayBus.h>
#include <VqFramework/Viewport/CameraState.h>
#include <VqFramework/Viewport/ViewportId.h>

#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector3.h>

#include <VqCore/Console/ConsoleDataWrapper.h>

#include <cstddef>

//! Each manipulator's Draw also draws its frames and axes while this is set.
VQ_CVAR_EXTERNED(bool, ed_manipulatorDrawDebug);

namespace VqToolsFramework
{
    //! The pick ray in a manipulator's local frame.
    struct ManipulatorInteraction
    {
        VQ::Vector3 m_localOrigin = VQ::Vector3::CreateZero();
        VQ::Vector3 m_localDirection = VQ::Vector3::CreateZero(); //!< unit length or zero
        VQ::Vector3 m_inverseNonUniformScale = VQ::Vector3::CreateOne(); //!< rounded to three decimals
        float m_inverseScale = 1.0f; //!< rounded to three decimals
    };

    //! Rounds half away from zero at the third decimal (3 -> 1/3 gives 0.333).
    float RoundToThreeDecimals(float value);

    //! 1 / value, and 0 for a zero value. A scale of zero flattens its axis: nothing can move along it, so its
    //! inverse stands for "no movement" rather than an infinity that turns every later product into NaN.
    float ReciprocalOrZero(float value);
    //! value / divisor per component, 0 where the divisor's component is 0 (as ReciprocalOrZero).
    VQ::Vector3 DivideOrZero(const VQ::Vector3& value, const VQ::Vector3& divisor);

    //! The space's inverse applied to the ray; the non-uniform scale is not removed from the origin. A zero scale
    //! (uniform or a non-uniform component) gives zero inverses: drags along it do not move.
    ManipulatorInteraction BuildManipulatorInteraction(const VQ::Transform& worldFromLocal, const VQ::Vector3& nonUniformScale,
        const VQ::Vector3& worldRayOrigin, const VQ::Vector3& worldRayDirection);

    namespace Internal
    {
        //! True and the point written when the ray meets the plane at or in front of its origin; otherwise the point is untouched.
        bool CalculateRayPlaneIntersectingPoint(const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDirection, const VQ::Vector3& pointOnPlane,
            const VQ::Vector3& planeNormal, VQ::Vector3& resultIntersectingPoint);

        //! The fallback when the hit lies farther from the camera than its far clip, else the hit.
        VQ::Vector3 TryConstrainHitPositionToView(const VQ::Vector3& localHitPosition, const VQ::Vector3& fallbackLocalPosition,
            const VQ::Transform& localFromWorld, const VqFramework::CameraState& cameraState);
    } // namespace Internal

    //! The correction along the axis that moves the position onto the nearest multiple of size (halves go up). size must not be 0.
    VQ::Vector3 CalculateSnappedOffset(const VQ::Vector3& unsnappedPosition, const VQ::Vector3& axis, float size);
    //! The component along the axis replaced by the nearest multiple of size.
    VQ::Vector3 CalculateSnappedAmount(const VQ::Vector3& unsnappedPosition, const VQ::Vector3& axis, float size);
    //! The sum of the corrections along each of the axes.
    VQ::Vector3 CalculateSnappedOffset(const VQ::Vector3& unsnappedPosition, const VQ::Vector3* snapAxes, std::size_t snapAxesCount, float size);
    VQ::Vector3 CalculateSnappedPosition(const VQ::Vector3& unsnappedPosition, const VQ::Vector3* snapAxes, std::size_t snapAxesCount, float size);

    //! The viewport's settings; false or 0 when the viewport does not answer.
    bool AngleSnapping(VqFramework::ViewportId viewportId);
    float AngleStep(VqFramework::ViewportId viewportId);
    bool ShowingGrid(VqFramework::ViewportId viewportId);

    //! The most squares the snapping grid draws along each side, whatever the console's square count.
    constexpr int MaxSnappingGridSquareCount = 1000;

    //! A grid of square cells in the local XY plane of the transform, with lines fading out beyond its border.
    void DrawSnappingGrid(VqFramework::DebugDisplayRequests& debugDisplay, const VQ::Transform& worldFromLocal, float squareSize);
    //! The transform's three axes as half-unit red, green and blue lines from its translation.
    void DrawTransformAxes(VqFramework::DebugDisplayRequests& debugDisplay, const VQ::Transform& transform);
} // namespace VqToolsFramework
