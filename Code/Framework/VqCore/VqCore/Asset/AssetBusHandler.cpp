/*
 * Bridges the asset bus to script functions: the constructor registers a name and signature for
 * each event index, and every native override passes its arguments to Call under that same index.
 * Script code connects and disconnects with type-erased arguments, which are checked for an asset
 * id before the bus is touched.
 */
#include <VqCore/Asset/AssetBusHandler.h>

#include <mutex>

namespace VQ
{
    AssetBusHandler::AssetBusHandler()
    {
        using AssetRef = Data::Asset<Data::AssetData>;
        // The indices run from 0 to FN_MAX - 1, so the table gets its 9 slots before any event is
        // registered by index.
        m_events.resize(FN_MAX);
        // The template arguments are the return type followed by the parameters; they must stay in
        // step with what the matching override passes to Call.
        SetEvent<void, AssetRef>(FN_OnAssetReady, "OnAssetReady");
        SetEvent<void, AssetRef>(FN_OnAssetPreReload, "OnAssetPreReload");
        SetEvent<void, AssetRef>(FN_OnAssetReloaded, "OnAssetReloaded");
        SetEvent<void, AssetRef>(FN_OnAssetReloadError, "OnAssetReloadError");
        SetEvent<void, AssetRef, bool>(FN_OnAssetSaved, "OnAssetSaved");
        SetEvent<void, Data::AssetId, Data::AssetType>(FN_OnAssetUnloaded, "OnAssetUnloaded");
        SetEvent<void, AssetRef>(FN_OnAssetError, "OnAssetError");
        SetEvent<void, Data::AssetId>(FN_OnAssetCanceled, "OnAssetCanceled");
        SetEvent<void, AssetRef>(FN_OnAssetContainerReady, "OnAssetContainerReady");
    }

    // Disconnects before the bases are destroyed. The script handler base goes before the bus
    // handler base, so waiting for the latter would leave a connected handler without its script
    // side.
    AssetBusHandler::~AssetBusHandler() { BusDisconnect(); }

    void AssetBusHandler::OnAssetReady(Data::Asset<Data::AssetData> asset) { Call(FN_OnAssetReady, asset); }
    void AssetBusHandler::OnAssetPreReload(Data::Asset<Data::AssetData> asset) { Call(FN_OnAssetPreReload, asset); }
    void AssetBusHandler::OnAssetReloaded(Data::Asset<Data::AssetData> asset) { Call(FN_OnAssetReloaded, asset); }
    void AssetBusHandler::OnAssetReloadError(Data::Asset<Data::AssetData> asset) { Call(FN_OnAssetReloadError, asset); }
    void AssetBusHandler::OnAssetSaved(Data::Asset<Data::AssetData> asset, bool isSuccessful) { Call(FN_OnAssetSaved, asset, isSuccessful); }
    void AssetBusHandler::OnAssetUnloaded(const Data::AssetId assetId, const Data::AssetType assetType)
    {
        Call(FN_OnAssetUnloaded, assetId, assetType);
    }
    void AssetBusHandler::OnAssetError(Data::Asset<Data::AssetData> asset) { Call(FN_OnAssetError, asset); }
    void AssetBusHandler::OnAssetCanceled(const Data::AssetId assetId) { Call(FN_OnAssetCanceled, assetId); }
    void AssetBusHandler::OnAssetContainerReady(Data::Asset<Data::AssetData> asset) { Call(FN_OnAssetContainerReady, asset); }

    int AssetBusHandler::GetFunctionIndex(const char* functionName) const { return FindEventIndex(functionName); }

    // An argument that does not hold an asset id gives a null address, and the result is false
    // with no connection made.
    bool AssetBusHandler::Connect(BehaviorArgument* id)
    {
        if (const Data::AssetId* assetId = AddressAs<Data::AssetId>(id))
        {
            BusConnect(*assetId);
            return true;
        }
        return false;
    }

    void AssetBusHandler::Disconnect(BehaviorArgument* id)
    {
        // Null here can mean no argument or one of the wrong type; the next test separates the
        // two.
        const Data::AssetId* assetId = id ? AddressAs<Data::AssetId>(id) : nullptr;
        // Without this return, an argument of the wrong type would reach the branch that
        // disconnects from everything.
        if (id && !assetId)
        {
            return;
        }
        // The test and the disconnection happen under the bus's lock, so no dispatch slips in between.
        auto* context = Data::AssetBus::GetContext(false);
        // Without a context there is no mutex to lock and no connection to remove.
        if (!context)
        {
            return;
        }
        // Held to the end of the function, so it covers both branches.
        std::lock_guard<decltype(context->m_mutex)> lock(context->m_mutex);
        if (assetId)
        {
            BusDisconnect(*assetId);
        }
        else
        {
            BusDisconnect();
        }
    }

    bool AssetBusHandler::IsConnected() { return BusIsConnected(); }

    bool AssetBusHandler::IsConnectedId(BehaviorArgument* id)
    {
        // A wrong type gives null, and the && then answers false without reading the id.
        const Data::AssetId* assetId = AddressOrWarn<Data::AssetId>(id);
        return assetId && BusIsConnectedId(*assetId);
    }

    // The caller owns the new handler and gives it back through Destroy.
    BehaviorEBusHandler* AssetBusHandler::Create() { return new AssetBusHandler(); }
    void AssetBusHandler::Destroy(BehaviorEBusHandler* handler) { delete handler; }
} // namespace VQ
