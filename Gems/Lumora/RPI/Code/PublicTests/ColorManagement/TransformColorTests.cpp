#include <Lumora/RPI.Public/ColorManagement/TransformColor.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using VQ::Color;
    using VQ::RPI::ColorSpaceId;
    using VQ::RPI::TransformColor;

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
        const Color acesRed = TransformColor(red, ColorSpaceId::LinearSRGB, ColorSpaceId::ACEScg);
        ExpectNear(acesRed, Color(0.6130974f, 0.0701937f, 0.0206156f, 1.0f));
        ExpectNear(TransformColor(acesRed, ColorSpaceId::ACEScg, ColorSpaceId::LinearSRGB), red);
        // D65 white in XYZ is white in ACEScg.
        ExpectNear(TransformColor(Color(0.95047f, 1.0f, 1.08883f, 1.0f), ColorSpaceId::XYZ, ColorSpaceId::ACEScg), Color(1.0f, 1.0f, 1.0f, 1.0f));
        EXPECT_EQ(TransformColor(red, ColorSpaceId::SRGB, ColorSpaceId::SRGB), red);
        EXPECT_TRUE(trace.Reports().empty());
    }

    TEST(TransformColorTest, AnUnsupportedPairGivesMagentaWithTheInputAlpha)
    {
        VqTest::RecordingTrace trace;
        EXPECT_EQ(TransformColor(Color(0.2f, 0.3f, 0.4f, 0.25f), ColorSpaceId::SRGB, ColorSpaceId::ACEScg), Color(1.0f, 0.0f, 1.0f, 0.25f));
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "TransformColor: Unsupported color transfromation(0 -> 3)." });
    }
} // namespace
