#pragma once
// Stands in for the component application where code under test takes the
// application's serialize and JSON registration contexts: it answers those two
// requests with contexts the test owns (every standard JSON serializer
// registered), and finds entities only through a lookup the test may set.

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Serialization/Json/JsonSystemComponent.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqTest
{
    class ReflectionApplicationStub : public VQ::ComponentApplicationBus::Handler
    {
    public:
        ReflectionApplicationStub()
        {
            VQ::JsonSystemComponent::Reflect(&m_registration);
            BusConnect();
        }
        ~ReflectionApplicationStub() override
        {
            BusDisconnect();
            m_registration.EnableRemoveReflection();
            VQ::JsonSystemComponent::Reflect(&m_registration);
        }

        VQ::SerializeContext& Serialize() { return m_serialize; }
        VQ::JsonRegistrationContext& Registration() { return m_registration; }

        //! Answers FindEntity; unset, no entity is found.
        VQStd::function<VQ::Entity*(const VQ::EntityId&)> m_findEntity;
        //! Answers EnumerateEntities; unset, there are none.
        VQStd::function<void(const EntityCallback&)> m_enumerateEntities;

        VQ::SerializeContext* GetSerializeContext() override { return &m_serialize; }
        VQ::JsonRegistrationContext* GetJsonRegistrationContext() override { return &m_registration; }
        VQ::BehaviorContext* GetBehaviorContext() override { return nullptr; }

        void RegisterComponentDescriptor(const VQ::ComponentDescriptor*) override {}
        void UnregisterComponentDescriptor(const VQ::ComponentDescriptor*) override {}
        VQ::ComponentApplication* GetComponentApplication() override { return nullptr; }
        void RegisterEntityAddedEventHandler(VQ::EntityAddedEvent::Handler&) override {}
        void RegisterEntityRemovedEventHandler(VQ::EntityRemovedEvent::Handler&) override {}
        void RegisterEntityActivatedEventHandler(VQ::EntityActivatedEvent::Handler&) override {}
        void RegisterEntityDeactivatedEventHandler(VQ::EntityDeactivatedEvent::Handler&) override {}
        void SignalEntityActivated(VQ::Entity*) override {}
        void SignalEntityDeactivated(VQ::Entity*) override {}
        bool AddEntity(VQ::Entity*) override { return false; }
        bool RemoveEntity(VQ::Entity*) override { return false; }
        bool DeleteEntity(const VQ::EntityId&) override { return false; }
        VQ::Entity* FindEntity(const VQ::EntityId& id) override { return m_findEntity ? m_findEntity(id) : nullptr; }
        void EnumerateEntities(const EntityCallback& callback) override
        {
            if (m_enumerateEntities)
            {
                m_enumerateEntities(callback);
            }
        }
        const char* GetEngineRoot() const override { return ""; }
        const char* GetExecutableFolder() const override { return ""; }
        void QueryApplicationType(VQ::ApplicationTypeQuery&) const override {}

    private:
        VQ::SerializeContext m_serialize{ true, false };
        VQ::JsonRegistrationContext m_registration;
    };
} // namespace VqTest
