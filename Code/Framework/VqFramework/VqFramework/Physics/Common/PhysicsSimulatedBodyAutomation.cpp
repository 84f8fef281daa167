/*
 * Carries one body's collision and trigger records to script functions by index. Each constructor
 * registers its script events under the FN_ constants, GetFunctionIndex matches a script
 * function's name to the same number, and Connect binds the member event handlers to the events of
 * the entity's body. When the body signals, a lambda passes the record to the matching On...Event
 * method, which reduces it to the script arguments and hands them to Call. Both handler classes
 * use the helpers of the unnamed namespace, so they follow the same rules for connecting and
 * comparing entities.
 */
#include <VqFramework/Physics/Common/PhysicsSimulatedBodyAutomation.h>
#include <VqFramework/Physics/Common/PhysicsSimulatedBodyEvents.h>
#include <VqFramework/Physics/PhysicsEditAttributes.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>

#include <strings.h>

namespace VqPhysics::Automation
{
    namespace
    {
        namespace Attr = VQ::Script::Attributes;

        // A record without a body still reaches script: the function is called with a
        // default-constructed id instead of being skipped.
        VQ::EntityId EntityOf(const SimulatedBody* body)
        {
            return body ? body->GetEntityId() : VQ::EntityId();
        }

        // The position found doubles as the FN_ constant, because the constructors register each
        // name under its constant: "oncollisionend" gives 2 on the collision handler. The first
        // match wins.
        template<class Handler>
        int IndexIgnoringCase(const Handler& handler, const char* functionName)
        {
            // strcasecmp must not be given a null pointer, so a null name is answered before the
            // loop, and a slot without a name is passed over inside it.
            if (!functionName)
            {
                return -1;
            }
            const auto& events = handler.GetEvents();
            for (std::size_t i = 0; i < events.size(); ++i)
            {
                if (events[i].m_name && strcasecmp(events[i].m_name, functionName) == 0)
                {
                    return static_cast<int>(i);
                }
            }
            return -1;
        }

        //! The entity the argument names, or nothing when it does not convert.
        const VQ::EntityId* EntityArgument(VQ::BehaviorArgument* id)
        {
            // The conversion has to succeed before the value's address may be read as an EntityId;
            // the cast at the end checks nothing itself. The pointer leads into the argument, so
            // both callers copy or compare the id at once and keep no pointer.
            if (!id || !id->ConvertTo(VQ::VqTypeInfo<VQ::EntityId>::Uuid()))
            {
                return nullptr;
            }
            return static_cast<const VQ::EntityId*>(id->GetValueAddress());
        }

        // Create and Destroy are handed to the bus builder as a pair, so what one allocates with
        // new the other releases. Destroy deletes through the base class and therefore depends on
        // its destructor being virtual.
        template<class Handler>
        VQ::BehaviorEBusHandler* Create()
        {
            return new Handler();
        }

        void Destroy(VQ::BehaviorEBusHandler* handler)
        {
            delete handler;
        }

        //! The script bus of one automation handler, with the attributes every such bus has.
        template<class Bus, class Handler>
        void ReflectAutomationBus(VQ::ReflectContext* context, const char* busName)
        {
            // Any other kind of reflect context casts to null and registers nothing.
            if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
            {
                behavior->EBus<Bus>(busName)
                    ->Attribute(Attr::Module, static_cast<const char*>("physics"))
                    ->Attribute(Attr::Category, static_cast<const char*>("Physics"))
                    ->Attribute(Physics::Script::Scope, Attr::ScopeFlags::Automation)
                    ->template Handler<Handler>(&Create<Handler>, &Destroy);
            }
        }

        //! Records the argument's entity, then lets `bind` connect the event handlers to the events of
        //! that entity's body; false for an argument that names no entity or an entity without a body.
        //! The stored entity always names the body the event handlers are bound to: an earlier binding is
        //! dropped before the new entity is taken, so a failed or repeated connect leaves no stale binding.
        template<class Unbind, class Bind>
        bool ConnectToBodyOf(VQ::BehaviorArgument* id, VQ::EntityId& connectedEntityId, const Unbind& unbind, const Bind& bind)
        {
            // The argument is read before anything is dropped, so one that names no entity leaves
            // the earlier binding and its id as they were.
            const VQ::EntityId* entity = EntityArgument(id);
            if (!entity)
            {
                return false;
            }
            unbind();
            connectedEntityId = *entity;
            // From here the new id is stored whether or not a body turns up. Bound to A and then
            // connected to B, which has no body, the handler ends with id B and no connections:
            // IsConnectedId is false for A because the id differs, and false for B because nothing
            // is connected.
            SimulatedBody* body = SimulatedBodyEvents::FindBodyOfEntity(connectedEntityId);
            if (!body)
            {
                return false;
            }
            bind(*body);
            return true;
        }

        //! The argument names the entity the handler was connected for.
        bool NamesEntity(VQ::BehaviorArgument* id, const VQ::EntityId& connectedEntityId)
        {
            // Compares ids only. The stored id outlives a disconnect, so callers must combine this
            // with IsConnected.
            const VQ::EntityId* entity = EntityArgument(id);
            return entity && *entity == connectedEntityId;
        }

        // One connected handler is enough; the fold stops at the first that answers true.
        template<class... EventHandlers>
        bool AnyConnected(const EventHandlers&... handlers)
        {
            return (handlers.IsConnected() || ...);
        }

        // Also runs on handlers that are not connected, as on the first Connect of a new
        // automation handler.
        template<class... EventHandlers>
        void DisconnectAll(EventHandlers&... handlers)
        {
            (handlers.Disconnect(), ...);
        }
    } // namespace

    // The lambdas drop the body handle and keep this object's address, so the object must stay
    // where it was built for as long as they can be called.
    SimulatedBodyCollisionAutomationHandler::SimulatedBodyCollisionAutomationHandler()
        : m_collisionBeginHandler([this](SimulatedBodyHandle, const CollisionEvent& collision) { OnCollisionBeginEvent(collision); })
        , m_collisionPersistHandler([this](SimulatedBodyHandle, const CollisionEvent& collision) { OnCollisionPersistEvent(collision); })
        , m_collisionEndHandler([this](SimulatedBodyHandle, const CollisionEvent& collision) { OnCollisionEndEvent(collision); })
    {
        // The slots are made before the events are registered by index. FN_MAX must stay last in
        // the enum, since its value, 3 here, is the number of slots.
        m_events.resize(FN_MAX);
        // The template arguments repeat the return type and parameters of the bus method of the
        // same name, and Call has to pass its arguments in that order.
        SetEvent<void, const VQ::EntityId&, const VQStd::vector<Contact>&>(FN_OnCollisionBegin, "OnCollisionBegin");
        SetEvent<void, const VQ::EntityId&, const VQStd::vector<Contact>&>(FN_OnCollisionPersist, "OnCollisionPersist");
        SetEvent<void, const VQ::EntityId&>(FN_OnCollisionEnd, "OnCollisionEnd");
    }

    void SimulatedBodyCollisionAutomationHandler::Reflect(VQ::ReflectContext* context)
    {
        ReflectAutomationBus<AutomationCollisionNotificationBus, SimulatedBodyCollisionAutomationHandler>(context, "CollisionNotificationBus");
    }

    int SimulatedBodyCollisionAutomationHandler::GetFunctionIndex(const char* functionName) const
    {
        return IndexIgnoringCase(*this, functionName);
    }

    // The three events are bound together and only after a body was found, so a false result never
    // leaves some of them connected.
    bool SimulatedBodyCollisionAutomationHandler::Connect(VQ::BehaviorArgument* id)
    {
        return ConnectToBodyOf(
            id, m_connectedEntityId, [this]() { DisconnectAll(m_collisionBeginHandler, m_collisionPersistHandler, m_collisionEndHandler); },
            [this](SimulatedBody& body)
            {
                m_collisionBeginHandler.Connect(*body.GetOnCollisionBeginEvent());
                m_collisionPersistHandler.Connect(*body.GetOnCollisionPersistEvent());
                m_collisionEndHandler.Connect(*body.GetOnCollisionEndEvent());
            });
    }

    // The argument is ignored: whichever entity it names, all three handlers are dropped. The
    // stored entity id is left in place.
    void SimulatedBodyCollisionAutomationHandler::Disconnect(VQ::BehaviorArgument*)
    {
        DisconnectAll(m_collisionBeginHandler, m_collisionPersistHandler, m_collisionEndHandler);
    }

    // Turns false without a call to Disconnect when the body is destroyed, because its events then
    // release their handlers.
    bool SimulatedBodyCollisionAutomationHandler::IsConnected()
    {
        return AnyConnected(m_collisionBeginHandler, m_collisionPersistHandler, m_collisionEndHandler);
    }

    bool SimulatedBodyCollisionAutomationHandler::IsConnectedId(VQ::BehaviorArgument* id)
    {
        return NamesEntity(id, m_connectedEntityId) && IsConnected();
    }

    // Script receives the entity of m_body2 and the contacts; the rest of the record is not passed
    // on.
    void SimulatedBodyCollisionAutomationHandler::OnCollisionBeginEvent(const CollisionEvent& collision)
    {
        Call(FN_OnCollisionBegin, EntityOf(collision.m_body2), collision.m_contacts);
    }

    void SimulatedBodyCollisionAutomationHandler::OnCollisionPersistEvent(const CollisionEvent& collision)
    {
        Call(FN_OnCollisionPersist, EntityOf(collision.m_body2), collision.m_contacts);
    }

    // The end notification has no contacts parameter, so only the other entity is sent, matching
    // the registration in the constructor.
    void SimulatedBodyCollisionAutomationHandler::OnCollisionEndEvent(const CollisionEvent& collision)
    {
        Call(FN_OnCollisionEnd, EntityOf(collision.m_body2));
    }

    // Built like the collision handler, with two slots; the lambdas hold this object's address
    // here as well.
    SimulatedBodyTriggerAutomationHandler::SimulatedBodyTriggerAutomationHandler()
        : m_triggerEnterHandler([this](SimulatedBodyHandle, const TriggerEvent& trigger) { OnTriggerEnterEvent(trigger); })
        , m_triggerExitHandler([this](SimulatedBodyHandle, const TriggerEvent& trigger) { OnTriggerExitEvent(trigger); })
    {
        m_events.resize(FN_MAX);
        SetEvent<void, const VQ::EntityId&>(FN_OnTriggerEnter, "OnTriggerEnter");
        SetEvent<void, const VQ::EntityId&>(FN_OnTriggerExit, "OnTriggerExit");
    }

    void SimulatedBodyTriggerAutomationHandler::Reflect(VQ::ReflectContext* context)
    {
        ReflectAutomationBus<AutomationTriggerNotificationBus, SimulatedBodyTriggerAutomationHandler>(context, "TriggerNotificationBus");
    }

    int SimulatedBodyTriggerAutomationHandler::GetFunctionIndex(const char* functionName) const
    {
        return IndexIgnoringCase(*this, functionName);
    }

    // Follows the same order as the collision handler: read the argument, drop the old binding,
    // store the id, look up the body, bind both events.
    bool SimulatedBodyTriggerAutomationHandler::Connect(VQ::BehaviorArgument* id)
    {
        return ConnectToBodyOf(
            id, m_connectedEntityId, [this]() { DisconnectAll(m_triggerEnterHandler, m_triggerExitHandler); },
            [this](SimulatedBody& body)
            {
                m_triggerEnterHandler.Connect(*body.GetOnTriggerEnterEvent());
                m_triggerExitHandler.Connect(*body.GetOnTriggerExitEvent());
            });
    }

    // Drops both handlers whatever the argument names, and keeps the stored id.
    void SimulatedBodyTriggerAutomationHandler::Disconnect(VQ::BehaviorArgument*)
    {
        DisconnectAll(m_triggerEnterHandler, m_triggerExitHandler);
    }

    bool SimulatedBodyTriggerAutomationHandler::IsConnected()
    {
        return AnyConnected(m_triggerEnterHandler, m_triggerExitHandler);
    }

    bool SimulatedBodyTriggerAutomationHandler::IsConnectedId(VQ::BehaviorArgument* id)
    {
        return NamesEntity(id, m_connectedEntityId) && IsConnected();
    }

    // The entity comes from m_otherBody; a null body there still causes a call, with a default id.
    void SimulatedBodyTriggerAutomationHandler::OnTriggerEnterEvent(const TriggerEvent& trigger)
    {
        Call(FN_OnTriggerEnter, EntityOf(trigger.m_otherBody));
    }

    void SimulatedBodyTriggerAutomationHandler::OnTriggerExitEvent(const TriggerEvent& trigger)
    {
        Call(FN_OnTriggerExit, EntityOf(trigger.m_otherBody));
    }
} // namespace VqPhysics::Automation
