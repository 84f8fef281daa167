#pragma once
// Requests about the operating system's cursor, addressed to the input device
// that owns it (the mouse). Routers of the bus see every call before the
// handler does. Only the cursor requests live here so far.

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Crc.h>

namespace VqFramework
{
    //! Which input device a request is addressed to: the Crc32 of the device's name.
    using InputDeviceId = VQ::u32;

    struct InputDeviceMouse
    {
        //! The Crc32 of "mouse".
        static constexpr InputDeviceId Id = 0xAF35B6ED;
    };

    enum class SystemCursorState : int
    {
        Unknown = 0,
        ConstrainedAndHidden = 1,
        ConstrainedAndVisible = 2,
        UnconstrainedAndHidden = 3,
        //! Free to leave the window and shown, as a user stopped in a debugger needs it.
        UnconstrainedAndVisible = 4,
    };

    class InputSystemCursorRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = InputDeviceId;

        virtual ~InputSystemCursorRequests() = default;

        virtual void SetSystemCursorState(SystemCursorState state) = 0;
        virtual SystemCursorState GetSystemCursorState() = 0;
    };
    using InputSystemCursorRequestBus = VQ::EBus<InputSystemCursorRequests>;
} // namespace VqFramework
