/*
 * Turns mouse movement into an offset along one axis, for moving or scaling. The press fixes a
 * plane through the axis and records where the ray met it; each later event meets that same plane
 * again and measures from the recorded hit, so offsets are totals since the press and do not build
 * up errors. Hit positions carry the non-uniform scale, while the position offset handed to
 * callbacks does not. A press must come before any other action, because CalculateAction reads the
 * start data stored there.
 */
#include <VqToolsFramework/Manipulators/LinearManipulator.h>

#include <VqToolsFramework/Manipulators/ManipulatorSnapping.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>

#include <cmath>

namespace VqToolsFramework
{
    GridSnapParameters GridSnapSettings(VqFramework::ViewportId viewportId)
    {
        // Both values start at off and zero, so a viewport that does not answer gets no snapping.
        bool snapping = false;
        ViewportInteraction::ViewportSettingsRequestBus::EventResult(
            snapping, viewportId, &ViewportInteraction::ViewportSettingsRequests::GridSnappingEnabled);
        float gridSize = 0.0f;
        ViewportInteraction::ViewportSettingsRequestBus::EventResult(gridSize, viewportId, &ViewportInteraction::ViewportSettingsRequests::GridSize);
        GridSnapParameters parameters;
        // The size is passed on even when snapping ends up off, so callers have to look at
        // m_gridSnap. A size of 0.5 can snap, while 0.01 itself cannot because the comparison is
        // strict.
        parameters.m_gridSize = gridSize;
        // An infinite grid has no step to snap to, as one too fine has none worth snapping to.
        parameters.m_gridSnap = snapping && std::fabs(gridSize) > 0.01f && std::isfinite(gridSize);
        return parameters;
    }

    void DrawAxis(VqFramework::DebugDisplayRequests& debugDisplay, const VQ::Vector3& position, const VQ::Vector3& direction)
    {
        debugDisplay.SetLineWidth(4.0f);
        debugDisplay.SetColor(VQ::Color(1.0f, 1.0f, 0.0f, 1.0f));
        // The length of direction is the length of the line; callers pass a unit vector to get a
        // line of one unit.
        debugDisplay.DrawLine(position, position + direction);
        // The width is display state that would carry over to later lines, so it is put to 1 here.
        debugDisplay.SetLineWidth(1.0f);
    }

    LinearManipulator::StartData CalculateLinearManipulationDataStart(const LinearManipulator::Fixed& fixed, const VQ::Transform& worldFromLocal,
        const VQ::Vector3& nonUniformScale, const VQ::Transform& localTransform, const ViewportInteraction::MouseInteraction& interaction,
        float intersectionDistance, const VqFramework::CameraState& cameraState)
    {
        // The ray is brought into local space first, as the axis, the plane and the hit are all
        // expressed there.
        const ManipulatorInteraction local = BuildManipulatorInteraction(
            worldFromLocal, nonUniformScale, interaction.m_mousePick.m_rayOrigin, interaction.m_mousePick.m_rayDirection);
        // Follows the handle's own rotation: a fixed axis of X under a 90 degree turn about Z
        // becomes Y.
        const VQ::Vector3 axis = localTransform.GetRotation().TransformVector(fixed.m_axis).GetNormalizedSafe();
        // The plane holds the axis and faces the ray as squarely as it can.
        const VQ::Vector3 normal = local.m_localDirection.Cross(axis).Cross(axis).GetNormalizedSafe();

        // A preset that stands if the intersection below writes nothing, as may happen when the
        // ray runs along the axis and the cross products above vanish.
        VQ::Vector3 hit = nonUniformScale * localTransform.GetTranslation();
        const VQ::Vector3 pointOnPlane = local.m_localOrigin + local.m_localDirection * intersectionDistance;
        Internal::CalculateRayPlaneIntersectingPoint(local.m_localOrigin, local.m_localDirection, pointOnPlane, normal, hit);

        const VQ::Vector3 worldPosition = worldFromLocal.TransformPoint(localTransform.GetTranslation());

        LinearManipulator::StartData startData;
        startData.first.m_localNormal = normal;
        // Kept from the press, so the scale offset does not change its rate if the view changes
        // during the drag. A multiplier of 4 is stored as 0.25; a multiplier of 0 is stored as 0
        // and avoids a division by zero.
        startData.first.m_inverseScreenToWorldMultiplier = ReciprocalOrZero(CalculateScreenToWorldMultiplier(worldPosition, cameraState));
        startData.second.m_localPosition = localTransform.GetTranslation();
        startData.second.m_localScale = VQ::Vector3(localTransform.GetUniformScale());
        startData.second.m_localHitPosition = hit;
        startData.second.m_localAxis = axis;
        // copysign gives 1 or -1 and never 0, so a hit exactly at the handle still belongs to one
        // side.
        startData.second.m_sign = std::copysign(1.0f, (hit - localTransform.GetTranslation()).Dot(axis));
        startData.second.m_screenPosition = interaction.m_mousePick.m_screenCoordinates;
        return startData;
    }

    // Works out the whole drag from the start data and the current ray alone, keeping nothing
    // between calls. The position offset is in the space of the local transform's translation,
    // while the scale offset is turned into the handle's own frame.
    LinearManipulator::Action CalculateLinearManipulationDataAction(const LinearManipulator::Fixed& fixed,
        const LinearManipulator::StartData& startData, const VQ::Transform& worldFromLocal, const VQ::Vector3& nonUniformScale,
        const VQ::Transform& localTransform, const GridSnapParameters& gridSnapParams, const ViewportInteraction::MouseInteraction& interaction)
    {
        const LinearManipulator::StartTransition& transition = startData.first;
        const LinearManipulator::Start& start = startData.second;
        const ManipulatorInteraction local = BuildManipulatorInteraction(
            worldFromLocal, nonUniformScale, interaction.m_mousePick.m_rayOrigin, interaction.m_mousePick.m_rayDirection);

        // Starting from the pressed point means that a ray which misses the plane yields no
        // movement.
        VQ::Vector3 hit = start.m_localHitPosition;
        // Uses the plane of the press, not one facing the current ray; a plane that turned with
        // the ray would make the hit drift while dragging.
        Internal::CalculateRayPlaneIntersectingPoint(
            local.m_localOrigin, local.m_localDirection, start.m_localHitPosition, transition.m_localNormal, hit);
        const VqFramework::CameraState cameraState = GetCameraState(interaction.m_interactionId.m_viewportId);
        hit = Internal::TryConstrainHitPositionToView(hit, start.m_localHitPosition, worldFromLocal.GetInverse(), cameraState);

        const VQ::Vector3 axis = localTransform.GetRotation().TransformVector(fixed.m_axis).GetNormalizedSafe();
        // Takes the scale out, then keeps only the part along the axis. A hit moved by (6,1,0)
        // with scale (2,1,1) and axis X becomes (3,1,0) and then the offset (3,0,0). A scale of 0
        // in some direction gives 0 there instead of an infinite value.
        const VQ::Vector3 unsnapped = axis * DivideOrZero(hit - start.m_localHitPosition, nonUniformScale).Dot(axis);
        // Converts the grid size to local units, so that steps match the grid in the world. Along
        // X with no non-uniform scale, a grid of 1 and an inverse scale of 0.5 give a local step
        // of 0.5.
        const float gridStep = gridSnapParams.m_gridSize * fixed.m_axis.Dot(local.m_inverseNonUniformScale) * local.m_inverseScale;
        // An axis at right angles to the inverse scale gives no step: such a drag stays unsnapped.
        const bool snap = gridSnapParams.m_gridSnap && gridStep != 0.0f;

        LinearManipulator::Action action;
        action.m_fixed = fixed;
        action.m_start = start;
        action.m_current.m_localPositionOffset = snap ? CalculateSnappedAmount(unsnapped, axis, gridStep) : unsnapped;

        // Built from the unsnapped offset, so snapping is applied once, after the conversion. With
        // a stored 0.25 and no non-uniform scale, a drag of 2 gives 0.5.
        VQ::Vector3 scaleOffset = unsnapped * transition.m_inverseScreenToWorldMultiplier * local.m_inverseNonUniformScale;
        if (snap)
        {
            scaleOffset = CalculateSnappedAmount(scaleOffset, axis, gridStep);
        }
        // The conjugate of a unit quaternion is its inverse, hence the normalizing. It undoes the
        // handle's rotation: with a 90 degree turn about Z, an offset of (0,0.5,0) becomes
        // (0.5,0,0), back on the fixed axis X.
        action.m_current.m_localScaleOffset = localTransform.GetRotation().GetNormalized().GetConjugate().TransformVector(scaleOffset);
        action.m_current.m_screenPosition = interaction.m_mousePick.m_screenCoordinates;
        action.m_modifiers = interaction.m_keyboardModifiers;
        action.m_viewportId = interaction.m_interactionId.m_viewportId;
        return action;
    }

    VQStd::shared_ptr<LinearManipulator> LinearManipulator::MakeShared(const VQ::Transform& worldFromLocal)
    {
        return VQStd::shared_ptr<LinearManipulator>(new LinearManipulator(worldFromLocal));
    }

    LinearManipulator::LinearManipulator(const VQ::Transform& worldFromLocal)
    {
        SetSpace(worldFromLocal);
        EnableLeftMouseDownImpl();
    }

    // The grid settings are read anew on each call, so switching snapping on or off during a drag
    // takes effect at the next event.
    LinearManipulator::Action LinearManipulator::CalculateAction(const ViewportInteraction::MouseInteraction& interaction) const
    {
        return CalculateLinearManipulationDataAction(m_fixed, m_startData, GetSpace(), GetNonUniformScale(), GetLocalTransform(),
            GridSnapSettings(interaction.m_interactionId.m_viewportId), interaction);
    }

    void LinearManipulator::OnLeftMouseDownImpl(const ViewportInteraction::MouseInteraction& interaction, float rayIntersectionDistance)
    {
        const VqFramework::CameraState cameraState = GetCameraState(interaction.m_interactionId.m_viewportId);
        // Has to be stored before the callback runs, since CalculateAction measures from it.
        m_startData = CalculateLinearManipulationDataStart(
            m_fixed, GetSpace(), GetNonUniformScale(), GetLocalTransform(), interaction, rayIntersectionDistance, cameraState);
        // Each callback runs from a copy: it may install another in its place while it runs.
        if (const MouseActionCallback callback = m_onLeftMouseDownCallback)
        {
            callback(CalculateAction(interaction));
        }
    }

    void LinearManipulator::OnMouseMoveImpl(const ViewportInteraction::MouseInteraction& interaction)
    {
        // The action is worked out only when there is a callback to receive it.
        if (const MouseActionCallback callback = m_onMouseMoveCallback)
        {
            callback(CalculateAction(interaction));
        }
    }

    void LinearManipulator::OnLeftMouseUpImpl(const ViewportInteraction::MouseInteraction& interaction)
    {
        if (const MouseActionCallback callback = m_onLeftMouseUpCallback)
        {
            callback(CalculateAction(interaction));
        }
    }

    void LinearManipulator::Draw(const ManipulatorManagerState& managerState, VqFramework::DebugDisplayRequests& debugDisplay,
        const VqFramework::CameraState& cameraState, const ViewportInteraction::MouseInteraction& mouseInteraction)
    {
        // The override replaces the rotation and sets the scale to 1 but keeps the position. It
        // reaches only the views; the drag goes on using the real local transform.
        const VQ::Transform viewTransform = m_drawOrientationOverridden
            ? VQ::Transform(GetLocalTransform().GetTranslation(), m_drawOrientationOverride, 1.0f)
            : GetLocalTransform();

        if (ed_manipulatorDrawDebug)
        {
            // Outside a drag the start data is left from an earlier press or was never set, so
            // there is no current action to show.
            if (PerformingAction())
            {
                const Action action = CalculateAction(mouseInteraction);
                // The hit position already carries the non-uniform scale and the offset does not,
                // so the offset is scaled before the two are added.
                DrawTransformAxes(debugDisplay,
                    GetSpace() *
                        VQ::Transform::CreateTranslation(
                            action.m_start.m_localHitPosition + GetNonUniformScale() * action.m_current.m_localPositionOffset));
            }
            VQ::Transform scaledLocal = GetLocalTransform();
            // The non-uniform scale moves the origin only; rotation and uniform scale stay as they
            // are.
            scaledLocal.SetTranslation(GetNonUniformScale() * scaledLocal.GetTranslation());
            const VQ::Transform combined = GetSpace() * scaledLocal;
            DrawTransformAxes(debugDisplay, combined);
            DrawAxis(debugDisplay, combined.GetTranslation(), combined.GetRotation().TransformVector(m_fixed.m_axis).GetNormalizedSafe());
        }

        ManipulatorState state;
        // The handle's position is already part of this transform, which is why the local position
        // below is zero.
        state.m_worldFromLocal = ApplySpace(viewTransform);
        state.m_nonUniformScale = GetNonUniformScale();
        state.m_localPosition = VQ::Vector3::CreateZero();
        state.m_mouseOver = MouseOver();
        DrawManipulatorViews(m_manipulatorViews, GetManipulatorManagerId(), managerState, GetManipulatorId(), state, debugDisplay, cameraState,
            mouseInteraction);
    }

    void LinearManipulator::InvalidateImpl()
    {
        InvalidateManipulatorViews(m_manipulatorViews, GetManipulatorManagerId());
    }

    void LinearManipulator::SetBoundsDirtyImpl()
    {
        SetManipulatorViewsBoundDirty(m_manipulatorViews, GetManipulatorManagerId());
    }
} // namespace VqToolsFramework
