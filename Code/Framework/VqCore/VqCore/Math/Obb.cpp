/*
 * Builds, compares, transforms and reflects oriented boxes. Both the conversion from an
 * axis-aligned box and the transform product go through the one position, rotation and
 * half-lengths factory, which stores its arguments unchecked, so a bad rotation or scale passes
 * into the result. Reflection serves two kinds of context: fields for serialization, a script
 * class for behavior.
 */
#include <VqCore/Math/Obb.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/ObbScript.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cmath>

namespace VQ
{
    Obb Obb::CreateFromAabb(const Aabb& aabb)
    {
        return CreateFromPositionRotationAndHalfLengths(aabb.GetCenter(), Quaternion::CreateIdentity(), aabb.GetExtents() * 0.5f);
    }

    Vector3 Obb::GetAxis(int index) const
    {
        switch (index)
        {
        case 0:
            return GetAxisX();
        case 1:
            return GetAxisY();
        case 2:
            return GetAxisZ();
        default:
            VQ_Assert(false, "Obb axis index %d out of range", index);
            return Vector3::CreateZero();
        }
    }

    bool Obb::IsFinite() const
    {
        return m_position.IsFinite() && m_rotation.IsFinite() && m_halfLengths.IsFinite();
    }

    bool Obb::operator==(const Obb& rhs) const
    {
        // Being within a tolerance is not transitive: x positions 0, 0.0008 and 0.0016 match
        // pairwise in sequence, but the first and last differ.
        constexpr float tolerance = 0.001f;
        if (!(m_position - rhs.m_position).GetAbs().IsLessEqualThan(Vector3(tolerance)))
        {
            return false;
        }
        for (int i = 0; i < 4; ++i)
        {
            // Written as a negated less-than so that a NaN component makes the boxes unequal.
            if (!(std::fabs(m_rotation.GetElement(i) - rhs.m_rotation.GetElement(i)) < tolerance))
            {
                return false;
            }
        }
        return (m_halfLengths - rhs.m_halfLengths).GetAbs().IsLessEqualThan(Vector3(tolerance));
    }

    Obb operator*(const Transform& transform, const Obb& obb)
    {
        const float scale = transform.GetUniformScale();
        // The centre is scaled, rotated, then translated. With scale 2, no rotation and
        // translation (1, 0, 0), a centre at (3, 0, 0) lands at (7, 0, 0) and a half length of 1
        // becomes 2.
        return Obb::CreateFromPositionRotationAndHalfLengths(
            transform.GetRotation().TransformVector(obb.GetPosition() * scale) + transform.GetTranslation(),
            transform.GetRotation() * obb.GetRotation(),
            obb.GetHalfLengths() * scale);
    }
} // namespace VQ

namespace VQ
{
    void Obb::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<Obb>()
                ->Field("position", &Obb::m_position)
                ->Field("rotation", &Obb::m_rotation)
                ->Field("halfLengths", &Obb::m_halfLengths);
        }
        else if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            Internal::ReflectObbScript(*behavior);
        }
    }
} // namespace VQ
