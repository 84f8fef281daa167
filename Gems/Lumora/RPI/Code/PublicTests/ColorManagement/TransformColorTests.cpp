/*
 * Checks the conversion of colours between pairs of colour space ids, first with a loose tolerance
 * and then against reference values with a tight one. Each test starts recording trace output
 * before its first conversion, so supported pairs can be shown to stay silent and unsupported ones
 * to report an error. Alpha is compared exactly throughout, because a conversion has to hand it
 * through unchanged.
 */
#include <Lumora/RPI.Public/ColorManagement/TransformColor.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
    using VQ::Color;
    using VQ::RPI::ColorSpaceId;
    using VQ::RPI::TransformColor;

    // Allows 1e-4 on red, green and blue, which absorbs the rounding of matrix constants and of a
    // round trip through two matrices. Alpha gets no tolerance.
    void ExpectNear(const Color& actual, const Color& expected)
    {
        EXPECT_NEAR(actual.GetR(), expected.GetR(), 1e-4f);
        EXPECT_NEAR(actual.GetG(), expected.GetG(), 1e-4f);
        EXPECT_NEAR(actual.GetB(), expected.GetB(), 1e-4f);
        EXPECT_EQ(actual.GetA(), expected.GetA());
    }

    TEST(TransformColorTest, WhiteStaysWhiteAndTheTwoDirectionsUndoEachOther)
    {
        VqTest::RecordingTrace trace;
        const Color white(1.0f, 1.0f, 1.0f, 0.5f);
        ExpectNear(TransformColor(white, ColorSpaceId::LinearSRGB, ColorSpaceId::ACEScg), white);
        const Color red(1.0f, 0.0f, 0.0f, 1.0f);
        // Pure red isolates what the red input adds to each output channel, so a swapped row or
        // column in the matrix shows up here, although white might hide it.
        const Color acesRed = TransformColor(red, ColorSpaceId::LinearSRGB, ColorSpaceId::ACEScg);
        ExpectNear(acesRed, Color(0.6130974f, 0.0701937f, 0.0206156f, 1.0f));
        ExpectNear(TransformColor(acesRed, ColorSpaceId::ACEScg, ColorSpaceId::LinearSRGB), red);
        // XYZ is taken relative to the ACES white point: its white is white in ACEScg.
        ExpectNear(TransformColor(Color(0.95265f, 1.0f, 1.00883f, 1.0f), ColorSpaceId::XYZ, ColorSpaceId::ACEScg), Color(1.0f, 1.0f, 1.0f, 1.0f));
        // Converting SRGB to ACEScg is unsupported, yet equal ids succeed: they need no matrix for
        // the pair.
        EXPECT_EQ(TransformColor(red, ColorSpaceId::SRGB, ColorSpaceId::SRGB), red);
        EXPECT_TRUE(trace.Reports().empty());
    }

    TEST(TransformColorTest, ConversionsMatchTheComposedReferenceMatrices)
    {
        VqTest::RecordingTrace trace;
        const struct
        {
            Color m_input;
            ColorSpaceId m_from;
            ColorSpaceId m_to;
            Color m_expected;
        } cases[] = {
            { Color(1.0f, 1.0f, 1.0f, 0.5f), ColorSpaceId::LinearSRGB, ColorSpaceId::ACEScg, Color(0.999992f, 1.000006f, 1.000001f, 0.5f) },
            { Color(1.0f, 1.0f, 1.0f, 0.5f), ColorSpaceId::ACEScg, ColorSpaceId::LinearSRGB, Color(1.000002f, 0.999997f, 1.0f, 0.5f) },
            { Color(1.0f, 0.0f, 0.0f, 1.0f), ColorSpaceId::LinearSRGB, ColorSpaceId::ACEScg, Color(0.613094f, 0.070196f, 0.020616f, 1.0f) },
            { Color(0.0f, 0.0f, 1.0f, 1.0f), ColorSpaceId::ACEScg, ColorSpaceId::LinearSRGB, Color(-0.083259f, -0.010548f, 1.152972f, 1.0f) },
            { Color(0.5f, 0.25f, 0.125f, 1.0f), ColorSpaceId::XYZ, ColorSpaceId::ACEScg, Color(0.709758f, 0.074096f, 0.127339f, 1.0f) },
        };
        for (const auto& c : cases)
        {
            const Color actual = TransformColor(c.m_input, c.m_from, c.m_to);
            // The tolerance is 50 times tighter than in ExpectNear. White to ACEScg expects
            // 0.999992 in red, and a result of exactly 1 would miss that by 8e-6 and fail, so the
            // rounding of the matrices themselves is pinned.
            EXPECT_NEAR(actual.GetR(), c.m_expected.GetR(), 2e-6f);
            EXPECT_NEAR(actual.GetG(), c.m_expected.GetG(), 2e-6f);
            EXPECT_NEAR(actual.GetB(), c.m_expected.GetB(), 2e-6f);
            EXPECT_EQ(actual.GetA(), c.m_expected.GetA());
        }
        // Equal ids give the input bit for bit, also for ids that convert nowhere.
        const Color odd(-0.0f, 3.5f, 1e-30f, 2.0f);
        const Color same = TransformColor(odd, ColorSpaceId::ACES2065, ColorSpaceId::ACES2065);
        // Negative zero compares equal to zero, so the equality below cannot tell whether the sign
        // survived. Only the sign bit shows that the value was passed through and not recomputed.
        EXPECT_EQ(std::signbit(same.GetR()), true);
        EXPECT_EQ(same, odd);
        EXPECT_TRUE(trace.Reports().empty());
    }

    TEST(TransformColorTest, AnUnsupportedPairGivesMagentaWithTheInputAlpha)
    {
        VqTest::RecordingTrace trace;
        EXPECT_EQ(TransformColor(Color(0.2f, 0.3f, 0.4f, 0.25f), ColorSpaceId::SRGB, ColorSpaceId::ACEScg), Color(1.0f, 0.0f, 1.0f, 0.25f));
        // Support has a direction: XYZ to ACEScg converts, but the way back does not.
        EXPECT_EQ(TransformColor(Color(0.2f, 0.3f, 0.4f, 0.75f), ColorSpaceId::ACEScg, ColorSpaceId::XYZ), Color(1.0f, 0.0f, 1.0f, 0.75f));
        EXPECT_EQ(TransformColor(Color(0.2f, 0.3f, 0.4f, 1.0f), ColorSpaceId::LinearSRGB, ColorSpaceId::XYZ), Color(1.0f, 0.0f, 1.0f, 1.0f));
        // The numbers are the ids of source and target, in that order. Comparing the whole list
        // also proves that each of the three calls reports exactly once, in call order.
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "TransformColor: Unsupported color transfromation(0 -> 3).",
                                      "TransformColor: Unsupported color transfromation(3 -> 5).",
                                      "TransformColor: Unsupported color transfromation(1 -> 5)." }));
    }
} // namespace
