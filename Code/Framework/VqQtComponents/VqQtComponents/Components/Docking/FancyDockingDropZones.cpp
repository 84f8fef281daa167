// The drop-zone geometry and overlays of the docking manager.
#include <VqQtComponents/Components/Docking/FancyDocking.h>

#include <VqQtComponents/Components/Docking/DockChildren.h>
#include <VqQtComponents/Components/Docking/DockMainWindow.h>
#include <VqQtComponents/Components/Docking/FancyDockingGhostWidget.h>

#include <QDockWidget>
#include <QRegion>
#include <QScreen>

namespace VqQtComponents
{
    namespace
    {
        // Thickness in pixels of the strip along a window edge. getAbsoluteDropZone builds the
        // strips with it and setupDropZones takes the same amount off the target, so the two meet
        // without overlapping.
        constexpr int StripThickness = 25;
        constexpr int FullMargin = 40;
        constexpr int FullMarginFrom = 120;

        // Depth of an edge zone for a target of this length: 40 from 120 upwards, a quarter below
        // that, so a length of 100 gives 25. The quarter leaves room for the centre in small
        // docks.
        int zoneMargin(int length)
        {
            return length >= FullMarginFrom ? FullMargin : int(length * 0.25);
        }

        // Gives the target itself if it is a main window, otherwise its parent if that is one. The
        // result is null for a null target or a dock widget held by something else, such as a page
        // in a tab widget.
        QMainWindow* targetMainWindow(QWidget* target)
        {
            if (auto* window = qobject_cast<QMainWindow*>(target))
            {
                return window;
            }
            return target ? qobject_cast<QMainWindow*>(target->parentWidget()) : nullptr;
        }
    } // namespace

    // Returns the strip in the manager's coordinates, or an invalid rectangle if none applies. For
    // a main window the cursor picks the side; for a dock widget the current drop area does, and
    // globalPos is not used. The area may be set even when no strip is returned, so callers have
    // to test the rectangle.
    QRect FancyDocking::getAbsoluteDropZone(QWidget* widget, Qt::DockWidgetArea& area, const QPoint& globalPos)
    {
        // With forced tabbing nothing may be docked at a side, so there are no strips at all.
        if (!widget || (m_mainWindow->dockOptions() & QMainWindow::ForceTabbedDocks))
        {
            return QRect();
        }
        QMainWindow* window = targetMainWindow(widget);
        if (!window)
        {
            return QRect();
        }
        if (window != m_mainWindow)
        {
            const QList<QDockWidget*> docks = directDockWidgets(window);
            // With at most two docks in a floating window, one of them being dragged, no more than
            // one other is left. Docking at the window edge would then give the same result as
            // docking beside it.
            if (docks.size() <= 2 && m_dragState.dockWidget && docks.contains(m_dragState.dockWidget.data()))
            {
                return QRect();
            }
        }

        const QPoint topLeft = mapFromGlobal(window->mapToGlobal(QPoint(0, 0)));
        // The last pixel is at width - 1, which lets xr and yb be compared directly with the
        // corner of a dock widget below.
        const QPoint topRight = mapFromGlobal(window->mapToGlobal(QPoint(window->width() - 1, 0)));
        const QPoint bottomLeft = mapFromGlobal(window->mapToGlobal(QPoint(0, window->height() - 1)));
        const int x = topLeft.x();
        const int y = topLeft.y();
        const int xr = topRight.x();
        const int yb = bottomLeft.y();
        const int w = window->width();
        const int h = window->height();
        // A QRect built from two points includes both, hence the - 1: with x = 100 the strip
        // covers 100 to 124, which is 25 pixels.
        const QRect left(QPoint(x, y), QPoint(x + StripThickness - 1, y + h - 1));
        const QRect right(QPoint(xr - StripThickness, y), QPoint(xr - 1, y + h - 1));
        const QRect top(QPoint(x, y), QPoint(x + w - 1, y + StripThickness - 1));
        const QRect bottom(QPoint(x, yb - StripThickness), QPoint(x + w - 1, yb - 1));

        if (widget == window)
        {
            const QPoint pos = mapFromGlobal(globalPos);
            // The first hit wins, so where strips overlap in a corner, left and right come before
            // top and bottom.
            const std::pair<Qt::DockWidgetArea, QRect> strips[] = { { Qt::LeftDockWidgetArea, left },
                                                                    { Qt::RightDockWidgetArea, right },
                                                                    { Qt::TopDockWidgetArea, top },
                                                                    { Qt::BottomDockWidgetArea, bottom } };
            for (const auto& strip : strips)
            {
                if (strip.second.contains(pos))
                {
                    area = strip.first;
                    return strip.second;
                }
            }
            return QRect();
        }

        // A dock widget gets a strip just for the side whose edge zone is hovered, and then only
        // if it touches the window edge there. A dock in the middle of the layout has none.
        area = m_dropZoneState.dropArea();
        const QPoint widgetTopLeft = mapFromGlobal(widget->mapToGlobal(QPoint(0, 0)));
        const QPoint widgetBottomRight = mapFromGlobal(widget->mapToGlobal(QPoint(widget->width() - 1, widget->height() - 1)));
        switch (area)
        {
        case Qt::LeftDockWidgetArea:
            return widgetTopLeft.x() == x ? left : QRect();
        case Qt::RightDockWidgetArea:
            return widgetBottomRight.x() == xr ? right : QRect();
        case Qt::TopDockWidgetArea:
            return widgetTopLeft.y() == y ? top : QRect();
        case Qt::BottomDockWidgetArea:
            return widgetBottomRight.y() == yb ? bottom : QRect();
        default:
            return QRect();
        }
    }

    // Brings zones, strip and overlays in line with the target and the cursor. It returns early
    // when nothing would change. The strip for a new target is cleared at first and found on a
    // later call with the same target, once there is a drop area or cursor position to choose it
    // by.
    void FancyDocking::setupDropZones(QWidget* target, const QPoint& globalPos)
    {
        FancyDockingDropZoneState& state = m_dropZoneState;
        // Without a target every shape is emptied, so there is nothing left to paint or to hit.
        if (!target)
        {
            state.setDropTarget(nullptr);
            state.setDropZones({});
            state.setTargetRect(QRect());
            state.setInnerRect(QRect());
            state.setAbsoluteDropZoneRect(QRect());
            state.setAbsoluteDropZoneArea(Qt::NoDockWidgetArea);
            return;
        }

        auto clearStrip = [&state] {
            state.setAbsoluteDropZoneArea(Qt::NoDockWidgetArea);
            state.setAbsoluteDropZoneRect(QRect());
        };
        if (target != state.dropTarget())
        {
            clearStrip();
        }
        else if (qobject_cast<QMainWindow*>(target))
        {
            // Once dockAreaForPos has found the cursor on the strip, the strip is left as it is
            // until that flag is cleared again.
            if (state.onAbsoluteDropZone())
            {
                return;
            }
            Qt::DockWidgetArea side = Qt::NoDockWidgetArea;
            const QRect strip = getAbsoluteDropZone(target, side, globalPos);
            state.setAbsoluteDropZoneRect(strip);
            state.setAbsoluteDropZoneArea(side);
        }
        else
        {
            const Qt::DockWidgetArea area = state.dropArea();
            // Over the centre or outside the zones no strip is wanted. If one is showing, it is
            // removed and the zones below are rebuilt at full size; if not, they are already
            // right.
            if (area == Qt::AllDockWidgetAreas || area == Qt::NoDockWidgetArea)
            {
                if (!state.absoluteDropZoneRect().isValid())
                {
                    return;
                }
                clearStrip();
            }
            else if (area == state.absoluteDropZoneArea())
            {
                return;
            }
            else
            {
                Qt::DockWidgetArea side = Qt::NoDockWidgetArea;
                // The position is a dummy: for a dock widget the side comes from the current drop
                // area.
                const QRect strip = getAbsoluteDropZone(target, side, QPoint(0, 0));
                if (!strip.isValid())
                {
                    if (!state.absoluteDropZoneRect().isValid())
                    {
                        return;
                    }
                    clearStrip();
                }
                else
                {
                    state.setAbsoluteDropZoneRect(strip);
                    state.setAbsoluteDropZoneArea(side);
                }
            }
        }

        // The target has to be stored before raiseDockWidgets, which reads it from the state. The
        // zones and inner rectangle are emptied first because a main window returns early below
        // without any.
        state.setDropTarget(target);
        state.setDropZones({});
        state.setInnerRect(QRect());
        StartDropZone(target, globalPos);
        if (qobject_cast<QMainWindow*>(target))
        {
            raiseDockWidgets();
            return;
        }

        QRect targetRect(0, 0, target->width(), target->height());
        // Makes room for the strip on its side. A target 300 wide with a strip on the right gets
        // the right edge 300 - 25 - 1 = 274, and so a width of 275.
        switch (state.absoluteDropZoneArea())
        {
        case Qt::LeftDockWidgetArea:
            targetRect.setLeft(StripThickness);
            break;
        case Qt::RightDockWidgetArea:
            targetRect.setRight(target->width() - StripThickness - 1);
            break;
        case Qt::TopDockWidgetArea:
            targetRect.setTop(StripThickness);
            break;
        case Qt::BottomDockWidgetArea:
            targetRect.setBottom(target->height() - StripThickness - 1);
            break;
        default:
            break;
        }
        state.setTargetRect(targetRect);

        // The target rectangle is stored in the target's own coordinates, but the zones are needed
        // in the manager's, where they are painted and tested.
        auto toManager = [this, target](const QPoint& point) { return mapFromGlobal(target->mapToGlobal(point)); };
        const QPoint tl = toManager(targetRect.topLeft());
        const QPoint tr = toManager(targetRect.topRight());
        const QPoint bl = toManager(targetRect.bottomLeft());
        const QPoint br = toManager(targetRect.bottomRight());
        const int mx = zoneMargin(targetRect.width());
        const int my = zoneMargin(targetRect.height());
        // For a target rectangle of 275 by 100 the margins are 40 and 25, which leaves an inner
        // rectangle of 195 by 50.
        const QRect inner(QPoint(tl.x() + mx, tl.y() + my), QPoint(tr.x() - mx, bl.y() - my));
        state.setInnerRect(inner);

        FancyDockingDropZoneState::ZoneMap zones;
        // Each edge zone is a trapezoid between a side of the target and the same side of the
        // inner rectangle, so neighbours meet along the corner diagonals. With forced tabbing just
        // the centre zone remains.
        if (!(m_mainWindow->dockOptions() & QMainWindow::ForceTabbedDocks))
        {
            zones[Qt::LeftDockWidgetArea] = QPolygon({ tl, inner.topLeft(), inner.bottomLeft(), bl });
            zones[Qt::RightDockWidgetArea] = QPolygon({ tr, br, inner.bottomRight(), inner.topRight() });
            zones[Qt::TopDockWidgetArea] = QPolygon({ tl, tr, inner.topRight(), inner.topLeft() });
            zones[Qt::BottomDockWidgetArea] = QPolygon({ bl, inner.bottomLeft(), inner.bottomRight(), br });
        }
        // Half of the shorter inner side, so the centre zone stays clear of the edge zones: an
        // inner rectangle of 195 by 50 gives a square of 25, placed 13 to the left of and above
        // the centre.
        const int side = int(qMin(inner.width(), inner.height()) * 0.5);
        const int half = qRound(side * 0.5);
        const QPoint centre((inner.left() + inner.right()) / 2, (inner.top() + inner.bottom()) / 2);
        zones[Qt::AllDockWidgetAreas] = QPolygon(QRect(centre.x() - half, centre.y() - half, side, side), true);
        state.setDropZones(zones);
        raiseDockWidgets();
    }

    // Finds the area under the cursor and, as a side effect, records whether it is on the edge
    // strip; dockNow reads that flag to choose between the window side and a place beside the
    // target. The strip is tested before the zones.
    Qt::DockWidgetArea FancyDocking::dockAreaForPos(const QPoint& globalPos)
    {
        // Reset first, so that no return below leaves the flag set from an earlier position.
        m_dropZoneState.setOnAbsoluteDropZone(false);
        if (!m_dropZoneState.dropTarget())
        {
            return Qt::NoDockWidgetArea;
        }
        const QPoint pos = mapFromGlobal(globalPos);
        const QRect strip = m_dropZoneState.absoluteDropZoneRect();
        if (strip.isValid() && strip.contains(pos))
        {
            m_dropZoneState.setOnAbsoluteDropZone(true);
            return m_dropZoneState.absoluteDropZoneArea();
        }
        const auto& zones = m_dropZoneState.dropZones();
        for (auto zone = zones.cbegin(); zone != zones.cend(); ++zone)
        {
            // The centre is tested as the ellipse that is painted, not as its square. The gap
            // between it and the edge zones therefore belongs to no area, and dropping there
            // floats the dock widget.
            const bool hit = zone.key() == Qt::AllDockWidgetAreas
                ? QRegion(zone.value().boundingRect(), QRegion::Ellipse).contains(pos)
                : zone.value().containsPoint(pos, Qt::OddEvenFill);
            if (hit)
            {
                return zone.key();
            }
        }
        return Qt::NoDockWidgetArea;
    }

    // Puts overlays on the screens the target touches. Overlays already up there are reused, those
    // on other screens are hidden, and new ones are made the first time a screen needs one.
    void FancyDocking::StartDropZone(QWidget* target, const QPoint& globalPos)
    {
        QList<QScreen*> toServe;
        if (target)
        {
            // A child's geometry is relative to its parent and has to be mapped to global
            // coordinates; a top-level widget's geometry is global already.
            const QPoint globalTopLeft = target->parentWidget() ? target->parentWidget()->mapToGlobal(target->geometry().topLeft())
                                                                : target->geometry().topLeft();
            const QRect globalRect(globalTopLeft, target->size());
            for (QScreen* screen : m_screens)
            {
                if (screen->geometry().intersects(globalRect))
                {
                    toServe.append(screen);
                }
            }
        }
        // With no target, or one outside the screens, the screen under the cursor is used. If
        // there is none either, the active overlays are simply stopped.
        if (toServe.isEmpty())
        {
            for (QScreen* screen : m_screens)
            {
                if (screen->geometry().contains(globalPos))
                {
                    toServe.append(screen);
                    break;
                }
            }
        }

        const QList<FancyDockingDropZoneWidget*> shown = m_activeDropZoneWidgets;
        m_activeDropZoneWidgets.clear();
        for (FancyDockingDropZoneWidget* overlay : shown)
        {
            // Removing the screen here leaves in the list just the screens still lacking an
            // overlay. With overlays on A and B and a target across B and C, A is stopped, B is
            // kept and C is left for the loop below.
            if (toServe.removeOne(overlay->GetScreen()))
            {
                overlay->raise();
                m_activeDropZoneWidgets.append(overlay);
            }
            else
            {
                overlay->Stop();
            }
        }
        for (QScreen* screen : toServe)
        {
            // The reference is to the map's entry, null on first use, so the new overlay is stored
            // through it. Stopped overlays stay in the map for the next drag.
            FancyDockingDropZoneWidget*& overlay = m_dropZoneWidgets[screen];
            if (!overlay)
            {
                overlay = new FancyDockingDropZoneWidget(m_mainWindow, this, screen, &m_dropZoneState);
            }
            m_activeDropZoneWidgets.append(overlay);
            overlay->Start();
            overlay->raise();
        }
        // Raised last, so that the ghost widget stays above the overlays just raised.
        m_ghostWidget->raise();
    }

    void FancyDocking::StopDropZone()
    {
        for (FancyDockingDropZoneWidget* overlay : m_activeDropZoneWidgets)
        {
            // repaint() paints at once, while update() would come after the window is hidden. If
            // the drag has been marked as over by then, this empties the overlay, so old zones do
            // not flash up when it is next shown.
            overlay->repaint();
            overlay->Stop();
        }
        m_activeDropZoneWidgets.clear();
    }

    // Restores the stacking from bottom to top: the floating window with the target, the overlays,
    // the ghost widget. Another order would cover the zones or the ghost.
    void FancyDocking::raiseDockWidgets()
    {
        if (QWidget* target = m_dropZoneState.dropTarget())
        {
            QMainWindow* window = targetMainWindow(target);
            // Only a floating window is lifted. Its main window sits inside a dock widget, and
            // that is what gets raised; the manager's own main window keeps its place.
            if (window && window != m_mainWindow)
            {
                if (auto* floating = qobject_cast<QDockWidget*>(window->parentWidget()))
                {
                    floating->raise();
                }
            }
        }
        for (FancyDockingDropZoneWidget* overlay : m_activeDropZoneWidgets)
        {
            overlay->raise();
        }
        m_ghostWidget->raise();
    }
} // namespace VqQtComponents
