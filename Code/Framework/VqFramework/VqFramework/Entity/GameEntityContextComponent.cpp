/*
 * Runs the game's entity context: it owns the game's entities through a slice ownership service
 * and serves game code over the request bus between Activate and Deactivate. Entities reported as
 * added are initialized as a batch and then started, unless they are marked not to start.
 * Destruction has two phases: entities are stopped at once and destroyed from a function queued on
 * the tick bus, with spawned entities routed through their spawn ticket. Queued work holds a weak
 * reference to m_alive, and replacing that pointer on reset or deactivation cancels whatever is
 * still pending.
 */
#include <VqFramework/Entity/GameEntityContextComponent.h>

#include <VqFramework/Components/TransformComponent.h>
#include <VqFramework/Entity/SliceGameEntityOwnershipService.h>
#include <VqFramework/Spawnable/SpawnableEntitiesInterface.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/ComponentReflection.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <utility>

namespace VqFramework
{
    namespace
    {
        constexpr VQ::u32 GameEntityContextService = 0xA6F2C885; // Crc32 of "gameentitycontextservice"
        constexpr VQ::u32 SliceSystemService = 0x1A5B7AAD; // Crc32 of "slicesystemservice"
        constexpr VQ::u32 ScopeAttribute = 0x00AF55D3;

        // Pointers are not kept across calls that may delete entities; the code below keeps ids
        // and looks them up again here. The result is null when the id is unknown or no
        // application answers.
        VQ::Entity* FindApplicationEntity(const VQ::EntityId& entityId)
        {
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
            return entity;
        }
    } // namespace

    // Each instance draws its own random context id. The ownership service comes later, in
    // Activate, which hands it this id.
    GameEntityContextComponent::GameEntityContextComponent()
        : EntityContext(VQ::Uuid::CreateRandom(), nullptr, nullptr)
    {
    }

    GameEntityContextComponent::~GameEntityContextComponent()
    {
        // Covers a component destroyed without a Deactivate before it.
        GameEntityContextRequestBus::Handler::BusDisconnect();
    }

    void GameEntityContextComponent::Reflect(VQ::ReflectContext* context)
    {
        SliceGameEntityOwnershipService::Reflect(context);
        // The cast gives null for any other kind of context, so one call fills in just the branch
        // that matches the context passed.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<GameEntityContextComponent, VQ::Component>()->Version(0);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                VQ::EngineComponentEditClass<GameEntityContextComponent>(
                    *edit, "Game Entity Context", "Owns entities in the game runtime, as well as during play-in-editor");
            }
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            behavior->EBus<GameEntityContextRequestBus>("GameEntityContextRequestBus")
                ->Attribute(VQ::Crc32(Attributes::Module), static_cast<const char*>("entity"))
                ->Attribute(VQ::Crc32(ScopeAttribute), Attributes::ScopeFlags::Common)
                ->Event("CreateGameEntity", &GameEntityContextRequests::CreateGameEntityForBehaviorContext)
                ->Attribute(VQ::Crc32(Attributes::ExcludeFrom), Attributes::ExcludeFlags::ListAndDocumentation)
                ->Event("DestroyGameEntity", &GameEntityContextRequests::DestroyGameEntity)
                ->Event("DestroyGameEntityAndDescendants", &GameEntityContextRequests::DestroyGameEntityAndDescendants)
                ->Event("ActivateGameEntity", &GameEntityContextRequests::ActivateGameEntity)
                ->Event("DeactivateGameEntity", &GameEntityContextRequests::DeactivateGameEntity)
                ->Attribute(VQ::Crc32(0x99E9A8F6), true)
                ->Event("GetEntityName", &GameEntityContextRequests::GetEntityName);
            behavior->EBus<GameEntityContextEventBus>("GameEntityContextEventBus")
                ->Attribute(VQ::Crc32(Attributes::Module), static_cast<const char*>("entity"))
                ->Attribute(VQ::Crc32(ScopeAttribute), Attributes::ScopeFlags::Common)
                ->Event("OnPreGameEntitiesStarted", &GameEntityContextEvents::OnPreGameEntitiesStarted)
                ->Event("OnGameEntitiesStarted", &GameEntityContextEvents::OnGameEntitiesStarted)
                ->Event("OnGameEntitiesReset", &GameEntityContextEvents::OnGameEntitiesReset);
        }
    }

    void GameEntityContextComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(GameEntityContextService));
    }

    void GameEntityContextComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        // Naming the service it provides itself as incompatible keeps a second game entity context
        // off the same entity.
        incompatible.push_back(VQ::Crc32(GameEntityContextService));
    }

    void GameEntityContextComponent::GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType& required)
    {
        // The slice system has to be active before this component, whose entities are held by a
        // slice-based service.
        required.push_back(VQ::Crc32(SliceSystemService));
    }

    void GameEntityContextComponent::Activate()
    {
        if (std::exchange(m_active, true))
        {
            return; // a new service would drop the entities the current one holds, unannounced
        }
        // The order matters: the service must be in place before InitContext sets the context up,
        // and the request bus is connected after both, so that no request reaches a context
        // without a service.
        SetEntityOwnershipService(std::make_unique<SliceGameEntityOwnershipService>(GetContextId(), GetSerializeContext()));
        InitContext();
        GameEntityContextRequestBus::Handler::BusConnect();
        m_entityVisibilityBoundsUnionSystem.Connect();
    }

    void GameEntityContextComponent::Deactivate()
    {
        // A second Deactivate, or one without an Activate, finds false here and leaves everything
        // as it is.
        if (!std::exchange(m_active, false))
        {
            return;
        }
        // Takes down in reverse: requests are cut off first, then the context is destroyed while
        // it still has its service, and the service is dropped last.
        m_entityVisibilityBoundsUnionSystem.Disconnect();
        GameEntityContextRequestBus::Handler::BusDisconnect();
        // Releasing the old flag makes the weak pointers in queued destructions expire, so they
        // return without touching this component, which may be gone by the time they run.
        m_alive = std::make_shared<bool>(true);
        DestroyContext();
        SetEntityOwnershipService(nullptr);
    }

    VQ::Entity* GameEntityContextComponent::CreateEntity(const char* name)
    {
        auto* entity = new VQ::Entity(name ? name : "");
        // Must be cleared before the entity is added: adding leads to OnContextEntitiesAdded,
        // which would otherwise start it. The caller gets an initialized entity to add components
        // to and activates it later. A null name becomes an empty one.
        entity->SetRuntimeActiveByDefault(false);
        return AddCreatedEntity(entity);
    }

    bool GameEntityContextComponent::LoadFromStream(VQ::IO::GenericStream& stream, bool remapIds)
    {
        EntityOwnershipService* service = GetEntityOwnershipService();
        // There is a service only between Activate and Deactivate; outside that span a load fails
        // and no event is sent.
        if (!service)
        {
            return false;
        }
        // The null argument means the old-to-new id map is not recorded, so with remapIds a caller
        // cannot learn the new ids from this call.
        const bool loaded = service->LoadFromStream(stream, remapIds, nullptr, VQ::ObjectStream::FilterDescriptor());
        if (loaded)
        {
            GameEntityContextEventBus::Broadcast(&GameEntityContextEvents::OnGameEntitiesStarted);
        }
        return loaded;
    }

    VQStd::string GameEntityContextComponent::GetEntityName(const VQ::EntityId& id)
    {
        VQStd::string name;
        VQ::ComponentApplicationBus::BroadcastResult(name, &VQ::ComponentApplicationRequests::GetEntityName, id);
        return name;
    }

    void GameEntityContextComponent::OnRootEntityReloaded()
    {
        GameEntityContextEventBus::Broadcast(&GameEntityContextEvents::OnPreGameEntitiesStarted);
    }

    void GameEntityContextComponent::OnContextEntitiesAdded(const EntityList& entities)
    {
        // Every entity is initialized before the first one starts, so that activation finds its peers ready. One
        // entity's initialization or start may destroy another of the batch: each is used only while the context
        // still holds it.
        VQStd::vector<VQ::EntityId> ids;
        // The ids are copied while every pointer is still good. Once the first Init has run, a
        // pointer in the list may dangle, and its id could no longer be read from it.
        ids.reserve(entities.size());
        for (const VQ::Entity* entity : entities)
        {
            ids.push_back(entity->GetId());
        }
        for (std::size_t index = 0; index < entities.size(); ++index)
        {
            // The id is tested first, and the pointer is followed only if that holds. With a batch
            // of A and B where A's Init deletes B, StillHolds is false for B and B's memory is not
            // read. Entities that arrive already initialized are passed over.
            if (StillHolds(ids[index]) && entities[index]->GetState() == VQ::Entity::State::Constructed)
            {
                entities[index]->Init();
            }
        }
        for (std::size_t index = 0; index < entities.size(); ++index)
        {
            VQ::Entity* entity = entities[index];
            // A peer without a ticket that was given to DestroyGameEntityInternal during the first
            // pass is still held until the tick queue runs. Its cleared active-by-default flag is
            // what keeps it from starting here. The state is read again because an earlier
            // Activate in this loop may have changed it.
            if (StillHolds(ids[index]) && entity->GetState() == VQ::Entity::State::Init && entity->IsRuntimeActiveByDefault())
            {
                entity->Activate();
            }
        }
    }

    void GameEntityContextComponent::OnContextReset()
    {
        // Destructions queued before the reset are cancelled. They go by id, and a later load that
        // keeps the stream's ids could bring the same id back for a new entity, which they would
        // then destroy.
        m_alive = std::make_shared<bool>(true);
        GameEntityContextEventBus::Broadcast(&GameEntityContextEvents::OnGameEntitiesReset);
    }

    bool GameEntityContextComponent::ValidateEntitiesAreValidForContext(const EntityList& entities)
    {
        // An empty list is accepted here, since front() on an empty vector is undefined.
        if (entities.empty())
        {
            return true;
        }
        return entities.front()->FindComponent<TransformComponent>() != nullptr;
    }

    // Collects the ids, drops those that are not the game's to end, stops the rest, and queues
    // their destruction. An unknown id leaves the list empty, and both loops then do nothing.
    void GameEntityContextComponent::DestroyGameEntityInternal(const VQ::EntityId& id, bool withDescendants)
    {
        VQStd::vector<VQ::EntityId> entityIds;
        if (FindApplicationEntity(id))
        {
            if (withDescendants)
            {
                VQ::TransformBus::EventResult(entityIds, id, &VQ::TransformInterface::GetAllDescendants);
            }
            // Inserted after the query, whose result overwrites the list. With root R and
            // descendants A and B the list is R, A, B, and the reverse loops below handle B, A, R,
            // so that R outlives its descendants.
            entityIds.insert(entityIds.begin(), id);
        }
        // The application also finds entities of other owners (its system entities, another context's children
        // under a game entity): stopped here, they would stay stopped, since this context cannot destroy them. Only
        // this context's own entities and spawned ones, which their tickets take down, are the game's to end.
        std::erase_if(entityIds,
            [this](const VQ::EntityId& candidate)
            {
                const VQ::Entity* entity = FindApplicationEntity(candidate);
                // An id that finds no entity stays in the list; the loops below look it up again
                // and skip it.
                return entity && entity->GetEntitySpawnTicketId() == 0 && !IsOwnedByThisContext(candidate);
            });

        for (auto it = entityIds.rbegin(); it != entityIds.rend(); ++it)
        {
            // Looked up afresh on each pass, because stopping one entity may have destroyed
            // another in the list.
            VQ::Entity* entity = FindApplicationEntity(*it);
            if (!entity)
            {
                continue;
            }
            if (entity->GetEntitySpawnTicketId() != 0)
            {
                // A spawned entity belongs to its ticket: the spawnable entities interface takes it down.
                auto* spawnables = SpawnableEntitiesInterface::Get();
                if (!spawnables)
                {
                    VQ_Assert(false, "SpawnableEntitiesInterface is not found.");
                    continue;
                }
                const VQ::EntityId entityId = *it;
                // The callback may run after this loop has moved on, so it captures the id by
                // value and fetches the interface again instead of keeping either pointer.
                spawnables->RetrieveTicket(entity->GetEntitySpawnTicketId(),
                    [entityId](EntitySpawnTicket&& ticket)
                    {
                        if (ticket.IsValid())
                        {
                            if (auto* interface = SpawnableEntitiesInterface::Get())
                            {
                                interface->DespawnEntity(entityId, ticket);
                            }
                        }
                    });
            }
            else if (entity->GetState() == VQ::Entity::State::Active)
            {
                entity->Deactivate();
            }
            else
            {
                // Whatever state it is in, nothing starts it again before it goes.
                entity->SetRuntimeActiveByDefault(false);
            }
        }

        // Weak on purpose: a shared copy in the queued function would keep the flag alive and the
        // cancellation would never take effect.
        std::weak_ptr<bool> alive = m_alive;
        VQ::TickBus::QueueFunction(
            [this, alive, entityIds]()
            {
                // Checked before anything else, as `this` may be used only if the flag still
                // exists.
                const std::shared_ptr<bool> stillAlive = alive.lock();
                if (!stillAlive)
                {
                    return;
                }
                for (auto it = entityIds.rbegin(); it != entityIds.rend(); ++it)
                {
                    if (VQ::Entity* entity = FindApplicationEntity(*it))
                    {
                        DestroyOnceReleased(*entity);
                    }
                }
            });
    }

    // Destroys an entity at once when it has no ticket, or when no spawnable interface is there to
    // ask. Otherwise it goes through the ticket and finishes in destroyUnheld.
    void GameEntityContextComponent::DestroyOnceReleased(VQ::Entity& entity)
    {
        const EntitySpawnTicket::Id ticketId = entity.GetEntitySpawnTicketId();
        SpawnableEntitiesDefinition* spawnables = ticketId != 0 ? SpawnableEntitiesInterface::Get() : nullptr;
        if (!spawnables)
        {
            DestroyEntity(&entity);
            return;
        }
        // Its ticket may still hold it (its despawn is queued behind this): destroyed now, the entity would stay in
        // the ticket's list and be taken for whatever comes to live in its place. It goes once no ticket holds it:
        // despawned by a live ticket, or destroyed here when the ticket is gone or no longer holds it (claimed).
        const VQ::EntityId entityId = entity.GetId();
        std::weak_ptr<bool> alive = m_alive;
        // The last step for a spawned entity, run when its ticket turns out to be gone or after
        // the despawn has completed. It may run much later, so it checks the flag and looks the
        // entity up by id again.
        const auto destroyUnheld = [this, alive, entityId]()
        {
            const std::shared_ptr<bool> stillAlive = alive.lock();
            VQ::Entity* unheld = stillAlive && *stillAlive ? FindApplicationEntity(entityId) : nullptr;
            // Say the ticket id is 7. If the ticket still held the entity, the despawn has removed
            // it, the lookup gives null and nothing is left to do. If the ticket had let go of it,
            // the entity is still there with id 7 and is destroyed here. An entity found with
            // ticket id 0 is left alone.
            if (unheld && unheld->GetEntitySpawnTicketId() != 0)
            {
                unheld->SetEntitySpawnTicketId(0);
                DestroyEntity(unheld);
            }
        };
        spawnables->RetrieveTicket(ticketId,
            [entityId, destroyUnheld](EntitySpawnTicket&& ticket)
            {
                SpawnableEntitiesDefinition* current = SpawnableEntitiesInterface::Get();
                // With no valid ticket or no interface there is nothing to despawn through, so the
                // entity is destroyed directly.
                if (!ticket.IsValid() || !current)
                {
                    destroyUnheld();
                    return;
                }
                DespawnEntityOptionalArgs options;
                // Runs after the despawn request is processed and catches the entity that the
                // ticket no longer held.
                options.m_completionCallback = [destroyUnheld](EntitySpawnTicket::Id) { destroyUnheld(); };
                current->DespawnEntity(entityId, ticket, std::move(options));
            });
    }
} // namespace VqFramework
