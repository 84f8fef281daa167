/*
 * Works out which asset platforms are enabled and corrects the letter case of paths against what
 * is on disk. For platforms, GetConfigFiles builds a list ordered from general to specific:
 * engine, platform folders, gems, project. GetEnabledPlatforms merges those files in that order
 * into the caller's settings registry, so a later file overrides an earlier one, and then a
 * visitor reads the merged result. The registry is the shared state between these steps and keeps
 * the merged settings afterwards. UpdateFilePathToCorrectCase stands apart from this and uses only
 * the file IO instance.
 */
#include <VqToolsFramework/Asset/AssetUtils.h>

#include <VqToolsFramework/Utilities/ToolsFileUtils.h>

#include <VqFramework/FileFunc/WildcardMatch.h>
#include <VqFramework/Gem/GemInfo.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>
#include <VqCore/StringFunc/StringFunc.h>
#include <VqCore/StringFunc/StringFuncPath.h>
#include <VqCore/Utils/EnginePaths.h>

#include <deque>
#include <optional>
#include <set>
#include <utility>

#include <sys/stat.h>

namespace VqToolsFramework::AssetUtils
{
    namespace
    {
        constexpr const char* Window = "VqToolsFramework::AssetUtils";
        // Where a layer has both forms, the INI file is listed before the settings file, so the
        // settings file wins for a key that both set.
        constexpr const char* PlatformConfigIni = "DazazIredizirePlatformConfig.ini";
        constexpr const char* PlatformConfigSetreg = "DazazIredizirePlatformConfig.setreg";
        constexpr const char* GemConfigIni = "DazazIredizireGemConfig.ini";
        constexpr const char* GemConfigSetreg = "DazazIredizireGemConfig.setreg";
        constexpr const char* ProjectConfigIni = "DazazIredizireGamePlatformConfig.ini";
        constexpr const char* ProjectConfigSetreg = "DazazIredizireGamePlatformConfig.setreg";
        constexpr const char* ConfigFolder = "DazazIredizireConfig";
        constexpr const char* RestrictedFolder = "restricted";

        // Folder listings can include these two entries. Following ".." would take a tree walk
        // above its starting folder.
        bool IsDotEntry(const char* name) { return VQStd::string_view(name) == "." || VQStd::string_view(name) == ".."; }
    } // namespace

    // Keeps a running list in the order the settings are visited. Values other than the exact
    // strings "enabled" and "disabled" leave the list as it is.
    void EnabledPlatformsVisitor::Visit(const VQ::SettingsRegistryInterface::VisitArgs& visitArgs, VQStd::string_view value)
    {
        if (value == "enabled")
        {
            m_enabledPlatforms.emplace_back(visitArgs.m_fieldName);
        }
        else if (value == "disabled")
        {
            // Removes every entry of that name, including one put in the list before the visit
            // began.
            const VQStd::string_view platform = visitArgs.m_fieldName;
            std::erase_if(m_enabledPlatforms, [platform](const VQStd::string& name) { return VQStd::string_view(name) == platform; });
        }
    }

    // Walks the tree breadth first with a queue instead of recursion, so matches nearer the top
    // come before deeper ones. The file name is a wildcard pattern, and an empty one finds
    // nothing.
    VQStd::vector<VQ::IO::Path> FindFilesInTree(VQStd::string_view folder, VQStd::string_view fileName)
    {
        VQStd::vector<VQ::IO::Path> found;
        if (fileName.empty())
        {
            return found;
        }
        std::deque<VQ::IO::Path> folders{ VQ::IO::Path(folder) };
        // Links to folders are followed, and one back up the tree would lead the walk round for good: each folder on
        // disk is searched once, through the first path that reaches it.
        std::set<std::pair<dev_t, ino_t>> searched;
        while (!folders.empty())
        {
            // This has to be a copy: pop_front destroys the queue's element, and the path is still
            // needed to build the child paths.
            const VQ::IO::Path current = folders.front();
            folders.pop_front();
            struct stat status;
            // stat looks through a link to its target, so a folder and a link to it give the same
            // device and inode pair. A folder whose stat fails is not skipped here.
            if (stat(current.c_str(), &status) == 0 && !searched.emplace(status.st_dev, status.st_ino).second)
            {
                continue;
            }
            VQ::IO::SystemFile::FindFiles((current / "*").c_str(),
                [&](const char* name, bool isFile)
                {
                    if (IsDotEntry(name))
                    {
                        return true;
                    }
                    if (!isFile)
                    {
                        folders.push_back(current / name);
                    }
                    else if (VqFramework::FileFunc::WildcardMatch(fileName, name))
                    {
                        found.push_back(current / name);
                    }
                    return true;
                });
        }
        return found;
    }

    // Searches the engine's own config folder first, then the one under each folder in the
    // restricted folder. Matches are appended to what the caller's list already holds, and the
    // result tells only whether this call found something.
    bool AddPlatformConfigFilePaths(VQStd::string_view engineRoot, VQStd::vector<VQ::IO::Path>& configFilePaths)
    {
        const VQ::IO::Path root(engineRoot);
        VQStd::vector<VQ::IO::Path> configFolders{ root / ConfigFolder };
        const VQ::IO::Path restricted = root / RestrictedFolder;
        VQ::IO::SystemFile::FindFiles((restricted / "*").c_str(),
            [&](const char* name, bool isFile)
            {
                // Letting ".." through would add restricted/../ plus the config folder, which is
                // the engine's own folder again, and list its files twice.
                if (!isFile && !IsDotEntry(name))
                {
                    configFolders.push_back(restricted / name / ConfigFolder);
                }
                return true;
            });
        VQStd::vector<VQ::IO::Path> found;
        for (const VQ::IO::Path& folder : configFolders)
        {
            for (const char* name : { PlatformConfigIni, PlatformConfigSetreg })
            {
                VQStd::vector<VQ::IO::Path> files = FindFilesInTree(folder.Native(), name);
                found.insert(found.end(), files.begin(), files.end());
            }
        }
        configFilePaths.insert(configFilePaths.end(), found.begin(), found.end());
        return !found.empty();
    }

    // The order of the list is the order of precedence, lowest first. Paths outside the platform
    // folder search are added without checking that they exist; GetEnabledPlatforms skips the
    // absent ones.
    VQStd::vector<VQ::IO::Path> GetConfigFiles(VQStd::string_view engineRoot, VQStd::string_view projectPath, bool addPlatformConfigs,
        bool addGemsConfigs, VQ::SettingsRegistryInterface* settingsRegistry)
    {
        VQStd::vector<VQ::IO::Path> configFiles{ VQ::IO::Path(engineRoot) / PlatformConfigSetreg };
        if (addPlatformConfigs)
        {
            AddPlatformConfigFilePaths(engineRoot, configFiles);
        }
        if (addGemsConfigs)
        {
            VQStd::vector<VqFramework::GemInfo> gems;
            // Gems come from the registry, not from the project path, so the registry must already
            // describe them. A null registry is a failure only when gem files are asked for.
            if (settingsRegistry == nullptr || !VqFramework::GetGemsInfo(gems, *settingsRegistry))
            {
                VQ_Error(Window, false, "Failed to read gems from project folder(%.*s).\n", static_cast<int>(projectPath.size()), projectPath.data());
                // Gives up the paths collected so far as well, so a caller sees an empty list
                // rather than one lacking its gem layer.
                return {};
            }
            for (const VqFramework::GemInfo& gem : gems)
            {
                for (const VQ::IO::Path& sourcePath : gem.m_absoluteSourcePaths)
                {
                    configFiles.push_back(sourcePath / GemConfigIni);
                    configFiles.push_back(sourcePath / GemConfigSetreg);
                }
            }
        }
        configFiles.push_back(VQ::IO::Path(projectPath) / ProjectConfigIni);
        configFiles.push_back(VQ::IO::Path(projectPath) / ProjectConfigSetreg);
        return configFiles;
    }

    // Reading waits until all files are merged, so only the final value of a platform counts: one
    // enabled by an engine file and disabled by the project file comes out disabled.
    VQStd::vector<VQStd::string> GetEnabledPlatforms(VQ::SettingsRegistryInterface& settingsRegistry, const VQStd::vector<VQ::IO::Path>& configFiles)
    {
        for (const VQ::IO::Path& configFile : configFiles)
        {
            if (!VQ::IO::SystemFile::Exists(configFile.c_str()))
            {
                continue;
            }
            // The search for platform configuration files ignores letter case, so the extension is read the same way:
            // a settings file read as an INI file would give none of its settings.
            if (VQ::StringFunc::Equal(configFile.Extension().Native(), ".setreg", false))
            {
                settingsRegistry.MergeSettingsFile(configFile.Native(), VQ::SettingsRegistryInterface::Format::JsonMergePatch, "");
            }
            else
            {
                VQ::SettingsRegistryMergeUtils::ConfigParserSettings parserSettings;
                parserSettings.m_commentPrefixFunc = &VQ::SettingsRegistryMergeUtils::ConfigParserSettings::DefaultCommentPrefixFilter;
                parserSettings.m_sectionHeaderFunc = &VQ::SettingsRegistryMergeUtils::ConfigParserSettings::DefaultSectionHeaderFilter;
                parserSettings.m_registryAnchorPath = SettingsRoot;
                VQ::SettingsRegistryMergeUtils::MergeSettingsToRegistry_ConfigFile(settingsRegistry, configFile.Native(), parserSettings);
            }
        }
        VQStd::vector<VQStd::string> enabled;
        ReadEnabledPlatformsFromSettingsRegistry(settingsRegistry, enabled);
        return enabled;
    }

    void ReadEnabledPlatformsFromSettingsRegistry(VQ::SettingsRegistryInterface& settingsRegistry, VQStd::vector<VQStd::string>& enabledPlatforms)
    {
        EnabledPlatformsVisitor visitor;
        // The host platform goes in before the visit, so it is enabled by default yet can still be
        // disabled. With host "pc", the settings android=enabled and pc=disabled turn [pc] into
        // [pc, android] and then [android].
        visitor.m_enabledPlatforms.emplace_back(AssetSystem::GetHostAssetPlatform());
        settingsRegistry.Visit(visitor, PlatformsKey);
        // Appends to the caller's list; a "disabled" setting does not remove names that were
        // already there.
        enabledPlatforms.insert(enabledPlatforms.end(), visitor.m_enabledPlatforms.begin(), visitor.m_enabledPlatforms.end());
    }

    // Walks the path part by part, replacing each checked part with its spelling on disk. With
    // checkEntirePath, "Textures/rock.PNG" becomes "textures/Rock.png" if the disk has that;
    // without it only the last part is looked up and the folders are used as given. On failure the
    // path keeps its normalized form, with no spelling corrected.
    bool UpdateFilePathToCorrectCase(VQStd::string_view rootPath, VQStd::string& relativePathFromRoot, bool checkEntirePath)
    {
        VQ::StringFunc::Path::Normalize(relativePathFromRoot);
        VQStd::vector<VQStd::string> parts;
        VQ::StringFunc::TokenizeVisitor(relativePathFromRoot, [&parts](VQStd::string_view part) { parts.emplace_back(part); }, '/');

        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        if (fileIO == nullptr)
        {
            return false;
        }
        // Owns the text that the view below refers to when no root is given, so it must live as
        // long as that view.
        const VQStd::string engineRoot = rootPath.empty() ? VQStd::string(VQ::Utils::GetEnginePath().c_str()) : VQStd::string();
        const VQStd::string_view root = rootPath.empty() ? VQStd::string_view(engineRoot) : rootPath;
        // The fixed path refuses what does not fit and stays as it was: a search would then list the
        // folder above, and the spelling of a file there is no spelling of the file asked for.
        if (root.size() > VQ::IO::MaxPathLength)
        {
            return false;
        }
        VQ::IO::FixedMaxPath searchFolder(root);
        for (std::size_t i = 0; i < parts.size(); ++i)
        {
            const bool last = i + 1 == parts.size();
            if (checkEntirePath || last)
            {
                // Names that differ only in letter case can stand side by side: one spelled exactly as
                // asked is the one meant, whatever the listing order; else the first that matches.
                std::optional<VQStd::string> found;
                fileIO->FindFiles(searchFolder.c_str(), "*",
                    [&](const char* listed)
                    {
                        // Only a folder can lead further down, so a file that matches a middle
                        // part is passed over. The last part may match either kind.
                        if (!last && !fileIO->IsDirectory(listed))
                        {
                            return true;
                        }
                        VQStd::string name(listed);
                        VQ::StringFunc::Path::Normalize(name);
                        const std::size_t slash = name.rfind('/');
                        const VQStd::string_view entry = slash == VQStd::string::npos ? VQStd::string_view(name) : VQStd::string_view(name).substr(slash + 1);
                        if (entry == VQStd::string_view(parts[i]))
                        {
                            // An exact match replaces an earlier match that differed in case, and
                            // returning false ends the listing.
                            found = parts[i];
                            return false;
                        }
                        if (!found && VQ::StringFunc::Equal(entry, VQStd::string_view(parts[i]), false))
                        {
                            found = VQStd::string(entry);
                        }
                        return true;
                    });
                if (!found)
                {
                    return false;
                }
                // The corrected name also goes into the search folder below, so the next level is
                // listed under its real spelling.
                parts[i] = *found;
            }
            if (last)
            {
                break;
            }
            // The added 1 is the separator: a folder of 100 characters and a part of 20 need 121.
            if (searchFolder.Native().size() + 1 + parts[i].size() > VQ::IO::MaxPathLength)
            {
                return false;
            }
            searchFolder /= VQStd::string_view(parts[i]);
        }
        VQStd::string joined;
        for (std::size_t i = 0; i < parts.size(); ++i)
        {
            if (i > 0)
            {
                joined += '/';
            }
            joined += parts[i];
        }
        // The caller's path is replaced only here, once every checked part has been found.
        relativePathFromRoot = std::move(joined);
        return true;
    }
} // namespace VqToolsFramework::AssetUtils
