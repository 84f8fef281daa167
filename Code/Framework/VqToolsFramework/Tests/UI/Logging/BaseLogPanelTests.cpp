/*
 * Drives a log panel through its real buttons, its new-tab dialog and its tab bar, and checks both
 * the tabs shown and the settings stored for them. A small panel subclass supplies the tab
 * contents, and a bus handler supplies window names where a test needs them. The fixture keeps the
 * panel in a shown host widget and activates a local settings provider, so saving and loading work
 * on real stored state. Dialog tests register an answer before clicking, because the click does
 * not return until the dialog has closed.
 */
#include <VqToolsFramework/UI/Logging/BaseLogPanel.h>
#include <VqToolsFramework/UI/Logging/BaseLogView.h>
#include <VqToolsFramework/UI/Logging/LogDataModels.h>
#include <VqToolsFramework/UI/Logging/NewLogTabDialog.h>

#include "Common/RecordingTrace.h"
#include <Editor/AnswerModal.h>

#include <QPointer>
#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>

#include <VqCore/UserSettings/UserSettingsProvider.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <string>
#include <utility>
#include <vector>

#include <VqQtComponents/Components/Widgets/TabWidget.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
    using VqToolsFramework::Logging::LogLine;
    namespace LP = VqToolsFramework::LogPanel;

    //! Tabs are plain log views over one line naming the tab; a tab named "none" is refused.
    class TestPanel : public LP::BaseLogPanel
    {
    public:
        using BaseLogPanel::BaseLogPanel;
        using BaseLogPanel::GetTabWidget;

    protected:
        // Returning null adds no tab, which is how the tests exercise a refused tab. Otherwise the
        // view is created under the panel and the model under the view, so a closed tab takes its
        // model with it.
        QWidget* CreateTab(const LP::TabSettings& settings) override
        {
            if (settings.m_tabName == "none")
            {
                return nullptr;
            }
            auto* view = new LP::BaseLogView(this);
            auto* model = new LP::ListLogDataModel(view);
            // The tab name becomes the message and "w" the window, which is why the copy test
            // expects text ending in " - w - Shown".
            LogLine line(settings.m_tabName.c_str(), "w", LogLine::LogType::Info, 0);
            model->AppendLine(line);
            model->CommitAdd();
            view->ConnectModelToView(model);
            return view;
        }
    };

    // Answers the query for known windows while an instance is alive. Tests that create none see
    // the dialog without its window box.
    class LogComponent : public LegacyFramework::LogComponentAPIBus::Handler
    {
    public:
        explicit LogComponent(std::vector<std::string> windows = { "Asset", "Render" })
            : m_windows(std::move(windows))
        {
            BusConnect();
        }
        ~LogComponent() override { BusDisconnect(); }
        // Appends to the caller's list without clearing it, so names from several handlers could
        // add up.
        void ListKnownWindows(VQStd::vector<VQStd::string>& windows) override
        {
            for (const std::string& window : m_windows)
            {
                windows.push_back(window.c_str());
            }
        }
        std::vector<std::string> m_windows;
    };

    // Searches all descendants and returns the first button whose text is exactly equal, dots
    // included, or null if there is none. Callers use the result unchecked, so the text must match
    // the panel's label.
    QPushButton* ButtonNamed(QWidget& panel, const QString& text)
    {
        for (QPushButton* button : panel.findChildren<QPushButton*>())
        {
            if (button->text() == text)
            {
                return button;
            }
        }
        return nullptr;
    }

    class BaseLogPanelTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            m_host.setLayout(new QVBoxLayout());
            m_panel = new TestPanel(&m_host);
            // Must be the same number that Saved() looks up, or the tests would read another
            // entry.
            m_panel->SetStorageID(77);
            m_host.resize(800, 400);
            m_host.show();
            m_provider.Activate(VQ::UserSettings::CT_LOCAL);
        }
        void TearDown() override { m_provider.Deactivate(); }

        //! Clicks "添加..." and lets `answer` work the dialog while it runs.
        void AddThroughDialog(const std::function<void(LP::NewLogTabDialog&)>& answer)
        {
            bool answered = false;
            // Registered before the click, since the click runs the dialog's own event loop. A
            // failed ASSERT leaves only this lambda, so `answered` stays false and the check after
            // the click fails as well.
            VqTest::AnswerNextModal([&](QWidget* window) {
                auto* dialog = qobject_cast<LP::NewLogTabDialog*>(window);
                ASSERT_NE(dialog, nullptr);
                answered = true;
                answer(*dialog);
                // An answer can return early, for instance on a failed ASSERT, with the dialog
                // still open. Rejecting it here lets the click return instead of hanging the test.
                if (dialog->isVisible())
                {
                    dialog->reject();
                }
            });
            QTest::mouseClick(ButtonNamed(*m_panel, "添加..."), Qt::LeftButton);
            EXPECT_TRUE(answered);
        }

        // A disabled button ignores clicks, so the answer has to enter a tab name first.
        static void PressOk(LP::NewLogTabDialog& dialog)
        {
            QTest::mouseClick(dialog.GetForm().buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        }

        // Gives the titles as the user sees them, in tab order. A tab's raw text treats & as a
        // shortcut marker, so a literal one is stored doubled: "R&&D" shows as "R&D".
        QStringList Titles() const
        {
            QStringList titles;
            for (int i = 0; i < m_panel->GetTabWidgetCount(); ++i)
            {
                titles << VqTest::MnemonicShows(m_panel->GetTabWidget()->tabText(i));
            }
            return titles;
        }

        // Writes the panel's current tabs before reading them back, so each call overwrites what
        // was stored. An empty result means either no stored entry or an entry with no tabs.
        VQStd::vector<LP::TabSettings> Saved()
        {
            m_panel->SaveState();
            auto saved = VQ::UserSettings::Find<LP::SavedState>(77, VQ::UserSettings::CT_LOCAL);
            return saved ? saved->m_tabSettings : VQStd::vector<LP::TabSettings>();
        }

        // Members are destroyed in reverse order, so the host and the panel inside it go before
        // the provider and the trace.
        VqTest::RecordingTrace m_trace;
        VQ::UserSettingsProvider m_provider;
        QWidget m_host;
        // Owned by m_host as its child widget. A test that deletes it also clears this pointer.
        TestPanel* m_panel = nullptr;
    };

    TEST_F(BaseLogPanelTest, TheDialogMakesATabFromWhatTheUserEntered)
    {
        AddThroughDialog([](LP::NewLogTabDialog& dialog) {
            const auto& form = dialog.GetForm();
            QPushButton* ok = form.buttonBox->button(QDialogButtonBox::Ok);
            EXPECT_FALSE(ok->isEnabled());
            EXPECT_EQ(ok->toolTip(), QStringLiteral("Please enter a valid tab name before saving"));
            EXPECT_TRUE(form.windowNameBox->isHidden()); // no log component knows any window
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create New Logging Tab"));
            // Focus starts on another field, so the later check proves that the refused accept
            // moved it to the name.
            form.filterEdit->setFocus();
            dialog.attemptAccept(); // an empty name keeps the dialog open and asks for one
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.focusWidget(), form.tabNameEdit);
            QTest::keyClicks(form.tabNameEdit, "Quiet");
            EXPECT_TRUE(ok->isEnabled());
            EXPECT_EQ(ok->toolTip(), QString());
            QTest::keyClicks(form.filterEdit, "shader");
            for (QCheckBox* box : { form.checkNormal, form.checkWarning, form.checkError, form.checkDebug })
            {
                // Clicks near the left edge, where the check mark is, because the middle of a
                // stretched box can lie outside its clickable area. One click on each box turns
                // all four off, giving the four false values expected below.
                QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(4, box->height() / 2));
            }
            PressOk(dialog);
        });
        EXPECT_EQ(Titles(), QStringList{ "Quiet" });
        const auto saved = Saved();
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0], LP::TabSettings("Quiet", "All", "shader", false, false, false, false));

        AddThroughDialog([](LP::NewLogTabDialog& dialog) {
            QTest::keyClicks(dialog.GetForm().tabNameEdit, "Dropped");
            QTest::mouseClick(dialog.GetForm().buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        EXPECT_EQ(Titles(), QStringList{ "Quiet" });
    }

    TEST_F(BaseLogPanelTest, ThePanelMayCloseWhileItsNewTabDialogIsOpen)
    {
        // Becomes null by itself when the panel is destroyed, which makes the deletion visible
        // after the click.
        QPointer<LP::BaseLogPanel> panel = m_panel;
        bool answered = false;
        // As the host closing the panel while the dialog runs its event loop: the dialog is the panel's child.
        VqTest::AnswerNextModal(
            [&](QWidget*)
            {
                // AddThroughDialog cannot be used here: it asks the dialog whether it is visible
                // after the answer, and by then the dialog has been deleted along with the panel.
                answered = true;
                delete m_panel;
                m_panel = nullptr;
            });
        QTest::mouseClick(ButtonNamed(*m_panel, "添加..."), Qt::LeftButton);
        EXPECT_TRUE(answered);
        EXPECT_TRUE(panel.isNull());
    }

    TEST_F(BaseLogPanelTest, ATabShowsTheNameTheUserTypedAsItIs)
    {
        AddThroughDialog([](LP::NewLogTabDialog& dialog) {
            QTest::keyClicks(dialog.GetForm().tabNameEdit, "R&D && QA");
            PressOk(dialog);
        });
        EXPECT_EQ(Titles(), QStringList{ "R&D && QA" });
        const auto saved = Saved();
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].m_tabName, "R&D && QA") << "the name is kept as typed";
    }

    TEST_F(BaseLogPanelTest, TheWindowBoxListsKnownWindowsAndTakesTypedOnes)
    {
        LogComponent component;
        AddThroughDialog([](LP::NewLogTabDialog& dialog) {
            QComboBox* box = dialog.GetForm().windowNameBox;
            EXPECT_FALSE(box->isHidden());
            // "All" comes first, followed by the two names from the component.
            ASSERT_EQ(box->count(), 3);
            EXPECT_EQ(box->itemText(0), QStringLiteral("All"));
            EXPECT_EQ(box->itemText(2), QStringLiteral("Render"));
            // Selecting the text first makes the typing replace "All" rather than add to it.
            box->lineEdit()->selectAll();
            QTest::keyClicks(box->lineEdit(), "Physics");
            QTest::keyClicks(dialog.GetForm().tabNameEdit, "P");
            PressOk(dialog);
        });
        const auto saved = Saved();
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(std::string(saved[0].m_window.c_str()), "Physics");
        // 15 is 8 + 4 + 2 + 1: four flags set, one for each of the four boxes left untouched.
        EXPECT_EQ(saved[0].m_filterFlags, 15u);
    }

    TEST_F(BaseLogPanelTest, AKnownWindowOutsideAsciiIsListedAsWrittenAndChosenWithTheSameBytes)
    {
        // The second escape ends at "r", which is not a hex digit, so the bytes are exactly C3 A8
        // followed by "re".
        const std::string window = "Rendu lumi\xC3\xA8re"; // "Rendu lumière" in UTF-8, as trace windows are written
        LogComponent component({ window });
        AddThroughDialog([&](LP::NewLogTabDialog& dialog) {
            QComboBox* box = dialog.GetForm().windowNameBox;
            ASSERT_EQ(box->count(), 2);
            EXPECT_EQ(box->itemText(1), QString::fromUtf8(window.c_str()));
            box->setCurrentIndex(1);
            QTest::keyClicks(dialog.GetForm().tabNameEdit, "R");
            PressOk(dialog);
        });
        const auto saved = Saved();
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(std::string(saved[0].m_window.c_str()), window) << "a tab for this window must show its lines";
    }

    TEST_F(BaseLogPanelTest, ClosingResettingAndReloadingTabs)
    {
        m_panel->AddLogTab(LP::TabSettings("Same", "", ""));
        m_panel->AddLogTab(LP::TabSettings("Same", "Asset", ""));
        m_panel->AddLogTab(LP::TabSettings("none", "", ""));
        m_panel->AddLogTab(LP::TabSettings("Third", "", ""));
        // Equal names are kept as separate tabs, and the refused "none" leaves no gap, so "Third"
        // lands at index 2 and is current.
        EXPECT_EQ(Titles(), (QStringList{ "Same", "Same", "Third" }));
        EXPECT_EQ(m_panel->GetTabWidget()->currentIndex(), 2);
        EXPECT_EQ(Saved().size(), 3u);

        // The user closes the last tab with its close button.
        QTabBar* bar = m_panel->GetTabWidget()->tabBar();
        QWidget* close = bar->tabButton(2, QTabBar::RightSide);
        ASSERT_NE(close, nullptr);
        QTest::mouseClick(close, Qt::LeftButton);
        EXPECT_EQ(Titles(), (QStringList{ "Same", "Same" }));
        EXPECT_EQ(Saved().size(), 2u);

        QSignalSpy reset(m_panel, &LP::BaseLogPanel::TabsReset);
        QTest::mouseClick(ButtonNamed(*m_panel, "重置"), Qt::LeftButton);
        EXPECT_EQ(reset.size(), 1);
        EXPECT_EQ(m_panel->GetTabWidgetCount(), 0);
        EXPECT_TRUE(Saved().empty());
        // Depends on the Saved() call just above, which stored the empty list.
        EXPECT_FALSE(m_panel->LoadState()); // an empty list keeps the tabs the owner adds

        m_panel->AddLogTab(LP::TabSettings("Kept", "", ""));
        m_panel->AddLogTab(LP::TabSettings("Also", "", ""));
        m_panel->SaveState();
        // Resetting clears the shown tabs but not the stored ones, so the load below still finds
        // "Kept" and "Also". It also replaces "Default" instead of adding to it.
        m_panel->onResetClicked();
        m_panel->AddLogTab(LP::TabSettings("Default", "", ""));
        ASSERT_TRUE(m_panel->LoadState());
        QStringList titles = Titles();
        // Sorted because only the set of tabs matters here; the order has its own test.
        titles.sort();
        EXPECT_EQ(titles, (QStringList{ "Also", "Kept" }));
        EXPECT_EQ(m_panel->GetTabWidgetAtIndex(5), nullptr);
    }

    TEST_F(BaseLogPanelTest, TabsComeBackInTheOrderTheyWereShown)
    {
        const QStringList names = { "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight" };
        for (const QString& name : names)
        {
            m_panel->AddLogTab(LP::TabSettings(name.toStdString().c_str(), "", ""));
        }
        // The user drags the last tab to the front.
        m_panel->GetTabWidget()->tabBar()->moveTab(7, 0);
        // Moving index 7 to 0 shifts the others right: Eight, One, Two and so on up to Seven. Both
        // the stored list and the reloaded tabs must follow this order, not the order of adding.
        const QStringList shown = Titles();
        ASSERT_EQ(shown.front(), "Eight");
        QStringList saved;
        for (const LP::TabSettings& settings : Saved())
        {
            saved << QString::fromUtf8(settings.m_tabName.c_str());
        }
        EXPECT_EQ(saved.join(',').toStdString(), shown.join(',').toStdString());
        m_panel->onResetClicked();
        ASSERT_TRUE(m_panel->LoadState());
        EXPECT_EQ(Titles().join(',').toStdString(), shown.join(',').toStdString());
    }

    TEST_F(BaseLogPanelTest, CopyAllCopiesTheCurrentTabFromTheEventLoop)
    {
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::mouseClick(ButtonNamed(*m_panel, "复制全部"), Qt::LeftButton);
        // Lets a queued copy run, so the unchanged clipboard shows that copying without a tab does
        // nothing.
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));

        m_panel->AddLogTab(LP::TabSettings("Shown", "", ""));
        QTest::mouseClick(ButtonNamed(*m_panel, "复制全部"), Qt::LeftButton);
        // The click only schedules the copy; the text changes once events are processed.
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
        QCoreApplication::processEvents();
        EXPECT_TRUE(QApplication::clipboard()->text().endsWith(QStringLiteral(" - w - Shown\n"))) << QApplication::clipboard()->text().toStdString();
    }

    TEST_F(BaseLogPanelTest, TheButtonBarSitsOnTheRowOfTabTitles)
    {
        m_panel->AddLogTab(LP::TabSettings("Tab", "", ""));
        // Lets pending layout work finish before positions are measured.
        QCoreApplication::processEvents();
        QWidget* bar = ButtonNamed(*m_panel, "重置")->parentWidget();
        EXPECT_EQ(bar->geometry().top(), 0);
        // A QRect's right edge is left + width - 1, so in a panel 800 wide the last column is 799
        // and the bar ends at 798, one pixel short.
        EXPECT_EQ(bar->geometry().right(), m_panel->width() - 2);
        EXPECT_EQ(bar->height(), m_panel->GetTabWidget()->tabBar()->sizeHint().height());
        // The tab widget fills the whole panel, so the bar shares the title row instead of taking
        // a row of its own.
        EXPECT_EQ(m_panel->GetTabWidget()->geometry(), m_panel->rect());
    }
} // namespace
