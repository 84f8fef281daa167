/*
 * Resolves asset references that have only a path through the asset catalog, and ties deprecation
 * tracking to the instance being loaded.
 */
#include <VqToolsFramework/Prefab/PrefabDomMetadata.h>

#include <VqToolsFramework/Prefab/Instance/InstanceEntityIdMapper.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>

namespace VqToolsFramework::Prefab::PrefabDomUtils::Internal
{
    void FixUpAssetReference(VQ::Data::Asset<VQ::Data::AssetData>& asset)
    {
        if (asset.GetId().IsValid() || asset.GetHint().empty())
        {
            return;
        }
        VQ::Data::AssetId catalogId;
        // The last argument keeps the lookup from registering a path the catalog does not know.
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(catalogId, &VQ::Data::AssetCatalogRequests::GetAssetIdByPath, asset.GetHint().c_str(),
            VQ::Data::AssetType::CreateNull(), false);
        if (!catalogId.IsValid() || catalogId == asset.GetId() || !VQ::Data::AssetManager::IsReady())
        {
            return;
        }
        // Hint and load behavior are saved first because the assignment below replaces the whole
        // reference, and both are then put back on the new one.
        const VQStd::string hint = asset.GetHint();
        const VQ::Data::AssetLoadBehavior loadBehavior = asset.GetAutoLoadBehavior();
        asset = VQ::Data::AssetManager::Instance().FindOrCreateAsset(catalogId, asset.GetType(), loadBehavior);
        asset.SetHint(hint);
        asset.SetAutoLoadBehavior(loadBehavior);
    }

    VQ::DeprecatedComponentMetadata::TrackingCallback MakeDeprecationTrackingPredicate(
        const Instance& instance, const InstanceEntityIdMapper& mapper)
    {
        return [&instance, &mapper]
        {
            // Compares addresses at each call, not when the predicate is made, so the answer
            // follows the mapper as it moves between instances.
            return mapper.GetLoadingInstance() == &instance;
        };
    }
} // namespace VqToolsFramework::Prefab::PrefabDomUtils::Internal
