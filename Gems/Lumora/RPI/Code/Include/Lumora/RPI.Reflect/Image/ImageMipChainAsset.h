#pragma once
// The pixels of a run of consecutive mip levels of one image, for every array
// slice: the unit in which streaming images load and upload their data. All
// sub-images (one per mip level and array slice, mip-major) share one byte
// vector with an offset table; Init builds the per-mip slices that the
// streaming image pools upload from, pointing straight into that vector.

#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>

#include <Lumora/RHI.Reflect/ImageSubresource.h>
#include <Lumora/RHI.Reflect/StreamingImageMipSlice.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Memory/ChildAllocatorSchema.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/containers/fixed_vector.h>

#include <array>
#include <cstdint>
#include <span>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    VQ_CHILD_ALLOCATOR_WITH_NAME(ImageMipChainAssetAllocator, "Lumora::ImageMipChainAssetAllocator", VQ::SystemAllocator);

    class ImageMipChainAsset final : public Data::AssetData
    {
        friend class ImageMipChainAssetCreator;
        friend class ImageMipChainAssetTester;

    public:
        VQ_RTTI(ImageMipChainAsset, "{CB403C8A-6982-4C9F-8090-78C9C36FBEDB}", Data::AssetData);
        VQ_CLASS_ALLOCATOR(ImageMipChainAsset, ImageMipChainAssetAllocator);

        static constexpr const char* DisplayName = "ImageMipChain";
        static constexpr const char* Group = "Image";
        static constexpr const char* Extension = "imagemipchain";

        //! The most mip levels an image, and so a chain, can have.
        static constexpr std::size_t MaxMipLevels = 15;

        using MipSliceList = VQStd::fixed_vector<RHI::StreamingImageMipSlice, MaxMipLevels>;

        static void Reflect(VQ::ReflectContext* context);

        ImageMipChainAsset() = default;
        ~ImageMipChainAsset() override = default;

        uint16_t GetMipLevelCount() const { return m_mipLevels; }
        uint16_t GetArraySize() const { return m_arraySize; }
        //! mipLevels × arraySize once initialised, 0 before.
        std::size_t GetSubImageCount() const { return m_subImageDatas.size(); }

        std::span<const uint8_t> GetSubImageData(uint32_t mipSlice, uint32_t arraySlice) const;
        //! Empty for an index outside the chain.
        std::span<const uint8_t> GetSubImageData(uint32_t subImageIndex) const;
        const RHI::DeviceImageSubresourceLayout& GetSubImageLayout(uint32_t mipSlice) const { return m_subImageLayouts[mipSlice]; }
        const MipSliceList& GetMipSlices() const { return m_mipSlices; }
        std::size_t GetImageDataSize() const { return m_imageData.size(); }

        //! Copies another chain's stored content into this fresh chain and initialises it.
        void CopyFrom(const ImageMipChainAsset& source);
        //! Builds the sub-image pointers and mip slices from the stored data and offsets.
        void Init();
        //! Empty when every sub-image's slice of the data holds the bytes its mip's layout claims;
        //! otherwise what is wrong, for a loader to refuse the product with.
        VQStd::string FindStoredLayoutFault() const;

        void SetReady() { ExchangeStatus(Data::AssetStatus::Ready); }

        // A chain is reloaded with the image that lists it, never on its own.
        bool HandleAutoReload() const override { return false; }

    private:
        MipSliceList m_mipSlices;
        VQStd::vector<RHI::StreamingImageSubresourceData> m_subImageDatas;

        uint16_t m_mipLevels = 0;
        uint16_t m_arraySize = 0;
        std::array<uint16_t, MaxMipLevels> m_mipToSubImageOffset{};
        std::array<RHI::DeviceImageSubresourceLayout, MaxMipLevels> m_subImageLayouts{};
        VQStd::vector<uint64_t> m_subImageDataOffsets;
        VQStd::vector<uint8_t> m_imageData;
    };

    //! Loads a chain and builds its views.
    class ImageMipChainAssetHandler final : public AssetHandler<ImageMipChainAsset>
    {
    public:
        VQ_CLASS_ALLOCATOR(ImageMipChainAssetHandler, VQ::SystemAllocator)

        using AssetHandler<ImageMipChainAsset>::AssetHandler;

        Data::AssetHandler::LoadResult LoadAssetData(const Data::Asset<Data::AssetData>& asset, std::shared_ptr<Data::AssetDataStream> stream,
            const Data::AssetFilterCB& assetLoadFilterCB) override;
    };
} // namespace VQ::RPI
