/*
 * Checks lifecycle events, which live as keys in a settings registry. An event must be declared as
 * an object under /ZENO/Application/LifecycleEvents before it can be signalled, and a signal
 * writes its value under /ZENO/Runtime/Application/LifecycleEvents, which is what handlers are
 * notified of. The fixture gives each test a registry and a trace of its own with no application
 * around them, so a test declares its events itself or lets RegisterHandler do it through its last
 * argument.
 */
#include <VqCore/Component/ComponentApplicationLifecycle.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

namespace
{
    namespace Lifecycle = VQ::ComponentApplicationLifecycle;

    class LifecycleTest : public ::testing::Test
    {
    protected:
        // Declared before the registry and so destroyed after it, which lets it record reports
        // made while the registry goes.
        VqTest::RecordingTrace m_trace;
        VQ::SettingsRegistryImpl m_registry;
    };

    TEST_F(LifecycleTest, EventsAreDeclaredOnceAndOnlyDeclaredEventsSignal)
    {
        EXPECT_FALSE(Lifecycle::SignalEvent(m_registry, "GemsLoaded", "{}"));
        ASSERT_EQ(m_trace.Warnings().size(), 1u);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test and the message may go on.
        EXPECT_EQ(m_trace.Warnings()[0].rfind("ComponentApplicationLifecycle: Cannot signal event GemsLoaded because it is not a field of object "
                                              "\"/ZENO/Application/LifecycleEvents\".",
                      0),
            0u);

        EXPECT_TRUE(Lifecycle::RegisterEvent(m_registry, "GemsLoaded"));
        // Declaring an event again succeeds as well, so a caller needn't ask first whether it
        // exists.
        EXPECT_TRUE(Lifecycle::RegisterEvent(m_registry, "GemsLoaded"));
        EXPECT_TRUE(Lifecycle::ValidateEvent(m_registry, "GemsLoaded"));
        EXPECT_TRUE(Lifecycle::SignalEvent(m_registry, "GemsLoaded", R"({ "count": 2 })"));
        VQ::s64 count = 0;
        // The signal's JSON is kept under the event's runtime key, so its members can be read back
        // as settings.
        EXPECT_TRUE(m_registry.Get(count, "/ZENO/Runtime/Application/LifecycleEvents/GemsLoaded/count"));
        EXPECT_EQ(count, 2);

        // A settings file may declare an event; a declaration that is not an object does not count.
        m_registry.MergeSettings(R"({ "ZENO": { "Application": { "LifecycleEvents": { "FromFile": {}, "NotAnObject": 5 } } } })",
            VQ::SettingsRegistryInterface::Format::JsonMergePatch);
        EXPECT_TRUE(Lifecycle::SignalEvent(m_registry, "FromFile", "{}"));
        EXPECT_FALSE(Lifecycle::ValidateEvent(m_registry, "NotAnObject"));
    }

    TEST_F(LifecycleTest, HandlersHearOnlyTheirOwnEventsSignals)
    {
        int heard = 0;
        VQ::SettingsRegistryInterface::NotifyEventHandler handler;
        // Without the last argument the event has to be declared already; otherwise the call warns
        // once and leaves the handler unconnected.
        EXPECT_FALSE(Lifecycle::RegisterHandler(m_registry, handler, [&heard](const auto&) { ++heard; }, "Undeclared"));
        EXPECT_EQ(m_trace.Warnings().size(), 1u);
        EXPECT_FALSE(handler.IsConnected());

        ASSERT_TRUE(Lifecycle::RegisterHandler(m_registry, handler, [&heard](const auto&) { ++heard; }, "SystemComponentsActivated", true));
        // This name begins with the other event's name, so a handler that compared only the start
        // of a key would be called for it too.
        ASSERT_TRUE(Lifecycle::RegisterEvent(m_registry, "SystemComponentsActivatedLater"));
        // Later counts are relative to this one, which leaves out whatever the registrations above
        // may have notified.
        const int before = heard;
        Lifecycle::SignalEvent(m_registry, "SystemComponentsActivatedLater", "{}");
        m_registry.Set("/ZENO/Runtime/Application/LifecycleEvents/SystemComponentsActivated/below", true);
        EXPECT_EQ(heard, before) << "neighbouring and lower keys are not the event";
        Lifecycle::SignalEvent(m_registry, "SystemComponentsActivated", "{}");
        Lifecycle::SignalEvent(m_registry, "SystemComponentsActivated", "{}");
        EXPECT_EQ(heard, before + 2) << "once per signal";

        m_registry.SetNotifyForMergeOperations(true); // as the console has it
        int fresh = 0;
        VQ::SettingsRegistryInterface::NotifyEventHandler freshHandler;
        ASSERT_TRUE(Lifecycle::RegisterHandler(m_registry, freshHandler, [&fresh](const auto&) { ++fresh; }, "GemsLoaded", true));
        Lifecycle::SignalEvent(m_registry, "GemsLoaded", "{}");
        EXPECT_EQ(fresh, 1) << "the first signal creates the key and still notifies once";
    }
    // A handler's callback may register the same handler for another event (re-arm for the next stage):
    // the callback that runs stays alive until it returns, and afterwards only the new event calls it.
    bool s_lifecycleCaptureGone = false;

    TEST_F(LifecycleTest, ACallbackThatRegistersItsOwnHandlerAgainRunsToItsEnd)
    {
        // The callback's copies share one Sentinel, so its destructor sets the flag when the last
        // copy of the callback is gone.
        struct Sentinel
        {
            ~Sentinel() { s_lifecycleCaptureGone = true; }
        };
        s_lifecycleCaptureGone = false;
        VQ::SettingsRegistryInterface::NotifyEventHandler handler;
        // Starts as true, so the check below also fails if the callback never gets as far as
        // writing its result.
        bool goneWhileRunning = true;
        int firstCalls = 0;
        int nextCalls = 0;
        bool* const seen = &goneWhileRunning;
        ASSERT_TRUE(Lifecycle::RegisterHandler(m_registry, handler,
            [this, &handler, &firstCalls, &nextCalls, seen, sentinel = std::make_shared<Sentinel>()](const auto&)
            {
                // Copied to the stack before the handler is registered again: if that destroyed
                // this closure, its captures could no longer be read, and the result must still be
                // written.
                bool* const report = seen;
                ++firstCalls;
                Lifecycle::RegisterHandler(m_registry, handler, [&nextCalls](const auto&) { ++nextCalls; }, "SystemComponentsActivated", true);
                *report = s_lifecycleCaptureGone;
            },
            "GemsLoaded", true));
        ASSERT_TRUE(Lifecycle::SignalEvent(m_registry, "GemsLoaded", "{}"));
        EXPECT_EQ(firstCalls, 1);
        EXPECT_FALSE(goneWhileRunning) << "the running callback was destroyed under it";
        EXPECT_TRUE(s_lifecycleCaptureGone) << "the replaced callback is let go once it returned";

        // The first event is signalled once more and must reach nobody: firstCalls stays at 1,
        // while nextCalls rises only with the event registered from inside the callback.
        ASSERT_TRUE(Lifecycle::SignalEvent(m_registry, "GemsLoaded", "{}"));
        ASSERT_TRUE(Lifecycle::SignalEvent(m_registry, "SystemComponentsActivated", "{}"));
        EXPECT_EQ(firstCalls, 1);
        EXPECT_EQ(nextCalls, 1);
    }
} // namespace
