// Working copies of a slice component and instances parked outside their
// references. A copy goes through the serialize context, which copies only
// the persisted fields; the live state of each instance (its id maps, patch,
// flags and a copy of its container) is then carried over by hand.

#include <VqCore/Slice/SliceComponent.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Budget.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ
{
    namespace
    {
        SliceComponent::SliceInstance& Mutable(const SliceComponent::SliceInstance& instance)
        {
            // Set elements are const for their hash; the id, the only hashed part, is never changed here.
            return const_cast<SliceComponent::SliceInstance&>(instance);
        }
    } // namespace

    SliceComponent* SliceComponent::Clone(SerializeContext& serializeContext, SliceInstanceToSliceInstanceMap* sourceToCloneSliceInstanceMap) const
    {
        VQ_PROFILE_SCOPE(VqCore, "SliceComponent::Clone");
        auto* copy = static_cast<SliceComponent*>(serializeContext.CloneObject(this, RTTI_Type()));
        if (!copy)
        {
            VQ_Error("SliceAsset", false, "Failed to clone asset.");
            return nullptr;
        }
        copy->m_serializeContext = &serializeContext;
        VQ_Assert(copy->m_slices.size() == m_slices.size(), "Cloned asset does not match source asset.");

        auto copyReference = copy->m_slices.begin();
        for (auto sourceReference = m_slices.begin(); sourceReference != m_slices.end() && copyReference != copy->m_slices.end();
             ++sourceReference, ++copyReference)
        {
            VQ_Assert(copyReference->m_instances.size() == sourceReference->m_instances.size(),
                "Cloned asset reference does not contain the same number of instances as the source asset reference.");
            for (const SliceInstance& source : sourceReference->m_instances)
            {
                // Paired by id: two sets with the same ids need not iterate in the same order.
                SliceInstance* target = copyReference->FindInstance(source.GetId());
                if (!target)
                {
                    continue;
                }
                if (sourceToCloneSliceInstanceMap)
                {
                    (*sourceToCloneSliceInstanceMap)[SliceInstanceAddress(const_cast<SliceReference*>(&*sourceReference), &Mutable(source))] =
                        SliceInstanceAddress(&*copyReference, target);
                }
                target->m_baseToNewIdMap = source.m_baseToNewIdMap;
                target->m_newToBaseCache = source.m_newToBaseCache;
                target->m_dataPatch = source.m_dataPatch;
                target->m_dataFlags.CopyDataFlagsFrom(source.m_dataFlags);
                delete target->m_container;
                target->m_container = source.m_container
                    ? static_cast<InstantiatedContainer*>(serializeContext.CloneObject(source.m_container, VqTypeInfo<InstantiatedContainer>::Uuid()))
                    : nullptr;
                target->m_metadataEntity = nullptr;
            }
            copyReference->m_instantiated = sourceReference->m_instantiated;
            copyReference->m_asset = sourceReference->m_asset;
            copyReference->m_owner = copy;
        }
        copy->m_slicesInstantiated.store(m_slicesInstantiated.load());
        return copy;
    }

    void SliceComponent::RemoveAndCacheInstances(const SliceReferenceToInstancePtrs& instancesToRemove)
    {
        // Instances parked before and not restored yet stay parked beside the new ones: destroying them would
        // take their entities with them, and the next restore puts them all back.
        VQ_Assert(m_cachedInstances.empty(), "Stale layer instances are cached. Your scene is in an invalid state.");
        for (const auto& [reference, instances] : instancesToRemove)
        {
            for (SliceInstance* instance : instances)
            {
                reference->RemoveInstanceFromEntityInfoMap(*instance);
                SliceInstances& parked = m_cachedInstances[reference->m_asset];
                // The parked copy takes the entities along; one already parked under the id keeps its own.
                if (parked.find(*instance) == parked.end())
                {
                    Mutable(*parked.insert(*instance).first).TakeEntitiesFrom(*instance);
                }
                reference->m_instances.erase(*instance);
                if (reference->m_instances.empty())
                {
                    for (auto listed = m_slices.begin(); listed != m_slices.end(); ++listed)
                    {
                        if (&*listed == reference)
                        {
                            m_cachedSlices.splice(m_cachedSlices.end(), m_slices, listed);
                            break;
                        }
                    }
                }
            }
        }
    }

    void SliceComponent::RestoreCachedInstances()
    {
        m_slices.splice(m_slices.end(), m_cachedSlices);
        Data::Asset<Data::AssetData> reloadedMeanwhile;
        // An owner with a file was reloaded from it by the manager at the time: only one in memory missed its rebuild.
        VQStd::string ownerPath;
        if (m_ownerAsset)
        {
            Data::AssetCatalogRequestBus::BroadcastResult(ownerPath, &Data::AssetCatalogRequests::GetAssetPathById, m_ownerAsset->GetId());
        }
        const bool managed = m_ownerAsset && ownerPath.empty() && Data::AssetManager::IsReady();
        for (auto& [asset, instances] : m_cachedInstances)
        {
            SliceReference* reference = GetSlice(asset.GetId());
            if (!reference)
            {
                continue;
            }
            for (const SliceInstance& instance : instances)
            {
                reference->RestoreAndClearCachedInstance(Mutable(instance));
            }
            // A reference whose instances were all parked is not listed, so a reload of its slice in the meantime
            // found nothing to rebuild; the rebuild it missed is made now that the instances are back.
            if (managed && !reloadedMeanwhile && Data::AssetBus::MultiHandler::BusIsConnectedId(reference->m_asset.GetId()))
            {
                Data::Asset<Data::AssetData> current =
                    Data::AssetManager::Instance().FindAsset(reference->m_asset.GetId(), reference->m_asset.GetAutoLoadBehavior());
                if (current.GetData() && current.GetData() != reference->m_asset.GetData())
                {
                    reloadedMeanwhile = current;
                }
            }
        }
        m_cachedInstances.clear();
        if (reloadedMeanwhile)
        {
            // Last: the rebuild hands out a new owner, and a listener may release this component on hearing of it.
            OnAssetReloaded(reloadedMeanwhile);
        }
    }
} // namespace VQ
