#pragma once
// What holds an entity context's entities on its behalf: the ownership
// service stores, loads, instantiates and destroys them and tells the context
// of every change through three callbacks and the notification bus below.
//
// The context drives it in a fixed order: `Initialize` (with the callbacks
// still empty: it must not call them), the three `Set...Callback`s, then the
// operations while the context lives, and `Reset` and `Destroy` when it goes.
// The added callback is called only from `HandleEntitiesAdded`; the removed
// callback before an entity is let go of; the validate callback before newly
// instantiated entities join.
//
// Used on the thread that ticks the application; no locks.

#include <VqFramework/Entity/EntityContextTypes.h>

#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Serialization/ObjectStream.h>
#include <VqCore/std/containers.h>

namespace VQ::IO
{
    class GenericStream;
}

namespace VqFramework
{
    using OnEntitiesAddedCallback = VQStd::function<void(const EntityList&)>;
    using OnEntitiesRemovedCallback = VQStd::function<void(const EntityIdList&)>;
    //! True when the entities may join the context.
    using ValidateEntitiesCallback = VQStd::function<bool(const EntityList&)>;

    class EntityOwnershipService : public VQ::Data::AssetBus::MultiHandler
    {
    public:
        ~EntityOwnershipService() override = default;

        //! Connects the service's buses and creates its root container.
        virtual void Initialize() = 0;
        virtual bool IsInitialized() = 0;
        //! Undoes `Initialize`.
        virtual void Destroy() = 0;
        //! Cancels pending work, destroys every owned entity and starts again with an empty root, announced
        //! before and after on the notification bus.
        virtual void Reset() = 0;

        //! Takes ownership and reports through `HandleEntitiesAdded`: one call for the one entity or the list.
        virtual void AddEntity(VQ::Entity* entity) = 0;
        virtual void AddEntities(const EntityList& entities) = 0;
        //! Reports the id, removes and deletes the entity; true when it was owned.
        virtual bool DestroyEntity(VQ::Entity* entity) = 0;
        //! Reports the id and removes the entity; true when it was owned.
        virtual bool DestroyEntityById(VQ::EntityId entityId) = 0;

        //! Appends the entities owned directly, not through an instance.
        virtual void GetNonPrefabEntities(EntityList& entities) = 0;
        //! Appends every owned entity, direct and instanced.
        virtual bool GetAllEntities(EntityList& entities) = 0;
        //! Instantiates every referenced container that is not instantiated yet.
        virtual void InstantiateAllPrefabs() = 0;
        //! The service's own bookkeeping for joining entities, then the added callback.
        virtual void HandleEntitiesAdded(const EntityList& entities) = 0;
        //! Replaces the content with the object stream's; with `remapIds` every entity gets a fresh id, recorded old
        //! to new in the map when one is given.
        virtual bool LoadFromStream(VQ::IO::GenericStream& stream, bool remapIds, EntityIdToEntityIdMap* idRemapTable = nullptr,
            const VQ::ObjectStream::FilterDescriptor& filterDesc = VQ::ObjectStream::FilterDescriptor()) = 0;

        virtual void SetEntitiesAddedCallback(OnEntitiesAddedCallback onEntitiesAddedCallback) = 0;
        virtual void SetEntitiesRemovedCallback(OnEntitiesRemovedCallback onEntitiesRemovedCallback) = 0;
        virtual void SetValidateEntitiesCallback(ValidateEntitiesCallback validateEntitiesCallback) = 0;

        //! Someone else destroys an owned entity: report its id and forget it without deleting it.
        virtual void HandleEntityBeingDestroyed(const VQ::EntityId& entityId) = 0;

    protected:
        OnEntitiesAddedCallback m_entitiesAddedCallback;
        OnEntitiesRemovedCallback m_entitiesRemovedCallback;
        ValidateEntitiesCallback m_validateEntitiesCallback;
    };

    //! What an ownership service tells its context, at the context's id (one handler: the context).
    class EntityOwnershipServiceNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = EntityContextId;

        //! At the start of `Reset`, before anything is cancelled or destroyed.
        virtual void PrepareForEntityOwnershipServiceReset() {}
        //! At the end of `Reset`, once the new empty root exists.
        virtual void OnEntityOwnershipServiceReset() {}
        //! After a stream load replaced the root, before the loaded entities are reported as added.
        virtual void OnEntitiesReloadedFromStream(const EntityList& entities) { VQ_UNUSED(entities); }

        virtual ~EntityOwnershipServiceNotifications() = default;
    };
    using EntityOwnershipServiceNotificationBus = VQ::EBus<EntityOwnershipServiceNotifications>;
} // namespace VqFramework
