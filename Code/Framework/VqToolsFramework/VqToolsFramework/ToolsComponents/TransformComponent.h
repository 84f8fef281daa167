#pragma once
// The edit-time transform of every editor entity. It keeps an editable record
// (translation, Euler degrees, uniform scale, lock) relative to a parent
// entity, answers TransformBus and the editor's own transform requests at its
// entity's id, and listens at the parent's id for the parent's moves,
// activation and the gathering of children. Local and world transforms are
// computed lazily behind two dirty flags that only OnTransformChanged sets.
//
// It also remembers the world transform it last had together with the parent
// it had then, and saves both: an entity whose parent changed or disappeared
// while it was not loaded is put back where it was in the world on activation.
// When the entity is turned into its runtime form, a runtime transform
// component with the same settings is added. Everything runs on the editor's
// main thread.

#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>
#include <VqToolsFramework/ToolsComponents/EditorTransform.h>
#include <VqToolsFramework/ToolsComponents/TransformComponentBus.h>

#include <VqCore/Component/EntityBus.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Slice/SliceBus.h>

namespace VQ
{
    class SerializeContext;
    namespace Serialize
    {
        class DataElementNode;
    }
} // namespace VQ

namespace VqToolsFramework::Components
{
    class TransformComponent
        : public EditorComponentBase
        , public VQ::TransformBus::Handler
        , public VQ::SliceEntityHierarchyRequestBus::Handler
        , public TransformComponentMessageBus::Handler
        , public VQ::EntityBus::Handler
        , public VQ::TransformNotificationBus::MultiHandler
        , public VQ::TransformHierarchyInformationBus::Handler
    {
    public:
        VQ_EDITOR_COMPONENT(TransformComponent, "{27F1E1A1-8D9D-4C3B-BD3A-AFB9762449C0}", EditorComponentBase, VQ::TransformInterface)

        TransformComponent() = default;
        ~TransformComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);
        //! The destination takes the source's world transform.
        static void PasteOverComponent(const TransformComponent* source, TransformComponent* destination);

        void Init() override;
        void Activate() override;
        void Deactivate() override;
        //! Adds a runtime transform with the same settings; nothing is configured when the entity refuses it.
        void BuildGameEntity(VQ::Entity* gameEntity) override;

        //! The recorded world placement is forgotten (identity, no parent).
        void ClearCachedWorldTransform();
        //! The parent's editor transform; the previous parent's while the parent is unset; else null.
        TransformComponent* GetParentTransformComponent() const;
        //! Null for the invalid id or an entity without an editor transform.
        TransformComponent* GetTransformComponent(VQ::EntityId otherEntityId) const;
        //! The parent's world transform, or the identity without a parent component.
        const VQ::Transform& GetParentWorldTM() const;
        //! Whether the id is this entity or one of its ancestors.
        bool IsEntityInHierarchy(VQ::EntityId entityId);
        //! Takes back the recorded world placement under a new parent of the given world transform.
        void CheckApplyCachedWorldTransform(const VQ::Transform& parentWorld);
        //! Records the current world transform and parent unless they are close to the recorded ones.
        void UpdateCachedWorldTransform();
        //! Recomputes and announces the transform; false while announcements are suppressed.
        bool TransformChanged();
        //! Takes the local transform when every number of it is finite; refuses it with a warning otherwise.
        void ChangeLocal(const EditorTransform& transform);
        void OnTransformChanged();

        VQ::Transform GetLocalTranslationTM() const;
        VQ::Transform GetLocalRotationTM() const;
        VQ::Transform GetLocalScaleTM() const;

        // VQ::EntityEvents, at the parent's id
        void OnEntityActivated(const VQ::EntityId& parentId) override;
        void OnEntityDeactivated(const VQ::EntityId& parentId) override;

        // VQ::TransformInterface
        void BindTransformChangedEventHandler(VQ::TransformChangedEventHandler& handler) override;
        void BindParentChangedEventHandler(VQ::ParentChangedEventHandler& handler) override;
        void BindChildChangedEventHandler(VQ::ChildChangedEventHandler& handler) override;
        void NotifyChildChangedEvent(VQ::ChildChangeType type, VQ::EntityId child) override;
        const VQ::Transform& GetLocalTM() override;
        void SetLocalTM(const VQ::Transform& tm) override;
        const VQ::Transform& GetWorldTM() override;
        void SetWorldTM(const VQ::Transform& tm) override;
        void GetLocalAndWorld(VQ::Transform& local, VQ::Transform& world) override;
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
        //! The older per-axis scale; warns once per process that it is deprecated.
        VQ::Vector3 GetLocalScale() override;
        void SetLocalUniformScale(float scale) override;
        float GetLocalUniformScale() override;
        float GetWorldUniformScale() override;
        VQ::EntityId GetParentId() override { return m_parentEntityId; }
        //! For readers that hold the component as const, such as slice comparisons of stored entities.
        VQ::EntityId GetParentId() const { return m_parentEntityId; }
        VQ::TransformInterface* GetParent() override;
        //! Keeps the world transform.
        void SetParent(VQ::EntityId id) override;
        //! Keeps the local transform.
        void SetParentRelative(VQ::EntityId id) override;
        VQStd::vector<VQ::EntityId> GetChildren() override;
        VQStd::vector<VQ::EntityId> GetAllDescendants() override;
        VQStd::vector<VQ::EntityId> GetEntityAndAllDescendants() override;
        bool IsStaticTransform() override { return m_isStatic; }
        //! No notification and no dirty marking.
        void SetIsStaticTransform(bool isStatic) override { m_isStatic = isStatic; }
        //! The editor transform always follows its parent.
        VQ::OnParentChangedBehavior GetOnParentChangedBehavior() override { return VQ::OnParentChangedBehavior::FollowParent; }
        void SetOnParentChangedBehavior(VQ::OnParentChangedBehavior) override {}

        // TransformComponentMessages
        const EditorTransform& GetLocalEditorTransform() override { return m_editorTransform; }
        void SetLocalEditorTransform(const EditorTransform& transform) override;
        void TranslateBy(const VQ::Vector3& worldOffset) override;
        void RotateBy(const VQ::Vector3& degrees) override;
        bool IsTransformLocked() override { return m_editorTransform.m_locked; }

        // VQ::SliceEntityHierarchyInterface
        VQ::EntityId GetSliceEntityParentId() override { return GetParentId(); }
        VQStd::vector<VQ::EntityId> GetSliceEntityChildren() override { return GetChildren(); }

        // VQ::TransformNotification, at the parent's id
        void OnTransformChanged(const VQ::Transform& parentLocal, const VQ::Transform& parentWorld) override;

        // VQ::TransformHierarchyInformation, at the parent's id
        void GatherChildren(VQStd::vector<VQ::EntityId>& children) override;

        // The inspector's handlers; each returns the refresh level the inspector is to apply.
        VQ::u32 TransformChangedInspector();
        VQ::u32 StaticChangedInspector();
        bool IsAddNonUniformScaleButtonReadOnly();
        VQ::u32 OnAddNonUniformScaleButtonPressed();
        //! Adds the non-uniform scale unless the entity has or is about to get one, then sets its scale; false when it could not be added.
        bool AddNonUniformScaleComponent(const VQ::Vector3& scale);
        //! The entity's component of the type, else the first pending one of it, else null.
        VQ::Component* FindPresentOrPendingComponent(const VQ::Uuid& componentType);
        //! "Reset transform values" and "Lock transform values" (or "Unlock ..."), both off on a read-only entity.
        void GetContextMenuActions(VQStd::vector<ComponentContextMenuAction>& actions) override;

        //! Ids of the children that registered when this entity (their parent) activated.
        const VQStd::vector<VQ::EntityId>& GetRegisteredChildIds() const { return m_registeredChildIds; }

    protected:
        friend class JsonTransformComponentSerializer;

        //! A request asks the listeners first and may be refused; a reset of damaged data is not asked about.
        enum class ParentChange
        {
            Request,
            Reset,
        };
        void SetParentImpl(VQ::EntityId parentId, bool keepLocal, ParentChange change = ParentChange::Request);
        //! Makes one parent change and tells it.
        void ChangeParent(VQ::EntityId parentId, bool keepLocal, ParentChange change);
        struct ParentRequest;
        //! The hierarchy walk from the given component, looking for the id.
        static bool IsInHierarchyFrom(TransformComponent* start, VQ::EntityId entityId);
        //! Whether the parent taken up on its activation leads back here, asked before this entity registers with it.
        bool ActivatedParentLeadsBackHere(TransformComponent* parent);
        void RotateAroundLocalAxis(const VQ::Vector3& unitAxis, float angle);
        //! Connects the entity events at the parent's id; an already active parent is taken up at once.
        void ConnectToParentEntity(VQ::EntityId parentId);

        static bool ConvertOlderVersion(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& node);

        VQ::TransformConfig::ParentActivationTransformMode m_parentActivationTransformMode =
            VQ::TransformConfig::ParentActivationTransformMode::MaintainOriginalRelativeTransform;
        VQ::TransformChangedEvent m_transformChangedEvent;
        VQ::ParentChangedEvent m_parentChangedEvent;
        VQ::ChildChangedEvent m_childChangedEvent;
        VQ::Transform m_localTransformCache = VQ::Transform::CreateIdentity();
        VQ::Transform m_worldTransformCache = VQ::Transform::CreateIdentity();
        EditorTransform m_editorTransform;
        VQ::Transform m_cachedWorldTransform = VQ::Transform::CreateIdentity();
        VQ::EntityId m_cachedWorldTransformParent;
        VQ::EntityId m_parentEntityId;
        VQ::EntityId m_previousParentEntityId;
        VQStd::vector<VQ::EntityId> m_registeredChildIds;
        bool m_suppressTransformChanged = false;
        bool m_localTransformDirty = true;
        bool m_worldTransformDirty = true;
        //! Set while the world transform asks the parent's, so that a parent loop cannot recurse without end.
        bool m_computingWorldTransform = false;
        bool m_isStatic = false;
        bool m_parentActivationHandled = false;
        //! Set while a relative parent change takes up the new parent, whose activation must keep the local transform.
        bool m_keepLocalOnParentActivation = false;
        //! Raised by the destructor while a parent change or a move is told: a listener destroyed the component.
        bool* m_destroyedWhileTellingParent = nullptr;
        //! Set while a parent change is made and told: where a listener's own parent change waits to be made next.
        ParentRequest* m_parentAskedWhileTelling = nullptr;
        VQ::InterpolationMode m_interpolatePosition = VQ::InterpolationMode::NoInterpolation;
        VQ::InterpolationMode m_interpolateRotation = VQ::InterpolationMode::NoInterpolation;
    };

    //! The script method "AddNonUniformScaleComponent": one undo step on the entity's editor transform.
    void AddNonUniformScaleComponentInternal(VQ::EntityId entityId, const VQ::Vector3& scale);
} // namespace VqToolsFramework::Components
