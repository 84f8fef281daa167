#pragma once
// Building spawnables from prefab data, and the order their entities must
// have: the spawn side creates entities in list order and expects every
// parent before its children.

#include <VqToolsFramework/Prefab/PrefabDomTypes.h>

#include <VqFramework/Spawnable/Spawnable.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/std/containers.h>

#include <memory>

namespace VQ
{
    class Entity;
}

namespace VqToolsFramework::Prefab::SpawnableUtils
{
    using AssetList = VQStd::vector<VQ::Data::Asset<VQ::Data::AssetData>>;

    //! Appends the entities of the prefab document, under fresh random ids, to
    //! the spawnable's list (unsorted; entities already there stay in front).
    //! False, adding nothing, when the document cannot be loaded.
    bool CreateSpawnable(VqFramework::Spawnable& spawnable, const PrefabDom& prefabDom);
    //! The same, appending the assets the document refers to.
    bool CreateSpawnable(VqFramework::Spawnable& spawnable, const PrefabDom& prefabDom, AssetList& referencedAssets);

    //! Breadth first from the entities whose parent is missing; siblings keep
    //! their order. Entities without an id or with a repeated id are dropped
    //! (destroyed when the list owns them) and parenting loops are broken,
    //! each with a warning.
    template<class EntityPtr>
    void SortEntitiesByTransformHierarchy(VQStd::vector<EntityPtr>& entities);
    void SortEntitiesByTransformHierarchy(VqFramework::Spawnable& spawnable);
    //! The same order, but null entries and entities without an id or with a
    //! repeated id are kept: they follow the sorted ones in their input order.
    void SortEntitiesByTransformHierarchyKeepingBadEntries(VQStd::vector<VQ::Entity*>& entities);

    namespace Internal
    {
        template<class EntityPtr>
        using ParentMap = VQStd::unordered_map<VQ::EntityId, VQStd::vector<EntityPtr>>;

        template<class EntityPtr>
        void OrganizeEntitiesForSorting(VQStd::vector<EntityPtr>& entities, VQStd::unordered_set<VQ::EntityId>& existingEntityIds,
            ParentMap<EntityPtr>& parentIdToChildren, VQStd::vector<VQ::EntityId>& candidateIds, VQ::u64& removedEntitiesCount,
            VQStd::vector<EntityPtr>* badEntries = nullptr);

        template<class EntityPtr>
        void TraceParentingLoop(const VQ::EntityId& parentId, const ParentMap<EntityPtr>& parentIdToChildren);
    } // namespace Internal
} // namespace VqToolsFramework::Prefab::SpawnableUtils
