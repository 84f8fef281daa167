#pragma once
// One call per kind of prefab edit: each creates its undo record under a
// fixed name, hangs it under the given parent (as a rule the undo batch of the
// user's action, which owns it from then on), captures the edit and redoes it
// once, which performs it on the templates and propagates it. The records
// report their own failures.

#include <VqToolsFramework/Prefab/Instance/InstanceOptionalReference.h>
#include <VqToolsFramework/Prefab/PrefabDomTypes.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <utility>

namespace VQ
{
    class Entity;
}

namespace VqToolsFramework::UndoSystem
{
    class URSequencePoint;
}

namespace VqToolsFramework::Prefab::PrefabUndoHelpers
{
    using UndoSystem::URSequencePoint;

    void AddEntityDoms(const VQStd::vector<const VQ::Entity*>& entityList, TemplateId templateId, URSequencePoint* undoBatch);
    void RemoveEntityDoms(const VQStd::vector<std::pair<const PrefabDomValue*, VQStd::string>>& entityDomAndPathList, TemplateId templateId,
        URSequencePoint* undoBatch);
    //! The redo leaves out the given instance, whose entity already shows the change.
    void UpdateEntity(const PrefabDomValue& entityDomBeforeUpdatingEntity, const PrefabDomValue& entityDomAfterUpdatingEntity,
        VQ::EntityId entityId, URSequencePoint* undoBatch, bool updateCache = true,
        InstanceOptionalConstReference instanceToExclude = std::nullopt);
    //! A template edit when the owning instance is the focused one, else an
    //! override on the link of the instance right below the focused one.
    void AddEntity(const VQ::Entity& parentEntity, const VQ::Entity& newEntity, Instance& owningInstance, Instance& focusedInstance,
        URSequencePoint* undoBatch);
    void DeleteEntities(const VQStd::vector<VQStd::string>& entityAliasPathList, VQStd::vector<const VQ::Entity*> parentEntityList,
        Instance& focusedInstance, URSequencePoint* undoBatch);
    void DeleteEntitiesAndPrefabsAsOverride(const VQStd::vector<VQStd::string>& entityAliasPathList,
        const VQStd::vector<VQStd::string>& instanceAliasPathList, VQStd::vector<const VQ::Entity*> parentEntityList, Instance& owningInstance,
        const Instance& focusedInstance, URSequencePoint* undoBatch);
    void UpdateEntitiesAsOverrides(
        const VQStd::vector<const VQ::Entity*>& entityList, Instance& owningInstance, Instance& focusedInstance, URSequencePoint* undoBatch);
    //! The instance's document now against the given one from before its update.
    //! When the instance cannot be stored (reported by the store) nothing is
    //! recorded and the template stays as it is.
    void UpdatePrefabInstance(const Instance& instance, VQStd::string_view undoMessage, const PrefabDom& instanceDomBeforeUpdate,
        URSequencePoint* undoBatch);
    //! The id the prefab system gave the new link.
    LinkId CreateLink(TemplateId sourceId, TemplateId targetId, PrefabDom patch, const InstanceAlias& instanceAlias, URSequencePoint* undoBatch);
    void RemoveLink(TemplateId sourceId, TemplateId targetId, const InstanceAlias& instanceAlias, LinkId linkId, PrefabDom linkPatches,
        URSequencePoint* undoBatch);
} // namespace VqToolsFramework::Prefab::PrefabUndoHelpers
