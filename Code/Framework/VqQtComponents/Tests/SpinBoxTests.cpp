/*
 * Drives an integer and a real-valued spin box with synthesised mouse, wheel, key, hover and
 * context-menu events, then checks the value, the text, the dynamic properties and the signals
 * that follow. Most tests share one fixture: a shown window with both boxes and a line edit, where
 * the line edit starts with the focus and takes it back whenever a test needs a box to lose it. A
 * recurring theme is the gesture, a run of input bracketed by valueChangeBegan and
 * valueChangeEnded, whose ends are counted with signal spies. Tests in which a listener deletes
 * the box hold it in a QPointer, since the box goes while its own event or signal is still being
 * handled.
 */
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/SpinBox.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/TempFolder.h>
#include <Editor/EditorTestHost.h>
#include <Editor/InstalledStyleManager.h>
#include <Editor/ShowWidget.h>
#include <Editor/WaitForEvents.h>

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
    using VqQtComponents::DoubleSpinBox;
    using VqQtComponents::SpinBox;
    using VqQtComponents::Style;

    // Two spin boxes in a shown window under the library's style.
    class SpinBoxTest : public VqTest::EditorTest
    {
    protected:
        // Builds the scene that the tests start from: both boxes unfocused, the whole number
        // between 0 and 1000, and the window shown and active so that focus changes take effect.
        // Tests rely on those bounds, for instance when they set 1000 to have a box that cannot
        // step up.
        SpinBoxTest()
        {
            window.setStyle(&style);
            auto* layout = new QHBoxLayout(&window);
            box = new SpinBox(&window);
            real = new DoubleSpinBox(&window);
            other = new QLineEdit(&window);
            // QWidget::setStyle does not reach child widgets, so the window's style has to be
            // given to each child as well.
            for (QWidget* w : std::initializer_list<QWidget*>{ box, real, other })
            {
                w->setStyle(&style);
                layout->addWidget(w);
            }
            box->setRange(0, 1000);
            box->setFixedWidth(120);
            // A fatal assertion returns from its function, which googletest does not allow in a
            // constructor, so a failure here is only recorded and the test body still runs.
            EXPECT_TRUE(VqTest::ShowActive(window));
            // With the focus on the line edit, a later setFocus on a box is a real focus change
            // and runs the code that reacts to one.
            other->setFocus();
        }
        // setStyle does not take ownership, and the widgets hold a pointer to a member of this
        // fixture. They are detached here, while the style and the widgets are all still alive.
        ~SpinBoxTest() override
        {
            for (QWidget* w : std::initializer_list<QWidget*>{ box, real, other, &window })
            {
                w->setStyle(nullptr);
            }
        }
        // The text of a spin box lives in a QLineEdit child, which is what the user sees and types
        // into. Tests read it separately from value(), because the two differ while an edit is not
        // yet committed or a suffix is shown.
        QLineEdit* textOf(QAbstractSpinBox* spin) { return spin->findChild<QLineEdit*>(); }
        // Sends one move with the left button reported as held. The x is in the target's own
        // coordinates and y stays at 10, so the difference between two calls is a purely
        // horizontal distance. The real pointer does not move; only the event carries the
        // position.
        void move(QWidget* target, int x, Qt::KeyboardModifiers modifiers = {})
        {
            QMouseEvent event(QEvent::MouseMove, QPointF(x, 10), target->mapToGlobal(QPoint(x, 10)), Qt::NoButton,
                              Qt::LeftButton, modifiers);
            QCoreApplication::sendEvent(target, &event);
        }
        // Sends one turn of a plain mouse wheel, without a scroll phase. Qt counts the angle in
        // eighths of a degree, so a delta of 120 is 15 degrees, one notch of a common wheel; a
        // positive delta steps up and a negative one down.
        void wheel(QWidget* target, int delta)
        {
            QWheelEvent event(QPointF(10, 10), target->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(target, &event);
        }

        //! Where the style puts a part of the box: a step button or the edit field.
        static QRect part(QAbstractSpinBox* spin, QStyle::SubControl control)
        {
            // QAbstractSpinBox::initStyleOption is protected, so the option is filled in by hand.
            // The frame and the button symbols are copied from the box because the style's
            // rectangles can depend on them.
            QStyleOptionSpinBox option;
            option.initFrom(spin);
            option.frame = spin->hasFrame();
            option.buttonSymbols = spin->buttonSymbols();
            option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
            return spin->style()->subControlRect(QStyle::CC_SpinBox, &option, control, spin);
        }
        // The centre of a step button in the box's coordinates. Asking the style for it keeps
        // presses and hovers on the button whatever the box's size.
        static QPoint arrow(QAbstractSpinBox* spin, QStyle::SubControl control) { return part(spin, control).center(); }
        // Sends a single press or release, where QTest::keyClick sends both and goes through the
        // shortcut handling first. The event carries no text, so a digit sent this way reaches the
        // box as a key without putting a character into the field.
        static void key(QWidget* target, QEvent::Type type, int code, bool autoRepeat = false)
        {
            QKeyEvent event(type, code, Qt::NoModifier, QString(), autoRepeat);
            QCoreApplication::sendEvent(target, &event);
        }
        //! The names of the gesture's dynamic properties (which the style sheets select on) that are set.
        static QStringList gestureFlags(QAbstractSpinBox* spin)
        {
            // The result follows the order of the list below, so tests can compare it with a
            // literal list. A property that was never set gives an invalid QVariant, which reads
            // as false and counts as not set.
            QStringList set;
            for (const char* name : { "SpinBoxDragging", "SpinBoxUpButtonPressed", "SpinBoxDownButtonPressed", "SpinBoxValueIncreasing",
                                      "SpinBoxValueDecreasing" })
            {
                if (spin->property(name).toBool())
                {
                    set << QString::fromLatin1(name);
                }
            }
            return set;
        }
        // Writes both direction flags directly, so that a test can begin without a direction left
        // over from an earlier step.
        static void setDirection(QAbstractSpinBox* spin, bool increasing, bool decreasing)
        {
            spin->setProperty("SpinBoxValueIncreasing", increasing);
            spin->setProperty("SpinBoxValueDecreasing", decreasing);
        }

        // Declared before the window and therefore destroyed after it: a widget that a test adds
        // to the window and leaves there, such as a plain QSpinBox, still has a live style when
        // the window deletes it.
        Style style{ QStyleFactory::create(QStringLiteral("Fusion")) };
        // Parent of the three widgets below and so their owner; the pointers are never deleted by
        // hand.
        QWidget window;
        SpinBox* box = nullptr;
        DoubleSpinBox* real = nullptr;
        QLineEdit* other = nullptr;
    };

    // The same value is read twice, first without and then with the focus, because the field
    // formats it differently in each state.
    TEST_F(SpinBoxTest, RealValuesShowTheirDecimalsByFocusAndOptions)
    {
        struct Case
        {
            double value;
            int options;
            const char* unfocused;
            const char* focused;
        };
        // In these rows an idle field shows at most three decimals but at least one: 0.1234567
        // reads 0.123 and 3.0 keeps its zero. The focus brings out the further digits, 0.1234567
        // in full, and with option value 1 it drops the bare zero, so 3.0 reads 3.
        const Case cases[] = {
            { 3.0, 0, "3.0", "3.0" },           { 3.0, 1, "3.0", "3" },
            { 0.1234567, 0, "0.123", "0.1234567" }, { 0.1, 0, "0.1", "0.1" },
            { 12345.5, 0, "12345.5", "12345.5" },
        };
        // The range has to hold the largest row, 12345.5, since a value outside it would be
        // clamped before it is shown.
        real->setRange(0, 100000);
        for (const Case& c : cases)
        {
            real->setOptions(DoubleSpinBox::Options(c.options));
            real->setValue(c.value);
            // From the second row on the box still has the focus of the row before, so it must
            // lose it before the idle text can be read.
            other->setFocus();
            EXPECT_EQ(textOf(real)->text(), QString::fromLatin1(c.unfocused)) << c.value << " " << c.options;
            real->setFocus();
            EXPECT_EQ(textOf(real)->text(), QString::fromLatin1(c.focused)) << c.value << " " << c.options;
        }
    }

    TEST_F(SpinBoxTest, ABoxAsksForTheRoomOfTheTextItShowsNotOfItsRange)
    {
        // A reflected float's range, for which Qt asks room for an 18-digit text.
        real->setRange(-3.4e38, 3.4e38);
        real->setValue(1.0);
        // The qualified call runs Qt's own hint, which allows for the texts at the ends of the
        // range, and gives the width to compare with.
        const int forRange = real->QDoubleSpinBox::sizeHint().width();
        EXPECT_LT(real->sizeHint().width(), forRange - 60);
        // The lower bound matters as much as the upper one: a hint that is small but narrower than
        // the drawn text would cut the number.
        EXPECT_GE(real->sizeHint().width(), real->fontMetrics().horizontalAdvance(textOf(real)->text()));
        const int small = real->sizeHint().width();
        real->setValue(12345678.5);
        EXPECT_GT(real->sizeHint().width(), small) << "a longer text asks for more";
        EXPECT_GE(real->sizeHint().width(), real->fontMetrics().horizontalAdvance(textOf(real)->text()));
        EXPECT_EQ(real->minimumSizeHint(), real->sizeHint()) << "it never cuts its number";

        // The lower end of this range is written with 11 characters while the box shows only 7, so
        // the two hints should lie well apart.
        box->setRange(-2000000000, 2000000000);
        box->setValue(7);
        EXPECT_LT(box->sizeHint().width(), box->QSpinBox::sizeHint().width() - 20);
    }

    // The suffix is part of the text only while the field is idle. With value 5 the text goes from
    // "5 cm" to "5" on focus and back to "5 cm" on blur, so the user edits the bare number.
    TEST_F(SpinBoxTest, TheSuffixHidesWhileFocused)
    {
        box->setSuffix(QStringLiteral(" cm"));
        box->setValue(5);
        EXPECT_EQ(textOf(box)->text(), QStringLiteral("5 cm"));
        const int width = box->width();
        box->setFocus();
        EXPECT_EQ(textOf(box)->text(), QStringLiteral("5"));
        EXPECT_EQ(box->width(), width);
        other->setFocus();
        EXPECT_EQ(textOf(box)->text(), QStringLiteral("5 cm"));
    }

    TEST_F(SpinBoxTest, ASuffixGivenWhileFocusedIsTheOneShownAfterwards)
    {
        // A refresh can change a field's unit while the user is in it; leaving must not bring the old unit back.
        for (QAbstractSpinBox* field : std::initializer_list<QAbstractSpinBox*>{ box, real })
        {
            SCOPED_TRACE(field->metaObject()->className());
            // QAbstractSpinBox has no setSuffix, but QSpinBox and QDoubleSpinBox both have a
            // suffix property, so one loop can serve both boxes. The test after this one calls
            // setSuffix on the concrete classes instead.
            field->setProperty("suffix", QStringLiteral(" cm"));
            field->setFocus();
            // The later steps mean nothing unless the field really has the focus, so the test
            // waits for it for up to five seconds and stops if it does not come.
            ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));
            field->setProperty("suffix", QStringLiteral(" m"));
            other->setFocus();
            EXPECT_EQ(field->property("suffix").toString(), QStringLiteral(" m"));
            EXPECT_TRUE(textOf(field)->text().endsWith(QStringLiteral(" m"))) << textOf(field)->text().toStdString();
        }
    }

    // A refresh that changes or drops the unit while the user types: the edit shows no suffix, the blur shows
    // the one given last, and a dropped one does not come back.
    TEST_F(SpinBoxTest, ASuffixChangedOrRemovedWhileFocusedIsTheOneAfterTheBlur)
    {
        // Entry f must belong to the same box as entry f of the fields below. The setters are
        // wrapped because setSuffix can be called only through the concrete type.
        const std::function<void(const QString&)> setters[] = { [this](const QString& s) { box->setSuffix(s); },
                                                                 [this](const QString& s) { real->setSuffix(s); } };
        QAbstractSpinBox* const fields[] = { box, real };
        for (int f = 0; f < 2; ++f)
        {
            // The empty string stands for a unit that is dropped altogether while the user is in
            // the field.
            for (const QString& given : { QStringLiteral(" m"), QString() })
            {
                QAbstractSpinBox* field = fields[f];
                SCOPED_TRACE(std::string(field->metaObject()->className()) + " '" + given.toStdString() + "'");
                setters[f](QStringLiteral(" cm"));
                field->setFocus();
                ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));
                setters[f](given);
                // Looking for the single letter catches the old " cm" and the new " m" alike;
                // neither may show during the edit.
                EXPECT_FALSE(textOf(field)->text().contains(QLatin1Char('m'))) << textOf(field)->text().toStdString();
                other->setFocus();
                ASSERT_TRUE(QTest::qWaitFor([&] { return !field->hasFocus(); }, 5000));
                EXPECT_EQ(field->property("suffix").toString(), given);
                // True exactly when a new unit was given. A leftover "0 cm" would not be noticed
                // here when the unit was dropped, because it ends in "cm" and not in " m", which
                // is why the next check looks for "cm" itself.
                EXPECT_EQ(textOf(field)->text().endsWith(QStringLiteral(" m")), !given.isEmpty()) << textOf(field)->text().toStdString();
                EXPECT_FALSE(textOf(field)->text().contains(QStringLiteral("cm"))) << textOf(field)->text().toStdString();
            }
        }
    }

    // Opening the menu takes the focus to a popup and closing it gives the focus back, all within
    // one edit. The minimum size read before the edit must be the one found after it.
    TEST_F(SpinBoxTest, AContextMenuWhileFocusedLeavesTheMinimumSizeAsItWas)
    {
        for (QAbstractSpinBox* field : std::initializer_list<QAbstractSpinBox*>{ box, real })
        {
            SCOPED_TRACE(field->metaObject()->className());
            field->setProperty("suffix", QStringLiteral(" mm"));
            const QSize minimum = field->minimumSize();
            field->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));
            QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(2, 2), field->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(field, &menuEvent);
            // The event returns with the menu still open, so it is found as the active popup. The
            // QPointer becomes null when the menu is deleted, which is what the wait after close()
            // looks for.
            QPointer<QWidget> menu = QApplication::activePopupWidget();
            ASSERT_TRUE(menu);
            menu->close();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !menu; }, 5000));
            // The field gets its focus back only in an active window, and the blur further down
            // needs a field that has it.
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));
            other->setFocus();
            EXPECT_EQ(field->property("suffix").toString(), QStringLiteral(" mm"));
            EXPECT_EQ(field->minimumSize(), minimum) << "the size pinned while the suffix was away stays for good";
        }
    }

    TEST_F(SpinBoxTest, AnIdleFieldDrawsItsSuffixInGreyAfterTheNumber)
    {
        // Blue text makes the number's pixels distinguishable from the grey suffix by colour
        // alone, so the picture can be judged without knowing the font or where each glyph falls.
        QLineEdit* field = textOf(box);
        QPalette palette = field->palette();
        palette.setColor(QPalette::Text, QColor(0, 0, 255));
        field->setPalette(palette);
        // Columns of text pixels in the number's colour and in the suffix's grey.
        const auto columns = [field]() {
            const QImage image = field->grab().toImage();
            // The starting values mean "none found": -1 lies left of every column and the image
            // width lies right of every column. Since blue < grey would then hold with no grey at
            // all, the callers also check the number of grey pixels and that blue was found.
            int lastBlue = -1;
            int firstGrey = image.width();
            int greys = 0;
            for (int y = 0; y < image.height(); ++y)
            {
                for (int x = 0; x < image.width(); ++x)
                {
                    const QColor c = image.pixelColor(x, y);
                    // Requires blue to lead both other channels by more than 100. Pure (0, 0, 255)
                    // and a half-blended edge such as (128, 128, 255) count, while a pale edge
                    // such as (200, 200, 255) does not. That pale pixel is not grey either, as its
                    // channels differ by 55.
                    if (c.blue() > c.red() + 100 && c.blue() > c.green() + 100)
                    {
                        lastBlue = qMax(lastBlue, x);
                    }
                    else if (qAbs(c.red() - c.green()) < 12 && qAbs(c.green() - c.blue()) < 12 && c.value() < 180)
                    {
                        // Grey here means channels within 12 of each other and a brightness below
                        // 180, so (128, 128, 128) counts and a light background such as (240, 240,
                        // 240) does not.
                        firstGrey = qMin(firstGrey, x);
                        ++greys;
                    }
                }
            }
            return std::make_tuple(lastBlue, firstGrey, greys);
        };

        // Without a suffix there must be no grey at all. This first picture shows that the grey
        // counted in the second one comes from the suffix and not from the frame or the
        // background.
        box->setValue(88);
        const auto [plainBlue, plainGrey, plainGreys] = columns();
        EXPECT_GE(plainBlue, 0);
        EXPECT_EQ(plainGreys, 0) << "without a suffix the whole text has the palette's colour";

        box->setSuffix(QStringLiteral(" mm"));
        const auto [blue, grey, greys] = columns();
        ASSERT_GE(blue, 0);
        EXPECT_GT(greys, 10);
        // Compares the rightmost blue column with the leftmost grey one, so it holds only if no
        // part of the number lies in or beyond the suffix.
        EXPECT_LT(blue, grey) << "the number stays in the text colour, the suffix after it is grey";
        EXPECT_EQ(field->text(), QStringLiteral("88 mm")) << "painting leaves the text as it was";
    }

    // A field with no edit of its own passes undo on through globalUndoTriggered; once the user
    // has typed, undo stays in the field.
    TEST_F(SpinBoxTest, UndoGoesToTheApplicationUntilTheFieldHasItsOwn)
    {
        QSignalSpy globalUndo(box, &SpinBox::globalUndoTriggered);
        box->setValue(5);
        box->setFocus();
        // Setting the value from code leaves nothing for the line edit to undo, so the key is
        // passed on: the signal count rises to one and the text stays 5.
        QTest::keyClick(textOf(box), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(globalUndo.count(), 1);
        EXPECT_EQ(textOf(box)->text(), QStringLiteral("5"));
        // Typing over the selected text gives the field an edit of its own. The next undo takes 7
        // back to 5 and the signal count stays at one.
        textOf(box)->selectAll();
        QTest::keyClicks(textOf(box), QStringLiteral("7"));
        QTest::keyClick(textOf(box), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(globalUndo.count(), 1);
        EXPECT_EQ(textOf(box)->text(), QStringLiteral("5"));
    }

    TEST_F(SpinBoxTest, DraggingStepsOncePerMoveBeyondTheDistance)
    {
        box->setValue(100);
        QSignalSpy began(box, &SpinBox::valueChangeBegan);
        QSignalSpy ended(box, &SpinBox::valueChangeEnded);
        // The press at x = 20 is the point from which the first distance is measured.
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(20, 10));
        EXPECT_TRUE(box->property("SpinBoxDragging").toBool());
        struct Step
        {
            int x;
            Qt::KeyboardModifiers modifiers;
            int value;
        };
        // The distance and direction are taken from the previous step and not from the press: x =
        // 70 lies 50 pixels right of the press, yet it steps down because it is 22 pixels left of
        // 92. How far a single move goes does not matter, as 50 pixels give one step just like 11.
        const Step steps[] = {
            { 30, {}, 100 },                   // 10 pixels: not beyond the distance
            { 31, {}, 101 },                   // 11 pixels: one step
            { 81, {}, 102 },                   // 50 pixels in one move: still one step
            { 92, Qt::ShiftModifier, 112 },    // with Shift: ten
            { 70, {}, 111 },                   // back to the left
        };
        for (const Step& s : steps)
        {
            move(box, s.x, s.modifiers);
            EXPECT_EQ(box->value(), s.value) << s.x;
        }
        // The direction flag follows the latest step, here the one from 112 down to 111, and is
        // read before the release.
        EXPECT_TRUE(box->property("SpinBoxValueDecreasing").toBool());
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(70, 10));
        EXPECT_FALSE(box->property("SpinBoxDragging").toBool());
        // Five moves and four changes of the value still make one gesture, opened by the press and
        // closed by the release.
        EXPECT_EQ(began.count(), 1);
        EXPECT_EQ(ended.count(), 1);
    }

    // Hiding and disabling each stop the box from seeing its release. The gesture has to be closed
    // at that moment, with its flags cleared and the mouse let go.
    TEST_F(SpinBoxTest, ADragCutShortByItsBoxHidingOrTurningOffEndsThereAndOtherBoxesStillDrag)
    {
        // The release then goes nowhere near the box: a panel switched, a mode that disables its fields.
        // The gesture ends as a release would, and the next drag elsewhere is a gesture of its own.
        struct Case
        {
            const char* name;
            std::function<void(SpinBox*)> cut;
            std::function<void(SpinBox*)> undo;
        };
        const Case cases[] = {
            { "hidden", [](SpinBox* b) { b->hide(); }, [](SpinBox* b) { b->show(); } },
            { "disabled", [](SpinBox* b) { b->setEnabled(false); }, [](SpinBox* b) { b->setEnabled(true); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            box->setValue(100);
            QSignalSpy ended(box, &SpinBox::valueChangeEnded);
            QTest::mousePress(box, Qt::LeftButton, {}, QPoint(20, 10));
            // 20 pixels are enough for a step, so the drag has already changed the value when it
            // is cut.
            move(box, 40);
            c.cut(box);
            EXPECT_EQ(ended.count(), 1) << "the cut drag never ended";
            EXPECT_TRUE(gestureFlags(box).isEmpty()) << gestureFlags(box).join(' ').toStdString();
            // A grab left behind would keep sending mouse events to the box that is hidden or
            // disabled.
            EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

            // No release has been sent to the first box. The second box must still open and close
            // a gesture of its own from one press and one release, even with no move between them.
            QSignalSpy realBegan(real, &DoubleSpinBox::valueChangeBegan);
            QSignalSpy realEnded(real, &DoubleSpinBox::valueChangeEnded);
            QTest::mousePress(real, Qt::LeftButton, {}, QPoint(20, 10));
            QTest::mouseRelease(real, Qt::LeftButton, {}, QPoint(20, 10));
            EXPECT_EQ(realBegan.count(), 1);
            EXPECT_EQ(realEnded.count(), 1);
            c.undo(box);
            // Showing or enabling the box again must not report the same end a second time.
            EXPECT_EQ(ended.count(), 1);
        }
    }

    // A wheel over an unfocused field leaves the value alone, which lets the user scroll a panel
    // without altering the fields under the pointer.
    TEST_F(SpinBoxTest, TheWheelTurnsOnlyAFocusedFieldAndARunIsOneGesture)
    {
        box->setValue(10);
        wheel(box, 120);
        EXPECT_EQ(box->value(), 10);

        box->setFocus();
        QSignalSpy began(box, &SpinBox::valueChangeBegan);
        QSignalSpy ended(box, &SpinBox::valueChangeEnded);
        // Three notches 50 milliseconds apart take the value from 10 to 13. Each one arrives
        // before the pause that ends a run, so together they open one gesture.
        for (int i = 0; i < 3; ++i)
        {
            wheel(box, 120);
            QTest::qWait(50);
        }
        EXPECT_EQ(box->value(), 13);
        EXPECT_EQ(began.count(), 1);
        EXPECT_EQ(ended.count(), 0);
        // No event ends this run; the end comes by itself once the wheel has been still for long
        // enough, so the test has to keep the event loop going.
        ASSERT_TRUE(VqTest::WaitForEvents([&] { return ended.count() == 1; }, std::chrono::milliseconds(1000))) << ended.count();
    }

    TEST_F(SpinBoxTest, AListenerMayDeleteTheBoxWhenAWheelPauseEndsItsGesture)
    {
        // As an editor that rebuilds its rows once an edit ends: the field goes inside its own signal.
        VqTest::ScopedFreedMemoryPoison poison;
        // Each entry makes a box whose own valueChangeEnded handler deletes it. The flag is passed
        // by reference because it belongs to the loop below and outlives the box.
        const std::vector<std::pair<const char*, std::function<QAbstractSpinBox*(bool&)>>> boxes{
            { "SpinBox",
              [this](bool& ended)
              {
                  auto* spin = new SpinBox(&window);
                  QObject::connect(spin, &SpinBox::valueChangeEnded, spin, [spin, &ended] { ended = true; delete spin; });
                  return spin;
              } },
            { "DoubleSpinBox",
              [this](bool& ended)
              {
                  auto* spin = new DoubleSpinBox(&window);
                  QObject::connect(spin, &DoubleSpinBox::valueChangeEnded, spin, [spin, &ended] { ended = true; delete spin; });
                  return spin;
              } },
        };
        for (const auto& [name, make] : boxes)
        {
            SCOPED_TRACE(name);
            bool ended = false;
            const QPointer<QAbstractSpinBox> doomed = make(ended);
            doomed->setStyle(&style);
            window.layout()->addWidget(doomed);
            doomed->show();
            doomed->setFocus();
            // One notch on the focused box opens the gesture. Its end, and with it the deletion,
            // then comes from the pause timer and not from an event sent by the test.
            wheel(doomed, 120);
            ASSERT_TRUE(VqTest::WaitForEvents([&] { return ended; }, std::chrono::milliseconds(1000)));
            EXPECT_TRUE(doomed.isNull());
            // Gives events still queued a chance to run now that the box is gone, while the
            // round's trace still names the class.
            QCoreApplication::processEvents();
        }
    }

    TEST_F(SpinBoxTest, AListenerMayCloseTheBoxWhenItsFieldReportsAnEditKey)
    {
        // The editor that hears an undo or redo the field passes on may rebuild its rows, closing the box in a question's event
        // loop where the deferred delete is delivered, while the field and the box are still handling the key.
        struct Key
        {
            const char* name;
            QKeySequence::StandardKey key;
            // Each class declares its own signal, so a pointer to member is needed per class even
            // though the names agree.
            void (SpinBox::*spinSignal)();
            void (DoubleSpinBox::*realSignal)();
        };
        const Key keys[] = {
            { "undo", QKeySequence::Undo, &SpinBox::globalUndoTriggered, &DoubleSpinBox::globalUndoTriggered },
            { "redo", QKeySequence::Redo, &SpinBox::globalRedoTriggered, &DoubleSpinBox::globalRedoTriggered },
        };
        // Placed outside both loops so that it covers every box they create and delete.
        VqTest::ScopedFreedMemoryPoison poison;
        for (const Key& k : keys)
        for (const bool real : { false, true })
        {
            SCOPED_TRACE(k.name);
            SCOPED_TRACE(real ? "DoubleSpinBox" : "SpinBox");
            // Within this loop real is the flag that picks the class and hides the fixture's box
            // of that name. The cast gives both branches of the conditional one common type, since
            // the two classes do not convert to each other.
            QAbstractSpinBox* made = real ? static_cast<QAbstractSpinBox*>(new DoubleSpinBox(&window)) : new SpinBox(&window);
            const QPointer<QAbstractSpinBox> doomed = made;
            int heard = 0;
            // Requests the deletion and has deferred deletes delivered at once, so they are
            // processed while the key event is still on the stack.
            const auto close = [&doomed, &heard]
            {
                ++heard;
                doomed->deleteLater();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            };
            if (real)
            {
                // The signal pointers belong to the concrete class, so the base pointer is cast
                // back down; the flag guarantees that the cast matches the object made above.
                QObject::connect(static_cast<DoubleSpinBox*>(made), k.realSignal, close);
            }
            else
            {
                QObject::connect(static_cast<SpinBox*>(made), k.spinSignal, close);
            }
            doomed->setStyle(&style);
            window.layout()->addWidget(doomed);
            doomed->show();
            doomed->setFocus();
            // Uses the platform's own binding for the standard key, so the test does not depend on
            // one key combination.
            QTest::keySequence(doomed, QKeySequence(k.key));
            EXPECT_EQ(heard, 1);
            // Closed once the key is handled.
            QCoreApplication::sendPostedEvents();
            EXPECT_TRUE(doomed.isNull());
            // A no-op when the box is gone, as the pointer is then null. If the expectation above
            // failed, it removes the box so that it cannot disturb the next round.
            delete doomed.data();
        }
    }

    // Two boxes share the time line here: the wheel opens a gesture on the first, the focus change
    // ends it, and a key opens one on the second before the first box's pause has run out.
    TEST_F(SpinBoxTest, AWheelPauseEndingAfterTheFocusMovedOnLeavesTheNextBoxsGestureAlone)
    {
        // The wheel run on the first box is ended by its focus leaving; its pause timer still runs out
        // while a gesture on the next box is under way, and must not end that one.
        QSignalSpy boxBegan(box, &SpinBox::valueChangeBegan);
        QSignalSpy boxEnded(box, &SpinBox::valueChangeEnded);
        QSignalSpy realBegan(real, &DoubleSpinBox::valueChangeBegan);
        QSignalSpy realEnded(real, &DoubleSpinBox::valueChangeEnded);
        box->setFocus();
        wheel(box, 120);
        real->setFocus();
        key(real, QEvent::KeyPress, Qt::Key_5);
        // The wait has to outlast the wheel's pause. With a shorter one the counts below would
        // hold without the timer having had a chance to do anything.
        QTest::qWait(250);
        EXPECT_EQ(boxBegan.count(), 1);
        EXPECT_EQ(boxEnded.count(), 1) << "one run, one end";
        EXPECT_EQ(realBegan.count(), 1);
        EXPECT_EQ(realEnded.count(), 0) << "the typing is still going on";
        other->setFocus();
        EXPECT_EQ(realEnded.count(), 1) << "leaving the field ends the typing";
    }

    // The box must return to its value without reporting a change, because the typed 7 never
    // became the value.
    TEST_F(SpinBoxTest, EscapeRevertsAnUncommittedEdit)
    {
        // Without keyboard tracking the typed text becomes the value only when it is committed,
        // which leaves an edit for Escape to revert.
        box->setKeyboardTracking(false);
        box->setValue(42);
        box->setFocus();
        textOf(box)->selectAll();
        QTest::keyClicks(textOf(box), QStringLiteral("7"));
        // Qt 5 overloads valueChanged, so the int version is named. The spy is created after the
        // typing and therefore records only what Escape causes.
        QSignalSpy changed(box, QOverload<int>::of(&QSpinBox::valueChanged));
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_EQ(box->value(), 42);
        EXPECT_EQ(textOf(box)->text(), QStringLiteral("42"));
        EXPECT_EQ(changed.count(), 0);
        // The restored number comes back selected as a whole, so the next typing replaces it.
        EXPECT_EQ(textOf(box)->selectedText(), QStringLiteral("42"));
    }

    // The box clamps what it is given, but kept the given value as its last value and tool tip: a value beyond the
    // range showed one figure in the field and another in the tip, and Escape went back to it. A value that is not
    // finite, which Qt cannot hold (a NaN became the maximum, 1.79769e+308), is shown as itself in field and tip.
    TEST_F(SpinBoxTest, AValueTheBoxClampsIsTheLastValueAndTheTip)
    {
        // NaN compares unequal to itself, so a plain == would reject a correct result. Two zeros
        // of different sign count as the same.
        const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        const double values[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
            1e9, -1e9, -0.0, std::numeric_limits<double>::denorm_min(), 42.5 };
        // With these bounds 1e9 is held as 100 and -1e9 as -100, and those are also the values
        // shown. For NaN and the infinities the box holds some number within the bounds but shows
        // what it was given.
        real->setRange(-100, 100);
        real->setKeyboardTracking(false);
        for (double value : values)
        {
            SCOPED_TRACE(value);
            other->setFocus();
            // Starting each round from 7 makes sure that the field, the tool tip and the last
            // value cannot pass on what the previous round left there.
            real->setValue(7.0);
            real->setValue(value);
            const double held = real->value();
            const double shown = std::isfinite(value) ? held : value;
            // Also fails if the held value is NaN, since both comparisons are then false.
            EXPECT_TRUE(held >= -100 && held <= 100) << held;
            EXPECT_TRUE(same(real->lastValue(), shown)) << real->lastValue();
            // The tool tip has the same full form as a focused field, while the idle field uses
            // the form that stringValue gives with true as its second argument.
            EXPECT_EQ(real->toolTip(), real->stringValue(shown));
            EXPECT_EQ(textOf(real)->text(), real->stringValue(shown, true));

            // Types 3 over the shown text without committing it. Escape must bring back the shown
            // value, so a field given NaN reads as NaN again and not as the number held
            // underneath.
            real->setFocus();
            textOf(real)->selectAll();
            QTest::keyClicks(textOf(real), QStringLiteral("3"));
            QTest::keyClick(real, Qt::Key_Escape);
            EXPECT_EQ(real->value(), held);
            EXPECT_EQ(textOf(real)->text(), real->stringValue(shown));
        }
        // A step moves from the held value (99 from the maximum); one that cannot move (down from the minimum)
        // changes nothing and leaves the value shown.
        struct Step
        {
            double value;
            QString shown;
            QString afterStepDown;
        };
        // After NaN the box holds its maximum, so a step down gives 100 - 1 = 99. After negative
        // infinity it holds -100, which cannot go lower, so the text stays "-inf".
        for (const Step& step : { Step{ std::numeric_limits<double>::quiet_NaN(), "nan", real->stringValue(99.0, true) },
                 Step{ -std::numeric_limits<double>::infinity(), "-inf", "-inf" } })
        {
            SCOPED_TRACE(step.value);
            // The loop above leaves the box focused, and the texts expected here are those of an
            // idle field.
            other->setFocus();
            real->setValue(step.value);
            EXPECT_EQ(textOf(real)->text(), step.shown);
            real->stepBy(-1);
            EXPECT_EQ(textOf(real)->text(), step.afterStepDown);
            // Once a step has succeeded the last value is finite and the tool tip follows value().
            // When the step could not move, the last value is still infinite and the tool tip
            // keeps showing it.
            EXPECT_EQ(real->toolTip(), real->stringValue(std::isfinite(real->lastValue()) ? real->value() : step.value));
        }

        // The whole-number box runs from 0 to 1000: the largest int and 5000 become 1000, the
        // smallest int and -1 become 0, and 500 is kept. In each case lastValue() has to agree
        // with the clamped result.
        const int counts[] = { std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 5000, -1, 500 };
        for (int count : counts)
        {
            SCOPED_TRACE(count);
            box->setValue(count);
            EXPECT_EQ(box->lastValue(), box->value());
        }
    }

    TEST_F(SpinBoxTest, TheContextMenuStepsAndPastesOverTheWholeNumber)
    {
        box->setValue(5);
        QMenu* shown = nullptr;
        // The menu is caught as it is announced, before the user could see it. The two actions
        // passed along are not used; the entries are looked up by their text.
        QObject::connect(box, &SpinBox::contextMenuAboutToShow, box, [&shown](QMenu* menu, QAction*, QAction*) { shown = menu; });
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5));
        QCoreApplication::sendEvent(box, &event);
        ASSERT_NE(shown, nullptr);
        QAction* up = nullptr;
        QAction* paste = nullptr;
        // Step up is matched exactly, but Paste only by part of its text, because Qt can append
        // the shortcut to that label.
        for (QAction* action : shown->actions())
        {
            up = action->text() == QStringLiteral("&Step up") ? action : up;
            paste = action->text().contains(QStringLiteral("&Paste")) ? action : paste;
        }
        ASSERT_NE(up, nullptr);
        up->trigger();
        EXPECT_EQ(box->value(), 6);
        ASSERT_NE(paste, nullptr);
        // This replaces whatever the system clipboard held.
        QApplication::clipboard()->setText(QStringLiteral("42"));
        // The field now shows 6 with the cursor behind it and nothing selected. Inserting at the
        // cursor would give 642, so a plain 42 proves that the whole number was replaced.
        textOf(box)->setCursorPosition(1);
        paste->trigger();
        EXPECT_EQ(textOf(box)->text(), QStringLiteral("42")) << "replaced, not inserted at the cursor";
        shown->close();
    }

    // When the pointer reaches the right edge it is moved to the left one, so a drag can go on
    // without end. That relocation must not itself count as movement.
    TEST_F(SpinBoxTest, ThePointerWrapsAtTheScreenEdgeWithoutAJump)
    {
        box->setValue(100);
        const QRect screen = box->screen()->geometry();
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(20, 10));
        // A move that lands at the right edge of the screen.
        const QPoint local = box->mapFromGlobal(QPoint(screen.right(), box->mapToGlobal(QPoint(0, 10)).y()));
        QMouseEvent edge(QEvent::MouseMove, QPointF(local), QPointF(screen.right(), box->mapToGlobal(QPoint(0, 10)).y()),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &edge);
        // The move to the edge may cover hundreds of pixels and is still one step, from 100 to
        // 101.
        const int afterEdge = box->value();
        EXPECT_EQ(afterEdge, 101);
        EXPECT_LT(QCursor::pos().x(), screen.left() + 50) << "the pointer went round to the left edge";
        // Moving on from the wrapped position keeps stepping up, with no jump back.
        const QPoint wrapped = box->mapFromGlobal(QCursor::pos());
        // 11 pixels right of the new pointer position gives one more step, to 102. Measured from
        // the old position at the right edge, the same move would look like a long way left and
        // step down to 100.
        move(box, wrapped.x() + 11);
        EXPECT_EQ(box->value(), 102);
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(20, 10));
    }

    TEST_F(SpinBoxTest, ADisabledBoxIgnoresThePointer)
    {
        QSignalSpy began(box, &SpinBox::valueChangeBegan);
        box->setEnabled(false);
        // An event filter sees a press before QWidget::event discards it for a disabled widget.
        // Sending the press straight to the box shows whether anything reacts at that earlier
        // stage.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 10), box->mapToGlobal(QPoint(20, 10)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(box, &press);
        EXPECT_EQ(gestureFlags(box), QStringList());
        EXPECT_EQ(began.count(), 0);
    }

    // What a press starts depends on the button, on the part under it and on whether the value can
    // still move that way.
    TEST_F(SpinBoxTest, APressDragsOrHoldsTheArrowItLandsOn)
    {
        struct Case
        {
            const char* what;
            Qt::MouseButton button;
            QStyle::SubControl where; // SC_None: the middle of the field
            int value;
            QStringList pressed;
        };
        const QString dragging = QStringLiteral("SpinBoxDragging");
        // An arrow is held only by the left button and only while it can step. At 0 the down arrow
        // and at 1000 the up arrow start a drag instead, just as a press on the field does. A
        // right press sets no flag, yet it is still bracketed by a begin and an end.
        const Case cases[] = {
            { "left on the field", Qt::LeftButton, QStyle::SC_None, 100, { dragging } },
            { "middle on the field", Qt::MiddleButton, QStyle::SC_None, 100, { dragging } },
            { "middle on an arrow", Qt::MiddleButton, QStyle::SC_SpinBoxUp, 100, { dragging } },
            { "left on the up arrow", Qt::LeftButton, QStyle::SC_SpinBoxUp, 100, { QStringLiteral("SpinBoxUpButtonPressed") } },
            { "left on the down arrow", Qt::LeftButton, QStyle::SC_SpinBoxDown, 100, { QStringLiteral("SpinBoxDownButtonPressed") } },
            { "left on the down arrow at the minimum", Qt::LeftButton, QStyle::SC_SpinBoxDown, 0, { dragging } },
            { "left on the up arrow at the maximum", Qt::LeftButton, QStyle::SC_SpinBoxUp, 1000, { dragging } },
            { "right on the field", Qt::RightButton, QStyle::SC_None, 100, {} },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            box->setValue(c.value);
            QSignalSpy began(box, &SpinBox::valueChangeBegan);
            QSignalSpy ended(box, &SpinBox::valueChangeEnded);
            // The arrows are looked up from the style, whereas x = 20 at half the height is a
            // point in the text part.
            const QPoint at = c.where == QStyle::SC_None ? QPoint(20, box->height() / 2) : arrow(box, c.where);
            QTest::mousePress(box, c.button, {}, at);
            EXPECT_EQ(gestureFlags(box), c.pressed);
            // Every press is one gesture, which its release ends.
            EXPECT_EQ(began.count(), 1);
            QTest::mouseRelease(box, c.button, {}, at);
            EXPECT_EQ(gestureFlags(box), QStringList());
            EXPECT_EQ(ended.count(), 1);
        }
    }

    // Each row moves the pointer 20 pixels, well beyond the distance a drag needs, so a row that
    // expects no step cannot pass because the move was too short.
    TEST_F(SpinBoxTest, OnlyADragMovesTheValueWithThePointer)
    {
        struct Case
        {
            const char* what;
            Qt::MouseButton button;
            QStyle::SubControl where; // SC_None: the middle of the field
            int steps;
        };
        const Case cases[] = {
            { "a drag with the middle button", Qt::MiddleButton, QStyle::SC_None, 1 },
            { "a move while an arrow is held", Qt::LeftButton, QStyle::SC_SpinBoxUp, 0 },
            { "a move with no button", Qt::NoButton, QStyle::SC_None, 0 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            box->setValue(100);
            const QPoint at = c.where == QStyle::SC_None ? QPoint(20, 10) : arrow(box, c.where);
            if (c.button != Qt::NoButton)
            {
                QTest::mousePress(box, c.button, {}, at);
            }
            // Read after the press because pressing an arrow can step the value by itself; the
            // difference below then belongs to the move alone.
            const int pressed = box->value();
            // This local event hides the fixture's move(), which always reports the left button;
            // here the held button differs by row and may be none.
            QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(20, 0)), box->mapToGlobal(at + QPoint(20, 0)), Qt::NoButton, c.button,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(box, &move);
            EXPECT_EQ(box->value() - pressed, c.steps);
            if (c.button != Qt::NoButton)
            {
                QTest::mouseRelease(box, c.button, {}, at);
            }
        }
    }

    TEST_F(SpinBoxTest, AFieldWaitingForItsFirstValueTakesItFromThePointerOrTheKeys)
    {
        struct Case
        {
            const char* what;
            std::function<void(SpinBox*)> act;
            QString text;
        };
        // Shift types nothing, so the empty text in the second row can come only from the field
        // being cleared and not from a character replacing the 5.
        const Case cases[] = {
            { "a move keeps the text", [this](SpinBox* spin) { move(spin, 30, Qt::NoModifier); }, QStringLiteral("5") },
            { "a key clears it for the typing", [](SpinBox* spin) { key(spin, QEvent::KeyPress, Qt::Key_Shift); }, QString() },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            box->setValue(5);
            // Puts the field back into the state of waiting for its first value, with 5 standing
            // as a provisional text.
            box->setInitialValueWasSetting(false);
            c.act(box);
            // The mark is kept on the inner line edit and not on the box. Comparing with a
            // QVariant of true also fails if the property was never set.
            EXPECT_EQ(textOf(box)->property("SpinBoxInitializedValue"), QVariant(true));
            EXPECT_EQ(textOf(box)->text(), c.text);
        }
    }

    // A gesture is open between its valueChangeBegan and its valueChangeEnded; a step made outside any
    // gesture (a held key's, Qt's own) is a gesture of its own and opens nothing.
    TEST_F(SpinBoxTest, KeysOpenAGestureThatTheirReleaseOrLeavingTheFieldEnds)
    {
        struct Case
        {
            const char* what;
            bool onReal;
            int code;
            bool autoRepeat;
            bool opens;
            QStringList direction;
            bool releaseEnds;
        };
        const QString up = QStringLiteral("SpinBoxValueIncreasing");
        const QString down = QStringLiteral("SpinBoxValueDecreasing");
        // The arrow keys open a gesture that their release closes, while digits, backspace and a
        // point leave it open, as more typing may follow. A point counts only in the real-valued
        // box, because a whole number has no use for it, and a letter counts in neither.
        const Case cases[] = {
            { "up", false, Qt::Key_Up, false, true, { up }, true },
            { "down", false, Qt::Key_Down, false, true, { down }, true },
            { "a held up key", false, Qt::Key_Up, true, false, { up }, false },
            { "a digit", false, Qt::Key_5, false, true, {}, false },
            { "backspace", false, Qt::Key_Backspace, false, true, {}, false },
            { "a point in a real number", true, Qt::Key_Period, false, true, {}, false },
            { "a point in a whole number", false, Qt::Key_Period, false, false, {}, false },
            { "a letter", false, Qt::Key_A, false, false, {}, false },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            QAbstractSpinBox* spin = c.onReal ? static_cast<QAbstractSpinBox*>(real) : box;
            // A repeated key opens no gesture, so nothing clears the direction it sets. Without
            // this reset the "digit" row would still find the direction left by the "held up key"
            // row.
            setDirection(spin, false, false);
            spin->setFocus();
            // The base class does not declare these signals, so they are looked up by name at run
            // time, which serves both box classes.
            QSignalSpy began(spin, SIGNAL(valueChangeBegan()));
            QSignalSpy ended(spin, SIGNAL(valueChangeEnded()));
            key(spin, QEvent::KeyPress, c.code, c.autoRepeat);
            // The difference tells how many gestures are open. A step made outside any gesture
            // reports a begin and an end together, so counting begins alone would mistake it for
            // an open one.
            EXPECT_EQ(began.count() - ended.count(), c.opens ? 1 : 0);
            EXPECT_EQ(gestureFlags(spin), c.direction);
            key(spin, QEvent::KeyRelease, c.code, c.autoRepeat);
            EXPECT_EQ(began.count() - ended.count(), c.opens && !c.releaseEnds ? 1 : 0);
            other->setFocus();
            // Leaving the field closes whatever the keys left open, so every begin has its end
            // whichever row was run.
            EXPECT_EQ(began.count(), ended.count());
            if (c.opens)
            {
                EXPECT_EQ(gestureFlags(spin), QStringList());
            }
        }
    }

    // The release of Return or Enter closes the typing; releases of other keys let it go on.
    TEST_F(SpinBoxTest, ReturnOrEnterEndsATypedGesture)
    {
        struct Case
        {
            const char* what;
            int code;
            bool autoRepeat;
            bool ends;
        };
        const Case cases[] = {
            { "return", Qt::Key_Return, false, true },
            { "enter", Qt::Key_Enter, false, true },
            { "a held up key going on", Qt::Key_Up, true, false },
            { "another digit", Qt::Key_8, false, false },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            box->setFocus();
            QSignalSpy ended(box, &SpinBox::valueChangeEnded);
            // The first digit opens the gesture, and its own release must not close it, otherwise
            // each digit of a longer number would be an edit of its own.
            key(box, QEvent::KeyPress, Qt::Key_7);
            key(box, QEvent::KeyRelease, Qt::Key_7);
            EXPECT_EQ(ended.count(), 0);
            // Only the release is sent, without a press before it, so an end counted here is
            // caused by the release.
            key(box, QEvent::KeyRelease, c.code, c.autoRepeat);
            EXPECT_EQ(ended.count(), c.ends ? 1 : 0);
            // Closes the gesture in the rows that left it open, so the next row starts with none.
            other->setFocus();
        }
    }

    TEST_F(SpinBoxTest, TheArrowKeysStepAFocusedFieldBeforeAnyShortcut)
    {
        // One action listens to all three keys. F4 is the control: the box has no use for it, so
        // it must reach the action and prove that the shortcuts do work in this window.
        QAction shortcut(QStringLiteral("shortcut"), &window);
        shortcut.setShortcuts({ QKeySequence(Qt::Key_Up), QKeySequence(Qt::Key_Down), QKeySequence(Qt::Key_F4) });
        window.addAction(&shortcut);
        QSignalSpy triggered(&shortcut, &QAction::triggered);
        box->setValue(10);
        box->setFocus();
        struct Case
        {
            Qt::Key key;
            int value;
            int triggered;
        };
        // The trigger count is cumulative. Up and Down take the value to 11 and back to 10 with
        // the count still 0, and F4 then raises it to 1 without touching the value.
        const Case cases[] = { { Qt::Key_Up, 11, 0 }, { Qt::Key_Down, 10, 0 }, { Qt::Key_F4, 10, 1 } };
        for (const Case& c : cases)
        {
            // QTest::keyClick offers the key as a shortcut override first, which is the moment a
            // focused widget can claim it. The fixture's key() skips that stage and would not
            // exercise it.
            QTest::keyClick(box, c.key);
            EXPECT_EQ(box->value(), c.value) << c.key;
            EXPECT_EQ(triggered.count(), c.triggered) << c.key;
        }
    }

    // Escape reverts a focused box of this library whose typed text is not yet its value. The
    // other rows each take away one of those conditions and expect the 7 to stay.
    TEST_F(SpinBoxTest, EscapeRevertsOnlyAnEditThatIsNotYetTheValue)
    {
        auto* plain = new QSpinBox(&window);
        plain->setStyle(&style);
        window.layout()->addWidget(plain);
        plain->show();
        struct Case
        {
            const char* what;
            QAbstractSpinBox* spin;
            bool tracking;
            bool focused;
            QString text;
            bool selected;
        };
        // With tracking on, 7 became the value as it was typed, so nothing is left to revert. The
        // QSpinBox of Qt keeps its 7 too, but ends up with it selected.
        const Case cases[] = {
            { "a real number", real, false, true, QStringLiteral("2.0"), true },
            { "a whole number typed with tracking", box, true, true, QStringLiteral("7"), false },
            { "a box of Qt's own", plain, false, true, QStringLiteral("7"), true },
            { "a box without the focus", box, false, false, QStringLiteral("7"), false },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            c.spin->setKeyboardTracking(c.tracking);
            // The cast gives null for the real-valued box, which derives from QDoubleSpinBox; that
            // one gets its 2.0 just below in every round.
            if (auto* whole = qobject_cast<QSpinBox*>(c.spin))
            {
                whole->setValue(2);
            }
            real->setValue(2.0);
            c.spin->setFocus();
            textOf(c.spin)->selectAll();
            QTest::keyClicks(textOf(c.spin), QStringLiteral("7"));
            if (!c.focused)
            {
                other->setFocus();
                // Writes 7 into the line edit after the focus has gone. setText also drops any
                // selection, so a selection found after Escape would have come from Escape.
                textOf(c.spin)->setText(QStringLiteral("7"));
            }
            key(c.spin, QEvent::KeyPress, Qt::Key_Escape);
            EXPECT_EQ(textOf(c.spin)->text(), c.text);
            EXPECT_EQ(textOf(c.spin)->hasSelectedText(), c.selected);
            other->setFocus();
        }
    }

    TEST_F(SpinBoxTest, AClickThatFocusesTheFieldSelectsItsWholeNumberWhenConfigured)
    {
        for (const bool autoSelect : { true, false })
        {
            SCOPED_TRACE(autoSelect);
            // The configuration is applied to a box already on screen, so both settings can be
            // tried on the same box.
            SpinBox::Config config = SpinBox::defaultConfig();
            config.autoSelectAllOnClickFocus = autoSelect;
            ASSERT_TRUE(SpinBox::polish(&style, box, config));
            other->setFocus();
            box->setValue(987);
            // Clears any earlier selection, so that the one checked below can come only from the
            // click.
            textOf(box)->deselect();
            QTest::mouseClick(textOf(box), Qt::LeftButton, {}, QPoint(5, textOf(box)->height() / 2));
            EXPECT_TRUE(box->hasFocus());
            EXPECT_EQ(textOf(box)->selectedText(), autoSelect ? QStringLiteral("987") : QString());
            // Once focused, a click places the cursor as usual.
            QTest::mouseClick(textOf(box), Qt::LeftButton, {}, QPoint(5, textOf(box)->height() / 2));
            EXPECT_EQ(textOf(box)->selectedText(), QString());
        }
        SpinBox::polish(&style, box, SpinBox::defaultConfig());
    }

    TEST_F(SpinBoxTest, AFocusingClickSpentElsewhereSelectsNothingLater)
    {
        // The click that focused the field went to an arrow, or the focus left and came back by the keyboard:
        // a later click into the text places the cursor as usual.
        SpinBox::Config config = SpinBox::defaultConfig();
        config.autoSelectAllOnClickFocus = true;
        ASSERT_TRUE(SpinBox::polish(&style, box, config));
        struct Case
        {
            const char* what;
            bool tabAwayAndBack;
        };
        for (const Case& c : { Case{ "on the arrow", false }, Case{ "then away and back by the keyboard", true } })
        {
            SCOPED_TRACE(c.what);
            other->setFocus();
            box->setValue(987);
            // The arrow takes the click, so the box gains the focus without the text being
            // clicked. The pending select-all must not wait for the next click into the text.
            QTest::mouseClick(box, Qt::LeftButton, {}, arrow(box, QStyle::SC_SpinBoxUp));
            ASSERT_TRUE(box->hasFocus());
            if (c.tabAwayAndBack)
            {
                // The keyboard focus reasons matter here: the focus comes back without a click, so
                // the click that follows is not the one that focused the field.
                other->setFocus(Qt::TabFocusReason);
                box->setFocus(Qt::BacktabFocusReason);
            }
            // A step or a keyboard focus may select the number by itself; it is cleared so that
            // only the last click is judged.
            textOf(box)->deselect();
            QTest::mouseClick(textOf(box), Qt::LeftButton, {}, QPoint(5, textOf(box)->height() / 2));
            EXPECT_EQ(textOf(box)->selectedText(), QString());
        }
        SpinBox::polish(&style, box, SpinBox::defaultConfig());
    }

    // A wheel gesture can end in two ways: by a pause, which needs a timer, or by the end of
    // scrolling that a touchpad reports. The rows vary the phase and the source of the event to
    // tell the two apart.
    TEST_F(SpinBoxTest, TheWheelOpensAGestureOnlyWhereItCanStepAndTheScrollingsEndEndsIt)
    {
        struct Case
        {
            const char* what;
            int value;
            int delta;
            Qt::ScrollPhase phase;
            Qt::MouseEventSource source;
            int result;
            bool opens;
            QStringList direction;
            bool timer; // a pause of the wheel ends the gesture
        };
        const QString up = QStringLiteral("SpinBoxValueIncreasing");
        const QString down = QStringLiteral("SpinBoxValueDecreasing");
        // At 1000 an upward notch and at 0 a downward one change nothing, so no gesture opens and
        // no direction is set, though the timer is still started. The touchpad row steps like a
        // wheel but gets no timer, because its scrolling announces its own end.
        const Case cases[] = {
            { "up", 10, 120, Qt::NoScrollPhase, Qt::MouseEventNotSynthesized, 11, true, { up }, true },
            { "down", 10, -120, Qt::NoScrollPhase, Qt::MouseEventNotSynthesized, 9, true, { down }, true },
            { "up at the maximum", 1000, 120, Qt::NoScrollPhase, Qt::MouseEventNotSynthesized, 1000, false, {}, true },
            { "down at the minimum", 0, -120, Qt::NoScrollPhase, Qt::MouseEventNotSynthesized, 0, false, {}, true },
            { "sideways", 10, 0, Qt::NoScrollPhase, Qt::MouseEventNotSynthesized, 10, false, {}, true },
            { "a touchpad's own scrolling", 10, 120, Qt::ScrollUpdate, Qt::MouseEventSynthesizedBySystem, 11, true, { up }, false },
        };
        box->setFocus();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            box->setValue(c.value);
            QSignalSpy began(box, &SpinBox::valueChangeBegan);
            QSignalSpy ended(box, &SpinBox::valueChangeEnded);
            QWheelEvent event(QPointF(10, 10), box->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, c.delta), Qt::NoButton, Qt::NoModifier,
                              c.phase, false, c.source);
            QCoreApplication::sendEvent(box, &event);
            EXPECT_EQ(box->value(), c.result);
            EXPECT_EQ(began.count() - ended.count(), c.opens ? 1 : 0);
            EXPECT_EQ(gestureFlags(box), c.direction);
            // The timer is a named child of the box and exists only while a pause is being waited
            // for, so finding it tells whether a pause would end the gesture.
            EXPECT_EQ(box->findChild<QTimer*>(QStringLiteral("SpinBoxScrollTimer")) != nullptr, c.timer);
            // An event without any movement that only reports the end of scrolling; it must close
            // an open gesture at once and do no harm where none is open.
            QWheelEvent end(QPointF(10, 10), box->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(), Qt::NoButton, Qt::NoModifier, Qt::ScrollEnd,
                            false, Qt::MouseEventSynthesizedBySystem);
            QCoreApplication::sendEvent(box, &end);
            EXPECT_EQ(began.count(), ended.count());
            EXPECT_EQ(gestureFlags(box), QStringList());
            // Waits until the timer has run out and gone. Otherwise it would still be there in the
            // next row and spoil the check for its absence in the touchpad row.
            ASSERT_TRUE(VqTest::WaitForEvents([&] { return box->findChild<QTimer*>(QStringLiteral("SpinBoxScrollTimer")) == nullptr; }, std::chrono::milliseconds(1000)));
        }
    }

    TEST_F(SpinBoxTest, ThePointerOverTheBoxMarksTheArrowUnderIt)
    {
        box->setValue(100);
        const auto hover = [this](QEvent::Type type, const QPoint& at) {
            // The real pointer is moved along with the event, so that code reading either the
            // event's position or the cursor's gets the same answer.
            QCursor::setPos(box->mapToGlobal(at));
            QHoverEvent event(type, at, at);
            QCoreApplication::sendEvent(box, &event);
        };
        hover(QEvent::HoverEnter, arrow(box, QStyle::SC_SpinBoxUp));
        EXPECT_EQ(box->property("HoverControl").toUInt(), uint(QStyle::SC_SpinBoxUp));
        hover(QEvent::HoverMove, arrow(box, QStyle::SC_SpinBoxDown));
        EXPECT_EQ(box->property("HoverControl").toUInt(), uint(QStyle::SC_SpinBoxDown));
        // The middle of the field belongs to neither arrow, so the mark is cleared. The loop below
        // relies on starting from this cleared state.
        hover(QEvent::HoverMove, QPoint(20, box->height() / 2));
        EXPECT_EQ(box->property("HoverControl").toUInt(), uint(QStyle::SC_None));

        // While an arrow is held the mark stays as it was.
        for (const QStyle::SubControl held : { QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown })
        {
            QTest::mousePress(box, Qt::LeftButton, {}, arrow(box, held));
            // Hovers the arrow opposite to the held one, which would change the mark from none if
            // the hover were acted on.
            hover(QEvent::HoverMove, arrow(box, held == QStyle::SC_SpinBoxUp ? QStyle::SC_SpinBoxDown : QStyle::SC_SpinBoxUp));
            EXPECT_EQ(box->property("HoverControl").toUInt(), uint(QStyle::SC_None)) << held;
            hover(QEvent::HoverLeave, QPoint(-5, -5));
            EXPECT_EQ(box->property("HoverControl").toUInt(), uint(QStyle::SC_None)) << held;
            QTest::mouseRelease(box, Qt::LeftButton, {}, arrow(box, held));
        }

        // A repaint with the pointer resting over an arrow finds it too.
        QCursor::setPos(box->mapToGlobal(arrow(box, QStyle::SC_SpinBoxDown)));
        // No hover event is sent this time, so the mark can change only because painting looks at
        // the pointer's position.
        box->repaint();
        EXPECT_EQ(box->property("HoverControl").toUInt(), uint(QStyle::SC_SpinBoxDown));
        QCursor::setPos(window.mapToGlobal(QPoint(-50, -50)));
        box->repaint();
        EXPECT_EQ(box->property("HoverControl").toUInt(), uint(QStyle::SC_SpinBoxDown)) << "away from the box nothing changes";
        // Nor during a drag, which keeps its own cursor.
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(20, 10));
        QCursor::setPos(box->mapToGlobal(arrow(box, QStyle::SC_SpinBoxUp)));
        box->repaint();
        // The pointer is now over the up arrow, yet the mark still names the down arrow from
        // before the drag.
        EXPECT_EQ(box->property("HoverControl").toUInt(), uint(QStyle::SC_SpinBoxDown));
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(20, 10));
    }

    TEST_F(SpinBoxTest, EnteringAndLeavingMarkTheBoxAndFitTheFieldBetweenTheArrows)
    {
        struct Case
        {
            QEvent::Type type;
            bool hovered;
        };
        // Alternates with each round: the field is moved out of place before the first enter and
        // before the leave, but not before the second enter. This covers both putting the field
        // back and leaving a correct position untouched.
        bool displaced = true;
        for (const Case& c : { Case{ QEvent::Enter, true }, Case{ QEvent::Enter, true }, Case{ QEvent::Leave, false } })
        {
            // Once in place the field is left where it is.
            if (displaced)
            {
                textOf(box)->setGeometry(0, 0, 3, 3);
            }
            displaced = !displaced;
            QEvent event(c.type);
            QCoreApplication::sendEvent(box, &event);
            EXPECT_EQ(box->property("hovered").toBool(), c.hovered);
            // The expected rectangle is asked of the style, so the check follows the style's
            // layout and not fixed numbers.
            EXPECT_EQ(textOf(box)->geometry(), part(box, QStyle::SC_SpinBoxEditField)) << c.hovered;
        }
    }

    TEST(SpinBoxUnderStyleSheets, AStateTheWatcherSetsRestylesTheBoxAtOnce)
    {
        // This test does without the fixture, so it makes its own setup here ahead of the first
        // widget, as Qt needs an application object before one can be created.
        VqTest::EditorApplication();
        // The order of these locals matters: they are destroyed in reverse, so the window goes
        // before the style manager, and the folder outlives the manager that was given its path.
        VqTest::TempFolder root;
        VqTest::InstalledStyleManager styles(root.Path().string());
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* spin = new SpinBox(&window);
        auto* other = new QLineEdit(&window);
        layout->addWidget(spin);
        layout->addWidget(other);
        // Qt does not evaluate a property selector again just because the property changed; the
        // widget has to be polished anew. The red background therefore appears only if the box is
        // restyled when its focus state is set.
        spin->setStyleSheet(QStringLiteral("QSpinBox[SpinBoxFocused=\"true\"] { background-color: #FF0000; }"));
        ASSERT_TRUE(VqTest::ShowActive(window));
        const auto reds = [spin]() {
            const QImage image = spin->grab().toImage();
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
            {
                for (int x = 0; x < image.width(); ++x)
                {
                    // Counts exact matches only, so blended edge pixels are left out and an
                    // unfocused box gives zero.
                    count += image.pixelColor(x, y) == QColor(255, 0, 0) ? 1 : 0;
                }
            }
            return count;
        };
        other->setFocus();
        EXPECT_EQ(reds(), 0);
        spin->setFocus();
        EXPECT_GT(reds(), 100);
        other->setFocus();
        // The way back matters too: the red has to go as soon as the focus does.
        EXPECT_EQ(reds(), 0);
    }

    TEST_F(SpinBoxTest, TheBoundsAreProperties)
    {
        // At the maximum a drag to the right cannot raise the value. The 20-pixel move is still
        // handled as a step, and during the drag the box has to say through its properties which
        // bound it has met.
        box->setValue(1000);
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(20, 10));
        move(box, 40);
        EXPECT_TRUE(box->property("SpinBoxMaxReached").toBool());
        EXPECT_FALSE(box->property("SpinBoxMinReached").toBool());
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(40, 10));
    }
} // namespace

namespace
{
    // A listener of the menu's announcement may close the panel that owns the field; the field must
    // not go on laying out a menu that went with it.
    template<class Box>
    void closeFromTheMenuAnnouncement()
    {
        // The window is local to the call, so each box class gets a fresh one and nothing remains
        // of it if the box is deleted as intended.
        QWidget window;
        // The window owns the box, but the listener deletes it first. The QPointer turns null at
        // that point, so the checks after the event never touch a deleted object.
        QPointer<Box> spin = new Box(&window);
        ASSERT_TRUE(VqTest::ShowActive(window));
        QPointer<QMenu> shown;
        // The box is both sender and context of the connection and is deleted inside the call.
        // When the lambda returns, control goes back into code that was running for a box that no
        // longer exists.
        QObject::connect(spin.data(), &Box::contextMenuAboutToShow, spin.data(), [&spin, &shown](QMenu* menu, QAction*, QAction*) {
            shown = menu;
            delete spin.data();
        });
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5));
        // Sent directly, so the deletion happens inside this call. Getting past it is already part
        // of the result, before the two pointers are checked.
        QCoreApplication::sendEvent(spin.data(), &event);
        EXPECT_TRUE(spin.isNull());
        EXPECT_TRUE(shown.isNull()) << "the menu belonged to the field's text";
    }

    // An empty fixture that takes only the base class's setup. The shared boxes are not needed, as
    // each run builds and loses its own.
    class SpinBoxMenuTest : public VqTest::EditorTest
    {
    };

    TEST_F(SpinBoxMenuTest, AListenerMayDeleteTheFieldWhenTheMenuIsAnnounced)
    {
        closeFromTheMenuAnnouncement<SpinBox>();
        closeFromTheMenuAnnouncement<DoubleSpinBox>();
    }
} // namespace
