#include <VqFramework/Asset/AssetBundleManifest.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VqFramework
{
    void AssetBundleManifest::ReflectSerialize(VQ::SerializeContext* serializeContext)
    {
        if (serializeContext == nullptr)
        {
            return;
        }
        serializeContext->Class<AssetBundleManifest>()
            ->Version(2)
            ->Field("CatalogName", &AssetBundleManifest::m_catalogName)
            ->Field("DependentBundleNames", &AssetBundleManifest::m_dependentBundleNames)
            ->Field("LevelNames", &AssetBundleManifest::m_levelDirs)
            ->Field("BundleVersion", &AssetBundleManifest::m_bundleVersion);
    }
} // namespace VqFramework
