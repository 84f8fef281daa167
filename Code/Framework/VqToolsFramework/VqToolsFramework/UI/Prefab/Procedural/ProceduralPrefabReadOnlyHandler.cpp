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
        m_prefabPublicInterface = VQ::Interface<PrefabPublicInterface>::Get();
        VQ_Assert(m_prefabPublicInterface, "ProceduralPrefabReadOnlyHandler requires a PrefabPublicInterface instance on Initialize.");
        m_prefabFocusPublicInterface = VQ::Interface<PrefabFocusPublicInterface>::Get();
        VQ_Assert(m_prefabFocusPublicInterface, "ProceduralPrefabReadOnlyHandler requires a PrefabFocusPublicInterface instance on Initialize.");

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
    }

    void ProceduralPrefabReadOnlyHandler::IsReadOnly(const VQ::EntityId& entityId, bool& isReadOnly)
    {
        if (m_prefabPublicInterface && m_prefabFocusPublicInterface && m_prefabPublicInterface->IsOwnedByProceduralPrefabInstance(entityId) &&
            m_prefabFocusPublicInterface->IsOwningPrefabBeingFocused(entityId))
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
