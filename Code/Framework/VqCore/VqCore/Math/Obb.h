#pragma once
// Oriented box: a centre, a rotation and the half lengths along the rotated
// X, Y and Z axes. No invariant is enforced: the rotation need not be of unit
// length and half lengths may be zero or negative.

#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/TypeInfoSimple.h>

namespace VQ
{
    class ReflectContext;

    class Aabb;
    class Transform;

    class Obb
    {
    public:
        VQ_TYPE_INFO(Obb, "{004ABD25-CF14-4EB3-BD41-022C247C07FA}")
        //! Registers the type with the serialize context with its fields.
        static void Reflect(ReflectContext* context);

        static Obb CreateFromPositionRotationAndHalfLengths(const Vector3& position, const Quaternion& rotation, const Vector3& halfLengths)
        {
            Obb obb;
            obb.m_position = position;
            obb.m_rotation = rotation;
            obb.m_halfLengths = halfLengths;
            return obb;
        }
        //! Centred on the box, identity rotation, half the extents.
        static Obb CreateFromAabb(const Aabb& aabb);

        const Vector3& GetPosition() const { return m_position; }
        const Quaternion& GetRotation() const { return m_rotation; }
        const Vector3& GetHalfLengths() const { return m_halfLengths; }
        void SetPosition(const Vector3& position) { m_position = position; }
        void SetRotation(const Quaternion& rotation) { m_rotation = rotation; }
        void SetHalfLengths(const Vector3& halfLengths) { m_halfLengths = halfLengths; }

        //! The rotated unit axes.
        Vector3 GetAxisX() const { return m_rotation.TransformVector(Vector3::CreateAxisX()); }
        Vector3 GetAxisY() const { return m_rotation.TransformVector(Vector3::CreateAxisY()); }
        Vector3 GetAxisZ() const { return m_rotation.TransformVector(Vector3::CreateAxisZ()); }
        //! Index 0 to 2; any other index is reported and gives the zero vector.
        Vector3 GetAxis(int index) const;

        float GetHalfLengthX() const { return m_halfLengths.GetX(); }
        float GetHalfLengthY() const { return m_halfLengths.GetY(); }
        float GetHalfLengthZ() const { return m_halfLengths.GetZ(); }
        void SetHalfLengthX(float halfLength) { m_halfLengths.SetX(halfLength); }
        void SetHalfLengthY(float halfLength) { m_halfLengths.SetY(halfLength); }
        void SetHalfLengthZ(float halfLength) { m_halfLengths.SetZ(halfLength); }
        //! Index 0 to 2; any other index is reported, reads 0 and writes nothing.
        float GetHalfLength(int index) const { return m_halfLengths.GetElement(index); }
        void SetHalfLength(int index, float halfLength) { m_halfLengths.SetElement(index, halfLength); }

        bool IsFinite() const;

        //! Position and half lengths within 0.001 inclusive, rotation components strictly within 0.001.
        //! A rotation and its negation compare unequal.
        bool operator==(const Obb& rhs) const;
        bool operator!=(const Obb& rhs) const { return !(*this == rhs); }

    private:
        Vector3 m_position = Vector3::CreateZero();
        Quaternion m_rotation = Quaternion::CreateIdentity();
        Vector3 m_halfLengths = Vector3::CreateZero();
    };

    //! The box moved by the transform; its uniform scale scales the position and the half lengths.
    Obb operator*(const Transform& transform, const Obb& obb);
} // namespace VQ
