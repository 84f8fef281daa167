// The drag half of the docking manager: the event filter, arming and starting a
// drag, the drop target under the cursor, the ghost, and ending a drag.
#include <VqQtComponents/Components/Docking/FancyDocking.h>

#include <VqQtComponents/Components/Docking/DockChildren.h>
#include <VqQtComponents/Components/Docking/DockMainWindow.h>
#include <VqQtComponents/Components/Docking/DockTabBar.h>
#include <VqQtComponents/Components/Docking/DockTabWidget.h>
#include <VqQtComponents/Components/Docking/FancyDockingGhostWidget.h>
#include <VqQtComponents/Components/Docking/StyledDockWidget.h>
#include <VqQtComponents/Components/Docking/TitleBar.h>

#include <QApplication>
#include <QChildEvent>
#include <QDebug>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>

#include <cmath>

namespace VqQtComponents
{
    namespace
    {
        // Rounds to the nearest pixel, halves away from zero, so 10.5 gives 11 and -10.5 gives
        // -11. A plain int cast would cut toward zero and shift points differently on either side
        // of the origin.
        QPoint roundedPoint(const QPointF& point)
        {
            return QPoint(int(std::lround(point.x())), int(std::lround(point.y())));
        }


        //! The floating window around the inner main window the dock widget sits in; null when docked in the main window.
        QDockWidget* floatingWindowOf(QWidget* dockWidget, QMainWindow* mainWindow)
        {
            auto* inner = qobject_cast<QMainWindow*>(dockWidget->parentWidget());
            if (!inner || inner == mainWindow)
            {
                return nullptr;
            }
            auto* floating = qobject_cast<QDockWidget*>(inner->parentWidget());
            return floating && floating->isWindow() ? floating : nullptr;
        }

        // Asks the window system for the keys held right now rather than those of the last event
        // delivered, because callers such as updateFloatingPixmap have no event at hand.
        bool ctrlHeld()
        {
            return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
        }
    } // namespace

    // ---- event filter

    bool FancyDocking::eventFilter(QObject* watched, QEvent* event)
    {
        // The main window has to be tested first: it is a QMainWindow too, and would otherwise
        // match the last cast below and be treated as the inner window of a floating panel.
        if (watched == m_mainWindow)
        {
            return filterMainWindowEvent(event);
        }
        if (auto* dockWidget = qobject_cast<QDockWidget*>(watched))
        {
            return filterDockWidgetEvent(dockWidget, event);
        }
        if (auto* window = qobject_cast<QMainWindow*>(watched))
        {
            // Inner main windows are merely observed. The result stays false, so the event still
            // reaches the window itself.
            filterInnerMainWindowEvent(window, event);
        }
        return false;
    }

    bool FancyDocking::filterMainWindowEvent(QEvent* event)
    {
        // Armed means a press has been accepted and its dock widget is still alive. It covers the
        // time before the drag distance is passed, when isDragging() is still false. Once the
        // mouse is grabbed, moves and releases arrive at the main window and are handed on here
        // for the armed dock widget.
        const bool armed = !m_dragState.dockWidget.isNull();
        switch (event->type())
        {
        case QEvent::MouseButtonRelease:
            // The dragged dock widget was destroyed during the drag, or the pressed tab group before the press became
            // one: the drag ends here instead of holding the mouse, the cursor and the ghost for good. The press on a
            // tab is the only one that leaves the main window holding the mouse without a drag.
            if (!armed && (isDragging() || QWidget::mouseGrabber() == m_mainWindow))
            {
                clearDraggingState();
                return true;
            }
            return armed && dockMouseReleaseEvent(m_dragState.dockWidget, static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove:
            return armed && dockMouseMoveEvent(m_dragState.dockWidget, static_cast<QMouseEvent*>(event));
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            // Ctrl changes the opacity of the ghost, so each key press and release during a drag
            // repaints it. Escape may come as a ShortcutOverride and then as a KeyPress: the first
            // ends the drag, and the second finds none and passes through.
            if (isDragging())
            {
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                {
                    clearDraggingState();
                }
                else
                {
                    updateFloatingPixmap();
                }
            }
            return false;
        case QEvent::KeyRelease:
            if (isDragging())
            {
                updateFloatingPixmap();
            }
            return false;
        case QEvent::ChildPolished:
            // The polish event is used because a child announced by ChildAdded may still be under
            // construction, and the cast to its final type would fail. Qt's own moving and
            // floating is switched off so that it does not compete with this drag code. The unique
            // connection keeps a dock that is polished again from reporting undock twice.
            if (auto* dock = qobject_cast<StyledDockWidget*>(static_cast<QChildEvent*>(event)->child()))
            {
                dock->installEventFilter(this);
                dock->setFeatures(dock->features() & ~(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable));
                connect(dock, &StyledDockWidget::undock, this, &FancyDocking::onUndockDockWidget, Qt::UniqueConnection);
            }
            return false;
        case QEvent::WindowBlocked:
            // A press not yet a drag ends too: its release goes to the window that blocks, and the drag cursor,
            // the ghost and the refusal of every later press would stay.
            if (isDragging() || m_dragState.dockWidget)
            {
                clearDraggingState();
            }
            return false;
        default:
            return false;
        }
    }

    bool FancyDocking::filterDockWidgetEvent(QDockWidget* dockWidget, QEvent* event)
    {
        switch (event->type())
        {
        case QEvent::MouseButtonPress:
            return dockMousePressEvent(dockWidget, static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            return dockMouseReleaseEvent(dockWidget, static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove:
            return dockMouseMoveEvent(dockWidget, static_cast<QMouseEvent*>(event));
        case QEvent::Close:
            // Closing a floating window means asking its panels one by one. Returning true keeps
            // the dock widget's own close handling from running; the event stays accepted unless
            // closeFloatingWindow ignores it.
            if (auto* inner = qobject_cast<QMainWindow*>(dockWidget->widget()); inner && IsFloatingDockWidget(dockWidget))
            {
                closeFloatingWindow(inner, event);
                return true;
            }
            return false;
        case QEvent::WindowActivate:
        case QEvent::ZOrderChange:
            if (IsFloatingDockWidget(dockWidget))
            {
                // Keeps the list ordered from the most recently raised window to the oldest, with
                // no name twice: with A, B, C in the list, activating C gives C, A, B.
                // dropWidgetUnderMouse relies on this order to prefer the window on top.
                m_orderedFloatingDockWidgetNames.removeAll(dockWidget->objectName());
                m_orderedFloatingDockWidgetNames.prepend(dockWidget->objectName());
            }
            return false;
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            if (auto* window = qobject_cast<QMainWindow*>(dockWidget->parentWidget()))
            {
                UpdateTitleBars(window);
                if (window != m_mainWindow)
                {
                    QueueUpdateFloatingWindowTitle(window);
                    // Hides caused by a layout update in progress are skipped, since they do not
                    // mean that the user closed a panel. Otherwise the check waits for the event
                    // loop, so it runs after the hide event has been fully delivered.
                    if (event->type() == QEvent::HideToParent && !m_dragState.m_layoutUpdateInProgress)
                    {
                        // The task reads the manager, which may go before it while the window lives on, so the
                        // manager is its context; the window, which may go first, is guarded.
                        QPointer<QMainWindow> guarded(window);
                        QTimer::singleShot(0, this, [this, guarded] { destroyIfUseless(guarded); });
                    }
                }
            }
            return false;
        default:
            return false;
        }
    }

    void FancyDocking::filterInnerMainWindowEvent(QMainWindow* window, QEvent* event)
    {
        switch (event->type())
        {
        case QEvent::ChildAdded:
            if (qobject_cast<QDockWidget*>(static_cast<QChildEvent*>(event)->child()))
            {
                QueueUpdateFloatingWindowTitle(window);
                UpdateTitleBars(window);
            }
            break;
        case QEvent::ChildPolished:
        {
            QPointer<QMainWindow> guarded(window);
            QTimer::singleShot(0, this, [this, guarded] {
                if (guarded)
                {
                    SetDragOrDockOnFloatingMainWindow(guarded);
                }
            });
            auto* dock = qobject_cast<QDockWidget*>(static_cast<QChildEvent*>(event)->child());
            // Remembers by object name which floating window holds the dock. The name is the key,
            // so a dock without one cannot be recorded.
            if (dock && !dock->objectName().isEmpty() && window->parentWidget())
            {
                m_floatingWindowByDockWidget[dock->objectName()] = window->parentWidget()->objectName();
            }
            break;
        }
        case QEvent::ChildRemoved:
        {
            QueueUpdateFloatingWindowTitle(window);
            UpdateTitleBars(window);
            SetDragOrDockOnFloatingMainWindow(window);
            destroyIfUseless(window);
            // A dock that is being destroyed is no longer a QDockWidget when this event arrives,
            // so the cast fails and its entry stays in the map. The entry goes when a living dock
            // is moved elsewhere, and stays for a dock that allows no dock area.
            auto* dock = qobject_cast<QDockWidget*>(static_cast<QChildEvent*>(event)->child());
            if (dock && !dock->objectName().isEmpty() && dock->allowedAreas() != Qt::NoDockWidgetArea)
            {
                m_floatingWindowByDockWidget.remove(dock->objectName());
            }
            break;
        }
        default:
            break;
        }
    }

    void FancyDocking::closeFloatingWindow(QMainWindow* inner, QEvent* event)
    {
        // A panel that closes may take others of its window down with it, or the window itself: the ones still
        // to be asked are held guarded, and those gone by their turn are passed over.
        const QPointer<QMainWindow> window(inner);
        QList<QPointer<QDockWidget>> docks;
        for (QDockWidget* dock : directDockWidgets(inner))
        {
            docks.append(dock);
        }
        for (const QPointer<QDockWidget>& dock : docks)
        {
            if (!window)
            {
                return;
            }
            if (!dock || !dock->isVisible())
            {
                continue;
            }
            // The first refusal stops the whole close. With three visible panels of which the
            // second refuses, the first is already closed, the third is not asked, and the ignored
            // event keeps the window open.
            if (!dock->close())
            {
                event->ignore();
                return;
            }
            destroyIfUseless(window);
        }
    }

    // ---- pressing and starting

    bool FancyDocking::canDragDockWidget(QDockWidget* dockWidget, QPoint pos) const
    {
        // The position must be in the dock widget's own coordinates, because the geometry of the
        // title bar is relative to its parent. A dock without a title bar widget cannot be dragged
        // this way.
        return dockWidget && dockWidget->titleBarWidget() && dockWidget->titleBarWidget()->geometry().contains(pos);
    }

    bool FancyDocking::dockMousePressEvent(QDockWidget* dockWidget, QMouseEvent* event)
    {
        const QPoint position = roundedPoint(event->localPos());
        if (event->button() != Qt::LeftButton || !canDragDockWidget(dockWidget, position))
        {
            return false;
        }
        // One press at a time: while a dock widget is armed, a further press is swallowed and the
        // state of the first is left untouched. clearDraggingState has to run before another press
        // is accepted.
        if (m_dragState.dockWidget)
        {
            qWarning() << "Press event without the previous being a release?" << dockWidget << m_dragState.dockWidget.data();
            return true;
        }
        startDraggingWidget(dockWidget, position, -1);
        m_ghostWidget->show();
        return true;
    }

    // Arms a drag without starting it: it records what was pressed, where, and how it looks.
    // dockMouseMoveEvent turns this into a real drag once the cursor has moved far enough. A
    // tabIndex of -1 stands for a press on the title bar; other values name the page of the armed
    // tab group that is being pulled out.
    void FancyDocking::startDraggingWidget(QDockWidget* dockWidget, const QPoint& pressPos, int tabIndex)
    {
        if (!dockWidget)
        {
            return;
        }
        // The flag records that this cursor is ours, so that clearDraggingState pops exactly one.
        // If another override cursor is already active, none is pushed and none is popped later.
        if (!QApplication::overrideCursor() && !m_dragCursorPushed)
        {
            QApplication::setOverrideCursor(m_dragCursor);
            m_dragCursorPushed = true;
        }
        QPoint position = pressPos;
        if (dockWidget->isWindow())
        {
            auto* inner = qobject_cast<QMainWindow*>(dockWidget->widget());
            QDockWidget* firstVisible = nullptr;
            for (QDockWidget* dock : inner ? directDockWidgets(inner) : QList<QDockWidget*>())
            {
                if (dock->isVisible())
                {
                    firstVisible = dock;
                    break;
                }
            }
            if (!firstVisible)
            {
                return;
            }
            // A press on a floating window is handled through its first visible panel, so the
            // position is shifted by the height of the window's title bar. With an offset of 24, a
            // press at y = 10 is stored as -14, above the panel's top edge. The window is kept as
            // the container, and the move and release handlers map it back to the panel.
            position.ry() -= titleBarOffset(dockWidget);
            m_dragState.floatingDockContainer = dockWidget;
            dockWidget = firstVisible;
        }
        // A title bar press on a tab group takes the group as a whole. Making the container equal
        // to the dock widget is the mark by which dockMouseMoveEvent tells this from pulling out a
        // single tab.
        if (tabIndex == -1 && m_dragState.tabWidget)
        {
            m_dragState.floatingDockContainer = dockWidget;
        }
        m_dragState.dockWidget = dockWidget;
        // Two widgets are tracked: dockWidget is the one the mouse events are matched against, and
        // the dragged one may be a single page inside it. If the page is not a dock widget, the
        // whole group is dragged.
        QDockWidget* dragged = dockWidget;
        if (tabIndex != -1 && m_dragState.tabWidget)
        {
            if (auto* page = qobject_cast<QDockWidget*>(m_dragState.tabWidget->widget(tabIndex)))
            {
                dragged = page;
            }
        }
        m_dragState.draggedDockWidget = dragged;
        // A stored grab for this name wins over a fresh one, and its size then also decides the
        // size of the ghost. A fresh grab has to be taken here, before the drag swaps the content
        // for the placeholder, or the ghost would show an empty panel.
        if (m_widgetGrabs.contains(dragged->objectName()))
        {
            m_dragState.grab = m_widgetGrabs.value(dragged->objectName());
        }
        else
        {
            m_dragState.grab = WidgetGrab{ dragged->grab(), dragged->size() };
        }
        m_dragState.pressPos = position;
        m_dropZoneState.setDragging(false);
        setupDropZones(nullptr, QPoint(0, 0));
    }

    int FancyDocking::titleBarOffset(const QDockWidget* dockWidget) const
    {
        QWidget* titleBar = dockWidget->titleBarWidget();
        QWidget* parent = dockWidget->parentWidget();
        // For a panel inside a floating window the parent is the inner main window, and the parent
        // of that is the outer dock widget, whose custom title bar is then the one measured. In
        // other cases the dock's own title bar is passed to the style.
        if (auto* container = parent ? qobject_cast<StyledDockWidget*>(parent->parentWidget()) : nullptr)
        {
            titleBar = container->customTitleBar();
        }
        return style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, titleBar);
    }

    // ---- moving

    bool FancyDocking::dockMouseMoveEvent(QDockWidget* dockWidget, QMouseEvent* event)
    {
        if (!m_dragState.dockWidget)
        {
            return false;
        }
        if (m_dragState.floatingDockContainer && m_dragState.floatingDockContainer == dockWidget)
        {
            dockWidget = m_dragState.dockWidget;
        }
        if (dockWidget != m_dragState.dockWidget)
        {
            return false;
        }
        // The global cursor position does not depend on which widget received the event. That
        // matters because the event may come from the dock widget or, after the grab, from the
        // main window, whose local coordinates differ.
        const QPoint cursor = QCursor::pos();

        if (!isDragging())
        {
            const QPoint start = dockWidget->mapToGlobal(m_dragState.pressPos);
            int dx = cursor.x() - start.x();
            int dy = cursor.y() - start.y();
            if (m_dragState.floatingDockContainer)
            {
                dy += dockWidget->titleBarWidget() ? dockWidget->titleBarWidget()->height() : 0;
            }
            const int distance = std::abs(dx) + std::abs(dy);

            DockTabWidget* tabs = m_dragState.tabWidget;
            bool leftTabBar = false;
            // While the cursor is over the bar of a group with several tabs, the move is
            // translated to the tab widget's coordinates and left to it. Once the cursor leaves
            // the bar, the tab widget's own drag is finished and ours starts at once, without
            // waiting for the drag distance.
            if (tabs && tabs->count() >= 2)
            {
                DockTabBar* bar = tabs->dockTabBar();
                if (bar->rect().contains(bar->mapFromGlobal(cursor)))
                {
                    const QPoint global = roundedPoint(event->screenPos());
                    QMouseEvent forwarded(event->type(), tabs->mapFromGlobal(global), global, event->button(), event->buttons(),
                                          event->modifiers());
                    QApplication::sendEvent(tabs, &forwarded);
                    return true;
                }
                tabs->finishDrag();
                leftTabBar = true;
            }
            // The distance is the sum of both axes and has to exceed the limit. With Qt's default
            // of 10, a move of 6 across and 4 down does not start a drag, while 6 and 5 does.
            if (!leftTabBar && distance <= QApplication::startDragDistance())
            {
                return false;
            }

            m_ghostWidget->show();
            // From here on mouse and keyboard events go to the main window and reach
            // filterMainWindowEvent. The window that took the press may be hidden a few lines
            // below, so it cannot be relied on to see the release. clearDraggingState gives both
            // grabs back.
            m_mainWindow->grabMouse();
            m_mainWindow->grabKeyboard();

            bool takesWholeWindow = false;
            if (QDockWidget* floating = floatingWindowOf(dockWidget, m_mainWindow))
            {
                int visible = 0;
                for (QDockWidget* dock : directDockWidgets(static_cast<QMainWindow*>(dockWidget->parentWidget())))
                {
                    if (!dock->isVisible())
                    {
                        continue;
                    }
                    // A group from which one tab is pulled counts with all its tabs. Alone in its
                    // window with three tabs it gives 3, so the window stays; dragged whole by the
                    // title bar it gives 1, and the window is hidden and travels with the drag.
                    const bool tabGroupPage = dock == dockWidget && m_dragState.tabWidget && m_dragState.floatingDockContainer != dockWidget;
                    visible += tabGroupPage ? m_dragState.tabWidget->count() : 1;
                }
                if (visible == 1)
                {
                    // Hiding alone would keep the maximized state, and the window would come back
                    // maximized when shown again.
                    if (floating->isMaximized())
                    {
                        floating->showNormal();
                    }
                    floating->hide();
                    takesWholeWindow = true;
                }
            }
            // When the window stays behind, the dragged panel keeps its place in the layout with a
            // placeholder inside. The real content is remembered so that clearDraggingState can
            // put it back. The placeholder is created once and reused by later drags.
            if (!takesWholeWindow && m_dragState.draggedDockWidget)
            {
                m_dragState.draggedContent = m_dragState.draggedDockWidget->widget();
                if (!m_placeholderWidget)
                {
                    m_placeholderWidget = new QWidget(this);
                }
                m_dragState.draggedDockWidget->setWidget(m_placeholderWidget);
                m_placeholderWidget->show();
            }
            m_dropZoneState.setDragging(true);
        }

        if (dockWidget->allowedAreas() != Qt::NoDockWidgetArea)
        {
            setupDropZones(dropWidgetUnderMouse(cursor, dockWidget), cursor);
            // The old strip state is read before dockAreaForPos, so that a change made by that
            // call is noticed. A new area or a switch between strip and normal zone restarts the
            // fade, and dockMouseReleaseEvent docks nothing until the fade has reached full
            // opacity.
            const bool wasOnStrip = m_dropZoneState.onAbsoluteDropZone();
            const Qt::DockWidgetArea area = dockAreaForPos(cursor);
            if (area != Qt::NoDockWidgetArea && (area != m_dropZoneState.dropArea() || wasOnStrip != m_dropZoneState.onAbsoluteDropZone()))
            {
                startDropZoneHoverFadeIn();
            }
            SetFloatingPixmapClipping(m_dropZoneState.dropTarget(), area);
            m_dropZoneState.setDropArea(area);
        }
        else
        {
            m_dropZoneState.setDropArea(Qt::NoDockWidgetArea);
        }

        const QRect geometry = dockWidget->geometry();
        // Keeps the pressed point under the cursor. For a dock at (100, 50) in a parent at global
        // (200, 300), pressed at (20, 10), that point is at (320, 360). A cursor at (350, 400)
        // moves the rectangle by (30, 40) to (130, 90), and adding the parent's origin gives (330,
        // 390). A window's geometry is already global and skips that last step.
        QRect rect = geometry.translated(cursor - dockWidget->mapToGlobal(m_dragState.pressPos));
        if (!dockWidget->isWindow() && dockWidget->parentWidget())
        {
            rect.translate(dockWidget->parentWidget()->mapToGlobal(QPoint(0, 0)));
        }
        if (m_dragState.draggedDockWidget && m_widgetGrabs.contains(m_dragState.draggedDockWidget->objectName()))
        {
            // A stored grab may be narrower or wider than the panel, so the cursor keeps its
            // relative place across the width. Pressed at x = 300 on a panel 600 wide with a grab
            // 200 wide, the ratio is 0.5 and the left edge moves right by 200, leaving the cursor
            // at 100, the middle of the ghost. setLeft also alters the width, which setSize then
            // corrects.
            const float ratio = float(m_dragState.pressPos.x()) / float(qMax(1, geometry.width()));
            rect.setLeft(rect.left() + m_dragState.pressPos.x() - int(m_dragState.grab.size.width() * ratio));
            rect.setSize(m_dragState.grab.size);
        }
        // If the cursor is on no screen, the last rectangle and screen are kept and the ghost
        // stays where it was.
        if (QScreen* screen = QGuiApplication::screenAt(cursor))
        {
            AdjustForSnapping(rect, screen);
            m_dragState.screen = screen;
            m_dragState.floatingRect = rect;
            m_ghostWidget->setPixmapVisible(true);
            updateFloatingPixmap();
        }
        return isDragging();
    }

    void FancyDocking::updateFloatingPixmap()
    {
        // The rectangle is invalid until the first move has placed the ghost, and
        // clearDraggingState resets it, so a key press in between paints nothing at a stale
        // position.
        if (!isDragging() || !m_dragState.floatingRect.isValid())
        {
            return;
        }
        // Full opacity shows that Ctrl is held, which makes the release ignore the drop area under
        // the cursor.
        m_ghostWidget->setWindowOpacity(ctrlHeld() ? 1.0 : 0.6);
        m_ghostWidget->setPixmap(m_dragState.grab.screenGrab, m_dragState.floatingRect, m_dragState.screen);
    }

    void FancyDocking::RepaintFloatingIndicators()
    {
        updateFloatingPixmap();
    }

    // ---- drop target

    QWidget* FancyDocking::dropTargetForWidget(QWidget* widget, const QPoint& globalPos, QWidget* excluded) const
    {
        if (!widget || widget->isHidden())
        {
            return nullptr;
        }
        const bool hit = WidgetContainsPoint(widget, globalPos);
        // The dragged widget and its children cannot be their own target. The main window directly
        // around the candidate is offered instead, so a panel can still be placed elsewhere in the
        // window it came from.
        if (excluded && (excluded == widget || excluded->isAncestorOf(widget)))
        {
            return hit ? qobject_cast<QMainWindow*>(widget->parentWidget()) : nullptr;
        }
        return hit ? widget : nullptr;
    }

    QWidget* FancyDocking::dropWidgetUnderMouse(const QPoint& globalPos, QWidget* excluded)
    {
        QMainWindow* currentFloating = nullptr;
        QWidget* current = m_dropZoneState.dropTarget();
        // A current target inside a floating window is kept for as long as the cursor stays over
        // it, whatever the window order says. Docks of the main window get no such preference,
        // because a floating window may lie above them.
        if (auto* dock = qobject_cast<QDockWidget*>(current); dock && dock->parentWidget() != m_mainWindow)
        {
            if (WidgetContainsPoint(dock, globalPos))
            {
                return dock;
            }
            currentFloating = qobject_cast<QMainWindow*>(dock->parentWidget());
        }
        else if (auto* window = qobject_cast<QMainWindow*>(current); window && window != m_mainWindow)
        {
            currentFloating = window;
        }

        QList<QWidget*> candidates;
        for (const QString& name : m_orderedFloatingDockWidgetNames)
        {
            auto* floating = m_mainWindow->findChild<QDockWidget*>(name);
            if (!floating || !floating->isWindow() || floating->isHidden() || floating->isMinimized())
            {
                continue;
            }
            auto* inner = qobject_cast<QMainWindow*>(floating->widget());
            if (!inner)
            {
                continue;
            }
            const QList<QDockWidget*> docks = directDockWidgets(inner);
            // Prepending puts the docks ahead of their inner window: docks A and B give B, A,
            // inner, followed by the candidates gathered so far. The docks must come first,
            // because the inner window contains the same points and would hide them from the
            // search.
            if (inner == currentFloating)
            {
                candidates.prepend(inner);
                for (QDockWidget* dock : docks)
                {
                    if (dock->allowedAreas() != Qt::NoDockWidgetArea)
                    {
                        candidates.prepend(dock);
                    }
                }
                continue;
            }
            bool allDockable = true;
            for (QDockWidget* dock : docks)
            {
                if (dock->allowedAreas() == Qt::NoDockWidgetArea)
                {
                    allDockable = false;
                    continue;
                }
                candidates.append(dock);
            }
            // Another floating window is offered as a whole when each of its docks can be docked
            // to. One dock that allows no area leaves just the other docks as candidates.
            if (allDockable)
            {
                candidates.append(inner);
            }
        }
        const bool mainMinimized = m_mainWindow->window()->isMinimized();
        if (!mainMinimized)
        {
            // Docks of the main window come after the floating ones, so a floating window lying
            // over them wins. The main window itself is the last resort below, for points that no
            // dock covers.
            for (QDockWidget* dock : directDockWidgets(m_mainWindow))
            {
                if (!dock->isWindow())
                {
                    candidates.append(dock);
                }
            }
        }
        for (QWidget* candidate : candidates)
        {
            if (QWidget* target = dropTargetForWidget(candidate, globalPos, excluded))
            {
                return target;
            }
        }
        if (!mainMinimized && m_mainWindow->rect().contains(m_mainWindow->mapFromGlobal(globalPos)))
        {
            return m_mainWindow;
        }
        return nullptr;
    }

    // ---- ending

    void FancyDocking::clearDraggingState()
    {
        // Only the cursor the drag put on: one that another part of the editor set (a busy cursor) stays.
        if (m_dragCursorPushed)
        {
            QApplication::restoreOverrideCursor();
            m_dragCursorPushed = false;
        }
        m_ghostWidget->hide();
        m_mainWindow->releaseMouse();
        m_mainWindow->releaseKeyboard();

        if (m_dragState.draggedDockWidget)
        {
            if (m_dragState.draggedContent)
            {
                // The content goes back before the pointers are cleared. setWidget had made the
                // placeholder a child of the dragged dock, so it is taken back as well; otherwise
                // it would be destroyed together with that dock.
                m_dragState.draggedDockWidget->setWidget(m_dragState.draggedContent);
            }
            m_dragState.draggedContent = nullptr;
            m_dragState.draggedDockWidget = nullptr;
            if (m_placeholderWidget)
            {
                m_placeholderWidget->hide();
                m_placeholderWidget->setParent(this);
            }
        }
        // Shows the floating window again that dockMouseMoveEvent hid when it was dragged whole.
        // It is found through the armed dock widget, so this has to happen before that pointer is
        // cleared.
        if (m_dragState.dockWidget)
        {
            QDockWidget* floating = nullptr;
            auto* inner = qobject_cast<QMainWindow*>(m_dragState.dockWidget->parentWidget());
            if (inner && inner != m_mainWindow)
            {
                floating = qobject_cast<QDockWidget*>(inner->parentWidget());
            }
            if (floating && floating->isWindow() && !floating->isVisible())
            {
                floating->show();
            }
        }
        if (m_dragState.tabWidget)
        {
            m_dragState.tabWidget->finishDrag();
        }
        m_dragState.dockWidget = nullptr;
        m_dropZoneState.setDragging(false);
        m_dragState.tabWidget = nullptr;
        m_dragState.screen = nullptr;
        m_dragState.floatingRect = QRect();
        m_dragState.floatingDockContainer = nullptr;
        m_dragState.snappedSides = 0;
        StopDropZone();
        setupDropZones(nullptr, QPoint(0, 0));
        m_ghostWidget->setPixmapVisible(false);
    }

    bool FancyDocking::dockMouseReleaseEvent(QDockWidget* dockWidget, QMouseEvent* event)
    {
        if (!m_dragState.dockWidget || event->button() != Qt::LeftButton)
        {
            return false;
        }
        if (m_dragState.floatingDockContainer && m_dragState.floatingDockContainer == dockWidget)
        {
            dockWidget = m_dragState.dockWidget;
        }
        if (isDragging())
        {
            Qt::DockWidgetArea area = m_dropZoneState.dropArea();
            // An area counts once its highlight has fully faded in and Ctrl is not held. A quick
            // release, with the fade still halfway, passes NoDockWidgetArea, so crossing a zone
            // briefly does not dock the panel there.
            if (m_dropZoneState.hoverOpacity() != MaxHoverOpacity || ctrlHeld())
            {
                area = Qt::NoDockWidgetArea;
            }
            dropDockWidget(dockWidget, m_dropZoneState.dropTarget(), area);
            return true;
        }
        // The press never became a drag, so the tab widget gets the release to finish its own
        // handling of the click. This comes before clearDraggingState, which forgets the tab
        // widget.
        if (m_dragState.tabWidget)
        {
            QApplication::sendEvent(m_dragState.tabWidget, event);
        }
        clearDraggingState();
        return true;
    }

    // ---- small operations

    void FancyDocking::SetDragOrDockOnFloatingMainWindow(QMainWindow* floatingMainWindow)
    {
        auto* floating = floatingMainWindow ? qobject_cast<StyledDockWidget*>(floatingMainWindow->parentWidget()) : nullptr;
        TitleBar* titleBar = floating ? floating->customTitleBar() : nullptr;
        if (!titleBar)
        {
            return;
        }
        // With two or more visible panels the window's title bar can be dragged, and with none it
        // cannot.
        const int visible = NumVisibleDockWidgets(floatingMainWindow);
        const QList<QDockWidget*> docks = directDockWidgets(floatingMainWindow);
        const bool onlyUndockable = visible == 1 && !docks.isEmpty() && docks.first()->allowedAreas() == Qt::NoDockWidgetArea;
        titleBar->setDragEnabled(visible > 1 || onlyUndockable);
    }

    QDockWidget* FancyDocking::getTabWidgetContainer(QObject* object)
    {
        auto* tabs = qobject_cast<DockTabWidget*>(object);
        return tabs ? qobject_cast<QDockWidget*>(tabs->parentWidget()) : nullptr;
    }

    bool FancyDocking::IsDockWidgetBeingDragged(QDockWidget* dockWidget) const
    {
        // Matches from the press on, before the drag distance is passed. For a tab being pulled
        // out it is the page that matches, not the group around it.
        return dockWidget == m_dragState.draggedDockWidget.data();
    }

    bool FancyDocking::ForceTabbedDocksEnabled() const
    {
        return m_mainWindow->dockOptions() & QMainWindow::ForceTabbedDocks;
    }

    void FancyDocking::disableAutoSaveLayout(QDockWidget* dockWidget)
    {
        dockWidget->setProperty("AutoSaveLayout", false);
    }

    void FancyDocking::enableAutoSaveLayout(QDockWidget* dockWidget)
    {
        dockWidget->setProperty("AutoSaveLayout", true);
    }
} // namespace VqQtComponents
