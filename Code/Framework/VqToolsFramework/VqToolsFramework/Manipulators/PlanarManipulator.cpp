/*
 * Turns mouse rays into an offset within a plane. The press stores its hit in m_startInternal, and
 * CalculateAction measures the offset from that stored hit for every callback and for the debug
 * drawing, so rounding and snapping never build up from event to event. The static functions take
 * all they need as arguments and work in local space. Hit points there still contain the
 * non-uniform scale, while the reported offset has it divided out.
 */
#include <VqToolsFramework/Manipulators/PlanarManipulator.h>

#include <VqToolsFramework/Manipulators/ManipulatorSnapping.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>

namespace VqToolsFramework
{
    namespace
    {
        //! The rotated unit direction of an axis or normal. One the owner's data made infinite or not a number spans
        //! nothing, as a zero axis does: it moves nothing, instead of turning the whole offset into not a number.
        VQ::Vector3 DirectionOf(const VQ::Quaternion& rotation, const VQ::Vector3& axis)
        {
            // The result is a unit vector or zero, so the length given to SetAxes doesn't affect
            // the direction: unrotated, (0, 2, 0) and (0, 1, 0) both give (0, 1, 0).
            const VQ::Vector3 direction = rotation.TransformVector(axis).GetNormalizedSafe();
            return direction.IsFinite() ? direction : VQ::Vector3::CreateZero();
        }
    } // namespace

    VQStd::shared_ptr<PlanarManipulator> PlanarManipulator::MakeShared(const VQ::Transform& worldFromLocal)
    {
        // The constructor is protected, which make_shared can't reach, so the object is created
        // with new inside a member.
        return VQStd::shared_ptr<PlanarManipulator>(new PlanarManipulator(worldFromLocal));
    }

    PlanarManipulator::PlanarManipulator(const VQ::Transform& worldFromLocal)
    {
        SetSpace(worldFromLocal);
        EnableLeftMouseDownImpl();
    }

    void PlanarManipulator::SetAxes(const VQ::Vector3& axis1, const VQ::Vector3& axis2)
    {
        m_fixed.m_axis1 = axis1;
        m_fixed.m_axis2 = axis2;
        // Derived here so that it can't drift from the axes. Their order sets its sign: X then Y
        // gives (0, 0, 1), Y then X gives (0, 0, -1).
        m_fixed.m_normal = axis1.Cross(axis2);
    }

    PlanarManipulator::StartInternal PlanarManipulator::CalculateManipulationDataStart(const Fixed& fixed, const VQ::Transform& worldFromLocal,
        const VQ::Vector3& nonUniformScale, const VQ::Transform& localTransform, const ViewportInteraction::MouseInteraction& interaction,
        float intersectionDistance)
    {
        const ManipulatorInteraction local = BuildManipulatorInteraction(
            worldFromLocal, nonUniformScale, interaction.m_mousePick.m_rayOrigin, interaction.m_mousePick.m_rayDirection);
        const VQ::Vector3 normal = DirectionOf(localTransform.GetRotation(), fixed.m_normal);

        StartInternal start;
        start.m_localPosition = localTransform.GetTranslation();
        // Gives the hit a defined value in case the intersection below writes none. The
        // translation is multiplied by the scale because hit points are kept in scaled local
        // space.
        start.m_localHitPosition = nonUniformScale * localTransform.GetTranslation();
        // The plane passes through the picked point on the ray, not through the manipulator's
        // origin. With origin (0, 0, 10), direction (0, 0, -1), distance 4 and normal Z, the plane
        // lies at z = 6 and the hit is (0, 0, 6).
        Internal::CalculateRayPlaneIntersectingPoint(local.m_localOrigin, local.m_localDirection,
            local.m_localOrigin + local.m_localDirection * intersectionDistance, normal, start.m_localHitPosition);
        return start;
    }

    PlanarManipulator::Action PlanarManipulator::CalculateManipulationDataAction(const Fixed& fixed, const StartInternal& startInternal,
        const VQ::Transform& worldFromLocal, const VQ::Vector3& nonUniformScale, const VQ::Transform& localTransform,
        const GridSnapParameters& gridSnapParams, const ViewportInteraction::MouseInteraction& interaction)
    {
        const ManipulatorInteraction local = BuildManipulatorInteraction(
            worldFromLocal, nonUniformScale, interaction.m_mousePick.m_rayOrigin, interaction.m_mousePick.m_rayDirection);
        const VQ::Quaternion& rotation = localTransform.GetRotation();
        const VQ::Vector3 normal = DirectionOf(rotation, fixed.m_normal);

        // Starting from the pressed point means that a ray which yields no intersection counts as
        // no movement, not as a jump.
        VQ::Vector3 hit = startInternal.m_localHitPosition;
        // The plane is anchored at the recorded hit, so a callback that moves the manipulator
        // during the drag doesn't shift the plane under the mouse.
        Internal::CalculateRayPlaneIntersectingPoint(local.m_localOrigin, local.m_localDirection, startInternal.m_localHitPosition, normal, hit);
        hit = Internal::TryConstrainHitPositionToView(hit, startInternal.m_localHitPosition, worldFromLocal.GetInverse(),
            GetCameraState(interaction.m_interactionId.m_viewportId));

        const VQ::Vector3 axis1 = DirectionOf(rotation, fixed.m_axis1);
        const VQ::Vector3 axis2 = DirectionOf(rotation, fixed.m_axis2);
        // Takes the scale out of the movement: with scale (2, 1, 1), a hit difference of (4, 3, 0)
        // becomes (2, 3, 0).
        const VQ::Vector3 moved = DivideOrZero(hit - startInternal.m_localHitPosition, nonUniformScale);
        // Keeps only the parts along the two axes. Adding the projections gives the true in-plane
        // movement only if the axes are perpendicular; otherwise the shared part is counted twice.
        VQ::Vector3 offset = axis1 * moved.Dot(axis1) + axis2 * moved.Dot(axis2);

        if (gridSnapParams.m_gridSnap)
        {
            // Each axis snaps to its own step; an axis without a step keeps its unsnapped part.
            const auto snapAlong = [&](const VQ::Vector3& axis, const VQ::Vector3& fixedAxis) {
                // Converts the grid size to local units. The unrotated axis picks the matching
                // scale component: axis X, inverse scales (0.5, 1, 1) and 0.5, and grid size 1
                // give a step of 0.25.
                const float step = fixedAxis.Dot(local.m_inverseNonUniformScale) * local.m_inverseScale * gridSnapParams.m_gridSize;
                return step != 0.0f ? CalculateSnappedAmount(offset, axis, step) : axis * offset.Dot(axis);
            };
            // The lambda reads offset by reference, but the assignment happens after both calls,
            // so both axes snap from the same unsnapped value.
            offset = snapAlong(axis1, fixed.m_axis1) + snapAlong(axis2, fixed.m_axis2);
        }

        Action action;
        action.m_fixed = fixed;
        action.m_start = startInternal;
        action.m_current.m_localOffset = offset;
        action.m_modifiers = interaction.m_keyboardModifiers;
        return action;
    }

    // Relies on the start stored by the last press. Grid settings are read anew for the event's
    // viewport, so a change of snapping during a drag applies from the next event.
    PlanarManipulator::Action PlanarManipulator::CalculateAction(const ViewportInteraction::MouseInteraction& interaction) const
    {
        // Only the local rotation matters to the offset.
        VQ::Transform localTransform = GetLocalTransform();
        localTransform.SetUniformScale(1.0f);
        return CalculateManipulationDataAction(m_fixed, m_startInternal, GetSpace(), GetNonUniformScale(), localTransform,
            GridSnapSettings(interaction.m_interactionId.m_viewportId), interaction);
    }

    void PlanarManipulator::OnLeftMouseDownImpl(const ViewportInteraction::MouseInteraction& interaction, float rayIntersectionDistance)
    {
        // Stored before the callback check, because CalculateAction reads it and later events need
        // it even if no press callback is installed.
        m_startInternal =
            CalculateManipulationDataStart(m_fixed, GetSpace(), GetNonUniformScale(), GetLocalTransform(), interaction, rayIntersectionDistance);
        // Each callback runs from a copy: it may install another in its place while it runs.
        if (const MouseActionCallback callback = m_onLeftMouseDownCallback)
        {
            callback(CalculateAction(interaction));
        }
    }

    void PlanarManipulator::OnMouseMoveImpl(const ViewportInteraction::MouseInteraction& interaction)
    {
        if (const MouseActionCallback callback = m_onMouseMoveCallback)
        {
            callback(CalculateAction(interaction));
        }
    }

    void PlanarManipulator::OnLeftMouseUpImpl(const ViewportInteraction::MouseInteraction& interaction)
    {
        // The offset is worked out from the release itself, so the last action is right even if no
        // move came before it.
        if (const MouseActionCallback callback = m_onLeftMouseUpCallback)
        {
            callback(CalculateAction(interaction));
        }
    }

    void PlanarManipulator::Draw(const ManipulatorManagerState& managerState, VqFramework::DebugDisplayRequests& debugDisplay,
        const VqFramework::CameraState& cameraState, const ViewportInteraction::MouseInteraction& mouseInteraction)
    {
        if (ed_manipulatorDrawDebug)
        {
            // The recorded hit describes the current drag only while one is running.
            if (PerformingAction())
            {
                const Action action = CalculateAction(mouseInteraction);
                // The start hit is already scaled but the offset isn't, so only the offset is
                // multiplied: start (2, 0, 0), scale (2, 1, 1) and offset (3, 0, 0) give (8, 0,
                // 0).
                DrawTransformAxes(debugDisplay,
                    GetSpace() *
                        VQ::Transform::CreateTranslation(action.m_start.m_localHitPosition + GetNonUniformScale() * action.m_current.m_localOffset));
            }
            VQ::Transform scaledLocal = GetLocalTransform();
            // The transform has only a uniform scale, so the non-uniform one is applied to the
            // translation by hand.
            scaledLocal.SetTranslation(GetNonUniformScale() * scaledLocal.GetTranslation());
            const VQ::Transform combined = GetSpace() * scaledLocal;
            DrawTransformAxes(debugDisplay, combined);
            const VQ::Quaternion& rotation = GetLocalTransform().GetRotation();
            DrawAxis(debugDisplay, combined.GetTranslation(), rotation.TransformVector(m_fixed.m_axis1).GetNormalizedSafe());
            DrawAxis(debugDisplay, combined.GetTranslation(), rotation.TransformVector(m_fixed.m_axis2).GetNormalizedSafe());
        }

        ManipulatorState state;
        state.m_worldFromLocal = ApplySpace(GetLocalTransform());
        state.m_nonUniformScale = GetNonUniformScale();
        state.m_mouseOver = MouseOver();
        DrawManipulatorViews(m_manipulatorViews, GetManipulatorManagerId(), managerState, GetManipulatorId(), state, debugDisplay, cameraState,
            mouseInteraction);
    }

    void PlanarManipulator::InvalidateImpl()
    {
        InvalidateManipulatorViews(m_manipulatorViews, GetManipulatorManagerId());
    }

    void PlanarManipulator::SetBoundsDirtyImpl()
    {
        SetManipulatorViewsBoundDirty(m_manipulatorViews, GetManipulatorManagerId());
    }
} // namespace VqToolsFramework
