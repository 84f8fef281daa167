/*
 * Serves transform requests for one entity from three public fields, without a real entity or
 * hierarchy. A world transform stored in m_world, directly or through SetWorldTM, comes back from
 * the whole-transform getters, the world translation and the world rotation quaternion. The other
 * getters return constants that do not follow m_world, so a test whose code reads them has to
 * override them.
 */
#pragma once
// A transform for tests, connected at one entity id while it lives: it answers
// its world transform, parent and descendants from its fields, every other
// request with a neutral value (identity, zero, unit scale, no children), and
// ignores what it is told except a new world transform; a test derives from it
// and overrides what it needs, or sets the fields.

#include <VqCore/Component/TransformBus.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Transform.h>

namespace VqTest
{
    class TransformStandIn : public VQ::TransformBus::Handler
    {
    public:
        // Requests can arrive from here on, but a derived class's overrides take effect only once
        // this constructor has finished.
        explicit TransformStandIn(VQ::EntityId entityId) { BusConnect(entityId); }
        ~TransformStandIn() override { BusDisconnect(); }

        VQ::EntityId GetParentId() override { return m_parentId; }
        VQ::Vector3 GetWorldTranslation() override { return m_world.GetTranslation(); }

        // The handlers are not connected to any event, so code under test hears nothing when the
        // transform, parent or children change.
        void BindTransformChangedEventHandler(VQ::TransformChangedEventHandler&) override {}
        void BindParentChangedEventHandler(VQ::ParentChangedEventHandler&) override {}
        void BindChildChangedEventHandler(VQ::ChildChangedEventHandler&) override {}
        void NotifyChildChangedEvent(VQ::ChildChangeType, VQ::EntityId) override {}
        // Equal to the world transform even when m_parentId is set; no parent's transform is taken
        // out.
        const VQ::Transform& GetLocalTM() override { return m_world; }
        void SetLocalTM(const VQ::Transform&) override {}
        const VQ::Transform& GetWorldTM() override { return m_world; }
        // The one setter that stores its value. It sends no notification.
        void SetWorldTM(const VQ::Transform& world) override { m_world = world; }
        // Leaves both arguments as the caller passed them.
        void GetLocalAndWorld(VQ::Transform&, VQ::Transform&) override {}
        void SetWorldTranslation(const VQ::Vector3&) override {}
        void SetLocalTranslation(const VQ::Vector3&) override {}
        VQ::Vector3 GetLocalTranslation() override { return {}; }
        void MoveEntity(const VQ::Vector3&) override {}
        void SetWorldX(float) override {}
        void SetWorldY(float) override {}
        void SetWorldZ(float) override {}
        // Constant, unlike GetWorldTranslation: with m_world at (1, 2, 3) that returns (1, 2, 3),
        // while this still returns 0.
        float GetWorldX() override { return 0; }
        float GetWorldY() override { return 0; }
        float GetWorldZ() override { return 0; }
        void SetLocalX(float) override {}
        void SetLocalY(float) override {}
        void SetLocalZ(float) override {}
        float GetLocalX() override { return 0; }
        float GetLocalY() override { return 0; }
        float GetLocalZ() override { return 0; }
        void SetWorldRotation(const VQ::Vector3&) override {}
        void SetWorldRotationQuaternion(const VQ::Quaternion&) override {}
        VQ::Vector3 GetWorldRotation() override { return {}; }
        // Follows m_world, whereas GetWorldRotation above stays at zero.
        VQ::Quaternion GetWorldRotationQuaternion() override { return m_world.GetRotation(); }
        void SetLocalRotation(const VQ::Vector3&) override {}
        void SetLocalRotationQuaternion(const VQ::Quaternion&) override {}
        void RotateAroundLocalX(float) override {}
        void RotateAroundLocalY(float) override {}
        void RotateAroundLocalZ(float) override {}
        VQ::Vector3 GetLocalRotation() override { return {}; }
        VQ::Quaternion GetLocalRotationQuaternion() override { return VQ::Quaternion::CreateIdentity(); }
        VQ::Vector3 GetLocalScale() override { return VQ::Vector3::CreateOne(); }
        void SetLocalUniformScale(float) override {}
        float GetLocalUniformScale() override { return 1; }
        float GetWorldUniformScale() override { return 1; }
        // Null even when m_parentId is set, so a parent given by a test is visible only through
        // GetParentId.
        VQ::TransformInterface* GetParent() override { return nullptr; }
        // Does not change m_parentId; a test sets that field itself.
        void SetParent(VQ::EntityId) override {}
        void SetParentRelative(VQ::EntityId) override {}
        VQStd::vector<VQ::EntityId> GetChildren() override { return {}; }
        // Exactly the list the test stored. GetChildren and GetEntityAndAllDescendants stay empty
        // whatever it holds.
        VQStd::vector<VQ::EntityId> GetAllDescendants() override { return m_descendants; }
        VQStd::vector<VQ::EntityId> GetEntityAndAllDescendants() override { return {}; }
        bool IsStaticTransform() override { return false; }
        VQ::OnParentChangedBehavior GetOnParentChangedBehavior() override { return VQ::OnParentChangedBehavior::FollowParent; }
        void SetOnParentChangedBehavior(VQ::OnParentChangedBehavior) override {}

        // Keeps the default entity id until a test assigns a parent.
        VQ::EntityId m_parentId;
        VQ::Transform m_world = VQ::Transform::CreateIdentity();
        VQStd::vector<VQ::EntityId> m_descendants;
    };
} // namespace VqTest
