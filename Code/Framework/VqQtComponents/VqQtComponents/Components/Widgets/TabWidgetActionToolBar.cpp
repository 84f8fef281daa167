#include <VqQtComponents/Components/Widgets/TabWidgetActionToolBar.h>

#include <VqQtComponents/Components/Style.h>

#include <QAction>
#include <QActionEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QSpacerItem>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

namespace VqQtComponents
{
    namespace
    {
        void applyMenu(QToolButton* button, QAction* action)
        {
            QMenu* menu = action->menu();
            button->setAutoRaise(menu != nullptr);
            button->setPopupMode(menu ? QToolButton::InstantPopup : QToolButton::DelayedPopup);
            button->setMenu(menu);
        }
    } // namespace

    TabWidgetActionToolBar::TabWidgetActionToolBar(QWidget* parent)
        : QWidget(parent)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        setAttribute(Qt::WA_StyledBackground);
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }

    TabWidgetActionToolBar::~TabWidgetActionToolBar()
    {
        // The button's own release handling goes on after its click returns: deleted with the bar, it would
        // run on freed memory.
        for (const QPointer<QToolButton>& button : qAsConst(m_clicking))
        {
            if (button && button->parentWidget() == this)
            {
                removeWidgetFromLayout(button);
            }
        }
    }

    void TabWidgetActionToolBar::removeWidgetFromLayout(QWidget* widget)
    {
        if (layout()->indexOf(widget) >= 0)
        {
            // Deferred: the widget may be the button whose click is running, an action that removes itself.
            // Out of the bar at once all the same, so that nothing finds it there meanwhile.
            layout()->removeWidget(widget);
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
    }

    QList<QToolButton*> TabWidgetActionToolBar::buttons() const
    {
        QList<QToolButton*> buttons;
        for (int i = 0; i < layout()->count(); ++i)
        {
            if (auto* button = qobject_cast<QToolButton*>(layout()->itemAt(i)->widget()))
            {
                buttons.append(button);
            }
        }
        return buttons;
    }

    bool TabWidgetActionToolBar::eventFilter(QObject* watched, QEvent* event)
    {
        switch (event->type())
        {
        case QEvent::ActionAdded:
        {
            QAction* action = static_cast<QActionEvent*>(event)->action();
            auto* button = new QToolButton(this);
            button->setIcon(action->icon());
            button->setToolTip(action->text());
            if (!action->objectName().isEmpty())
            {
                button->setObjectName(action->objectName());
            }
            applyMenu(button, action);
            button->setAttribute(Qt::WA_StyledBackground);
            // A command the editor switched off or hid must not run from here: activate() does not ask.
            button->setEnabled(action->isEnabled());
            button->setVisible(action->isVisible());
            layout()->addWidget(button);
            connect(button, &QToolButton::clicked, action,
                [this, button, action]
                {
                    // Triggered at once; whatever the action deletes, the bar is asked nothing after it is gone.
                    const QPointer<TabWidgetActionToolBar> bar(this);
                    m_clicking.append(button);
                    action->activate(QAction::Trigger);
                    if (bar)
                    {
                        m_clicking.removeLast();
                    }
                });
            m_buttons.insert(action, button);
            Q_EMIT actionsChanged();
            return true;
        }
        case QEvent::ActionChanged:
        {
            QAction* action = static_cast<QActionEvent*>(event)->action();
            if (QToolButton* button = m_buttons.value(action))
            {
                button->setIcon(action->icon());
                button->setText(action->text());
                // The button shows only its icon: the tool tip is where it names its command.
                button->setToolTip(action->text());
                button->setEnabled(action->isEnabled());
                button->setVisible(action->isVisible());
                // A menu given or taken later: the button opens it, or runs the action again. Its menu
                // is reached through the action itself, so the button cannot tell a taken menu alone.
                applyMenu(button, action);
            }
            return true;
        }
        case QEvent::ActionRemoved:
        {
            QAction* action = static_cast<QActionEvent*>(event)->action();
            if (QToolButton* button = m_buttons.value(action))
            {
                removeWidgetFromLayout(button);
            }
            m_buttons.remove(action);
            Q_EMIT actionsChanged();
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

    TabWidgetActionToolBarContainer::TabWidgetActionToolBarContainer(QWidget* parent)
        : QFrame(parent)
        , m_overflowButton(new QToolButton(this))
        , m_overflowSpacer(new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed))
    {
        Style::initializeResources();
        m_overflowButton->setObjectName(QStringLiteral("tabWidgetOverflowButton"));
        m_overflowButton->setPopupMode(QToolButton::InstantPopup);
        m_overflowButton->setAutoRaise(true);
        m_overflowButton->setIcon(QIcon(QStringLiteral(":/stylesheet/img/UI20/dropdown-button-arrow.svg")));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_overflowButton);
        layout->addSpacerItem(m_overflowSpacer);
    }

    QToolButton* TabWidgetActionToolBarContainer::overflowButton() const { return m_overflowButton; }
    QSpacerItem* TabWidgetActionToolBarContainer::overflowSpacer() const { return m_overflowSpacer; }
    TabWidgetActionToolBar* TabWidgetActionToolBarContainer::actionToolBar() const { return m_actionToolBar; }

    void TabWidgetActionToolBarContainer::setActionToolBar(TabWidgetActionToolBar* actionToolBar)
    {
        if (!actionToolBar || actionToolBar == m_actionToolBar)
        {
            return;
        }
        QWidget* tabWidget = parentWidget();
        if (m_actionToolBar)
        {
            if (tabWidget)
            {
                tabWidget->removeEventFilter(m_actionToolBar);
            }
            m_actionToolBar->hide();
            layout()->removeWidget(m_actionToolBar);
            m_actionToolBar->setParent(nullptr);
            delete m_actionToolBar.data();
        }
        m_actionToolBar = actionToolBar;
        if (tabWidget)
        {
            tabWidget->installEventFilter(m_actionToolBar);
            // The bar hears of actions as they come: those the tab widget already has (added before the bar was
            // shown, or while another bar stood here) get their buttons now.
            for (QAction* action : tabWidget->actions())
            {
                QActionEvent added(QEvent::ActionAdded, action);
                m_actionToolBar->eventFilter(tabWidget, &added);
            }
        }
        layout()->addWidget(m_actionToolBar);
        m_actionToolBar->show();
        fixTabOrder();
        connect(m_actionToolBar, &TabWidgetActionToolBar::actionsChanged, this, &TabWidgetActionToolBarContainer::fixTabOrder);
    }

    void TabWidgetActionToolBarContainer::setActionToolBarVisible(bool visible)
    {
        if (!m_actionToolBar)
        {
            if (!visible)
            {
                return;
            }
            setActionToolBar(new TabWidgetActionToolBar(this));
            m_actionToolBar->show();
            return;
        }
        if (m_actionToolBar->isVisibleTo(this) != visible)
        {
            m_actionToolBar->setVisible(visible);
        }
    }

    bool TabWidgetActionToolBarContainer::isActionToolBarVisible() const
    {
        return m_actionToolBar && m_actionToolBar->isVisibleTo(const_cast<TabWidgetActionToolBarContainer*>(this));
    }

    void TabWidgetActionToolBarContainer::fixTabOrder()
    {
        auto* tabWidget = qobject_cast<QTabWidget*>(parentWidget());
        if (!tabWidget || !m_actionToolBar)
        {
            return;
        }
        QWidget* previous = tabWidget->tabBar();
        for (QToolButton* button : m_actionToolBar->buttons())
        {
            QWidget::setTabOrder(previous, button);
            previous = button;
        }
    }
} // namespace VqQtComponents
