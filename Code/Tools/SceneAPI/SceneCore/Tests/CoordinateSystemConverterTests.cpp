/*
 * Checks the conversion of vectors, rotations, scales, transforms and matrices between two bases,
 * each given as three axis vectors. A vector is taken out of the source basis and then expressed
 * through the target's axes, while a scale is only reordered by a separate set of three indices.
 * Tests that expect a report, or none, put a RecordingTrace in place before building the
 * converter, since the basis and index checks happen during construction. Results of real
 * conversions are compared with a tolerance, and untouched or merely reordered values exactly.
 */
#include <Common/RecordingTrace.h>

#include <SceneCore/Utilities/CoordinateSystemConverter.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using VQ::Quaternion;
    using VQ::Transform;
    using VQ::Vector3;
    using VQ::SceneAPI::CoordinateSystemConverter;

    const Vector3 Identity[3] = { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) };
    // Y up to Z up: the target's Y axis is the source's Z, its Z the source's -Y.
    const Vector3 ZUp[3] = { Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(0, -1, 0) };
    // Entry i names the component that supplies component i of the converted scale, so { 0, 2, 1 }
    // turns (1, 2, 3) into (1, 3, 2).
    const VQ::u32 Swap[3] = { 0, 2, 1 };

    void ExpectNear(const Vector3& actual, const Vector3& expected)
    {
        EXPECT_NEAR(actual.GetX(), expected.GetX(), 1e-5f);
        EXPECT_NEAR(actual.GetY(), expected.GetY(), 1e-5f);
        EXPECT_NEAR(actual.GetZ(), expected.GetZ(), 1e-5f);
    }

    // Equal bases switch the whole conversion off, including the scale indices: the cyclic set
    // would otherwise give (2, 3, 1). The quaternion is deliberately compared exactly; its squared
    // length is 0.95, so even a normalization would show.
    TEST(CoordinateSystemConverter, WithoutAChangeOfBasisEveryInputComesBackUnchanged)
    {
        VqTest::RecordingTrace trace;
        const VQ::u32 cyclic[3] = { 1, 2, 0 };
        const CoordinateSystemConverter converters[] = { CoordinateSystemConverter(), CoordinateSystemConverter(Identity, Identity, cyclic),
            CoordinateSystemConverter(ZUp, ZUp, cyclic) };
        const Vector3 v(1, 2, 3);
        const Quaternion q(0.1f, 0.2f, 0.3f, 0.9f);
        const Transform t = Transform::CreateFromQuaternionAndTranslation(q, v);
        for (const CoordinateSystemConverter& converter : converters)
        {
            EXPECT_EQ(converter.ConvertVector3(v), v);
            EXPECT_EQ(converter.InverseConvertVector3(v), v);
            EXPECT_EQ(converter.ConvertScale(v), v);
            EXPECT_EQ(converter.InverseConvertScale(v), v);
            EXPECT_EQ(converter.ConvertQuaternion(q), q);
            EXPECT_TRUE(converter.ConvertTransform(t) == t);
        }
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // Y goes to Z and Z to -Y, so the vector (1, 2, 3) becomes (1, -3, 2). The scale becomes (1,
    // 3, 2) without a sign, because it is reordered and not rotated.
    TEST(CoordinateSystemConverter, YUpToZUpRotatesAboutXAndSwapsScales)
    {
        const CoordinateSystemConverter converter = CoordinateSystemConverter::CreateFromBasisVectors(Identity, ZUp, Swap);
        ExpectNear(converter.ConvertVector3(Vector3(0, 1, 0)), Vector3(0, 0, 1));
        ExpectNear(converter.InverseConvertVector3(converter.ConvertVector3(Vector3(1, 2, 3))), Vector3(1, 2, 3));
        EXPECT_EQ(converter.ConvertScale(Vector3(1, 2, 3)), Vector3(1, 3, 2));

        const Transform moved = Transform::CreateTranslation(Vector3(1, 2, 3));
        const Transform converted = converter.ConvertTransform(moved);
        // The translation stays (1, 2, 3) and is not turned into (1, -3, 2): the conversion is
        // applied first and the given transform after it. Only the axes change, as the next check
        // shows.
        ExpectNear(converted.GetTranslation(), Vector3(1, 2, 3));
        ExpectNear(converted.TransformVector(Vector3(0, 1, 0)), Vector3(0, 0, 1));

        // Converting the identity yields the conversion itself, so columns 1 and 2 are the places
        // where Y and Z end up.
        const VQ::Matrix3x4 matrix = converter.ConvertMatrix3x4(VQ::Matrix3x4::CreateIdentity());
        ExpectNear(matrix.GetColumn(1), Vector3(0, 0, 1));
        ExpectNear(matrix.GetColumn(2), Vector3(0, -1, 0));
    }

    // A mirrored basis is a proper coordinate system of the other handedness: built as a rotation with a
    // positive scale it gave a quaternion of less than unit length, so every conversion shrank its input
    // (the Z mirror turned (1, 2, 3) into (-0.5, 1, -1.5)) and the inverse conversion did not undo it.
    TEST(CoordinateSystemConverter, MirroredBasesConvertAndConvertBack)
    {
        const Vector3 mirrorX[3] = { Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) };
        const Vector3 mirrorZ[3] = { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, -1) };
        const Vector3 zUpLeft[3] = { Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0) };
        struct Case
        {
            const char* m_name;
            const Vector3* m_source;
            const Vector3* m_target;
            Vector3 m_converted; // of (1, 2, 3)
        };
        const Case cases[] = {
            { "to a Z mirror", Identity, mirrorZ, Vector3(1, 2, -3) },
            { "to an X mirror", Identity, mirrorX, Vector3(-1, 2, 3) },
            { "to Z up, left-handed", Identity, zUpLeft, Vector3(1, 3, 2) },
            { "from a Z mirror", mirrorZ, Identity, Vector3(1, 2, -3) },
            { "between two mirrors", mirrorX, mirrorZ, Vector3(-1, 2, -3) },
        };
        const Vector3 point(1, 2, 3);
        // Normalized, unlike the quaternion in the first test, because it is used here to turn
        // points and must not change their length.
        const Quaternion rotation = Quaternion(0.1f, 0.2f, 0.3f, 0.9f).GetNormalized();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // Made anew for each case, before the converter, so it holds only what this
            // construction reports.
            VqTest::RecordingTrace trace;
            const CoordinateSystemConverter converter(c.m_source, c.m_target, Swap);
            EXPECT_TRUE(trace.Asserts().empty());
            ExpectNear(converter.ConvertVector3(point), c.m_converted);
            ExpectNear(converter.InverseConvertVector3(c.m_converted), point);
            const VQ::Matrix3x4 matrix = converter.ConvertMatrix3x4(VQ::Matrix3x4::CreateIdentity());
            ExpectNear(matrix * point, c.m_converted);
            // A rotation converted turns the converted point as the original turns the point.
            ExpectNear(converter.ConvertQuaternion(rotation).TransformVector(c.m_converted), converter.ConvertVector3(rotation.TransformVector(point)));
            // Compared by the effect on a point, not by components: a quaternion and its negative
            // are the same rotation, and a mirrored basis can change the sign.
            ExpectNear(converter.InverseConvertQuaternion(converter.ConvertQuaternion(rotation)).TransformVector(point), rotation.TransformVector(point));
        }
    }

    // Swapping two axes is its own inverse and could not tell the two directions apart. With { 1,
    // 2, 0 } the scale (1, 2, 3) becomes (2, 3, 1); selecting once more would give (3, 1, 2), so
    // the inverse has to put each component back where it came from.
    TEST(CoordinateSystemConverter, CyclicScaleIndicesSelectAndInvert)
    {
        const VQ::u32 cyclic[3] = { 1, 2, 0 };
        const CoordinateSystemConverter converter(Identity, ZUp, cyclic);
        EXPECT_EQ(converter.ConvertScale(Vector3(1, 2, 3)), Vector3(2, 3, 1));
        EXPECT_EQ(converter.InverseConvertScale(converter.ConvertScale(Vector3(1, 2, 3))), Vector3(1, 2, 3));
    }

    // One bad index discards the whole set: { 0, 2, 7 } leaves (1, 2, 3) as it is and does not
    // swap the parts that were valid. Vectors are still converted, since they do not depend on the
    // indices.
    TEST(CoordinateSystemConverter, ScaleIndicesBeyondTheThreeAxesAreReportedAndNotUsed)
    {
        struct Case
        {
            VQ::u32 indices[3];
            const char* message;
        };
        const Case cases[] = {
            { { 0, 2, 7 }, "Target basis index 7 is no axis (0, 1 or 2); scales keep their axes." },
            { { 0xFFFFFFFF, 1, 2 }, "Target basis index 4294967295 is no axis (0, 1 or 2); scales keep their axes." },
        };
        for (const Case& c : cases)
        {
            VqTest::RecordingTrace trace;
            const CoordinateSystemConverter converter(Identity, ZUp, c.indices);
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ c.message });
            EXPECT_EQ(converter.ConvertScale(Vector3(1, 2, 3)), Vector3(1, 2, 3)) << c.message;
            EXPECT_EQ(converter.InverseConvertScale(Vector3(1, 2, 3)), Vector3(1, 2, 3)) << c.message;
            ExpectNear(converter.ConvertVector3(Vector3(0, 1, 0)), Vector3(0, 0, 1));
        }
    }

    TEST(CoordinateSystemConverter, BasesOfOtherLengthThanOneAreReportedAndUsed)
    {
        VqTest::RecordingTrace trace;
        const Vector3 doubled[3] = { Vector3(2, 0, 0), Vector3(0, 2, 0), Vector3(0, 0, 2) };
        // The second axis has length 1 but a dot product of 0.6 with the first, and the third is
        // 1.0005 long, within the tolerance; neither is reported.
        const Vector3 skewedUnit[3] = { Vector3(1, 0, 0), Vector3(0.6f, 0.8f, 0), Vector3(0, 0, 1.0005f) };
        const CoordinateSystemConverter halving(doubled, Identity, Swap);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Invalid source transformation, basis vectors have to be orthogonal." });
        // The reported basis is still used: an axis of length 2 in the source halves each
        // component.
        ExpectNear(halving.ConvertVector3(Vector3(2, 4, 6)), Vector3(1, 2, 3));
        trace.Clear();
        // A temporary is enough, because the report comes from the constructor.
        CoordinateSystemConverter(Identity, doubled, Swap);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Invalid target transformation, basis vectors have to be orthogonal." });
        trace.Clear();
        CoordinateSystemConverter(skewedUnit, Identity, Swap);
        EXPECT_TRUE(trace.Asserts().empty()) << "only the length is checked";
    }

    TEST(CoordinateSystemConverter, TransformsBuildTheConverterOfTheirBasesWithoutTranslations)
    {
        const Transform source = Transform::CreateTranslation(Vector3(9, 9, 9));
        // A quarter turn about X takes Y to Z and Z to -Y, the same axes as ZUp. Both transforms
        // also carry translations, which would show as an offset in the converted vectors if they
        // were used.
        Transform target = Transform::CreateRotationX(static_cast<float>(M_PI / 2));
        target.SetTranslation(Vector3(-4, 5, 6));
        const CoordinateSystemConverter fromTransforms = CoordinateSystemConverter::CreateFromTransforms(source, target, Swap);
        const CoordinateSystemConverter fromBases(Identity, ZUp, Swap);
        for (const Vector3& v : { Vector3(0, 1, 0), Vector3(1, 2, 3) })
        {
            ExpectNear(fromTransforms.ConvertVector3(v), fromBases.ConvertVector3(v));
        }
    }

    // The result is false for a positive triple product and true otherwise. A uniform scale s
    // gives s cubed, so 1 is false, -1 is true, and 0 falls on the same side as the negative
    // values.
    TEST(CoordinateSystemConverter, HandednessIsTheSignOfTheBasisTripleProduct)
    {
        const CoordinateSystemConverter converter;
        EXPECT_FALSE(converter.CheckIfIsRightHanded(Transform::CreateIdentity()));
        EXPECT_TRUE(converter.CheckIfIsRightHanded(Transform::CreateUniformScale(-1.0f)));
        EXPECT_TRUE(converter.CheckIfIsRightHanded(Transform::CreateUniformScale(0.0f)));

        const Quaternion q(0.0f, 0.0f, 0.0f, 1.0f);
        const CoordinateSystemConverter proper(Identity, ZUp, Swap);
        EXPECT_FLOAT_EQ(proper.ConvertQuaternion(q).GetW(), 1.0f);
        // A mirrored basis has the other handedness: converting to or from it negates the real part.
        const Vector3 mirrored[3] = { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, -1) };
        const CoordinateSystemConverter mirroring(Identity, mirrored, Swap);
        EXPECT_FLOAT_EQ(mirroring.ConvertQuaternion(q).GetW(), -1.0f);
        EXPECT_FLOAT_EQ(mirroring.InverseConvertQuaternion(q).GetW(), -1.0f);
        // Both sides are mirrored alike, so there is no change of handedness and the sign stays.
        EXPECT_FLOAT_EQ(CoordinateSystemConverter(mirrored, mirrored, Swap).ConvertQuaternion(q).GetW(), 1.0f);
    }
} // namespace
