/*
 * Checks the tab group widget and its tab bar: how pages enter and leave, how titles are shown,
 * what the context menu and close buttons act on, and what happens when a listener destroys
 * widgets in the middle of a call. The fixture makes the tab widget the central widget of a main
 * window, and addPage() fills it with titled pages. Menu tests go through openMenu(), which
 * registers its answer before the menu opens, because the menu runs its own event loop until it is
 * closed. Tests in which the tab widget is deleted set the fixture's pointer to null at the same
 * moment and make a new one for the next round.
 */
#include <VqQtComponents/Components/Docking/DockMainWindow.h>
#include <VqQtComponents/Components/Docking/DockTabBar.h>
#include <VqQtComponents/Components/Docking/DockTabWidget.h>
#include <VqQtComponents/Components/Docking/StyledDockWidget.h>
#include <VqQtComponents/Components/Docking/TitleBar.h>

#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace DockTabWidgetTests
{
    using namespace VqQtComponents;

    // Used as the content of a page: ignoring the close event is how a widget refuses to close in
    // Qt, and the page then stays open as well.
    class Refusing : public QLabel
    {
    protected:
        void closeEvent(QCloseEvent* event) override { event->ignore(); }
    };

    // Makes the tab bar's size hint for a single tab callable from the tests by raising it to
    // public.
    class MeasuredDockTabBar : public DockTabBar
    {
    public:
        using DockTabBar::tabSizeHint;
    };

    class DockTabWidgetTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            mainWindow = new DockMainWindow;
            tabs = new DockTabWidget(mainWindow, mainWindow);
            mainWindow->setCentralWidget(tabs);
            mainWindow->resize(500, 300);
        }
        // Deletes just the main window. A tab widget still in place goes with it as its child, and
        // one that a test has already destroyed has left that tree by itself.
        void TearDown() override
        {
            delete mainWindow;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // The page starts as a child of the main window and is moved by addTab(). It gets a title
        // but no object name, so tests find it by tab text or pointer.
        StyledDockWidget* addPage(const QString& title)
        {
            auto* page = new StyledDockWidget(title, mainWindow);
            page->setWidget(new QLabel(title));
            tabs->addTab(page);
            return page;
        }
        // Not part of the set-up: tests that need laid-out tabs, visible widgets or mouse
        // positions call it after adding their pages.
        void show()
        {
            mainWindow->show();
            QCoreApplication::processEvents();
        }
        // Opens the context menu at a point of a widget and lets the check act on it while it runs.
        static bool openMenu(QWidget* widget, const QPoint& pos, const std::function<void(QMenu*)>& check)
        {
            // The answer holds its own share of this flag and its own copy of the check, so it
            // does not refer to this call's locals even if no popup appears and it outlives the
            // call.
            auto opened = std::make_shared<bool>(false);
            // Must be registered before the event is sent, since sendEvent() does not return while
            // the menu is open.
            VqTest::AnswerNextPopup([opened, check](QWidget* popup) {
                auto* menu = qobject_cast<QMenu*>(popup);
                if (menu)
                {
                    *opened = true;
                    check(menu);
                    // Ends the menu's event loop, which lets sendEvent() below return.
                    menu->close();
                }
            });
            QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
            QApplication::sendEvent(widget, &event);
            QCoreApplication::processEvents();
            return *opened;
        }
        // Compares the full text, including the tab's title. A missing action is recorded as a
        // failure and gives null.
        static QAction* actionNamed(QMenu* menu, const QString& text)
        {
            for (QAction* action : menu->actions())
            {
                if (action->text() == text)
                {
                    return action;
                }
            }
            ADD_FAILURE() << "no action " << text.toStdString();
            return nullptr;
        }

        DockMainWindow* mainWindow = nullptr;
        // Becomes null when a listener destroys the tab widget, which is how the tests with
        // several rounds know that they need a new one.
        DockTabWidget* tabs = nullptr;
    };

    TEST_F(DockTabWidgetTest, PagesLoseTheirTitleBarWhileTabbedAndTrackTheirTitles)
    {
        StyledDockWidget* page = addPage("Scene");
        EXPECT_EQ(page->customTitleBar(), nullptr);
        EXPECT_TRUE(DockTabWidget::IsTabbed(page));
        EXPECT_EQ(DockTabWidget::ParentTabWidget(page), tabs);
        page->setWindowTitle("Renamed");
        EXPECT_EQ(tabs->tabText(0), "Renamed");

        // Created after the page was added, so it records the removal alone.
        QSignalSpy counts(tabs, &DockTabWidget::tabCountChanged);
        tabs->removeTab(page);
        EXPECT_EQ(tabs->count(), 0);
        ASSERT_EQ(counts.count(), 1);
        EXPECT_EQ(counts.at(0).at(0).toInt(), 0);
        EXPECT_NE(page->customTitleBar(), nullptr);
        // A page that leaves is handed back to the main window and not left without a parent.
        EXPECT_EQ(page->parentWidget(), mainWindow);
        EXPECT_FALSE(DockTabWidget::IsTabbed(page));
        // The page has no tab any more; a title connection kept from its time in the group would
        // now act on a tab that is gone.
        page->setWindowTitle("Later");
        // A null page is refused with -1 and leaves the count as it was.
        EXPECT_EQ(tabs->addTab(nullptr), -1);
        EXPECT_EQ(tabs->count(), 0);

        QLabel notADock;
        // Calls the base class on purpose: it accepts a plain widget, which gives the group a page
        // that is not a dock.
        tabs->TabWidget::addTab(&notADock, "plain");
        tabs->removeTab(0);
        EXPECT_EQ(tabs->count(), 1) << "only styled pages leave";
        // Taken out through QTabWidget, because the tab widget's own removeTab() has just left it
        // in place.
        tabs->QTabWidget::removeTab(0);
    }

    TEST_F(DockTabWidgetTest, EveryTurnInATabGroupLeavesThePageOneTitleBar)
    {
        StyledDockWidget* page = addPage("Scene");
        // The page enters and leaves the group several times, so a title bar forgotten at each
        // turn would add up and show in the count.
        for (int turn = 0; turn < 3; ++turn)
        {
            tabs->removeTab(page);
            tabs->addTab(page);
        }
        tabs->removeTab(page);
        // A title bar given to deleteLater() stays a child of the page until this runs and would
        // otherwise be counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<QWidget*> bars = page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        EXPECT_EQ(std::count_if(bars.begin(), bars.end(), [](QWidget* w) { return qobject_cast<TitleBar*>(w) != nullptr; }), 1);
        EXPECT_NE(page->customTitleBar(), nullptr);
    }

    TEST_F(DockTabWidgetTest, TabsAndTheirMenuShowATitleAsItIs)
    {
        StyledDockWidget* page = addPage("R&D");
        addPage("Other");
        show();
        EXPECT_EQ(VqTest::MnemonicShows(tabs->tabText(0)).toStdString(), "R&D");
        // Qt reads a single & as the mark of a shortcut letter and && as one visible &. To show
        // this title unchanged, the tab text has to be Q&&A &&&& more.
        page->setWindowTitle("Q&A && more");
        EXPECT_EQ(VqTest::MnemonicShows(tabs->tabText(0)).toStdString(), "Q&A && more");
        DockTabBar* bar = tabs->dockTabBar();
        QStringList shown;
        openMenu(bar, bar->tabRect(0).center(), [&](QMenu* menu) {
            for (QAction* action : menu->actions())
            {
                // The texts are collected while the menu is open, because its actions cannot be
                // relied on once openMenu() has returned.
                shown << VqTest::MnemonicShows(action->text());
            }
        });
        EXPECT_TRUE(shown.contains("Close Q&A && more")) << shown.join(" | ").toStdString();
    }

    TEST_F(DockTabWidgetTest, ClosingAPageRemovesItsTabAndRefusalsKeepTheGroup)
    {
        addPage("A");
        StyledDockWidget* b = addPage("B");
        show();
        EXPECT_TRUE(b->close());
        EXPECT_EQ(tabs->count(), 1);

        StyledDockWidget* stubborn = addPage("Stubborn");
        stubborn->setWidget(new Refusing);
        EXPECT_FALSE(tabs->closeTabs());
        // The group held A and Stubborn. A closed and Stubborn refused, so one tab is left and
        // closeTabs() reports false.
        EXPECT_EQ(tabs->count(), 1);
        EXPECT_FALSE(tabs->close());
        EXPECT_TRUE(tabs->isVisible());
    }

    TEST_F(DockTabWidgetTest, ContextMenuActsOnTheTabUnderThePointer)
    {
        addPage("First");
        addPage("Second");
        show();
        DockTabBar* bar = tabs->dockTabBar();
        // Opens and closes a menu on the first tab beforehand, so that the next menu would act on
        // the wrong tab if the earlier one were still remembered.
        openMenu(bar, bar->tabRect(0).center(), [](QMenu*) {});
        const bool opened = openMenu(bar, bar->tabRect(1).center(), [&](QMenu* menu) {
            // A failed ASSERT returns from the lambda only, so openMenu() still closes the menu
            // and the test does not hang in it.
            ASSERT_NE(actionNamed(menu, "取消锁定 Second"), nullptr);
            EXPECT_TRUE(actionNamed(menu, "关闭标签组")->isEnabled());
            actionNamed(menu, "Close Second")->trigger();
        });
        EXPECT_TRUE(opened);
        EXPECT_EQ(tabs->count(), 1);
        EXPECT_EQ(tabs->tabText(0), "First");

        // One tab left: the group entries are off; the tab may undock since the group may.
        openMenu(bar, bar->tabRect(0).center(), [&](QMenu* menu) {
            EXPECT_FALSE(actionNamed(menu, "关闭标签组")->isEnabled());
            EXPECT_FALSE(actionNamed(menu, "取消锁定标签组")->isEnabled());
            EXPECT_TRUE(actionNamed(menu, "取消锁定 First")->isEnabled());
        });
    }

    TEST_F(DockTabWidgetTest, TheMenuOfATabFollowsItWhenTabsChangeWhileItIsOpen)
    {
        // Pages may close or move while the menu runs its event loop (a tool closes its own window): the entries still
        // act on the tab the menu was opened on, and on nothing once that one is gone.
        struct Case
        {
            const char* m_meanwhile;
            // Called while the menu is open, with the pages by title, before the entry is clicked.
            std::function<void(std::map<QString, StyledDockWidget*>&)> m_change;
            QStringList m_left;
        };
        // The menu is opened on B at index 1. When A closes, B moves to index 0 and a remembered
        // index 1 would close C. When B closes, index 1 is C, which must stay. When A moves to the
        // end the order is B, C, A, and index 1 would again hit C.
        const Case cases[] = {
            { "A closes", [](auto& pages) { ASSERT_TRUE(pages["A"]->close()); }, { "C" } },
            { "B closes", [](auto& pages) { ASSERT_TRUE(pages["B"]->close()); }, { "A", "C" } },
            { "A moves last", [this](auto&) { tabs->dockTabBar()->moveTab(0, 2); }, { "C", "A" } },
        };
        for (const Case& c : cases)
        {
            while (tabs->count() > 0)
            {
                // Clears what the case before left. Deleting a page also removes its tab, so the
                // loop ends when the group is empty.
                delete tabs->widget(0);
            }
            std::map<QString, StyledDockWidget*> pages;
            for (const char* title : { "A", "B", "C" })
            {
                pages[title] = addPage(title);
            }
            show();
            DockTabBar* bar = tabs->dockTabBar();
            const bool opened = openMenu(bar, bar->tabRect(1).center(), [&](QMenu* menu) {
                QAction* close = actionNamed(menu, "Close B");
                ASSERT_NE(close, nullptr);
                c.m_change(pages);
                // A real click on the open menu, after the change, so the entry is chosen just as
                // a user would choose it.
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(close).center());
            });
            EXPECT_TRUE(opened) << c.m_meanwhile;
            QStringList left;
            for (int i = 0; i < tabs->count(); ++i)
            {
                left << tabs->tabText(i);
            }
            EXPECT_EQ(left, c.m_left) << c.m_meanwhile;
        }
    }

    TEST_F(DockTabWidgetTest, UndockEntriesFollowWhetherTheGroupMayUndock)
    {
        // A tab container that is the only dock of a floating window may not undock its group.
        StyledDockWidget floating("Floating");
        // Builds a floating window by hand: the outer dock holds an inner main window, that holds
        // the container dock, and the container holds the tab widget with its single page.
        auto* inner = new DockMainWindow(&floating);
        inner->SetFancyDockingOwner(inner);
        floating.setWidget(inner);
        auto* container = new StyledDockWidget("Container", inner);
        inner->addDockWidget(Qt::LeftDockWidgetArea, container);
        auto* groupTabs = new DockTabWidget(inner, container);
        container->setWidget(groupTabs);
        auto* page = new StyledDockWidget("Only", inner);
        groupTabs->addTab(page);
        floating.setFloating(true);
        floating.show();
        QCoreApplication::processEvents();

        DockTabBar* bar = groupTabs->dockTabBar();
        EXPECT_TRUE(openMenu(bar, bar->tabRect(0).center(), [&](QMenu* menu) {
            // With one tab in the central tab widget, undocking that tab is allowed; here it is
            // off as well, because a lone tab follows what its group may do.
            EXPECT_FALSE(actionNamed(menu, "取消锁定 Only")->isEnabled());
            EXPECT_FALSE(actionNamed(menu, "取消锁定标签组")->isEnabled());
        }));

        // Beside the tabs of a bar that stands in for the window's title bar, the window's menu opens.
        bar->setIsShowingWindowControls(true);
        QWidget* menuParent = nullptr;
        // A point 20 pixels to the right of the only tab, at half the bar's height. The assertion
        // below confirms that no tab lies there.
        const QPoint beside(bar->tabRect(0).right() + 20, bar->height() / 2);
        ASSERT_LT(bar->tabAt(beside), 0);
        EXPECT_TRUE(openMenu(bar, beside, [&](QMenu* menu) { menuParent = menu->parentWidget(); }));
        // The parent shows whose menu it is: the title bar of the floating window, although the
        // click landed on the tab bar.
        EXPECT_EQ(menuParent, floating.customTitleBar());
    }

    TEST_F(DockTabWidgetTest, CloseGroupClosesEveryTab)
    {
        addPage("A");
        addPage("B");
        addPage("C");
        show();
        // Listens to the bar's own signal, so the test sees each request to close and not only the
        // final count.
        QSignalSpy closes(tabs->dockTabBar(), &DockTabBar::closeTab);
        openMenu(tabs->dockTabBar(), tabs->dockTabBar()->tabRect(1).center(),
                 [&](QMenu* menu) { actionNamed(menu, "关闭标签组")->trigger(); });
        ASSERT_EQ(closes.count(), 3);
        for (const QList<QVariant>& arguments : closes)
        {
            // Each request names index 0, because the remaining tabs move down after every close:
            // A, then B, then C is first. Counting upwards instead would skip B and run past the
            // end.
            EXPECT_EQ(arguments.at(0).toInt(), 0);
        }
        EXPECT_EQ(tabs->count(), 0);
    }

    TEST_F(DockTabWidgetTest, ClosingTheGroupStopsAtAPageThatRefuses)
    {
        // A page that refuses (its user kept it open) is asked once, and the group stays as it is.
        class CountingRefusal : public QLabel
        {
        public:
            // Counts the close events received, to tell being asked once from being asked again
            // for each tab in the group.
            int asked = 0;

        protected:
            void closeEvent(QCloseEvent* event) override
            {
                ++asked;
                event->ignore();
            }
        };
        StyledDockWidget* first = addPage("A");
        auto* refusal = new CountingRefusal;
        first->setWidget(refusal);
        addPage("B");
        addPage("C");
        show();
        QSignalSpy closes(tabs->dockTabBar(), &DockTabBar::closeTab);
        openMenu(tabs->dockTabBar(), tabs->dockTabBar()->tabRect(1).center(),
                 [&](QMenu* menu) { actionNamed(menu, "关闭标签组")->trigger(); });
        // The group closes from index 0 and this page never leaves that index, so going on for
        // three tabs would ask it three times.
        EXPECT_EQ(refusal->asked, 1);
        EXPECT_EQ(closes.count(), 1);
        // The page that refuses comes first, so B and C are not reached and remain.
        EXPECT_EQ(tabs->count(), 3);
    }

    TEST_F(DockTabWidgetTest, OnlyTheCurrentTabShowsItsCloseButton)
    {
        addPage("A");
        addPage("B");
        show();
        DockTabBar* bar = tabs->dockTabBar();
        // The style decides whether close buttons sit left or right of the text, so the side is
        // asked for and not assumed.
        const auto side = static_cast<QTabBar::ButtonPosition>(bar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar));
        // Goes to the second tab and back to the first, so each button is seen both shown and
        // hidden.
        for (int current : { 1, 0 })
        {
            // Read right after the layout change: painting later shows the hovered tab's button instead.
            tabs->setCurrentIndex(current);
            for (int i = 0; i < 2; ++i)
            {
                ASSERT_NE(bar->tabButton(i, side), nullptr);
                EXPECT_EQ(bar->tabButton(i, side)->isVisible(), i == current) << current << " " << i;
            }
        }
        QSignalSpy closes(bar, &DockTabBar::closeTab);
        // The loop ended with tab 0 current, so this is the button that is visible.
        qobject_cast<QAbstractButton*>(bar->tabButton(0, side))->click();
        ASSERT_EQ(closes.count(), 1);
        EXPECT_EQ(closes.at(0).at(0).toInt(), 0);
        EXPECT_EQ(tabs->count(), 1);
        EXPECT_EQ(tabs->tabText(0), "B");
    }

    TEST_F(DockTabWidgetTest, SingleTabMayFillTheWidth)
    {
        // A bar on its own, outside a tab widget, so that no other layout affects the measured
        // sizes.
        MeasuredDockTabBar bar;
        bar.addTab("Only");
        QSignalSpy changed(&bar, &DockTabBar::singleTabFillsWidthChanged);
        bar.setSingleTabFillsWidth(true);
        bar.setSingleTabFillsWidth(true);
        // The second call sets the value already held and must not signal again.
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(bar.sizeHint(), bar.tabSizeHint(0));
        bar.addTab("Second");
        // The setting is still on, but it applies to a lone tab; with two tabs the ordinary
        // QTabBar hint is used.
        EXPECT_EQ(bar.sizeHint(), bar.QTabBar::sizeHint());
        EXPECT_EQ(bar.height(), DockTabBar::Height);
    }

    TEST_F(DockTabWidgetTest, PressesBesideTheTabsReportTheWholeGroup)
    {
        addPage("A");
        show();
        QSignalSpy pressed(tabs, &DockTabWidget::tabIndexPressed);
        QSignalSpy doubleClicked(tabs, &DockTabWidget::tabBarDoubleClicked);
        // Sixty pixels in from the right edge, near x = 440 in a window 500 wide, well clear of
        // one short tab.
        const QPoint beside(tabs->width() - 60, 10);
        // No child widget lies at this point, so the press reaches the tab widget itself and not
        // the tab bar.
        ASSERT_EQ(tabs->childAt(beside), nullptr);
        QTest::mousePress(tabs, Qt::LeftButton, {}, beside);
        QTest::mouseRelease(tabs, Qt::LeftButton, {}, beside);
        ASSERT_EQ(pressed.count(), 1);
        // An index of -1 stands for the whole group, as opposed to a single tab.
        EXPECT_EQ(pressed.at(0).at(0).toInt(), -1);
        QTest::mouseDClick(tabs, Qt::LeftButton, {}, beside);
        EXPECT_EQ(doubleClicked.count(), 1);

        // The events sent for the double click may have reported presses too, so the record is
        // emptied before the tab itself is clicked.
        pressed.clear();
        QTest::mouseClick(tabs->dockTabBar(), Qt::LeftButton, {}, tabs->dockTabBar()->tabRect(0).center());
        ASSERT_GE(pressed.count(), 1);
        EXPECT_EQ(pressed.at(0).at(0).toInt(), 0);
    }
    TEST_F(DockTabWidgetTest, AListenerMayDestroyTheTabWidgetOrThePageWhenThePageArrives)
    {
        // Told of the new tab, a listener destroys the tab widget (the page goes with it, a child of its page
        // stack) or the page alone: the adding call touches neither after, and reports no tab.
        for (const bool destroyTabs : { true, false })
        {
            SCOPED_TRACE(destroyTabs ? "the tab widget" : "the page");
            // The round before may have destroyed the tab widget, and this round then needs a new
            // one in its place.
            if (!tabs)
            {
                tabs = new DockTabWidget(mainWindow, mainWindow);
                mainWindow->setCentralWidget(tabs);
            }
            QPointer<StyledDockWidget> page = new StyledDockWidget("Scene", mainWindow);
            // The tab widget is also the receiver, so the connection ends with it and a
            // replacement starts without a listener.
            QObject::connect(tabs, &DockTabWidget::tabWidgetInserted, tabs,
                [this, destroyTabs](QWidget* inserted)
                {
                    if (destroyTabs)
                    {
                        // Sets the member to null before the deletion begins, so that neither the
                        // fixture nor a later round sees a dangling pointer.
                        delete std::exchange(tabs, nullptr);
                    }
                    else
                    {
                        delete inserted;
                    }
                });
            // Kept apart from the member, which the listener sets to null: this one shows whether
            // the object itself is gone.
            QPointer<DockTabWidget> watched = tabs;
            // The page was inserted for a moment, yet the result is -1, because by the time
            // addTab() returns there is no tab that an index could name.
            EXPECT_EQ(tabs->addTab(page), -1);
            EXPECT_TRUE(page.isNull());
            EXPECT_EQ(watched.isNull(), destroyTabs);
            if (!destroyTabs)
            {
                EXPECT_EQ(tabs->count(), 0);
            }
        }
    }
    TEST_F(DockTabWidgetTest, AListenerMayDestroyTheTabWidgetWhenItsTabCountChanges)
    {
        // Told that a tab left, a listener deletes the tab widget at once: the tab widget's code, and the page stack's
        // that it drives, touches nothing of it after. The page that left lives on, or closes, as it was asked.
        enum class Leaving
        {
            Removed,
            Closed,
        };
        for (const Leaving leaving : { Leaving::Removed, Leaving::Closed })
        {
            SCOPED_TRACE(leaving == Leaving::Removed ? "removed" : "closed");
            if (!tabs)
            {
                tabs = new DockTabWidget(mainWindow, mainWindow);
                mainWindow->setCentralWidget(tabs);
            }
            QPointer<StyledDockWidget> page = addPage("Scene");
            QPointer<StyledDockWidget> other = addPage("Other");
            show();
            std::vector<int> counts;
            QObject::connect(tabs, &DockTabWidget::tabCountChanged, tabs,
                [this, &counts](int count)
                {
                    // Recorded before the deletion, so that a second signal sent during the
                    // destruction would be seen in the list too.
                    counts.push_back(count);
                    delete std::exchange(tabs, nullptr);
                });
            QPointer<DockTabWidget> watched = tabs;
            switch (leaving)
            {
            case Leaving::Removed:
                tabs->removeTab(page);
                break;
            case Leaving::Closed:
                EXPECT_TRUE(page->close());
                break;
            }
            QCoreApplication::processEvents();
            EXPECT_TRUE(watched.isNull());
            // The group went from two tabs to one and reported that once. Tearing down the tab
            // widget with the other page still in it sends no further count.
            EXPECT_EQ(counts, std::vector<int>{ 1 });
            // The page that stayed in the group was destroyed along with the tab widget.
            EXPECT_TRUE(other.isNull());
            // The page that left had already been given back to the main window when the signal
            // came, so it is not destroyed with the group.
            ASSERT_FALSE(page.isNull());
            EXPECT_EQ(page->parentWidget(), mainWindow);
            EXPECT_FALSE(DockTabWidget::IsTabbed(page));
            if (leaving == Leaving::Closed)
            {
                EXPECT_FALSE(page->isVisible());
            }
            // Deleted here because it now belongs to the main window and would otherwise stay
            // around during the next round.
            delete page;
        }
    }
    TEST_F(DockTabWidgetTest, APageWhoseCloseDestroysTheTabWidgetEndsClosingTheGroup)
    {
        // Asked to close, the first page's content destroys the whole tab widget, the other pages with it: closing
        // the group, by request or by a close event, stops there without touching the tab widget again.
        class Destroying : public QLabel
        {
        public:
            std::function<void()> m_onClose;

        protected:
            void closeEvent(QCloseEvent* event) override
            {
                // Moved into a local and cleared first. It therefore runs once, and it stays alive
                // while it runs even if it destroys this label, whose member it was.
                if (std::function<void()> destroy = std::exchange(m_onClose, nullptr))
                {
                    destroy();
                }
                // Uses the parameter only: after destroy() the label may be gone, so no member may
                // be touched here.
                event->accept();
            }
        };
        for (const bool byCloseEvent : { false, true })
        {
            SCOPED_TRACE(byCloseEvent ? "close event" : "closeTabs");
            if (!tabs)
            {
                tabs = new DockTabWidget(mainWindow, mainWindow);
                mainWindow->setCentralWidget(tabs);
            }
            StyledDockWidget* first = addPage("A");
            auto* content = new Destroying;
            content->m_onClose = [this] { delete std::exchange(tabs, nullptr); };
            first->setWidget(content);
            QPointer<StyledDockWidget> second = addPage("B");
            QPointer<DockTabWidget> watched = tabs;
            // Both ways report success, although the pages after the first were destroyed with the
            // tab widget and not closed one by one.
            EXPECT_TRUE(byCloseEvent ? tabs->close() : tabs->closeTabs());
            EXPECT_TRUE(watched.isNull());
            EXPECT_TRUE(second.isNull());
        }
    }
    TEST_F(DockTabWidgetTest, APageThatHoldsTheTabWidgetIsRefused)
    {
        // A dock that holds the tab widget, as its tab container does or a floating window's container around
        // that, would become a page inside itself: the widget tree would close into a loop.
        auto* outer = new StyledDockWidget("Window", mainWindow);
        // The tree from outside in is outer, innerWindow, container, inner, with page A in the tab
        // widget.
        auto* innerWindow = new DockMainWindow(outer);
        outer->setWidget(innerWindow);
        auto* container = new StyledDockWidget("Container", innerWindow);
        innerWindow->addDockWidget(Qt::LeftDockWidgetArea, container);
        auto* inner = new DockTabWidget(mainWindow, container);
        container->setWidget(inner);
        inner->addTab(new StyledDockWidget("A", mainWindow));
        // container holds the tab widget directly and outer holds it three levels further up, so
        // looking at the direct parent alone would not be enough to refuse both.
        for (StyledDockWidget* holder : { container, outer })
        {
            SCOPED_TRACE(holder->windowTitle().toStdString());
            // Parent and title bar are noted first, since adding a page normally changes both. A
            // refusal has to come before either is touched.
            QWidget* const parent = holder->parentWidget();
            QWidget* const titleBar = holder->titleBarWidget();
            EXPECT_EQ(inner->addTab(holder), -1);
            EXPECT_EQ(inner->count(), 1);
            EXPECT_EQ(holder->parentWidget(), parent);
            EXPECT_EQ(holder->titleBarWidget(), titleBar) << "a refused page keeps its title bar";
        }
    }
} // namespace DockTabWidgetTests
