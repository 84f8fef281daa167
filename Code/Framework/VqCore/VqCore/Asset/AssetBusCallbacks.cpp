/*
 * Turns each asset notification into a call of the matching stored callback, adding the listener
 * itself as the last argument. All overrides go through CallCopy, which skips unset callbacks and
 * keeps the running one alive while the stored one changes.
 */
#include <VqCore/Asset/AssetBusCallbacks.h>

#include <utility>

namespace VQ::Data
{
    namespace
    {
        //! Calls a copy: the callback may clear or replace the listener's callbacks, its own included, while it runs.
        template<class Callback, class... Args>
        void CallCopy(const Callback& callback, Args&&... args)
        {
            // Calling an empty std::function throws, so this test is what makes an unset event do
            // nothing.
            if (callback)
            {
                // State captured by value lives in this copy: a mutable lambda counting its calls
                // starts again from the stored count at each event.
                Callback running = callback;
                running(std::forward<Args>(args)...);
            }
        }
    } // namespace

    void AssetBusCallbacks::SetCallbacks(const AssetReadyCB& readyCB, const AssetMovedCB& movedCB, const AssetReloadedCB& reloadedCB,
        const AssetSavedCB& savedCB, const AssetUnloadedCB& unloadedCB, const AssetErrorCB& errorCB, const AssetCanceledCB& canceledCB)
    {
        m_onAssetReadyCB = readyCB;
        m_onAssetMovedCB = movedCB;
        m_onAssetReloadedCB = reloadedCB;
        m_onAssetSavedCB = savedCB;
        m_onAssetUnloadedCB = unloadedCB;
        m_onAssetErrorCB = errorCB;
        m_onAssetCanceledCB = canceledCB;
    }

    // Empties the callbacks but leaves the bus connection alone, so events still arrive and are
    // ignored.
    void AssetBusCallbacks::ClearCallbacks()
    {
        SetCallbacks({}, {}, {}, {}, {}, {}, {});
    }

    // The callback sees this parameter by reference, valid only during the call; it must copy the
    // asset to keep it.
    void AssetBusCallbacks::OnAssetReady(Asset<AssetData> asset)
    {
        CallCopy(m_onAssetReadyCB, asset, *this);
    }

    void AssetBusCallbacks::OnAssetMoved(Asset<AssetData> asset, void* oldDataPointer)
    {
        CallCopy(m_onAssetMovedCB, asset, oldDataPointer, *this);
    }

    void AssetBusCallbacks::OnAssetReloaded(Asset<AssetData> asset)
    {
        CallCopy(m_onAssetReloadedCB, asset, *this);
    }

    void AssetBusCallbacks::OnAssetSaved(Asset<AssetData> asset, bool isSuccessful)
    {
        CallCopy(m_onAssetSavedCB, asset, isSuccessful, *this);
    }

    void AssetBusCallbacks::OnAssetUnloaded(const AssetId assetId, const AssetType assetType)
    {
        CallCopy(m_onAssetUnloadedCB, assetId, assetType, *this);
    }

    void AssetBusCallbacks::OnAssetError(Asset<AssetData> asset)
    {
        CallCopy(m_onAssetErrorCB, asset, *this);
    }

    void AssetBusCallbacks::OnAssetCanceled(const AssetId assetId)
    {
        CallCopy(m_onAssetCanceledCB, assetId, *this);
    }
} // namespace VQ::Data
