#pragma once
// The asset manager's jobs and blocking waits. Every job keeps its asset alive
// and counts as active with the manager from construction to destruction, so
// shut-down and handler removal wait for it. A load job turns a finished read
// into data on a job worker, or on a thread blocked waiting for that asset.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/IO/Streamer/IStreamerTypes.h>
#include <VqCore/Jobs/Job.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace VQ::Data
{
    class AssetDataStream;
    class AssetHandler;
    class AssetManager;

    class AssetDatabaseJob
    {
    public:
        AssetDatabaseJob(AssetManager* owner, const Asset<AssetData>& asset, AssetHandler* assetHandler);
        virtual ~AssetDatabaseJob();

    protected:
        AssetManager* m_owner;
        AssetLoadTracker m_asset;
        AssetHandler* m_assetHandler;
    };

    //! A manager job that runs on the job system: it deletes itself once processed,
    //! in the global job context, so its active count ends when its work does.
    class AssetDatabaseAsyncJob
        : public AssetDatabaseJob
        , public Job
    {
    public:
        AssetDatabaseAsyncJob(AssetManager* owner, const Asset<AssetData>& asset, AssetHandler* assetHandler);
    };

    class LoadAssetJob
        : public AssetDatabaseJob
        , public Job
    {
    public:
        LoadAssetJob(AssetManager* owner, const Asset<AssetData>& asset, std::shared_ptr<AssetDataStream> dataStream, bool isReload,
            IO::IStreamerTypes::RequestStatus requestState, AssetHandler* handler, const AssetLoadParameters& loadParams, bool signalLoaded);

        void Process() override;

    private:
        bool LoadData(const Asset<AssetData>& asset);

        std::shared_ptr<AssetDataStream> m_dataStream;
        AssetLoadParameters m_loadParams;
        IO::IStreamerTypes::RequestStatus m_requestState;
        bool m_isReload;
        bool m_signalLoaded;
    };

    class SaveAssetJob : public AssetDatabaseAsyncJob
    {
    public:
        SaveAssetJob(AssetManager* owner, const Asset<AssetData>& asset, AssetHandler* assetHandler);

        void Process() override { SaveAsset(); }

    private:
        void SaveAsset();
    };

    //! One thread's wait for one asset; lives on the waiting thread's stack.
    class WaitForAsset : public BlockingAssetLoadBus::Handler
    {
    public:
        WaitForAsset(const Asset<AssetData>& assetToWaitFor, bool isMainThread);
        ~WaitForAsset() override;

        WaitForAsset(const WaitForAsset&) = delete;
        WaitForAsset& operator=(const WaitForAsset&) = delete;

        void OnBlockingLoadCompleted() override { Finish(); }
        void OnBlockingLoadCanceled() override { Finish(); }

        //! Takes a finished read's job to run on the waiting thread; a main-thread waiter refuses.
        bool QueueAssetLoadJob(LoadAssetJob* job);
        void WaitAndProcessJobs();

    private:
        void Finish();
        void Release();
        bool TryAcquire(std::chrono::milliseconds timeout);
        void AcquireForever();
        void ProcessHeldJob();

        Asset<AssetData> m_assetData;
        std::mutex m_semaphoreMutex;
        std::condition_variable m_semaphoreCondition;
        bool m_semaphoreFlag = false;
        bool m_isMainThread;
        LoadAssetJob* m_loadJob = nullptr;
        std::mutex m_loadJobMutex;
        std::atomic<bool> m_loadCompleted{ false };
    };
} // namespace VQ::Data
