/*
 * Classifies an input channel by comparing its id with the known mouse and keyboard ids. The three
 * functions look only at the id, not at the channel's state, so a press and a release of the same
 * key give the same answer and the caller has to tell them apart.
 */
#include <VqToolsFramework/Viewport/ViewportInteractionHelpers.h>

#include <VqFramework/Input/Channels/InputChannel.h>
#include <VqFramework/Input/Devices/Keyboard/InputDeviceKeyboard.h>
#include <VqFramework/Input/Devices/Mouse/InputDeviceMouse.h>

namespace VqToolsFramework::ViewportInteraction::Helpers
{
    using VqFramework::InputDeviceKeyboard;
    using VqFramework::InputDeviceMouse;

    MouseButton GetMouseButton(const VqFramework::InputChannel& inputChannel)
    {
        const VqFramework::InputChannelId& id = inputChannel.GetInputChannelId();
        if (id == InputDeviceMouse::Button::Left)
        {
            return MouseButton::Left;
        }
        if (id == InputDeviceMouse::Button::Middle)
        {
            return MouseButton::Middle;
        }
        if (id == InputDeviceMouse::Button::Right)
        {
            return MouseButton::Right;
        }
        // None is 0, so combining it into a button mask with a bitwise or leaves the mask
        // unchanged.
        return MouseButton::None;
    }

    bool IsMouseMove(const VqFramework::InputChannel& inputChannel)
    {
        // Matches the cursor position channel only; buttons and other mouse channels give false.
        return inputChannel.GetInputChannelId() == InputDeviceMouse::SystemCursorPosition;
    }

    KeyboardModifier GetKeyboardModifier(const VqFramework::InputChannel& inputChannel)
    {
        const VqFramework::InputChannelId& id = inputChannel.GetInputChannelId();
        // Both sides share one bit, so a mask built from these values cannot tell left Alt from
        // right Alt.
        if (id == InputDeviceKeyboard::Key::ModifierAltL || id == InputDeviceKeyboard::Key::ModifierAltR)
        {
            return KeyboardModifier::Alt;
        }
        if (id == InputDeviceKeyboard::Key::ModifierShiftL || id == InputDeviceKeyboard::Key::ModifierShiftR)
        {
            return KeyboardModifier::Shift;
        }
        if (id == InputDeviceKeyboard::Key::ModifierCtrlL || id == InputDeviceKeyboard::Key::ModifierCtrlR)
        {
            return KeyboardModifier::Ctrl;
        }
        return KeyboardModifier::None;
    }
} // namespace VqToolsFramework::ViewportInteraction::Helpers
