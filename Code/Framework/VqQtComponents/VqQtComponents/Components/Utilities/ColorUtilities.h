#pragma once
// Colour helpers of the colour picker and the colour property editor:
// conversions between VQ::Color (four floats that may exceed 1) and QColor
// (which cannot, so every conversion to it clamps each channel to 0..1),
// closeness within one 8-bit step, gamma correction, brushes that show a
// transparent colour over the alpha background image, and display strings.

#include <VqCore/Math/Color.h>

#include <QBrush>
#include <QColor>
#include <QMetaType>
#include <QString>

namespace VqQtComponents
{
    //! Each value clamped to 0..1, then QColor::fromRgbF.
    QColor toQColor(float red, float green, float blue, float alpha = 1.0f);
    QColor toQColor(const VQ::Color& color);
    //! The colour's RGB form as four floats.
    VQ::Color fromQColor(const QColor& color);

    //! True when no channel, alpha included, differs by more than 1/255.
    bool AreClose(const VQ::Color& left, const VQ::Color& right);
    //! True when no channel, alpha included, differs by more than the tolerance; a channel
    //! that is not a number is never close.
    bool AreCloseWithin(const VQ::Color& left, const VQ::Color& right, float tolerance);

    //! Red, green and blue raised to 1 / gamma in single precision; nothing clamped.
    VQ::Color AdjustGamma(const VQ::Color& color, float gamma);
    //! Red, green and blue raised to 1 / gamma; all four channels clamped to 0..1.
    QColor AdjustGamma(const QColor& color, double gamma);

    //! A texture brush of the alpha background image with the (gamma-corrected) colour
    //! blended over it; it tiles over larger areas.
    QBrush MakeAlphaBrush(const QColor& color, double gamma = 1.0);
    QBrush MakeAlphaBrush(const VQ::Color& color, float gamma = 1.0f);

    //! "r,g,b[,a]" of the colour's 0..255 integers.
    QString MakePropertyDisplayStringInts(const QColor& color, bool includeAlpha);
    //! "r, g, b[, a]" of the colour's 0..1 values with three decimals each.
    QString MakePropertyDisplayStringFloats(const QColor& color, bool includeAlpha);

    namespace Internal
    {
        //! The first line, then "RGB: r, g, b" of the colour's 0..255 integers.
        QString ColorTooltipText(const QString& firstLine, const QColor& color);
    } // namespace Internal
} // namespace VqQtComponents

// VQ::Color travels through Qt properties, signals and item-model roles under the name "VQ::Color".
Q_DECLARE_METATYPE(VQ::Color)
