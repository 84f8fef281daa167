#pragma once
// The script handlers of the input notification buses. Each connects without an
// address at the default priority and forwards its events to the script
// functions bound to them; an event without one is ignored. The channel
// handler skips events an earlier handler consumed and never consumes itself.

#include <VqFramework/Input/Buses/InputChannelNotificationBus.h>
#include <VqFramework/Input/Buses/InputDeviceNotificationBus.h>
#include <VqFramework/Input/System/InputSystemBus.h>

#include <VqCore/RTTI/BehaviorEBusHandler.h>

namespace VqFramework
{
    //! Connection by a script: one address, so no id is taken.
    template<class Bus>
    class SingleAddressBehaviorHandler
        : public Bus::Handler
        , public VQ::BehaviorEBusHandler
    {
    public:
        ~SingleAddressBehaviorHandler() override { Bus::Handler::BusDisconnect(); }

        int GetFunctionIndex(const char* functionName) const override { return FindEventIndex(functionName); }
        bool Connect(VQ::BehaviorArgument* = nullptr) override
        {
            if (!Bus::Handler::BusIsConnected())
            {
                Bus::Handler::BusConnect();
            }
            return true;
        }
        void Disconnect(VQ::BehaviorArgument* = nullptr) override { Bus::Handler::BusDisconnect(); }
        bool IsConnected() override { return Bus::Handler::BusIsConnected(); }
        bool IsConnectedId(VQ::BehaviorArgument*) override
        {
            WarnConnectedWithoutId();
            return IsConnected();
        }
    };

    class InputChannelNotificationBusBehaviorHandler : public SingleAddressBehaviorHandler<InputChannelNotificationBus>
    {
    public:
        VQ_TYPE_INFO(InputChannelNotificationBusBehaviorHandler, "{88A23B57-E8EB-49B7-817C-2C85CE0C09E8}")
        enum
        {
            FN_OnInputChannelEvent = 0,
            FN_MAX
        };

        InputChannelNotificationBusBehaviorHandler();
        //! The script sees the channel and false; the caller's flag stays as it was.
        void OnInputChannelEvent(const InputChannel& inputChannel, bool& hasBeenConsumed) override;

        static VQ::BehaviorEBusHandler* Create() { return new InputChannelNotificationBusBehaviorHandler(); }
        static void Destroy(VQ::BehaviorEBusHandler* handler) { delete handler; }
    };

    class InputDeviceNotificationBusBehaviorHandler : public SingleAddressBehaviorHandler<InputDeviceNotificationBus>
    {
    public:
        VQ_TYPE_INFO(InputDeviceNotificationBusBehaviorHandler, "{95C1315E-C568-458B-B29F-8FC610B25EF7}")
        enum
        {
            FN_OnInputDeviceConnectedEvent = 0,
            FN_OnInputDeviceDisconnectedEvent,
            FN_MAX
        };

        InputDeviceNotificationBusBehaviorHandler();
        void OnInputDeviceConnectedEvent(const InputDevice& inputDevice) override;
        void OnInputDeviceDisconnectedEvent(const InputDevice& inputDevice) override;

        static VQ::BehaviorEBusHandler* Create() { return new InputDeviceNotificationBusBehaviorHandler(); }
        static void Destroy(VQ::BehaviorEBusHandler* handler) { delete handler; }
    };

    class InputSystemNotificationBusBehaviorHandler : public SingleAddressBehaviorHandler<InputSystemNotificationBus>
    {
    public:
        VQ_TYPE_INFO(InputSystemNotificationBusBehaviorHandler, "{2F3417A3-41FD-4FBB-B0B6-F154F068F4F8}")
        enum
        {
            FN_OnPreInputUpdate = 0,
            FN_OnPostInputUpdate,
            FN_MAX
        };

        InputSystemNotificationBusBehaviorHandler();
        void OnPreInputUpdate() override;
        void OnPostInputUpdate() override;

        static VQ::BehaviorEBusHandler* Create() { return new InputSystemNotificationBusBehaviorHandler(); }
        static void Destroy(VQ::BehaviorEBusHandler* handler) { delete handler; }
    };
} // namespace VqFramework
