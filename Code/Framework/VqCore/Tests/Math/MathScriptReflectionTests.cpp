/*
 * Checks the math reflection from the script side by two routes: methods fetched by name from the
 * behavior context and called from C++, and script text passed to Run whose globals are read back
 * with Global. Expected results are fixed numbers or come from calling the C++ types directly.
 * Warnings raised by scripts are looked up with Warned, and m_trace is cleared where an earlier
 * identical warning could satisfy a later check. Other checks read the metadata of methods and
 * classes, such as argument names and attributes.
 */
#include "Behavior/BehaviorCallTestUtils.h"
#include "MathScriptTestFixture.h"

#include <VqCore/Math/MathApprox.h>
#include <VqCore/Math/MathScriptReflection.h>
#include <VqCore/RTTI/BehaviorAttributeReader.h>
#include <VqCore/Script/ScriptDataContext.h>

#include <cmath>
#include <string>

using VqMathScriptTest::MathScriptTest;

namespace
{
    // R has to be named by the caller because nothing in the arguments determines it. The
    // arguments keep the type of their literals, so 1.0f and 1.0 pass different types. An unknown
    // method name throws from at().
    template<class R, class... Values>
    R CallStatic(VQ::BehaviorClass* behaviorClass, const char* name, Values... values)
    {
        return VqBehaviorTest::CallForValue<R>(behaviorClass->m_methods.at(name), values...);
    }
} // namespace

TEST_F(MathScriptTest, MathFunctionsFollowTheirDefinitionsAtTheEdges)
{
    VQ::BehaviorClass* math = m_behavior.FindClassByReflectedName("Math");
    ASSERT_NE(math, nullptr);
    struct Case
    {
        const char* m_name;
        float m_a;
        float m_b;
        float m_c;
        float m_expected;
    };
    // LerpInverse with equal ends would divide 3 by 0, and 0 is expected instead. Between 0 and
    // 10, the value 5 lies at 5 / 10 = 0.5, and Lerp gives 2 + (4 - 2) * 0.25 = 2.5.
    const Case three[] = {
        { "LerpInverse", 2.0f, 2.0f, 5.0f, 0.0f },
        { "LerpInverse", 0.0f, 10.0f, 5.0f, 0.5f },
        { "Lerp", 2.0f, 4.0f, 0.25f, 2.5f },
        { "Clamp", -3.0f, -1.0f, 1.0f, -1.0f },
        { "Clamp", 3.0f, -1.0f, 1.0f, 1.0f },
    };
    for (const Case& c : three)
    {
        EXPECT_EQ(CallStatic<float>(math, c.m_name, c.m_a, c.m_b, c.m_c), c.m_expected) << c.m_name << " " << c.m_a;
    }
    // Mod takes the sign of the dividend: -7 by 3 leaves -1, and 7 by -3 leaves 1. The large
    // values need an exact remainder. 1e10 / 3 exceeds a signed 32-bit integer, and for 1e8 by 7
    // the product 7 * 14285714 = 99999998 rounds to 100000000 as a float, so subtracting it would
    // leave 0 instead of 2. The third number is unused here.
    const Case two[] = {
        { "Mod", -7.0f, 3.0f, 0, -1.0f },
        { "Mod", 7.0f, -3.0f, 0, 1.0f },
        { "Mod", 1e10f, 3.0f, 0, 1.0f },
        { "Mod", -1e8f, 7.0f, 0, -2.0f },
        { "Min", 2.0f, 1.0f, 0, 1.0f },
        { "Max", 2.0f, 1.0f, 0, 2.0f },
        { "Divide By Number", 9.0f, 3.0f, 0, 3.0f },
    };
    for (const Case& c : two)
    {
        EXPECT_EQ(CallStatic<float>(math, c.m_name, c.m_a, c.m_b), c.m_expected) << c.m_name << " " << c.m_a;
    }
    // Negative zero is not less than zero, so a plain comparison would give 1 here; the result has
    // to follow the sign bit.
    EXPECT_EQ(CallStatic<float>(math, "Sign", -0.0f), -1.0f);
    EXPECT_EQ(CallStatic<float>(math, "Sign", 0.0f), 1.0f);
    // Halves round away from zero; rounding to even would give -2.
    EXPECT_EQ(CallStatic<float>(math, "Round", -2.5f), -3.0f);
    EXPECT_FLOAT_EQ(CallStatic<float>(math, "DegToRad", 180.0f), 3.1415927f);
    // In C++ -3 % 2 is -1, so a test for oddness that compares the remainder with 1 would miss
    // negative numbers.
    EXPECT_TRUE(CallStatic<bool>(math, "IsOdd", -3));
    EXPECT_FALSE(CallStatic<bool>(math, "IsEven", 7));

    // The tolerance defaults to 2^-23.
    EXPECT_TRUE(CallStatic<bool>(math, "IsClose", 1.0, 1.0 + 1e-8));
    // The difference of 0.001 is far above the default tolerance of about 1.19e-7, yet below the
    // 0.01 passed explicitly in the next check.
    EXPECT_FALSE(CallStatic<bool>(math, "IsClose", 1.0, 1.001));
    EXPECT_TRUE(CallStatic<bool>(math, "IsClose", 1.0, 1.001, 0.01));

    VQ::BehaviorProperty* epsilon = m_behavior.FindPropertyByReflectedName("FloatEpsilon");
    ASSERT_NE(epsilon, nullptr);
    // Without a setter the property can be read from script but not assigned.
    EXPECT_EQ(epsilon->m_setter, nullptr);
    Run("epsilon = FloatEpsilon");
    EXPECT_EQ(Global<float>("epsilon"), 1.1920929e-7f);
}

TEST_F(MathScriptTest, MathMetadataNamesParametersAndGroupsTheDivision)
{
    VQ::BehaviorClass* math = m_behavior.FindClassByReflectedName("Math");
    ASSERT_NE(math, nullptr);
    EXPECT_EQ(*math->m_methods.at("Lerp")->GetArgumentName(2), "t");
    EXPECT_EQ(*math->m_methods.at("IsOdd")->GetArgumentName(0), "Value");
    // An argument registered without a name still has a string to point to, and that string is
    // empty.
    EXPECT_TRUE(math->m_methods.at("Sin")->GetArgumentName(0)->empty());
    VQ::BehaviorMethod* divide = math->m_methods.at("Divide By Number");
    EXPECT_EQ(*divide->GetArgumentToolTip(1), "The value that divides Source.");
    VQ::OverloadArgumentGroupInfo groups;
    ASSERT_TRUE(VQ::Internal::ReadBehaviorAttribute(
        VQ::Internal::FindBehaviorAttribute(divide->m_attributes, VQ::Script::Attributes::OverloadArgumentGroup), groups));
    // One entry per parameter, in order: the first belongs to the group and the second, the
    // divisor, to none.
    EXPECT_EQ(groups.m_parameterGroupNames, (VQStd::vector<VQStd::string>{ "DivideGroup", "" }));
    VQ::BehaviorMethod* override = nullptr;
    ASSERT_TRUE(VQ::Internal::ReadBehaviorAttribute(
        VQ::Internal::FindBehaviorAttribute(math->m_methods.at("GetSinCos")->m_attributes, VQ::Script::Attributes::MethodOverride), override));
    EXPECT_NE(override, nullptr);

    VQ::BehaviorClass* mode = m_behavior.FindClassByTypeId(VQ::VqTypeInfo<VQ::InterpolationMode>::Uuid());
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->m_name, "InterpolationMode");
    ASSERT_EQ(mode->m_properties.count("LinearInterpolation"), 1u);
    // Starts as false so that the check below passes only if the attribute was read and holds
    // true.
    bool constant = false;
    EXPECT_TRUE(VQ::Internal::ReadBehaviorAttribute(
        VQ::Internal::FindBehaviorAttribute(mode->m_properties.at("LinearInterpolation")->m_attributes, VQ::Script::Attributes::ClassConstantValue),
        constant));
    EXPECT_TRUE(constant);
}

TEST_F(MathScriptTest, GenericSinCosPushesSineThenCosine)
{
    Run("s, c = Math.GetSinCos(0.5)");
    float sine = 0.0f;
    float cosine = 0.0f;
    // The expected pair comes from the approximating function itself, so exact equality is right
    // here; std::sin and std::cos could differ in the last digits.
    VQ::MathApprox::SinCos(0.5f, sine, cosine);
    EXPECT_EQ(Global<float>("s"), sine);
    EXPECT_EQ(Global<float>("c"), cosine);
}

TEST_F(MathScriptTest, UuidScriptConstructorAndCreateString)
{
    // The length 38 counts 32 hex digits, 4 hyphens and 2 braces, while the form without
    // punctuation is read without a length. Text too short for an id, no argument at all and a
    // length of 0 each give a null id.
    Run(R"(
        fromText = Uuid("{E152C105-A133-4D03-BBF8-3D4B2FBA3E2A}")
        shortIsNull = Uuid("0123456789"):IsNull()
        emptyIsNull = Uuid():IsNull()
        lengthZero = Uuid.CreateString("{E152C105-A133-4D03-BBF8-3D4B2FBA3E2A}", 0):IsNull()
        withLength = Uuid.CreateString("{E152C105-A133-4D03-BBF8-3D4B2FBA3E2A}", 38)
        whole = Uuid.CreateString("E152C105A1334D03BBF83D4B2FBA3E2A")
        same = withLength == fromText
    )");
    const VQ::Uuid expected = VQ::Uuid::CreateString("{E152C105-A133-4D03-BBF8-3D4B2FBA3E2A}");
    for (const char* name : { "fromText", "withLength", "whole" })
    {
        const VQ::Uuid* id = Global<const VQ::Uuid*>(name);
        ASSERT_NE(id, nullptr) << name;
        EXPECT_EQ(*id, expected) << name;
    }
    EXPECT_TRUE(Global<bool>("shortIsNull"));
    EXPECT_TRUE(Global<bool>("emptyIsNull"));
    EXPECT_TRUE(Global<bool>("lengthZero"));
    EXPECT_TRUE(Global<bool>("same"));
    VQ::BehaviorClass* uuid = m_behavior.FindClassByReflectedName("Uuid");
    ASSERT_NE(uuid, nullptr);
    EXPECT_EQ(CallStatic<VQStd::string>(uuid, "ToString", expected), "{E152C105-A133-4D03-BBF8-3D4B2FBA3E2A}");
    EXPECT_TRUE(CallStatic<bool>(uuid, "LessThan", VQ::Uuid(), expected));
    // Has to come before Uuid(5) runs: it shows that neither the short text nor the empty
    // constructor raised this warning.
    EXPECT_FALSE(Warned("You should provide only 1 string"));

    Run("numberIsNull = Uuid(5):IsNull()");
    EXPECT_TRUE(Global<bool>("numberIsNull"));
    EXPECT_TRUE(Warned("Script: You should provide only 1 string containing the Uuid in allowed formats!"));

    m_trace.Clear();
    Run("nothing = Uuid.CreateString(5)");
    EXPECT_TRUE(Warned("Script: CreateString can have one parameter (null terminated string) or two parameters string and stringLength"));
}

TEST_F(MathScriptTest, RandomAndCrc32ScriptConstructors)
{
    // Without an argument the seed is 1234, and a fractional seed loses its fraction, so 7.9 gives
    // the same sequence as 7.
    Run(R"(
        byDefault = Random():GetRandom()
        bySeed = Random(7.9):GetRandom()
    )");
    VQ::SimpleLcgRandom seeded(1234);
    VQ::SimpleLcgRandom seven(7);
    EXPECT_EQ(Global<unsigned int>("byDefault"), seeded.GetRandom());
    EXPECT_EQ(Global<unsigned int>("bySeed"), seven.GetRandom());
    Run("text = Random('x'):GetRandom()");
    EXPECT_TRUE(Warned("Script: You should provde only 1 number containing the random seed!"));
    // A seed no 64-bit unsigned integer holds is refused like any other argument that is not a seed, instead of
    // being converted into whatever the processor makes of it.
    for (const char* script : { "bad = Random(0/0):GetRandom()", "bad = Random(-1):GetRandom()", "bad = Random(1e30):GetRandom()" })
    {
        // Every script in this loop raises the same text, and so did Random('x') before it;
        // without clearing, a missing warning would go unnoticed.
        m_trace.Clear();
        Run(script);
        EXPECT_TRUE(Warned("Script: You should provde only 1 number containing the random seed!")) << script;
        // A refused seed still leaves a usable object with the default seed 1234. The three
        // scripts cover NaN, a negative number, and 1e30, which is above the 64-bit limit of about
        // 1.8e19.
        EXPECT_EQ(Global<unsigned int>("bad"), VQ::SimpleLcgRandom(1234).GetRandom()) << script;
    }

    // Names declared local stay inside this script, so their results are copied to globals for the
    // checks below. A number becomes the checksum value itself, whereas text is hashed.
    Run(R"(
        upper = Crc32("ABC").value
        lower = Crc32("abc").value
        none = Crc32().value
        empty = Crc32("").value
        created = Crc32.CreateCrc32("").value
        number = Crc32(1234).value
        copy = Crc32(Crc32("abc")).value
        local added = Crc32("ab")
        added:Add("cd")
        appended = added.value
        whole = Crc32("abcd").value
        local written = Crc32()
        written.stringValue = "abc"
        setByText = written.value
    )");
    // One expected value serves four globals: upper and lower case hash alike, copying keeps the
    // value, and assigning stringValue hashes the new text.
    const unsigned int abc = static_cast<VQ::u32>(VQ::Crc32("abc"));
    EXPECT_EQ(Global<unsigned int>("upper"), abc);
    EXPECT_EQ(Global<unsigned int>("lower"), abc);
    EXPECT_EQ(Global<unsigned int>("copy"), abc);
    EXPECT_EQ(Global<unsigned int>("setByText"), abc);
    EXPECT_EQ(Global<unsigned int>("none"), 0u);
    EXPECT_EQ(Global<unsigned int>("empty"), 0u);
    EXPECT_EQ(Global<unsigned int>("created"), 0u);
    EXPECT_EQ(Global<unsigned int>("number"), 1234u);
    // Adding "cd" to the checksum of "ab" has to continue it, giving the same value as hashing
    // "abcd" in one go.
    EXPECT_EQ(Global<unsigned int>("appended"), Global<unsigned int>("whole"));
    // 255 is ff in hex, padded with zeros to eight lower-case digits.
    EXPECT_EQ(CallStatic<VQStd::string>(m_behavior.FindClassByReflectedName("Crc32"), "ToString", VQ::Crc32(255u)), "0x000000ff");
}
