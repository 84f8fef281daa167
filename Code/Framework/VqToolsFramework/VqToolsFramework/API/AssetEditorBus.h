#pragma once
// Requests to the editor's asset editor and its editing widget. The tools'
// asset system exposes both buses to scripts; the asset editor answers them.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework::AssetEditor
{
    class AssetEditorRequests : public VQ::EBusTraits
    {
    public:
        virtual ~AssetEditorRequests() = default;

        //! Opens a new asset of the type in the editor.
        virtual void CreateNewAsset(const VQ::Data::AssetType& assetType, const VQ::Uuid& observerToken) = 0;
        virtual void OpenAssetEditorById(const VQ::Data::AssetId assetId) = 0;
    };
    using AssetEditorRequestsBus = VQ::EBus<AssetEditorRequests>;

    class AssetEditorWidgetRequests : public VQ::EBusTraits
    {
    public:
        virtual ~AssetEditorWidgetRequests() = default;

        virtual void CreateAsset(const VQ::Data::AssetType& assetType, const VQ::Uuid& observerToken) = 0;
        virtual bool SaveAssetAs(VQStd::string_view assetPath) = 0;
        virtual void OpenAssetById(const VQ::Data::AssetId assetId) = 0;
    };
    using AssetEditorWidgetRequestsBus = VQ::EBus<AssetEditorWidgetRequests>;
} // namespace VqToolsFramework::AssetEditor
