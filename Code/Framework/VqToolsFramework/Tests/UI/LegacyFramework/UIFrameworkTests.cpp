// The tools framework component on its own: the quit protocol and window
// census, the ticker, Qt's message routing, the hotkey registry with its
// preferences page, and the saved main-window state.

#include <VqToolsFramework/UI/LegacyFramework/Core/EditorFrameworkAPI.h>
#include <VqToolsFramework/UI/LegacyFramework/UIFramework/MainWindowSavedState.h>
#include <VqToolsFramework/UI/LegacyFramework/UIFramework/QTickBusTicker.h>
#include <VqToolsFramework/UI/LegacyFramework/UIFramework/UIFramework.h>
#include <VqToolsFramework/UI/LegacyFramework/UIFramework/UIFrameworkPreferences.h>
#include <VqToolsFramework/UI/LegacyFramework/UIFramework/VQQtApplication.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/UserSettings/UserSettings.h>

#include "Common/RecordingTrace.h"
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>

#include <QAbstractButton>
#include <QAction>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace VqToolsFramework;

    // Listens on two buses and writes both into one list, so that a test can see where the saving
    // of the settings falls between the questions and the quit phases.
    class QuitListener
        : public LegacyFramework::CoreMessagesBus::Handler
        , public VQ::UserSettingsComponentRequestBus::Handler
    {
    public:
        // Both base classes bring a BusConnect, so each call has to name the handler it means.
        QuitListener()
        {
            LegacyFramework::CoreMessagesBus::Handler::BusConnect();
            VQ::UserSettingsComponentRequestBus::Handler::BusConnect();
        }
        ~QuitListener() override
        {
            VQ::UserSettingsComponentRequestBus::Handler::BusDisconnect();
            LegacyFramework::CoreMessagesBus::Handler::BusDisconnect();
        }

        // The question is noted before m_whileAsked runs, so anything a nested request causes
        // appears after it. The answer is read last, which lets the callback still influence it.
        bool CheckOkayToQuit() override
        {
            m_events.push_back("CheckOkayToQuit");
            if (m_whileAsked)
            {
                m_whileAsked();
            }
            return m_okayToQuit;
        }
        bool IsReadyToQuit() override
        {
            m_events.push_back("IsReadyToQuit");
            // The old value is compared and then lowered. With m_readyAfter at 2 the answers are
            // false, false, true, and they stay true from there on, so the number is the count of
            // refusals.
            return m_readyAfter-- <= 0;
        }
        void OnQuitPhaseOne() override { m_events.push_back("OnQuitPhaseOne"); }
        void CloseMainWindow(const VQ::Uuid&) override { m_events.push_back("CloseMainWindow"); }
        // Sends one reply per pretended window while the census call is still in progress, the way
        // open windows would each answer for themselves.
        void ApplicationCensus() override
        {
            for (int window = 0; window < m_openWindows; ++window)
            {
                FrameworkMessagesBus::Broadcast(&FrameworkMessages::ApplicationCensusReply, true);
            }
        }
        void ShowMainWindow(const VQ::Uuid& id) override { m_shown = id; }

        // UserSettingsComponentRequests
        void Load() override {}
        void Save() override { m_events.push_back("Save"); }
        void Finalize() override {}
        void DisableSaveOnFinalize() override {}

        std::vector<std::string> m_events;
        bool m_okayToQuit = true;
        int m_readyAfter = 0;
        int m_openWindows = 1;
        VQ::Uuid m_shown;
        //! Runs while the quit is being agreed to, as a question to the user would.
        std::function<void()> m_whileAsked;
    };

    // Runs the Framework component without an application around it. Tests talk to it through the
    // bus and turn the Qt event loop by hand, which lets them look at the state between two steps.
    class UIFrameworkTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The Qt application has to be there before the component is initialised and
            // activated.
            VqTest::EditorApplication();
            m_framework.Init();
            m_framework.Activate();
        }
        // Some tests deactivate m_framework themselves to put a Framework of their own on the bus,
        // so this may run on one that is already inactive.
        void TearDown() override { m_framework.Deactivate(); }

        // Handles what is queued at the moment and returns. A quit request is carried out here and
        // not inside the broadcast.
        void TurnEventLoop() { QCoreApplication::processEvents(); }

        VqTest::RecordingTrace m_trace;
        Framework m_framework;
    };

    // A veto has to come before any effect: with one question in the list and nothing after it,
    // neither the save nor a quit phase has taken place.
    TEST_F(UIFrameworkTest, AVetoCancelsTheQuitBeforeSettingsAreSaved)
    {
        QuitListener listener;
        listener.m_okayToQuit = false;
        FrameworkMessagesBus::Broadcast(&FrameworkMessages::UserWantsToQuit);
        EXPECT_TRUE(listener.m_events.empty()) << "the quit runs on the next turn of the event loop";
        TurnEventLoop();
        EXPECT_EQ(listener.m_events, std::vector<std::string>{ "CheckOkayToQuit" });
    }

    // With two refusals, the first question falls in the event loop and the next two on system
    // ticks. The settings are saved once, ahead of the first question about readiness.
    TEST_F(UIFrameworkTest, NotYetReadyAsksAgainOnEverySystemTick)
    {
        QuitListener listener;
        listener.m_readyAfter = 2;
        FrameworkMessagesBus::Broadcast(&FrameworkMessages::UserWantsToQuit);
        TurnEventLoop();
        EXPECT_EQ(listener.m_events, (std::vector<std::string>{ "CheckOkayToQuit", "Save", "IsReadyToQuit" }));
        VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
        VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
        EXPECT_EQ(listener.m_events,
            (std::vector<std::string>{ "CheckOkayToQuit", "Save", "IsReadyToQuit", "IsReadyToQuit", "IsReadyToQuit", "OnQuitPhaseOne" }));
        // Ready: the framework no longer listens to the tick.
        VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
        // Three questions about readiness plus CheckOkayToQuit, Save and OnQuitPhaseOne make six;
        // a seventh would mean the tick is still being listened to.
        EXPECT_EQ(listener.m_events.size(), 6u);
    }

    // A quit that is waiting for readiness belongs to the activation it began in. Deactivating
    // drops it, and after a new activation a request starts again from the first question.
    TEST_F(UIFrameworkTest, ADeactivatedFrameworkDropsTheQuitItWasWaitingOnAndQuitsAgainOnceBack)
    {
        QuitListener listener;
        listener.m_readyAfter = 1;
        FrameworkMessagesBus::Broadcast(&FrameworkMessages::UserWantsToQuit);
        TurnEventLoop();
        ASSERT_EQ(listener.m_events, (std::vector<std::string>{ "CheckOkayToQuit", "Save", "IsReadyToQuit" }));

        m_framework.Deactivate();
        listener.m_events.clear();
        // The listener would answer "ready" by now, so a framework still on the tick bus would go
        // straight to the first quit phase here.
        VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
        EXPECT_TRUE(listener.m_events.empty()) << "a deactivated framework went on quitting the tool: " << ::testing::PrintToString(listener.m_events);

        m_framework.Activate();
        listener.m_events.clear();
        listener.m_readyAfter = 0;
        FrameworkMessagesBus::Broadcast(&FrameworkMessages::UserWantsToQuit);
        TurnEventLoop();
        EXPECT_EQ(listener.m_events, (std::vector<std::string>{ "CheckOkayToQuit", "Save", "IsReadyToQuit", "OnQuitPhaseOne" }));
    }

    TEST_F(UIFrameworkTest, AQuitAskedForAgainEndsTheToolOnce)
    {
        // The quit phases tear the tool down: a second request must not run them again, nor ask the
        // torn-down handlers anything.
        m_framework.Deactivate();
        struct Case { const char* what; int readyAfter; };
        // Every case brings up a Framework of its own, so that a quit finished in one case cannot
        // colour the next.
        for (const Case& c : { Case{ "twice in one turn", 0 }, Case{ "again while waiting for readiness", 1 } })
        {
            Framework framework;
            framework.Init();
            framework.Activate();
            QuitListener listener;
            listener.m_readyAfter = c.readyAfter;
            FrameworkMessagesBus::Broadcast(&FrameworkMessages::UserWantsToQuit);
            // In the first case both requests are queued before the loop turns. In the second the
            // loop turns in between, so the repeated request meets a quit that is already waiting.
            if (c.readyAfter == 0)
            {
                FrameworkMessagesBus::Broadcast(&FrameworkMessages::UserWantsToQuit);
            }
            TurnEventLoop();
            if (c.readyAfter > 0)
            {
                FrameworkMessagesBus::Broadcast(&FrameworkMessages::UserWantsToQuit);
                TurnEventLoop();
            }
            // For the case with readyAfter at 1 this tick brings the second question, which is
            // answered with yes. The request after it then arrives when the tool has already
            // ended.
            VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
            FrameworkMessagesBus::Broadcast(&FrameworkMessages::UserWantsToQuit);
            TurnEventLoop();
            EXPECT_EQ(std::count(listener.m_events.begin(), listener.m_events.end(), "OnQuitPhaseOne"), 1) << c.what;
            ASSERT_FALSE(listener.m_events.empty()) << c.what;
            // As OnQuitPhaseOne is the last entry, neither the extra tick nor the late request led
            // to another question.
            EXPECT_EQ(listener.m_events.back(), "OnQuitPhaseOne") << c.what << ": nothing is asked once the quit is certain";
            framework.Deactivate();
        }
    }

    TEST_F(UIFrameworkTest, AQuitAskedForAgainBeforeTheFirstEndsAsksOnce)
    {
        // A second quit (a second click, a second window's close) while the first is being agreed to or waits for
        // readiness is the same quit: the user is asked once and the settings are saved once. A quit that was
        // refused asks again.
        m_framework.Deactivate();
        // The asked column is the expected number of CheckOkayToQuit calls: one for a repeated
        // quit, two when the first was refused and the second is a quit in its own right.
        struct Case
        {
            const char* what;
            bool againWhileAsked;
            int readyAfter;
            bool refuseFirst;
            int asked;
        };
        const Case cases[] = {
            { "again while the first is being agreed to", true, 0, false, 1 },
            { "again while the first waits for readiness", false, 2, false, 1 },
            { "again after the first was refused", false, 0, true, 2 },
        };
        // Asks and turns the loop in one step. Called from m_whileAsked it turns the loop inside
        // the question, so the second request is handled while the first is still being answered.
        const auto quit = [this]
        {
            FrameworkMessagesBus::Broadcast(&FrameworkMessages::UserWantsToQuit);
            TurnEventLoop();
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            Framework framework;
            framework.Init();
            framework.Activate();
            QuitListener listener;
            listener.m_readyAfter = c.readyAfter;
            listener.m_okayToQuit = !c.refuseFirst;
            // Taken down by std::exchange before the nested quit starts, so a question asked again
            // during it could not recurse without end.
            bool again = c.againWhileAsked;
            // The question's own event loop runs the second request, as a modal question would.
            listener.m_whileAsked = [&again, &quit] { if (std::exchange(again, false)) { quit(); } };
            quit();
            // The second request of the other two cases. The listener agrees from here on, so the
            // quit that was refused before can now go through.
            if (!c.againWhileAsked)
            {
                listener.m_okayToQuit = true;
                quit();
            }
            // With readyAfter at 2, the first turn uses up one refusal, the first tick the second,
            // and the second tick gets a yes. The third tick is there to catch anything done
            // twice.
            for (int tick = 0; tick < 3; ++tick)
            {
                VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
            }
            const auto count = [&listener](const char* event) { return std::count(listener.m_events.begin(), listener.m_events.end(), event); };
            EXPECT_EQ(count("CheckOkayToQuit"), c.asked) << ::testing::PrintToString(listener.m_events);
            // Holds for the refused case too, because a veto comes before the save.
            EXPECT_EQ(count("Save"), 1);
            EXPECT_EQ(count("OnQuitPhaseOne"), 1);
            framework.Deactivate();
        }
    }

    // The census decides between closing a window and quitting. Two replies mean another window
    // remains, so CloseMainWindow goes out; a single reply means the last one is closing, and the
    // quit questions start instead.
    TEST_F(UIFrameworkTest, ClosingOneOfTwoWindowsKeepsTheToolClosingTheLastQuits)
    {
        QuitListener listener;
        // The veto keeps the second half from running to the end: CheckOkayToQuit alone shows that
        // the quit protocol was entered.
        listener.m_okayToQuit = false;
        listener.m_openWindows = 2;
        const VQ::Uuid window = VQ::Uuid::CreateString("{7B1C1D38-1E3B-4C58-9C35-2E6A9F2B7A01}");
        FrameworkMessagesBus::Broadcast(&FrameworkMessages::RequestMainWindowClose, window);
        TurnEventLoop();
        EXPECT_EQ(listener.m_events, std::vector<std::string>{ "CloseMainWindow" });

        listener.m_events.clear();
        listener.m_openWindows = 1;
        FrameworkMessagesBus::Broadcast(&FrameworkMessages::RequestMainWindowClose, window);
        TurnEventLoop();
        EXPECT_EQ(listener.m_events, std::vector<std::string>{ "CheckOkayToQuit" });
    }

    // A description added later is put in front, so the one named "Second" leads the list.
    TEST_F(UIFrameworkTest, MainWindowsAreListedNewestFirstAndShownByTheirId)
    {
        QuitListener listener;
        MainWindowDescription first;
        first.m_name = "First";
        MainWindowDescription second;
        second.m_name = "Second";
        FrameworkMessagesBus::Broadcast(&FrameworkMessages::AddComponentInfo, first);
        FrameworkMessagesBus::Broadcast(&FrameworkMessages::AddComponentInfo, second);
        VQStd::list<MainWindowDescription> windows;
        m_framework.GetComponentsInfo(windows);
        ASSERT_EQ(windows.size(), 2u);
        EXPECT_EQ(windows.front().m_name, "Second");

        QAction action;
        // The action carries the window's id as text in its data; the framework reads it back and
        // passes it on as an id through ShowMainWindow.
        action.setData(QStringLiteral("{7B1C1D38-1E3B-4C58-9C35-2E6A9F2B7A01}"));
        m_framework.OnShowWindowTriggered(&action);
        EXPECT_EQ(listener.m_shown, VQ::Uuid::CreateString("{7B1C1D38-1E3B-4C58-9C35-2E6A9F2B7A01}"));
    }

    TEST_F(UIFrameworkTest, ARunAskedForWhileRunningOrAfterTheQuitLeavesAToolThatQuits)
    {
        // A second Run is the same run: the quit asked for afterwards still ends the loop that is running, and a
        // run after the tool has quit does not start a loop that no quit can end.
        m_framework.Deactivate();
        // This broadcast blocks while the framework's event loop runs, so whatever ends the loop
        // has to be scheduled before the call.
        const auto run = [] { LegacyFramework::CoreMessagesBus::Broadcast(&LegacyFramework::CoreMessages::Run); };
        const auto quit = [] { FrameworkMessagesBus::Broadcast(&FrameworkMessages::UserWantsToQuit); };
        for (const bool nested : { true, false })
        {
            SCOPED_TRACE(nested ? "Run from inside the running loop" : "Run again after the tool quit");
            Framework framework;
            framework.Init();
            framework.Activate();
            QuitListener listener;
            bool forcedOut = false;
            // Ends a loop that the quit protocol failed to end, so that the failure is seen rather than hung on.
            QTimer safety;
            safety.setSingleShot(true);
            // Fires only if the quit failed to end the loop within the time set. The flag, not the
            // exit code, tells the test which of the two ended it.
            QObject::connect(&safety, &QTimer::timeout, [&forcedOut] { forcedOut = true; QCoreApplication::exit(1); });

            // Runs as soon as the loop turns. In the nested case the second Run has to return at
            // once, because the quit that follows it in the same function ends the outer loop.
            QTimer::singleShot(0, [&] { if (nested) { run(); } quit(); });
            safety.start(3000);
            run();
            safety.stop();
            EXPECT_FALSE(forcedOut) << "the first run's loop did not end on the quit";
            if (!nested)
            {
                // The quit is scheduled even though the tool is over: should Run start a loop
                // after all, it gets a fair chance to end before the safety timer reports it.
                QTimer::singleShot(0, quit);
                safety.start(3000);
                run();
                safety.stop();
                EXPECT_FALSE(forcedOut) << "a run after the quit started a loop no quit ends";
            }
            // One for the whole life of the framework, including the quit asked for after the tool
            // had already ended.
            EXPECT_EQ(std::count(listener.m_events.begin(), listener.m_events.end(), "OnQuitPhaseOne"), 1);
            framework.Deactivate();
        }
    }

    //! A running ticker whose ticks are counted on the main thread; stopped, drained and freed at the end.
    struct CountedTicker
    {
        CountedTicker()
            : m_ticker(QTickBusTicker::SpinUp())
        {
            // Queued to the application object, so the counting runs on the main thread and
            // m_ticks needs no lock, although the ticker works on a thread of its own. It also
            // means that nothing is counted unless the main thread handles events.
            QObject::connect(m_ticker, &QTickBusTicker::doTick, QCoreApplication::instance(), [this] { ++m_ticks; }, Qt::QueuedConnection);
        }
        // The connected function refers to this object, so the ticks still queued are delivered in
        // Stop, before the ticker is deleted and the counter disappears.
        ~CountedTicker()
        {
            Stop();
            delete m_ticker;
        }
        // A copy would delete the same ticker a second time, and the connected function would go
        // on counting in the first object.
        CountedTicker(const CountedTicker&) = delete;
        CountedTicker& operator=(const CountedTicker&) = delete;

        //! Cancels the ticker; the ticks still queued reach the counter while it exists.
        void Stop()
        {
            // A test may stop the ticker itself to look at the count; the destructor's call then
            // does nothing.
            if (!m_stopped)
            {
                // Cancelled first and drained second. The other way round, a tick emitted in
                // between would stay in the queue.
                m_ticker->cancel();
                QCoreApplication::processEvents();
                m_stopped = true;
            }
        }
        //! Runs the main thread's events until the count is reached or five seconds pass.
        void WaitFor(int count) const
        {
            QElapsedTimer clock;
            clock.start();
            while (m_ticks < count && clock.elapsed() < 5000)
            {
                // Waits while handling events; a plain sleep would leave the queued ticks
                // undelivered and the count unchanged until the time ran out.
                QTest::qWait(5);
            }
        }

        QTickBusTicker* m_ticker;
        int m_ticks = 0;
        bool m_stopped = false;
    };

    // Checks the pace from below, because a loaded machine may tick more slowly but must not tick
    // faster.
    TEST(QTickBusTickerTest, TicksAboutEveryTenMillisecondsUntilCancelled)
    {
        VqTest::EditorApplication();
        CountedTicker counted;
        QElapsedTimer clock;
        clock.start();
        counted.WaitFor(5);
        EXPECT_GE(counted.m_ticks, 5);
        // Five ticks at ten milliseconds take about 50. The bound of 40 allows for the first
        // interval having begun before the clock was started.
        EXPECT_GE(clock.elapsed(), 40);
        counted.Stop();
        const int afterCancel = counted.m_ticks;
        // Long enough for about five more ticks if the ticker were still running.
        QTest::qWait(50);
        EXPECT_EQ(counted.m_ticks, afterCancel);
    }

    TEST(QTickBusTickerTest, AReceiverBusyForAWhileGetsOneTickNotTheBacklog)
    {
        VqTest::EditorApplication();
        CountedTicker counted;
        // Makes sure the ticker is up before the main thread goes quiet; otherwise a small count
        // afterwards could simply mean a late start.
        counted.WaitFor(1);
        ASSERT_GE(counted.m_ticks, 1);

        QThread::msleep(300); // the main thread is busy: some thirty ticks' worth
        const int before = counted.m_ticks;
        QCoreApplication::processEvents();
        // One tick may be waiting, and another may be emitted while that one is being handled, so
        // two are accepted where a backlog would bring about thirty.
        EXPECT_LE(counted.m_ticks - before, 2);

        // Ticking goes on at its pace afterwards.
        const int after = counted.m_ticks;
        counted.WaitFor(after + 3);
        EXPECT_GE(counted.m_ticks, after + 3);
    }

    TEST(QTickBusTickerTest, ATickerDeletedWhileTickingOrCancelledTwiceLeavesNoThreadBehind)
    {
        VqTest::EditorApplication();
        // Zero deletes a ticker in full swing, one is the ordinary order, and two checks that a
        // repeated cancel neither blocks nor upsets the delete.
        for (const int cancels : { 0, 1, 2 })
        {
            SCOPED_TRACE(std::to_string(cancels) + " cancels before the delete");
            int ticks = 0;
            QTickBusTicker* ticker = QTickBusTicker::SpinUp();
            // Fetched while the ticker exists. The guarded pointer turns null when the thread
            // object is destroyed, so the thread's end can be observed without touching freed
            // memory.
            const QPointer<QThread> thread = ticker->thread();
            ASSERT_NE(thread.data(), QThread::currentThread());
            QObject::connect(ticker, &QTickBusTicker::doTick, QCoreApplication::instance(), [&ticks] { ++ticks; }, Qt::QueuedConnection);
            QElapsedTimer clock;
            clock.start();
            while (ticks == 0 && clock.elapsed() < 5000)
            {
                QTest::qWait(5);
            }
            // Proves the thread is really at work, so that the delete below is tried on a live
            // ticker and not on one that has yet to start.
            ASSERT_GT(ticks, 0);
            for (int i = 0; i < cancels; ++i)
            {
                ticker->cancel();
            }
            delete ticker;
            // Checked without handling events first: the delete itself has to wait for the thread
            // and remove it, not leave that to a later turn of the loop.
            EXPECT_TRUE(thread.isNull()) << "the ticker's thread outlived it" << (thread && thread->isRunning() ? ", still running" : "");
            QCoreApplication::processEvents(); // ticks emitted before the delete are still delivered
            const int afterDelete = ticks;
            QTest::qWait(30);
            EXPECT_EQ(ticks, afterDelete) << "a deleted ticker still ticks";
        }
    }

    // Sends three messages, of which one comes out. The accessibility warning and the
    // informational message are dropped, and the critical one arrives as a warning that carries
    // its place in the source.
    TEST(VQQtApplicationTest, QtMessagesReachTheTraceByTheirKind)
    {
        VqTest::RecordingTrace trace;
        const QMessageLogContext context("file.cpp", 12, "Function", "category");
        myMessageOutput(QtWarningMsg, context, QStringLiteral("Cannot create accessible child interface"));
        myMessageOutput(QtInfoMsg, context, QStringLiteral("informational"));
        myMessageOutput(QtCriticalMsg, context, QStringLiteral("broken"));
        EXPECT_TRUE(trace.Printfs().empty());
        // File, line and function are taken from the context above, in the form (file.cpp:12,
        // Function).
        EXPECT_EQ(trace.Warnings(), std::vector<std::string>{ "Qt-Error: Qt-Critical: broken (file.cpp:12, Function)\n" });

        VQQtApplicationStyle style;
        EXPECT_EQ(style.styleHint(QStyle::SH_TabBar_Alignment), int(Qt::AlignLeft));
    }

    // ---- hotkeys ------------------------------------------------------------------------------

    constexpr VQ::u32 SaveKey = 0x1001;
    constexpr VQ::u32 GlobalKey = 0x1002;
    constexpr VQ::u32 OtherGroupKey = 0x1003;
    // Shares conflict group 1 with SaveKey although its category is "Edit": conflicts go by the
    // group number, while the page sorts by category.
    constexpr VQ::u32 SameGroupKey = 0x1004;

    // Adds four hotkeys, one bound action and an open preferences page. The page works on copies,
    // so tests see two sets of keys: Item and Key read the page, FindHotkey reads the live
    // registry.
    class HotkeyTest : public UIFrameworkTest
    {
    protected:
        void SetUp() override
        {
            UIFrameworkTest::SetUp();
            // The number after the category is the conflict group. Save and Print share group 1,
            // the global key has group 2 and Open has group 3, so each rule about conflicts finds
            // a pair to be tried on.
            Register(HotkeyDescription(SaveKey, "Ctrl+S", "Save", "File", 1, HotkeyDescription::WindowScope));
            Register(HotkeyDescription(GlobalKey, "Ctrl+G", "Global thing", "System", 2, HotkeyDescription::ApplicationScope));
            Register(HotkeyDescription(OtherGroupKey, "Ctrl+O", "Open", "File", 3, HotkeyDescription::WidgetScope));
            Register(HotkeyDescription(SameGroupKey, "Ctrl+P", "Print", "Edit", 1, HotkeyDescription::WindowScope));
            m_saveAction = std::make_unique<QAction>(QStringLiteral("Save"));
            m_tabs = std::make_unique<QTabWidget>();
            // Bound before the page opens, so that the action is already among the hotkey's bound
            // ones when accepting the page hands out new keys.
            FrameworkMessagesBus::Broadcast(&FrameworkMessages::RegisterActionToHotkey, SaveKey, m_saveAction.get());
            m_framework.PreferencesOpening(m_tabs.get());
            // Valid until the page closes. A test that closes and reopens the page has to fetch it
            // again before using Item or Key.
            m_model = m_framework.GetPreferencesModel();
        }
        // Closes the page while its tab widget still exists, then releases the widgets, and
        // deactivates the framework last. Tests that closed the page themselves rely on the
        // rejection being harmless a second time.
        void TearDown() override
        {
            m_framework.PreferencesRejected();
            m_tabs.reset();
            m_saveAction.reset();
            UIFrameworkTest::TearDown();
        }

        void Register(const HotkeyDescription& desc) { FrameworkMessagesBus::Broadcast(&FrameworkMessages::RegisterHotkey, desc); }

        // Searches the rows, since their order depends on the sorting. Gives null for an id that
        // is not on the page; Key does not check for that, so it may be asked only about
        // registered hotkeys.
        VQPreferencesItem* Item(VQ::u32 id) const
        {
            for (int row = 0; row < m_model->rowCount(); ++row)
            {
                if (m_model->itemAtIndex(row)->m_hotkey.m_desc.m_hotkeyId == id)
                {
                    return m_model->itemAtIndex(row);
                }
            }
            return nullptr;
        }
        std::string Key(VQ::u32 id) const { return Item(id)->m_hotkey.m_desc.m_currentKey.c_str(); }

        //! Applies the key with the user pressing the given button on any question.
        bool Apply(VQ::u32 id, const char* key, QMessageBox::StandardButton answer, QString* question = nullptr)
        {
            bool asked = false;
            // Set up before the key is applied, because the call below blocks for as long as the
            // question is open.
            VqTest::AnswerNextModal(
                [&asked, question, answer](QWidget* window)
                {
                    auto* box = qobject_cast<QMessageBox*>(window);
                    asked = box != nullptr;
                    if (box)
                    {
                        if (question)
                        {
                            *question = box->text();
                        }
                        box->button(answer)->click();
                    }
                },
                20);
            const bool applied = m_model->SafeApplyKeyToItem(QKeySequence(QString::fromLatin1(key)), Item(id));
            // Gives the waiting answer time to run while the local flag it refers to still exists.
            QTest::qWait(250);
            // Passing a string for the question is also the statement that one is expected;
            // without it, a question that appears fails the test.
            EXPECT_EQ(asked, question != nullptr) << key;
            return applied;
        }

        // Made in SetUp: widgets need the application, which the host makes on first use.
        std::unique_ptr<QTabWidget> m_tabs;
        std::unique_ptr<QAction> m_saveAction;
        VQPreferencesDataModel* m_model = nullptr;
    };

    // Covers the life of the registry: the first description of an id wins, and actions are added,
    // refused when repeated, dropped when destroyed and removed on request.
    TEST_F(HotkeyTest, TheRegistryKeepsTheFirstDescriptionAndGivesActionsTheirKey)
    {
        Register(HotkeyDescription(SaveKey, "Ctrl+Q", "Not save", "File", 1, HotkeyDescription::WindowScope));
        ASSERT_NE(m_framework.FindHotkey(SaveKey), nullptr);
        EXPECT_EQ(m_framework.FindHotkey(SaveKey)->m_desc.m_description, "Save");
        EXPECT_EQ(m_saveAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));

        FrameworkMessagesBus::Broadcast(&FrameworkMessages::RegisterActionToHotkey, SaveKey, m_saveAction.get());
        // An id that was never registered: the action is turned away with a warning and keeps the
        // binding it already has.
        FrameworkMessagesBus::Broadcast(&FrameworkMessages::RegisterActionToHotkey, 0xDEADu, m_saveAction.get());
        EXPECT_TRUE(m_trace.Saw("You may not register the same action twice"));
        EXPECT_TRUE(m_trace.Saw("Hotkey not found in register - call RegisterHotkey first!"));

        {
            QAction shortLived;
            FrameworkMessagesBus::Broadcast(&FrameworkMessages::RegisterActionToHotkey, SaveKey, &shortLived);
            // The saved action and the short-lived one. The repeated registration above added
            // nothing.
            EXPECT_EQ(m_framework.FindHotkey(SaveKey)->m_actionsBound.size(), 2u);
        }
        EXPECT_EQ(m_framework.FindHotkey(SaveKey)->m_actionsBound.size(), 1u) << "a destroyed action leaves the registry";
        FrameworkMessagesBus::Broadcast(&FrameworkMessages::UnregisterActionFromHotkey, m_saveAction.get());
        EXPECT_TRUE(m_framework.FindHotkey(SaveKey)->m_actionsBound.empty());
        EXPECT_EQ(m_saveAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+S"))) << "the action keeps its shortcut";
    }

    TEST_F(HotkeyTest, ThePageListsEveryHotkeyGroupedByCategory)
    {
        ASSERT_EQ(m_tabs->count(), 1);
        EXPECT_EQ(m_tabs->tabText(0), QStringLiteral("Hotkeys"));
        EXPECT_EQ(m_tabs->widget(0), m_framework.GetPreferencesView());
        ASSERT_EQ(m_model->rowCount(), 4);
        EXPECT_EQ(m_model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Current Hotkey"));
        EXPECT_FALSE(m_model->data(m_model->index(0, 0), Qt::ToolTipRole).isValid());
        std::vector<std::string> categories;
        for (int row = 0; row < m_model->rowCount(); ++row)
        {
            categories.push_back(m_model->data(m_model->index(row, 0)).toString().toStdString());
        }
        // Both "File" rows sit together whatever order the registry gave them in.
        const auto first = std::find(categories.begin(), categories.end(), "File");
        // Stops here if the category is missing, since the lines below look at the entry after it.
        ASSERT_NE(first, categories.end());
        ASSERT_NE(first + 1, categories.end());
        EXPECT_EQ(*(first + 1), "File");
        EXPECT_EQ(m_framework.GetPreferencesView()->columnWidth(1), 150);
    }

    TEST_F(HotkeyTest, ConflictRulesAskOnlyWhereTheKeyIsTaken)
    {
        // Another conflict group, neither application-wide: both keep the key, no question.
        EXPECT_TRUE(Apply(SameGroupKey, "Ctrl+O", QMessageBox::Ok));
        EXPECT_EQ(Key(SameGroupKey), "Ctrl+O");
        EXPECT_EQ(Key(OtherGroupKey), "Ctrl+O");

        // The same group asks; Cancel leaves both keys.
        QString question;
        // Both Print and Open hold Ctrl+O by now. Print is in Save's group 1 and causes the
        // question; Open in group 3 would not.
        EXPECT_FALSE(Apply(SaveKey, "Ctrl+O", QMessageBox::Cancel, &question));
        EXPECT_EQ(question, QStringLiteral("Replace an existing hotkey?"));
        EXPECT_EQ(Key(SaveKey), "Ctrl+S");
        EXPECT_EQ(Key(SameGroupKey), "Ctrl+O");

        // An application-wide key is taken only after OK, and its holder loses it; letter case does not matter.
        Item(GlobalKey)->m_hotkey.m_desc.m_currentKey = "ctrl+g";
        // The stored key is "ctrl+g" and the one applied is "Ctrl+G", so the conflict is found
        // only if the comparison ignores case.
        EXPECT_TRUE(Apply(SaveKey, "Ctrl+G", QMessageBox::Ok, &question));
        EXPECT_EQ(question, QStringLiteral("Override a System global hotkey?"));
        EXPECT_EQ(Key(SaveKey), "Ctrl+G");
        EXPECT_EQ(Key(GlobalKey), "");
        EXPECT_EQ(m_saveAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+S"))) << "nothing is live before acceptance";
    }

    // A hotkey without a key holds none: clearing another one's key takes nothing from it and asks nothing.
    TEST_F(HotkeyTest, HotkeysWithoutAKeyDoNotShareOne)
    {
        // Tried against both kinds of conflict, because an empty key compared as an ordinary one
        // would match in the same group as well as application-wide.
        for (const VQ::u32 unbound : { SameGroupKey, GlobalKey })
        {
            SCOPED_TRACE(unbound == GlobalKey ? "application-wide" : "same group");
            Item(unbound)->m_hotkey.m_desc.m_currentKey.clear();
            // The pass before cleared this key, so it is put back to give the clearing something
            // to do.
            Item(SaveKey)->m_hotkey.m_desc.m_currentKey = "Ctrl+S";
            EXPECT_TRUE(Apply(SaveKey, "", QMessageBox::Cancel));
            EXPECT_EQ(Key(SaveKey), "");
            EXPECT_EQ(Key(unbound), "");
        }
    }

    // Taking a key is all or nothing: holders the user has already agreed to strip must keep it
    // when a later question is cancelled.
    TEST_F(HotkeyTest, CancelOnALaterConflictKeepsTheKeysOfTheEarlierOnes)
    {
        // Two hotkeys hold the key; the user agrees to take it from the first and then cancels at the second.
        Item(SameGroupKey)->m_hotkey.m_desc.m_currentKey = "Ctrl+G";
        int asked = 0;
        VqTest::AnswerNextModal(
            [&asked](QWidget* first)
            {
                ++asked;
                // The answer to the second question is set up before the first is clicked, because
                // that click lets the page move on and open the second.
                VqTest::AnswerNextModal(
                    [&asked](QWidget* second)
                    {
                        ++asked;
                        qobject_cast<QMessageBox*>(second)->button(QMessageBox::Cancel)->click();
                    },
                    20);
                qobject_cast<QMessageBox*>(first)->button(QMessageBox::Ok)->click();
            },
            20);
        EXPECT_FALSE(m_model->SafeApplyKeyToItem(QKeySequence(QStringLiteral("Ctrl+G")), Item(SaveKey)));
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(Key(SaveKey), "Ctrl+S");
        EXPECT_EQ(Key(GlobalKey), "Ctrl+G");
        EXPECT_EQ(Key(SameGroupKey), "Ctrl+G");
    }

    TEST_F(HotkeyTest, EachRowIsAnnouncedOnlyOnceEveryKeyHasMoved)
    {
        // Two holders lose Ctrl+G to Save: a listener of the rows hears of the change complete, and one that
        // closes the page at the first news leaves the rest unwritten and unannounced.
        for (const bool closeAtFirstNews : { false, true })
        {
            SCOPED_TRACE(closeAtFirstNews ? "the listener closes the page" : "the listener reads the rows");
            // Set afresh for each pass, as the pass before has moved Ctrl+G from both holders to
            // Save.
            Item(GlobalKey)->m_hotkey.m_desc.m_currentKey = "Ctrl+G";
            Item(SameGroupKey)->m_hotkey.m_desc.m_currentKey = "Ctrl+G";
            Item(SaveKey)->m_hotkey.m_desc.m_currentKey = "Ctrl+S";
            // Two holders mean two questions; both are answered with OK, so this time the change
            // goes through.
            VqTest::AnswerNextModal(
                [](QWidget* first)
                {
                    VqTest::AnswerNextModal(
                        [](QWidget* second) { qobject_cast<QMessageBox*>(second)->button(QMessageBox::Ok)->click(); }, 20);
                    qobject_cast<QMessageBox*>(first)->button(QMessageBox::Ok)->click();
                },
                20);
            std::vector<std::string> heard;
            // Being the context of the connection, this object ends it when the pass is over, so
            // the listeners do not add up.
            const QObject listener;
            QObject::connect(m_model, &QAbstractItemModel::dataChanged, &listener,
                [&, closeAtFirstNews]()
                {
                    // Joins the three keys as the page shows them at that moment. The finished
                    // change reads "Ctrl+G||": Save has the key and the other two are empty. A
                    // half-finished one would still show a second Ctrl+G.
                    heard.push_back(Key(SaveKey) + "|" + Key(GlobalKey) + "|" + Key(SameGroupKey));
                    if (closeAtFirstNews)
                    {
                        // Closes the page from inside its own signal, with the applying call still
                        // on the stack. This pass has to come last, because Item and Key have no
                        // valid model afterwards.
                        m_framework.PreferencesRejected();
                    }
                });
            EXPECT_TRUE(m_model->SafeApplyKeyToItem(QKeySequence(QStringLiteral("Ctrl+G")), Item(SaveKey)));
            QTest::qWait(50);
            // Three rows change and each is announced once; after the page has closed, the first
            // announcement has to remain the only one.
            const std::vector<std::string> whole(closeAtFirstNews ? 1 : 3, "Ctrl+G||");
            EXPECT_EQ(heard, whole);
            if (closeAtFirstNews)
            {
                EXPECT_EQ(m_framework.GetPreferencesModel(), nullptr);
                EXPECT_EQ(m_framework.FindHotkey(SaveKey)->m_desc.m_currentKey, "Ctrl+S") << "nothing is live before acceptance";
            }
        }
    }

    TEST_F(HotkeyTest, AcceptingAppliesTheCopiesRejectingDropsThem)
    {
        // Changes the page's copy alone; the rejection that follows discards it together with the
        // page.
        Item(SaveKey)->SetCurrentKey(QKeySequence(QStringLiteral("Ctrl+Shift+S")));
        m_framework.PreferencesRejected();
        EXPECT_EQ(m_saveAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        EXPECT_EQ(m_framework.FindHotkey(SaveKey)->m_desc.m_currentKey, "Ctrl+S");
        EXPECT_EQ(m_framework.GetPreferencesView(), nullptr);

        m_framework.PreferencesOpening(m_tabs.get());
        m_model = m_framework.GetPreferencesModel();
        Item(SaveKey)->SetCurrentKey(QKeySequence(QStringLiteral("Ctrl+Shift+S")));
        {
            // Destroyed while the page is open: accepting must not bring it back.
            QAction shortLived;
            FrameworkMessagesBus::Broadcast(&FrameworkMessages::RegisterActionToHotkey, SaveKey, &shortLived);
        }
        m_framework.PreferencesAccepted();
        EXPECT_EQ(m_saveAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
        // The scope given at registration reaches the action along with the key: WindowScope
        // becomes Qt::WindowShortcut.
        EXPECT_EQ(m_saveAction->shortcutContext(), Qt::WindowShortcut);
        EXPECT_EQ(m_framework.FindHotkey(SaveKey)->m_actionsBound.size(), 1u);
        EXPECT_EQ(m_framework.GetPreferencesModel(), nullptr);
    }

    // Going back to the defaults happens on the open page and has to be announced as one range
    // over all rows, since any of them may have changed.
    TEST_F(HotkeyTest, RevertingRestoresDefaultsAndRefreshesEveryRow)
    {
        Item(SaveKey)->ClearCurrentKey();
        Item(SameGroupKey)->ClearCurrentKey();
        QModelIndex topLeft;
        QModelIndex bottomRight;
        QObject::connect(m_model, &QAbstractItemModel::dataChanged,
            [&](const QModelIndex& from, const QModelIndex& to)
            {
                topLeft = from;
                bottomRight = to;
            });
        m_framework.PreferencesRevertToDefault();
        EXPECT_EQ(Key(SaveKey), "Ctrl+S");
        EXPECT_EQ(Key(SameGroupKey), "Ctrl+P");
        EXPECT_EQ(topLeft.row(), 0);
        EXPECT_EQ(topLeft.column(), 0);
        EXPECT_EQ(bottomRight.row(), m_model->rowCount() - 1);
        // Columns count from zero, so the range covers three of them.
        EXPECT_EQ(bottomRight.column(), 2);
    }

    // Each way of closing is triggered while the page waits for the answer to its own question.
    // The applying call then returns into a page that is gone, and has to notice that and report
    // false.
    TEST_F(HotkeyTest, ThePageClosingUnderAConflictQuestionAppliesNothingAndFreesNothingTwice)
    {
        struct Case
        {
            const char* m_name;
            std::function<void()> m_close;
        };
        const Case cases[] = {
            { "rejected", [this] { m_framework.PreferencesRejected(); } },
            { "accepted", [this] { m_framework.PreferencesAccepted(); } },
            { "the dialog's tabs destroyed", [this] { m_tabs.reset(); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // Turns null when the page is destroyed, which shows that the page was really deleted
            // and not just forgotten by the framework.
            QPointer<QWidget> page = m_framework.GetPreferencesView();
            bool asked = false;
            VqTest::AnswerNextModal(
                [&](QWidget* window)
                {
                    asked = qobject_cast<QMessageBox*>(window) != nullptr;
                    c.m_close();
                },
                20);
            // Ctrl+P belongs to another item of the same group: the page asks before taking it.
            EXPECT_FALSE(m_model->SafeApplyKeyToItem(QKeySequence(QStringLiteral("Ctrl+P")), Item(SaveKey)));
            QTest::qWait(50);
            EXPECT_TRUE(asked);
            EXPECT_TRUE(page.isNull());
            EXPECT_EQ(m_framework.GetPreferencesView(), nullptr);
            EXPECT_EQ(m_framework.GetPreferencesModel(), nullptr);
            // Holds for the accepted case as well: the question was never answered with OK, so the
            // copy that was accepted still carried the old keys.
            EXPECT_EQ(m_framework.FindHotkey(SaveKey)->m_desc.m_currentKey, "Ctrl+S");
            EXPECT_EQ(m_framework.FindHotkey(SameGroupKey)->m_desc.m_currentKey, "Ctrl+P");

            m_framework.PreferencesRejected(); // the page is gone already: nothing is deleted again
            // The third case destroyed the tab widget, so a new one is needed before the page can
            // be opened for the next case and for TearDown.
            if (!m_tabs)
            {
                m_tabs = std::make_unique<QTabWidget>();
            }
            m_framework.PreferencesOpening(m_tabs.get());
            m_model = m_framework.GetPreferencesModel();
            ASSERT_NE(m_model, nullptr);
        }
    }

    TEST_F(HotkeyTest, ADialogDestroyedBeforeItsPageClosesLeavesAPageThatOpensAgain)
    {
        Item(SaveKey)->SetCurrentKey(QKeySequence(QStringLiteral("Ctrl+Shift+S")));
        // The page is a child of the tab widget and goes with it, without the framework having
        // been told that the dialog is closing.
        m_tabs.reset();
        EXPECT_EQ(m_framework.GetPreferencesView(), nullptr);
        EXPECT_EQ(m_framework.GetPreferencesModel(), nullptr);
        // Both calls arrive with no page open and must leave the registry alone, so the pending
        // Ctrl+Shift+S is lost.
        m_framework.PreferencesRevertToDefault();
        m_framework.PreferencesAccepted(); // nothing left to apply
        EXPECT_EQ(m_framework.FindHotkey(SaveKey)->m_desc.m_currentKey, "Ctrl+S");
        EXPECT_EQ(m_saveAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));

        m_tabs = std::make_unique<QTabWidget>();
        m_framework.PreferencesOpening(m_tabs.get());
        m_model = m_framework.GetPreferencesModel();
        ASSERT_NE(m_model, nullptr);
        EXPECT_EQ(m_model->rowCount(), 4);
        EXPECT_EQ(m_tabs->count(), 1);
    }

    TEST(MainWindowSavedStateTest, TheWindowStateIsStoredInChunksAndPutTogetherAgain)
    {
        // A size that is not a multiple of the chunk length: 4500 bytes become chunks of 2000,
        // 2000 and 500.
        VQStd::vector<VQ::u8> state(4500);
        for (size_t i = 0; i < state.size(); ++i)
        {
            // Keeps the low byte of the product, so the pattern repeats every 256 bytes. As 2000
            // is no multiple of that, the chunks start differently, the first with 0 and the
            // second with 176, and swapped chunks would be noticed.
            state[i] = static_cast<VQ::u8>(i * 7);
        }
        MainWindowSavedState saved;
        saved.Init(state, { 1, 2, 3 });
        ASSERT_EQ(saved.m_serializableWindowState.size(), 3u);
        EXPECT_EQ(saved.m_serializableWindowState[0].size(), 2000u);
        EXPECT_EQ(saved.m_serializableWindowState[2].size(), 500u);
        EXPECT_EQ(saved.GetWindowState(), state);
        EXPECT_EQ(saved.m_windowGeometry, (VQStd::vector<VQ::u8>{ 1, 2, 3 }));

        // An empty state gives no chunk at all rather than one empty chunk, and a second Init
        // replaces what the first stored instead of adding to it.
        saved.Init({}, {});
        EXPECT_TRUE(saved.m_serializableWindowState.empty());
        EXPECT_TRUE(saved.GetWindowState().empty());
    }
} // namespace
