#include <VqQtComponents/Components/Widgets/StyledLineEdit.h>
#include <VqQtComponents/Components/Widgets/StyledSpinBox.h>

#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <QApplication>
#include <QCursor>
#include <QIntValidator>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace
{
    using VqQtComponents::StyledDoubleSpinBox;
    using VqQtComponents::StyledLineEdit;
    using VqQtComponents::StyledSpinBox;

    class StyledLineEditTest : public VqTest::EditorTest
    {
    };

    TEST_F(StyledLineEditTest, FlavorFollowsTheValidator)
    {
        StyledLineEdit edit;
        QSignalSpy flavor(&edit, &StyledLineEdit::flavorChanged);
        edit.setText("anything");
        EXPECT_EQ(edit.flavor(), StyledLineEdit::Plain);
        EXPECT_EQ(flavor.count(), 0);

        edit.setValidator(new QIntValidator(10, 99, &edit));
        struct Case
        {
            QString text;
            StyledLineEdit::Flavor flavor;
        };
        const Case cases[] = { { "42", StyledLineEdit::Valid }, { "4", StyledLineEdit::Invalid }, { "", StyledLineEdit::Invalid } };
        for (const Case& c : cases)
        {
            edit.setText(c.text);
            EXPECT_EQ(edit.flavor(), c.flavor) << c.text.toStdString();
        }
        // A validator that accepts empty input leaves an emptied field plain.
        edit.setValidator(new QRegularExpressionValidator(QRegularExpression("[a-z]*"), &edit));
        edit.setText("abc");
        EXPECT_EQ(edit.flavor(), StyledLineEdit::Valid);
        edit.setText("");
        EXPECT_EQ(edit.flavor(), StyledLineEdit::Plain);
        edit.setFlavor(StyledLineEdit::Question);
        EXPECT_EQ(edit.property("flavor").toInt(), int(StyledLineEdit::Question));
    }

    TEST_F(StyledLineEditTest, AListenerMayDeleteTheFieldWhenItLosesTheFocus)
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        QPointer<StyledLineEdit> edit = new StyledLineEdit(&window);
        auto* other = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        ASSERT_TRUE(VqTest::ShowActive(window));
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_TRUE(edit->hasFocus());
        int heard = 0;
        QObject::connect(edit, &StyledLineEdit::onFocusOut, [&heard, edit]() {
            ++heard;
            delete edit.data();
        });
        // The click goes to the other field, which outlives the deleted one.
        QTest::mouseClick(other, Qt::LeftButton);
        EXPECT_EQ(heard, 1);
        EXPECT_TRUE(edit.isNull());
        EXPECT_TRUE(other->hasFocus());
    }

    class StyledSpinBoxTest : public VqTest::EditorTest
    {
    protected:
        //! A box at (10, 10) in a window of 400 by 200, with room for its popup on the right.
        static StyledDoubleSpinBox* BoxIn(QWidget& window, int decimals, double minimum, double maximum)
        {
            window.resize(400, 200);
            auto* box = new StyledDoubleSpinBox(&window);
            box->setDecimals(decimals);
            box->setRange(minimum, maximum);
            box->setGeometry(10, 10, 80, 24);
            return box;
        }
    };

    TEST_F(StyledSpinBoxTest, ValuesShowFewDecimalsUntilFocused)
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* box = new StyledDoubleSpinBox(&window);
        auto* other = new QLineEdit(&window);
        layout->addWidget(box);
        layout->addWidget(other);
        box->setRange(-1e7, 1e7);
        EXPECT_EQ(box->property("class").toString(), "SliderSpinBox");
        EXPECT_EQ(box->buttonSymbols(), QAbstractSpinBox::NoButtons);
        struct Case
        {
            double value;
            QString unfocused;
            QString focused;
        };
        const Case cases[] = { { 1.5, "1.5", "1.5" }, { 2.0, "2.0", "2.0" }, { 1.23456, "1.235", "1.23456" } };
        for (const Case& c : cases)
        {
            EXPECT_EQ(box->StringValue(c.value, true), c.unfocused);
            EXPECT_EQ(box->StringValue(c.value, false), c.focused);
        }
        box->setValue(1.23456);
        EXPECT_EQ(box->toolTip(), "1.23456");
        EXPECT_EQ(box->textFromValue(1.23456), "1.235");

        QLocale grouped(QLocale::English);
        box->setLocale(grouped);
        EXPECT_EQ(box->StringValue(12345.5, true), "12345.5");
        box->setGroupSeparatorShown(true);
        EXPECT_EQ(box->StringValue(12345.5, true), "12,345.5");
    }

    TEST_F(StyledSpinBoxTest, ThePopupFollowsFocusAndMapsTheRange)
    {
        QWidget window;
        auto* box = BoxIn(window, 2, 0.0, 10.0);
        auto* other = new QLineEdit(&window);
        other->setGeometry(10, 100, 80, 24);
        other->setFocus();
        ASSERT_TRUE(VqTest::ShowActive(window));
        ASSERT_NE(box->slider(), nullptr);
        EXPECT_EQ(box->slider()->maximum(), 1000);
        EXPECT_FALSE(box->slider()->isVisible());

        box->setFocus();
        EXPECT_TRUE(box->slider()->isVisible());
        EXPECT_TRUE(box->property("SliderSpinBoxFocused").toBool());
        EXPECT_EQ(box->slider()->geometry(), QRect(box->mapToGlobal(QPoint(0, box->height())), QSize(192, 35)));

        // The popup takes the keyboard focus as its window becomes active.
        ASSERT_TRUE(VqTest::ShowActive(*box->slider()));
        EXPECT_TRUE(box->slider()->isVisible());

        box->slider()->setValue(500);
        EXPECT_DOUBLE_EQ(box->value(), 5.0);
        EXPECT_EQ(box->slider()->value(), 500);
        box->setValue(2.5);
        EXPECT_EQ(box->slider()->value(), 250);

        // A click into another field of the window: the window and that field take the focus,
        // and the release anywhere outside the popup and the spin box closes the popup.
        const QPoint elsewhere = other->mapToGlobal(QPoint(5, 5));
        QCursor::setPos(elsewhere);
        window.activateWindow();
        other->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(elsewhere), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(other, &release);
        EXPECT_FALSE(box->slider()->isVisible());
        EXPECT_FALSE(box->property("SliderSpinBoxFocused").toBool());

        StyledDoubleSpinBox still(&window);
        still.setSingleStep(0.0);
        still.show();
        still.displaySlider();
        EXPECT_EQ(still.slider(), nullptr);
    }

    TEST_F(StyledSpinBoxTest, AFocusedBoxWithItsPopupCanBeDeleted)
    {
        // Deleting a focused widget hands its focus on, which sends it a last focus-out.
        QWidget window;
        window.resize(300, 200);
        auto* other = new QLineEdit(&window);
        other->setGeometry(10, 100, 80, 24);
        QPointer<StyledDoubleSpinBox> box = new StyledDoubleSpinBox(&window);
        box->setGeometry(10, 10, 80, 24);
        ASSERT_TRUE(VqTest::ShowActive(window));
        box->setFocus();
        ASSERT_TRUE(box->hasFocus());
        ASSERT_NE(box->slider(), nullptr);
        ASSERT_TRUE(box->slider()->isVisible());
        delete box.data();
        EXPECT_TRUE(box.isNull());
        other->setFocus();
        EXPECT_TRUE(other->hasFocus());
    }

    TEST_F(StyledSpinBoxTest, APopupShownBeforeTheStepBecameZeroStillCloses)
    {
        QWidget window;
        window.resize(300, 200);
        auto* box = new StyledDoubleSpinBox(&window);
        box->setGeometry(10, 10, 80, 24);
        auto* other = new QLineEdit(&window);
        other->setGeometry(10, 100, 80, 24);
        ASSERT_TRUE(VqTest::ShowActive(window));
        box->setFocus();
        ASSERT_TRUE(box->slider()->isVisible());

        // The box is set up anew while its popup is up: no slider from now on, and the one shown goes.
        box->setSingleStep(0.0);
        const QPoint elsewhere = other->mapToGlobal(QPoint(5, 5));
        QCursor::setPos(elsewhere);
        other->setFocus(Qt::MouseFocusReason);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(elsewhere), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(other, &release);
        EXPECT_FALSE(box->slider()->isVisible());
        EXPECT_FALSE(box->property("SliderSpinBoxFocused").toBool());
        box->setFocus();
        EXPECT_FALSE(box->slider()->isVisible());
    }

    TEST_F(StyledSpinBoxTest, APopupHiddenWhileItsHandleWasHeldStillClosesOnTheNextClickOutside)
    {
        QWidget window;
        window.resize(300, 200);
        auto* box = new StyledDoubleSpinBox(&window);
        box->setGeometry(10, 10, 80, 24);
        auto* other = new QLineEdit(&window);
        other->setGeometry(10, 100, 80, 24);
        ASSERT_TRUE(VqTest::ShowActive(window));
        box->setFocus();
        ASSERT_TRUE(box->slider()->isVisible());

        // The handle is grabbed, and the popup goes before the button comes up (the focus taken away by
        // a dialog): the release reaches no slider, which never reports it.
        const QPoint elsewhere = other->mapToGlobal(QPoint(5, 5));
        QCursor::setPos(elsewhere);
        Q_EMIT box->slider()->sliderPressed();
        other->setFocus(Qt::OtherFocusReason);
        box->hideSlider();
        ASSERT_FALSE(box->slider()->isVisible());
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(elsewhere), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(other, &release);

        // Shown again, the popup closes on a click outside as always.
        // The window is active again once the application has taken note of it.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&window] { return QApplication::activeWindow() == &window; }));
        box->setFocus();
        ASSERT_TRUE(box->slider()->isVisible());
        other->setFocus(Qt::MouseFocusReason);
        QApplication::sendEvent(other, &release);
        EXPECT_FALSE(box->slider()->isVisible());
        EXPECT_FALSE(box->property("SliderSpinBoxFocused").toBool());
    }

    TEST_F(StyledSpinBoxTest, NarrowRoomRightAlignsThePopupAndCustomRangesClamp)
    {
        QWidget window;
        window.resize(300, 200);
        auto* box = new StyledDoubleSpinBox(&window);
        box->setDecimals(1);
        box->setRange(-100.0, 100.0);
        box->SetCustomSliderRange(0.0, 10.0);
        box->setGeometry(240, 10, 50, 24);
        ASSERT_TRUE(VqTest::ShowActive(window));
        box->setFocus();
        const QRect popup = box->slider()->geometry();
        EXPECT_EQ(popup.right(), box->mapToGlobal(QPoint(box->width() - 1, 0)).x());
        EXPECT_TRUE(box->slider()->styleSheet().contains("styledspinbox-bg-right.svg"));

        // A range of 10 with one decimal: a slider of 10^(1 + 1) steps.
        EXPECT_EQ(box->slider()->maximum(), 100);
        box->setValue(50.0);
        EXPECT_EQ(box->slider()->value(), box->slider()->maximum());
        // Beyond the end the slider stays there, and the next drag still writes the value.
        box->slider()->setValue(50);
        EXPECT_DOUBLE_EQ(box->value(), 5.0);

        // So far beyond that no int holds the slider position: the slider still goes to the nearer end.
        box->setRange(-1e12, 1e12);
        for (const double value : { 1e12, -1e12, 1e12 })
        {
            box->setValue(value);
            EXPECT_EQ(box->slider()->value(), value > 0 ? box->slider()->maximum() : box->slider()->minimum()) << value;
        }
    }

    TEST_F(StyledSpinBoxTest, ASliderDragTheBoxCannotFollowLeavesTheNextValueToMoveTheSlider)
    {
        // A slider range wider than the box's own: the box clamps what the slider asks for, and a drag
        // whose value the box already holds changes nothing there.
        QWidget window;
        auto* box = BoxIn(window, 1, 0.0, 5.0);
        box->SetCustomSliderRange(0.0, 10.0);
        ASSERT_TRUE(VqTest::ShowActive(window));
        ASSERT_NE(box->slider(), nullptr);
        ASSERT_EQ(box->slider()->maximum(), 100);
        for (const int position : { 80, 90 })
        {
            box->slider()->setValue(position);
            EXPECT_DOUBLE_EQ(box->value(), 5.0) << position;
        }
        box->setValue(2.0);
        EXPECT_EQ(box->slider()->value(), 20);
        box->slider()->setValue(30);
        EXPECT_DOUBLE_EQ(box->value(), 3.0);
    }

    TEST_F(StyledSpinBoxTest, IntegerBoxesTruncateAndRefuseFractions)
    {
        StyledSpinBox box;
        box.setRange(-10, 10);
        QSignalSpy changed(&box, &StyledSpinBox::valueChanged);
        box.setValue(7);
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.at(0).at(0).toInt(), 7);
        EXPECT_EQ(box.value(), 7);
        EXPECT_EQ(box.maximum(), 10);
        QLineEdit* edit = box.findChild<QLineEdit*>();
        QString fraction = "2.5";
        int position = 3;
        EXPECT_NE(edit->validator()->validate(fraction, position), QValidator::Acceptable);
        QString whole = "-3";
        position = 2;
        EXPECT_EQ(edit->validator()->validate(whole, position), QValidator::Acceptable);
    }
} // namespace

namespace
{
    TEST_F(StyledSpinBoxTest, TypingAcceptsEveryValueTheRangeHoldsAfterCrossedBounds)
    {
        // A bound set beyond the other one moves that one too; what can be typed follows the range the box has.
        struct Case
        {
            const char* name;
            std::function<void(StyledSpinBox&)> apply;
            int minimum;
            int maximum;
        };
        const Case cases[] = {
            { "maximum below the minimum", [](StyledSpinBox& box) { box.setMinimum(10); box.setMaximum(5); }, 5, 5 },
            { "then a wider maximum", [](StyledSpinBox& box) { box.setMinimum(10); box.setMaximum(5); box.setMaximum(100); }, 5, 100 },
            { "minimum above the maximum", [](StyledSpinBox& box) { box.setMaximum(20); box.setMinimum(300); box.setMinimum(-4); }, -4, 300 },
            { "reversed range", [](StyledSpinBox& box) { box.setRange(5, 1); }, 5, 5 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            StyledSpinBox box;
            c.apply(box);
            ASSERT_EQ(box.minimum(), c.minimum);
            ASSERT_EQ(box.maximum(), c.maximum);
            QLineEdit* edit = box.findChild<QLineEdit*>();
            for (int bound : { c.minimum, c.maximum })
            {
                QString text = QString::number(bound);
                int position = text.size();
                EXPECT_EQ(edit->validator()->validate(text, position), QValidator::Acceptable) << bound;
            }
        }

        // Typed as a person does: the top of the range, raised by the minimum, is taken whole.
        StyledSpinBox box;
        box.setMaximum(20);
        box.setMinimum(300);
        box.setMinimum(-4);
        ASSERT_TRUE(VqTest::ShowActive(box));
        VqTest::TypeAndCommit(box, "250");
        EXPECT_EQ(box.value(), 250);
    }
} // namespace
