/*
 * Exercises behaviour common to input devices, with TestDevice objects and hand-added digital
 * channels in place of hardware. Devices answer bus requests once constructed, so a test creates
 * them, broadcasts a tick, a query or an application lifecycle event, and checks the filled
 * containers or what its listeners heard. Two tests deal with re-entrancy, where a listener
 * destroys, resets or queries the device from inside a broadcast that device is still making.
 */
#include "InputTestDevice.h"

#include <VqFramework/Input/Channels/InputChannelDigital.h>

#include <Tests/Support/CallbackMatrix.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
    using VqFramework::InputChannelId;
    using VqFramework::InputDeviceId;
    using VqFramework::InputDeviceRequestBus;
    using VqFramework::InputDeviceRequests;
    using State = VqFramework::InputChannel::State;
    using VqInputTest::Recorder;
    using VqInputTest::TestDevice;

    TEST(InputDevice, TickBroadcastVisitsDevicesByIndexThenNameCrc)
    {
        // Constructed in an order unlike the expected one, so visiting devices in order of
        // creation would fail.
        TestDevice gamepad1(InputDeviceId("gamepad", 1));
        TestDevice keyboard(InputDeviceId("keyboard", 0));
        TestDevice gamepad0(InputDeviceId("gamepad", 0));
        // The log is static and may still hold pointers to devices of earlier tests.
        TestDevice::m_tickLog.clear();
        InputDeviceRequestBus::Broadcast(&InputDeviceRequests::TickInputDevice);
        // The index is compared first, which puts gamepad 1 last. Between the two devices of index
        // 0 the CRC of the name decides, so other names need not come out alphabetically.
        EXPECT_EQ(TestDevice::m_tickLog, (std::vector<const TestDevice*>{ &gamepad0, &keyboard, &gamepad1 }));
    }

    TEST(InputDevice, QueriesCollectFromEveryDeviceWithoutClearing)
    {
        // The second argument is the local user the device is assigned to, which the lookup for
        // user 2 below depends on.
        TestDevice first(InputDeviceId("test_device", 0), 1);
        TestDevice second(InputDeviceId("test_device", 1), 2);
        first.Add<VqFramework::InputChannelDigital>("test_a");
        second.Add<VqFramework::InputChannelDigital>("test_b");

        // Seeded with an id no device has: 1 + 2 devices makes 3, while a query that cleared the
        // set first would leave fewer.
        InputDeviceRequests::InputDeviceIdSet ids{ InputDeviceId("kept") };
        InputDeviceRequestBus::Broadcast(&InputDeviceRequests::GetInputDeviceIds, ids);
        EXPECT_EQ(ids.size(), 3u);

        InputDeviceRequests::InputDeviceByIdMap byUser;
        InputDeviceRequestBus::Broadcast(&InputDeviceRequests::GetInputDevicesByIdWithAssignedLocalUserId, byUser, 2u);
        ASSERT_EQ(byUser.size(), 1u);
        EXPECT_EQ(byUser.begin()->second, &second);
        // The map still holds the result for user 2, so a device that cleared it on a mismatch
        // would be noticed.
        InputDeviceRequestBus::Broadcast(&InputDeviceRequests::GetInputDevicesByIdWithAssignedLocalUserId, byUser, 99u);
        EXPECT_EQ(byUser.size(), 1u) << "no device of that user leaves the map as it was";

        InputDeviceRequests::InputChannelIdSet channels;
        InputDeviceRequestBus::Broadcast(&InputDeviceRequests::GetInputChannelIds, channels);
        EXPECT_TRUE(channels.contains(InputChannelId("test_a")) && channels.contains(InputChannelId("test_b")));

        // Name and index must both match; index 5 of the same name finds nothing and gives null.
        EXPECT_EQ(InputDeviceRequests::FindInputDevice(InputDeviceId("test_device", 1)), &second);
        EXPECT_EQ(InputDeviceRequests::FindInputDevice(InputDeviceId("test_device", 5)), nullptr);

        // A device with no text for a channel must leave the caller's string alone, not empty it.
        VQStd::string text = "unchanged";
        first.GetPhysicalKeyOrButtonText(InputChannelId("test_a"), text);
        EXPECT_EQ(text, "unchanged");
    }

    TEST(InputDevice, ConstrainedApplicationEndsHeldChannelsButSuspendChangesNothing)
    {
        using Events = VqFramework::ApplicationLifecycleEvents;
        TestDevice device(InputDeviceId("test_device"));
        auto& held = device.Add<VqFramework::InputChannelDigital>("test_held");
        // Has to exist before the press below, or the Began event would be missing from the list.
        Recorder recorder;
        held.ProcessRawInputEvent(true);
        VqFramework::ApplicationLifecycleEventBus::Broadcast(&Events::OnApplicationSuspended, Events::Event::None);
        VqFramework::ApplicationLifecycleEventBus::Broadcast(&Events::OnApplicationResumed, Events::Event::Suspend);
        EXPECT_TRUE(held.IsActive());
        VqFramework::ApplicationLifecycleEventBus::Broadcast(&Events::OnApplicationConstrained, Events::Event::None);
        // Began comes from the press and Ended from the constraint, so suspending and resuming in
        // between added no event.
        EXPECT_EQ(recorder.States(), (std::vector<State>{ State::Began, State::Ended }));
        // The reset takes the channel through Ended to Idle at once, without waiting for a tick.
        EXPECT_TRUE(held.IsStateIdle());
        // The user lets go of the key after the reset has already ended it; a release on an idle
        // channel changes no state and so sends no event.
        held.ProcessRawInputEvent(false);
        EXPECT_EQ(recorder.m_events.size(), 2u) << "the later release produces nothing";
    }

    TEST(InputDevice, AListenerMayDestroyTheDeviceWhoseChannelsAreBeingReset)
    {
        //! Lets the device go at the first event it hears.
        class Destroyer : public VqFramework::InputChannelEventListener
        {
        public:
            Destroyer()
                : InputChannelEventListener(0, true)
            {
            }
            bool OnInputChannelEventFiltered(const VqFramework::InputChannel&) override
            {
                // Stays off while the channels are pressed, since those presses are events too and
                // the first would destroy the device before the reset under test.
                if (m_armed)
                {
                    ++m_events;
                    // Destroying the device can send further events that re-enter this method.
                    // unique_ptr sets itself to null before it deletes, so a nested reset finds
                    // nothing to delete.
                    m_device.reset();
                }
                return false;
            }
            std::unique_ptr<TestDevice> m_device;
            bool m_armed = false;
            int m_events = 0;
        };
        using Events = VqFramework::ApplicationLifecycleEvents;
        // Runs the same scenario for a direct call and for the lifecycle bus, where the device
        // goes while the bus is still dispatching to it.
        for (bool throughTheBus : { false, true })
        {
            SCOPED_TRACE(throughTheBus ? "constrained" : "reset");
            Destroyer destroyer;
            destroyer.m_device = std::make_unique<TestDevice>(InputDeviceId("test_device"));
            // Needed to make the call without going through the owner; it dangles as soon as the
            // first event arrives.
            TestDevice* device = destroyer.m_device.get();
            // Three held channels, so two are still to be reset when the device disappears at the
            // first.
            for (const char* name : { "test_a", "test_b", "test_c" })
            {
                device->Add<VqFramework::InputChannelDigital>(name).ProcessRawInputEvent(true);
            }
            destroyer.m_armed = true;
            if (throughTheBus)
            {
                VqFramework::ApplicationLifecycleEventBus::Broadcast(&Events::OnApplicationConstrained, Events::Event::None);
            }
            else
            {
                device->ResetInputChannelStates();
            }
            EXPECT_EQ(destroyer.m_device, nullptr);
            // A lower bound, because channels that end during the destruction may be heard as
            // well.
            EXPECT_GE(destroyer.m_events, 1);
        }
    }

    TEST(InputDevice, NotificationAndTextBroadcastsReachTheirHandlers)
    {
        struct Watcher
            : VqFramework::InputDeviceNotificationBus::Handler
            , VqFramework::InputTextNotificationBus::Handler
        {
            Watcher()
            {
                VqFramework::InputDeviceNotificationBus::Handler::BusConnect();
                VqFramework::InputTextNotificationBus::Handler::BusConnect();
            }
            ~Watcher() override
            {
                VqFramework::InputDeviceNotificationBus::Handler::BusDisconnect();
                VqFramework::InputTextNotificationBus::Handler::BusDisconnect();
            }
            void OnInputDeviceConnectedEvent(const VqFramework::InputDevice& device) override { m_log.push_back(std::string("+") + device.GetInputDeviceId().GetName()); }
            void OnInputDeviceDisconnectedEvent(const VqFramework::InputDevice& device) override { m_log.push_back(std::string("-") + device.GetInputDeviceId().GetName()); }
            void OnInputTextEvent(const VQStd::string& text, bool& consumed) override
            {
                // Setting the flag is what tests it: were it carried over, the second text would
                // be logged as "consumed" instead of "again".
                m_log.push_back(consumed ? std::string("consumed") : std::string(text.c_str()));
                consumed = true;
            }
            std::vector<std::string> m_log;
        } watcher;
        TestDevice device(InputDeviceId("test_device"));
        device.BroadcastInputDeviceConnectedEvent();
        // Holds a two-byte UTF-8 character, which must arrive byte for byte.
        device.BroadcastInputTextEvent("h\xC3\xA9");
        device.BroadcastInputTextEvent("again");
        device.BroadcastInputDeviceDisconnectedEvent();
        EXPECT_EQ(watcher.m_log, (std::vector<std::string>{ "+test_device", "h\xC3\xA9", "again", "-test_device" })) << "each text has a fresh consumed flag";
    }
    // What a listener of the device's own broadcasts (its connection, a channel event it sends for a command) may
    // do from inside: broadcast again, ask the device, disconnect itself or another, reset the device's channels
    // or destroy the device. Every listener after it is handed a live device and channel.
    TEST(InputDevice, WhatAListenerOfTheDevicesBroadcastsDoesLeavesTheDeviceWorking)
    {
        const struct
        {
            const char* m_name;
            std::function<void(VqInputTest::DeviceWithOneKey&)> m_broadcast;
        } broadcasts[] = {
            { "connected", [](VqInputTest::DeviceWithOneKey& b) { b.m_device.BroadcastInputDeviceConnectedEvent(); } },
            { "a channel event", [](VqInputTest::DeviceWithOneKey& b) { b.m_device.BroadcastInputChannelEvent(b.m_key); } },
        };
        for (const auto& broadcast : broadcasts)
        {
            SCOPED_TRACE(broadcast.m_name);
            VqTest::CallbackCalls<VqInputTest::DeviceWithOneKey> calls;
            calls.make = [] { return std::make_unique<VqInputTest::DeviceWithOneKey>(); };
            // The caller holds the listener through the returned pointer. shared_ptr<void>
            // remembers the real type, so dropping the last copy destroys the listener properly.
            calls.subscribe = [](VqInputTest::DeviceWithOneKey&, std::function<void()> callback) -> std::shared_ptr<void>
            { return std::make_shared<VqInputTest::LiveCheckingListener>(std::move(callback)); };
            // Capturing by reference is enough, as calls does not outlive this pass of the loop.
            calls.trigger = [&broadcast](VqInputTest::DeviceWithOneKey& b) { broadcast.m_broadcast(b); };
            // Compares addresses, so a lookup made from inside the broadcast must find the
            // device's own channel.
            calls.ask = [](VqInputTest::DeviceWithOneKey& b)
            { EXPECT_EQ(VqFramework::InputChannelRequests::FindInputChannel(InputChannelId("matrix_key"), 0), &b.m_key); };
            calls.clear = [](VqInputTest::DeviceWithOneKey& b)
            {
                // Presses the key first so that the reset has an active channel to end.
                b.m_key.UpdateState(true);
                b.m_device.ResetInputChannelStates();
            };
            VqTest::RunCallbackMatrix(calls);
        }
    }
} // namespace
