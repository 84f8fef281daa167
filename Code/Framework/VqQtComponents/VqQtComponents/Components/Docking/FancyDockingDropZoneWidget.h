#pragma once
// The drop zones shown while a dock widget is dragged: the state the docking
// manager shares with its overlays, and the per-screen transparent overlay
// window that paints the zones. All shapes are in the manager's coordinates
// (a window over the union of all screens); each overlay moves them into its
// own coordinates when painting.
//
// Every setter of the state compares with the old value and repaints the
// overlays only on a change, so a drag that does not change the zones costs
// nothing. Mouse input passes through the overlays; the window system cannot
// close them.
//
// GUI thread only.

#include <QColor>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QPolygon>
#include <QRect>
#include <QVector>
#include <QWidget>

class QPainter;
class QScreen;

namespace VqQtComponents
{
    class FancyDockingDropZoneState
    {
    public:
        using ZoneMap = QMap<Qt::DockWidgetArea, QPolygon>;

        const ZoneMap& dropZones() const { return m_dropZones; }
        void setDropZones(const ZoneMap& zones);
        QWidget* dropTarget() const { return m_dropTarget; }
        void setDropTarget(QWidget* target);
        Qt::DockWidgetArea dropArea() const { return m_dropArea; }
        void setDropArea(Qt::DockWidgetArea area);
        qreal hoverOpacity() const { return m_hoverOpacity; }
        void setHoverOpacity(qreal opacity);
        QColor hoverColor() const { return m_hoverColor; }
        void setHoverColor(const QColor& color);
        bool onAbsoluteDropZone() const { return m_onAbsoluteDropZone; }
        void setOnAbsoluteDropZone(bool on);
        QRect absoluteDropZoneRect() const { return m_absoluteDropZoneRect; }
        void setAbsoluteDropZoneRect(const QRect& rect);
        Qt::DockWidgetArea absoluteDropZoneArea() const { return m_absoluteDropZoneArea; }
        void setAbsoluteDropZoneArea(Qt::DockWidgetArea area);
        QRect targetRect() const { return m_targetRect; }
        void setTargetRect(const QRect& rect);
        QRect innerRect() const { return m_innerRect; }
        void setInnerRect(const QRect& rect);
        bool dragging() const { return m_dragging; }
        void setDragging(bool dragging);

        void registerWidget(QWidget* widget) { m_widgets.append(widget); }
        void unregisterWidget(QWidget* widget) { m_widgets.removeOne(widget); }

    private:
        void updateWidgets();

        ZoneMap m_dropZones;
        QPointer<QWidget> m_dropTarget;
        Qt::DockWidgetArea m_dropArea = Qt::NoDockWidgetArea;
        qreal m_hoverOpacity = 0.0;
        QColor m_hoverColor;
        bool m_onAbsoluteDropZone = false;
        QRect m_absoluteDropZoneRect;
        Qt::DockWidgetArea m_absoluteDropZoneArea = Qt::NoDockWidgetArea;
        QRect m_targetRect;
        QRect m_innerRect;
        bool m_dragging = false;
        QVector<QWidget*> m_widgets;
    };

    class FancyDockingDropZoneWidget : public QWidget
    {
        Q_OBJECT
    public:
        FancyDockingDropZoneWidget(QMainWindow* mainWindow, QWidget* docking, QScreen* screen, FancyDockingDropZoneState* state);
        ~FancyDockingDropZoneWidget() override;

        void Start();
        void Stop();
        QScreen* GetScreen() const { return m_screen; }
        //! Ctrl turns docking off while it is held.
        static bool CheckModifierKey();

    protected:
        void paintEvent(QPaintEvent* event) override;
        void closeEvent(QCloseEvent* event) override;

    private:
        bool shouldFillAbsoluteDropZone() const;
        bool shouldPaintDropBorderLines() const;
        void paintDropZone(Qt::DockWidgetArea area, QPolygon polygon, QPainter& painter);
        void fillAbsoluteDropZone(QPainter& painter);
        void paintDropBorderLines(QPainter& painter);
        //! From the manager's coordinates into this overlay's.
        QPoint offset() const;

        QMainWindow* m_mainWindow;
        QWidget* m_docking;
        QScreen* m_screen;
        FancyDockingDropZoneState* m_state;
    };
} // namespace VqQtComponents
