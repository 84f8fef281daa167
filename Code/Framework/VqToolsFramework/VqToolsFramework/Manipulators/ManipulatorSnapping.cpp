/*
 * Turns world-space pick rays into local drag data, snaps positions to multiples of a step, and
 * draws the snapping grid and axis lines. A ray first goes through BuildManipulatorInteraction;
 * its local origin and direction are in the form the ray-plane helper takes, and the resulting hit
 * can then be checked against the far clip. The snapping functions all rest on SnappedDistance,
 * which works on one signed distance along one axis. Nothing is kept between calls except the
 * console variables, which the grid reads each time it draws.
 */
#include <VqToolsFramework/Manipulators/ManipulatorSnapping.h>

#include <VqToolsFramework/Viewport/ViewportMessages.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Math/Intersect.h>

#include <algorithm>
#include <cmath>

VQ_CVAR(bool, ed_manipulatorDrawDebug, false, nullptr, VQ::ConsoleFunctorFlags::Null, "Enable debug drawing for Manipulators");
VQ_CVAR(VQ::Color, cl_viewportGridMainColor, VQ::Color(26.0f / 255.0f, 26.0f / 255.0f, 26.0f / 255.0f, 127.0f / 255.0f), nullptr,
    VQ::ConsoleFunctorFlags::Null, "Main color for snapping grid");
// The alpha of 0 makes the border lines end fully transparent, so the grid has no hard outer edge.
VQ_CVAR(VQ::Color, cl_viewportGridFadeColor, VQ::Color(127.0f / 255.0f, 127.0f / 255.0f, 127.0f / 255.0f, 0.0f), nullptr,
    VQ::ConsoleFunctorFlags::Null, "Fade color for snapping grid");
// DrawSnappingGrid clamps this to 0..MaxSnappingGridSquareCount before using it.
VQ_CVAR(int, cl_viewportGridSquareCount, 20, nullptr, VQ::ConsoleFunctorFlags::Null, "Number of grid squares for snapping grid");
VQ_CVAR(float, cl_viewportGridLineWidth, 1.0f, nullptr, VQ::ConsoleFunctorFlags::Null, "Width of grid lines for snapping grid");
// At 1 the fading lines reach one cell beyond the border; at 0 they shrink to points.
VQ_CVAR(float, cl_viewportFadeLineDistanceScale, 1.0f, nullptr, VQ::ConsoleFunctorFlags::Null,
    "The scale to be applied to the line that fades out (scales the current gridSize)");

namespace VqToolsFramework
{
    float RoundToThreeDecimals(float value)
    {
        const float scaled = value * 1000.0f;
        // trunc cuts towards zero, so the bias must carry the sign of the value: -0.3333 becomes
        // -333.3, then -333.8, then -333, giving -0.333. The bias sits just under 0.5 because
        // adding a full 0.5 to 0.49999997 would round up to 1 in float.
        return std::trunc(scaled + std::copysign(0.49999997f, scaled)) / 1000.0f;
    }

    ManipulatorInteraction BuildManipulatorInteraction(const VQ::Transform& worldFromLocal, const VQ::Vector3& nonUniformScale,
        const VQ::Vector3& worldRayOrigin, const VQ::Vector3& worldRayDirection)
    {
        // The conjugate equals the inverse only for a unit quaternion, so the transform's rotation
        // must be normalised.
        const VQ::Quaternion inverseRotation = worldFromLocal.GetRotation().GetConjugate();
        ManipulatorInteraction interaction;
        // Undoes the transform in reverse order: translation, rotation, then uniform scale. With
        // no rotation, translation (10, 0, 0) and scale 2, a ray origin of (14, 0, 0) becomes (2,
        // 0, 0). The reciprocal here is not rounded, unlike m_inverseScale, so the origin keeps
        // full precision.
        interaction.m_localOrigin = inverseRotation.TransformVector(worldRayOrigin - worldFromLocal.GetTranslation()) *
            ReciprocalOrZero(worldFromLocal.GetUniformScale());
        // A direction takes no translation, and the scale is left out because normalising would
        // cancel it. Distances along this ray are therefore in local units.
        interaction.m_localDirection = inverseRotation.TransformVector(worldRayDirection).GetNormalizedSafe();
        interaction.m_inverseNonUniformScale = VQ::Vector3(RoundToThreeDecimals(ReciprocalOrZero(nonUniformScale.GetX())),
            RoundToThreeDecimals(ReciprocalOrZero(nonUniformScale.GetY())), RoundToThreeDecimals(ReciprocalOrZero(nonUniformScale.GetZ())));
        interaction.m_inverseScale = RoundToThreeDecimals(ReciprocalOrZero(worldFromLocal.GetUniformScale()));
        return interaction;
    }

    float ReciprocalOrZero(float value)
    {
        // Negative zero compares equal to zero and also gives 0, while a NaN compares unequal and
        // passes through as NaN.
        return value != 0.0f ? 1.0f / value : 0.0f;
    }

    VQ::Vector3 DivideOrZero(const VQ::Vector3& value, const VQ::Vector3& divisor)
    {
        // (6, 4, 5) divided by (2, 0, 10) gives (3, 0, 0.5).
        return value * VQ::Vector3(ReciprocalOrZero(divisor.GetX()), ReciprocalOrZero(divisor.GetY()), ReciprocalOrZero(divisor.GetZ()));
    }

    namespace Internal
    {
        bool CalculateRayPlaneIntersectingPoint(const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDirection, const VQ::Vector3& pointOnPlane,
            const VQ::Vector3& planeNormal, VQ::Vector3& resultIntersectingPoint)
        {
            float t = 0.0f;
            // t is a multiple of rayDirection, and so a distance only when that direction has unit
            // length. The result is written in this branch alone, so a caller can preload it with
            // a value to keep on a miss.
            if (VQ::Intersect::IntersectRayPlane(rayOrigin, rayDirection, pointOnPlane, planeNormal, t) > 0)
            {
                resultIntersectingPoint = rayOrigin + rayDirection * t;
                return true;
            }
            return false;
        }

        VQ::Vector3 TryConstrainHitPositionToView(const VQ::Vector3& localHitPosition, const VQ::Vector3& fallbackLocalPosition,
            const VQ::Transform& localFromWorld, const VqFramework::CameraState& cameraState)
        {
            // The camera position is in world space and the hit is local, so the camera is brought
            // into the local frame before the two are compared. A ray almost parallel to its drag
            // plane can hit it extremely far away; the fallback keeps such a hit from throwing the
            // manipulator off.
            const VQ::Vector3 localCamera = localFromWorld.TransformPoint(cameraState.m_position);
            // A distance that is not a number compares false and keeps the hit.
            if (localCamera.GetDistance(localHitPosition) > cameraState.m_farClip)
            {
                return fallbackLocalPosition;
            }
            return localHitPosition;
        }
    } // namespace Internal

    namespace
    {
        //! The nearest multiple of the step. In double: a step far below the distance overflows the quotient in float.
        //! A step of no size, of no number or infinite gives no number (0 × infinity), and a multiple beyond the floats
        //! none that can be held: the distance then stays as it is.
        float SnappedDistance(float along, float size)
        {
            const double step = size;
            // Adding 0.5 before floor picks the nearest multiple and sends halves towards positive
            // infinity. With a step of 5, 7.4 gives floor(1.98) = 1 and so 5, 2.5 gives 5, and
            // -2.5 gives 0.
            const float snapped = static_cast<float>(std::floor(along / step + 0.5) * step);
            return std::isfinite(snapped) ? snapped : along;
        }
    } // namespace

    VQ::Vector3 CalculateSnappedOffset(const VQ::Vector3& unsnappedPosition, const VQ::Vector3& axis, float size)
    {
        // The dot product is the distance along the axis only if the axis has unit length. For 7.4
        // and a size of 5 the offset is -2.4 along the axis; when SnappedDistance hands the
        // distance back unchanged, the offset is zero.
        const float along = unsnappedPosition.Dot(axis);
        return axis * (SnappedDistance(along, size) - along);
    }

    VQ::Vector3 CalculateSnappedAmount(const VQ::Vector3& unsnappedPosition, const VQ::Vector3& axis, float size)
    {
        // Only the part along the axis is returned; whatever the position holds at right angles to
        // it is dropped.
        return axis * SnappedDistance(unsnappedPosition.Dot(axis), size);
    }

    VQ::Vector3 CalculateSnappedOffset(const VQ::Vector3& unsnappedPosition, const VQ::Vector3* snapAxes, std::size_t snapAxesCount, float size)
    {
        VQ::Vector3 offset = VQ::Vector3::CreateZero();
        for (std::size_t i = 0; i < snapAxesCount; ++i)
        {
            // Each correction is measured from the same unsnapped position, not from the running
            // sum, so the order of the axes does not matter. They should be perpendicular, or one
            // correction shifts the position along another axis. For (7.4, 1.2, 3) with X and Y
            // and a size of 5, the sum is (-2.4, -1.2, 0) and the snapped position (5, 0, 3).
            offset += CalculateSnappedOffset(unsnappedPosition, snapAxes[i], size);
        }
        return offset;
    }

    VQ::Vector3 CalculateSnappedPosition(const VQ::Vector3& unsnappedPosition, const VQ::Vector3* snapAxes, std::size_t snapAxesCount, float size)
    {
        return unsnappedPosition + CalculateSnappedOffset(unsnappedPosition, snapAxes, snapAxesCount, size);
    }

    bool AngleSnapping(VqFramework::ViewportId viewportId)
    {
        // The initial value is what the caller gets when no handler answers; the two queries below
        // rely on the same pattern.
        bool snapping = false;
        ViewportInteraction::ViewportSettingsRequestBus::EventResult(
            snapping, viewportId, &ViewportInteraction::ViewportSettingsRequests::AngleSnappingEnabled);
        return snapping;
    }

    float AngleStep(VqFramework::ViewportId viewportId)
    {
        float step = 0.0f;
        ViewportInteraction::ViewportSettingsRequestBus::EventResult(step, viewportId, &ViewportInteraction::ViewportSettingsRequests::AngleStep);
        return step;
    }

    bool ShowingGrid(VqFramework::ViewportId viewportId)
    {
        bool showing = false;
        ViewportInteraction::ViewportSettingsRequestBus::EventResult(showing, viewportId, &ViewportInteraction::ViewportSettingsRequests::ShowGrid);
        return showing;
    }

    void DrawSnappingGrid(VqFramework::DebugDisplayRequests& debugDisplay, const VQ::Transform& worldFromLocal, float squareSize)
    {
        // From here to PopMatrix all points are in the local frame, so an early return between the
        // two would leave the matrix on the stack.
        debugDisplay.PushMatrix(worldFromLocal);
        debugDisplay.SetLineWidth(cl_viewportGridLineWidth);

        // A negative count from the console draws what a count of 0 draws; a huge one the largest grid, so the
        // line count neither overflows nor asks for more memory than a frame's drawing can use.
        const int squareCount = std::clamp(static_cast<int>(cl_viewportGridSquareCount), 0, MaxSnappingGridSquareCount);
        const VQ::Color mainColor = cl_viewportGridMainColor;
        const VQ::Color fadeColor = cl_viewportGridFadeColor;
        const VQ::Vector4 main(mainColor.GetR(), mainColor.GetG(), mainColor.GetB(), mainColor.GetA());
        const VQ::Vector4 fade(fadeColor.GetR(), fadeColor.GetG(), fadeColor.GetB(), fadeColor.GetA());
        VQStd::vector<VQ::Vector3> lines;
        // Each pass of the loop adds two lines of two points, and n squares need n + 1 lines each
        // way: 20 squares make 84 points.
        lines.reserve(static_cast<std::size_t>(squareCount + 1) * 4);

        debugDisplay.SetAlpha(0.5f);
        // The grid is centred on the local origin. With 20 squares of size 1 and a fade scale of
        // 1, halfExtent is 10 and fadeExtent 11.
        const float halfExtent = static_cast<float>(squareCount) * 0.5f * squareSize;
        const float fadeExtent = cl_viewportFadeLineDistanceScale * squareSize + halfExtent;
        for (int i = 0; i <= squareCount; ++i)
        {
            // The grid is square, so one coordinate serves for the lines of both directions. With
            // a count of 0 the single pass has x = 0, which leaves only the four fading lines, as
            // a cross at the origin.
            const float x = static_cast<float>(i) * squareSize - halfExtent;
            debugDisplay.DrawLine(VQ::Vector3(x, -halfExtent, 0.0f), VQ::Vector3(x, -fadeExtent, 0.0f), main, fade);
            debugDisplay.DrawLine(VQ::Vector3(x, halfExtent, 0.0f), VQ::Vector3(x, fadeExtent, 0.0f), main, fade);
            debugDisplay.DrawLine(VQ::Vector3(-halfExtent, x, 0.0f), VQ::Vector3(-fadeExtent, x, 0.0f), main, fade);
            debugDisplay.DrawLine(VQ::Vector3(halfExtent, x, 0.0f), VQ::Vector3(fadeExtent, x, 0.0f), main, fade);
            lines.push_back(VQ::Vector3(x, -halfExtent, 0.0f));
            lines.push_back(VQ::Vector3(x, halfExtent, 0.0f));
            lines.push_back(VQ::Vector3(-halfExtent, x, 0.0f));
            lines.push_back(VQ::Vector3(halfExtent, x, 0.0f));
        }
        const VQ::Color gridColor = cl_viewportGridMainColor;
        // The points are read in pairs, so the loop must push the start and end of a line one
        // after the other.
        debugDisplay.DrawLines(lines, gridColor);

        debugDisplay.SetLineWidth(1.0f);
        debugDisplay.PopMatrix();
    }

    void DrawTransformAxes(VqFramework::DebugDisplayRequests& debugDisplay, const VQ::Transform& transform)
    {
        struct Axis
        {
            VQ::Vector3 m_direction;
            VQ::Color m_color;
        };
        const Axis axes[] = {
            { VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Color(1.0f, 0.0f, 0.0f, 1.0f) },
            { VQ::Vector3(0.0f, 1.0f, 0.0f), VQ::Color(0.0f, 1.0f, 0.0f, 1.0f) },
            { VQ::Vector3(0.0f, 0.0f, 1.0f), VQ::Color(0.0f, 0.0f, 1.0f, 1.0f) },
        };
        debugDisplay.SetLineWidth(4.0f);
        for (const Axis& axis : axes)
        {
            debugDisplay.SetColor(axis.m_color);
            // Normalising cancels the size of the scale, so the lines are half a unit long for any
            // ordinary scale. A negative scale still reverses them, and a zero scale gives a line
            // of no length.
            const VQ::Vector3 extent =
                transform.GetRotation().TransformVector(axis.m_direction * transform.GetUniformScale()).GetNormalizedSafe() * 0.5f;
            debugDisplay.DrawLine(transform.GetTranslation(), transform.GetTranslation() + extent);
        }
        debugDisplay.SetLineWidth(1.0f);
    }
} // namespace VqToolsFramework
