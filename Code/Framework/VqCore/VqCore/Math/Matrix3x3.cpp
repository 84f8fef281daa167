/*
 * Builds, combines and takes apart 3-by-3 matrices held as three row vectors. Row access is
 * direct, while column access gathers or replaces one SIMD lane in each row, so column-wise code
 * works through a transpose or through lanes. The factories fill a fresh matrix through SetRows,
 * SetColumns or SetRotationPartFromQuaternion, and because the default constructor sets nothing,
 * each of those writes all nine elements. The inverse combines the adjugate with the determinant,
 * and the polar decomposition iterates on cofactors and ends in GetOrthogonalized. Reflect
 * publishes the column-major float form and, for a behavior context, the script interface.
 */
#include <VqCore/Math/Matrix3x3.h>

#include <VqCore/Math/FloatBasedContainerSerializer.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/MathApprox.h>
#include <VqCore/Math/Matrix3x3Script.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/RTTI/BehaviorContext.h>

#include <cmath>

namespace VQ
{
    namespace
    {
        // Serves both row and column indices. A row index selects an array entry and a column
        // index a SIMD lane, so lane 3, which is no part of the matrix, must be refused too.
        bool IsIndexValid(int index)
        {
            return index >= 0 && index < 3;
        }

        // The approximation works on four lanes at once, so the angle is copied to all of them and
        // lane 0 is read back.
        void SinCos(float angle, float& s, float& c)
        {
            Simd::Vec4 sines;
            Simd::Vec4 cosines;
            MathApprox::SinCos(Simd::Splat(angle), sines, cosines);
            s = Simd::Get<0>(sines);
            c = Simd::Get<0>(cosines);
        }
    } // namespace

    Matrix3x3 Matrix3x3::CreateIdentity()
    {
        return CreateFromRows(Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f));
    }

    Matrix3x3 Matrix3x3::CreateZero()
    {
        return CreateFromValue(0.0f);
    }

    Matrix3x3 Matrix3x3::CreateFromValue(float value)
    {
        const Vector3 row(value);
        return CreateFromRows(row, row, row);
    }

    Matrix3x3 Matrix3x3::CreateFromRows(const Vector3& row0, const Vector3& row1, const Vector3& row2)
    {
        Matrix3x3 m;
        m.SetRows(row0, row1, row2);
        return m;
    }

    Matrix3x3 Matrix3x3::CreateFromColumns(const Vector3& col0, const Vector3& col1, const Vector3& col2)
    {
        Matrix3x3 m;
        m.SetColumns(col0, col1, col2);
        return m;
    }

    // Column 1 becomes (0, c, s): a quarter turn, with s = 1 and c = 0, takes Y to Z.
    Matrix3x3 Matrix3x3::CreateRotationX(float angle)
    {
        float s;
        float c;
        SinCos(angle, s, c);
        return CreateFromRows(Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, c, -s), Vector3(0.0f, s, c));
    }

    // The minus sign sits in row 2 here, not in the upper row as for X and Z, because a
    // right-handed turn about Y takes Z to X and X to -Z.
    Matrix3x3 Matrix3x3::CreateRotationY(float angle)
    {
        float s;
        float c;
        SinCos(angle, s, c);
        return CreateFromRows(Vector3(c, 0.0f, s), Vector3(0.0f, 1.0f, 0.0f), Vector3(-s, 0.0f, c));
    }

    Matrix3x3 Matrix3x3::CreateRotationZ(float angle)
    {
        float s;
        float c;
        SinCos(angle, s, c);
        return CreateFromRows(Vector3(c, -s, 0.0f), Vector3(s, c, 0.0f), Vector3(0.0f, 0.0f, 1.0f));
    }

    Matrix3x3 Matrix3x3::CreateFromQuaternion(const Quaternion& q)
    {
        Matrix3x3 m;
        m.SetRotationPartFromQuaternion(q);
        return m;
    }

    // The uniform scale multiplies all nine elements, so it commutes with the rotation and the
    // order of the two does not matter.
    Matrix3x3 Matrix3x3::CreateFromTransform(const Transform& t)
    {
        return CreateFromQuaternion(t.GetRotation()) * t.GetUniformScale();
    }

    Matrix3x3 Matrix3x3::CreateFromMatrix4x4(const Matrix4x4& m)
    {
        return CreateFromRows(m.GetRowAsVector3(0), m.GetRowAsVector3(1), m.GetRowAsVector3(2));
    }

    Matrix3x3 Matrix3x3::CreateScale(const Vector3& scale)
    {
        return CreateDiagonal(scale);
    }

    Matrix3x3 Matrix3x3::CreateDiagonal(const Vector3& diagonal)
    {
        return CreateFromRows(
            Vector3(diagonal.GetX(), 0.0f, 0.0f), Vector3(0.0f, diagonal.GetY(), 0.0f), Vector3(0.0f, 0.0f, diagonal.GetZ()));
    }

    // For v = (0, 0, 1) the rows are (0, -1, 0), (1, 0, 0) and (0, 0, 0), which take (1, 0, 0) to
    // (0, 1, 0), as Z x X = Y demands. The result is singular for any finite v, since v x v = 0.
    Matrix3x3 Matrix3x3::CreateCrossProduct(const Vector3& v)
    {
        return CreateFromRows(
            Vector3(0.0f, -v.GetZ(), v.GetY()), Vector3(v.GetZ(), 0.0f, -v.GetX()), Vector3(-v.GetY(), v.GetX(), 0.0f));
    }

    // The caller must supply nine readable floats. Entry values[3 * col + row] becomes element
    // (row, col), so values[1] is element (1, 0). StoreToColumnMajorFloat9 must keep the same
    // order, as Reflect pairs the two.
    Matrix3x3 Matrix3x3::CreateFromColumnMajorFloat9(const float* values)
    {
        return CreateFromColumns(
            Vector3::CreateFromFloat3(values), Vector3::CreateFromFloat3(values + 3), Vector3::CreateFromFloat3(values + 6));
    }

    void Matrix3x3::StoreToColumnMajorFloat9(float* values) const
    {
        GetColumn(0).StoreToFloat3(values);
        GetColumn(1).StoreToFloat3(values + 3);
        GetColumn(2).StoreToFloat3(values + 6);
    }

    float Matrix3x3::GetElement(int row, int col) const
    {
        if (!IsIndexValid(row) || !IsIndexValid(col))
        {
            VQ_Assert(false, "Matrix3x3 element (%d, %d) is out of range", row, col);
            return 0.0f;
        }
        return Simd::GetLane(m_rows[row].GetSimdValue(), col);
    }

    void Matrix3x3::SetElement(int row, int col, float value)
    {
        if (!IsIndexValid(row) || !IsIndexValid(col))
        {
            VQ_Assert(false, "Matrix3x3 element (%d, %d) is out of range", row, col);
            return;
        }
        // The lane is replaced in a copy of the row's register and the whole row written back,
        // which leaves the other two elements as they were.
        m_rows[row] = Vector3(Simd::SetLane(m_rows[row].GetSimdValue(), col, value));
    }

    Vector3 Matrix3x3::GetRow(int row) const
    {
        if (!IsIndexValid(row))
        {
            VQ_Assert(false, "Matrix3x3 row %d is out of range", row);
            return Vector3::CreateZero();
        }
        return m_rows[row];
    }

    void Matrix3x3::SetRow(int row, const Vector3& v)
    {
        if (!IsIndexValid(row))
        {
            VQ_Assert(false, "Matrix3x3 row %d is out of range", row);
            return;
        }
        m_rows[row] = v;
    }

    Vector3 Matrix3x3::GetColumn(int col) const
    {
        if (!IsIndexValid(col))
        {
            VQ_Assert(false, "Matrix3x3 column %d is out of range", col);
            return Vector3::CreateZero();
        }
        return Vector3(
            Simd::GetLane(m_rows[0].GetSimdValue(), col),
            Simd::GetLane(m_rows[1].GetSimdValue(), col),
            Simd::GetLane(m_rows[2].GetSimdValue(), col));
    }

    // The index is tested before the first row is touched, so a refused call cannot leave the
    // column half written.
    void Matrix3x3::SetColumn(int col, const Vector3& v)
    {
        if (!IsIndexValid(col))
        {
            VQ_Assert(false, "Matrix3x3 column %d is out of range", col);
            return;
        }
        m_rows[0] = Vector3(Simd::SetLane(m_rows[0].GetSimdValue(), col, v.GetX()));
        m_rows[1] = Vector3(Simd::SetLane(m_rows[1].GetSimdValue(), col, v.GetY()));
        m_rows[2] = Vector3(Simd::SetLane(m_rows[2].GetSimdValue(), col, v.GetZ()));
    }

    void Matrix3x3::GetRows(Vector3* row0, Vector3* row1, Vector3* row2) const
    {
        *row0 = m_rows[0];
        *row1 = m_rows[1];
        *row2 = m_rows[2];
    }

    void Matrix3x3::SetRows(const Vector3& row0, const Vector3& row1, const Vector3& row2)
    {
        m_rows[0] = row0;
        m_rows[1] = row1;
        m_rows[2] = row2;
    }

    void Matrix3x3::GetColumns(Vector3* col0, Vector3* col1, Vector3* col2) const
    {
        // The columns of this matrix are the rows of its transpose, so one transposition replaces
        // three separate gathers.
        const Matrix3x3 t = GetTranspose();
        t.GetRows(col0, col1, col2);
    }

    void Matrix3x3::SetColumns(const Vector3& col0, const Vector3& col1, const Vector3& col2)
    {
        m_rows[0].Set(col0.GetX(), col1.GetX(), col2.GetX());
        m_rows[1].Set(col0.GetY(), col1.GetY(), col2.GetY());
        m_rows[2].Set(col0.GetZ(), col1.GetZ(), col2.GetZ());
    }

    Vector3 Matrix3x3::GetDiagonal() const
    {
        return Vector3(m_rows[0].GetX(), m_rows[1].GetY(), m_rows[2].GetZ());
    }

    Matrix3x3 Matrix3x3::operator*(const Matrix3x3& rhs) const
    {
        Matrix3x3 result;
        for (int i = 0; i < RowCount; ++i)
        {
            const Vector3& a = m_rows[i];
            // Row i of the product is the rows of rhs weighted by the elements of row i on the
            // left. With a = (1, 2, 0) it is rhs row 0 plus twice rhs row 1. No column of rhs has
            // to be gathered.
            result.m_rows[i] = rhs.m_rows[0] * a.GetX() + rhs.m_rows[1] * a.GetY() + rhs.m_rows[2] * a.GetZ();
        }
        return result;
    }

    Vector3 Matrix3x3::operator*(const Vector3& v) const
    {
        return Vector3(m_rows[0].Dot(v), m_rows[1].Dot(v), m_rows[2].Dot(v));
    }

    Matrix3x3 Matrix3x3::operator*(float s) const
    {
        return CreateFromRows(m_rows[0] * s, m_rows[1] * s, m_rows[2] * s);
    }

    Matrix3x3 Matrix3x3::operator/(float s) const
    {
        return CreateFromRows(m_rows[0] / s, m_rows[1] / s, m_rows[2] / s);
    }

    Matrix3x3 Matrix3x3::operator+(const Matrix3x3& rhs) const
    {
        return CreateFromRows(m_rows[0] + rhs.m_rows[0], m_rows[1] + rhs.m_rows[1], m_rows[2] + rhs.m_rows[2]);
    }

    Matrix3x3 Matrix3x3::operator-(const Matrix3x3& rhs) const
    {
        return CreateFromRows(m_rows[0] - rhs.m_rows[0], m_rows[1] - rhs.m_rows[1], m_rows[2] - rhs.m_rows[2]);
    }

    Matrix3x3 Matrix3x3::operator-() const
    {
        return CreateFromRows(-m_rows[0], -m_rows[1], -m_rows[2]);
    }

    bool Matrix3x3::operator==(const Matrix3x3& rhs) const
    {
        return m_rows[0] == rhs.m_rows[0] && m_rows[1] == rhs.m_rows[1] && m_rows[2] == rhs.m_rows[2];
    }

    // Element (i, j) is the dot product of column i of this matrix and column j of rhs. For an
    // orthogonal matrix this equals the inverse times rhs.
    Matrix3x3 Matrix3x3::TransposedMultiply(const Matrix3x3& rhs) const
    {
        return GetTranspose() * rhs;
    }

    Matrix3x3 Matrix3x3::GetTranspose() const
    {
        // The rows are handed over as columns of a new matrix, so no source row is overwritten
        // while it is still being read. Transpose can therefore assign the result to its own
        // object.
        return CreateFromColumns(m_rows[0], m_rows[1], m_rows[2]);
    }

    // For diag(2, 4, 5) the adjugate is diag(20, 10, 8) and the determinant 40, giving diag(0.5,
    // 0.25, 0.2). Callers that may hold a singular matrix must test the determinant themselves.
    Matrix3x3 Matrix3x3::GetInverseFull() const
    {
        return GetAdjugate() / GetDeterminant();
    }

    float Matrix3x3::GetDeterminant() const
    {
        const float m00 = m_rows[0].GetX(), m01 = m_rows[0].GetY(), m02 = m_rows[0].GetZ();
        const float m10 = m_rows[1].GetX(), m11 = m_rows[1].GetY(), m12 = m_rows[1].GetZ();
        const float m20 = m_rows[2].GetX(), m21 = m_rows[2].GetY(), m22 = m_rows[2].GetZ();
        // Expansion along the first column. The middle cofactor has its sign folded into the order
        // of its products, hence the plus signs throughout. For diag(2, 3, 4) only the first term
        // remains: 2 * 12 = 24.
        return m00 * (m11 * m22 - m21 * m12) + m10 * (m21 * m02 - m01 * m22) + m20 * (m01 * m12 - m11 * m02);
    }

    Matrix3x3 Matrix3x3::GetAdjugate() const
    {
        // The cofactor rows are the cyclic cross products of the rows; the adjugate is their transpose.
        return CreateFromColumns(m_rows[1].Cross(m_rows[2]), m_rows[2].Cross(m_rows[0]), m_rows[0].Cross(m_rows[1]));
    }

    // Lengths carry no sign, so a mirrored axis reports a positive scale: diag(-2, 3, 4) gives (2,
    // 3, 4).
    Vector3 Matrix3x3::RetrieveScale() const
    {
        return Vector3(GetColumn(0).GetLength(), GetColumn(1).GetLength(), GetColumn(2).GetLength());
    }

    Vector3 Matrix3x3::ExtractScale()
    {
        // All three lengths must be taken before the loop, because dividing the first row already
        // changes every column.
        const Vector3 scale = RetrieveScale();
        for (Vector3& row : m_rows)
        {
            // Component j of a row belongs to column j, so this divides by column lengths, not row
            // lengths. From diag(-2, 3, 4) it leaves diag(-1, 1, 1), and the mirroring stays in
            // the matrix.
            row /= scale;
        }
        return scale;
    }

    // Equals multiplying by a diagonal matrix on the right, so the scale acts on a vector before
    // the rest of the matrix does. It undoes ExtractScale, up to rounding, when no column was
    // zero.
    void Matrix3x3::MultiplyByScale(const Vector3& scale)
    {
        for (Vector3& row : m_rows)
        {
            row *= scale;
        }
    }

    // Each step averages the matrix with its inverse transpose, which draws every stretch factor s
    // towards 1 through (s + 1/s) / 2. For diag(2, 2, 2) the diagonal runs 2, 1.25, 1.025, 1.0003,
    // and the fourth step meets the convergence test.
    Matrix3x3 Matrix3x3::GetPolarDecomposition() const
    {
        constexpr int MaxIterations = 16;
        // Compared with the squared determinant, so the limit on the determinant itself is about
        // 0.00032. Small scales fall under it as well: diag(0.06, 0.06, 0.06) has determinant
        // 0.000216 and yields the identity.
        constexpr float SingularThreshold = 1e-7f;
        constexpr float ConvergedThreshold = 1e-5f;

        Matrix3x3 u = *this;
        float det = u.GetDeterminant();
        // Written as a negated test so that a NaN determinant also gives the identity.
        if (!(det * det > SingularThreshold))
        {
            return CreateIdentity();
        }
        for (int i = 0; i < MaxIterations; ++i)
        {
            // The cofactor matrix over the determinant is the inverse transpose.
            const Matrix3x3 cofactor = CreateFromRows(u.m_rows[1].Cross(u.m_rows[2]), u.m_rows[2].Cross(u.m_rows[0]), u.m_rows[0].Cross(u.m_rows[1]));
            u = (u + cofactor / det) * 0.5f;
            const float next = u.GetDeterminant();
            const float change = next - det;
            // Squaring makes the test independent of sign; the loop ends once the determinant
            // moves by less than about 0.0032.
            if (change * change < ConvergedThreshold)
            {
                break;
            }
            // The next step divides the cofactors of the new u by det, so det must be carried
            // forward with it.
            det = next;
        }
        // A settled determinant, or running out of iterations, does not prove that the rows are
        // exactly perpendicular and of unit length, so they are rebuilt once more.
        return u.GetOrthogonalized();
    }

    bool Matrix3x3::IsOrthogonal(float tolerance) const
    {
        const float toleranceSq = tolerance * tolerance;
        for (const Vector3& row : m_rows)
        {
            // Limits the squared length by the squared tolerance, which is much tighter than the
            // dot product limit: at 0.01 the error may be 0.0001, so a row of length 1.0001, off
            // by 0.0002, fails. The negated comparison makes a NaN row fail too. Mirrored matrices
            // pass, as the determinant is not examined.
            if (!(toleranceSq >= std::fabs(row.GetLengthSq() - 1.0f)))
            {
                return false;
            }
        }
        return tolerance >= std::fabs(m_rows[0].Dot(m_rows[1])) && tolerance >= std::fabs(m_rows[0].Dot(m_rows[2]))
            && tolerance >= std::fabs(m_rows[1].Dot(m_rows[2]));
    }

    Matrix3x3 Matrix3x3::GetOrthogonalized() const
    {
        // A degenerate cross product (squared length below the squared tolerance) stays a zero row.
        const Vector3 row0 = m_rows[1].Cross(m_rows[2]).GetNormalizedSafe();
        // Row 2 is the reference: row 0 is perpendicular to rows 1 and 2, and row 1 is then
        // rebuilt perpendicular to row 2. If row 0 came out zero, this cross product and the next
        // are zero as well.
        const Vector3 row1 = m_rows[2].Cross(row0).GetNormalizedSafe();
        // Points along the original row 2. The three rows come out right-handed, so diag(-1, 1, 1)
        // gives the identity.
        const Vector3 row2 = row0.Cross(row1).GetNormalizedSafe();
        return CreateFromRows(row0, row1, row2);
    }

    bool Matrix3x3::IsClose(const Matrix3x3& rhs, float tolerance) const
    {
        const Simd::Vec4 limit = Simd::Splat(tolerance);
        for (int i = 0; i < RowCount; ++i)
        {
            const Simd::Vec4 diff = Simd::Abs(_mm_sub_ps(m_rows[i].GetSimdValue(), rhs.m_rows[i].GetSimdValue()));
            // Only the low three lanes hold elements, so the mask drops the fourth. A NaN
            // difference compares false and counts as not close, and a tolerance of 0 rejects even
            // equal matrices.
            if ((Simd::Mask(_mm_cmplt_ps(diff, limit)) & 7) != 7)
            {
                return false;
            }
        }
        return true;
    }

    bool Matrix3x3::IsFinite() const
    {
        return m_rows[0].IsFinite() && m_rows[1].IsFinite() && m_rows[2].IsFinite();
    }

    // A quarter turn about Z has z = w = 0.7071, so zz2 and wz2 are both 1 and the rows become (0,
    // -1, 0), (1, 0, 0), (0, 0, 1). The result is a rotation only for unit quaternions, though the
    // all-zero one gives the identity because every product vanishes.
    void Matrix3x3::SetRotationPartFromQuaternion(const Quaternion& q)
    {
        // Products of the doubled components with single ones, the quaternion used as given.
        const float x = q.GetX();
        const float y = q.GetY();
        const float z = q.GetZ();
        const float w = q.GetW();
        const float x2 = x + x;
        const float y2 = y + y;
        const float z2 = z + z;
        const float xx2 = x2 * x;
        const float yy2 = y2 * y;
        const float zz2 = z2 * z;
        const float xy2 = x2 * y;
        const float xz2 = x2 * z;
        const float yz2 = y2 * z;
        const float wx2 = x2 * w;
        const float wy2 = y2 * w;
        const float wz2 = z2 * w;
        m_rows[0].Set(1.0f - (yy2 + zz2), xy2 - wz2, xz2 + wy2);
        m_rows[1].Set(xy2 + wz2, 1.0f - (zz2 + xx2), yz2 - wx2);
        m_rows[2].Set(xz2 - wy2, yz2 + wx2, 1.0f - (yy2 + xx2));
    }
} // namespace VQ

namespace VQ
{
    void Matrix3x3::Reflect(ReflectContext* context)
    {
        ReflectFloatBasedType<Matrix3x3, &Matrix3x3::CreateFromColumnMajorFloat9, &Matrix3x3::StoreToColumnMajorFloat9, 9>(context);
        // The cast yields null for other kinds of context, which then get the float form alone.
        if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            Internal::ReflectMatrix3x3Script(*behavior);
        }
    }
} // namespace VQ
