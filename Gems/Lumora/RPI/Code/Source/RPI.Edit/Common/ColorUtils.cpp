/*
 * Converts colors between linear sRGB and sRGB and builds color editor configurations that use
 * this conversion. Both public getters go through MakeConfig and differ only in the space the
 * property is stored in; swatch and picker dialog work in sRGB. TransformColor is installed as the
 * editor's callback, so it must keep the signature the configuration expects.
 */
#include <Lumora/RPI.Edit/Common/ColorUtils.h>

#include <VqCore/Debug/Report.h>

#include <cmath>

namespace VQ::RPI::ColorUtils
{
    namespace
    {
        // The linear segments are computed in single precision and the curves in double, so that the
        // editor shows exactly what the material tools compute (the math library's gamma helpers
        // compute both in double).
        float LinearToSrgb(float v)
        {
            // Near black the curve is replaced by a straight line: 0.002 gives 0.02584. Above the
            // limit the power curve applies, so 0.5 gives about 0.735.
            if (v <= 0.0031308f)
            {
                return v * 12.92f;
            }
            return static_cast<float>(1.055 * std::pow(static_cast<double>(v), 1.0 / 2.4) - 0.055);
        }

        float SrgbToLinear(float v)
        {
            // The limit is the encoded counterpart of the one above, as 0.0031308 * 12.92 is about
            // 0.04045. On the curve, 0.5 gives about 0.214.
            if (v <= 0.04045f)
            {
                return v / 12.92f;
            }
            return static_cast<float>(std::pow((static_cast<double>(v) + 0.055) / 1.055, 2.4));
        }

        template<class Convert>
        VQ::Color ConvertRgb(const VQ::Color& color, Convert convert)
        {
            // Alpha is coverage rather than light, so it passes through without conversion.
            return VQ::Color(convert(color.GetR()), convert(color.GetG()), convert(color.GetB()), color.GetA());
        }

        VqToolsFramework::ColorEditorConfiguration MakeConfig(uint32_t propertyColorSpaceId)
        {
            VqToolsFramework::ColorEditorConfiguration config;
            config.m_propertyColorSpaceId = propertyColorSpaceId;
            config.m_colorSwatchColorSpaceId = SRGB;
            config.m_colorPickerDialogColorSpaceId = SRGB;
            config.m_colorSpaceNames[LinearSRGB] = "Linear sRGB";
            config.m_colorSpaceNames[SRGB] = "sRGB";
            config.m_transformColorCallback = &TransformColor;
            config.m_colorPickerDialogConfiguration = VqToolsFramework::ColorEditorConfiguration::ColorPickerWithoutAlpha;
            return config;
        }
    } // namespace

    VQ::Color TransformColor(const VQ::Color& color, uint32_t fromColorSpaceId, uint32_t toColorSpaceId)
    {
        // Comes first, so equal ids return the color unchanged without an error, even for an id
        // that is neither of the two known spaces.
        if (fromColorSpaceId == toColorSpaceId)
        {
            return color;
        }
        if (fromColorSpaceId == LinearSRGB && toColorSpaceId == SRGB)
        {
            return ConvertRgb(color, LinearToSrgb);
        }
        if (fromColorSpaceId == SRGB && toColorSpaceId == LinearSRGB)
        {
            return ConvertRgb(color, SrgbToLinear);
        }
        VQ_Error("ColorEditorConfiguration", false, "Invalid color space combination");
        return color;
    }

    VqToolsFramework::ColorEditorConfiguration GetLinearRgbEditorConfig()
    {
        return MakeConfig(LinearSRGB);
    }

    VqToolsFramework::ColorEditorConfiguration GetRgbEditorConfig()
    {
        return MakeConfig(SRGB);
    }
} // namespace VQ::RPI::ColorUtils
