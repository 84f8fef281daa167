#pragma once
// Loads model products. An empty product stream is the fallback model: it is
// filled with the unit X. Models the catalog does not know are answered with
// that fallback, registered in the catalog under s_defaultModelAssetId with
// size 0 so that its load comes with an empty stream.

#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/Model/ModelAsset.h>

namespace VQ::RPI
{
    class ModelAssetHandler final : public AssetHandler<ModelAsset>
    {
    public:
        VQ_RTTI(ModelAssetHandler, "{993B8CE3-1BBF-4712-84A0-285DB9AE808F}", AssetHandler<ModelAsset>);
        VQ_CLASS_ALLOCATOR(ModelAssetHandler, VQ::SystemAllocator)

        static const Data::AssetId s_defaultModelAssetId;

        using AssetHandler<ModelAsset>::AssetHandler;

        Data::AssetHandler::LoadResult LoadAssetData(const Data::Asset<Data::AssetData>& asset, std::shared_ptr<Data::AssetDataStream> stream,
            const Data::AssetFilterCB& assetLoadFilterCB) override;
        Data::AssetId AssetMissingInCatalog(const Data::Asset<Data::AssetData>& asset) override;
    };
} // namespace VQ::RPI
