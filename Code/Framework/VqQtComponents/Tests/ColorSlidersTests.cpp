/*
 * Checks the slider groups for RGB, HSL and HSV colours and the rows they are built from, each a
 * label, a gradient slider and a spin box over one fractional value. The fixture reaches the inner
 * widgets through findChildren, so tests can act on one control and look at the others. Much of
 * the checking concerns agreement: the exact value is kept while the widgets show it rounded and
 * clamped, and signals are counted to catch echoes.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorComponentEdit.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/HSLSliders.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/HSVSliders.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/RGBSliders.h>
#include <VqQtComponents/Components/Widgets/GradientSlider.h>
#include <VqQtComponents/Components/Widgets/SpinBox.h>

#include <Editor/EditorTestHost.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <limits>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::ColorComponentEdit;
    using VqQtComponents::GradientSlider;
    using VqQtComponents::HSLSliders;
    using VqQtComponents::HSVSliders;
    using VqQtComponents::RGBSliders;
    using VqQtComponents::SpinBox;

    class ColorSlidersTest : public VqTest::EditorTest
    {
    protected:
        // The index follows the order in which findChildren returns the rows, so inserting or
        // reordering rows changes what the tests address. In the HSL group, 0 is hue, 1 saturation
        // and 2 lightness.
        template<class Group>
        static ColorComponentEdit* row(Group& group, int index)
        {
            return group.template findChildren<ColorComponentEdit*>().at(index);
        }
        static SpinBox* spinOf(ColorComponentEdit* edit) { return edit->findChild<SpinBox*>(); }
        static GradientSlider* sliderOf(ColorComponentEdit* edit) { return edit->findChild<GradientSlider*>(); }
        // Sends a move with no button held straight to the slider, so the real cursor plays no
        // part.
        static void hover(GradientSlider* slider, int x)
        {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, slider->height() / 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(slider, &move);
        }
        // Renders the slider and samples it at mid-height. The handle is painted too, so x has to
        // stay clear of it when the track colour is wanted.
        static QRgb trackPixel(ColorComponentEdit* edit, int x)
        {
            GradientSlider* slider = sliderOf(edit);
            return slider->grab().toImage().pixel(x, slider->height() / 2);
        }
    };

    TEST_F(ColorSlidersTest, TypedLightnessGoesBeyondTheSlider)
    {
        HSLSliders group;
        group.show();
        QSignalSpy lightness(&group, &HSLSliders::lightnessChanged);
        SpinBox* spin = spinOf(row(group, 2));
        // The slider ends at 100 for a value of 1.0, while the box goes on to 1250, a value of
        // 12.5.
        EXPECT_EQ(spin->maximum(), 1250);
        spin->setFocus();
        spin->findChild<QLineEdit*>()->selectAll();
        // Replaces the selected text digit by digit, and values on the way may be announced too.
        // Hence at least one signal is required and the last is compared: 500 / 100 = 5.0.
        QTest::keyClicks(spin, "500");
        ASSERT_GE(lightness.count(), 1);
        EXPECT_DOUBLE_EQ(lightness.last().at(0).toDouble(), 5.0);
        EXPECT_EQ(sliderOf(row(group, 2))->value(), 100);
        // The slider stops at 100, and that clamped position must not be written back over the
        // typed value.
        EXPECT_DOUBLE_EQ(group.lightness(), 5.0);
    }

    TEST_F(ColorSlidersTest, SliderAndBoxMirrorEachOtherWithoutEcho)
    {
        RGBSliders group;
        QSignalSpy red(&group, &RGBSliders::redChanged);
        QSignalSpy spinChanged(spinOf(row(group, 0)), QOverload<int>::of(&QSpinBox::valueChanged));
        // Position 128 of 255 is announced as the fraction 128 / 255. The box follows to 128
        // without emitting its own valueChanged, which could otherwise feed the change back.
        sliderOf(row(group, 0))->setValue(128);
        ASSERT_EQ(red.count(), 1);
        EXPECT_DOUBLE_EQ(red.at(0).at(0).toDouble(), 128.0 / 255.0);
        EXPECT_EQ(spinOf(row(group, 0))->value(), 128);
        EXPECT_EQ(spinChanged.count(), 0);
        // 12.5 * 255 is 3187.5, cut to a whole number.
        EXPECT_EQ(spinOf(row(group, 0))->maximum(), 3187);
    }

    TEST_F(ColorSlidersTest, SetValueRoundsTheWidgetsButKeepsTheValue)
    {
        ColorComponentEdit hue("H", 360, 360);
        QSignalSpy changed(&hue, &ColorComponentEdit::valueChanged);
        // 0.5 * 360 gives 180 in both widgets. On a single row a programmatic change is announced
        // once, and setting the same value again is not.
        hue.setValue(0.5);
        EXPECT_EQ(sliderOf(&hue)->value(), 180);
        EXPECT_EQ(spinOf(&hue)->value(), 180);
        EXPECT_EQ(changed.count(), 1);
        hue.setValue(0.5);
        EXPECT_EQ(changed.count(), 1);

        ColorComponentEdit tiny("S", 100, 100);
        QSignalSpy tinyChanged(&tiny, &ColorComponentEdit::valueChanged);
        // Rounds to 0 in the box but is still a change from zero. Comparing rounded positions, or
        // comparing with a tolerance, would lose it.
        tiny.setValue(1e-15);
        EXPECT_EQ(tinyChanged.count(), 1);
        EXPECT_EQ(tiny.value(), 1e-15);
        EXPECT_EQ(spinOf(&tiny)->value(), 0);
    }

    TEST_F(ColorSlidersTest, ValuesFarOutsideTheRangeShowAtTheEnds)
    {
        // A high-dynamic-range colour may hold any float; rounded to an integer position it must not wrap.
        struct Case
        {
            double value;
            int slider;
            int spin;
        };
        // The larger values times 255 do not fit an int, so clamping has to come before the
        // conversion. NaN compares false with everything and needs an answer of its own, here the
        // low end.
        const Case cases[] = {
            { 1e9, 255, 3187 },
            { 3e38, 255, 3187 },
            { -1e9, 0, 0 },
            { std::numeric_limits<double>::infinity(), 255, 3187 },
            { -std::numeric_limits<double>::infinity(), 0, 0 },
            { std::numeric_limits<double>::quiet_NaN(), 0, 0 },
        };
        for (const Case& c : cases)
        {
            ColorComponentEdit red("R", 255, 3187);
            // Starting from 0.5 makes every case a real change, so exactly one signal is due.
            red.setValue(0.5);
            QSignalSpy changed(&red, &ColorComponentEdit::valueChanged);
            red.setValue(c.value);
            EXPECT_EQ(sliderOf(&red)->value(), c.slider) << c.value;
            EXPECT_EQ(spinOf(&red)->value(), c.spin) << c.value;
            // Set again, the value has not changed and nothing is announced.
            red.setValue(c.value);
            // NaN is unequal even to itself, so a plain inequality test would announce it a second
            // time.
            EXPECT_EQ(changed.count(), 1) << c.value;
        }
    }

    TEST_F(ColorSlidersTest, GroupSettersAreSilentButRepaintTheOtherTracks)
    {
        HSLSliders group;
        group.resize(300, 120);
        group.show();
        group.setSaturation(0.25); // the handle stays clear of the sampled end of the track
        group.setLightness(0.5);
        // Two pixels short of the widget's width, close to full saturation.
        const int end = sliderOf(row(group, 1))->width() - 2;
        const QRgb before = trackPixel(row(group, 1), end);
        QSignalSpy hue(&group, &HSLSliders::hueChanged);
        QSignalSpy rowChanged(row(group, 0), &ColorComponentEdit::valueChanged);
        // A hue of 1/3 is 120 degrees, green. Neither the group nor its row may signal, yet the
        // saturation track depends on hue and must be painted anew.
        group.setHue(1.0 / 3.0);
        EXPECT_EQ(hue.count(), 0);
        EXPECT_EQ(rowChanged.count(), 0);
        EXPECT_DOUBLE_EQ(group.hue(), 1.0 / 3.0);
        const QRgb after = trackPixel(row(group, 1), end);
        EXPECT_NE(before, after);
        // The bounds leave room for a sample taken just before the end, where the colour is not
        // quite (0, 255, 0).
        EXPECT_GT(qGreen(after), 200); // fully saturated green at the saturation track's end
        EXPECT_LT(qRed(after), 40);
    }

    TEST_F(ColorSlidersTest, HsModeHoldsTheThirdComponentAtItsDefault)
    {
        HSLSliders group;
        // isVisible() is true only when the ancestors are shown as well, so the row checks below
        // depend on this.
        group.show();
        QSignalSpy mode(&group, &HSLSliders::modeChanged);
        QSignalSpy lightness(&group, &HSLSliders::lightnessChanged);
        group.setMode(HSLSliders::Hs);
        EXPECT_FALSE(row(group, 2)->isVisible());
        // Entering the mode changes lightness without lightnessChanged, so a listener learns of it
        // through modeChanged.
        EXPECT_DOUBLE_EQ(group.lightness(), 0.85);
        EXPECT_EQ(lightness.count(), 0);
        ASSERT_EQ(mode.count(), 1);
        EXPECT_EQ(mode.at(0).at(0).value<HSLSliders::Mode>(), HSLSliders::Hs);
        group.setMode(HSLSliders::Hs);
        EXPECT_EQ(mode.count(), 1);
        group.setMode(HSLSliders::Hsl);
        EXPECT_TRUE(row(group, 2)->isVisible());
        // Going back shows the row again but keeps the held 0.85; the earlier lightness is not
        // restored.
        EXPECT_DOUBLE_EQ(group.lightness(), 0.85);

        HSVSliders hsv;
        // Set before the mode is entered, as that is when the default is applied here.
        hsv.setDefaultVForHsMode(0.4);
        hsv.setMode(HSVSliders::Hs);
        EXPECT_DOUBLE_EQ(hsv.value(), 0.4);
    }

    TEST_F(ColorSlidersTest, HoverTextNamesTheComponentAndItsColour)
    {
        HSLSliders group;
        group.resize(300, 120);
        group.show();
        group.setSaturation(1.0);
        group.setLightness(0.5);
        GradientSlider* slider = sliderOf(row(group, 0));
        // A width of 201 gives positions 0 to 200, so x = 100 is exactly halfway: 0.5 * 360 = 180,
        // which is cyan at full saturation and half lightness.
        slider->setFixedWidth(201);
        hover(slider, 100);
        EXPECT_EQ(QToolTip::text(), "Hue: 180\nRGB: 0, 255, 255");

        RGBSliders rgb;
        rgb.resize(300, 120);
        rgb.show();
        GradientSlider* green = sliderOf(row(rgb, 1));
        hover(green, green->width() - 1);
        EXPECT_EQ(QToolTip::text(), "Green: 255");
        // The tool tip is shared by the whole application, so it is hidden before other tests run.
        QToolTip::hideText();
    }

    TEST_F(ColorSlidersTest, OverBrightValueShowsInTheBoxAndClampsTheTracks)
    {
        HSVSliders group;
        group.resize(300, 120);
        group.show();
        // Without saturation every hue is a grey, so the hue track shows the effect of the value
        // alone.
        group.setSaturation(0.0);
        group.setValue(3.0);
        EXPECT_EQ(spinOf(row(group, 2))->value(), 300);
        EXPECT_EQ(sliderOf(row(group, 2))->value(), 100);
        // A value of 3.0 is clamped to 1.0 for painting, which gives white, while the box keeps
        // showing 300.
        EXPECT_EQ(row(group, 0)->colorAt(0.5), QColor(255, 255, 255));
        EXPECT_EQ(trackPixel(row(group, 0), 10), qRgb(255, 255, 255));

        // Every row's label has one width, so the boxes line up across groups.
        RGBSliders rgb;
        rgb.show();
        EXPECT_EQ(row(rgb, 0)->findChild<QLabel*>()->width(), row(group, 0)->findChild<QLabel*>()->width());
        EXPECT_EQ(row(rgb, 1)->findChild<QLabel*>()->text(), "G");
    }

    // A caller may hand over an empty function: the track then keeps the stops it had, and hovering
    // it (the tool tip asks for the colour under the pointer) must not throw out of the event handler.
    TEST_F(ColorSlidersTest, AnEmptyColourFunctionLeavesNoColourToHover)
    {
        ColorComponentEdit edit(QStringLiteral("R"), 255, 255, nullptr);
        edit.setColorFunction({});
        edit.show();
        EXPECT_NO_THROW(hover(sliderOf(&edit), 10));
        // With no function to ask, the answer is an invalid QColor, which a caller can tell apart
        // from black.
        EXPECT_FALSE(edit.colorAt(0.5).isValid());
        EXPECT_NO_THROW(edit.grab());
    }
} // namespace
