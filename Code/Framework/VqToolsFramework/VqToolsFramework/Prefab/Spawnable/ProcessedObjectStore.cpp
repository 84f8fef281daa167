#include <VqToolsFramework/Prefab/Spawnable/ProcessedObjectStore.h>

#include <VqFramework/Spawnable/SpawnableAssetHandler.h>

#include <VqCore/Debug/Report.h>

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    void AssetSmartPtrDeleter::operator()(VQ::Data::AssetData* asset) const
    {
        if (asset && asset->GetUseCount() == 0)
        {
            delete asset;
        }
    }

    ProcessedObjectStore::ProcessedObjectStore(VQStd::string uniqueId, AssetPtr asset, SerializerFunction assetSerializer)
        : m_assetSerializer(std::move(assetSerializer))
        , m_asset(std::move(asset))
        , m_uniqueId(std::move(uniqueId))
    {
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
        return GetAsset().GetId().m_subId;
    }
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils
