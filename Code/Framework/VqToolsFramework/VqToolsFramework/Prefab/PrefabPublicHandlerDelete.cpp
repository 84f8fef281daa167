// Deleting entities and nested instances from the prefab that owns them.
#include <VqToolsFramework/Prefab/PrefabPublicHandler.h>

#include <VqToolsFramework/Commands/SelectionCommand.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapperInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/PrefabInstanceUtils.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoHelpers.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>

#include <VqFramework/VqFrameworkBudget.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Interface/Interface.h>

#include <algorithm>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        //! The transform parent, when it is a live entity that is not deleted too.
        void AddParentToUpdate(VQ::EntityId entityId, const VQStd::unordered_set<VQ::EntityId>& deletedEntityIds,
            VQStd::vector<const VQ::Entity*>& parentsToUpdate)
        {
            VQ::EntityId parentId;
            VQ::TransformBus::EventResult(parentId, entityId, &VQ::TransformInterface::GetParentId);
            // Nothing is recorded for an entity without a parent, nor for a parent in the deleted
            // set, which disappears in the same operation.
            if (!parentId.IsValid() || deletedEntityIds.count(parentId) != 0)
            {
                return;
            }
            // A parent that is gone already (the container of a nested instance
            // deleted before) has nothing left to record.
            const VQ::Entity* parent = GetEntityById(parentId);
            // The search keeps the list free of duplicates, so deleting two children of one entity
            // lists that entity once.
            if (parent && std::find(parentsToUpdate.begin(), parentsToUpdate.end(), parent) == parentsToUpdate.end())
            {
                parentsToUpdate.push_back(parent);
            }
        }
    } // namespace

    // Filters out what must not be deleted: read-only entities and the container of the prefab
    // being edited. The order of the rest is kept. If the read-only interface is unavailable, that
    // filter is skipped.
    EntityIdList PrefabPublicHandler::SanitizeEntityIdList(const EntityIdList& entityIds) const
    {
        EntityIdList sanitized;
        if (auto* readOnly = VQ::Interface<ReadOnlyEntityPublicInterface>::Get())
        {
            std::copy_if(entityIds.begin(), entityIds.end(), std::back_inserter(sanitized),
                [readOnly](const VQ::EntityId& entityId) { return !readOnly->IsReadOnly(entityId); });
        }
        else
        {
            sanitized = entityIds;
        }
        if (m_prefabFocusPublicInterface)
        {
            const VQ::EntityId focusedContainer = m_prefabFocusPublicInterface->GetFocusedPrefabContainerEntityId(GetEntityContextId());
            // The focused container is the root of what is being edited. Dropping it lets a
            // selection of everything in the prefab delete the contents and keep the root.
            auto found = std::find(sanitized.begin(), sanitized.end(), focusedContainer);
            if (found != sanitized.end())
            {
                sanitized.erase(found);
            }
        }
        return sanitized;
    }

    bool PrefabPublicHandler::EntitiesBelongToSameInstance(const EntityIdList& entityIds) const
    {
        // With one id or none there is nothing to compare, so the answer is true even if the
        // entity has no owner. DeleteFromInstance checks the owner separately.
        if (entityIds.size() < 2)
        {
            return true;
        }
        const Instance* commonInstance = nullptr;
        for (const VQ::EntityId& entityId : entityIds)
        {
            InstanceOptionalReference owner =
                m_instanceEntityMapperInterface ? m_instanceEntityMapperInterface->FindOwningInstance(entityId) : std::nullopt;
            if (!owner)
            {
                return false;
            }
            const Instance* instance = &owner->get();
            // A container is owned by its own instance but counts as a member of the parent one. A
            // loose entity in prefab A and the container of B, nested in A, therefore both resolve
            // to A and may be deleted together. The level's container is exempt and counts for the
            // level itself.
            if (instance->GetContainerEntityId() == entityId && !IsLevelInstanceContainerEntity(entityId))
            {
                InstanceOptionalConstReference parent = instance->GetParentInstance();
                instance = parent ? &parent->get() : nullptr;
            }
            if (!commonInstance)
            {
                commonInstance = instance;
            }
            else if (instance != commonInstance)
            {
                return false;
            }
        }
        return true;
    }

    PrefabOperationResult PrefabPublicHandler::DeleteEntitiesAndAllDescendantsInInstance(const EntityIdList& entityIds)
    {
        return DeleteFromInstance(entityIds);
    }

    // Refuses through a series of checks, then detaches nested instances and entities from their
    // owner, and finally records the removal. The record is either a direct edit of the owning
    // template or an override on the focused prefab, depending on which one is being edited.
    PrefabOperationResult PrefabPublicHandler::DeleteFromInstance(const EntityIdList& entityIds)
    {
        const EntityIdList sanitizedIds = SanitizeEntityIdList(entityIds);
        // An empty selection, or one filtered down to nothing, counts as success and leaves no
        // undo step.
        if (sanitizedIds.empty())
        {
            return PrefabOperationResult::Success();
        }
        if (!EntitiesBelongToSameInstance(sanitizedIds))
        {
            return PrefabOperationResult::Failure("Cannot delete multiple entities belonging to different instances with one operation.");
        }

        // One id is enough to find the owner, because the check above established that the ids
        // share it.
        const VQ::EntityId firstEntityId = sanitizedIds.front();
        InstanceOptionalReference commonOwner = GetOwnerInstanceByEntityId(firstEntityId);
        if (commonOwner && commonOwner->get().GetContainerEntityId() == firstEntityId)
        {
            // The container stands for its instance, which lives in the parent;
            // the level's root has no parent to delete it from.
            commonOwner = commonOwner->get().GetParentInstance();
        }
        if (!commonOwner)
        {
            return PrefabOperationResult::Failure("Cannot delete entities belonging to an invalid instance");
        }
        Instance& commonOwningInstance = commonOwner->get();

        InstanceOptionalReference focused =
            m_prefabFocusInterface ? m_prefabFocusInterface->GetFocusedPrefabInstance(GetEntityContextId()) : std::nullopt;
        if (!focused)
        {
            return PrefabOperationResult::Failure("Cannot get the focused instance.");
        }
        Instance& focusedInstance = focused->get();
        // The owner may be the focused instance itself or one nested below it. The two cases are
        // told apart by ownerIsFocused further down.
        if (!PrefabInstanceUtils::IsDescendantInstance(commonOwningInstance, focusedInstance))
        {
            return PrefabOperationResult::Failure("The common owning instance is not descendant of currently focused instance.");
        }

        const VQStd::vector<VQ::Entity*> inputEntities = EntityIdListToEntityList(sanitizedIds);

        VQ_PROFILE_SCOPE(VqFramework, "PrefabOperationResult VqToolsFramework::Prefab::PrefabPublicHandler::DeleteFromInstance(const EntityIdList &)");
        // Opened after the refusals above, so those leave the undo history alone. It closes when
        // the method returns.
        ScopedUndoBatch undoBatch("Delete Selected");
        VQ_PROFILE_SCOPE(VqFramework, "Internal::DeleteEntities:UndoCaptureAndPurgeEntities");

        VQStd::vector<VQ::Entity*> entities;
        VQStd::vector<Instance*> instances;
        const PrefabOperationResult retrieved = RetrieveAndSortPrefabEntitiesAndInstances(inputEntities, commonOwningInstance, entities, instances);
        if (!retrieved.IsSuccess())
        {
            return retrieved;
        }

        EntityIdList selection;
        ToolsApplicationRequestBus::BroadcastResult(selection, &ToolsApplicationRequests::GetSelectedEntities);
        // Captures the selection as it was before the deletion and is run straight away. The
        // deselect command below is attached after it but not run here.
        auto* deleteSelection = new SelectionCommand(selection, "Delete Entities");
        const auto unownedDeleteSelection = UndoSystem::AttachToBatch(deleteSelection, undoBatch.GetUndoBatch());
        {
            VQ_PROFILE_SCOPE(VqFramework, "Internal::DeleteEntities:RunRedo");
            deleteSelection->RunRedo();
        }
        auto* deselect = new SelectionCommand(EntityIdList(), "Deselect Entities");
        const auto unownedDeselect = UndoSystem::AttachToBatch(deselect, undoBatch.GetUndoBatch());

        // Collected in full before the first entity is destroyed, so a parent can be recognised as
        // doomed whatever the order in which parent and child are processed.
        VQStd::unordered_set<VQ::EntityId> deletedEntityIds;
        for (const VQ::Entity* entity : entities)
        {
            deletedEntityIds.insert(entity->GetId());
        }

        // In the focused prefab the nested links are removed one by one. Otherwise the owning
        // template stays as it is and the removed paths are gathered for an override.
        const bool ownerIsFocused = &commonOwningInstance == &focusedInstance;
        VQStd::vector<const VQ::Entity*> parentsToUpdate;
        VQStd::vector<VQStd::string> instanceAliasPaths;
        for (Instance* nestedInstance : instances)
        {
            // Copied, because the nested instance is destroyed at the end of this pass and the
            // alias is needed after detaching.
            const InstanceAlias alias = nestedInstance->GetInstanceAlias();
            // Asked before detaching, while the container entity still exists and can report its
            // parent.
            AddParentToUpdate(nestedInstance->GetContainerEntityId(), deletedEntityIds, parentsToUpdate);
            std::unique_ptr<Instance> detached = commonOwningInstance.DetachNestedInstance(alias);
            if (ownerIsFocused)
            {
                RemoveLink(*detached, commonOwningInstance.GetTemplateId(), undoBatch.GetUndoBatch());
            }
            else
            {
                // Builds a path below /Instances that ends in the alias, matching where the nested
                // instance sits in the owner. The list stays empty when the owner is focused.
                VQStd::string aliasPath = "/Instances";
                PrefabDomUtils::AppendPointerToken(aliasPath, alias);
                instanceAliasPaths.push_back(std::move(aliasPath));
            }
        }

        VQStd::vector<VQStd::string> entityAliasPaths;
        for (VQ::Entity* entity : entities)
        {
            // The id, the alias path and the parent have to be read first: the reset below
            // destroys the entity, and none of them could be obtained from it afterwards.
            const VQ::EntityId entityId = entity->GetId();
            VQStd::string aliasPath = m_instanceToTemplateInterface ? m_instanceToTemplateInterface->GenerateEntityAliasPath(entityId) : VQStd::string();
            AddParentToUpdate(entityId, deletedEntityIds, parentsToUpdate);
            commonOwningInstance.DetachEntity(entityId).reset();
            entityAliasPaths.push_back(std::move(aliasPath));
        }

        if (ownerIsFocused)
        {
            // Takes no instance paths, because the nested instances were already dealt with by
            // RemoveLink in the loop above.
            PrefabUndoHelpers::DeleteEntities(entityAliasPaths, parentsToUpdate, commonOwningInstance, undoBatch.GetUndoBatch());
        }
        else
        {
            // The override needs both instances: the owner from which things were removed and the
            // focused one through which it is being edited.
            PrefabUndoHelpers::DeleteEntitiesAndPrefabsAsOverride(
                entityAliasPaths, instanceAliasPaths, parentsToUpdate, commonOwningInstance, focusedInstance, undoBatch.GetUndoBatch());
        }

        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::ClearDirtyEntities);
        return PrefabOperationResult::Success();
    }
} // namespace VqToolsFramework::Prefab
