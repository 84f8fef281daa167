/*
 * Checks how line edits look and behave under the library's style. The fixture shows a window with
 * two fields and starts with the focus on the second and the pointer outside, so the first begins
 * plain. Tests then change that field through Qt or the static LineEdit helpers and read back the
 * HasError property, the tool buttons inside the field, and single pixels of a fresh grab. Changes
 * that arrive through the event loop, such as hover, repaints and the restored hover setting, need
 * events processed before they can be checked. The configuration test at the end works without a
 * window.
 */
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/LineEdit.h>

#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>
#include <Editor/WaitForEvents.h>

#include <QAction>
#include <QHelpEvent>
#include <QIntValidator>
#include <QLineEdit>
#include <QSettings>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QTemporaryFile>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
    using VqQtComponents::LineEdit;
    using VqQtComponents::Style;

    // Pixels are compared with these colours for exact equality, so the sampled points have to lie
    // on flat areas, away from text and blended corners.
    const QColor ErrorBorder(QStringLiteral("#E25243"));
    const QColor FocusedBorder(QStringLiteral("#94D2FF"));
    const QColor HoverBorder(QStringLiteral("#222222"));
    const QColor FocusedPanel(QStringLiteral("#404040"));

    // A window with two line edits under the library's style, shown, so that focus,
    // hover and painting behave as on screen.
    class LineEditTest : public VqTest::EditorTest
    {
    protected:
        LineEditTest()
        {
            window.setStyle(&style);
            auto* layout = new QVBoxLayout(&window);
            edit = new QLineEdit(&window);
            other = new QLineEdit(&window);
            for (QLineEdit* lineEdit : { edit, other })
            {
                // A style set on a window does not pass to its child widgets, so each field gets
                // it separately.
                lineEdit->setStyle(&style);
                // The sampling points rely on this size: row 12 is the middle of the height, and x
                // 0 to 3 cross the left border.
                lineEdit->setFixedSize(160, 24);
                layout->addWidget(lineEdit);
            }
            // A fatal ASSERT returns from the function and cannot be used in a constructor, so a
            // window that fails to become active is reported without stopping here.
            EXPECT_TRUE(VqTest::ShowActive(window));
            // Focus and hover both change the border, so the first field must begin with neither.
            // Processing events lets both changes arrive before the test body runs.
            other->setFocus();
            QCursor::setPos(window.mapToGlobal(QPoint(-50, -50)));
            QCoreApplication::processEvents();
        }
        ~LineEditTest() override
        {
            for (QLineEdit* lineEdit : { edit, other })
            {
                // Detaches the fields while they, the window and the style all still exist.
                // Members are destroyed only after this body.
                lineEdit->setStyle(nullptr);
            }
        }

        // Renders the field anew for every call, so it shows the current state without waiting for
        // a repaint on screen. The coordinates are image pixels, which match widget coordinates at
        // a device pixel ratio of 1.
        QColor pixel(int x, int y) { return edit->grab().toImage().pixelColor(x, y); }
        // Gives null while no button of that object name exists, so callers test for that before
        // using the result.
        QToolButton* button(const char* name) { return edit->findChild<QToolButton*>(QLatin1String(name)); }
        // Samples x 130, y 12 in a field of 160 by 24: inside the borders and to the right of
        // where short text ends.
        QColor panelColour() { return pixel(edit->width() - 30, edit->height() / 2); }

        // Declared before the window and therefore destroyed after it, because the window still
        // uses the style while it is torn down.
        Style style{ QStyleFactory::create(QStringLiteral("Fusion")) };
        QWidget window;
        QLineEdit* edit = nullptr;
        QLineEdit* other = nullptr;
    };

    TEST_F(LineEditTest, RefusedInputShowsTheErrorIconBorderAndToolTip)
    {
        edit->setClearButtonEnabled(true);
        QIntValidator validator(0, 100);
        edit->setValidator(&validator);
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("12"));
        EXPECT_FALSE(edit->property("HasError").toBool());
        ASSERT_NE(button("ErrorToolButton"), nullptr);
        EXPECT_FALSE(button("ErrorToolButton")->isVisible());

        // A letter can never become part of a number from 0 to 100, so the validator rejects the
        // key, the text stays valid and no error arises.
        QTest::keyClicks(edit, QStringLiteral("x"));
        EXPECT_EQ(edit->text(), QStringLiteral("12")) << "the validator refuses the key";
        // Unlike typing, setText stores a text that the validator refuses. This is how the field
        // gets into the error state.
        edit->setText(QStringLiteral("abc"));
        EXPECT_TRUE(edit->property("HasError").toBool());
        QToolButton* error = button("ErrorToolButton");
        QToolButton* clear = LineEdit::getClearButton(edit);
        ASSERT_NE(clear, nullptr);
        EXPECT_TRUE(error->isVisible());
        EXPECT_TRUE(clear->isVisible());
        // The clear button at the far right, the error icon touching it on its left.
        EXPECT_EQ(clear->geometry().right(), edit->width() - 1 - 2);
        // QRect::right() is the last pixel inside the rectangle, so a difference of 1 means that
        // there is no gap between the two buttons.
        EXPECT_EQ(error->geometry().right(), clear->geometry().left() - 1);
        EXPECT_EQ(pixel(1, edit->height() / 2), ErrorBorder);
        // The border covers x 0 and 1. The field still has the focus, so the panel that begins at
        // x 2 has the focused colour.
        EXPECT_EQ(pixel(2, edit->height() / 2), FocusedPanel) << "the error border is 2 pixels wide";

        // Sent directly, so the tooltip appears without the usual delay. The first text is the
        // default message, used until a field is given its own.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(edit, &help);
        EXPECT_EQ(QToolTip::text(), QStringLiteral("Invalid input"));
        LineEdit::setErrorMessage(edit, QStringLiteral("A number up to 100"));
        // The same event is sent again: the message is looked up when the tooltip is requested, so
        // a change made during the error takes effect.
        QCoreApplication::sendEvent(edit, &help);
        EXPECT_EQ(QToolTip::text(), QStringLiteral("A number up to 100"));
        QToolTip::hideText();
    }

    // Qt sends nothing when a validator is set: the look follows it from the next time the field is drawn.
    TEST_F(LineEditTest, AValidatorSetOnAFieldWhoseTextItRefusesShowsTheErrorWhenDrawn)
    {
        edit->setText(QStringLiteral("again2"));
        EXPECT_FALSE(edit->property("HasError").toBool());
        QIntValidator validator(0, 100);
        edit->setValidator(&validator);
        // update() merely schedules a repaint, and the error state is brought up to date by that
        // repaint. Hence the wait for the property instead of an immediate check.
        edit->update();
        EXPECT_TRUE(QTest::qWaitFor([&] { return edit->property("HasError").toBool(); }, 2000));
        ASSERT_NE(button("ErrorToolButton"), nullptr);
        EXPECT_TRUE(button("ErrorToolButton")->isVisible());
        EXPECT_EQ(pixel(1, edit->height() / 2), ErrorBorder);

        // The way back works alike: the text is unchanged, and the error goes once the field is
        // drawn without a validator.
        edit->setValidator(nullptr);
        edit->update();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !edit->property("HasError").toBool(); }, 2000)) << "no validator accepts any text";
        EXPECT_NE(pixel(1, edit->height() / 2), ErrorBorder);
    }

    TEST_F(LineEditTest, WithoutTheErrorIconTheBorderStillShowsTheError)
    {
        LineEdit::setErrorIconEnabled(edit, false);
        // An external error is set by the caller and needs no validator. It stays until the caller
        // takes it back.
        LineEdit::setExternalError(edit, true);
        EXPECT_TRUE(edit->property("HasError").toBool());
        // Both outcomes are fine with the icon turned off: a button that was never created, or one
        // that is hidden.
        EXPECT_TRUE(button("ErrorToolButton") == nullptr || !button("ErrorToolButton")->isVisible());
        EXPECT_EQ(pixel(1, edit->height() / 2), ErrorBorder);
        LineEdit::setExternalError(edit, false);
        EXPECT_FALSE(edit->property("HasError").toBool());
        EXPECT_NE(pixel(1, edit->height() / 2), ErrorBorder);
    }

    TEST_F(LineEditTest, TheClearButtonFollowsTheTextAndReadOnlyState)
    {
        edit->setClearButtonEnabled(true);
        // This is the object name Qt itself gives the action behind its built-in clear button. The
        // action's visibility tells whether there is something to clear.
        QAction* clearAction = edit->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"));
        ASSERT_NE(clearAction, nullptr);
        edit->setText(QStringLiteral("text"));
        EXPECT_TRUE(clearAction->isVisible());
        edit->setText(QString());
        EXPECT_FALSE(clearAction->isVisible());
        edit->setText(QStringLiteral("text"));

        edit->setReadOnly(true);
        // Read-only does not stop setText. The field now has a text to clear, yet the button must
        // be disabled, since a click on it would empty the field.
        edit->setText(QStringLiteral("more"));
        EXPECT_FALSE(LineEdit::getClearButton(edit)->isEnabled());
        LineEdit::setEnableClearButtonWhenReadOnly(edit, true);
        edit->setText(QStringLiteral("again"));
        EXPECT_TRUE(LineEdit::getClearButton(edit)->isEnabled());

        // With the permission granted, the click empties the field although it is still read-only,
        // and the empty text hides the action again.
        QTest::mouseClick(LineEdit::getClearButton(edit), Qt::LeftButton);
        EXPECT_EQ(edit->text(), QString());
        EXPECT_FALSE(clearAction->isVisible());
    }

    TEST_F(LineEditTest, TheClearButtonOfAReadOnlyFieldFollowsItsPermissionAtOnce)
    {
        // Clicking an enabled clear button empties the field, read-only or not.
        edit->setClearButtonEnabled(true);
        edit->setText(QStringLiteral("text"));
        QToolButton* clear = LineEdit::getClearButton(edit);
        ASSERT_NE(clear, nullptr);
        struct Step
        {
            const char* what;
            std::function<void()> change;
            bool enabled;
        };
        // The steps build on one another, so their order matters. The button is enabled when the
        // field is writable or clearing is allowed. A new text must not change that, and the
        // permission outlasts the switch to writable and back.
        const Step steps[] = {
            { "made read-only", [&] { edit->setReadOnly(true); }, false },
            { "allowed to clear", [&] { LineEdit::setEnableClearButtonWhenReadOnly(edit, true); }, true },
            { "given a new text while allowed", [&] { edit->setText(QStringLiteral("more")); }, true },
            { "no longer allowed", [&] { LineEdit::setEnableClearButtonWhenReadOnly(edit, false); }, false },
            { "given a new text", [&] { edit->setText(QStringLiteral("again")); }, false },
            { "allowed again", [&] { LineEdit::setEnableClearButtonWhenReadOnly(edit, true); }, true },
            { "writable again", [&] { edit->setReadOnly(false); }, true },
            { "read-only, still allowed", [&] { edit->setReadOnly(true); }, true },
        };
        for (const Step& step : steps)
        {
            step.change();
            EXPECT_EQ(clear->isEnabled(), step.enabled) << step.what;
        }
        // The last step left the field read-only with clearing allowed. Once the permission is
        // withdrawn, the click meets a disabled button and the text from the fifth step stays.
        LineEdit::setEnableClearButtonWhenReadOnly(edit, false);
        QTest::mouseClick(clear, Qt::LeftButton);
        EXPECT_EQ(edit->text(), QStringLiteral("again")) << "a read-only text that may not be cleared stays";
    }

    TEST_F(LineEditTest, FocusHoverAndDropTargetFrames)
    {
        const QColor palettePanel = panelColour();
        EXPECT_NE(palettePanel, FocusedPanel);
        EXPECT_NE(pixel(0, 12), HoverBorder);

        QCursor::setPos(edit->mapToGlobal(QPoint(80, 12)));
        // Moving the cursor reaches the widget as a later event, so the test waits until the field
        // knows that the pointer is over it.
        ASSERT_TRUE(VqTest::WaitForEvents([&] { return edit->underMouse(); }));
        EXPECT_EQ(pixel(0, 12), HoverBorder);
        EXPECT_EQ(panelColour(), palettePanel) << "hover changes the border only";

        // The pointer is still over the field, so this also shows that the focus border wins over
        // the hover border.
        edit->setFocus();
        EXPECT_EQ(pixel(0, 12), FocusedBorder);
        EXPECT_EQ(panelColour(), FocusedPanel);
        // Takes the focus away, so that the focused colours seen next can only come from the drop
        // target look.
        other->setFocus();

        // A valid target keeps the focused frame at x 0 and a line of panel colour at x 1. The
        // highlight then fills the inside, as the samples at x 3 and in the panel show.
        LineEdit::applyDropTargetStyle(edit, true);
        EXPECT_EQ(pixel(0, 12), FocusedBorder);
        EXPECT_EQ(pixel(1, 12), FocusedPanel) << "the highlight is inset by 2 pixels";
        EXPECT_EQ(pixel(3, 12), FocusedBorder);
        EXPECT_EQ(panelColour(), FocusedBorder);

        // A refused drop replaces the valid class instead of joining it. The field has the focused
        // frame and panel, but without the highlight inside.
        LineEdit::applyDropTargetStyle(edit, false);
        EXPECT_TRUE(Style::hasClass(edit, QStringLiteral("InvalidDropTarget")));
        EXPECT_FALSE(Style::hasClass(edit, QStringLiteral("ValidDropTarget")));
        EXPECT_EQ(pixel(0, 12), FocusedBorder);
        EXPECT_EQ(panelColour(), FocusedPanel);

        LineEdit::removeDropTargetStyle(edit);
        QCursor::setPos(window.mapToGlobal(QPoint(-50, -50)));
        ASSERT_TRUE(VqTest::WaitForEvents([&] { return !edit->underMouse(); }));
        EXPECT_EQ(panelColour(), palettePanel);
    }

    TEST_F(LineEditTest, TheSearchIconIsAddedOnce)
    {
        LineEdit::applySearchStyle(edit);
        LineEdit::applySearchStyle(edit);
        // The error icon counts even though the field has no error: its action is present and
        // merely hidden. A second search icon would make the total 3.
        EXPECT_EQ(edit->actions().size(), 2) << "the error icon and one search icon";
        QToolButton* search = button("SearchToolButton");
        ASSERT_NE(search, nullptr);
        EXPECT_TRUE(search->isVisible());
        EXPECT_LT(search->geometry().left(), edit->width() / 2);
        EXPECT_EQ(search->y(), (edit->height() - search->height()) / 2);
        // Removing the style hides the button without deleting it, so the pointer stays usable and
        // applying the style again shows the same button.
        LineEdit::removeSearchStyle(edit);
        EXPECT_FALSE(search->isVisible());
        LineEdit::applySearchStyle(edit);
        EXPECT_EQ(button("SearchToolButton"), search);
        EXPECT_TRUE(search->isVisible());
    }

    TEST_F(LineEditTest, TheFirstClickSelectsAllAndTheNextPlacesTheCursor)
    {
        edit->setText(QStringLiteral("some words here"));
        // This click also brings the focus, and that selects the whole text. The second click
        // finds the field already focused, so it places the cursor and thereby drops the
        // selection.
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(20, 12));
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(edit->selectedText(), QStringLiteral("some words here"));
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(20, 12));
        EXPECT_EQ(edit->selectedText(), QString());

        // Read only: the click only focuses.
        other->setFocus();
        // The focus was moved away first, so this click is a focusing one again. It leaves the
        // selection empty because the field is read-only.
        edit->setReadOnly(true);
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(20, 12));
        EXPECT_EQ(edit->selectedText(), QString());
    }

    TEST_F(LineEditTest, UnpolishRestoresTheOwnHoverSetting)
    {
        QLineEdit plain;
        plain.setAttribute(Qt::WA_Hover, false);
        plain.setStyle(&style);
        // Polishing normally waits until a widget is first shown. This forces it for a field that
        // stays hidden.
        plain.ensurePolished();
        EXPECT_TRUE(plain.testAttribute(Qt::WA_Hover));
        // Polishing turns hover on and keeps the earlier setting in this property. A missing
        // property would be an invalid QVariant, which differs from a stored false.
        EXPECT_EQ(plain.property("_storedWaHoverState"), QVariant(false));
        style.unpolish(&plain);
        EXPECT_TRUE(plain.testAttribute(Qt::WA_Hover)) << "restored one turn of the event loop later";
        // Runs the restore that the unpolish left for the next turn of the event loop.
        QCoreApplication::processEvents();
        EXPECT_FALSE(plain.testAttribute(Qt::WA_Hover));
        plain.setStyle(nullptr);
    }

    TEST_F(LineEditTest, AReapplyOfTheErrorLookKeepsHoverEventsOn)
    {
        // Each change polishes the line edit anew at once: the hover setting that the unpolish
        // puts back one turn later must not switch hover off under the new polish.
        struct Change
        {
            const char* m_name;
            // A plain function pointer is enough, because the lambdas capture nothing and get the
            // field as their argument.
            void (*m_apply)(QLineEdit*);
        };
        // The first change switches the error on and off without returning to the event loop, so
        // two rounds of unpolish and polish come before the first delayed restore can run.
        const Change changes[] = {
            { "external error", [](QLineEdit* e) { LineEdit::setExternalError(e, true); LineEdit::setExternalError(e, false); } },
            { "error icon", [](QLineEdit* e) { LineEdit::setErrorIconEnabled(e, false); } },
        };
        for (const Change& change : changes)
        {
            // Lives on the stack although it has a parent: it is destroyed at the end of the
            // iteration and removes itself from the window, which therefore does not delete it
            // again.
            QLineEdit own(&window);
            // With hover off beforehand, the remembered setting is false, so a restore that comes
            // too late would show as hover being switched off.
            own.setAttribute(Qt::WA_Hover, false);
            own.setStyle(&style);
            own.setFixedSize(160, 24);
            window.layout()->addWidget(&own);
            own.show();
            QCoreApplication::processEvents();
            ASSERT_TRUE(own.testAttribute(Qt::WA_Hover)) << change.m_name;

            change.m_apply(&own);
            // A restore still pending from the change would take effect here, before the attribute
            // is checked.
            QCoreApplication::processEvents();
            // Without hover events the border no longer follows the pointer.
            EXPECT_TRUE(own.testAttribute(Qt::WA_Hover)) << change.m_name;
            own.setStyle(nullptr);
        }
    }

    TEST_F(LineEditTest, ContentsMakeRoomOnlyForVisibleIcons)
    {
        QStyleOptionFrame option;
        option.initFrom(edit);
        // With no icon visible, the style has to give the text the same rectangle as its base
        // style does.
        const QRect base = style.baseStyle()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        EXPECT_EQ(style.subElementRect(QStyle::SE_LineEditContents, &option, edit), base);
        // The window is not a line edit, and for such a widget the result is a null rectangle.
        EXPECT_TRUE(LineEdit::lineEditContentsRect(&style, QStyle::SE_LineEditContents, &option, &window,
                                                   LineEdit::defaultConfig()).isNull());
    }

    TEST(LineEditConfig, KeysReplaceDefaults)
    {
        // The file gets its name when it is opened and keeps it after close(), which also writes
        // the buffered text out for QSettings. It is removed when this object is destroyed.
        QTemporaryFile file;
        ASSERT_TRUE(file.open());
        // The keys stand at the top level, so no group is entered before loading. @Size(20 10) is
        // the form in which QSettings stores a QSize in an ini file.
        file.write("BorderRadius=5\nErrorBorderColor=#00FF00\nClearImageSize=@Size(20 10)\nAutoSelectAllOnClickFocus=false\n");
        file.close();
        QSettings settings(file.fileName(), QSettings::IniFormat);
        const LineEdit::Config config = LineEdit::loadConfig(settings);
        EXPECT_EQ(config.borderRadius, 5);
        EXPECT_EQ(config.errorBorderColor, QColor(0, 255, 0));
        EXPECT_EQ(config.clearImageSize, QSize(20, 10));
        EXPECT_FALSE(config.autoSelectAllOnClickFocus);
        EXPECT_EQ(config.errorLineWidth, 2) << "a missing key keeps its default";
        EXPECT_EQ(config.placeHolderTextColor, QColor(QStringLiteral("#999999")));
    }
} // namespace
