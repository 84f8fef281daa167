/*
 * Checks ACES display mapping from the bottom up: first the spline, shaper and matrix lookups
 * chosen by output transform type, then the parameter block the display mapper builds for a type,
 * and last the overrides that load and save such values. Expected numbers sit in local tables that
 * a loop walks, with the transform number streamed into many failure messages. Type 0 is the low
 * dynamic range transform and 1 to 3 are the high ones. Bad requests run while a RecordingTrace is
 * alive, which collects the reported messages for comparison. The tests share no state, so they
 * can run in any order.
 */
#include <ACES/Aces.h>
#include <ACES/AcesDisplayMapperFeatureProcessor.h>
#include <ACES/AcesParameterOverrides.h>

#include <Common/RecordingTrace.h>

#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include "XmlRoundTrip.h"

#include <bit>
#include <cmath>
#include <limits>
#include <string>

namespace
{
    using VQ::Render::AcesDisplayMapperFeatureProcessor;
    using VQ::Render::DisplayMapperParameters;
    using VQ::Render::OutputDeviceTransformType;
    using VQ::Render::ShaperParams;
    using VQ::Render::ShaperPresetType;
    using VQ::Render::ShaperType;

    // Casting from a plain number lets the tables list transforms by value and lets tests pass
    // values outside the valid 0 to 3, such as 4 or 7.
    constexpr OutputDeviceTransformType Odt(int type)
    {
        return static_cast<OutputDeviceTransformType>(type);
    }

    // The expected floats are compared exactly with EXPECT_EQ, so a coefficient that is retyped
    // with fewer digits or recomputed with another rounding fails here.
    TEST(Aces, EachOutputTransformHasItsSpline)
    {
        const struct
        {
            // The numbers in the member names are row indices into the coefficient table; low is
            // column 0 and high is column 1.
            int m_type;
            float m_low0, m_high0, m_high8, m_minX, m_maxX, m_maxY, m_slopeHigh;
        } cases[] = {
            { 0, -1.69897f, 0.5154387f, 1.6878734f, 0.0028798957f, 1005.7191f, 48.0f, 0.04f },
            { 1, -4.970622f, 0.80891323f, 3.0127392f, 0.00014179866f, 4505.0825f, 1000.0f, 0.06f },
            { 2, -4.970622f, 0.8019952f, 3.3274307f, 0.00014179866f, 5771.864f, 2000.0f, 0.12f },
            { 3, -4.970622f, 0.79731864f, 3.6696205f, 0.00014179866f, 6824.363f, 4000.0f, 0.3f },
        };
        for (const auto& c : cases)
        {
            const auto spline = VQ::Render::GetAcesODTParameters(Odt(c.m_type));
            EXPECT_EQ(spline.m_coefficients[0][0], c.m_low0) << c.m_type;
            EXPECT_EQ(spline.m_coefficients[0][1], c.m_high0) << c.m_type;
            EXPECT_EQ(spline.m_coefficients[8][1], c.m_high8) << c.m_type;
            EXPECT_EQ(spline.m_coefficients[9][1], c.m_high8) << c.m_type << ": entry 9 repeats entry 8";
            // Column 2 is padding next to the low and high columns and has to stay zero.
            EXPECT_EQ(spline.m_coefficients[5][2], 0.0f);
            EXPECT_EQ(spline.m_minPoint[0], c.m_minX) << c.m_type;
            // The middle point is compared by its bits because the literal 4.8f is a different
            // float and would not match.
            EXPECT_EQ(std::bit_cast<uint32_t>(spline.m_midPoint[0]), 0x40999998u) << c.m_type;
            EXPECT_EQ(spline.m_maxPoint[0], c.m_maxX) << c.m_type;
            EXPECT_EQ(spline.m_maxPoint[1], c.m_maxY) << c.m_type;
            EXPECT_EQ(spline.m_slopeLow, 0.0f);
            EXPECT_EQ(spline.m_slopeHigh, c.m_slopeHigh) << c.m_type;
        }
    }

    // A Log2 shaper for the stops min to max has the scale 1 / (max - min) and the bias -(min +
    // log2(0.18)) / (max - min), so that log2(x) * scale + bias is 0 at 0.18 * 2^min and 1 at 0.18
    // * 2^max.
    TEST(Aces, ShapersMapTheTransformsStopRangesOntoTheUnitRange)
    {
        const struct
        {
            int m_type;
            // With log2(0.18) = -2.473931, type 0 covers -6.5 to 6.5 stops: scale 1/13 and bias
            // 8.973931/13 = 0.690302. Types 1 to 3 start at -12 and end at 10, 11 and 12, which
            // gives the scales 1/22, 1/23 and 1/24 and a bias of 14.473931 times the scale.
            float m_bias, m_scale;
        } cases[] = { { 0, 0.69030243f, 0.07692308f }, { 1, 0.657906f, 0.045454547f }, { 2, 0.62930137f, 0.04347826f }, { 3, 0.6030805f, 0.041666668f } };
        for (const auto& c : cases)
        {
            const ShaperParams shaper = VQ::Render::GetAcesShaperParameters(Odt(c.m_type));
            EXPECT_EQ(shaper.m_type, ShaperType::Log2);
            EXPECT_FLOAT_EQ(shaper.m_bias, c.m_bias) << c.m_type;
            EXPECT_FLOAT_EQ(shaper.m_scale, c.m_scale) << c.m_type;
        }
        // The same range as type 0, given directly in stops, must lead to the same pair of
        // numbers.
        const ShaperParams log2 = VQ::Render::GetLog2ShaperParameters(-6.5f, 6.5f);
        EXPECT_EQ(log2.m_bias, 0.69030243f);
        EXPECT_EQ(log2.m_scale, 0.07692308f);
    }

    // An invalid type still returns usable values after the report: the spline of type 0, a linear
    // shaper that changes nothing (bias 0, scale 1), and a matrix whose first element is the one
    // type 0 uses for its display primaries.
    TEST(Aces, InvalidTypesAreReportedAndFallBack)
    {
        VqTest::RecordingTrace trace;
        EXPECT_EQ(VQ::Render::GetAcesODTParameters(Odt(4)).m_maxPoint[1], 48.0f);
        const ShaperParams shaper = VQ::Render::GetAcesShaperParameters(Odt(7));
        EXPECT_EQ(shaper.m_type, ShaperType::Linear);
        EXPECT_EQ(shaper.m_bias, 0.0f);
        EXPECT_EQ(shaper.m_scale, 1.0f);
        const VQ::Matrix3x3 matrix = VQ::Render::GetColorConvertionMatrix(static_cast<VQ::Render::ColorConvertionMatrixType>(9));
        EXPECT_FLOAT_EQ(matrix.GetElement(0, 0), 3.2409694f);
        // The whole list is compared, so the order and the number of reports count too: these
        // three calls leave four messages.
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Invalid ODT type specified.", "Invalid ODT type specified.",
                                       "Invalid output device transform type.", "Invalid color convertion matrix type specified." }));
    }

    // Each pair of matrices is checked by its product, which must be the identity within 1e-5,
    // because the two directions are rounded separately and do not cancel exactly.
    TEST(Aces, ConversionMatricesTurnRec709IntoXyzAndBack)
    {
        using VQ::Render::ColorConvertionMatrixType;
        const VQ::Matrix3x3 toXyz = VQ::Render::GetColorConvertionMatrix(ColorConvertionMatrixType::Rec709_To_XYZ);
        const VQ::Matrix3x3 fromXyz = VQ::Render::GetColorConvertionMatrix(ColorConvertionMatrixType::XYZ_To_Rec709);
        EXPECT_TRUE((fromXyz * toXyz).IsClose(VQ::Matrix3x3::CreateIdentity(), 1e-5f));
        const VQ::Matrix3x3 to2020 = VQ::Render::GetColorConvertionMatrix(ColorConvertionMatrixType::Rec2020_To_XYZ);
        const VQ::Matrix3x3 from2020 = VQ::Render::GetColorConvertionMatrix(ColorConvertionMatrixType::XYZ_To_Rec2020);
        EXPECT_TRUE((from2020 * to2020).IsClose(VQ::Matrix3x3::CreateIdentity(), 1e-5f));
        // Row 2, column 0 is the share of red in Z. The Rec.2020 red primary has x = 0.708 and y =
        // 0.292, which leaves z = 0.
        EXPECT_EQ(to2020.GetElement(2, 0), 0.0f);
    }

    // The limits follow from stops around middle grey: white is 0.18 * 2^10 = 184.32 for type 1,
    // 0.18 * 2^11 = 368.64 for type 2 and 0.18 * 2^12 = 737.28 for type 3, and their shared black
    // is 0.18 * 2^-12 = 4.3945e-5. Type 0 has the fixed limits 0.02 and 48 instead.
    TEST(AcesDisplayMapper, ParameterBlocksOfTheLowAndHighDynamicRangeTransforms)
    {
        const struct
        {
            int m_type;
            float m_white, m_gamma;
            uint32_t m_mode;
            // The first matrix element tells the display primaries apart: type 0 has its own, and
            // the three high dynamic range types share one matrix.
            float m_matrix00;
        } cases[] = { { 0, 48.0f, 2.2f, 0, 3.2409694f }, { 1, 184.32f, 1.0f, 1, 1.716651f }, { 2, 368.64f, 1.0f, 1, 1.716651f },
            { 3, 737.28f, 1.0f, 1, 1.716651f } };
        for (const auto& c : cases)
        {
            DisplayMapperParameters parameters;
            AcesDisplayMapperFeatureProcessor::GetAcesDisplayMapperParameters(&parameters, Odt(c.m_type));
            EXPECT_FLOAT_EQ(parameters.m_cinemaLimits[1], c.m_white) << c.m_type;
            EXPECT_FLOAT_EQ(parameters.m_cinemaLimits[0], c.m_type == 0 ? 0.02f : 4.3945314e-5f) << c.m_type;
            EXPECT_EQ(parameters.m_gamma, c.m_gamma) << c.m_type;
            EXPECT_EQ(parameters.m_surroundGamma, 0.9811f);
            EXPECT_EQ(parameters.m_outputDisplayTransformFlags, 7u);
            EXPECT_EQ(parameters.m_outputDisplayTransformMode, c.m_mode) << c.m_type;
            EXPECT_FLOAT_EQ(parameters.m_XYZtoDisplayPrimaries.GetElement(0, 0), c.m_matrix00) << c.m_type;
            // The spline in the block has to be the one the direct lookup returns for the same
            // type.
            EXPECT_EQ(parameters.m_acesSplineParams.m_maxPoint[1], VQ::Render::GetAcesODTParameters(Odt(c.m_type)).m_maxPoint[1]);
        }
    }

    TEST(AcesDisplayMapper, UnsupportedRequestsAreReportedAndLeaveTheOutputAlone)
    {
        VqTest::RecordingTrace trace;
        DisplayMapperParameters parameters;
        // A marker value that no transform in the table above uses, so any write to the field by
        // the refused call would show.
        parameters.m_gamma = 7.0f;
        AcesDisplayMapperFeatureProcessor::GetAcesDisplayMapperParameters(&parameters, Odt(4));
        EXPECT_EQ(parameters.m_gamma, 7.0f);
        AcesDisplayMapperFeatureProcessor::ApplyLdrOdtParameters(nullptr);
        // Type 0 is valid elsewhere but is not a high dynamic range transform, so this call
        // reports it. Unlike the refused call above, it still fills in limits.
        AcesDisplayMapperFeatureProcessor::ApplyHdrOdtParameters(&parameters, Odt(0));
        EXPECT_FLOAT_EQ(parameters.m_cinemaLimits[1], 184.32f) << "an invalid type uses the stop limit 10";
        // A format without a transform is reported and answered with type 0.
        EXPECT_EQ(AcesDisplayMapperFeatureProcessor::GetOutputDeviceTransformType(VQ::RHI::Format::R32_FLOAT), Odt(0));
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "This ODT type[4] is not supported.", "The pOutParameters must not to be null pointer.",
                                       "Invalid output device transform type.", "Not yet supported." }));
        // The swap chain format picks the transform: ten bits a channel selects type 1, eight bits
        // a channel selects type 0 in either channel order.
        EXPECT_EQ(AcesDisplayMapperFeatureProcessor::GetOutputDeviceTransformType(VQ::RHI::Format::R10G10B10A2_UNORM), Odt(1));
        EXPECT_EQ(AcesDisplayMapperFeatureProcessor::GetOutputDeviceTransformType(VQ::RHI::Format::B8G8R8A8_UNORM), Odt(0));
        EXPECT_EQ(AcesDisplayMapperFeatureProcessor::GetOutputDeviceTransformType(VQ::RHI::Format::R8G8B8A8_UNORM), Odt(0));
    }

    // Presets 1 and 6 take their range from the two stop arguments, while 0, 2, 5 and 7 give fixed
    // numbers whatever range is passed.
    TEST(AcesDisplayMapper, ShaperPresets)
    {
        // The custom range of -2 to 3 stops around 0.18 runs from 0.045 to 1.44. The linear preset
        // maps it with the scale 1 / 1.395 = 0.7168 and the bias -0.045 / 1.395 = -0.0323, so
        // 0.045 goes to 0 and 1.44 to 1.
        const float lo = 0.18f * std::exp2f(-2.0f);
        const float hi = 0.18f * std::exp2f(3.0f);
        const struct
        {
            int m_preset;
            ShaperType m_type;
            float m_bias, m_scale;
        } cases[] = {
            { 0, ShaperType::Linear, 0.0f, 1.0f },
            { 1, ShaperType::Linear, -lo / (hi - lo), 1.0f / (hi - lo) },
            { 2, ShaperType::Log2, 0.69030243f, 0.07692308f },
            { 5, ShaperType::Log2, 0.6030805f, 0.041666668f },
            { 6, ShaperType::Log2, (2.0f + 2.473931f) / 5.0f, 0.2f },
            { 7, ShaperType::PerceptualQuantizer, 0.0f, 1.0f },
        };
        for (const auto& c : cases)
        {
            const ShaperParams shaper = AcesDisplayMapperFeatureProcessor::GetShaperParameters(static_cast<ShaperPresetType>(c.m_preset), -2.0f, 3.0f);
            EXPECT_EQ(shaper.m_type, c.m_type) << c.m_preset;
            EXPECT_FLOAT_EQ(shaper.m_bias, c.m_bias) << c.m_preset;
            EXPECT_FLOAT_EQ(shaper.m_scale, c.m_scale) << c.m_preset;
        }
        VqTest::RecordingTrace trace;
        // One past the last preset in the table: it is reported as an error, not an assert, and
        // gives the linear shaper that changes nothing.
        const ShaperParams invalid = AcesDisplayMapperFeatureProcessor::GetShaperParameters(static_cast<ShaperPresetType>(8));
        EXPECT_EQ(invalid.m_type, ShaperType::Linear);
        EXPECT_EQ(invalid.m_scale, 1.0f);
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "DisplayMapperPass: Invalid shaper preset type." }));
    }

    // A shaper divides by the width of its range, so a width that is zero, infinite or not a
    // number would put infinities, NaNs or a scale of 0 into the result. Such a range is reported
    // once and replaced by the linear shaper with bias 0 and scale 1, even when the Log2 preset
    // was asked for.
    TEST(AcesDisplayMapper, ACustomShaperRangeOfNoFiniteWidthMapsNothing)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const struct
        {
            ShaperPresetType m_preset;
            float m_minEv, m_maxEv;
        } cases[] = {
            { ShaperPresetType::LinearCustomRange, 0.0f, 0.0f },
            { ShaperPresetType::Log2CustomRange, 0.0f, 0.0f },
            { ShaperPresetType::Log2CustomRange, 4.0f, 4.0f },
            { ShaperPresetType::LinearCustomRange, nan, 3.0f },
            { ShaperPresetType::Log2CustomRange, -2.0f, nan },
            { ShaperPresetType::LinearCustomRange, 1e30f, 1e30f },
            { ShaperPresetType::LinearCustomRange, 0.0f, 200.0f }, // 2^200 is past the floats: a scale of 0
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << static_cast<int>(c.m_preset) << ": " << c.m_minEv << " to " << c.m_maxEv);
            VqTest::RecordingTrace trace;
            const ShaperParams shaper = AcesDisplayMapperFeatureProcessor::GetShaperParameters(c.m_preset, c.m_minEv, c.m_maxEv);
            EXPECT_EQ(shaper.m_type, ShaperType::Linear);
            EXPECT_EQ(shaper.m_bias, 0.0f);
            EXPECT_EQ(shaper.m_scale, 1.0f);
            EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "DisplayMapperPass: The custom shaper range has no finite width." }));
        }
    }

    TEST(AcesParameterOverrides, LoadingAPresetCopiesItsParametersButKeepsThePresetAndTheOverrideFlag)
    {
        VQ::Render::AcesParameterOverrides overrides;
        // The default differs in its last bits from the value a preset holds, which lets the bit
        // comparison below prove that LoadPreset really wrote the field.
        EXPECT_EQ(overrides.m_midPoint, 4.8f);
        overrides.m_overrideDefaults = true;
        // Set against the preset's value, so finding it true again shows that the flag was copied.
        overrides.m_alterSurround = false;
        overrides.LoadPreset();
        EXPECT_EQ(std::bit_cast<uint32_t>(overrides.m_midPoint), 0x40999998u) << "the preset's middle point lies one step below 4.8";
        EXPECT_TRUE(overrides.m_alterSurround && overrides.m_applyDesaturation && overrides.m_applyCATD60toD65);
        EXPECT_TRUE(overrides.m_overrideDefaults);

        // The second load runs on the same object and must replace what the first one left; the
        // limits are those of type 2 in the parameter block test.
        overrides.m_preset = Odt(2);
        overrides.LoadPreset();
        EXPECT_EQ(overrides.m_preset, Odt(2));
        EXPECT_FLOAT_EQ(overrides.m_cinemaLimitWhite, 368.64f);
        EXPECT_FLOAT_EQ(overrides.m_cinemaLimitBlack, 4.3945314e-5f);
        EXPECT_EQ(overrides.m_maxPoint, 5771.864f);
        EXPECT_EQ(overrides.m_minPoint, 0.00014179866f);
        EXPECT_EQ(overrides.m_gamma, 1.0f);
        EXPECT_EQ(overrides.m_surroundGamma, 0.9811f);

        VqTest::RecordingTrace trace;
        // The values of type 2 are still in place here, so they reveal whether a load that fails
        // overwrites anything.
        overrides.m_preset = Odt(4);
        overrides.LoadPreset();
        EXPECT_EQ(overrides.m_maxPoint, 5771.864f) << "an invalid preset changes nothing";
        EXPECT_EQ(trace.Asserts().size(), 1u);
    }

    // The overrides go through XML and back. The gamma of 1.5 is not the 1.0 that type 3 has by
    // itself, so the test also shows that reading keeps the stored numbers and does not load the
    // preset over them.
    TEST(AcesParameterOverrides, SavedOverridesReadBackWithTheirPreset)
    {
        VQ::SerializeContext context;
        VQ::Render::AcesParameterOverrides::Reflect(&context);
        VQ::Render::AcesParameterOverrides stored;
        stored.m_preset = Odt(3);
        stored.m_gamma = 1.5f;
        stored.m_applyDesaturation = false;
        const std::string text = FeatureTest::SaveXml(stored, context);
        // These names are the keys in saved files; renaming one would leave existing files with a
        // key that no longer matches.
        for (const char* field : { "OverrideDefaults", "ApplyCATD60toD65", "CinemaLimitsBlack", "MidPoint", "SurroundGamma", "PresetODT" })
        {
            EXPECT_NE(text.find(field), std::string::npos) << field;
        }
        const VQ::Render::AcesParameterOverrides loaded = FeatureTest::LoadXml<VQ::Render::AcesParameterOverrides>(text, context);
        EXPECT_EQ(loaded.m_preset, Odt(3));
        EXPECT_EQ(loaded.m_gamma, 1.5f);
        EXPECT_FALSE(loaded.m_applyDesaturation);
    }
} // namespace
