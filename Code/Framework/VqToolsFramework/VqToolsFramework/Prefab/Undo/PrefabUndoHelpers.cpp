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
    namespace
    {
        //! Made by the record's own allocator and owned by the batch once attached.
        template<class Node>
        Node* Attach(const char* undoName, URSequencePoint* undoBatch)
        {
            Node* node = new Node(undoName);
            node->SetParent(undoBatch);
            return node;
        }

        // Without an editor host there is no batch to own the record: the edit
        // has been made, and the record has nothing left to do.
        using UndoSystem::ReleaseIfUnowned;
    } // namespace

    void AddEntityDoms(const VQStd::vector<const VQ::Entity*>& entityList, TemplateId templateId, URSequencePoint* undoBatch)
    {
        auto* node = Attach<PrefabUndoAddEntityDoms>("Undo Adding Entity DOMs", undoBatch);
        node->Capture(entityList, templateId);
        node->Redo();
        ReleaseIfUnowned(node);
    }

    void RemoveEntityDoms(const VQStd::vector<std::pair<const PrefabDomValue*, VQStd::string>>& entityDomAndPathList, TemplateId templateId,
        URSequencePoint* undoBatch)
    {
        auto* node = Attach<PrefabUndoRemoveEntityDoms>("Undo Removing Entity DOMs", undoBatch);
        node->Capture(entityDomAndPathList, templateId);
        node->Redo();
        ReleaseIfUnowned(node);
    }

    void UpdateEntity(const PrefabDomValue& entityDomBeforeUpdatingEntity, const PrefabDomValue& entityDomAfterUpdatingEntity,
        VQ::EntityId entityId, URSequencePoint* undoBatch, bool updateCache, InstanceOptionalConstReference instanceToExclude)
    {
        auto* node = Attach<PrefabUndoEntityUpdate>("Undo Updating Entity", undoBatch);
        node->Capture(entityDomBeforeUpdatingEntity, entityDomAfterUpdatingEntity, entityId, updateCache);
        node->Redo(instanceToExclude);
        ReleaseIfUnowned(node);
    }

    void AddEntity(const VQ::Entity& parentEntity, const VQ::Entity& newEntity, Instance& owningInstance, Instance& focusedInstance,
        URSequencePoint* undoBatch)
    {
        if (&owningInstance == &focusedInstance)
        {
            auto* node = Attach<PrefabUndoAddEntity>("Undo Adding Entity", undoBatch);
            node->Capture(parentEntity, newEntity, owningInstance);
            node->Redo();
            ReleaseIfUnowned(node);
        }
        else
        {
            auto* node = Attach<PrefabUndoAddEntityAsOverride>("Undo Adding Entity As Override", undoBatch);
            node->Capture(parentEntity, newEntity, owningInstance, focusedInstance);
            node->Redo();
            ReleaseIfUnowned(node);
        }
    }

    void DeleteEntities(const VQStd::vector<VQStd::string>& entityAliasPathList, VQStd::vector<const VQ::Entity*> parentEntityList,
        Instance& focusedInstance, URSequencePoint* undoBatch)
    {
        auto* node = Attach<PrefabUndoDeleteEntity>("Undo Deleting Entities", undoBatch);
        node->Capture(entityAliasPathList, std::move(parentEntityList), focusedInstance);
        node->Redo();
        ReleaseIfUnowned(node);
    }

    void DeleteEntitiesAndPrefabsAsOverride(const VQStd::vector<VQStd::string>& entityAliasPathList,
        const VQStd::vector<VQStd::string>& instanceAliasPathList, VQStd::vector<const VQ::Entity*> parentEntityList, Instance& owningInstance,
        const Instance& focusedInstance, URSequencePoint* undoBatch)
    {
        auto* node = Attach<PrefabUndoDeleteAsOverride>("Undo Deleting Entities and Prefab Instances As Override", undoBatch);
        node->Capture(entityAliasPathList, instanceAliasPathList, std::move(parentEntityList), owningInstance, focusedInstance);
        node->Redo();
        ReleaseIfUnowned(node);
    }

    void UpdateEntitiesAsOverrides(
        const VQStd::vector<const VQ::Entity*>& entityList, Instance& owningInstance, Instance& focusedInstance, URSequencePoint* undoBatch)
    {
        auto* node = Attach<PrefabUndoEntityOverrides>("Undo Updating Entity List As Override", undoBatch);
        node->CaptureAndRedo(entityList, owningInstance, focusedInstance);
        ReleaseIfUnowned(node);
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
        auto* node = new PrefabUndoInstance(VQStd::string(undoMessage));
        node->Capture(instanceDomBeforeUpdate, instanceDomAfterUpdate, instance.GetTemplateId());
        node->SetParent(undoBatch);
        node->Redo();
        ReleaseIfUnowned(node);
    }

    LinkId CreateLink(TemplateId sourceId, TemplateId targetId, PrefabDom patch, const InstanceAlias& instanceAlias, URSequencePoint* undoBatch)
    {
        auto* node = new PrefabUndoInstanceLink("Create Link");
        node->Capture(targetId, sourceId, instanceAlias, std::move(patch), InvalidLinkId);
        node->SetParent(undoBatch);
        node->Redo();
        const LinkId linkId = node->GetLinkId();
        ReleaseIfUnowned(node);
        return linkId;
    }

    void RemoveLink(TemplateId sourceId, TemplateId targetId, const InstanceAlias& instanceAlias, LinkId linkId, PrefabDom linkPatches,
        URSequencePoint* undoBatch)
    {
        auto* node = new PrefabUndoInstanceLink("Remove Link");
        node->Capture(targetId, sourceId, instanceAlias, std::move(linkPatches), linkId);
        node->SetParent(undoBatch);
        node->Redo();
        ReleaseIfUnowned(node);
    }
} // namespace VqToolsFramework::Prefab::PrefabUndoHelpers
