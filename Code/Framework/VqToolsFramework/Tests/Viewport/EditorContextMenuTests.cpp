#include <ActionManager/RecordingMenuManager.h>

#include <VqToolsFramework/ActionManager/MenuManagerInterface.h>
#include <VqToolsFramework/Viewport/EditorContextMenu.h>
#include <VqToolsFramework/Viewport/ViewportInteractionHelpers.h>

#include <VqFramework/Input/Channels/InputChannelDigital.h>
#include <VqFramework/Input/Devices/InputDevice.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Console/IConsole.h>
#include <VqCore/Interface/Interface.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

VQ_CVAR_EXTERNED(int, ed_contextMenuDisplayThreshold);

namespace
{
    using namespace VqToolsFramework;
    using namespace VqToolsFramework::ViewportInteraction;

    using ContextMenus = VqTest::RecordingMenuManager;

    MouseInteractionEvent Event(VQ::u32 buttons, MouseEvent kind, int x, int y, bool captured = false)
    {
        MouseInteraction interaction;
        interaction.m_mouseButtons.m_mouseButtons = buttons;
        interaction.m_mousePick.m_screenCoordinates = VqFramework::ScreenPoint(x, y);
        return BuildMouseInteractionEvent(interaction, kind, captured);
    }

    TEST(EditorContextMenu, ARightClickThatBarelyMovedOpensTheViewportMenu)
    {
        struct Case
        {
            const char* m_name;
            MouseInteractionEvent m_release;
            bool m_opens;
        };
        const Case cases[] = {
            { "moved by one", Event(4, MouseEvent::Up, 101, 100), true },
            { "moved by two", Event(4, MouseEvent::Up, 101, 101), false },
            { "captured", Event(4, MouseEvent::Up, 100, 100, true), false },
            { "no right button", Event(1, MouseEvent::Up, 100, 100), false },
            { "a move", Event(4, MouseEvent::Move, 100, 100), false },
            { "a double click", Event(4, MouseEvent::DoubleClick, 100, 100), false },
            // Each coordinate's distance fits an int, their sum does not.
            { "moved far along both axes", Event(4, MouseEvent::Up, 1500000100, 1500000100), false },
            { "moved to the far end of both axes", Event(4, MouseEvent::Up, std::numeric_limits<int>::min(), std::numeric_limits<int>::min()), false },
        };
        for (const Case& c : cases)
        {
            ContextMenus menus;
            EditorContextMenu state;
            EditorContextMenuUpdate(state, Event(4, MouseEvent::Down, 100, 100));
            EditorContextMenuUpdate(state, c.m_release);
            EXPECT_EQ(menus.m_shown.size(), c.m_opens ? 1u : 0u) << c.m_name;
            if (c.m_opens)
            {
                EXPECT_EQ(menus.m_shown[0], "zeno.menu.editor.viewport.context");
            }
        }
    }

    TEST(EditorContextMenu, OnlyARightPressMovesTheStartAndAZeroThresholdDisablesTheMenu)
    {
        ContextMenus menus;
        EditorContextMenu state;
        EditorContextMenuUpdate(state, Event(4, MouseEvent::Down, 10, 10));
        EditorContextMenuUpdate(state, Event(1, MouseEvent::Down, 500, 500));
        EXPECT_EQ(state.m_clickStart, VqFramework::ScreenPoint(10, 10));

        const int threshold = ed_contextMenuDisplayThreshold;
        ed_contextMenuDisplayThreshold = 0;
        EditorContextMenuUpdate(state, Event(4, MouseEvent::Up, 10, 10));
        ed_contextMenuDisplayThreshold = threshold;
        EXPECT_TRUE(menus.m_shown.empty());

        EditorContextMenuUpdate(state, Event(4, MouseEvent::Up, 10, 10));
        EXPECT_EQ(menus.m_shown.size(), 1u);
    }

    TEST(EditorContextMenu, WithoutAMenuManagerNothingHappens)
    {
        EditorContextMenu state;
        EditorContextMenuUpdate(state, Event(4, MouseEvent::Down, 1, 1));
        EditorContextMenuUpdate(state, Event(4, MouseEvent::Up, 1, 1));
        EXPECT_EQ(state.m_clickStart, VqFramework::ScreenPoint(1, 1));
    }

    class Device : public VqFramework::InputDevice
    {
    public:
        Device() : InputDevice(VqFramework::InputDeviceId("test_device")) {}
        const InputChannelByIdMap& GetInputChannelsById() const override { return m_channels; }
        bool IsSupported() const override { return true; }
        bool IsConnected() const override { return true; }
        void TickInputDevice() override {}
        InputChannelByIdMap m_channels;
    };

    TEST(ViewportInteractionHelpers, ChannelsMapToTheViewportsButtonAndModifierBits)
    {
        Device device;
        struct Case
        {
            const char* m_channel;
            MouseButton m_button;
            KeyboardModifier m_modifier;
            bool m_move;
        };
        const Case cases[] = {
            { "mouse_button_left", MouseButton::Left, KeyboardModifier::None, false },
            { "mouse_button_middle", MouseButton::Middle, KeyboardModifier::None, false },
            { "mouse_button_right", MouseButton::Right, KeyboardModifier::None, false },
            { "mouse_button_other1", MouseButton::None, KeyboardModifier::None, false },
            { "keyboard_key_modifier_alt_l", MouseButton::None, KeyboardModifier::Alt, false },
            { "keyboard_key_modifier_alt_r", MouseButton::None, KeyboardModifier::Alt, false },
            { "keyboard_key_modifier_shift_l", MouseButton::None, KeyboardModifier::Shift, false },
            { "keyboard_key_modifier_shift_r", MouseButton::None, KeyboardModifier::Shift, false },
            { "keyboard_key_modifier_ctrl_l", MouseButton::None, KeyboardModifier::Ctrl, false },
            { "keyboard_key_modifier_ctrl_r", MouseButton::None, KeyboardModifier::Ctrl, false },
            { "keyboard_key_modifier_super_l", MouseButton::None, KeyboardModifier::None, false },
            { "mouse_system_cursor_position", MouseButton::None, KeyboardModifier::None, true },
        };
        for (const Case& c : cases)
        {
            const VqFramework::InputChannelDigital channel(VqFramework::InputChannelId(c.m_channel), device);
            EXPECT_EQ(Helpers::GetMouseButton(channel), c.m_button) << c.m_channel;
            EXPECT_EQ(Helpers::GetKeyboardModifier(channel), c.m_modifier) << c.m_channel;
            EXPECT_EQ(Helpers::IsMouseMove(channel), c.m_move) << c.m_channel;
        }
    }
} // namespace
