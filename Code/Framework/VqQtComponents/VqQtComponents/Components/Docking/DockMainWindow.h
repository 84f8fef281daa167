#pragma once
// The main window that owns docking, and the inner main window of every
// floating dock window. It offers no tool-bar/dock pop-up menu, and it records
// the widget that runs its fancy docking in the property "fancydocking_owner",
// which dock widgets ask before leaving their mouse handling to that owner.
//
// GUI thread only.

#include <QMainWindow>

namespace VqQtComponents
{
    class DockMainWindow : public QMainWindow
    {
        Q_OBJECT
    public:
        explicit DockMainWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

        void SetFancyDockingOwner(QWidget* owner);
        //! True once an owner was recorded, whatever its value.
        bool HasFancyDocking() const;

        QMenu* createPopupMenu() override;
    };
} // namespace VqQtComponents
