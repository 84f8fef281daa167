/*
 * Exercises the 4x4 matrix through GoogleTest: column-major layout, products, factories, the three
 * kinds of inverse, scale handling, projections and interpolation. Two fixture matrices feed many
 * of the tests, one with a non-trivial row 3 and one that is a plain rotation plus translation.
 * Much of the checking concerns what happens to row 3, because some operations use it, some ignore
 * it and some reset it. Expected values come from hand-computed numbers, from an equivalent route
 * through the quaternion or 3x3 types, or from multiplying a result back.
 */
#include "Common/RecordingTrace.h"

#include <VqCore/Math/MathReflection.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Quaternion.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Matrix4x4Tests
{
    using namespace VQ;

    // The string conversion writes into an output parameter, so a local is needed before the
    // newline can be put in front. That newline starts the matrix on its own line in a failure
    // message.
    VQStd::string Text(const Matrix4x4& m)
    {
        VQStd::string text;
        VQStd::to_string(text, m);
        return "\n" + text;
    }

    // A projective matrix without special structure; its determinant is far from zero.
    Matrix4x4 General()
    {
        return Matrix4x4::CreateFromRows(
            Vector4(2.0f, 1.0f, 0.5f, 3.0f), Vector4(-1.0f, 3.0f, 1.0f, -2.0f), Vector4(0.5f, -0.5f, 4.0f, 1.0f),
            Vector4(0.2f, 0.1f, -0.3f, 1.5f));
    }

    // Turns about Z first and Y second. With an orthonormal block and a row 3 of (0, 0, 0, 1) it
    // is a valid input for the fast inverse as well as the full one.
    Matrix4x4 Rigid()
    {
        return Matrix4x4::CreateFromQuaternionAndTranslation(
            Quaternion::CreateRotationY(0.9f) * Quaternion::CreateRotationZ(-0.4f), Vector3(3.0f, -1.0f, 2.0f));
    }

    TEST(Matrix4x4, LayoutAndTheColumnMajorFlatForm)
    {
        float flat[16];
        for (int i = 0; i < 16; ++i)
        {
            // Distinct values expose a row and column mix-up: element (1, 2) must come from flat[2
            // * 4 + 1] = flat[9], which is 10.
            flat[i] = static_cast<float>(i + 1);
        }
        const Matrix4x4 m = Matrix4x4::CreateFromColumnMajorFloat16(flat);
        for (int row = 0; row < 4; ++row)
        {
            for (int col = 0; col < 4; ++col)
            {
                EXPECT_EQ(m.GetElement(row, col), flat[col * 4 + row]) << row << "," << col;
            }
        }
        float stored[16] = {};
        m.StoreToColumnMajorFloat16(stored);
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ(stored[i], flat[i]);
        }
        EXPECT_EQ(m.GetTranslation(), Vector3(13.0f, 14.0f, 15.0f));
        EXPECT_EQ(m.GetColumnAsVector3(1), Vector3(5.0f, 6.0f, 7.0f));
        EXPECT_EQ(m.GetRowAsVector3(3), Vector3(4.0f, 8.0f, 12.0f));
        EXPECT_EQ(m.GetDiagonal(), Vector4(1.0f, 6.0f, 11.0f, 16.0f));
        // The basis getter returns the full column with its row 3 entry, here 12, while the
        // AsVector3 getters drop the fourth value.
        EXPECT_EQ(m.GetBasisZ(), Vector4(9.0f, 10.0f, 11.0f, 12.0f));

        Vector4 c0, c1, c2, c3;
        m.GetColumns(&c0, &c1, &c2, &c3);
        EXPECT_EQ(Matrix4x4::CreateFromColumns(c0, c1, c2, c3), m);
        Vector4 r0, r1, r2, r3;
        m.GetRows(&r0, &r1, &r2, &r3);
        EXPECT_EQ(Matrix4x4::CreateFromRows(r0, r1, r2, r3), m);
        // Feeding the columns in as rows is the definition of the transpose, so no separate table
        // of expected values is needed.
        EXPECT_EQ(m.GetTranspose(), Matrix4x4::CreateFromRows(c0, c1, c2, c3));

        Matrix4x4 edited = Matrix4x4::CreateZero();
        // This setter takes four-component columns and therefore writes row 3 too. SetTranslation
        // below writes x, y and z only, which is why the corner keeps its 16.
        edited.SetBasisAndTranslation(c0, c1, c2, c3);
        EXPECT_EQ(edited, m);
        edited.SetTranslation(Vector3(-1.0f, -2.0f, -3.0f));
        EXPECT_EQ(edited.GetColumn(3), Vector4(-1.0f, -2.0f, -3.0f, 16.0f));
    }

    TEST(Matrix4x4, IndicesOutsideTheMatrixAreReportedAndTouchNothing)
    {
        VqTest::RecordingTrace trace;
        Matrix4x4 m = General();
        const Matrix4x4 before = m;
        // Valid indices run from 0 to 3, so 4 and -1 are the nearest bad ones on either side.
        // Reads return zero, writes change nothing, and the four calls together must leave four
        // asserts.
        EXPECT_EQ(m.GetElement(4, 0), 0.0f);
        EXPECT_EQ(m.GetColumn(-1), Vector4::CreateZero());
        m.SetElement(0, 4, 1.0f);
        m.SetColumn(4, Vector4(9.0f));
        EXPECT_EQ(m, before);
        EXPECT_EQ(trace.Asserts().size(), 4u);
    }

    TEST(Matrix4x4, ProductsWithMatricesPointsAndFourVectors)
    {
        const Matrix4x4 a = General();
        const Matrix4x4 b = Rigid();
        const Vector4 v(0.5f, -1.0f, 2.0f, 0.75f);
        // Both sides are the same transform mathematically, but the grouping changes the rounding,
        // so they are compared with a tolerance.
        EXPECT_TRUE(((a * b) * v).IsClose(a * (b * v), 1e-4f));
        EXPECT_TRUE(((a + b) - b).IsClose(a, 1e-5f));

        // A Vector3 is taken as (p, 1) through rows 0 to 2; row 3 is ignored and nothing is divided.
        const Vector3 p(1.0f, 2.0f, -3.0f);
        // Here the full product is (5.5, 0, -11.5, 2.8). The Vector3 product has to return the
        // first three values as they are, not divided by the 2.8.
        const Vector4 full = a * Vector4::CreateFromVector3AndFloat(p, 1.0f);
        EXPECT_TRUE((a * p).IsClose(Vector3(full.GetSimdValue()), 1e-6f));
        EXPECT_TRUE(a.Multiply3x3(p).IsClose(Matrix3x3::CreateFromMatrix4x4(a) * p, 1e-6f));
        // The transposed product dots the vector with the block's columns instead of its rows,
        // which saves building the transpose that the expected side uses.
        EXPECT_TRUE(a.TransposedMultiply3x3(p).IsClose(Matrix3x3::CreateFromMatrix4x4(a).GetTranspose() * p, 1e-6f));
    }

    TEST(Matrix4x4, RotationsScaleAndTranslationFactories)
    {
        const float angle = 0.6f;
        // Two independent constructions, by angle and by quaternion, must agree; a flipped sign
        // convention in either one would show up here.
        EXPECT_TRUE(Matrix4x4::CreateRotationX(angle).IsClose(Matrix4x4::CreateFromQuaternion(Quaternion::CreateRotationX(angle)), 1e-5f));
        EXPECT_TRUE(Matrix4x4::CreateRotationY(angle).IsClose(Matrix4x4::CreateFromQuaternion(Quaternion::CreateRotationY(angle)), 1e-5f));
        EXPECT_TRUE(Matrix4x4::CreateRotationZ(angle).IsClose(Matrix4x4::CreateFromQuaternion(Quaternion::CreateRotationZ(angle)), 1e-5f));
        EXPECT_EQ(Matrix4x4::CreateRotationZ(angle).GetRow(3), Vector4(0.0f, 0.0f, 0.0f, 1.0f));
        // Scaling from a Vector3 leaves 1 in the corner so that points keep w, whereas the Vector4
        // diagonal sets the corner itself.
        EXPECT_EQ(Matrix4x4::CreateScale(Vector3(2.0f, 3.0f, 4.0f)).GetDiagonal(), Vector4(2.0f, 3.0f, 4.0f, 1.0f));
        EXPECT_EQ(Matrix4x4::CreateDiagonal(Vector4(2.0f, 3.0f, 4.0f, 5.0f)).GetDiagonal(), Vector4(2.0f, 3.0f, 4.0f, 5.0f));
        EXPECT_EQ(Matrix4x4::CreateTranslation(Vector3(1.0f, 2.0f, 3.0f)) * Vector3(1.0f), Vector3(2.0f, 3.0f, 4.0f));

        // Starts from the general matrix because its column 3 and row 3 are not those of an
        // identity, so overwriting more than the 3x3 block would be noticed.
        Matrix4x4 m = General();
        m.SetRotationPartFromQuaternion(Quaternion::CreateIdentity());
        EXPECT_EQ(Matrix3x3::CreateFromMatrix4x4(m), Matrix3x3::CreateIdentity());
        EXPECT_EQ(m.GetColumn(3), General().GetColumn(3));
        EXPECT_EQ(m.GetRow(3), General().GetRow(3));
    }

    TEST(Matrix4x4, FullInverse)
    {
        const Matrix4x4 a = General();
        // Both orders are multiplied out, since a result that is wrong in its rounding or layout
        // may look acceptable from one side only.
        EXPECT_TRUE((a * a.GetInverseFull()).IsClose(Matrix4x4::CreateIdentity(), 1e-5f)) << Text(a * a.GetInverseFull());
        EXPECT_TRUE((a.GetInverseFull() * a).IsClose(Matrix4x4::CreateIdentity(), 1e-5f));
        Matrix4x4 inverted = a;
        inverted.InvertFull();
        EXPECT_EQ(inverted, a.GetInverseFull());

        // An exactly zero determinant gives the identity; a NaN one goes through.
        Matrix4x4 zeroRow = a;
        // A row of zeros makes every product in the determinant zero, so the value is exactly 0
        // and not merely small. The NaN case further down differs because NaN never compares equal
        // to zero.
        zeroRow.SetRow(2, Vector4::CreateZero());
        EXPECT_EQ(zeroRow.GetInverseFull(), Matrix4x4::CreateIdentity());
        Matrix4x4 withNan = a;
        withNan.SetElement(0, 0, std::numeric_limits<float>::quiet_NaN());
        EXPECT_FALSE(withNan.GetInverseFull().IsFinite());
    }

    TEST(Matrix4x4, InversesOfWellConditionedMatricesAtExtremeScales)
    {
        // Scaled by s, a well conditioned matrix has the inverse scaled by 1/s, which a float holds
        // for every s used here; the determinant (s to the fourth, or cubed for the affine block)
        // does not, so it must not be what bounds the result.
        const auto expectRelativelyClose = [](const Matrix4x4& actual, const Matrix4x4& expected, float s, const char* what)
        {
            for (int row = 0; row < 4; ++row)
            {
                for (int col = 0; col < 4; ++col)
                {
                    // Entries near zero are held to the magnitude of the whole inverse, 1/s.
                    const float want = expected.GetElement(row, col);
                    // The bound follows the size of the inverse. For s = 1e-14 an entry of 0 may
                    // be off by 1e-4 * 1e14 = 1e10, and for s = 1e14 by only 1e-18, where a fixed
                    // tolerance would accept anything.
                    EXPECT_NEAR(actual.GetElement(row, col), want, 1e-4f * (std::fabs(want) + 1.0f / s))
                        << what << ", s = " << s << " (" << row << ", " << col << ")" << Text(actual);
                }
            }
        };
        const Matrix4x4 general = General();
        const Matrix4x4 rigid = Rigid();
        // At 1e14 the fourth power is 1e56 and the cube 1e42, both beyond the float maximum of
        // about 3.4e38. At 1e-14 the fourth power underflows to zero. The reciprocals 1e-14 and
        // 1e14 are ordinary floats.
        for (const float s : { 1.0e-14f, 1.0e-11f, 1.0e11f, 1.0e14f })
        {
            // The diagonal holds s in all four places, so row 3 is scaled as well and the inverse
            // is the original inverse times 1/s throughout.
            const Matrix4x4 scaledGeneral = Matrix4x4::CreateDiagonal(Vector4(s)) * general;
            expectRelativelyClose(scaledGeneral.GetInverseFull(),
                general.GetInverseFull() * Matrix4x4::CreateDiagonal(Vector4(1.0f / s)), s, "full");

            // Block scaled by s: the inverse block is the transpose over s, the translation follows it.
            Matrix4x4 scaledRigid = rigid;
            // Scales the block's columns and leaves the translation t alone, so the inverse has
            // the block transpose(R)/s and the translation -transpose(R) * t / s.
            scaledRigid.MultiplyByScale(Vector3(s));
            Matrix4x4 expected = rigid.GetInverseFast();
            expected.MultiplyByScale(Vector3(1.0f / s));
            // MultiplyByScale on the previous line does not touch the translation, so the factor
            // 1/s has to be applied to it separately.
            expected.SetTranslation(expected.GetTranslation() * (1.0f / s));
            expectRelativelyClose(scaledRigid.GetInverseTransform(), expected, s, "transform");
        }
    }

    TEST(Matrix4x4, TransformInverseIgnoresRowThree)
    {
        Matrix4x4 affine = Matrix4x4::CreateScale(Vector3(2.0f, 4.0f, 0.5f)) * Rigid();
        // Arbitrary values in row 3 must not influence the transform inverse, which treats the
        // matrix as affine and writes (0, 0, 0, 1) there.
        affine.SetRow(3, Vector4(5.0f, 6.0f, 7.0f, 8.0f));
        const Matrix4x4 inverse = affine.GetInverseTransform();
        EXPECT_EQ(inverse.GetRow(3), Vector4(0.0f, 0.0f, 0.0f, 1.0f));
        const Vector3 p(1.0f, -2.0f, 3.0f);
        // The round trip works despite the odd row 3 because the product with a Vector3 reads rows
        // 0 to 2 only.
        EXPECT_TRUE((inverse * (affine * p)).IsClose(p, 1e-5f));
        Matrix4x4 inPlace = affine;
        inPlace.InvertTransform();
        EXPECT_EQ(inPlace, inverse);

        // The zero y scale gives the block a determinant of 0. The result is the full identity and
        // the translation (1, 2, 3) is dropped, unlike the full inverse of Matrix3x4, which keeps
        // it negated.
        Matrix4x4 singular = Matrix4x4::CreateScale(Vector3(1.0f, 0.0f, 1.0f));
        singular.SetTranslation(Vector3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(singular.GetInverseTransform(), Matrix4x4::CreateIdentity());

        const Matrix4x4 rigid = Rigid();
        EXPECT_TRUE(rigid.GetInverseFast().IsClose(rigid.GetInverseFull(), 1e-5f)) << Text(rigid.GetInverseFast());
        inPlace = rigid;
        inPlace.InvertFast();
        EXPECT_EQ(inPlace, rigid.GetInverseFast());
    }

    TEST(Matrix4x4, ScaleUsesAllFourRows)
    {
        Matrix4x4 m = Matrix4x4::CreateScale(Vector3(3.0f, 1.0f, 1.0f));
        // Column 0 becomes (3, 0, 0, 4) with length 5. If row 3 were left out the scale would be
        // 3.
        m.SetElement(3, 0, 4.0f);
        EXPECT_EQ(m.RetrieveScale(), Vector3(5.0f, 1.0f, 1.0f));
        // Extraction modifies the matrix, so it comes after the read-only call. It divides all
        // four entries: 3/5 = 0.6 and 4/5 = 0.8.
        EXPECT_EQ(m.ExtractScale(), Vector3(5.0f, 1.0f, 1.0f));
        EXPECT_EQ(m.GetColumn(0), Vector4(0.6f, 0.0f, 0.0f, 0.8f));

        Matrix4x4 r = Rigid();
        r.SetRow(3, Vector4(1.0f, 2.0f, 3.0f, 4.0f));
        Matrix4x4 scaled = r;
        // Applying a scale does not mirror reading it: row 3 counts towards the retrieved lengths,
        // yet it is left unscaled here, as is the translation.
        scaled.MultiplyByScale(Vector3(2.0f, 3.0f, 4.0f));
        EXPECT_EQ(scaled.GetRow(3), r.GetRow(3));
        EXPECT_EQ(scaled.GetTranslation(), r.GetTranslation());
        // Element (1, 2) lies in column 2, so it takes the z factor 4 and not the y factor of its
        // row.
        EXPECT_FLOAT_EQ(scaled.GetElement(1, 2), r.GetElement(1, 2) * 4.0f);
    }

    TEST(Matrix4x4, ClosenessIsStrict)
    {
        const Matrix4x4 a = General();
        Matrix4x4 b = a;
        // Changes the corner from 1.5 to 2.0, a difference of exactly 0.5, which a strict
        // comparison rejects at tolerance 0.5. For the same reason a matrix is not close to itself
        // at tolerance 0. Matrix3x4 accepts a difference equal to its tolerance.
        b.SetElement(3, 3, a.GetElement(3, 3) + 0.5f);
        EXPECT_FALSE(a.IsClose(b, 0.5f));
        EXPECT_TRUE(a.IsClose(b, 0.5001f));
        EXPECT_FALSE(a.IsClose(a, 0.0f));
        EXPECT_NE(a, b);
        b.SetElement(3, 3, std::numeric_limits<float>::infinity());
        EXPECT_FALSE(b.IsFinite());
        EXPECT_TRUE(a.IsFinite());
    }

    TEST(Matrix4x4, ProjectionsLookDownPositiveZWithDepthMinusOneToOne)
    {
        // A quarter-turn field of view gives 1/tan(45 degrees) = 1 for y and, divided by the
        // aspect 2 and negated, -0.5 for x. With near 1 and far 3 the depth row is (3 + 1)/(3 - 1)
        // = 2 and -2 * 3 * 1/(3 - 1) = -3.
        const Matrix4x4 projection = Matrix4x4::CreateProjection(Constants::HalfPi, 2.0f, 1.0f, 3.0f);
        const Matrix4x4 expected = Matrix4x4::CreateFromRows(
            Vector4(-0.5f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 1.0f, 0.0f, 0.0f), Vector4(0.0f, 0.0f, 2.0f, -3.0f), Vector4(0.0f, 0.0f, 1.0f, 0.0f));
        EXPECT_TRUE(projection.IsClose(expected, 1e-5f)) << Text(projection);

        // Row 3 copies z into w. The near point gives (2 - 3)/1 = -1 and the far point (6 - 3)/3 =
        // 1.
        const Vector4 nearPoint = projection * Vector4(0.0f, 0.0f, 1.0f, 1.0f);
        const Vector4 farPoint = projection * Vector4(0.0f, 0.0f, 3.0f, 1.0f);
        EXPECT_FLOAT_EQ(nearPoint.GetZ() / nearPoint.GetW(), -1.0f);
        EXPECT_FLOAT_EQ(farPoint.GetZ() / farPoint.GetW(), 1.0f);

        // A window from -1 to 1 at near distance 1 spans 45 degrees to each side, which is the
        // same view as a quarter-turn field of view in both directions.
        const Matrix4x4 offset = Matrix4x4::CreateProjectionOffset(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 3.0f);
        const Matrix4x4 fov = Matrix4x4::CreateProjectionFov(Constants::HalfPi, Constants::HalfPi, 1.0f, 3.0f);
        EXPECT_TRUE(offset.IsClose(fov, 1e-5f)) << Text(offset) << Text(fov);

        // An off-centre window shifts x and y by the z column.
        const Matrix4x4 shifted = Matrix4x4::CreateProjectionOffset(0.0f, 2.0f, -1.0f, 3.0f, 1.0f, 3.0f);
        // The shifts are -(0 + 2)/(2 - 0) = -1 for x and -(-1 + 3)/(3 + 1) = -0.5 for y.
        EXPECT_FLOAT_EQ(shifted.GetElement(0, 2), -1.0f);
        EXPECT_FLOAT_EQ(shifted.GetElement(1, 2), -0.5f);
        EXPECT_EQ(Matrix4x4::CreateProjectionInternal(2.0f, 3.0f, 1.0f, 3.0f).GetElement(0, 0), -2.0f);
    }

    TEST(Matrix4x4, InterpolationDecomposesIntoTranslationScaleAndRotation)
    {
        const Matrix4x4 a = Matrix4x4::CreateTranslation(Vector3(1.0f, 0.0f, 0.0f));
        // The scale is applied after the rotation matrix is built and works on its columns, so the
        // translation (3, 4, 0) stays as given.
        Matrix4x4 b = Matrix4x4::CreateFromQuaternionAndTranslation(Quaternion::CreateRotationZ(Constants::HalfPi), Vector3(3.0f, 4.0f, 0.0f));
        b.MultiplyByScale(Vector3(3.0f, 3.0f, 3.0f));

        EXPECT_TRUE(Matrix4x4::CreateInterpolated(a, b, 0.0f).IsClose(a, 1e-5f));
        EXPECT_TRUE(Matrix4x4::CreateInterpolated(a, b, 1.0f).IsClose(b, 1e-5f)) << Text(Matrix4x4::CreateInterpolated(a, b, 1.0f));
        // Halfway means translation (2, 2, 0), scale 2 and a 45 degree turn. Averaging the
        // elements instead would make column 0 (0.5, 1.5, 0), whose length is about 1.58 and not
        // 2.
        const Matrix4x4 half = Matrix4x4::CreateInterpolated(a, b, 0.5f);
        const Matrix4x4 expected = Matrix4x4::CreateFromQuaternionAndTranslation(Quaternion::CreateRotationZ(Constants::HalfPi * 0.5f), Vector3(2.0f, 2.0f, 0.0f));
        Matrix4x4 expectedScaled = expected;
        expectedScaled.MultiplyByScale(Vector3(2.0f, 2.0f, 2.0f));
        EXPECT_TRUE(half.IsClose(expectedScaled, 1e-4f)) << Text(half);

        // Shear is not one of the interpolated parts, so it is lost.
        Matrix4x4 sheared = Matrix4x4::CreateIdentity();
        // Both ends are the same matrix and the factor is 0, yet the input does not come back: the
        // result is always rebuilt from its parts, even at the ends.
        sheared.SetElement(0, 1, 0.5f);
        EXPECT_FALSE(Matrix4x4::CreateInterpolated(sheared, sheared, 0.0f).IsClose(sheared, 1e-3f));
    }

    TEST(Matrix4x4, InterpolationFromACollapsedMatrixStaysFinite)
    {
        // A matrix scaled to nothing on some axes carries no rotation for them: growing out of
        // it must give the scaled rotation of the other end, not NaN.
        const Quaternion quarter = Quaternion::CreateRotationZ(Constants::HalfPi);
        Matrix4x4 turned = Matrix4x4::CreateFromQuaternionAndTranslation(quarter, Vector3(3.0f, 0.0f, 0.0f));
        turned.MultiplyByScale(Vector3(2.0f, 2.0f, 2.0f));
        struct Case
        {
            const char* m_name;
            Matrix4x4 m_from;
            Matrix4x4 m_to;
            // Expected result at factor 0.5.
            Matrix4x4 m_half;
        };
        // In the first case the scale goes from 0 to 2, so it is 1 halfway, and the rotation is
        // the full quarter turn rather than half of it. In the last case the start has 0 in its
        // corner, but the expected matrix has 1 there.
        const Case cases[] = {
            { "all axes collapsed", Matrix4x4::CreateScale(Vector3(0.0f, 0.0f, 0.0f)), turned,
                Matrix4x4::CreateFromQuaternionAndTranslation(quarter, Vector3(1.5f, 0.0f, 0.0f)) },
            { "one axis collapsed", Matrix4x4::CreateScale(Vector3(1.0f, 1.0f, 0.0f)), Matrix4x4::CreateIdentity(),
                Matrix4x4::CreateScale(Vector3(1.0f, 1.0f, 0.5f)) },
            { "both ends collapsed", Matrix4x4::CreateZero(), Matrix4x4::CreateScale(Vector3(0.0f, 0.0f, 0.0f)),
                Matrix4x4::CreateScale(Vector3(0.0f, 0.0f, 0.0f)) },
        };
        for (const Case& c : cases)
        {
            // Finiteness is checked before closeness so that a NaN from normalizing a zero-length
            // column is reported as such and not just as a mismatch.
            const Matrix4x4 half = Matrix4x4::CreateInterpolated(c.m_from, c.m_to, 0.5f);
            EXPECT_TRUE(half.IsFinite()) << c.m_name << ": " << Text(half);
            EXPECT_TRUE(half.IsClose(c.m_half, 1e-4f)) << c.m_name << ": " << Text(half);
            // Factor 1 is checked for finiteness only; the collapsed start is still decomposed
            // there.
            EXPECT_TRUE(Matrix4x4::CreateInterpolated(c.m_from, c.m_to, 1.0f).IsFinite()) << c.m_name;
        }
    }
} // namespace Matrix4x4Tests
