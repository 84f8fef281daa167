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
        const char* const DetachRemovesContainerKey = "/Vantor/Preferences/Editor/General/DetachPrefabRemovesContainer";

        void ShowFailure(const char* title, const PrefabOperationResult& outcome)
        {
            if (!outcome.IsSuccess())
            {
                ShowPrefabWarningDialog(title, outcome.GetError().c_str());
            }
        }
    } // namespace

    EntityIdList PrefabIntegrationManager::GetSelection()
    {
        EntityIdList selection;
        ToolsApplicationRequestBus::BroadcastResult(selection, &ToolsApplicationRequests::GetSelectedEntities);
        return selection;
    }

    bool PrefabIntegrationManager::IsFocused(VQ::EntityId entityId)
    {
        return s_prefabFocusPublicInterface && s_prefabFocusPublicInterface->IsOwningPrefabBeingFocused(entityId);
    }

    VQ::EntityId PrefabIntegrationManager::ParentOf(VQ::EntityId entityId)
    {
        VQ::EntityId parent;
        VQ::TransformBus::EventResult(parent, entityId, &VQ::TransformInterface::GetParentId);
        return parent;
    }

    bool PrefabIntegrationManager::IsInFocusedPrefab(VQ::EntityId entityId)
    {
        // A container belongs to the instance around its own, so its parent decides.
        if (s_prefabPublicInterface && s_prefabPublicInterface->IsInstanceContainerEntity(entityId))
        {
            entityId = ParentOf(entityId);
        }
        return IsFocused(entityId);
    }

    bool PrefabIntegrationManager::IsReadOnly(VQ::EntityId entityId) const
    {
        // Without the read-only service nothing counts as read-only.
        return m_readOnlyEntityPublicInterface && m_readOnlyEntityPublicInterface->IsReadOnly(entityId);
    }

    bool PrefabIntegrationManager::CanCreatePrefabWithCurrentSelection(const EntityIdList& selection)
    {
        if (selection.empty() || !s_prefabPublicInterface)
        {
            return false;
        }
        if (selection.size() == 1 && s_prefabPublicInterface->IsInstanceContainerEntity(selection.front()) && IsFocused(selection.front()))
        {
            return false;
        }
        for (const VQ::EntityId& entityId : selection)
        {
            if (IsReadOnly(entityId))
            {
                return false;
            }
        }
        if (!s_prefabPublicInterface->EntitiesBelongToSameInstance(selection))
        {
            return false;
        }
        return IsInFocusedPrefab(selection.front());
    }

    bool PrefabIntegrationManager::CanDetachPrefabWithCurrentSelection(const EntityIdList& selection)
    {
        if (selection.size() != 1 || !s_prefabPublicInterface)
        {
            return false;
        }
        const VQ::EntityId entityId = selection.front();
        return s_prefabPublicInterface->IsInstanceContainerEntity(entityId) && !IsFocused(entityId) && IsFocused(ParentOf(entityId));
    }

    bool PrefabIntegrationManager::CanInstantiatePrefabWithCurrentSelection(const EntityIdList& selection)
    {
        if (selection.empty())
        {
            return true;
        }
        if (selection.size() > 1 || !s_prefabPublicInterface)
        {
            return false;
        }
        const VQ::EntityId entityId = selection.front();
        if (IsReadOnly(entityId) || s_prefabPublicInterface->IsInstanceContainerEntity(entityId))
        {
            return false;
        }
        return IsFocused(entityId);
    }

    bool PrefabIntegrationManager::CanSaveUnsavedPrefabChangedInCurrentSelection(const EntityIdList& selection)
    {
        if (selection.size() != 1 || !s_prefabPublicInterface || !s_prefabPublicInterface->IsInstanceContainerEntity(selection.front()))
        {
            return false;
        }
        const PrefabRequestResult unsaved =
            s_prefabPublicInterface->HasUnsavedChanges(s_prefabPublicInterface->GetOwningInstancePrefabPath(selection.front()));
        return unsaved.IsSuccess() && unsaved.GetValue();
    }

    bool PrefabIntegrationManager::QueryInstantiationTarget(VQ::EntityId& parent, VQ::Vector3& position, VQStd::string& prefabFilePath) const
    {
        const EntityIdList selection = GetSelection();
        parent = VQ::EntityId();
        if (!s_prefabPublicInterface || selection.size() > 1)
        {
            return false;
        }
        if (selection.size() == 1)
        {
            parent = selection.front();
            if (IsReadOnly(parent) || !s_containerEntityInterface || !s_containerEntityInterface->IsContainerOpen(parent))
            {
                return false;
            }
        }
        position = VQ::Vector3::CreateZero();
        EditorRequestBus::BroadcastResult(position, &EditorRequests::GetNewInstancePosition);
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
        const InstantiatePrefabResult instantiated = s_prefabPublicInterface->InstantiatePrefab(prefabFilePath, parent, position);
        if (!instantiated.IsSuccess())
        {
            ShowPrefabWarningDialog("Prefab Instantiation Error", instantiated.GetError().c_str());
        }
    }

    void PrefabIntegrationManager::ContextMenu_InstantiateProceduralPrefab()
    {
        VQStd::string productPath;
        if (!s_prefabPublicInterface || !PrefabSaveHandler::QueryUserForProceduralPrefabAsset(productPath))
        {
            return;
        }
        const EntityIdList selection = GetSelection();
        VQ::EntityId parent;
        // Zero stays when nobody answers: a default vector holds no defined value.
        VQ::Vector3 position = VQ::Vector3::CreateZero();
        if (selection.size() == 1)
        {
            parent = selection.front();
            VQ::TransformBus::EventResult(position, parent, &VQ::TransformInterface::GetWorldTranslation);
        }
        else
        {
            EditorRequestBus::BroadcastResult(position, &EditorRequests::GetNewInstanceFallbackPosition);
        }
        const InstantiatePrefabResult instantiated = s_prefabPublicInterface->InstantiatePrefab(productPath, parent, position);
        if (!instantiated.IsSuccess())
        {
            ShowPrefabWarningDialog("Procedural Prefab Instantiation Error", instantiated.GetError().c_str());
        }
    }

    void PrefabIntegrationManager::ContextMenu_EditPrefab(VQ::EntityId containerEntity)
    {
        if (s_prefabFocusPublicInterface)
        {
            s_prefabFocusPublicInterface->FocusOnOwningPrefab(containerEntity);
        }
    }

    void PrefabIntegrationManager::ContextMenu_ClosePrefab()
    {
        if (s_prefabFocusPublicInterface)
        {
            s_prefabFocusPublicInterface->FocusOnParentOfFocusedPrefab(s_editorEntityContextId);
        }
    }

    void PrefabIntegrationManager::ContextMenu_OpenPrefabInstance(VQ::EntityId containerEntity)
    {
        if (s_prefabFocusPublicInterface)
        {
            s_prefabFocusPublicInterface->SetOwningPrefabInstanceOpenState(containerEntity, true);
        }
    }

    void PrefabIntegrationManager::ContextMenu_ClosePrefabInstance(VQ::EntityId containerEntity)
    {
        if (s_prefabFocusPublicInterface)
        {
            s_prefabFocusPublicInterface->SetOwningPrefabInstanceOpenState(containerEntity, false);
        }
    }

    void PrefabIntegrationManager::ContextMenu_SavePrefab(VQ::EntityId containerEntity)
    {
        m_prefabSaveHandler.ExecuteSavePrefabDialog(containerEntity);
    }

    void PrefabIntegrationManager::ContextMenu_Duplicate()
    {
        bool handled = true;
        EditorRequestBus::Broadcast(&EditorRequests::DuplicateSelectedEntities, handled);
    }

    void PrefabIntegrationManager::ContextMenu_DeleteSelected()
    {
        if (s_prefabPublicInterface)
        {
            ShowFailure("Delete selected entities error", s_prefabPublicInterface->DeleteEntitiesAndAllDescendantsInInstance(GetSelection()));
        }
    }

    void PrefabIntegrationManager::ContextMenu_DetachPrefab(VQ::EntityId containerEntity)
    {
        if (!s_prefabPublicInterface)
        {
            return;
        }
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
            removeContainer ? s_prefabPublicInterface->DetachPrefabAndRemoveContainerEntity(containerEntity)
                            : s_prefabPublicInterface->DetachPrefab(containerEntity));
    }

    void PrefabIntegrationManager::ContextMenu_RevertOverrides(VQ::EntityId entity)
    {
        if (m_prefabOverridePublicInterface)
        {
            m_prefabOverridePublicInterface->RevertOverrides(entity, {});
        }
    }
} // namespace VqToolsFramework::Prefab
