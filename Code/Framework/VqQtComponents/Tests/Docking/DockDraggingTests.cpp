/*
 * Drives dock dragging, dropping, floating and snapping with mouse and key events sent to the
 * windows, then checks the docking object's state, the widget tree and the application's override
 * cursor. The fixture builds a fresh main window with two stacked docks for each test, and its
 * helpers take screen coordinates and convert them for the platform window. A drag is a press, one
 * or more moves and a release, in that order, since the button state outlives a single call.
 * Queued events are run before layouts or floating windows are read, because much of that work
 * finishes later. A few tests skip the mouse and call the snapping or dropping methods directly.
 */
#include <VqQtComponents/Components/Docking/DockChildren.h>
#include <VqQtComponents/Components/Docking/DockMainWindow.h>
#include <VqQtComponents/Components/Docking/DockTabWidget.h>
#include <VqQtComponents/Components/Docking/FancyDocking.h>
#include <VqQtComponents/Components/Docking/FancyDockingGhostWidget.h>
#include <VqQtComponents/Components/Docking/StyledDockWidget.h>
#include <VqQtComponents/Components/Docking/TitleBar.h>
#include <VqQtComponents/Components/Utilities/WindowUtilities.h>
#include <VqQtComponents/Components/Widgets/WindowDecorationWrapper.h>

#include <Editor/EditorTestHost.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace
{
    using namespace VqQtComponents;

    // Ignoring the close event makes QWidget::close() return false and leaves the widget open, so
    // this label plays a panel that vetoes closing.
    class Refusing : public QLabel
    {
    protected:
        void closeEvent(QCloseEvent* event) override { event->ignore(); }
    };

    //! A panel that takes something else down as it closes.
    class TearingDown : public QLabel
    {
    public:
        explicit TearingDown(std::function<void()> onClose)
            : m_onClose(std::move(onClose))
        {
        }

    protected:
        void closeEvent(QCloseEvent* event) override
        {
            // The callback may delete the window that holds this panel, and the panel with it, so
            // after the call only the event is touched and no member.
            m_onClose();
            event->accept();
        }

    private:
        std::function<void()> m_onClose;
    };

    // A frameless main window at the screen's origin with two docks on its left,
    // driven with the mouse through the platform window as a person drags.
    class DockDraggingTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            // It has no Qt parent to delete it, so TearDown does, or the test that destroys it
            // early.
            mainWindow = new DockMainWindow(nullptr, Qt::FramelessWindowHint);
            mainWindow->setCentralWidget(new QLabel("centre"));
            mainWindow->setGeometry(0, 0, 700, 500);
            // The name given here turns up in the object names of floating windows, which one test
            // checks by the prefix "_test_".
            docking = new FancyDocking(mainWindow, "test");
            // The order matters: both docks go into the left area split vertically, so First lies
            // above Second. The side-zone test relies on this when it drops Second on top of
            // First.
            first = addDock("First");
            second = addDock("Second");
            mainWindow->show();
            // The helpers read title bar positions and the platform window, which are settled once
            // the window is shown and its layout events have run.
            settle();
        }
        void TearDown() override
        {
            // A failed ASSERT leaves a test early, perhaps with the button still down. The button
            // state is application-wide and would leak into the next test, so it is released here,
            // unless the test has already deleted the window and nulled the pointer.
            if (mainWindow && (QApplication::mouseButtons() & Qt::LeftButton))
            {
                QTest::mouseRelease(mainWindow->windowHandle(), Qt::LeftButton, {}, QPoint(1, 1));
            }
            // Deleting null does nothing, which covers the test that destroys the main window
            // itself.
            delete mainWindow;
            settle();
            // processEvents() does not deliver deferred deletions when no event loop is running,
            // so objects passed to deleteLater() are destroyed explicitly, before the next test
            // starts.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Checked after everything is gone: each override cursor that was set must have been
            // restored by now, whichever way the test ended its drag.
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        }
        // The main window is the dock's parent and so owns it. The same text serves as title,
        // object name and label. Besides SetUp, the test that destroys Second uses this to make a
        // new one for its next round.
        StyledDockWidget* addDock(const QString& name)
        {
            auto* dock = new StyledDockWidget(name, mainWindow);
            dock->setObjectName(name);
            dock->setWidget(new QLabel(name));
            mainWindow->addDockWidget(Qt::LeftDockWidgetArea, dock, Qt::Vertical);
            return dock;
        }
        static void settle()
        {
            // The second pass picks up events that were posted while the first was being handled,
            // such as a layout request that follows a show.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        QPoint titleOf(QDockWidget* dock) const
        {
            QWidget* bar = dock->titleBarWidget();
            // Near the left end, clear of the window buttons a floating dock's bar carries.
            return bar->mapToGlobal(QPoint(6, bar->height() / 2));
        }
        // Needs a shown window, since the platform window is read here. With the window at (50,
        // 20), the screen point (60, 30) becomes (10, 10).
        QPoint local(const QPoint& global) const { return global - mainWindow->windowHandle()->position(); }
        void press(const QPoint& global)
        {
            // The cursor is moved first so that code reading QCursor::pos() sees the same point
            // that the event carries.
            QCursor::setPos(global);
            QTest::mousePress(mainWindow->windowHandle(), Qt::LeftButton, {}, local(global));
        }
        void moveTo(const QPoint& global)
        {
            QCursor::setPos(global);
            QTest::mouseMove(mainWindow->windowHandle(), local(global));
        }
        void release(const QPoint& global)
        {
            QCursor::setPos(global);
            QTest::mouseRelease(mainWindow->windowHandle(), Qt::LeftButton, {}, local(global));
            // Callers look at parents and geometry straight after the drop, so the queued part of
            // floating or docking has to run first.
            settle();
        }
        // Hovers the point until the zone's fade-in has finished, as a person pauses; a
        // drop is taken only then. On a loaded machine the fade's timer ticks late, so
        // this waits for the opacity, not for the fade's nominal length.
        void hover(const QPoint& global)
        {
            moveTo(global);
            // The drag gets one more move at a new position. The pointer ends a pixel to the
            // right, so the point passed in must lie at least that far inside its zone.
            moveTo(global + QPoint(1, 0));
            // qWaitFor() keeps processing events, which lets the fade's timer tick. After five
            // seconds without full opacity the test is marked failed but goes on.
            EXPECT_TRUE(QTest::qWaitFor([this] { return docking->dropZoneHoverOpacity() == FancyDocking::MaxHoverOpacity; }, 5000))
                << "the drop zone faded in";
        }
        QDockWidget* floatingWindowOf(QDockWidget* dock) const
        {
            // A floated dock sits in an inner QMainWindow, which in turn is the widget of an outer
            // floating QDockWidget; the outer one is returned. The result is null for a dock in
            // the fixture's main window and for a tabbed dock, whose parent is not a QMainWindow.
            auto* inner = qobject_cast<QMainWindow*>(dock->parentWidget());
            return inner && inner != mainWindow ? qobject_cast<QDockWidget*>(inner->parentWidget()) : nullptr;
        }
        //! Floats the second dock and puts another, holding the content, beside it in its floating window.
        StyledDockWidget* floatSecondBeside(const QString& name, QWidget* content)
        {
            // Emitting the dock's own signal floats it without any mouse events. Second must be
            // docked in the main window and not null at this point.
            Q_EMIT second->undock();
            settle();
            QDockWidget* floating = floatingWindowOf(second);
            if (!floating)
            {
                ADD_FAILURE() << "the second dock did not float";
                // The content belongs to this method from the call on: it is deleted here on
                // failure, and otherwise handed to the new dock by setWidget().
                delete content;
                return nullptr;
            }
            auto* inner = static_cast<QMainWindow*>(floating->widget());
            // Parented to the inner window, so it is destroyed together with the floating window.
            auto* dock = new StyledDockWidget(name, inner);
            dock->setObjectName(name);
            dock->setWidget(content);
            inner->addDockWidget(Qt::RightDockWidgetArea, dock);
            // The floating window is already on screen, so showing the window will not bring up a
            // dock added afterwards.
            dock->show();
            settle();
            return dock;
        }

        // These are plain pointers that do not notice deletion. A test that destroys one of the
        // objects must null its pointer, because TearDown and later rounds decide by it.
        DockMainWindow* mainWindow = nullptr;
        FancyDocking* docking = nullptr;
        StyledDockWidget* first = nullptr;
        StyledDockWidget* second = nullptr;
    };

    TEST_F(DockDraggingTest, ADragStartsOnlyBeyondTheDragDistanceAndEscapeCancelsIt)
    {
        QWidget* content = second->widget();
        const QPoint start = titleOf(second);
        press(start);
        // The limit itself does not count as a drag: with a distance of 10, a move of 10 pixels
        // starts nothing and a move of 11 does.
        moveTo(start + QPoint(QApplication::startDragDistance(), 0));
        EXPECT_FALSE(docking->isDragging());
        moveTo(start + QPoint(QApplication::startDragDistance() + 1, 0));
        EXPECT_TRUE(docking->isDragging());
        EXPECT_NE(second->widget(), content) << "a placeholder keeps the dock's place";
        EXPECT_TRUE(docking->ghostWidget()->isVisible());

        // Escape ends the drag while the button is still down, so the release below is still
        // needed. It must not move the dock, which stays in the main window.
        QTest::keyClick(mainWindow, Qt::Key_Escape);
        EXPECT_FALSE(docking->isDragging());
        EXPECT_EQ(second->widget(), content);
        EXPECT_FALSE(docking->ghostWidget()->isVisible());
        release(start);
        EXPECT_EQ(second->parentWidget(), mainWindow);
    }

    TEST_F(DockDraggingTest, ReleasingAwayFromZonesFloatsTheDockWhereTheGhostWas)
    {
        const QPoint start = titleOf(second);
        press(start);
        moveTo(start + QPoint(200, 0));
        moveTo(QPoint(400, 250));
        // Read while the drag is running, to compare with the window that the release creates.
        const QRect ghost = docking->floatingRect();
        release(QPoint(400, 250));
        EXPECT_FALSE(docking->isDragging());

        QDockWidget* floating = floatingWindowOf(second);
        ASSERT_NE(floating, nullptr);
        EXPECT_TRUE(floating->isFloating());
        EXPECT_TRUE(floating->objectName().startsWith("_test_"));
        EXPECT_TRUE(second->isVisible());
        // The exact QLabel meta-object shows that the original kind of content is back in place of
        // the placeholder.
        EXPECT_EQ(second->widget()->metaObject(), &QLabel::staticMetaObject);
        // The window grows upward by the title bar so the dock sits where its ghost was.
        EXPECT_EQ(floating->geometry().left(), ghost.left());
        // Left and bottom are compared and the top is not, since the title bar moves the top edge
        // up.
        EXPECT_EQ(floating->geometry().bottom(), ghost.bottom());
    }

    TEST_F(DockDraggingTest, SideZonesSplitAndTheCentreTabs)
    {
        struct Case
        {
            const char* name;
            double xFraction;
            double yFraction;
        };
        // The order matters because both cases use the same window. After "top" the docks are
        // still separate and Second can be dragged by its own title bar; after "centre" they share
        // a tab widget.
        const Case cases[] = { { "top", 0.5, 0.08 }, { "centre", 0.5, 0.5 } };
        for (const Case& c : cases)
        {
            const QPoint start = titleOf(second);
            press(start);
            moveTo(start + QPoint(30, 0));
            // The fractions pick a point inside First: in a dock of 300 by 200, "top" gives (150,
            // 16) and "centre" gives (150, 100). It is worked out after the drag has begun, from
            // the layout of that moment.
            const QPoint over = first->mapToGlobal(QPoint(int(first->width() * c.xFraction), int(first->height() * c.yFraction)));
            moveTo(over);
            hover(over);
            EXPECT_EQ(docking->dropZoneState().dropTarget(), first) << c.name;
            release(over);
            EXPECT_FALSE(docking->isDragging());
            if (std::string(c.name) == "top")
            {
                EXPECT_EQ(second->parentWidget(), mainWindow);
                // The five pixels are slack at the boundary: a bottom of 240 passes with First's
                // top at 236 or lower down the screen.
                EXPECT_LT(second->geometry().bottom(), first->geometry().top() + 5) << "dropped on top, it lies above";
            }
            else
            {
                // Asserted, because the tab widget fetched next is dereferenced.
                ASSERT_TRUE(DockTabWidget::IsTabbed(second));
                DockTabWidget* tabs = DockTabWidget::ParentTabWidget(second);
                EXPECT_TRUE(DockTabWidget::IsTabbed(first));
                EXPECT_EQ(tabs->count(), 2);
                EXPECT_EQ(tabs->currentWidget(), second);
            }
        }
    }

    TEST_F(DockDraggingTest, AReleaseBeforeTheZoneHasFadedInFloats)
    {
        const QPoint start = titleOf(second);
        press(start);
        moveTo(start + QPoint(30, 0));
        const QPoint centre = first->mapToGlobal(first->rect().center());
        moveTo(centre);
        moveTo(centre + QPoint(1, 0));
        // The centre zone is already chosen here, so the floating that follows comes from the
        // unfinished fade and not from a missed zone. This is the same pair of moves as in
        // hover(), without the wait.
        EXPECT_EQ(docking->dropZoneState().dropArea(), Qt::AllDockWidgetAreas);
        release(centre + QPoint(1, 0));
        EXPECT_FALSE(DockTabWidget::IsTabbed(second));
        EXPECT_NE(floatingWindowOf(second), nullptr);
    }

    TEST_F(DockDraggingTest, UndockingFloatsBesideTheOldPlace)
    {
        // Widens the left area so the dock has a known minimum width before it is measured; the
        // assertion below stops the test if the layout did not follow.
        mainWindow->resizeDocks({ second }, { 300 }, Qt::Horizontal);
        settle();
        ASSERT_GE(second->width(), 200);
        // Position, offset and size are all taken while the dock is still docked, since undocking
        // changes its geometry.
        const QPoint topLeft = second->mapToGlobal(QPoint(0, 0));
        const int offset = docking->titleBarOffset(second);
        const QSize size = second->size();
        Q_EMIT second->undock();
        settle();
        QDockWidget* floating = floatingWindowOf(second);
        ASSERT_NE(floating, nullptr);
        // With an offset of 30, a dock at (0, 250) sized 300 by 250 is expected at (30, 250) sized
        // 300 by 310: shifted right by one offset and taller by two.
        QRect expected(QPoint(topLeft.x() + offset, topLeft.y()), QSize(size.width(), size.height() + 2 * offset));
        // Adjusts the rectangle in place, so the comparison allows for a window that had to be
        // moved to keep its top on the screen.
        EnsureGeometryWithinScreenTop(expected);
        EXPECT_EQ(floating->geometry().topLeft(), expected.topLeft());
        EXPECT_EQ(floating->geometry().size(), expected.size());
    }

    TEST_F(DockDraggingTest, DraggingTheOnlyDockOfAFloatingWindowTakesTheWindowAlong)
    {
        Q_EMIT second->undock();
        settle();
        QDockWidget* floating = floatingWindowOf(second);
        ASSERT_NE(floating, nullptr);
        // The floating window has a platform window of its own. The fixture's press() and moveTo()
        // send to the main window, so this test sends its events itself.
        QWindow* window = floating->windowHandle();
        ASSERT_NE(window, nullptr);
        const QPoint start = titleOf(second);
        auto at = [window](const QPoint& global) { return global - window->position(); };
        QCursor::setPos(start);
        QTest::mousePress(window, Qt::LeftButton, {}, at(start));
        const QPoint away = start + QPoint(40, 30);
        QCursor::setPos(away);
        QTest::mouseMove(window, at(away));
        EXPECT_TRUE(docking->isDragging());
        EXPECT_FALSE(floating->isVisible()) << "the whole floating window travels with the drag";

        // The key goes to the main window although the drag began in the floating one, and it
        // still has to cancel the drag.
        QTest::keyClick(mainWindow, Qt::Key_Escape);
        EXPECT_FALSE(docking->isDragging());
        EXPECT_TRUE(floating->isVisible());
        // The same window object must come back, not a new one built around the dock.
        EXPECT_EQ(floatingWindowOf(second), floating);
        // The button has been down since the press; releasing it leaves no pressed state for the
        // next test.
        QTest::mouseRelease(mainWindow->windowHandle(), Qt::LeftButton, {}, local(away));
    }

    TEST_F(DockDraggingTest, AFloatingWindowClosesOnlyWhenAllItsDocksAgree)
    {
        StyledDockWidget* stubborn = floatSecondBeside("Stubborn", new Refusing);
        ASSERT_NE(stubborn, nullptr);
        // Closing may destroy the window, so it is tracked by a QPointer that the test can check
        // for null.
        QPointer<QDockWidget> floating = floatingWindowOf(second);

        EXPECT_FALSE(floating->close());
        settle();
        ASSERT_FALSE(floating.isNull());
        // The refusal does not undo what came before it: Second agreed and stays closed, while the
        // window survives for the dock that refused.
        EXPECT_FALSE(second->isVisible());
        EXPECT_TRUE(stubborn->isVisible());
    }

    TEST_F(DockDraggingTest, APanelClosingWithItsFloatingWindowMayDestroyAnotherOfItOrTheWindow)
    {
        for (const bool theWindow : { false, true })
        {
            SCOPED_TRACE(theWindow ? "the panel destroys its window" : "the panel destroys another dock of its window");
            // Each round ends with Second gone, so the next one needs a new dock in the main
            // window before it can float it.
            if (!second)
            {
                second = addDock("Second");
                settle();
            }
            QPointer<StyledDockWidget> companion = floatSecondBeside("Companion", new QLabel("companion"));
            ASSERT_NE(companion, nullptr);
            QPointer<QDockWidget> floating = floatingWindowOf(second);
            // Asked first, as the first dock of its window, the panel takes its companion or the whole window down
            // as it closes.
            ASSERT_EQ(directDockWidgets(static_cast<QMainWindow*>(floating->widget())).value(0), second);
            // A tracking copy is kept because the callback for the window case nulls the fixture's
            // pointer while the dock is being closed.
            const QPointer<StyledDockWidget> panel(second);
            if (theWindow)
            {
                // The fixture's pointer is cleared before the window is deleted, since the dock
                // goes down with it. The callback holds a reference to the local QPointer, which
                // outlives the close() call below.
                second->setWidget(new TearingDown([this, &floating] { second = nullptr; delete floating.data(); }));
            }
            else
            {
                second->setWidget(new TearingDown([&companion] { delete companion.data(); }));
            }
            settle();

            floating->close();
            settle();
            // The window may be removed through deleteLater(), so deferred deletions are delivered
            // before the pointers are checked.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(companion.isNull());
            EXPECT_TRUE(panel.isNull() || !panel->isVisible());
            EXPECT_TRUE(floating.isNull()) << "with no panel left open the window goes";
            // Removes the dock if it survived its window and does nothing if it is already gone,
            // so each round starts from the same state.
            delete panel.data();
            second = nullptr;
        }
    }

    TEST_F(DockDraggingTest, GhostsSnapToScreenEdgesWithinFifteenPixels)
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect g = screen->geometry();
        const int availableBottom = screen->availableGeometry().bottom();
        struct Case
        {
            QRect ghost;
            QRect expected;
            int sides;
        };
        // QRect::right() and bottom() are the last pixel inside, hence the + 1. For an available
        // bottom of 1079, the last ghost spans 991 to 1070 and is moved by 10 to span 1001 to
        // 1080. At the left edge a gap of 12 snaps and one of 16 does not. The sides are measured
        // against the full screen geometry, the bottom against the available one.
        const Case cases[] = {
            { QRect(g.left() + 12, 100, 100, 80), QRect(g.left(), 100, 100, 80), 1 },
            { QRect(g.left() + 16, 100, 100, 80), QRect(g.left() + 16, 100, 100, 80), 0 },
            { QRect(QPoint(300, 100), QPoint(g.right() - 9, 179)), QRect(QPoint(310, 100), QPoint(g.right() + 1, 179)), 2 },
            { QRect(QPoint(300, availableBottom - 79 - 9), QSize(100, 80)),
              QRect(QPoint(300, availableBottom + 1 - 79), QSize(100, 80)), 8 },
        };
        // Leaves the screen edges as the targets, without the edges of the main window near the
        // ghosts.
        mainWindow->hide();
        for (const Case& c : cases)
        {
            QRect rect = c.ghost;
            // Snapping also depends on the previous floating rectangle, so it is cleared to keep
            // one case from influencing the next.
            docking->setFloatingRect(QRect());
            docking->AdjustForSnapping(rect, screen);
            EXPECT_EQ(rect, c.expected) << c.ghost.x() << "," << c.ghost.y();
            EXPECT_EQ(docking->snappedSides(), c.sides);
        }
    }

    TEST_F(DockDraggingTest, AFloatingDropSnappedToAnEdgeAllowsForTheDecorationsBorder)
    {
        // The editor's main window sits in a decorated window: its border (a pixel on the left, right and
        // bottom) stands between the screen edge and the docks, so a window snapped there is moved past it.
        WindowDecorationWrapper wrapper;
        auto* editorWindow = new QMainWindow();
        wrapper.setGuest(editorWindow);
        // Docks nest three deep here: the decorated wrapper holds the editor window, which holds
        // the dock main window. This one has a docking object of its own, apart from the
        // fixture's.
        auto* hosted = new DockMainWindow(editorWindow);
        editorWindow->setCentralWidget(hosted);
        auto* hostedDocking = new FancyDocking(hosted, "hosted");
        auto* dock = new StyledDockWidget("Hosted", hosted);
        dock->setObjectName("Hosted");
        dock->setWidget(new QLabel("Hosted"));
        hosted->addDockWidget(Qt::LeftDockWidgetArea, dock, Qt::Vertical);
        wrapper.setGeometry(0, 0, 600, 400);
        wrapper.show();
        settle();
        const QMargins border = wrapper.margins();
        // With a border of zero the shifted and the unshifted position would be the same and the
        // test would prove nothing.
        ASSERT_GT(border.left(), 0);

        // Snapped to the screen's left edge: the window starts right of the border.
        QScreen* screen = QGuiApplication::primaryScreen();
        QRect ghost(screen->geometry().left() + 10, 150, 120, 90);
        hostedDocking->setFloatingRect(QRect());
        hostedDocking->AdjustForSnapping(ghost, screen);
        ASSERT_EQ(hostedDocking->snappedSides(), 1);
        // Stands in for a mouse drag: the drop reads the snapped rectangle and sides from the
        // docking object, so both must be set before it.
        hostedDocking->setFloatingRect(ghost);
        const int titleBar = hostedDocking->titleBarOffset(dock);
        // No target and no area means the dock floats.
        hostedDocking->dropDockWidget(dock, nullptr, Qt::NoDockWidgetArea);
        settle();
        QWidget* window = dock->window();
        ASSERT_NE(window, &wrapper);
        // With the screen's left edge at 0, a border of 1 and a title bar of 30, the ghost at (0,
        // 150) sized 120 by 90 gives a window from (1, 120) to (120, 239). The width stays 120;
        // the height grows by the title bar.
        EXPECT_EQ(window->geometry(), QRect(QPoint(ghost.left() + border.left(), ghost.top() - titleBar), ghost.bottomRight() + QPoint(border.left(), 0)));
    }

    TEST_F(DockDraggingTest, GhostsSnapBesideWindowsAndLineUpOnlyAfterTouching)
    {
        const QRect other(QPoint(100, 100), QPoint(299, 299));
        // The other window's last column is 299, so a ghost starting at 310 is ten pixels from
        // touching it and is pulled to 300.
        QRect rect(310, 105, 100, 80);
        docking->setFloatingRect(QRect());
        EXPECT_TRUE(docking->AdjustForSnappingToFloatingWindow(rect, other));
        EXPECT_EQ(rect.left(), 300);
        EXPECT_EQ(rect.top(), 105) << "not beside it before: no alignment";

        // The previous rectangle now touches the other window, which allows its top to line up as
        // well: the next ghost at (302, 106) goes to (300, 100).
        docking->setFloatingRect(rect);
        QRect next(302, 106, 100, 80);
        EXPECT_TRUE(docking->AdjustForSnappingToFloatingWindow(next, other));
        EXPECT_EQ(next.topLeft(), QPoint(300, 100));

        // Sixteen pixels away nothing moves.
        QRect far(316, 105, 100, 80);
        docking->setFloatingRect(QRect());
        docking->AdjustForSnappingToFloatingWindow(far, other);
        EXPECT_EQ(far, QRect(316, 105, 100, 80));
    }
    // A host may destroy a dock widget while it is dragged (a panel closing itself): the
    // drag once stayed on for good, and the placeholder the dock widget held went with it,
    // so the next drag used a destroyed widget.
    TEST_F(DockDraggingTest, ADragLeavesACursorThatAnotherPartOfTheEditorSetAsItWas)
    {
        // A long task shows its busy cursor application-wide; dragging a dock meanwhile must not take it away.
        struct Case
        {
            const char* name;
            // Each ending has to release the button itself, as the loop below does nothing but
            // press.
            std::function<void(const QPoint&)> end;
        };
        const Case cases[] = {
            { "a press without a drag", [this](const QPoint& start) { release(start); } },
            { "a drag that floats the dock", [this](const QPoint& start)
                {
                    moveTo(start + QPoint(300, 200));
                    release(start + QPoint(300, 200));
                } },
            { "a drag ended by Escape", [this](const QPoint& start)
                {
                    moveTo(start + QPoint(40, 40));
                    QTest::keyClick(mainWindow, Qt::Key_Escape);
                    release(start + QPoint(40, 40));
                } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // Override cursors form a stack. The busy one is pushed before the press, so whatever
            // the drag pushes lies above it and must be popped again by the end.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const QPoint start = titleOf(first);
            press(start);
            c.end(start);
            EXPECT_FALSE(docking->isDragging());
            // Asserted, because the cursor is dereferenced in the next check.
            ASSERT_NE(QApplication::overrideCursor(), nullptr) << "the busy cursor was taken away";
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            // Pops the test's own cursor; anything still on the stack after this came from the
            // drag.
            QApplication::restoreOverrideCursor();
            EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the drag left a cursor of its own behind";
            // Empties the stack even after a failed check, so that one case cannot spoil those
            // after it.
            while (QApplication::overrideCursor())
            {
                QApplication::restoreOverrideCursor();
            }
        }
    }

    TEST_F(DockDraggingTest, AModalDialogOpeningBeforeThePressBecomesADragEndsIt)
    {
        // A press on a title bar, then a dialog of the editor comes up: the release goes to the dialog.
        const QPoint start = titleOf(second);
        press(start);
        ASSERT_FALSE(docking->isDragging());
        // The press alone already sets the drag cursor, before any drag has started. That is the
        // state the dialog has to clear.
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        {
            QDialog dialog;
            dialog.setWindowModality(Qt::ApplicationModal);
            dialog.setGeometry(400, 100, 200, 100);
            dialog.show();
            settle();
            // Sent to the dialog's window, so the main window gets no release for its press and
            // has to end the pending drag by other means.
            QTest::mouseRelease(dialog.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
            settle();
        }
        settle();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the drag cursor stayed";
        EXPECT_FALSE(docking->ghostWidget()->isVisible());

        QWidget* content = first->widget();
        const QPoint again = titleOf(first);
        press(again);
        moveTo(again + QPoint(40, 40));
        EXPECT_TRUE(docking->isDragging()) << "the next press on a title bar drags again";
        EXPECT_NE(first->widget(), content);
        QTest::keyClick(mainWindow, Qt::Key_Escape);
        release(again + QPoint(40, 40));
    }

    TEST_F(DockDraggingTest, TheMainWindowClosingDuringADragGivesTheCursorBack)
    {
        const QPoint start = titleOf(second);
        press(start);
        moveTo(start + QPoint(40, 40));
        ASSERT_TRUE(docking->isDragging());
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        delete mainWindow;
        // Keeps TearDown from deleting the window a second time or sending a release to it.
        mainWindow = nullptr;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    TEST_F(DockDraggingTest, ADockDestroyedDuringItsDragEndsTheDragAndTheNextDragRuns)
    {
        const QPoint start = titleOf(second);
        press(start);
        moveTo(start + QPoint(40, 40));
        ASSERT_TRUE(docking->isDragging());
        // The dock dies in the middle of its drag, yet the move and the release below still
        // arrive, as they would from a held mouse.
        delete second;
        second = nullptr;
        moveTo(start + QPoint(300, 200));
        release(start + QPoint(300, 200));
        EXPECT_FALSE(docking->isDragging());
        EXPECT_FALSE(docking->ghostWidget()->isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);

        // First takes a full drag after that, placeholder and floating included, to show that
        // nothing of the broken drag is left over.
        QWidget* content = first->widget();
        const QPoint again = titleOf(first);
        press(again);
        moveTo(again + QPoint(40, 40));
        ASSERT_TRUE(docking->isDragging());
        EXPECT_NE(first->widget(), content) << "a placeholder keeps the dock's place";
        moveTo(again + QPoint(300, 200));
        release(again + QPoint(300, 200));
        EXPECT_FALSE(docking->isDragging());
        // The very same content widget must return after the drop, not merely one of the same
        // kind.
        EXPECT_EQ(first->widget(), content);
        EXPECT_NE(floatingWindowOf(first), nullptr);
    }
} // namespace
