#pragma once
// When a right click opens the viewport's context menu: the press records
// where it happened, and the release opens the menu only when the cursor has
// barely moved since (less than ed_contextMenuDisplayThreshold, measured as
// the Manhattan distance) and the viewport does not hold the cursor, so a
// right-drag that turns the camera never opens it.

#include <VqToolsFramework/Viewport/ViewportMessages.h>

namespace VqToolsFramework
{
    struct EditorContextMenu
    {
        //! Where the right button was last pressed.
        VqFramework::ScreenPoint m_clickStart;
    };

    //! Call for every viewport mouse event.
    void EditorContextMenuUpdate(EditorContextMenu& contextMenu, const ViewportInteraction::MouseInteractionEvent& mouseInteraction);
} // namespace VqToolsFramework
