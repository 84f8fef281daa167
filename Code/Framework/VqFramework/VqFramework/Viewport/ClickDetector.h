#pragma once
// Tells clicks from drags for one button: a press, cursor travel beyond a dead
// zone of 2 pixels while pressed (a drag: Move once), and the release (Click
// without a drag, Release after one). A second press within 0.4 s and
// without travel is ignored, so a double click does not restart the press.

#include <VqFramework/Viewport/ScreenGeometry.h>

#include <chrono>
#include <functional>
#include <optional>

namespace VqFramework
{
    class ClickDetector
    {
    public:
        enum class ClickEvent
        {
            Nil,
            Down,
            Up,
        };

        enum class ClickOutcome
        {
            Nil,
            //! A drag has started.
            Move,
            //! Released without dragging.
            Click,
            //! Released after dragging.
            Release,
        };

        using TimeNowFn = std::function<std::chrono::milliseconds()>;

        ClickDetector();

        ClickOutcome DetectClick(ClickEvent clickEvent, const ScreenVector& cursorDelta);
        //! An empty function puts the detector back on the monotonic clock.
        void OverrideTimeNowFn(TimeNowFn timeNowFn);
        //! Seconds within which a second press without travel is no new press; 0 makes every press count.
        void SetDoubleClickInterval(float seconds) { m_doubleClickInterval = seconds; }
        //! Runs on every accepted press.
        void SetPressCallback(std::function<void()> callback) { m_pressCallback = std::move(callback); }

    private:
        enum class DetectionState
        {
            Nothing,
            Pressed,
            Dragging,
        };

        float m_moveAccumulator = 0.0f;
        float m_deadZone = 2.0f;
        float m_doubleClickInterval = 0.4f;
        DetectionState m_detectionState = DetectionState::Nothing;
        std::optional<std::chrono::milliseconds> m_tryBeginTime;
        TimeNowFn m_timeNowFn;
        std::function<void()> m_pressCallback;
    };
} // namespace VqFramework
