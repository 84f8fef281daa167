/*
 * Connects simulated bodies to their listeners and their scene. A collision or trigger record
 * handed to a body is sorted by its type and signalled on the matching event together with the
 * body's handle, so one listener can serve several bodies. The scene is looked up through the
 * registered physics system on request, and the reflection methods register the stored fields and
 * the script side of the events.
 */
#include <VqFramework/Physics/Common/PhysicsSimulatedBody.h>
#include <VqFramework/Physics/Common/PhysicsSimulatedBodyAutomation.h>
#include <VqFramework/Physics/Common/PhysicsSimulatedBodyEvents.h>
#include <VqFramework/Physics/PhysicsScene.h>
#include <VqFramework/Physics/PhysicsSystem.h>
#include <VqFramework/Physics/SimulatedBodies/RigidBody.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqPhysics
{
    void SimulatedBody::Reflect(VQ::ReflectContext* context)
    {
        // The two automation handlers and the script class are offered whatever context was passed
        // in; the cast further down applies just to the fields of SimulatedBody.
        Automation::SimulatedBodyCollisionAutomationHandler::Reflect(context);
        Automation::SimulatedBodyTriggerAutomationHandler::Reflect(context);
        SimulatedBodyEvents::ReflectScriptClass(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The body's identity is stored, that is its scene and its handle. Event connections
            // are not, so listeners must connect again after a load.
            serialize->Class<SimulatedBody>()
                ->Version(1)
                ->Field("SceneOwner", &SimulatedBody::m_sceneOwner)
                ->Field("BodyHandle", &SimulatedBody::m_bodyHandle);
        }
    }

    void StaticRigidBody::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Adds no fields of its own. SimulatedBody is named as the base but not reflected from
            // here, so its own Reflect has to be called separately.
            serialize->Class<StaticRigidBody, SimulatedBody>()->Version(1);
        }
    }

    // Looks the scene up from the stored handle on each call and keeps no pointer. Callers must
    // handle null, which is what they get when no physics system is registered.
    Scene* SimulatedBody::GetScene()
    {
        SystemInterface* system = VQ::Interface<SystemInterface>::Get();
        return system ? system->GetScene(m_sceneOwner) : nullptr;
    }

    void SimulatedBody::ProcessCollisionEvent(const CollisionEvent& collision) const
    {
        switch (collision.m_type)
        {
        case CollisionEvent::Type::Begin:
            m_collisionBeginEvent.Signal(m_bodyHandle, collision);
            break;
        case CollisionEvent::Type::Persist:
            m_collisionPersistEvent.Signal(m_bodyHandle, collision);
            break;
        case CollisionEvent::Type::End:
            m_collisionEndEvent.Signal(m_bodyHandle, collision);
            break;
        // A type outside the three above reaches no listener and leaves just a warning.
        default:
            VQ_Warning("Physics", false, "[SimulatedBody::ProcessCollisionEvent] Unexpected collison type.");
            break;
        }
    }

    void SimulatedBody::ProcessTriggerEvent(const TriggerEvent& trigger) const
    {
        switch (trigger.m_type)
        {
        case TriggerEvent::Type::Enter:
            m_triggerEnterEvent.Signal(m_bodyHandle, trigger);
            break;
        case TriggerEvent::Type::Exit:
            m_triggerExitEvent.Signal(m_bodyHandle, trigger);
            break;
        default:
            VQ_Warning("Physics", false, "[SimulatedBody::ProcessTriggerEvent] Unexpected trigger type.");
            break;
        }
    }

    void SimulatedBody::SyncTransform(float deltaTime) const
    {
        m_syncTransformEvent.Signal(deltaTime);
    }
} // namespace VqPhysics
