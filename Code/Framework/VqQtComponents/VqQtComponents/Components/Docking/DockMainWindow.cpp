/*
 * Keeps the docking owner in a dynamic property, not a member, so it can be read through QObject
 * alone.
 */
#include <VqQtComponents/Components/Docking/DockMainWindow.h>

#include <QVariant>

namespace VqQtComponents
{
    namespace
    {
        const char* const OwnerProperty = "fancydocking_owner";
    }

    DockMainWindow::DockMainWindow(QWidget* parent, Qt::WindowFlags flags)
        : QMainWindow(parent, flags)
    {
        // An explicit cursor keeps the window from inheriting its parent's.
        setCursor(Qt::ArrowCursor);
    }

    void DockMainWindow::SetFancyDockingOwner(QWidget* owner)
    {
        setProperty(OwnerProperty, QVariant::fromValue(owner));
    }

    bool DockMainWindow::HasFancyDocking() const
    {
        return property(OwnerProperty).isValid();
    }

    QMenu* DockMainWindow::createPopupMenu()
    {
        // With no menu to show, QMainWindow opens nothing on a right click.
        return nullptr;
    }
} // namespace VqQtComponents
