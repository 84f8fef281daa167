/*
 * Turns a stream of mouse events into the start, moves and end of a box drag, with the click
 * detector deciding when a press becomes a drag. Whether m_boxSelectRegion holds a value is the
 * one sign that a drag is in progress; handling and drawing both go by it. HandleMouseInteraction
 * calls the owner's callbacks between its own steps and stops at once when a callback has
 * destroyed the box. Display2d must run every frame, drag or not, because it also advances the
 * cursor state the detection relies on.
 */
#include <VqToolsFramework/ViewportSelection/EditorBoxSelect.h>

#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>

#include <VqCore/Math/Color.h>

namespace VqToolsFramework
{
    namespace
    {
        const VQ::Color BoxColor(1.0f, 1.0f, 1.0f, 0.4f);
        constexpr float BoxLineWidth = 2.0f;
    } // namespace

    EditorBoxSelect::EditorBoxSelect()
    {
        // Every press may start a drag: a quick second press is not swallowed into a double click.
        m_clickDetector.SetDoubleClickInterval(0.0f);
    }

    bool EditorBoxSelect::HandleMouseInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction)
    {
        const ViewportInteraction::MouseInteraction& interaction = mouseInteraction.m_mouseInteraction;
        const VqFramework::ScreenPoint& cursor = interaction.m_mousePick.m_screenCoordinates;
        if (mouseInteraction.m_mouseEvent == ViewportInteraction::MouseEvent::Down)
        {
            // Kept for later: when the detector reports the drag, the cursor has already left the
            // press point where the box must begin.
            m_leftMouseDownPosition = cursor;
        }
        // Has to precede DetectClick, which is handed the cursor delta that results from this
        // position.
        m_cursorState.SetCurrentPosition(cursor);

        const auto outcome =
            m_clickDetector.DetectClick(ClickDetectorEventFromViewportInteraction(mouseInteraction), m_cursorState.CursorDelta());

        if (outcome == VqFramework::ClickDetector::ClickOutcome::Move)
        {
            // The box is open before its start is announced: a release fed to the box from inside the start ends
            // this box, instead of coming before it and leaving it open with no button held.
            m_boxSelectRegion = QRect(QPoint(m_leftMouseDownPosition.m_x, m_leftMouseDownPosition.m_y), QSize(0, 0));
            m_boxViewportId = interaction.m_interactionId.m_viewportId;
            // Either the callback destroyed the box, or a release handled inside it has already
            // reset the region; in both cases there is no rectangle left to go on with.
            if (!RunCallback(m_leftMouseDown, mouseInteraction) || !m_boxSelectRegion)
            {
                return false;
            }
        }
        else if (!m_boxSelectRegion)
        {
            m_previousModifiers = interaction.m_keyboardModifiers;
            return false;
        }

        if (mouseInteraction.m_mouseEvent == ViewportInteraction::MouseEvent::Move)
        {
            // QRect counts its right edge as left + width - 1, so the minus one makes the width
            // the distance dragged. Press at 100, cursor at 150: right is 149, width 50. Cursor at
            // 80: right is 79, width -20.
            m_boxSelectRegion->setRight(cursor.m_x - 1);
            m_boxSelectRegion->setBottom(cursor.m_y - 1);
            if (!RunCallback(m_mouseMove, mouseInteraction))
            {
                return false;
            }
        }

        // Asked anew because the move callback may have fed in a release that ended the box.
        bool active = m_boxSelectRegion.has_value();
        if (outcome == VqFramework::ClickDetector::ClickOutcome::Click || outcome == VqFramework::ClickDetector::ClickOutcome::Release)
        {
            // The region is reset only after this call, so the owner can still read BoxRegion in
            // its callback.
            if (!RunCallback(m_leftMouseUp))
            {
                return false;
            }
            m_boxSelectRegion.reset();
            active = false;
        }

        m_previousModifiers = interaction.m_keyboardModifiers;
        return active;
    }

    void EditorBoxSelect::DisplayScene(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay)
    {
        RunCallback(m_displayScene, viewportInfo, debugDisplay);
    }

    void EditorBoxSelect::Display2d(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay)
    {
        // Comes before the early return because the delta is needed to detect a drag, when no box
        // exists yet.
        m_cursorState.Update();
        if (!IsBoxViewport(viewportInfo.m_viewportId))
        {
            return;
        }

        debugDisplay.BeginDrawGroup();
        debugDisplay.SetLineWidth(BoxLineWidth);
        debugDisplay.SetColor(BoxColor);

        const VqFramework::CameraState cameraState = GetCameraState(viewportInfo.m_viewportId);
        const float width = static_cast<float>(cameraState.m_viewportSize.m_width);
        const float height = static_cast<float>(cameraState.m_viewportSize.m_height);
        const QRect& box = *m_boxSelectRegion;
        // A viewport that does not tell its size has no normalised coordinates to draw at.
        if (width > 0.0f && height > 0.0f)
        {
            // Left plus width undoes the minus one from the drag: pixels 100 to 150 in a viewport
            // 1000 wide are drawn from 0.1 to 0.15.
            debugDisplay.DrawWireQuad2d(VQ::Vector2(box.left() / width, box.top() / height),
                VQ::Vector2((box.left() + box.width()) / width, (box.top() + box.height()) / height), 0.0f);
        }

        debugDisplay.EndDrawGroup();
        // Picks up a key pressed or released while the mouse rests, when no mouse event would
        // report it.
        m_previousModifiers = ViewportInteraction::QueryKeyboardModifiers();
    }
} // namespace VqToolsFramework
