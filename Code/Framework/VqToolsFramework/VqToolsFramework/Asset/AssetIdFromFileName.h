#pragma once
// The product asset that a file name stands for, whether the name is a product
// path or a source path. The catalog answers product paths at once; only a
// name it does not know reaches the asset processor, which compiles the file
// while the caller waits. Among the products of a source, the one whose
// relative path shares the longest start with the name wins (the first one on
// a tie). Letter case and "." or ".." parts of the name do not matter.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework::AssetSystem
{
    //! The invalid id when nothing matches; a null type accepts products of any type.
    //! Blocks while the asset processor compiles.
    VQ::Data::AssetId FindAssetIdFromFileName(VQStd::string_view fileName, const VQ::Uuid& assetType);
} // namespace VqToolsFramework::AssetSystem
