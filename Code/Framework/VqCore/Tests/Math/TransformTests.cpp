/*
 * Exercises Transform, a translation, a rotation quaternion and one uniform scale, by comparing
 * its results with the same maths done by hand or by matrices. Several tests share the asymmetric
 * value from Sample, and Text renders a transform for failure messages. The matrix tests convert a
 * matrix and mostly compare where points land, since quaternions of opposite sign mean the same
 * rotation. The look-at tests go from ordinary targets through vertical, far and near ones to
 * coinciding points.
 */
#include "Common/RecordingTrace.h"

#include <VqCore/Math/MathReflection.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Transform.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    using namespace VQ;

    // The scale goes through std::to_string, which prints six decimals, so 1e-25 appears as
    // 0.000000; the test with such scales therefore streams the number itself as well.
    VQStd::string Text(const Transform& t)
    {
        return "\n" + TransformToString(t) + " scale " + VQStd::string(std::to_string(t.GetUniformScale()));
    }

    // Turns about two different axes do not commute, the translation has three distinct components
    // and the scale is not 1, so a swapped order or a dropped part changes the results.
    Transform Sample()
    {
        return Transform(Vector3(1.0f, -2.0f, 3.0f), Quaternion::CreateRotationY(0.7f) * Quaternion::CreateRotationX(0.3f), 2.5f);
    }

    TEST(Transform, PointsAreScaledThenRotatedThenTranslated)
    {
        const Transform t = Sample();
        const Vector3 p(0.5f, 1.0f, -1.5f);
        // Built by hand in the order scale 2.5, rotate, translate. Scaling after the translation
        // would stretch the offset too, making its X 2.5 instead of 1.
        const Vector3 expected = t.GetRotation().TransformVector(p * 2.5f) + Vector3(1.0f, -2.0f, 3.0f);
        EXPECT_TRUE(t.TransformPoint(p).IsClose(expected, 1e-6f));
        EXPECT_TRUE(t.TransformVector(p).IsClose(expected - t.GetTranslation(), 1e-5f));

        // W decides whether the translation applies: 1 makes the vector a point, 0 a direction. It
        // must come back unchanged, not scaled by 2.5.
        const Vector4 asPoint = t.TransformPoint(Vector4::CreateFromVector3AndFloat(p, 1.0f));
        const Vector4 asDirection = t.TransformPoint(Vector4::CreateFromVector3AndFloat(p, 0.0f));
        EXPECT_TRUE(Vector3(asPoint.GetSimdValue()).IsClose(expected, 1e-5f));
        EXPECT_EQ(asPoint.GetW(), 1.0f);
        EXPECT_TRUE(Vector3(asDirection.GetSimdValue()).IsClose(t.TransformVector(p), 1e-6f));
        EXPECT_EQ(asDirection.GetW(), 0.0f);
    }

    TEST(Transform, BasisVectorsAreTheScaledRotatedAxes)
    {
        const Transform t = Sample();
        EXPECT_TRUE(t.GetBasisX().IsClose(t.TransformVector(Vector3(1.0f, 0.0f, 0.0f)), 1e-6f));
        EXPECT_TRUE(t.GetBasisY().IsClose(t.TransformVector(Vector3(0.0f, 1.0f, 0.0f)), 1e-6f));
        EXPECT_TRUE(t.GetBasisZ().IsClose(t.TransformVector(Vector3(0.0f, 0.0f, 1.0f)), 1e-6f));
        EXPECT_EQ(t.GetBasis(1), t.GetBasisY());
        // An index past either end, 3 or -1, yields the zero vector.
        EXPECT_EQ(t.GetBasis(3), Vector3::CreateZero());
        EXPECT_EQ(t.GetBasis(-1), Vector3::CreateZero());

        Vector3 x, y, z, p;
        t.GetBasisAndTranslation(&x, &y, &z, &p);
        EXPECT_EQ(z, t.GetBasisZ());
        EXPECT_EQ(p, t.GetTranslation());
    }

    TEST(Transform, CompositionAppliesTheRightOperandFirst)
    {
        const Transform a = Sample();
        const Transform b(Vector3(-4.0f, 0.5f, 2.0f), Quaternion::CreateRotationZ(-1.2f), 0.5f);
        const Vector3 p(2.0f, 3.0f, -1.0f);
        // The product a * b applies b first, then a, as with matrices. The scales multiply: 2.5 *
        // 0.5 = 1.25.
        const Transform ab = a * b;
        EXPECT_TRUE(ab.TransformPoint(p).IsClose(a.TransformPoint(b.TransformPoint(p)), 1e-5f)) << Text(ab);
        EXPECT_FLOAT_EQ(ab.GetUniformScale(), 1.25f);
    }

    TEST(Transform, InverseUndoesTheTransform)
    {
        const Transform t = Sample();
        const Transform inverse = t.GetInverse();
        // Both orders are tried because the inverse's translation has to be turned and scaled as
        // well: the inverse scales by 0.4, and merely negating (1, -2, 3) would fail.
        EXPECT_TRUE((t * inverse).IsClose(Transform::CreateIdentity(), 1e-5f)) << Text(t * inverse);
        EXPECT_TRUE((inverse * t).IsClose(Transform::CreateIdentity(), 1e-5f)) << Text(inverse * t);
        Transform inverted = t;
        inverted.Invert();
        EXPECT_EQ(inverted, inverse);
        // A zero scale cannot be undone: its reciprocal is infinite and comes back as such, so a
        // caller that may meet scale 0 has to check for it.
        EXPECT_TRUE(std::isinf(Transform::CreateUniformScale(0.0f).GetInverse().GetUniformScale()));
    }

    TEST(Transform, ScaleAccessors)
    {
        Transform t = Sample();
        EXPECT_FALSE(t.IsOrthogonal());
        EXPECT_TRUE(t.GetOrthogonalized().IsOrthogonal());
        EXPECT_EQ(t.GetOrthogonalized().GetRotation(), t.GetRotation());
        t.MultiplyByUniformScale(2.0f);
        // The checks build on each other: 2.5 * 2 = 5, then ExtractUniformScale returns that 5 and
        // leaves 1 behind.
        EXPECT_EQ(t.GetUniformScale(), 5.0f);
        EXPECT_EQ(t.ExtractUniformScale(), 5.0f);
        EXPECT_EQ(t.GetUniformScale(), 1.0f);
        // The scale is off by 0.0005: inside the default tolerance of IsOrthogonal, outside
        // 0.0001. Orthogonalize then makes it exactly 1.
        t.SetUniformScale(1.0005f);
        EXPECT_TRUE(t.IsOrthogonal());
        EXPECT_FALSE(t.IsOrthogonal(0.0001f));
        t.Orthogonalize();
        EXPECT_EQ(t.GetUniformScale(), 1.0f);
    }

    TEST(Transform, ClosenessIsStrictOnTheRotationOnly)
    {
        struct Case
        {
            Transform other;
            bool close;
        };
        // The values at the limit are exact in binary, so their difference truly equals the
        // tolerance 0.5. The rotation rejects a difference equal to the tolerance, while
        // translation and scale accept it.
        const Transform base(Vector3(1.0f, 2.0f, 3.0f), Quaternion(0.0f, 0.0f, 0.0f, 1.0f), 1.0f);
        // Differences of exactly the tolerance 0.5.
        const Case cases[] = {
            { Transform(Vector3(1.0f, 2.0f, 3.0f), Quaternion(0.5f, 0.0f, 0.0f, 1.0f), 1.0f), false },
            { Transform(Vector3(1.0f, 2.0f, 3.0f), Quaternion(0.0f, 0.0f, 0.0f, 1.0f), 1.5f), true },
            { Transform(Vector3(1.0f, 2.5f, 3.0f), Quaternion(0.0f, 0.0f, 0.0f, 1.0f), 1.0f), true },
            { Transform(Vector3(1.0f, 2.0f, 3.0f), Quaternion(0.0f, 0.0f, 0.0f, 1.0f), 1.5001f), false },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(base.IsClose(c.other, 0.5f), c.close) << Text(c.other);
            EXPECT_FALSE(base == c.other);
        }
        EXPECT_TRUE(base == base);
    }

    TEST(Transform, FinitenessCoversAllEightNumbers)
    {
        const float inf = std::numeric_limits<float>::infinity();
        // One bad number is placed in each part in turn: translation, rotation and scale, 3 + 4 +
        // 1 = 8 floats. Infinity and NaN both count as not finite.
        EXPECT_TRUE(Sample().IsFinite());
        EXPECT_FALSE(Transform(Vector3(inf, 0.0f, 0.0f), Quaternion::CreateIdentity(), 1.0f).IsFinite());
        EXPECT_FALSE(Transform(Vector3::CreateZero(), Quaternion(0.0f, 0.0f, 0.0f, inf), 1.0f).IsFinite());
        EXPECT_FALSE(Transform(Vector3::CreateZero(), Quaternion::CreateIdentity(), std::nanf("")).IsFinite());
    }

    TEST(Transform, FactoriesAndTheSharedIdentity)
    {
        const Vector3 p(1.0f, 2.0f, 3.0f);
        EXPECT_EQ(&Transform::Identity(), &Transform::Identity());
        EXPECT_EQ(Transform::Identity(), Transform::CreateIdentity());
        EXPECT_EQ(Transform::CreateIdentity().TransformPoint(p), p);
        EXPECT_EQ(Transform::CreateTranslation(p).TransformPoint(p), p * 2.0f);
        EXPECT_EQ(Transform::CreateUniformScale(3.0f).TransformPoint(p), p * 3.0f);
        // Positive quarter turns follow the right-hand rule: Z takes X to Y, X takes Y to Z, Y
        // takes Z to X.
        EXPECT_TRUE(Transform::CreateRotationZ(Constants::HalfPi).TransformPoint(Vector3(1.0f, 0.0f, 0.0f)).IsClose(Vector3(0.0f, 1.0f, 0.0f), 1e-6f));
        EXPECT_TRUE(Transform::CreateRotationX(Constants::HalfPi).TransformPoint(Vector3(0.0f, 1.0f, 0.0f)).IsClose(Vector3(0.0f, 0.0f, 1.0f), 1e-6f));
        EXPECT_TRUE(Transform::CreateRotationY(Constants::HalfPi).TransformPoint(Vector3(0.0f, 0.0f, 1.0f)).IsClose(Vector3(1.0f, 0.0f, 0.0f), 1e-6f));
        const Quaternion q = Quaternion::CreateRotationX(0.4f);
        EXPECT_EQ(Transform::CreateFromQuaternionAndTranslation(q, p), Transform(p, q, 1.0f));
        EXPECT_EQ(Transform::CreateFromQuaternion(q).GetTranslation(), Vector3::CreateZero());
    }

    TEST(Transform, EulerDegreesOfTheRotation)
    {
        const Vector3 degrees = Transform::CreateRotationZ(Constants::HalfPi).GetEulerDegrees();
        EXPECT_TRUE(degrees.IsClose(Vector3(0.0f, 0.0f, 90.0f), 0.01f)) << degrees.GetZ();
        // The angles come back in the XYZ convention they were built with: 0.2, -0.3 and 0.5
        // radians are about 11.46, -17.19 and 28.65 degrees.
        const Vector3 mixed = Transform::CreateFromQuaternion(Quaternion::CreateFromEulerRadiansXYZ(Vector3(0.2f, -0.3f, 0.5f))).GetEulerDegrees();
        EXPECT_TRUE(mixed.IsClose(Vector3(0.2f, -0.3f, 0.5f) * (180.0f / Constants::Pi), 0.01f));
    }

    TEST(Transform, FromMatricesTheLargestSignedScaleIsKept)
    {
        const Transform scaled = Transform::CreateFromMatrix3x4(
            Matrix3x4::CreateFromMatrix3x3AndTranslation(Matrix3x3::CreateDiagonal(Vector3(2.0f, 3.0f, 4.0f)), Vector3(1.0f, 2.0f, 3.0f)));
        EXPECT_EQ(scaled.GetUniformScale(), 4.0f);
        EXPECT_TRUE(scaled.GetRotation().IsClose(Quaternion::CreateIdentity(), 1e-6f));
        EXPECT_EQ(scaled.GetTranslation(), Vector3(1.0f, 2.0f, 3.0f));

        // A mirror becomes a half turn about X with scale -1, reproducing the mirror.
        const Matrix3x4 mirror = Matrix3x4::CreateDiagonal(Vector3(-1.0f, 1.0f, 1.0f));
        const Transform mirrored = Transform::CreateFromMatrix3x4(mirror);
        // Dividing the mirror by -1 leaves the diagonal (1, -1, -1), the half turn about X. The
        // point (2, -3, 5) turns to (2, 3, -5), and scaled by -1 becomes (-2, -3, 5), as the
        // mirror gives.
        EXPECT_EQ(mirrored.GetUniformScale(), -1.0f);
        EXPECT_TRUE(mirrored.GetRotation().IsClose(Quaternion(1.0f, 0.0f, 0.0f, 0.0f), 1e-6f)) << Text(mirrored);
        const Vector3 p(2.0f, -3.0f, 5.0f);
        EXPECT_TRUE(mirrored.TransformPoint(p).IsClose(mirror * p, 1e-6f));

        // With a negative determinant the scale is the negated smallest length.
        const Transform mixed = Transform::CreateFromMatrix3x4(Matrix3x4::CreateDiagonal(Vector3(-2.0f, 3.0f, 4.0f)));
        // The column lengths 2, 3 and 4 take the minus sign, and of -2, -3 and -4 the largest is
        // -2.
        EXPECT_EQ(mixed.GetUniformScale(), -2.0f);

        // The 3-by-3 forms do not handle the determinant: the mirror gives a non-unit quaternion.
        const Transform fromBlock = Transform::CreateFromMatrix3x3(Matrix3x3::CreateDiagonal(Vector3(-1.0f, 1.0f, 1.0f)));
        // A column length has no sign, so the scale is 1 and the reflection stays in the block.
        // Its trace is 1, which gives w = sqrt(1 + 1) / 2 = 0.7071, and the zero off-diagonal
        // elements give x = y = z = 0.
        EXPECT_EQ(fromBlock.GetUniformScale(), 1.0f);
        EXPECT_TRUE(fromBlock.GetRotation().IsClose(Quaternion(0.0f, 0.0f, 0.0f, 0.70710677f), 1e-6f)) << Text(fromBlock);

        const Matrix3x3 rotationAndScale = Matrix3x3::CreateRotationZ(0.9f) * Matrix3x3::CreateRotationX(-0.5f) * 3.0f;
        const Transform general = Transform::CreateFromMatrix3x3AndTranslation(rotationAndScale, Vector3(7.0f, 8.0f, 9.0f));
        EXPECT_NEAR(general.GetUniformScale(), 3.0f, 1e-5f);
        EXPECT_TRUE(general.TransformPoint(p).IsClose(rotationAndScale * p + Vector3(7.0f, 8.0f, 9.0f), 1e-4f));
        EXPECT_EQ(Transform::CreateFromMatrix3x3(rotationAndScale).GetTranslation(), Vector3::CreateZero());
    }

    // Every branch of the quaternion extraction, half turns included (where the trace is -1 and the
    // extraction leans on the largest diagonal element), mirrored or not: the transform maps points as the
    // matrix does, with a unit rotation.
    TEST(Transform, FromMatricesHalfTurnsAndMirrorsMapPointsAsTheMatrix)
    {
        const float half = 3.14159265f;
        // A half turn about X has the diagonal (1, -1, -1), where one element leads clearly. About
        // the normalized (1, 1, 0) it is (0, 0, -1) and about (0, -1, 1) it is (-1, 0, 0): two
        // elements tie up to rounding, and either choice must work. The tiny turn and the identity
        // have a trace near 3.
        const Quaternion rotations[] = {
            Quaternion::CreateRotationX(half), Quaternion::CreateRotationY(half), Quaternion::CreateRotationZ(half),
            Quaternion::CreateFromAxisAngle(Vector3(1.0f, 1.0f, 0.0f).GetNormalized(), half),
            Quaternion::CreateFromAxisAngle(Vector3(0.0f, -1.0f, 1.0f).GetNormalized(), half),
            Quaternion::CreateFromAxisAngle(Vector3(1.0f, 2.0f, -3.0f).GetNormalized(), 2.5f),
            Quaternion::CreateRotationX(1e-4f), Quaternion::CreateIdentity(),
        };
        // A negative factor on all three axes gives a negative determinant, -8 for -2, so the
        // matrix is a mirror and the sign has to be recovered.
        const float scales[] = { 2.0f, -2.0f, 0.5f, -1.0f };
        const Vector3 points[] = { Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f), Vector3(2.0f, -3.0f, 5.0f) };
        for (const Quaternion& q : rotations)
        {
            for (const float s : scales)
            {
                const Matrix3x4 m = Matrix3x4::CreateFromQuaternionAndTranslation(q, Vector3(1.0f, -2.0f, 3.0f)) *
                    Matrix3x4::CreateScale(Vector3(s));
                const Transform t = Transform::CreateFromMatrix3x4(m);
                EXPECT_NEAR(t.GetRotation().GetLength(), 1.0f, 1e-5f) << Text(t) << " scale " << s;
                EXPECT_NEAR(t.GetUniformScale(), s, 1e-5f) << Text(t);
                for (const Vector3& p : points)
                {
                    // Four points outside one plane fix an affine map: the three unit points lie
                    // in x + y + z = 1, while the last one sums to 4. Agreement on them therefore
                    // covers the whole matrix.
                    EXPECT_TRUE(t.TransformPoint(p).IsClose(m * p, 1e-4f)) << Text(t) << " scale " << s;
                }
            }
        }
    }

    TEST(Transform, FromMatricesAFlattenedAxisKeepsAProperRotation)
    {
        // A column of zero length (an axis the matrix flattens, as an old stored matrix may hold) has no
        // direction; the rotation must still be a unit one, so the points in the plane or line the matrix
        // keeps land where the matrix puts them, and the origin on the translation.
        const Matrix3x3 turn = Matrix3x3::CreateRotationZ(0.9f);
        const Vector3 zero = Vector3::CreateZero();
        struct Case
        {
            const char* name;
            Vector3 col0;
            Vector3 col1;
            Vector3 col2;
            Vector3 kept; //!< a point the matrix scales uniformly (zero where it flattens)
        };
        // Two surviving columns settle the third axis: in the mirrored row (-1, 0, 0) x (0, 1, 0)
        // = (0, 0, -1) completes a proper rotation without a negative scale. The line rows leave
        // one direction, so the turn about it is free, and the last row leaves none. Negative zero
        // must count as zero.
        const Case cases[] = {
            { "flat Z", Vector3(2.0f, 0.0f, 0.0f), Vector3(0.0f, 2.0f, 0.0f), zero, Vector3(1.0f, -3.0f, 0.0f) },
            { "flat X", zero, Vector3(0.0f, 2.0f, 0.0f), Vector3(0.0f, 0.0f, 2.0f), Vector3(0.0f, 1.0f, -3.0f) },
            { "flat Y", Vector3(2.0f, 0.0f, 0.0f), zero, Vector3(0.0f, 0.0f, 2.0f), Vector3(1.0f, 0.0f, -3.0f) },
            { "flat Z mirrored", Vector3(-2.0f, 0.0f, 0.0f), Vector3(0.0f, 2.0f, 0.0f), zero, Vector3(1.0f, -3.0f, 0.0f) },
            { "flat Z, negative zero", Vector3(2.0f, 0.0f, 0.0f), Vector3(0.0f, 2.0f, 0.0f), Vector3(0.0f, 0.0f, -0.0f), Vector3(1.0f, -3.0f, 0.0f) },
            { "turned, flat Y", turn * Vector3(2.0f, 0.0f, 0.0f), zero, Vector3(0.0f, 0.0f, 2.0f), Vector3(1.0f, 0.0f, -3.0f) },
            { "line X", Vector3(2.0f, 0.0f, 0.0f), zero, zero, Vector3(1.0f, 0.0f, 0.0f) },
            { "line Z", zero, zero, Vector3(0.0f, 0.0f, 2.0f), Vector3(0.0f, 0.0f, -1.5f) },
            { "parallel", Vector3(2.0f, 0.0f, 0.0f), Vector3(2.0f, 0.0f, 0.0f), zero, Vector3(1.0f, 0.0f, 0.0f) },
            { "nothing", zero, zero, zero, zero },
        };
        const Vector3 translation(5.0f, 6.0f, 7.0f);
        for (const Case& c : cases)
        {
            const Matrix3x3 block = Matrix3x3::CreateFromColumns(c.col0, c.col1, c.col2);
            const Transform fromRows = Transform::CreateFromMatrix3x4(Matrix3x4::CreateFromColumns(c.col0, c.col1, c.col2, translation));
            const Transform fromBlock = Transform::CreateFromMatrix3x3AndTranslation(block, translation);
            for (const Transform& t : { fromRows, fromBlock })
            {
                SCOPED_TRACE(c.name);
                EXPECT_TRUE(t.IsFinite()) << Text(t);
                EXPECT_NEAR(t.GetRotation().GetLength(), 1.0f, 1e-5f) << Text(t);
                EXPECT_TRUE(t.TransformPoint(zero).IsClose(translation, 1e-5f)) << Text(t);
                // In the "flat Z" row (1, -3, 0) becomes (2, -6, 0) and lands on (7, 0, 7). Points
                // off the kept plane or line are left out, because one uniform scale cannot
                // flatten a single axis.
                EXPECT_TRUE(t.TransformPoint(c.kept).IsClose(block * c.kept + translation, 1e-4f)) << Text(t);
            }
        }
    }

    // Every float scale is a scale a transform holds: a matrix whose columns are very long or very short
    // (their squares beyond the float range) gives that scale and a unit rotation, not an infinite or zero
    // scale with a rotation of the wrong length.
    TEST(Transform, FromMatricesScalesAtTheEndsOfTheFloatRangeAreKept)
    {
        // 1e20 squared is 1e40, above the float maximum of about 3.4e38, and 1e-25 squared is
        // 1e-50, which rounds to zero. 3e38 is so close to the maximum that even adding two of
        // them overflows.
        const float scales[] = { 1e20f, 3e38f, -1e20f, 1e-25f, 1e-30f };
        const Matrix3x3 turn = Matrix3x3::CreateRotationZ(0.9f) * Matrix3x3::CreateRotationX(-0.5f);
        const Quaternion turnRotation = Quaternion::CreateRotationZ(0.9f) * Quaternion::CreateRotationX(-0.5f);
        for (const float scale : scales)
        {
            // Only the third column takes the sign, which makes the determinant negative for
            // -1e20. Dividing the block by that scale leaves the turn with an extra half turn
            // about Z, so the rotation is compared with turnRotation for positive scales only.
            const Matrix3x3 block = turn * Matrix3x3::CreateDiagonal(Vector3(std::fabs(scale), std::fabs(scale), scale));
            const Transform fromRows = Transform::CreateFromMatrix3x4(Matrix3x4::CreateFromMatrix3x3AndTranslation(block, Vector3(1.0f, 2.0f, 3.0f)));
            // The ratio measures the relative error; a plain difference would accept a scale of 0
            // for 1e-30 and reject ordinary rounding for 1e20.
            EXPECT_NEAR(fromRows.GetUniformScale() / scale, 1.0f, 1e-5f) << scale << Text(fromRows);
            EXPECT_NEAR(fromRows.GetRotation().GetLength(), 1.0f, 1e-5f) << scale << Text(fromRows);
            if (scale > 0.0f)
            {
                EXPECT_TRUE(fromRows.GetRotation().IsClose(turnRotation, 1e-5f) || fromRows.GetRotation().IsClose(-turnRotation, 1e-5f))
                    << scale << Text(fromRows);
                // The 3-by-3 form joins in only for positive scales, since it does not recover a
                // negative one.
                const Transform fromBlock = Transform::CreateFromMatrix3x3(block);
                EXPECT_NEAR(fromBlock.GetUniformScale() / scale, 1.0f, 1e-5f) << scale << Text(fromBlock);
                EXPECT_NEAR(fromBlock.GetRotation().GetLength(), 1.0f, 1e-5f) << scale << Text(fromBlock);
            }
        }
    }

    TEST(Transform, LookAtPointsTheChosenAxisAtTheTarget)
    {
        struct Case
        {
            Constants::Axis axis;
            Vector3 localForward;
        };
        // The last row passes a value that matches none of the six axes above it and is treated
        // like PositiveY.
        const Case cases[] = {
            { Constants::Axis::PositiveX, Vector3(1.0f, 0.0f, 0.0f) },  { Constants::Axis::NegativeX, Vector3(-1.0f, 0.0f, 0.0f) },
            { Constants::Axis::PositiveY, Vector3(0.0f, 1.0f, 0.0f) },  { Constants::Axis::NegativeY, Vector3(0.0f, -1.0f, 0.0f) },
            { Constants::Axis::PositiveZ, Vector3(0.0f, 0.0f, 1.0f) },  { Constants::Axis::NegativeZ, Vector3(0.0f, 0.0f, -1.0f) },
            { static_cast<Constants::Axis>(7), Vector3(0.0f, 1.0f, 0.0f) },
        };
        const Vector3 from(1.0f, 2.0f, 3.0f);
        const Vector3 to(-3.0f, 4.0f, 0.0f);
        for (const Case& c : cases)
        {
            const Transform t = Transform::CreateLookAt(from, to, c.axis);
            // The direction is (-4, 2, -3) / sqrt(29), about (-0.743, 0.371, -0.557).
            EXPECT_TRUE(t.TransformVector(c.localForward).IsClose((to - from).GetNormalized(), 1e-5f)) << static_cast<int>(c.axis);
            EXPECT_NEAR(t.GetRotation().GetLength(), 1.0f, 1e-5f);
            EXPECT_EQ(t.GetTranslation(), from);
            EXPECT_EQ(t.GetUniformScale(), 1.0f);
        }

        const Transform alongY = Transform::CreateLookAt(Vector3::CreateZero(), Vector3(0.0f, 1.0f, 0.0f), Constants::Axis::PositiveY);
        EXPECT_TRUE(alongY.IsClose(Transform::CreateIdentity(), 1e-6f)) << Text(alongY);

        // Straight up Z takes the substitute up vector and still yields a proper rotation.
        const Transform up = Transform::CreateLookAt(Vector3::CreateZero(), Vector3(0.0f, 0.0f, 5.0f), Constants::Axis::PositiveY);
        // The image of Z is checked as well, because it shows which roll the substitute gives: Y
        // goes to Z, Z to -X, and so X to -Y.
        EXPECT_TRUE(up.TransformVector(Vector3(0.0f, 1.0f, 0.0f)).IsClose(Vector3(0.0f, 0.0f, 1.0f), 1e-6f));
        EXPECT_TRUE(up.TransformVector(Vector3(0.0f, 0.0f, 1.0f)).IsClose(Vector3(-1.0f, 0.0f, 0.0f), 1e-6f));
        EXPECT_NEAR(up.GetRotation().GetLength(), 1.0f, 1e-6f);
    }

    // A target far away (its squared distance beyond the float range) or just past the coincidence limit still
    // has a direction to look in.
    TEST(Transform, LookAtAFarOrANearTargetStillPointsAtIt)
    {
        // The squares of 1e20 and 2e30 overflow, and the third target is only 5e-6 away. The last
        // is both far and straight down, so it meets the vertical case too.
        const Vector3 targets[] = { Vector3(1e20f, 0.0f, 0.0f), Vector3(-2e30f, 2e30f, 0.0f), Vector3(0.0f, 3e-6f, 4e-6f),
            Vector3(0.0f, 0.0f, -1e25f) };
        for (const Vector3& to : targets)
        {
            const Transform t = Transform::CreateLookAt(Vector3::CreateZero(), to, Constants::Axis::PositiveY);
            // Dividing by the largest component first keeps the squares in range: (-2e30, 2e30, 0)
            // becomes (-1, 1, 0) and then about (-0.707, 0.707, 0).
            const Vector3 direction = (to / std::max({ std::fabs(to.GetX()), std::fabs(to.GetY()), std::fabs(to.GetZ()) })).GetNormalized();
            EXPECT_TRUE(t.IsFinite()) << Text(t);
            EXPECT_NEAR(t.GetRotation().GetLength(), 1.0f, 1e-5f) << Text(t);
            EXPECT_TRUE(t.TransformVector(Vector3(0.0f, 1.0f, 0.0f)).IsClose(direction, 1e-5f)) << Text(t);
        }
    }

    TEST(Transform, LookAtBetweenEqualPointsReportsAndGivesTheIdentity)
    {
        // The recorder has to exist before the call to catch its message.
        VqTest::RecordingTrace trace;
        // The result is the full identity, with translation zero and not the starting position (2,
        // 2, 2).
        EXPECT_EQ(Transform::CreateLookAt(Vector3(2.0f), Vector3(2.0f), Constants::Axis::NegativeZ), Transform::CreateIdentity());
        // ASSERT ends the test here if nothing was recorded, as the next check reads element 0.
        ASSERT_EQ(trace.Errors().size(), 1u);
        EXPECT_EQ(trace.Errors()[0], "Transform: Can't create look-at matrix when 'to' and 'from' positions are equal.");
    }
} // namespace
