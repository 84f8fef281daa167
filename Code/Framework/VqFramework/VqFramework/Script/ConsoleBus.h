#pragma once
// How scripts run console commands and hear about executed ones. Nothing in
// this program answers ConsoleRequestBus or sends the notification: a request
// without a handler does nothing. Neither bus has a lock.

#include <VqCore/EBus/EBus.h>
#include <VqCore/RTTI/BehaviorEBusHandler.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqFramework
{
    class ConsoleRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        virtual ~ConsoleRequests() = default;

        virtual void ExecuteConsoleCommand(const char* command) = 0;

        //! Reflects "ConsoleRequestBus" into a behavior context; other contexts are left alone.
        static void Reflect(VQ::ReflectContext* context);
    };
    using ConsoleRequestBus = VQ::EBus<ConsoleRequests>;

    class ConsoleNotifications : public VQ::EBusTraits
    {
    public:
        virtual ~ConsoleNotifications() = default;

        virtual void OnConsoleCommandExecuted(const char* command) = 0;

        //! Reflects "ConsoleNotificationBus" with its script handler into a behavior context; other contexts are left alone.
        static void Reflect(VQ::ReflectContext* context);
    };
    using ConsoleNotificationBus = VQ::EBus<ConsoleNotifications>;

    //! Forwards executed commands to a script; the bus has one address, so ids are ignored.
    class ConsoleNotificationBusBehaviorHandler
        : public ConsoleNotificationBus::Handler
        , public VQ::BehaviorEBusHandler
    {
    public:
        VQ_TYPE_INFO(ConsoleNotificationBusBehaviorHandler, "{EE90D2DA-9339-4CE6-AF98-AF81E00E2AB3}")

        enum
        {
            FN_OnConsoleCommandExecuted = 0,
            FN_MAX
        };

        ConsoleNotificationBusBehaviorHandler();
        ~ConsoleNotificationBusBehaviorHandler() override;

        void OnConsoleCommandExecuted(const char* command) override;

        int GetFunctionIndex(const char* functionName) const override;
        bool Connect(VQ::BehaviorArgument* id = nullptr) override;
        void Disconnect(VQ::BehaviorArgument* id = nullptr) override;
        bool IsConnected() override;
        //! Warns that the bus has no ids and answers whether the handler is connected.
        bool IsConnectedId(VQ::BehaviorArgument* id) override;
    };
} // namespace VqFramework
