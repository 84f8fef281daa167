/*
 * Finds product assets by path, has them compiled on demand, and delivers a loaded asset to a
 * callback. The free functions ask the asset catalog and the asset system over buses and pass
 * failures to ReportIssue at the level the caller chose. AsyncAssetLoader accepts a result on
 * whichever thread brings it, stores it under a mutex and hands it to the callback from a system
 * tick. The callback is used up by the first delivery.
 */
#include <Lumora/RPI.Reflect/Asset/AssetUtils.h>

#include <VqFramework/Asset/AssetSystemBus.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>

#include <string_view>

namespace VQ::RPI::AssetUtils
{
    namespace
    {
        constexpr const char* Window = "AssetUtils";

        VQ::Data::AssetId CatalogId(const char* productPath, const VQ::Data::AssetType& assetType)
        {
            VQ::Data::AssetId id;
            VQ::Data::AssetCatalogRequestBus::BroadcastResult(id, &VQ::Data::AssetCatalogRequests::GetAssetIdByPath, productPath, assetType, false);
            return id;
        }
    } // namespace

    VQ::Data::AssetId GetAssetIdForProductPath(const char* productPath, TraceLevel reporting, const VQ::Data::AssetType& assetType)
    {
        if (!productPath)
        {
            // Both the VQStd::string and the %s below need a real string, not null.
            productPath = "";
        }
        VQ::Data::AssetId id = CatalogId(productPath, assetType);
        if (!id.IsValid())
        {
            VqFramework::AssetSystem::AssetStatus status = VqFramework::AssetSystem::AssetStatus_Unknown;
            VqFramework::AssetSystem::AssetSystemRequestBus::BroadcastResult(
                status, &VqFramework::AssetSystem::AssetSystemRequests::CompileAssetSync, VQStd::string(productPath));
            // Unknown, which is left when no asset system answers, is not enough here, unlike in
            // TryToCompileAsset: only a finished compile can have added the missing catalog entry.
            if (status == VqFramework::AssetSystem::AssetStatus_Compiled)
            {
                id = CatalogId(productPath, assetType);
            }
        }
        if (!id.IsValid())
        {
            ReportIssue(reporting,
                VQStd::string::format("Unable to find product asset '%s'. Has the source asset finished building?", productPath).c_str());
        }
        return id;
    }

    // The message goes in as an argument of %s, so a percent sign in an asset path is not read as
    // a format.
    void ReportIssue(TraceLevel traceLevel, const char* message)
    {
        switch (traceLevel)
        {
        case TraceLevel::Assert:
            VQ_Assert(false, "%s", message);
            break;
        case TraceLevel::Error:
            VQ_Error(Window, false, "%s", message);
            break;
        case TraceLevel::Warning:
            VQ_Warning(Window, false, "%s", message);
            break;
        case TraceLevel::None:
            break;
        }
    }

    namespace
    {
        //! Compiled, or nobody to ask (status 0): the product is taken as it is.
        bool IsUsable(VqFramework::AssetSystem::AssetStatus status)
        {
            return status == VqFramework::AssetSystem::AssetStatus_Unknown || status == VqFramework::AssetSystem::AssetStatus_Compiled;
        }
    } // namespace

    bool TryToCompileAsset(const char* productPath, TraceLevel reporting)
    {
        const VQStd::string path(productPath ? productPath : "");
        VqFramework::AssetSystem::AssetStatus status = VqFramework::AssetSystem::AssetStatus_Unknown;
        VqFramework::AssetSystem::AssetSystemRequestBus::BroadcastResult(
            status, &VqFramework::AssetSystem::AssetSystemRequests::CompileAssetSync, path);
        if (!IsUsable(status))
        {
            ReportIssue(reporting, VQStd::string::format("Could not compile asset '%s', status = %u.", path.c_str(), static_cast<unsigned>(status)).c_str());
            return false;
        }
        return true;
    }

    bool TryToCompileAsset(const VQ::Data::AssetId& assetId, TraceLevel reporting)
    {
        VqFramework::AssetSystem::AssetStatus status = VqFramework::AssetSystem::AssetStatus_Unknown;
        VqFramework::AssetSystem::AssetSystemRequestBus::BroadcastResult(
            status, &VqFramework::AssetSystem::AssetSystemRequests::CompileAssetSyncById, assetId);
        if (!IsUsable(status))
        {
            ReportIssue(reporting,
                VQStd::string::format("TryToCompileAsset::Could not compile asset '%s', status = %u.", assetId.ToString().c_str(),
                    static_cast<unsigned>(status))
                    .c_str());
            return false;
        }
        return true;
    }

    // Only in a distribution layout, and only at the start of the path, is the prefix exchanged:
    // "shaderlib/lumora/a/b" becomes "shaderlib/render/a/b". Any other path, or any path when
    // there is no settings registry, comes back unchanged.
    VQStd::string ResolveProductPath(const char* productPath)
    {
        VQStd::string path(productPath ? productPath : "");
        constexpr std::string_view SourcePrefix = "shaderlib/lumora/";
        constexpr std::string_view DistributionPrefix = "shaderlib/render/";
        if (VQ::SettingsRegistryInterface* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get())
        {
            // The substr call stops at the end of a path shorter than the prefix, which then
            // simply compares unequal.
            if (VQ::SettingsRegistryMergeUtils::IsDistributionLayout(*registry) && std::string_view(path).substr(0, SourcePrefix.size()) == SourcePrefix)
            {
                path = VQStd::string(DistributionPrefix) + path.substr(SourcePrefix.size());
            }
        }
        return path;
    }

    AsyncAssetLoader::AsyncAssetLoader(AssetCallback callback)
        : m_callback(std::move(callback))
    {
    }

    AsyncAssetLoader::~AsyncAssetLoader()
    {
        // The buses are left before the members are emptied and before the mutex is taken, since
        // the handlers take that mutex themselves.
        VQ::Data::AssetBus::Handler::BusDisconnect();
        VQ::SystemTickBus::Handler::BusDisconnect();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_asset = {};
        m_pendingLoad = {};
        m_callback = nullptr;
    }

    void AsyncAssetLoader::Start(VQ::Data::Asset<VQ::Data::AssetData> requested)
    {
        {
            // Released before Receive is called, which locks the same mutex; std::mutex cannot be
            // locked twice by one thread.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pendingLoad = requested;
        }
        // An asset without data, or one already ready or failed, has nothing left to wait for.
        // Even then the callback runs from OnSystemTick and not from inside Start.
        if (!requested.GetData() || requested.IsReady() || requested.IsError())
        {
            Receive(requested);
        }
    }

    void AsyncAssetLoader::OnAssetReady(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        Receive(std::move(asset));
    }

    void AsyncAssetLoader::OnAssetError(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        Receive(std::move(asset));
    }

    // Ready and failed assets both come through here, so the callback also receives failed ones
    // and has to check the asset's state itself.
    void AsyncAssetLoader::Receive(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        VQ::Data::AssetBus::Handler::BusDisconnect();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_asset = std::move(asset);
        }
        if (std::this_thread::get_id() == m_tickThread)
        {
            ConnectToTick();
            return;
        }
        // Told on a loading thread: joined from there, the tick bus would change under the main thread's tick. The
        // tick thread joins it before its next tick, unless the loader is gone by then; both happen on that thread.
        VQ::SystemTickBus::QueueFunction(
            [this, alive = std::weak_ptr<const bool>(m_lifetime)]
            {
                if (!alive.expired())
                {
                    ConnectToTick();
                }
            });
    }

    void AsyncAssetLoader::ConnectToTick()
    {
        if (!VQ::SystemTickBus::Handler::BusIsConnected())
        {
            VQ::SystemTickBus::Handler::BusConnect();
        }
    }

    void AsyncAssetLoader::OnSystemTick()
    {
        // Left at once, so one stored result leads to one delivery and not to one on every tick.
        VQ::SystemTickBus::Handler::BusDisconnect();
        VQ::Data::Asset<VQ::Data::AssetData> asset;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            asset = m_asset;
        }
        HandleCallback(std::move(asset));
    }

    void AsyncAssetLoader::HandleCallback(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        AssetCallback callback;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Moved to a local and called without the lock, so the callback can use the loader
            // without blocking on the mutex, and the function being run stays alive even if the
            // loader does not. A moved-from function has no specified content, hence the explicit
            // null; a second delivery finds it empty and calls nothing.
            callback = std::move(m_callback);
            m_callback = nullptr;
            m_asset = {};
            m_pendingLoad = {};
        }
        if (callback)
        {
            callback(asset);
        }
    }
} // namespace VQ::RPI::AssetUtils
