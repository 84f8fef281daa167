/*
 * Turns an entity id into display text and mouse gestures into bus broadcasts, keeping no state
 * between calls. The pick itself is left to the caller, which learns of it from the result of
 * EntityIdPressed.
 */
#include <VqToolsFramework/UI/PropertyEditor/EntityIdWidgetBehaviour.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/UI/Outliner/EntityHighlightBus.h>

#include <VqCore/Component/ComponentApplicationBus.h>

namespace VqToolsFramework
{
    QString EntityIdDisplayText(VQ::EntityId entityId, std::string_view nameOverride, const QString& notFoundText)
    {
        if (!entityId.IsValid())
        {
            return QString();
        }
        const VQStd::string name = GetEntityName(entityId, VQStd::string_view(nameOverride.data(), nameOverride.size()));
        // An empty name counts as not found, whatever the reason for it.
        return name.empty() ? notFoundText : QString::fromUtf8(name.c_str());
    }

    bool EntityIdPressed(VQ::EntityId entityId, Qt::KeyboardModifiers modifiers)
    {
        if (modifiers & Qt::ControlModifier)
        {
            return true;
        }
        EntityHighlightMessageBus::Broadcast(&EntityHighlightMessages::EntityHighlightRequested, entityId);
        return false;
    }

    void EntityIdDoubleClicked(VQ::EntityId entityId)
    {
        if (entityId.IsValid())
        {
            // Stays null when nobody answers or the entity is gone; the selection is then left as
            // it was.
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
            if (entity)
            {
                ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::SetSelectedEntities, EntityIdList{ entityId });
                // Starts as true so that a host without an answer does not block the move. The
                // viewport requests take no id and work on the selection, so selecting has to come
                // first.
                bool canGoTo = true;
                EditorRequestBus::BroadcastResult(canGoTo, &EditorRequests::CanGoToSelectedEntitiesInViewports);
                if (canGoTo)
                {
                    EditorRequestBus::Broadcast(&EditorRequests::GoToSelectedEntitiesInViewports);
                }
            }
        }
        // Sent for an invalid or unknown id as well, unlike the selection above.
        EntityHighlightMessageBus::Broadcast(&EntityHighlightMessages::EntityStrongHighlightRequested, entityId);
    }
} // namespace VqToolsFramework
