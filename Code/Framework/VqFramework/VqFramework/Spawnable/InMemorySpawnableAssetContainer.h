#pragma once
// Makes spawnables built in memory (and the assets produced with them)
// behave as if they had been loaded: each asset is registered with the asset
// catalog and its data handed to the asset manager as the loaded asset, the
// assets they reference are optionally loaded, and the entity aliases of
// every spawnable among them are resolved. The assets stay grouped under the
// name of their root spawnable (without extension) until they are removed,
// cleared or moved out; removal and clearing undo the registration. Not
// synchronised: one thread (the editor's) uses it.

#include <VqFramework/Spawnable/Spawnable.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <functional>

namespace VqFramework
{
    class InMemorySpawnableAssetContainer
    {
    public:
        struct SpawnableAssetData
        {
            //! Every asset produced with the root spawnable, the root among them.
            VQStd::vector<VQ::Data::Asset<VQ::Data::AssetData>> m_assets;
            VQ::Data::AssetId m_assetId; //!< the root spawnable's
            //! The ids the assets are registered under in the catalog: those of their infos, which data carrying
            //! an id of its own need not share.
            VQStd::vector<VQ::Data::AssetId> m_catalogIds;
        };

        using SpawnableAssets = VQStd::unordered_map<VQStd::string, SpawnableAssetData>;
        using AssetDataInfoContainer = VQStd::vector<VQStd::pair<VQ::Data::AssetData*, VQ::Data::AssetInfo>>;
        //! On success the root spawnable's reference inside the container.
        using CreateSpawnableResult = VQ::Outcome<std::reference_wrapper<VQ::Data::Asset<VQ::Data::AssetData>>, VQStd::string>;
        using RemoveSpawnableResult = VQ::Outcome<void, VQStd::string>;

        InMemorySpawnableAssetContainer() = default;
        ~InMemorySpawnableAssetContainer();
        InMemorySpawnableAssetContainer(const InMemorySpawnableAssetContainer&) = delete;
        InMemorySpawnableAssetContainer& operator=(const InMemorySpawnableAssetContainer&) = delete;

        //! The root is the spawnable whose relative path is the root name followed by ".spawnable". Without one
        //! the creation fails and the assets handled so far stay registered. A name that already has an entry
        //! keeps that entry and refuses the creation before anything is registered; the data handed in is released.
        //! The catalog's listeners may use the container meanwhile: a name they take is refused in the same words,
        //! after this creation's registrations are undone, and a container they destroy keeps nothing.
        CreateSpawnableResult CreateInMemorySpawnableAsset(
            AssetDataInfoContainer& assets, bool loadReferencedAssets, const VQStd::string& rootSpawnableName);
        //! One spawnable under `assetId`, at the relative path "<root name>.spawnable".
        CreateSpawnableResult CreateInMemorySpawnableAsset(
            Spawnable* spawnable, const VQ::Data::AssetId& assetId, bool loadReferencedAssets, const VQStd::string& rootSpawnableName);

        RemoveSpawnableResult RemoveInMemorySpawnableAsset(VQStd::string_view spawnableName);
        bool HasInMemorySpawnableAsset(VQStd::string_view spawnableName) const;
        //! The null id when there is no entry.
        VQ::Data::AssetId GetInMemorySpawnableAssetId(VQStd::string_view spawnableName) const;
        void ClearAllInMemorySpawnableAssets();
        //! Moving from the result transfers every entry to the caller.
        SpawnableAssets&& MoveAllInMemorySpawnableAssets();
        const SpawnableAssets& GetAllInMemorySpawnableAssets() const { return m_spawnableAssets; }

        //! Queues the loads of the assets the entry's assets refer to, and waits for the preloaded ones; failures are reported.
        void LoadReferencedAssets(SpawnableAssetData& spawnable);

    private:
        //! Releases each asset's data and unregisters it from the catalog.
        static void ReleaseAndUnregister(SpawnableAssetData& spawnable);

        SpawnableAssets m_spawnableAssets;
        //! Tells a creation under way, and those it is nested in, that the container was destroyed.
        bool* m_destroyedWhileCreating = nullptr;
    };
} // namespace VqFramework
