/*
 * Finds the point of a spline nearest the mouse ray and uses that one query for the hover ball,
 * the press callback and the release callback, so that what is shown and what is reported agree.
 * Draw follows the keyboard modifiers and lets the view draw only while insertion is on; the view
 * then refreshes the pick bound and places the ball. SplineHoverSelection puts the parts together
 * and turns a release into a vertex insertion. The spline must be set on the manipulator before
 * the view is created, because the view copies the weak pointer at that moment.
 */
#include <VqToolsFramework/Manipulators/SplineSelectionManipulator.h>

#include <VqToolsFramework/Manipulators/ManipulatorSnapping.h>
#include <VqToolsFramework/Manipulators/VertexContainerEditing.h>

namespace VqToolsFramework
{
    namespace
    {
        // Size of the hover ball before view scaling: where the view scale is 3, the ball is drawn
        // with 0.3.
        constexpr float HoverBallScale = 0.1f;
    } // namespace

    SplineSelectionManipulator::Action CalculateManipulationDataAction(const VQ::Transform& worldFromLocal, const VQ::Vector3& rayOrigin,
        const VQ::Vector3& rayDirection, const VQStd::weak_ptr<const VQ::Spline>& spline)
    {
        SplineSelectionManipulator::Action action;
        // The lock is held to the end of the function, so the spline cannot be destroyed between
        // finding the address and reading its position.
        const auto locked = spline.lock();
        if (!locked)
        {
            // The default action carries a zero position, which looks like a real hit at the local
            // origin. Callers that act on the result have to test the spline first, as both mouse
            // handlers do.
            return action;
        }
        // The conjugate equals the inverse only for a unit quaternion, so the space's rotation
        // must be normalised.
        const VQ::Quaternion inverseRotation = worldFromLocal.GetRotation().GetConjugate();
        // The transform is undone from the outside in: translation, then rotation, then uniform
        // scale. With translation (10, 0, 0), no rotation and scale 2, a ray origin at (14, 0, 0)
        // becomes (2, 0, 0).
        const VQ::Vector3 localOrigin =
            inverseRotation.TransformVector(rayOrigin - worldFromLocal.GetTranslation()) * ReciprocalOrZero(worldFromLocal.GetUniformScale());
        // A direction is only rotated: translation does not apply to it and a positive uniform
        // scale would change its length but not where it points.
        const VQ::Vector3 localDirection = inverseRotation.TransformVector(rayDirection);
        action.m_splineAddress = locked->GetNearestAddressRay(localOrigin, localDirection).m_splineAddress;
        // The position is read back from the address, so the two fields always describe the same
        // point of the spline.
        action.m_localHitPosition = locked->GetPosition(action.m_splineAddress);
        return action;
    }

    VQStd::shared_ptr<SplineSelectionManipulator> SplineSelectionManipulator::MakeShared()
    {
        return VQStd::shared_ptr<SplineSelectionManipulator>(new SplineSelectionManipulator());
    }

    SplineSelectionManipulator::SplineSelectionManipulator()
    {
        EnableLeftMouseDownImpl();
    }

    SplineSelectionManipulator::~SplineSelectionManipulator() = default;

    // A press counts only with Ctrl held. SplineHoverSelection installs no press callback, so a
    // press alone inserts nothing.
    void SplineSelectionManipulator::OnLeftMouseDownImpl(const ViewportInteraction::MouseInteraction& interaction, float)
    {
        // Each callback runs from a copy: it may install another in its place while it runs.
        const MouseActionCallback callback = interaction.m_keyboardModifiers.Ctrl() && !m_spline.expired() ? m_onLeftMouseDownCallback : nullptr;
        if (callback)
        {
            callback(CalculateManipulationDataAction(
                GetSpace(), interaction.m_mousePick.m_rayOrigin, interaction.m_mousePick.m_rayDirection, m_spline));
        }
    }

    // Unlike the press, the release does not test Ctrl itself: it asks only whether the mouse is
    // still over the handle and the spline still exists.
    void SplineSelectionManipulator::OnLeftMouseUpImpl(const ViewportInteraction::MouseInteraction& interaction)
    {
        // A spline gone since the press has no point to report: the default action would place a vertex at the origin.
        const MouseActionCallback callback = MouseOver() && !m_spline.expired() ? m_onLeftMouseUpCallback : nullptr;
        if (callback)
        {
            callback(CalculateManipulationDataAction(
                GetSpace(), interaction.m_mousePick.m_rayOrigin, interaction.m_mousePick.m_rayDirection, m_spline));
        }
    }

    void SplineSelectionManipulator::Draw(const ManipulatorManagerState& managerState, VqFramework::DebugDisplayRequests& debugDisplay,
        const VqFramework::CameraState& cameraState, const ViewportInteraction::MouseInteraction& mouseInteraction)
    {
        // The refresh stands first in the condition so that it runs at every draw, even with no
        // view set; swapping the two tests would let the stored modifiers go stale. While it
        // returns false the view is not drawn, so its bound is not refreshed either.
        if (!RefreshInsertionModifiers(*this, m_keyboardModifiers, mouseInteraction.m_keyboardModifiers) || !m_manipulatorView)
        {
            return;
        }
        // This manipulator's space has no local position, so that field of the state keeps its
        // default.
        ManipulatorState state;
        state.m_worldFromLocal = GetSpace();
        state.m_nonUniformScale = GetNonUniformScale();
        state.m_mouseOver = MouseOver();
        m_manipulatorView->Draw(GetManipulatorManagerId(), managerState, GetManipulatorId(), state, debugDisplay, cameraState, mouseInteraction);
    }

    void SplineSelectionManipulator::InvalidateImpl()
    {
        if (m_manipulatorView)
        {
            m_manipulatorView->Invalidate(GetManipulatorManagerId());
        }
    }

    void SplineSelectionManipulator::SetBoundsDirtyImpl()
    {
        if (m_manipulatorView)
        {
            m_manipulatorView->SetBoundDirty(GetManipulatorManagerId());
        }
    }

    void ManipulatorViewSplineSelect::Draw(ManipulatorManagerId managerId, const ManipulatorManagerState&, ManipulatorId manipulatorId,
        const ManipulatorState& manipulatorState, VqFramework::DebugDisplayRequests& debugDisplay, const VqFramework::CameraState& cameraState,
        const ViewportInteraction::MouseInteraction& mouseInteraction)
    {
        // One scale, taken at the handle's position, serves the whole spline, so the bound has the
        // same width along its length. A width of 0.05 at view scale 2 gives a bound of 0.1.
        const float viewScale =
            ManipulatorViewScaleMultiplier(manipulatorState.m_worldFromLocal.TransformPoint(manipulatorState.m_localPosition), cameraState);
        Picking::BoundShapeSpline bound;
        bound.m_spline = m_spline;
        bound.m_transform = manipulatorState.m_worldFromLocal;
        bound.m_width = m_width * viewScale;

        if (manipulatorState.m_mouseOver)
        {
            // The same query that the release runs, so the ball marks the very point where the
            // vertex would be inserted.
            const SplineSelectionManipulator::Action action = CalculateManipulationDataAction(manipulatorState.m_worldFromLocal,
                mouseInteraction.m_mousePick.m_rayOrigin, mouseInteraction.m_mousePick.m_rayDirection, m_spline);
            const VQ::Vector3 worldHit = manipulatorState.m_worldFromLocal.TransformPoint(action.m_localHitPosition);
            debugDisplay.SetColor(m_color);
            // The ball is scaled at the hit itself rather than with the bound's scale, since on a
            // long spline the hit can be much nearer to or farther from the camera than the
            // handle's position.
            debugDisplay.DrawBall(worldHit, ManipulatorViewScaleMultiplier(worldHit, cameraState) * HoverBallScale, false);
        }
        // Refreshed whether hovered or not: the spline must have a bound before the mouse can be
        // found over it.
        RefreshBoundInternal(managerId, manipulatorId, bound);
    }

    // The view gets its own weak copy of the spline. A later SetSpline on the manipulator does not
    // reach it, so a new view is needed then.
    VQStd::unique_ptr<ManipulatorViewSplineSelect> CreateManipulatorViewSplineSelect(
        const SplineSelectionManipulator& splineManipulator, const VQ::Color& color, float width)
    {
        auto view = VQStd::make_unique<ManipulatorViewSplineSelect>();
        view->m_spline = splineManipulator.GetSpline();
        view->m_color = color;
        view->m_width = width;
        return view;
    }

    SplineHoverSelection::SplineHoverSelection(
        const VQ::EntityComponentIdPair& entityComponentIdPair, ManipulatorManagerId managerId, const VQStd::shared_ptr<VQ::Spline>& spline)
        : m_splineSelectionManipulator(SplineSelectionManipulator::MakeShared())
    {
        // The constructor already registers the handle, so the owner calls Register only after an
        // Unregister.
        m_splineSelectionManipulator->Register(managerId);
        m_splineSelectionManipulator->AddEntityComponentIdPair(entityComponentIdPair);
        m_splineSelectionManipulator->ManipulatorSpace::SetSpace(WorldFromLocalWithUniformScale(entityComponentIdPair.GetEntityId()));
        m_splineSelectionManipulator->SetSpline(spline);
        m_splineSelectionManipulator->SetView(
            CreateManipulatorViewSplineSelect(*m_splineSelectionManipulator, VQ::Color(0.0f, 1.0f, 0.0f, 1.0f), 0.05f));
        // The lambda holds a copy of the id pair and no pointer to this object, so it stays valid
        // if the shared manipulator outlives the selection. The segment index doubles as the index
        // of the segment's first vertex: a hit on segment 2 inserts after vertex 2, and the new
        // vertex becomes number 3.
        m_splineSelectionManipulator->InstallLeftMouseUpCallback([entityComponentIdPair](const SplineSelectionManipulator::Action& action) {
            InsertVertexAfter(entityComponentIdPair, static_cast<size_t>(action.m_splineAddress.m_segmentIndex), action.m_localHitPosition);
        });
    }

    SplineHoverSelection::~SplineHoverSelection()
    {
        // Dropping the pointer alone might not end the handle, because it is shared; unregistering
        // takes it out of its manager explicitly.
        m_splineSelectionManipulator->Unregister();
    }

    void SplineHoverSelection::Register(ManipulatorManagerId managerId)
    {
        m_splineSelectionManipulator->Register(managerId);
    }

    void SplineHoverSelection::Unregister()
    {
        m_splineSelectionManipulator->Unregister();
    }

    void SplineHoverSelection::SetBoundsDirty()
    {
        m_splineSelectionManipulator->SetBoundsDirty();
    }

    // Replaces the space the constructor took from the entity. Draw and the mouse handlers read
    // the space each time, so the next one uses the new value.
    void SplineHoverSelection::SetSpace(const VQ::Transform& worldFromLocal)
    {
        m_splineSelectionManipulator->ManipulatorSpace::SetSpace(worldFromLocal);
    }

    void SplineHoverSelection::SetNonUniformScale(const VQ::Vector3& nonUniformScale)
    {
        m_splineSelectionManipulator->ManipulatorSpace::SetNonUniformScale(nonUniformScale);
    }
} // namespace VqToolsFramework
