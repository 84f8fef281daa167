#pragma once
// The space a manipulator lives in: the world transform of what it edits and
// the per-axis scale that transform cannot hold, optionally with the handle's
// local position or local transform inside that space.

#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector3.h>

namespace VqToolsFramework
{
    class ManipulatorSpace
    {
    public:
        const VQ::Transform& GetSpace() const { return m_space; }
        void SetSpace(const VQ::Transform& space) { m_space = space; }
        const VQ::Vector3& GetNonUniformScale() const { return m_nonUniformScale; }
        void SetNonUniformScale(const VQ::Vector3& nonUniformScale) { m_nonUniformScale = nonUniformScale; }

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
        void SetLocalPosition(const VQ::Vector3& localPosition) { m_localTransform.SetTranslation(localPosition); }
        void SetLocalOrientation(const VQ::Quaternion& localOrientation) { m_localTransform.SetRotation(localOrientation); }

    private:
        VQ::Transform m_localTransform = VQ::Transform::CreateIdentity();
    };
} // namespace VqToolsFramework
