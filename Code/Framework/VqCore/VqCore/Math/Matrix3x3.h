#pragma once
// 3-by-3 single-precision matrix: rotations, scales and general linear maps
// without translation. Three rows are stored; columns 0 to 2 are the basis
// vectors X, Y and Z, and vectors are columns (v' = M v). Any nine floats are
// a valid value: no operation checks its input or reports, so singular or
// non-finite inputs propagate as IEEE values. The flat float form is
// column-major.

#include <VqCore/Math/MathUtils.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/TypeInfoSimple.h>

namespace VQ
{
    class ReflectContext;

    class Quaternion;
    class Transform;
    class Matrix4x4;

    class alignas(16) Matrix3x3
    {
    public:
        VQ_TYPE_INFO(Matrix3x3, "{15A4332F-7C3F-4A58-AC35-50E1CE53FB9C}")
        //! Registers the type with the serialize context as a primitive with its data serializer.
        static void Reflect(ReflectContext* context);

        static constexpr int RowCount = 3;
        static constexpr int ColCount = 3;

        //! Leaves the elements unset.
        Matrix3x3() = default;

        static Matrix3x3 CreateIdentity();
        static Matrix3x3 CreateZero();
        static Matrix3x3 CreateFromValue(float value);
        static Matrix3x3 CreateFromRows(const Vector3& row0, const Vector3& row1, const Vector3& row2);
        static Matrix3x3 CreateFromColumns(const Vector3& col0, const Vector3& col1, const Vector3& col2);
        //! Right-handed rotations; angles in radians, the library's sine and cosine approximation.
        static Matrix3x3 CreateRotationX(float angle);
        static Matrix3x3 CreateRotationY(float angle);
        static Matrix3x3 CreateRotationZ(float angle);
        //! The quaternion is used as given, not normalised.
        static Matrix3x3 CreateFromQuaternion(const Quaternion& q);
        //! Rotation times the uniform scale; the translation is dropped.
        static Matrix3x3 CreateFromTransform(const Transform& t);
        //! The upper-left 3-by-3 block.
        static Matrix3x3 CreateFromMatrix4x4(const Matrix4x4& m);
        static Matrix3x3 CreateScale(const Vector3& scale);
        static Matrix3x3 CreateDiagonal(const Vector3& diagonal);
        //! The matrix M with M u = v x u.
        static Matrix3x3 CreateCrossProduct(const Vector3& v);
        static Matrix3x3 CreateFromColumnMajorFloat9(const float* values);

        void StoreToColumnMajorFloat9(float* values) const;

        // Indices outside 0 to 2 are reported; such reads give 0 (or the zero
        // vector) and such writes change nothing.
        float GetElement(int row, int col) const;
        void SetElement(int row, int col, float value);
        Vector3 GetRow(int row) const;
        void SetRow(int row, const Vector3& v);
        Vector3 GetColumn(int col) const;
        void SetColumn(int col, const Vector3& v);

        void GetRows(Vector3* row0, Vector3* row1, Vector3* row2) const;
        void SetRows(const Vector3& row0, const Vector3& row1, const Vector3& row2);
        void GetColumns(Vector3* col0, Vector3* col1, Vector3* col2) const;
        void SetColumns(const Vector3& col0, const Vector3& col1, const Vector3& col2);
        void GetBasis(Vector3* basisX, Vector3* basisY, Vector3* basisZ) const { GetColumns(basisX, basisY, basisZ); }
        void SetBasis(const Vector3& basisX, const Vector3& basisY, const Vector3& basisZ) { SetColumns(basisX, basisY, basisZ); }
        Vector3 GetBasisX() const { return GetColumn(0); }
        Vector3 GetBasisY() const { return GetColumn(1); }
        Vector3 GetBasisZ() const { return GetColumn(2); }
        void SetBasisX(const Vector3& v) { SetColumn(0, v); }
        void SetBasisY(const Vector3& v) { SetColumn(1, v); }
        void SetBasisZ(const Vector3& v) { SetColumn(2, v); }
        Vector3 GetDiagonal() const;

        Matrix3x3 operator*(const Matrix3x3& rhs) const;
        Vector3 operator*(const Vector3& v) const;
        Matrix3x3 operator*(float s) const;
        //! A true division of every element, not a product with 1 / s.
        Matrix3x3 operator/(float s) const;
        Matrix3x3 operator+(const Matrix3x3& rhs) const;
        Matrix3x3 operator-(const Matrix3x3& rhs) const;
        //! Every element as 0 - x, so a zero element stays +0.
        Matrix3x3 operator-() const;
        bool operator==(const Matrix3x3& rhs) const;
        bool operator!=(const Matrix3x3& rhs) const { return !(*this == rhs); }

        //! Transpose(this) * rhs.
        Matrix3x3 TransposedMultiply(const Matrix3x3& rhs) const;
        Matrix3x3 GetTranspose() const;
        void Transpose() { *this = GetTranspose(); }
        //! Adjugate divided by the determinant; the determinant is not tested.
        Matrix3x3 GetInverseFull() const;
        void InvertFull() { *this = GetInverseFull(); }
        //! The transpose: the inverse of an orthogonal matrix only.
        Matrix3x3 GetInverseFast() const { return GetTranspose(); }
        void InvertFast() { Transpose(); }
        float GetDeterminant() const;
        Matrix3x3 GetAdjugate() const;

        //! The lengths of the three columns.
        Vector3 RetrieveScale() const;
        //! Divides every column by its length (a zero column is not guarded) and returns the lengths.
        Vector3 ExtractScale();
        //! Column j times scale[j].
        void MultiplyByScale(const Vector3& scale);

        //! The orthogonal factor U of M = U S, by Newton iteration; a near-singular matrix gives the identity.
        Matrix3x3 GetPolarDecomposition() const;
        //! Squared row lengths within tolerance^2 of 1 and row dot products within tolerance (inclusive).
        bool IsOrthogonal(float tolerance = Constants::Tolerance) const;
        //! Rows rebuilt from cross products and normalised; a degenerate cross product gives a zero row.
        Matrix3x3 GetOrthogonalized() const;
        void Orthogonalize() { *this = GetOrthogonalized(); }
        //! Every element differs by strictly less than the tolerance.
        bool IsClose(const Matrix3x3& rhs, float tolerance = Constants::Tolerance) const;
        bool IsFinite() const;
        void SetRotationPartFromQuaternion(const Quaternion& q);

    private:
        Vector3 m_rows[RowCount];
    };
} // namespace VQ
