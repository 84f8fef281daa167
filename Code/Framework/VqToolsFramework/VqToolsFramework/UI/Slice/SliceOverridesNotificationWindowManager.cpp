#include <VqToolsFramework/UI/Slice/SliceOverridesNotificationWindowManager.h>

#include <VqToolsFramework/API/EditorRequestBus.h>

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace VqToolsFramework
{
    SliceOverridesNotificationWindowManager::SliceOverridesNotificationWindowManager(QObject* parent)
        : QObject(parent)
    {
    }

    void SliceOverridesNotificationWindowManager::CreateNotificationWindow(
        SliceOverridesNotificationWindow::EType type, const QString& message)
    {
        QWidget* mainWindow = GetEditorMainWindow();
        auto* window = new SliceOverridesNotificationWindow(mainWindow, type, message);
        connect(window, &SliceOverridesNotificationWindow::RemoveNotificationWindow, this,
            &SliceOverridesNotificationWindowManager::RemoveNotificationWindow);
        window->show();

        int stacked = 0;
        for (const SliceOverridesNotificationWindow* shown : m_notificationWindows)
        {
            stacked += shown->height() + Spacing;
        }

        // Without a host window the notices gather at the corner of the screen's free area.
        QPoint corner;
        if (mainWindow)
        {
            // The corner in the window's own coordinates: its geometry is already in its parent's (for a
            // top-level window, the screen's), and mapping that again would count the offset twice.
            corner = mainWindow->mapToGlobal(mainWindow->rect().bottomRight());
        }
        else if (QScreen* screen = QGuiApplication::primaryScreen())
        {
            corner = screen->availableGeometry().bottomRight();
        }
        window->move(corner.x() - window->width() - CornerMargin, corner.y() - window->height() - CornerMargin - stacked);
        m_notificationWindows.push_back(window);
    }

    void SliceOverridesNotificationWindowManager::RemoveNotificationWindow(SliceOverridesNotificationWindow* window)
    {
        auto found = std::find(m_notificationWindows.begin(), m_notificationWindows.end(), window);
        if (found == m_notificationWindows.end())
        {
            return;
        }
        const int shift = window->height() + Spacing;
        for (auto newer = found + 1; newer != m_notificationWindows.end(); ++newer)
        {
            (*newer)->move((*newer)->x(), (*newer)->y() + shift);
        }
        m_notificationWindows.erase(found);
    }
} // namespace VqToolsFramework
