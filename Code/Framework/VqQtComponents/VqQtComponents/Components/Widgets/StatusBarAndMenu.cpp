/*
 * Paints status bars and menus from a Config that loadConfig() fills, starting from the built-in
 * defaults. Each drawing, polishing or metric hook tests the widget's class first and answers
 * false, -1 or Declined when it is not the right kind, so a refusal can be told from a result. For
 * menus the parts depend on each other: polish() makes the window frameless and translucent,
 * drawFrame() paints the shadow and the panel inside it, and the margin hooks report distances
 * built from the same Config values. A changed margin therefore alters both the painted panel and
 * the reported metrics.
 */
#include <VqQtComponents/Components/Widgets/StatusBarAndMenu.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Style.h>

#include <qdrawutil.h>
#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QStatusBar>
#include <QStyleOption>

#include <limits>

namespace VqQtComponents
{
    // A metric may itself be negative, so -1 cannot mean a refusal: a horizontalMargin of 1 makes
    // horizontalShadowMargin() answer -1 for a real menu.
    const int Menu::Declined = std::numeric_limits<int>::min();

    StatusBar::Config StatusBar::defaultConfig()
    {
        return Config{ QColor(QStringLiteral("#444444")), QColor(QStringLiteral("#111111")), 2.0 };
    }

    StatusBar::Config StatusBar::loadConfig(QSettings& settings)
    {
        Config config = defaultConfig();
        readConfigValue(settings, QStringLiteral("BackgroundColor"), config.backgroundColor);
        readConfigValue(settings, QStringLiteral("BorderColor"), config.borderColor);
        readConfigValue(settings, QStringLiteral("BorderWidth"), config.borderWidth);
        return config;
    }

    bool StatusBar::drawPanelStatusBar(const Style*, const QStyleOption* option, QPainter* painter, const QWidget* widget,
                                       const Config& config)
    {
        if (!qobject_cast<const QStatusBar*>(widget))
        {
            return false;
        }
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setBrush(config.backgroundColor);
        painter->drawRect(option->rect);
        painter->setPen(QPen(QBrush(config.borderColor), config.borderWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(Qt::NoBrush);
        // A pen paints half its width on either side of the line, so the line is moved down by
        // that half to keep the border inside the rectangle. The default width 2.0 gives an offset
        // of 1; a width of 1.0 gives 0.5, which the cast cuts to 0.
        const int offset = static_cast<int>(config.borderWidth / 2);
        const QRect& r = option->rect;
        painter->drawLine(QPoint(r.left(), r.top() + offset), QPoint(r.right(), r.top() + offset));
        painter->restore();
        return true;
    }

    Menu::Config Menu::defaultConfig()
    {
        // Comes first because the shadow image below is loaded at once from a Qt resource path,
        // and a path that is not registered yields a null pixmap. Loading a QPixmap also needs the
        // GUI application object to exist.
        Style::initializeResources();
        // The values follow the member order of Config: after the colour come radius 2, margins 5
        // and 5, horizontal padding 0, vertical padding 4 and overlap 0.
        return Config{ QPixmap(QStringLiteral(":/stylesheet/img/UI20/shadows/menu-shadow.png")),
                       { 7, 7, 7, 7 },
                       QColor(QStringLiteral("#222222")),
                       2,
                       5,
                       5,
                       0,
                       4,
                       0 };
    }

    Menu::Config Menu::loadConfig(QSettings& settings)
    {
        Config config = defaultConfig();
        readConfigValue(settings, QStringLiteral("PixmapPath"), config.shadowPixmap);
        // The group prefixes the four keys that follow. It must be closed before the next reads,
        // or "BackgroundColor" would be looked up as "PixmapMargins/BackgroundColor".
        settings.beginGroup(QStringLiteral("PixmapMargins"));
        readConfigValue(settings, QStringLiteral("Top"), config.shadowMargins.top);
        readConfigValue(settings, QStringLiteral("Right"), config.shadowMargins.right);
        readConfigValue(settings, QStringLiteral("Bottom"), config.shadowMargins.bottom);
        readConfigValue(settings, QStringLiteral("Left"), config.shadowMargins.left);
        settings.endGroup();
        readConfigValue(settings, QStringLiteral("BackgroundColor"), config.backgroundColor);
        readConfigValue(settings, QStringLiteral("Radius"), config.radius);
        readConfigValue(settings, QStringLiteral("HorizontalMargin"), config.horizontalMargin);
        readConfigValue(settings, QStringLiteral("VerticalMargin"), config.verticalMargin);
        readConfigValue(settings, QStringLiteral("HorizontalPadding"), config.horizontalPadding);
        readConfigValue(settings, QStringLiteral("VerticalPadding"), config.verticalPadding);
        readConfigValue(settings, QStringLiteral("SubMenuOverlap"), config.subMenuOverlap);
        return config;
    }

    bool Menu::polish(Style* style, QWidget* widget, const Config&)
    {
        auto* menu = qobject_cast<QMenu*>(widget);
        if (!menu)
        {
            return false;
        }
        if (style)
        {
            style->repolishOnSettingsChange(menu);
        }
        // Set before the flags change below, because the window created again there takes its
        // format from this attribute.
        menu->setAttribute(Qt::WA_TranslucentBackground);
        menu->setAttribute(Qt::WA_OpaquePaintEvent);
        // A native window made opaque cannot turn translucent; changing the flags makes Qt
        // create it again, now with an alpha channel.
        menu->setWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
        return true;
    }

    bool Menu::unpolish(Style*, QWidget* widget, const Config&)
    {
        auto* menu = qobject_cast<QMenu*>(widget);
        if (!menu)
        {
            return false;
        }
        // Clears just the two hint bits that polish() added and keeps the menu's other window
        // flags.
        menu->setWindowFlags(menu->windowFlags() & ~(Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint));
        menu->setAttribute(Qt::WA_TranslucentBackground, false);
        menu->setAttribute(Qt::WA_OpaquePaintEvent, false);
        return true;
    }

    int Menu::horizontalMargin(const Style*, const QStyleOption*, const QWidget* widget, const Config& config)
    {
        return qobject_cast<const QMenu*>(widget) ? config.horizontalMargin + config.horizontalPadding : -1;
    }

    // Adds the shadow band and the padding inside the panel, the distance from window edge to
    // items: 5 + 4 = 9 with the defaults.
    int Menu::verticalMargin(const Style*, const QStyleOption*, const QWidget* widget, const Config& config)
    {
        return qobject_cast<const QMenu*>(widget) ? config.verticalMargin + config.verticalPadding : -1;
    }

    // The shadow band with its sign turned, without the padding: the default 5 gives -5.
    int Menu::horizontalShadowMargin(const Style*, const QStyleOption*, const QWidget* widget, const Config& config)
    {
        return qobject_cast<const QMenu*>(widget) ? -config.horizontalMargin : Declined;
    }

    int Menu::verticalShadowMargin(const Style*, const QStyleOption*, const QWidget* widget, const Config& config)
    {
        return qobject_cast<const QMenu*>(widget) ? -config.verticalMargin : Declined;
    }

    int Menu::subMenuOverlap(const Style*, const QStyleOption*, const QWidget* widget, const Config& config)
    {
        return qobject_cast<const QMenu*>(widget) ? config.subMenuOverlap : Declined;
    }

    bool Menu::drawFrame(const Style*, const QStyleOption* option, QPainter* painter, const QWidget* widget,
                         const Config& config)
    {
        if (!qobject_cast<const QMenu*>(widget))
        {
            return false;
        }
        const Margins& m = config.shadowMargins;
        // QMargins takes left, top, right, bottom, while Margins is declared top, right, bottom,
        // left, so the fields are passed by name rather than in order.
        const QMargins margins(m.left, m.top, m.right, m.bottom);
        // The same margins cut the image and the target, so the corners keep their size while the
        // edges and the centre stretch. Drawn before the panel, which has to lie on top of it.
        qDrawBorderPixmap(painter, option->rect, margins, config.shadowPixmap, config.shadowPixmap.rect(), margins,
                          QTileRules(Qt::StretchTile));
        painter->setPen(Qt::NoPen);
        painter->setBrush(config.backgroundColor);
        const QRect& r = option->rect;
        // Both sides lose a margin, hence the factor of two: a 200 by 100 menu with margins of 5
        // gets a 190 by 90 panel starting 5 pixels in from the left and top.
        painter->drawRoundedRect(QRect(r.left() + config.horizontalMargin, r.top() + config.verticalMargin,
                                       r.width() - 2 * config.horizontalMargin, r.height() - 2 * config.verticalMargin),
                                 config.radius, config.radius);
        return true;
    }
} // namespace VqQtComponents
