/*
 * Checks the spline classes as scripts see them. The fixture registers the vertex container and
 * the splines with the behavior context of the script tests. From there the tests either run
 * script text and read back its globals, or call registered methods and property getters directly
 * with hand-built arguments. Script errors are collected in a list, which is expected to be empty
 * after valid scripts and to hold a given text after invalid ones.
 */
#include "MathScriptTestFixture.h"

#include <VqCore/Math/LinearSpline.h>
#include <VqCore/Math/SplineReflection.h>

#include <tuple>

using VqMathScriptTest::MathScriptTest;

namespace
{
    class SplineScriptTest : public MathScriptTest
    {
    protected:
        // The application's order: the containers a spline hands out are known before the splines.
        SplineScriptTest()
        {
            VQ::VertexContainerReflect(&m_behavior);
            VQ::Internal::ReflectSplines(&m_behavior);
        }

        // Looks for the text among the errors collected so far, so the list has to be cleared
        // between cases.
        bool ScriptReported(const std::string& text) const { return m_errors.Has(text); }
    };
} // namespace

// One argument leaves the fraction at 0. The fraction of the second address is 0.25 at
// construction and 0.5 after the script's write, so the C++ check also covers the property setter.
TEST_F(SplineScriptTest, SplineAddressScriptConstructorTakesAnIndexAndAFraction)
{
    Run(R"(
        byIndex = SplineAddress(3)
        both = SplineAddress(2, 0.25)
        index = both.segmentIndex
        both.segmentFraction = 0.5
    )");
    const VQ::SplineAddress* byIndex = Global<const VQ::SplineAddress*>("byIndex");
    const VQ::SplineAddress* both = Global<const VQ::SplineAddress*>("both");
    ASSERT_NE(byIndex, nullptr);
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(*byIndex, VQ::SplineAddress(3, 0.0f));
    EXPECT_EQ(*both, VQ::SplineAddress(2, 0.5f));
    EXPECT_EQ(Global<VQ::u64>("index"), 2u);
    // Checked before the failing scripts below, which fill the same list.
    EXPECT_TRUE(m_errors.empty()) << m_errors.First();

    struct Case
    {
        const char* m_script;
        const char* m_report;
    };
    const Case cases[] = {
        { "bad = SplineAddress(1, 'a')", "When providing 2 arguments to SplineAddress(), both must be a number (index, fraction)" },
        { "bad = SplineAddress('a')", "When providing 1 argument to SplineAddress(), it must be a number (index)" },
        { "bad = SplineAddress(1, 2, 3)", "SplineAddress() accepts only 1 or 2 arguments, not 3!" },
    };
    for (const Case& c : cases)
    {
        // Without this a report from an earlier row could satisfy the check of a later one.
        m_errors.clear();
        m_script.Execute(c.m_script);
        EXPECT_TRUE(ScriptReported(c.m_report)) << c.m_script << ": " << m_errors.First();
    }
}

TEST_F(SplineScriptTest, SplineMethodsAnswerWithTheKindsGeometry)
{
    VQ::BehaviorClass* address = m_behavior.FindClassByReflectedName("SplineAddress");
    ASSERT_NE(address, nullptr);
    VQ::SplineAddress value(2, 0.25f);
    VQ::BehaviorArgument argument;
    argument.Set(VQ::Internal::DescribeBehaviorParameter<const VQ::SplineAddress&>());
    // The described type is a reference, so the value pointer is the address of the object itself.
    argument.m_value = &value;
    std::tuple<VQ::u64, float> parts{};
    VQ::BehaviorArgument result;
    result.Set(VQ::Internal::DescribeBehaviorParameter<std::tuple<VQ::u64, float>>());
    // The caller provides the storage for a result returned by value; the call writes the tuple
    // into it.
    result.m_value = &parts;
    ASSERT_TRUE(address->m_methods.at("GetSegmentIndexAndFraction")->Call(VQStd::span<VQ::BehaviorArgument>(&argument, 1), &result));
    EXPECT_EQ(std::get<0>(parts), 2u);
    EXPECT_EQ(std::get<1>(parts), 0.25f);

    VQ::BehaviorClass* spline = m_behavior.FindClassByReflectedName("Spline");
    ASSERT_NE(spline, nullptr);
    VQ::LinearSpline line;
    line.m_vertexContainer.AddVertex(VQ::Vector3(0.0f, 0.0f, 0.0f));
    line.m_vertexContainer.AddVertex(VQ::Vector3(3.0f, 0.0f, 0.0f));
    line.m_vertexContainer.AddVertex(VQ::Vector3(3.0f, 4.0f, 0.0f));
    // The method expects a base pointer, and the argument holds the address of such a pointer, not
    // of the spline. This needs a variable of exactly the base pointer type.
    VQ::Spline* base = &line;
    VQ::BehaviorArgument object;
    object.Set(VQ::Internal::DescribeBehaviorParameter<VQ::Spline*>());
    object.m_value = &base;
    float length = 0.0f;
    VQ::BehaviorArgument lengthResult;
    lengthResult.Set(VQ::Internal::DescribeBehaviorParameter<float>());
    lengthResult.m_value = &length;
    ASSERT_TRUE(spline->m_methods.at("GetSplineLength")->Call(VQStd::span<VQ::BehaviorArgument>(&object, 1), &lengthResult));
    // The two sides are 3 and 4 long.
    EXPECT_FLOAT_EQ(length, 7.0f);

    VQ::BehaviorMethod* getter = spline->m_properties.at("vertexContainer")->m_getter;
    ASSERT_NE(getter, nullptr);
    EXPECT_EQ(spline->m_properties.at("vertexContainer")->m_setter, nullptr);
    VQ::BehaviorArgument containerResult;
    // No storage is set for this result: a returned reference is delivered as an address. The
    // check below compares it with the spline's own container, so a copy would fail.
    containerResult.Set(VQ::Internal::DescribeBehaviorParameter<VQ::VertexContainer<VQ::Vector3>&>());
    ASSERT_TRUE(getter->Call(VQStd::span<VQ::BehaviorArgument>(&object, 1), &containerResult));
    EXPECT_EQ(containerResult.m_value, &line.m_vertexContainer);

    VQ::BehaviorClass* rayResult = m_behavior.FindClassByReflectedName("RaySplineQueryResult");
    ASSERT_NE(rayResult, nullptr);
    EXPECT_EQ(rayResult->m_properties.size(), 3u);
    EXPECT_EQ(rayResult->m_properties.at("rayDistance")->m_setter, nullptr);
}

TEST_F(SplineScriptTest, ScriptsEditASplinesVerticesThroughItsContainer)
{
    VQ::LinearSpline line;
    line.m_vertexContainer.AddVertex(VQ::Vector3(0.0f, 0.0f, 0.0f));
    line.m_vertexContainer.AddVertex(VQ::Vector3(3.0f, 0.0f, 0.0f));
    // Script indices start at 1, so UpdateVertex(2, ...) changes the C++ vertex 1. The names count
    // and length are not declared local, which makes them globals that the test can read
    // afterwards.
    Run(R"(
        function edit(s)
            local vertices = s.vertexContainer
            vertices:UpdateVertex(2, Vector3(0, 4, 0))
            vertices:AddVertex(Vector3(3, 4, 0))
            count = vertices:Size()
            length = s:GetSplineLength()
        end
    )");
    VQ::ScriptDataContext dc;
    ASSERT_TRUE(m_script.Call("edit", dc));
    // Pushed as a base pointer, so the script works with the members registered for the base class
    // and on the caller's own spline.
    VQ::Spline* base = &line;
    dc.PushArg(base);
    ASSERT_TRUE(dc.CallExecute()) << m_errors.First();
    dc.Reset();
    EXPECT_EQ(Global<int>("count"), 3);
    // The vertices are now (0, 0, 0), (0, 4, 0) and (3, 4, 0), giving 4 + 3 = 7. The length was 3
    // before the script, so it must have been measured on the edited vertices.
    EXPECT_FLOAT_EQ(Global<float>("length"), 7.0f);
    EXPECT_EQ(line.m_vertexContainer.IndexRead(1), VQ::Vector3(0.0f, 4.0f, 0.0f));
    EXPECT_TRUE(m_errors.empty()) << m_errors.First();
}
