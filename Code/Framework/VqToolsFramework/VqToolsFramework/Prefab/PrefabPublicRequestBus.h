#pragma once
// The prefab operations that scripts and automation may send: each forwards
// to the public prefab interface and returns its outcome unchanged. Scripts
// also turn prefab files into in-memory spawnable assets here, kept by name
// until they remove them.

#include <VqToolsFramework/Prefab/PrefabPublicInterface.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Outcome/Outcome.h>

namespace VqToolsFramework::Prefab
{
    class PrefabPublicRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        virtual ~PrefabPublicRequests() = default;

        virtual CreatePrefabResult CreatePrefabInMemory(const EntityIdList& entityIds, VQStd::string_view filePath) = 0;
        virtual InstantiatePrefabResult InstantiatePrefab(VQStd::string_view filePath, VQ::EntityId parent, const VQ::Vector3& position) = 0;
        virtual PrefabOperationResult DeleteEntitiesAndAllDescendantsInInstance(const EntityIdList& entityIds) = 0;
        virtual PrefabOperationResult DetachPrefab(const VQ::EntityId& containerEntityId) = 0;
        virtual PrefabOperationResult DetachPrefabAndRemoveContainerEntity(const VQ::EntityId& containerEntityId) = 0;
        virtual DuplicatePrefabResult DuplicateEntitiesInInstance(const EntityIdList& entityIds) = 0;
        virtual VQStd::string GetOwningInstancePrefabPath(VQ::EntityId entityId) const = 0;

        using CreateSpawnableResult = VQ::Outcome<VQ::Data::AssetId, VQStd::string>;
        using RemoveSpawnableResult = VQ::Outcome<void, VQStd::string>;

        //! The asset id of the spawnable made from the prefab file under the name.
        virtual CreateSpawnableResult CreateInMemorySpawnableAsset(VQStd::string_view prefabFilePath, VQStd::string_view spawnableName) = 0;
        virtual RemoveSpawnableResult RemoveInMemorySpawnableAsset(VQStd::string_view spawnableName) = 0;
        virtual bool HasInMemorySpawnableAsset(VQStd::string_view spawnableName) const = 0;
        //! The null id when no spawnable has the name.
        virtual VQ::Data::AssetId GetInMemorySpawnableAssetId(VQStd::string_view spawnableName) const = 0;
        virtual void RemoveAllInMemorySpawnableAssets() = 0;
    };
    using PrefabPublicRequestBus = VQ::EBus<PrefabPublicRequests>;
} // namespace VqToolsFramework::Prefab
