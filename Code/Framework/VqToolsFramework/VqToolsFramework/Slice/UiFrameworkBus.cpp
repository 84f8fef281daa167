/*
 * Passes each call on to the one UI system that may be connected to the bus, so callers need no
 * check of their own.
 */
#include <VqToolsFramework/Slice/UiFrameworkBus.h>

namespace VqToolsFramework::SliceUtilities
{
    bool IsUiElementEntity(VQ::Entity* entity)
    {
        // Set first, since no handler may be there to write a result.
        bool isUiElement = false;
        UiFrameworkBus::BroadcastResult(isUiElement, &UiFrameworkInterface::IsUiElementEntity, entity);
        return isUiElement;
    }

    void AddUiEditorOnlyEntity(VQ::Entity* entity, EntityIdSet& editorOnlyEntities)
    {
        UiFrameworkBus::Broadcast(&UiFrameworkInterface::AddUiEditorOnlyEntity, entity, editorOnlyEntities);
    }

    void HandleUiEditorOnlyEntities(const VQStd::vector<VQ::Entity*>& entities, const EntityIdSet& editorOnlyEntityIds)
    {
        UiFrameworkBus::Broadcast(&UiFrameworkInterface::HandleUiEditorOnlyEntities, entities, editorOnlyEntityIds);
    }
} // namespace VqToolsFramework::SliceUtilities
