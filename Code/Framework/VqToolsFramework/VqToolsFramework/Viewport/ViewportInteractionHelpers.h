#pragma once
// Maps an input channel to the viewport's mouse-button and modifier-key bits,
// comparing channels by their ids.

#include <VqToolsFramework/Viewport/ViewportMessages.h>

namespace VqFramework
{
    class InputChannel;
}

namespace VqToolsFramework::ViewportInteraction::Helpers
{
    //! None for any channel that is not the left, middle or right button.
    MouseButton GetMouseButton(const VqFramework::InputChannel& inputChannel);
    bool IsMouseMove(const VqFramework::InputChannel& inputChannel);
    //! Left and right keys alike; none for any other channel.
    KeyboardModifier GetKeyboardModifier(const VqFramework::InputChannel& inputChannel);
} // namespace VqToolsFramework::ViewportInteraction::Helpers
