#pragma once
// Script access to a body's collisions and triggers as notification buses
// addressed by entity: "CollisionNotificationBus" and "TriggerNotificationBus".
// The handlers never listen on the buses: connecting looks the entity's body
// up through the physics interfaces and binds event handlers to its events,
// and each notification is forwarded to the script function of its name with
// the other body's entity.

#include <VqFramework/Physics/Common/PhysicsSimulatedBody.h>

#include <VqCore/Component/ComponentBus.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/RTTI/BehaviorEBusHandler.h>
#include <VqCore/std/containers.h>

namespace VqPhysics::Automation
{
    class AutomationCollisionNotifications : public VQ::ComponentBus
    {
    public:
        virtual void OnCollisionBegin(const VQ::EntityId& otherEntity, const VQStd::vector<Contact>& contacts) = 0;
        virtual void OnCollisionPersist(const VQ::EntityId& otherEntity, const VQStd::vector<Contact>& contacts) = 0;
        virtual void OnCollisionEnd(const VQ::EntityId& otherEntity) = 0;
    };
    using AutomationCollisionNotificationBus = VQ::EBus<AutomationCollisionNotifications>;

    class AutomationTriggerNotifications : public VQ::ComponentBus
    {
    public:
        virtual void OnTriggerEnter(const VQ::EntityId& otherEntity) = 0;
        virtual void OnTriggerExit(const VQ::EntityId& otherEntity) = 0;
    };
    using AutomationTriggerNotificationBus = VQ::EBus<AutomationTriggerNotifications>;

    class SimulatedBodyCollisionAutomationHandler
        : public AutomationCollisionNotificationBus::Handler
        , public VQ::BehaviorEBusHandler
    {
    public:
        VQ_RTTI(VqPhysics::Automation::SimulatedBodyCollisionAutomationHandler, "{B0493CB7-9D20-44E1-B744-1419E54CAF67}");
        VQ_CLASS_ALLOCATOR(SimulatedBodyCollisionAutomationHandler, VQ::SystemAllocator);

        enum
        {
            FN_OnCollisionBegin = 0,
            FN_OnCollisionPersist,
            FN_OnCollisionEnd,
            FN_MAX
        };

        //! Behaviour context only: the bus "CollisionNotificationBus" with this handler.
        static void Reflect(VQ::ReflectContext* context);

        SimulatedBodyCollisionAutomationHandler();

        // Nothing is sent on the bus; its events only describe the script events.
        void OnCollisionBegin(const VQ::EntityId&, const VQStd::vector<Contact>&) override {}
        void OnCollisionPersist(const VQ::EntityId&, const VQStd::vector<Contact>&) override {}
        void OnCollisionEnd(const VQ::EntityId&) override {}

        //! Case-insensitive; -1 for a name the handler does not have.
        int GetFunctionIndex(const char* functionName) const override;
        //! Binds to the events of the body attached to the argument's entity; false when there is none.
        bool Connect(VQ::BehaviorArgument* id = nullptr) override;
        void Disconnect(VQ::BehaviorArgument* id = nullptr) override;
        bool IsConnected() override;
        bool IsConnectedId(VQ::BehaviorArgument* id) override;

        void OnCollisionBeginEvent(const CollisionEvent& collision);
        void OnCollisionPersistEvent(const CollisionEvent& collision);
        void OnCollisionEndEvent(const CollisionEvent& collision);

        VQ::EntityId m_connectedEntityId;

    private:
        SimulatedBody::CollisionEventSignal::Handler m_collisionBeginHandler;
        SimulatedBody::CollisionEventSignal::Handler m_collisionPersistHandler;
        SimulatedBody::CollisionEventSignal::Handler m_collisionEndHandler;
    };

    class SimulatedBodyTriggerAutomationHandler
        : public AutomationTriggerNotificationBus::Handler
        , public VQ::BehaviorEBusHandler
    {
    public:
        VQ_RTTI(VqPhysics::Automation::SimulatedBodyTriggerAutomationHandler, "{0BFA757E-F270-40D7-8543-B21260A987D0}");
        VQ_CLASS_ALLOCATOR(SimulatedBodyTriggerAutomationHandler, VQ::SystemAllocator);

        enum
        {
            FN_OnTriggerEnter = 0,
            FN_OnTriggerExit,
            FN_MAX
        };

        //! Behaviour context only: the bus "TriggerNotificationBus" with this handler.
        static void Reflect(VQ::ReflectContext* context);

        SimulatedBodyTriggerAutomationHandler();

        void OnTriggerEnter(const VQ::EntityId&) override {}
        void OnTriggerExit(const VQ::EntityId&) override {}

        int GetFunctionIndex(const char* functionName) const override;
        bool Connect(VQ::BehaviorArgument* id = nullptr) override;
        void Disconnect(VQ::BehaviorArgument* id = nullptr) override;
        bool IsConnected() override;
        bool IsConnectedId(VQ::BehaviorArgument* id) override;

        void OnTriggerEnterEvent(const TriggerEvent& trigger);
        void OnTriggerExitEvent(const TriggerEvent& trigger);

        VQ::EntityId m_connectedEntityId;

    private:
        SimulatedBody::TriggerEventSignal::Handler m_triggerEnterHandler;
        SimulatedBody::TriggerEventSignal::Handler m_triggerExitHandler;
    };
} // namespace VqPhysics::Automation
