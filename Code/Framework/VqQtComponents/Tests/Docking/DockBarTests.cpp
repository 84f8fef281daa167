/*
 * These tests cover the title bar's buttons and the bar's static drawing and measuring helpers.
 * Button state is read through style classes, tooltips, a property and the click signal, while
 * painting is checked by rendering into images and comparing single pixels. The fixture's style
 * carries the button configuration, so a test that changes a colour there must do so before it
 * paints. Expected widths are computed with the same font the bar uses, and the remaining numbers
 * fix the layout in pixels.
 */
#include "DockingTestStyle.h"

#include <VqQtComponents/Components/Docking/DockBar.h>
#include <VqQtComponents/Components/Docking/DockBarButton.h>
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/TabBar.h>

#include <Common/TempFolder.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionToolButton>
#include <QTest>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::DockBar;
    using VqQtComponents::DockBarButton;
    using VqQtComponents::Style;

    class DockBarTest : public VqTest::EditorTest
    {
    protected:
        // Paints the button's complex control with the mouse-over state into an image.
        QImage paintHovered(DockBarButton& button)
        {
            // Paints without a real pointer: the option is filled from the button and the hover
            // flag is added by hand. The image starts out black, so a pixel that is still black
            // shows that no background was painted there.
            QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            QPainter painter(&image);
            QStyleOptionToolButton option;
            option.initFrom(&button);
            option.rect = button.rect();
            option.state |= QStyle::State_MouseOver;
            option.subControls = QStyle::SC_ToolButton;
            // The return value says whether the widget was handled as a dock bar button. The
            // configuration is read at the time of the call, so earlier changes to it take effect.
            EXPECT_TRUE(DockBarButton::drawDockBarButton(&style, &option, &painter, &button, style.buttonConfig));
            return image;
        }
        // A fixture member, so it outlives the buttons that the tests create locally and give this
        // style.
        DockingTest::DockingStyle style;
    };

    TEST_F(DockBarTest, MaximizeButtonFollowsTheWindowState)
    {
        QWidget window;
        DockBarButton button(DockBarButton::MaximizeButton, &window);
        EXPECT_TRUE(Style::hasClass(&button, "maximize"));
        EXPECT_EQ(button.toolTip(), "Maximize");

        // The button isn't told directly; it has to notice its window's change of state. Both
        // classes are checked because the old one must go when the new one comes, or the rules for
        // both would apply.
        window.showMaximized();
        EXPECT_TRUE(Style::hasClass(&button, "restore"));
        EXPECT_FALSE(Style::hasClass(&button, "maximize"));
        EXPECT_EQ(button.toolTip(), "Restore");

        window.showNormal();
        EXPECT_TRUE(Style::hasClass(&button, "maximize"));
        EXPECT_FALSE(Style::hasClass(&button, "restore"));
        EXPECT_EQ(button.toolTip(), "Maximize");
    }

    TEST_F(DockBarTest, ButtonsCarryTheirTypeClassesAndReportClicks)
    {
        struct Case
        {
            DockBarButton::WindowDecorationButton type;
            // Null where the test expects no particular class for the type, as with the divider;
            // that check is then skipped.
            const char* typeClass;
            const char* toolTip;
            bool dark;
        };
        const Case cases[] = {
            { DockBarButton::CloseButton, "close", "Close", false },
            { DockBarButton::MinimizeButton, "minimize", "Minimize", true },
            { DockBarButton::DividerButton, nullptr, "", false },
        };
        for (const Case& c : cases)
        {
            QWidget window;
            DockBarButton button(c.type, &window, c.dark);
            EXPECT_TRUE(Style::hasClass(&button, "NoMargins"));
            EXPECT_EQ(Style::hasClass(&button, "dark"), c.dark);
            if (c.typeClass)
            {
                EXPECT_TRUE(Style::hasClass(&button, c.typeClass)) << c.typeClass;
            }
            EXPECT_EQ(button.toolTip(), c.toolTip);
            EXPECT_EQ(button.focusPolicy(), Qt::ClickFocus);
            EXPECT_EQ(button.property("buttonType").value<DockBarButton::WindowDecorationButton>(), c.type);

            window.resize(40, 40);
            // An explicit size inside the 40 by 40 window, so the simulated click at the button's
            // centre lands on it.
            button.resize(20, 20);
            window.show();
            QSignalSpy pressed(&button, &DockBarButton::buttonPressed);
            QTest::mouseClick(&button, Qt::LeftButton);
            // Stops the test here if the signal didn't come, since the next line reads the first
            // recorded call.
            ASSERT_EQ(pressed.count(), 1);
            EXPECT_EQ(pressed.at(0).at(0).value<DockBarButton::WindowDecorationButton>(), c.type);
        }
    }

    TEST_F(DockBarTest, HoverBackgroundsComeFromTheConfigurationExceptInTabBars)
    {
        style.buttonConfig.hoverBackgroundColor = QColor(10, 200, 30);
        style.buttonConfig.closeHoverBackgroundColor = QColor(200, 20, 40);
        QWidget window;
        DockBarButton minimize(DockBarButton::MinimizeButton, &window);
        DockBarButton close(DockBarButton::CloseButton, &window);
        VqQtComponents::TabBar tabBar(&window);
        // The same type as the first button, but with a tab bar as its parent; only that
        // difference can explain a different background.
        DockBarButton inTabBar(DockBarButton::MinimizeButton, &tabBar);
        for (DockBarButton* button : { &minimize, &close, &inTabBar })
        {
            button->setStyle(&style);
            button->resize(24, 24);
        }
        // Pixel (1, 1) lies near the corner of the 24 by 24 button, where the hover background is
        // visible.
        EXPECT_EQ(paintHovered(minimize).pixelColor(1, 1), QColor(10, 200, 30));
        EXPECT_EQ(paintHovered(close).pixelColor(1, 1), QColor(200, 20, 40));
        // Still the black the image was filled with, so no hover background was drawn.
        EXPECT_EQ(paintHovered(inTabBar).pixelColor(1, 1), QColor(Qt::black));

        // A widget of another type must be refused, which leaves the painting to the caller.
        QLabel notAButton;
        QStyleOptionToolButton option;
        QImage image(4, 4, QImage::Format_ARGB32);
        QPainter painter(&image);
        EXPECT_FALSE(DockBarButton::drawDockBarButton(&style, &option, &painter, &notAButton, style.buttonConfig));
    }

    TEST_F(DockBarTest, TheEditorStylePaintsAHoveredButtonWithItsBackground)
    {
        style.buttonConfig.hoverBackgroundColor = QColor(10, 200, 30);
        QWidget window;
        window.setGeometry(100, 100, 80, 40);
        DockBarButton button(DockBarButton::MinimizeButton, &window);
        button.setStyle(&style);
        button.setGeometry(10, 10, 24, 24);
        ASSERT_TRUE(VqTest::ShowExposed(window));
        // The same pixel before hovering, so the match further down can't come from a background
        // that is always there.
        EXPECT_NE(button.grab().toImage().pixelColor(1, 1), QColor(10, 200, 30));
        QTest::mouseMove(&button, QPoint(12, 12));
        QCoreApplication::processEvents();
        // Checks that the simulated move really put the button under the mouse before its painting
        // is judged.
        ASSERT_TRUE(button.underMouse());
        EXPECT_EQ(button.grab().toImage().pixelColor(1, 1), QColor(10, 200, 30));
        // Takes the button off the fixture's style while both still exist.
        button.setStyle(nullptr);
    }

    TEST_F(DockBarTest, ConfigurationKeysOverrideDefaults)
    {
        VqTest::TempFolder folder;
        const std::string path = (folder.Path() / "DockBarButtonConfig.ini").string();
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before QSettings reads it.
        std::ofstream(path) << "HoverBackgroundColor=#20304050\nButtonIconSize=22\nCloseHoverBackgroundColor=notacolour\n";
        QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
        const DockBarButton::Config config = DockBarButton::loadConfig(settings);
        const DockBarButton::Config defaults = DockBarButton::defaultConfig();
        // An eight-digit colour string puts alpha first: #20304050 is alpha 0x20, red 0x30, green
        // 0x40 and blue 0x50, while QColor's constructor takes alpha last.
        EXPECT_EQ(config.hoverBackgroundColor, QColor(0x30, 0x40, 0x50, 0x20));
        EXPECT_EQ(config.buttonIconSize, 22);
        // A key that is present but unreadable gives an invalid colour and doesn't fall back to
        // the default; only a missing key does, as the selected background shows.
        EXPECT_FALSE(config.closeHoverBackgroundColor.isValid());
        EXPECT_EQ(config.selectedBackgroundColor, defaults.selectedBackgroundColor);
        EXPECT_EQ(defaults.hoverBackgroundColor, QColor(255, 255, 255, 0x11));
        EXPECT_EQ(defaults.closeSelectedBackgroundColor, QColor(0x85, 0x09, 0x14));
    }

    TEST_F(DockBarTest, TitlesAreCappedAndMeasured)
    {
        // An output parameter that receives the title's width in pixels; -1 makes it visible if it
        // were never written.
        int width = -1;
        const QString longTitle(80, QLatin1Char('W'));
        const QString elided = DockBar::GetTabTitleElided(longTitle, width);
        // Eighty wide letters go past the limit, so the width is capped and the text ends in an
        // ellipsis, U+2026.
        EXPECT_EQ(width, DockBar::MaxTitleWidth);
        EXPECT_TRUE(elided.endsWith(QChar(0x2026))) << elided.toStdString();

        QFont font;
        // The same family and size that drawTabTitle sets on its painter, so the advance measured
        // here can be compared with the bar's own figure.
        font.setFamily("Open Sans");
        font.setPointSize(8);
        const int shortAdvance = QFontMetrics(font).horizontalAdvance("Tab");
        EXPECT_EQ(DockBar::GetTabTitleElided("Tab", width), "Tab");
        EXPECT_EQ(width, shortAdvance);

        const int iconWidth = DockBar::tearIcon().width();
        EXPECT_GT(iconWidth, 0);
        // The minimum width is a fixed 34 pixels plus the title's advance, plus the tear icon's
        // width when one is wanted. An empty title adds nothing.
        EXPECT_EQ(DockBar::GetTabTitleMinWidth("", false), 34);
        EXPECT_EQ(DockBar::GetTabTitleMinWidth("", true), 34 + iconWidth);
        EXPECT_EQ(DockBar::GetTabTitleMinWidth("Tab", false), 34 + shortAdvance);
    }

    TEST_F(DockBarTest, ColoursDifferOnlyInTheGradient)
    {
        const auto active = DockBar::getColors(true);
        const auto inactive = DockBar::getColors(false);
        EXPECT_EQ(active.text, inactive.text);
        EXPECT_EQ(active.frame, inactive.frame);
        EXPECT_EQ(active.highlight, inactive.highlight);
        EXPECT_EQ(active.gradientStart, QColor("#404850"));
        EXPECT_EQ(inactive.gradientStart, QColor("#414445"));
        EXPECT_EQ(active.gradientEnd, QColor("#363D44"));
        EXPECT_EQ(inactive.gradientEnd, QColor("#363839"));
    }

    TEST_F(DockBarTest, FrameAndTitleArePainted)
    {
        const auto colors = DockBar::getColors(true);
        QImage image(100, 32, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        DockBar::drawFrame(&painter, image.rect(), true, colors);
        // The frame is one pixel wide on all four sides: rows 0 and 31 and columns 0 and 99 of the
        // 100 by 32 image. The highlight takes row 1 just below it.
        EXPECT_EQ(image.pixelColor(50, 0), colors.frame);
        EXPECT_EQ(image.pixelColor(50, 31), colors.frame);
        EXPECT_EQ(image.pixelColor(0, 15), colors.frame);
        EXPECT_EQ(image.pixelColor(99, 15), colors.frame);
        EXPECT_EQ(image.pixelColor(50, 1), colors.highlight);
        // The gradient starts at the frame's top, so its first filled row is a step past colour 4.
        const QColor top = image.pixelColor(50, 2);
        EXPECT_LE(std::abs(top.red() - colors.gradientStart.red()), 2);
        EXPECT_LE(std::abs(top.blue() - colors.gradientStart.blue()), 2);
        // Row 30 is the last one above the bottom frame line, so it is close to the gradient's
        // end; the tolerance of 2 covers the remaining step.
        const QColor bottom = image.pixelColor(50, 30);
        EXPECT_LE(std::abs(bottom.red() - colors.gradientEnd.red()), 2);
        EXPECT_LE(std::abs(bottom.blue() - colors.gradientEnd.blue()), 2);

        // An empty title changes neither the painter's font nor its pen.
        const QFont fontBefore = painter.font();
        const QPen penBefore = painter.pen();
        DockBar::drawTabTitle(&painter, 0, image.rect(), 100, Qt::red, QString());
        EXPECT_EQ(painter.font(), fontBefore);
        EXPECT_EQ(painter.pen(), penBefore);

        // A real title does change the painter, and its font stays set afterwards, which the next
        // two checks rely on.
        DockBar::drawTabTitle(&painter, 0, image.rect(), 100, Qt::red, "Title");
        EXPECT_EQ(painter.font().family(), "Open Sans");
        EXPECT_EQ(painter.font().pointSize(), 8);
        painter.end();
        // The text lies between x = 11 and the right limit of 100 - 18.
        bool redFound = false;
        for (int x = 0; x < 100; ++x)
        {
            // Leaves out the top and bottom two rows, where the frame and highlight lie.
            for (int y = 2; y < 30; ++y)
            {
                const QColor c = image.pixelColor(x, y);
                // Matches the solid parts of the red letters. The gradient can't match, as its red
                // is at most about 0x40, or 64.
                if (c.red() > 150 && c.green() < 100)
                {
                    EXPECT_GE(x, 11);
                    EXPECT_LT(x, 82);
                    redFound = true;
                }
            }
        }
        // The limits above are checked only on red pixels, so without this the loop would also
        // pass if no text had been drawn.
        EXPECT_TRUE(redFound);
    }
} // namespace
