/*
 * Groups dock widgets into floating windows and tab containers around one main window and puts
 * them back where they last were. The pieces are linked by object name: inserting a tab and
 * dissolving a floating window each record names in maps, which restoreDockWidget() later reads to
 * choose between tab container, floating window and main window. Signals of the tab widgets arrive
 * in slots that find their container through sender(), and a container that loses its last tab
 * leads on to destroyIfUseless() for the window around it. The object itself is a transparent
 * overlay spanning the screens, and its coordinates serve as the common system for hit tests.
 */
#include <VqQtComponents/Components/Docking/FancyDocking.h>
#include <VqQtComponents/Components/Docking/BoundedStreamReads.h>

#include <VqQtComponents/Components/Docking/DockChildren.h>
#include <VqQtComponents/Components/Docking/DockMainWindow.h>
#include <VqQtComponents/Components/Docking/DockTabBar.h>
#include <VqQtComponents/Components/Docking/DockTabWidget.h>
#include <VqQtComponents/Components/Docking/FancyDockingGhostWidget.h>
#include <VqQtComponents/Components/Docking/StyledDockWidget.h>
#include <VqQtComponents/Components/Docking/TitleBar.h>
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Utilities/WindowUtilities.h>

#include <VqCore/Debug/Report.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QIcon>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdlib>

namespace VqQtComponents
{
    namespace
    {
        // Added on every 20 ms timer tick: from 0 to MaxHoverOpacity (0.4) takes about five ticks,
        // roughly a tenth of a second.
        constexpr double HoverOpacityStep = 0.08;


        QList<DockTabWidget*> directTabWidgets(QDockWidget* dock)
        {
            return dock->findChildren<DockTabWidget*>(QString(), Qt::FindDirectChildrenOnly);
        }

        // The static initializer runs its body once per process, however many managers are
        // constructed. The stream operators let a QVariant holding this type be written to and
        // read from a QDataStream.
        void registerTabContainerType()
        {
            static const bool registered = [] {
                qRegisterMetaType<FancyDocking::TabContainerType>("VqQtComponents::FancyDocking::TabContainerType");
                qRegisterMetaType<FancyDocking::TabContainerType>("FancyDocking::TabContainerType");
                qRegisterMetaTypeStreamOperators<FancyDocking::TabContainerType>("FancyDocking::TabContainerType");
                return true;
            }();
            (void)registered;
        }
    } // namespace

    // The order and the fixed 32-bit index are the stored format: operator>> must read name, tab
    // names and index in the same way, or layouts saved earlier no longer load.
    QDataStream& operator<<(QDataStream& out, const FancyDocking::TabContainerType& container)
    {
        return out << container.floatingDockName << container.tabNames << qint32(container.currentIndex);
    }

    QDataStream& operator>>(QDataStream& in, FancyDocking::TabContainerType& container)
    {
        qint32 currentIndex = 0;
        in >> container.floatingDockName;
        Internal::ReadStringList(in, container.tabNames);
        in >> currentIndex;
        container.currentIndex = currentIndex;
        return in;
    }

    // The main window is the parent, so the manager is destroyed with it at the latest. The
    // tool-tip and frameless flags make it a window of its own rather than a child clipped to the
    // main window.
    FancyDocking::FancyDocking(DockMainWindow* mainWindow, const char* identifierPrefix)
        : QWidget(mainWindow, Qt::ToolTip | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint)
        , m_mainWindow(mainWindow)
        , m_placeholderWidget(new QWidget(this))
        , m_dropZoneHoverFadeInTimer(new QTimer(this))
        , m_ghostWidget(new FancyDockingGhostWidget(mainWindow))
    {
        const QString prefix = QString::fromLatin1(identifierPrefix);
        // For the prefix "main" these are "_main_" and "_maintabcontainer_". They differ at the
        // character after "main", so a tab container's name does not pass the prefix test for
        // floating windows.
        m_floatingWindowIdentifierPrefix = QStringLiteral("_%1_").arg(prefix);
        m_tabContainerIdentifierPrefix = QStringLiteral("_%1tabcontainer_").arg(prefix);
        m_dropZoneState.setHoverColor(Style::dropZoneColorOnHover());

        registerTabContainerType();

        // The filter brings the main window's events to eventFilter(), including the mouse and
        // keyboard input it grabs when a tab is pressed.
        m_mainWindow->installEventFilter(this);
        m_mainWindow->SetFancyDockingOwner(this);

        setAutoFillBackground(false);
        // The overlay lies across the whole desktop, so mouse events must pass through it to the
        // windows beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
        m_placeholderWidget->hide();

        // Covers the screens present now; those plugged in later get the same connection in
        // handleScreenAdded().
        updateDockingGeometry();
        for (QScreen* screen : QGuiApplication::screens())
        {
            connect(screen, &QScreen::geometryChanged, this, &FancyDocking::updateDockingGeometry);
        }
        connect(qApp, &QGuiApplication::screenAdded, this, &FancyDocking::handleScreenAdded);
        connect(qApp, &QGuiApplication::screenRemoved, this, &FancyDocking::handleScreenRemoved);

        connect(m_dropZoneHoverFadeInTimer, &QTimer::timeout, this, &FancyDocking::onDropZoneHoverFadeInUpdate);
        m_dropZoneHoverFadeInTimer->setInterval(20);

        Style::initializeResources();
        m_dragCursor = QCursor(QIcon(QStringLiteral(":/Cursors/Grabbing.svg")).pixmap(16, 16), 5, 2);
    }

    FancyDocking::~FancyDocking()
    {
        // Gone with its main window in the middle of a drag: the drag's cursor must not stay for good.
        if (m_dragCursorPushed)
        {
            QApplication::restoreOverrideCursor();
        }
        qDeleteAll(m_dropZoneWidgets);
        // Created with the main window as its argument and not with this object, so the deletion
        // of this object's children does not reach it.
        delete m_ghostWidget;
    }

    // ---- screens and overlay

    void FancyDocking::updateDockingGeometry()
    {
        // Starts null, and uniting a null rectangle with another gives the other. Screens at (0,0)
        // and (1920,0), each 1920x1080, give one overlay of 3840x1080; a screen left of the
        // primary one makes the origin negative.
        QRect total;
        for (QScreen* screen : QGuiApplication::screens())
        {
            total = total.united(screen->geometry());
        }
        setGeometry(total);
        m_screens = QGuiApplication::screens();
    }

    void FancyDocking::handleScreenAdded(QScreen* screen)
    {
        connect(screen, &QScreen::geometryChanged, this, &FancyDocking::updateDockingGeometry);
        updateDockingGeometry();
    }

    void FancyDocking::handleScreenRemoved(QScreen* screen)
    {
        disconnect(screen, &QScreen::geometryChanged, this, &FancyDocking::updateDockingGeometry);
        updateDockingGeometry();
    }

    void FancyDocking::startDropZoneHoverFadeIn()
    {
        m_dropZoneState.setHoverOpacity(0.0);
        m_dropZoneHoverFadeInTimer->start();
    }

    void FancyDocking::onDropZoneHoverFadeInUpdate()
    {
        // The last step is clamped, so the opacity ends exactly at MaxHoverOpacity whatever
        // rounding the additions brought, and the timer stops there.
        const double next = m_dropZoneState.hoverOpacity() + HoverOpacityStep;
        if (next >= MaxHoverOpacity)
        {
            m_dropZoneState.setHoverOpacity(MaxHoverOpacity);
            m_dropZoneHoverFadeInTimer->stop();
        }
        else
        {
            m_dropZoneState.setHoverOpacity(next);
        }
    }

    // Both the rectangle and the point are brought into the overlay's coordinates before they are
    // compared. Visibility plays no part: a hidden widget still contains the points of its
    // rectangle.
    bool FancyDocking::WidgetContainsPoint(QWidget* widget, const QPoint& globalPos) const
    {
        if (!widget)
        {
            return false;
        }
        const QRect rect(mapFromGlobal(widget->mapToGlobal(QPoint(0, 0))), widget->size());
        return rect.contains(mapFromGlobal(globalPos));
    }

    // The overlay's origin is the top left of all screens together, not of the primary one: with a
    // screen at x = -1920 and tops aligned, global (0,0) becomes (1920,0).
    QPoint FancyDocking::multiscreenMapFromGlobal(const QPoint& point) const
    {
        return mapFromGlobal(point);
    }

    // ---- names

    QString FancyDocking::getUniqueDockWidgetName(const QString& prefix) const
    {
        // Numbers are padded on the left to 16 characters, so 4711 follows twelve spaces. The
        // search goes through the whole tree below the main window, so a name in use inside a
        // floating window is rejected too.
        QString name;
        do
        {
            // Joined, not filled in: a '%' and a digit in the prefix would take the number themselves.
            name = prefix + QString::number(GetRandomGenerator()->generate()).rightJustified(16, QLatin1Char(' '));
        } while (m_mainWindow->findChild<QDockWidget*>(name));
        return name;
    }

    // Decides by name alone, so a container that destroyIfUseless() has stripped of its name no
    // longer counts, even before it is deleted.
    bool FancyDocking::IsFloatingDockWidget(QDockWidget* dockWidget) const
    {
        return dockWidget && dockWidget->objectName().startsWith(m_floatingWindowIdentifierPrefix, Qt::CaseSensitive);
    }

    // Returns -1 for a null window, which keeps it apart from 0 for a window without visible
    // docks. isVisible() is also false for a dock whose window is hidden, so a hidden window
    // counts 0.
    int FancyDocking::NumVisibleDockWidgets(QMainWindow* mainWindow)
    {
        if (!mainWindow)
        {
            return -1;
        }
        int visible = 0;
        for (QDockWidget* dock : directDockWidgets(mainWindow))
        {
            visible += dock->isVisible() ? 1 : 0;
        }
        return visible;
    }

    // ---- floating windows and tab containers

    QMainWindow* FancyDocking::createFloatingMainWindow(const QString& name, const QRect& geometry, bool skipTitleBarOverdraw)
    {
        auto* container = new StyledDockWidget(QString(), skipTitleBarOverdraw, m_mainWindow);
        container->setObjectName(name);
        // This is the manager's own restoreDockWidget(), called with the window's name. It
        // succeeds when the main window's layout still has a place for that name; otherwise the
        // container is docked on the left, since it must belong to the layout before it is made
        // floating.
        if (!restoreDockWidget(container))
        {
            m_mainWindow->addDockWidget(Qt::LeftDockWidgetArea, container);
        }
        container->setFloating(true);
        container->setAttribute(Qt::WA_DeleteOnClose);
        m_orderedFloatingDockWidgetNames.append(name);

        auto* inner = new DockMainWindow(container);
        inner->SetFancyDockingOwner(this);
        // QMainWindow makes itself a top-level window by default; plain widget flags let it sit
        // inside the container instead.
        inner->setWindowFlags(Qt::Widget);
        inner->installEventFilter(this);
        container->setWidget(inner);
        container->show();

        QRect placed = geometry;
        // The geometry comes from a saved layout, which may be damaged: a floating window
        // larger than all screens together would only make a backing store of that size.
        const QRect screens = GetTotalScreenGeometry();
        if (!screens.isNull())
        {
            placed.setSize(placed.size().boundedTo(screens.size()));
        }
        EnsureGeometryWithinScreenTop(placed);
        // A null geometry means the caller has no wish, and the window stays where Qt put it.
        if (!placed.isNull())
        {
            container->setGeometry(placed);
            EnsureWindowWithinAvailableScreenGeometry(container);
        }
        return inner;
    }

    // Without a dock widget the new container is only a child of the window and not yet in its
    // layout; the caller has to dock it.
    DockTabWidget* FancyDocking::createTabWidget(QMainWindow* mainWindow, QDockWidget* dockWidget, QString name)
    {
        if (name.isEmpty())
        {
            name = getUniqueDockWidgetName(m_tabContainerIdentifierPrefix);
        }
        auto* container = new StyledDockWidget(mainWindow);
        container->setObjectName(name);
        // An empty widget replaces the standard title bar, which leaves the tab bar as the only
        // header.
        container->setTitleBarWidget(new QWidget);

        auto* tabWidget = new DockTabWidget(m_mainWindow, mainWindow);
        // Connected, and below placed in the container, before the first addTab(): the slots find
        // the container as the sender's parent, and an insertion signalled earlier would leave no
        // entry in m_tabContainerByDockWidget.
        connect(tabWidget, &DockTabWidget::tabIndexPressed, this, &FancyDocking::onTabIndexPressed);
        connect(tabWidget, &DockTabWidget::undockTab, this, &FancyDocking::onUndockTab);
        connect(tabWidget, &DockTabWidget::tabWidgetInserted, this, &FancyDocking::onTabWidgetInserted);
        connect(tabWidget, &DockTabWidget::tabCountChanged, this, &FancyDocking::onTabCountChanged);
        connect(tabWidget, &QTabWidget::currentChanged, this, &FancyDocking::onCurrentTabIndexChanged);
        container->setWidget(tabWidget);

        if (dockWidget)
        {
            // The container is first put beside the dock widget and only then is the dock widget
            // taken out. The reverse order would lose the place the container is to take over.
            splitDockWidget(mainWindow, dockWidget, container, Qt::Horizontal);
            mainWindow->removeDockWidget(dockWidget);
            tabWidget->addTab(dockWidget);
        }
        return tabWidget;
    }

    void FancyDocking::splitDockWidget(QMainWindow* mainWindow, QDockWidget* first, QDockWidget* second, Qt::Orientation orientation)
    {
        if (!mainWindow || !first || !second)
        {
            return;
        }
        // Measured before the layout changes, because the split itself resizes the first dock. A
        // width of 801 gives 400 to each side.
        const int size = orientation == Qt::Horizontal ? first->width() : first->height();
        mainWindow->removeDockWidget(second);
        mainWindow->splitDockWidget(first, second, orientation);
        // removeDockWidget() hides the widget it takes out, so it has to be shown again.
        second->show();
        mainWindow->resizeDocks({ first, second }, { size / 2, size / 2 }, orientation);
    }

    // Works only inside a slot run by a signal, as sender() is null otherwise; the slots then see
    // no container and return. The cast of the parent relies on createTabWidget() having set the
    // tab widget directly as the container's widget.
    QDockWidget* FancyDocking::senderContainer(DockTabWidget** tabWidget) const
    {
        auto* tabs = qobject_cast<DockTabWidget*>(sender());
        auto* container = tabs ? qobject_cast<QDockWidget*>(tabs->parentWidget()) : nullptr;
        if (tabWidget)
        {
            *tabWidget = tabs;
        }
        return container;
    }

    void FancyDocking::onTabIndexPressed(int index)
    {
        DockTabWidget* tabs = nullptr;
        QDockWidget* container = senderContainer(&tabs);
        if (!container || !m_mainWindow)
        {
            return;
        }
        // The press position is handed over in the container's coordinates, not in those of the
        // tab bar that was pressed.
        const QPoint position = container->mapFromGlobal(QCursor::pos());
        m_dragState.tabWidget = tabs;
        startDraggingWidget(container, position, index);
        // From here on mouse moves and keys go to the main window, whose event filter is this
        // object, so the drag goes on when the cursor leaves the tab bar.
        m_mainWindow->grabMouse();
        m_mainWindow->grabKeyboard();
    }

    void FancyDocking::onUndockTab(int index)
    {
        DockTabWidget* tabs = nullptr;
        QDockWidget* container = senderContainer(&tabs);
        if (!container)
        {
            return;
        }
        // Index -1 stands for the whole container, which floats with itself as placeholder. Any
        // other index floats that single page, placed relative to the container it leaves.
        if (index == -1)
        {
            undockDockWidget(container, container);
            return;
        }
        m_dragState.tabWidget = tabs;
        undockDockWidget(qobject_cast<QDockWidget*>(tabs->widget(index)), container);
    }

    void FancyDocking::onTabWidgetInserted(QWidget* widget)
    {
        QDockWidget* container = senderContainer(nullptr);
        if (!widget || !container)
        {
            return;
        }
        // restoreDockWidget() looks here to return a closed dock widget to its tabs. A later
        // insertion into another container overwrites the entry, so the last container wins.
        m_tabContainerByDockWidget[widget->objectName()] = container->objectName();
    }

    void FancyDocking::onTabCountChanged(int count)
    {
        QDockWidget* container = senderContainer(nullptr);
        if (count != 0 || !container)
        {
            return;
        }
        auto* window = qobject_cast<QMainWindow*>(container->parentWidget());
        if (!window)
        {
            return;
        }
        window->removeDockWidget(container);
        // Deletion has to wait because the container's own tab widget is still emitting the signal
        // handled here. Detaching it now means that a search by name or a count of the window's
        // docks no longer meets it in the meantime.
        container->setParent(nullptr);
        container->deleteLater();
        if (window != m_mainWindow)
        {
            // Comes after the removal so that the emptied container is not counted. If it was the
            // window's last visible dock, the floating window goes too.
            destroyIfUseless(window);
        }
    }

    void FancyDocking::onCurrentTabIndexChanged(int)
    {
        QDockWidget* container = senderContainer(nullptr);
        if (!container)
        {
            return;
        }
        auto* window = qobject_cast<QMainWindow*>(container->parentWidget());
        // A floating window takes its title from the current tab, so a tab change has to refresh
        // it; the main window's title does not depend on its tabs.
        if (window && window != m_mainWindow)
        {
            QueueUpdateFloatingWindowTitle(window);
        }
    }

    // With a single dock the floating window's own title bar is hidden and the tab bar stands in
    // for it, so a double click there toggles maximizing through that hidden bar.
    void FancyDocking::onTabBarDoubleClicked()
    {
        QDockWidget* container = senderContainer(nullptr);
        auto* window = container ? qobject_cast<QMainWindow*>(container->parentWidget()) : nullptr;
        if (!window || window == m_mainWindow)
        {
            return;
        }
        auto* floating = qobject_cast<StyledDockWidget*>(window->parentWidget());
        if (floating && floating->customTitleBar())
        {
            floating->customTitleBar()->handleMaximize();
        }
    }

    // ---- title bars

    void FancyDocking::UpdateTitleBars(QMainWindow* mainWindow)
    {
        if (!mainWindow)
        {
            return;
        }
        const QList<QDockWidget*> docks = directDockWidgets(mainWindow);
        auto clearDock = [this](QDockWidget* dock, TitleBar* floatingTitleBar) {
            for (DockTabWidget* tabWidget : directTabWidgets(dock))
            {
                RemoveTitleBarButtons(tabWidget, floatingTitleBar);
            }
            if (auto* titleBar = qobject_cast<TitleBar*>(dock->titleBarWidget()))
            {
                titleBar->setButtons({});
                titleBar->setIsShowingWindowControls(false);
            }
        };

        if (mainWindow == m_mainWindow)
        {
            for (QDockWidget* dock : docks)
            {
                // Floating containers are children of the main window as well; they keep their
                // buttons, which are managed by the call for their inner window.
                if (!dock->objectName().startsWith(m_floatingWindowIdentifierPrefix))
                {
                    clearDock(dock, nullptr);
                }
            }
            return;
        }

        auto* floating = qobject_cast<StyledDockWidget*>(mainWindow->parentWidget());
        TitleBar* floatingTitleBar = floating ? floating->customTitleBar() : nullptr;
        if (!floatingTitleBar)
        {
            return;
        }
        const QList<DockBarButton::WindowDecorationButton> windowButtons{ DockBarButton::MinimizeButton, DockBarButton::MaximizeButton,
                                                                          DockBarButton::CloseButton };
        if (docks.size() == 1)
        {
            QDockWidget* dock = docks.first();
            floatingTitleBar->setDrawMode(TitleBar::TitleBarDrawMode::Hidden);
            for (DockTabWidget* tabWidget : directTabWidgets(dock))
            {
                AddTitleBarButtons(tabWidget, floatingTitleBar);
            }
            if (auto* titleBar = qobject_cast<TitleBar*>(dock->titleBarWidget()))
            {
                titleBar->setButtons(windowButtons);
                titleBar->setIsShowingWindowControls(true);
            }
            return;
        }
        floatingTitleBar->setDrawMode(TitleBar::TitleBarDrawMode::Simple);
        floatingTitleBar->setButtons(windowButtons);
        for (QDockWidget* dock : docks)
        {
            clearDock(dock, floatingTitleBar);
        }
    }

    void FancyDocking::AddTitleBarButtons(DockTabWidget* tabWidget, TitleBar* titleBar)
    {
        // Existing actions mean the buttons are already there, so repeated title bar updates do
        // not add a second set.
        if (!tabWidget->actions().isEmpty())
        {
            return;
        }
        tabWidget->setActionToolBarVisible(true);
        struct Entry
        {
            const char* text;
            const char* objectName;
            void (TitleBar::*handler)();
        };
        const Entry entries[] = { { "Minimize", "minimizeButton", &TitleBar::handleMinimize },
                                  { "Maximize", "maximizeButton", &TitleBar::handleMaximize },
                                  { "Close", "closeButton", &TitleBar::handleClose } };
        for (const Entry& entry : entries)
        {
            // Owned by the tab widget: addAction takes no ownership, and a tab widget that goes with its
            // buttons shown must take them along.
            auto* action = new QAction(tr(entry.text), tabWidget);
            action->setObjectName(QString::fromLatin1(entry.objectName));
            // The buttons sit on the tab widget but act on the floating window's title bar, whose
            // handlers work on the whole window.
            connect(action, &QAction::triggered, titleBar, entry.handler);
            tabWidget->addAction(action);
        }
        // Unique, because a second connection would run the handler twice for one double click.
        connect(tabWidget, &DockTabWidget::tabBarDoubleClicked, this, &FancyDocking::onTabBarDoubleClicked, Qt::UniqueConnection);
        tabWidget->dockTabBar()->setIsShowingWindowControls(true);
        titleBar->setIsShowingWindowControls(true);
    }

    void FancyDocking::RemoveTitleBarButtons(DockTabWidget* tabWidget, TitleBar* titleBar)
    {
        if (tabWidget->actions().isEmpty())
        {
            return;
        }
        tabWidget->setActionToolBarVisible(false);
        for (QAction* action : tabWidget->actions())
        {
            // Taken off at once although deletion is deferred: actions() is then empty as soon as
            // this returns, and AddTitleBarButtons() can add a new set without waiting for the
            // event loop.
            tabWidget->removeAction(action);
            // Removing them is the end of them, before their tab widget goes.
            action->deleteLater();
        }
        disconnect(tabWidget, &DockTabWidget::tabBarDoubleClicked, this, &FancyDocking::onTabBarDoubleClicked);
        tabWidget->dockTabBar()->setIsShowingWindowControls(false);
        if (titleBar)
        {
            titleBar->setIsShowingWindowControls(false);
        }
    }

    void FancyDocking::QueueUpdateFloatingWindowTitle(QMainWindow* mainWindow)
    {
        if (!mainWindow || mainWindow == m_mainWindow || !qobject_cast<StyledDockWidget*>(mainWindow->parentWidget()))
        {
            return;
        }
        // The task keeps the name and not the pointer, since the window may be deleted before the
        // task runs. It looks the container up again and does nothing if none has that name.
        const QString containerName = mainWindow->parentWidget()->objectName();
        // The manager is the task's context, not the main window: the task reads the manager, which may go
        // before it (the main window may outlive it), and a task whose context is gone is dropped.
        QTimer::singleShot(0, this, [this, containerName] {
            StyledDockWidget* container = nullptr;
            for (auto* candidate : m_mainWindow->findChildren<StyledDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
            {
                if (candidate->objectName() == containerName)
                {
                    container = candidate;
                    break;
                }
            }
            auto* inner = container ? qobject_cast<QMainWindow*>(container->widget()) : nullptr;
            if (!inner || inner == m_mainWindow)
            {
                return;
            }
            QDockWidget* topLeft = nullptr;
            int best = 0;
            for (QDockWidget* dock : directDockWidgets(inner))
            {
                if (!dock->isVisible())
                {
                    continue;
                }
                // The visible dock nearest the window's top left corner names the window. Docks at
                // (0,30) and (400,30) have distances 30 and 430, so the first wins; on a tie the
                // one met first stays. With no visible dock the title becomes empty.
                const int distance = std::abs(dock->pos().x()) + std::abs(dock->pos().y());
                if (!topLeft || distance < best)
                {
                    topLeft = dock;
                    best = distance;
                }
            }
            QString title;
            if (topLeft)
            {
                if (auto* tabs = qobject_cast<DockTabWidget*>(topLeft->widget()))
                {
                    title = tabs->currentIndex() >= 0 ? tabs->tabText(tabs->currentIndex()) : QString();
                }
                else
                {
                    title = topLeft->windowTitle();
                }
            }
            container->setWindowTitle(title);
        });
    }

    // ---- showing again and removing

    bool FancyDocking::restoreDockWidget(QDockWidget* dockWidget)
    {
        if (!dockWidget)
        {
            return false;
        }
        const QString name = dockWidget->objectName();
        if (m_tabContainerByDockWidget.contains(name))
        {
            // If the container no longer exists or holds no tab widget, the search goes on with
            // the floating windows.
            auto* container = m_mainWindow->findChild<QDockWidget*>(m_tabContainerByDockWidget.value(name));
            if (auto* tabs = container ? qobject_cast<DockTabWidget*>(container->widget()) : nullptr)
            {
                tabs->addTab(dockWidget);
                return true;
            }
        }
        if (!m_floatingWindowByDockWidget.contains(name))
        {
            return m_mainWindow->restoreDockWidget(dockWidget);
        }

        const QString floatName = m_floatingWindowByDockWidget.value(name);
        auto* floating = m_mainWindow->findChild<QDockWidget*>(floatName);
        if (floating)
        {
            if (auto* inner = qobject_cast<QMainWindow*>(floating->widget()))
            {
                // Only the inner window's layout remembers the dock widget's place, so the dock
                // widget is moved there before being restored by name.
                dockWidget->setParent(inner);
                if (inner->restoreDockWidget(dockWidget))
                {
                    UpdateTitleBars(inner);
                    return true;
                }
                return false;
            }
        }
        else if (m_floatingWindowStates.contains(floatName))
        {
            const QPair<QByteArray, QRect> saved = m_floatingWindowStates.value(floatName);
            QMainWindow* inner = createFloatingMainWindow(floatName, saved.second, true);
            // Must precede restoreDockWidget() below: the saved state gives the new window the
            // places of docks that are not in it yet. The version 0 has to equal the one passed to
            // saveState() in destroyIfUseless().
            inner->restoreState(saved.first, 0);
            dockWidget->setParent(inner);
            // The window is alive again, so its next dock widget has to find it by name in the
            // branch above instead of building a second one.
            m_floatingWindowStates.remove(floatName);
            if (inner->restoreDockWidget(dockWidget))
            {
                UpdateTitleBars(inner);
                return true;
            }
            return false;
        }
        // Neither a usable window nor a saved state is left under that name, so the link is
        // forgotten and later calls go straight to the main window.
        m_floatingWindowByDockWidget.remove(name);
        return m_mainWindow->restoreDockWidget(dockWidget);
    }

    void FancyDocking::destroyIfUseless(QMainWindow* mainWindow)
    {
        // While a layout update runs, a window may be empty only for a moment, so it is kept. One
        // visible dock is enough to keep it otherwise.
        if (!mainWindow || mainWindow == m_mainWindow || m_dragState.m_layoutUpdateInProgress ||
            NumVisibleDockWidgets(mainWindow) >= 1)
        {
            return;
        }
        mainWindow->removeEventFilter(this);
        auto* container = qobject_cast<StyledDockWidget*>(mainWindow->parentWidget());
        if (!container)
        {
            VQ_Warning("FancyDocking", false, "Error - Floating dock widget parent isn't a StyledDockWidget.");
            return;
        }
        const QString name = container->objectName();
        if (!name.isEmpty())
        {
            // Saved while the docks are still inside: the state records the places of the docks
            // present, and moving them out first would leave nothing to restore.
            m_floatingWindowStates[name] = qMakePair(mainWindow->saveState(0), container->geometry());
            // Its dock widgets find their way back into it when they are shown again.
            for (QDockWidget* dock : directDockWidgets(mainWindow))
            {
                m_floatingWindowByDockWidget[dock->objectName()] = name;
            }
        }
        for (QDockWidget* dock : directDockWidgets(mainWindow))
        {
            // The docks are children of the window about to be deleted and would be destroyed with
            // it. Under the main window they live on hidden, ready for restoreDockWidget().
            dock->setParent(m_mainWindow);
            dock->hide();
        }
        m_orderedFloatingDockWidgetNames.removeAll(name);

        // Other top-level windows, such as a dialog opened over this one, are passed on to this
        // window's own transient parent, so they do not stay tied to a window that is going away.
        if (QWindow* handle = container->windowHandle())
        {
            for (QWidget* top : QApplication::topLevelWidgets())
            {
                if (top->windowHandle() && top->windowHandle()->transientParent() == handle)
                {
                    top->windowHandle()->setTransientParent(handle->transientParent());
                }
            }
        }
        // Until it is deleted the window is still found by its name: a dock widget shown again meanwhile would
        // be put back into it and deleted with it. Nameless, it is found no more, and the dock widget gets a new
        // window from the state saved above.
        container->setObjectName(QString());
        // Deferred, since the call may come from a signal of something inside this window, as it
        // does from onTabCountChanged().
        container->deleteLater();
    }
} // namespace VqQtComponents
