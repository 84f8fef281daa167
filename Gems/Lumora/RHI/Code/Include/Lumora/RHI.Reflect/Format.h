#pragma once
// The data formats of image texels, typed buffer elements, vertex channels and
// render targets, and the pure questions asked of them: size per texel or per
// compressed block, component count, printable name, block dimensions, the
// sRGB or linear twin and the image aspects. The numeric values are stored in
// products and never change; 35, 46, 67 and 92 are unassigned.
//
// A question about a format this system does not implement is reported as an
// assertion ("Unimplemented format") and answered with 0, so that callers go on.

#include <Lumora/RHI.Reflect/Size.h>

namespace VQ::RHI
{
    enum class Format : uint32_t
    {
        Unknown = 0,
        R32G32B32A32_FLOAT = 1,
        R32G32B32A32_UINT = 2,
        R32G32B32A32_SINT = 3,
        R32G32B32_FLOAT = 4,
        R32G32B32_UINT = 5,
        R32G32B32_SINT = 6,
        R16G16B16A16_FLOAT = 7,
        R16G16B16A16_UNORM = 8,
        R16G16B16A16_UINT = 9,
        R16G16B16A16_SNORM = 10,
        R16G16B16A16_SINT = 11,
        R32G32_FLOAT = 12,
        R32G32_UINT = 13,
        R32G32_SINT = 14,
        D32_FLOAT_S8X24_UINT = 15,
        R10G10B10A2_UNORM = 16,
        R10G10B10A2_UINT = 17,
        R11G11B10_FLOAT = 18,
        R8G8B8A8_UNORM = 19,
        R8G8B8A8_UNORM_SRGB = 20,
        R8G8B8A8_UINT = 21,
        R8G8B8A8_SNORM = 22,
        R8G8B8A8_SINT = 23,
        R16G16_FLOAT = 24,
        R16G16_UNORM = 25,
        R16G16_UINT = 26,
        R16G16_SNORM = 27,
        R16G16_SINT = 28,
        D32_FLOAT = 29,
        R32_FLOAT = 30,
        R32_UINT = 31,
        R32_SINT = 32,
        D24_UNORM_S8_UINT = 33,
        R8G8_UNORM = 34,
        R8G8_UINT = 36,
        R8G8_SNORM = 37,
        R8G8_SINT = 38,
        R16_FLOAT = 39,
        D16_UNORM = 40,
        R16_UNORM = 41,
        R16_UINT = 42,
        R16_SNORM = 43,
        R16_SINT = 44,
        R8_UNORM = 45,
        R8_UINT = 47,
        R8_SNORM = 48,
        R8_SINT = 49,
        A8_UNORM = 50,
        R1_UNORM = 51,
        R9G9B9E5_SHAREDEXP = 52,
        R8G8_B8G8_UNORM = 53,
        G8R8_G8B8_UNORM = 54,
        BC1_UNORM = 55,
        BC1_UNORM_SRGB = 56,
        BC2_UNORM = 57,
        BC2_UNORM_SRGB = 58,
        BC3_UNORM = 59,
        BC3_UNORM_SRGB = 60,
        BC4_UNORM = 61,
        BC4_SNORM = 62,
        BC5_UNORM = 63,
        BC5_SNORM = 64,
        B5G6R5_UNORM = 65,
        B5G5R5A1_UNORM = 66,
        B8G8R8A8_UNORM = 68,
        B8G8R8X8_UNORM = 69,
        R10G10B10_XR_BIAS_A2_UNORM = 70,
        B8G8R8A8_UNORM_SRGB = 71,
        B8G8R8X8_UNORM_SRGB = 72,
        BC6H_UF16 = 73,
        BC6H_SF16 = 74,
        BC7_UNORM = 75,
        BC7_UNORM_SRGB = 76,
        AYUV = 77,
        Y410 = 78,
        Y416 = 79,
        NV12 = 80,
        P010 = 81,
        P016 = 82,
        YUY2 = 83,
        Y210 = 84,
        Y216 = 85,
        NV11 = 86,
        AI44 = 87,
        IA44 = 88,
        P8 = 89,
        A8P8 = 90,
        B4G4R4A4_UNORM = 91,
        R10G10B10_7E3_A2_FLOAT = 93,
        R10G10B10_6E4_A2_FLOAT = 94,
        D16_UNORM_S8_UINT = 95,
        X16_TYPELESS_G8_UINT = 96,
        P208 = 97,
        V208 = 98,
        V408 = 99,
        EAC_R11_UNORM = 100,
        EAC_R11_SNORM = 101,
        EAC_RG11_UNORM = 102,
        EAC_RG11_SNORM = 103,
        ETC2_UNORM = 104,
        ETC2_UNORM_SRGB = 105,
        ETC2A_UNORM = 106,
        ETC2A_UNORM_SRGB = 107,
        ETC2A1_UNORM = 108,
        ETC2A1_UNORM_SRGB = 109,
        PVRTC2_UNORM = 110,
        PVRTC2_UNORM_SRGB = 111,
        PVRTC4_UNORM = 112,
        PVRTC4_UNORM_SRGB = 113,
        ASTC_4x4_UNORM = 114,
        ASTC_4x4_UNORM_SRGB = 115,
        ASTC_5x4_UNORM = 116,
        ASTC_5x4_UNORM_SRGB = 117,
        ASTC_5x5_UNORM = 118,
        ASTC_5x5_UNORM_SRGB = 119,
        ASTC_6x5_UNORM = 120,
        ASTC_6x5_UNORM_SRGB = 121,
        ASTC_6x6_UNORM = 122,
        ASTC_6x6_UNORM_SRGB = 123,
        ASTC_8x5_UNORM = 124,
        ASTC_8x5_UNORM_SRGB = 125,
        ASTC_8x6_UNORM = 126,
        ASTC_8x6_UNORM_SRGB = 127,
        ASTC_8x8_UNORM = 128,
        ASTC_8x8_UNORM_SRGB = 129,
        ASTC_10x5_UNORM = 130,
        ASTC_10x5_UNORM_SRGB = 131,
        ASTC_10x6_UNORM = 132,
        ASTC_10x6_UNORM_SRGB = 133,
        ASTC_10x8_UNORM = 134,
        ASTC_10x8_UNORM_SRGB = 135,
        ASTC_10x10_UNORM = 136,
        ASTC_10x10_UNORM_SRGB = 137,
        ASTC_12x10_UNORM = 138,
        ASTC_12x10_UNORM_SRGB = 139,
        ASTC_12x12_UNORM = 140,
        ASTC_12x12_UNORM_SRGB = 141,
        A8B8G8R8_UNORM = 142,
        A8B8G8R8_UNORM_SRGB = 143,
        A8B8G8R8_SNORM = 144,
        R5G6B5_UNORM = 145,
        B8G8R8A8_SNORM = 146,
        Count = 147
    };
    VQ_RHI_ENUM_TYPE_INFO(Format, "Format", "{92CC7BFB-4F2B-45F9-A951-B4EBBCD485B8}")

    //! The aspects an image of a format carries.
    enum class ImageAspectFlags : uint32_t
    {
        None = 0,
        Color = 1,
        Depth = 2,
        Stencil = 4,
        DepthStencil = Depth | Stencil,
        All = 0xFFFFFFFF
    };
    VQ_RHI_BITWISE_OPERATORS(ImageAspectFlags)
    VQ_RHI_ENUM_TYPE_INFO(ImageAspectFlags, "ImageAspectFlags", "{7C44319C-696A-4C86-AF31-955391DC7ABB}")

    namespace Internal
    {
        //! Index formats of index buffers.
        enum class IndexFormat : uint32_t
        {
            Unknown = 0,
            Uint16 = 1,
            Uint32 = 2
        };

        //! Formats of vertex data; the ones with a Format twin carry its name.
        enum class VertexFormat : uint32_t
        {
            Unknown = 0,
            R32G32B32A32_FLOAT = 1,
            R16G16B16A16_FLOAT = 2,
            R32G32B32_FLOAT = 3,
            R16G16B16_FLOAT = 4,
            R32G32_FLOAT = 5,
            R16G16_FLOAT = 6,
            R8G8_UNORM = 7,
            R32_FLOAT = 8,
            R16_FLOAT = 9,
            R8_UNORM = 10,
            R8G8B8A8_UNORM = 11,
            R16_UNORM = 12,
            A8_UNORM = 13,
            Count = 14
        };
    } // namespace Internal

    //! Bytes per texel, or per block of a block-compressed format.
    uint32_t GetFormatSize(Format format);
    uint32_t GetFormatComponentCount(Format format);
    //! The enumerator's name; "<<Format Value Error>>" for formats without a printable name.
    const char* ToString(Format format);
    //! The block extent that image sizes of the format are multiples of (depth 1).
    Size GetFormatDimensionAlignment(Format format);
    //! The sRGB twin of a linear format; every other format unchanged.
    Format ConvertLinearToSRGB(Format format);
    //! The linear twin of an sRGB format; every other format unchanged.
    Format ConvertSRGBToLinear(Format format);
    ImageAspectFlags GetImageAspectFlags(Format format);

    uint32_t GetIndexFormatSize(Internal::IndexFormat format);
    uint32_t GetVertexFormatSize(Internal::VertexFormat format);
    //! Unknown, after a report, for formats that have no vertex twin.
    Internal::VertexFormat ConvertToVertexFormat(Format format);
    //! Unknown, after a report, for vertex formats that have no image twin.
    Format ConvertToImageFormat(Internal::VertexFormat format);

    //! Registers Format and ImageAspectFlags with a serialize context.
    void ReflectFormatEnums(VQ::ReflectContext* context);
} // namespace VQ::RHI
