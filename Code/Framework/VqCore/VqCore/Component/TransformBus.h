#pragma once
// How everything reads and moves an entity's transform: TransformBus takes
// requests at the entity's id (one handler, the entity's transform component;
// connection and look-up under the bus's recursive mutex), the notification
// bus tells any number of listeners at that id what changed, and the
// hierarchy bus lets a parent gather its children, since each child's
// transform listens at its parent's id. A request to an id without a
// transform does nothing and leaves any result as the caller set it.
// TransformConfig carries a transform's settings to a component being
// created. The script exposure is registered by the transform component's
// Reflect through ReflectTransformScriptBindings.

#include <VqCore/Component/Component.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/EBus/Event.h>
#include <VqCore/Math/MathScriptReflection.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <mutex>

namespace VQ
{
    class ReflectContext;

    //! What a transform does when its parent's transform changes.
    enum class OnParentChangedBehavior : u8
    {
        FollowParent = 0, //!< the world transform follows the parent; listeners are notified
        KeepWorld = 1, //!< the world transform stays; the local transform is re-derived silently
    };

    //! Scripts pass the behaviour as its number, so it shares the identity of its underlying type.
    inline Uuid GetZenoTypeId(Adl, VQStd::type_identity<OnParentChangedBehavior>)
    {
        return VqTypeInfo<u8>::Uuid();
    }
    inline TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<OnParentChangedBehavior>)
    {
        return VqTypeInfo<u8>::Name();
    }

    enum class ChildChangeType
    {
        ChildAdded = 0, //!< a child was attached
        ChildRemoved = 1, //!< a child was detached or deactivated
    };

    using TransformChangedEvent = Event<const Transform&, const Transform&>;
    using TransformChangedEventHandler = EventHandler<const Transform&, const Transform&>;
    using ParentChangedEvent = Event<EntityId, EntityId>;
    using ParentChangedEventHandler = EventHandler<EntityId, EntityId>;
    using ChildChangedEvent = Event<ChildChangeType, EntityId>;
    using ChildChangedEventHandler = EventHandler<ChildChangeType, EntityId>;

    class TransformInterface : public EBusTraits
    {
    public:
        VQ_RTTI(TransformInterface, "{8DD8A4E2-7F61-4A36-9169-A31F03E25FEB}")

        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::ById;
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Single;
        using BusIdType = EntityId;
        using MutexType = std::recursive_mutex;

        virtual ~TransformInterface() = default;

        //! The handler is refused (with a report) without a callback or when it is bound elsewhere.
        virtual void BindTransformChangedEventHandler(TransformChangedEventHandler& handler) = 0;
        virtual void BindParentChangedEventHandler(ParentChangedEventHandler& handler) = 0;
        virtual void BindChildChangedEventHandler(ChildChangedEventHandler& handler) = 0;
        virtual void NotifyChildChangedEvent(ChildChangeType type, EntityId child) = 0;

        virtual const Transform& GetLocalTM() = 0;
        virtual void SetLocalTM(const Transform& tm) = 0;
        virtual const Transform& GetWorldTM() = 0;
        virtual void SetWorldTM(const Transform& tm) = 0;
        virtual void GetLocalAndWorld(Transform& local, Transform& world) = 0;

        virtual void SetWorldTranslation(const Vector3& translation) = 0;
        virtual void SetLocalTranslation(const Vector3& translation) = 0;
        virtual Vector3 GetWorldTranslation() = 0;
        virtual Vector3 GetLocalTranslation() = 0;
        virtual void MoveEntity(const Vector3& offset) = 0;

        virtual void SetWorldX(float x) = 0;
        virtual void SetWorldY(float y) = 0;
        virtual void SetWorldZ(float z) = 0;
        virtual float GetWorldX() = 0;
        virtual float GetWorldY() = 0;
        virtual float GetWorldZ() = 0;
        virtual void SetLocalX(float x) = 0;
        virtual void SetLocalY(float y) = 0;
        virtual void SetLocalZ(float z) = 0;
        virtual float GetLocalX() = 0;
        virtual float GetLocalY() = 0;
        virtual float GetLocalZ() = 0;

        //! Euler angles in radians.
        virtual void SetWorldRotation(const Vector3& eulerRadians) = 0;
        virtual void SetWorldRotationQuaternion(const Quaternion& rotation) = 0;
        virtual Vector3 GetWorldRotation() = 0;
        virtual Quaternion GetWorldRotationQuaternion() = 0;
        virtual void SetLocalRotation(const Vector3& eulerRadians) = 0;
        virtual void SetLocalRotationQuaternion(const Quaternion& rotation) = 0;
        virtual void RotateAroundLocalX(float angle) = 0;
        virtual void RotateAroundLocalY(float angle) = 0;
        virtual void RotateAroundLocalZ(float angle) = 0;
        virtual Vector3 GetLocalRotation() = 0;
        virtual Quaternion GetLocalRotationQuaternion() = 0;

        //! Deprecated: the local uniform scale in all three components.
        virtual Vector3 GetLocalScale() = 0;
        virtual void SetLocalUniformScale(float scale) = 0;
        virtual float GetLocalUniformScale() = 0;
        virtual float GetWorldUniformScale() = 0;

        virtual EntityId GetParentId() = 0;
        //! Null while the parent is unknown or inactive.
        virtual TransformInterface* GetParent() = 0;
        //! Keeps the world transform.
        virtual void SetParent(EntityId id) = 0;
        //! Keeps the local transform.
        virtual void SetParentRelative(EntityId id) = 0;
        virtual VQStd::vector<EntityId> GetChildren() = 0;
        //! Breadth first.
        virtual VQStd::vector<EntityId> GetAllDescendants() = 0;
        //! The own id, then the descendants breadth first.
        virtual VQStd::vector<EntityId> GetEntityAndAllDescendants() = 0;

        virtual bool IsStaticTransform() = 0;
        //! Only editor-side transforms act on it.
        virtual void SetIsStaticTransform(bool isStatic) { VQ_UNUSED(isStatic); }
        virtual OnParentChangedBehavior GetOnParentChangedBehavior() = 0;
        virtual void SetOnParentChangedBehavior(OnParentChangedBehavior behavior) = 0;
    };

    using TransformBus = EBus<TransformInterface>;

    class TransformNotification : public EBusTraits
    {
    public:
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::ById;
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Multiple;
        using BusIdType = EntityId;

        virtual ~TransformNotification() = default;

        virtual void OnTransformChanged(const Transform& local, const Transform& world)
        {
            VQ_UNUSED(local);
            VQ_UNUSED(world);
        }
        //! Sent only by editor-side transforms.
        virtual void OnStaticStateChanged(bool isStatic) { VQ_UNUSED(isStatic); }
        //! Sent only by editor-side transforms before a parent change, which they abandon when a handler clears the flag.
        virtual void QueryParentChange(bool& allowed, EntityId oldParent, EntityId newParent)
        {
            VQ_UNUSED(allowed);
            VQ_UNUSED(oldParent);
            VQ_UNUSED(newParent);
        }
        virtual void OnParentChanged(EntityId oldParent, EntityId newParent)
        {
            VQ_UNUSED(oldParent);
            VQ_UNUSED(newParent);
        }
        virtual void OnChildAdded(EntityId child) { VQ_UNUSED(child); }
        virtual void OnChildRemoved(EntityId child) { VQ_UNUSED(child); }
    };

    using TransformNotificationBus = EBus<TransformNotification>;

    class TransformHierarchyInformation : public EBusTraits
    {
    public:
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::ById;
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Multiple;
        using BusIdType = EntityId;

        virtual ~TransformHierarchyInformation() = default;

        //! A handler appends its own entity id.
        virtual void GatherChildren(VQStd::vector<EntityId>& children) = 0;
    };

    using TransformHierarchyInformationBus = EBus<TransformHierarchyInformation>;

    class alignas(16) TransformConfig : public ComponentConfig
    {
    public:
        VQ_RTTI(TransformConfig, "{B3AAB26D-D075-4E2B-9653-9527EE363DF8}", ComponentConfig)

        enum class ParentActivationTransformMode : u32
        {
            MaintainOriginalRelativeTransform = 0, //!< the local transform stays; the world one follows the parent
            MaintainCurrentWorldTransform = 1, //!< the world transform stays; the local one is derived
        };

        TransformConfig() = default;
        //! Both transforms set to it.
        explicit TransformConfig(const Transform& transform)
            : m_worldTransform(transform)
            , m_localTransform(transform)
        {
        }

        Transform m_worldTransform = Transform::CreateIdentity();
        Transform m_localTransform = Transform::CreateIdentity();
        EntityId m_parentId;
        ParentActivationTransformMode m_parentActivationTransformMode = ParentActivationTransformMode::MaintainOriginalRelativeTransform;
        bool m_isStatic = false;
        //! Carried from the editor for whoever smooths the motion; the transform component does not interpolate.
        InterpolationMode m_interpolatePosition = InterpolationMode::NoInterpolation;
        InterpolationMode m_interpolateRotation = InterpolationMode::NoInterpolation;
    };

    inline Uuid GetZenoTypeId(Adl, VQStd::type_identity<TransformConfig::ParentActivationTransformMode>)
    {
        static const Uuid s_id = Uuid::CreateString("{03FD8A24-CE8F-4651-A3CC-09F40D36BC2C}");
        return s_id;
    }
    inline TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<TransformConfig::ParentActivationTransformMode>)
    {
        return TypeNameString("VQ::TransformConfig::ParentActivationTransformMode");
    }

    //! Registers "TransformNotificationBus", "TransformBus" and "TransformConfig" with a behavior context; other contexts are left alone.
    void ReflectTransformScriptBindings(ReflectContext* context);
} // namespace VQ
