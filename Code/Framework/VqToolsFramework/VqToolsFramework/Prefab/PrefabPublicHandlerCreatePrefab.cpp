// Turning selected entities into a new prefab in place.
#include <VqToolsFramework/Prefab/PrefabPublicHandler.h>

#include <VqToolsFramework/Commands/SelectionCommand.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EditorEntitySortBus.h>
#include <VqToolsFramework/Entity/PrefabEditorEntityOwnershipInterface.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapperInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/Link/Link.h>
#include <VqToolsFramework/Prefab/PrefabLoader/PrefabLoaderInterface.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoHelpers.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoUpdateLink.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Quaternion.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <optional>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        // Ids outlive the entities they name, which raw pointers do not. CreatePrefabInMemory
        // converts its pointer lists here before it starts changing parents. The order is kept and
        // the pointers are dereferenced unchecked, so the input must hold no null.
        VQStd::vector<VQ::EntityId> IdsOf(const VQStd::vector<VQ::Entity*>& entities)
        {
            VQStd::vector<VQ::EntityId> ids;
            ids.reserve(entities.size());
            for (const VQ::Entity* entity : entities)
            {
                ids.push_back(entity->GetId());
            }
            return ids;
        }

        //! Drops the ids whose entities are gone and lists the entities of the rest, in order.
        void KeepThoseStillThere(VQStd::vector<VQ::EntityId>& ids, VQStd::vector<VQ::Entity*>& entities)
        {
            // The output list is rebuilt from nothing, so stale pointers from an earlier pass are
            // dropped. The predicate fills it as a side effect while remove_if compacts the ids,
            // which leaves both lists the same length with matching positions: ids A, B, C with B
            // gone become ids A, C and entities A, C.
            entities.clear();
            ids.erase(std::remove_if(ids.begin(), ids.end(),
                          [&entities](const VQ::EntityId& id)
                          {
                              VQ::Entity* entity = GetEntityById(id);
                              if (entity)
                              {
                                  entities.push_back(entity);
                              }
                              return entity == nullptr;
                          }),
                ids.end());
        }

        // Returns false for a null entity or one with no transform handler, and then leaves both
        // outputs untouched, so callers can skip it without it distorting their result.
        bool ReadLocalTransform(const VQ::Entity* entity, VQ::Vector3& translation, VQ::Quaternion& rotation)
        {
            if (!entity || !VQ::TransformBus::HasHandlers(entity->GetId()))
            {
                return false;
            }
            VQ::TransformBus::EventResult(translation, entity->GetId(), &VQ::TransformInterface::GetLocalTranslation);
            VQ::TransformBus::EventResult(rotation, entity->GetId(), &VQ::TransformInterface::GetLocalRotationQuaternion);
            return true;
        }

        //! Writes the serialized entity into the template document at its alias path.
        void StoreEntityInTemplate(InstanceToTemplateInterface& bridge, PrefabDom& templateDom, const VQ::Entity& entity)
        {
            // Built on the template's own allocator because the value is moved, not copied, into
            // the template below. With a separate allocator the moved value would point into
            // memory that dies with this local document.
            PrefabDom entityDom(&templateDom.GetAllocator());
            bridge.GenerateEntityDomBySerializing(entityDom, entity);
            const VQStd::string aliasPath = bridge.GenerateEntityAliasPath(entity.GetId());
            const PrefabDomPath path(aliasPath.c_str(), aliasPath.size());
            // An empty path names the root of the document, so writing there would replace the
            // whole template with one entity. An empty or malformed path therefore stores nothing.
            if (!aliasPath.empty() && path.IsValid())
            {
                path.Create(templateDom, templateDom.GetAllocator()) = std::move(static_cast<PrefabDomValue&>(entityDom));
            }
        }
    } // namespace

    // Chooses where the container goes, from the local transforms of the top-level entities. The
    // outputs are written only when at least one transform can be read; otherwise the caller's
    // starting values stand, which for CreatePrefabInMemory are zero translation and identity
    // rotation.
    void PrefabPublicHandler::GenerateContainerEntityTransform(
        const VQStd::vector<VQ::Entity*>& topLevelEntities, VQ::Vector3& translation, VQ::Quaternion& rotation)
    {
        // A single entity hands its own placement to the container, rotation included, so a prefab
        // made of one rotated object keeps that rotation on its container.
        if (topLevelEntities.size() == 1)
        {
            VQ::Vector3 local;
            VQ::Quaternion localRotation;
            if (ReadLocalTransform(topLevelEntities.front(), local, localRotation))
            {
                translation = local;
                rotation = localRotation;
            }
            return;
        }
        float sumX = 0.0f;
        float sumY = 0.0f;
        // Starts at the largest float so that the first height read replaces it. It reaches the
        // result only when counted is above zero.
        float minZ = FLT_MAX;
        int counted = 0;
        for (const VQ::Entity* entity : topLevelEntities)
        {
            VQ::Vector3 local;
            VQ::Quaternion localRotation;
            if (!ReadLocalTransform(entity, local, localRotation))
            {
                continue;
            }
            sumX += local.GetX();
            sumY += local.GetY();
            minZ = std::min(minZ, local.GetZ());
            ++counted;
        }
        if (counted > 0)
        {
            // The container sits at the average X and Y but at the lowest Z, which puts it at the
            // base of the group. Local positions (0, 0, 5) and (4, 2, 1) give (2, 1, 1). Dividing
            // by counted rather than by the list size keeps entities without a transform from
            // pulling the average towards zero.
            translation = VQ::Vector3(sumX / counted, sumY / counted, minZ);
            // The identity: a quaternion of four zeros is no rotation and
            // would collapse everything placed under the container onto it.
            rotation = VQ::Quaternion::CreateIdentity();
        }
    }

    // Resolves the ids to entities, finds the entity they hang from and the instance owning that
    // entity. The remaining outputs are meaningful only on success; on failure some may already
    // have been filled, so callers must check the result first.
    PrefabOperationResult PrefabPublicHandler::FindCommonRootOwningInstance(const EntityIdList& entityIds, VQStd::vector<VQ::Entity*>& inputEntities,
        VQStd::vector<VQ::Entity*>& topLevelEntities, VQ::EntityId& commonRootEntityId, InstanceOptionalReference& commonRootEntityOwningInstance)
    {
        inputEntities = EntityIdListToEntityList(entityIds);
        const VQ::EntityId levelContainerId = GetLevelInstanceContainerEntityId();
        // The level's own container is dropped from the input rather than refused, so a selection
        // that includes it still works and the level root is not moved into the new prefab.
        if (VQ::Entity* levelContainer = levelContainerId.IsValid() ? GetEntityById(levelContainerId) : nullptr)
        {
            auto found = std::find(inputEntities.begin(), inputEntities.end(), levelContainer);
            if (found != inputEntities.end())
            {
                inputEntities.erase(found);
            }
        }
        // Starts as false, so the selection is refused if nothing answers the broadcast.
        bool shareRoot = false;
        ToolsApplicationRequestBus::BroadcastResult(
            shareRoot, &ToolsApplicationRequests::FindCommonRoot, inputEntities, commonRootEntityId, &topLevelEntities);
        if (!shareRoot)
        {
            return PrefabOperationResult::Failure("Failed to create a prefab: Provided entities do not share a common root.");
        }
        commonRootEntityOwningInstance = GetOwnerInstanceByEntityId(commonRootEntityId);
        if (!commonRootEntityOwningInstance)
        {
            return PrefabOperationResult::Failure(
                "Failed to create prefab : Couldn't get a valid owning instance for the common root entity of the enities provided");
        }
        return PrefabOperationResult::Success();
    }

    // Moves the container under its parent, places it, and returns the difference as a patch. The
    // change is made on the live entity; the patch is how the caller later records the same
    // placement on the link. A missing container yields an empty patch.
    PrefabDom PrefabPublicHandler::ApplyContainerTransformAndGeneratePatch(
        VQ::EntityId containerEntityId, VQ::EntityId parentEntityId, const VQ::Vector3& translation, const VQ::Quaternion& rotation)
    {
        PrefabDom patch;
        VQ::Entity* container = containerEntityId.IsValid() ? GetEntityById(containerEntityId) : nullptr;
        if (!container)
        {
            VQ_Assert(false, "Invalid container entity passed to ApplyContainerTransformAndGeneratePatch.");
            return patch;
        }
        PrefabDom before;
        // Has to be serialized before the three transform calls, because the patch is the
        // difference between this state and the one after them.
        m_instanceToTemplateInterface->GenerateEntityDomBySerializing(before, *container);
        VQ::TransformBus::Event(containerEntityId, &VQ::TransformInterface::SetParent, parentEntityId);
        VQ::TransformBus::Event(containerEntityId, &VQ::TransformInterface::SetLocalTranslation, translation);
        VQ::TransformBus::Event(containerEntityId, &VQ::TransformInterface::SetLocalRotationQuaternion, rotation);
        PrefabDom after;
        m_instanceToTemplateInterface->GenerateEntityDomBySerializing(after, *container);
        m_instanceToTemplateInterface->GeneratePatch(patch, before, after);
        // The two documents compared each describe one entity, so the patch paths start at that
        // entity. The prefix makes them locate it within its prefab.
        m_instanceToTemplateInterface->PrependEntityAliasPathToPatchPaths(patch, containerEntityId, "");
        return patch;
    }

    CreatePrefabResult PrefabPublicHandler::CreatePrefabInDisk(const EntityIdList& entityIds, VQ::IO::PathView filePath)
    {
        VQ_Warning("Prefab", false, "This function is marked for deprecation. Please use CreatePrefabAndSaveToDisk instead.");
        return CreatePrefabAndSaveToDisk(entityIds, filePath);
    }

    CreatePrefabResult PrefabPublicHandler::CreatePrefabAndSaveToDisk(const EntityIdList& entityIds, VQ::IO::PathView filePath)
    {
        VQ_Assert(filePath.IsAbsolute(), "CreatePrefabAndSaveToDisk requires an absolute file path.");
        // Receives the absolute path and derives the relative one itself for naming the template.
        // The absolute path is used again below for writing the file.
        CreatePrefabResult result = CreatePrefabInMemory(entityIds, filePath);
        if (!result.IsSuccess())
        {
            return result;
        }
        // The prefab stays created in memory whether or not it reaches the disk.
        InstanceOptionalReference created = m_instanceEntityMapperInterface->FindOwningInstance(result.GetValue());
        // The checks run in the order they depend on each other: the owner supplies the template
        // id and the loader does the saving. The value looked up is the container's id, whose
        // owning instance is the new prefab.
        if (!created || !m_prefabLoaderInterface || !m_prefabLoaderInterface->SaveTemplateToFile(created->get().GetTemplateId(), filePath))
        {
            return CreatePrefabResult::Failure("CreatePrefabAndSaveToDisk - Could not save the newly created prefab to file path " +
                VQStd::string(filePath.Native()) + " - internal error ");
        }
        return result;
    }

    // Works in stages: checks that change nothing, detaching from the owning prefab, creating the
    // new instance, and then recording. Up to the point where the undo batch opens, a failure
    // after detaching goes through putBack. After that point the method has no failure return, so
    // new checks that can refuse belong before it.
    CreatePrefabResult PrefabPublicHandler::CreatePrefabInMemory(const EntityIdList& entityIds, VQ::IO::PathView filePath)
    {
        VQStd::vector<VQ::Entity*> inputEntities;
        VQStd::vector<VQ::Entity*> topLevelEntities;
        VQ::EntityId commonRootEntityId;
        InstanceOptionalReference commonOwner;
        const PrefabOperationResult found = FindCommonRootOwningInstance(entityIds, inputEntities, topLevelEntities, commonRootEntityId, commonOwner);
        if (!found.IsSuccess())
        {
            return CreatePrefabResult::Failure(found.GetError());
        }
        Instance& commonOwningInstance = commonOwner->get();
        // The prefab that owns the common root must be the one being edited. This comes before the
        // first change to the hierarchy, so refusing needs no restoring.
        if (!m_prefabFocusHandler.IsOwningPrefabBeingFocused(commonOwningInstance.GetContainerEntityId()))
        {
            return CreatePrefabResult::Failure("Creating prefab as an override edit is currently not supported.\n"
                                               "To perform a prefab edit, please first enter Prefab Edit Mode on the direct owning prefab.");
        }
        // Asked before anything is taken out of the owning prefab: refused later, the detached entities
        // and nested prefabs would belong to no prefab at all.
        auto* ownership = VQ::Interface<PrefabEditorEntityOwnershipInterface>::Get();
        if (!ownership)
        {
            return CreatePrefabResult::Failure(
                "Could not create a new prefab out of the entities provided - internal error (PrefabEditorEntityOwnershipInterface unavailable).");
        }
        // The prefab system refuses a path that names a template already, but only once the entities are moved.
        const VQ::IO::Path relativePath = m_prefabLoaderInterface ? m_prefabLoaderInterface->GenerateRelativePath(filePath) : VQ::IO::Path(filePath);
        if (m_prefabSystemComponentInterface && m_prefabSystemComponentInterface->GetTemplateIdFromFilePath(relativePath) != InvalidTemplateId)
        {
            return CreatePrefabResult::Failure(
                "Failed to create a prefab: the file path " + VQStd::string(relativePath.Native()) + " is already used by another prefab.");
        }
        const TemplateId owningTemplateId = commonOwningInstance.GetTemplateId();
        // topLevelIds is taken from this list further down and drives the loop that parents
        // entities to the container, so the order set here is the order in which they join it.
        EditorEntitySortRequestBus::Event(commonRootEntityId, &EditorEntitySortRequests::SortEntitiesByChildOrder, topLevelEntities);

        // Opened once the new prefab stands with its container: a refusal before then posts no step at all.
        std::optional<ScopedUndoBatch> undoBatch;

        VQStd::vector<VQ::Entity*> movedEntities;
        VQStd::vector<Instance*> movedInstances;
        // Splits the selection into loose entities and nested prefab instances, which are
        // detached, restored and recorded by different means from here on.
        const PrefabOperationResult sorted = RetrieveAndSortPrefabEntitiesAndInstances(inputEntities, commonOwningInstance, movedEntities, movedInstances);
        if (!sorted.IsSuccess())
        {
            return CreatePrefabResult::Failure(sorted.GetError());
        }

        // The common root id may be invalid, in which case there is no entity to compare. The
        // pointer stays null and both the snapshot here and the matching update near the end are
        // skipped.
        VQ::Entity* commonRoot = commonRootEntityId.IsValid() ? GetEntityById(commonRootEntityId) : nullptr;
        PrefabDom commonRootBefore;
        if (commonRoot)
        {
            // Taken while the selected entities are still its children. The same entity is
            // serialized again near the end, and the pair forms its undo record.
            m_instanceToTemplateInterface->GenerateEntityDomBySerializing(commonRootBefore, *commonRoot);
        }

        VQ::Vector3 containerTranslation = VQ::Vector3::CreateZero();
        VQ::Quaternion containerRotation = VQ::Quaternion::CreateIdentity();
        // Must run before the parents are cleared: local transforms are relative to the current
        // parent, and the container will be placed under that same common root.
        GenerateContainerEntityTransform(topLevelEntities, containerTranslation, containerRotation);
        // Every parent change runs listeners, which may destroy another entity of the selection: from here on the
        // entities are kept by id, found again after each change, and the gone ones are left out.
        // A nested prefab may go the same way: those are kept by alias and found again under the owning prefab.
        VQStd::vector<VQ::EntityId> topLevelIds = IdsOf(topLevelEntities);
        VQStd::vector<VQ::EntityId> movedIds = IdsOf(movedEntities);
        VQStd::vector<InstanceAlias> movedAliases;
        for (const Instance* nested : movedInstances)
        {
            movedAliases.push_back(nested->GetInstanceAlias());
        }
        for (const VQ::EntityId& topId : topLevelIds)
        {
            // Looked up again on each pass because clearing the parent of an earlier entity may
            // have destroyed this one.
            if (GetEntityById(topId))
            {
                VQ::TransformBus::Event(topId, &VQ::TransformInterface::SetParent, VQ::EntityId());
            }
        }
        KeepThoseStillThere(topLevelIds, topLevelEntities);
        KeepThoseStillThere(movedIds, movedEntities);
        // The old pointers may dangle after the parent changes, so the list is rebuilt from
        // aliases. A nested prefab that has disappeared is simply left out.
        movedInstances.clear();
        for (const InstanceAlias& alias : movedAliases)
        {
            if (InstanceOptionalReference nested = commonOwningInstance.FindNestedInstance(alias))
            {
                movedInstances.push_back(&nested->get());
            }
        }

        const PrefabDom& owningTemplateDom = m_prefabSystemComponentInterface->FindTemplateDom(owningTemplateId);
        // Holds pointers into the owning template's document, not copies. They are valid only
        // until that document changes, so nothing may edit the owning template before
        // RemoveEntityDoms consumes them.
        VQStd::vector<std::pair<const PrefabDomValue*, VQStd::string>> removedEntityDoms;
        VQStd::unordered_map<VQ::EntityId, VQStd::string> oldEntityAliases;
        for (VQ::Entity* entity : movedEntities)
        {
            // The path and the alias are both read while the entity still belongs to the owning
            // instance. Once it is detached that instance no longer knows it, and putBack and
            // relink both need the old alias.
            const VQStd::string aliasPath = m_instanceToTemplateInterface->GenerateEntityAliasPath(entity->GetId());
            const PrefabDomPath path(aliasPath.c_str(), aliasPath.size());
            removedEntityDoms.emplace_back(path.IsValid() ? path.Get(owningTemplateDom) : nullptr, aliasPath);
            if (auto alias = commonOwningInstance.GetEntityAlias(entity->GetId()))
            {
                oldEntityAliases[entity->GetId()] = alias->get();
            }
            commonOwningInstance.DetachEntity(entity->GetId()).release(); // kept alive: the new prefab takes it over
        }

        // Ownership of the nested instances moves into this list, but the objects themselves stay
        // where they are in memory. The raw pointers in movedInstances therefore stay usable, and
        // also serve later as keys for the saved link patches.
        VQStd::vector<std::unique_ptr<Instance>> detachedInstances;
        for (Instance* nested : movedInstances)
        {
            detachedInstances.push_back(commonOwningInstance.DetachNestedInstance(nested->GetInstanceAlias()));
        }

        // Puts what was detached back where it was, with nothing recorded.
        auto putBack = [&](VQStd::vector<std::unique_ptr<Instance>>& nestedInstances)
        {
            for (VQ::Entity* entity : movedEntities)
            {
                // Restoring the old alias keeps the entity at the path under which the unchanged
                // owning template still stores it. An entity that had no recorded alias is added
                // without one.
                auto alias = oldEntityAliases.find(entity->GetId());
                if (alias != oldEntityAliases.end())
                {
                    commonOwningInstance.AddEntity(std::unique_ptr<VQ::Entity>(entity), alias->second);
                }
                else
                {
                    commonOwningInstance.AddEntity(std::unique_ptr<VQ::Entity>(entity));
                }
            }
            for (std::unique_ptr<Instance>& nested : nestedInstances)
            {
                if (nested)
                {
                    commonOwningInstance.AddInstance(std::move(nested));
                }
            }
            for (const VQ::EntityId& topId : topLevelIds)
            {
                // Parents go back last, by id, because each parent change can again run listeners
                // that destroy another entity of the list.
                if (GetEntityById(topId))
                {
                    VQ::TransformBus::Event(topId, &VQ::TransformInterface::SetParent, commonRootEntityId);
                }
            }
        };

        // The owning template, its links and the undo stack change only once the new prefab exists: a refusal
        // hands back what was detached, and it goes back where it was with nothing recorded.
        InstanceOptionalReference created = ownership->CreatePrefab(movedEntities, std::move(detachedInstances), relativePath, commonOwningInstance);
        if (!created)
        {
            putBack(detachedInstances);
            return CreatePrefabResult::Failure("Could not create a new prefab out of the entities provided - internal error (A null instance is returned).");
        }

        Instance& newInstance = created->get();
        const VQ::EntityId containerId = newInstance.GetContainerEntityId();
        VQ::Entity* container = containerId.IsValid() ? GetEntityById(containerId) : nullptr;
        if (!container)
        {
            // The new prefab is undone before anything is recorded: its entities and nested prefabs go back,
            // the instance and its container go, and so does its template, whose path is free again.
            const TemplateId createdTemplateId = newInstance.GetTemplateId();
            std::unique_ptr<Instance> undone = commonOwningInstance.DetachNestedInstance(newInstance.GetInstanceAlias());
            VQ_Assert(undone, "The new prefab instance is not under the prefab it was created in.");
            if (undone)
            {
                // movedEntities still refers to these entities, so they must be taken out of the
                // instance before it is destroyed. Releasing the pointer gives up ownership
                // without deleting; putBack then wraps the same pointer again.
                for (VQ::Entity* entity : movedEntities)
                {
                    undone->DetachEntity(entity->GetId()).release(); // owned again by the prefab it came from
                }
                VQStd::vector<std::unique_ptr<Instance>> handedBack;
                for (Instance* nested : movedInstances)
                {
                    // The alias is read from the nested instance now, as it stands under the new
                    // prefab. The list gives putBack owners to move from, since the earlier list
                    // was passed on to CreatePrefab.
                    handedBack.push_back(undone->DetachNestedInstance(nested->GetInstanceAlias()));
                }
                // Destroys the new instance, so newInstance and created must not be used past this
                // point. That is why the template id was copied beforehand. The template is
                // removed after the instance that was made from it.
                undone.reset();
                if (createdTemplateId != InvalidTemplateId)
                {
                    m_prefabSystemComponentInterface->RemoveTemplate(createdTemplateId);
                }
                putBack(handedBack);
            }
            return CreatePrefabResult::Failure("Could not create a new prefab out of the entities provided - internal error (no container entity).");
        }

        // Fills the optional declared earlier, so the batch lives until the method returns. The
        // raw pointer is valid for that long and is passed to the steps that should be undone
        // together.
        UndoSystem::URSequencePoint* undo = undoBatch.emplace("Create Prefab").GetUndoBatch();
        PrefabUndoHelpers::RemoveEntityDoms(removedEntityDoms, owningTemplateId, undo);
        VQStd::unordered_map<Instance*, PrefabDom> oldLinkPatches;
        for (Instance* nested : movedInstances)
        {
            if (LinkReference link = m_prefabSystemComponentInterface->FindLink(nested->GetLinkId()))
            {
                PrefabDom patches;
                // The patches are what the owning prefab had changed on this nested instance. They
                // must be copied out before RemoveLink below takes away the link that holds them;
                // relink then puts them on the new link.
                link->get().GetLinkPatches(patches, patches.GetAllocator());
                oldLinkPatches.emplace(nested, std::move(patches));
            }
            else
            {
                VQ_Assert(false, "Unable to find link with id '%llu' during prefab creation.", IdForPrint(nested->GetLinkId()));
            }
            RemoveLink(*nested, owningTemplateId, undo);
        }

        const TemplateId newTemplateId = newInstance.GetTemplateId();
        PrefabDom& newTemplateDom = m_prefabSystemComponentInterface->FindTemplateDom(newTemplateId);
        // Stored before the container is parented and positioned. Its placement belongs to this
        // one use of the prefab and goes onto the link to the owning template, not into the new
        // template.
        StoreEntityInTemplate(*m_instanceToTemplateInterface, newTemplateDom, *container);

        PrefabDom containerLinkPatch = ApplyContainerTransformAndGeneratePatch(containerId, commonRootEntityId, containerTranslation, containerRotation);
        PrefabDom containerBefore;
        // Serialized after the placement above, so the later comparison picks up what changes
        // while children join, and leaves out the parent and transform that the link patch already
        // carries.
        m_instanceToTemplateInterface->GenerateEntityDomBySerializing(containerBefore, *container);

        // Gives a nested instance a new link from the new template, in place of the one removed
        // from the owning template. It is to be called once per nested instance, since a second
        // call would create a second link and find the saved patches already taken.
        auto relink = [&](Instance& nested)
        {
            VQ_Assert(nested.HasContainerEntity(), "Invalid container entity found for the nested instance used in prefab creation.");
            PrefabDom patches;
            auto old = oldLinkPatches.find(&nested);
            if (old != oldLinkPatches.end())
            {
                patches.Swap(old->second);
                // The saved patches may refer to entities by the aliases they had in the old
                // owner. The recorded map lets those references be rewritten for the new instance.
                UpdateLinkPatchesWithNewEntityAliases(patches, oldEntityAliases, newInstance);
            }
            const LinkId linkId =
                m_prefabSystemComponentInterface->CreateLink(newTemplateId, nested.GetTemplateId(), nested.GetInstanceAlias(), patches, InvalidLinkId);
            m_prefabSystemComponentInterface->PropagateTemplateChanges(newTemplateId);
            nested.SetLinkId(linkId);
        };

        // Switched on for the whole loop and off right after it. The loop only uses continue, so
        // the second broadcast is reached; an early return added inside would leave the flag set.
        EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::SetForceAddEntitiesToBackFlag, true);
        for (const VQ::EntityId& topId : topLevelIds)
        {
            VQ::Entity* topLevel = GetEntityById(topId);
            if (!topLevel)
            {
                continue;
            }
            InstanceOptionalReference topOwner = m_instanceEntityMapperInterface->FindOwningInstance(topId);
            // A top-level entity that is the container of its own owner stands for a nested
            // prefab. Its new parent goes into a link patch, while a loose entity is written
            // straight into the new template.
            if (topOwner && topOwner->get().GetContainerEntityId() == topId)
            {
                // Has to come before the patch is captured below, because that step asks the
                // instance for its link id and must get the new link.
                relink(topOwner->get());
                PrefabDom before;
                m_instanceToTemplateInterface->GenerateEntityDomBySerializing(before, *topLevel);
                VQ::TransformBus::Event(topId, &VQ::TransformInterface::SetParent, containerId);
                // The parent change may have destroyed the entity or its instance, so both are
                // looked up again before they are used for the second snapshot.
                topLevel = GetEntityById(topId);
                topOwner = m_instanceEntityMapperInterface->FindOwningInstance(topId);
                if (!topLevel || !topOwner)
                {
                    continue;
                }
                PrefabDom after;
                m_instanceToTemplateInterface->GenerateEntityDomBySerializing(after, *topLevel);
                PrefabDom patch;
                m_instanceToTemplateInterface->GeneratePatch(patch, before, after);
                m_instanceToTemplateInterface->PrependEntityAliasPathToPatchPaths(patch, topId, "");
                // Room for the longest 64-bit value: 18446744073709551615 has 20 digits, plus the
                // terminator.
                char name[32];
                std::snprintf(name, sizeof(name), "%llu", static_cast<unsigned long long>(VQ::u64(topId)));
                // Used as a local command that applies the patch to the link at once. It is not
                // attached to the undo batch, so undoing the creation does not step through it.
                PrefabUndoUpdateLink linkUpdate(name);
                linkUpdate.Capture(patch, topOwner->get().GetLinkId());
                linkUpdate.Redo();
            }
            else
            {
                VQ::TransformBus::Event(topId, &VQ::TransformInterface::SetParent, containerId);
                // Serialized after joining the container, so the stored copy names the container
                // as its parent. The lookup by id covers an entity destroyed during the change.
                if (VQ::Entity* joined = GetEntityById(topId))
                {
                    StoreEntityInTemplate(*m_instanceToTemplateInterface, newTemplateDom, *joined);
                }
            }
        }
        EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::SetForceAddEntitiesToBackFlag, false);
        // Parenting to the container may have removed more entities. The list of ids is used again
        // below, to tell which nested prefabs were linked already and which caches to refresh.
        KeepThoseStillThere(topLevelIds, topLevelEntities);

        newInstance.GetNestedInstances(
            [&](std::unique_ptr<Instance>& nested)
            {
                if (!nested)
                {
                    VQ_Assert(false, "Invalid nested instance found in the new prefab created.");
                    return;
                }
                if (!nested->HasContainerEntity())
                {
                    VQ_Assert(false, "Invalid container entity found for the nested instance used in prefab creation.");
                    relink(*nested);
                    return;
                }
                const VQ::EntityId nestedContainerId = nested->GetContainerEntityId();
                // Containers in the top-level list were relinked in the loop above. What remains
                // are nested prefabs sitting deeper, for example one parented to a selected
                // entity, and they still need a link to the new template.
                const bool isTopLevel = std::find(topLevelIds.begin(), topLevelIds.end(), nestedContainerId) != topLevelIds.end();
                if (!isTopLevel)
                {
                    relink(*nested);
                }
            });

        PrefabDom containerAfter;
        m_instanceToTemplateInterface->GenerateEntityDomBySerializing(containerAfter, *container);
        PrefabDom containerPatch;
        m_instanceToTemplateInterface->GeneratePatch(containerPatch, containerBefore, containerAfter);
        m_instanceToTemplateInterface->PrependEntityAliasPathToPatchPaths(containerPatch, containerId, "");
        // Brings the stored container up to date with what changed on it while the children
        // joined, since the copy in the template dates from before that.
        m_instanceToTemplateInterface->PatchTemplate(containerPatch, newTemplateId);

        // Links the new prefab into the owning template, with the container's parent and placement
        // as the patch. This one goes through the undo batch, unlike the links made by relink.
        CreateLink(newInstance, owningTemplateId, undo, std::move(containerLinkPatch), true);

        if (commonRoot)
        {
            PrefabDom commonRootAfter;
            m_instanceToTemplateInterface->GenerateEntityDomBySerializing(commonRootAfter, *commonRoot);
            // Records the common root's change from having the selected entities as children to
            // having the container instead.
            PrefabUndoHelpers::UpdateEntity(commonRootBefore, commonRootAfter, commonRootEntityId, undo, true);
        }
        m_prefabUndoCache.UpdateCache(containerId);
        for (const VQ::EntityId& topId : topLevelIds)
        {
            m_prefabUndoCache.UpdateCache(topId);
        }
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::ClearDirtyEntities);

        const EntityIdList selection{ containerId };
        // Attached for undo and redo but not run here; the broadcast below is what changes the
        // selection now.
        auto* selectionCommand = new SelectionCommand(selection, "Select Prefab Container Entity");
        const auto unownedSelectionCommand = UndoSystem::AttachToBatch(selectionCommand, undo);
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::SetSelectedEntities, selection);
        return CreatePrefabResult::Success(containerId);
    }
} // namespace VqToolsFramework::Prefab
