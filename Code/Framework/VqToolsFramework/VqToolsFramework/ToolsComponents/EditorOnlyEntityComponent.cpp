/*
 * Stores one flag per entity and answers requests for it by entity id. A real change opens an undo
 * batch, stores the flag, broadcasts it to the listeners and then marks the entity dirty.
 * Listeners may set the flag again or delete the entity during the broadcast, so the setter relies
 * on local copies, a watch that the destructor trips and a counter of changes.
 */
#include <VqToolsFramework/ToolsComponents/EditorOnlyEntityComponent.h>

#include <VqToolsFramework/Undo/ScopedUndoBatch.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

namespace VqToolsFramework::Components
{
    EditorOnlyEntityComponent::~EditorOnlyEntityComponent()
    {
        EditorOnlyEntityComponentRequestBus::Handler::BusDisconnect();
        // Tells a SetIsEditorOnlyEntity call that is still on the stack that the members it would
        // read next are gone.
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileAnnouncing);
    }

    void EditorOnlyEntityComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EditorOnlyEntityComponent, EditorComponentBase>()->Field("IsEditorOnly", &EditorOnlyEntityComponent::m_isEditorOnly);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<EditorOnlyEntityComponent>("Editor-Only Flag Handler", "")
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->Attribute(VQ::Crc32("Visibility"), VQ::Crc32("PropertyVisibility_Hide"))
                    ->Attribute(VQ::Crc32("HideIcon"), true)
                    ->DataElement(0, &EditorOnlyEntityComponent::m_isEditorOnly, "Editor Only",
                                  "Marks the entity for editor-use only. If true, the entity will not be exported for use in runtime contexts (including dynamic slices).");
            }
        }
    }

    void EditorOnlyEntityComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(VQ::Crc32("EditorOnlyEntityService"));
    }

    void EditorOnlyEntityComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(VQ::Crc32("EditorOnlyEntityService"));
    }

    void EditorOnlyEntityComponent::Init()
    {
        EditorOnlyEntityComponentRequestBus::Handler::BusConnect(GetEntityId());
    }

    void EditorOnlyEntityComponent::Activate()
    {
        EditorComponentBase::Activate();
        // Init has connected already; this is for an activation that follows a Deactivate, which
        // leaves the bus without running Init again.
        EditorOnlyEntityComponentRequestBus::Handler::BusConnect(GetEntityId());
    }

    void EditorOnlyEntityComponent::Deactivate()
    {
        EditorOnlyEntityComponentRequestBus::Handler::BusDisconnect();
        EditorComponentBase::Deactivate();
    }

    void EditorOnlyEntityComponent::SetIsEditorOnlyEntity(bool isEditorOnly)
    {
        // Setting the value already held opens no undo batch, tells no listener and leaves the
        // entity unmarked.
        if (isEditorOnly == m_isEditorOnly)
        {
            return;
        }
        // Lives until the function returns, so the dirty mark at the end still falls inside the
        // batch.
        ScopedUndoBatch undo("Set IsEditorOnly");
        m_isEditorOnly = isEditorOnly;
        // Suppose the count is 0 and the flag is set to true: announced is 1. If a listener
        // answers with false, the nested call raises the count to 2 and tells everyone false. Back
        // in this broadcast 2 no longer equals 1, so the remaining listeners are not told the
        // outdated true.
        const VQ::u64 announced = ++m_changesAnnounced;
        // Copied before the broadcast, because the entity may no longer exist when the later
        // listeners are told.
        const VQ::EntityId id = GetEntityId();
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileAnnouncing);
        EditorOnlyEntityComponentNotificationBus::Broadcast(
            [this, &watch, id, isEditorOnly, announced](EditorOnlyEntityComponentNotifications* handler)
            {
                // A listener that changes the flag again from inside has had everyone told the newer value. One may
                // also delete the entity: the rest are told from the copies, and nothing of the component is read.
                if (watch.Destroyed() || m_changesAnnounced == announced)
                {
                    // The watch is tested first in the condition above, and that order matters:
                    // once the component is destroyed, the short circuit keeps its counter from
                    // being read.
                    handler->OnEditorOnlyChanged(id, isEditorOnly);
                }
            });
        if (watch.Destroyed())
        {
            return; // a listener deleted the entity: there is nothing left to save
        }
        // An outer call whose value was overtaken by a nested one gets here too, so one batch can
        // mark the entity more than once.
        ScopedUndoBatch::MarkEntityDirty(GetEntityId());
    }
} // namespace VqToolsFramework::Components
