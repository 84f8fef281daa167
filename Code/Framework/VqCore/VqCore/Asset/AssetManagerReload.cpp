// Reloads: new data for an id is loaded through a reload container beside the
// current data, and becomes current (the table points at it) once it is ready.
// Holders of the old data keep it until they drop it.

#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Report.h>

namespace VQ::Data
{
    void AssetManager::ReloadAsset(const AssetId& assetId, AssetLoadBehavior assetReferenceLoadBehavior, bool isAutoReload)
    {
        Asset<AssetData> newRef;
        {
            std::lock_guard<std::recursive_mutex> lock(m_assetMutex);
            auto found = m_assets.find(assetId);
            if (found == m_assets.end() || found->second->IsLoading(true))
            {
                return;
            }
            auto reload = m_reloads.find(assetId);
            if (reload != m_reloads.end())
            {
                const AssetStatus status = reload->second.GetStatus();
                if (status == AssetStatus::StreamComplete || status == AssetStatus::Loading || status == AssetStatus::LoadedAwaitingReady)
                {
                    reload->second.GetData()->SetRequeue(true);
                    return;
                }
                if (status == AssetStatus::Queued)
                {
                    return;
                }
            }

            AssetData* current = found->second;
            const bool preventAutomatic = isAutoReload && !current->HandleAutoReload();
            Asset<AssetData> currentRef(current, AssetLoadBehavior::QueueLoad);
            if (!current->IsSharedInDatabase() && !preventAutomatic)
            {
                AssetBus::QueueFunction([this, currentRef]() { NotifyAssetReloaded(currentRef); });
                return;
            }
            AssetBus::QueueFunction([this, currentRef]() { NotifyAssetPreReload(currentRef); });
            if (preventAutomatic)
            {
                return;
            }

            AssetHandler* handler = GetHandler(currentRef.GetType());
            if (!handler)
            {
                VQ_Assert(false, "No handler was registered for this asset [type:%s id:%s]!", currentRef.GetType().ToFixedString().c_str(),
                    assetId.ToString().c_str());
                return;
            }
            AssetData* newData = handler->CreateAsset(assetId, currentRef.GetType());
            if (!newData)
            {
                return;
            }
            newData->m_assetId = assetId;
            newData->RegisterWithHandler(handler);
            newData->m_status.exchange(AssetStatus::Queued);
            newRef = Asset<AssetData>(newData, assetReferenceLoadBehavior);
            m_reloads[assetId] = newRef;
            UpdateDebugStatus(newRef);
        }
        RecordOwnedContainer(newRef, AssetLoadParameters{}, true);
    }

    void AssetManager::QueueAssetReload(Asset<AssetData> asset, bool signalLoaded)
    {
        AssetHandler* handler = GetHandler(asset.GetType());
        if (!handler)
        {
            VQ_Assert(false, "No handler was registered for this asset [type:%s id:%s]!", asset.GetType().ToFixedString().c_str(),
                asset.GetId().ToString().c_str());
            return;
        }
        const AssetLoadParameters defaults;
        const AssetStreamInfo info = GetModifiedLoadStreamInfoForAsset(asset, handler, defaults);
        if (info.m_streamName.empty())
        {
            VQ_Error("AssetDatabase", false, "Failed to retrieve required load stream information for asset %s (%s)", asset.GetId().ToString().c_str(),
                asset.GetHint().c_str());
            PostLoad(asset, false, true, handler);
            return;
        }
        auto stream = std::make_shared<AssetDataStream>(handler->GetLoadBufferAllocator());
        QueueAsyncStreamLoad(asset, stream, info, true, handler, defaults, signalLoaded);
    }

    void AssetManager::OnAssetReloaded(const Asset<AssetData>& asset)
    {
        Asset<AssetData> copy = asset;
        AssetBus::QueueFunction([this, copy]() { NotifyAssetReloaded(copy); });
    }

    void AssetManager::OnAssetReloadError(const Asset<AssetData>& asset)
    {
        Asset<AssetData> copy = asset;
        AssetBus::QueueFunction([this, copy]() { NotifyAssetReloadError(copy); });
    }

    void AssetManager::NotifyAssetPreReload(Asset<AssetData> asset)
    {
        AssetBus::Event(asset.GetId(), &AssetEvents::OnAssetPreReload, asset);
    }

    void AssetManager::NotifyAssetReloaded(Asset<AssetData> asset)
    {
        AssignAssetData(asset);
    }

    void AssetManager::NotifyAssetReloadError(Asset<AssetData> asset)
    {
        bool requeue = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_assetMutex);
            requeue = EraseReloadEntry(asset);
        }
        AssetLoadBus::Event(asset.GetId(), &AssetLoadEvents::OnAssetReloadError, asset);
        AssetBus::Event(asset.GetId(), &AssetEvents::OnAssetReloadError, asset);
        // A reload asked for while this one was reading (the file changed again, perhaps mended) still runs.
        if (requeue)
        {
            ReloadAsset(asset.GetId(), asset.GetAutoLoadBehavior(), false);
        }
    }

    void AssetManager::AssignAssetData(const Asset<AssetData>& asset)
    {
        AssetData* newData = asset.GetData();
        VQ_Assert(newData != nullptr, "Reloaded data is missing!");
        if (!newData)
        {
            return;
        }
        if (newData->IsSharedInDatabase())
        {
            // Data of another type under the id would hide the registered data from every typed lookup while
            // its holders were told it had been replaced: it is refused before anything changes.
            bool refusedReload = false;
            {
                std::lock_guard<std::recursive_mutex> lock(m_assetMutex);
                const auto found = m_assets.find(asset.GetId());
                if (found != m_assets.end() && found->second->RTTI_GetType() != newData->RTTI_GetType())
                {
                    VQ_Assert(false, "New and old data types are mismatched!");
                    const auto reload = m_reloads.find(asset.GetId());
                    refusedReload = reload != m_reloads.end() && reload->second.GetData() == newData;
                    if (!refusedReload)
                    {
                        return;
                    }
                }
            }
            if (refusedReload)
            {
                // The reload that read this data ends here, as failed: left in the table it would stay pending and
                // take in every later request for the id, and its container would wait for an end never sent.
                NotifyAssetReloadError(asset);
                return;
            }
        }
        newData->m_status.exchange(AssetStatus::Ready);
        UpdateDebugStatus(asset);

        bool requeue = false;
        // The data replaced while the table held it with no references (release was suspended):
        // nothing can find it any more, so it goes once the lock is given back.
        AssetData* unreferenced = nullptr;
        if (newData->IsSharedInDatabase())
        {
            std::lock_guard<std::recursive_mutex> lock(m_assetMutex);
            auto found = m_assets.find(asset.GetId());
            // Data replaced before and handed back is the table's again.
            m_replacedData.erase(newData);
            if (found != m_assets.end())
            {
                newData->m_creationToken = ++m_creationTokenGenerator;
                if (found->second != newData)
                {
                    found->second->m_creationToken = -1;
                    if (found->second->GetWeakUseCount() == 0)
                    {
                        unreferenced = found->second;
                    }
                    else
                    {
                        // Its holders keep it past this table, and perhaps past the manager.
                        m_replacedData.insert(found->second);
                    }
                }
                found->second = newData;
            }
            else
            {
                newData->m_creationToken = ++m_creationTokenGenerator;
                m_assets.emplace(asset.GetId(), newData);
            }
            requeue = EraseReloadEntry(asset);
        }
        if (unreferenced)
        {
            ReleaseAsset(unreferenced, unreferenced->GetId(), unreferenced->RTTI_GetType(), false);
        }
        AssetLoadBus::Event(asset.GetId(), &AssetLoadEvents::OnAssetReloaded, asset);
        AssetBus::Event(asset.GetId(), &AssetEvents::OnAssetReloaded, asset);
        if (requeue)
        {
            ReloadAsset(asset.GetId(), asset.GetAutoLoadBehavior(), false);
        }
    }

    void AssetManager::ReloadAssetFromData(const Asset<AssetData>& asset)
    {
        AssetData* newData = asset.GetData();
        VQ_Assert(newData != nullptr, "Asset data for reload is missing.");
        if (!newData)
        {
            return;
        }
        {
            std::lock_guard<std::recursive_mutex> lock(m_assetMutex);
            auto found = m_assets.find(asset.GetId());
            if (found == m_assets.end())
            {
                VQ_Assert(false, "Unable to reload asset %s because it's not in the AssetManager's asset list.", asset.ToString().c_str());
                return;
            }
            if (found->second->RTTI_GetType() != newData->RTTI_GetType())
            {
                VQ_Assert(false, "New and old data types are mismatched!");
                return;
            }
            if (found->second == newData)
            {
                return;
            }
        }
        // Sent without the asset lock: handlers look assets up while the bus holds
        // its own lock, so holding both here would take them in the other order.
        AssetBus::Event(asset.GetId(), &AssetEvents::OnAssetPreReload, asset);
        if (!GetHandler(newData->RTTI_GetType()))
        {
            VQ_Assert(false, "No handler was registered for this asset [type:%s id:%s]!", newData->RTTI_GetType().ToFixedString().c_str(),
                asset.GetId().ToString().c_str());
        }
        AssignAssetData(asset);
    }

    // The entry belongs to the reload that made it: data handed over by ReloadAssetFromData while a reload
    // from disk reads must leave that reload's entry (and its requeue mark) alone.
    bool AssetManager::EraseReloadEntry(const Asset<AssetData>& asset)
    {
        auto reload = m_reloads.find(asset.GetId());
        if (reload == m_reloads.end() || reload->second.GetData() != asset.GetData())
        {
            return false;
        }
        const bool requeue = reload->second.GetData()->GetRequeue();
        m_reloads.erase(reload);
        return requeue;
    }

    bool AssetManager::IsReloadPending(const AssetId& assetId)
    {
        std::lock_guard<std::recursive_mutex> lock(m_assetMutex);
        return m_reloads.find(assetId) != m_reloads.end();
    }
} // namespace VQ::Data
