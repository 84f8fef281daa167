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
} // namespace VQ::Data
