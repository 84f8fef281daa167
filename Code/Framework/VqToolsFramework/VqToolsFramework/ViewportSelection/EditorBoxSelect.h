#pragma once
// The rubber band of a viewport: a left-button drag spans a rectangle in
// screen coordinates from the press to the mouse. The owner feeds it every
// viewport mouse event and its display calls, and installs callbacks for the
// start, every move and the end of a drag and for its scene display.

#include <VqToolsFramework/Viewport/ViewportMessages.h>

#include <VqFramework/Entity/EntityDebugDisplayBus.h>

#include <VqCore/std/containers.h>

#include <QRect>

namespace VqToolsFramework
{
    class EditorBoxSelect
    {
    public:
        using MouseEventFn = VQStd::function<void(const ViewportInteraction::MouseInteractionEvent&)>;
        using DisplaySceneFn = VQStd::function<void(const VqFramework::ViewportInfo&, VqFramework::DebugDisplayRequests&)>;

        //! Tracks the drag and calls the installed callbacks; true while a drag is in progress.
        bool HandleMouseInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction);
        //! Calls the display-scene callback.
        void DisplayScene(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay);
        //! Draws the rectangle's outline in screen coordinates while a drag is in progress.
        void Display2d(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay) const;

        void InstallLeftMouseDown(const MouseEventFn& leftMouseDown) { m_leftMouseDown = leftMouseDown; }
        void InstallMouseMove(const MouseEventFn& mouseMove) { m_mouseMove = mouseMove; }
        void InstallLeftMouseUp(const VQStd::function<void()>& leftMouseUp) { m_leftMouseUp = leftMouseUp; }
        void InstallDisplayScene(const DisplaySceneFn& displayScene) { m_displayScene = displayScene; }

        //! The current rectangle while a drag is in progress; its edges count as inside.
        const VQStd::optional<QRect>& BoxRegion() const { return m_boxRegion; }
        //! The modifiers of the last mouse event handled, updated after its callbacks ran.
        ViewportInteraction::KeyboardModifiers PreviousModifiers() const { return m_previousModifiers; }

    private:
        VQStd::optional<QRect> m_boxRegion;
        QPoint m_start;
        ViewportInteraction::KeyboardModifiers m_previousModifiers;
        MouseEventFn m_leftMouseDown;
        MouseEventFn m_mouseMove;
        VQStd::function<void()> m_leftMouseUp;
        DisplaySceneFn m_displayScene;
    };
} // namespace VqToolsFramework
