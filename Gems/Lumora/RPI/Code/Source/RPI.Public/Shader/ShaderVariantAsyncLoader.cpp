/*
 * Loads shader variant trees and variants on a worker thread and hands them out to callers that
 * ask by shader, variant id or stable id. The queue methods put requests into incoming lists under
 * m_requestMutex; the worker moves them to its own pending lists and retries each one until its
 * load has started or proves pointless. Started loads are recorded in the collections first and
 * connected to the asset bus second, so the asset events find their entry. Those events update the
 * collections and queue notifications to the shader's listeners. Lookups start no load and return
 * an empty asset until the wanted one is ready. Init must run before requests are served, and
 * Shutdown ends the run and empties the shared state.
 */
#include <Lumora/RPI.Public/Shader/ShaderVariantAsyncLoader.h>

#include <Lumora/RHI/Factory.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

// Read anew at the end of each pass, so a change takes effect from the next delay on; a delay
// already running keeps its length.
VQ_CVAR(uint32_t, r_ShaderVariantAsyncLoader_ServiceLoopDelayOverride_ms, 0, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Override the delay between iterations of checking for shader variant assets. 0 means use the default value (1000ms).");

namespace VQ::RPI
{
    namespace
    {
        constexpr uint32_t DefaultServiceLoopDelayMs = 1000;
        constexpr const char* RootVariantMessage = "Root Variants Are Found inside ShaderAssets";

        using VariantSubId = ShaderVariantAsyncLoader::VariantSubId;

        //! The stop flag of the loader run this thread serves; null on every other thread.
        thread_local const std::atomic<bool>* t_runStop = nullptr;

        // The seed is shifted as well as mixed, so the order of the values counts: the same key
        // words in another order generally give another hash.
        std::size_t Combine(std::size_t seed, std::size_t value)
        {
            return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
        }

        // Notifications reach the shader's listeners on the main thread, when it runs the tick bus's queue.
        void NotifyTree(const VQ::Data::AssetId& owner, VQ::Data::Asset<ShaderVariantTreeAsset> tree, bool isError)
        {
            // The lambda captures by value because it runs after this function has returned. The
            // captured asset handle goes with it to the listeners, even if the loader drops its
            // own entry in between.
            VQ::TickBus::QueueFunction(
                [owner, tree, isError]()
                { ShaderVariantFinderNotificationBus::Event(owner, &ShaderVariantFinderNotification::OnShaderVariantTreeAssetReady, tree, isError); });
        }

        void NotifyVariant(const VQ::Data::AssetId& owner, VQ::Data::Asset<ShaderVariantAsset> variant, bool isError)
        {
            VQ::TickBus::QueueFunction(
                [owner, variant, isError]()
                { ShaderVariantFinderNotificationBus::Event(owner, &ShaderVariantFinderNotification::OnShaderVariantAssetReady, variant, isError); });
        }
    } // namespace

    // Compares the shader by asset id and not by handle, so two handles to the same shader make
    // one request.
    bool ShaderVariantAsyncLoader::TupleShaderAssetAndShaderVariantId::operator==(const TupleShaderAssetAndShaderVariantId& other) const
    {
        return m_shaderAsset.GetId() == other.m_shaderAsset.GetId() && m_variantId == other.m_variantId &&
            m_supervariantIndex == other.m_supervariantIndex;
    }

    // Hashes only what identifies a request in operator==, so that equal requests meet in the same
    // bucket. The key is read in 32-bit words; a key of 128 bits would take four rounds.
    std::size_t ShaderVariantAsyncLoader::TupleHash::operator()(const TupleShaderAssetAndShaderVariantId& tuple) const
    {
        std::size_t seed = std::hash<VQ::Data::AssetId>()(tuple.m_shaderAsset.GetId());
        for (uint32_t word = 0; word < ShaderVariantKeyBitCount / 32; ++word)
        {
            seed = Combine(seed, GetShaderVariantKeyWord(tuple.m_variantId.m_key, word));
        }
        return Combine(seed, tuple.m_supervariantIndex.GetIndex());
    }

    // The worker's lambda holds a raw pointer to this object, so the run has to be ended before
    // the members go away.
    ShaderVariantAsyncLoader::~ShaderVariantAsyncLoader()
    {
        Shutdown();
    }

    // Tells code on a worker thread that its run was stopped, in which case the loader may already
    // be gone and no member may be touched. It reads only the thread's own pointer, so it can be
    // asked even then. On other threads the pointer is null and the answer is false.
    bool ShaderVariantAsyncLoader::LeftBehind()
    {
        return t_runStop != nullptr && t_runStop->load();
    }

    void ShaderVariantAsyncLoader::Init()
    {
        // A second worker would take requests beside the first, and the first would never be joined: a stop wakes
        // one of them and joins the other.
        if (m_loaderThread.joinable())
        {
            VQ_Warning(LogName, false, "Init called on a running loader; it keeps its thread");
            return;
        }
        m_shutdownRequested.store(false);
        // Each run gets a stop flag of its own. m_shutdownRequested returns to false at the next
        // start, so a detached worker from an earlier run that looked at it would believe it was
        // still wanted.
        m_run = std::make_shared<Run>();
        VQStd::thread_desc desc;
        desc.m_name = "ShaderVariantAsyncLoader";
        m_loaderThread = VQStd::thread(desc,
            [this, run = m_run]()
            {
                // Set before the loop starts, since the methods called from it rely on LeftBehind.
                t_runStop = &run->m_stop;
                ThreadServiceLoop(*run);
            });
    }

    // Ends the run, then clears what it left. The order matters: the worker must be finished or
    // let go before the bus is disconnected and the maps are emptied, or it could connect again or
    // add entries afterwards. A second call returns at once until Init has run again.
    void ShaderVariantAsyncLoader::Shutdown()
    {
        if (m_shutdownRequested.load())
        {
            return;
        }
        {
            // The flags are set under the mutex the worker waits with. Set outside it, they could
            // change between the worker's test and its sleep, and the wake-up would be lost.
            std::lock_guard<std::mutex> lock(m_requestMutex);
            m_shutdownRequested.store(true);
            if (m_run)
            {
                m_run->m_stop.store(true);
            }
        }
        // One wake-up is enough, because the worker is the only thread that waits on this
        // condition.
        m_requestCondition.notify_one();
        if (m_loaderThread.joinable())
        {
            if (m_loaderThread.get_id() == VQStd::this_thread::get_id())
            {
                // Asked from inside a call the loader thread made (the catalog, the asset manager, a trace listener):
                // it cannot wait for itself, and left joinable it would keep the loader from ever starting again. It
                // is let go; its run is over, so it leaves as soon as that call returns, without touching the loader.
                m_loaderThread.detach();
            }
            else
            {
                m_loaderThread.join();
            }
        }
        m_run.reset();
        VQ::Data::AssetBus::MultiHandler::BusDisconnect();

        // Moved out first, so the references are released without the lock held.
        std::vector<TupleShaderAssetAndShaderVariantId> variantRequests;
        // Declared before the lock on purpose: locals are destroyed in reverse order, so the mutex
        // is released before these containers drop their assets.
        std::unordered_map<VQ::Data::AssetId, ShaderVariantCollection> collections;
        std::lock_guard<std::mutex> lock(m_requestMutex);
        variantRequests.swap(m_incomingVariantRequests);
        m_incomingTreeRequests.clear();
        m_incomingVariantAssetRequests.clear();
        collections.swap(m_collectionsByTreeId);
        m_treeIdByShaderId.clear();
        m_treeIdByVariantId.clear();
    }

    // Pending requests and loaded collections are lost, so callers have to ask again for what they
    // still need.
    void ShaderVariantAsyncLoader::Reset()
    {
        Shutdown();
        Init();
    }

    // Only stores the request; the tree search and the path lookup happen on the worker. True
    // means queued, not found: a request that turns out to be the root variant, or whose shader
    // asset has no data, is dropped later without a notification.
    bool ShaderVariantAsyncLoader::QueueLoadShaderVariantAssetByVariantId(
        VQ::Data::Asset<ShaderAsset> shaderAsset, const ShaderVariantId& shaderVariantId, SupervariantIndex supervariantIndex)
    {
        if (m_shutdownRequested.load())
        {
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(m_requestMutex);
            m_incomingVariantRequests.push_back({ std::move(shaderAsset), shaderVariantId, supervariantIndex });
        }
        // Notified after the lock is released, so the woken worker does not run straight into a
        // held mutex.
        m_requestCondition.notify_one();
        return true;
    }

    // Takes the shader's id, not the tree's. The worker derives the tree id and retries while none
    // can be found.
    bool ShaderVariantAsyncLoader::QueueLoadShaderVariantTreeAsset(const VQ::Data::AssetId& shaderAssetId)
    {
        if (m_shutdownRequested.load())
        {
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(m_requestMutex);
            m_incomingTreeRequests.push_back(shaderAssetId);
        }
        m_requestCondition.notify_one();
        return true;
    }

    // Unlike the other two queue methods, this one resolves the variant's product on the calling
    // thread. An id that could not be resolved is queued all the same, and the worker drops it
    // instead of retrying.
    bool ShaderVariantAsyncLoader::QueueLoadShaderVariantAsset(
        const VQ::Data::AssetId& shaderVariantTreeAssetId, ShaderVariantStableId variantStableId, const VQ::Name& supervariantName)
    {
        if (m_shutdownRequested.load())
        {
            return false;
        }
        VQ_Assert(variantStableId != RootShaderVariantStableId, "%s", RootVariantMessage);
        const VQ::Data::AssetId variantAssetId = ResolveVariantAssetId(shaderVariantTreeAssetId, supervariantName, variantStableId);
        {
            std::lock_guard<std::mutex> lock(m_requestMutex);
            m_incomingVariantAssetRequests.emplace_back(variantAssetId, shaderVariantTreeAssetId);
        }
        m_requestCondition.notify_one();
        return true;
    }

    // Builds the path of the variant's product next to the given asset and asks the catalog for
    // its id. With folder "shaders", file name "lit", back end "vulkan" and stable id 7 the path
    // starts "shaders/lit_vulkan_7."; a supervariant "Fast" makes it "shaders/lit-Fast_vulkan_7.".
    // An invalid id is returned when a part is missing or the catalog does not know the path.
    VQ::Data::AssetId ShaderVariantAsyncLoader::ResolveVariantAssetId(
        const VQ::Data::AssetId& treeOrShaderAssetId, const VQ::Name& supervariantName, ShaderVariantStableId stableId)
    {
        VQStd::string productPath;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(productPath, &VQ::Data::AssetCatalogRequests::GetAssetPathById, treeOrShaderAssetId);
        if (productPath.empty())
        {
            return {};
        }
        VQStd::string fileName;
        VQStd::string folder;
        VQ::StringFunc::Path::GetFileName(productPath.c_str(), fileName);
        VQ::StringFunc::Path::GetFolderPath(productPath.c_str(), folder);
        // Without a back end there is no back-end name for the variant's file either.
        if (fileName.empty() || folder.empty() || !VQ::RHI::Factory::IsReady())
        {
            return {};
        }
        const VQ::Name apiName = VQ::RHI::Factory::Get().GetName();

        char variantPath[1024];
        // An unnamed supervariant needs its own format, as the longer one would leave a stray dash
        // in the file name.
        const int written = supervariantName.IsEmpty()
            ? std::snprintf(variantPath, sizeof variantPath, "%s%s%s_%s_%u.%s", folder.c_str(), "/", fileName.c_str(), apiName.GetCStr(),
                  stableId.GetIndex(), ShaderVariantAsset::Extension)
            : std::snprintf(variantPath, sizeof variantPath, "%s%s%s-%s_%s_%u.%s", folder.c_str(), "/", fileName.c_str(),
                  supervariantName.GetCStr(), apiName.GetCStr(), stableId.GetIndex(), ShaderVariantAsset::Extension);
        // A path too long to write whole would name another product.
        if (written < 0 || static_cast<std::size_t>(written) >= sizeof variantPath)
        {
            return {};
        }
        VQ::Data::AssetId variantAssetId;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(
            variantAssetId, &VQ::Data::AssetCatalogRequests::GetAssetIdByPath, variantPath, VQ::Data::AssetType(), false);
        return variantAssetId;
    }

    // The worker's body. A pass takes over new requests, turns variant requests into tree loads or
    // variant loads, starts what it can and then waits. Since the variant requests go first, a
    // load they give rise to is tried in the same pass. The pending lists are locals, so they need
    // no lock and remain valid if the loader goes away.
    void ShaderVariantAsyncLoader::ThreadServiceLoop(const Run& run)
    {
        PendingVariantRequests pendingVariantRequests;
        PendingTreeLoads pendingTreeLoads;
        std::vector<VariantAssetRequest> pendingVariantAssetLoads;
        // A load already pending is not added twice: a shader that asks at every draw would otherwise fill the list.
        std::unordered_set<VariantAssetRequest, VariantAssetRequestHash> pendingVariantAssetKeys;
        // The key set and the list must stay in step: an entry goes into the list only if the set
        // did not have it, and both are erased together once the load is done with. The list
        // preserves the order of the requests.
        const auto addVariantAssetLoad = [&](const VariantAssetRequest& request)
        {
            if (pendingVariantAssetKeys.insert(request).second)
            {
                pendingVariantAssetLoads.push_back(request);
            }
        };

        while (true)
        {
            {
                std::unique_lock<std::mutex> lock(m_requestMutex);
                // Sleeps without a time limit only when nothing is pending. With unfinished work
                // left over, the test is true at once and the delay at the end of the loop sets
                // the pace.
                m_requestCondition.wait(lock,
                    [&]()
                    {
                        return run.m_stop.load() || !m_incomingVariantRequests.empty() || !m_incomingTreeRequests.empty() ||
                            !m_incomingVariantAssetRequests.empty() || !pendingVariantRequests.empty() || !pendingTreeLoads.empty() ||
                            !pendingVariantAssetLoads.empty();
                    });
            }
            // The run's own flag is tested, not a member, because after a stop this object may no
            // longer exist.
            if (run.m_stop.load())
            {
                return;
            }

            {
                // The lock covers only the hand-over. Everything after it calls into other
                // systems, which must not happen while callers of the queue methods are kept
                // waiting.
                std::lock_guard<std::mutex> lock(m_requestMutex);
                for (TupleShaderAssetAndShaderVariantId& request : m_incomingVariantRequests)
                {
                    // The pending collection is keyed by TupleHash and operator==, so the same
                    // request made several times is searched once.
                    pendingVariantRequests.insert(std::move(request));
                }
                m_incomingVariantRequests.clear();
                pendingTreeLoads.insert(m_incomingTreeRequests.begin(), m_incomingTreeRequests.end());
                m_incomingTreeRequests.clear();
                pendingVariantAssetLoads.reserve(pendingVariantAssetLoads.size() + m_incomingVariantAssetRequests.size());
                for (const VariantAssetRequest& request : m_incomingVariantAssetRequests)
                {
                    addVariantAssetLoad(request);
                }
                m_incomingVariantAssetRequests.clear();
            }

            for (auto request = pendingVariantRequests.begin(); request != pendingVariantRequests.end();)
            {
                const ShaderAsset* shaderAsset = request->m_shaderAsset.Get();
                if (!shaderAsset)
                {
                    // Without the shader's option layout the key can never be searched.
                    request = pendingVariantRequests.erase(request);
                    continue;
                }
                const VQ::Data::Asset<ShaderVariantTreeAsset> tree = GetShaderVariantTreeAsset(request->m_shaderAsset.GetId());
                if (!tree)
                {
                    // The request stays pending while its tree is fetched, and is searched in a
                    // later pass once the tree is ready.
                    QueueShaderVariantTreeForLoading(*request, pendingTreeLoads);
                    if (run.m_stop.load())
                    {
                        return;
                    }
                    ++request;
                    continue;
                }
                VQ_Assert(tree.IsReady(), "shaderVariantTreeAsset is not ready!");
                // After every call out of the loader: the code called may have stopped or destroyed it.
                if (run.m_stop.load())
                {
                    return;
                }
                const ShaderVariantSearchResult result = tree->FindVariantStableId(shaderAsset->GetShaderOptionGroupLayout(), request->m_variantId);
                // The root variant is part of the shader asset, so there is no product to load and
                // the request is finished.
                if (result.IsRoot())
                {
                    request = pendingVariantRequests.erase(request);
                    continue;
                }
                const VQ::Data::AssetId variantAssetId =
                    ResolveVariantAssetId(tree.GetId(), shaderAsset->GetSupervariantName(request->m_supervariantIndex), result.GetStableId());
                if (run.m_stop.load())
                {
                    return;
                }
                // The product may not exist yet, so the request is kept and its path resolved
                // again in the next pass.
                if (!variantAssetId.IsValid())
                {
                    ++request;
                    continue;
                }
                addVariantAssetLoad(VariantAssetRequest(variantAssetId, tree.GetId()));
                request = pendingVariantRequests.erase(request);
            }

            for (auto shaderAssetId = pendingTreeLoads.begin(); shaderAssetId != pendingTreeLoads.end();)
            {
                const bool started = TryToLoadShaderVariantTreeAsset(*shaderAssetId);
                if (run.m_stop.load())
                {
                    return;
                }
                // True means the request needs no further attempt, either because the load was
                // started or because the tree was ready already. False leaves it for the next
                // pass.
                shaderAssetId = started ? pendingTreeLoads.erase(shaderAssetId) : std::next(shaderAssetId);
            }

            for (auto load = pendingVariantAssetLoads.begin(); load != pendingVariantAssetLoads.end();)
            {
                const bool started = TryToLoadShaderVariantAsset(load->first, load->second);
                if (run.m_stop.load())
                {
                    return;
                }
                if (started)
                {
                    // The key goes first, while the iterator is still valid. With the key gone, a
                    // later request for the same variant can be added again.
                    pendingVariantAssetKeys.erase(*load);
                    load = pendingVariantAssetLoads.erase(load);
                }
                else
                {
                    ++load;
                }
            }

            // The delay between passes ends early only for a stop: a stop waited out here would hold its caller
            // (the shader system's shutdown, a reset) for as long as the delay is set.
            const uint32_t overrideMs = r_ShaderVariantAsyncLoader_ServiceLoopDelayOverride_ms;
            std::unique_lock<std::mutex> lock(m_requestMutex);
            // An override of 0 gives 1000 ms and an override of 50 gives 50 ms. A new request also
            // notifies this condition, but the test looks at the stop flag only, so that request
            // waits until the delay is over.
            m_requestCondition.wait_for(lock, std::chrono::milliseconds(overrideMs ? overrideMs : DefaultServiceLoopDelayMs),
                [&run]() { return run.m_stop.load(); });
        }
    }

    // Adds the shader to the tree loads unless it is there already or its tree is being loaded. If
    // no tree id can be found the shader is added anyway, so that the load step keeps looking for
    // one.
    void ShaderVariantAsyncLoader::QueueShaderVariantTreeForLoading(
        const TupleShaderAssetAndShaderVariantId& request, PendingTreeLoads& pendingTreeLoads)
    {
        const VQ::Data::AssetId& shaderAssetId = request.m_shaderAsset.GetId();
        if (pendingTreeLoads.count(shaderAssetId))
        {
            return;
        }
        const VQ::Data::AssetId treeAssetId = ShaderVariantTreeAsset::GetShaderVariantTreeAssetIdFromShaderAssetId(shaderAssetId);
        if (LeftBehind())
        {
            return;
        }
        if (treeAssetId.IsValid())
        {
            std::lock_guard<std::mutex> lock(m_requestMutex);
            if (m_collectionsByTreeId.count(treeAssetId))
            {
                // The tree is on its way; its arrival makes the request searchable.
                return;
            }
        }
        pendingTreeLoads.insert(shaderAssetId);
    }

    // Starts the load of a shader's tree, or repeats the notification if the tree is ready.
    // Returns false if the attempt should be made again. The sequence is disconnect, load, record,
    // connect: an event that came before the record was made would find no collection.
    bool ShaderVariantAsyncLoader::TryToLoadShaderVariantTreeAsset(const VQ::Data::AssetId& shaderAssetId)
    {
        const VQ::Data::AssetId treeAssetId = ShaderVariantTreeAsset::GetShaderVariantTreeAssetIdFromShaderAssetId(shaderAssetId);
        if (LeftBehind() || !treeAssetId.IsValid())
        {
            return false;
        }
        VQ::Data::Asset<ShaderVariantTreeAsset> known;
        {
            std::lock_guard<std::mutex> lock(m_requestMutex);
            // Recorded before the load, because GetShaderVariantTreeAsset reaches the tree through
            // this map. It copes with an id whose collection does not exist yet.
            m_treeIdByShaderId.emplace(shaderAssetId, treeAssetId);
            const auto collection = m_collectionsByTreeId.find(treeAssetId);
            if (collection != m_collectionsByTreeId.end())
            {
                known = collection->second.m_treeAsset;
            }
        }
        if (known.IsReady())
        {
            // The caller asked again for something already announced, so it is answered directly.
            // The notification is queued outside the lock.
            NotifyTree(shaderAssetId, known, false);
            return true;
        }

        if (!ChangeConnection(treeAssetId, false))
        {
            return false;
        }
        VQ::Data::Asset<ShaderVariantTreeAsset> tree =
            VQ::Data::AssetManager::Instance().GetAsset<ShaderVariantTreeAsset>(treeAssetId, VQ::Data::AssetLoadBehavior::QueueLoad);
        // Stop is tested first, as nothing after it may touch the loader then. A failed asset is
        // not recorded, and the request stays pending for another try.
        if (LeftBehind() || tree.IsError())
        {
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(m_requestMutex);
            ShaderVariantCollection& collection = m_collectionsByTreeId[treeAssetId];
            collection.m_treeAsset = tree;
            collection.m_ownerShaderAssetId = shaderAssetId;
        }
        ConnectAt(treeAssetId);
        return true;
    }

    // Starts the load of one variant under its tree's collection. True removes the request and
    // covers three outcomes: the load was started, the variant was ready and announced again, or
    // the request can never succeed. False means try again in a later pass.
    bool ShaderVariantAsyncLoader::TryToLoadShaderVariantAsset(const VQ::Data::AssetId& variantAssetId, const VQ::Data::AssetId& treeAssetId)
    {
        // Variants are stored by the sub id of their product, the same key GetShaderVariantAsset
        // computes from back end, supervariant and stable id.
        const VariantSubId subId(variantAssetId.m_subId);
        VQ::Data::AssetId owner;
        VQ::Data::Asset<ShaderVariantAsset> known;
        bool hasTree = false;
        {
            std::lock_guard<std::mutex> lock(m_requestMutex);
            const auto collection = m_collectionsByTreeId.find(treeAssetId);
            hasTree = collection != m_collectionsByTreeId.end();
            if (hasTree)
            {
                owner = collection->second.m_ownerShaderAssetId;
                const auto variant = collection->second.m_variantsBySubId.find(subId);
                if (variant != collection->second.m_variantsBySubId.end())
                {
                    known = variant->second;
                }
            }
        }
        // Reported once the lock is given back, as every report here: a listener of the trace may ask the loader
        // anything on the reporting thread, and would wait for ever on the lock that thread holds.
        if (!hasTree)
        {
            VQ_Assert(false, "Looking for a variant without a tree.");
            return true;
        }
        if (known.IsReady())
        {
            NotifyVariant(owner, known, false);
            return true;
        }

        // A load that names no product can never be made, however often it is retried; a later request resolves
        // the product's path again.
        if (!variantAssetId.IsValid())
        {
            return true;
        }
        if (!ChangeConnection(variantAssetId, false))
        {
            return false;
        }
        VQ::Data::AssetInfo info;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(info, &VQ::Data::AssetCatalogRequests::GetAssetInfoById, variantAssetId);
        // The catalog is asked before the asset manager, so no load is started for a product it
        // does not list; the request waits until it does.
        if (LeftBehind() || !info.m_assetId.IsValid())
        {
            return false;
        }
        VQ::Data::Asset<ShaderVariantAsset> variant =
            VQ::Data::AssetManager::Instance().GetAsset<ShaderVariantAsset>(variantAssetId, VQ::Data::AssetLoadBehavior::QueueLoad);
        if (LeftBehind() || variant.IsError())
        {
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(m_requestMutex);
            // The asset events carry only the variant's id, so they need this entry to find the
            // tree and its collection. It has to exist before ConnectAt, which may call the ready
            // or error handler right away.
            m_treeIdByVariantId.emplace(variantAssetId, treeAssetId);
            const auto collection = m_collectionsByTreeId.find(treeAssetId);
            // Looked up again because the lock was released during the load: a tree that failed
            // meanwhile has had its collection erased, and the iterator from before would be
            // invalid.
            hasTree = collection != m_collectionsByTreeId.end();
            if (hasTree)
            {
                // An entry that is already there is kept, since emplace does not overwrite.
                collection->second.m_variantsBySubId.emplace(subId, variant);
            }
        }
        if (!hasTree)
        {
            VQ_Assert(false, "Looking for a variant without a tree.");
            return true;
        }
        ConnectAt(variantAssetId);
        return true;
    }

    // Connects or disconnects without ever blocking on the bus lock. Another thread may hold that
    // lock in a dispatch while it waits in Shutdown for this one to end, and a plain lock would
    // then leave both waiting for each other. False means the loader is stopping and nothing was
    // changed.
    bool ShaderVariantAsyncLoader::ChangeConnection(const VQ::Data::AssetId& assetId, bool connect)
    {
        // The lock is recursive: a thread inside the bus's dispatch takes it at once.
        auto& busLock = VQ::Data::AssetBus::GetOrCreateContext(false).m_mutex;
        while (!busLock.try_lock())
        {
            // LeftBehind comes first: it needs no member, and when it is true m_shutdownRequested
            // is not read.
            if (LeftBehind() || m_shutdownRequested.load())
            {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (connect)
        {
            VQ::Data::AssetBus::MultiHandler::BusConnect(assetId);
        }
        else
        {
            VQ::Data::AssetBus::MultiHandler::BusDisconnect(assetId);
        }
        busLock.unlock();
        return true;
    }

    // Connects first and reads the status second. The other way round, an outcome announced
    // between the two steps would be missed. This order can deliver the same outcome twice, which
    // the announced pointers in the ready handlers filter out.
    void ShaderVariantAsyncLoader::ConnectAt(const VQ::Data::AssetId& assetId)
    {
        if (!ChangeConnection(assetId, true))
        {
            return;
        }
        // The asset bus does not tell a new listener what already happened. An asset whose outcome was
        // announced before the connection (ready 6, or error 7) is answered here, on this thread; one still
        // waiting for its announcement (5) gets it from the manager's own event.
        const VQ::Data::Asset<VQ::Data::AssetData> asset = VQ::Data::AssetManager::Instance().FindAsset(assetId, VQ::Data::AssetLoadBehavior::NoLoad);
        if (LeftBehind())
        {
            return;
        }
        if (asset.GetStatus() == VQ::Data::AssetStatus::Ready)
        {
            OnAssetReady(asset);
        }
        else if (asset.GetStatus() == VQ::Data::AssetStatus::Error)
        {
            OnAssetError(asset);
        }
    }

    // Goes from the shader id to the tree id to the collection, and yields an empty asset if a
    // step is missing or the tree is still loading. It queues nothing, so the caller has to
    // request the tree itself.
    VQ::Data::Asset<ShaderVariantTreeAsset> ShaderVariantAsyncLoader::GetShaderVariantTreeAsset(const VQ::Data::AssetId& shaderAssetId)
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        const auto treeId = m_treeIdByShaderId.find(shaderAssetId);
        if (treeId == m_treeIdByShaderId.end())
        {
            return {};
        }
        const auto collection = m_collectionsByTreeId.find(treeId->second);
        if (collection == m_collectionsByTreeId.end() || !collection->second.m_treeAsset.IsReady())
        {
            return {};
        }
        return collection->second.m_treeAsset;
    }

    // Returns a variant only if its load was requested before and is finished; an empty asset
    // means not available now. The lookup is by sub id, so the index of the back end is part of
    // what is searched.
    VQ::Data::Asset<ShaderVariantAsset> ShaderVariantAsyncLoader::GetShaderVariantAsset(
        const VQ::Data::AssetId& shaderVariantTreeAssetId, ShaderVariantStableId variantStableId, SupervariantIndex supervariantIndex)
    {
        VQ_Assert(variantStableId != RootShaderVariantStableId, "%s", RootVariantMessage);
        const uint32_t apiUniqueIndex = VQ::RHI::Factory::IsReady() ? VQ::RHI::Factory::Get().GetAPIUniqueIndex() : 0;
        const VariantSubId subId(ShaderVariantAsset::MakeAssetProductSubId(apiUniqueIndex, supervariantIndex.GetIndex(), variantStableId));

        std::lock_guard<std::mutex> lock(m_requestMutex);
        const auto collection = m_collectionsByTreeId.find(shaderVariantTreeAssetId);
        if (collection == m_collectionsByTreeId.end())
        {
            return {};
        }
        const auto variant = collection->second.m_variantsBySubId.find(subId);
        if (variant == collection->second.m_variantsBySubId.end() || !variant->second.IsReady())
        {
            return {};
        }
        const VQ::Data::Asset<VQ::Data::AssetData> held =
            VQ::Data::AssetManager::Instance().FindAsset(variant->second.GetId(), VQ::Data::AssetLoadBehavior::NoLoad);
        // The manager no longer knows this asset, so the entry is dropped. Left in place, it would
        // make the next load request answer with the old data instead of loading again.
        if (!held.GetId().IsValid())
        {
            collection->second.m_variantsBySubId.erase(variant);
            return {};
        }
        return variant->second;
    }

    // The stable id is already known here, so the tree serves only to find the collection and is
    // not searched.
    VQ::Data::Asset<ShaderVariantAsset> ShaderVariantAsyncLoader::GetShaderVariantAssetByStableId(
        VQ::Data::Asset<ShaderAsset> shaderAsset, ShaderVariantStableId shaderVariantStableId, SupervariantIndex supervariantIndex)
    {
        VQ_Assert(shaderVariantStableId != RootShaderVariantStableId, "%s", RootVariantMessage);
        const VQ::Data::Asset<ShaderVariantTreeAsset> tree = GetShaderVariantTreeAsset(shaderAsset.GetId());
        if (!tree)
        {
            return {};
        }
        return GetShaderVariantAsset(tree.GetId(), shaderVariantStableId, supervariantIndex);
    }

    // Searches the tree for the variant that fits the id. The tree must be ready even when the
    // answer is the root variant, because only the search can tell that it is. The root comes from
    // the shader asset itself, while other variants must have been loaded.
    VQ::Data::Asset<ShaderVariantAsset> ShaderVariantAsyncLoader::GetShaderVariantAssetByVariantId(
        VQ::Data::Asset<ShaderAsset> shaderAsset, const ShaderVariantId& shaderVariantId, SupervariantIndex supervariantIndex)
    {
        const VQ::Data::Asset<ShaderVariantTreeAsset> tree = GetShaderVariantTreeAsset(shaderAsset.GetId());
        if (!tree || !shaderAsset)
        {
            return {};
        }
        const ShaderVariantSearchResult result = tree->FindVariantStableId(shaderAsset->GetShaderOptionGroupLayout(), shaderVariantId);
        if (result.IsRoot())
        {
            return shaderAsset->GetRootVariantAsset(supervariantIndex);
        }
        return GetShaderVariantAsset(tree.GetId(), result.GetStableId(), supervariantIndex);
    }

    // Sorts the event by asset type and passes on a typed handle. It is called by the asset bus
    // and also by ConnectAt on the worker thread, so the handlers take the lock for shared state.
    void ShaderVariantAsyncLoader::OnAssetReady(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        if (asset.GetType() == ShaderVariantTreeAsset::RTTI_Type())
        {
            OnShaderVariantTreeAssetReady(VQ::Data::Asset<ShaderVariantTreeAsset>(asset));
        }
        else if (asset.GetType() == ShaderVariantAsset::RTTI_Type())
        {
            OnShaderVariantAssetReady(VQ::Data::Asset<ShaderVariantAsset>(asset));
        }
        else
        {
            VQ_Error(LogName, false, "Got OnAssetReady for unknown asset type with id=%s and hint=%s\n", asset.GetId().ToString().c_str(),
                asset.GetHint().c_str());
        }
    }

    void ShaderVariantAsyncLoader::OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        // A reloaded variant replaces the one held, as a reloaded tree does: kept, every later lookup would
        // hand out the data from before the reload while the listeners were told of the new one.
        if (asset.GetType() == ShaderVariantAsset::RTTI_Type())
        {
            OnShaderVariantAssetReady(VQ::Data::Asset<ShaderVariantAsset>(asset), true);
            return;
        }
        // Trees need no reload flag, since their ready handler always replaces the one it holds.
        OnAssetReady(asset);
    }

    void ShaderVariantAsyncLoader::OnAssetError(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        // Also reached on the loader thread, from a connection at an asset that had already failed.
        ChangeConnection(asset.GetId(), false);
        if (asset.GetType() == ShaderVariantTreeAsset::RTTI_Type())
        {
            OnShaderVariantTreeAssetError(VQ::Data::Asset<ShaderVariantTreeAsset>(asset));
        }
        else if (asset.GetType() == ShaderVariantAsset::RTTI_Type())
        {
            OnShaderVariantAssetError(VQ::Data::Asset<ShaderVariantAsset>(asset));
        }
        else
        {
            VQ_Error(LogName, false, "Got OnAssetError for unknown asset type with id=%s and hint=%s\n", asset.GetId().ToString().c_str(),
                asset.GetHint().c_str());
        }
    }

    // Stores the tree and announces it once for each data object. The collection must exist
    // already, which the order in TryToLoadShaderVariantTreeAsset provides.
    void ShaderVariantAsyncLoader::OnShaderVariantTreeAssetReady(VQ::Data::Asset<ShaderVariantTreeAsset> treeAsset)
    {
        VQ::Data::AssetId owner;
        bool known = false;
        bool announce = false;
        {
            std::lock_guard<std::mutex> lock(m_requestMutex);
            const auto collection = m_collectionsByTreeId.find(treeAsset.GetId());
            known = collection != m_collectionsByTreeId.end();
            if (known)
            {
                owner = collection->second.m_ownerShaderAssetId;
                collection->second.m_treeAsset = treeAsset;
                // exchange stores the new data pointer and returns the old one. The first event
                // compares null with the data and announces, a repeated event finds the same
                // pointer and stays silent, and a reload with new data announces again.
                announce = std::exchange(collection->second.m_announcedTree, treeAsset.GetData()) != treeAsset.GetData();
            }
        }
        // The events' reports are made with the lock given back, as the loader thread's are.
        if (!known)
        {
            VQ_Assert(false, "Was expecting a ShaderVariantCollection for shader variant tree asset with id=%s and hint=%s",
                treeAsset.GetId().ToString().c_str(), treeAsset.GetHint().c_str());
            return;
        }
        if (announce)
        {
            NotifyTree(owner, treeAsset, false);
        }
    }

    // Follows the variant's id to its tree and collection, then records and announces it. Without
    // isReload an entry already present is kept; with it, the new asset takes its place.
    void ShaderVariantAsyncLoader::OnShaderVariantAssetReady(VQ::Data::Asset<ShaderVariantAsset> variantAsset, bool isReload)
    {
        VQ::Data::Asset<ShaderVariantAsset> replaced;
        VQ::Data::AssetId owner;
        // Records under the lock which link was absent, so that the matching report can be made
        // after the lock is released.
        enum class Missing
        {
            Nothing,
            TreeId,
            Collection
        } missing = Missing::Nothing;
        bool announce = false;
        {
            std::lock_guard<std::mutex> lock(m_requestMutex);
            const auto treeId = m_treeIdByVariantId.find(variantAsset.GetId());
            // The tree id is tested before it is followed, because an end iterator must not be
            // dereferenced.
            const auto collection = treeId != m_treeIdByVariantId.end() ? m_collectionsByTreeId.find(treeId->second) : m_collectionsByTreeId.end();
            if (treeId == m_treeIdByVariantId.end())
            {
                missing = Missing::TreeId;
            }
            else if (collection == m_collectionsByTreeId.end())
            {
                missing = Missing::Collection;
            }
            else
            {
                const VariantSubId subId(variantAsset.GetId().m_subId);
                const auto [entry, inserted] = collection->second.m_variantsBySubId.emplace(subId, variantAsset);
                if (!inserted && isReload)
                {
                    // The old data is released after the lock, like every reference the loader lets go of.
                    replaced = std::exchange(entry->second, variantAsset);
                }
                owner = collection->second.m_ownerShaderAssetId;
                // A sub id seen for the first time gets a null pointer here, so its first data
                // counts as new. If data A was announced and a reload brings B, the pointers
                // differ and listeners are told; a second event for B changes nothing.
                const VQ::Data::AssetData*& announced = collection->second.m_announcedVariants[subId];
                announce = std::exchange(announced, variantAsset.GetData()) != variantAsset.GetData();
            }
        }
        if (missing == Missing::TreeId)
        {
            VQ_Assert(false, "Was expecting to have a ShaderVariantTreeAsset Id for shader variant asset with id=%s and hint=%s",
                variantAsset.GetId().ToString().c_str(), variantAsset.GetHint().c_str());
            return;
        }
        if (missing == Missing::Collection)
        {
            VQ_Assert(false, "Was expecting a ShaderVariantCollection for shader variant asset with id=%s and hint=%s",
                variantAsset.GetId().ToString().c_str(), variantAsset.GetHint().c_str());
            return;
        }
        if (announce)
        {
            NotifyVariant(owner, variantAsset, false);
        }
    }

    // Removes the whole collection, and with it the variants loaded under this tree, then tells
    // the owner. A later request for the tree can then start from nothing, as no entry suggests it
    // is on its way.
    void ShaderVariantAsyncLoader::OnShaderVariantTreeAssetError(VQ::Data::Asset<ShaderVariantTreeAsset> treeAsset)
    {
        VQ::Data::AssetId owner;
        ShaderVariantCollection released;
        bool known = false;
        {
            std::lock_guard<std::mutex> lock(m_requestMutex);
            const auto collection = m_collectionsByTreeId.find(treeAsset.GetId());
            known = collection != m_collectionsByTreeId.end();
            if (known)
            {
                owner = collection->second.m_ownerShaderAssetId;
                // Moved out before the erase, so the assets in it are released when the function
                // ends and not while the lock is held.
                released = std::move(collection->second);
                m_collectionsByTreeId.erase(collection);
            }
        }
        if (!known)
        {
            VQ_Warning(LogName, false, "Was expecting a ShaderVariantCollection for shader variant tree asset with id=%s and hint=%s",
                treeAsset.GetId().ToString().c_str(), treeAsset.GetHint().c_str());
            return;
        }
        NotifyTree(owner, treeAsset, true);
    }

    // Removes only the failed variant and leaves the tree and its other variants in use. The
    // listeners get the failed asset with the error flag set.
    void ShaderVariantAsyncLoader::OnShaderVariantAssetError(VQ::Data::Asset<ShaderVariantAsset> variantAsset)
    {
        VQ::Data::AssetId owner;
        bool known = false;
        {
            std::lock_guard<std::mutex> lock(m_requestMutex);
            const auto treeId = m_treeIdByVariantId.find(variantAsset.GetId());
            known = treeId != m_treeIdByVariantId.end();
            if (known)
            {
                // Copied before the erase, which makes the iterator and the value behind it
                // invalid.
                const VQ::Data::AssetId treeAssetId = treeId->second;
                m_treeIdByVariantId.erase(treeId);
                const auto collection = m_collectionsByTreeId.find(treeAssetId);
                if (collection != m_collectionsByTreeId.end())
                {
                    owner = collection->second.m_ownerShaderAssetId;
                    collection->second.m_variantsBySubId.erase(VariantSubId(variantAsset.GetId().m_subId));
                    // The announced pointer is removed along with the asset. If a later load put
                    // its data at the same address, a pointer left here would suppress that
                    // notification.
                    collection->second.m_announcedVariants.erase(VariantSubId(variantAsset.GetId().m_subId));
                }
            }
        }
        if (!known)
        {
            VQ_Assert(false, "Was expecting to have a ShaderVariantTreeAsset Id for shader variant asset with id=%s and hint=%s",
                variantAsset.GetId().ToString().c_str(), variantAsset.GetHint().c_str());
            return;
        }
        NotifyVariant(owner, variantAsset, true);
    }
} // namespace VQ::RPI
