#pragma once
// The product of an image that can be streamed: its descriptor and its mip
// levels grouped into up to 15 mip chains, most detailed first. Every chain
// but the last is a product of its own, loaded and released while the image
// is in use; the last (the tail) is embedded here, so an image can be made as
// soon as this asset is loaded.

#include <Lumora/RPI.Reflect/Image/ImageAsset.h>
#include <Lumora/RPI.Reflect/Image/ImageMipChainAsset.h>

#include <VqCore/Math/Color.h>
#include <VqCore/Memory/ChildAllocatorSchema.h>
#include <VqCore/Name/Name.h>
#include <VqCore/std/containers/fixed_vector.h>

#include <array>
#include <cstdint>
#include <limits>
#include <span>

namespace VQ::RPI
{
    VQ_CHILD_ALLOCATOR_WITH_NAME(StreamingImageAssetAllocator, "Lumora::StreamingImageAssetAllocator", VQ::SystemAllocator);

    enum class StreamingImageFlags : uint32_t
    {
        None = 0,
        //! One mip chain only; the image is never streamed.
        NotStreamable = 2
    };
    // Stored as its 32-bit value.
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<StreamingImageFlags>) { return VQ::VqTypeInfo<uint32_t>::Uuid(); }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<StreamingImageFlags>) { return VQ::TypeNameString("StreamingImageFlags"); }

    class StreamingImageAsset final : public ImageAsset
    {
        friend class StreamingImageAssetCreator;
        friend class StreamingImageAssetHandler;

    public:
        VQ_RTTI(StreamingImageAsset, "{3C96A826-9099-4308-A604-7B19ADBF8761}", ImageAsset);
        VQ_CLASS_ALLOCATOR(StreamingImageAsset, StreamingImageAssetAllocator);

        static constexpr const char* DisplayName = "StreamingImage";
        static constexpr const char* Group = "Image";
        static constexpr const char* Extension = "streamingimage";

        static constexpr std::size_t MaxMipChains = ImageMipChainAsset::MaxMipLevels;

        struct MipChain
        {
            VQ_TYPE_INFO(MipChain, "{5BE0B445-7B4A-451A-91FF-81033467FD68}");

            uint16_t m_mipOffset = 0;
            uint16_t m_mipCount = 0;
            //! Empty for the tail, whose content is the embedded chain.
            Data::Asset<ImageMipChainAsset> m_asset;
        };

        static void Reflect(VQ::ReflectContext* context);

        StreamingImageAsset() = default;
        ~StreamingImageAsset() override = default;

        std::size_t GetMipChainCount() const { return m_mipChains.size(); }
        //! A chain index at or past the chain count is reported and answers an empty chain.
        const Data::Asset<ImageMipChainAsset>& GetMipChainAsset(std::size_t chainIndex) const { return Chain(chainIndex).m_asset; }
        uint16_t GetMipLevel(std::size_t chainIndex) const { return Chain(chainIndex).m_mipOffset; }
        uint16_t GetMipCount(std::size_t chainIndex) const { return Chain(chainIndex).m_mipCount; }
        //! The chain holding the level; a level past the image's is taken as its last.
        std::size_t GetMipChainIndex(std::size_t mipLevel) const;
        const ImageMipChainAsset& GetTailMipChain() const { return m_tailMipChain; }

        //! The chain asset holding the level when its content is available, else null.
        const ImageMipChainAsset* GetImageMipChainAsset(uint32_t mipLevel) const;
        //! The image's descriptor with the size of the level; a default descriptor when the level's content is not available.
        RHI::ImageDescriptor GetImageDescriptorForMipLevel(uint32_t mipLevel) const;
        //! The sub-image's bytes, loading its chain (and waiting for it) when needed; empty when it cannot be had.
        std::span<const uint8_t> GetSubImageData(uint32_t mipLevel, uint32_t arraySlice);

        uint32_t GetTotalImageDataSize() const { return m_totalImageDataSize; }
        StreamingImageFlags GetFlags() const { return m_flags; }
        const Data::AssetId& GetPoolAssetId() const { return m_poolAssetId; }
        const VQStd::vector<VQ::Name>& GetTags() const { return m_tags; }
        //! Black when the stored colour was never set to finite values.
        VQ::Color GetAverageColor() const;
        //! Whether every chain that is a product of its own holds its data.
        bool HasFullMipChainAssets() const;

        //! Whether the chains tile the image's mips, the level table names them, and the embedded tail holds the last chain's sub-images.
        bool IsConsistent() const;

        //! Drops up to count of the most detailed chains; the tail always stays.
        void RemoveFrontMipchains(std::size_t count);

    private:
        const ImageMipChainAsset* FindChainContent(uint32_t mipLevel) const;
        const MipChain& Chain(std::size_t chainIndex) const;

        std::array<uint16_t, MaxMipChains> m_mipLevelToChainIndex{};
        VQStd::fixed_vector<MipChain, MaxMipChains> m_mipChains;
        StreamingImageFlags m_flags = StreamingImageFlags::None;
        ImageMipChainAsset m_tailMipChain;
        uint32_t m_totalImageDataSize = 0;
        VQ::Color m_averageColor{ std::numeric_limits<float>::quiet_NaN() };
        VQStd::vector<VQ::Name> m_tags;

        Data::AssetId m_poolAssetId;
    };
} // namespace VQ::RPI

