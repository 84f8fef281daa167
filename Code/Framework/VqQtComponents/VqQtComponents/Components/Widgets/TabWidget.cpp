#include <VqQtComponents/Components/Widgets/TabWidget.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Utilities/ButtonInClick.h>
#include <VqQtComponents/Components/Widgets/TabBar.h>
#include <VqQtComponents/Components/Widgets/TabWidgetActionToolBar.h>

#include <VqCore/Debug/Report.h>

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QSpacerItem>
#include <QToolButton>

namespace VqQtComponents
{
    int TabBarSettings::closeButtonRightPadding = -1;
    int TabBarSettings::closeButtonSize = -1;
    int TabBarSettings::closeButtonMinTabWidth = -1;
    int TabBarSettings::toolTipTabWidthThreshold = -1;
    int TabBarSettings::overflowSpacing = -1;

    namespace
    {
        const QString EmptyClass = QStringLiteral("Empty");
    } // namespace

    TabWidget::TabWidget(QWidget* parent)
        : QTabWidget(parent)
        , m_container(new TabWidgetActionToolBarContainer(this))
        , m_overflowMenu(new QMenu(this))
    {
        installTabBar(new TabBar(this));
        setAttribute(Qt::WA_StyledBackground);
        m_container->overflowButton()->hide();
        setCornerWidget(m_container, Qt::TopRightCorner);
        connect(m_container->overflowButton(), &QToolButton::clicked, this, &TabWidget::showOverflowMenu);
        connect(m_overflowMenu, &QMenu::aboutToShow, this, &TabWidget::populateMenu);
        connect(this, &QTabWidget::currentChanged, this, &TabWidget::resetOverflowMenu);
        Style::addClass(this, EmptyClass);
    }

    TabWidget::TabWidget(TabWidgetActionToolBar* actionToolBar, QWidget* parent)
        : TabWidget(parent)
    {
        setActionToolBar(actionToolBar);
    }

    TabWidget::~TabWidget()
    {
        ButtonInClick::releaseWithOwner(m_buttonInClick, this);
    }

    void TabWidget::installTabBar(TabBar* tabBar)
    {
        setTabBar(tabBar);
        tabBar->setHandleOverflow(m_showOverflowMenu);
        connect(tabBar, &TabBar::overflowingChanged, this, &TabWidget::setOverflowMenuVisible);
    }

    void TabWidget::setCustomTabBar(TabBar* tabBar)
    {
        // Qt deletes the bar it replaces: given the bar already in place, it would delete that and keep it.
        if (!tabBar || tabBar == this->tabBar())
        {
            return;
        }
        // The pages stay in the stack and are found by their position on the bar: a bar that brings tabs of its
        // own would name pages it does not have.
        if (tabBar->count() != 0)
        {
            VQ_Warning("TabWidget", false, "A tab bar that already holds tabs cannot be installed");
            return;
        }
        // The tabs already made move onto the new bar, or its empty count would hide their pages and the next tab
        // added would take the first one's place in the stack.
        QTabBar* const previous = this->tabBar();
        for (int i = 0; i < previous->count(); ++i)
        {
            const int at = tabBar->addTab(previous->tabIcon(i), previous->tabText(i));
            tabBar->setTabToolTip(at, previous->tabToolTip(i));
            tabBar->setTabWhatsThis(at, previous->tabWhatsThis(i));
            tabBar->setTabData(at, previous->tabData(i));
            tabBar->setTabEnabled(at, previous->isTabEnabled(i));
            tabBar->setTabVisible(at, previous->isTabVisible(i));
        }
        // Set before the bar is wired, so the stack, which shows that page already, hears nothing.
        tabBar->setCurrentIndex(previous->currentIndex());
        installTabBar(tabBar);
    }

    void TabWidget::setActionToolBar(TabWidgetActionToolBar* actionToolBar)
    {
        m_container->setActionToolBar(actionToolBar);
    }

    TabWidgetActionToolBar* TabWidget::actionToolBar() const
    {
        return m_container->actionToolBar();
    }

    void TabWidget::setActionToolBarVisible(bool visible)
    {
        m_container->setActionToolBarVisible(visible);
    }

    bool TabWidget::isActionToolBarVisible() const
    {
        return m_container->isActionToolBarVisible();
    }

    void TabWidget::setOverflowButtonSpacing(bool enable)
    {
        m_overflowSpacing = enable;
    }

    TabWidgetActionToolBarContainer* TabWidget::actionToolBarContainer() const
    {
        return m_container;
    }

    QMenu* TabWidget::overflowMenu() const
    {
        return m_overflowMenu;
    }

    void TabWidget::resizeEvent(QResizeEvent* event)
    {
        if (auto* bar = qobject_cast<TabBar*>(tabBar()))
        {
            bar->resetOverflow();
        }
        QTabWidget::resizeEvent(event);
    }

    void TabWidget::tabInserted(int index)
    {
        m_overflowMenuDirty = true;
        if (count() == 1)
        {
            Style::removeClass(this, EmptyClass);
        }
        QTabWidget::tabInserted(index);
    }

    void TabWidget::tabRemoved(int index)
    {
        m_overflowMenuDirty = true;
        if (count() == 0)
        {
            Style::addClass(this, EmptyClass);
        }
        QTabWidget::tabRemoved(index);
    }

    void TabWidget::showOverflowMenu()
    {
        // The menu runs its own event loop, where the window may close and take this widget along: the button
        // that opened it is still in its click then, and must outlive it.
        QToolButton* button = m_container->overflowButton();
        ButtonInClick::run(m_buttonInClick, button, this,
            [this, button] { m_overflowMenu->exec(button->mapToGlobal(button->rect().bottomLeft())); });
    }

    void TabWidget::populateMenu()
    {
        // A rename or a move that leaves the current tab where it is changes no count and no
        // current index: the entries are compared with the tabs as well.
        if (!m_overflowMenuDirty && overflowMenuListsTheTabs())
        {
            return;
        }
        m_overflowMenuDirty = false;
        m_overflowMenu->clear();
        for (int i = 0; i < count(); ++i)
        {
            QAction* action = m_overflowMenu->addAction(tabText(i));
            action->setCheckable(true);
            action->setChecked(i == currentIndex());
            // A disabled or hidden tab cannot be clicked open, nor opened from here.
            action->setEnabled(isTabEnabled(i));
            action->setVisible(isTabVisible(i));
            // Tabs may close or move while the menu runs its event loop: the entry selects the page it names,
            // wherever that is by then, and nothing once it is gone.
            connect(action, &QAction::triggered, this, [this, page = QPointer<QWidget>(widget(i))] {
                const int at = page ? indexOf(page) : -1;
                if (at >= 0 && isTabEnabled(at) && isTabVisible(at))
                {
                    setCurrentIndex(at);
                }
            });
        }
    }

    bool TabWidget::overflowMenuListsTheTabs() const
    {
        const QList<QAction*> entries = m_overflowMenu->actions();
        if (entries.size() != count())
        {
            return false;
        }
        for (int i = 0; i < count(); ++i)
        {
            if (entries.at(i)->text() != tabText(i) || entries.at(i)->isEnabled() != isTabEnabled(i) ||
                entries.at(i)->isVisible() != isTabVisible(i))
            {
                return false;
            }
        }
        return true;
    }

    void TabWidget::resetOverflowMenu()
    {
        m_overflowMenuDirty = true;
    }

    void TabWidget::setOverflowMenuVisible(bool overflowing)
    {
        m_container->overflowButton()->setVisible(m_showOverflowMenu && overflowing);
        const bool spaced = m_showOverflowMenu && m_overflowSpacing && overflowing;
        m_container->overflowSpacer()->changeSize(spaced ? TabBarSettings::overflowSpacing : 0, 0, QSizePolicy::Fixed,
                                                  QSizePolicy::Fixed);
        m_container->layout()->invalidate();
    }

    void TabWidget::applySecondaryStyle(TabWidget* tabWidget, bool bordered)
    {
        const QString secondary = QStringLiteral("Secondary");
        const QString border = QStringLiteral("Bordered");
        Style::addClass(tabWidget, secondary);
        Style::addClass(tabWidget->tabBar(), secondary);
        if (bordered)
        {
            Style::addClass(tabWidget, border);
            Style::addClass(tabWidget->tabBar(), border);
        }
        if (TabWidgetActionToolBar* toolBar = tabWidget->actionToolBar())
        {
            Style::addClass(toolBar, secondary);
        }
    }

    TabWidget::Config TabWidget::defaultConfig()
    {
        return Config{ QPixmap(), 3, 30, 16, 40, 4, 32, 96, true, 24 };
    }

    TabWidget::Config TabWidget::loadConfig(QSettings& settings)
    {
        Config config = defaultConfig();
        readConfigValue(settings, QStringLiteral("TearIcon"), config.tearIcon);
        readConfigValue(settings, QStringLiteral("TearIconLeftPadding"), config.tearIconLeftPadding);
        readConfigValue(settings, QStringLiteral("TabHeight"), config.tabHeight);
        readConfigValue(settings, QStringLiteral("CloseButtonSize"), config.closeButtonSize);
        readConfigValue(settings, QStringLiteral("TextRightPadding"), config.textRightPadding);
        readConfigValue(settings, QStringLiteral("CloseButtonRightPadding"), config.closeButtonRightPadding);
        readConfigValue(settings, QStringLiteral("CloseButtonMinTabWidth"), config.closeButtonMinTabWidth);
        readConfigValue(settings, QStringLiteral("ToolTipTabWidthThreshold"), config.toolTipTabWidthThreshold);
        readConfigValue(settings, QStringLiteral("ShowOverflowMenu"), config.showOverflowMenu);
        readConfigValue(settings, QStringLiteral("OverflowSpacing"), config.overflowSpacing);

        TabBarSettings::closeButtonRightPadding = config.closeButtonRightPadding;
        TabBarSettings::closeButtonSize = config.closeButtonSize;
        TabBarSettings::closeButtonMinTabWidth = config.closeButtonMinTabWidth;
        TabBarSettings::toolTipTabWidthThreshold = config.toolTipTabWidthThreshold;
        TabBarSettings::overflowSpacing = config.overflowSpacing;
        return config;
    }

    bool TabWidget::polish(QStyle* style, QWidget* widget, const Config& config)
    {
        auto* tabWidget = qobject_cast<TabWidget*>(widget);
        if (!tabWidget)
        {
            return false;
        }
        Style::repolishOnSettingsChange(style, widget);
        tabWidget->m_showOverflowMenu = config.showOverflowMenu;
        if (auto* bar = qobject_cast<TabBar*>(tabWidget->tabBar()))
        {
            bar->setHandleOverflow(config.showOverflowMenu);
        }
        return true;
    }

    bool TabWidget::unpolish(QStyle*, QWidget* widget, const Config&)
    {
        auto* tabWidget = qobject_cast<TabWidget*>(widget);
        if (!tabWidget)
        {
            return false;
        }
        tabWidget->m_showOverflowMenu = false;
        if (auto* bar = qobject_cast<TabBar*>(tabWidget->tabBar()))
        {
            bar->setHandleOverflow(false);
        }
        return true;
    }
} // namespace VqQtComponents
