/*
 * Feeds input channel and text events to ImGui's input state and checks two results apart: what an
 * event writes to ImGuiIO, and whether the call returns true, meaning the event is consumed. The
 * fixture gives each test a new context, together with the wheel sum and the held modifiers that
 * the calls carry from one event to the next. Capture flags such as WantCaptureKeyboard are set by
 * hand, because ImGui works them out as a frame begins and only one test here begins any.
 */
#include "ImGuiTestInput.h"

#include <ImGui/ImGuiPassInput.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>
#include <imgui.h>

#include <limits>
#include <string>

namespace
{
    using ImGuiTest::Channel;
    using ImGuiTest::State;
    using VQ::Render::ImGuiInput::ApplyChannelEvent;

    class ImGuiPassInputTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_context = ImGui::CreateContext();
            // Frames run here would leave ImGui's window settings behind in the working folder.
            ImGui::GetIO().IniFilename = nullptr;
            // Pointer positions come in as fractions of the display, so this size fixes the
            // expected pixels: 0.25 across is 50, and so is 0.5 down.
            ImGui::GetIO().DisplaySize = ImVec2(200.0f, 100.0f);
        }
        void TearDown() override { ImGui::DestroyContext(m_context); }

        // Sends one event through a channel made for this call alone, so what carries over between
        // calls is in ImGuiIO, m_wheel and m_heldModifiers. The channel gets no position; a test
        // that needs one builds its own Channel.
        bool Apply(const char* name, State state, float value = 1.0f)
        {
            Channel channel(name, m_device);
            channel.Set(state, value);
            return ApplyChannelEvent(ImGui::GetIO(), channel, m_wheel, m_heldModifiers);
        }

        ImGuiContext* m_context = nullptr;
        ImGuiTest::Device m_device{ "test" };
        // Movement gathered so far, in notches. Nothing in the fixture clears it during a test, so
        // a test that loops has to reset it itself.
        float m_wheel = 0.0f;
        // Remembers which modifier keys are down from one event to the next; the single ImGuiIO
        // flag of a pair cannot tell that the other key is still held.
        uint8_t m_heldModifiers = 0;
    };

    TEST_F(ImGuiPassInputTest, KeysAreConsumedExactlyWhenImGuiWantsTheKeyboard)
    {
        const struct
        {
            const char* m_channel;
            int m_key;
        } keys[] = { { "keyboard_key_edit_tab", 0 }, { "keyboard_key_navigation_delete", 10 }, { "keyboard_key_numpad_enter", 15 },
            { "keyboard_key_alphanumeric_A", 16 }, { "keyboard_key_alphanumeric_Z", 21 } };
        ImGuiIO& io = ImGui::GetIO();
        for (const auto& k : keys)
        {
            // The key state must change under both values, and only the return value follows the
            // flag. Otherwise a key released while ImGui does not want the keyboard would stay
            // down.
            for (bool wants : { false, true })
            {
                io.WantCaptureKeyboard = wants;
                EXPECT_EQ(Apply(k.m_channel, State::Began), wants) << k.m_channel;
                EXPECT_TRUE(io.KeysDown[k.m_key]) << k.m_channel;
                EXPECT_EQ(Apply(k.m_channel, State::Ended), wants) << k.m_channel;
                EXPECT_FALSE(io.KeysDown[k.m_key]) << k.m_channel;
            }
        }
        io.WantCaptureKeyboard = true;
        EXPECT_FALSE(Apply("keyboard_key_alphanumeric_B", State::Began)) << "a key ImGui does not know is ignored";
        EXPECT_FALSE(Apply("keyboard_key_edit_tab", State::Idle));
        EXPECT_FALSE(io.KeysDown[0]);
    }

    TEST_F(ImGuiPassInputTest, ModifiersAreNeverConsumedAndBothKeysOfAPairWriteOneFlag)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.WantCaptureKeyboard = true;
        // Right down, left down, left up, right up: KeyCtrl has to last through the third event
        // and fall at the fourth. Writing the flag straight from each event would clear it one
        // step early.
        EXPECT_FALSE(Apply("keyboard_key_modifier_ctrl_r", State::Began));
        EXPECT_FALSE(Apply("keyboard_key_modifier_ctrl_l", State::Began));
        EXPECT_FALSE(Apply("keyboard_key_modifier_ctrl_l", State::Ended));
        EXPECT_TRUE(io.KeyCtrl) << "the right key still holds the flag after the left one is released";
        EXPECT_FALSE(Apply("keyboard_key_modifier_ctrl_r", State::Ended));
        EXPECT_FALSE(io.KeyCtrl) << "released once neither key of the pair is held";
        // Updated counts as held too: no Began came before it here.
        EXPECT_FALSE(Apply("keyboard_key_modifier_shift_l", State::Updated));
        EXPECT_TRUE(io.KeyShift);
        EXPECT_FALSE(Apply("keyboard_key_modifier_alt_r", State::Began));
        EXPECT_TRUE(io.KeyAlt);
        EXPECT_FALSE(io.KeyCtrl);
    }

    TEST_F(ImGuiPassInputTest, PointerChannelsMoveTheMouseAndPressItsButtons)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.WantCaptureMouse = true;
        Channel touch("touch_index_0", m_device);
        touch.SetPosition(0.25f, 0.5f);
        touch.Set(State::Began);
        EXPECT_TRUE(ApplyChannelEvent(io, touch, m_wheel, m_heldModifiers));
        EXPECT_TRUE(io.MouseDown[0]);
        EXPECT_FLOAT_EQ(io.MousePos.x, 50.0f);
        EXPECT_FLOAT_EQ(io.MousePos.y, 50.0f);

        Channel cursor("mouse_system_cursor_position", m_device);
        cursor.SetPosition(1.0f, 0.1f);
        cursor.Set(State::Updated);
        EXPECT_TRUE(ApplyChannelEvent(io, cursor, m_wheel, m_heldModifiers));
        EXPECT_FLOAT_EQ(io.MousePos.x, 200.0f);
        EXPECT_FLOAT_EQ(io.MousePos.y, 10.0f);
        cursor.Set(State::Ended);
        EXPECT_FALSE(ApplyChannelEvent(io, cursor, m_wheel, m_heldModifiers)) << "the end of a cursor movement changes nothing";

        EXPECT_TRUE(Apply("mouse_button_right", State::Began));
        EXPECT_TRUE(Apply("mouse_button_middle", State::Began));
        EXPECT_TRUE(io.MouseDown[1] && io.MouseDown[2]);
        EXPECT_FLOAT_EQ(io.MousePos.x, 200.0f) << "the other buttons carry no position";
        EXPECT_TRUE(Apply("mouse_button_right", State::Ended));
        EXPECT_FALSE(io.MouseDown[1]);

        // With capture off the release is not consumed, yet it must still reach the button and the
        // position, 0.5 of 200 being 100.
        io.WantCaptureMouse = false;
        touch.SetPosition(0.5f, 0.5f);
        touch.Set(State::Ended);
        EXPECT_FALSE(ApplyChannelEvent(io, touch, m_wheel, m_heldModifiers));
        EXPECT_FALSE(io.MouseDown[0]);
        EXPECT_FLOAT_EQ(io.MousePos.x, 100.0f) << "a release moves the mouse too";
    }

    TEST_F(ImGuiPassInputTest, APositionImGuiCannotPlaceLeavesTheMouseOrPinsItBeyondTheDisplay)
    {
        // ImGui rounds the mouse position through a 32-bit integer at every frame: a position of no number, or one
        // millions of displays away, came out at the far left (or was no position at all) instead of beyond the
        // edge the device pointed past.
        constexpr float Infinity = std::numeric_limits<float>::infinity();
        // A kept case must leave the old position in place; the others must land outside the
        // display, on the right when m_right is set and on the left when not. For 1e12 the plain
        // product is 2e14 pixels, far beyond a 32-bit integer.
        const struct
        {
            float m_x, m_y;
            bool m_kept;
            bool m_right;
        } cases[] = { { Infinity, 0.5f, true, false }, { std::numeric_limits<float>::quiet_NaN(), 0.5f, true, false },
            { 0.5f, -Infinity, true, false }, { 1e12f, 0.5f, false, true }, { -1e12f, 0.5f, false, false } };
        ImGuiIO& io = ImGui::GetIO();
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        // NewFrame needs a built font atlas, and asking for the pixels builds it; the pixels
        // themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        io.DeltaTime = 1.0f / 60.0f;
        for (const auto& c : cases)
        {
            // A starting point that no case computes, so a kept position can be told from a
            // written one.
            io.MousePos = ImVec2(7.0f, 8.0f);
            Channel cursor("mouse_system_cursor_position", m_device);
            cursor.SetPosition(c.m_x, c.m_y);
            cursor.Set(State::Updated);
            ApplyChannelEvent(io, cursor, m_wheel, m_heldModifiers);
            // The rounding happens in here, so a check straight after ApplyChannelEvent would miss
            // a position that only goes wrong at the frame.
            ImGui::NewFrame();
            if (c.m_kept)
            {
                EXPECT_EQ(io.MousePos.x, 7.0f) << c.m_x << ", " << c.m_y;
                EXPECT_EQ(io.MousePos.y, 8.0f) << c.m_x << ", " << c.m_y;
            }
            else
            {
                EXPECT_EQ(io.MousePos.x > io.DisplaySize.x, c.m_right) << c.m_x;
                EXPECT_EQ(io.MousePos.x < 0.0f, !c.m_right) << c.m_x;
                EXPECT_EQ(io.MousePos.y, 50.0f) << c.m_x;
            }
            ImGui::EndFrame();
        }
    }

    TEST_F(ImGuiPassInputTest, AButtonWithoutAPositionIsReportedAndStillPressed)
    {
        VqTest::RecordingTrace trace;
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(7.0f, 8.0f);
        EXPECT_FALSE(Apply("mouse_button_left", State::Began));
        EXPECT_TRUE(io.MouseDown[0]);
        EXPECT_FLOAT_EQ(io.MousePos.x, 7.0f);
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Expected positiondata2d but found nullptr" }));
    }

    TEST_F(ImGuiPassInputTest, WheelMovementAccumulatesInNotches)
    {
        ImGui::GetIO().WantCaptureMouse = true;
        // 120 units make one notch: 120 gives 1, then -240 takes off 2, leaving -1.
        EXPECT_TRUE(Apply("mouse_delta_z", State::Updated, 120.0f));
        EXPECT_TRUE(Apply("mouse_delta_z", State::Updated, -240.0f));
        EXPECT_NEAR(m_wheel, -1.0f, 1e-5f);
        EXPECT_FALSE(Apply("mouse_delta_z", State::Ended, 120.0f));
        EXPECT_NEAR(m_wheel, -1.0f, 1e-5f);
    }

    TEST_F(ImGuiPassInputTest, AWheelValueThatIsNoNumberIsDropped)
    {
        // One report that is no number must not take the frame's real wheel movement with it.
        ImGui::GetIO().WantCaptureMouse = true;
        for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                 -std::numeric_limits<float>::infinity() })
        {
            m_wheel = 0.0f;
            Apply("mouse_delta_z", State::Updated, 120.0f);
            // A NaN in the sum would stay there, since NaN plus any number is NaN, and an infinity
            // would swallow later finite movement.
            Apply("mouse_delta_z", State::Updated, bad);
            EXPECT_NEAR(m_wheel, 1.0f, 1e-5f) << bad;
            Apply("mouse_delta_z", State::Updated, -240.0f);
            EXPECT_NEAR(m_wheel, -1.0f, 1e-5f) << bad << ": later movement still adds up";
        }
    }

    TEST_F(ImGuiPassInputTest, GamepadChannelsDriveNavigationInputsAndAreNeverConsumed)
    {
        const struct
        {
            const char* m_channel;
            int m_input;
        } buttons[] = { { "gamepad_button_a", 0 }, { "gamepad_button_x", 3 }, { "gamepad_thumbstick_l_down", 11 }, { "gamepad_trigger_r2", 15 } };
        ImGuiIO& io = ImGui::GetIO();
        io.WantCaptureKeyboard = true;
        io.WantCaptureMouse = true;
        for (const auto& b : buttons)
        {
            // Both capture flags are on, so a false return shows that gamepad events are left to
            // other listeners even then.
            EXPECT_FALSE(Apply(b.m_channel, State::Began, 0.3f));
            EXPECT_EQ(io.NavInputs[b.m_input], 1.0f) << b.m_channel << ": whatever the analogue value";
            EXPECT_FALSE(Apply(b.m_channel, State::Ended));
            EXPECT_EQ(io.NavInputs[b.m_input], 0.0f) << b.m_channel;
        }
        io.NavInputs[0] = 1.0f;
        // Tab's key index and the first navigation input are both 0, so a release written to the
        // wrong array would show here.
        Apply("keyboard_key_edit_tab", State::Ended);
        EXPECT_EQ(io.NavInputs[0], 1.0f) << "releasing Tab changes no navigation input";
    }

    TEST_F(ImGuiPassInputTest, TextIsAddedAndConsumedWhenImGuiWantsText)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.WantTextInput = false;
        // Three bytes of UTF-8 decode to two characters, the second being 0xE9. They are queued
        // although ImGui wants no text; WantTextInput decides the return value alone.
        EXPECT_FALSE(VQ::Render::ImGuiInput::ApplyTextEvent(io, "h\xC3\xA9"));
        ASSERT_EQ(io.InputQueueCharacters.Size, 2);
        EXPECT_EQ(io.InputQueueCharacters[1], 0xE9);
        io.WantTextInput = true;
        EXPECT_TRUE(VQ::Render::ImGuiInput::ApplyTextEvent(io, "x"));
    }
} // namespace
