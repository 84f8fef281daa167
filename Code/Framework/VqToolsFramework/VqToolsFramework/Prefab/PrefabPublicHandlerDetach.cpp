// Dissolving a nested prefab into the prefab around it.
#include <VqToolsFramework/Prefab/PrefabPublicHandler.h>

#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityIdMapper.h>
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoHelpers.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>

#include <VqFramework/VqFrameworkBudget.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        //! The editor component that marks an entity as a prefab container.
        const VQ::Uuid EditorPrefabComponentTypeId = VQ::Uuid::CreateString("{756E5F9C-3E08-4F8D-855C-A5AEEFB6FCDD}");

        // Returns the entity's transform parent. When no transform answers the bus call, parentId
        // keeps its default value, so callers that need a real parent have to test it.
        VQ::EntityId TransformParent(VQ::EntityId entityId)
        {
            VQ::EntityId parentId;
            VQ::TransformBus::EventResult(parentId, entityId, &VQ::TransformInterface::GetParentId);
            return parentId;
        }
    } // namespace

    // Keeps the container: it stays in the parent prefab as an ordinary entity and still parents
    // the entities that were under it.
    PrefabOperationResult PrefabPublicHandler::DetachPrefab(const VQ::EntityId& containerEntityId)
    {
        return DetachPrefabImpl(containerEntityId, true);
    }

    // Drops the container as well: its direct children move up to the container's own parent,
    // taking its place in the child order, and the container is deleted last.
    PrefabOperationResult PrefabPublicHandler::DetachPrefabAndRemoveContainerEntity(const VQ::EntityId& containerEntityId)
    {
        return DetachPrefabImpl(containerEntityId, false);
    }

    // Validates the request, unhooks the nested instance from its parent, hands the container,
    // entities and nested instances over to the parent instance, and records each change for undo.
    // The order matters: state needed for comparison is read before anything moves, and the
    // container is deleted only after its children have been moved away.
    PrefabOperationResult PrefabPublicHandler::DetachPrefabImpl(const VQ::EntityId& containerEntityId, bool keepContainerEntity)
    {
        if (!containerEntityId.IsValid())
        {
            return PrefabOperationResult::Failure("Cannot detach Prefab Instance with invalid container entity.");
        }
        VqFramework::EntityContextId contextId = VQ::Uuid::CreateNull();
        EditorEntityContextRequestBus::BroadcastResult(contextId, &EditorEntityContextRequests::GetEditorEntityContextId);
        // A prefab that is open for editing cannot be dissolved. The focus test runs only when the
        // focus interface is present.
        if (m_prefabFocusPublicInterface && m_prefabFocusPublicInterface->GetFocusedPrefabContainerEntityId(contextId) == containerEntityId)
        {
            return PrefabOperationResult::Failure("Cannot detach focused Prefab Instance.");
        }
        InstanceOptionalReference owner = GetOwnerInstanceByEntityId(containerEntityId);
        // An ordinary entity also has an owning instance, so ownership alone is not enough. If
        // entity E lives in prefab P whose container is C, passing E finds P, but C differs from E
        // and the call fails; passing C goes through.
        if (!owner || owner->get().GetContainerEntityId() != containerEntityId)
        {
            return PrefabOperationResult::Failure("Input entity should be its owning Instance's container entity.");
        }
        Instance& instanceToDetach = owner->get();

        VQ_PROFILE_SCOPE(VqFramework, "PrefabOperationResult VqToolsFramework::Prefab::PrefabPublicHandler::DetachPrefabImpl(const VQ::EntityId &, bool)");
        // The outer batch spans both the detach and the later container deletion, while the inner
        // one closes before that deletion starts.
        ScopedUndoBatch outerBatch("Detach Prefab");
        // Declared outside the inner scope. It owns the nested instance from the moment the parent
        // gives it up until the explicit reset below.
        std::unique_ptr<Instance> detachedInstance;
        {
            ScopedUndoBatch innerBatch("Detach Prefab - Actual Detach");
            VQ_PROFILE_SCOPE(VqFramework, "Internal::DetachPrefab::UndoCapture");
            UndoSystem::URSequencePoint* undo = innerBatch.GetUndoBatch();

            InstanceOptionalReference parent = instanceToDetach.GetParentInstance();
            // The contents need an instance to move into, so an instance without a parent cannot
            // be detached.
            if (!parent)
            {
                VQ_Assert(false, "Can't get parent Instance from Instance of given container entity.");
                return PrefabOperationResult::Failure("Can't get parent Instance from Instance of given container entity.");
            }
            Instance& parentInstance = parent->get();
            const TemplateId parentTemplateId = parentInstance.GetTemplateId();
            // The edits go straight into the parent's template, which is accepted only while the
            // prefab owning the nested one is in focus.
            if (!m_prefabFocusHandler.IsOwningPrefabBeingFocused(parentInstance.GetContainerEntityId()))
            {
                return PrefabOperationResult::Failure("Detaching prefab as an override edit is currently not supported.\n"
                                                      "To perform a prefab edit, please first enter Prefab Edit Mode on the direct owning prefab.");
            }

            // The container's parent entity has to exist even when the container is kept, because
            // its DOM is compared before and after the change.
            const VQ::EntityId parentEntityId = TransformParent(containerEntityId);
            VQ::Entity* parentEntity = parentEntityId.IsValid() ? GetEntityById(parentEntityId) : nullptr;
            if (!parentEntity)
            {
                VQ_Assert(false, "Can't get the parent entity of the detached prefab instance.");
                return PrefabOperationResult::Failure("Can't get the parent entity of the detached prefab instance.");
            }
            // Read before any reparenting, since moving the children away changes the container's
            // child list. It is later used to put them in the parent's order in the same sequence.
            const EntityIdList containerChildOrder = GetEntityChildOrder(containerEntityId);
            // The "before" half of the parent entity's undo entry. It has to be serialized ahead
            // of the moves, or the child order change would not show up as a difference.
            PrefabDom parentDomBefore;
            m_instanceToTemplateInterface->GenerateEntityDomBySerializing(parentDomBefore, *parentEntity);

            // Ownership passes from the parent to detachedInstance here, so from this point the
            // nested instance lives only as long as that pointer.
            detachedInstance = parentInstance.DetachNestedInstance(instanceToDetach.GetInstanceAlias());
            if (!detachedInstance)
            {
                VQ_Assert(false, "Can't detach selected Instance from its parent Instance.");
                return PrefabOperationResult::Failure("Can't detach selected Instance from its parent Instance.");
            }
            // The nested instance no longer follows its template as part of the parent, so the
            // link to the parent template goes too, recorded in the same undo batch.
            RemoveLink(*detachedInstance, parentTemplateId, undo);

            // Reparenting runs listeners, which may destroy an entity moved before: the moved ones are kept by id
            // and found again once all have moved.
            VQStd::vector<VQ::EntityId> idsToAdd;
            std::unique_ptr<VQ::Entity> container = detachedInstance->DetachContainerEntity();
            if (VQ::Component* prefabComponent = container->FindComponent(EditorPrefabComponentTypeId))
            {
                // The component list is changed while the entity is inactive, and the entity is
                // activated again before it joins the parent instance.
                container->Deactivate();
                const bool removed = container->RemoveComponent(prefabComponent);
                VQ_Assert(removed, "Remove EditorPrefabComponent failed.");
                if (removed)
                {
                    // RemoveComponent only takes the component off the entity, so it is deleted by
                    // hand, and only when removal succeeded; otherwise the entity still holds it.
                    delete prefabComponent;
                }
                container->Activate();
            }
            // The id is taken before std::move, after which container is empty.
            idsToAdd.push_back(container->GetId());
            if (!parentInstance.AddEntity(std::move(container)))
            {
                VQ_Assert(false, "Add target Instance's container entity to its parent Instance failed.");
            }

            detachedInstance->DetachEntities(
                [&](std::unique_ptr<VQ::Entity> entity)
                {
                    // Copied first, because the entity pointer is given away on the next step and
                    // the rest of the callback works by id alone.
                    const VQ::EntityId entityId = entity->GetId();
                    if (!parentInstance.AddEntity(std::move(entity)))
                    {
                        VQ_Assert(false, "Add target Instance's entity to its parent Instance failed.");
                    }
                    idsToAdd.push_back(entityId);
                    // Only direct children of the container change parent. With container C under
                    // P, X under C and Y under X, X moves to P while Y stays under X and follows
                    // along.
                    if (!keepContainerEntity && TransformParent(entityId) == containerEntityId)
                    {
                        VQ::TransformBus::Event(entityId, &VQ::TransformInterface::SetParent, parentEntityId);
                    }
                });

            detachedInstance->DetachNestedInstances(
                [&](std::unique_ptr<Instance> nested)
                {
                    // The alias is read back from the instance as the parent now holds it, since
                    // that is the key for finding it again below.
                    const Instance* added = &parentInstance.AddInstance(std::move(nested));
                    // Alias and container id are copied by value so that they remain usable if the
                    // reparenting destroys the instance.
                    const InstanceAlias alias = added->GetInstanceAlias();
                    const VQ::EntityId movedContainerId = added->GetContainerEntityId();
                    if (!keepContainerEntity && TransformParent(movedContainerId) == containerEntityId)
                    {
                        VQ::TransformBus::Event(movedContainerId, &VQ::TransformInterface::SetParent, parentEntityId);
                    }
                    // Reparenting runs listeners, which may destroy the moved prefab (or its template): both are found
                    // again, and a prefab that is gone gets no link.
                    InstanceOptionalReference found = parentInstance.FindNestedInstance(alias);
                    // The added pointer is only compared here and not dereferenced, as its target
                    // may be gone. The comparison also rejects a different instance found under
                    // the same alias.
                    if (!found || &found->get() != added)
                    {
                        return;
                    }
                    Instance& moved = found->get();
                    const PrefabDom& sourceDom = m_prefabSystemComponentInterface->FindTemplateDom(moved.GetTemplateId());
                    PrefabDom movedDom;
                    m_instanceToTemplateInterface->GenerateInstanceDomBySerializing(movedDom, moved);
                    if (movedDom.IsObject())
                    {
                        // The link id describes the link itself and not the prefab's content, so
                        // it is taken out before the comparison and cannot end up in the patch.
                        movedDom.RemoveMember(PrefabDomUtils::LinkIdName);
                    }
                    PrefabDom patch;
                    // The patch is the difference between the nested prefab's source template and
                    // its present state, which includes the new parent set above. The new link
                    // carries it, so existing overrides survive the move.
                    m_instanceToTemplateInterface->GeneratePatch(patch, sourceDom, movedDom);
                    CreateLink(moved, parentTemplateId, undo, std::move(patch), true);
                });

            VQStd::vector<const VQ::Entity*> entitiesToAdd;
            for (const VQ::EntityId& entityId : idsToAdd)
            {
                // Looked up afresh by id; an entity destroyed by a listener in the meantime is
                // left out of the parent template.
                if (const VQ::Entity* entity = GetEntityById(entityId))
                {
                    entitiesToAdd.push_back(entity);
                }
            }
            PrefabUndoHelpers::AddEntityDoms(entitiesToAdd, parentTemplateId, undo);

            if (!keepContainerEntity)
            {
                EntityIdList newIds;
                for (const VQ::EntityId& childId : containerChildOrder)
                {
                    // A child may belong to the parent instance directly or be the container of a
                    // nested instance, so the alias is resolved together with the instance that
                    // owns it.
                    auto [childOwner, alias] = parentInstance.FindInstanceAndAlias(childId);
                    if (!childOwner)
                    {
                        continue;
                    }
                    VQ::IO::Path aliasPath = childOwner->GetAbsoluteInstanceAliasPath();
                    aliasPath /= VQStd::string(alias);
                    // Entity ids are derived from alias paths, and the path lost one level with
                    // the detach. The order is therefore written with the ids that belong to the
                    // new paths, not with the ids the children had under the container.
                    const VQ::EntityId newId = InstanceEntityIdMapper::GenerateEntityIdForAliasPath(aliasPath.Native());
                    if (newId.IsValid())
                    {
                        newIds.push_back(newId);
                    }
                }
                EntityIdList parentOrder = GetEntityChildOrder(parentEntityId);
                auto placed = std::find(parentOrder.begin(), parentOrder.end(), containerEntityId);
                // Minus one means the parent's order does not list the container; the children are
                // then appended at the end.
                std::ptrdiff_t insertAt = placed == parentOrder.end() ? -1 : std::distance(parentOrder.begin(), placed);
                EntityIdList reordered;
                for (std::size_t index = 0; index < parentOrder.size(); ++index)
                {
                    if (static_cast<std::ptrdiff_t>(index) == insertAt)
                    {
                        // With parent order A, C, B, X, Y, container C at index 1 and children X,
                        // Y whose new ids are X2, Y2, the result is A, X2, Y2, C, B. C stays
                        // listed at this stage.
                        reordered.insert(reordered.end(), newIds.begin(), newIds.end());
                    }
                    const VQ::EntityId id = parentOrder[index];
                    // Children are skipped under both their old and new ids, since reparenting may
                    // already have listed them in the parent; otherwise they would appear twice.
                    const bool moving = std::find(containerChildOrder.begin(), containerChildOrder.end(), id) != containerChildOrder.end() ||
                        std::find(newIds.begin(), newIds.end(), id) != newIds.end();
                    if (!moving)
                    {
                        reordered.push_back(id);
                    }
                }
                if (insertAt < 0)
                {
                    reordered.insert(reordered.end(), newIds.begin(), newIds.end());
                }
                SetEntityChildOrder(parentEntityId, reordered);
                for (const VQ::EntityId& childId : containerChildOrder)
                {
                    // The undo cache is refreshed under the ids the live entities still carry, and
                    // children that no longer exist are passed over.
                    if (GetEntityById(childId))
                    {
                        m_prefabUndoCache.UpdateCache(childId);
                    }
                }
            }

            // The moves ran parent listeners, which may have destroyed the parent entity itself.
            if (const VQ::Entity* parentAfterMoves = GetEntityById(parentEntityId))
            {
                PrefabDom parentDomAfter;
                m_instanceToTemplateInterface->GenerateEntityDomBySerializing(parentDomAfter, *parentAfterMoves);
                // Pairs the state saved before the detach with the state after all moves and the
                // reordering, so the parent's changes form one entry in the batch.
                PrefabUndoHelpers::UpdateEntity(parentDomBefore, parentDomAfter, parentEntityId, undo, false);
            }

            // The changes have been recorded explicitly above, so the dirty marks left by the
            // moves are dropped before the inner batch closes.
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::ClearDirtyEntities);
            // By now only an emptied shell is left, and it is destroyed before the container
            // deletion below.
            detachedInstance.reset();
        }

        if (!keepContainerEntity)
        {
            // The container is now a plain entity of the parent instance, and its direct children
            // were moved to its parent, so they no longer hang below it.
            DeleteFromInstance({ containerEntityId });
        }
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::ClearDirtyEntities);
        return PrefabOperationResult::Success();
    }
} // namespace VqToolsFramework::Prefab
