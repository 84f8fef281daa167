/*
 * Checks how a light's intensity changes between photometric units, first through the static
 * conversion and then through a PhotometricValue that converts itself. The static function takes
 * the solid angle and area as arguments and returns whatever the arithmetic gives, even infinity;
 * the value object holds both as state and refuses a result it cannot keep, leaving number and
 * unit together. The remaining tests cover chroma, suffixes, saving and the constants scripts see.
 */
#include <CoreLights/PhotometricValue.h>

#include <Common/RecordingTrace.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include "XmlRoundTrip.h"

#include <cmath>
#include <string>

namespace
{
    using VQ::Render::PhotometricUnit;
    using VQ::Render::PhotometricValue;

    // A conversion goes from the source unit to lumens and from there to the target, so each unit
    // needs only its own relation to lumens. Candela multiplies by the solid angle, lux by the
    // area, and nit by pi times the area.
    TEST(PhotometricValue, IntensitiesConvertThroughLumens)
    {
        const float fourPi = PhotometricValue::DefaultSolidAngle;
        const struct
        {
            PhotometricUnit m_from, m_to;
            float m_intensity, m_solidAngle, m_area, m_expected;
        } cases[] = {
            { PhotometricUnit::Candela, PhotometricUnit::Lumen, 1.0f, fourPi, 0.0f, 12.566371f },
            { PhotometricUnit::Lumen, PhotometricUnit::Candela, 12.566371f, fourPi, 0.0f, 1.0f },
            { PhotometricUnit::Lux, PhotometricUnit::Lumen, 100.0f, fourPi, 0.0f, 100.0f },
            { PhotometricUnit::Lux, PhotometricUnit::Lumen, 100.0f, fourPi, -3.0f, 100.0f },
            { PhotometricUnit::Lux, PhotometricUnit::Lumen, 100.0f, fourPi, 2.0f, 200.0f },
            { PhotometricUnit::Ev100Luminance, PhotometricUnit::Nit, 0.0f, fourPi, 1.0f, 0.125f },
            { PhotometricUnit::Ev100Luminance, PhotometricUnit::Lumen, 0.0f, fourPi, 1.0f, 0.39269909f },
            { PhotometricUnit::Nit, PhotometricUnit::Ev100Luminance, 1.0f, fourPi, 2.0f, 3.0f },
            { PhotometricUnit::Ev100Illuminance, PhotometricUnit::Lux, 1.0f, fourPi, 1.0f, 5.0f },
            { PhotometricUnit::Lux, PhotometricUnit::Ev100Illuminance, 2.5f, fourPi, 1.0f, 0.0f },
            { PhotometricUnit::Nit, PhotometricUnit::Candela, 1.0f, 2.0f, 4.0f, 3.1415927f * 4.0f / 2.0f },
            { PhotometricUnit::Unknown, PhotometricUnit::Lux, 7.0f, fourPi, 1.0f, 7.0f },
            { static_cast<PhotometricUnit>(9), PhotometricUnit::Lux, 7.0f, fourPi, 2.0f, 7.0f }, // a unit out of range is unknown
            { PhotometricUnit::Lux, PhotometricUnit::Lux, 7.0f, fourPi, 3.0f, 7.0f },
        };
        for (const auto& c : cases)
        {
            EXPECT_NEAR(PhotometricValue::ConvertIntensityBetweenUnits(c.m_from, c.m_to, c.m_intensity, c.m_solidAngle, c.m_area), c.m_expected,
                1e-5f)
                << static_cast<int>(c.m_from) << " to " << static_cast<int>(c.m_to);
        }
        // The static function does not filter its result: dividing 1 lumen by a solid angle of 0
        // gives infinity.
        EXPECT_TRUE(std::isinf(PhotometricValue::ConvertIntensityBetweenUnits(PhotometricUnit::Lumen, PhotometricUnit::Candela, 1.0f, 0.0f, 1.0f)));
    }

    // If the refused call changed the unit to Unknown, the number would lose its meaning and the
    // later conversion to lumens would leave it at 5. Because lux is kept, that conversion still
    // gives 5 * 2 = 10.
    TEST(PhotometricValue, ARefusedConversionIsReportedAndKeepsTheNumberAndItsUnit)
    {
        for (const PhotometricUnit target : { PhotometricUnit::Unknown, static_cast<PhotometricUnit>(9) })
        {
            SCOPED_TRACE(static_cast<int>(target));
            VqTest::RecordingTrace trace;
            PhotometricValue value(5.0f, VQ::Color(1.0f, 1.0f, 1.0f, 1.0f), PhotometricUnit::Lux);
            value.SetArea(2.0f);
            value.ConvertToPhotometricUnit(target);
            EXPECT_EQ(value.GetIntensity(), 5.0f);
            EXPECT_EQ(value.GetType(), PhotometricUnit::Lux) << "the number still means lux";
            EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "PhotometricValue: Can't convert intensity to PhotometricUnit::Unknown." }));
            value.ConvertToPhotometricUnit(PhotometricUnit::Lumen);
            EXPECT_FLOAT_EQ(value.GetIntensity(), 10.0f) << "5 lux on 2 square metres";
        }
    }

    // Number and unit have to change together or not at all. Each case ends in infinity or NaN,
    // and the value must then keep both and report exactly one error.
    TEST(PhotometricValue, AConversionWithNoFiniteResultKeepsTheNumberAndItsUnit)
    {
        const struct
        {
            PhotometricUnit m_from, m_to;
            float m_intensity, m_solidAngle;
        } cases[] = {
            { PhotometricUnit::Lumen, PhotometricUnit::Candela, 1.0f, 0.0f }, // infinite
            { PhotometricUnit::Lumen, PhotometricUnit::Candela, 0.0f, 0.0f }, // not a number
            { PhotometricUnit::Lumen, PhotometricUnit::Ev100Luminance, 0.0f, PhotometricValue::DefaultSolidAngle },
            { PhotometricUnit::Lux, PhotometricUnit::Ev100Illuminance, -2.0f, PhotometricValue::DefaultSolidAngle },
            { PhotometricUnit::Candela, PhotometricUnit::Lumen, 1e38f, PhotometricValue::DefaultSolidAngle },
            { PhotometricUnit::Ev100Luminance, PhotometricUnit::Nit, 1e30f, PhotometricValue::DefaultSolidAngle },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << static_cast<int>(c.m_from) << " to " << static_cast<int>(c.m_to) << " of " << c.m_intensity);
            VqTest::RecordingTrace trace;
            PhotometricValue value(c.m_intensity, VQ::Color(1.0f, 1.0f, 1.0f, 1.0f), c.m_from);
            value.SetArea(1.0f);
            value.SetEffectiveSolidAngle(c.m_solidAngle);
            value.ConvertToPhotometricUnit(c.m_to);
            EXPECT_EQ(value.GetIntensity(), c.m_intensity);
            EXPECT_EQ(value.GetType(), c.m_from);
            EXPECT_EQ(trace.Errors().size(), 1u);
        }
    }

    TEST(PhotometricValue, AValueConvertsItselfAndCombinesItsChroma)
    {
        PhotometricValue value(1.0f, VQ::Color(1.0f, 0.0f, 0.0f, 1.0f), PhotometricUnit::Candela);
        value.ConvertToPhotometricUnit(PhotometricUnit::Lumen);
        EXPECT_NEAR(value.GetIntensity(), 12.566371f, 1e-5f);
        EXPECT_EQ(value.GetType(), PhotometricUnit::Lumen);
        value.ConvertToPhotometricUnit(PhotometricUnit::Candela);
        EXPECT_NEAR(value.GetIntensity(), 1.0f, 1e-6f);

        // Sets an exact 2 again, since the two conversions above may leave a small rounding error.
        value.SetIntensity(2.0f);
        // The combined intensity weighs the chroma by its luminance: pure red counts 0.2126, and
        // 0.2126 * 2 = 0.4252.
        EXPECT_NEAR(value.GetCombinedIntensity(), 0.4252f, 1e-6f);
        EXPECT_NEAR(value.GetCombinedIntensity(PhotometricUnit::Lumen), 0.4252f * 12.566371f, 1e-4f);
        EXPECT_EQ(value.GetIntensity(), 2.0f) << "a combined intensity in another unit converts nothing";
        // The intensity multiplies all four channels, so alpha becomes 2 as well.
        EXPECT_TRUE(value.GetCombinedRgb().IsClose(VQ::Color(2.0f, 0.0f, 0.0f, 2.0f)));
        // Green and blue weigh 0.7152 + 0.0722 = 0.7874; the alpha of 0 plays no part.
        EXPECT_NEAR(PhotometricValue::GetPerceptualLuminance(VQ::Color(0.0f, 1.0f, 1.0f, 0.0f)), 0.7874f, 1e-6f);

        const PhotometricValue defaults;
        EXPECT_EQ(defaults.GetIntensity(), 1.0f);
        EXPECT_EQ(defaults.GetType(), PhotometricUnit::Unknown);
        EXPECT_EQ(defaults.GetEffectiveSolidAngle(), 12.566371f);
        EXPECT_EQ(defaults.GetArea(), 0.0f);
    }

    // Each suffix starts with a space so that it can follow a number directly. The two ev units
    // share one, and an unknown or out-of-range unit has an empty suffix.
    TEST(PhotometricValue, SuffixesNameTheUnit)
    {
        const struct
        {
            int m_unit;
            std::string m_suffix;
        } cases[] = { { 0, " lm" }, { 1, " cd" }, { 2, " lx" }, { 3, " nt" }, { 4, " ev" }, { 5, " ev" }, { 6, "" }, { 200, "" } };
        for (const auto& c : cases)
        {
            EXPECT_EQ(PhotometricValue::GetTypeSuffix(static_cast<PhotometricUnit>(c.m_unit)), c.m_suffix) << c.m_unit;
        }
    }

    TEST(PhotometricValue, TheSavedValueKeepsItsFieldsButNotTheSolidAngle)
    {
        VQ::SerializeContext context;
        PhotometricValue::Reflect(&context);
        PhotometricValue stored(3.5f, VQ::Color(0.25f, 0.5f, 0.75f, 1.0f), PhotometricUnit::Nit);
        stored.SetArea(2.0f);
        // Differs from the default of 4 pi, so the last check can tell a restored solid angle from
        // one that was never saved.
        stored.SetEffectiveSolidAngle(1.0f);
        const std::string text = FeatureTest::SaveXml(stored, context);
        // The version is part of the saved text; raising it in the reflection means changing this
        // line as well.
        EXPECT_NE(text.find("version=\"3\""), std::string::npos) << text;

        const PhotometricValue loaded = FeatureTest::LoadXml<PhotometricValue>(text, context);
        EXPECT_EQ(loaded.GetIntensity(), 3.5f);
        EXPECT_EQ(loaded.GetArea(), 2.0f);
        EXPECT_EQ(loaded.GetType(), PhotometricUnit::Nit);
        EXPECT_TRUE(loaded.GetChroma().IsClose(VQ::Color(0.25f, 0.5f, 0.75f, 1.0f)));
        EXPECT_EQ(loaded.GetEffectiveSolidAngle(), 12.566371f);
    }

    // Reflect serves both kinds of context, here the one for scripts. Scripts look the constants
    // up by these strings, which are not spelled quite like the enumerators: Ev100Luminance
    // appears as Ev100_Luminance.
    TEST(PhotometricValue, ScriptsSeeTheUnitsAsGlobalConstants)
    {
        VQ::BehaviorContext behavior;
        PhotometricValue::Reflect(&behavior);
        for (const char* name : { "PhotometricUnit_Lumen", "PhotometricUnit_Candela", "PhotometricUnit_Lux", "PhotometricUnit_Nit",
                 "PhotometricUnit_Ev100_Luminance", "PhotometricUnit_Ev100_Illuminance", "PhotometricUnit_Unknown" })
        {
            EXPECT_NE(behavior.FindPropertyByReflectedName(name), nullptr) << name;
        }
    }
} // namespace
