#pragma once
// Where the cursor of a viewport was at the last frame and is now, in screen
// pixels, so that mouse handlers can tell how far it travelled between events.
// Each position is unknown until first set.

#include <VqFramework/Viewport/ScreenGeometry.h>

#include <optional>

namespace VqToolsFramework::ViewportInteraction
{
    class CursorState
    {
    public:
        void SetCurrentPosition(const VqFramework::ScreenPoint& currentPosition) { m_currentPosition = currentPosition; }
        //! Current minus last position; zero while either is unknown.
        VqFramework::ScreenVector CursorDelta() const
        {
            if (m_lastPosition && m_currentPosition)
            {
                return *m_currentPosition - *m_lastPosition;
            }
            return VqFramework::ScreenVector{ 0, 0 };
        }
        //! Once per frame: the current position becomes the last one.
        void Update() { m_lastPosition = m_currentPosition; }

    private:
        std::optional<VqFramework::ScreenPoint> m_lastPosition;
        std::optional<VqFramework::ScreenPoint> m_currentPosition;
    };
} // namespace VqToolsFramework::ViewportInteraction
