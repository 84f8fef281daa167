#include <VqToolsFramework/UI/Notifications/ToastNotificationsView.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>

#include <QSignalBlocker>

#include <algorithm>

namespace VqToolsFramework
{
    ToastNotificationsView::ToastNotificationsView(QWidget* parent, VQ::u32 viewId)
        : QWidget(parent, Qt::WindowFlags())
    {
        m_notifications.max_load_factor(4.0f);
        setMaximumSize(0, 0);
        ToastRequestBus::Handler::BusConnect(viewId);
    }

    ToastNotificationsView::~ToastNotificationsView()
    {
        ToastRequestBus::Handler::BusDisconnect();
    }

    VqQtComponents::ToastNotification* ToastNotificationsView::FindToast(ToastId toastId) const
    {
        auto found = m_notifications.find(toastId);
        return found == m_notifications.end() ? nullptr : found->second;
    }

    void ToastNotificationsView::Dismiss(ToastId toastId)
    {
        VqQtComponents::ToastNotification* toast = FindToast(toastId);
        if (!toast)
        {
            return;
        }
        auto queued = std::find(m_queuedNotifications.begin(), m_queuedNotifications.end(), toastId);
        if (queued != m_queuedNotifications.end())
        {
            m_queuedNotifications.erase(queued);
        }
        toast->reject();
    }

    void ToastNotificationsView::HideToastNotification(ToastId toastId)
    {
        Dismiss(toastId);
    }

    ToastId ToastNotificationsView::ShowToastNotification(const VqQtComponents::ToastConfiguration& configuration)
    {
        if (DuplicateNotificationInQueue(configuration))
        {
            if (m_rejectDuplicates && !configuration.m_replaceShownDuplicate)
            {
                return ToastId();
            }
            if (configuration.m_replaceShownDuplicate)
            {
                // The toasts replaced are those with the same news, on screen or still waiting: the toast on screen
                // may be other news, which keeps its time, while old news left waiting would still be shown.
                VQStd::vector<ToastId> replaced;
                for (const auto& [toastId, toast] : m_notifications)
                {
                    if (IsPending(toastId) && toast->IsDuplicate(configuration))
                    {
                        replaced.push_back(toastId);
                    }
                }
                // The one on screen goes last: going first, it would bring a waiting duplicate on screen only to
                // dismiss it there.
                std::stable_partition(replaced.begin(), replaced.end(), [this](ToastId toastId) { return toastId != m_activeNotification; });
                for (const ToastId toastId : replaced)
                {
                    Dismiss(toastId);
                }
            }
        }

        const ToastId toastId = CreateToastNotification(configuration);
        m_queuedNotifications.push_back(toastId);

        if (!m_activeNotification.IsValid())
        {
            DisplayQueuedNotification();
        }
        else if (m_queuedNotifications.size() >= m_maxQueuedNotifications)
        {
            // Hiding the toast on screen starts the oldest waiting one.
            Dismiss(m_activeNotification);
        }
        return toastId;
    }

    ToastId ToastNotificationsView::ShowToastAtCursor(const VqQtComponents::ToastConfiguration& configuration)
    {
        const ToastId toastId = CreateToastNotification(configuration);
        m_notifications[toastId]->ShowToastAtCursor();
        return toastId;
    }

    ToastId ToastNotificationsView::ShowToastAtPoint(
        const QPoint& screenPosition, const QPointF& anchorPoint, const VqQtComponents::ToastConfiguration& configuration)
    {
        const ToastId toastId = CreateToastNotification(configuration);
        m_notifications[toastId]->ShowToastAtPoint(screenPosition, anchorPoint);
        return toastId;
    }

    void ToastNotificationsView::OnShow()
    {
        show();
        if (m_activeNotification.IsValid() || !m_queuedNotifications.empty())
        {
            DisplayQueuedNotification();
        }
    }

    void ToastNotificationsView::OnHide()
    {
        hide();
        if (VqQtComponents::ToastNotification* active = FindToast(m_activeNotification); active && active->isFadingOut())
        {
            // Its time is over: it goes as it would have, and is heard gone.
            active->hide();
        }
        else if (active)
        {
            // The toast on screen is taken away only while the view is: it has not run its time, so it waits first
            // in line for the next show, and nobody hears it gone.
            m_queuedNotifications.insert(m_queuedNotifications.begin(), m_activeNotification);
            m_activeNotification = ToastId();
            const QSignalBlocker quiet(active);
            active->hide();
        }
    }

    void ToastNotificationsView::UpdateToastPosition()
    {
        if (VqQtComponents::ToastNotification* active = FindToast(m_activeNotification))
        {
            active->UpdatePosition(GetGlobalPoint(), m_anchorPoint);
        }
    }

    ToastId ToastNotificationsView::CreateToastNotification(const VqQtComponents::ToastConfiguration& configuration)
    {
        auto* toast = new VqQtComponents::ToastNotification(this, configuration);
        const ToastId toastId = VQ::Entity::MakeId();
        m_notifications[toastId] = toast;

        connect(
            toast, &VqQtComponents::ToastNotification::ToastNotificationHidden, toast,
            [toastId]()
            {
                ToastNotificationBus::Event(toastId, &ToastNotifications::OnToastHidden);
            },
            Qt::DirectConnection);
        connect(
            toast, &VqQtComponents::ToastNotification::ToastNotificationInteraction, toast,
            [toastId]()
            {
                ToastNotificationBus::Event(toastId, &ToastNotifications::OnToastInteraction);
            },
            Qt::DirectConnection);
        return toastId;
    }

    void ToastNotificationsView::DisplayQueuedNotification()
    {
        QWidget* host = parentWidget();
        VQ_Assert(host, "ToastNotificationsView has invalid parent QWidget");
        if (!host)
        {
            return;
        }
        // One queued toast at a time: showing the view again while one is up leaves the next one waiting.
        if (VqQtComponents::ToastNotification* active = FindToast(m_activeNotification); active && active->isVisible())
        {
            return;
        }

        while (!m_queuedNotifications.empty() && host->isVisible() && isVisible())
        {
            const ToastId toastId = m_queuedNotifications.front();
            m_queuedNotifications.erase(m_queuedNotifications.begin());

            VqQtComponents::ToastNotification* toast = FindToast(toastId);
            if (!toast)
            {
                continue;
            }
            m_activeNotification = toastId;
            // Connected before showing: a toast with no display time could otherwise be gone unheard.
            connect(
                toast, &VqQtComponents::ToastNotification::ToastNotificationHidden, toast,
                [this, toastId]()
                {
                    if (m_activeNotification == toastId)
                    {
                        m_activeNotification = ToastId();
                        DisplayQueuedNotification();
                    }
                },
                Qt::DirectConnection);
            toast->ShowToastAtPoint(GetGlobalPoint(), m_anchorPoint);
            return;
        }
    }

    QPoint ToastNotificationsView::GetGlobalPoint() const
    {
        QWidget* host = parentWidget();
        QPoint point = m_offset;
        if (!host)
        {
            return point;
        }
        if (m_anchorPoint.x() == 1.0)
        {
            point.setX(host->width() - m_offset.x());
        }
        if (m_anchorPoint.y() == 1.0)
        {
            point.setY(host->height() - m_offset.y());
        }
        return host->mapToGlobal(point);
    }

    bool ToastNotificationsView::DuplicateNotificationInQueue(const VqQtComponents::ToastConfiguration& configuration) const
    {
        // Only a toast still to be seen makes another one a duplicate: one that has gone
        // (dismissed, expired) would otherwise refuse the same news for the rest of the session.
        return std::any_of(
            m_notifications.begin(), m_notifications.end(),
            [this, &configuration](const auto& entry) { return IsPending(entry.first) && entry.second->IsDuplicate(configuration); });
    }

    bool ToastNotificationsView::IsPending(ToastId toastId) const
    {
        // The toast on screen is shown, up to the moment it goes: its owners hear it gone before the queue lets it
        // go, and news asked for again from inside that notice duplicates nothing still to be seen.
        const VqQtComponents::ToastNotification* toast = FindToast(toastId);
        return toast &&
            (toast->isVisible() ||
             std::find(m_queuedNotifications.begin(), m_queuedNotifications.end(), toastId) != m_queuedNotifications.end());
    }
} // namespace VqToolsFramework
