/*
 * Holds what a drag currently offers as drop zones and paints it on transparent overlay windows.
 * The docking manager writes to one shared state through its setters; a changed value schedules a
 * repaint of the registered overlays, whose paintEvent then reads the state back. An overlay
 * registers itself on construction and unregisters on destruction, so the state has to outlive it.
 * Painting goes from the zones to the edge strip and then the border lines, so later parts lie on
 * top. Nothing is drawn unless a drag is marked as running, so showing an overlay is not enough.
 */
#include <VqQtComponents/Components/Docking/FancyDockingDropZoneWidget.h>

#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Utilities/WindowUtilities.h>

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace VqQtComponents
{
    namespace
    {
        // Look of the zones the cursor is not over; the hovered one takes its colour and opacity
        // from the state.
        const QColor ZoneColor(155, 155, 155);
        constexpr qreal ZoneOpacity = 0.4;

        // Reports whether the value changed, which decides on a repaint. The comparison is the
        // type's own ==, so whole zone maps are compared polygon by polygon.
        template<class T>
        bool assign(T& field, const T& value)
        {
            if (field == value)
            {
                return false;
            }
            field = value;
            return true;
        }
    } // namespace

    // ---- state

    void FancyDockingDropZoneState::updateWidgets()
    {
        // update() just schedules a paint event, so a run of setter calls, as in setupDropZones,
        // normally ends in one paint per overlay rather than one per call.
        for (QWidget* widget : m_widgets)
        {
            widget->update();
        }
    }

    void FancyDockingDropZoneState::setDropZones(const ZoneMap& zones)
    {
        if (assign(m_dropZones, zones))
        {
            updateWidgets();
        }
    }

    void FancyDockingDropZoneState::setDropTarget(QWidget* target)
    {
        // Compared by hand because the member is a QPointer and the argument a plain pointer,
        // which assign cannot take as one type.
        if (m_dropTarget != target)
        {
            m_dropTarget = target;
            updateWidgets();
        }
    }

    void FancyDockingDropZoneState::setDropArea(Qt::DockWidgetArea area)
    {
        if (assign(m_dropArea, area))
        {
            updateWidgets();
        }
    }

    void FancyDockingDropZoneState::setHoverOpacity(qreal opacity)
    {
        if (assign(m_hoverOpacity, opacity))
        {
            updateWidgets();
        }
    }

    void FancyDockingDropZoneState::setHoverColor(const QColor& color)
    {
        if (assign(m_hoverColor, color))
        {
            updateWidgets();
        }
    }

    void FancyDockingDropZoneState::setOnAbsoluteDropZone(bool on)
    {
        if (assign(m_onAbsoluteDropZone, on))
        {
            updateWidgets();
        }
    }

    void FancyDockingDropZoneState::setAbsoluteDropZoneRect(const QRect& rect)
    {
        if (assign(m_absoluteDropZoneRect, rect))
        {
            updateWidgets();
        }
    }

    void FancyDockingDropZoneState::setAbsoluteDropZoneArea(Qt::DockWidgetArea area)
    {
        if (assign(m_absoluteDropZoneArea, area))
        {
            updateWidgets();
        }
    }

    void FancyDockingDropZoneState::setTargetRect(const QRect& rect)
    {
        if (assign(m_targetRect, rect))
        {
            updateWidgets();
        }
    }

    void FancyDockingDropZoneState::setInnerRect(const QRect& rect)
    {
        if (assign(m_innerRect, rect))
        {
            updateWidgets();
        }
    }

    void FancyDockingDropZoneState::setDragging(bool dragging)
    {
        if (assign(m_dragging, dragging))
        {
            updateWidgets();
        }
    }

    // ---- overlay

    FancyDockingDropZoneWidget::FancyDockingDropZoneWidget(QMainWindow* mainWindow, QWidget* docking, QScreen* screen,
                                                           FancyDockingDropZoneState* state)
        : QWidget(nullptr, Qt::ToolTip | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint)
        , m_mainWindow(mainWindow)
        , m_docking(docking)
        , m_screen(screen)
        , m_state(state)
    {
        // The state keeps a plain pointer to this overlay; the destructor has to take it out
        // again, or the next change would update a destroyed widget.
        m_state->registerWidget(this);
        setAttribute(Qt::WA_TranslucentBackground);
        // The overlay lies above the windows being docked into, so the mouse has to reach what is
        // beneath it for the drag to go on.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAutoFillBackground(false);
        // A first placement; Start moves the overlay to the full geometry of the screen, including
        // parts reserved for panels.
        setGeometry(screen->availableGeometry());
        hide();
    }

    FancyDockingDropZoneWidget::~FancyDockingDropZoneWidget()
    {
        m_state->unregisterWidget(this);
    }

    // May be called again for an overlay that was stopped: the native window is kept, and screen
    // and geometry are corrected only where they differ.
    void FancyDockingDropZoneWidget::Start()
    {
        // The screen is set on the native window handle, which does not exist before the first
        // show, so it is created here.
        if (!windowHandle())
        {
            create();
        }
        if (windowHandle()->screen() != m_screen)
        {
            windowHandle()->setScreen(m_screen);
        }
        if (geometry() != m_screen->geometry())
        {
            setGeometry(m_screen->geometry());
        }
        show();
    }

    void FancyDockingDropZoneWidget::Stop()
    {
        hide();
    }

    bool FancyDockingDropZoneWidget::CheckModifierKey()
    {
        // Asks the window system for the current key state instead of relying on the last event
        // handled, so a paint sees the key even if no key event reached the application.
        return QApplication::queryKeyboardModifiers() & Qt::ControlModifier;
    }

    void FancyDockingDropZoneWidget::closeEvent(QCloseEvent* event)
    {
        event->ignore();
    }

    QPoint FancyDockingDropZoneWidget::offset() const
    {
        // Example: with the manager's origin at global x = -1920 and this overlay at 0, the offset
        // is -1920, and a zone point at manager x = 2000 is painted at 80.
        return mapFromGlobal(m_docking->mapToGlobal(QPoint(0, 0)));
    }

    bool FancyDockingDropZoneWidget::shouldFillAbsoluteDropZone() const
    {
        // An invalid rectangle is how the state says that there is no strip at present.
        return m_state->absoluteDropZoneRect().isValid();
    }

    bool FancyDockingDropZoneWidget::shouldPaintDropBorderLines() const
    {
        // A single zone is the centre one for tabbing, which has no edge zones to outline. A main
        // window as target has no zones, so it gets no lines either.
        return m_state->dropTarget() && m_state->dropZones().size() > 1;
    }

    void FancyDockingDropZoneWidget::paintEvent(QPaintEvent*)
    {
        // Returning early leaves the translucent window empty. StopDropZone can use this to wipe
        // an overlay before hiding it.
        if (!isVisible() || !m_state->dragging() || CheckModifierKey())
        {
            return;
        }
        QPainter painter(this);
        if (QWidget* target = m_state->dropTarget())
        {
            QMainWindow* targetWindow = qobject_cast<QMainWindow*>(target);
            if (!targetWindow)
            {
                targetWindow = qobject_cast<QMainWindow*>(target->parentWidget());
            }
            // The clip applies to targets in the main window, and to those whose main window
            // cannot be found. Targets in another main window, such as a floating one, are painted
            // unclipped.
            if (!targetWindow || targetWindow == m_mainWindow)
            {
                SetClipRegionForDockingWidgets(this, painter, m_mainWindow);
            }
        }
        painter.setPen(Qt::NoPen);
        painter.setOpacity(ZoneOpacity);
        // The map is ordered by area value, and AllDockWidgetAreas is the largest, so the centre
        // zone is painted after the edge zones.
        for (auto zone = m_state->dropZones().cbegin(); zone != m_state->dropZones().cend(); ++zone)
        {
            paintDropZone(zone.key(), zone.value(), painter);
        }
        fillAbsoluteDropZone(painter);
        paintDropBorderLines(painter);
    }

    // Takes the polygon by value because it is moved into overlay coordinates here. Edge zones are
    // drawn as polygons; for the centre the polygon just supplies the bounds of a circle with the
    // tabs icon in it.
    void FancyDockingDropZoneWidget::paintDropZone(Qt::DockWidgetArea area, QPolygon polygon, QPainter& painter)
    {
        painter.save();
        // While the cursor is on the strip, the strip is highlighted instead, even if the edge
        // zone on the same side is the current drop area.
        const bool hovered = area == m_state->dropArea() && !m_state->onAbsoluteDropZone();
        if (hovered)
        {
            painter.setOpacity(m_state->hoverOpacity());
            painter.setBrush(QBrush(m_state->hoverColor(), Qt::SolidPattern));
        }
        else
        {
            painter.setBrush(QBrush(ZoneColor, Qt::SolidPattern));
        }
        polygon.translate(offset());
        if (area != Qt::AllDockWidgetAreas)
        {
            painter.drawPolygon(polygon, Qt::OddEvenFill);
            painter.restore();
            return;
        }

        painter.setRenderHint(QPainter::Antialiasing);
        const QRect r = polygon.boundingRect();
        // The order depends on hovering: a plain circle goes beneath the icon, while the hover
        // colour is laid over the icon afterwards so that it tints it.
        if (!hovered)
        {
            painter.drawEllipse(r);
        }
        const qreal previousOpacity = painter.opacity();
        painter.setOpacity(1.0);
        Style::initializeResources();
        const QIcon icon(QStringLiteral(":/stylesheet/img/UI20/docking/tabs_icon.svg"));
        const QSize requested(qRound(r.width() * 0.5), qRound(r.height() * 0.5));
        const QPixmap pixmap = icon.pixmap(requested, QIcon::Normal, QIcon::Off);
        // The icon may come out smaller than requested, so it is centred by its actual size. For a
        // circle from x = 100 to 199 and an icon 50 wide, it starts at 299 / 2 - 25 = 124.
        const QSize actual = icon.actualSize(requested, QIcon::Normal, QIcon::Off);
        painter.drawPixmap((r.left() + r.right()) / 2 - actual.width() / 2, (r.top() + r.bottom()) / 2 - actual.height() / 2, pixmap);
        if (hovered)
        {
            painter.setOpacity(previousOpacity);
            painter.drawEllipse(r);
        }
        painter.restore();
    }

    void FancyDockingDropZoneWidget::fillAbsoluteDropZone(QPainter& painter)
    {
        if (!shouldFillAbsoluteDropZone())
        {
            return;
        }
        painter.save();
        if (m_state->onAbsoluteDropZone())
        {
            painter.setOpacity(m_state->hoverOpacity());
            painter.setBrush(QBrush(m_state->hoverColor(), Qt::SolidPattern));
        }
        else
        {
            painter.setBrush(QBrush(ZoneColor, Qt::SolidPattern));
        }
        painter.drawRect(m_state->absoluteDropZoneRect().translated(offset()));
        painter.restore();
    }

    void FancyDockingDropZoneWidget::paintDropBorderLines(QPainter& painter)
    {
        if (!shouldPaintDropBorderLines())
        {
            return;
        }
        QWidget* target = m_state->dropTarget();
        const QRect targetRect = m_state->targetRect();
        // The target rectangle is in the target's own coordinates and goes through global ones,
        // whereas the inner rectangle is in the manager's and needs just the offset. The four
        // lines between their corners separate the edge zones.
        const QPoint a = mapFromGlobal(target->mapToGlobal(targetRect.topLeft()));
        const QPoint b = mapFromGlobal(target->mapToGlobal(targetRect.topRight()));
        const QPoint c = mapFromGlobal(target->mapToGlobal(targetRect.bottomLeft()));
        const QPoint d = mapFromGlobal(target->mapToGlobal(targetRect.bottomRight()));
        const QRect inner = m_state->innerRect().translated(offset());

        painter.save();
        painter.setPen(QPen(Qt::black, 1));
        painter.setOpacity(1.0);
        painter.drawLine(a, inner.topLeft());
        painter.drawLine(b, inner.topRight());
        painter.drawLine(c, inner.bottomLeft());
        painter.drawLine(d, inner.bottomRight());
        // With a strip showing, the target rectangle has been cut back by its thickness, so this
        // line along that side marks the border between strip and edge zone.
        if (m_state->absoluteDropZoneRect().isValid())
        {
            switch (m_state->absoluteDropZoneArea())
            {
            case Qt::LeftDockWidgetArea:
                painter.drawLine(a, c);
                break;
            case Qt::RightDockWidgetArea:
                painter.drawLine(b, d);
                break;
            case Qt::TopDockWidgetArea:
                painter.drawLine(a, b);
                break;
            case Qt::BottomDockWidgetArea:
                painter.drawLine(c, d);
                break;
            default:
                break;
            }
        }
        painter.restore();
    }
} // namespace VqQtComponents
