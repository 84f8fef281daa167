#pragma once
// 4-by-4 single-precision matrix: affine and projective transforms, camera
// projections and matrix interpolation. Vectors are columns (p' = M p);
// columns 0 to 2 of the upper three rows are the basis, column 3 of the upper
// three rows the translation, row 3 the projective terms. Its own projection
// builders put the camera on +Z with depth -1 to 1 and a mirrored x. Any
// sixteen floats are a valid value. The flat float form is column-major.

#include <VqCore/Math/MathUtils.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/RTTI/TypeInfoSimple.h>

namespace VQ
{
    class ReflectContext;

    class Quaternion;
    class Matrix3x3;

    class alignas(16) Matrix4x4
    {
    public:
        VQ_TYPE_INFO(Matrix4x4, "{157193C7-B673-4A2B-8B43-5681DCC3DEC3}")
        //! Registers the type with the serialize context as a primitive with its data serializer.
        static void Reflect(ReflectContext* context);

        static constexpr int RowCount = 4;
        static constexpr int ColCount = 4;

        //! Leaves the elements unset.
        Matrix4x4() = default;

        static Matrix4x4 CreateIdentity();
        static Matrix4x4 CreateZero();
        static Matrix4x4 CreateFromValue(float value);
        static Matrix4x4 CreateFromRows(const Vector4& row0, const Vector4& row1, const Vector4& row2, const Vector4& row3);
        static Matrix4x4 CreateFromColumns(const Vector4& col0, const Vector4& col1, const Vector4& col2, const Vector4& col3);
        //! Right-handed rotations with zero translation; angles in radians.
        static Matrix4x4 CreateRotationX(float angle);
        static Matrix4x4 CreateRotationY(float angle);
        static Matrix4x4 CreateRotationZ(float angle);
        //! The quaternion is used as given, not normalised.
        static Matrix4x4 CreateFromQuaternion(const Quaternion& q);
        static Matrix4x4 CreateFromQuaternionAndTranslation(const Quaternion& q, const Vector3& translation);
        //! Diagonal (x, y, z, 1).
        static Matrix4x4 CreateScale(const Vector3& scale);
        static Matrix4x4 CreateDiagonal(const Vector4& diagonal);
        static Matrix4x4 CreateTranslation(const Vector3& translation);

        // Perspective projections: camera on +Z, depth -1 at near and +1 at far
        // after division by w, x mirrored. No argument is tested.
        static Matrix4x4 CreateProjection(float fovY, float aspectRatio, float nearDist, float farDist);
        static Matrix4x4 CreateProjectionFov(float fovX, float fovY, float nearDist, float farDist);
        static Matrix4x4 CreateProjectionOffset(float left, float right, float bottom, float top, float nearDist, float farDist);
        static Matrix4x4 CreateProjectionInternal(float horizontalScale, float verticalScale, float nearDist, float farDist);

        //! Interpolates translation and per-column scale linearly and the rotation by slerp; shear is lost.
        static Matrix4x4 CreateInterpolated(const Matrix4x4& a, const Matrix4x4& b, float t);
        static Matrix4x4 CreateFromColumnMajorFloat16(const float* values);

        void StoreToColumnMajorFloat16(float* values) const;

        // Indices 0 to 3; an index outside is reported, such reads give 0 (or
        // the zero vector) and such writes change nothing.
        float GetElement(int row, int col) const;
        void SetElement(int row, int col, float value);
        Vector4 GetRow(int row) const;
        Vector3 GetRowAsVector3(int row) const;
        void SetRow(int row, const Vector4& v);
        Vector4 GetColumn(int col) const;
        Vector3 GetColumnAsVector3(int col) const;
        void SetColumn(int col, const Vector4& v);

        void GetRows(Vector4* row0, Vector4* row1, Vector4* row2, Vector4* row3) const;
        void SetRows(const Vector4& row0, const Vector4& row1, const Vector4& row2, const Vector4& row3);
        void GetColumns(Vector4* col0, Vector4* col1, Vector4* col2, Vector4* col3) const;
        void SetColumns(const Vector4& col0, const Vector4& col1, const Vector4& col2, const Vector4& col3);
        void SetBasisAndTranslation(const Vector4& basisX, const Vector4& basisY, const Vector4& basisZ, const Vector4& translation)
        {
            SetColumns(basisX, basisY, basisZ, translation);
        }
        Vector4 GetBasisX() const { return GetColumn(0); }
        Vector4 GetBasisY() const { return GetColumn(1); }
        Vector4 GetBasisZ() const { return GetColumn(2); }
        void SetBasisX(const Vector4& v) { SetColumn(0, v); }
        void SetBasisY(const Vector4& v) { SetColumn(1, v); }
        void SetBasisZ(const Vector4& v) { SetColumn(2, v); }
        //! Elements (0,3), (1,3), (2,3).
        Vector3 GetTranslation() const;
        void SetTranslation(const Vector3& v);
        Vector4 GetDiagonal() const;

        Matrix4x4 operator*(const Matrix4x4& rhs) const;
        //! Rows 0 to 2 applied to (p, 1); row 3 is ignored and nothing is divided by w.
        Vector3 operator*(const Vector3& p) const;
        Vector4 operator*(const Vector4& v) const;
        Matrix4x4 operator+(const Matrix4x4& rhs) const;
        Matrix4x4 operator-(const Matrix4x4& rhs) const;
        bool operator==(const Matrix4x4& rhs) const;
        bool operator!=(const Matrix4x4& rhs) const { return !(*this == rhs); }
        //! The upper 3-by-3 block times d.
        Vector3 Multiply3x3(const Vector3& d) const;
        //! The transposed upper 3-by-3 block times d.
        Vector3 TransposedMultiply3x3(const Vector3& d) const;

        Matrix4x4 GetTranspose() const;
        void Transpose() { *this = GetTranspose(); }
        //! General inverse; an exactly zero determinant gives the identity, unreported.
        Matrix4x4 GetInverseFull() const;
        void InvertFull() { *this = GetInverseFull(); }
        //! Affine inverse: row 3 is ignored and comes out (0, 0, 0, 1); a zero block determinant gives the identity.
        Matrix4x4 GetInverseTransform() const;
        void InvertTransform() { *this = GetInverseTransform(); }
        //! Affine inverse for an orthonormal block.
        Matrix4x4 GetInverseFast() const;
        void InvertFast() { *this = GetInverseFast(); }

        //! Lengths of columns 0 to 2 over all four rows.
        Vector3 RetrieveScale() const;
        //! Divides columns 0 to 2 (all four rows) by their lengths, unguarded, and returns the lengths.
        Vector3 ExtractScale();
        //! Rows 0 to 2 multiplied lane-wise by (x, y, z, 1); row 3 unchanged.
        void MultiplyByScale(const Vector3& scale);

        //! Every element differs by strictly less than the tolerance.
        bool IsClose(const Matrix4x4& rhs, float tolerance = Constants::Tolerance) const;
        bool IsFinite() const;
        //! Overwrites the upper 3-by-3 block only.
        void SetRotationPartFromQuaternion(const Quaternion& q);

    private:
        static Matrix4x4 CreateFromBlock(const Matrix3x3& block, const Vector3& translation);
        Matrix3x3 GetBlock() const;

        Vector4 m_rows[RowCount];
    };
} // namespace VQ
