/*
 * Describes seed entries and the list holding them to the serializer; any other kind of reflect
 * context is left untouched.
 */
#include <VqFramework/Asset/AssetSeedList.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VqFramework
{
    void SeedInfo::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The quoted names identify the fields in saved data, so "pathHint" must stay even if
            // m_assetRelativePath is renamed.
            serialize->Class<SeedInfo>()
                ->Version(2)
                ->Field("assetId", &SeedInfo::m_assetId)
                ->Field("platformFlags", &SeedInfo::m_platformFlags)
                ->Field("pathHint", &SeedInfo::m_assetRelativePath);
        }
    }

    void AssetSeedListReflector::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<AssetSeedListReflector>()->Version(1)->Field("assetList", &AssetSeedListReflector::m_sourceAssetList);
        }
    }
} // namespace VqFramework
