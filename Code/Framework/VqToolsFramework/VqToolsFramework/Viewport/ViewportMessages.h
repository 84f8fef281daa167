#pragma once
// The mouse state of one viewport event as the viewport hands it to
// manipulators: the pick ray, the held buttons and modifier keys, and which
// camera and viewport the event came from.

#include <VqFramework/Viewport/ScreenGeometry.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/base.h>

namespace VqToolsFramework::ViewportInteraction
{
    //! Held mouse buttons; in a release event the released button's bit is set.
    enum class MouseButton : VQ::u32
    {
        None = 0,
        Left = 1,
        Middle = 2,
        Right = 4,
    };

    struct MouseButtons
    {
        bool Left() const { return (m_mouseButtons & static_cast<VQ::u32>(MouseButton::Left)) != 0; }
        bool Middle() const { return (m_mouseButtons & static_cast<VQ::u32>(MouseButton::Middle)) != 0; }
        bool Right() const { return (m_mouseButtons & static_cast<VQ::u32>(MouseButton::Right)) != 0; }

        VQ::u32 m_mouseButtons = 0;
    };

    enum class KeyboardModifier : VQ::u32
    {
        None = 0,
        Alt = 1,
        Shift = 2,
        Ctrl = 4,
    };

    struct KeyboardModifiers
    {
        bool Alt() const { return (m_keyModifiers & static_cast<VQ::u32>(KeyboardModifier::Alt)) != 0; }
        bool Shift() const { return (m_keyModifiers & static_cast<VQ::u32>(KeyboardModifier::Shift)) != 0; }
        bool Ctrl() const { return (m_keyModifiers & static_cast<VQ::u32>(KeyboardModifier::Ctrl)) != 0; }
        bool operator==(const KeyboardModifiers& rhs) const { return m_keyModifiers == rhs.m_keyModifiers; }
        bool operator!=(const KeyboardModifiers& rhs) const { return m_keyModifiers != rhs.m_keyModifiers; }

        VQ::u32 m_keyModifiers = 0;
    };

    struct InteractionId
    {
        VQ::EntityId m_cameraId;
        int m_viewportId = 0;
    };

    struct MousePick
    {
        VQ::Vector3 m_rayOrigin = VQ::Vector3::CreateZero();
        VQ::Vector3 m_rayDirection = VQ::Vector3::CreateZero();
        VqFramework::ScreenPoint m_screenCoordinates;
    };

    struct MouseInteraction
    {
        MousePick m_mousePick;
        MouseButtons m_mouseButtons;
        InteractionId m_interactionId;
        KeyboardModifiers m_keyboardModifiers;
    };
} // namespace VqToolsFramework::ViewportInteraction
