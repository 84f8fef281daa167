/*
 * Checks that trace reports are queued by the handler and reach script hooks only when the tick
 * bus ticks. The hooks are free functions that get a recorder through their user data pointer; the
 * tests then compare what the recorder holds. The usual order is to create the handler, install a
 * hook, connect, report, tick and destroy. Some hooks report, tick, disconnect or destroy the
 * handler from inside a delivery, to check that the rest of the queue is dealt with correctly.
 */
#include "Common/RecordingTrace.h"
#include "Script/ScriptTestUtils.h"

#include <VqCore/Debug/Report.h>
#include <VqCore/Debug/TraceMessageBusHandler.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Script/ScriptContext.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
    //! What the bound script function saw: event name, the texts and line joined, and the delivering thread.
    struct TraceDelivery
    {
        std::string m_event;
        // Arguments are joined with "|", so an error reads "Window|file.cpp|12|Func|broken".
        std::string m_text;
        std::thread::id m_thread;
    };

    struct Recorder
    {
        std::vector<TraceDelivery> m_deliveries;
        //! When set, the first delivery raises a report of its own.
        bool m_reportOnce = false;
    };

    // The user data is the Recorder passed to InstallGenericHook, so that object has to outlive
    // the hook's last delivery.
    void RecordHook(void* userData, const char* eventName, int, VQ::BehaviorArgument* result, int numArgs, VQ::BehaviorArgument* arguments)
    {
        auto* recorder = static_cast<Recorder*>(userData);
        std::string text;
        for (int i = 0; i < numArgs; ++i)
        {
            if (i > 0)
            {
                text += "|";
            }
            // Only int is told apart by its type id. Everything else is read as a C string, so
            // this hook suits events whose parameters are ints and texts and would misread others.
            if (arguments[i].m_typeId == VQ::VqTypeInfo<int>::Uuid())
            {
                text += std::to_string(*static_cast<int*>(arguments[i].GetValueAddress()));
            }
            else
            {
                text += static_cast<const char*>(arguments[i].GetValueAddress());
            }
        }
        recorder->m_deliveries.push_back({ eventName, text, std::this_thread::get_id() });
        // The result and its storage are both checked before the write, so a delivery without a
        // result slot is still recorded.
        if (result && result->m_value)
        {
            *static_cast<bool*>(result->m_value) = true; // a script claiming the report changes nothing
        }
        if (recorder->m_reportOnce)
        {
            // Cleared before the report is raised: otherwise each delivery would queue another
            // report, and every tick would bring a new one.
            recorder->m_reportOnce = false;
            VQ_Printf("Script", "raised while delivering");
        }
    }

    // Runs the queued deliveries on the calling thread before it returns; the tests need no
    // waiting because of this.
    void Tick() { VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.0f, VQ::ScriptTimePoint()); }

} // namespace

TEST(TraceMessageBusHandler, ReflectsForTheSecondScopeOnlySoLuaDoesNotSeeIt)
{
    VQ::BehaviorContext behavior;
    // A null context has to be accepted without harm, since the test carries on with a real one.
    VQ::Debug::TraceReflect(nullptr);
    VQ::Debug::TraceReflect(&behavior);
    VQ::BehaviorEBus* bus = behavior.FindEBusByReflectedName("TraceMessageBus");
    ASSERT_NE(bus, nullptr);
    EXPECT_NE(bus->m_createHandler, nullptr);
    EXPECT_NE(bus->m_destroyHandler, nullptr);
    EXPECT_TRUE(VQ::Internal::IsInScope(bus->m_attributes, VQ::Script::Attributes::ScopeFlags::Automation));
    EXPECT_FALSE(VQ::Internal::IsInScope(bus->m_attributes, VQ::Script::Attributes::ScopeFlags::Launcher));

    VQ::ScriptContext script;
    VqScriptTest::ErrorLog errors(script);
    script.BindTo(&behavior);
    ASSERT_TRUE(script.Execute("visible = TraceMessageBus ~= nil")) << errors.First();
    // Starts as true, so a read that left it untouched could not pass the check for false below.
    bool visible = true;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(script, "visible", visible));
    EXPECT_FALSE(visible);
}

TEST(TraceMessageBusHandler, DeliversReportsFromAnyThreadAtTheNextTickInArrivalOrder)
{
    VQ::Debug::ITrace trace; // the plain trace offers every report to the listeners, then prints it
    Recorder recorder;
    VQ::BehaviorEBusHandler* base = VQ::Debug::TraceMessageBusHandler::Create();
    ASSERT_TRUE(base->InstallGenericHook("OnPrintf", &RecordHook, &recorder));
    ASSERT_TRUE(base->InstallGenericHook("OnPreError", &RecordHook, &recorder));
    base->Connect();
    EXPECT_TRUE(base->IsConnected());

    std::thread worker([] { VQ_Printf("Worker", "from %s", "worker"); });
    // Joined before the main thread reports, which makes the worker's report the first in the
    // queue and the expected order fixed.
    worker.join();
    for (int i = 0; i < 10; ++i)
    {
        VQ_Printf("Main", "report %d", i);
    }
    EXPECT_TRUE(recorder.m_deliveries.empty()) << "nothing runs on the reporting thread";

    Tick();
    // One report from the worker and ten from this thread.
    ASSERT_EQ(recorder.m_deliveries.size(), 11u);
    EXPECT_EQ(recorder.m_deliveries[0].m_event, "OnPrintf");
    EXPECT_EQ(recorder.m_deliveries[0].m_text, "Worker|from worker");
    // Delivery happens on the ticking thread, although this report was raised on the worker.
    EXPECT_EQ(recorder.m_deliveries[0].m_thread, std::this_thread::get_id());
    for (int i = 0; i < 10; ++i)
    {
        // Index 0 holds the worker's report, so report i of this thread sits at i + 1.
        EXPECT_EQ(recorder.m_deliveries[static_cast<std::size_t>(i) + 1].m_text, "Main|report " + std::to_string(i));
    }

    // The error's own handler returns false even though the script's function claims it.
    auto* handler = static_cast<VQ::Debug::TraceMessageBusHandler*>(base);
    // Called on the handler directly, not through the trace. The call is queued like any other
    // report, and its answer is given at once, before the hook has run.
    EXPECT_FALSE(handler->OnPreError("Window", "file.cpp", 12, "Func", "broken"));
    EXPECT_FALSE(handler->OnPrintf("Window", "direct")) << "a script listener never takes a print over";
    // Drops the eleven entries already checked. The two direct calls are still waiting in the
    // queue and are not affected.
    recorder.m_deliveries.clear();
    recorder.m_reportOnce = true;
    Tick();
    // The error and the direct print. The report raised by the hook during the error's delivery is
    // not among them, even though the tick was still running when it was queued.
    ASSERT_EQ(recorder.m_deliveries.size(), 2u);
    EXPECT_EQ(recorder.m_deliveries[0].m_event, "OnPreError");
    EXPECT_EQ(recorder.m_deliveries[0].m_text, "Window|file.cpp|12|Func|broken");
    Tick();
    ASSERT_EQ(recorder.m_deliveries.size(), 3u) << "a report raised during delivery waits for the following tick";
    EXPECT_EQ(recorder.m_deliveries[2].m_text, "Script|raised while delivering");

    base->Disconnect();
    EXPECT_FALSE(base->IsConnected());
    // Disconnecting also takes the handler off the tick bus, so no later tick can reach it.
    EXPECT_EQ(VQ::TickBus::GetTotalNumOfEventHandlers(), 0u);
    VQ_Printf("Main", "after disconnect");
    Tick();
    // Still three: a report made after the disconnect is not queued for the handler.
    EXPECT_EQ(recorder.m_deliveries.size(), 3u);
    VQ::Debug::TraceMessageBusHandler::Destroy(base);
}

namespace
{
    // The handler pointer has to be filled in before the first tick, because the hook destroys
    // whatever it points to.
    struct ReleasingRecorder
    {
        int m_deliveries = 0;
        VQ::BehaviorEBusHandler* m_handler = nullptr;
    };

    //! A script that lets its handler go from inside a delivered event.
    void ReleaseHook(void* userData, const char*, int, VQ::BehaviorArgument*, int, VQ::BehaviorArgument*)
    {
        auto* recorder = static_cast<ReleasingRecorder*>(userData);
        // The recorder lives on the test's stack, not in the handler, so it stays valid after the
        // handler is destroyed in the next step.
        ++recorder->m_deliveries;
        VQ::Debug::TraceMessageBusHandler::Destroy(recorder->m_handler);
    }
} // namespace

TEST(TraceMessageBusHandler, AHandlerReleasedDuringDeliveryDeliversNothingMore)
{
    VQ::Debug::ITrace trace;
    ReleasingRecorder recorder;
    recorder.m_handler = VQ::Debug::TraceMessageBusHandler::Create();
    ASSERT_TRUE(recorder.m_handler->InstallGenericHook("OnPrintf", &ReleaseHook, &recorder));
    recorder.m_handler->Connect();
    VQ_Printf("Main", "first");
    VQ_Printf("Main", "second");
    VQ_Printf("Main", "third");
    // The hook destroys the handler during the first of three deliveries, so the loop that
    // delivers them has to notice that its owner is gone.
    Tick();
    // The calls still queued belonged to the released handler: running them would reach freed memory.
    EXPECT_EQ(recorder.m_deliveries, 1);
    // The release also removed the handler from the tick bus. The test does not destroy it again,
    // as the hook already has.
    EXPECT_EQ(VQ::TickBus::GetTotalNumOfEventHandlers(), 0u);
}

TEST(TraceMessageBusHandler, FindsEventsWithoutRegardToCaseAndWarnsOnIdQueries)
{
    VqTest::RecordingTrace trace;
    VQ::Debug::TraceMessageBusHandler handler;
    struct Case
    {
        const char* m_name;
        int m_index;
    };
    // Names match in any letter case. An unknown name and a null one both give -1.
    const Case cases[] = { { "OnPreAssert", 0 }, { "onprintf", 7 }, { "ONOUTPUT", 8 }, { "OnException", 6 }, { "OnTrace", -1 }, { nullptr, -1 } };
    for (const Case& c : cases)
    {
        // The name is replaced in the message when null, since a null C string must not be
        // streamed.
        EXPECT_EQ(handler.GetFunctionIndex(c.m_name), c.m_index) << (c.m_name ? c.m_name : "null");
    }
    ASSERT_EQ(handler.GetEvents().size(), 9u);
    EXPECT_STREQ(handler.GetEvents()[4].m_name, "OnError");
    // The id equals the checksum of the lower-case name, while the stored name keeps its capitals.
    EXPECT_EQ(handler.GetEvents()[4].m_eventId, VQ::Crc32("onerror"));
    EXPECT_EQ(handler.GetEvents()[1].m_parameters.size(), 6u) << "the result and five arguments";
    EXPECT_EQ(handler.GetTickOrder(), 100000);

    handler.Connect();
    // The handler was connected without an id, so the query answers true but also leaves one
    // warning in the recording trace.
    EXPECT_TRUE(handler.IsConnectedId(nullptr));
    ASSERT_EQ(trace.Warnings().size(), 1u);
    EXPECT_NE(trace.Warnings()[0].find("BehaviorContext: Function IsConnectedId is called on an EBus handler that was initially connected"),
        std::string::npos);
    handler.Disconnect();
}

namespace
{
    struct DisconnectingRecorder
    {
        std::vector<std::string> m_texts;
        VQ::BehaviorEBusHandler* m_handler = nullptr;
        bool m_disconnectOnDelivery = false;
    };

    //! A script that records the text and, when told to, disconnects its handler from inside the event.
    void DisconnectHook(void* userData, const char*, int, VQ::BehaviorArgument*, int numArgs, VQ::BehaviorArgument* arguments)
    {
        auto* recorder = static_cast<DisconnectingRecorder*>(userData);
        // Argument 0 is the window and argument 1 the message. With fewer than two arguments an
        // empty text is recorded, so the delivery still counts.
        recorder->m_texts.emplace_back(numArgs > 1 ? static_cast<const char*>(arguments[1].GetValueAddress()) : "");
        if (recorder->m_disconnectOnDelivery)
        {
            // Only disconnects: the handler stays alive, so the test can connect it again and must
            // destroy it itself.
            recorder->m_handler->Disconnect();
        }
    }
} // namespace

TEST(TraceMessageBusHandler, ADisconnectedHandlerReceivesNothingQueuedBeforeItsDisconnect)
{
    VQ::Debug::ITrace trace;
    DisconnectingRecorder recorder;
    recorder.m_handler = VQ::Debug::TraceMessageBusHandler::Create();
    ASSERT_TRUE(recorder.m_handler->InstallGenericHook("OnPrintf", &DisconnectHook, &recorder));

    // Queued, then disconnected before a tick: a later connection must not receive it.
    recorder.m_handler->Connect();
    VQ_Printf("Main", "stale");
    recorder.m_handler->Disconnect();
    // Connected again before any tick, so the handler is listening when the tick comes. Only the
    // earlier disconnect can keep "stale" from being delivered.
    recorder.m_handler->Connect();
    VQ_Printf("Main", "fresh");
    Tick();
    EXPECT_EQ(recorder.m_texts, (std::vector<std::string>{ "fresh" }));

    // Disconnected from inside a delivered event: the rest of that tick's events are not delivered either.
    recorder.m_texts.clear();
    recorder.m_disconnectOnDelivery = true;
    VQ_Printf("Main", "first");
    VQ_Printf("Main", "second");
    VQ_Printf("Main", "third");
    Tick();
    // "second" and "third" were queued while connected, yet the disconnect during "first" discards
    // them.
    EXPECT_EQ(recorder.m_texts, (std::vector<std::string>{ "first" }));
    EXPECT_FALSE(recorder.m_handler->IsConnected());

    // Connected again, it receives what comes after.
    recorder.m_texts.clear();
    recorder.m_disconnectOnDelivery = false;
    recorder.m_handler->Connect();
    VQ_Printf("Main", "again");
    Tick();
    EXPECT_EQ(recorder.m_texts, (std::vector<std::string>{ "again" }));
    VQ::Debug::TraceMessageBusHandler::Destroy(recorder.m_handler);
}

TEST(TraceMessageBusHandler, ReportsHeardWhileNothingTicksAreBoundedAndTheLossIsWarned)
{
    VqTest::RecordingTrace trace;
    Recorder recorder;
    VQ::BehaviorEBusHandler* base = VQ::Debug::TraceMessageBusHandler::Create();
    ASSERT_TRUE(base->InstallGenericHook("OnPrintf", &RecordHook, &recorder));
    base->Connect();
    auto* handler = static_cast<VQ::Debug::TraceMessageBusHandler*>(base);

    constexpr std::size_t extra = 5;
    constexpr std::size_t limit = VQ::Debug::TraceMessageBusHandler::MaxPendingCalls;
    // Goes five past the limit without a tick. Reports 0 to 4 are pushed out, and 5 to limit + 4
    // remain.
    for (std::size_t i = 0; i < limit + extra; ++i)
    {
        // Bypasses the trace, so the recording trace holds only the warning about the loss and
        // none of these reports.
        handler->OnPrintf("Main", ("report " + std::to_string(i)).c_str());
    }
    Tick();
    // The newest reports are kept; the oldest made room for them.
    ASSERT_EQ(recorder.m_deliveries.size(), limit);
    EXPECT_EQ(recorder.m_deliveries.front().m_text, "Main|report " + std::to_string(extra));
    EXPECT_EQ(recorder.m_deliveries.back().m_text, "Main|report " + std::to_string(limit + extra - 1));
    // One warning gives the total; the five losses are not warned about one by one.
    ASSERT_EQ(trace.Warnings().size(), 1u);
    EXPECT_NE(trace.Warnings()[0].find("TraceMessageBus: 5 trace reports were dropped"), std::string::npos) << trace.Warnings()[0];

    // The count starts again once told.
    recorder.m_deliveries.clear();
    handler->OnPrintf("Main", "after");
    Tick();
    ASSERT_EQ(recorder.m_deliveries.size(), 1u);
    // The second tick lost nothing, so no further warning joins the first.
    EXPECT_EQ(trace.Warnings().size(), 1u);
    base->Disconnect();
    VQ::Debug::TraceMessageBusHandler::Destroy(base);
}

namespace
{
    struct NestingRecorder
    {
        std::vector<std::string> m_texts;
        VQ::BehaviorEBusHandler* m_handler = nullptr;
    };

    //! A script that, on its first event, reports and ticks again from inside the delivery, and lets its
    //! handler go when that nested tick brings its own report.
    void NestingHook(void* userData, const char*, int, VQ::BehaviorArgument*, int numArgs, VQ::BehaviorArgument* arguments)
    {
        auto* recorder = static_cast<NestingRecorder*>(userData);
        // Copied into a string of its own, so the comparisons below do not depend on the
        // argument's storage.
        const std::string text = numArgs > 1 ? static_cast<const char*>(arguments[1].GetValueAddress()) : "";
        recorder->m_texts.push_back(text);
        if (text == "first")
        {
            VQ_Printf("Script", "nested");
            // Runs while the outer tick is still delivering "first", so two deliveries of the same
            // handler are on the stack.
            Tick();
        }
        else if (text == "nested")
        {
            // Destroys the handler under both deliveries. Neither may touch it once this hook
            // returns.
            VQ::Debug::TraceMessageBusHandler::Destroy(recorder->m_handler);
        }
    }
} // namespace

TEST(TraceMessageBusHandler, ATickFromInsideADeliveryDeliversWhatCameSinceAndAReleaseThereEndsBoth)
{
    VQ::Debug::ITrace trace;
    NestingRecorder recorder;
    recorder.m_handler = VQ::Debug::TraceMessageBusHandler::Create();
    ASSERT_TRUE(recorder.m_handler->InstallGenericHook("OnPrintf", &NestingHook, &recorder));
    recorder.m_handler->Connect();
    VQ_Printf("Main", "first");
    VQ_Printf("Main", "second");
    // The outer tick has already taken "first" and "second", so the nested tick finds only
    // "nested". That event destroys the handler, and "second" is never delivered.
    Tick();
    // The nested tick delivered the report raised inside the first event; the handler it released takes
    // the outer delivery's remaining event ("second") with it.
    EXPECT_EQ(recorder.m_texts, (std::vector<std::string>{ "first", "nested" }));
    EXPECT_EQ(VQ::TickBus::GetTotalNumOfEventHandlers(), 0u);
}
