/*
 * Exercises the JSON form of vectors and quaternions through a shared fixture that loads text into
 * a target and stores a value into a rapidjson value. Loading is checked by outcome code, message
 * and final target, and each target starts from a known value so that untouched components can be
 * told from written ones. Storing is checked for when a value is skipped, kept or refused, and for
 * the precision of the numbers written.
 */
#include <VqCore/Math/MathVectorJsonSerializer.h>

#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>

#include "MathJsonFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
    using namespace VQ::JsonSerializationResult;
    using VQ::Quaternion;
    using VQ::Vector3;

    TEST(JsonMathVectorSerializer, LoadsVector3FromArraysAndNamedComponents)
    {
        struct Case
        {
            const char* m_json;
            Vector3 m_expected;
            Outcomes m_outcome;
            const char* m_message;
        };
        // None of these components appears in the inputs, so a 7, 8 or 9 in a result was left
        // alone by the load.
        const Vector3 before(7, 8, 9);
        // Extra array numbers are ignored and too few are refused. Names match in either case; a
        // missing one keeps its old value, so z stays 9 in the third case. Where both X and x are
        // present, the first entry, X, is used. A bad component leaves the whole target as it was,
        // even when x had already parsed. Only the empty object resets the target to zero.
        const Case cases[] = {
            { "[1, 2, 3, 4, 5]", Vector3(1, 2, 3), Outcomes::Success, "Successfully read math vector." },
            { "[1, 2]", before, Outcomes::Unsupported, "Not enough numbers in array to load math vector from." },
            { R"({"x": 1, "Y": 2})", Vector3(1, 2, 9), Outcomes::PartialDefaults, "Successfully read math vector." },
            { R"({"X": 5, "x": 6, "y": 1, "z": 2})", Vector3(5, 1, 2), Outcomes::Success, "Successfully read math vector." },
            { R"({"a": 1})", before, Outcomes::DefaultsUsed, "Successfully read math vector." },
            { R"([1, [2], 3])", before, Outcomes::Unsupported, "Not a number." },
            { R"({"x": 1, "y": "two"})", before, Outcomes::Unsupported, "Not a number." },
            { "{}", Vector3::CreateZero(), Outcomes::DefaultsUsed, "Math vector value set to default of zero." },
            { R"("1 2 3")", before, Outcomes::Unsupported, "Unsupported type. Math vectors can only be read from arrays or objects." },
            { "null", before, Outcomes::Unsupported, "Unsupported type. Math vectors can only be read from arrays or objects." },
        };
        VqTest::MathJsonFixture fixture;
        for (const Case& c : cases)
        {
            Vector3 target = before;
            const auto [code, message] = fixture.Load(c.m_json, target);
            EXPECT_EQ(code.GetOutcome(), c.m_outcome) << c.m_json;
            EXPECT_EQ(message, c.m_message) << c.m_json;
            EXPECT_EQ(target, c.m_expected) << c.m_json;
        }
    }

    TEST(JsonMathVectorSerializer, QuaternionObjectTakesEulerDegreesByPosition)
    {
        struct Case
        {
            const char* m_json;
            Quaternion m_expected;
            Outcomes m_outcome;
        };
        // Names play no part: the first member is the angle about X and the third the angle about
        // Z. The same three names in reverse order therefore turn 90 degrees about X instead of Z.
        // An array is taken as raw x, y, z, w.
        const Case cases[] = {
            { R"({"roll": 0, "pitch": 0, "yaw": 90})", Quaternion::CreateRotationZ(VQ::Constants::HalfPi), Outcomes::Success },
            { R"({"yaw": 90, "pitch": 0, "roll": 0})", Quaternion::CreateRotationX(VQ::Constants::HalfPi), Outcomes::Success },
            { "[0, 0, 1, 0]", Quaternion(0, 0, 1, 0), Outcomes::Success },
            { "{}", Quaternion::CreateIdentity(), Outcomes::DefaultsUsed },
        };
        VqTest::MathJsonFixture fixture;
        for (const Case& c : cases)
        {
            // All zeros is no rotation, so a load that reported success without writing would fail
            // the comparison.
            Quaternion target(0, 0, 0, 0);
            const auto [code, message] = fixture.Load(c.m_json, target);
            EXPECT_EQ(code.GetOutcome(), c.m_outcome) << c.m_json << " " << message;
            EXPECT_TRUE(target.IsClose(c.m_expected, 0.0001f)) << c.m_json;
        }
    }

    TEST(JsonMathVectorSerializer, WithoutAFloatSerializerNothingIsRead)
    {
        // Passing false sets the fixture up without the float serializer that the vector load
        // looks for.
        VqTest::MathJsonFixture fixture(false);
        VQ::Vector2 target(3, 4);
        const auto [code, message] = fixture.Load("[1, 2]", target);
        EXPECT_EQ(code.GetOutcome(), Outcomes::Catastrophic);
        EXPECT_EQ(message, "Failed to find the json float serializer.");
        EXPECT_EQ(target, VQ::Vector2(3, 4));
    }

    TEST(JsonMathVectorSerializer, StoresAnArrayOfWidenedFloatsUnlessEqualToTheDefault)
    {
        VqTest::MathJsonFixture fixture;
        const Vector3 zero = Vector3::CreateZero();

        rapidjson::Value skipped;
        // The value equals the default passed by pointer, so nothing is written and the JSON value
        // stays null.
        EXPECT_EQ(fixture.Store(skipped, zero, &zero).GetOutcome(), Outcomes::DefaultsUsed);
        EXPECT_TRUE(skipped.IsNull());

        rapidjson::Value kept;
        // The same value and default with the last argument true: now the array is written in
        // full.
        EXPECT_EQ(fixture.Store(kept, zero, &zero, true).GetOutcome(), Outcomes::Success);
        ASSERT_TRUE(kept.IsArray());
        EXPECT_EQ(kept.Size(), 3u);

        const float nan = std::numeric_limits<float>::quiet_NaN();
        const Vector3 withNan(nan, 0, 0);
        rapidjson::Value written;
        // NaN never equals the default, and JSON has no form for it: the store is refused and writes nothing.
        EXPECT_EQ(fixture.Store(written, withNan, &withNan).GetOutcome(), Outcomes::Invalid);
        EXPECT_TRUE(written.IsNull());

        rapidjson::Value tenth;
        const Quaternion q(0.1f, 0.2f, 0.3f, 0.4f);
        EXPECT_EQ(fixture.Store<Quaternion>(tenth, q, nullptr).GetOutcome(), Outcomes::Success);
        ASSERT_TRUE(tenth.IsArray());
        ASSERT_EQ(tenth.Size(), 4u);
        // The float is widened to double unchanged. 0.1f is about 0.100000001, so the stored
        // number equals the widened float and not the double 0.1.
        EXPECT_EQ(tenth[0].GetDouble(), static_cast<double>(0.1f));
        EXPECT_NE(tenth[0].GetDouble(), 0.1);
        EXPECT_EQ(tenth[3].GetDouble(), static_cast<double>(0.4f));
    }
} // namespace

namespace
{
    // Any angle a float holds is a rotation: one far past a turn gives the rotation of that angle, a unit
    // quaternion, and never a quaternion of NaNs reported as read.
    TEST(JsonMathVectorSerializer, QuaternionAnglesFarPastATurnGiveTheirRotation)
    {
        struct Case
        {
            const char* m_json;
            const char* m_sameRotation; //!< the same angles within one turn, or null where only a unit result is known
        };
        // 810 is 2 turns plus 90; -630 plus 2 turns is 90; 1080 is 3 turns; 7290 is 20 turns plus
        // 90. Near 1e10 neighbouring floats are 1024 apart, more than two turns, so no angle
        // within one turn is given for comparison there.
        const Case cases[] = {
            { R"({"a": 810})", R"({"a": 90})" },
            { R"({"a": -630, "b": 1080, "c": 7290})", R"({"a": 90, "b": 0, "c": 90})" },
            { R"({"a": 1e10})", nullptr },
            { R"({"a": 1e30})", nullptr },
            { R"({"a": 3e38, "b": -3e38, "c": 1e30})", nullptr },
        };
        VqTest::MathJsonFixture fixture;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_json);
            Quaternion target(0, 0, 0, 0);
            const auto [code, message] = fixture.Load(c.m_json, target);
            EXPECT_EQ(code.GetOutcome(), Outcomes::Success) << message;
            EXPECT_TRUE(target.IsFinite());
            EXPECT_NEAR(target.GetLength(), 1.0f, 0.001f);
            if (c.m_sameRotation)
            {
                Quaternion expected(0, 0, 0, 0);
                fixture.Load(c.m_sameRotation, expected);
                // A quaternion and its negation are the same rotation. The half angle of 1080
                // degrees is 540, whose cosine is -1, so whole turns can flip the sign.
                EXPECT_TRUE(target.IsClose(expected, 0.001f) || target.IsClose(-expected, 0.001f));
            }
        }
    }
} // namespace
