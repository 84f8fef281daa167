/*
 * Forwards spawn, despawn and alert calls for one spawnable to the registered spawning service,
 * using a ticket kept in a shared block. Connect builds that block and gives the monitor a second
 * reference to it; Clear takes both away, and Reset is Clear followed by Connect. When no service
 * is registered, requests are dropped rather than kept for later.
 */
#include <VqFramework/Spawnable/SpawnableEntitiesContainer.h>

#include <VqCore/Debug/Report.h>

namespace VqFramework
{
    SpawnableEntitiesContainer::SpawnableEntitiesContainer(VQ::Data::Asset<Spawnable> spawnable) { Connect(std::move(spawnable)); }

    SpawnableEntitiesContainer::~SpawnableEntitiesContainer() { Clear(); }

    void SpawnableEntitiesContainer::Connect(VQ::Data::Asset<Spawnable> spawnable)
    {
        VQ_Assert(!m_threadData, "Connecting a spawnable entities container that's already connected.");
        VQ_Assert(!m_monitor.m_threadData, "Connecting a spawnable entities monitor that's already connected.");

        const VQ::Data::AssetId id = spawnable.GetId();
        m_threadData = std::make_shared<ThreadSafeData>();
        m_threadData->m_spawnedEntitiesTicket = EntitySpawnTicket(spawnable);
        // A first connection is stamped 1. After a Reset, Clear has raised the counter to 2 and
        // the new block carries 2, so an alert queued earlier still reports 1 and can be told
        // apart.
        m_threadData->m_generation = m_currentGeneration.load();

        // The monitor gets its data before it is connected, because a reload notice arriving
        // without that data runs into the assertion in OnSpawnableReloaded.
        m_monitor.m_threadData = m_threadData;
        m_monitor.Connect(id);
    }

    void SpawnableEntitiesContainer::SpawnAllEntities(SpawnAllEntitiesOptionalArgs optionalArgs)
    {
        SpawnableEntitiesDefinition* definition = SpawnableEntitiesInterface::Get();
        if (!m_threadData || !definition)
        {
            VQ_Assert(m_threadData, "Calling SpawnAllEntities on a Spawnable container that's not set.");
            return;
        }
        definition->SpawnAllEntities(m_threadData->m_spawnedEntitiesTicket, std::move(optionalArgs));
    }

    void SpawnableEntitiesContainer::SpawnEntities(VQStd::vector<VQ::u32> entityIndices)
    {
        SpawnableEntitiesDefinition* definition = SpawnableEntitiesInterface::Get();
        if (!m_threadData || !definition)
        {
            VQ_Assert(m_threadData, "Calling SpawnEntities on a Spawnable container that's not set.");
            return;
        }
        // Default options apply: priority 128, and entity references are not limited to the
        // entities of this request.
        definition->SpawnEntities(m_threadData->m_spawnedEntitiesTicket, std::move(entityIndices), {});
    }

    void SpawnableEntitiesContainer::DespawnAllEntities()
    {
        SpawnableEntitiesDefinition* definition = SpawnableEntitiesInterface::Get();
        if (!m_threadData || !definition)
        {
            VQ_Assert(m_threadData, "Calling DespawnEntities on a Spawnable container that's not set.");
            return;
        }
        definition->DespawnAllEntities(m_threadData->m_spawnedEntitiesTicket, {});
    }

    void SpawnableEntitiesContainer::Reset(VQ::Data::Asset<Spawnable> spawnable)
    {
        Clear();
        Connect(std::move(spawnable));
    }

    void SpawnableEntitiesContainer::Clear()
    {
        if (!m_threadData)
        {
            return;
        }
        // Reload notices are cut off first. The monitor's reference must go as well, or it would
        // keep the ticket alive after the barrier has dropped its own.
        m_monitor.Disconnect();
        m_monitor.m_threadData.reset();

        if (SpawnableEntitiesDefinition* definition = SpawnableEntitiesInterface::Get())
        {
            // The barrier holds the last reference: the ticket goes only after the
            // requests queued before it have run.
            BarrierOptionalArgs options;
            options.m_priority = SpawnablePriority_Default;
            definition->Barrier(
                m_threadData->m_spawnedEntitiesTicket, [threadData = m_threadData](EntitySpawnTicket::Id) {}, options);
        }
        // Without a service no barrier was queued, and the container's reference is simply dropped
        // here.
        m_threadData.reset();
        m_currentGeneration.fetch_add(1);
    }

    void SpawnableEntitiesContainer::Alert(AlertCallback callback, CheckIfSpawnableIsLoaded spawnableCheck)
    {
        SpawnableEntitiesDefinition* definition = SpawnableEntitiesInterface::Get();
        if (!m_threadData || !definition)
        {
            VQ_Assert(false, "Calling Alert on a Spawnable container that's not set.");
            return;
        }
        // The generation is copied now, since the block may be replaced before the alert runs. An
        // empty callback still queues a barrier, which then does nothing.
        auto alert = [generation = m_threadData->m_generation, callback = std::move(callback)](EntitySpawnTicket::Id) {
            if (callback)
            {
                callback(generation);
            }
        };
        if (spawnableCheck == CheckIfSpawnableIsLoaded::Check)
        {
            LoadBarrierOptionalArgs options;
            // Without this flag the barrier would not wait for the queue-load alias targets.
            options.m_checkAliasSpawnables = true;
            definition->LoadBarrier(m_threadData->m_spawnedEntitiesTicket, std::move(alert), options);
        }
        else
        {
            definition->Barrier(m_threadData->m_spawnedEntitiesTicket, std::move(alert), {});
        }
    }

    void SpawnableEntitiesContainer::Monitor::OnSpawnableReloaded(VQ::Data::Asset<Spawnable>&& replacementAsset)
    {
        if (!m_threadData)
        {
            VQ_Assert(false, "SpawnableEntitiesContainer is monitoring a spawnable, but doesn't have the associated data.");
            return;
        }
        if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() > 2)
        {
            VQ_Printf("Spawnables", "Reloading spawnable '%s'.\n", replacementAsset.GetHint().c_str());
        }
        if (SpawnableEntitiesDefinition* definition = SpawnableEntitiesInterface::Get())
        {
            // The reload goes through the existing ticket and leaves the generation alone, so an
            // alert does not see it as a reset.
            definition->ReloadSpawnable(m_threadData->m_spawnedEntitiesTicket, std::move(replacementAsset), {});
        }
    }
} // namespace VqFramework
