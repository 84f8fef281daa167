#pragma once
// The editor's docking model over Qt's dock widgets, given to one
// DockMainWindow. Dock widgets can float in floating windows that hold several
// of them, be grouped as tabs in tab containers, be split side by side and be
// shown again where they were last.
//
//  - A floating window is a floating StyledDockWidget whose widget is an inner
//    DockMainWindow; its object name starts with "_<prefix>_".
//  - A tab container is a docked StyledDockWidget with an empty plain title-bar
//    widget whose widget is a DockTabWidget; its name starts with
//    "_<prefix>tabcontainer_".
//
// Dock widgets are known by their object names only, so every dock widget that
// takes part needs a unique, stable name. The manager is a transparent overlay
// window over all screens, never the parent of dock widgets. Work that must wait
// for the current event goes through deleteLater (containers) and zero-delay
// tasks with the main window as context (floating titles).
//
// GUI thread only.

#include <VqQtComponents/Components/Docking/FancyDockingDropZoneWidget.h>

#include <QColor>
#include <QCursor>
#include <QDataStream>
#include <QMap>
#include <QPair>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>

class QDockWidget;
class QMouseEvent;
class QMainWindow;
class QScreen;
class QTimer;

namespace VqQtComponents
{
    class DockMainWindow;
    class DockTabWidget;
    class FancyDockingGhostWidget;
    class TitleBar;

    class FancyDocking : public QWidget
    {
        Q_OBJECT
    public:
        struct WidgetGrab
        {
            QPixmap screenGrab;
            QSize size;
        };

        struct TabContainerType
        {
            QString floatingDockName;
            QStringList tabNames;
            int currentIndex = 0;
        };

        //! The hover fade-in stops at this opacity.
        static constexpr double MaxHoverOpacity = 0.4;

        FancyDocking(DockMainWindow* mainWindow, const char* identifierPrefix);
        ~FancyDocking() override;

        //! A floating window of that name; returns its inner main window.
        QMainWindow* createFloatingMainWindow(const QString& name, const QRect& geometry, bool skipTitleBarOverdraw);
        //! A tab container in the window; an empty name gets a unique one. A given dock
        //! widget becomes its first tab and the container takes its place.
        DockTabWidget* createTabWidget(QMainWindow* mainWindow, QDockWidget* dockWidget, QString name = QString());
        //! The prefix and a 16-character random number no dock widget below the main window is named.
        QString getUniqueDockWidgetName(const QString& prefix) const;
        //! Puts the dock widget back into its last tab container or floating window, else
        //! lets the main window place it.
        bool restoreDockWidget(QDockWidget* dockWidget);
        //! Docks second beside first; each gets half of first's former width (height).
        void splitDockWidget(QMainWindow* mainWindow, QDockWidget* first, QDockWidget* second, Qt::Orientation orientation);
        static int NumVisibleDockWidgets(QMainWindow* mainWindow);
        void QueueUpdateFloatingWindowTitle(QMainWindow* mainWindow);
        void UpdateTitleBars(QMainWindow* mainWindow);
        void AddTitleBarButtons(DockTabWidget* tabWidget, TitleBar* titleBar);
        void RemoveTitleBarButtons(DockTabWidget* tabWidget, TitleBar* titleBar = nullptr);
        bool IsFloatingDockWidget(QDockWidget* dockWidget) const;
        //! Removes a floating window without visible dock widgets and remembers its layout.
        void destroyIfUseless(QMainWindow* mainWindow);
        bool WidgetContainsPoint(QWidget* widget, const QPoint& globalPos) const;
        QPoint multiscreenMapFromGlobal(const QPoint& point) const;

        QString floatingWindowIdentifierPrefix() const { return m_floatingWindowIdentifierPrefix; }
        QString tabContainerIdentifierPrefix() const { return m_tabContainerIdentifierPrefix; }
        double dropZoneHoverOpacity() const { return m_dropZoneState.hoverOpacity(); }
        QColor dropZoneHoverColor() const { return m_dropZoneState.hoverColor(); }
        //! The drag writes the area under the cursor here on every move.
        FancyDockingDropZoneState& dropZoneState() { return m_dropZoneState; }
        FancyDockingGhostWidget* ghostWidget() const { return m_ghostWidget; }
        QList<FancyDockingDropZoneWidget*> activeDropZoneWidgets() const { return m_activeDropZoneWidgets; }

        //! Makes the widget the drop target: its zones, or a main window's strips, and the overlays.
        //! A null target clears zones and strips and leaves the overlays as they are.
        void setupDropZones(QWidget* target, const QPoint& globalPos);
        //! The 25-pixel strip along a main window's side for the target, in manager coordinates;
        //! null when the target offers none. area receives the strip's side.
        QRect getAbsoluteDropZone(QWidget* widget, Qt::DockWidgetArea& area, const QPoint& globalPos);
        //! The zone under the cursor; also records whether it is the absolute strip.
        Qt::DockWidgetArea dockAreaForPos(const QPoint& globalPos);
        //! Shows the overlays of the screens under the target (else under the cursor).
        void StartDropZone(QWidget* target, const QPoint& globalPos);
        void StopDropZone();
        void raiseDockWidgets();
        //! Starts the hover fade-in from transparent.
        void startDropZoneHoverFadeIn();
        //! Names of the live floating windows, most recently activated first.
        QStringList orderedFloatingDockWidgetNames() const { return m_orderedFloatingDockWidgetNames; }
        bool hasSavedFloatingWindowState(const QString& name) const { return m_floatingWindowStates.contains(name); }
        QCursor dragCursor() const { return m_dragCursor; }

        // ---- dragging (the event filter drives these from the mouse and keys)

        bool eventFilter(QObject* watched, QEvent* event) override;
        bool dockMousePressEvent(QDockWidget* dockWidget, QMouseEvent* event);
        bool dockMouseMoveEvent(QDockWidget* dockWidget, QMouseEvent* event);
        bool dockMouseReleaseEvent(QDockWidget* dockWidget, QMouseEvent* event);
        //! The position lies on the dock widget's title-bar widget.
        bool canDragDockWidget(QDockWidget* dockWidget, QPoint pos) const;
        //! Arms a drag of the dock widget (or of a tab's page, or of a floating window's first dock).
        void startDraggingWidget(QDockWidget* dockWidget, const QPoint& pressPos, int tabIndex = -1);
        int titleBarOffset(const QDockWidget* dockWidget) const;
        //! The drop target under the cursor: floating windows first, most recently activated
        //! first, then the main window's docks, then the main window itself.
        QWidget* dropWidgetUnderMouse(const QPoint& globalPos, QWidget* excluded);
        QWidget* dropTargetForWidget(QWidget* widget, const QPoint& globalPos, QWidget* excluded) const;
        //! Ends a drag: the dragged content goes back, overlays and ghost go away.
        void clearDraggingState();
        //! A floating window's title bar moves the window natively unless its one dock widget docks.
        void SetDragOrDockOnFloatingMainWindow(QMainWindow* floatingMainWindow);
        static QDockWidget* getTabWidgetContainer(QObject* object);
        bool IsDockWidgetBeingDragged(QDockWidget* dockWidget) const;
        bool ForceTabbedDocksEnabled() const;
        static void disableAutoSaveLayout(QDockWidget* dockWidget);
        static void enableAutoSaveLayout(QDockWidget* dockWidget);
        void RepaintFloatingIndicators();
        bool isDragging() const { return m_dropZoneState.dragging(); }
        int snappedSides() const { return m_dragState.snappedSides; }
        QRect floatingRect() const { return m_dragState.floatingRect; }

        // ---- dropping

        //! Docks the dock widget onto the target's area (queued to the next event-loop pass),
        //! or floats it at the ghost's place for Qt::NoDockWidgetArea.
        void dropDockWidget(QDockWidget* dockWidget, QWidget* onto, Qt::DockWidgetArea area);
        //! Tabs dropped with target (or its tab container); null when there is nothing to do.
        DockTabWidget* tabifyDockWidget(QDockWidget* target, QDockWidget* dropped, QMainWindow* mainWindow, WidgetGrab* grab = nullptr);
        static void setAbsoluteCornersForDockArea(QMainWindow* mainWindow, Qt::DockWidgetArea area);
        //! Floats the dock widget next to where it was (or where the placeholder is).
        void undockDockWidget(QDockWidget* dockWidget, QDockWidget* placeholder = nullptr);
        void makeDockWidgetFloating(QDockWidget* dockWidget, const QRect& geometry);

        // ---- layout state

        //! The marker every saved layout begins with.
        static constexpr qint32 LayoutStateMarker = 5005;
        //! The whole layout, floating windows and tab containers included, as bytes. Refreshes
        //! the remembered layouts of the floating windows it saves.
        QByteArray saveState();
        //! Rebuilds the layout from saveState's bytes. False, with nothing changed, for empty
        //! data, a wrong marker or a start that does not read; false also when a main window's
        //! own restore fails, and for a restore asked for while one is running. Damage later in
        //! the data leaves the affected parts empty.
        bool restoreState(const QByteArray& data);
        //! Whether any name is a tab container's or a dock widget's of the main window.
        bool AnyDockWidgetsExist(const QStringList& names) const;

        // ---- snapping of the ghost

        //! Snaps the ghost to floating windows, then screens, then the main window.
        void AdjustForSnapping(QRect& rect, QScreen* screen);
        bool AdjustForSnappingToFloatingWindow(QRect& rect, const QRect& other);
        bool AdjustForSnappingToScreenEdges(QRect& rect, QScreen* screen);
        void SetFloatingPixmapClipping(QWidget* dropTarget, Qt::DockWidgetArea area);
        //! The ghost of the previous move, which the edge alignment looks at.
        void setFloatingRect(const QRect& rect) { m_dragState.floatingRect = rect; }

    public Q_SLOTS:
        void updateFloatingPixmap();
        void onUndockDockWidget();

    private Q_SLOTS:
        void onTabIndexPressed(int index);
        void onUndockTab(int index);
        void onTabCountChanged(int count);
        void onCurrentTabIndexChanged(int index);
        void onTabWidgetInserted(QWidget* widget);
        void onTabBarDoubleClicked();
        void updateDockingGeometry();
        void handleScreenAdded(QScreen* screen);
        void handleScreenRemoved(QScreen* screen);
        void onDropZoneHoverFadeInUpdate();

    private:
        struct DragState
        {
            QPointer<QDockWidget> dockWidget;
            QPoint pressPos;
            WidgetGrab grab;
            QPointer<DockTabWidget> tabWidget;
            QPointer<QWidget> draggedContent;
            QPointer<QDockWidget> draggedDockWidget;
            QPointer<QDockWidget> floatingDockContainer;
            bool m_layoutUpdateInProgress = false;
            int snappedSides = 0;
            QPointer<QScreen> screen;
            QRect floatingRect;
        };

        bool filterMainWindowEvent(QEvent* event);
        bool filterDockWidgetEvent(QDockWidget* dockWidget, QEvent* event);
        void filterInnerMainWindowEvent(QMainWindow* window, QEvent* event);
        void closeFloatingWindow(QMainWindow* inner, QEvent* event);
        void dockNow(QDockWidget* dockWidget, QWidget* onto, Qt::DockWidgetArea area);
        QRect floatingGeometryForDrop(QDockWidget* dockWidget) const;

        //! The tab container that sent the signal, with its tab widget; null when either is missing.
        QDockWidget* senderContainer(DockTabWidget** tabWidget) const;

        DockMainWindow* m_mainWindow;
        QList<QScreen*> m_screens;
        //! Lent to the dragged dock widget while a drag runs, so it goes when that dock
        //! widget is destroyed mid-drag; made anew for the next drag.
        QPointer<QWidget> m_placeholderWidget;
        FancyDockingDropZoneState m_dropZoneState;
        QTimer* m_dropZoneHoverFadeInTimer;
        DragState m_dragState;
        QMap<QString, QString> m_floatingWindowByDockWidget;
        QMap<QString, QPair<QByteArray, QRect>> m_floatingWindowStates;
        QMap<QString, QString> m_tabContainerByDockWidget;
        QMap<QString, WidgetGrab> m_widgetGrabs;
        //! Counts the drops made; a queued docking step whose drop is no longer the last one made is dropped.
        quint64 m_dropCount = 0;
        FancyDockingGhostWidget* m_ghostWidget;
        QMap<QScreen*, FancyDockingDropZoneWidget*> m_dropZoneWidgets;
        QList<FancyDockingDropZoneWidget*> m_activeDropZoneWidgets;
        QStringList m_orderedFloatingDockWidgetNames;
        // Set while restoreState rebuilds the layout: a restore asked for from inside it (a host answering a dock's
        // visibility) would delete the windows the outer one is still filling, and is refused.
        bool m_restoringState = false;
        QString m_floatingWindowIdentifierPrefix;
        QString m_tabContainerIdentifierPrefix;
        QCursor m_dragCursor;
        //! Whether the override cursor on top is the one this drag put there.
        bool m_dragCursorPushed = false;
    };

    QDataStream& operator<<(QDataStream& out, const FancyDocking::TabContainerType& container);
    QDataStream& operator>>(QDataStream& in, FancyDocking::TabContainerType& container);
} // namespace VqQtComponents

Q_DECLARE_METATYPE(VqQtComponents::FancyDocking::TabContainerType)
