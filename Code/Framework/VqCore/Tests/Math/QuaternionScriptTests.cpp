/*
 * Runs script snippets that build and combine quaternions, then reads the resulting globals back
 * in C++ and compares them component by component. Bad arguments are part of the contract: the
 * tests pin the exact message and the value the script is left with. The last test goes through
 * the behavior context as well, checking method counts and deprecation marks and calling ToString
 * directly.
 */
#include "MathScriptTestFixture.h"

#include <VqCore/Math/MathStringConversions.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/RTTI/BehaviorAttributeReader.h>

#include <Common/DecimalCommaLocale.h>
#include <string>

using VqMathScriptTest::MathScriptTest;

namespace
{
    // Compares exactly, which suits results that floats can represent. The null check returns from
    // this helper only, so the calling test carries on; the label in each message tells which
    // global failed.
    void ExpectQuaternion(const VQ::Quaternion* q, float x, float y, float z, float w, const char* what)
    {
        ASSERT_NE(q, nullptr) << what;
        EXPECT_EQ(q->GetX(), x) << what;
        EXPECT_EQ(q->GetY(), y) << what;
        EXPECT_EQ(q->GetZ(), z) << what;
        EXPECT_EQ(q->GetW(), w) << what;
    }
} // namespace

TEST_F(MathScriptTest, QuaternionScriptConstructorReadsFourNumbersOrASplat)
{
    // The splat fills w too, giving four halves, while no arguments give the identity and not
    // zero. Writing four.w changes the stored object, so w reads back as 8 and not 4.
    Run(R"(
        four = Quaternion(1, 2, 3, 4)
        splat = Quaternion(0.5)
        none = Quaternion()
        x = four.x
        four.w = 8
    )");
    ExpectQuaternion(Global<const VQ::Quaternion*>("four"), 1, 2, 3, 8, "four");
    ExpectQuaternion(Global<const VQ::Quaternion*>("splat"), 0.5f, 0.5f, 0.5f, 0.5f, "splat");
    ExpectQuaternion(Global<const VQ::Quaternion*>("none"), 0, 0, 0, 1, "none");
    EXPECT_EQ(Global<float>("x"), 1.0f);
    // Has to come before the next script, whose text argument raises this very warning.
    EXPECT_FALSE(Warned("splatted"));
    Run("text = Quaternion('a')");
    EXPECT_TRUE(Warned("Script: You should provide only 1 number/float to be splatted"));
}

TEST_F(MathScriptTest, QuaternionOperatorsGoThroughTheGenericHelpers)
{
    // Operators accept a number, a quaternion or a vector on the right. The angle 1.5707964 is a
    // quarter turn, so rotating the x axis about z gives the y axis.
    Run(R"(
        local q = Quaternion(1, 2, 3, 4)
        doubled = q * 2
        product = Quaternion.CreateRotationZ(1.5) * Quaternion.CreateRotationX(0.5)
        rotated = Quaternion.CreateRotationZ(1.5707964) * Vector3(1, 0, 0)
        halved = q / 2
        negated = -q
        summed = q + q
        equal = q == Quaternion(1, 2, 3, 4)
    )");
    ExpectQuaternion(Global<const VQ::Quaternion*>("doubled"), 2, 4, 6, 8, "doubled");
    ExpectQuaternion(Global<const VQ::Quaternion*>("halved"), 0.5f, 1, 1.5f, 2, "halved");
    ExpectQuaternion(Global<const VQ::Quaternion*>("negated"), -1, -2, -3, -4, "negated");
    ExpectQuaternion(Global<const VQ::Quaternion*>("summed"), 2, 4, 6, 8, "summed");
    EXPECT_TRUE(Global<bool>("equal"));
    // Quaternion products depend on the order of their factors, so the expected value is built in
    // the same order as in the script.
    const VQ::Quaternion expected = VQ::Quaternion::CreateRotationZ(1.5f) * VQ::Quaternion::CreateRotationX(0.5f);
    const VQ::Quaternion* product = Global<const VQ::Quaternion*>("product");
    ASSERT_NE(product, nullptr);
    EXPECT_TRUE(product->IsClose(expected, 1e-6f));
    const VQ::Vector3* rotated = Global<const VQ::Vector3*>("rotated");
    ASSERT_NE(rotated, nullptr);
    EXPECT_NEAR(rotated->GetY(), 1.0f, 1e-5f);
    // Checked before the failing operands below add errors. The streamed front() is evaluated only
    // when the expectation fails, that is, when there is an error to show.
    EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();

    // Unsupported operands report and yield the identity.
    Run(R"(
        byText = Quaternion(1, 2, 3, 4) * "x"
        byQuaternion = Quaternion(1, 2, 3, 4) / Quaternion(1, 1, 1, 1)
    )");
    // A failed operator does not stop the script: the second assignment still runs, and both
    // results are valid identity quaternions instead of nil.
    ExpectQuaternion(Global<const VQ::Quaternion*>("byText"), 0, 0, 0, 1, "byText");
    ExpectQuaternion(Global<const VQ::Quaternion*>("byQuaternion"), 0, 0, 0, 1, "byQuaternion");
    EXPECT_TRUE(ReportedError("Script: Quaternion multiply should have only 1 argument - Quaternion or a Float/Number"));
    EXPECT_TRUE(ReportedError("Script: Quaternion divide should have only 1 argument - Float/Number"));
}

TEST_F(MathScriptTest, QuaternionSetAcceptsItsThreeShapes)
{
    // The targets start as four zeros, so each expected component must have come from Set. Two
    // plain numbers match none of the accepted shapes: the call reports an error and leaves the
    // quaternion as it was.
    Run(R"(
        fromVector = Quaternion(0)
        fromVector:Set(Vector3(1, 2, 3), 4)
        splat = Quaternion(0)
        splat:Set(7)
        four = Quaternion(0)
        four:Set(5, 6, 7, 8)
        kept = Quaternion(1, 2, 3, 4)
        kept:Set(1, 2)
    )");
    ExpectQuaternion(Global<const VQ::Quaternion*>("fromVector"), 1, 2, 3, 4, "fromVector");
    ExpectQuaternion(Global<const VQ::Quaternion*>("splat"), 7, 7, 7, 7, "splat");
    ExpectQuaternion(Global<const VQ::Quaternion*>("four"), 5, 6, 7, 8, "four");
    ExpectQuaternion(Global<const VQ::Quaternion*>("kept"), 1, 2, 3, 4, "kept");
    EXPECT_TRUE(ReportedError("Script: Quaternion.Set only supports Set(number), Set(number, number, number, number), Set(Vector3, number)"));
}

TEST_F(MathScriptTest, QuaternionMethodsAndTheirMetadata)
{
    VQ::BehaviorClass* quaternion = m_behavior.FindClassByReflectedName("Quaternion");
    ASSERT_NE(quaternion, nullptr);
    // Exact counts of what is exposed to scripts. Adding or removing a method, property or
    // constructor means updating them.
    EXPECT_EQ(quaternion->m_methods.size(), 64u);
    EXPECT_EQ(quaternion->m_properties.size(), 4u);
    EXPECT_EQ(quaternion->m_constructors.size(), 2u);

    // Default tolerances make the one-argument forms callable from script.
    Run(R"(
        text = tostring(Quaternion())
        nearIdentity = Quaternion(0.0005, 0, 0, 0.9999):IsIdentity()
        notIdentity = Quaternion(0.001, 0, 0, 1):IsIdentity()
        zero = Quaternion.CreateZero():IsZero()
        close = Quaternion(1, 2, 3, 4):IsClose(Quaternion(1, 2, 3, 4.0005))
        length = Quaternion(0, 3, 0, 4):GetLength()
        element = Quaternion(1, 2, 3, 4):GetElement(2)
        values = Quaternion.CreateFromValues(1, 2, 3, 4)
    )");
    const char* scriptText = nullptr;
    // The global is a script string, read here as a C string; scriptText stays null if the read
    // fails, and the assertion ends the test before it is used.
    ASSERT_TRUE(VqScriptTest::ReadGlobal(m_script, "text", scriptText));
    EXPECT_STREQ(scriptText, "(x=0.0000000,y=0.0000000,z=0.0000000,w=1.0000000)");
    // With the default tolerance, an x of 0.0005 and a w of 0.9999 still count as the identity,
    // while an x of 0.001 does not.
    EXPECT_TRUE(Global<bool>("nearIdentity"));
    EXPECT_FALSE(Global<bool>("notIdentity"));
    EXPECT_TRUE(Global<bool>("zero"));
    EXPECT_TRUE(Global<bool>("close"));
    // sqrt(3 * 3 + 4 * 4) = 5; element indices start at 0, so element 2 is z = 3.
    EXPECT_FLOAT_EQ(Global<float>("length"), 5.0f);
    EXPECT_EQ(Global<float>("element"), 3.0f);
    ExpectQuaternion(Global<const VQ::Quaternion*>("values"), 1, 2, 3, 4, "values");

    for (const char* name : { "GetEulerDegrees", "GetEulerRadians", "SetFromEulerDegrees", "SetFromEulerRadians", "CreateFromEulerAnglesDegrees" })
    {
        // Starts false, so an attribute that is present but not read cannot pass as deprecated.
        bool deprecated = false;
        EXPECT_TRUE(VQ::Internal::ReadBehaviorAttribute(
            VQ::Internal::FindBehaviorAttribute(quaternion->m_methods.at(name)->m_attributes, VQ::Script::Attributes::Deprecated), deprecated))
            << name;
        EXPECT_TRUE(deprecated) << name;
    }
    // The counterpart to the loop: this method must carry no such attribute at all.
    EXPECT_EQ(VQ::Internal::FindBehaviorAttribute(quaternion->m_methods.at("GetEulerDegreesXYZ")->m_attributes, VQ::Script::Attributes::Deprecated),
        nullptr);

    // ToString through the behavior context, under a comma locale.
    VQ::BehaviorMethod* toString = quaternion->m_methods.at("ToString");
    VQ::Quaternion identity = VQ::Quaternion::CreateIdentity();
    VQ::BehaviorArgument argument;
    argument.Set(VQ::Internal::DescribeBehaviorParameter<const VQ::Quaternion&>());
    // The argument and the result hold pointers to these locals, so identity and text must stay
    // alive until the call has returned; the returned string is written into text.
    argument.m_value = &identity;
    VQStd::string text;
    VQ::BehaviorArgument result;
    result.Set(VQ::Internal::DescribeBehaviorParameter<VQStd::string>());
    result.m_value = &text;
    {
        VqTest::ScopedDecimalCommaLocale comma;
        // If the comma locale could not be activated, the comparison below would pass without
        // testing anything, so the test stops here and prints the reason.
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        ASSERT_TRUE(toString->Call(VQStd::span<VQ::BehaviorArgument>(&argument, 1), &result));
    }
    // The decimals must keep their points: commas already separate the components, and a text like
    // x=0,0000000,y=0,0000000 would be ambiguous to read back.
    EXPECT_EQ(text, "(x=0.0000000,y=0.0000000,z=0.0000000,w=1.0000000)");
}
