#include <VqCore/Math/Transform.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Internal/LookAt.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix3x4.h>

#include <algorithm>
#include <cmath>

namespace VQ
{
    namespace
    {
        // 180 / pi as the float 0x42652EE0, a little below the nearest float 57.29578.
        constexpr float RadiansToDegrees = 57.2957763671875f;

        Transform FromColumns(const Vector3& col0, const Vector3& col1, const Vector3& col2, const Vector3& translation)
        {
            const float length0 = col0.GetLength();
            const float length1 = col1.GetLength();
            const float length2 = col2.GetLength();
            const Quaternion rotation = Quaternion::CreateFromBasis(col0 / length0, col1 / length1, col2 / length2);
            return Transform(translation, rotation, std::max(length0, std::max(length1, length2)));
        }
    } // namespace

    Transform Transform::CreateIdentity()
    {
        return Transform(Vector3::CreateZero(), Quaternion::CreateIdentity(), 1.0f);
    }

    Transform Transform::CreateRotationX(float angle)
    {
        return CreateFromQuaternion(Quaternion::CreateRotationX(angle));
    }

    Transform Transform::CreateRotationY(float angle)
    {
        return CreateFromQuaternion(Quaternion::CreateRotationY(angle));
    }

    Transform Transform::CreateRotationZ(float angle)
    {
        return CreateFromQuaternion(Quaternion::CreateRotationZ(angle));
    }

    Transform Transform::CreateFromQuaternion(const Quaternion& q)
    {
        return Transform(Vector3::CreateZero(), q, 1.0f);
    }

    Transform Transform::CreateFromQuaternionAndTranslation(const Quaternion& q, const Vector3& translation)
    {
        return Transform(translation, q, 1.0f);
    }

    Transform Transform::CreateUniformScale(float scale)
    {
        return Transform(Vector3::CreateZero(), Quaternion::CreateIdentity(), scale);
    }

    Transform Transform::CreateTranslation(const Vector3& translation)
    {
        return Transform(translation, Quaternion::CreateIdentity(), 1.0f);
    }

    Transform Transform::CreateFromMatrix3x3(const Matrix3x3& m)
    {
        return CreateFromMatrix3x3AndTranslation(m, Vector3::CreateZero());
    }

    Transform Transform::CreateFromMatrix3x3AndTranslation(const Matrix3x3& m, const Vector3& translation)
    {
        // No determinant handling: a mirrored matrix yields a quaternion that is not of unit length.
        return FromColumns(m.GetColumn(0), m.GetColumn(1), m.GetColumn(2), translation);
    }

    Transform Transform::CreateFromMatrix3x4(const Matrix3x4& m)
    {
        // With a negative determinant (its sign bit, so -0 too) the signed scales are negative:
        // dividing by them negates every column, which leaves a proper rotation, and the largest
        // signed scale is the negative one of smallest magnitude.
        const float sign = std::signbit(m.GetDeterminant3x3()) ? -1.0f : 1.0f;
        const Vector3 col0 = m.GetColumn(0);
        const Vector3 col1 = m.GetColumn(1);
        const Vector3 col2 = m.GetColumn(2);
        const float scale0 = col0.GetLength() * sign;
        const float scale1 = col1.GetLength() * sign;
        const float scale2 = col2.GetLength() * sign;
        const Quaternion rotation = Quaternion::CreateFromBasis(col0 / scale0, col1 / scale1, col2 / scale2);
        return Transform(m.GetTranslation(), rotation, std::max(scale0, std::max(scale1, scale2)));
    }

    Transform Transform::CreateLookAt(const Vector3& from, const Vector3& to, Constants::Axis forwardAxis)
    {
        Vector3 basisX;
        Vector3 basisY;
        Vector3 basisZ;
        if (!Internal::LookAtBasis(from, to, forwardAxis, basisX, basisY, basisZ))
        {
            VQ_Error("Transform", false, "Can't create look-at matrix when 'to' and 'from' positions are equal.");
            return CreateIdentity();
        }
        return Transform(from, Quaternion::CreateFromBasis(basisX, basisY, basisZ), 1.0f);
    }

    const Transform& Transform::Identity()
    {
        static const Transform identity = CreateIdentity();
        return identity;
    }

    Vector3 Transform::GetBasisX() const
    {
        return m_rotation.TransformVector(Vector3(m_scale, 0.0f, 0.0f));
    }

    Vector3 Transform::GetBasisY() const
    {
        return m_rotation.TransformVector(Vector3(0.0f, m_scale, 0.0f));
    }

    Vector3 Transform::GetBasisZ() const
    {
        return m_rotation.TransformVector(Vector3(0.0f, 0.0f, m_scale));
    }

    Vector3 Transform::GetBasis(int index) const
    {
        switch (index)
        {
        case 0:
            return GetBasisX();
        case 1:
            return GetBasisY();
        case 2:
            return GetBasisZ();
        default:
            return Vector3::CreateZero();
        }
    }

    void Transform::GetBasisAndTranslation(Vector3* basisX, Vector3* basisY, Vector3* basisZ, Vector3* translation) const
    {
        *basisX = GetBasisX();
        *basisY = GetBasisY();
        *basisZ = GetBasisZ();
        *translation = m_translation;
    }

    float Transform::ExtractUniformScale()
    {
        const float scale = m_scale;
        m_scale = 1.0f;
        return scale;
    }

    Vector3 Transform::TransformPoint(const Vector3& p) const
    {
        return m_rotation.TransformVector(p * m_scale) + m_translation;
    }

    Vector3 Transform::TransformVector(const Vector3& v) const
    {
        return m_rotation.TransformVector(v * m_scale);
    }

    Vector4 Transform::TransformPoint(const Vector4& v) const
    {
        const Vector3 xyz = m_rotation.TransformVector(Vector3(v.GetSimdValue()) * m_scale) + m_translation * v.GetW();
        return Vector4::CreateFromVector3AndFloat(xyz, v.GetW());
    }

    Transform Transform::operator*(const Transform& rhs) const
    {
        return Transform(TransformPoint(rhs.m_translation), m_rotation * rhs.m_rotation, rhs.m_scale * m_scale);
    }

    bool Transform::operator==(const Transform& rhs) const
    {
        return m_rotation == rhs.m_rotation && m_scale == rhs.m_scale && m_translation == rhs.m_translation;
    }

    Transform Transform::GetInverse() const
    {
        const Quaternion inverseRotation = m_rotation.GetConjugate();
        const float inverseScale = 1.0f / m_scale;
        return Transform(inverseRotation.TransformVector(m_translation) * -inverseScale, inverseRotation, inverseScale);
    }

    bool Transform::IsOrthogonal(float tolerance) const
    {
        return std::fabs(m_scale - 1.0f) <= tolerance;
    }

    Transform Transform::GetOrthogonalized() const
    {
        return Transform(m_translation, m_rotation, 1.0f);
    }

    bool Transform::IsClose(const Transform& rhs, float tolerance) const
    {
        return m_rotation.IsClose(rhs.m_rotation, tolerance) && std::fabs(m_scale - rhs.m_scale) <= tolerance
            && m_translation.IsClose(rhs.m_translation, tolerance);
    }

    bool Transform::IsFinite() const
    {
        return m_rotation.IsFinite() && std::isfinite(m_scale) && m_translation.IsFinite();
    }

    Vector3 Transform::GetEulerDegrees() const
    {
        return m_rotation.GetEulerRadians() * RadiansToDegrees;
    }
} // namespace VQ
