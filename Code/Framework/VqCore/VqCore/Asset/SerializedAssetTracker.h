#pragma once
// Metadata a caller files in a JSON load or store, under this class's type id,
// to collect every asset reference the run meets and to fix references up as
// they are loaded. The tracked references are strong: they keep their assets
// alive until the tracker goes or its list is cleared.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <functional>

namespace VQ::Data
{
    class SerializedAssetTracker
    {
    public:
        VQ_RTTI(SerializedAssetTracker, "{1E067091-8C0A-44B1-A455-6E97663F6963}")

        using AssetFixUp = std::function<void(Asset<AssetData>& asset)>;

        virtual ~SerializedAssetTracker() = default;

        void AddAsset(Asset<AssetData> asset);
        //! Runs the fix-up on the reference when one is set.
        void FixUpAsset(Asset<AssetData>& asset);
        void SetAssetFixUp(AssetFixUp assetFixUpCallback);

        VQStd::vector<Asset<AssetData>>& GetTrackedAssets() { return m_serializedAssets; }
        const VQStd::vector<Asset<AssetData>>& GetTrackedAssets() const { return m_serializedAssets; }

    private:
        VQStd::vector<Asset<AssetData>> m_serializedAssets;
        AssetFixUp m_assetFixUpCallback;
    };
} // namespace VQ::Data
