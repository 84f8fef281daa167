/*
 * Exposes the two console buses to scripts and carries executed commands from the bus into a
 * script function. The request bus is reflected as a callable event, the notification bus with the
 * handler class that scripts connect. That handler names its event on construction, and passes on
 * what arrives while it is connected under the same index.
 */
#include <VqFramework/Script/ConsoleBus.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>

namespace VqFramework
{
    void ConsoleRequests::Reflect(VQ::ReflectContext* context)
    {
        // A null context skips the cast and reflects nothing.
        if (auto* behavior = context ? VQ::RttiCast<VQ::BehaviorContext>(context) : nullptr)
        {
            behavior->EBus<ConsoleRequestBus>("ConsoleRequestBus")
                ->Attribute(VQ::Script::Attributes::Category, static_cast<const char*>("Utilities"))
                ->Event("ExecuteConsoleCommand", &ConsoleRequests::ExecuteConsoleCommand);
        }
    }

    void ConsoleNotifications::Reflect(VQ::ReflectContext* context)
    {
        if (auto* behavior = context ? VQ::RttiCast<VQ::BehaviorContext>(context) : nullptr)
        {
            behavior->EBus<ConsoleNotificationBus>("ConsoleNotificationBus")
                ->Attribute(VQ::Script::Attributes::Category, static_cast<const char*>("Utilities"))
                ->Handler<ConsoleNotificationBusBehaviorHandler>();
        }
    }

    ConsoleNotificationBusBehaviorHandler::ConsoleNotificationBusBehaviorHandler()
    {
        // FN_MAX is 1, giving one slot, index 0, which the next line names.
        m_events.resize(FN_MAX);
        SetEvent<void, const char*>(FN_OnConsoleCommandExecuted, "OnConsoleCommandExecuted");
    }

    // Covers a script that never disconnected: the bus must not keep a destroyed handler.
    ConsoleNotificationBusBehaviorHandler::~ConsoleNotificationBusBehaviorHandler() { BusDisconnect(); }

    void ConsoleNotificationBusBehaviorHandler::OnConsoleCommandExecuted(const char* command) { Call(FN_OnConsoleCommandExecuted, command); }

    int ConsoleNotificationBusBehaviorHandler::GetFunctionIndex(const char* functionName) const { return FindEventIndex(functionName); }

    bool ConsoleNotificationBusBehaviorHandler::Connect(VQ::BehaviorArgument*)
    {
        // A repeated call keeps the existing connection and still reports success.
        if (!BusIsConnected())
        {
            BusConnect();
        }
        return true;
    }

    void ConsoleNotificationBusBehaviorHandler::Disconnect(VQ::BehaviorArgument*)
    {
        if (BusIsConnected())
        {
            BusDisconnect();
        }
    }

    // Asks the bus itself, so no separate flag can go stale.
    bool ConsoleNotificationBusBehaviorHandler::IsConnected() { return BusIsConnected(); }

    bool ConsoleNotificationBusBehaviorHandler::IsConnectedId(VQ::BehaviorArgument*)
    {
        WarnConnectedWithoutId();
        return IsConnected();
    }
} // namespace VqFramework
