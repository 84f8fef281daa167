/*
 * Checks the behavior classes that on-demand reflection builds for strings, string views, the void
 * outcome and the type-erased value. The fixture queues a type's reflect function on an owner tied
 * to its behavior context, runs the queue and looks the class up by type id; the tests then call
 * the reflected methods by name with C++ values. One test hands the reflect functions a foreign or
 * null context and expects no effect. The last one binds a script context and sends strings, views
 * and type-erased values across the script boundary.
 */
#include "BehaviorCallTestUtils.h"
#include "Common/RecordingTrace.h"
#include "Script/ScriptTestUtils.h"

#include <VqCore/RTTI/BehaviorAttributeReader.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <any>
#include <limits>
#include <string>

namespace
{
    using VqBehaviorTest::CallForValue;
    using String = VQStd::string;
    using FixedString = VQStd::basic_fixed_string<char, 1024>;

    // Googletest builds a new fixture object for each test, so no test sees classes that another
    // one reflected.
    class CommonOnDemandReflectionsTest : public ::testing::Test
    {
    protected:
        //! Reflects the type the way a method that mentions it does.
        template<class T>
        VQ::BehaviorClass* Reflect()
        {
            // Adding the function may leave it queued, so the queue runs before the lookup;
            // otherwise the class might not be there yet.
            m_owner.AddReflectFunction(VQ::VqTypeInfo<T>::Uuid(), &VQ::OnDemandReflection<T>::Reflect);
            m_context.ExecuteQueuedOnDemandReflections();
            return m_context.FindClassByTypeId(VQ::VqTypeInfo<T>::Uuid());
        }

        // Declared first, so it is built before the context and destroyed after it, and is in
        // place for the whole life of the context.
        VqTest::RecordingTrace m_trace;
        VQ::BehaviorContext m_context;
        // Built from m_context, so it must stay below it: members are destroyed in reverse order,
        // which ends the owner before its context.
        VQ::OnDemandReflectionOwner m_owner{ m_context };
    };

    // Instantiated for both string types with identical expectations, so a result that differs
    // between them fails in one of the two runs.
    template<class S>
    void ExpectStringMethods(VQ::BehaviorClass* strings)
    {
        ASSERT_NE(strings, nullptr);
        auto method = [strings](const char* name) { return strings->m_methods.at(name); };
        S text("abcdef");
        S find("cd");
        // "cd" begins at 2, so a search from 0 finds it, 3 is already behind its first character,
        // and 7 lies past the six characters of the text. Both misses answer -1, which is why the
        // result is read as a signed int.
        std::size_t start = 0;
        EXPECT_EQ(CallForValue<int>(method("Find"), text, find, start), 2);
        start = 7;
        EXPECT_EQ(CallForValue<int>(method("Find"), text, find, start), -1);
        start = 3;
        EXPECT_EQ(CallForValue<int>(method("Find"), text, find, start), -1);

        // The last index is part of the replaced range.
        std::size_t first = 1;
        // Positions 1 to 3 hold "bcd"; they give way to "X" between the untouched "a" and "ef".
        std::size_t last = 3;
        S replacement("X");
        EXPECT_EQ(CallForValue<S>(method("ReplaceByIndex"), text, first, last, replacement), S("aXef"));
        // A last index at or past the end replaces up to the end, the largest one too.
        for (const std::size_t pastEnd : { std::size_t(5), std::size_t(6), std::size_t(100), std::numeric_limits<std::size_t>::max() })
        {
            // 5 is the last valid index and 6 the length. The largest size is the value that wraps
            // to 0 when one is added, so an end taken as last + 1 without a bound would fall
            // before first.
            last = pastEnd;
            EXPECT_EQ(CallForValue<S>(method("ReplaceByIndex"), text, first, last, replacement), S("aX")) << pastEnd;
        }

        // The blank inside "in ner" has to survive, and each trim must leave the other side alone.
        S spaced("  in ner  ");
        EXPECT_EQ(CallForValue<S>(method("TrimLeft"), spaced), S("in ner  "));
        EXPECT_EQ(CallForValue<S>(method("TrimRight"), spaced), S("  in ner"));

        S repeated("a-b-c");
        S dash("-");
        S plus("+");
        EXPECT_EQ(CallForValue<S>(method("Replace"), repeated, dash, plus), S("a+b+c"));
        // The extra parentheses keep the commas in the braced list from being read as separate
        // macro arguments.
        EXPECT_EQ((CallForValue<VQStd::vector<S>>(method("Split"), repeated, dash)), (VQStd::vector<S>{ S("a"), S("b"), S("c") }));
        VQStd::vector<S> parts{ S("x"), S("y") };
        EXPECT_EQ(CallForValue<S>(method("Join"), parts, plus), S("x+y"));
        // With no parts there is nothing to separate, so the separator must not show up in the
        // result.
        VQStd::vector<S> none;
        EXPECT_EQ(CallForValue<S>(method("Join"), none, plus), S(""));
        S mixed("MiXeD");
        EXPECT_EQ(CallForValue<S>(method("ToLower"), mixed), S("mixed"));
        EXPECT_EQ(CallForValue<S>(method("ToUpper"), mixed), S("MIXED"));
        EXPECT_EQ(CallForValue<S>(method("Add"), text, mixed), S("abcdefMiXeD"));
        // The second number is a length, not an end index: three characters from position 2 give
        // "cde".
        std::size_t position = 2;
        std::size_t count = 3;
        EXPECT_EQ(CallForValue<S>(method("Substring"), text, position, count), S("cde"));
        EXPECT_EQ(CallForValue<int>(method("Length"), text), 6);
        EXPECT_TRUE(CallForValue<bool>(method("Equal"), text, text));
    }
} // namespace

TEST_F(CommonOnDemandReflectionsTest, StringsShareOneMethodSet)
{
    ExpectStringMethods<String>(Reflect<String>());
    ExpectStringMethods<FixedString>(Reflect<FixedString>());
    EXPECT_TRUE(m_trace.Asserts().empty());
    EXPECT_TRUE(m_trace.Errors().empty());
}

TEST_F(CommonOnDemandReflectionsTest, StringViewAndVoidOutcomeClasses)
{
    VQ::BehaviorClass* views = Reflect<VQStd::string_view>();
    ASSERT_NE(views, nullptr);
    EXPECT_EQ(*views->m_methods.at("find")->GetArgumentName(1), "View");
    VQStd::string_view view("abcdef");
    // The two shrinking methods take the view by address because they change it in place: "abcdef"
    // loses "ab", then "ef", and "cd" is left.
    VQStd::string_view* viewAddress = &view;
    std::size_t count = 2;
    VqBehaviorTest::CallWithoutResult(views->m_methods.at("remove_prefix"), viewAddress, count);
    VqBehaviorTest::CallWithoutResult(views->m_methods.at("remove_suffix"), viewAddress, count);
    EXPECT_EQ(view, "cd");
    EXPECT_EQ(CallForValue<VQStd::string>(views->m_methods.at("ToString"), view), "cd");

    VQ::BehaviorClass* outcome = Reflect<VQ::Outcome<void, void>>();
    ASSERT_NE(outcome, nullptr);
    EXPECT_EQ(outcome->m_name, "Outcome<void, void>");
    // Starts as a success, so the failure seen after the call must have been written through the
    // slot.
    auto failure = VQ::Outcome<void, void>::Success();
    VQ::BehaviorArgument slot;
    slot.Set(VQ::Internal::DescribeBehaviorParameter<VQ::Outcome<void, void>>());
    slot.m_value = &failure;
    ASSERT_TRUE(outcome->m_methods.at("Failure")->Call(VQStd::span<VQ::BehaviorArgument>(), &slot));
    EXPECT_FALSE(failure.IsSuccess());
    const VQ::Outcome<void, void>* failureAddress = &failure;
    EXPECT_FALSE(CallForValue<bool>(outcome->m_methods.at("IsSuccess"), failureAddress));

    VQ::BehaviorClass* any = Reflect<std::any>();
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(any->m_name, "VQStd::any");
    EXPECT_EQ(any->m_typeId, VQ::Uuid::CreateString("{03924488-C7F4-4D6D-948B-ABC2D1AE2FD3}"));
}

TEST_F(CommonOnDemandReflectionsTest, OtherContextsAreLeftUntouched)
{
    VQ::SerializeContext serialize;
    // A serialize context knows the type-erased value from its construction on; the behavior-side
    // reflections must neither add to nor take from what it holds.
    const bool anyReflected = serialize.IsTypeReflected(VQ::VqTypeInfo<std::any>::Uuid());
    // Both answers are taken before the reflect functions run, since the test compares against
    // this state and not against a fixed expectation.
    const bool stringReflected = serialize.IsTypeReflected(VQ::VqTypeInfo<VQStd::string>::Uuid());
    for (auto reflect : { &VQ::CommonOnDemandReflections::ReflectCommonString, &VQ::CommonOnDemandReflections::ReflectCommonFixedString,
             &VQ::CommonOnDemandReflections::ReflectCommonStringView, &VQ::CommonOnDemandReflections::ReflectVoidOutcome,
             &VQ::CommonOnDemandReflections::ReflectStdAny })
    {
        // Neither a context of another kind nor a null one may be filled, and a null one must not
        // be dereferenced.
        reflect(&serialize);
        reflect(nullptr);
    }
    // The fixture's context was not passed in, so a class found here would mean that a reflect
    // function reached it some other way.
    EXPECT_TRUE(m_context.m_classesByTypeId.empty());
    EXPECT_EQ(serialize.IsTypeReflected(VQ::VqTypeInfo<std::any>::Uuid()), anyReflected);
    EXPECT_EQ(serialize.IsTypeReflected(VQ::VqTypeInfo<VQStd::string>::Uuid()), stringReflected);
}

TEST_F(CommonOnDemandReflectionsTest, ScriptStringsConvertDirectly)
{
    // A local, so it is destroyed before the fixture's behavior context that it is bound to.
    VQ::ScriptContext script;
    VqScriptTest::ErrorLog errors(script);
    script.BindTo(&m_context);
    // The unary plus turns the captureless lambda into a plain function pointer. These methods are
    // registered after the binding, and the script below still has to find them.
    m_context.Method("Shout", +[](const VQStd::string& text) { return VQStd::string(text) + "!"; });
    m_context.Method("ViewLength", +[](VQStd::string_view text) { return static_cast<int>(text.size()); });
    // Tells the three cases apart by content: nil must arrive as an empty value, and a script
    // number as a double.
    m_context.Method("Describe", +[](const std::any& value) {
        return value.has_value() ? VQStd::string(value.type() == typeid(double) ? "number" : "other") : VQStd::string("empty");
    });
    // The script's variables are not declared local, which makes them globals that can be read
    // back by name.
    ASSERT_TRUE(script.Execute(R"(
        shouted = Shout("hey")
        typeName = type(Shout("x"))
        viewLength = ViewLength("four")
        emptyView = ViewLength(nil)
        number = Describe(2.5)
        nothing = Describe(nil)
    )")) << errors.First();
    const char* shouted = nullptr;
    // Asserted, not just expected, because the next line reads through the pointer, which is still
    // null if the read fails.
    ASSERT_TRUE(VqScriptTest::ReadGlobal(script, "shouted", shouted));
    EXPECT_STREQ(shouted, "hey!");
    const char* typeName = nullptr;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(script, "typeName", typeName));
    EXPECT_STREQ(typeName, "string");
    int length = 0;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(script, "viewLength", length));
    EXPECT_EQ(length, 4);
    ASSERT_TRUE(VqScriptTest::ReadGlobal(script, "emptyView", length));
    // The variable still holds 4 from the read above, so 0 shows that nil became an empty view.
    EXPECT_EQ(length, 0);
    const char* number = nullptr;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(script, "number", number));
    EXPECT_STREQ(number, "number");
    const char* nothing = nullptr;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(script, "nothing", nothing));
    EXPECT_STREQ(nothing, "empty");
    script.GarbageCollect();
}
