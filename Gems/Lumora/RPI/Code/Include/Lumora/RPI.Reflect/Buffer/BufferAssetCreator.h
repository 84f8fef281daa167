#pragma once
// Builds a buffer asset in memory, or clones one under the next sub id.

#include <Lumora/RPI.Reflect/Asset/AssetCreator.h>
#include <Lumora/RPI.Reflect/Buffer/BufferAsset.h>

namespace VQ::RPI
{
    class BufferAssetCreator : public AssetCreator<BufferAsset>
    {
    public:
        void Begin(const Data::AssetId& assetId);
        //! Without initial data only the descriptor is stored; with it the buffer gets the descriptor's size, the data at its start.
        void SetBuffer(const void* initialData, uint64_t initialSizeInBytes, const RHI::BufferDescriptor& descriptor);
        void SetBufferViewDescriptor(const RHI::BufferViewDescriptor& viewDescriptor);
        void SetPoolAsset(const Data::Asset<ResourcePoolAsset>& poolAsset);
        void SetUseCommonPool(CommonBufferPoolType poolType);
        void SetBufferName(std::string_view name);
        bool End(Data::Asset<BufferAsset>& result);

        //! Makes a copy of the loaded source under lastCreatedAssetId with its sub id advanced by one.
        static bool Clone(const Data::Asset<BufferAsset>& source, Data::Asset<BufferAsset>& result, Data::AssetId& lastCreatedAssetId);

    private:
        bool ValidateBuffer();
    };
} // namespace VQ::RPI
