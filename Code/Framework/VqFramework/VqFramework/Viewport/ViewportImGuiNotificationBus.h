#pragma once
// Sent by a viewport's ImGui layer when it is switched on or off and when one
// of its drop-down menus opens or closes, so that overlays beneath it can make
// room.

#include <VqCore/EBus/EBus.h>

namespace VqFramework
{
    class ViewportImGuiNotifications : public VQ::EBusTraits
    {
    public:
        virtual void OnImGuiActivated() {}
        virtual void OnImGuiDeactivated() {}
        virtual void OnImGuiDropDownShown() {}
        virtual void OnImGuiDropDownHidden() {}

        virtual ~ViewportImGuiNotifications() = default;
    };
    using ViewportImGuiNotificationBus = VQ::EBus<ViewportImGuiNotifications>;
} // namespace VqFramework
