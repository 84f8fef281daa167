/*
 * Drives digital and analog input channels on test devices and checks the events they broadcast,
 * the states they pass through and how they are found by name and device index. A raw value or an
 * active flag enters a channel, which moves its state and broadcasts on the notification bus,
 * where a recorder, handler or router connected beforehand notes what it saw. The state goes from
 * Idle to Began, Updated and Ended, and back to Idle without an event. Several tests reset or
 * delete the channel from inside its own event, so they look it up by its id afterwards instead of
 * touching the pointer.
 */
#include "InputTestDevice.h"

#include <VqFramework/Input/Channels/InputChannelAnalog.h>
#include <VqFramework/Input/Channels/InputChannelDigital.h>

#include <Tests/Support/CallbackMatrix.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using VqFramework::InputChannel;
    using VqFramework::InputChannelId;
    using VqFramework::InputDeviceId;
    using State = VqFramework::InputChannel::State;
    using VqInputTest::Recorder;
    using VqInputTest::TestDevice;

    // Feeds a digital channel a row of active flags and compares both the broadcast states and the
    // final one, since the step from Ended to Idle shows only in the latter.
    TEST(InputChannel, StateMachineFollowsTheActivityOfEachUpdate)
    {
        struct Case
        {
            std::vector<bool> m_updates;
            std::vector<State> m_events;
            State m_final;
        };
        // In the first row five updates give four events: the second false moves Ended to Idle
        // silently, and the last true begins again. In the second row a true straight after Ended
        // goes to Began without passing through Idle.
        const Case cases[] = {
            { { true, true, false, false, true }, { State::Began, State::Updated, State::Ended, State::Began }, State::Began },
            { { true, false, true }, { State::Began, State::Ended, State::Began }, State::Began },
            { { false, false }, {}, State::Idle },
            { { true, true, true }, { State::Began, State::Updated, State::Updated }, State::Updated },
        };
        for (const Case& c : cases)
        {
            TestDevice device(InputDeviceId("test_device"));
            auto& channel = device.Add<VqFramework::InputChannelDigital>("test_button");
            // The recorder must exist before the first update, or the Began event would be missed.
            Recorder recorder;
            for (bool active : c.m_updates)
            {
                channel.ProcessRawInputEvent(active);
            }
            EXPECT_EQ(recorder.States(), c.m_events);
            EXPECT_EQ(channel.GetState(), c.m_final);
        }
    }

    // The return value and the broadcast are separate matters: a held channel broadcasts without a
    // change, and the fall to Idle is a change without a broadcast.
    TEST(InputChannel, UpdateStateReportsOnlyRealChanges)
    {
        TestDevice device(InputDeviceId("test_device"));
        auto& channel = device.Add<VqFramework::InputChannelDigital>("test_button");
        Recorder recorder;
        EXPECT_TRUE(channel.UpdateState(true));
        EXPECT_TRUE(channel.UpdateState(true));
        EXPECT_FALSE(channel.UpdateState(true)) << "a held channel broadcasts but does not change";
        // Began, Updated and Updated again: the third call returned false but still sent its
        // event.
        EXPECT_EQ(recorder.m_events.size(), 3u);
        EXPECT_TRUE(channel.UpdateState(false)) << "Updated ends";
        EXPECT_TRUE(channel.UpdateState(false)) << "Ended falls to Idle";
        EXPECT_FALSE(channel.UpdateState(false));
        // Of the last three updates only the one that reached Ended was broadcast, so the count
        // goes from 3 to 4.
        EXPECT_EQ(recorder.m_events.size(), 4u);
    }

    // A reset takes an active channel through Ended to Idle in one call, where updates would need
    // two.
    TEST(InputChannel, ResetEndsActiveChannelsOnceAndLeavesThemIdle)
    {
        TestDevice device(InputDeviceId("test_device"));
        auto& channel = device.Add<VqFramework::InputChannelDigital>("test_button");
        Recorder recorder;
        channel.ProcessRawInputEvent(true);
        channel.ProcessRawInputEvent(true);
        channel.ResetState();
        EXPECT_EQ(recorder.States(), (std::vector<State>{ State::Began, State::Updated, State::Ended }));
        EXPECT_TRUE(channel.IsStateIdle());

        // Brings the channel to Ended by ordinary updates, so that the reset starts from a state
        // whose end was already announced.
        channel.ProcessRawInputEvent(true);
        channel.ProcessRawInputEvent(false);
        // Drops the events gathered so far, leaving only what the second reset sends.
        recorder.m_events.clear();
        channel.ResetState();
        EXPECT_TRUE(recorder.m_events.empty()) << "an Ended channel goes idle silently";
        EXPECT_TRUE(channel.IsStateIdle());
    }

    TEST(InputChannel, DestroyingAnActiveChannelEndsItAndFreesItsAddress)
    {
        // Declared outside the inner scope so that it outlives the device and still hears the
        // Ended event sent during destruction.
        Recorder recorder;
        {
            TestDevice device(InputDeviceId("test_device"));
            device.Add<VqFramework::InputChannelAnalog>("test_trigger").ProcessRawInputEvent(0.5f);
            EXPECT_NE(VqFramework::InputChannelRequests::FindInputChannel(InputChannelId("test_trigger"), 0), nullptr);
        }
        // No update or reset ended the channel, so the Ended event can only come from its
        // destruction.
        EXPECT_EQ(recorder.States(), (std::vector<State>{ State::Began, State::Ended }));
        EXPECT_EQ(VqFramework::InputChannelRequests::FindInputChannel(InputChannelId("test_trigger"), 0), nullptr);
    }

    TEST(InputChannel, ChannelsSharingAnAddressStayReachableWhicheverLeavesFirst)
    {
        // Two devices of one index with a channel of one name: the address serves one of them at a time,
        // and the one that stays must be found once the other is gone.
        for (const bool olderLeaves : { false, true })
        {
            SCOPED_TRACE(olderLeaves ? "the older leaves" : "the newer leaves");
            const InputChannelId id("shared_button");
            // Held by pointer so that either device can be destroyed first, which the scope order
            // of locals would not allow.
            auto older = std::make_unique<TestDevice>(InputDeviceId("older_device"));
            const InputChannel& olderChannel = older->Add<VqFramework::InputChannelDigital>("shared_button");
            auto newer = std::make_unique<TestDevice>(InputDeviceId("newer_device"));
            const InputChannel& newerChannel = newer->Add<VqFramework::InputChannelDigital>("shared_button");
            EXPECT_EQ(VqFramework::InputChannelRequests::FindInputChannel(id, 0), &olderChannel) << "the first keeps the address";

            // Chosen before a device is destroyed, so that the reference names the surviving
            // channel.
            const InputChannel& stays = olderLeaves ? newerChannel : olderChannel;
            (olderLeaves ? older : newer).reset();
            // When the older leaves, the newer has to take over the address it was denied at
            // first; when the newer leaves, the older must keep it.
            EXPECT_EQ(VqFramework::InputChannelRequests::FindInputChannel(id, 0), &stays);
            (olderLeaves ? newer : older).reset();
            EXPECT_EQ(VqFramework::InputChannelRequests::FindInputChannel(id, 0), nullptr);
        }
    }

    //! Runs its action on the first event it is given, from inside the broadcast.
    class ActOnFirstEvent : public VqFramework::InputChannelNotificationBus::Handler
    {
    public:
        // The action is stored before connecting, so an event can't arrive while it is still
        // unset.
        explicit ActOnFirstEvent(std::function<void(const InputChannel&)> action)
            : m_action(std::move(action))
        {
            BusConnect();
        }
        ~ActOnFirstEvent() override { BusDisconnect(); }
        void OnInputChannelEvent(const InputChannel& channel, bool&) override
        {
            // The action is taken out before it runs. A reset or deletion inside it sends a nested
            // Ended event to this same handler, which then finds nothing to run; otherwise the
            // action would enter itself again.
            if (auto action = std::exchange(m_action, nullptr))
            {
                action(channel);
            }
        }

    private:
        // Empty once the first event has arrived.
        std::function<void(const InputChannel&)> m_action;
    };

    TEST(InputChannel, UpdateStateReportsItsTransitionWhateverTheHandlerDoesToTheChannel)
    {
        // A handler may reset the channel, or destroy it with its device, while the Began event is
        // being delivered: the update still reports the change it made and touches no freed channel.
        const std::function<void(VqFramework::InputChannelDigital*)> actions[] = {
            [](VqFramework::InputChannelDigital* channel) { channel->ResetState(); },
            [](VqFramework::InputChannelDigital* channel) { delete channel; },
        };
        for (const auto& action : actions)
        {
            TestDevice device(InputDeviceId("test_device"));
            // Created with new instead of through the device's Add, so that the action may delete
            // it and the test decides who frees it.
            auto* channel = new VqFramework::InputChannelDigital(InputChannelId("test_button"), device);
            bool deleted = false;
            ActOnFirstEvent handler(
                [&](const InputChannel&)
                {
                    action(channel);
                    // The lookup goes by id because the pointer, and the reference passed to the
                    // handler, may already be dangling after the action. A null result tells the
                    // code below that the channel is gone.
                    deleted = VqFramework::InputChannelRequests::FindInputChannel(InputChannelId("test_button"), 0) == nullptr;
                });
            // The result reports the step from Idle to Began, although by the time it returns the
            // channel is idle again or destroyed.
            EXPECT_TRUE(channel->UpdateState(true));
            if (!deleted)
            {
                EXPECT_TRUE(channel->IsStateIdle());
                // The reset case leaves the channel alive, so it is freed here while its device
                // still exists.
                delete channel;
            }
        }
    }

    // The Ended event of a reset may lead a handler to destroy the channel (with its device): the reset ends
    // there, touching no freed channel; a reset from inside leaves the channel idle once.
    TEST(InputChannel, AResetTouchesNoChannelItsEndedEventDestroyed)
    {
        struct Case
        {
            const char* m_name;
            // A plain function pointer suffices, since the actions capture nothing and get the
            // channel as their argument.
            void (*m_action)(VqFramework::InputChannel* channel);
        };
        const Case cases[] = {
            { "resets it again", [](VqFramework::InputChannel* channel) { channel->ResetState(); } },
            { "destroys it", [](VqFramework::InputChannel* channel) { delete channel; } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            TestDevice device(InputDeviceId("test_device"));
            // Both kinds are held as base pointers, so the same reset and the same deletion are
            // tried on a digital and an analog channel.
            VqFramework::InputChannel* const channels[] = {
                new VqFramework::InputChannelDigital(InputChannelId("test_button"), device),
                new VqFramework::InputChannelAnalog(InputChannelId("test_trigger"), device),
            };
            // Both channels are made active before a handler connects. The first event the handler
            // gets is therefore the Ended of the reset, not a Began.
            static_cast<VqFramework::InputChannelDigital*>(channels[0])->ProcessRawInputEvent(true);
            static_cast<VqFramework::InputChannelAnalog*>(channels[1])->ProcessRawInputEvent(0.5f);
            for (VqFramework::InputChannel* channel : channels)
            {
                // Taken before the reset, because the channel can't be asked for its id once the
                // action has deleted it.
                const InputChannelId id = channel->GetInputChannelId();
                std::vector<State> seen;
                bool deleted = false;
                ActOnFirstEvent handler(
                    [&](const InputChannel& ended)
                    {
                        // The state is noted before the action, which may free the channel that
                        // the reference names.
                        seen.push_back(ended.GetState());
                        c.m_action(channel);
                        deleted = VqFramework::InputChannelRequests::FindInputChannel(id, 0) == nullptr;
                    });
                channel->ResetState();
                EXPECT_EQ(seen, std::vector<State>{ State::Ended });
                if (!deleted)
                {
                    EXPECT_TRUE(channel->IsStateIdle());
                    // Only a channel that outlived its event is deleted here; the other was
                    // already freed by the action, and a second delete would be an error.
                    delete channel;
                }
            }
        }
    }

    // Sends a row of analog values and checks that an event carries the value and its difference
    // from the value before.
    TEST(InputChannel, AnalogValuesAndDeltasTravelWithTheirEvents)
    {
        TestDevice device(InputDeviceId("test_device"));
        auto& channel = device.Add<VqFramework::InputChannelAnalog>("test_trigger");
        Recorder recorder;
        // Four values give three events, as the second zero only moves Ended to Idle.
        for (float value : { 0.3f, 0.7f, 0.0f, 0.0f })
        {
            channel.ProcessRawInputEvent(value);
        }
        ASSERT_EQ(recorder.m_events.size(), 3u);
        // Pairs of value and delta: 0.3 from rest is +0.3, 0.7 after 0.3 is +0.4, and 0 after 0.7
        // is -0.7. The comparison allows for rounding, since float subtraction need not give these
        // decimals exactly.
        const float expected[3][2] = { { 0.3f, 0.3f }, { 0.7f, 0.4f }, { 0.0f, -0.7f } };
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(recorder.m_events[i].m_value, expected[i][0]);
            EXPECT_FLOAT_EQ(recorder.m_events[i].m_delta, expected[i][1]);
        }
        EXPECT_EQ(recorder.States(), (std::vector<State>{ State::Began, State::Updated, State::Ended }));
        EXPECT_TRUE(channel.IsStateIdle());

        channel.ProcessRawInputEvent(std::nanf(""));
        EXPECT_TRUE(channel.IsActive()) << "a NaN counts as active";
        channel.ResetState();
        EXPECT_EQ(recorder.m_events.back().m_state, State::Ended);
        EXPECT_EQ(recorder.m_events.back().m_value, 0.0f);
        // Zero minus NaN would be NaN, so a delta of exactly 0 shows that the reset does not carry
        // the NaN into its event.
        EXPECT_EQ(recorder.m_events.back().m_delta, 0.0f);
    }

    // The recorder reads the position while the event is being delivered, so a position moved only
    // after the broadcast would show up as the old one.
    TEST(InputChannel, AnalogWithPositionMovesItsPositionBeforeTheEvent)
    {
        TestDevice device(InputDeviceId("test_device"));
        auto& channel = device.Add<VqFramework::InputChannelAnalogWithPosition2D>("test_touch");
        struct PositionRecorder : VqFramework::InputChannelEventListener
        {
            // Nothing else connects this listener, so the true handed to the base has to do it.
            PositionRecorder()
                : InputChannelEventListener(true)
            {
            }
            bool OnInputChannelEventFiltered(const InputChannel& channel) override
            {
                auto* position = VQ::RttiCast<const InputChannel::PositionData2D>(channel.GetCustomData());
                // If the custom data is missing or of another type the cast gives null, and -1 is
                // recorded, which matches none of the expected values.
                m_x.push_back(position ? position->m_normalizedPosition.GetX() : -1.0f);
                m_dx.push_back(position ? position->m_normalizedPositionDelta.GetX() : -1.0f);
                return false;
            }
            std::vector<float> m_x, m_dx;
        } recorder;
        // The x position is the second argument here but the first in RawInputEvent below, as the
        // recorded 0.2 and 0.6 show.
        channel.SimulateRawInputWithPosition2D(1.0f, 0.2f, 0.4f);
        channel.ProcessRawInputEvent(VqFramework::InputChannelAnalogWithPosition2D::RawInputEvent(0.6f, 0.4f, 0.5f));
        channel.ResetState();
        // The reset puts x back to 0.5, and the Ended event already carries it.
        EXPECT_EQ(recorder.m_x, (std::vector<float>{ 0.2f, 0.6f, 0.5f }));
        ASSERT_EQ(recorder.m_dx.size(), 3u);
        // The first delta shows that the channel starts at 0.5, as 0.2 - 0.5 = -0.3. The next is
        // 0.6 - 0.2 = 0.4, and the reset reports 0 even though x moved from 0.6 to 0.5.
        EXPECT_FLOAT_EQ(recorder.m_dx[0], -0.3f);
        EXPECT_FLOAT_EQ(recorder.m_dx[1], 0.4f);
        EXPECT_FLOAT_EQ(recorder.m_dx[2], 0.0f);
        // After the reset y is 0.5 as well, and 0.5 of the height 100 is 50.
        EXPECT_FLOAT_EQ(static_cast<const InputChannel::PositionData2D*>(channel.GetCustomData())->ConvertToScreenSpaceCoordinates(200.0f, 100.0f).GetY(), 50.0f);
    }

    TEST(InputChannel, HandlersAreServedByPriorityThenConnectionOrderAndAllSeeTheConsumedFlag)
    {
        std::vector<std::string> order;
        // Writes its name into a shared list when it is served, so the list shows the order across
        // all the handlers.
        struct Handler : VqFramework::InputChannelNotificationBus::Handler
        {
            Handler(std::vector<std::string>& order, std::string name, VQ::s32 priority, bool consume)
                : m_order(order)
                , m_name(std::move(name))
                , m_priority(priority)
                , m_consume(consume)
            {
                // Connects only after the members are set, because GetPriority, which decides its
                // place among the handlers, reads one of them.
                BusConnect();
            }
            ~Handler() override { BusDisconnect(); }
            void OnInputChannelEvent(const InputChannel&, bool& consumed) override
            {
                // The star marks an event that was already consumed on arrival, so a handler's own
                // consuming does not show in its own entry.
                m_order.push_back(m_name + (consumed ? "*" : ""));
                // Keeps the flag set by an earlier handler; a plain assignment would let B clear
                // what A had set.
                consumed = consumed || m_consume;
            }
            VQ::s32 GetPriority() const override { return m_priority; }
            std::vector<std::string>& m_order;
            std::string m_name;
            VQ::s32 m_priority;
            bool m_consume;
        };
        // A and B share a priority, so only the order of these two declarations puts A ahead.
        Handler a(order, "A", 10, true);
        Handler b(order, "B", 10, false);
        Handler top(order, "top", 20, false);
        Handler low(order, "low", -5, false);
        TestDevice device(InputDeviceId("test_device"));
        device.Add<VqFramework::InputChannelDigital>("test_button").ProcessRawInputEvent(true);
        // top comes first and sees the flag clear, A then sets it, and B and low are still called
        // but find it set.
        EXPECT_EQ(order, (std::vector<std::string>{ "top", "A", "B*", "low*" }));
    }

    TEST(InputChannel, RoutersSeeEveryEventFirstAndMayStopIt)
    {
        using ProcessingState = VQ::EBusRouterPolicy::EventProcessingState;
        // Marks each event as consumed and then tells the bus whether to go on to the handlers.
        struct Router : VqFramework::InputChannelNotificationBus::Router
        {
            void OnInputChannelEvent(const InputChannel& channel, bool& consumed) override
            {
                m_seen.push_back(channel.GetState());
                consumed = true;
                VqFramework::InputChannelNotificationBus::SetRouterProcessingState(m_state);
            }
            std::vector<State> m_seen;
            ProcessingState m_state = ProcessingState::Continue;
        };
        struct Case
        {
            ProcessingState m_routerState;
            std::vector<std::string> m_handlerSaw;
        };
        // With Continue the handler gets both events, starred because the router consumed them
        // first. With SkipHandlers it gets none, while the router still sees both.
        const Case cases[] = {
            { ProcessingState::Continue, { "began*", "ended*" } },
            { ProcessingState::SkipHandlers, {} },
        };
        for (const Case& c : cases)
        {
            Router router;
            // Set before the router connects, so the first event is already treated as the case
            // asks.
            router.m_state = c.m_routerState;
            router.BusRouterConnect();
            struct Handler : VqFramework::InputChannelNotificationBus::Handler
            {
                Handler() { BusConnect(); }
                ~Handler() override { BusDisconnect(); }
                void OnInputChannelEvent(const InputChannel& channel, bool& consumed) override
                {
                    // Anything but Began is written as ended, which is enough here because a press
                    // followed by a reset sends just those two states.
                    m_saw.push_back(std::string(channel.IsStateBegan() ? "began" : "ended") + (consumed ? "*" : ""));
                }
                std::vector<std::string> m_saw;
            } handler;
            TestDevice device(InputDeviceId("test_device"));
            auto& channel = device.Add<VqFramework::InputChannelDigital>("test_button");
            channel.ProcessRawInputEvent(true);
            channel.ResetState();
            EXPECT_EQ(router.m_seen, (std::vector<State>{ State::Began, State::Ended }));
            EXPECT_EQ(handler.m_saw, c.m_handlerSaw);
        }
    }

    TEST(InputChannel, RequestBusFindsChannelsByNameAndDeviceIndex)
    {
        TestDevice device(InputDeviceId("test_device", 0));
        auto& channel = device.Add<VqFramework::InputChannelDigital>("test_button");
        // The upper-case name finds the same channel, so ids compare without regard to case.
        EXPECT_EQ(VqFramework::InputChannelRequests::FindInputChannel(InputChannelId("TEST_BUTTON"), 0), &channel);
        // The device index is part of the address, so the right name with index 1 finds nothing.
        EXPECT_EQ(VqFramework::InputChannelRequests::FindInputChannel(InputChannelId("test_button"), 1), nullptr);

        Recorder recorder;
        const VqFramework::InputChannelRequests::BusIdType address(InputChannelId("test_button"), 0);
        // Reaches the channel by its address alone, without a pointer: the value 1 begins it and
        // the reset ends it.
        VqFramework::InputChannelRequestBus::Event(address, &VqFramework::InputChannelRequests::SimulateRawInput, 1.0f);
        VqFramework::InputChannelRequestBus::Event(address, &VqFramework::InputChannelRequests::ResetState);
        EXPECT_EQ(recorder.States(), (std::vector<State>{ State::Began, State::Ended }));
    }

    // A snapshot built from ids and a state has no channel to read, so it derives its value and
    // delta; one built from a channel copies them.
    TEST(InputChannel, SnapshotsCopyOrDeriveTheEvent)
    {
        const InputChannelId channelId("test_button");
        const InputDeviceId deviceId("test_device", 2);
        // Ended is taken as a fall from 1 to 0, hence the delta of -1, and Began as the rise from
        // 0 to 1.
        const InputChannel::Snapshot ended(channelId, deviceId, State::Ended);
        EXPECT_EQ(ended.m_value, 0.0f);
        EXPECT_EQ(ended.m_delta, -1.0f);
        const InputChannel::Snapshot began(channelId, deviceId, State::Began);
        EXPECT_EQ(began.m_value, 1.0f);
        EXPECT_EQ(began.m_delta, 1.0f);
        EXPECT_EQ(began.m_localUserId, 0u);

        // The user id 7 is given to the device, and the snapshot of its channel must carry it,
        // where the derived one has 0.
        TestDevice device(deviceId, 7);
        auto& channel = device.Add<VqFramework::InputChannelAnalog>("test_trigger");
        channel.ProcessRawInputEvent(0.25f);
        const InputChannel::Snapshot copy(channel);
        EXPECT_EQ(copy.m_deviceId, deviceId);
        EXPECT_EQ(copy.m_state, State::Began);
        // Exact comparison works because 0.25 has an exact float form.
        EXPECT_EQ(copy.m_value, 0.25f);
        EXPECT_EQ(copy.m_localUserId, 7u);
    }

    // What a listener of a channel's event may do from inside: update the channel again, ask it, disconnect itself
    // or another listener, reset the channel or destroy it with its device. Every listener after it is still
    // handed a live channel, and the next update reaches each listener once.
    TEST(InputChannel, WhatAListenerDoesFromInsideAnEventLeavesTheChannelWorking)
    {
        VqTest::CallbackCalls<VqInputTest::DeviceWithOneKey> calls;
        calls.make = [] { return std::make_unique<VqInputTest::DeviceWithOneKey>(); };
        // The returned pointer owns the listener. Though typed as void, it still runs the
        // listener's own destructor when the last copy is released.
        calls.subscribe = [](VqInputTest::DeviceWithOneKey&, std::function<void()> callback) -> std::shared_ptr<void>
        { return std::make_shared<VqInputTest::LiveCheckingListener>(std::move(callback)); };
        // An active update broadcasts even on a channel that is already held, so repeated triggers
        // keep producing events without a release between them.
        calls.trigger = [](VqInputTest::DeviceWithOneKey& driven) { driven.m_key.UpdateState(true); };
        calls.ask = [](VqInputTest::DeviceWithOneKey& driven)
        {
            // The trigger sends only Began or Updated, so a channel asked from inside its event
            // must still be active and reachable.
            EXPECT_TRUE(driven.m_key.IsActive());
            EXPECT_EQ(VqFramework::InputChannelRequests::FindInputChannel(InputChannelId("matrix_key"), 0), &driven.m_key);
        };
        // Resetting an active channel sends an Ended event of its own, so a clear made inside a
        // callback nests one broadcast in another.
        calls.clear = [](VqInputTest::DeviceWithOneKey& driven) { driven.m_key.ResetState(); };
        VqTest::RunCallbackMatrix(calls);
    }
} // namespace
