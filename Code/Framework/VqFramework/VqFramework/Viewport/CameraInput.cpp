#include <VqFramework/Viewport/CameraInput.h>

#include <VqFramework/Input/Buses/InputSystemCursorBus.h>
#include <VqFramework/Input/Devices/InputDevice.h>
#include <VqFramework/Input/Devices/Keyboard/InputDeviceKeyboard.h>
#include <VqFramework/Input/Devices/Mouse/InputDeviceMouse.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <cmath>

namespace VqFramework
{
    namespace
    {
        bool IsMouseButton(const InputChannelId& channelId)
        {
            const auto& buttons = InputDeviceMouse::Button::All;
            return std::any_of(buttons.begin(), buttons.end(), [&](const InputChannelId& button) { return button == channelId; });
        }

        InputEvent ActiveChannelEvent(const InputChannel& inputChannel, const WindowSize& windowSize, bool& handled)
        {
            handled = true;
            const InputChannelId& channelId = inputChannel.GetInputChannelId();
            if (channelId == InputDeviceMouse::SystemCursorPosition)
            {
                const auto* position = VQ::RttiCast<const InputChannel::PositionData2D>(inputChannel.GetCustomData());
                VQ_Assert(position, "Expected PositionData2D but found nullptr");
                if (!position)
                {
                    return std::monostate{};
                }
                SystemCursorState cursorState = SystemCursorState::Unknown;
                InputSystemCursorRequestBus::EventResult(
                    cursorState, inputChannel.GetInputDevice().GetInputDeviceId(), &InputSystemCursorRequests::GetSystemCursorState);
                const ScreenPoint point{ int(std::lroundf(float(windowSize.m_width) * position->m_normalizedPosition.GetX())),
                    int(std::lroundf(float(windowSize.m_height) * position->m_normalizedPosition.GetY())) };
                return CursorEvent{ point, cursorState == SystemCursorState::ConstrainedAndHidden };
            }
            if (channelId == InputDeviceMouse::Movement::Z)
            {
                return ScrollEvent{ inputChannel.GetValue() };
            }
            if (channelId == InputDeviceMouse::Movement::X)
            {
                return HorizontalMotionEvent{ int(std::lroundf(inputChannel.GetValue())) };
            }
            if (channelId == InputDeviceMouse::Movement::Y)
            {
                return VerticalMotionEvent{ int(std::lroundf(inputChannel.GetValue())) };
            }
            handled = false;
            return std::monostate{};
        }
    } // namespace

    InputState BuildInputEvent(const InputChannel& inputChannel, const ModifierKeyStates& modifiers, const WindowSize& windowSize)
    {
        InputState state;
        bool handled = false;
        if (inputChannel.IsActive())
        {
            state.m_inputEvent = ActiveChannelEvent(inputChannel, windowSize, handled);
        }
        if (!handled)
        {
            const InputChannelId& channelId = inputChannel.GetInputChannelId();
            if (IsMouseButton(channelId) || InputDeviceKeyboard::IsKeyboardDevice(inputChannel.GetInputDevice().GetInputDeviceId()))
            {
                state.m_inputEvent = DiscreteInputEvent{ channelId, inputChannel.GetState() };
            }
        }
        if (state.m_inputEvent.index() != 0)
        {
            state.m_modifiers = modifiers;
        }
        return state;
    }
} // namespace VqFramework
