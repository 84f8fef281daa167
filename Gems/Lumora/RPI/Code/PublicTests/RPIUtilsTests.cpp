/*
 * Checks how single pixels are read out of raw image bytes, out of BC1 and BC4 blocks, and out of
 * a streaming image asset. Small helpers build a descriptor and the matching bytes by hand, a read
 * is made through them, and the result is compared with a value worked out from the format. The
 * recorded trace is the second half of most checks: a format that cannot be read as the requested
 * type must report itself, while a read outside the image or its bytes must give zero silently.
 * The asset tests build a real one-mip image first and then read it singly or by rectangle through
 * a callback.
 */
#include <Tests/RPI/ProductAssetFixture.h>

#include <Lumora/RPI.Public/RPIUtils.h>
#include <Lumora/RPI.Reflect/Image/ImageMipChainAssetCreator.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAssetCreator.h>

#include <cstring>
#include <tuple>
#include <vector>

namespace RpiTest
{
    namespace
    {
        using VQ::RHI::Format;

        // Width and height are in pixels for block formats too, so a 4 by 4 BC1 descriptor
        // describes one 8-byte block.
        VQ::RHI::ImageDescriptor Descriptor(uint32_t width, uint32_t height, Format format)
        {
            return VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::ShaderRead, width, height, format);
        }

        // Lays the values out in the host's byte order. T must be named at the call, since it
        // fixes the width of each element: Bytes<uint16_t>({ 0x3C00 }) gives the two bytes 00 3C
        // on a little-endian machine, while a deduced int would give four.
        template<typename T>
        std::vector<uint8_t> Bytes(std::initializer_list<T> values)
        {
            std::vector<uint8_t> bytes(values.size() * sizeof(T));
            std::memcpy(bytes.data(), values.begin(), bytes.size());
            return bytes;
        }

        // The tolerance is absolute. At 1e-4 it is far finer than one 8-bit step (1 / 255, about
        // 0.0039), yet lets expected values be written with five digits.
        void ExpectColor(const VQ::Color& actual, float r, float g, float b, float a, const std::string& what)
        {
            EXPECT_NEAR(actual.GetR(), r, 1e-4f) << what;
            EXPECT_NEAR(actual.GetG(), g, 1e-4f) << what;
            EXPECT_NEAR(actual.GetB(), b, 1e-4f) << what;
            EXPECT_NEAR(actual.GetA(), a, 1e-4f) << what;
        }

        //! A BC1 block from its two 5:6:5 colours and one selector for all sixteen texels.
        std::vector<uint8_t> Bc1(uint16_t color0, uint16_t color1, uint8_t selector)
        {
            // Multiplying by 0x55 repeats the two-bit selector in all four positions of a byte: 2
            // becomes 0xAA, 3 becomes 0xFF. The selector must stay within 0 to 3, or it would
            // spill into its neighbour's bits.
            const uint8_t selectors = static_cast<uint8_t>(selector * 0x55);
            // Both colours are stored low byte first, ahead of the four selector bytes, so 0xF800
            // becomes 00 F8.
            return { static_cast<uint8_t>(color0), static_cast<uint8_t>(color0 >> 8), static_cast<uint8_t>(color1),
                     static_cast<uint8_t>(color1 >> 8), selectors, selectors, selectors, selectors };
        }

        //! A BC4 block with every texel's 3-bit code given.
        BC4Block Bc4(uint8_t red0, uint8_t red1, const std::array<uint8_t, 16>& codes)
        {
            // The block is assembled as one 64-bit number: the two end values fill bits 0 to 15,
            // and sixteen 3-bit codes fill the other 48.
            uint64_t bits = static_cast<uint64_t>(red0) | (static_cast<uint64_t>(red1) << 8);
            for (std::size_t i = 0; i < 16; ++i)
            {
                // The cast must come before the shift, because the last code is shifted by 16 + 3
                // * 15 = 61 bits, more than a 32-bit value allows. The mask keeps a code above 7
                // from changing the next texel.
                bits |= static_cast<uint64_t>(codes[i] & 7u) << (16 + 3 * i);
            }
            BC4Block block;
            // The copy puts the number's low byte first only on a little-endian host, which is
            // what places red0 in byte 0.
            std::memcpy(&block, &bits, sizeof(block));
            return block;
        }
    } // namespace

    class ImageDataPixelTest : public ::testing::Test
    {
    protected:
        // GoogleTest builds a new fixture object for every test, so asserts recorded by one test
        // do not count in the next.
        VqTest::RecordingTrace m_trace;
    };

    // Walks every enum value below Count, including values that have no name. The total guards
    // against a format silently joining or leaving the readable set, so a deliberate change to
    // that set has to change this number as well.
    TEST_F(ImageDataPixelTest, SupportedFormatsAreExactlyTheFiftyOneReadableOnes)
    {
        int supported = 0;
        for (uint32_t value = 0; value < static_cast<uint32_t>(Format::Count); ++value)
        {
            supported += IsImageDataPixelAPISupported(static_cast<Format>(value)) ? 1 : 0;
        }
        EXPECT_EQ(supported, 51);
        EXPECT_FALSE(IsImageDataPixelAPISupported(Format::Unknown));
        EXPECT_FALSE(IsImageDataPixelAPISupported(Format::R10G10B10A2_UNORM));
        EXPECT_FALSE(IsImageDataPixelAPISupported(Format::BC4_SNORM));
        EXPECT_FALSE(IsImageDataPixelAPISupported(Format::D24_UNORM_S8_UINT));
        // 35 and 46 are reached by cast because they have no enumerator here. The colour table
        // below reads them as a two-channel and a one-channel sRGB format.
        EXPECT_TRUE(IsImageDataPixelAPISupported(static_cast<Format>(35)));
        EXPECT_TRUE(IsImageDataPixelAPISupported(static_cast<Format>(46)));
        EXPECT_TRUE(IsImageDataPixelAPISupported(Format::A8B8G8R8_SNORM));
        EXPECT_FALSE(IsImageDataPixelAPISupported(Format::R5G6B5_UNORM));
    }

    // Each row is one pixel, so only decoding is tested and not addressing. Channels a format
    // lacks read as 0, except alpha, which reads as 1; the alpha-only format is the reverse case,
    // with black colour and its stored alpha.
    TEST_F(ImageDataPixelTest, ColourReadsNormaliseEachFormatAsStored)
    {
        struct Case
        {
            const char* m_name;
            Format m_format;
            std::vector<uint8_t> m_bytes;
            float m_r, m_g, m_b, m_a;
        };
        // The linear value of sRGB byte 128: 128 / 255 = 0.50196, and ((0.50196 + 0.055) / 1.055)
        // ^ 2.4 = 0.21586.
        const float srgb128 = 0.21586f;
        // Signed normalised bytes are divided by 127 and clamped, so 0x80 (-128) and 0x81 (-127)
        // both read as -1. For A8B8G8R8 the last byte is red and the first is alpha: { 51, 0, 255,
        // 102 } gives red 102 / 255 = 0.4 and alpha 51 / 255 = 0.2. The sRGB curve is applied to
        // alpha as well. Among the half floats, 0x0001 is the smallest subnormal, 2 ^ -24, and
        // 0x4248 is 2 * (1 + 584 / 1024) = 3.140625.
        const std::vector<Case> cases = {
            { "rgba8", Format::R8G8B8A8_UNORM, { 255, 0, 128, 255 }, 1.0f, 0.0f, 0.50196f, 1.0f },
            { "rgba8 srgb, alpha too", Format::R8G8B8A8_UNORM_SRGB, { 128, 0, 255, 128 }, srgb128, 0.0f, 1.0f, srgb128 },
            { "rgba8 snorm", Format::R8G8B8A8_SNORM, { 0x80, 0x81, 0, 127 }, -1.0f, -1.0f, 0.0f, 1.0f },
            { "abgr8 reversed", Format::A8B8G8R8_UNORM, { 51, 0, 255, 102 }, 0.4f, 1.0f, 0.0f, 0.2f },
            { "abgr8 srgb", Format::A8B8G8R8_UNORM_SRGB, { 255, 0, 0, 128 }, srgb128, 0.0f, 0.0f, 1.0f },
            { "abgr8 snorm", Format::A8B8G8R8_SNORM, { 127, 0, 0, 0x81 }, -1.0f, 0.0f, 0.0f, 1.0f },
            { "alpha only", Format::A8_UNORM, { 51 }, 0.0f, 0.0f, 0.0f, 0.2f },
            { "rg8", Format::R8G8_UNORM, { 255, 51 }, 1.0f, 0.2f, 0.0f, 1.0f },
            { "unnamed two-channel srgb", static_cast<Format>(35), { 128, 255 }, srgb128, 1.0f, 0.0f, 1.0f },
            { "unnamed one-channel srgb", static_cast<Format>(46), { 128 }, srgb128, 0.0f, 0.0f, 1.0f },
            { "r8 snorm", Format::R8_SNORM, { 127 }, 1.0f, 0.0f, 0.0f, 1.0f },
            { "r16 snorm clamps -32768", Format::R16_SNORM, Bytes<int16_t>({ -32768 }), -1.0f, 0.0f, 0.0f, 1.0f },
            { "rg16 snorm", Format::R16G16_SNORM, Bytes<int16_t>({ 32767, 0 }), 1.0f, 0.0f, 0.0f, 1.0f },
            { "d16", Format::D16_UNORM, Bytes<uint16_t>({ 65535 }), 1.0f, 0.0f, 0.0f, 1.0f },
            { "rgba16", Format::R16G16B16A16_UNORM, Bytes<uint16_t>({ 0, 65535, 0, 65535 }), 0.0f, 1.0f, 0.0f, 1.0f },
            { "half floats", Format::R16G16B16A16_FLOAT, Bytes<uint16_t>({ 0x3C00, 0xC000, 0x3800, 0x0001 }), 1.0f, -2.0f, 0.5f, 5.96046e-8f },
            { "half r", Format::R16_FLOAT, Bytes<uint16_t>({ 0x4248 }), 3.140625f, 0.0f, 0.0f, 1.0f },
            { "rg32", Format::R32G32_FLOAT, Bytes<float>({ 7.5f, -1.0f }), 7.5f, -1.0f, 0.0f, 1.0f },
            { "rgb32", Format::R32G32B32_FLOAT, Bytes<float>({ 1.0f, 2.0f, 3.0f }), 1.0f, 2.0f, 3.0f, 1.0f },
            { "d32", Format::D32_FLOAT, Bytes<float>({ 0.25f }), 0.25f, 0.0f, 0.0f, 1.0f },
        };
        for (const Case& c : cases)
        {
            const VQ::Color color = GetImageDataPixelValue<VQ::Color>(c.m_bytes, Descriptor(1, 1, c.m_format), 0, 0);
            ExpectColor(color, c.m_r, c.m_g, c.m_b, c.m_a, c.m_name);
        }
        // None of these formats may report itself as unsupported, even if its value came out
        // right.
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(ImageDataPixelTest, PixelsAreFoundRowByRowAndComponentsInMemoryOrder)
    {
        // A 3 by 2 RG16 image: pixel (x, y) holds x + 10 y and 100 + x + 10 y.
        std::vector<uint16_t> values;
        // The values are chosen so that a wrong row length, a swapped x and y or a wrong component
        // each gives a different number.
        for (uint16_t y = 0; y < 2; ++y)
        {
            for (uint16_t x = 0; x < 3; ++x)
            {
                values.push_back(static_cast<uint16_t>(x + 10 * y));
                values.push_back(static_cast<uint16_t>(100 + x + 10 * y));
            }
        }
        std::vector<uint8_t> bytes(values.size() * 2);
        std::memcpy(bytes.data(), values.data(), bytes.size());
        const auto descriptor = Descriptor(3, 2, Format::R16G16_UNORM);
        // Pixel (2, 1) has index 1 * 3 + 2 = 5, so its first component is value number 10 in the
        // buffer, which holds 2 + 10 = 12.
        EXPECT_FLOAT_EQ(GetImageDataPixelValue<float>(bytes, descriptor, 2, 1, 0), 12.0f / 65535.0f);
        EXPECT_FLOAT_EQ(GetImageDataPixelValue<float>(bytes, descriptor, 2, 1, 1), 112.0f / 65535.0f);
        EXPECT_FLOAT_EQ(GetImageDataPixelValue<float>(bytes, descriptor, 0, 1, 1), 110.0f / 65535.0f);

        // A8B8G8R8 float reads take the byte in memory order, without the colour read's reversal.
        const std::vector<uint8_t> abgr = { 51, 0, 255, 102 };
        // Component 0 is the byte 51, so the result is 51 / 255 = 0.2; a colour read of the same
        // bytes returns that value as alpha.
        EXPECT_FLOAT_EQ(GetImageDataPixelValue<float>(abgr, Descriptor(1, 1, Format::A8B8G8R8_UNORM), 0, 0, 0), 0.2f);
        const std::vector<uint8_t> rgba = { 255, 0, 128, 255 };
        EXPECT_NEAR(GetImageDataPixelValue<float>(rgba, Descriptor(1, 1, Format::R8G8B8A8_UNORM), 0, 0, 2), 0.50196f, 1e-5f);
        const std::vector<uint8_t> srgb = { 0, 128 };
        // Only the requested component has to lie inside the data: two bytes are given for an
        // image that would need eight, and component 1 at offset 1 is still read.
        EXPECT_NEAR(GetImageDataPixelValue<float>(srgb, Descriptor(2, 1, Format::R8G8B8A8_UNORM_SRGB), 0, 0, 1), 0.21586f, 1e-5f);
    }

    TEST_F(ImageDataPixelTest, IntegerReadsGiveTheStoredValueAtEveryWidth)
    {
        struct Case
        {
            Format m_format;
            std::vector<uint8_t> m_bytes;
            uint32_t m_component;
            // 64 bits hold both the largest unsigned value, 0xFFFFFFFF, and the negative ones, so
            // one field serves both kinds of read.
            int64_t m_expected;
            // Selects the type of the read, since an integer format is read through the type of
            // its own signedness.
            bool m_signed;
        };
        // The signed rows include each width's lowest value on purpose: unlike the normalised
        // formats, R16_SINT must return -32768 itself and not clamp it to -32767.
        const std::vector<Case> cases = {
            { Format::R32_UINT, Bytes<uint32_t>({ 1000 }), 0, 1000, false },
            { Format::R32G32B32A32_UINT, Bytes<uint32_t>({ 1, 2, 3, 0xFFFFFFFFu }), 3, 0xFFFFFFFFu, false },
            // Narrower integers are widened, not divided by their maximum (which left only 0 or 1, or 0 to 2).
            { Format::R16_UINT, Bytes<uint16_t>({ 65535 }), 0, 65535, false },
            { Format::R16_UINT, Bytes<uint16_t>({ 1000 }), 0, 1000, false },
            { Format::R8G8_UINT, { 7, 255 }, 1, 255, false },
            { Format::R8_UINT, { 254 }, 0, 254, false },
            { Format::R32G32_SINT, Bytes<int32_t>({ 5, -123456 }), 1, -123456, true },
            { Format::R16_SINT, Bytes<int16_t>({ -32768 }), 0, -32768, true },
            { Format::R16_SINT, Bytes<int16_t>({ -32767 }), 0, -32767, true },
            { Format::R16G16_SINT, Bytes<int16_t>({ 0, 32766 }), 1, 32766, true },
            { Format::R8_SINT, { 0xFF }, 0, -1, true },
            { Format::R8G8B8A8_SINT, { 0, 0, 127, 0 }, 2, 127, true },
            { Format::R8G8B8A8_SINT, { 0, 0, 0, 0x80 }, 3, -128, true },
        };
        for (const Case& c : cases)
        {
            const auto descriptor = Descriptor(1, 1, c.m_format);
            // Each branch widens to int64_t before the two meet. With int32_t and uint32_t left as
            // they are, the conditional would turn both into uint32_t, and -1 would compare as
            // 4294967295.
            const int64_t actual = c.m_signed ? int64_t{ GetImageDataPixelValue<int32_t>(c.m_bytes, descriptor, 0, 0, c.m_component) }
                                              : int64_t{ GetImageDataPixelValue<uint32_t>(c.m_bytes, descriptor, 0, 0, c.m_component) };
            EXPECT_EQ(actual, c.m_expected) << VQ::RHI::ToString(c.m_format) << " component " << c.m_component;
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // Support depends on the requested type as well as on the format: R32_UINT is readable as
    // uint32_t but is refused for float, and R32_FLOAT is refused for int32_t.
    TEST_F(ImageDataPixelTest, UnsupportedFormatsAreReportedAndReadAsZero)
    {
        // All bits are set, so a zero result must come from the refusal and not from the data.
        const std::vector<uint8_t> bytes(16, 0xFF);
        ExpectColor(GetImageDataPixelValue<VQ::Color>(bytes, Descriptor(1, 1, Format::R10G10B10A2_UNORM), 0, 0), 0, 0, 0, 0, "colour");
        EXPECT_TRUE(m_trace.Saw("Unsupported pixel format: R10G10B10A2_UNORM"));
        EXPECT_EQ(GetImageDataPixelValue<float>(bytes, Descriptor(1, 1, Format::R32_UINT), 0, 0), 0.0f);
        EXPECT_TRUE(m_trace.Saw("Unsupported pixel format: R32_UINT"));
        EXPECT_EQ(GetImageDataPixelValue<uint32_t>(bytes, Descriptor(4, 4, Format::BC1_UNORM), 0, 0), 0u);
        EXPECT_TRUE(m_trace.Saw("Unsupported pixel format: BC1_UNORM"));
        EXPECT_EQ(GetImageDataPixelValue<int32_t>(bytes, Descriptor(1, 1, Format::R32_FLOAT), 0, 0), 0);
        EXPECT_TRUE(m_trace.Saw("Unsupported pixel format: R32_FLOAT"));
        EXPECT_EQ(GetImageDataPixelValue<float>(bytes, Descriptor(4, 4, Format::BC4_SNORM), 0, 0), 0.0f);
        EXPECT_TRUE(m_trace.Saw("Unsupported pixel format: BC4_SNORM"));
        // Five refused reads must leave exactly five asserts, one for each.
        EXPECT_EQ(m_trace.Asserts().size(), 5u);
    }

    // When color0 is greater than color1 as a number, selectors 2 and 3 are the one-third blends.
    // Otherwise selector 2 is the half-way blend and selector 3 is transparent black.
    TEST_F(ImageDataPixelTest, Bc1TexelsInterpolateInThirdsOrHalvesByTheEndColoursOrder)
    {
        struct Case
        {
            uint16_t m_color0, m_color1;
            uint8_t m_selector;
            float m_r, m_g, m_b, m_a;
        };
        // 0xF800 is full red and 0x001F full blue. Red first gives selector 2 as 2/3 red plus 1/3
        // blue; the same colours swapped give half of each. Equal colours (0x07E0 twice) are not
        // "greater", so selector 3 is transparent there too. 0x0020 sets the lowest of green's six
        // bits, hence 1 / 63.
        const Case cases[] = {
            { 0xF800, 0x001F, 0, 1, 0, 0, 1 },
            { 0xF800, 0x001F, 1, 0, 0, 1, 1 },
            { 0xF800, 0x001F, 2, 2.0f / 3.0f, 0, 1.0f / 3.0f, 1 },
            { 0xF800, 0x001F, 3, 1.0f / 3.0f, 0, 2.0f / 3.0f, 1 },
            { 0x001F, 0xF800, 2, 0.5f, 0, 0.5f, 1 },
            { 0x001F, 0xF800, 3, 0, 0, 0, 0 },
            { 0x07E0, 0x07E0, 3, 0, 0, 0, 0 },
            { 0x0020, 0x0000, 0, 0, 1.0f / 63.0f, 0, 1 },
        };
        for (const Case& c : cases)
        {
            const std::vector<uint8_t> bytes = Bc1(c.m_color0, c.m_color1, c.m_selector);
            // The block refers straight into the vector's memory, so the vector has to outlive it.
            const auto& block = *reinterpret_cast<const BC1Block*>(bytes.data());
            // The first texel, the last of the second selector byte and the last of the block, so
            // positions at both ends of a byte are covered.
            for (std::size_t texel : { 0u, 7u, 15u })
            {
                ExpectColor(block.GetBlockColor(texel), c.m_r, c.m_g, c.m_b, c.m_a,
                            "selector " + std::to_string(c.m_selector) + " texel " + std::to_string(texel));
            }
        }
        // Selectors are two bits per texel, four texels per byte, low bits first.
        std::vector<uint8_t> mixed = Bc1(0xF800, 0x001F, 0);
        // Bytes 0 to 3 hold the colours, so the selectors for texels 0 to 3 are in byte 4 and
        // those for texels 12 to 15 in byte 7.
        mixed[4] = 0b11100100; // texels 0..3: selectors 0, 1, 2, 3
        mixed[7] = 0b01000000; // texel 15: selector 1
        const auto& block = *reinterpret_cast<const BC1Block*>(mixed.data());
        ExpectColor(block.GetBlockColor(1), 0, 0, 1, 1, "texel 1");
        ExpectColor(block.GetBlockColor(3), 1.0f / 3.0f, 0, 2.0f / 3.0f, 1, "texel 3");
        // Texel 14 occupies the two bits just below texel 15's and keeps selector 0, so it must
        // stay red while its neighbour turns blue.
        ExpectColor(block.GetBlockColor(14), 1, 0, 0, 1, "texel 14");
        ExpectColor(block.GetBlockColor(15), 0, 0, 1, 1, "texel 15");
        EXPECT_TRUE(m_trace.Asserts().empty());
        // An index past 15 is reported but still yields a colour, taken modulo 16: 17 reads texel
        // 1. This has to follow the check for an empty trace, since it adds an assert.
        ExpectColor(block.GetBlockColor(17), 0, 0, 1, 1, "index 17 reads texel 1");
        EXPECT_TRUE(m_trace.Saw("Unsupported pixel index for BC1: 17"));
    }

    // The order of the end values picks the mode: red0 greater than red1 gives six blends in
    // sevenths, otherwise there are four blends in fifths and codes 6 and 7 mean 0 and 1. The
    // expected alpha is 1 for codes 0 and 1, while the other codes repeat their value in all four
    // channels.
    TEST_F(ImageDataPixelTest, Bc4TexelsUseSevenStepsOrFiveStepsWithBlackAndWhite)
    {
        std::array<uint8_t, 16> codes{};
        for (std::size_t i = 0; i < 16; ++i)
        {
            // Each code appears twice, on texels i and i + 8, which is why texel 15 carries code
            // 7.
            codes[i] = static_cast<uint8_t>(i % 8);
        }
        const BC4Block five = Bc4(0, 255, codes);
        ExpectColor(five.GetBlockColor(0), 0, 0, 0, 1, "code 0");
        ExpectColor(five.GetBlockColor(1), 1, 1, 1, 1, "code 1");
        // Code 2 is one step from red0 towards red1: (4 * 0 + 1 * 1) / 5 = 0.2. Code 5 is four
        // steps, 0.8.
        ExpectColor(five.GetBlockColor(2), 0.2f, 0.2f, 0.2f, 0.2f, "code 2");
        ExpectColor(five.GetBlockColor(5), 0.8f, 0.8f, 0.8f, 0.8f, "code 5");
        ExpectColor(five.GetBlockColor(6), 0, 0, 0, 0, "code 6");
        ExpectColor(five.GetBlockColor(7), 1, 1, 1, 1, "code 7");
        ExpectColor(five.GetBlockColor(15), 1, 1, 1, 1, "texel 15 code 7");

        const BC4Block seven = Bc4(255, 0, codes);
        ExpectColor(seven.GetBlockColor(0), 1, 1, 1, 1, "code 0");
        ExpectColor(seven.GetBlockColor(1), 0, 0, 0, 1, "code 1");
        // With 255 and 0, code 2 is (6 * 1 + 1 * 0) / 7 and code 7, the last blend, is (1 * 1 + 6
        // * 0) / 7.
        ExpectColor(seven.GetBlockColor(2), 6.0f / 7.0f, 6.0f / 7.0f, 6.0f / 7.0f, 6.0f / 7.0f, "code 2");
        ExpectColor(seven.GetBlockColor(7), 1.0f / 7.0f, 1.0f / 7.0f, 1.0f / 7.0f, 1.0f / 7.0f, "code 7");
        EXPECT_TRUE(m_trace.Asserts().empty());
        ExpectColor(seven.GetBlockColor(18), 6.0f / 7.0f, 6.0f / 7.0f, 6.0f / 7.0f, 6.0f / 7.0f, "18 wraps to texel 2");
        EXPECT_TRUE(m_trace.Saw("Unsupported pixel index for BC4: 18"));
    }

    TEST_F(ImageDataPixelTest, BlocksAreReadFromDataAtAnyOffset)
    {
        // Image data handed over by callers may start anywhere in a larger buffer: a block at an odd
        // address reads the same as an aligned one (run under the sanitizers, this also guards the copy-out).
        const std::vector<uint8_t> block = Bc1(0xF800, 0x001F, 2);
        // One filler byte in front moves the block to an odd address, because the vector's own
        // storage starts at an aligned one.
        std::vector<uint8_t> buffer(1, 0xAB);
        buffer.insert(buffer.end(), block.begin(), block.end());
        const std::span<const uint8_t> odd(buffer.data() + 1, block.size());
        const auto descriptor = Descriptor(4, 4, Format::BC1_UNORM);
        // Every texel of the block has selector 2, so the choice of pixel does not matter and only
        // the misplacement is tested.
        ExpectColor(GetImageDataPixelValue<VQ::Color>(odd, descriptor, 2, 1), 2.0f / 3.0f, 0, 1.0f / 3.0f, 1, "BC1 at an odd address");
        EXPECT_NEAR(GetImageDataPixelValue<float>(odd, descriptor, 2, 1, 2), 1.0f / 3.0f, 1e-5f);

        // The empty braces zero all sixteen codes, so each texel takes red0, which is 255 and
        // reads as 1.
        const BC4Block red = Bc4(255, 0, {});
        std::vector<uint8_t> bc4(3, 0);
        bc4.resize(3 + sizeof(red));
        std::memcpy(bc4.data() + 3, &red, sizeof(red));
        EXPECT_NEAR(GetImageDataPixelValue<float>(std::span<const uint8_t>(bc4.data() + 3, sizeof(red)), Descriptor(4, 4, Format::BC4_UNORM), 1, 1),
                    1.0f, 1e-5f) << "BC4 at an odd address";
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(ImageDataPixelTest, AReadThatWouldLeaveTheGivenBytesGivesZero)
    {
        // The bytes handed over end after the first pixel; what lies behind them (0xFF here) is never read.
        std::vector<uint8_t> memory(64, 0xFF);
        memory[0] = 51;
        // The descriptor describes 64 bytes, but the span holds 4. The length of the span has to
        // decide what may be read, not the size the descriptor implies.
        const std::span<const uint8_t> firstPixel(memory.data(), 4);
        const auto rgba = Descriptor(4, 4, Format::R8G8B8A8_UNORM);
        EXPECT_NEAR(GetImageDataPixelValue<float>(firstPixel, rgba, 0, 0, 0), 0.2f, 1e-6f) << "inside";
        ExpectColor(GetImageDataPixelValue<VQ::Color>(firstPixel, rgba, 1, 0), 0, 0, 0, 0, "the next pixel");
        EXPECT_EQ(GetImageDataPixelValue<float>(firstPixel, rgba, 3, 3, 0), 0.0f);
        EXPECT_EQ(GetImageDataPixelValue<float>(firstPixel, rgba, 0, 0, 7), 0.0f) << "a component past the pixel's bytes";
        // A value that is only partly present is refused as a whole: two of the four bytes are
        // given, and the result is 0 and not a half-filled number.
        EXPECT_EQ(GetImageDataPixelValue<uint32_t>(std::span<const uint8_t>(memory.data(), 2), Descriptor(1, 1, Format::R32_UINT), 0, 0), 0u);
        EXPECT_EQ(GetImageDataPixelValue<int32_t>(firstPixel, Descriptor(2, 1, Format::R32_SINT), 1, 0), 0);
        // A block format: one block given, the pixel's block is the second.
        ExpectColor(GetImageDataPixelValue<VQ::Color>(std::span<const uint8_t>(memory.data(), 8), Descriptor(8, 4, Format::BC1_UNORM), 5, 0), 0, 0,
            0, 0, "the second block");
        // Pixel 4 of an 8-wide image is in block 1, which would start at byte 8, just behind the 8
        // bytes given.
        EXPECT_EQ(GetImageDataPixelValue<float>(std::span<const uint8_t>(memory.data(), 8), Descriptor(8, 4, Format::BC4_UNORM), 4, 0, 0), 0.0f);
        // Reading outside the bytes is silent, unlike reading an unsupported format.
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // A coordinate past a row, or a component past the pixel, read whatever the layout put there: the next row's
    // first pixel, the next pixel's first component. Inside the given bytes, it is still no part of what was asked.
    TEST_F(ImageDataPixelTest, ACoordinateOrComponentPastTheImageReadsZeroEvenInsideTheBytes)
    {
        // A 2 by 3 R8G8 image, pixel (x, y) holding 10 + x + 2 y and 100 + x + 2 y, and a row of spare bytes after it.
        std::vector<uint8_t> bytes;
        for (uint8_t y = 0; y < 3; ++y)
        {
            for (uint8_t x = 0; x < 2; ++x)
            {
                bytes.push_back(static_cast<uint8_t>(10 + x + 2 * y));
                bytes.push_back(static_cast<uint8_t>(100 + x + 2 * y));
            }
        }
        // Four bytes are exactly one more row of two 2-byte pixels, so a read at y = 3 would land
        // on existing bytes and only the check against the height can turn it into zero.
        bytes.insert(bytes.end(), 4, 0xFF);
        const auto rg = Descriptor(2, 3, Format::R8G8_UINT);
        // The last valid component is 100 + 1 + 2 * 2 = 105. If even this failed, the zeros
        // expected below would prove nothing, so the test stops here.
        ASSERT_EQ(GetImageDataPixelValue<uint32_t>(bytes, rg, 1, 2, 1), 105u) << "the last pixel is inside";
        struct Case
        {
            const char* what;
            uint32_t x, y, component;
        };
        // Without the checks on coordinates these would find real data: (2, 0) would be pixel 2,
        // which is (0, 1) and holds 12; (3, 1) would be pixel 5, which holds 15; component 2 of
        // the first pixel would be the first byte of the next, 11.
        const Case cases[] = {
            { "x at the width", 2, 0, 0 },
            { "x far past the width", 3, 1, 0 },
            { "y at the height", 0, 3, 0 },
            { "a component past the pixel's two", 0, 0, 2 },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(GetImageDataPixelValue<uint32_t>(bytes, rg, c.x, c.y, c.component), 0u) << c.what;
            EXPECT_EQ(GetImageDataPixelValue<int32_t>(bytes, Descriptor(2, 3, Format::R8G8_SINT), c.x, c.y, c.component), 0) << c.what;
            EXPECT_EQ(GetImageDataPixelValue<float>(bytes, Descriptor(2, 3, Format::R8G8_UNORM), c.x, c.y, c.component), 0.0f) << c.what;
            // A colour read takes no component, so the last case does not apply to it.
            if (c.component == 0)
            {
                ExpectColor(GetImageDataPixelValue<VQ::Color>(bytes, Descriptor(2, 3, Format::R8G8_UNORM), c.x, c.y), 0, 0, 0, 0, c.what);
            }
        }
        // A block image: the pixels past the width of a 2-texel-wide BC4 image lie in its one block, read as zero too.
        std::vector<uint8_t> block(16, 0xFF);
        // With every bit set, both end values are 255 and every code is 7, which reads as 1. A
        // zero in the next two checks therefore comes from the bounds: x = 2 is past the width,
        // and component 4 is past the four a decoded texel has.
        EXPECT_GT(GetImageDataPixelValue<float>(block, Descriptor(2, 2, Format::BC4_UNORM), 1, 1, 0), 0.0f);
        EXPECT_EQ(GetImageDataPixelValue<float>(block, Descriptor(2, 2, Format::BC4_UNORM), 2, 1, 0), 0.0f);
        EXPECT_EQ(GetImageDataPixelValue<float>(block, Descriptor(2, 2, Format::BC4_UNORM), 0, 0, 4), 0.0f);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(ImageDataPixelTest, BlockImagesAreAddressedInBlocksOfFourWithRowsRoundedUpToWholeBlocks)
    {
        // A 6-texel-wide BC1 level is stored as two blocks per row (the row rounded up to whole blocks), so
        // pixel (5, 0) lies in block 1 and pixel (0, 4) in block 2, the first of the second row.
        std::vector<uint8_t> bytes;
        // Each block gets its own selector, so the colour that comes back tells which block was
        // read.
        for (uint8_t selector : { 0, 1, 2, 3 })
        {
            const std::vector<uint8_t> block = Bc1(0xF800, 0x001F, selector);
            bytes.insert(bytes.end(), block.begin(), block.end());
        }
        const auto descriptor = Descriptor(6, 8, Format::BC1_UNORM);
        ExpectColor(GetImageDataPixelValue<VQ::Color>(bytes, descriptor, 3, 3), 1, 0, 0, 1, "block 0");
        ExpectColor(GetImageDataPixelValue<VQ::Color>(bytes, descriptor, 5, 0), 0, 0, 1, 1, "block 1");
        ExpectColor(GetImageDataPixelValue<VQ::Color>(bytes, descriptor, 0, 4), 2.0f / 3.0f, 0, 1.0f / 3.0f, 1, "block 2");
        // Pixel (5, 7) is in block column 1 and block row 1, so block 1 * 2 + 1 = 3, whose
        // selector 3 holds 2/3 blue.
        EXPECT_NEAR(GetImageDataPixelValue<float>(bytes, descriptor, 5, 7, 2), 2.0f / 3.0f, 1e-5f) << "block 3, the last";
        // The pair is the block's index and the texel inside it: (5, 6) is in block 1 * 2 + 1 = 3,
        // at texel (6 % 4) * 4 + 5 % 4 = 9.
        EXPECT_EQ(Internal::GetPixelIndex(6, Format::BC1_UNORM, 5, 6), (Internal::PixelIndex{ 3, 9 }));
        EXPECT_EQ(Internal::GetPixelIndex(8, Format::BC4_UNORM, 5, 6), (Internal::PixelIndex{ 3, 9 }));
        EXPECT_EQ(Internal::GetPixelIndex(2, Format::BC1_UNORM, 1, 1), (Internal::PixelIndex{ 0, 5 })) << "a level narrower than a block";

        // BC1 sRGB passes each decoded channel, as a byte truncated from channel x 255, through the table:
        // green 32/63 is 129.5 as a byte and reads as table entry 129.
        const auto srgb = Descriptor(4, 4, Format::BC1_UNORM_SRGB);
        const std::vector<uint8_t> yellow = Bc1(0xFC00, 0x0000, 0);
        // Takes the expected value from a one-channel sRGB read, so the BC1 result is compared
        // with the same conversion of byte 129 and not with a rounded constant.
        const auto srgbByte = [](uint8_t value)
        { return GetImageDataPixelValue<float>(std::vector<uint8_t>{ value }, Descriptor(1, 1, static_cast<Format>(46)), 0, 0); };
        EXPECT_FLOAT_EQ(GetImageDataPixelValue<float>(yellow, srgb, 0, 0, 1), srgbByte(129));
        ExpectColor(GetImageDataPixelValue<VQ::Color>(yellow, srgb, 0, 0), 1, srgbByte(129), 0, 1, "srgb");

        std::array<uint8_t, 16> codes{};
        // Texel 5 is pixel (1, 1) and gets code 1, which is 255; its neighbour (0, 1) is texel 4
        // and keeps code 0, which is 0.
        codes[5] = 1;
        const BC4Block bc4 = Bc4(0, 255, codes);
        const auto* bc4Bytes = reinterpret_cast<const uint8_t*>(&bc4);
        EXPECT_FLOAT_EQ(GetImageDataPixelValue<float>({ bc4Bytes, 8 }, Descriptor(4, 4, Format::BC4_UNORM), 1, 1, 3), 1.0f);
        EXPECT_FLOAT_EQ(GetImageDataPixelValue<float>({ bc4Bytes, 8 }, Descriptor(4, 4, Format::BC4_UNORM), 0, 1, 0), 0.0f);
    }

    // Adds an asset builder to the product asset fixture, whose m_trace the tests below use.
    class SubImagePixelTest : public ProductAssetTest
    {
    protected:
        //! A 4 by 3 one-byte image of one mip whose pixel (x, y) is 10 y + x.
        Asset<StreamingImageAsset> BuildImage(Format format)
        {
            // The chain and the image share this guid and differ only in the second part of their
            // ids, 1 and 0.
            const VQ::Uuid guid = VQ::Uuid::CreateName(VQ::RHI::ToString(format));
            ImageMipChainAssetCreator chainCreator;
            chainCreator.Begin(AssetId(guid, 1), 1, 1);
            // Three rows of 4 bytes make 12 in total. These figures have to agree with the bytes
            // added below and with the 4 by 3 descriptor of the image.
            chainCreator.BeginMip(VQ::RHI::DeviceImageSubresourceLayout(VQ::RHI::Size(4, 3, 1), 3, 4, 12, 1, 1, 0));
            std::vector<uint8_t> bytes;
            for (uint8_t y = 0; y < 3; ++y)
            {
                for (uint8_t x = 0; x < 4; ++x)
                {
                    bytes.push_back(static_cast<uint8_t>(10 * y + x));
                }
            }
            chainCreator.AddSubImage(bytes.data(), bytes.size());
            chainCreator.EndMip();
            Asset<ImageMipChainAsset> chain;
            // EXPECT is used here because GoogleTest's ASSERT macros return without a value and so
            // cannot be used in a function that returns the image.
            EXPECT_TRUE(chainCreator.End(chain));

            StreamingImageAssetCreator creator;
            creator.Begin(AssetId(guid, 0));
            creator.SetImageDescriptor(Descriptor(4, 3, format));
            // The chain must be finished before this point, since the image creator is handed the
            // asset that End produced.
            creator.AddMipChainAsset(*chain.Get());
            Asset<StreamingImageAsset> image;
            EXPECT_TRUE(creator.End(image));
            return image;
        }
    };

    TEST_F(SubImagePixelTest, ReadyImagesAreReadAtTheirMipLevelAndOthersReadZero)
    {
        const Asset<StreamingImageAsset> image = BuildImage(Format::R8_UINT);
        // An image that is not ready reads as zero, so the values below only mean something once
        // this holds.
        ASSERT_TRUE(image.IsReady());
        EXPECT_EQ(GetSubImagePixelValue<uint32_t>(image, 3, 2), 23u);
        EXPECT_EQ(GetSubImagePixelValue<uint32_t>(image, 2, 2), 22u);
        EXPECT_EQ(GetSubImagePixelValue<uint32_t>(image, 0, 1), 10u);
        EXPECT_EQ(GetSubImagePixelValue<int32_t>(image, 3, 2), 0) << "R8_UINT has no signed read";
        EXPECT_TRUE(m_trace.Saw("Unsupported pixel format: R8_UINT"));
        EXPECT_EQ(GetSubImagePixelValue<float>(image, 3, 2), 0.0f) << "R8_UINT has no float read";
        EXPECT_TRUE(m_trace.Saw("Unsupported pixel format: R8_UINT"));
        // Forgets the two expected reports above, so that the final check sees only what the next
        // two reads record.
        m_trace.Clear();
        EXPECT_EQ(GetSubImagePixelValue<uint32_t>(image, 0, 0, 0, 0, 1), 0u) << "no such slice";
        EXPECT_EQ(GetSubImagePixelValue<uint32_t>(Asset<StreamingImageAsset>(), 0, 0), 0u) << "no data";
        EXPECT_FALSE(m_trace.HasAssert("Unsupported pixel format")) << "nothing was read";
    }

    TEST_F(SubImagePixelTest, RectanglesAreVisitedRowByRowUpToTheExcludedCorner)
    {
        const Asset<StreamingImageAsset> image = BuildImage(Format::R8_UNORM);
        std::vector<std::tuple<uint32_t, uint32_t, float>> visited;
        const auto record = [&visited](uint32_t x, uint32_t y, float value) { visited.emplace_back(x, y, value); };
        // The first corner is included and the second is not: x runs over 2 and 3, y over 1 and 2,
        // with x changing fastest.
        EXPECT_TRUE(GetSubImagePixelValues(image, { 2, 1 }, { 4, 3 }, record));
        const std::vector<std::tuple<uint32_t, uint32_t, float>> expected = {
            { 2, 1, 12.0f / 255.0f }, { 3, 1, 13.0f / 255.0f }, { 2, 2, 22.0f / 255.0f }, { 3, 2, 23.0f / 255.0f }
        };
        // The floats are compared exactly, so a read must return precisely the quotient n /
        // 255.0f.
        EXPECT_EQ(visited, expected);

        visited.clear();
        // An empty or reversed rectangle succeeds without calling back. False is kept for the case
        // where there is no data to read, as with a missing mip or an empty asset.
        EXPECT_TRUE(GetSubImagePixelValues(image, { 3, 2 }, { 3, 2 }, record)) << "an empty rectangle";
        EXPECT_TRUE(GetSubImagePixelValues(image, { 3, 2 }, { 1, 0 }, record)) << "corners swapped: nothing to visit";
        EXPECT_TRUE(visited.empty());
        EXPECT_FALSE(GetSubImagePixelValues(image, { 0, 0 }, { 1, 1 }, record, 0, 3)) << "no such mip";
        EXPECT_FALSE(GetSubImagePixelValues(Asset<StreamingImageAsset>(), { 0, 0 }, { 1, 1 }, record));
        EXPECT_TRUE(visited.empty());
    }

    TEST_F(SubImagePixelTest, AWalkKeepsReadingTheImageItsCallbackLetGo)
    {
        // Not const, because the callback resets this very handle while the walk is using it.
        Asset<StreamingImageAsset> image = BuildImage(Format::R8_UNORM);
        std::vector<float> values;
        // Declared outside the callback so that the new blocks stay allocated for the rest of the
        // walk and keep hold of any memory they took over.
        std::vector<std::vector<uint8_t>> churn;
        const auto record = [&](uint32_t, uint32_t, float value)
        {
            values.push_back(value);
            // Only the first visit releases the image, which leaves eleven pixels to be read
            // afterwards.
            if (values.size() == 1)
            {
                // The caller drops its only reference: the walk must still hold one. Fresh blocks of the
                // sizes just freed take the memory over, so bytes read after a release would show.
                image.Reset();
                for (std::size_t size = 1; size <= 256; ++size)
                {
                    churn.emplace_back(size, uint8_t(0xEE));
                }
            }
        };
        EXPECT_TRUE(GetSubImagePixelValues(image, { 0, 0 }, { 4, 3 }, record));
        // Stops the test if visits are missing, since the loops below index up to element 11.
        ASSERT_EQ(values.size(), 12u);
        for (uint32_t y = 0; y < 3; ++y)
        {
            for (uint32_t x = 0; x < 4; ++x)
            {
                EXPECT_FLOAT_EQ(values[y * 4 + x], static_cast<float>(10 * y + x) / 255.0f) << x << ", " << y;
            }
        }
        // The walk may hold its own reference but must not put one back into the caller's handle.
        EXPECT_FALSE(image.Get()) << "the caller's reference stays released";
    }
} // namespace RpiTest
