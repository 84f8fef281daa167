/*
 * Implements a dock widget whose look follows its state: a change between docked and floating
 * reconfigures the title bar, and showing it updates the side borders. The constructors share
 * init(), which listens for the floating change and installs the title bar, whose undock request
 * is passed on as this class's own signal. Inside a fancy-docking main window, mouse events stop
 * here and do not reach QDockWidget. Closing asks the content first, then tells listeners, and
 * only then closes the dock.
 */
#include <VqQtComponents/Components/Docking/StyledDockWidget.h>

#include <VqQtComponents/Components/Application/DesktopUtilities.h>
#include <VqQtComponents/Components/Docking/DockChildren.h>
#include <VqQtComponents/Components/Docking/DockMainWindow.h>
#include <VqQtComponents/Components/Docking/TitleBar.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QWindow>

namespace VqQtComponents
{
    StyledDockWidget::StyledDockWidget(const QString& name, QWidget* parent)
        : QDockWidget(name, parent)
    {
        init();
    }

    StyledDockWidget::StyledDockWidget(const QString& name, bool, QWidget* parent)
        : QDockWidget(name, parent)
    {
        init();
    }

    StyledDockWidget::StyledDockWidget(QWidget* parent)
        : QDockWidget(QString(), parent)
    {
        init();
    }

    void StyledDockWidget::init()
    {
        if (!m_skipTitleBarOverdraw && TitleBarOverdrawHandler::getInstance())
        {
            TitleBarOverdrawHandler::getInstance()->registerTitleBarWidget(this);
        }
        connect(this, &QDockWidget::topLevelChanged, this, &StyledDockWidget::onFloatingChanged);
        createCustomTitleBar();
    }

    TitleBar* StyledDockWidget::customTitleBar() const
    {
        // Null when another kind of widget, or none, is installed as title bar, so callers have to
        // test the result.
        return qobject_cast<TitleBar*>(titleBarWidget());
    }

    void StyledDockWidget::createCustomTitleBar()
    {
        if (QWidget* old = titleBarWidget())
        {
            // Deferred, so the old bar survives until control returns to the event loop, even if
            // the call came from one of its own signals.
            old->deleteLater();
        }
        auto* titleBar = new TitleBar(this);
        titleBar->setTearEnabled(true);
        titleBar->setDrawSideBorders(false);
        // Signal to signal: the dock does not float itself here but leaves that to whoever listens
        // to undock().
        connect(titleBar, &TitleBar::undockAction, this, &StyledDockWidget::undock);
        connect(this, &QWidget::windowTitleChanged, titleBar, &TitleBar::setWindowTitleOverride);
        setTitleBarWidget(titleBar);
    }

    bool StyledDockWidget::inFancyDockingMainWindow() const
    {
        // A dock keeps its main window as parent while it floats, so the answer holds in both
        // states.
        auto* mainWindow = qobject_cast<DockMainWindow*>(parentWidget());
        return mainWindow && mainWindow->HasFancyDocking();
    }

    void StyledDockWidget::onFloatingChanged(bool floating)
    {
        if (floating && !m_skipTitleBarOverdraw)
        {
            fixFramelessFlags();
        }
        if (floating)
        {
            // Done for every dock that starts to float, before the exit below that limits the
            // title bar changes to fancy docking.
            PreparePlatformFloatingWindow(window());
        }
        TitleBar* titleBar = customTitleBar();
        if (!inFancyDockingMainWindow() || !titleBar)
        {
            return;
        }
        titleBar->setDragEnabled(floating);
        titleBar->setDrawSimple(floating);
        if (floating)
        {
            // Prepending keeps the order minimize, maximize, close on platforms that want the
            // first one.
            QList<DockBarButton::WindowDecorationButton> buttons{ DockBarButton::MaximizeButton, DockBarButton::CloseButton };
            if (PlatformWantsMinimizeButton())
            {
                buttons.prepend(DockBarButton::MinimizeButton);
            }
            titleBar->setButtons(buttons);
        }
    }

    void StyledDockWidget::fixFramelessFlags()
    {
        if (m_skipTitleBarOverdraw || !isWindow() || !windowHandle())
        {
            return;
        }
        if (windowHandle()->flags() & Qt::FramelessWindowHint)
        {
            windowHandle()->setFlags(Qt::CustomizeWindowHint | Qt::Tool);
        }
    }

    // Climbs from the dock to its main window and on to the container holding that window. The
    // container must be a top-level StyledDockWidget and the main window must have no central
    // widget, since that would be content besides the docks. One other visible dock is enough for
    // false.
    bool StyledDockWidget::isSingleFloatingChild() const
    {
        auto* mainWindow = qobject_cast<DockMainWindow*>(parentWidget());
        if (!mainWindow || !mainWindow->HasFancyDocking() || mainWindow->centralWidget())
        {
            return false;
        }
        auto* container = qobject_cast<StyledDockWidget*>(mainWindow->parentWidget());
        if (!container || !container->isWindow())
        {
            return false;
        }
        for (QDockWidget* other : directDockWidgets(mainWindow))
        {
            if (other != this && other->isVisible())
            {
                return false;
            }
        }
        return true;
    }

    bool StyledDockWidget::event(QEvent* event)
    {
        switch (event->type())
        {
        case QEvent::NonClientAreaMouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
            // Consumed so that QDockWidget does not start its own dragging from the native frame.
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            // The docking manager's event filter has handled them already.
            if (inFancyDockingMainWindow())
            {
                return true;
            }
            break;
        default:
            break;
        }
        return QDockWidget::event(event);
    }

    // The order matters: content that refuses leaves the dock open, and aboutToClose() is not
    // emitted for it. A dock without content goes straight to the signal.
    void StyledDockWidget::closeEvent(QCloseEvent* event)
    {
        // The content asked, or a listener told, may delete the dock or the window holding it: the dock is
        // gone for good then, and its close with it.
        const QPointer<StyledDockWidget> self(this);
        if (QWidget* content = widget())
        {
            // A separate event, accepted by default, carries the content's answer. Sending it
            // directly, without calling close() on the content, asks the question without hiding
            // the widget.
            QCloseEvent query;
            QCoreApplication::sendEvent(content, &query);
            // Has to come before any further use of members, as the content's handler may have
            // deleted this dock.
            if (!self)
            {
                return;
            }
            if (!query.isAccepted())
            {
                event->ignore();
                return;
            }
        }
        Q_EMIT aboutToClose();
        if (self)
        {
            QDockWidget::closeEvent(event);
        }
    }

    void StyledDockWidget::showEvent(QShowEvent* event)
    {
        if (TitleBar* titleBar = customTitleBar())
        {
            // Side borders are drawn only while docked. Set on each show, as
            // createCustomTitleBar() starts with them off.
            titleBar->setDrawSideBorders(!isWindow());
        }
        if (isWindow())
        {
            fixFramelessFlags();
        }
        QDockWidget::showEvent(event);
    }

    // The base implementation is not called, so QDockWidget draws no frame of its own; the style
    // gets the widget's rectangle and state through the option.
    void StyledDockWidget::paintEvent(QPaintEvent*)
    {
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }

    bool StyledDockWidget::nativeEvent(const QByteArray&, void*, long*)
    {
        // Nothing of the native frame is handled on this platform.
        return false;
    }

    void StyledDockWidget::drawFrame(QPainter& painter, QRect rect, bool drawTop)
    {
        painter.save();
        const QPen pen(QColor(33, 34, 35));
        painter.setPen(pen);
        // For a rectangle at (0, 0) sized 100x50 and a pen of width 1, the sides run from y = 1 to
        // 49 at x = 0 and 99. They start there without the top line too.
        const int y0 = rect.top() + pen.width();
        if (drawTop)
        {
            painter.drawLine(rect.left(), y0, rect.right(), y0);
        }
        painter.drawLine(rect.left(), y0, rect.left(), rect.bottom());
        painter.drawLine(rect.right(), y0, rect.right(), rect.bottom());
        painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
        painter.restore();
    }
} // namespace VqQtComponents
