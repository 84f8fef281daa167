// The prefab integration manager's selection tests and context-menu operations.

#include <VqToolsFramework/UI/Prefab/PrefabIntegrationManager.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ContainerEntity/ContainerEntityInterface.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/Prefab/Overrides/PrefabOverridePublicInterface.h>
#include <VqToolsFramework/Prefab/PrefabPublicInterface.h>
#include <VqToolsFramework/UI/Prefab/PrefabWarningDialog.h>

#include <VqCore/Component/TransformBus.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Settings/SettingsRegistry.h>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        // Registry key of the user preference that decides whether detaching also removes the
        // container entity.
        const char* const DetachRemovesContainerKey = "/Vantor/Preferences/Editor/General/DetachPrefabRemovesContainer";

        // Success stays silent; only a failed outcome opens a dialog, with the operation's own
        // error text.
        void ShowFailure(const char* title, const PrefabOperationResult& outcome)
        {
            if (!outcome.IsSuccess())
            {
                ShowPrefabWarningDialog(title, outcome.GetError().c_str());
            }
        }
    } // namespace

    // Returns a fresh copy on each call, and an empty list when nobody answers the bus. An
    // operation that opens a dialog may therefore see a different selection before and after it.
    EntityIdList PrefabIntegrationManager::GetSelection()
    {
        EntityIdList selection;
        ToolsApplicationRequestBus::BroadcastResult(selection, &ToolsApplicationRequests::GetSelectedEntities);
        return selection;
    }

    // False without the focus service, so tests that require focus then refuse.
    bool PrefabIntegrationManager::IsFocused(VQ::EntityId entityId)
    {
        return FocusPublic() && FocusPublic()->IsOwningPrefabBeingFocused(entityId);
    }

    // An invalid id comes back when the entity has no transform to answer, because parent is never
    // written in that case.
    VQ::EntityId PrefabIntegrationManager::ParentOf(VQ::EntityId entityId)
    {
        VQ::EntityId parent;
        VQ::TransformBus::EventResult(parent, entityId, &VQ::TransformInterface::GetParentId);
        return parent;
    }

    // For a plain entity this equals IsFocused. For a container the two differ: with a car prefab
    // focused and a wheel prefab nested in it, the wheel's container is asked about through its
    // parent, which lies in the car, and so counts as inside the focused prefab.
    bool PrefabIntegrationManager::IsInFocusedPrefab(VQ::EntityId entityId)
    {
        // A container belongs to the instance around its own, so its parent decides.
        if (PrefabPublic() && PrefabPublic()->IsInstanceContainerEntity(entityId))
        {
            entityId = ParentOf(entityId);
        }
        return IsFocused(entityId);
    }

    bool PrefabIntegrationManager::IsReadOnly(VQ::EntityId entityId) const
    {
        // Without the read-only service nothing counts as read-only.
        return ReadOnlyEntities() && ReadOnlyEntities()->IsReadOnly(entityId);
    }

    // Decides whether creation can be offered. The emptiness test must come first, since front()
    // is used further down.
    bool PrefabIntegrationManager::CanCreatePrefabWithCurrentSelection(const EntityIdList& selection)
    {
        if (selection.empty() || !PrefabPublic())
        {
            return false;
        }
        // The focused prefab's own container cannot be wrapped in a new prefab by itself. In a
        // longer selection it is let through here, and ContextMenu_CreatePrefab takes it out of
        // the list.
        if (selection.size() == 1 && PrefabPublic()->IsInstanceContainerEntity(selection.front()) && IsFocused(selection.front()))
        {
            return false;
        }
        // One read-only entity is enough to refuse the whole selection.
        for (const VQ::EntityId& entityId : selection)
        {
            if (IsReadOnly(entityId))
            {
                return false;
            }
        }
        if (!PrefabPublic()->EntitiesBelongToSameInstance(selection))
        {
            return false;
        }
        // All entities share one instance by now, so the first one speaks for the rest.
        return IsInFocusedPrefab(selection.front());
    }

    // Takes exactly one container, and only from the level above it: the prefab being edited
    // cannot be detached from within, and one nested two levels down fails because its parent is
    // not in the focused prefab.
    bool PrefabIntegrationManager::CanDetachPrefabWithCurrentSelection(const EntityIdList& selection)
    {
        if (selection.size() != 1 || !PrefabPublic())
        {
            return false;
        }
        const VQ::EntityId entityId = selection.front();
        return PrefabPublic()->IsInstanceContainerEntity(entityId) && !IsFocused(entityId) && IsFocused(ParentOf(entityId));
    }

    // An empty selection is accepted because the new instance then simply has no chosen parent.
    // Otherwise one writable entity that is not a container and lies in the focused prefab is
    // needed.
    bool PrefabIntegrationManager::CanInstantiatePrefabWithCurrentSelection(const EntityIdList& selection)
    {
        if (selection.empty())
        {
            return true;
        }
        if (selection.size() > 1 || !PrefabPublic())
        {
            return false;
        }
        const VQ::EntityId entityId = selection.front();
        if (IsReadOnly(entityId) || PrefabPublic()->IsInstanceContainerEntity(entityId))
        {
            return false;
        }
        return IsFocused(entityId);
    }

    // Holds only for a single container whose prefab reports unsaved changes. A query that fails
    // counts as nothing to save.
    bool PrefabIntegrationManager::CanSaveUnsavedPrefabChangedInCurrentSelection(const EntityIdList& selection)
    {
        if (selection.size() != 1 || !PrefabPublic() || !PrefabPublic()->IsInstanceContainerEntity(selection.front()))
        {
            return false;
        }
        const PrefabRequestResult unsaved =
            PrefabPublic()->HasUnsavedChanges(PrefabPublic()->GetOwningInstancePrefabPath(selection.front()));
        return unsaved.IsSuccess() && unsaved.GetValue();
    }

    // Shared first half of single and batch instantiation: settles parent and position, then asks
    // for the file. The outputs may be partly written on false, so callers must drop them.
    bool PrefabIntegrationManager::QueryInstantiationTarget(VQ::EntityId& parent, VQ::Vector3& position, VQStd::string& prefabFilePath) const
    {
        const EntityIdList selection = GetSelection();
        parent = VQ::EntityId();
        if (!PrefabPublic() || selection.size() > 1)
        {
            return false;
        }
        // With nothing selected, parent stays the invalid id and the prefab system is given no
        // parent. A selected parent must be writable and its container open; without the container
        // service the request is refused.
        if (selection.size() == 1)
        {
            parent = selection.front();
            if (IsReadOnly(parent) || !ContainerEntities() || !ContainerEntities()->IsContainerOpen(parent))
            {
                return false;
            }
        }
        position = VQ::Vector3::CreateZero();
        EditorRequestBus::BroadcastResult(position, &EditorRequests::GetNewInstancePosition);
        // Asked last, so the user does not pick a file for a target that would be refused anyway.
        return PrefabSaveHandler::QueryUserForPrefabFilePath(prefabFilePath);
    }

    void PrefabIntegrationManager::ContextMenu_InstantiatePrefab()
    {
        VQ::EntityId parent;
        VQ::Vector3 position;
        VQStd::string prefabFilePath;
        if (!QueryInstantiationTarget(parent, position, prefabFilePath))
        {
            return;
        }
        // The file picker has run in between, so the interface is fetched anew and may be null.
        PrefabPublicInterface* prefabs = PrefabPublicAfterDialog("Prefab instantiation");
        if (prefabs == nullptr)
        {
            return;
        }
        const InstantiatePrefabResult instantiated = prefabs->InstantiatePrefab(prefabFilePath, parent, position);
        if (!instantiated.IsSuccess())
        {
            ShowPrefabWarningDialog("Prefab Instantiation Error", instantiated.GetError().c_str());
        }
    }

    // Unlike QueryInstantiationTarget, this asks for the asset first and reads the selection
    // afterwards, so the parent is whatever is selected once the picker has closed.
    void PrefabIntegrationManager::ContextMenu_InstantiateProceduralPrefab()
    {
        VQStd::string productPath;
        if (!PrefabPublic() || !PrefabSaveHandler::QueryUserForProceduralPrefabAsset(productPath))
        {
            return;
        }
        const EntityIdList selection = GetSelection();
        VQ::EntityId parent;
        // Zero stays when nobody answers: a default vector holds no defined value.
        VQ::Vector3 position = VQ::Vector3::CreateZero();
        // A single selected entity becomes the parent and gives its world position. With none or
        // several selected, parent stays invalid and the editor's fallback position is used.
        if (selection.size() == 1)
        {
            parent = selection.front();
            VQ::TransformBus::EventResult(position, parent, &VQ::TransformInterface::GetWorldTranslation);
        }
        else
        {
            EditorRequestBus::BroadcastResult(position, &EditorRequests::GetNewInstanceFallbackPosition);
        }
        PrefabPublicInterface* prefabs = PrefabPublicAfterDialog("Procedural prefab instantiation");
        if (prefabs == nullptr)
        {
            return;
        }
        const InstantiatePrefabResult instantiated = prefabs->InstantiatePrefab(productPath, parent, position);
        if (!instantiated.IsSuccess())
        {
            ShowPrefabWarningDialog("Procedural Prefab Instantiation Error", instantiated.GetError().c_str());
        }
    }

    // Moves the focus into the prefab that owns the container; ContextMenu_ClosePrefab steps back
    // out by one level. Without the focus service both do nothing.
    void PrefabIntegrationManager::ContextMenu_EditPrefab(VQ::EntityId containerEntity)
    {
        if (FocusPublic())
        {
            FocusPublic()->FocusOnOwningPrefab(containerEntity);
        }
    }

    void PrefabIntegrationManager::ContextMenu_ClosePrefab()
    {
        if (FocusPublic())
        {
            FocusPublic()->FocusOnParentOfFocusedPrefab(s_editorEntityContextId);
        }
    }

    // Changes only the open state of the instance and leaves the focus where it is, unlike
    // ContextMenu_EditPrefab.
    void PrefabIntegrationManager::ContextMenu_OpenPrefabInstance(VQ::EntityId containerEntity)
    {
        if (FocusPublic())
        {
            FocusPublic()->SetOwningPrefabInstanceOpenState(containerEntity, true);
        }
    }

    void PrefabIntegrationManager::ContextMenu_ClosePrefabInstance(VQ::EntityId containerEntity)
    {
        if (FocusPublic())
        {
            FocusPublic()->SetOwningPrefabInstanceOpenState(containerEntity, false);
        }
    }

    void PrefabIntegrationManager::ContextMenu_SavePrefab(VQ::EntityId containerEntity)
    {
        m_prefabSaveHandler.ExecuteSavePrefabDialog(containerEntity);
    }

    void PrefabIntegrationManager::ContextMenu_Duplicate()
    {
        // The event takes this flag as an argument; its value is not read afterwards.
        bool handled = true;
        EditorRequestBus::Broadcast(&EditorRequests::DuplicateSelectedEntities, handled);
    }

    // Deletes the selection as it is at this moment, together with all descendants in the
    // instance.
    void PrefabIntegrationManager::ContextMenu_DeleteSelected()
    {
        if (PrefabPublic())
        {
            ShowFailure("Delete selected entities error", PrefabPublic()->DeleteEntitiesAndAllDescendantsInInstance(GetSelection()));
        }
    }

    void PrefabIntegrationManager::ContextMenu_DetachPrefab(VQ::EntityId containerEntity)
    {
        if (!PrefabPublic())
        {
            return;
        }
        // Removal is the default. It holds without a settings registry and when the key is not
        // stored; only a stored false keeps the container.
        bool removeContainer = true;
        if (auto* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get())
        {
            bool stored = true;
            if (registry->Get(stored, DetachRemovesContainerKey))
            {
                removeContainer = stored;
            }
        }
        ShowFailure("Detach Prefab error",
            removeContainer ? PrefabPublic()->DetachPrefabAndRemoveContainerEntity(containerEntity)
                            : PrefabPublic()->DetachPrefab(containerEntity));
    }

    // The empty second argument names no particular path below the entity.
    void PrefabIntegrationManager::ContextMenu_RevertOverrides(VQ::EntityId entity)
    {
        if (Overrides())
        {
            Overrides()->RevertOverrides(entity, {});
        }
    }
} // namespace VqToolsFramework::Prefab
