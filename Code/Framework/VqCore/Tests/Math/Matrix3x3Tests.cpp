/*
 * Tests the 3x3 matrix from element access up to decomposition. Most checks compare two
 * independent routes to one result, such as a product against applying its factors in turn, or a
 * rotation matrix against the matching quaternion. Exact equality is used where no rounding can
 * occur or where two forms must agree bit for bit; elsewhere a tolerance is given. Degenerate
 * input is covered too, since several operations answer it with non-finite values or a fixed
 * fallback instead of an error.
 */
#include "Common/RecordingTrace.h"

#include <VqCore/Math/MathReflection.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Transform.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using namespace VQ;

    // The leading newline puts the matrix on lines of its own below the gtest failure message.
    VQStd::string Text(const Matrix3x3& m)
    {
        VQStd::string text;
        VQStd::to_string(text, m);
        return "\n" + text;
    }

    // A general invertible matrix with determinant -3.
    Matrix3x3 General()
    {
        return Matrix3x3::CreateFromRows(Vector3(1.0f, 2.0f, 3.0f), Vector3(4.0f, 5.0f, 6.0f), Vector3(7.0f, 8.0f, 10.0f));
    }

    TEST(Matrix3x3, RowsColumnsAndTheColumnMajorFlatForm)
    {
        const float flat[9] = { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f };
        const Matrix3x3 m = Matrix3x3::CreateFromColumnMajorFloat9(flat);
        for (int row = 0; row < 3; ++row)
        {
            for (int col = 0; col < 3; ++col)
            {
                // Column-major: element (0, 1) is flat[3], which is 4, while flat[1], which is 2,
                // is element (1, 0).
                EXPECT_EQ(m.GetElement(row, col), flat[col * 3 + row]) << row << "," << col;
            }
        }
        EXPECT_EQ(m.GetColumn(1), Vector3(4.0f, 5.0f, 6.0f));
        EXPECT_EQ(m.GetRow(1), Vector3(2.0f, 5.0f, 8.0f));
        EXPECT_EQ(m.GetBasisZ(), Vector3(7.0f, 8.0f, 9.0f));
        EXPECT_EQ(m.GetDiagonal(), Vector3(1.0f, 5.0f, 9.0f));
        EXPECT_EQ(Matrix3x3::CreateFromColumns(m.GetColumn(0), m.GetColumn(1), m.GetColumn(2)), m);

        float stored[9] = {};
        m.StoreToColumnMajorFloat9(stored);
        for (int i = 0; i < 9; ++i)
        {
            EXPECT_EQ(stored[i], flat[i]);
        }

        Vector3 c0, c1, c2;
        m.GetBasis(&c0, &c1, &c2);
        Matrix3x3 rebuilt = Matrix3x3::CreateZero();
        rebuilt.SetRows(m.GetRow(0), m.GetRow(1), m.GetRow(2));
        EXPECT_EQ(rebuilt, m);
        // Handing the columns back in reverse order shows that SetBasis writes columns in argument
        // order: the old column 2 becomes column 0.
        rebuilt.SetBasis(c2, c1, c0);
        EXPECT_EQ(rebuilt.GetColumn(0), m.GetColumn(2));
        rebuilt.SetElement(2, 0, 42.0f);
        EXPECT_EQ(rebuilt.GetRow(2).GetX(), 42.0f);
    }

    TEST(Matrix3x3, IndicesOutsideTheMatrixAreReportedAndTouchNothing)
    {
        // The trace has to exist before the first bad call, as it records the asserts counted at
        // the end.
        VqTest::RecordingTrace trace;
        Matrix3x3 m = General();
        const Matrix3x3 before = m;
        // Reads outside the matrix fall back to zero, a number or a vector; writes outside are
        // dropped.
        EXPECT_EQ(m.GetElement(3, 0), 0.0f);
        EXPECT_EQ(m.GetRow(-1), Vector3::CreateZero());
        m.SetElement(0, 3, 1.0f);
        m.SetRow(3, Vector3(9.0f));
        m.SetColumn(-1, Vector3(9.0f));
        EXPECT_EQ(m, before);
        // One assert for each bad call: two reads and three writes.
        EXPECT_EQ(trace.Asserts().size(), 5u);
    }

    TEST(Matrix3x3, ProductsAgreeWithApplyingTheFactorsInTurn)
    {
        const Matrix3x3 a = General();
        const Matrix3x3 b = Matrix3x3::CreateRotationZ(0.7f) * Matrix3x3::CreateScale(Vector3(2.0f, 3.0f, 4.0f));
        const Vector3 v(0.5f, -1.5f, 2.0f);
        // The product applies its right factor first, so a * b on v means b, then a.
        EXPECT_TRUE(((a * b) * v).IsClose(a * (b * v), 1e-5f));
        // Row i of M times v.
        EXPECT_EQ(a * Vector3(1.0f, 0.0f, 0.0f), Vector3(1.0f, 4.0f, 7.0f));
        // Multiplies by the transpose of the left operand without the caller having to build it.
        EXPECT_TRUE(a.TransposedMultiply(b).IsClose(a.GetTranspose() * b, 1e-5f));
        EXPECT_TRUE(((a + b) - b).IsClose(a, 1e-5f));
        // Small whole numbers add and subtract without rounding, so this one can be exact; the
        // line before mixes in a rotation and cannot.
        EXPECT_EQ((a + a) - a, a);
        EXPECT_EQ((a * 2.0f).GetElement(2, 2), 20.0f);

        const Vector3 axis(1.0f, -2.0f, 3.0f);
        EXPECT_TRUE((Matrix3x3::CreateCrossProduct(axis) * v).IsClose(axis.Cross(v), 1e-6f));
    }

    TEST(Matrix3x3, DivisionIsATrueDivisionAndNegationKeepsPositiveZero)
    {
        // 5 / 3 and 5 * (1 / 3) round to different floats.
        ASSERT_NE(5.0f / 3.0f, 5.0f * (1.0f / 3.0f));
        // Every element is 5, so any of them shows whether the division goes through a reciprocal.
        const Matrix3x3 m = Matrix3x3::CreateFromValue(5.0f) / 3.0f;
        EXPECT_EQ(m.GetElement(1, 2), 5.0f / 3.0f);

        const Matrix3x3 negated = -Matrix3x3::CreateIdentity();
        EXPECT_EQ(negated.GetElement(0, 0), -1.0f);
        // -0.0f compares equal to 0.0f, so only the sign bit can tell them apart.
        EXPECT_FALSE(std::signbit(negated.GetElement(0, 1)));
    }

    TEST(Matrix3x3, DeterminantAdjugateAndInverses)
    {
        const Matrix3x3 a = General();
        // Along row 0: 1 * (50 - 48) - 2 * (40 - 42) + 3 * (32 - 35) = 2 + 4 - 9 = -3.
        EXPECT_FLOAT_EQ(a.GetDeterminant(), -3.0f);
        // A matrix times its adjugate is its determinant times the identity, hence -3 on the
        // diagonal.
        EXPECT_TRUE((a * a.GetAdjugate()).IsClose(Matrix3x3::CreateIdentity() * -3.0f, 1e-4f)) << Text(a * a.GetAdjugate());
        EXPECT_TRUE((a * a.GetInverseFull()).IsClose(Matrix3x3::CreateIdentity(), 1e-5f)) << Text(a * a.GetInverseFull());
        Matrix3x3 inverted = a;
        inverted.InvertFull();
        EXPECT_EQ(inverted, a.GetInverseFull());

        const Matrix3x3 rotation = Matrix3x3::CreateRotationY(1.2f) * Matrix3x3::CreateRotationX(-0.4f);
        // The fast inverse is just the transpose, which is an inverse only for orthonormal
        // matrices like this product of two rotations.
        EXPECT_EQ(rotation.GetInverseFast(), rotation.GetTranspose());
        EXPECT_TRUE((rotation * rotation.GetInverseFast()).IsClose(Matrix3x3::CreateIdentity(), 1e-5f));

        // Singular input is not tested: the division yields non-finite elements.
        EXPECT_FALSE(Matrix3x3::CreateFromValue(1.0f).GetInverseFull().IsFinite());
    }

    TEST(Matrix3x3, RotationsAgreeWithTheQuaternionRotation)
    {
        struct Case
        {
            Matrix3x3 matrix;
            Quaternion rotation;
        };
        const float angle = 0.9f;
        // The last case mixes all three axes. Its squares 0.04 + 0.16 + 0.25 + 0.55 add up to 1,
        // so it is a unit quaternion, as the conversion needs.
        const Case cases[] = {
            { Matrix3x3::CreateRotationX(angle), Quaternion::CreateRotationX(angle) },
            { Matrix3x3::CreateRotationY(angle), Quaternion::CreateRotationY(angle) },
            { Matrix3x3::CreateRotationZ(angle), Quaternion::CreateRotationZ(angle) },
            { Matrix3x3::CreateFromQuaternion(Quaternion(0.2f, -0.4f, 0.5f, 0.74161985f)), Quaternion(0.2f, -0.4f, 0.5f, 0.74161985f) },
        };
        const Vector3 v(0.3f, -1.0f, 2.0f);
        for (const Case& c : cases)
        {
            EXPECT_TRUE((c.matrix * v).IsClose(c.rotation.TransformVector(v), 1e-5f)) << Text(c.matrix);
            EXPECT_TRUE(c.matrix.IsOrthogonal());
        }
        // Right-handed: a quarter turn about X takes Y onto Z.
        EXPECT_TRUE((Matrix3x3::CreateRotationX(Constants::HalfPi) * Vector3(0.0f, 1.0f, 0.0f)).IsClose(Vector3(0.0f, 0.0f, 1.0f), 1e-6f));

        // The quaternion is used as given: one of length sqrt(2) does not give a rotation.
        EXPECT_FALSE(Matrix3x3::CreateFromQuaternion(Quaternion(0.0f, 0.0f, 1.0f, 1.0f)).IsOrthogonal());

        Matrix3x3 overwritten = General();
        // Nothing of the general matrix may survive, although only a rotation is being set.
        overwritten.SetRotationPartFromQuaternion(Quaternion::CreateIdentity());
        EXPECT_EQ(overwritten, Matrix3x3::CreateIdentity());
    }

    TEST(Matrix3x3, CreatedFromATransformAndFromTheBlockOfA4x4Matrix)
    {
        const Transform t(Vector3(5.0f, 6.0f, 7.0f), Quaternion::CreateRotationZ(0.5f), 3.0f);
        const Vector3 v(1.0f, 2.0f, 3.0f);
        // The transform has scale 3, so the matrix must carry it along with the rotation. The
        // translation cannot appear, as a 3x3 matrix maps the zero vector to itself.
        EXPECT_TRUE((Matrix3x3::CreateFromTransform(t) * v).IsClose(t.TransformVector(v), 1e-5f));

        Matrix4x4 m4 = Matrix4x4::CreateFromValue(9.0f);
        m4.SetRow(1, Vector4(1.0f, 2.0f, 3.0f, 4.0f));
        const Matrix3x3 block = Matrix3x3::CreateFromMatrix4x4(m4);
        // The fourth number of row 1 is dropped: the block is made of the first three rows and
        // columns.
        EXPECT_EQ(block.GetRow(1), Vector3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(block.GetRow(2), Vector3(9.0f));
    }

    TEST(Matrix3x3, ScaleIsTheColumnLengths)
    {
        const Matrix3x3 rotation = Matrix3x3::CreateRotationX(0.3f) * Matrix3x3::CreateRotationZ(1.1f);
        // The scale stands on the right of the rotation and so stretches columns; on the left it
        // would stretch rows, and the column lengths would no longer be 2, 3 and 0.5.
        Matrix3x3 m = rotation * Matrix3x3::CreateScale(Vector3(2.0f, 3.0f, 0.5f));
        EXPECT_TRUE(m.RetrieveScale().IsClose(Vector3(2.0f, 3.0f, 0.5f), 1e-5f));
        // RetrieveScale only reads, so ExtractScale finds the same lengths. It also divides them
        // out, which leaves the bare rotation checked next.
        EXPECT_TRUE(m.ExtractScale().IsClose(Vector3(2.0f, 3.0f, 0.5f), 1e-5f));
        EXPECT_TRUE(m.IsClose(rotation, 1e-5f)) << Text(m);
        // Puts the extracted scale back on the right-hand side, undoing ExtractScale.
        m.MultiplyByScale(Vector3(2.0f, 3.0f, 0.5f));
        EXPECT_TRUE(m.IsClose(rotation * Matrix3x3::CreateDiagonal(Vector3(2.0f, 3.0f, 0.5f)), 1e-5f));

        Matrix3x3 degenerate = Matrix3x3::CreateScale(Vector3(1.0f, 0.0f, 1.0f));
        // Column 1 has length 0, and dividing it by that length leaves elements that are not
        // finite.
        degenerate.ExtractScale();
        EXPECT_FALSE(degenerate.IsFinite());
    }

    TEST(Matrix3x3, PolarDecompositionReturnsTheRotationFactor)
    {
        const Matrix3x3 rotation = Matrix3x3::CreateRotationY(0.8f) * Matrix3x3::CreateRotationX(-0.3f);
        // Symmetric with positive determinant and positive leading minors, so it is positive
        // definite. The split of the product into rotation and stretch is then unique, and the
        // rotation must come back.
        const Matrix3x3 symmetric =
            Matrix3x3::CreateFromRows(Vector3(2.0f, 0.3f, 0.1f), Vector3(0.3f, 1.5f, -0.2f), Vector3(0.1f, -0.2f, 0.8f));
        const Matrix3x3 polar = (rotation * symmetric).GetPolarDecomposition();
        EXPECT_TRUE(polar.IsClose(rotation, 1e-4f)) << Text(polar);

        // A reflection comes out as a proper rotation with row 0 negated.
        const Matrix3x3 mirrored = Matrix3x3::CreateDiagonal(Vector3(2.0f, 3.0f, -1.0f)).GetPolarDecomposition();
        // The nearest orthogonal matrix is diag(1, 1, -1), a reflection with determinant -1;
        // negating row 0 gives diag(-1, 1, -1) with determinant 1.
        EXPECT_TRUE(mirrored.IsClose(Matrix3x3::CreateDiagonal(Vector3(-1.0f, 1.0f, -1.0f)), 1e-5f)) << Text(mirrored);

        // Near-singular (d^2 = 1e-18) and NaN input give the identity at once; 0.1 I iterates to it.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        EXPECT_EQ((Matrix3x3::CreateIdentity() * 0.001f).GetPolarDecomposition(), Matrix3x3::CreateIdentity());
        EXPECT_EQ(Matrix3x3::CreateFromValue(nan).GetPolarDecomposition(), Matrix3x3::CreateIdentity());
        EXPECT_TRUE((Matrix3x3::CreateIdentity() * 0.1f).GetPolarDecomposition().IsClose(Matrix3x3::CreateIdentity(), 1e-5f));

        // Badly conditioned input stops after the last step and is still orthonormalised.
        const Matrix3x3 hard =
            Matrix3x3::CreateFromRows(Vector3(100000.0f, 0.1f, 0.0f), Vector3(0.0f, 0.00316f, 0.2f), Vector3(0.3f, 0.0f, 0.00316f));
        const Matrix3x3 hardPolar = hard.GetPolarDecomposition();
        // No particular rotation is expected here, only a finite orthonormal result.
        EXPECT_TRUE(hardPolar.IsFinite());
        EXPECT_TRUE(hardPolar.IsOrthogonal(1e-4f)) << Text(hardPolar);
    }

    TEST(Matrix3x3, OrthogonalityTestsSquaredLengthsAgainstTheSquaredTolerance)
    {
        struct Case
        {
            Vector3 row0;
            Vector3 row1;
            bool orthogonal;
        };
        // Tolerance 0.1: squared lengths may miss 1 by 0.01, dot products by 0.1.
        const Case cases[] = {
            { Vector3(std::sqrt(1.009f), 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), true },
            { Vector3(std::sqrt(1.011f), 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), false },
            { Vector3(1.0f, 0.0f, 0.0f), Vector3(0.09f, std::sqrt(1.0f - 0.0081f), 0.0f), true },
            { Vector3(1.0f, 0.0f, 0.0f), Vector3(0.11f, std::sqrt(1.0f - 0.0121f), 0.0f), false },
            { Vector3(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), false },
        };
        for (const Case& c : cases)
        {
            // Row 2 is the unit Z axis, at right angles to both others, so the verdict rests on
            // rows 0 and 1 alone.
            const Matrix3x3 m = Matrix3x3::CreateFromRows(c.row0, c.row1, Vector3(0.0f, 0.0f, 1.0f));
            EXPECT_EQ(m.IsOrthogonal(0.1f), c.orthogonal) << Text(m);
        }
        EXPECT_TRUE(Matrix3x3::CreateIdentity().IsOrthogonal());
    }

    TEST(Matrix3x3, OrthogonalizationKeepsTheDirectionOfRowTwo)
    {
        const Matrix3x3 m = Matrix3x3::CreateFromRows(Vector3(1.0f, 0.2f, 0.1f), Vector3(0.1f, 2.0f, -0.3f), Vector3(0.2f, 0.1f, 3.0f));
        const Matrix3x3 o = m.GetOrthogonalized();
        EXPECT_TRUE(o.IsOrthogonal(1e-5f)) << Text(o);
        // A positive determinant rules out a mirrored basis, which the orthogonality test alone
        // would accept.
        EXPECT_GT(o.GetDeterminant(), 0.0f);
        // Row 2 is only normalised; the other two rows are the ones that move to become
        // perpendicular.
        EXPECT_TRUE(o.GetRow(2).IsClose(m.GetRow(2).GetNormalized(), 1e-6f));
        Matrix3x3 inPlace = m;
        inPlace.Orthogonalize();
        EXPECT_EQ(inPlace, o);

        // Parallel rows give a zero row 0, which zeroes the other two as well.
        const Matrix3x3 parallel =
            Matrix3x3::CreateFromRows(Vector3(1.0f, 2.0f, 3.0f), Vector3(1.0f, 1.0f, 0.0f), Vector3(2.0f, 2.0f, 0.0f)).GetOrthogonalized();
        // (1, 1, 0) and (2, 2, 0) have a zero cross product. The original row 0 does not stand in
        // for it, so the result is zero throughout.
        EXPECT_EQ(parallel, Matrix3x3::CreateZero());
    }

    TEST(Matrix3x3, ClosenessIsStrictAndFinitenessCoversEveryElement)
    {
        const Matrix3x3 a = General();
        // A difference of 0 is not less than a tolerance of 0, so a matrix is not even close to
        // itself here.
        EXPECT_FALSE(a.IsClose(a, 0.0f));
        Matrix3x3 b = a;
        b.SetElement(1, 1, 5.5f);
        // The elements are 5 and 5.5, exactly 0.5 apart, so a tolerance equal to the difference is
        // refused and one just above it is accepted.
        EXPECT_FALSE(a.IsClose(b, 0.5f));
        EXPECT_TRUE(a.IsClose(b, 0.5001f));
        EXPECT_NE(a, b);

        for (int i = 0; i < 9; ++i)
        {
            Matrix3x3 m = a;
            // Visits each element in turn: i = 5 is row 1, column 2. Odd indices get infinity and
            // even ones NaN, so both kinds are covered.
            m.SetElement(i / 3, i % 3, i % 2 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN());
            EXPECT_FALSE(m.IsFinite()) << i;
        }
        EXPECT_TRUE(a.IsFinite());
    }
} // namespace
