// Moving entities across the boundary between a slice's instances and the
// slice itself: recording where an instance entity came from so that it can
// be put back (undo of a deletion), putting it back (re-creating its instance
// under the old id when needed), and flattening a reference so that its
// instances' entities become the slice's own, except those that came from a
// deeper slice, which stay instances of that deeper slice.

#include <VqCore/Slice/SliceComponent.h>
#include <VqCore/Slice/SliceComponentWatch.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Slice/SliceMetadataInfoComponent.h>

#include <algorithm>

namespace VQ
{
    namespace
    {
        constexpr u32 FlattenAncestryLevels = 8;

        SliceComponent::SliceInstance& Mutable(const SliceComponent::SliceInstance& instance)
        {
            return const_cast<SliceComponent::SliceInstance&>(instance);
        }

        unsigned long long AsNumber(EntityId id) { return static_cast<unsigned long long>(static_cast<u64>(id)); }
    } // namespace

    bool SliceComponent::GetEntityRestoreInfo(const EntityId entityId, EntityRestoreInfo& restoreInfo)
    {
        restoreInfo = EntityRestoreInfo();
        const EntityInfoMap& infoMap = GetEntityInfoMap();
        const auto found = infoMap.find(entityId);
        if (found == infoMap.end() || !found->second.m_sliceAddress.GetReference())
        {
            return false;
        }
        const SliceInstanceAddress& address = found->second.m_sliceAddress;
        if (!address.GetInstance())
        {
            VQ_Assert(false, "Entity %llu was found to belong to reference %s, but instance is invalid.", AsNumber(entityId),
                address.GetReference()->GetSliceAsset().ToString().c_str());
            return false;
        }
        EntityAncestorList ancestors;
        address.GetReference()->GetInstanceEntityAncestry(entityId, ancestors, 1);
        if (ancestors.empty() || !ancestors.front().m_entity)
        {
            VQ_Error("Slice", false, "Entity with id %llu was found, but has no valid ancestry.", AsNumber(entityId));
            return false;
        }
        restoreInfo = EntityRestoreInfo(address.GetReference()->GetSliceAsset().GetId(), address.GetInstance()->GetId(),
            ancestors.front().m_entity->GetId(), address.GetInstance()->GetDataFlags().GetEntityDataFlags(entityId));
        return true;
    }

    SliceComponent::SliceInstanceAddress SliceComponent::RestoreEntity(Entity* entity, const EntityRestoreInfo& restoreInfo, bool isEntityAdd)
    {
        if (!entity)
        {
            VQ_Assert(false, "No entity to restore.");
            return {};
        }
        Data::Asset<SliceAsset> asset;
        if (Data::AssetManager::IsReady())
        {
            asset = Data::AssetManager::Instance().FindAsset(restoreInfo.m_assetId, Data::AssetLoadBehavior::QueueLoad);
        }
        if (!asset.GetData() || !asset.IsReady() || !asset.Get()->GetComponent())
        {
            VQ_Error("Slice", false, "Slice asset %s is not ready. Caller needs to ensure the asset is loaded.", restoreInfo.m_assetId.ToString().c_str());
            return {};
        }
        if (!IsInstantiated())
        {
            VQ_Error("Slice", false, "Cannot add entities to existing instances if the slice hasn't yet been instantiated.");
            return {};
        }

        SliceComponent* source = asset.Get()->GetComponent();
        source->Instantiate();
        if (!isEntityAdd && source->GetEntityInfoMap().find(restoreInfo.m_ancestorId) == source->GetEntityInfoMap().end())
        {
            VQ_Error("Slice", false, "Ancestor Id of %llu is invalid. It must match an entity in source asset %s.", AsNumber(restoreInfo.m_ancestorId),
                asset.ToString().c_str());
            return {};
        }

        const SliceInstanceAddress existing = FindSlice(entity);
        if (existing.IsValid())
        {
            return existing;
        }
        // The slice owns its own entities: an instance that took one too would own it a second time.
        if (IsNewEntity(entity->GetId()))
        {
            VQ_Error("Slice", false, "Entity %llu is an entity of the slice itself and is not restored into an instance.", AsNumber(entity->GetId()));
            return {};
        }

        SliceReference* reference = AddOrGetSliceReference(asset);
        SliceInstance* instance = reference->FindInstance(restoreInfo.m_instanceId);
        if (!instance)
        {
            instance = reference->CreateEmptyInstance(restoreInfo.m_instanceId);
            if (!instance)
            {
                VQ_Assert(false, "Restore info attempted to restore SliceInstanceId: %s which is already in use",
                    restoreInfo.m_instanceId.ToFixedString().c_str());
                return {};
            }
            // The instance comes back with copies of the source's metadata entities under fresh ids; its entities
            // are the ones restored into it.
            InstantiatedContainer metadataOnly(false);
            source->GetAllInstanceMetadataEntities(metadataOnly.m_metadataEntities);
            metadataOnly.m_metadataEntities.push_back(source->GetMetadataEntity());
            SerializeContext* context = m_serializeContext ? m_serializeContext : EntityUtils::GetApplicationSerializeContext();
            InstantiatedContainer* clone = IdUtils::Remapper<EntityId>::CloneObjectAndGenerateNewIdsAndFixRefs(
                &metadataOnly, instance->m_baseToNewIdMap, context);
            if (!clone)
            {
                reference->RemoveInstance(instance);
                return {};
            }
            instance->m_container = clone;
            if (!reference->FixUpMetadataEntityForSliceInstance(instance))
            {
                // A listener removed the new instance: the entity stays the caller's.
                return {};
            }
        }

        instance->m_container->m_entities.push_back(entity);
        instance->m_baseToNewIdMap[restoreInfo.m_ancestorId] = entity->GetId();
        instance->m_newToBaseCache.clear();
        instance->m_dataFlags.SetEntityDataFlags(entity->GetId(), restoreInfo.m_dataFlags);
        RebuildEntityInfoMapIfNecessary();
        return SliceInstanceAddress(reference, instance);
    }

    bool SliceComponent::FlattenSlice(SliceReference* toFlatten, const EntityId& rootId)
    {
        if (!toFlatten || toFlatten->GetSliceComponent() != this)
        {
            VQ_Warning("Slice", false, "Slice Component attempted to flatten a Slice Reference it doesn't own");
            return false;
        }
        const SliceInstanceAddress rootAddress = FindSlice(rootId);
        if (rootAddress.GetReference() != toFlatten || !rootAddress.GetInstance())
        {
            VQ_Warning("Slice", false, "Attempted to flatten Slice Reference using a root entity it doesn't own");
            return false;
        }
        const Data::AssetId flattenedAssetId = toFlatten->GetSliceAsset().GetId();
        VQStd::string path;
        Data::AssetCatalogRequestBus::BroadcastResult(path, &Data::AssetCatalogRequests::GetAssetPathById, flattenedAssetId);

        // Refusals that can be known beforehand come before the first entity moves: a refused flattening that had
        // moved some would leave them among the own entities while the entity map still names their instance.
        auto* metadata = m_metadataEntity.FindComponent<SliceMetadataInfoComponent>();
        for (const SliceInstance& instance : toFlatten->GetInstances())
        {
            const EntityList* entities = instance.GetInstantiated() ? &instance.GetInstantiated()->m_entities : nullptr;
            if (entities && std::find(entities->begin(), entities->end(), nullptr) != entities->end())
            {
                VQ_Error("Slice", false, "Null entity found in a slice instance of %s in FlattenSlice", path.c_str());
                return false;
            }
            if (entities && !entities->empty() && !metadata)
            {
                VQ_Error("Slice", false, "Attempted to add entity to Slice Component with no Metadata component");
                return false;
            }
        }

        EntityAncestorList rootAncestors;
        toFlatten->GetInstanceEntityAncestry(rootId, rootAncestors, FlattenAncestryLevels);
        const auto isRootNesting = [&rootAncestors](const Ancestor& record)
        {
            const SliceReference* reference = record.m_sliceAddress.GetReference();
            return reference && std::any_of(rootAncestors.begin(), rootAncestors.end(),
                [reference](const Ancestor& rootAncestor)
                {
                    return rootAncestor.m_sliceAddress.GetReference() &&
                        rootAncestor.m_sliceAddress.GetReference()->GetSliceAsset().GetId() == reference->GetSliceAsset().GetId();
                });
        };

        for (const SliceInstance& constInstance : toFlatten->GetInstances())
        {
            SliceInstance& instance = Mutable(constInstance);
            const EntityList entities = instance.GetInstantiated() ? instance.GetInstantiated()->m_entities : EntityList();
            for (Entity* entity : entities)
            {
                EntityAncestorList ancestors;
                toFlatten->GetInstanceEntityAncestry(entity->GetId(), ancestors, FlattenAncestryLevels);
                if (!ancestors.empty())
                {
                    ancestors.erase(ancestors.begin());
                }

                bool fromDeeperSlice = false;
                SliceInstanceAddressList subSliceAncestry;
                for (const Ancestor& record : ancestors)
                {
                    subSliceAncestry.push_back(record.m_sliceAddress);
                    if (isRootNesting(record))
                    {
                        continue;
                    }
                    fromDeeperSlice = true;
                    if (!record.m_entity)
                    {
                        break;
                    }
                    // The deeper slice's root is found through its transform, which answers only while active.
                    Entity* deeper = record.m_entity;
                    const Entity::State before = deeper->GetState();
                    if (deeper->GetState() == Entity::State::Constructed)
                    {
                        deeper->Init();
                    }
                    if (deeper->GetState() == Entity::State::Init)
                    {
                        deeper->Activate();
                    }
                    if (deeper->GetState() != Entity::State::Active)
                    {
                        VQ_Error("Slice", false, "Could not activate entity with id %s during FlattenSlice", deeper->GetId().ToString().c_str());
                        return false;
                    }
                    EntityId parentId;
                    TransformBus::EventResult(parentId, deeper->GetId(), &TransformInterface::GetParentId);
                    if (!parentId.IsValid())
                    {
                        const SliceInstanceAddress liveAddress = IsInstantiated() ? FindSlice(entity) : SliceInstanceAddress();
                        CloneAndAddSubSliceInstance(liveAddress.GetInstance(), subSliceAncestry, record.m_sliceAddress, nullptr, true);
                    }
                    if (before != Entity::State::Activating && before != Entity::State::Active)
                    {
                        deeper->Deactivate();
                    }
                    break;
                }
                if (fromDeeperSlice)
                {
                    continue;
                }

                toFlatten->RemoveEntity(entity->GetId(), false, &instance);
                m_entities.push_back(entity);
                if (!m_entityInfoMap.empty())
                {
                    m_entityInfoMap.emplace(entity->GetId(), EntityInfo(entity, SliceInstanceAddress()));
                }
                metadata->AddAssociatedEntity(entity->GetId());
            }
        }

        // The flattened reference itself: another of the same asset beside it (one moved in) keeps its instances.
        const auto reference =
            std::find_if(m_slices.begin(), m_slices.end(), [toFlatten](const SliceReference& candidate) { return &candidate == toFlatten; });
        const bool mapped = !m_entityInfoMap.empty();
        if (reference == m_slices.end())
        {
            VQ_Error("Slice", false, "Failed to remove flattened reference of slice %s from Slice Component", path.c_str());
        }
        else
        {
            // The instances copied out of the deeper slices still share their entities' ids with the originals the
            // removal deletes, and dropping those from the map would drop the copies: the map is made anew from what
            // is left, by whoever asks for it first (a listener among them).
            m_entityInfoMap.clear();
            // The removal destroys what is left of the instances, and game code told of that may destroy this
            // component: the flattening is then done, and nothing of the component is touched.
            const SliceInternal::ComponentWatch watch(*this);
            RemoveSliceReference(reference);
            if (watch.Destroyed())
            {
                return true;
            }
        }
        if (mapped || !m_entityInfoMap.empty())
        {
            BuildEntityInfoMap();
        }
        CleanMetadataAssociations();
        return true;
    }
} // namespace VQ
