/*
 * Drives keyboard-started moves and resizes of a window with synthetic key, pointer and click
 * events, then reads back the window's geometry, the pointer's position and the override cursor.
 * The fixture puts window and pointer at known points, and most expected values are offsets from
 * them. An interaction starts when its object is constructed and goes away through a deferred
 * deletion after an ending key or click, so tests flush deletions before checking that a QPointer
 * to it is null. In a resize, arrows first choose a side or corner and then step by 10 pixels; in
 * a move they step at once.
 */
#include <VqQtComponents/Components/Docking/InteractiveWindowGeometryChanger.h>

#include <Editor/EditorTestHost.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::InteractiveWindowMover;
    using VqQtComponents::InteractiveWindowResizer;

    // Owns the window that the interactions act on and are parented to. Tests rely on its starting
    // numbers: the window covers x 100 to 299 and y 100 to 249, with the pointer 50 pixels right
    // of and 20 below its top left corner.
    class GeometryChangerTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            // Without a frame the window's geometry is the one the platform places.
            window.setWindowFlags(Qt::FramelessWindowHint);
            window.setGeometry(100, 100, 200, 150);
            // The width limit lies 50 pixels below the starting width, so one 10 pixel step inward
            // is free from 200 and blocked from 150.
            window.setMinimumSize(150, 100);
            // Showing the window creates its native window. Before that windowHandle() is null,
            // and both geometry() and the interactions need it.
            window.show();
            // The pointer has to be in place before a test constructs an interaction, because a
            // mover keeps the pointer's offset from the window that it finds then.
            QCursor::setPos(150, 120);
        }
        void TearDown() override
        {
            // The window takes any interaction still running with it; its end undoes its start.
            delete windowPointer;
            flushDeletions();
            // Checked after the deletions, so a cursor that an interaction pushed and did not take
            // back fails the test that left it.
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        }
        // deleteLater() waits for an event loop, and a test body does not return to one. Sending
        // the posted deletions by hand makes them happen at a known point.
        static void flushDeletions() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
        void press(int key) { QTest::keyClick(&window, static_cast<Qt::Key>(key)); }
        // A move of the pointer to a global point, as the platform reports it.
        void moveMouse(const QPoint& global)
        {
            QCursor::setPos(global);
            // No button is held in this event: the interactions follow the bare pointer, unlike an
            // ordinary drag.
            QMouseEvent move(QEvent::MouseMove, window.mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&window, &move);
        }
        // Reads the native window, which is what the interactions are given to change, and not the
        // widget's own record of its geometry.
        QRect geometry() const { return window.windowHandle()->geometry(); }
        // Gives the arrow when no override cursor is set. A test that must prove there is none
        // compares overrideCursor() with null instead.
        static Qt::CursorShape overrideShape()
        {
            return QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : Qt::ArrowCursor;
        }
        // Declared before the reference below, since members are initialised in declaration order
        // and the reference binds to what this points at. It is a raw pointer so that TearDown can
        // delete the window before it checks the cursor; the reference must not be used after
        // that.
        QWidget* windowPointer = new QWidget;
        QWidget& window = *windowPointer;
    };

    TEST_F(GeometryChangerTest, ArrowsPickASideThenACornerThenResize)
    {
        QPointer<InteractiveWindowResizer> resizer = new InteractiveWindowResizer(window.windowHandle(), &window);
        EXPECT_EQ(overrideShape(), Qt::SizeAllCursor);

        press(Qt::Key_Right);
        EXPECT_EQ(resizer->side(), InteractiveWindowResizer::Right);
        EXPECT_EQ(overrideShape(), Qt::SizeHorCursor);
        // Choosing a side changes no size; it puts the pointer on the middle of that edge. The
        // last pixel column is 100 + 200 - 1 = 299, and half the height of 150 is 75.
        EXPECT_EQ(QCursor::pos(), QPoint(100 + 200 - 1, 100 + 75));
        EXPECT_EQ(geometry(), QRect(100, 100, 200, 150));

        press(Qt::Key_Down);
        EXPECT_EQ(resizer->side(), InteractiveWindowResizer::Right | InteractiveWindowResizer::Bottom);
        EXPECT_EQ(overrideShape(), Qt::SizeFDiagCursor);
        EXPECT_EQ(QCursor::pos(), QPoint(299, 249));

        // With a corner chosen, arrows along either axis now resize. Right takes the width from
        // 200 to 210 and Up takes the height from 150 to 140, and the pointer goes with the corner
        // from (299, 249) to (309, 239).
        press(Qt::Key_Right);
        EXPECT_EQ(geometry(), QRect(100, 100, 210, 150));
        press(Qt::Key_Up);
        EXPECT_EQ(geometry(), QRect(100, 100, 210, 140));
        EXPECT_EQ(QCursor::pos(), QPoint(309, 239));

        press(Qt::Key_Escape);
        flushDeletions();
        EXPECT_TRUE(resizer.isNull());
    }

    // Other code may show its own cursor while the interaction lasts (a busy cursor, a splitter's): the resizer's
    // shape changes leave it on top, and the end takes away only the resizer's own cursor, whichever ends first.
    TEST_F(GeometryChangerTest, ACursorOtherCodeShowsMeanwhileIsLeftToIt)
    {
        for (const bool otherEndsFirst : { true, false })
        {
            SCOPED_TRACE(otherEndsFirst ? "the other cursor ends first" : "the interaction ends first");
            // Taken afresh in each pass, so the second does not depend on the size the first
            // leaves behind.
            const int width = geometry().width();
            QPointer<InteractiveWindowResizer> resizer = new InteractiveWindowResizer(window.windowHandle(), &window);
            // Override cursors form a stack. Pushed after the resizer's own, this one covers it,
            // which is the situation the test needs.
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);

            press(Qt::Key_Right);
            EXPECT_EQ(resizer->side(), InteractiveWindowResizer::Right);
            EXPECT_EQ(overrideShape(), Qt::WaitCursor) << "still on top";
            // Down turns the right side into the bottom right corner, and the Right after it is
            // the first key that resizes, hence the single step of 10 in the width.
            press(Qt::Key_Down);
            press(Qt::Key_Right);
            EXPECT_EQ(geometry().width(), width + 10) << "the resize goes on under the other cursor";
            EXPECT_EQ(overrideShape(), Qt::WaitCursor);

            if (otherEndsFirst)
            {
                QGuiApplication::restoreOverrideCursor();
                EXPECT_EQ(overrideShape(), Qt::SizeFDiagCursor) << "the resizer's own cursor shows the corner it took";
                press(Qt::Key_Escape);
                flushDeletions();
            }
            else
            {
                press(Qt::Key_Escape);
                flushDeletions();
                EXPECT_EQ(overrideShape(), Qt::WaitCursor) << "the end does not take the other cursor";
                QGuiApplication::restoreOverrideCursor();
            }
            EXPECT_TRUE(resizer.isNull());
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "nothing of either is left";
        }
    }

    TEST_F(GeometryChangerTest, StepsStopAtTheSizeLimits)
    {
        // The first key chooses the side and the second moves it. The same arrow can therefore
        // grow or shrink the window: Left after Right pulls the right edge in, 200 to 190, while
        // Left after Left pushes the left edge out, 200 to 210. The rows starting at 150 are
        // already at the minimum width, so an inward step changes nothing.
        struct Case
        {
            int startWidth;
            int firstKey;
            int secondKey;
            int expectedWidth;
        };
        const Case cases[] = {
            { 200, Qt::Key_Right, Qt::Key_Left, 190 },
            { 150, Qt::Key_Right, Qt::Key_Left, 150 },
            { 200, Qt::Key_Left, Qt::Key_Left, 210 },
            { 150, Qt::Key_Left, Qt::Key_Right, 150 },
        };
        for (const Case& c : cases)
        {
            window.setGeometry(100, 100, c.startWidth, 150);
            QPointer<InteractiveWindowResizer> resizer = new InteractiveWindowResizer(window.windowHandle(), &window);
            press(c.firstKey);
            press(c.secondKey);
            EXPECT_EQ(geometry().width(), c.expectedWidth) << c.startWidth << " " << c.firstKey << " " << c.secondKey;
            EXPECT_EQ(geometry().height(), 150);
            // Ends the interaction without an ending key. Were it left alive, it would still be
            // listening for keys when the next case starts its own.
            delete resizer.data();
        }
    }

    TEST_F(GeometryChangerTest, MouseDragsTheSideOnceChosen)
    {
        new InteractiveWindowResizer(window.windowHandle(), &window);
        // No side is chosen yet, so the pointer may go anywhere without resizing the window.
        moveMouse(QPoint(400, 300));
        EXPECT_EQ(geometry(), QRect(100, 100, 200, 150));
        press(Qt::Key_Left);
        moveMouse(QPoint(81, 170));
        // The left edge goes from 100 to 80 and the width grows by the same 20, so the right edge
        // stays at 300. The pointer's vertical position has no effect on a left side.
        EXPECT_EQ(geometry(), QRect(80, 100, 220, 150));
    }

    TEST_F(GeometryChangerTest, MoverFollowsThePointerOnlyAfterAnArrowKey)
    {
        new InteractiveWindowMover(window.windowHandle(), &window);
        // This move is ignored and also forgotten: the step below puts the pointer at its starting
        // point plus 10, not at (180, 160) plus 10.
        moveMouse(QPoint(180, 160));
        EXPECT_EQ(geometry().topLeft(), QPoint(100, 100));

        press(Qt::Key_Right);
        EXPECT_EQ(geometry().topLeft(), QPoint(110, 100));
        // The pointer travels with the window, so the grab point stays under it.
        EXPECT_EQ(QCursor::pos(), QPoint(160, 120));

        moveMouse(QPoint(200, 150));
        // The grab offset of (50, 20) is kept, so a pointer at (200, 150) puts the corner at (150,
        // 130).
        EXPECT_EQ(geometry().topLeft(), QPoint(150, 130));
    }

    TEST_F(GeometryChangerTest, MovesStopAtTheScreenTop)
    {
        window.setGeometry(100, 5, 200, 150);
        new InteractiveWindowMover(window.windowHandle(), &window);
        press(Qt::Key_Up);
        // A full step would end at -5 and is cut to 0. The cut part is not remembered: the next
        // step down starts from 0 and gives 10, not 5.
        EXPECT_EQ(geometry(), QRect(100, 0, 200, 150));
        press(Qt::Key_Down);
        EXPECT_EQ(geometry(), QRect(100, 10, 200, 150));
    }

    TEST_F(GeometryChangerTest, EndingKeysRestoreThePointerAndClicksLeaveIt)
    {
        struct Case
        {
            bool click;
            int key;
        };
        // The key in the click row is a filler that is not read.
        const Case cases[] = { { false, Qt::Key_Escape }, { false, Qt::Key_Return }, { false, Qt::Key_Enter }, { true, 0 } };
        for (const Case& c : cases)
        {
            window.setGeometry(100, 100, 200, 150);
            QCursor::setPos(150, 120);
            QPointer<InteractiveWindowMover> mover = new InteractiveWindowMover(window.windowHandle(), &window);
            press(Qt::Key_Down);
            // Takes the pointer away from where the step left it, (150, 120 + 10), so that finding
            // it there again shows that the ending key brought it back.
            QCursor::setPos(400, 400);
            if (c.click)
            {
                QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
            }
            else
            {
                press(c.key);
            }
            flushDeletions();
            EXPECT_TRUE(mover.isNull());
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
            if (c.click)
            {
                EXPECT_NE(QCursor::pos(), QPoint(150, 130));
            }
            else
            {
                EXPECT_EQ(QCursor::pos(), QPoint(150, 130)) << c.key;
            }
        }
    }

    TEST_F(GeometryChangerTest, OtherKeysReachTheApplication)
    {
        auto* edit = new QLineEdit(&window);
        edit->setFocus();
        QApplication::setActiveWindow(&window);
        new InteractiveWindowMover(window.windowHandle(), &window);
        QTest::keyClicks(edit, "ab");
        EXPECT_EQ(edit->text(), "ab");
        QTest::keyClick(edit, Qt::Key_Left);
        // The key was sent to the line edit, yet its text cursor stays behind "ab" and the window
        // moves from 100 to 90. The interaction thus sees keys meant for the window's children
        // before they do.
        EXPECT_EQ(edit->cursorPosition(), 2) << "arrows belong to the interaction";
        EXPECT_EQ(geometry().left(), 90);
    }

    // The keys of the interaction are its own even where a window binds them to shortcuts, which Qt tries
    // before it delivers a key: an action on an arrow would take the step, one on Escape the end of the mode.
    // Other keys keep their shortcuts.
    TEST_F(GeometryChangerTest, TheInteractionsKeysWinOverShortcuts)
    {
        QStringList fired;
        for (const char* keys : { "Left", "Down", "Esc", "Return", "Ctrl+Z" })
        {
            auto* action = new QAction(&window);
            action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
            window.addAction(action);
            QObject::connect(action, &QAction::triggered, [&fired, keys] { fired << QString::fromLatin1(keys); });
        }
        // Qt matches a window's shortcuts only while that window is active, so without this the
        // actions would stay silent and the test would prove nothing.
        QApplication::setActiveWindow(&window);
        for (const int end : { Qt::Key_Escape, Qt::Key_Return })
        {
            SCOPED_TRACE(end);
            fired.clear();
            // Each pass leaves the window 10 further left and 10 further down, so the expectation
            // is relative to where the pass began.
            const QPoint start = geometry().topLeft();
            QPointer<InteractiveWindowMover> mover = new InteractiveWindowMover(window.windowHandle(), &window);
            press(Qt::Key_Left);
            press(Qt::Key_Down);
            EXPECT_EQ(geometry().topLeft(), start + QPoint(-10, 10));
            QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(fired, QStringList({ "Ctrl+Z" }));
            press(end);
            flushDeletions();
            EXPECT_TRUE(mover.isNull());
            EXPECT_EQ(fired, QStringList({ "Ctrl+Z" }));
        }
        // The interaction over, the shortcuts are the window's again.
        press(Qt::Key_Left);
        EXPECT_EQ(fired, QStringList({ "Ctrl+Z", "Left" }));
    }

    TEST_F(GeometryChangerTest, NullWindowWarnsAndDeletesItself)
    {
        // There is no parent here to delete the mover, so it has to arrange its own deletion. It
        // must also leave the override cursor alone, as there is no interaction to show one for.
        QPointer<InteractiveWindowMover> mover = new InteractiveWindowMover(nullptr, nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        flushDeletions();
        EXPECT_TRUE(mover.isNull());
    }

    TEST_F(GeometryChangerTest, SideQueries)
    {
        EXPECT_EQ(InteractiveWindowResizer::keyToSide(Qt::Key_Up), InteractiveWindowResizer::Top);
        // A key that is not an arrow maps to the empty set of sides, not to some default side.
        EXPECT_EQ(InteractiveWindowResizer::keyToSide(Qt::Key_A), InteractiveWindowResizer::SideToResize());
        const auto corner = InteractiveWindowResizer::Left | InteractiveWindowResizer::Bottom;
        EXPECT_TRUE(InteractiveWindowResizer::sideIsCorner(corner));
        EXPECT_FALSE(InteractiveWindowResizer::sideIsCorner(InteractiveWindowResizer::Left));
        EXPECT_TRUE(InteractiveWindowResizer::sideIsVertical(InteractiveWindowResizer::Bottom));
        EXPECT_FALSE(InteractiveWindowResizer::sideIsHorizontal(InteractiveWindowResizer::Bottom));
    }
} // namespace
