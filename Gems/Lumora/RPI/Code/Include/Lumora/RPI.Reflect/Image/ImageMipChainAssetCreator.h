#pragma once
// Builds an image mip-chain asset mip by mip and slice by slice:
//   Begin(id, mipLevels, arraySize);
//   mipLevels times { BeginMip(layout); arraySize times AddSubImage(data, size); EndMip(); }
//   End(result);

#include <Lumora/RPI.Reflect/Asset/AssetCreator.h>
#include <Lumora/RPI.Reflect/Image/ImageMipChainAsset.h>

namespace VQ::RPI
{
    class ImageMipChainAssetCreator : public AssetCreator<ImageMipChainAsset>
    {
    public:
        void Begin(const Data::AssetId& assetId, uint16_t mipLevels, uint16_t arraySize);
        void BeginMip(const RHI::DeviceImageSubresourceLayout& layout);
        void AddSubImage(const void* data, std::size_t byteCount);
        void EndMip();
        bool End(Data::Asset<ImageMipChainAsset>& result);

        bool IsBuildingMip() const { return m_mipLevelsPending != m_mipLevelsCompleted; }

    private:
        bool ValidateIsBuildingMip();

        uint16_t m_mipLevelsPending = 0;
        uint16_t m_mipLevelsCompleted = 0;
        uint16_t m_arraySlicesCompleted = 0;
        uint16_t m_subImageOffset = 0;
    };
} // namespace VQ::RPI
