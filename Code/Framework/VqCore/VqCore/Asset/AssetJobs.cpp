/*
 * Runs asset loads and saves as jobs, and lets a thread block until one asset's load has ended. A
 * load job checks for cancellation, claims the asset under the manager's mutex, has the handler
 * read the stream, then passes the result to a waiting container or to the manager's PostLoad. A
 * save job writes through memory or straight to the file, one save per file at a time.
 * WaitForAsset can take over a load job and run it on the blocked thread; its semaphore flag wakes
 * that thread both for a handed-over job and for the end of the load.
 */
#include <VqCore/Asset/AssetJobs.h>

#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/Asset/AssetHandler.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/Jobs/JobContext.h>
#include <VqCore/Utils/WholeFile.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

// The two warning variables are defined here but read in AssetHandler.cpp, which declares them
// with VQ_CVAR_EXTERNED.
VQ_CVAR(bool, cl_assetLoadWarningEnable, false, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Enable warnings that show when AssetHandler::LoadAssetData has exceeded the time set in cl_assetLoadWarningMsThreshold.");
VQ_CVAR(VQ::u32, cl_assetLoadWarningMsThreshold, 100, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Number of milliseconds that AssetHandler::LoadAssetData can execute for before printing a warning.");
VQ_CVAR(VQ::s32, cl_assetLoadDelay, 0, nullptr, VQ::ConsoleFunctorFlags::Null, "Number of milliseconds to artifically delay an asset load.");
VQ_CVAR(bool, cl_assetLoadError, false, nullptr, VQ::ConsoleFunctorFlags::Null, "Enable failure of all asset loads.");

namespace VQ::Data
{
    namespace
    {
        //! Saves that write one file take turns. Each opens the file to write it from its start, so a second one
        //! running meanwhile would cut what the first is writing and both would write into it. Saves of other
        //! files go on at the same time.
        class SaveTurn
        {
        public:
            // Counts itself in under the map's lock before it blocks on the file's mutex, so the
            // entry cannot be erased while a save waits on it. The map's lock is let go first;
            // held while waiting, it would stop saves of other files as well.
            explicit SaveTurn(const VQStd::string& streamName)
            {
                {
                    std::lock_guard<std::mutex> lock(TurnsMutex());
                    // The iterator stays valid while other files' entries come and go, as std::map
                    // does not move its nodes. That also suits the mutex inside, which cannot be
                    // moved.
                    m_entry = Turns().try_emplace(streamName).first;
                    ++m_entry->second.m_waiting;
                }
                m_entry->second.m_mutex.lock();
            }
            ~SaveTurn()
            {
                // The file's mutex is unlocked before the entry may be erased, since destroying a
                // locked mutex is undefined. With two saves of one file the count is 2: the first
                // to leave lowers it to 1 and keeps the entry, the second reaches 0 and erases it.
                m_entry->second.m_mutex.unlock();
                std::lock_guard<std::mutex> lock(TurnsMutex());
                if (--m_entry->second.m_waiting == 0)
                {
                    Turns().erase(m_entry);
                }
            }
            SaveTurn(const SaveTurn&) = delete;
            SaveTurn& operator=(const SaveTurn&) = delete;

        private:
            struct File
            {
                std::mutex m_mutex;
                // Counts the save that holds the mutex as well as those queued behind it.
                std::size_t m_waiting = 0;
            };
            using Files = std::map<VQStd::string, File>;

            static std::mutex& TurnsMutex()
            {
                static std::mutex s_mutex;
                return s_mutex;
            }
            static Files& Turns()
            {
                static Files s_files;
                return s_files;
            }

            Files::iterator m_entry;
        };
    } // namespace

    AssetDatabaseJob::AssetDatabaseJob(AssetManager* owner, const Asset<AssetData>& asset, AssetHandler* assetHandler)
        : m_owner(owner)
        , m_asset(asset)
        , m_assetHandler(assetHandler)
    {
        owner->AddJob(this);
    }

    AssetDatabaseJob::~AssetDatabaseJob()
    {
        // The reference goes first: the manager waits on the job count, and the release may destroy the data.
        m_asset.Reset();
        m_owner->RemoveJob(this);
    }

    LoadAssetJob::LoadAssetJob(AssetManager* owner, const Asset<AssetData>& asset, std::shared_ptr<AssetDataStream> dataStream, bool isReload,
        IO::IStreamerTypes::RequestStatus requestState, AssetHandler* handler, const AssetLoadParameters& loadParams, bool signalLoaded)
        : AssetDatabaseJob(owner, asset, handler)
        , Job(true, JobContext::GetGlobalContext(), false, 0)
        , m_dataStream(std::move(dataStream))
        , m_loadParams(loadParams)
        , m_requestState(requestState)
        , m_isReload(isReload)
        , m_signalLoaded(signalLoaded)
    {
        VQ_Assert(m_dataStream != nullptr, "Data stream pointer received through the callback from VQ::IO::Streamer is invalid.");
        // These are the states in which a read has ended. Process turns Canceled into a cancel
        // notice, and LoadData turns Failed into a failed load.
        VQ_Assert(requestState == IO::IStreamerTypes::RequestStatus::Completed || requestState == IO::IStreamerTypes::RequestStatus::Canceled ||
                requestState == IO::IStreamerTypes::RequestStatus::Failed,
            "AssetManager::LoadAssetJob was called with an unexpected streamer state: %i", static_cast<int>(requestState));
    }

    void LoadAssetJob::Process()
    {
        // The local reference keeps the asset alive for the whole run. It can come back empty, in
        // which case the job ends as canceled.
        Asset<AssetData> asset = m_asset.GetStrongReference();
        if (!AssetManager::IsReady())
        {
            VQ_Assert(false, "Asset Manager shutdown didn't clean up pending asset loads properly.");
            return;
        }
        if (m_owner->ShouldCancelAllActiveJobs() || !asset || m_requestState == IO::IStreamerTypes::RequestStatus::Canceled)
        {
            if (asset)
            {
                m_owner->AbandonCanceledLoad(asset);
            }
            // The id comes from m_asset because the local reference may be empty here. A thread in
            // WaitForAsset relies on this event to end its loop.
            BlockingAssetLoadBus::Event(m_asset.GetId(), &BlockingAssetLoadEvents::OnBlockingLoadCanceled);
            AssetManagerBus::Broadcast(&AssetManagerEvents::OnAssetCanceled, m_asset.GetId());
            return;
        }
        {
            // The status check and the registration share one lock, so code that takes the same
            // mutex cannot change the status between them. An asset in another status is left
            // alone and no event is sent.
            std::lock_guard<std::recursive_mutex> lock(m_owner->GetAssetMutex());
            if (asset.GetStatus() != AssetStatus::StreamComplete)
            {
                return;
            }
            m_owner->RegisterAssetLoading(asset);
        }

        const bool success = LoadData(asset);
        bool delivered = false;
        // A failed load is not offered to the container; it goes to PostLoad even when
        // m_signalLoaded is set.
        if (m_signalLoaded && success)
        {
            // The container that holds this asset back for its pre-loads finishes it. With the container gone
            // (let go while the read was queued) nobody would: the asset would stay loading for good.
            AssetLoadBus::Event(asset.GetId(),
                [&asset, &delivered](AssetLoadEvents* handler)
                {
                    handler->OnAssetDataLoaded(asset);
                    delivered = true;
                });
        }
        if (!delivered)
        {
            m_owner->PostLoad(asset, success, m_isReload, m_assetHandler);
        }
    }

    // Returns true for LoadComplete alone: a handler that answers MoreDataRequired counts as
    // failed, because the job does not call it a second time.
    bool LoadAssetJob::LoadData(const Asset<AssetData>& asset)
    {
        const s32 delay = cl_assetLoadDelay;
        if (delay > 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        }
        // Checked after the delay, so a forced or failed load is held up just as a good one is,
        // and the handler does not see its stream.
        if (cl_assetLoadError || m_requestState != IO::IStreamerTypes::RequestStatus::Completed || !m_dataStream || !m_dataStream->IsOpen())
        {
            return false;
        }
        return m_assetHandler->LoadAssetDataFromStream(asset, m_dataStream, m_loadParams.m_assetLoadFilterCB) == AssetHandler::LoadResult::LoadComplete;
    }

    AssetDatabaseAsyncJob::AssetDatabaseAsyncJob(AssetManager* owner, const Asset<AssetData>& asset, AssetHandler* assetHandler)
        : AssetDatabaseJob(owner, asset, assetHandler)
        , Job(true, JobContext::GetGlobalContext(), false, 0)
    {
    }

    SaveAssetJob::SaveAssetJob(AssetManager* owner, const Asset<AssetData>& asset, AssetHandler* assetHandler)
        : AssetDatabaseAsyncJob(owner, asset, assetHandler)
    {
    }

    void SaveAssetJob::SaveAsset()
    {
        Asset<AssetData> asset = m_asset.GetStrongReference();
        VQ_PROFILE_SCOPE(VqCore, "void VQ::Data::SaveAssetJob::SaveAsset()");
        bool success = false;
        const AssetStreamInfo info = m_owner->GetSaveStreamInfoForAsset(asset.GetId(), asset.GetType());
        // An empty stream name skips the writing, yet the event at the end still goes out, with
        // success false.
        if (!info.m_streamName.empty())
        {
            // Held to the end of this block, so the whole write, including the replacing of the
            // file, falls within one turn.
            const SaveTurn turn(info.m_streamName);
            const auto mode = static_cast<IO::OpenMode>(info.m_streamFlags);
            // A save that replaces the whole file is written aside first and replaces the file only once whole: a
            // handler or a disk that fails part-way then keeps the file saved before, where opening it to write
            // would have emptied it at once.
            if (IO::FileIOBase::GetInstance() && info.m_dataOffset == 0 && IO::AnyFlag(mode, IO::OpenMode::Write) &&
                !IO::AnyFlag(mode, IO::OpenMode::Append | IO::OpenMode::Update))
            {
                // The handler writes to memory, and the && below means that a handler returning
                // false leaves the file untouched.
                VQStd::vector<u8> bytes;
                IO::ByteContainerStream memory(&bytes);
                const Utils::MissingFolders folders =
                    IO::AnyFlag(mode, IO::OpenMode::CreatePath) ? Utils::MissingFolders::Create : Utils::MissingFolders::Refuse;
                success = m_assetHandler->SaveAssetData(asset, &memory) &&
                    Utils::WriteFile(std::as_bytes(std::span<const u8>(bytes.data(), bytes.size())), IO::PathView(info.m_streamName), folders);
            }
            else
            {
                // Appends, updates and saves at an offset must keep what the file already holds,
                // so they write to it in place. The handler is called even when the file did not
                // open.
                IO::FileIOStream stream(info.m_streamName.c_str(), mode);
                // A file that could not be opened is the handler's failure to report, not a stream to position.
                if (stream.IsOpen())
                {
                    stream.Seek(static_cast<IO::OffsetType>(info.m_dataOffset), IO::GenericStream::SeekMode::Begin);
                }
                success = m_assetHandler->SaveAssetData(asset, &stream);
            }
        }
        AssetBus::QueueEvent(asset.GetId(), &AssetEvents::OnAssetSaved, asset, success);
    }

    WaitForAsset::WaitForAsset(const Asset<AssetData>& assetToWaitFor, bool isMainThread)
        : m_assetData(assetToWaitFor)
        , m_isMainThread(isMainThread)
    {
        // From here on a job may be handed over, even before WaitAndProcessJobs is called. The
        // semaphore flag stays set in that case, so the first wait returns at once.
        AssetManager::Instance().AddBlockingRequest(m_assetData.GetId(), this);
    }

    WaitForAsset::~WaitForAsset()
    {
        // The request is withdrawn first because m_loadJob is then read without its mutex. A job
        // still held is run rather than dropped, as this object owns it.
        AssetManager::Instance().RemoveBlockingRequest(m_assetData.GetId(), this);
        if (m_loadJob)
        {
            VQ_Assert(false, "Blocking load request is being deleted before it could process the blocking load.");
            ProcessHeldJob();
        }
        BusDisconnect();
    }

    // Returning true passes ownership: ProcessHeldJob runs the job and deletes it. On false the
    // job stays with the caller.
    bool WaitForAsset::QueueAssetLoadJob(LoadAssetJob* job)
    {
        if (m_isMainThread)
        {
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(m_loadJobMutex);
            if (m_loadJob)
            {
                VQ_Assert(false, "Trying to process multiple load jobs for the same asset with the same blocking handler.");
                return false;
            }
            m_loadJob = job;
        }
        // Wakes the waiter after m_loadJobMutex is let go, as ProcessHeldJob takes that mutex
        // next.
        Release();
        return true;
    }

    void WaitForAsset::WaitAndProcessJobs()
    {
        // Connecting must come before the status check. In the other order, a load that ended
        // between the two would send its event to nobody and the loop would not end.
        BusConnect(m_assetData.GetId());
        // A load that finished before the connection sends nothing more: the status tells.
        auto finishedAlready = [this]() {
            const AssetStatus status = m_assetData.GetStatus();
            return status == AssetStatus::Ready || status == AssetStatus::ReadyNotifyPending || status == AssetStatus::Error ||
                status == AssetStatus::NotLoaded;
        };
        if (!finishedAlready())
        {
            while (!m_loadCompleted.load())
            {
                if (m_isMainThread)
                {
                    // The main thread waits in steps of 1 ms and dispatches events after each step
                    // that times out, since events queued for it would otherwise sit for as long
                    // as it blocks here.
                    if (!TryAcquire(std::chrono::milliseconds(1)))
                    {
                        AssetManager::DispatchEvents();
                    }
                }
                else
                {
                    AcquireForever();
                }
                // A wake-up may mean a job, the end of the load, or both. Without a job this does
                // nothing, and the loop condition then tests for the end.
                ProcessHeldJob();
            }
        }
        if (m_isMainThread)
        {
            AssetManager::DispatchEvents();
        }
        if (BusIsConnectedId(m_assetData.GetId()))
        {
            BusDisconnect();
        }
    }

    void WaitForAsset::ProcessHeldJob()
    {
        // The mutex stays locked while the job runs. Finish may be called from inside Process; it
        // takes m_semaphoreMutex instead, so it does not deadlock here.
        std::lock_guard<std::mutex> lock(m_loadJobMutex);
        if (m_loadJob)
        {
            LoadAssetJob* job = m_loadJob;
            m_loadJob = nullptr;
            job->Process();
            // This run bypasses the job system, so the deletion that normally follows an
            // auto-delete job's run has to happen here.
            if (job->IsAutoDelete())
            {
                delete job;
            }
        }
    }

    void WaitForAsset::Finish()
    {
        // Set before the release: a waiter woken first could still read false, go back to waiting
        // and get no further signal.
        m_loadCompleted = true;
        Release();
    }

    // The flag is no counter: two releases before an acquire give one wake-up. That is enough,
    // because the loop looks for both a job and the end of the load after waking.
    void WaitForAsset::Release()
    {
        {
            std::lock_guard<std::mutex> lock(m_semaphoreMutex);
            m_semaphoreFlag = true;
        }
        m_semaphoreCondition.notify_all();
    }

    bool WaitForAsset::TryAcquire(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_semaphoreMutex);
        // The predicate guards against spurious wake-ups and lets a release made before the wait
        // count.
        if (!m_semaphoreCondition.wait_for(lock, timeout, [this]() { return m_semaphoreFlag; }))
        {
            return false;
        }
        m_semaphoreFlag = false;
        return true;
    }

    void WaitForAsset::AcquireForever()
    {
        std::unique_lock<std::mutex> lock(m_semaphoreMutex);
        m_semaphoreCondition.wait(lock, [this]() { return m_semaphoreFlag; });
        m_semaphoreFlag = false;
    }
} // namespace VQ::Data
