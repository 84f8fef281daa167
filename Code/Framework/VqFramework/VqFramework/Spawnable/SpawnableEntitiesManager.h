#pragma once
// The process's spawner: it turns spawnables into live game entities and takes
// them away again. Every request, from any thread, only queues a command on one
// of two queues (high priority: at or below the threshold, and every ticket
// registration; regular: the rest, and every ticket destruction). Nothing runs
// until the owner calls ProcessQueue on its one processing thread; a command
// then runs only when its request id is its ticket's current one, so one
// ticket's commands run in request order whichever queue holds them, and a
// command that is not ready (its spawnable not loaded, its aliases locked) is
// retried on every later pass, holding back the later commands of its ticket.
//
// Locks: one pending mutex per queue, held only to append or to swap the
// pending commands out; no command or callback runs while one is held, and the
// two are held together only to drop a ticket's commands, in one scoped lock. Callbacks run on the processing thread and may
// queue further requests, which run in the same pass when they join the queue
// being processed. Queued commands still there at destruction are dropped
// without running.

#include <VqFramework/Spawnable/SpawnableEntitiesInterface.h>

#include <VqCore/Component/EntityBus.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>
#include <VqCore/std/containers.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <variant>

namespace VQ
{
    class SerializeContext;
}

namespace VqFramework
{
    class SpawnableEntitiesManager : public VQ::Interface<SpawnableEntitiesDefinition>::Registrar
    {
    public:
        VQ_RTTI(VqFramework::SpawnableEntitiesManager, "{6E14333F-128C-464C-94CA-A63B05A5E51C}");

        //! Bit set of the queues a pass covers.
        enum class CommandQueuePriority : VQ::u8
        {
            High = 1 << 0,
            Regular = 1 << 1,
        };

        enum class CommandQueueStatus
        {
            HasCommandsLeft = 0, //!< delayed commands remain
            NoCommandsLeft = 1,
        };

        enum class CommandResult
        {
            Executed = 0,
            Requeue = 1, //!< not ready; tried again on the next pass
        };

        //! Priorities at or below this use the high-priority queue.
        static constexpr VQ::u8 DefaultHighPriorityThreshold = 64;
        static constexpr const char* HighPriorityThresholdKey = "/ZENO/VqFramework/Spawnables/HighPriorityThreshold";

        SpawnableEntitiesManager();
        ~SpawnableEntitiesManager() override;

        void SpawnAllEntities(EntitySpawnTicket& ticket, SpawnAllEntitiesOptionalArgs optionalArgs = {}) override;
        void SpawnEntities(EntitySpawnTicket& ticket, VQStd::vector<VQ::u32> entityIndices, SpawnEntitiesOptionalArgs optionalArgs = {}) override;
        void DespawnAllEntities(EntitySpawnTicket& ticket, DespawnAllEntitiesOptionalArgs optionalArgs = {}) override;
        void DespawnEntity(VQ::EntityId entityId, EntitySpawnTicket& ticket, DespawnEntityOptionalArgs optionalArgs = {}) override;
        void RetrieveTicket(EntitySpawnTicket::Id ticketId, RetrieveEntitySpawnTicketCallback callback,
            RetrieveTicketOptionalArgs optionalArgs = {}) override;
        void ReloadSpawnable(EntitySpawnTicket& ticket, VQ::Data::Asset<Spawnable> spawnable, ReloadSpawnableOptionalArgs optionalArgs = {}) override;
        void UpdateEntityAliasTypes(EntitySpawnTicket& ticket, VQStd::vector<EntityAliasTypeChange> updatedAliases,
            UpdateEntityAliasTypesOptionalArgs optionalArgs = {}) override;
        void ListEntities(EntitySpawnTicket& ticket, ListEntitiesCallback listCallback, ListEntitiesOptionalArgs optionalArgs = {}) override;
        void ListIndicesAndEntities(
            EntitySpawnTicket& ticket, ListIndicesEntitiesCallback listCallback, ListEntitiesOptionalArgs optionalArgs = {}) override;
        void ClaimEntities(EntitySpawnTicket& ticket, ClaimEntitiesCallback listCallback, ClaimEntitiesOptionalArgs optionalArgs = {}) override;
        void Barrier(EntitySpawnTicket& ticket, BarrierCallback completionCallback, BarrierOptionalArgs optionalArgs = {}) override;
        void LoadBarrier(EntitySpawnTicket& ticket, BarrierCallback completionCallback, LoadBarrierOptionalArgs optionalArgs = {}) override;

        //! One pass over each selected queue, the high-priority one first; NoCommandsLeft only when no selected queue kept delayed commands.
        //! A call made while a pass runs (from a command's callback) does nothing and answers NoCommandsLeft, so that a loop
        //! "until empty" inside a callback ends: the pass under way runs what the callback queued.
        CommandQueueStatus ProcessQueue(CommandQueuePriority priority);
        //! Passes as ProcessQueue, until no selected queue keeps delayed commands or a pass runs none of its commands to
        //! the end: what still waits then (a spawn waiting for a load that may never end) waits for later passes.
        CommandQueueStatus ProcessQueueUntilSettled(CommandQueuePriority priority);

        //! Drops, without running them, the queued commands of a ticket whose spawnable is still loading, so that the ticket
        //! and its spawnable go as soon as its holders let go instead of waiting for a load that may never end. Nothing is
        //! dropped for a ticket whose load has ended or one not registered yet; answers whether it dropped. Asked while a pass
        //! runs (from a command's callback), it answers false and drops when the pass ends.
        bool DropCommandsWaitingForLoad(EntitySpawnTicket::Id ticketId);

        //! True while a pass runs: a call from one of its callbacks cannot run the queues itself.
        bool IsProcessing() const { return m_processing.load(); }

        VQ::u8 GetHighPriorityThreshold() const { return m_highPriorityThreshold; }

    protected:
        void* CreateTicket(VQ::Data::Asset<Spawnable>&& spawnable) override;
        void IncrementTicketReference(void* ticket) override;
        void DecrementTicketReference(void* ticket) override;
        EntitySpawnTicket::Id GetTicketId(void* ticket) override;
        const VQ::Data::Asset<Spawnable>& GetSpawnableOnTicket(void* ticket) const override;

    private:
        using EntityIdMap = VQStd::unordered_map<VQ::EntityId, VQ::EntityId>;

        struct Ticket
        {
            std::atomic<VQ::s64> m_referenceCount{ 1 };
            EntityIdMap m_entityIdReferenceMap;
            VQStd::unordered_set<VQ::EntityId> m_previouslySpawned;
            VQStd::vector<VQ::Entity*> m_spawnedEntities;
            VQStd::vector<VQ::u32> m_spawnedEntityIndices;
            VQ::Data::Asset<Spawnable> m_spawnable;
            std::atomic<VQ::u32> m_nextRequestId{ 0 };
            VQ::u32 m_currentRequestId = 0;
            VQ::u32 m_ticketId = 0;
            bool m_loadAll = true;
        };

        struct SpawnAllEntitiesCommand
        {
            EntitySpawnCallback m_completionCallback;
            EntityPreInsertionCallback m_preInsertionCallback;
            VQ::SerializeContext* m_serializeContext;
            Ticket* m_ticket;
            EntitySpawnTicket::Id m_ticketId;
            VQ::u32 m_requestId;
        };
        struct SpawnEntitiesCommand
        {
            VQStd::vector<VQ::u32> m_entityIndices;
            EntitySpawnCallback m_completionCallback;
            EntityPreInsertionCallback m_preInsertionCallback;
            VQ::SerializeContext* m_serializeContext;
            Ticket* m_ticket;
            EntitySpawnTicket::Id m_ticketId;
            VQ::u32 m_requestId;
            bool m_referencePreviouslySpawnedEntities;
        };
        struct DespawnAllEntitiesCommand
        {
            EntityDespawnCallback m_completionCallback;
            Ticket* m_ticket;
            EntitySpawnTicket::Id m_ticketId;
            VQ::u32 m_requestId;
        };
        struct DespawnEntityCommand
        {
            EntityDespawnCallback m_completionCallback;
            Ticket* m_ticket;
            VQ::EntityId m_entityId;
            EntitySpawnTicket::Id m_ticketId;
            VQ::u32 m_requestId;
        };
        struct ReloadSpawnableCommand
        {
            VQ::Data::Asset<Spawnable> m_spawnable;
            ReloadSpawnableCallback m_completionCallback;
            VQ::SerializeContext* m_serializeContext;
            Ticket* m_ticket;
            EntitySpawnTicket::Id m_ticketId;
            VQ::u32 m_requestId;
        };
        struct UpdateEntityAliasTypesCommand
        {
            VQStd::vector<EntityAliasTypeChange> m_entityAliases;
            UpdateEntityAliasTypesCallback m_completionCallback;
            Ticket* m_ticket;
            EntitySpawnTicket::Id m_ticketId;
            VQ::u32 m_requestId;
        };
        struct ListEntitiesCommand
        {
            ListEntitiesCallback m_listCallback;
            Ticket* m_ticket;
            EntitySpawnTicket::Id m_ticketId;
            VQ::u32 m_requestId;
        };
        struct ListIndicesEntitiesCommand
        {
            ListIndicesEntitiesCallback m_listCallback;
            Ticket* m_ticket;
            EntitySpawnTicket::Id m_ticketId;
            VQ::u32 m_requestId;
        };
        struct ClaimEntitiesCommand
        {
            ClaimEntitiesCallback m_listCallback;
            Ticket* m_ticket;
            EntitySpawnTicket::Id m_ticketId;
            VQ::u32 m_requestId;
        };
        struct BarrierCommand
        {
            BarrierCallback m_callback;
            Ticket* m_ticket;
            EntitySpawnTicket::Id m_ticketId;
            VQ::u32 m_requestId;
        };
        struct LoadBarrierCommand
        {
            BarrierCallback m_callback;
            Ticket* m_ticket;
            EntitySpawnTicket::Id m_ticketId;
            VQ::u32 m_requestId;
            bool m_checkAliasSpawnables;
        };
        struct RetrieveTicketCommand
        {
            EntitySpawnTicket::Id m_ticketId;
            RetrieveEntitySpawnTicketCallback m_callback;
        };
        struct RegisterTicketCommand
        {
            Ticket* m_ticket;
            VQ::u32 m_requestId;
        };
        struct DestroyTicketCommand
        {
            Ticket* m_ticket;
            VQ::u32 m_requestId;
        };

        using Requests = std::variant<SpawnAllEntitiesCommand, SpawnEntitiesCommand, DespawnAllEntitiesCommand, DespawnEntityCommand,
            ReloadSpawnableCommand, UpdateEntityAliasTypesCommand, ListEntitiesCommand, ListIndicesEntitiesCommand, ClaimEntitiesCommand,
            BarrierCommand, LoadBarrierCommand, RetrieveTicketCommand, RegisterTicketCommand, DestroyTicketCommand>;

        struct Queue
        {
            std::deque<Requests> m_delayed; //!< processing thread only
            std::deque<Requests> m_pendingRequest;
            std::mutex m_pendingRequestMutex;
        };

        template<typename Command>
        void QueueRequest(Ticket* ticket, SpawnablePriority priority, Command&& command);
        Queue& QueueFor(SpawnablePriority priority);

        //! Ends at once, touching nothing more, when a command's callback destroyed the manager.
        CommandQueueStatus ProcessQueue(Queue& queue, const VQ::DestroyedWhileCalling& watch);
        //! The passes over the selected queues, with the pass flag already set; clears it when done.
        CommandQueueStatus ProcessQueuesOfPass(CommandQueuePriority priority, const VQ::DestroyedWhileCalling& watch);
        CommandResult Run(Requests& request);

        CommandResult ProcessRequest(SpawnAllEntitiesCommand& request);
        CommandResult ProcessRequest(SpawnEntitiesCommand& request);
        CommandResult ProcessRequest(DespawnAllEntitiesCommand& request);
        CommandResult ProcessRequest(DespawnEntityCommand& request);
        CommandResult ProcessRequest(ReloadSpawnableCommand& request);
        CommandResult ProcessRequest(UpdateEntityAliasTypesCommand& request);
        CommandResult ProcessRequest(ListEntitiesCommand& request);
        CommandResult ProcessRequest(ListIndicesEntitiesCommand& request);
        CommandResult ProcessRequest(ClaimEntitiesCommand& request);
        CommandResult ProcessRequest(BarrierCommand& request);
        CommandResult ProcessRequest(LoadBarrierCommand& request);
        CommandResult ProcessRequest(RetrieveTicketCommand& request);
        CommandResult ProcessRequest(RegisterTicketCommand& request);
        CommandResult ProcessRequest(DestroyTicketCommand& request);
        //! Despawns what the ticket still holds from the game and frees its record.
        void DestroyTicket(Ticket* ticket);
        static void FreeTicket(Ticket* ticket);
        //! Runs one request taken out of its list; false when its callback destroyed the manager.
        bool RunTaken(Requests& request, CommandResult& result, const VQ::DestroyedWhileCalling& watch);

        //! Whether the spawnable's data exists and is ready.
        static bool IsSpawnableReady(const Ticket& ticket);
        //! Whether the spawnable's load is over and failed: it never becomes ready, and nothing waits for it.
        static bool HasSpawnableFailed(const Ticket& ticket);
        //! A spawn of a spawnable that failed to load: nothing is spawned, the callbacks see an empty range.
        void SpawnNothing(Ticket& ticket, EntitySpawnTicket::Id ticketId, const EntityPreInsertionCallback& preInsertion,
            const EntitySpawnCallback& completion);
        //! The alias read lock for a spawn whose turn has come and whose spawnable and alias targets are ready; empty otherwise.
        static std::optional<Spawnable::EntityAliasConstVisitor> AliasesIfReady(const Ticket& ticket, VQ::u32 requestId);
        //! A clone of the template appended with its index; a failed clone is reported and adds nothing.
        static void AppendClone(Ticket& ticket, const VQ::Entity& entityTemplate, VQ::u32 index, VQ::SerializeContext& serializeContext);
        //! Clears the ticket id first, so the game does not route the entity back here as a despawn.
        static void DespawnFromGame(VQ::Entity* entity);
        //! Hands the entities from `start` on to the game between the two callbacks.
        void InsertIntoGame(Ticket& ticket, size_t start, EntitySpawnTicket::Id ticketId,
            const EntityPreInsertionCallback& preInsertion, const EntitySpawnCallback& completion);

        static void InitializeEntityIdMappings(
            const Spawnable::EntityList& entities, EntityIdMap& idMap, VQStd::unordered_set<VQ::EntityId>& previouslySpawned);
        static void RefreshEntityIdMapping(
            const VQ::EntityId& entityId, EntityIdMap& idMap, VQStd::unordered_set<VQ::EntityId>& previouslySpawned);
        static VQ::Entity* CloneSingleEntity(const VQ::Entity& entityTemplate, EntityIdMap& idMap, VQ::SerializeContext& serializeContext);
        static VQ::Entity* CloneSingleAliasedEntity(const VQ::Entity& entityTemplate, const Spawnable::EntityAlias& alias,
            EntityIdMap& idMap, VQStd::unordered_set<VQ::EntityId>& previouslySpawned, VQ::Entity* previousEntity,
            VQ::SerializeContext& serializeContext);
        static void AppendComponents(VQ::Entity& target, const VQ::Entity::ComponentArrayType& componentsToAdd, EntityIdMap& idMap,
            VQ::SerializeContext& serializeContext);
        //! Walks the aliases of one source index from `alias` on; returns the first alias past them.
        static Spawnable::EntityAliasList::const_iterator SpawnAliasedEntities(Ticket& ticket, const VQ::Entity& entityTemplate,
            VQ::u32 index, Spawnable::EntityAliasList::const_iterator alias, Spawnable::EntityAliasList::const_iterator aliasEnd,
            VQ::SerializeContext& serializeContext);

        //! Spawned entities destroyed by others (a reset of the game destroys all it owns) leave their ticket here.
        struct DestructionWatcher : public VQ::EntitySystemBus::Handler
        {
            explicit DestructionWatcher(SpawnableEntitiesManager& owner);
            ~DestructionWatcher() override;
            void OnEntityDestruction(const VQ::EntityId& id) override;
            SpawnableEntitiesManager& m_owner;
        };
        //! Drops the entries of entities destroyed since the last command of the ticket, keeping the indices in step.
        static void DropDestroyedEntities(Ticket& ticket);

        Queue m_highPriorityQueue;
        Queue m_regularPriorityQueue;
        VQ::SerializeContext* m_defaultSerializeContext = nullptr;
        VQ::u8 m_highPriorityThreshold = DefaultHighPriorityThreshold;
        VQStd::unordered_map<EntitySpawnTicket::Id, Ticket*> m_entitySpawnTicketMap;
        std::atomic<bool> m_processing{ false };
        //! Watched by a pass, whose callbacks may destroy the manager (a game shutting down from one).
        bool* m_destroyedWhileProcessing = nullptr;
        //! The requests a pass has taken from a queue and not yet run, which a destruction from a callback drops.
        std::deque<Requests>* m_inFlight = nullptr;
        //! The ticket whose command runs, and where its record goes when it is destroyed meanwhile (by the command
        //! itself, or by a destruction of the manager from the command's callback): the command still writes to it.
        Ticket* m_runningTicket = nullptr;
        Ticket** m_releasedRunningTicket = nullptr;
        //! While the running ticket's pre-insertion callback runs: where its clones start, which the game has not
        //! been given yet. Null otherwise.
        const size_t* m_clonesNotInGameFrom = nullptr;
        //! Commands run to their end (not put back to wait), counted by the passes.
        std::atomic<VQ::u64> m_commandsRun{ 0 };
        //! Tickets whose drop was asked for while a pass ran, dropped when it ends.
        std::mutex m_deferredDropsMutex;
        VQStd::vector<EntitySpawnTicket::Id> m_deferredDrops;
        std::atomic<VQ::s32> m_totalTickets{ 0 };
        std::atomic<VQ::s32> m_ticketsPendingRegistration{ 0 };
        //! Held while either count changes and is checked against the other; reads of one
        //! count alone need no lock.
        std::mutex m_ticketCountMutex;
        DestructionWatcher m_destructionWatcher{ *this };
    };

    constexpr SpawnableEntitiesManager::CommandQueuePriority operator|(
        SpawnableEntitiesManager::CommandQueuePriority lhs, SpawnableEntitiesManager::CommandQueuePriority rhs)
    {
        return static_cast<SpawnableEntitiesManager::CommandQueuePriority>(static_cast<VQ::u8>(lhs) | static_cast<VQ::u8>(rhs));
    }
} // namespace VqFramework
