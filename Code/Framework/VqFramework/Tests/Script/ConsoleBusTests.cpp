/*
 * Checks both directions of the console buses in script: a Lua table connected to the notification
 * bus hears commands broadcast from C++, and the request bus is there to be called but not
 * handled. The fixture reflects both buses before it binds the script context, runs Lua text,
 * broadcasts from C++, then reads back what the script gathered in its global `log`. A second test
 * drives the behavior handler with no script at all.
 */
#include <VqFramework/Script/ConsoleBus.h>

#include <Common/RecordingTrace.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBus.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    using VqFramework::ConsoleNotificationBus;
    using VqFramework::ConsoleNotificationBusBehaviorHandler;
    using VqFramework::ConsoleNotifications;

    class ConsoleBusScriptTest : public ::testing::Test
    {
    protected:
        ConsoleBusScriptTest()
        {
            VqFramework::ConsoleRequests::Reflect(&m_behavior);
            ConsoleNotifications::Reflect(&m_behavior);
            m_script.BindTo(&m_behavior);
            m_script.SetErrorHook([this](VQ::ScriptContext*, VQ::ScriptContext::ErrorType, const char* message) { m_errors += message; });
        }
        // Collects in the destructor body, while all the members, with the string the error hook
        // appends to, are still there.
        ~ConsoleBusScriptTest() override { m_script.GarbageCollect(); }

        std::string Log()
        {
            VQ::ScriptDataContext dc;
            const char* text = nullptr;
            EXPECT_TRUE(m_script.FindGlobal("log", dc) && dc.ReadValue(0, text));
            // Copied before the Reset, so the result does not hang on a value the data context has
            // let go.
            const std::string result = text ? text : "";
            dc.Reset();
            return result;
        }

        VqTest::RecordingTrace m_trace;
        // Declared before the script context bound to it, so it is destroyed after that context.
        VQ::BehaviorContext m_behavior;
        VQ::ScriptContext m_script;
        std::string m_errors;
    };
} // namespace

TEST_F(ConsoleBusScriptTest, AScriptHearsExecutedCommandsUntilItDisconnects)
{
    ASSERT_TRUE(m_script.Execute(R"(
        log = ''
        handler = ConsoleNotificationBus.Connect({
            OnConsoleCommandExecuted = function(self, command) log = log .. command .. ';' end,
        })
        ConsoleRequestBus.Broadcast.ExecuteConsoleCommand('nobody answers')
    )")) << m_errors;
    ConsoleNotificationBus::Broadcast(&ConsoleNotifications::OnConsoleCommandExecuted, "r_fps 1");
    ConsoleNotificationBus::Broadcast(&ConsoleNotifications::OnConsoleCommandExecuted, "quit");
    EXPECT_EQ(Log(), "r_fps 1;quit;");
    ASSERT_TRUE(m_script.Execute("handler:Disconnect()")) << m_errors;
    ConsoleNotificationBus::Broadcast(&ConsoleNotifications::OnConsoleCommandExecuted, "ignored");
    EXPECT_EQ(Log(), "r_fps 1;quit;");
    // The command sent to the unanswered request bus counts here too: a call without a handler
    // must raise no script error.
    EXPECT_TRUE(m_errors.empty()) << m_errors;

    VQ::BehaviorEBus* requests = m_behavior.FindEBusByReflectedName("ConsoleRequestBus");
    ASSERT_NE(requests, nullptr);
    EXPECT_EQ(requests->m_events.count("ExecuteConsoleCommand"), 1u);
    // Without a handler factory a script can call this bus but cannot stand in for the console.
    EXPECT_EQ(requests->m_createHandler, nullptr);
}

TEST(ConsoleNotificationBusBehaviorHandler, HasOneEventAndNoIds)
{
    VqTest::RecordingTrace trace;
    ConsoleNotificationBusBehaviorHandler handler;
    EXPECT_EQ(handler.GetEvents().size(), 1u);
    EXPECT_EQ(handler.GetFunctionIndex("OnConsoleCommandExecuted"), 0);
    // 0 is the index of a real event, so a miss, like a null name, has to come back as -1.
    EXPECT_EQ(handler.GetFunctionIndex("ExecuteConsoleCommand"), -1);
    EXPECT_EQ(handler.GetFunctionIndex(nullptr), -1);
    EXPECT_TRUE(handler.Connect());
    EXPECT_TRUE(handler.Connect()) << "connecting twice is harmless";
    EXPECT_TRUE(handler.IsConnectedId(nullptr));
    // The one warning comes from IsConnectedId, which still answers true; the second Connect adds
    // none.
    ASSERT_EQ(trace.Warnings().size(), 1u);
    EXPECT_EQ(trace.Warnings()[0],
        "BehaviorContext: Function IsConnectedId is called on an EBus handler that was initially connected without Id. Please use IsConnected instead.");
    handler.Disconnect();
    EXPECT_FALSE(handler.IsConnected());
}
