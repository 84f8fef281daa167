/*
 * Puts a pickable handle on each edge of an entity's vertex container and turns a left button
 * release over one into a new vertex. The hover selection reads the vertices over the request bus,
 * makes one manipulator per edge and gives it a view holding a copy of both ends. On a draw the
 * manipulator checks the modifiers, then lets the view build the bound used for picking.
 * CalculateManipulationDataAction serves both the hover ball and the mouse callbacks, so a vertex
 * goes in where the ball was shown for the same ray. When vertices move, the ends and the view
 * have to be renewed together, which UpdateEdge does.
 */
#include <VqToolsFramework/Manipulators/LineSegmentSelectionManipulator.h>

#include <VqToolsFramework/Manipulators/VertexContainerEditing.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>

#include <VqCore/Math/Intersect.h>

namespace VqToolsFramework
{
    namespace
    {
        // Used for the ball directly and also passed to the view as its colour.
        const VQ::Color InsertionColor(0.0f, 1.0f, 0.0f, 1.0f);
        // This width and the ball scale below are multiplied by a view scale before use, so
        // neither is a fixed world size.
        constexpr float InsertionBoundWidth = 0.05f;
        constexpr float HoverBallScale = 0.1f;
    } // namespace

    // Both ends go to world space with the non-uniform scale applied first, and only the fraction
    // along the edge is brought back. For an edge from (0,0,0) to (4,0,0) with scale (2,1,1) and
    // an identity transform, the world edge is 8 long; a ray closest to it at x = 6 gives
    // alongEdge 0.75 and the result (3,0,0).
    VQ::Vector3 CalculateManipulationDataAction(const VQ::Transform& worldFromLocal, const VQ::Vector3& nonUniformScale,
        const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDirection, float rayLength, const VQ::Vector3& localStart,
        const VQ::Vector3& localEnd)
    {
        VQ::Vector3 closestOnRay;
        VQ::Vector3 closestOnEdge;
        float alongRay = 0.0f;
        float alongEdge = 0.0f;
        VQ::Intersect::ClosestSegmentSegment(rayOrigin, rayOrigin + rayDirection * rayLength, worldFromLocal.TransformPoint(localStart * nonUniformScale),
            worldFromLocal.TransformPoint(localEnd * nonUniformScale), alongRay, alongEdge, closestOnRay, closestOnEdge, 1e-4f);
        // The point is found again by its place along the edge rather than by undoing the scale, which a
        // scale of 0 in any direction cannot be.
        return localStart + (localEnd - localStart) * alongEdge;
    }

    VQStd::shared_ptr<LineSegmentSelectionManipulator> LineSegmentSelectionManipulator::MakeShared()
    {
        // The constructor is protected, so make_shared could not reach it; a plain new inside a
        // member can.
        return VQStd::shared_ptr<LineSegmentSelectionManipulator>(new LineSegmentSelectionManipulator());
    }

    LineSegmentSelectionManipulator::LineSegmentSelectionManipulator()
    {
        EnableLeftMouseDownImpl();
    }

    LineSegmentSelectionManipulator::Action LineSegmentSelectionManipulator::CalculateAction(
        const ViewportInteraction::MouseInteraction& interaction) const
    {
        // The camera is needed for its far clip distance, which cuts the ray to a segment.
        const VqFramework::CameraState cameraState = GetCameraState(interaction.m_interactionId.m_viewportId);
        Action action;
        action.m_localLineHitPosition = CalculateManipulationDataAction(GetSpace(), GetNonUniformScale(), interaction.m_mousePick.m_rayOrigin,
            interaction.m_mousePick.m_rayDirection, cameraState.m_farClip, m_localStart, m_localEnd);
        return action;
    }

    void LineSegmentSelectionManipulator::OnLeftMouseDownImpl(const ViewportInteraction::MouseInteraction& interaction, float)
    {
        // Each callback runs from a copy: it may install another in its place while it runs.
        const MouseActionCallback callback = interaction.m_keyboardModifiers.Ctrl() ? m_onLeftMouseDownCallback : nullptr;
        // Without Ctrl the copy is empty, so a plain press on the edge runs nothing.
        if (callback)
        {
            callback(CalculateAction(interaction));
        }
    }

    void LineSegmentSelectionManipulator::OnLeftMouseUpImpl(const ViewportInteraction::MouseInteraction& interaction)
    {
        // The release depends on hover instead of Ctrl: when MouseOver() is false the copy stays
        // empty and no vertex is inserted.
        const MouseActionCallback callback = MouseOver() ? m_onLeftMouseUpCallback : nullptr;
        if (callback)
        {
            callback(CalculateAction(interaction));
        }
    }

    void LineSegmentSelectionManipulator::Draw(const ManipulatorManagerState& managerState, VqFramework::DebugDisplayRequests& debugDisplay,
        const VqFramework::CameraState& cameraState, const ViewportInteraction::MouseInteraction& mouseInteraction)
    {
        // The modifier check has to stand first in this condition. It also stores the new
        // modifiers and marks the bounds dirty, and that must happen even when there is no view.
        // Returning here skips the view's Draw, which is what would supply a bound again.
        if (!RefreshInsertionModifiers(*this, m_keyboardModifiers, mouseInteraction.m_keyboardModifiers) || !m_manipulatorView)
        {
            return;
        }
        ManipulatorState state;
        state.m_worldFromLocal = GetSpace();
        state.m_nonUniformScale = GetNonUniformScale();
        // The view takes the scale of its bound width at this point, the first end of the edge.
        state.m_localPosition = m_localStart;
        state.m_mouseOver = MouseOver();
        m_manipulatorView->Draw(GetManipulatorManagerId(), managerState, GetManipulatorId(), state, debugDisplay, cameraState, mouseInteraction);
    }

    void LineSegmentSelectionManipulator::InvalidateImpl()
    {
        if (m_manipulatorView)
        {
            m_manipulatorView->Invalidate(GetManipulatorManagerId());
        }
    }

    void LineSegmentSelectionManipulator::SetBoundsDirtyImpl()
    {
        if (m_manipulatorView)
        {
            m_manipulatorView->SetBoundDirty(GetManipulatorManagerId());
        }
    }

    // Two view scales are in play: the one at the edge's start sets the pick width, and the one at
    // the hit point sets the ball size. On a long edge seen at a slant they can differ.
    void ManipulatorViewLineSelect::Draw(ManipulatorManagerId managerId, const ManipulatorManagerState&, ManipulatorId manipulatorId,
        const ManipulatorState& manipulatorState, VqFramework::DebugDisplayRequests& debugDisplay, const VqFramework::CameraState& cameraState,
        const ViewportInteraction::MouseInteraction& mouseInteraction)
    {
        const float viewScale =
            ManipulatorViewScaleMultiplier(manipulatorState.m_worldFromLocal.TransformPoint(manipulatorState.m_localPosition), cameraState);
        Picking::BoundShapeLineSegment bound;
        bound.m_start = manipulatorState.m_worldFromLocal.TransformPoint(manipulatorState.m_nonUniformScale * m_localStart);
        bound.m_end = manipulatorState.m_worldFromLocal.TransformPoint(manipulatorState.m_nonUniformScale * m_localEnd);
        // With a width of 0.05 and a view scale of 10 the bound is 0.5 wide.
        bound.m_width = m_width * viewScale;

        if (manipulatorState.m_mouseOver)
        {
            // This takes the same ray, far clip and edge formula as CalculateAction. The result
            // has no scale in it, so the non-uniform scale is applied again below before the point
            // goes to world space.
            const VQ::Vector3 localHit = CalculateManipulationDataAction(manipulatorState.m_worldFromLocal, manipulatorState.m_nonUniformScale,
                mouseInteraction.m_mousePick.m_rayOrigin, mouseInteraction.m_mousePick.m_rayDirection, cameraState.m_farClip, m_localStart,
                m_localEnd);
            const VQ::Vector3 worldHit = manipulatorState.m_worldFromLocal.TransformPoint(manipulatorState.m_nonUniformScale * localHit);
            debugDisplay.SetColor(InsertionColor);
            debugDisplay.DrawBall(worldHit, ManipulatorViewScaleMultiplier(worldHit, cameraState) * HoverBallScale, false);
        }
        // Runs whether or not the mouse is over the edge; hover could not begin without a bound to
        // hit.
        RefreshBoundInternal(managerId, manipulatorId, bound);
    }

    VQStd::unique_ptr<ManipulatorViewLineSelect> CreateManipulatorViewLineSelect(
        const LineSegmentSelectionManipulator& lineSegmentManipulator, const VQ::Color& color, float width)
    {
        auto view = VQStd::make_unique<ManipulatorViewLineSelect>();
        view->m_localStart = lineSegmentManipulator.GetStart();
        view->m_localEnd = lineSegmentManipulator.GetEnd();
        view->m_color = color;
        view->m_width = width;
        return view;
    }

    template<typename Vertex>
    LineSegmentHoverSelection<Vertex>::LineSegmentHoverSelection(const VQ::EntityComponentIdPair& entityComponentIdPair, ManipulatorManagerId managerId)
        : m_entityId(entityComponentIdPair.GetEntityId())
    {
        // Starts at 0, so when nothing answers the request no handles are made.
        std::size_t vertexCount = 0;
        VQ::FixedVerticesRequestBus<Vertex>::EventResult(vertexCount, m_entityId, &VQ::FixedVertices<Vertex>::Size);
        // Two vertices make one edge; three or more make a closed loop.
        const std::size_t edgeCount = vertexCount < 2 ? 0 : (vertexCount == 2 ? 1 : vertexCount);
        // Four vertices give edges 0 to 3, the last one running from vertex 3 back to vertex 0.
        // Two vertices give edge 0 alone, since a second would cover the same line backwards.
        for (std::size_t edgeIndex = 0; edgeIndex < edgeCount; ++edgeIndex)
        {
            auto manipulator = LineSegmentSelectionManipulator::MakeShared();
            // Must come before UpdateEdge, which finds the manipulator by its index in this
            // vector.
            m_lineSegmentManipulators.push_back(manipulator);
            manipulator->Register(managerId);
            manipulator->AddEntityComponentIdPair(entityComponentIdPair);
            manipulator->ManipulatorSpace::SetSpace(WorldFromLocalWithUniformScale(m_entityId));
            manipulator->ManipulatorSpace::SetNonUniformScale(GetNonUniformScale(m_entityId));
            UpdateEdge(edgeIndex);
            // The edge index is also the index of the edge's first vertex, so the new vertex lands
            // between the two ends. The lambda holds copies of the ids and no pointer to this
            // selection.
            manipulator->InstallLeftMouseUpCallback(
                [entityComponentIdPair, edgeIndex](const LineSegmentSelectionManipulator::Action& action) {
                    InsertVertexAfter(entityComponentIdPair, edgeIndex, PositionAsVertex<Vertex>(action.m_localLineHitPosition));
                });
        }
    }

    template<typename Vertex>
    LineSegmentHoverSelection<Vertex>::~LineSegmentHoverSelection()
    {
        // The handles are shared and may outlive the vector, so they are taken out of their
        // manager explicitly.
        Unregister();
    }

    // An end whose vertex cannot be read keeps its former position. The view is replaced in either
    // case.
    template<typename Vertex>
    void LineSegmentHoverSelection<Vertex>::UpdateEdge(std::size_t edgeIndex)
    {
        LineSegmentSelectionManipulator& manipulator = *m_lineSegmentManipulators[edgeIndex];
        Vertex vertex;
        bool found = false;
        VQ::FixedVerticesRequestBus<Vertex>::EventResult(found, m_entityId, &VQ::FixedVertices<Vertex>::GetVertex, edgeIndex, vertex);
        if (found)
        {
            manipulator.SetStart(VertexAsPosition(vertex));
        }
        std::size_t vertexCount = 0;
        VQ::FixedVerticesRequestBus<Vertex>::EventResult(vertexCount, m_entityId, &VQ::FixedVertices<Vertex>::Size);
        // Reset so that a success for the first vertex cannot pass for one of the second, which
        // would set the end to the start's position.
        found = false;
        if (vertexCount > 0)
        {
            // The remainder closes the loop: with 4 vertices, edge 3 ends at vertex (3 + 1) % 4 =
            // 0. The check above keeps a count of 0 out of the division.
            VQ::FixedVerticesRequestBus<Vertex>::EventResult(
                found, m_entityId, &VQ::FixedVertices<Vertex>::GetVertex, (edgeIndex + 1) % vertexCount, vertex);
        }
        if (found)
        {
            manipulator.SetEnd(VertexAsPosition(vertex));
        }
        // The view copies the ends when it is made and does not see later SetStart or SetEnd
        // calls, so a new one is made once both are set.
        manipulator.SetView(CreateManipulatorViewLineSelect(manipulator, InsertionColor, InsertionBoundWidth));
    }

    template<typename Vertex>
    void LineSegmentHoverSelection<Vertex>::Refresh()
    {
        std::size_t vertexCount = 0;
        VQ::FixedVerticesRequestBus<Vertex>::EventResult(vertexCount, m_entityId, &VQ::FixedVertices<Vertex>::Size);
        // One vertex or none forms no edge; the handles then keep the last edge they had.
        if (vertexCount < 2)
        {
            return;
        }
        for (std::size_t edgeIndex = 0; edgeIndex < m_lineSegmentManipulators.size(); ++edgeIndex)
        {
            UpdateEdge(edgeIndex);
            // Comes after UpdateEdge so that the mark falls on the view just installed, not on the
            // one it replaced.
            m_lineSegmentManipulators[edgeIndex]->SetBoundsDirty();
        }
    }

    template<typename Vertex>
    void LineSegmentHoverSelection<Vertex>::Register(ManipulatorManagerId managerId)
    {
        for (auto& manipulator : m_lineSegmentManipulators)
        {
            manipulator->Register(managerId);
        }
    }

    template<typename Vertex>
    void LineSegmentHoverSelection<Vertex>::Unregister()
    {
        for (auto& manipulator : m_lineSegmentManipulators)
        {
            manipulator->Unregister();
        }
    }

    template<typename Vertex>
    void LineSegmentHoverSelection<Vertex>::SetBoundsDirty()
    {
        for (auto& manipulator : m_lineSegmentManipulators)
        {
            manipulator->SetBoundsDirty();
        }
    }

    template<typename Vertex>
    void LineSegmentHoverSelection<Vertex>::SetSpace(const VQ::Transform& worldFromLocal)
    {
        for (auto& manipulator : m_lineSegmentManipulators)
        {
            manipulator->ManipulatorSpace::SetSpace(worldFromLocal);
        }
    }

    template<typename Vertex>
    void LineSegmentHoverSelection<Vertex>::SetNonUniformScale(const VQ::Vector3& nonUniformScale)
    {
        for (auto& manipulator : m_lineSegmentManipulators)
        {
            manipulator->ManipulatorSpace::SetNonUniformScale(nonUniformScale);
        }
    }

    // The member templates are defined in this source file, so another vertex type needs its own
    // line here and a matching extern declaration in the header.
    template class LineSegmentHoverSelection<VQ::Vector2>;
    template class LineSegmentHoverSelection<VQ::Vector3>;
} // namespace VqToolsFramework
