#pragma once
// Helpers that feed the settings registry from outside sources and write it
// back out: registry dumps to streams, folder merges and the start-up steps.

#include <VqCore/IO/Path/Path.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/Settings/CommandLine.h>
#include <VqCore/Settings/SettingsRegistry.h>

namespace VQ::IO
{
    class GenericStream;
}

namespace VQ::SettingsRegistryMergeUtils
{
    struct DumperSettings
    {
        bool m_prettify = false;
        //! When set, only values whose JSON pointer it accepts are written; a rejected container drops its whole subtree.
        VQStd::function<bool(VQStd::string_view)> m_keyFilter;
        //! When not empty, the dumped value is nested under this JSON pointer.
        VQStd::string_view m_outputPrefix;
    };

    struct CommandsToParse
    {
        bool m_parseDumpCommands = false; //!< regdump and regdumpall
        bool m_parseSetCommands = true; //!< regset
        bool m_parseRemoveCommands = true; //!< regremove
        bool m_parseSetFileCommands = false; //!< regset-file
    };

    //! Turns the bootstrap path switches into regset entries appended at the end of the command line.
    void ParseCommandLine(CommandLine& commandLine);
    //! Replaces "/ZENO/Runtime/CommandLine" with one {Option, Value} object per entry.
    void StoreCommandLineToRegistry(SettingsRegistryInterface& registry, const CommandLine& commandLine);
    //! False, leaving the command line as it was, when no command line is stored.
    bool GetCommandLineFromRegistry(SettingsRegistryInterface& registry, CommandLine& commandLine);
    //! Applies the selected registry switches in command-line order, then the dumps; failures are warnings.
    void MergeSettingsToRegistry_CommandLine(SettingsRegistryInterface& registry, CommandLine commandLine, const CommandsToParse& commandsToParse);

    struct ConfigParserSettings
    {
        enum class FileReaderClass : u32
        {
            FileIOThenSystemFile = 0,
            SystemFileOnly = 1,
            FileIOOnly = 2,
        };

        static VQStd::string_view DefaultCommentPrefixFilter(VQStd::string_view line);
        static VQStd::string_view DefaultSectionHeaderFilter(VQStd::string_view line);

        VQStd::string_view m_registryAnchorPath;
        VQStd::function<VQStd::string_view(VQStd::string_view)> m_commentPrefixFunc = &DefaultCommentPrefixFilter;
        VQStd::function<VQStd::string_view(VQStd::string_view)> m_sectionHeaderFunc = &DefaultSectionHeaderFilter;
        SettingsRegistryInterface::CommandLineArgumentSettings m_argumentSettings;
        FileReaderClass m_fileReaderClass = FileReaderClass::FileIOThenSystemFile;
    };

    //! Merges each section/key=value entry of an INI-style file below the anchor; a relative path is below the project root.
    //! False when the file is missing (configuration files are optional) or an entry could not be merged.
    bool MergeSettingsToRegistry_ConfigFile(SettingsRegistryInterface& registry, VQStd::string_view filePath,
                                            const ConfigParserSettings& configParserSettings);

    //! Writes the value at key (the whole registry for an empty key) as JSON text; false when nothing could be written.
    bool DumpSettingsRegistryToStream(SettingsRegistryInterface& registry, VQStd::string_view key, IO::GenericStream& stream,
                                      const DumperSettings& dumperSettings);

    //! The project root from the command line, a scan up from the executable or the bootstrap key; not normalised.
    IO::FixedMaxPath FindProjectRoot(SettingsRegistryInterface& registry);
    //! Empty when no engine root is known; "/ZENO/Runtime/FilePaths/ErrorText" may then say why.
    IO::FixedMaxPath FindEngineRoot(SettingsRegistryInterface& registry);
    //! Writes every "/ZENO/Runtime/FilePaths" key; safe to run again on the same registry.
    void MergeSettingsToRegistry_AddRuntimeFilePaths(SettingsRegistryInterface& registry);
    //! HOME/Morva/MorvaStudio/<project id>, or empty when HOME is not set.
    IO::FixedMaxPath GetMorvaDataDirectory(SettingsRegistryInterface& registry);
    bool IsDistributionLayout(SettingsRegistryInterface& registry);

    //! True when candidate is empty, lies inside inputPath or equals it, or contains it; parts are split at "/".
    bool IsPathAncestorDescendantOrEqual(VQStd::string_view candidatePath, VQStd::string_view inputPath);
    //! True when candidatePath lies inside inputPath or equals it.
    bool IsPathDescendantOrEqual(VQStd::string_view inputPath, VQStd::string_view candidatePath);

    using MergeSettingsResult = SettingsRegistryInterface::MergeSettingsResult;
    using Specializations = SettingsRegistryInterface::Specializations;

    //! The start-up folder steps; each merges the "Registry" folders it names and combines their results.
    MergeSettingsResult MergeSettingsToRegistry_ZenoUserRegistry(SettingsRegistryInterface& registry, VQStd::string_view platform,
                                                                 const Specializations& specializations, VQStd::vector<char>* scratchBuffer = nullptr);
    MergeSettingsResult MergeSettingsToRegistry_ProjectUserRegistry(SettingsRegistryInterface& registry, VQStd::string_view platform,
                                                                    const Specializations& specializations, VQStd::vector<char>* scratchBuffer = nullptr);
    MergeSettingsResult MergeSettingsToRegistry_TargetBuildDependencyRegistry(SettingsRegistryInterface& registry, VQStd::string_view platform,
                                                                              const Specializations& specializations,
                                                                              VQStd::vector<char>* scratchBuffer = nullptr);
    MergeSettingsResult MergeSettingsToRegistry_EngineRegistry(SettingsRegistryInterface& registry, VQStd::string_view platform,
                                                               const Specializations& specializations, VQStd::vector<char>* scratchBuffer = nullptr);
    MergeSettingsResult MergeSettingsToRegistry_GemRegistries(SettingsRegistryInterface& registry, VQStd::string_view platform,
                                                              const Specializations& specializations, VQStd::vector<char>* scratchBuffer = nullptr);
    MergeSettingsResult MergeSettingsToRegistry_ProjectRegistry(SettingsRegistryInterface& registry, VQStd::string_view platform,
                                                                const Specializations& specializations, VQStd::vector<char>* scratchBuffer = nullptr);

    //! Appends every member of "/ZENO/Settings/Specializations" that is true.
    bool QuerySpecializationsFromRegistry(SettingsRegistryInterface& registry, Specializations& specializations);
    bool MergeSettingsToRegistry_AddSpecialization(SettingsRegistryInterface& registry, VQStd::string_view tag);
    bool MergeSettingsToRegistry_AddBuildSystemTargetSpecialization(SettingsRegistryInterface& registry, VQStd::string_view targetName);

    //! Called with the key that named a manifest, its name and the manifest's folder.
    using GemManifestCallback = VQStd::function<void(VQStd::string_view manifestKey, VQStd::string_view manifestName, VQStd::string_view manifestFolder)>;
    using ActiveGemCallback = VQStd::function<void(VQStd::string_view gemName, VQStd::string_view gemPath)>;

    //! Reports the manifest, then depth first the gem.json of each "external_subdirectories" entry.
    bool VisitManifestJson(const GemManifestCallback& callback, VQStd::string_view manifestFilePath, VQStd::string_view manifestKey);
    bool VisitZenoManifestGems(SettingsRegistryInterface& registry, const GemManifestCallback& callback);
    bool VisitEngineGems(SettingsRegistryInterface& registry, const GemManifestCallback& callback);
    bool VisitProjectGems(SettingsRegistryInterface& registry, const GemManifestCallback& callback);
    bool VisitAllManifestGems(SettingsRegistryInterface& registry, const GemManifestCallback& callback);
    //! Writes "/ZENO/Runtime/Manifest/Gems/<name>/Path" for every gem the manifests name; later manifests win.
    void MergeSettingsToRegistry_ManifestGemsPaths(SettingsRegistryInterface& registry);
    //! Each member of "/ZENO/Gems" whose path is known, told after the walk: the callback may write to the registry.
    void VisitActiveGems(SettingsRegistryInterface& registry, const ActiveGemCallback& callback);
} // namespace VQ::SettingsRegistryMergeUtils

namespace VQ::Internal
{
    //! Checks that engineFile's engine satisfies the engine field of projectFile (with userProjectFile merged over it);
    //! the manifests are left under "/ZENO/Runtime/Manifest/Engine" and ".../Project". Fails with an explanation.
    Outcome<void, VQStd::string> CheckEngineCompatibility(SettingsRegistryInterface& registry, const IO::FixedMaxPath& engineFile,
                                                          const IO::FixedMaxPath& projectFile, const IO::FixedMaxPath& userProjectFile);
    //! The "engine_path" of the project's user copy of project.json, checked; empty when none is named.
    Outcome<IO::FixedMaxPath, VQStd::string> FindUserProjectEngineRoot(SettingsRegistryInterface& registry, const IO::FixedMaxPath& projectRoot);
    //! The highest compatible engine of the user's manifest, or empty with "/ZENO/Runtime/FilePaths/ErrorText" saying why.
    IO::FixedMaxPath ReconcileEngineRootFromProjectPath(SettingsRegistryInterface& registry, const IO::FixedMaxPath& projectRoot);
} // namespace VQ::Internal
