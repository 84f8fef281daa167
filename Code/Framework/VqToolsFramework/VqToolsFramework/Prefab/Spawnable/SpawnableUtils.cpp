/*
 * Loads a prefab document into a spawnable's entity list, and sorts entity lists so that parents
 * precede children wherever the hierarchy has no loop. A sort first groups the entries by parent
 * id, setting unusable ones aside, then emits the groups starting from parents that are not in the
 * list. The id set, the groups and the queue of candidate ids belong to one sort call and are
 * passed between its stages by reference. Loading does not sort, so a caller that needs the order
 * has to sort afterwards. Sorting reads the transform parents and does not change them.
 */
#include <VqToolsFramework/Prefab/Spawnable/SpawnableUtils.h>

#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Report.h>

namespace VqToolsFramework::Prefab::SpawnableUtils
{
    namespace
    {
        // The second cast gives exactly the type that %llu expects, whatever type the 64-bit alias
        // stands for.
        unsigned long long IdValue(const VQ::EntityId& id)
        {
            return static_cast<unsigned long long>(static_cast<VQ::u64>(id));
        }

        VQStd::string IdText(const VQ::EntityId& id)
        {
            // Large enough for any id: at most 20 digits, two brackets and the terminator make 23
            // characters.
            char text[32];
            std::snprintf(text, sizeof(text), "[%llu]", IdValue(id));
            return VQStd::string(text);
        }

        // Reads the parent straight from the entity's transform component. An entity without one
        // gets the invalid id and so sorts as a root.
        VQ::EntityId ParentOf(const VQ::Entity& entity)
        {
            VQ::Component* component = VQ::EntityUtils::FindFirstDerivedComponent(&entity, VQ::TransformInterface::RTTI_Type());
            if (auto* transform = VQ::RttiCast<VQ::TransformInterface>(component))
            {
                return transform->GetParentId();
            }
            return VQ::EntityId();
        }
    } // namespace

    namespace Internal
    {
        // First stage of the sort: moves each usable entry into the group of its parent id, in
        // input order, which is what keeps siblings in order. The output containers are reset
        // first. The candidate list is only cleared here; the caller fills it once all ids are
        // known, because a parent may come later in the list than its child.
        template<class EntityPtr>
        void OrganizeEntitiesForSorting(VQStd::vector<EntityPtr>& entities, VQStd::unordered_set<VQ::EntityId>& existingEntityIds,
            ParentMap<EntityPtr>& parentIdToChildren, VQStd::vector<VQ::EntityId>& candidateIds, VQ::u64& removedEntitiesCount,
            VQStd::vector<EntityPtr>* badEntries)
        {
            // Without a bad-entry list the entry is only counted and stays in its input slot,
            // where the caller's clear disposes of it.
            const auto setAside = [badEntries, &removedEntitiesCount](EntityPtr& entity)
            {
                ++removedEntitiesCount;
                if (badEntries)
                {
                    badEntries->push_back(std::move(entity));
                }
            };
            existingEntityIds.clear();
            parentIdToChildren.clear();
            candidateIds.clear();
            removedEntitiesCount = 0;

            for (EntityPtr& entity : entities)
            {
                // Null has to be tested first, since the later checks and their warnings
                // dereference the entry. It is set aside without a warning.
                if (!entity)
                {
                    setAside(entity);
                    continue;
                }
                const VQ::EntityId entityId = entity->GetId();
                if (!entityId.IsValid())
                {
                    VQ_Warning("Entity", false, "Hierarchy sort found entity '%s' with invalid ID", entity->GetName().c_str());
                    setAside(entity);
                    continue;
                }
                // The first entity with an id wins and later ones are set aside. Keeping both
                // would make it unclear which of them the children of that id belong to.
                if (!existingEntityIds.insert(entityId).second)
                {
                    VQ_Warning("Entity", false, "Hierarchy sort found multiple entities using same ID as entity '%s' %s",
                        entity->GetName().c_str(), IdText(entityId).c_str());
                    setAside(entity);
                    continue;
                }
                VQ::EntityId parentId = ParentOf(*entity);
                if (parentId == entityId)
                {
                    VQ_Warning("Entity", false, "Hierarchy sort found entity parented to itself '%s' %s", entity->GetName().c_str(),
                        IdText(entityId).c_str());
                    // Counts as a root for the sort only. Left in a group under its own id, it
                    // would be reachable only through itself and would be taken for a loop.
                    parentId = VQ::EntityId();
                }
                parentIdToChildren[parentId].push_back(std::move(entity));
            }
        }

        // Only reports the loop; the caller breaks it. The parent is looked up among the children
        // of all remaining groups, because an entity is filed under its own parent's id and not
        // under its own.
        template<class EntityPtr>
        void TraceParentingLoop(const VQ::EntityId& parentId, const ParentMap<EntityPtr>& parentIdToChildren)
        {
            VQStd::string_view name;
            bool found = false;
            for (const auto& [childParentId, children] : parentIdToChildren)
            {
                for (const EntityPtr& child : children)
                {
                    if (child->GetId() == parentId)
                    {
                        name = child->GetName();
                        found = true;
                        break;
                    }
                }
                if (found)
                {
                    break;
                }
            }
            // The name is a view that need not end in a null character, so its length is passed
            // along with it.
            VQ_Warning("Entity", false, "Hierarchy sort found parenting loop involving entity '%.*s' %s", static_cast<int>(name.size()),
                name.data(), IdText(parentId).c_str());
        }
    } // namespace Internal

    bool CreateSpawnable(VqFramework::Spawnable& spawnable, const PrefabDom& prefabDom)
    {
        // For callers with no use for the asset references: they are collected into a local list
        // and discarded.
        AssetList referencedAssets;
        return CreateSpawnable(spawnable, prefabDom, referencedAssets);
    }

    bool CreateSpawnable(VqFramework::Spawnable& spawnable, const PrefabDom& prefabDom, AssetList& referencedAssets)
    {
        // A temporary owner for the loaded entities. Those wanted must be detached before it goes
        // out of scope.
        Instance instance;
        // Random ids: the same prefab may be spawned more than once side by side.
        const bool loaded =
            PrefabDomUtils::LoadInstanceFromPrefabDom(instance, prefabDom, referencedAssets, PrefabDomUtils::LoadFlags::RandomEntityIds);
        if (loaded)
        {
            VqFramework::Spawnable::EntityList& entities = spawnable.GetEntities();
            instance.DetachAllEntitiesInHierarchy(
                [&entities](std::unique_ptr<VQ::Entity> entity)
                {
                    // An instance whose container was taken hands over an empty slot.
                    if (entity)
                    {
                        entities.push_back(std::move(entity));
                    }
                });
        }
        return loaded;
    }

    namespace
    {
        //! Sorts the good entries; bad ones are dropped, or moved into `badEntries` when it is given.
        template<class EntityPtr>
        VQ::u64 SortGoodEntries(VQStd::vector<EntityPtr>& entities, VQStd::vector<EntityPtr>* badEntries)
        {
            const std::size_t originalCount = entities.size();
            VQStd::unordered_set<VQ::EntityId> existingEntityIds;
            Internal::ParentMap<EntityPtr> parentIdToChildren;
            VQStd::vector<VQ::EntityId> candidateIds;
            candidateIds.reserve(originalCount + 1);
            VQ::u64 removedEntitiesCount = 0;

            // From here the good entries live in the groups, and the input list holds only
            // moved-from slots and, when no bad-entry list was given, the rejected entries.
            Internal::OrganizeEntitiesForSorting(entities, existingEntityIds, parentIdToChildren, candidateIds, removedEntitiesCount, badEntries);
            // Entries left behind are the dropped ones; an owning list destroys them here.
            entities.clear();

            for (const auto& entry : parentIdToChildren)
            {
                // A parent id that no accepted entity carries starts the walk. The invalid id is
                // never in the set, so the group of plain roots qualifies too. When several
                // parents are missing, their groups follow the map's iteration order, which is not
                // fixed.
                if (existingEntityIds.count(entry.first) == 0)
                {
                    candidateIds.push_back(entry.first);
                }
            }

            // The candidate list serves as a queue: each emitted child is appended and later
            // looked up as a parent. For C under B, B under A and A a root, the invalid id yields
            // A, A yields B and B yields C, whatever the input order was. Ids without children
            // find no group and are passed over.
            for (std::size_t candidateIndex = 0; !parentIdToChildren.empty(); ++candidateIndex)
            {
                // The queue is used up but groups remain, so each of these lies on a parenting
                // loop or below one. Queuing any remaining parent id guarantees progress, since
                // its group exists and is erased in this same pass.
                if (candidateIndex == candidateIds.size())
                {
                    // Taken by value, because the group that holds this key is erased further
                    // down.
                    const VQ::EntityId loopParentId = parentIdToChildren.begin()->first;
                    Internal::TraceParentingLoop(loopParentId, parentIdToChildren);
                    candidateIds.push_back(loopParentId);
                }
                auto children = parentIdToChildren.find(candidateIds[candidateIndex]);
                if (children != parentIdToChildren.end())
                {
                    for (EntityPtr& child : children->second)
                    {
                        candidateIds.push_back(child->GetId());
                        entities.push_back(std::move(child));
                    }
                    // Erasing the emitted group is what ends the walk, and it keeps entities in a
                    // loop from being emitted twice.
                    parentIdToChildren.erase(children);
                }
            }

            return removedEntitiesCount;
        }
    } // namespace

    template<class EntityPtr>
    void SortEntitiesByTransformHierarchy(VQStd::vector<EntityPtr>& entities)
    {
        const std::size_t originalCount = entities.size();
        const VQ::u64 removedEntitiesCount = SortGoodEntries<EntityPtr>(entities, nullptr);
        // Each input entry must end up either sorted or counted as removed; any other sum means an
        // entry was lost or duplicated.
        VQ_Assert(entities.size() + removedEntitiesCount == originalCount,
            "Wrong number of entities after sort. Original entity count = %zu, Sorted entity count = %zu, Removed entity count = %zu",
            originalCount, entities.size(), static_cast<std::size_t>(removedEntitiesCount));
    }

    void SortEntitiesByTransformHierarchyKeepingBadEntries(VQStd::vector<VQ::Entity*>& entities)
    {
        const std::size_t originalCount = entities.size();
        VQStd::vector<VQ::Entity*> badEntries;
        // The removed count is not needed here, as every rejected entry is in the second list and
        // is appended again below.
        SortGoodEntries<VQ::Entity*>(entities, &badEntries);
        entities.insert(entities.end(), badEntries.begin(), badEntries.end());
        VQ_Assert(entities.size() == originalCount, "Wrong number of entities after sort! This algorithm is busted.");
    }

    void SortEntitiesByTransformHierarchy(VqFramework::Spawnable& spawnable)
    {
        SortEntitiesByTransformHierarchy(spawnable.GetEntities());
    }

    // The template body is visible in this source file only, so other files can link against just
    // these two pointer kinds. A further kind needs its own instantiation here.
    template void SortEntitiesByTransformHierarchy<VQ::Entity*>(VQStd::vector<VQ::Entity*>& entities);
    template void SortEntitiesByTransformHierarchy<std::unique_ptr<VQ::Entity>>(VQStd::vector<std::unique_ptr<VQ::Entity>>& entities);
} // namespace VqToolsFramework::Prefab::SpawnableUtils
