#pragma once
// Loads stored buffer products. A product's descriptor counts the bytes that
// the run-time buffer uploads from the stored data, so a file whose data is
// neither empty nor exactly that long is a load error, never a complete asset
// (a count of 4 MiB over 16 stored bytes would have the upload read past them).

#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/Buffer/BufferAsset.h>

namespace VQ::RPI
{
    //! True when the asset holds no bytes or exactly as many as its descriptor counts; otherwise false with the reason.
    bool CheckBufferAssetSizes(const BufferAsset& asset, VQStd::string& why);

    class BufferAssetHandler final : public AssetHandler<BufferAsset>
    {
    public:
        VQ_CLASS_ALLOCATOR(BufferAssetHandler, VQ::SystemAllocator)

        using AssetHandler<BufferAsset>::AssetHandler;

        Data::AssetHandler::LoadResult LoadAssetData(const Data::Asset<Data::AssetData>& asset, std::shared_ptr<Data::AssetDataStream> stream,
            const Data::AssetFilterCB& assetLoadFilterCB) override;
    };
} // namespace VQ::RPI
