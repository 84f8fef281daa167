/*
 * Keeps two parallel lists, the axes and the start data captured for them at the press, paired by
 * index. A press fills the starts, and press, move and release all go through CalculateAction,
 * which turns each pair into one linear action and bundles them for the owner's callback. The
 * release empties the starts again. Drawing and bounds are delegated to the installed views.
 */
#include <VqToolsFramework/Manipulators/MultiLinearManipulator.h>

#include <VqToolsFramework/Manipulators/ManipulatorSnapping.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>

namespace VqToolsFramework
{
    VQStd::shared_ptr<MultiLinearManipulator> MultiLinearManipulator::MakeShared(const VQ::Transform& worldFromLocal)
    {
        // The constructor is protected, so the object is created with new here rather than by a
        // make_shared helper, which could not reach it.
        return VQStd::shared_ptr<MultiLinearManipulator>(new MultiLinearManipulator(worldFromLocal));
    }

    MultiLinearManipulator::MultiLinearManipulator(const VQ::Transform& worldFromLocal)
    {
        SetSpace(worldFromLocal);
        EnableLeftMouseDownImpl();
    }

    MultiLinearManipulator::~MultiLinearManipulator()
    {
        ClearAxes();
    }

    void MultiLinearManipulator::AddAxis(const VQ::Vector3& axis)
    {
        LinearManipulator::Fixed fixed;
        fixed.m_axis = axis;
        // Appending keeps the indices of the existing axes, so starts already captured in a drag
        // still belong to the right ones.
        m_fixeds.push_back(fixed);
    }

    void MultiLinearManipulator::AddAxes(const VQStd::vector<VQ::Vector3>& axes)
    {
        for (const VQ::Vector3& axis : axes)
        {
            AddAxis(axis);
        }
    }

    MultiLinearManipulator::Action MultiLinearManipulator::CalculateAction(const ViewportInteraction::MouseInteraction& interaction) const
    {
        // Read once per event: all axes of one action snap by the same settings, and a change made
        // during a drag counts from the next event.
        const GridSnapParameters gridSnap = GridSnapSettings(interaction.m_interactionId.m_viewportId);
        Action action;
        action.m_viewportId = interaction.m_interactionId.m_viewportId;
        // Stops at the shorter list. With two axes pressed and a third added during the drag,
        // there are three fixeds but two starts, so two actions come out.
        for (std::size_t i = 0; i < m_fixeds.size() && i < m_starts.size(); ++i)
        {
            action.m_actions.push_back(CalculateLinearManipulationDataAction(
                m_fixeds[i], m_starts[i], GetSpace(), GetNonUniformScale(), GetLocalTransform(), gridSnap, interaction));
        }
        return action;
    }

    void MultiLinearManipulator::OnLeftMouseDownImpl(const ViewportInteraction::MouseInteraction& interaction, float rayIntersectionDistance)
    {
        // Fetched once, so that the starts of all axes are measured against the same camera.
        const VqFramework::CameraState cameraState = GetCameraState(interaction.m_interactionId.m_viewportId);
        // A press that restarts a drag whose release never came measures from itself, not from the old starts.
        m_starts.clear();
        for (const LinearManipulator::Fixed& fixed : m_fixeds)
        {
            m_starts.push_back(CalculateLinearManipulationDataStart(
                fixed, GetSpace(), GetNonUniformScale(), GetLocalTransform(), interaction, rayIntersectionDistance, cameraState));
        }
        // Each callback runs from a copy: it may install another in its place while it runs.
        if (const MouseActionCallback callback = m_onLeftMouseDownCallback)
        {
            // The action is complete before the callback is entered, so the callback may add or
            // clear axes without disturbing a loop over them.
            callback(CalculateAction(interaction));
        }
    }

    void MultiLinearManipulator::OnMouseMoveImpl(const ViewportInteraction::MouseInteraction& interaction)
    {
        if (const MouseActionCallback callback = m_onMouseMoveCallback)
        {
            // With no starts held, for instance after ClearAxes in mid-drag, the owner still gets
            // the call, with an empty m_actions and the viewport id set.
            callback(CalculateAction(interaction));
        }
    }

    void MultiLinearManipulator::OnLeftMouseUpImpl(const ViewportInteraction::MouseInteraction& interaction)
    {
        // The drag ends before its owner hears of it: a drag the owner starts from the callback keeps its own starts.
        const MouseActionCallback callback = m_onLeftMouseUpCallback;
        // Must come before the clear below: it measures from the starts, and without them the
        // final action would be empty.
        const Action action = callback ? CalculateAction(interaction) : Action();
        m_starts.clear();
        if (callback)
        {
            callback(action);
        }
    }

    void MultiLinearManipulator::Draw(const ManipulatorManagerState& managerState, VqFramework::DebugDisplayRequests& debugDisplay,
        const VqFramework::CameraState& cameraState, const ViewportInteraction::MouseInteraction& mouseInteraction)
    {
        if (ed_manipulatorDrawDebug)
        {
            const VQ::Transform combined = GetSpace() * GetLocalTransform();
            for (const LinearManipulator::Fixed& fixed : m_fixeds)
            {
                // The axis is only rotated into the world, and normalising it keeps the length
                // given to AddAxis from affecting the line drawn.
                DrawAxis(debugDisplay, combined.GetTranslation(), combined.GetRotation().TransformVector(fixed.m_axis).GetNormalizedSafe());
            }
        }

        ManipulatorState state;
        // The views take a single transform, so the local transform is folded into the space here,
        // while the non-uniform scale travels separately.
        state.m_worldFromLocal = ApplySpace(GetLocalTransform());
        state.m_nonUniformScale = GetNonUniformScale();
        state.m_mouseOver = MouseOver();
        DrawManipulatorViews(m_manipulatorViews, GetManipulatorManagerId(), managerState, GetManipulatorId(), state, debugDisplay, cameraState,
            mouseInteraction);
    }

    void MultiLinearManipulator::InvalidateImpl()
    {
        InvalidateManipulatorViews(m_manipulatorViews, GetManipulatorManagerId());
        // From a copy, like the mouse callbacks: it may install another in its place.
        if (const VQStd::function<void()> callback = m_onInvalidateCallback)
        {
            callback();
        }
    }

    void MultiLinearManipulator::SetBoundsDirtyImpl()
    {
        SetManipulatorViewsBoundDirty(m_manipulatorViews, GetManipulatorManagerId());
    }
} // namespace VqToolsFramework
