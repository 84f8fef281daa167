/*
 * Builds, reads, multiplies, inverts and decomposes 3-by-4 affine matrices held as three Vector4
 * rows, with the translation spread over the w lanes. The rotation, quaternion and scale factories
 * build a Matrix3x3 and pass it through CreateFromMatrix3x3AndTranslation, which adds the w lanes.
 * Transposes, inverses and determinants first go the other way: GetBlock copies out the linear
 * part and Matrix3x3 does the arithmetic. Row access is a plain copy, while column access gathers
 * or replaces one lane in each row. Reflect ties the type to serialization and to its script
 * class.
 */
#include <VqCore/Math/Matrix3x4.h>

#include <VqCore/Math/FloatBasedContainerSerializer.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Internal/LookAt.h>
#include <VqCore/Math/MathApprox.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix3x4Script.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/RTTI/BehaviorContext.h>

#include <cmath>

namespace VQ
{
    namespace
    {
        bool IsRowValid(int row)
        {
            return row >= 0 && row < Matrix3x4::RowCount;
        }

        bool IsColumnValid(int col)
        {
            return col >= 0 && col < Matrix3x4::ColCount;
        }

        Vector3 Xyz(const Vector4& v)
        {
            return Vector3(v.GetSimdValue());
        }

        // Joins three linear elements to a fourth lane: a translation component when building a
        // row, 1 when building scale factors that must leave the translation alone.
        Vector4 WithW(const Vector3& v, float w)
        {
            return Vector4::CreateFromVector3AndFloat(v, w);
        }

        // Into [0, 2 pi): the remainder of a truncating division, lifted when negative.
        float WrapAngle(float angle)
        {
            // For -7 the quotient truncates to -1, leaving about -0.717, and the lift by 2 pi
            // gives about 5.566.
            const float wrapped = angle - std::trunc(angle / Constants::TwoPi) * Constants::TwoPi;
            return angle < 0.0f ? wrapped + Constants::TwoPi : wrapped;
        }
    } // namespace

    Matrix3x4 Matrix3x4::CreateIdentity()
    {
        return CreateFromRows(Vector4(1.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 1.0f, 0.0f, 0.0f), Vector4(0.0f, 0.0f, 1.0f, 0.0f));
    }

    Matrix3x4 Matrix3x4::CreateZero()
    {
        return CreateFromValue(0.0f);
    }

    Matrix3x4 Matrix3x4::CreateFromValue(float value)
    {
        const Vector4 row(value);
        return CreateFromRows(row, row, row);
    }

    Matrix3x4 Matrix3x4::CreateFromRows(const Vector4& row0, const Vector4& row1, const Vector4& row2)
    {
        Matrix3x4 m;
        m.SetRows(row0, row1, row2);
        return m;
    }

    Matrix3x4 Matrix3x4::CreateFromColumns(const Vector3& col0, const Vector3& col1, const Vector3& col2, const Vector3& col3)
    {
        Matrix3x4 m;
        m.SetColumns(col0, col1, col2, col3);
        return m;
    }

    Matrix3x4 Matrix3x4::CreateRotationX(float angle)
    {
        return CreateFromMatrix3x3(Matrix3x3::CreateRotationX(angle));
    }

    Matrix3x4 Matrix3x4::CreateRotationY(float angle)
    {
        return CreateFromMatrix3x3(Matrix3x3::CreateRotationY(angle));
    }

    Matrix3x4 Matrix3x4::CreateRotationZ(float angle)
    {
        return CreateFromMatrix3x3(Matrix3x3::CreateRotationZ(angle));
    }

    Matrix3x4 Matrix3x4::CreateFromQuaternion(const Quaternion& q)
    {
        return CreateFromQuaternionAndTranslation(q, Vector3::CreateZero());
    }

    Matrix3x4 Matrix3x4::CreateFromQuaternionAndTranslation(const Quaternion& q, const Vector3& translation)
    {
        return CreateFromMatrix3x3AndTranslation(Matrix3x3::CreateFromQuaternion(q), translation);
    }

    Matrix3x4 Matrix3x4::CreateFromMatrix3x3(const Matrix3x3& m)
    {
        return CreateFromMatrix3x3AndTranslation(m, Vector3::CreateZero());
    }

    Matrix3x4 Matrix3x4::CreateFromMatrix3x3AndTranslation(const Matrix3x3& m, const Vector3& translation)
    {
        // Row i takes component i of the translation as its w lane, so (5, 6, 7) becomes the last
        // elements of rows 0, 1 and 2 and reads back as column 3.
        return CreateFromRows(
            WithW(m.GetRow(0), translation.GetX()), WithW(m.GetRow(1), translation.GetY()), WithW(m.GetRow(2), translation.GetZ()));
    }

    Matrix3x4 Matrix3x4::CreateScale(const Vector3& scale)
    {
        return CreateDiagonal(scale);
    }

    Matrix3x4 Matrix3x4::CreateDiagonal(const Vector3& diagonal)
    {
        return CreateFromMatrix3x3(Matrix3x3::CreateDiagonal(diagonal));
    }

    Matrix3x4 Matrix3x4::CreateTranslation(const Vector3& translation)
    {
        // SetTranslation writes column 3 only, and a default-constructed matrix has unset
        // elements, so the block must come from the identity.
        Matrix3x4 m = CreateIdentity();
        m.SetTranslation(translation);
        return m;
    }

    Matrix3x4 Matrix3x4::UnsafeCreateFromMatrix4x4(const Matrix4x4& m)
    {
        return CreateFromRows(m.GetRow(0), m.GetRow(1), m.GetRow(2));
    }

    Matrix3x4 Matrix3x4::CreateFromColumnMajorFloat12(const float* values)
    {
        // Each column takes three consecutive floats, which puts the translation in values[9] to
        // values[11]. The order must match StoreToColumnMajorFloat12, or stored matrices would not
        // read back.
        return CreateFromColumns(
            Vector3::CreateFromFloat3(values), Vector3::CreateFromFloat3(values + 3), Vector3::CreateFromFloat3(values + 6),
            Vector3::CreateFromFloat3(values + 9));
    }

    Matrix3x4 Matrix3x4::CreateLookAt(const Vector3& from, const Vector3& to, Constants::Axis forwardAxis)
    {
        Vector3 basisX;
        Vector3 basisY;
        Vector3 basisZ;
        // The axes are used only on success. The fallback is the whole identity, so its
        // translation is 0 and not from.
        if (!Internal::LookAtBasis(from, to, forwardAxis, basisX, basisY, basisZ))
        {
            VQ_Error("Matrix3x4", false, "Can't create look-at matrix when 'to' and 'from' positions are equal.");
            return CreateIdentity();
        }
        // With from in column 3 the matrix carries its own origin to from.
        return CreateFromColumns(basisX, basisY, basisZ, from);
    }

    void Matrix3x4::StoreToColumnMajorFloat12(float* values) const
    {
        for (int col = 0; col < ColCount; ++col)
        {
            // Element (1, 2) lands at values[7]. The caller must provide room for 12 floats.
            GetColumn(col).StoreToFloat3(values + 3 * col);
        }
    }

    float Matrix3x4::GetElement(int row, int col) const
    {
        // The early return does not depend on the assertion stopping the program: a bad index
        // never reaches the row array.
        if (!IsRowValid(row) || !IsColumnValid(col))
        {
            VQ_Assert(false, "Matrix3x4 element (%d, %d) is out of range", row, col);
            return 0.0f;
        }
        return Simd::GetLane(m_rows[row].GetSimdValue(), col);
    }

    void Matrix3x4::SetElement(int row, int col, float value)
    {
        if (!IsRowValid(row) || !IsColumnValid(col))
        {
            VQ_Assert(false, "Matrix3x4 element (%d, %d) is out of range", row, col);
            return;
        }
        // The row is copied out, one lane replaced and the whole row stored back, so the other
        // three elements keep their values.
        m_rows[row] = Vector4(Simd::SetLane(m_rows[row].GetSimdValue(), col, value));
    }

    Vector4 Matrix3x4::GetRow(int row) const
    {
        if (!IsRowValid(row))
        {
            VQ_Assert(false, "Matrix3x4 row %d is out of range", row);
            return Vector4::CreateZero();
        }
        return m_rows[row];
    }

    Vector3 Matrix3x4::GetRowAsVector3(int row) const
    {
        return Xyz(GetRow(row));
    }

    void Matrix3x4::SetRow(int row, const Vector4& v)
    {
        if (!IsRowValid(row))
        {
            VQ_Assert(false, "Matrix3x4 row %d is out of range", row);
            return;
        }
        m_rows[row] = v;
    }

    Vector3 Matrix3x4::GetColumn(int col) const
    {
        if (!IsColumnValid(col))
        {
            VQ_Assert(false, "Matrix3x4 column %d is out of range", col);
            return Vector3::CreateZero();
        }
        // A column is not contiguous in memory, so it is gathered from the same lane of each row;
        // column 3 comes from the w lanes.
        return Vector3(
            Simd::GetLane(m_rows[0].GetSimdValue(), col),
            Simd::GetLane(m_rows[1].GetSimdValue(), col),
            Simd::GetLane(m_rows[2].GetSimdValue(), col));
    }

    void Matrix3x4::SetColumn(int col, const Vector3& v)
    {
        // One test covers all three writes below, so a rejected index leaves no half-written
        // column.
        if (!IsColumnValid(col))
        {
            VQ_Assert(false, "Matrix3x4 column %d is out of range", col);
            return;
        }
        m_rows[0] = Vector4(Simd::SetLane(m_rows[0].GetSimdValue(), col, v.GetX()));
        m_rows[1] = Vector4(Simd::SetLane(m_rows[1].GetSimdValue(), col, v.GetY()));
        m_rows[2] = Vector4(Simd::SetLane(m_rows[2].GetSimdValue(), col, v.GetZ()));
    }

    // The pointers are written through untested, so none may be null.
    void Matrix3x4::GetRows(Vector4* row0, Vector4* row1, Vector4* row2) const
    {
        *row0 = m_rows[0];
        *row1 = m_rows[1];
        *row2 = m_rows[2];
    }

    void Matrix3x4::SetRows(const Vector4& row0, const Vector4& row1, const Vector4& row2)
    {
        m_rows[0] = row0;
        m_rows[1] = row1;
        m_rows[2] = row2;
    }

    // GetBasisAndTranslation forwards here and relies on this order: three basis columns, then the
    // translation. None of the pointers may be null.
    void Matrix3x4::GetColumns(Vector3* col0, Vector3* col1, Vector3* col2, Vector3* col3) const
    {
        *col0 = GetColumn(0);
        *col1 = GetColumn(1);
        *col2 = GetColumn(2);
        *col3 = GetColumn(3);
    }

    void Matrix3x4::SetColumns(const Vector3& col0, const Vector3& col1, const Vector3& col2, const Vector3& col3)
    {
        // Row 0 collects the x components of the four columns, row 1 the y and row 2 the z. No old
        // element is read, so this also works on an unset matrix.
        m_rows[0].Set(col0.GetX(), col1.GetX(), col2.GetX(), col3.GetX());
        m_rows[1].Set(col0.GetY(), col1.GetY(), col2.GetY(), col3.GetY());
        m_rows[2].Set(col0.GetZ(), col1.GetZ(), col2.GetZ(), col3.GetZ());
    }

    Matrix3x4 Matrix3x4::operator*(const Matrix3x4& rhs) const
    {
        // Writing to a separate result keeps both operands intact during the loop, which matters
        // when a matrix is multiplied by itself.
        Matrix3x4 result;
        for (int i = 0; i < RowCount; ++i)
        {
            const Vector4& a = m_rows[i];
            // Each result row is a blend of the rhs rows weighted by this row's x, y and z. The
            // implied rhs row (0, 0, 0, 1) adds only this row's own w. A scale by 2 times a
            // translation of 1 along x gives row 0 as (2, 0, 0, 2); in the opposite order it is
            // (2, 0, 0, 1).
            result.m_rows[i] = rhs.m_rows[0] * a.GetX() + rhs.m_rows[1] * a.GetY() + rhs.m_rows[2] * a.GetZ()
                + Vector4(0.0f, 0.0f, 0.0f, a.GetW());
        }
        return result;
    }

    Vector3 Matrix3x4::operator*(const Vector3& p) const
    {
        return Vector3(
            m_rows[0].Dot3(p) + m_rows[0].GetW(), m_rows[1].Dot3(p) + m_rows[1].GetW(), m_rows[2].Dot3(p) + m_rows[2].GetW());
    }

    Vector4 Matrix3x4::operator*(const Vector4& v) const
    {
        // With w = 1 the translation applies in full, as for a point; with w = 0 it drops out, as
        // for a direction.
        return Vector4(m_rows[0].Dot(v), m_rows[1].Dot(v), m_rows[2].Dot(v), v.GetW());
    }

    bool Matrix3x4::operator==(const Matrix3x4& rhs) const
    {
        return m_rows[0] == rhs.m_rows[0] && m_rows[1] == rhs.m_rows[1] && m_rows[2] == rhs.m_rows[2];
    }

    Vector3 Matrix3x4::Multiply3x3(const Vector3& d) const
    {
        return Vector3(m_rows[0].Dot3(d), m_rows[1].Dot3(d), m_rows[2].Dot3(d));
    }

    Matrix3x4 Matrix3x4::GetTranspose() const
    {
        // Transposing would move the translation into the fourth row, which is not stored. It is
        // therefore lost, and transposing twice does not bring it back.
        return CreateFromMatrix3x3(GetBlock().GetTranspose());
    }

    Matrix3x4 Matrix3x4::GetTranspose3x3() const
    {
        return CreateFromMatrix3x3AndTranslation(GetBlock().GetTranspose(), GetTranslation());
    }

    Matrix3x4 Matrix3x4::GetInverseFull() const
    {
        const Matrix3x3 block = GetBlock();
        const float det = block.GetDeterminant();
        Matrix3x3 inverse;
        // The determinant grows with the cube of a uniform scale: a scale of 0.01 gives 0.000001.
        // The test therefore depends on size as well as on how close the columns are to being
        // dependent.
        if (std::fabs(det) <= Constants::FloatEpsilon)
        {
            VQ_Warning("Matrix3x4", false, "GetInverseFull could not calculate inverse as determinant was zero");
            inverse = Matrix3x3::CreateIdentity();
        }
        else
        {
            inverse = block.GetAdjugate() * (1.0f / det);
        }
        // From p' = B p + t follows p = B^-1 p' - B^-1 t, so the new translation is the old one
        // sent through the inverse block and negated. With the identity fallback it is simply -t.
        return CreateFromMatrix3x3AndTranslation(inverse, -(inverse * GetTranslation()));
    }

    Matrix3x4 Matrix3x4::GetInverseFast() const
    {
        // The transpose equals the inverse only for orthonormal rows. A block scaled by 2 would
        // come back still scaled by 2 instead of 0.5.
        const Matrix3x3 inverse = GetBlock().GetTranspose();
        return CreateFromMatrix3x3AndTranslation(inverse, -(inverse * GetTranslation()));
    }

    float Matrix3x4::GetDeterminant3x3() const
    {
        return GetBlock().GetDeterminant();
    }

    // A negative determinant flips all three factors, because the lengths alone can't tell which
    // axis was mirrored: a diagonal of (-2, 3, 4) gives (-2, -3, -4).
    Vector3 Matrix3x4::RetrieveScale() const
    {
        // The sign bit of the determinant, so -0 counts as negative.
        return GetBlock().RetrieveScale() * std::copysign(1.0f, GetDeterminant3x3());
    }

    Vector3 Matrix3x4::ExtractScale()
    {
        // The scale must be taken before the rows change, since it is measured from them.
        const Vector3 scale = RetrieveScale();
        // Multiplying a row lane by lane divides each column by its own factor; the 1 in w keeps
        // the translation. For a diagonal of (-2, 3, 4) the block left behind is (1, -1, -1),
        // whose determinant is positive.
        const Vector4 reciprocal = WithW(scale.GetReciprocal(), 1.0f);
        for (Vector4& row : m_rows)
        {
            row *= reciprocal;
        }
        return scale;
    }

    Matrix3x4 Matrix3x4::GetMultipliedByScale(const Vector3& scale) const
    {
        // Scaling columns equals multiplying by a scale matrix on the right, so points are scaled
        // before the linear part acts on them.
        const Vector4 factors = WithW(scale, 1.0f);
        return CreateFromRows(m_rows[0] * factors, m_rows[1] * factors, m_rows[2] * factors);
    }

    bool Matrix3x4::IsOrthogonal(float tolerance) const
    {
        const Vector3 row0 = Xyz(m_rows[0]);
        const Vector3 row1 = Xyz(m_rows[1]);
        const Vector3 row2 = Xyz(m_rows[2]);
        // Orthonormal rows imply orthonormal columns in a square block, so rows suffice.
        // Handedness is not tested: a mirrored block can pass.
        return std::fabs(row0.GetLengthSq() - 1.0f) <= tolerance && std::fabs(row1.GetLengthSq() - 1.0f) <= tolerance
            && std::fabs(row2.GetLengthSq() - 1.0f) <= tolerance && std::fabs(row0.Dot(row1)) < tolerance
            && std::fabs(row0.Dot(row2)) < tolerance && std::fabs(row2.Dot(row1)) < tolerance;
    }

    Matrix3x4 Matrix3x4::GetOrthogonalized() const
    {
        const Vector3 row1 = Xyz(m_rows[1]);
        const Vector3 row2 = Xyz(m_rows[2]);
        // Row 0 is never read; it is replaced by the normal to rows 1 and 2. Row 2 keeps its
        // direction and row 1 is turned to be perpendicular to it. The result is right-handed, so
        // a mirroring in the input is not kept.
        const Vector3 x = row1.Cross(row2).GetNormalizedSafe();
        const Vector3 y = row2.Cross(x).GetNormalizedSafe();
        // No normalisation is needed here, as the cross product of two perpendicular unit vectors
        // already has length 1.
        const Vector3 z = x.Cross(y);
        const Vector3 t = GetTranslation();
        return CreateFromRows(WithW(x, t.GetX()), WithW(y, t.GetY()), WithW(z, t.GetZ()));
    }

    bool Matrix3x4::IsClose(const Matrix3x4& rhs, float tolerance) const
    {
        for (int i = 0; i < RowCount; ++i)
        {
            if (!m_rows[i].IsClose(rhs.m_rows[i], tolerance))
            {
                return false;
            }
        }
        return true;
    }

    bool Matrix3x4::IsFinite() const
    {
        return m_rows[0].IsFinite() && m_rows[1].IsFinite() && m_rows[2].IsFinite();
    }

    void Matrix3x4::SetRotationPartFromQuaternion(const Quaternion& q)
    {
        const Matrix3x3 rotation = Matrix3x3::CreateFromQuaternion(q);
        for (int i = 0; i < RowCount; ++i)
        {
            // The old w is read before the row is replaced, which is what preserves the
            // translation.
            m_rows[i] = WithW(rotation.GetRow(i), m_rows[i].GetW());
        }
    }

    // Undoes the product written out in SetFromEulerRadians, treating the block as a pure
    // rotation. The middle angle is recovered within a quarter turn of 0, so other inputs return
    // as an equivalent triple: (0, 2, 0) comes back as about (pi, 1.14, pi).
    Vector3 Matrix3x4::GetEulerRadians() const
    {
        const float m00 = m_rows[0].GetX(), m01 = m_rows[0].GetY(), m02 = m_rows[0].GetZ();
        const float m10 = m_rows[1].GetX(), m11 = m_rows[1].GetY(), m12 = m_rows[1].GetZ();
        const float m20 = m_rows[2].GetX(), m21 = m_rows[2].GetY(), m22 = m_rows[2].GetZ();

        // Elements m12 and m22 hold -sin(x) cos(y) and cos(x) cos(y), so for a positive cos(y)
        // this is -x. The negated angle is kept for the z step below.
        const float angleX = MathApprox::Atan2(m12, m22);
        const float x = -angleX;
        // Element m02 is sin(y), and the root is the size of cos(y), which is never negative.
        const float y = -MathApprox::Atan2(-m02, std::sqrt(m00 * m00 + m01 * m01));
        Simd::Vec4 sines;
        Simd::Vec4 cosines;
        MathApprox::SinCos(Simd::Splat(angleX), sines, cosines);
        const float s = Simd::Get<0>(sines);
        const float c = Simd::Get<0>(cosines);
        // Undoing the x rotation on rows 1 and 2 leaves -sin(z) and cos(z). Elements m00 and m01
        // would not serve at y = pi/2, where both shrink to 0 with cos(y).
        const float z = -MathApprox::Atan2(s * m20 - c * m10, c * m11 - s * m21);
        return Vector3(WrapAngle(x), WrapAngle(y), WrapAngle(z));
    }

    void Matrix3x4::SetFromEulerRadians(const Vector3& angles)
    {
        Simd::Vec4 sines;
        Simd::Vec4 cosines;
        // One call handles the three angles in parallel lanes; the fourth lane of the results is
        // not used.
        MathApprox::SinCos(angles.GetSimdValue(), sines, cosines);
        const float sx = Simd::Get<0>(sines), sy = Simd::Get<1>(sines), sz = Simd::Get<2>(sines);
        const float cx = Simd::Get<0>(cosines), cy = Simd::Get<1>(cosines), cz = Simd::Get<2>(cosines);
        // For angles (0, 0, pi/2) the rows become (0, -1, 0), (1, 0, 0) and (0, 0, 1), which turns
        // the x axis onto the y axis. GetEulerRadians depends on these exact terms and signs.
        m_rows[0].Set(cy * cz, -cy * sz, sy, 0.0f);
        m_rows[1].Set(cx * sz + sx * sy * cz, cx * cz - sx * sy * sz, -sx * cy, 0.0f);
        m_rows[2].Set(sx * sz - cx * sy * cz, sx * cz + cx * sy * sz, cx * cy, 0.0f);
    }

    Matrix3x3 Matrix3x4::GetBlock() const
    {
        return Matrix3x3::CreateFromRows(Xyz(m_rows[0]), Xyz(m_rows[1]), Xyz(m_rows[2]));
    }
} // namespace VQ

namespace VQ
{
    void Matrix3x4::Reflect(ReflectContext* context)
    {
        // The count of 12 must agree with what the two conversion functions read and write.
        ReflectFloatBasedType<Matrix3x4, &Matrix3x4::CreateFromColumnMajorFloat12, &Matrix3x4::StoreToColumnMajorFloat12, 12>(context);
        // The cast gives null for other kinds of context, and the script class is then skipped.
        if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            Internal::ReflectMatrix3x4Script(*behavior);
        }
    }
} // namespace VQ
