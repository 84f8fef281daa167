/*
 * Runs Lua scripts against the reflected metrics API and compares what they report, and what ends
 * up in the log file, with what the C++ side expects. The fixture binds a script context to a
 * behavior context and holds a factory that becomes the global one only when a test asks for it.
 * Scripts leave their answers in global variables, which the tests read back by name. File
 * contents are read after a flush or after the logger has been unregistered. Two tests need no
 * script and call the hashing and value types directly.
 */
#include "Common/RecordingTrace.h"
#include "Script/ScriptTestUtils.h"
#include "Settings/SettingsTempFolder.h"

#include <VqCore/Interface/Interface.h>
#include <VqCore/Metrics/EventLoggerFactoryImpl.h>
#include <VqCore/Metrics/EventLoggerScript.h>
#include <VqCore/Metrics/EventLoggerUtils.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Settings/SettingsRegistryScriptUtils.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
    using VQ::Metrics::EventLoggerId;

    class EventLoggerScriptTest : public ::testing::Test
    {
    protected:
        // The classes are reflected before the script context is bound to them, so that they are
        // there when the scripts run.
        EventLoggerScriptTest()
        {
            VQ::SettingsRegistryScriptUtils::ReflectSettingsRegistry(&m_behavior);
            VQ::Metrics::Script::Reflect(&m_behavior);
            m_script.BindTo(&m_behavior);
        }
        ~EventLoggerScriptTest() override
        {
            // Script objects are collected while the factory is still registered and the members
            // are still alive. The factory is withdrawn only if this test registered it.
            m_script.GarbageCollect();
            if (m_registered)
            {
                VQ::Interface<VQ::Metrics::IEventLoggerFactory>::Unregister(&m_factory);
            }
        }

        void RegisterFactory()
        {
            VQ::Interface<VQ::Metrics::IEventLoggerFactory>::Register(&m_factory);
            m_registered = true;
        }

        //! Script lines that make an active logger of the name under the id, writing to the path; `created` holds
        //! the answer and `id` the id.
        static std::string CreateActiveLogger(const std::string& name, int id, const std::string& path)
        {
            // `id` and `created` are globals, so a later Run and the C++ side can read them;
            // `settings` is local and ends with this piece of script. The Active flag is set
            // before the logger is created, since the settings are passed to that call.
            return "local settings = SettingsRegistry()\n"
                   "settings:SetBool(\"/ZENO/Metrics/" + name + "/Active\", true)\n"
                   "id = EventLoggerId.CreateIdFromInt(" + std::to_string(id) + ")\n"
                   "created = CreateMetricsLogger(id, \"" + path + "\", \"" + name + "\", settings)\n";
        }

        // A script error is fatal only to this function, so the calling test goes on to its own
        // checks.
        void Run(const std::string& code) { ASSERT_TRUE(m_script.Execute(code.c_str())) << m_errors.First(); }
        bool Flag(const char* name) { return VqScriptTest::Global<bool>(m_script, name); }

        VqTest::RecordingTrace m_trace;
        VQ::Metrics::EventLoggerFactoryImpl m_factory;
        bool m_registered = false;
        VQ::BehaviorContext m_behavior;
        VQ::ScriptContext m_script;
        // Declared after the script context it is attached to, and so destroyed before it.
        VqScriptTest::ErrorLog m_errors{ m_script };
    };

    // Gives an empty string if the file cannot be opened, so a missing file shows up as a failed
    // comparison in the caller.
    std::string ReadFile(const std::string& path)
    {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
} // namespace

TEST(EventLoggerScript, IdsComeFromNumbersAndFromASignWideningHashOfNames)
{
    EXPECT_EQ(VQ::Metrics::Script::CreateIdFromInt(42), static_cast<EventLoggerId>(42));
    struct Case
    {
        const char* m_text;
        VQ::u32 m_id;
    };
    // The empty text gives the start value. A byte is combined by XOR and the result multiplied by
    // 0x1B3, keeping 32 bits. The third case fixes the widening: 0xC3 as a signed char becomes
    // 0xFFFFFFC3, so the XOR gives 0x7BDDDCE6, where an unsigned byte would give 0x842223E6.
    const Case cases[] = { { "", 0x84222325u }, { "abc", 0x0541574Bu }, { "\xC3", (0x84222325u ^ 0xFFFFFFC3u) * 0x1B3u } };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VQ::Metrics::Script::CreateIdFromString(c.m_text), static_cast<EventLoggerId>(c.m_id)) << c.m_text;
    }
}

TEST_F(EventLoggerScriptTest, AScriptCreatesALoggerAndRecordsIntoIt)
{
    RegisterFactory();
    VqTest::SettingsTempFolder folder;
    const std::string path = folder.Path("deep/folder/events.json");
    // One EventArgs object serves several records. The duration is set only after the instant
    // record, and the FlowStart record is expected to be refused although the same arguments were
    // accepted twice.
    Run(R"(
        local settings = SettingsRegistry()
        settings:SetBool("/ZENO/Metrics/ScriptLogger/Active", true)
        id = EventLoggerId.CreateIdFromInt(7)
        created = CreateMetricsLogger(id, ")" + path + R"(", "ScriptLogger", settings)
        again = CreateMetricsLogger(id, ")" + path + R"(", "ScriptLogger", settings)
        registered = IsEventLoggerRegistered(id)
        viaFactory = GetGlobalEventLoggerFactory():IsRegistered(id)
        other = IsEventLoggerRegistered(EventLoggerId.CreateIdFromInt(8))

        local args = EventArgs()
        args.m_name = "Jump"
        args.m_cat = "Player"
        args:AppendArg("height", EventValue(2.5))
        args:AppendArg("who", EventValue("robot"))
        args:AppendArg("count", EventValue(7))
        args:AppendArg("ok", EventValue(true))
        instant = RecordEvent(id, EventPhase.Instant, args)
        args.m_duration = 40
        complete = RecordEvent(id, EventPhase.Complete, args)
        flow = RecordEvent(id, EventPhase.FlowStart, args)
        unknownLogger = RecordEvent(EventLoggerId.CreateIdFromInt(8), EventPhase.Instant, args)
        ownFactory = EventLoggerFactory():IsRegistered(id)
    )");
    EXPECT_TRUE(Flag("created"));
    EXPECT_FALSE(Flag("again")) << "an id takes one logger";
    EXPECT_TRUE(Flag("registered"));
    EXPECT_TRUE(Flag("viaFactory"));
    EXPECT_FALSE(Flag("other"));
    EXPECT_TRUE(Flag("instant"));
    EXPECT_TRUE(Flag("complete"));
    EXPECT_FALSE(Flag("flow"));
    EXPECT_FALSE(Flag("unknownLogger"));
    EXPECT_FALSE(Flag("ownFactory")) << "a new factory is empty";

    ASSERT_TRUE(m_factory.UnregisterEventLogger(static_cast<EventLoggerId>(7)));
    const std::string text = ReadFile(path);
    // The pieces cover the start of the instant event and the ends of both events; what stands
    // between "ph" and "args" is left unchecked. The arguments must keep the order in which they
    // were appended, and 7 must be written as a whole number.
    const std::string expected[] = {
        R"({"name":"Jump","cat":"Player","ph":"i",)",
        R"("args":{"height":2.5,"who":"robot","count":7,"ok":true},"s":"t"})",
        R"("args":{"height":2.5,"who":"robot","count":7,"ok":true},"dur":40})",
    };
    for (const std::string& part : expected)
    {
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    }
}

// A second logger asked for an id that is taken is refused before its file is opened: opening it would cut the file
// the logger already there has been writing.
TEST_F(EventLoggerScriptTest, ALoggerRefusedForATakenIdLeavesTheFileOfTheOneThere)
{
    VqTest::SettingsTempFolder folder;
    const std::string path = folder.Path("kept.json");
    RegisterFactory();
    Run(CreateActiveLogger("Kept", 9, path) + R"(
        local args = EventArgs() args.m_name = "Before" args.m_cat = "Robot"
        before = RecordEvent(id, EventPhase.Instant, args)
    )");
    ASSERT_TRUE(Flag("created"));
    ASSERT_TRUE(Flag("before"));
    // The logger stays registered here, so the flush is what brings the record into the file
    // before it is read.
    VQ::Metrics::Utility::Flush(static_cast<EventLoggerId>(9));
    const std::string written = ReadFile(path);
    ASSERT_NE(written.find(R"("name":"Before")"), std::string::npos) << written;
    // `id` is still set from the first script, as both run in the same context.
    Run(R"(
        again = CreateMetricsLogger(id, ")" + path + R"(", "Kept")
    )");
    EXPECT_FALSE(Flag("again"));
    // Comparing the whole text shows that the refused call neither cut the file nor added to it.
    EXPECT_EQ(ReadFile(path), written);
}

TEST_F(EventLoggerScriptTest, WithoutAGlobalFactoryNothingIsCreatedOrRecorded)
{
    VqTest::SettingsTempFolder folder;
    // RegisterFactory is not called, so the calls must answer false and the global factory must be
    // nil in the script.
    Run(R"(
        id = EventLoggerId.CreateIdFromString("abc")
        created = CreateMetricsLogger(id, ")" + folder.Path("events.json") + R"(", "ScriptLogger")
        registered = IsEventLoggerRegistered(id)
        recorded = RecordEvent(id, EventPhase.Instant, EventArgs())
        noFactory = GetGlobalEventLoggerFactory() == nil
    )");
    EXPECT_FALSE(Flag("created"));
    EXPECT_FALSE(Flag("registered"));
    EXPECT_FALSE(Flag("recorded"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path("events.json")));
    const EventLoggerId* id = VqScriptTest::Global<const EventLoggerId*>(m_script, "id");
    ASSERT_NE(id, nullptr);
    // The id itself does not depend on a factory: "abc" gives the same value as in the hash test
    // above.
    EXPECT_EQ(*id, static_cast<EventLoggerId>(0x0541574Bu));
}

// The opaque value and field view the script's string: the string stays alive while its script
// context does, so a collection between building the values and recording them frees nothing they
// view (the freed blocks would be taken by the strings of the same size made next).
TEST_F(EventLoggerScriptTest, OpaqueTextsOutliveTheScriptStringsTheyWereMadeFrom)
{
    RegisterFactory();
    VqTest::SettingsTempFolder folder;
    const std::string path = folder.Path("events.json");
    // The two texts and the fillers have the same length, 60 repeated characters and 4 more. If a
    // viewed string had been freed, one of the thousand fillers could land in its memory and show
    // up in the file as a run of # characters.
    Run(CreateActiveLogger("Opaque", 9, path) + R"(
        local values = vector_EventValue()
        values:PushBack(_OpaqueEventValue(string.rep("v", 60) .. "text"))
        local fields = vector_EventField()
        fields:PushBack(_OpaqueEventField(string.rep("n", 60) .. "name", _OpaqueEventValue(1)))
        collectgarbage()
        collectgarbage()
        local filler = {}
        for i = 1, 1000 do filler[i] = string.rep("#", 60) .. string.format("%04d", i) end
        local args = EventArgs()
        args.m_name = "Opaque"
        args.m_cat = "Test"
        args:AppendArg("list", EventValue(values))
        args:AppendArg("object", EventValue(fields))
        recorded = RecordEvent(id, EventPhase.Instant, args)
    )");
    EXPECT_TRUE(Flag("created"));
    EXPECT_TRUE(Flag("recorded"));
    ASSERT_TRUE(m_factory.UnregisterEventLogger(static_cast<EventLoggerId>(9)));
    const std::string text = ReadFile(path);
    const std::string expected = R"("args":{"list":[")" + std::string(60, 'v') + R"(text"],"object":{")" + std::string(60, 'n') + R"(name":1}})";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST(EventLoggerScript, ValuesKeepTheirOwnTextThroughCopies)
{
    VQ::Metrics::Script::ScriptEventValue copy;
    {
        std::string text = "temporary";
        VQ::Metrics::Script::ScriptEventValue original{ std::string_view(text) };
        // Changes the source text after the value was made. A value that only viewed it would no
        // longer read "temporary".
        text.assign("overwritten");
        // The original ends with this block, so the copy must view text of its own and not the
        // text held by the original.
        copy = original;
    }
    ASSERT_TRUE(std::holds_alternative<std::string_view>(copy.GetValue().m_value));
    EXPECT_EQ(std::get<std::string_view>(copy.GetValue().m_value), "temporary");

    VQStd::vector<VQ::Metrics::EventValue> values{ VQ::Metrics::EventValue(VQ::s64(1)), VQ::Metrics::EventValue(true) };
    const VQ::Metrics::Script::ScriptEventValue array(values);
    const VQ::Metrics::Script::ScriptEventValue arrayCopy(array);
    ASSERT_TRUE(std::holds_alternative<VQ::Metrics::EventArray>(arrayCopy.GetValue().m_value));
    const auto& copied = std::get<VQ::Metrics::EventArray>(arrayCopy.GetValue().m_value).m_arrayValues;
    EXPECT_EQ(copied.size(), 2u);
    // Both values are still alive here, so different addresses prove that the copy has its own
    // elements.
    EXPECT_NE(copied.data(), std::get<VQ::Metrics::EventArray>(array.GetValue().m_value).m_arrayValues.data());
}
