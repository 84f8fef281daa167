/*
 * Checks the colour space conversion, the two editor configurations built on it, and the base
 * behaviour of a convertible source. Space 0 is linear sRGB and space 1 is sRGB throughout; the
 * configurations index their name list with the same numbers that TransformColor takes. The
 * conversion tests compare returned colours, and the test of unsupported pairs also reads the
 * errors that a RecordingTrace collects while it is in scope. The tests share no state, so they
 * can run in any order.
 */
#include <Lumora/RPI.Edit/Common/ColorUtils.h>
#include <Lumora/RPI.Edit/Common/ConvertibleSource.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using VQ::Color;

    TEST(ColorUtils, TheConfigurationsShowAndPickInSrgbWithoutAlpha)
    {
        // The two configurations differ only in the space the property is stored in: 0 for the
        // linear one, 1 for the other. Swatch and picker use space 1 in both.
        for (const auto& [config, stored] : { std::make_pair(ColorUtils::GetLinearRgbEditorConfig(), 0u), std::make_pair(ColorUtils::GetRgbEditorConfig(), 1u) })
        {
            EXPECT_EQ(config.m_propertyColorSpaceId, stored);
            EXPECT_EQ(config.m_colorSwatchColorSpaceId, 1u);
            EXPECT_EQ(config.m_colorPickerDialogColorSpaceId, 1u);
            EXPECT_EQ(config.m_colorPickerDialogConfiguration, 1u);
            // The size is asserted rather than expected because the at() calls below need both
            // entries.
            ASSERT_EQ(config.m_colorSpaceNames.size(), 2u);
            EXPECT_EQ(config.m_colorSpaceNames.at(0), "Linear sRGB");
            EXPECT_EQ(config.m_colorSpaceNames.at(1), "sRGB");
            ASSERT_TRUE(config.m_transformColorCallback);
            // The callback is compared with a direct TransformColor call, so the test holds no
            // second copy of the curve. The inputs differ in alpha, 0.25 against 1, and red must
            // still come out the same.
            const Color converted = config.m_transformColorCallback(Color(0.5f, 0.5f, 0.5f, 0.25f), 0, 1);
            EXPECT_EQ(converted.GetR(), ColorUtils::TransformColor(Color(0.5f, 0.5f, 0.5f, 1.0f), 0, 1).GetR());
        }
    }

    TEST(ColorUtils, TheTransformFollowsTheSrgbCurveOnEachSideOfItsKnee)
    {
        // Each knee value itself belongs to the linear segment. nextafter gives the smallest float
        // above it, which must already take the power segment, so the pairs pin the comparison as
        // "less than or equal".
        const float belowLinearKnee = 0.0031308f;
        const float aboveLinearKnee = std::nextafter(belowLinearKnee, 1.0f);
        const float belowSrgbKnee = 0.04045f;
        const float aboveSrgbKnee = std::nextafter(belowSrgbKnee, 1.0f);
        // Expected values at the knees are computed from the formula of the segment that must
        // apply. For 0.5 they are constants: linear 0.5 encodes to about 0.735, and encoded 0.5
        // decodes to about 0.214.
        const struct
        {
            float m_in;
            uint32_t m_from;
            uint32_t m_to;
            float m_expected;
        } cases[] = {
            { belowLinearKnee, 0, 1, belowLinearKnee * 12.92f },
            { aboveLinearKnee, 0, 1, static_cast<float>(1.055 * std::pow(static_cast<double>(aboveLinearKnee), 1.0 / 2.4) - 0.055) },
            { 0.5f, 0, 1, 0.7353569f },
            { belowSrgbKnee, 1, 0, belowSrgbKnee / 12.92f },
            { aboveSrgbKnee, 1, 0, static_cast<float>(std::pow((static_cast<double>(aboveSrgbKnee) + 0.055) / 1.055, 2.4)) },
            { 0.5f, 1, 0, 0.21404114f },
            { 0.0f, 0, 1, 0.0f },
            { 0.0f, 1, 0, 0.0f },
        };
        for (const auto& c : cases)
        {
            // The same input in three channels must give three identical results, while alpha 0.3
            // has to pass through without the curve.
            const Color out = ColorUtils::TransformColor(Color(c.m_in, c.m_in, c.m_in, 0.3f), c.m_from, c.m_to);
            EXPECT_FLOAT_EQ(out.GetR(), c.m_expected) << c.m_in << " " << c.m_from;
            EXPECT_EQ(out.GetG(), out.GetR());
            EXPECT_EQ(out.GetB(), out.GetR());
            EXPECT_EQ(out.GetA(), 0.3f);
        }
        // The linear segments are exact in single precision.
        EXPECT_EQ(ColorUtils::TransformColor(Color(belowLinearKnee, 0, 0, 1), 0, 1).GetR(), belowLinearKnee * 12.92f);
        EXPECT_EQ(ColorUtils::TransformColor(Color(belowSrgbKnee, 0, 0, 1), 1, 0).GetR(), belowSrgbKnee / 12.92f);
        // At 1 the power segment computes 1.055 * 1 - 0.055, which may round, hence a tolerance
        // instead of equality.
        EXPECT_NEAR(ColorUtils::TransformColor(Color(1.0f, 1.0f, 1.0f, 1.0f), 0, 1).GetR(), 1.0f, 1e-6f);
        EXPECT_NEAR(ColorUtils::TransformColor(Color(1.0f, 1.0f, 1.0f, 1.0f), 1, 0).GetR(), 1.0f, 1e-6f);
        // A component that is not a number takes the curve and stays not a number.
        EXPECT_TRUE(std::isnan(ColorUtils::TransformColor(Color(std::numeric_limits<float>::quiet_NaN(), 0, 0, 1), 0, 1).GetR()));
    }

    TEST(ColorUtils, OnlyTheTwoSrgbSpacesConvertAndOtherPairsAreReported)
    {
        VqTest::RecordingTrace trace;
        const Color colour(0.2f, 0.4f, 0.6f, 0.8f);
        // Equal source and target return the colour untouched even for 2 and 7, which are not
        // known spaces, and without an error. The trace is checked before the mismatched pairs
        // below add theirs.
        for (uint32_t space : { 0u, 1u, 2u, 7u })
        {
            const Color same = ColorUtils::TransformColor(colour, space, space);
            EXPECT_EQ(same.GetR(), colour.GetR());
            EXPECT_EQ(same.GetB(), colour.GetB());
        }
        EXPECT_TRUE(trace.Errors().empty());
        // One unknown space on either side is enough to be refused: the colour comes back
        // unchanged and each of the two calls adds one error.
        for (const auto& [from, to] : { std::make_pair(0u, 2u), std::make_pair(2u, 1u) })
        {
            const Color unchanged = ColorUtils::TransformColor(colour, from, to);
            EXPECT_EQ(unchanged.GetG(), colour.GetG());
        }
        EXPECT_EQ(trace.Errors(), std::vector<std::string>(2, "ColorEditorConfiguration: Invalid color space combination"));
    }

    TEST(ConvertibleSource, ThePlainSourceConvertsNothingAndLeavesItsOutputs)
    {
        EXPECT_EQ(ConvertibleSource::RTTI_Type(), VQ::Uuid::CreateString("{478DDAAC-E4A4-47B1-8E83-62F239D5BB57}"));
        EXPECT_STREQ(ConvertibleSource::RTTI_TypeName(), "ConvertibleSource");
        const ConvertibleSource source;
        // Both outputs start with recognisable values, so a Convert that cleared or overwrote them
        // would be noticed. CreateName yields the same id for the same text, which lets the check
        // below build it again.
        VQ::Uuid typeId = VQ::Uuid::CreateName("before");
        auto kept = std::make_shared<int>(5);
        std::shared_ptr<void> data = kept;
        EXPECT_FALSE(source.Convert(typeId, data));
        EXPECT_EQ(typeId, VQ::Uuid::CreateName("before"));
        EXPECT_EQ(data.get(), kept.get());
    }
} // namespace
