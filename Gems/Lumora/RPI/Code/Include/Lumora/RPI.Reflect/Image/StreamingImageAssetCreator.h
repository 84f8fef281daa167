#pragma once
// Builds a streaming image asset from an image descriptor and its mip chains:
//   Begin(id); SetImageDescriptor(d); AddMipChainAsset(chain) per chain, most
//   detailed first; the other setters in any order; End(result).
// End embeds a copy of the last chain as the tail.

#include <Lumora/RPI.Reflect/Asset/AssetCreator.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAsset.h>

namespace VQ::RPI
{
    class StreamingImageAssetCreator : public AssetCreator<StreamingImageAsset>
    {
    public:
        void Begin(const Data::AssetId& assetId);
        void SetImageDescriptor(const RHI::ImageDescriptor& descriptor);
        void SetImageViewDescriptor(const RHI::ImageViewDescriptor& descriptor);
        void AddMipChainAsset(ImageMipChainAsset& mipChainAsset);
        void SetPoolAssetId(const Data::AssetId& poolAssetId);
        void SetFlags(StreamingImageFlags flags);
        void SetAverageColor(const VQ::Color& color);
        void AddTag(const VQ::Name& tag);
        bool End(Data::Asset<StreamingImageAsset>& result);

    private:
        uint16_t m_mipLevelsPending = 0;
    };
} // namespace VQ::RPI
