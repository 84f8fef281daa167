#pragma once
// Vibration and light-bar requests addressed to one device (a gamepad) by id.
// The device hands them to its platform half, which gives them their meaning.

#include <VqFramework/Input/Devices/InputDeviceId.h>

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Color.h>

namespace VqFramework
{
    class InputHapticFeedbackRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = InputDeviceId;

        virtual ~InputHapticFeedbackRequests() = default;
        virtual void SetVibration(float leftMotorSpeedNormalized, float rightMotorSpeedNormalized) = 0;
    };
    using InputHapticFeedbackRequestBus = VQ::EBus<InputHapticFeedbackRequests>;

    class InputLightBarRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = InputDeviceId;

        virtual ~InputLightBarRequests() = default;
        virtual void SetLightBarColor(const VQ::Color& color) = 0;
        virtual void ResetLightBarColor() = 0;
    };
    using InputLightBarRequestBus = VQ::EBus<InputLightBarRequests>;
} // namespace VqFramework
