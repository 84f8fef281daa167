/*
 * Passes mouse events and frame drawing on to the pick helper it owns and keeps no other state of
 * its own.
 */
#include <VqToolsFramework/ViewportSelection/EditorPickEntitySelection.h>

namespace VqToolsFramework
{
    EditorPickEntitySelection::EditorPickEntitySelection(
        const EditorVisibleEntityDataCacheInterface* entityDataCache, ViewportEditorModeTrackerInterface* viewportEditorModeTracker)
        : m_pickEntitySelectionHelper(entityDataCache, viewportEditorModeTracker)
    {
    }

    bool EditorPickEntitySelection::InternalHandleMouseViewportInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction)
    {
        // A left press asks the host to end the pick, which may destroy this object, so no member
        // is read afterwards.
        m_pickEntitySelectionHelper.HandleMouseViewportInteraction(mouseInteraction);
        return false;
    }

    void EditorPickEntitySelection::DisplayViewportSelection(
        const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay)
    {
        m_pickEntitySelectionHelper.DisplayEditorHelpers(viewportInfo, debugDisplay);
        // Last for the same reason: a highlight change may end the pick.
        m_pickEntitySelectionHelper.HighlightSelectedEntity();
    }
} // namespace VqToolsFramework
