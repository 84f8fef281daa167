/*
 * Pins down the order in which prioritised listeners see input events and who may stop them. The
 * tests connect listeners at chosen priorities, send an event through a digital channel or a
 * device's text broadcast, and check who received it. Higher priorities come first, equal ones in
 * the order they connected, and a listener that consumes hides the event from those after it.
 * Declaration order is therefore part of the setup. Filters decide beforehand which events a
 * listener or sink reacts to.
 */
#include "InputTestDevice.h"

#include <VqFramework/Input/Channels/InputChannelDigital.h>
#include <VqFramework/Input/Events/InputChannelEventSink.h>
#include <VqFramework/Input/Events/InputTextEventListener.h>

#include <gtest/gtest.h>

#include <limits>

namespace
{
    using VqFramework::InputChannelEventFilter;
    using VqFramework::InputChannelEventFilterExclusionList;
    using VqFramework::InputChannelEventFilterInclusionList;
    using VqFramework::InputChannelId;
    using VqFramework::InputDeviceId;
    using VqInputTest::Recorder;
    using VqInputTest::TestDevice;

    // The top of the range, where the sink sits as well: a recorder connected here before the sink
    // still sees an event, one connected after it does not.
    constexpr VQ::s32 MaxPriority = std::numeric_limits<VQ::s32>::max();

    TEST(InputEventListeners, ConsumingStopsLowerPrioritiesOnly)
    {
        TestDevice device(InputDeviceId("test_device"));
        auto& key = device.Add<VqFramework::InputChannelDigital>("test_key");
        Recorder low(0);
        Recorder consumer(10, true);
        Recorder high(20);
        // Declared after consumer on purpose. Both have priority 10, so the order is high,
        // consumer, this one, low, and the event stops at the second.
        Recorder sameAsConsumer(10);
        key.ProcessRawInputEvent(true);
        EXPECT_EQ(high.m_events.size(), 1u);
        EXPECT_EQ(consumer.m_events.size(), 1u);
        EXPECT_TRUE(sameAsConsumer.m_events.empty()) << "connected after the consumer at its priority";
        EXPECT_TRUE(low.m_events.empty());
    }

    TEST(InputEventListeners, ConnectingTwiceKeepsThePlaceAndConstructorsConnectOnlyWhenAsked)
    {
        struct Quiet : VqFramework::InputChannelEventListener
        {
            using InputChannelEventListener::InputChannelEventListener;
            // Returning true consumes, so whichever connected listener at priority 5 comes first
            // is the only one to see the event.
            bool OnInputChannelEventFiltered(const VqFramework::InputChannel&) override
            {
                ++m_count;
                return true;
            }
            int m_count = 0;
        };
        Quiet unconnected(5);
        Quiet first(5, true);
        Recorder second(5);
        // The constructor's second argument has already connected it. If this call connected it
        // anew, first would move behind second and second would receive the event.
        first.Connect();
        TestDevice device(InputDeviceId("test_device"));
        device.Add<VqFramework::InputChannelDigital>("test_key").ProcessRawInputEvent(true);
        EXPECT_EQ(unconnected.m_count, 0);
        EXPECT_EQ(first.m_count, 1);
        EXPECT_TRUE(second.m_events.empty()) << "the first listener kept its place before the second";
        EXPECT_EQ(unconnected.GetPriority(), 5);
    }

    TEST(InputEventListeners, FiltersSelectByChannelDeviceAndLocalUser)
    {
        TestDevice keyboard(InputDeviceId("keyboard"), 1);
        TestDevice gamepad0(InputDeviceId("gamepad", 0), 0);
        TestDevice gamepad3(InputDeviceId("gamepad", 3), 1);
        const VqFramework::InputChannel& key = keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_edit_enter");
        const VqFramework::InputChannel& button0 = gamepad0.Add<VqFramework::InputChannelDigital>("gamepad_button_a");
        const VqFramework::InputChannel& button3 = gamepad3.Add<VqFramework::InputChannelDigital>("gamepad_button_a");

        // The arguments are channel, device and local user, and an event must match all three.
        // Only the user is fixed here, so the key and the gamepad of user 1 pass and the gamepad
        // of user 0 does not.
        InputChannelEventFilterInclusionList user1(InputChannelEventFilter::AnyChannelNameCrc32, InputChannelEventFilter::AnyDeviceNameCrc32, 1);
        EXPECT_TRUE(user1.DoesPassFilter(key));
        EXPECT_FALSE(user1.DoesPassFilter(button0));
        EXPECT_TRUE(user1.DoesPassFilter(button3));
        user1.IncludeLocalUserId(InputChannelEventFilter::AnyLocalUserId);
        EXPECT_TRUE(user1.DoesPassFilter(button0));

        InputChannelEventFilterInclusionList gamepads(InputChannelEventFilter::AnyChannelNameCrc32, VQ::Crc32(std::string_view("gamepad")), 0xFFFFFFFF);
        EXPECT_TRUE(gamepads.DoesPassFilter(button0));
        EXPECT_TRUE(gamepads.DoesPassFilter(button3));
        EXPECT_FALSE(gamepads.DoesPassFilter(key));
        // Naming a channel ends the wildcard. The list now asks for gamepad_button_b, so button0,
        // a gamepad_button_a, is rejected until the wildcard is included again.
        gamepads.IncludeChannelName(VQ::Crc32(std::string_view("gamepad_button_b")));
        EXPECT_FALSE(gamepads.DoesPassFilter(button0));
        gamepads.IncludeChannelName(InputChannelEventFilter::AnyChannelNameCrc32);
        EXPECT_TRUE(gamepads.DoesPassFilter(button0));

        InputChannelEventFilterExclusionList noKeyboard;
        noKeyboard.ExcludeDeviceName(keyboard.GetInputDeviceId().GetNameCrc32());
        EXPECT_FALSE(noKeyboard.DoesPassFilter(key));
        EXPECT_TRUE(noKeyboard.DoesPassFilter(button0));
        // One match is enough to exclude: the gamepad at index 3 is no keyboard but belongs to
        // user 1, so it fails, while button0 of user 0 still passes.
        noKeyboard.ExcludeLocalUserId(1);
        EXPECT_FALSE(noKeyboard.DoesPassFilter(button3));
        noKeyboard.ExcludeChannelName(InputChannelEventFilter::AnyChannelNameCrc32);
        EXPECT_TRUE(noKeyboard.DoesPassFilter(button0)) << "wildcards mean nothing to an exclusion list";
    }

    TEST(InputEventListeners, ReplacingTheFilterDuringAnEventAppliesFromTheNextOne)
    {
        TestDevice device(InputDeviceId("test_device"));
        auto& key = device.Add<VqFramework::InputChannelDigital>("test_key");
        struct SelfFiltering : VqFramework::InputChannelEventListener
        {
            SelfFiltering()
                : InputChannelEventListener(true)
            {
            }
            bool OnInputChannelEventFiltered(const VqFramework::InputChannel&) override
            {
                ++m_count;
                auto blockAll = std::make_shared<InputChannelEventFilterExclusionList>();
                blockAll->ExcludeChannelName(VQ::Crc32(std::string_view("test_key")));
                SetFilter(blockAll);
                return false;
            }
            int m_count = 0;
        } listener;
        // The count runs 1, 1, 2, 2. The first press gets in and installs the block, the second is
        // stopped, clearing the filter admits the release, and that release installs the block
        // again.
        key.ProcessRawInputEvent(true);
        key.ProcessRawInputEvent(true);
        EXPECT_EQ(listener.m_count, 1);
        listener.SetFilter(nullptr);
        key.ProcessRawInputEvent(false);
        EXPECT_EQ(listener.m_count, 2) << "no filter: the event passes and the listener blocks itself again";
        key.ProcessRawInputEvent(true);
        EXPECT_EQ(listener.m_count, 2);
    }

    TEST(InputEventListeners, SinkConsumesWhatPassesItsFilterWhileItExists)
    {
        TestDevice keyboard(InputDeviceId("keyboard"));
        TestDevice mouse(InputDeviceId("mouse"));
        auto& key = keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_escape");
        auto& button = mouse.Add<VqFramework::InputChannelDigital>("mouse_button_left");
        Recorder below(MaxPriority - 1);
        // Connection order at the shared top priority decides the outcome: this recorder, then the
        // sink, then laterAtTop.
        Recorder earlierAtTop(MaxPriority);
        {
            VqFramework::InputChannelEventSink sink;
            Recorder laterAtTop(MaxPriority);
            key.ProcessRawInputEvent(true);
            EXPECT_EQ(earlierAtTop.m_events.size(), 1u);
            EXPECT_TRUE(laterAtTop.m_events.empty());
            EXPECT_TRUE(below.m_events.empty());
        }
        key.ProcessRawInputEvent(true);
        EXPECT_EQ(below.m_events.size(), 1u) << "the sink is gone";

        VqFramework::InputChannelEventSink keyboardOnly(
            std::make_shared<InputChannelEventFilterInclusionList>(InputChannelEventFilter::AnyChannelNameCrc32, keyboard.GetInputDeviceId().GetNameCrc32(), 0xFFFFFFFF));
        // The release is swallowed by the keyboard sink and adds nothing to below, which goes from
        // one event to two through the mouse button alone.
        key.ProcessRawInputEvent(false);
        button.ProcessRawInputEvent(true);
        ASSERT_EQ(below.m_events.size(), 2u);
        EXPECT_EQ(below.m_events.back().m_channel, "mouse_button_left");
    }

    TEST(InputEventListeners, SinkOverwritesAConsumedFlagThatFailsItsFilter)
    {
        TestDevice mouse(InputDeviceId("mouse"));
        auto& button = mouse.Add<VqFramework::InputChannelDigital>("mouse_button_left");
        // Connects before the sink at the same priority, so its consumed flag is already set when
        // the sink is called.
        Recorder consumerAtTop(MaxPriority, true);
        VqFramework::InputChannelEventSink keyboardOnly(std::make_shared<InputChannelEventFilterInclusionList>(
            InputChannelEventFilter::AnyChannelNameCrc32, VQ::Crc32(std::string_view("keyboard")), 0xFFFFFFFF));
        Recorder below(0);
        button.ProcessRawInputEvent(true);
        // The sink writes its filter's verdict into the flag instead of leaving a true one alone.
        // A mouse event fails the keyboard filter, the flag turns false, and the recorder at
        // priority 0 receives the event.
        EXPECT_EQ(below.m_events.size(), 1u);
    }

    TEST(InputEventListeners, ASinkFilterThatReplacesItselfDuringAnEventFinishesThatEvent)
    {
        //! Passes the first event, and while deciding it gives the sink a filter that passes nothing.
        struct Replacing : InputChannelEventFilter
        {
            bool DoesPassFilter(const VqFramework::InputChannel&) const override
            {
                // This drops the sink's own reference to the object whose method is running.
                // m_verdict is read afterwards, so the sink must keep the old filter alive until
                // the call returns.
                m_sink->SetFilter(std::make_shared<InputChannelEventFilterExclusionList>());
                return m_verdict;
            }
            VqFramework::InputChannelEventSink* m_sink = nullptr;
            bool m_verdict = true;
        };
        auto replacing = std::make_shared<Replacing>();
        // Taken before the move, because replacing is empty afterwards, and m_sink can be set only
        // once the sink exists. It must not be used after the event, when the filter may be gone.
        Replacing* const filter = replacing.get();
        VqFramework::InputChannelEventSink sink(std::move(replacing));
        filter->m_sink = &sink;
        Recorder below(0);
        TestDevice device(InputDeviceId("test_device"));
        device.Add<VqFramework::InputChannelDigital>("test_key").ProcessRawInputEvent(true);
        EXPECT_TRUE(below.m_events.empty()) << "the replaced filter's verdict still counts for its event";
    }

    TEST(InputEventListeners, TextListenersSkipConsumedText)
    {
        struct Text : VqFramework::InputTextEventListener
        {
            Text(VQ::s32 priority, bool consume)
                : InputTextEventListener(priority, true)
                , m_consume(consume)
            {
            }
            bool OnInputTextEventFiltered(const VQStd::string& text) override
            {
                m_texts.push_back(text);
                return m_consume;
            }
            bool m_consume;
            std::vector<VQStd::string> m_texts;
        };
        Text low(-1, false);
        Text high(1, true);
        Text notConnected(100, false);
        // At priority 100 it would have been served first; the constructor connected it, so the
        // silence checked below is due to this call.
        notConnected.Disconnect();
        TestDevice device(InputDeviceId("test_device"));
        // The text reaches high at priority 1, which stores it and consumes it, so low at -1
        // stores nothing.
        device.BroadcastInputTextEvent("abc");
        EXPECT_EQ(high.m_texts, (std::vector<VQStd::string>{ "abc" }));
        EXPECT_TRUE(low.m_texts.empty());
        EXPECT_TRUE(notConnected.m_texts.empty());
    }
} // namespace
