#pragma once
// What the asset editor tells the rest of the editor about the assets it edits.
// Validators, addressed by the asset id, hear of edits and saves and may veto a
// save (no validator means valid). Whoever asked for a new asset hears, under
// its own id, which catalog id the asset got once its file was saved.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework
{
    class InstanceDataNode;
}

namespace VqToolsFramework::AssetEditor
{
    class AssetEditorValidationRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::Data::AssetId;

        virtual ~AssetEditorValidationRequests() = default;

        virtual void AssetPropertyAboutToChange(InstanceDataNode* /*node*/, VQ::Data::Asset<VQ::Data::AssetData> /*asset*/) {}
        virtual void AssetAboutToSave(VQ::Data::Asset<VQ::Data::AssetData> /*asset*/) {}
        //! Failure carries the text shown for the refused save.
        virtual VQ::Outcome<bool, VQStd::string> ValidateAssetForSave(VQ::Data::Asset<VQ::Data::AssetData>& /*asset*/)
        {
            return VQ::Outcome<bool, VQStd::string>::Success(true);
        }
    };
    using AssetEditorValidationRequestBus = VQ::EBus<AssetEditorValidationRequests>;

    class AssetEditorNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::Uuid;

        virtual ~AssetEditorNotifications() = default;

        virtual void OnAssetCreated(const VQ::Data::AssetId& /*assetId*/) {}
    };
    using AssetEditorNotificationsBus = VQ::EBus<AssetEditorNotifications>;
} // namespace VqToolsFramework::AssetEditor
