#pragma once
// The base of every body a physics back end places in a scene: the handle of
// its scene, its own handle and six notification events. A back end hands the
// body its collision, trigger and transform-sync notifications; handlers
// connect to the events. The events take no lock: one body's events are
// connected, disconnected and signalled on the back end's simulation thread.
// Destroying a body disconnects every handler still connected.

#include <VqFramework/Physics/Collision/CollisionEvents.h>
#include <VqFramework/Physics/Common/PhysicsTypes.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/Event.h>
#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>

namespace VqPhysics
{
    class Scene;

    class SimulatedBody
    {
    public:
        VQ_RTTI(VqPhysics::SimulatedBody, "{BCC37A4F-1C05-4660-9E41-0CCF2D5E7175}");
        VQ_CLASS_ALLOCATOR(SimulatedBody, VQ::SystemAllocator);

        using CollisionEventSignal = VQ::Event<SimulatedBodyHandle, CollisionEvent>;
        using TriggerEventSignal = VQ::Event<SimulatedBodyHandle, TriggerEvent>;
        using SyncTransformSignal = VQ::Event<float>;

        static void Reflect(VQ::ReflectContext* context);

        SimulatedBody() = default;
        SimulatedBody(const SimulatedBody&) = delete;
        SimulatedBody& operator=(const SimulatedBody&) = delete;
        virtual ~SimulatedBody() = default;

        // A back end's own state of the body.
        virtual VQ::Transform GetTransform() const = 0;
        virtual void SetTransform(const VQ::Transform& transform) = 0;
        virtual VQ::Aabb GetAabb() const = 0;

        //! The scene the registered physics system holds under this body's scene handle; null without a system.
        virtual Scene* GetScene();
        //! The entity the body belongs to.
        virtual VQ::EntityId GetEntityId() const = 0;

        virtual VQ::Vector3 GetPosition() const = 0;
        virtual VQ::Quaternion GetOrientation() const = 0;
        virtual bool IsEnabled() const = 0;
        virtual void* GetNativePointer() const = 0;
        virtual VQ::Crc32 GetNativeType() const = 0;

        //! Signals the event of the record's type with the body's own handle; an unknown type is warned about.
        void ProcessCollisionEvent(const CollisionEvent& collision) const;
        void ProcessTriggerEvent(const TriggerEvent& trigger) const;
        void SyncTransform(float deltaTime) const;

        CollisionEventSignal* GetOnCollisionBeginEvent() { return &m_collisionBeginEvent; }
        CollisionEventSignal* GetOnCollisionPersistEvent() { return &m_collisionPersistEvent; }
        CollisionEventSignal* GetOnCollisionEndEvent() { return &m_collisionEndEvent; }
        TriggerEventSignal* GetOnTriggerEnterEvent() { return &m_triggerEnterEvent; }
        TriggerEventSignal* GetOnTriggerExitEvent() { return &m_triggerExitEvent; }
        SyncTransformSignal* GetOnSyncTransformEvent() { return &m_syncTransformEvent; }

        SceneHandle m_sceneOwner = InvalidSceneHandle;
        SimulatedBodyHandle m_bodyHandle = InvalidSimulatedBodyHandle;

    private:
        // Destroyed in reverse order, sync-transform first.
        CollisionEventSignal m_collisionBeginEvent;
        CollisionEventSignal m_collisionPersistEvent;
        CollisionEventSignal m_collisionEndEvent;
        TriggerEventSignal m_triggerEnterEvent;
        TriggerEventSignal m_triggerExitEvent;
        SyncTransformSignal m_syncTransformEvent;
    };
} // namespace VqPhysics
