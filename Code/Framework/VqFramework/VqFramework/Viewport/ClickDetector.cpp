#include <VqFramework/Viewport/ClickDetector.h>

#include <cmath>

namespace VqFramework
{
    namespace
    {
        std::chrono::milliseconds MonotonicNow()
        {
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
        }
    } // namespace

    ClickDetector::ClickDetector()
        : m_timeNowFn(&MonotonicNow)
    {
    }

    void ClickDetector::OverrideTimeNowFn(TimeNowFn timeNowFn)
    {
        // Every press reads the clock: without one the next press would have nothing to call.
        m_timeNowFn = timeNowFn ? std::move(timeNowFn) : TimeNowFn(&MonotonicNow);
    }

    ClickDetector::ClickOutcome ClickDetector::DetectClick(ClickEvent clickEvent, const ScreenVector& cursorDelta)
    {
        const double squared = double(cursorDelta.m_x) * double(cursorDelta.m_x) + double(cursorDelta.m_y) * double(cursorDelta.m_y);
        m_moveAccumulator += float(std::sqrt(squared));

        bool dragStarted = false;
        if (m_detectionState == DetectionState::Pressed && m_moveAccumulator > m_deadZone)
        {
            m_detectionState = DetectionState::Dragging;
            dragStarted = true;
        }

        switch (clickEvent)
        {
        case ClickEvent::Up:
        {
            const ClickOutcome outcome = m_detectionState == DetectionState::Pressed ? ClickOutcome::Click
                : m_detectionState == DetectionState::Dragging                     ? ClickOutcome::Release
                                                                                   : ClickOutcome::Nil;
            m_detectionState = DetectionState::Nothing;
            return outcome;
        }
        case ClickEvent::Down:
        {
            // Read through a copy, as the callback below: a clock that hands the detector to another clock from
            // inside its own call would otherwise free the closure it is running in.
            const std::chrono::milliseconds now = TimeNowFn(m_timeNowFn)();
            // A press read before the last one (the clock was set back, or replaced by one that started later) is no
            // quick second press: ignored, every press would be until the clock caught up again.
            if (m_tryBeginTime && now >= *m_tryBeginTime)
            {
                const float sinceLastPress = float((now - *m_tryBeginTime).count()) / 1000.0f;
                if (sinceLastPress < m_doubleClickInterval && m_moveAccumulator < m_deadZone)
                {
                    return ClickOutcome::Nil;
                }
            }
            // The press is recorded before the callback runs: a press from inside it then meets the double-press
            // guard instead of recursing, and a callback that destroys the detector leaves nothing to write.
            m_detectionState = DetectionState::Pressed;
            m_moveAccumulator = 0.0f;
            m_tryBeginTime = now;
            // The callback runs as a copy: one that replaces or clears itself would otherwise destroy the closure
            // it is running in.
            if (const std::function<void()> callback = m_pressCallback)
            {
                callback();
            }
            return ClickOutcome::Nil;
        }
        case ClickEvent::Nil:
            break;
        }
        return dragStarted ? ClickOutcome::Move : ClickOutcome::Nil;
    }
} // namespace VqFramework
