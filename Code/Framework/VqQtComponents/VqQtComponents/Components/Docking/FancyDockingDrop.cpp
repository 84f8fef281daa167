// The drop half of the docking manager: docking beside or into a target, tabbing,
// undocking and making dock widgets float.
#include <VqQtComponents/Components/Docking/FancyDocking.h>

#include <VqQtComponents/Components/Docking/DockMainWindow.h>
#include <VqQtComponents/Components/Docking/DockTabWidget.h>
#include <VqQtComponents/Components/Docking/ScopedFlag.h>
#include <VqQtComponents/Components/Docking/StyledDockWidget.h>
#include <VqQtComponents/Components/Utilities/WindowUtilities.h>
#include <VqQtComponents/Components/Widgets/WindowDecorationWrapper.h>

#include <QDockWidget>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QWindow>

namespace VqQtComponents
{
    namespace
    {
        // Left and right place docks side by side, hence a horizontal split. Any other value gives
        // vertical, AllDockWidgetAreas included, but dockNow does not use the orientation when it
        // tabs.
        Qt::Orientation orientationFor(Qt::DockWidgetArea area)
        {
            return area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea ? Qt::Horizontal : Qt::Vertical;
        }

    } // namespace

    // Ends in one of three ways: a refused drop that just clears the drag state, a docking step
    // queued for dockNow, or, for NoDockWidgetArea, floating at once. When a tab is being dragged,
    // the dock widget recorded in the drag state takes precedence over the argument.
    void FancyDocking::dropDockWidget(QDockWidget* dockWidget, QWidget* onto, Qt::DockWidgetArea area)
    {
        // Counted before any early return, so even a refused drop invalidates a docking step that
        // an earlier drop has queued.
        const quint64 drop = ++m_dropCount;
        // Docked beside or into itself, a dock widget would leave the layout (and a tab group would hold
        // itself): such a drop leaves everything as it was.
        QDockWidget* moving = m_dragState.tabWidget && m_dragState.draggedDockWidget ? m_dragState.draggedDockWidget.data() : dockWidget;
        // isAncestorOf also catches a tab container dropped onto one of its own pages. A null
        // target, as in an undock, passes this check.
        if (moving && onto && (onto == moving || moving->isAncestorOf(onto)))
        {
            clearDraggingState();
            return;
        }
        // A set tabWidget means that a page is being pulled out of a tab group, so it has to leave
        // the group before it can be docked or floated.
        if (m_dragState.tabWidget)
        {
            QDockWidget* leaving = m_dragState.draggedDockWidget ? m_dragState.draggedDockWidget.data() : dockWidget;
            if (leaving)
            {
                m_tabContainerByDockWidget.remove(leaving->objectName());
                // The dock widget may not be a page of this tab widget any more; indexOf then
                // gives -1 and there is no tab to remove.
                const int index = m_dragState.tabWidget->indexOf(leaving);
                if (index != -1)
                {
                    m_dragState.tabWidget->removeTab(index);
                }
                dockWidget = leaving;
            }
        }
        if (!dockWidget)
        {
            clearDraggingState();
            return;
        }

        if (area != Qt::NoDockWidgetArea)
        {
            // Alone in its floating window, the dock widget keeps the grab taken for the drag,
            // stored under its name. This has to happen before the drag state is cleared, and
            // tabifyDockWidget leaves an entry that is already there untouched.
            auto* styled = qobject_cast<StyledDockWidget*>(dockWidget);
            if (styled && styled->isSingleFloatingChild())
            {
                m_widgetGrabs[dockWidget->objectName()] = m_dragState.grab;
            }
            // After the release has been delivered in full; a target gone by then skips the step. So does a later
            // drop (a second release in the same pass, an undock from the title bar): the dock stays where that one
            // put it, and that one has cleared the drag state already.
            QPointer<FancyDocking> self(this);
            QPointer<QDockWidget> dock(dockWidget);
            QPointer<QWidget> target(onto);
            // A QPointer reads null both for a target that was null from the start and for one
            // destroyed since. This flag tells the two apart: the first still goes on to dockNow,
            // the second does not.
            const bool hadTarget = onto != nullptr;
            QTimer::singleShot(0, [self, dock, target, hadTarget, area, drop] {
                if (!self || self->m_dropCount != drop)
                {
                    return;
                }
                if (!dock || (hadTarget && !target))
                {
                    self->clearDraggingState();
                    return;
                }
                self->dockNow(dock, target, area);
            });
            return;
        }

        // The geometry comes from the floating rectangle and snapped sides in the drag state, so
        // it must be worked out before that state is cleared. The stored grab goes last, as it is
        // kept for docked widgets.
        makeDockWidgetFloating(dockWidget, floatingGeometryForDrop(dockWidget));
        clearDraggingState();
        m_widgetGrabs.remove(dockWidget->objectName());
    }

    // Turns the rectangle shown during the drag into one for the floating window: shifted inwards
    // on snapped sides, extended upwards for the title bar, then rescaled if it lands on a screen
    // with another pixel ratio.
    QRect FancyDocking::floatingGeometryForDrop(QDockWidget* dockWidget) const
    {
        QMargins margins;
        // The window handle is null until the native window exists; the margins then stay at zero
        // and the shifts below have no effect, unless a decorated window adds its border.
        if (QWindow* handle = m_mainWindow->window()->windowHandle())
        {
            margins = handle->frameMargins();
        }
        // A main window hosted in a decorated window has that window's border between it and the
        // screen edge (not at the top, where the decoration's title bar stands).
        QWidget* host = m_mainWindow->parentWidget();
        if (auto* wrapper = host ? qobject_cast<WindowDecorationWrapper*>(host->parentWidget()) : nullptr)
        {
            const QMargins border = wrapper->margins();
            margins += QMargins(border.left(), 0, border.right(), border.bottom());
        }
        QRect rect = m_dragState.floatingRect;
        const int sides = m_dragState.snappedSides;
        // The sides are bits and can combine. With 5 (1 and 4), a left margin of 8 and a top
        // margin of 30, the rectangle moves by 8 to the right and 30 down, its size unchanged.
        if (sides & 1)
        {
            rect.translate(margins.left(), 0);
        }
        if (sides & 2)
        {
            rect.translate(-margins.right(), 0);
        }
        if (sides & 4)
        {
            rect.translate(0, margins.top());
        }
        if (sides & 8)
        {
            rect.translate(0, -margins.bottom());
        }
        // setTop moves the top edge alone, so the rectangle grows: top 100 and height 200 with an
        // offset of 20 become top 80 and height 220. Snapped to the top, it is left out, since the
        // edge would move back up.
        if (!(sides & 4))
        {
            rect.setTop(rect.top() - titleBarOffset(dockWidget));
        }
        QScreen* current = dockWidget->screen();
        QScreen* target = GetScreenAtPointOrPrimary(rect.topLeft());
        if (current && target && current != target)
        {
            // Keeps the physical size about the same across screens: going from a ratio of 2 to a
            // ratio of 1, a width of 300 becomes 600. The top-left corner, which chose the target
            // screen, stays put.
            const qreal scale = current->devicePixelRatio() / target->devicePixelRatio();
            rect.setSize(QSize(int(rect.width() * scale), int(rect.height() * scale)));
        }
        return rect;
    }

    // Runs from the timer in dropDockWidget. It still reads the drop zone state and the grab of
    // the drag, so the dragging state is cleared as its last step and must not be cleared between
    // the drop and this call.
    void FancyDocking::dockNow(QDockWidget* dockWidget, QWidget* onto, Qt::DockWidgetArea area)
    {
        dockWidget->show();
        auto* window = qobject_cast<QMainWindow*>(onto);
        // On an edge strip the dock widget goes to the side of the whole window, not beside the
        // dock under the cursor. The target is therefore widened to the window holding it, or to
        // the main window if there is none.
        if (m_dropZoneState.onAbsoluteDropZone())
        {
            if (!window && onto)
            {
                window = qobject_cast<QMainWindow*>(onto->parentWidget());
            }
            if (!window)
            {
                window = m_mainWindow;
            }
            setAbsoluteCornersForDockArea(window, area);
        }
        const Qt::Orientation orientation = orientationFor(area);
        if (window)
        {
            dockWidget->setParent(window);
            // removeDockWidget takes the dock widget out of any place it already has in this
            // layout, and also hides it, which is why it is shown again after being added.
            if (area != Qt::AllDockWidgetAreas)
            {
                window->removeDockWidget(dockWidget);
                window->addDockWidget(area, dockWidget, orientation);
                dockWidget->show();
            }
        }
        else if (auto* target = qobject_cast<QDockWidget*>(onto))
        {
            auto* parentWindow = qobject_cast<QMainWindow*>(target->parentWidget());
            dockWidget->setParent(parentWindow);
            if (area == Qt::AllDockWidgetAreas)
            {
                // The grab is passed on for the case that none is stored for the dropped widget
                // yet.
                WidgetGrab grab = m_dragState.grab;
                tabifyDockWidget(target, dockWidget, parentWindow, &grab);
            }
            else
            {
                splitDockWidget(parentWindow, target, dockWidget, orientation);
                // The first split puts the dropped widget after the target. For left and top a
                // second split with the two swapped reverses them: dropping B to the left of A
                // gives A, B and then B, A.
                if (area == Qt::LeftDockWidgetArea || area == Qt::TopDockWidgetArea)
                {
                    splitDockWidget(parentWindow, dockWidget, target, orientation);
                }
            }
        }
        clearDraggingState();
    }

    // Returns the tab widget that took the dropped pages, or null if nothing was changed. A
    // dropped tab container is emptied page by page into the target's tabs; any other dock widget
    // becomes one new tab.
    DockTabWidget* FancyDocking::tabifyDockWidget(QDockWidget* target, QDockWidget* dropped, QMainWindow* mainWindow, WidgetGrab* grab)
    {
        if (!mainWindow || !dropped || !target)
        {
            return nullptr;
        }
        // A target that is itself a page sits in the stacked widget of a tab widget inside a
        // container dock. Climbing to that container adds to the existing group instead of nesting
        // a new one in the page; the loop also handles groups inside groups.
        while (auto* stack = qobject_cast<QStackedWidget*>(target->parentWidget()))
        {
            auto* tabs = qobject_cast<DockTabWidget*>(stack->parentWidget());
            auto* container = tabs ? qobject_cast<QDockWidget*>(tabs->parentWidget()) : nullptr;
            if (!container)
            {
                break;
            }
            target = container;
        }
        // Checked after the climb, because the climb can end at the dropped widget itself: a
        // container dropped on its own page P leads from P back to that container.
        if (dropped == target || dropped->isAncestorOf(target))
        {
            return nullptr;
        }
        ScopedFlag updating(m_dragState.m_layoutUpdateInProgress);

        auto* tabs = qobject_cast<DockTabWidget*>(target->widget());
        QString key;
        if (tabs)
        {
            key = tabs->count() == 1 ? tabs->tabText(0) : QString();
            if (tabs->indexOf(dropped) != -1)
            {
                return nullptr;
            }
        }
        else
        {
            key = target->objectName();
        }
        // Taken before createTabWidget runs, while the target still has its old look and size. An
        // earlier grab under the same key is kept.
        if (!m_widgetGrabs.contains(key))
        {
            m_widgetGrabs[key] = WidgetGrab{ target->grab(), target->size() };
        }
        if (!tabs)
        {
            tabs = createTabWidget(mainWindow, target, QString());
        }
        if (grab && !m_widgetGrabs.contains(dropped->objectName()))
        {
            m_widgetGrabs[dropped->objectName()] = *grab;
        }

        int index = -1;
        // This branch is for a whole tab group dragged as a floating container, recognised by the
        // prefix of its name.
        if (m_dragState.floatingDockContainer && dropped->objectName().startsWith(m_tabContainerIdentifierPrefix))
        {
            DockTabWidget* source = qobject_cast<DockTabWidget*>(dropped->widget());
            if (!source)
            {
                source = m_dragState.tabWidget;
            }
            if (!source)
            {
                return tabs;
            }
            // The page current in the source stays current after the move. With 3 tabs here and
            // source page 1 current, the index is 3 + 1 = 4. It must be read before the loop,
            // which changes both values.
            index = tabs->count() + source->currentIndex();
            // The count is fixed beforehand because the source shrinks during the loop. Taking the
            // page at 0 each time keeps the tab order.
            const int moving = source->count();
            for (int i = 0; i < moving; ++i)
            {
                auto* page = qobject_cast<QDockWidget*>(source->widget(0));
                // A page that is not a dock widget would stay at index 0, so the move ends there
                // and the remaining pages stay in the source.
                if (!page)
                {
                    break;
                }
                m_tabContainerByDockWidget.remove(page->objectName());
                source->removeTab(0);
                tabs->addTab(page);
            }
        }
        else
        {
            index = tabs->addTab(dropped);
        }
        tabs->setCurrentIndex(index);
        return tabs;
    }

    // Gives a side both of its corners, so that a dock there spans the full length of the window.
    // A corner shared by two sides belongs to the latest call: left and then top leaves the
    // top-left corner with the top.
    void FancyDocking::setAbsoluteCornersForDockArea(QMainWindow* mainWindow, Qt::DockWidgetArea area)
    {
        if (!mainWindow)
        {
            return;
        }
        switch (area)
        {
        case Qt::LeftDockWidgetArea:
            mainWindow->setCorner(Qt::TopLeftCorner, area);
            mainWindow->setCorner(Qt::BottomLeftCorner, area);
            break;
        case Qt::RightDockWidgetArea:
            mainWindow->setCorner(Qt::TopRightCorner, area);
            mainWindow->setCorner(Qt::BottomRightCorner, area);
            break;
        case Qt::TopDockWidgetArea:
            mainWindow->setCorner(Qt::TopLeftCorner, area);
            mainWindow->setCorner(Qt::TopRightCorner, area);
            break;
        case Qt::BottomDockWidgetArea:
            mainWindow->setCorner(Qt::BottomLeftCorner, area);
            mainWindow->setCorner(Qt::BottomRightCorner, area);
            break;
        default:
            break;
        }
    }

    // Expresses an undock as a drop without a target: it fills the drag state as a drag would and
    // lets dropDockWidget float the widget. With a placeholder, size and position come from it
    // instead of from the dock widget.
    void FancyDocking::undockDockWidget(QDockWidget* dockWidget, QDockWidget* placeholder)
    {
        if (!dockWidget)
        {
            return;
        }
        const int offset = titleBarOffset(dockWidget);
        QSize size;
        QPoint corner;
        if (placeholder)
        {
            size = placeholder->size();
            corner = placeholder->mapToGlobal(QPoint(offset, offset));
        }
        else
        {
            size = QSize(dockWidget->width(), dockWidget->height() + offset);
            corner = dockWidget->mapToGlobal(QPoint(offset, offset));
        }
        m_dragState.screen = GetScreenAtPointOrPrimary(corner);
        // Has to be set before the drop, since floatingGeometryForDrop starts from this rectangle.
        m_dragState.floatingRect = QRect(corner, size);
        updateFloatingPixmap();
        m_dragState.draggedDockWidget = dockWidget;
        dropDockWidget(dockWidget, nullptr, Qt::NoDockWidgetArea);
    }

    void FancyDocking::onUndockDockWidget()
    {
        // Without a sender, or with one that is not a dock widget, the cast gives null and
        // undockDockWidget returns at once.
        undockDockWidget(qobject_cast<QDockWidget*>(sender()), nullptr);
    }

    void FancyDocking::makeDockWidgetFloating(QDockWidget* dockWidget, const QRect& geometry)
    {
        if (!dockWidget)
        {
            return;
        }
        auto* styled = qobject_cast<StyledDockWidget*>(dockWidget);
        // A dock widget already alone in a floating window needs no new one; its existing window
        // is moved to the geometry instead.
        if (styled && styled->isSingleFloatingChild())
        {
            QRect placed = geometry;
            EnsureGeometryWithinScreenTop(placed);
            dockWidget->window()->setGeometry(placed);
            EnsureWindowWithinAvailableScreenGeometry(dockWidget->window());
            dockWidget->activateWindow();
            return;
        }
        ScopedFlag updating(m_dragState.m_layoutUpdateInProgress);
        const QString name = getUniqueDockWidgetName(m_floatingWindowIdentifierPrefix);
        QMainWindow* window = createFloatingMainWindow(name, geometry, styled ? styled->skipTitleBarOverdraw() : false);
        dockWidget->setParent(window);
        window->addDockWidget(Qt::LeftDockWidgetArea, dockWidget);
        // Changing the parent hides a widget, so it has to be shown again in its new window.
        dockWidget->show();
        // Installing the filter again on a dock widget that already has it does not make events
        // arrive twice.
        dockWidget->installEventFilter(this);
    }
} // namespace VqQtComponents
