#include <Lumora/RPI.Public/ColorManagement/TransformColor.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    namespace
    {
        using Matrix = float[3][3];

        // Rec. 709 primaries (D65) to the ACES AP1 primaries (D60), Bradford-adapted.
        constexpr Matrix LinearSrgbToAcesCg = {
            { 0.6130974024f, 0.3395231462f, 0.0473794514f },
            { 0.0701937225f, 0.9163538791f, 0.0134523985f },
            { 0.0206155929f, 0.1095697729f, 0.8698146342f },
        };
        // The exact inverse, so a round trip gives back the colour.
        constexpr Matrix AcesCgToLinearSrgb = {
            { 1.7050509927f, -0.6217921207f, -0.0832588720f },
            { -0.1302564176f, 1.1408047365f, -0.0105483191f },
            { -0.0240033568f, -0.1289689760f, 1.1529723328f },
        };
        // CIE XYZ (D65) to AP1: XYZ to linear Rec. 709, then the matrix above.
        constexpr Matrix XyzToAcesCg = {
            { 1.6602621646f, -0.3151331676f, -0.2414483325f },
            { -0.6599825789f, 1.6084476628f, 0.0173084417f },
            { 0.0090010727f, -0.0035996578f, 0.9138657117f },
        };

        VQ::Color Apply(const Matrix& m, const VQ::Color& c)
        {
            const float r = c.GetR();
            const float g = c.GetG();
            const float b = c.GetB();
            return VQ::Color(m[0][0] * r + m[0][1] * g + m[0][2] * b, m[1][0] * r + m[1][1] * g + m[1][2] * b,
                m[2][0] * r + m[2][1] * g + m[2][2] * b, c.GetA());
        }
    } // namespace

    VQ::Color TransformColor(const VQ::Color& color, ColorSpaceId fromColorSpace, ColorSpaceId toColorSpace)
    {
        if (fromColorSpace == toColorSpace)
        {
            return color;
        }
        if (fromColorSpace == ColorSpaceId::LinearSRGB && toColorSpace == ColorSpaceId::ACEScg)
        {
            return Apply(LinearSrgbToAcesCg, color);
        }
        if (fromColorSpace == ColorSpaceId::ACEScg && toColorSpace == ColorSpaceId::LinearSRGB)
        {
            return Apply(AcesCgToLinearSrgb, color);
        }
        if (fromColorSpace == ColorSpaceId::XYZ && toColorSpace == ColorSpaceId::ACEScg)
        {
            return Apply(XyzToAcesCg, color);
        }
        VQ_Error("TransformColor", false, "Unsupported color transfromation(%d -> %d).", static_cast<int>(fromColorSpace),
            static_cast<int>(toColorSpace));
        return VQ::Color(1.0f, 0.0f, 1.0f, color.GetA());
    }
} // namespace VQ::RPI
