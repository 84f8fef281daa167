#include <VqQtComponents/Components/Widgets/VectorInput.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostedWidget.h>
#include <Editor/ShowWidget.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyleOptionSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <memory>
#include <utility>

namespace
{
    using VqQtComponents::VectorElement;
    using VqQtComponents::VectorInput;

    class VectorInputTest : public VqTest::EditorTest
    {
    protected:
        static QStringList labelsOf(const VectorInput& input)
        {
            QStringList labels;
            for (int i = 0; i < input.getSize(); ++i)
            {
                labels << input.getElements()[i]->label();
            }
            return labels;
        }
        static QList<int> coordinatesOf(const VectorInput& input)
        {
            QList<int> coordinates;
            for (int i = 0; i < input.getSize(); ++i)
            {
                coordinates << input.getElements()[i]->property("Coordinate").toInt();
            }
            return coordinates;
        }
        //! A three-element input in a window of its own, to be closed the given way by whoever hears it.
        static std::unique_ptr<VqTest::HostedWidget<VectorInput>> Hosted(VqTest::Closing closing)
        {
            return std::make_unique<VqTest::HostedWidget<VectorInput>>(closing,
                [](QWidget* window)
                {
                    window->resize(240, 24);
                    auto* input = new VectorInput(window, 3);
                    input->resize(240, 24);
                    return input;
                });
        }
        //! Replaces the second box's text by typing, then presses Return, as a person would.
        static void TypeIntoSecondBox(VectorInput& input, const char* text)
        {
            auto* box = input.getElements()[1]->getSpinBox();
            box->setFocus();
            box->findChild<QLineEdit*>()->selectAll();
            QTest::keyClicks(box, text);
            QTest::keyClick(box, Qt::Key_Return);
        }
        static QList<int> rowsOf(const VectorInput& input)
        {
            QList<int> rows;
            for (int i = 0; i < input.getSize(); ++i)
            {
                rows << input.getElements()[i]->mapTo(&input, QPoint(0, 0)).y();
            }
            return rows;
        }
    };

    TEST_F(VectorInputTest, ElementsAreLabelledAndPlacedInRows)
    {
        struct Case
        {
            int count;
            int perRow;
            QString labels;
            QStringList expectedLabels;
            QList<int> coordinates;
            int distinctRows;
        };
        const Case cases[] = {
            { 3, 0, QString(), { "X", "Y", "Z" }, { 0, 1, 2 }, 1 },
            { 5, 2, QString(), { "X", "Y", "Z", "W", "" }, { 0, 1, 2, 3, 0 }, 3 },
            { 4, -1, "RGBA", { "R", "G", "B", "A" }, { 0, 1, 2, 3 }, 1 },
            // More per row than there are elements, up to the largest int: one row.
            { 3, 7, QString(), { "X", "Y", "Z" }, { 0, 1, 2 }, 1 },
            { 5, std::numeric_limits<int>::max(), QString(), { "X", "Y", "Z", "W", "" }, { 0, 1, 2, 3, 0 }, 1 },
        };
        for (const Case& c : cases)
        {
            VectorInput input(nullptr, c.count, c.perRow, c.labels);
            input.show();
            EXPECT_EQ(labelsOf(input), c.expectedLabels) << c.count;
            EXPECT_EQ(coordinatesOf(input), c.coordinates) << c.count;
            const QList<int> rows = rowsOf(input);
            EXPECT_EQ(QSet<int>(rows.begin(), rows.end()).size(), c.distinctRows) << c.count;
        }
    }

    TEST_F(VectorInputTest, FewerThanTwoElementsWarnAndMakeTwo)
    {
        VqTest::RecordingTrace trace;
        VectorInput input(nullptr, 1);
        EXPECT_EQ(input.getSize(), 2);
        ASSERT_EQ(trace.Warnings().size(), 1u);
        EXPECT_EQ(trace.Warnings()[0], "Property Editor: Vector controls with less than 2 elements are not supported");

        input.setValuebyIndex(1.0, 5);
        ASSERT_EQ(trace.Warnings().size(), 2u);
        EXPECT_EQ(trace.Warnings()[1], "PropertyGrid: This control handles only 2 controls");
    }

    TEST_F(VectorInputTest, TypedValuesAreReportedWithTheirIndex)
    {
        VectorInput input(nullptr, 3);
        input.show();
        QApplication::setActiveWindow(&input);
        QSignalSpy atIndex(&input, &VectorInput::valueAtIndexChanged);
        QSignalSpy finished(&input, &VectorInput::editingFinished);
        auto* box = input.getElements()[1]->getSpinBox();
        box->setFocus();
        box->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(box, "42");
        EXPECT_EQ(atIndex.count(), 0); // keyboard tracking is off: nothing until the entry ends
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_EQ(atIndex.count(), 1);
        EXPECT_EQ(atIndex.at(0).at(0).toInt(), 1);
        EXPECT_DOUBLE_EQ(atIndex.at(0).at(1).toDouble(), 42.0);
        EXPECT_GE(finished.count(), 1);
    }

    TEST_F(VectorInputTest, WhoeverHearsAValueMayCloseTheInputInsideTheKeyPress)
    {
        for (const VqTest::Closing closing : { VqTest::Closing::TheWidget, VqTest::Closing::ItsWindow })
        {
            SCOPED_TRACE(VqTest::ToString(closing));
            auto hosted = Hosted(closing);
            QPointer<VectorInput> input(&hosted->Widget());
            ASSERT_TRUE(VqTest::ShowActive(*input->window()));
            int heard = 0;
            QObject::connect(input, &VectorInput::valueAtIndexChanged, input,
                [&]
                {
                    ++heard;
                    const auto closed = std::move(hosted);
                });
            // The spin box goes on with the Return key after it has told its new value.
            TypeIntoSecondBox(*input, "42");
            EXPECT_GE(heard, 1);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(input.isNull());
            EXPECT_EQ(VqTest::OpenWindowsOf<VectorElement>(), 0) << "an element outlived the input";
        }
    }

    TEST_F(VectorInputTest, WhoeverHearsTheFirstOfAValuesSignalsMayCloseTheInput)
    {
        // The value is told twice, without and with its index: an input gone with the first may not tell the second.
        const VqTest::ScopedFreedMemoryPoison poison;
        for (const VqTest::Closing closing : { VqTest::Closing::TheWidget, VqTest::Closing::ItsWindow })
        {
            SCOPED_TRACE(VqTest::ToString(closing));
            auto hosted = Hosted(closing);
            QPointer<VectorInput> input(&hosted->Widget());
            ASSERT_TRUE(VqTest::ShowActive(*input->window()));
            int heard = 0;
            int heardWithIndex = 0;
            QObject::connect(input, &VectorInput::valueChanged, input,
                [&]
                {
                    ++heard;
                    const auto closed = std::move(hosted);
                });
            QObject::connect(input, &VectorInput::valueAtIndexChanged, [&heardWithIndex] { ++heardWithIndex; });
            TypeIntoSecondBox(*input, "42");
            EXPECT_EQ(heard, 1);
            // A closed input waits for the end of the key press and may still tell it; one gone with its window may not.
            EXPECT_EQ(heardWithIndex, closing == VqTest::Closing::TheWidget ? 1 : 0);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(input.isNull());
            EXPECT_EQ(VqTest::OpenWindowsOf<VectorElement>(), 0) << "an element outlived the input";
        }
    }

    TEST_F(VectorInputTest, AnInputGoingAwayWithTheFocusFinishesNoEdit)
    {
        // Its element loses the focus only in QWidget's destructor, when the input's own part is gone.
        auto input = std::make_unique<VectorInput>(nullptr, 3);
        ASSERT_TRUE(VqTest::ShowActive(*input));
        auto* box = input->getElements()[1]->getSpinBox();
        box->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([box] { return box->hasFocus(); }));
        int finished = 0;
        QObject::connect(input.get(), &VectorInput::editingFinished, [&finished] { ++finished; });
        input.reset();
        EXPECT_EQ(finished, 0);
    }

    TEST_F(VectorInputTest, ValuesFromOutsideWaitForTheEndOfTyping)
    {
        QWidget window;
        auto* element = new VectorElement(&window);
        auto* other = new QLineEdit(&window);
        other->move(0, 40);
        window.show();
        QApplication::setActiveWindow(&window);
        other->setFocus(); // activation gives the element's box the focus first
        QSignalSpy changed(element, &VectorElement::valueChanged);

        element->setValue(3.0);
        EXPECT_DOUBLE_EQ(element->getSpinBox()->value(), 3.0);
        ASSERT_EQ(changed.count(), 1);
        element->setValue(3.0000001); // equal as floats
        EXPECT_EQ(changed.count(), 1);

        element->getSpinBox()->setFocus();
        element->setValue(5.0);
        EXPECT_DOUBLE_EQ(element->getValue(), 3.0);
        other->setFocus(); // the entry ends with the value untouched: the waiting value applies
        EXPECT_DOUBLE_EQ(element->getValue(), 5.0);
        EXPECT_DOUBLE_EQ(element->getSpinBox()->value(), 5.0);

        element->getSpinBox()->setFocus();
        element->setValue(9.0);
        element->getSpinBox()->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(element->getSpinBox(), "7");
        other->setFocus(); // the user changed it: the waiting value is dropped
        EXPECT_DOUBLE_EQ(element->getValue(), 7.0);
    }

    // A value given back to what the element shows was taken for no change and left the earlier value waiting,
    // which the end of the entry then applied: the box ended on a value its owner had already replaced.
    TEST_F(VectorInputTest, AValueGivenBackWhileTypingReplacesTheOneWaiting)
    {
        QWidget window;
        auto* element = new VectorElement(&window);
        auto* other = new QLineEdit(&window);
        other->move(0, 40);
        window.show();
        QApplication::setActiveWindow(&window);
        other->setFocus();
        element->setValue(3.0);

        element->getSpinBox()->setFocus();
        element->setValue(5.0);
        element->setValue(3.0);
        QSignalSpy changed(element, &VectorElement::valueChanged);
        other->setFocus();
        EXPECT_DOUBLE_EQ(element->getValue(), 3.0);
        EXPECT_DOUBLE_EQ(element->getSpinBox()->value(), 3.0);
        EXPECT_EQ(changed.count(), 0);

        // A value that waits after one given back is still applied.
        element->getSpinBox()->setFocus();
        element->setValue(5.0);
        element->setValue(3.0);
        element->setValue(6.0);
        other->setFocus();
        EXPECT_DOUBLE_EQ(element->getSpinBox()->value(), 6.0);
    }

    TEST_F(VectorInputTest, RangesAndFormatReachEveryBoxSilently)
    {
        VectorInput input(nullptr, 3);
        QSignalSpy changed(&input, &VectorInput::valueChanged);
        input.setValuebyIndex(50.0, 2);
        input.setMaximum(10.0);
        input.setMinimum(-10.0);
        input.setDecimals(2);
        input.setDisplayDecimals(1);
        input.setSuffix(" m");
        input.setStep(0.5);
        for (int i = 0; i < 3; ++i)
        {
            auto* box = input.getElements()[i]->getSpinBox();
            EXPECT_DOUBLE_EQ(box->maximum(), 10.0);
            EXPECT_DOUBLE_EQ(box->minimum(), -10.0);
            EXPECT_EQ(box->decimals(), 2);
            EXPECT_EQ(box->displayDecimals(), 1);
            EXPECT_EQ(box->suffix(), " m");
            EXPECT_DOUBLE_EQ(box->singleStep(), 0.5);
        }
        EXPECT_EQ(changed.count(), 0); // clamping 50 to 10 is not the user's change
        EXPECT_EQ(input.GetFirstInTabOrder(), input.getElements()[0]->getSpinBox());
        EXPECT_EQ(input.GetLastInTabOrder(), input.getElements()[2]->getSpinBox());
    }

    //! An endless step would throw the value to the end of the range at one click of an arrow.
    TEST_F(VectorInputTest, AStepOfNoFiniteNumberKeepsTheStepThereWas)
    {
        for (const double step : { std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN() })
        {
            SCOPED_TRACE(step);
            VectorInput input(nullptr, 2);
            input.setStep(0.5);
            input.setStep(step);
            auto* box = input.getElements()[0]->getSpinBox();
            EXPECT_DOUBLE_EQ(box->singleStep(), 0.5);
            box->stepBy(1);
            EXPECT_DOUBLE_EQ(input.getElements()[0]->getValue(), 0.5);
        }
    }

    TEST_F(VectorInputTest, AValueClampedByTheRangeIsShownAgainOnceTheRangeAllowsIt)
    {
        VectorInput input(nullptr, 2);
        input.setValuebyIndex(50.0, 0);
        input.setValuebyIndex(0.126, 1);
        input.setMaximum(10.0);
        input.setDecimals(2);
        ASSERT_DOUBLE_EQ(input.getElements()[0]->getSpinBox()->value(), 10.0);
        ASSERT_DOUBLE_EQ(input.getElements()[1]->getSpinBox()->value(), 0.13);

        input.setMaximum(100.0);
        input.setDecimals(3);
        input.setValuebyIndex(50.0, 0);
        input.setValuebyIndex(0.126, 1);
        EXPECT_DOUBLE_EQ(input.getElements()[0]->getSpinBox()->value(), 50.0);
        EXPECT_DOUBLE_EQ(input.getElements()[1]->getSpinBox()->value(), 0.126);
    }

    // Values past the largest float all became one infinity when compared as floats: in a range wider than
    // the floats, a new value there was taken for the one shown and dropped.
    TEST_F(VectorInputTest, ValuesBeyondTheFloatsAreToldApart)
    {
        const double largest = std::numeric_limits<float>::max();
        const std::pair<double, double> cases[] = { { 1e40, 2e40 }, { -1e40, -2e40 }, { 1e300, 1e39 }, { largest, 1e39 }, { 1e39, largest } };
        for (const auto& [first, second] : cases)
        {
            SCOPED_TRACE(testing::Message() << first << " then " << second);
            VectorInput input(nullptr, 2);
            input.setMaximum(std::numeric_limits<double>::max());
            input.setMinimum(std::numeric_limits<double>::lowest());
            VectorElement* element = input.getElements()[0];
            input.setValuebyIndex(first, 0);
            ASSERT_EQ(element->getSpinBox()->value(), first);
            QSignalSpy changed(element, &VectorElement::valueChanged);
            input.setValuebyIndex(second, 0);
            EXPECT_EQ(element->getSpinBox()->value(), second);
            EXPECT_EQ(element->getValue(), second);
            EXPECT_EQ(changed.count(), 1);
        }
    }

    // An element kept the value it was given while its box clamped it: a value that is no number read back as such
    // and was announced over a box showing the maximum, and a value beyond the range, given again once the range
    // allowed it, was taken as no change, so the box went on showing the clamp.
    TEST_F(VectorInputTest, AnElementHoldsAndAnnouncesWhatItsBoxClampsAValueTo)
    {
        const double values[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(), 50.0,
            -50.0 };
        for (double value : values)
        {
            SCOPED_TRACE(value);
            VectorInput input(nullptr, 2);
            input.setMaximum(10.0);
            input.setMinimum(-10.0);
            VectorElement* element = input.getElements()[0];
            QSignalSpy changed(element, &VectorElement::valueChanged);
            input.setValuebyIndex(value, 0);
            const double shown = element->getSpinBox()->value();
            EXPECT_TRUE(shown >= -10.0 && shown <= 10.0) << shown;
            EXPECT_EQ(element->getValue(), shown);
            EXPECT_EQ(changed.count(), 1);
            EXPECT_EQ(changed.isEmpty() ? 0.0 : changed.front().front().toDouble(), shown);

            input.setMaximum(100.0);
            input.setMinimum(-100.0);
            input.setValuebyIndex(std::isnan(value) ? 50.0 : std::clamp(value, -100.0, 100.0), 0);
            EXPECT_EQ(element->getSpinBox()->value(), element->getValue());
            EXPECT_EQ(element->getValue(), std::isnan(value) ? 50.0 : std::clamp(value, -100.0, 100.0));
        }
    }

    TEST_F(VectorInputTest, PolishedLabelsSitInsideTheBoxAndTheEditFieldMakesRoom)
    {
        VectorElement::initStaticVars(16);
        VectorElement element;
        element.setLabel("X");
        QProxyStyle style("Fusion");
        ASSERT_TRUE(VectorElement::polish(&style, &element, VqQtComponents::SpinBox::Config{}));
        EXPECT_EQ(element.labelWidget()->parentWidget(), element.getSpinBox());
        EXPECT_EQ(element.labelWidget()->size(), QSize(20, 20));

        QStyleOptionSpinBox option;
        option.initFrom(element.getSpinBox());
        option.rect = QRect(0, 0, 80, 22);
        const QRect plain = VqQtComponents::SpinBox::editFieldRect(&style, &option, element.getSpinBox(), {});
        const QRect shifted = VectorElement::editFieldRect(&style, &option, element.getSpinBox(), {});
        EXPECT_EQ(shifted.left(), plain.left() + 16);
        EXPECT_EQ(shifted.right(), plain.right());
        QStyleOption notSpin;
        EXPECT_FALSE(VectorElement::editFieldRect(&style, reinterpret_cast<QStyleOptionComplex*>(&notSpin), nullptr, {}).isValid());

        ASSERT_TRUE(VectorElement::unpolish(&style, &element, {}));
        EXPECT_EQ(element.labelWidget()->parentWidget(), &element);
        QWidget other;
        EXPECT_FALSE(VectorElement::polish(&style, &other, {}));
    }
} // namespace
