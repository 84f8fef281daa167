#pragma once
// Colour editor configurations for material colour properties. A property
// stores its colour in linear sRGB (space 0) or in sRGB (space 1); the editor
// always shows and picks in sRGB, without alpha. The configurations' transform
// converts between the two spaces and leaves alpha alone; any other pair of
// different spaces is reported as an error (window "ColorEditorConfiguration")
// and the colour comes back unchanged.

#include <VqToolsFramework/UI/PropertyEditor/ColorEditorConfiguration.h>

#include <VqCore/Math/Color.h>

#include <cstdint>

namespace VQ::RPI::ColorUtils
{
    inline constexpr uint32_t LinearSRGB = 0;
    inline constexpr uint32_t SRGB = 1;

    //! The transform both configurations use.
    VQ::Color TransformColor(const VQ::Color& color, uint32_t fromColorSpaceId, uint32_t toColorSpaceId);

    //! For values stored in linear sRGB.
    VqToolsFramework::ColorEditorConfiguration GetLinearRgbEditorConfig();
    //! For values stored in sRGB.
    VqToolsFramework::ColorEditorConfiguration GetRgbEditorConfig();
} // namespace VQ::RPI::ColorUtils
