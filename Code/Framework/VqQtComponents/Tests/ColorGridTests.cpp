#include <VqQtComponents/Components/Widgets/ColorPicker/ColorGrid.h>

#include <Editor/EditorTestHost.h>
#include <Editor/ReleaseOverModal.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using VqQtComponents::ColorGrid;

    class ColorGridTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            grid.setFrameShape(QFrame::NoFrame);
            grid.resize(101, 51);
            grid.show();
        }
        void press(const QPoint& point, Qt::MouseButton button = Qt::LeftButton)
        {
            QTest::mousePress(&grid, button, {}, point);
            QTest::mouseRelease(&grid, button, {}, point);
        }
        // The style's frame is drawn over the plane's outermost two pixels, so checks look
        // three pixels inside, where the plane is within a few steps of its edge colour.
        static bool near(QRgb pixel, int r, int g, int b)
        {
            return qAbs(qRed(pixel) - r) <= 20 && qAbs(qGreen(pixel) - g) <= 20 && qAbs(qBlue(pixel) - b) <= 20;
        }
        static int brightness(QRgb pixel) { return qRed(pixel) + qGreen(pixel) + qBlue(pixel); }

        ColorGrid grid;
    };

    TEST_F(ColorGridTest, CornersPickTheEndsOfThePlane)
    {
        grid.setHue(0.25);
        QSignalSpy changed(&grid, &ColorGrid::hsvChanged);
        press(QPoint(100, 0));
        ASSERT_EQ(changed.count(), 1);
        EXPECT_DOUBLE_EQ(changed.at(0).at(0).toDouble(), 0.25);
        EXPECT_DOUBLE_EQ(changed.at(0).at(1).toDouble(), 1.0);
        EXPECT_DOUBLE_EQ(changed.at(0).at(2).toDouble(), 1.0);
        press(QPoint(0, 50));
        EXPECT_DOUBLE_EQ(grid.saturation(), 0.0);
        EXPECT_DOUBLE_EQ(grid.value(), 0.0);
        EXPECT_DOUBLE_EQ(grid.hue(), 0.25);
        EXPECT_EQ(grid.cursorCenter(), QPoint(0, 50));
    }

    TEST_F(ColorGridTest, DragsOutsideClampToTheEdges)
    {
        QSignalSpy pressed(&grid, &ColorGrid::gridPressed);
        QSignalSpy released(&grid, &ColorGrid::gridReleased);
        QTest::mousePress(&grid, Qt::LeftButton, {}, QPoint(50, 25));
        QMouseEvent move(QEvent::MouseMove, QPointF(300, -40), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&grid, &move);
        EXPECT_DOUBLE_EQ(grid.saturation(), 1.0);
        EXPECT_DOUBLE_EQ(grid.value(), 1.0);
        QTest::mouseRelease(&grid, Qt::LeftButton, {}, QPoint(300, -40));
        EXPECT_EQ(pressed.count(), 1);
        EXPECT_EQ(released.count(), 1);

        // Moves after the release pick nothing.
        QMouseEvent later(QEvent::MouseMove, QPointF(0, 50), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&grid, &later);
        EXPECT_DOUBLE_EQ(grid.saturation(), 1.0);
    }

    TEST_F(ColorGridTest, RepeatedPressesAndOtherButtons)
    {
        QSignalSpy changed(&grid, &ColorGrid::hsvChanged);
        QSignalSpy pressed(&grid, &ColorGrid::gridPressed);
        press(QPoint(40, 10));
        press(QPoint(40, 10));
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(pressed.count(), 2);
        press(QPoint(90, 40), Qt::RightButton);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(pressed.count(), 2);

        QSignalSpy released(&grid, &ColorGrid::gridReleased);
        grid.StopSelection();
        EXPECT_EQ(released.count(), 1);
    }

    // A prompt of the editor may open while the plane is held and take the release: the pick ends
    // there, and moving over the plane afterwards with no button held picks nothing.
    TEST_F(ColorGridTest, APickWhoseReleaseAModalDialogTookEndsThere)
    {
        QSignalSpy pressed(&grid, &ColorGrid::gridPressed);
        QSignalSpy released(&grid, &ColorGrid::gridReleased);
        VqTest::PressThenReleaseOverAModalDialog(&grid, QPoint(50, 25));
        ASSERT_EQ(pressed.count(), 1);
        EXPECT_EQ(released.count(), 1) << "the pick stayed on";
        const double saturation = grid.saturation();
        const double value = grid.value();
        QTest::mouseMove(grid.windowHandle(), QPoint(100, 0));
        QCoreApplication::processEvents();
        EXPECT_DOUBLE_EQ(grid.saturation(), saturation) << "hovering picked a colour";
        EXPECT_DOUBLE_EQ(grid.value(), value);

        press(QPoint(0, 50));
        EXPECT_EQ(pressed.count(), 2);
        EXPECT_EQ(released.count(), 2);
        EXPECT_DOUBLE_EQ(grid.saturation(), 0.0);
    }

    // The picker may close on the first touch of the plane, or once a colour is picked.
    TEST_F(ColorGridTest, APressListenerMayDeleteTheGridOrItsParent)
    {
        struct Case
        {
            const char* signal;
            bool deleteParent;
        };
        const Case cases[] = {
            { "gridPressed", false }, { "gridPressed", true }, { "hsvChanged", false }, { "hsvChanged", true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.signal) + (c.deleteParent ? " deletes the parent" : " deletes the grid"));
            QPointer<QWidget> parent = new QWidget;
            QPointer<ColorGrid> target = new ColorGrid(parent);
            target->resize(101, 51);
            parent->show();
            int heard = 0;
            auto drop = [&]
            {
                ++heard;
                delete (c.deleteParent ? static_cast<QWidget*>(parent) : target.data());
            };
            if (std::string(c.signal) == "gridPressed")
            {
                QObject::connect(target, &ColorGrid::gridPressed, drop);
            }
            else
            {
                QObject::connect(target, &ColorGrid::hsvChanged, drop);
            }
            QTest::mousePress(target, Qt::LeftButton, {}, QPoint(40, 10));
            EXPECT_EQ(heard, 1);
            EXPECT_TRUE(target.isNull());
            EXPECT_EQ(parent.isNull(), c.deleteParent);
            delete parent;
        }
    }

    // A listener may end the gesture as soon as it starts (the picker refusing edits): every
    // colour of a gesture is reported between its press and its release, never after.
    TEST_F(ColorGridTest, APickEndedByThePressListenerPicksNothingMore)
    {
        std::vector<std::string> heard;
        QObject::connect(&grid, &ColorGrid::gridPressed, [&] { heard.push_back("pressed"); grid.StopSelection(); });
        QObject::connect(&grid, &ColorGrid::gridReleased, [&] { heard.push_back("released"); });
        QObject::connect(&grid, &ColorGrid::hsvChanged, [&] { heard.push_back("changed"); });
        QTest::mousePress(&grid, Qt::LeftButton, {}, QPoint(40, 10));
        QMouseEvent move(QEvent::MouseMove, QPointF(90, 40), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&grid, &move);
        QTest::mouseRelease(&grid, Qt::LeftButton, {}, QPoint(90, 40));
        EXPECT_EQ(heard, (std::vector<std::string>{ "pressed", "released" }));
        EXPECT_DOUBLE_EQ(grid.saturation(), 0.0);
        EXPECT_DOUBLE_EQ(grid.value(), 0.0);
    }

    TEST_F(ColorGridTest, PlanesOfBothModes)
    {
        grid.resize(401, 201); // large enough that three pixels in is close to the edge colour
        grid.setHue(0.0);
        QImage plane = grid.grab().toImage();
        EXPECT_TRUE(near(plane.pixel(397, 3), 255, 0, 0)); // full saturation and value
        EXPECT_TRUE(near(plane.pixel(200, 197), 0, 0, 0)); // no value at the bottom
        EXPECT_TRUE(near(plane.pixel(3, 3), 255, 255, 255)); // no saturation on the left
        grid.setHue(1.0 / 3.0);
        plane = grid.grab().toImage();
        EXPECT_TRUE(near(plane.pixel(397, 3), 0, 255, 0));

        grid.setDefaultVForHsMode(0.5);
        grid.setMode(ColorGrid::Mode::HueSaturation);
        plane = grid.grab().toImage();
        EXPECT_TRUE(near(plane.pixel(3, 3), 128, 0, 0));
        EXPECT_TRUE(near(plane.pixel(200, 197), 128, 128, 128));
        grid.setDefaultVForHsMode(1.0); // takes effect at the next resize
        EXPECT_TRUE(near(grid.grab().toImage().pixel(3, 3), 128, 0, 0));
        grid.resize(401, 202);
        EXPECT_TRUE(near(grid.grab().toImage().pixel(3, 3), 255, 0, 0));

        // The pick there is hue across and saturation upwards, the value kept.
        grid.setValue(0.7);
        press(QPoint(100, 0)); // a quarter of the 400-pixel span
        EXPECT_DOUBLE_EQ(grid.hue(), 0.25);
        EXPECT_DOUBLE_EQ(grid.saturation(), 1.0);
        EXPECT_DOUBLE_EQ(grid.value(), 0.7);
    }

    TEST_F(ColorGridTest, RingIsWhiteOnDarkAndBlackOnBrightColours)
    {
        grid.setSaturation(0.5);
        grid.setValue(0.5);
        QPoint centre = grid.cursorCenter();
        QImage image = grid.grab().toImage();
        const int background = brightness(image.pixel(centre.x() + 15, centre.y()));
        EXPECT_GT(brightness(image.pixel(centre.x() - 5, centre.y())), background + 100);

        grid.setValue(0.51);
        centre = grid.cursorCenter();
        image = grid.grab().toImage();
        EXPECT_LT(brightness(image.pixel(centre.x() - 5, centre.y())), background - 100);
    }

    TEST_F(ColorGridTest, EmptyGridPaintsNothing)
    {
        grid.resize(0, 40);
        const QImage image = grid.grab().toImage();
        EXPECT_TRUE(image.isNull() || image.width() == 0);
        grid.resize(1, 1); // a single pixel has no span to divide by
        grid.setHue(0.5);
        EXPECT_EQ(grid.grab().toImage().size(), QSize(1, 1));
    }

    TEST_F(ColorGridTest, HoverShowsTheNumbersOfTheColourUnderThePointer)
    {
        grid.setHue(0.5);
        QMouseEvent hover(QEvent::MouseMove, QPointF(100, 0), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&grid, &hover);
        EXPECT_EQ(QToolTip::text(), "HSV: 180, 100, 100\nRGB: 0, 255, 255");
        QToolTip::hideText();
    }
} // namespace
