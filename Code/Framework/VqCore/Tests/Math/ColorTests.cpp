/*
 * Tests Color's conversions to and from packed 32-bit values, its sRGB transfer functions,
 * comparisons, arithmetic, element access and text form. Most checks go through ExpectColor, which
 * compares the four channels separately so a failure points at the wrong one. Expected values come
 * from hand-worked arithmetic, often with a different alpha from the colour channels to show
 * whether an operation touches alpha. Invalid element indices are checked through a RecordingTrace
 * that collects the asserts they raise.
 */
#include <VqCore/Math/Color.h>
#include <VqCore/Math/Vector3.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using namespace VQ;

    // EXPECT_FLOAT_EQ allows a few units in the last place, so literals may be rounded but the
    // tolerance still scales with the value.
    void ExpectColor(const Color& actual, float r, float g, float b, float a)
    {
        EXPECT_FLOAT_EQ(actual.GetR(), r);
        EXPECT_FLOAT_EQ(actual.GetG(), g);
        EXPECT_FLOAT_EQ(actual.GetB(), b);
        EXPECT_FLOAT_EQ(actual.GetA(), a);
    }

    // From the low byte up the order is red, green, blue, alpha. Each channel is multiplied by
    // 255, truncated toward zero and cut to its low 8 bits.
    TEST(Color, PacksRedInTheLowByteByTruncationAndWrapsInsteadOfClamping)
    {
        struct Case
        {
            Color m_color;
            u32 m_packed;
        };
        // In the last row 0.999 * 255 = 254.7 truncates to 254 (0xFE) in the low byte, and 0.2 *
        // 255 = 51 (0x33) lands in the high byte.
        const Case cases[] = {
            { Color(1.0f, 0.5f, 0.0f, 1.0f), 0xFF007FFFu }, // 127.5 truncates to 127
            { Color(0.0f, 0.0f, 1.0f, 0.0f), 0x00FF0000u },
            { Color(1.5f, 0.0f, 0.0f, 0.0f), 0x0000007Eu }, // 382 keeps its low byte 126
            { Color(-0.5f, 0.0f, 0.0f, 0.0f), 0x00000081u }, // -127 wraps to 0x81
            { Color(0.999f, 0.0f, 0.0f, 0.2f), 0x330000FEu },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(c.m_color.ToU32(), c.m_packed) << ColorToString(c.m_color);
        }
    }

    TEST(Color, UnpacksEachByteTimesTheFloatNearestOneOver255)
    {
        ExpectColor(Color::FromU32(0xFF007FFFu), 1.0f, 0.49803925f, 0.0f, 1.0f);
        // Four different bytes expose any swapped channel: 0x10 is red, 0x20 green, 0x40 blue and
        // 0x80 alpha.
        ExpectColor(Color::FromU32(0x80402010u), 16.0f * 0.003921569f, 32.0f * 0.003921569f, 64.0f * 0.003921569f, 128.0f * 0.003921569f);
        // Packing truncates, so an unpacked byte that came back even slightly below its whole
        // number would lose one. The round trip holds only if the two scale factors agree.
        for (u32 value : { 0u, 0x12345678u, 0xFFFFFFFFu, 0x01FE7F80u })
        {
            EXPECT_EQ(Color::FromU32(value).ToU32(), value);
        }
    }

    TEST(Color, ConstructsFromIntegersOver255WithoutClamping)
    {
        // 510 / 255 gives 2 and 51 / 255 gives 0.2; values outside 0 to 255 pass through as
        // channels outside 0 to 1.
        ExpectColor(Color::ConstructFromValues(510, 255, 0, 51), 2.0f, 1.0f, 0.0f, 0.2f);
        ExpectColor(Color::ConstructFromValues(-255, 0, 0, 0), -1.0f, 0.0f, 0.0f, 0.0f);
    }

    TEST(Color, SrgbConversionsFollowBothPiecesOfTheTransferFunction)
    {
        struct Case
        {
            float m_linear;
            float m_gamma;
        };
        // The 0.002 row falls on the straight piece of the sRGB curve, where encoding multiplies
        // by 12.92; 0.18, 0.5 and 1.0 fall on the power piece.
        const Case cases[] = {
            { 0.0f, 0.0f },
            { 0.002f, 0.002f * 12.92f },
            { 0.5f, 0.7353569f },
            { 0.18f, 0.4613561f },
            { 1.0f, 1.0f },
        };
        for (const Case& c : cases)
        {
            // Alpha is given its own value in both directions because the transfer function must
            // leave it unchanged.
            const Color encoded = Color(c.m_linear, c.m_linear, c.m_linear, 0.25f).LinearToGamma();
            ExpectColor(encoded, c.m_gamma, c.m_gamma, c.m_gamma, 0.25f);
            const Color decoded = Color(c.m_gamma, 0.0f, c.m_gamma, 0.75f).GammaToLinear();
            EXPECT_NEAR(decoded.GetR(), c.m_linear, 1e-6f);
            EXPECT_NEAR(decoded.GetB(), c.m_linear, 1e-6f);
            EXPECT_EQ(decoded.GetA(), 0.75f);
        }
        // Encoding before packing: linear 0.5 becomes byte 187 (0.7353569 * 255 = 187.5).
        EXPECT_EQ(Color(0.5f, 0.0f, 1.0f, 0.5f).ToU32LinearToGamma(), 0x7FFF00BBu);
        ExpectColor(Color::FromU32GammaToLinear(0xFF0000FFu), 1.0f, 0.0f, 0.0f, 1.0f);
        // Byte 187 decodes to a little under 0.5, as packing cut 187.5 down to 187: the trip
        // through bytes loses that fraction.
        EXPECT_NEAR(Color::FromU32GammaToLinear(0x000000BBu).GetR(), 0.4969330f, 1e-6f);
    }

    // A comparison holds only when it holds for each component, so this is a partial order. Don't
    // replace one comparison with the negation of its opposite: base is not less than
    // higherExceptAlpha, yet it isn't greater or equal either.
    TEST(Color, ComparisonsNeedAllFourComponentsIncludingAlpha)
    {
        const Color base(0.5f, 0.5f, 0.5f, 0.5f);
        const Color higherExceptAlpha(0.6f, 0.6f, 0.6f, 0.5f);
        const Color higher(0.6f, 0.6f, 0.6f, 0.6f);
        EXPECT_FALSE(base.IsLessThan(higherExceptAlpha));
        EXPECT_TRUE(base.IsLessEqualThan(higherExceptAlpha));
        EXPECT_TRUE(base.IsLessThan(higher));
        EXPECT_FALSE(base.IsGreaterThan(Color(0.4f, 0.4f, 0.4f, 0.5f)));
        EXPECT_TRUE(base.IsGreaterEqualThan(Color(0.4f, 0.4f, 0.4f, 0.5f)));
        EXPECT_TRUE(higher.IsGreaterThan(base));
        EXPECT_FALSE(base == Color(0.5f, 0.5f, 0.5f, 0.0f));
        // The single-value constructor fills alpha too, otherwise this equality would fail.
        EXPECT_TRUE(base == Color(0.5f));

        // These two lines pin the default tolerance between 0.0009 and 0.002, tested on alpha
        // alone.
        EXPECT_TRUE(base.IsClose(Color(0.5f, 0.5f, 0.5f, 0.5009f)));
        EXPECT_FALSE(base.IsClose(Color(0.5f, 0.5f, 0.5f, 0.502f)));
        EXPECT_TRUE(base.IsClose(Color(0.5f, 0.5f, 0.5f, 0.6f), 0.2f));
        // The default zero tolerance lies between 1e-7 and 1e-6 and applies to the magnitude, so
        // small negative values count as zero.
        EXPECT_TRUE(Color(1e-7f, -1e-7f, 0.0f, 0.0f).IsZero());
        EXPECT_FALSE(Color(0.0f, 0.0f, 0.0f, 1e-6f).IsZero());
        EXPECT_TRUE(Color(0.0f, 0.0f, 0.0f, 1e-6f).IsZero(1e-5f));
    }

    TEST(Color, ArithmeticAndDotProductsIncludeAlphaExceptDot3)
    {
        const Color a(1.0f, 2.0f, 3.0f, 4.0f);
        const Color b(0.5f, 0.25f, 2.0f, 8.0f);
        ExpectColor(a + b, 1.5f, 2.25f, 5.0f, 12.0f);
        ExpectColor(a - b, 0.5f, 1.75f, 1.0f, -4.0f);
        ExpectColor(a * b, 0.5f, 0.5f, 6.0f, 32.0f);
        ExpectColor(a / b, 2.0f, 8.0f, 1.5f, 0.5f);
        ExpectColor(a * 2.0f, 2.0f, 4.0f, 6.0f, 8.0f);
        ExpectColor(a / 4.0f, 0.25f, 0.5f, 0.75f, 1.0f);
        ExpectColor(-a, -1.0f, -2.0f, -3.0f, -4.0f);
        EXPECT_FLOAT_EQ(a.Dot(b), 0.5f + 0.5f + 6.0f + 32.0f);
        // Dot3 leaves out the alpha product 4 * 8 = 32, giving 7 where Dot gives 39.
        EXPECT_FLOAT_EQ(a.Dot3(b), 0.5f + 0.5f + 6.0f);
        // Dividing by zero follows float rules and yields infinity.
        EXPECT_TRUE(std::isinf((a / 0.0f).GetA()));
    }

    TEST(Color, FactoriesAndElementAccessByIndex)
    {
        ExpectColor(Color::CreateFromVector3(Vector3(0.1f, 0.2f, 0.3f)), 0.1f, 0.2f, 0.3f, 1.0f);
        ExpectColor(Color::CreateFromVector3AndFloat(Vector3(0.1f, 0.2f, 0.3f), 0.4f), 0.1f, 0.2f, 0.3f, 0.4f);
        ExpectColor(Color::CreateOne(), 1.0f, 1.0f, 1.0f, 1.0f);
        ExpectColor(Color::CreateZero(), 0.0f, 0.0f, 0.0f, 0.0f);
        const float values[4] = { 0.1f, 0.2f, 0.3f, 0.4f };
        float stored[4] = {};
        // Values are only copied in and out, so the comparison below is exact.
        Color::CreateFromFloat4(values).StoreToFloat4(stored);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(stored[i], values[i]);
        }

        Color c = Color::CreateZero();
        for (int i = 0; i < 4; ++i)
        {
            c.SetElement(i, static_cast<float>(i + 1));
        }
        ExpectColor(c, 1.0f, 2.0f, 3.0f, 4.0f);
        EXPECT_EQ(c.GetElement(2), 3.0f);

        // Created just before the two bad calls so that its count covers them. Reading index 4
        // returns 0 and writing index -1 changes nothing, each raising one assert.
        VqTest::RecordingTrace trace;
        EXPECT_EQ(c.GetElement(4), 0.0f);
        c.SetElement(-1, 9.0f);
        EXPECT_EQ(trace.Asserts().size(), 2u);
        ExpectColor(c, 1.0f, 2.0f, 3.0f, 4.0f);
    }

    TEST(Color, TextFormHasSevenDecimalsPerComponent)
    {
        // These values are exact in binary, so no rounding can blur the expected digits.
        EXPECT_EQ(ColorToString(Color(1.0f, 0.5f, -0.25f, 0.0f)), "(r=1.0000000,g=0.5000000,b=-0.2500000,a=0.0000000)");
    }
} // namespace
