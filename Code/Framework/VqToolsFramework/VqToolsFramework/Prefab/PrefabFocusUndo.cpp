#include <VqToolsFramework/Prefab/PrefabFocusUndo.h>

#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

namespace VqToolsFramework::Prefab
{
    PrefabFocusUndo::PrefabFocusUndo(const VQStd::string& undoOperationName)
        : URSequencePoint(undoOperationName, 0)
    {
        m_prefabFocusInterface = VQ::Interface<PrefabFocusInterface>::Get();
        VQ_Assert(m_prefabFocusInterface, "PrefabFocusUndo - Failed to grab prefab focus interface");
        m_prefabFocusPublicInterface = VQ::Interface<PrefabFocusPublicInterface>::Get();
        VQ_Assert(m_prefabFocusPublicInterface, "PrefabFocusUndo - Failed to grab prefab focus public interface");
    }

    void PrefabFocusUndo::Capture(VQ::EntityId entityId)
    {
        if (m_prefabFocusPublicInterface)
        {
            m_beforeEntityId = m_prefabFocusPublicInterface->GetFocusedPrefabContainerEntityId(GetEntityContextId());
        }
        m_afterEntityId = entityId;
    }

    void PrefabFocusUndo::Undo()
    {
        if (m_prefabFocusInterface)
        {
            m_prefabFocusInterface->FocusOnPrefabInstanceOwningEntityId(m_beforeEntityId);
        }
    }

    void PrefabFocusUndo::Redo()
    {
        if (m_prefabFocusInterface)
        {
            m_prefabFocusInterface->FocusOnPrefabInstanceOwningEntityId(m_afterEntityId);
        }
    }
} // namespace VqToolsFramework::Prefab
