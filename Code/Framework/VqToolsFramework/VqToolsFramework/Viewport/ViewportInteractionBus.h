#pragma once
// What a viewport tells about itself, addressed by its viewport id: keyboard
// focus coming and going. Also the cursor styles a viewport may override the
// application's cursor with.

#include <VqFramework/Viewport/ViewportId.h>

#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework::ViewportInteraction
{
    enum class CursorStyleOverride
    {
        Forbidden,
    };

    class ViewportInteractionNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VqFramework::ViewportId;

        virtual void OnViewportFocusIn() {}
        virtual void OnViewportFocusOut() {}

        virtual ~ViewportInteractionNotifications() = default;
    };

    using ViewportInteractionNotificationBus = VQ::EBus<ViewportInteractionNotifications>;
} // namespace VqToolsFramework::ViewportInteraction
