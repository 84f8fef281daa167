/*
 * Checks the whole-number and real-number sliders, each a wrapper around an inner QSlider that
 * holds a whole step. Values go both ways: one set on the wrapper becomes a step, and a step set
 * on the inner slider becomes a value that valueChanged reports, along a straight or a bent scale.
 * Other tests give the slider the fixture's style, show it and send it mouse, wheel and key input
 * to check the tool tip, the state of a drag, painted pixels and style classes. The last two
 * destroy the slider inside its own signals, while it is still handling the input.
 */
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/Slider.h>

#include <Common/PoisonFreedMemory.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ReleaseOverModal.h>
#include <Editor/ShowWidget.h>

#include <QPointer>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string_view>

namespace
{
    using VqQtComponents::Slider;
    using VqQtComponents::SliderDouble;
    using VqQtComponents::SliderInt;
    using VqQtComponents::Style;

    class SliderTest : public VqTest::EditorTest
    {
    protected:
        static QSlider* innerOf(Slider& slider) { return slider.findChild<QSlider*>(); }
        // A style set on a widget does not reach its children, so the wrapper and the inner slider
        // each get it. The fixed size gives the mouse and pixel tests a known track.
        void styleAndShow(Slider& slider)
        {
            slider.setStyle(&style);
            innerOf(slider)->setStyle(&style);
            slider.resize(200, 24);
            // A failed ASSERT only leaves this helper, which is why it returns void; the calling
            // test carries on.
            ASSERT_TRUE(VqTest::ShowExposed(slider));
        }
        // setStyle does not take ownership. As a member of the fixture the style outlives the
        // sliders that are local to a test.
        Style style{ QStyleFactory::create(QStringLiteral("Fusion")) };
    };

    TEST_F(SliderTest, RealValuesMapOntoSteps)
    {
        SliderDouble slider;
        slider.setValue(0.999);
        // 0.999 over 100 steps is 99.9, cut down to step 99 and not rounded up to 100. Read back,
        // step 99 is 0.99, so a value may lose up to one step.
        EXPECT_EQ(innerOf(slider)->value(), 99);
        EXPECT_DOUBLE_EQ(slider.value(), 0.99);

        QSignalSpy range(&slider, &SliderDouble::rangeChanged);
        slider.setNumSteps(0);
        EXPECT_EQ(innerOf(slider)->maximum(), 0);
        // The inner slider has a single position, 0, yet numSteps() answers 1, so a division by it
        // stays defined.
        EXPECT_EQ(slider.numSteps(), 1);
        ASSERT_EQ(range.count(), 1);
        // The signal's third argument carries the 0 that was asked for, not the 1 that numSteps()
        // gives.
        EXPECT_EQ(range[0][2].toInt(), 0);
    }

    TEST_F(SliderTest, ValuesBeyondTheRangePutTheHandleAtTheNearEnd)
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double infinity = std::numeric_limits<double>::infinity();
        struct Case
        {
            // 0.5 is a straight scale and 0.6 a bent one. They turn a value into a step
            // differently, so the extreme values are tried on both.
            double curveMidpoint;
            double value;
            double nearEnd; // the handle stands where this value puts it; not a number: it stays at step 50
        };
        // Steps of a value far beyond the range do not fit an int, and a bent scale has no logarithm below its
        // minimum.
        const Case cases[] = {
            { 0.5, 1e10, 1.0 }, { 0.5, -1e10, 0.0 }, { 0.5, 1e300, 1.0 }, { 0.5, infinity, 1.0 }, { 0.5, -infinity, 0.0 },
            { 0.5, 1.5, 1.0 }, { 0.5, nan, nan }, { 0.6, 1e10, 1.0 }, { 0.6, -1e10, 0.0 }, { 0.6, -0.5, 0.0 }, { 0.6, nan, nan },
        };
        for (const Case& c : cases)
        {
            SliderDouble slider;
            slider.setRange(0.0, 1.0, 100);
            slider.setCurveMidpoint(c.curveMidpoint);
            // Stays the expected step for a value that is not a number: such a value must leave
            // the handle alone.
            int expected = 50;
            if (!std::isnan(c.nearEnd))
            {
                // The slider itself is asked for the step of the near end, so the test need not
                // know how the bent scale computes it.
                slider.setValue(c.nearEnd);
                expected = innerOf(slider)->value();
            }
            // Back to the middle, so that a value beyond an end has to move the handle and one
            // that is ignored visibly does not.
            innerOf(slider)->setValue(50);
            slider.setValue(c.value);
            EXPECT_EQ(innerOf(slider)->value(), expected) << c.value << " with the midpoint " << c.curveMidpoint;
        }
    }

    TEST_F(SliderTest, TheCurveMidpointBendsTheScale)
    {
        SliderDouble slider;
        slider.setRange(0.0, 10.0, 100);
        slider.setCurveMidpoint(0.5005);
        // A midpoint this close to 0.5 counts as straight: step 50 gives exactly 5, where a bent
        // scale would give about 5.005.
        EXPECT_DOUBLE_EQ(slider.calculateRealSliderValue(50), 5.0) << "still linear";
        slider.setValue(2.0);
        QSignalSpy changed(&slider, &SliderDouble::valueChanged);
        slider.setCurveMidpoint(0.6);
        // Bending the scale is silent, even though the value read back may shift a little.
        EXPECT_EQ(changed.count(), 0);
        // The midpoint says how far along the range the middle step lies: 0.6 of 0..10 is 6. Both
        // ends stay where they were.
        EXPECT_NEAR(slider.calculateRealSliderValue(50), 6.0, 1e-9);
        EXPECT_NEAR(slider.calculateRealSliderValue(0), 0.0, 1e-9);
        EXPECT_NEAR(slider.calculateRealSliderValue(100), 10.0, 1e-9);
        // The value is read back from a whole step of the new scale, so 2 need not be hit exactly.
        EXPECT_NEAR(slider.value(), 2.0, 0.2) << "the value stays up to one step";
        // On the straight scale 2 of 0..10 stood at step 20.
        EXPECT_NE(innerOf(slider)->value(), 20) << "the handle moved";
    }

    TEST_F(SliderTest, AScaleBentToItsEndsOrOverAnEmptyRangeStillGivesValuesOfTheRange)
    {
        struct Case
        {
            double minimum;
            double maximum;
            double curveMidpoint;
        };
        // Midpoints of 0 and 1 are the ends at which a logarithm is infinite or zero, and 4..4 has
        // no width to divide by. Each could turn the value into something that is not a number.
        const Case cases[] = { { 0.0, 10.0, 0.0 }, { 0.0, 10.0, 1.0 }, { 4.0, 4.0, 0.6 }, { 4.0, 4.0, 0.0 } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " with the midpoint " << c.curveMidpoint);
            SliderDouble slider;
            slider.setRange(c.minimum, c.maximum, 100);
            slider.setCurveMidpoint(c.curveMidpoint);
            // The midpoint is given back as it was set, even at the two ends.
            EXPECT_DOUBLE_EQ(slider.curveMidpoint(), c.curveMidpoint);
            QSignalSpy changed(&slider, &SliderDouble::valueChanged);
            double previous = c.minimum;
            // In rising order, so that each value can be held against the one before. For 4..4 the
            // list falls on both sides of the range.
            for (const double wanted : { 0.0, 2.0, 5.0, 8.0, 10.0 })
            {
                slider.setValue(wanted);
                const double value = slider.value();
                // Stops at the first such value, so that it does not end up in previous and fail
                // the later rounds as well.
                if (std::isnan(value))
                {
                    ADD_FAILURE() << "no value after setting " << wanted;
                    break;
                }
                EXPECT_GE(value, previous) << "a greater value never moves the handle back: set to " << wanted;
                // The value may lag behind the wanted one by part of a step but not pass it. For
                // 4..4 and a wanted 2 the limit is max(4, min(2, 4)) = 4, the only value there is.
                EXPECT_LE(value, std::max(c.minimum, std::min(wanted, c.maximum)) + 1e-9) << "set to " << wanted;
                previous = value;
            }
            // 10 is at or above the maximum of each case, so the handle must have reached the top.
            EXPECT_DOUBLE_EQ(slider.value(), c.maximum) << "the last value is the top of the range";
            // Listeners get the value from the signal and not from value(), so the emitted numbers
            // are checked too.
            for (const QList<QVariant>& emitted : changed)
            {
                EXPECT_FALSE(std::isnan(emitted[0].toDouble()));
            }
        }
    }

    TEST_F(SliderTest, ARealBoundOfNoFiniteNumberKeepsTheBoundThereIs)
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        struct Case
        {
            double minimum;
            double maximum;
            double keptMinimum;
            double keptMaximum;
        };
        // Each end is judged apart, and infinity is refused just as a number that is none: (-inf,
        // 6) over 0..10 keeps 0 and takes 6.
        const Case cases[] = {
            { nan, 6.0, 0.0, 6.0 }, { 2.0, nan, 2.0, 10.0 }, { nan, nan, 0.0, 10.0 }, { -inf, 6.0, 0.0, 6.0 }, { 2.0, inf, 2.0, 10.0 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum);
            SliderDouble slider;
            slider.setRange(0.0, 10.0, 100);
            slider.setRange(c.minimum, c.maximum, 100);
            EXPECT_EQ(slider.minimum(), c.keptMinimum);
            EXPECT_EQ(slider.maximum(), c.keptMaximum);
            QSignalSpy changed(&slider, &SliderDouble::valueChanged);
            for (const int step : { 0, 50, 100 })
            {
                innerOf(slider)->setValue(step);
                // For 2..10 the steps 0, 50 and 100 give 2, 6 and 10, so the scale runs over the
                // mixed range of a kept and a new bound.
                EXPECT_DOUBLE_EQ(slider.value(), c.keptMinimum + (c.keptMaximum - c.keptMinimum) * step / 100) << step;
            }
            for (const QList<QVariant>& emitted : changed)
            {
                EXPECT_TRUE(std::isfinite(emitted[0].toDouble()));
            }
        }
        SliderDouble slider;
        slider.setRange(0.0, 10.0, 100);
        // The single setters refuse such bounds as well, not only setRange.
        slider.setMinimum(nan);
        slider.setMaximum(inf);
        EXPECT_EQ(slider.minimum(), 0.0);
        EXPECT_EQ(slider.maximum(), 10.0);
    }

    TEST_F(SliderTest, ToolTipTexts)
    {
        SliderDouble real;
        // 2000 over 4000 steps is 0.5 a step, so step 4 is 2 and step 2469 is 1234.5. The text
        // keeps one decimal for whole numbers and puts no separator between thousands.
        real.setRange(0.0, 2000.0, 4000);
        struct Case
        {
            int step;
            const char* text;
        };
        for (const Case& c : { Case{ 1, "0.5" }, Case{ 4, "2.0" }, Case{ 2469, "1234.5" } })
        {
            EXPECT_EQ(real.hoverValueText(c.step), QString::fromLatin1(c.text)) << c.step;
        }

        SliderInt slider;
        slider.setRange(0, 10);
        slider.setToolTipFormatting(QStringLiteral("Size: "), QStringLiteral(" px"));
        styleAndShow(slider);
        // A click jumps the handle and shows the value while the button is down.
        QSlider* inner = innerOf(slider);
        // Half way along 0..10, which is 5. The button stays down for the tool tip check, as the
        // tip belongs to the drag.
        QTest::mousePress(inner, Qt::LeftButton, {}, QPoint(inner->width() / 2, inner->height() / 2));
        EXPECT_EQ(slider.value(), 5);
        EXPECT_EQ(QToolTip::text(), QStringLiteral("Size: 5 px"));
        QTest::mouseRelease(inner, Qt::LeftButton, {}, QPoint(inner->width() / 2, inner->height() / 2));
        // The tool tip is shared by the whole application, so it is put away before another test
        // reads its text.
        QToolTip::hideText();
        slider.setStyle(nullptr);
        inner->setStyle(nullptr);
    }

    TEST_F(SliderTest, ADragThatTurningTheSliderOffEndsShowsNoValueTipAfterwards)
    {
        // Turned off mid-drag, the slider lets go of its handle and never sees the button's release.
        SliderInt slider;
        slider.setRange(0, 10);
        styleAndShow(slider);
        QSlider* inner = innerOf(slider);
        QTest::mousePress(inner, Qt::LeftButton, {}, QPoint(inner->width() / 2, inner->height() / 2));
        // Without a drag under way the rest of the test would pass for no reason.
        ASSERT_TRUE(slider.IsSliderBeingMoved());
        slider.setEnabled(false);
        EXPECT_FALSE(inner->isSliderDown());
        EXPECT_FALSE(slider.IsSliderBeingMoved()) << "the drag ended with the handle's release";
        slider.setEnabled(true);
        // A foreign tip serves as the marker: if the slider still believed in its drag, the
        // setValue below would replace this text with its own.
        QToolTip::showText(slider.mapToGlobal(QPoint(0, 0)), QStringLiteral("another tip"));
        slider.setValue(8); // as an undo would
        EXPECT_EQ(QToolTip::text(), QStringLiteral("another tip")) << "a value set from outside shows no drag tip";
        QToolTip::hideText();
        slider.setStyle(nullptr);
        inner->setStyle(nullptr);
    }

    TEST_F(SliderTest, AHandleHeldWhileTheSliderIsHiddenOrTurnedOffFollowsNoLaterMove)
    {
        // Neither ending sends a mouse release, yet each has to end the hold. The lambdas capture
        // nothing, so plain function pointers are enough.
        const std::pair<const char*, void (*)(QWidget&)> endings[] = {
            { "its window hidden and shown", [](QWidget& w) { w.hide(); w.show(); } },
            { "turned off and on", [](QWidget& w) { w.setEnabled(false); w.setEnabled(true); } },
        };
        for (const auto& [name, end] : endings)
        {
            SCOPED_TRACE(name);
            SliderInt slider;
            slider.setRange(0, 10);
            styleAndShow(slider);
            QSlider* inner = innerOf(slider);
            const int middle = inner->height() / 2;
            QTest::mousePress(inner, Qt::LeftButton, {}, QPoint(inner->width() / 2, middle));
            ASSERT_EQ(slider.value(), 5);
            end(slider);
            QCoreApplication::processEvents();
            // A move with no button held, at the far right. A slider that still held its handle
            // would go to 10.
            QMouseEvent hover(QEvent::MouseMove, QPointF(inner->width() - 1, middle), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(inner, &hover);
            EXPECT_EQ(slider.value(), 5) << "the handle followed the mouse";
            EXPECT_FALSE(slider.IsSliderBeingMoved());
            slider.setStyle(nullptr);
            inner->setStyle(nullptr);
        }
    }

    TEST_F(SliderTest, AHandleHeldWhenAModalDialogTakesTheReleaseIsLetGo)
    {
        // A prompt of the editor may open while the handle is held and take the release.
        SliderInt slider;
        slider.setRange(0, 10);
        styleAndShow(slider);
        // Listens to the wrapper's signal, the one that tells users of the slider that a drag has
        // ended.
        QSignalSpy released(&slider, &Slider::sliderReleased);
        QSlider* inner = innerOf(slider);
        const int middle = inner->height() / 2;
        VqTest::PressThenReleaseOverAModalDialog(inner, QPoint(inner->width() / 2, middle));
        ASSERT_EQ(slider.value(), 5);
        EXPECT_FALSE(inner->isSliderDown());
        EXPECT_FALSE(slider.IsSliderBeingMoved());
        // Exactly one: the end of the drag must be reported although the release went to the
        // dialog, and it must not be reported twice.
        EXPECT_EQ(released.count(), 1) << "the drag never ended";
        // Passing over the slider afterwards with no button held moves nothing.
        QTest::mouseMove(slider.windowHandle(), inner->mapTo(&slider, QPoint(inner->width() - 1, middle)));
        QCoreApplication::processEvents();
        EXPECT_EQ(slider.value(), 5) << "the handle followed the mouse";

        // A fifth of the way along 0..10 is 2. It shows that the slider takes new input as usual
        // after the lost release.
        QTest::mouseClick(inner, Qt::LeftButton, {}, QPoint(inner->width() / 5, middle));
        EXPECT_EQ(slider.value(), 2) << "the next click jumps the handle";
        EXPECT_EQ(released.count(), 2);
        QToolTip::hideText();
        slider.setStyle(nullptr);
        inner->setStyle(nullptr);
    }

    TEST_F(SliderTest, TheValueUnderAPointCountsAlongTheTrackAndItsToolTipGoesToTheParentGiven)
    {
        struct Case
        {
            Qt::Orientation orientation;
            QPoint point;
            int value;
        };
        // A track of 200 by 100 pixels over 0..100: horizontal along x, vertical up from the bottom row 99.
        const Case cases[] = {
            { Qt::Horizontal, QPoint(0, 5), 0 },
            { Qt::Horizontal, QPoint(100, 5), 50 },
            { Qt::Horizontal, QPoint(200, 5), 100 },
            { Qt::Horizontal, QPoint(-4, 5), 0 },
            { Qt::Vertical, QPoint(5, 99), 0 },
            { Qt::Vertical, QPoint(5, 49), 50 },
            { Qt::Vertical, QPoint(5, -1), 100 },
        };
        for (const Case& c : cases)
        {
            QSlider slider(c.orientation);
            slider.setRange(0, 100);
            // The track's size and bottom row go in as arguments, so the slider is neither shown
            // nor laid out. Vertically y = 49 is 50 rows above row 99, hence 50 of 100; a point
            // before the start, x = -4, is held at 0.
            EXPECT_EQ(Slider::valueFromPosition(&slider, c.point, 200, 100, 99), c.value)
                << (c.orientation == Qt::Horizontal ? "horizontal " : "vertical ") << c.point.x() << "," << c.point.y();
        }

        QWidget parent;
        QSlider slider(Qt::Horizontal, &parent);
        parent.show();
        // The tip is handed a parent besides the slider it describes. The parent is shown first,
        // so that the position maps to a place on the screen.
        Slider::showHoverToolTip(QStringLiteral("over the track"), parent.mapToGlobal(QPoint(0, 0)), &slider, &parent, 200, 24,
            QPoint(-8, -16));
        EXPECT_EQ(QToolTip::text(), QStringLiteral("over the track"));
        QToolTip::hideText();
    }

    TEST_F(SliderTest, TheWheelTurnsOnlyAFocusedSlider)
    {
        SliderInt slider;
        slider.setRange(0, 10);
        slider.setValue(5);
        // An angle of 120 is one notch of a common wheel. The slider is never shown or focused, so
        // the notch must not change it.
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(innerOf(slider), &event);
        EXPECT_EQ(slider.value(), 5);
        // Qt passes a wheel event that was not accepted on to the parent, so an area around the
        // slider can still scroll.
        EXPECT_FALSE(event.isAccepted());
    }

    TEST_F(SliderTest, TheGrooveFillsUpToTheHandle)
    {
        SliderInt slider;
        slider.setRange(0, 100);
        slider.setValue(50);
        styleAndShow(slider);
        QSlider* inner = innerOf(slider);
        const int y = inner->height() / 2;
        // Renders the widget into an image, so the pixels do not depend on what covers the window.
        // With 50 of 0..100 the quarter point lies on the filled part and the three-quarter point
        // on the empty one.
        QImage image = inner->grab().toImage();
        EXPECT_EQ(image.pixelColor(inner->width() / 4, y), QColor(QStringLiteral("#0185D7")));
        EXPECT_EQ(image.pixelColor(inner->width() * 3 / 4, y), QColor(QStringLiteral("#999999")));
        EXPECT_EQ(image.pixelColor(inner->width() / 2, y), QColor(QStringLiteral("#0185D7"))) << "the handle";
        EXPECT_TRUE(Style::hasClass(inner, Slider::HorizontalSliderClass));
        EXPECT_EQ(style.pixelMetric(QStyle::PM_SliderThickness, nullptr, inner), 12);

        // At 0 nothing is left of the handle, so the quarter point must lose the fill colour.
        slider.setValue(0);
        slider.setEnabled(false);
        image = inner->grab().toImage();
        EXPECT_NE(image.pixelColor(inner->width() / 4, y), QColor(QStringLiteral("#0185D7")));
        EXPECT_EQ(image.pixelColor(inner->width() * 3 / 4, y), QColor(QStringLiteral("#999999")));
        slider.setStyle(nullptr);
        inner->setStyle(nullptr);

        QSlider plain(Qt::Vertical);
        plain.setStyle(&style);
        // Polishes the widget without showing it. This one has no wrapper, so the style has to
        // give the class to any plain QSlider as well.
        plain.ensurePolished();
        EXPECT_TRUE(Style::hasClass(&plain, Slider::VerticalSliderClass));
        plain.setStyle(nullptr);
    }
    TEST_F(SliderTest, RepolishingASliderKeepsOneOrientationClass)
    {
        // Each polish gives a slider its orientation class; restyled again and again, the class text must not grow.
        SliderInt slider;
        styleAndShow(slider);
        QSlider* inner = innerOf(slider);
        for (int i = 0; i < 5; ++i)
        {
            // Both widgets carry the class, so both go through the rounds, on top of the polish
            // they got when shown.
            style.unpolish(&slider);
            style.polish(&slider);
            style.unpolish(inner);
            style.polish(inner);
        }
        // Counts how often the class occurs in the property's text: a polish that appended without
        // looking would leave it there several times.
        EXPECT_EQ(slider.property("class").toString().count(Slider::HorizontalSliderClass), 1);
        EXPECT_EQ(inner->property("class").toString().count(Slider::HorizontalSliderClass), 1);
        // There is no unpolish between the turn and the next polish, so polish itself must swap
        // the old class for the new one.
        slider.setOrientation(Qt::Vertical);
        style.polish(&slider);
        EXPECT_EQ(slider.property("class").toString().count(Slider::VerticalSliderClass), 1);
        EXPECT_FALSE(Style::hasClass(&slider, Slider::HorizontalSliderClass));
        slider.setStyle(nullptr);
        inner->setStyle(nullptr);
    }

    // Whoever hears a value stepped from the keyboard may close the slider (an editor rebuilding its rows): on the
    // spot, or in a question's event loop where the deferred delete is delivered, while the slider still handles the key.
    TEST_F(SliderTest, WhoeverHearsAKeyedValueMayCloseTheSlider)
    {
        // Freed memory often still holds its old contents, so that a late access to the deleted
        // slider could pass unnoticed. The object stays in scope over all the rounds.
        VqTest::ScopedFreedMemoryPoison poison;
        for (const bool real : { false, true })
        for (const bool deferred : { false, true })
        {
            SCOPED_TRACE(real ? "SliderDouble" : "SliderInt");
            SCOPED_TRACE(deferred ? "deferred delete delivered inside" : "deleted on the spot");
            // The cast gives both arms of the conditional the same type.
            Slider* made = real ? static_cast<Slider*>(new SliderDouble) : new SliderInt;
            const QPointer<Slider> doomed(made);
            styleAndShow(*made);
            int heard = 0;
            const auto close = [&] {
                ++heard;
                if (deferred)
                {
                    doomed->deleteLater();
                    // Delivers the delete on the spot, as a nested event loop would, so the slider
                    // dies while its key handler is still on the stack.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                }
                else
                {
                    delete doomed.data();
                }
            };
            // The two classes each declare a valueChanged of their own, so the connection has to
            // be made through the real type.
            if (real)
            {
                QObject::connect(static_cast<SliderDouble*>(made), &SliderDouble::valueChanged, close);
            }
            else
            {
                QObject::connect(static_cast<SliderInt*>(made), &SliderInt::valueChanged, close);
            }
            QSlider* inner = innerOf(*made);
            inner->setFocus();
            QTest::keyClick(inner, Qt::Key_Up);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // One key press, one report: nothing more may be emitted once the slider is gone.
            EXPECT_EQ(heard, 1);
            EXPECT_TRUE(doomed.isNull());
            // Does nothing when the slider is gone, and frees it when the check above has failed.
            delete doomed.data();
        }
    }

    // Whoever hears the handle pressed, dragged or let go, or a step taken from the keyboard, may close the slider too,
    // while the inner slider still handles that press, move, release or key.
    TEST_F(SliderTest, WhoeverHearsTheHandleOrAStepMayCloseTheSlider)
    {
        struct Row
        {
            const char* name;
            // Connects the given function to this row's signal. The function takes no arguments,
            // so it fits signals that carry some and those that carry none.
            void (*listen)(Slider*, const std::function<void()>&);
        };
        const Row rows[] = {
            { "pressed", [](Slider* s, const std::function<void()>& f) { QObject::connect(s, &Slider::sliderPressed, f); } },
            { "moved", [](Slider* s, const std::function<void()>& f) { QObject::connect(s, &Slider::sliderMoved, f); } },
            { "released", [](Slider* s, const std::function<void()>& f) { QObject::connect(s, &Slider::sliderReleased, f); } },
            { "action", [](Slider* s, const std::function<void()>& f) { QObject::connect(s, &Slider::actionTriggered, f); } },
        };
        VqTest::ScopedFreedMemoryPoison poison;
        for (const Row& row : rows)
        for (const bool real : { false, true })
        for (const bool deferred : { false, true })
        {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(real ? "SliderDouble" : "SliderInt");
            SCOPED_TRACE(deferred ? "deferred delete delivered inside" : "deleted on the spot");
            // In a row of an editor, whose window stays.
            QWidget host;
            host.resize(200, 24);
            Slider* made = real ? static_cast<Slider*>(new SliderDouble) : new SliderInt;
            // The host owns the slider but lives on. A slider deleted early leaves the host's list
            // of children, so it is not deleted twice.
            made->setParent(&host);
            made->setGeometry(0, 0, 200, 24);
            QSlider* inner = innerOf(*made);
            made->setStyle(&style);
            inner->setStyle(&style);
            ASSERT_TRUE(VqTest::ShowExposed(host));
            const QPointer<Slider> doomed(made);
            int heard = 0;
            row.listen(made, [&] {
                // One input can raise the signal more than once; later calls are counted but must
                // not start a second delete.
                if (++heard > 1)
                {
                    return;
                }
                if (deferred)
                {
                    doomed->deleteLater();
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                }
                else
                {
                    delete doomed.data();
                }
            });
            // Watched apart from the wrapper, because an inner slider kept alive to finish its
            // input could be left behind when the wrapper goes.
            const QPointer<QSlider> innerAlive(inner);
            // Compared as a string_view, since == on two char pointers would compare addresses.
            // Page Up is a step action that needs no mouse.
            if (std::string_view(row.name) == "action")
            {
                inner->setFocus();
                QTest::keyClick(inner, Qt::Key_PageUp);
            }
            else
            {
                // On the handle, dragged a third of the way along, let go there.
                QWindow* window = host.windowHandle();
                const int middle = inner->height() / 2;
                const QPoint from = inner->mapTo(&host, QPoint(inner->width() / 2, middle));
                const QPoint to = inner->mapTo(&host, QPoint(inner->width() * 5 / 6, middle));
                // Sent to the host's window and not to the inner slider, so Qt picks the receiver
                // itself and no call here needs a widget that may already be gone.
                QTest::mousePress(window, Qt::LeftButton, {}, from);
                // From a half to five sixths of the width in four moves. The QPointer ends the
                // loop as soon as a listener has closed the slider.
                for (int step = 1; step <= 4 && doomed; ++step)
                {
                    QTest::mouseMove(window, from + (to - from) * step / 4);
                }
                // Let go over the row even when the slider is gone, as the hand would.
                QTest::mouseRelease(window, Qt::LeftButton, {}, to);
            }
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Zero would mean that the signal never came, and the row would have tested nothing.
            EXPECT_GE(heard, 1);
            EXPECT_TRUE(doomed.isNull());
            EXPECT_TRUE(innerAlive.isNull()) << "the inner slider outlived its input";
            delete doomed.data();
        }
    }
} // namespace
