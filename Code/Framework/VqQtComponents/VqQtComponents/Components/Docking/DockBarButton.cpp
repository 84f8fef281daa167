/*
 * Implements a title bar button whose type decides its style class, tooltip and icon. A click is
 * passed on as buttonPressed with that type; acting on the window is left to whoever listens. The
 * maximize button also follows its window's state through an event filter and switches between two
 * style classes. Painting goes through the widget's style, and the static drawDockBarButton, fed
 * with a Config, can draw the hover fill and label on a style's behalf.
 */
#include <VqQtComponents/Components/Docking/DockBarButton.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/TabBar.h>

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace VqQtComponents
{
    namespace
    {
        // Eight hex digits are read with alpha first, so "#11FFFFFF" is white with an alpha of 17
        // out of 255.
        QColor namedColor(const char* name)
        {
            QColor color;
            color.setNamedColor(QLatin1String(name));
            return color;
        }
    } // namespace

    DockBarButton::DockBarButton(WindowDecorationButton buttonType, QWidget* parent, bool darkStyle)
        : QToolButton(parent)
        , m_buttonType(buttonType)
        , m_isDarkStyle(darkStyle)
    {
        // Queued connections and signal spies carry the type under both spellings.
        static const bool registered = [] {
            qRegisterMetaType<DockBarButton::WindowDecorationButton>("DockBarButton::WindowDecorationButton");
            qRegisterMetaType<DockBarButton::WindowDecorationButton>("VqQtComponents::DockBarButton::WindowDecorationButton");
            return true;
        }();
        (void)registered;

        Style::addClass(this, QStringLiteral("NoMargins"));
        switch (m_buttonType)
        {
        case CloseButton:
            Style::addClass(this, QStringLiteral("close"));
            setToolTip(tr("Close"));
            break;
        case MaximizeButton:
            // The class and tooltip depend on the window's present state, so they are chosen in
            // the same method that handles later changes.
            SetMaximizeRestoreButton();
            break;
        case MinimizeButton:
            Style::addClass(this, QStringLiteral("minimize"));
            setToolTip(tr("Minimize"));
            break;
        case DividerButton:
            break;
        }

        // window() returns the button itself when it has no parent, so there is an object to watch
        // in that case too. The window is looked up once, and its state changes then reach
        // eventFilter.
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);

        if (m_isDarkStyle)
        {
            Style::addClass(this, QStringLiteral("dark"));
        }

        connect(this, &QToolButton::clicked, this, &DockBarButton::handleButtonClick);
        // Focus comes by mouse click but not by the Tab key, which keeps the button out of the tab
        // order.
        setFocusPolicy(Qt::ClickFocus);
    }

    void DockBarButton::handleButtonClick()
    {
        Q_EMIT buttonPressed(m_buttonType);
    }

    // Runs from the constructor and again on each state change of the watched window. The opposite
    // class is removed before the new one is added, so the button does not carry "maximize" and
    // "restore" together and style sheet rules for the two cannot both match.
    void DockBarButton::SetMaximizeRestoreButton()
    {
        if (window()->isMaximized())
        {
            Style::removeClass(this, QStringLiteral("maximize"));
            Style::addClass(this, QStringLiteral("restore"));
            setToolTip(tr("Restore"));
        }
        else
        {
            Style::removeClass(this, QStringLiteral("restore"));
            Style::addClass(this, QStringLiteral("maximize"));
            setToolTip(tr("Maximize"));
        }
    }

    bool DockBarButton::eventFilter(QObject* watched, QEvent* event)
    {
        // Qt sends WindowStateChange after the state has changed, so isMaximized() already gives
        // the new answer. Buttons of the other types look the same in both states and ignore the
        // event.
        if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange && m_buttonType == MaximizeButton)
        {
            SetMaximizeRestoreButton();
        }
        // The event is only observed: the base implementation returns false, so the window still
        // receives it.
        return QToolButton::eventFilter(watched, event);
    }

    void DockBarButton::paintEvent(QPaintEvent*)
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        // The icon is set on this local option after initStyleOption has filled it, not on the
        // button. It is asked from the style at each paint, so a changed style shows without
        // further work. A divider keeps the option as it was filled.
        initStyleOption(&option);
        switch (m_buttonType)
        {
        case CloseButton:
            option.icon = style()->standardIcon(QStyle::SP_TitleBarCloseButton, &option, this);
            break;
        case MaximizeButton:
            // Both window states use one icon; the style sheet tells them apart by class.
            option.icon = style()->standardIcon(QStyle::SP_TitleBarMaxButton, &option, this);
            break;
        case MinimizeButton:
            option.icon = style()->standardIcon(QStyle::SP_TitleBarMinButton, &option, this);
            break;
        case DividerButton:
            break;
        }
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }

    DockBarButton::Config DockBarButton::defaultConfig()
    {
        // The values fill Config by position, so their order must follow its members.
        return Config{ 16,
                       1,
                       10,
                       QStringLiteral(":/stylesheet/img/UI20/menu-indicator.svg"),
                       QSize(6, 3),
                       namedColor("#11FFFFFF"),
                       namedColor("#B80D1C"),
                       namedColor("#1A1A1A"),
                       namedColor("#850914") };
    }

    DockBarButton::Config DockBarButton::loadConfig(QSettings& settings)
    {
        // Starting from the defaults gives each field a value before its setting is looked up.
        Config config = defaultConfig();
        readConfigValue(settings, QStringLiteral("ButtonIconSize"), config.buttonIconSize);
        readConfigValue(settings, QStringLiteral("DefaultButtonMargin"), config.defaultButtonMargin);
        readConfigValue(settings, QStringLiteral("MenuIndicatorWidth"), config.menuIndicatorWidth);
        readConfigValue(settings, QStringLiteral("MenuIndicatorIcon"), config.menuIndicatorIcon);
        readConfigValue(settings, QStringLiteral("MenuIndicatorIconSize"), config.menuIndicatorIconSize);
        readConfigValue(settings, QStringLiteral("HoverBackgroundColor"), config.hoverBackgroundColor);
        readConfigValue(settings, QStringLiteral("CloseHoverBackgroundColor"), config.closeHoverBackgroundColor);
        readConfigValue(settings, QStringLiteral("SelectedBackgroundColor"), config.selectedBackgroundColor);
        readConfigValue(settings, QStringLiteral("CloseSelectedBackgroundColor"), config.closeSelectedBackgroundColor);
        return config;
    }

    // Returns false, with nothing painted, if the option is no tool button option or the widget is
    // no DockBarButton, so the caller can draw it another way. True means the drawing is done.
    bool DockBarButton::drawDockBarButton(const QStyle* style, const QStyleOptionComplex* option, QPainter* painter,
                                          const QWidget* widget, const Config& config)
    {
        const auto* toolOption = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        const auto* button = qobject_cast<const DockBarButton*>(widget);
        if (!toolOption || toolOption->version < 1 || !button)
        {
            return false;
        }

        painter->save();
        QStyleOptionToolButton copy = *toolOption;

        const bool inTabBar = qobject_cast<const TabBar*>(button->parentWidget()) != nullptr;
        // Inside a TabBar the hover fill is left out and the label alone is drawn.
        if (!inTabBar && (toolOption->state & QStyle::State_MouseOver))
        {
            // This asks for the application's current left button state, not whether this button
            // is held down. With the defaults, a hovered close button is filled with #B80D1C, and
            // with #850914 while the left button is down.
            const bool pressed = QGuiApplication::mouseButtons() & Qt::LeftButton;
            QColor fill;
            if (button->buttonType() == CloseButton)
            {
                fill = pressed ? config.closeSelectedBackgroundColor : config.closeHoverBackgroundColor;
            }
            else
            {
                fill = pressed ? config.selectedBackgroundColor : config.hoverBackgroundColor;
            }
            painter->setPen(Qt::NoPen);
            painter->fillRect(toolOption->rect, QBrush(fill, Qt::SolidPattern));
        }

        // The label is confined to the button part of the control, while the fill above covers the
        // whole option rectangle. The copy is needed because the caller's option is const. Drawing
        // just CE_ToolButtonLabel leaves out the style's own button panel, which would otherwise
        // cover the fill.
        copy.rect = style->subControlRect(QStyle::CC_ToolButton, toolOption, QStyle::SC_ToolButton, widget);
        style->drawControl(QStyle::CE_ToolButtonLabel, &copy, painter, widget);

        painter->restore();
        return true;
    }
} // namespace VqQtComponents
