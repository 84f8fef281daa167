/*
 * Drives FancyDocking through the life of floating windows and tab groups: creating, titling,
 * closing, restoring, splitting and dropping. A floating window is a StyledDockWidget container
 * around an inner QMainWindow, and a tab group is a DockTabWidget inside a dock widget of its own.
 * Much of the manager's work is queued, such as title updates, window removal and docking drops,
 * so tests change something, then call flush and look at the result. Several tests delete a dock,
 * a window or the manager between those two steps to check that the queued work copes with it.
 */
#include <VqQtComponents/Components/Docking/DockMainWindow.h>
#include <VqQtComponents/Components/Docking/DockTabBar.h>
#include <VqQtComponents/Components/Docking/DockTabWidget.h>
#include <VqQtComponents/Components/Docking/FancyDocking.h>
#include <VqQtComponents/Components/Docking/StyledDockWidget.h>
#include <VqQtComponents/Components/Docking/TitleBar.h>

#include <Common/PoisonFreedMemory.h>
#include <Editor/EditorTestHost.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace
{
    using namespace VqQtComponents;
    using Buttons = QList<DockBarButton::WindowDecorationButton>;
    // Button lists are compared in order, so this is also the expected order from left to right in
    // the list.
    const Buttons WindowButtons{ DockBarButton::MinimizeButton, DockBarButton::MaximizeButton, DockBarButton::CloseButton };

    class FancyDockingTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            mainWindow = new DockMainWindow;
            mainWindow->setCentralWidget(new QLabel("centre"));
            mainWindow->setGeometry(50, 50, 600, 400);
            docking = new FancyDocking(mainWindow, "test");
            mainWindow->show();
        }
        void TearDown() override
        {
            delete mainWindow;
            // Deletions queued while the window was torn down run here, not in the next test.
            flush();
        }
        // The order matters: queued calls run first and may themselves ask for a deferred delete,
        // which the second line then carries out. The other way round such a widget would survive
        // the flush.
        static void flush()
        {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // The name serves as title, object name and label text, so tests can find the dock by name
        // and compare window titles with it. Each dock goes to the left area of the given window.
        StyledDockWidget* makeDock(const QString& name, QMainWindow* into)
        {
            auto* dock = new StyledDockWidget(name, into);
            dock->setObjectName(name);
            dock->setWidget(new QLabel(name));
            into->addDockWidget(Qt::LeftDockWidgetArea, dock);
            dock->show();
            return dock;
        }
        // Works only for the inner window of a floating one, whose parent is the container. The
        // cast is unchecked, and the fixture's main window has no parent to give.
        static TitleBar* floatingTitleBar(QMainWindow* inner)
        {
            return static_cast<StyledDockWidget*>(inner->parentWidget())->customTitleBar();
        }

        DockMainWindow* mainWindow = nullptr;
        FancyDocking* docking = nullptr;
    };

    TEST_F(FancyDockingTest, FloatingWindowsCarryTheirButtonsWhereTheUserSeesThem)
    {
        QMainWindow* inner = docking->createFloatingMainWindow("_test_window", QRect(100, 120, 300, 200), true);
        auto* container = qobject_cast<StyledDockWidget*>(inner->parentWidget());
        ASSERT_NE(container, nullptr);
        EXPECT_TRUE(container->isFloating());
        EXPECT_TRUE(container->testAttribute(Qt::WA_DeleteOnClose));
        EXPECT_TRUE(qobject_cast<DockMainWindow*>(inner)->HasFancyDocking());
        // The identifier passed at creation is the name under which the manager lists the window,
        // and later the key of its saved state.
        EXPECT_EQ(docking->orderedFloatingDockWidgetNames(), QStringList({ "_test_window" }));
        EXPECT_TRUE(docking->IsFloatingDockWidget(container));

        StyledDockWidget* first = makeDock("first", inner);
        docking->UpdateTitleBars(inner);
        // With a single dock the container hides its own title bar and the dock's bar carries the
        // window buttons, so the user sees one bar instead of two.
        EXPECT_EQ(floatingTitleBar(inner)->drawMode(), TitleBar::TitleBarDrawMode::Hidden);
        EXPECT_EQ(first->customTitleBar()->buttons(), WindowButtons);

        StyledDockWidget* second = makeDock("second", inner);
        docking->UpdateTitleBars(inner);
        // With two docks neither speaks for the whole window, so the container's bar appears and
        // takes the buttons from both.
        EXPECT_EQ(floatingTitleBar(inner)->drawMode(), TitleBar::TitleBarDrawMode::Simple);
        EXPECT_EQ(floatingTitleBar(inner)->buttons(), WindowButtons);
        EXPECT_TRUE(first->customTitleBar()->buttons().isEmpty());
        EXPECT_TRUE(second->customTitleBar()->buttons().isEmpty());
    }

    TEST_F(FancyDockingTest, ATabGroupAloneInAWindowGetsTheWindowActionsOnce)
    {
        QMainWindow* inner = docking->createFloatingMainWindow("_test_window", QRect(100, 120, 300, 200), true);
        StyledDockWidget* page = makeDock("page", inner);
        // The page is wrapped twice: it becomes a page of the tab widget, and that becomes the
        // content of a new container dock in the inner window.
        DockTabWidget* tabs = docking->createTabWidget(inner, page);
        EXPECT_TRUE(tabs->objectName().isEmpty());
        auto* container = qobject_cast<QDockWidget*>(tabs->parentWidget());
        ASSERT_NE(container, nullptr);
        // The container is the part that carries a generated name; the tab widget itself stays
        // unnamed.
        EXPECT_TRUE(container->objectName().startsWith(docking->tabContainerIdentifierPrefix()));
        EXPECT_EQ(tabs->count(), 1);
        EXPECT_TRUE(DockTabWidget::IsTabbed(page));

        // Called twice on purpose: the second pass must find the actions already there and not add
        // another three.
        docking->UpdateTitleBars(inner);
        docking->UpdateTitleBars(inner);
        QStringList names;
        for (QAction* action : tabs->actions())
        {
            names << action->objectName();
        }
        EXPECT_EQ(names, QStringList({ "minimizeButton", "maximizeButton", "closeButton" }));

        // Index 1 is the maximize action in the list just checked. It has to act on the whole
        // floating window, not on the tab group.
        tabs->actions().at(1)->trigger();
        EXPECT_TRUE(inner->window()->isMaximized());

        // A second dock beside the group takes the actions away again.
        makeDock("other", inner);
        docking->UpdateTitleBars(inner);
        EXPECT_TRUE(tabs->actions().isEmpty());
    }

    TEST_F(FancyDockingTest, AClosedFloatingWindowComesBackWithItsDockWidget)
    {
        const QRect geometry(120, 140, 320, 220);
        QMainWindow* inner = docking->createFloatingMainWindow("_test_window", geometry, true);
        QPointer<QWidget> container = inner->parentWidget();
        StyledDockWidget* dock = makeDock("tool", inner);
        // The layout must settle before the geometry is recorded, or the restored window would be
        // compared with a passing size.
        flush();
        const QRect placed = container->geometry();

        dock->close();
        // Saves the window's state under its name and queues its deletion; the container is gone
        // only after the flush.
        docking->destroyIfUseless(inner);
        flush();
        EXPECT_TRUE(container.isNull());
        EXPECT_TRUE(docking->hasSavedFloatingWindowState("_test_window"));
        EXPECT_TRUE(docking->orderedFloatingDockWidgetNames().isEmpty());
        // The dock was handed to the main window before the container went, otherwise it would
        // have been deleted as its child.
        EXPECT_EQ(dock->parentWidget(), mainWindow);

        // Builds a new floating window with the old name and geometry, and puts the dock into it.
        EXPECT_TRUE(docking->restoreDockWidget(dock));
        auto* again = mainWindow->findChild<StyledDockWidget*>("_test_window");
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->geometry(), placed);
        EXPECT_EQ(dock->parentWidget(), again->widget());
        // The saved state is used up by the restore, so it cannot be applied a second time.
        EXPECT_FALSE(docking->hasSavedFloatingWindowState("_test_window"));
    }

    TEST_F(FancyDockingTest, ADockShownAgainBeforeItsEmptiedWindowIsGoneComesBackInANewOne)
    {
        // Closing and reopening a panel in one go: the emptied window is only deleted later, and a dock
        // widget put back into it would be deleted along with it.
        QMainWindow* inner = docking->createFloatingMainWindow("_test_window", QRect(120, 140, 320, 220), true);
        QPointer<QWidget> container = inner->parentWidget();
        QPointer<StyledDockWidget> dock = makeDock("tool", inner);
        flush();

        dock->close();
        docking->destroyIfUseless(inner);
        // No flush comes before this call, so the old container still exists under the same name
        // and is waiting for its deletion.
        EXPECT_TRUE(docking->restoreDockWidget(dock));
        flush();
        EXPECT_TRUE(container.isNull());
        ASSERT_FALSE(dock.isNull()) << "the dock widget went with the window it was put back into";
        // The old window is gone by now, so the lookup by name can only find the new one.
        auto* again = mainWindow->findChild<StyledDockWidget*>("_test_window");
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(dock->parentWidget(), again->widget());
        EXPECT_EQ(docking->orderedFloatingDockWidgetNames(), QStringList{ "_test_window" });
    }

    TEST_F(FancyDockingTest, TheLastTabTakesItsContainerAndAnEmptyWindowWithIt)
    {
        QMainWindow* inner = docking->createFloatingMainWindow("_test_window", QRect(100, 120, 300, 200), true);
        StyledDockWidget* page = makeDock("page", inner);
        DockTabWidget* tabs = docking->createTabWidget(inner, page);
        QPointer<QWidget> container = tabs->parentWidget();
        QPointer<QWidget> window = inner->parentWidget();
        QList<QPointer<QAction>> buttons;
        for (QAction* action : tabs->actions())
        {
            // These pointers turn null when an action is deleted, which lets the test check its
            // end without touching it.
            buttons << action;
        }
        // Nothing was flushed and UpdateTitleBars was not called here, so createTabWidget must
        // have set up the buttons itself.
        ASSERT_EQ(buttons.size(), 3) << "the group alone in its window shows the window buttons";
        flush();

        EXPECT_TRUE(page->close());
        // The removal runs in a chain: the page leaves the group, the empty container goes, and
        // the floating window left without docks goes after it.
        flush();
        EXPECT_TRUE(container.isNull());
        EXPECT_TRUE(window.isNull());
        for (const QPointer<QAction>& button : buttons)
        {
            EXPECT_TRUE(button.isNull()) << "the window buttons go with their tab group";
        }
        // The page left its group for the main window, the owner of every dock widget.
        EXPECT_EQ(page->parentWidget(), mainWindow);
        EXPECT_NE(page->customTitleBar(), nullptr);
    }

    TEST_F(FancyDockingTest, UniqueNamesArePaddedRandomNumbers)
    {
        makeDock("taken", mainWindow);
        const QRegularExpression shape("^_p_ *[0-9]+$");
        for (int i = 0; i < 20; ++i)
        {
            const QString name = docking->getUniqueDockWidgetName("_p_");
            // The number fills a field of 16 characters, padded with spaces on the left. With the
            // 3 characters of the prefix that makes 19, however many digits were drawn.
            EXPECT_EQ(name.size(), 3 + 16);
            EXPECT_TRUE(shape.match(name).hasMatch()) << name.toStdString();
            EXPECT_EQ(mainWindow->findChild<QDockWidget*>(name), nullptr);
        }
        // Both prefixes are built from the identifier "test" given in SetUp.
        EXPECT_EQ(docking->floatingWindowIdentifierPrefix(), "_test_");
        EXPECT_EQ(docking->tabContainerIdentifierPrefix(), "_testtabcontainer_");

        // A prefix is text: a '%' followed by a digit in it is kept, not filled with the number.
        for (const QString& prefix : { QStringLiteral("_%1_"), QStringLiteral("_a%2b_") })
        {
            // The length shows the prefix came through whole: "_%1_" gives 4 + 16 = 20 characters,
            // "_a%2b_" gives 6 + 16 = 22.
            const QString name = docking->getUniqueDockWidgetName(prefix);
            EXPECT_TRUE(name.startsWith(prefix)) << name.toStdString();
            EXPECT_EQ(name.size(), prefix.size() + 16) << name.toStdString();
        }
    }

    TEST_F(FancyDockingTest, FloatingTitleFollowsTheTopLeftDock)
    {
        QMainWindow* inner = docking->createFloatingMainWindow("_test_window", QRect(100, 120, 400, 300), true);
        QWidget* container = inner->parentWidget();
        StyledDockWidget* page = makeDock("page", inner);
        DockTabWidget* tabs = docking->createTabWidget(inner, page);
        StyledDockWidget* second = makeDock("second", inner);
        second->setWindowTitle("Second page");
        tabs->addTab(second);
        flush();

        // The group is the top left dock, and its title is that of the current page, so switching
        // tabs is enough to rename the window.
        tabs->setCurrentIndex(1);
        flush();
        EXPECT_EQ(container->windowTitle(), "Second page");
        tabs->setCurrentIndex(0);
        flush();
        EXPECT_EQ(container->windowTitle(), "page");

        // With its only dock hidden the window has nothing to be named after, and the queued
        // update clears the title.
        tabs->parentWidget()->hide();
        docking->QueueUpdateFloatingWindowTitle(inner);
        flush();
        EXPECT_EQ(container->windowTitle(), "");
    }

    TEST_F(FancyDockingTest, ATitleUpdateQueuedBeforeTheManagerGoesIsDropped)
    {
        QMainWindow* inner = docking->createFloatingMainWindow("_test_window", QRect(100, 120, 400, 300), true);
        QWidget* container = inner->parentWidget();
        makeDock("page", inner);
        // Title updates queued by the setup must run before "kept" is set, or they could overwrite
        // it and hide what is tested.
        flush();
        container->setWindowTitle("kept");
        docking->QueueUpdateFloatingWindowTitle(inner);
        // The manager goes before the queued update runs; the main window and the floating window stay.
        delete docking;
        docking = nullptr;
        flush();
        EXPECT_EQ(container->windowTitle(), "kept");
    }

    TEST_F(FancyDockingTest, AnEmptiedFloatingWindowGoesOnlyWhileItsManagerLives)
    {
        // The window's removal is queued when its last dock is hidden; a manager gone by then leaves it be.
        for (const bool managerGoes : { false, true })
        {
            // Names the round in a failure message, since both rounds run the same checks.
            SCOPED_TRACE(managerGoes ? "manager deleted first" : "manager kept");
            if (!docking)
            {
                docking = new FancyDocking(mainWindow, "test");
            }
            QPointer<StyledDockWidget> page = makeDock("page", mainWindow);
            flush();
            docking->makeDockWidgetFloating(page, QRect(100, 120, 400, 300));
            flush();
            auto* inner = qobject_cast<QMainWindow*>(page->parentWidget());
            ASSERT_NE(inner, nullptr);
            // Makes sure the dock really moved into a window of its own; hiding it in the main
            // window would prove nothing.
            ASSERT_NE(inner, mainWindow);
            QPointer<QWidget> container = inner->parentWidget();
            // The window now has no visible dock, and its removal is queued but has not run.
            page->hide();
            if (managerGoes)
            {
                delete docking;
                docking = nullptr;
            }
            flush();
            // With the manager kept the container must be gone; with the manager deleted it must
            // still be there.
            EXPECT_EQ(container.isNull(), !managerGoes);
            // Either widget may be gone already. The pointers are null in that case, and deleting
            // null does nothing.
            delete page;
            delete container;
            flush();
        }
    }

    TEST_F(FancyDockingTest, SplittingHalvesTheFirstDock)
    {
        StyledDockWidget* first = makeDock("first", mainWindow);
        StyledDockWidget* second = makeDock("second", mainWindow);
        mainWindow->resizeDocks({ first }, { 300 }, Qt::Horizontal);
        flush();
        const QRect before = second->geometry();
        // A null main window or a null second dock makes the call do nothing, so the layout stays
        // exactly as it was.
        docking->splitDockWidget(mainWindow, first, nullptr, Qt::Horizontal);
        docking->splitDockWidget(nullptr, first, second, Qt::Horizontal);
        flush();
        EXPECT_EQ(second->geometry(), before);

        const int width = first->width();
        docking->splitDockWidget(mainWindow, first, second, Qt::Horizontal);
        flush();
        // Each dock gets half the width the first one had: 300 would become about 150 and 150. The
        // 4 pixels leave room for the separator and rounding.
        EXPECT_NEAR(first->width(), width / 2, 4);
        EXPECT_NEAR(second->width(), width / 2, 4);
        EXPECT_GT(second->x(), first->x());
        EXPECT_EQ(FancyDocking::NumVisibleDockWidgets(mainWindow), 2);
        // Null gives -1, which cannot be mistaken for a window with no visible docks.
        EXPECT_EQ(FancyDocking::NumVisibleDockWidgets(nullptr), -1);
    }

    TEST_F(FancyDockingTest, HoverFadesInToFortyPercentOnTheFifthTick)
    {
        EXPECT_EQ(docking->dropZoneHoverColor(), QColor(23, 163, 205));
        docking->startDropZoneHoverFadeIn();
        // Each tick adds a fifth of the final opacity, 0.4 / 5 = 0.08, so the third tick stands at
        // 0.24.
        const double expected[] = { 0.08, 0.16, 0.24, 0.32, 0.4 };
        for (double value : expected)
        {
            // The slot is called by name, which needs it to stay known to Qt's meta-object system.
            // No events are processed inside the loop, so the timer cannot add ticks of its own.
            QMetaObject::invokeMethod(docking, "onDropZoneHoverFadeInUpdate");
            EXPECT_NEAR(docking->dropZoneHoverOpacity(), value, 1e-9);
        }
        // Compared exactly: the last tick must land on the maximum itself, not on a sum of rounded
        // steps.
        EXPECT_EQ(docking->dropZoneHoverOpacity(), FancyDocking::MaxHoverOpacity);
        // Gives a timer that was still running time to tick and push the value further.
        QTest::qWait(60);
        EXPECT_EQ(docking->dropZoneHoverOpacity(), FancyDocking::MaxHoverOpacity) << "the timer has stopped";
    }

    TEST_F(FancyDockingTest, WidgetContainsPointIncludesEdges)
    {
        QLabel* centre = static_cast<QLabel*>(mainWindow->centralWidget());
        flush();
        const QPoint topLeft = centre->mapToGlobal(QPoint(0, 0));
        EXPECT_TRUE(docking->WidgetContainsPoint(centre, topLeft));
        // The last pixel is at width - 1 and height - 1; a point at the full width is already
        // outside.
        EXPECT_TRUE(docking->WidgetContainsPoint(centre, topLeft + QPoint(centre->width() - 1, centre->height() - 1)));
        EXPECT_FALSE(docking->WidgetContainsPoint(centre, topLeft + QPoint(centre->width(), 0)));
        EXPECT_FALSE(docking->WidgetContainsPoint(nullptr, topLeft));
    }

    TEST_F(FancyDockingTest, TabContainerRecordsStreamAsNameListAndIndex)
    {
        FancyDocking::TabContainerType written{ "_test_window", { "a", "b" }, 1 };
        QByteArray bytes;
        {
            // The stream lives in its own scope, so it is finished with the bytes before they are
            // read.
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << written;
        }
        // Reading the fields one by one, not as a record, fixes the stored order and the 32-bit
        // index. Data streamed earlier could not be read back if either changed.
        QDataStream in(bytes);
        QString name;
        QStringList tabs;
        qint32 index = -1;
        in >> name >> tabs >> index;
        EXPECT_EQ(name, written.floatingDockName);
        EXPECT_EQ(tabs, written.tabNames);
        EXPECT_EQ(index, 1);
        // The type must be registered under this very name for Qt to look it up at run time.
        EXPECT_NE(QMetaType::type("FancyDocking::TabContainerType"), QMetaType::UnknownType);
    }
} // namespace
namespace
{
    // A dock widget dropped onto itself, or onto a page of its own tab group, has nowhere to go: it stays as it was.
    TEST_F(FancyDockingTest, ADockDroppedOntoItselfOrItsOwnPageStaysWhereItWas)
    {
        StyledDockWidget* a = makeDock("a", mainWindow);
        StyledDockWidget* b = makeDock("b", mainWindow);
        for (Qt::DockWidgetArea area : { Qt::LeftDockWidgetArea, Qt::TopDockWidgetArea, Qt::AllDockWidgetAreas })
        {
            // The flush after this call matters: docking steps are queued, so a wrong one would
            // only show up once it ran.
            docking->dropDockWidget(a, a, area);
            flush();
            EXPECT_EQ(a->parentWidget(), mainWindow) << area;
            EXPECT_EQ(mainWindow->dockWidgetArea(a), Qt::LeftDockWidgetArea) << area;
            EXPECT_EQ(docking->tabifyDockWidget(a, a, mainWindow), nullptr) << area;
            // The content is still the plain label, so no tab group was built around the dock.
            EXPECT_EQ(qobject_cast<DockTabWidget*>(a->widget()), nullptr) << area;
        }
        // Puts both docks into one new group, whose container is needed for the next two cases.
        DockTabWidget* tabs = docking->tabifyDockWidget(a, b, mainWindow);
        ASSERT_NE(tabs, nullptr);
        auto* container = qobject_cast<QDockWidget*>(tabs->parentWidget());
        ASSERT_NE(container, nullptr);
        // Dock b already is a page of this container, so there is nothing to add and null comes
        // back.
        EXPECT_EQ(docking->tabifyDockWidget(b, container, mainWindow), nullptr);
        // The reverse case: the group is dropped onto one of its own pages. Going ahead would make
        // the container a page inside itself.
        docking->dropDockWidget(container, b, Qt::AllDockWidgetAreas);
        flush();
        EXPECT_EQ(tabs->count(), 2);
        EXPECT_EQ(tabs->indexOf(container), -1);
        EXPECT_EQ(container->parentWidget(), mainWindow);
    }
} // namespace

namespace
{
    TEST_F(FancyDockingTest, ATabGroupGoneBeforeTheReleaseLeavesNoGrabBehind)
    {
        // A panel closed while the mouse is held on its tab (a shortcut, a timer): the press armed no drag that
        // is still there, and its release must still give the mouse back to the rest of the editor.
        StyledDockWidget* first = makeDock("first", mainWindow);
        DockTabWidget* tabs = docking->createTabWidget(mainWindow, first);
        flush();
        QTest::mousePress(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(0).center());
        // The press on the tab hands the mouse to the main window, which is why the release below
        // is sent there and not to the tab bar.
        ASSERT_EQ(QWidget::mouseGrabber(), mainWindow);
        // Deletes the container with the tab widget in it while the button is still held.
        delete tabs->parentWidget();
        QTest::mouseRelease(mainWindow, Qt::LeftButton, {}, QPoint(10, 10));
        flush();
        // The mouse, the keyboard and the override cursor must all be given back; any one left
        // over would affect the whole application.
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
} // namespace

namespace
{
    TEST_F(FancyDockingTest, ADockingDropWhoseDockTargetOrManagerGoesBeforeTheStepRunsChangesNothing)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        enum class Gone
        {
            Dock,
            Target,
            Manager
        };
        for (const Gone gone : { Gone::Dock, Gone::Target, Gone::Manager })
        {
            SCOPED_TRACE(static_cast<int>(gone));
            if (!docking)
            {
                docking = new FancyDocking(mainWindow, "again");
            }
            // Each round deletes at most one of the two docks, and the pointers show afterwards
            // which is left.
            QPointer<StyledDockWidget> dropped = makeDock("dropped", mainWindow);
            QPointer<StyledDockWidget> target = makeDock("target", mainWindow);
            // Empties the queue first, so that the docking step is the work under test in the next
            // flush.
            flush();
            // Dropping onto the centre only queues the step that would build the tab group;
            // nothing has moved yet.
            docking->dropDockWidget(dropped, target, Qt::AllDockWidgetAreas);
            switch (gone)
            {
            case Gone::Dock:
                delete dropped.data();
                break;
            case Gone::Target:
                delete target.data();
                break;
            case Gone::Manager:
                delete docking;
                docking = nullptr;
                break;
            }
            // The queued step gets its turn with its dock, its target or the manager itself
            // missing.
            flush();
            if (dropped)
            {
                // A dock that outlived the step keeps its window, its area and its own content, as
                // if no drop had happened.
                EXPECT_EQ(dropped->parentWidget(), mainWindow);
                EXPECT_EQ(mainWindow->dockWidgetArea(dropped), Qt::LeftDockWidgetArea);
                EXPECT_EQ(qobject_cast<DockTabWidget*>(dropped->widget()), nullptr);
            }
            if (target)
            {
                EXPECT_EQ(qobject_cast<DockTabWidget*>(target->widget()), nullptr) << "no tab group was made";
            }
            // Clears both names for the next round; for a dock already deleted this is a delete of
            // null.
            delete dropped.data();
            delete target.data();
            flush();
        }
    }
} // namespace

namespace
{
    TEST_F(FancyDockingTest, ALaterDropOfTheSameDockBeforeADockingStepRunsIsTheOneThatHolds)
    {
        // Two releases can be delivered in one pass of the event loop (or the title bar's undock can run in
        // between): the dock ends where the last drop put it, not where the earlier queued step docks it.
        struct Case
        {
            const char* m_name;
            bool m_undock;        //!< the later drop is the title bar's undock, else a floating drop
        };
        for (const Case& test : { Case{ "a floating drop", false }, Case{ "an undock", true } })
        {
            SCOPED_TRACE(test.m_name);
            StyledDockWidget* dropped = makeDock("dropped", mainWindow);
            StyledDockWidget* target = makeDock("target", mainWindow);
            flush();
            // Queues the earlier step, which would make a tab group out of both docks.
            docking->dropDockWidget(dropped, target, Qt::AllDockWidgetAreas);
            if (test.m_undock)
            {
                docking->undockDockWidget(dropped);
            }
            else
            {
                // No target and no area means the dock is let go over empty space and floats.
                docking->dropDockWidget(dropped, nullptr, Qt::NoDockWidgetArea);
            }
            // Checked before the flush: floating happens inside the call, while the docking step
            // is still waiting. This order is what lets the older step undo the newer drop if it
            // is not cancelled.
            ASSERT_TRUE(dropped->isSingleFloatingChild()) << "the later drop floated it at once";
            flush();
            EXPECT_TRUE(dropped->isSingleFloatingChild()) << "still floating after the earlier step's turn";
            EXPECT_NE(dropped->window(), mainWindow);
            EXPECT_EQ(qobject_cast<DockTabWidget*>(target->widget()), nullptr) << "no tab group was made";
            // Taken before the dock is deleted, since the floating window can no longer be reached
            // through it afterwards.
            const QPointer<QWidget> floating = dropped->window();
            delete target;
            delete dropped;
            // The window may have gone with its dock, which leaves the pointer null. The main
            // window is ruled out because TearDown deletes it.
            if (floating && floating != mainWindow)
            {
                delete floating;
            }
            flush();
        }
    }
} // namespace
