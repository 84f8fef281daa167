// Where the engine, the project and its user, cache and log folders are,
// published once as "/ZENO/Runtime/FilePaths" keys for every later reader.
// Paths from settings and the command line are only ever used as paths.

#include <VqCore/Settings/SettingsRegistryMergeUtils.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/PlatformId/PlatformDefaults.h>
#include <VqCore/Settings/Internal/SettingsPathUtils.h>
#include <VqCore/Settings/SettingsRegistryVisitorUtils.h>
#include <VqCore/Utils/ExecutablePath.h>

#include <cstdlib>

namespace VQ::SettingsRegistryMergeUtils
{
    namespace
    {
        using Registry = SettingsRegistryInterface;
        using SettingsInternal::MakeAbsolute;

        constexpr const char* FilePathsKey = "/ZENO/Runtime/FilePaths";
        constexpr const char* BootstrapKey = "/Vantor/VqCore/Bootstrap";
        constexpr const char* ProjectScanUpKey = "/ZENO/Runtime/Internal/project_root_scan_up_path";
        constexpr const char* EngineScanUpKey = "/ZENO/Runtime/Internal/engine_root_scan_up_path";
        constexpr const char* ProjectManifestKey = "/ZENO/Runtime/Manifest/Project";
        constexpr const char* GemPathsKey = "/ZENO/Runtime/Manifest/Gems";

        VQStd::string Key(const char* root, const char* name)
        {
            return VQStd::string(root) + "/" + name;
        }

        IO::FixedMaxPath ToPath(VQStd::string_view text)
        {
            return IO::FixedMaxPath(text, IO::PosixPathSeparator);
        }

        //! An absent key and an empty string both give nothing.
        VQStd::optional<IO::FixedMaxPath> ReadPath(const Registry& registry, VQStd::string_view key)
        {
            VQStd::string value;
            if (!registry.Get(value, key))
            {
                return {};
            }
            return ToPath(value);
        }

        IO::FixedMaxPath ReadPathOrEmpty(const Registry& registry, VQStd::string_view key)
        {
            return ReadPath(registry, key).value_or(IO::FixedMaxPath{});
        }

        void SetPath(Registry& registry, VQStd::string_view key, const IO::FixedMaxPath& path)
        {
            registry.Set(key, VQStd::string_view(path.Native()));
        }

        IO::FixedMaxPath ExecutableFolder()
        {
            return Utils::GetExecutableDirectory();
        }

        //! Runs once per registry: an empty string at the key marks a scan that found nothing.
        void ScanUpForFile(Registry& registry, const char* key, const char* fileName)
        {
            if (registry.GetType(key).m_type != Registry::Type::NoType)
            {
                return;
            }
            IO::FixedMaxPath found;
            IO::FixedMaxPath folder = ExecutableFolder();
            while (!folder.empty())
            {
                if (IO::SystemFile::Exists((folder / fileName).c_str()))
                {
                    found = MakeAbsolute(folder);
                    break;
                }
                IO::FixedMaxPath parent(folder.ParentPath());
                if (parent == folder)
                {
                    break;
                }
                folder = parent;
            }
            SetPath(registry, key, found);
        }

        //! The value of the last stored command-line entry whose option is exactly the name.
        IO::FixedMaxPath StoredCommandLineOption(Registry& registry, VQStd::string_view option)
        {
            IO::FixedMaxPath result;
            SettingsRegistryVisitorUtils::VisitArray(registry,
                [&](const Registry::VisitArgs& args)
                {
                    VQStd::string name;
                    if (registry.Get(name, VQStd::string(args.m_jsonKeyPath) + "/Option") && name == option)
                    {
                        VQStd::string value;
                        registry.Get(value, VQStd::string(args.m_jsonKeyPath) + "/Value");
                        result = ToPath(value);
                    }
                    return Registry::VisitResponse::Continue;
                },
                "/ZENO/Runtime/CommandLine");
            return result;
        }

        bool IsAbsoluteText(const IO::FixedMaxPath& path)
        {
            return !path.empty() && (path.Native().front() == '/' || path.Native().front() == '\\');
        }
    } // namespace

    IO::FixedMaxPath FindProjectRoot(SettingsRegistryInterface& registry)
    {
        ScanUpForFile(registry, ProjectScanUpKey, "project.json");
        IO::FixedMaxPath candidate = StoredCommandLineOption(registry, "project-path");
        if (candidate.empty())
        {
            candidate = ReadPathOrEmpty(registry, ProjectScanUpKey);
        }
        if (candidate.empty())
        {
            candidate = ReadPathOrEmpty(registry, Key(BootstrapKey, "project_path"));
        }
        return MakeAbsolute(candidate);
    }

    IO::FixedMaxPath FindEngineRoot(SettingsRegistryInterface& registry)
    {
        ScanUpForFile(registry, EngineScanUpKey, "engine.json");
        IO::FixedMaxPath candidate = StoredCommandLineOption(registry, "engine-path");
        const IO::FixedMaxPath projectPath = ReadPathOrEmpty(registry, Key(FilePathsKey, "SourceProjectPath"));
        if (candidate.empty() && !projectPath.empty())
        {
            const auto userEngine = Internal::FindUserProjectEngineRoot(registry, projectPath);
            if (!userEngine)
            {
                registry.Set(Key(FilePathsKey, "ErrorText"), VQStd::string_view(userEngine.GetError()));
                return {};
            }
            candidate = userEngine.GetValue().empty() ? Internal::ReconcileEngineRootFromProjectPath(registry, projectPath) : userEngine.GetValue();
        }
        if (candidate.empty())
        {
            candidate = ReadPathOrEmpty(registry, EngineScanUpKey);
        }
        if (candidate.empty())
        {
            candidate = ReadPathOrEmpty(registry, Key(BootstrapKey, "engine_path"));
        }
        return MakeAbsolute(candidate);
    }

    IO::FixedMaxPath GetMorvaDataDirectory(SettingsRegistryInterface& registry)
    {
        VQStd::string projectId;
        registry.Get(projectId, Key(ProjectManifestKey, "project_id"));
        // The identifier comes from project.json and names one folder below the
        // studio folder: one with separators or a dot part would lead elsewhere, one
        // with a NUL would name a shorter folder to the system, and one longer than a
        // folder name may be would not fit the path and leave the studio folder itself,
        // shared by every project.
        constexpr size_t MaxFolderNameLength = 255;
        const bool isSingleFolderName = projectId.find_first_of(VQStd::string_view("/\\\0", 3)) == VQStd::string::npos &&
            projectId != "." && projectId != ".." && projectId.size() <= MaxFolderNameLength;
        if (projectId.empty() || !isSingleFolderName)
        {
            const IO::FixedMaxPath projectRoot = FindProjectRoot(registry);
            projectId = VQStd::string(VQStd::string_view(Uuid::CreateName(std::string_view(projectRoot.Native())).ToFixedString()));
        }
        const char* home = std::getenv("HOME");
        if (!home)
        {
            return {};
        }
        IO::FixedMaxPath folder(home, IO::PosixPathSeparator);
        folder /= "Morva";
        folder /= "MorvaStudio";
        folder /= VQStd::string_view(projectId);
        // A home folder too long for the whole path leaves no folder of this project.
        const VQStd::string_view built(folder.Native());
        if (!built.starts_with(home) || !built.ends_with("/" + projectId))
        {
            return {};
        }
        return folder;
    }

    bool IsDistributionLayout(SettingsRegistryInterface& registry)
    {
        bool distribution = false;
        registry.Get(distribution, "/XELT/DistributionLayout");
        return distribution;
    }

    bool IsPathDescendantOrEqual(VQStd::string_view inputPath, VQStd::string_view candidatePath)
    {
        return IO::PathView(candidatePath, IO::PosixPathSeparator).StartsWithPathParts(IO::PathView(inputPath, IO::PosixPathSeparator));
    }

    bool IsPathAncestorDescendantOrEqual(VQStd::string_view candidatePath, VQStd::string_view inputPath)
    {
        return inputPath.empty() || IsPathDescendantOrEqual(inputPath, candidatePath) || IsPathDescendantOrEqual(candidatePath, inputPath);
    }

    void MergeSettingsToRegistry_AddRuntimeFilePaths(SettingsRegistryInterface& registry)
    {
        const IO::FixedMaxPath executableFolder = ExecutableFolder();
        SetPath(registry, Key(FilePathsKey, "BinaryFolder"), executableFolder.NormalizedCopy());

        // The user's manifest folder.
        IO::FixedMaxPath manifestFolder;
        if (const auto bootstrap = ReadPath(registry, Key(BootstrapKey, "zeno_manifest_path")))
        {
            manifestFolder = *bootstrap;
        }
        else
        {
            const IO::FixedMaxPath home = Utils::GetHomeDirectory(&registry);
            if (!home.empty())
            {
                manifestFolder = home / ".morva";
            }
        }
        manifestFolder = MakeAbsolute(manifestFolder);
        if (!manifestFolder.empty())
        {
            SetPath(registry, Key(FilePathsKey, "ZenoManifestRootFolder"), manifestFolder.NormalizedCopy());
        }

        // The project root and its manifest.
        IO::FixedMaxPath projectRoot = FindProjectRoot(registry);
        if (!projectRoot.empty())
        {
            projectRoot = projectRoot.NormalizedCopy();
            const VQStd::string bootstrapKey = Key(BootstrapKey, "project_path");
            VQ_Warning("SettingsRegistryMergeUtils", IO::SystemFile::IsDirectory(projectRoot.c_str()),
                "Project path \"%s\" does not exist. Is the \"%.*s\" registry setting set to a valid absolute path?", projectRoot.c_str(),
                static_cast<int>(bootstrapKey.size()), bootstrapKey.data());
        }
        else
        {
            projectRoot = executableFolder;
        }
        VQStd::string previousProject;
        if (registry.Get(previousProject, Key(FilePathsKey, "SourceProjectPath")) && previousProject != projectRoot.Native())
        {
            // Merged on top of the former project's manifest, the new project would inherit the identifier,
            // name and engine it does not state, and with the identifier that project's user and cache folders.
            // The gem folders go with it: the walk of the manifests below only adds, so a gem that only the
            // former project named would keep its folder and be loaded for the new project.
            registry.Remove(ProjectManifestKey);
            registry.Remove(GemPathsKey);
        }
        SetPath(registry, Key(FilePathsKey, "SourceProjectPath"), projectRoot);
        const IO::FixedMaxPath projectJson = projectRoot / "project.json";
        if (IO::SystemFile::Exists(projectJson.c_str()))
        {
            registry.MergeSettingsFile(projectJson.Native(), Registry::Format::JsonMergePatch, ProjectManifestKey);
        }
        VQStd::string projectName;
        if (!registry.Get(projectName, Key(ProjectManifestKey, "project_name")))
        {
            SetPath(registry, Key(ProjectManifestKey, "project_name"), IO::FixedMaxPath(projectRoot.Filename()));
        }

        // The user folder.
        IO::FixedMaxPath userFolder;
        if (const auto bootstrap = ReadPath(registry, Key(BootstrapKey, "project_user_path")))
        {
            userFolder = MakeAbsolute(*bootstrap);
        }
        else
        {
            const IO::FixedMaxPath dataFolder = GetMorvaDataDirectory(registry);
            userFolder = IsAbsoluteText(dataFolder) ? dataFolder / "user" : MakeAbsolute(projectRoot / "user");
        }
        if (!userFolder.empty())
        {
            userFolder = userFolder.NormalizedCopy();
            SetPath(registry, Key(FilePathsKey, "SourceProjectUserPath"), userFolder);
        }

        // The engine root, falling back to the project root.
        IO::FixedMaxPath engineRoot = FindEngineRoot(registry);
        if (engineRoot.empty())
        {
            engineRoot = projectRoot;
        }
        if (!engineRoot.empty())
        {
            SetPath(registry, Key(FilePathsKey, "EngineRootFolder"), engineRoot.NormalizedCopy());
        }

        // The asset cache and the cache of the asset platform.
        IO::FixedMaxPath cacheFolder;
        if (const auto bootstrap = ReadPath(registry, Key(BootstrapKey, "project_cache_path")))
        {
            cacheFolder = MakeAbsolute(*bootstrap);
        }
        else
        {
            const IO::FixedMaxPath dataFolder = GetMorvaDataDirectory(registry);
            cacheFolder = IsAbsoluteText(dataFolder) ? dataFolder / "Cache" : MakeAbsolute(projectRoot / "Cache");
        }
        cacheFolder = cacheFolder.NormalizedCopy();
        if (!cacheFolder.empty())
        {
            SetPath(registry, Key(FilePathsKey, "CacheProjectRootFolder"), cacheFolder);
            VQStd::string assetPlatform;
            if (!registry.Get(assetPlatform, Key(BootstrapKey, "linux_assets")) && !registry.Get(assetPlatform, Key(BootstrapKey, "assets")))
            {
                assetPlatform = VQStd::string(PlatformDefaults::OSPlatformToDefaultAssetPlatform("Linux"));
            }
            if (!assetPlatform.empty())
            {
                SetPath(registry, Key(FilePathsKey, "CacheRootFolder"), cacheFolder / VQStd::string_view(assetPlatform));
            }
            else
            {
                // No platform, no platform cache: the folder of a former run's platform would pass for it.
                registry.Remove(Key(FilePathsKey, "CacheRootFolder"));
            }
        }

        // The log folder and the developer write storage.
        IO::FixedMaxPath logFolder = ReadPath(registry, Key(BootstrapKey, "project_log_path")).value_or(userFolder / "log");
        logFolder = MakeAbsolute(logFolder);
        if (!logFolder.empty())
        {
            SetPath(registry, Key(FilePathsKey, "SourceProjectLogPath"), logFolder.NormalizedCopy());
        }
        const VQStd::optional<IO::FixedMaxPath> platformStorage = Utils::GetDefaultDevWriteStoragePath();
        IO::FixedMaxPath writeStorage = platformStorage ? *platformStorage : userFolder;
        writeStorage = MakeAbsolute(writeStorage);
        if (!writeStorage.empty())
        {
            SetPath(registry, Key(FilePathsKey, "DevWriteStorage"), writeStorage.NormalizedCopy());
        }

        // The build folder; both keys are recomputed on every run. They go first whatever the setting holds:
        // a setting removed since the last run, or one that is no text, names no build folder, and the keys
        // left from that run would still point at the former one.
        registry.Remove(Key(FilePathsKey, "ProjectBuildPath"));
        registry.Remove(Key(FilePathsKey, "ProjectConfigurationBinPath"));
        VQStd::string buildPath;
        if (registry.Get(buildPath, "/Vantor/Project/Settings/Build/project_build_path"))
        {
            const IO::FixedMaxPath buildFolder = (projectRoot / VQStd::string_view(buildPath)).NormalizedCopy();
            if (IO::SystemFile::Exists(buildFolder.c_str()))
            {
                SetPath(registry, Key(FilePathsKey, "ProjectBuildPath"), buildFolder);
            }
            for (const char* configuration : {"bin/release", "bin/Linux/release"})
            {
                const IO::FixedMaxPath binFolder = buildFolder / configuration;
                if (IO::SystemFile::Exists(binFolder.c_str()))
                {
                    SetPath(registry, Key(FilePathsKey, "ProjectConfigurationBinPath"), binFolder);
                    break;
                }
            }
        }

        MergeSettingsToRegistry_ManifestGemsPaths(registry);
    }
} // namespace VQ::SettingsRegistryMergeUtils
