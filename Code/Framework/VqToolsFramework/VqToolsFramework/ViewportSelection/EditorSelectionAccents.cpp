/*
 * Moves the hover accent from one entity to the next: the old accent is cleared first, then the
 * entity under the cursor gets one unless something withholds it.
 */
#include <VqToolsFramework/ViewportSelection/EditorSelectionAccents.h>

namespace VqToolsFramework
{
    void HandleAccents(VQ::EntityId entityIdUnderCursor, VQ::EntityId& hoveredEntityId, const HandleAccentsContext& context,
        ViewportInteraction::MouseButtons mouseButtons, const SetEntityAccentFn& setAccent)
    {
        const bool withheldForStickySelect = context.m_stickySelect && !context.m_ctrlPressed && context.m_selectionNotEmpty;
        const bool cameraButtonHeld = mouseButtons.Middle() || mouseButtons.Right();

        // Box select and sticky select are not tested here: they hold back a new accent, but an
        // entity still under the cursor keeps the one it has.
        if ((hoveredEntityId.IsValid() && hoveredEntityId != entityIdUnderCursor) || cameraButtonHeld)
        {
            if (hoveredEntityId.IsValid())
            {
                setAccent(hoveredEntityId, false);
            }
            hoveredEntityId = VQ::EntityId();
        }

        if (!cameraButtonHeld && !context.m_boxSelectActive && entityIdUnderCursor.IsValid() && !withheldForStickySelect)
        {
            setAccent(entityIdUnderCursor, true);
            hoveredEntityId = entityIdUnderCursor;
        }
    }
} // namespace VqToolsFramework
