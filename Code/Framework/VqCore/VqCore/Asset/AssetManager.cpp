#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Asset/AssetManagerHold.h>

#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/Asset/AssetJobs.h>
#include <VqCore/Asset/AssetOrphans.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Module/Environment.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace VQ::Data
{
    namespace
    {
        // Every module of the process sees the one manager through this variable. Any thread may ask for the
        // manager (a loading job asks whether one exists), and the variable is looked up again on every question
        // until a manager exists: the variable and the slot it names are read and written under this lock.
        std::mutex& InstanceMutex()
        {
            static std::mutex s_mutex;
            return s_mutex;
        }

        EnvironmentVariable<AssetManager*>& InstanceVariable()
        {
            static EnvironmentVariable<AssetManager*> s_variable;
            return s_variable;
        }

        //! The caller holds InstanceMutex.
        AssetManager* CurrentInstanceLocked()
        {
            EnvironmentVariable<AssetManager*>& variable = InstanceVariable();
            if (!variable.IsConstructed())
            {
                variable = Environment::FindVariable<AssetManager*>("AssetDatabaseInstance");
            }
            return variable.IsConstructed() ? *variable : nullptr;
        }

        AssetManager* CurrentInstance()
        {
            std::lock_guard<std::mutex> lock(InstanceMutex());
            return CurrentInstanceLocked();
        }

        // The holds of threads that use the manager outside its own jobs, under InstanceMutex. The manager being
        // destroyed is named, not asked: until the slot is emptied after the destructor it may be freed memory.
        struct Holds
        {
            struct Entry
            {
                const AssetManager* m_manager;
                std::thread::id m_thread;
            };
            VQStd::vector<Entry> m_entries;
            const AssetManager* m_closing = nullptr;
            //! Changes whenever the slot does, so a hold never mistakes a new manager at the old address for its own.
            u64 m_generation = 0;
            std::condition_variable m_released;
            //! Wakes holders asleep between two uses when their manager starts going or leaves its slot.
            std::condition_variable m_going;
        };

        Holds& CurrentHolds()
        {
            // Never destroyed: a holder's thread may still let go while the process's static objects are going.
            static Holds* s_holds = new Holds();
            return *s_holds;
        }

        //! The slot the manager is kept in, made when missing; the caller holds InstanceMutex.
        AssetManager*& CreatedInstanceSlot()
        {
            EnvironmentVariable<AssetManager*>& variable = InstanceVariable();
            if (!variable.IsConstructed())
            {
                variable = Environment::CreateVariable<AssetManager*>("AssetDatabaseInstance", nullptr);
            }
            return *variable;
        }

        //! Puts manager in the slot; returns what was there.
        AssetManager* ExchangeInstance(AssetManager* manager)
        {
            std::lock_guard<std::mutex> lock(InstanceMutex());
            Holds& holds = CurrentHolds();
            ++holds.m_generation;
            AssetManager* previous = std::exchange(CreatedInstanceSlot(), manager);
            if (holds.m_closing == previous)
            {
                holds.m_closing = nullptr;
            }
            holds.m_going.notify_all();
            return previous;
        }

        VQStd::string HintOrUnknown(const Asset<AssetData>& asset)
        {
            return asset.GetHint().empty() ? VQStd::string("<unknown>") : asset.GetHint();
        }

        // Asked of the registry at every report: a listener that has left may be gone, and a kept pointer would
        // tell a freed object, while a listener registered later would never hear anything.
        IDebugAssetEvent* DebugListener()
        {
            return ::VQ::Interface<IDebugAssetEvent>::Get();
        }
    } // namespace

    bool AssetManager::Create(const Descriptor& desc)
    {
        // Creating and destroying the manager is the owner's, on one thread; the lock is for those who ask.
        if (CurrentInstance())
        {
            // The manager kept is the other owner's: a caller told "created" would later destroy it under them.
            VQ_Assert(false, "AssetManager already created!");
            return false;
        }
        ExchangeInstance(new AssetManager(desc));
        return true;
    }

    void AssetManager::Destroy()
    {
        AssetManager* manager = nullptr;
        bool going = false;
        {
            std::lock_guard<std::mutex> lock(InstanceMutex());
            manager = CurrentInstanceLocked();
            going = manager != nullptr && CurrentHolds().m_closing == manager;
        }
        if (!manager)
        {
            VQ_Assert(false, "AssetManager not created!");
            return;
        }
        if (going)
        {
            // Its end delivers the queued events, and a listener there may end it again: it would be freed twice.
            VQ_Assert(false, "AssetManager is already being destroyed!");
            return;
        }
        delete manager;
        ExchangeInstance(nullptr);
    }

    bool AssetManager::SetInstance(AssetManager* assetManager)
    {
        const AssetManager* previous = ExchangeInstance(assetManager);
        VQ_Assert(previous == nullptr || assetManager == nullptr,
            "AssetManager::SetInstance was called without first destroying the old instance and setting it to nullptr.  This will cause the "
            "previous AssetManager instance to leak.");
        return true;
    }

    bool AssetManager::IsReady()
    {
        return CurrentInstance() != nullptr;
    }

    AssetManager& AssetManager::Instance()
    {
        AssetManager* manager = CurrentInstance();
        VQ_Assert(manager != nullptr, "AssetManager not created!");
        return *manager;
    }

    AssetManager::AssetManager(const Descriptor&)
        : m_mainThreadId(std::this_thread::get_id())
    {
        AssetManagerBus::Handler::BusConnect();
    }

    AssetManagerHold::AssetManagerHold()
    {
        std::lock_guard<std::mutex> lock(InstanceMutex());
        AssetManager* manager = CurrentInstanceLocked();
        Holds& holds = CurrentHolds();
        if (manager && holds.m_closing != manager)
        {
            m_manager = manager;
            m_generation = holds.m_generation;
            m_thread = std::this_thread::get_id();
            holds.m_entries.push_back({ manager, m_thread });
        }
    }

    AssetManagerHold::~AssetManagerHold()
    {
        if (!m_manager)
        {
            return;
        }
        std::lock_guard<std::mutex> lock(InstanceMutex());
        Holds& holds = CurrentHolds();
        const auto entry = std::find_if(holds.m_entries.begin(), holds.m_entries.end(),
            [this](const Holds::Entry& e) { return e.m_manager == m_manager && e.m_thread == m_thread; });
        if (entry != holds.m_entries.end())
        {
            holds.m_entries.erase(entry);
        }
        holds.m_released.notify_all();
    }

    AssetManager* AssetManagerHold::Get() const
    {
        if (!m_manager)
        {
            return nullptr;
        }
        std::lock_guard<std::mutex> lock(InstanceMutex());
        return IsCurrentLocked() ? m_manager : nullptr;
    }

    bool AssetManagerHold::SleepUnlessGoing(std::chrono::milliseconds interval) const
    {
        if (!m_manager)
        {
            return false;
        }
        std::unique_lock<std::mutex> lock(InstanceMutex());
        CurrentHolds().m_going.wait_for(lock, interval, [this] { return !IsCurrentLocked(); });
        return IsCurrentLocked();
    }

    bool AssetManagerHold::IsCurrentLocked() const
    {
        const Holds& holds = CurrentHolds();
        return holds.m_generation == m_generation && CurrentInstanceLocked() == m_manager && holds.m_closing != m_manager;
    }

    AssetManager::~AssetManager()
    {
        // Holders on other threads let go before anything is torn down; they see the cancel and stop asking. The
        // events are dispatched meanwhile, as the wait for the jobs does, since a holder may be waiting on a load.
        // A hold of this very thread is the caller's own, below us on its stack: waiting for it would never end.
        m_cancelAllActiveJobs = true;
        {
            std::unique_lock<std::mutex> lock(InstanceMutex());
            Holds& holds = CurrentHolds();
            if (CurrentInstanceLocked() == this)
            {
                // Cleared when the slot is emptied; a manager never published would leave a stale name behind.
                holds.m_closing = this;
                holds.m_going.notify_all();
            }
            const std::thread::id self = std::this_thread::get_id();
            const auto heldElsewhere = [this, &holds, self]
            {
                return std::any_of(holds.m_entries.begin(), holds.m_entries.end(),
                    [this, self](const Holds::Entry& e) { return e.m_manager == this && e.m_thread != self; });
            };
            while (heldElsewhere())
            {
                lock.unlock();
                DispatchEvents();
                lock.lock();
                holds.m_released.wait_for(lock, std::chrono::milliseconds(1), [&heldElsewhere] { return !heldElsewhere(); });
            }
        }
        PrepareShutDown();
        // Not under the asset lock: unregistering delivers the queued events, whose listeners may ask the manager
        // for assets, which takes that lock inside the notification bus's lock; holding it here would take the
        // two in the other order. The handler table is the registering thread's, as for RegisterHandler.
        while (!m_handlers.empty())
        {
            AssetHandler* handler = m_handlers.begin()->second;
            UnregisterHandler(handler);
            // Handlers handed over with `new` are the manager's to end; one inside its owner only leaves.
            if (!handler->m_heldByItsOwner)
            {
                delete handler;
            }
        }
        AssetManagerBus::Handler::BusDisconnect();
        // References kept past the manager (an announcement's arguments, a holder destroyed later)
        // come back to no table; their last release destroys the data instead of leaking it.
        std::lock_guard<std::recursive_mutex> lock(m_assetMutex);
        for (const auto& [assetId, data] : m_assets)
        {
            if (data->GetWeakUseCount() > 0)
            {
                AssetInternal::AdoptOrphan(data);
            }
        }
        for (AssetData* data : m_replacedData)
        {
            AssetInternal::AdoptOrphan(data);
        }
        m_replacedData.clear();
    }

    void AssetManager::PrepareShutDown()
    {
        m_cancelAllActiveJobs = true;
        WaitForActiveJobsAndStreamerRequestsToFinish();
        {
            std::lock_guard<std::recursive_mutex> lock(m_assetContainerMutex);
            m_ownedAssetContainerLookup.clear();
            m_ownedAssetContainers.clear();
            m_assetContainers.clear();
        }
        // A reload whose job was canceled above never completes; its new data goes now, while its handler
        // is still registered to destroy it. Dropped outside the lock and after leaving the table, since the
        // release looks the table up.
        VQStd::unordered_map<AssetId, Asset<AssetData>> abandonedReloads;
        {
            std::lock_guard<std::recursive_mutex> lock(m_assetMutex);
            abandonedReloads.swap(m_reloads);
        }
        abandonedReloads.clear();
        DispatchEvents();
    }

    // Registration ---------------------------------------------------------------

    void AssetManager::RegisterHandler(AssetHandler* handler, const AssetType& assetType)
    {
        if (!handler)
        {
            VQ_Error("AssetDatabase", false, "Attempting to register a null asset handler!");
            return;
        }
        const auto [entry, added] = m_handlers.emplace(assetType, handler);
        if (!added)
        {
            // The same handler again for its type (a component activated twice) is no conflict: it stays counted once.
            if (entry->second != handler)
            {
                VQ_Error("AssetDatabase", false, "Asset type %s already has a handler registered! New registration ignored!",
                    assetType.ToFixedString().c_str());
            }
            return;
        }
        handler->m_nHandledTypes.fetch_add(1);
    }

    void AssetManager::UnregisterHandler(AssetHandler* handler)
    {
        if (!handler)
        {
            VQ_Error("AssetDatabase", false, "Attempting to unregister a null asset handler!");
            return;
        }
        // Waiting dispatches the queued events, whose handlers may register or unregister handlers
        // themselves: no position in the table outlives a wait, so it is looked up afresh each time.
        for (;;)
        {
            const auto entry = std::find_if(m_handlers.begin(), m_handlers.end(), [handler](const auto& e) { return e.second == handler; });
            if (entry == m_handlers.end())
            {
                return;
            }
            const AssetType assetType = entry->first;
            WaitForActiveJobsAndStreamerRequestsToFinish();
            {
                std::lock_guard<std::recursive_mutex> lock(m_assetMutex);
                for (auto& [assetId, data] : m_assets)
                {
                    if (data->GetRegisteredHandler() == handler)
                    {
                        VQ_Error("AssetManager", false, "Asset handler for %s is being removed, when assetid %s is still loaded!\n",
                            assetType.ToFixedString().c_str(), assetId.ToString().c_str());
                        data->UnregisterWithHandler();
                    }
                }
            }
            const auto stillOurs = m_handlers.find(assetType);
            if (stillOurs != m_handlers.end() && stillOurs->second == handler)
            {
                m_handlers.erase(stillOurs);
                handler->m_nHandledTypes.fetch_sub(1);
            }
        }
    }

    AssetHandler* AssetManager::GetHandler(const AssetType& assetType)
    {
        auto it = m_handlers.find(assetType);
        return it != m_handlers.end() ? it->second : nullptr;
    }

    void AssetManager::RegisterCatalog(AssetCatalog* catalog, const AssetType& assetType)
    {
        std::lock_guard<std::recursive_mutex> lock(m_catalogMutex);
        if (!catalog)
        {
            VQ_Error("AssetDatabase", false, "Attempting to register a null catalog!");
            return;
        }
        const auto [entry, added] = m_catalogs.emplace(assetType, catalog);
        // The same catalog enabled again for its type (a component activated twice) is no conflict.
        if (!added && entry->second != catalog)
        {
            VQ_Error("AssetDatabase", false, "Asset type %s already has a catalog registered! New registration ignored!",
                assetType.ToFixedString().c_str());
        }
    }

    void AssetManager::UnregisterCatalog(AssetCatalog* catalog)
    {
        std::lock_guard<std::recursive_mutex> lock(m_catalogMutex);
        if (!catalog)
        {
            VQ_Error("AssetDatabase", false, "Attempting to unregister a null catalog!");
            return;
        }
        for (auto it = m_catalogs.begin(); it != m_catalogs.end();)
        {
            it = it->second == catalog ? m_catalogs.erase(it) : std::next(it);
        }
    }

    void AssetManager::GetHandledAssetTypes(AssetCatalog* catalog, AssetTypeList& assetTypes)
    {
        std::lock_guard<std::recursive_mutex> lock(m_catalogMutex);
        for (const auto& [type, registered] : m_catalogs)
        {
            if (registered == catalog)
            {
                assetTypes.push_back(type);
            }
        }
    }

    // Finding and creating ---------------------------------------------------------

    Asset<AssetData> AssetManager::FindAsset(const AssetId& assetId, AssetLoadBehavior assetReferenceLoadBehavior)
    {
        std::lock_guard<std::recursive_mutex> lock(m_assetMutex);
        auto it = m_assets.find(assetId);
        if (it != m_assets.end())
        {
            return Asset<AssetData>(it->second, assetReferenceLoadBehavior);
        }
        Asset<AssetData> empty(assetReferenceLoadBehavior);
        empty.SetType(AssetType());
        return empty;
    }

    void AssetManager::RegisterCreatedData(AssetData* data, const AssetId& assetId, AssetHandler* handler)
    {
        data->m_assetId = assetId;
        data->m_creationToken = ++m_creationTokenGenerator;
        data->RegisterWithHandler(handler);
        if (data->IsSharedInDatabase())
        {
            m_assets.emplace(assetId, data);
        }
    }

    Asset<AssetData> AssetManager::CreateAsset(const AssetId& assetId, const AssetType& assetType, AssetLoadBehavior assetReferenceLoadBehavior)
    {
        if (!assetId.IsValid())
        {
            VQ_Error("AssetDatabase", false, "Cannot create Asset with the InvalidAssetId: %s", assetId.ToFixedString().c_str());
            Asset<AssetData> result(assetId, assetType);
            result.SetAutoLoadBehavior(assetReferenceLoadBehavior);
            return result;
        }
        std::lock_guard<std::recursive_mutex> lock(m_assetMutex);
        Asset<AssetData> empty(assetReferenceLoadBehavior);
        if (m_assets.find(assetId) != m_assets.end())
        {
            VQ_Error("AssetDatabase", false, "Asset (id=%s, type=%s) already exists in the database! Asset not created!",
                assetId.ToFixedString().c_str(), assetType.ToFixedString().c_str());
            return empty;
        }
        AssetHandler* handler = GetHandler(assetType);
        if (!handler)
        {
            VQ_Error("AssetDatabase", false, "No handler was registered for this asset (id=%s, type=%s)!", assetId.ToFixedString().c_str(),
                assetType.ToFixedString().c_str());
            return empty;
        }
        AssetData* data = handler->CreateAsset(assetId, assetType);
        if (!data)
        {
            VQ_Error("AssetDatabase", false, "Failed to create asset with (id=%s, type=%s)", assetId.ToFixedString().c_str(),
                assetType.ToFixedString().c_str());
            return empty;
        }
        RegisterCreatedData(data, assetId, handler);
        return Asset<AssetData>(data, assetReferenceLoadBehavior);
    }

    Asset<AssetData> AssetManager::FindOrCreateAsset(const AssetId& assetId, const AssetType& assetType, AssetLoadBehavior assetReferenceLoadBehavior)
    {
        if (!assetId.IsValid())
        {
            Asset<AssetData> result(assetId, assetType);
            result.SetAutoLoadBehavior(assetReferenceLoadBehavior);
            return result;
        }
        std::lock_guard<std::recursive_mutex> lock(m_assetMutex);
        Asset<AssetData> found = FindAsset(assetId, assetReferenceLoadBehavior);
        if (found)
        {
            return found;
        }
        return CreateAsset(assetId, assetType, assetReferenceLoadBehavior);
    }

    void AssetManager::RecordOwnedContainer(const Asset<AssetData>& asset, const AssetLoadParameters& loadParams, bool isReload)
    {
        // Found and recorded under one lock: a container found here that became ready
        // and was let go before being recorded would be kept, with its root asset, for ever.
        std::lock_guard<std::recursive_mutex> lock(m_assetContainerMutex);
        const std::shared_ptr<AssetContainer> container = GetAssetContainer(asset, loadParams, isReload);
        const AssetId assetId = asset.GetId();
        m_ownedAssetContainers.emplace(container.get(), container);
        auto range = m_ownedAssetContainerLookup.equal_range(assetId);
        for (auto it = range.first; it != range.second; ++it)
        {
            if (it->second == container.get())
            {
                return;
            }
        }
        m_ownedAssetContainerLookup.emplace(assetId, container.get());
    }

    Asset<AssetData> AssetManager::GetAsset(
        const AssetId& assetId, const AssetType& assetType, AssetLoadBehavior assetReferenceLoadBehavior, const AssetLoadParameters& loadParams)
    {
        if (!m_enableParallelDependentLoading)
        {
            return GetAssetInternal(assetId, assetType, assetReferenceLoadBehavior, loadParams, AssetInfo(), false);
        }
        Asset<AssetData> asset = FindOrCreateAsset(assetId, assetType, assetReferenceLoadBehavior);
        if (!asset || (asset.IsReady() && !loadParams.m_reloadMissingDependencies))
        {
            return asset;
        }
        RecordOwnedContainer(asset, loadParams, false);
        return asset;
    }

    Asset<AssetData> AssetManager::GetAssetInternal(const AssetId& assetId, const AssetType& assetType, AssetLoadBehavior assetReferenceLoadBehavior,
        const AssetLoadParameters& loadParams, AssetInfo assetInfo, bool signalLoaded)
    {
        VQ_Error("AssetDatabase", assetId.IsValid(), "GetAsset called with invalid asset Id.");
        VQ_Error("AssetDatabase", !assetType.IsNull(), "GetAsset called with invalid asset type.");

        bool catalogKnowsAsset = true;
        if (!assetInfo.m_assetId.IsValid())
        {
            AssetCatalogRequestBus::BroadcastResult(assetInfo, &AssetCatalogRequests::GetAssetInfoById, assetId);
            if (!assetInfo.m_assetId.IsValid())
            {
                VQ_Warning("AssetManager", false,
                    "GetAsset called for asset which does not exist in asset catalog and cannot be loaded. Asset may be missing, not processed "
                    "or moved. AssetId: %s",
                    assetId.ToString().c_str());
                assetInfo.m_assetId = assetId;
                assetInfo.m_assetType = assetType;
                catalogKnowsAsset = false;
            }
            else if (assetInfo.m_assetType != assetType)
            {
                VQ_Warning("AssetManager", false, "Requested asset id %s with type %s, but type is actually %s.", assetId.ToString().c_str(),
                    assetType.ToFixedString().c_str(), assetInfo.m_assetType.ToFixedString().c_str());
            }
        }

        Asset<AssetData> asset;
        asset.SetType(assetInfo.m_assetType);
        std::shared_ptr<AssetDataStream> dataStream;
        AssetStreamInfo loadInfo;
        bool triggerAssetErrorNotification = false;
        bool wasUnloaded = false;
        AssetHandler* handler = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(m_assetMutex);
            auto found = m_assets.find(assetInfo.m_assetId);
            if (found != m_assets.end())
            {
                asset.SetData(found->second);
            }
            handler = GetHandler(assetInfo.m_assetType);
            if (!handler)
            {
                VQ_Error("AssetDatabase", false, "No handler was registered for this asset [type:%s id:%s]!",
                    assetInfo.m_assetType.ToFixedString().c_str(), assetInfo.m_assetId.ToString().c_str());
            }
            else
            {
                if (!asset)
                {
                    AssetData* data = handler->CreateAsset(assetInfo.m_assetId, assetInfo.m_assetType);
                    if (!data)
                    {
                        VQ_Error("AssetDatabase", false, "Failed to create asset with (id=%s, type=%s)", assetInfo.m_assetId.ToString().c_str(),
                            assetInfo.m_assetType.ToFixedString().c_str());
                    }
                    else
                    {
                        RegisterCreatedData(data, assetInfo.m_assetId, handler);
                        asset.SetData(data);
                    }
                }
                if (asset)
                {
                    s32 expected = AssetStatus::NotLoaded;
                    if (asset.GetData()->m_status.compare_exchange_strong(expected, AssetStatus::Queued))
                    {
                        wasUnloaded = true;
                        UpdateDebugStatus(asset);
                        if (!assetInfo.m_relativePath.empty())
                        {
                            asset.SetHint(assetInfo.m_relativePath);
                        }
                        loadInfo = GetModifiedLoadStreamInfoForAsset(asset, handler, loadParams);
                        if (!loadInfo.m_streamName.empty())
                        {
                            dataStream = std::make_shared<AssetDataStream>(handler->GetLoadBufferAllocator());
                        }
                        else
                        {
                            triggerAssetErrorNotification = true;
                        }
                    }
                }
            }
        }

        if (!assetInfo.m_relativePath.empty())
        {
            asset.SetHint(assetInfo.m_relativePath);
        }
        asset.SetAutoLoadBehavior(assetReferenceLoadBehavior);

        if (dataStream)
        {
            VQ_Assert(loadInfo.IsValid(), "Expected valid stream info when dataStream is valid.");
            QueueAsyncStreamLoad(asset, dataStream, loadInfo, false, handler, loadParams, signalLoaded);
        }
        else
        {
            VQ_Assert(!loadInfo.IsValid(), "Expected invalid stream info when dataStream is invalid.");
            if (!wasUnloaded && asset && asset.GetStatus() == AssetStatus::Queued && handler)
            {
                IO::IStreamerTypes::Deadline deadline;
                IO::IStreamerTypes::Priority priority;
                handler->GetDefaultLoadDeadlineAndPriority(asset.GetType(), deadline, priority);
                RescheduleStreamerRequest(asset.GetId(), loadParams.m_deadline.value_or(deadline), loadParams.m_priority.value_or(priority));
            }
            else if (triggerAssetErrorNotification)
            {
                if (catalogKnowsAsset)
                {
                    VQ_Error("AssetDatabase", false, "Failed to retrieve required information for asset %s (%s)", asset.GetId().ToString().c_str(),
                        HintOrUnknown(asset).c_str());
                }
                PostLoad(asset, false, false, handler);
            }
        }
        return asset;
    }

    // Release ------------------------------------------------------------------------

    void AssetManager::ReleaseSharedData(AssetData* asset)
    {
        const AssetId assetId = asset->GetId();
        const AssetType assetType = asset->RTTI_GetType();
        bool listed = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_assetMutex);
            if (asset->m_weakUseCount.fetch_sub(1) != 1)
            {
                // A lookup took a new reference before the lock was ours; its holder releases it.
                return;
            }
            auto it = m_assets.find(assetId);
            listed = it != m_assets.end() && it->second == asset;
            if (!listed)
            {
                m_replacedData.erase(asset);
            }
            if (listed)
            {
                if (m_suspendAssetRelease.load() > 0)
                {
                    // Stays in the table with no references; ResumeAssetRelease releases it.
                    return;
                }
                m_assets.erase(it);
            }
        }
        // Data the table no longer holds (a reload replaced it, or it never entered) can never be
        // found again, so it goes even while release is suspended.
        ReleaseAsset(asset, assetId, assetType, listed);
    }

    void AssetManager::ReleaseAsset(AssetData* asset, AssetId assetId, AssetType assetType, bool leftTheTable)
    {
        VQ_Assert(asset != nullptr, "Cannot release NULL AssetPtr!");
        if (!asset)
        {
            return;
        }
        if (IDebugAssetEvent* debugEvents = DebugListener())
        {
            debugEvents->AssetReleased(assetId);
        }
        if (AssetHandler* handler = GetHandler(assetType))
        {
            handler->DestroyAsset(asset);
            if (leftTheTable)
            {
                AssetBus::QueueEvent(assetId, &AssetEvents::OnAssetUnloaded, assetId, assetType);
            }
        }
        else
        {
            VQ_Assert(false, "No handler was registered for asset of type %s but it was still in the AssetManager as %s",
                assetType.ToFixedString().c_str(), assetId.ToString().c_str());
            // Nothing can reach the data any more, and every handler makes its data with new and destroys it with
            // delete, so deleting it here is what its handler would have done; kept, it would only leak.
            delete asset;
        }
    }

    void AssetManager::OnAssetUnused(AssetData* asset)
    {
        if (m_suspendAssetRelease.load() == 0)
        {
            ReleaseAssetContainersForAsset(asset);
        }
    }

    void AssetManager::SuspendAssetRelease()
    {
        m_suspendAssetRelease.fetch_add(1);
    }

    void AssetManager::ResumeAssetRelease()
    {
        // Counted below 0, an unmatched resume would leave the next suspend without effect and containers of
        // unused assets never released.
        s32 suspensions = m_suspendAssetRelease.load();
        do
        {
            if (suspensions <= 0)
            {
                VQ_Assert(false, "ResumeAssetRelease called without a matching SuspendAssetRelease");
                return;
            }
        } while (!m_suspendAssetRelease.compare_exchange_weak(suspensions, suspensions - 1));
        if (suspensions != 1)
        {
            return;
        }
        std::unique_lock<std::recursive_mutex> lock(m_assetMutex);
        for (auto& [assetId, data] : m_assets)
        {
            if (data->GetUseCount() == 0)
            {
                ReleaseAssetContainersForAsset(data);
            }
        }
        // Under the lock no reference can be taken to data the table holds with none, so these
        // leave the table here and are destroyed once the lock is given back.
        std::vector<AssetData*> unreferenced;
        for (auto it = m_assets.begin(); it != m_assets.end();)
        {
            if (it->second->GetWeakUseCount() == 0)
            {
                unreferenced.push_back(it->second);
                it = m_assets.erase(it);
            }
            else
            {
                ++it;
            }
        }
        lock.unlock();
        for (AssetData* data : unreferenced)
        {
            ReleaseAsset(data, data->GetId(), data->RTTI_GetType(), true);
        }
    }

    // Jobs -----------------------------------------------------------------------------

    void AssetManager::AddJob(AssetDatabaseJob* job)
    {
        std::lock_guard<std::recursive_mutex> lock(m_activeJobOrRequestMutex);
        m_activeJobs.insert(job);
    }

    void AssetManager::RemoveJob(AssetDatabaseJob* job)
    {
        std::lock_guard<std::recursive_mutex> lock(m_activeJobOrRequestMutex);
        m_activeJobs.erase(job);
    }

    bool AssetManager::HasActiveJobsOrStreamerRequests()
    {
        std::lock_guard<std::recursive_mutex> lock(m_activeJobOrRequestMutex);
        return !m_activeJobs.empty() || !m_activeAssetDataStreamRequests.empty();
    }

    void AssetManager::WaitForActiveJobsAndStreamerRequestsToFinish()
    {
        do
        {
            DispatchEvents();
            std::this_thread::yield();
        } while (HasActiveJobsOrStreamerRequests());
    }

    // Events ---------------------------------------------------------------------------

    void AssetManager::DispatchEvents()
    {
        AssetManagerNotificationBus::Broadcast(&AssetManagerNotifications::OnEventsDispatchStarting);
        while (!AssetBus::IsQueueEmpty())
        {
            AssetBus::ExecuteQueuedEvents();
        }
        AssetManagerNotificationBus::Broadcast(&AssetManagerNotifications::OnEventsDispatchFinished);
    }

    void AssetManager::UpdateDebugStatus(const Asset<AssetData>& asset)
    {
        if (IDebugAssetEvent* debugEvents = DebugListener())
        {
            debugEvents->AssetStatusUpdate(asset.GetId(), asset.GetStatus());
        }
    }

    void AssetManager::SetStatus(AssetData* data, AssetStatus status)
    {
        data->m_status.store(status);
    }

    void AssetManager::OnAssetReady(const Asset<AssetData>& asset)
    {
        VQ_Assert(asset.GetData() != nullptr, "OnAssetReady fired for an asset with no data.");
        if (!asset.GetData())
        {
            return;
        }
        SetStatus(asset.GetData(), AssetStatus::ReadyNotifyPending);
        UpdateDebugStatus(asset);
        Asset<AssetData> copy = asset;
        AssetBus::QueueFunction([this, copy]() { NotifyAssetReady(copy); });
    }

    void AssetManager::NotifyAssetReady(Asset<AssetData> asset)
    {
        VQ_Assert(asset.GetData() != nullptr, "NotifyAssetReady: asset is missing info!");
        if (!asset.GetData())
        {
            return;
        }
        SetStatus(asset.GetData(), AssetStatus::Ready);
        AssetLoadBus::Event(asset.GetId(), &AssetLoadEvents::OnAssetReady, asset);
        AssetBus::Event(asset.GetId(), &AssetEvents::OnAssetReady, asset);
    }

    void AssetManager::OnAssetError(const Asset<AssetData>& asset)
    {
        if (asset.GetData())
        {
            SetStatus(asset.GetData(), AssetStatus::Error);
        }
        UpdateDebugStatus(asset);
        Asset<AssetData> copy = asset;
        AssetBus::QueueFunction([this, copy]() { NotifyAssetError(copy); });
    }

    void AssetManager::NotifyAssetError(Asset<AssetData> asset)
    {
        if (asset.GetData())
        {
            SetStatus(asset.GetData(), AssetStatus::Error);
        }
        AssetLoadBus::Event(asset.GetId(), &AssetLoadEvents::OnAssetError, asset);
        AssetBus::Event(asset.GetId(), &AssetEvents::OnAssetError, asset);
    }

    void AssetManager::OnAssetCanceled(AssetId assetId)
    {
        AssetBus::QueueFunction([this, assetId]() { NotifyAssetCanceled(assetId); });
    }

    void AssetManager::NotifyAssetCanceled(AssetId assetId)
    {
        AssetBus::Event(assetId, &AssetEvents::OnAssetCanceled, assetId);
    }

    void AssetManager::NotifyAssetContainerReady(Asset<AssetData> asset)
    {
        AssetBus::Event(asset.GetId(), &AssetEvents::OnAssetContainerReady, asset);
    }

    // Blocking ---------------------------------------------------------------------------

    AssetStatus AssetManager::BlockUntilLoadComplete(const Asset<AssetData>& asset)
    {
        if (!asset.GetData() || asset.GetStatus() == AssetStatus::NotLoaded)
        {
            VQ_Error("AssetManager", false,
                "BlockUntilLoadComplete must be called after an asset has been queued for load.  Asset %s (%s) is not queued for load",
                asset.GetHint().c_str(), asset.GetId().ToString().c_str());
            return asset.GetStatus();
        }
        const AssetStatus status = asset.GetStatus();
        // An asset in error gets no further event that could end a wait.
        if (status == AssetStatus::ReadyNotifyPending || status == AssetStatus::Ready || status == AssetStatus::Error)
        {
            return status;
        }
        {
            WaitForAsset waiter(asset, std::this_thread::get_id() == m_mainThreadId);
            waiter.WaitAndProcessJobs();
        }
        return asset.GetStatus();
    }

    void AssetManager::AddBlockingRequest(const AssetId& assetId, WaitForAsset* blockingRequest)
    {
        std::lock_guard<std::recursive_mutex> lock(m_activeBlockingRequestMutex);
        m_activeBlockingRequests.emplace(assetId, blockingRequest);
    }

    void AssetManager::RemoveBlockingRequest(const AssetId& assetId, WaitForAsset* blockingRequest)
    {
        std::lock_guard<std::recursive_mutex> lock(m_activeBlockingRequestMutex);
        auto range = m_activeBlockingRequests.equal_range(assetId);
        for (auto it = range.first; it != range.second; ++it)
        {
            if (it->second == blockingRequest)
            {
                m_activeBlockingRequests.erase(it);
                return;
            }
        }
        VQ_Assert(false, "Failed to erase blocking request for asset %s", assetId.ToString().c_str());
    }

    bool AssetManager::OfferJobToBlockingRequests(const AssetId& assetId, LoadAssetJob* job)
    {
        std::lock_guard<std::recursive_mutex> lock(m_activeBlockingRequestMutex);
        auto range = m_activeBlockingRequests.equal_range(assetId);
        for (auto it = range.first; it != range.second; ++it)
        {
            if (it->second->QueueAssetLoadJob(job))
            {
                return true;
            }
        }
        return false;
    }

    // Saving -------------------------------------------------------------------------------

    void AssetManager::SaveAsset(const Asset<AssetData>& asset)
    {
        AssetHandler* handler = GetHandler(asset.GetType());
        if (!handler)
        {
            VQ_Assert(false, "No handler was registered for this asset [type:%s id:%s]!", asset.GetType().ToFixedString().c_str(),
                asset.GetId().ToString().c_str());
            // Without a handler nothing could write the data: the save ends as failed.
            AssetBus::QueueEvent(asset.GetId(), &AssetEvents::OnAssetSaved, asset, false);
            return;
        }
        auto* job = new SaveAssetJob(this, asset, handler);
        job->Start();
    }

    AssetStreamInfo AssetManager::GetSaveStreamInfoForAsset(const AssetId& assetId, const AssetType& assetType)
    {
        return GetCatalogStreamInfo(assetId, assetType, &AssetCatalog::GetStreamInfoForSave);
    }

    AssetStreamInfo AssetManager::GetCatalogStreamInfo(const AssetId& assetId, const AssetType& assetType, CatalogStreamQuery query)
    {
        std::lock_guard<std::recursive_mutex> lock(m_catalogMutex);
        auto it = m_catalogs.find(assetType);
        if (it == m_catalogs.end())
        {
            VQ_Error("Asset", false, "Asset [type:%s id:%s] with this type doesn't have a catalog!", assetType.ToFixedString().c_str(),
                assetId.ToString().c_str());
            return AssetStreamInfo();
        }
        return (it->second->*query)(assetId, assetType);
    }

    size_t AssetManager::GetAssetCountForTesting()
    {
        std::lock_guard<std::recursive_mutex> lock(m_assetMutex);
        return m_assets.size();
    }

    // Free functions --------------------------------------------------------------------------

    namespace AssetInternal
    {
        Asset<AssetData> FindOrCreateAsset(const AssetId& id, const AssetType& type, AssetLoadBehavior behavior)
        {
            return AssetManager::Instance().FindOrCreateAsset(id, type, behavior);
        }

        Asset<AssetData> GetAsset(const AssetId& id, const AssetType& type, AssetLoadBehavior behavior, const AssetLoadParameters& loadParams, const char*)
        {
            return AssetManager::Instance().GetAsset(id, type, behavior, loadParams);
        }

        Asset<AssetData> GetAssetData(const AssetId& id, AssetLoadBehavior behavior)
        {
            if (AssetManager::IsReady())
            {
                Asset<AssetData> found = AssetManager::Instance().FindAsset(id, behavior);
                if (found)
                {
                    return found;
                }
            }
            return Asset<AssetData>(behavior);
        }

        AssetId ResolveAssetId(const AssetId& id)
        {
            AssetInfo info;
            AssetCatalogRequestBus::BroadcastResult(info, &AssetCatalogRequests::GetAssetInfoById, id);
            return info.m_assetId.IsValid() ? info.m_assetId : id;
        }

        AssetStatus BlockUntilLoadComplete(const Asset<AssetData>& asset)
        {
            return AssetManager::Instance().BlockUntilLoadComplete(asset);
        }

        bool ReloadAsset(AssetData* data, AssetLoadBehavior behavior)
        {
            AssetManager::Instance().ReloadAsset(data->GetId(), behavior, false);
            return true;
        }

        bool SaveAsset(AssetData* data, AssetLoadBehavior behavior)
        {
            AssetManager::Instance().SaveAsset(Asset<AssetData>(data, behavior));
            return true;
        }
    } // namespace AssetInternal
} // namespace VQ::Data
