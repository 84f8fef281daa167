/*
 * Turns clicks on the tabs' close buttons and context menu choices into the signals closeTab and
 * undockTab; the bar removes no tab itself and relies on its listener for that. The tab a menu was
 * opened on is kept in m_menuTabIndex, which the insert, remove and move handlers adjust so that
 * an entry chosen later still means the same tab. Each layout pass then decides which close button
 * shows and whether the backdrop of the scroll buttons is needed.
 */
#include <VqQtComponents/Components/Docking/DockTabBar.h>

#include <VqQtComponents/Components/Docking/DockBar.h>
#include <VqQtComponents/Components/Docking/DockBarButton.h>
#include <VqQtComponents/Components/Docking/DockMainWindow.h>
#include <VqQtComponents/Components/Docking/StyledDockWidget.h>
#include <VqQtComponents/Components/Docking/TitleBar.h>

#include <VqCore/Debug/Report.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleOptionTab>
#include <QToolButton>

namespace VqQtComponents
{
    DockTabBar::DockTabBar(QWidget* parent)
        : TabBar(parent)
        , m_scrollButtonBackground(new QWidget(this))
    {
        setFixedHeight(Height);
        setMovable(true);
        m_paintsLabels = true;

        // Close buttons end in the same signal as the menu entry, so a listener needs to handle
        // closeTab alone.
        connect(this, &QTabBar::tabCloseRequested, this, &DockTabBar::closeTab);
        connect(this, &QTabBar::currentChanged, this, &DockTabBar::currentIndexChanged);
        // The context menu's tab is followed while the menu is open, as tabs move.
        connect(this, &QTabBar::tabMoved, this, [this](int from, int to) {
            // Negative values stand for no tab, so there is nothing to follow.
            if (m_menuTabIndex < 0)
            {
                return;
            }
            if (from == m_menuTabIndex)
            {
                m_menuTabIndex = to;
            }
            else if (from < m_menuTabIndex && to >= m_menuTabIndex)
            {
                // The moved tab jumped from before the menu's tab to its place or beyond, which
                // shifts that tab down: with the menu on 2, a move from 0 to 3 leaves it on 1. The
                // branch below is the mirror case, where a move from 3 to 1 puts it on 3.
                --m_menuTabIndex;
            }
            else if (from > m_menuTabIndex && to <= m_menuTabIndex)
            {
                ++m_menuTabIndex;
            }
        });

        QPalette palette = m_scrollButtonBackground->palette();
        palette.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::black, Qt::SolidPattern));
        m_scrollButtonBackground->setPalette(palette);
        // A plain child widget does not paint its palette's window brush unless auto-fill is on.
        m_scrollButtonBackground->setAutoFillBackground(true);
        auto* opacity = new QGraphicsOpacityEffect(m_scrollButtonBackground);
        opacity->setOpacity(0.75);
        m_scrollButtonBackground->setGraphicsEffect(opacity);
        m_scrollButtonBackground->hide();

        const QString scrollLeft = QCoreApplication::translate("VqQtComponents::TabBar", "Scroll Left");
        // This search has to run before tabs exist: their close buttons are tool buttons and
        // become direct children too, so a later search would take one for the right scroll
        // button.
        for (QToolButton* button : findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        {
            if (button->accessibleName() == scrollLeft)
            {
                m_leftScrollButton = button;
            }
            else
            {
                m_rightScrollButton = button;
            }
        }
    }

    int DockTabBar::closeButtonOffsetForIndex(const QStyleOptionTab* option)
    {
        return (option->state & QStyle::State_Selected) ? 24 : 0;
    }

    void DockTabBar::setSingleTabFillsWidth(bool fills)
    {
        if (fills == m_singleTabFillsWidth)
        {
            return;
        }
        m_singleTabFillsWidth = fills;
        Q_EMIT singleTabFillsWidthChanged(fills);
    }

    QSize DockTabBar::sizeHint() const
    {
        // The count is checked because tabSizeHint(0) needs a tab to measure; with none or several
        // the flag changes nothing here.
        if (m_singleTabFillsWidth && count() == 1)
        {
            return tabSizeHint(0);
        }
        return QTabBar::sizeHint();
    }

    // Hides QTabBar::tabText, which is not virtual, so a call through a QTabBar pointer still gets
    // the full text.
    QString DockTabBar::tabText(int index) const
    {
        int width = 0;
        return DockBar::GetTabTitleElided(QTabBar::tabText(index), width);
    }

    void DockTabBar::finishDrag()
    {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // The handler is called directly, so event filters do not see this release and nothing is
        // queued.
        mouseReleaseEvent(&release);
    }

    void DockTabBar::currentIndexChanged(int)
    {
        // A new current tab need not change the bar's size, so the resize handling is run by hand,
        // without an event object.
        resizeEvent(nullptr);
    }

    void DockTabBar::closeTabGroup()
    {
        const QPointer<DockTabBar> self(this); // a closing page may take the tab bar with it
        const int tabs = count();
        for (int i = 0; i < tabs; ++i)
        {
            const int before = count();
            // Index 0 is asked each time because the remaining tabs move down as one closes.
            // Listeners must close at once, since the count is compared right after: if the second
            // of three tabs refuses, the count stays at 2 and the loop ends with two tabs left.
            Q_EMIT closeTab(0);
            // A first tab that is still there refused (its page kept itself open): asking it again would
            // ask its user again, so the group closes no further.
            if (!self || count() >= before)
            {
                return;
            }
        }
    }

    void DockTabBar::mousePressEvent(QMouseEvent* event)
    {
        if (event->button() == Qt::LeftButton)
        {
            TabBar::mousePressEvent(event);
            return;
        }
        event->ignore();
    }

    void DockTabBar::tabInserted(int index)
    {
        // A tab inserted at or before the menu's tab pushes it up by one.
        if (m_menuTabIndex >= 0 && index <= m_menuTabIndex)
        {
            ++m_menuTabIndex;
        }
        auto* button = new DockBarButton(DockBarButton::CloseButton, nullptr, false);
        const auto side = static_cast<QTabBar::ButtonPosition>(style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, this));
        // The button is made without a parent; setTabButton makes it a child of the bar.
        setTabButton(index, side, button);
        connect(button, &QToolButton::clicked, this, [this, button] {
            // The index is looked up from the button's position at click time, as the one given at
            // insertion goes stale once tabs move or close.
            const int at = tabAt(button->pos());
            if (at >= 0)
            {
                Q_EMIT tabCloseRequested(at);
            }
        });
    }

    void DockTabBar::tabRemoved(int index)
    {
        // Tabs may close while the context menu runs its event loop: its entries then act on the tab they name, or on
        // nothing once that one is gone, never on whichever tab took its place.
        if (index == m_menuTabIndex)
        {
            m_menuTabIndex = MenuTabGone;
        }
        else if (index < m_menuTabIndex)
        {
            // Removing tab 1 while the menu is on 3 leaves it on 2. The values -1 and MenuTabGone
            // match neither branch, since a removed index is never negative.
            --m_menuTabIndex;
        }
        TabBar::tabRemoved(index);
    }

    void DockTabBar::tabLayoutChange()
    {
        QTabBar::tabLayoutChange();
        const auto side = static_cast<QTabBar::ButtonPosition>(style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, this));
        for (int i = 0; i < count(); ++i)
        {
            // A tab has no button until tabInserted has set one, and a layout pass may come
            // earlier.
            if (QWidget* button = tabButton(i, side))
            {
                button->setVisible(i == currentIndex());
            }
        }
        if (m_leftScrollButton && m_leftScrollButton->isVisible())
        {
            QRect area = m_leftScrollButton->geometry();
            if (m_rightScrollButton)
            {
                area = area.united(m_rightScrollButton->geometry());
            }
            m_scrollButtonBackground->setGeometry(area);
            // Placed directly beneath the left scroll button, the backdrop covers the tabs without
            // covering that button.
            m_scrollButtonBackground->stackUnder(m_leftScrollButton);
            m_scrollButtonBackground->show();
        }
        else
        {
            m_scrollButtonBackground->hide();
        }
    }

    // Looks for the container two or three parents above the bar. Without one the group counts as
    // undockable; otherwise the container must sit directly in a DockMainWindow and not be the
    // single floating child there.
    bool DockTabBar::groupUndockable() const
    {
        if (!parentWidget())
        {
            return true;
        }
        QWidget* grandparent = parentWidget()->parentWidget();
        StyledDockWidget* container = qobject_cast<StyledDockWidget*>(grandparent);
        if (!container && grandparent)
        {
            container = qobject_cast<StyledDockWidget*>(grandparent->parentWidget());
        }
        if (!container)
        {
            return true;
        }
        return qobject_cast<DockMainWindow*>(container->parentWidget()) && !container->isSingleFloatingChild();
    }

    void DockTabBar::contextMenuEvent(QContextMenuEvent* event)
    {
        int index = tabAt(event->pos());
        if (index < 0)
        {
            // A click beside the tabs means the current tab, unless the bar shows window controls;
            // then -1 sends the event on to the floating window's title bar.
            index = m_isShowingWindowControls ? -1 : currentIndex();
        }
        m_menuTabIndex = index;

        // The menu is built once and reused, so its entries read m_menuTabIndex when triggered
        // instead of capturing an index.
        if (!m_contextMenu)
        {
            m_contextMenu = new QMenu(this);
            m_closeTabAction = m_contextMenu->addAction(QString());
            connect(m_closeTabAction, &QAction::triggered, this, [this] {
                if (m_menuTabIndex != MenuTabGone)
                {
                    Q_EMIT closeTab(m_menuTabIndex);
                }
            });
            m_closeTabGroupAction = m_contextMenu->addAction(tr("关闭标签组"));
            connect(m_closeTabGroupAction, &QAction::triggered, this, &DockTabBar::closeTabGroup);
            m_contextMenu->addSeparator();
            m_undockTabAction = m_contextMenu->addAction(QString());
            connect(m_undockTabAction, &QAction::triggered, this, [this] {
                if (m_menuTabIndex != MenuTabGone)
                {
                    Q_EMIT undockTab(m_menuTabIndex);
                }
            });
            m_undockTabGroupAction = m_contextMenu->addAction(tr("取消锁定标签组"));
            connect(m_undockTabGroupAction, &QAction::triggered, this, [this] { Q_EMIT undockTab(-1); });
        }
        // The full title is wanted here, not the elided one from this class's tabText.
        const QString name = index >= 0 ? QTabBar::tabText(index) : QString();
        m_closeTabAction->setText(tr("Close %1").arg(name));
        m_undockTabAction->setText(tr("取消锁定 %1").arg(name));

        if (index < 0)
        {
            // Beside the tabs of a floating window's bar, the window's own title bar answers.
            QWidget* parent = parentWidget();
            QWidget* grandparent = parent ? parent->parentWidget() : nullptr;
            QWidget* greatGrandparent = grandparent ? grandparent->parentWidget() : nullptr;
            // The floating window is expected as the fourth parent up, so the third must exist
            // before its parent is asked for.
            if (!greatGrandparent)
            {
                VQ_Warning("DockTabBar", false,
                           "Could not access the parent floating window to trigger its context menu - invalid floating window structure?");
                return;
            }
            auto* floating = qobject_cast<StyledDockWidget*>(greatGrandparent->parentWidget());
            if (floating && floating->customTitleBar())
            {
                QContextMenuEvent forwarded(QContextMenuEvent::Mouse, event->pos(), event->globalPos());
                QApplication::sendEvent(floating->customTitleBar(), &forwarded);
            }
            return;
        }

        const int tabs = count();
        // A lone tab can be undocked only if its group can, while one of several can always leave.
        // Two tabs in a group that is not undockable thus enable the single undock entry but not
        // the group one.
        const bool undockable = groupUndockable();
        m_closeTabGroupAction->setEnabled(tabs >= 2);
        m_undockTabGroupAction->setEnabled(tabs >= 2 && undockable);
        m_undockTabAction->setEnabled(tabs >= 2 || undockable);
        // Runs a nested event loop in which tabs, or the bar itself, may go away, so no member is
        // used after it.
        m_contextMenu->exec(event->globalPos());
    }
} // namespace VqQtComponents
