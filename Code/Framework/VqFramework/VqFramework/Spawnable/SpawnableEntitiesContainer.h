#pragma once
// Owns a spawn ticket for one spawnable and respawns it when the asset
// reloads. The ticket lives in data shared with the requests queued for it:
// Clear hands the container's reference to a barrier, so the ticket is released
// on the processing side only after every request already queued has run.
// Each Clear of a set container advances the generation (from 1), so that an
// Alert callback can tell whether the container was cleared or reset since.

#include <VqFramework/Spawnable/SpawnableEntitiesInterface.h>
#include <VqFramework/Spawnable/SpawnableMonitor.h>

#include <atomic>
#include <functional>
#include <memory>

namespace VqFramework
{
    class SpawnableEntitiesContainer
    {
    public:
        using AlertCallback = std::function<void(VQ::u32 generation)>;

        enum class CheckIfSpawnableIsLoaded
        {
            Check = 0, //!< wait for the spawnable and its queue-load alias targets
            Skip = 1,
        };

        SpawnableEntitiesContainer() = default;
        explicit SpawnableEntitiesContainer(VQ::Data::Asset<Spawnable> spawnable);
        ~SpawnableEntitiesContainer();

        SpawnableEntitiesContainer(const SpawnableEntitiesContainer&) = delete;
        SpawnableEntitiesContainer& operator=(const SpawnableEntitiesContainer&) = delete;

        bool IsSet() const { return m_threadData != nullptr; }
        VQ::u32 GetCurrentGeneration() const { return m_currentGeneration.load(); }
        //! The id of the ticket the container spawns with; 0 when it is not set.
        EntitySpawnTicket::Id GetTicketId() const { return m_threadData ? m_threadData->m_spawnedEntitiesTicket.GetId() : 0; }

        void SpawnAllEntities(SpawnAllEntitiesOptionalArgs optionalArgs = {});
        void SpawnEntities(VQStd::vector<VQ::u32> entityIndices);
        void DespawnAllEntities();

        void Reset(VQ::Data::Asset<Spawnable> spawnable);
        //! Nothing happens when the container is not set.
        void Clear();
        //! Calls back with the generation current now, once the requests queued before have run.
        void Alert(AlertCallback callback, CheckIfSpawnableIsLoaded spawnableCheck);

    private:
        struct ThreadSafeData
        {
            EntitySpawnTicket m_spawnedEntitiesTicket;
            VQ::u32 m_generation = 1;
        };

        class Monitor final : public SpawnableMonitor
        {
        public:
            std::shared_ptr<ThreadSafeData> m_threadData;

        protected:
            void OnSpawnableReloaded(VQ::Data::Asset<Spawnable>&& replacementAsset) override;
        };

        void Connect(VQ::Data::Asset<Spawnable> spawnable);

        Monitor m_monitor;
        std::atomic<VQ::u32> m_currentGeneration{ 1 };
        std::shared_ptr<ThreadSafeData> m_threadData;
    };
} // namespace VqFramework
