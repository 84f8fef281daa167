/*
 * Runs Color through JSON loading and storing with a shared MathJsonFixture, checking the outcome
 * code and the resulting value, plus the exact message on load. Loading is table driven: each row
 * starts from the same nonzero colour, so channels the JSON did not set remain visible. Storing
 * compares against an optional default and shows how that choice decides what is written.
 */
#include <VqCore/Math/ColorJsonSerializer.h>

#include <VqCore/Math/Color.h>

#include "MathJsonFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    using namespace VQ::JsonSerializationResult;
    using VQ::Color;

    // In an object the last recognised member decides alone: an invalid HEX before a valid RGB is
    // harmless, but after it the load fails and RGB is not used. Formats without alpha keep the
    // target's alpha, and an empty object zeroes the colour, alpha included.
    TEST(JsonColorSerializer, LoadsFloatArraysBytesAndHexTextByTheLastKnownMember)
    {
        const Color before(0.1f, 0.2f, 0.3f, 0.4f);
        // Bytes are scaled by a float close to 1/255, so byte 128 loads as about 0.50196 and not
        // 0.5.
        const float half = 128 * 0.003921569f;
        struct Case
        {
            const char* m_json;
            Color m_expected;
            Outcomes m_outcome;
            const char* m_message;
        };
        // Bare arrays accept decimals only, so [1, 0, 0] is refused. Three numbers leave alpha at
        // 0.4 and report PartialDefaults. 1e39 exceeds the float range and fails, while 1e-50 is
        // too small for a float and loads as 0. Byte values above the range clamp: 300 becomes
        // 1.0.
        const Case cases[] = {
            { "[1.0, 0.5, 0.25]", Color(1.0f, 0.5f, 0.25f, 0.4f), Outcomes::PartialDefaults, "Successfully loaded color from decimal array." },
            { "[1.0, 0.5, 0.25, 0.75]", Color(1.0f, 0.5f, 0.25f, 0.75f), Outcomes::Success, "Successfully loaded color from decimal array." },
            { "[1, 0, 0]", before, Outcomes::Unsupported, "Red channel couldn't be read because the value wasn't a decimal number." },
            { "[1.0, 0.0]", before, Outcomes::Unsupported, "Not enough numbers in array to load color from." },
            { "[1.0, 0.5, 0.25, 1e39]", before, Outcomes::Unsupported, "Alpha channel couldn't be read because the value is beyond the range of a float." },
            { "[-1e300, 0.5, 0.25]", before, Outcomes::Unsupported, "Red channel couldn't be read because the value is beyond the range of a float." },
            { "[3.4028235e38, 1e-50, 0.25]", Color(3.4028235e38f, 0.0f, 0.25f, 0.4f), Outcomes::PartialDefaults, "Successfully loaded color from decimal array." },
            { R"({"rgba8": [255, 128, 0, 300]})", Color(1.0f, half, 0.0f, 1.0f), Outcomes::Success, "Successfully read color." },
            { R"({"RGB8": [-5, 128, 255.0]})", before, Outcomes::Unsupported, "Successfully read color." },
            { R"({"HEX": "FF8000"})", Color(1.0f, half, 0.0f, 0.4f), Outcomes::Success, "Successfully read color." },
            { R"({"HEX": "FF8000FF"})", Color(1.0f, half, 0.0f, 0.4f), Outcomes::Success, "Successfully read color." },
            { R"({"HEX": "#FF8000"})", before, Outcomes::Unsupported, "Successfully read color." },
            { R"({"HEXA": "FF8000"})", before, Outcomes::Unsupported, "Successfully read color." },
            { R"({"RGB": [1.0, 0.0, 0.0], "HEX": "00FF00"})", Color(0.0f, 1.0f, 0.0f, 0.4f), Outcomes::Success, "Successfully read color." },
            { R"({"HEX": 5, "RGB": [1.0, 0.0, 0.0]})", Color(1.0f, 0.0f, 0.0f, 0.4f), Outcomes::Success, "Successfully read color." },
            { R"({"RGB": [1.0, 0.0, 0.0], "HEX": 5})", before, Outcomes::Unsupported, "Successfully read color." },
            { R"({"other": [1.0, 0.0, 0.0]})", before, Outcomes::Unsupported, "Successfully read color." },
            { "{}", Color(0.0f, 0.0f, 0.0f, 0.0f), Outcomes::DefaultsUsed, "Color value set to default of zero." },
            { R"("FF8000")", before, Outcomes::Unsupported, "Unsupported type. Colors can only be read from arrays or objects." },
        };
        VqTest::MathJsonFixture fixture;
        for (const Case& c : cases)
        {
            // Reset for each row, because rejected input must leave the target exactly as it was.
            Color target = before;
            const auto [code, message] = fixture.Load(c.m_json, target);
            EXPECT_EQ(code.GetOutcome(), c.m_outcome) << c.m_json;
            EXPECT_EQ(message, c.m_message) << c.m_json;
            // Near 3.4e38 neighbouring floats are far more than this tolerance apart, so that row
            // passes only on the exact value.
            EXPECT_TRUE(target.IsClose(c.m_expected, 0.000001f)) << c.m_json;
        }
    }

    TEST(JsonColorSerializer, StoresAlphaOnlyWhenItDiffersFromTheDefault)
    {
        VqTest::MathJsonFixture fixture;
        const Color red(1.0f, 0.0f, 0.0f, 1.0f);
        const Color opaqueBlack(0.0f, 0.0f, 0.0f, 1.0f);

        rapidjson::Value partial;
        // Red and the default share alpha 1, so alpha is omitted and three numbers are stored.
        EXPECT_EQ(fixture.Store(partial, red, &opaqueBlack).GetOutcome(), Outcomes::PartialDefaults);
        // Fatal on failure, since rapidjson's Size may only be called on an array.
        ASSERT_TRUE(partial.IsArray());
        EXPECT_EQ(partial.Size(), 3u);

        rapidjson::Value full;
        // With no default to compare against, all four channels are written. Color is named
        // explicitly because nullptr gives the compiler no type to deduce.
        EXPECT_EQ(fixture.Store<Color>(full, red, nullptr).GetOutcome(), Outcomes::Success);
        ASSERT_TRUE(full.IsArray());
        EXPECT_EQ(full.Size(), 4u);

        // A new rapidjson value is null; storing a colour equal to its default must leave it null.
        rapidjson::Value none;
        EXPECT_EQ(fixture.Store(none, red, &red).GetOutcome(), Outcomes::DefaultsUsed);
        EXPECT_TRUE(none.IsNull());
    }
} // namespace
