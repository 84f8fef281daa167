/*
 * Turns each press, move and release into a surface point under the mouse and hands the owner an
 * offset in the handle's space. The press records the start in m_startInternal, and later moves
 * and the release are measured against it, so a press has to come first. FindSurfacePosition does
 * the scene query, while the two static functions do the arithmetic from their arguments alone.
 * The space is read afresh at every event, but the start position stays as it was at the press.
 */
#include <VqToolsFramework/Manipulators/SurfaceManipulator.h>

#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>

#include <cmath>

namespace VqToolsFramework
{
    namespace
    {
        // Length handed to the ray request at every cast, in world units.
        constexpr float SurfaceRayLength = 1000.0f;

        //! A space of scale 0 (or one whose inverse scale overflows, or no number) has no inverse: every world point
        //! flattens onto its origin, so no movement is possible in it.
        bool Invertible(const VQ::Transform& worldFromLocal)
        {
            const float scale = worldFromLocal.GetUniformScale();
            // Both tests are needed. Scale 0 is finite but its reciprocal is infinite, and so is
            // that of 1e-39, which exceeds the float range; an infinite scale has the finite
            // reciprocal 0 and is caught by the first test. A NaN fails at once.
            return std::isfinite(scale) && std::isfinite(1.0f / scale);
        }
    } // namespace

    VQStd::shared_ptr<SurfaceManipulator> SurfaceManipulator::MakeShared(const VQ::Transform& worldFromLocal)
    {
        return VQStd::shared_ptr<SurfaceManipulator>(new SurfaceManipulator(worldFromLocal));
    }

    // The default function names no entities, so nothing is skipped until the owner installs
    // another. It also keeps the member from ever being empty, which FindSurfacePosition relies on
    // when it calls it untested.
    SurfaceManipulator::SurfaceManipulator(const VQ::Transform& worldFromLocal)
        : m_entityIdsToIgnoreFn([](const ViewportInteraction::MouseInteraction&) { return VQStd::unordered_set<VQ::EntityId>(); })
    {
        m_rayRequest.m_handlerFlag = true;
        SetSpace(worldFromLocal);
        EnableLeftMouseDownImpl();
    }

    void SurfaceManipulator::InstallEntityIdsToIgnoreFn(EntityIdsToIgnoreFn entityIdsToIgnoreFn)
    {
        if (entityIdsToIgnoreFn)
        {
            m_entityIdsToIgnoreFn = std::move(entityIdsToIgnoreFn);
        }
    }

    SurfaceManipulator::StartInternal SurfaceManipulator::CalculateManipulationDataStart(
        const VQ::Transform& worldFromLocal, const VQ::Vector3& worldSurfacePosition, const VQ::Vector3& localStartPosition, bool, float, int)
    {
        StartInternal start;
        start.m_localPosition = localStartPosition;
        // In a space with no inverse the hit stays at zero. The start position is still kept, and
        // that is what the action measures from.
        if (Invertible(worldFromLocal))
        {
            start.m_localHitPosition = worldFromLocal.GetInverse().TransformPoint(worldSurfacePosition);
        }
        return start;
    }

    SurfaceManipulator::Action SurfaceManipulator::CalculateManipulationDataAction(const StartInternal& startInternal,
        const VQ::Transform& worldFromLocal, const VQ::Vector3& worldSurfacePosition, bool, float,
        ViewportInteraction::KeyboardModifiers keyboardModifiers, int)
    {
        Action action;
        action.m_start.m_localPosition = startInternal.m_localPosition;
        // With no inverse the offset stays zero, so the owner's object keeps its place instead of
        // receiving infinite or undefined coordinates.
        if (Invertible(worldFromLocal))
        {
            // The offset runs from the start position, not from the point hit at the press, so the
            // press itself can already report a movement. With translation (10, 0, 0), scale 2 and
            // no rotation, a surface point at (16, 0, 0) is (3, 0, 0) locally; from a start of (1,
            // 0, 0) the offset is (2, 0, 0).
            action.m_current.m_localOffset = worldFromLocal.GetInverse().TransformPoint(worldSurfacePosition) - startInternal.m_localPosition;
        }
        action.m_modifiers = keyboardModifiers;
        return action;
    }

    VQ::Vector3 SurfaceManipulator::FindSurfacePosition(const ViewportInteraction::MouseInteraction& interaction)
    {
        // Asked from a copy, as the callbacks are: the owner may install another function while this one answers.
        const EntityIdsToIgnoreFn entityIdsToIgnoreFn = m_entityIdsToIgnoreFn;
        // Asked again at every cast, so the set may change during a drag. An owner moving an
        // entity should name it here, or the ray can hit the very thing being dragged.
        m_rayRequest.m_excludedEntities = entityIdsToIgnoreFn(interaction);
        const ViewportInteraction::ProjectedViewportRay ray = ViewportInteraction::ViewportScreenToWorldRay(
            interaction.m_interactionId.m_viewportId, interaction.m_mousePick.m_screenCoordinates);
        // The request is a member reused between casts, so it must be aimed at the current ray
        // before the query; otherwise the query would use the previous one.
        RefreshRayRequest(m_rayRequest, ray, SurfaceRayLength);
        return FindClosestPickIntersection(m_rayRequest, GetDefaultEntityPlacementDistance());
    }

    void SurfaceManipulator::OnLeftMouseDownImpl(const ViewportInteraction::MouseInteraction& interaction, float)
    {
        // Copied before the cast, which runs the owner's ignore function: the start and the action
        // below then use one and the same space even if that function changes it.
        const VQ::Transform space = GetSpace();
        const VQ::Vector3 surface = FindSurfacePosition(interaction);
        // Stored even when no press callback is installed, because moves and the release need it.
        m_startInternal = CalculateManipulationDataStart(space, surface, GetLocalPosition(), false, 0.0f, interaction.m_interactionId.m_viewportId);
        // Each callback runs from a copy: it may install another in its place while it runs.
        if (const MouseActionCallback callback = m_onLeftMouseDownCallback)
        {
            callback(CalculateManipulationDataAction(
                m_startInternal, space, surface, false, 0.0f, interaction.m_keyboardModifiers, interaction.m_interactionId.m_viewportId));
        }
    }

    void SurfaceManipulator::OnMouseMoveImpl(const ViewportInteraction::MouseInteraction& interaction)
    {
        // The ray is cast only if a callback is there to receive the result, so unheard moves cost
        // no scene query.
        if (const MouseActionCallback callback = m_onMouseMoveCallback)
        {
            const VQ::Vector3 surface = FindSurfacePosition(interaction);
            // The offset is the total since the press, not the step since the last move. From a
            // start of 1, surface points at 3 and then 4 give offsets 2 and 3; the owner sets
            // start plus offset, as adding each offset to the current position would end at 6.
            callback(CalculateManipulationDataAction(
                m_startInternal, GetSpace(), surface, false, 0.0f, interaction.m_keyboardModifiers, interaction.m_interactionId.m_viewportId));
        }
    }

    void SurfaceManipulator::OnLeftMouseUpImpl(const ViewportInteraction::MouseInteraction& interaction)
    {
        if (const MouseActionCallback callback = m_onLeftMouseUpCallback)
        {
            // The release casts its own ray: an owner listening to no moves still drops the point where the mouse was let go.
            const VQ::Vector3 surface = FindSurfacePosition(interaction);
            callback(CalculateManipulationDataAction(
                m_startInternal, GetSpace(), surface, false, 0.0f, interaction.m_keyboardModifiers, interaction.m_interactionId.m_viewportId));
        }
    }

    void SurfaceManipulator::Draw(const ManipulatorManagerState& managerState, VqFramework::DebugDisplayRequests& debugDisplay,
        const VqFramework::CameraState& cameraState, const ViewportInteraction::MouseInteraction& mouseInteraction)
    {
        // The view is optional: without one nothing is drawn, and the invalidate and dirty calls
        // below do nothing.
        if (!m_manipulatorView)
        {
            return;
        }
        ManipulatorState state;
        state.m_worldFromLocal = GetSpace();
        state.m_nonUniformScale = GetNonUniformScale();
        // Read at every draw, so the ball follows once a callback has set a new local position; no
        // handler here sets it.
        state.m_localPosition = GetLocalPosition();
        state.m_mouseOver = MouseOver();
        m_manipulatorView->Draw(GetManipulatorManagerId(), managerState, GetManipulatorId(), state, debugDisplay, cameraState, mouseInteraction);
    }

    void SurfaceManipulator::InvalidateImpl()
    {
        if (m_manipulatorView)
        {
            m_manipulatorView->Invalidate(GetManipulatorManagerId());
        }
    }

    void SurfaceManipulator::SetBoundsDirtyImpl()
    {
        if (m_manipulatorView)
        {
            m_manipulatorView->SetBoundDirty(GetManipulatorManagerId());
        }
    }
} // namespace VqToolsFramework
