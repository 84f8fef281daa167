/*
 * Feeds a GenericLogPanel with log text by file, by raw buffer and line by line, then reads back
 * what its tabs show. The fixture gives the panel an unfiltered tab at index 0 and an errors-only
 * tab at index 1, and the tests name tabs by those positions. Rows reads the model behind a tab's
 * view, so its result is what is left after that tab's filter. Files that cannot be read must turn
 * into a row of explanation without making the caller wait.
 */
#include <VqToolsFramework/UI/Logging/GenericLogPanel.h>

#include <VqQtComponents/Components/Widgets/TabWidget.h>

#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>
#include <Settings/SettingsTempFolder.h>
#include <Tests/Support/WaitFor.h>

#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using VqToolsFramework::Logging::LogLine;
    using VqToolsFramework::LogPanel::TabSettings;
    namespace LP = VqToolsFramework::LogPanel;

    class GenericLogPanelTest : public VqTest::EditorTest
    {
    protected:
        // With all four flags left at their defaults, tab 0 lets every line in these tests
        // through. Tab 1 sets only the third flag, the one that admits errors.
        void SetUp() override
        {
            m_host.setLayout(new QVBoxLayout());
            m_panel = new LP::GenericLogPanel(&m_host);
            m_panel->AddLogTab(TabSettings("All", "", ""));
            m_panel->AddLogTab(TabSettings("Errors", "", "", false, false, true, false));
        }

        // Returns each row as "window: message" from columns 2 and 3, leaving out the icon and the
        // time. The cast is unchecked, so the index must name a tab whose widget is a BaseLogView.
        std::vector<std::string> Rows(int tab) const
        {
            std::vector<std::string> rows;
            auto* view = static_cast<LP::BaseLogView*>(m_panel->GetTabWidgetAtIndex(tab));
            const QAbstractItemModel* model = view->GetTableView()->model();
            for (int row = 0; row < model->rowCount(); ++row)
            {
                rows.push_back(model->index(row, 2).data().toString().toStdString() + ": " + model->index(row, 3).data().toString().toStdString());
            }
            return rows;
        }

        std::string Write(const char* name, const std::string& text)
        {
            const std::string path = m_folder.Path(name);
            // Binary mode keeps "\r\n" as written. The stream is a temporary that closes at the
            // end of the statement, so the file is complete before its path is returned.
            std::ofstream(path, std::ios::binary) << text;
            return path;
        }

        VqTest::SettingsTempFolder m_folder;
        QWidget m_host;
        LP::GenericLogPanel* m_panel = nullptr;
    };

    // The three lines differ in how they end and in form: a newline, a carriage return with
    // newline, and a last line with neither fields nor newline. The carriage return must not reach
    // the message, and the unstructured line is shown under the window name "Message". Only the
    // line with severity 3 passes the errors tab.
    TEST_F(GenericLogPanelTest, ALogFileIsShownInEveryTabThroughItsFilter)
    {
        m_panel->FillFromFile(Write("tools.log", "~~1700000000000~~1~~a~~Asset~~loaded\n~~1700000000001~~3~~a~~Asset~~failed\r\nplain last line"));
        EXPECT_EQ(Rows(0), (std::vector<std::string>{ "Asset: loaded", "Asset: failed", "Message: plain last line" }));
        EXPECT_EQ(Rows(1), std::vector<std::string>{ "Asset: failed" });

        // Closing a tab loses nothing of the shared lines.
        m_panel->onTabClosed(1);
        // The new tab takes the freed index 1 and shows lines that were loaded before it existed.
        // The filter "asset" matches "Asset" regardless of case and leaves out the "Message" line.
        m_panel->AddLogTab(TabSettings("Asset", "asset", ""));
        EXPECT_EQ(Rows(1), (std::vector<std::string>{ "Asset: loaded", "Asset: failed" }));
    }

    TEST_F(GenericLogPanelTest, UnreadableAndEmptyFiles)
    {
        const std::string missing = m_folder.Path("absent.log");
        m_panel->FillFromFile(missing);
        EXPECT_EQ(Rows(0), std::vector<std::string>{ "LOGGING: unable to open the log file at " + missing });
        // The notice about the missing file is not logged as an error, so the errors tab stays
        // empty.
        EXPECT_TRUE(Rows(1).empty());

        LP::GenericLogPanel& panel = *m_panel;
        panel.onResetClicked();
        panel.AddLogTab(TabSettings("All", "", ""));
        // Counted after the reset, so the check is only that an empty file adds no row, not even a
        // notice.
        const auto before = Rows(0).size();
        panel.FillFromFile(Write("empty.log", ""));
        EXPECT_EQ(Rows(0).size(), before);
    }

    // Sparse: no disk is spent, but no buffer of its length can be had. The panel says it cannot read it.
    TEST_F(GenericLogPanelTest, ALogFileLongerThanAnyBufferIsReportedUnread)
    {
        const std::string path = Write("huge.log", "~~1700000000000~~1~~a~~Asset~~loaded\n");
        // This is 4,398,046,511,104 bytes. Extending the file leaves the valid first line in
        // place, yet that line must not be shown either: the notice is the only row.
        const VQ::u64 length = VQ::u64(1) << 42;
        std::filesystem::resize_file(path, length);
        m_panel->FillFromFile(path);
        EXPECT_EQ(Rows(0), std::vector<std::string>{ "LOGGING: Unable to read " + std::to_string(length) + " bytes from log file " + path });
    }

    // Opening a pipe for reading normally blocks until some writer opens it, and this pipe has
    // none. The folder is the second kind of path that exists but is no log file.
    TEST_F(GenericLogPanelTest, AnythingButARegularFileIsRefusedWithoutWaitingOnIt)
    {
        const std::string pipe = m_folder.Path("live.log");
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        const std::string folder = m_folder.Path("logs");
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        for (const std::string& path : { pipe, folder })
        {
            SCOPED_TRACE(path);
            // A reader stuck on the pipe is let go after a while by a writer that comes and goes at once, so a
            // panel that waits on it fails here instead of hanging.
            std::atomic<bool> returned{ false };
            std::thread writer(
                [&]
                {
                    // Normally the panel returns well within the three seconds and the thread ends
                    // here without touching the pipe.
                    if (VqFrameworkTest::WaitFor([&] { return returned.load(); }, std::chrono::seconds(3)))
                    {
                        return;
                    }
                    while (!returned.load())
                    {
                        // A non-blocking open for writing fails while nobody has the pipe open for
                        // reading, so success means a reader is there. Closing at once then gives
                        // that reader an end of file.
                        const int descriptor = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                        if (descriptor >= 0)
                        {
                            ::close(descriptor);
                            return;
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    }
                });
            const auto before = Rows(0).size();
            const auto start = std::chrono::steady_clock::now();
            m_panel->FillFromFile(path);
            // Must be set before the join, because the writer's loop ends only on this flag or on
            // finding a reader.
            returned = true;
            writer.join();
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "the panel waited on it";
            const std::vector<std::string> rows = Rows(0);
            // The panel keeps its rows from one path to the next, so only those added in this pass
            // are compared. For the folder, the pipe's notice is already row 0 and the comparison
            // starts at row 1.
            EXPECT_EQ(std::vector<std::string>(rows.begin() + static_cast<std::ptrdiff_t>(before), rows.end()),
                std::vector<std::string>{ "LOGGING: unable to open the log file at " + path + ": not a regular file" });
        }
    }

    TEST_F(GenericLogPanelTest, TheCurrentRowAloneExpandsToFitWhenSwitchedOn)
    {
        m_panel->SetCurrentItemsExpandToFit(true);
        m_panel->AddLogTab(TabSettings("Later", "", "")); // tabs made afterwards follow the switch too
        // The length of 8 covers both lines with their newlines, four characters each.
        m_panel->ParseData("one\ntwo\n", 8);
        m_host.resize(800, 400);
        ASSERT_TRUE(VqTest::ShowExposed(m_host));
        // Tab 0 was made before the switch was set and tab 2 after it. Tab 1 is skipped because
        // these lines are no errors and it has no rows to click.
        for (int tab : { 0, 2 })
        {
            m_panel->findChild<QTabWidget*>(QStringLiteral("tabWidget"))->setCurrentIndex(tab);
            QTableView* table = static_cast<LP::BaseLogView*>(m_panel->GetTabWidgetAtIndex(tab))->GetTableView();
            // Both rows start at a height that neither outcome would give, so a row that is not
            // resized shows up.
            table->setRowHeight(0, 60);
            table->setRowHeight(1, 60);
            // Two clicks are needed: the first makes row 0 current, the second moves on to row 1
            // and so tests the row left behind as well as the one entered.
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(table->model()->index(0, 3)).center());
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(table->model()->index(1, 3)).center());
            EXPECT_EQ(table->rowHeight(0), table->verticalHeader()->sectionSizeHint(0)) << tab; // the row left goes back
            EXPECT_LT(table->rowHeight(1), 60) << tab; // the current row fits its one line
        }
    }

    // Lines added one at a time are held until the event loop runs, and then they appear without
    // further waiting. "E: two" is added as Info, but its prefix makes it an error: the prefix is
    // removed from the message and the line passes the errors tab.
    TEST_F(GenericLogPanelTest, AddedLinesAppearAtOnceWhenTheEventLoopRuns)
    {
        for (const char* text : { "one", "E: two", "three" })
        {
            LogLine line(text, "Host", LogLine::LogType::Info, 0);
            m_panel->AddLogLine(line);
        }
        EXPECT_TRUE(Rows(0).empty());
        QCoreApplication::processEvents();
        EXPECT_EQ(Rows(0), (std::vector<std::string>{ "Host: one", "Host: two", "Host: three" }));
        EXPECT_EQ(Rows(1), std::vector<std::string>{ "Host: two" });
    }
} // namespace
