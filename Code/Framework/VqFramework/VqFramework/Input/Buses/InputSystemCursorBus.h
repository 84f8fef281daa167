#pragma once
// Requests about the operating system's cursor, addressed to the input device
// that owns it (the mouse). Routers of the bus see every call before the
// handler does.

#include <VqFramework/Input/Devices/InputDeviceId.h>

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Vector2.h>

namespace VqFramework
{
    enum class SystemCursorState : int
    {
        //! What a mouse without a platform reports.
        Unknown = 0,
        //! Hidden and held inside the window, as while the editor captures the cursor.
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
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = InputDeviceId;

        virtual ~InputSystemCursorRequests() = default;

        virtual void SetSystemCursorState(SystemCursorState state) = 0;
        virtual SystemCursorState GetSystemCursorState() const = 0;
        //! Each component from 0 to 1 across the window.
        virtual void SetSystemCursorPositionNormalized(VQ::Vector2 positionNormalized) = 0;
        virtual VQ::Vector2 GetSystemCursorPositionNormalized() const = 0;
    };
    using InputSystemCursorRequestBus = VQ::EBus<InputSystemCursorRequests>;

    //! For platform implementations that keep the cursor inside a window; nothing here sends to it.
    class InputSystemCursorConstraintRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        virtual ~InputSystemCursorConstraintRequests() = default;
        //! The native window the cursor is held in, or null.
        virtual void* GetSystemCursorConstraintWindow() const = 0;
    };
    using InputSystemCursorConstraintRequestBus = VQ::EBus<InputSystemCursorConstraintRequests>;
} // namespace VqFramework
