/*
 * Exercises the small colour widgets and number boxes through what a user or caller can observe:
 * grabbed pixels, child widgets, signal counts and simulated keys. The swatch tests cover change
 * detection and painting, the gamma tests the link between switch, box and value, and the last
 * ones how number boxes display, step and handle Enter. Tests that depend on keyboard focus show
 * and activate their window first where focus has to move between widgets.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorWarning.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/GammaEdit.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/Swatch.h>
#include <VqQtComponents/Components/Widgets/CheckBox.h>
#include <VqQtComponents/Components/Widgets/PropertyInputDoubleWidget.h>
#include <VqQtComponents/Components/Widgets/SpinBox.h>
#include <VqQtComponents/Components/Style.h>

#include <Editor/EditorTestHost.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOption>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::ColorWarning;
    using VqQtComponents::GammaEdit;
    using VqQtComponents::Swatch;

    class SmallWidgetsTest : public VqTest::EditorTest
    {
    };

    // Renders the widget without needing it on screen. The fixed RGB32 format makes pixel() return
    // opaque values that compare directly with qRgb().
    QImage shot(QWidget& widget)
    {
        return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    TEST_F(SmallWidgetsTest, SwatchIgnoresChangesWithinOneThousandth)
    {
        // Red moves by 0.0005 first, which is ignored, then by 0.002 from the start value, which
        // is stored and signalled.
        Swatch swatch(VQ::Color(0.5f, 0.5f, 0.5f, 1));
        QSignalSpy changed(&swatch, &Swatch::colorChanged);
        swatch.setColor(VQ::Color(0.5005f, 0.5f, 0.5f, 1));
        EXPECT_EQ(changed.count(), 0);
        swatch.setColor(VQ::Color(0.502f, 0.5f, 0.5f, 1));
        ASSERT_EQ(changed.count(), 1);
        EXPECT_FLOAT_EQ(swatch.color().GetR(), 0.502f);
        EXPECT_EQ(swatch.minimumSize(), QSize(8, 8));
        EXPECT_FLOAT_EQ(Swatch().color().GetA(), 0.0f);
    }

    TEST_F(SmallWidgetsTest, SwatchMayBeDeletedByItsOwnChangeSignal)
    {
        QWidget dialog;
        auto* swatch = new Swatch(&dialog);
        const QPointer<Swatch> alive(swatch);
        // The sender dies inside its own emit, so setColor must not touch the object once the
        // signal has been sent.
        QObject::connect(swatch, &Swatch::colorChanged, &dialog, [swatch] { delete swatch; });
        swatch->setColor(VQ::Color(1.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_TRUE(alive.isNull());
        EXPECT_TRUE(dialog.findChildren<Swatch*>().isEmpty());
    }

    TEST_F(SmallWidgetsTest, SwatchPaintsItsColourOverTheAlphaBackground)
    {
        // Red above 1 is cut to full intensity when painted, giving 255.
        Swatch opaque(VQ::Color(2.0f, 0.0f, 0.0f, 1.0f));
        opaque.resize(32, 32);
        const QImage red = shot(opaque);
        EXPECT_EQ(red.pixel(16, 16), qRgb(255, 0, 0));
        EXPECT_EQ(red.pixel(4, 27), qRgb(255, 0, 0));

        Swatch half(VQ::Color(1.0f, 0.0f, 0.0f, 0.5f));
        half.resize(32, 32);
        const QImage blended = shot(half);
        // Red over the two shades of the checkered background: red stays full, green and blue
        // show half of each shade, so neighbouring squares differ.
        const QRgb light = blended.pixel(4, 4);
        // Eight pixels to the right lies the neighbouring square. At half alpha a shade of 255
        // leaves about 128 in green, and one of 204 leaves 102; the tolerance of 3 absorbs
        // rounding.
        const QRgb dark = blended.pixel(12, 4);
        EXPECT_EQ(qRed(light), 255);
        EXPECT_NEAR(qGreen(light), 128, 3);
        EXPECT_NEAR(qGreen(dark), 102, 3);
    }

    TEST_F(SmallWidgetsTest, SwatchDrawsOnlyForFrameOptions)
    {
        Swatch swatch(VQ::Color(0, 0, 1, 1));
        swatch.resize(10, 10);
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        const QStyleOption plain;
        // A plain style option is refused with false and nothing is painted, hence the pixel that
        // stays white.
        EXPECT_FALSE(swatch.drawSwatch(&plain, &painter, QPoint(5, 5)));
        EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));
        QStyleOptionFrame frame;
        // initFrom takes over the widget's 10 by 10 rectangle. Drawn at (5, 5) it covers 5 to 14,
        // so (10, 10) turns blue and (2, 2) stays white.
        frame.initFrom(&swatch);
        EXPECT_TRUE(swatch.drawSwatch(&frame, &painter, QPoint(5, 5)));
        painter.end();
        EXPECT_EQ(image.pixel(10, 10), qRgb(0, 0, 255));
        EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));
    }

    TEST_F(SmallWidgetsTest, WarningRowIsShownWhileItHasAMessage)
    {
        QWidget window;
        auto* warning = new ColorWarning(&window);
        window.show();
        EXPECT_FALSE(warning->isVisible());
        // The labels are found by creation order: index 0 is the icon and index 1 the text.
        auto* icon = warning->findChildren<QLabel*>().at(0);
        ASSERT_FALSE(icon->pixmap(Qt::ReturnByValue).isNull());
        EXPECT_EQ(icon->pixmap(Qt::ReturnByValue).height(), 16);
        // Kept as an image to prove later that the error mode shows a different icon.
        const QImage warningIcon = icon->pixmap(Qt::ReturnByValue).toImage();

        warning->setMessage("Alpha is ignored");
        EXPECT_TRUE(warning->isVisible());
        EXPECT_EQ(warning->toolTip(), "Alpha is ignored");
        EXPECT_EQ(warning->findChildren<QLabel*>().at(1)->text(), "Alpha is ignored");

        warning->clear();
        EXPECT_FALSE(warning->isVisible());

        // Unlike clear(), set() shows the row even when the text is empty.
        warning->set(ColorWarning::Error, QString());
        EXPECT_TRUE(warning->isVisible());
        EXPECT_EQ(warning->mode(), ColorWarning::Error);
        EXPECT_NE(icon->pixmap(Qt::ReturnByValue).toImage(), warningIcon);
        EXPECT_TRUE(warning->findChildren<QLabel*>().at(1)->text().isEmpty());
    }

    TEST_F(SmallWidgetsTest, GammaBoxIsEditableOnlyWhileTheSwitchIsOn)
    {
        GammaEdit edit;
        auto* box = edit.findChild<VqQtComponents::DoubleSpinBox*>();
        auto* toggle = edit.findChild<QCheckBox*>();
        ASSERT_NE(box, nullptr);
        ASSERT_NE(toggle, nullptr);
        EXPECT_TRUE(VqQtComponents::Style::hasClass(toggle, VqQtComponents::CheckBox::ToggleSwitchClass));
        EXPECT_EQ(edit.findChild<QLabel*>()->text(), "Gamma");
        EXPECT_FALSE(box->isEnabled());
        EXPECT_EQ(box->width(), 50);
        EXPECT_EQ(box->findChild<QLineEdit*>()->text(), "1.0");

        QSignalSpy toggled(&edit, &GammaEdit::toggled);
        edit.show();
        QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
        ASSERT_EQ(toggled.count(), 1);
        EXPECT_TRUE(toggled.at(0).at(0).toBool());
        EXPECT_TRUE(box->isEnabled());
        EXPECT_TRUE(edit.isChecked());
    }

    TEST_F(SmallWidgetsTest, GammaFromCodeDoesNotEchoThroughTheBox)
    {
        GammaEdit edit;
        auto* box = edit.findChild<VqQtComponents::DoubleSpinBox*>();
        // The signal is overloaded by argument type in some Qt versions, so the double one is
        // picked explicitly.
        QSignalSpy boxChanged(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged));
        QSignalSpy gamma(&edit, &GammaEdit::gammaChanged);
        edit.setGamma(0.5);
        // The box takes the new value silently; the one gammaChanged comes from the widget itself,
        // and setting the same gamma again sends none.
        EXPECT_EQ(boxChanged.count(), 0);
        EXPECT_DOUBLE_EQ(box->value(), 0.5);
        ASSERT_EQ(gamma.count(), 1);
        edit.setGamma(0.5);
        EXPECT_EQ(gamma.count(), 1);

        // Typing into the box is the user's change.
        edit.show();
        // The box is disabled while the switch is off and could not take the focus.
        edit.setChecked(true);
        box->setFocus();
        // Selecting the old text makes the typed digits replace it instead of being added to it.
        box->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(box, "0.25");
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_DOUBLE_EQ(edit.gamma(), 0.25);
        // One signal came from setGamma. Typing may send several for the partial numbers on the
        // way, so only the last value is checked.
        ASSERT_GT(gamma.count(), 1);
        EXPECT_DOUBLE_EQ(gamma.last().at(0).toDouble(), 0.25);
    }

    TEST_F(SmallWidgetsTest, GammaFromCodeIsWhatTheBoxCanShow)
    {
        // The box holds 0 to 1: a gamma outside it is kept as the box shows it, so the widget never answers a
        // value the user sees nowhere and cannot type back.
        struct Case
        {
            double given;
            double kept;
            int emitted;
        };
        // The gamma starts at 1.0, so 2.0 is cut to the value already held and sends nothing,
        // while -0.5 becomes 0.0 and counts as a change.
        const Case cases[] = { { 2.0, 1.0, 0 }, { -0.5, 0.0, 1 }, { 0.25, 0.25, 1 } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.given);
            GammaEdit edit;
            auto* box = edit.findChild<VqQtComponents::DoubleSpinBox*>();
            QSignalSpy gamma(&edit, &GammaEdit::gammaChanged);
            edit.setGamma(c.given);
            EXPECT_DOUBLE_EQ(box->value(), c.kept);
            EXPECT_DOUBLE_EQ(edit.gamma(), c.kept);
            ASSERT_EQ(gamma.count(), c.emitted);
            if (c.emitted > 0)
            {
                EXPECT_DOUBLE_EQ(gamma.last().at(0).toDouble(), c.kept);
            }
        }
    }

    TEST_F(SmallWidgetsTest, DoubleBoxShowsFewerDecimalsUnlessEdited)
    {
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* box = new VqQtComponents::DoubleSpinBox(&window);
        auto* other = new QLineEdit(&window);
        layout->addWidget(box);
        layout->addWidget(other);
        box->setValue(1.23456);
        window.show();
        // Focus only reaches a widget in the active window.
        QApplication::setActiveWindow(&window);
        other->setFocus(); // activation gives the box the focus first
        EXPECT_EQ(box->findChild<QLineEdit*>()->text(), "1.235");
        EXPECT_EQ(box->toolTip(), "1.23456");
        // Only the displayed text is rounded; the value keeps its full precision, which is why
        // focusing can bring back all the decimals.
        EXPECT_DOUBLE_EQ(box->lastValue(), 1.23456);
        box->setFocus();
        EXPECT_TRUE(box->isEditing());
        EXPECT_EQ(box->findChild<QLineEdit*>()->text(), "1.23456");
        other->setFocus();
        EXPECT_FALSE(box->isEditing());
        EXPECT_EQ(box->findChild<QLineEdit*>()->text(), "1.235");

        // Created after the focus changes above, so they count only the key step below.
        QSignalSpy began(box, &VqQtComponents::DoubleSpinBox::valueChangeBegan);
        QSignalSpy ended(box, &VqQtComponents::DoubleSpinBox::valueChangeEnded);
        box->setFocus();
        // One press is a complete edit: it begins and ends once and adds the step of 1 to 1.23456.
        QTest::keyClick(box, Qt::Key_Up);
        EXPECT_EQ(began.count(), 1);
        EXPECT_EQ(ended.count(), 1);
        EXPECT_NEAR(box->value(), 2.23456, 1e-9);
    }

    // Keeps the values the row reports through its virtual handler, in order of arrival.
    class RecordingInputRow : public VqQtComponents::PropertyInputDoubleWidget
    {
    public:
        void onSpinBoxValueChanged(double value) override { values.push_back(value); }
        std::vector<double> values;
    };

    TEST_F(SmallWidgetsTest, EnterInAnInputRowDoesNotPressTheDefaultButton)
    {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* row = new RecordingInputRow;
        layout->addWidget(row);
        auto* ok = new QPushButton("OK", &dialog);
        // A dialog presses its default button when Enter reaches it unhandled, so an accepted
        // dialog would mean the row let the key through.
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        layout->addWidget(ok);
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.show();
        QApplication::setActiveWindow(&dialog);

        auto* box = row->findChild<VqQtComponents::DoubleSpinBox*>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->width(), 64);
        box->setFocus();
        box->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(box, "42");
        QTest::keyClick(box, Qt::Key_Return);
        // The keypad Enter is a different key code and needs its own check. It is sent straight to
        // the box, whatever has the focus by then.
        QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(accepted.count(), 0);
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_FALSE(row->values.empty());
        // Typing "42" can report 4 on the way, so the last value is the one that counts.
        EXPECT_DOUBLE_EQ(row->values.back(), 42.0);
        // Enter also ends the edit by taking the focus off the box.
        EXPECT_FALSE(box->hasFocus());

        // Without the row the same key presses the default button: the test can fail.
        QDialog plain;
        auto* plainLayout = new QVBoxLayout(&plain);
        auto* plainBox = new VqQtComponents::DoubleSpinBox(&plain);
        plainLayout->addWidget(plainBox);
        auto* plainOk = new QPushButton("OK", &plain);
        plainOk->setDefault(true);
        QObject::connect(plainOk, &QPushButton::clicked, &plain, &QDialog::accept);
        plainLayout->addWidget(plainOk);
        QSignalSpy plainAccepted(&plain, &QDialog::accepted);
        plain.show();
        QApplication::setActiveWindow(&plain);
        plainBox->setFocus();
        QTest::keyClick(plainBox, Qt::Key_Return);
        EXPECT_EQ(plainAccepted.count(), 1);
    }
} // namespace
