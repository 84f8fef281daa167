#pragma once
// What the asset catalog tells the process about its content: a catalog file
// was loaded, and a product was changed, added or removed. The added event of
// a registration is raised at once on the caller's thread; everything caused
// by the asset processor arrives as queued functions on the main thread.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/EBus/EBus.h>

#include <mutex>

namespace VqFramework
{
    class AssetCatalogEvents : public VQ::EBusTraits
    {
    public:
        using MutexType = std::recursive_mutex;
        //! The catalog-loaded event waits here until the owner of the catalog runs the queue.
        static constexpr bool QueueingEnabled = true;
        using QueueMutexType = std::recursive_mutex;

        virtual ~AssetCatalogEvents() = default;

        virtual void OnCatalogLoaded(const char* /*catalogFile*/) {}
        virtual void OnCatalogAssetChanged(const VQ::Data::AssetId& /*assetId*/) {}
        virtual void OnCatalogAssetAdded(const VQ::Data::AssetId& /*assetId*/) {}
        //! The info is the asset's as it was before the removal.
        virtual void OnCatalogAssetRemoved(const VQ::Data::AssetId& /*assetId*/, const VQ::Data::AssetInfo& /*assetInfo*/) {}
    };
    using AssetCatalogEventBus = VQ::EBus<AssetCatalogEvents>;
} // namespace VqFramework
