/*
 * Turns script calls into spawn and despawn requests and brings their completions back as bus
 * events. Each request goes to the spawner with a completion callback that packs its outcome into
 * a result command. Queueing the command joins the tick bus; the next tick leaves the bus again,
 * takes the whole list and sends each command to its ticket's id, where the notifications handler
 * passes it on to the script. The mutex guards the list and the clear count, and the liveness
 * token tells callbacks and a running delivery that the mediator is gone. Results are sent once
 * and not kept, so a script has to be connected at the ticket's id before that tick.
 */
#include <VqFramework/Spawnable/SpawnableScriptMediator.h>

#include <VqFramework/Components/TransformComponent.h>

#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqFramework::Scripts
{
    namespace
    {
        constexpr const char* Window = "Spawnables";
    } // namespace

    SpawnableScriptNotificationsHandler::SpawnableScriptNotificationsHandler()
    {
        // The enum values are the slot indexes, shared with Call below: FN_MAX is 2, which gives
        // slot 0 to OnSpawn and slot 1 to OnDespawn. A new event needs its enum value ahead of
        // FN_MAX.
        m_events.resize(FN_MAX);
        // The template list is the return type followed by the arguments in the order Call passes
        // them; the two have to change together.
        SetEvent<void, EntitySpawnTicket, VQStd::vector<VQ::EntityId>>(FN_OnSpawn, "OnSpawn");
        SetEvent<void, EntitySpawnTicket>(FN_OnDespawn, "OnDespawn");
    }

    SpawnableScriptNotificationsHandler::~SpawnableScriptNotificationsHandler() { BusDisconnect(); }

    void SpawnableScriptNotificationsHandler::OnSpawn(EntitySpawnTicket spawnTicket, VQStd::vector<VQ::EntityId> entityList)
    {
        Call(FN_OnSpawn, spawnTicket, entityList);
    }

    void SpawnableScriptNotificationsHandler::OnDespawn(EntitySpawnTicket spawnTicket) { Call(FN_OnDespawn, spawnTicket); }

    int SpawnableScriptNotificationsHandler::GetFunctionIndex(const char* functionName) const { return FindEventIndex(functionName); }

    bool SpawnableScriptNotificationsHandler::Connect(VQ::BehaviorArgument* id)
    {
        if (const EntitySpawnTicket::Id* ticketId = AddressAs<EntitySpawnTicket::Id>(id))
        {
            BusConnect(*ticketId);
            return true;
        }
        return false;
    }

    // Without an argument the handler leaves the bus wherever it is connected. With a ticket id it
    // leaves that address, and an argument of another type changes nothing.
    void SpawnableScriptNotificationsHandler::Disconnect(VQ::BehaviorArgument* id)
    {
        if (!id)
        {
            BusDisconnect();
        }
        else if (const EntitySpawnTicket::Id* ticketId = AddressAs<EntitySpawnTicket::Id>(id))
        {
            BusDisconnect(*ticketId);
        }
    }

    bool SpawnableScriptNotificationsHandler::IsConnected() { return BusIsConnected(); }

    bool SpawnableScriptNotificationsHandler::IsConnectedId(VQ::BehaviorArgument* id)
    {
        const EntitySpawnTicket::Id* ticketId = AddressOrWarn<EntitySpawnTicket::Id>(id);
        // The pointer test comes first, so an argument that holds no ticket id answers false and
        // is not dereferenced.
        return ticketId && BusIsConnectedId(*ticketId);
    }

    // The token's value is never read; only its lifetime counts.
    SpawnableScriptMediator::SpawnableScriptMediator()
        : m_liveness(std::make_shared<char>(0))
    {
    }

    SpawnableScriptMediator::~SpawnableScriptMediator()
    {
        // Clear also leaves the tick bus, so ticks stop reaching this object before its members
        // go.
        Clear();
        m_spawnTickets.clear();
        m_resultCommands.clear();
        // Callbacks still queued with the spawner now see an expired token.
        m_liveness.reset();
    }

    void SpawnableScriptMediator::Reflect(VQ::ReflectContext* context)
    {
        SpawnableScriptAssetRef::Reflect(context);

        namespace Attributes = VQ::Script::Attributes;
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Registered without fields: tickets and waiting results are not part of the
            // serialized data.
            serialize->Class<SpawnableScriptMediator>()->Version(0);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            // The strings are the names scripts call, so changing one breaks the scripts that use
            // it. OnTick and ProcessResults are not reflected, so scripts cannot force a delivery.
            behavior->Class<SpawnableScriptMediator>("SpawnableScriptMediator")
                ->Attribute(Attributes::Scope, static_cast<Attributes::ScopeFlags>(3))
                ->Attribute(Attributes::Category, static_cast<const char*>("Prefab/Spawning"))
                ->Attribute(Attributes::Module, static_cast<const char*>("prefabs"))
                ->Attribute(Attributes::ExcludeFrom, static_cast<Attributes::ExcludeFlags>(3))
                ->ConstructorWithClass<SpawnableScriptMediator>()
                ->Method("CreateSpawnTicket", &SpawnableScriptMediator::CreateSpawnTicket)
                ->Method("Spawn", &SpawnableScriptMediator::Spawn)
                ->Method("SpawnAndParent", &SpawnableScriptMediator::SpawnAndParent)
                ->Method("SpawnAndParentAndTransform", &SpawnableScriptMediator::SpawnAndParentAndTransform)
                ->Method("Despawn", &SpawnableScriptMediator::Despawn)
                ->Method("Clear", &SpawnableScriptMediator::Clear);

            // Scripts only hear these events; no sender is reflected.
            behavior->EBus<SpawnableScriptNotificationsBus>("SpawnableScriptNotificationsBus")
                ->Attribute(Attributes::Scope, static_cast<Attributes::ScopeFlags>(3))
                ->Attribute(Attributes::Category, static_cast<const char*>("Prefab/Spawning"))
                ->Attribute(Attributes::Module, static_cast<const char*>("prefabs"))
                ->Handler<SpawnableScriptNotificationsHandler>();
        }
    }

    void SpawnableScriptMediator::OnTick(float deltaTime, VQ::ScriptTimePoint time)
    {
        VQ_UNUSED(deltaTime);
        VQ_UNUSED(time);
        {
            // Off the tick before the results are taken, under the lock that queueing takes: a result queued
            // while these are delivered connects it again, instead of being left for a tick that never comes.
            std::lock_guard lock(m_mutex);
            VQ::TickBus::Handler::BusDisconnect();
        }
        // A listener may destroy the mediator in here, so nothing that touches a member may follow
        // this call.
        ProcessResults();
    }

    // The asset is not checked and a ticket is returned either way; its validity is tested when it
    // is used to spawn or despawn.
    EntitySpawnTicket SpawnableScriptMediator::CreateSpawnTicket(const SpawnableScriptAssetRef& spawnableAsset)
    {
        EntitySpawnTicket ticket(spawnableAsset.GetAsset());
        m_spawnTickets.insert(ticket);
        return ticket;
    }

    bool SpawnableScriptMediator::Spawn(EntitySpawnTicket spawnTicket)
    {
        return SpawnAndParentAndTransform(std::move(spawnTicket), VQ::EntityId(), VQ::Vector3::CreateZero(), VQ::Vector3::CreateZero(), 1.0f);
    }

    bool SpawnableScriptMediator::SpawnAndParent(EntitySpawnTicket spawnTicket, const VQ::EntityId& parentId)
    {
        return SpawnAndParentAndTransform(std::move(spawnTicket), parentId, VQ::Vector3::CreateZero(), VQ::Vector3::CreateZero(), 1.0f);
    }

    bool SpawnableScriptMediator::SpawnAndParentAndTransform(EntitySpawnTicket spawnTicket, const VQ::EntityId& parentId,
        const VQ::Vector3& translation, const VQ::Vector3& rotation, float scale)
    {
        SpawnableEntitiesDefinition* spawner = SpawnableEntitiesInterface::Get();
        // A missing spawner is reported with the same message. False means that nothing was
        // requested and no event will follow; true means only that the request was handed over,
        // not that entities exist.
        if (!spawnTicket.IsValid() || !spawner)
        {
            VQ_Error(Window, false, "EntitySpawnTicket used for spawning is invalid.");
            return false;
        }

        // Held weakly on purpose: a shared copy inside a callback would keep the token alive, and
        // the expiry tests would never fire.
        std::weak_ptr<char> alive = m_liveness;
        // The arguments are captured by value because the references passed in may be gone when
        // the callback runs.
        auto preInsertion = [alive, parentId, translation, rotation, scale](EntitySpawnTicket::Id, SpawnableEntityContainerView view)
        {
            // The empty test protects the access to the first element. Returning does not cancel
            // the spawn; it only leaves the entities without the requested transform.
            if (alive.expired() || view.empty())
            {
                return;
            }
            // Only the first entity is placed; the others keep their own transforms. If it has no
            // transform component, the parent and placement have no effect, yet the spawn is still
            // reported.
            auto* transform = view[0]->FindComponent<TransformComponent>();
            if (!transform)
            {
                return;
            }
            VQ::TransformConfig config;
            // The angles are in degrees: a rotation of (0, 0, 90) is a quarter turn about Z.
            config.m_localTransform =
                VQ::Transform(translation, VQ::Quaternion::CreateFromEulerAnglesDegrees(rotation), scale);
            config.m_parentId = parentId;
            transform->SetConfiguration(config);
        };
        // The raw this pointer may be used only after the token test. The captured ticket copy is
        // needed because the callback receives just the id, while OnSpawn hands scripts the
        // ticket.
        auto completion = [this, alive, spawnTicket](EntitySpawnTicket::Id, SpawnableConstEntityContainerView view)
        {
            if (alive.expired())
            {
                return;
            }
            SpawnResult result;
            result.m_entityList.reserve(view.size());
            for (const VQ::Entity* entity : view)
            {
                // Ids are kept instead of pointers, since an entity may be gone by the tick that
                // delivers the result.
                result.m_entityList.push_back(entity->GetId());
            }
            result.m_spawnTicket = spawnTicket;
            QueueProcessResult(std::move(result));
        };

        SpawnAllEntitiesOptionalArgs args;
        args.m_preInsertionCallback = std::move(preInsertion);
        args.m_completionCallback = std::move(completion);
        args.m_priority = SpawnablePriority_Default;
        spawner->SpawnAllEntities(spawnTicket, std::move(args));
        return true;
    }

    // The request covers the ticket as a whole, not a single earlier Spawn call. The ticket itself
    // stays in m_spawnTickets until Clear.
    bool SpawnableScriptMediator::Despawn(EntitySpawnTicket spawnTicket)
    {
        SpawnableEntitiesDefinition* spawner = SpawnableEntitiesInterface::Get();
        if (!spawnTicket.IsValid() || !spawner)
        {
            VQ_Error(Window, false, "EntitySpawnTicket used for despawning is invalid.");
            return false;
        }
        std::weak_ptr<char> alive = m_liveness;
        DespawnAllEntitiesOptionalArgs args;
        args.m_completionCallback = [this, alive, spawnTicket](EntitySpawnTicket::Id)
        {
            if (!alive.expired())
            {
                QueueProcessResult(DespawnResult{ spawnTicket });
            }
        };
        args.m_priority = SpawnablePriority_Default;
        spawner->DespawnAllEntities(spawnTicket, std::move(args));
        return true;
    }

    // Requests already handed to the spawner are not withdrawn: their completions can still queue
    // results afterwards, and those are delivered as usual.
    void SpawnableScriptMediator::Clear()
    {
        m_spawnTickets.clear();
        // Declared outside the locked block, so the dropped results and the tickets in them are
        // destroyed after the mutex is released.
        VQStd::vector<ResultCommand> dropped;
        {
            std::lock_guard lock(m_mutex);
            dropped.swap(m_resultCommands);
            // Raised under the same lock as the swap, so a delivery sees the emptied list and the
            // new count together.
            ++m_clearCount;
        }
        VQ::TickBus::Handler::BusDisconnect();
    }

    void SpawnableScriptMediator::QueueProcessResult(ResultCommand&& result)
    {
        std::lock_guard lock(m_mutex);
        m_resultCommands.push_back(std::move(result));
        // The first waiting result connects and later ones find the connection in place, so all
        // results queued between two ticks go out together, in the order they were queued.
        if (!VQ::TickBus::Handler::BusIsConnected())
        {
            VQ::TickBus::Handler::BusConnect();
        }
    }

    void SpawnableScriptMediator::ProcessResults()
    {
        // Swapping into a local list leaves the member empty: results queued by listeners during
        // the loop wait for the next tick and cannot disturb the iteration.
        VQStd::vector<ResultCommand> results;
        VQ::u64 clearCount = 0;
        {
            std::lock_guard lock(m_mutex);
            results.swap(m_resultCommands);
            clearCount = m_clearCount;
        }
        // Outside the lock, so that handlers may spawn or despawn again. A handler may also clear or destroy the
        // mediator: what is left of this delivery then belongs to tickets it let go of, and is dropped as Clear
        // drops the queue.
        const std::weak_ptr<char> alive = m_liveness;
        for (ResultCommand& result : results)
        {
            // Has to come before the lock, because the mutex is a member and dies with the
            // mediator. The results and the token reference are locals and outlive it.
            if (alive.expired())
            {
                return;
            }
            {
                std::lock_guard lock(m_mutex);
                // Checked again before each result. If three results were taken at count 4 and the
                // listener of the first calls Clear, the count is 5 and the other two are dropped.
                if (m_clearCount != clearCount)
                {
                    return;
                }
            }
            if (auto* spawned = std::get_if<SpawnResult>(&result))
            {
                // A spawn that produced no entities is not announced, so a script waiting for its
                // OnSpawn hears nothing. Despawns have no such test.
                if (!spawned->m_entityList.empty())
                {
                    SpawnableScriptNotificationsBus::Event(spawned->m_spawnTicket.GetId(), &SpawnableScriptNotifications::OnSpawn,
                        spawned->m_spawnTicket, spawned->m_entityList);
                }
            }
            else if (auto* despawned = std::get_if<DespawnResult>(&result))
            {
                SpawnableScriptNotificationsBus::Event(
                    despawned->m_spawnTicket.GetId(), &SpawnableScriptNotifications::OnDespawn, despawned->m_spawnTicket);
            }
        }
    }
} // namespace VqFramework::Scripts
