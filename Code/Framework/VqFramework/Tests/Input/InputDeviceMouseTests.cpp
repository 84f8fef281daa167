/*
 * Drives the mouse device through a scripted platform object, so raw buttons, movement and cursor
 * positions are set by hand and the channel events that follow can be compared exactly. A test
 * queues raw events on the platform, ticks the device, which hands the tick to the platform to
 * drain its queues, and reads what the Recorder heard. Cursor state and position are plain members
 * of the platform, so a test moves the cursor by assigning one before a tick. Tests outside the
 * fixture cover a mouse without a platform and mice destroyed during use.
 */
#include "InputTestDevice.h"

#include <VqFramework/Input/Devices/Mouse/InputDeviceMouse.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

namespace InputDeviceMouseTests
{
    using VqFramework::InputChannelId;
    using VqFramework::InputDeviceId;
    using VqFramework::InputDeviceMouse;
    using State = VqFramework::InputChannel::State;
    using Clock = std::chrono::steady_clock;
    using VqInputTest::Recorder;

    // Re-exports the base's queue functions so that a test can feed them directly, and inherits
    // its constructor so that the factory can build one from the device alone.
    class ScriptedMouse : public InputDeviceMouse::Implementation
    {
    public:
        using Implementation::Implementation;
        using Implementation::ProcessRawEventQueues;
        using Implementation::QueueRawButtonEvent;
        using Implementation::QueueRawMovementEvent;

        bool IsConnected() const override { return true; }
        void SetSystemCursorState(VqFramework::SystemCursorState state) override { m_state = state; }
        VqFramework::SystemCursorState GetSystemCursorState() const override { return m_state; }
        void SetSystemCursorPositionNormalized(VQ::Vector2 position) override { m_position = position; }
        VQ::Vector2 GetSystemCursorPositionNormalized() const override { return m_position; }
        // Queued events turn into channel events here, so a test must tick the device before it
        // looks for them.
        void TickInputDevice() override { ProcessRawEventQueues(); }

        VqFramework::SystemCursorState m_state = VqFramework::SystemCursorState::UnconstrainedAndVisible;
        // Equals the position the first delta is measured from. Left alone, it yields no cursor
        // event, which the exact event counts in the movement tests rely on.
        VQ::Vector2 m_position = VQ::Vector2(0.5f, 0.5f);
    };

    struct ScriptedFactory : InputDeviceMouse::ImplementationFactory
    {
        VQStd::unique_ptr<InputDeviceMouse::Implementation> Create(InputDeviceMouse& device) override { return VQStd::make_unique<ScriptedMouse>(device); }
    };

    // m_factory must stay above m_mouse, whose initializer takes its address and gets its platform
    // through it. The recorder, declared last, goes first and does not hear the mouse being torn
    // down.
    struct Mouse : ::testing::Test
    {
        ScriptedFactory m_factory;
        InputDeviceMouse m_mouse{ InputDeviceMouse::Id, &m_factory };
        // The cast holds because ScriptedFactory creates nothing but ScriptedMouse; a fixture with
        // another factory could not use it.
        ScriptedMouse& Platform() { return *static_cast<ScriptedMouse*>(m_mouse.GetImplementation()); }
        const VqFramework::InputChannel& Channel(const InputChannelId& id) { return *m_mouse.GetInputChannelsById().at(id); }
        Recorder m_recorder;
    };

    TEST(MouseWithoutPlatform, ExistsUnsupportedAndAnswersDefaults)
    {
        // No factory is passed, so the setters and the tick below have to work with no platform
        // behind them.
        InputDeviceMouse mouse;
        EXPECT_FALSE(mouse.IsSupported());
        EXPECT_FALSE(mouse.IsConnected());
        mouse.SetRawMovementSampleRate(120);
        mouse.SetCaptureCursor(true);
        mouse.TickInputDevice();
        // Starts at a value other than the expected Unknown, so a request that left the variable
        // untouched would fail the comparison.
        VqFramework::SystemCursorState state = VqFramework::SystemCursorState::ConstrainedAndHidden;
        VqFramework::InputSystemCursorRequestBus::EventResult(state, InputDeviceMouse::Id, &VqFramework::InputSystemCursorRequests::GetSystemCursorState);
        EXPECT_EQ(state, VqFramework::SystemCursorState::Unknown);
        EXPECT_EQ(mouse.GetSystemCursorPositionNormalized().GetX(), 0.0f);
        EXPECT_EQ(mouse.GetSystemCursorPositionNormalized().GetY(), 0.0f);
        // The channels belong to the device and exist even when there is no platform to feed them.
        EXPECT_EQ(mouse.GetInputChannelsById().size(), 9u);
        // The index plays no part in the check: 1000 still counts as a mouse because the name
        // matches.
        EXPECT_TRUE(InputDeviceMouse::IsMouseDevice(InputDeviceId("mouse", 1000)));
        EXPECT_FALSE(InputDeviceMouse::IsMouseDevice(InputDeviceId("keyboard")));
    }

    TEST_F(Mouse, MovementSamplesOfOneAxisMergeWithinTheSampleInterval)
    {
        // Explicit time points make merging independent of how fast the test runs. One second
        // ahead is later than any steady clock time read while the mouse was built.
        const Clock::time_point start = Clock::now() + std::chrono::seconds(1);
        // 60 Hz: one sixtieth of a second.
        EXPECT_EQ(Platform().GetRawMovementSampleIntervalMicroseconds(), 16666);
        Platform().QueueRawMovementEvent(InputDeviceMouse::Movement::X, 3.0f, start);
        // 10 ms is 10000 microseconds, inside the 16666 interval, so 3 and 2 merge into a single
        // event of 5.
        Platform().QueueRawMovementEvent(InputDeviceMouse::Movement::X, 2.0f, start + std::chrono::milliseconds(10));
        m_mouse.TickInputDevice();
        ASSERT_EQ(m_recorder.m_events.size(), 1u) << "one movement event; the cursor did not move";
        EXPECT_EQ(m_recorder.m_events[0].m_channel, "mouse_delta_x");
        EXPECT_EQ(m_recorder.m_events[0].m_value, 5.0f);

        m_recorder.m_events.clear();
        const Clock::time_point later = start + std::chrono::seconds(1);
        Platform().QueueRawMovementEvent(InputDeviceMouse::Movement::X, 3.0f, later);
        // 20 ms is 20000 microseconds, past the interval, so the samples stay apart and one tick
        // delivers 3 and then 2.
        Platform().QueueRawMovementEvent(InputDeviceMouse::Movement::X, 2.0f, later + std::chrono::milliseconds(20));
        m_mouse.TickInputDevice();
        ASSERT_EQ(m_recorder.m_events.size(), 2u);
        EXPECT_EQ(m_recorder.m_events[0].m_value, 3.0f);
        EXPECT_EQ(m_recorder.m_events[1].m_value, 2.0f);
    }

    TEST_F(Mouse, SampleRatesSetTheInterval)
    {
        struct Case
        {
            VQ::u32 m_hertz;
            // Signed 64 bits, since the value for 0 Hz does not fit a signed 32 bit integer and
            // brace initialization refuses to narrow.
            VQ::s64 m_interval;
        };
        // The interval is 1000000 divided by the rate, fraction dropped: 1000000 / 120 = 8333.3
        // gives 8333. A rate of 0 has no quotient and must yield the fixed large value rather than
        // divide by zero.
        for (const Case& c : { Case{ 60, 16666 }, Case{ 120, 8333 }, Case{ 1000000, 1 }, Case{ 0, 4294967295 } })
        {
            m_mouse.SetRawMovementSampleRate(c.m_hertz);
            EXPECT_EQ(Platform().GetRawMovementSampleIntervalMicroseconds(), c.m_interval) << c.m_hertz;
        }
        m_mouse.SetCaptureCursor(true);
        EXPECT_TRUE(Platform().IsCaptureCursor());
    }

    TEST_F(Mouse, MovementEndsInTheFirstTickWithoutMotion)
    {
        Platform().QueueRawMovementEvent(InputDeviceMouse::Movement::Y, 4.0f);
        m_mouse.TickInputDevice();
        EXPECT_TRUE(Channel(InputDeviceMouse::Movement::Y).IsStateBegan());
        // Motion has no release event of its own, so a tick with nothing queued is what ends it
        // and takes the value back to 0.
        m_mouse.TickInputDevice();
        EXPECT_TRUE(Channel(InputDeviceMouse::Movement::Y).IsStateEnded());
        EXPECT_EQ(Channel(InputDeviceMouse::Movement::Y).GetValue(), 0.0f);
        // Ended lasts for one tick; the next empty one takes the channel to Idle.
        m_mouse.TickInputDevice();
        EXPECT_TRUE(Channel(InputDeviceMouse::Movement::Y).IsStateIdle());
    }

    TEST_F(Mouse, ButtonsComeBeforeMovementAndTheCursorChannelLast)
    {
        Platform().m_position = VQ::Vector2(0.8f, 0.9f);
        // Movement is queued ahead of the button on purpose: the expected order comes from how the
        // tick drains its queues, not from the order of queueing.
        Platform().QueueRawMovementEvent(InputDeviceMouse::Movement::X, 1.0f);
        Platform().QueueRawButtonEvent(InputDeviceMouse::Button::Left, true);
        // A press and release within one tick are both kept. With one movement and one cursor
        // event that makes the four expected below.
        Platform().QueueRawButtonEvent(InputDeviceMouse::Button::Left, false);
        m_mouse.TickInputDevice();
        ASSERT_EQ(m_recorder.m_events.size(), 4u);
        EXPECT_EQ(m_recorder.m_events[0].m_channel, "mouse_button_left");
        EXPECT_EQ(m_recorder.m_events[0].m_state, State::Began);
        EXPECT_EQ(m_recorder.m_events[1].m_state, State::Ended);
        EXPECT_EQ(m_recorder.m_events[2].m_channel, "mouse_delta_x");
        EXPECT_EQ(m_recorder.m_events[3].m_channel, "mouse_system_cursor_position");
        // The cursor channel's value is the length of the move: from (0.5, 0.5) to (0.8, 0.9) is
        // (0.3, 0.4), and the root of 0.09 + 0.16 is 0.5. Float rounding calls for the tolerance.
        EXPECT_NEAR(m_recorder.m_events[3].m_value, 0.5f, 1e-5f);

        // The right button had no event in this tick, yet its custom data carries the cursor's
        // move, so position data does not depend on the channel having fired.
        auto* position = VQ::RttiCast<const VqFramework::InputChannel::PositionData2D>(Channel(InputDeviceMouse::Button::Right).GetCustomData());
        ASSERT_NE(position, nullptr);
        EXPECT_NEAR(position->m_normalizedPositionDelta.GetX(), 0.3f, 1e-5f);
        EXPECT_NEAR(position->m_normalizedPositionDelta.GetY(), 0.4f, 1e-5f);
    }

    TEST(MouseTeardown, HeldButtonsEndWhileTheMouseListsOnlyLiveChannels)
    {
        ScriptedFactory factory;
        auto mouse = std::make_unique<InputDeviceMouse>(InputDeviceMouse::Id, &factory);
        // The mouse owns the platform, so this reference dangles once the mouse is reset below.
        auto& platform = *static_cast<ScriptedMouse*>(mouse->GetImplementation());
        platform.QueueRawButtonEvent(InputDeviceMouse::Button::Left, true);
        platform.QueueRawButtonEvent(InputDeviceMouse::Button::Right, true);
        platform.QueueRawMovementEvent(InputDeviceMouse::Movement::X, 1.0f);
        mouse->TickInputDevice();

        // Created after the tick so that the two presses are not counted, only what the teardown
        // sends.
        VqInputTest::ListedChannelsWatcher watcher(InputDeviceMouse::Id);
        mouse.reset();
        // A lower bound, because the X movement is still active as well and may add an end of its
        // own.
        EXPECT_GE(watcher.m_events, 2) << "each held button ends as the mouse goes";
        EXPECT_TRUE(watcher.m_staleNames.empty()) << "listed after they were destroyed: " << ::testing::PrintToString(watcher.m_staleNames);
    }

    TEST(MouseTeardown, AListenerMayDestroyTheMouseWhileItsTickDeliversTheQueue)
    {
        // Buttons drain first, then movements, then the cursor channel moves: the mouse may go in either drain.
        for (const bool byMovement : { false, true })
        {
            SCOPED_TRACE(byMovement ? "at a movement event" : "at a button event");
            ScriptedFactory factory;
            VqInputTest::DestroyingListener<InputDeviceMouse> destroyer;
            destroyer.Tick<ScriptedMouse>(factory, InputDeviceMouse::Id,
                [byMovement](ScriptedMouse& platform)
                {
                    if (byMovement)
                    {
                        // Two events are queued in either branch, so one is still waiting when the
                        // first destroys the mouse and would show up if the drain carried on.
                        platform.QueueRawMovementEvent(InputDeviceMouse::Movement::X, 1.0f);
                        platform.QueueRawMovementEvent(InputDeviceMouse::Movement::Y, 2.0f);
                    }
                    else
                    {
                        platform.QueueRawButtonEvent(InputDeviceMouse::Button::Left, true);
                        platform.QueueRawButtonEvent(InputDeviceMouse::Button::Right, true);
                    }
                    // Gives the cursor step, which comes last in a tick, something to report
                    // should the tick go on after the mouse is gone.
                    platform.m_position = VQ::Vector2(0.7f, 0.2f);
                });
            EXPECT_EQ(destroyer.m_events, destroyer.FirstChannelHeldThenEnded()) << "nothing of the tick follows the event the mouse went at";
        }
    }

    TEST_F(Mouse, MovementQueuedForTheCursorChannelIsDroppedWithAWarning)
    {
        VqTest::RecordingTrace trace;
        // A valid mouse channel but not a movement one: queueing takes it, and the warning names
        // the function that drains the queues.
        Platform().QueueRawMovementEvent(InputDeviceMouse::SystemCursorPosition, 1.0f);
        m_mouse.TickInputDevice();
        EXPECT_EQ(trace.Warnings(),
            (std::vector<std::string>{ "ProcessRawInputEventQueues: Raw input event queued with unrecognized id: mouse_system_cursor_position" }));
    }

    TEST_F(Mouse, CursorRequestsReachThePlatform)
    {
        VqFramework::InputSystemCursorRequestBus::Event(
            InputDeviceMouse::Id, &VqFramework::InputSystemCursorRequests::SetSystemCursorState, VqFramework::SystemCursorState::ConstrainedAndHidden);
        EXPECT_EQ(Platform().m_state, VqFramework::SystemCursorState::ConstrainedAndHidden);
        // The state above travels over the bus by device id, the position through the device
        // itself; both end in the platform's members.
        m_mouse.SetSystemCursorPositionNormalized(VQ::Vector2(0.1f, 0.2f));
        EXPECT_EQ(m_mouse.GetSystemCursorPositionNormalized().GetY(), 0.2f);
    }
} // namespace InputDeviceMouseTests
