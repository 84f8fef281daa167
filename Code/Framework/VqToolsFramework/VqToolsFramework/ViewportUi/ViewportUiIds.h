#pragma once
// The identifiers of the viewport overlay: each kind compares only with its
// own kind, and 0 is the invalid id of every kind. Also where a cluster or
// switcher is anchored and what a text field accepts.

#include <VqToolsFramework/Manipulators/IdType.h>

#include <VqCore/base.h>

namespace VqToolsFramework::ViewportUi
{
    struct ButtonIdType;
    struct ClusterIdType;
    struct SwitcherIdType;
    struct TextFieldIdType;
    struct ViewportUiIdType;

    using ButtonId = IdType<ButtonIdType>;
    using ClusterId = IdType<ClusterIdType>;
    using SwitcherId = IdType<SwitcherIdType>;
    using TextFieldId = IdType<TextFieldIdType>;
    using ViewportUiElementId = IdType<ViewportUiIdType>;

    inline constexpr ButtonId InvalidButtonId{};
    inline constexpr ClusterId InvalidClusterId{};
    inline constexpr SwitcherId InvalidSwitcherId{};
    inline constexpr TextFieldId InvalidTextFieldId{};
    inline constexpr ViewportUiElementId InvalidViewportUiElementId{};

    //! The order starts at the top right.
    enum class Alignment : VQ::u32
    {
        TopRight = 0,
        TopLeft = 1,
        BottomRight = 2,
        BottomLeft = 3,
        Top = 4,
        Bottom = 5,
    };

    //! A text field given any other value accepts any text.
    enum class TextFieldValidationType : VQ::u32
    {
        Int = 0,
        Double = 1,
    };
} // namespace VqToolsFramework::ViewportUi
