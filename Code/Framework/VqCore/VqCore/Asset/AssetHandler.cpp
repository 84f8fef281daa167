/*
 * Holds the handler code that doesn't depend on the asset type: leaving the manager on
 * destruction, timing a load, and announcing its result. LoadAssetDataFromStream wraps the virtual
 * LoadAssetData and hands its result back unchanged. InitAsset turns two flags into one of four
 * broadcasts on the manager bus.
 */
#include <VqCore/Asset/AssetHandler.h>

#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Debug/Report.h>

#include <chrono>

VQ_CVAR_EXTERNED(bool, cl_assetLoadWarningEnable);
VQ_CVAR_EXTERNED(VQ::u32, cl_assetLoadWarningMsThreshold);

namespace VQ::Data
{
    AssetHandler::~AssetHandler()
    {
        // With the manager already gone there is nobody to unregister from, so the count stays
        // above zero and the check below reports it.
        if (m_nHandledTypes.load() > 0 && AssetManager::IsReady())
        {
            AssetManager::Instance().UnregisterHandler(this);
        }
        VQ_Error("AssetDatabase", m_nHandledTypes.load() == 0, "Asset handler is being destroyed but there are still %d asset types being handled by it!",
            m_nHandledTypes.load());
    }

    AssetHandler::LoadResult AssetHandler::LoadAssetDataFromStream(
        const Asset<AssetData>& asset, std::shared_ptr<AssetDataStream> stream, const AssetFilterCB& assetLoadFilterCB)
    {
        const auto start = std::chrono::steady_clock::now();
        const LoadResult result = LoadAssetData(asset, stream, assetLoadFilterCB);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // Past this return elapsedMs is at least 1, so the rate below cannot divide by zero.
        if (elapsed < std::chrono::milliseconds(1))
        {
            return result;
        }
        const long elapsedMs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
        // The comparison is strict: with a threshold of 100, a load of 100 ms stays silent and one
        // of 101 ms warns.
        if (cl_assetLoadWarningEnable && elapsedMs > static_cast<long>(static_cast<u32>(cl_assetLoadWarningMsThreshold)))
        {
            const long loaded = stream ? static_cast<long>(stream->GetLoadedSize()) : 0;
            // For example, 512000 bytes in 250 ms is 500 KB over 0.25 s, so 2000 KB/s.
            const long double rate = (static_cast<long double>(loaded) / 1024.0L) / (static_cast<long double>(elapsedMs) / 1000.0L);
            VQ_Warning("AssetDatabase", false, "Load time threshold exceeded: LoadAssetData call for %s took %ld ms to load %ld bytes (%8.4Lf KB/s)",
                asset.GetHint().c_str(), elapsedMs, loaded, rate);
        }
        return result;
    }

    void AssetHandler::InitAsset(const Asset<AssetData>& asset, bool loadStageSucceeded, bool isReload)
    {
        if (loadStageSucceeded)
        {
            if (isReload)
            {
                AssetManagerBus::Broadcast(&AssetManagerEvents::OnAssetReloaded, asset);
            }
            else
            {
                AssetManagerBus::Broadcast(&AssetManagerEvents::OnAssetReady, asset);
            }
        }
        else if (isReload)
        {
            AssetManagerBus::Broadcast(&AssetManagerEvents::OnAssetReloadError, asset);
        }
        else
        {
            AssetManagerBus::Broadcast(&AssetManagerEvents::OnAssetError, asset);
        }
    }
} // namespace VQ::Data
