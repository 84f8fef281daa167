// The script side of the input system: the reflected classes and buses, and the
// handlers that forward notifications to script functions.

#include "InputTestDevice.h"

#include <VqFramework/Input/Buses/InputBehaviorHandlers.h>
#include <VqFramework/Input/Channels/InputChannelDigital.h>
#include <VqFramework/Input/System/InputSystemComponent.h>

#include <Common/RecordingTrace.h>

#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
    using VqFramework::InputDeviceId;
    using VqInputTest::TestDevice;

    // Generic hook that appends one entry per event to the std::vector<std::string> that userData
    // must point to. Arguments of types other than bool leave no trace, so a channel event, whose
    // channel argument is skipped, becomes "OnInputChannelEvent false".
    void RecordEvent(void* userData, const char* eventName, int, VQ::BehaviorArgument*, int numArgs, VQ::BehaviorArgument* arguments)
    {
        std::string entry = eventName;
        for (int i = 0; i < numArgs; ++i)
        {
            // The type id is compared before the cast because the value address carries no type of
            // its own, and another type must not be read as a bool.
            if (arguments[i].m_typeId == VQ::VqTypeInfo<bool>::Uuid())
            {
                entry += *static_cast<const bool*>(arguments[i].GetValueAddress()) ? " true" : " false";
            }
        }
        static_cast<std::vector<std::string>*>(userData)->push_back(entry);
    }

    // Owns one behavior handler and records what it forwards. The hooks keep the address of
    // m_received, so the object must stay where it was built; moving it would leave them pointing
    // at the old vector.
    struct ScriptHandler
    {
        ScriptHandler(VQ::BehaviorEBusHandler* (*create)(), void (*destroy)(VQ::BehaviorEBusHandler*))
            : m_handler(create(), destroy)
        {
            // Hooks go in before Connect, so no event can arrive while its function is still
            // missing. m_received is already constructed at this point, as members are initialized
            // before the constructor body runs.
            for (const VQ::BehaviorEBusHandler::BusForwarderEvent& event : m_handler->GetEvents())
            {
                EXPECT_TRUE(m_handler->InstallGenericHook(event.m_name, &RecordEvent, &m_received)) << event.m_name;
            }
            m_handler->Connect();
        }
        // The destroy function passed to the constructor is the deleter, so a handler is released
        // by the counterpart of the function that created it.
        std::unique_ptr<VQ::BehaviorEBusHandler, void (*)(VQ::BehaviorEBusHandler*)> m_handler;
        std::vector<std::string> m_received;
    };

    TEST(InputScript, ClassesAndBusesAreReflected)
    {
        // Set up before Reflect is called, as the closing checks look for asserts and errors
        // raised while reflecting.
        VqTest::RecordingTrace trace;
        VQ::BehaviorContext behavior;
        VqFramework::InputSystemComponent::Reflect(&behavior);
        for (const char* name : { "InputChannelId", "InputDeviceId", "InputChannelRequest_BusId", "InputChannel", "InputDevice", "InputDeviceKeyboard",
                 "InputDeviceMouse", "InputDeviceGamepad", "InputDeviceTouch", "InputDeviceMotion", "InputDeviceVirtualKeyboard" })
        {
            EXPECT_TRUE(behavior.m_classesByName.contains(name)) << name;
        }
        // These counts are exact, so adding or dropping a reflected property on one of these
        // classes fails here until the number is changed too.
        EXPECT_EQ(behavior.m_classesByName.at("InputDeviceGamepad")->m_properties.size(), 31u);
        EXPECT_EQ(behavior.m_classesByName.at("InputDeviceMouse")->m_properties.size(), 9u) << "the cursor channel is not shown";
        EXPECT_EQ(behavior.m_classesByName.at("InputDeviceTouch")->m_properties.size(), 11u);
        EXPECT_EQ(behavior.m_classesByName.at("InputDeviceMotion")->m_properties.size(), 10u);
        EXPECT_EQ(behavior.m_classesByName.at("InputDeviceVirtualKeyboard")->m_properties.size(), 4u);
        EXPECT_TRUE(behavior.m_classesByName.at("InputChannel")->m_properties.contains("State_Ended"));
        // Notification buses need a handler creator as well, since scripts listen on them; for the
        // request buses below, being found by name is enough.
        for (const char* name : { "InputChannelNotificationBus", "InputDeviceNotificationBus", "InputSystemNotificationBus" })
        {
            const VQ::BehaviorEBus* bus = behavior.FindEBusByReflectedName(name);
            // An ASSERT, because the next line dereferences bus.
            ASSERT_NE(bus, nullptr) << name;
            EXPECT_NE(bus->m_createHandler, nullptr) << name;
        }
        for (const char* name : { "InputChannelRequestBus", "InputDeviceRequestBus", "InputSystemRequestBus" })
        {
            EXPECT_NE(behavior.FindEBusByReflectedName(name), nullptr) << name;
        }
        EXPECT_EQ(behavior.FindEBusByReflectedName("InputChannelRequestBus")->m_events.size(), 5u);
        EXPECT_TRUE(trace.Asserts().empty());
        EXPECT_TRUE(trace.Errors().empty());
    }

    TEST(InputScript, ChannelHandlerSkipsConsumedEventsAndNeverConsumes)
    {
        ScriptHandler script(&VqFramework::InputChannelNotificationBusBehaviorHandler::Create, &VqFramework::InputChannelNotificationBusBehaviorHandler::Destroy);
        // Priority -1 puts this recorder after the script handler, while 10 puts the consumer
        // further down before it, even though that one connects later.
        VqInputTest::Recorder after(-1);
        TestDevice device(InputDeviceId("test_device"));
        auto& button = device.Add<VqFramework::InputChannelDigital>("test_button");
        button.ProcessRawInputEvent(true);
        EXPECT_EQ(script.m_received, (std::vector<std::string>{ "OnInputChannelEvent false" }));
        EXPECT_EQ(after.m_events.size(), 1u) << "the script handler did not consume";

        VqInputTest::Recorder consumer(10, true);
        button.ProcessRawInputEvent(false);
        EXPECT_EQ(script.m_received.size(), 1u) << "consumed before it: skipped";
    }

    TEST(InputScript, DeviceAndSystemHandlersForwardTheirEvents)
    {
        // Each handler must record the events of its own bus only, so the two device broadcasts
        // and the two system broadcasts end up in separate lists.
        ScriptHandler devices(&VqFramework::InputDeviceNotificationBusBehaviorHandler::Create, &VqFramework::InputDeviceNotificationBusBehaviorHandler::Destroy);
        ScriptHandler system(&VqFramework::InputSystemNotificationBusBehaviorHandler::Create, &VqFramework::InputSystemNotificationBusBehaviorHandler::Destroy);
        TestDevice device(InputDeviceId("test_device"));
        device.BroadcastInputDeviceConnectedEvent();
        device.BroadcastInputDeviceDisconnectedEvent();
        VqFramework::InputSystemNotificationBus::Broadcast(&VqFramework::InputSystemNotifications::OnPreInputUpdate);
        VqFramework::InputSystemNotificationBus::Broadcast(&VqFramework::InputSystemNotifications::OnPostInputUpdate);
        EXPECT_EQ(devices.m_received, (std::vector<std::string>{ "OnInputDeviceConnectedEvent", "OnInputDeviceDisconnectedEvent" }));
        EXPECT_EQ(system.m_received, (std::vector<std::string>{ "OnPreInputUpdate", "OnPostInputUpdate" }));
        // Disconnecting leaves the handler and its hooks in place but takes it off the bus, so the
        // third device broadcast is not recorded and the count stays at two.
        devices.m_handler->Disconnect();
        device.BroadcastInputDeviceConnectedEvent();
        EXPECT_EQ(devices.m_received.size(), 2u);
    }
} // namespace
