/*
 * Converts colours between a few colour spaces with 3x3 matrices. TransformColor picks the matrix
 * for the pair of spaces and Apply multiplies the colour by it. The two matrices between linear
 * sRGB and ACEScg are products of the constants below, built on first use and then shared by all
 * calls.
 */
#include <Lumora/RPI.Public/ColorManagement/TransformColor.h>

#include <VqCore/Debug/Report.h>

#include <array>

namespace VQ::RPI
{
    namespace
    {
        using Matrix = std::array<std::array<float, 3>, 3>;

        // The published constants; the two composites are built from them in single precision.
        constexpr Matrix LinearSrgbToXyzD65 = { {
            { 0.4123909f, 0.3575843f, 0.18048084f },
            { 0.21263906f, 0.7151686f, 0.07219233f },
            { 0.01933082f, 0.11919472f, 0.9505323f },
        } };
        constexpr Matrix XyzD65ToLinearSrgb = { {
            { 3.2409694f, -1.537383f, -0.49861076f },
            { -0.9692439f, 1.8759679f, 0.0415551f },
            { 0.05563002f, -0.20397684f, 1.0569713f },
        } };
        // Bradford adaptation between D65 and the ACES white point, as published with the ACES reference transforms.
        constexpr Matrix D65ToAcesWhite = { {
            { 1.01303f, 0.00610531f, -0.014971f },
            { 0.00769823f, 0.998165f, -0.00503203f },
            { -0.00284131f, 0.00468516f, 0.924507f },
        } };
        // Undoes D65ToAcesWhite, up to rounding in the published digits.
        constexpr Matrix AcesWhiteToD65 = { {
            { 0.987224f, -0.00611327f, 0.0159533f },
            { -0.00759836f, 1.00186f, 0.00533002f },
            { 0.00307257f, -0.00509595f, 1.08168f },
        } };
        // XYZ relative to the ACES white point and the AP1 primaries.
        constexpr Matrix XyzToAcesCg = { {
            { 1.6410234f, -0.3248033f, -0.2364247f },
            { -0.66366285f, 1.6153316f, 0.016756348f },
            { 0.011721894f, -0.008284442f, 0.98839486f },
        } };
        constexpr Matrix AcesCgToXyz = { {
            { 0.6624541f, 0.1340042f, 0.15618768f },
            { 0.27222872f, 0.6740817f, 0.05368952f },
            { -0.00557466f, 0.00406073f, 1.010339f },
        } };

        // Ordinary matrix product, rows of a by columns of b. Since Apply treats a colour as a
        // column vector, the product has the effect of b first and then a.
        Matrix Multiply(const Matrix& a, const Matrix& b)
        {
            Matrix product{};
            for (int row = 0; row < 3; ++row)
            {
                for (int column = 0; column < 3; ++column)
                {
                    product[row][column] = a[row][0] * b[0][column] + a[row][1] * b[1][column] + a[row][2] * b[2][column];
                }
            }
            return product;
        }

        // Multiplies each row of the matrix with the colour. Alpha is passed through, and results
        // are not clamped, so colours outside the target gamut can come out negative or above 1.
        VQ::Color Apply(const Matrix& m, const VQ::Color& c)
        {
            const float r = c.GetR();
            const float g = c.GetG();
            const float b = c.GetB();
            return VQ::Color(m[0][0] * r + m[0][1] * g + m[0][2] * b, m[1][0] * r + m[1][1] * g + m[1][2] * b,
                m[2][0] * r + m[2][1] * g + m[2][2] * b, c.GetA());
        }

        // Function statics: built once, on first use, and safely when the first calls race.
        const Matrix& LinearSrgbToAcesCg()
        {
            // Read from right to left: linear sRGB to XYZ, D65 to the ACES white point, then XYZ
            // to ACEScg. White shows why the middle step is needed: (1, 1, 1) becomes about
            // (0.950, 1.000, 1.089), then (0.953, 1.000, 1.009), and ends as (1, 1, 1) again.
            // Without the adaptation white would pick up a tint.
            static const Matrix s_matrix = Multiply(Multiply(XyzToAcesCg, D65ToAcesWhite), LinearSrgbToXyzD65);
            return s_matrix;
        }
        const Matrix& AcesCgToLinearSrgb()
        {
            // The same chain backwards, with the inverse of each step in reverse order.
            static const Matrix s_matrix = Multiply(Multiply(XyzD65ToLinearSrgb, AcesWhiteToD65), AcesCgToXyz);
            return s_matrix;
        }
    } // namespace

    // Supports equal spaces, both directions between linear sRGB and ACEScg, and XYZ to ACEScg.
    VQ::Color TransformColor(const VQ::Color& color, ColorSpaceId fromColorSpace, ColorSpaceId toColorSpace)
    {
        if (fromColorSpace == toColorSpace)
        {
            return color;
        }
        if (fromColorSpace == ColorSpaceId::LinearSRGB && toColorSpace == ColorSpaceId::ACEScg)
        {
            return Apply(LinearSrgbToAcesCg(), color);
        }
        if (fromColorSpace == ColorSpaceId::ACEScg && toColorSpace == ColorSpaceId::LinearSRGB)
        {
            return Apply(AcesCgToLinearSrgb(), color);
        }
        if (fromColorSpace == ColorSpaceId::XYZ && toColorSpace == ColorSpaceId::ACEScg)
        {
            // No white point adaptation here: the input is taken as already relative to the ACES
            // white point.
            return Apply(XyzToAcesCg, color);
        }
        VQ_Error("TransformColor", false, "Unsupported color transfromation(%d -> %d).", static_cast<int>(fromColorSpace),
            static_cast<int>(toColorSpace));
        // Magenta makes an unsupported pair stand out on screen; alpha is still the caller's.
        return VQ::Color(1.0f, 0.0f, 1.0f, color.GetA());
    }
} // namespace VQ::RPI
