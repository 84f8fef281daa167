/*
 * Checks where FancyDocking lays its drop zones, which dock area a cursor position picks, and how
 * the overlay and the ghost are painted. The fixture puts a frameless main window at the screen
 * origin, so expected values can be written as plain global numbers. Data runs one way:
 * setupDropZones fills the FancyDockingDropZoneState, then dockAreaForPos reads it for a point, so
 * zones must be set up before a position is looked up. The state also outlives a move, which is
 * why some tests compare two moves in a row.
 */
#include <VqQtComponents/Components/Docking/DockMainWindow.h>
#include <VqQtComponents/Components/Docking/FancyDocking.h>
#include <VqQtComponents/Components/Docking/FancyDockingDropZoneWidget.h>
#include <VqQtComponents/Components/Docking/FancyDockingGhostWidget.h>
#include <VqQtComponents/Components/Docking/StyledDockWidget.h>

#include <Editor/EditorTestHost.h>

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <gtest/gtest.h>

namespace
{
    using namespace VqQtComponents;

    // The manager spans the screen from (0, 0), so its coordinates are global ones here.
    class DropZoneTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            // Without a frame the contents start exactly at the geometry's top left; a title bar
            // or border would shift the edge strips the tests spell out.
            mainWindow = new DockMainWindow(nullptr, Qt::FramelessWindowHint);
            mainWindow->setCentralWidget(new QLabel("centre"));
            // Columns run 0 to 699 and rows 0 to 499, the limits used in the edge strip cases.
            mainWindow->setGeometry(0, 0, 700, 500);
            docking = new FancyDocking(mainWindow, "zones");
            mainWindow->show();
            QCoreApplication::processEvents();
        }
        void TearDown() override
        {
            // The target has no parent, so nothing else would delete it.
            delete target;
            delete mainWindow;
            // Deferred deletes do not run by themselves outside an event loop; sending them here
            // keeps them from spilling into the next test.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Only one target exists at a time: a second call deletes the first widget, so a pointer
        // kept from an earlier call dangles.
        QWidget* makeTarget(const QRect& globalRect)
        {
            delete target;
            target = new QWidget(nullptr, Qt::FramelessWindowHint);
            target->setGeometry(globalRect);
            target->show();
            QCoreApplication::processEvents();
            return target;
        }
        // One move of a drag: the zones for the target, then the area under the cursor.
        Qt::DockWidgetArea move(QWidget* over, const QPoint& global)
        {
            docking->setupDropZones(over, global);
            const Qt::DockWidgetArea area = docking->dockAreaForPos(global);
            // The area is stored after the lookup, so the next call's setupDropZones still finds
            // the area of the move before it.
            docking->dropZoneState().setDropArea(area);
            return area;
        }
        FancyDockingDropZoneState& state() { return docking->dropZoneState(); }

        DockMainWindow* mainWindow = nullptr;
        FancyDocking* docking = nullptr;
        QWidget* target = nullptr;
    };

    TEST_F(DropZoneTest, ZoneMarginsFollowTheTargetSize)
    {
        struct Case
        {
            QSize size;
            // Distance from the target's edge to the inner rectangle, the same on both sides: 200
            // wide with 40 leaves 120.
            int marginX;
            int marginY;
            int centreSide;
        };
        // The expected centre side is half the shorter inner side, rounded down: 200 x 100 leaves
        // 120 x 50, giving 25; 119 leaves 61, giving 30; 120 leaves 40, giving 20. The last two
        // cases sit either side of a jump in the margin, from 29 to 40.
        const Case cases[] = {
            { QSize(200, 100), 40, 25, 25 },
            { QSize(119, 119), 29, 29, 30 },
            { QSize(120, 120), 40, 40, 20 },
        };
        // Qt's polygon of a rectangle reaches one past its last column, as the zone does.
        const int polygonExtra = 1;
        for (const Case& c : cases)
        {
            QWidget* widget = makeTarget(QRect(QPoint(100, 100), c.size));
            // A null target drops the zones of the case before, so each size starts from an empty
            // state.
            docking->setupDropZones(nullptr, QPoint());
            docking->setupDropZones(widget, QPoint(150, 150));
            const QRect inner = state().innerRect();
            EXPECT_EQ(inner.topLeft(), QPoint(100 + c.marginX, 100 + c.marginY)) << c.size.width();
            EXPECT_EQ(inner.width(), c.size.width() - 2 * c.marginX);
            EXPECT_EQ(inner.height(), c.size.height() - 2 * c.marginY);
            const QRect centre = state().dropZones().value(Qt::AllDockWidgetAreas).boundingRect();
            EXPECT_EQ(centre.width(), c.centreSide + polygonExtra);
            // Four sides and the centre, which is keyed by AllDockWidgetAreas.
            EXPECT_EQ(state().dropZones().size(), 5);
        }
        // 200 x 100: the square of side 25 starts 13 before the inner rectangle's centre.
        makeTarget(QRect(100, 100, 200, 100));
        docking->setupDropZones(target, QPoint(150, 150));
        const QRect centre = state().dropZones().value(Qt::AllDockWidgetAreas).boundingRect();
        // The inner rectangle covers columns 140 to 259 and rows 125 to 174, so integer division
        // gives the centre (199, 149) and the square starts at (186, 136).
        EXPECT_EQ(centre.topLeft(), QPoint((140 + 259) / 2 - 13, (125 + 174) / 2 - 13));
    }

    TEST_F(DropZoneTest, OnlyTheCentreCircleAndTheSidesHit)
    {
        QWidget* widget = makeTarget(QRect(100, 100, 200, 200));
        docking->setupDropZones(widget, QPoint(200, 200));
        const QRect square = state().dropZones().value(Qt::AllDockWidgetAreas).boundingRect();
        struct Case
        {
            QPoint point;
            Qt::DockWidgetArea area;
        };
        // The target covers 100 to 299 both ways and its inner rectangle 140 to 259. The square's
        // corner misses because only the circle inside the square counts; (145, 200) misses
        // because it lies past the left zone, which ends at 139, but short of the centre.
        const Case cases[] = {
            { QPoint(105, 200), Qt::LeftDockWidgetArea },
            { QPoint(295, 200), Qt::RightDockWidgetArea },
            { QPoint(200, 105), Qt::TopDockWidgetArea },
            { QPoint(200, 295), Qt::BottomDockWidgetArea },
            { square.center(), Qt::AllDockWidgetAreas },
            { square.topLeft() + QPoint(1, 1), Qt::NoDockWidgetArea },
            { QPoint(145, 200), Qt::NoDockWidgetArea },
            { QPoint(20, 20), Qt::NoDockWidgetArea },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(docking->dockAreaForPos(c.point), c.area) << c.point.x() << "," << c.point.y();
        }
        // With the target gone, even a point that hit the centre a moment ago finds nothing.
        docking->setupDropZones(nullptr, QPoint());
        EXPECT_EQ(docking->dockAreaForPos(square.center()), Qt::NoDockWidgetArea);
    }

    TEST_F(DropZoneTest, MainWindowsOfferOnlyTheirEdgeStrips)
    {
        struct Case
        {
            QPoint point;
            Qt::DockWidgetArea area;
            QRect strip;
        };
        // Each strip is 25 pixels deep. The corner point (10, 10) lies in both the left and the
        // top strip, and left wins. The right strip covers columns 674 to 698, so column 699 gives
        // no area and a null rectangle.
        const Case cases[] = {
            { QPoint(10, 200), Qt::LeftDockWidgetArea, QRect(QPoint(0, 0), QPoint(24, 499)) },
            { QPoint(690, 200), Qt::RightDockWidgetArea, QRect(QPoint(674, 0), QPoint(698, 499)) },
            { QPoint(10, 10), Qt::LeftDockWidgetArea, QRect(QPoint(0, 0), QPoint(24, 499)) },
            { QPoint(300, 10), Qt::TopDockWidgetArea, QRect(QPoint(0, 0), QPoint(699, 24)) },
            { QPoint(300, 490), Qt::BottomDockWidgetArea, QRect(QPoint(0, 474), QPoint(699, 498)) },
            { QPoint(699, 200), Qt::NoDockWidgetArea, QRect() },
            { QPoint(300, 200), Qt::NoDockWidgetArea, QRect() },
        };
        for (const Case& c : cases)
        {
            // getAbsoluteDropZone returns the strip and writes the matching area through this
            // reference.
            Qt::DockWidgetArea area = Qt::NoDockWidgetArea;
            EXPECT_EQ(docking->getAbsoluteDropZone(mainWindow, area, c.point), c.strip) << c.point.x() << "," << c.point.y();
            EXPECT_EQ(area, c.area);
        }
        // The main window as target gets no ordinary zones; a position over it can only hit an
        // edge strip.
        docking->setupDropZones(mainWindow, QPoint(300, 200));
        EXPECT_TRUE(state().dropZones().isEmpty());
        EXPECT_EQ(move(mainWindow, QPoint(690, 200)), Qt::RightDockWidgetArea);
        EXPECT_TRUE(state().onAbsoluteDropZone());
    }

    TEST_F(DropZoneTest, ADockAlongTheEdgeShowsTheStripOneMoveAfterItsZone)
    {
        auto* dock = new StyledDockWidget("Left", mainWindow);
        dock->setWidget(new QLabel("left"));
        mainWindow->addDockWidget(Qt::LeftDockWidgetArea, dock);
        QCoreApplication::processEvents();
        const QPoint dockTopLeft = dock->mapToGlobal(QPoint(0, 0));
        // The strip is tied to the window's edge, so the dock must touch column 0 for the numbers
        // below to hold.
        ASSERT_EQ(dockTopLeft.x(), 0);
        // Three pixels in lies both in the dock's own left zone and in the 25 pixel strip, so the
        // two compete.
        const QPoint inLeftZone = dockTopLeft + QPoint(3, dock->height() / 2);

        // Starting from the centre leaves a stored area that calls for no strip.
        move(dock, dockTopLeft + QPoint(dock->width() / 2, dock->height() / 2));
        EXPECT_FALSE(state().absoluteDropZoneRect().isValid());
        EXPECT_EQ(move(dock, inLeftZone), Qt::LeftDockWidgetArea);
        EXPECT_FALSE(state().absoluteDropZoneRect().isValid()) << "the strip follows one move later";

        // The next move shows the strip, and the side zones give way to it.
        EXPECT_EQ(move(dock, inLeftZone), Qt::LeftDockWidgetArea);
        EXPECT_EQ(state().absoluteDropZoneArea(), Qt::LeftDockWidgetArea);
        EXPECT_EQ(state().absoluteDropZoneRect().left(), 0);
        // The strip takes columns 0 to 24, and the dock's remaining target begins right after it.
        EXPECT_EQ(state().targetRect().left(), 25);
        EXPECT_TRUE(state().onAbsoluteDropZone());
    }

    TEST_F(DropZoneTest, ForcedTabsLeaveOnlyTheCentre)
    {
        mainWindow->setDockOptions(mainWindow->dockOptions() | QMainWindow::ForceTabbedDocks);
        QWidget* widget = makeTarget(QRect(100, 100, 200, 200));
        docking->setupDropZones(widget, QPoint(200, 200));
        EXPECT_EQ(state().dropZones().keys(), QList<Qt::DockWidgetArea>({ Qt::AllDockWidgetAreas }));
        Qt::DockWidgetArea area = Qt::NoDockWidgetArea;
        // The same point hits the left strip when tabs are not forced.
        EXPECT_TRUE(docking->getAbsoluteDropZone(mainWindow, area, QPoint(10, 200)).isNull());
    }

    TEST_F(DropZoneTest, OverlaysPaintZonesAndTheHoveredOneInItsColour)
    {
        QWidget* widget = makeTarget(QRect(100, 100, 200, 200));
        // Set before the zones, since the overlay is expected to be visible straight after
        // setupDropZones.
        state().setDragging(true);
        docking->setupDropZones(widget, QPoint(200, 200));
        ASSERT_EQ(docking->activeDropZoneWidgets().size(), 1);
        FancyDockingDropZoneWidget* overlay = docking->activeDropZoneWidgets().first();
        EXPECT_TRUE(overlay->isVisible());

        state().setDropArea(Qt::LeftDockWidgetArea);
        // Opacity 0.4 gives an alpha of 0.4 * 255 = 102, for plain and hovered zones alike.
        state().setHoverOpacity(0.4);
        const QImage image = overlay->grab().toImage();
        // The overlay's pixels line up with global coordinates: (200, 105) is in the top zone,
        // (105, 200) in the hovered left one. At alpha 102 one step of a premultiplied channel is
        // worth 2.5, hence the tolerance of 3.
        const QColor plain = image.pixelColor(200, 105);
        const QColor hovered = image.pixelColor(105, 200);
        EXPECT_NEAR(plain.alpha(), 102, 3);
        EXPECT_NEAR(plain.red(), 155, 3);
        EXPECT_NEAR(hovered.alpha(), 102, 3);
        EXPECT_NEAR(hovered.blue(), 205, 3);
        EXPECT_NEAR(hovered.red(), 23, 3);
        EXPECT_EQ(image.pixelColor(20, 20).alpha(), 0);

        QCloseEvent close;
        QCoreApplication::sendEvent(overlay, &close);
        // A close event starts out accepted, so the overlay has to refuse it itself.
        EXPECT_FALSE(close.isAccepted());
        docking->StopDropZone();
        // StopDropZone hides the overlay and takes it off the active list, but the widget still
        // exists here.
        EXPECT_FALSE(overlay->isVisible());
        EXPECT_TRUE(docking->activeDropZoneWidgets().isEmpty());
    }

    TEST_F(DropZoneTest, AGhostOffTheCursorsScreenIsWidenedTowardsIt)
    {
        FancyDockingGhostWidget* ghost = docking->ghostWidget();
        QPixmap pixmap(40, 20);
        pixmap.fill(Qt::red);
        QScreen* screen = QGuiApplication::primaryScreen();

        ghost->setPixmap(pixmap, QRect(100, 100, 40, 20), screen);
        EXPECT_EQ(ghost->placement(), FancyDockingGhostWidget::OnScreen);
        EXPECT_EQ(ghost->geometry(), QRect(100, 100, 40, 20));
        EXPECT_TRUE(ghost->isPixmapVisible());

        // The cursor has to be placed before setPixmap, because it decides the side towards which
        // the ghost grows.
        QCursor::setPos(10, 50);
        ghost->setPixmap(pixmap, QRect(-100, 50, 40, 20), screen);
        EXPECT_EQ(ghost->placement(), FancyDockingGhostWidget::WidenedRight);
        // Both dimensions double, and the top moves up by the old height, from 50 to 30. The
        // pixmap therefore keeps its requested place, as the lower-left quarter, and the other
        // three stay transparent.
        EXPECT_EQ(ghost->geometry(), QRect(-100, 30, 80, 40));
        const QImage image = ghost->grab().toImage();
        EXPECT_EQ(image.pixelColor(10, 35), QColor(Qt::red)) << "lower-left quarter";
        EXPECT_EQ(image.pixelColor(60, 35).alpha(), 0);
        EXPECT_EQ(image.pixelColor(10, 5).alpha(), 0);

        // An empty pixmap hides the picture even though the rectangle is on the screen.
        ghost->setPixmap(QPixmap(), QRect(100, 100, 40, 20), screen);
        EXPECT_FALSE(ghost->isPixmapVisible());
    }
} // namespace
