#pragma once
// Oriented box: a centre, a unit rotation and the half lengths along the
// rotated X, Y and Z axes.

#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Vector3.h>

namespace VQ
{
    class Obb
    {
    public:
        static Obb CreateFromPositionRotationAndHalfLengths(const Vector3& position, const Quaternion& rotation, const Vector3& halfLengths)
        {
            Obb obb;
            obb.m_position = position;
            obb.m_rotation = rotation;
            obb.m_halfLengths = halfLengths;
            return obb;
        }

        const Vector3& GetPosition() const { return m_position; }
        const Quaternion& GetRotation() const { return m_rotation; }
        const Vector3& GetHalfLengths() const { return m_halfLengths; }
        void SetPosition(const Vector3& position) { m_position = position; }
        void SetRotation(const Quaternion& rotation) { m_rotation = rotation; }
        void SetHalfLengths(const Vector3& halfLengths) { m_halfLengths = halfLengths; }

    private:
        Vector3 m_position = Vector3::CreateZero();
        Quaternion m_rotation = Quaternion::CreateIdentity();
        Vector3 m_halfLengths = Vector3::CreateZero();
    };
} // namespace VQ
