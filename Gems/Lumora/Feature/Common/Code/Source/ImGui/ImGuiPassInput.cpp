/*
 * Translates input channel events and typed text into writes on an ImGui IO record, and answers
 * whether ImGui claims the event. A channel event is matched against one device group after
 * another (keys, modifiers, mouse buttons, gamepad, then cursor and wheel), and the first group
 * that knows the channel settles the result. The state is written before that answer is given, so
 * an event ImGui does not claim still updates the IO record. What must outlast a single event, the
 * held-modifier bits and the wheel sum, lives with the caller and is passed in by reference.
 */
#include <ImGui/ImGuiPassInput.h>

#include <VqFramework/Input/Channels/InputChannel.h>
#include <VqFramework/Input/Channels/InputChannelId.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/RTTI.h>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace VQ::Render::ImGuiInput
{
    namespace
    {
        using VqFramework::InputChannelId;

        // Position i is key index i.
        constexpr std::array<InputChannelId, KeyCount> Keys{ {
            InputChannelId{ "keyboard_key_edit_tab" },
            InputChannelId{ "keyboard_key_navigation_arrow_left" },
            InputChannelId{ "keyboard_key_navigation_arrow_right" },
            InputChannelId{ "keyboard_key_navigation_arrow_up" },
            InputChannelId{ "keyboard_key_navigation_arrow_down" },
            InputChannelId{ "keyboard_key_navigation_page_up" },
            InputChannelId{ "keyboard_key_navigation_page_down" },
            InputChannelId{ "keyboard_key_navigation_home" },
            InputChannelId{ "keyboard_key_navigation_end" },
            InputChannelId{ "keyboard_key_navigation_insert" },
            InputChannelId{ "keyboard_key_navigation_delete" },
            InputChannelId{ "keyboard_key_edit_backspace" },
            InputChannelId{ "keyboard_key_edit_space" },
            InputChannelId{ "keyboard_key_edit_enter" },
            InputChannelId{ "keyboard_key_escape" },
            InputChannelId{ "keyboard_key_numpad_enter" },
            InputChannelId{ "keyboard_key_alphanumeric_A" },
            InputChannelId{ "keyboard_key_alphanumeric_C" },
            InputChannelId{ "keyboard_key_alphanumeric_V" },
            InputChannelId{ "keyboard_key_alphanumeric_X" },
            InputChannelId{ "keyboard_key_alphanumeric_Y" },
            InputChannelId{ "keyboard_key_alphanumeric_Z" },
        } };

        // Position i is navigation input i.
        constexpr std::array<InputChannelId, 16> GamepadChannels{ {
            InputChannelId{ "gamepad_button_a" },
            InputChannelId{ "gamepad_button_b" },
            InputChannelId{ "gamepad_button_y" },
            InputChannelId{ "gamepad_button_x" },
            InputChannelId{ "gamepad_button_d_left" },
            InputChannelId{ "gamepad_button_d_right" },
            InputChannelId{ "gamepad_button_d_up" },
            InputChannelId{ "gamepad_button_d_down" },
            InputChannelId{ "gamepad_thumbstick_l_left" },
            InputChannelId{ "gamepad_thumbstick_l_right" },
            InputChannelId{ "gamepad_thumbstick_l_up" },
            InputChannelId{ "gamepad_thumbstick_l_down" },
            InputChannelId{ "gamepad_button_l1" },
            InputChannelId{ "gamepad_button_r1" },
            InputChannelId{ "gamepad_trigger_l2" },
            InputChannelId{ "gamepad_trigger_r2" },
        } };

        constexpr InputChannelId CtrlLeft{ "keyboard_key_modifier_ctrl_l" };
        constexpr InputChannelId CtrlRight{ "keyboard_key_modifier_ctrl_r" };
        constexpr InputChannelId ShiftLeft{ "keyboard_key_modifier_shift_l" };
        constexpr InputChannelId ShiftRight{ "keyboard_key_modifier_shift_r" };
        constexpr InputChannelId AltLeft{ "keyboard_key_modifier_alt_l" };
        constexpr InputChannelId AltRight{ "keyboard_key_modifier_alt_r" };

        constexpr InputChannelId CursorPosition{ "mouse_system_cursor_position" };
        constexpr InputChannelId MouseLeft{ "mouse_button_left" };
        constexpr InputChannelId Touch0{ "touch_index_0" };
        constexpr InputChannelId MouseRight{ "mouse_button_right" };
        constexpr InputChannelId MouseMiddle{ "mouse_button_middle" };
        constexpr InputChannelId MouseWheel{ "mouse_delta_z" };

        // Linear search that returns the position of the first match. Since 0 is a valid position
        // (the tab key), callers must test for `>= 0` and not for truth; in the key table escape
        // gives 14, and an unknown channel gives -1.
        template<size_t N>
        int IndexOf(const std::array<InputChannelId, N>& table, const InputChannelId& id)
        {
            for (size_t i = 0; i < N; ++i)
            {
                if (table[i] == id)
                {
                    return static_cast<int>(i);
                }
            }
            return -1;
        }

        // The result of a modifier lookup. The flag pointer points into the IO record that was
        // searched, so it must not outlive that record; null means the channel is no modifier.
        struct ModifierKey
        {
            bool* m_flag = nullptr;
            //! Bit of this key and of the other key of its pair in the held-modifier bits.
            uint8_t m_bit = 0;
            // Includes this key's own bit, so one mask test answers whether either key of the pair
            // is held.
            uint8_t m_pairBits = 0;
        };

        //! The IO flag a modifier key drives and its held bits; no flag for other channels.
        ModifierKey FindModifier(ImGuiIO& io, const InputChannelId& id)
        {
            const struct
            {
                // A reference is enough here because the ids are constants at namespace scope and
                // outlive the table.
                const InputChannelId& m_id;
                // A pointer to member names the flag without an IO record; it is bound to the
                // given one only when a row matches.
                bool ImGuiIO::*m_flag;
                uint8_t m_bit;
                uint8_t m_pairBits;
            } modifiers[] = {
                { CtrlLeft, &ImGuiIO::KeyCtrl, 0x01, 0x03 }, { CtrlRight, &ImGuiIO::KeyCtrl, 0x02, 0x03 },
                { ShiftLeft, &ImGuiIO::KeyShift, 0x04, 0x0C }, { ShiftRight, &ImGuiIO::KeyShift, 0x08, 0x0C },
                { AltLeft, &ImGuiIO::KeyAlt, 0x10, 0x30 }, { AltRight, &ImGuiIO::KeyAlt, 0x20, 0x30 },
            };
            for (const auto& modifier : modifiers)
            {
                if (modifier.m_id == id)
                {
                    return ModifierKey{ &(io.*modifier.m_flag), modifier.m_bit, modifier.m_pairBits };
                }
            }
            return {};
        }

        //! Moves the mouse to the channel's position; a channel without a position leaves it where it was.
        void SetMousePosition(ImGuiIO& io, const VqFramework::InputChannel& inputChannel)
        {
            const auto* position = VQ::RttiCast<const VqFramework::InputChannel::PositionData2D>(inputChannel.GetCustomData());
            if (!position)
            {
                VQ_Assert(false, "Expected positiondata2d but found nullptr");
                return;
            }
            // The channel reports a fraction of the display, ImGui wants display units: 0.5 on a
            // display 1920 wide gives 960. The display size must therefore be set before positions
            // arrive.
            const float x = position->m_normalizedPosition.GetX() * io.DisplaySize.x;
            const float y = position->m_normalizedPosition.GetY() * io.DisplaySize.y;
            // ImGui rounds the position through a 32-bit integer at every frame: a position of no number has no
            // place, and one past that range would come out on the other side of the display.
            if (!std::isfinite(x) || !std::isfinite(y))
            {
                // One bad coordinate drops both, so x and y always come from the same event. The
                // test has to precede the clamp, which would pass a NaN through and turn an
                // infinity into a far but valid position.
                return;
            }
            constexpr float Farthest = 16777216.0f;
            io.MousePos.x = std::clamp(x, -Farthest, Farthest);
            io.MousePos.y = std::clamp(y, -Farthest, Farthest);
        }

        //! The mouse button a button channel drives, or -1.
        int MouseButton(const InputChannelId& id)
        {
            // The first touch acts as the left button, so both drive button 0.
            if (id == MouseLeft || id == Touch0)
            {
                return 0;
            }
            if (id == MouseRight)
            {
                return 1;
            }
            if (id == MouseMiddle)
            {
                return 2;
            }
            return -1;
        }
    } // namespace

    // The caller must pass the same accumulator and modifier bits for every event of one context,
    // as each call builds on what earlier calls left there.
    bool ApplyChannelEvent(ImGuiIO& io, const VqFramework::InputChannel& inputChannel, float& accumulatedMouseWheel, uint8_t& heldModifierKeys)
    {
        using State = VqFramework::InputChannel::State;
        const State state = inputChannel.GetState();
        const bool pressed = state == State::Began || state == State::Updated;
        const bool released = state == State::Ended;
        // A channel in any other state changes nothing and is left to other listeners.
        if (!pressed && !released)
        {
            return false;
        }
        const InputChannelId& id = inputChannel.GetInputChannelId();

        if (const int key = IndexOf(Keys, id); key >= 0)
        {
            // Releases are stored as well as presses; without them ImGui would see the key held
            // for ever.
            io.KeysDown[key] = pressed;
            return io.WantCaptureKeyboard;
        }
        // With both Ctrl keys down the bits are 0x03. Releasing the left one leaves 0x02, which
        // still meets the pair mask 0x03, so KeyCtrl stays true until the right one is released
        // too. Modifiers are never consumed, so other listeners can follow them as well.
        if (const ModifierKey modifier = FindModifier(io, id); modifier.m_flag)
        {
            // The flag follows the pair: releasing one key while the other is held leaves it set.
            heldModifierKeys = pressed ? uint8_t(heldModifierKeys | modifier.m_bit) : uint8_t(heldModifierKeys & ~modifier.m_bit);
            *modifier.m_flag = (heldModifierKeys & modifier.m_pairBits) != 0;
            return false;
        }
        if (const int button = MouseButton(id); button >= 0)
        {
            io.MouseDown[button] = pressed;
            // Only the primary button (and the first touch) carries a position.
            if (button == 0)
            {
                // Done on press and release alike, so a touch, which may arrive with no cursor
                // event before it, clicks where the finger is.
                SetMousePosition(io, inputChannel);
            }
            return io.WantCaptureMouse;
        }
        if (const int navigation = IndexOf(GamepadChannels, id); navigation >= 0)
        {
            // Sticks and triggers are treated as on or off: a half-tilted stick counts as 1.0,
            // whatever value its channel reports.
            io.NavInputs[navigation] = pressed ? 1.0f : 0.0f;
            return false;
        }
        // Everything above needs its release to clear a state. The cursor and the wheel hold none,
        // so their end has nothing to apply.
        if (!pressed)
        {
            return false;
        }
        if (id == CursorPosition)
        {
            SetMousePosition(io, inputChannel);
            return io.WantCaptureMouse;
        }
        if (id == MouseWheel)
        {
            // A report that is no number would turn the whole frame's sum into none, losing the real movement.
            if (const float value = inputChannel.GetValue(); std::isfinite(value))
            {
                // Added and not assigned, so several reports between two frames all count: 120 and
                // then 60 units make about 1.5 notches. The sign is kept, so opposite movements
                // cancel out.
                accumulatedMouseWheel += value * WheelUnitsToNotches;
            }
            return io.WantCaptureMouse;
        }
        return false;
    }

    // The text is queued in ImGui whether or not it is consumed. It is passed as a C string, so
    // anything after an embedded null character is not seen.
    bool ApplyTextEvent(ImGuiIO& io, const VQStd::string& textUTF8)
    {
        io.AddInputCharactersUTF8(textUTF8.c_str());
        return io.WantTextInput;
    }
} // namespace VQ::Render::ImGuiInput
