/*
 * Tests the small composite widgets: a tool button paired with an editor, the input dialog and the
 * button stripe. The paired widgets take their size from the tool bar they sit in and follow its
 * icon size until they are moved. Dialog tests queue an answer before the blocking getText call,
 * since nothing after that call runs until the dialog is gone. Several tests destroy a widget,
 * validator or window while something else still refers to it and check that the rest carries on.
 */
#include <VqQtComponents/Components/Widgets/ButtonStripe.h>
#include <VqQtComponents/Components/Widgets/InputDialog.h>
#include <VqQtComponents/Components/Widgets/ToolButtonWithWidget.h>

#include <Common/PoisonFreedMemory.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>

#include <QApplication>
#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace
{
    using namespace VqQtComponents;

    class ToolWidgetsTest : public VqTest::EditorTest
    {
    };

    TEST_F(ToolWidgetsTest, FollowsTheToolBarIconSize)
    {
        struct Case
        {
            QSize iconSize;
            int height;
            QSize effectiveIcon;
        };
        // The height is the icon height plus 4, with icons smaller than 20 counted as 20: 24 gives
        // 28, while 12 gives 20 + 4 = 24. The line edit version is three times as wide as it is
        // high, so 84 and 72.
        const Case cases[] = { { QSize(24, 24), 28, QSize(24, 24) }, { QSize(12, 12), 24, QSize(20, 20) } };
        for (const Case& c : cases)
        {
            QToolBar toolBar;
            // Starts at a size used by no case, so the later setIconSize is a real change that the
            // widget has to follow and not the value it was built with.
            toolBar.setIconSize(QSize(32, 32));
            ToolButtonLineEdit widget(&toolBar);
            EXPECT_EQ(widget.height(), 36);
            toolBar.setIconSize(c.iconSize);
            EXPECT_EQ(widget.height(), c.height);
            EXPECT_EQ(widget.button()->size(), QSize(c.height, c.height));
            EXPECT_EQ(widget.button()->iconSize(), c.effectiveIcon);
            EXPECT_EQ(widget.width(), 3 * c.height);
            EXPECT_EQ(widget.widget()->minimumHeight(), c.height);
            EXPECT_EQ(widget.sizeHint(), QSize(120, c.effectiveIcon.height() + 4));
        }

        QToolBar late;
        late.setIconSize(QSize(24, 24));
        ToolButtonComboBox combo;
        EXPECT_TRUE(combo.comboBox()->isEditable());
        EXPECT_EQ(combo.width(), 48);
        // A size with a negative side is invalid in Qt and must leave the widget as it is.
        combo.setIconSize(QSize(-1, 30));
        EXPECT_EQ(combo.width(), 48);
        // Gaining a tool bar after construction counts too: the widget takes the bar's 24 pixel
        // icons at once and becomes 24 + 4 = 28 high.
        combo.setParent(&late);
        EXPECT_EQ(combo.height(), 28);
    }

    TEST_F(ToolWidgetsTest, FollowsOnlyTheToolBarItSitsIn)
    {
        // Moved to another tool bar, or out of any, the widget stops following the one it left.
        QToolBar first;
        QToolBar second;
        first.setIconSize(QSize(24, 24));
        second.setIconSize(QSize(32, 32));
        QWidget plain;
        // Declared after the bars and the plain widget, so it is destroyed before them. The other
        // way round, its parent would delete an object that lives on the stack.
        ToolButtonLineEdit widget(&first);
        ASSERT_EQ(widget.height(), 28);
        struct Case
        {
            QWidget* newParent;
            int heightAfterMove;
        };
        // The plain parent has no icon size to offer, so the widget keeps the 36 it got from the
        // second bar.
        const Case cases[] = { { &second, 36 }, { &plain, 36 }, { &first, 28 } };
        for (const Case& c : cases)
        {
            QWidget* const left = widget.parentWidget();
            widget.setParent(c.newParent);
            EXPECT_EQ(widget.height(), c.heightAfterMove);
            // On the last pass the parent left behind is the plain widget, so the cast gives null
            // and this check is skipped.
            if (auto* oldBar = qobject_cast<QToolBar*>(left))
            {
                const QSize before = oldBar->iconSize();
                // Had the widget still followed the old bar, it would now be 40 + 4 = 44 high.
                oldBar->setIconSize(QSize(40, 40));
                EXPECT_EQ(widget.height(), c.heightAfterMove);
                // Put back because the last case returns to the first bar and expects 28 from its
                // 24 pixel icons.
                oldBar->setIconSize(before);
            }
        }
    }

    TEST_F(ToolWidgetsTest, LineEditPairForwardsTextAndClicks)
    {
        ToolButtonLineEdit widget;
        EXPECT_EQ(widget.lineEdit()->property("class").toString(), "ToolButtonLineEdit");
        widget.setText("abc");
        EXPECT_EQ(widget.text(), "abc");
        widget.setPlaceholderText("type");
        EXPECT_EQ(widget.lineEdit()->placeholderText(), "type");
        widget.clear();
        EXPECT_TRUE(widget.text().isEmpty());
        widget.show();
        // The spy listens to the outer widget while the click goes to the inner button, so a count
        // of 1 shows that the signal is passed on once.
        QSignalSpy clicked(&widget, &ToolButtonWithWidget::clicked);
        QTest::mouseClick(widget.button(), Qt::LeftButton);
        EXPECT_EQ(clicked.count(), 1);
    }

    TEST_F(ToolWidgetsTest, InputDialogAppliesValidatorAndLength)
    {
        InputDialog dialog;
        dialog.SetMaxLength(0);
        dialog.show();
        // Looked up after show(), because QInputDialog creates its line edit only when needed.
        // Settings made before that have to be remembered and applied then.
        auto* edit = dialog.findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        const int ownLimit = edit->maxLength();
        // Zero means no limit of one's own: the edit keeps the maximum it already had, rather than
        // refusing all input.
        dialog.SetMaxLength(0);
        EXPECT_EQ(edit->maxLength(), ownLimit);
        dialog.SetMaxLength(3);
        EXPECT_EQ(edit->maxLength(), 3);
        dialog.SetRegularExpressionValidator("[a-z]*");
        // The digit is refused by the pattern, then "a", "b" and "c" fill the three places and "d"
        // no longer fits.
        QTest::keyClicks(edit, "a1bcd");
        EXPECT_EQ(edit->text(), "abc");
        dialog.SetValidator(nullptr);
        EXPECT_EQ(edit->validator(), nullptr);
    }

    TEST_F(ToolWidgetsTest, AValidatorItsOwnerDeletedIsNeverAppliedLater)
    {
        // The validator is the caller's; once the caller deletes it, showing the dialog must not hand it on.
        InputDialog dialog;
        auto* validator = new QIntValidator(0, 9);
        // Set before the dialog has been shown, so it is held for later use, and it is deleted in
        // the meantime.
        dialog.SetValidator(validator);
        delete validator;
        dialog.show();
        auto* edit = dialog.findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->validator(), nullptr);
        // A validator for 0 to 9 would refuse letters, so getting both of them in shows that no
        // number check is active.
        QTest::keyClicks(edit, "ab");
        EXPECT_EQ(edit->text(), "ab");
    }

    TEST_F(ToolWidgetsTest, GetTextReturnsTheAcceptedTextOnly)
    {
        struct Case
        {
            QString pattern;
            bool accept;
            QString typed;
            QString expected;
            bool validatorExpected;
        };
        // An empty pattern installs no validator. In the second case the "1" is refused, giving
        // "startab"; in the third the dialog is rejected, so neither the initial nor the typed
        // text comes back.
        const Case cases[] = {
            { "", true, "x y", "startx y", false },
            { "[a-z]*", true, "ab1", "startab", true },
            { "", false, "zz", "", false },
        };
        for (const Case& c : cases)
        {
            bool sawValidator = false;
            // Has to be set up before getText, which blocks in the dialog's own event loop. The
            // validator is noted inside the callback because the line edit belongs to the dialog
            // and cannot be asked after it closes.
            VqTest::AnswerNextModal([&](QWidget* window) {
                auto* dialog = qobject_cast<QInputDialog*>(window);
                ASSERT_NE(dialog, nullptr);
                auto* edit = dialog->findChild<QLineEdit*>();
                sawValidator = edit->validator() != nullptr;
                // Moves the cursor behind "start" and drops any selection, so the typed keys are
                // appended and do not replace the initial text.
                edit->end(false);
                QTest::keyClicks(edit, c.typed);
                c.accept ? dialog->accept() : dialog->reject();
            });
            const QString result = InputDialog::getText(nullptr, "Title", "Name", QLineEdit::Normal, "start", c.pattern);
            EXPECT_EQ(result, c.expected);
            EXPECT_EQ(sawValidator, c.validatorExpected);
        }
    }

    TEST_F(ToolWidgetsTest, TheInputDialogsWindowMayCloseWhileItIsOpen)
    {
        // Destroyed with its window while it waits, the dialog counts as cancelled.
        QPointer<QWidget> window = new QWidget;
        window->show();
        VqTest::AnswerNextModal(
            [&](QWidget* dialog)
            {
                QTest::keyClicks(dialog->findChild<QLineEdit*>(), "typed");
                // Deletes the dialog too, as a child of the window, while getText is still waiting
                // on it. The text typed just before must not be returned.
                delete window;
            });
        EXPECT_EQ(InputDialog::getText(window, "Title", "Name", QLineEdit::Normal, "start", QString()), QString());
        EXPECT_TRUE(window.isNull());
    }

    TEST_F(ToolWidgetsTest, ButtonStripeKeepsOneCurrentAndReportsPositions)
    {
        ButtonStripe stripe;
        stripe.addButtons({ "One" }, 0);
        // Each call styles its own batch: the lone "One" is a first button, and "A", "B", "C"
        // become first, centre and last. The 5 matches no button, so "One" stays the checked one.
        stripe.addButtons({ "A", "B", "C" }, 5);
        const auto buttons = stripe.findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 4);
        const char* classes[] = { "ButtonStripeButtonFirst", "ButtonStripeButtonFirst", "ButtonStripeButtonCenter",
                                  "ButtonStripeButtonLast" };
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(buttons[i]->property("class").toString(), classes[i]) << i;
            EXPECT_TRUE(buttons[i]->isCheckable());
        }
        EXPECT_TRUE(buttons[0]->isChecked());

        // With four buttons 7 and -1 are out of range and change nothing; 2 is valid and moves the
        // check from "One" to "B".
        stripe.setCurrent(7);
        stripe.setCurrent(-1);
        EXPECT_TRUE(buttons[0]->isChecked());
        stripe.setCurrent(2);
        EXPECT_TRUE(buttons[2]->isChecked());
        EXPECT_FALSE(buttons[0]->isChecked());

        stripe.show();
        QSignalSpy clicked(&stripe, &ButtonStripe::buttonClicked);
        QTest::mouseClick(buttons[3], Qt::LeftButton);
        ASSERT_EQ(clicked.count(), 1);
        // The position counts across both batches, so "C", third in its own batch, reports 3.
        EXPECT_EQ(clicked.at(0).at(0).toInt(), 3);
        EXPECT_TRUE(buttons[3]->isChecked());
        EXPECT_FALSE(buttons[2]->isChecked());
    }

    // A click may lead the owner to close the widget that told of it: on the spot, or in a question's event loop
    // where the deferred delete is delivered, while the widget's button still handles the click.
    TEST_F(ToolWidgetsTest, WhoeverHearsAClickMayCloseTheWidget)
    {
        struct Case
        {
            const char* name;
            // Makes the widget, connects `close` to its click and gives the button to click.
            std::function<QWidget*(QWidget*&, std::function<void()>)> make;
        };
        const Case cases[] = {
            { "tool button with a line edit",
              [](QWidget*& button, std::function<void()> close) -> QWidget*
              {
                  auto* widget = new ToolButtonLineEdit;
                  QObject::connect(widget, &ToolButtonWithWidget::clicked, close);
                  button = widget->button();
                  return widget;
              } },
            { "button stripe",
              [](QWidget*& button, std::function<void()> close) -> QWidget*
              {
                  auto* stripe = new ButtonStripe;
                  stripe->addButtons({ "A", "B" }, 0);
                  QObject::connect(stripe, &ButtonStripe::buttonClicked, close);
                  // The second button, not the one that starts as current.
                  button = stripe->findChildren<QPushButton*>().at(1);
                  return stripe;
              } },
        };
        VqTest::ScopedFreedMemoryPoison poison;
        for (const Case& c : cases)
        for (const bool deferred : { false, true })
        {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(deferred ? "deferred delete delivered inside" : "deleted on the spot");
            QPointer<QWidget> doomed;
            int heard = 0;
            QWidget* button = nullptr;
            // The lambda captures doomed by reference and runs at the click, by which time the
            // pointer has been assigned.
            doomed = c.make(button, [&] {
                ++heard;
                if (deferred)
                {
                    doomed->deleteLater();
                    // Naming the event type delivers the deferred delete here, so the widget is
                    // gone before the handler returns to the button that is still processing its
                    // click.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                }
                else
                {
                    delete doomed.data();
                }
            });
            doomed->show();
            QTest::mouseClick(button, Qt::LeftButton);
            // Runs whatever the click left in the queue, so that late work touching the deleted
            // widget would show up within this case.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(heard, 1);
            EXPECT_TRUE(doomed.isNull());
            // Does nothing when the widget is gone as expected; if the check above failed, it
            // keeps the widget from leaking into the next case.
            delete doomed.data();
        }
    }
} // namespace
