#include <VqCore/Asset/SerializedAssetTracker.h>

namespace VQ::Data
{
    void SerializedAssetTracker::AddAsset(Asset<AssetData> asset) { m_serializedAssets.emplace_back(std::move(asset)); }

    void SerializedAssetTracker::FixUpAsset(Asset<AssetData>& asset)
    {
        if (m_assetFixUpCallback)
        {
            m_assetFixUpCallback(asset);
        }
    }

    void SerializedAssetTracker::SetAssetFixUp(AssetFixUp assetFixUpCallback) { m_assetFixUpCallback = std::move(assetFixUpCallback); }
} // namespace VQ::Data
