#pragma once
// Reaching a body's events: code that knows a body by its scene and body
// handles connects a handler with these functions; scripts, which know only
// entities, use the "SimulatedBody" script class. Both only look bodies up;
// a missing physics interface or body connects nothing and reports nothing.

#include <VqFramework/Physics/Common/PhysicsSimulatedBody.h>
#include <VqFramework/Physics/Common/PhysicsTypes.h>

namespace VqPhysics::SimulatedBodyEvents
{
    using OnCollisionBeginHandler = VQ::EventHandler<SimulatedBodyHandle, CollisionEvent>;
    using OnCollisionPersistHandler = VQ::EventHandler<SimulatedBodyHandle, CollisionEvent>;
    using OnCollisionEndHandler = VQ::EventHandler<SimulatedBodyHandle, CollisionEvent>;
    using OnTriggerEnterHandler = VQ::EventHandler<SimulatedBodyHandle, TriggerEvent>;
    using OnTriggerExitHandler = VQ::EventHandler<SimulatedBodyHandle, TriggerEvent>;
    using OnSyncTransformHandler = VQ::EventHandler<float>;

    void RegisterOnCollisionBeginHandler(SceneHandle sceneHandle, SimulatedBodyHandle bodyHandle, OnCollisionBeginHandler& handler);
    void RegisterOnCollisionPersistHandler(SceneHandle sceneHandle, SimulatedBodyHandle bodyHandle, OnCollisionPersistHandler& handler);
    void RegisterOnCollisionEndHandler(SceneHandle sceneHandle, SimulatedBodyHandle bodyHandle, OnCollisionEndHandler& handler);
    void RegisterOnTriggerEnterHandler(SceneHandle sceneHandle, SimulatedBodyHandle bodyHandle, OnTriggerEnterHandler& handler);
    void RegisterOnTriggerExitHandler(SceneHandle sceneHandle, SimulatedBodyHandle bodyHandle, OnTriggerExitHandler& handler);
    void RegisterOnSyncTransformHandler(SceneHandle sceneHandle, SimulatedBodyHandle bodyHandle, OnSyncTransformHandler& handler);

    //! The body attached to the entity, through the registered system and scene interfaces; null without them.
    SimulatedBody* FindBodyOfEntity(VQ::EntityId entityId);

    //! Behaviour context only: the script class "SimulatedBody" and its five event methods.
    void ReflectScriptClass(VQ::ReflectContext* context);
} // namespace VqPhysics::SimulatedBodyEvents
