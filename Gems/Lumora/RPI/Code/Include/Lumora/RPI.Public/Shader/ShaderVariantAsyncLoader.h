#pragma once
// The process-wide shader variant finder. Shaders carry only their root
// variant; their variant trees and baked variants are separate products that
// this loader fetches on demand, on a thread of its own
// ("ShaderVariantAsyncLoader"): it resolves variant keys to stable ids through
// the tree, stable ids to product ids through the asset catalog, starts the
// loads through the asset manager and keeps references to what arrived.
// Arrivals and failures are announced on ShaderVariantFinderNotificationBus at
// the owning shader asset's id, always from the main thread (as functions
// queued on the tick bus, so one tick after they happen).
//
// Threads: the finder operations may be called from any thread; the queue
// operations never block on loading and answer false while the loader is shut
// down; the get operations start no load. One mutex guards every container
// shared with the loader thread; it is never held while calling the asset
// manager's GetAsset, the catalog, a tree search, the tick bus, the trace (a
// listener may ask the loader anything), or while connecting to the asset bus.
//
// While anything is pending the thread polls every
// r_ShaderVariantAsyncLoader_ServiceLoopDelayOverride_ms milliseconds (1000
// when 0); with nothing pending it sleeps until a request arrives. The loader
// starts shut down: Init starts the thread, Shutdown joins it (up to one pass
// plus one delay) and drops every request and reference. Code the loader calls
// on its thread (the catalog, the asset manager, trace listeners) may stop,
// reset or destroy the loader: that thread cannot be joined by itself, so it is
// let go instead and leaves as soon as the call returns, touching the loader no
// more.

#include <Lumora/RPI.Reflect/Shader/IShaderVariantFinder.h>
#include <Lumora/RPI.Reflect/Shader/ShaderAsset.h>

#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/std/parallel/thread.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

VQ_CVAR_EXTERNED(uint32_t, r_ShaderVariantAsyncLoader_ServiceLoopDelayOverride_ms);

namespace VQ::RPI
{
    class ShaderVariantAsyncLoader final
        : public VQ::Interface<IShaderVariantFinder>::Registrar
        , public VQ::Data::AssetBus::MultiHandler
    {
    public:
        static constexpr const char* LogName = "ShaderVariantAsyncLoader";

        //! One request by variant key; equal requests collapse on the loader thread.
        struct TupleShaderAssetAndShaderVariantId
        {
            VQ::Data::Asset<ShaderAsset> m_shaderAsset;
            ShaderVariantId m_variantId;
            SupervariantIndex m_supervariantIndex;

            bool operator==(const TupleShaderAssetAndShaderVariantId& other) const;
        };
        struct TupleHash
        {
            std::size_t operator()(const TupleShaderAssetAndShaderVariantId& tuple) const;
        };

        using VariantSubId = VQ::RHI::Handle<uint32_t, ShaderVariantAsyncLoader>;
        struct VariantSubIdHash
        {
            std::size_t operator()(VariantSubId subId) const { return std::hash<uint32_t>()(subId.GetIndex()); }
        };

        //! What the loader holds for one variant tree: its owner, the tree (maybe still loading) and the
        //! variants of it that were asked for, by the sub id of their product.
        struct ShaderVariantCollection
        {
            VQ::Data::AssetId m_ownerShaderAssetId;
            VQ::Data::Asset<ShaderVariantTreeAsset> m_treeAsset;
            std::unordered_map<VariantSubId, VQ::Data::Asset<ShaderVariantAsset>, VariantSubIdHash> m_variantsBySubId;
            //! The loaded data last announced as ready, per product. A product that turns ready while the loader
            //! connects to it reaches the loader twice (from the connection and from the manager's event); the
            //! second arrival of the same data is not announced again. A reload brings new data and is announced.
            const VQ::Data::AssetData* m_announcedTree = nullptr;
            std::unordered_map<VariantSubId, const VQ::Data::AssetData*, VariantSubIdHash> m_announcedVariants;
        };

        ShaderVariantAsyncLoader() = default;
        //! Shuts down; the registrar then withdraws the finder.
        ~ShaderVariantAsyncLoader() override;

        //! Starts the loader thread. A loader already running must be shut down first.
        void Init();
        //! Stops the thread and drops every request and reference; does nothing when already shut down.
        void Shutdown();

        // IShaderVariantFinder
        bool QueueLoadShaderVariantAssetByVariantId(
            VQ::Data::Asset<ShaderAsset> shaderAsset, const ShaderVariantId& shaderVariantId, SupervariantIndex supervariantIndex) override;
        bool QueueLoadShaderVariantTreeAsset(const VQ::Data::AssetId& shaderAssetId) override;
        bool QueueLoadShaderVariantAsset(
            const VQ::Data::AssetId& shaderVariantTreeAssetId, ShaderVariantStableId variantStableId, const VQ::Name& supervariantName) override;
        VQ::Data::Asset<ShaderVariantAsset> GetShaderVariantAssetByVariantId(
            VQ::Data::Asset<ShaderAsset> shaderAsset, const ShaderVariantId& shaderVariantId, SupervariantIndex supervariantIndex) override;
        VQ::Data::Asset<ShaderVariantAsset> GetShaderVariantAssetByStableId(
            VQ::Data::Asset<ShaderAsset> shaderAsset, ShaderVariantStableId shaderVariantStableId, SupervariantIndex supervariantIndex) override;
        VQ::Data::Asset<ShaderVariantTreeAsset> GetShaderVariantTreeAsset(const VQ::Data::AssetId& shaderAssetId) override;
        VQ::Data::Asset<ShaderVariantAsset> GetShaderVariantAsset(
            const VQ::Data::AssetId& shaderVariantTreeAssetId, ShaderVariantStableId variantStableId, SupervariantIndex supervariantIndex) override;
        //! Shutdown then Init: a running, empty loader; pending requests are lost.
        void Reset() override;

        //! The product id of a variant beside the given tree (or shader) product, by the catalog's paths:
        //! "<folder>/<name>[-<supervariant>]_<back end>_<stable id>.vqshadervariant". Invalid when the catalog
        //! knows neither path.
        static VQ::Data::AssetId ResolveVariantAssetId(
            const VQ::Data::AssetId& treeOrShaderAssetId, const VQ::Name& supervariantName, ShaderVariantStableId stableId);

    private:
        using VariantAssetRequest = std::pair<VQ::Data::AssetId, VQ::Data::AssetId>; // variant id, tree id
        struct VariantAssetRequestHash
        {
            std::size_t operator()(const VariantAssetRequest& request) const
            {
                const std::size_t first = std::hash<VQ::Data::AssetId>()(request.first);
                return first ^ (std::hash<VQ::Data::AssetId>()(request.second) + 0x9e3779b97f4a7c15ull + (first << 6) + (first >> 2));
            }
        };
        using PendingVariantRequests = std::unordered_set<TupleShaderAssetAndShaderVariantId, TupleHash>;
        using PendingTreeLoads = std::unordered_set<VQ::Data::AssetId>;

        // AssetBus
        void OnAssetReady(VQ::Data::Asset<VQ::Data::AssetData> asset) override;
        void OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset) override;
        void OnAssetError(VQ::Data::Asset<VQ::Data::AssetData> asset) override;

        void OnShaderVariantTreeAssetReady(VQ::Data::Asset<ShaderVariantTreeAsset> treeAsset);
        //! A reload replaces the entry already held; a second ready event for the same data keeps it.
        void OnShaderVariantAssetReady(VQ::Data::Asset<ShaderVariantAsset> variantAsset, bool isReload = false);
        void OnShaderVariantTreeAssetError(VQ::Data::Asset<ShaderVariantTreeAsset> treeAsset);
        void OnShaderVariantAssetError(VQ::Data::Asset<ShaderVariantAsset> variantAsset);

        //! What one run of the loader thread shares with the loader: set once that run is to end. The thread holds
        //! its own reference, so it can tell after any call out that it must leave, even when the loader is gone.
        struct Run
        {
            std::atomic<bool> m_stop{ false };
        };
        //! True on a loader thread whose run has been ended: it must not touch the loader again.
        static bool LeftBehind();

        void ThreadServiceLoop(const Run& run);
        void QueueShaderVariantTreeForLoading(const TupleShaderAssetAndShaderVariantId& request, PendingTreeLoads& pendingTreeLoads);
        bool TryToLoadShaderVariantTreeAsset(const VQ::Data::AssetId& shaderAssetId);
        bool TryToLoadShaderVariantAsset(const VQ::Data::AssetId& variantAssetId, const VQ::Data::AssetId& treeAssetId);

        //! Connects at the id and, as a connection at a finished asset should, delivers its outcome at once
        //! when the manager has already announced it. Nothing when a stop came first.
        void ConnectAt(const VQ::Data::AssetId& assetId);
        //! Connects the handler at, or disconnects it from, the id under the asset bus's lock, waiting for the lock
        //! only until a stop is asked for: a stop from inside an asset event holds that lock while it joins the
        //! loader thread. False when it gave up.
        bool ChangeConnection(const VQ::Data::AssetId& assetId, bool connect);

        VQStd::thread m_loaderThread;
        std::shared_ptr<Run> m_run;
        std::atomic<bool> m_shutdownRequested{ true };
        std::mutex m_requestMutex;
        std::condition_variable m_requestCondition;
        std::vector<TupleShaderAssetAndShaderVariantId> m_incomingVariantRequests;
        std::vector<VQ::Data::AssetId> m_incomingTreeRequests;
        std::vector<VariantAssetRequest> m_incomingVariantAssetRequests;
        std::unordered_map<VQ::Data::AssetId, ShaderVariantCollection> m_collectionsByTreeId;
        std::unordered_map<VQ::Data::AssetId, VQ::Data::AssetId> m_treeIdByShaderId;
        std::unordered_map<VQ::Data::AssetId, VQ::Data::AssetId> m_treeIdByVariantId;
    };
} // namespace VQ::RPI
