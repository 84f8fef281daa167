/*
 * Registers the two members of AssetReference with a serialize context, so that a reference can be
 * saved and loaded; any other kind of context is left alone.
 */
#include <Lumora/RPI.Reflect/Asset/AssetReference.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void AssetReference::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<AssetReference>()
                ->Version(0)
                ->Field("FilePath", &AssetReference::m_filePath)
                ->Field("AssetId", &AssetReference::m_assetId);
        }
    }
} // namespace VQ::RPI
