#pragma once
// Loads one root asset together with every product dependency the catalog
// records for it, holds strong references to all of them while they load, and
// announces once on the asset manager bus that the whole set is usable (or
// canceled, when the root went away). Pre-load dependencies finish before the
// asset that names them; circular pre-loads are reported and broken.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Asset/AssetManagerBus.h>

#include <atomic>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace VQ::Data
{
    class AssetContainer : private AssetLoadBus::MultiHandler
    {
    public:
        AssetContainer(Asset<AssetData> asset, const AssetLoadParameters& loadParams, bool isReload = false);
        ~AssetContainer() override;

        AssetContainer(const AssetContainer&) = delete;
        AssetContainer& operator=(const AssetContainer&) = delete;

        bool IsReady() const;
        bool IsLoading() const;
        bool IsValid() const;
        explicit operator bool() const { return m_rootAsset.m_data != nullptr; }

        Asset<AssetData> GetRootAsset() const;
        AssetId GetContainerAssetId() const { return m_containerAssetId; }
        void ClearRootAsset();

        Asset<AssetData> GetAssetData(const AssetId& assetId) const;
        const VQStd::unordered_map<AssetId, Asset<AssetData>>& GetDependencies() const { return m_dependencies; }
        const VQStd::unordered_set<AssetId>& GetUnloadedDependencies() const { return m_unloadedDependencies; }
        s32 GetNumWaitingDependencies() const { return m_waitingCount.load(); }
        s32 GetInvalidDependencies() const { return m_invalidDependencies.load(); }

        void ListWaitingAssets() const;
        void ListWaitingPreloads(const AssetId& assetId) const;

    protected:
        using InfoAssetPairs = VQStd::vector<std::pair<AssetInfo, Asset<AssetData>>>;

        virtual InfoAssetPairs CreateAndQueueDependentAssets(const VQStd::vector<AssetInfo>& dependencyInfoList, const AssetLoadParameters& loadParamsCopyWithNoLoadingFilter);

        void AddDependentAssets(Asset<AssetData> rootAsset, const AssetLoadParameters& loadParams);
        void SetupPreloadLists(PreloadAssetListType&& preloadList, const AssetId& rootAssetId);
        bool HasPreloads(const AssetId& assetId) const;
        void AddWaitingAsset(const AssetId& assetId);
        void AddWaitingAssets(const VQStd::vector<AssetId>& assetList);
        void RemoveWaitingAsset(const AssetId& assetId);
        void ClearWaitingAssets();
        void CheckReady();
        void HandleReadyAsset(Asset<AssetData> asset);
        void RemoveFromWaitingPreloads(const AssetId& waiterId, const AssetId& preloadId);
        void RemoveFromAllWaitingPreloads(const AssetId& assetId);
        void AddDependency(const Asset<AssetData>& asset) { m_dependencies[asset.GetId()] = asset; }

        // AssetLoadEvents
        void OnAssetDataLoaded(Asset<AssetData> asset) override;
        void OnAssetReady(Asset<AssetData> asset) override;
        void OnAssetReloaded(Asset<AssetData> asset) override;
        void OnAssetError(Asset<AssetData> asset) override;
        void OnAssetReloadError(Asset<AssetData> asset) override;

    private:
        //! The root as a strong reference that survives the type of its data.
        struct RootAsset
        {
            AssetId m_assetId;
            AssetData* m_data = nullptr;
            AssetLoadBehavior m_loadBehavior = AssetLoadBehavior::Default;
        };

        friend class AssetManager;

        void ReleaseRoot();

        //! Tells this container from a later one made at the same address.
        u64 m_serial = 0;
        RootAsset m_rootAsset;
        AssetId m_containerAssetId;
        bool m_isReload = false;

        mutable std::recursive_mutex m_dependencyMutex;
        VQStd::unordered_map<AssetId, Asset<AssetData>> m_dependencies;
        mutable std::recursive_mutex m_readyMutex;
        std::set<AssetId> m_waitingAssets;
        std::atomic<s32> m_waitingCount{ 0 };
        std::atomic<s32> m_invalidDependencies{ 0 };
        VQStd::unordered_set<AssetId> m_unloadedDependencies;
        std::atomic<bool> m_initComplete{ false };
        std::atomic<bool> m_finalNotificationSent{ false };
        mutable std::recursive_mutex m_preloadMutex;
        PreloadAssetListType m_preloadList;
        PreloadAssetListType m_preloadWaitList;
    };

    //! What makes two container requests share one container.
    struct AssetContainerKey
    {
        AssetId m_assetId;
        AssetLoadParameters m_loadParameters;

        bool operator==(const AssetContainerKey& rhs) const;
    };

    struct AssetContainerKeyHash
    {
        std::size_t operator()(const AssetContainerKey& key) const;
    };
} // namespace VQ::Data
