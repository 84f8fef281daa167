/*
 * Callbacks are held in one slot per event, filled together or one at a time, and connecting is a
 * separate step through the inherited bus handler. The slots have no lock of their own, so code
 * changing them must consider which thread delivers events.
 */
#pragma once
// An asset-bus listener for one asset id whose reactions are plain callables,
// so code can watch an asset's life by assigning callbacks. Each event calls
// its callback, when set, on the thread that delivers the event.

#include <VqCore/Asset/AssetManagerBus.h>

#include <functional>

namespace VQ::Data
{
    // Neither construction nor setting a callback connects the listener. Every callback receives
    // the listener as its last argument, so it can replace callbacks or disconnect without
    // capturing a pointer to it.
    class AssetBusCallbacks : public AssetBus::Handler
    {
    public:
        using AssetReadyCB = std::function<void(const Asset<AssetData>&, AssetBusCallbacks&)>;
        using AssetMovedCB = std::function<void(const Asset<AssetData>&, void*, AssetBusCallbacks&)>;
        using AssetReloadedCB = std::function<void(const Asset<AssetData>&, AssetBusCallbacks&)>;
        using AssetSavedCB = std::function<void(const Asset<AssetData>&, bool, AssetBusCallbacks&)>;
        using AssetUnloadedCB = std::function<void(const AssetId&, const AssetType&, AssetBusCallbacks&)>;
        using AssetErrorCB = std::function<void(const Asset<AssetData>&, AssetBusCallbacks&)>;
        using AssetCanceledCB = std::function<void(const AssetId&, AssetBusCallbacks&)>;

        // Runs before the callback members are destroyed, so the listener leaves the bus while
        // they still exist.
        ~AssetBusCallbacks() override { BusDisconnect(); }

        // Replaces all seven at once; an empty argument clears that slot. The ready, reloaded and
        // error types are the same std::function type, so swapping those arguments still compiles.
        void SetCallbacks(const AssetReadyCB& readyCB, const AssetMovedCB& movedCB, const AssetReloadedCB& reloadedCB, const AssetSavedCB& savedCB,
            const AssetUnloadedCB& unloadedCB, const AssetErrorCB& errorCB, const AssetCanceledCB& canceledCB);
        void ClearCallbacks();

        // Each single setter replaces one slot and leaves the other six; an empty function turns
        // that event off.
        void SetOnAssetReadyCallback(const AssetReadyCB& callback) { m_onAssetReadyCB = callback; }
        void SetOnAssetMovedCallback(const AssetMovedCB& callback) { m_onAssetMovedCB = callback; }
        void SetOnAssetReloadedCallback(const AssetReloadedCB& callback) { m_onAssetReloadedCB = callback; }
        void SetOnAssetSavedCallback(const AssetSavedCB& callback) { m_onAssetSavedCB = callback; }
        void SetOnAssetUnloadedCallback(const AssetUnloadedCB& callback) { m_onAssetUnloadedCB = callback; }
        void SetOnAssetErrorCallback(const AssetErrorCB& callback) { m_onAssetErrorCB = callback; }
        void SetOnAssetCanceledCallback(const AssetCanceledCB& callback) { m_onAssetCanceledCB = callback; }

        // AssetEvents
        void OnAssetReady(Asset<AssetData> asset) override;
        void OnAssetMoved(Asset<AssetData> asset, void* oldDataPointer) override;
        void OnAssetReloaded(Asset<AssetData> asset) override;
        void OnAssetSaved(Asset<AssetData> asset, bool isSuccessful) override;
        // Unload and cancel carry identifiers only, so their callbacks get no asset to inspect.
        void OnAssetUnloaded(const AssetId assetId, const AssetType assetType) override;
        void OnAssetError(Asset<AssetData> asset) override;
        void OnAssetCanceled(const AssetId assetId) override;

    private:
        // All slots start empty, so a new listener ignores every event until one is set.
        AssetReadyCB m_onAssetReadyCB;
        AssetMovedCB m_onAssetMovedCB;
        AssetReloadedCB m_onAssetReloadedCB;
        AssetSavedCB m_onAssetSavedCB;
        AssetUnloadedCB m_onAssetUnloadedCB;
        AssetErrorCB m_onAssetErrorCB;
        AssetCanceledCB m_onAssetCanceledCB;
    };
} // namespace VQ::Data
