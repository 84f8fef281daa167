#pragma once
// 3-by-4 single-precision affine matrix: the left 3-by-3 block is the linear
// part (rotation, scale, shear), column 3 the translation, and the implied
// fourth row is (0, 0, 0, 1). Vectors are columns: a point p becomes
// M (p, 1), a direction d becomes M (d, 0). Any twelve floats are a valid
// value. The flat float form is column-major.

#include <VqCore/Math/Axis.h>
#include <VqCore/Math/MathUtils.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/RTTI/TypeInfoSimple.h>

namespace VQ
{
    class ReflectContext;

    class Quaternion;
    class Matrix3x3;
    class Matrix4x4;

    class alignas(16) Matrix3x4
    {
    public:
        VQ_TYPE_INFO(Matrix3x4, "{1906D8A5-7DEC-4DE3-A606-9E53BB3459E7}")
        //! Registers the type with the serialize context as a primitive with its data serializer, and its script class.
        static void Reflect(ReflectContext* context);

        static constexpr int RowCount = 3;
        static constexpr int ColCount = 4;

        //! Leaves the elements unset.
        Matrix3x4() = default;

        static Matrix3x4 CreateIdentity();
        static Matrix3x4 CreateZero();
        //! Every element, translation included.
        static Matrix3x4 CreateFromValue(float value);
        static Matrix3x4 CreateFromRows(const Vector4& row0, const Vector4& row1, const Vector4& row2);
        //! The fourth column is the translation.
        static Matrix3x4 CreateFromColumns(const Vector3& col0, const Vector3& col1, const Vector3& col2, const Vector3& col3);
        //! Right-handed rotations with zero translation; angles in radians.
        static Matrix3x4 CreateRotationX(float angle);
        static Matrix3x4 CreateRotationY(float angle);
        static Matrix3x4 CreateRotationZ(float angle);
        //! The quaternion is used as given, not normalised.
        static Matrix3x4 CreateFromQuaternion(const Quaternion& q);
        static Matrix3x4 CreateFromQuaternionAndTranslation(const Quaternion& q, const Vector3& translation);
        static Matrix3x4 CreateFromMatrix3x3(const Matrix3x3& m);
        static Matrix3x4 CreateFromMatrix3x3AndTranslation(const Matrix3x3& m, const Vector3& translation);
        static Matrix3x4 CreateScale(const Vector3& scale);
        static Matrix3x4 CreateDiagonal(const Vector3& diagonal);
        static Matrix3x4 CreateTranslation(const Vector3& translation);
        //! The first three rows, whatever the fourth row holds.
        static Matrix3x4 UnsafeCreateFromMatrix4x4(const Matrix4x4& m);
        static Matrix3x4 CreateFromColumnMajorFloat12(const float* values);
        //! A frame at from whose forward axis points at to; equal points report an error and give the identity.
        static Matrix3x4 CreateLookAt(const Vector3& from, const Vector3& to, Constants::Axis forwardAxis);

        void StoreToColumnMajorFloat12(float* values) const;

        // Rows 0 to 2 and columns 0 to 3; an index outside is reported, such
        // reads give 0 (or the zero vector) and such writes change nothing.
        float GetElement(int row, int col) const;
        void SetElement(int row, int col, float value);
        Vector4 GetRow(int row) const;
        Vector3 GetRowAsVector3(int row) const;
        void SetRow(int row, const Vector4& v);
        Vector3 GetColumn(int col) const;
        void SetColumn(int col, const Vector3& v);

        void GetRows(Vector4* row0, Vector4* row1, Vector4* row2) const;
        void SetRows(const Vector4& row0, const Vector4& row1, const Vector4& row2);
        void GetColumns(Vector3* col0, Vector3* col1, Vector3* col2, Vector3* col3) const;
        void SetColumns(const Vector3& col0, const Vector3& col1, const Vector3& col2, const Vector3& col3);
        void GetBasisAndTranslation(Vector3* basisX, Vector3* basisY, Vector3* basisZ, Vector3* translation) const
        {
            GetColumns(basisX, basisY, basisZ, translation);
        }
        void SetBasisAndTranslation(const Vector3& basisX, const Vector3& basisY, const Vector3& basisZ, const Vector3& translation)
        {
            SetColumns(basisX, basisY, basisZ, translation);
        }
        Vector3 GetBasisX() const { return GetColumn(0); }
        Vector3 GetBasisY() const { return GetColumn(1); }
        Vector3 GetBasisZ() const { return GetColumn(2); }
        void SetBasisX(const Vector3& v) { SetColumn(0, v); }
        void SetBasisY(const Vector3& v) { SetColumn(1, v); }
        void SetBasisZ(const Vector3& v) { SetColumn(2, v); }
        Vector3 GetTranslation() const { return GetColumn(3); }
        void SetTranslation(const Vector3& v) { SetColumn(3, v); }

        //! The affine product (rhs applied first).
        Matrix3x4 operator*(const Matrix3x4& rhs) const;
        //! Transforms a point: the translation applies.
        Vector3 operator*(const Vector3& p) const;
        //! (row0 . v, row1 . v, row2 . v, v.w): the implied fourth row passes w through.
        Vector4 operator*(const Vector4& v) const;
        bool operator==(const Matrix3x4& rhs) const;
        bool operator!=(const Matrix3x4& rhs) const { return !(*this == rhs); }
        //! The linear part only.
        Vector3 Multiply3x3(const Vector3& d) const;

        //! The upper rows of the transposed 4-by-4 matrix: the block transposed, the translation 0.
        Matrix3x4 GetTranspose() const;
        void Transpose() { *this = GetTranspose(); }
        //! The block transposed, the translation kept.
        Matrix3x4 GetTranspose3x3() const;
        void Transpose3x3() { *this = GetTranspose3x3(); }
        //! A (near-)singular block reports a warning and inverts as the identity block.
        Matrix3x4 GetInverseFull() const;
        void InvertFull() { *this = GetInverseFull(); }
        //! The inverse when the block is orthonormal.
        Matrix3x4 GetInverseFast() const;
        void InvertFast() { *this = GetInverseFast(); }
        float GetDeterminant3x3() const;

        //! Column lengths times the sign of the block's determinant.
        Vector3 RetrieveScale() const;
        //! Divides the basis by the scale (a zero scale is not guarded) and returns the scale.
        Vector3 ExtractScale();
        //! Columns 0 to 2 scaled, the translation unchanged.
        Matrix3x4 GetMultipliedByScale(const Vector3& scale) const;

        //! Squared row lengths within tolerance of 1 (inclusive), row dot products below tolerance (strict).
        bool IsOrthogonal(float tolerance = Constants::Tolerance) const;
        //! The block rebuilt from cross products; the translation stays.
        Matrix3x4 GetOrthogonalized() const;
        void Orthogonalize() { *this = GetOrthogonalized(); }
        //! Every element within the tolerance (inclusive), translation included.
        bool IsClose(const Matrix3x4& rhs, float tolerance = Constants::Tolerance) const;
        bool IsFinite() const;
        //! Overwrites the block; the translation stays.
        void SetRotationPartFromQuaternion(const Quaternion& q);

        //! The angles of SetFromEulerRadians, each wrapped into [0, 2 pi).
        Vector3 GetEulerRadians() const;
        //! The block becomes RotX(x) RotY(y) RotZ(z); the translation becomes 0.
        void SetFromEulerRadians(const Vector3& angles);

    private:
        Matrix3x3 GetBlock() const;

        Vector4 m_rows[RowCount];
    };
} // namespace VQ
