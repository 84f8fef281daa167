#pragma once
// The space a manipulator lives in: the world transform of what it edits and
// the per-axis scale that transform cannot hold, optionally with the handle's
// local position or local transform inside that space. The non-uniform scale
// moves a local translation only; it never stretches a rotation or the
// uniform scale. Also the helpers that read an entity's space.

#include <VqCore/Component/EntityId.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector3.h>

namespace VqToolsFramework
{
    class Manipulators;

    //! Rotation S.r * L.r, scale S.s * L.s, translation S.r(S.s (n * L.t)) + S.t.
    VQ::Transform ApplySpace(const VQ::Transform& localTransform, const VQ::Transform& space, const VQ::Vector3& nonUniformScale);

    class ManipulatorSpace
    {
    public:
        const VQ::Transform& GetSpace() const { return m_space; }
        void SetSpace(const VQ::Transform& space) { m_space = space; }
        const VQ::Vector3& GetNonUniformScale() const { return m_nonUniformScale; }
        void SetNonUniformScale(const VQ::Vector3& nonUniformScale) { m_nonUniformScale = nonUniformScale; }
        VQ::Transform ApplySpace(const VQ::Transform& localTransform) const
        {
            return VqToolsFramework::ApplySpace(localTransform, m_space, m_nonUniformScale);
        }

    private:
        VQ::Transform m_space = VQ::Transform::CreateIdentity();
        VQ::Vector3 m_nonUniformScale = VQ::Vector3::CreateOne();
    };

    class ManipulatorSpaceWithLocalPosition : public ManipulatorSpace
    {
    public:
        const VQ::Vector3& GetLocalPosition() const { return m_localPosition; }
        void SetLocalPosition(const VQ::Vector3& localPosition) { m_localPosition = localPosition; }

    private:
        VQ::Vector3 m_localPosition = VQ::Vector3::CreateZero();
    };

    class ManipulatorSpaceWithLocalTransform : public ManipulatorSpace
    {
    public:
        const VQ::Transform& GetLocalTransform() const { return m_localTransform; }
        void SetLocalTransform(const VQ::Transform& localTransform) { m_localTransform = localTransform; }
        const VQ::Vector3& GetLocalPosition() const { return m_localTransform.GetTranslation(); }
        void SetLocalPosition(const VQ::Vector3& localPosition) { m_localTransform.SetTranslation(localPosition); }
        const VQ::Quaternion& GetLocalOrientation() const { return m_localTransform.GetRotation(); }
        void SetLocalOrientation(const VQ::Quaternion& localOrientation) { m_localTransform.SetRotation(localOrientation); }

    private:
        VQ::Transform m_localTransform = VQ::Transform::CreateIdentity();
    };

    //! The entity's world transform; the identity when nothing answers.
    VQ::Transform WorldFromLocalWithUniformScale(VQ::EntityId entityId);
    //! The entity's non-uniform scale; (1, 1, 1) when nothing answers.
    VQ::Vector3 GetNonUniformScale(VQ::EntityId entityId);
    //! The radius, in world units, of the vertex selections' sphere views.
    float GetDefaultManipulatorSphereRadius();
    //! The direction from the view position to the aggregate, in the aggregate's local frame.
    //! Undefined when the view position lies exactly at the aggregate.
    VQ::Vector3 CalculateViewDirection(const Manipulators& manipulators, const VQ::Vector3& worldViewPosition);
} // namespace VqToolsFramework
