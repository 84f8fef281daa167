// The component's entity-info maps and the read-only questions answered from
// them. The maps are built lazily: an empty entity map means "not built", and
// every change to the content updates them only once they are built.

#include <VqCore/Slice/SliceComponent.h>

#include <VqCore/Debug/Budget.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ
{
    void SliceComponent::GetProvidedServices(ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(Crc32("Prefab"));
    }

    void SliceComponent::GetDependentServices(ComponentDescriptor::DependencyArrayType& dependent)
    {
        dependent.push_back(Crc32("AssetDatabaseService"));
    }

    // Only the asset's id is compared, so the lookup also works for a reference whose data is not
    // loaded.
    SliceComponent::SliceReference* SliceComponent::GetSlice(const Data::Asset<SliceAsset>& sliceAsset)
    {
        return GetSlice(sliceAsset.GetId());
    }

    // Linear scan that stops at the first match: when two references share one asset id, the later
    // one is not returned. The result points at the element of m_slices itself, not at a copy.
    SliceComponent::SliceReference* SliceComponent::GetSlice(const Data::AssetId& sliceAssetId)
    {
        for (SliceReference& reference : m_slices)
        {
            if (reference.m_asset.GetId() == sliceAssetId)
            {
                return &reference;
            }
        }
        return nullptr;
    }

    const SliceComponent::EntityInfoMap& SliceComponent::GetEntityInfoMap() const
    {
        // A partially instantiated component passes only while m_allowPartialInstantiation is set.
        VQ_Assert(m_slicesInstantiated.load() || m_allowPartialInstantiation,
            "GetEntityInfoMap() should only be called on an instantiated or at least a partially initialized slice.");
        // A slice that really has no entities also looks unbuilt, so each call builds again and
        // still returns an empty map.
        if (m_entityInfoMap.empty())
        {
            const_cast<SliceComponent*>(this)->BuildEntityInfoMap();
        }
        return m_entityInfoMap;
    }

    // Own entities go in first, with an empty address, then each instance's with the address of
    // its reference and instance. Since emplace keeps an existing entry, an own entity wins when
    // an instance entity has the same id. The addresses are plain pointers, so the map must be
    // rebuilt or trimmed when references or instances go away.
    void SliceComponent::BuildEntityInfoMap()
    {
        VQ_PROFILE_SCOPE(VqCore, "SliceComponent::BuildEntityInfoMap");
        m_entityInfoMap.clear();
        // Clearing alone may keep the old bucket array; rehashing the emptied map lets it shrink.
        m_entityInfoMap.rehash(1);
        m_metadataEntityInfoMap.clear();
        m_metadataEntityInfoMap.rehash(1);
        for (Entity* entity : m_entities)
        {
            m_entityInfoMap.emplace(entity->GetId(), EntityInfo(entity, SliceInstanceAddress()));
        }
        for (SliceReference& reference : m_slices)
        {
            for (const SliceInstance& instance : reference.m_instances)
            {
                reference.AddInstanceToEntityInfoMap(const_cast<SliceInstance&>(instance));
            }
        }
    }

    // Does nothing while the map is unbuilt, because the next GetEntityInfoMap call will build it
    // from the current content. RestoreEntity relies on this after putting an entity into an
    // instance.
    void SliceComponent::RebuildEntityInfoMapIfNecessary()
    {
        if (!m_entityInfoMap.empty())
        {
            BuildEntityInfoMap();
        }
    }

    // Counts own and instance entities but no metadata entities: 2 own entities and two instances
    // of 3 give 8. The instantiation test comes first because GetEntityInfoMap asserts on a slice
    // that is not instantiated.
    std::size_t SliceComponent::GetInstantiatedEntityCount() const
    {
        return IsInstantiated() ? GetEntityInfoMap().size() : 0;
    }

    Entity* SliceComponent::FindEntity(EntityId entityId)
    {
        const EntityInfoMap& entityInfoMap = GetEntityInfoMap();
        const auto found = entityInfoMap.find(entityId);
        return found != entityInfoMap.end() ? found->second.m_entity : nullptr;
    }

    // An empty address has two meanings: the id is unknown, or the entity is the slice's own.
    // IsNewEntity tells the two apart.
    SliceComponent::SliceInstanceAddress SliceComponent::FindSlice(EntityId entityId)
    {
        if (!entityId.IsValid())
        {
            return SliceInstanceAddress();
        }
        const EntityInfoMap& entityInfoMap = GetEntityInfoMap();
        const auto found = entityInfoMap.find(entityId);
        return found != entityInfoMap.end() ? found->second.m_sliceAddress : SliceInstanceAddress();
    }

    // Unlike the overload taking an id, this one may be asked before instantiation and then
    // answers with an empty address instead of reaching the assert.
    SliceComponent::SliceInstanceAddress SliceComponent::FindSlice(Entity* entity)
    {
        if (!entity || !IsInstantiated())
        {
            return SliceInstanceAddress();
        }
        return FindSlice(entity->GetId());
    }

    bool SliceComponent::IsNewEntity(EntityId entityId) const
    {
        if (IsInstantiated())
        {
            const EntityInfoMap& entityInfoMap = GetEntityInfoMap();
            const auto found = entityInfoMap.find(entityId);
            return found != entityInfoMap.end() && !found->second.m_sliceAddress.IsValid();
        }
        // Before instantiation the map may not be used, so the own entity list is searched
        // directly; instance entities give false either way.
        return std::any_of(m_entities.begin(), m_entities.end(), [entityId](const Entity* entity) { return entity->GetId() == entityId; });
    }

    // The set is both result and visited list. If two referenced slices both refer to a third, the
    // third is entered once, and a circle of references ends at the first id already present. Ids
    // the caller put in beforehand are therefore not looked into.
    void SliceComponent::GetReferencedSliceAssets(VQStd::unordered_set<Data::AssetId>& idSet, bool recurse)
    {
        for (SliceReference& reference : m_slices)
        {
            const Data::AssetId& referencedId = reference.m_asset.GetId();
            // The insert runs before recurse is tested, so a direct reference is recorded even
            // without recursion.
            if (!idSet.insert(referencedId).second || !recurse)
            {
                continue;
            }
            // A slice whose data is not loaded cannot be looked into; its own references stay unknown.
            SliceAsset* referenced = reference.m_asset.Get();
            if (referenced && referenced->GetComponent())
            {
                referenced->GetComponent()->GetReferencedSliceAssets(idSet, recurse);
            }
        }
    }

    // Adds to the owner's maps without asking whether they are built. Calling it on an unbuilt map
    // would leave this instance's entities as the only entries, and the map would then pass for
    // complete.
    void SliceComponent::SliceReference::AddInstanceToEntityInfoMap(SliceInstance& instance)
    {
        VQ_Assert(m_owner, "You need to have a valid component set to update the global entityInfoMap!");
        if (!m_owner || !instance.m_container)
        {
            return;
        }
        const SliceInstanceAddress address(this, &instance);
        for (Entity* entity : instance.m_container->m_entities)
        {
            m_owner->m_entityInfoMap.emplace(entity->GetId(), EntityInfo(entity, address));
        }
        for (Entity* metadataEntity : instance.m_container->m_metadataEntities)
        {
            m_owner->m_metadataEntityInfoMap.emplace(metadataEntity->GetId(), EntityInfo(metadataEntity, address));
        }
    }

    // Must run while the container still holds its entities, since their ids are the keys. Entries
    // are erased by id without comparing addresses, so an entry for another entity under the same
    // id goes too; FlattenSlice clears the map beforehand for that reason.
    void SliceComponent::SliceReference::RemoveInstanceFromEntityInfoMap(SliceInstance& instance)
    {
        VQ_Assert(m_owner, "You need to have a valid component set to update the global entityInfoMap!");
        if (!m_owner || !instance.m_container)
        {
            return;
        }
        if (!m_owner->m_entityInfoMap.empty())
        {
            for (const Entity* entity : instance.m_container->m_entities)
            {
                m_owner->m_entityInfoMap.erase(entity->GetId());
            }
        }
        if (!m_owner->m_metadataEntityInfoMap.empty())
        {
            for (const Entity* metadataEntity : instance.m_container->m_metadataEntities)
            {
                m_owner->m_metadataEntityInfoMap.erase(metadataEntity->GetId());
            }
        }
    }
} // namespace VQ

namespace VQ
{
    // Appends to the list without clearing it, instance entities first and own entities last. When
    // instantiation fails, whatever is present is still listed and only the return value tells.
    bool SliceComponent::GetEntities(EntityList& entities)
    {
        const bool instantiated = Instantiate() == InstantiateResult::Succeeded;
        for (const SliceReference& reference : m_slices)
        {
            for (const SliceInstance& instance : reference.m_instances)
            {
                if (instance.m_container)
                {
                    entities.insert(entities.end(), instance.m_container->m_entities.begin(), instance.m_container->m_entities.end());
                }
            }
        }
        entities.insert(entities.end(), m_entities.begin(), m_entities.end());
        return instantiated;
    }

    bool SliceComponent::GetEntityIds(EntityIdSet& entityIds)
    {
        EntityList entities;
        const bool instantiated = GetEntities(entities);
        for (const Entity* entity : entities)
        {
            entityIds.insert(entity->GetId());
        }
        return instantiated;
    }

    // Gives one entry per instance, its own metadata entity. An instance whose container holds 3
    // metadata entities adds 1 here and 3 in GetAllInstanceMetadataEntities.
    bool SliceComponent::GetInstanceMetadataEntities(EntityList& metadataEntities)
    {
        const bool instantiated = Instantiate() == InstantiateResult::Succeeded;
        for (const SliceReference& reference : m_slices)
        {
            for (const SliceInstance& instance : reference.m_instances)
            {
                metadataEntities.push_back(instance.m_metadataEntity);
            }
        }
        return instantiated;
    }

    bool SliceComponent::GetAllInstanceMetadataEntities(EntityList& metadataEntities)
    {
        const bool instantiated = Instantiate() == InstantiateResult::Succeeded;
        for (const SliceReference& reference : m_slices)
        {
            for (const SliceInstance& instance : reference.m_instances)
            {
                if (instance.m_container)
                {
                    metadataEntities.insert(
                        metadataEntities.end(), instance.m_container->m_metadataEntities.begin(), instance.m_container->m_metadataEntities.end());
                }
            }
        }
        return instantiated;
    }

    bool SliceComponent::GetAllMetadataEntities(EntityList& metadataEntities)
    {
        const bool instantiated = GetAllInstanceMetadataEntities(metadataEntities);
        // The component's own metadata entity is a member, not a separate allocation: the pointer
        // lasts as long as the component and must not be deleted.
        metadataEntities.push_back(&m_metadataEntity);
        return instantiated;
    }

    bool SliceComponent::GetMetadataEntityIds(EntityIdSet& metadataEntityIds)
    {
        EntityList metadataEntities;
        const bool instantiated = GetAllMetadataEntities(metadataEntities);
        for (const Entity* metadataEntity : metadataEntities)
        {
            metadataEntityIds.insert(metadataEntity->GetId());
        }
        return instantiated;
    }
} // namespace VQ
