/*
 * Drives a log tab, and the panel that holds such tabs, through the trace bus and checks which
 * rows reach the tab's table model. A line travels in two steps: a broadcast, from whichever
 * thread, only queues it, and a later drain on the UI thread turns the queued lines into rows. The
 * tests reach the drain either through Tick followed by the Qt event loop, or by calling
 * DrainMessages directly where timing is of no interest. The tick bus and its queue are shared by
 * the whole process, so the fixture turns queuing on before each test and empties the queue after
 * it.
 */
#include <VqToolsFramework/UI/Logging/LogDataModels.h>
#include <VqToolsFramework/UI/Logging/TracePrintFLogPanel.h>

#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>
#include <Editor/WaitForEvents.h>
#include <Support/StressDuration.h>

#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using VqToolsFramework::Logging::LogLine;
    using VqToolsFramework::LogPanel::TabSettings;
    namespace LP = VqToolsFramework::LogPanel;
    using VQ::Debug::TraceMessageBus;
    using VQ::Debug::TraceMessageEvents;

    //! What the main loop does between trace reports: run queued tick calls, then tick.
    void Tick()
    {
        // Queued calls go first because a tab gets onto the tick bus through one of them. Swapped,
        // this round's broadcast would miss a tab that had just asked for a tick, and its lines
        // would wait for the next Tick.
        VQ::SystemTickBus::ExecuteQueuedEvents();
        VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
    }

    // Display text of one column, top row first, so an index into the result is also the model
    // row. Column 3 is the message and column 2 the window name.
    std::vector<std::string> Rows(const LP::VQTracePrintFLogTab& tab, int column = 3)
    {
        std::vector<std::string> rows;
        const QAbstractItemModel& model = *tab.GetModel();
        for (int row = 0; row < model.rowCount(); ++row)
        {
            rows.push_back(model.index(row, column).data().toString().toStdString());
        }
        return rows;
    }

    class TracePrintFLogTabTest : public VqTest::EditorTest
    {
    protected:
        // The tab reconnects through the tick queue, which an application that an earlier test of the
        // program destroyed leaves turned off; a running application has it on.
        void SetUp() override { VQ::SystemTickBus::AllowFunctionQueuing(true); }
        // A tab that a test has destroyed can leave its reconnect call in the queue; cleared here,
        // it cannot run in the first Tick of the next test.
        void TearDown() override { VQ::SystemTickBus::ClearQueuedEvents(); }
    };

    // The burst is 4 * 2500 lines plus "newest", 10001 in all, of which the tab keeps the last
    // 2000.
    TEST_F(TracePrintFLogTabTest, ABurstFromManyThreadsArrivesAsOneBatchAndTheViewFollows)
    {
        LP::VQTracePrintFLogTab tab(nullptr, TabSettings("All", "", ""));
        tab.resize(600, 300);
        ASSERT_TRUE(VqTest::ShowExposed(tab));
        QSignalSpy inserted(tab.GetModel(), &QAbstractItemModel::rowsInserted);

        std::vector<std::thread> producers;
        for (int t = 0; t < 4; ++t)
        {
            producers.emplace_back([t] {
                for (int i = 0; i < 2500; ++i)
                {
                    const std::string message = "thread " + std::to_string(t) + " line " + std::to_string(i);
                    TraceMessageBus::Broadcast(&TraceMessageEvents::OnPrintf, "Build", message.c_str());
                }
            });
        }
        for (std::thread& producer : producers)
        {
            // Joining orders the next broadcast after the other 10000 lines, which is what makes
            // "newest" the last row.
            producer.join();
        }
        TraceMessageBus::Broadcast(&TraceMessageEvents::OnPrintf, "Build", "newest");
        // "newest" was sent from this very thread and is held back like the rest: a broadcast
        // never inserts rows by itself.
        EXPECT_EQ(tab.GetModel()->rowCount(), 0); // nothing reaches the model off the UI thread

        Tick();
        Tick(); // a second tick finds the tab disconnected again: still one timer
        // The tick only starts a timer, so the event loop has to run before the drain happens.
        ASSERT_TRUE(VqTest::WaitForEvents([&] { return tab.GetModel()->rowCount() == 2000; }, std::chrono::milliseconds(2000))) << tab.GetModel()->rowCount();
        // One signal for 2000 rows: they went in as a single range, and the second tick caused no
        // further insertion.
        EXPECT_EQ(inserted.size(), 1);
        EXPECT_EQ(Rows(tab).back(), "newest");
        QTableView* table = tab.GetTableView();
        // A bar at its maximum is not enough if its range lags behind the rows, so the last row,
        // 1999, must also cross the viewport.
        EXPECT_EQ(table->verticalScrollBar()->value(), table->verticalScrollBar()->maximum());
        EXPECT_TRUE(table->viewport()->rect().intersects(table->visualRect(tab.GetModel()->index(1999, 3))));
    }

    // Producers keep writing for the stress duration while the UI thread ticks
    // and drains, each producer holding back while the UI is far behind: every
    // line reaches the model exactly once, and each producer's lines arrive in
    // the order it wrote them.
    TEST_F(TracePrintFLogTabTest, LinesWrittenWhileTheUiDrainsArriveOnceAndInEachWritersOrder)
    {
        LP::VQTracePrintFLogTab tab(nullptr, TabSettings("All", "", ""));
        constexpr int Producers = 4;
        // Well below the 2000 lines the tab keeps, so that no drain drops any.
        constexpr int Behind = 400;
        std::vector<std::string> arrived; // on the UI thread only
        // Producers raise written and the model's slot raises shown. The difference is the
        // backlog: producers pause on it, and the main loop runs until it is zero.
        std::atomic<int> written{ 0 };
        std::atomic<int> shown{ 0 };
        // Rows are copied as they come in, since the tab keeps only 2000 lines and a long run
        // writes more than that.
        QObject::connect(tab.GetModel(), &QAbstractItemModel::rowsInserted,
            [&](const QModelIndex&, int first, int last)
            {
                for (int row = first; row <= last; ++row)
                {
                    arrived.push_back(tab.GetModel()->index(row, 3).data().toString().toStdString());
                }
                // Both ends of the range count: first 10 and last 14 are 5 rows.
                shown += last - first + 1;
            });
        const VqTest::StressClock clock;
        // Each producer writes only its own slot and the slots are read after the joins, so plain
        // ints are enough.
        std::vector<int> counts(Producers, 0);
        std::atomic<int> running{ Producers };
        const auto giveUp = std::chrono::steady_clock::now() + VqTest::StressDuration() + std::chrono::seconds(30);
        std::vector<std::thread> producers;
        for (int t = 0; t < Producers; ++t)
        {
            producers.emplace_back(
                [&, t]
                {
                    int i = 0;
                    // The test on i gives every producer at least one line, even if the stress
                    // time is over before its thread starts.
                    for (; i == 0 || clock.Running(); ++i)
                    {
                        // Lines that never arrive end the wait at the give-up, so the test fails instead of hanging.
                        while (written.load() - shown.load() > Behind && std::chrono::steady_clock::now() < giveUp)
                        {
                            // Producers check the backlog independently, so four that all read 400
                            // can take it to 404, still far from 2000.
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        }
                        const std::string message = "thread " + std::to_string(t) + " line " + std::to_string(i);
                        // Counted before the broadcast. The other way round, a drain between the
                        // two steps could show a line not yet counted, and shown would overtake
                        // written.
                        ++written;
                        TraceMessageBus::Broadcast(&TraceMessageEvents::OnPrintf, "Build", message.c_str());
                    }
                    counts[t] = i;
                    --running;
                });
        }
        // A producer lowers running after its last broadcast, so once running reads zero, written
        // is final and the second half of the condition can be relied on.
        while ((running.load() > 0 || shown.load() < written.load()) && std::chrono::steady_clock::now() < giveUp)
        {
            Tick();
            // Tick alone drains nothing; the wait lets the tab's timer fire.
            QTest::qWait(5);
        }
        for (std::thread& producer : producers)
        {
            // Joined before the first ASSERT, which returns from the test on failure: destroying a
            // thread that is still joinable terminates the program.
            producer.join();
        }
        // Equal totals would still hide one line lost and another doubled; the comparison per
        // producer below finds that.
        ASSERT_EQ(shown.load(), written.load());
        for (int t = 0; t < Producers; ++t)
        {
            const std::string prefix = "thread " + std::to_string(t) + " line ";
            std::vector<std::string> mine;
            std::vector<std::string> expected;
            for (const std::string& line : arrived)
            {
                // Searching backwards from position 0 can match only at the start, so this is a
                // "starts with" test.
                if (line.rfind(prefix, 0) == 0)
                {
                    mine.push_back(line);
                }
            }
            for (int i = 0; i < counts[t]; ++i)
            {
                expected.push_back(prefix + std::to_string(i));
            }
            // Comparing whole vectors covers loss, repeats and order together: 0, 2, 1 and 0, 1, 1
            // both differ from 0, 1, 2.
            EXPECT_EQ(mine, expected) << "thread " << t;
        }
    }

    TEST_F(TracePrintFLogTabTest, TheTabsSettingsChooseWhatIsCaptured)
    {
        struct Case
        {
            TabSettings settings;
            std::vector<std::string> windows; //!< "window: message" of the captured rows
        };
        // The first flag lets plain printf lines in, the third errors together with asserts and
        // exceptions; the second and fourth bring in the warning and the DEBUG line. Without flags
        // all kinds pass. An empty window or "All" admits every window, and "disk" finds "Disk",
        // so case is ignored. The text filter "W:" still matches a line whose row reads just
        // "prefixed": it looks at the text before the prefix is taken off.
        const Case cases[] = {
            { TabSettings("t", "", "", true, false, true, false),
                { "ASSERT: a", "EXCEPTION: x", "Disk: e", "Build: p", "Build: prefixed" } },
            { TabSettings("t", "All", "", false, true, false, true), { "Disk: w", "DEBUG: d" } },
            { TabSettings("t", "disk", ""), { "Disk: e", "Disk: w" } },
            { TabSettings("t", "", "W:"), { "Build: prefixed" } },
        };
        for (const Case& c : cases)
        {
            // A new tab for each case, gone at the end of the pass, so no rows carry over.
            LP::VQTracePrintFLogTab tab(nullptr, c.settings);
            TraceMessageBus::Broadcast(&TraceMessageEvents::OnAssert, "a");
            TraceMessageBus::Broadcast(&TraceMessageEvents::OnException, "x");
            TraceMessageBus::Broadcast(&TraceMessageEvents::OnError, "Disk", "e");
            TraceMessageBus::Broadcast(&TraceMessageEvents::OnWarning, "Disk", "w");
            TraceMessageBus::Broadcast(&TraceMessageEvents::OnPrintf, "DEBUG", "d");
            TraceMessageBus::Broadcast(&TraceMessageEvents::OnPrintf, "Build", "p");
            TraceMessageBus::Broadcast(&TraceMessageEvents::OnPrintf, "Build", "W: prefixed");
            tab.DrainMessages();
            std::vector<std::string> rows;
            for (int row = 0; row < tab.GetModel()->rowCount(); ++row)
            {
                rows.push_back(Rows(tab, 2)[static_cast<std::size_t>(row)] + ": " + Rows(tab)[static_cast<std::size_t>(row)]);
            }
            EXPECT_EQ(rows, c.windows) << c.settings.m_window.c_str() << " flags " << c.settings.m_filterFlags;
        }

        // The prefix changes the type a line is stored with, not whether it is captured: with only
        // the printf flag on, the line gets in and is then a warning.
        LP::VQTracePrintFLogTab tab(nullptr, TabSettings("t", "", "", true, false, false, false));
        TraceMessageBus::Broadcast(&TraceMessageEvents::OnPrintf, "Build", "W: prefixed");
        tab.DrainMessages();
        ASSERT_EQ(tab.GetModel()->rowCount(), 1);
        EXPECT_EQ(tab.GetModel()->GetLineFromIndex(tab.GetModel()->index(0, 0)).GetLogType(), LogLine::LogType::Warn);
    }

    TEST_F(TracePrintFLogTabTest, AViewScrolledUpStaysAndClearKeepsWhatIsQueued)
    {
        LP::VQTracePrintFLogTab tab(nullptr, TabSettings("All", "", ""));
        tab.resize(600, 200);
        ASSERT_TRUE(VqTest::ShowExposed(tab));
        for (int i = 0; i < 100; ++i)
        {
            TraceMessageBus::Broadcast(&TraceMessageEvents::OnPrintf, "w", std::to_string(i).c_str());
        }
        tab.DrainMessages();
        QScrollBar* bar = tab.GetTableView()->verticalScrollBar();
        // Without a scroll range, 0 would be top and bottom at once, and the check that the view
        // stays put would prove nothing.
        ASSERT_GT(bar->maximum(), 0);
        bar->setValue(0);
        TraceMessageBus::Broadcast(&TraceMessageEvents::OnPrintf, "w", "more");
        tab.DrainMessages();
        EXPECT_EQ(bar->value(), 0);
        EXPECT_EQ(tab.GetModel()->rowCount(), 101);

        // Broadcast but not drained, so Clear finds it outside the model: the rows go from 101 to
        // 0, and the next drain brings in this one alone.
        TraceMessageBus::Broadcast(&TraceMessageEvents::OnPrintf, "w", "queued");
        tab.Clear();
        EXPECT_EQ(tab.GetModel()->rowCount(), 0);
        tab.DrainMessages();
        EXPECT_EQ(Rows(tab), std::vector<std::string>{ "queued" });
    }

    TEST_F(TracePrintFLogTabTest, ItsBusHandlersAreFoundByName)
    {
        LP::VQTracePrintFLogTab tab(nullptr, TabSettings("All", "", ""));
        // With several base classes each handler part can sit at its own offset in the tab. The
        // lookup returns an untyped pointer, so it has to be adjusted to the named base already;
        // the address of the tab itself would not do.
        EXPECT_EQ(tab.qt_metacast("VQ::Debug::TraceMessageBus::Handler"), static_cast<VQ::Debug::TraceMessageBus::Handler*>(&tab));
        EXPECT_EQ(tab.qt_metacast("VQ::SystemTickBus::Handler"), static_cast<VQ::SystemTickBus::Handler*>(&tab));
        EXPECT_EQ(tab.qt_metacast("VqToolsFramework::LogPanel::BaseLogView"), static_cast<LP::BaseLogView*>(&tab));
        EXPECT_EQ(tab.qt_metacast("Unrelated"), nullptr);
    }

    TEST_F(TracePrintFLogTabTest, ATickRequestThatOutlivesItsTabDoesNothing)
    {
        {
            LP::VQTracePrintFLogTab tab(nullptr, TabSettings("All", "", ""));
            // The line makes the tab queue a request for a tick, and the tab is destroyed at the
            // closing brace with that request still waiting.
            TraceMessageBus::Broadcast(&TraceMessageEvents::OnPrintf, "w", "m");
        }
        // Makes sure the request is really there; with an empty queue the Tick below would test
        // nothing.
        EXPECT_FALSE(VQ::SystemTickBus::IsQueueEmpty());
        Tick();
        EXPECT_FALSE(VQ::SystemTickBus::HasHandlers());
    }

    TEST_F(TracePrintFLogTabTest, ThePanelHandsLinesToItsTabsAndReportsTheSelectedOne)
    {
        QWidget host;
        host.setLayout(new QVBoxLayout());
        // The host owns the panel as its child and takes it down at the end of the test.
        auto* panel = new LP::TracePrintFLogPanel(&host);
        panel->AddLogTab(TabSettings("Errors only", "", "", false, false, true, false));
        panel->AddLogTab(TabSettings("Asset", "Asset", ""));
        host.resize(800, 300);
        ASSERT_TRUE(VqTest::ShowExposed(host));

        panel->InsertLogLine(LogLine::LogType::Info, "Asset", "inserted", nullptr);
        panel->InsertLogLine(LogLine::LogType::Info, "Other", "elsewhere", nullptr);
        auto* errors = qobject_cast<LP::VQTracePrintFLogTab*>(panel->GetTabWidgetAtIndex(0));
        auto* asset = qobject_cast<LP::VQTracePrintFLogTab*>(panel->GetTabWidgetAtIndex(1));
        ASSERT_NE(errors, nullptr);
        ASSERT_NE(asset, nullptr);
        // Lines handed over by the panel wait in each tab's own queue, just like lines from the
        // bus, so each tab is drained separately.
        errors->DrainMessages();
        asset->DrainMessages();
        EXPECT_EQ(Rows(*errors), (std::vector<std::string>{ "inserted", "elsewhere" })); // severity bits do not apply
        EXPECT_EQ(Rows(*asset), std::vector<std::string>{ "inserted" });

        std::string selected;
        QObject::connect(panel, &LP::TracePrintFLogPanel::LogLineSelected,
            [&](const LogLine& line) { selected = line.GetLogMessage().c_str(); });
        QTableView* table = asset->GetTableView();
        // Sent to the viewport, not the table, because the viewport receives the mouse and
        // visualRect is in its coordinates.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(asset->GetModel()->index(0, 2)).center());
        EXPECT_EQ(selected, "inserted");
    }
} // namespace
