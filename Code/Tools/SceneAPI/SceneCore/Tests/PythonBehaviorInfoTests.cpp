/*
 * Checks the text signatures that PythonBehaviorInfo produces for classes reflected to a behavior
 * context. The fixture reflects two small classes in its constructor, Describe looks one up by its
 * reflected name and wraps it, and the tests compare the method and property lists as unordered
 * sets of exact strings. The type names in them depend on whether a console is registered with
 * VQ::Interface, so the same class is described once without a console and once while a
 * PythonConsole is alive. The last test goes the other way and reads the info's own properties
 * through the reflected getters.
 */
#include "ScriptHostFixture.h"

#include <SceneCore/Python/PythonBehaviorInfo.h>

#include <VqCore/Interface/Interface.h>
#include <VqToolsFramework/API/EditorPythonConsoleInterface.h>

#include <gmock/gmock.h>

#include <algorithm>

namespace
{
    using VQ::Python::PythonBehaviorInfo;
    using ::testing::UnorderedElementsAre;

    // The signatures matter here more than the bodies: Scale is reflected without argument names,
    // Fit with both, Skip with a gap in the middle, and Reset takes no arguments.
    struct Gauge
    {
        VQ_TYPE_INFO(Gauge, "{3D5A7E91-0C2B-4F6E-8A1D-9B7C5E3F1A20}");
        void Scale(float, float) {}
        bool Fit(float x, float y) { return x < y; }
        void Reset() {}
        void Skip(int, int, int) {}
        float m_level = 0;
    };

    struct Empty
    {
        VQ_TYPE_INFO(Empty, "{1F0E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}");
    };

    // Answers the C++ spelling of a few types as their Python names, an empty text for int.
    class PythonConsole : public VqToolsFramework::EditorPythonConsoleInterface
    {
    public:
        // Registration follows the object's lifetime, so a local console in one test is gone again
        // before the next test starts.
        PythonConsole() { VQ::Interface<VqToolsFramework::EditorPythonConsoleInterface>::Register(this); }
        ~PythonConsole() override { VQ::Interface<VqToolsFramework::EditorPythonConsoleInterface>::Unregister(this); }

        VQStd::string GetPythonTypeName(const VQ::BehaviorParameter& parameter) const override
        {
            if (parameter.m_typeId == VQ::VqTypeInfo<float>::Uuid())
            {
                return "float";
            }
            if (parameter.m_typeId == VQ::VqTypeInfo<bool>::Uuid())
            {
                return "bool";
            }
            // A type other than float, bool and int reads as object, so an unexpected query would
            // show in the compared text.
            return parameter.m_typeId == VQ::VqTypeInfo<int>::Uuid() ? "" : "object";
        }
    };

    class PythonBehaviorInfoTest : public SceneCoreTest::ScriptHostTest
    {
    protected:
        PythonBehaviorInfoTest()
        {
            VQ::BehaviorContext& behavior = m_host.Behavior();
            // Needed by the last test, which finds this class in the context and calls its
            // getters.
            PythonBehaviorInfo::Reflect(&behavior);
            behavior.Class<Empty>("Empty");
            // Create and Other do not take a Gauge first and are absent from the lists expected
            // below. Level takes a const Gauge* and is listed as a method, with that pointer shown
            // as self.
            behavior.Class<Gauge>("Gauge")
                ->Method("Scale", &Gauge::Scale)
                ->Method("Fit", &Gauge::Fit, nullptr, VQ::BehaviorParameterOverridesArray<2>{ { { "x" }, { "y" } } })
                ->Method("Reset", &Gauge::Reset)
                ->Method("Skip", &Gauge::Skip, nullptr, VQ::BehaviorParameterOverridesArray<3>{ { { "a" }, { "" }, { "c" } } })
                ->Method("Create", +[]() { return Gauge(); })
                ->Method("Other", +[](int value) { return value; })
                ->Method("Level", +[](const Gauge* gauge) { return gauge->m_level; })
                ->Property("level", +[](const Gauge* gauge) { return gauge->m_level; }, +[](Gauge* gauge, float level) { gauge->m_level = level; })
                ->Property("reading", +[](const Gauge* gauge) { return gauge->m_level; }, nullptr)
                ->Property("count", +[](const Gauge*) { return 3; }, nullptr);
        }

        // The lookup result is passed on unchecked, so the name has to be one reflected in the
        // constructor.
        PythonBehaviorInfo Describe(const char* name) { return PythonBehaviorInfo(m_host.Behavior().FindClassByReflectedName(name)); }
    };

    TEST_F(PythonBehaviorInfoTest, WithoutAConsoleEveryTypeReadsNone)
    {
        const PythonBehaviorInfo info = Describe("Gauge");
        // Spacing is part of the comparison: a reflected name follows its comma directly, while a
        // generated one has a space before it. Skip shows both, since its empty second name falls
        // back to arg2, counted by position from one.
        EXPECT_THAT(info.GetMethodList(),
            UnorderedElementsAre("def Scale(self, arg1: None, arg2: None) -> None", "def Fit(self,x: None,y: None) -> None",
                "def Reset(self) -> None", "def Skip(self,a: None, arg2: None,c: None) -> None", "def Level(self) -> None"));
        // A property reads as name(setter type)->getter type, and the parentheses stay empty when
        // there is no setter.
        EXPECT_THAT(info.GetPropertyList(), UnorderedElementsAre("level(None)->None", "reading()->None", "count()->None"));
    }

    TEST_F(PythonBehaviorInfoTest, AConsoleNamesTheTypesAndAnEmptyNameDropsTheAnnotation)
    {
        PythonConsole console;
        const PythonBehaviorInfo info = Describe("Gauge");
        // Reset still ends in None although this console never answers that, so a missing result
        // is not named by the console. Skip takes three ints, whose empty names remove the colon
        // as well as the type.
        EXPECT_THAT(info.GetMethodList(),
            UnorderedElementsAre("def Scale(self, arg1: float, arg2: float) -> None", "def Fit(self,x: float,y: float) -> bool",
                "def Reset(self) -> None", "def Skip(self,a, arg2,c) -> None", "def Level(self) -> float"));
        EXPECT_THAT(info.GetPropertyList(), UnorderedElementsAre("level(float)->float", "reading()->float", "count()->"));
    }

    TEST_F(PythonBehaviorInfoTest, AClassWithoutMembersHasEmptyLists)
    {
        const PythonBehaviorInfo info = Describe("Empty");
        EXPECT_TRUE(info.GetMethodList().empty());
        EXPECT_TRUE(info.GetPropertyList().empty());
    }

    TEST_F(PythonBehaviorInfoTest, ANullClassIsReported)
    {
        // Construction with null reports the problem but still leaves an object whose method list
        // can be read.
        const PythonBehaviorInfo info(nullptr);
        EXPECT_TRUE(m_trace.Saw("PythonBehaviorInfo requires a valid behaviorClass pointer"));
        EXPECT_TRUE(info.GetMethodList().empty());
    }

    TEST_F(PythonBehaviorInfoTest, ScriptsReadTheClassNameAndUuid)
    {
        const VQ::BehaviorClass* infoClass = m_host.Behavior().FindClassByReflectedName("PythonBehaviorInfo");
        ASSERT_NE(infoClass, nullptr);
        // The info describes its own class, whose id is fixed.
        PythonBehaviorInfo info = Describe("PythonBehaviorInfo");
        for (auto [property, expected] :
            { std::pair{ "className", "PythonBehaviorInfo" }, std::pair{ "classUuid", "{8055BD03-5B3B-490D-AEC5-1B1E2616D529}" } })
        {
            VQ::BehaviorProperty* found = infoClass->FindPropertyByReflectedName(property);
            ASSERT_NE(found, nullptr) << property;
            ASSERT_NE(found->m_getter, nullptr);
            // Both properties are read-only to scripts.
            EXPECT_EQ(found->m_setter, nullptr);
            VQ::BehaviorObject object(&info, VQ::VqTypeInfo<PythonBehaviorInfo>::Uuid());
            VQ::BehaviorArgument self;
            self.Set(&object);
            VQStd::string text;
            VQ::BehaviorArgument result;
            // Set takes the type description from the getter's result, and m_value then points at
            // text so that the call has a place to write the string.
            result.Set(*found->m_getter->GetResult());
            result.m_value = &text;
            ASSERT_TRUE(found->m_getter->Call(&self, 1, &result));
            EXPECT_EQ(text, expected);
        }
    }
} // namespace
