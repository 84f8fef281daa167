/*
 * Loads a root asset together with the dependencies the catalog lists for it, and announces at
 * most once that the group is done. The constructor registers the ids to wait for, records which
 * assets must finish before which, then queues the dependencies and last the root. From then on
 * load events shrink two records: an emptied pre-load list finishes that asset, and an emptied
 * waiting set broadcasts ready or canceled. Events that come before set-up ends are made up for by
 * a final check. The manager functions at the end share containers by key and release them through
 * the asset bus queue.
 */
#include <VqCore/Asset/AssetContainer.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>

namespace VQ::Data
{
    namespace
    {
        // Free functions, not members: the filter is copied into reads and jobs that may outlive the container.
        void ReportUnrecordedDependency(const AssetFilterInfo& filterInfo, const AssetId& rootId)
        {
            AssetInfo info;
            AssetCatalogRequestBus::BroadcastResult(info, &AssetCatalogRequests::GetAssetInfoById, filterInfo.m_assetId);
            // The id text stands in for the name when there is no serialize context or the type is
            // not registered with it.
            VQStd::string typeName = info.m_assetType.ToString<VQStd::string>();
            SerializeContext* serializeContext = nullptr;
            ComponentApplicationBus::BroadcastResult(serializeContext, &ComponentApplicationRequests::GetSerializeContext);
            if (serializeContext)
            {
                if (const SerializeContext::ClassData* classData = serializeContext->FindClassData(info.m_assetType))
                {
                    typeName = classData->m_name;
                }
            }

            // Tells whether the catalog lists the asset as a direct dependency of the given
            // parent. A failed query counts as no.
            auto listsAsDirect = [&filterInfo](const AssetId& parent) {
                ProductDependencyOutcome direct = ProductDependencyOutcome::Failure("");
                AssetCatalogRequestBus::BroadcastResult(direct, &AssetCatalogRequests::GetDirectProductDependencies, parent);
                if (!direct.IsSuccess())
                {
                    return false;
                }
                for (const ProductDependency& dependency : direct.GetValue())
                {
                    if (dependency.m_assetId == filterInfo.m_assetId)
                    {
                        return true;
                    }
                }
                return false;
            };
            // The search for the parent tries the root first, then everything under the root, and
            // stops at the first asset that lists the missing one directly. If none does, the id
            // stays invalid and the message shows an empty parent path.
            AssetId parent;
            if (listsAsDirect(rootId))
            {
                parent = rootId;
            }
            else
            {
                ProductDependencyOutcome all = ProductDependencyOutcome::Failure("");
                AssetCatalogRequestBus::BroadcastResult(all, &AssetCatalogRequests::GetAllProductDependencies, rootId);
                if (all.IsSuccess())
                {
                    for (const ProductDependency& dependency : all.GetValue())
                    {
                        if (listsAsDirect(dependency.m_assetId))
                        {
                            parent = dependency.m_assetId;
                            break;
                        }
                    }
                }
            }
            VQStd::string parentText;
            if (parent.IsValid())
            {
                AssetCatalogRequestBus::BroadcastResult(parentText, &AssetCatalogRequests::GetAssetPathById, parent);
            }
            VQ_Error("AssetContainer", false,
                "Dependent Asset (ID %s) (Type %s) (Path %s) (ParentAsset %s) is expected to load, but the Asset Catalog has no dependency recorded. "
                "Examine the asset builder for the asset relying on this to ensure it is generating the correct dependencies.",
                filterInfo.m_assetId.ToString().c_str(), typeName.c_str(), info.m_relativePath.c_str(), parentText.c_str());
        }

        // Used as the load filter for the reads this container queues. It returns false on every
        // path, so a read never starts a nested load by itself: the container has already queued
        // what is to be loaded. The calls serve to check that the catalog's records agree with the
        // references found in the data.
        bool FilterDependency(const AssetFilterInfo& filterInfo, const AssetId& rootId, const VQStd::vector<AssetId>& allDependencyIds)
        {
            // A reference that is not meant to load needs neither a catalog record nor an entry in
            // the manager, so it leaves before both checks.
            if (filterInfo.m_loadBehavior == AssetLoadBehavior::NoLoad)
            {
                return false;
            }
            if (std::find(allDependencyIds.begin(), allDependencyIds.end(), filterInfo.m_assetId) == allDependencyIds.end())
            {
                ReportUnrecordedDependency(filterInfo, rootId);
            }
            // The dependencies are created before any load is queued, so a reference met while
            // reading is expected to be in the manager by now.
            if (!AssetManager::Instance().FindAsset(filterInfo.m_assetId, AssetLoadBehavior::QueueLoad))
            {
                VQ_Error("AssetContainer", false,
                    "Dependent Asset ID (%s) can't be found in the AssetManager, which means the asset referencing it has probably started loading "
                    "before the dependent asset has been queued to load.  Verify that the asset dependencies have been created correctly for the "
                    "parent asset.",
                    filterInfo.m_assetId.ToString().c_str());
            }
            return false;
        }
    } // namespace

    AssetContainer::AssetContainer(Asset<AssetData> asset, const AssetLoadParameters& loadParams, bool isReload)
        : m_isReload(isReload)
    {
        // Gives each container a number of its own, starting at 1. Queued release calls compare
        // it, because a later container may be built at the address of one that is gone.
        static std::atomic<u64> s_nextSerial{ 0 };
        m_serial = ++s_nextSerial;
        if (AssetData* data = asset.GetData())
        {
            m_rootAsset.m_assetId = data->GetId();
            m_rootAsset.m_data = data;
            // Paired with the Release in ReleaseRoot. The container holds the root through this
            // raw pointer and count, not through an Asset member.
            data->Acquire();
        }
        m_rootAsset.m_loadBehavior = asset.GetAutoLoadBehavior();
        // A second copy of the id that ReleaseRoot does not clear. The reload test and the
        // manager's lookup by id still need it once the root has been let go.
        m_containerAssetId = m_rootAsset.m_assetId;
        AddDependentAssets(asset, loadParams);
    }

    AssetContainer::~AssetContainer()
    {
        // Leave the bus before the lists are taken apart, so that no further load event is routed
        // to handlers that use them.
        AssetLoadBus::MultiHandler::BusDisconnect();
        // Assets whose data is in but which wait for their pre-loads are finished only by this container: without
        // it they would stay loading for good. They are finished now, ahead of their pre-loads; a load still
        // under way finishes itself once it finds no container listening. A shut-down has canceled the pre-loads
        // instead: the assets waiting for them go back to not loaded, as those did.
        if (AssetManager::IsReady())
        {
            const bool shuttingDown = AssetManager::Instance().ShouldCancelAllActiveJobs();
            VQStd::vector<AssetId> loadedWaiters;
            {
                std::lock_guard<std::recursive_mutex> lock(m_preloadMutex);
                for (const auto& [waiter, preloads] : m_preloadList)
                {
                    // A waiter's own id stays in its set until its data is in. A set {B} kept for
                    // A means A is loaded and lacks only B, so A is collected; {A, B} means A is
                    // still being read and is left to finish itself.
                    if (!preloads.empty() && preloads.find(waiter) == preloads.end())
                    {
                        loadedWaiters.push_back(waiter);
                    }
                }
                m_preloadList.clear();
                m_preloadWaitList.clear();
            }
            // Runs with the pre-load lock let go, on ids copied out of the lists, since finishing
            // an asset calls into the manager.
            for (const AssetId& waiterId : loadedWaiters)
            {
                Asset<AssetData> waiter = GetAssetData(waiterId);
                if (waiter && shuttingDown)
                {
                    AssetManager::Instance().AbandonWaitingLoad(waiter);
                }
                else if (waiter)
                {
                    AssetManager::Instance().ValidateAndPostLoad(waiter, true, waiterId == m_containerAssetId && m_isReload, nullptr);
                }
            }
        }
        // Only now may the dependencies and the root be dropped: GetAssetData in the loop above
        // looks the waiters up in both.
        m_dependencies.clear();
        ReleaseRoot();
    }

    void AssetContainer::ReleaseRoot()
    {
        // The member is reset before the count is given back, so anything that Release leads to
        // finds a container without a root. A second call finds null and does nothing, which lets
        // the destructor run after ClearRootAsset.
        AssetData* data = m_rootAsset.m_data;
        m_rootAsset = RootAsset();
        if (data)
        {
            data->Release();
        }
    }

    // The order of steps matters. Waiting ids and pre-load lists must stand before anything is
    // queued, since loads may finish on other threads at once and HasPreloads is asked for each
    // asset as it is queued. The init flag comes last, and CheckReady then catches up on whatever
    // finished in between.
    void AssetContainer::AddDependentAssets(Asset<AssetData> rootAsset, const AssetLoadParameters& loadParams)
    {
        const AssetId rootId = rootAsset.GetId();
        const AssetType rootType = rootAsset.GetType();
        VQStd::vector<AssetId> waitingList{ rootId };
        PreloadAssetListType preloadList;
        VQStd::vector<AssetId> allDependencyIds;

        // Starts as a failure, so with a rule other than the two below, or with no catalog
        // answering, the container waits for the root alone.
        ProductDependencyOutcome dependencies = ProductDependencyOutcome::Failure("");
        if (loadParams.m_dependencyRules == AssetLoadParameters::UseLoadBehavior)
        {
            VQStd::unordered_set<AssetId> noloadSet;
            AssetCatalogRequestBus::BroadcastResult(
                dependencies, &AssetCatalogRequests::GetLoadBehaviorProductDependencies, rootId, noloadSet, preloadList);
            if (!noloadSet.empty())
            {
                std::lock_guard<std::recursive_mutex> lock(m_dependencyMutex);
                m_unloadedDependencies.insert(noloadSet.begin(), noloadSet.end());
            }
        }
        else if (loadParams.m_dependencyRules == AssetLoadParameters::LoadAll)
        {
            AssetCatalogRequestBus::BroadcastResult(dependencies, &AssetCatalogRequests::GetAllProductDependencies, rootId);
            if (dependencies.IsSuccess())
            {
                for (const ProductDependency& dependency : dependencies.GetValue())
                {
                    // Under this rule the root waits for every dependency. With dependencies A and
                    // B the entry is root: {A, B}, so the root is finished only after both are.
                    preloadList[rootId].insert(dependency.m_assetId);
                }
            }
        }

        VQStd::vector<AssetInfo> dependencyInfoList;
        if (dependencies.IsSuccess())
        {
            for (const ProductDependency& dependency : dependencies.GetValue())
            {
                // Recorded before the checks below, so a dependency that is skipped still counts
                // as known to the catalog and is not reported as unrecorded by FilterDependency.
                allDependencyIds.push_back(dependency.m_assetId);
                AssetInfo info;
                AssetCatalogRequestBus::BroadcastResult(info, &AssetCatalogRequests::GetAssetInfoById, dependency.m_assetId);
                if (!info.m_assetId.IsValid())
                {
                    VQ_Warning("AssetContainer", false,
                        "Asset %s (%s) references/depends on asset %s which does not exist in the catalog and cannot be loaded.",
                        rootAsset.GetHint().c_str(), rootId.ToString().c_str(), dependency.m_assetId.ToString().c_str());
                    ++m_invalidDependencies;
                    continue;
                }
                // The root is already first in the waiting list and is queued on its own at the
                // end, so it must not be queued as its own dependency too.
                if (info.m_assetId == rootId)
                {
                    VQ_Error("AssetContainer", false, "Circular dependency found under asset %s", rootId.ToString().c_str());
                    ++m_invalidDependencies;
                    continue;
                }
                if (!AssetManager::Instance().GetHandler(info.m_assetType))
                {
                    ++m_invalidDependencies;
                    continue;
                }
                // A dependency the caller's filter turns down is left out on purpose, so unlike
                // the cases above it does not add to the invalid count.
                if (loadParams.m_assetLoadFilterCB &&
                    !loadParams.m_assetLoadFilterCB(
                        AssetFilterInfo(dependency.m_assetId, info.m_assetType, ProductDependencyInfo::LoadBehaviorFromFlags(dependency.m_flags))))
                {
                    continue;
                }
                dependencyInfoList.push_back(info);
            }
        }

        for (const AssetInfo& info : dependencyInfoList)
        {
            waitingList.push_back(info.m_assetId);
        }
        // Must come before SetupPreloadLists, which drops waiters and pre-loads that are not in
        // the waiting set.
        AddWaitingAssets(waitingList);
        SetupPreloadLists(std::move(preloadList), rootId);

        AssetLoadParameters noLoadingParams = loadParams;
        // The filter keeps only the root's id and no container: copies of it live in reads and jobs, which must hold
        // neither the root's data nor the container, which its owner may destroy before they end.
        noLoadingParams.m_assetLoadFilterCB = [rootId, allDependencyIds](const AssetFilterInfo& filterInfo) {
            return FilterDependency(filterInfo, rootId, allDependencyIds);
        };

        InfoAssetPairs pairs = CreateAndQueueDependentAssets(dependencyInfoList, noLoadingParams);
        {
            // Stored only after the loads were queued. Finishing a waiter needs this table, but
            // that cannot happen yet: each list holds at least one real pre-load, and those are
            // taken out only once the init flag is set.
            std::lock_guard<std::recursive_mutex> lock(m_dependencyMutex);
            for (auto& pair : pairs)
            {
                m_dependencies[pair.second.GetId()] = pair.second;
            }
        }

        // Read before the root is queued. It tells the manager that this container will finish the
        // root once its pre-loads are done.
        const bool hasPreloads = HasPreloads(rootId);
        Asset<AssetData> result;
        if (m_isReload)
        {
            AssetManager::Instance().QueueAssetReload(rootAsset, hasPreloads);
            result = rootAsset;
        }
        else
        {
            result = AssetManager::Instance().GetAssetInternal(
                rootId, rootType, rootAsset.GetAutoLoadBehavior(), noLoadingParams, AssetInfo(), hasPreloads);
        }

        if (!result)
        {
            VQ_Assert(false, "Root asset with id %s failed to load, asset container is invalid.", rootId.ToString().c_str());
            // The init flag stays unset on this path, so IsValid is false and no ready or canceled
            // broadcast follows. GetAssetContainer builds a new container instead of handing this
            // one out again.
            ClearWaitingAssets();
            return;
        }
        if (!m_isReload && result.GetStatus() == AssetStatus::NotLoaded)
        {
            // The caller's data exists but no load of it started: the catalog lists the id as a kind no handler
            // takes, and nothing will ever read it. Ended as a failed load through the handler that made the
            // data, so the root's error reaches its listeners and the container is not left waiting for ever.
            AssetManager::Instance().ValidateAndPostLoad(result, false, false, result.GetData()->GetRegisteredHandler());
        }
        // From here on events are acted on. Those that came earlier were ignored by
        // HandleReadyAsset, and assets that were loaded before the container joined the bus may
        // send none, hence the check right after.
        m_initComplete.exchange(true);
        CheckReady();
    }

    AssetContainer::InfoAssetPairs AssetContainer::CreateAndQueueDependentAssets(
        const VQStd::vector<AssetInfo>& dependencyInfoList, const AssetLoadParameters& loadParamsCopyWithNoLoadingFilter)
    {
        // Two passes on purpose. The first creates every asset and the pairs hold a reference to
        // each; the second queues the loads. In a single pass the read of A could refer to B
        // before B exists, and FilterDependency would report it as not found.
        InfoAssetPairs pairs;
        for (const AssetInfo& info : dependencyInfoList)
        {
            Asset<AssetData> asset = AssetManager::Instance().FindOrCreateAsset(info.m_assetId, info.m_assetType, AssetLoadBehavior::QueueLoad);
            if (asset && asset.GetId().IsValid())
            {
                pairs.emplace_back(info, asset);
            }
            else
            {
                VQ_Warning("AssetContainer", false, "Dependency Asset %s (%s) was not found\n", info.m_assetId.ToString().c_str(),
                    info.m_relativePath.c_str());
                // The asset will send no event, so it is taken out here or the container would
                // wait for it for ever. The root is still waiting and the init flag unset, so this
                // cannot set off the final broadcast.
                RemoveWaitingAsset(info.m_assetId);
            }
        }
        for (auto& [info, asset] : pairs)
        {
            const bool hasPreloads = HasPreloads(asset.GetId());
            Asset<AssetData> loading = AssetManager::Instance().GetAssetInternal(
                asset.GetId(), asset.GetType(), AssetLoadBehavior::QueueLoad, loadParamsCopyWithNoLoadingFilter, info, hasPreloads);
            VQ_Assert(loading.GetId() == asset.GetId(), "GetAssetInternal returned an unexpected asset reference for Asset %s",
                asset.GetId().ToString().c_str());
        }
        return pairs;
    }

    // Turns the catalog's lists into two tables that mirror each other: m_preloadList maps a
    // waiter to what it waits for, m_preloadWaitList maps an asset to those waiting for it. For a
    // root R with pre-loads A and B they become R: {A, B, R} and A: {R}, B: {R}, R: {R}. Pre-loads
    // that would close a cycle, or that this container does not wait for, are left out.
    void AssetContainer::SetupPreloadLists(PreloadAssetListType&& preloadList, const AssetId& rootAssetId)
    {
        if (preloadList.empty())
        {
            return;
        }
        // Both are needed, as the waiting set is read while the pre-load tables are written.
        // Taking them in one step rules out a deadlock between the two.
        std::scoped_lock lock(m_readyMutex, m_preloadMutex);
        // The pre-loads kept so far, by waiter. A pre-load that already waits, through any chain of kept
        // pre-loads, for its waiter would close a cycle in which no asset could ever finish.
        VQStd::unordered_map<AssetId, VQStd::vector<AssetId>> kept;
        // Walks the kept pre-loads from one asset and tells whether the other can be reached. The
        // visited set stops an asset reached by two paths from being walked twice.
        auto waitsFor = [&kept](const AssetId& from, const AssetId& target) {
            VQStd::vector<AssetId> pending{ from };
            VQStd::unordered_set<AssetId> visited{ from };
            while (!pending.empty())
            {
                const AssetId current = pending.back();
                pending.pop_back();
                if (current == target)
                {
                    return true;
                }
                if (auto next = kept.find(current); next != kept.end())
                {
                    for (const AssetId& preload : next->second)
                    {
                        if (visited.insert(preload).second)
                        {
                            pending.push_back(preload);
                        }
                    }
                }
            }
            return false;
        };
        for (auto it = preloadList.begin(); it != preloadList.end();)
        {
            const AssetId waiter = it->first;
            auto& preloads = it->second;
            if (m_waitingAssets.find(waiter) == m_waitingAssets.end())
            {
                it = preloadList.erase(it);
                continue;
            }
            if (preloads.empty())
            {
                ++it;
                continue;
            }
            bool keptOne = false;
            for (auto preloadIt = preloads.begin(); preloadIt != preloads.end();)
            {
                const AssetId preload = *preloadIt;
                bool remove = false;
                // Tested ahead of the waiting set, in which the root does stand: a pre-load on the
                // root would otherwise be kept.
                if (preload == rootAssetId)
                {
                    VQ_Error("AssetContainer", false, "Circular preload dependency found - %s has a preloaddependency back to root %s\n",
                        waiter.ToString().c_str(), rootAssetId.ToString().c_str());
                    remove = true;
                }
                else if (preload == waiter)
                {
                    VQ_Error("AssetContainer", false,
                        "Circular preload dependency found - Root asset %s has a preloaddependency on %s which depends back back to itself\n",
                        rootAssetId.ToString().c_str(), waiter.ToString().c_str());
                    remove = true;
                }
                else if (waitsFor(preload, waiter))
                {
                    VQ_Error("AssetContainer", false,
                        "Circular dependency found - Root asset %s has a preloaddependency on %s which has a circular dependency with %s\n",
                        rootAssetId.ToString().c_str(), waiter.ToString().c_str(), preload.ToString().c_str());
                    remove = true;
                }
                else if (m_waitingAssets.find(preload) == m_waitingAssets.end())
                {
                    // No event will be handled for an asset that is not waited for, so a waiter
                    // that kept it as a pre-load would never be finished.
                    remove = true;
                }
                if (remove)
                {
                    preloadIt = preloads.erase(preloadIt);
                }
                else
                {
                    m_preloadWaitList[preload].insert(waiter);
                    kept[waiter].push_back(preload);
                    keptOne = true;
                    ++preloadIt;
                }
            }
            if (keptOne)
            {
                // The waiter's own id stands for its data not being in yet. It is added only if a
                // real pre-load was kept, so an asset without any has no such entry and is not
                // held back.
                preloads.insert(waiter);
                m_preloadWaitList[waiter].insert(waiter);
            }
            ++it;
        }
        for (auto& [waiter, preloads] : preloadList)
        {
            // Emptied sets are not stored, so at this point an entry in m_preloadList means there
            // is something to wait for.
            if (!preloads.empty())
            {
                m_preloadList[waiter].insert(preloads.begin(), preloads.end());
            }
        }
    }

    bool AssetContainer::HasPreloads(const AssetId& assetId) const
    {
        std::lock_guard<std::recursive_mutex> lock(m_preloadMutex);
        // A set that has been worked off stays in the table as an empty one, so being present is
        // not enough.
        auto it = m_preloadList.find(assetId);
        return it != m_preloadList.end() && !it->second.empty();
    }

    void AssetContainer::AddWaitingAsset(const AssetId& assetId)
    {
        AddWaitingAssets({ assetId });
    }

    void AssetContainer::AddWaitingAssets(const VQStd::vector<AssetId>& assetList)
    {
        // The bus is joined after the ready lock is let go: a load event holds the bus
        // while its handler takes the ready lock, so taking them the other way round
        // here could deadlock. No event is lost in between: nothing is queued yet, and
        // CheckReady looks at every waiting asset once the container is set up.
        VQStd::vector<AssetId> added;
        {
            std::lock_guard<std::recursive_mutex> lock(m_readyMutex);
            for (const AssetId& assetId : assetList)
            {
                // An id listed twice is counted and connected once: for R, A, A the count ends at
                // 2. The count follows the size of the set, which lets IsReady read it without the
                // lock.
                if (m_waitingAssets.insert(assetId).second)
                {
                    ++m_waitingCount;
                    added.push_back(assetId);
                }
            }
        }
        for (const AssetId& assetId : added)
        {
            AssetLoadBus::MultiHandler::BusConnect(assetId);
        }
    }

    // Takes one asset off the waiting set and, if none is left after set-up, makes the final
    // announcement. The remaining size is taken under the lock, while leaving the bus and
    // broadcasting happen outside it.
    void AssetContainer::RemoveWaitingAsset(const AssetId& assetId)
    {
        bool wasWaiting = false;
        std::size_t remaining = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(m_readyMutex);
            wasWaiting = m_waitingAssets.erase(assetId) != 0;
            if (wasWaiting)
            {
                --m_waitingCount;
            }
            remaining = m_waitingAssets.size();
        }
        if (wasWaiting)
        {
            AssetLoadBus::MultiHandler::BusDisconnect(assetId);
        }
        // Two threads may both see zero remaining; the exchange lets only the first one through.
        // The init flag holds the broadcast back while the constructor is still queuing.
        if (remaining == 0 && m_initComplete.load() && !m_finalNotificationSent.exchange(true))
        {
            // Without a root there is nothing to announce as ready, as when ClearRootAsset ran
            // while assets were still waiting.
            if (m_rootAsset.m_data)
            {
                AssetManagerBus::Broadcast(&AssetManagerEvents::OnAssetContainerReady, this);
            }
            else
            {
                AssetManagerBus::Broadcast(&AssetManagerEvents::OnAssetContainerCanceled, this);
            }
        }
    }

    void AssetContainer::ClearWaitingAssets()
    {
        // Left outside the ready lock for the same reason as joining the bus.
        std::set<AssetId> cleared;
        {
            std::lock_guard<std::recursive_mutex> lock(m_readyMutex);
            m_waitingCount = 0;
            // The swap empties the set in one step and leaves the ids here for leaving the bus.
            cleared.swap(m_waitingAssets);
        }
        for (const AssetId& assetId : cleared)
        {
            AssetLoadBus::MultiHandler::BusDisconnect(assetId);
        }
    }

    void AssetContainer::CheckReady()
    {
        // An error counts as finished, so a dependency that fails does not hold the group up.
        // Loaded assets whose ready notice is still pending count too.
        auto finished = [](const Asset<AssetData>& asset) {
            const AssetStatus status = asset.GetStatus();
            return asset && (status == AssetStatus::ReadyNotifyPending || status == AssetStatus::Ready || status == AssetStatus::Error);
        };
        // Copied: finishing one entry may announce the container and let it go.
        VQStd::vector<AssetId> done;
        for (const auto& [assetId, asset] : m_dependencies)
        {
            if (finished(asset))
            {
                done.push_back(assetId);
            }
        }
        for (const AssetId& assetId : done)
        {
            if (m_initComplete.load())
            {
                RemoveFromAllWaitingPreloads(assetId);
                RemoveWaitingAsset(assetId);
            }
        }
        Asset<AssetData> root = GetRootAsset();
        if (finished(root) && m_initComplete.load())
        {
            RemoveFromAllWaitingPreloads(root.GetId());
            RemoveWaitingAsset(root.GetId());
        }
    }

    void AssetContainer::HandleReadyAsset(Asset<AssetData> asset)
    {
        if (m_initComplete.load())
        {
            // Pre-loads first: this may finish assets that were waiting for this one, while the
            // next call may announce the container as done.
            RemoveFromAllWaitingPreloads(asset.GetId());
            RemoveWaitingAsset(asset.GetId());
        }
    }

    // Takes one entry off a waiter's list and finishes the waiter when that was the last. Example:
    // R: {A, B, R} becomes {B, R} when A is ready, {B} when R's own data is in and {} when B is
    // ready, and only then is R post-loaded. The order of these events does not matter.
    void AssetContainer::RemoveFromWaitingPreloads(const AssetId& waiterId, const AssetId& preloadId)
    {
        bool emptied = false;
        bool wasThere = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_preloadMutex);
            auto it = m_preloadList.find(waiterId);
            if (it == m_preloadList.end())
            {
                // An asset without pre-loads has no list, and its data-loaded event ends here
                // without a warning.
                return;
            }
            wasThere = it->second.erase(preloadId) != 0;
            // True only for the call that took out the last entry. A repeated event finds nothing
            // to erase, so the waiter is not post-loaded a second time.
            emptied = wasThere && it->second.empty();
        }
        if (emptied)
        {
            Asset<AssetData> waiter = GetAssetData(waiterId);
            // Called with the lock let go, since finishing the waiter can bring further events
            // back into this container. The reload flag holds for the root alone; dependencies are
            // finished as plain loads.
            AssetManager::Instance().ValidateAndPostLoad(waiter, true, waiterId == m_containerAssetId && m_isReload, nullptr);
        }
        else if (!wasThere && m_initComplete.load())
        {
            VQ_Warning("AssetContainer", false, "Couldn't remove %s from waiting list of %s", preloadId.ToString().c_str(), waiterId.ToString().c_str());
        }
    }

    void AssetContainer::RemoveFromAllWaitingPreloads(const AssetId& assetId)
    {
        VQStd::unordered_set<AssetId> waiters;
        {
            std::lock_guard<std::recursive_mutex> lock(m_preloadMutex);
            auto it = m_preloadWaitList.find(assetId);
            if (it == m_preloadWaitList.end())
            {
                return;
            }
            // The entry is taken out whole under the lock, so a second event for the same asset
            // finds none, and the loop below can run without the lock.
            waiters = std::move(it->second);
            m_preloadWaitList.erase(it);
        }
        for (const AssetId& waiter : waiters)
        {
            // An asset's own entry stands for its data and is removed by OnAssetDataLoaded, not by
            // its being finished.
            if (waiter != assetId)
            {
                RemoveFromWaitingPreloads(waiter, assetId);
            }
        }
    }

    void AssetContainer::OnAssetDataLoaded(Asset<AssetData> asset)
    {
        // The asset is both waiter and pre-load here: its own id leaves its list. If its pre-loads
        // are already done, this empties the list and finishes the asset.
        RemoveFromWaitingPreloads(asset.GetId(), asset.GetId());
    }

    void AssetContainer::OnAssetReady(Asset<AssetData> asset)
    {
        HandleReadyAsset(asset);
    }

    void AssetContainer::OnAssetReloaded(Asset<AssetData> asset)
    {
        HandleReadyAsset(asset);
    }

    void AssetContainer::OnAssetError(Asset<AssetData> asset)
    {
        VQ_Warning("AssetContainer", false, "Error loading asset %s", asset.GetId().ToString().c_str());
        // A failed asset is taken off the lists like a ready one, so those waiting for it are
        // still finished.
        HandleReadyAsset(asset);
    }

    void AssetContainer::OnAssetReloadError(Asset<AssetData> asset)
    {
        VQ_Warning("AssetContainer", false, "Error loading asset %s", asset.GetId().ToString().c_str());
        HandleReadyAsset(asset);
    }

    bool AssetContainer::IsReady() const
    {
        return m_rootAsset.m_data != nullptr && m_waitingCount.load() == 0;
    }

    bool AssetContainer::IsLoading() const
    {
        return m_rootAsset.m_data != nullptr || m_waitingCount.load() != 0;
    }

    bool AssetContainer::IsValid() const
    {
        // Does not ask whether loading has ended: a container that is set up and still waiting is
        // valid and can be shared.
        return !m_containerAssetId.m_guid.IsNull() && m_initComplete.load() && m_rootAsset.m_data != nullptr;
    }

    Asset<AssetData> AssetContainer::GetRootAsset() const
    {
        // Data whose use count has dropped to zero is on its way out and is not wrapped in a new
        // reference. The caller then gets an asset with the id but no data.
        if (m_rootAsset.m_data && m_rootAsset.m_data->GetUseCount() > 0)
        {
            return Asset<AssetData>(m_rootAsset.m_data, m_rootAsset.m_loadBehavior);
        }
        return Asset<AssetData>(m_rootAsset.m_assetId, AssetType());
    }

    // Gives up the root while dependencies may still be loading. Its entries leave both pre-load
    // tables first, so a dependency that finishes later does not try to finish a root that is no
    // longer held.
    void AssetContainer::ClearRootAsset()
    {
        // Copied because ReleaseRoot resets the member, and the last call still needs the id.
        const AssetId rootId = m_rootAsset.m_assetId;
        {
            std::lock_guard<std::recursive_mutex> lock(m_preloadMutex);
            m_preloadWaitList.erase(rootId);
            auto it = m_preloadList.find(rootId);
            if (it != m_preloadList.end())
            {
                for (const AssetId& preload : it->second)
                {
                    auto waitEntry = m_preloadWaitList.find(preload);
                    if (waitEntry != m_preloadWaitList.end())
                    {
                        waitEntry->second.erase(rootId);
                    }
                }
                m_preloadList.erase(it);
            }
        }
        // Must come before RemoveWaitingAsset. If the root was the last one waiting, that call
        // looks at the root pointer to choose between ready and canceled.
        ReleaseRoot();
        RemoveWaitingAsset(rootId);
    }

    Asset<AssetData> AssetContainer::GetAssetData(const AssetId& assetId) const
    {
        std::lock_guard<std::recursive_mutex> lock(m_dependencyMutex);
        if (assetId == m_rootAsset.m_assetId && m_rootAsset.m_data)
        {
            return GetRootAsset();
        }
        auto it = m_dependencies.find(assetId);
        if (it != m_dependencies.end())
        {
            return it->second;
        }
        VQ_Warning("AssetContainer", false, "Asset %s not found in container", assetId.ToString().c_str());
        // An id this container does not hold gives an asset without data, so callers have to test
        // the result.
        return Asset<AssetData>(AssetLoadBehavior::QueueLoad);
    }

    void AssetContainer::ListWaitingAssets() const
    {
        std::lock_guard<std::recursive_mutex> lock(m_readyMutex);
        if (Debug::ITrace::Instance().GetTraceLogLevel() > 2)
        {
            VQ_Printf("AssetContainer", "Waiting on assets:\n");
            for (const AssetId& assetId : m_waitingAssets)
            {
                VQ_Printf("AssetContainer", "  %s\n", assetId.ToString().c_str());
            }
        }
    }

    void AssetContainer::ListWaitingPreloads(const AssetId& assetId) const
    {
        std::lock_guard<std::recursive_mutex> lock(m_preloadMutex);
        if (Debug::ITrace::Instance().GetTraceLogLevel() <= 2)
        {
            return;
        }
        auto it = m_preloadList.find(assetId);
        if (it == m_preloadList.end())
        {
            VQ_Printf("AssetContainer", "%s isn't waiting on any preloads:\n", assetId.ToString().c_str());
            return;
        }
        VQ_Printf("AssetContainer", "%s waiting on preloads : \n", assetId.ToString().c_str());
        for (const AssetId& preload : it->second)
        {
            VQ_Printf("AssetContainer", "  %s\n", preload.ToString().c_str());
        }
    }

    // Keys -------------------------------------------------------------------------

    bool AssetContainerKey::operator==(const AssetContainerKey& rhs) const
    {
        // A filter callback cannot be compared, so a key that has one equals no key, not even
        // itself. Such keys are of no use for a lookup, and GetAssetContainer returns before it
        // builds one.
        return m_assetId == rhs.m_assetId && !m_loadParameters.m_assetLoadFilterCB && !rhs.m_loadParameters.m_assetLoadFilterCB &&
            m_loadParameters.m_deadline == rhs.m_loadParameters.m_deadline && m_loadParameters.m_priority == rhs.m_loadParameters.m_priority &&
            m_loadParameters.m_dependencyRules == rhs.m_loadParameters.m_dependencyRules &&
            m_loadParameters.m_substituteMissingAsset == rhs.m_loadParameters.m_substituteMissingAsset;
    }

    std::size_t AssetContainerKeyHash::operator()(const AssetContainerKey& key) const
    {
        // The substitute flag is left out of the hash. Keys that differ only there share a hash
        // value and are told apart by operator==.
        u64 seed = 0;
        auto combine = [&seed](u64 value) { seed ^= value + 0x9e3779b9ull + (seed << 6) + (seed >> 2); };
        combine(HashAssetId(key.m_assetId));
        combine(key.m_loadParameters.m_assetLoadFilterCB ? 0 : 1);
        // An unset deadline goes in as -1000 and an unset priority as 255. A set value equal to
        // one of these only causes a collision, since equality still tells set from unset.
        combine(static_cast<u64>(key.m_loadParameters.m_deadline ? key.m_loadParameters.m_deadline->count() : -1000));
        combine(key.m_loadParameters.m_priority ? *key.m_loadParameters.m_priority : 255u);
        combine(static_cast<u64>(static_cast<s64>(key.m_loadParameters.m_dependencyRules)));
        return static_cast<std::size_t>(seed);
    }

    // Manager side -------------------------------------------------------------------

    std::shared_ptr<AssetContainer> AssetManager::GetAssetContainer(Asset<AssetData> asset, const AssetLoadParameters& loadParams, bool isReload)
    {
        // A container with a filter of its own is built for this caller alone and never entered in
        // the table.
        if (loadParams.m_assetLoadFilterCB)
        {
            return CreateAssetContainer(asset, loadParams, false);
        }
        std::lock_guard<std::recursive_mutex> lock(m_assetContainerMutex);
        AssetContainerKey key{ asset.GetId(), loadParams };
        auto it = m_assetContainers.find(key);
        if (it == m_assetContainers.end())
        {
            std::shared_ptr<AssetContainer> container = CreateAssetContainer(asset, loadParams, isReload);
            m_assetContainers.emplace(std::move(key), container);
            return container;
        }
        // The table holds weak references, so an entry may outlive its container. The old
        // container is reused only if it is alive, valid and no reload is asked for; otherwise a
        // new one takes over the key.
        std::shared_ptr<AssetContainer> existing = it->second.lock();
        if (existing && existing->IsValid() && !isReload)
        {
            return existing;
        }
        std::shared_ptr<AssetContainer> container = CreateAssetContainer(asset, loadParams, isReload);
        // The construction may have changed the table; find the entry again.
        m_assetContainers[AssetContainerKey{ asset.GetId(), loadParams }] = container;
        return container;
    }

    std::shared_ptr<AssetContainer> AssetManager::CreateAssetContainer(Asset<AssetData> asset, const AssetLoadParameters& loadParams, bool isReload) const
    {
        return std::make_shared<AssetContainer>(asset, loadParams, isReload);
    }

    void AssetManager::OnAssetContainerReady(AssetContainer* container)
    {
        Asset<AssetData> root = container->GetRootAsset();
        // Runs later from the queue, not inside the container's own call. The root reference keeps
        // the data in use until listeners are told. The container goes along as a bare address
        // with its serial, since it may be gone by then, and the liveness token is tested after
        // the notification, which may outlast the manager.
        AssetBus::QueueFunction([this, container, serial = container->m_serial, root, alive = std::weak_ptr<int>(m_liveness)]() {
            NotifyAssetContainerReady(root);
            if (!alive.expired())
            {
                ReleaseAnnouncedAssetContainer(container, serial);
            }
        });
    }

    void AssetManager::OnAssetContainerCanceled(AssetContainer* container)
    {
        // With the root gone there is nobody to notify, so only the release is queued. Putting it
        // off also keeps the owned tables unchanged when the cancel comes from ClearRootAsset
        // during the walk in ReleaseAssetContainersForAsset.
        AssetBus::QueueFunction([this, container, serial = container->m_serial]() { ReleaseAnnouncedAssetContainer(container, serial); });
    }

    void AssetManager::ReleaseAnnouncedAssetContainer(AssetContainer* assetContainer, u64 serial)
    {
        std::lock_guard<std::recursive_mutex> lock(m_assetContainerMutex);
        // Only an owned container is known to be alive: a caller's own container may have been let go already.
        auto owned = m_ownedAssetContainers.find(assetContainer);
        // The address alone is not proof: a container freed at some address may have been followed
        // by another there. If serial 5 was announced and the owned one at that address has serial
        // 9, it is left alone. The passed pointer is not read before this match.
        if (owned != m_ownedAssetContainers.end() && owned->second->m_serial == serial)
        {
            ReleaseOwnedAssetContainer(assetContainer);
            return;
        }
        SweepExpiredAssetContainers();
    }

    void AssetManager::SweepExpiredAssetContainers()
    {
        // Both callers hold m_assetContainerMutex, which this walk needs because it erases from
        // the shared table.
        for (auto it = m_assetContainers.begin(); it != m_assetContainers.end();)
        {
            it = it->second.expired() ? m_assetContainers.erase(it) : std::next(it);
        }
    }

    void AssetManager::ReleaseOwnedAssetContainer(AssetContainer* assetContainer)
    {
        VQ_Assert(assetContainer != nullptr, "Trying to release a null assetContainer pointer!");
        if (!assetContainer)
        {
            return;
        }
        std::shared_ptr<AssetContainer> keepUntilUnlocked;
        std::lock_guard<std::recursive_mutex> lock(m_assetContainerMutex);
        // Several containers can be owned for one asset id, for instance with different load
        // parameters, so the entry is picked by address. The pointer is read here and must still
        // be alive.
        auto range = m_ownedAssetContainerLookup.equal_range(assetContainer->GetContainerAssetId());
        for (auto it = range.first; it != range.second; ++it)
        {
            if (it->second == assetContainer)
            {
                m_ownedAssetContainerLookup.erase(it);
                break;
            }
        }
        auto owned = m_ownedAssetContainers.find(assetContainer);
        if (owned != m_ownedAssetContainers.end())
        {
            // Moved out before the erase, so that the container is not destroyed in the middle of
            // changing the map.
            keepUntilUnlocked = std::move(owned->second);
            m_ownedAssetContainers.erase(owned);
        }
        SweepExpiredAssetContainers();
        keepUntilUnlocked.reset();
    }

    void AssetManager::ReleaseAssetContainersForAsset(AssetData* asset)
    {
        // Called for asset data that is being destroyed. Both locks are taken in one step, as
        // reloads and containers are looked at together.
        std::scoped_lock lock(m_assetMutex, m_assetContainerMutex);
        // While a reload of this id is under way its containers are left as they are.
        if (m_reloads.find(asset->GetId()) != m_reloads.end())
        {
            return;
        }
        VQStd::vector<std::shared_ptr<AssetContainer>> released;
        auto range = m_ownedAssetContainerLookup.equal_range(asset->GetId());
        for (auto it = range.first; it != range.second;)
        {
            AssetContainer* container = it->second;
            VQ_Assert(container->GetContainerAssetId() == asset->GetId(), "Asset container is incorrectly associated with the asset being destroyed.");
            Asset<AssetData> root = container->GetRootAsset();
            // The same id may by now belong to newer data. Tokens that differ mean the container
            // holds that newer data, so it is kept.
            if (root.GetData() && root.GetData()->GetCreationToken() != asset->GetCreationToken())
            {
                ++it;
                continue;
            }
            // Drops the local reference first, so that this walk does not keep the data in use
            // while the container lets go of it.
            root = Asset<AssetData>();
            container->ClearRootAsset();
            // A container that still waits for dependencies stays owned. Its root is gone, so it
            // will be announced as canceled when the last of them finishes, and released then.
            if (container->operator bool() || container->GetNumWaitingDependencies() != 0)
            {
                ++it;
                continue;
            }
            auto owned = m_ownedAssetContainers.find(container);
            if (owned != m_ownedAssetContainers.end())
            {
                // Destroyed after the walk: the container's destruction releases references.
                released.push_back(std::move(owned->second));
                m_ownedAssetContainers.erase(owned);
            }
            // Erasing through the iterator gives the next entry, so the walk over this id's
            // containers goes on.
            it = m_ownedAssetContainerLookup.erase(it);
        }
    }
} // namespace VQ::Data
