// The saved layout of the docking manager: the main window's own state, the
// floating windows with their docks, the tab containers with their tabs and the
// memory that lets dock widgets created later find their floating window.
#include <VqQtComponents/Components/Docking/FancyDocking.h>
#include <VqQtComponents/Components/Docking/BoundedStreamReads.h>

#include <VqQtComponents/Components/Docking/DockChildren.h>
#include <VqQtComponents/Components/Docking/DockMainWindow.h>
#include <VqQtComponents/Components/Docking/DockTabWidget.h>
#include <VqQtComponents/Components/Docking/ScopedFlag.h>
#include <VqQtComponents/Components/Docking/StyledDockWidget.h>

#include <QDataStream>
#include <QDockWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

namespace VqQtComponents
{
    namespace
    {
        using FloatingMap = QMap<QString, QPair<QStringList, QByteArray>>;
        using TabContainerMap = QMap<QString, FancyDocking::TabContainerType>;

        //! The floating windows' map in Qt's stored map form, with bounded dock lists.
        QDataStream& readFloatingMap(QDataStream& in, FloatingMap& map)
        {
            map.clear();
            quint32 count = 0;
            // Each entry holds at least a name length, a list count and a state length.
            if (!Internal::ReadBoundedCount(in, count, 12))
            {
                return in;
            }
            for (quint32 i = 0; i < count; ++i)
            {
                QString name;
                QStringList docks;
                QByteArray state;
                in >> name;
                Internal::ReadStringList(in, docks);
                in >> state;
                if (in.status() != QDataStream::Ok)
                {
                    map.clear();
                    return in;
                }
                map.insert(name, qMakePair(docks, state));
            }
            return in;
        }

        //! Whether a main window reads the state to its end. A window that fails part way through a damaged
        //! state keeps layout items of the dock widgets it had already placed, and the next change to those
        //! dock widgets reaches freed items; a window of its own, without docks, tells first.
        bool readsWhole(const QByteArray& state)
        {
            QMainWindow probe;
            return probe.restoreState(state, 0);
        }

        bool autoSaves(const QDockWidget* dock)
        {
            const QVariant value = dock->property("AutoSaveLayout");
            return !value.isValid() || value.isNull() || !value.canConvert<bool>() || value.toBool();
        }

        //! The docks as pointers that learn of their destruction: moving one dock tells the host that it was hidden,
        //! and the host may destroy other docks of the list then.
        QList<QPointer<QDockWidget>> guarded(const QList<QDockWidget*>& docks)
        {
            QList<QPointer<QDockWidget>> result;
            result.reserve(docks.size());
            for (QDockWidget* dock : docks)
            {
                result.append(dock);
            }
            return result;
        }

        QList<QDockWidget*> docksMatching(QMainWindow* mainWindow, const QString& prefix)
        {
            // The prefix goes into the pattern as it stands, as the saved layouts always had it.
            return mainWindow->findChildren<QDockWidget*>(QRegularExpression(prefix + QStringLiteral(".*")));
        }


        bool nameMatches(const QString& prefix, const QString& name)
        {
            return QRegularExpression(prefix + QStringLiteral(".*")).match(name).hasMatch();
        }

        //! A floating window or a tab container: a place for dock widgets, never one of them.
        bool isContainer(const QDockWidget* dock)
        {
            return qobject_cast<QMainWindow*>(dock->widget()) || qobject_cast<DockTabWidget*>(dock->widget());
        }

        //! Gone at once, not later: a group of the same name may be built next, and a window checks for docks left.
        void dropEmptyTabContainer(QDockWidget* container)
        {
            if (auto* window = qobject_cast<QMainWindow*>(container->parentWidget()))
            {
                window->removeDockWidget(container);
            }
            delete container;
        }

        QDockWidget* directDockNamed(QMainWindow* window, const QString& name)
        {
            for (QDockWidget* dock : directDockWidgets(window))
            {
                if (dock->objectName() == name)
                {
                    return dock;
                }
            }
            return nullptr;
        }

    } // namespace

    bool FancyDocking::AnyDockWidgetsExist(const QStringList& names) const
    {
        for (const QString& name : names)
        {
            if (name.startsWith(m_tabContainerIdentifierPrefix) || directDockNamed(m_mainWindow, name))
            {
                return true;
            }
        }
        return false;
    }

    QByteArray FancyDocking::saveState()
    {
        FloatingMap floating;
        for (QDockWidget* container : docksMatching(m_mainWindow, m_floatingWindowIdentifierPrefix))
        {
            auto* inner = qobject_cast<QMainWindow*>(container->widget());
            if (!inner)
            {
                continue;
            }
            QStringList names;
            bool anyAutoSaves = false;
            for (QDockWidget* dock : directDockWidgets(inner))
            {
                names.append(dock->objectName());
                anyAutoSaves = anyAutoSaves || autoSaves(dock);
            }
            if (!anyAutoSaves)
            {
                continue;
            }
            const QByteArray innerState = inner->saveState(0);
            floating[container->objectName()] = qMakePair(names, innerState);
            if (!container->objectName().isEmpty())
            {
                m_floatingWindowStates[container->objectName()] = qMakePair(innerState, container->geometry());
            }
        }

        TabContainerMap tabContainers;
        for (QDockWidget* container : docksMatching(m_mainWindow, m_tabContainerIdentifierPrefix))
        {
            auto* tabs = qobject_cast<DockTabWidget*>(container->widget());
            auto* parent = qobject_cast<QMainWindow*>(container->parentWidget());
            if (!tabs || !parent)
            {
                continue;
            }
            TabContainerType record;
            for (int i = 0; i < tabs->count(); ++i)
            {
                if (QWidget* page = tabs->widget(i))
                {
                    record.tabNames.append(page->objectName());
                }
            }
            if (parent != m_mainWindow)
            {
                if (auto* floatingContainer = qobject_cast<QDockWidget*>(parent->parentWidget()))
                {
                    record.floatingDockName = floatingContainer->objectName();
                }
            }
            record.currentIndex = tabs->currentIndex();
            tabContainers[container->objectName()] = record;
        }

        QByteArray data;
        QDataStream out(&data, QIODevice::WriteOnly);
        out << LayoutStateMarker << m_mainWindow->saveState(0) << floating << m_floatingWindowByDockWidget << m_floatingWindowStates
            << tabContainers;
        return data;
    }

    bool FancyDocking::restoreState(const QByteArray& data)
    {
        if (data.isEmpty() || m_restoringState)
        {
            return false;
        }
        const ScopedFlag restoring(m_restoringState);
        const QByteArray copy = data;
        QDataStream in(copy);
        qint32 marker = 0;
        in >> marker;
        if (in.status() != QDataStream::Ok || marker != LayoutStateMarker)
        {
            return false;
        }
        QByteArray mainState;
        FloatingMap floating;
        in >> mainState;
        readFloatingMap(in, floating);
        if (in.status() != QDataStream::Ok)
        {
            return false;
        }
        // A damaged remainder reads as empty maps; the layout is rebuilt from what was read.
        QMap<QString, QString> floatingByDock;
        QMap<QString, QPair<QByteArray, QRect>> floatingStates;
        TabContainerMap tabContainers;
        in >> floatingByDock;
        if (in.status() != QDataStream::Ok)
        {
            floatingByDock.clear();
        }
        in >> floatingStates;
        if (in.status() != QDataStream::Ok)
        {
            floatingStates.clear();
        }
        in >> tabContainers;
        if (in.status() != QDataStream::Ok)
        {
            tabContainers.clear();
        }
        m_floatingWindowByDockWidget = floatingByDock;
        m_floatingWindowStates = floatingStates;

        // Take the current floating windows and tab containers apart.
        for (QDockWidget* container : docksMatching(m_mainWindow, m_floatingWindowIdentifierPrefix))
        {
            auto* inner = qobject_cast<QMainWindow*>(container->widget());
            if (!inner)
            {
                continue;
            }
            inner->removeEventFilter(this);
            // Each move hides the dock, and a host that hears it may destroy another of the listed ones.
            for (const QPointer<QDockWidget>& dock : guarded(directDockWidgets(inner)))
            {
                if (!dock)
                {
                    continue;
                }
                dock->setParent(m_mainWindow);
                if (!m_mainWindow->restoreDockWidget(dock))
                {
                    m_mainWindow->addDockWidget(Qt::LeftDockWidgetArea, dock);
                }
            }
            m_orderedFloatingDockWidgetNames.removeAll(container->objectName());
            delete container;
        }
        for (QDockWidget* container : docksMatching(m_mainWindow, m_tabContainerIdentifierPrefix))
        {
            auto* tabs = qobject_cast<DockTabWidget*>(container->widget());
            if (!tabs)
            {
                continue;
            }
            const int count = tabs->count();
            if (count == 0)
            {
                // Its last tab never leaves, so nothing else takes it down; the rebuild below makes the groups anew.
                dropEmptyTabContainer(container);
                continue;
            }
            for (int i = 0; i < count; ++i)
            {
                tabs->removeTab(0);
            }
        }

        QList<QPair<QMainWindow*, QByteArray>> innerWindows;
        QMap<QString, QPair<QByteArray, QRect>> takenStates;
        for (auto entry = floating.cbegin(); entry != floating.cend(); ++entry)
        {
            const QStringList& names = entry.value().first;
            // Only names a saved layout can hold: any other would make a window that no
            // later save or restore finds again.
            if (names.isEmpty() || !nameMatches(m_floatingWindowIdentifierPrefix, entry.key()) || !AnyDockWidgetsExist(names))
            {
                continue;
            }
            QList<QDockWidget*> found;
            bool skipOverdraw = false;
            for (const QString& name : names)
            {
                // A floating window made a moment ago is not a dock to put into another one.
                QDockWidget* dock = directDockNamed(m_mainWindow, name);
                if (dock && !qobject_cast<QMainWindow*>(dock->widget()) && !found.contains(dock))
                {
                    found.append(dock);
                    auto* styled = qobject_cast<StyledDockWidget*>(dock);
                    skipOverdraw = skipOverdraw || (styled && styled->skipTitleBarOverdraw());
                }
            }
            QRect geometry;
            if (m_floatingWindowStates.contains(entry.key()))
            {
                const QPair<QByteArray, QRect> remembered = m_floatingWindowStates.take(entry.key());
                takenStates.insert(entry.key(), remembered);
                geometry = remembered.second;
            }
            QMainWindow* inner = createFloatingMainWindow(entry.key(), geometry, skipOverdraw);
            for (const QPointer<QDockWidget>& dock : guarded(found))
            {
                if (!dock)
                {
                    continue;
                }
                dock->setParent(inner);
                inner->addDockWidget(Qt::LeftDockWidgetArea, dock);
            }
            innerWindows.append(qMakePair(inner, entry.value().second));
        }

        ScopedFlag updating(m_dragState.m_layoutUpdateInProgress);
        QSet<QString> rebuiltTabContainers;
        QSet<QDockWidget*> tabbed;
        for (auto entry = tabContainers.cbegin(); entry != tabContainers.cend(); ++entry)
        {
            const TabContainerType& record = entry.value();
            // The stored map may repeat a name; one container per name.
            if (rebuiltTabContainers.contains(entry.key()) || !nameMatches(m_tabContainerIdentifierPrefix, entry.key()) ||
                !AnyDockWidgetsExist(record.tabNames))
            {
                continue;
            }
            QMainWindow* parent = m_mainWindow;
            if (!record.floatingDockName.isEmpty())
            {
                QDockWidget* floatingContainer = directDockNamed(m_mainWindow, record.floatingDockName);
                parent = floatingContainer ? qobject_cast<QMainWindow*>(floatingContainer->widget()) : nullptr;
                if (!parent)
                {
                    continue;
                }
            }
            rebuiltTabContainers.insert(entry.key());
            DockTabWidget* tabs = createTabWidget(parent, nullptr, entry.key());
            for (const QString& name : record.tabNames)
            {
                // A container named as a tab, this one included, would hold itself or
                // another container; a dock tabbed here already would lose its first tab.
                auto* dock = m_mainWindow->findChild<QDockWidget*>(name);
                if (dock && !isContainer(dock) && !tabbed.contains(dock) && dock->allowedAreas() != Qt::NoDockWidgetArea)
                {
                    tabbed.insert(dock);
                    tabs->addTab(dock);
                }
            }
            if (tabs->count() == 0)
            {
                // Its names qualified (a tab group, a dock made later) yet none is a page here: an empty strip
                // would stay, be saved again, and keep a floating window that holds nothing else on screen.
                dropEmptyTabContainer(qobject_cast<QDockWidget*>(tabs->parentWidget()));
                continue;
            }
            tabs->setCurrentIndex(record.currentIndex);
        }

        // A window listed only a tab group, which always qualifies, and the group was not rebuilt because none of its
        // pages exist: the window would stay on screen empty. It goes again, and its memory stays for the pages.
        for (auto inner = innerWindows.begin(); inner != innerWindows.end();)
        {
            if (!directDockWidgets(inner->first).isEmpty())
            {
                ++inner;
                continue;
            }
            auto* container = qobject_cast<QDockWidget*>(inner->first->parentWidget());
            const QString name = container->objectName();
            if (takenStates.contains(name))
            {
                m_floatingWindowStates.insert(name, takenStates.value(name));
            }
            inner->first->removeEventFilter(this);
            m_orderedFloatingDockWidgetNames.removeAll(name);
            delete container;
            inner = innerWindows.erase(inner);
        }

        bool restored = true;
        for (const auto& inner : innerWindows)
        {
            restored = readsWhole(inner.second) && inner.first->restoreState(inner.second, 0) && restored;
        }
        restored = readsWhole(mainState) && m_mainWindow->restoreState(mainState, 0) && restored;

        for (QDockWidget* dock : directDockWidgets(m_mainWindow))
        {
            if (dock->allowedAreas() == Qt::NoDockWidgetArea)
            {
                makeDockWidgetFloating(dock, dock->geometry());
            }
        }
        UpdateTitleBars(m_mainWindow);
        for (const auto& inner : innerWindows)
        {
            UpdateTitleBars(inner.first);
        }
        return restored;
    }
} // namespace VqQtComponents
