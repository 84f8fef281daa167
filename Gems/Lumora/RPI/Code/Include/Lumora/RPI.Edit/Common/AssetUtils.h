#pragma once
// Asset lookups for tools code and the asset builders: the product and the
// source path of an asset id, file names the editor's file dialog accepts, and
// paths written in sources. A reference is resolved against the folder of the
// file that writes it, then against the asset system's scan folders; a
// reference that cannot be found comes back normalised but unresolved. Every
// question about which sources exist goes to the tools asset system; in a host
// without one every lookup fails and the fallbacks apply. LoadAsset blocks the
// calling thread until the asset manager has loaded the product, so it may only
// run where waiting is allowed (a builder's processing step).

#include <Lumora/RPI.Reflect/Asset/AssetUtils.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/string/string.h>

#include <cstdint>

namespace VQ::RPI::AssetUtils
{
    //! The catalog's product path, normalised; empty for a null guid or when no catalog answers.
    VQStd::string GetProductPathByAssetId(const VQ::Data::AssetId& assetId);

    //! The absolute source path (watch folder joined with the relative path); empty for a null guid, an unknown
    //! source or a watch folder that is not absolute. The sub id plays no part.
    VQStd::string GetSourcePathByAssetId(const VQ::Data::AssetId& assetId);

    //! Runs of characters other than ASCII letters, digits, '_', '-' and '.' become one '_', as do runs of dots
    //! and of underscores; trailing dots go. The result is a name the editor's file dialog accepts.
    VQStd::string SanitizeFileName(VQStd::string filename);

    //! The referenced path resolved against the referring source file or a scan folder.
    VQStd::string ResolvePathReference(const VQStd::string& originatingSourceFilePath, const VQStd::string& referencedSourceFilePath);

    //! The id of the product with that sub id of a source the asset system knows; failure, reported at the level, otherwise.
    VQ::Outcome<VQ::Data::AssetId, void> MakeAssetId(const VQStd::string& sourcePath, uint32_t productSubId, TraceLevel reporting = TraceLevel::Error);
    VQ::Outcome<VQ::Data::AssetId, void> MakeAssetId(const VQStd::string& originatingSourcePath, const VQStd::string& referencedSourceFilePath,
        uint32_t productSubId, TraceLevel reporting = TraceLevel::Error);

    namespace Internal
    {
        bool HasProductsAlias();
        VQStd::string LoadFailureMessage(const char* assetTypeName, const char* sourcePathForDebug, const VQ::Data::Asset<VQ::Data::AssetData>& asset);
    } // namespace Internal

    //! Loads the product and waits for it; failure, reported at the level, when it does not become ready (also
    //! when no asset manager exists to load it).
    template<class AssetDataT>
    VQ::Outcome<VQ::Data::Asset<AssetDataT>, void> LoadAsset(const VQ::Data::AssetId& assetId, const char* sourcePathForDebug,
        TraceLevel reporting = TraceLevel::Error, const VQ::Data::AssetLoadParameters& loadParameters = VQ::Data::AssetLoadParameters{})
    {
        if (!Internal::HasProductsAlias())
        {
            VQ_Assert(false, "It appears AssetUtils::LoadAsset() is being called in CreateJobs(). It can only be used in ProcessJob().");
            return VQ::Outcome<VQ::Data::Asset<AssetDataT>, void>::Failure();
        }
        if (!VQ::Data::AssetManager::IsReady())
        {
            // Nothing can load the product: it is reported as one that did not become ready.
            const VQ::Data::Asset<AssetDataT> unloaded(assetId, AssetDataT::RTTI_Type());
            ReportIssue(reporting, Internal::LoadFailureMessage(AssetDataT::RTTI_TypeName(), sourcePathForDebug, unloaded).c_str());
            return VQ::Outcome<VQ::Data::Asset<AssetDataT>, void>::Failure();
        }
        VQ::Data::Asset<AssetDataT> asset =
            VQ::Data::AssetManager::Instance().GetAsset<AssetDataT>(assetId, VQ::Data::AssetLoadBehavior::PreLoad, loadParameters);
        VQ::Data::AssetManager::Instance().BlockUntilLoadComplete(asset);
        if (asset.IsReady())
        {
            return VQ::Outcome<VQ::Data::Asset<AssetDataT>, void>::Success(asset);
        }
        ReportIssue(reporting, Internal::LoadFailureMessage(AssetDataT::RTTI_TypeName(), sourcePathForDebug, asset).c_str());
        return VQ::Outcome<VQ::Data::Asset<AssetDataT>, void>::Failure();
    }

    template<class AssetDataT>
    VQ::Outcome<VQ::Data::Asset<AssetDataT>, void> LoadAsset(const VQStd::string& originatingSourcePath,
        const VQStd::string& referencedSourceFilePath, uint32_t productSubId, TraceLevel reporting = TraceLevel::Error,
        const VQ::Data::AssetLoadParameters& loadParameters = VQ::Data::AssetLoadParameters{})
    {
        const VQStd::string resolvedPath = ResolvePathReference(originatingSourcePath, referencedSourceFilePath);
        const auto assetId = MakeAssetId(resolvedPath, productSubId, reporting);
        if (!assetId)
        {
            return VQ::Outcome<VQ::Data::Asset<AssetDataT>, void>::Failure();
        }
        return LoadAsset<AssetDataT>(assetId.GetValue(), resolvedPath.c_str(), reporting, loadParameters);
    }
} // namespace VQ::RPI::AssetUtils
