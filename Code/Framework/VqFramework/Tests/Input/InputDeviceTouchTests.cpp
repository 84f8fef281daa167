/*
 * Feeds scripted finger events to the touch device and checks how its channels, one for each
 * finger index, report them. Raw touches are queued on the platform object, the device's tick has
 * that object drain the queue, and the Recorder lists the events sent. The queue merges successive
 * events of one finger in the same phase, so the counts expected here are often lower than the
 * number of touches queued.
 */
#include "InputTestDevice.h"

#include <VqFramework/Input/Devices/Touch/InputDeviceTouch.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

namespace InputDeviceTouchTests
{
    using VqFramework::InputDeviceId;
    using VqFramework::InputDeviceTouch;
    using RawTouch = VqFramework::InputDeviceTouch::Implementation::RawTouchEvent;
    using Phase = RawTouch::State;
    using State = VqFramework::InputChannel::State;
    using VqInputTest::Recorder;

    // Makes queueing public for the tests, while draining stays behind TickInputDevice.
    class ScriptedTouch : public InputDeviceTouch::Implementation
    {
    public:
        using Implementation::Implementation;
        using Implementation::QueueRawTouchEvent;
        bool IsConnected() const override { return true; }
        void TickInputDevice() override { ProcessRawEventQueues(); }
    };

    struct ScriptedFactory : InputDeviceTouch::ImplementationFactory
    {
        VQStd::unique_ptr<InputDeviceTouch::Implementation> Create(InputDeviceTouch& device) override { return VQStd::make_unique<ScriptedTouch>(device); }
    };

    // m_factory has to be declared before m_touch, whose initializer takes its address to create
    // the platform.
    struct Touch : ::testing::Test
    {
        ScriptedFactory m_factory;
        InputDeviceTouch m_touch{ InputDeviceTouch::Id, &m_factory };
        // Valid because the fixture's factory creates nothing but ScriptedTouch.
        ScriptedTouch& Platform() { return *static_cast<ScriptedTouch*>(m_touch.GetImplementation()); }
        Recorder m_recorder;
    };

    TEST(TouchWithoutPlatform, ExistsUnsupported)
    {
        InputDeviceTouch touch;
        EXPECT_FALSE(touch.IsSupported());
        EXPECT_FALSE(touch.IsConnected());
        EXPECT_EQ(touch.GetAssignedLocalUserId(), 0u);
        // The ten finger channels exist even without a platform.
        EXPECT_EQ(touch.GetInputChannelsById().size(), 10u);
        // The name alone decides, so an index of 12 is still a touch device.
        EXPECT_TRUE(InputDeviceTouch::IsTouchDevice(InputDeviceId("touch", 12)));
        EXPECT_FALSE(InputDeviceTouch::IsTouchDevice(InputDeviceId("mouse")));
    }

    TEST(TouchTeardown, AListenerMayDestroyTheTouchDeviceWhileItsTickDeliversTheQueue)
    {
        ScriptedFactory factory;
        VqInputTest::DestroyingListener<InputDeviceTouch> destroyer;
        destroyer.Tick<ScriptedTouch>(factory, InputDeviceTouch::Id,
            [](ScriptedTouch& platform)
            {
                // Three fingers, so two events are still queued when the first destroys the device
                // and would be counted if the drain continued.
                for (VQ::u32 finger : { 0u, 1u, 2u })
                {
                    platform.QueueRawTouchEvent(RawTouch(0.1f, 0.1f, 1.0f, finger, Phase::Began));
                }
            });
        EXPECT_EQ(destroyer.m_events, destroyer.FirstChannelHeldThenEnded()) << "nothing of the tick follows the event the device went at";
    }

    TEST_F(Touch, EventsOfOnePhaseCollapseAndEachPhaseChangeStartsAnEvent)
    {
        EXPECT_EQ(m_touch.GetAssignedLocalUserId(), 0u);
        Platform().QueueRawTouchEvent(RawTouch(0.1f, 0.1f, 1.0f, 0, Phase::Began));
        Platform().QueueRawTouchEvent(RawTouch(0.2f, 0.2f, 0.8f, 0, Phase::Moved));
        Platform().QueueRawTouchEvent(RawTouch(0.3f, 0.3f, 0.6f, 0, Phase::Moved));
        // Third move in a row for this finger: the three collapse into one that keeps the latest
        // values, so five raw events become Began, Updated and Ended.
        Platform().QueueRawTouchEvent(RawTouch(0.4f, 0.4f, 0.4f, 0, Phase::Moved));
        Platform().QueueRawTouchEvent(RawTouch(0.4f, 0.4f, 0.0f, 0, Phase::Ended));
        m_touch.TickInputDevice();
        ASSERT_EQ(m_recorder.m_events.size(), 3u);
        EXPECT_EQ(m_recorder.States(), (std::vector<State>{ State::Began, State::Updated, State::Ended }));
        EXPECT_FLOAT_EQ(m_recorder.m_events[1].m_value, 0.4f) << "the last move survives";
        // Ended holds until the next tick, which takes the channel to Idle.
        m_touch.TickInputDevice();
        EXPECT_TRUE(m_touch.GetInputChannelsById().at(InputDeviceTouch::Touch::Index0)->IsStateIdle());
        // Cleared only after the channel is idle, so the last tick shows that an idle finger sends
        // nothing.
        m_recorder.m_events.clear();
        m_touch.TickInputDevice();
        EXPECT_TRUE(m_recorder.m_events.empty());
    }

    TEST_F(Touch, FingersAreIndependentAndIndicesPastTheLastSlotAreRefused)
    {
        VqTest::RecordingTrace trace;
        Platform().QueueRawTouchEvent(RawTouch(0.1f, 0.1f, 1.0f, 0, Phase::Began));
        Platform().QueueRawTouchEvent(RawTouch(0.9f, 0.9f, 1.0f, 3, Phase::Began));
        // 9 is the last of the ten slots, which run from 0 to 9, so 10 on the next line is the
        // first index refused.
        Platform().QueueRawTouchEvent(RawTouch(0.5f, 0.5f, 1.0f, 9, Phase::Began));
        Platform().QueueRawTouchEvent(RawTouch(0.5f, 0.5f, 1.0f, 10, Phase::Began));
        // Checked before the tick, because an index out of range is refused when queued and does
        // not reach the drain.
        EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{ "InputDeviceTouch: Raw touch has index: 10 that is >= max: 10" }));
        m_touch.TickInputDevice();
        for (const auto& id : { InputDeviceTouch::Touch::Index0, InputDeviceTouch::Touch::Index3, InputDeviceTouch::Touch::Index9 })
        {
            EXPECT_TRUE(m_touch.GetInputChannelsById().at(id)->IsStateBegan()) << id.GetName();
        }
        auto* position = VQ::RttiCast<const VqFramework::InputChannel::PositionData2D>(
            m_touch.GetInputChannelsById().at(InputDeviceTouch::Touch::Index3)->GetCustomData());
        ASSERT_NE(position, nullptr);
        // Each finger keeps its own position: 0.9 is what finger 3 was given, untouched by the 0.1
        // and 0.5 of the others.
        EXPECT_EQ(position->m_normalizedPosition.GetX(), 0.9f);
        // One event for each accepted finger; the refused one adds none.
        EXPECT_EQ(m_recorder.m_events.size(), 3u);
    }
} // namespace InputDeviceTouchTests
