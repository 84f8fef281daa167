#pragma once
// Asset lookups for tools code: the product and the source path of an asset
// id, the asset id of a source path, and file names the editor's file dialog
// accepts.

#include <Lumora/RPI.Reflect/Asset/AssetUtils.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/string/string.h>

namespace VQ::RPI::AssetUtils
{
    //! The catalog's product path, normalised; empty for a null guid or when no catalog answers.
    VQStd::string GetProductPathByAssetId(const VQ::Data::AssetId& assetId);

    //! The absolute source path (watch folder joined with the relative path); empty for a null guid, an unknown
    //! source or a watch folder that is not absolute. The sub id plays no part.
    VQStd::string GetSourcePathByAssetId(const VQ::Data::AssetId& assetId);

    //! Runs of characters other than ASCII letters, digits, '_', '-' and '.' become one '_', as do runs of dots
    //! and of underscores; trailing dots go.
    VQStd::string SanitizeFileName(VQStd::string filename);

    //! The id of the source's asset with the given product sub id, after replacing file-IO aliases in the path;
    //! a failure, reported at `reporting` in the window "AssetUtils", when the asset system knows no such source.
    VQ::Outcome<VQ::Data::AssetId, void> MakeAssetId(const VQStd::string& sourcePath, uint32_t productSubId, TraceLevel reporting);
} // namespace VQ::RPI::AssetUtils
