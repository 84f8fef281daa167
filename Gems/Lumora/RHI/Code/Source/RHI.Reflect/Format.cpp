/*
 * Answers questions about pixel, vertex and index formats from constant tables: size, component
 * count, block dimensions, name, image aspects and conversions. The main table has one row per
 * assigned format, and an index built at compile time maps a format's value to its row, because
 * the values have gaps. FindFormatInfo is the common way into that table, and callers handle its
 * null result. Conversions scan short pair lists, and the reflection function walks the main table
 * to register the format names.
 */
#include "FormatTable.h"

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <array>

namespace VQ::RHI
{
    namespace Internal
    {
        namespace
        {
            // Marks a size or component count the table does not provide. The two are tested
            // separately: EAC_R11_UNORM has a size of 8 but no component count, while
            // A8B8G8R8_UNORM has 4 components but no size.
            constexpr int32_t NoValue = FormatInfo::NoValue;
            using L = FormatLayoutRule;

            // The columns are enum value, name, whether ToString may return that name, size in
            // bytes, component count, block width, block height and layout rule. The last number
            // equals the block height in Block rows and is 0 in the others. For block-compressed
            // formats the size covers a whole block: a BC1_UNORM row means 8 bytes for 4 by 4
            // texels. Values 35, 46, 67 and 92 have no row, so a row's position is not its enum
            // value.
            constexpr FormatInfo s_formats[] = {
                { 0, "Unknown", true, 0, 0, 1, 1, L::Unimplemented, 0 },
                { 1, "R32G32B32A32_FLOAT", true, 16, 4, 1, 1, L::Plain, 0 },
                { 2, "R32G32B32A32_UINT", true, 16, 4, 1, 1, L::Plain, 0 },
                { 3, "R32G32B32A32_SINT", true, 16, 4, 1, 1, L::Plain, 0 },
                { 4, "R32G32B32_FLOAT", true, 12, 3, 1, 1, L::Plain, 0 },
                { 5, "R32G32B32_UINT", true, 12, 3, 1, 1, L::Plain, 0 },
                { 6, "R32G32B32_SINT", true, 12, 3, 1, 1, L::Plain, 0 },
                { 7, "R16G16B16A16_FLOAT", true, 8, 4, 1, 1, L::Plain, 0 },
                { 8, "R16G16B16A16_UNORM", true, 8, 4, 1, 1, L::Plain, 0 },
                { 9, "R16G16B16A16_UINT", true, 8, 4, 1, 1, L::Plain, 0 },
                { 10, "R16G16B16A16_SNORM", true, 8, 4, 1, 1, L::Plain, 0 },
                { 11, "R16G16B16A16_SINT", true, 8, 4, 1, 1, L::Plain, 0 },
                { 12, "R32G32_FLOAT", true, 8, 2, 1, 1, L::Plain, 0 },
                { 13, "R32G32_UINT", true, 8, 2, 1, 1, L::Plain, 0 },
                { 14, "R32G32_SINT", true, 8, 2, 1, 1, L::Plain, 0 },
                { 15, "D32_FLOAT_S8X24_UINT", true, 8, 3, 1, 1, L::Plain, 0 },
                { 16, "R10G10B10A2_UNORM", true, 4, 4, 1, 1, L::Plain, 0 },
                { 17, "R10G10B10A2_UINT", true, 4, 4, 1, 1, L::Plain, 0 },
                { 18, "R11G11B10_FLOAT", true, 4, 3, 1, 1, L::Plain, 0 },
                { 19, "R8G8B8A8_UNORM", true, 4, 4, 1, 1, L::Plain, 0 },
                { 20, "R8G8B8A8_UNORM_SRGB", true, 4, 4, 1, 1, L::Plain, 0 },
                { 21, "R8G8B8A8_UINT", true, 4, 4, 1, 1, L::Plain, 0 },
                { 22, "R8G8B8A8_SNORM", true, 4, 4, 1, 1, L::Plain, 0 },
                { 23, "R8G8B8A8_SINT", true, 4, 4, 1, 1, L::Plain, 0 },
                { 24, "R16G16_FLOAT", true, 4, 2, 1, 1, L::Plain, 0 },
                { 25, "R16G16_UNORM", true, 4, 2, 1, 1, L::Plain, 0 },
                { 26, "R16G16_UINT", true, 4, 2, 1, 1, L::Plain, 0 },
                { 27, "R16G16_SNORM", true, 4, 2, 1, 1, L::Plain, 0 },
                { 28, "R16G16_SINT", true, 4, 2, 1, 1, L::Plain, 0 },
                { 29, "D32_FLOAT", true, 4, 1, 1, 1, L::Plain, 0 },
                { 30, "R32_FLOAT", true, 4, 1, 1, 1, L::Plain, 0 },
                { 31, "R32_UINT", true, 4, 1, 1, 1, L::Plain, 0 },
                { 32, "R32_SINT", true, 4, 1, 1, 1, L::Plain, 0 },
                { 33, "D24_UNORM_S8_UINT", true, 4, 2, 1, 1, L::Plain, 0 },
                { 34, "R8G8_UNORM", true, 2, 2, 1, 1, L::Plain, 0 },
                { 36, "R8G8_UINT", true, 2, 2, 1, 1, L::Plain, 0 },
                { 37, "R8G8_SNORM", true, 2, 2, 1, 1, L::Plain, 0 },
                { 38, "R8G8_SINT", true, 2, 2, 1, 1, L::Plain, 0 },
                { 39, "R16_FLOAT", true, 2, 1, 1, 1, L::Plain, 0 },
                { 40, "D16_UNORM", true, 2, 1, 1, 1, L::Plain, 0 },
                { 41, "R16_UNORM", true, 2, 1, 1, 1, L::Plain, 0 },
                { 42, "R16_UINT", true, 2, 1, 1, 1, L::Plain, 0 },
                { 43, "R16_SNORM", true, 2, 1, 1, 1, L::Plain, 0 },
                { 44, "R16_SINT", true, 2, 1, 1, 1, L::Plain, 0 },
                { 45, "R8_UNORM", true, 1, 1, 1, 1, L::Plain, 0 },
                { 47, "R8_UINT", true, 1, 1, 1, 1, L::Plain, 0 },
                { 48, "R8_SNORM", true, 1, 1, 1, 1, L::Plain, 0 },
                { 49, "R8_SINT", true, 1, 1, 1, 1, L::Plain, 0 },
                { 50, "A8_UNORM", true, 1, 1, 1, 1, L::Plain, 0 },
                { 51, "R1_UNORM", true, 1, 1, 1, 1, L::Plain, 0 },
                { 52, "R9G9B9E5_SHAREDEXP", true, 4, 3, 1, 1, L::Plain, 0 },
                { 53, "R8G8_B8G8_UNORM", true, 4, 3, 2, 2, L::Pair4, 0 },
                { 54, "G8R8_G8B8_UNORM", true, 4, 3, 2, 2, L::Pair4, 0 },
                { 55, "BC1_UNORM", true, 8, 4, 4, 4, L::Block, 4 },
                { 56, "BC1_UNORM_SRGB", true, 8, 4, 4, 4, L::Block, 4 },
                { 57, "BC2_UNORM", true, 16, 4, 4, 4, L::Block, 4 },
                { 58, "BC2_UNORM_SRGB", true, 16, 4, 4, 4, L::Block, 4 },
                { 59, "BC3_UNORM", true, 16, 4, 4, 4, L::Block, 4 },
                { 60, "BC3_UNORM_SRGB", true, 16, 4, 4, 4, L::Block, 4 },
                { 61, "BC4_UNORM", true, 8, 1, 4, 4, L::Block, 4 },
                { 62, "BC4_SNORM", true, 8, 1, 4, 4, L::Block, 4 },
                { 63, "BC5_UNORM", true, 16, 2, 4, 4, L::Block, 4 },
                { 64, "BC5_SNORM", true, 16, 2, 4, 4, L::Block, 4 },
                { 65, "B5G6R5_UNORM", true, 2, 3, 1, 1, L::Unimplemented, 0 },
                { 66, "B5G5R5A1_UNORM", true, 2, 4, 1, 1, L::Unimplemented, 0 },
                { 68, "B8G8R8A8_UNORM", true, 4, 4, 1, 1, L::Plain, 0 },
                { 69, "B8G8R8X8_UNORM", true, 4, 3, 1, 1, L::Plain, 0 },
                { 70, "R10G10B10_XR_BIAS_A2_UNORM", true, 4, 4, 1, 1, L::Unimplemented, 0 },
                { 71, "B8G8R8A8_UNORM_SRGB", true, 4, 4, 1, 1, L::Plain, 0 },
                { 72, "B8G8R8X8_UNORM_SRGB", true, 4, 3, 1, 1, L::Plain, 0 },
                { 73, "BC6H_UF16", true, 16, 3, 4, 4, L::Block, 4 },
                { 74, "BC6H_SF16", true, 16, 3, 4, 4, L::Block, 4 },
                { 75, "BC7_UNORM", true, 16, 4, 4, 4, L::Block, 4 },
                { 76, "BC7_UNORM_SRGB", true, 16, 4, 4, 4, L::Block, 4 },
                { 77, "AYUV", true, 4, 4, 1, 1, L::Unimplemented, 0 },
                { 78, "Y410", true, 4, 4, 1, 1, L::Unimplemented, 0 },
                { 79, "Y416", true, 8, 4, 1, 1, L::Unimplemented, 0 },
                { 80, "NV12", true, 12, 3, 2, 2, L::Plain, 0 },
                { 81, "P010", true, 24, 3, 2, 2, L::TwoPlane, 0 },
                { 82, "P016", true, 24, 3, 2, 2, L::TwoPlane, 0 },
                { 83, "YUY2", true, 4, 4, 2, 2, L::Pair4, 0 },
                { 84, "Y210", true, 8, 4, 2, 2, L::Pair8, 0 },
                { 85, "Y216", true, 8, 4, 2, 2, L::Pair8, 0 },
                { 86, "NV11", true, 12, 3, 1, 1, L::Unimplemented, 0 },
                { 87, "AI44", true, 1, 1, 1, 1, L::Unimplemented, 0 },
                { 88, "IA44", true, 1, 1, 1, 1, L::Unimplemented, 0 },
                { 89, "P8", true, 1, 1, 1, 1, L::Unimplemented, 0 },
                { 90, "A8P8", true, 2, 2, 1, 1, L::Unimplemented, 0 },
                { 91, "B4G4R4A4_UNORM", true, 2, 4, 1, 1, L::Unimplemented, 0 },
                { 93, "R10G10B10_7E3_A2_FLOAT", false, NoValue, NoValue, 1, 1, L::Unimplemented, 0 },
                { 94, "R10G10B10_6E4_A2_FLOAT", false, NoValue, NoValue, 1, 1, L::Unimplemented, 0 },
                { 95, "D16_UNORM_S8_UINT", false, NoValue, NoValue, 1, 1, L::Unimplemented, 0 },
                { 96, "X16_TYPELESS_G8_UINT", false, NoValue, NoValue, 1, 1, L::Unimplemented, 0 },
                { 97, "P208", false, NoValue, NoValue, 1, 1, L::Unimplemented, 0 },
                { 98, "V208", false, NoValue, NoValue, 1, 1, L::Unimplemented, 0 },
                { 99, "V408", false, NoValue, NoValue, 1, 1, L::Unimplemented, 0 },
                { 100, "EAC_R11_UNORM", false, 8, NoValue, 4, 4, L::Block, 4 },
                { 101, "EAC_R11_SNORM", false, 8, NoValue, 4, 4, L::Block, 4 },
                { 102, "EAC_RG11_UNORM", false, 16, NoValue, 4, 4, L::Block, 4 },
                { 103, "EAC_RG11_SNORM", false, 16, NoValue, 4, 4, L::Block, 4 },
                { 104, "ETC2_UNORM", true, 8, 3, 4, 4, L::Block, 4 },
                { 105, "ETC2_UNORM_SRGB", true, 8, 3, 4, 4, L::Block, 4 },
                { 106, "ETC2A_UNORM", true, 16, 4, 4, 4, L::Block, 4 },
                { 107, "ETC2A_UNORM_SRGB", true, 16, 4, 4, 4, L::Block, 4 },
                { 108, "ETC2A1_UNORM", true, 8, 4, 4, 4, L::Block, 4 },
                { 109, "ETC2A1_UNORM_SRGB", true, 8, 4, 4, 4, L::Block, 4 },
                { 110, "PVRTC2_UNORM", false, NoValue, NoValue, 1, 1, L::Unimplemented, 0 },
                { 111, "PVRTC2_UNORM_SRGB", false, NoValue, NoValue, 1, 1, L::Unimplemented, 0 },
                { 112, "PVRTC4_UNORM", false, NoValue, NoValue, 1, 1, L::Unimplemented, 0 },
                { 113, "PVRTC4_UNORM_SRGB", false, NoValue, NoValue, 1, 1, L::Unimplemented, 0 },
                { 114, "ASTC_4x4_UNORM", true, 16, 4, 4, 4, L::Block, 4 },
                { 115, "ASTC_4x4_UNORM_SRGB", true, 16, 4, 4, 4, L::Block, 4 },
                { 116, "ASTC_5x4_UNORM", true, 16, 4, 5, 4, L::Unimplemented, 0 },
                { 117, "ASTC_5x4_UNORM_SRGB", true, 16, 4, 5, 4, L::Unimplemented, 0 },
                { 118, "ASTC_5x5_UNORM", true, 16, 4, 5, 5, L::Unimplemented, 0 },
                { 119, "ASTC_5x5_UNORM_SRGB", true, 16, 4, 5, 5, L::Unimplemented, 0 },
                { 120, "ASTC_6x5_UNORM", true, 16, 4, 6, 5, L::Unimplemented, 0 },
                { 121, "ASTC_6x5_UNORM_SRGB", true, 16, 4, 6, 5, L::Unimplemented, 0 },
                { 122, "ASTC_6x6_UNORM", true, 16, 4, 6, 6, L::Block, 6 },
                { 123, "ASTC_6x6_UNORM_SRGB", true, 16, 4, 6, 6, L::Block, 6 },
                { 124, "ASTC_8x5_UNORM", true, 16, 4, 8, 5, L::Unimplemented, 0 },
                { 125, "ASTC_8x5_UNORM_SRGB", true, 16, 4, 8, 5, L::Unimplemented, 0 },
                { 126, "ASTC_8x6_UNORM", true, 16, 4, 8, 6, L::Unimplemented, 0 },
                { 127, "ASTC_8x6_UNORM_SRGB", true, 16, 4, 8, 6, L::Unimplemented, 0 },
                { 128, "ASTC_8x8_UNORM", true, 16, 4, 8, 8, L::Block, 8 },
                { 129, "ASTC_8x8_UNORM_SRGB", true, 16, 4, 8, 8, L::Block, 8 },
                { 130, "ASTC_10x5_UNORM", true, 16, 4, 10, 5, L::Unimplemented, 0 },
                { 131, "ASTC_10x5_UNORM_SRGB", true, 16, 4, 10, 5, L::Unimplemented, 0 },
                { 132, "ASTC_10x6_UNORM", true, 16, 4, 10, 6, L::Unimplemented, 0 },
                { 133, "ASTC_10x6_UNORM_SRGB", true, 16, 4, 10, 6, L::Unimplemented, 0 },
                { 134, "ASTC_10x8_UNORM", true, 16, 4, 10, 8, L::Unimplemented, 0 },
                { 135, "ASTC_10x8_UNORM_SRGB", true, 16, 4, 10, 8, L::Unimplemented, 0 },
                { 136, "ASTC_10x10_UNORM", true, 16, 4, 10, 10, L::Block, 10 },
                { 137, "ASTC_10x10_UNORM_SRGB", true, 16, 4, 10, 10, L::Block, 10 },
                { 138, "ASTC_12x10_UNORM", true, 16, 4, 12, 10, L::Unimplemented, 0 },
                { 139, "ASTC_12x10_UNORM_SRGB", true, 16, 4, 12, 10, L::Unimplemented, 0 },
                { 140, "ASTC_12x12_UNORM", true, 16, 4, 12, 12, L::Block, 12 },
                { 141, "ASTC_12x12_UNORM_SRGB", true, 16, 4, 12, 12, L::Block, 12 },
                { 142, "A8B8G8R8_UNORM", true, NoValue, 4, 1, 1, L::Unimplemented, 0 },
                { 143, "A8B8G8R8_UNORM_SRGB", true, NoValue, 4, 1, 1, L::Unimplemented, 0 },
                { 144, "A8B8G8R8_SNORM", true, NoValue, 4, 1, 1, L::Unimplemented, 0 },
                { 145, "R5G6B5_UNORM", false, 2, 3, 1, 1, L::Unimplemented, 0 },
                { 146, "B8G8R8A8_SNORM", true, 4, 4, 1, 1, L::Unimplemented, 0 },
            };

            // Bounds the enum values, gaps included, and so is larger than the number of rows. It
            // sizes the index below and is the limit for the range check in FindFormatInfo.
            constexpr uint32_t FormatCount = static_cast<uint32_t>(Format::Count);

            // Inverts the table: the result is addressed by enum value and holds the row.
            // R8G8_UINT has value 36 but sits in row 35, because value 35 is unassigned.
            constexpr std::array<int16_t, FormatCount> BuildRowIndex()
            {
                std::array<int16_t, FormatCount> index{};
                for (int16_t& entry : index)
                {
                    // Zero cannot mean "no row", since row 0 belongs to Unknown, so unassigned
                    // values are marked with -1.
                    entry = -1;
                }
                for (std::size_t row = 0; row < std::size(s_formats); ++row)
                {
                    // This is evaluated at compile time, so a row whose value lies outside the
                    // array stops the build. Two rows with the same value would not: the later one
                    // would replace the earlier.
                    index[s_formats[row].m_value] = static_cast<int16_t>(row);
                }
                return index;
            }
            // Being constexpr, the index needs no start-up code and can be used during the
            // initialization of other static objects.
            constexpr std::array<int16_t, FormatCount> s_rowIndex = BuildRowIndex();

            // Catches a row added or dropped by accident. The number has to be raised together
            // with a new format, and it does not check that the values are distinct.
            static_assert(std::size(s_formats) == 143, "every assigned format has one row");
        } // namespace

        // Returns null for a value past the end and for one in a gap. Otherwise the pointer leads
        // into the constant table, so it stays valid for the whole run and the caller must not
        // free it.
        const FormatInfo* FindFormatInfo(Format format)
        {
            const uint32_t value = static_cast<uint32_t>(format);
            // The range test has to come first, because the second test reads the array at that
            // position.
            if (value >= FormatCount || s_rowIndex[value] < 0)
            {
                return nullptr;
            }
            return &s_formats[s_rowIndex[value]];
        }
    } // namespace Internal

    namespace
    {
        // Ties a format to its sRGB counterpart. One list serves both directions of conversion, so
        // the two cannot drift apart.
        struct SrgbPair
        {
            Format m_linear;
            Format m_srgb;
        };

        // No format appears twice in a column, so the first match is the sole match in either
        // direction. A format missing from this list is returned unchanged by both conversions.
        constexpr SrgbPair s_srgbPairs[] = {
            { Format::R8G8B8A8_UNORM, Format::R8G8B8A8_UNORM_SRGB },
            { Format::BC1_UNORM, Format::BC1_UNORM_SRGB },
            { Format::BC2_UNORM, Format::BC2_UNORM_SRGB },
            { Format::BC3_UNORM, Format::BC3_UNORM_SRGB },
            { Format::B8G8R8A8_UNORM, Format::B8G8R8A8_UNORM_SRGB },
            { Format::B8G8R8X8_UNORM, Format::B8G8R8X8_UNORM_SRGB },
            { Format::BC7_UNORM, Format::BC7_UNORM_SRGB },
            { Format::ETC2_UNORM, Format::ETC2_UNORM_SRGB },
            { Format::ETC2A_UNORM, Format::ETC2A_UNORM_SRGB },
            { Format::ETC2A1_UNORM, Format::ETC2A1_UNORM_SRGB },
            { Format::ASTC_4x4_UNORM, Format::ASTC_4x4_UNORM_SRGB },
            { Format::ASTC_5x4_UNORM, Format::ASTC_5x4_UNORM_SRGB },
            { Format::ASTC_5x5_UNORM, Format::ASTC_5x5_UNORM_SRGB },
            { Format::ASTC_6x5_UNORM, Format::ASTC_6x5_UNORM_SRGB },
            { Format::ASTC_6x6_UNORM, Format::ASTC_6x6_UNORM_SRGB },
            { Format::ASTC_8x5_UNORM, Format::ASTC_8x5_UNORM_SRGB },
            { Format::ASTC_8x6_UNORM, Format::ASTC_8x6_UNORM_SRGB },
            { Format::ASTC_8x8_UNORM, Format::ASTC_8x8_UNORM_SRGB },
            { Format::ASTC_10x5_UNORM, Format::ASTC_10x5_UNORM_SRGB },
            { Format::ASTC_10x6_UNORM, Format::ASTC_10x6_UNORM_SRGB },
            { Format::ASTC_10x8_UNORM, Format::ASTC_10x8_UNORM_SRGB },
            { Format::ASTC_10x10_UNORM, Format::ASTC_10x10_UNORM_SRGB },
            { Format::ASTC_12x10_UNORM, Format::ASTC_12x10_UNORM_SRGB },
            { Format::ASTC_12x12_UNORM, Format::ASTC_12x12_UNORM_SRGB },
            { Format::A8B8G8R8_UNORM, Format::A8B8G8R8_UNORM_SRGB },
        };

        // Links an image format to the vertex format of the same layout, for conversion both ways.
        struct VertexTwin
        {
            Format m_format;
            Internal::VertexFormat m_vertexFormat;
        };

        // Holds just the formats that can be converted. Adding a vertex format to its enum does
        // not make it convertible until it has a row here.
        constexpr VertexTwin s_vertexTwins[] = {
            { Format::R32G32B32A32_FLOAT, Internal::VertexFormat::R32G32B32A32_FLOAT },
            { Format::R16G16B16A16_FLOAT, Internal::VertexFormat::R16G16B16A16_FLOAT },
            { Format::R32G32B32_FLOAT, Internal::VertexFormat::R32G32B32_FLOAT },
            { Format::R32G32_FLOAT, Internal::VertexFormat::R32G32_FLOAT },
            { Format::R16G16_FLOAT, Internal::VertexFormat::R16G16_FLOAT },
            { Format::R8G8_UNORM, Internal::VertexFormat::R8G8_UNORM },
        };

        // Sizes in bytes, addressed by the numeric value of VertexFormat, so the order must follow
        // that enum. The first entry fills position 0, which GetVertexFormatSize rejects before
        // reading.
        constexpr uint32_t s_vertexFormatSizes[] = { 0, 16, 8, 12, 6, 8, 4, 2, 4, 2, 1, 4, 2, 1 };
        // Stops the build when the enum grows without a size being added, which would otherwise
        // leave a value without an entry. It checks the count, not the order.
        static_assert(std::size(s_vertexFormatSizes) == static_cast<std::size_t>(Internal::VertexFormat::Count));

        // A fixed text instead of null, so the result of ToString can go straight into a message.
        constexpr const char* FormatValueError = "<<Format Value Error>>";
    } // namespace

    // For block-compressed formats this is the size of a block, not of a texel. A 16 by 16 image
    // in BC1_UNORM has 4 by 4 blocks of 8 bytes, which is 128 bytes, so callers have to divide by
    // the dimensions from GetFormatDimensionAlignment first.
    uint32_t GetFormatSize(Format format)
    {
        const Internal::FormatInfo* info = Internal::FindFormatInfo(format);
        // The marker is tested before the cast below, which would otherwise pass it on as an
        // ordinary size. After the assertion the result is 0, so callers that divide by the size
        // must guard against it.
        if (!info || info->m_size == Internal::FormatInfo::NoValue)
        {
            VQ_Assert(false, "Unimplemented format");
            return 0;
        }
        return static_cast<uint32_t>(info->m_size);
    }

    // Counts the components listed in the table, which need not match the bytes: B8G8R8X8_UNORM
    // takes 4 bytes but has 3 components, as the X part is not counted.
    uint32_t GetFormatComponentCount(Format format)
    {
        const Internal::FormatInfo* info = Internal::FindFormatInfo(format);
        // A format can pass the size query and still fail here, as EAC_RG11_UNORM does with its
        // size of 16 and no component count.
        if (!info || info->m_components == Internal::FormatInfo::NoValue)
        {
            VQ_Assert(false, "Unimplemented format");
            return 0;
        }
        return static_cast<uint32_t>(info->m_components);
    }

    const char* ToString(Format format)
    {
        const Internal::FormatInfo* info = Internal::FindFormatInfo(format);
        // A row alone is not enough: PVRTC2_UNORM has a name in the table but is marked as not
        // printable, so it gives the error text. This path does not assert, so it is usable while
        // reporting another failure.
        return info && info->m_printable ? info->m_name : FormatValueError;
    }

    // Width and height must be multiples of these numbers to cover whole blocks: ASTC_10x5_UNORM
    // gives 10 by 5. The depth is 1 throughout, since no row describes a block with depth.
    Size GetFormatDimensionAlignment(Format format)
    {
        const Internal::FormatInfo* info = Internal::FindFormatInfo(format);
        // A format without a row falls back to 1 by 1 by 1 without an assertion, unlike the size
        // and component queries, so the result can be used as a divisor.
        return info ? Size(info->m_blockWidth, info->m_blockHeight, 1) : Size(1, 1, 1);
    }

    // Safe to repeat: an sRGB format is not in the linear column, so it falls through and comes
    // back as it is.
    Format ConvertLinearToSRGB(Format format)
    {
        for (const SrgbPair& pair : s_srgbPairs)
        {
            if (pair.m_linear == format)
            {
                return pair.m_srgb;
            }
        }
        // No counterpart is not an error. R32_FLOAT comes back as R32_FLOAT, and a caller who
        // needs to know whether a conversion took place has to compare the result with the input.
        return format;
    }

    // Reads the same list from the other side, so a listed format converted to sRGB and back ends
    // up where it began.
    Format ConvertSRGBToLinear(Format format)
    {
        for (const SrgbPair& pair : s_srgbPairs)
        {
            if (pair.m_srgb == format)
            {
                return pair.m_linear;
            }
        }
        return format;
    }

    // Decided by a list of cases and not by the format table, so a new depth format must be added
    // here too.
    ImageAspectFlags GetImageAspectFlags(Format format)
    {
        switch (format)
        {
        case Format::D32_FLOAT_S8X24_UINT:
        case Format::D24_UNORM_S8_UINT:
        case Format::D16_UNORM_S8_UINT:
            return ImageAspectFlags::DepthStencil;
        case Format::D32_FLOAT:
        case Format::D16_UNORM:
            return ImageAspectFlags::Depth;
        // Whatever is not listed above counts as color, including Unknown and values without a
        // table row, and no assertion is raised.
        default:
            return ImageAspectFlags::Color;
        }
    }

    // Gives the bytes of a single index, so 36 indices of Uint16 take 72 bytes.
    uint32_t GetIndexFormatSize(Internal::IndexFormat format)
    {
        switch (format)
        {
        case Internal::IndexFormat::Uint16:
            return 2;
        case Internal::IndexFormat::Uint32:
            return 4;
        // Reached by a value outside the two cases, for example one cast from an integer. The
        // result is 0 after the assertion.
        default:
            VQ_Assert(false, "Failed to get size of index format %d", static_cast<int>(format));
            return 0;
        }
    }

    uint32_t GetVertexFormatSize(Internal::VertexFormat format)
    {
        const uint32_t value = static_cast<uint32_t>(format);
        // Position 0 has an entry, but it is refused as a failure instead of being returned as a
        // size of 0. The upper test keeps the read below inside the array: value 4 gives 6, and
        // value 13 is the last one accepted.
        if (value == 0 || value >= std::size(s_vertexFormatSizes))
        {
            VQ_Assert(false, "Failed to get size of vertex format %d", static_cast<int>(value));
            return 0;
        }
        return s_vertexFormatSizes[value];
    }

    // A linear search is enough for six rows. Formats outside the list fail even if they have a
    // table row: R8G8B8A8_UNORM asserts and gives Unknown.
    Internal::VertexFormat ConvertToVertexFormat(Format format)
    {
        for (const VertexTwin& twin : s_vertexTwins)
        {
            if (twin.m_format == format)
            {
                return twin.m_vertexFormat;
            }
        }
        // ToString does not return null, so even an invalid format can be printed here.
        VQ_Assert(false, "Failed to convert format %s to vertex format", ToString(format));
        return Internal::VertexFormat::Unknown;
    }

    // The reverse lookup in the same list. The message prints a number because there is no name
    // lookup for vertex formats here.
    Format ConvertToImageFormat(Internal::VertexFormat format)
    {
        for (const VertexTwin& twin : s_vertexTwins)
        {
            if (twin.m_vertexFormat == format)
            {
                return twin.m_format;
            }
        }
        VQ_Assert(false, "Failed to convert vertex format %d to image format", static_cast<int>(format));
        return Format::Unknown;
    }

    // Registers the format names from the table, so a new row is serializable without a change
    // here. Renaming a row also changes the name under which its value is registered.
    void ReflectFormatEnums(VQ::ReflectContext* context)
    {
        auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serializeContext)
        {
            return;
        }
        auto formatEnum = serializeContext->Enum<Format>();
        for (const Internal::FormatInfo& info : Internal::s_formats)
        {
            // Leaves out Unknown, the row with value 0. The printable flag is not consulted, so
            // names that ToString withholds, such as P208, are registered as well.
            if (info.m_value != 0)
            {
                formatEnum->Value(info.m_name, static_cast<Format>(info.m_value));
            }
        }
        // The combined values DepthStencil and All are registered under names of their own, next
        // to the single aspects.
        serializeContext->Enum<ImageAspectFlags>()
            ->Value("None", ImageAspectFlags::None)
            ->Value("Color", ImageAspectFlags::Color)
            ->Value("Depth", ImageAspectFlags::Depth)
            ->Value("Stencil", ImageAspectFlags::Stencil)
            ->Value("DepthStencil", ImageAspectFlags::DepthStencil)
            ->Value("All", ImageAspectFlags::All);
    }
} // namespace VQ::RHI
