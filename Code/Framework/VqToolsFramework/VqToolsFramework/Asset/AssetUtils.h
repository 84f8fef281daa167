#pragma once
// The asset processor's configuration files and enabled platforms, as tools
// of an editor host see them: the files of the engine, the restricted
// platforms, the gems and the project in the order their settings merge; the
// platforms those settings enable; and the spelling on disk of a path given
// in any letter case. Reports go to window "VqToolsFramework::AssetUtils".

#include <VqCore/IO/Path/Path.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework::AssetUtils
{
    inline constexpr const char* PlatformsKey = "/Vantor/DazazIredizire/Settings/Platforms";
    inline constexpr const char* SettingsRoot = "/Vantor/DazazIredizire/Settings";

    //! Collects the names of platforms set "enabled" and drops those set "disabled", in visit order.
    class EnabledPlatformsVisitor : public VQ::SettingsRegistryInterface::Visitor
    {
    public:
        using VQ::SettingsRegistryInterface::Visitor::Visit;
        void Visit(const VQ::SettingsRegistryInterface::VisitArgs& visitArgs, VQStd::string_view value) override;

        VQStd::vector<VQStd::string> m_enabledPlatforms;
    };

    //! The configuration files whose settings are merged, in merge order; only the platform files are looked for on disk.
    //! Gem files need the registry; a gem list that cannot be read gives an error and an empty result.
    VQStd::vector<VQ::IO::Path> GetConfigFiles(VQStd::string_view engineRoot, VQStd::string_view projectPath, bool addPlatformConfigs,
        bool addGemsConfigs, VQ::SettingsRegistryInterface* settingsRegistry);

    //! Appends the platform configuration files of the engine and of each restricted platform; true when any was found.
    bool AddPlatformConfigFilePaths(VQStd::string_view engineRoot, VQStd::vector<VQ::IO::Path>& configFilePaths);

    //! Merges the existing files into the registry (a later file wins) and returns the enabled platforms.
    VQStd::vector<VQStd::string> GetEnabledPlatforms(VQ::SettingsRegistryInterface& settingsRegistry, const VQStd::vector<VQ::IO::Path>& configFiles);

    //! Appends the host platform and the platforms enabled under the platforms key, without those disabled there.
    void ReadEnabledPlatformsFromSettingsRegistry(VQ::SettingsRegistryInterface& settingsRegistry, VQStd::vector<VQStd::string>& enabledPlatforms);

    //! Normalises the relative path and gives it the letter case of the disk below the root (the engine folder when
    //! the root is empty): every part when checkEntirePath is set, else the last one. False when a part is not found.
    bool UpdateFilePathToCorrectCase(VQStd::string_view rootPath, VQStd::string& relativePathFromRoot, bool checkEntirePath = true);

    //! The files named like the pattern (ignoring case, '*' and '?' as wildcards) in the folder and below it, level by level.
    VQStd::vector<VQ::IO::Path> FindFilesInTree(VQStd::string_view folder, VQStd::string_view fileName);
} // namespace VqToolsFramework::AssetUtils
