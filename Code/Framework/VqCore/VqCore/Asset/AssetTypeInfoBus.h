#pragma once
// What tools may ask about an asset type without knowing its class: its
// display name, group, browser icon, file extensions and the component that
// can be made from such an asset. Addressed by the asset type; the type's
// handler answers.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <mutex>

namespace VQ
{
    class AssetTypeInfo : public EBusTraits
    {
    public:
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::ById;
        using BusIdType = Data::AssetType;
        using MutexType = std::recursive_mutex;

        virtual Data::AssetType GetAssetType() const = 0;
        virtual const char* GetAssetTypeDisplayName() const = 0;
        virtual const char* GetGroup() const = 0;
        virtual const char* GetBrowserIcon() const { return ""; }
        //! The component that can be created from such an asset; null when none.
        virtual Uuid GetComponentTypeId() const { return Uuid(); }
        //! Appends the product extensions, without dots.
        virtual void GetAssetTypeExtensions(VQStd::vector<VQStd::string>& extensions) = 0;
        virtual bool CanCreateComponent(const Data::AssetId& assetId) const
        {
            VQ_UNUSED(assetId);
            return true;
        }

        virtual ~AssetTypeInfo() = default;
    };
    using AssetTypeInfoBus = EBus<AssetTypeInfo>;
} // namespace VQ
