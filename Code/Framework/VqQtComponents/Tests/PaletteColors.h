#pragma once

// The colours the palette tests fill palettes with, and the exact comparison
// they check stored colours by (a palette keeps colours as given, unrounded).

#include <VqQtComponents/Components/Widgets/ColorPicker/Palette.h>

namespace PaletteColors
{
    inline const VQ::Color Red(1, 0, 0, 1);
    inline const VQ::Color Green(0, 1, 0, 1);
    inline const VQ::Color Blue(0, 0, 1, 1);

    inline bool same(const VQ::Color& a, const VQ::Color& b)
    {
        return a.GetR() == b.GetR() && a.GetG() == b.GetG() && a.GetB() == b.GetB() && a.GetA() == b.GetA();
    }
}
