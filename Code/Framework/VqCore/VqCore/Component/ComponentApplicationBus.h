#pragma once
// The process-wide interface of the component application. Entities,
// component descriptors, modules and serializers reach the application through
// VQ::Interface<ComponentApplicationRequests> or by sending on its bus (one
// address, one handler, a mutex held for each dispatch); a missing interface
// or a null answer means that there is no application and callers do without.

#include <VqCore/EBus/EBus.h>
#include <VqCore/EBus/Event.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/string/string.h>

#include <mutex>

namespace VQ
{
    class ComponentApplication;
    class ComponentDescriptor;
    class Entity;
    class EntityId;
    class SerializeContext;
    class BehaviorContext;
    class JsonRegistrationContext;
    class CommandLine;

    //! What kind of application the process runs; filled by the application on request.
    class ApplicationTypeQuery
    {
    public:
        enum Masks : u32
        {
            None = 0,
            Editor = 1 << 0,
            Tool = 1 << 1,
            Game = 1 << 2,
        };

        bool IsEditor() const { return (m_maskValue & Editor) != 0; }
        bool IsTool() const { return (m_maskValue & Tool) != 0; }
        bool IsGame() const { return (m_maskValue & Game) != 0; }
        bool IsValid() const { return m_maskValue != None; }

        u32 m_maskValue = None;
    };

    using EntityAddedEvent = Event<Entity*>;
    using EntityRemovedEvent = Event<Entity*>;
    using EntityActivatedEvent = Event<Entity*>;
    using EntityDeactivatedEvent = Event<Entity*>;

    class ComponentApplicationRequests
    {
    public:
        VQ_RTTI(ComponentApplicationRequests, "{1D3E5A7C-2B4F-4E61-9A8D-5C7B3E2F1A90}")

        using EntityCallback = VQStd::function<void(Entity*)>;

        virtual ~ComponentApplicationRequests() = default;

        virtual void RegisterComponentDescriptor(const ComponentDescriptor* descriptor) = 0;
        virtual void UnregisterComponentDescriptor(const ComponentDescriptor* descriptor) = 0;
        virtual ComponentApplication* GetComponentApplication() = 0;

        virtual void RegisterEntityAddedEventHandler(EntityAddedEvent::Handler& handler) = 0;
        virtual void RegisterEntityRemovedEventHandler(EntityRemovedEvent::Handler& handler) = 0;
        virtual void RegisterEntityActivatedEventHandler(EntityActivatedEvent::Handler& handler) = 0;
        virtual void RegisterEntityDeactivatedEventHandler(EntityDeactivatedEvent::Handler& handler) = 0;
        virtual void SignalEntityActivated(Entity* entity) = 0;
        virtual void SignalEntityDeactivated(Entity* entity) = 0;

        virtual bool AddEntity(Entity* entity) = 0;
        virtual bool RemoveEntity(Entity* entity) = 0;
        virtual bool DeleteEntity(const EntityId& id) = 0;
        virtual Entity* FindEntity(const EntityId& id) = 0;
        virtual VQStd::string GetEntityName(const EntityId& id)
        {
            VQ_UNUSED(id);
            return {};
        }
        virtual bool SetEntityName(const EntityId& id, VQStd::string_view name)
        {
            VQ_UNUSED(id);
            VQ_UNUSED(name);
            return false;
        }
        virtual void EnumerateEntities(const EntityCallback& callback) = 0;

        virtual SerializeContext* GetSerializeContext() = 0;
        virtual BehaviorContext* GetBehaviorContext() = 0;
        virtual JsonRegistrationContext* GetJsonRegistrationContext() = 0;

        //! The folder's text, valid until the calling thread asks for it again.
        virtual const char* GetEngineRoot() const = 0;
        virtual const char* GetExecutableFolder() const = 0;
        //! Lets an application redirect where module libraries are looked for.
        virtual void ResolveModulePath(VQStd::string& modulePath) { VQ_UNUSED(modulePath); }
        virtual CommandLine* GetVqCommandLine() { return nullptr; }
        virtual void QueryApplicationType(ApplicationTypeQuery& appType) const = 0;
    };

    struct ComponentApplicationRequestsEBusTraits : EBusTraits
    {
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::Single;
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Single;
        using MutexType = std::recursive_mutex;
    };

    using ComponentApplicationBus = EBus<ComponentApplicationRequests, ComponentApplicationRequestsEBusTraits>;
} // namespace VQ
