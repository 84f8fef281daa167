#pragma once
// The asset catalog requests, addressed by platform: tools that prepare content
// for other platforms ask the catalog of that platform, apart from the process's
// own catalog on the process-wide request bus.

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/PlatformId/PlatformDefaults.h>

namespace VqToolsFramework::AssetCatalog
{
    class PlatformAddressedAssetCatalogBusTraits : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = VQ::PlatformDefaults::PlatformId;
        using MutexType = std::recursive_mutex;
    };
    using PlatformAddressedAssetCatalogRequestBus = VQ::EBus<VQ::Data::AssetCatalogRequests, PlatformAddressedAssetCatalogBusTraits>;
} // namespace VqToolsFramework::AssetCatalog
