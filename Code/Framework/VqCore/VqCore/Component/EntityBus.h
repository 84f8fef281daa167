#pragma once
// The buses on which entities announce themselves: EntityBus at each entity's
// id (many handlers per id) and EntitySystemBus (one address) for observers of
// every entity. The entity itself never sends OnEntityStartStatusChanged;
// editor code does.

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class EntityEvents;

    //! A handler that connects to the id of an entity the component
    //! application knows gets OnEntityExists at once, so that it need not
    //! ask whether the entity was made before it listened.
    struct EntityConnectionPolicy
    {
        static void Connect(EntityEvents* handler, const EntityId& id);
    };

    class EntityEvents : public EBusTraits
    {
    public:
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::ById;
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Multiple;
        using BusIdType = EntityId;
        using ConnectionPolicy = EntityConnectionPolicy;

        virtual ~EntityEvents() = default;

        virtual void OnEntityExists(const EntityId& id) { VQ_UNUSED(id); }
        virtual void OnEntityDestruction(const EntityId& id) { VQ_UNUSED(id); }
        virtual void OnEntityDestroyed(const EntityId& id) { VQ_UNUSED(id); }
        virtual void OnEntityActivated(const EntityId& id) { VQ_UNUSED(id); }
        virtual void OnEntityDeactivated(const EntityId& id) { VQ_UNUSED(id); }
        virtual void OnEntityNameChanged(const VQStd::string& name) { VQ_UNUSED(name); }
    };

    using EntityBus = EBus<EntityEvents>;

    class EntitySystemEvents : public EBusTraits
    {
    public:
        virtual ~EntitySystemEvents() = default;

        virtual void OnEntityInitialized(const EntityId& id) { VQ_UNUSED(id); }
        virtual void OnEntityDestruction(const EntityId& id) { VQ_UNUSED(id); }
        virtual void OnEntityDestroyed(const EntityId& id) { VQ_UNUSED(id); }
        virtual void OnEntityActivated(const EntityId& id) { VQ_UNUSED(id); }
        virtual void OnEntityDeactivated(const EntityId& id) { VQ_UNUSED(id); }
        virtual void OnEntityNameChanged(const EntityId& id, const VQStd::string& name)
        {
            VQ_UNUSED(id);
            VQ_UNUSED(name);
        }
        virtual void OnEntityStartStatusChanged(const EntityId& id) { VQ_UNUSED(id); }
    };

    using EntitySystemBus = EBus<EntitySystemEvents>;
} // namespace VQ
