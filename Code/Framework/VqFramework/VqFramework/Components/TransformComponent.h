#pragma once
// An entity's place in the world: a local transform relative to an optional
// parent entity, the world transform derived from it, a static flag and three
// change events. It answers TransformBus at its own id while active and
// listens at its parent's id (the parent's notifications, hierarchy
// gathering and entity events), so a child may activate before or after its
// parent and a parent may be re-assigned at any time.
//
// Parent states while active: no parent (world and local move together);
// parent set but not active (likewise, until it activates); parent active
// (world = parent world x local, through the cached parent interface).
// Every change notifies in one order: first the listeners at this entity's
// id (children recompute inside that call, so a change runs depth first),
// then the transform-changed event. A parent change is told to the listeners at
// this entity's id, the parent-changed event, the old parent and the new one, in
// that order; a change asked for while one is told (from any of them) is made
// and told after it, and the last one asked for wins. A static transform refuses every move
// once its entity is activating or later. All of it belongs to the thread
// that owns the entities.

#include <VqCore/Component/Component.h>
#include <VqCore/Component/EntityBus.h>
#include <VqCore/Component/TransformBus.h>

#include <optional>

namespace VQ
{
    class SerializeContext;
    namespace Serialize
    {
        class DataElementNode;
    }
} // namespace VQ

namespace VqFramework
{
    class TransformComponent
        : public VQ::Component
        , public VQ::EntityBus::Handler
        , public VQ::TransformBus::Handler
        , public VQ::TransformNotificationBus::Handler
        , public VQ::TransformHierarchyInformationBus::Handler
    {
    public:
        VQ_COMPONENT(TransformComponent, "{22B10178-39B6-4C12-BB37-77DB45FDD3B6}", VQ::TransformInterface, VQ::Component)

        //! The editor's transform component, published to scripts only.
        static VQ::Uuid EditorTransformComponentTypeId();

        TransformComponent() = default;
        //! Takes the stored values; starts without connections, handlers or cached parent.
        TransformComponent(const TransformComponent& other);
        TransformComponent& operator=(const TransformComponent&) = delete;
        ~TransformComponent() override;

        void Activate() override;
        void Deactivate() override;

        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void Reflect(VQ::ReflectContext* context);

        // TransformBus
        void BindTransformChangedEventHandler(VQ::TransformChangedEventHandler& handler) override;
        void BindParentChangedEventHandler(VQ::ParentChangedEventHandler& handler) override;
        void BindChildChangedEventHandler(VQ::ChildChangedEventHandler& handler) override;
        void NotifyChildChangedEvent(VQ::ChildChangeType type, VQ::EntityId child) override;
        const VQ::Transform& GetLocalTM() override { return m_localTM; }
        const VQ::Transform& GetWorldTM() override { return m_worldTM; }
        void GetLocalAndWorld(VQ::Transform& local, VQ::Transform& world) override;
        VQ::EntityId GetParentId() override { return m_parentId; }
        VQ::TransformInterface* GetParent() override { return m_parentTM; }
        void SetLocalTM(const VQ::Transform& tm) override;
        void SetWorldTM(const VQ::Transform& tm) override;
        void SetParent(VQ::EntityId id) override;
        void SetParentRelative(VQ::EntityId id) override;
        void SetWorldTranslation(const VQ::Vector3& translation) override;
        void SetLocalTranslation(const VQ::Vector3& translation) override;
        VQ::Vector3 GetWorldTranslation() override;
        VQ::Vector3 GetLocalTranslation() override;
        void MoveEntity(const VQ::Vector3& offset) override;
        void SetWorldX(float x) override;
        void SetWorldY(float y) override;
        void SetWorldZ(float z) override;
        float GetWorldX() override;
        float GetWorldY() override;
        float GetWorldZ() override;
        void SetLocalX(float x) override;
        void SetLocalY(float y) override;
        void SetLocalZ(float z) override;
        float GetLocalX() override;
        float GetLocalY() override;
        float GetLocalZ() override;
        void SetWorldRotation(const VQ::Vector3& eulerRadians) override;
        void SetWorldRotationQuaternion(const VQ::Quaternion& rotation) override;
        VQ::Vector3 GetWorldRotation() override;
        VQ::Quaternion GetWorldRotationQuaternion() override;
        void SetLocalRotation(const VQ::Vector3& eulerRadians) override;
        void SetLocalRotationQuaternion(const VQ::Quaternion& rotation) override;
        void RotateAroundLocalX(float angle) override;
        void RotateAroundLocalY(float angle) override;
        void RotateAroundLocalZ(float angle) override;
        VQ::Vector3 GetLocalRotation() override;
        VQ::Quaternion GetLocalRotationQuaternion() override;
        //! Warns once per process that it is deprecated.
        VQ::Vector3 GetLocalScale() override;
        void SetLocalUniformScale(float scale) override;
        float GetLocalUniformScale() override;
        float GetWorldUniformScale() override;
        VQStd::vector<VQ::EntityId> GetChildren() override;
        VQStd::vector<VQ::EntityId> GetAllDescendants() override;
        VQStd::vector<VQ::EntityId> GetEntityAndAllDescendants() override;
        bool IsStaticTransform() override { return m_isStatic; }
        VQ::OnParentChangedBehavior GetOnParentChangedBehavior() override { return m_onParentChangedBehavior; }
        //! Applies from the parent's next change.
        void SetOnParentChangedBehavior(VQ::OnParentChangedBehavior behavior) override { m_onParentChangedBehavior = behavior; }

    protected:
        //! False for null or another configuration type; a changed parent is acted on at the next Activate.
        bool ReadInConfig(const VQ::ComponentConfig* config) override;
        bool WriteOutConfig(VQ::ComponentConfig* config) const override;

    private:
        // The parent's notifications, entity events and the hierarchy gathering.
        void OnTransformChanged(const VQ::Transform& parentLocal, const VQ::Transform& parentWorld) override;
        void OnEntityActivated(const VQ::EntityId& parentId) override;
        void OnEntityDeactivated(const VQ::EntityId& parentId) override;
        void GatherChildren(VQStd::vector<VQ::EntityId>& children) override;

        //! A parent change whose listeners are being told; requests made meanwhile wait in it.
        struct ParentChange
        {
            struct Request
            {
                VQ::EntityId m_parentId;
                bool m_keepWorld;
            };
            std::optional<Request> m_next; //!< the latest request made while this change was told
            bool m_destroyed = false;
            bool m_deactivated = false;
        };

        void SetParentImpl(VQ::EntityId parentId, bool keepWorld);
        //! Applies one change and tells it; false when the component went while it was told.
        bool ApplyParent(VQ::EntityId parentId, bool keepWorld, ParentChange& change);
        void SetLocalTMImpl(const VQ::Transform& tm);
        void SetWorldTMImpl(const VQ::Transform& tm);
        bool AreMoveRequestsAllowed() const;
        //! These three tell of the move; false when a listener destroyed the component meanwhile.
        bool ComputeLocalTM();
        bool ComputeWorldTM();
        bool OnTransformChangedImpl();
        void RotateAroundLocalAxis(int axis, float angle);
        void DisconnectFromParent();
        void TellParentAboutChild(VQ::EntityId parentId, VQ::ChildChangeType type);
        VQ::EntityId OwnId() const;
        //! Whether the parents above the entity lead back to this component's entity.
        bool LeadsBackHere(VQ::EntityId entityId) const;
        bool ParentOnActivationLeadsBackHere(VQ::EntityId parentId) const;
        //! False, with a warning, for a parent that would close a loop.
        bool MayTakeParent(VQ::EntityId parentId) const;

        static bool ConvertOlderVersion(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& node);

        VQ::TransformChangedEvent m_transformChangedEvent;
        VQ::ParentChangedEvent m_parentChangedEvent;
        VQ::ChildChangedEvent m_childChangedEvent;
        VQ::Transform m_localTM = VQ::Transform::CreateIdentity();
        VQ::Transform m_worldTM = VQ::Transform::CreateIdentity();
        VQ::EntityId m_parentId;
        VQ::TransformInterface* m_parentTM = nullptr;
        VQ::TransformNotificationBus::BusPtr m_notificationBus;
        VQ::TransformConfig::ParentActivationTransformMode m_parentActivationTransformMode =
            VQ::TransformConfig::ParentActivationTransformMode::MaintainOriginalRelativeTransform;
        ParentChange* m_parentChange = nullptr;
        bool* m_destroyedWhileMoving = nullptr; //!< set by the destructor while a move is told
        //! Whether the parent has been told of this child and not yet of its leaving.
        bool m_parentKnowsChild = false;
        bool m_parentActive = false;
        bool m_onNewParentKeepWorldTM = true;
        bool m_isStatic = false;
        VQ::OnParentChangedBehavior m_onParentChangedBehavior = VQ::OnParentChangedBehavior::FollowParent;
    };
} // namespace VqFramework
