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

    private Q_SLOTS:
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

        //! The tab container that sent the signal, with its tab widget; null when either is missing.
        QDockWidget* senderContainer(DockTabWidget** tabWidget) const;

        DockMainWindow* m_mainWindow;
        QList<QScreen*> m_screens;
        QWidget* m_placeholderWidget;
        FancyDockingDropZoneState m_dropZoneState;
        QTimer* m_dropZoneHoverFadeInTimer;
        DragState m_dragState;
        QMap<QString, QString> m_floatingWindowByDockWidget;
        QMap<QString, QPair<QByteArray, QRect>> m_floatingWindowStates;
        QMap<QString, QString> m_tabContainerByDockWidget;
        QMap<QString, WidgetGrab> m_widgetGrabs;
        FancyDockingGhostWidget* m_ghostWidget;
        QMap<QScreen*, FancyDockingDropZoneWidget*> m_dropZoneWidgets;
        QList<FancyDockingDropZoneWidget*> m_activeDropZoneWidgets;
        QStringList m_orderedFloatingDockWidgetNames;
        QString m_floatingWindowIdentifierPrefix;
        QString m_tabContainerIdentifierPrefix;
        QCursor m_dragCursor;
    };

    QDataStream& operator<<(QDataStream& out, const FancyDocking::TabContainerType& container);
    QDataStream& operator>>(QDataStream& in, FancyDocking::TabContainerType& container);
} // namespace VqQtComponents

Q_DECLARE_METATYPE(VqQtComponents::FancyDocking::TabContainerType)
