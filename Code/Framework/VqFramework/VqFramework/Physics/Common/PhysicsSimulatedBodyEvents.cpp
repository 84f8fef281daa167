/*
 * Finds a body, either by its scene and body handles or by its entity, and reaches one of its
 * events through a pointer to the getter that returns it. The six registration functions differ
 * only in the getter they pass to Register. The script class offers five of the events as
 * functions of an entity id, which go through FindBodyOfEntity and return null when no body is
 * found. The physics interfaces are fetched anew on each lookup, so no pointer to them is kept
 * between calls.
 */
#include <VqFramework/Physics/Common/PhysicsEventTypeInfo.h>
#include <VqFramework/Physics/Common/PhysicsSimulatedBodyEvents.h>
#include <VqFramework/Physics/PhysicsEditAttributes.h>
#include <VqFramework/Physics/PhysicsScene.h>
#include <VqFramework/Physics/PhysicsSystem.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>

namespace VqPhysics::SimulatedBodyEvents
{
    namespace
    {
        // The handles are not checked here; an invalid pair is passed on, and the scene
        // interface's answer decides.
        SimulatedBody* FindBody(SceneHandle sceneHandle, SimulatedBodyHandle bodyHandle)
        {
            SceneInterface* scenes = VQ::Interface<SceneInterface>::Get();
            return scenes ? scenes->FindSimulatedBody(sceneHandle, bodyHandle) : nullptr;
        }

        // Nothing is returned, so a caller that needs to know whether the body was found has to
        // ask the handler whether it is connected.
        template<class Handler, class Event>
        void Register(SceneHandle sceneHandle, SimulatedBodyHandle bodyHandle, Handler& handler, Event* (SimulatedBody::*event)())
        {
            if (SimulatedBody* body = FindBody(sceneHandle, bodyHandle))
            {
                // The inner parentheses are required: a call binds tighter than ->*.
                handler.Connect(*(body->*event)());
            }
        }

        // The getter is a template argument, not a parameter, so each instantiation is a plain
        // function of one entity id, the form in which the script class registers it.
        template<class Event, Event* (SimulatedBody::*GetEvent)()>
        Event* EventOfEntity(VQ::EntityId entityId)
        {
            SimulatedBody* body = FindBodyOfEntity(entityId);
            return body ? (body->*GetEvent)() : nullptr;
        }

        // The two parameter names stand in the order of the event's own arguments: the body handle
        // first, then the record.
        VQ::BehaviorVqEventDescription Described(const char* eventName, const char* recordName)
        {
            VQ::BehaviorVqEventDescription description;
            description.m_eventName = eventName;
            description.m_parameterNames = { "Simulated Body Handle", recordName };
            return description;
        }
    } // namespace

    SimulatedBody* FindBodyOfEntity(VQ::EntityId entityId)
    {
        SystemInterface* system = VQ::Interface<SystemInterface>::Get();
        SceneInterface* scenes = VQ::Interface<SceneInterface>::Get();
        // Both interfaces are needed: the system turns the entity into handles, and the scene
        // interface turns the handles into a body.
        if (!system || !scenes)
        {
            return nullptr;
        }
        // The pair is unpacked as scene handle, then body handle. It is not tested for validity,
        // so an entity without a body depends on the lookup below to give null.
        const auto [sceneHandle, bodyHandle] = system->GetBodyHandlesForEntity(entityId);
        return scenes->FindSimulatedBody(sceneHandle, bodyHandle);
    }

    // The begin, persist and end handler types are aliases of one type, as are the two trigger
    // types. Passing the wrong getter here would compile and connect to the wrong event.
    void RegisterOnCollisionBeginHandler(SceneHandle sceneHandle, SimulatedBodyHandle bodyHandle, OnCollisionBeginHandler& handler)
    {
        Register(sceneHandle, bodyHandle, handler, &SimulatedBody::GetOnCollisionBeginEvent);
    }

    void RegisterOnCollisionPersistHandler(SceneHandle sceneHandle, SimulatedBodyHandle bodyHandle, OnCollisionPersistHandler& handler)
    {
        Register(sceneHandle, bodyHandle, handler, &SimulatedBody::GetOnCollisionPersistEvent);
    }

    void RegisterOnCollisionEndHandler(SceneHandle sceneHandle, SimulatedBodyHandle bodyHandle, OnCollisionEndHandler& handler)
    {
        Register(sceneHandle, bodyHandle, handler, &SimulatedBody::GetOnCollisionEndEvent);
    }

    void RegisterOnTriggerEnterHandler(SceneHandle sceneHandle, SimulatedBodyHandle bodyHandle, OnTriggerEnterHandler& handler)
    {
        Register(sceneHandle, bodyHandle, handler, &SimulatedBody::GetOnTriggerEnterEvent);
    }

    void RegisterOnTriggerExitHandler(SceneHandle sceneHandle, SimulatedBodyHandle bodyHandle, OnTriggerExitHandler& handler)
    {
        Register(sceneHandle, bodyHandle, handler, &SimulatedBody::GetOnTriggerExitEvent);
    }

    // The handler receives the delta time alone, without a body handle. This event is absent from
    // the script class, so registration here is for C++ callers.
    void RegisterOnSyncTransformHandler(SceneHandle sceneHandle, SimulatedBodyHandle bodyHandle, OnSyncTransformHandler& handler)
    {
        Register(sceneHandle, bodyHandle, handler, &SimulatedBody::GetOnSyncTransformEvent);
    }

    void ReflectScriptClass(VQ::ReflectContext* context)
    {
        auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context);
        if (!behavior)
        {
            return;
        }
        namespace Attr = VQ::Script::Attributes;
        using Collision = SimulatedBody::CollisionEventSignal;
        using Trigger = SimulatedBody::TriggerEventSignal;
        // Each description follows the method it belongs to, so the two must be moved or added as
        // a pair.
        behavior->Class<SimulatedBody>("SimulatedBody")
            ->Attribute(Attr::Module, "physics")
            ->Attribute(Attr::Category, "Physics")
            ->Attribute(Physics::Script::Scope, Attr::ScopeFlags::Common)
            ->Method("GetOnCollisionBeginEvent", &EventOfEntity<Collision, &SimulatedBody::GetOnCollisionBeginEvent>)
            ->Attribute(VQ::BehaviorVqEventDescriptionAttributeId, Described("On Collision Begin event", "Collision Event"))
            ->Method("GetOnCollisionPersistEvent", &EventOfEntity<Collision, &SimulatedBody::GetOnCollisionPersistEvent>)
            ->Attribute(VQ::BehaviorVqEventDescriptionAttributeId, Described("On Collision Persist event", "Collision Event"))
            ->Method("GetOnCollisionEndEvent", &EventOfEntity<Collision, &SimulatedBody::GetOnCollisionEndEvent>)
            ->Attribute(VQ::BehaviorVqEventDescriptionAttributeId, Described("On Collision End event", "Collision Event"))
            ->Method("GetOnTriggerEnterEvent", &EventOfEntity<Trigger, &SimulatedBody::GetOnTriggerEnterEvent>)
            ->Attribute(VQ::BehaviorVqEventDescriptionAttributeId, Described("On Trigger Enter event", "Trigger Event"))
            ->Method("GetOnTriggerExitEvent", &EventOfEntity<Trigger, &SimulatedBody::GetOnTriggerExitEvent>)
            ->Attribute(VQ::BehaviorVqEventDescriptionAttributeId, Described("On Trigger Exit event", "Trigger Event"));
    }
} // namespace VqPhysics::SimulatedBodyEvents
