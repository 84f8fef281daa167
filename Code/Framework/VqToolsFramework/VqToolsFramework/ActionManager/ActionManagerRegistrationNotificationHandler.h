/*
 * Carries native hook broadcasts over to script functions. A broadcast arrives in the matching
 * override, which hands its slot number to Call, and the slot leads to the event that the
 * constructor named. The enum is therefore the key shared by the overrides and the event table: a
 * new hook needs an enumerator, a SetEvent line and an override that agree. Instances are made and
 * released through the static Create and Destroy.
 */
#pragma once
// The script handler of the registration hooks: a script connects to
// "ActionManagerRegistrationNotificationBus" and hears each hook as an event
// of the same name, in the bus's slot order.

#include <VqToolsFramework/ActionManager/ActionManagerRegistrationNotificationBus.h>

#include <VqCore/RTTI/BehaviorEBusHandler.h>

namespace VqToolsFramework::Internal
{
    // The first base receives the hooks from the bus; the second holds the script events that Call
    // reaches.
    class ActionManagerRegistrationNotificationBusHandler
        : public ActionManagerRegistrationNotificationBus::Handler
        , public VQ::BehaviorEBusHandler
    {
    public:
        VQ_TYPE_INFO(ActionManagerRegistrationNotificationBusHandler, "{A9397A5D-0B04-4552-814F-0B4F385A3890}")

        enum
        {
            // Numbering starts at 0 and rises by one, so FN_OnMenuRegistrationHook is 4 and the
            // last hook is 12. These values index the event table, so an enumerator put in the
            // middle shifts those after it.
            FN_OnActionContextRegistrationHook = 0,
            FN_OnActionContextModeRegistrationHook,
            FN_OnActionUpdaterRegistrationHook,
            FN_OnMenuBarRegistrationHook,
            FN_OnMenuRegistrationHook,
            FN_OnToolBarAreaRegistrationHook,
            FN_OnToolBarRegistrationHook,
            FN_OnActionRegistrationHook,
            FN_OnWidgetActionRegistrationHook,
            FN_OnActionContextModeBindingHook,
            FN_OnMenuBindingHook,
            FN_OnToolBarBindingHook,
            FN_OnPostActionManagerRegistrationHook,
            // Not an event but the number of slots, 13 here; it has to stay last for the table to
            // be sized correctly.
            FN_MAX
        };

        ActionManagerRegistrationNotificationBusHandler();
        ~ActionManagerRegistrationNotificationBusHandler() override;

        // The hooks take no arguments and return nothing, so the slot number is all an override
        // has to pass on. A wrong constant here would raise another hook's event without any
        // compile error.
        void OnActionContextRegistrationHook() override { Call(FN_OnActionContextRegistrationHook); }
        void OnActionContextModeRegistrationHook() override { Call(FN_OnActionContextModeRegistrationHook); }
        void OnActionUpdaterRegistrationHook() override { Call(FN_OnActionUpdaterRegistrationHook); }
        void OnMenuBarRegistrationHook() override { Call(FN_OnMenuBarRegistrationHook); }
        void OnMenuRegistrationHook() override { Call(FN_OnMenuRegistrationHook); }
        void OnToolBarAreaRegistrationHook() override { Call(FN_OnToolBarAreaRegistrationHook); }
        void OnToolBarRegistrationHook() override { Call(FN_OnToolBarRegistrationHook); }
        void OnActionRegistrationHook() override { Call(FN_OnActionRegistrationHook); }
        void OnWidgetActionRegistrationHook() override { Call(FN_OnWidgetActionRegistrationHook); }
        void OnActionContextModeBindingHook() override { Call(FN_OnActionContextModeBindingHook); }
        void OnMenuBindingHook() override { Call(FN_OnMenuBindingHook); }
        void OnToolBarBindingHook() override { Call(FN_OnToolBarBindingHook); }
        void OnPostActionManagerRegistrationHook() override { Call(FN_OnPostActionManagerRegistrationHook); }

        //! The hook's position in the bus, or -1 for an unknown name.
        int GetFunctionIndex(const char* functionName) const override { return FindEventIndex(functionName); }
        bool Connect(VQ::BehaviorArgument* id = nullptr) override;
        void Disconnect(VQ::BehaviorArgument* id = nullptr) override;
        bool IsConnected() override { return BusIsConnected(); }
        //! The bus has no ids: warns and answers whether the handler is connected at all.
        bool IsConnectedId(VQ::BehaviorArgument* id) override;

        // The caller owns the handler and gives it back through Destroy, whose delete matches this
        // new.
        static VQ::BehaviorEBusHandler* Create() { return new ActionManagerRegistrationNotificationBusHandler(); }
        static void Destroy(VQ::BehaviorEBusHandler* handler) { delete handler; }
    };
} // namespace VqToolsFramework::Internal
