/*
 * Feeds raw or simulated values into input channels of several types and checks the state, value,
 * delta and custom data that come out. Most cases share a fixture whose device creates the
 * channels and whose recorder notes the events they send. A channel moves from Idle to Began,
 * Updated and Ended and back to Idle, and the step back to Idle sends no event, so event counts
 * and final states are checked separately. Channels made with a shared object write to or read
 * from it, which lets the cases compare private with shared data.
 */
#include "InputTestDevice.h"

#include <VqFramework/Input/Channels/InputChannelAxis.h>
#include <VqFramework/Input/Channels/InputChannelDelta.h>
#include <VqFramework/Input/Channels/InputChannelDigital.h>
#include <VqFramework/Input/Channels/InputChannelQuaternion.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using VqFramework::InputChannel;
    using VqFramework::InputDeviceId;
    using VqFramework::ModifierKeyMask;
    using VqFramework::ModifierKeyStates;
    using State = VqFramework::InputChannel::State;
    using VqInputTest::Recorder;
    using VqInputTest::TestDevice;

    struct ChannelTypes : ::testing::Test
    {
        // Members are destroyed in reverse order, so the recorder goes before the device whose
        // channels it listens to. Keep the device first.
        TestDevice m_device{ InputDeviceId("test_device") };
        Recorder m_recorder;
    };

    TEST_F(ChannelTypes, DigitalReadsOneWhileActiveAndSignsItsEdges)
    {
        auto& channel = m_device.Add<VqFramework::InputChannelDigital>("test_button");
        // Two presses and two releases give three events: Began (1, 1), Updated (1, 0) and Ended
        // (0, -1). The fourth call takes the channel from Ended to Idle silently.
        for (bool pressed : { true, true, false, false })
        {
            channel.ProcessRawInputEvent(pressed);
        }
        ASSERT_EQ(m_recorder.m_events.size(), 3u);
        const float expected[3][2] = { { 1.0f, 1.0f }, { 1.0f, 0.0f }, { 0.0f, -1.0f } };
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(m_recorder.m_events[i].m_value, expected[i][0]) << i;
            EXPECT_EQ(m_recorder.m_events[i].m_delta, expected[i][1]) << i;
        }
        EXPECT_TRUE(channel.IsStateIdle());

        auto& simulated = m_device.Add<VqFramework::InputChannelDigital>("test_simulated");
        // A simulated value counts as pressed when it is not zero, so 0.5 begins the channel. NaN
        // does too, since it compares unequal to zero. The reset in between brings the channel
        // back to Idle; without it the second call could not give Began.
        simulated.SimulateRawInput(0.5f);
        EXPECT_TRUE(simulated.IsStateBegan());
        simulated.ResetState();
        simulated.SimulateRawInput(std::nanf(""));
        EXPECT_TRUE(simulated.IsStateBegan());
    }

    TEST_F(ChannelTypes, DeltaValueIsTheLastRawValue)
    {
        auto& channel = m_device.Add<VqFramework::InputChannelDelta>("test_delta");
        channel.ProcessRawInputEvent(3.0f);
        channel.ProcessRawInputEvent(0.0f);
        // The second zero finds the channel in Ended and moves it to Idle, which is why two events
        // are recorded for three calls.
        channel.ProcessRawInputEvent(0.0f);
        ASSERT_EQ(m_recorder.m_events.size(), 2u);
        EXPECT_EQ(m_recorder.m_events[0].m_value, 3.0f);
        EXPECT_EQ(m_recorder.m_events[0].m_delta, 3.0f);
        EXPECT_EQ(m_recorder.m_events[1].m_state, State::Ended);
        EXPECT_EQ(m_recorder.m_events[1].m_value, 0.0f);
        EXPECT_TRUE(channel.IsStateIdle());
    }

    TEST_F(ChannelTypes, Axis2DActivityFollowsThePreDeadZoneValues)
    {
        auto& stick = m_device.Add<VqFramework::InputChannelAxis2D>("test_stick");
        const VQ::Vector2 zero(0.0f, 0.0f);
        const VQ::Vector2 insideDeadZone(0.05f, 0.0f);
        // The first argument is the value after the dead zone, the pointer gives the value before
        // it. With (0, 0) and (0.05, 0) the channel begins although its value reads 0. Once the
        // pointer is left out, the zero vector decides and the channel ends.
        stick.ProcessRawInputEvent(zero, &insideDeadZone);
        EXPECT_TRUE(stick.IsStateBegan());
        EXPECT_EQ(stick.GetValue(), 0.0f);
        stick.ProcessRawInputEvent(zero, &insideDeadZone);
        EXPECT_TRUE(stick.IsStateUpdated());
        stick.ProcessRawInputEvent(zero);
        EXPECT_TRUE(stick.IsStateEnded());

        auto& simulated = m_device.Add<VqFramework::InputChannelAxis2D>("test_simulated_stick");
        // Value and delta are vector lengths: (3, 4) gives 5, and the change from (0, 0) is also
        // 5. Repeating the same vector leaves a delta of 0 while the channel stays active as
        // Updated.
        simulated.SimulateRawInput2D(3.0f, 4.0f);
        EXPECT_FLOAT_EQ(simulated.GetValue(), 5.0f);
        EXPECT_FLOAT_EQ(simulated.GetDelta(), 5.0f);
        simulated.SimulateRawInput2D(3.0f, 4.0f);
        EXPECT_FLOAT_EQ(simulated.GetDelta(), 0.0f);
        EXPECT_TRUE(simulated.IsStateUpdated());
        // Resetting an active channel first sends an Ended event with value 0 and then leaves it
        // Idle, so listeners learn of the end. The stored custom data returns to zero as well.
        simulated.ResetState();
        EXPECT_EQ(m_recorder.m_events.back().m_state, State::Ended);
        EXPECT_EQ(m_recorder.m_events.back().m_value, 0.0f);
        EXPECT_TRUE(simulated.IsStateIdle());
        auto* data = VQ::RttiCast<const VqFramework::InputChannelAxis2D::AxisData2D>(simulated.GetCustomData());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->m_preDeadZoneValues.GetX(), 0.0f);
    }

    TEST_F(ChannelTypes, Axis3DIsActiveWhileAnyComponentIsNotZero)
    {
        auto& axis = m_device.Add<VqFramework::InputChannelAxis3D>("test_axis3");
        axis.ProcessRawInputEvent(VQ::Vector3(0.0f, 0.0f, 2.0f));
        EXPECT_TRUE(axis.IsActive());
        EXPECT_FLOAT_EQ(axis.GetValue(), 2.0f);
        // The change from (0, 0, 2) to zero is (0, 0, -2), whose length is 2.
        axis.SimulateRawInput3D(0.0f, 0.0f, 0.0f);
        EXPECT_TRUE(axis.IsStateEnded());
        EXPECT_FLOAT_EQ(axis.GetDelta(), 2.0f) << "a delta is a length, never negative";
    }

    TEST_F(ChannelTypes, QuaternionBeginsPastTheToleranceAndDeltaIsRelativeToThePreviousValue)
    {
        auto& attitude = m_device.Add<VqFramework::InputChannelQuaternion>("test_attitude");
        // A z of 0.0005 is still taken as the identity while 0.002 is not, so the activity
        // tolerance lies between the two.
        attitude.ProcessRawInputEvent(VQ::Quaternion(0.0f, 0.0f, 0.0005f, 1.0f));
        EXPECT_TRUE(attitude.IsStateIdle());
        // Puts the previous value back to the identity, so that the next delta is measured from
        // there and not from the small rotation just sent.
        attitude.ResetState();
        const VQ::Quaternion first(0.0f, 0.0f, 0.002f, 1.0f);
        attitude.ProcessRawInputEvent(first);
        EXPECT_TRUE(attitude.IsStateBegan());
        auto* data = VQ::RttiCast<const VqFramework::InputChannelQuaternion::QuaternionData>(attitude.GetCustomData());
        ASSERT_NE(data, nullptr);
        EXPECT_FLOAT_EQ(data->m_delta.GetZ(), 0.002f) << "from the identity the delta is the raw value";
        EXPECT_FLOAT_EQ(data->m_delta.GetW(), 1.0f);
        // conj(0,0,0.002,1) x (0.5,0,0,1): x = 1*0.5 = 0.5, y = -0.002*0.5 = -0.001, w = 1.
        attitude.ProcessRawInputEvent(VQ::Quaternion(0.5f, 0.0f, 0.0f, 1.0f));
        // The pointer fetched before this event is read again, so the channel has to update its
        // data object in place.
        EXPECT_FLOAT_EQ(data->m_delta.GetX(), 0.5f);
        EXPECT_FLOAT_EQ(data->m_delta.GetY(), -0.001f);
        // The z of the conjugate is -0.002, and multiplied by the new w of 1 it stays -0.002.
        EXPECT_FLOAT_EQ(data->m_delta.GetZ(), -0.002f);
        EXPECT_FLOAT_EQ(data->m_delta.GetW(), 1.0f);
        attitude.SimulateRawInput(1.0f);
        EXPECT_TRUE(attitude.IsStateUpdated()) << "simulation does nothing; the state is that of the last event";
        EXPECT_EQ(attitude.GetValue(), 0.0f);
    }

    TEST_F(ChannelTypes, ModifierKeysSetTheirSharedBitBeforeTheirEvent)
    {
        auto states = VQStd::make_shared<ModifierKeyStates>();
        auto& shift = m_device.Add<VqFramework::InputChannelDigitalWithSharedModifierKeyStates>("test_shift_l", states, ModifierKeyMask::ShiftL);
        auto& plain = m_device.Add<VqFramework::InputChannelDigitalWithSharedModifierKeyStates>("test_plain", states, ModifierKeyMask::None);
        struct BitRecorder : VqFramework::InputChannelEventListener
        {
            // Passing true connects the listener at construction, so it hears events from here on.
            BitRecorder()
                : InputChannelEventListener(true)
            {
            }
            bool OnInputChannelEventFiltered(const InputChannel& channel) override
            {
                // The bits are read during the event, which shows that the channel changed them
                // before sending. The cast result is used unchecked, so channels that send while
                // this listener is connected need ModifierKeyStates as custom data.
                m_bits.push_back(VQ::RttiCast<const ModifierKeyStates>(channel.GetCustomData())->m_activeModifierKeys);
                return false;
            }
            std::vector<VQ::u32> m_bits;
        } bits;
        shift.ProcessRawInputEvent(true);
        plain.ProcessRawInputEvent(true);
        // ShiftL is bit 0x10. The second channel has the mask None and adds nothing, so its event
        // still sees 0x10. The comparison comes before the release, which would add a third entry.
        EXPECT_EQ(bits.m_bits, (std::vector<VQ::u32>{ 0x10, 0x10 }));
        shift.ProcessRawInputEvent(false);
        EXPECT_EQ(states->m_activeModifierKeys, 0u);

        shift.ResetState();
        shift.SimulateRawInput(1.0f);
        EXPECT_TRUE(shift.IsStateBegan());
        EXPECT_EQ(states->m_activeModifierKeys, 0u) << "simulation leaves the modifier bits alone";
        // Sets the bit by hand, since simulation left it clear, so that the reset has something to
        // clear. The second reset, on a channel already Idle, must leave the bit clear too.
        states->SetActive(ModifierKeyMask::ShiftL, true);
        shift.ResetState();
        shift.ResetState();
        EXPECT_EQ(states->m_activeModifierKeys, 0u);
    }

    TEST(ModifierKeyStatesBits, IsActiveTestsAnyBitAndSetActiveTouchesOnlyItsOwn)
    {
        ModifierKeyStates states;
        // 0x30 is 0x10 and 0x20 together. Clearing ShiftL takes 0x10 away and must leave 0x20,
        // which belongs to another key.
        states.m_activeModifierKeys = 0x30;
        EXPECT_TRUE(states.IsActive(ModifierKeyMask::ShiftL));
        states.SetActive(ModifierKeyMask::ShiftL, false);
        EXPECT_EQ(states.m_activeModifierKeys, 0x20u);
        EXPECT_FALSE(states.IsActive(ModifierKeyMask::ShiftL));
    }

    TEST_F(ChannelTypes, PositionChannelsResetTheirOwnPositionButNotASharedOne)
    {
        auto& own = m_device.Add<VqFramework::InputChannelDigitalWithPosition2D>("test_own");
        // A value of 0 keeps the channel Idle even though a position comes with it. The reset then
        // returns x to the centre, 0.5, and the delta to 0.
        own.SimulateRawInputWithPosition2D(0.0f, 0.1f, 0.9f);
        EXPECT_TRUE(own.IsStateIdle());
        own.ResetState();
        auto* position = static_cast<const InputChannel::PositionData2D*>(own.GetCustomData());
        EXPECT_EQ(position->m_normalizedPosition.GetX(), 0.5f);
        EXPECT_EQ(position->m_normalizedPositionDelta.GetY(), 0.0f);

        auto shared = VQStd::make_shared<InputChannel::PositionData2D>();
        shared->m_normalizedPosition = VQ::Vector2(0.25f, 0.75f);
        auto& sharedButton = m_device.Add<VqFramework::InputChannelDigitalWithSharedPosition2D>("test_shared_button", shared);
        auto& sharedDelta = m_device.Add<VqFramework::InputChannelDeltaWithSharedPosition2D>("test_shared_delta", shared);
        sharedButton.ProcessRawInputEvent(true);
        sharedDelta.ProcessRawInputEvent(2.0f);
        // Resetting one user of a shared position must not move it for the others, so x stays
        // 0.25. Both channels also hand out the shared object itself, not a copy.
        sharedButton.ResetState();
        sharedDelta.ResetState();
        EXPECT_EQ(sharedButton.GetCustomData(), shared.get());
        EXPECT_EQ(sharedDelta.GetCustomData(), shared.get());
        EXPECT_EQ(shared->m_normalizedPosition.GetX(), 0.25f);
    }

    TEST_F(ChannelTypes, RttiNamesOnlyTheClassAndInputChannel)
    {
        auto& withPosition = m_device.Add<VqFramework::InputChannelDigitalWithPosition2D>("test_a");
        auto& axis1D = m_device.Add<VqFramework::InputChannelAxis1D>("test_b");
        EXPECT_TRUE(withPosition.RTTI_IsTypeOf(InputChannel::RTTI_Type()));
        // The RTTI of these classes leaves out intermediate types: a channel with a position is an
        // InputChannel but does not answer to InputChannelDigital. Code that looks for a family of
        // channels by RTTI cannot rely on such a type.
        EXPECT_FALSE(withPosition.RTTI_IsTypeOf(VqFramework::InputChannelDigital::RTTI_Type()));
        EXPECT_FALSE(axis1D.RTTI_IsTypeOf(VqFramework::InputChannelAnalog::RTTI_Type()));
        EXPECT_STREQ(axis1D.RTTI_GetTypeName(), "InputChannelAxis1D");
        EXPECT_STREQ(VqFramework::InputChannelAxis2D::AxisData2D::RTTI_TypeName(), "AxisData2D");
    }
} // namespace
