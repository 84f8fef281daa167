#pragma once
// The shared state of one prefab conversion run: the documents to convert,
// the products made from them, the dependencies between products, the entity
// aliases that tie entities of one product to another, the target platform's
// tags and a success flag. While it lives, the context is the process-wide
// entity id path mapper, so only one conversion at a time records paths.
// One thread at a time; no lock.

#include <VqToolsFramework/Prefab/Spawnable/EntityIdPathMapperInterface.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabDocument.h>
#include <VqToolsFramework/Prefab/Spawnable/ProcessedObjectStore.h>

#include <VqFramework/Spawnable/Spawnable.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/EBus/Event.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>

#include <cstdint>
#include <deque>

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    struct AssetDependencyInfo
    {
        VQ::Data::AssetId m_assetId;
        VQ::Data::AssetLoadBehavior m_loadBehavior = VQ::Data::AssetLoadBehavior::NoLoad;
    };

    enum class EntityAliasType : std::uint8_t
    {
        Suppress = 0,
        CloneReplace = 1,
        MoveReplace = 2,
        AddEmpty = 3,
        MergeEmpty = 4,
    };

    //! How the product holding an alias's target loads with the one holding its source.
    enum class EntityAliasSpawnableLoadBehavior : std::uint8_t
    {
        LoadNone = 0,
        LoadQueued = 1,
        LoadAsDependency = 2,
    };

    struct EntityAliasPrefabLink
    {
        VQStd::string m_prefabName;
        VQ::IO::Path m_alias{ '/' };
    };

    struct EntityAliasSpawnableLink
    {
        EntityAliasSpawnableLink(VqFramework::Spawnable& spawnable, VQ::EntityId index)
            : m_spawnable(spawnable)
            , m_index(index)
        {
        }
        VqFramework::Spawnable& m_spawnable;
        VQ::EntityId m_index;
    };

    struct EntityAliasStore
    {
        using LinkStore = VQStd::variant<std::monostate, EntityAliasSpawnableLink, EntityAliasPrefabLink>;

        LinkStore m_source;
        LinkStore m_target;
        VQ::u32 m_tag = 0;
        VqFramework::Spawnable::EntityAliasType m_aliasType = VqFramework::Spawnable::EntityAliasType::Keep;
        EntityAliasSpawnableLoadBehavior m_loadBehavior = EntityAliasSpawnableLoadBehavior::LoadNone;
    };

    class PrefabProcessorContext : public EntityIdPathMapperInterface
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabProcessorContext, VQ::SystemAllocator);
        VQ_RTTI(PrefabProcessorContext, "{C7D77E3A-C544-486B-B774-7C82C38FE22F}");

        using ProcessedObjectStoreContainer = VQStd::vector<ProcessedObjectStore>;
        using ProductAssetDependencyContainer = VQStd::unordered_multimap<VQ::Data::AssetId, AssetDependencyInfo>;
        using PrefabSpawnablePostProcessEvent = VQ::Event<const VQStd::string&, VqFramework::Spawnable&>;

        explicit PrefabProcessorContext(const VQ::Uuid& sourceUuid);
        ~PrefabProcessorContext() override;
        PrefabProcessorContext(const PrefabProcessorContext&) = delete;
        PrefabProcessorContext& operator=(const PrefabProcessorContext&) = delete;

        VQ::IO::Path GetHashedPathUsedForEntityIdGeneration(const VQ::EntityId entityId) override;
        void SetHashedPathUsedForEntityIdGeneration(const VQ::EntityId entityId, VQ::IO::PathView path) override;

        //! False, leaving the document with the caller, when the name is taken.
        virtual bool AddPrefab(PrefabDocument&& document);
        //! Documents added by the callback are listed by the next listing.
        virtual void ListPrefabs(const VQStd::function<void(PrefabDocument&)>& callback);
        virtual void ListPrefabs(const VQStd::function<void(const PrefabDocument&)>& callback) const;
        virtual bool HasPrefabs() const;

        virtual bool RegisterSpawnableProductAssetDependency(
            VQStd::string prefabName, VQStd::string dependentPrefabName, EntityAliasSpawnableLoadBehavior loadBehavior);
        virtual bool RegisterSpawnableProductAssetDependency(
            VQStd::string prefabName, const VQ::Data::AssetId& dependentAssetId, EntityAliasSpawnableLoadBehavior loadBehavior);
        virtual bool RegisterSpawnableProductAssetDependency(
            VQ::u32 spawnableAssetSubId, VQ::u32 dependentSpawnableAssetSubId, EntityAliasSpawnableLoadBehavior loadBehavior);
        virtual bool RegisterProductAssetDependency(const VQ::Data::AssetId& assetId, const VQ::Data::AssetId& dependentAssetId);
        //! A repeated pair keeps the numerically greater load behaviour.
        virtual bool RegisterProductAssetDependency(
            const VQ::Data::AssetId& assetId, const VQ::Data::AssetId& dependentAssetId, VQ::Data::AssetLoadBehavior loadBehavior);

        virtual void RegisterSpawnableEntityAlias(EntityAliasStore&& entityAlias);
        //! Turns the alias ends naming the prefab into ends in its spawnable. An alias whose entity the instance
        //! no longer has is reported and dropped.
        virtual void ResolveSpawnableEntityAliases(VQStd::string_view prefabName, VqFramework::Spawnable& spawnable, const Instance& instance);

        virtual ProcessedObjectStoreContainer& GetProcessedObjects() { return m_products; }
        virtual const ProcessedObjectStoreContainer& GetProcessedObjects() const { return m_products; }
        virtual ProductAssetDependencyContainer& GetRegisteredProductAssetDependencies() { return m_registeredProductAssetDependencies; }
        virtual const ProductAssetDependencyContainer& GetRegisteredProductAssetDependencies() const
        {
            return m_registeredProductAssetDependencies;
        }

        virtual void SetPlatformTags(VQStd::unordered_set<VQ::Crc32> tags) { m_platformTags = std::move(tags); }
        virtual const VQStd::unordered_set<VQ::Crc32>& GetPlatformTags() const { return m_platformTags; }
        virtual const VQ::Uuid& GetSourceUuid() const { return m_sourceUuid; }

        //! Commits every alias to its source spawnable and registers the
        //! dependency between the two products. An alias whose entity is missing
        //! from its spawnable is reported and left out; the others still go in.
        virtual void ResolveLinks();

        virtual bool HasCompletedSuccessfully() const { return m_completedSuccessfully; }
        virtual void ErrorEncountered() { m_completedSuccessfully = false; }

        static VQ::Data::AssetLoadBehavior ToAssetLoadBehavior(EntityAliasSpawnableLoadBehavior loadBehavior);
        void AddPrefabSpawnablePostProcessEventHandler(PrefabSpawnablePostProcessEvent::Handler& handler);
        void SendSpawnablePostProcessEvent(const VQStd::string& prefabName, VqFramework::Spawnable& spawnable);

    private:
        VQStd::unordered_map<VQ::EntityId, VQ::IO::Path> m_entityIdToHashedPathMap;
        //! A deque: a document added while a read-only listing runs must not move the one its callback holds.
        std::deque<PrefabDocument> m_prefabs;
        VQStd::vector<PrefabDocument> m_pendingPrefabAdditions;
        VQStd::unordered_set<VQStd::string> m_prefabNames;
        VQStd::vector<EntityAliasStore> m_entityAliases;
        ProcessedObjectStoreContainer m_products;
        ProductAssetDependencyContainer m_registeredProductAssetDependencies;
        PrefabSpawnablePostProcessEvent m_prefabPostProcessEvent;
        VQStd::unordered_set<VQ::Crc32> m_platformTags;
        VQ::Uuid m_sourceUuid;
        bool m_isIterating = false;
        bool m_completedSuccessfully = true;
    };
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils
