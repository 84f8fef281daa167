/*
 * Routes button presses and releases on a clickable handle to the owner's callbacks, and passes
 * drawing, invalidation and bound changes on to the handle's views. The four button handlers share
 * one pattern: copy the matching callback, test the copy for being empty, then run it with the
 * interaction as it came. The selected flag is not touched here, so a click selects something only
 * if a callback changes the flag.
 */
#include <VqToolsFramework/Manipulators/SelectionManipulator.h>

namespace VqToolsFramework
{
    VQStd::shared_ptr<SelectionManipulator> SelectionManipulator::MakeShared(
        const VQ::Transform& worldFromLocal, const VQ::Vector3& nonUniformScale)
    {
        // The constructor is protected, so a make_shared helper could not call it; a static member
        // can.
        return VQStd::shared_ptr<SelectionManipulator>(new SelectionManipulator(worldFromLocal, nonUniformScale));
    }

    SelectionManipulator::SelectionManipulator(const VQ::Transform& worldFromLocal, const VQ::Vector3& nonUniformScale)
    {
        SetSpace(worldFromLocal);
        SetNonUniformScale(nonUniformScale);
        EnableLeftMouseDownImpl();
        EnableRightMouseDownImpl();
    }

    void SelectionManipulator::OnLeftMouseDownImpl(const ViewportInteraction::MouseInteraction& interaction, float)
    {
        // Each callback runs from a copy: it may install another in its place while it runs.
        if (const MouseActionCallback callback = m_onLeftMouseDownCallback)
        {
            callback(interaction);
        }
    }

    void SelectionManipulator::OnRightMouseDownImpl(const ViewportInteraction::MouseInteraction& interaction, float)
    {
        // With nothing installed the copy is empty and tests false, so the press is dropped
        // without calling an empty function.
        if (const MouseActionCallback callback = m_onRightMouseDownCallback)
        {
            callback(interaction);
        }
    }

    void SelectionManipulator::OnLeftMouseUpImpl(const ViewportInteraction::MouseInteraction& interaction)
    {
        // A press dragged off the handle before its release is no click.
        const MouseActionCallback callback = MouseOver() ? m_onLeftMouseUpCallback : nullptr;
        if (callback)
        {
            callback(interaction);
        }
    }

    void SelectionManipulator::OnRightMouseUpImpl(const ViewportInteraction::MouseInteraction& interaction)
    {
        if (const MouseActionCallback callback = m_onRightMouseUpCallback)
        {
            callback(interaction);
        }
    }

    void SelectionManipulator::Draw(const ManipulatorManagerState& managerState, VqFramework::DebugDisplayRequests& debugDisplay,
        const VqFramework::CameraState& cameraState, const ViewportInteraction::MouseInteraction& mouseInteraction)
    {
        // The state is built anew at every draw, so a change of space, scale, position or hover
        // reaches the views at the next draw without being announced to them.
        ManipulatorState state;
        state.m_worldFromLocal = GetSpace();
        state.m_nonUniformScale = GetNonUniformScale();
        state.m_localPosition = GetLocalPosition();
        state.m_mouseOver = MouseOver();
        DrawManipulatorViews(m_manipulatorViews, GetManipulatorManagerId(), managerState, GetManipulatorId(), state, debugDisplay, cameraState,
            mouseInteraction);
    }

    void SelectionManipulator::InvalidateImpl()
    {
        InvalidateManipulatorViews(m_manipulatorViews, GetManipulatorManagerId());
    }

    void SelectionManipulator::SetBoundsDirtyImpl()
    {
        SetManipulatorViewsBoundDirty(m_manipulatorViews, GetManipulatorManagerId());
    }
} // namespace VqToolsFramework
