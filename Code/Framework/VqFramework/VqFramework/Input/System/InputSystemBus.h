#pragma once
// The input system's own buses: requests to re-create the devices or run one
// input update, and the notifications around each update's device tick.

#include <VqCore/EBus/EBus.h>

namespace VqFramework
{
    class InputSystemRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        virtual ~InputSystemRequests() = default;

        //! During the device tick this waits for the end of the update.
        virtual void RecreateEnabledInputDevices() = 0;
        virtual void TickInput() = 0;
    };
    using InputSystemRequestBus = VQ::EBus<InputSystemRequests>;

    class InputSystemNotifications : public VQ::EBusTraits
    {
    public:
        //! A handler that connects goes in front of those already connected, so the one that
        //! connected last hears each update first.
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::MultipleOrdered;
        struct HandlerOrderCompare
        {
            bool operator()(const InputSystemNotifications*, const InputSystemNotifications*) const { return true; }
        };

        virtual ~InputSystemNotifications() = default;

        virtual void OnPreInputUpdate() {}
        virtual void OnPostInputUpdate() {}
    };
    using InputSystemNotificationBus = VQ::EBus<InputSystemNotifications>;
} // namespace VqFramework
