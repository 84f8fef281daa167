/*
 * Drives a tab widget, its bar, its overflow menu and its action tool bar with synthetic events,
 * and checks the state they are left in. The bar measures its tabs when painted, so tests change
 * something, force a paint with grab() and only then read widths, visibility or tool tips. Tests
 * that delete widgets in the middle of an event watch them through QPointer and deliver the
 * deferred deletes by hand, to tell what dies at once from what must outlive the event.
 * TabBarSettings holds static values that loading a configuration overwrites, so they carry over
 * from one test to the next in the same process.
 */
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/TabBar.h>
#include <VqQtComponents/Components/Widgets/TabWidget.h>
#include <VqQtComponents/Components/Widgets/TabWidgetActionToolBar.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/TempFolder.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ReleaseOverModal.h>
#include <Editor/ShowWidget.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPainter>
#include <QStyleOptionTab>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace
{
    using VqQtComponents::Style;
    using VqQtComponents::TabBar;
    using VqQtComponents::TabBarSettings;
    using VqQtComponents::TabWidget;

    // Stands in for the editor's style: tab sizes and close buttons from the module's hooks.
    class TabStyle : public QProxyStyle
    {
    public:
        // Naming the base style keeps the sizes that fall through to it from depending on the
        // desktop's native style.
        TabStyle()
            : QProxyStyle("Fusion")
        {
        }
        // The bar's hook is asked first and the base style answers only when the hook returns an
        // invalid size. QSize counts as valid from 0 x 0 upwards, so a hook that answers zero is
        // obeyed and does not fall through.
        QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const override
        {
            const QSize hooked = TabBar::sizeFromContents(this, type, option, size, widget, config);
            return hooked.isValid() ? hooked : QProxyStyle::sizeFromContents(type, option, size, widget);
        }
        // Read at each size request, while polish() is handed its configuration as an argument. A
        // test that polishes with an altered copy therefore still gets its sizes from this one.
        TabWidget::Config config = TabWidget::defaultConfig();
    };

    // Lets the test read the sizes the bar asks of the style, before Qt lays the tabs out.
    class MeasuredTabBar : public TabBar
    {
    public:
        using TabBar::TabBar;
        using TabBar::tabSizeHint;
    };

    // A bar that draws its labels itself, as the docking tab bars do.
    class LabelPaintingTabBar : public TabBar
    {
    public:
        // The parent may be null: the label test makes the bar on the stack with no tab widget
        // around it.
        explicit LabelPaintingTabBar(QWidget* parent = nullptr)
            : TabBar(parent)
        {
            m_paintsLabels = true;
        }
        using TabBar::initStyleOption;
    };

    // Widgets are locals of the test bodies, so they are gone before the fixture and the style it
    // holds.
    class TabWidgetTest : public VqTest::EditorTest
    {
    protected:
        // Adding a page hands it to the tab widget, which deletes it with itself. Each page shows
        // its own title, so a test can tell from the page whether the right one is in front. The
        // first tab added becomes the current one.
        void makeTabs(TabWidget& tabs, const QStringList& titles)
        {
            for (const QString& title : titles)
            {
                tabs.addTab(new QLabel(title), title);
            }
        }
        // Under the fixture's style and its configuration, 300 pixels wide and shown.
        void showStyled(TabWidget& tabs, const QStringList& titles)
        {
            // Qt does not pass a style set on a widget on to its children, so the bar gets it
            // separately. A custom bar has to be installed before this call, or the style lands on
            // the bar it replaces.
            tabs.setStyle(&style);
            tabs.tabBar()->setStyle(&style);
            // A failed ASSERT leaves only this helper: the calling test would go on with a widget
            // that has no tabs and is not shown.
            ASSERT_TRUE(TabWidget::polish(&style, &tabs, style.config));
            makeTabs(tabs, titles);
            tabs.resize(300, 200);
            tabs.show();
        }
        // setStyle() takes no ownership, so the style has to outlive the widgets that point to it.
        TabStyle style;
    };

    // Runs first: nothing in this program has loaded a configuration yet.
    TEST_F(TabWidgetTest, TabBarValuesAreUnsetUntilAConfigurationLoads)
    {
        // Alone in its process (as ctest runs it) nothing has loaded a configuration yet. After other
        // tests of the program one may have (a style manager finds the library's shipped files), so
        // the values are unset again to see the load below set them.
        if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1)
        {
            // The count is of the tests selected to run, so 1 means that no other test can have
            // loaded a configuration earlier in this process.
            EXPECT_EQ(TabBarSettings::closeButtonSize, -1);
            EXPECT_EQ(TabBarSettings::overflowSpacing, -1);
        }
        // Both are static, so this unsets them for the whole program, and it is the load below
        // that gives them usable values again.
        TabBarSettings::closeButtonSize = -1;
        TabBarSettings::overflowSpacing = -1;
        VqTest::TempFolder folder("vqtabs-");
        const QString path = QString::fromStdString((folder.Path() / "TabWidgetConfig.ini").string());
        {
            // The block ends the writer's life before the reader is made: its destructor writes
            // both keys to the file.
            QSettings settings(path, QSettings::IniFormat);
            settings.setValue("TabHeight", 26);
            // No image can be read from this path, which lets the test see that a bad path ends as
            // a null icon and not as a failed load.
            settings.setValue("TearIcon", "/nonexistent.png");
        }
        QSettings settings(path, QSettings::IniFormat);
        const TabWidget::Config config = TabWidget::loadConfig(settings);
        // Shows that the file was read: under the default configuration the overflow test finds
        // tabs 30 pixels high, not 26.
        EXPECT_EQ(config.tabHeight, 26);
        EXPECT_TRUE(config.tearIcon.isNull());
        // The file has no key for this, so the default stands.
        EXPECT_TRUE(config.showOverflowMenu);
        // Neither value is in the file or in the returned configuration being checked: loading
        // also fills the static settings, replacing the -1 set above.
        EXPECT_EQ(TabBarSettings::closeButtonSize, 16);
        EXPECT_EQ(TabBarSettings::overflowSpacing, 24);
    }

    TEST_F(TabWidgetTest, WidgetsWithoutTabsAreEmpty)
    {
        // No style is set and nothing is polished, so the class comes from the widget itself and
        // is there from construction.
        TabWidget tabs;
        EXPECT_TRUE(Style::hasClass(&tabs, "Empty"));
        EXPECT_TRUE(Style::hasClass(tabs.tabBar(), "Empty"));
        makeTabs(tabs, { "one" });
        // The widget and its bar each carry the class, and the two have to change together in both
        // directions: on the first tab added and on the last one removed.
        EXPECT_FALSE(Style::hasClass(&tabs, "Empty"));
        EXPECT_FALSE(Style::hasClass(tabs.tabBar(), "Empty"));
        tabs.removeTab(0);
        EXPECT_TRUE(Style::hasClass(&tabs, "Empty"));
        EXPECT_TRUE(Style::hasClass(tabs.tabBar(), "Empty"));
        // Qt's own hint would leave room for scroll buttons or a tab; a bar without tabs has to
        // give up its whole width.
        EXPECT_EQ(tabs.tabBar()->minimumSizeHint().width(), 0);
    }

    TEST_F(TabWidgetTest, OverflowingTabsShareTheWidthLeftByTheSelectedOne)
    {
        TabWidget tabs;
        // Installed before the tabs are styled and filled, so that showStyled() sets the style on
        // this bar and the hints read below are its own.
        auto* measured = new MeasuredTabBar(&tabs);
        tabs.setCustomTabBar(measured);
        showStyled(tabs, { "A rather long first title", "A rather long second title", "A rather long third title" });
        auto* bar = static_cast<TabBar*>(tabs.tabBar());
        // The spy starts after the widget is shown, so how many changes it sees depends on whether
        // a paint has already happened. The checks below ask for at least one and look at the
        // last.
        QSignalSpy overflowing(bar, &TabBar::overflowingChanged);
        // grab() paints into a pixmap at once, with no need to wait for the window system to ask
        // for a repaint.
        bar->grab(); // measured at the next paint
        ASSERT_EQ(bar->overflowState(), TabBar::OverflowState::Overflows);
        ASSERT_GE(overflowing.count(), 1);
        EXPECT_TRUE(overflowing.last().at(0).toBool());
        // Read after the paint: the hints of the other tabs depend on the measured state. The
        // selected tab keeps its own width and the rest is shared out.
        const int selected = measured->tabSizeHint(bar->currentIndex()).width();
        // The two other tabs halve what is left of 298 pixels. With a selected tab of 150 each
        // gets (298 - 150) / 2 = 74; with 151 it is 147 / 2 = 73, as the integer division drops
        // the odd pixel.
        EXPECT_EQ(measured->tabSizeHint(1).width(), (300 + 1 - 3 - selected) / 2);
        EXPECT_EQ(measured->tabSizeHint(2).width(), (300 + 1 - 3 - selected) / 2);
        EXPECT_EQ(measured->tabSizeHint(0).height(), 30);
        EXPECT_TRUE(tabs.actionToolBarContainer()->overflowButton()->isVisible());
        // Another selected tab leaves a different width to the others: the bar measures again.
        tabs.setCurrentIndex(1);
        EXPECT_EQ(bar->overflowState(), TabBar::OverflowState::Unmeasured);
        bar->grab();
        EXPECT_EQ(bar->overflowState(), TabBar::OverflowState::Overflows);

        // Without the overflow menu the bar never measures and tabs keep their own width.
        TabWidget plain;
        // showStyled() polishes with the fixture's configuration, so its steps are repeated here
        // with the altered one.
        plain.setStyle(&style);
        plain.tabBar()->setStyle(&style);
        // A copy, so the fixture's configuration keeps its overflow menu.
        TabWidget::Config noMenu = style.config;
        noMenu.showOverflowMenu = false;
        TabWidget::polish(&style, &plain, noMenu);
        makeTabs(plain, { "A rather long first title", "A rather long second title", "A rather long third title" });
        plain.resize(300, 200);
        plain.show();
        plain.tabBar()->grab();
        // The same titles at the same width overflowed above. Here even a paint leaves the state
        // unmeasured, because the configuration switched the handling off.
        EXPECT_EQ(static_cast<TabBar*>(plain.tabBar())->overflowState(), TabBar::OverflowState::Unmeasured);
        EXPECT_FALSE(plain.actionToolBarContainer()->overflowButton()->isVisible());
        EXPECT_FALSE(static_cast<TabBar*>(plain.tabBar())->getHandleOverflow());
    }

    // A rename changes the widths with no insertion, removal or resize: the bar measures again at its next paint.
    TEST_F(TabWidgetTest, ARenamedTabHasTheBarMeasureAgain)
    {
        TabWidget tabs;
        showStyled(tabs, { "one", "two", "three" });
        auto* bar = static_cast<TabBar*>(tabs.tabBar());
        // Settles the state at Fits first. Without this paint the bar would still be unmeasured,
        // and the measurement after the rename would prove nothing about the rename.
        bar->grab();
        ASSERT_EQ(bar->overflowState(), TabBar::OverflowState::Fits);
        // Only the text changes: the count, the order, the current tab and the widget's size stay
        // as they were.
        tabs.setTabText(2, "A rather long title that cannot stand beside the other two");
        bar->grab();
        EXPECT_EQ(bar->overflowState(), TabBar::OverflowState::Overflows);
        EXPECT_TRUE(tabs.actionToolBarContainer()->overflowButton()->isVisible()) << "the renamed tab is reachable";
    }

    TEST_F(TabWidgetTest, OverflowMenuIsRebuiltOnlyAfterChanges)
    {
        // The widget is neither styled nor shown. The menu and its entries work on the tabs alone
        // and do not need the bar to overflow.
        TabWidget tabs;
        makeTabs(tabs, { "one", "two", "three" });
        QMenu* menu = tabs.overflowMenu();
        // The menu is filled as it is about to open. Emitting the signal by hand fills it without
        // a popup and the event loop that comes with one.
        Q_EMIT menu->aboutToShow();
        ASSERT_EQ(menu->actions().size(), 3);
        // Kept to compare addresses: the same pointer after a second opening means the entries
        // were left alone. It is not used once the current tab changes, since a rebuild may delete
        // it.
        QAction* first = menu->actions().at(0);
        EXPECT_TRUE(first->isChecked());
        Q_EMIT menu->aboutToShow();
        EXPECT_EQ(menu->actions().at(0), first); // not rebuilt
        // Changing the current tab makes the entries out of date, so the next opening has to move
        // the check mark from entry 0 to entry 2.
        tabs.setCurrentIndex(2);
        Q_EMIT menu->aboutToShow();
        EXPECT_TRUE(menu->actions().at(2)->isChecked());
        EXPECT_FALSE(menu->actions().at(0)->isChecked());
        menu->actions().at(1)->trigger();
        EXPECT_EQ(tabs.currentIndex(), 1);
    }

    // A tab the editor disabled or hid cannot be clicked open; its menu entry must not open it either.
    TEST_F(TabWidgetTest, TheOverflowMenuOpensNoDisabledOrHiddenTab)
    {
        // Pairs a way to take tab 1 away and give it back with the property of its menu entry that
        // has to follow.
        struct Case
        {
            const char* name;
            std::function<void(TabWidget&, bool)> setAvailable;
            std::function<bool(const QAction*)> offered;
        };
        // Tab 1 is used because tab 0 is the current one. Qt moves the selection when the current
        // tab is disabled or hidden, and then the index could not show whether the entry opened
        // anything.
        const Case cases[] = {
            { "disabled", [](TabWidget& tabs, bool on) { tabs.setTabEnabled(1, on); }, [](const QAction* a) { return a->isEnabled(); } },
            { "hidden", [](TabWidget& tabs, bool on) { tabs.setTabVisible(1, on); }, [](const QAction* a) { return a->isVisible(); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            TabWidget tabs;
            makeTabs(tabs, { "one", "two", "three" });
            c.setAvailable(tabs, false);
            QMenu* menu = tabs.overflowMenu();
            Q_EMIT menu->aboutToShow();
            // The entry stays in the menu, disabled or invisible, so entry i still stands for tab
            // i.
            ASSERT_EQ(menu->actions().size(), 3);
            EXPECT_FALSE(c.offered(menu->actions().at(1)));
            menu->actions().at(1)->trigger();
            EXPECT_EQ(tabs.currentIndex(), 0) << "the tab was opened";
            c.setAvailable(tabs, true);
            // The entries mirror the tabs as they were at the last opening, so the menu has to
            // open again before the tab counts as available.
            Q_EMIT menu->aboutToShow();
            EXPECT_TRUE(c.offered(menu->actions().at(1)));
            menu->actions().at(1)->trigger();
            EXPECT_EQ(tabs.currentIndex(), 1);
        }
    }

    // The menu lists the tabs as they are when it opens: a tab renamed or dragged to another
    // place since the last opening must not leave an entry that names or selects another tab.
    TEST_F(TabWidgetTest, OverflowMenuFollowsTabsRenamedOrMovedSinceItLastOpened)
    {
        // With the tabs one, two, three and the last one current, the second change gives two,
        // one, three and leaves the current index at 2. The third gives three, one, two and takes
        // the current index to 0.
        const std::vector<std::pair<const char*, std::function<void(TabWidget&)>>> changes = {
            { "renamed", [](TabWidget& tabs) { tabs.setTabText(1, "renamed"); } },
            { "moved past the current tab", [](TabWidget& tabs) { tabs.tabBar()->moveTab(0, 1); } },
            { "current tab moved", [](TabWidget& tabs) { tabs.tabBar()->moveTab(2, 0); } },
        };
        for (const auto& [name, change] : changes)
        {
            SCOPED_TRACE(name);
            TabWidget tabs;
            makeTabs(tabs, { "one", "two", "three" });
            tabs.setCurrentIndex(2);
            QMenu* menu = tabs.overflowMenu();
            // Builds the entries for the tabs before the change. Without it the second opening
            // would be the first build, and entries kept from earlier would go untested.
            Q_EMIT menu->aboutToShow();
            change(tabs);
            Q_EMIT menu->aboutToShow();
            ASSERT_EQ(menu->actions().size(), tabs.count());
            for (int i = 0; i < tabs.count(); ++i)
            {
                EXPECT_EQ(menu->actions().at(i)->text(), tabs.tabText(i));
                EXPECT_EQ(menu->actions().at(i)->isChecked(), i == tabs.currentIndex());
            }
            // Compares by name, so an entry that kept its old index is caught: after moving tab 0
            // to 1, "one" stands at index 1, and an entry still holding 0 would select "two".
            for (QAction* entry : menu->actions())
            {
                entry->trigger();
                EXPECT_EQ(tabs.tabText(tabs.currentIndex()), entry->text());
            }
        }
    }

    // Tabs may close while the menu runs its event loop: an entry selects the tab it names, or nothing once that is gone.
    TEST_F(TabWidgetTest, OverflowMenuEntriesFollowTheirTabWhenTabsCloseWhileItIsOpen)
    {
        // Long enough that three of them do not fit in 300 pixels, as the overflow button is only
        // there when the tabs overflow.
        const QString first = "A rather long first title";
        const QString second = "A rather long second title";
        const QString third = "A rather long third title";
        // The tab deleted while the menu is open, and the tab that has to be current at the end.
        // The entry clicked is the second title's in both cases.
        struct Case
        {
            QString m_closing;
            QString m_selected;
        };
        // Closing the first tab moves the second from index 1 to 0, and its entry must still find
        // it. Closing the second leaves its entry with nothing to select, so the first stays
        // current.
        for (const Case& c : { Case{ first, second }, Case{ second, first } })
        {
            SCOPED_TRACE(c.m_closing.toStdString());
            TabWidget tabs;
            tabs.setStyle(&style);
            tabs.tabBar()->setStyle(&style);
            ASSERT_TRUE(TabWidget::polish(&style, &tabs, style.config));
            makeTabs(tabs, { first, second, third });
            tabs.resize(300, 200);
            tabs.show();
            tabs.tabBar()->grab();
            QToolButton* button = tabs.actionToolBarContainer()->overflowButton();
            ASSERT_TRUE(button->isVisible());
            // Shows that the entry was still in the menu and got its click. Without it the second
            // case would pass even if the callback did nothing, as the first tab is current
            // anyway.
            bool clicked = false;
            // Set up before the click, because the click does not return until the menu has
            // closed.
            VqTest::AnswerNextPopup([&](QWidget* popup) {
                auto* menu = static_cast<QMenu*>(popup);
                for (int i = 0; i < tabs.count(); ++i)
                {
                    if (tabs.tabText(i) == c.m_closing)
                    {
                        // Deleting a page takes its tab out of the widget. The later indexes shift
                        // with that, so the loop stops here.
                        delete tabs.widget(i);
                        break;
                    }
                }
                // Looks through the entries as they were when the menu opened: the one for a tab
                // that has just been deleted is expected to be there still.
                for (QAction* entry : menu->actions())
                {
                    if (entry->text() == second)
                    {
                        clicked = true;
                        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
                        break;
                    }
                }
                // A click on an entry normally closes the menu. If it is still open it must be
                // closed here, or the button's click below would not return.
                if (menu->isVisible())
                {
                    menu->close();
                }
            });
            // The test style gives the button no size: it is clicked as its shortcut would.
            button->click();
            EXPECT_TRUE(clicked);
            EXPECT_EQ(tabs.tabText(tabs.currentIndex()), c.m_selected);
        }
    }

    TEST_F(TabWidgetTest, ActionsBecomeToolButtons)
    {
        TabWidget tabs;
        // Showing the tool bar also creates it, so this has to come before the pointer is fetched.
        tabs.setActionToolBarVisible(true);
        auto* toolBar = tabs.actionToolBar();
        ASSERT_NE(toolBar, nullptr);
        QSignalSpy changed(toolBar, &VqQtComponents::TabWidgetActionToolBar::actionsChanged);
        QMenu options;
        auto* action = new QAction("Options", &tabs);
        // The button takes over this name, which is how findChild() can pick it out below.
        action->setObjectName("optionsAction");
        action->setMenu(&options);
        tabs.addAction(action);
        ASSERT_EQ(changed.count(), 1);
        // Searched for under the tool bar, so finding it also shows that the button is the tool
        // bar's child.
        auto* button = toolBar->findChild<QToolButton*>("optionsAction");
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->autoRaise());
        EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
        EXPECT_EQ(button->menu(), &options);
        EXPECT_EQ(button->toolTip(), "Options");

        // The button has to follow its action after it was made, not just copy it once.
        action->setText("Settings");
        EXPECT_EQ(button->text(), "Settings");
        EXPECT_EQ(button->toolTip(), "Settings") << "an icon-only button names its command in the tool tip";

        auto* plain = new QAction("Run", &tabs);
        tabs.addAction(plain);
        QSignalSpy triggered(plain, &QAction::triggered);
        // Buttons stand in the order in which their actions were added, so the last one belongs to
        // "Run".
        toolBar->buttons().last()->click();
        EXPECT_EQ(triggered.count(), 1);

        tabs.removeAction(action);
        // One signal each for adding "Options", adding "Run" and removing "Options". Renaming the
        // action in between changed a button but not the set of actions, and does not count.
        EXPECT_EQ(changed.count(), 3);
        // No event loop has run since the removal, so the button has to leave the tool bar at
        // once, even if it is deleted later.
        EXPECT_EQ(toolBar->findChild<QToolButton*>("optionsAction"), nullptr);
        EXPECT_EQ(toolBar->buttons().size(), 1);
    }

    // A command the editor switched off (or hid) must not run from its button.
    TEST_F(TabWidgetTest, AButtonFollowsWhetherItsActionIsEnabledAndVisible)
    {
        TabWidget tabs;
        tabs.setActionToolBarVisible(true);
        // isVisible() is true only when the parents are shown too, so the visibility checks at the
        // end need the widget on screen.
        tabs.show();
        auto* action = new QAction("Run", &tabs);
        // Disabled before it is added, so the button has to take over the state it finds as well
        // as the changes that follow.
        action->setEnabled(false);
        tabs.addAction(action);
        // value(0) gives null for an empty list, where first() would not be allowed, so the check
        // below can report it.
        QToolButton* button = tabs.actionToolBar()->buttons().value(0);
        ASSERT_NE(button, nullptr);
        QSignalSpy triggered(action, &QAction::triggered);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(triggered.count(), 0) << "the disabled action ran";
        action->setEnabled(true);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(triggered.count(), 1);
        // The count stays at 1, the click made while the action was enabled.
        action->setEnabled(false);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(triggered.count(), 1) << "the action disabled after it was added ran";
        action->setVisible(false);
        EXPECT_FALSE(button->isVisible());
        action->setVisible(true);
        EXPECT_TRUE(button->isVisible());
    }

    TEST_F(TabWidgetTest, AButtonFollowsAMenuGivenToOrTakenFromItsAction)
    {
        // The button can be built with or without a menu. Both ways have to end in the same state
        // when the menu is set and when it is taken away.
        for (const bool menuWhenAdded : { false, true })
        {
            SCOPED_TRACE(menuWhenAdded ? "menu when added" : "no menu when added");
            // Declared before the tab widget so that it is destroyed after it: an action does not
            // own its menu.
            QMenu options;
            TabWidget tabs;
            tabs.setActionToolBarVisible(true);
            tabs.show();
            auto* action = new QAction("Options", &tabs);
            action->setMenu(menuWhenAdded ? &options : nullptr);
            tabs.addAction(action);
            QToolButton* button = tabs.actionToolBar()->buttons().value(0);
            ASSERT_NE(button, nullptr);
            // In the second pass the action already has this menu, and setting it again must not
            // disturb the button.
            action->setMenu(&options);
            EXPECT_EQ(button->menu(), &options);
            EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
            // Without its menu the button must not try to open one (it crashed doing so).
            action->setMenu(nullptr);
            EXPECT_EQ(button->menu(), nullptr);
            QSignalSpy triggered(action, &QAction::triggered);
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(triggered.count(), 1) << "an action without a menu runs from its button again";
        }
    }

    // The colour picker adds its settings action first and shows the tool bar after.
    TEST_F(TabWidgetTest, ActionsAddedBeforeTheToolBarExistsGetButtonsToo)
    {
        // The first way lets the widget make its own tool bar. The second then puts another one in
        // its place, which has to give buttons to actions that already had them on the old one.
        const std::function<void(TabWidget&)> makeToolBar[] = {
            [](TabWidget& tabs) { tabs.setActionToolBarVisible(true); },
            [](TabWidget& tabs)
            {
                tabs.setActionToolBarVisible(true);
                tabs.setActionToolBar(new VqQtComponents::TabWidgetActionToolBar);
            },
        };
        for (std::size_t way = 0; way < std::size(makeToolBar); ++way)
        {
            TabWidget tabs;
            auto* settings = new QAction("Settings", &tabs);
            settings->setObjectName("settingsAction");
            tabs.addAction(settings);
            makeToolBar[way](tabs);
            ASSERT_NE(tabs.actionToolBar(), nullptr);
            auto* button = tabs.actionToolBar()->findChild<QToolButton*>("settingsAction");
            ASSERT_NE(button, nullptr) << "way " << way;
            // Exactly one: taking over earlier actions must not give an action a second button.
            EXPECT_EQ(tabs.actionToolBar()->buttons().size(), 1) << "way " << way;
            QSignalSpy triggered(settings, &QAction::triggered);
            button->click();
            EXPECT_EQ(triggered.count(), 1) << "way " << way;
        }
    }

    TEST_F(TabWidgetTest, AButtonsActionMayRemoveItselfWhenClicked)
    {
        // The button is deleted by its own click otherwise: valgrind shows the release reading it freed.
        const VqTest::ScopedFreedMemoryPoison poison;
        TabWidget tabs;
        tabs.setActionToolBarVisible(true);
        tabs.show();
        auto* toolBar = tabs.actionToolBar();
        ASSERT_NE(toolBar, nullptr);
        // Two rounds, so that the second button is made on a tool bar whose only button removed
        // itself during its own click.
        for (const char* name : { "Close", "Close again" })
        {
            SCOPED_TRACE(name);
            auto* action = new QAction(name, &tabs);
            tabs.addAction(action);
            // The removal runs while the button is still handling its mouse release. The action
            // itself lives on as a child of the tab widget.
            QObject::connect(action, &QAction::triggered, &tabs, [&tabs, action] { tabs.removeAction(action); });
            // Made after the action was added, so it counts the removal alone.
            QSignalSpy changed(toolBar, &VqQtComponents::TabWidgetActionToolBar::actionsChanged);
            ASSERT_EQ(toolBar->buttons().size(), 1);
            // Goes null when the button is destroyed, which lets the test tell "out of the tool
            // bar" from "deleted".
            QPointer<QToolButton> button = toolBar->buttons().first();
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(changed.count(), 1);
            EXPECT_TRUE(toolBar->buttons().isEmpty());
            // The button is out of the tool bar's list and no longer among its children as soon as
            // the click returns.
            EXPECT_TRUE(toolBar->findChildren<QToolButton*>().isEmpty());
            // No event loop runs here, so the pending deletion has to be delivered by hand before
            // the check that the button is really gone.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(button.isNull());
        }
        // The bar still turns the next action into a working button.
        auto* next = new QAction("Next", &tabs);
        tabs.addAction(next);
        QSignalSpy triggered(next, &QAction::triggered);
        ASSERT_EQ(toolBar->buttons().size(), 1);
        QTest::mouseClick(toolBar->buttons().first(), Qt::LeftButton);
        EXPECT_EQ(triggered.count(), 1);
    }

    TEST_F(TabWidgetTest, TheTabWidgetOrItsWindowMayGoWhileTheOverflowMenuIsOpen)
    {
        // Stands outside the loop and so stays in force through the deletions of each case.
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* m_what;
            bool m_deleteTheWindow;
            bool m_deferredDeletesRun; //!< the menu's loop goes on and runs deferred deletes before the menu closes
        };
        const Case cases[] = {
            { "the tab widget deleted", false, false },
            { "the window deleted", true, false },
            { "the window deleted and deferred deletes run in the menu's loop", true, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            const bool deleteTheWindow = c.m_deleteTheWindow;
            // Either of these may be deleted inside the menu's event loop, so both are held by
            // pointers that go null with them.
            QPointer<QWidget> window = new QWidget;
            // A child of the window, so deleting the window takes the tab widget along.
            QPointer<TabWidget> tabs = new TabWidget(window);
            tabs->setStyle(&style);
            tabs->tabBar()->setStyle(&style);
            ASSERT_TRUE(TabWidget::polish(&style, tabs, style.config));
            makeTabs(*tabs, { "A rather long first title", "A rather long second title", "A rather long third title" });
            tabs->resize(300, 200);
            window->resize(300, 200);
            window->show();
            tabs->tabBar()->grab();
            QPointer<QToolButton> button = tabs->actionToolBarContainer()->overflowButton();
            ASSERT_TRUE(button->isVisible());
            // The test style gives the button no size; a pointer must be able to reach it.
            button->setFixedSize(16, 16);
            // The object to be deleted from inside the menu. Both branches are cast to QObject
            // because the two pointer types would not otherwise give the condition one common
            // type.
            QPointer<QObject> doomed = deleteTheWindow ? static_cast<QObject*>(window) : static_cast<QObject*>(tabs);
            // Shows that the menu did open, as the deletion is made only from its callback.
            bool opened = false;
            VqTest::AnswerNextPopup([&](QWidget* popup) {
                opened = true;
                // The menu may go down with the tab widget, so it is looked at again only through
                // a pointer that notices.
                const QPointer<QWidget> menu(popup);
                delete doomed.data();
                if (c.m_deferredDeletesRun)
                {
                    // Deferred deletes are delivered here while the button's click is still on the
                    // stack. The button has to survive this as well, as it is checked right after
                    // the click.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                }
                if (menu && menu->isVisible())
                {
                    menu->close();
                }
            });
            // The middle of the 16 x 16 button. The call returns once the menu has closed, by
            // which time the tab widget is already gone.
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, 8));
            EXPECT_TRUE(opened);
            EXPECT_TRUE(tabs.isNull());
            // Deleted inside its own click otherwise: valgrind shows its release reading it freed.
            ASSERT_FALSE(button.isNull()) << "the overflow button went with its tab widget while its click was running";
            // Outliving its widget is not enough: the button must not stay on screen as a
            // leftover.
            EXPECT_FALSE(button->isVisible());
            // The click has returned, so the button may go now, and it must, or it would leak.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(button.isNull());
            // Does nothing when the window was the object deleted. In the first case it frees the
            // window that is left.
            delete window.data();
        }
    }

    TEST_F(TabWidgetTest, AButtonsActionMayDeleteTheTabWidgetOrItsWindowWhenClicked)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        for (const bool deleteTheWindow : { false, true })
        {
            SCOPED_TRACE(deleteTheWindow ? "the window deleted" : "the tab widget deleted");
            QPointer<QWidget> window = new QWidget;
            QPointer<TabWidget> tabs = new TabWidget(window);
            makeTabs(*tabs, { "one" });
            tabs->setActionToolBarVisible(true);
            window->show();
            // A child of the tab widget, so it is destroyed while its own triggered signal is
            // being delivered.
            auto* action = new QAction("Close", tabs);
            tabs->addAction(action);
            QPointer<QObject> doomed = deleteTheWindow ? static_cast<QObject*>(window) : static_cast<QObject*>(tabs);
            // A plain local counter, which outlives the action and the widgets.
            int triggered = 0;
            QObject::connect(action, &QAction::triggered, [&] { ++triggered; delete doomed.data(); });
            ASSERT_EQ(tabs->actionToolBar()->buttons().size(), 1);
            QPointer<QToolButton> button = tabs->actionToolBar()->buttons().first();

            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(triggered, 1);
            EXPECT_TRUE(tabs.isNull());
            // The window has to survive when only the tab widget inside it was deleted.
            EXPECT_EQ(window.isNull(), deleteTheWindow);
            // Deleted inside its own click otherwise: valgrind shows its release reading it freed.
            ASSERT_FALSE(button.isNull()) << "the button went with its tab widget while its click was running";
            // The button was taken out of its tool bar before that was destroyed. As a child it
            // would have been deleted along with it, in the middle of the click.
            EXPECT_EQ(button->parent(), nullptr);
            EXPECT_FALSE(button->isVisible());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(button.isNull());
            delete window.data();
        }
    }

    TEST_F(TabWidgetTest, AButtonDeletedThroughTheToolBarIsNoLongerTheActionsButton)
    {
        TabWidget tabs;
        tabs.setActionToolBarVisible(true);
        auto* toolBar = tabs.actionToolBar();
        ASSERT_NE(toolBar, nullptr);
        auto* first = new QAction("First", &tabs);
        tabs.addAction(first);
        ASSERT_EQ(toolBar->buttons().size(), 1);
        // Takes the button away through the tool bar and not by removing its action, so the first
        // action is left on the tab widget with no button.
        toolBar->removeWidgetFromLayout(toolBar->buttons().first());
        ASSERT_TRUE(toolBar->buttons().isEmpty());

        // The next button is as likely as not made where the deleted one lay.
        auto* second = new QAction("Second", &tabs);
        tabs.addAction(second);
        ASSERT_EQ(toolBar->buttons().size(), 1);
        QPointer<QToolButton> secondButton = toolBar->buttons().first();

        // Both steps reach for the button of an action that has none any more. Neither may touch
        // the second button, even if it was made at the same address.
        first->setText("Renamed");
        tabs.removeAction(first);
        ASSERT_FALSE(secondButton.isNull()) << "removing the first action deleted the second one's button";
        // A new button starts without text and gets one when its action changes, as the last check
        // shows. Any text here would be "Renamed", from the wrong action.
        EXPECT_TRUE(secondButton->text().isEmpty()) << secondButton->text().toStdString();
        EXPECT_EQ(toolBar->buttons().size(), 1);

        // The second action must still be tied to its own button after the first one was removed.
        second->setText("Shown");
        EXPECT_EQ(secondButton->text(), "Shown");
    }

    // The grabbing cursor is the whole application's while a tab is held: a bar that goes away
    // before the release arrives must not leave it behind for every other widget.
    TEST_F(TabWidgetTest, ABarGoneWhileATabIsHeldGivesTheCursorBack)
    {
        // Two ways for a bar to go away without seeing the release. Each gets the pointer by
        // reference, and the first leaves it null.
        const std::vector<std::pair<const char*, std::function<void(QPointer<TabWidget>&)>>> endings = {
            { "destroyed", [](QPointer<TabWidget>& tabs) { delete tabs.data(); } },
            { "hidden", [](QPointer<TabWidget>& tabs) { tabs->hide(); } },
        };
        for (const auto& [name, end] : endings)
        {
            SCOPED_TRACE(name);
            // The cursor belongs to the application, so one left over from an earlier test or case
            // would make the checks below meaningless.
            ASSERT_EQ(QApplication::overrideCursor(), nullptr);
            QPointer<TabWidget> tabs = new TabWidget;
            makeTabs(*tabs, { "one", "two" });
            tabs->show();
            // Not used after the widget has ended, as in the first case the bar is destroyed with
            // it.
            QTabBar* bar = tabs->tabBar();
            QTest::mousePress(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
            ASSERT_NE(QApplication::overrideCursor(), nullptr);
            end(tabs);
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            // Override cursors stack up. Clearing the stack keeps a failure here from spreading to
            // the next case and to later tests.
            while (QApplication::overrideCursor())
            {
                QApplication::restoreOverrideCursor();
            }
            delete tabs.data();
        }
    }

    // A prompt of the editor may open while a tab is held and take the release: the grabbing
    // cursor and the drag end there, and the next press on a tab picks it as usual.
    TEST_F(TabWidgetTest, ATabHeldWhenAModalDialogTakesTheReleaseIsLetGo)
    {
        // The tab is either just pressed or already being dragged when the dialog takes the
        // release, since the bar has more to undo in the second case.
        const std::vector<std::pair<const char*, bool>> holds = { { "pressed", false }, { "dragged", true } };
        for (const auto& [name, drags] : holds)
        {
            SCOPED_TRACE(name);
            TabWidget tabs;
            makeTabs(tabs, { "one", "two" });
            tabs.show();
            auto* bar = static_cast<TabBar*>(tabs.tabBar());
            // Without this a move with the button down would not drag the tab.
            bar->setMovable(true);
            const QPoint start = bar->tabRect(0).center();
            // The callback runs while the tab is held, which its first check confirms. The flag is
            // copied by name because C++17 does not let a lambda capture a structured binding
            // directly.
            VqTest::PressThenReleaseOverAModalDialog(bar, start, [&, drags = drags] {
                ASSERT_NE(QApplication::overrideCursor(), nullptr);
                if (drags)
                {
                    // Sent to the window, not the bar, so the position is translated into the
                    // window's coordinates.
                    QTest::mouseMove(tabs.windowHandle(), bar->mapTo(&tabs, start + QPoint(5, 0)));
                    ASSERT_TRUE(bar->isDragging());
                }
            });
            EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the grabbing cursor stayed";
            // Longer than the half second that the drag tests below give a tab to settle, so a
            // drag that ended at the release is over by now.
            QTest::qWait(700);
            EXPECT_FALSE(bar->isDragging());

            // A full press and release on another tab: it has to select that tab and leave no
            // cursor behind, as if nothing had been interrupted.
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
            EXPECT_EQ(bar->currentIndex(), 1);
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            while (QApplication::overrideCursor())
            {
                QApplication::restoreOverrideCursor();
            }
        }
    }

    TEST_F(TabWidgetTest, DraggedTabsSettleAfterTheirDistance)
    {
        TabWidget tabs;
        makeTabs(tabs, { "one", "two" });
        tabs.show();
        auto* bar = static_cast<TabBar*>(tabs.tabBar());
        bar->setMovable(true);
        // The unit for the release distance below, since the settling time depends on how far from
        // its place the tab is let go.
        const int tabWidth = bar->tabRect(bar->currentIndex()).width();
        const QPoint start = bar->tabRect(0).center();
        QTest::mousePress(bar, Qt::LeftButton, {}, start);
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
        // Built by hand so that the event reports the left button as held, which is what makes it
        // a drag and not a hover.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(5, 0)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        EXPECT_TRUE(bar->isDragging());
        // Released twice the tab's width away: half a second of settling.
        QTest::mouseRelease(bar, Qt::LeftButton, {}, start + QPoint(2 * tabWidth, 0));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // 300 ms into a settling time of 500 ms: the cursor is already given back, but the bar
        // still counts as dragging.
        QTest::qWait(300);
        EXPECT_TRUE(bar->isDragging());
        // 300 + 400 = 700 ms since the release, well past the half second.
        QTest::qWait(400);
        EXPECT_FALSE(bar->isDragging());
    }

    TEST_F(TabWidgetTest, ADragStartedWhileTheLastOneSettlesStaysADragUntilReleased)
    {
        TabWidget tabs;
        makeTabs(tabs, { "one", "two" });
        tabs.show();
        auto* bar = static_cast<TabBar*>(tabs.tabBar());
        bar->setMovable(true);
        const int tabWidth = bar->tabRect(bar->currentIndex()).width();
        const QPoint start = bar->tabRect(0).center();
        // Leaves the button pressed: the caller ends the drag with its own release, or keeps
        // holding it.
        const auto dragBy = [bar, start](int dx) {
            QTest::mousePress(bar, Qt::LeftButton, {}, start);
            QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(dx, 0)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &move);
        };
        // The first drag ends two tabs away (half a second of settling); the next one begins at once.
        dragBy(5);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, start + QPoint(2 * tabWidth, 0));
        // Begins at once after the release, so the end of the first drag's settling falls about
        // 500 ms into this one.
        dragBy(5);
        ASSERT_TRUE(bar->isDragging());
        // Waits past the moment when the first drag's settling would end, with the second drag
        // still held.
        QTest::qWait(700);
        EXPECT_TRUE(bar->isDragging()) << "the first drag's settling ended the one still held";
        // Released where it was pressed, so there is no distance to settle and 50 ms are enough
        // for the drag to end.
        QTest::mouseRelease(bar, Qt::LeftButton, {}, start);
        QTest::qWait(50);
        EXPECT_FALSE(bar->isDragging());
    }

    TEST_F(TabWidgetTest, OnlyTheHoveredTabShowsItsCloseButtonAndNarrowTabsTheirText)
    {
        // There is no file at this path, so each value falls back to its default. Loading also
        // resets the static settings that the close button's size comes from, whatever an earlier
        // test left in them.
        QSettings none(QStringLiteral("/nonexistent/TabWidgetConfig.ini"), QSettings::IniFormat);
        const TabWidget::Config config = TabWidget::loadConfig(none); // the defaults, also for the bars
        TabWidget tabs;
        TabWidget::polish(&style, &tabs, config);
        tabs.setTabsClosable(true);
        makeTabs(tabs, { "a", "second tab with a long title" });
        tabs.resize(600, 200);
        tabs.show();
        auto* bar = static_cast<TabBar*>(tabs.tabBar());
        // Styles differ on which end of the tab holds the close button, and the bar files the
        // button under that side.
        const auto side = static_cast<QTabBar::ButtonPosition>(bar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar));
        // A move with no button held, which is a plain hover.
        QMouseEvent hover(QEvent::MouseMove, QPointF(bar->tabRect(1).center()), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &hover);
        bar->grab();
        QWidget* first = bar->tabButton(0, side);
        QWidget* second = bar->tabButton(1, side);
        ASSERT_NE(second, nullptr);
        // Asked relative to the bar, so the answer does not depend on the window really being on
        // screen.
        EXPECT_FALSE(first->isVisibleTo(bar));
        ASSERT_TRUE(second->isVisibleTo(bar));
        const QRect rect = bar->tabRect(1);
        // The button is 16 pixels square, ends 4 pixels before the tab's right edge and sits one
        // pixel below the middle. For a tab at left 50 and top 0, 200 wide and 30 high, that is x
        // = 50 + 200 - 4 - 16 = 230 and y = (30 - 16) / 2 + 1 = 8.
        EXPECT_EQ(second->pos(), QPoint(rect.left() + rect.width() - 4 - 16, rect.top() + (rect.height() - 16) / 2 + 1));
        EXPECT_TRUE(bar->tabToolTip(1).isEmpty()); // wide enough to show its text

        // The checks below are about a narrow tab, so a font that made this one 96 pixels wide or
        // more has to stop the test here.
        ASSERT_LT(bar->tabRect(0).width(), 96);
        QMouseEvent narrow(QEvent::MouseMove, QPointF(bar->tabRect(0).center()), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &narrow);
        bar->grab();
        EXPECT_EQ(bar->tabToolTip(0), "a");
        // Even under the pointer a tab has to be at least 32 pixels wide to show its close button:
        // at 31 it stays hidden, at 32 it appears.
        EXPECT_EQ(first->isVisibleTo(bar), bar->tabRect(0).width() >= 32);
        // Moving on to another tab has to hide the button of the one left behind.
        EXPECT_FALSE(second->isVisibleTo(bar));
    }

    TEST_F(TabWidgetTest, TheCloseButtonStaysWithTheTabUnderThePointerWhenTabsComeAndGo)
    {
        // Tabs closed or opened by code (a document closed elsewhere) shift the others under a resting pointer.
        struct Case
        {
            const char* what;
            std::function<void(TabWidget&)> change;
        };
        // Both changes happen before index 2, where the pointer rests, so the tabs behind them
        // slide left or right under it.
        const Case cases[] = {
            { "a tab before it removed", [](TabWidget& tabs) { tabs.removeTab(1); } },
            { "a tab inserted before it", [](TabWidget& tabs) { tabs.insertTab(0, new QLabel("new"), "n"); } },
        };
        QSettings none(QStringLiteral("/nonexistent/TabWidgetConfig.ini"), QSettings::IniFormat);
        const TabWidget::Config config = TabWidget::loadConfig(none);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            TabWidget tabs;
            TabWidget::polish(&style, &tabs, config);
            tabs.setTabsClosable(true);
            // The long second title makes removing that tab shift the later ones by a good
            // distance.
            makeTabs(tabs, { "a", "second tab with a long title", "third tab", "fourth tab" });
            tabs.resize(800, 200);
            tabs.show();
            auto* bar = static_cast<TabBar*>(tabs.tabBar());
            const auto side = static_cast<QTabBar::ButtonPosition>(bar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar));
            // Taken before the change and used again after it: the pointer itself does not move.
            const QPoint pointer = bar->tabRect(2).center();
            QMouseEvent hover(QEvent::MouseMove, QPointF(pointer), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &hover);
            bar->grab();
            ASSERT_TRUE(bar->tabButton(2, side)->isVisibleTo(bar));

            // No mouse event follows, so the bar has to find out by itself which tab is now under
            // the pointer.
            c.change(tabs);
            bar->grab();
            // Worked out anew because the tabs have moved. It is -1 when no tab lies there any
            // more, and then the loop below expects each close button to be hidden.
            const int under = bar->tabAt(pointer);
            for (int i = 0; i < bar->count(); ++i)
            {
                EXPECT_EQ(bar->tabButton(i, side)->isVisibleTo(bar), i == under) << "tab " << i << ", pointer over " << under;
            }
        }
    }

    // A tool tip the caller gave a tab (a document's full path) is its own: hovering neither clears nor replaces it.
    TEST_F(TabWidgetTest, HoveringKeepsTheToolTipsTheCallerGaveTheTabs)
    {
        QSettings none(QStringLiteral("/nonexistent/TabWidgetConfig.ini"), QSettings::IniFormat);
        const TabWidget::Config config = TabWidget::loadConfig(none);
        TabWidget tabs;
        TabWidget::polish(&style, &tabs, config);
        makeTabs(tabs, { "a", "second tab with a long title" });
        tabs.setTabToolTip(0, "/project/a.prefab");
        tabs.setTabToolTip(1, "/project/second.prefab");
        tabs.resize(600, 200);
        tabs.show();
        auto* bar = static_cast<TabBar*>(tabs.tabBar());
        // The hover test shows what the bar does with these titles by itself: it gives the narrow
        // first tab its text as tool tip and leaves the wide second one without. Neither may
        // happen to a tool tip set by the caller.
        for (int tab : { 0, 1 })
        {
            QMouseEvent hover(QEvent::MouseMove, QPointF(bar->tabRect(tab).center()), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &hover);
            bar->grab();
        }
        EXPECT_EQ(bar->tabToolTip(0), "/project/a.prefab");
        EXPECT_EQ(bar->tabToolTip(1), "/project/second.prefab");

        // The bar's own tool tip of a narrow tab still follows a rename.
        tabs.setTabToolTip(0, QString());
        // With the caller's tool tip cleared, the next hover lets the bar supply its own again.
        QMouseEvent narrow(QEvent::MouseMove, QPointF(bar->tabRect(0).center()), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &narrow);
        bar->grab();
        ASSERT_EQ(bar->tabToolTip(0), "a");
        // No hover follows the rename, so the paint alone has to bring the bar's own tool tip up
        // to date.
        tabs.setTabText(0, "b");
        bar->grab();
        EXPECT_EQ(bar->tabToolTip(0), "b");
    }

    TEST_F(TabWidgetTest, BarsThatPaintTheirLabelsUseWhiteForTheSelectedTabAndAReadableGreyForTheOthers)
    {
        LabelPaintingTabBar bar;
        bar.addTab("WWWW");
        bar.addTab("WWWW");
        bar.resize(300, 30);
        const auto brightestIn = [&bar, this](int index) {
            QStyleOptionTab option;
            // Takes the text and the selected state from the bar; the first tab added is the
            // selected one.
            bar.initStyleOption(&option, index);
            // Replaces the tab's place in the bar with the image's own area, so both labels are
            // drawn in the same spot.
            option.rect = QRect(0, 0, 120, 30);
            QImage image(120, 30, QImage::Format_RGB32);
            // Darker than either label, so the brightest pixel found comes from the text and not
            // from the background.
            image.fill(QColor(40, 40, 40));
            QPainter painter(&image);
            EXPECT_TRUE(TabBar::drawTabBarTabLabel(&style, &option, &painter, &bar, style.config));
            // The painter has to let go of the image before its pixels are read.
            painter.end();
            int brightest = 0;
            for (int y = 0; y < image.height(); ++y)
            {
                for (int x = 0; x < image.width(); ++x)
                {
                    // White and grey have equal channels, so the green one alone tells how bright
                    // a pixel is. The maximum finds the full text colour among the softened edges
                    // of the letters.
                    brightest = qMax(brightest, qGreen(image.pixel(x, y)));
                }
            }
            return brightest;
        };
        EXPECT_EQ(brightestIn(0), 255); // selected: "#FFFFFF"
        // The others stay below the selected tab's white but read at 4.5 : 1 on a dock tab's #4D4D4D.
        const int other = brightestIn(1);
        EXPECT_LT(other, 255);
        // The relative luminance used for contrast ratios. The background 0x4D is 77, or 0.302 of
        // full scale, and comes out at about 0.074.
        const auto luminance = [](int grey) {
            const double v = grey / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        // The text's luminance has to reach about 4.5 * 0.124 - 0.05 = 0.51, which is a grey of
        // roughly 190. Together with the check above, that leaves the range from there to 254.
        EXPECT_GE((luminance(other) + 0.05) / (luminance(0x4D) + 0.05), 4.5) << "grey " << other << " on #4D4D4D";

        QTabBar plain;
        QStyleOptionTab option;
        // Not opened on any device, so the call has to turn down a bar of another class before it
        // draws anything.
        QPainter painter;
        EXPECT_FALSE(TabBar::drawTabBarTabLabel(&style, &option, &painter, &plain, style.config));
    }

    TEST_F(TabWidgetTest, SecondaryStyleMarksTheWidgetItsBarAndToolBar)
    {
        TabWidget tabs;
        // The tool bar has to exist before the style is applied, or there would be nothing to
        // mark.
        tabs.setActionToolBarVisible(true);
        TabWidget::applySecondaryStyle(&tabs, true);
        EXPECT_TRUE(Style::hasClass(&tabs, "Secondary"));
        EXPECT_TRUE(Style::hasClass(tabs.tabBar(), "Bordered"));
        EXPECT_TRUE(Style::hasClass(tabs.actionToolBar(), "Secondary"));
        // The tool bar gets the secondary mark alone; the border is for the tab bar.
        EXPECT_FALSE(Style::hasClass(tabs.actionToolBar(), "Bordered"));
    }

    // A tab chosen or closed by a click may lead the owner to close the whole widget: on the spot, or in a
    // question's event loop where the deferred delete is delivered, while the tab bar still handles the click.
    TEST_F(TabWidgetTest, WhoeverHearsAClickOnATabMayCloseTheWidget)
    {
        VqTest::ScopedFreedMemoryPoison poison;
        // Together with the loop below this makes four cases: either signal, with either way of
        // deleting.
        for (const bool closing : { false, true })
        for (const bool deferred : { false, true })
        {
            SCOPED_TRACE(closing ? "tabCloseRequested" : "currentChanged");
            SCOPED_TRACE(deferred ? "deferred delete delivered inside" : "deleted on the spot");
            // On the heap, because the widget is deleted by its own signal.
            QPointer<TabWidget> tabs = new TabWidget;
            makeTabs(*tabs, { "one", "two" });
            tabs->setTabsClosable(closing);
            tabs->resize(300, 200);
            ASSERT_TRUE(VqTest::ShowActive(*tabs));
            int heard = 0;
            // Called from inside the tab bar's mouse handling. The deferred branch delivers the
            // deletion before it returns, as an event loop opened at this point might.
            const auto close = [&] {
                ++heard;
                if (deferred)
                {
                    tabs->deleteLater();
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                }
                else
                {
                    delete tabs.data();
                }
            };
            QTabBar* bar = tabs->tabBar();
            if (closing)
            {
                QObject::connect(tabs, &QTabWidget::tabCloseRequested, close);
                QWidget* button = bar->tabButton(1, QTabBar::RightSide);
                // The side depends on the style, so the button is looked for on the right first
                // and then on the left.
                if (!button)
                {
                    button = bar->tabButton(1, QTabBar::LeftSide);
                }
                ASSERT_NE(button, nullptr);
                // The bar hides the close buttons of tabs that are not under the pointer, and no
                // hover was sent here.
                button->show();
                QTest::mouseClick(button, Qt::LeftButton);
            }
            else
            {
                // Connected only now because adding the first tab changes the current index as
                // well, which would close the widget before the click. Tab 0 is current, so
                // pressing tab 1 is a real change.
                QObject::connect(tabs, &QTabWidget::currentChanged, close);
                // The tab is chosen as the button goes down; the release goes to the bar only while it is there.
                const QPointer<QTabBar> pressed(bar);
                QTest::mousePress(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
                if (pressed)
                {
                    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
                }
            }
            // Runs whatever the click left posted, and then the deletions still pending, so that
            // later use of the deleted widgets would come up inside this case.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The owner hears of the click once, although the widget went away while the signal
            // was being sent.
            EXPECT_EQ(heard, 1);
            EXPECT_TRUE(tabs.isNull());
            // Does nothing if the widget is gone, as expected, and keeps a failed case from
            // leaking it.
            delete tabs.data();
        }
    }
} // namespace

namespace
{
    // Installing the bar already in place must keep it: the widget would go on with a deleted one.
    TEST_F(TabWidgetTest, InstallingTheBarAlreadyInPlaceKeepsIt)
    {
        TabWidget tabs;
        auto* custom = new TabBar(&tabs);
        tabs.setCustomTabBar(custom);
        // Would go null if the second installation deleted the bar as the one being replaced.
        const QPointer<TabBar> bar(custom);
        tabs.setCustomTabBar(custom);
        ASSERT_FALSE(bar.isNull());
        EXPECT_EQ(tabs.tabBar(), custom);
        // The bar must also still be connected: new tabs have to reach it, and so does a change of
        // the current tab.
        makeTabs(tabs, { "one", "two" });
        EXPECT_EQ(bar->count(), 2);
        tabs.setCurrentIndex(1);
        EXPECT_EQ(bar->currentIndex(), 1);
    }

    // A tool bar deleted by whoever made it leaves the widget without one, not with a pointer to it.
    TEST_F(TabWidgetTest, AnActionToolBarDeletedByItsMakerIsForgotten)
    {
        VqTest::ScopedFreedMemoryPoison poison;
        TabWidget tabs;
        auto* bar = new VqQtComponents::TabWidgetActionToolBar();
        tabs.setActionToolBar(bar);
        ASSERT_EQ(tabs.actionToolBar(), bar);
        // Deleted behind the tab widget's back, without telling it first.
        delete bar;
        EXPECT_EQ(tabs.actionToolBar(), nullptr);
        EXPECT_FALSE(tabs.isActionToolBarVisible());
        // Added while there is no tool bar, so the action has to wait for one.
        tabs.addAction(new QAction("after", &tabs));
        // Makes a new tool bar in place of the deleted one, and the waiting action gets its button
        // there.
        tabs.setActionToolBarVisible(true);
        ASSERT_NE(tabs.actionToolBar(), nullptr);
        EXPECT_EQ(tabs.actionToolBar()->buttons().size(), 1);
        // A second replacement, this time with the old tool bar still alive: the action again ends
        // up with exactly one button.
        tabs.setActionToolBar(new VqQtComponents::TabWidgetActionToolBar());
        EXPECT_EQ(tabs.actionToolBar()->buttons().size(), 1);
    }

    // A bar installed once tabs exist takes them over: Qt's own replacement starts the new bar empty, which hid
    // every page and put the next tab added over the first page in the stack.
    TEST_F(TabWidgetTest, ACustomBarInstalledAfterTabsTakesThemOver)
    {
        TabWidget tabs;
        makeTabs(tabs, { "one", "two", "three" });
        // The state set in these lines differs from what a newly added tab has, so each item shows
        // whether it was carried over. Index 2 matters for the same reason, as a bar filled from
        // scratch would select its first tab.
        tabs.setTabEnabled(1, false);
        tabs.setTabToolTip(2, "tip");
        tabs.setCurrentIndex(2);
        // The user sees the same page before and after, so moving the tabs to the new bar must not
        // announce a change of the current one.
        QSignalSpy changes(&tabs, &QTabWidget::currentChanged);
        auto* custom = new TabBar(&tabs);
        tabs.setCustomTabBar(custom);
        ASSERT_EQ(tabs.tabBar(), custom);
        ASSERT_EQ(tabs.count(), 3);
        EXPECT_EQ(tabs.tabText(1), "two");
        EXPECT_FALSE(tabs.isTabEnabled(1));
        EXPECT_EQ(tabs.tabToolTip(2), "tip");
        EXPECT_EQ(tabs.currentIndex(), 2);
        EXPECT_EQ(changes.count(), 0);
        // The next tab added has to land at the end, with its page at the same index in the stack.
        tabs.addTab(new QLabel("four"), "four");
        for (int i = 0; i < tabs.count(); ++i)
        {
            // Goes through each tab and compares the page in front with the tab's title, which
            // catches pages and tabs that are out of step.
            tabs.setCurrentIndex(i);
            const auto* page = qobject_cast<QLabel*>(tabs.currentWidget());
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->text(), tabs.tabText(i));
        }

        // A bar with tabs of its own would name pages the widget does not have: it is refused.
        auto* filled = new TabBar();
        filled->addTab("stray");
        tabs.setCustomTabBar(filled);
        EXPECT_EQ(tabs.tabBar(), custom);
        EXPECT_EQ(tabs.count(), 4);
        delete filled;
    }
} // namespace
