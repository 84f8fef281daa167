/*
 * Finds the lists that hold an entity's components outside its own array, and supplies small steps
 * shared by the component actions. Each lookup tries the bus handler at the entity's id before
 * searching the entity itself, so callers must be ready for null. Whether changes are recorded for
 * undo is settled once, when the batch object is constructed, and later dirty marks follow that
 * decision.
 */
#include <VqToolsFramework/Entity/EditorEntityActionPlaces.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/ToolsComponents/EditorCompositionBuses.h>
#include <VqToolsFramework/ToolsComponents/EditorDisabledCompositionComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorPendingCompositionComponent.h>

#include <algorithm>
#include <cstdio>

namespace VqToolsFramework::EditorEntityActionPlaces
{
    EditorPendingCompositionRequests* FindPendingComposition(const VQ::Entity& entity)
    {
        if (auto* connected = EditorPendingCompositionRequestBus::FindFirstHandler(entity.GetId()))
        {
            return connected;
        }
        return entity.FindComponent<Components::EditorPendingCompositionComponent>();
    }

    EditorDisabledCompositionRequests* FindDisabledComposition(const VQ::Entity& entity)
    {
        if (auto* connected = EditorDisabledCompositionRequestBus::FindFirstHandler(entity.GetId()))
        {
            return connected;
        }
        return entity.FindComponent<Components::EditorDisabledCompositionComponent>();
    }

    bool Contains(const VQ::Entity::ComponentArrayType& components, const VQ::Component* component)
    {
        return std::find(components.begin(), components.end(), component) != components.end();
    }

    VQStd::string FormatEntityId(const VQ::Entity& entity)
    {
        // The longest result, "[18446744073709551615]", takes 22 characters and a terminator, so
        // 32 bytes hold any 64-bit id.
        char text[32];
        std::snprintf(text, sizeof(text), "[%llu]", static_cast<unsigned long long>(static_cast<VQ::u64>(entity.GetId())));
        return text;
    }

    void SetEntityKeepingId(VQ::Component* component, VQ::Entity* entity)
    {
        // Read before the entity is set and written back afterwards, so the id survives whatever
        // SetEntity does to it.
        const VQ::ComponentId id = component->GetId();
        if (Components::EditorComponentBase* editorComponent = GetEditorComponent(component))
        {
            editorComponent->SetEntity(entity);
        }
        else
        {
            component->SetEntity(entity);
        }
        component->SetId(id);
    }

    OptionalUndoBatch::OptionalUndoBatch(const char* label, bool instancesUpdated)
    {
        if (!UndoRedoOperationInProgress() && !instancesUpdated)
        {
            m_batch.emplace(label);
        }
    }

    void OptionalUndoBatch::MarkEntityDirty(const VQ::EntityId& entityId) const
    {
        if (m_batch)
        {
            ScopedUndoBatch::MarkEntityDirty(entityId);
        }
    }
} // namespace VqToolsFramework::EditorEntityActionPlaces
