// The commands of the spawnable entities manager that take entities away,
// hand them out, change alias types or only mark a point in a ticket's order.

#include <VqFramework/Spawnable/SpawnableEntitiesManager.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VqFramework
{
    // Empties the ticket but keeps it usable: the spawnable stays on it, and later spawn commands
    // add to the cleared lists. It does not wait for the spawnable to load, since only entities
    // already spawned matter.
    SpawnableEntitiesManager::CommandResult SpawnableEntitiesManager::ProcessRequest(DespawnAllEntitiesCommand& request)
    {
        Ticket& ticket = *request.m_ticket;
        // Request ids enforce the order across both queues. If the ticket is at 3, a command with
        // id 5 is requeued until 3 and 4 have run, even when its own queue is processed first.
        if (request.m_requestId != ticket.m_currentRequestId)
        {
            return CommandResult::Requeue;
        }
        for (VQ::Entity* entity : ticket.m_spawnedEntities)
        {
            if (entity)
            {
                DespawnFromGame(entity);
            }
        }
        // Both lists are emptied together, and before the callback, so no pointer to a despawned
        // entity remains on the ticket while foreign code runs.
        ticket.m_spawnedEntities.clear();
        ticket.m_spawnedEntityIndices.clear();
        if (request.m_completionCallback)
        {
            request.m_completionCallback(request.m_ticketId);
        }
        // Passing the turn comes last, so anything the callback queues on this ticket runs after
        // this command. The callback may even have destroyed the manager; the running ticket's
        // record is kept for this write, but no member of the manager may be touched here.
        ticket.m_currentRequestId++;
        return CommandResult::Executed;
    }

    // An id the ticket does not hold, for example of an entity already claimed or destroyed, is no
    // error: nothing is removed, yet the callback runs and the turn passes, otherwise the ticket's
    // later commands would wait forever.
    SpawnableEntitiesManager::CommandResult SpawnableEntitiesManager::ProcessRequest(DespawnEntityCommand& request)
    {
        Ticket& ticket = *request.m_ticket;
        if (request.m_requestId != ticket.m_currentRequestId)
        {
            return CommandResult::Requeue;
        }
        VQStd::vector<VQ::Entity*>& entities = ticket.m_spawnedEntities;
        for (size_t i = 0; i < entities.size(); ++i)
        {
            if (entities[i] && entities[i]->GetId() == request.m_entityId)
            {
                DespawnFromGame(entities[i]);
                // The order of the rest is not kept: the last entity takes the freed place.
                entities[i] = entities.back();
                entities.pop_back();
                // The index list gets the same swap, so position i keeps describing one entity in
                // both. Despawning B from A, B, C, D with indices 0, 1, 2, 3 leaves A, D, C with
                // 0, 3, 2. When the match is last, it is copied onto itself and popped.
                VQStd::vector<VQ::u32>& indices = ticket.m_spawnedEntityIndices;
                if (i < indices.size())
                {
                    indices[i] = indices.back();
                    indices.pop_back();
                }
                break;
            }
        }
        if (request.m_completionCallback)
        {
            request.m_completionCallback(request.m_ticketId);
        }
        ticket.m_currentRequestId++;
        return CommandResult::Executed;
    }

    SpawnableEntitiesManager::CommandResult SpawnableEntitiesManager::ProcessRequest(UpdateEntityAliasTypesCommand& request)
    {
        Ticket& ticket = *request.m_ticket;
        // Aliases can be changed only once the load is over. A failed load also passes this test,
        // because requeueing it would block the ticket for good.
        if (request.m_requestId != ticket.m_currentRequestId || (!IsSpawnableReady(ticket) && !HasSpawnableFailed(ticket)))
        {
            return CommandResult::Requeue;
        }
        if (HasSpawnableFailed(ticket))
        {
            // The aliases of a load that failed are not touched.
            if (request.m_completionCallback)
            {
                request.m_completionCallback(request.m_ticketId);
            }
            ticket.m_currentRequestId++;
            return CommandResult::Executed;
        }
        Spawnable::EntityAliasVisitor aliases = ticket.m_spawnable.Get()->TryGetAliases();
        // The aliases are locked elsewhere. Nothing has been changed and the turn is not passed,
        // so the retry starts over with the full list of changes.
        if (!aliases.IsValid())
        {
            return CommandResult::Requeue;
        }
        for (const EntityAliasTypeChange& change : request.m_entityAliases)
        {
            aliases.UpdateAliasType(change.m_aliasIndex, change.m_newAliasType);
        }
        // Runs once after the whole batch, so every alias index in the request is applied before
        // the list is optimized.
        aliases.Optimize();
        if (request.m_completionCallback)
        {
            request.m_completionCallback(request.m_ticketId);
        }
        ticket.m_currentRequestId++;
        return CommandResult::Executed;
    }

    SpawnableEntitiesManager::CommandResult SpawnableEntitiesManager::ProcessRequest(ListEntitiesCommand& request)
    {
        Ticket& ticket = *request.m_ticket;
        if (request.m_requestId != ticket.m_currentRequestId)
        {
            return CommandResult::Requeue;
        }
        // The view points straight into the ticket's own list rather than at a copy, so it must
        // not be kept after the callback: later commands change that storage. A ticket without
        // entities gives an empty view.
        request.m_listCallback(
            request.m_ticketId, SpawnableConstEntityContainerView(ticket.m_spawnedEntities.data(), ticket.m_spawnedEntities.size()));
        ticket.m_currentRequestId++;
        return CommandResult::Executed;
    }

    SpawnableEntitiesManager::CommandResult SpawnableEntitiesManager::ProcessRequest(ListIndicesEntitiesCommand& request)
    {
        Ticket& ticket = *request.m_ticket;
        if (request.m_requestId != ticket.m_currentRequestId)
        {
            return CommandResult::Requeue;
        }
        VQ_Assert(ticket.m_spawnedEntities.size() == ticket.m_spawnedEntityIndices.size(),
            "Entities and indices on spawnable ticket have gone out of sync.");
        // Pairs only as far as both lists reach, so an out-of-step list is never read past its end.
        const size_t count = std::min(ticket.m_spawnedEntities.size(), ticket.m_spawnedEntityIndices.size());
        // With 5 entities and 4 indices the callback sees 4 pairs.
        request.m_listCallback(request.m_ticketId,
            SpawnableConstIndexEntityContainerView(ticket.m_spawnedEntities.data(), ticket.m_spawnedEntityIndices.data(), count));
        ticket.m_currentRequestId++;
        return CommandResult::Executed;
    }

    SpawnableEntitiesManager::CommandResult SpawnableEntitiesManager::ProcessRequest(ClaimEntitiesCommand& request)
    {
        Ticket& ticket = *request.m_ticket;
        if (request.m_requestId != ticket.m_currentRequestId)
        {
            return CommandResult::Requeue;
        }
        // The callback must run before the lists are cleared, because its view reads their
        // storage. Afterwards a despawn on this ticket no longer finds these entities.
        request.m_listCallback(request.m_ticketId, SpawnableEntityContainerView(ticket.m_spawnedEntities.data(), ticket.m_spawnedEntities.size()));
        // The entities stay in the game; the ticket only stops answering for them.
        ticket.m_spawnedEntities.clear();
        ticket.m_spawnedEntityIndices.clear();
        ticket.m_currentRequestId++;
        return CommandResult::Executed;
    }

    // Reaching its turn is the only condition, so the callback tells that all earlier commands of
    // the ticket have run, not that the spawnable is loaded.
    SpawnableEntitiesManager::CommandResult SpawnableEntitiesManager::ProcessRequest(BarrierCommand& request)
    {
        Ticket& ticket = *request.m_ticket;
        if (request.m_requestId != ticket.m_currentRequestId)
        {
            return CommandResult::Requeue;
        }
        if (request.m_callback)
        {
            request.m_callback(request.m_ticketId);
        }
        ticket.m_currentRequestId++;
        return CommandResult::Executed;
    }

    SpawnableEntitiesManager::CommandResult SpawnableEntitiesManager::ProcessRequest(LoadBarrierCommand& request)
    {
        Ticket& ticket = *request.m_ticket;
        // A load that failed is over as well.
        if (request.m_requestId != ticket.m_currentRequestId || (!IsSpawnableReady(ticket) && !HasSpawnableFailed(ticket)))
        {
            return CommandResult::Requeue;
        }
        // Skipped after a failed load, where there may be no spawnable data to ask for aliases.
        // The visitor lives only in this block, so it is released before the callback runs.
        if (request.m_checkAliasSpawnables && !HasSpawnableFailed(ticket))
        {
            Spawnable::EntityAliasConstVisitor aliases = ticket.m_spawnable.Get()->TryGetAliasesConst();
            if (!aliases.IsValid() || !aliases.AreAllSpawnablesReady())
            {
                return CommandResult::Requeue;
            }
        }
        request.m_callback(request.m_ticketId);
        ticket.m_currentRequestId++;
        return CommandResult::Executed;
    }
} // namespace VqFramework
