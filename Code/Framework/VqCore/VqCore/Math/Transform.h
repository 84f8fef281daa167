#pragma once
// The placement of an object: a rotation, one uniform scale factor and a
// translation. A point p maps to R(s p) + t: scale first, then rotation, then
// translation. Non-uniform scale cannot be held; every conversion from a
// matrix reduces the three axis scales to one number. The rotation is
// expected to be of unit length and is never normalised here.

#include <VqCore/Math/Axis.h>
#include <VqCore/Math/MathUtils.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/RTTI/TypeInfoSimple.h>

namespace VQ
{
    class ReflectContext;

    class Matrix3x3;
    class Matrix3x4;

    class alignas(16) Transform
    {
    public:
        VQ_TYPE_INFO(Transform, "{5D9958E9-9F1E-4985-B532-FFFDE75FEDFD}")
        //! Registers the type with the serialize context at version 2 with its data serializer.
        static void Reflect(ReflectContext* context);

        //! Leaves the fields unset.
        Transform() = default;
        Transform(const Vector3& translation, const Quaternion& rotation, float scale)
            : m_rotation(rotation)
            , m_scale(scale)
            , m_translation(translation)
        {
        }

        static Transform CreateIdentity();
        //! Angles in radians.
        static Transform CreateRotationX(float angle);
        static Transform CreateRotationY(float angle);
        static Transform CreateRotationZ(float angle);
        static Transform CreateFromQuaternion(const Quaternion& q);
        static Transform CreateFromQuaternionAndTranslation(const Quaternion& q, const Vector3& translation);
        static Transform CreateUniformScale(float scale);
        static Transform CreateTranslation(const Vector3& translation);
        //! Scale is the longest column; the normalised columns are taken as a rotation unchecked.
        static Transform CreateFromMatrix3x3(const Matrix3x3& m);
        static Transform CreateFromMatrix3x3AndTranslation(const Matrix3x3& m, const Vector3& translation);
        //! As above, but a negative determinant gives a negative scale and a proper rotation.
        static Transform CreateFromMatrix3x4(const Matrix3x4& m);
        //! A transform at from whose forward axis points at to; equal points report an error and give the identity.
        static Transform CreateLookAt(const Vector3& from, const Vector3& to, Constants::Axis forwardAxis);
        //! One shared identity value.
        static const Transform& Identity();

        //! The scaled axes: the rotation applied to (s, 0, 0), (0, s, 0), (0, 0, s).
        Vector3 GetBasisX() const;
        Vector3 GetBasisY() const;
        Vector3 GetBasisZ() const;
        //! Index 0, 1, 2 for X, Y, Z; any other index gives the zero vector.
        Vector3 GetBasis(int index) const;
        void GetBasisAndTranslation(Vector3* basisX, Vector3* basisY, Vector3* basisZ, Vector3* translation) const;

        const Vector3& GetTranslation() const { return m_translation; }
        void SetTranslation(const Vector3& v) { m_translation = v; }
        const Quaternion& GetRotation() const { return m_rotation; }
        void SetRotation(const Quaternion& q) { m_rotation = q; }
        float GetUniformScale() const { return m_scale; }
        void SetUniformScale(float scale) { m_scale = scale; }
        //! Returns the scale and sets it to 1.
        float ExtractUniformScale();
        void MultiplyByUniformScale(float scale) { m_scale *= scale; }

        Vector3 TransformPoint(const Vector3& p) const;
        //! No translation.
        Vector3 TransformVector(const Vector3& v) const;
        //! xyz = R(s v.xyz) + v.w t; w passes through.
        Vector4 TransformPoint(const Vector4& v) const;

        //! Composition, rhs applied first.
        Transform operator*(const Transform& rhs) const;
        bool operator==(const Transform& rhs) const;
        bool operator!=(const Transform& rhs) const { return !(*this == rhs); }

        //! Exact for a unit rotation and a non-zero scale.
        Transform GetInverse() const;
        void Invert() { *this = GetInverse(); }
        //! The scale within the tolerance of 1; the rotation is taken as orthogonal.
        bool IsOrthogonal(float tolerance = Constants::Tolerance) const;
        //! The same value with scale 1.
        Transform GetOrthogonalized() const;
        void Orthogonalize() { m_scale = 1.0f; }
        //! Rotation components strictly within the tolerance, scale and translation within it inclusively.
        bool IsClose(const Transform& rhs, float tolerance = Constants::Tolerance) const;
        bool IsFinite() const;
        //! The rotation's Euler angles converted to degrees.
        Vector3 GetEulerDegrees() const;

    private:
        Quaternion m_rotation;
        float m_scale;
        Vector3 m_translation;
    };
} // namespace VQ
