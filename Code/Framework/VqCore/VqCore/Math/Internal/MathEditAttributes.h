#pragma once
// Ids of the editor words the math types' property-grid entries use: each is
// the Crc32 of the lower-cased word, written out so that the reflection code
// does not hash text at start-up.

#include <VqCore/base.h>

namespace VQ::Internal::MathEdit
{
    // Element kinds and property handlers.
    inline constexpr u32 EditorData = 0xF44F1A1D;
    inline constexpr u32 DefaultHandler = 0;
    inline constexpr u32 CheckBox = 0x1E7B08ED;
    inline constexpr u32 Slider = 0xCFC71007;

    // Attributes.
    inline constexpr u32 Visibility = 0x518E4300;
    inline constexpr u32 AutoExpand = 0x306FF5C0;
    inline constexpr u32 ContainerCanBeModified = 0xD9948F69;
    inline constexpr u32 AddNotify = 0x16F00B95;
    inline constexpr u32 RemoveNotify = 0x16EC95F5;
    inline constexpr u32 ChangeNotify = 0xF793BC19;
    inline constexpr u32 Suffix = 0xB5B087DE;
    inline constexpr u32 Step = 0x43B9FE3C;
    inline constexpr u32 Min = 0xA17B1DD0;
    inline constexpr u32 Max = 0x9D762289;

    // Attribute values.
    inline constexpr u32 PropertyVisibility_ShowChildrenOnly = 0xEF428F20;
    inline constexpr u32 PropertyVisibility_Hide = 0x32AB90F7;
    inline constexpr u32 RefreshEntireTree = 0xEFBC823C;
} // namespace VQ::Internal::MathEdit
