/*
 * Drives the two text forms of a colour, the RGBA number boxes and the hex field, from both sides.
 * Input by key or text has to change the components and send signals, with a begin and an end
 * around an editing run; values set through the edit's own setters have to show without sending
 * component signals, and must not disturb what the user is typing. Tests that need focus show the
 * edit first. The hex tests also cover how digits map to channels, how out-of-range components are
 * shown, and how the field behaves with and without alpha.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorHexEdit.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorRGBAEdit.h>
#include <VqQtComponents/Components/Widgets/SpinBox.h>

#include <Editor/EditorTestHost.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace
{
    using VqQtComponents::ColorHexEdit;
    using VqQtComponents::ColorRGBAEdit;

    class ColorEditsTest : public VqTest::EditorTest
    {
    };

    // The tests index this list by channel: 0 is red, 1 green, 3 alpha. findChildren follows the
    // order of the children, so reordering the boxes in the edit shifts these indexes.
    QList<VqQtComponents::DoubleSpinBox*> boxesOf(ColorRGBAEdit& edit)
    {
        return edit.findChildren<VqQtComponents::DoubleSpinBox*>();
    }

    TEST_F(ColorEditsTest, RgbaBoxesAcceptOverBrightValuesInStepsOfOneByte)
    {
        ColorRGBAEdit edit;
        const auto boxes = boxesOf(edit);
        ASSERT_EQ(boxes.size(), 4);
        auto* red = boxes[0];
        EXPECT_EQ(red->width(), 52);
        // Beyond the upper limit, so the box stops at 12.5.
        red->setValue(12.6);
        EXPECT_DOUBLE_EQ(red->value(), 12.5);
        // Back to 0 before the spies are attached, so that one step gives exactly 1/255 and the
        // earlier values are not counted.
        red->setValue(0.0);
        QSignalSpy changed(&edit, &ColorRGBAEdit::redChanged);
        QSignalSpy began(&edit, &ColorRGBAEdit::valueChangeBegan);
        QSignalSpy ended(&edit, &ColorRGBAEdit::valueChangeEnded);
        edit.show();
        red->setFocus();
        // One key press is a whole run of its own: it begins, changes and ends.
        QTest::keyClick(red, Qt::Key_Up);
        ASSERT_EQ(changed.count(), 1);
        EXPECT_NEAR(changed.at(0).at(0).toDouble(), 1.0 / 255.0, 1e-9);
        EXPECT_EQ(began.count(), 1);
        EXPECT_EQ(ended.count(), 1);
        // The text is read once the box has lost focus. It is rounded to three decimals, 0.0039 to
        // 0.004, while the signal carried the full 1/255.
        red->clearFocus();
        EXPECT_EQ(red->findChild<QLineEdit*>()->text(), "0.004");
    }

    TEST_F(ColorEditsTest, RgbaValuesFromThePickerAreSilentAndNeverOverwriteTyping)
    {
        ColorRGBAEdit edit;
        auto* green = boxesOf(edit)[1];
        QSignalSpy changed(&edit, &ColorRGBAEdit::greenChanged);
        edit.setGreen(0.25);
        EXPECT_DOUBLE_EQ(green->value(), 0.25);
        EXPECT_DOUBLE_EQ(edit.green(), 0.25);
        EXPECT_EQ(changed.count(), 0);

        edit.show();
        // The window has to be active for the box to receive focus, and the box counts as being
        // edited while it has it.
        QApplication::setActiveWindow(&edit);
        green->setFocus();
        ASSERT_TRUE(green->isEditing());
        // The value is dropped, not kept for later: the edit itself still reports 0.25 as well.
        edit.setGreen(0.75);
        EXPECT_DOUBLE_EQ(green->value(), 0.25);
        EXPECT_DOUBLE_EQ(edit.green(), 0.25);
    }

    TEST_F(ColorEditsTest, RgbModeHidesAlphaAndMakesItOpaque)
    {
        ColorRGBAEdit edit;
        // A child of a hidden window is not visible in any case, so without this the checks for
        // hidden alpha would prove nothing.
        edit.show();
        edit.setAlpha(0.5);
        QSignalSpy mode(&edit, &ColorRGBAEdit::modeChanged);
        QSignalSpy alpha(&edit, &ColorRGBAEdit::alphaChanged);
        // Alpha goes from 0.5 to 1 without alphaChanged; modeChanged is the one sign of it, and
        // setting the same mode again sends nothing.
        edit.setMode(ColorRGBAEdit::Rgb);
        EXPECT_FALSE(boxesOf(edit)[3]->isVisible());
        const auto labels = edit.findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 4);
        EXPECT_EQ(labels[3]->text(), "A");
        EXPECT_FALSE(labels[3]->isVisible());
        EXPECT_DOUBLE_EQ(edit.alpha(), 1.0);
        EXPECT_EQ(alpha.count(), 0);
        EXPECT_EQ(mode.count(), 1);
        edit.setMode(ColorRGBAEdit::Rgb);
        EXPECT_EQ(mode.count(), 1);

        QSignalSpy readOnly(&edit, &ColorRGBAEdit::readOnlyChanged);
        edit.setReadOnly(true);
        EXPECT_TRUE(boxesOf(edit)[0]->isReadOnly());
        EXPECT_EQ(readOnly.count(), 1);
    }

    // Counts from its construction on, so it is created after any text or value a test does not
    // want to count.
    struct HexSpies
    {
        explicit HexSpies(ColorHexEdit& edit)
            : began(&edit, &ColorHexEdit::valueChangeBegan)
            , red(&edit, &ColorHexEdit::redChanged)
            , green(&edit, &ColorHexEdit::greenChanged)
            , blue(&edit, &ColorHexEdit::blueChanged)
            , alpha(&edit, &ColorHexEdit::alphaChanged)
        {
        }
        QSignalSpy began, red, green, blue, alpha;
    };

    TEST_F(ColorEditsTest, PastedHexTextAnnouncesTheChangedComponents)
    {
        ColorHexEdit edit;
        auto* field = edit.findChild<QLineEdit*>("colorhexedit");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), "000000");
        HexSpies spies(edit);
        // Text set on the field counts as the user's input and opens a run. 80 is 128, hence green
        // 128/255; blue was 0 and stays 0, so it is not announced.
        field->setText("ff8000");
        EXPECT_EQ(spies.began.count(), 1);
        ASSERT_EQ(spies.red.count(), 1);
        EXPECT_DOUBLE_EQ(spies.red.at(0).at(0).toDouble(), 1.0);
        ASSERT_EQ(spies.green.count(), 1);
        EXPECT_DOUBLE_EQ(spies.green.at(0).at(0).toDouble(), 128.0 / 255.0);
        EXPECT_EQ(spies.blue.count(), 0);
    }

    TEST_F(ColorEditsTest, EachKeystrokeRereadsTheWholeText)
    {
        ColorHexEdit edit;
        auto* field = edit.findChild<QLineEdit*>("colorhexedit");
        edit.show();
        field->setFocus();
        field->clear();
        // The text is read as one hex number, so a short one fills from the right: "f" is 00000f,
        // which is blue 15. The digits move on to green and red as more follow.
        QTest::keyClicks(field, "f");
        EXPECT_DOUBLE_EQ(edit.blue(), 15.0 / 255.0);
        EXPECT_DOUBLE_EQ(edit.red(), 0.0);
        QTest::keyClicks(field, "f");
        EXPECT_DOUBLE_EQ(edit.blue(), 1.0);
        // After "ff" four of the five zeros fit; the fifth is refused along with the letter.
        QTest::keyClicks(field, "g00000"); // the validator refuses 'g'; six digits at most
        EXPECT_EQ(field->text(), "ff0000");
        EXPECT_DOUBLE_EQ(edit.red(), 1.0);
        EXPECT_DOUBLE_EQ(edit.blue(), 0.0);
    }

    TEST_F(ColorEditsTest, ValuesFromThePickerRewriteTheTextOnlyWhenItsValueDiffers)
    {
        ColorHexEdit edit;
        auto* field = edit.findChild<QLineEdit*>("colorhexedit");
        HexSpies spies(edit);
        // 0.5 * 255 = 127.5 rounds to 128, hex 80. The text changes and is read back, so red
        // becomes 128/255.
        edit.setRed(0.5);
        EXPECT_EQ(field->text(), "800000");
        EXPECT_DOUBLE_EQ(edit.red(), 128.0 / 255.0);
        EXPECT_EQ(spies.red.count(), 0);
        EXPECT_EQ(spies.began.count(), 0);
        // The text already stands for this value and is left alone, so nothing is read back and
        // the exact 0.5 stays.
        edit.setRed(0.5);
        EXPECT_DOUBLE_EQ(edit.red(), 0.5);
        EXPECT_EQ(field->text(), "800000");

        // Five digits read as 080000, so red is 8. The setGreen below does not change the value,
        // and the user's shorter spelling has to survive it.
        field->setText("80000"); // the user's spelling of another value
        EXPECT_DOUBLE_EQ(edit.red(), 8.0 / 255.0) << field->text().toStdString();
        edit.setGreen(0.0);
        EXPECT_EQ(field->text(), "80000");

        edit.setAlpha(0.5);
        EXPECT_EQ(field->text(), "80000");
        edit.setEditAlpha(true);
        // With alpha shown the value differs, so the text is written anew in full: red 08, and
        // 0.25 * 255 = 63.75 rounds to 64, hex 40.
        edit.setAlpha(0.25);
        EXPECT_EQ(field->text(), "08000040");
        EXPECT_EQ(ColorHexEdit::convertTextToColorValues(field->text(), true, 1.0)[3], 64.0 / 255.0);

        edit.setRed(4.0); // over-bright: shown as full
        EXPECT_EQ(field->text(), "FF000040");
    }

    // A component without 8-bit digits of its own (over-bright, negative, infinite, or not a
    // number, as a colour read from a damaged file) shows as the nearest byte, never as whatever
    // an out-of-range conversion to an integer happens to give.
    TEST_F(ColorEditsTest, ComponentsBeyondOneByteShowAsTheNearestByte)
    {
        constexpr double infinity = std::numeric_limits<double>::infinity();
        struct Case
        {
            double red;
            const char* text;
        };
        const Case cases[] = {
            { std::numeric_limits<double>::quiet_NaN(), "00" },
            { infinity, "FF" },
            { -infinity, "00" },
            { 1e300, "FF" },
            { -1e300, "00" },
            { 1.5, "FF" },
            { -0.5, "00" },
            { 0.5, "80" },
        };
        for (const Case& c : cases)
        {
            ColorHexEdit edit;
            // Green is full so that the digits next to red are known: a red byte out of range
            // would spill into them or change the length of the text.
            edit.setGreen(1.0);
            edit.setRed(c.red);
            EXPECT_EQ(edit.findChild<QLineEdit*>("colorhexedit")->text(), QString(c.text) + "FF00") << c.red;
        }
    }

    TEST_F(ColorEditsTest, TextConversionByLength)
    {
        struct Case
        {
            const char* text;
            bool editAlpha;
            double red, green, blue, alpha;
        };
        // The last argument of the conversion, 0.5 here, is the alpha used when the text gives
        // none. Without alpha the last six digits count, so "12345678" reads as 345678. With
        // alpha, a text of seven or eight digits gives its first six to RGB and the rest to alpha:
        // "1234567" ends in alpha 7. Six digits or fewer are RGB in either mode.
        const Case cases[] = {
            { "ff8000", false, 1, 128 / 255.0, 0, 0.5 },
            { "", false, 0, 0, 0, 0.5 },
            { "12345678", false, 0x34 / 255.0, 0x56 / 255.0, 0x78 / 255.0, 0.5 },
            { "1234567", true, 0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0, 7 / 255.0 },
            { "12345678", true, 0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0, 0x78 / 255.0 },
            { "f", true, 0, 0, 15 / 255.0, 0.5 },
        };
        for (const Case& c : cases)
        {
            const auto values = ColorHexEdit::convertTextToColorValues(c.text, c.editAlpha, 0.5);
            EXPECT_DOUBLE_EQ(values[0], c.red) << c.text;
            EXPECT_DOUBLE_EQ(values[1], c.green) << c.text;
            EXPECT_DOUBLE_EQ(values[2], c.blue) << c.text;
            EXPECT_DOUBLE_EQ(values[3], c.alpha) << c.text;
        }
    }

    TEST_F(ColorEditsTest, ContextMenuCopiesTheValueWithAndWithoutAlpha)
    {
        ColorHexEdit edit;
        auto* field = edit.findChild<QLineEdit*>("colorhexedit");
        edit.setRed(1.0);
        edit.setGreen(128.0 / 255.0);
        ASSERT_EQ(field->text(), "FF8000");
        edit.show();
        // Returns while the menu is still open, so the menu can be fetched as the active popup.
        edit.showContextMenu(QPoint(5, 5));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> actions = menu->actions();
        ASSERT_GE(actions.size(), 4);
        EXPECT_EQ(actions[0]->text(), "Copy Value (With Alpha)");
        EXPECT_EQ(actions[1]->text(), "Copy Value");
        EXPECT_TRUE(actions[2]->isSeparator());
        // This entry copies the digits in upper case as the field shows them; the one with alpha
        // writes lower case and adds ff for the opaque alpha.
        actions[1]->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), "FF8000");
        actions[0]->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), "ff8000ff");
        menu->close();
        QApplication::processEvents();
    }

    TEST_F(ColorEditsTest, FocusBracketsAnEditingRun)
    {
        ColorHexEdit edit;
        auto* field = edit.findChild<QLineEdit*>("colorhexedit");
        // A second widget in the same window gives the focus somewhere to go, and holding it first
        // makes the move to the field a real change of focus.
        auto* other = new QLineEdit(&edit);
        edit.layout()->addWidget(other);
        edit.show();
        QApplication::setActiveWindow(&edit);
        other->setFocus();
        QSignalSpy began(&edit, &ColorHexEdit::valueChangeBegan);
        QSignalSpy ended(&edit, &ColorHexEdit::valueChangeEnded);
        field->setFocus();
        EXPECT_EQ(began.count(), 1);
        QTest::keyClicks(field, "1");
        EXPECT_EQ(began.count(), 1); // the run is open already
        other->setFocus();
        EXPECT_GE(ended.count(), 1);
    }

    // The eight digits shown with alpha must stay editable: a keystroke on them reaches the
    // parser of seven and eight digits instead of being refused by the field.
    TEST_F(ColorEditsTest, EightDigitTextShownWithAlphaIsEditable)
    {
        ColorHexEdit edit;
        auto* field = edit.findChild<QLineEdit*>("colorhexedit");
        edit.setEditAlpha(true);
        edit.setAlpha(0.5);
        ASSERT_EQ(field->text(), "00000080");
        edit.show();
        QApplication::setActiveWindow(&edit);
        field->setFocus();
        field->end(false);
        // Seven digits leave one for alpha, so it reads as 8/255; typing "f" after it makes 8f,
        // which is 143.
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(field->text(), "0000008");
        EXPECT_DOUBLE_EQ(edit.alpha(), 8.0 / 255.0);
        QTest::keyClicks(field, "f");
        EXPECT_EQ(field->text(), "0000008f");
        EXPECT_DOUBLE_EQ(edit.alpha(), 143.0 / 255.0);
        // A ninth digit would shift every component by one digit, and a letter that is not a
        // digit would read as black: both are refused like any other text beyond the format.
        QTest::keyClicks(field, "f");
        QTest::keyClicks(field, "g");
        EXPECT_EQ(field->text(), "0000008f");
        EXPECT_DOUBLE_EQ(edit.blue(), 0.0);
        EXPECT_DOUBLE_EQ(edit.alpha(), 143.0 / 255.0);

        // Switched back, the field shows the six digits it now validates, even for a colour whose six
        // digits read as the value the eight did (black, fully transparent).
        edit.setAlpha(0.0);
        ASSERT_EQ(field->text(), "00000000");
        // Both texts read as 0, so a comparison of values alone would leave eight digits in a
        // field that now accepts six.
        edit.setEditAlpha(false);
        EXPECT_EQ(field->text(), "000000");
        field->end(false);
        QTest::keyClicks(field, "g");
        EXPECT_EQ(field->text(), "000000");
        field->selectAll();
        // The typed digits replace the selection, and the seventh is refused.
        QTest::keyClicks(field, "1234567");
        EXPECT_EQ(field->text(), "123456");
    }
} // namespace
