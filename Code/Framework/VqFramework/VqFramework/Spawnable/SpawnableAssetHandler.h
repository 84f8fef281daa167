#pragma once
// The asset handler through which the asset manager creates, loads and
// destroys spawnables, and the spawnable type's entry on the asset-type
// information bus. Loading deserialises the product file in place with the
// application's serialize context and then resolves the spawnable's entity
// aliases, so every spawnable it returns is sorted, optimised and has its
// queue-load targets queued. It keeps no per-asset state; LoadAssetData runs
// on the loading threads and touches only the spawnable being loaded.

#include <VqFramework/Spawnable/Spawnable.h>

#include <VqCore/Asset/AssetHandler.h>
#include <VqCore/Asset/AssetTypeInfoBus.h>

namespace VqFramework
{
    class SpawnableAssetHandler
        : public VQ::Data::AssetHandler
        , public VQ::AssetTypeInfoBus::MultiHandler
    {
    public:
        VQ_RTTI(SpawnableAssetHandler, "{BF6E2D17-87C9-4BB1-A205-3656CF6D551D}", VQ::Data::AssetHandler);

        SpawnableAssetHandler();
        ~SpawnableAssetHandler() override;

        //! Another type is reported, and a spawnable is still returned.
        VQ::Data::AssetData* CreateAsset(const VQ::Data::AssetId& id, const VQ::Data::AssetType& type) override;
        void DestroyAsset(VQ::Data::AssetData* ptr) override;
        void GetHandledAssetTypes(VQ::Data::AssetTypeList& assetTypes) override;
        LoadResult LoadAssetData(const VQ::Data::Asset<VQ::Data::AssetData>& asset, std::shared_ptr<VQ::Data::AssetDataStream> stream,
            const VQ::Data::AssetFilterCB& assetLoadFilterCB) override;

        VQ::Data::AssetType GetAssetType() const override;
        const char* GetAssetTypeDisplayName() const override;
        const char* GetGroup() const override;
        const char* GetBrowserIcon() const override;
        void GetAssetTypeExtensions(VQStd::vector<VQStd::string>& extensions) override;

        //! The first four bytes of the SHA-1 of the name, little-endian; 0 for an empty name.
        static VQ::u32 BuildSubId(VQStd::string_view id);
    };
} // namespace VqFramework
