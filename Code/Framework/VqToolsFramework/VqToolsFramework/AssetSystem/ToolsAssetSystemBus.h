#pragma once
// Tells the asset processor which files are sources of an asset type, so that
// it watches and catalogs them. One-way: nothing is kept on this side.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/EBus/EBus.h>

#include <mutex>

namespace VqToolsFramework
{
    class ToolsAssetSystemRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using MutexType = std::recursive_mutex;

        virtual ~ToolsAssetSystemRequests() = default;

        virtual void RegisterSourceAssetType(const VQ::Data::AssetType& assetType, const char* assetFileFilter) = 0;
        virtual void UnregisterSourceAssetType(const VQ::Data::AssetType& assetType) = 0;
    };

    using ToolsAssetSystemBus = VQ::EBus<ToolsAssetSystemRequests>;
} // namespace VqToolsFramework
