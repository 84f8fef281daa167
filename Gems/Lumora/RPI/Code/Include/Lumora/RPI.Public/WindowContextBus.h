#pragma once
// What a window context announces about its window, addressed by the native
// window handle.

#include <VqFramework/Windowing/WindowBus.h>

#include <VqCore/EBus/EBus.h>

#include <cstdint>

namespace VQ::RPI
{
    class WindowContextNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Multiple;
        using BusIdType = VqFramework::NativeWindowHandle;

        virtual ~WindowContextNotifications() = default;

        //! Sent after the window's default swap chain was resized, with its new size.
        virtual void OnWindowContextResized([[maybe_unused]] uint32_t width, [[maybe_unused]] uint32_t height) {}
    };
    using WindowContextNotificationBus = VQ::EBus<WindowContextNotifications>;
} // namespace VQ::RPI
