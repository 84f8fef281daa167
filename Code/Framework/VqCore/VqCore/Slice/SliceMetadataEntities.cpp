// The instantiate-cycle chain, its depth limit and the removal of instance metadata entities.

#include <VqCore/Slice/SliceComponent.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Budget.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Slice/SliceBus.h>
#include <VqCore/Slice/SliceMetadataInfoComponent.h>

#include <algorithm>
#include <string>

namespace VQ
{
    thread_local VQStd::vector<Data::AssetId> SliceComponent::m_instantiateCycleChecker;

    namespace
    {
        //! The asset the manager holds under the id, with its type and hint; a slice it does not hold (one made in
        //! memory by a tool, or any while there is no manager) by its id, which the empty asset found would not name.
        VQStd::string AssetText(const Data::AssetId& assetId)
        {
            if (Data::AssetManager::IsReady())
            {
                const Data::Asset<Data::AssetData> asset = Data::AssetManager::Instance().FindAsset(assetId, Data::AssetLoadBehavior::QueueLoad);
                if (asset.GetId() == assetId)
                {
                    return asset.ToString();
                }
            }
            return Data::Asset<Data::AssetData>(assetId, Data::AssetType()).ToString();
        }

        SliceMetadataInfoComponent* MetadataInfoOf(const Entity& entity)
        {
            return RttiCast<SliceMetadataInfoComponent>(entity.FindComponent(SliceMetadataInfoComponent::RTTI_Type()));
        }

        std::string IdText(EntityId entityId)
        {
            return "[" + std::to_string(static_cast<u64>(entityId)) + "]";
        }
    } // namespace

    void SliceComponent::PushInstantiateCycle(const Data::AssetId& assetId)
    {
        std::lock_guard<std::recursive_mutex> lock(m_instantiateMutex);
        m_instantiateCycleChecker.push_back(assetId);
    }

    bool SliceComponent::CheckContainsInstantiateCycle(const Data::AssetId& assetId)
    {
        std::lock_guard<std::recursive_mutex> lock(m_instantiateMutex);
        if (std::find(m_instantiateCycleChecker.begin(), m_instantiateCycleChecker.end(), assetId) == m_instantiateCycleChecker.end())
        {
            return false;
        }
        VQStd::string text = "Cyclic Slice references detected!  Please see the hierarchy below:";
        for (const Data::AssetId& inChain : m_instantiateCycleChecker)
        {
            text += inChain == assetId ? "\n --> " : "\n     ";
            text += AssetText(inChain);
        }
        text += "\n --> ";
        text += AssetText(assetId);
        VQ_Error("Slice", false, "%s", text.c_str());
        return true;
    }

    bool SliceComponent::CheckExceedsInstantiateDepth(const Data::AssetId& assetId)
    {
        std::lock_guard<std::recursive_mutex> lock(m_instantiateMutex);
        if (m_instantiateCycleChecker.size() < MaxNestedSliceDepth)
        {
            return false;
        }
        VQ_Error("Slice", false, "Slice %s is nested deeper than %u slices below %s. It is not instantiated.", AssetText(assetId).c_str(),
            MaxNestedSliceDepth, AssetText(m_instantiateCycleChecker.front()).c_str());
        return true;
    }

    void SliceComponent::PopInstantiateCycle(const Data::AssetId& assetId)
    {
        VQ_Assert(!m_instantiateCycleChecker.empty() && m_instantiateCycleChecker.back() == assetId,
            "Programmer error - Cycle-Checking vector should be symmetrically pushing and popping elements.");
        if (!m_instantiateCycleChecker.empty())
        {
            m_instantiateCycleChecker.pop_back();
        }
        if (m_instantiateCycleChecker.empty())
        {
            m_instantiateCycleChecker.shrink_to_fit();
        }
    }

    bool SliceComponent::RemoveMetaDataEntity(EntityId metaDataEntityId)
    {
        VQ_PROFILE_SCOPE(VqCore, "SliceComponent::RemoveMetaDataEntity");
        const char* window = "SliceComponent::RemoveMetaDataEntity";
        const std::string idText = IdText(metaDataEntityId);
        GetEntityInfoMap();
        const auto found = m_metadataEntityInfoMap.find(metaDataEntityId);
        if (found == m_metadataEntityInfoMap.end())
        {
            VQ_Warning(window, false,
                "Attempted to remove a MetaData Entity with Id: %s but could not find it in the calling SliceComponent's Meta Data Entity Info Map",
                idText.c_str());
            return false;
        }
        SliceInstance* instance = found->second.m_sliceAddress.GetInstance();
        if (!instance)
        {
            VQ_Assert(false,
                "SliceComponent::RemoveMetaDataEntity: Attempted to remove a MetaData Entity with Id %s but no associated slice instance found in "
                "the calling SliceComponent's MetaData Entity Info Map",
                idText.c_str());
            return false;
        }
        if (!instance->m_container)
        {
            VQ_Error(window, false,
                "Attempted to remove a MetaData Entity with Id: %s who's associated instance contains an invalid InstantiatedContainer. Unable to "
                "proceed in removing MetaData Entity from associated instance",
                idText.c_str());
            return false;
        }

        EntityList& metadataEntities = instance->m_container->m_metadataEntities;
        auto position = metadataEntities.end();
        for (auto it = metadataEntities.begin(); it != metadataEntities.end(); ++it)
        {
            if (!*it)
            {
                VQ_Assert(false,
                    "Attempted to find MetaData Entity with Id: %s in its owning slice's InstantiatedContainer and came across a nullptr MetaData "
                    "Entity. The owning slice instance is in an invalid state",
                    idText.c_str());
                continue;
            }
            if ((*it)->GetId() == metaDataEntityId)
            {
                position = it;
                break;
            }
        }
        if (position == metadataEntities.end())
        {
            VQ_Error(window, false,
                "Attempted to remove a MetaData Entity with Id: %s but it could not be found in the associated slice instance in the calling "
                "SliceComponent's MetaData Entity Info Map",
                idText.c_str());
            return false;
        }
        Entity* metadataEntity = *position;
        metadataEntities.erase(position);
        if (instance->m_metadataEntity == metadataEntity)
        {
            // The instance must not keep pointing at the entity about to be deleted.
            instance->m_metadataEntity = nullptr;
        }
        instance->BuildReverseLookUp();
        const auto base = instance->m_newToBaseCache.find(metaDataEntityId);
        if (base != instance->m_newToBaseCache.end())
        {
            instance->m_baseToNewIdMap.erase(base->second);
            instance->m_newToBaseCache.erase(base);
        }
        m_metadataEntityInfoMap.erase(metaDataEntityId);

        // Told once nothing here refers to the entity any more: a listener may drop its instance.
        if (metadataEntity->GetState() == Entity::State::Active)
        {
            SliceInstanceNotificationBus::Broadcast(&SliceInstanceEvents::OnMetadataEntityDestroyed, metaDataEntityId);
        }
        delete metadataEntity;
        return true;
    }

    void SliceComponent::InitMetadata()
    {
        if (!MetadataInfoOf(m_metadataEntity))
        {
            auto* info = new SliceMetadataInfoComponent(false);
            if (!m_metadataEntity.AddComponent(info))
            {
                delete info;
                return;
            }
            EntityList instanceMetadataEntities;
            GetInstanceMetadataEntities(instanceMetadataEntities);
            for (Entity* instanceMetadata : instanceMetadataEntities)
            {
                if (!instanceMetadata)
                {
                    continue;
                }
                info->AddChildMetadataEntity(instanceMetadata->GetId());
                SliceMetadataInfoComponent* instanceInfo = MetadataInfoOf(*instanceMetadata);
                VQ_Assert(instanceInfo, "Instanced entity must have a metadata component.");
                if (instanceInfo)
                {
                    instanceInfo->SetParentMetadataEntity(m_metadataEntity.GetId());
                }
            }
            for (const Entity* entity : m_entities)
            {
                info->AddAssociatedEntity(entity->GetId());
            }
        }
        CleanMetadataAssociations();
    }

    void SliceComponent::CleanMetadataAssociations()
    {
        EntityList instanceMetadataEntities;
        GetAllInstanceMetadataEntities(instanceMetadataEntities);
        if (instanceMetadataEntities.empty())
        {
            return;
        }
        EntityIdSet sliceEntityIds;
        GetEntityIds(sliceEntityIds);
        for (Entity* instanceMetadata : instanceMetadataEntities)
        {
            // A stored container may hold an empty place where its loader met a class it does not know.
            SliceMetadataInfoComponent* info = instanceMetadata ? MetadataInfoOf(*instanceMetadata) : nullptr;
            VQ_Assert(info, "Instanced metadata entities MUST have metadata info components.");
            if (!info)
            {
                continue;
            }
            SliceMetadataEntityIdSet associated;
            info->GetAssociatedEntities(associated);
            for (const EntityId& associatedId : associated)
            {
                if (sliceEntityIds.count(associatedId) == 0)
                {
                    info->RemoveAssociatedEntity(associatedId);
                }
            }
        }
    }
} // namespace VQ
