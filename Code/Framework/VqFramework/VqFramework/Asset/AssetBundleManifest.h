#pragma once
// The record a bundle carries about itself: the delta catalog stored in it,
// the bundles it depends on and the level folders it holds. It is stored in the
// bundle as an object stream named s_manifestFileName. A manifest that claims
// an old bundle version is written in that version's layout, so a bundle keeps
// its format when its manifest is rewritten; old layouts are converted on load.

#include <VqCore/IO/Path/Path.h>
#include <VqCore/RTTI/TypeInfo.h>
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

        static constexpr int CurrentBundleVersion = 3;
        static constexpr const char* s_manifestFileName = "manifest.xml";

        //! Registers the manifest and the string list its converter reads old data with;
        //! in removal mode both are unregistered.
        static void ReflectSerialize(VQ::SerializeContext* serializeContext);

        const VQStd::vector<VQ::IO::Path>& GetLevelDirectories() const { return m_levelDirs; }
        void SetLevelsDirectory(const VQStd::vector<VQ::IO::Path>& levelDirs) { m_levelDirs = levelDirs; }

        VQStd::string m_catalogName;
        VQStd::vector<VQStd::string> m_dependentBundleNames;
        VQStd::vector<VQ::IO::Path> m_levelDirs;
        int m_bundleVersion = CurrentBundleVersion;
    };
} // namespace VqFramework
