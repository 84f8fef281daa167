#pragma once
// The manifest an asset bundle carries at its pack's root ("manifest.xml"):
// the name of the bundle's catalog file in the same pack, the bundles it
// depends on, the levels it holds and its format version.

#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class SerializeContext;
}

namespace VqFramework
{
    class AssetBundleManifest
    {
    public:
        VQ_TYPE_INFO(AssetBundleManifest, "{8628A669-7B19-4C48-A7CB-F670CC9586FD}");

        static constexpr const char* s_manifestFileName = "manifest.xml";
        static constexpr int CurrentBundleVersion = 2;

        static void ReflectSerialize(VQ::SerializeContext* serializeContext);

        const VQStd::string& GetCatalogName() const { return m_catalogName; }
        const VQStd::vector<VQStd::string>& GetDependentBundleNames() const { return m_dependentBundleNames; }
        const VQStd::vector<VQStd::string>& GetLevelNames() const { return m_levelDirs; }
        int GetBundleVersion() const { return m_bundleVersion; }

        VQStd::string m_catalogName;
        VQStd::vector<VQStd::string> m_dependentBundleNames;
        VQStd::vector<VQStd::string> m_levelDirs;
        int m_bundleVersion = CurrentBundleVersion;
    };
} // namespace VqFramework
