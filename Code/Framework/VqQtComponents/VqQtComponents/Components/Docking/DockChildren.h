#pragma once
// The dock widgets a main window holds directly (not those inside its floating
// windows or tab containers), in child order.

#include <QDockWidget>
#include <QMainWindow>

namespace VqQtComponents
{
    inline QList<QDockWidget*> directDockWidgets(QMainWindow* window)
    {
        return window->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly);
    }
} // namespace VqQtComponents
