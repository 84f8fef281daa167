/*
 * Runs short Lua scripts against the reflected vector and color types and checks the outcome from
 * C++. A script leaves its result in a global, which the test reads back as a C++ type and
 * compares. Errors arrive by two routes, m_errors for the script context and m_trace for the
 * trace, and loops over refused scripts clear what they check before each run. One test does
 * without the fixture, because it watches reflection and binding themselves.
 */
#include "MathScriptTestFixture.h"

#include <VqCore/Math/Color.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/Script/ScriptContext.h>

#include <array>
#include <string>

using VqMathScriptTest::MathScriptTest;

namespace
{
    //! A script that leaves a vector in the global "v", and the components it must hold.
    struct VectorCase
    {
        const char* m_script;
        // Cases for shorter vectors list fewer values; the rest are zero by aggregate
        // initialization and are not compared.
        std::array<float, 4> m_expected;
    };

    // The count limits the comparison to components the type really has. The last argument is the
    // script text, so a failure names its case.
    void ExpectComponents(const VQ::Vector4& v, const std::array<float, 4>& expected, int count, const char* what)
    {
        for (int i = 0; i < count; ++i)
        {
            EXPECT_NEAR(v.GetElement(i), expected[i], 1e-5f) << what << " component " << i;
        }
    }

    // These overloads bring each vector type to four lanes, so one template can compare them all.
    // The padding zeros lie beyond the count that goes with the type.
    VQ::Vector4 Widen(const VQ::Vector2& v) { return VQ::Vector4(v.GetX(), v.GetY(), 0.0f, 0.0f); }
    VQ::Vector4 Widen(const VQ::Vector3& v) { return VQ::Vector4(v.GetX(), v.GetY(), v.GetZ(), 0.0f); }
    VQ::Vector4 Widen(const VQ::Vector4& v) { return v; }
} // namespace

// The script context, trace and error list belong to the base fixture, so they are new for each
// test but shared by all the scripts run within it. A global set by one script stays visible to
// the next.
class VectorScriptTest : public MathScriptTest
{
protected:
    //! The script's global "text", empty when it holds none.
    std::string Text()
    {
        const char* text = nullptr;
        EXPECT_TRUE(VqScriptTest::ReadGlobal(m_script, "text", text));
        // Building a string from a null pointer is undefined, so a missing text becomes an empty
        // one that fails the caller's comparison. The result is a copy and does not depend on the
        // script keeping its text.
        return text ? text : "";
    }

    // V is the C++ type the global is read as, and the count is the number of components compared.
    // A failed ASSERT leaves this function only; the calling test goes on.
    template<class V>
    void RunCases(const std::vector<VectorCase>& cases, int count)
    {
        for (const VectorCase& c : cases)
        {
            Run(c.m_script);
            const V* v = Global<const V*>("v");
            ASSERT_NE(v, nullptr) << c.m_script;
            ExpectComponents(Widen(*v), c.m_expected, count, c.m_script);
        }
        // Checked once at the end, as errors gather over all cases. It also exposes a script that
        // failed before it assigned "v" and left the previous case's vector there. The message
        // after << is evaluated only on failure, so front() is not called on an empty list.
        EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
        EXPECT_TRUE(m_errors.empty()) << m_errors.First();
    }
};

TEST_F(VectorScriptTest, Vector2ConstructionPropertiesOperatorsAndMethods)
{
    // Building from a longer vector drops the extra components. An angle of 0 points along y, not
    // x. GetNormalizedSafe turns a vector of length 0.0005 into zero, because that is below the
    // 0.001 passed in.
    RunCases<VQ::Vector2>(
        {
            { "v = Vector2(3)", { 3, 3 } },
            { "v = Vector2()", { 0, 0 } },
            { "v = Vector2(1, 2)", { 1, 2 } },
            { "v = Vector2(Vector4(1, 2, 3, 4))", { 1, 2 } },
            { "v = Vector2(Vector3(5, 6, 7))", { 5, 6 } },
            { "v = Vector2(1, 2); v.y = 9", { 1, 9 } },
            { "v = Vector2(1, 2) * 2", { 2, 4 } },
            { "v = Vector2(1, 2) * Vector2(2, 3)", { 2, 6 } },
            { "v = Vector2(2, 6) / 2", { 1, 3 } },
            { "v = Vector2(2, 6) / Vector2(2, 3)", { 1, 2 } },
            { "v = Vector2(1, 2) + Vector2(3, 4)", { 4, 6 } },
            { "v = Vector2(1, 2) - Vector2(3, 5)", { -2, -3 } },
            { "v = -Vector2(1, -2)", { -1, 2 } },
            { "v = Vector2(1, 2); v:Set(7)", { 7, 7 } },
            { "v = Vector2(1, 2); v:Set(7, 8)", { 7, 8 } },
            { "v = Vector2(1, 0):GetPerpendicular()", { 0, 1 } },
            { "v = Vector2.CreateFromAngle(0)", { 0, 1 } },
            { "v = Vector2(0.0005, 0):GetNormalizedSafe(0.001)", { 0, 0 } },
            { "v = Vector2.ConstructFromValues(4, 5)", { 4, 5 } },
            { "v = Vector2(4, 6):DivideFloatExplicit(2)", { 2, 3 } },
            { "v = Vector2.Clone(Vector2(8, 9))", { 8, 9 } },
        },
        2);
    Run(R"(
        length = Vector2(3, 4):GetLength()
        safeLength = Vector2(0.0005, 0):NormalizeSafeWithLength()
        angle = Vector2(1, 0):Angle(Vector2(0, 1))
        angleSafe = Vector2(1, 0):AngleSafe(Vector2(0, 0))
        zero = Vector2(1e-8, -1e-8):IsZero()
        notZero = Vector2(1e-6, 0):IsZero()
        equal = Vector2(1, 2) == Vector2(1, 2)
        less = Vector2(1, 2) < Vector2(2, 3)
        lessEqual = Vector2(1, 3) <= Vector2(2, 3)
        element = Vector2(1, 2):GetElement(1)
        text = tostring(Vector2(1, 2))
    )");
    EXPECT_FLOAT_EQ(Global<float>("length"), 5.0f);
    // The tolerance is far below 0.0005, so a length reported as zero would fail.
    EXPECT_NEAR(Global<float>("safeLength"), 0.0005f, 1e-9f);
    // A quarter turn, so the angle is pi / 2 in radians.
    EXPECT_NEAR(Global<float>("angle"), 1.5707963f, 1e-4f);
    // A zero vector has no direction; the safe form answers exactly 0 for it.
    EXPECT_EQ(Global<float>("angleSafe"), 0.0f);
    // Components of 1e-8 count as zero and one of 1e-6 does not, so the default tolerance lies
    // between them.
    EXPECT_TRUE(Global<bool>("zero"));
    EXPECT_FALSE(Global<bool>("notZero"));
    EXPECT_TRUE(Global<bool>("equal"));
    EXPECT_TRUE(Global<bool>("less"));
    EXPECT_TRUE(Global<bool>("lessEqual"));
    // Scripts count elements from zero here, unlike Lua tables, so index 1 is y.
    EXPECT_EQ(Global<float>("element"), 2.0f);
    EXPECT_EQ(Text(), "(x=1.0000000,y=2.0000000)");
}

TEST_F(VectorScriptTest, Vector3ConstructionPropertiesOperatorsAndMethods)
{
    // CrossXAxis is v x (1, 0, 0), which for (1, 2, 3) is (0, 3, -2); XAxisCross swaps the
    // operands and so flips the signs. GetAngleMod wraps into a range from -pi up to but without
    // pi: 4 becomes 4 - 2 pi = -2.2831853, and pi itself becomes -pi. BuildTangentBasis and
    // GetSinCos return two values, so a plain assignment takes the first and the second needs its
    // own local.
    RunCases<VQ::Vector3>(
        {
            { "v = Vector3(3)", { 3, 3, 3 } },
            { "v = Vector3(1, 2, 3)", { 1, 2, 3 } },
            { "v = Vector3(Vector2(1, 2))", { 1, 2, 0 } },
            { "v = Vector3(Vector4(1, 2, 3, 4))", { 1, 2, 3 } },
            { "v = Vector3(1, 2, 3); v.z = 5", { 1, 2, 5 } },
            { "v = Vector3(1, 2, 3) * 2", { 2, 4, 6 } },
            { "v = Vector3(1, 2, 3) * Vector3(2, 2, 2)", { 2, 4, 6 } },
            { "v = Vector3(2, 4, 6) / 2", { 1, 2, 3 } },
            { "v = Vector3(1, 2, 3) + Vector3(1, 1, 1)", { 2, 3, 4 } },
            { "v = -Vector3(1, 2, 3)", { -1, -2, -3 } },
            { "v = Vector3(1, 0, 0):Cross(Vector3(0, 1, 0))", { 0, 0, 1 } },
            { "v = Vector3(1, 2, 3):CrossXAxis()", { 0, 3, -2 } },
            { "v = Vector3(1, 2, 3):XAxisCross()", { 0, -3, 2 } },
            { "v = Vector3(4, -4, 3.1415927):GetAngleMod()", { -2.2831853f, 2.2831853f, -3.1415927f } },
            { "v = Vector3(1, 2, 3); v:Set(4)", { 4, 4, 4 } },
            { "v = Vector3(1, 2, 3); v:Set(4, 5, 6)", { 4, 5, 6 } },
            { "v = Vector3.ConstructFromValues(7, 8, 9)", { 7, 8, 9 } },
            { "v = Vector3(0, 0, 1):BuildTangentBasis()", { 0, 1, 0 } },
            { "local t, b = Vector3(0, 0, 1):BuildTangentBasis(); v = b", { -1, 0, 0 } },
            { "local s, c = Vector3(0, 0, 0):GetSinCos(); v = c", { 1, 1, 1 } },
        },
        3);
    Run(R"(
        perpendicular = Vector3(1, 0, 0):IsPerpendicular(Vector3(0.0005, 1, 0))
        notPerpendicular = Vector3(1, 0, 0):IsPerpendicular(Vector3(0.001, 1, 0))
        dot = Vector3(1, 2, 3):Dot(Vector3(4, 5, 6))
        text = tostring(Vector3(1, 2, 3))
    )");
    // The two dot products are 0.0005 and 0.001. The first passes and the second does not, which
    // pins the default tolerance from both sides.
    EXPECT_TRUE(Global<bool>("perpendicular"));
    EXPECT_FALSE(Global<bool>("notPerpendicular"));
    // 1 * 4 + 2 * 5 + 3 * 6 = 32.
    EXPECT_FLOAT_EQ(Global<float>("dot"), 32.0f);
    EXPECT_EQ(Text(), "(x=1.0000000,y=2.0000000,z=3.0000000)");
}

TEST_F(VectorScriptTest, Vector4ConstructionSetHomogenizeAndMatrixProduct)
{
    // A Vector4 made from a shorter vector gets w = 1, and so does Set with only a Vector3; a
    // missing z becomes 0. Homogenize divides by w, so (2, 4, 6, 2) becomes (1, 2, 3, 1).
    RunCases<VQ::Vector4>(
        {
            { "v = Vector4(2)", { 2, 2, 2, 2 } },
            { "v = Vector4(1, 2, 3, 4)", { 1, 2, 3, 4 } },
            { "v = Vector4(Vector3(1, 2, 3))", { 1, 2, 3, 1 } },
            { "v = Vector4(Vector2(1, 2))", { 1, 2, 0, 1 } },
            { "v = Vector4(1, 2, 3, 4); v.w = 9", { 1, 2, 3, 9 } },
            { "v = Vector4(1, 2, 3, 4) * 2", { 2, 4, 6, 8 } },
            { "v = Vector4(2, 4, 6, 8) / Vector4(2, 2, 2, 2)", { 1, 2, 3, 4 } },
            { "v = Vector4(1, 2, 3, 4) - Vector4(1, 1, 1, 1)", { 0, 1, 2, 3 } },
            { "v = Vector4(); v:Set(Vector3(1, 2, 3), 5)", { 1, 2, 3, 5 } },
            { "v = Vector4(); v:Set(Vector3(1, 2, 3))", { 1, 2, 3, 1 } },
            { "v = Vector4(); v:Set(6)", { 6, 6, 6, 6 } },
            { "v = Vector4(); v:Set(1, 2, 3, 4)", { 1, 2, 3, 4 } },
            { "v = Vector4(2, 4, 6, 2); v:Homogenize()", { 1, 2, 3, 1 } },
            { "v = Vector4.CreateFromVector3AndFloat(Vector3(1, 2, 3), 7)", { 1, 2, 3, 7 } },
        },
        4);
    Run(R"(
        homogenized = Vector4(2, 4, 6, 2):GetHomogenized()
        closeW = Vector4(1, 1, 1, 1):IsClose(Vector4(1, 1, 1, 1.1))
        text = tostring(Vector4(1, 2, 3, 4))
    )");
    // GetHomogenized returns a Vector3, while Homogenize changes the Vector4 in place, so this
    // result is read back as another type.
    const VQ::Vector3* homogenized = Global<const VQ::Vector3*>("homogenized");
    ASSERT_NE(homogenized, nullptr);
    EXPECT_TRUE(homogenized->IsClose(VQ::Vector3(1, 2, 3)));
    // Only w differs, by 0.1, so this fails if the fourth component is left out of the comparison.
    EXPECT_FALSE(Global<bool>("closeW"));
    EXPECT_EQ(Text(), "(x=1.0000000,y=2.0000000,z=3.0000000,w=4.0000000)");
}

TEST_F(VectorScriptTest, RefusedArgumentsAreReported)
{
    struct Case
    {
        const char* m_script;
        const char* m_scriptError; // through the script context, or null
        const char* m_traceError;  // through the trace, or null
    };
    // Constructors report through the script context, while operators and Set report through the
    // trace, so each case fills in just one of the two messages.
    const Case cases[] = {
        { "v = Vector2(1, 'a')", "When providing 2 arguments to Vector2(), all must be numbers!", nullptr },
        { "v = Vector2(1, 2, 3)", "Vector2() accepts only 1 or 2 arguments, not 3!", nullptr },
        { "v = Vector2('a')", "When only providing 1 argument to Vector2(), it must be a number or a Vector2,3,4", nullptr },
        { "v = Vector3(1, 2)", "Vector3() accepts only 1 or 3 arguments, not 2!", nullptr },
        { "v = Vector4(1, 2, 3)", "Vector4() accepts only 1 or 4 arguments, not 3!", nullptr },
        { "v = Vector2(1, 2) * Vector3(1, 1, 1)", nullptr, "Script: Vector2 multiply should have only 1 argument - Vector2 or a Float/Number!" },
        { "v = Vector3(1, 2, 3) / 'x'", nullptr, "Script: Vector3 divide should have only 1 argument - Vector3 or a Float/Number!" },
        { "v = Vector4(1, 2, 3, 4); v:Set(1, 2)", nullptr,
            "Script: Vector4.Set only supports Set(number,number,number,number), Set(number), Set(Vector3), Set(Vector3,float)" },
        { "v = Vector2(1, 2); v:Set('a')", nullptr, "Script: Vector2.Set only supports Set(number,number), Set(number)" },
    };
    for (const Case& c : cases)
    {
        // Both records are emptied first, or a message left by an earlier case could satisfy the
        // check for this one.
        m_errors.clear();
        m_trace.Clear();
        // The case is judged by the reported message alone, not by whether the script ran to its
        // end.
        m_script.Execute(c.m_script);
        if (c.m_scriptError)
        {
            EXPECT_TRUE(m_errors.Has(c.m_scriptError)) << c.m_script << ": " << m_errors.First();
        }
        if (c.m_traceError)
        {
            EXPECT_TRUE(ReportedError(c.m_traceError)) << c.m_script;
        }
    }
    // A refused product still hands the script a zero vector.
    Run("product = Vector2(1, 2) * Vector3(1, 1, 1)");
    const VQ::Vector2* product = Global<const VQ::Vector2*>("product");
    // The script carries on after the refused multiply, so the global holds a real Vector2 and not
    // nil.
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(*product, VQ::Vector2(0.0f, 0.0f));
}

// A helper bound in place of a method works on the object the script names first: a call that names none,
// or a value of another kind, is refused with a script error before the helper runs.
TEST_F(VectorScriptTest, GenericHelpersRefuseACallWithoutTheirObject)
{
    // The dot form passes the object as an ordinary first argument; with a colon, Lua itself would
    // fail on nil before any helper was reached. Five scripts pass nil, and the last two pass a
    // Vector3 and a number where a Matrix3x3 belongs.
    const char* const scripts[] = {
        "Matrix3x3.SetRow(nil, 1, Vector3(1, 2, 3))",
        "Matrix3x3.SetColumn(nil, 1, 1, 2, 3)",
        "x = Matrix3x3.MultiplyFloat(nil, 2)",
        "Vector3.Set(nil, 1)",
        "x = Vector2.MultiplyFloat(nil, Vector2(1, 2))",
        "Matrix3x3.SetRow(Vector3(), 1, Vector3(1, 2, 3))",
        "Matrix3x3.SetRow(5, 1, Vector3(1, 2, 3))",
    };
    for (const char* script : scripts)
    {
        m_errors.clear();
        m_script.Execute(script);
        // Any script error will do in this loop; the exact wording is checked below for the nil
        // case only.
        EXPECT_FALSE(m_errors.empty()) << script;
    }
    m_errors.clear();
    m_script.Execute("Matrix3x3.SetRow(nil, 1, Vector3(1, 2, 3))");
    EXPECT_TRUE(m_errors.Has("Cannot pass nil as 'this' ptr to member function")) << m_errors.First();
    // Called on its object, the same helper still works.
    Run("m = Matrix3x3(); m:SetRow(1, Vector3(4, 5, 6)); v = m:GetRow(1)");
    // Reading the row back shows that the helper changed the script's own matrix and not a copy.
    const VQ::Vector3* row = Global<const VQ::Vector3*>("v");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(*row, VQ::Vector3(4.0f, 5.0f, 6.0f));
}

TEST(MathScriptReflectionStartup, ReflectingIntoAFreshContextAndBindingRaisesNoAssert)
{
    // Created before the contexts, so it also catches asserts raised while they are set up.
    VqTest::RecordingTrace trace;
    VQ::BehaviorContext behavior;
    VQ::MathReflect(&behavior);
    // Declared after the behavior context it is bound to, so it is destroyed first and the binding
    // does not outlive its target.
    VQ::ScriptContext script;
    script.BindTo(&behavior);
    EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
    EXPECT_TRUE(trace.Errors().empty()) << trace.Errors().front();
}

TEST_F(VectorScriptTest, ColorConstructionOperatorsAndSet)
{
    struct Case
    {
        const char* m_script;
        VQ::Color m_expected;
    };
    // A default color is all ones, where a default Vector2 is all zeros. Three numbers, a Vector3
    // or a Vector2 give an alpha of 1. Multiplying scales alpha too, so 0.4 becomes 0.8. The last
    // case multiplies by a string, which reports an error and still yields a color of zeros.
    const Case cases[] = {
        { "c = Color()", VQ::Color(1.0f) },
        { "c = Color(0.5)", VQ::Color(0.5f) },
        { "c = Color(0.1, 0.2, 0.3)", VQ::Color(0.1f, 0.2f, 0.3f, 1.0f) },
        { "c = Color(0.1, 0.2, 0.3, 0.4)", VQ::Color(0.1f, 0.2f, 0.3f, 0.4f) },
        { "c = Color(Vector3(1, 2, 3))", VQ::Color(1, 2, 3, 1) },
        { "c = Color(Vector2(1, 2))", VQ::Color(1, 2, 0, 1) },
        { "c = Color(0.1, 0.2, 0.3, 0.4) * 2", VQ::Color(0.2f, 0.4f, 0.6f, 0.8f) },
        { "c = Color(1, 2, 3, 4) / Color(2, 2, 2, 2)", VQ::Color(0.5f, 1, 1.5f, 2) },
        { "c = Color(); c:Set(Vector3(1, 2, 3), 0.5)", VQ::Color(1, 2, 3, 0.5f) },
        { "c = Color(); c:Set(0.25)", VQ::Color(0.25f) },
        { "c = Color(); c.a = 0", VQ::Color(1, 1, 1, 0) },
        { "c = Color(1, 0.5, 0, 1) * 'x'", VQ::Color(0.0f) },
    };
    for (const Case& c : cases)
    {
        Run(c.m_script);
        const VQ::Color* color = Global<const VQ::Color*>("c");
        ASSERT_NE(color, nullptr) << c.m_script;
        EXPECT_TRUE(color->IsClose(c.m_expected, 1e-6f)) << c.m_script;
    }
    // The message comes from the last case. Nothing clears the trace in this test, so the check
    // can wait until the loop is over.
    EXPECT_TRUE(ReportedError("Script: Color multiply should have only 1 argument - Color or a Float/Number!"));
    m_errors.clear();
    // A refused constructor reports through the script context, so m_errors, emptied just above,
    // is the place to look.
    m_script.Execute("c = Color(1, 2)");
    EXPECT_TRUE(m_errors.Has("Color() accepts only 1, 3, or 4 arguments, not 2!")) << m_errors.First();
}
