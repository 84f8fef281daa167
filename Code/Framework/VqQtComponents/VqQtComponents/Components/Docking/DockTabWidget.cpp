#include <VqQtComponents/Components/Docking/DockTabWidget.h>

#include <VqQtComponents/Components/Docking/DockTabBar.h>
#include <VqQtComponents/Components/Docking/StyledDockWidget.h>
#include <VqQtComponents/Components/Utilities/MarkedText.h>

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QStackedWidget>

#include <cmath>

namespace VqQtComponents
{
    namespace
    {
        //! Tab widgets whose page is leaving through removeTab: the page stack and its layout are still inside their
        //! removal then, and a listener told of the new count there may delete the tab widget under them. The count is
        //! told once the removal is over instead. Only the GUI thread touches it.
        QSet<const DockTabWidget*>& RemovingTabs()
        {
            static QSet<const DockTabWidget*> removing;
            return removing;
        }
    } // namespace

    DockTabWidget::DockTabWidget(QWidget* mainWindow, QWidget* parent)
        : TabWidget(parent)
        , m_tabBar(new DockTabBar)
        , m_mainWindow(mainWindow)
    {
        setCustomTabBar(m_tabBar);
        connect(m_tabBar, &QTabBar::tabBarClicked, this, &DockTabWidget::handleTabIndexPressed);
        connect(m_tabBar, &DockTabBar::closeTab, this, &DockTabWidget::handleTabCloseRequested);
        connect(m_tabBar, &DockTabBar::undockTab, this, &DockTabWidget::undockTab);
        setOverflowButtonSpacing(true);
    }

    DockTabWidget::~DockTabWidget()
    {
        for (const QMetaObject::Connection& connection : m_titleChangedConnections)
        {
            disconnect(connection);
        }
    }

    int DockTabWidget::addTab(QDockWidget* page)
    {
        if (!page)
        {
            return -1;
        }
        // A dock that holds this tab widget, across window boundaries too (a floating window's container), would
        // become a page inside itself and close the widget tree into a loop.
        for (const QWidget* holder = this; holder; holder = holder->parentWidget())
        {
            if (holder == page)
            {
                return -1;
            }
        }
        // The page is given a title bar of its own again when it leaves; the one replaced here would stay
        // behind, hidden, its timer running, one more at every turn through a tab group.
        QWidget* replaced = page->titleBarWidget();
        page->setTitleBarWidget(new QWidget);
        if (replaced)
        {
            replaced->deleteLater();
        }
        // A listener told of the new tab may destroy this tab widget (the page goes with it) or the page: neither is
        // touched then, and there is no tab to report.
        const QPointer<DockTabWidget> self(this);
        const QPointer<QDockWidget> added(page);
        // A window title is text: a '&' in it must not mark the tab's mnemonic.
        const int index = TabWidget::addTab(page, EscapeMnemonics(page->windowTitle()));
        if (!self || !added)
        {
            return -1;
        }
        if (auto* styled = qobject_cast<StyledDockWidget*>(page))
        {
            connect(styled, &StyledDockWidget::aboutToClose, this, &DockTabWidget::handleTabAboutToClose, Qt::UniqueConnection);
        }
        disconnect(m_titleChangedConnections.value(page));
        m_titleChangedConnections[page] = connect(page, &QWidget::windowTitleChanged, this, [this, page](const QString& title) {
            const int at = indexOf(page);
            if (at != -1)
            {
                setTabText(at, EscapeMnemonics(title));
            }
        });
        return index;
    }

    void DockTabWidget::removeTab(int index)
    {
        auto* page = qobject_cast<StyledDockWidget*>(widget(index));
        if (!page)
        {
            return;
        }
        if (m_titleChangedConnections.contains(page))
        {
            disconnect(m_titleChangedConnections.value(page));
            m_titleChangedConnections.remove(page);
        }
        disconnect(page, &StyledDockWidget::aboutToClose, this, &DockTabWidget::handleTabAboutToClose);
        page->createCustomTitleBar();
        // Leaving the page stack removes the tab.
        const QPointer<DockTabWidget> self(this);
        RemovingTabs().insert(this);
        page->setParent(m_mainWindow);
        RemovingTabs().remove(this);
        // A listener of the stack's own signals may have deleted this tab widget already. Telling the count is the
        // last thing done here: a listener of it may delete this tab widget too.
        if (self)
        {
            Q_EMIT tabCountChanged(count());
        }
    }

    void DockTabWidget::removeTab(QDockWidget* page)
    {
        const int index = indexOf(page);
        if (index != -1)
        {
            removeTab(index);
        }
    }

    bool DockTabWidget::closeAllPages()
    {
        // A page's close may destroy this tab widget, its other pages with it (the page's content asked, or a
        // listener told): nothing of the group is left open then, and nothing of it is touched again.
        const QPointer<DockTabWidget> self(this);
        const int tabs = count();
        for (int i = 0; i < tabs; ++i)
        {
            auto* page = qobject_cast<StyledDockWidget*>(widget(0));
            if (!page)
            {
                return false;
            }
            const bool closed = page->close();
            if (!self)
            {
                return true;
            }
            if (!closed)
            {
                return false;
            }
        }
        return true;
    }

    bool DockTabWidget::closeTabs()
    {
        return count() == 0 || closeAllPages();
    }

    void DockTabWidget::moveTab(int from, int to)
    {
        m_tabBar->moveTab(from, to);
    }

    void DockTabWidget::finishDrag()
    {
        m_tabBar->finishDrag();
    }

    bool DockTabWidget::IsTabbed(QDockWidget* dockWidget)
    {
        return ParentTabWidget(dockWidget) != nullptr;
    }

    DockTabWidget* DockTabWidget::ParentTabWidget(QDockWidget* dockWidget)
    {
        if (!dockWidget)
        {
            return nullptr;
        }
        auto* stack = qobject_cast<QStackedWidget*>(dockWidget->parentWidget());
        return stack ? qobject_cast<DockTabWidget*>(stack->parentWidget()) : nullptr;
    }

    bool DockTabWidget::handleTabCloseRequested(int index)
    {
        auto* page = qobject_cast<StyledDockWidget*>(widget(index));
        return page && page->close();
    }

    void DockTabWidget::handleTabAboutToClose()
    {
        auto* page = qobject_cast<StyledDockWidget*>(sender());
        if (page && indexOf(page) != -1)
        {
            removeTab(page);
        }
    }

    void DockTabWidget::handleTabIndexPressed(int index)
    {
        if (auto* page = qobject_cast<QDockWidget*>(widget(index)))
        {
            page->setFocus(Qt::OtherFocusReason);
        }
        Q_EMIT tabIndexPressed(index);
    }

    bool DockTabWidget::inTabBarRow(const QPointF& position) const
    {
        return std::lround(position.y()) <= m_tabBar->height();
    }

    void DockTabWidget::mousePressEvent(QMouseEvent* event)
    {
        if (event->button() == Qt::LeftButton && inTabBarRow(event->localPos()))
        {
            Q_EMIT tabIndexPressed(-1);
            return;
        }
        QWidget::mousePressEvent(event);
    }

    void DockTabWidget::mouseDoubleClickEvent(QMouseEvent* event)
    {
        if (event->button() == Qt::LeftButton && inTabBarRow(event->localPos()))
        {
            Q_EMIT tabBarDoubleClicked();
            return;
        }
        QWidget::mouseDoubleClickEvent(event);
    }

    void DockTabWidget::mouseMoveEvent(QMouseEvent* event)
    {
        QApplication::sendEvent(m_tabBar, event);
    }

    void DockTabWidget::mouseReleaseEvent(QMouseEvent* event)
    {
        QApplication::sendEvent(m_tabBar, event);
    }

    void DockTabWidget::contextMenuEvent(QContextMenuEvent* event)
    {
        if (event->pos().y() <= m_tabBar->height())
        {
            QApplication::sendEvent(m_tabBar, event);
        }
    }

    void DockTabWidget::closeEvent(QCloseEvent* event)
    {
        const QPointer<DockTabWidget> self(this);
        if (count() == 0 || closeAllPages())
        {
            if (self)
            {
                QWidget::closeEvent(event);
            }
            return;
        }
        event->ignore();
    }

    void DockTabWidget::tabInserted(int index)
    {
        TabWidget::tabInserted(index);
        Q_EMIT tabWidgetInserted(widget(index));
    }

    void DockTabWidget::tabRemoved(int index)
    {
        TabWidget::tabRemoved(index);
        if (!RemovingTabs().contains(this))
        {
            Q_EMIT tabCountChanged(count());
        }
    }
} // namespace VqQtComponents
