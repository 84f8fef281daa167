/*
 * Drives gradient sliders with synthetic mouse, key and wheel events and checks what comes back:
 * grabbed pixels, tooltip text, signals and the slider's value. Direct sends run the slider's
 * handlers before returning, while input through the window handle needs a window that is really
 * shown. The tooltip is shared by the whole application, so tests that hover hide it again before
 * they end. The last two tests turn to geometry and configuration: they write an ini file to a
 * temporary folder, then compare the measures taken from it with the defaults.
 */
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/GradientSlider.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/TempFolder.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ReleaseOverModal.h>
#include <Editor/ShowWidget.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <fstream>
#include <functional>

#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::GradientSlider;

    // Makes the protected initStyleOption callable, so that the static rectangle functions can be
    // given an option filled in by the slider itself.
    class ExposedSlider : public GradientSlider
    {
    public:
        using GradientSlider::GradientSlider;
        using GradientSlider::initStyleOption;
    };

    // Stands in as the slider's parent and counts the wheel events that propagate up to it.
    // Accepting the event ends its journey here.
    class WheelCounter : public QWidget
    {
    public:
        int wheels = 0;

    protected:
        void wheelEvent(QWheelEvent* event) override
        {
            ++wheels;
            event->accept();
        }
    };

    class GradientSliderTest : public VqTest::EditorTest
    {
    };

    // The value 100 parks the handle at the right end, so neither sampled point, x 8 or x 100, is
    // covered by it.
    TEST_F(GradientSliderTest, NewSliderShowsAGreyRampAndNamesItsRgb)
    {
        GradientSlider slider;
        slider.setRange(0, 100);
        slider.setValue(100);
        slider.resize(201, 30);
        slider.show();
        EXPECT_EQ(slider.property("class").toString(), "GradientSlider");
        EXPECT_EQ(slider.focusPolicy(), Qt::ClickFocus);
        const QImage image = slider.grab().toImage();
        // On a ramp from 0 to 255 across 201 pixels, x 8 comes to about 8 / 200 * 255 = 10, well
        // under the limit of 40 that leaves room for borders and rounding.
        const QColor left = image.pixelColor(8, 15);
        const QColor middle = image.pixelColor(100, 15);
        EXPECT_LT(left.red(), 40);
        EXPECT_NEAR(middle.red(), 128, 20);
        EXPECT_EQ(middle.red(), middle.green());

        // No button is pressed, so the text has to come from hovering alone. At x 100 of 0 to 200
        // the position is one half, and 255 * 0.5 = 127.5 is named as 128.
        QMouseEvent move(QEvent::MouseMove, QPointF(100, 15), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&slider, &move);
        EXPECT_EQ(QToolTip::text(), "RGB: 128, 128, 128");
        QToolTip::hideText();
    }

    TEST_F(GradientSliderTest, HoverTextOfASliderOverTheWholeIntRange)
    {
        // The range from the lowest to the highest int does not fit an int.
        GradientSlider slider;
        // The span is 4294967295 while an int ends at 2147483647. A subtraction done in int would
        // overflow and give a wrong position for the hovered pixel.
        slider.setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        slider.resize(201, 30);
        slider.show();
        struct Case
        {
            int x;
            const char* text;
        };
        // In a slider 201 pixels wide, x 100 is the exact middle and x 200 the last pixel, so the
        // expected positions are 0.5 and 1.0, as they would be with a small range.
        const Case cases[] = { { 100, "RGB: 128, 128, 128" }, { 200, "RGB: 255, 255, 255" } };
        for (const Case& c : cases)
        {
            QMouseEvent move(QEvent::MouseMove, QPointF(c.x, 15), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&slider, &move);
            EXPECT_EQ(QToolTip::text(), c.text) << c.x;
        }
        QToolTip::hideText();
    }

    // The colour function gives blue at position 0 and red at position 1, so a gradient drawn the
    // wrong way round swaps the two colours. A vertical slider has its minimum at the bottom,
    // where y is largest.
    TEST_F(GradientSliderTest, GradientRunsFromTheMinimumEnd)
    {
        struct Case
        {
            Qt::Orientation orientation;
            QSize size;
            QPoint minimumEnd;
            QPoint maximumEnd;
        };
        // The points lie 10 pixels from the minimum end and about 20 from the maximum end. Blue is
        // then near 0.95 * 255 = 242 and red near 0.9 * 255 = 230, both above 200. Ten pixels also
        // clear the handle, which rests at the minimum end with the value 0.
        const Case cases[] = {
            { Qt::Horizontal, QSize(200, 30), QPoint(10, 15), QPoint(180, 15) },
            { Qt::Vertical, QSize(30, 200), QPoint(15, 190), QPoint(15, 20) },
        };
        for (const Case& c : cases)
        {
            GradientSlider slider(c.orientation);
            slider.setColorFunction([](double position) { return QColor::fromRgbF(position, 0.0, 1.0 - position); });
            slider.resize(c.size);
            slider.show();
            const QImage image = slider.grab().toImage();
            EXPECT_GT(image.pixelColor(c.minimumEnd).blue(), 200) << c.orientation;
            EXPECT_GT(image.pixelColor(c.maximumEnd).red(), 200) << c.orientation;
            // colorAt takes a position from 0 to 1, not a slider value, so 1.0 must give exactly
            // the colour the function returns for the maximum end.
            EXPECT_EQ(slider.colorAt(1.0), QColor(255, 0, 0));
        }
    }

    TEST_F(GradientSliderTest, AFunctionMayReplaceItselfOrDestroyTheSliderWhileItRuns)
    {
        // The closures hold a long string, so that one freed while it runs reads poisoned memory.
        const VqTest::ScopedFreedMemoryPoison poison;
        // With 64 characters the text is too long for the buffer inside std::string, so it lives
        // on the heap and is released when the closure holding it is destroyed.
        const std::string name(64, 'n');
        enum class Row
        {
            ToolTipReplacesItself,
            ToolTipDestroysTheSlider,
            ColorReplacesItself,
        };
        const Row rows[] = { Row::ToolTipReplacesItself, Row::ToolTipDestroysTheSlider, Row::ColorReplacesItself };
        for (const Row row : rows)
        {
            SCOPED_TRACE(static_cast<int>(row));
            // On the heap because one row deletes the slider from within its own callback. The
            // QPointer becomes null at that moment, which tells the end of the loop whether there
            // is still something to delete.
            auto* slider = new GradientSlider;
            QPointer<GradientSlider> guard(slider);
            slider->setRange(0, 100);
            slider->resize(201, 30);
            slider->show();
            const auto red = [](double) { return QColor(255, 0, 0); };
            // sendEvent is synchronous, so the tooltip function has run by the time this returns.
            // It captures the raw pointer and must not be called again once the slider is gone.
            const auto hover = [slider](int x) {
                QMouseEvent move(QEvent::MouseMove, QPointF(x, 15), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(slider, &move);
            };
            if (row == Row::ColorReplacesItself)
            {
                // The closure replaces itself first and reads its captured name afterwards. That
                // read is valid only if the slider keeps the running function alive until it
                // returns, even though another has taken its place.
                slider->setColorFunction([slider, red, name](double position) {
                    slider->setColorFunction(red);
                    return QColor::fromRgbF(0.0, position, name.size() == 64 ? 1.0 : 0.5);
                });
                // Whatever the first function gave, the slider now draws the one set last, end to end.
                EXPECT_EQ(slider->colorAt(0.5), QColor(255, 0, 0));
                // Both ends are sampled, because a gradient filled partly by the first function
                // would be red on one side and not on the other.
                const QImage image = slider->grab().toImage();
                EXPECT_EQ(image.pixelColor(10, 15), QColor(255, 0, 0));
                EXPECT_EQ(image.pixelColor(190, 15), QColor(255, 0, 0));
            }
            else
            {
                // Here too the captured name is read last, after the function has been replaced or
                // its slider deleted, so the caller must hold the function independently of the
                // slider.
                slider->setToolTipFunction([slider, row, name](double) {
                    if (row == Row::ToolTipReplacesItself)
                    {
                        slider->setToolTipFunction([](double) { return QStringLiteral("second"); });
                    }
                    else
                    {
                        // The slider dies inside its own mouse move handling. Whatever called this
                        // function may not touch a member of the slider after it returns.
                        delete slider;
                    }
                    return QString::fromStdString(name);
                });
                hover(100);
                if (row == Row::ToolTipReplacesItself)
                {
                    // The replaced function still delivers the text of the hover that called it.
                    // Its successor answers from the next move on, here at x 120.
                    EXPECT_EQ(QToolTip::text(), QString::fromStdString(name));
                    hover(120);
                    EXPECT_EQ(QToolTip::text(), "second");
                }
                else
                {
                    // A slider gone shows no text of its own.
                    EXPECT_TRUE(guard.isNull());
                    EXPECT_TRUE(QToolTip::text().isEmpty());
                }
            }
            QToolTip::hideText();
            // In the row that destroyed the slider the guard is null, and deleting a null pointer
            // does nothing.
            delete guard.data();
        }
    }

    // Each way of losing the release starts with a press on the handle. Afterwards the slider must
    // have let go by itself: not down, one sliderReleased signal, and no reaction to a later move.
    TEST_F(GradientSliderTest, AHandleHeldWhenItsReleaseIsLostFollowsNoLaterMove)
    {
        // A prompt of the editor may open while the handle is held and take the release, or the slider may be
        // turned off mid-drag; mouse tracking being on, the handle would follow every later move over it.
        const std::pair<const char*, std::function<void(GradientSlider&, const QPoint&)>> losses[] = {
            { "a modal dialog takes the release",
              [](GradientSlider& slider, const QPoint& at) { VqTest::PressThenReleaseOverAModalDialog(&slider, at); } },
            { "turned off and on",
              [](GradientSlider& slider, const QPoint& at)
              {
                  // Input sent to the window handle passes through Qt's normal window event path,
                  // so its mouse grabbing and the disabled state act as they do for a user.
                  QTest::mousePress(slider.windowHandle(), Qt::LeftButton, {}, at);
                  // A disabled widget does not handle mouse events, so the release on the next
                  // line cannot end the drag. Disabling the slider has to do that.
                  slider.setEnabled(false);
                  QTest::mouseRelease(slider.windowHandle(), Qt::LeftButton, {}, at);
                  slider.setEnabled(true);
              } },
        };
        for (const auto& [name, lose] : losses)
        {
            SCOPED_TRACE(name);
            GradientSlider slider;
            slider.setRange(0, 100);
            // The value 50 of 0 to 100 puts the handle in the middle of the 201 pixels, so the
            // press at x 100 grabs it instead of moving the value. The check that the value is
            // still 50 depends on this.
            slider.setValue(50);
            slider.resize(201, 30);
            ASSERT_TRUE(VqTest::ShowExposed(slider));
            // Has to exist before the release is lost, because a spy records just the signals
            // emitted after its construction. A count of 1 rules out both a missing and a doubled
            // signal.
            QSignalSpy released(&slider, &QSlider::sliderReleased);
            lose(slider, QPoint(100, 15)); // on the handle
            ASSERT_EQ(slider.value(), 50);
            EXPECT_FALSE(slider.isSliderDown());
            EXPECT_EQ(released.count(), 1);
            // With the handle still held, x 190 of 200 would drag the value to about 95.
            QTest::mouseMove(slider.windowHandle(), QPoint(190, 15));
            QCoreApplication::processEvents();
            EXPECT_EQ(slider.value(), 50) << "the handle followed the mouse";
            QToolTip::hideText();
        }
    }

    TEST_F(GradientSliderTest, ShiftArrowsMoveByAPage)
    {
        struct Case
        {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int expected;
            // The defaults let a row give just key, modifiers and result: a page of 10 from the
            // value 5 ends at 15 or -5, while a plain arrow takes a single step to 6.
            int pageStep = 10;
            int value = 5;
        };
        // 5 + 2147483647 is beyond the int range, but 5 - 2147483647 still fits. The leftward row
        // therefore starts at -5, which would come to -2147483652, below the lowest int of
        // -2147483648.
        const int huge = std::numeric_limits<int>::max();
        const Case cases[] = {
            { Qt::Key_Right, Qt::ShiftModifier, 15 }, { Qt::Key_Up, Qt::ShiftModifier, 15 },
            { Qt::Key_Left, Qt::ShiftModifier, -5 },  { Qt::Key_Down, Qt::ShiftModifier, -5 },
            { Qt::Key_Right, Qt::NoModifier, 6 },
            // A page larger than what is left of the int range stops at the end instead of wrapping.
            { Qt::Key_Right, Qt::ShiftModifier, 100, huge },
            { Qt::Key_Left, Qt::ShiftModifier, -100, huge, -5 },
        };
        for (const Case& c : cases)
        {
            GradientSlider slider;
            // The range comes before the value: within QSlider's default range of 0 to 99 a start
            // value of -5 would be clamped to 0.
            slider.setRange(-100, 100);
            slider.setPageStep(c.pageStep);
            slider.setValue(c.value);
            QTest::keyClick(&slider, c.key, c.modifiers);
            EXPECT_EQ(slider.value(), c.expected) << c.key;
        }
    }

    TEST_F(GradientSliderTest, IgnoredWheelTurnsReachTheParent)
    {
        for (const bool ignore : { false, true })
        {
            WheelCounter parent;
            // The parent owns the slider and deletes it at the end of the iteration.
            auto* slider = new GradientSlider(&parent);
            slider->setRange(0, 100);
            slider->resize(100, 20);
            slider->SetIgnoreWheelEvents(ignore);
            EXPECT_EQ(slider->GetIgnoreWheelEvents(), ignore);
            // An angle delta of 120 is one notch of a common wheel. A slider that takes it moves
            // three single steps, from 0 to 3.
            QWheelEvent wheel(QPointF(50, 10), QPointF(50, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            // As from the window system: only such wheel events travel up to the parent.
            QSpontaneKeyEvent::setSpontaneous(&wheel);
            // Calls notify directly because sendEvent would clear the spontaneous mark set above,
            // and the event would then stay with the slider.
            qApp->notify(slider, &wheel);
            EXPECT_EQ(parent.wheels, ignore ? 1 : 0);
            EXPECT_EQ(slider->value(), ignore ? 0 : 3);
        }
    }

    TEST_F(GradientSliderTest, HandleAndGrooveAreCentredAcrossTheSlider)
    {
        ExposedSlider slider;
        slider.resize(200, 30);
        QStyleOptionSlider option;
        slider.initStyleOption(&option);
        const GradientSlider::Config config = GradientSlider::defaultConfig();
        // No style is passed: the option, the widget and the configuration are enough here. A
        // thickness of 16 in a height of 30 leaves (30 - 16) / 2 = 7 rows above the handle.
        const QRect handle = GradientSlider::sliderHandleRect(nullptr, &option, &slider, config);
        EXPECT_EQ(handle.size(), QSize(6, 16));
        EXPECT_EQ(handle.top(), 7);
        const QRect groove = GradientSlider::sliderGrooveRect(nullptr, &option, &slider, config);
        EXPECT_EQ(groove.height(), 16);
        // The centre row of 30 rows is 14 in integer arithmetic, and the groove starts 7 rows
        // above it, level with the handle.
        EXPECT_EQ(groove.top(), 14 - 7);

        VqTest::TempFolder folder("vq-gradient-");
        const std::string path = (folder.Path() / "SliderConfig.ini").string();
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before QSettings reads it. In an ini file the backslash separates a subgroup from its
        // key.
        std::ofstream(path) << "[GradientSlider]\nThickness=10\nLength=4\nHandleBorder\\Color=red\nHandleBorder\\Radius=2.5\n";
        QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
        // loadConfig reads its keys relative to the current group, so the caller has to enter the
        // group first.
        settings.beginGroup("GradientSlider");
        const GradientSlider::Config read = GradientSlider::loadConfig(settings);
        EXPECT_EQ(read.thickness, 10);
        EXPECT_EQ(read.length, 4);
        EXPECT_EQ(read.handleBorder.color, QColor(Qt::red));
        EXPECT_DOUBLE_EQ(read.handleBorder.radius, 2.5);
        // The file has no groove border keys, so this colour is the default that loading leaves in
        // place.
        EXPECT_EQ(read.grooveBorder.color, QColor("#333333"));
        EXPECT_EQ(GradientSlider::sliderLength(nullptr, nullptr, nullptr, read), 4);
        EXPECT_EQ(GradientSlider::sliderThickness(nullptr, nullptr, nullptr, read), 10);
    }

    // The style's slider record reaches gradient sliders: measures and the drawn handle
    // follow its "GradientSlider" group, and without the file the defaults stand.
    TEST_F(GradientSliderTest, StyledSliderTakesItsLookFromTheSliderConfiguration)
    {
        VqTest::TempFolder folder("vq-gradient-style-");
        std::ofstream((folder.Path() / "SliderConfig.ini").string())
            << "[GradientSlider]\nThickness=10\nLength=4\nHandleBorder\\Color=#FF0000\nHandleBorder\\Thickness=2\n";
        // Counts nearly pure red pixels, with some tolerance for blended edges. The default
        // gradient is grey, with equal channels, so red can come only from the configured handle
        // border.
        auto countRed = [](const QImage& image) {
            int red = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                {
                    const QColor c = image.pixelColor(x, y);
                    red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
                }
            return red;
        };
        struct Case
        {
            bool withFile;
            int thickness;
            int length;
            bool redHandle;
        };
        for (const Case& c : { Case{ true, 10, 4, true }, Case{ false, 16, 6, false } })
        {
            SCOPED_TRACE(c.withFile);
            // The search path has to be in place before the style is constructed. It is reset
            // right afterwards, so the measures checked below must stem from what the style read
            // during its construction.
            QDir::setSearchPaths(QStringLiteral("VqQtComponentWidgets"),
                                 c.withFile ? QStringList{ QString::fromStdString(folder.Path().string()) } : QStringList{});
            VqQtComponents::Style style{ QStyleFactory::create(QStringLiteral("Fusion")) };
            QDir::setSearchPaths(QStringLiteral("VqQtComponentWidgets"), {});
            GradientSlider slider(Qt::Horizontal);
            slider.setStyle(&style);
            slider.setRange(0, 100);
            slider.setValue(50);
            slider.resize(200, 30);
            ASSERT_TRUE(VqTest::ShowExposed(slider));
            EXPECT_EQ(style.pixelMetric(QStyle::PM_SliderThickness, nullptr, &slider), c.thickness);
            EXPECT_EQ(style.pixelMetric(QStyle::PM_SliderLength, nullptr, &slider), c.length);
            QStyleOptionSlider option;
            // initFrom fills in just the general part, such as the rectangle and state. The fields
            // specific to sliders are set by hand to match the slider above.
            option.initFrom(&slider);
            option.orientation = Qt::Horizontal;
            option.minimum = 0;
            option.maximum = 100;
            option.sliderPosition = option.sliderValue = 50;
            const QRect handle = style.subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
            EXPECT_EQ(handle.size(), QSize(c.length, c.thickness));
            EXPECT_EQ(countRed(slider.grab().toImage()) > 0, c.redHandle);
            // setStyle does not take ownership, so the slider is detached while the local style
            // still exists.
            slider.setStyle(nullptr);

            // Only gradient sliders take the group; another slider that merely carries the class does not.
            QSlider impostor(Qt::Horizontal);
            impostor.setProperty("class", QStringLiteral("GradientSlider"));
            EXPECT_NE(style.pixelMetric(QStyle::PM_SliderLength, nullptr, &impostor), c.length);
        }
    }
} // namespace
