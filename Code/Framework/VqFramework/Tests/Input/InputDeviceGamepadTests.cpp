/*
 * Drives a gamepad device through a scripted platform implementation and checks the channel
 * states, requests and texts that come out of it. The device gets a factory at construction, the
 * factory makes the scripted implementation, and a test casts the device's implementation back to
 * that type to feed it a raw state. The state reaches the channels by a direct
 * ProcessRawGamepadState call or by a tick that hands over a state the test pointed to. The
 * GamepadRawState tests need no device, since they check the dead zone arithmetic alone. The
 * teardown tests own the gamepad themselves, so that it can go while controls are held.
 */
#include "InputTestDevice.h"

#include <VqFramework/Input/Devices/Gamepad/InputDeviceGamepad.h>

#include <gtest/gtest.h>

namespace InputDeviceGamepadTests
{
    using VqFramework::InputChannelId;
    using VqFramework::InputDeviceGamepad;
    using VqFramework::InputDeviceId;
    using RawState = VqFramework::InputDeviceGamepad::Implementation::RawGamepadState;
    using VqInputTest::Recorder;

    // ProcessRawGamepadState is redeclared in the public part so that tests can push a state at
    // once, without a tick.
    class ScriptedGamepad : public InputDeviceGamepad::Implementation
    {
    public:
        using Implementation::Implementation;
        using Implementation::ProcessRawGamepadState;

        bool IsConnected() const override { return true; }
        void SetVibration(float left, float right) override { m_vibration = { left, right }; }
        // Red alone is kept, so a test can tell colors apart here by that component only.
        void SetLightBarColor(const VQ::Color& color) override { m_red = color.GetR(); }
        //! A tick hands the platform's state over, when the test gave one.
        void TickInputDevice() override
        {
            // The pointer stays null until a test sets it, and a tick then leaves the channels as
            // they are.
            if (m_tickState)
            {
                ProcessRawGamepadState(*m_tickState);
            }
        }
        // Returning false leaves the text untouched and hands the question back to the device,
        // which then gives its own name, as the R2 check at the end shows.
        bool GetPhysicalKeyOrButtonText(const InputChannelId& id, VQStd::string& text) const override
        {
            if (id != InputDeviceGamepad::Button::A)
            {
                return false;
            }
            text = "Cross";
            return true;
        }
        std::pair<float, float> m_vibration{ 0.0f, 0.0f };
        float m_red = 0.0f;
        // Not owned: the state pointed to must outlive the ticks that read it.
        const RawState* m_tickState = nullptr;
    };

    struct ScriptedFactory : InputDeviceGamepad::ImplementationFactory
    {
        VQStd::unique_ptr<InputDeviceGamepad::Implementation> Create(InputDeviceGamepad& device) override
        {
            return VQStd::make_unique<ScriptedGamepad>(device);
        }
        VQ::u32 GetSupportedGamepadCount() const override { return 2; }
    };

    struct Gamepad : ::testing::Test
    {
        // Declared before the gamepad because the gamepad's initializer uses it; members are built
        // in this order and destroyed in reverse.
        ScriptedFactory m_factory;
        InputDeviceGamepad m_gamepad{ InputDeviceId("gamepad", 1), &m_factory };
        // The static cast holds because the fixture's factory makes nothing but ScriptedGamepad.
        ScriptedGamepad& Platform() { return *static_cast<ScriptedGamepad*>(m_gamepad.GetImplementation()); }
        const VqFramework::InputChannel& Channel(const InputChannelId& id) { return *m_gamepad.GetInputChannelsById().at(id); }

        // A state with bits 0x2 therefore means B down and A up.
        const RawState::DigitalButtonIdByBitMaskMap m_buttons{ { 0x1, &InputDeviceGamepad::Button::A }, { 0x2, &InputDeviceGamepad::Button::B } };
    };

    TEST(GamepadWithoutPlatform, ExistsUnsupportedWithItsOwnButtonNames)
    {
        EXPECT_TRUE(InputDeviceGamepad::IsGamepadDevice(InputDeviceId("gamepad", 3)));
        EXPECT_FALSE(InputDeviceGamepad::IsGamepadDevice(InputDeviceId("keyboard", 3)));
        InputDeviceGamepad gamepad(InputDeviceId("gamepad", 2), nullptr);
        EXPECT_FALSE(gamepad.IsSupported());
        EXPECT_FALSE(gamepad.IsConnected());
        // With no platform to ask, the user id equals the device's index, here 2.
        EXPECT_EQ(gamepad.GetAssignedLocalUserId(), 2u);
        gamepad.TickInputDevice();
        gamepad.PromptLocalUserSignIn();
        EXPECT_EQ(gamepad.GetInputChannelsById().size(), 30u);
        VQStd::string text;
        gamepad.GetPhysicalKeyOrButtonText(InputDeviceGamepad::Button::DU, text);
        EXPECT_EQ(text, "D-pad Up");
        // The sticks have no name of their own, so the call must leave what the caller's string
        // already held.
        text = "unchanged";
        gamepad.GetPhysicalKeyOrButtonText(InputDeviceGamepad::ThumbStickAxis2D::L, text);
        EXPECT_EQ(text, "unchanged");
        InputDeviceGamepad defaulted;
        EXPECT_EQ(defaulted.GetInputDeviceId(), InputDeviceGamepad::IdForIndex0);
    }

    TEST(GamepadTeardown, AListenerMayDestroyTheGamepadWhileItsTickHandsOverTheState)
    {
        // Buttons go first, then the triggers, then each stick: the gamepad may go at any of them.
        struct Case
        {
            const char* m_name;
            VQ::u32 m_buttons;
            float m_trigger;
            float m_stickX;
        };
        // Each case silences the controls handled before the one it aims at. Bits 0x3 press A and
        // B, so the first event is a button's; bits 0 with a trigger at 0.9 make it a trigger's;
        // with the triggers at 0 as well, it is a stick's. In each case more active controls are
        // waiting behind the first one, so continued processing would show up as extra events.
        for (const Case& c : { Case{ "at a button", 0x3, 0.9f, 0.9f }, Case{ "at a trigger", 0, 0.9f, 0.9f }, Case{ "at a stick", 0, 0.0f, 0.9f } })
        {
            SCOPED_TRACE(c.m_name);
            const RawState::DigitalButtonIdByBitMaskMap buttons{ { 0x1, &InputDeviceGamepad::Button::A }, { 0x2, &InputDeviceGamepad::Button::B } };
            RawState state(buttons);
            state.m_digitalButtonStates = c.m_buttons;
            state.m_triggerMaximumValue = 1.0f;
            state.m_triggerButtonLState = c.m_trigger;
            state.m_triggerButtonRState = c.m_trigger;
            state.m_thumbStickMaximumValue = 1.0f;
            state.m_thumbStickLeftXState = c.m_stickX;
            state.m_thumbStickRightXState = c.m_stickX;
            ScriptedFactory factory;
            VqInputTest::DestroyingListener<InputDeviceGamepad> destroyer;
            // The platform gets only the address of the state, which lives to the end of this loop
            // pass and so through the whole tick.
            destroyer.Tick<ScriptedGamepad>(factory, InputDeviceId("gamepad", 1), [&state](ScriptedGamepad& platform) { platform.m_tickState = &state; });
            EXPECT_EQ(destroyer.m_events, destroyer.FirstChannelHeldThenEnded()) << "nothing of the tick follows the event the gamepad went at";
        }
    }

    TEST(GamepadRawState, TriggersCutTheDeadZoneAndClampPastTheMaximum)
    {
        RawState state({});
        state.m_triggerDeadZoneValue = 0.1f;
        struct Case
        {
            float m_raw;
            float m_adjusted;
        };
        // What remains past the dead zone is stretched to the full range: (0.55 - 0.1) / (1 - 0.1)
        // = 0.5, with the sign kept for -0.55. A value exactly at the dead zone gives 0, and 1.5
        // is held to 1.
        for (const Case& c : { Case{ 0.1f, 0.0f }, Case{ 0.55f, 0.5f }, Case{ -0.55f, -0.5f }, Case{ 1.0f, 1.0f }, Case{ 1.5f, 1.0f }, Case{ -1.5f, -1.0f } })
        {
            state.m_triggerButtonLState = c.m_raw;
            state.m_triggerButtonRState = c.m_raw;
            EXPECT_NEAR(state.GetLeftTriggerAdjustedForDeadZoneAndNormalized(), c.m_adjusted, 1e-6f) << c.m_raw;
            EXPECT_NEAR(state.GetRightTriggerAdjustedForDeadZoneAndNormalized(), c.m_adjusted, 1e-6f) << c.m_raw;
        }
    }

    TEST(GamepadRawState, SticksUseARadialDeadZone)
    {
        RawState state({});
        state.m_thumbStickLeftDeadZone = 0.1f;
        struct Case
        {
            float m_x, m_y, m_adjustedX, m_adjustedY;
        };
        // The length of the vector is compared with the dead zone, not each axis. (0.05, 0.05) has
        // length 0.071 and gives zero. (0.08, 0.08) has length 0.113, so it passes although both
        // axes are below 0.1: (0.113 - 0.1) / 0.9 = 0.0146 along the diagonal, or 0.0103 per axis.
        // (3, 4) has length 5, is cut to length 1 and keeps its direction.
        for (const Case& c : { Case{ 0.05f, 0.05f, 0.0f, 0.0f }, Case{ 0.0f, 0.55f, 0.0f, 0.5f }, Case{ 3.0f, 4.0f, 0.6f, 0.8f }, Case{ 0.08f, 0.08f, 0.0103f, 0.0103f } })
        {
            state.m_thumbStickLeftXState = c.m_x;
            state.m_thumbStickLeftYState = c.m_y;
            const VQ::Vector2 adjusted = state.GetLeftThumbStickAdjustedForDeadZoneAndNormalized();
            EXPECT_NEAR(adjusted.GetX(), c.m_adjustedX, 1e-4f) << c.m_x << "," << c.m_y;
            EXPECT_NEAR(adjusted.GetY(), c.m_adjustedY, 1e-4f) << c.m_x << "," << c.m_y;
        }
        // The normalized value is the raw one over the maximum, 1 / 2 = 0.5.
        state.m_thumbStickMaximumValue = 2.0f;
        state.m_thumbStickRightXState = 1.0f;
        EXPECT_EQ(state.GetRightThumbStickNormalizedValues().GetX(), 0.5f);
    }

    TEST_F(Gamepad, RawStateDrivesButtonsTriggersAxesAndDirections)
    {
        RawState state(m_buttons);
        state.m_thumbStickLeftDeadZone = 0.1f;
        state.m_digitalButtonStates = 0x2;
        state.m_triggerButtonRState = 0.5f;
        state.m_thumbStickLeftXState = 0.05f;
        state.m_thumbStickLeftYState = 0.05f;
        state.m_thumbStickRightXState = -1.0f;
        Platform().ProcessRawGamepadState(state);

        EXPECT_TRUE(Channel(InputDeviceGamepad::Button::B).IsStateBegan());
        EXPECT_TRUE(Channel(InputDeviceGamepad::Button::A).IsStateIdle());
        EXPECT_EQ(Channel(InputDeviceGamepad::Trigger::R2).GetValue(), 0.5f);
        // The raw position (0.05, 0.05) is enough to start the 2D channel, while its value is the
        // adjusted one, zero. The 1D and direction channels below stay idle on the same input.
        EXPECT_TRUE(Channel(InputDeviceGamepad::ThumbStickAxis2D::L).IsStateBegan()) << "active inside the dead zone";
        EXPECT_EQ(Channel(InputDeviceGamepad::ThumbStickAxis2D::L).GetValue(), 0.0f);
        EXPECT_TRUE(Channel(InputDeviceGamepad::ThumbStickAxis1D::LX).IsStateIdle());
        EXPECT_TRUE(Channel(InputDeviceGamepad::ThumbStickDirection::LU).IsStateIdle());
        // A direction channel carries the size of the push to its own side: X at -1 gives left 1
        // and right 0, while the 1D axis keeps the sign.
        EXPECT_EQ(Channel(InputDeviceGamepad::ThumbStickDirection::RL).GetValue(), 1.0f);
        EXPECT_EQ(Channel(InputDeviceGamepad::ThumbStickDirection::RR).GetValue(), 0.0f);
        EXPECT_EQ(Channel(InputDeviceGamepad::ThumbStickAxis1D::RX).GetValue(), -1.0f);

        Recorder recorder;
        Platform().ProcessRawGamepadState(state);
        EXPECT_TRUE(Channel(InputDeviceGamepad::Button::B).IsStateUpdated()) << "every mapped button is processed each time";

        state.m_thumbStickRightXState = 0.0f;
        state.m_thumbStickRightYState = -1.0f;
        Platform().ProcessRawGamepadState(state);
        EXPECT_EQ(Channel(InputDeviceGamepad::ThumbStickDirection::RD).GetValue(), 1.0f);
        EXPECT_TRUE(Channel(InputDeviceGamepad::ThumbStickDirection::RL).IsStateEnded());

        // Reset clears the readings of the controls but keeps the settings, such as the dead zone.
        state.Reset();
        EXPECT_EQ(state.m_thumbStickLeftDeadZone, 0.1f);
        // Two passes are needed: the first takes held channels to ended, the second takes ended
        // ones to idle.
        Platform().ProcessRawGamepadState(state);
        Platform().ProcessRawGamepadState(state);
        for (const auto& entry : m_gamepad.GetInputChannelsById())
        {
            EXPECT_TRUE(entry.second->IsStateIdle()) << entry.first.GetName();
        }
    }

    TEST(GamepadTeardown, HeldControlsEndWhileTheGamepadListsOnlyLiveChannels)
    {
        ScriptedFactory factory;
        const InputDeviceId id("gamepad", 1);
        auto gamepad = std::make_unique<InputDeviceGamepad>(id, &factory);
        RawState state({ { 0x1, &InputDeviceGamepad::Button::A } });
        state.m_digitalButtonStates = 0x1;
        state.m_triggerButtonRState = 0.5f;
        state.m_thumbStickRightXState = -1.0f;
        static_cast<ScriptedGamepad*>(gamepad->GetImplementation())->ProcessRawGamepadState(state);

        VqInputTest::ListedChannelsWatcher watcher(id);
        gamepad.reset();
        // A lower bound, because button A and trigger R2 make one event each while the pushed
        // stick drives several channels at once.
        EXPECT_GE(watcher.m_events, 3) << "each held control ends as the gamepad goes";
        EXPECT_TRUE(watcher.m_staleNames.empty()) << "listed after they were destroyed: " << ::testing::PrintToString(watcher.m_staleNames);
    }

    TEST_F(Gamepad, RequestsAndTextGoToThePlatformFirst)
    {
        EXPECT_TRUE(m_gamepad.IsSupported());
        VqFramework::InputHapticFeedbackRequestBus::Event(m_gamepad.GetInputDeviceId(), &VqFramework::InputHapticFeedbackRequests::SetVibration, 0.25f, 0.75f);
        EXPECT_EQ(Platform().m_vibration, std::make_pair(0.25f, 0.75f));
        VqFramework::InputLightBarRequestBus::Event(m_gamepad.GetInputDeviceId(), &VqFramework::InputLightBarRequests::SetLightBarColor, VQ::Color(1.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(Platform().m_red, 1.0f);
        VQStd::string text;
        m_gamepad.GetPhysicalKeyOrButtonText(InputDeviceGamepad::Button::A, text);
        EXPECT_EQ(text, "Cross");
        // The string still holds "Cross" here, so the device has to overwrite it with its own
        // name.
        m_gamepad.GetPhysicalKeyOrButtonText(InputDeviceGamepad::Trigger::R2, text);
        EXPECT_EQ(text, "R2") << "declined by the platform: the device's own name";
    }
} // namespace InputDeviceGamepadTests
