#pragma once
// Ids of the editor words that the source records' property-grid entries use:
// each is the Crc32 of the lower-cased word, written out so that reflection
// hashes no text at start-up.

#include <VqCore/base.h>

namespace VQ::RPI::Edit
{
    // Element kinds and property handlers.
    inline constexpr u32 EditorData = 0xF44F1A1D;
    inline constexpr u32 DefaultHandler = 0;
    inline constexpr u32 ComboBox = 0x858D0AE9;

    // Attributes.
    inline constexpr u32 AutoExpand = 0x306FF5C0;
    inline constexpr u32 ReadOnly = 0x3C5ECBF8;
    inline constexpr u32 ContainerCanBeModified = 0xD9948F69;
    inline constexpr u32 ContainerReorderAllow = 0x3E9E4D13;
} // namespace VQ::RPI::Edit
