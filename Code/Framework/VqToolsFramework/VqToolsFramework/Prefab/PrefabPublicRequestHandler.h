#pragma once
// Serves the prefab request bus for scripts by forwarding to the public prefab
// interface, and keeps the in-memory spawnables that scripts make from prefab
// files. The prefab system component holds it and connects it while it is
// active; the spawnable converter activates on the first request that needs
// it and is dropped, with every in-memory spawnable, on Disconnect.

#include <VqToolsFramework/Prefab/PrefabPublicRequestBus.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabInMemorySpawnableConverter.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework::Prefab
{
    class PrefabPublicRequestHandler final : public PrefabPublicRequestBus::Handler
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabPublicRequestHandler, VQ::SystemAllocator);
        VQ_RTTI(PrefabPublicRequestHandler, "{83FBDDF9-10BE-4373-B1DC-44B47EE4805C}");

        ~PrefabPublicRequestHandler() override { Disconnect(); }

        //! Reflects the request bus for scripts (scope 2, category "Prefab", module "prefab").
        static void Reflect(VQ::ReflectContext* context);

        //! Asserts when no public prefab interface is registered.
        void Connect();
        void Disconnect();

        CreatePrefabResult CreatePrefabInMemory(const EntityIdList& entityIds, VQStd::string_view filePath) override;
        InstantiatePrefabResult InstantiatePrefab(VQStd::string_view filePath, VQ::EntityId parent, const VQ::Vector3& position) override;
        PrefabOperationResult DeleteEntitiesAndAllDescendantsInInstance(const EntityIdList& entityIds) override;
        PrefabOperationResult DetachPrefab(const VQ::EntityId& containerEntityId) override;
        PrefabOperationResult DetachPrefabAndRemoveContainerEntity(const VQ::EntityId& containerEntityId) override;
        DuplicatePrefabResult DuplicateEntitiesInInstance(const EntityIdList& entityIds) override;
        VQStd::string GetOwningInstancePrefabPath(VQ::EntityId entityId) const override;

        //! True when the converter is active or could be activated with the scripts' processing stack.
        bool TryActivateSpawnableAssetContainer();
        CreateSpawnableResult CreateInMemorySpawnableAsset(VQStd::string_view prefabFilePath, VQStd::string_view spawnableName) override;
        RemoveSpawnableResult RemoveInMemorySpawnableAsset(VQStd::string_view spawnableName) override;
        bool HasInMemorySpawnableAsset(VQStd::string_view spawnableName) const override;
        VQ::Data::AssetId GetInMemorySpawnableAssetId(VQStd::string_view spawnableName) const override;
        void RemoveAllInMemorySpawnableAssets() override;

    private:
        PrefabConversionUtils::PrefabInMemorySpawnableConverter m_spawnableAssetContainer;
        PrefabPublicInterface* m_prefabPublicInterface = nullptr;
    };
} // namespace VqToolsFramework::Prefab
