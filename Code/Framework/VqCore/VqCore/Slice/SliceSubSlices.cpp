// Id maps across nesting levels. An instance of B inside A holds copies of
// the entities of C that B instantiates; one map per level takes base ids to
// the ids of the level above, and composing them tells which live entity of A
// stands for which entity of C. That lets the C-part of an instance become an
// instance of C of its own, and lets a whole slice take fresh entity ids.

#include <VqCore/Slice/SliceComponent.h>

#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Slice/SliceMetadataInfoComponent.h>

#include <algorithm>

namespace VQ
{
    void SliceComponent::GetMappingBetweenSubsliceAndSourceInstanceEntityIds(const SliceInstance* sourceSliceInstance,
        const SliceInstanceAddressList& sourceSubSliceInstanceAncestry, const SliceInstanceAddress& sourceSubSliceInstanceAddress,
        EntityIdToEntityIdMap& subSliceToLiveMappingResult, bool flipMapping)
    {
        if (!sourceSliceInstance || !sourceSubSliceInstanceAddress.GetInstance())
        {
            return;
        }
        const EntityIdToEntityIdMap& sourceMap = sourceSliceInstance->GetEntityIdMap();
        for (const auto& [baseId, subSliceId] : sourceSubSliceInstanceAddress.GetInstance()->GetEntityIdMap())
        {
            EntityId carried = subSliceId;
            for (auto level = sourceSubSliceInstanceAncestry.rbegin(); level != sourceSubSliceInstanceAncestry.rend(); ++level)
            {
                if (!level->GetInstance())
                {
                    continue;
                }
                const EntityIdToEntityIdMap& levelMap = level->GetInstance()->GetEntityIdMap();
                const auto found = levelMap.find(carried);
                if (found != levelMap.end())
                {
                    carried = found->second;
                }
            }
            const auto live = sourceMap.find(carried);
            if (live == sourceMap.end())
            {
                continue;
            }
            if (flipMapping)
            {
                subSliceToLiveMappingResult.emplace(live->second, baseId);
            }
            else
            {
                subSliceToLiveMappingResult.emplace(baseId, live->second);
            }
        }
    }

    SliceComponent::SliceInstanceAddress SliceComponent::CloneAndAddSubSliceInstance(const SliceInstance* sourceSliceInstance,
        const SliceInstanceAddressList& sourceSubSliceInstanceAncestry, const SliceInstanceAddress& sourceSubSliceInstanceAddress,
        EntityIdToEntityIdMap* out_sourceToCloneEntityIdMap, bool preserveIds)
    {
        if (!sourceSliceInstance || !sourceSliceInstance->m_container || sourceSliceInstance->m_container->m_entities.empty() ||
            !sourceSubSliceInstanceAddress.GetReference())
        {
            return {};
        }
        const EntityInfoMap& infoMap = GetEntityInfoMap();
        const auto first = infoMap.find(sourceSliceInstance->m_container->m_entities.front()->GetId());
        if (first == infoMap.end() || !first->second.m_entity)
        {
            return {};
        }

        EntityIdToEntityIdMap baseToLive;
        GetMappingBetweenSubsliceAndSourceInstanceEntityIds(
            sourceSliceInstance, sourceSubSliceInstanceAncestry, sourceSubSliceInstanceAddress, baseToLive, false);
        if (baseToLive.empty())
        {
            return {};
        }

        InstantiatedContainer gathered(false);
        for (const auto& [baseId, liveId] : baseToLive)
        {
            const auto live = infoMap.find(liveId);
            if (live != infoMap.end() && live->second.m_entity)
            {
                gathered.m_entities.push_back(live->second.m_entity);
                continue;
            }
            const EntityList& metadata = sourceSliceInstance->m_container->m_metadataEntities;
            const auto found = std::find_if(metadata.begin(), metadata.end(), [id = liveId](const Entity* e) { return e->GetId() == id; });
            if (found != metadata.end())
            {
                gathered.m_metadataEntities.push_back(*found);
            }
        }

        // Without the copy there is no instance: one without entities would claim the live entities' ids
        // (or none at all) and be reported as made.
        SerializeContext* context = EntityUtils::GetApplicationSerializeContext();
        if (!context)
        {
            VQ_Error("Serialization", false,
                "No serialize context provided! Failed to get component application default serialize context! ComponentApp is not started or "
                "input serialize context should not be null!");
            gathered.ClearAndReleaseOwnership();
            return {};
        }
        SliceReference* reference = AddOrGetSliceReference(sourceSubSliceInstanceAddress.GetReference()->GetSliceAsset());
        SliceInstance* instance = reference->CreateEmptyInstance(Uuid::CreateRandom());
        if (!instance)
        {
            gathered.ClearAndReleaseOwnership();
            return {};
        }

        EntityIdToEntityIdMap sourceToClone;
        if (preserveIds)
        {
            instance->m_container = static_cast<InstantiatedContainer*>(context->CloneObject(&gathered, VqTypeInfo<InstantiatedContainer>::Uuid()));
        }
        else
        {
            instance->m_container = IdUtils::Remapper<EntityId>::CloneObjectAndGenerateNewIdsAndFixRefs(&gathered, sourceToClone, context);
        }
        gathered.ClearAndReleaseOwnership();
        if (!instance->m_container)
        {
            RemoveSliceInstance(SliceInstanceAddress(reference, instance));
            return {};
        }

        EntityIdToEntityIdMap baseToNew;
        for (const auto& [baseId, liveId] : baseToLive)
        {
            EntityId newId = liveId;
            if (!preserveIds)
            {
                const auto cloned = sourceToClone.find(liveId);
                if (cloned == sourceToClone.end())
                {
                    continue;
                }
                newId = cloned->second;
            }
            baseToNew[baseId] = newId;
            instance->m_dataFlags.SetEntityDataFlags(newId, sourceSliceInstance->m_dataFlags.GetEntityDataFlags(liveId));
        }
        instance->m_baseToNewIdMap = std::move(baseToNew);
        instance->m_newToBaseCache.clear();

        if (!reference->FixUpMetadataEntityForSliceInstance(instance))
        {
            // A listener removed the new instance, and its copies with it.
            return {};
        }
        reference->AddInstanceToEntityInfoMap(*instance);
        if (out_sourceToCloneEntityIdMap)
        {
            *out_sourceToCloneEntityIdMap = sourceToClone;
        }
        return SliceInstanceAddress(reference, instance);
    }

    void SliceComponent::GenerateNewEntityIds(EntityIdToEntityIdMap* previousToNewIdMap)
    {
        InstantiatedContainer all(false);
        if (!GetEntities(all.m_entities))
        {
            all.ClearAndReleaseOwnership();
            return;
        }
        EntityIdToEntityIdMap localMap;
        EntityIdToEntityIdMap& map = previousToNewIdMap ? *previousToNewIdMap : localMap;
        IdUtils::Remapper<EntityId>::GenerateNewIdsAndFixRefs(&all, map, m_serializeContext);
        all.ClearAndReleaseOwnership();

        m_dataFlagsForNewEntities.RemapEntityIds(map);
        for (SliceReference& reference : m_slices)
        {
            for (const SliceInstance& element : reference.m_instances)
            {
                auto& instance = const_cast<SliceInstance&>(element);
                for (auto& [baseId, newId] : instance.m_baseToNewIdMap)
                {
                    const auto renamed = map.find(newId);
                    if (renamed != map.end())
                    {
                        newId = renamed->second;
                    }
                }
                instance.m_newToBaseCache.clear();
                instance.m_dataFlags.RemapEntityIds(map);
            }
        }
        // Metadata entities keep their ids, but the entities they list are renamed: left on the old ids, the lists
        // would tie no entity to its metadata any more, and watch for the destruction of entities that are gone.
        EntityList metadataEntities;
        GetAllMetadataEntities(metadataEntities);
        for (Entity* metadataEntity : metadataEntities)
        {
            auto* info = metadataEntity ? RttiCast<SliceMetadataInfoComponent>(metadataEntity->FindComponent(SliceMetadataInfoComponent::RTTI_Type()))
                                        : nullptr;
            if (!info)
            {
                continue;
            }
            SliceMetadataEntityIdSet associated;
            info->GetAssociatedEntities(associated);
            VQStd::vector<EntityId> stale;
            // The new ids go in before the old ones leave, so the list is never empty on the way and no listener
            // is told that the metadata entity has nothing left to stand for.
            for (const EntityId& oldId : associated)
            {
                const auto renamed = map.find(oldId);
                if (renamed != map.end() && renamed->second != oldId)
                {
                    info->AddAssociatedEntity(renamed->second);
                    stale.push_back(oldId);
                }
            }
            for (const EntityId& oldId : stale)
            {
                info->RemoveAssociatedEntity(oldId);
            }
        }
        if (!m_entityInfoMap.empty())
        {
            BuildEntityInfoMap();
        }
    }

    void SliceComponent::ApplyEntityMapId(EntityIdToEntityIdMap& destination, const EntityIdToEntityIdMap& remapping)
    {
        for (const auto& [key, value] : remapping)
        {
            destination[key] = value;
        }
    }
} // namespace VQ
