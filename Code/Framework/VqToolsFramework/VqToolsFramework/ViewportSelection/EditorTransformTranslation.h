#pragma once
// What a translation drag does to the selected entities. Linear, planar and
// surface handles differ only in the record they deliver; all three come down
// to this one. Every entity is recomputed from the transform captured at
// mouse down (or at the last change of modifiers), in hierarchy order.

#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelection.h>

#include <VqCore/Utils/DestroyedWhileCalling.h>

namespace VqToolsFramework
{
    //! What a translation handle reports: where the handle is now and how far it moved, in the manipulators' space.
    struct TranslationAction
    {
        VQ::Vector3 m_localPosition = VQ::Vector3::CreateZero();
        VQ::Vector3 m_localPositionOffset = VQ::Vector3::CreateZero();
        ViewportInteraction::KeyboardModifiers m_modifiers;
    };

    //! Moves the manipulators to the action's position and the entities with them: with Ctrl only the manipulators
    //! (setting the translation override); with Alt each entity along its own axes; otherwise along the frame of
    //! the space lock, or World while Shift is held, or Local. Writes are flagged through transformChangedInternally.
    //! The references belong to the selection that `owner` watches: once a listener of a moved entity ends that
    //! selection, the move stops there.
    void UpdateTranslationManipulator(const TranslationAction& action, const EntityIdList& entityIds,
        EntityIdManipulators& entityIdManipulators, OptionalFrame& pivotOverrideFrame,
        ViewportInteraction::KeyboardModifiers& prevModifiers, bool& transformChangedInternally,
        const std::optional<ReferenceFrame>& spaceLock, const VQ::DestroyedWhileCalling& owner);
} // namespace VqToolsFramework
