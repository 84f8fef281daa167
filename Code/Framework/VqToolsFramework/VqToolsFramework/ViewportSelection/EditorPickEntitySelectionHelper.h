#pragma once
// The viewport's entity picking while the editor's entity pick mode runs, for
// a tool that keeps the mouse otherwise: a left press hands the entity under
// the cursor to the picker and ends pick mode; moves keep track of the entity
// under the cursor.

#include <VqToolsFramework/ViewportSelection/EditorPickEntitySelection.h>
#include <VqToolsFramework/Viewport/ViewportMessages.h>

namespace VqToolsFramework
{
    class EditorPickEntitySelectionHelper
    {
    public:
        EditorPickEntitySelectionHelper(
            const EditorVisibleEntityDataCacheInterface* entityDataCache, ViewportEditorModeTrackerInterface* viewportEditorModeTracker);

        //! True when the event was used: a left press, which picks.
        bool HandleMouseViewportInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction);
        //! The entity under the cursor at the last move; invalid when none.
        VQ::EntityId HighlightSelectedEntity() const { return m_entityUnderCursor; }

    private:
        VQ::EntityId EntityUnderCursor(const ViewportInteraction::MouseInteraction& interaction) const;

        EditorPickEntitySelection m_pickEntitySelection;
        VQ::EntityId m_entityUnderCursor;
    };
} // namespace VqToolsFramework
