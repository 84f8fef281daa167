/*
 * Checks the styling hooks for tool bars, tool buttons and text roles by calling them directly and
 * through a small proxy style that puts them in front of Fusion. A hook reports that it has
 * nothing to say by -1, an invalid rectangle or false, and the proxy then falls back to its base.
 * The look comes from configuration structs, which the tests take as defaults, fill in by hand or
 * load from an ini file written to a temporary folder. Painting is judged by single pixels of an
 * image.
 */
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/Text.h>
#include <VqQtComponents/Components/Widgets/ToolBar.h>
#include <VqQtComponents/Components/Widgets/ToolButton.h>

#include <Common/TempFolder.h>
#include <Support/ReadBesideFifo.h>
#include <Editor/EditorTestHost.h>

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionToolButton>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::Style;
    using VqQtComponents::ToolBar;
    using VqQtComponents::ToolButton;

    // Stands in for the editor's style: asks the modules' hooks first, as that style does.
    class ToolStyle : public QProxyStyle
    {
    public:
        ToolStyle()
            : QProxyStyle("Fusion")
        {
        }
        int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
        {
            // Here -1 stands for no answer. It is kept for metrics without a hook and returned by
            // a hook for a widget that is not its own, while 0 is a real value and is passed on.
            int value = -1;
            switch (metric)
            {
            case PM_ToolBarItemSpacing:
                value = ToolBar::itemSpacing(this, option, widget, toolBar);
                break;
            case PM_ButtonMargin:
                // The style hands itself to the hook along with the current configuration, so a
                // value changed in the member below takes effect at the next query.
                value = ToolButton::buttonMargin(this, option, widget, toolButton);
                break;
            case PM_MenuButtonIndicator:
                value = ToolButton::menuButtonIndicatorWidth(this, option, widget, toolButton);
                break;
            case PM_ButtonIconSize:
                value = ToolButton::buttonIconSize(this, option, widget, toolButton);
                break;
            default:
                break;
            }
            return value != -1 ? value : QProxyStyle::pixelMetric(metric, option, widget);
        }
        QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                             const QWidget* widget) const override
        {
            if (control == CC_ToolButton)
            {
                const QRect rect = ToolButton::subControlRect(this, option, subControl, widget, toolButton);
                // A hook that does not handle the sub-control or the widget is expected to return
                // an invalid rectangle, which leads to the base style.
                if (rect.isValid())
                {
                    return rect;
                }
            }
            return QProxyStyle::subControlRect(control, option, subControl, widget);
        }
        void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                const QWidget* widget) const override
        {
            // The hook is called for tool buttons alone, since the control is tested first. Its
            // result tells whether it has painted; on false the base style must paint, or the
            // button would stay blank.
            if (control == CC_ToolButton && ToolButton::drawToolButton(this, option, painter, widget, toolButton))
            {
                return;
            }
            QProxyStyle::drawComplexControl(control, option, painter, widget);
        }
        void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const override
        {
            // Same contract as for the whole button: returning true means the arrow is done, so
            // the base style must not draw a second one over it.
            if (element == PE_IndicatorArrowDown && ToolButton::drawIndicatorArrowDown(this, option, painter, widget, toolButton))
            {
                return;
            }
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }

        // Public and not const, so that a test can put in its own numbers before it asks the
        // style.
        ToolBar::Config toolBar = ToolBar::defaultConfig();
        ToolButton::Config toolButton = ToolButton::defaultConfig();
    };

    class ToolStylesTest : public VqTest::EditorTest
    {
    protected:
        // A fixture member outlives the widgets local to a test body. This matters because
        // QWidget::setStyle does not take ownership and the widget keeps using the style until it
        // is destroyed.
        ToolStyle style;
    };

    TEST_F(ToolStylesTest, ToolBarSpacingFollowsItsClasses)
    {
        // Three different numbers, so that a result names its source: 7 comes back without a
        // class, 11 for MainToolBar and 3 for DefaultSpacing.
        style.toolBar = ToolBar::Config{ 11, 7, 3 };
        struct Case
        {
            QStringList classes;
            int spacing;
        };
        // The last case sets both classes, and MainToolBar's 11 is expected over the 3 of
        // DefaultSpacing.
        const Case cases[] = {
            { {}, 7 },
            { { "MainToolBar" }, 11 },
            { { "DefaultSpacing" }, 3 },
            { { "DefaultSpacing", "MainToolBar" }, 11 },
        };
        for (const Case& c : cases)
        {
            QToolBar bar;
            for (const QString& name : c.classes)
            {
                Style::addClass(&bar, name);
            }
            EXPECT_EQ(style.pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, &bar), c.spacing) << c.classes.join(' ').toStdString();
        }
        QWidget other;
        // A widget that is no tool bar gets -1, the value that makes pixelMetric above ask the
        // base style, and polish declines it too.
        EXPECT_EQ(ToolBar::itemSpacing(&style, nullptr, &other, style.toolBar), -1);
        EXPECT_FALSE(ToolBar::polish(&style, &other, style.toolBar));
    }

    TEST_F(ToolStylesTest, IconSizeClassesReplaceEachOther)
    {
        QToolBar bar;
        ToolBar::setToolBarIconSize(&bar, ToolBar::ToolBarIconSize::IconLarge);
        // The second size must take the first one's class away. If both stayed on the bar, style
        // rules for either size would match.
        ToolBar::setToolBarIconSize(&bar, ToolBar::ToolBarIconSize::IconNormal);
        EXPECT_TRUE(Style::hasClass(&bar, "IconNormal"));
        EXPECT_FALSE(Style::hasClass(&bar, "IconLarge"));
        EXPECT_EQ(bar.property("Ui10IconSize").toInt(), 20);
        ToolBar::addMainToolBarStyle(&bar);
        EXPECT_TRUE(Style::hasClass(&bar, "MainToolBar"));

        // The button is there although the bar was never shown, and a null bar gives null instead
        // of a crash.
        EXPECT_NE(ToolBar::getToolBarExpansionButton(&bar), nullptr);
        EXPECT_EQ(ToolBar::getToolBarExpansionButton(nullptr), nullptr);
    }

    TEST_F(ToolStylesTest, StylingNoBarOrLabelIsANoOp)
    {
        // Lambdas without captures convert to plain function pointers, so one table can hold them.
        // There is nothing to compare afterwards; the test passes if each call returns.
        void (*const calls[])() = {
            [] { ToolBar::addMainToolBarStyle(nullptr); },
            [] { ToolBar::setToolBarIconSize(nullptr, ToolBar::ToolBarIconSize::IconLarge); },
            [] { ToolBar::setToolBarIconSize(nullptr, ToolBar::ToolBarIconSize::IconNormal); },
            [] { VqQtComponents::Text::addHeadlineStyle(nullptr); },
            [] { VqQtComponents::Text::addBlackStyle(nullptr); },
        };
        for (auto* call : calls)
        {
            call();
        }
        // The same call on a real bar still sets the class, so the null check does not swallow
        // valid calls.
        QToolBar bar;
        ToolBar::setToolBarIconSize(&bar, ToolBar::ToolBarIconSize::IconLarge);
        EXPECT_TRUE(Style::hasClass(&bar, "IconLarge"));
    }

    TEST_F(ToolStylesTest, ToolButtonSizeLeavesRoomForAnArrowOnlyWithoutAMenuPart)
    {
        QToolButton button;
        QMenu menu;
        button.setMenu(&menu);
        QStyleOptionToolButton option;
        option.initFrom(&button);
        // Features are set by hand, as initFrom only copies the general state of the widget.
        // HasMenu alone means that there is a menu but no separate part of the button to open it.
        option.features = QStyleOptionToolButton::HasMenu;
        const QSize contents(20, 16);
        // With a menu but no menu part the 20 by 16 contents grow to 31 by 18, 10 of the added
        // width being the arrow's room.
        EXPECT_EQ(ToolButton::sizeFromContents(&style, QStyle::CT_ToolButton, &option, contents, &button, style.toolButton),
                  QSize(20 + 1 + 10, 16 + 2));
        // With a menu part of its own the button gets no extra arrow room: 22 by 18, just 2 more
        // each way. The NoMargins class then takes those away as well and leaves 20 by 16.
        option.features |= QStyleOptionToolButton::MenuButtonPopup;
        EXPECT_EQ(ToolButton::sizeFromContents(&style, QStyle::CT_ToolButton, &option, contents, &button, style.toolButton),
                  QSize(20 + 2, 18));
        Style::addClass(&button, "NoMargins");
        EXPECT_EQ(ToolButton::sizeFromContents(&style, QStyle::CT_ToolButton, &option, contents, &button, style.toolButton),
                  contents);

        option.rect = QRect(0, 0, 40, 20);
        // The rectangles below include the margin again, so the class has to go first.
        Style::removeClass(&button, "NoMargins");
        // A QRect made from two points includes both. In the 40 by 20 button the main part covers
        // x 1 to 28 and the menu part x 30 to 39, which is 10 columns, and both run from y 1 to
        // 18.
        EXPECT_EQ(ToolButton::subControlRect(&style, &option, QStyle::SC_ToolButton, &button, style.toolButton),
                  QRect(QPoint(1, 1), QPoint(38 - 10, 18)));
        EXPECT_EQ(ToolButton::subControlRect(&style, &option, QStyle::SC_ToolButtonMenu, &button, style.toolButton),
                  QRect(QPoint(30, 1), QPoint(39, 18)));
        QWidget other;
        EXPECT_EQ(ToolButton::buttonMargin(&style, nullptr, &other, style.toolButton), -1);
    }

    TEST_F(ToolStylesTest, CheckedButtonsAreFilledAndMenusGetTheArrow)
    {
        QToolButton button;
        button.setStyle(&style);
        button.setCheckable(true);
        button.setChecked(true);
        button.resize(40, 24);
        // grab() renders the widget without showing it. The button has neither text nor icon, so
        // the pixel near its corner shows the fill of the checked state.
        const QImage checked = button.grab().toImage();
        EXPECT_EQ(QColor(checked.pixel(2, 2)), QColor("#1E70EB"));

        QToolButton plain;
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        QStyleOption option;
        option.initFrom(&plain);
        option.rect = QRect(0, 0, 20, 20);
        // A button without a menu gets no arrow from the hook, which says so by false; once the
        // menu is set, the same call paints and returns true.
        EXPECT_FALSE(ToolButton::drawIndicatorArrowDown(&style, &option, &painter, &plain, style.toolButton));
        QMenu menu;
        plain.setMenu(&menu);
        option.state |= QStyle::State_Enabled;
        EXPECT_TRUE(ToolButton::drawIndicatorArrowDown(&style, &option, &painter, &plain, style.toolButton));
        // Painting on the image is finished before its pixels are read.
        painter.end();
        // The default arrow is 6 by 3. Centred in 20 by 20 it starts at x 7 and about y 8, so (9,
        // 8) lies on it while (2, 2) keeps the black background.
        EXPECT_GT(qRed(image.pixel(9, 8)), 200); // the white arrow, centred
        EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 0));
    }

    // The arrow's image is named by the configuration file: a name that is no file (a FIFO would hold the
    // painting until something writes to it) leaves the arrow the style's own.
    TEST_F(ToolStylesTest, AnArrowImageThatIsNoFileKeepsTheDefaultArrow)
    {
        VqTest::TempFolder folder("vqtoolstyles-");
        const std::filesystem::path fifo = folder.Path() / "arrow.png";
        const QString path = QString::fromStdString((folder.Path() / "Config.ini").string());
        {
            // The block ends the life of this QSettings, whose destructor writes the value out
            // before the file is read again.
            QSettings settings(path, QSettings::IniFormat);
            settings.setValue("MenuIndicatorIcon", QString::fromStdString(fifo.string()));
        }
        QToolButton button;
        QMenu menu;
        button.setMenu(&menu);
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::black);
        QStyleOption option;
        option.initFrom(&button);
        option.rect = QRect(0, 0, 20, 20);
        option.state |= QStyle::State_Enabled;
        bool drawn = false;
        // Loading and painting both happen inside the callback, so neither step may open the named
        // path in a way that waits. The configuration is returned for the checks below.
        const ToolButton::Config config = VqTest::ReadBesideFifoOnThisThread(fifo,
            [&]
            {
                QSettings settings(path, QSettings::IniFormat);
                const ToolButton::Config read = ToolButton::loadConfig(settings);
                QPainter painter(&image);
                drawn = ToolButton::drawIndicatorArrowDown(&style, &option, &painter, &button, read);
                return read;
            });
        EXPECT_TRUE(drawn);
        // The unusable name is replaced while loading, not just skipped while painting: the
        // configuration already carries the default icon.
        EXPECT_EQ(config.menuIndicatorIcon, ToolButton::defaultConfig().menuIndicatorIcon);
        EXPECT_GT(qRed(image.pixel(9, 8)), 200) << "the default arrow";
    }

    TEST_F(ToolStylesTest, TextRolesAreClassesAddedEveryTime)
    {
        QLabel label;
        VqQtComponents::Text::addTitleStyle(&label);
        // The repeated call appends the class a second time; nothing filters duplicates, and the
        // order of the calls is kept in the property.
        VqQtComponents::Text::addTitleStyle(&label);
        VqQtComponents::Text::addBlackStyle(&label);
        EXPECT_EQ(label.property("class").toString(), "Title Title blackText");
    }

    TEST_F(ToolStylesTest, ConfigurationFiles)
    {
        VqTest::TempFolder folder("vqtoolstyles-");
        const QString path = QString::fromStdString((folder.Path() / "Config.ini").string());
        {
            QSettings settings(path, QSettings::IniFormat);
            settings.setValue("Primary/ItemSpacing", 20);
            // Text where a number belongs. It is read as 0 and does not bring back the default,
            // unlike a key that is absent.
            settings.setValue("DefaultSpacing", "wide");
            settings.setValue("MenuIndicatorWidth", 14);
            settings.setValue("CheckedStateBackgroundColor", "#102030");
            settings.setValue("Hyperlink/Color", "#00ff00");
        }
        QSettings settings(path, QSettings::IniFormat);
        // The three loaders read the same file, each picking its own keys. What the file does not
        // name keeps its default, such as 12 for the secondary spacing, 16 for the icon size and 6
        // by 3 for the arrow.
        const ToolBar::Config bar = ToolBar::loadConfig(settings);
        EXPECT_EQ(bar.primaryItemSpacing, 20);
        EXPECT_EQ(bar.secondaryItemSpacing, 12);
        EXPECT_EQ(bar.defaultSpacing, 0); // present but not a number
        const ToolButton::Config button = ToolButton::loadConfig(settings);
        EXPECT_EQ(button.menuIndicatorWidth, 14);
        EXPECT_EQ(button.checkedStateBackgroundColor, QColor(0x10, 0x20, 0x30));
        EXPECT_EQ(button.buttonIconSize, 16);
        EXPECT_EQ(button.menuIndicatorIconSize, QSize(6, 3));
        EXPECT_EQ(VqQtComponents::Text::loadConfig(settings).hyperlinkColor, QColor(0, 255, 0));
        // Loading returns a new configuration and leaves the defaults as they were.
        EXPECT_EQ(VqQtComponents::Text::defaultConfig().hyperlinkColor, QColor("#94D2FF"));
    }
} // namespace
