/*
 * Runs short Lua snippets in a script context that has the Debug functions reflected into it, then
 * compares what was reported with the expected text. Warning, Error and Log reports are read from
 * the log attached to the context, while a failed Debug.Assert is read from the trace recorder, so
 * the two are checked separately. The readable names of type ids are tested straight on a behavior
 * context, with no script involved.
 */
#include "Common/RecordingTrace.h"
#include "ScriptTestUtils.h"

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/Script/ScriptDebug.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    // Carries nothing but a type id, so that it can be reflected under a nested name and looked up
    // by that id.
    struct Foo
    {
        VQ_TYPE_INFO(Foo, "{4E1A2B3C-5D6E-4F70-8192-A3B4C5D6E7F8}")
    };
} // namespace

TEST(ScriptDebug, ReportsTheFirstFailedArgumentWithTheMessage)
{
    VqTest::RecordingTrace trace;
    VQ::BehaviorContext behavior;
    VQ::ScriptDebug::Reflect(&behavior);
    VQ::ScriptContext context;
    VqScriptTest::ErrorLog log(context);
    context.BindTo(&behavior);

    struct Case
    {
        const char* m_script;
        const char* m_report; // null: nothing reported
        VQ::ScriptContext::ErrorType m_type;
    };
    // Arguments count from 0 and the first one that fails is named. In (true, 0, 'x') argument 0
    // passes, the number 0 at index 1 fails although Lua treats it as true, and the string after
    // it becomes the message. Without such a string the fixed ExtractUserMessage text takes its
    // place.
    const Case cases[] = {
        { "Debug.Warning(true, 1, 'x')", nullptr, VQ::ScriptContext::ErrorType::Warning },
        { "Debug.Warning(true, 0, 'x')", "Warning on argument 1: x", VQ::ScriptContext::ErrorType::Warning },
        { "Debug.Error(false)",
            "Error on argument 0: ExtractUserMessage from print/Debug.Log/Warn/Error/Assert failed. Consider wrapping your argument in "
            "tostring().",
            VQ::ScriptContext::ErrorType::Error },
        { "Debug.Error('a', nil, 'why')", "Error on argument 1: why", VQ::ScriptContext::ErrorType::Error },
        { "Debug.Log('hello')", "hello", VQ::ScriptContext::ErrorType::Log },
    };
    for (const Case& c : cases)
    {
        log.clear();
        // Execute succeeds for Debug.Error too: a failed check is reported but does not abort the
        // script.
        ASSERT_TRUE(context.Execute(c.m_script)) << c.m_script << ": " << log.First();
        if (!c.m_report)
        {
            EXPECT_TRUE(log.empty()) << c.m_script << ": " << log.First();
            continue;
        }
        ASSERT_EQ(log.size(), 1u) << c.m_script;
        EXPECT_EQ(log.m_entries[0].first, c.m_type) << c.m_script;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test and later text is ignored.
        EXPECT_EQ(log.m_entries[0].second.rfind(c.m_report, 0), 0u) << log.m_entries[0].second;
    }

    ASSERT_TRUE(context.Execute("Debug.Assert(-1, 'negative')"));
    ASSERT_FALSE(trace.Reports().empty());
    EXPECT_EQ(trace.Reports().back().m_kind, "assert");
    EXPECT_EQ(trace.Reports().back().m_message, "Assert on argument 0: negative");
}

TEST(ScriptDebug, PrettyNamesForBuiltInAndReflectedTypes)
{
    VQ::BehaviorContext behavior;
    behavior.Class<Foo>("VQ::Render::Foo");
    using VQ::ZurodiVurodaOnDemandReflection::GetPrettyNameForVQTypeId;
    EXPECT_EQ(GetPrettyNameForVQTypeId(behavior, VQ::VqTypeInfo<double>::Uuid()), "Number");
    EXPECT_EQ(GetPrettyNameForVQTypeId(behavior, VQ::VqTypeInfo<float>::Uuid()), "Number:float");
    EXPECT_EQ(GetPrettyNameForVQTypeId(behavior, VQ::VqTypeInfo<VQStd::string>::Uuid()), "String");
    EXPECT_EQ(GetPrettyNameForVQTypeId(behavior, VQ::VqTypeInfo<Foo>::Uuid()), "Render.Foo");
    // An id that belongs to no built-in or reflected type yields this word, not an empty name.
    EXPECT_EQ(GetPrettyNameForVQTypeId(behavior, VQ::Uuid::CreateName("nothing")), "Invalid");
}

// Script text reaches the reports as an argument, never as their format; a NaN passes the check.
TEST(ScriptDebug, OddArgumentsAndFormatTextInTheMessage)
{
    VqTest::RecordingTrace trace;
    VQ::BehaviorContext behavior;
    VQ::ScriptDebug::Reflect(&behavior);
    VQ::ScriptContext context;
    VqScriptTest::ErrorLog log(context);
    context.BindTo(&behavior);
    struct Case
    {
        const char* m_script;
        const char* m_report;
    };
    // 2.2e-16 lies just under the spacing of doubles at 1.0, about 2.22e-16, and counts as zero.
    // In the call with four arguments the table and the function pass, false fails at index 2, and
    // the 7 after it is no string, so the fixed text appears.
    const Case cases[] = {
        { "Debug.Warning()", nullptr },
        { "Debug.Warning(0/0, 'x')", nullptr },
        { "Debug.Warning(2.2e-16, 'x')", "Warning on argument 0: x" },
        { "Debug.Warning(math.huge, -math.huge, 'y')", "Warning on argument 1: y" },
        { "Debug.Log()", "ExtractUserMessage" },
        { "Debug.Log(12)", "ExtractUserMessage" },
        { "Debug.Log('%s%s%n%d')", "%s%s%n%d" },
        { "Debug.Error(false, string.rep('a', 10000))", "Error on argument 0: aaaa" },
        { "Debug.Error({}, function() end, false, 7)", "Error on argument 2: ExtractUserMessage" },
        { "Debug.Error(math.mininteger, 'z')", "Error on argument 0: z" },
    };
    for (const Case& c : cases)
    {
        log.clear();
        ASSERT_TRUE(context.Execute(c.m_script)) << c.m_script << ": " << log.First();
        if (!c.m_report)
        {
            EXPECT_TRUE(log.empty()) << c.m_script << ": " << log.First();
            continue;
        }
        ASSERT_EQ(log.size(), 1u) << c.m_script;
        EXPECT_EQ(log.m_entries[0].second.rfind(c.m_report, 0), 0u) << c.m_script << " -> " << log.m_entries[0].second;
    }
    ASSERT_TRUE(context.Execute("Debug.Assert(true, 'fine %s')"));
    EXPECT_TRUE(trace.Reports().empty());
    ASSERT_TRUE(context.Execute("Debug.Assert(1, nil, '%s%n')"));
    ASSERT_EQ(trace.Reports().size(), 1u);
    EXPECT_EQ(trace.Reports().back().m_message, "Assert on argument 1: %s%n");
}
