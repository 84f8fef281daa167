#include <VqCore/Asset/AssetCommon.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::Data
{
    void AssetId::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<AssetId>()->Version(1)->Field("guid", &AssetId::m_guid)->Field("subId", &AssetId::m_subId);
        }
    }

    void ProductDependency::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<ProductDependency>()
                ->Version(1)
                ->Field("assetId", &ProductDependency::m_assetId)
                ->Field("flags", &ProductDependency::m_flags);
        }
    }

    void AssetInfo::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<AssetInfo>()
                ->Version(2)
                ->Field("assetId", &AssetInfo::m_assetId)
                ->Field("relativePath", &AssetInfo::m_relativePath)
                ->Field("sizeBytes", &AssetInfo::m_sizeBytes)
                ->Field("assetType", &AssetInfo::m_assetType);
        }
    }
} // namespace VQ::Data
