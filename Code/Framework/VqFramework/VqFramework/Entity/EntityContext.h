#pragma once
// A named owner of a set of entities. Its owner creates, adds, activates,
// deactivates, clones and destroys entities through it, and for every entity
// it owns it answers which context owns it. The entities themselves are held
// by an entity ownership service (by default the slice-based one), which the
// context drives and which reports back through three callbacks.
//
// Order of use: construct, `InitContext`, use, `DestroyContext` (destruction
// calls it). Each owned entity is connected twice (entity events and the
// owning-context query) from the added callback until the removed callback.
// Main thread only.

#include <VqFramework/Entity/EntityContextBus.h>
#include <VqFramework/Entity/EntityOwnershipService.h>

#include <VqCore/Component/EntityBus.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/TypeInfoSimple.h>

#include <memory>

namespace VQ
{
    class ReflectContext;
    class SerializeContext;
} // namespace VQ

namespace VqFramework
{
    class Scene;

    class EntityContext
        : public EntityIdContextQueryBus::MultiHandler
        , public VQ::EntityBus::MultiHandler
        , public EntityContextRequestBus::Handler
        , public EntityOwnershipServiceNotificationBus::Handler
    {
    public:
        VQ_TYPE_INFO(EntityContext, "{4F98A6B9-C7B5-450E-8A8A-30EEFC411EF5}")
        VQ_CLASS_ALLOCATOR(EntityContext, VQ::SystemAllocator)

        //! A null id is replaced by a random one; without a service the slice-based one is made; without a
        //! serialize context the application's is taken.
        EntityContext(const EntityContextId& contextId = EntityContextId(), std::unique_ptr<EntityOwnershipService> entityOwnershipService = nullptr,
            VQ::SerializeContext* serializeContext = nullptr);
        EntityContext(const EntityContextId& contextId, VQ::SerializeContext* serializeContext);
        explicit EntityContext(VQ::SerializeContext* serializeContext);
        ~EntityContext() override;

        static void Reflect(VQ::ReflectContext* context);

        //! Connects the service's notifications, initializes the service and installs its callbacks.
        void InitContext();
        //! Resets and destroys the service; a later `InitContext` starts again.
        void DestroyContext();

        const EntityContextId& GetContextId() const { return m_contextId; }
        VQ::SerializeContext* GetSerializeContext() const { return m_serializeContext; }
        EntityOwnershipService* GetEntityOwnershipService() const { return m_entityOwnershipService.get(); }

        //! The entity's owning-context query answers this context's id.
        bool IsOwnedByThisContext(const VQ::EntityId& entityId);

        //! The scene that holds this context as a subsystem of its own (not through a parent); empty when none.
        static VQStd::shared_ptr<Scene> FindContainingScene(const EntityContextId& contextId);

        // EntityIdContextQueries
        EntityContextId GetOwningContextId() override;

        // EntityContextRequests
        VQ::Entity* CreateEntity(const char* name) override;
        //! Asserts when another context owns the entity, and hands it to the service all the same.
        void AddEntity(VQ::Entity* entity) override;
        //! Initializes an entity that is only constructed (with a warning), then activates it.
        void ActivateEntity(VQ::EntityId entityId) override;
        //! An entity still activating is deactivated on the next tick.
        void DeactivateEntity(VQ::EntityId entityId) override;
        bool DestroyEntity(VQ::Entity* entity) override;
        bool DestroyEntityById(VQ::EntityId entityId) override;
        //! A copy under a fresh id, owned by this context; null when copying fails.
        VQ::Entity* CloneEntity(const VQ::Entity& sourceEntity) override;
        void ResetContext() override;

        // EntityOwnershipServiceNotifications
        void PrepareForEntityOwnershipServiceReset() override;
        void OnEntityOwnershipServiceReset() override;
        void OnEntitiesReloadedFromStream(const EntityList& entities) override;

        // EntityEvents
        void OnEntityDestruction(const VQ::EntityId& entityId) override;

    protected:
        // Hooks for derived contexts.
        virtual void OnContextEntitiesAdded(const EntityList& entities) { VQ_UNUSED(entities); }
        virtual void OnContextEntityRemoved(const VQ::EntityId& entityId) { VQ_UNUSED(entityId); }
        virtual void OnRootEntityReloaded() {}
        virtual void PrepareForContextReset() { m_isResetting = true; }
        virtual void OnContextReset() { m_isResetting = false; }
        virtual bool ValidateEntitiesAreValidForContext(const EntityList& entities)
        {
            VQ_UNUSED(entities);
            return true;
        }

        void HandleEntitiesAdded(const EntityList& entities);
        void HandleEntitiesRemoved(const EntityIdList& entityIds);
        //! Whether the entity of the id is still held for this context: its removal (and deletion) ends that.
        bool StillHolds(const VQ::EntityId& entityId) { return EntityIdContextQueryBus::MultiHandler::BusIsConnectedId(entityId); }

        //! Adds an entity this context has just made (created or cloned); one that nobody took (no
        //! service, or one without its root slice) is deleted and null returned, and so is null for
        //! one a listener destroyed when it was announced, so that no caller holds an entity it
        //! believes to be the context's.
        VQ::Entity* AddCreatedEntity(VQ::Entity* entity);

        bool IsResetting() const { return m_isResetting; }
        //! Replaces (and deletes) the service; null leaves the context without one until the next replacement.
        void SetEntityOwnershipService(std::unique_ptr<EntityOwnershipService> entityOwnershipService)
        {
            m_entityOwnershipService = std::move(entityOwnershipService);
        }

    private:
        //! The application's entity of an id this context owns; null, with a warning for an id it does not own.
        VQ::Entity* FindOwnedEntity(const VQ::EntityId& entityId);

        VQ::SerializeContext* m_serializeContext = nullptr;
        EntityContextId m_contextId;
        EntityContextEventBus::BusPtr m_eventBusPtr;
        std::unique_ptr<EntityOwnershipService> m_entityOwnershipService;
        bool m_isResetting = false;
        //! Watched while the context tells of a reset or a reload: its own listeners may destroy it.
        bool* m_destroyedWhileAnnouncing = nullptr;
    };
} // namespace VqFramework
