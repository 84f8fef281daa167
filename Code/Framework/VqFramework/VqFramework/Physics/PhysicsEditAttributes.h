#pragma once
// Ids of the editor words that the physics records' property-grid entries use:
// each is the Crc32 of the lower-cased word, written out so that reflection
// does not hash text at start-up.

#include <VqCore/base.h>

namespace Physics::Edit
{
    // Element kinds and property handlers.
    inline constexpr VQ::u32 EditorData = 0xF44F1A1D;
    inline constexpr VQ::u32 Group = 0x6DC044C5;
    inline constexpr VQ::u32 DefaultHandler = 0;
    inline constexpr VQ::u32 ComboBox = 0x858D0AE9;

    // Attributes.
    inline constexpr VQ::u32 Visibility = 0x518E4300;
    inline constexpr VQ::u32 AutoExpand = 0x306FF5C0;
    inline constexpr VQ::u32 ContainerCanBeModified = 0xD9948F69;
    inline constexpr VQ::u32 ValueText = 0x251534D1;
    inline constexpr VQ::u32 NameLabelOverride = 0x9FF79CAB;
    inline constexpr VQ::u32 ReadOnly = 0x3C5ECBF8;
    // The asset field's default asset, the text of its edit button and the button's tooltip.
    inline constexpr VQ::u32 DefaultAsset = 0x1A7B1141;
    inline constexpr VQ::u32 EditButton = 0x898C35DC;
    inline constexpr VQ::u32 EditDescription = 0x9B52634A;
    inline constexpr VQ::u32 DisableEditButtonWhenNoAssetSelected = 0x7E988650;
    inline constexpr VQ::u32 EnumValues = 0xC551A2E0;
    inline constexpr VQ::u32 Min = 0xA17B1DD0;
    inline constexpr VQ::u32 Max = 0x9D762289;
    inline constexpr VQ::u32 Step = 0x43B9FE3C;
    inline constexpr VQ::u32 Suffix = 0xB5B087DE;
    inline constexpr VQ::u32 ChangeNotify = 0xF793BC19;
    inline constexpr VQ::u32 Decimals = 0x7252F046;
    inline constexpr VQ::u32 DisplayDecimals = 0x31F5F3A0;

    // Attribute values.
    inline constexpr VQ::u32 PropertyVisibility_ShowChildrenOnly = 0xEF428F20;
    inline constexpr VQ::u32 PropertyVisibility_Show = 0xA43C82DD;
    inline constexpr VQ::u32 PropertyVisibility_Hide = 0x32AB90F7;
    inline constexpr VQ::u32 RefreshValues = 0x28E720D4;
    inline constexpr VQ::u32 RefreshEntireTree = 0xEFBC823C;
    inline constexpr VQ::u32 RefreshAttributesAndValues = 0xCBC2147C;
} // namespace Physics::Edit

namespace Physics::Script
{
    // Script attribute ids shared by the physics types and buses.
    inline constexpr VQ::u32 Scope = 0x00AF55D3;
}
