/*
 * Drives a three-field vector editor both through its setters and by typing into its line edits,
 * then compares field text, values read back and the number of signals. The recurring rule is that
 * vectorChanged follows what the fields show: a call that changes the shown text emits once for
 * the whole vector, and one that leaves it as it was emits nothing. Further tests cover number
 * format, locale, the colour frame with its flavor, and labels.
 */
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/VectorEdit.h>

#include <Editor/EditorTestHost.h>

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace
{
    using VqQtComponents::VectorEdit;
    using VqQtComponents::VectorEditElement;

    class VectorEditTest : public VqTest::EditorTest
    {
    protected:
        // The tests index this list as x, y, z. findChildren returns children in the order they
        // were added, so creating the fields in another order would break those indexes.
        static QList<QLineEdit*> fields(VectorEdit& edit) { return edit.findChildren<QLineEdit*>(); }
        // Limited to direct children so that labels nested deeper are not picked up. first() needs
        // a non-empty list, so the editor must have at least one such label.
        static QLabel* iconLabel(VectorEdit& edit) { return edit.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).first(); }
    };

    TEST_F(VectorEditTest, SettingTheWholeVectorEmitsOnceAndEqualValuesNothing)
    {
        VectorEdit edit;
        EXPECT_EQ(edit.xLabel(), "X");
        EXPECT_EQ(edit.zLabel(), "Z");
        QSignalSpy changed(&edit, &VectorEdit::vectorChanged);
        edit.setVector(1.0f, 2.0f, 3.0f);
        EXPECT_EQ(changed.count(), 1);
        edit.setVector(QVector3D(1.0f, 2.0f, 3.0f));
        // 1.000001 differs from 1 by about one millionth and still reads "1" at six significant
        // digits, so it counts as no change.
        edit.setVector(1.000001f, 2.0f, 3.0f);
        EXPECT_EQ(changed.count(), 1);
        edit.setVector(1.0f, 2.0f, 3.5f);
        EXPECT_EQ(changed.count(), 2);
        EXPECT_EQ(edit.vector(), QVector3D(1.0f, 2.0f, 3.5f));
    }

    TEST_F(VectorEditTest, SettingTheShownInfiniteOrNotANumberAgainEmitsNothing)
    {
        // A value the fields already show is no change, also where the difference of the two is not a number.
        const float infinity = std::numeric_limits<float>::infinity();
        // NaN compares unequal even to itself, and infinity minus infinity is NaN, so neither
        // plain equality nor a tolerance on the difference recognises these repeats.
        const float notANumber = std::numeric_limits<float>::quiet_NaN();
        const QVector3D cases[] = { { infinity, 0.0f, 0.0f }, { 1.0f, -infinity, 2.0f }, { notANumber, 1.0f, 2.0f } };
        for (const QVector3D& c : cases)
        {
            VectorEdit edit;
            QSignalSpy changed(&edit, &VectorEdit::vectorChanged);
            edit.setVector(c);
            EXPECT_EQ(changed.count(), 1);
            edit.setVector(c);
            EXPECT_EQ(changed.count(), 1) << fields(edit)[0]->text().toStdString() << ' ' << fields(edit)[1]->text().toStdString();
            // Leaving an infinite or NaN value must still count as a change, so that the rule for
            // repeats does not hold the fields on it.
            edit.setVector(0.0f, 0.0f, 0.0f);
            EXPECT_EQ(changed.count(), 2);
        }
    }

    TEST_F(VectorEditTest, ZeroIsWrittenIntoFieldsThatShowNoNumber)
    {
        // An empty or half-typed field reads as 0; setting 0 there is still a change of what is shown.
        struct Case
        {
            QString typed; // the x field's text before the call; y and z start empty as well
            QVector3D set;
        };
        const Case cases[] = { { QString(), { 0.0f, 0.0f, 0.0f } }, { QStringLiteral("1e"), { 0.0f, 0.0f, 0.0f } },
                               { QStringLiteral("-"), { 0.0f, 0.0f, 0.0f } } };
        for (const Case& c : cases)
        {
            VectorEdit edit;
            // Done before the spy exists, so that a signal from this text change is not counted.
            fields(edit)[0]->setText(c.typed);
            QSignalSpy changed(&edit, &VectorEdit::vectorChanged);
            edit.setVector(c.set);
            EXPECT_EQ(changed.count(), 1) << c.typed.toStdString();
            for (QLineEdit* field : fields(edit))
            {
                EXPECT_EQ(field->text(), QStringLiteral("0")) << c.typed.toStdString();
            }
            // The fields now really show "0", so the same call that emitted a moment ago has
            // nothing left to change.
            edit.setVector(c.set);
            EXPECT_EQ(changed.count(), 1) << c.typed.toStdString();
        }
    }

    TEST_F(VectorEditTest, SingleAxesShowSixSignificantDigits)
    {
        struct Case
        {
            float value;
            QString text;
        };
        // Six digits hide the float's rounding error: 0.1f is really about 0.10000000149. 1234567
        // has seven digits, so it is rounded and switches to exponent form.
        const Case cases[] = { { 0.1f, "0.1" }, { 1234567.0f, "1.23457e+06" }, { -2.5f, "-2.5" } };
        for (const Case& c : cases)
        {
            VectorEdit edit;
            QSignalSpy changed(&edit, &VectorEdit::vectorChanged);
            edit.setX(c.value);
            EXPECT_EQ(fields(edit)[0]->text(), c.text);
            EXPECT_EQ(changed.count(), 1);
        }
        VectorEdit edit;
        QSignalSpy changed(&edit, &VectorEdit::vectorChanged);
        // Typing reports every keystroke: the field passes through "1" and then "12", which makes
        // two signals.
        QTest::keyClicks(fields(edit)[1], "12");
        EXPECT_EQ(changed.count(), 2);
        EXPECT_FLOAT_EQ(edit.y(), 12.0f);
        // Text that is not a number reads back as 0 and is not an error.
        fields(edit)[2]->setText("abc");
        EXPECT_FLOAT_EQ(edit.z(), 0.0f);
    }

    TEST_F(VectorEditTest, TypedNumbersReadTheSameUnderADecimalCommaLocale)
    {
        // The fields show and read numbers with a point whatever the user's locale: what they let
        // through must read back as the number typed, never as 0.
        struct Case
        {
            const char* typed;
            QString shown;
            float value;
        };
        // In the second case the comma is refused as it is typed while the digits around it pass,
        // so "3,5" becomes "35" and must read as 35.
        const Case cases[] = { { "2.5", "2.5", 2.5f }, { "3,5", "35", 35.0f }, { "-1e2", "-1e2", -100.0f } };
        // The default locale is process-wide and is picked up by QLocale objects created later, so
        // it is set before the editors are made. The loop uses EXPECT, which does not return
        // early, so the reset to the C locale after it is still reached.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        for (const Case& c : cases)
        {
            VectorEdit edit;
            QTest::keyClicks(fields(edit)[1], c.typed);
            EXPECT_EQ(fields(edit)[1]->text(), c.shown) << c.typed;
            EXPECT_FLOAT_EQ(edit.y(), c.value) << c.typed;
        }
        QLocale::setDefault(QLocale::c());
    }

    TEST_F(VectorEditTest, AxisColoursFrameTheFieldsUntilAFlavorIsSet)
    {
        VectorEdit edit;
        // White stands for no frame: the style sheet stays empty.
        edit.setXColor(Qt::white);
        EXPECT_TRUE(fields(edit)[0]->styleSheet().isEmpty());
        edit.setXColor(Qt::red);
        EXPECT_EQ(fields(edit)[0]->styleSheet(), "QLineEdit:enabled { border: 1px solid \"#ff0000\"; }");
        edit.show();
        QLineEdit* x = fields(edit)[0];
        const QImage framed = x->grab().toImage();
        // Column 0 at half height lies on the one-pixel left border, away from the corners.
        EXPECT_EQ(framed.pixelColor(0, x->height() / 2), QColor(Qt::red));

        QSignalSpy flavor(&edit, &VectorEdit::flavorChanged);
        // A flavor other than Plain takes the frame's place and shows an icon. The axis colour is
        // kept meanwhile, so returning to Plain below brings the red frame back.
        edit.setFlavor(VectorEditElement::Invalid);
        EXPECT_EQ(flavor.count(), 1);
        EXPECT_TRUE(x->styleSheet().isEmpty());
        EXPECT_FALSE(iconLabel(edit)->pixmap(Qt::ReturnByValue).isNull());
        edit.setFlavor(VectorEditElement::Invalid);
        EXPECT_EQ(flavor.count(), 1);
        edit.setFlavor(VectorEditElement::Plain);
        EXPECT_FALSE(x->styleSheet().isEmpty());
        EXPECT_TRUE(iconLabel(edit)->pixmap(Qt::ReturnByValue).isNull());
        EXPECT_EQ(edit.xColor(), QColor(Qt::red));
    }

    TEST_F(VectorEditTest, LabelsChangeAsManyAsGiven)
    {
        VectorEdit edit;
        // A short list changes the labels from the front and leaves the rest: one entry sets x and
        // keeps "Y", and an empty list changes nothing.
        edit.setLabels(QStringList{ "A" });
        EXPECT_EQ(edit.xLabel(), "A");
        EXPECT_EQ(edit.yLabel(), "Y");
        edit.setLabels(QStringList{});
        EXPECT_EQ(edit.xLabel(), "A");
        edit.setLabels("R", "G", "B");
        EXPECT_EQ(QStringList({ edit.xLabel(), edit.yLabel(), edit.zLabel() }), QStringList({ "R", "G", "B" }));
    }
} // namespace
