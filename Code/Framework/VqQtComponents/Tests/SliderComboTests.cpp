/*
 * Drives the whole-number and real-number combos of a slider and a spin box from each side a value
 * can come from: the setters, typed keys and the slider's handle. Each test then checks what the
 * other sides show and, in many cases, how often valueChanged fires. The combo's value is a thing
 * apart from the handle's whole step and the spin box's text, so the three may differ when a value
 * lies outside a range or between two steps. The closing templates near the end destroy the combo
 * inside its own signals and need an active window first, so that focus and keys reach the spin
 * box.
 */
#include <VqQtComponents/Components/Widgets/Slider.h>
#include <VqQtComponents/Components/Widgets/SliderCombo.h>
#include <VqQtComponents/Components/Widgets/SpinBox.h>

#include <Editor/EditorTestHost.h>
#include <Editor/HostedWidget.h>
#include <Editor/ShowWidget.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

namespace
{
    using VqQtComponents::SliderCombo;
    using VqQtComponents::SliderDoubleCombo;

    class SliderComboTest : public VqTest::EditorTest
    {
    protected:
        // slider() returns the library's wrapper, not a QSlider; the handle's whole-number
        // position lives in a QSlider among its children, so it is looked up by type. One template
        // serves both combos.
        template<class Combo>
        static QSlider* innerOf(Combo& combo)
        {
            return combo.slider()->template findChild<QSlider*>();
        }
    };

    TEST_F(SliderComboTest, NewCombosKeepTheirChildrensRanges)
    {
        SliderCombo combo;
        // 99 is QSlider's own default maximum. Until setRange is called the slider and the spin
        // box disagree about the upper end, so code that needs them to match has to set a range.
        EXPECT_EQ(innerOf(combo)->maximum(), 99);
        EXPECT_EQ(combo.spinbox()->maximum(), 100);
        SliderDoubleCombo real;
        EXPECT_DOUBLE_EQ(real.slider()->maximum(), 1.0);
        EXPECT_EQ(real.slider()->numSteps(), 100);
        // A new real combo has a slider over 0..1 in 100 steps, 0.01 each, beside a spin box that
        // goes up to 100. Several tests below count on these defaults.
        EXPECT_DOUBLE_EQ(real.spinbox()->maximum(), 100.0);
        // A property that was never set would give an invalid QVariant, which differs from
        // QVariant(false), so this also checks that the property exists from the start.
        EXPECT_EQ(combo.spinbox()->findChild<QLineEdit*>()->property("SpinBoxInitializedValue"), QVariant(false));
    }

    TEST_F(SliderComboTest, AValueOutsideTheRangeIsKeptButShownClamped)
    {
        SliderCombo combo;
        combo.setRange(0, 100);
        // Attached after setRange, so that the count covers setValue alone.
        QSignalSpy changed(&combo, &SliderCombo::valueChanged);
        combo.setValue(150);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(combo.value(), 150);
        // The spin box clamps 150 to 100 for display, and that clamped number must not come back
        // as the combo's value or as a second signal.
        EXPECT_EQ(combo.spinbox()->value(), 100);
        EXPECT_EQ(innerOf(combo)->value(), innerOf(combo)->maximum()) << "the slider stands at its upper end";
        combo.setValue(150);
        EXPECT_EQ(changed.count(), 1) << "the same value again is no change";
    }

    TEST_F(SliderComboTest, ATypedValueFarBeyondTheSoftRangePutsTheSliderAtTheNearEnd)
    {
        SliderDoubleCombo combo;
        combo.setRange(-1e12, 1e12);
        combo.setSoftRange(0.0, 1.0);
        // A hundred steps over the soft range: 1e9 is 1e11 steps along, more than an int holds.
        combo.setValue(1e9);
        // A step number that wrapped round in the conversion to int could land the handle at the
        // wrong end, so both signs are tried.
        EXPECT_EQ(innerOf(combo)->value(), innerOf(combo)->maximum());
        combo.setValue(-1e9);
        EXPECT_EQ(innerOf(combo)->value(), innerOf(combo)->minimum());
        EXPECT_DOUBLE_EQ(combo.value(), -1e9);
    }

    TEST_F(SliderComboTest, TheSoftRangeBoundsOnlyTheSlider)
    {
        SliderCombo combo;
        combo.setRange(0, 100);
        // The slider now covers 10..20 while the spin box still accepts 0..100, which leaves room
        // to type a value the slider cannot show.
        combo.setSoftRange(10, 20);
        EXPECT_EQ(innerOf(combo)->minimum(), 10);
        EXPECT_EQ(innerOf(combo)->maximum(), 20);
        EXPECT_EQ(combo.spinbox()->maximum(), 100);
        combo.show();
        combo.spinbox()->setFocus();
        // With the old text selected the typed digits replace it; otherwise they would be added to
        // it. Return then commits the text.
        combo.spinbox()->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(combo.spinbox()->findChild<QLineEdit*>(), QStringLiteral("50"));
        QTest::keyClick(combo.spinbox()->findChild<QLineEdit*>(), Qt::Key_Return);
        EXPECT_EQ(combo.value(), 50);
        // 50 lies past the soft maximum, so the handle waits at 20 while the combo holds 50.
        EXPECT_EQ(innerOf(combo)->value(), 20);

        // Moving the slider writes the spin box.
        innerOf(combo)->setValue(15);
        // A step of the slider replaces the 50 that lay beyond its reach, and the result is again
        // a value inside 10..20.
        EXPECT_EQ(combo.value(), 15);
        EXPECT_EQ(combo.spinbox()->value(), 15);
    }

    TEST_F(SliderComboTest, SoftLimitsOfRealCombosStayWithinTheIntRange)
    {
        SliderDoubleCombo combo;
        combo.setRange(-1.0e10, 10.0);
        // -3e9 is below the smallest int, -2147483648, and is refused as a soft minimum, although
        // it lies inside the hard range.
        combo.setSoftMinimum(-3.0e9);
        // -1e10 is less than -2147483648, so the expression gives -2147483648: the hard minimum,
        // clamped for the slider.
        EXPECT_DOUBLE_EQ(combo.slider()->minimum(), -1.0e10 < -2147483648.0 ? -2147483648.0 : -1.0e10)
            << "the refused soft limit left the hard one, clamped";
        combo.setSoftRange(-3.0e9, 5.0);
        EXPECT_DOUBLE_EQ(combo.slider()->minimum(), -2147483648.0);
        // The minimum reads the same as before the call, so it is the maximum, 5 instead of the
        // hard 10, that shows the soft range was taken up.
        EXPECT_DOUBLE_EQ(combo.slider()->maximum(), 5.0);

        combo.setNumSteps(1000);
        combo.setMaximum(20.0);
        // The 1000 steps do not outlast the new maximum. A caller who wants another count sets it
        // after the range.
        EXPECT_EQ(combo.slider()->numSteps(), 100);
    }

    TEST_F(SliderComboTest, ASoftBoundThatIsNoNumberLeavesTheSliderOnTheHardOne)
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        struct Case
        {
            double softMinimum;
            double softMaximum;
            double sliderMinimum;
            double sliderMaximum;
        };
        // A bound that is not a number falls back to the hard one on its own side only: nan..5
        // becomes 0..5, and 2..nan becomes 2..10.
        for (const Case& c : { Case{ nan, 5.0, 0.0, 5.0 }, Case{ 2.0, nan, 2.0, 10.0 } })
        {
            SliderDoubleCombo combo;
            combo.setRange(0.0, 10.0);
            combo.setSoftRange(c.softMinimum, c.softMaximum);
            EXPECT_DOUBLE_EQ(combo.slider()->minimum(), c.sliderMinimum);
            EXPECT_DOUBLE_EQ(combo.slider()->maximum(), c.sliderMaximum);
            // Dragging the handle half way picks the middle of that span.
            innerOf(combo)->setValue(50);
            // Step 50 of 100 gives 2.5 for 0..5 and 6 for 2..10. A bound left as not a number
            // would spoil the value of each step.
            EXPECT_DOUBLE_EQ(combo.value(), (c.sliderMinimum + c.sliderMaximum) / 2);
        }
    }

    TEST_F(SliderComboTest, AHardBoundThatIsNoNumberKeepsTheBoundThereIs)
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        struct Case
        {
            const char* name;
            // The lambdas capture nan, so they do not convert to plain function pointers;
            // std::function holds them and lets each row call a different setter.
            std::function<void(SliderDoubleCombo&)> set;
            double minimum;
            double maximum;
        };
        // The last two numbers of a row are the bounds expected afterwards. setRange judges its
        // two ends apart: (nan, 6) over 0..10 keeps 0 and takes 6.
        const Case cases[] = {
            { "setMinimum", [nan](SliderDoubleCombo& c) { c.setMinimum(nan); }, 0.0, 10.0 },
            { "setMaximum", [nan](SliderDoubleCombo& c) { c.setMaximum(nan); }, 0.0, 10.0 },
            { "setRange low", [nan](SliderDoubleCombo& c) { c.setRange(nan, 6.0); }, 0.0, 6.0 },
            { "setRange high", [nan](SliderDoubleCombo& c) { c.setRange(2.0, nan); }, 2.0, 10.0 },
            { "setRange both", [nan](SliderDoubleCombo& c) { c.setRange(nan, nan); }, 0.0, 10.0 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            SliderDoubleCombo combo;
            combo.setRange(0.0, 10.0);
            // 4 lies inside each range the rows end with, 0..10, 0..6 and 2..10, so clamping
            // cannot account for a changed value.
            combo.setValue(4.0);
            c.set(combo);
            // A number that is not a number is unequal to everything, itself included, so a bound
            // that let it in fails this comparison.
            EXPECT_EQ(combo.minimum(), c.minimum);
            EXPECT_EQ(combo.maximum(), c.maximum);
            EXPECT_EQ(combo.value(), 4.0);
            // Dragging the handle half way picks the middle of the range, a number the property can hold.
            QSignalSpy changed(&combo, &SliderDoubleCombo::valueChanged);
            // The middle is 5, 3 or 6 depending on the row, never the 4 held before, so exactly
            // one change is due.
            innerOf(combo)->setValue(50);
            EXPECT_EQ(changed.count(), 1);
            EXPECT_DOUBLE_EQ(combo.value(), (c.minimum + c.maximum) / 2);
        }
    }

    TEST_F(SliderComboTest, ASliderStepOfOneComboLeavesAnotherComboFreeToFollowItsValue)
    {
        // Another property that follows the dragged one, as a property editor updates it from the first one's change.
        SliderDoubleCombo dragged;
        SliderDoubleCombo follower;
        follower.setSoftRange(0.0, 100.0); // its slider covers the whole range, a step per unit
        QSignalSpy followed(&follower, &SliderDoubleCombo::valueChanged);
        // The connection is direct, so the follower is written while the dragged combo is still
        // inside its own signal.
        QObject::connect(&dragged, &SliderDoubleCombo::valueChanged, &follower, [&]() { follower.setValue(dragged.value() * 50); });
        // Step 40 of 100 over 0..1 is 0.4, and the listener makes 0.4 * 50 = 20 of it.
        innerOf(dragged)->setValue(40); // 0.4
        EXPECT_DOUBLE_EQ(follower.value(), 20.0);
        // A combo holds its own slider still while a step settles. That hold must belong to the
        // one combo: shared between them, it would leave the follower's handle behind.
        EXPECT_EQ(innerOf(follower)->value(), 20) << "its slider moves with its value";
        EXPECT_EQ(followed.count(), 1);
        // Set from outside at once after the step, too.
        follower.setValue(60.0);
        EXPECT_EQ(innerOf(follower)->value(), 60);
        EXPECT_EQ(followed.count(), 2);
        // Runs the event loop, so that what the steps put off is done while both combos still
        // exist.
        QTest::qWait(30);
    }

    TEST_F(SliderComboTest, AValueSetRightAfterASliderStepReachesTheSliderOnceTheStepSettles)
    {
        // The property editor writes the dragged value and may read back another (a property that snaps or limits
        // itself): the slider is left alone while the step settles, then shows the value the field holds.
        SliderDoubleCombo combo;
        combo.setSoftRange(0.0, 100.0); // the slider covers the whole range, a step per unit
        innerOf(combo)->setValue(50);
        combo.setValue(20.0);
        EXPECT_EQ(innerOf(combo)->value(), 50) << "not moved under the step";
        EXPECT_DOUBLE_EQ(combo.value(), 20.0);
        // The slider is brought up to date from the event loop, so the test has to run the loop;
        // it waits at most a second and goes on as soon as the handle arrives.
        EXPECT_TRUE(QTest::qWaitFor([&] { return innerOf(combo)->value() == 20; }, 1000))
            << "the slider stands at " << innerOf(combo)->value() << " for the value 20";

        // Held on past the settling, the handle stays under the pointer and comes to the value at the release.
        combo.resize(300, 30);
        ASSERT_TRUE(VqTest::ShowActive(combo));
        QSlider* inner = innerOf(combo);
        // A fifth of the way along, where the handle for 20 of 0..100 stands, so that the press
        // takes hold of it.
        const QPoint handle(inner->width() * 20 / 100, inner->height() / 2);
        QTest::mousePress(inner, Qt::LeftButton, {}, handle);
        // A move has no button of its own but reports the left one as held. Sent straight to the
        // inner slider, it does not depend on where the real pointer is.
        QMouseEvent drag(QEvent::MouseMove, QPointF(handle + QPoint(inner->width() / 4, 0)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(inner, &drag);
        ASSERT_TRUE(inner->isSliderDown());
        const int dragged = inner->value();
        // If the drag had left the handle at 20, the checks that follow would prove nothing, so
        // the test stops here.
        ASSERT_NE(dragged, 20);
        combo.setValue(30.0);
        // Long enough for the step to settle; from then on it is only the held handle that keeps
        // the slider from following to 30.
        QTest::qWait(30);
        EXPECT_EQ(inner->value(), dragged) << "held by the pointer";
        // Released where the drag ended, so the release asks for no further movement.
        QTest::mouseRelease(inner, Qt::LeftButton, {}, handle + QPoint(inner->width() / 4, 0));
        EXPECT_EQ(inner->value(), 30) << "let go: the value the combo holds";
    }

    TEST_F(SliderComboTest, ASliderStepReportsTheRoundedValueOnce)
    {
        SliderDoubleCombo combo;
        combo.setRange(0.0, 1.0);
        combo.setDecimals(2);
        // Set after setRange, on the slider itself. The steps of 0.001 are finer than the two
        // decimals: 0.123 rounds to 0.12, which is step 120, so writing the rounded value back
        // would pull the handle from 123 to 120.
        combo.slider()->setNumSteps(1000);
        QSignalSpy changed(&combo, &SliderDoubleCombo::valueChanged);
        innerOf(combo)->setValue(123); // 0.123
        EXPECT_EQ(changed.count(), 1);
        EXPECT_DOUBLE_EQ(combo.value(), 0.12);
        EXPECT_EQ(innerOf(combo)->value(), 123) << "the rounded echo does not move the slider";
        QTest::qWait(30);
    }
    //! Closes the combo, or its window, from a listener of its end of edit, for each input that ends an edit.
    template<class Combo, class Value>
    void CloseTheComboFromItsEndOfEdit(const char* typed, Value middle)
    {
        struct Input
        {
            const char* m_what;
            // Carries out the input. The combo may be gone when this returns, so the caller looks
            // at it only through a QPointer afterwards.
            std::function<void(Combo&)> m_end;
        };
        const Input inputs[] = {
            { "Return in the spin box",
                [typed](Combo& combo)
                {
                    combo.spinbox()->setFocus();
                    combo.spinbox()->selectAll();
                    QTest::keyClicks(combo.spinbox(), typed);
                    QTest::keyClick(combo.spinbox(), Qt::Key_Return);
                } },
            { "release of the slider",
                [](Combo& combo)
                {
                    // The handle sits in the middle for the middle value, where the press takes hold of it.
                    QSlider* inner = combo.slider()->template findChild<QSlider*>();
                    // Press and release share one point, so the handle is let go without having
                    // been dragged.
                    QTest::mousePress(inner, Qt::LeftButton, {}, inner->rect().center());
                    QTest::mouseRelease(inner, Qt::LeftButton, {}, inner->rect().center());
                } },
        };
        for (const Input& input : inputs)
        for (const VqTest::Closing closing : { VqTest::Closing::TheWidget, VqTest::Closing::ItsWindow })
        {
            SCOPED_TRACE(input.m_what);
            SCOPED_TRACE(VqTest::ToString(closing));
            // Owned through a pointer, so that the listener below can take the host over and
            // destroy it in the middle of the signal.
            auto hosted = std::make_unique<VqTest::HostedWidget<Combo>>(closing,
                [middle](QWidget* window)
                {
                    window->resize(240, 24);
                    auto* combo = new Combo(window);
                    combo->resize(240, 24);
                    combo->setValue(middle);
                    return combo;
                });
            // Turns null when the combo is destroyed, which is how the test can ask about it
            // later.
            QPointer<Combo> combo(&hosted->Widget());
            ASSERT_TRUE(VqTest::ShowActive(*combo->window()));
            int ended = 0;
            QObject::connect(combo, &Combo::editingFinished, combo,
                [&]
                {
                    // Counted before the closing, which may call this listener again. The move
                    // leaves hosted empty, so a nested call has nothing to destroy; the outer call
                    // destroys the host when it returns.
                    ++ended;
                    // Closing the window takes the focus from the spin box, which ends the edit once more, in here.
                    const auto closed = std::move(hosted);
                });
            input.m_end(*combo);
            // Not an exact count, because the loss of focus while closing can end the edit a
            // second time.
            EXPECT_GE(ended, 1);
            // A delete held for the end of the input is made from the event loop.
            QCoreApplication::processEvents();
            // processEvents does not deliver deferred deletes here, so they are asked for by type.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(combo.isNull());
            // A child taken out of its parent to outlast the input becomes a window of its own;
            // none may be left over.
            EXPECT_EQ(VqTest::OpenWindowsOf<QAbstractSpinBox>(), 0) << "the spin box outlived the combo";
            EXPECT_EQ(VqTest::OpenWindowsOf<VqQtComponents::Slider>(), 0) << "the slider outlived the combo";
        }
    }

    // The property editor writes each new value into the edited data, and the refresh that follows may rebuild its
    // rows, this combo among them, while the key that changed the value is still being handled.
    template<class Combo>
    void CloseTheComboFromItsValueChange(const char* typed)
    {
        struct Input
        {
            const char* m_what;
            // As with the end of an edit, the combo may no longer exist when this returns.
            std::function<void(Combo&)> m_change;
        };
        const Input inputs[] = {
            { "a step up from the keyboard", [](Combo& combo) { QTest::keyClick(combo.spinbox(), Qt::Key_Up); } },
            { "a typed value and Return",
                [typed](Combo& combo)
                {
                    combo.spinbox()->selectAll();
                    QTest::keyClicks(combo.spinbox(), typed);
                    QTest::keyClick(combo.spinbox(), Qt::Key_Return);
                } },
        };
        for (const Input& input : inputs)
        {
            SCOPED_TRACE(input.m_what);
            // The window is the combo's parent. A combo deleted early takes itself off the
            // parent's list, so the window does not delete it again.
            auto window = std::make_unique<QWidget>();
            QPointer<Combo> combo = new Combo(window.get());
            // Set before the listener is connected; otherwise this call would already delete the
            // combo.
            combo->setValue(10);
            ASSERT_TRUE(VqTest::ShowActive(*window));
            combo->spinbox()->setFocus();
            // Deletes the sender during its own signal, so nothing on the way back out to the key
            // handler may touch the combo.
            QObject::connect(combo, &Combo::valueChanged, [&combo] { delete combo.data(); });
            input.m_change(*combo);
            EXPECT_TRUE(combo.isNull());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(VqTest::OpenWindowsOf<QAbstractSpinBox>(), 0) << "the spin box outlived the combo";
        }
    }

    TEST_F(SliderComboTest, WhoeverHearsANewValueMayCloseTheComboInsideTheInput)
    {
        {
            SCOPED_TRACE("real numbers");
            // 25 differs from the 10 the template sets first, so typing it is a real change.
            CloseTheComboFromItsValueChange<SliderDoubleCombo>("25");
        }
        {
            SCOPED_TRACE("whole numbers");
            CloseTheComboFromItsValueChange<SliderCombo>("25");
        }
    }

    TEST_F(SliderComboTest, WhoeverHearsTheEndOfAnEditMayCloseTheComboInsideTheInput)
    {
        {
            SCOPED_TRACE("real numbers");
            // 0.5 is the middle of the new slider's 0..1, which puts the handle under the press at
            // the centre; 0.25 differs from it, so the typed text changes the value.
            CloseTheComboFromItsEndOfEdit<SliderDoubleCombo>("0.25", 0.5);
        }
        {
            SCOPED_TRACE("whole numbers");
            // On the new slider's 0..99 the value 50 is as good as the middle, so the press at the
            // centre finds the handle.
            CloseTheComboFromItsEndOfEdit<SliderCombo>("25", 50);
        }
    }
} // namespace
