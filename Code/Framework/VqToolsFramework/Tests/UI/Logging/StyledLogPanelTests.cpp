/*
 * Drives the tabbed log panel the way a user and a host do, by clicking close buttons, triggering
 * actions, opening context menus and broadcasting trace messages. A trace message goes from the
 * bus into a tab as a stored line and becomes a row only once the event loop runs, so tests that
 * read such rows wait for events. Tab settings go from the panel to the active settings provider
 * with SaveState() and come back with LoadState(). Some tests destroy a panel or a tab in the
 * middle of a nested event loop or a signal, and watch it through a QPointer.
 */
#include <VqToolsFramework/UI/Logging/LogTableModel.h>
#include <VqToolsFramework/UI/Logging/StyledLogPanel.h>

#include <VqQtComponents/Components/Style.h>

#include "Common/RecordingTrace.h"
#include <Editor/AnswerModal.h>
#include <Editor/WaitForEvents.h>

#include <QPointer>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>
#include <Editor/HostileNames.h>

#include <VqCore/UserSettings/UserSettingsProvider.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::Logging::LogLine;
    using VqToolsFramework::Logging::LogTableModel;
    using VqToolsFramework::LogPanel::TabSettings;
    namespace LP = VqToolsFramework::LogPanel;
    using VQ::Debug::TraceMessageBus;
    using VQ::Debug::TraceMessageEvents;

    class StyledLogPanelTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            m_panel.resize(700, 300);
            m_panel.show();
            m_provider.Activate(VQ::UserSettings::CT_LOCAL);
            // The tests look up the panel's saved tabs under this same id with LoadSavedTabs(5).
            m_panel.SetStorageID(5);
        }
        void TearDown() override { m_provider.Deactivate(); }

        // Clicks the real button on the tab, so the close takes the user's path; closeTab() is the
        // path for code, and the two differ for the last tab. A failed ASSERT_NE leaves only this
        // helper, not the test that called it.
        void PressCloseButton(int index)
        {
            QWidget* button = m_panel.tabBar()->tabButton(index, QTabBar::RightSide);
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
        }

        // Finds an action by its exact text and gives null if none has it, so renaming an action
        // such as "Reset" or "Copy all" means changing the tests with it.
        QAction* PanelAction(const QString& text)
        {
            for (QAction* action : m_panel.actions())
            {
                if (action->text() == text)
                {
                    return action;
                }
            }
            return nullptr;
        }

        // Members are destroyed in reverse order: the panel goes first, while the provider,
        // deactivated in TearDown() by then, and the recorder still exist.
        VqTest::RecordingTrace m_trace;
        VQ::UserSettingsProvider m_provider;
        LP::StyledTracePrintFLogPanel m_panel;
    };

    TEST_F(StyledLogPanelTest, ThePlaceholderStandsInForTheLastClosedTab)
    {
        // A new panel has no tab at all; the placeholder comes in only later.
        EXPECT_EQ(m_panel.count(), 0);
        m_panel.AddLogTab(TabSettings("Log", "", ""));
        PressCloseButton(0);
        ASSERT_EQ(m_panel.count(), 1);
        EXPECT_EQ(m_panel.widget(0), m_panel.GetBlankTab());
        EXPECT_EQ(m_panel.tabText(0), QString());
        // Closing is switched off for the whole tab widget, so the placeholder gets no close
        // button.
        EXPECT_FALSE(m_panel.tabsClosable());

        m_panel.AddLogTab(TabSettings("Again", "", ""));
        // The new tab replaces the placeholder, so the count stays at 1. The placeholder is hidden
        // and not deleted, as GetBlankTab() must still return it.
        ASSERT_EQ(m_panel.count(), 1);
        EXPECT_EQ(m_panel.tabText(0), QStringLiteral("Again"));
        EXPECT_TRUE(m_panel.tabsClosable());
        EXPECT_TRUE(m_panel.GetBlankTab()->isHidden());

        // Closing the last tab from code does not bring the placeholder in: the count drops to 0,
        // where the close button above left 1.
        m_panel.closeTab(0);
        EXPECT_EQ(m_panel.count(), 0);
    }

    TEST_F(StyledLogPanelTest, ThePanelMayCloseWhileItsNewTabDialogIsOpen)
    {
        // Held by pointer because the test destroys the panel in the middle of one of its own
        // calls. The QPointer turns null when that happens.
        auto closing = std::make_unique<LP::StyledTracePrintFLogPanel>();
        closing->show();
        QPointer<LP::StyledTracePrintFLogPanel> panel = closing.get();
        QAction* add = nullptr;
        // PanelAction() searches the fixture's panel only, so the action of this second panel is
        // looked up here.
        for (QAction* action : closing->actions())
        {
            add = action->text() == QStringLiteral("Add...") ? action : add;
        }
        ASSERT_NE(add, nullptr);
        bool answered = false;
        // As the host closing the panel while the dialog runs its event loop: the dialog is the panel's child.
        VqTest::AnswerNextModal(
            [&](QWidget*)
            {
                answered = true;
                closing.reset();
            });
        // Returns only after the dialog's event loop has ended, which is why the answer is set up
        // beforehand. By then the panel is gone, so what the panel runs after the dialog must not
        // touch its members.
        add->trigger();
        EXPECT_TRUE(answered);
        EXPECT_TRUE(panel.isNull());
    }

    // The host answers a reset; one that closes the panel instead takes it away before the reset is done.
    TEST_F(StyledLogPanelTest, ThePanelMayBeDestroyedByTheHostAnsweringAReset)
    {
        auto closing = std::make_unique<LP::StyledTracePrintFLogPanel>();
        closing->AddLogTab(TabSettings("Log", "", ""));
        QPointer<LP::StyledTracePrintFLogPanel> panel = closing.get();
        int answered = 0;
        // The signal is raised from within onResetTriggered(), so the panel is destroyed while
        // that call is still running. The count shows that the host was asked once.
        QObject::connect(closing.get(), &LP::StyledLogPanel::TabsReset, [&]() { ++answered; closing.reset(); });
        panel->onResetTriggered(false);
        EXPECT_EQ(answered, 1);
        EXPECT_TRUE(panel.isNull());
    }

    TEST_F(StyledLogPanelTest, ATabShowsItsNameAsItIs)
    {
        // Qt takes a single & in a tab's text as a mnemonic mark and && as one literal &, so the
        // panel has to escape the name. With each & doubled, "R&D && QA" becomes "R&&D &&&& QA",
        // which is shown as it was typed.
        m_panel.AddLogTab(TabSettings("R&D && QA", "", ""));
        EXPECT_EQ(VqTest::MnemonicShows(m_panel.tabText(m_panel.count() - 1)).toStdString(), "R&D && QA");
    }

    TEST_F(StyledLogPanelTest, ResetLoadAndSaveAroundThePlaceholder)
    {
        m_panel.AddLogTab(TabSettings("One", "", ""));
        m_panel.AddLogTab(TabSettings("Two", "Asset", "x", false, true, true, false));
        // Saved while both tabs are open, so that LoadState() has something to bring back later.
        // The reset in between leaves the saved list as it is.
        m_panel.SaveState();

        QSignalSpy reset(&m_panel, &LP::StyledLogPanel::TabsReset);
        PanelAction("Reset")->trigger();
        EXPECT_EQ(reset.size(), 1);
        // No host answers the signal here and adds tabs, so the placeholder fills the empty panel.
        ASSERT_EQ(m_panel.count(), 1);
        EXPECT_EQ(m_panel.widget(0), m_panel.GetBlankTab());

        // The placeholder has no log to copy, so the clipboard must keep its text. Processing
        // events gives a copy that was merely queued the chance to show itself.
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        PanelAction("Copy all")->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));

        ASSERT_TRUE(m_panel.LoadState());
        // Loading replaces the placeholder: two tabs, not three.
        ASSERT_EQ(m_panel.count(), 2);
        EXPECT_TRUE(m_panel.tabsClosable());
        EXPECT_TRUE(m_panel.GetBlankTab()->isHidden());
        const auto saved = LP::LoadSavedTabs(5);
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->size(), 2u);

        // The higher index goes first, because closing tab 0 would move the other tab down to 0.
        PressCloseButton(1);
        PressCloseButton(0);
        EXPECT_EQ(m_panel.widget(0), m_panel.GetBlankTab());
        m_panel.SaveState();
        EXPECT_FALSE(LP::LoadSavedTabs(5).has_value()); // the placeholder is never saved
    }

    TEST_F(StyledLogPanelTest, TabsAreSavedInTheOrderTheyAreShown)
    {
        // Eight names in an order that is not alphabetical, so a list that was sorted on the way
        // would not match.
        std::vector<std::string> names = { "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight" };
        for (const std::string& name : names)
        {
            m_panel.AddLogTab(TabSettings(name.c_str(), "", ""));
        }
        // The user drags the last tab to the front.
        m_panel.tabBar()->moveTab(7, 0);
        // On reverse iterators this moves the last name to the front and the others back by one:
        // One to Eight becomes Eight, One to Seven, just as moveTab(7, 0) does. Saving has to
        // follow the tab bar and not the order in which the tabs were added.
        std::rotate(names.rbegin(), names.rbegin() + 1, names.rend());
        m_panel.SaveState();
        const auto saved = LP::LoadSavedTabs(5);
        ASSERT_TRUE(saved.has_value());
        std::vector<std::string> order;
        for (const TabSettings& settings : *saved)
        {
            order.emplace_back(settings.m_tabName.c_str());
        }
        EXPECT_EQ(order, names);
    }

    TEST_F(StyledLogPanelTest, TraceTabsCaptureFilterAndDrainOnTheUiThread)
    {
        // Only the normal bit is set, so the debug line, the warning and the assert below are
        // refused when they are captured and never reach the model.
        m_panel.AddLogTab(TabSettings("Messages", "", "", true, false, false, false));
        auto* tab = qobject_cast<LP::StyledTracePrintFLogTab*>(m_panel.widget(0));
        ASSERT_NE(tab, nullptr);
        auto* model = qobject_cast<LogTableModel*>(tab->model());
        ASSERT_NE(model, nullptr);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);

        TraceMessageBus::Broadcast(&TraceMessageEvents::OnPrintf, "DEBUG", "dropped: debug line");
        TraceMessageBus::Broadcast(&TraceMessageEvents::OnWarning, "w", "dropped: warning");
        TraceMessageBus::Broadcast(&TraceMessageEvents::OnAssert, "dropped: assert");
        // The 300 numbered lines and the prefixed one after them make 301 rows. The numbers let
        // rows 0 and 299 show that the order is kept and nothing is lost.
        for (int i = 0; i < 300; ++i)
        {
            TraceMessageBus::Broadcast(&TraceMessageEvents::OnPrintf, "Build", std::to_string(i).c_str());
        }
        // Capture judges a printf by its window, so this line gets in under the normal bit. The
        // prefix makes it a warning only as a stored line, which is why row 300 reports Warn.
        TraceMessageBus::Broadcast(&TraceMessageEvents::OnPrintf, "Build", "W: a warning by prefix");
        // No event loop has run since the broadcasts, so the lines are captured but are not rows
        // yet.
        EXPECT_EQ(model->rowCount(), 0);
        ASSERT_TRUE(VqTest::WaitForEvents([&] { return model->rowCount() == 301; }, std::chrono::milliseconds(2000))) << model->rowCount();
        EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("0"));
        EXPECT_EQ(model->index(299, 2).data().toString(), QStringLiteral("299"));
        EXPECT_EQ(model->index(300, 0).data(LogTableModel::LogTypeRole).toInt(), LogLine::LogType::Warn);

        TraceMessageBus::Broadcast(&TraceMessageEvents::OnPrintf, "Build", "after clear");
        // Clears the rows that are shown. The line broadcast just before is still waiting,
        // survives the clear and arrives as the only row.
        tab->Clear();
        EXPECT_EQ(model->rowCount(), 0);
        ASSERT_TRUE(VqTest::WaitForEvents([&] { return model->rowCount() == 1; }, std::chrono::milliseconds(2000))) << model->rowCount();

        QApplication::clipboard()->setText(QStringLiteral("old"));
        PanelAction("Copy all")->trigger();
        QCoreApplication::processEvents();
        // Only the end is compared: window and message joined by " - ", with a line break after
        // the last line too.
        EXPECT_TRUE(QApplication::clipboard()->text().endsWith(QStringLiteral(" - Build - after clear\n")));
    }

    TEST_F(StyledLogPanelTest, TheClickedRowExpandsToItsWholeMessageWithTimeAndIconOnItsFirstLine)
    {
        // Declared before the tab and so destroyed after it, because QWidget::setStyle() does not
        // take ownership.
        VqQtComponents::Style style(QStyleFactory::create(QStringLiteral("Fusion")));
        LP::StyledLogTab tab(TabSettings("Log", "", ""));
        tab.setStyle(&style);
        tab.resize(500, 300);
        auto* model = qobject_cast<LogTableModel*>(tab.model());
        ASSERT_NE(model, nullptr);
        model->AppendLine(LogLine("short", "Win", LogLine::LogType::Info, 0));
        // Long enough to wrap in a tab 500 pixels wide, so that the row needs at least two lines
        // once it is expanded.
        const std::string words = "a long message that needs several lines in the message column once it wraps, "
                                  "a long message that needs several lines in the message column once it wraps";
        model->AppendLine(LogLine(words.c_str(), "Win", LogLine::LogType::Error, 0));
        ASSERT_TRUE(VqTest::ShowExposed(tab));
        // Measured after the tab is exposed, since the view has to be laid out first. Both rows
        // have the same height here, however long their messages are, as neither is selected yet.
        const int oneLine = tab.visualRect(model->index(1, 2)).height();
        ASSERT_EQ(tab.visualRect(model->index(0, 2)).height(), oneLine);

        QTest::mouseClick(tab.viewport(), Qt::LeftButton, {}, tab.visualRect(model->index(1, 2)).center());
        // Lets the view lay the rows out again before their new heights are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(tab.selectionMode(), QAbstractItemView::SingleSelection);
        const QRect expanded = tab.visualRect(model->index(1, 0));
        EXPECT_GE(expanded.height(), 2 * oneLine) << "the whole message, wrapped";
        EXPECT_EQ(tab.visualRect(model->index(0, 2)).height(), oneLine);

        // Through the style, as the view lays out the selected row's cells.
        QStyleOptionViewItem option;
        // Sets the state and the rect anew, so the selected bit and the rect of the expanded cell
        // must come after it.
        option.initFrom(&tab);
        option.widget = &tab;
        option.state |= QStyle::State_Selected;
        option.features |= QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
        option.decorationSize = QSize(16, 16);
        option.rect = expanded;
        option.index = model->index(1, 0);
        option.text = QStringLiteral("time");
        // A plain Fusion style serves as the yardstick. In the same tall cell it puts the icon
        // lower than the tab's style may, while the text has to start at the same top in both.
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        const QRect icon = tab.style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, &tab);
        EXPECT_LT(icon.bottom(), expanded.top() + oneLine) << "the icon stays level with the first line";
        EXPECT_LT(icon.top(), fusion->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, &tab).top());
        const QRect time = tab.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &tab);
        const QRect fusionTime = fusion->subElementRect(QStyle::SE_ItemViewItemText, &option, &tab);
        EXPECT_EQ(time.top(), fusionTime.top());
        EXPECT_LT(time.height(), oneLine) << "the time stays on the first line";
        // The message column gets no special treatment: with the icon feature removed, both styles
        // must return the same rect, which leaves the wrapped text its full height.
        option.index = model->index(1, 2);
        option.features &= ~QStyleOptionViewItem::HasDecoration;
        EXPECT_EQ(tab.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &tab),
                  fusion->subElementRect(QStyle::SE_ItemViewItemText, &option, &tab)) << "the message has the whole cell";

        QTest::mouseClick(tab.viewport(), Qt::LeftButton, {}, tab.visualRect(model->index(0, 2)).center());
        QCoreApplication::processEvents();
        EXPECT_EQ(tab.visualRect(model->index(1, 2)).height(), oneLine) << "a row shrinks back once another is chosen";
        // Takes the local style off the tab while both still exist.
        tab.setStyle(nullptr);
    }

    TEST_F(StyledLogPanelTest, TheContextMenuLeavesSelectAllOutInSingleSelection)
    {
        m_panel.AddLogTab(TabSettings("Log", "", ""));
        auto* tab = qobject_cast<LP::StyledLogTab*>(m_panel.widget(0));
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(VqTest::ShowExposed(m_panel));
        QStringList offered;
        // Set up before the event is sent, because the menu runs its own event loop and
        // sendEvent() returns only after this callback has closed it.
        VqTest::AnswerNextPopup([&](QWidget* window) {
            auto* menu = qobject_cast<QMenu*>(window);
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions())
            {
                offered << action->text();
            }
            menu->close();
        });
        // Sent to the viewport, where a scroll area receives its context menu events. The event
        // carries the same point twice, in viewport and in global coordinates.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), tab->viewport()->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(tab->viewport(), &event);
        // The whole list is compared, so an added, missing or moved entry fails here as well.
        EXPECT_EQ(offered, (QStringList{ "Select None", "Copy", "Copy All", "Clear" }));
    }

    TEST_F(StyledLogPanelTest, ATabClosedWhileItsContextMenuIsOpenIsLeftAlone)
    {
        // The menu runs its own event loop, in which the panel may close the tab or reset its tabs.
        struct Case
        {
            // Labels the case in the failure messages through SCOPED_TRACE.
            const char* m_what;
            // Runs while the menu is open, with the tab's own event handler still on the call
            // stack.
            std::function<void(LP::StyledLogPanel&)> m_meanwhile;
        };
        const Case cases[] = {
            { "the tab is closed", [](LP::StyledLogPanel& panel) { panel.closeTab(0); } },
            { "the tabs are reset", [](LP::StyledLogPanel& panel) { panel.onResetTriggered(); } },
        };
        ASSERT_TRUE(VqTest::ShowExposed(m_panel));
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            // Each round needs a tab of its own, since the round before took its tab away.
            m_panel.AddLogTab(TabSettings("Log", "", ""));
            QPointer<LP::StyledLogTab> tab = qobject_cast<LP::StyledLogTab*>(m_panel.widget(0));
            ASSERT_FALSE(tab.isNull());
            bool shown = false;
            VqTest::AnswerNextPopup(
                [&](QWidget* window)
                {
                    shown = qobject_cast<QMenu*>(window) != nullptr;
                    // The menu may go away together with the tab, so it is watched as well and
                    // closed only if it still exists.
                    const QPointer<QWidget> menu = window;
                    c.m_meanwhile(m_panel);
                    if (menu)
                    {
                        menu->close();
                    }
                });
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), tab->viewport()->mapToGlobal(QPoint(10, 10)));
            QApplication::sendEvent(tab->viewport(), &event);
            // Lets pending clean-up run before the test looks whether the tab is gone.
            QCoreApplication::processEvents();
            EXPECT_TRUE(shown);
            // The tab has to be deleted, not just taken out of the panel; otherwise the QPointer
            // would still hold it.
            EXPECT_TRUE(tab.isNull());
        }
    }
} // namespace
