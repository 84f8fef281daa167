/*
 * Maps alias names to asset ids and serializes that map.
 */
#include <Lumora/RPI.Reflect/System/AssetAliases.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void AssetAliases::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<AssetAliases>()->Version(0)->Field("AssetMapping", &AssetAliases::m_assetMapping);
        }
    }

    VQ::Data::AssetId AssetAliases::FindAssetId(const VQ::Name& alias) const
    {
        // The map is keyed by string, so the name is converted first. An unknown alias returns a
        // default AssetId and adds no entry.
        const auto found = m_assetMapping.find(VQStd::string(alias.GetStringView()));
        return found != m_assetMapping.end() ? found->second : VQ::Data::AssetId();
    }
} // namespace VQ::RPI
