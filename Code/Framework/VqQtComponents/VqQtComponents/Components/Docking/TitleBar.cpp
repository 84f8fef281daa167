/*
 * Implements the title bar of dock widgets and windows: it shows a title and buttons, moves and
 * resizes the top-level window, and offers a context menu. Two pages sit in a stacked layout, one
 * looking like a tab and one plain; draw mode, style configuration and parent type together decide
 * which is shown and how tall the bar is. Property setters emit change signals, and the
 * constructor wires some of these to the refresh of title, layout and style. A mouse press records
 * either a resize or a drag, later moves act on that record together with the live button state,
 * and release clears it. The style hooks at the end apply a configuration to a bar, and a small
 * singleton for overdraw handling closes the file.
 */
#include <VqQtComponents/Components/Docking/TitleBar.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Docking/DockMainWindow.h>
#include <VqQtComponents/Components/Docking/DockTabBar.h>
#include <VqQtComponents/Components/Utilities/MarkedText.h>
#include <VqQtComponents/Components/Widgets/ElidingLabel.h>
#include <VqQtComponents/Components/Docking/InteractiveWindowGeometryChanger.h>
#include <VqQtComponents/Components/Docking/StyledDockWidget.h>
#include <VqQtComponents/Components/Utilities/WindowUtilities.h>
#include <VqQtComponents/Components/Widgets/ButtonStripe.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QStackedLayout>
#include <QStyle>
#include <QTimerEvent>
#include <QWindow>

namespace VqQtComponents
{
    namespace
    {
        const char* const GroupWindowClass = "QDockWidgetGroupWindow";

        // The window type is a private Qt class, so it is recognised by its meta-object name
        // instead of a cast. The comparison is exact: a subclass with its own meta-object would
        // not match. A null widget gives false.
        bool isGroupWindow(const QWidget* widget)
        {
            return widget && qstrcmp(widget->metaObject()->className(), GroupWindowClass) == 0;
        }

        // Lets updateMouseCursor() tell a cursor set for resizing from the one the bar should
        // return to.
        bool isResizeCursor(Qt::CursorShape shape)
        {
            return shape == Qt::SizeVerCursor || shape == Qt::SizeHorCursor || shape == Qt::SizeBDiagCursor ||
                shape == Qt::SizeFDiagCursor;
        }

        // The second file is registered for the disabled mode, so the icon changes by itself when
        // standardMenu() disables its action. The name has to be Latin-1 and match a pair of
        // resource files.
        QIcon menuIcon(const char* name)
        {
            QIcon icon;
            const QString base = QStringLiteral(":/stylesheet/img/titlebarmenu/%1").arg(QLatin1String(name));
            icon.addFile(base + QStringLiteral(".png"), QSize(), QIcon::Normal);
            icon.addFile(base + QStringLiteral("_disabled.png"), QSize(), QIcon::Disabled);
            return icon;
        }

        // A QPointer turns null when the handler is destroyed, so getInstance() then gives null
        // and not a dangling pointer.
        QPointer<TitleBarOverdrawHandler> s_overdrawHandler;
    } // namespace

    // Builds both pages up front, each with its own button frame, because switching the look later
    // changes just the current index. The order of the two addWidget() calls on the stacked layout
    // fixes those indexes: 0 is the tab page, 1 the plain page.
    TitleBar::TitleBar(QWidget* parent)
        : QFrame(parent)
    {
        m_stackedLayout = new QStackedLayout(this);
        m_stackedLayout->setContentsMargins(0, 0, 0, 0);
        m_stackedLayout->setSpacing(0);

        auto* tabPage = new QWidget(this);
        auto* tabLayout = new QHBoxLayout(tabPage);
        tabLayout->setContentsMargins(0, 0, 0, 0);
        tabLayout->setSpacing(0);
        m_tabBar = new DockTabBar(tabPage);
        // The bar has a single tab, at index 0; updateTitle() and dockedMenu() rely on that index.
        m_tabBar->addTab(QString());
        m_tabBar->setDrawBase(false);
        // Sends the tab's mouse events through eventFilter(), which hands them on to the bar, so
        // that dragging works on the tab as well.
        m_tabBar->installEventFilter(this);
        tabLayout->addWidget(m_tabBar);
        tabLayout->addStretch();
        m_tabButtonsFrame = new QFrame(tabPage);
        m_tabButtonsFrame->setObjectName(QStringLiteral("tabButtons"));
        m_tabButtonsLayout = new QHBoxLayout(m_tabButtonsFrame);
        m_tabButtonsLayout->setContentsMargins(0, 0, 0, 0);
        m_tabButtonsLayout->setSpacing(5);
        tabLayout->addWidget(m_tabButtonsFrame);
        m_stackedLayout->addWidget(tabPage);

        auto* simplePage = new QWidget(this);
        auto* simpleLayout = new QHBoxLayout(simplePage);
        simpleLayout->setContentsMargins(0, 0, 0, 0);
        simpleLayout->setSpacing(0);
        m_icon = new QLabel(simplePage);
        m_icon->setObjectName(QStringLiteral("icon"));
        simpleLayout->addWidget(m_icon);
        m_title = new ElidingLabel(QString(), simplePage);
        m_title->setObjectName(QStringLiteral("title"));
        m_title->setTextFormat(Qt::PlainText); // window titles are plain text
        simpleLayout->addWidget(m_title, 1);
        // The title has stretch 1 and takes the free width while it is visible. When
        // updateTitleBar() hides it, this spacer takes over and keeps the buttons at the far end.
        simpleLayout->addStretch();
        m_buttonsFrame = new QFrame(simplePage);
        m_buttonsFrame->setObjectName(QStringLiteral("buttons"));
        m_buttonsLayout = new QHBoxLayout(m_buttonsFrame);
        m_buttonsLayout->setContentsMargins(0, 0, 0, 0);
        m_buttonsLayout->setSpacing(5);
        simpleLayout->addWidget(m_buttonsFrame);
        m_stackedLayout->addWidget(simplePage);

        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setCursor(m_lastCursor);
        setMouseTracking(true);
        // Hover moves reach the title bar only through children that track the mouse and
        // ignore the moves; without this the resize cursor could never show over them.
        for (QWidget* child : { tabPage, simplePage, static_cast<QWidget*>(m_icon), static_cast<QWidget*>(m_title),
                                static_cast<QWidget*>(m_buttonsFrame), static_cast<QWidget*>(m_tabButtonsFrame) })
        {
            child->setMouseTracking(true);
        }

        // setDrawMode() emits this on every mode change, also between Full and Hidden, where the
        // argument is false both times, so the refresh covers all modes.
        connect(this, &TitleBar::drawSimpleChanged, this, [this] {
            updateTitle();
            updateTitleBar();
            updateStyleSheet();
        });
        connect(this, &TitleBar::tearEnabledChanged, this, &TitleBar::updateStyleSheet);
        connect(this, &TitleBar::windowTitleOverrideChanged, this, &TitleBar::updateTitle);
        connect(m_tabBar, &DockTabBar::closeTab, this, &TitleBar::handleClose);
        connect(m_tabBar, &DockTabBar::undockTab, this, &TitleBar::undockAction);

        updateTitle();
        updateTitleBar();

        // Repeating timer handled in timerEvent(), which recognises it by this id.
        m_fixupTimer = startTimer(500, Qt::CoarseTimer);
        // Just configured here; a press on a docked bar starts it, and reenableMouseTracking()
        // decides when it stops.
        m_enableMouseTrackingTimer.setInterval(500);
        connect(&m_enableMouseTrackingTimer, &QTimer::timeout, this, &TitleBar::reenableMouseTracking);
    }

    TitleBar::~TitleBar() = default;

    // ---- properties

    void TitleBar::setDrawSideBorders(bool enable)
    {
        if (enable == m_drawSideBorders)
        {
            return;
        }
        m_drawSideBorders = enable;
        update();
        Q_EMIT drawSideBordersChanged(enable);
    }

    void TitleBar::setDrawSimple(bool enable)
    {
        setDrawMode(enable ? TitleBarDrawMode::Simple : TitleBarDrawMode::Full);
    }

    void TitleBar::setDrawMode(TitleBarDrawMode mode)
    {
        // The early return on an unchanged value, as in the other setters, avoids needless
        // rebuilds and signals. It matters when the style polishes the same bar repeatedly.
        if (mode == m_drawMode)
        {
            return;
        }
        m_drawMode = mode;
        // Rebuilds with dividers whatever the configuration says; when polish() runs afterwards,
        // it rebuilds again with the configured setting.
        setupButtons(true);
        update();
        Q_EMIT drawSimpleChanged(mode == TitleBarDrawMode::Simple);
    }

    void TitleBar::setForceInactive(bool enable)
    {
        if (enable == m_forceInactive)
        {
            return;
        }
        m_forceInactive = enable;
        update();
        Q_EMIT forceInactiveChanged(enable);
    }

    void TitleBar::setTearEnabled(bool enable)
    {
        if (enable == m_tearEnabled)
        {
            return;
        }
        m_tearEnabled = enable;
        update();
        Q_EMIT tearEnabledChanged(enable);
    }

    void TitleBar::setDrawAsTabBar(bool enable)
    {
        if (enable == m_drawAsTabBar)
        {
            return;
        }
        m_drawAsTabBar = enable;
        // Repaints but does not switch the page or the height. That is the work of
        // updateTitleBar(), which polish() and unpolish() call after this setter.
        update();
        Q_EMIT drawAsTabBarChanged(enable);
    }

    void TitleBar::setWindowTitleOverride(const QString& title)
    {
        if (title == m_titleOverride)
        {
            return;
        }
        m_titleOverride = title;
        update();
        Q_EMIT windowTitleOverrideChanged(title);
    }

    // ---- buttons

    void TitleBar::setButtons(const QList<DockBarButton::WindowDecorationButton>& buttons)
    {
        if (buttons == m_buttons)
        {
            return;
        }
        m_buttons = buttons;
        setupButtons(false);
    }

    // Both frames are filled even though one page shows at a time, so a page switch needs no
    // rebuild. The plain page comes second, so m_firstButton ends up pointing into m_buttonsFrame.
    void TitleBar::setupButtons(bool useDividerButtons)
    {
        setupButtons(m_tabButtonsFrame, m_tabButtonsLayout, useDividerButtons);
        setupButtons(m_buttonsFrame, m_buttonsLayout, useDividerButtons);
    }

    // Throws away all widgets in the frame and creates new ones in the order of m_buttons. Without
    // useDividerButtons a divider entry stays in the list but gets no widget.
    void TitleBar::setupButtons(QFrame* frame, QHBoxLayout* layout, bool useDividerButtons)
    {
        // The enabled state lives in the widgets alone, so it is saved by type before they go. If
        // the close button was disabled, its replacement is created disabled too.
        QList<DockBarButton::WindowDecorationButton> disabled;
        for (DockBarButton* button : frame->findChildren<DockBarButton*>())
        {
            if (!button->isEnabled())
            {
                disabled.append(button->buttonType());
            }
        }
        // findChildren() returns a list of its own, so taking widgets out of the frame does not
        // disturb the loop.
        for (QWidget* child : frame->findChildren<QWidget*>())
        {
            child->hide();
            layout->removeWidget(child);
            // Deleted on the next turn of the event loop; out of the frame at once, so that a
            // rebuild or a button query before then does not find it.
            child->setParent(nullptr);
            // Deletion must wait because a rebuild can start from a button's own click, with that
            // button still on the call stack.
            child->deleteLater();
        }
        // The old widget is about to go. The pointer stays null if no button is created, and
        // draggableRect() then uses the full width.
        m_firstButton = nullptr;

        // Read at the time of the rebuild; a dock widget that floats or docks later needs another
        // setupButtons() to pass the new value on.
        const bool dark = parentIsFloatingStyledDockWidget();
        for (DockBarButton::WindowDecorationButton type : m_buttons)
        {
            QWidget* widget = nullptr;
            if (type == DockBarButton::DividerButton)
            {
                if (!useDividerButtons)
                {
                    continue;
                }
                widget = new ButtonDivider(frame);
            }
            else
            {
                auto* button = new DockBarButton(type, frame, dark);
                connect(button, &DockBarButton::buttonPressed, this, &TitleBar::handleButtonClicked);
                button->setEnabled(!disabled.contains(type));
                widget = button;
            }
            if (!m_firstButton)
            {
                m_firstButton = widget;
            }
            layout->addWidget(widget);
        }
    }

    // Asks the configured list and not the widgets, so it also answers for a divider that was
    // skipped in the rebuild.
    bool TitleBar::hasButton(DockBarButton::WindowDecorationButton button) const
    {
        return m_buttons.contains(button);
    }

    DockBarButton* TitleBar::findButton(DockBarButton::WindowDecorationButton type) const
    {
        for (DockBarButton* button : m_buttonsFrame->findChildren<DockBarButton*>())
        {
            if (button->buttonType() == type)
            {
                return button;
            }
        }
        return nullptr;
    }

    // A type that is not configured, or has no widget, counts as disabled; standardMenu() uses
    // this to grey out the matching actions.
    bool TitleBar::buttonIsEnabled(DockBarButton::WindowDecorationButton type) const
    {
        const DockBarButton* button = hasButton(type) ? findButton(type) : nullptr;
        return button && button->isEnabled();
    }

    void TitleBar::enableButton(DockBarButton::WindowDecorationButton type)
    {
        if (DockBarButton* button = findButton(type))
        {
            button->setEnabled(true);
        }
    }

    void TitleBar::disableButton(DockBarButton::WindowDecorationButton type)
    {
        if (DockBarButton* button = findButton(type))
        {
            button->setEnabled(false);
        }
    }

    void TitleBar::handleButtonClicked(const DockBarButton::WindowDecorationButton& type)
    {
        switch (type)
        {
        case DockBarButton::MinimizeButton:
            handleMinimize();
            break;
        case DockBarButton::MaximizeButton:
            handleMaximize();
            break;
        case DockBarButton::CloseButton:
            handleClose();
            break;
        case DockBarButton::DividerButton:
            break;
        }
    }

    // ---- queries

    bool TitleBar::parentIsStyledDockWidget() const
    {
        return qobject_cast<StyledDockWidget*>(parentWidget()) != nullptr;
    }

    // The dock widget must be the direct parent and a window itself. One inside a group window is
    // not counted here, but topLevelIsFloatingDock() does count it.
    bool TitleBar::parentIsFloatingStyledDockWidget() const
    {
        auto* dock = qobject_cast<StyledDockWidget*>(parentWidget());
        return dock && dock->isWindow();
    }

    // True for a dock widget floating on its own and for a group window holding several. False for
    // a dock widget sitting in a main window.
    bool TitleBar::topLevelIsFloatingDock() const
    {
        QWidget* top = window();
        return qobject_cast<QDockWidget*>(top) || isGroupWindow(top);
    }

    bool TitleBar::isMaximized() const
    {
        return window()->isMaximized();
    }

    // Falls back in steps: the override, then the title of the dock widget if that is the direct
    // parent, else that of the top-level window, and last the application name. A dock widget with
    // an empty title therefore shows the application name, not the title of its main window.
    QString TitleBar::title() const
    {
        if (!m_titleOverride.isEmpty())
        {
            return m_titleOverride;
        }
        QString text;
        if (auto* dock = qobject_cast<QDockWidget*>(parentWidget()))
        {
            text = dock->windowTitle();
        }
        else
        {
            text = window()->windowTitle();
        }
        return text.isEmpty() ? QCoreApplication::applicationName() : text;
    }

    QDockWidget* TitleBar::dockWidget() const
    {
        QWidget* widget = parentWidget();
        // Climbs to the nearest dock widget but stops at the first window, so a dock widget beyond
        // the bar's own window is not found.
        while (widget && !widget->isWindow() && !qobject_cast<QDockWidget*>(widget))
        {
            widget = widget->parentWidget();
        }
        if (auto* dock = qobject_cast<QDockWidget*>(widget))
        {
            return dock;
        }
        // Qt's group window of several floating docks is a QDockWidget-like window.
        return isGroupWindow(window()) ? static_cast<QDockWidget*>(window()) : nullptr;
    }

    bool TitleBar::isTitleBarForDockWidget() const
    {
        return parentIsStyledDockWidget();
    }

    bool TitleBar::isInDockWidget() const
    {
        return dockWidget() != nullptr;
    }

    bool TitleBar::isInFloatingDockWidget() const
    {
        return topLevelIsFloatingDock();
    }

    bool TitleBar::isInDockWidgetWindowGroup() const
    {
        return isGroupWindow(window());
    }

    // The handle is null until the native window has been created, so a null result is normal for
    // a window that was not shown yet.
    QWindow* TitleBar::topLevelWindow() const
    {
        return window() ? window()->windowHandle() : nullptr;
    }

    // The part of the bar left of the buttons. QRect's two-point constructor includes the second
    // point, hence the minus one: with the first button at x 300, spacing 0 and height 32, the
    // corners are (0,0) and (299,31), which is 300 by 32.
    QRect TitleBar::draggableRect() const
    {
        const int x = m_firstButton ? m_firstButton->mapTo(this, QPoint(0, 0)).x() : width();
        const int spacing = layout() ? layout()->spacing() : 0;
        return QRect(QPoint(0, 0), QPoint(x - spacing - 1, height() - 1));
    }

    // Three cases rule out resizing: a dock widget inside a main window, whose size its layout
    // decides, a window of fixed height, and a maximized window.
    bool TitleBar::canResize() const
    {
        QWidget* top = window();
        if (!top)
        {
            return false;
        }
        if (isInDockWidget() && !topLevelIsFloatingDock())
        {
            return false;
        }
        if (top->minimumHeight() >= top->maximumHeight())
        {
            return false;
        }
        return !top->isMaximized();
    }

    // The bar must sit directly in the top-level window or in a group window; elsewhere its top
    // edge is not the window's edge. The distance is measured from the top of the bar.
    bool TitleBar::isTopResizeArea(const QPoint& globalPos) const
    {
        QWidget* top = window();
        if (top != parentWidget() && !isGroupWindow(top))
        {
            return false;
        }
        QWindow* handle = top->windowHandle();
        // State and height limits are read from the native window here, while canResize() asks the
        // widget; mousePressEvent() needs both to agree before a resize starts.
        if (!handle || handle->windowStates() & Qt::WindowMaximized || handle->minimumHeight() == handle->maximumHeight())
        {
            return false;
        }
        return mapFromGlobal(globalPos).y() < TopResizeBand;
    }

    bool TitleBar::isLeftButtonDown() const
    {
        return QApplication::mouseButtons() & Qt::LeftButton;
    }

    // The flags come from the press, the button state is read live. If the release never arrives,
    // the flags stay set, but the resize still ends once the button is up.
    bool TitleBar::isResizingWindow() const
    {
        return isLeftButtonDown() && (m_resizingTop || m_resizingLeft || m_resizingRight) && canResize();
    }

    // A null m_pressPoint means that no drag was begun; mouseReleaseEvent() resets it to that.
    bool TitleBar::isDraggingWindow() const
    {
        return isLeftButtonDown() && !m_pressPoint.isNull() && m_dragEnabled;
    }

    // ---- actions

    void TitleBar::handleClose()
    {
        // Climbs from the bar to the nearest dock widget or window. A docked bar therefore closes
        // its own dock widget and leaves the main window open. close() can still be refused by the
        // widget's close event.
        QWidget* widget = this;
        while (widget && !widget->isWindow() && !qobject_cast<QDockWidget*>(widget))
        {
            widget = widget->parentWidget();
        }
        if (widget)
        {
            widget->close();
        }
    }

    // Works as a toggle, so the restore action, the maximize action, the double click and a drag
    // off a maximized window can all share it.
    void TitleBar::handleMaximize()
    {
        QWidget* top = window();
        if (top->isMaximized())
        {
            top->showNormal();
            return;
        }
        top->showMaximized();
        QScreen* screen = top->screen();
        // Example: on a 1920 by 1080 screen with a 40 pixel task bar the available height is 1040.
        // A window maximized to 1080 is not contained in that area and is shrunk to it.
        if (screen && !screen->availableGeometry().contains(top->geometry()))
        {
            // Keep task bars uncovered. Setting a geometry drops the maximized state, which
            // the window must keep so that the next click restores it.
            top->setGeometry(screen->availableGeometry());
            top->setWindowState(top->windowState() | Qt::WindowMaximized);
        }
    }

    void TitleBar::handleMinimize()
    {
        window()->showMinimized();
    }

    void TitleBar::startGeometryChanger(InteractiveWindowGeometryChanger* changer)
    {
        m_geometryChanger = changer;
    }

    void TitleBar::handleMoveRequest()
    {
        // One geometry change runs at a time, so an earlier changer is deleted before its
        // successor is created. Deleting null does nothing.
        delete m_geometryChanger.data();
        startGeometryChanger(new InteractiveWindowMover(topLevelWindow(), this));
    }

    void TitleBar::handleSizeRequest()
    {
        delete m_geometryChanger.data();
        startGeometryChanger(new InteractiveWindowResizer(topLevelWindow(), this));
    }

    // ---- title and layout

    void TitleBar::updateTitle()
    {
        // The simple look shows the application name and passes over the override. Otherwise
        // simplified() folds line breaks and runs of spaces, since the bar has one line: "A", a
        // line break and "B" become "A B".
        const QString text = drawSimple() ? QCoreApplication::applicationName() : title().simplified();
        m_title->setText(text);
        m_tabBar->setTabText(0, EscapeMnemonics(text)); // a title's '&' marks no mnemonic
    }

    // Has to run after any change of draw mode, tab look or style, since the height metric, the
    // title's visibility and the page all depend on these.
    void TitleBar::updateTitleBar()
    {
        setFixedHeight(style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
        m_title->setVisible(!drawSimple() || m_titleVisibleWhenSimple);
        // titleBarHeight() tests the same conditions for the tab height; keep the two in step, or
        // the page and the height will not match.
        const bool tabLook = !drawSimple() && m_drawAsTabBar && parentIsStyledDockWidget();
        m_stackedLayout->setCurrentIndex(tabLook ? 0 : 1);
    }

    QSize TitleBar::sizeHint() const
    {
        return QSize(QFrame::sizeHint().width(), style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
    }

    // QStyleSheetStyle is private to Qt, so it is recognised by class name. Under any other style
    // this does nothing.
    void TitleBar::updateStyleSheet()
    {
        // Style-sheet rules on the look properties apply only once the widget is polished again.
        if (qstrcmp(style()->metaObject()->className(), "QStyleSheetStyle") == 0)
        {
            style()->unpolish(this);
            style()->polish(this);
        }
    }

    // ---- events

    bool TitleBar::event(QEvent* event)
    {
        switch (event->type())
        {
        // title() depends on the parent and on the top-level window, so it is worked out anew when
        // the bar is moved to another parent or shown.
        case QEvent::Show:
        case QEvent::ParentChange:
        case QEvent::WindowTitleChange:
            updateTitle();
            break;
        // A new style may report another title bar height, and the height is fixed by
        // updateTitleBar().
        case QEvent::StyleChange:
            updateTitleBar();
            break;
        default:
            break;
        }
        return QFrame::event(event);
    }

    bool TitleBar::eventFilter(QObject* watched, QEvent* event)
    {
        if (watched == m_tabBar)
        {
            switch (event->type())
            {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
                // Ignored events travel on to the title bar and its dock widget.
                event->ignore();
                // Returning true keeps the tab bar from acting on the event, so it neither selects
                // nor drags its tab. Together with ignore() it lets Qt offer the event to the
                // parent widgets.
                return true;
            default:
                break;
            }
        }
        return QFrame::eventFilter(watched, event);
    }

    void TitleBar::timerEvent(QTimerEvent* event)
    {
        if (event->timerId() != m_fixupTimer)
        {
            QFrame::timerEvent(event);
            return;
        }
        auto* dock = qobject_cast<StyledDockWidget*>(parentWidget());
        if (dock && dock->parentWidget() && isGroupWindow(window()))
        {
            // Puts the bar beneath its siblings in the dock widget. The timer repeats this, so a
            // bar raised in the meantime goes back down within about half a second.
            lower();
        }
    }

    void TitleBar::mousePressEvent(QMouseEvent* event)
    {
        const QPoint globalPos = event->globalPos();
        // Tested first, so a press in the top band resizes and does not drag. The event stays
        // accepted and does not reach the dock widget, which could otherwise begin a drag of its
        // own.
        if (canResize() && isTopResizeArea(globalPos))
        {
            m_resizingTop = true;
            m_resizingRight = false;
            m_resizingLeft = false;
            return;
        }
        if (!m_dragEnabled)
        {
            if (!topLevelIsFloatingDock())
            {
                // Hover moves are not needed while the press belongs to the parent. The timer
                // turns tracking on again, because the release may not come back to the bar once
                // the dock widget is being dragged.
                setMouseTracking(false);
                m_enableMouseTrackingTimer.start();
            }
            // The base class ignores the press, which passes it on to the parent dock widget.
            QFrame::mousePressEvent(event);
            return;
        }
        QWidget* top = window();
        // Kept in window coordinates, not the bar's, because dragWindow() subtracts it to find the
        // window's position.
        m_pressPoint = top->mapFromGlobal(globalPos);
        // The relative position lets the grip be scaled if the window becomes narrower: x 200 in a
        // window 800 wide gives 0.25.
        m_pressFraction = top->width() > 0 ? double(m_pressPoint.x()) / top->width() : 0.0;
    }

    void TitleBar::mouseMoveEvent(QMouseEvent* event)
    {
        const QPoint globalPos = event->globalPos();
        // Resizing comes before dragging. A move with neither in progress is a plain hover and
        // just updates the cursor.
        if (isResizingWindow())
        {
            resizeWindow(globalPos);
        }
        else if (isDraggingWindow())
        {
            dragWindow(globalPos);
        }
        else
        {
            updateMouseCursor(globalPos);
            QFrame::mouseMoveEvent(event);
            m_restoringFromMaximized = false;
        }
    }

    void TitleBar::mouseReleaseEvent(QMouseEvent* event)
    {
        m_pressPoint = QPoint();
        m_restoringFromMaximized = false;
        m_resizingTop = m_resizingRight = m_resizingLeft = false;
        QFrame::mouseReleaseEvent(event);
    }

    // Needs either a configured maximize button or a dock widget floating on its own; a docked bar
    // without that button does not react.
    void TitleBar::mouseDoubleClickEvent(QMouseEvent*)
    {
        if (hasButton(DockBarButton::MaximizeButton) || parentIsFloatingStyledDockWidget())
        {
            handleMaximize();
        }
    }

    // Dragging a maximized window takes two moves: the first one restores the window, the next one
    // places it under the cursor. From then on the window follows the cursor at the stored grip
    // point.
    void TitleBar::dragWindow(const QPoint& globalPos)
    {
        QWidget* top = window();
        if (top->isMaximized())
        {
            m_restoringFromMaximized = true;
            // Must be taken before handleMaximize(), while the window still has its maximized
            // width.
            m_restoreFraction = top->width() > 0 ? double(top->mapFromGlobal(globalPos).x()) / top->width() : 0.0;
            handleMaximize();
            return;
        }
        if (m_restoringFromMaximized)
        {
            // Example: grabbed at 960 of 1920 the fraction is 0.5. If the bar is now 800 wide, the
            // offset is 400, and with the cursor at x 1000 the window goes to x 600. The offset
            // then becomes the grip for the moves that follow.
            const int offset = int(m_restoreFraction * width());
            top->move(globalPos.x() - offset, globalPos.y());
            EnsureWindowWithinAvailableScreenGeometry(top);
            m_pressPoint.setX(offset);
        }
        else
        {
            QWindow* handle = top->windowHandle();
            const int nativeWidth = handle ? handle->width() : top->width();
            // If the window is now narrower than the grip, the cursor would lie outside it. A
            // press at 600 of 800 has the fraction 0.75, so at a width of 400 the grip moves to
            // 300.
            if (nativeWidth < m_pressPoint.x())
            {
                m_pressPoint.setX(int(m_pressFraction * nativeWidth));
            }
            const QMargins frame = handle ? handle->frameMargins() : QMargins();
            // move() positions the outer frame, while the grip is measured inside it, so the frame
            // margins come off too. Cursor x 500, left margin 8 and grip 100 give x 392.
            top->move(globalPos - QPoint(frame.left(), frame.top()) - m_pressPoint);
            EnsureWindowWithinAvailableScreenGeometry(top);
        }
        m_restoringFromMaximized = false;
    }

    // Moves the dragged edge to the cursor and keeps the opposite one in place, within the native
    // window's size limits. Before the native window exists there is nothing to resize.
    void TitleBar::resizeWindow(const QPoint& globalPos)
    {
        QWindow* handle = topLevelWindow();
        if (!handle)
        {
            return;
        }
        const QRect current = handle->geometry();
        const QSize minimum = handle->minimumSize();
        const QSize maximum = handle->maximumSize();
        const int left = current.left();
        const int top = current.top();
        const int right = current.right();
        const int bottom = current.bottom();

        // The farthest the window may reach at its maximum size; the result is cut to this.
        const QRect outer(QPoint(right - maximum.width(), bottom - maximum.height()),
                          QPoint(left + maximum.width(), top + maximum.height()));
        // The part the window must go on covering. An edge that is not dragged keeps its current
        // place here, so uniting with this rectangle also holds that edge.
        const QRect inner(QPoint(m_resizingLeft ? right - minimum.width() : left, m_resizingTop ? bottom - minimum.height() : top),
                          QPoint(m_resizingRight ? left + minimum.width() : right, bottom));

        QRect geometry = current;
        if (m_resizingTop)
        {
            // Example: with the bottom at 599, a minimum height of 100 and a maximum of 1000, the
            // top is held between -401 and 499. A cursor at y 550 therefore leaves it at 499.
            geometry.setTop(qBound(bottom - maximum.height(), globalPos.y(), bottom - minimum.height()));
        }
        if (m_resizingLeft)
        {
            geometry.setLeft(qBound(right - maximum.width(), globalPos.x(), right - minimum.width()));
        }
        if (m_resizingRight)
        {
            geometry.setRight(qBound(left + minimum.width(), globalPos.x(), left + maximum.width()));
        }
        geometry = geometry.intersected(outer).united(inner);
        // Once a limit is reached, further moves give the same rectangle, and the native window is
        // left alone.
        if (geometry != current)
        {
            handle->setGeometry(geometry);
        }
    }

    void TitleBar::updateMouseCursor(const QPoint& globalPos)
    {
        const Qt::CursorShape shape = cursor().shape();
        // Resize cursors are not remembered. Otherwise the second move inside the top band would
        // store the vertical resize cursor as the normal one, and it would stay after the mouse
        // has left the band.
        if (!isResizeCursor(shape))
        {
            m_lastCursor = shape;
        }
        setCursor(isTopResizeArea(globalPos) ? Qt::SizeVerCursor : m_lastCursor);
    }

    // Polls after a press on a docked bar until the button is up and the bar is no longer docked
    // in a main window, then turns hover tracking on again.
    void TitleBar::reenableMouseTracking()
    {
        if (hasMouseTracking())
        {
            m_enableMouseTrackingTimer.stop();
            return;
        }
        if (isLeftButtonDown() || (isInDockWidget() && !topLevelIsFloatingDock()))
        {
            m_enableMouseTrackingTimer.start();
            return;
        }
        m_enableMouseTrackingTimer.stop();
        setMouseTracking(true);
        // No move event may follow, so the cursor is set at once from the current mouse position.
        updateMouseCursor(QCursor::pos());
    }

    // ---- menus

    QMenu* TitleBar::standardMenu()
    {
        // Built on first use and kept; the bar is its parent and deletes it.
        if (m_standardMenu)
        {
            return m_standardMenu;
        }
        m_standardMenu = new QMenu(this);
        m_restoreAction = m_standardMenu->addAction(menuIcon("restore"), tr("恢复"), this, &TitleBar::handleMaximize);
        m_moveAction = m_standardMenu->addAction(tr("移动"), this, &TitleBar::handleMoveRequest);
        m_sizeAction = m_standardMenu->addAction(tr("大小"), this, &TitleBar::handleSizeRequest);
        m_minimizeAction = m_standardMenu->addAction(menuIcon("minimize"), tr("最小化"), this, &TitleBar::handleMinimize);
        m_maximizeAction = m_standardMenu->addAction(menuIcon("maximize"), tr("最大化"), this, &TitleBar::handleMaximize);
        m_standardMenu->addSeparator();
        m_closeAction = m_standardMenu->addAction(menuIcon("close"), tr("关闭"), this, &TitleBar::handleClose);
        m_closeAction->setShortcut(QKeySequence(QStringLiteral("Alt+F4")));
        // The window's state and the buttons can change between two openings, so the actions are
        // brought up to date each time. Restore and maximize call the same toggle and are never
        // both enabled.
        connect(m_standardMenu, &QMenu::aboutToShow, this, [this] {
            QWidget* top = window();
            const bool maximized = top->isMaximized();
            const bool maximizable = buttonIsEnabled(DockBarButton::MaximizeButton);
            m_restoreAction->setEnabled(maximizable && maximized);
            m_moveAction->setEnabled(!maximized);
            // Equal minimum and maximum sizes mean a window of fixed size, which leaves nothing to
            // resize.
            m_sizeAction->setEnabled(top->minimumSize() != top->maximumSize() && !maximized);
            m_minimizeAction->setEnabled(buttonIsEnabled(DockBarButton::MinimizeButton));
            m_maximizeAction->setEnabled(maximizable && !maximized);
            m_closeAction->setEnabled(buttonIsEnabled(DockBarButton::CloseButton));
        });
        return m_standardMenu;
    }

    QMenu* TitleBar::dockedMenu()
    {
        // The actions are created once, but their texts and states are set on each call, because
        // title and docking may have changed since the last one.
        if (!m_dockedMenu)
        {
            m_dockedMenu = new QMenu(this);
            m_dockedCloseAction = m_dockedMenu->addAction(QString(), this, &TitleBar::handleClose);
            m_dockedCloseGroupAction = m_dockedMenu->addAction(tr("关闭标签组"));
            m_dockedMenu->addSeparator();
            m_dockedUndockAction = m_dockedMenu->addAction(QString(), this, &TitleBar::undockAction);
            m_dockedUndockGroupAction = m_dockedMenu->addAction(tr("取消锁定标签组"));
        }
        // Menu texts, as the tab's own text already is: a '&' in the title marks no mnemonic.
        const QString name = m_tabBar->isVisible() ? m_tabBar->QTabBar::tabText(0) : EscapeMnemonics(m_title->text());
        m_dockedCloseAction->setText(tr("关闭%1").arg(name));
        m_dockedUndockAction->setText(tr("解除锁定%1").arg(name));
        auto* dock = qobject_cast<StyledDockWidget*>(parentWidget());
        // Undocking makes sense only for a dock widget that sits directly in a dock main window
        // and is not the single child of a floating one.
        m_dockedUndockAction->setEnabled(dock && qobject_cast<DockMainWindow*>(dock->parentWidget()) && !dock->isSingleFloatingChild());
        m_dockedCloseGroupAction->setEnabled(false);
        m_dockedUndockGroupAction->setEnabled(false);
        return m_dockedMenu;
    }

    void TitleBar::contextMenuEvent(QContextMenuEvent* event)
    {
        const bool docked = parentIsStyledDockWidget() && !drawSimple() && !m_isShowingWindowControls;
        QMenu* menu = docked ? dockedMenu() : standardMenu();
        // exec() blocks until the menu closes. Its result is not needed, as the actions are
        // connected to their handlers.
        menu->exec(event->globalPos());
    }

    // ---- style hooks

    TitleBar::Config TitleBar::defaultConfig()
    {
        // The braces fill the members by position, so reordering the fields of Config changes what
        // these values mean.
        Config config;
        config.titleBar = { 32, 14, true };
        config.icon = { false };
        config.title = { 0, false };
        config.buttons = { false, 0 };
        return config;
    }

    TitleBar::Config TitleBar::loadConfig(QSettings& settings)
    {
        // Starting from the defaults gives each field a value before the settings are read over
        // it.
        Config config = defaultConfig();
        settings.beginGroup(QStringLiteral("TitleBar"));
        readConfigValue(settings, QStringLiteral("Height"), config.titleBar.height);
        readConfigValue(settings, QStringLiteral("SimpleHeight"), config.titleBar.simpleHeight);
        readConfigValue(settings, QStringLiteral("AppearAsTabBar"), config.titleBar.appearAsTabBar);
        // Each group has to be closed before the next one opens; otherwise the following key would
        // be looked up as "TitleBar/Icon/Visible".
        settings.endGroup();
        settings.beginGroup(QStringLiteral("Icon"));
        readConfigValue(settings, QStringLiteral("Visible"), config.icon.visible);
        settings.endGroup();
        settings.beginGroup(QStringLiteral("Title"));
        readConfigValue(settings, QStringLiteral("Indent"), config.title.indent);
        readConfigValue(settings, QStringLiteral("VisibleWhenSimple"), config.title.visibleWhenSimple);
        settings.endGroup();
        settings.beginGroup(QStringLiteral("Buttons"));
        readConfigValue(settings, QStringLiteral("ShowDividerButtons"), config.buttons.showDividerButtons);
        readConfigValue(settings, QStringLiteral("Spacing"), config.buttons.spacing);
        settings.endGroup();
        return config;
    }

    // Applies the configuration to a title bar and returns false for any other widget, leaving
    // that one untouched. updateTitleBar() comes last because it reads the title visibility and
    // the tab look set before it.
    bool TitleBar::polish(QStyle*, QWidget* widget, const Config& config)
    {
        auto* titleBar = qobject_cast<TitleBar*>(widget);
        if (!titleBar)
        {
            return false;
        }
        titleBar->m_icon->setVisible(config.icon.visible);
        titleBar->m_title->setIndent(config.title.indent);
        titleBar->m_titleVisibleWhenSimple = config.title.visibleWhenSimple;
        titleBar->setDrawAsTabBar(config.titleBar.appearAsTabBar);
        titleBar->m_buttonsLayout->setSpacing(config.buttons.spacing);
        titleBar->setupButtons(config.buttons.showDividerButtons);
        titleBar->updateTitleBar();
        return true;
    }

    bool TitleBar::unpolish(QStyle*, QWidget* widget, const Config& config)
    {
        auto* titleBar = qobject_cast<TitleBar*>(widget);
        if (!titleBar)
        {
            return false;
        }
        titleBar->m_icon->setVisible(true);
        // A negative indent is QLabel's default, where the label works out the indent itself.
        titleBar->m_title->setIndent(-1);
        titleBar->m_titleVisibleWhenSimple = true;
        titleBar->setDrawAsTabBar(false);
        // The same spacing the constructor sets.
        titleBar->m_buttonsLayout->setSpacing(5);
        titleBar->setupButtons(config.buttons.showDividerButtons);
        titleBar->updateTitleBar();
        return true;
    }

    // Gives the height by draw mode, and -1 for a widget that is not a title bar, so that this
    // cannot be confused with the 0 of a hidden bar.
    int TitleBar::titleBarHeight(const QStyle*, const QStyleOption*, const QWidget* widget, const Config& config,
                                 const TabWidget::Config& tabConfig)
    {
        auto* titleBar = qobject_cast<const TitleBar*>(widget);
        if (!titleBar)
        {
            return -1;
        }
        switch (titleBar->drawMode())
        {
        case TitleBarDrawMode::Hidden:
            return 0;
        case TitleBarDrawMode::Simple:
            return config.titleBar.simpleHeight;
        case TitleBarDrawMode::Full:
            break;
        }
        // In the tab look the bar takes the height of a tab, so that it matches real tab bars
        // beside it.
        if (titleBar->drawAsTabBar() && titleBar->parentIsStyledDockWidget())
        {
            return tabConfig.tabHeight;
        }
        return config.titleBar.height;
    }

    // ---- overdraw handler

    TitleBarOverdrawHandler::TitleBarOverdrawHandler(QObject* parent)
        : QObject(parent)
    {
        // The newest handler becomes the instance; an earlier one is not deleted, just no longer
        // returned.
        s_overdrawHandler = this;
    }

    // Null until a handler has been created, and again after it is destroyed, so callers have to
    // check.
    TitleBarOverdrawHandler* TitleBarOverdrawHandler::getInstance()
    {
        return s_overdrawHandler.data();
    }

    // The constructor registers the new handler, so the caller need not store the result. Its
    // lifetime follows the parent; with a null parent the caller has to delete it.
    TitleBarOverdrawHandler* TitleBarOverdrawHandler::createHandler(QApplication*, QObject* parent)
    {
        return new TitleBarOverdrawHandler(parent);
    }

    void TitleBarOverdrawHandler::onWidgetPolished(QWidget*)
    {
    }

    void TitleBarOverdrawHandler::registerTitleBarWidget(QWidget*)
    {
    }
} // namespace VqQtComponents
