#include <VqToolsFramework/UI/Prefab/Procedural/ProceduralPrefabReadOnlyHandler.h>

#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/Prefab/PrefabPublicInterface.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

namespace VqToolsFramework::Prefab
{
    ProceduralPrefabReadOnlyHandler::ProceduralPrefabReadOnlyHandler()
    {
        VQ_Assert(VQ::Interface<PrefabPublicInterface>::Get(), "ProceduralPrefabReadOnlyHandler requires a PrefabPublicInterface instance on Initialize.");
        VQ_Assert(VQ::Interface<PrefabFocusPublicInterface>::Get(),
            "ProceduralPrefabReadOnlyHandler requires a PrefabFocusPublicInterface instance on Initialize.");

        EditorEntityContextRequestBus::BroadcastResult(m_editorEntityContextId, &EditorEntityContextRequests::GetEditorEntityContextId);
        ReadOnlyEntityQueryRequestBus::Handler::BusConnect(m_editorEntityContextId);
        // Entities asked about before this handler existed follow the new rule at once.
        RefreshAllReadOnlyStates();
        PrefabFocusNotificationBus::Handler::BusConnect(m_editorEntityContextId);
    }

    ProceduralPrefabReadOnlyHandler::~ProceduralPrefabReadOnlyHandler()
    {
        PrefabFocusNotificationBus::Handler::BusDisconnect();
        ReadOnlyEntityQueryRequestBus::Handler::BusDisconnect();
        // The registry remembers the answers this rule gave: asked again without it, the entities it made
        // read-only are freed now rather than at some later refresh that may never come.
        RefreshAllReadOnlyStates();
    }

    void ProceduralPrefabReadOnlyHandler::IsReadOnly(const VQ::EntityId& entityId, bool& isReadOnly)
    {
        // The services belong to system components that may be deactivated or replaced while this handler lives:
        // the ones published now answer.
        auto* prefabs = VQ::Interface<PrefabPublicInterface>::Get();
        auto* focus = VQ::Interface<PrefabFocusPublicInterface>::Get();
        if (prefabs && focus && prefabs->IsOwnedByProceduralPrefabInstance(entityId) && focus->IsOwningPrefabBeingFocused(entityId))
        {
            isReadOnly = true;
        }
    }

    void ProceduralPrefabReadOnlyHandler::OnPrefabEditScopeChanged()
    {
        RefreshAllReadOnlyStates();
    }

    void ProceduralPrefabReadOnlyHandler::RefreshAllReadOnlyStates()
    {
        if (auto* readOnlyQuery = VQ::Interface<ReadOnlyEntityQueryInterface>::Get())
        {
            readOnlyQuery->RefreshReadOnlyStateForAllEntities();
        }
    }
} // namespace VqToolsFramework::Prefab
