/*
 * Carries out each prefab edit by creating an undo node, attaching it to the batch and running it
 * at once. Most nodes are filled by Capture and then run by Redo, in that order, because Redo
 * applies what Capture recorded; the entity override node does both in one call. The result of
 * AttachToBatch is held in a local until the function ends, so it outlasts the last use of the
 * node.
 */
#include <VqToolsFramework/Prefab/Undo/PrefabUndoHelpers.h>

#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndo.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoAddEntity.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoAddEntityAsOverride.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoDeleteAsOverride.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoDeleteEntity.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoEntityOverrides.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoEntityUpdate.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoInstanceLink.h>


namespace VqToolsFramework::Prefab::PrefabUndoHelpers
{
    // The template is given by id, so this works without an instance of it at hand.
    void AddEntityDoms(const VQStd::vector<const VQ::Entity*>& entityList, TemplateId templateId, URSequencePoint* undoBatch)
    {
        auto* node = new PrefabUndoAddEntityDoms("Undo Adding Entity DOMs");
        const auto unowned = UndoSystem::AttachToBatch(node, undoBatch);
        node->Capture(entityList, templateId);
        node->Redo();
    }

    // Each path comes with the entity's document, which is what an undo needs to put the entity
    // back. The documents are passed as pointers and must stay valid at least until Capture has
    // read them.
    void RemoveEntityDoms(const VQStd::vector<std::pair<const PrefabDomValue*, VQStd::string>>& entityDomAndPathList, TemplateId templateId,
        URSequencePoint* undoBatch)
    {
        auto* node = new PrefabUndoRemoveEntityDoms("Undo Removing Entity DOMs");
        const auto unowned = UndoSystem::AttachToBatch(node, undoBatch);
        node->Capture(entityDomAndPathList, templateId);
        node->Redo();
    }

    void UpdateEntity(const PrefabDomValue& entityDomBeforeUpdatingEntity, const PrefabDomValue& entityDomAfterUpdatingEntity,
        VQ::EntityId entityId, URSequencePoint* undoBatch, bool updateCache, InstanceOptionalConstReference instanceToExclude)
    {
        auto* node = new PrefabUndoEntityUpdate("Undo Updating Entity");
        const auto unowned = UndoSystem::AttachToBatch(node, undoBatch);
        node->Capture(entityDomBeforeUpdatingEntity, entityDomAfterUpdatingEntity, entityId, updateCache);
        // The excluded instance is passed to this one redo and not to Capture, so it has no effect
        // on later redos from the undo stack.
        node->Redo(instanceToExclude);
    }

    void AddEntity(const VQ::Entity& parentEntity, const VQ::Entity& newEntity, Instance& owningInstance, Instance& focusedInstance,
        URSequencePoint* undoBatch)
    {
        // The instances are compared by address, not by template. Two instances of the same prefab
        // count as different, so adding to one while the other is focused becomes an override.
        if (&owningInstance == &focusedInstance)
        {
            auto* node = new PrefabUndoAddEntity("Undo Adding Entity");
            const auto unowned = UndoSystem::AttachToBatch(node, undoBatch);
            node->Capture(parentEntity, newEntity, owningInstance);
            node->Redo();
        }
        else
        {
            auto* node = new PrefabUndoAddEntityAsOverride("Undo Adding Entity As Override");
            const auto unowned = UndoSystem::AttachToBatch(node, undoBatch);
            node->Capture(parentEntity, newEntity, owningInstance, focusedInstance);
            node->Redo();
        }
    }

    void DeleteEntities(const VQStd::vector<VQStd::string>& entityAliasPathList, VQStd::vector<const VQ::Entity*> parentEntityList,
        Instance& focusedInstance, URSequencePoint* undoBatch)
    {
        auto* node = new PrefabUndoDeleteEntity("Undo Deleting Entities");
        const auto unowned = UndoSystem::AttachToBatch(node, undoBatch);
        // Capture must precede Redo here: it reads each entity's document from the template, and
        // Redo then removes the entities from it.
        node->Capture(entityAliasPathList, std::move(parentEntityList), focusedInstance);
        node->Redo();
    }

    void DeleteEntitiesAndPrefabsAsOverride(const VQStd::vector<VQStd::string>& entityAliasPathList,
        const VQStd::vector<VQStd::string>& instanceAliasPathList, VQStd::vector<const VQ::Entity*> parentEntityList, Instance& owningInstance,
        const Instance& focusedInstance, URSequencePoint* undoBatch)
    {
        auto* node = new PrefabUndoDeleteAsOverride("Undo Deleting Entities and Prefab Instances As Override");
        const auto unowned = UndoSystem::AttachToBatch(node, undoBatch);
        // Both instances are needed, since the paths start at the owning instance while the link
        // to edit is the one just below the focused instance.
        node->Capture(entityAliasPathList, instanceAliasPathList, std::move(parentEntityList), owningInstance, focusedInstance);
        node->Redo();
    }

    void UpdateEntitiesAsOverrides(
        const VQStd::vector<const VQ::Entity*>& entityList, Instance& owningInstance, Instance& focusedInstance, URSequencePoint* undoBatch)
    {
        auto* node = new PrefabUndoEntityOverrides("Undo Updating Entity List As Override");
        const auto unowned = UndoSystem::AttachToBatch(node, undoBatch);
        // There is no Redo call because this one already performs the edit; a redo now would swap
        // the previous overrides back.
        node->CaptureAndRedo(entityList, owningInstance, focusedInstance);
    }

    void UpdatePrefabInstance(const Instance& instance, VQStd::string_view undoMessage, const PrefabDom& instanceDomBeforeUpdate,
        URSequencePoint* undoBatch)
    {
        // The instance as its template would hold it, link ids included, is the
        // state after the update. A store that failed or wrote no object (the
        // store reports why) leaves no usable after-state: a patch towards it
        // would wipe the template.
        PrefabDom instanceDomAfterUpdate;
        if (!PrefabDomUtils::StoreInstanceInPrefabDom(instance, instanceDomAfterUpdate) || !instanceDomAfterUpdate.IsObject())
        {
            return;
        }
        // The node is created only after the store has succeeded, so a failed store adds no empty
        // step to the batch.
        auto* node = new PrefabUndoInstance(VQStd::string(undoMessage));
        node->Capture(instanceDomBeforeUpdate, instanceDomAfterUpdate, instance.GetTemplateId());
        const auto unowned = UndoSystem::AttachToBatch(node, undoBatch);
        node->Redo();
    }

    LinkId CreateLink(TemplateId sourceId, TemplateId targetId, PrefabDom patch, const InstanceAlias& instanceAlias, URSequencePoint* undoBatch)
    {
        auto* node = new PrefabUndoInstanceLink("Create Link");
        // Capture takes the target before the source, the reverse of this function's parameters.
        // Both are template ids, so the compiler would not catch a mix-up. InvalidLinkId says that
        // no link exists yet.
        node->Capture(targetId, sourceId, instanceAlias, std::move(patch), InvalidLinkId);
        const auto unowned = UndoSystem::AttachToBatch(node, undoBatch);
        node->Redo();
        // The id can be read only after Redo, which creates the link; the node was captured with
        // InvalidLinkId.
        const LinkId linkId = node->GetLinkId();
        return linkId;
    }

    void RemoveLink(TemplateId sourceId, TemplateId targetId, const InstanceAlias& instanceAlias, LinkId linkId, PrefabDom linkPatches,
        URSequencePoint* undoBatch)
    {
        auto* node = new PrefabUndoInstanceLink("Remove Link");
        // Uses the same node type and the same Redo as CreateLink. What sets the removal apart is
        // the id of an existing link passed here, so it must be a valid one. The patches go along
        // so that the node still has the link's overrides once the link is gone.
        node->Capture(targetId, sourceId, instanceAlias, std::move(linkPatches), linkId);
        const auto unowned = UndoSystem::AttachToBatch(node, undoBatch);
        node->Redo();
    }
} // namespace VqToolsFramework::Prefab::PrefabUndoHelpers
