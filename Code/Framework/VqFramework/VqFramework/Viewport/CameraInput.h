#pragma once
// One input-channel event condensed into what the camera consumes: a cursor
// position, a horizontal or vertical motion, a scroll, or a discrete input (a
// mouse button or keyboard key in any state, releases included), together
// with the modifier keys held at the time.

#include <VqFramework/Input/Channels/InputChannel.h>
#include <VqFramework/Input/Channels/InputChannelId.h>
#include <VqFramework/Input/Channels/ModifierKeyStates.h>
#include <VqFramework/Viewport/ScreenGeometry.h>
#include <VqFramework/Windowing/WindowBus.h>

#include <variant>

namespace VqFramework
{
    struct HorizontalMotionEvent
    {
        int m_delta = 0;
    };

    struct VerticalMotionEvent
    {
        int m_delta = 0;
    };

    struct CursorEvent
    {
        ScreenPoint m_position;
        //! The cursor is hidden and held inside the window.
        bool m_captured = false;
    };

    struct ScrollEvent
    {
        float m_delta = 0.0f;
    };

    struct DiscreteInputEvent
    {
        InputChannelId m_channelId;
        InputChannel::State m_state = InputChannel::State::Idle;
    };

    //! The alternative's index is the kind number: none 0, horizontal 1, vertical 2, cursor 3, scroll 4, discrete 5.
    using InputEvent = std::variant<std::monostate, HorizontalMotionEvent, VerticalMotionEvent, CursorEvent, ScrollEvent, DiscreteInputEvent>;

    struct InputState
    {
        InputEvent m_inputEvent;
        ModifierKeyStates m_modifiers;
    };

    //! An event of the kind none carries no active modifier, whatever is held.
    InputState BuildInputEvent(const InputChannel& inputChannel, const ModifierKeyStates& modifiers, const WindowSize& windowSize);
} // namespace VqFramework
