/*
 * Turns mouse rays into a signed angle about one axis and hands the running total to callbacks.
 * The press builds a fresh drag state that holds the plane to intersect; a later event meets that
 * plane with its own ray and measures the turn from the previous hit to the new one, both seen
 * from the ring's centre. The two static calculations keep nothing themselves: all that a drag
 * remembers is in the state passed to them, so the press has to fill it first. Drawing and bounds
 * are left to the view, if there is one.
 */
#include <VqToolsFramework/Manipulators/AngularManipulator.h>

#include <VqToolsFramework/Manipulators/ManipulatorSnapping.h>

#include <algorithm>
#include <cmath>

namespace VqToolsFramework
{
    namespace
    {
        constexpr float Pi = 3.14159265358979f;
        //! Beyond this angle between the axis and the ray the ring is too edge-on to drag on its own plane.
        constexpr float EdgeOnDegrees = 80.0f;

        // World-space geometry of the ring, derived the same way at the press and at each later
        // event, so that both measure against the same centre.
        struct RingFrame
        {
            VQ::Vector3 m_centre;
            VQ::Vector3 m_axis;
        };

        // The axis is turned by the local rotation first, then by the space's. Only rotations
        // touch it, so neither scale nor translation can bend it.
        RingFrame CalculateRingFrame(const AngularManipulator::Fixed& fixed, const VQ::Transform& worldFromLocal, const VQ::Transform& localTransform)
        {
            const VQ::Quaternion rotation = worldFromLocal.GetRotation() * localTransform.GetRotation();
            return { worldFromLocal.TransformPoint(localTransform.GetTranslation()), rotation.TransformVector(fixed.m_axis).GetNormalizedSafe() };
        }

        // Zero stays zero, so a movement with no turn about the axis adds nothing.
        float Sign(float value)
        {
            return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
        }
    } // namespace

    VQStd::shared_ptr<AngularManipulator> AngularManipulator::MakeShared(const VQ::Transform& worldFromLocal)
    {
        // The constructor is protected, so a make_shared helper could not reach it; a member
        // function can call new directly.
        return VQStd::shared_ptr<AngularManipulator>(new AngularManipulator(worldFromLocal));
    }

    AngularManipulator::AngularManipulator(const VQ::Transform& worldFromLocal)
    {
        SetSpace(worldFromLocal);
        EnableLeftMouseDownImpl();
    }

    AngularManipulator::ActionInternal AngularManipulator::CalculateManipulationDataStart(const Fixed& fixed, const VQ::Transform& worldFromLocal,
        const VQ::Transform& localTransform, const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDirection, float rayIntersectionDistance)
    {
        const RingFrame ring = CalculateRingFrame(fixed, worldFromLocal, localTransform);
        ActionInternal actionInternal;
        actionInternal.m_worldFromLocal = worldFromLocal;
        actionInternal.m_localTransform = localTransform;
        actionInternal.m_planePoint = ring.m_centre;
        actionInternal.m_planeNormal = ring.m_axis;

        // Zero degrees means looking straight down the axis, 90 means looking along the ring's
        // plane. The absolute value makes both faces of the ring equal, and the cap keeps rounding
        // from pushing acos out of its domain. A dot product of 0.5 gives 60 degrees and keeps the
        // ring's plane; 0.1 gives about 84 and takes the other one.
        const float degrees = std::acos(std::min(1.0f, std::fabs(ring.m_axis.Dot(rayDirection)))) * 180.0f / Pi;
        if (degrees > EdgeOnDegrees)
        {
            // Nearly parallel to the ring's plane, a ray would hit it far away, and tiny mouse
            // movements would make the hit leap. This plane faces the ray instead; the direction
            // of turn is still judged by the ring's axis.
            actionInternal.m_planeNormal = -rayDirection;
            actionInternal.m_planePoint = rayOrigin + rayDirection * rayIntersectionDistance;
        }
        // A press whose ray misses the plane starts from the plane's point.
        actionInternal.m_startWorldHitPosition = actionInternal.m_planePoint;
        Internal::CalculateRayPlaneIntersectingPoint(
            rayOrigin, rayDirection, actionInternal.m_planePoint, actionInternal.m_planeNormal, actionInternal.m_startWorldHitPosition);
        actionInternal.m_currentWorldHitPosition = actionInternal.m_startWorldHitPosition;
        return actionInternal;
    }

    AngularManipulator::Action AngularManipulator::CalculateManipulationDataAction(const Fixed& fixed, ActionInternal& actionInternal,
        const VQ::Transform& worldFromLocal, const VQ::Transform& localTransform, bool snapping, float angleStepDegrees,
        const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDirection, ViewportInteraction::KeyboardModifiers keyboardModifiers)
    {
        const RingFrame ring = CalculateRingFrame(fixed, worldFromLocal, localTransform);

        // Preset to the press point, which stands if the ray misses the plane; the step is then
        // measured to the direction of the press.
        VQ::Vector3 current = actionInternal.m_startWorldHitPosition;
        Internal::CalculateRayPlaneIntersectingPoint(rayOrigin, rayDirection, actionInternal.m_planePoint, actionInternal.m_planeNormal, current);

        const VQ::Vector3 currentDirection = (current - ring.m_centre).GetNormalizedSafe();
        const VQ::Vector3 previousDirection = (actionInternal.m_currentWorldHitPosition - ring.m_centre).GetNormalizedSafe();
        const VQ::Vector3 difference = (previousDirection - currentDirection).GetAbs();
        // Standing still must not let the angle drift.
        const bool still = difference.GetX() <= 0.001f && difference.GetY() <= 0.001f && difference.GetZ() <= 0.001f;
        // With the axis along Z, going from +X to +Y gives a cross product along +Z, so the turn
        // is positive; the reverse is negative.
        const float sign = still ? 0.0f : Sign(ring.m_axis.Dot(previousDirection.Cross(currentDirection)));
        // The clamp keeps acos from returning NaN, which would stay in the total for the rest of
        // the drag. The result lies between 0 and pi, so one event can report at most half a turn:
        // a sweep of 200 degrees between two events counts as -160.
        const float stepAngle = std::acos(std::max(-1.0f, std::min(1.0f, currentDirection.Dot(previousDirection))));
        const float delta = stepAngle * sign;
        actionInternal.m_currentWorldHitPosition = current;

        // A step of zero turns freely, which also avoids dividing by zero below.
        if (snapping && angleStepDegrees != 0.0f)
        {
            actionInternal.m_preSnapRotation += delta;
            const double step = std::fabs(static_cast<double>(angleStepDegrees)) * Pi / 180.0;
            const double preSnap = actionInternal.m_preSnapRotation;
            if (std::fabs(preSnap) >= step)
            {
                // All whole steps at once: a step finer than the angle's float resolution, taken one
                // at a time, would never come off it.
                const double released = std::copysign(std::floor(std::fabs(preSnap) / step) * step, preSnap);
                actionInternal.m_preSnapRotation = static_cast<float>(preSnap - released);
                actionInternal.m_rotation = static_cast<float>(actionInternal.m_rotation + released);
            }
        }
        else
        {
            actionInternal.m_rotation += delta;
        }

        Action action;
        action.m_fixed = fixed;
        action.m_start.m_space = actionInternal.m_worldFromLocal.GetRotation().GetNormalized();
        action.m_start.m_rotation = actionInternal.m_localTransform.GetRotation().GetNormalized();
        action.m_start.m_worldHitPosition = actionInternal.m_startWorldHitPosition;
        // A quaternion holds the half angle: 90 degrees about Z becomes (0, 0, 0.707, 0.707).
        const float half = actionInternal.m_rotation * 0.5f;
        action.m_current.m_deltaAngle = actionInternal.m_rotation;
        // The axis need not be of unit length: scaled by it, the quaternion would turn by another angle than the one reported.
        action.m_current.m_delta =
            VQ::Quaternion::CreateFromVector3AndValue(fixed.m_axis.GetNormalizedSafe() * std::sin(half), std::cos(half)).GetNormalized();
        action.m_current.m_worldHitPosition = current;
        action.m_modifiers = keyboardModifiers;
        return action;
    }

    // Changes the drag state, so it must run once per event. It uses the transforms stored at the
    // press, so a callback that moves the manipulator does not shift the centre under the drag.
    // Snapping is read afresh, so switching it takes effect at the next event.
    AngularManipulator::Action AngularManipulator::AdvanceAction(const ViewportInteraction::MouseInteraction& interaction)
    {
        const int viewportId = interaction.m_interactionId.m_viewportId;
        return CalculateManipulationDataAction(m_fixed, m_actionInternal, m_actionInternal.m_worldFromLocal, m_actionInternal.m_localTransform,
            AngleSnapping(viewportId), AngleStep(viewportId), interaction.m_mousePick.m_rayOrigin, interaction.m_mousePick.m_rayDirection,
            interaction.m_keyboardModifiers);
    }

    void AngularManipulator::OnLeftMouseDownImpl(const ViewportInteraction::MouseInteraction& interaction, float rayIntersectionDistance)
    {
        VQ::Transform space = GetSpace();
        // A scale left in would stretch the local offset and so shift the ring's centre.
        space.SetUniformScale(1.0f);
        VQ::Transform local = GetLocalTransform();
        local.SetUniformScale(1.0f);
        // Replacing the whole state also clears the total and the unreleased remainder of the
        // previous drag.
        m_actionInternal = CalculateManipulationDataStart(
            m_fixed, space, local, interaction.m_mousePick.m_rayOrigin, interaction.m_mousePick.m_rayDirection, rayIntersectionDistance);
        // Each callback runs from a copy: it may install another in its place while it runs.
        if (const MouseActionCallback callback = m_onLeftMouseDownCallback)
        {
            // The same ray meets the same plane again, so this first action reports an angle of
            // zero.
            callback(AdvanceAction(interaction));
        }
    }

    // Without a move callback the state does not advance, and the next event that has one measures
    // from the last recorded hit.
    void AngularManipulator::OnMouseMoveImpl(const ViewportInteraction::MouseInteraction& interaction)
    {
        if (const MouseActionCallback callback = m_onMouseMoveCallback)
        {
            callback(AdvanceAction(interaction));
        }
    }

    // The release is a step of its own, so its action can carry a larger or smaller angle than the
    // last move did. The state is left as it is until the next press overwrites it.
    void AngularManipulator::OnLeftMouseUpImpl(const ViewportInteraction::MouseInteraction& interaction)
    {
        if (const MouseActionCallback callback = m_onLeftMouseUpCallback)
        {
            callback(AdvanceAction(interaction));
        }
    }

    ManipulatorState AngularManipulator::CalculateManipulatorState() const
    {
        ManipulatorState state;
        state.m_worldFromLocal = ApplySpace(GetLocalTransform());
        state.m_nonUniformScale = GetNonUniformScale();
        state.m_mouseOver = MouseOver();
        return state;
    }

    void AngularManipulator::Draw(const ManipulatorManagerState& managerState, VqFramework::DebugDisplayRequests& debugDisplay,
        const VqFramework::CameraState& cameraState, const ViewportInteraction::MouseInteraction& mouseInteraction)
    {
        if (m_manipulatorView)
        {
            m_manipulatorView->Draw(GetManipulatorManagerId(), managerState, GetManipulatorId(), CalculateManipulatorState(), debugDisplay,
                cameraState, mouseInteraction);
        }
    }

    void AngularManipulator::InvalidateImpl()
    {
        if (m_manipulatorView)
        {
            m_manipulatorView->Invalidate(GetManipulatorManagerId());
        }
    }

    void AngularManipulator::SetBoundsDirtyImpl()
    {
        if (m_manipulatorView)
        {
            m_manipulatorView->SetBoundDirty(GetManipulatorManagerId());
        }
    }
} // namespace VqToolsFramework
