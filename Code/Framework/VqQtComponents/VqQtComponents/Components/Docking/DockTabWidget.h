#pragma once
// The tab widget of a dock tab container: every page is a dock widget whose
// own title bar is hidden while it is a tab and comes back when it leaves.
// Tab titles follow the pages' window titles; closing a styled page removes its
// tab, and a page may refuse closing, which keeps the container open. Presses on
// the empty part of the tab row report -1, which the docking manager turns into
// dragging the whole container.
//
// GUI thread only.

#include <VqQtComponents/Components/Widgets/TabWidget.h>

#include <QMap>
#include <QMetaObject>

class QDockWidget;

namespace VqQtComponents
{
    class DockTabBar;

    class DockTabWidget : public TabWidget
    {
        Q_OBJECT
    public:
        //! Pages that leave the tab widget return to the main window.
        DockTabWidget(QWidget* mainWindow, QWidget* parent = nullptr);
        ~DockTabWidget() override;

        //! -1 for null and for a dock that holds this tab widget.
        int addTab(QDockWidget* page);
        //! Only styled pages leave; others stay.
        void removeTab(int index);
        void removeTab(QDockWidget* page);
        //! Closes every page; false when one refuses or cannot close.
        bool closeTabs();
        void moveTab(int from, int to);
        void finishDrag();
        DockTabBar* dockTabBar() const { return m_tabBar; }

        static bool IsTabbed(QDockWidget* dockWidget);
        static DockTabWidget* ParentTabWidget(QDockWidget* dockWidget);

    Q_SIGNALS:
        void tabIndexPressed(int index);
        void tabCountChanged(int count);
        void tabWidgetInserted(QWidget* widget);
        void undockTab(int index);
        void tabBarDoubleClicked();

    protected Q_SLOTS:
        bool handleTabCloseRequested(int index);
        void handleTabAboutToClose();
        void handleTabIndexPressed(int index);

    protected:
        void mousePressEvent(QMouseEvent* event) override;
        void mouseReleaseEvent(QMouseEvent* event) override;
        void mouseDoubleClickEvent(QMouseEvent* event) override;
        void mouseMoveEvent(QMouseEvent* event) override;
        void closeEvent(QCloseEvent* event) override;
        void contextMenuEvent(QContextMenuEvent* event) override;
        void tabInserted(int index) override;
        void tabRemoved(int index) override;

    private:
        bool closeAllPages();
        bool inTabBarRow(const QPointF& position) const;

        DockTabBar* m_tabBar;
        QWidget* m_mainWindow;
        QMap<QDockWidget*, QMetaObject::Connection> m_titleChangedConnections;
    };
} // namespace VqQtComponents
