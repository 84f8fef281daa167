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
        VQ_Assert(VQ::Interface<PrefabFocusInterface>::Get(), "PrefabFocusUndo - Failed to grab prefab focus interface");
        VQ_Assert(VQ::Interface<PrefabFocusPublicInterface>::Get(), "PrefabFocusUndo - Failed to grab prefab focus public interface");
    }

    // The interfaces are looked up at each use: the record stays in the undo history after the handler it was
    // made under has gone, and undo and redo move the focus of the handler serving it then.
    void PrefabFocusUndo::Capture(VQ::EntityId entityId)
    {
        if (auto* focusPublic = VQ::Interface<PrefabFocusPublicInterface>::Get())
        {
            m_beforeEntityId = focusPublic->GetFocusedPrefabContainerEntityId(GetEntityContextId());
        }
        m_afterEntityId = entityId;
    }

    void PrefabFocusUndo::Undo()
    {
        if (auto* focus = VQ::Interface<PrefabFocusInterface>::Get())
        {
            focus->FocusOnPrefabInstanceOwningEntityId(m_beforeEntityId);
        }
    }

    void PrefabFocusUndo::Redo()
    {
        if (auto* focus = VQ::Interface<PrefabFocusInterface>::Get())
        {
            focus->FocusOnPrefabInstanceOwningEntityId(m_afterEntityId);
        }
    }
} // namespace VqToolsFramework::Prefab
