#include <VqToolsFramework/UI/Logging/GenericLogPanel.h>

#include <VqQtComponents/Components/Widgets/TabWidget.h>

#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>
#include <Settings/SettingsTempFolder.h>

#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::Logging::LogLine;
    using VqToolsFramework::LogPanel::TabSettings;
    namespace LP = VqToolsFramework::LogPanel;

    class GenericLogPanelTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            m_host.setLayout(new QVBoxLayout());
            m_panel = new LP::GenericLogPanel(&m_host);
            m_panel->AddLogTab(TabSettings("All", "", ""));
            m_panel->AddLogTab(TabSettings("Errors", "", "", false, false, true, false));
        }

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
            std::ofstream(path, std::ios::binary) << text;
            return path;
        }

        VqTest::SettingsTempFolder m_folder;
        QWidget m_host;
        LP::GenericLogPanel* m_panel = nullptr;
    };

    TEST_F(GenericLogPanelTest, ALogFileIsShownInEveryTabThroughItsFilter)
    {
        m_panel->FillFromFile(Write("tools.log", "~~1700000000000~~1~~a~~Asset~~loaded\n~~1700000000001~~3~~a~~Asset~~failed\r\nplain last line"));
        EXPECT_EQ(Rows(0), (std::vector<std::string>{ "Asset: loaded", "Asset: failed", "Message: plain last line" }));
        EXPECT_EQ(Rows(1), std::vector<std::string>{ "Asset: failed" });

        // Closing a tab loses nothing of the shared lines.
        m_panel->onTabClosed(1);
        m_panel->AddLogTab(TabSettings("Asset", "asset", ""));
        EXPECT_EQ(Rows(1), (std::vector<std::string>{ "Asset: loaded", "Asset: failed" }));
    }

    TEST_F(GenericLogPanelTest, UnreadableAndEmptyFiles)
    {
        const std::string missing = m_folder.Path("absent.log");
        m_panel->FillFromFile(missing);
        EXPECT_EQ(Rows(0), std::vector<std::string>{ "LOGGING: unable to open the log file at " + missing });
        EXPECT_TRUE(Rows(1).empty());

        LP::GenericLogPanel& panel = *m_panel;
        panel.onResetClicked();
        panel.AddLogTab(TabSettings("All", "", ""));
        const auto before = Rows(0).size();
        panel.FillFromFile(Write("empty.log", ""));
        EXPECT_EQ(Rows(0).size(), before);
    }

    TEST_F(GenericLogPanelTest, TheCurrentRowAloneExpandsToFitWhenSwitchedOn)
    {
        m_panel->SetCurrentItemsExpandToFit(true);
        m_panel->AddLogTab(TabSettings("Later", "", "")); // tabs made afterwards follow the switch too
        m_panel->ParseData("one\ntwo\n", 8);
        m_host.resize(800, 400);
        ASSERT_TRUE(VqTest::ShowExposed(m_host));
        for (int tab : { 0, 2 })
        {
            m_panel->findChild<QTabWidget*>(QStringLiteral("tabWidget"))->setCurrentIndex(tab);
            QTableView* table = static_cast<LP::BaseLogView*>(m_panel->GetTabWidgetAtIndex(tab))->GetTableView();
            table->setRowHeight(0, 60);
            table->setRowHeight(1, 60);
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(table->model()->index(0, 3)).center());
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(table->model()->index(1, 3)).center());
            EXPECT_EQ(table->rowHeight(0), table->verticalHeader()->sectionSizeHint(0)) << tab; // the row left goes back
            EXPECT_LT(table->rowHeight(1), 60) << tab; // the current row fits its one line
        }
    }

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
