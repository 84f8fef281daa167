/*
 * Checks the answers of the format queries: size in bytes, component count, name, block alignment,
 * image aspect, sRGB twin, vertex and index conversions, and enum registration. The fixture's
 * m_trace gathers the reports the queries raise, so a test can check a fallback answer together
 * with the assert that goes with it. Reports pile up until Clear is called, so the order of calls,
 * checks and clears inside a test decides what an expected list holds.
 */
#include <Lumora/RHI.Reflect/Format.h>

#include "ReflectedRecordTest.h"

#include <string>

namespace
{
    using VQ::RHI::Format;
    using VQ::RHI::Size;

    // Adds nothing of its own: it names the suite and inherits the trace, the serialize context
    // and the enum lookup.
    class FormatTest : public RhiTest::ReflectedRecordTest
    {
    };

    TEST_F(FormatTest, AnswersSizeComponentsNameAndBlockPerFormat)
    {
        struct Case
        {
            Format m_format;
            // For the block-compressed rows this counts a whole block, not a texel: BC1_UNORM
            // takes 8 bytes for 4x4 texels, half a byte per texel, and ASTC_12x12 takes 16 bytes
            // for 144.
            uint32_t m_size;
            uint32_t m_components;
            const char* m_name;
            Size m_block;
        };
        const Case cases[] = {
            { Format::R32G32B32A32_FLOAT, 16, 4, "R32G32B32A32_FLOAT", Size(1, 1, 1) },
            { Format::D32_FLOAT_S8X24_UINT, 8, 3, "D32_FLOAT_S8X24_UINT", Size(1, 1, 1) },
            { Format::R8G8_B8G8_UNORM, 4, 3, "R8G8_B8G8_UNORM", Size(2, 2, 1) },
            { Format::BC1_UNORM, 8, 4, "BC1_UNORM", Size(4, 4, 1) },
            { Format::BC7_UNORM_SRGB, 16, 4, "BC7_UNORM_SRGB", Size(4, 4, 1) },
            { Format::NV12, 12, 3, "NV12", Size(2, 2, 1) },
            { Format::NV11, 12, 3, "NV11", Size(1, 1, 1) },
            { Format::ETC2A1_UNORM, 8, 4, "ETC2A1_UNORM", Size(4, 4, 1) },
            { Format::ASTC_10x5_UNORM, 16, 4, "ASTC_10x5_UNORM", Size(10, 5, 1) },
            { Format::ASTC_12x12_UNORM_SRGB, 16, 4, "ASTC_12x12_UNORM_SRGB", Size(12, 12, 1) },
            { Format::R5G6B5_UNORM, 2, 3, "<<Format Value Error>>", Size(1, 1, 1) },
            { Format::B8G8R8A8_SNORM, 4, 4, "B8G8R8A8_SNORM", Size(1, 1, 1) },
            { Format::Unknown, 0, 0, "Unknown", Size(1, 1, 1) },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            EXPECT_EQ(VQ::RHI::GetFormatSize(c.m_format), c.m_size);
            EXPECT_EQ(VQ::RHI::GetFormatComponentCount(c.m_format), c.m_components);
            EXPECT_STREQ(VQ::RHI::ToString(c.m_format), c.m_name);
            EXPECT_EQ(VQ::RHI::GetFormatDimensionAlignment(c.m_format), c.m_block);
        }
        // The trace is not cleared in this test, so this covers the queries of every row at once.
        EXPECT_TRUE(m_trace.Reports().empty()) << "implemented formats and Unknown answer without a report";
    }

    // Support is kept per question, not per format: A8B8G8R8_UNORM has 4 components but no size,
    // while EAC_R11_UNORM has a size of 8 but no component count.
    TEST_F(FormatTest, UnimplementedQuestionsReportAndAnswerZero)
    {
        EXPECT_EQ(VQ::RHI::GetFormatSize(Format::A8B8G8R8_UNORM), 0u);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Unimplemented format" });
        EXPECT_EQ(VQ::RHI::GetFormatComponentCount(Format::A8B8G8R8_UNORM), 4u);

        m_trace.Clear();
        EXPECT_EQ(VQ::RHI::GetFormatSize(Format::EAC_R11_UNORM), 8u);
        EXPECT_EQ(VQ::RHI::GetFormatComponentCount(Format::EAC_R11_UNORM), 0u);
        EXPECT_STREQ(VQ::RHI::ToString(Format::EAC_R11_UNORM), "<<Format Value Error>>");
        // Two of the three calls fall back but one report is expected: a missing name is answered
        // with the error text and no assert.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Unimplemented format" });

        // Unassigned values and values past the end are no format at all.
        m_trace.Clear();
        // 35, 46, 67 and 92 are gaps inside the numbering, 147 is the first number after the last
        // format, and 1000 lies far beyond.
        for (uint32_t value : { 35u, 46u, 67u, 92u, 147u, 1000u })
        {
            const Format format = static_cast<Format>(value);
            EXPECT_EQ(VQ::RHI::GetFormatSize(format), 0u) << value;
            EXPECT_EQ(VQ::RHI::GetFormatComponentCount(format), 0u) << value;
            EXPECT_STREQ(VQ::RHI::ToString(format), "<<Format Value Error>>") << value;
            EXPECT_EQ(VQ::RHI::GetFormatDimensionAlignment(format), Size(1, 1, 1)) << value;
            EXPECT_EQ(VQ::RHI::GetImageAspectFlags(format), VQ::RHI::ImageAspectFlags::Color) << value;
        }
        // Six values with two reports each: size and component count assert, while name, block
        // alignment and aspect fall back silently.
        EXPECT_EQ(m_trace.Asserts().size(), 12u);
    }

    // A format without a twin comes back unchanged, as does one already on the wanted side, so a
    // caller can convert without asking first.
    TEST_F(FormatTest, SrgbTwinsConvertBothWays)
    {
        EXPECT_EQ(VQ::RHI::ConvertLinearToSRGB(Format::A8B8G8R8_UNORM), Format::A8B8G8R8_UNORM_SRGB);
        EXPECT_EQ(VQ::RHI::ConvertLinearToSRGB(Format::ASTC_8x6_UNORM), Format::ASTC_8x6_UNORM_SRGB);
        EXPECT_EQ(VQ::RHI::ConvertLinearToSRGB(Format::BC4_UNORM), Format::BC4_UNORM);
        EXPECT_EQ(VQ::RHI::ConvertSRGBToLinear(Format::R8G8B8A8_UNORM), Format::R8G8B8A8_UNORM);
        int pairs = 0;
        for (uint32_t value = 0; value < 147; ++value)
        {
            const Format format = static_cast<Format>(value);
            const Format srgb = VQ::RHI::ConvertLinearToSRGB(format);
            // Converting twice must equal converting once. This also keeps an sRGB format from
            // being counted as a second pair when the loop reaches its own number.
            EXPECT_EQ(VQ::RHI::ConvertLinearToSRGB(srgb), srgb) << value;
            if (srgb != format)
            {
                ++pairs;
                // The way back must reach the same linear format, so two linear formats cannot
                // share a twin: the check would fail for one of them.
                EXPECT_EQ(VQ::RHI::ConvertSRGBToLinear(srgb), format) << value;
            }
        }
        EXPECT_EQ(pairs, 25);
    }

    TEST_F(FormatTest, AspectsOfDepthAndStencilFormats)
    {
        using VQ::RHI::ImageAspectFlags;
        EXPECT_EQ(VQ::RHI::GetImageAspectFlags(Format::D16_UNORM_S8_UINT), ImageAspectFlags::DepthStencil);
        EXPECT_EQ(VQ::RHI::GetImageAspectFlags(Format::D24_UNORM_S8_UINT), ImageAspectFlags::DepthStencil);
        EXPECT_EQ(VQ::RHI::GetImageAspectFlags(Format::D32_FLOAT), ImageAspectFlags::Depth);
        EXPECT_EQ(VQ::RHI::GetImageAspectFlags(Format::D16_UNORM), ImageAspectFlags::Depth);
        // Color is also the answer for Unknown, so getting Color does not show that a format is a
        // real one.
        EXPECT_EQ(VQ::RHI::GetImageAspectFlags(Format::Unknown), ImageAspectFlags::Color);
        EXPECT_EQ(VQ::RHI::GetImageAspectFlags(Format::R32_FLOAT), ImageAspectFlags::Color);
    }

    TEST_F(FormatTest, IndexAndVertexFormats)
    {
        using VQ::RHI::Internal::IndexFormat;
        using VQ::RHI::Internal::VertexFormat;
        EXPECT_EQ(VQ::RHI::GetIndexFormatSize(IndexFormat::Uint16), 2u);
        EXPECT_EQ(VQ::RHI::GetIndexFormatSize(IndexFormat::Uint32), 4u);
        EXPECT_EQ(VQ::RHI::GetIndexFormatSize(IndexFormat::Unknown), 0u);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Failed to get size of index format 0" });

        // Entry i belongs to vertex format i + 1, as the loop starts at 1: format 7 takes
        // sizes[6], 2 bytes.
        const uint32_t sizes[] = { 16, 8, 12, 6, 8, 4, 2, 4, 2, 1, 4, 2, 1 };
        for (uint32_t value = 1; value <= 13; ++value)
        {
            EXPECT_EQ(VQ::RHI::GetVertexFormatSize(static_cast<VertexFormat>(value)), sizes[value - 1]) << value;
        }
        m_trace.Clear();
        EXPECT_EQ(VQ::RHI::GetVertexFormatSize(static_cast<VertexFormat>(14)), 0u);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Failed to get size of vertex format 14" });

        EXPECT_EQ(VQ::RHI::ConvertToImageFormat(VQ::RHI::ConvertToVertexFormat(Format::R16G16_FLOAT)), Format::R16G16_FLOAT);
        EXPECT_EQ(static_cast<uint32_t>(VQ::RHI::ConvertToVertexFormat(Format::R8G8_UNORM)), 7u);
        m_trace.Clear();
        // Vertex format 4 has a size, 6 bytes in the table above, yet no image format: a known
        // size does not imply a conversion.
        EXPECT_EQ(VQ::RHI::ConvertToImageFormat(static_cast<VertexFormat>(4)), Format::Unknown);
        EXPECT_EQ(VQ::RHI::ConvertToVertexFormat(Format::BC1_UNORM), VertexFormat::Unknown);
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Failed to convert vertex format 4 to image format",
                                         "Failed to convert format BC1_UNORM to vertex format" }));
    }

    TEST_F(FormatTest, EnumsAreRegisteredWithEveryNamedFormat)
    {
        VQ::RHI::ReflectFormatEnums(&m_serialize);
        const VQ::Serialize::ClassData* format = m_serialize.FindClassData(VQ::Uuid::CreateString("{92CC7BFB-4F2B-45F9-A951-B4EBBCD485B8}"));
        ASSERT_NE(format, nullptr);
        EXPECT_STREQ(format->m_name, "Format");
        const auto values = EnumValues(VQ::VqTypeInfo<Format>::Uuid());
        // Numbers 1 to 146 less the four gaps 35, 46, 67 and 92 make 142. Adding a format changes
        // this count, and the last entry below if it is appended.
        ASSERT_EQ(values.size(), 142u) << "every assigned format but Unknown";
        EXPECT_EQ(values.front(), (std::pair<std::string, VQ::u64>{ "R32G32B32A32_FLOAT", 1 }));
        EXPECT_EQ(values.back(), (std::pair<std::string, VQ::u64>{ "B8G8R8A8_SNORM", 146 }));
        ASSERT_NE(m_serialize.FindClassData(VQ::Uuid::CreateString("{7C44319C-696A-4C86-AF31-955391DC7ABB}")), nullptr);
    }
} // namespace

namespace
{
    // Values read from outside (a stored image or buffer descriptor) can be anything the 32 bits hold: each answer
    // for a value past the table is the stated fallback, with the stated report and nothing read past a table.
    TEST_F(FormatTest, ValuesAtTheLimitsOfTheirBitsGetTheFallbackAnswers)
    {
        using namespace VQ::RHI;
        // 147 is the first value past the table. 0x7FFFFFFF and 0x80000000 sit on both sides of
        // the sign bit: a bounds check made on signed 32-bit numbers would take the latter for a
        // negative value and let it pass an upper limit.
        for (const uint32_t value : { 147u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu })
        {
            SCOPED_TRACE(value);
            const auto format = static_cast<Format>(value);
            m_trace.Clear();
            EXPECT_EQ(GetFormatSize(format), 0u);
            EXPECT_EQ(GetFormatComponentCount(format), 0u);
            EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Unimplemented format", "Unimplemented format" }));
            EXPECT_STREQ(ToString(format), "<<Format Value Error>>");
            const Size block = GetFormatDimensionAlignment(format);
            EXPECT_EQ(block.m_width, 1u);
            EXPECT_EQ(block.m_height, 1u);
            EXPECT_EQ(block.m_depth, 1u);
            EXPECT_EQ(ConvertLinearToSRGB(format), format);
            EXPECT_EQ(ConvertSRGBToLinear(format), format);
            EXPECT_EQ(GetImageAspectFlags(format), ImageAspectFlags::Color);
            m_trace.Clear();
            EXPECT_EQ(ConvertToVertexFormat(format), Internal::VertexFormat::Unknown);
            // The message is built with the format's name, so the error text of ToString stands in
            // its place.
            EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Failed to convert format <<Format Value Error>> to vertex format" }));
            m_trace.Clear();
            EXPECT_EQ(GetVertexFormatSize(static_cast<Internal::VertexFormat>(value)), 0u);
            EXPECT_EQ(GetIndexFormatSize(static_cast<Internal::IndexFormat>(value)), 0u);
            EXPECT_EQ(ConvertToImageFormat(static_cast<Internal::VertexFormat>(value)), Format::Unknown);
            EXPECT_EQ(m_trace.Asserts().size(), 3u);
        }
    }
} // namespace
