#pragma once
// Lets scripts spawn and despawn spawnables without threads or callbacks: the
// spawner's completion callbacks (which run wherever the spawn queues are
// processed) only queue results here; the next tick delivers them as events on
// SpawnableScriptNotificationsBus at the ticket's id. The mediator joins the
// tick bus only while results wait. Callbacks hold a weak reference to a
// token that dies with the mediator, so late ones are ignored; destroying the
// mediator while a callback runs on another thread is not supported.

#include <VqFramework/Spawnable/SpawnableEntitiesInterface.h>
#include <VqFramework/Spawnable/SpawnableScriptAssetRef.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/BehaviorEBusHandler.h>

#include <memory>
#include <mutex>
#include <unordered_set>
#include <variant>

namespace VqFramework::Scripts
{
    class SpawnableScriptNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = EntitySpawnTicket::Id;

        virtual ~SpawnableScriptNotifications() = default;

        //! The entities of one spawn request on the ticket exist.
        virtual void OnSpawn(EntitySpawnTicket spawnTicket, VQStd::vector<VQ::EntityId> entityList)
        {
            VQ_UNUSED(spawnTicket);
            VQ_UNUSED(entityList);
        }
        //! A despawn request on the ticket has completed.
        virtual void OnDespawn(EntitySpawnTicket spawnTicket) { VQ_UNUSED(spawnTicket); }
    };
    using SpawnableScriptNotificationsBus = VQ::EBus<SpawnableScriptNotifications>;

    //! The script side of SpawnableScriptNotificationsBus, connected at a ticket id.
    class SpawnableScriptNotificationsHandler
        : public SpawnableScriptNotificationsBus::Handler
        , public VQ::BehaviorEBusHandler
    {
    public:
        VQ_TYPE_INFO(VqFramework::Scripts::SpawnableScriptNotificationsHandler, "{5E2B9A77-3C41-4D0E-8F16-A2B7C9D04E35}")

        enum
        {
            FN_OnSpawn = 0,
            FN_OnDespawn,
            FN_MAX
        };

        SpawnableScriptNotificationsHandler();
        ~SpawnableScriptNotificationsHandler() override;

        void OnSpawn(EntitySpawnTicket spawnTicket, VQStd::vector<VQ::EntityId> entityList) override;
        void OnDespawn(EntitySpawnTicket spawnTicket) override;

        int GetFunctionIndex(const char* functionName) const override;
        //! Connects at the argument's ticket id; a missing or other argument is refused.
        bool Connect(VQ::BehaviorArgument* id = nullptr) override;
        void Disconnect(VQ::BehaviorArgument* id = nullptr) override;
        bool IsConnected() override;
        bool IsConnectedId(VQ::BehaviorArgument* id) override;
    };

    class SpawnableScriptMediator final : public VQ::TickBus::Handler
    {
    public:
        VQ_TYPE_INFO(VqFramework::Scripts::SpawnableScriptMediator, "{9C3118FE-2E78-49BE-BE7A-B41F95B3FCF8}")

        static void Reflect(VQ::ReflectContext* context);

        SpawnableScriptMediator();
        SpawnableScriptMediator(const SpawnableScriptMediator&) = delete;
        SpawnableScriptMediator& operator=(const SpawnableScriptMediator&) = delete;
        ~SpawnableScriptMediator() override;

        //! Delivers the queued results, then leaves the tick bus until the next result.
        void OnTick(float deltaTime, VQ::ScriptTimePoint time) override;

        //! A new ticket for the referenced spawnable; the mediator keeps a copy until Clear.
        EntitySpawnTicket CreateSpawnTicket(const SpawnableScriptAssetRef& spawnableAsset);
        //! The first spawned entity is always given a fresh local transform, parent none.
        bool Spawn(EntitySpawnTicket spawnTicket);
        bool SpawnAndParent(EntitySpawnTicket spawnTicket, const VQ::EntityId& parentId);
        //! Rotation in degrees (Euler angles); the first spawned entity gets this local transform and parent.
        bool SpawnAndParentAndTransform(EntitySpawnTicket spawnTicket, const VQ::EntityId& parentId, const VQ::Vector3& translation,
            const VQ::Vector3& rotation, float scale);
        bool Despawn(EntitySpawnTicket spawnTicket);
        //! Drops the mediator's tickets and every undelivered result.
        void Clear();

        void ProcessResults();

    private:
        struct SpawnResult
        {
            VQStd::vector<VQ::EntityId> m_entityList;
            EntitySpawnTicket m_spawnTicket;
        };
        struct DespawnResult
        {
            EntitySpawnTicket m_spawnTicket;
        };
        using ResultCommand = std::variant<SpawnResult, DespawnResult>;

        void QueueProcessResult(ResultCommand&& result);

        VQStd::vector<ResultCommand> m_resultCommands;
        std::recursive_mutex m_mutex;
        std::shared_ptr<char> m_liveness;
        std::unordered_set<EntitySpawnTicket> m_spawnTickets;
        //! Counts the calls of Clear, so that a delivery a listener cleared stops sending what it had taken.
        VQ::u64 m_clearCount = 0;
    };
} // namespace VqFramework::Scripts
