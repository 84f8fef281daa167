#pragma once
// Which entity carries the hover highlight. Called once per frame: the
// highlight follows the entity under the cursor, goes away while the middle
// or right button is held (the camera is moving), is not put on during a box
// select, and with sticky select it is withheld from a non-empty selection
// unless Ctrl is held (a plain click would change nothing then).

#include <VqToolsFramework/Viewport/ViewportMessages.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/std/containers.h>

namespace VqToolsFramework
{
    struct HandleAccentsContext
    {
        bool m_selectionNotEmpty = false;
        bool m_ctrlPressed = false;
        bool m_boxSelectActive = false;
        bool m_stickySelect = false;
    };

    //! Sets or clears one entity's hover accent.
    using SetEntityAccentFn = VQStd::function<void(VQ::EntityId, bool)>;

    //! Updates hoveredEntityId; the accent of the entity under the cursor is set again every frame.
    void HandleAccents(VQ::EntityId entityIdUnderCursor, VQ::EntityId& hoveredEntityId, const HandleAccentsContext& context,
        ViewportInteraction::MouseButtons mouseButtons, const SetEntityAccentFn& setAccent);
} // namespace VqToolsFramework
