/*
 * Holds the numeric tables of the ACES output transforms and hands out copies in the form the
 * shaders read. The spline sets are written here as compact columns and rearranged once into
 * padded records. Shapers are computed from stop ranges, and matrices are built from rows on each
 * call. Lookups index the tables by enum value, so table order and enum order must stay the same.
 * An out-of-range type asserts and then gets a fallback.
 */
#include <ACES/Aces.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Vector3.h>

#include <array>

namespace VQ::Render
{
    namespace
    {
        // Compact source form of one spline: the low and high coefficients stand in separate
        // columns here, while SegmentedSplineParamsC9 interleaves them as pairs.
        struct SplineValues
        {
            float m_low[10];
            float m_high[10];
            float m_min[2];
            float m_mid[2];
            float m_max[2];
            float m_slopeLow;
            float m_slopeHigh;
        };

        // The middle point's x is one unit in the last place below 4.8 in every set.
        constexpr float MidX = 4.799999f;

        // The order is that of OutputDeviceTransformType: 48, 1000, 2000, then 4000 nits. The
        // second value of each maximum point is that peak, such as 48 in the first set.
        constexpr SplineValues SplineSets[4] = {
            { { -1.69897f, -1.69897f, -1.4779f, -1.2291f, -0.8648f, -0.448f, 0.00518f, 0.45110804f, 0.91137445f, 0.91137445f },
                { 0.5154387f, 0.84704375f, 1.1358f, 1.3802f, 1.5197f, 1.5985f, 1.6467f, 1.6746092f, 1.6878734f, 1.6878734f },
                { 0.0028798957f, 0.02f }, { MidX, 4.8f }, { 1005.7191f, 48.0f }, 0.0f, 0.04f },
            { { -4.970622f, -3.0293782f, -2.1262f, -1.5105f, -1.0578f, -0.4668f, 0.11938f, 0.7088134f, 1.2911866f, 1.2911866f },
                { 0.80891323f, 1.1910868f, 1.5683f, 1.9483f, 2.3083f, 2.6384f, 2.8595f, 2.9872608f, 3.0127392f, 3.0127392f },
                { 0.00014179866f, 0.005f }, { MidX, 10.0f }, { 4505.0825f, 1000.0f }, 0.0f, 0.06f },
            { { -4.970622f, -3.0293782f, -2.1262f, -1.5105f, -1.0578f, -0.4668f, 0.11938f, 0.7088134f, 1.2911866f, 1.2911866f },
                { 0.8019952f, 1.1980048f, 1.5943f, 1.9973f, 2.3783f, 2.7684f, 3.0515f, 3.2746294f, 3.3274307f, 3.3274307f },
                { 0.00014179866f, 0.005f }, { MidX, 10.0f }, { 5771.864f, 2000.0f }, 0.0f, 0.12f },
            { { -4.970622f, -3.0293782f, -2.1262f, -1.5105f, -1.0578f, -0.4668f, 0.11938f, 0.7088134f, 1.2911866f, 1.2911866f },
                { 0.79731864f, 1.2026813f, 1.6093f, 2.0108f, 2.4148f, 2.8179f, 3.1725f, 3.5344996f, 3.6696205f, 3.6696205f },
                { 0.00014179866f, 0.005f }, { MidX, 10.0f }, { 6824.363f, 4000.0f }, 0.0f, 0.3f },
        };

        const std::array<SegmentedSplineParamsC9, 4>& Splines()
        {
            // A function-local static is initialised once even when several threads arrive
            // together, and it is only read afterwards.
            static const std::array<SegmentedSplineParamsC9, 4> splines = []
            {
                std::array<SegmentedSplineParamsC9, 4> result;
                for (size_t set = 0; set < result.size(); ++set)
                {
                    const SplineValues& values = SplineSets[set];
                    SegmentedSplineParamsC9& spline = result[set];
                    // Elements 2 and 3 of each row are not written; they keep the zeros of the
                    // default initialiser and pad the pair to 16 bytes.
                    for (int i = 0; i < 10; ++i)
                    {
                        spline.m_coefficients[i][0] = values.m_low[i];
                        spline.m_coefficients[i][1] = values.m_high[i];
                    }
                    for (int i = 0; i < 2; ++i)
                    {
                        spline.m_minPoint[i] = values.m_min[i];
                        spline.m_midPoint[i] = values.m_mid[i];
                        spline.m_maxPoint[i] = values.m_max[i];
                    }
                    spline.m_slopeLow = values.m_slopeLow;
                    spline.m_slopeHigh = values.m_slopeHigh;
                }
                return result;
            }();
            return splines;
        }

        //! The stop ranges of the four transforms' shapers.
        constexpr float ShaperStops[4][2] = { { -6.5f, 6.5f }, { -12.0f, 10.0f }, { -12.0f, 11.0f }, { -12.0f, 12.0f } };
        // The base-2 logarithm of middle grey, 0.18.
        constexpr float Log2MiddleGrey = -2.473931f;

        // Row by row, in the order of ColorConvertionMatrixType. Matrices 0 and 1 are each other's
        // inverse up to rounding, as are 2 and 3, so change them in pairs.
        constexpr float Matrices[4][3][3] = {
            { { 3.2409694f, -1.537383f, -0.49861076f }, { -0.9692439f, 1.8759679f, 0.0415551f }, { 0.05563002f, -0.20397684f, 1.0569713f } },
            { { 0.4123909f, 0.3575843f, 0.18048084f }, { 0.21263906f, 0.7151686f, 0.07219233f }, { 0.01933082f, 0.11919472f, 0.9505323f } },
            { { 1.716651f, -0.3556708f, -0.25336623f }, { -0.6666843f, 1.6164813f, 0.01576854f }, { 0.01763985f, -0.04277061f, 0.94210327f } },
            { { 0.6369581f, 0.14461692f, 0.16888094f }, { 0.26270023f, 0.67799807f, 0.05930171f }, { 0.0f, 0.02807269f, 1.0609848f } },
        };

        bool IsValid(OutputDeviceTransformType type)
        {
            // The unsigned comparison also turns down negative values cast to the enum.
            return static_cast<uint32_t>(type) < static_cast<uint32_t>(OutputDeviceTransformType::NumOutputDeviceTransformTypes);
        }
    } // namespace

    SegmentedSplineParamsC9 GetAcesODTParameters(OutputDeviceTransformType type)
    {
        if (!IsValid(type))
        {
            VQ_Assert(false, "Invalid ODT type specified.");
            // Where assertions do not stop the program, the caller still gets a usable spline.
            return Splines()[0];
        }
        return Splines()[static_cast<size_t>(type)];
    }

    ShaperParams GetAcesShaperParameters(OutputDeviceTransformType type)
    {
        if (!IsValid(type))
        {
            VQ_Assert(false, "Invalid ODT type specified.");
            VQ_Assert(false, "Invalid output device transform type.");
            return ShaperParams{ ShaperType::Linear, 0.0f, 1.0f };
        }
        // Stops are relative to middle grey, and each pair becomes a scale and bias in
        // GetLog2ShaperParameters.
        const float* stops = ShaperStops[static_cast<size_t>(type)];
        return GetLog2ShaperParameters(stops[0], stops[1]);
    }

    ShaperParams GetLog2ShaperParameters(float minStops, float maxStops)
    {
        // For stops -6.5 to 6.5 the scale is 1/13, about 0.0769, and the bias is 8.973931/13,
        // about 0.6903. Middle grey then lands on -0.1903 + 0.6903 = 0.5. Equal stops divide by
        // zero, a case that AcesDisplayMapperFeatureProcessor::GetShaperParameters filters out for
        // custom ranges.
        const float scale = 1.0f / (maxStops - minStops);
        return ShaperParams{ ShaperType::Log2, -(minStops + Log2MiddleGrey) * scale, scale };
    }

    VQ::Matrix3x3 GetColorConvertionMatrix(ColorConvertionMatrixType type)
    {
        size_t index = static_cast<size_t>(type);
        // The bound is the number of matrices in the table; a new matrix type needs a new entry
        // and a higher bound.
        if (index >= 4)
        {
            VQ_Assert(false, "Invalid color convertion matrix type specified.");
            index = 0;
        }
        const auto& m = Matrices[index];
        return VQ::Matrix3x3::CreateFromRows(
            VQ::Vector3(m[0][0], m[0][1], m[0][2]), VQ::Vector3(m[1][0], m[1][1], m[1][2]), VQ::Vector3(m[2][0], m[2][1], m[2][2]));
    }
} // namespace VQ::Render
