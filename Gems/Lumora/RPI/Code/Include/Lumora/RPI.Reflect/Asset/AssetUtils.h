#pragma once
// Finding renderer products by their path in the asset cache.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/std/string/string.h>

namespace VQ::RPI::AssetUtils
{
    //! How a failed lookup is reported: not at all, as a warning, an error or an assertion (window "AssetUtils").
    enum class TraceLevel
    {
        None = 0,
        Warning = 1,
        Error = 2,
        Assert = 3,
    };

    //! The catalog's id of the product; when the catalog lacks it, the product is compiled at once and
    //! looked up again. The invalid id, reported at `reporting`, when it is still unknown.
    VQ::Data::AssetId GetAssetIdForProductPath(const char* productPath, TraceLevel reporting = TraceLevel::Warning,
        const VQ::Data::AssetType& assetType = VQ::Data::AssetType());

    //! Reports the message at the level, in the window "AssetUtils".
    void ReportIssue(TraceLevel traceLevel, const char* message);

    //! Asks the asset processor to compile the product's source now; false when it did not compile (or no
    //! asset processor answers).
    bool TryToCompileAsset(const char* productPath, TraceLevel reporting = TraceLevel::Warning);

    //! The product at the path, loaded; the calling thread waits. An empty reference, with "Could not load '%s'"
    //! at the level, when it does not become ready.
    template<class AssetDataT>
    VQ::Data::Asset<AssetDataT> LoadAssetFromProductPath(const char* productPath, TraceLevel reporting = TraceLevel::Warning)
    {
        const VQ::Data::AssetId id = GetAssetIdForProductPath(productPath, reporting, VQ::VqTypeInfo<AssetDataT>::Uuid());
        if (id.IsValid() && VQ::Data::AssetManager::IsReady())
        {
            VQ::Data::Asset<AssetDataT> asset =
                VQ::Data::AssetManager::Instance().GetAsset<AssetDataT>(id, VQ::Data::AssetLoadBehavior::PreLoad);
            VQ::Data::AssetManager::Instance().BlockUntilLoadComplete(asset);
            if (asset.IsReady())
            {
                return asset;
            }
        }
        ReportIssue(reporting, VQStd::string::format("Could not load '%s'", productPath ? productPath : "").c_str());
        return {};
    }

    //! The product of the id, loaded; the calling thread waits. An empty reference, with "Could not load '%s'"
    //! (the id) at the level, when it does not become ready.
    template<class AssetDataT>
    VQ::Data::Asset<AssetDataT> LoadAssetById(const VQ::Data::AssetId& assetId, TraceLevel reporting = TraceLevel::Warning)
    {
        if (assetId.IsValid() && VQ::Data::AssetManager::IsReady())
        {
            VQ::Data::Asset<AssetDataT> asset =
                VQ::Data::AssetManager::Instance().GetAsset<AssetDataT>(assetId, VQ::Data::AssetLoadBehavior::PreLoad);
            VQ::Data::AssetManager::Instance().BlockUntilLoadComplete(asset);
            if (asset.IsReady())
            {
                return asset;
            }
        }
        ReportIssue(reporting, VQStd::string::format("Could not load '%s'", assetId.ToString().c_str()).c_str());
        return {};
    }
} // namespace VQ::RPI::AssetUtils
