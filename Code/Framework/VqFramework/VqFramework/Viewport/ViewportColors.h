#pragma once
// Colours the editor viewport's handles and axes are drawn in, so every tool
// draws the same axis in the same colour.

#include <VqCore/Math/Color.h>

namespace VqFramework::ViewportColors
{
    inline const VQ::Color XAxisColor(1.0f, 0.349f, 0.369f, 1.0f);
    inline const VQ::Color YAxisColor(0.541f, 0.788f, 0.149f, 1.0f);
    inline const VQ::Color ZAxisColor(0.098f, 0.51f, 0.769f, 1.0f);
    inline const VQ::Color DefaultManipulatorHandleColor(0.06275f, 0.1647f, 0.1647f, 1.0f);
} // namespace VqFramework::ViewportColors
