/*
 * Exercises the 3x4 affine matrix through GoogleTest: storage layout, transforms, inverses, scale,
 * orthogonality, Euler angles and look-at construction. The tests share no state; two helpers
 * supply a failure-message formatter and a common rotation-plus-translation matrix. Exact
 * comparisons are used where values are copied or representable without rounding, and tolerances
 * where trigonometry or a different order of operations lets the last bits differ. Tests that
 * provoke asserts, warnings or errors first create a recording trace and afterwards count what it
 * caught.
 */
#include "Common/RecordingTrace.h"

#include <VqCore/Math/MathReflection.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Quaternion.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using namespace VQ;

    // The leading newline puts the matrix on its own line after GoogleTest's failure text.
    VQStd::string Text(const Matrix3x4& m)
    {
        return "\n" + Matrix3x4ToString(m);
    }

    // The product applies the X rotation first and the Z rotation second. The block is a pure
    // rotation, which the fast inverse and scale tests rely on, and the translation is made of
    // whole numbers that a float stores exactly.
    Matrix3x4 RotationAndTranslation()
    {
        return Matrix3x4::CreateFromQuaternionAndTranslation(
            Quaternion::CreateRotationZ(0.6f) * Quaternion::CreateRotationX(-1.1f), Vector3(4.0f, -5.0f, 6.0f));
    }

    TEST(Matrix3x4, LayoutFlatFormAndTruncationOfA4x4Matrix)
    {
        float flat[12];
        for (int i = 0; i < 12; ++i)
        {
            // Distinct values make a swapped row and column visible. Element (1, 2) must come from
            // flat[2 * 3 + 1] = flat[7], which is 8.
            flat[i] = static_cast<float>(i + 1);
        }
        const Matrix3x4 m = Matrix3x4::CreateFromColumnMajorFloat12(flat);
        for (int row = 0; row < 3; ++row)
        {
            for (int col = 0; col < 4; ++col)
            {
                EXPECT_EQ(m.GetElement(row, col), flat[col * 3 + row]) << row << "," << col;
            }
        }
        EXPECT_EQ(m.GetTranslation(), Vector3(10.0f, 11.0f, 12.0f));
        EXPECT_EQ(m.GetRow(1), Vector4(2.0f, 5.0f, 8.0f, 11.0f));
        EXPECT_EQ(m.GetRowAsVector3(1), Vector3(2.0f, 5.0f, 8.0f));
        float stored[12] = {};
        m.StoreToColumnMajorFloat12(stored);
        for (int i = 0; i < 12; ++i)
        {
            EXPECT_EQ(stored[i], flat[i]);
        }

        Vector3 x, y, z, t;
        m.GetBasisAndTranslation(&x, &y, &z, &t);
        EXPECT_EQ(Matrix3x4::CreateFromColumns(x, y, z, t), m);

        // Row 3 is filled with 7 so that it would show up if it leaked into the result; the
        // conversion has to drop it and keep rows 0 to 2 unchanged.
        const Matrix4x4 m4 = Matrix4x4::CreateFromRows(m.GetRow(0), m.GetRow(1), m.GetRow(2), Vector4(7.0f));
        EXPECT_EQ(Matrix3x4::UnsafeCreateFromMatrix4x4(m4), m);
        // The fill value reaches the translation column as well as the 3x3 block.
        EXPECT_EQ(Matrix3x4::CreateFromValue(3.0f).GetTranslation(), Vector3(3.0f));
    }

    TEST(Matrix3x4, IndicesOutsideTheMatrixAreReportedAndTouchNothing)
    {
        // Has to exist before the bad accesses below, since the final count relies on it having
        // recorded them.
        VqTest::RecordingTrace trace;
        Matrix3x4 m = RotationAndTranslation();
        const Matrix3x4 before = m;
        // Row 3 and column 4 are the first indices past the end, and -1 further down covers the
        // other side. Bad reads yield zero, bad writes leave the matrix as it was, and the four
        // calls add up to four asserts.
        EXPECT_EQ(m.GetElement(3, 0), 0.0f);
        EXPECT_EQ(m.GetColumn(4), Vector3::CreateZero());
        m.SetElement(0, 4, 1.0f);
        m.SetRow(-1, Vector4(9.0f));
        EXPECT_EQ(m, before);
        EXPECT_EQ(trace.Asserts().size(), 4u);
    }

    TEST(Matrix3x4, PointsTakeTheTranslationAndDirectionsDoNot)
    {
        const Matrix3x4 a = RotationAndTranslation();
        // The uneven scale and second rotation make b fail to commute with a, so a product taken
        // in the wrong order would not pass the check below.
        const Matrix3x4 b = Matrix3x4::CreateFromMatrix3x3AndTranslation(
            Matrix3x3::CreateScale(Vector3(2.0f, 0.5f, 3.0f)) * Matrix3x3::CreateRotationY(0.4f), Vector3(-1.0f, 2.0f, 0.5f));
        const Vector3 p(1.5f, -2.0f, 0.25f);
        // Multiplying the matrices first or applying them one after the other rounds differently,
        // hence a tolerance instead of equality.
        EXPECT_TRUE(((a * b) * p).IsClose(a * (b * p), 1e-5f)) << Text(a * b);
        EXPECT_TRUE((a * p).IsClose(a.Multiply3x3(p) + a.GetTranslation(), 1e-6f));

        // The w component weights the translation: 1 adds it in full, 0 leaves only the 3x3 part.
        // The input w is passed through unchanged, as the 2.5 case confirms with a value that is
        // neither.
        const Vector4 asPoint = a * Vector4::CreateFromVector3AndFloat(p, 1.0f);
        const Vector4 asDirection = a * Vector4::CreateFromVector3AndFloat(p, 0.0f);
        EXPECT_TRUE(Vector3(asPoint.GetSimdValue()).IsClose(a * p, 1e-6f));
        EXPECT_EQ(asPoint.GetW(), 1.0f);
        EXPECT_TRUE(Vector3(asDirection.GetSimdValue()).IsClose(a.Multiply3x3(p), 1e-6f));
        EXPECT_EQ((a * Vector4(1.0f, 2.0f, 3.0f, 2.5f)).GetW(), 2.5f);

        const Quaternion q = Quaternion::CreateRotationY(0.8f);
        // Fixes the order inside the factory: rotate first, then translate. The reverse order
        // would rotate the vector (1, 2, 3) too.
        EXPECT_TRUE((Matrix3x4::CreateFromQuaternionAndTranslation(q, Vector3(1.0f, 2.0f, 3.0f)) * p)
                        .IsClose(q.TransformVector(p) + Vector3(1.0f, 2.0f, 3.0f), 1e-5f));
        EXPECT_TRUE((Matrix3x4::CreateTranslation(Vector3(1.0f, 2.0f, 3.0f)) * p).IsClose(p + Vector3(1.0f, 2.0f, 3.0f), 1e-6f));
    }

    TEST(Matrix3x4, TransposeDropsTheTranslationAndTranspose3x3KeepsIt)
    {
        const Matrix3x4 m = RotationAndTranslation();
        // A full transpose would move the translation into a fourth row, which a 3x4 matrix does
        // not have, so the new translation column is zero. The 3x3 variant swaps only the block
        // and leaves that column alone.
        const Matrix3x4 full = m.GetTranspose();
        const Matrix3x4 block = m.GetTranspose3x3();
        EXPECT_EQ(full.GetTranslation(), Vector3::CreateZero());
        EXPECT_EQ(block.GetTranslation(), m.GetTranslation());
        for (int row = 0; row < 3; ++row)
        {
            for (int col = 0; col < 3; ++col)
            {
                EXPECT_EQ(full.GetElement(row, col), m.GetElement(col, row));
                EXPECT_EQ(block.GetElement(row, col), m.GetElement(col, row));
            }
        }
    }

    TEST(Matrix3x4, FullAndFastInverses)
    {
        const Matrix3x4 scaled = Matrix3x4::CreateFromMatrix3x3AndTranslation(
            Matrix3x3::CreateDiagonal(Vector3(2.0f, 4.0f, 8.0f)), Vector3(1.0f, 2.0f, 3.0f));
        // The inverse translation is the negated original taken through the inverse block: -1/2 =
        // -0.5, -2/4 = -0.5 and -3/8 = -0.375.
        const Matrix3x4 inverse = scaled.GetInverseFull();
        EXPECT_TRUE(inverse.IsClose(
            Matrix3x4::CreateFromMatrix3x3AndTranslation(Matrix3x3::CreateDiagonal(Vector3(0.5f, 0.25f, 0.125f)), Vector3(-0.5f, -0.5f, -0.375f)),
            1e-6f))
            << Text(inverse);

        // The fast and full inverses are compared on a rigid matrix only. The scaled matrix above
        // is left to the full inverse, because the transpose of a block equals its inverse only
        // when the block is orthonormal.
        const Matrix3x4 rigid = RotationAndTranslation();
        EXPECT_TRUE((rigid * rigid.GetInverseFast()).IsClose(Matrix3x4::CreateIdentity(), 1e-5f)) << Text(rigid * rigid.GetInverseFast());
        EXPECT_TRUE(rigid.GetInverseFast().IsClose(rigid.GetInverseFull(), 1e-5f));
        EXPECT_EQ(Matrix3x4::CreateIdentity().GetInverseFull(), Matrix3x4::CreateIdentity());
        EXPECT_EQ(Matrix3x4::CreateIdentity().GetInverseFast(), Matrix3x4::CreateIdentity());

        // The in-place forms must match the returning forms bit for bit, so no tolerance is given.
        // The matrix is reset to rigid before the second call, otherwise it would invert an
        // inverse.
        Matrix3x4 inPlace = rigid;
        inPlace.InvertFull();
        EXPECT_EQ(inPlace, rigid.GetInverseFull());
        inPlace = rigid;
        inPlace.InvertFast();
        EXPECT_EQ(inPlace, rigid.GetInverseFast());
    }

    TEST(Matrix3x4, ADeterminantAtTheEpsilonInvertsAsThePureTranslation)
    {
        VqTest::RecordingTrace trace;
        const Matrix3x4 singular = Matrix3x4::CreateFromMatrix3x3AndTranslation(
            Matrix3x3::CreateDiagonal(Vector3(Constants::FloatEpsilon, 1.0f, 1.0f)), Vector3(1.0f, 2.0f, 3.0f));
        // Guards the premise: epsilon * 1 * 1 has to come out as exactly epsilon, or the test
        // would no longer sit on the boundary.
        ASSERT_EQ(singular.GetDeterminant3x3(), Constants::FloatEpsilon);
        // At the boundary the block is replaced by the identity and the translation is simply
        // negated. The call also leaves one warning, and its count is asserted first so that
        // indexing element 0 is valid.
        EXPECT_EQ(singular.GetInverseFull(), Matrix3x4::CreateTranslation(Vector3(-1.0f, -2.0f, -3.0f)));
        ASSERT_EQ(trace.Warnings().size(), 1u);
        EXPECT_EQ(trace.Warnings()[0], "Matrix3x4: GetInverseFull could not calculate inverse as determinant was zero");

        // Twice epsilon is past the threshold, so the true reciprocal is returned and the warning
        // count stays at 1.
        const Matrix3x4 justAbove = Matrix3x4::CreateDiagonal(Vector3(2.0f * Constants::FloatEpsilon, 1.0f, 1.0f));
        EXPECT_FLOAT_EQ(justAbove.GetInverseFull().GetElement(0, 0), 1.0f / (2.0f * Constants::FloatEpsilon));
        EXPECT_EQ(trace.Warnings().size(), 1u);
    }

    TEST(Matrix3x4, ScaleCarriesTheSignOfTheDeterminant)
    {
        // The column lengths are (1, 1, 1) and the determinant is -1. Lengths cannot tell which
        // axis was mirrored, so the sign goes onto all three components.
        EXPECT_EQ(Matrix3x4::CreateDiagonal(Vector3(-1.0f, 1.0f, 1.0f)).RetrieveScale(), Vector3(-1.0f));
        // A zero determinant with its sign bit set counts as negative.
        const Matrix3x4 negativeZero = Matrix3x4::CreateFromRows(
            Vector4(-0.0f, 0.0f, 0.0f, 0.0f), Vector4(-0.0f, 2.0f, 0.0f, 0.0f), Vector4(-0.0f, 0.0f, 3.0f, 0.0f));
        // Whether a zero product sum ends up as -0 or +0 depends on the signs of its terms, so the
        // test first makes sure that these rows really give -0.
        ASSERT_TRUE(std::signbit(negativeZero.GetDeterminant3x3()));
        EXPECT_EQ(negativeZero.RetrieveScale(), Vector3(0.0f, -2.0f, -3.0f));
        // The same lengths 0, 2 and 3 with a determinant of positive zero keep their positive
        // sign.
        EXPECT_EQ(Matrix3x4::CreateDiagonal(Vector3(0.0f, 2.0f, 3.0f)).RetrieveScale(), Vector3(0.0f, 2.0f, 3.0f));

        const Matrix3x4 rigid = RotationAndTranslation();
        // The scale multiplies the block's columns and not the translation. The columns of a
        // rotation have length 1, so the retrieved lengths are the factors 2, 3 and 4.
        Matrix3x4 scaled = rigid.GetMultipliedByScale(Vector3(2.0f, 3.0f, 4.0f));
        EXPECT_EQ(scaled.GetTranslation(), rigid.GetTranslation());
        EXPECT_TRUE(scaled.RetrieveScale().IsClose(Vector3(2.0f, 3.0f, 4.0f), 1e-5f));
        // Extraction also divides the scale out of the matrix, so it must follow the plain
        // retrieval; what remains is the rigid matrix again.
        EXPECT_TRUE(scaled.ExtractScale().IsClose(Vector3(2.0f, 3.0f, 4.0f), 1e-5f));
        EXPECT_TRUE(scaled.IsClose(rigid, 1e-5f)) << Text(scaled);
        EXPECT_EQ(scaled.GetTranslation(), rigid.GetTranslation());
    }

    TEST(Matrix3x4, OrthogonalityIsInclusiveOnLengthsAndStrictOnDotProducts)
    {
        struct Case
        {
            float tolerance;
            Vector3 row0;
            Vector3 row1;
            bool orthogonal;
        };
        // In the dot product cases row 1 has a squared length of 1.0625. Its excess of 0.0625 is
        // well inside both tolerances, so the dot product alone decides the outcome.
        const Case cases[] = {
            // |row0|^2 - 1 = 0.5625 exactly, at the tolerance: passes.
            { 0.5625f, Vector3(1.25f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), true },
            { 0.5f, Vector3(1.25f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), false },
            // row0 . row1 = 0.25 exactly, at the tolerance: fails.
            { 0.25f, Vector3(1.0f, 0.0f, 0.0f), Vector3(0.25f, 1.0f, 0.0f), false },
            { 0.2501f, Vector3(1.0f, 0.0f, 0.0f), Vector3(0.25f, 1.0f, 0.0f), true },
        };
        for (const Case& c : cases)
        {
            // The fourth column holds 7, 8 and 9, which would break every case expected to pass if
            // the translation took part in the check.
            const Matrix3x4 m = Matrix3x4::CreateFromRows(
                Vector4::CreateFromVector3AndFloat(c.row0, 7.0f), Vector4::CreateFromVector3AndFloat(c.row1, 8.0f), Vector4(0.0f, 0.0f, 1.0f, 9.0f));
            EXPECT_EQ(m.IsOrthogonal(c.tolerance), c.orthogonal) << c.tolerance << Text(m);
        }
        EXPECT_TRUE(Matrix3x4::CreateIdentity().IsOrthogonal());
    }

    TEST(Matrix3x4, OrthogonalizationKeepsTheTranslation)
    {
        const Matrix3x4 m = Matrix3x4::CreateFromRows(
            Vector4(1.0f, 0.2f, 0.1f, 5.0f), Vector4(0.1f, 2.0f, -0.3f, 6.0f), Vector4(0.2f, 0.1f, 3.0f, 7.0f));
        const Matrix3x4 o = m.GetOrthogonalized();
        EXPECT_TRUE(o.IsOrthogonal(1e-5f)) << Text(o);
        EXPECT_EQ(o.GetTranslation(), m.GetTranslation());

        // Rows 1 and 2 are parallel, (2, 2, 0) being twice (1, 1, 0), so their cross product is
        // zero. The whole block then comes out as zeros, row 0 included, rather than as NaN, and
        // the translation 4, 5, 6 survives.
        const Matrix3x4 parallel = Matrix3x4::CreateFromRows(
            Vector4(1.0f, 2.0f, 3.0f, 4.0f), Vector4(1.0f, 1.0f, 0.0f, 5.0f), Vector4(2.0f, 2.0f, 0.0f, 6.0f)).GetOrthogonalized();
        EXPECT_EQ(parallel, Matrix3x4::CreateFromRows(Vector4(0.0f, 0.0f, 0.0f, 4.0f), Vector4(0.0f, 0.0f, 0.0f, 5.0f), Vector4(0.0f, 0.0f, 0.0f, 6.0f)))
            << Text(parallel);
    }

    TEST(Matrix3x4, ClosenessIsInclusiveAndCoversTheTranslation)
    {
        const Matrix3x4 a = RotationAndTranslation();
        Matrix3x4 b = a;
        // Moves y from -5 to -4.5, a difference of exactly 0.5. A tolerance of 0.5 accepts it and
        // 0.4999 does not, with the translation as the only part that differs.
        b.SetTranslation(a.GetTranslation() + Vector3(0.0f, 0.5f, 0.0f));
        EXPECT_TRUE(a.IsClose(b, 0.5f));
        EXPECT_FALSE(a.IsClose(b, 0.4999f));
        EXPECT_NE(a, b);
        // Element (2, 3) is the z translation, so the finiteness check has to look beyond the 3x3
        // block.
        b.SetElement(2, 3, std::numeric_limits<float>::infinity());
        EXPECT_FALSE(b.IsFinite());
        EXPECT_TRUE(a.IsFinite());
    }

    TEST(Matrix3x4, EulerAnglesRoundTripIntoZeroToTwoPi)
    {
        // Starts with a translation to show that setting Euler angles rewrites the whole matrix
        // and clears it.
        Matrix3x4 m = Matrix3x4::CreateTranslation(Vector3(1.0f, 2.0f, 3.0f));
        m.SetFromEulerRadians(Vector3(0.3f, -0.2f, 1.1f));
        EXPECT_EQ(m.GetTranslation(), Vector3::CreateZero());
        // The angles compose as X * Y * Z, so a vector is turned about Z first and about X last.
        const Matrix3x4 composed = Matrix3x4::CreateRotationX(0.3f) * Matrix3x4::CreateRotationY(-0.2f) * Matrix3x4::CreateRotationZ(1.1f);
        EXPECT_TRUE(m.IsClose(composed, 1e-5f)) << Text(m) << Text(composed);
        EXPECT_TRUE(m.GetEulerRadians().IsClose(Vector3(0.3f, Constants::TwoPi - 0.2f, 1.1f), 1e-4f));

        // Every angle lands in [0, 2 pi), also past a full turn.
        m.SetFromEulerRadians(Vector3(-2.5f, 1.0f, 3.0f));
        // The triples (x, y, z) and (x + pi, pi - y, z + pi) describe the same rotation. With y =
        // 1.0, below a quarter turn, the original triple is the one expected back, with -2.5
        // wrapped to about 3.783.
        const Vector3 angles = m.GetEulerRadians();
        EXPECT_TRUE(angles.IsClose(Vector3(Constants::TwoPi - 2.5f, 1.0f, 3.0f), 1e-4f));
        Matrix3x4 again;
        again.SetFromEulerRadians(angles);
        EXPECT_TRUE(again.IsClose(m, 1e-4f));
    }

    TEST(Matrix3x4, RotationsByAngleAndByQuaternionAgree)
    {
        const float angle = 0.7f;
        EXPECT_TRUE(Matrix3x4::CreateRotationX(angle).IsClose(Matrix3x4::CreateFromQuaternion(Quaternion::CreateRotationX(angle)), 1e-5f));
        EXPECT_TRUE(Matrix3x4::CreateRotationY(angle).IsClose(Matrix3x4::CreateFromQuaternion(Quaternion::CreateRotationY(angle)), 1e-5f));
        EXPECT_TRUE(Matrix3x4::CreateRotationZ(angle).IsClose(Matrix3x4::CreateFromQuaternion(Quaternion::CreateRotationZ(angle)), 1e-5f));

        Matrix3x4 m = Matrix3x4::CreateTranslation(Vector3(1.0f, 2.0f, 3.0f));
        // Replaces only the 3x3 block, unlike the Euler setter, so the translation must stay. A
        // positive angle turns +X towards +Y: at 0.7 the result is about (0.765, 0.644, 0).
        m.SetRotationPartFromQuaternion(Quaternion::CreateRotationZ(angle));
        EXPECT_EQ(m.GetTranslation(), Vector3(1.0f, 2.0f, 3.0f));
        EXPECT_TRUE(m.Multiply3x3(Vector3(1.0f, 0.0f, 0.0f)).IsClose(Vector3(std::cos(angle), std::sin(angle), 0.0f), 1e-5f));
    }

    TEST(Matrix3x4, LookAtPointsTheChosenAxisAtTheTarget)
    {
        struct Case
        {
            Constants::Axis axis;
            int column;
            float sign;
        };
        // Each axis maps to the column that should lie along the view direction and the sign that
        // makes it point there. The value 7, cast in place of a named axis, is expected to act
        // like PositiveY.
        const Case cases[] = {
            { Constants::Axis::PositiveX, 0, 1.0f }, { Constants::Axis::NegativeX, 0, -1.0f },
            { Constants::Axis::PositiveY, 1, 1.0f }, { Constants::Axis::NegativeY, 1, -1.0f },
            { Constants::Axis::PositiveZ, 2, 1.0f }, { Constants::Axis::NegativeZ, 2, -1.0f },
            { static_cast<Constants::Axis>(7), 1, 1.0f },
        };
        const Vector3 from(1.0f, 2.0f, 3.0f);
        const Vector3 to(4.0f, -2.0f, 5.0f);
        const Vector3 forward = (to - from).GetNormalized();
        for (const Case& c : cases)
        {
            const Matrix3x4 m = Matrix3x4::CreateLookAt(from, to, c.axis);
            EXPECT_TRUE((m.GetColumn(c.column) * c.sign).IsClose(forward, 1e-6f)) << static_cast<int>(c.axis) << Text(m);
            EXPECT_TRUE(m.IsOrthogonal());
            // Orthogonality alone would also accept a mirrored basis; a determinant of +1 rules
            // that out, for the negative axes too.
            EXPECT_NEAR(m.GetDeterminant3x3(), 1.0f, 1e-5f);
            EXPECT_EQ(m.GetTranslation(), from);
        }

        // Straight up +Z: the up vector switches to (-f.z, 0, f.x).
        const Matrix3x4 up = Matrix3x4::CreateLookAt(Vector3::CreateZero(), Vector3(0.0f, 0.0f, 5.0f), Constants::Axis::PositiveY);
        // With f = (0, 0, 1) the replacement up vector is (-1, 0, 0). Then x = f cross up = (0,
        // -1, 0), y = f, and z = x cross f = (-1, 0, 0).
        EXPECT_TRUE(up.IsClose(Matrix3x4::CreateFromColumns(
                                   Vector3(0.0f, -1.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f), Vector3(-1.0f, 0.0f, 0.0f), Vector3::CreateZero()),
                               1e-6f))
            << Text(up);
    }

    TEST(Matrix3x4, LookAtBetweenEqualPointsReportsAndGivesTheIdentity)
    {
        VqTest::RecordingTrace trace;
        // Equal points leave no direction to normalize. The result is the plain identity, so the
        // position (1, 1, 1) is not carried over as translation, and one error is reported.
        EXPECT_EQ(Matrix3x4::CreateLookAt(Vector3(1.0f), Vector3(1.0f), Constants::Axis::PositiveZ), Matrix3x4::CreateIdentity());
        ASSERT_EQ(trace.Errors().size(), 1u);
        EXPECT_EQ(trace.Errors()[0], "Matrix3x4: Can't create look-at matrix when 'to' and 'from' positions are equal.");
    }
} // namespace
