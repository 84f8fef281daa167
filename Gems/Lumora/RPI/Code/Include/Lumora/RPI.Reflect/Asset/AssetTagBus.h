#pragma once
// The tag buses of a product class (image assets, model assets): a single
// registry answers the requests, and listeners of one tag hear when its
// quality changes. A quality of 0 is the highest; for images each step drops
// one more of the most detailed mip chains.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Name/Name.h>
#include <VqCore/Name/NameHash.h>
#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::RPI
{
    using AssetQuality = uint32_t;
    inline constexpr AssetQuality AssetQualityHighest = 0;
    inline constexpr AssetQuality AssetQualityLowest = 0xFFFFFFFFu;

    template<class AssetT>
    class AssetTagInterface : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::Single;
        using MutexType = std::recursive_mutex;

        virtual ~AssetTagInterface() = default;

        virtual AssetQuality GetQuality(VQ::Name tag) const = 0;
        virtual VQStd::vector<VQ::Name> GetTags() const = 0;
        virtual void RegisterAsset(VQ::Name tag, const Data::AssetId& assetId) = 0;
        virtual void RegisterTag(VQ::Name tag) = 0;
        virtual void SetQuality(VQ::Name tag, AssetQuality quality) = 0;
    };

    template<class AssetT>
    using AssetTagBus = VQ::EBus<AssetTagInterface<AssetT>>;

    template<class AssetT>
    class AssetTagNotification : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Multiple;
        // Names have no standard hash, so the addresses are kept ordered by the name's own hash.
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ByOrderedId;
        using BusIdType = VQ::Name;
        using AddressOrderCompare = VQ::NameHashLess;
        using MutexType = std::recursive_mutex;

        virtual ~AssetTagNotification() = default;

        virtual void OnAssetTagQualityUpdated(AssetQuality quality) = 0;
    };

    template<class AssetT>
    using AssetTagNotificationBus = VQ::EBus<AssetTagNotification<AssetT>>;
} // namespace VQ::RPI
