/*
 * Turns requests on spawn tickets (spawn, despawn, reload, list, claim, barriers) into commands
 * that wait in a high or a regular priority queue until a ProcessQueue pass runs them. A request
 * on a ticket takes the next number from the ticket's record; registration and destruction compare
 * theirs with the record's current number and go to the queue's delayed list when it is not their
 * turn. Callers on different threads meet at the pending lists, each behind its own mutex, while
 * the delayed lists are worked on by the pass, which m_processing keeps to one at a time. Letting
 * go of a ticket's last reference queues its destruction behind its earlier requests. A callback
 * may destroy the manager itself, so the pass asks a DestroyedWhileCalling watch before it touches
 * a member again.
 */
#include <VqFramework/Spawnable/SpawnableEntitiesManager.h>

#include <VqFramework/Entity/GameEntityContextBus.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/PoolAllocator.h>
#include <VqCore/Settings/SettingsRegistry.h>

#include <algorithm>
#include <iterator>
#include <new>
#include <utility>

namespace VqFramework
{
    namespace
    {
        // Process-wide, so that an id names one ticket for the life of the process; 0 means none.
        std::atomic<EntitySpawnTicket::Id> s_nextTicketId{ 1 };

        // Passed both when a ticket's memory is allocated and when it is given back; the two calls
        // have to agree.
        constexpr size_t TicketAlignment = 16;
    } // namespace

    SpawnableEntitiesManager::SpawnableEntitiesManager()
    {
        // The fallback for spawn and reload requests whose optional arguments bring no serialize
        // context of their own.
        VQ::ComponentApplicationBus::BroadcastResult(m_defaultSerializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
        VQ_Assert(m_defaultSerializeContext, "Failed to retrieve serialization context during construction of the Spawnable Entities Manager.");

        if (VQ::SettingsRegistryInterface* settings = VQ::Interface<VQ::SettingsRegistryInterface>::Get())
        {
            // Read into a wide integer so that the value can be clamped before it is narrowed to
            // eight bits.
            VQ::u64 threshold = m_highPriorityThreshold;
            settings->Get(threshold, HighPriorityThresholdKey);
            // A setting of 300 is stored as 255. The cast alone would give 44 and push priorities
            // 45 and up into the regular queue.
            m_highPriorityThreshold = static_cast<VQ::u8>(std::min<VQ::u64>(threshold, 255));
        }
    }

    // May run inside a callback of a pass, with ProcessQueue still on the stack. Queued commands
    // are dropped without running, so their completion callbacks are not called; only queued
    // ticket destructions are carried out.
    SpawnableEntitiesManager::~SpawnableEntitiesManager()
    {
        // Comes first so that the pass frames further up the stack find out, once the callback
        // returns, that they must not touch the manager any more.
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileProcessing);
        if (m_inFlight)
        {
            // Destroyed from a callback of a pass: what the pass had taken out and not run yet is dropped with the rest.
            std::lock_guard lock(m_regularPriorityQueue.m_pendingRequestMutex);
            // The list is a local of the ProcessQueue call that is still on the stack. Its
            // commands join the regular queue, whatever queue they came from, because here they
            // are only searched for destructions and then dropped.
            std::move(m_inFlight->begin(), m_inFlight->end(), std::back_inserter(m_regularPriorityQueue.m_pendingRequest));
            m_inFlight->clear();
            m_inFlight = nullptr;
        }
        // Commands still queued are dropped, but a ticket whose destruction is queued has no holder left:
        // nothing else would ever free it, its spawnable and its entities, so it goes now. Dropped commands
        // may hold spawn tickets in their callbacks, and letting go of the last one queues its destruction:
        // drop them while both queues still exist, until nothing is left.
        for (bool dropped = true; dropped;)
        {
            dropped = false;
            for (Queue* queue : { &m_regularPriorityQueue, &m_highPriorityQueue })
            {
                // The lists are swapped into locals so that the commands are destroyed after the
                // mutex is released: a callback letting go of the last use of a ticket calls
                // DecrementTicketReference, which locks the regular queue's mutex and would
                // deadlock if it were still held.
                std::deque<Requests> pending;
                std::deque<Requests> delayed;
                {
                    std::lock_guard lock(queue->m_pendingRequestMutex);
                    pending.swap(queue->m_pendingRequest);
                }
                delayed.swap(queue->m_delayed);
                // A round that found anything asks for another, since dropping those commands may
                // have queued new destructions. The loop ends with the first round that finds both
                // queues empty.
                dropped = dropped || !pending.empty() || !delayed.empty();
                for (std::deque<Requests>* requests : { &delayed, &pending })
                {
                    for (Requests& request : *requests)
                    {
                        if (auto* destruction = std::get_if<DestroyTicketCommand>(&request))
                        {
                            DestroyTicket(destruction->m_ticket);
                        }
                    }
                }
            }
        }
        // Records of tickets still held are left to their holders: freeing them here would leave those dangling.
        VQ_Assert(m_totalTickets.load() == 0, "Shutting down the Spawnable Entities Manager while there are still active Spawnable Tickets.");
    }

    // Lower numbers are more urgent, and the threshold itself counts as high: with a threshold of
    // 64, priority 64 goes to the high queue and 65 to the regular one.
    SpawnableEntitiesManager::Queue& SpawnableEntitiesManager::QueueFor(SpawnablePriority priority)
    {
        return priority <= m_highPriorityThreshold ? m_highPriorityQueue : m_regularPriorityQueue;
    }

    // Common end of the calls that take a ticket. The command arrives with a request id of 0 as a
    // placeholder, which is replaced here by the ticket's next number.
    template<typename Command>
    void SpawnableEntitiesManager::QueueRequest(Ticket* ticket, SpawnablePriority priority, Command&& command)
    {
        Queue& queue = QueueFor(priority);
        // Taken before the number is drawn, so that one ticket's numbers go up along a queue.
        // DropCommandsWaitingForLoad also relies on it: while it holds both mutexes, no number can
        // have been drawn whose command is not yet queued.
        std::lock_guard lock(queue.m_pendingRequestMutex);
        // Both queues may take ids of one ticket at once, each under its own mutex.
        command.m_requestId = ticket->m_nextRequestId.fetch_add(1);
        queue.m_pendingRequest.emplace_back(std::forward<Command>(command));
    }

    // Only queues; nothing is spawned before a pass reaches the command. The checks are repeated
    // as branches after the asserts so that a bad ticket queues nothing even where an assert does
    // not stop the program.
    void SpawnableEntitiesManager::SpawnAllEntities(EntitySpawnTicket& ticket, SpawnAllEntitiesOptionalArgs optionalArgs)
    {
        VQ_Assert(ticket.IsValid(), "Ticket provided to SpawnAllEntities hasn't been initialized.");
        if (!ticket.IsValid())
        {
            return;
        }
        auto* payload = static_cast<Ticket*>(GetTicketPayload(ticket));
        if (!payload)
        {
            VQ_Assert(false, "Ticket provided to %s was made by another spawnable entities manager.", "SpawnAllEntities");
            return;
        }
        // Only the callbacks are moved out of optionalArgs, so its priority can still be read for
        // the queueing below.
        SpawnAllEntitiesCommand command{ std::move(optionalArgs.m_completionCallback), std::move(optionalArgs.m_preInsertionCallback),
            optionalArgs.m_serializeContext ? optionalArgs.m_serializeContext : m_defaultSerializeContext, payload, ticket.GetId(), 0 };
        QueueRequest(payload, optionalArgs.m_priority, std::move(command));
    }

    // The indices travel in the command as given. An empty list is queued as well and uses up a
    // request number like any other request.
    void SpawnableEntitiesManager::SpawnEntities(
        EntitySpawnTicket& ticket, VQStd::vector<VQ::u32> entityIndices, SpawnEntitiesOptionalArgs optionalArgs)
    {
        VQ_Assert(ticket.IsValid(), "Ticket provided to SpawnEntities hasn't been initialized.");
        if (!ticket.IsValid())
        {
            return;
        }
        auto* payload = static_cast<Ticket*>(GetTicketPayload(ticket));
        if (!payload)
        {
            VQ_Assert(false, "Ticket provided to %s was made by another spawnable entities manager.", "SpawnEntities");
            return;
        }
        SpawnEntitiesCommand command{ std::move(entityIndices), std::move(optionalArgs.m_completionCallback),
            std::move(optionalArgs.m_preInsertionCallback),
            optionalArgs.m_serializeContext ? optionalArgs.m_serializeContext : m_defaultSerializeContext, payload, ticket.GetId(), 0,
            optionalArgs.m_referencePreviouslySpawnedEntities };
        QueueRequest(payload, optionalArgs.m_priority, std::move(command));
    }

    // Takes its place behind the ticket's earlier requests: a spawn queued before it has the lower
    // number, even when the two go to different queues.
    void SpawnableEntitiesManager::DespawnAllEntities(EntitySpawnTicket& ticket, DespawnAllEntitiesOptionalArgs optionalArgs)
    {
        VQ_Assert(ticket.IsValid(), "Ticket provided to DespawnAllEntities hasn't been initialized.");
        if (!ticket.IsValid())
        {
            return;
        }
        auto* payload = static_cast<Ticket*>(GetTicketPayload(ticket));
        if (!payload)
        {
            VQ_Assert(false, "Ticket provided to %s was made by another spawnable entities manager.", "DespawnAllEntities");
            return;
        }
        QueueRequest(payload, optionalArgs.m_priority,
            DespawnAllEntitiesCommand{ std::move(optionalArgs.m_completionCallback), payload, ticket.GetId(), 0 });
    }

    // The entity id is not looked up here, because the spawn that creates the entity may itself
    // still be waiting in a queue.
    void SpawnableEntitiesManager::DespawnEntity(VQ::EntityId entityId, EntitySpawnTicket& ticket, DespawnEntityOptionalArgs optionalArgs)
    {
        VQ_Assert(ticket.IsValid(), "Ticket provided to DespawnEntity hasn't been initialized.");
        if (!ticket.IsValid())
        {
            return;
        }
        auto* payload = static_cast<Ticket*>(GetTicketPayload(ticket));
        if (!payload)
        {
            VQ_Assert(false, "Ticket provided to %s was made by another spawnable entities manager.", "DespawnEntity");
            return;
        }
        QueueRequest(payload, optionalArgs.m_priority,
            DespawnEntityCommand{ std::move(optionalArgs.m_completionCallback), payload, entityId, ticket.GetId(), 0 });
    }

    // Works from a bare id, so there is no record to take a request number from. The command
    // therefore has no fixed place among the ticket's own requests, and it bypasses QueueRequest.
    void SpawnableEntitiesManager::RetrieveTicket(
        EntitySpawnTicket::Id ticketId, RetrieveEntitySpawnTicketCallback callback, RetrieveTicketOptionalArgs optionalArgs)
    {
        VQ_Assert(ticketId != 0, "Ticket id provided to RetrieveEntitySpawnTicket is invalid.");
        // The callback is the only one the ticket is handed to: run without one, the retrieval would throw in the
        // middle of a pass.
        VQ_Assert(callback, "RetrieveTicket called on spawnable entities without a valid callback to use.");
        if (ticketId == 0 || !callback)
        {
            return;
        }
        Queue& queue = QueueFor(optionalArgs.m_priority);
        std::lock_guard lock(queue.m_pendingRequestMutex);
        queue.m_pendingRequest.emplace_back(RetrieveTicketCommand{ ticketId, std::move(callback) });
    }

    // The new asset is held by the command. This call leaves the ticket's record alone, so
    // GetSpawnableOnTicket does not change by the call itself.
    void SpawnableEntitiesManager::ReloadSpawnable(
        EntitySpawnTicket& ticket, VQ::Data::Asset<Spawnable> spawnable, ReloadSpawnableOptionalArgs optionalArgs)
    {
        VQ_Assert(ticket.IsValid(), "Ticket provided to ReloadSpawnable hasn't been initialized.");
        if (!ticket.IsValid())
        {
            return;
        }
        auto* payload = static_cast<Ticket*>(GetTicketPayload(ticket));
        if (!payload)
        {
            VQ_Assert(false, "Ticket provided to %s was made by another spawnable entities manager.", "ReloadSpawnable");
            return;
        }
        ReloadSpawnableCommand command{ std::move(spawnable), std::move(optionalArgs.m_completionCallback),
            optionalArgs.m_serializeContext ? optionalArgs.m_serializeContext : m_defaultSerializeContext, payload, ticket.GetId(), 0 };
        QueueRequest(payload, optionalArgs.m_priority, std::move(command));
    }

    // The changes are moved into the command, so the caller's list need not outlive the call.
    void SpawnableEntitiesManager::UpdateEntityAliasTypes(
        EntitySpawnTicket& ticket, VQStd::vector<EntityAliasTypeChange> updatedAliases, UpdateEntityAliasTypesOptionalArgs optionalArgs)
    {
        VQ_Assert(ticket.IsValid(), "Ticket provided to UpdateEntityAliasTypes hasn't been initialized.");
        if (!ticket.IsValid())
        {
            return;
        }
        auto* payload = static_cast<Ticket*>(GetTicketPayload(ticket));
        if (!payload)
        {
            VQ_Assert(false, "Ticket provided to %s was made by another spawnable entities manager.", "UpdateEntityAliasTypes");
            return;
        }
        QueueRequest(payload, optionalArgs.m_priority,
            UpdateEntityAliasTypesCommand{ std::move(updatedAliases), std::move(optionalArgs.m_completionCallback), payload, ticket.GetId(), 0 });
    }

    // Without a callback the listing would have no one to report to, so it is refused and uses up
    // no request number.
    void SpawnableEntitiesManager::ListEntities(EntitySpawnTicket& ticket, ListEntitiesCallback listCallback, ListEntitiesOptionalArgs optionalArgs)
    {
        VQ_Assert(listCallback, "ListEntities called on spawnable entities without a valid callback to use.");
        VQ_Assert(ticket.IsValid(), "Ticket provided to ListEntities hasn't been initialized.");
        if (!listCallback || !ticket.IsValid())
        {
            return;
        }
        auto* payload = static_cast<Ticket*>(GetTicketPayload(ticket));
        if (!payload)
        {
            VQ_Assert(false, "Ticket provided to %s was made by another spawnable entities manager.", "ListEntities");
            return;
        }
        QueueRequest(payload, optionalArgs.m_priority, ListEntitiesCommand{ std::move(listCallback), payload, ticket.GetId(), 0 });
    }

    void SpawnableEntitiesManager::ListIndicesAndEntities(
        EntitySpawnTicket& ticket, ListIndicesEntitiesCallback listCallback, ListEntitiesOptionalArgs optionalArgs)
    {
        VQ_Assert(listCallback, "ListIndicesAndEntities called on spawnable entities without a valid callback to use.");
        VQ_Assert(ticket.IsValid(), "Ticket provided to ListIndicesAndEntities hasn't been initialized.");
        if (!listCallback || !ticket.IsValid())
        {
            return;
        }
        auto* payload = static_cast<Ticket*>(GetTicketPayload(ticket));
        if (!payload)
        {
            VQ_Assert(false, "Ticket provided to %s was made by another spawnable entities manager.", "ListIndicesAndEntities");
            return;
        }
        QueueRequest(payload, optionalArgs.m_priority, ListIndicesEntitiesCommand{ std::move(listCallback), payload, ticket.GetId(), 0 });
    }

    // Numbered like the other requests, so entities from a spawn queued earlier on the same ticket
    // come before the claim in the ticket's order.
    void SpawnableEntitiesManager::ClaimEntities(EntitySpawnTicket& ticket, ClaimEntitiesCallback listCallback, ClaimEntitiesOptionalArgs optionalArgs)
    {
        VQ_Assert(listCallback, "ClaimEntities called on spawnable entities without a valid callback to use.");
        VQ_Assert(ticket.IsValid(), "Ticket provided to ClaimEntities hasn't been initialized.");
        if (!listCallback || !ticket.IsValid())
        {
            return;
        }
        auto* payload = static_cast<Ticket*>(GetTicketPayload(ticket));
        if (!payload)
        {
            VQ_Assert(false, "Ticket provided to %s was made by another spawnable entities manager.", "ClaimEntities");
            return;
        }
        QueueRequest(payload, optionalArgs.m_priority, ClaimEntitiesCommand{ std::move(listCallback), payload, ticket.GetId(), 0 });
    }

    void SpawnableEntitiesManager::Barrier(EntitySpawnTicket& ticket, BarrierCallback completionCallback, BarrierOptionalArgs optionalArgs)
    {
        // Without a callback the barrier still orders the ticket's requests.
        VQ_Assert(completionCallback, "Barrier on spawnable entities called without a valid callback to use.");
        VQ_Assert(ticket.IsValid(), "Ticket provided to Barrier hasn't been initialized.");
        if (!ticket.IsValid())
        {
            return;
        }
        auto* payload = static_cast<Ticket*>(GetTicketPayload(ticket));
        if (!payload)
        {
            VQ_Assert(false, "Ticket provided to %s was made by another spawnable entities manager.", "Barrier");
            return;
        }
        QueueRequest(payload, optionalArgs.m_priority, BarrierCommand{ std::move(completionCallback), payload, ticket.GetId(), 0 });
    }

    // Unlike Barrier, this refuses an empty callback and queues nothing. The option to check alias
    // spawnables is carried along in the command.
    void SpawnableEntitiesManager::LoadBarrier(EntitySpawnTicket& ticket, BarrierCallback completionCallback, LoadBarrierOptionalArgs optionalArgs)
    {
        VQ_Assert(completionCallback, "Load barrier on spawnable entities called without a valid callback to use.");
        VQ_Assert(ticket.IsValid(), "Ticket provided to LoadBarrier hasn't been initialized.");
        if (!completionCallback || !ticket.IsValid())
        {
            return;
        }
        auto* payload = static_cast<Ticket*>(GetTicketPayload(ticket));
        if (!payload)
        {
            VQ_Assert(false, "Ticket provided to %s was made by another spawnable entities manager.", "LoadBarrier");
            return;
        }
        QueueRequest(payload, optionalArgs.m_priority,
            LoadBarrierCommand{ std::move(completionCallback), payload, ticket.GetId(), 0, optionalArgs.m_checkAliasSpawnables });
    }

    // Returns the record as an opaque pointer, which the reference, id and spawnable functions
    // below cast back. The record is usable at once, but RetrieveTicket cannot find it before a
    // pass has run its registration.
    void* SpawnableEntitiesManager::CreateTicket(VQ::Data::Asset<Spawnable>&& spawnable)
    {
        // Raw memory with placement new, so the record has to be taken down by FreeTicket, which
        // undoes both steps, and not by delete.
        void* memory = VQ::AllocatorInstance<VQ::ThreadPoolAllocator>::Get().allocate(sizeof(Ticket), TicketAlignment);
        auto* ticket = new (memory) Ticket();
        ticket->m_spawnable = std::move(spawnable);
        ticket->m_ticketId = s_nextTicketId.fetch_add(1);

        {
            // The two counts change together under one lock: compared as two separate
            // atomic snapshots, tickets created, registered and destroyed by other threads
            // in between made a sound pair of counts look broken.
            std::lock_guard countLock(m_ticketCountMutex);
            const VQ::s32 total = m_totalTickets.fetch_add(1) + 1;
            const VQ::s32 pending = m_ticketsPendingRegistration.fetch_add(1) + 1;
            VQ_Assert(total >= pending,
                "There are less total entity spawn tickets than there are tickets pending registration in the SpawnableEntitiesManager.");
        }

        // Registration takes request id 0, so nothing else of the ticket can run before it.
        std::lock_guard lock(m_highPriorityQueue.m_pendingRequestMutex);
        // Goes to the high queue whatever the priority of later requests. For a ticket created and
        // let go at once, registration is 0 in the high queue and destruction is 1 in the regular
        // one: a pass over both runs them in that order, while a pass over the regular queue alone
        // delays the destruction.
        m_highPriorityQueue.m_pendingRequest.emplace_back(RegisterTicketCommand{ ticket, ticket->m_nextRequestId.fetch_add(1) });
        return ticket;
    }

    // Needs a caller that already holds a use of the ticket. Raising the count from zero would
    // revive a record whose destruction is queued, which is why RetrieveTicket's command checks
    // the count first.
    void SpawnableEntitiesManager::IncrementTicketReference(void* ticket)
    {
        static_cast<Ticket*>(ticket)->m_referenceCount.fetch_add(1);
    }

    void SpawnableEntitiesManager::DecrementTicketReference(void* ticket)
    {
        auto* record = static_cast<Ticket*>(ticket);
        // fetch_sub returns the count before the subtraction, so exactly one caller sees 1 and
        // queues the destruction, even when several threads let go at the same time.
        if (record->m_referenceCount.fetch_sub(1) == 1)
        {
            // The record is not freed here because earlier commands may still point at it.
            // Destruction takes the next number and so waits for those, including ones in the high
            // queue.
            std::lock_guard lock(m_regularPriorityQueue.m_pendingRequestMutex);
            m_regularPriorityQueue.m_pendingRequest.emplace_back(DestroyTicketCommand{ record, record->m_nextRequestId.fetch_add(1) });
        }
    }

    EntitySpawnTicket::Id SpawnableEntitiesManager::GetTicketId(void* ticket)
    {
        return static_cast<Ticket*>(ticket)->m_ticketId;
    }

    // The reference points into the record and is good only while the ticket is held.
    const VQ::Data::Asset<Spawnable>& SpawnableEntitiesManager::GetSpawnableOnTicket(void* ticket) const
    {
        return static_cast<const Ticket*>(ticket)->m_spawnable;
    }

    // Runs one pass over the chosen queues, then the drops that were put off during it. A call
    // made while a pass is under way runs nothing and reports NoCommandsLeft, which then says
    // nothing about what is still queued.
    SpawnableEntitiesManager::CommandQueueStatus SpawnableEntitiesManager::ProcessQueue(CommandQueuePriority priority)
    {
        // A second pass inside the first would run the command whose callback is running again and free it under that callback.
        if (m_processing.exchange(true))
        {
            return CommandQueueStatus::NoCommandsLeft;
        }
        // The pass ends (and lets go of the flag) before the drops it deferred run.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileProcessing);
        const CommandQueueStatus status = ProcessQueuesOfPass(priority, watch);
        if (watch.Destroyed())
        {
            return status;
        }
        // Drops asked for by the pass's callbacks: kept, those commands would wait for a load that may never end.
        VQStd::vector<EntitySpawnTicket::Id> drops;
        {
            // Swapped out under the lock and worked through without it, because
            // DropCommandsWaitingForLoad may lock this same mutex to put a drop off again.
            std::lock_guard lock(m_deferredDropsMutex);
            drops.swap(m_deferredDrops);
        }
        for (const EntitySpawnTicket::Id ticketId : drops)
        {
            // Takes m_processing itself, so it can do its work only because the pass has already
            // cleared the flag.
            DropCommandsWaitingForLoad(ticketId);
        }
        return status;
    }

    // Repeats passes while commands remain and the last pass executed at least one. A single pass
    // may not be enough: the high queue goes first, so a high command numbered 3 is delayed if
    // number 2 sits in the regular queue, and gets its turn one pass later.
    SpawnableEntitiesManager::CommandQueueStatus SpawnableEntitiesManager::ProcessQueueUntilSettled(CommandQueuePriority priority)
    {
        // A watch of its own, since the one inside ProcessQueue is gone by the time that call
        // returns and m_commandsRun must not be read from a destroyed manager.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileProcessing);
        for (;;)
        {
            const VQ::u64 before = m_commandsRun.load();
            const CommandQueueStatus status = ProcessQueue(priority);
            if (watch.Destroyed())
            {
                return status;
            }
            // An unchanged counter means that every command tried asked to wait, for a load for
            // instance. Going on would spin without progress.
            if (status == CommandQueueStatus::NoCommandsLeft || m_commandsRun.load() == before)
            {
                return status;
            }
        }
    }

    // Runs the high queue before the regular one and reports HasCommandsLeft if either still has
    // delayed commands. The caller must have set m_processing; it is cleared here on the way out.
    SpawnableEntitiesManager::CommandQueueStatus SpawnableEntitiesManager::ProcessQueuesOfPass(
        CommandQueuePriority priority, const VQ::DestroyedWhileCalling& watch)
    {
        // Clears the flag on every way out, exceptions included. If the manager is gone the flag
        // went with it, so the watch is asked before the write.
        struct EndOfPass
        {
            std::atomic<bool>& m_flag;
            const VQ::DestroyedWhileCalling& m_watch;
            ~EndOfPass()
            {
                if (!m_watch.Destroyed())
                {
                    m_flag.store(false);
                }
            }
        } endOfPass{ m_processing, watch };

        CommandQueueStatus status = CommandQueueStatus::NoCommandsLeft;
        const auto bits = static_cast<VQ::u8>(priority);
        if (bits & static_cast<VQ::u8>(CommandQueuePriority::High))
        {
            status = ProcessQueue(m_highPriorityQueue, watch);
            if (watch.Destroyed())
            {
                return status;
            }
        }
        if (bits & static_cast<VQ::u8>(CommandQueuePriority::Regular))
        {
            // Only ever raises the status: an empty regular queue must not hide commands delayed
            // in the high one.
            if (ProcessQueue(m_regularPriorityQueue, watch) == CommandQueueStatus::HasCommandsLeft)
            {
                status = CommandQueueStatus::HasCommandsLeft;
            }
        }
        return status;
    }

    // Discards the queued commands of a registered ticket whose spawnable is still loading; their
    // callbacks are not called. Returns true only if that was done now. False means the id is
    // unknown, the load has already ended either way, or a pass is running and the drop was put
    // off until it ends.
    bool SpawnableEntitiesManager::DropCommandsWaitingForLoad(EntitySpawnTicket::Id ticketId)
    {
        // The delayed commands belong to the pass; one under way may be running a command of this very ticket.
        if (m_processing.exchange(true))
        {
            std::lock_guard lock(m_deferredDropsMutex);
            m_deferredDrops.push_back(ticketId);
            return false;
        }
        // Holding the flag keeps a pass from starting while commands are taken out of the lists.
        struct EndOfDrop
        {
            std::atomic<bool>& m_flag;
            ~EndOfDrop() { m_flag.store(false); }
        } endOfDrop{ m_processing };

        const auto found = m_entitySpawnTicketMap.find(ticketId);
        // Only registration puts a ticket in the map, so its registration command has already run
        // and cannot be among those dropped. The count of pending registrations therefore needs no
        // correction.
        if (found == m_entitySpawnTicketMap.end() || IsSpawnableReady(*found->second) || HasSpawnableFailed(*found->second))
        {
            return false;
        }
        Ticket* ticket = found->second;
        const auto ofTicket = [ticket](const Requests& request)
        {
            return std::visit(
                [ticket](const auto& command)
                {
                    // Picks out, at compile time, the commands that point at a ticket record. A
                    // retrieval knows only an id and stays queued.
                    if constexpr (requires { command.m_ticket; })
                    {
                        return command.m_ticket == ticket;
                    }
                    return false;
                },
                request);
        };
        const auto moveOut = [&ofTicket](std::deque<Requests>& from, std::deque<Requests>& to)
        {
            // Stable, so that the commands of other tickets keep their order in the queue.
            const auto kept = std::stable_partition(from.begin(), from.end(), [&ofTicket](const Requests& request) { return !ofTicket(request); });
            std::move(kept, from.end(), std::back_inserter(to));
            from.erase(kept, from.end());
        };

        std::deque<Requests> dropped;
        {
            // Ids are taken under the queue's lock: with both held, every id handed out so far is in a queue, and the next
            // one is the first the ticket can still be asked for.
            std::scoped_lock lock(m_highPriorityQueue.m_pendingRequestMutex, m_regularPriorityQueue.m_pendingRequestMutex);
            // A ticket's commands may be spread over four lists, the delayed and the pending one
            // of each queue.
            for (Queue* queue : { &m_highPriorityQueue, &m_regularPriorityQueue })
            {
                moveOut(queue->m_delayed, dropped);
                moveOut(queue->m_pendingRequest, dropped);
            }
            // With current at 2 and commands 2, 3 and 4 dropped, the next number is 5. Leaving
            // current at 2 would make every later request wait for numbers that no longer exist.
            ticket->m_currentRequestId = ticket->m_nextRequestId.load();
        }
        // Has to be found out before the commands are cleared, as nothing else records that a
        // destruction was among them.
        const bool destructionQueued =
            std::any_of(dropped.begin(), dropped.end(), [](const Requests& request) { return std::holds_alternative<DestroyTicketCommand>(request); });
        // Outside the locks: the callbacks may hold the ticket, and letting go of its last use queues its destruction, which
        // takes the id made current above and so runs on the next pass.
        dropped.clear();
        if (destructionQueued)
        {
            // Its holders had let it go already: nothing else would free it.
            DestroyTicket(ticket);
        }
        return true;
    }

    // Removes the emptied entries from a ticket's entity list and then hands the command to its
    // ProcessRequest overload. A retrieval has no record to tidy and goes straight on.
    SpawnableEntitiesManager::CommandResult SpawnableEntitiesManager::Run(Requests& request)
    {
        return std::visit(
            [this](auto& command)
            {
                if constexpr (requires { command.m_ticket; })
                {
                    // Between two commands of a ticket, never while one walks its entities.
                    DropDestroyedEntities(*command.m_ticket);
                }
                return ProcessRequest(command);
            },
            request);
    }

    // Tries the delayed commands before the pending ones because they are older: once a delayed
    // command 3 has run, a pending 4 of the same ticket can follow in the same pass. A return
    // after RunTaken fails must not touch the queue or any other member, since they no longer
    // exist.
    SpawnableEntitiesManager::CommandQueueStatus SpawnableEntitiesManager::ProcessQueue(Queue& queue, const VQ::DestroyedWhileCalling& watch)
    {
        // Each request is taken out of its list before it runs: a callback that destroys the manager drops the
        // lists, and must not take the request whose callback it is along with them.

        // Each command delayed at the start is tried once; those still waiting keep their order at the back.
        for (size_t delayedCount = queue.m_delayed.size(); delayedCount > 0; --delayedCount)
        {
            Requests request = std::move(queue.m_delayed.front());
            queue.m_delayed.pop_front();
            CommandResult result;
            if (!RunTaken(request, result, watch))
            {
                return CommandQueueStatus::NoCommandsLeft;
            }
            if (result == CommandResult::Requeue)
            {
                // Goes to the back and is not tried again in this loop, whose count was fixed at
                // the start. With a, b and c delayed and only b executing, the list ends as a, c.
                queue.m_delayed.emplace_back(std::move(request));
            }
            else
            {
                ++m_commandsRun;
            }
        }

        // Requests queued while these run (by callbacks or other threads) are picked up by the next swap.
        std::deque<Requests> pending;
        // Lets the destructor reach this local list if a callback destroys the manager; otherwise
        // a ticket destruction waiting in it would be lost and its record never freed.
        m_inFlight = &pending;
        while (true)
        {
            {
                // Held for the swap only. Commands run without the lock, because their callbacks
                // may queue further requests on this same queue.
                std::lock_guard lock(queue.m_pendingRequestMutex);
                pending.swap(queue.m_pendingRequest);
            }
            if (pending.empty())
            {
                break;
            }
            while (!pending.empty())
            {
                Requests request = std::move(pending.front());
                pending.pop_front();
                CommandResult result;
                if (!RunTaken(request, result, watch))
                {
                    return CommandQueueStatus::NoCommandsLeft;
                }
                if (result == CommandResult::Requeue)
                {
                    // Not tried again before the next pass, even if a command later in this one
                    // clears what it waits for.
                    queue.m_delayed.emplace_back(std::move(request));
                }
                else
                {
                    // Counts executed commands and not requeued ones, which is how
                    // ProcessQueueUntilSettled recognises progress.
                    ++m_commandsRun;
                }
            }
        }
        // Must be cleared before the local list goes out of scope. On the early return above, the
        // destructor has already done so.
        m_inFlight = nullptr;
        return queue.m_delayed.empty() ? CommandQueueStatus::NoCommandsLeft : CommandQueueStatus::HasCommandsLeft;
    }

    // Calls back with a ticket that holds a use of its own, or with an empty one if the id names
    // nothing that can still be held.
    SpawnableEntitiesManager::CommandResult SpawnableEntitiesManager::ProcessRequest(RetrieveTicketCommand& request)
    {
        const auto found = m_entitySpawnTicketMap.find(request.m_ticketId);
        if (found != m_entitySpawnTicketMap.end())
        {
            Ticket* ticket = found->second;
            // A use is taken only while another still holds the ticket: a holder on another thread may give
            // the last one back between a look at the count and an increment, and queue the destruction.
            auto uses = ticket->m_referenceCount.load();
            // A failed exchange reloads uses. If it was 2 and another thread lets go, the next try
            // goes from 1 to 2; if the count has reached 0, the loop ends without taking a use.
            // After a success uses keeps the old count, at least 1, so the test below tells the
            // two outcomes apart.
            while (uses >= 1 && !ticket->m_referenceCount.compare_exchange_weak(uses, uses + 1))
            {
            }
            if (uses >= 1)
            {
                request.m_callback(InternalToExternalTicket(ticket, this));
            }
            else
            {
                // Its destruction is already queued.
                request.m_callback(EntitySpawnTicket());
            }
            return CommandResult::Executed;
        }
        // The id may belong to a ticket that was created but not registered yet, so the answer
        // waits. The count covers all tickets, so an id that never existed is also held back while
        // any registration is pending.
        if (m_ticketsPendingRegistration.load() > 0)
        {
            return CommandResult::Requeue;
        }
        request.m_callback(EntitySpawnTicket());
        return CommandResult::Executed;
    }

    // Makes the ticket findable by id and moves its current number from 0 to 1, which gives the
    // first real request its turn.
    SpawnableEntitiesManager::CommandResult SpawnableEntitiesManager::ProcessRequest(RegisterTicketCommand& request)
    {
        Ticket& ticket = *request.m_ticket;
        if (request.m_requestId != ticket.m_currentRequestId)
        {
            return CommandResult::Requeue;
        }
        // The map holds a plain pointer and does not own the record, so DestroyTicket has to take
        // the entry out before the record is freed.
        m_entitySpawnTicketMap.insert_or_assign(ticket.m_ticketId, &ticket);
        ticket.m_currentRequestId++;
        {
            std::lock_guard countLock(m_ticketCountMutex);
            VQ_Assert(m_ticketsPendingRegistration.load() >= 1,
                "Attempting to decrement the number of entity spawn tickets pending registration while there are no registrations pending in the "
                "SpawnableEntitiesManager.");
            m_ticketsPendingRegistration.fetch_sub(1);
        }
        return CommandResult::Executed;
    }

    // Waits until each earlier request of the ticket has had its turn. The current number is not
    // advanced afterwards, because the record goes away with the command.
    SpawnableEntitiesManager::CommandResult SpawnableEntitiesManager::ProcessRequest(DestroyTicketCommand& request)
    {
        Ticket* ticket = request.m_ticket;
        if (request.m_requestId != ticket->m_currentRequestId)
        {
            return CommandResult::Requeue;
        }
        DestroyTicket(ticket);
        return CommandResult::Executed;
    }

    // Despawns the ticket's entities, forgets its id and frees the record. Reached from the
    // destruction command, from a drop that found a destruction queued, and from the manager's
    // destructor, which may itself run inside a command of this very ticket.
    void SpawnableEntitiesManager::DestroyTicket(Ticket* ticket)
    {
        if (ticket == m_runningTicket && m_clonesNotInGameFrom)
        {
            // Ended from the pre-insertion callback of its spawn: the game never had these, so no despawn reaches them.
            VQStd::vector<VQ::Entity*>& entities = ticket->m_spawnedEntities;
            // From this index on, entities were created but not yet given to the game. With five
            // entities and an index of 2, entries 2 to 4 are deleted here, and entries 0 and 1 are
            // despawned through the game below.
            for (size_t i = *m_clonesNotInGameFrom; i < entities.size(); ++i)
            {
                // The entry is emptied before the entity is deleted, so the list never holds a
                // pointer to a deleted entity.
                delete std::exchange(entities[i], nullptr);
            }
        }
        DropDestroyedEntities(*ticket);
        // The entry is read afresh at each step. OnEntityDestruction may empty later entries
        // during this loop but never resizes the list, so the iteration stays valid.
        for (VQ::Entity* entity : ticket->m_spawnedEntities)
        {
            // The game may take a later entity of the ticket down with an earlier one: its entry is empty by now.
            if (entity)
            {
                DespawnFromGame(entity);
            }
        }
        // Stays after the loop: OnEntityDestruction finds the list through this map, and without
        // the entry it could not empty the slots of entities that go down along with others.
        m_entitySpawnTicketMap.erase(ticket->m_ticketId);
        // Also the normal path of a destruction command, whose own ticket is the running one.
        // RunTaken frees the record after the command has returned.
        if (ticket == m_runningTicket && m_releasedRunningTicket)
        {
            *m_releasedRunningTicket = ticket; // freed once its command is done with it
        }
        else
        {
            FreeTicket(ticket);
        }

        std::lock_guard countLock(m_ticketCountMutex);
        VQ_Assert(m_totalTickets.load() >= 1,
            "Attempting to decrement the total number of entity spawn tickets while are zero tickets in the SpawnableEntitiesManager.");
        m_totalTickets.fetch_sub(1);
    }

    // Ends the record's lifetime, letting go of its spawnable asset, and then returns the memory.
    // It uses no state of the manager, as RunTaken also calls it after the manager has been
    // destroyed.
    void SpawnableEntitiesManager::FreeTicket(Ticket* ticket)
    {
        ticket->~Ticket();
        VQ::AllocatorInstance<VQ::ThreadPoolAllocator>::Get().deallocate(ticket, sizeof(Ticket), TicketAlignment);
    }

    // Runs one command already taken off its list and returns false if the manager was destroyed
    // meanwhile; the caller then has to return without touching a member, and result carries no
    // meaning.
    bool SpawnableEntitiesManager::RunTaken(Requests& request, CommandResult& result, const VQ::DestroyedWhileCalling& watch)
    {
        // Lives on the stack and not in the manager, so DestroyTicket can hand the record over
        // even when the manager's destructor makes the call, and it can still be read afterwards.
        Ticket* released = nullptr;
        m_runningTicket = std::visit(
            [](auto& command) -> Ticket*
            {
                if constexpr (requires { command.m_ticket; })
                {
                    return command.m_ticket;
                }
                return nullptr;
            },
            request);
        m_releasedRunningTicket = &released;
        result = Run(request);
        const bool destroyed = watch.Destroyed();
        if (!destroyed)
        {
            // Cleared before the next command, because m_releasedRunningTicket points at a local
            // of this call. Left set, a later DestroyTicket could write through a dead pointer.
            m_runningTicket = nullptr;
            m_releasedRunningTicket = nullptr;
        }
        if (released)
        {
            FreeTicket(released);
        }
        return !destroyed;
    }

    bool SpawnableEntitiesManager::IsSpawnableReady(const Ticket& ticket)
    {
        return ticket.m_spawnable.IsReady();
    }

    // Together with IsSpawnableReady this tells a load still under way from one that has ended:
    // the spawnable is still loading when both return false.
    bool SpawnableEntitiesManager::HasSpawnableFailed(const Ticket& ticket)
    {
        return ticket.m_spawnable.IsError();
    }

    // Listens for entity destruction for as long as it exists. It keeps a reference to the
    // manager, so it must not outlive it.
    SpawnableEntitiesManager::DestructionWatcher::DestructionWatcher(SpawnableEntitiesManager& owner)
        : m_owner(owner)
    {
        VQ::EntitySystemBus::Handler::BusConnect();
    }

    SpawnableEntitiesManager::DestructionWatcher::~DestructionWatcher() { VQ::EntitySystemBus::Handler::BusDisconnect(); }

    // Goes from the entity to its ticket by the ticket id the entity carries, and empties the
    // matching entries in that ticket's list.
    void SpawnableEntitiesManager::DestructionWatcher::OnEntityDestruction(const VQ::EntityId& id)
    {
        // Entities the manager despawns have lost their ticket id before they go; one that still carries it is being
        // destroyed behind its ticket. Its entry becomes null, so that a command walking the list is not disturbed.
        VQ::Entity* entity = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, id);
        if (!entity || entity->GetEntitySpawnTicketId() == 0)
        {
            return;
        }
        const auto found = m_owner.m_entitySpawnTicketMap.find(entity->GetEntitySpawnTicketId());
        if (found == m_owner.m_entitySpawnTicketMap.end())
        {
            return;
        }
        // Leaves the index list as it is and the length unchanged. The two lists are brought back
        // in step by DropDestroyedEntities before the ticket's next command.
        for (VQ::Entity*& held : found->second->m_spawnedEntities)
        {
            if (held == entity)
            {
                held = nullptr;
            }
        }
    }

    // Closes the gaps in place and keeps the order, moving each index along with its entity.
    // Entities A, null, C with indices 4, 7, 9 become A, C with 4, 9. Without gaps nothing
    // changes.
    void SpawnableEntitiesManager::DropDestroyedEntities(Ticket& ticket)
    {
        VQStd::vector<VQ::Entity*>& entities = ticket.m_spawnedEntities;
        VQStd::vector<VQ::u32>& indices = ticket.m_spawnedEntityIndices;
        size_t kept = 0;
        for (size_t i = 0; i < entities.size(); ++i)
        {
            if (entities[i])
            {
                // The index list may be shorter than the entity list, in which case there is no
                // index to move for this entity.
                if (i < indices.size() && kept < indices.size())
                {
                    indices[kept] = indices[i];
                }
                entities[kept++] = entities[i];
            }
        }
        const size_t dropped = entities.size() - kept;
        entities.resize(kept);
        // The size comparison keeps the unsigned subtraction from wrapping round when there are
        // fewer indices than dropped entities.
        if (dropped > 0 && indices.size() >= dropped)
        {
            indices.resize(indices.size() - dropped);
        }
    }

    void SpawnableEntitiesManager::DespawnFromGame(VQ::Entity* entity)
    {
        // Cleared before the game destroys the entity, so that OnEntityDestruction ignores it. The
        // entry in the ticket's list is thus not emptied by the watcher, and the caller has to
        // deal with it.
        entity->SetEntitySpawnTicketId(0);
        GameEntityContextRequestBus::Broadcast(&GameEntityContextRequests::DestroyGameEntity, entity->GetId());
    }
} // namespace VqFramework
