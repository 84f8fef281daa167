#pragma once
// The fixed parameters of the ACES output transform the display mapper
// applies: the segmented tone spline of each output device transform (48,
// 1000, 2000 and 4000 nits), the shapers that map linear colour into the unit
// range of a lookup table, the colour conversion matrices, and the block the
// display-mapper shaders read. The records keep the byte layout the shaders
// read them in. Constants only: every table is built on first use and never
// written again, so any thread may read them.

#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/TypeInfo.h>

#include <cstddef>
#include <cstdint>

namespace VQ::Render
{
    enum class OutputDeviceTransformType : uint32_t
    {
        OutputDeviceTransformType_48Nits = 0,
        OutputDeviceTransformType_1000Nits = 1,
        OutputDeviceTransformType_2000Nits = 2,
        OutputDeviceTransformType_4000Nits = 3,
        NumOutputDeviceTransformTypes = 4,
    };

    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<OutputDeviceTransformType>)
    {
        return VQ::Uuid::CreateString("{B94085B7-C0D4-466A-A791-188A4559EC8D}");
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<OutputDeviceTransformType>)
    {
        return VQ::TypeNameString("OutputDeviceTransformType");
    }

    //! Ten (low, high) coefficient pairs of a spline in log-luminance, padded to 16 bytes each, and its end points.
    struct SegmentedSplineParamsC9
    {
        float m_coefficients[10][4] = {};
        float m_minPoint[2] = {};
        float m_midPoint[2] = {};
        float m_maxPoint[2] = {};
        float m_slopeLow = 0.0f;
        float m_slopeHigh = 0.0f;
    };
    static_assert(sizeof(SegmentedSplineParamsC9) == 192);

    enum class ShaperType : uint32_t
    {
        Linear = 0,
        Log2 = 1,
        PerceptualQuantizer = 2,
    };

    //! A lookup coordinate is shaper(colour) × scale + bias.
    struct ShaperParams
    {
        ShaperType m_type = ShaperType::Linear;
        float m_bias = 0.0f;
        float m_scale = 1.0f;
    };

    enum class ColorConvertionMatrixType : uint32_t
    {
        XYZ_To_Rec709 = 0,
        Rec709_To_XYZ = 1,
        XYZ_To_Rec2020 = 2,
        Rec2020_To_XYZ = 3,
    };

    //! Bits of DisplayMapperParameters::m_outputDisplayTransformFlags.
    constexpr uint32_t AlterSurroundFlag = 0x1;
    constexpr uint32_t ApplyDesaturationFlag = 0x2;
    constexpr uint32_t ApplyCATD60toD65Flag = 0x4;

    //! The block the output transform shaders read.
    struct DisplayMapperParameters
    {
        uint32_t m_outputDisplayTransformFlags = 0;
        //! 0 for the 48-nit transform, 1 for the high-dynamic-range ones.
        uint32_t m_outputDisplayTransformMode = 0;
        float m_cinemaLimits[2] = {};
        SegmentedSplineParamsC9 m_acesSplineParams;
        VQ::Matrix3x3 m_XYZtoDisplayPrimaries = VQ::Matrix3x3::CreateIdentity();
        float m_surroundGamma = 0.0f;
        float m_gamma = 0.0f;
    };
    static_assert(offsetof(DisplayMapperParameters, m_acesSplineParams) == 16);
    static_assert(offsetof(DisplayMapperParameters, m_XYZtoDisplayPrimaries) == 208);
    static_assert(offsetof(DisplayMapperParameters, m_surroundGamma) == 256);
    static_assert(offsetof(DisplayMapperParameters, m_gamma) == 260);

    enum class ShaperPresetType : uint32_t
    {
        None = 0,
        LinearCustomRange = 1,
        Log2_48Nits = 2,
        Log2_1000Nits = 3,
        Log2_2000Nits = 4,
        Log2_4000Nits = 5,
        Log2CustomRange = 6,
        PqSmpteSt2084 = 7,
    };

    //! The spline of the type; the 48-nit one, after an assertion, for an invalid type.
    SegmentedSplineParamsC9 GetAcesODTParameters(OutputDeviceTransformType type);
    //! The base-2 logarithmic shaper of the type's stop range; linear, bias 0 and scale 1 after assertions for an invalid type.
    ShaperParams GetAcesShaperParameters(OutputDeviceTransformType type);
    //! A base-2 logarithmic shaper that maps the stops around middle grey (0.18) onto 0 to 1.
    ShaperParams GetLog2ShaperParameters(float minStops, float maxStops);
    //! The matrix of the type; XYZ to Rec. 709, after an assertion, for an invalid type.
    VQ::Matrix3x3 GetColorConvertionMatrix(ColorConvertionMatrixType type);
} // namespace VQ::Render
