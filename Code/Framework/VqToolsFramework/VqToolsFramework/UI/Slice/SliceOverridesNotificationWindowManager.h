#pragma once
// Shows slice-override notices at the bottom-right corner of the editor's main
// window, stacked upwards with 2 pixels between them, and closes the gap when
// one goes. It does not own the notices: each deletes itself after its fade and
// reports its removal. Without a main window the notices go to the corner of
// the primary screen. UI thread only.

#include <VqToolsFramework/UI/Slice/SliceOverridesNotificationWindow.h>

#include <QObject>

#include <vector>

namespace VqToolsFramework
{
    class SliceOverridesNotificationWindowManager : public QObject
    {
        Q_OBJECT
    public:
        //! Distance of the newest notice from the corner, and gap between notices.
        static constexpr int CornerMargin = 5;
        static constexpr int Spacing = 2;

        explicit SliceOverridesNotificationWindowManager(QObject* parent = nullptr);

        //! Creates, shows and places one notice above those already shown.
        void CreateNotificationWindow(SliceOverridesNotificationWindow::EType type, const QString& message);
        //! Takes the window out of the stack and moves the newer ones down into its place; unknown windows are ignored.
        void RemoveNotificationWindow(SliceOverridesNotificationWindow* window);

        //! The notices still shown, oldest first.
        const std::vector<SliceOverridesNotificationWindow*>& GetNotificationWindows() const { return m_notificationWindows; }

    private:
        std::vector<SliceOverridesNotificationWindow*> m_notificationWindows;
    };
} // namespace VqToolsFramework
