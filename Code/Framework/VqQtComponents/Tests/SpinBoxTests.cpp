#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/SpinBox.h>

#include <Editor/EditorTestHost.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QScreen>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <tuple>

namespace
{
    using VqQtComponents::DoubleSpinBox;
    using VqQtComponents::SpinBox;
    using VqQtComponents::Style;

    // Two spin boxes in a shown window under the library's style.
    class SpinBoxTest : public VqTest::EditorTest
    {
    protected:
        SpinBoxTest()
        {
            window.setStyle(&style);
            auto* layout = new QHBoxLayout(&window);
            box = new SpinBox(&window);
            real = new DoubleSpinBox(&window);
            other = new QLineEdit(&window);
            for (QWidget* w : std::initializer_list<QWidget*>{ box, real, other })
            {
                w->setStyle(&style);
                layout->addWidget(w);
            }
            box->setRange(0, 1000);
            box->setFixedWidth(120);
            window.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
            QApplication::setActiveWindow(&window);
            other->setFocus();
        }
        ~SpinBoxTest() override
        {
            for (QWidget* w : std::initializer_list<QWidget*>{ box, real, other, &window })
            {
                w->setStyle(nullptr);
            }
        }
        QLineEdit* textOf(QAbstractSpinBox* spin) { return spin->findChild<QLineEdit*>(); }
        void move(QWidget* target, int x, Qt::KeyboardModifiers modifiers = {})
        {
            QMouseEvent event(QEvent::MouseMove, QPointF(x, 10), target->mapToGlobal(QPoint(x, 10)), Qt::NoButton,
                              Qt::LeftButton, modifiers);
            QCoreApplication::sendEvent(target, &event);
        }
        void wheel(QWidget* target, int delta)
        {
            QWheelEvent event(QPointF(10, 10), target->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(target, &event);
        }

        Style style{ QStyleFactory::create(QStringLiteral("Fusion")) };
        QWidget window;
        SpinBox* box = nullptr;
        DoubleSpinBox* real = nullptr;
        QLineEdit* other = nullptr;
    };

    TEST_F(SpinBoxTest, RealValuesShowTheirDecimalsByFocusAndOptions)
    {
        struct Case
        {
            double value;
            int options;
            const char* unfocused;
            const char* focused;
        };
        const Case cases[] = {
            { 3.0, 0, "3.0", "3.0" },           { 3.0, 1, "3.0", "3" },
            { 0.1234567, 0, "0.123", "0.1234567" }, { 0.1, 0, "0.1", "0.1" },
            { 12345.5, 0, "12345.5", "12345.5" },
        };
        real->setRange(0, 100000);
        for (const Case& c : cases)
        {
            real->setOptions(DoubleSpinBox::Options(c.options));
            real->setValue(c.value);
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
        const int forRange = real->QDoubleSpinBox::sizeHint().width();
        EXPECT_LT(real->sizeHint().width(), forRange - 60);
        EXPECT_GE(real->sizeHint().width(), real->fontMetrics().horizontalAdvance(textOf(real)->text()));
        const int small = real->sizeHint().width();
        real->setValue(12345678.5);
        EXPECT_GT(real->sizeHint().width(), small) << "a longer text asks for more";
        EXPECT_GE(real->sizeHint().width(), real->fontMetrics().horizontalAdvance(textOf(real)->text()));
        EXPECT_EQ(real->minimumSizeHint(), real->sizeHint()) << "it never cuts its number";

        box->setRange(-2000000000, 2000000000);
        box->setValue(7);
        EXPECT_LT(box->sizeHint().width(), box->QSpinBox::sizeHint().width() - 20);
    }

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

    TEST_F(SpinBoxTest, AnIdleFieldDrawsItsSuffixInGreyAfterTheNumber)
    {
        QLineEdit* field = textOf(box);
        QPalette palette = field->palette();
        palette.setColor(QPalette::Text, QColor(0, 0, 255));
        field->setPalette(palette);
        // Columns of text pixels in the number's colour and in the suffix's grey.
        const auto columns = [field]() {
            const QImage image = field->grab().toImage();
            int lastBlue = -1;
            int firstGrey = image.width();
            int greys = 0;
            for (int y = 0; y < image.height(); ++y)
            {
                for (int x = 0; x < image.width(); ++x)
                {
                    const QColor c = image.pixelColor(x, y);
                    if (c.blue() > c.red() + 100 && c.blue() > c.green() + 100)
                    {
                        lastBlue = qMax(lastBlue, x);
                    }
                    else if (qAbs(c.red() - c.green()) < 12 && qAbs(c.green() - c.blue()) < 12 && c.value() < 180)
                    {
                        firstGrey = qMin(firstGrey, x);
                        ++greys;
                    }
                }
            }
            return std::make_tuple(lastBlue, firstGrey, greys);
        };

        box->setValue(88);
        const auto [plainBlue, plainGrey, plainGreys] = columns();
        EXPECT_GE(plainBlue, 0);
        EXPECT_EQ(plainGreys, 0) << "without a suffix the whole text has the palette's colour";

        box->setSuffix(QStringLiteral(" mm"));
        const auto [blue, grey, greys] = columns();
        ASSERT_GE(blue, 0);
        EXPECT_GT(greys, 10);
        EXPECT_LT(blue, grey) << "the number stays in the text colour, the suffix after it is grey";
        EXPECT_EQ(field->text(), QStringLiteral("88 mm")) << "painting leaves the text as it was";
    }

    TEST_F(SpinBoxTest, UndoGoesToTheApplicationUntilTheFieldHasItsOwn)
    {
        QSignalSpy globalUndo(box, &SpinBox::globalUndoTriggered);
        box->setValue(5);
        box->setFocus();
        QTest::keyClick(textOf(box), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(globalUndo.count(), 1);
        EXPECT_EQ(textOf(box)->text(), QStringLiteral("5"));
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
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(20, 10));
        EXPECT_TRUE(box->property("SpinBoxDragging").toBool());
        struct Step
        {
            int x;
            Qt::KeyboardModifiers modifiers;
            int value;
        };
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
        EXPECT_TRUE(box->property("SpinBoxValueDecreasing").toBool());
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(70, 10));
        EXPECT_FALSE(box->property("SpinBoxDragging").toBool());
        EXPECT_EQ(began.count(), 1);
        EXPECT_EQ(ended.count(), 1);
    }

    TEST_F(SpinBoxTest, TheWheelTurnsOnlyAFocusedFieldAndARunIsOneGesture)
    {
        box->setValue(10);
        wheel(box, 120);
        EXPECT_EQ(box->value(), 10);

        box->setFocus();
        QSignalSpy began(box, &SpinBox::valueChangeBegan);
        QSignalSpy ended(box, &SpinBox::valueChangeEnded);
        for (int i = 0; i < 3; ++i)
        {
            wheel(box, 120);
            QTest::qWait(50);
        }
        EXPECT_EQ(box->value(), 13);
        EXPECT_EQ(began.count(), 1);
        EXPECT_EQ(ended.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 1000);
    }

    TEST_F(SpinBoxTest, EscapeRevertsAnUncommittedEdit)
    {
        box->setKeyboardTracking(false);
        box->setValue(42);
        box->setFocus();
        textOf(box)->selectAll();
        QTest::keyClicks(textOf(box), QStringLiteral("7"));
        QSignalSpy changed(box, QOverload<int>::of(&QSpinBox::valueChanged));
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_EQ(box->value(), 42);
        EXPECT_EQ(textOf(box)->text(), QStringLiteral("42"));
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(textOf(box)->selectedText(), QStringLiteral("42"));
    }

    TEST_F(SpinBoxTest, TheContextMenuStepsAndPastesOverTheWholeNumber)
    {
        box->setValue(5);
        QMenu* shown = nullptr;
        QObject::connect(box, &SpinBox::contextMenuAboutToShow, box, [&shown](QMenu* menu, QAction*, QAction*) { shown = menu; });
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5));
        QCoreApplication::sendEvent(box, &event);
        ASSERT_NE(shown, nullptr);
        QAction* up = nullptr;
        QAction* paste = nullptr;
        for (QAction* action : shown->actions())
        {
            up = action->text() == QStringLiteral("&Step up") ? action : up;
            paste = action->text().contains(QStringLiteral("&Paste")) ? action : paste;
        }
        ASSERT_NE(up, nullptr);
        up->trigger();
        EXPECT_EQ(box->value(), 6);
        ASSERT_NE(paste, nullptr);
        QApplication::clipboard()->setText(QStringLiteral("42"));
        textOf(box)->setCursorPosition(1);
        paste->trigger();
        EXPECT_EQ(textOf(box)->text(), QStringLiteral("42")) << "replaced, not inserted at the cursor";
        shown->close();
    }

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
        const int afterEdge = box->value();
        EXPECT_EQ(afterEdge, 101);
        EXPECT_LT(QCursor::pos().x(), screen.left() + 50) << "the pointer went round to the left edge";
        // Moving on from the wrapped position keeps stepping up, with no jump back.
        const QPoint wrapped = box->mapFromGlobal(QCursor::pos());
        move(box, wrapped.x() + 11);
        EXPECT_EQ(box->value(), 102);
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(20, 10));
    }

    TEST_F(SpinBoxTest, TheBoundsAreProperties)
    {
        box->setValue(1000);
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(20, 10));
        move(box, 40);
        EXPECT_TRUE(box->property("SpinBoxMaxReached").toBool());
        EXPECT_FALSE(box->property("SpinBoxMinReached").toBool());
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(40, 10));
    }
} // namespace
