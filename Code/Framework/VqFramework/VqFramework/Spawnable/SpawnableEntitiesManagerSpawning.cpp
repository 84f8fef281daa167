// The spawn and reload commands of the spawnable entities manager, with the
// cloning helpers they share. A ticket's id map sends every template id to the
// id of its most recent copy, so references between the entities of one spawn
// land on the copies made in that spawn.

#include <VqFramework/Spawnable/SpawnableEntitiesManager.h>

#include <VqFramework/Entity/GameEntityContextBus.h>

#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/ClassData.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace VqFramework
{
    namespace
    {
        using Remapper = VQ::IdUtils::Remapper<VQ::EntityId>;

        // Sizes a container for count entries before it is filled. The division is done in
        // floating point and rounded up, so 10 entries at a maximum load factor of 0.75 ask for
        // 14, not 13.
        template<typename Container>
        void ReserveFor(Container& container, size_t count)
        {
            container.reserve(static_cast<size_t>(std::ceil(static_cast<float>(count) / container.max_load_factor())));
        }
    } // namespace

    // Starts a fresh round of ids. Each non-null template is mapped to a newly made id, and the
    // set of templates already copied is emptied. Entries left from earlier spawns are dropped, so
    // references made afterwards can't reach older copies.
    void SpawnableEntitiesManager::InitializeEntityIdMappings(
        const Spawnable::EntityList& entities, EntityIdMap& idMap, VQStd::unordered_set<VQ::EntityId>& previouslySpawned)
    {
        // Swapping with empty containers also gives back their buckets.
        EntityIdMap().swap(idMap);
        VQStd::unordered_set<VQ::EntityId>().swap(previouslySpawned);
        ReserveFor(idMap, entities.size());
        ReserveFor(previouslySpawned, entities.size());
        // Every template gets its id up front, so a clone can refer to a template cloned after it.
        for (const auto& entity : entities)
        {
            if (entity)
            {
                // With try_emplace, the first entry wins if two templates carry the same id.
                idMap.try_emplace(entity->GetId(), VQ::Entity::MakeId());
            }
        }
    }

    // Call this once before each copy is made. The first copy of an entity uses the id already in
    // the map, and only a repeat gets a new one. For the indices 3, 3 the first call just records
    // the template, and the second replaces its mapped id. From then on, references to that
    // template resolve to the second copy, while the first keeps the id it was given.
    void SpawnableEntitiesManager::RefreshEntityIdMapping(
        const VQ::EntityId& entityId, EntityIdMap& idMap, VQStd::unordered_set<VQ::EntityId>& previouslySpawned)
    {
        if (previouslySpawned.contains(entityId))
        {
            idMap.insert_or_assign(entityId, VQ::Entity::MakeId());
        }
        else
        {
            previouslySpawned.insert(entityId);
        }
    }

    // Copies the template, then passes the copy through the shared id map, so its own id and the
    // references it holds are replaced by those of the current spawn. The template is const and
    // stays as it was. Returns null if the copy can't be made, which the callers must check.
    VQ::Entity* SpawnableEntitiesManager::CloneSingleEntity(
        const VQ::Entity& entityTemplate, EntityIdMap& idMap, VQ::SerializeContext& serializeContext)
    {
        auto* clone = static_cast<VQ::Entity*>(serializeContext.CloneObject(&entityTemplate, VQ::Entity::RTTI_Type()));
        if (clone)
        {
            Remapper::GenerateNewIdsAndFixRefs(clone, idMap, &serializeContext);
        }
        return clone;
    }

    // Adds copies of the given components to an entity that has already been cloned. A component
    // that can't be copied or added is reported and skipped, and the rest are still tried.
    void SpawnableEntitiesManager::AppendComponents(VQ::Entity& target, const VQ::Entity::ComponentArrayType& componentsToAdd,
        EntityIdMap& idMap, VQ::SerializeContext& serializeContext)
    {
        for (const VQ::Component* component : componentsToAdd)
        {
            VQ::Component* clone = component ? VQ::EntityUtils::CloneComponent(*component, serializeContext) : nullptr;
            if (!clone)
            {
                VQ_Assert(false, "Unable to clone component for entity '%s' (%zu).", target.GetName().c_str(),
                    static_cast<size_t>(static_cast<VQ::u64>(target.GetId())));
                continue;
            }
            // The pointer is to the base class, so the runtime type is passed along for the
            // remapper to walk the fields of the actual component. The same id map is used as for
            // entities, so merged components refer to the copies of this spawn.
            Remapper::GenerateNewIdsAndFixRefs(clone, clone->RTTI_GetType(), idMap, &serializeContext);
            if (!target.AddComponent(clone))
            {
                VQ_Assert(false, "Unable to add cloned component to entity '%s' (%zu).", target.GetName().c_str(),
                    static_cast<size_t>(static_cast<VQ::u64>(target.GetId())));
                // The entity did not take the component, so the copy still belongs to this
                // function.
                delete clone;
            }
        }
    }

    // Carries out one alias and returns the entity it adds, or null if it adds none. A null result
    // is not always an error: Disable suppresses the entity, and Merge changes previousEntity
    // instead of making a new one. The caller has already refreshed the id of entityTemplate; the
    // id of an entity from the target spawnable is refreshed here.
    VQ::Entity* SpawnableEntitiesManager::CloneSingleAliasedEntity(const VQ::Entity& entityTemplate, const Spawnable::EntityAlias& alias,
        EntityIdMap& idMap, VQStd::unordered_set<VQ::EntityId>& previouslySpawned, VQ::Entity* previousEntity,
        VQ::SerializeContext& serializeContext)
    {
        // The entity an alias points at, or null when its spawnable has no data or no such entity.
        auto target = [&alias]() -> const VQ::Entity*
        {
            const Spawnable* spawnable = alias.m_spawnable.Get();
            if (!spawnable)
            {
                VQ_Assert(false, "Asset %s (%s) is not loaded", alias.m_spawnable.GetHint().c_str(), alias.m_spawnable.GetId().ToString().c_str());
                return nullptr;
            }
            const Spawnable::EntityList& entities = spawnable->GetEntities();
            // The index is checked against the data as it is now, so an alias past the end, such
            // as index 5 in a list of 5, yields null. An entry within range may be null as well.
            return alias.m_targetIndex < entities.size() ? entities[alias.m_targetIndex].get() : nullptr;
        };
        auto cloneOrReport = [&](const VQ::Entity* source) -> VQ::Entity*
        {
            if (!source)
            {
                return nullptr;
            }
            VQ::Entity* clone = CloneSingleEntity(*source, idMap, serializeContext);
            VQ_Assert(clone, "Failed to clone spawnable entity.");
            return clone;
        };

        switch (alias.m_aliasType)
        {
        case Spawnable::EntityAliasType::Keep:
            return cloneOrReport(&entityTemplate);
        case Spawnable::EntityAliasType::Disable:
            return nullptr;
        case Spawnable::EntityAliasType::Replace:
        case Spawnable::EntityAliasType::Additional:
            if (const VQ::Entity* source = target())
            {
                // Several aliases may bring in the same target entity: each copy needs an id of its own.
                RefreshEntityIdMapping(source->GetId(), idMap, previouslySpawned);
                return cloneOrReport(source);
            }
            return nullptr;
        case Spawnable::EntityAliasType::Merge:
            // There is nothing to merge into if no earlier alias of the same source produced an
            // entity, for example when Disable comes first.
            if (!previousEntity)
            {
                VQ_Assert(false, "Merging components but there's no entity to add to yet.");
                return nullptr;
            }
            if (const VQ::Entity* source = target())
            {
                // The entity is still outside the game at this point, since InsertIntoGame runs
                // after all cloning. The components are therefore in place before it is handed
                // over.
                AppendComponents(*previousEntity, source->GetComponents(), idMap, serializeContext);
            }
            return nullptr;
        default:
            VQ_Assert(false, "Unsupported spawnable entity alias type: %i", static_cast<int>(alias.m_aliasType));
            return nullptr;
        }
    }

    // Runs the consecutive aliases that share one source index and returns the first alias past
    // them, which lets a caller walk the list in a single pass. The given alias must be the first
    // of its run, and the list must be grouped by source index.
    Spawnable::EntityAliasList::const_iterator SpawnableEntitiesManager::SpawnAliasedEntities(Ticket& ticket, const VQ::Entity& entityTemplate,
        VQ::u32 index, Spawnable::EntityAliasList::const_iterator alias, Spawnable::EntityAliasList::const_iterator aliasEnd,
        VQ::SerializeContext& serializeContext)
    {
        VQ::Entity* previous = nullptr;
        for (; alias != aliasEnd && alias->m_sourceIndex == index; ++alias)
        {
            if (VQ::Entity* clone = CloneSingleAliasedEntity(
                    entityTemplate, *alias, ticket.m_entityIdReferenceMap, ticket.m_previouslySpawned, previous, serializeContext))
            {
                ticket.m_spawnedEntities.push_back(clone);
                // The source index is stored, not the alias target index, to keep both lists the
                // same length. A Keep followed by an Additional for source 4 stores 4 twice.
                ticket.m_spawnedEntityIndices.push_back(index);
                // Only a real clone moves this on, so several Merge aliases in a row all add to
                // the same entity.
                previous = clone;
            }
        }
        return alias;
    }

    // Returns the alias list under its read lock, or nothing if the command has to wait. Comparing
    // request ids makes the commands of one ticket run in the order of their numbers: with the
    // current id at 2, request 3 waits until request 2 has advanced it.
    std::optional<Spawnable::EntityAliasConstVisitor> SpawnableEntitiesManager::AliasesIfReady(const Ticket& ticket, VQ::u32 requestId)
    {
        if (requestId != ticket.m_currentRequestId || !IsSpawnableReady(ticket))
        {
            return std::nullopt;
        }
        Spawnable::EntityAliasConstVisitor aliases = ticket.m_spawnable.Get()->TryGetAliasesConst();
        if (!aliases.IsValid() || !aliases.AreAllSpawnablesReady())
        {
            // The local visitor is destroyed on this path and gives up any lock it holds, so a
            // waiting command does not block changes to the aliases.
            return std::nullopt;
        }
        return aliases;
    }

    // Clones a template that has no alias and records the copy along with its index. Both lists
    // grow together or not at all, so position i in one always describes position i in the other.
    void SpawnableEntitiesManager::AppendClone(Ticket& ticket, const VQ::Entity& entityTemplate, VQ::u32 index, VQ::SerializeContext& serializeContext)
    {
        if (VQ::Entity* clone = CloneSingleEntity(entityTemplate, ticket.m_entityIdReferenceMap, serializeContext))
        {
            ticket.m_spawnedEntities.push_back(clone);
            ticket.m_spawnedEntityIndices.push_back(index);
        }
        else
        {
            VQ_Assert(false, "Failed to clone spawnable entity.");
        }
    }

    // Hands the clones from position start onward to the game. The order is fixed: the
    // pre-insertion callback sees them before they are added, and the completion callback runs
    // once all have been added. Both get a view straight into the ticket's list, so cloning must
    // be finished before this is called. If start equals the size of the list, the views are empty
    // but the callbacks still run.
    void SpawnableEntitiesManager::InsertIntoGame(Ticket& ticket, size_t start, EntitySpawnTicket::Id ticketId,
        const EntityPreInsertionCallback& preInsertion, const EntitySpawnCallback& completion)
    {
        VQ::Entity** begin = ticket.m_spawnedEntities.data() + start;
        VQ::Entity** end = ticket.m_spawnedEntities.data() + ticket.m_spawnedEntities.size();
        if (preInsertion)
        {
            // The callback may end the manager, and with it this ticket when its holders have let it go. Its clones
            // are not in the game yet, so the ticket's end deletes them and none of them is handed over after it.
            Ticket** released = m_releasedRunningTicket;
            // Points at the local parameter, so it is valid only during this call. It marks where
            // the clones begin that the game does not hold yet.
            m_clonesNotInGameFrom = &start;
            {
                const VQ::DestroyedWhileCalling watch(m_destroyedWhileProcessing);
                preInsertion(ticketId, SpawnableEntityContainerView(begin, end));
                // If the manager is gone, its members can't be touched. That is why the released
                // pointer was copied to a local before the callback.
                if (!watch.Destroyed())
                {
                    m_clonesNotInGameFrom = nullptr;
                }
            }
            if (released && *released == &ticket)
            {
                return;
            }
        }
        for (VQ::Entity** entity = begin; entity != end; ++entity)
        {
            (*entity)->SetEntitySpawnTicketId(ticketId);
            GameEntityContextRequestBus::Broadcast(&GameEntityContextRequests::AddGameEntity, *entity);
        }
        if (completion)
        {
            completion(ticketId, SpawnableConstEntityContainerView(begin, end));
        }
    }

    // Completes a spawn that can't produce entities. Starting at the end of the list selects an
    // empty range, so the callbacks still learn that the request is over, and advancing the
    // request id lets the next command of the ticket run.
    void SpawnableEntitiesManager::SpawnNothing(Ticket& ticket, EntitySpawnTicket::Id ticketId, const EntityPreInsertionCallback& preInsertion,
        const EntitySpawnCallback& completion)
    {
        InsertIntoGame(ticket, ticket.m_spawnedEntities.size(), ticketId, preInsertion, completion);
        ticket.m_currentRequestId++;
    }

    // Spawns each template of the spawnable once, or whatever its aliases call for. The clones are
    // gathered first and inserted together at the end, so references among them are already
    // settled when the first one enters the game.
    SpawnableEntitiesManager::CommandResult SpawnableEntitiesManager::ProcessRequest(SpawnAllEntitiesCommand& request)
    {
        Ticket& ticket = *request.m_ticket;
        // Tested before the readiness check, because a failed load would otherwise leave the
        // command being requeued.
        if (request.m_requestId == ticket.m_currentRequestId && HasSpawnableFailed(ticket))
        {
            // A whole spawn into an empty ticket still counts as one, so a later reload with a
            // good replacement brings in all its templates.
            ticket.m_loadAll = ticket.m_spawnedEntities.empty();
            SpawnNothing(ticket, request.m_ticketId, request.m_preInsertionCallback, request.m_completionCallback);
            return CommandResult::Executed;
        }
        // Held until the command ends, so the alias list is not rewritten under the clones.
        std::optional<Spawnable::EntityAliasConstVisitor> aliases = AliasesIfReady(ticket, request.m_requestId);
        if (!aliases)
        {
            return CommandResult::Requeue;
        }
        if (!request.m_serializeContext)
        {
            VQ_Assert(false, "Unable to spawn entities because no serialize context is available.");
            // The id is advanced even though nothing was spawned and no callback ran; otherwise
            // the later commands of this ticket would wait forever.
            ticket.m_currentRequestId++;
            return CommandResult::Executed;
        }
        const Spawnable& spawnable = *ticket.m_spawnable.Get();

        const Spawnable::EntityList& templates = spawnable.GetEntities();
        const size_t start = ticket.m_spawnedEntities.size();
        ticket.m_spawnedEntities.reserve(start + templates.size());
        ticket.m_spawnedEntityIndices.reserve(ticket.m_spawnedEntityIndices.size() + templates.size());

        InitializeEntityIdMappings(templates, ticket.m_entityIdReferenceMap, ticket.m_previouslySpawned);
        auto alias = aliases->begin();
        const auto aliasEnd = aliases->end();
        for (VQ::u32 index = 0; index < templates.size(); ++index)
        {
            if (!templates[index])
            {
                // An entry that did not load keeps its place, so the aliases of the later ones still name them.
                VQ_Assert(false, "Failed to clone spawnable entity.");
                // Without this step the iterator would stay on a source index lower than those
                // still to come, and no later alias would match.
                while (alias != aliasEnd && alias->m_sourceIndex == index)
                {
                    ++alias;
                }
                continue;
            }
            const VQ::Entity& entityTemplate = *templates[index];
            RefreshEntityIdMapping(entityTemplate.GetId(), ticket.m_entityIdReferenceMap, ticket.m_previouslySpawned);
            if (alias != aliasEnd && alias->m_sourceIndex == index)
            {
                alias = SpawnAliasedEntities(ticket, entityTemplate, index, alias, aliasEnd, *request.m_serializeContext);
            }
            else
            {
                AppendClone(ticket, entityTemplate, index, *request.m_serializeContext);
            }
        }
        // True only if the ticket was empty before. After two whole spawns of 3 plain entities,
        // start is 3 the second time, so a reload works from the stored indices 0, 1, 2, 0, 1, 2
        // and restores both sets.
        ticket.m_loadAll = start == 0;

        InsertIntoGame(ticket, start, request.m_ticketId, request.m_preInsertionCallback, request.m_completionCallback);
        ticket.m_currentRequestId++;
        return CommandResult::Executed;
    }

    // Spawns just the requested indices, in the order given. An index may appear more than once,
    // and each appearance makes another copy with its own id.
    SpawnableEntitiesManager::CommandResult SpawnableEntitiesManager::ProcessRequest(SpawnEntitiesCommand& request)
    {
        Ticket& ticket = *request.m_ticket;
        if (request.m_requestId == ticket.m_currentRequestId && HasSpawnableFailed(ticket))
        {
            ticket.m_loadAll = false;
            SpawnNothing(ticket, request.m_ticketId, request.m_preInsertionCallback, request.m_completionCallback);
            return CommandResult::Executed;
        }
        // Held until the command ends, so the alias list is not rewritten under the clones.
        std::optional<Spawnable::EntityAliasConstVisitor> aliases = AliasesIfReady(ticket, request.m_requestId);
        if (!aliases)
        {
            return CommandResult::Requeue;
        }
        if (!request.m_serializeContext)
        {
            VQ_Assert(false, "Unable to spawn entities because no serialize context is available.");
            ticket.m_currentRequestId++;
            return CommandResult::Executed;
        }
        const Spawnable& spawnable = *ticket.m_spawnable.Get();
        VQ_Assert(ticket.m_spawnedEntities.size() == ticket.m_spawnedEntityIndices.size(),
            "The indices for the spawned entities has gone out of sync with the entities.");

        const Spawnable::EntityList& templates = spawnable.GetEntities();
        const size_t start = ticket.m_spawnedEntities.size();
        // Keeping the map lets new copies refer to earlier ones. If index 0 was spawned before and
        // index 1 now refers to it, the reference lands on that earlier copy. With a rebuilt map
        // it gets a new id, which belongs to an entity only if index 0 is also spawned by this
        // command.
        if (ticket.m_entityIdReferenceMap.empty() || !request.m_referencePreviouslySpawnedEntities)
        {
            InitializeEntityIdMappings(templates, ticket.m_entityIdReferenceMap, ticket.m_previouslySpawned);
        }
        ticket.m_spawnedEntities.reserve(start + request.m_entityIndices.size());
        ticket.m_spawnedEntityIndices.reserve(ticket.m_spawnedEntityIndices.size() + request.m_entityIndices.size());

        const auto aliasBegin = aliases->begin();
        const auto aliasEnd = aliases->end();
        for (VQ::u32 index : request.m_entityIndices)
        {
            if (index >= templates.size())
            {
                continue;
            }
            if (!templates[index])
            {
                VQ_Assert(false, "Failed to clone spawnable entity.");
                continue;
            }
            const VQ::Entity& entityTemplate = *templates[index];
            RefreshEntityIdMapping(entityTemplate.GetId(), ticket.m_entityIdReferenceMap, ticket.m_previouslySpawned);
            // The requested indices can come in any order, so each one is looked up by binary
            // search, which needs the aliases sorted by source index. With sources 1, 4, 4, index
            // 4 finds the first 4. Index 2 also stops there, which is why equality is tested next.
            const auto alias = std::lower_bound(aliasBegin, aliasEnd, index,
                [](const Spawnable::EntityAlias& entry, VQ::u32 value) { return entry.m_sourceIndex < value; });
            if (alias != aliasEnd && alias->m_sourceIndex == index)
            {
                SpawnAliasedEntities(ticket, entityTemplate, index, alias, aliasEnd, *request.m_serializeContext);
            }
            else
            {
                AppendClone(ticket, entityTemplate, index, *request.m_serializeContext);
            }
        }
        ticket.m_loadAll = false;

        InsertIntoGame(ticket, start, request.m_ticketId, request.m_preInsertionCallback, request.m_completionCallback);
        ticket.m_currentRequestId++;
        return CommandResult::Executed;
    }

    // Replaces the ticket's entities with copies made from new data. All checks that can refuse
    // the reload come before the first entity is removed, so a refused one leaves the ticket's
    // entities as they were.
    SpawnableEntitiesManager::CommandResult SpawnableEntitiesManager::ProcessRequest(ReloadSpawnableCommand& request)
    {
        Ticket& ticket = *request.m_ticket;
        // Checked on every try: the caller should hear of it even while the reload waits.
        VQ_Assert(request.m_spawnable.GetId() == ticket.m_spawnable.GetId(),
            "Spawnable is being reloaded, but the provided spawnable has a different asset id. This will likely result in unexpected "
            "entities being created.");
        // A ticket whose spawnable failed to load can take a replacement.
        if (request.m_requestId != ticket.m_currentRequestId || (!IsSpawnableReady(ticket) && !HasSpawnableFailed(ticket)))
        {
            return CommandResult::Requeue;
        }
        // A loading thread may still be filling the new data in; it is read once that load is over.
        if (request.m_spawnable.IsLoading())
        {
            return CommandResult::Requeue;
        }
        const Spawnable* replacement = request.m_spawnable.Get();
        if (!replacement || !request.m_serializeContext)
        {
            // Nothing to rebuild from: the ticket keeps its entities and its spawnable.
            VQ_Assert(false, "Asset %s (%s) is not loaded", request.m_spawnable.GetHint().c_str(), request.m_spawnable.GetId().ToString().c_str());
            ticket.m_currentRequestId++;
            return CommandResult::Executed;
        }

        for (VQ::Entity* entity : ticket.m_spawnedEntities)
        {
            if (entity)
            {
                DespawnFromGame(entity);
            }
        }
        ticket.m_spawnedEntities.clear();

        const Spawnable::EntityList& templates = replacement->GetEntities();
        // The rebuilt map gives the copies new ids; those of the removed entities are not used
        // again.
        InitializeEntityIdMappings(templates, ticket.m_entityIdReferenceMap, ticket.m_previouslySpawned);
        // A ticket filled only by whole spawns takes the whole new spawnable; otherwise the stored indices it still has.
        VQStd::vector<VQ::u32> indices;
        if (ticket.m_loadAll)
        {
            indices.resize(templates.size());
            std::iota(indices.begin(), indices.end(), 0u);
        }
        else
        {
            indices = std::move(ticket.m_spawnedEntityIndices);
        }
        // Clears the old indices after a whole spawn, and puts the vector in a known state if it
        // was just moved from. The loop below fills it again with the indices that were really
        // cloned.
        ticket.m_spawnedEntityIndices.clear();
        ticket.m_spawnedEntities.reserve(indices.size());
        ticket.m_spawnedEntityIndices.reserve(indices.size());
        for (VQ::u32 index : indices)
        {
            if (index >= templates.size())
            {
                // The new data may hold fewer entities. With stored indices 0, 2, 5 and 3
                // templates, 0 and 2 are rebuilt, and 5 is dropped for good.
                continue;
            }
            if (!templates[index])
            {
                VQ_Assert(false, "Failed to clone spawnable entity.");
                continue;
            }
            RefreshEntityIdMapping(templates[index]->GetId(), ticket.m_entityIdReferenceMap, ticket.m_previouslySpawned);
            AppendClone(ticket, *templates[index], index, *request.m_serializeContext);
        }

        ticket.m_spawnable = std::move(request.m_spawnable);
        // The copies take the place of the entities just taken out of the game, under the ticket as spawned
        // ones are: kept outside, nothing would show them, and nothing would ever destroy them, as the game
        // destroys only what it holds.
        InsertIntoGame(ticket, 0, request.m_ticketId, EntityPreInsertionCallback(), request.m_completionCallback);
        ticket.m_currentRequestId++;
        return CommandResult::Executed;
    }
} // namespace VqFramework
