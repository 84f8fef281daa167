/*
 * Three id-addressed buses split the traffic around entity contexts. A caller holding just an
 * entity id asks the first bus for the owning context's id, then uses that id as the address on
 * the other two: the request bus to change the context's entities, the event bus to hear of such
 * changes. Requests are pure virtual, so a handler implements the whole set, while events have
 * empty bodies and a listener overrides what it needs.
 */
#pragma once
// The buses of entity contexts: which context owns an entity (asked at the
// entity's id), what a context is asked to do (at its id), and what it tells
// of the entities it owns (at its id).

#include <VqFramework/Entity/EntityContextTypes.h>

#include <VqCore/EBus/EBus.h>
#include <VqCore/std/string/string.h>

namespace VqFramework
{
    class EntityIdContextQueries : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::EntityId;

        // With no handler at the entity's id nothing answers, so a caller passes a result variable
        // already set to a value it can recognise as "no owner".
        virtual EntityContextId GetOwningContextId() = 0;

        virtual ~EntityIdContextQueries() = default;
    };
    using EntityIdContextQueryBus = VQ::EBus<EntityIdContextQueries>;

    class EntityContextRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = EntityContextId;

        virtual VQ::Entity* CreateEntity(const char* name) = 0;
        virtual void AddEntity(VQ::Entity* entity) = 0;
        virtual void ActivateEntity(VQ::EntityId entityId) = 0;
        virtual void DeactivateEntity(VQ::EntityId entityId) = 0;
        virtual bool DestroyEntity(VQ::Entity* entity) = 0;
        virtual bool DestroyEntityById(VQ::EntityId entityId) = 0;
        virtual VQ::Entity* CloneEntity(const VQ::Entity& sourceEntity) = 0;
        virtual void ResetContext() = 0;

        virtual ~EntityContextRequests() = default;
    };
    using EntityContextRequestBus = VQ::EBus<EntityContextRequests>;

    class EntityContextEvents : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = EntityContextId;

        virtual void OnEntityContextLoadedFromStream(const EntityList& contextEntities) { VQ_UNUSED(contextEntities); }
        virtual void OnEntityContextReset() {}
        virtual void OnEntityContextEntityAdded(VQ::Entity* entity) { VQ_UNUSED(entity); }
        // Carries the id and not a pointer, unlike the added event: a listener that keeps data per
        // entity should key it by id.
        virtual void OnEntityContextEntityRemoved(const VQ::EntityId& entityId) { VQ_UNUSED(entityId); }

        virtual ~EntityContextEvents() = default;
    };
    using EntityContextEventBus = VQ::EBus<EntityContextEvents>;
} // namespace VqFramework
