#pragma once
// The process-wide registry of assets: one handler and one catalog per asset
// type, and a table from asset id to the single live data of that id. It
// creates data through the handlers, reads bytes through the streamer, runs
// the handlers' loaders on job workers, decides when data dies, and delivers
// the load results as asset-bus events on the thread that calls
// `DispatchEvents` (the main thread's tick).

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Asset/AssetContainer.h>
#include <VqCore/Asset/AssetHandler.h>
#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/base.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace VQ::Data
{
    class AssetDataStream;
    class AssetDatabaseJob;
    class WaitForAsset;

    class AssetManager : private AssetManagerBus::Handler
    {
    public:
        struct Descriptor
        {
        };

        static bool Create(const Descriptor& desc);
        static void Destroy();
        static bool IsReady();
        static AssetManager& Instance();
        static bool SetInstance(AssetManager* assetManager);

        explicit AssetManager(const Descriptor& desc);
        ~AssetManager() override;

        AssetManager(const AssetManager&) = delete;
        AssetManager& operator=(const AssetManager&) = delete;

        // Registration
        void RegisterHandler(AssetHandler* handler, const AssetType& assetType);
        void UnregisterHandler(AssetHandler* handler);
        AssetHandler* GetHandler(const AssetType& assetType);
        void RegisterCatalog(AssetCatalog* catalog, const AssetType& assetType);
        void UnregisterCatalog(AssetCatalog* catalog);
        void GetHandledAssetTypes(AssetCatalog* catalog, AssetTypeList& assetTypes);

        // Finding and creating
        Asset<AssetData> FindAsset(const AssetId& assetId, AssetLoadBehavior assetReferenceLoadBehavior);
        Asset<AssetData> CreateAsset(const AssetId& assetId, const AssetType& assetType, AssetLoadBehavior assetReferenceLoadBehavior);
        Asset<AssetData> FindOrCreateAsset(const AssetId& assetId, const AssetType& assetType, AssetLoadBehavior assetReferenceLoadBehavior);
        //! Makes the reference's data the loaded (ready) data of its id, as a finished load or reload would.
        void AssignAssetData(const Asset<AssetData>& asset);
        Asset<AssetData> GetAsset(const AssetId& assetId, const AssetType& assetType, AssetLoadBehavior assetReferenceLoadBehavior,
            const AssetLoadParameters& loadParams = AssetLoadParameters{});
        template<class T>
        Asset<T> GetAsset(const AssetId& assetId, AssetLoadBehavior behavior, const AssetLoadParameters& loadParams = AssetLoadParameters{})
        {
            return GetAsset(assetId, VqTypeInfo<T>::Uuid(), behavior, loadParams);
        }

        Asset<AssetData> GetAssetInternal(const AssetId& assetId, const AssetType& assetType, AssetLoadBehavior assetReferenceLoadBehavior,
            const AssetLoadParameters& loadParams, AssetInfo assetInfo, bool signalLoaded);

        // Release
        //! Drops the last weak reference of data shared in the table, deciding under the asset lock
        //! whether it dies: not when a lookup took a new one meanwhile, nor while release is
        //! suspended and the table still holds it.
        void ReleaseSharedData(AssetData* asset);
        //! Destroys data no reference holds any more through its type's handler; `leftTheTable`
        //! says it was the current data of its id, whose holders then hear it unloaded.
        void ReleaseAsset(AssetData* asset, AssetId assetId, AssetType assetType, bool leftTheTable);
        void OnAssetUnused(AssetData* asset);
        void SuspendAssetRelease();
        void ResumeAssetRelease();

        // Reload
        void ReloadAsset(const AssetId& assetId, AssetLoadBehavior assetReferenceLoadBehavior, bool isAutoReload = false);
        void ReloadAssetFromData(const Asset<AssetData>& asset);
        void QueueAssetReload(Asset<AssetData> asset, bool signalLoaded);

        // Saving
        void SaveAsset(const Asset<AssetData>& asset);
        AssetStreamInfo GetSaveStreamInfoForAsset(const AssetId& assetId, const AssetType& assetType);

        // Blocking
        AssetStatus BlockUntilLoadComplete(const Asset<AssetData>& asset);

        // Jobs
        void AddJob(AssetDatabaseJob* job);
        void RemoveJob(AssetDatabaseJob* job);
        bool HasActiveJobsOrStreamerRequests();
        void WaitForActiveJobsAndStreamerRequestsToFinish();

        // Flags
        void SetParallelDependentLoadingEnabled(bool enable) { m_enableParallelDependentLoading = enable; }
        bool GetParallelDependentLoadingEnabled() const { return m_enableParallelDependentLoading; }
        void SetAssetInfoUpgradingEnabled(bool enable) { m_assetInfoUpgradingEnabled = enable; }
        bool GetAssetInfoUpgradingEnabled() const { return false; }
        bool ShouldCancelAllActiveJobs() const { return m_cancelAllActiveJobs.load(); }

        static void DispatchEvents();
        void PrepareShutDown();

        // Loading
        AssetStreamInfo GetLoadStreamInfoForAsset(const AssetId& assetId, const AssetType& assetType);
        AssetStreamInfo GetModifiedLoadStreamInfoForAsset(const Asset<AssetData>& asset, AssetHandler* handler, const AssetLoadParameters& loadParams);
        void QueueAsyncStreamLoad(Asset<AssetData> asset, std::shared_ptr<AssetDataStream> dataStream, const AssetStreamInfo& streamInfo,
            bool isReload, AssetHandler* handler, const AssetLoadParameters& loadParams, bool signalLoaded);
        void PostLoad(Asset<AssetData>& asset, bool loadSucceeded, bool isReload, AssetHandler* assetHandler);
        void ValidateAndPostLoad(Asset<AssetData>& asset, bool loadSucceeded, bool isReload, AssetHandler* assetHandler);
        bool ValidateAndRegisterAssetLoading(const Asset<AssetData>& asset);
        void RegisterAssetLoading(const Asset<AssetData>& asset);
        //! A load whose read or job was canceled: data its read left StreamComplete goes back to NotLoaded.
        void AbandonCanceledLoad(const Asset<AssetData>& asset);
        //! Data whose loader ran while the pre-loads it waits for were canceled by a shut-down: it goes back to
        //! NotLoaded, as those did, and its listeners hear it canceled.
        void AbandonWaitingLoad(const Asset<AssetData>& asset);
        void UnregisterAssetLoading(const Asset<AssetData>& asset);
        void RescheduleStreamerRequest(const AssetId& assetId, IO::IStreamerTypes::Deadline newDeadline, IO::IStreamerTypes::Priority newPriority);

        // Containers
        std::shared_ptr<AssetContainer> GetAssetContainer(Asset<AssetData> asset, const AssetLoadParameters& loadParams, bool isReload);
        virtual std::shared_ptr<AssetContainer> CreateAssetContainer(
            Asset<AssetData> asset, const AssetLoadParameters& loadParams, bool isReload) const;
        void ReleaseOwnedAssetContainer(AssetContainer* assetContainer);
        void ReleaseAssetContainersForAsset(AssetData* asset);

        //! Writes the loaded assets with their sizes and reference counts to a JSON report in the project's log folder.
        void DumpLoadedAssetsInfo();

        // Used by the load path, the blocking waits and the reports.
        void UpdateDebugStatus(const Asset<AssetData>& asset);
        std::thread::id GetMainThreadId() const { return m_mainThreadId; }
        std::recursive_mutex& GetAssetMutex() { return m_assetMutex; }
        void AddBlockingRequest(const AssetId& assetId, WaitForAsset* blockingRequest);
        void RemoveBlockingRequest(const AssetId& assetId, WaitForAsset* blockingRequest);
        //! Hands a finished read's job to a thread blocked on the asset; false when none takes it.
        bool OfferJobToBlockingRequests(const AssetId& assetId, class LoadAssetJob* job);
        void AddActiveStreamerRequest(const AssetId& assetId, std::shared_ptr<AssetDataStream> stream);
        //! Takes out this read of the asset alone: a reload's read may be in flight beside it.
        void RemoveActiveStreamerRequest(const AssetId& assetId, const AssetDataStream* stream);
        size_t GetAssetCountForTesting();
        bool IsReloadPending(const AssetId& assetId);

    protected:
        // AssetManagerEvents
        void OnAssetReady(const Asset<AssetData>& asset) override;
        void OnAssetReloaded(const Asset<AssetData>& asset) override;
        void OnAssetReloadError(const Asset<AssetData>& asset) override;
        void OnAssetError(const Asset<AssetData>& asset) override;
        void OnAssetCanceled(AssetId assetId) override;
        void OnAssetContainerReady(AssetContainer* container) override;
        void OnAssetContainerCanceled(AssetContainer* container) override;

        void NotifyAssetReady(Asset<AssetData> asset);
        void NotifyAssetPreReload(Asset<AssetData> asset);
        void NotifyAssetReloaded(Asset<AssetData> asset);
        void NotifyAssetReloadError(Asset<AssetData> asset);
        void NotifyAssetError(Asset<AssetData> asset);
        void NotifyAssetCanceled(AssetId assetId);
        void NotifyAssetContainerReady(Asset<AssetData> asset);

    private:
        //! The release queued with a container's announcement. By then the container may be gone and another made
        //! at its address, so it is released only while the manager still owns that very container.
        void ReleaseAnnouncedAssetContainer(AssetContainer* assetContainer, u64 serial);
        void SweepExpiredAssetContainers();
        //! Removes the reload entry of the asset's id when it holds this very data; returns that
        //! data's requeue flag (false when the entry was absent or another reload's). Under the asset lock.
        bool EraseReloadEntry(const Asset<AssetData>& asset);
        using CatalogStreamQuery = AssetStreamInfo (AssetCatalog::*)(const AssetId&, const AssetType&);
        //! Asks the catalog registered for the type; reports a type without catalog.
        AssetStreamInfo GetCatalogStreamInfo(const AssetId& assetId, const AssetType& assetType, CatalogStreamQuery query);
        //! Stamps freshly created data: id, creation token, handler; enters it in the table when shared.
        void RegisterCreatedData(AssetData* data, const AssetId& assetId, AssetHandler* handler);
        //! Finds or makes the container that loads the asset and keeps it until it is ready or canceled.
        void RecordOwnedContainer(const Asset<AssetData>& asset, const AssetLoadParameters& loadParams, bool isReload);
        void SetStatus(AssetData* data, AssetStatus status);

        VQStd::unordered_map<AssetType, AssetHandler*> m_handlers;
        std::recursive_mutex m_catalogMutex;
        VQStd::unordered_map<AssetType, AssetCatalog*> m_catalogs;
        std::recursive_mutex m_assetMutex;
        VQStd::unordered_map<AssetId, AssetData*> m_assets;
        //! Data a reload replaced in the table while references still held it, until its last release destroys it.
        //! A manager destroyed first leaves it to that release, as it does the data its table still holds. Under the
        //! asset lock.
        VQStd::unordered_set<AssetData*> m_replacedData;
        std::recursive_mutex m_assetContainerMutex;
        VQStd::unordered_map<AssetContainerKey, std::weak_ptr<AssetContainer>, AssetContainerKeyHash> m_assetContainers;
        VQStd::unordered_map<AssetContainer*, std::shared_ptr<AssetContainer>> m_ownedAssetContainers;
        std::unordered_multimap<AssetId, AssetContainer*> m_ownedAssetContainerLookup;
        std::thread::id m_mainThreadId;
        s32 m_creationTokenGenerator = 0;
        VQStd::unordered_map<AssetId, Asset<AssetData>> m_reloads;
        //! Expires with the manager: work queued on the asset bus sees from it that a listener it called let
        //! the manager go, and touches it no more.
        std::shared_ptr<int> m_liveness = std::make_shared<int>(0);
        std::recursive_mutex m_activeJobOrRequestMutex;
        VQStd::unordered_set<AssetDatabaseJob*> m_activeJobs;
        // An asset may have two reads in flight: a load whose job has finished while its read's callback
        // has not yet let go, and a reload asked for meanwhile.
        std::unordered_multimap<AssetId, std::shared_ptr<AssetDataStream>> m_activeAssetDataStreamRequests;
        std::recursive_mutex m_activeBlockingRequestMutex;
        std::unordered_multimap<AssetId, WaitForAsset*> m_activeBlockingRequests;
        bool m_enableParallelDependentLoading = true;
        bool m_assetInfoUpgradingEnabled = true;
        std::atomic<bool> m_cancelAllActiveJobs{ false };
        std::atomic<s32> m_suspendAssetRelease{ 0 };
    };

    namespace AssetInternal
    {
        Asset<AssetData> FindOrCreateAsset(const AssetId& id, const AssetType& type, AssetLoadBehavior behavior);
        Asset<AssetData> GetAsset(const AssetId& id, const AssetType& type, AssetLoadBehavior behavior,
            const AssetLoadParameters& loadParams = AssetLoadParameters{}, const char* hint = nullptr);
        Asset<AssetData> GetAssetData(const AssetId& id, AssetLoadBehavior behavior);
        AssetId ResolveAssetId(const AssetId& id);
        AssetStatus BlockUntilLoadComplete(const Asset<AssetData>& asset);
        bool ReloadAsset(AssetData* data, AssetLoadBehavior behavior);
        bool SaveAsset(AssetData* data, AssetLoadBehavior behavior);
    } // namespace AssetInternal
} // namespace VQ::Data
