/*
 * Measures, lays out and paints tool buttons for a style, with sizes and colours taken from a
 * configuration. The size and rectangle functions ask the style for the margin and the indicator
 * width instead of reading the configuration, so they follow what the style answers for that
 * widget. Drawing asks the style for the two rectangles, then for the label and the arrow. A false
 * result from a drawing function means that nothing was painted.
 */
#include <VqQtComponents/Components/Widgets/ToolButton.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Style.h>

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QWindow>

#include <cmath>

namespace VqQtComponents
{
    namespace
    {
        const QString NoMarginsClass = QStringLiteral("NoMargins");
        constexpr qreal BaseDpi = 96.0;

        bool isToolButton(const QWidget* widget)
        {
            return qobject_cast<const QToolButton*>(widget) != nullptr;
        }

        // The arrow's size for the screen the option is painted on, as the style scales pixel sizes.
        QSize dpiScaled(const QSize& size, const QWidget* widget)
        {
            // Without a widget or its screen the primary screen decides, and with no screen at all
            // the scale is 1. At 144 dots per inch the scale is 1.5, so a 6 by 3 arrow becomes 9
            // by 5.
            const QScreen* screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
            const qreal scale = screen ? screen->logicalDotsPerInch() / BaseDpi : 1.0;
            return QSize(qRound(size.width() * scale), qRound(size.height() * scale));
        }
    } // namespace

    ToolButton::Config ToolButton::defaultConfig()
    {
        return Config{ 16, 1, 10, QColor(QStringLiteral("#1E70EB")), QStringLiteral(":/stylesheet/img/UI20/menu-indicator.svg"),
                       QSize(6, 3) };
    }

    ToolButton::Config ToolButton::loadConfig(QSettings& settings)
    {
        // Starting from the defaults gives each field a value before the settings are read.
        Config config = defaultConfig();
        readConfigValue(settings, QStringLiteral("ButtonIconSize"), config.buttonIconSize);
        readConfigValue(settings, QStringLiteral("DefaultButtonMargin"), config.defaultButtonMargin);
        readConfigValue(settings, QStringLiteral("MenuIndicatorWidth"), config.menuIndicatorWidth);
        readConfigValue(settings, QStringLiteral("CheckedStateBackgroundColor"), config.checkedStateBackgroundColor);
        Style::initializeResources(); // a resource path is a file once the library's resources are there
        readConfigFilePath(settings, QStringLiteral("MenuIndicatorIcon"), config.menuIndicatorIcon);
        readConfigValue(settings, QStringLiteral("MenuIndicatorIconSize"), config.menuIndicatorIconSize);
        return config;
    }

    bool ToolButton::polish(QStyle* style, QWidget* widget, const Config&)
    {
        if (!isToolButton(widget))
        {
            return false;
        }
        Style::repolishOnSettingsChange(style, widget);
        return true;
    }

    int ToolButton::buttonIconSize(const QStyle*, const QStyleOption*, const QWidget* widget, const Config& config)
    {
        return isToolButton(widget) ? config.buttonIconSize : -1;
    }

    int ToolButton::buttonMargin(const QStyle*, const QStyleOption*, const QWidget* widget, const Config& config)
    {
        if (!isToolButton(widget))
        {
            return -1;
        }
        // The class takes the margin away for a single button, whatever the configuration says.
        return Style::hasClass(widget, NoMarginsClass) ? 0 : config.defaultButtonMargin;
    }

    int ToolButton::menuButtonIndicatorWidth(const QStyle*, const QStyleOption*, const QWidget* widget, const Config& config)
    {
        return isToolButton(widget) ? config.menuIndicatorWidth : -1;
    }

    QSize ToolButton::sizeFromContents(const QStyle* style, QStyle::ContentsType type, const QStyleOption* option,
                                       const QSize& contentsSize, const QWidget* widget, const Config&)
    {
        const auto* buttonOption = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        // For other widgets or options the size comes from the style behind the proxy. When there
        // is none, the invalid size stands for no answer.
        if (!buttonOption || !isToolButton(widget))
        {
            if (const auto* proxy = qobject_cast<const QProxyStyle*>(style); proxy && proxy->baseStyle())
            {
                return proxy->baseStyle()->sizeFromContents(type, option, contentsSize, widget);
            }
            return QSize(-1, -1);
        }
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, option, widget);
        const int indicator = style->pixelMetric(QStyle::PM_MenuButtonIndicator, option, widget);
        // True when the button has a menu but no separate menu part. With MenuButtonPopup,
        // QToolButton has already added the indicator's width to the contents, so adding it here
        // would count it twice.
        const bool arrowOnly = (buttonOption->features & QStyleOptionToolButton::HasMenu) &&
            !(buttonOption->features & QStyleOptionToolButton::MenuButtonPopup);
        // With a margin of 1 and an indicator of 10, contents of 20 by 20 give 31 by 22 for an
        // arrow-only button, since the indicator takes the place of the right margin, and 22 by 22
        // otherwise.
        return QSize(contentsSize.width() + margin + (arrowOnly ? indicator : margin), contentsSize.height() + 2 * margin);
    }

    QRect ToolButton::subControlRect(const QStyle* style, const QStyleOptionComplex* option, QStyle::SubControl subControl,
                                     const QWidget* widget, const Config&)
    {
        const auto* buttonOption = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        // The cast gives null for a null option as well as for one of another type; both end in an
        // empty rectangle.
        if (!buttonOption)
        {
            return {};
        }
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, option, widget);
        const int indicator = style->pixelMetric(QStyle::PM_MenuButtonIndicator, option, widget);
        const QRect r = option->rect;
        switch (subControl)
        {
        case QStyle::SC_ToolButton:
        {
            QRect button = r.adjusted(margin, margin, -margin, -margin);
            if (buttonOption->features & QStyleOptionToolButton::HasMenu)
            {
                // The indicator's strip is cut from the right for both kinds of menu button, so
                // the label does not run under the arrow. A button from x 0 to 30, with a margin
                // of 1 and an indicator of 10, keeps 1 to 19 for the label.
                button.setRight(button.right() - indicator);
            }
            return button;
        }
        case QStyle::SC_ToolButtonMenu:
            return QRect(QPoint(r.right() - indicator - r.left() + 1, r.top() + margin), QPoint(r.right(), r.bottom() - margin));
        default:
            // Other parts get the full width and lose the margin only at top and bottom.
            return r.adjusted(0, margin, 0, -margin);
        }
    }

    bool ToolButton::drawToolButton(const QStyle* style, const QStyleOptionComplex* option, QPainter* painter,
                                    const QWidget* widget, const Config& config)
    {
        const auto* buttonOption = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        if (!buttonOption || !isToolButton(widget))
        {
            return false;
        }
        // Both rectangles are asked of the style, not of subControlRect here, so a style that
        // answers differently is followed in painting too.
        const QRect button = style->subControlRect(QStyle::CC_ToolButton, option, QStyle::SC_ToolButton, widget);
        const QRect menu = style->subControlRect(QStyle::CC_ToolButton, option, QStyle::SC_ToolButtonMenu, widget);
        // The pen may change below; the caller gets its painter back as it was.
        painter->save();
        // A checked button is filled over its whole rectangle, margins included. This must come
        // before the label and the arrow, which would otherwise be covered.
        if (option->state & QStyle::State_On)
        {
            painter->setPen(Qt::NoPen);
            painter->fillRect(option->rect, config.checkedStateBackgroundColor);
        }
        // The option is const and still needed whole for the arrow, so the label gets a copy with
        // a narrower rectangle.
        QStyleOptionToolButton label = *buttonOption;
        label.rect = button;
        style->drawControl(QStyle::CE_ToolButtonLabel, &label, painter, widget);
        if (buttonOption->features & QStyleOptionToolButton::HasMenu)
        {
            QStyleOptionToolButton arrow = *buttonOption;
            arrow.rect = menu;
            style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, widget);
        }
        painter->restore();
        return true;
    }

    bool ToolButton::drawIndicatorArrowDown(const QStyle* style, const QStyleOption* option, QPainter* painter,
                                            const QWidget* widget, const Config& config)
    {
        const auto* button = qobject_cast<const QToolButton*>(widget);
        // The arrow belongs to buttons with a menu set; for anything else the answer is false,
        // before any painting.
        if (!button || !button->menu())
        {
            return false;
        }
        Style::initializeResources();
        const QSize size = dpiScaled(config.menuIndicatorIconSize, widget);
        const QIcon icon(config.menuIndicatorIcon);
        // The handle is null until the window has a native counterpart. With it, the pixmap is
        // made for the pixel ratio of that window.
        const QWindow* window = widget->window()->windowHandle();
        QPixmap pixmap = window ? icon.pixmap(const_cast<QWindow*>(window), size, QIcon::Normal, QIcon::Off)
                                : icon.pixmap(size, QIcon::Normal, QIcon::Off);
        // Disabled is tested first, so a disabled button under the mouse still gets the disabled
        // look.
        const QIcon::Mode mode = !(option->state & QStyle::State_Enabled) ? QIcon::Disabled
            : (option->state & QStyle::State_MouseOver)                  ? QIcon::Active
                                                                          : QIcon::Normal;
        pixmap = style->generatedIconPixmap(mode, pixmap, option);
        // The pixmap counts device pixels while the painter places logical ones: 12 pixels at a
        // ratio of 2 are drawn 6 wide.
        const qreal ratio = pixmap.devicePixelRatio();
        const int w = qRound(pixmap.width() / ratio);
        const int h = qRound(pixmap.height() / ratio);
        const QRect& r = option->rect;
        // Centres the arrow by whole pixels, with right() being the last pixel inside. From 21 to
        // 30 with a width of 6, x is 25 - 2 = 23, so the arrow covers 23 to 28 with two pixels
        // free on either side.
        const int x = (r.left() + r.right()) / 2 - (w - 1) / 2;
        const int y = (r.top() + r.bottom()) / 2 - (h - 1) / 2;
        painter->drawPixmap(QRect(x, y, w, h), pixmap);
        return true;
    }
} // namespace VqQtComponents
