#pragma once
// Devices that connect or disconnect, and the text typed on them. Both buses
// serve their handlers from the highest priority down, equal priorities in
// connection order, like the channel notification bus.

#include <VqCore/EBus/EBus.h>
#include <VqCore/std/string/string.h>

namespace VqFramework
{
    class InputDevice;

    class InputDeviceNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::MultipleOrdered;
        struct HandlerOrderCompare
        {
            bool operator()(const InputDeviceNotifications* left, const InputDeviceNotifications* right) const
            {
                return left->GetPriority() > right->GetPriority();
            }
        };

        virtual ~InputDeviceNotifications() = default;

        virtual void OnInputDeviceConnectedEvent(const InputDevice& inputDevice) { VQ_UNUSED(inputDevice); }
        virtual void OnInputDeviceDisconnectedEvent(const InputDevice& inputDevice) { VQ_UNUSED(inputDevice); }
        virtual VQ::s32 GetPriority() const { return 0; }
    };
    using InputDeviceNotificationBus = VQ::EBus<InputDeviceNotifications>;

    class InputTextNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::MultipleOrdered;
        struct HandlerOrderCompare
        {
            bool operator()(const InputTextNotifications* left, const InputTextNotifications* right) const
            {
                return left->GetPriority() > right->GetPriority();
            }
        };

        virtual ~InputTextNotifications() = default;

        //! The text is UTF-8.
        virtual void OnInputTextEvent(const VQStd::string& textUTF8, bool& hasBeenConsumed) = 0;
        virtual VQ::s32 GetPriority() const { return 0; }
    };
    using InputTextNotificationBus = VQ::EBus<InputTextNotifications>;
} // namespace VqFramework
