#pragma once

// Inspection and repair of a main window's dock widgets. When dock widgets are
// tabbed together while floating, Qt parents them to a private group window
// ("QDockWidgetGroupWindow"); such windows can be left behind empty ("ghosts")
// or hidden while their docks are meant to show. These functions find and fix
// them, and walk a saved main-window state to name the docks it mentions.
//
// Every pointer may be null (a null gives false or does nothing); nothing takes
// ownership except startPeriodicDebugDump, whose timer the main window owns.
// Nothing here writes a saved state: saving and restoring stay with Qt.

#include <QList>
#include <QStringList>

class QByteArray;
class QDockWidget;
class QMainWindow;
class QObject;
class QWidget;

namespace VqToolsFramework::DockWidgetUtils
{
    //! True when the object is a dock widget or holds one among its descendants.
    bool containsDockWidget(QObject* object);

    //! The main window's direct widget children that are group windows, in child order.
    QList<QWidget*> getDockWindowGroups(QMainWindow* mainWindow);

    //! Deletes group windows after handing their dock widgets and tab bars back to the main
    //! window. With onlyGhosts, a group that still holds a dock widget is left alone.
    void deleteWindowGroups(QMainWindow* mainWindow, bool onlyGhosts);

    //! Writes the docking state of the main window to the debug stream.
    void dumpDockWidgets(QMainWindow* mainWindow);

    //! Walks a state made by QMainWindow::saveState, appending the object name of every dock
    //! widget it mentions to names (duplicates included), and writing each step to the debug
    //! stream. False on an empty state, a wrong header, an unknown or malformed section, or a
    //! state that ends in the middle of a section; names read before the fault stay appended.
    bool processSavedState(const QByteArray& savedState, QStringList& names);

    bool isDockWidgetWindowGroup(QWidget* widget);
    bool isInDockWidgetWindowGroup(QDockWidget* dockWidget);

    //! Shows the hidden group window the dock widget sits in; anything else is left as it is.
    void correctVisibility(QDockWidget* dockWidget);

    //! Dumps the docking state every five seconds for as long as the main window lives.
    void startPeriodicDebugDump(QMainWindow* mainWindow);

    //! True when a docked (not floating) direct child dock widget has no dock area.
    bool hasInvalidDockWidgets(QMainWindow* mainWindow);
} // namespace VqToolsFramework::DockWidgetUtils
