/*
 * Ties each registration hook to a named script event and controls when the handler listens to the
 * bus. The constructor fills the event table by slot number, Connect and Disconnect join and leave
 * the bus, and the destructor leaves it for good.
 */
#include <VqToolsFramework/ActionManager/ActionManagerRegistrationNotificationHandler.h>

namespace VqToolsFramework::Internal
{
    ActionManagerRegistrationNotificationBusHandler::ActionManagerRegistrationNotificationBusHandler()
    {
        // The table gets its size first because the slot numbers used below run from 0 to 12 and
        // FN_MAX is 13.
        m_events.resize(FN_MAX);
        SetEvent<void>(FN_OnActionContextRegistrationHook, "OnActionContextRegistrationHook");
        SetEvent<void>(FN_OnActionContextModeRegistrationHook, "OnActionContextModeRegistrationHook");
        SetEvent<void>(FN_OnActionUpdaterRegistrationHook, "OnActionUpdaterRegistrationHook");
        SetEvent<void>(FN_OnMenuBarRegistrationHook, "OnMenuBarRegistrationHook");
        SetEvent<void>(FN_OnMenuRegistrationHook, "OnMenuRegistrationHook");
        SetEvent<void>(FN_OnToolBarAreaRegistrationHook, "OnToolBarAreaRegistrationHook");
        SetEvent<void>(FN_OnToolBarRegistrationHook, "OnToolBarRegistrationHook");
        SetEvent<void>(FN_OnActionRegistrationHook, "OnActionRegistrationHook");
        SetEvent<void>(FN_OnWidgetActionRegistrationHook, "OnWidgetActionRegistrationHook");
        SetEvent<void>(FN_OnActionContextModeBindingHook, "OnActionContextModeBindingHook");
        SetEvent<void>(FN_OnMenuBindingHook, "OnMenuBindingHook");
        SetEvent<void>(FN_OnToolBarBindingHook, "OnToolBarBindingHook");
        SetEvent<void>(FN_OnPostActionManagerRegistrationHook, "OnPostActionManagerRegistrationHook");
    }

    ActionManagerRegistrationNotificationBusHandler::~ActionManagerRegistrationNotificationBusHandler()
    {
        // Leaving here, while the overrides of this class still exist, keeps a hook from reaching
        // a half-destroyed object.
        BusDisconnect();
    }

    bool ActionManagerRegistrationNotificationBusHandler::Connect(VQ::BehaviorArgument*)
    {
        // A repeated call keeps the existing connection and still returns true; the id argument is
        // not read.
        if (!BusIsConnected())
        {
            BusConnect();
        }
        return true;
    }

    void ActionManagerRegistrationNotificationBusHandler::Disconnect(VQ::BehaviorArgument*)
    {
        if (BusIsConnected())
        {
            BusDisconnect();
        }
    }

    bool ActionManagerRegistrationNotificationBusHandler::IsConnectedId(VQ::BehaviorArgument*)
    {
        // The id cannot narrow the answer, so after the warning the result is the same as
        // IsConnected.
        WarnConnectedWithoutId();
        return IsConnected();
    }
} // namespace VqToolsFramework::Internal
