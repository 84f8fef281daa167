/*
 * Drives NativeWindow through a fake platform part and checks what it tells its listeners and when
 * it answers requests. A FakeFactory has to exist before the window, which takes its platform part
 * from it while being constructed; the part's handle is the address of g_handleTarget, and that is
 * where the recorders and listeners connect. The earlier tests cover a window without a platform
 * part, plain opening and closing, and console commands. The later ones let a listener destroy,
 * switch, reopen or resize the window from inside a notification. The sync interval outlives a
 * single window, so the tests that change it set it back to 1.
 */
#include <VqFramework/Windowing/NativeWindow.h>

#include <Tests/Console/ConsoleFixture.h>
#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <VqCore/Interface/Interface.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using VqFramework::NativeWindow;
    using VqFramework::NativeWindowHandle;
    using VqFramework::WindowNotificationBus;
    using VqFramework::WindowRequestBus;
    using VqFramework::WindowRequests;
    using VqFramework::WindowSize;

    //! Records the window events sent to one handle (broadcasts reach it too).
    struct EventRecorder : WindowNotificationBus::MultiHandler
    {
        // Only events sent after this point are recorded, so where a test declares its recorder
        // decides which calls it observes.
        explicit EventRecorder(NativeWindowHandle handle) { BusConnect(handle); }
        ~EventRecorder() override { BusDisconnect(); }
        // Events become text so that a test can compare a whole sequence at once: a resize to 1920
        // by 1080 is kept as "resized 1920x1080".
        void OnWindowResized(VQ::u32 w, VQ::u32 h) override { m_events.push_back("resized " + std::to_string(w) + "x" + std::to_string(h)); }
        void OnResolutionChanged(VQ::u32 w, VQ::u32 h) override { m_events.push_back("resolution " + std::to_string(w) + "x" + std::to_string(h)); }
        void OnWindowClosed() override { m_events.push_back("closed"); }
        void OnVsyncIntervalChanged(VQ::u32 interval) override { m_events.push_back("vsync " + std::to_string(interval)); }
        std::vector<std::string> m_events;
    };

    // Only the address matters: it is a non-null handle that stays valid for the whole run.
    // Windows made with the fake part all share it, so a test keeps one such window at a time.
    int g_handleTarget = 0;

    //! The platform part a factory would make: a fixed handle and a 1920x1080 client area.
    struct FakeImplementation : NativeWindow::Implementation
    {
        // The requested geometry is ignored, which is why tests can pass an empty one and still
        // expect 1920x1080.
        void InitWindowInternal(const VQStd::string& title, const VqFramework::WindowGeometry&, const VqFramework::WindowStyleMasks&) override
        {
            m_title = title;
            m_clientAreaSize = { 1920, 1080 };
        }
        NativeWindowHandle GetWindowHandle() const override { return &g_handleTarget; }
        // Just stores the state, so a test can read back what a console command asked for.
        void SetFullScreenState(bool state) override { m_fullScreen = state; }
        bool GetFullScreenState() const override { return m_fullScreen; }
        VQStd::string m_title;
        bool m_fullScreen = false;
    };

    struct FakeFactory : NativeWindow::ImplementationFactory
    {
        // Registered exactly as long as the object lives. A window constructed outside that time
        // gets no platform part.
        FakeFactory() { VQ::Interface<NativeWindow::ImplementationFactory>::Register(this); }
        ~FakeFactory() override { VQ::Interface<NativeWindow::ImplementationFactory>::Unregister(this); }
        std::unique_ptr<NativeWindow::Implementation> Create() override
        {
            auto implementation = std::make_unique<FakeImplementation>();
            // Ownership goes to the caller and this plain pointer only observes. It names the
            // latest part made and dangles once the window holding that part is gone, so read it
            // only while the window lives.
            m_made = implementation.get();
            return implementation;
        }
        FakeImplementation* m_made = nullptr;
    };

    struct DefaultWindowSystem : VqFramework::WindowSystemRequestBus::Handler
    {
        // The handle is stored before connecting, so a query can be answered as soon as the bus
        // knows this object.
        explicit DefaultWindowSystem(NativeWindowHandle handle) : m_handle(handle) { BusConnect(); }
        ~DefaultWindowSystem() override { BusDisconnect(); }
        // May be null, which stands for a program that has a window system but no default window.
        NativeWindowHandle GetDefaultWindowHandle() override { return m_handle; }
        NativeWindowHandle m_handle;
    };

    using NativeWindowTest = VqTests::ConsoleFixture;

    TEST_F(NativeWindowTest, WithoutAFactoryTheWindowAnswersNeutralDefaultsAndNeverConnects)
    {
        NativeWindow window("untitled", {});
        EXPECT_FALSE(window.IsActive());
        // With no platform part there is nothing to activate: the call is accepted, yet the window
        // stays inactive and off the request bus.
        window.Activate();
        EXPECT_FALSE(window.IsActive());
        // Asked without a handle, this looks at all addresses, so it also catches a window
        // connected under an unexpected one.
        EXPECT_FALSE(WindowRequestBus::HasHandlers());
        EXPECT_EQ(window.GetClientAreaSize(), (WindowSize{ 0, 0 }));
        EXPECT_EQ(window.GetMaximumClientAreaSize(), (WindowSize{ 0, 0 }));
        EXPECT_EQ(window.GetRenderResolution(), (WindowSize{ 0, 0 }));
        // The neutral value of a factor is 1, while the sizes and the rate around it fall back to
        // 0.
        EXPECT_FLOAT_EQ(window.GetDpiScaleFactor(), 1.0f);
        EXPECT_EQ(window.GetDisplayRefreshRate(), 0u);
        EXPECT_FALSE(window.GetFullScreenState());
        EXPECT_FALSE(window.CanToggleFullScreenState());
        EXPECT_FALSE(window.SupportsClientAreaResize());
        window.ToggleFullScreenState();
        EXPECT_FALSE(window.GetFullScreenState());
        // None of the calls above counts as misuse: without a platform part they have to stay
        // quiet as well as harmless.
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(NativeWindowTest, SyncIntervalIsSharedAndBroadcastLimitedToFour)
    {
        NativeWindow window("untitled", {});
        // The window has no platform part and so no handle of its own. The recorder hears it all
        // the same, because interval changes go to every address.
        EventRecorder everywhere(&g_handleTarget);
        // Gives the test a known starting value. Whether this tells an event depends on the value
        // found, so the record is cleared afterwards.
        window.SetSyncInterval(1);
        everywhere.m_events.clear();

        // The limit applies to what is told, not to what is stored: 7 reads back as 7 but is
        // announced as 4. Setting 7 again succeeds without news, and 2 is announced unchanged, so
        // three calls leave two events.
        EXPECT_TRUE(window.SetSyncInterval(7));
        EXPECT_EQ(window.GetSyncInterval(), 7u);
        EXPECT_TRUE(window.SetSyncInterval(7));
        EXPECT_TRUE(window.SetSyncInterval(2));
        EXPECT_EQ((std::vector<std::string>{ "vsync 4", "vsync 2" }), everywhere.m_events);

        // The console variable and the window share one value, so the window reads 3 at once. Text
        // that is not a number leaves the 3 in place.
        m_console->PerformCommand("vsync_interval 3");
        EXPECT_EQ(window.GetSyncInterval(), 3u);
        m_console->PerformCommand("vsync_interval minus-one");
        EXPECT_EQ(window.GetSyncInterval(), 3u);
        // The value would otherwise still be 3 for whatever runs next.
        window.SetSyncInterval(1);
    }

    TEST_F(NativeWindowTest, APlatformPartAnnouncesActivationAndClosingOnce)
    {
        FakeFactory factory;
        // Connected before the window is built, so the empty record below proves that construction
        // alone announces nothing.
        EventRecorder recorder(&g_handleTarget);
        {
            NativeWindow window("main", {});
            ASSERT_NE(factory.m_made, nullptr);
            EXPECT_EQ(factory.m_made->m_title, "main");
            // Until a resolution is set, the window renders at the size of its client area, even
            // before it is activated.
            EXPECT_EQ(window.GetRenderResolution(), window.GetClientAreaSize());
            EXPECT_TRUE(recorder.m_events.empty());

            window.Activate();
            // The repeated call adds no news: the expected record holds one pair of events, the
            // size first and then the resolution.
            window.Activate();
            EXPECT_TRUE(window.IsActive());
            EXPECT_EQ((std::vector<std::string>{ "resized 1920x1080", "resolution 1920x1080" }), recorder.m_events);

            WindowSize viaBus;
            // Goes by handle instead of through the object, which works only while the window is
            // active and connected there.
            WindowRequestBus::EventResult(viaBus, &g_handleTarget, &WindowRequests::GetClientAreaSize);
            EXPECT_EQ(viaBus, (WindowSize{ 1920, 1080 }));

            recorder.m_events.clear();
            // This is already the current resolution, so it is not news. Of the four calls here
            // only the change to 1280x720 and the first Deactivate are told.
            window.SetRenderResolution({ 1920, 1080 });
            window.SetRenderResolution({ 1280, 720 });
            window.Deactivate();
            window.Deactivate();
            EXPECT_EQ((std::vector<std::string>{ "resolution 1280x720", "closed" }), recorder.m_events);
            EXPECT_FALSE(WindowRequestBus::HasHandlers());

            // Opened again so that the end of the scope destroys an active window. Clearing the
            // record leaves only what the destructor tells, which has to be one closing.
            window.Activate();
            recorder.m_events.clear();
        }
        EXPECT_EQ((std::vector<std::string>{ "closed" }), recorder.m_events);
        EXPECT_FALSE(WindowRequestBus::HasHandlers());
    }

    TEST_F(NativeWindowTest, BasePlatformPartDefaults)
    {
        FakeImplementation implementation;
        // The qualified name bypasses the override in the fake, which would answer false, and
        // reaches the base class's own answer.
        EXPECT_TRUE(implementation.NativeWindow::Implementation::GetFullScreenState());
        EXPECT_EQ(implementation.GetDisplayRefreshRate(), 60u);
        // 4294967295 is the largest value of 32 unsigned bits, so the default sets no practical
        // limit. Asking for it also leaves the message checked on the next line.
        EXPECT_EQ(implementation.GetMaximumClientAreaSize(), (WindowSize{ 4294967295u, 4294967295u }));
        EXPECT_TRUE(m_trace.Saw("GetMaximumClientAreaSize() not supported."));
    }

    TEST_F(NativeWindowTest, FullScreenCommandsReachTheDefaultWindowOnly)
    {
        // Nothing names a default window yet, so the command has no target and the static query
        // answers false.
        m_console->PerformCommand("FullScreenToggle");
        EXPECT_FALSE(NativeWindow::GetFullScreenStateOfDefaultWindow());

        FakeFactory factory;
        NativeWindow window("main", {});
        window.Activate();
        {
            // An active window exists but is not the default one: with a null default handle the
            // command must not pick it.
            DefaultWindowSystem noDefault(nullptr);
            m_console->PerformCommand("FullScreenEnter");
            EXPECT_FALSE(window.GetFullScreenState());
        }
        // The null system went away with its scope, so this is the only one left to say which
        // window is the default.
        DefaultWindowSystem windows(window.GetWindowHandle());
        // The state goes to true here, to false with the first toggle, to true with the second and
        // to false on exit, so leaving is tested from full screen.
        m_console->PerformCommand("FullScreenEnter");
        EXPECT_TRUE(NativeWindow::GetFullScreenStateOfDefaultWindow());
        m_console->PerformCommand("FullScreenToggle");
        EXPECT_FALSE(window.GetFullScreenState());
        m_console->PerformCommand("FullScreenToggle");
        m_console->PerformCommand("FullScreenExit");
        EXPECT_FALSE(window.GetFullScreenState());
        // The answer does not gate the commands: the toggles above took effect although the window
        // says it cannot toggle.
        EXPECT_FALSE(NativeWindow::CanToggleFullScreenStateOfDefaultWindow());
        window.Deactivate();
        EXPECT_FALSE(NativeWindow::GetFullScreenStateOfDefaultWindow());
    }
    // The owner of a window often lets it go when it hears the window's news (closed, resized): the call that
    // sent the news then touches neither the window nor its platform part again.
    TEST_F(NativeWindowTest, AWindowDestroyedByAListenerOfItsOwnNewsEndsTheCallThatSentIt)
    {
        // Refers to the test's own pointer, so resetting it from inside an event really ends the
        // window's life while the window is still telling its news.
        struct Destroyer : WindowNotificationBus::MultiHandler
        {
            Destroyer(std::unique_ptr<NativeWindow>& window, std::string on)
                : m_window(window)
                , m_on(std::move(on))
            {
                BusConnect(&g_handleTarget);
            }
            ~Destroyer() override { BusDisconnect(); }
            void Hear(const std::string& event)
            {
                // Recorded before the reset, because destroying an active window calls back in
                // here with "closed". Recording afterwards would put "closed" ahead of the event
                // that caused it.
                m_events.push_back(event);
                if (event == m_on)
                {
                    // The pointer is already null while the window's destructor runs, so a nested
                    // event cannot delete the window twice.
                    m_window.reset();
                }
            }
            void OnWindowResized(VQ::u32, VQ::u32) override { Hear("resized"); }
            void OnResolutionChanged(VQ::u32, VQ::u32) override { Hear("resolution"); }
            void OnWindowClosed() override { Hear("closed"); }
            std::unique_ptr<NativeWindow>& m_window;
            std::string m_on;
            std::vector<std::string> m_events;
        };
        // One row: the event that triggers the destruction, the state to start from, the call that
        // sends the event, and everything the listener must hear.
        struct Case
        {
            const char* m_on;
            bool m_activateFirst;
            void (*m_call)(NativeWindow&);
            std::vector<std::string> m_events;
        };
        // In the first row the window goes on "resized", so the record continues with "closed" and
        // "resolution" never comes. In the third the window goes while its closing is told, and
        // the destructor must not tell it a second time.
        const Case cases[] = {
            { "resized", false, [](NativeWindow& w) { w.Activate(); }, { "resized", "closed" } },
            { "resolution", false, [](NativeWindow& w) { w.Activate(); }, { "resized", "resolution", "closed" } },
            { "closed", true, [](NativeWindow& w) { w.Deactivate(); }, { "closed" } },
            { "resolution", true, [](NativeWindow& w) { w.SetRenderResolution({ 640, 480 }); }, { "resolution", "closed" } },
        };
        FakeFactory factory;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_on) + (c.m_activateFirst ? ", active" : ", inactive"));
            auto window = std::make_unique<NativeWindow>("main", VqFramework::WindowGeometry{});
            if (c.m_activateFirst)
            {
                // Done before the listener connects, so the opening events neither enter the
                // record nor trigger the destruction.
                window->Activate();
            }
            Destroyer destroyer(window, c.m_on);
            // The reference passed here dangles once the call returns. From then on only the
            // pointer, the record and the bus are looked at.
            c.m_call(*window);
            EXPECT_EQ(window, nullptr);
            EXPECT_EQ(destroyer.m_events, c.m_events);
            EXPECT_FALSE(WindowRequestBus::HasHandlers());
        }
    }

    //! Whether the window is active, whether it answers requests at its handle, and what it last told.
    std::string WindowShown(NativeWindow& window, const EventRecorder& events)
    {
        // An open window reads "active, answering, last told: resolution 1920x1080", a closed one
        // "inactive, last told: closed". Folding all three facts into one text shows any
        // disagreement between them as a difference.
        return std::string(window.IsActive() ? "active" : "inactive") + (WindowRequestBus::HasHandlers(window.GetWindowHandle()) ? ", answering" : "") +
            ", last told: " + (events.m_events.empty() ? std::string("nothing") : events.m_events.back());
    }

    TEST_F(NativeWindowTest, ActivatingAndDeactivatingInEveryOrderLeaveTheWindowAsOneCallDoes)
    {
        FakeFactory factory;
        EventRecorder events(&g_handleTarget);
        // The window's operations are handed over as functions: how to make one, open it, close it
        // and describe it.
        VqTest::LifecycleCalls<NativeWindow> calls;
        calls.make = [&events]
        {
            // The recorder outlives the individual windows, so without this a new window would
            // seem to have told the news of the one before.
            events.m_events.clear();
            return std::make_unique<NativeWindow>("main", VqFramework::WindowGeometry{});
        };
        calls.start = [](NativeWindow& window)
        {
            window.Activate();
            return window.IsActive();
        };
        calls.stop = [](NativeWindow& window) { window.Deactivate(); };
        calls.state = [&events](NativeWindow& window) { return WindowShown(window, events); };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_FALSE(WindowRequestBus::HasHandlers());
    }

    // A listener of the window's news may close or reopen it from inside that news: the window then is what the
    // last call made it, answers requests exactly while active, and the news last told says so.
    TEST_F(NativeWindowTest, AWindowSwitchedByAListenerOfItsOwnNewsIsWhatTheLastCallMadeIt)
    {
        // Passes the name of each event to a function, so one listener type serves every row of
        // the table.
        struct Switcher : WindowNotificationBus::MultiHandler
        {
            explicit Switcher(std::function<void(const std::string&)> hear)
                : m_hear(std::move(hear))
            {
                BusConnect(&g_handleTarget);
            }
            ~Switcher() override { BusDisconnect(); }
            void OnWindowResized(VQ::u32, VQ::u32) override { m_hear("resized"); }
            void OnResolutionChanged(VQ::u32, VQ::u32) override { m_hear("resolution"); }
            void OnWindowClosed() override { m_hear("closed"); }
            std::function<void(const std::string&)> m_hear;
        };
        // The starting state also picks the call under test: an active window is closed, an
        // inactive one is opened.
        struct Case
        {
            const char* m_row;
            const char* m_on;
            bool m_activateFirst;
            bool m_reopen; // else close
            bool m_active;
        };
        // In the first row Deactivate tells "closed", the listener calls Activate inside that, and
        // the window must end active with something other than "closed" as its last news.
        const Case cases[] = {
            { "reopened by a listener of its closing", "closed", true, true, true },
            { "closed again by a listener of its closing", "closed", true, false, false },
            { "closed by a listener of its first size", "resized", false, false, false },
            { "closed by a listener of its first resolution", "resolution", false, false, false },
            { "opened again by a listener of its first size", "resized", false, true, true },
        };
        FakeFactory factory;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_row);
            auto window = std::make_unique<NativeWindow>("main", VqFramework::WindowGeometry{});
            if (c.m_activateFirst)
            {
                window->Activate();
            }
            bool acted = false;
            Switcher switcher(
                [&](const std::string& event)
                {
                    // Acts once, and the flag is set before the call, because Activate or
                    // Deactivate may tell the same event again from inside.
                    if (!acted && event == c.m_on)
                    {
                        acted = true;
                        c.m_reopen ? window->Activate() : window->Deactivate();
                    }
                });
            // Connected after the preparing activation, so the record holds only what the tested
            // call and the nested one tell.
            EventRecorder events(&g_handleTarget);
            c.m_activateFirst ? window->Deactivate() : window->Activate();
            EXPECT_TRUE(acted);
            EXPECT_EQ(window->IsActive(), c.m_active);
            EXPECT_EQ(WindowRequestBus::HasHandlers(&g_handleTarget), c.m_active) << "the window answers requests exactly while active";
            ASSERT_FALSE(events.m_events.empty());
            // Compares two truth values: the last news must be "closed" when the window ended
            // inactive, and must not be when it ended active.
            EXPECT_EQ(events.m_events.back() == "closed", !c.m_active) << "last told " << events.m_events.back();
            // The switcher is still connected but has already acted, so it does not answer this
            // closing by reopening.
            window.reset();
            EXPECT_FALSE(WindowRequestBus::HasHandlers());
        }
    }

    // A window being destroyed cannot be reopened by a listener of its closing: whoever listens ends told it
    // closed, and nothing answers for it any more.
    TEST_F(NativeWindowTest, AWindowReopenedByAListenerWhileItIsDestroyedEndsClosed)
    {
        // Listens to the closing only; what to do about it comes from the test.
        struct Reopener : WindowNotificationBus::MultiHandler
        {
            explicit Reopener(std::function<void()> closed)
                : m_closed(std::move(closed))
            {
                BusConnect(&g_handleTarget);
            }
            ~Reopener() override { BusDisconnect(); }
            void OnWindowClosed() override { m_closed(); }
            std::function<void()> m_closed;
        };
        FakeFactory factory;
        auto window = std::make_unique<NativeWindow>("main", VqFramework::WindowGeometry{});
        window->Activate();
        // One recorder connects before the reopening listener and one after it, so the result must
        // hold for listeners on either side of the reopening.
        EventRecorder before(&g_handleTarget);
        int reopened = 0;
        // A plain pointer is needed because reset empties the unique pointer before the destructor
        // runs: going through it inside the listener would dereference null.
        NativeWindow* const going = window.get();
        Reopener reopener(
            [&]
            {
                // Only the first closing is answered by reopening, while later ones are just
                // counted. Reopening on each could keep the destruction going round.
                if (reopened++ == 0)
                {
                    going->Activate();
                }
            });
        EventRecorder after(&g_handleTarget);
        window.reset();
        // At least one, since a reopened window may have to be told closed again.
        EXPECT_GE(reopened, 1);
        for (const EventRecorder* recorder : { &before, &after })
        {
            ASSERT_FALSE(recorder->m_events.empty());
            EXPECT_EQ(recorder->m_events.back(), "closed");
        }
        EXPECT_FALSE(WindowRequestBus::HasHandlers(&g_handleTarget));
    }

    // A listener of a resolution change may set the resolution again from inside: every listener ends told the
    // resolution the window has, never the older one that was still being told.
    TEST_F(NativeWindowTest, AResolutionSetByAListenerOfItsChangeIsTheLastEveryoneHears)
    {
        // Hears resolution changes only, so the size event of an activation does not trigger it.
        struct Resizer : WindowNotificationBus::MultiHandler
        {
            explicit Resizer(std::function<void()> heard)
                : m_heard(std::move(heard))
            {
                BusConnect(&g_handleTarget);
            }
            ~Resizer() override { BusDisconnect(); }
            void OnResolutionChanged(VQ::u32, VQ::u32) override { m_heard(); }
            std::function<void()> m_heard;
        };
        struct Case
        {
            const char* m_row;
            bool m_byActivation; // else by a resolution set on an open window
        };
        const Case cases[] = {
            { "set while the first resolution is told", true },
            { "set while a new resolution is told", false },
        };
        FakeFactory factory;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_row);
            // Declared before the listeners and therefore destroyed after them, so its final
            // closing reaches none of them.
            NativeWindow window("main", VqFramework::WindowGeometry{});
            if (!c.m_byActivation)
            {
                window.Activate();
            }
            // Listeners on both sides of the one that changes it, whichever order the bus tells them in.
            EventRecorder before(&g_handleTarget);
            bool acted = false;
            Resizer resizer(
                [&]
                {
                    // Sets the flag and returns its old value in one step. The nested change below
                    // calls this listener again, and that second call has to find the flag set.
                    if (!std::exchange(acted, true))
                    {
                        window.SetRenderResolution({ 640, 480 });
                    }
                });
            EventRecorder after(&g_handleTarget);
            // The value being told is 1920x1080 from the fake part in the first row and 1280x720
            // in the second. Both differ from 640x480, so the nested call is a real change.
            c.m_byActivation ? window.Activate() : window.SetRenderResolution({ 1280, 720 });
            ASSERT_TRUE(acted);
            EXPECT_EQ(window.GetRenderResolution(), (WindowSize{ 640, 480 }));
            for (const EventRecorder* recorder : { &before, &after })
            {
                ASSERT_FALSE(recorder->m_events.empty());
                EXPECT_EQ(recorder->m_events.back(), "resolution 640x480");
            }
        }
    }

    // A listener of a sync interval change may set the interval again from inside: the newer value reaches
    // everyone, and the older one, still being told, reaches nobody after that.
    TEST_F(NativeWindowTest, WhatAListenerOfTheSyncIntervalDoesLeavesEveryoneToldTheLatest)
    {
        // Connects at the fake handle even though this test has no factory, since interval news
        // reaches every address.
        struct IntervalListener : WindowNotificationBus::MultiHandler
        {
            explicit IntervalListener(std::function<void()> heard)
                : m_heard(std::move(heard))
            {
                BusConnect(&g_handleTarget);
            }
            ~IntervalListener() override { BusDisconnect(); }
            void OnVsyncIntervalChanged(VQ::u32) override { m_heard(); }
            std::function<void()> m_heard;
        };
        VQ::u32 next = 1;
        VqTest::CallbackCalls<NativeWindow> calls;
        calls.make = [] { return std::make_unique<NativeWindow>("untitled", VqFramework::WindowGeometry{}); };
        // The subscription lives as long as the returned pointer: releasing it runs the
        // destructor, which disconnects.
        calls.subscribe = [](NativeWindow&, std::function<void()> callback) { return std::make_shared<IntervalListener>(std::move(callback)); };
        // Yields 2, 3, 4, 1, 2 and so on. Neighbouring values differ, so each call is a change
        // worth telling, and none exceeds the limit of 4. The counter is kept outside because the
        // interval carries over from one window to the next.
        calls.trigger = [&next](NativeWindow& window) { window.SetSyncInterval(next++ % 4 + 1); };
        calls.ask = [](NativeWindow& window) { EXPECT_GE(window.GetSyncInterval(), 1u); };
        calls.sameOperationSupersededFromInside = true;
        VqTest::RunCallbackMatrix(calls);
        // A temporary window is enough to put the shared interval back, as it needs no platform
        // part for that.
        NativeWindow("untitled", {}).SetSyncInterval(1);
    }
} // namespace
