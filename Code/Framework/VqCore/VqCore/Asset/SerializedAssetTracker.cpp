#include <VqCore/Asset/SerializedAssetTracker.h>

namespace VQ::Data
{
    void SerializedAssetTracker::AddAsset(Asset<AssetData> asset) { m_serializedAssets.emplace_back(std::move(asset)); }

    void SerializedAssetTracker::FixUpAsset(Asset<AssetData>& asset)
    {
        if (m_assetFixUpCallback)
        {
            // Run from a copy: the fix-up may replace or drop itself while it runs.
            const AssetFixUp running = m_assetFixUpCallback;
            running(asset);
        }
    }

    void SerializedAssetTracker::SetAssetFixUp(AssetFixUp assetFixUpCallback) { m_assetFixUpCallback = std::move(assetFixUpCallback); }
} // namespace VQ::Data
