/*
 * Condenses one input channel into an event the camera understands. BuildInputEvent first offers
 * an active channel to ActiveChannelEvent, which recognises the cursor position and the three
 * mouse movements; what that leaves unclaimed becomes a discrete event if it is a mouse button or
 * a keyboard key. The handled flag keeps the two stages apart: a claimed channel with unusable
 * data ends as no event instead of falling through to the second stage.
 */
#include <VqFramework/Viewport/CameraInput.h>

#include <VqFramework/Input/Buses/InputSystemCursorBus.h>
#include <VqFramework/Input/Devices/InputDevice.h>
#include <VqFramework/Input/Devices/Keyboard/InputDeviceKeyboard.h>
#include <VqFramework/Input/Devices/Mouse/InputDeviceMouse.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace VqFramework
{
    namespace
    {
        bool IsMouseButton(const InputChannelId& channelId)
        {
            const auto& buttons = InputDeviceMouse::Button::All;
            return std::any_of(buttons.begin(), buttons.end(), [&](const InputChannelId& button) { return button == channelId; });
        }

        //! Whole pixels, saturated at the ends of int: lroundf of a value beyond them gives no defined int, and a
        //! wrapped one moves the other way.
        int SaturatedPixels(float value)
        {
            constexpr float Limit = 2147483648.0f; // 2^31, the first float beyond int
            // NaN passes both range tests and would reach lroundf, so callers check for finite
            // values first.
            if (value >= Limit)
            {
                return std::numeric_limits<int>::max();
            }
            if (value <= -Limit)
            {
                return std::numeric_limits<int>::min();
            }
            // Rounds to the nearest pixel with halves away from zero: 2.5 gives 3 and -2.5 gives
            // -3.
            return int(std::lroundf(value));
        }

        InputEvent ActiveChannelEvent(const InputChannel& inputChannel, const WindowSize& windowSize, bool& handled)
        {
            // Set before any test, so that the early returns below count as handled although they
            // carry no event.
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
                // Stays Unknown if nothing answers the request, and the cursor then counts as not
                // captured.
                SystemCursorState cursorState = SystemCursorState::Unknown;
                InputSystemCursorRequestBus::EventResult(
                    cursorState, inputChannel.GetInputDevice().GetInputDeviceId(), &InputSystemCursorRequests::GetSystemCursorState);
                // The position is a fraction of the window: 0.25 across a width of 1920 gives
                // pixel 480.
                const float x = float(windowSize.m_width) * position->m_normalizedPosition.GetX();
                const float y = float(windowSize.m_height) * position->m_normalizedPosition.GetY();
                // A value that is no number or infinite names no place and no amount: it gives no event, rather
                // than one the camera would take in and keep.
                if (!std::isfinite(x) || !std::isfinite(y))
                {
                    return std::monostate{};
                }
                return CursorEvent{ ScreenPoint{ SaturatedPixels(x), SaturatedPixels(y) }, cursorState == SystemCursorState::ConstrainedAndHidden };
            }
            // Restricted to the movement channels, whose value becomes the event. A button or key
            // passes on, since its discrete event carries the state and not the value.
            if (!std::isfinite(inputChannel.GetValue()) &&
                (channelId == InputDeviceMouse::Movement::X || channelId == InputDeviceMouse::Movement::Y ||
                    channelId == InputDeviceMouse::Movement::Z))
            {
                return std::monostate{};
            }
            if (channelId == InputDeviceMouse::Movement::Z)
            {
                // Scroll keeps its fraction, while the two motions below are rounded to whole
                // pixels.
                return ScrollEvent{ inputChannel.GetValue() };
            }
            if (channelId == InputDeviceMouse::Movement::X)
            {
                return HorizontalMotionEvent{ SaturatedPixels(inputChannel.GetValue()) };
            }
            if (channelId == InputDeviceMouse::Movement::Y)
            {
                return VerticalMotionEvent{ SaturatedPixels(inputChannel.GetValue()) };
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
        // An inactive channel arrives here with handled still false, which is how the release of a
        // button or key becomes an event.
        if (!handled)
        {
            const InputChannelId& channelId = inputChannel.GetInputChannelId();
            if (IsMouseButton(channelId) || InputDeviceKeyboard::IsKeyboardDevice(inputChannel.GetInputDevice().GetInputDeviceId()))
            {
                state.m_inputEvent = DiscreteInputEvent{ channelId, inputChannel.GetState() };
            }
        }
        // Index 0 is the empty alternative; for it the modifiers keep their default.
        if (state.m_inputEvent.index() != 0)
        {
            state.m_modifiers = modifiers;
        }
        return state;
    }
} // namespace VqFramework
