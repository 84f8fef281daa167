/*
 * Draws the feedback for a ring drag in a fixed order: the checks that may give up come first,
 * then the render state and matrix are changed, the fan and two radius lines are drawn, and the
 * state is put back. The geometry comes from the action stored by the owner and from the
 * manipulator's current state, so the stored action must belong to the manipulator passed in.
 * Positions are worked out in the ring's local space, and the pushed matrix carries them to the
 * world.
 */
#include <VqToolsFramework/Manipulators/AngularManipulatorCircleViewFeedback.h>

#include <VqToolsFramework/Manipulators/ManipulatorCircleViews.h>
#include <VqToolsFramework/Manipulators/ManipulatorSnapping.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>

#include <algorithm>
#include <cmath>

VQ_CVAR(VQ::Color, ed_angularManipulatorCircleFeedbackDisplayColor, VQ::Color(1.0f, 1.0f, 0.0f, 100.0f / 255.0f), nullptr,
    VQ::ConsoleFunctorFlags::Null, "The color to use for the Angular Manipulator circle feedback display");
VQ_CVAR(VQ::Color, ed_angularManipulatorCircleFeedbackRadiusSegmentColor, VQ::Color(1.0f, 1.0f, 1.0f, 1.0f), nullptr,
    VQ::ConsoleFunctorFlags::Null,
    "The color to use for the begin / end angle radius segments in the Angular Manipulator circle feedback display");

namespace VqToolsFramework
{
    namespace
    {
        // Both angles are in radians, like the swept angle they are compared with.
        constexpr float OneDegree = 0.0174532924f;
        constexpr float FullTurn = 6.2831855f;
    } // namespace

    AngularManipulatorCircleViewFeedback::AngularManipulatorCircleViewFeedback()
    {
        // Gives the stored action a usable axis before the owner has set one; a zero axis would
        // make Display return early.
        m_mostRecentAction.m_fixed.m_axis = VQ::Vector3(1.0f, 0.0f, 0.0f);
    }

    void AngularManipulatorCircleViewFeedback::Display(const AngularManipulator* angularManipulator,
        VqFramework::DebugDisplayRequests& debugDisplay, const VqFramework::CameraState& cameraState) const
    {
        if (!angularManipulator || !angularManipulator->PerformingAction())
        {
            return;
        }
        const auto* circleView = VQ::RttiCast<const ManipulatorViewCircle>(angularManipulator->GetView());
        // With another kind of view the radius is 0, so the points of the fan and lines collapse
        // onto the centre.
        const float radius = circleView ? circleView->m_radius : 0.0f;

        const ManipulatorState state = angularManipulator->CalculateManipulatorState();
        const VQ::Transform& worldFromLocal = state.m_worldFromLocal;
        // A ring's axis need not be of unit length: unnormalised, it would take the start line off its projection and
        // its turns would scale and overturn the fan (a 90 degree sweep about an axis of length 2 ended near 127 degrees,
        // two and a half radii out). A ring without an axis has no sweep to show.
        const VQ::Vector3 axis = m_mostRecentAction.m_fixed.m_axis.GetNormalizedSafe();
        if (axis.IsZero())
        {
            return;
        }
        // The press was recorded in world space. In local space its part along the axis is
        // removed: with axis (0, 0, 1), a hit at (3, 4, 5) becomes (3, 4, 0).
        const VQ::Vector3 localStart = worldFromLocal.GetInverse().TransformPoint(m_mostRecentAction.m_start.m_worldHitPosition);
        const VQ::Vector3 projectedStart = localStart - axis * axis.Dot(localStart);

        if (ed_manipulatorDrawDebug)
        {
            DrawTransformAxes(
                debugDisplay, angularManipulator->GetSpace() * VQ::Transform::CreateTranslation(worldFromLocal.TransformPoint(projectedStart)));
        }

        const VQ::Quaternion orientation =
            (worldFromLocal.GetRotation().GetNormalized() * VQ::Quaternion::CreateShortestArc(axis, angularManipulator->GetAxis())).GetNormalized();
        const VQ::Vector3 centre = state.m_localPosition;
        const VQ::Vector3 startDirection = (projectedStart - centre).GetNormalizedSafe();
        // A press on the axis line gives no start direction and nothing to show.
        if (startDirection.IsZero())
        {
            return;
        }

        // From here to the restoring calls at the end there must be no return, or the pushed
        // matrix and the changed depth and cull state would leak into later drawing.
        debugDisplay.CullOn();
        debugDisplay.DepthTestOff();
        debugDisplay.PushMatrix(VQ::Transform(worldFromLocal.GetTranslation(), orientation, 1.0f));
        const VQ::Color fillColor = ed_angularManipulatorCircleFeedbackDisplayColor;
        debugDisplay.SetColor(fillColor);

        const float multiplier = CalculateScreenToWorldMultiplier(worldFromLocal.TransformPoint(centre), cameraState);
        const float angle = m_mostRecentAction.m_current.m_deltaAngle;
        const float sign = angle > 0.0f ? 1.0f : (angle < 0.0f ? -1.0f : 0.0f);
        // The fan stops after one turn: a drag of 450 degrees fills 360, while the end line below
        // uses the uncapped angle and lands at 90.
        const float limit = std::min(std::fabs(angle), FullTurn);
        const auto pointAt = [&](float phi) {
            // A quaternion for a turn by phi holds the unit axis times sin(phi/2), and cos(phi/2)
            // as its scalar.
            const VQ::Quaternion turn = VQ::Quaternion::CreateFromVector3AndValue(axis * std::sin(phi * 0.5f), std::cos(phi * 0.5f));
            return centre + turn.TransformVector(startDirection) * radius * multiplier;
        };
        // An angle of zero draws no triangle, but the two lines are still drawn, one on top of the
        // other.
        if (limit > 0.0f)
        {
            float u = 0.0f;
            do
            {
                debugDisplay.DrawTri(centre, pointAt(sign * u), pointAt(sign * (u - OneDegree)));
                u += OneDegree;
            } while (limit > u);
        }

        const VQ::Color segmentColor = ed_angularManipulatorCircleFeedbackRadiusSegmentColor;
        debugDisplay.SetColor(segmentColor);
        debugDisplay.DrawLine(centre, pointAt(0.0f));
        debugDisplay.DrawLine(centre, pointAt(angle));

        debugDisplay.PopMatrix();
        debugDisplay.DepthTestOn();
        debugDisplay.CullOff();
    }
} // namespace VqToolsFramework
