// Recording changes of live prefab entities as prefab edits.
#include <VqToolsFramework/Prefab/PrefabPublicHandler.h>

#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceDomGeneratorInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapperInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/Link/Link.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoHelpers.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoUpdateLink.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Report.h>

#include <cstdio>

namespace VqToolsFramework::Prefab
{
    // Diffs two DOM states of one entity, then puts the entity's alias path in front of every
    // patch path. The raw diff addresses members from the entity's own root, so a change at
    // "/Name" must become "<entity alias path>/Name" before it can be applied to a DOM that
    // encloses the entity.
    PrefabDom PrefabPublicHandler::MakeEntityPatch(VQ::EntityId entityId, const PrefabDomValue& before, const PrefabDomValue& after) const
    {
        PrefabDom patch;
        m_instanceToTemplateInterface->GeneratePatch(patch, before, after);
        m_instanceToTemplateInterface->PrependEntityAliasPathToPatchPaths(patch, entityId, "");
        return patch;
    }

    // Compares what the owning template holds for the entity with the live entity, and its cached
    // parent with its current one. The result is recorded as a plain edit, an override or a move
    // between instances. Success is also returned when there is nothing to record; Failure comes
    // from a move whose sorting fails or which would make a prefab contain itself.
    PrefabOperationResult PrefabPublicHandler::GenerateUndoNodesForEntityChangeAndUpdateCache(
        VQ::EntityId entityId, UndoSystem::URSequencePoint* parentUndoBatch)
    {
        InstanceOptionalReference owner =
            m_instanceEntityMapperInterface ? m_instanceEntityMapperInterface->FindOwningInstance(entityId) : std::nullopt;
        if (!owner)
        {
            VQ_Warning("Prefab", false, "GenerateUndoNodesForEntityChangeAndUpdateCache - The dirty entity [%llu] has no owning instance.",
                static_cast<unsigned long long>(VQ::u64(entityId)));
            return PrefabOperationResult::Success();
        }
        VQ::Entity* entity = entityId.IsValid() ? GetEntityById(entityId) : nullptr;
        if (!entity)
        {
            // The entity no longer exists, so its cached parent has nothing left to be compared
            // with.
            m_prefabUndoCache.PurgeCache(entityId);
            VQ_Warning("Prefab", false, "GenerateUndoNodesForEntityChangeAndUpdateCache - The dirty entity is invalid.");
            return PrefabOperationResult::Success();
        }
        // Both states below need these services. Leaving here, before the cache is read, keeps the
        // cached parent as it was.
        if (!m_instanceToTemplateInterface || !m_instanceDomGeneratorInterface)
        {
            return PrefabOperationResult::Success();
        }

        PrefabDom beforeState;
        // The old state comes from the template, not from an earlier look at the entity, so the
        // diff covers whatever the template does not hold yet.
        m_instanceDomGeneratorInterface->GetEntityDomFromTemplate(beforeState, *entity);
        VQ::EntityId beforeParentId;
        // If no parent was cached, the id stays invalid, no prior owner is found below and the
        // change counts as an edit inside one instance.
        const bool parentWasCached = m_prefabUndoCache.Retrieve(entityId, beforeParentId);
        // A change that records nothing must leave the parent the entity had for the next change to compare with,
        // or a move under another prefab would be taken for an edit inside the one it leaves.
        auto keepParentForNextChange = [&]
        {
            if (parentWasCached)
            {
                m_prefabUndoCache.Store(entityId, beforeParentId);
            }
        };

        PrefabDom afterState;
        m_instanceToTemplateInterface->GenerateEntityDomBySerializing(afterState, *entity);
        VQ::EntityId afterParentId;
        VQ::TransformBus::EventResult(afterParentId, entityId, &VQ::TransformInterface::GetParentId);

        if (!beforeState.IsObject() || !afterState.IsObject())
        {
            VQ_Warning("Prefab", false,
                "GenerateUndoNodesForEntityChangeAndUpdateCache - The before or after DOM state of the dirty entity is not a valid JSON object.");
            keepParentForNextChange();
            return PrefabOperationResult::Success();
        }

        // Equal states give an empty patch. Recording is then skipped and the cache is still
        // refreshed at the end.
        const PrefabDom patch = MakeEntityPatch(entityId, beforeState, afterState);
        if (patch.IsArray() && !patch.Empty())
        {
            // An override edit has its parent inside the focused hierarchy while the entity's own
            // prefab is not the focused one. Example: prefab A is focused and holds a nested
            // instance of B; changing an entity of B is an override, changing an entity owned by A
            // directly is a plain edit. Without the focus interface every change is a plain edit.
            const bool isOverrideEdit = m_prefabFocusPublicInterface &&
                m_prefabFocusPublicInterface->IsOwningPrefabInFocusHierarchy(afterParentId) &&
                !m_prefabFocusPublicInterface->IsOwningPrefabBeingFocused(entityId);

            // Gives null for an entity without a parent or a parent without an owner, so that
            // owners can be compared as pointers.
            auto owningInstanceOf = [this](VQ::EntityId parentId) -> Instance*
            {
                if (!parentId.IsValid() || !m_instanceEntityMapperInterface)
                {
                    return nullptr;
                }
                InstanceOptionalReference found = m_instanceEntityMapperInterface->FindOwningInstance(parentId);
                return found ? &found->get() : nullptr;
            };
            Instance* const beforeOwner = owningInstanceOf(beforeParentId);
            Instance* const afterOwner = owningInstanceOf(afterParentId);
            // A new parent alone is not a move. Going from one parent to another within the same
            // instance stays a plain entity edit, and so does a change where either owner is
            // unknown.
            const bool ownerChanges = beforeParentId != afterParentId && beforeOwner && afterOwner && beforeOwner != afterOwner;

            if (ownerChanges)
            {
                VQStd::vector<Instance*> instancesToExamine;
                if (!isOverrideEdit)
                {
                    VQStd::vector<VQ::Entity*> entities;
                    // The entity may have nested instances below it, and each of them would travel
                    // along and could close a cycle, so all are collected for the check.
                    const PrefabOperationResult sorted =
                        RetrieveAndSortPrefabEntitiesAndInstances({ entity }, *beforeOwner, entities, instancesToExamine);
                    if (!sorted.IsSuccess())
                    {
                        keepParentForNextChange();
                        return sorted;
                    }
                }
                else
                {
                    // For an override, the instance that owns the entity is the one examined.
                    instancesToExamine.push_back(&owner->get());
                }

                // All instances are checked before anything is recorded or detached, so a refusal
                // has just the live parent to put back.
                for (Instance* examined : instancesToExamine)
                {
                    VQStd::unordered_set<VQ::IO::Path> sourcePaths;
                    if (m_prefabSystemComponentInterface)
                    {
                        PrefabDomUtils::GetTemplateSourcePaths(m_prefabSystemComponentInterface->FindTemplateDom(examined->GetTemplateId()), sourcePaths);
                    }
                    // Example: the examined instance uses prefab P, and the new owner sits
                    // somewhere inside an instance of P. Moving it there would make P contain
                    // itself.
                    if (IsCyclicalDependencyFound(*afterOwner, sourcePaths))
                    {
                        // The live entity already has its new parent, so the old one is restored
                        // first and the cache is refreshed afterwards; the next change then
                        // compares with the restored parent.
                        VQ::TransformBus::Event(entityId, &VQ::TransformInterface::SetParent, beforeParentId);
                        m_prefabUndoCache.UpdateCache(entityId);
                        // Sized to the paths, which only the file system limits.
                        return PrefabOperationResult::Failure(VQStd::string::format(
                            "Reparent Prefab operation aborted - Cyclical dependency detected\n(%s depends on %s).",
                            examined->GetTemplateSourcePath().c_str(), afterOwner->GetTemplateSourcePath().c_str()));
                    }
                }

                if (!isOverrideEdit)
                {
                    // The edit is recorded while the entity still belongs to its old owner. The
                    // move that follows detaches it from there.
                    PrefabUndoHelpers::UpdateEntity(beforeState, afterState, entityId, parentUndoBatch, true, owner->get());
                    Internal_HandleInstanceChange(parentUndoBatch, entity, beforeParentId, afterParentId);
                }
                else
                {
                    // Here the move comes first, because the override must describe the entity as
                    // it is inside its new owner.
                    Internal_HandleInstanceChange(parentUndoBatch, entity, beforeParentId, afterParentId);
                    PrefabDom movedState;
                    m_instanceToTemplateInterface->GenerateEntityDomBySerializing(movedState, *entity);
                    // Diffed from the state before the move, so the patch holds just what the move
                    // itself changed in the entity.
                    const PrefabDom movedPatch = MakeEntityPatch(entityId, afterState, movedState);
                    // Looked up again because the move has changed the owner; the override goes on
                    // the link of the new one.
                    InstanceOptionalReference newOwner = m_instanceEntityMapperInterface->FindOwningInstance(entityId);
                    Internal_HandleContainerOverride(parentUndoBatch, entityId, movedPatch, newOwner ? newOwner->get().GetLinkId() : InvalidLinkId);
                }
            }
            else if (!isOverrideEdit)
            {
                PrefabUndoHelpers::UpdateEntity(beforeState, afterState, entityId, parentUndoBatch, true, owner->get());
            }
            else if (InstanceOptionalReference focused =
                         m_prefabFocusInterface ? m_prefabFocusInterface->GetFocusedPrefabInstance(GetEntityContextId()) : std::nullopt)
            {
                PrefabUndoHelpers::UpdateEntitiesAsOverrides({ entity }, owner->get(), focused->get(), parentUndoBatch);
            }
        }

        // The present parent becomes the "before" parent of the next change.
        m_prefabUndoCache.UpdateCache(entityId);
        return PrefabOperationResult::Success();
    }

    // Moves the entity, with the entities and nested instances sorted out below it, from the
    // instance owning the old parent to the one owning the new parent. Nested instances are
    // recorded through their links, and entities through before and after DOMs of each instance.
    // Does nothing if either owner is missing.
    void PrefabPublicHandler::Internal_HandleInstanceChange(
        UndoSystem::URSequencePoint* parentUndoBatch, VQ::Entity* entity, VQ::EntityId beforeParentId, VQ::EntityId afterParentId)
    {
        InstanceOptionalReference prior = m_instanceEntityMapperInterface->FindOwningInstance(beforeParentId);
        InstanceOptionalReference next = m_instanceEntityMapperInterface->FindOwningInstance(afterParentId);
        if (!prior || !next)
        {
            return;
        }
        Instance& priorInstance = prior->get();
        Instance& newInstance = next->get();

        VQStd::vector<VQ::Entity*> entitiesToMove;
        VQStd::vector<Instance*> instancesToMove;
        const PrefabOperationResult sorted = RetrieveAndSortPrefabEntitiesAndInstances({ entity }, priorInstance, entitiesToMove, instancesToMove);
        if (!sorted.IsSuccess())
        {
            VQ_Error("Prefab", false, "%s", sorted.GetError().c_str());
        }

        // Owns the nested instances between detaching and adding, each paired with the patches of
        // its old link.
        VQStd::vector<std::pair<std::unique_ptr<Instance>, PrefabDom>> movedInstances;
        for (Instance* nestedInstance : instancesToMove)
        {
            PrefabDom patches;
            if (LinkReference link = m_prefabSystemComponentInterface->FindLink(nestedInstance->GetLinkId()))
            {
                // The patches are read before the link is removed, since they carry the overrides
                // that the new link must take over.
                link->get().GetLinkPatches(patches, patches.GetAllocator());
            }
            std::unique_ptr<Instance> detached = priorInstance.DetachNestedInstance(nestedInstance->GetInstanceAlias());
            RemoveLink(*detached, priorInstance.GetTemplateId(), parentUndoBatch);
            movedInstances.emplace_back(std::move(detached), std::move(patches));
        }

        PrefabDom priorInstanceDom;
        // Taken after the nested instances have left and before the entities do, so the recorded
        // difference covers the entities; the instances are already covered by RemoveLink.
        m_instanceToTemplateInterface->GenerateInstanceDomBySerializing(priorInstanceDom, priorInstance);
        VQStd::vector<std::unique_ptr<VQ::Entity>> detachedEntities;
        for (VQ::Entity* moved : entitiesToMove)
        {
            detachedEntities.push_back(priorInstance.DetachEntity(moved->GetId()));
        }
        PrefabUndoHelpers::UpdatePrefabInstance(priorInstance, "Update prior prefab instance", priorInstanceDom, parentUndoBatch);

        for (auto& [movedInstance, patches] : movedInstances)
        {
            // The pointer in the list is empty after the move, so the link is made through the
            // returned reference.
            Instance& added = newInstance.AddInstance(std::move(movedInstance));
            CreateLink(added, newInstance.GetTemplateId(), parentUndoBatch, std::move(patches), true);
        }

        PrefabDom newInstanceDom;
        // As on the prior side, the snapshot lies between the nested instances and the entities.
        m_instanceToTemplateInterface->GenerateInstanceDomBySerializing(newInstanceDom, newInstance);
        for (std::unique_ptr<VQ::Entity>& moved : detachedEntities)
        {
            if (moved)
            {
                newInstance.AddEntity(std::move(moved));
            }
        }
        PrefabUndoHelpers::UpdatePrefabInstance(newInstance, "Update new prefab instance", newInstanceDom, parentUndoBatch);
    }

    void PrefabPublicHandler::Internal_HandleEntityChange(UndoSystem::URSequencePoint* parentUndoBatch, VQ::EntityId entityId,
        const PrefabDom& beforeState, const PrefabDom& afterState, InstanceOptionalConstReference instanceToExclude)
    {
        PrefabUndoHelpers::UpdateEntity(beforeState, afterState, entityId, parentUndoBatch, true, instanceToExclude);
    }

    void PrefabPublicHandler::Internal_HandleContainerOverride(
        UndoSystem::URSequencePoint* parentUndoBatch, VQ::EntityId entityId, const PrefabDom& patch, LinkId linkId)
    {
        // The largest 64-bit id has 20 digits, so it fits with its terminator.
        char name[32];
        std::snprintf(name, sizeof(name), "%llu", static_cast<unsigned long long>(VQ::u64(entityId)));
        auto* node = new PrefabUndoUpdateLink(name);
        const auto unownedNode = UndoSystem::AttachToBatch(node, parentUndoBatch);
        node->Capture(patch, linkId);
        // Capture only receives the patch and link; Redo then applies them, so the order matters.
        node->Redo();
    }
} // namespace VqToolsFramework::Prefab
