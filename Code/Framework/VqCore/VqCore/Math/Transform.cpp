#include <VqCore/Math/Transform.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Internal/LookAt.h>
#include <VqCore/Math/Internal/WideRangeLength.h>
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

        //! The rotation whose axes are the columns divided by their scales. A column of zero length (an axis
        //! the matrix flattens) has no direction: divided, it would make the whole rotation NaN and with it
        //! every point the transform maps, the origin too. It is completed from the other columns instead,
        //! as the axis of a right-handed basis, so the plane or line the matrix keeps is kept.
        Quaternion RotationFromColumns(const Vector3 (&columns)[3], const float (&scales)[3])
        {
            Vector3 axes[3];
            bool present[3];
            int presentCount = 0;
            for (int i = 0; i < 3; ++i)
            {
                present[i] = scales[i] != 0.0f;
                axes[i] = present[i] ? columns[i] / scales[i] : Vector3::CreateZero();
                presentCount += present[i] ? 1 : 0;
            }
            if (presentCount == 3)
            {
                return Quaternion::CreateFromBasis(axes[0], axes[1], axes[2]);
            }
            if (presentCount == 2)
            {
                const int missing = !present[0] ? 0 : !present[1] ? 1 : 2;
                const Vector3 completed = axes[(missing + 1) % 3].Cross(axes[(missing + 2) % 3]);
                const float length = completed.GetLength();
                if (length > 0.0f)
                {
                    axes[missing] = completed / length;
                    return Quaternion::CreateFromBasis(axes[0], axes[1], axes[2]);
                }
                // Two parallel columns span a line only: completed from the first of them below.
                present[(missing + 2) % 3] = false;
                presentCount = 1;
            }
            if (presentCount == 0)
            {
                return Quaternion::CreateIdentity();
            }
            // One direction a: the next axis is the next unit axis made perpendicular to a (or the one after
            // it when that one is too close to a), the last one their cross product, in cyclic order.
            const int kept = present[0] ? 0 : present[1] ? 1 : 2;
            const Vector3& a = axes[kept];
            const Vector3 unitAxes[3] = { Vector3::CreateAxisX(), Vector3::CreateAxisY(), Vector3::CreateAxisZ() };
            Vector3 b = unitAxes[(kept + 1) % 3] - a * a.Dot(unitAxes[(kept + 1) % 3]);
            if (b.GetLength() < 0.5f)
            {
                b = unitAxes[(kept + 2) % 3] - a * a.Dot(unitAxes[(kept + 2) % 3]);
            }
            b = b / b.GetLength();
            axes[(kept + 1) % 3] = b;
            axes[(kept + 2) % 3] = a.Cross(b);
            return Quaternion::CreateFromBasis(axes[0], axes[1], axes[2]);
        }

        //! A number with the sign of the determinant of the 3-by-3 part. Columns whose squares leave the float range
        //! make the determinant itself infinite, NaN or zero, whatever its sign: their directions give the sign then.
        float DeterminantSign(const Matrix3x4& m, const Vector3 (&columns)[3], const float (&lengths)[3])
        {
            bool outOfRange = false;
            for (int i = 0; i < 3; ++i)
            {
                outOfRange = outOfRange || Internal::SquaresLeaveTheFloatRange(Internal::LargestComponentMagnitude(columns[i]));
            }
            if (!outOfRange || lengths[0] == 0.0f || lengths[1] == 0.0f || lengths[2] == 0.0f)
            {
                return m.GetDeterminant3x3();
            }
            const Vector3 x = columns[0] / lengths[0];
            return x.Dot((columns[1] / lengths[1]).Cross(columns[2] / lengths[2]));
        }

        Transform FromColumns(const Vector3& col0, const Vector3& col1, const Vector3& col2, const Vector3& translation)
        {
            const Vector3 columns[3] = { col0, col1, col2 };
            const float lengths[3] = { Internal::WideRangeLength(col0), Internal::WideRangeLength(col1), Internal::WideRangeLength(col2) };
            return Transform(translation, RotationFromColumns(columns, lengths), std::max(lengths[0], std::max(lengths[1], lengths[2])));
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
        const Vector3 columns[3] = { m.GetColumn(0), m.GetColumn(1), m.GetColumn(2) };
        const float lengths[3] = { Internal::WideRangeLength(columns[0]), Internal::WideRangeLength(columns[1]),
            Internal::WideRangeLength(columns[2]) };
        const float sign = std::signbit(DeterminantSign(m, columns, lengths)) ? -1.0f : 1.0f;
        const float scales[3] = { lengths[0] * sign, lengths[1] * sign, lengths[2] * sign };
        return Transform(m.GetTranslation(), RotationFromColumns(columns, scales), std::max(scales[0], std::max(scales[1], scales[2])));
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
