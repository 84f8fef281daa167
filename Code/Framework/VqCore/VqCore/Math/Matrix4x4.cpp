/*
 * Implements a 4-by-4 float matrix kept as four SIMD rows, and registers it and MatrixMxN with the
 * reflection contexts. Row work acts on whole registers, while column work picks one lane from
 * each row or goes through a transpose. Rotations, quaternion transforms, interpolation and the
 * fast inverse meet in CreateFromBlock, which joins a 3-by-3 block and a translation under the row
 * (0, 0, 0, 1); the perspective builders meet in CreateProjectionInternal. The three inverses
 * trade generality for work, so a caller must know whether its matrix is projective, affine or
 * orthonormal. Default construction leaves the elements unset, so code that starts from an empty
 * matrix has to fill all four rows before returning it.
 */
#include <VqCore/Math/Matrix4x4.h>

#include <VqCore/Math/FloatBasedContainerSerializer.h>
#include <VqCore/Math/MatrixMxN.h>
#include <VqCore/Math/MatrixMxNScript.h>
#include <VqCore/Math/Internal/MathEditAttributes.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/MathApprox.h>
#include <VqCore/Math/Matrix4x4Script.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/RTTI/BehaviorContext.h>

#include <cmath>
#include <limits>

namespace VQ
{
    namespace
    {
        // One test serves both rows and columns because the matrix is square.
        bool IsIndexValid(int index)
        {
            return index >= 0 && index < Matrix4x4::RowCount;
        }

        Vector3 Xyz(const Vector4& v)
        {
            return Vector3(v.GetSimdValue());
        }

        // The w given here decides how a vector takes part in later row arithmetic: 1 lets a point
        // pick up the translation and leaves column 3 alone when scaling, and a translation
        // component completes a row of an affine matrix.
        Vector4 WithW(const Vector3& v, float w)
        {
            return Vector4::CreateFromVector3AndFloat(v, w);
        }

        // cos / sin of half the angle, both from one reduction.
        float HalfAngleCotangent(float angle)
        {
            // SinCos fills all four lanes from the same splatted angle, so lane 0 is enough. A
            // field of view of 90 degrees gives cos 45 / sin 45 = 1; an angle of zero makes the
            // divisor zero.
            Simd::Vec4 sines;
            Simd::Vec4 cosines;
            MathApprox::SinCos(Simd::Splat(angle * 0.5f), sines, cosines);
            return Simd::Get<0>(cosines) / Simd::Get<0>(sines);
        }

        // Translation, per-column scale and rotation of an affine matrix, the parts that
        // CreateInterpolated blends separately. The rotation may be read only while hasRotation is
        // true, since Decompose returns early without setting it otherwise.
        struct Decomposed
        {
            Vector3 translation;
            Vector3 scale;
            Quaternion rotation;
            //! False when the block is collapsed on two or more axes and so holds no rotation.
            bool hasRotation = true;
        };

        // Takes the column lengths as scale, divides them out and turns the remaining unit columns
        // into a quaternion. Row 3 is not looked at, so projective terms are dropped.
        Decomposed Decompose(const Matrix4x4& m)
        {
            Vector3 axes[3] = { m.GetColumnAsVector3(0), m.GetColumnAsVector3(1), m.GetColumnAsVector3(2) };
            Decomposed d;
            d.scale = Vector3(axes[0].GetLength(), axes[1].GetLength(), axes[2].GetLength());
            // Set before the loop so that the early return for a collapsed block still delivers a
            // valid translation and scale.
            d.translation = m.GetTranslation();
            // A column scaled to nothing has no direction: dividing by its length would fill the
            // rotation, and so the whole interpolated block, with NaN.
            int collapsed = -1;
            for (int i = 0; i < 3; ++i)
            {
                const float length = d.scale.GetElement(i);
                // Written as a negated comparison so that a NaN length also counts as collapsed;
                // isfinite adds the infinite lengths. Lengths at or below the smallest normal
                // float are treated as zero.
                if (!(length > std::numeric_limits<float>::min()) || !std::isfinite(length))
                {
                    // A second collapsed axis leaves at most one direction, and the turn about
                    // that direction would be arbitrary, so no rotation is reported.
                    if (collapsed >= 0)
                    {
                        d.hasRotation = false;
                        return d;
                    }
                    collapsed = i;
                    continue;
                }
                axes[i] /= length;
            }
            // Runs after the loop because both remaining axes must already be unit length. The
            // indices go round in cyclic order to keep the frame right-handed: for collapsed = 1
            // it is axis 2 cross axis 0, that is Z cross X = Y.
            if (collapsed >= 0)
            {
                // One collapsed axis: the other two still fix the rotation.
                axes[collapsed] = axes[(collapsed + 1) % 3].Cross(axes[(collapsed + 2) % 3]).GetNormalized();
            }
            // The columns have unit length here but need not be perpendicular; shear is not taken
            // out before the conversion.
            d.rotation = Quaternion::CreateFromMatrix3x3(Matrix3x3::CreateFromColumns(axes[0], axes[1], axes[2]));
            return d;
        }
    } // namespace

    Matrix4x4 Matrix4x4::CreateIdentity()
    {
        return CreateFromRows(
            Vector4(1.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 1.0f, 0.0f, 0.0f), Vector4(0.0f, 0.0f, 1.0f, 0.0f),
            Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    }

    Matrix4x4 Matrix4x4::CreateZero()
    {
        return CreateFromValue(0.0f);
    }

    Matrix4x4 Matrix4x4::CreateFromValue(float value)
    {
        const Vector4 row(value);
        return CreateFromRows(row, row, row, row);
    }

    Matrix4x4 Matrix4x4::CreateFromRows(const Vector4& row0, const Vector4& row1, const Vector4& row2, const Vector4& row3)
    {
        Matrix4x4 m;
        m.SetRows(row0, row1, row2, row3);
        return m;
    }

    // Stores the columns as rows first and then transposes, which is cheaper to express with whole
    // registers than sixteen separate lane writes.
    Matrix4x4 Matrix4x4::CreateFromColumns(const Vector4& col0, const Vector4& col1, const Vector4& col2, const Vector4& col3)
    {
        return CreateFromRows(col0, col1, col2, col3).GetTranspose();
    }

    Matrix4x4 Matrix4x4::CreateRotationX(float angle)
    {
        return CreateFromBlock(Matrix3x3::CreateRotationX(angle), Vector3::CreateZero());
    }

    Matrix4x4 Matrix4x4::CreateRotationY(float angle)
    {
        return CreateFromBlock(Matrix3x3::CreateRotationY(angle), Vector3::CreateZero());
    }

    Matrix4x4 Matrix4x4::CreateRotationZ(float angle)
    {
        return CreateFromBlock(Matrix3x3::CreateRotationZ(angle), Vector3::CreateZero());
    }

    Matrix4x4 Matrix4x4::CreateFromQuaternion(const Quaternion& q)
    {
        return CreateFromQuaternionAndTranslation(q, Vector3::CreateZero());
    }

    Matrix4x4 Matrix4x4::CreateFromQuaternionAndTranslation(const Quaternion& q, const Vector3& translation)
    {
        return CreateFromBlock(Matrix3x3::CreateFromQuaternion(q), translation);
    }

    // The 1 in w keeps column 3 and row 3 as in the identity, so scaling a point leaves its w
    // unchanged.
    Matrix4x4 Matrix4x4::CreateScale(const Vector3& scale)
    {
        return CreateDiagonal(WithW(scale, 1.0f));
    }

    Matrix4x4 Matrix4x4::CreateDiagonal(const Vector4& d)
    {
        return CreateFromRows(
            Vector4(d.GetX(), 0.0f, 0.0f, 0.0f), Vector4(0.0f, d.GetY(), 0.0f, 0.0f), Vector4(0.0f, 0.0f, d.GetZ(), 0.0f),
            Vector4(0.0f, 0.0f, 0.0f, d.GetW()));
    }

    Matrix4x4 Matrix4x4::CreateTranslation(const Vector3& translation)
    {
        Matrix4x4 m = CreateIdentity();
        m.SetTranslation(translation);
        return m;
    }

    // The vertical angle sets the scale and the aspect ratio, width over height, only narrows the
    // horizontal one. With fovY at 90 degrees and a ratio of 2, the scales are 0.5 across and 1
    // upwards.
    Matrix4x4 Matrix4x4::CreateProjection(float fovY, float aspectRatio, float nearDist, float farDist)
    {
        const float cotangent = HalfAngleCotangent(fovY);
        return CreateProjectionInternal(cotangent / aspectRatio, cotangent, nearDist, farDist);
    }

    Matrix4x4 Matrix4x4::CreateProjectionFov(float fovX, float fovY, float nearDist, float farDist)
    {
        return CreateProjectionInternal(HalfAngleCotangent(fovX), HalfAngleCotangent(fovY), nearDist, farDist);
    }

    // Builds the frustum from its edges on the near plane. The scales of 1 passed on are
    // placeholders, since rows 0 and 1 are both replaced; only the depth and w rows of the shared
    // builder survive.
    Matrix4x4 Matrix4x4::CreateProjectionOffset(float left, float right, float bottom, float top, float nearDist, float farDist)
    {
        Matrix4x4 m = CreateProjectionInternal(1.0f, 1.0f, nearDist, farDist);
        m.SetRow(0, Vector4(-2.0f * nearDist / (right - left), 0.0f, (left + right) / (left - right), 0.0f));
        // The z term shifts an off-centre frustum and is cancelled into a constant by the later
        // division by w = z. With near 1, bottom -1 and top 3 the row is (0, 0.5, -0.5, 0): at z =
        // 1, y = 3 gives 1 and y = -1 gives -1.
        m.SetRow(1, Vector4(0.0f, 2.0f * nearDist / (top - bottom), (bottom + top) / (bottom - top), 0.0f));
        return m;
    }

    // Row 3 copies z into w, which is what makes the later division shrink distant points. With
    // near 1 and far 3, row 2 is (0, 0, 2, -3): z = 1 gives -1 / 1 = -1 and z = 3 gives 3 / 3 = 1.
    // Near and far must differ, or depth is zero and the row is not finite.
    Matrix4x4 Matrix4x4::CreateProjectionInternal(float horizontalScale, float verticalScale, float nearDist, float farDist)
    {
        const float depth = farDist - nearDist;
        return CreateFromRows(
            Vector4(-horizontalScale, 0.0f, 0.0f, 0.0f), Vector4(0.0f, verticalScale, 0.0f, 0.0f),
            Vector4(0.0f, 0.0f, (nearDist + farDist) / depth, -2.0f * nearDist * farDist / depth), Vector4(0.0f, 0.0f, 1.0f, 0.0f));
    }

    // Splits both matrices, blends the parts and reassembles them, so a rotating object keeps its
    // size on the way instead of shrinking as it would with element-wise blending. The result has
    // row 3 at (0, 0, 0, 1) whatever the inputs held, and t is not clamped here.
    Matrix4x4 Matrix4x4::CreateInterpolated(const Matrix4x4& a, const Matrix4x4& b, float t)
    {
        Decomposed from = Decompose(a);
        Decomposed to = Decompose(b);
        // An end without a rotation takes the other end's, so a matrix grows out of nothing
        // without turning; with neither, there is nothing to turn.
        if (!from.hasRotation)
        {
            from.rotation = to.hasRotation ? to.rotation : Quaternion::CreateIdentity();
        }
        // Must follow the step above: by now from.rotation is valid in every case, being its own,
        // the other end's or the identity, so it can be copied without a further test.
        if (!to.hasRotation)
        {
            to.rotation = from.rotation;
        }
        // With t = 0.25, a translation going from 0 to 8 gives 2.
        const Vector3 translation = from.translation + (to.translation - from.translation) * t;
        const Vector3 scale = from.scale + (to.scale - from.scale) * t;
        const Quaternion rotation = from.rotation.Slerp(to.rotation, t).GetNormalized();

        Matrix3x3 block = Matrix3x3::CreateFromQuaternion(rotation);
        // The scale goes onto the block after the rotation is built, mirroring Decompose, which
        // divided it out before reading the rotation.
        block.MultiplyByScale(scale);
        return CreateFromBlock(block, translation);
    }

    // Reads sixteen floats, each group of four being one column, so the translation is at
    // values[12] to values[14]. The order must stay matched to StoreToColumnMajorFloat16, as
    // Reflect hands both to the serializer as a pair.
    Matrix4x4 Matrix4x4::CreateFromColumnMajorFloat16(const float* values)
    {
        return CreateFromColumns(
            Vector4::CreateFromFloat4(values), Vector4::CreateFromFloat4(values + 4), Vector4::CreateFromFloat4(values + 8),
            Vector4::CreateFromFloat4(values + 12));
    }

    void Matrix4x4::StoreToColumnMajorFloat16(float* values) const
    {
        // The rows of the transpose are the columns of this matrix, so each can be stored in one
        // go.
        const Matrix4x4 t = GetTranspose();
        for (int i = 0; i < RowCount; ++i)
        {
            t.m_rows[i].StoreToFloat4(values + 4 * i);
        }
    }

    // The return after the assert is the fallback for runs that continue past it; without it a bad
    // index would read outside m_rows.
    float Matrix4x4::GetElement(int row, int col) const
    {
        if (!IsIndexValid(row) || !IsIndexValid(col))
        {
            VQ_Assert(false, "Matrix4x4 element (%d, %d) is out of range", row, col);
            return 0.0f;
        }
        return Simd::GetLane(m_rows[row].GetSimdValue(), col);
    }

    void Matrix4x4::SetElement(int row, int col, float value)
    {
        if (!IsIndexValid(row) || !IsIndexValid(col))
        {
            VQ_Assert(false, "Matrix4x4 element (%d, %d) is out of range", row, col);
            return;
        }
        // SetLane yields a new register rather than changing one in place, so the whole row is
        // written back with its other three lanes as they were.
        m_rows[row] = Vector4(Simd::SetLane(m_rows[row].GetSimdValue(), col, value));
    }

    Vector4 Matrix4x4::GetRow(int row) const
    {
        if (!IsIndexValid(row))
        {
            VQ_Assert(false, "Matrix4x4 row %d is out of range", row);
            return Vector4::CreateZero();
        }
        return m_rows[row];
    }

    // Range checking is left to GetRow, so a bad index yields the zero vector here too.
    Vector3 Matrix4x4::GetRowAsVector3(int row) const
    {
        return Xyz(GetRow(row));
    }

    void Matrix4x4::SetRow(int row, const Vector4& v)
    {
        if (!IsIndexValid(row))
        {
            VQ_Assert(false, "Matrix4x4 row %d is out of range", row);
            return;
        }
        m_rows[row] = v;
    }

    Vector4 Matrix4x4::GetColumn(int col) const
    {
        if (!IsIndexValid(col))
        {
            VQ_Assert(false, "Matrix4x4 column %d is out of range", col);
            return Vector4::CreateZero();
        }
        return Vector4(
            Simd::GetLane(m_rows[0].GetSimdValue(), col), Simd::GetLane(m_rows[1].GetSimdValue(), col),
            Simd::GetLane(m_rows[2].GetSimdValue(), col), Simd::GetLane(m_rows[3].GetSimdValue(), col));
    }

    Vector3 Matrix4x4::GetColumnAsVector3(int col) const
    {
        return Xyz(GetColumn(col));
    }

    void Matrix4x4::SetColumn(int col, const Vector4& v)
    {
        if (!IsIndexValid(col))
        {
            VQ_Assert(false, "Matrix4x4 column %d is out of range", col);
            return;
        }
        m_rows[0] = Vector4(Simd::SetLane(m_rows[0].GetSimdValue(), col, v.GetX()));
        m_rows[1] = Vector4(Simd::SetLane(m_rows[1].GetSimdValue(), col, v.GetY()));
        m_rows[2] = Vector4(Simd::SetLane(m_rows[2].GetSimdValue(), col, v.GetZ()));
        m_rows[3] = Vector4(Simd::SetLane(m_rows[3].GetSimdValue(), col, v.GetW()));
    }

    // All four pointers are written without a test and must be valid.
    void Matrix4x4::GetRows(Vector4* row0, Vector4* row1, Vector4* row2, Vector4* row3) const
    {
        *row0 = m_rows[0];
        *row1 = m_rows[1];
        *row2 = m_rows[2];
        *row3 = m_rows[3];
    }

    void Matrix4x4::SetRows(const Vector4& row0, const Vector4& row1, const Vector4& row2, const Vector4& row3)
    {
        m_rows[0] = row0;
        m_rows[1] = row1;
        m_rows[2] = row2;
        m_rows[3] = row3;
    }

    // The outputs are taken from a temporary transpose; this matrix is not changed.
    void Matrix4x4::GetColumns(Vector4* col0, Vector4* col1, Vector4* col2, Vector4* col3) const
    {
        GetTranspose().GetRows(col0, col1, col2, col3);
    }

    void Matrix4x4::SetColumns(const Vector4& col0, const Vector4& col1, const Vector4& col2, const Vector4& col3)
    {
        *this = CreateFromColumns(col0, col1, col2, col3);
    }

    Vector3 Matrix4x4::GetTranslation() const
    {
        return Vector3(m_rows[0].GetW(), m_rows[1].GetW(), m_rows[2].GetW());
    }

    // Writes only the w lane of rows 0 to 2, so the basis and the whole of row 3 stay as they are.
    void Matrix4x4::SetTranslation(const Vector3& v)
    {
        m_rows[0].SetW(v.GetX());
        m_rows[1].SetW(v.GetY());
        m_rows[2].SetW(v.GetZ());
    }

    Vector4 Matrix4x4::GetDiagonal() const
    {
        return Vector4(m_rows[0].GetX(), m_rows[1].GetY(), m_rows[2].GetZ(), m_rows[3].GetW());
    }

    // Row i of the product is the sum of the rows of rhs weighted by the four elements of row i on
    // the left, which avoids gathering columns. The product applied to a column vector applies rhs
    // first. The separate result keeps both operands intact while it is being filled.
    Matrix4x4 Matrix4x4::operator*(const Matrix4x4& rhs) const
    {
        Matrix4x4 result;
        for (int i = 0; i < RowCount; ++i)
        {
            const Vector4& a = m_rows[i];
            result.m_rows[i] = rhs.m_rows[0] * a.GetX() + rhs.m_rows[1] * a.GetY() + rhs.m_rows[2] * a.GetZ() + rhs.m_rows[3] * a.GetW();
        }
        return result;
    }

    // The w of 1 brings in column 3, so p is moved as a point; Multiply3x3 is the counterpart for
    // directions. Projections need the Vector4 overload, which keeps the resulting w for the
    // division.
    Vector3 Matrix4x4::operator*(const Vector3& p) const
    {
        const Vector4 point = WithW(p, 1.0f);
        return Vector3(m_rows[0].Dot(point), m_rows[1].Dot(point), m_rows[2].Dot(point));
    }

    Vector4 Matrix4x4::operator*(const Vector4& v) const
    {
        return Vector4(m_rows[0].Dot(v), m_rows[1].Dot(v), m_rows[2].Dot(v), m_rows[3].Dot(v));
    }

    Matrix4x4 Matrix4x4::operator+(const Matrix4x4& rhs) const
    {
        return CreateFromRows(
            m_rows[0] + rhs.m_rows[0], m_rows[1] + rhs.m_rows[1], m_rows[2] + rhs.m_rows[2], m_rows[3] + rhs.m_rows[3]);
    }

    Matrix4x4 Matrix4x4::operator-(const Matrix4x4& rhs) const
    {
        return CreateFromRows(
            m_rows[0] - rhs.m_rows[0], m_rows[1] - rhs.m_rows[1], m_rows[2] - rhs.m_rows[2], m_rows[3] - rhs.m_rows[3]);
    }

    bool Matrix4x4::operator==(const Matrix4x4& rhs) const
    {
        return m_rows[0] == rhs.m_rows[0] && m_rows[1] == rhs.m_rows[1] && m_rows[2] == rhs.m_rows[2] && m_rows[3] == rhs.m_rows[3];
    }

    Vector3 Matrix4x4::Multiply3x3(const Vector3& d) const
    {
        return Vector3(m_rows[0].Dot3(d), m_rows[1].Dot3(d), m_rows[2].Dot3(d));
    }

    // Summing the rows weighted by d gives the transposed product without building a transpose.
    // For an orthonormal block this undoes Multiply3x3.
    Vector3 Matrix4x4::TransposedMultiply3x3(const Vector3& d) const
    {
        return Xyz(m_rows[0]) * d.GetX() + Xyz(m_rows[1]) * d.GetY() + Xyz(m_rows[2]) * d.GetZ();
    }

    Matrix4x4 Matrix4x4::GetTranspose() const
    {
        // The transpose macro overwrites its four arguments, so it has to work on local copies of
        // the rows.
        Simd::Vec4 r0 = m_rows[0].GetSimdValue();
        Simd::Vec4 r1 = m_rows[1].GetSimdValue();
        Simd::Vec4 r2 = m_rows[2].GetSimdValue();
        Simd::Vec4 r3 = m_rows[3].GetSimdValue();
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        return CreateFromRows(Vector4(r0), Vector4(r1), Vector4(r2), Vector4(r3));
    }

    // Inverts through cofactors, sharing the 2-by-2 minors of two row pairs among them. For a
    // diagonal of 1e-12 the determinant is 1e-48 and each diagonal cofactor 1e-36, so the quotient
    // 1e12 fits a float again.
    Matrix4x4 Matrix4x4::GetInverseFull() const
    {
        // Worked in double: the determinant is a product of four elements, so a matrix scaled by
        // 1e-12 or 1e11 has one outside the float range while its inverse fits, and a float
        // determinant would turn that into zero (the identity) or infinity.
        double a[4][4];
        for (int i = 0; i < RowCount; ++i)
        {
            float row[4];
            m_rows[i].StoreToFloat4(row);
            for (int j = 0; j < 4; ++j)
            {
                a[i][j] = row[j];
            }
        }

        // 2-by-2 minors of rows 2 and 3, and of rows 0 and 1, named by their column pairs.
        const double b01 = a[2][0] * a[3][1] - a[2][1] * a[3][0];
        const double b02 = a[2][0] * a[3][2] - a[2][2] * a[3][0];
        const double b03 = a[2][0] * a[3][3] - a[2][3] * a[3][0];
        const double b12 = a[2][1] * a[3][2] - a[2][2] * a[3][1];
        const double b13 = a[2][1] * a[3][3] - a[2][3] * a[3][1];
        const double b23 = a[2][2] * a[3][3] - a[2][3] * a[3][2];
        const double t01 = a[0][0] * a[1][1] - a[0][1] * a[1][0];
        const double t02 = a[0][0] * a[1][2] - a[0][2] * a[1][0];
        const double t03 = a[0][0] * a[1][3] - a[0][3] * a[1][0];
        const double t12 = a[0][1] * a[1][2] - a[0][2] * a[1][1];
        const double t13 = a[0][1] * a[1][3] - a[0][3] * a[1][1];
        const double t23 = a[0][2] * a[1][3] - a[0][3] * a[1][2];

        // c[i][j]: the cofactor of element (i, j).
        double c[4][4];
        // Cofactors of rows 0 and 1 leave out one of those rows and so use the minors of rows 2
        // and 3; those of rows 2 and 3 use the minors of rows 0 and 1. The sign alternates with i
        // + j.
        c[0][0] = a[1][1] * b23 - a[1][2] * b13 + a[1][3] * b12;
        c[0][1] = -(a[1][0] * b23 - a[1][2] * b03 + a[1][3] * b02);
        c[0][2] = a[1][0] * b13 - a[1][1] * b03 + a[1][3] * b01;
        c[0][3] = -(a[1][0] * b12 - a[1][1] * b02 + a[1][2] * b01);
        c[1][0] = -(a[0][1] * b23 - a[0][2] * b13 + a[0][3] * b12);
        c[1][1] = a[0][0] * b23 - a[0][2] * b03 + a[0][3] * b02;
        c[1][2] = -(a[0][0] * b13 - a[0][1] * b03 + a[0][3] * b01);
        c[1][3] = a[0][0] * b12 - a[0][1] * b02 + a[0][2] * b01;
        c[2][0] = a[3][1] * t23 - a[3][2] * t13 + a[3][3] * t12;
        c[2][1] = -(a[3][0] * t23 - a[3][2] * t03 + a[3][3] * t02);
        c[2][2] = a[3][0] * t13 - a[3][1] * t03 + a[3][3] * t01;
        c[2][3] = -(a[3][0] * t12 - a[3][1] * t02 + a[3][2] * t01);
        c[3][0] = -(a[2][1] * t23 - a[2][2] * t13 + a[2][3] * t12);
        c[3][1] = a[2][0] * t23 - a[2][2] * t03 + a[2][3] * t02;
        c[3][2] = -(a[2][0] * t13 - a[2][1] * t03 + a[2][3] * t01);
        c[3][3] = a[2][0] * t12 - a[2][1] * t02 + a[2][2] * t01;

        // Expansion along row 0, reusing its cofactors. The test below is exact: a nearly singular
        // matrix is still inverted, and a NaN determinant passes on into the result.
        const double det = a[0][0] * c[0][0] + a[0][1] * c[0][1] + a[0][2] * c[0][2] + a[0][3] * c[0][3];
        if (det == 0.0)
        {
            return CreateIdentity();
        }
        const double invDet = 1.0 / det;
        // The inverse is the transposed cofactor matrix over the determinant.
        Matrix4x4 result;
        for (int i = 0; i < 4; ++i)
        {
            // Writing the cofactors of row i into column i performs the transposition. Narrowing
            // to float comes after the scaling, since the cofactors alone may not fit.
            result.SetColumn(i,
                Vector4(static_cast<float>(c[i][0] * invDet), static_cast<float>(c[i][1] * invDet), static_cast<float>(c[i][2] * invDet),
                    static_cast<float>(c[i][3] * invDet)));
        }
        return result;
    }

    // Solves p' = B p + t for p, giving inverse(B) p' - inverse(B) t. With B twice the identity
    // and t = (4, 0, 0), the result has 0.5 on the block's diagonal and -2 as its x translation: 1
    // maps to 6 and back to 3 - 2 = 1.
    Matrix4x4 Matrix4x4::GetInverseTransform() const
    {
        // In double for the reason given with the full inverse: the block's determinant is a cube.
        double m[3][3];
        double t[3];
        for (int i = 0; i < 3; ++i)
        {
            float row[4];
            m_rows[i].StoreToFloat4(row);
            for (int j = 0; j < 3; ++j)
            {
                m[i][j] = row[j];
            }
            t[i] = row[3];
        }
        double adj[3][3];
        // Unlike c in GetInverseFull, adj is already transposed: adj[i][j] is the cofactor of
        // element (j, i). Hence the determinant below runs down column 0 of adj, and the result is
        // filled by rows.
        adj[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
        adj[0][1] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
        adj[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
        adj[1][0] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
        adj[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
        adj[1][2] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
        adj[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
        adj[2][1] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
        adj[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
        const double det = m[0][0] * adj[0][0] + m[0][1] * adj[1][0] + m[0][2] * adj[2][0];
        if (det == 0.0)
        {
            return CreateIdentity();
        }
        const double invDet = 1.0 / det;
        Matrix4x4 result = CreateIdentity();
        for (int i = 0; i < 3; ++i)
        {
            // Kept in double until the translation has been formed from them, so that rounding to
            // float happens once per element.
            const double r0 = adj[i][0] * invDet;
            const double r1 = adj[i][1] * invDet;
            const double r2 = adj[i][2] * invDet;
            result.SetRow(i,
                Vector4(static_cast<float>(r0), static_cast<float>(r1), static_cast<float>(r2),
                    static_cast<float>(-(r0 * t[0] + r1 * t[1] + r2 * t[2]))));
        }
        return result;
    }

    // Uses the transpose as the inverse of the block, which holds only for perpendicular unit
    // columns. With a uniform scale of 2 the product with the original would have 4 on its
    // diagonal instead of 1.
    Matrix4x4 Matrix4x4::GetInverseFast() const
    {
        const Matrix3x3 inverse = GetBlock().GetTranspose();
        return CreateFromBlock(inverse, -(inverse * GetTranslation()));
    }

    // Measures whole Vector4 columns, whereas Decompose measures only the upper three rows; the
    // two differ when row 3 has non-zero terms in columns 0 to 2.
    Vector3 Matrix4x4::RetrieveScale() const
    {
        return Vector3(GetColumn(0).GetLength(), GetColumn(1).GetLength(), GetColumn(2).GetLength());
    }

    Vector3 Matrix4x4::ExtractScale()
    {
        // The lengths must be taken before any row is divided. Each row holds one element of every
        // column, so a lane-wise division scales the columns, and the 1 in w spares column 3.
        const Vector3 scale = RetrieveScale();
        const Vector4 divisor = WithW(scale, 1.0f);
        for (Vector4& row : m_rows)
        {
            row /= divisor;
        }
        return scale;
    }

    // For an affine matrix this equals multiplying by CreateScale(scale) on the right, so the
    // scale acts before the rotation and the translation is unaffected.
    void Matrix4x4::MultiplyByScale(const Vector3& scale)
    {
        const Vector4 factors = WithW(scale, 1.0f);
        for (int i = 0; i < 3; ++i)
        {
            m_rows[i] *= factors;
        }
    }

    bool Matrix4x4::IsClose(const Matrix4x4& rhs, float tolerance) const
    {
        const Simd::Vec4 limit = Simd::Splat(tolerance);
        for (int i = 0; i < RowCount; ++i)
        {
            const Simd::Vec4 diff = Simd::Abs(_mm_sub_ps(m_rows[i].GetSimdValue(), rhs.m_rows[i].GetSimdValue()));
            // The mask has one bit per lane, and 15 means all four passed. A NaN difference
            // compares false, so matrices with NaN, or with equal infinities, are never close; a
            // tolerance of 0 rejects even identical matrices.
            if (Simd::Mask(_mm_cmplt_ps(diff, limit)) != 15)
            {
                return false;
            }
        }
        return true;
    }

    bool Matrix4x4::IsFinite() const
    {
        return m_rows[0].IsFinite() && m_rows[1].IsFinite() && m_rows[2].IsFinite() && m_rows[3].IsFinite();
    }

    // Any scale or shear in the block is lost with it; the w of each row is carried over to keep
    // the translation.
    void Matrix4x4::SetRotationPartFromQuaternion(const Quaternion& q)
    {
        const Matrix3x3 rotation = Matrix3x3::CreateFromQuaternion(q);
        for (int i = 0; i < 3; ++i)
        {
            m_rows[i] = WithW(rotation.GetRow(i), m_rows[i].GetW());
        }
    }

    Matrix4x4 Matrix4x4::CreateFromBlock(const Matrix3x3& block, const Vector3& translation)
    {
        return CreateFromRows(
            WithW(block.GetRow(0), translation.GetX()), WithW(block.GetRow(1), translation.GetY()),
            WithW(block.GetRow(2), translation.GetZ()), Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    }

    Matrix3x3 Matrix4x4::GetBlock() const
    {
        return Matrix3x3::CreateFromRows(Xyz(m_rows[0]), Xyz(m_rows[1]), Xyz(m_rows[2]));
    }
} // namespace VQ

namespace VQ
{
    // The float form comes first and is offered every context; the script class is added only when
    // the cast finds a behavior context.
    void Matrix4x4::Reflect(ReflectContext* context)
    {
        ReflectFloatBasedType<Matrix4x4, &Matrix4x4::CreateFromColumnMajorFloat16, &Matrix4x4::StoreToColumnMajorFloat16, 16>(context);
        if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            Internal::ReflectMatrix4x4Script(*behavior);
        }
    }
} // namespace VQ

namespace VQ
{
    // Handles one kind of context per call: stored fields for a serialize context, script
    // functions for a behavior context.
    void MatrixMxN::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<MatrixMxN>()
                ->Version(1)
                ->Field("RowCount", &MatrixMxN::m_rowCount)
                ->Field("ColCount", &MatrixMxN::m_colCount)
                ->Field("RowGroups", &MatrixMxN::m_numRowGroups)
                ->Field("ColGroups", &MatrixMxN::m_numColGroups)
                ->Field("Values", &MatrixMxN::m_values);
            // Edit data is optional, so its absence is normal. Only the two dimensions are given
            // edit elements, each calling OnDimensionsChanged after a change; the group counts and
            // values are stored but not offered for editing.
            if (EditContext* edit = serialize->GetEditContext())
            {
                namespace E = Internal::MathEdit;
                edit->Class<MatrixMxN>("MxN-Dimensional Matrix", "")
                    ->ClassElement(E::EditorData, "")
                    ->DataElement(E::DefaultHandler, &MatrixMxN::m_rowCount, "Total Rows", "The total number of rows in the matrix")
                    ->Attribute(E::ChangeNotify, &MatrixMxN::OnDimensionsChanged)
                    ->DataElement(E::DefaultHandler, &MatrixMxN::m_colCount, "Total Columns", "The total number of columns in the matrix")
                    ->Attribute(E::ChangeNotify, &MatrixMxN::OnDimensionsChanged);
            }
        }
        else if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            Internal::ReflectMatrixMxNScript(*behavior);
        }
    }
} // namespace VQ
