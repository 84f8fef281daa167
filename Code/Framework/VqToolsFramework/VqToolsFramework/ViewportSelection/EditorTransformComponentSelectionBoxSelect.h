#pragma once
// The state one box select of the transform-component selection carries from
// its start to its release, and the update that re-evaluates the rectangle.
// The sets hold ids only: the selection itself changes through the selection
// object, without telling the tools application until the release.

#include <VqToolsFramework/Commands/SelectionCommand.h>
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelection.h>

#include <QRect>

#include <memory>

namespace VqToolsFramework
{
    struct EntityBoxSelectData
    {
        std::unique_ptr<SelectionCommand> m_boxSelectSelectionCommand;
        EntityIdContainer m_selectedEntityIdsBeforeBoxSelect;
        //! What this box added so far, and what it removed.
        EntityIdContainer m_potentialSelectedEntityIds;
        EntityIdContainer m_potentialDeselectedEntityIds;
    };

    //! Adds the selectable visible entities whose screen positions lie in the box (edges included), or with Ctrl
    //! removes those that were selected when the box started; entities the box left again go back. A change of
    //! modifiers first undoes the box's tentative work. Nothing happens without a box.
    void EntityBoxSelectUpdateGeneral(const VQStd::optional<QRect>& boxSelectRegion, EditorTransformComponentSelection& selection,
        const EntityIdContainer& selectedEntityIds, EntityIdContainer& selectedEntityIdsBeforeBoxSelect,
        EntityIdContainer& potentialSelectedEntityIds, EntityIdContainer& potentialDeselectedEntityIds,
        const EditorVisibleEntityDataCacheInterface& entityDataCache, VqFramework::ViewportId viewportId,
        ViewportInteraction::KeyboardModifiers currentKeyboardModifiers, ViewportInteraction::KeyboardModifiers previousKeyboardModifiers);
} // namespace VqToolsFramework
