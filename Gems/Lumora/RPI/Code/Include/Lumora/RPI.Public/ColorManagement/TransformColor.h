#pragma once
// Colour-space conversion of linear colours for shader inputs: materials are
// authored in linear sRGB and shaded in ACEScg. Only the conversions the
// renderer needs exist (linear sRGB <-> ACEScg, and XYZ relative to the ACES
// white point -> ACEScg); alpha is kept.
// Any other pair is an error and gives magenta, so it shows on screen.

#include <VqCore/Math/Color.h>

#include <cstdint>

namespace VQ::RPI
{
    enum class ColorSpaceId : uint32_t
    {
        SRGB = 0,
        LinearSRGB = 1,
        ACEScc = 2,
        ACEScg = 3,
        ACES2065 = 4,
        XYZ = 5,
    };

    //! The colour unchanged for equal ids; otherwise converted, or magenta with an error for an unsupported pair.
    VQ::Color TransformColor(const VQ::Color& color, ColorSpaceId fromColorSpace, ColorSpaceId toColorSpace);
} // namespace VQ::RPI
