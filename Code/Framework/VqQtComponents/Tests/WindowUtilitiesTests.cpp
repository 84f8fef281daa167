/*
 * Checks free helper functions for windows and screens: keeping geometry on screen, moving the
 * cursor, greying out widgets, raising windows, scaling pixmaps, library paths and random
 * generators. Expected positions are worked out from the screens present at run time, so the tests
 * are not tied to one resolution. The window tests set a geometry, call one helper and read the
 * geometry back, while the last test needs no fixture and compares generators across threads.
 */
#include <VqQtComponents/Components/Utilities/WindowUtilities.h>

#include <Editor/EditorTestHost.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <thread>

namespace
{
    // The available geometry leaves out space reserved by the system, such as a task bar, so the
    // two rectangles can differ and are not interchangeable in the tests.
    class WindowUtilitiesTest : public VqTest::EditorTest
    {
    protected:
        QRect screenGeometry() const { return QGuiApplication::primaryScreen()->geometry(); }
        QRect availableGeometry() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
    };

    // A null QRect united with another gives the other one, so the sum can start empty. A point on
    // none of the screens falls back to the primary one.
    TEST_F(WindowUtilitiesTest, TotalGeometryIsTheUnionOfTheScreens)
    {
        QRect expected;
        for (const QScreen* screen : QGuiApplication::screens())
        {
            expected |= screen->geometry();
        }
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(VqQtComponents::GetTotalScreenGeometry(), expected);
        EXPECT_EQ(VqQtComponents::GetScreenAtPointOrPrimary(QPoint(-100000, -100000)), QGuiApplication::primaryScreen());
    }

    // The rectangle also sticks out 30 pixels to the left, and that must remain: the helper
    // corrects the top edge and nothing else.
    TEST_F(WindowUtilitiesTest, RectangleAboveTheScreenTopMovesDownOnly)
    {
        const QRect screen = screenGeometry();
        QRect rect(screen.left() - 30, screen.top() - 20, 100, 60);
        VqQtComponents::EnsureGeometryWithinScreenTop(rect);
        EXPECT_EQ(rect, QRect(screen.left() - 30, screen.top(), 100, 60));
    }

    // Just the top-left corner is kept on the area, so the window may still reach past the right
    // and bottom edges. A corner 5 pixels from the far end is pulled back to 40 pixels from it,
    // leaving something to grab.
    TEST_F(WindowUtilitiesTest, WindowOffTheAvailableAreaKeepsItsTopLeftCornerOnIt)
    {
        const QRect area = availableGeometry();
        struct Case
        {
            QPoint topLeft;
            QPoint expected;
        };
        const Case cases[] = {
            { area.topLeft() + QPoint(10, 10), area.topLeft() + QPoint(10, 10) },
            { area.topLeft() - QPoint(50, 70), area.topLeft() },
            { area.bottomRight() + QPoint(-5, -5), area.bottomRight() - QPoint(40, 40) },
        };
        for (const Case& c : cases)
        {
            QWidget window;
            window.setGeometry(QRect(c.topLeft, QSize(200, 150)));
            VqQtComponents::EnsureWindowWithinAvailableScreenGeometry(&window);
            EXPECT_EQ(window.geometry(), QRect(c.expected, QSize(200, 150))) << c.topLeft.x() << "," << c.topLeft.y();
        }
    }

    // QRect::right() is the last column inside, and the helper stops one short of it. On a single
    // screen 1920 wide starting at 0, the window spans 1869 to 2068 and is moved to end at 1918,
    // so it starts at 1719.
    TEST_F(WindowUtilitiesTest, WindowCrossingTheScreensMovesInsideWithoutResizing)
    {
        const QRect total = VqQtComponents::GetTotalScreenGeometry();
        QWidget window;
        window.setGeometry(QRect(total.right() - 50, total.bottom() - 20, 200, 100));
        VqQtComponents::EnsureWindowWithinScreenGeometry(&window);
        EXPECT_EQ(window.geometry().size(), QSize(200, 100));
        EXPECT_EQ(window.geometry().right(), total.right() - 1);
        EXPECT_EQ(window.geometry().bottom(), total.bottom() - 1);

        // Too large to fit at all: the top-left corner is brought on screen, the far side sticks
        // out and the size is kept.
        QWidget large;
        large.setGeometry(QRect(total.topLeft() - QPoint(5, 5), total.size() + QSize(100, 100)));
        VqQtComponents::EnsureWindowWithinScreenGeometry(&large);
        EXPECT_EQ(large.geometry().topLeft(), total.topLeft());
        EXPECT_EQ(large.geometry().size(), total.size() + QSize(100, 100));
    }

    TEST_F(WindowUtilitiesTest, CursorMovesOnlyToPointsOnAScreen)
    {
        const QRect screen = screenGeometry();
        VqQtComponents::SetCursorPos(screen.left() + 17, screen.top() + 23);
        EXPECT_EQ(QCursor::pos(), screen.topLeft() + QPoint(17, 23));
        // bottomRight() is still a pixel of the screen, so this move counts. The next target is
        // off the screen and leaves the cursor where it was.
        VqQtComponents::SetCursorPos(screen.bottomRight());
        EXPECT_EQ(QCursor::pos(), screen.bottomRight());
        VqQtComponents::SetCursorPos(screen.bottomRight() + QPoint(1000, 1000));
        EXPECT_EQ(QCursor::pos(), screen.bottomRight());
    }

    TEST_F(WindowUtilitiesTest, DisablingGreysOutAndEnablingRemovesOnlyItsOwnEffect)
    {
        QWidget widget;
        widget.resize(40, 30);
        widget.show();
        VqQtComponents::SetWidgetInteractEnabled(&widget, false);
        EXPECT_FALSE(widget.isEnabled());
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget.graphicsEffect());
        ASSERT_NE(effect, nullptr);
        // The opacity passes through a float. 0.4f widened to double differs from 0.4 by more than
        // EXPECT_DOUBLE_EQ tolerates, hence the cast.
        EXPECT_DOUBLE_EQ(effect->opacity(), static_cast<double>(0.4f));
        EXPECT_TRUE(widget.isVisible());
        EXPECT_EQ(widget.size(), QSize(40, 30));

        VqQtComponents::SetWidgetInteractEnabled(&widget, true);
        EXPECT_TRUE(widget.isEnabled());
        EXPECT_EQ(widget.graphicsEffect(), nullptr);

        // An effect someone else installed is neither replaced nor removed.
        auto* foreign = new QGraphicsOpacityEffect(&widget);
        // A widget holds one effect and deletes the old one when another is set, so replacing this
        // one would destroy an object that belongs to other code.
        widget.setGraphicsEffect(foreign);
        VqQtComponents::SetWidgetInteractEnabled(&widget, false);
        EXPECT_EQ(widget.graphicsEffect(), foreign);
        VqQtComponents::SetWidgetInteractEnabled(&widget, true);
        EXPECT_EQ(widget.graphicsEffect(), foreign);
    }

    TEST_F(WindowUtilitiesTest, GreyingOutAHiddenWidgetLeavesItHidden)
    {
        // The inspector greys out rows that may be hidden at the time; disabling must not show them,
        // nor open a hidden window.
        QWidget parent;
        auto* child = new QWidget(&parent);
        parent.show();
        child->hide();
        VqQtComponents::SetWidgetInteractEnabled(child, false);
        EXPECT_FALSE(child->isEnabled());
        EXPECT_NE(child->graphicsEffect(), nullptr);
        // isHidden() tells whether the widget itself was hidden, independent of its parent. The
        // visible parent matters too, since otherwise a child shown by mistake would not appear.
        EXPECT_TRUE(child->isHidden());

        QWidget window;
        VqQtComponents::SetWidgetInteractEnabled(&window, false);
        EXPECT_FALSE(window.isVisible());
        child->show();
        EXPECT_TRUE(child->isVisible());
    }

    TEST_F(WindowUtilitiesTest, MinimisedWindowIsRestoredAndShown)
    {
        QWidget window;
        window.showMinimized();
        VqQtComponents::bringWindowToTop(&window);
        EXPECT_FALSE(window.isMinimized());
        EXPECT_TRUE(window.isVisible());
        // Runs what the calls above may have posted while the window still exists.
        QCoreApplication::processEvents();
    }

    // Sizes are given in logical pixels and come back in device pixels, cut to whole numbers: 25
    // by 15 gives 50 by 30 at a ratio of 2, and 37 by 22 at 1.5.
    TEST_F(WindowUtilitiesTest, ScreenPixmapsFollowTheScreenRatio)
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        const qreal ratio = screen->devicePixelRatio();
        QPixmap source(100, 60);
        source.fill(Qt::blue);
        const QPixmap scaled = VqQtComponents::ScalePixmapForScreenDpi(
            source, screen, QSize(25, 15), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        EXPECT_EQ(scaled.size(), QSize(int(25 * ratio), int(15 * ratio)));

        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        // The temporary painter ends with this statement, so the image is no longer being painted
        // on when it is converted. The red square on white lets the first cropped pixel show
        // whether the crop starts at the right offset.
        QPainter(&image).fillRect(QRect(10, 10, 10, 10), Qt::red);
        const QPixmap cropped = VqQtComponents::CropPixmapForScreenDpi(QPixmap::fromImage(image), screen, QRect(10, 10, 10, 10));
        EXPECT_EQ(cropped.size(), QSize(int(10 * ratio), int(10 * ratio)));
        EXPECT_EQ(cropped.toImage().pixel(0, 0), qRgb(255, 0, 0));
    }

    TEST_F(WindowUtilitiesTest, LibraryPathGainsTheProgramFolder)
    {
        VqQtComponents::PrepareQtPaths();
        EXPECT_TRUE(QCoreApplication::libraryPaths().contains(QDir(QCoreApplication::applicationDirPath()).absolutePath()));
    }

    TEST(RandomGeneratorTest, OneGeneratorPerThread)
    {
        QRandomGenerator* mine = VqQtComponents::GetRandomGenerator();
        EXPECT_EQ(VqQtComponents::GetRandomGenerator(), mine);
        QRandomGenerator* other = nullptr;
        // Joining before the comparison makes the pointer written by the thread visible here. It
        // is compared but not dereferenced, since a generator belonging to that thread may be gone
        // by then.
        std::thread([&other] { other = VqQtComponents::GetRandomGenerator(); }).join();
        EXPECT_NE(other, nullptr);
        EXPECT_NE(other, mine);
    }
} // namespace
