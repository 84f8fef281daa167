/*
 * Checks how the style sizes and paints push buttons, small tool buttons and progress bars.
 * Widgets get the fixture's style explicitly, are rendered to an image with grab, and are judged
 * by sampled pixels, size hints or the class property. The style also records the down arrows it
 * is asked to draw, which lets a test check their position without searching the image.
 */
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/PushButton.h>

#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <QDialogButtonBox>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using VqQtComponents::PushButton;
    using VqQtComponents::Style;

    // Remembers where the style was asked to draw down arrows.
    class ArrowRecordingStyle : public Style
    {
    public:
        ArrowRecordingStyle()
            : Style(QStyleFactory::create(QStringLiteral("Fusion")))
        {
        }
        // Notes the rectangle and then passes every element on, so recording leaves the painting
        // as it was.
        void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const override
        {
            if (element == PE_IndicatorArrowDown)
            {
                arrows.push_back(option->rect);
            }
            Style::drawPrimitive(element, option, painter, widget);
        }
        // Mutable because drawPrimitive is const. It grows with every paint, so a test that counts
        // arrows clears it first.
        mutable std::vector<QRect> arrows;
    };

    class PushButtonTest : public VqTest::EditorTest
    {
    protected:
        // Colours of a button drawn by the style, sampled away from the text.
        static QColor inside(QWidget& button) { return button.grab().toImage().pixelColor(4, button.height() / 2); }
        // Column 0 at half height, which is the left border of the button.
        static QColor edge(QWidget& button) { return button.grab().toImage().pixelColor(0, button.height() / 2); }
        // Compares red, green and blue separately and ignores alpha; each channel may differ by up
        // to the tolerance.
        static bool near(const QColor& a, const QColor& b, int tolerance = 12)
        {
            return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
                qAbs(a.blue() - b.blue()) <= tolerance;
        }
        // Midpoint of two colours, matching a sample taken at half height between a top and a
        // bottom shade. #8156CF and #6441A4 give (129 + 100) / 2 = 114 for red, 75 for green and
        // 185 for blue, rounded down.
        static QColor mix(const char* a, const char* b)
        {
            const QColor x{ QLatin1String(a) };
            const QColor y{ QLatin1String(b) };
            return QColor((x.red() + y.red()) / 2, (x.green() + y.green()) / 2, (x.blue() + y.blue()) / 2);
        }

        // A member, because setStyle does not take ownership: the style must outlive the widgets,
        // which are locals of the test bodies.
        ArrowRecordingStyle style;
    };

    // With no default button the first one in the focus chain becomes primary; once a button is
    // made the default, the next polish moves the class to it and takes it from the other.
    TEST_F(PushButtonTest, ThePrimaryButtonOfADialogFollowsTheDefault)
    {
        QWidget window;
        window.setStyle(&style);
        auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
        (new QVBoxLayout(&window))->addWidget(box);
        QPushButton* ok = box->button(QDialogButtonBox::Ok);
        QPushButton* cancel = box->button(QDialogButtonBox::Cancel);
        // Setting a style on a widget does not pass it on to its children, so the box and both
        // buttons each need it.
        for (QWidget* w : std::initializer_list<QWidget*>{ box, ok, cancel })
        {
            w->setStyle(&style);
        }
        ok->setDefault(false);
        cancel->setDefault(false);
        style.polish(box);
        // The order of OK and Cancel depends on the platform's button layout, so the first button
        // is found through the focus chain rather than assumed.
        auto* first = qobject_cast<QPushButton*>(box->nextInFocusChain());
        ASSERT_TRUE(first == ok || first == cancel);
        QPushButton* second = first == ok ? cancel : ok;
        EXPECT_TRUE(Style::hasClass(first, QStringLiteral("Primary")));
        EXPECT_FALSE(Style::hasClass(second, QStringLiteral("Primary")));
        first->resize(80, 32);
        second->resize(80, 32);
        EXPECT_TRUE(near(inside(*first), mix("#8156CF", "#6441A4"))) << inside(*first).name().toStdString();
        EXPECT_TRUE(near(inside(*second), mix("#777777", "#666666"))) << inside(*second).name().toStdString();

        second->setDefault(true);
        // The choice is made when the box is polished, so polishing again brings the class in line
        // with the new default.
        style.polish(box);
        EXPECT_TRUE(Style::hasClass(second, QStringLiteral("Primary")));
        EXPECT_FALSE(Style::hasClass(first, QStringLiteral("Primary")));
        EXPECT_EQ(second->property("class").toString().count(QStringLiteral("Primary")), 1) << "never stored twice";
        EXPECT_EQ(ok->maximumHeight(), 32);
    }

    TEST_F(PushButtonTest, DisabledAndFocusedBorders)
    {
        QWidget window;
        auto* button = new QPushButton(QStringLiteral("Go"), &window);
        auto* other = new QPushButton(QStringLiteral("Other"), &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(button);
        layout->addWidget(other);
        for (QWidget* w : std::initializer_list<QWidget*>{ &window, button, other })
        {
            w->setStyle(&style);
        }
        // A widget only has the keyboard focus while its window is active; without that, the
        // focused border below could not appear.
        ASSERT_TRUE(VqTest::ShowActive(window));
        // Parks the focus on the other button, so that the first samples show this one unfocused.
        other->setFocus();

        button->setEnabled(false);
        EXPECT_TRUE(near(edge(*button), QColor(QStringLiteral("#222222")), 30)) << edge(*button).name().toStdString();
        EXPECT_TRUE(near(inside(*button), QColor(QStringLiteral("#666666")))) << inside(*button).name().toStdString();

        button->setEnabled(true);
        // Taken after enabling and before focusing, so the comparison at the end shows the effect
        // of the focus alone.
        const QColor unfocusedInner = button->grab().toImage().pixelColor(1, button->height() / 2);
        button->setFocus();
        const QImage focused = button->grab().toImage();
        EXPECT_TRUE(near(focused.pixelColor(0, button->height() / 2), QColor(QStringLiteral("#C8ABFF")), 40));
        // The 2-pixel stroke straddles the frame's half-pixel line, so it half covers the second column.
        EXPECT_GT(focused.pixelColor(1, button->height() / 2).blue(), unfocusedInner.blue() + 40);
    }

    TEST_F(PushButtonTest, FlatButtonsKeepTheBaseLook)
    {
        QPushButton flat(QStringLiteral("Flat"));
        QPushButton base(QStringLiteral("Flat"));
        flat.setFlat(true);
        base.setFlat(true);
        flat.setStyle(&style);
        // The reference button is drawn by the wrapped style directly, so equal size hints show
        // that a flat button's size is left to it.
        base.setStyle(style.baseStyle());
        // The button is never shown, so it has to be polished by hand before the maximum height is
        // read.
        flat.ensurePolished();
        EXPECT_EQ(flat.sizeHint(), base.sizeHint());
        EXPECT_EQ(flat.maximumHeight(), 32);
        QPushButton raised(QStringLiteral("Raised"));
        raised.setStyle(&style);
        EXPECT_EQ(raised.sizeHint().height(), 32);
    }

    TEST_F(PushButtonTest, AMenuButtonGetsItsArrowAtTheRight)
    {
        QPushButton button(QStringLiteral("Options"));
        QMenu menu;
        menu.addAction(QStringLiteral("One"));
        button.setMenu(&menu);
        button.setStyle(&style);
        button.resize(120, 32);
        // Drops whatever earlier painting recorded, so that the single grab must account for
        // exactly one arrow.
        style.arrows.clear();
        (void)button.grab();
        ASSERT_EQ(style.arrows.size(), 1u);
        const QRect arrow = style.arrows[0];
        EXPECT_EQ(arrow.size(), QSize(16, 16));
        // For a button 120 wide the last column is 119, so the arrow ends at 113 and, being 16
        // wide, starts at 98.
        EXPECT_EQ(arrow.right(), button.rect().right() - 4 - 1 - 1);
        // 15 - 7 = 8 in integer arithmetic, so the arrow covers rows 8 to 23 and is centred in the
        // 32.
        EXPECT_EQ(arrow.top(), (0 + 31 - 1) / 2 - 15 / 2);
    }

    // Tinting replaces the colour but keeps the alpha. The icon is half-transparent red on the
    // left and empty on the right, which shows both that partial alpha survives and that empty
    // pixels stay empty.
    TEST_F(PushButtonTest, IconModesAreTinted)
    {
        QPixmap icon(4, 4);
        icon.fill(Qt::transparent);
        {
            // The block ends the painter before the pixmap is read or copied.
            QPainter painter(&icon);
            painter.fillRect(0, 0, 2, 4, QColor(255, 0, 0, 128));
        }
        const PushButton::Config config = PushButton::defaultConfig();
        // Normal mode must hand the icon back unchanged, pixel for pixel.
        EXPECT_EQ(PushButton::generatedIconPixmap(QIcon::Normal, icon, nullptr, config).toImage(), icon.toImage());
        struct Case
        {
            QIcon::Mode mode;
            const char* colour;
        };
        for (const Case& c : { Case{ QIcon::Disabled, "#999999" }, Case{ QIcon::Active, "#94D2FF" }, Case{ QIcon::Selected, "#FFFFFF" } })
        {
            const QImage image = style.generatedIconPixmap(c.mode, icon, nullptr).toImage();
            const QColor opaque = image.pixelColor(0, 0);
            EXPECT_TRUE(near(opaque, QColor(QLatin1String(c.colour)), 2)) << c.colour << " " << opaque.name().toStdString();
            EXPECT_NEAR(opaque.alpha(), 128, 1);
            EXPECT_EQ(image.pixelColor(3, 0).alpha(), 0);
        }
    }

    TEST_F(PushButtonTest, SmallIconToolButtonsAndProgressBars)
    {
        QToolButton plain;
        QToolButton withMenu;
        QMenu menu;
        withMenu.setMenu(&menu);
        for (QToolButton* button : { &plain, &withMenu })
        {
            button->setStyle(&style);
            PushButton::applySmallIconStyle(button);
        }
        EXPECT_EQ(plain.maximumSize(), QSize(24, 24));
        // A menu widens the limit by 10 pixels, from 24 to 34, and leaves the height alone.
        EXPECT_EQ(withMenu.maximumSize(), QSize(34, 24));
        EXPECT_EQ(plain.sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);

        QProgressBar bar;
        bar.setStyle(&style);
        EXPECT_EQ(bar.sizeHint().height(), 5);
    }
} // namespace
