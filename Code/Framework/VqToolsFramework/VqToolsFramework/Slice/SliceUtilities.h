#pragma once
// What may be compared against and pushed to a slice: the slice flags that
// reflection metadata puts on fields, whether a field may be pushed, whether
// an entity is the root of its slice, a comparison copy of a slice asset's
// entity carrying the ids of a live instance, whether adding one slice
// instance to another would make a slice contain itself, the entities a set
// of entities refers to, whether live entities differ from their slices, the
// new child entities that may join which slice, the slice entities deleted
// from live instances, and whether a reparenting crosses slice instances.
// Read only: nothing here changes an entity, a slice or a file; missing
// entities are skipped and unanswered buses give neutral answers.

#include <VqCore/Slice/SliceComponent.h>

#include <VqCore/std/containers.h>

#include <memory>

namespace VQ
{
    class Component;
    class Entity;
    class SerializeContext;
    namespace Edit
    {
        struct ClassData;
        struct ElementData;
    }
}

namespace VqToolsFramework
{
    class InstanceDataNode;

    // The slice tooling's usual arguments (declared alike beside the tools application's requests).
    using EntityIdList = VQStd::vector<VQ::EntityId>;
    using EntityIdSet = VQStd::unordered_set<VQ::EntityId>;

    namespace SliceUtilities
    {
        //! Bits of the SliceFlags edit attribute.
        enum SliceFlags : VQ::u32
        {
            SkipReferenceGathering = 1,
            NeverPushable = 2,
            NotPushableOnRoot = 4,
            //! Pushed along with the entity's other pushed fields when the next bits say so.
            PushWithEntity = 0x10,
            PushWithEntityIfNew = 0x20,
            PushWithEntityIfDifferent = 0x40,
            PushWithEntityIfRemoved = 0x80,
            PushWithEntityAlways = 0x100,
        };

        using EntityAncestorList = VQ::SliceComponent::EntityAncestorList;

        //! The element's flags or'ed with those of the class's editor-data element; 0 for what is missing.
        VQ::u32 GetSliceFlags(const VQ::Edit::ElementData* elementEditData, const VQ::Edit::ClassData* classEditData);
        //! 0 for a node without class data.
        VQ::u32 GetNodeSliceFlags(const InstanceDataNode& node);
        //! False for NeverPushable, and for NotPushableOnRoot on a slice root; true without class data.
        bool IsNodePushable(const InstanceDataNode& node, bool isRootEntity);
        //! The entity has an editor transform without a parent.
        bool IsRootEntity(const VQ::Entity& entity);
        //! A clone of the slice asset's entity whose references to other entities
        //! carry the instance's live ids; its own id is kept. Asserts "Provided
        //! source entity is not a member of the provided slice instance." for an
        //! entity outside the instance and clones it anyway. Null when cloning fails.
        std::unique_ptr<VQ::Entity> CloneSliceEntityForComparison(
            const VQ::Entity& sourceEntity, const VQ::SliceComponent::SliceInstance& instance, VQ::SerializeContext& serializeContext);
        //! False when the addition would form a slice cycle: the same instance, the
        //! same slice asset, or a target slice that the added slice references.
        //! Asserts for an invalid instance to add.
        bool CheckSliceAdditionCyclicDependencySafe(
            const VQ::SliceComponent::SliceInstanceAddress& instanceToAdd, const VQ::SliceComponent::SliceInstanceAddress& targetInstanceToAddTo);

        //! Extends the set to every entity id reachable from its entities' fields,
        //! not descending into fields flagged SkipReferenceGathering.
        void GatherAllReferencedEntities(EntityIdSet& entitiesWithReferences, VQ::SerializeContext& serializeContext);
        //! The closure of `entities` in `entitiesAndReferencedEntities`, and whether it reaches outside them.
        void GatherAllReferencedEntitiesAndCompare(const EntityIdSet& entities, EntityIdSet& entitiesAndReferencedEntities,
            bool& hasExternalReferences, VQ::SerializeContext& serializeContext);

        //! Whether any of the live entities differs from its slice asset entity in a
        //! field that may be pushed and that the property editor shows.
        bool DoEntitiesHaveOverrides(const EntityIdList& entityIds);
        //! Whether a live component differs from its slice ancestor's in a field that may be
        //! pushed and that the property editor shows; one of the two missing is a difference.
        bool DoesComponentDifferFromAncestor(const VQ::Component* component, const VQ::Component* ancestorComponent, bool isSliceRoot,
            VQ::SerializeContext* serializeContext);

        //! Sorts the entities that were added below another slice instance's entity:
        //! plain entities and safe nested instances go to `newChildEntityIdAncestorPairs`
        //! with the ancestry they may join, unsafe ones to `unpushableNewChildEntityIds`
        //! under the slice they may not join. The returned set is left empty.
        EntityIdSet GetPushableNewChildEntityIds(const EntityIdList& entityIds,
            VQStd::unordered_map<VQ::Data::AssetId, EntityIdSet>& unpushableNewChildEntityIds,
            VQStd::unordered_map<VQ::EntityId, EntityAncestorList>& sliceAncestryMapping,
            VQStd::vector<VQStd::pair<VQ::EntityId, EntityAncestorList>>& newChildEntityIdAncestorPairs, EntityIdSet& newEntityIds);

        //! The slice asset entities that live instances no longer have, each once,
        //! with the asset entity and the instance it was deleted from.
        EntityIdSet GetUniqueRemovedEntities(const VQStd::vector<VQ::SliceComponent::SliceInstanceAddress>& sliceInstances,
            VQStd::unordered_map<VQ::EntityId, VQ::Entity*>& assetEntityIdToAssetEntityMapping,
            VQStd::unordered_map<VQ::EntityId, VQ::SliceComponent::SliceInstanceAddress>& assetEntityIdToInstanceAddressMapping);

        //! A slice entity that is the root of its slice or of a sub-slice.
        bool IsSliceOrSubsliceRootEntity(const VQ::EntityId& entityId);
        //! Whether moving the entity under the new parent takes it across slice instances.
        bool IsReparentNonTrivial(const VQ::EntityId& entityId, const VQ::EntityId& newParentId);
    } // namespace SliceUtilities
} // namespace VqToolsFramework
