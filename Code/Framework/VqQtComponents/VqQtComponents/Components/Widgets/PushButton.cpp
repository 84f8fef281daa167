/*
 * Measures and paints push buttons and tool buttons from a Config of colours and sizes.
 * defaultConfig() fills the Config, loadConfig() reads the settings into it, and the hooks take it
 * as const. polish() has to run before painting, because it adds or removes the Primary class by
 * which the bevel and the label choose their colours. A tool button goes through
 * drawSmallIconButton(), which works out areas and states once and hands them to the frame, label
 * and arrow steps in that order.
 */
#include <VqQtComponents/Components/Widgets/PushButton.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Style.h>

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QToolButton>

#include <cmath>

namespace VqQtComponents
{
    const char* const PushButton::PrimaryClass = "Primary";
    const char* const PushButton::SmallIconClass = "SmallIcon";

    namespace
    {
        bool hasSmallIconClass(const QWidget* widget)
        {
            return widget && Style::hasClass(widget, QLatin1String(PushButton::SmallIconClass));
        }

        bool isNonFlatPushButton(const QWidget* widget)
        {
            const auto* button = qobject_cast<const QPushButton*>(widget);
            return button && !button->isFlat();
        }

        // Groups nest, so a caller's group goes in front of this one: the hovered top colour of a
        // primary button is read from PrimaryColorSet/Hovered/Start. Each beginGroup() needs its
        // endGroup(), or the reads that follow would look in the wrong group.
        void readGradient(QSettings& settings, const QString& group, PushButton::Gradient& gradient)
        {
            settings.beginGroup(group);
            readConfigValue(settings, QStringLiteral("Start"), gradient.start);
            readConfigValue(settings, QStringLiteral("End"), gradient.end);
            settings.endGroup();
        }

        void readColorSet(QSettings& settings, const QString& group, PushButton::ColorSet& colorSet)
        {
            settings.beginGroup(group);
            readGradient(settings, QStringLiteral("Disabled"), colorSet.disabled);
            readGradient(settings, QStringLiteral("Sunken"), colorSet.sunken);
            readGradient(settings, QStringLiteral("Hovered"), colorSet.hovered);
            readGradient(settings, QStringLiteral("Normal"), colorSet.normal);
            settings.endGroup();
        }

        void readBorder(QSettings& settings, const QString& group, PushButton::Border& border)
        {
            settings.beginGroup(group);
            readConfigValue(settings, QStringLiteral("Thickness"), border.thickness);
            readConfigValue(settings, QStringLiteral("Color"), border.color);
            settings.endGroup();
        }

        void readFrame(QSettings& settings, const QString& group, PushButton::Frame& frame)
        {
            settings.beginGroup(group);
            readConfigValue(settings, QStringLiteral("Height"), frame.height);
            readConfigValue(settings, QStringLiteral("Radius"), frame.radius);
            readConfigValue(settings, QStringLiteral("Margin"), frame.margin);
            settings.endGroup();
        }

        PushButton::Gradient gradient(const char* start, const char* end)
        {
            return { QColor(QLatin1String(start)), QColor(QLatin1String(end)) };
        }

        // The focus wins over the enabled and disabled borders, as it is tested last. With the
        // defaults a focused button gets the 2-wide border, an unfocused one a 1-wide border in
        // the colour for its enabled state.
        PushButton::Border borderFor(const QStyleOption* option, const PushButton::Config& config)
        {
            PushButton::Border border = (option->state & QStyle::State_Enabled) ? config.border : config.disabledBorder;
            if (option->state & QStyle::State_HasFocus)
            {
                border = config.focusedBorder;
            }
            return border;
        }

        // Sizes are given for 96 dpi, so 14 stays 14 there and becomes 21 at 144 dpi. Without a
        // primary screen the value comes back unscaled.
        qreal dpiScaled(qreal value)
        {
            const QScreen* screen = QGuiApplication::primaryScreen();
            const qreal dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
            return value * dpi / 96.0;
        }

        QPixmap tinted(const QPixmap& pixmap, const QColor& tint)
        {
            // Format_ARGB32 holds colours that are not multiplied by their alpha, so the tint can
            // be written as it is beside the old alpha. In a premultiplied format half-transparent
            // edge pixels would come out too bright. The tint's own alpha is not used.
            QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y)
            {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                {
                    line[x] = qRgba(tint.red(), tint.green(), tint.blue(), qAlpha(line[x]));
                }
            }
            return QPixmap::fromImage(image);
        }
    } // namespace

    // Sets only the default flag. The Primary class follows when polish() next sees the button and
    // reads isDefault().
    void PushButton::applyPrimaryStyle(QPushButton* button)
    {
        button->setDefault(true);
    }

    void PushButton::applySmallIconStyle(QToolButton* button)
    {
        Style::addClass(button, QLatin1String(SmallIconClass));
    }

    PushButton::Config PushButton::defaultConfig()
    {
        // The int members start out indeterminate, so a field added to Config needs a value here
        // before it is read. The brace lists go by member order: a colour set is disabled, sunken,
        // hovered, normal, and a frame is height, radius, margin. Swapped entries of the same type
        // still compile.
        Config config;
        // White text reads at 4.5 : 1 or more on every colour of the enabled gradients (hovered 4.6 at its top).
        config.primary = { gradient("#978DAA", "#978DAA"), gradient("#4D2F7B", "#4D2F7B"), gradient("#875DD3", "#7A58BD"),
                           gradient("#8156CF", "#6441A4") };
        config.primaryText = QColor(QStringLiteral("#FFFFFF"));
        config.textPadding = 12;
        config.secondary = { gradient("#666666", "#666666"), gradient("#444444", "#444444"), gradient("#888888", "#777777"),
                             gradient("#777777", "#666666") };
        config.border = { 1, QColor(QStringLiteral("#000000")) };
        config.disabledBorder = { 1, QColor(QStringLiteral("#222222")) };
        config.focusedBorder = { 2, QColor(QStringLiteral("#C8ABFF")) };
        config.defaultFrame = { 32, 4, 4 };
        // The trailing 24 and 10 are the button's width and the extra width for a menu arrow.
        config.smallIcon = { QColor(QStringLiteral("#FFFFFF")), QColor(QStringLiteral("#BBBBBB")), { 24, 2, 4 }, 24, 10 };
        config.iconButton = { QColor(QStringLiteral("#94D2FF")), QColor(QStringLiteral("#999999")),
                              QColor(QStringLiteral("#FFFFFF")) };
        // A ":/" path resolves only once its resources are registered, so this call comes before
        // the pixmap is loaded. A QPixmap also needs a running QGuiApplication, and with it so
        // does this method.
        Style::initializeResources();
        config.dropdownButton = { QPixmap(QStringLiteral(":/stylesheet/img/UI20/dropdown-button-arrow.svg")), 16, 4 };
        return config;
    }

    PushButton::Config PushButton::loadConfig(QSettings& settings)
    {
        // Starting from the defaults gives each field a defined value before its setting is read.
        Config config = defaultConfig();
        readColorSet(settings, QStringLiteral("PrimaryColorSet"), config.primary);
        readColorSet(settings, QStringLiteral("SecondaryColorSet"), config.secondary);
        readBorder(settings, QStringLiteral("Border"), config.border);
        readBorder(settings, QStringLiteral("DisabledBorder"), config.disabledBorder);
        readBorder(settings, QStringLiteral("FocusedBorder"), config.focusedBorder);
        readFrame(settings, QStringLiteral("DefaultFrame"), config.defaultFrame);
        readConfigValue(settings, QStringLiteral("PrimaryTextColor"), config.primaryText);
        readConfigValue(settings, QStringLiteral("TextPadding"), config.textPadding);

        settings.beginGroup(QStringLiteral("SmallIcon"));
        readFrame(settings, QStringLiteral("Frame"), config.smallIcon.frame);
        readConfigValue(settings, QStringLiteral("EnabledArrowColor"), config.smallIcon.enabledArrowColor);
        readConfigValue(settings, QStringLiteral("DisabledArrowColor"), config.smallIcon.disabledArrowColor);
        readConfigValue(settings, QStringLiteral("Width"), config.smallIcon.width);
        readConfigValue(settings, QStringLiteral("ArrowWidth"), config.smallIcon.arrowWidth);
        settings.endGroup();

        settings.beginGroup(QStringLiteral("IconButton"));
        readConfigValue(settings, QStringLiteral("ActiveColor"), config.iconButton.activeColor);
        readConfigValue(settings, QStringLiteral("DisabledColor"), config.iconButton.disabledColor);
        readConfigValue(settings, QStringLiteral("SelectedColor"), config.iconButton.selectedColor);
        settings.endGroup();

        settings.beginGroup(QStringLiteral("DropdownButton"));
        readConfigValue(settings, QStringLiteral("IndicatorArrowDown"), config.dropdownButton.indicatorArrowDown);
        readConfigValue(settings, QStringLiteral("MenuIndicatorWidth"), config.dropdownButton.menuIndicatorWidth);
        readConfigValue(settings, QStringLiteral("MenuIndicatorPadding"), config.dropdownButton.menuIndicatorPadding);
        settings.endGroup();
        return config;
    }

    // Returns true for a widget it has set up: any push button, or a tool button that already has
    // the SmallIcon class. The class therefore has to be added before the polish that should see
    // it.
    bool PushButton::polish(Style* style, QWidget* widget, const Config& config)
    {
        if (auto* button = qobject_cast<QPushButton*>(widget))
        {
            bool primary = button->isDefault();
            if (!primary)
            {
                if (auto* box = qobject_cast<QDialogButtonBox*>(button->parentWidget()))
                {
                    bool anyDefault = false;
                    for (QAbstractButton* other : box->buttons())
                    {
                        auto* otherPush = qobject_cast<QPushButton*>(other);
                        anyDefault = anyDefault || (otherPush && otherPush->isDefault());
                    }
                    // In a button box where no push button is the default, the button that
                    // directly follows the box in the focus chain counts as primary. As soon as
                    // one button in the box is the default, this fallback is off for the others.
                    primary = !anyDefault && box->nextInFocusChain() == button;
                }
            }
            if (primary)
            {
                // Polishing can happen repeatedly, so the class is added only if it is absent. The
                // other branch takes it away again from a button that has stopped being primary.
                if (!Style::hasClass(button, QLatin1String(PrimaryClass)))
                {
                    Style::addClass(button, QLatin1String(PrimaryClass));
                }
            }
            else
            {
                Style::removeClass(button, QLatin1String(PrimaryClass));
            }
            button->setMaximumHeight(config.defaultFrame.height);
            return true;
        }
        auto* toolButton = qobject_cast<QToolButton*>(widget);
        if (toolButton && hasSmallIconClass(toolButton))
        {
            toolButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
            // With the defaults this is 24 without a menu and 24 + 10 = 34 with one. The menu
            // counts if it is set by the time the button is polished.
            const int width = config.smallIcon.width + (toolButton->menu() ? config.smallIcon.arrowWidth : 0);
            toolButton->setMaximumSize(width, config.smallIcon.frame.height);
            if (style)
            {
                style->repolishOnSettingsChange(toolButton);
            }
            return true;
        }
        return false;
    }

    // The SmallIcon class is tested first, so it decides the margin even on a push button. Flat
    // push buttons get -1, like foreign widgets.
    int PushButton::buttonMargin(const Style*, const QStyleOption*, const QWidget* widget, const Config& config)
    {
        if (hasSmallIconClass(widget))
        {
            return config.smallIcon.frame.margin;
        }
        if (isNonFlatPushButton(widget))
        {
            return config.defaultFrame.margin;
        }
        return -1;
    }

    QSize PushButton::sizeFromContents(const Style* style, QStyle::ContentsType type, const QStyleOption* option,
                                       const QSize& size, const QWidget* widget, const Config& config)
    {
        // The qualified call goes straight to the base implementation. An unqualified one would be
        // dispatched to an override in Style and could come back here without end.
        QSize result = style->QProxyStyle::sizeFromContents(type, option, size, widget);
        if (hasSmallIconClass(widget))
        {
            result.setHeight(config.smallIcon.frame.height);
        }
        else if (isNonFlatPushButton(widget))
        {
            result.setHeight(config.defaultFrame.height);
            // The base style leaves only its button margin beside the text, so a label touches the frame.
            const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
            // The height is fixed by now; only the width depends on the text. With a padding of
            // 12, contents 100 wide need at least 124, and a wider base result is kept. Buttons
            // without text, such as those with just an icon, keep the base width.
            if (button && !button->text.isEmpty())
            {
                result.setWidth(qMax(result.width(), size.width() + 2 * config.textPadding));
            }
        }
        return result;
    }

    // Flat push buttons count here too, unlike in buttonMargin() and sizeFromContents().
    int PushButton::menuButtonIndicatorWidth(const Style*, const QStyleOption*, const QWidget* widget, const Config& config)
    {
        return qobject_cast<const QPushButton*>(widget) ? config.dropdownButton.menuIndicatorWidth : -1;
    }

    // The order of the tests is the priority: disabled, sunken, hovered, normal. A button pressed
    // under the pointer is both sunken and hovered and takes the sunken colours. The disabled
    // argument forces the disabled colours whatever the option says.
    void PushButton::selectColors(const QStyleOption* option, const ColorSet& colorSet, bool disabled, QColor& start,
                                  QColor& end)
    {
        const Gradient* chosen = &colorSet.normal;
        if (disabled || !(option->state & QStyle::State_Enabled))
        {
            chosen = &colorSet.disabled;
        }
        else if (option->state & QStyle::State_Sunken)
        {
            chosen = &colorSet.sunken;
        }
        else if (option->state & QStyle::State_MouseOver)
        {
            chosen = &colorSet.hovered;
        }
        start = chosen->start;
        end = chosen->end;
    }

    void PushButton::drawFilledFrame(QPainter* painter, const QRectF& rect, const QColor& start, const QColor& end,
                                     const Border& border, float radius)
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPen pen(QBrush(border.color), border.thickness, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        // A cosmetic pen keeps its width when the painter is scaled.
        pen.setCosmetic(true);
        QPainterPath path;
        // Half a pixel inwards puts the line on pixel centres, so a border 1 wide fills whole
        // pixels instead of smearing over two.
        path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        QLinearGradient fill(rect.topLeft(), QPointF(rect.left(), rect.bottom()));
        fill.setColorAt(0, start);
        fill.setColorAt(1, end);
        // The fill goes first, because the border straddles the path and its inner half has to lie
        // on top of the gradient.
        painter->fillPath(path, fill);
        painter->strokePath(path, pen);
        painter->restore();
    }

    bool PushButton::drawPushButtonBevel(const Style* style, const QStyleOption* option, QPainter* painter,
                                         const QWidget* widget, const Config& config)
    {
        if (!isNonFlatPushButton(widget))
        {
            return false;
        }
        const Border border = borderFor(option, config);
        const ColorSet& colorSet = Style::hasClass(widget, QLatin1String(PrimaryClass)) ? config.primary : config.secondary;
        QColor start;
        QColor end;
        selectColors(option, colorSet, false, start, end);
        const QRect& r = option->rect;
        const float radius = hasSmallIconClass(widget) ? config.smallIcon.frame.radius : config.defaultFrame.radius;
        // QRect's right() and bottom() are the last pixels inside, so a button of 80 by 32 passes
        // a frame of 79 by 31.
        drawFilledFrame(painter, QRectF(r.left(), r.top(), r.right() - r.left(), r.bottom() - r.top()), start, end, border,
                        radius);

        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (button && (button->features & QStyleOptionButton::HasMenu))
        {
            const int m = style->pixelMetric(QStyle::PM_MenuButtonIndicator, option, widget);
            const int p = config.dropdownButton.menuIndicatorPadding;
            QStyleOptionButton arrow(*button);
            // For a button of 80 by 32 at the origin, an indicator of 16, a padding of 4 and a
            // border of 1, right is 79 - 4 - 1 - 1 = 73 and top is 15 - 7 = 8. The arrow then
            // fills x 58 to 73 and y 8 to 23, with 8 rows free above and below. A focused border
            // of 2 moves it one pixel to the left.
            const int right = r.right() - p - border.thickness - 1;
            const int top = (r.top() + r.bottom() - 1) / 2 - (m - 1) / 2;
            arrow.rect = QRect(QPoint(right - m + 1, top), QPoint(right, top + m - 1));
            style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, widget);
        }
        return true;
    }

    // Returning true without painting claims the focus rectangle, so none is drawn for a push
    // button.
    bool PushButton::drawPushButtonFocusRect(const Style*, const QStyleOption*, QPainter*, const QWidget* widget,
                                             const Config&)
    {
        // The focus shows in the border.
        return qobject_cast<const QPushButton*>(widget) != nullptr;
    }

    bool PushButton::drawPushButtonLabel(const Style* style, const QStyleOption* option, QPainter* painter,
                                         const QWidget* widget, const Config& config)
    {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (!button || !isNonFlatPushButton(widget) || !Style::hasClass(widget, QLatin1String(PrimaryClass)) ||
            !(option->state & QStyle::State_Enabled))
        {
            return false;
        }
        // The option is const and belongs to the caller, so the colour goes into a copy. This
        // setColor() sets the role in all colour groups, which keeps the text the same in an
        // inactive window. A disabled primary button was declined above and keeps its palette
        // colour.
        QStyleOptionButton copy(*button);
        copy.palette.setColor(QPalette::ButtonText, config.primaryText);
        style->QProxyStyle::drawControl(QStyle::CE_PushButtonLabel, &copy, painter, widget);
        return true;
    }

    bool PushButton::drawIndicatorArrowDown(const Style* style, const QStyleOption* option, QPainter* painter,
                                            const QWidget* widget, const Config& config)
    {
        if (!qobject_cast<const QPushButton*>(widget))
        {
            return false;
        }
        // A push button with the SmallIcon class is claimed but gets no arrow.
        if (!hasSmallIconClass(widget))
        {
            // The disabled mode leads to the icon tint for disabled buttons; the normal mode
            // leaves the arrow as loaded. The whole pixmap is then scaled into the option's
            // rectangle.
            const QIcon::Mode mode = (option->state & QStyle::State_Enabled) ? QIcon::Normal : QIcon::Disabled;
            const QPixmap arrow = style->generatedIconPixmap(mode, config.dropdownButton.indicatorArrowDown, option);
            painter->drawPixmap(option->rect, arrow, arrow.rect());
        }
        return true;
    }

    // A tint replaces the colour of each pixel, so an icon of several colours becomes a one-colour
    // silhouette. Modes without a case of their own are treated as normal.
    QPixmap PushButton::generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption*,
                                            const Config& config)
    {
        switch (mode)
        {
        case QIcon::Disabled:
            return tinted(pixmap, config.iconButton.disabledColor);
        case QIcon::Active:
            return tinted(pixmap, config.iconButton.activeColor);
        case QIcon::Selected:
            return tinted(pixmap, config.iconButton.selectedColor);
        case QIcon::Normal:
        default:
            return pixmap;
        }
    }

    // Tool buttons without the SmallIcon class are claimed as well; the class only decides whether
    // a frame is drawn behind the icon.
    bool PushButton::drawToolButton(const Style* style, const QStyleOptionComplex* option, QPainter* painter,
                                    const QWidget* widget, const Config& config)
    {
        drawSmallIconButton(style, option, painter, widget, config, hasSmallIconClass(widget));
        return true;
    }

    void PushButton::drawSmallIconButton(const Style* style, const QStyleOption* option, QPainter* painter,
                                         const QWidget* widget, const Config& config, bool drawFrame)
    {
        const auto* toolButton = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        if (!toolButton)
        {
            return;
        }
        QRect buttonArea = style->subControlRect(QStyle::CC_ToolButton, toolButton, QStyle::SC_ToolButton, widget);
        QRect menuArea = style->subControlRect(QStyle::CC_ToolButton, toolButton, QStyle::SC_ToolButtonMenu, widget);
        const int m = style->pixelMetric(QStyle::PM_MenuButtonIndicator, toolButton, widget);
        const bool hasMenuPart = toolButton->subControls & QStyle::SC_ToolButtonMenu;
        const bool hasMenu = toolButton->features & QStyleOptionToolButton::HasMenu;
        const QRect& r = toolButton->rect;
        // A menu without a part of its own gets a small arrow area in the lower right corner. For
        // a button of 34 by 24 at the origin and an m of 12, it runs from x 26 to 31 and y 16 to
        // 21, a square of 6.
        if (!hasMenuPart && hasMenu)
        {
            menuArea = QRect(QPoint(r.right() - m + 5, r.bottom() - m + 5), QPoint(r.right() - 2, r.bottom() - 2));
        }

        // Button and menu part get separate states. Sunken is removed first and given back to the
        // button only if the button part is the active one, while the menu part sinks with either.
        // An auto-raise button counts as raised only while it is enabled and under the pointer.
        QStyle::State buttonState = toolButton->state & ~QStyle::State_Sunken;
        if ((toolButton->state & QStyle::State_AutoRaise) &&
            !((toolButton->state & QStyle::State_MouseOver) && (toolButton->state & QStyle::State_Enabled)))
        {
            buttonState &= ~QStyle::State_Raised;
        }
        QStyle::State menuState = buttonState;
        if (toolButton->state & QStyle::State_Sunken)
        {
            menuState |= QStyle::State_Sunken;
            if (toolButton->activeSubControls & QStyle::SC_ToolButton)
            {
                buttonState |= QStyle::State_Sunken;
            }
        }

        // The menu area joins the frame only if there is a menu to show. The frame is painted
        // first, since its gradient would cover the icon and the arrow.
        const QRect frame = (hasMenuPart || hasMenu) ? buttonArea.united(menuArea) : buttonArea;
        if (drawFrame)
        {
            drawSmallIconFrame(style, toolButton, frame, painter, config);
        }
        drawSmallIconLabel(style, toolButton, buttonState, buttonArea, painter, widget, config);
        drawSmallIconArrow(style, toolButton, menuState, menuArea, painter, widget, config);
    }

    // Uses the option's own state and not the split ones, so a press on either part sinks the
    // whole frame. The colours are the secondary set, as the Primary class plays no role here.
    void PushButton::drawSmallIconFrame(const Style*, const QStyleOption* option, const QRect& frame, QPainter* painter,
                                        const Config& config)
    {
        QColor start;
        QColor end;
        selectColors(option, config.secondary, false, start, end);
        drawFilledFrame(painter, QRectF(frame.x(), frame.y(), frame.width(), frame.height()), start, end,
                        borderFor(option, config), config.smallIcon.frame.radius);
    }

    void PushButton::drawSmallIconLabel(const Style* style, const QStyleOptionToolButton* option, QStyle::State state,
                                        const QRect& buttonArea, QPainter* painter, const QWidget* widget, const Config&)
    {
        QStyleOptionToolButton label(*option);
        label.state = state;
        // The inset comes off all four sides: an inset of 2 leaves 20 by 20 of an area of 24 by 24
        // for the icon and text.
        const int inset = style->pixelMetric(QStyle::PM_DefaultFrameWidth, option, widget);
        label.rect = buttonArea.adjusted(inset, inset, -inset, -inset);
        style->drawControl(QStyle::CE_ToolButtonLabel, &label, painter, widget);
    }

    void PushButton::drawSmallIconArrow(const Style*, const QStyleOptionToolButton* option, QStyle::State state,
                                        const QRect& menuArea, QPainter* painter, const QWidget*, const Config& config)
    {
        const bool hasMenuPart = option->subControls & QStyle::SC_ToolButtonMenu;
        const bool hasMenu = option->features & QStyleOptionToolButton::HasMenu;
        const bool raised = state & (QStyle::State_Raised | QStyle::State_Sunken | QStyle::State_On);
        // The arrow of a separate menu part shows only while that part is raised, sunken or on, so
        // on an idle auto-raise button it is hidden. The corner arrow of a button without such a
        // part always shows.
        if (!((hasMenuPart && raised) || (!hasMenuPart && hasMenu)))
        {
            return;
        }
        const QColor color = (state & QStyle::State_Enabled) ? config.smallIcon.enabledArrowColor
                                                             : config.smallIcon.disabledArrowColor;
        // The colour is part of the key, which gives the enabled and the disabled arrow an entry
        // each.
        const QString key = QStringLiteral("VqQtComponents::PushButton::DownArrow%1").arg(color.rgba());
        QPixmap arrow;
        if (!QPixmapCache::find(key, &arrow))
        {
            // The canvas size is worked out once and kept, while w and h follow the current dpi.
            // Taking the smallest of the four keeps the triangle inside the canvas if the dpi has
            // changed since.
            static const QSize canvas(qRound(dpiScaled(14)), qRound(dpiScaled(8)));
            const int w = int(dpiScaled(14));
            const int h = int(dpiScaled(8));
            const int size = qMin(qMin(w, h), qMin(canvas.width(), canvas.height()));
            const qreal ratio = qApp->devicePixelRatio();
            // At a ratio of 2 the pixmap has 28 by 16 real pixels, yet the code below still draws
            // in the 14 by 8 units of the canvas.
            arrow = QPixmap(canvas * qRound(ratio));
            arrow.setDevicePixelRatio(ratio);
            arrow.fill(Qt::transparent);
            QPainter arrowPainter(&arrow);
            arrowPainter.setPen(Qt::NoPen);
            arrowPainter.setBrush(color);
            arrowPainter.setRenderHint(QPainter::Antialiasing);
            const qreal boxWidth = size;
            // At 96 dpi w is 14, h is 8 and size is 8, so the height is 64 / 14 = 4 in whole
            // numbers. The origin is (3, 2), and the triangle runs from there to (11, 2) and down
            // to (7, 6).
            const qreal boxHeight = (h * size) / w; // whole pixels, as the box is laid out
            const QPointF origin((canvas.width() - boxWidth) / 2.0, (canvas.height() - boxHeight) / 2.0);
            const QPointF triangle[] = { origin, origin + QPointF(boxWidth, 0), origin + QPointF(boxWidth / 2.0, boxHeight) };
            arrowPainter.drawPolygon(triangle, 3);
            // The painter has to let go of the pixmap before the cache takes its copy.
            arrowPainter.end();
            QPixmapCache::insert(key, arrow);
        }
        // The arrow is fitted into a square no larger than its own short side or the menu area. An
        // arrow of 14 by 8 in an area of 6 by 6 gives d = 6 and a target of 6 by 6 * 8 / 14 = 3,
        // so the proportions hold up to rounding.
        int d = qMin(arrow.width(), arrow.height());
        d = qMin(d, qMin(menuArea.width(), menuArea.height()));
        const int longSide = qMax(arrow.width(), arrow.height());
        const int shortSide = qMin(arrow.width(), arrow.height());
        const QSize target = arrow.width() >= arrow.height() ? QSize(d, d * shortSide / longSide)
                                                             : QSize(d * shortSide / longSide, d);
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setRenderHint(QPainter::Antialiasing);
        // The arrow sits at the left edge, two pixels above the bottom of the area: with rows 16
        // to 21 and a height of 3 it starts at 21 - 3 - 1 = 17 and leaves rows 20 and 21 free.
        painter->drawPixmap(QRect(QPoint(menuArea.left(), menuArea.bottom() - target.height() - 1), target), arrow,
                            arrow.rect());
        painter->restore();
    }
} // namespace VqQtComponents
