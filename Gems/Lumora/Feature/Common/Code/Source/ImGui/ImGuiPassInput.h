#pragma once
// How input channel events and typed text turn into the IO state of an ImGui
// context: the keys ImGui knows (by the identity key map the ImGui pass sets,
// so key indices are ImGui's own key enumeration), modifier flags, mouse
// buttons, position and wheel, gamepad navigation and characters.
//
// The functions work on the IO record they are given and make no context
// current: the caller (the ImGui pass) owns that. Each returns whether the
// event is consumed, that is whether ImGui wants the device it came from.

#include <VqCore/std/string/string.h>

#include <cstdint>

struct ImGuiIO;

namespace VqFramework
{
    class InputChannel;
}

namespace VQ::Render::ImGuiInput
{
    //! The number of key indices written into the IO's key-down array and key map (0 to 21).
    constexpr int KeyCount = 22;
    //! One wheel notch, in the units of the wheel channel.
    constexpr float WheelUnitsToNotches = 0.008333334f;

    //! Applies one channel event; a wheel movement is added to the accumulator, in notches, for the pass's next compile.
    //! `heldModifierKeys` keeps one bit per modifier key (left and right apart), so that a flag stays set while either
    //! key of its pair is held.
    bool ApplyChannelEvent(ImGuiIO& io, const VqFramework::InputChannel& inputChannel, float& accumulatedMouseWheel, uint8_t& heldModifierKeys);

    //! Adds the typed text; consumed when ImGui wants text input.
    bool ApplyTextEvent(ImGuiIO& io, const VQStd::string& textUTF8);
} // namespace VQ::Render::ImGuiInput
