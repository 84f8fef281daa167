#pragma once
// The rubber band of a viewport: a left-button drag spans a rectangle in
// viewport pixels from the press point to the cursor, drawn over the scene
// while the drag lasts. A click without travel beyond the click detector's
// dead zone never starts a box. The box decides nothing about what it
// selects: its owner installs callbacks for the drag's start (with the event
// that crossed the dead zone), every move and the end, reads BoxRegion (not
// normalised: dragging left of or above the press gives a negative width or
// height) and the modifiers remembered here. A callback may replace itself
// or destroy the box: it runs as a copy, and the box touches nothing of
// itself once it is gone. Main thread.

#include <VqToolsFramework/Utilities/LifetimeGuard.h>
#include <VqToolsFramework/Viewport/CursorState.h>
#include <VqToolsFramework/Viewport/ViewportMessages.h>

#include <VqFramework/Entity/EntityDebugDisplayBus.h>
#include <VqFramework/Viewport/ClickDetector.h>

#include <VqCore/std/containers.h>

#include <QRect>

#include <memory>
#include <utility>

namespace VqToolsFramework
{
    class EditorBoxSelect
    {
    public:
        using MouseEventFn = VQStd::function<void(const ViewportInteraction::MouseInteractionEvent&)>;
        using DisplaySceneFn = VQStd::function<void(const VqFramework::ViewportInfo&, VqFramework::DebugDisplayRequests&)>;

        EditorBoxSelect();

        //! Tracks the drag and calls the installed callbacks; true while a box select is active after the event.
        bool HandleMouseInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction);
        //! Calls the display-scene callback, drag or not.
        void DisplayScene(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay);
        //! Advances the cursor by a frame and draws the rectangle while a drag is in progress.
        void Display2d(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay);

        void InstallLeftMouseDown(const MouseEventFn& leftMouseDown) { m_leftMouseDown = leftMouseDown; }
        void InstallMouseMove(const MouseEventFn& mouseMove) { m_mouseMove = mouseMove; }
        void InstallLeftMouseUp(const VQStd::function<void()>& leftMouseUp) { m_leftMouseUp = leftMouseUp; }
        void InstallDisplayScene(const DisplaySceneFn& displayScene) { m_displayScene = displayScene; }

        //! The rectangle while a drag is in progress.
        const VQStd::optional<QRect>& BoxRegion() const { return m_boxSelectRegion; }
        //! Whether the box is being dragged in this viewport. One box may serve several viewports: its
        //! rectangle is in the pixels of the viewport it was started in, and only there is it drawn or judged.
        bool IsBoxViewport(int viewportId) const { return m_boxSelectRegion && viewportId == m_boxViewportId; }
        //! The modifiers of the last mouse event handled, or of the last 2D display of the box's viewport during a drag.
        ViewportInteraction::KeyboardModifiers PreviousModifiers() const { return m_previousModifiers; }

    private:
        //! Runs a copy of the callback, which may replace it or destroy this box; false when the box is gone.
        template<class Fn, class... Args>
        bool RunCallback(const Fn& callback, Args&&... args)
        {
            if (!callback)
            {
                return true;
            }
            const std::weak_ptr<const void> alive = m_alive.Watch();
            const Fn running = callback;
            running(std::forward<Args>(args)...);
            return !alive.expired();
        }

        LifetimeGuard m_alive;
        MouseEventFn m_leftMouseDown;
        MouseEventFn m_mouseMove;
        VQStd::function<void()> m_leftMouseUp;
        DisplaySceneFn m_displayScene;
        VQStd::optional<QRect> m_boxSelectRegion;
        ViewportInteraction::KeyboardModifiers m_previousModifiers;
        VqFramework::ClickDetector m_clickDetector;
        ViewportInteraction::CursorState m_cursorState;
        VqFramework::ScreenPoint m_leftMouseDownPosition;
        int m_boxViewportId = 0;
    };
} // namespace VqToolsFramework
