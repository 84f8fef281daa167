#pragma once
// An invisible anchor widget over a host window (its parent) that shows
// toasts. Queued toasts appear one at a time at a corner of the host; toasts
// shown at the cursor or at a point skip the queue. Every toast created is kept
// (hidden after use). A toast equal to one on screen or waiting is refused.
// The view answers `ToastRequests` at its own id. Without a parent the queue
// cannot be shown: the display step asserts and leaves the toasts waiting.
//
// User-interface thread only.

#include <VqToolsFramework/UI/Notifications/ToastBus.h>

#include <VqCore/std/containers.h>

#include <QPoint>
#include <QPointF>
#include <QWidget>

#include <unordered_map>

namespace VqToolsFramework
{
    class ToastNotificationsView
        : public QWidget
        , public ToastRequestBus::Handler
    {
        Q_OBJECT
    public:
        ToastNotificationsView(QWidget* parent, VQ::u32 viewId);
        ~ToastNotificationsView() override;

        void HideToastNotification(ToastId toastId) override;
        ToastId ShowToastNotification(const VqQtComponents::ToastConfiguration& configuration) override;
        ToastId ShowToastAtCursor(const VqQtComponents::ToastConfiguration& configuration) override;
        ToastId ShowToastAtPoint(
            const QPoint& screenPosition, const QPointF& anchorPoint, const VqQtComponents::ToastConfiguration& configuration) override;

        //! Shows the view and, if toasts wait, the next of them.
        void OnShow();
        //! Hides the view and the toast on screen.
        void OnHide();
        //! Follows the host window after it moved or resized.
        void UpdateToastPosition();

        void SetOffset(const QPoint& offset) { m_offset = offset; }
        //! Only 1.0 switches an axis to the far edge of the host; any other value keeps the near edge.
        void SetAnchorPoint(const QPointF& anchorPoint) { m_anchorPoint = anchorPoint; }
        //! Queue length at which the toast on screen is dismissed early.
        void SetMaxQueuedNotifications(VQ::u32 maxQueuedNotifications) { m_maxQueuedNotifications = maxQueuedNotifications; }
        void SetRejectDuplicates(bool rejectDuplicates) { m_rejectDuplicates = rejectDuplicates; }

        //! The toast widget of an id this view created, or null.
        VqQtComponents::ToastNotification* FindToast(ToastId toastId) const;
        ToastId GetActiveNotification() const { return m_activeNotification; }

    private:
        ToastId CreateToastNotification(const VqQtComponents::ToastConfiguration& configuration);
        void DisplayQueuedNotification();
        QPoint GetGlobalPoint() const;
        bool DuplicateNotificationInQueue(const VqQtComponents::ToastConfiguration& configuration) const;
        //! On screen or waiting for its turn: not yet gone.
        bool IsPending(ToastId toastId) const;
        //! Takes the toast off the queue if it waits there and dismisses it.
        void Dismiss(ToastId toastId);

        ToastId m_activeNotification;
        std::unordered_map<ToastId, VqQtComponents::ToastNotification*> m_notifications;
        VQStd::vector<ToastId> m_queuedNotifications;
        QPoint m_offset{ 10, 10 };
        QPointF m_anchorPoint{ 1.0, 0.0 };
        VQ::u32 m_maxQueuedNotifications = 5;
        bool m_rejectDuplicates = true;
    };
} // namespace VqToolsFramework
