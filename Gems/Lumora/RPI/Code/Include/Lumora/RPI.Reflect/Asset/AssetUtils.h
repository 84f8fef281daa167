#pragma once
// Finding renderer products by their path in the asset cache, asking the
// asset processor to compile them, and loading them blocking or in the
// background. When no asset processor answers a compile request the product
// is taken to be up to date.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <memory>
#include <mutex>
#include <thread>

namespace VQ::RPI::AssetUtils
{
    //! How a failed lookup is reported: not at all, as a warning, an error or an assertion (window "AssetUtils").
    enum class TraceLevel
    {
        None = 0,
        Warning = 1,
        Error = 2,
        Assert = 3,
    };

    //! The catalog's id of the product; when the catalog lacks it, the product is compiled at once and
    //! looked up again. The invalid id, reported at `reporting`, when it is still unknown.
    VQ::Data::AssetId GetAssetIdForProductPath(const char* productPath, TraceLevel reporting = TraceLevel::Warning,
        const VQ::Data::AssetType& assetType = VQ::Data::AssetType());

    //! Reports the message at the level, in the window "AssetUtils".
    void ReportIssue(TraceLevel traceLevel, const char* message);

    //! Asks the asset processor to compile the product's source now and waits. True when it compiled or when no
    //! asset processor answers; otherwise false, reported at the level with the status.
    bool TryToCompileAsset(const char* productPath, TraceLevel reporting = TraceLevel::Warning);
    //! As above, for the asset of the id.
    bool TryToCompileAsset(const VQ::Data::AssetId& assetId, TraceLevel reporting = TraceLevel::Warning);

    //! The path a product is loaded from: in a distribution layout the engine shader library ("shaderlib/lumora/")
    //! is shipped as "shaderlib/render/"; every other path stays as it is.
    VQStd::string ResolveProductPath(const char* productPath);

    //! The asset of the id, requested for pre-loading and waited for on the calling thread. An empty reference, with
    //! "Could not load '%s'" (the id) at the level, for an invalid id, without an asset manager, or when it does not
    //! become ready.
    template<class AssetDataT>
    VQ::Data::Asset<AssetDataT> LoadAssetById(const VQ::Data::AssetId& assetId, TraceLevel reporting = TraceLevel::Warning)
    {
        if (assetId.IsValid() && VQ::Data::AssetManager::IsReady())
        {
            VQ::Data::Asset<AssetDataT> asset =
                VQ::Data::AssetManager::Instance().GetAsset<AssetDataT>(assetId, VQ::Data::AssetLoadBehavior::PreLoad);
            VQ::Data::AssetManager::Instance().BlockUntilLoadComplete(asset);
            if (asset.IsReady())
            {
                return asset;
            }
        }
        ReportIssue(reporting, VQStd::string::format("Could not load '%s'", assetId.ToString().c_str()).c_str());
        return {};
    }

    //! The product at the path, compiled on request and loaded; the calling thread waits. An empty reference,
    //! with "Could not load '%s'" at the level, when it does not become ready.
    template<class AssetDataT>
    VQ::Data::Asset<AssetDataT> LoadAssetFromProductPath(const char* productPath, TraceLevel reporting = TraceLevel::Warning)
    {
        const VQStd::string path = ResolveProductPath(productPath);
        TryToCompileAsset(path.c_str(), reporting);
        const VQ::Data::AssetId id = GetAssetIdForProductPath(path.c_str(), reporting);
        // The path says more than the id, so the failure is reported here rather than by the load.
        if (VQ::Data::Asset<AssetDataT> asset = LoadAssetById<AssetDataT>(id, TraceLevel::None); asset.IsReady())
        {
            return asset;
        }
        ReportIssue(reporting, VQStd::string::format("Could not load '%s'", path.c_str()).c_str());
        return {};
    }

    //! Waits for one asset in the background and hands it, loaded or failed, to the callback on the main thread at
    //! the next system tick; the callback runs at most once. Destroying the loader before that tick abandons the
    //! load: the callback is never called.
    class AsyncAssetLoader
        : private VQ::Data::AssetBus::Handler
        , private VQ::SystemTickBus::Handler
    {
    public:
        VQ_RTTI(AsyncAssetLoader, "{E0FB5B08-B97D-40DF-8478-226249C0B654}")
        VQ_CLASS_ALLOCATOR(AsyncAssetLoader, VQ::SystemAllocator)

        using AssetCallback = VQStd::function<void(VQ::Data::Asset<VQ::Data::AssetData>)>;

        //! Connects a new loader at the asset's id and starts the load. Null, with nothing started, for an invalid id
        //! or without an asset manager.
        template<class AssetDataT>
        static std::unique_ptr<AsyncAssetLoader> Create(const VQ::Data::AssetId& assetId, AssetCallback callback)
        {
            if (!assetId.IsValid() || !VQ::Data::AssetManager::IsReady())
            {
                return nullptr;
            }
            auto loader = std::make_unique<AsyncAssetLoader>(std::move(callback));
            loader->VQ::Data::AssetBus::Handler::BusConnect(assetId);
            VQ::Data::Asset<VQ::Data::AssetData> requested =
                VQ::Data::AssetManager::Instance().GetAsset<AssetDataT>(assetId, VQ::Data::AssetLoadBehavior::PreLoad);
            if (!requested.GetData())
            {
                // No asset could be made (no handler takes the class), and nothing will ever report on one: the
                // request is handed over as failed, under the id it was made for.
                requested = VQ::Data::Asset<VQ::Data::AssetData>(assetId, VQ::VqTypeInfo<AssetDataT>::Uuid());
            }
            loader->Start(std::move(requested));
            return loader;
        }

        explicit AsyncAssetLoader(AssetCallback callback);
        virtual ~AsyncAssetLoader();
        AsyncAssetLoader(const AsyncAssetLoader&) = delete;
        AsyncAssetLoader& operator=(const AsyncAssetLoader&) = delete;

        //! Runs the callback with the asset (once) and forgets the stored asset.
        void HandleCallback(VQ::Data::Asset<VQ::Data::AssetData> asset);

    private:
        // AssetBus: either way, the asset is kept for the main thread.
        void OnAssetReady(VQ::Data::Asset<VQ::Data::AssetData> asset) override;
        void OnAssetError(VQ::Data::Asset<VQ::Data::AssetData> asset) override;
        // SystemTickBus
        void OnSystemTick() override;

        //! Keeps the requested load alive; an asset that finished before the loader connected is received at once,
        //! as the asset bus reports each load only once, and so is a request that made no asset at all.
        void Start(VQ::Data::Asset<VQ::Data::AssetData> requested);
        void Receive(VQ::Data::Asset<VQ::Data::AssetData> asset);
        void ConnectToTick();

        //! The asset bus may report on a loading thread while Start looks at the same asset.
        std::mutex m_mutex;
        AssetCallback m_callback;
        VQ::Data::Asset<VQ::Data::AssetData> m_asset;
        //! Holds the requested load alive until it reports.
        VQ::Data::Asset<VQ::Data::AssetData> m_pendingLoad;
        //! The thread that made the loader, the one that ticks: the system tick bus takes no lock, so the loader
        //! joins it from there only.
        std::thread::id m_tickThread = std::this_thread::get_id();
        //! Expires with the loader: a join handed to the tick thread finds the loader gone.
        std::shared_ptr<const bool> m_lifetime = std::make_shared<const bool>(true);
    };
} // namespace VQ::RPI::AssetUtils

namespace VQ::RPI
{
    using AssetUtils::LoadAssetFromProductPath;
} // namespace VQ::RPI
