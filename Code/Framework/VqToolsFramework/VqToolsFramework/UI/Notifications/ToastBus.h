#pragma once
// Toasts over a host window. Requests go to one notifications view, addressed
// by the view's id; events about one toast go out at that toast's id, so a
// caller listens only to the toasts it asked for. User-interface thread only.

#include <VqQtComponents/Components/Notifications/ToastNotification.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>

#include <QPoint>
#include <QPointF>

namespace VqToolsFramework
{
    //! Toast ids come from the entity id generator; the invalid entity id means "no toast".
    using ToastId = VQ::EntityId;

    class ToastRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = VQ::u32;

        virtual ~ToastRequests() = default;

        //! Dismisses the toast, or takes it off the queue while it waits; unknown ids are ignored.
        virtual void HideToastNotification(ToastId toastId) = 0;
        //! Queues a toast at the view's anchor; the invalid id when a duplicate is refused.
        virtual ToastId ShowToastNotification(const VqQtComponents::ToastConfiguration& configuration) = 0;
        //! Shows a toast beside the mouse pointer at once, outside the queue.
        virtual ToastId ShowToastAtCursor(const VqQtComponents::ToastConfiguration& configuration) = 0;
        //! Shows a toast at a global point at once, outside the queue.
        virtual ToastId ShowToastAtPoint(
            const QPoint& screenPosition, const QPointF& anchorPoint, const VqQtComponents::ToastConfiguration& configuration) = 0;
    };
    using ToastRequestBus = VQ::EBus<ToastRequests>;

    class ToastNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Multiple;
        using BusIdType = ToastId;

        virtual ~ToastNotifications() = default;

        virtual void OnToastInteraction() {}
        virtual void OnToastHidden() {}
    };
    using ToastNotificationBus = VQ::EBus<ToastNotifications>;
} // namespace VqToolsFramework
