#include <VqFramework/Entity/EntityContext.h>

#include <VqFramework/Entity/SliceEntityOwnershipService.h>
#include <VqFramework/Scene/ISceneSystem.h>
#include <VqFramework/VqFrameworkBudget.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

namespace VqFramework
{
    namespace
    {
        const char* const GameWindow = "GameEntityContext";

        VQ::Entity* FindApplicationEntity(const VQ::EntityId& entityId)
        {
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
            return entity;
        }

        //! Notes whether the context announced one entity: once announced, the entity is the service's, and a
        //! listener may already have destroyed it.
        struct AnnouncementWatcher : EntityContextEventBus::Handler
        {
            AnnouncementWatcher(const EntityContextId& contextId, const VQ::Entity* entity)
                : m_entity(entity)
            {
                BusConnect(contextId);
            }
            ~AnnouncementWatcher() override { BusDisconnect(); }
            void OnEntityContextEntityAdded(VQ::Entity* entity) override { m_announced = m_announced || entity == m_entity; }

            const VQ::Entity* m_entity;
            bool m_announced = false;
        };
    } // namespace

    EntityContext::EntityContext(
        const EntityContextId& contextId, std::unique_ptr<EntityOwnershipService> entityOwnershipService, VQ::SerializeContext* serializeContext)
        : m_serializeContext(serializeContext ? serializeContext : VQ::EntityUtils::GetApplicationSerializeContext())
        , m_contextId(contextId)
    {
        VQ_Assert(m_serializeContext, "Failed to retrieve application serialization context.");
        if (m_contextId.IsNull())
        {
            m_contextId = VQ::Uuid::CreateRandom();
            VQ_Assert(!m_contextId.IsNull(), "Failed to create an entity context id.");
        }
        m_entityOwnershipService = entityOwnershipService
            ? std::move(entityOwnershipService)
            : std::make_unique<SliceEntityOwnershipService>(m_contextId, m_serializeContext);
        VQ_Assert(m_entityOwnershipService, "Failed to create an entity ownership service.");
        EntityContextRequestBus::Handler::BusConnect(m_contextId);
        EntityContextEventBus::Bind(m_eventBusPtr, m_contextId);
    }

    EntityContext::EntityContext(const EntityContextId& contextId, VQ::SerializeContext* serializeContext)
        : EntityContext(contextId, nullptr, serializeContext)
    {
    }

    EntityContext::EntityContext(VQ::SerializeContext* serializeContext)
        : EntityContext(VQ::Uuid::CreateRandom(), nullptr, serializeContext)
    {
    }

    EntityContext::~EntityContext()
    {
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileAnnouncing);
        m_eventBusPtr = EntityContextEventBus::BusPtr();
        DestroyContext();
        m_entityOwnershipService.reset();
        EntityOwnershipServiceNotificationBus::Handler::BusDisconnect();
        EntityContextRequestBus::Handler::BusDisconnect();
        VQ::EntityBus::MultiHandler::BusDisconnect();
        EntityIdContextQueryBus::MultiHandler::BusDisconnect();
    }

    void EntityContext::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EntityContext>()->Version(1);
        }
    }

    void EntityContext::InitContext()
    {
        if (!m_entityOwnershipService)
        {
            VQ_Assert(false, "Entity Ownership Service has not been created yet");
            return;
        }
        EntityOwnershipServiceNotificationBus::Handler::BusConnect(m_contextId);
        m_entityOwnershipService->Initialize();
        m_entityOwnershipService->SetEntitiesAddedCallback([this](const EntityList& entities) { HandleEntitiesAdded(entities); });
        m_entityOwnershipService->SetEntitiesRemovedCallback([this](const EntityIdList& entityIds) { HandleEntitiesRemoved(entityIds); });
        m_entityOwnershipService->SetValidateEntitiesCallback([this](const EntityList& entities) { return ValidateEntitiesAreValidForContext(entities); });
    }

    void EntityContext::DestroyContext()
    {
        if (!m_entityOwnershipService)
        {
            return;
        }
        m_entityOwnershipService->Reset();
        if (EntityOwnershipServiceNotificationBus::Handler::BusIsConnectedId(m_contextId))
        {
            EntityOwnershipServiceNotificationBus::Handler::BusDisconnect();
        }
        m_entityOwnershipService->Destroy();
    }

    bool EntityContext::IsOwnedByThisContext(const VQ::EntityId& entityId)
    {
        EntityContextId owner;
        EntityIdContextQueryBus::EventResult(owner, entityId, &EntityIdContextQueries::GetOwningContextId);
        return owner == m_contextId;
    }

    VQStd::shared_ptr<Scene> EntityContext::FindContainingScene(const EntityContextId& contextId)
    {
        ISceneSystem* sceneSystem = VQ::Interface<ISceneSystem>::Get();
        if (!sceneSystem)
        {
            VQ_Assert(false, "Attempting to retrieve the scene containing a entity context before the scene system is available.");
            return {};
        }
        VQStd::shared_ptr<Scene> found;
        sceneSystem->IterateActiveScenes(
            [&found, &contextId](const VQStd::shared_ptr<Scene>& scene)
            {
                EntityContext* context = scene->FindSubsystemInScene<EntityContext*>();
                if (context && context->GetContextId() == contextId)
                {
                    found = scene;
                    return false;
                }
                return true;
            });
        return found;
    }

    EntityContextId EntityContext::GetOwningContextId()
    {
        return m_contextId;
    }

    VQ::Entity* EntityContext::CreateEntity(const char* name)
    {
        return AddCreatedEntity(new VQ::Entity(name ? name : ""));
    }

    VQ::Entity* EntityContext::AddCreatedEntity(VQ::Entity* entity)
    {
        const VQ::EntityId entityId = entity->GetId();
        AnnouncementWatcher watcher(m_contextId, entity);
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileAnnouncing);
        AddEntity(entity);
        if (watch.Destroyed())
        {
            // Only an announcement reaches outside code, so the entity was taken and went with its context.
            return nullptr;
        }
        if (IsOwnedByThisContext(entityId))
        {
            return entity;
        }
        // Never taken, it is still this context's to delete. Taken and no longer owned, a listener of the
        // announcement destroyed it (or reset the context): it is gone already and is not handed out.
        if (!watcher.m_announced)
        {
            delete entity;
        }
        return nullptr;
    }

    void EntityContext::AddEntity(VQ::Entity* entity)
    {
        if (!entity)
        {
            VQ_Assert(false, "Invalid entity passed to AddEntity");
            return;
        }
        if (EntityIdContextQueryBus::HasHandlers(entity->GetId()))
        {
            // A second owner would delete the entity again when it resets, and only one of the two would answer
            // for it: the entity stays with the context it belongs to.
            VQ_Assert(false, "Entity already belongs to a context.");
            return;
        }
        // A context between two services (its owner is inactive) takes nothing; the entity stays the caller's.
        if (!m_entityOwnershipService)
        {
            VQ_Assert(false, "Entity Ownership Service has not been created yet");
            return;
        }
        m_entityOwnershipService->AddEntity(entity);
    }

    VQ::Entity* EntityContext::FindOwnedEntity(const VQ::EntityId& entityId)
    {
        if (!IsOwnedByThisContext(entityId))
        {
            VQ_Warning(GameWindow, false, "Entity with id %llu does not belong to the game context.", static_cast<unsigned long long>(static_cast<VQ::u64>(entityId)));
            return nullptr;
        }
        return FindApplicationEntity(entityId);
    }

    void EntityContext::ActivateEntity(VQ::EntityId entityId)
    {
        VQ::Entity* entity = FindOwnedEntity(entityId);
        if (!entity)
        {
            return;
        }
        if (entity->GetState() == VQ::Entity::State::Constructed)
        {
            VQ_Warning(GameWindow, false, "Entity with id %llu was not initialized before activation requested.",
                static_cast<unsigned long long>(static_cast<VQ::u64>(entityId)));
            entity->Init();
        }
        if (entity->GetState() == VQ::Entity::State::Init)
        {
            entity->Activate();
        }
    }

    void EntityContext::DeactivateEntity(VQ::EntityId entityId)
    {
        VQ::Entity* entity = FindOwnedEntity(entityId);
        if (!entity)
        {
            return;
        }
        if (entity->GetState() == VQ::Entity::State::Active)
        {
            entity->Deactivate();
        }
        else if (entity->GetState() == VQ::Entity::State::Activating)
        {
            // Deactivated once the activation under way has finished. By then the entity may have been
            // deactivated or destroyed by someone else: it is looked up again by id and left alone unless active.
            VQ::TickBus::QueueFunction(
                [entityId]()
                {
                    VQ::Entity* current = FindApplicationEntity(entityId);
                    if (current && current->GetState() == VQ::Entity::State::Active)
                    {
                        current->Deactivate();
                    }
                });
        }
    }

    bool EntityContext::DestroyEntity(VQ::Entity* entity)
    {
        if (!entity)
        {
            VQ_Assert(false, "Invalid entity passed to DestroyEntity");
            return false;
        }
        if (!IsOwnedByThisContext(entity->GetId()))
        {
            VQ_Assert(false, "Entity does not belong to this context, and therefore can not be safely destroyed by this context.");
            return false;
        }
        return m_entityOwnershipService->DestroyEntity(entity);
    }

    bool EntityContext::DestroyEntityById(VQ::EntityId entityId)
    {
        VQ::Entity* entity = FindApplicationEntity(entityId);
        return entity ? DestroyEntity(entity) : false;
    }

    VQ::Entity* EntityContext::CloneEntity(const VQ::Entity& sourceEntity)
    {
        if (!m_entityOwnershipService)
        {
            VQ_Assert(false, "The context has not been initialized.");
            return nullptr;
        }
        VQ_Assert(m_entityOwnershipService->IsInitialized(), "The context has not been initialized.");
        VQ::SerializeContext* context = VQ::EntityUtils::GetApplicationSerializeContext();
        if (!context)
        {
            VQ_Assert(false, "Failed to retrieve application serialization context.");
            return nullptr;
        }
        auto* clone = static_cast<VQ::Entity*>(context->CloneObject(&sourceEntity, VQ::Entity::RTTI_Type()));
        if (!clone)
        {
            VQ_Error("EntityContext", false, "Failed to clone source entity.");
            return nullptr;
        }
        clone->SetId(VQ::Entity::MakeId());
        // As a created entity: a listener of its announcement may destroy it, and one no service takes is deleted.
        return AddCreatedEntity(clone);
    }

    void EntityContext::ResetContext()
    {
        if (m_entityOwnershipService)
        {
            m_entityOwnershipService->Reset();
        }
    }

    void EntityContext::PrepareForEntityOwnershipServiceReset()
    {
        PrepareForContextReset();
    }

    void EntityContext::OnEntityOwnershipServiceReset()
    {
        // The derived context's own announcement comes first; a listener of it may destroy the context.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileAnnouncing);
        OnContextReset();
        if (watch.Destroyed())
        {
            return;
        }
        EntityContextEventBus::Event(m_contextId, &EntityContextEvents::OnEntityContextReset);
    }

    void EntityContext::OnEntitiesReloadedFromStream(const EntityList& entities)
    {
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileAnnouncing);
        OnRootEntityReloaded();
        if (watch.Destroyed())
        {
            return;
        }
        EntityContextEventBus::Event(m_contextId, &EntityContextEvents::OnEntityContextLoadedFromStream, entities);
    }

    void EntityContext::OnEntityDestruction(const VQ::EntityId& entityId)
    {
        // Told once the context let go of its service (game code heard an earlier entity of the same
        // destruction and ended the context): nothing is left here to hand the entity to.
        if (m_entityOwnershipService && IsOwnedByThisContext(entityId))
        {
            m_entityOwnershipService->HandleEntityBeingDestroyed(entityId);
        }
    }

    void EntityContext::HandleEntitiesAdded(const EntityList& entities)
    {
        VQ_PROFILE_SCOPE(VqFramework, "void VqFramework::EntityContext::HandleEntitiesAdded(const EntityList &)");
        // The whole batch is the context's before any listener hears of it, and a listener may destroy a later
        // entity of it (or reset the context): each is announced only while it is still owned here, which its
        // removal ends, and only those still owned are set up.
        VQStd::vector<VQ::EntityId> ids;
        ids.reserve(entities.size());
        for (VQ::Entity* entity : entities)
        {
            ids.push_back(entity->GetId());
            VQ::EntityBus::MultiHandler::BusConnect(ids.back());
            EntityIdContextQueryBus::MultiHandler::BusConnect(ids.back());
        }
        // A listener may also destroy the context itself, and with it the batch: the walk then ends untouched.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileAnnouncing);
        const auto stillOwned = [this, &ids](std::size_t index) { return StillHolds(ids[index]); };
        for (std::size_t index = 0; index < entities.size(); ++index)
        {
            if (stillOwned(index))
            {
                EntityContextEventBus::Event(m_eventBusPtr, &EntityContextEvents::OnEntityContextEntityAdded, entities[index]);
                if (watch.Destroyed())
                {
                    return;
                }
            }
        }
        EntityList remaining;
        remaining.reserve(entities.size());
        for (std::size_t index = 0; index < entities.size(); ++index)
        {
            if (stillOwned(index))
            {
                remaining.push_back(entities[index]);
            }
        }
        OnContextEntitiesAdded(remaining);
    }

    void EntityContext::HandleEntitiesRemoved(const EntityIdList& entityIds)
    {
        VQ_PROFILE_SCOPE(VqFramework, "void VqFramework::EntityContext::HandleEntitiesRemoved(const EntityIdList &)");
        for (const VQ::EntityId& entityId : entityIds)
        {
            OnContextEntityRemoved(entityId);
            EntityContextEventBus::Event(m_eventBusPtr, &EntityContextEvents::OnEntityContextEntityRemoved, entityId);
            EntityIdContextQueryBus::MultiHandler::BusDisconnect(entityId);
            VQ::EntityBus::MultiHandler::BusDisconnect(entityId);
        }
    }
} // namespace VqFramework
