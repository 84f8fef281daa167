#pragma once
// Reads of single pixel values out of image bytes on the processor: from raw
// bytes laid out as an image descriptor says, or from one mip level and array
// slice of a loaded streaming image. Nothing is cached; every call reads the
// bytes anew, allocates nothing and takes no lock.
//
// Layout assumed: uncompressed texels tightly packed row after row, components
// in memory order; BC1 and BC4 data in 8-byte blocks of 4 by 4 texels, (width
// / 4) blocks per row, rounded up to whole blocks. Callers pass coordinates
// inside the level, a component below the format's component count (below 4
// for BC formats) and the whole level; the reads of a byte span (and of a
// streaming image's sub-image, whose bytes come from a product) never leave
// the span: a read that would gives zero. The Internal readers on a bare
// pointer trust their caller.
//
// A format that cannot be read is reported as an assertion ("Unsupported pixel
// format: <name>") and read as zero.

#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/ImageDescriptor.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAsset.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Math/Color.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>

namespace VQ::RPI
{
    //! One 8-byte BC1 block: two 5:6:5 end colours and 2-bit selectors.
    struct BC1Block
    {
        uint16_t m_color0;
        uint16_t m_color1;
        uint8_t m_selectors[4];

        //! The colour of texel 0..15 (row-major); a larger index is reported and reads as its index modulo 16.
        VQ::Color GetBlockColor(std::size_t texelIndex) const;
    };
    static_assert(sizeof(BC1Block) == 8);

    //! One 8-byte BC4 block: two red end values and sixteen 3-bit codes.
    struct BC4Block
    {
        uint8_t m_red0;
        uint8_t m_red1;
        uint8_t m_codes[6];

        //! The colour of texel 0..15 (row-major); a larger index is reported and reads as its index modulo 16.
        VQ::Color GetBlockColor(std::size_t texelIndex) const;
    };
    static_assert(sizeof(BC4Block) == 8);

    namespace Internal
    {
        //! (element index, 0) for uncompressed formats; (block index, texel in block) for BC1 and BC4.
        using PixelIndex = std::pair<std::size_t, std::size_t>;

        PixelIndex GetPixelIndex(uint32_t width, VQ::RHI::Format format, uint32_t x, uint32_t y);

        VQ::Color RetrieveColorValue(const uint8_t* data, PixelIndex index, VQ::RHI::Format format);
        float RetrieveFloatValue(const uint8_t* data, PixelIndex index, uint32_t component, VQ::RHI::Format format);
        uint32_t RetrieveUintValue(const uint8_t* data, PixelIndex index, uint32_t component, VQ::RHI::Format format);
        int32_t RetrieveIntValue(const uint8_t* data, PixelIndex index, uint32_t component, VQ::RHI::Format format);
    } // namespace Internal

    //! Whether the pixel reads below understand the format.
    bool IsImageDataPixelAPISupported(VQ::RHI::Format format);

    //! Component `component` (ignored for VQ::Color) of pixel (x, y) of bytes laid out as the descriptor says.
    template<typename T>
    T GetImageDataPixelValue(
        std::span<const uint8_t> imageData, const VQ::RHI::ImageDescriptor& descriptor, uint32_t x, uint32_t y, uint32_t component = 0);

    template<>
    VQ::Color GetImageDataPixelValue<VQ::Color>(
        std::span<const uint8_t> imageData, const VQ::RHI::ImageDescriptor& descriptor, uint32_t x, uint32_t y, uint32_t component);
    template<>
    float GetImageDataPixelValue<float>(
        std::span<const uint8_t> imageData, const VQ::RHI::ImageDescriptor& descriptor, uint32_t x, uint32_t y, uint32_t component);
    template<>
    uint32_t GetImageDataPixelValue<uint32_t>(
        std::span<const uint8_t> imageData, const VQ::RHI::ImageDescriptor& descriptor, uint32_t x, uint32_t y, uint32_t component);
    template<>
    int32_t GetImageDataPixelValue<int32_t>(
        std::span<const uint8_t> imageData, const VQ::RHI::ImageDescriptor& descriptor, uint32_t x, uint32_t y, uint32_t component);

    //! Component `component` of pixel (x, y) of a mip level and array slice; 0 when the asset is not ready or the sub-image has no bytes.
    template<typename T>
    T GetSubImagePixelValue(
        const Data::Asset<StreamingImageAsset>& imageAsset, uint32_t x, uint32_t y, uint32_t component = 0, uint32_t mipLevel = 0,
        uint32_t arraySlice = 0);

    template<>
    float GetSubImagePixelValue<float>(
        const Data::Asset<StreamingImageAsset>& imageAsset, uint32_t x, uint32_t y, uint32_t component, uint32_t mipLevel,
        uint32_t arraySlice);
    template<>
    uint32_t GetSubImagePixelValue<uint32_t>(
        const Data::Asset<StreamingImageAsset>& imageAsset, uint32_t x, uint32_t y, uint32_t component, uint32_t mipLevel,
        uint32_t arraySlice);
    template<>
    int32_t GetSubImagePixelValue<int32_t>(
        const Data::Asset<StreamingImageAsset>& imageAsset, uint32_t x, uint32_t y, uint32_t component, uint32_t mipLevel,
        uint32_t arraySlice);

    using PixelValueCallback = std::function<void(uint32_t x, uint32_t y, float value)>;

    //! Calls `callback` for every pixel of [topLeft, bottomRight) row by row with the float value of `component`.
    //! False, calling nothing, when the asset is not ready or the sub-image has no bytes; an empty rectangle gives true.
    bool GetSubImagePixelValues(
        const Data::Asset<StreamingImageAsset>& imageAsset, std::pair<uint32_t, uint32_t> topLeft,
        std::pair<uint32_t, uint32_t> bottomRight, const PixelValueCallback& callback, uint32_t component = 0, uint32_t mipLevel = 0,
        uint32_t arraySlice = 0);
} // namespace VQ::RPI
