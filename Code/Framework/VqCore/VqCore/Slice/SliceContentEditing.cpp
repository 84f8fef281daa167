// What a slice holds, changed from outside: references, instances and own
// entities are added and removed. Every change keeps three things in step:
// the asset connection of each reference, the entity-info maps (touched only
// when built; an unbuilt map is built by the next lookup) and instantiation
// (what joins an instantiated component is instantiated at once).

#include <VqCore/Slice/SliceComponent.h>
#include <VqCore/Slice/SliceComponentWatch.h>

#include <VqCore/Debug/Budget.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <cstring>

namespace VQ
{
    using SliceReference = SliceComponent::SliceReference;
    using SliceInstance = SliceComponent::SliceInstance;

    namespace
    {
        SliceInstance& Mutable(const SliceInstance& instance)
        {
            // Set elements are const for their hash; the id, the only hashed part, stays as it is.
            return const_cast<SliceInstance&>(instance);
        }

        bool SameId(const SliceInstance& lhs, const SliceInstance& rhs)
        {
            return std::memcmp(lhs.GetId().m_data, rhs.GetId().m_data, sizeof(lhs.GetId().m_data)) == 0;
        }

        //! Moves the instance's state into the set; the moved-from object keeps its id, so that the set holding it
        //! still finds it. Null when the set already holds an instance with that id.
        SliceInstance* MoveInstanceInto(SliceComponent::SliceInstances& target, SliceInstance& source)
        {
            if (target.find(source) != target.end())
            {
                return nullptr;
            }
            const SliceComponent::SliceInstanceId id = source.GetId();
            SliceInstance moved(std::move(source));
            source.m_instanceId = id;
            return &Mutable(*target.insert(std::move(moved)).first);
        }
    } // namespace

    SliceReference* SliceComponent::AddOrGetSliceReference(const Data::Asset<SliceAsset>& sliceAsset)
    {
        if (SliceReference* existing = GetSlice(sliceAsset.GetId()))
        {
            return existing;
        }
        Data::AssetBus::MultiHandler::BusConnect(sliceAsset.GetId());
        SliceReference& reference = m_slices.emplace_back();
        reference.m_owner = this;
        reference.m_asset = sliceAsset;
        reference.m_instantiated = m_slicesInstantiated.load();
        return &reference;
    }

    SliceComponent::SliceInstanceAddress SliceComponent::AddSlice(
        const Data::Asset<SliceAsset>& sliceAsset, const SliceReference::IdMapper& customMapper, const SliceInstanceId& sliceInstanceId)
    {
        SliceReference* reference = AddOrGetSliceReference(sliceAsset);
        return SliceInstanceAddress(reference, reference->CreateInstance(customMapper, sliceInstanceId));
    }

    SliceReference* SliceComponent::AddSlice(SliceReference& sliceReference)
    {
        const Data::AssetId assetId = sliceReference.m_asset.GetId();
        const bool connected = std::any_of(m_slices.begin(), m_slices.end(), [&assetId](const SliceReference& r) { return r.m_asset.GetId() == assetId; });
        VQ_Assert(!connected, "We already have a slice reference to this asset");
        VQ_Assert(!sliceReference.m_instantiated, "Slice reference is already instantiated.");
        Data::AssetBus::MultiHandler::BusConnect(assetId);
        SliceReference& reference = m_slices.emplace_back(std::move(sliceReference));
        reference.m_owner = this;
        if (m_slicesInstantiated.load())
        {
            reference.Instantiate(ObjectStream::FilterDescriptor(m_assetLoadFilter, m_assetLoadFilterFlags), nullptr);
        }
        if (!m_entityInfoMap.empty())
        {
            BuildEntityInfoMap();
        }
        return &reference;
    }

    bool SliceComponent::RemoveSlice(const Data::Asset<SliceAsset>& sliceAsset)
    {
        const Data::AssetId assetId = sliceAsset.GetId();
        const auto found = std::find_if(m_slices.begin(), m_slices.end(), [&assetId](const SliceReference& r) { return r.m_asset.GetId() == assetId; });
        if (found == m_slices.end())
        {
            return false;
        }
        RemoveSliceReference(found);
        return true;
    }

    bool SliceComponent::RemoveSlice(const SliceReference* sliceReference)
    {
        if (!sliceReference)
        {
            return false;
        }
        // A reference moved in beside one of the same asset is its own: the first of the asset is another's.
        const auto own = std::find_if(m_slices.begin(), m_slices.end(), [sliceReference](const SliceReference& r) { return &r == sliceReference; });
        if (own != m_slices.end())
        {
            RemoveSliceReference(own);
            return true;
        }
        return RemoveSlice(sliceReference->m_asset);
    }

    SliceComponent::SliceList::iterator SliceComponent::RemoveSliceReference(SliceList::iterator sliceReferenceIt)
    {
        const Data::AssetId assetId = sliceReferenceIt->m_asset.GetId();
        // One connection serves every reference of the asset; the others still need its notifications.
        const bool another = std::any_of(m_slices.begin(), m_slices.end(),
            [&](const SliceReference& r) { return &r != &*sliceReferenceIt && r.m_asset.GetId() == assetId; });
        if (!another)
        {
            Data::AssetBus::MultiHandler::BusDisconnect(assetId);
        }
        for (const SliceInstance& instance : sliceReferenceIt->m_instances)
        {
            sliceReferenceIt->RemoveInstanceFromEntityInfoMap(Mutable(instance));
        }
        // Out of the list before anything of it is destroyed, and its instances one at a time out of their set:
        // game code told of their entities' destruction may change this list, or destroy this component, and
        // then finds none of it here, while nothing the removal still walks is freed under it.
        const SliceReference* const next = std::next(sliceReferenceIt) != m_slices.end() ? &*std::next(sliceReferenceIt) : nullptr;
        SliceList removed;
        removed.splice(removed.begin(), m_slices, sliceReferenceIt);
        const SliceInternal::ComponentWatch watch(*this);
        SliceInstances& instances = removed.front().m_instances;
        while (!instances.empty())
        {
            instances.extract(instances.begin());
        }
        if (watch.Destroyed())
        {
            return {};
        }
        // The one that followed, unless the entities' listeners removed it as well.
        return std::find_if(m_slices.begin(), m_slices.end(), [next](const SliceReference& r) { return &r == next; });
    }

    SliceComponent::SliceInstanceAddress SliceComponent::AddSliceInstance(SliceReference* sliceReference, SliceInstance* sliceInstance)
    {
        if (!sliceReference || !sliceInstance)
        {
            return {};
        }
        const bool belongs = std::any_of(sliceReference->m_instances.begin(), sliceReference->m_instances.end(),
            [sliceInstance](const SliceInstance& instance) { return &instance == sliceInstance; });
        if (!belongs)
        {
            VQ_Error("Slice", false, "SliceInstance %p doesn't belong to SliceReference %p!", static_cast<void*>(sliceInstance),
                static_cast<void*>(sliceReference));
            return {};
        }
        if (!m_slicesInstantiated.load() && sliceReference->m_instantiated && Instantiate() != InstantiateResult::Succeeded)
        {
            return {};
        }

        SliceReference* target = GetSlice(sliceReference->m_asset.GetId());
        if (!target)
        {
            Data::AssetBus::MultiHandler::BusConnect(sliceReference->m_asset.GetId());
            target = &m_slices.emplace_back();
            target->m_owner = this;
            target->m_asset = sliceReference->m_asset;
            target->m_instantiated = m_slicesInstantiated.load();
        }
        if (target == sliceReference)
        {
            return SliceInstanceAddress(target, sliceInstance);
        }
        if (target->m_instances.find(*sliceInstance) != target->m_instances.end())
        {
            return {};
        }
        const bool sourceInstantiated = sliceReference->m_instantiated;
        if (sliceReference->m_owner)
        {
            sliceReference->RemoveInstanceFromEntityInfoMap(*sliceInstance);
        }
        SliceInstance* moved = MoveInstanceInto(target->m_instances, *sliceInstance);
        if (!m_entityInfoMap.empty())
        {
            target->AddInstanceToEntityInfoMap(*moved);
        }
        sliceReference->m_instances.erase(*sliceInstance);
        if (target->m_instantiated && !sourceInstantiated)
        {
            target->InstantiateInstance(*moved, ObjectStream::FilterDescriptor(m_assetLoadFilter, m_assetLoadFilterFlags));
        }
        return SliceInstanceAddress(target, moved);
    }

    void SliceComponent::AddSliceInstances(
        SliceAssetToSliceInstancePtrs& sliceInstances, VQStd::unordered_set<const SliceInstance*>& outAddedSliceInstances)
    {
        const ObjectStream::FilterDescriptor filter(m_assetLoadFilter, m_assetLoadFilterFlags);
        // An instance with the id of one that arrives is removed, its entities with it, and game code told of
        // their destruction may remove references of this component, the one being filled among them, or destroy
        // the component: the references are taken from the list again after each removal.
        const SliceInternal::ComponentWatch watch(*this);
        const auto listed = [this](const SliceReference* reference)
        {
            const auto found = std::find_if(m_slices.begin(), m_slices.end(), [reference](const SliceReference& r) { return &r == reference; });
            return found != m_slices.end() ? &*found : nullptr;
        };
        // What arrived, where: a later removal (of a same-id instance) may take it away again, and the output must
        // not name it then.
        VQStd::vector<std::pair<const SliceReference*, const SliceInstance*>> arrived;
        const auto dropGone = [&arrived, &outAddedSliceInstances](const auto& stillHeld)
        {
            for (const auto& [reference, instance] : arrived)
            {
                if (!stillHeld(reference, instance))
                {
                    outAddedSliceInstances.erase(instance);
                }
            }
        };
        VQStd::vector<const SliceReference*> filled;
        for (const SliceReference& reference : m_slices)
        {
            if (sliceInstances.count(reference.m_asset) != 0)
            {
                filled.push_back(&reference);
            }
        }
        for (const SliceReference* held : filled)
        {
            SliceReference* reference = listed(held);
            const auto entry = reference ? sliceInstances.find(reference->m_asset) : sliceInstances.end();
            if (entry == sliceInstances.end())
            {
                continue;
            }
            bool referenceGone = false;
            const VQStd::vector<SliceInstance*> incomings(entry->second.begin(), entry->second.end());
            for (SliceInstance* incoming : incomings)
            {
                for (;;)
                {
                    const auto existing = std::find_if(reference->m_instances.begin(), reference->m_instances.end(),
                        [incoming](const SliceInstance& instance) { return SameId(instance, *incoming); });
                    if (existing == reference->m_instances.end())
                    {
                        break;
                    }
                    VQ_Warning("Slice", false, "Multiple slice instances with the same ID from slice %s were found. The last instance found has been loaded.",
                        reference->m_asset.GetHint().c_str());
                    reference->RemoveInstance(existing);
                    if (watch.Destroyed())
                    {
                        dropGone([](const SliceReference*, const SliceInstance*) { return false; });
                        return;
                    }
                    if (!listed(held))
                    {
                        referenceGone = true;
                        break;
                    }
                }
                if (referenceGone)
                {
                    break;
                }
                entry->second.erase(incoming);
                SliceInstance* moved = MoveInstanceInto(reference->m_instances, *incoming);
                if (!moved)
                {
                    continue;
                }
                arrived.emplace_back(reference, moved);
                outAddedSliceInstances.insert(moved);
                if (reference->m_instantiated)
                {
                    // An instance that arrives with its entities keeps them.
                    if (!moved->m_container)
                    {
                        reference->InstantiateInstance(*moved, filter);
                    }
                    if (!m_entityInfoMap.empty())
                    {
                        reference->AddInstanceToEntityInfoMap(*moved);
                    }
                }
            }
            if (referenceGone)
            {
                // The rest arrives as for an asset without a reference.
                continue;
            }
            sliceInstances.erase(entry);
        }
        dropGone(
            [&listed](const SliceReference* reference, const SliceInstance* instance)
            {
                const SliceReference* current = listed(reference);
                return current &&
                    std::any_of(current->m_instances.begin(), current->m_instances.end(), [instance](const SliceInstance& i) { return &i == instance; });
            });
        // References removed meanwhile may have been the last of their asset.
        for (auto entry = sliceInstances.begin(); entry != sliceInstances.end();)
        {
            entry = entry->second.empty() ? sliceInstances.erase(entry) : std::next(entry);
        }

        for (auto& [asset, instances] : sliceInstances)
        {
            // Connected by the next `ListenForAssetChanges` or activation.
            SliceReference& reference = m_slices.emplace_back();
            reference.m_owner = this;
            reference.m_asset = asset;
            for (SliceInstance* incoming : instances)
            {
                if (SliceInstance* moved = MoveInstanceInto(reference.m_instances, *incoming))
                {
                    outAddedSliceInstances.insert(moved);
                }
            }
            reference.Instantiate(filter, nullptr);
            if (!m_entityInfoMap.empty())
            {
                for (const SliceInstance& instance : reference.m_instances)
                {
                    reference.AddInstanceToEntityInfoMap(Mutable(instance));
                }
            }
        }
        sliceInstances.clear();
    }

    bool SliceComponent::RemoveSliceInstance(SliceInstanceAddress sliceAddress)
    {
        VQ_PROFILE_SCOPE(VqCore, "SliceComponent::RemoveSliceInstance");
        SliceReference* reference = sliceAddress.GetReference();
        if (!reference || !sliceAddress.GetInstance())
        {
            VQ_Error("Slices", false, "Slice address is invalid.");
            return false;
        }
        if (reference->m_owner != this)
        {
            VQ_Error("Slices", false, "SliceComponent does not own this slice");
            return false;
        }
        SliceInstance* instance = reference->FindInstance(sliceAddress.GetInstance()->GetId());
        if (!instance)
        {
            return false;
        }
        RemoveInstanceAndEmptiedReference(*reference, *instance);
        return true;
    }

    // The instance's entities go with it, and game code told of that may destroy this component or remove the
    // reference as well: the reference is looked at again only when it is still one of this component's.
    void SliceComponent::RemoveInstanceAndEmptiedReference(SliceReference& reference, SliceInstance& instance)
    {
        const SliceInternal::ComponentWatch watch(*this);
        const SliceReference* const held = &reference;
        reference.RemoveInstance(&instance);
        if (watch.Destroyed())
        {
            return;
        }
        const auto listed = std::find_if(m_slices.begin(), m_slices.end(), [held](const SliceReference& r) { return &r == held; });
        if (listed != m_slices.end() && listed->m_instances.empty())
        {
            RemoveSliceReference(listed);
        }
    }

    bool SliceComponent::RemoveSliceInstance(SliceInstance* instance)
    {
        if (!instance)
        {
            return false;
        }
        for (SliceReference& reference : m_slices)
        {
            if (SliceInstance* held = reference.FindInstance(instance->GetId()))
            {
                RemoveInstanceAndEmptiedReference(reference, *held);
                return true;
            }
        }
        return false;
    }

    SliceComponent::SliceInstanceAddress SliceComponent::AddSliceUsingExistingEntities(
        const Data::Asset<SliceAsset>& sliceAsset, const EntityIdToEntityIdMap& liveToAssetMap, const SliceInstanceId& sliceInstanceId)
    {
        VQ_PROFILE_SCOPE(VqCore, "SliceComponent::AddSliceUsingExistingEntities");
        const char* window = "SliceComponent::AddSliceUsingExistingEntities";
        SliceComponent* assetComponent = sliceAsset.Get() ? sliceAsset.Get()->GetComponent() : nullptr;
        if (!assetComponent)
        {
            VQ_Error(window, false,
                "Unable to complete operation. Provided Slice Asset with Id: %s contains an invalid Slice Component. An empty SliceInstanceAddress "
                "will be returned.",
                sliceAsset.GetId().ToString().c_str());
            return {};
        }
        if (liveToAssetMap.empty())
        {
            VQ_Warning(window, false,
                "Attempted to Add Slice with Asset Id: %s using existing entities. However provided entity Id map was empty. An empty "
                "SliceInstanceAddress will be returned.",
                sliceAsset.GetId().ToString().c_str());
            return {};
        }
        // The caller's handle may be the one a reference of this component holds, which the
        // removals below can free.
        const Data::Asset<SliceAsset> asset = sliceAsset;
        AddOrGetSliceReference(asset);
        if (!assetComponent->IsInstantiated())
        {
            assetComponent->Instantiate();
        }

        EntityList adopted;
        EntityIdToEntityIdMap assetToLive;
        for (const auto& [liveId, assetId] : liveToAssetMap)
        {
            if (assetComponent->GetEntityInfoMap().count(assetId) == 0)
            {
                continue;
            }
            const auto live = GetEntityInfoMap().find(liveId);
            if (live == m_entityInfoMap.end())
            {
                continue;
            }
            Entity* entity = live->second.m_entity;
            if (!RemoveEntity(liveId, false, true))
            {
                continue;
            }
            adopted.push_back(entity);
            assetToLive.emplace(assetId, liveId);
        }
        if (adopted.empty())
        {
            VQ_Warning(window, false, "No existing entities owned by this SliceComponent matched the mapping provided. An empty SliceInstanceAddress will be returned.");
            return {};
        }
        // Taken again: entities that were the last of an instance of this same asset took that
        // instance with them, and the reference it left empty.
        SliceReference* reference = AddOrGetSliceReference(asset);
        SliceInstance* instance = reference->CreateInstanceFromExistingEntities(adopted, assetToLive, sliceInstanceId);
        if (!instance)
        {
            // Taken out of this component already: without an instance to hold them they would belong to nothing.
            for (Entity* entity : adopted)
            {
                AddEntity(entity);
            }
            return {};
        }
        return SliceInstanceAddress(reference, instance);
    }

    void SliceComponent::AddEntity(Entity* entity)
    {
        VQ_Assert(entity, "You passed an invalid entity!");
        if (!entity)
        {
            return;
        }
        m_entities.push_back(entity);
        if (!m_entityInfoMap.empty())
        {
            m_entityInfoMap.emplace(entity->GetId(), EntityInfo(entity, SliceInstanceAddress()));
        }
    }

    bool SliceComponent::RemoveEntity(EntityId entityId, bool deleteEntity, bool removeEmptyInstance)
    {
        const auto found = GetEntityInfoMap().find(entityId);
        if (found == m_entityInfoMap.end())
        {
            return false;
        }
        const SliceInstanceAddress address = found->second.m_sliceAddress;
        if (address.IsValid())
        {
            SliceReference* reference = const_cast<SliceReference*>(address.GetReference());
            SliceInstance* instance = const_cast<SliceInstance*>(address.GetInstance());
            // The entity's deletion runs outside code, which may destroy this component (a world started anew), or
            // remove the instance or its reference: both are looked up again before they are read.
            const SliceInternal::ComponentWatch watch(*this);
            const SliceInstanceId instanceId = instance->GetId();
            // Out of the map before the entity goes: the entity has left its instance by then, and a listener that
            // removes the instance would leave the entry naming it, freed, to the next lookup.
            const EntityInfo info = found->second;
            m_entityInfoMap.erase(found);
            if (!reference->RemoveEntity(entityId, deleteEntity, instance))
            {
                m_entityInfoMap.emplace(entityId, info);
                return false;
            }
            if (watch.Destroyed())
            {
                return true;
            }
            const bool listed = std::any_of(m_slices.begin(), m_slices.end(), [reference](const SliceReference& r) { return &r == reference; });
            SliceInstance* current = listed ? reference->FindInstance(instanceId) : nullptr;
            if (removeEmptyInstance && current && current->m_container && current->m_container->m_entities.empty())
            {
                RemoveSliceInstance(SliceInstanceAddress(reference, current));
            }
            return true;
        }

        const auto own = std::find_if(m_entities.begin(), m_entities.end(), [entityId](const Entity* e) { return e && e->GetId() == entityId; });
        if (own == m_entities.end())
        {
            return false;
        }
        if (m_dataFlagsForNewEntities.IsValidEntity(entityId))
        {
            m_dataFlagsForNewEntities.ClearEntityDataFlags(entityId);
        }
        m_entityInfoMap.erase(found);
        Entity* entity = *own;
        m_entities.erase(own);
        if (deleteEntity)
        {
            delete entity;
        }
        return true;
    }

    bool SliceComponent::RemoveEntity(Entity* entity, bool deleteEntity, bool removeEmptyInstance)
    {
        return entity && RemoveEntity(entity->GetId(), deleteEntity, removeEmptyInstance);
    }

    void SliceComponent::RemoveAllEntities(bool deleteEntities, bool removeEmptyInstances)
    {
        VQ_PROFILE_SCOPE(VqCore, "SliceComponent::RemoveAllEntities");
        // Game code told of an entity's destruction may change this component, remove from it, or destroy it: the
        // own entities leave the list before any is deleted, and each instance entity is looked up anew.
        const SliceInternal::ComponentWatch watch(*this);
        EntityList own;
        own.swap(m_entities);
        // Their entries go too: a listener told of one's destruction that asks for another would be handed the
        // pointer of one deleted already.
        for (const Entity* entity : own)
        {
            const auto entry = entity ? m_entityInfoMap.find(entity->GetId()) : m_entityInfoMap.end();
            if (entry != m_entityInfoMap.end() && entry->second.m_entity == entity)
            {
                m_entityInfoMap.erase(entry);
            }
        }
        if (deleteEntities)
        {
            for (auto entity = own.rbegin(); entity != own.rend(); ++entity)
            {
                delete *entity;
            }
        }
        if (watch.Destroyed())
        {
            return;
        }

        // Copied: removing an emptied instance takes entries of the map with it, and its address dies. Built first
        // when it is not: an instance never looked into would otherwise keep its entities, and a caller that
        // takes them over (as flattening a slice does) would own them twice.
        // Only the ids are walked: an instance removed (by this walk, or by a listener) takes its entries out of
        // the component's map, and an address is taken from that map right before it is used.
        const EntityInfoMap entries = GetEntityInfoMap();
        for (const auto& entry : entries)
        {
            const EntityId entityId = entry.first;
            const auto current = m_entityInfoMap.find(entityId);
            if (current == m_entityInfoMap.end() || !current->second.m_sliceAddress.IsValid())
            {
                continue;
            }
            SliceInstanceAddress address = current->second.m_sliceAddress;
            SliceReference* reference = address.GetReference();
            const SliceInstanceId instanceId = address.GetInstance()->GetId();
            const bool removed = reference->RemoveEntity(entityId, deleteEntities, address.GetInstance());
            if (watch.Destroyed())
            {
                return;
            }
            if (!removed)
            {
                continue;
            }
            m_entityInfoMap.erase(entityId);
            const bool listed = std::any_of(m_slices.begin(), m_slices.end(), [reference](const SliceReference& r) { return &r == reference; });
            SliceInstance* instance = listed ? reference->FindInstance(instanceId) : nullptr;
            if (removeEmptyInstances && instance && instance->m_container && instance->m_container->m_entities.empty())
            {
                RemoveSliceInstance(SliceInstanceAddress(reference, instance));
                if (watch.Destroyed())
                {
                    return;
                }
            }
        }
        m_entityInfoMap.clear();
        m_entityInfoMap.rehash(1);
    }

    void SliceComponent::RemoveLooseEntity(EntityId entityId)
    {
        const auto own = std::find_if(m_entities.begin(), m_entities.end(), [entityId](const Entity* e) { return e && e->GetId() == entityId; });
        if (own != m_entities.end())
        {
            m_entities.erase(own);
            m_entityInfoMap.clear();
        }
    }

    // The entity-info map answers for the own list as it is: left as it was, it would hand out entities the caller
    // took back (and may have deleted) and miss the ones added.
    void SliceComponent::EraseEntities(const EntityList& entities)
    {
        m_entities.erase(std::remove_if(m_entities.begin(), m_entities.end(),
                             [&entities](Entity* e) { return std::find(entities.begin(), entities.end(), e) != entities.end(); }),
            m_entities.end());
        for (const Entity* entity : entities)
        {
            const auto entry = entity ? m_entityInfoMap.find(entity->GetId()) : m_entityInfoMap.end();
            if (entry != m_entityInfoMap.end() && entry->second.m_entity == entity)
            {
                m_entityInfoMap.erase(entry);
            }
        }
    }

    void SliceComponent::AddEntities(const EntityList& entities)
    {
        m_entities.insert(m_entities.end(), entities.begin(), entities.end());
        if (!m_entityInfoMap.empty())
        {
            for (Entity* entity : entities)
            {
                if (entity)
                {
                    m_entityInfoMap.emplace(entity->GetId(), EntityInfo(entity, SliceInstanceAddress()));
                }
            }
        }
    }

    void SliceComponent::ReplaceEntities(const EntityList& entities)
    {
        m_entities = entities;
        // Rebuilt on the next lookup.
        m_entityInfoMap.clear();
    }
} // namespace VQ
