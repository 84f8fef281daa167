#pragma once
// The order in which editor features register with the action manager: each
// hook reaches every handler before the next one starts, so menus exist
// before actions are bound to them. Handlers answer only the hooks they need.

#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework
{
    class ActionManagerRegistrationNotifications : public VQ::EBusTraits
    {
    public:
        virtual void OnActionContextRegistrationHook() {}
        virtual void OnActionContextModeRegistrationHook() {}
        virtual void OnActionUpdaterRegistrationHook() {}
        virtual void OnMenuBarRegistrationHook() {}
        virtual void OnMenuRegistrationHook() {}
        virtual void OnToolBarAreaRegistrationHook() {}
        virtual void OnToolBarRegistrationHook() {}
        virtual void OnActionRegistrationHook() {}
        virtual void OnWidgetActionRegistrationHook() {}
        virtual void OnActionContextModeBindingHook() {}
        virtual void OnMenuBindingHook() {}
        virtual void OnToolBarBindingHook() {}
        virtual void OnPostActionManagerRegistrationHook() {}

        virtual ~ActionManagerRegistrationNotifications() = default;
    };

    using ActionManagerRegistrationNotificationBus = VQ::EBus<ActionManagerRegistrationNotifications>;
} // namespace VqToolsFramework
