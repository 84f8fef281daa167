/*
 * Drives the math serializers through the fixture and checks the outcome, the value and, for
 * loads, often the exact message, so rewording a message in the serializers breaks these tests.
 * Matrices are read from arrays of numbers and from objects with named members, then arrays are
 * stored back and compared by position. Load targets often start from a value that is neither
 * identity nor the expected result, which separates "left alone" from "reset to identity". The
 * last test runs one table of store functions over several math types, first with a non-finite
 * component and then with a finite one.
 */
#include <VqCore/Math/MathMatrixJsonSerializer.h>

#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Quaternion.h>

#include "MathJsonFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    using namespace VQ::JsonSerializationResult;
    using VQ::Matrix3x3;
    using VQ::Matrix3x4;

    TEST(JsonMathMatrixSerializer, ArraysAreRowMajorAndStoreBackInTheSameOrder)
    {
        VqTest::MathJsonFixture fixture;
        Matrix3x3 m = Matrix3x3::CreateIdentity();
        const auto [code, message] = fixture.Load("[1, 2, 3, 4, 5, 6, 7, 8, 9]", m);
        EXPECT_EQ(code.GetOutcome(), Outcomes::Success) << message;
        // Row-major means index = row * 3 + column: (0, 2) is index 2, value 3; (1, 0) is index 3,
        // value 4; (2, 1) is index 7, value 8. A column-major reading would give 7, 2 and 6
        // instead, so these three elements tell the orders apart.
        EXPECT_EQ(m.GetElement(0, 2), 3.0f);
        EXPECT_EQ(m.GetElement(1, 0), 4.0f);
        EXPECT_EQ(m.GetElement(2, 1), 8.0f);

        rapidjson::Value stored;
        EXPECT_EQ(fixture.Store<Matrix3x3>(stored, m, nullptr).GetOutcome(), Outcomes::Success);
        ASSERT_TRUE(stored.IsArray());
        ASSERT_EQ(stored.Size(), 9u);
        for (rapidjson::SizeType i = 0; i < 9; ++i)
        {
            EXPECT_EQ(stored[i].GetDouble(), i + 1.0) << i;
        }

        // With four columns per row, the translation sits at indices 3, 7 and 11, which hold 7, 8
        // and 9 here.
        Matrix3x4 affine = Matrix3x4::CreateIdentity();
        EXPECT_EQ(fixture.Load("[1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9]", affine).first.GetOutcome(), Outcomes::Success);
        EXPECT_TRUE(affine.GetTranslation().IsClose(VQ::Vector3(7, 8, 9)));

        // Eight numbers are one short of nine. The diagonal of 2 must survive whole, so a
        // serializer may not write elements into the target before it knows that the array is long
        // enough.
        Matrix3x3 untouched = Matrix3x3::CreateDiagonal(VQ::Vector3(2.0f));
        const auto [shortCode, shortMessage] = fixture.Load("[1, 2, 3, 4, 5, 6, 7, 8]", untouched);
        EXPECT_EQ(shortCode.GetOutcome(), Outcomes::Unsupported);
        EXPECT_EQ(shortMessage, "Not enough numbers in JSON array to load math matrix from.");
        EXPECT_EQ(untouched, Matrix3x3::CreateDiagonal(VQ::Vector3(2.0f)));

        VQ::Matrix4x4 full = VQ::Matrix4x4::CreateIdentity();
        rapidjson::Value all;
        EXPECT_EQ(fixture.Store<VQ::Matrix4x4>(all, full, nullptr).GetOutcome(), Outcomes::Success);
        ASSERT_EQ(all.Size(), 16u);
        // Index 15 is row 3, column 3, the bottom right element, which is 1 in an identity matrix.
        // This shows that the fourth row is stored too.
        EXPECT_EQ(all[15].GetDouble(), 1.0);

        // The value equals its default and defaults are not kept, so an empty object is written in
        // place of the 16 numbers. Loading such an object yields identity, as the "{}" case of the
        // next test shows.
        rapidjson::Value skipped;
        EXPECT_EQ(fixture.Store(skipped, full, &full).GetOutcome(), Outcomes::DefaultsUsed);
        EXPECT_TRUE(skipped.IsObject());
        EXPECT_EQ(skipped.MemberCount(), 0u);
    }

    TEST(JsonMathMatrixSerializer, ObjectsDescribeScaleAnglesAndTranslationByName)
    {
        struct Case
        {
            const char* m_json;
            // Checked for refused loads as well: a refused object leaves identity behind, while an
            // input of an unsupported type leaves the target's starting scale of 4.
            Matrix3x4 m_expected;
            Outcomes m_outcome;
            const char* m_message;
        };
        const Matrix3x4 identity = Matrix3x4::CreateIdentity();
        // Angles are in degrees: yaw 90 turns by half pi about Z and pitch 90 by half pi about Y.
        // Names are accepted with a small or a capital first letter, and with both "scale": 2 and
        // "Scale": 3 present the result is 2. Members that amount to identity, such as scale 1
        // with roll 0, report the same default as an object with no known member. 1e-300 is
        // nonzero as a double but becomes 0 when narrowed to float, so it is refused like a
        // written zero.
        const Case cases[] = {
            { R"({"yaw": 90})", Matrix3x4::CreateRotationZ(VQ::Constants::HalfPi), Outcomes::PartialDefaults,
              "Successfully read math matrix." },
            { R"({"Pitch": 90, "x": 5})", Matrix3x4::CreateFromQuaternionAndTranslation(
                                              VQ::Quaternion::CreateRotationY(VQ::Constants::HalfPi), VQ::Vector3(5, 0, 0)),
              Outcomes::PartialDefaults, "Successfully read math matrix." },
            // Absent angles count as read: only an absent scale shows as a default.
            { R"({"scale": 2, "Scale": 3})", Matrix3x4::CreateScale(VQ::Vector3(2.0f)), Outcomes::Success,
              "Successfully read math matrix." },
            // A small scale is a real one (millimetres to metres); only one that is zero as a float is refused.
            { R"({"scale": 0.001})", Matrix3x4::CreateScale(VQ::Vector3(0.001f)), Outcomes::Success, "Successfully read math matrix." },
            { R"({"scale": 0.0005})", Matrix3x4::CreateScale(VQ::Vector3(0.0005f)), Outcomes::Success, "Successfully read math matrix." },
            { R"({"scale": -0.0005})", Matrix3x4::CreateScale(VQ::Vector3(-0.0005f)), Outcomes::Success, "Successfully read math matrix." },
            { R"({"scale": 1e-30})", Matrix3x4::CreateScale(VQ::Vector3(1e-30f)), Outcomes::Success, "Successfully read math matrix." },
            { R"({"scale": 0})", identity, Outcomes::Unsupported, "Scale can not be zero." },
            { R"({"scale": -0.0})", identity, Outcomes::Unsupported, "Scale can not be zero." },
            { R"({"scale": 1e-45})", identity, Outcomes::Unsupported, "Scale can not be zero." },
            { R"({"scale": 1e-300})", identity, Outcomes::Unsupported, "Scale can not be zero." },
            { R"({"other": 1})", identity, Outcomes::DefaultsUsed, "Using identity matrix for empty object." },
            { R"({"scale": 1, "roll": 0})", identity, Outcomes::DefaultsUsed, "Using identity matrix for empty object." },
            { R"({"roll": "half"})", identity, Outcomes::Unsupported, "Not a number." },
            { "{}", identity, Outcomes::DefaultsUsed, "Matrix value set to identity matrix." },
            { "true", Matrix3x4::CreateScale(VQ::Vector3(4.0f)), Outcomes::Unsupported,
              "Unsupported type. Math matrix can only be read from arrays or objects." },
        };
        VqTest::MathJsonFixture fixture;
        for (const Case& c : cases)
        {
            // Rebuilt for each case with a scale of 4, which no object case expects, so an object
            // load that forgot to write its result would show up.
            Matrix3x4 target = Matrix3x4::CreateScale(VQ::Vector3(4.0f));
            const auto [code, message] = fixture.Load(c.m_json, target);
            EXPECT_EQ(code.GetOutcome(), c.m_outcome) << c.m_json;
            EXPECT_EQ(message, c.m_message) << c.m_json;
            // The tolerance absorbs rounding in the rotations. It is far larger than a scale of
            // 1e-30, so for that row the outcome and message are what prove acceptance.
            EXPECT_TRUE(target.IsClose(c.m_expected, 0.0001f)) << c.m_json;
        }

        // A 3x3 matrix has no translation: the member is ignored.
        Matrix3x3 rotation = Matrix3x3::CreateIdentity();
        const auto [code, message] = fixture.Load(R"({"Scale": 2, "x": 5})", rotation);
        EXPECT_EQ(message, "Successfully read math matrix.");
        EXPECT_TRUE(rotation.IsClose(Matrix3x3::CreateDiagonal(VQ::Vector3(2.0f))));
    }
} // namespace

#include <VqCore/Math/Color.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>

#include <functional>
#include <limits>

namespace
{
    // JSON has no form for NaN or the infinities: a math value holding one is refused and nothing is written,
    // for every math serializer, whatever component holds it.
    TEST(JsonMathSerializers, NonFiniteComponentsAreRefusedAndNothingIsWritten)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        struct Case
        {
            const char* m_type;
            // Hides the differing value types behind one signature so that a single loop can run
            // them. The float is planted in one component, and the loop passes both non-finite and
            // finite numbers through the same function.
            std::function<ResultCode(VqTest::MathJsonFixture&, rapidjson::Value&, float)> m_store;
        };
        // The planted component varies in position: first in Vector3, second in Quaternion, last
        // in Vector4 and Color. A serializer that checked just one fixed component would fail some
        // rows.
        const Case cases[] = {
            { "Vector2", [](VqTest::MathJsonFixture& f, rapidjson::Value& out, float bad) { return f.Store<VQ::Vector2>(out, VQ::Vector2(1.0f, bad), nullptr); } },
            { "Vector3", [](VqTest::MathJsonFixture& f, rapidjson::Value& out, float bad) { return f.Store<VQ::Vector3>(out, VQ::Vector3(bad, 1.0f, 2.0f), nullptr); } },
            { "Vector4", [](VqTest::MathJsonFixture& f, rapidjson::Value& out, float bad) { return f.Store<VQ::Vector4>(out, VQ::Vector4(0.0f, 1.0f, 2.0f, bad), nullptr); } },
            { "Quaternion", [](VqTest::MathJsonFixture& f, rapidjson::Value& out, float bad) { return f.Store<VQ::Quaternion>(out, VQ::Quaternion(0.0f, bad, 0.0f, 1.0f), nullptr); } },
            { "Color", [](VqTest::MathJsonFixture& f, rapidjson::Value& out, float bad) { return f.Store<VQ::Color>(out, VQ::Color(0.5f, 0.5f, 0.5f, bad), nullptr); } },
            { "Matrix3x3",
                [](VqTest::MathJsonFixture& f, rapidjson::Value& out, float bad) {
                    Matrix3x3 m = Matrix3x3::CreateIdentity();
                    m.SetElement(2, 1, bad);
                    // The cast gives the null pointer a type that agrees with m, so T can be
                    // deduced from both arguments.
                    return f.Store(out, m, static_cast<const decltype(m)*>(nullptr));
                } },
            { "Matrix3x4",
                [](VqTest::MathJsonFixture& f, rapidjson::Value& out, float bad) {
                    Matrix3x4 m = Matrix3x4::CreateIdentity();
                    // Row 0, column 3 is the x translation, so the check must reach past the
                    // rotation part of the matrix.
                    m.SetElement(0, 3, bad);
                    return f.Store(out, m, static_cast<const decltype(m)*>(nullptr));
                } },
            { "Matrix4x4",
                [](VqTest::MathJsonFixture& f, rapidjson::Value& out, float bad) {
                    VQ::Matrix4x4 m = VQ::Matrix4x4::CreateIdentity();
                    // This is the last of the 16 elements, so the fifteen finite ones before it
                    // must not have reached the output when the refusal comes.
                    m.SetElement(3, 3, bad);
                    return f.Store(out, m, static_cast<const decltype(m)*>(nullptr));
                } },
        };
        for (const Case& c : cases)
        {
            const std::pair<const char*, float> badValues[] = { { "nan", nan }, { "inf", inf }, { "-inf", -inf } };
            for (const auto& [label, bad] : badValues)
            {
                SCOPED_TRACE(std::string(c.m_type) + " " + label);
                VqTest::MathJsonFixture fixture;
                rapidjson::Value stored;
                const ResultCode refused = c.m_store(fixture, stored, bad);
                EXPECT_EQ(refused.GetOutcome(), Outcomes::Invalid);
                // Halted is stricter than a skipped value: a caller storing a larger object has to
                // stop instead of going on without this member.
                EXPECT_EQ(refused.GetProcessing(), VQ::JsonSerializationResult::Processing::Halted) << "the whole store fails";
                // A rapidjson value starts out null, so this also fails if the serializer had
                // turned it into an empty or partly filled array before refusing.
                EXPECT_TRUE(stored.IsNull());
                // The same value with a finite component stores as before.
                rapidjson::Value finite;
                // The control run: since 0.25 in the same position succeeds, the refusal above is
                // due to the component's value and not to the type or the way it was built.
                EXPECT_EQ(c.m_store(fixture, finite, 0.25f).GetOutcome(), Outcomes::Success);
                EXPECT_TRUE(finite.IsArray());
            }
        }
    }
} // namespace
