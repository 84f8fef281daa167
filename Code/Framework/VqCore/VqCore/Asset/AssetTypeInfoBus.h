#pragma once
// What tools show of an asset type: its name, group, icon, file extensions
// and the component made from it. Addressed by the asset type.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class AssetTypeInfo : public EBusTraits
    {
    public:
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::ById;
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Multiple;
        using BusIdType = Data::AssetType;

        virtual ~AssetTypeInfo() = default;

        virtual Data::AssetType GetAssetType() const = 0;
        virtual const char* GetAssetTypeDisplayName() const { return "Unknown"; }
        virtual const char* GetGroup() const { return "Other"; }
        virtual const char* GetBrowserIcon() const { return ""; }
        virtual Uuid GetComponentTypeId() const { return Uuid(); }
        virtual void GetAssetTypeExtensions(VQStd::vector<VQStd::string>& extensions) { VQ_UNUSED(extensions); }
        virtual bool CanCreateComponent(const Data::AssetId& assetId) const
        {
            VQ_UNUSED(assetId);
            return false;
        }
    };

    using AssetTypeInfoBus = EBus<AssetTypeInfo>;
} // namespace VQ
