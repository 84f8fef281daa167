/*
 * Opens the viewport's context menu on a right click that hardly moves, so that a right drag does
 * not end in a menu. The press stores its screen position in the caller's EditorContextMenu and
 * the release measures the distance from it, so both events must be passed with the same object.
 */
#include <VqToolsFramework/Viewport/EditorContextMenu.h>

#include <VqToolsFramework/ActionManager/MenuManagerInterface.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Console/IConsole.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Interface/Interface.h>

#include <cstdlib>

VQ_CVAR(int, ed_contextMenuDisplayThreshold, 2, nullptr, VQ::ConsoleFunctorFlags::Null,
    "The minimum 'Manhattan Distance' the mouse can move before the context menu will no longer trigger");

namespace VqToolsFramework
{
    void EditorContextMenuUpdate(EditorContextMenu& contextMenu, const ViewportInteraction::MouseInteractionEvent& mouseInteraction)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "EditorContextMenuUpdate");
        const ViewportInteraction::MouseInteraction& interaction = mouseInteraction.m_mouseInteraction;
        // The release must still report the right button, or it is dropped here too.
        if (!interaction.m_mouseButtons.Right())
        {
            return;
        }
        const VqFramework::ScreenPoint& point = interaction.m_mousePick.m_screenCoordinates;
        if (mouseInteraction.m_mouseEvent == ViewportInteraction::MouseEvent::Down)
        {
            contextMenu.m_clickStart = point;
        }
        else if (mouseInteraction.m_mouseEvent == ViewportInteraction::MouseEvent::Up)
        {
            // Wide enough for any two points: in int a far drag wraps to a small, even negative, distance.
            const VQ::s64 distance = std::abs(VQ::s64{ point.m_x } - contextMenu.m_clickStart.m_x) +
                std::abs(VQ::s64{ point.m_y } - contextMenu.m_clickStart.m_y);
            // The comparison is strict: at the default of 2, a move of (1, 0) opens the menu and
            // (1, 1) does not, while a threshold of 0 turns the menu off. A captured interaction
            // opens none, however short the move.
            if (distance < ed_contextMenuDisplayThreshold && !mouseInteraction.m_captured)
            {
                if (auto* menuManager = VQ::Interface<MenuManagerInterface>::Get())
                {
                    menuManager->DisplayMenuUnderCursor("zeno.menu.editor.viewport.context");
                }
            }
        }
    }
} // namespace VqToolsFramework
