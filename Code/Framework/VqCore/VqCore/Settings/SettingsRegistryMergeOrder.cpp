// The start-up folder steps, the specialisation helpers and the gem visitors:
// which "Registry" folders merge, and where gems are found through the
// manifests and the active-gem list.

#include <VqCore/Settings/SettingsRegistryMergeUtils.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/Path/FittingPath.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Settings/Internal/SettingsText.h>
#include <VqCore/Settings/Internal/SettingsPathUtils.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Settings/SettingsRegistryVisitorUtils.h>
#include <VqCore/Utils/ExecutablePath.h>

#include <algorithm>
#include <locale>

namespace VQ::SettingsRegistryMergeUtils
{
    namespace
    {
        using Registry = SettingsRegistryInterface;
        using ReturnCode = Registry::MergeSettingsReturnCode;
        constexpr const char* GemPathsKey = "/ZENO/Runtime/Manifest/Gems";
        constexpr const char* SpecializationsKey = "/ZENO/Settings/Specializations";

        //! A gem or tag name is one key segment: a '/' in it must not reach other keys.
        VQStd::string MemberKey(const char* root, VQStd::string_view name, const char* suffix = "")
        {
            // With root GemPathsKey, name "Foo" and suffix "/Path" this gives
            // "/ZENO/Runtime/Manifest/Gems/Foo/Path". The suffix is added as it stands, so it must
            // bring its own '/'.
            VQStd::string key(root);
            SettingsInternal::AppendJsonPointerToken(key, name);
            key += suffix;
            return key;
        }

        // Gives nothing when the registry has no string at the key, so callers can tell an unset
        // folder from a set one. An empty string still counts as set and yields an empty path.
        VQStd::optional<IO::FixedMaxPath> ReadPath(const Registry& registry, VQStd::string_view key)
        {
            VQStd::string value;
            if (!registry.Get(value, key))
            {
                return {};
            }
            return IO::FixedMaxPath(value, IO::PosixPathSeparator);
        }

        void MergeFolder(MergeSettingsResult& result, Registry& registry, const IO::FixedMaxPath& folder, VQStd::string_view platform,
                         const Specializations& specializations, VQStd::vector<char>* scratchBuffer)
        {
            result.Combine(registry.MergeSettingsFolder(folder.Native(), specializations, platform, "", scratchBuffer));
        }

        // An unset key is no error: nothing merges and the result stays Success. The
        // "/ZENO/Runtime/FilePaths" keys must therefore be written before the steps that use this
        // helper, or their settings are left out without a message.
        MergeSettingsResult MergeRegistryFolderAtKey(Registry& registry, const char* key, const char* subFolder, VQStd::string_view platform,
                                                     const Specializations& specializations, VQStd::vector<char>* scratchBuffer)
        {
            MergeSettingsResult result(ReturnCode::Success);
            if (const auto root = ReadPath(registry, key))
            {
                MergeFolder(result, registry, *root / subFolder, platform, specializations, scratchBuffer);
            }
            return result;
        }

        //! The manifests this walk has entered: none is entered twice, which stops cycles and keeps a gem
        //! that many manifests name over and over from multiplying the walk exponentially.
        bool VisitManifestJsonChain(const GemManifestCallback& callback, const IO::FixedMaxPath& manifestFile, VQStd::string_view manifestKey,
                                    VQStd::vector<IO::FixedMaxPath>& chain)
        {
            const VQStd::string_view file = manifestFile.Native();
            // Each manifest loads into a registry of its own, so "/external_subdirectories" of a
            // parent manifest cannot show up in a nested one, and the registry being configured is
            // not written by the walk.
            SettingsRegistryImpl manifestRegistry;
            if (!manifestRegistry.MergeSettingsFile(file, Registry::Format::JsonMergePatch))
            {
                VQ_Warning("SettingsRegistryMergeUtils", false, "Failed to merge manifest file of %.*s to local registry",
                    static_cast<int>(file.size()), file.data());
                return false;
            }
            VQStd::string manifestName;
            // The name is read before anything is reported: a manifest without it gets no
            // callback, is not added to the chain and has none of its subdirectories walked.
            if (!manifestRegistry.Get(manifestName, manifestKey))
            {
                VQ_Warning("SettingsRegistryMergeUtils", false, "Failed to read manifest key of \"%.*s\" from manifest file of %.*s",
                    static_cast<int>(manifestKey.size()), manifestKey.data(), static_cast<int>(file.size()), file.data());
                return false;
            }
            const IO::FixedMaxPath manifestFolder(manifestFile.ParentPath());
            // The parent is told before its gems. The views point at locals of this call, so a
            // callback that keeps the name or folder must copy them, as
            // MergeSettingsToRegistry_ManifestGemsPaths does.
            callback(manifestKey, manifestName, manifestFolder.Native());

            // Added before the subdirectories are walked and not taken out afterwards. If nested
            // gem A names B and B names A, the walk of B finds A's file here and goes no deeper;
            // if two gems name C, it is reported once.
            chain.push_back(manifestFile);
            SettingsRegistryVisitorUtils::VisitArray(manifestRegistry,
                [&](const Registry::VisitArgs& args)
                {
                    VQStd::string subdirectory;
                    if (manifestRegistry.Get(subdirectory, args.m_jsonKeyPath))
                    {
                        // Entries are joined to the folder of the manifest that names them. The
                        // search below needs the normalised form: "Gems/A/../B/gem.json" and
                        // "Gems/B/gem.json" must compare equal to count as one manifest.
                        const IO::FixedMaxPath gemFile =
                            (manifestFolder / VQStd::string_view(subdirectory) / "gem.json").NormalizedCopy();
                        if (IO::SystemFile::Exists(gemFile.c_str()) && std::find(chain.begin(), chain.end(), gemFile) == chain.end())
                        {
                            // The answer is not used: a nested gem that fails to load has already
                            // given its warning, and its siblings and the caller's result are not
                            // affected.
                            VisitManifestJsonChain(callback, gemFile, "/gem_name", chain);
                        }
                    }
                    return Registry::VisitResponse::Continue;
                },
                "/external_subdirectories");
            return true;
        }

        // An unset root and a missing file both give false without a warning. A warning comes only
        // for a file that exists but cannot be loaded or has no name.
        bool VisitManifestFileAtKey(Registry& registry, const char* rootKey, const char* fileName, const char* manifestKey,
                                    const GemManifestCallback& callback)
        {
            const auto root = ReadPath(registry, rootKey);
            if (!root)
            {
                return false;
            }
            const IO::FixedMaxPath file = *root / fileName;
            if (!IO::SystemFile::Exists(file.c_str()))
            {
                return false;
            }
            return VisitManifestJson(callback, file.Native(), manifestKey);
        }
    } // namespace

    MergeSettingsResult MergeSettingsToRegistry_ZenoUserRegistry(SettingsRegistryInterface& registry, VQStd::string_view platform,
                                                                 const Specializations& specializations, VQStd::vector<char>* scratchBuffer)
    {
        MergeSettingsResult result(ReturnCode::Success);
        // The folder is that of the process-wide registry, as the manifest helpers of the core utilities give it.
        const IO::FixedMaxPath manifestFolder = SettingsInternal::GetZenoManifestDirectory(nullptr);
        // Joined to an empty folder, "Registry" would be a bare relative path with no tie to the
        // user's manifest.
        if (!manifestFolder.empty())
        {
            MergeFolder(result, registry, manifestFolder / "Registry", platform, specializations, scratchBuffer);
        }
        return result;
    }

    // Shares its root key with MergeSettingsToRegistry_ProjectRegistry: for a project at "/p" this
    // one merges "/p/user/Registry" and the other "/p/Registry".
    MergeSettingsResult MergeSettingsToRegistry_ProjectUserRegistry(SettingsRegistryInterface& registry, VQStd::string_view platform,
                                                                    const Specializations& specializations, VQStd::vector<char>* scratchBuffer)
    {
        return MergeRegistryFolderAtKey(registry, "/ZENO/Runtime/FilePaths/SourceProjectPath", "user/Registry", platform, specializations,
            scratchBuffer);
    }

    // Merges up to three folders, each optional by itself: beside the executable, below the cache
    // root, then in the project's binary folder. Later folders merge over earlier ones, so the
    // order can decide which value is left for a key they share.
    MergeSettingsResult MergeSettingsToRegistry_TargetBuildDependencyRegistry(SettingsRegistryInterface& registry, VQStd::string_view platform,
                                                                              const Specializations& specializations,
                                                                              VQStd::vector<char>* scratchBuffer)
    {
        MergeSettingsResult result(ReturnCode::Success);
        const IO::FixedMaxPath executableFolder = Utils::GetExecutableDirectory();
        if (!executableFolder.empty())
        {
            MergeFolder(result, registry, executableFolder / "Registry", platform,
                specializations, scratchBuffer);
        }
        if (const auto cacheRoot = ReadPath(registry, "/ZENO/Runtime/FilePaths/CacheRootFolder"))
        {
            // Below the cache root the folder is looked up as "registry" in lower case, unlike the
            // other two. On a case-sensitive file system the spelling decides whether it is found.
            VQStd::string registryFolder = "Registry";
            const auto& facet = std::use_facet<std::ctype<char>>(std::locale());
            facet.tolower(registryFolder.data(), registryFolder.data() + registryFolder.size());
            MergeFolder(result, registry, *cacheRoot / VQStd::string_view(registryFolder), platform, specializations, scratchBuffer);
        }
        if (const auto binFolder = ReadPath(registry, "/ZENO/Runtime/FilePaths/ProjectConfigurationBinPath"))
        {
            MergeFolder(result, registry, *binFolder / "Registry", platform, specializations, scratchBuffer);
        }
        return result;
    }

    MergeSettingsResult MergeSettingsToRegistry_EngineRegistry(SettingsRegistryInterface& registry, VQStd::string_view platform,
                                                               const Specializations& specializations, VQStd::vector<char>* scratchBuffer)
    {
        return MergeRegistryFolderAtKey(registry, "/ZENO/Runtime/FilePaths/EngineRootFolder", "Registry", platform, specializations, scratchBuffer);
    }

    // Collects the folders of the active gems first and merges them afterwards, in the order
    // VisitActiveGems tells them. The gem paths must already be in the registry, which is the work
    // of MergeSettingsToRegistry_ManifestGemsPaths.
    MergeSettingsResult MergeSettingsToRegistry_GemRegistries(SettingsRegistryInterface& registry, VQStd::string_view platform,
                                                              const Specializations& specializations, VQStd::vector<char>* scratchBuffer)
    {
        VQStd::vector<IO::FixedMaxPath> registryFolders;
        MergeSettingsResult result(ReturnCode::Success);
        VisitActiveGems(registry, [&registryFolders, &result](VQStd::string_view gemName, VQStd::string_view gemPath)
        {
            // Cut to what a path holds, the folder would be another one, and its settings would merge in the gem's place.
            const IO::Path registryFolder = IO::Path(gemPath, IO::PosixPathSeparator) / "Registry";
            if (const auto fitting = IO::ToFixedMaxPath(registryFolder))
            {
                registryFolders.push_back(*fitting);
                return;
            }
            const VQStd::string message = VQStd::string::format(
                "The registry folder of gem \"%.*s\" is %zu characters long, more than a path holds (%zu); it is not merged.",
                static_cast<int>(gemName.size()), gemName.data(), registryFolder.Native().size(), IO::FixedMaxPath::string_type::max_size());
            VQ_Error("SettingsRegistryMergeUtils", false, "%s", message.c_str());
            // The failure goes into the result and the other gems carry on: with three gems and
            // one folder too long, the remaining two still merge.
            result.Combine(MergeSettingsResult(ReturnCode::Failure, message));
        });
        for (const IO::FixedMaxPath& registryFolder : registryFolders)
        {
            MergeFolder(result, registry, registryFolder, platform, specializations, scratchBuffer);
        }
        return result;
    }

    MergeSettingsResult MergeSettingsToRegistry_ProjectRegistry(SettingsRegistryInterface& registry, VQStd::string_view platform,
                                                                const Specializations& specializations, VQStd::vector<char>* scratchBuffer)
    {
        return MergeRegistryFolderAtKey(registry, "/ZENO/Runtime/FilePaths/SourceProjectPath", "Registry", platform, specializations,
            scratchBuffer);
    }

    // Appends to the list without clearing it. The folder steps take this list, not the registry
    // key, so a tag set later counts only after another query.
    bool QuerySpecializationsFromRegistry(SettingsRegistryInterface& registry, Specializations& specializations)
    {
        return SettingsRegistryVisitorUtils::VisitObject(registry,
            [&registry, &specializations](const Registry::VisitArgs& args)
            {
                bool active = false;
                // Only the boolean true counts: {"a": true, "b": false, "c": 1} appends "a" alone.
                // A file merged later can thus switch a tag off by setting it to false.
                if (args.m_type.m_type == Registry::Type::Boolean && registry.Get(active, args.m_jsonKeyPath) && active)
                {
                    specializations.Append(args.m_fieldName);
                }
                return Registry::VisitResponse::Continue;
            },
            SpecializationsKey);
    }

    // The tag becomes a member with the value true, the form QuerySpecializationsFromRegistry
    // looks for. Adding the same tag twice leaves one member.
    bool MergeSettingsToRegistry_AddSpecialization(SettingsRegistryInterface& registry, VQStd::string_view tag)
    {
        return registry.Set(MemberKey(SpecializationsKey, tag), true);
    }

    bool MergeSettingsToRegistry_AddBuildSystemTargetSpecialization(SettingsRegistryInterface& registry, VQStd::string_view targetName)
    {
        // Kept under its own key as well, because among the specializations the target's name
        // looks like any other tag.
        registry.Set("/ZENO/Settings/BuildTargetName", targetName);
        return MergeSettingsToRegistry_AddSpecialization(registry, targetName);
    }

    bool VisitManifestJson(const GemManifestCallback& callback, VQStd::string_view manifestFilePath, VQStd::string_view manifestKey)
    {
        // Each call starts with an empty chain, so a gem that both the engine and the project
        // manifest lead to is reported once in each walk.
        VQStd::vector<IO::FixedMaxPath> chain;
        return VisitManifestJsonChain(callback, IO::FixedMaxPath(manifestFilePath, IO::PosixPathSeparator), manifestKey, chain);
    }

    bool VisitZenoManifestGems(SettingsRegistryInterface& registry, const GemManifestCallback& callback)
    {
        // The path in this registry wins over the manifest directory. The fallback is a function
        // argument, so it is worked out even when the key is set.
        IO::FixedMaxPath folder = ReadPath(registry, "/ZENO/Runtime/FilePaths/ZenoManifestRootFolder")
                                      .value_or(SettingsInternal::GetZenoManifestDirectory(&registry));
        const IO::FixedMaxPath file = folder / "morva_manifest.json";
        if (folder.empty() || !IO::SystemFile::Exists(file.c_str()))
        {
            return false;
        }
        return VisitManifestJson(callback, file.Native(), "/morva_manifest_name");
    }

    bool VisitEngineGems(SettingsRegistryInterface& registry, const GemManifestCallback& callback)
    {
        return VisitManifestFileAtKey(registry, "/ZENO/Runtime/FilePaths/EngineRootFolder", "engine.json", "/engine_name", callback);
    }

    bool VisitProjectGems(SettingsRegistryInterface& registry, const GemManifestCallback& callback)
    {
        return VisitManifestFileAtKey(registry, "/ZENO/Runtime/FilePaths/SourceProjectPath", "project.json", "/project_name", callback);
    }

    bool VisitAllManifestGems(SettingsRegistryInterface& registry, const GemManifestCallback& callback)
    {
        bool result = VisitZenoManifestGems(registry, callback);
        // The call stands on the left of && so that it runs even after an earlier failure. The
        // other way round, a missing user manifest would keep the engine's and the project's gems
        // from being visited.
        result = VisitEngineGems(registry, callback) && result;
        return VisitProjectGems(registry, callback) && result;
    }

    void MergeSettingsToRegistry_ManifestGemsPaths(SettingsRegistryInterface& registry)
    {
        struct GemRecord
        {
            VQStd::string m_name;
            IO::FixedMaxPath m_folder;
        };
        VQStd::vector<GemRecord> gems;
        VisitAllManifestGems(registry, [&gems](VQStd::string_view manifestKey, VQStd::string_view name, VQStd::string_view folder)
        {
            // The engine, project and user manifests arrive through the same callback under their
            // own name keys, and they are not gems.
            if (manifestKey == "/gem_name")
            {
                gems.push_back({VQStd::string(name), IO::FixedMaxPath(folder, IO::PosixPathSeparator)});
            }
        });
        for (const GemRecord& gem : gems)
        {
            const IO::FixedMaxPath folder = gem.m_folder.NormalizedCopy();
            // The records follow the visit order of user manifest, engine, project, and a later
            // write replaces an earlier one. If "Foo" is found at "/engine/Gems/Foo" and then at
            // "/project/Gems/Foo", the project's folder is left.
            registry.Set(MemberKey(GemPathsKey, gem.m_name, "/Path"), VQStd::string_view(folder.Native()));
        }
    }

    // Joins two places: the members of "/ZENO/Gems" say which gems are active, the manifest paths
    // say where they are. The member's own value is not looked at.
    void VisitActiveGems(SettingsRegistryInterface& registry, const ActiveGemCallback& callback)
    {
        // The callbacks run after the walk: the registry refuses writes while it is walked, and a callback
        // that activates or drops gems (or defines anything else) would otherwise lose its writes.
        VQStd::vector<VQStd::pair<VQStd::string, VQStd::string>> activeGems;
        SettingsRegistryVisitorUtils::VisitObject(registry,
            [&registry, &activeGems](const Registry::VisitArgs& args)
            {
                VQStd::string gemPath;
                // A gem with no path under the manifest key is left out without a message.
                if (registry.Get(gemPath, MemberKey(GemPathsKey, args.m_fieldName, "/Path")))
                {
                    activeGems.emplace_back(VQStd::string(args.m_fieldName), std::move(gemPath));
                }
                return Registry::VisitResponse::Continue;
            },
            "/ZENO/Gems");
        // The list holds its own strings, so the views stay valid while a callback changes the
        // registry. A gem activated by a callback is not told in this round.
        for (const auto& [gemName, gemPath] : activeGems)
        {
            callback(gemName, gemPath);
        }
    }
} // namespace VQ::SettingsRegistryMergeUtils
