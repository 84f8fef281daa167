#pragma once
// Ids of the editor words the scene data types' property-grid entries use: each
// is the Crc32 of the lower-cased word, written out so that reflection hashes no
// text at start-up. The property editor reads them; these types only pass them on.

#include <VqCore/base.h>

namespace VQ::SceneAPI::SceneData::Edit
{
    // Element kinds and property handlers.
    inline constexpr u32 EditorData = 0xF44F1A1D;
    inline constexpr u32 DefaultHandler = 0;
    inline constexpr u32 ComboBox = 0x858D0AE9;

    // Attributes.
    inline constexpr u32 AutoExpand = 0x306FF5C0;
    inline constexpr u32 NameLabelOverride = 0x9FF79CAB;
    inline constexpr u32 ChangeNotify = 0xF793BC19;
    inline constexpr u32 Visibility = 0x518E4300;

    // Attribute values.
    inline constexpr u32 RefreshEntireTree = 0xEFBC823C;
    inline constexpr u32 PropertyVisibilityShow = 0xA43C82DD;
    inline constexpr u32 PropertyVisibilityHide = 0x32AB90F7;
} // namespace VQ::SceneAPI::SceneData::Edit
