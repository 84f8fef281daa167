#include <VqCore/Asset/AssetBusCallbacks.h>

namespace VQ::Data
{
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

    void AssetBusCallbacks::ClearCallbacks()
    {
        SetCallbacks({}, {}, {}, {}, {}, {}, {});
    }

    void AssetBusCallbacks::OnAssetReady(Asset<AssetData> asset)
    {
        if (m_onAssetReadyCB)
        {
            m_onAssetReadyCB(asset, *this);
        }
    }

    void AssetBusCallbacks::OnAssetMoved(Asset<AssetData> asset, void* oldDataPointer)
    {
        if (m_onAssetMovedCB)
        {
            m_onAssetMovedCB(asset, oldDataPointer, *this);
        }
    }

    void AssetBusCallbacks::OnAssetReloaded(Asset<AssetData> asset)
    {
        if (m_onAssetReloadedCB)
        {
            m_onAssetReloadedCB(asset, *this);
        }
    }

    void AssetBusCallbacks::OnAssetSaved(Asset<AssetData> asset, bool isSuccessful)
    {
        if (m_onAssetSavedCB)
        {
            m_onAssetSavedCB(asset, isSuccessful, *this);
        }
    }

    void AssetBusCallbacks::OnAssetUnloaded(const AssetId assetId, const AssetType assetType)
    {
        if (m_onAssetUnloadedCB)
        {
            m_onAssetUnloadedCB(assetId, assetType, *this);
        }
    }

    void AssetBusCallbacks::OnAssetError(Asset<AssetData> asset)
    {
        if (m_onAssetErrorCB)
        {
            m_onAssetErrorCB(asset, *this);
        }
    }

    void AssetBusCallbacks::OnAssetCanceled(const AssetId assetId)
    {
        if (m_onAssetCanceledCB)
        {
            m_onAssetCanceledCB(assetId, *this);
        }
    }
} // namespace VQ::Data
