#pragma once
// The base of asset data objects: the asset's id and its load status. The
// asset manager that creates, loads and shares them is not part of this
// tree; the scripting layer uses only the base itself.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/RTTI/RTTI.h>

namespace VQ::Data
{
    class AssetData
    {
    public:
        VQ_RTTI(AssetData, "{AF3F7D32-1536-422A-89F3-A11E1F5B5A9C}")

        enum class AssetStatus : int
        {
            NotLoaded = 0,
            Queued = 1,
            StreamReady = 2,
            Loading = 3,
            LoadedPreReady = 4,
            ReadyPreNotify = 5,
            Ready = 6,
            Error = 7,
        };

        explicit AssetData(const AssetId& assetId = AssetId(), AssetStatus status = AssetStatus::NotLoaded)
            : m_assetId(assetId)
            , m_status(status)
        {
        }
        virtual ~AssetData() = default;

        const AssetId& GetId() const { return m_assetId; }
        AssetStatus GetStatus() const { return m_status; }
        bool IsReady() const { return m_status == AssetStatus::ReadyPreNotify || m_status == AssetStatus::Ready; }

    protected:
        AssetId m_assetId;
        AssetStatus m_status = AssetStatus::NotLoaded;
    };
} // namespace VQ::Data
