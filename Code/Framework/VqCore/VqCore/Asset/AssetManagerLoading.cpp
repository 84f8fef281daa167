// The load road of the asset manager: from a queued asset to bytes read by
// the streamer, a load job that turns them into data, and the result posted
// to the handler's InitAsset.

#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/Asset/AssetJobs.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ::Data
{
    //! What the read-completion callback needs; runs on the streamer's completion thread.
    struct LoadAssetStreamerCallback
        {
            AssetManager* m_owner;
            AssetLoadParameters m_loadParams;
            AssetHandler* m_handler;
            // Shared with the table of active requests and handed on to the load job, so the bytes
            // read outlive the table entry that is removed at the end of the callback.
            std::shared_ptr<AssetDataStream> m_dataStream;
            bool m_signalLoaded;
            bool m_isReload;
            // Held through a pointer so that the const call operator can reset it, and so that
            // copies of the callback share one tracker.
            std::shared_ptr<AssetLoadTracker> m_asset;

            // Runs for failed reads as well: the status is not judged here but passed to the load
            // job. Whichever way it goes, control reaches the clean-up at the end, so the request
            // always leaves the active table.
            void operator()(IO::IStreamerTypes::RequestStatus status) const
            {
                const AssetId assetId = m_asset->GetId();
                Asset<AssetData> asset = m_asset->GetStrongReference();
                if (!asset)
                {
                    // No load job follows on this path, so blocked waits and the manager have to
                    // be told here that the load has ended.
                    BlockingAssetLoadBus::Event(assetId, &BlockingAssetLoadEvents::OnBlockingLoadCanceled);
                    AssetManagerBus::Broadcast(&AssetManagerEvents::OnAssetCanceled, assetId);
                }
                else
                {
                    bool queued = true;
                    {
                        // Check and change form one step under the asset lock, so code that holds
                        // the lock while it reads or sets the status cannot come between them.
                        std::lock_guard<std::recursive_mutex> lock(m_owner->GetAssetMutex());
                        if (asset.GetStatus() != AssetStatus::Queued)
                        {
                            VQ_Warning("AssetManager", false, "Asset %s no longer in Queued state, abandoning load", assetId.ToString().c_str());
                            queued = false;
                        }
                        else
                        {
                            // Has to be stored before the job can run, since
                            // `ValidateAndRegisterAssetLoading` turns away data in any other
                            // state.
                            asset.GetData()->m_status.store(AssetStatus::StreamComplete);
                            m_owner->UpdateDebugStatus(asset);
                        }
                    }
                    if (queued)
                    {
                        auto* job = new LoadAssetJob(m_owner, asset, m_dataStream, m_isReload, status, m_handler, m_loadParams, m_signalLoaded);
                        // A blocking request waiting for this asset may take the job and run it
                        // itself. The job is started only when none did, otherwise it would be run
                        // twice.
                        if (!m_owner->OfferJobToBlockingRequests(assetId, job))
                        {
                            job->Start();
                        }
                    }
                }
                // The reference goes back before the request stops counting as active: a shut-down that
                // sees no request in flight must find no reference of this read left either.
                asset = Asset<AssetData>();
                m_asset->Reset();
                // Must stay the last use of the owner: once the request is no longer counted, a
                // shut-down may go on without waiting for this callback.
                m_owner->RemoveActiveStreamerRequest(assetId, m_dataStream.get());
            }
    };

    AssetStreamInfo AssetManager::GetLoadStreamInfoForAsset(const AssetId& assetId, const AssetType& assetType)
    {
        return GetCatalogStreamInfo(assetId, assetType, &AssetCatalog::GetStreamInfoForLoad);
    }

    // Asks the catalog first, then the handler for a substitute. If asset A is not in the catalog
    // and the handler names B, the result describes B's stream while the asset keeps id A, so B's
    // content is loaded as A.
    AssetStreamInfo AssetManager::GetModifiedLoadStreamInfoForAsset(
        const Asset<AssetData>& asset, AssetHandler* handler, const AssetLoadParameters& loadParams)
    {
        AssetStreamInfo info = GetLoadStreamInfoForAsset(asset.GetId(), asset.GetType());
        if (!info.IsValid() && loadParams.m_substituteMissingAsset)
        {
            const AssetId substitute = handler->AssetMissingInCatalog(asset);
            if (substitute.IsValid())
            {
                info = GetLoadStreamInfoForAsset(substitute, asset.GetType());
            }
        }
        // Called even when no valid info was found, so a handler's override has to cope with
        // invalid info.
        handler->AdjustLoadStreamInfo(info);
        return info;
    }

    void AssetManager::QueueAsyncStreamLoad(Asset<AssetData> asset, std::shared_ptr<AssetDataStream> dataStream, const AssetStreamInfo& streamInfo,
        bool isReload, AssetHandler* handler, const AssetLoadParameters& loadParams, bool signalLoaded)
    {
        LoadAssetStreamerCallback callback{ this, loadParams, handler, dataStream, signalLoaded, isReload, std::make_shared<AssetLoadTracker>(asset) };

        IO::IStreamerTypes::Deadline deadline;
        IO::IStreamerTypes::Priority priority;
        handler->GetDefaultLoadDeadlineAndPriority(asset.GetType(), deadline, priority);
        // Each setting overrides the handler's default separately: parameters with only a priority
        // keep the default deadline.
        if (loadParams.m_deadline)
        {
            deadline = *loadParams.m_deadline;
        }
        if (loadParams.m_priority)
        {
            priority = *loadParams.m_priority;
        }

        // Registered before the stream is opened, because the read may complete on another thread
        // before `Open` returns. Registering afterwards could add an entry whose removal has
        // already been tried, and it would then stay in the table.
        AddActiveStreamerRequest(asset.GetId(), dataStream);
        dataStream->Open(streamInfo.m_streamName, streamInfo.m_dataOffset, streamInfo.m_dataLen, deadline, priority, callback);
    }

    void AssetManager::AddActiveStreamerRequest(const AssetId& assetId, std::shared_ptr<AssetDataStream> stream)
    {
        std::lock_guard<std::recursive_mutex> lock(m_activeJobOrRequestMutex);
        // One id may have several streams at once, such as a load and a reload, so only the same
        // stream counts as a duplicate, not the same id.
        const auto [first, last] = m_activeAssetDataStreamRequests.equal_range(assetId);
        const bool inserted = std::none_of(first, last, [&stream](const auto& entry) { return entry.second == stream; });
        VQ_Assert(inserted, "Failed to insert streaming request into map for later retrieval by asset.");
        if (inserted)
        {
            m_activeAssetDataStreamRequests.emplace(assetId, std::move(stream));
        }
    }

    void AssetManager::RemoveActiveStreamerRequest(const AssetId& assetId, const AssetDataStream* stream)
    {
        std::lock_guard<std::recursive_mutex> lock(m_activeJobOrRequestMutex);
        const auto [first, last] = m_activeAssetDataStreamRequests.equal_range(assetId);
        const auto found = std::find_if(first, last, [stream](const auto& entry) { return entry.second.get() == stream; });
        // `last` ends the range of this id, not the whole map. Without the check, a stream that is
        // not found would erase the next id's entry or the map's end.
        if (found != last)
        {
            m_activeAssetDataStreamRequests.erase(found);
        }
    }

    // Applies to every stream active under the id, reloads included. An id whose reads have all
    // completed has no entries, and the call does nothing.
    void AssetManager::RescheduleStreamerRequest(const AssetId& assetId, IO::IStreamerTypes::Deadline newDeadline, IO::IStreamerTypes::Priority newPriority)
    {
        std::lock_guard<std::recursive_mutex> lock(m_activeJobOrRequestMutex);
        const auto [first, last] = m_activeAssetDataStreamRequests.equal_range(assetId);
        for (auto it = first; it != last; ++it)
        {
            it->second->Reschedule(newDeadline, newPriority);
        }
    }

    void AssetManager::PostLoad(Asset<AssetData>& asset, bool loadSucceeded, bool isReload, AssetHandler* assetHandler)
    {
        AssetHandler* handler = assetHandler ? assetHandler : GetHandler(asset.GetType());
        if (handler)
        {
            handler->InitAsset(asset, loadSucceeded, isReload);
        }
        else
        {
            VQ_Warning("AssetManager", false, "Couldn't find handler for asset %s (%s)", asset.GetId().ToString().c_str(), asset.GetHint().c_str());
        }
        // Sent after `InitAsset` so that a woken waiter finds its outcome, and sent for failed
        // loads and missing handlers too, so that no wait is left hanging.
        BlockingAssetLoadBus::Event(asset.GetId(), &BlockingAssetLoadEvents::OnBlockingLoadCompleted);
        UnregisterAssetLoading(asset);
    }

    void AssetManager::ValidateAndPostLoad(Asset<AssetData>& asset, bool loadSucceeded, bool isReload, AssetHandler* assetHandler)
    {
        {
            std::lock_guard<std::recursive_mutex> lock(m_assetMutex);
            const AssetStatus status = asset.GetStatus();
            // Lets one caller through per load: the first stores LoadedAwaitingReady below, and a
            // second one finds that state and returns, so `InitAsset` is not run twice.
            if (status == AssetStatus::LoadedAwaitingReady || status == AssetStatus::ReadyNotifyPending || status == AssetStatus::Ready)
            {
                return;
            }
            if (asset.GetData())
            {
                asset.GetData()->m_status.store(AssetStatus::LoadedAwaitingReady);
            }
            UpdateDebugStatus(asset);
        }
        // Called with the asset lock released, because it runs handler code and sends bus events,
        // and bus listeners may take the asset lock while the bus holds its own.
        PostLoad(asset, loadSucceeded, isReload, assetHandler);
    }

    // Claims the data for one load job. The states run Queued, StreamComplete, Loading,
    // LoadedAwaitingReady; a second job for the same data finds Loading instead of StreamComplete
    // and gets false. A reference without data has no state to claim and answers true.
    bool AssetManager::ValidateAndRegisterAssetLoading(const Asset<AssetData>& asset)
    {
        std::lock_guard<std::recursive_mutex> lock(m_assetMutex);
        AssetData* data = asset.GetData();
        if (!data)
        {
            return true;
        }
        if (data->GetStatus() != AssetStatus::StreamComplete)
        {
            return false;
        }
        data->m_status.store(AssetStatus::Loading);
        UpdateDebugStatus(asset);
        return true;
    }

    // Sets the state without the lock or a check of the previous one, so the caller must already
    // be the one in charge of this load.
    void AssetManager::RegisterAssetLoading(const Asset<AssetData>& asset)
    {
        if (AssetData* data = asset.GetData())
        {
            data->m_status.store(AssetStatus::Loading);
            UpdateDebugStatus(asset);
        }
    }

    void AssetManager::AbandonCanceledLoad(const Asset<AssetData>& asset)
    {
        // Only the load job moves data on from StreamComplete: left there, later requests would start
        // nothing and every wait on the asset would never end. One exchange, without the asset lock: a
        // shut-down holds that lock while it waits for the canceled jobs to end.
        AssetData* data = asset.GetData();
        s32 expected = static_cast<s32>(AssetStatus::StreamComplete);
        // In any other state the exchange fails and changes nothing: data that a job has already
        // moved to Loading stays with that job.
        if (data && data->m_status.compare_exchange_strong(expected, static_cast<s32>(AssetStatus::NotLoaded)))
        {
            UpdateDebugStatus(asset);
        }
    }

    // The counterpart for data already in Loading. Of several callers only the one whose exchange
    // succeeds announces the cancellation, and the state changes first, so whoever hears of it can
    // request the asset afresh from NotLoaded.
    void AssetManager::AbandonWaitingLoad(const Asset<AssetData>& asset)
    {
        AssetData* data = asset.GetData();
        s32 expected = static_cast<s32>(AssetStatus::Loading);
        if (data && data->m_status.compare_exchange_strong(expected, static_cast<s32>(AssetStatus::NotLoaded)))
        {
            UpdateDebugStatus(asset);
            OnAssetCanceled(asset.GetId());
        }
    }

    void AssetManager::UnregisterAssetLoading(const Asset<AssetData>&)
    {
    }
} // namespace VQ::Data
