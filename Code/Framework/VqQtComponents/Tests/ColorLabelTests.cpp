#include <VqQtComponents/Components/Widgets/ColorLabel.h>
#include <VqQtComponents/Components/Widgets/ColorPicker.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorHexEdit.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/Swatch.h>

#include <Common/PoisonFreedMemory.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::ColorLabel;
    using VqQtComponents::toQColor;

    class ColorLabelTest : public VqTest::EditorTest
    {
    protected:
        static QLineEdit* codeField(ColorLabel& label) { return label.findChild<VqQtComponents::ColorHexEdit*>()->findChild<QLineEdit*>(); }
    };

    TEST_F(ColorLabelTest, ShowsOpaqueRedAndEmitsOnlyForNewColours)
    {
        ColorLabel label;
        EXPECT_EQ(codeField(label)->text(), "FF0000");
        QSignalSpy changed(&label, &ColorLabel::colorChanged);
        label.setColor(VQ::Color(1.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(changed.count(), 0);
        label.setColor(VQ::Color(1.0f, 0.0f, 0.0f, 0.5f));
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(codeField(label)->text(), "FF0000");
        label.setColor(VQ::Color(0.0f, 0.0f, 1.0f, 0.5f));
        EXPECT_EQ(changed.count(), 2);
        EXPECT_EQ(codeField(label)->text(), "0000FF");
    }

    TEST_F(ColorLabelTest, AColourThatIsNotANumberIsTakenOnce)
    {
        // A NaN channel (a colour read from a damaged file) differs from every colour, itself included:
        // the swatch's echo of it must not come back into the label again and again.
        ColorLabel label;
        QSignalSpy changed(&label, &ColorLabel::colorChanged);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        label.setColor(VQ::Color(nan, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(changed.count(), 1);
        EXPECT_TRUE(std::isnan(label.findChild<VqQtComponents::Swatch*>()->color().GetR()));
        label.setColor(VQ::Color(0.0f, 0.0f, 1.0f, 1.0f));
        EXPECT_EQ(changed.count(), 2);
        EXPECT_EQ(codeField(label)->text(), "0000FF");
    }

    TEST_F(ColorLabelTest, LeavingTheCodeUntouchedKeepsTheAlphaAndTypingACodeMakesItOpaque)
    {
        QWidget window;
        auto* label = new ColorLabel(VQ::Color(0.0f, 1.0f, 0.0f, 0.5f), &window);
        auto* other = new QLineEdit(&window);
        other->move(0, 40);
        ASSERT_TRUE(VqTest::ShowActive(window));
        QSignalSpy changed(label, &ColorLabel::colorChanged);
        codeField(*label)->setFocus();
        other->setFocus();
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(label->color().GetA(), 0.5f);
        EXPECT_EQ(label->color().GetG(), 1.0f);

        codeField(*label)->setFocus();
        codeField(*label)->selectAll();
        QTest::keyClicks(codeField(*label), "336699");
        QTest::keyClick(codeField(*label), Qt::Key_Return);
        EXPECT_EQ(toQColor(label->color()), QColor(0x33, 0x66, 0x99));
        EXPECT_EQ(label->color().GetA(), 1.0f);
        EXPECT_EQ(changed.count(), 1);
    }

    // The code shows each channel as its nearest byte: a colour between two bytes, or brighter than white,
    // reads back as other numbers, and a code left as it was shown must not replace the colour with them.
    TEST_F(ColorLabelTest, ACodeLeftAsShownKeepsAColourItsDigitsOnlyApproximate)
    {
        const VQ::Color colours[] = { VQ::Color(0.5f, 0.25f, 0.75f, 0.5f), VQ::Color(2.0f, 0.5f, 0.1f, 1.0f) };
        for (const bool byReturn : { false, true })
        {
            for (const VQ::Color& colour : colours)
            {
                QWidget window;
                auto* label = new ColorLabel(colour, &window);
                auto* other = new QLineEdit(&window);
                other->move(0, 40);
                ASSERT_TRUE(VqTest::ShowActive(window));
                QSignalSpy changed(label, &ColorLabel::colorChanged);
                codeField(*label)->setFocus();
                if (byReturn)
                {
                    QTest::keyClick(codeField(*label), Qt::Key_Return);
                }
                other->setFocus();
                EXPECT_EQ(changed.count(), 0) << colour.GetR() << (byReturn ? " return" : " focus");
                EXPECT_TRUE(label->color() == colour) << label->color().GetR() << " " << label->color().GetA();
            }
        }
    }

    TEST_F(ColorLabelTest, ClickingTheSwatchPicksWithoutAlpha)
    {
        ColorLabel label(VQ::Color(0.2f, 0.2f, 0.2f, 1.0f));
        label.setTextInputVisible(false);
        label.show();
        EXPECT_FALSE(codeField(label)->isVisible());
        auto* swatch = label.findChild<VqQtComponents::Swatch*>();
        ASSERT_TRUE(swatch->isVisible());
        QSignalSpy changed(&label, &ColorLabel::colorChanged);
        for (const bool ok : { false, true })
        {
            VqTest::AnswerNextModal([ok](QWidget* modal) {
                ASSERT_NE(modal, nullptr);
                auto* picker = modal->findChild<VqQtComponents::ColorPicker*>();
                ASSERT_NE(picker, nullptr);
                EXPECT_EQ(picker->windowTitle(), "Color Picker RGB");
                EXPECT_EQ(picker->configuration(), VqQtComponents::ColorPicker::ConfigurationRGB);
                picker->setCurrentColor(VQ::Color(0.0f, 0.0f, 1.0f, 1.0f));
                picker->findChild<QDialogButtonBox*>()->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
            });
            QTest::mouseClick(swatch, Qt::LeftButton);
            EXPECT_EQ(changed.count(), ok ? 1 : 0);
        }
        EXPECT_EQ(toQColor(label.color()), QColor(0, 0, 255));
    }

    // The picker runs its own event loop, in which the label may be given a colour from outside (its property
    // refreshed): a cancelled picker answers with the colour it was opened with, which is no choice to take.
    TEST_F(ColorLabelTest, AColourSetWhileThePickerIsOpenOutlivesACancelledPicker)
    {
        const VQ::Color opened(0.2f, 0.2f, 0.2f, 1.0f);
        const VQ::Color fromOutside(0.0f, 1.0f, 0.0f, 1.0f);
        const VQ::Color chosen(0.0f, 0.0f, 1.0f, 1.0f);
        for (const bool ok : { false, true })
        {
            ColorLabel label(opened);
            label.show();
            QSignalSpy changed(&label, &ColorLabel::colorChanged);
            VqTest::AnswerNextModal([&](QWidget* modal) {
                label.setColor(fromOutside);
                auto* picker = modal->findChild<VqQtComponents::ColorPicker*>();
                ASSERT_NE(picker, nullptr);
                if (ok)
                {
                    picker->setCurrentColor(chosen);
                }
                picker->findChild<QDialogButtonBox*>()->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
            });
            QTest::mouseClick(label.findChild<VqQtComponents::Swatch*>(), Qt::LeftButton);
            EXPECT_TRUE(label.color() == (ok ? chosen : fromOutside)) << (ok ? "ok" : "cancel");
            EXPECT_EQ(changed.count(), ok ? 2 : 1) << (ok ? "ok" : "cancel");
        }
    }

    TEST_F(ColorLabelTest, ALabelDestroyedWhileItsPickerIsOpenTakesNoColour)
    {
        // The label is an inspector row, which may be rebuilt while the picker runs its event loop; the picker goes with
        // the label, and nothing may be set on the label afterwards.
        VqTest::ScopedFreedMemoryPoison poison;
        QWidget row;
        auto* label = new ColorLabel(VQ::Color(0.2f, 0.2f, 0.2f, 1.0f), &row);
        label->setTextInputVisible(false);
        row.show();
        const QPointer<ColorLabel> watched(label);
        bool answered = false;
        VqTest::AnswerNextModal([&](QWidget*) {
            answered = true;
            delete label;
        });
        QTest::mouseClick(label->findChild<VqQtComponents::Swatch*>(), Qt::LeftButton);
        EXPECT_TRUE(answered);
        EXPECT_TRUE(watched.isNull());
    }
} // namespace

namespace
{
    // An inspector row may be rebuilt as soon as its colour changes, the label with it, while the code field
    // that finished the edit is still inside its own key or focus handling.
    TEST_F(ColorLabelTest, ALabelDestroyedWhenATypedCodeChangesItsColourIsGoneSafely)
    {
        VqTest::ScopedFreedMemoryPoison poison;
        for (const bool byReturn : { true, false })
        {
            QWidget window;
            auto* label = new ColorLabel(VQ::Color(0.0f, 1.0f, 0.0f, 1.0f), &window);
            auto* other = new QLineEdit(&window);
            other->move(0, 40);
            ASSERT_TRUE(VqTest::ShowActive(window));
            const QPointer<ColorLabel> watched(label);
            VQ::Color taken;
            QObject::connect(label, &ColorLabel::colorChanged, &window, [&](const VQ::Color& color) {
                taken = color;
                delete label;
            });
            QLineEdit* code = codeField(*label);
            code->setFocus();
            code->selectAll();
            QTest::keyClicks(code, "336699");
            if (byReturn)
            {
                QTest::keyClick(code, Qt::Key_Return);
            }
            else
            {
                other->setFocus();
            }
            QCoreApplication::processEvents();
            EXPECT_TRUE(watched.isNull()) << byReturn;
            EXPECT_EQ(toQColor(taken), QColor(0x33, 0x66, 0x99)) << byReturn;
        }
    }

    // A colour typed into the label's field may lead its owner to close the label: on the spot, or in a question's
    // event loop where the deferred delete is delivered, while the field still handles Return.
    TEST_F(ColorLabelTest, WhoeverHearsATypedColourMayCloseTheLabel)
    {
        VqTest::ScopedFreedMemoryPoison poison;
        for (const bool deferred : { false, true })
        {
            SCOPED_TRACE(deferred ? "deferred delete delivered inside" : "deleted on the spot");
            const QPointer<VqQtComponents::ColorLabel> label = new VqQtComponents::ColorLabel(VQ::Color(1.0f, 0.0f, 0.0f, 1.0f));
            ASSERT_TRUE(VqTest::ShowActive(*label));
            int heard = 0;
            QObject::connect(label, &VqQtComponents::ColorLabel::colorChanged, [&] {
                ++heard;
                if (deferred)
                {
                    label->deleteLater();
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                }
                else
                {
                    delete label.data();
                }
            });
            auto* edit = label->findChild<VqQtComponents::ColorHexEdit*>()->findChild<QLineEdit*>();
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, "00FF00");
            QTest::keyClick(edit, Qt::Key_Return);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(heard, 1);
            EXPECT_TRUE(label.isNull());
            delete label.data();
        }
    }
} // namespace
