/*
 * Checks how a material property value moves into and out of VQStd::any and how CastToType
 * converts between the types it can hold. Type ids name the held type throughout, with
 * std::monostate standing for an empty value. The conversions are compared by value and by type
 * id, and a recording trace shows which of the any conversions warn or assert and which stay
 * silent.
 */
#include <VqFramework/Physics/Material/MaterialPropertyValue.h>

#include "Common/RecordingTrace.h"

#include <VqCore/std/string/string.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace
{
    using Physics::MaterialPropertyValue;
    using VQ::VqTypeInfo;

    // A double is not kept as such but narrowed to float, so 0.1 is expected as
    // static_cast<float>(0.1). An empty any gives an empty value without any report, unlike an any
    // of an unsupported type.
    TEST(MaterialPropertyValue, FromAnyKeepsEachAlternativeAndRoundsDoubles)
    {
        VqTest::RecordingTrace trace;
        EXPECT_EQ(MaterialPropertyValue::FromAny(VQStd::any()).GetTypeId(), VqTypeInfo<std::monostate>::Uuid());
        EXPECT_EQ(MaterialPropertyValue::FromAny(VQStd::any(true)), MaterialPropertyValue(true));
        EXPECT_EQ(MaterialPropertyValue::FromAny(VQStd::any(-7)), MaterialPropertyValue(-7));
        EXPECT_EQ(MaterialPropertyValue::FromAny(VQStd::any(7u)), MaterialPropertyValue(7u));
        EXPECT_EQ(MaterialPropertyValue::FromAny(VQStd::any(0.5f)), MaterialPropertyValue(0.5f));
        EXPECT_EQ(MaterialPropertyValue::FromAny(VQStd::any(0.1)), MaterialPropertyValue(static_cast<float>(0.1)));
        EXPECT_EQ(MaterialPropertyValue::FromAny(VQStd::any(VQ::Vector2(1, 2))), MaterialPropertyValue(VQ::Vector2(1, 2)));
        EXPECT_EQ(MaterialPropertyValue::FromAny(VQStd::any(VQ::Vector3(1, 2, 3))), MaterialPropertyValue(VQ::Vector3(1, 2, 3)));
        EXPECT_EQ(MaterialPropertyValue::FromAny(VQStd::any(VQ::Vector4(1, 2, 3, 4))), MaterialPropertyValue(VQ::Vector4(1, 2, 3, 4)));
        EXPECT_EQ(MaterialPropertyValue::FromAny(VQStd::any(VQ::Color(1, 0, 0, 1))), MaterialPropertyValue(VQ::Color(1, 0, 0, 1)));
        EXPECT_EQ(MaterialPropertyValue::FromAny(VQStd::any(VQStd::string("ice"))), MaterialPropertyValue(VQStd::string("ice")));
        EXPECT_TRUE(trace.Reports().empty());
    }

    // The type decides, not the number: 5 would fit an int, but a 64-bit integer is still turned
    // away. The type id follows the opening brace in the message, so only the text before it is
    // compared.
    TEST(MaterialPropertyValue, FromAnyOfAnotherTypeIsEmptyWithAWarning)
    {
        VqTest::RecordingTrace trace;
        const MaterialPropertyValue value = MaterialPropertyValue::FromAny(VQStd::any(std::int64_t{ 5 }));
        EXPECT_EQ(value.GetTypeId(), VqTypeInfo<std::monostate>::Uuid());
        ASSERT_EQ(trace.Warnings().size(), 1u);
        EXPECT_EQ(trace.Warnings()[0].rfind("MaterialPropertyValue: Cannot convert any to variant. Type in any is: {", 0), 0u)
            << trace.Warnings()[0];
    }

    TEST(MaterialPropertyValue, ToAnyCopiesTheValueAndAssertsOnEmpty)
    {
        VqTest::RecordingTrace trace;
        const VQStd::any vector = MaterialPropertyValue::ToAny(VQ::Vector3(1, 2, 3));
        // The pointer form of any_cast gives null on a type mismatch instead of throwing, so a
        // wrong type fails here before the value is dereferenced.
        ASSERT_NE(VQStd::any_cast<VQ::Vector3>(&vector), nullptr);
        EXPECT_EQ(*VQStd::any_cast<VQ::Vector3>(&vector), VQ::Vector3(1, 2, 3));
        const VQStd::any text = MaterialPropertyValue::ToAny(VQStd::string("mud"));
        ASSERT_NE(VQStd::any_cast<VQStd::string>(&text), nullptr);
        EXPECT_EQ(*VQStd::any_cast<VQStd::string>(&text), "mud");
        // Has to come before the empty conversion below, which raises an assert in the same trace.
        EXPECT_TRUE(trace.Asserts().empty());

        EXPECT_FALSE(MaterialPropertyValue::ToAny(MaterialPropertyValue()).has_value());
        // Copied into a std::string because the string returned by ToString is a temporary that
        // ends with this statement.
        const std::string monostate = VqTypeInfo<std::monostate>::Uuid().ToString<VQStd::string>().c_str();
        EXPECT_TRUE(trace.Saw("Unexpected type in variant: " + monostate + ".")) << monostate;
    }

    // An empty string still counts as a string and not as an empty value, and 3u is told apart
    // from a plain int.
    TEST(MaterialPropertyValue, GetTypeIdNamesTheHeldAlternative)
    {
        EXPECT_EQ(MaterialPropertyValue().GetTypeId(), VqTypeInfo<std::monostate>::Uuid());
        EXPECT_EQ(MaterialPropertyValue(false).GetTypeId(), VqTypeInfo<bool>::Uuid());
        EXPECT_EQ(MaterialPropertyValue(3u).GetTypeId(), VqTypeInfo<unsigned int>::Uuid());
        EXPECT_EQ(MaterialPropertyValue(VQ::Color(0, 0, 0, 0)).GetTypeId(), VqTypeInfo<VQ::Color>::Uuid());
        EXPECT_EQ(MaterialPropertyValue(VQStd::string()).GetTypeId(), VqTypeInfo<VQStd::string>::Uuid());
    }

    // A pair without a conversion is not an error: the source comes back with its own value and
    // type. Callers that need the target type therefore have to check the type id of the result.
    TEST(MaterialPropertyValue, CastToTypeConvertsWhereTheTableHasAConversion)
    {
        const VQ::Uuid toBool = VqTypeInfo<bool>::Uuid();
        const VQ::Uuid toInt = VqTypeInfo<int>::Uuid();
        const VQ::Uuid toUnsigned = VqTypeInfo<unsigned int>::Uuid();
        const VQ::Uuid toFloat = VqTypeInfo<float>::Uuid();
        const VQ::Uuid toV2 = VqTypeInfo<VQ::Vector2>::Uuid();
        const VQ::Uuid toV3 = VqTypeInfo<VQ::Vector3>::Uuid();
        const VQ::Uuid toV4 = VqTypeInfo<VQ::Vector4>::Uuid();
        const VQ::Uuid toColor = VqTypeInfo<VQ::Color>::Uuid();
        const VQ::Uuid toString = VqTypeInfo<VQStd::string>::Uuid();
        // The fields are built implicitly from the literals, so a suffix picks the held type: 5 is
        // an int, 3u an unsigned int and 1.5f a float.
        struct Case
        {
            MaterialPropertyValue m_source;
            VQ::Uuid m_target;
            MaterialPropertyValue m_expected;
        };
        // Floats lose their fraction towards zero, so 2.9 gives 2 and -2.9 gives -2. Signed and
        // unsigned values keep their 32 bits, so -1 becomes 4294967295 and back. 16777217 is 2^24
        // + 1, which a float cannot hold, and rounds to 16777216. Missing vector components are
        // filled with 0, but a missing alpha becomes 1: Vector3(1, 2, 3) gives w = 0 as a Vector4
        // and alpha = 1 as a Color.
        const Case cases[] = {
            { 2, toBool, true },
            { 0u, toBool, false },
            { 0.25f, toBool, true },
            { true, toInt, 1 },
            { -1, toUnsigned, 4294967295u },
            { 4294967295u, toInt, -1 },
            { 2.9f, toInt, 2 },
            { -2.9f, toInt, -2 },
            { 3.7f, toUnsigned, 3u },
            { -1.0f, toUnsigned, 4294967295u },
            { false, toFloat, 0.0f },
            { -3, toFloat, -3.0f },
            { 16777217u, toFloat, 16777216.0f },
            { VQ::Vector3(1, 2, 3), toV2, VQ::Vector2(1, 2) },
            { VQ::Vector4(1, 2, 3, 4), toV2, VQ::Vector2(1, 2) },
            { VQ::Vector2(1, 2), toV3, VQ::Vector3(1, 2, 0) },
            { VQ::Color(0.1f, 0.2f, 0.3f, 0.4f), toV3, VQ::Vector3(0.1f, 0.2f, 0.3f) },
            { VQ::Vector2(1, 2), toV4, VQ::Vector4(1, 2, 0, 0) },
            { VQ::Vector3(1, 2, 3), toV4, VQ::Vector4(1, 2, 3, 0) },
            { VQ::Color(0.1f, 0.2f, 0.3f, 0.4f), toV4, VQ::Vector4(0.1f, 0.2f, 0.3f, 0.4f) },
            { VQ::Vector3(1, 2, 3), toColor, VQ::Color(1, 2, 3, 1) },
            { VQ::Vector4(1, 2, 3, 4), toColor, VQ::Color(1, 2, 3, 4) },
            // Pairs the table has no conversion for come back unchanged.
            { VQ::Vector2(1, 2), toColor, VQ::Vector2(1, 2) },
            { VQ::Color(1, 2, 3, 4), toV2, VQ::Color(1, 2, 3, 4) },
            { 5, toV3, 5 },
            { VQ::Vector3(1, 2, 3), toFloat, VQ::Vector3(1, 2, 3) },
            { VQStd::string("yes"), toBool, VQStd::string("yes") },
            { 5, toString, 5 },
            { MaterialPropertyValue(), toInt, MaterialPropertyValue() },
            { 1.5f, VqTypeInfo<double>::Uuid(), 1.5f },
        };
        for (const Case& c : cases)
        {
            const MaterialPropertyValue cast = c.m_source.CastToType(c.m_target);
            // Prints the source's variant index and the target id, as the rows have no names of
            // their own.
            EXPECT_EQ(cast, c.m_expected) << "index " << c.m_source.GetVariant().index() << " to " << c.m_target.ToString<VQStd::string>().c_str();
            // Pins the held type as well: 5 cast to a string must still report int.
            EXPECT_EQ(cast.GetTypeId(), c.m_expected.GetTypeId());
        }
    }

    // C++ leaves converting a float outside the integer's range undefined, so these results have
    // to come from explicit handling: 1e20 stops at 2147483647. NaN compares false with every
    // bound, so clamping alone would not catch it.
    TEST(MaterialPropertyValue, FloatsOutsideTheIntegerRangeSaturateAndNanGivesZero)
    {
        EXPECT_EQ(MaterialPropertyValue(1e20f).CastToType(VqTypeInfo<int>::Uuid()), MaterialPropertyValue(std::numeric_limits<int>::max()));
        EXPECT_EQ(MaterialPropertyValue(-1e20f).CastToType(VqTypeInfo<int>::Uuid()), MaterialPropertyValue(std::numeric_limits<int>::min()));
        EXPECT_EQ(MaterialPropertyValue(std::numeric_limits<float>::quiet_NaN()).CastToType(VqTypeInfo<int>::Uuid()), MaterialPropertyValue(0));
    }
} // namespace
