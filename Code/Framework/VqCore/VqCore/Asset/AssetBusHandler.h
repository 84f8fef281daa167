#pragma once
// The script handler of the asset bus: a handler connected at an asset id
// forwards the asset's notifications (ready, reload, save, unload, error,
// cancel, container ready) to the script functions bound to them. Moves and
// dependency notifications stay native.

#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/RTTI/BehaviorEBusHandler.h>

namespace VQ
{
    class AssetBusHandler
        : public Data::AssetBus::Handler
        , public BehaviorEBusHandler
    {
    public:
        VQ_TYPE_INFO(AssetBusHandler, "{929CAC7F-CFFE-472B-95CB-71BDF3CE2798}")

        enum
        {
            FN_OnAssetReady = 0,
            FN_OnAssetPreReload,
            FN_OnAssetReloaded,
            FN_OnAssetReloadError,
            FN_OnAssetSaved,
            FN_OnAssetUnloaded,
            FN_OnAssetError,
            FN_OnAssetCanceled,
            FN_OnAssetContainerReady,
            FN_MAX
        };

        AssetBusHandler();
        ~AssetBusHandler() override;

        void OnAssetReady(Data::Asset<Data::AssetData> asset) override;
        void OnAssetPreReload(Data::Asset<Data::AssetData> asset) override;
        void OnAssetReloaded(Data::Asset<Data::AssetData> asset) override;
        void OnAssetReloadError(Data::Asset<Data::AssetData> asset) override;
        void OnAssetSaved(Data::Asset<Data::AssetData> asset, bool isSuccessful) override;
        void OnAssetUnloaded(const Data::AssetId assetId, const Data::AssetType assetType) override;
        void OnAssetError(Data::Asset<Data::AssetData> asset) override;
        void OnAssetCanceled(const Data::AssetId assetId) override;
        void OnAssetContainerReady(Data::Asset<Data::AssetData> asset) override;

        //! Exact, case-sensitive names; -1 for any other.
        int GetFunctionIndex(const char* functionName) const override;
        //! Connects at the argument's asset id; an argument of another type is refused.
        bool Connect(BehaviorArgument* id = nullptr) override;
        //! Without an argument from any id; with one only from exactly that id.
        void Disconnect(BehaviorArgument* id = nullptr) override;
        bool IsConnected() override;
        bool IsConnectedId(BehaviorArgument* id) override;

        static BehaviorEBusHandler* Create();
        static void Destroy(BehaviorEBusHandler* handler);
    };
} // namespace VQ
