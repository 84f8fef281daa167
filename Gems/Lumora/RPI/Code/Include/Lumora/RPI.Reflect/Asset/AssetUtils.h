#pragma once
// Finding renderer products by their path in the asset cache.

#include <VqCore/Asset/AssetCommon.h>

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
} // namespace VQ::RPI::AssetUtils
