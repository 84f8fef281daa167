#include <VqToolsFramework/Prefab/Spawnable/ProcessedObjectStore.h>

#include <VqFramework/Spawnable/SpawnableAssetHandler.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Report.h>

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    void AssetSmartPtrDeleter::operator()(VQ::Data::AssetData* asset) const
    {
        if (!asset)
        {
            return;
        }
        // The pointer carries the weak hold its store took: without it the last of the references taken and
        // dropped meanwhile would have destroyed the asset under the store. Held by others, the hold is let go
        // and the asset's last reference destroys it. Held by the hold alone, it goes now: through the asset
        // manager where one can destroy it, since the manager may have listed it meanwhile.
        const VQ::s32 holds = asset->GetWeakUseCount();
        if (holds > 1 || (holds == 1 && VQ::Data::AssetManager::IsReady() && VQ::Data::AssetManager::Instance().GetHandler(asset->RTTI_GetType())))
        {
            asset->ReleaseWeak();
        }
        else
        {
            delete asset;
        }
    }

    ProcessedObjectStore::ProcessedObjectStore(VQStd::string uniqueId, AssetPtr asset, SerializerFunction assetSerializer)
        : m_assetSerializer(std::move(assetSerializer))
        , m_asset(std::move(asset))
        , m_uniqueId(std::move(uniqueId))
    {
        if (m_asset)
        {
            m_asset->AcquireWeak();
        }
    }

    bool ProcessedObjectStore::Serialize(VQStd::vector<VQ::u8>& output) const
    {
        return m_assetSerializer ? m_assetSerializer(output, *this) : false;
    }

    VQ::u32 ProcessedObjectStore::BuildSubId(VQStd::string_view id)
    {
        return VqFramework::SpawnableAssetHandler::BuildSubId(id);
    }

    VQ::Uuid ProcessedObjectStore::GetAssetType() const
    {
        VQ_Assert(m_asset, "Called GetAssetType on ProcessedObjectStore when there was no valid asset.");
        return m_asset ? m_asset->RTTI_GetType() : VQ::Uuid::CreateNull();
    }

    VQ::Data::AssetData& ProcessedObjectStore::GetAsset()
    {
        VQ_Assert(m_asset, "Called GetAsset on ProcessedObjectStore when there was no valid asset.");
        return *m_asset;
    }

    const VQ::Data::AssetData& ProcessedObjectStore::GetAsset() const
    {
        VQ_Assert(m_asset, "Called GetAsset on ProcessedObjectStore when there was no valid asset.");
        return *m_asset;
    }

    ProcessedObjectStore::AssetPtr ProcessedObjectStore::ReleaseAsset()
    {
        return std::move(m_asset);
    }

    VQ::u32 ProcessedObjectStore::GetSubId() const
    {
        // The asset is handed out by reference and cannot be nothing; the sub id can, and a released store is told.
        VQ_Assert(m_asset, "Called GetAsset on ProcessedObjectStore when there was no valid asset.");
        return m_asset ? m_asset->GetId().m_subId : 0;
    }
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils
