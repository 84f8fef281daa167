// Whether an engine suits a project: the project's "engine" field (a name and
// an optional version constraint) against the engine's engine.json, and the
// choice of the highest compatible engine among those of the user manifest.

#include <VqCore/Settings/SettingsRegistryMergeUtils.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Settings/Internal/SettingsPathUtils.h>
#include <VqCore/Settings/Internal/SettingsText.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Settings/SettingsRegistryVisitorUtils.h>
#include <VqCore/Settings/VersionConstraint.h>


namespace VQ::Internal
{
    namespace
    {
        using Registry = SettingsRegistryInterface;
        using CheckOutcome = Outcome<void, VQStd::string>;

        // The manifest keys serve twice: as the anchor a JSON file is merged under, and as the
        // prefix for reading its fields back, such as "/engine_name" and "/version" here or
        // "/engine" and "/engine_path" under the project key.
        constexpr const char* EngineManifestKey = "/ZENO/Runtime/Manifest/Engine";
        constexpr const char* ProjectManifestKey = "/ZENO/Runtime/Manifest/Project";
        // Holds the normalized path of the project whose manifest CheckEngineCompatibility merged
        // last into a registry, and is what lets it skip merging the same project again.
        constexpr const char* ProjectJsonPathKey = "/ZENO/Runtime/Internal/project_json_path";
        constexpr const char* UserPathKey = "/ZENO/Runtime/FilePaths/SourceProjectUserPath";
        constexpr const char* ErrorTextKey = "/ZENO/Runtime/FilePaths/ErrorText";
        constexpr const char* ManifestKey = "/ZENO/Runtime/Manifest/Zeno_Manifest";

        // The result of Get is dropped, so callers test for an empty string instead; a key that
        // holds "" counts as a missing one.
        VQStd::string GetString(const Registry& registry, VQStd::string_view key)
        {
            VQStd::string value;
            registry.Get(value, key);
            return value;
        }

        using SettingsInternal::FormatText;

        // Overlays the file on whatever the anchor already holds, so the order of calls matters:
        // of two files merged under one anchor, the later wins for the keys both have.
        Registry::MergeSettingsResult MergeFile(Registry& registry, const IO::FixedMaxPath& file, const char* anchor)
        {
            return registry.MergeSettingsFile(file.Native(), Registry::Format::JsonMergePatch, anchor);
        }

        // One engine listed in the user manifest. The path is known from the start; name and
        // version are filled in once its engine.json has been read, and the version stays at
        // Version<3>{} when the engine has none or it does not parse.
        struct EngineRecord
        {
            IO::FixedMaxPath m_path;
            VQStd::string m_name;
            Version<3> m_version;
        };
    } // namespace

    // Does its work inside the given registry and leaves the merged manifests there, also when it
    // fails after the merges. ReconcileEngineRootFromProjectPath relies on this, reading the
    // engine's name and version back after the call whatever the outcome.
    CheckOutcome CheckEngineCompatibility(SettingsRegistryInterface& registry, const IO::FixedMaxPath& engineFile,
                                          const IO::FixedMaxPath& projectFile, const IO::FixedMaxPath& userProjectFile)
    {
        // The project path is compared below with one stored by an earlier call, so both have to
        // be in normalized form.
        const IO::FixedMaxPath engine = engineFile.NormalizedCopy();
        const IO::FixedMaxPath project = projectFile.NormalizedCopy();
        // The file is merged as a patch: over the manifest of an engine checked before, the keys this one lacks
        // (its version, say) would stay and be read as this engine's.
        registry.Remove(EngineManifestKey);
        const auto engineMerge = MergeFile(registry, engine, EngineManifestKey);
        if (!engineMerge)
        {
            return CheckOutcome::Failure(engineMerge.GetMessages());
        }
        // A project already merged into this registry is not read again, so checking many engines
        // against one project merges its files once. It also means that a later call with the same
        // project but another user copy does not merge that copy.
        const VQStd::string mergedProject = GetString(registry, ProjectJsonPathKey);
        if (IO::PathView(mergedProject, IO::PosixPathSeparator) != IO::PathView(project))
        {
            const auto projectMerge = MergeFile(registry, project, ProjectManifestKey);
            if (!projectMerge)
            {
                return CheckOutcome::Failure(projectMerge.GetMessages());
            }
            // Merged after the project's own file so that its values win: an "engine" in the user
            // copy replaces the one in project.json for the rest of the check.
            if (!userProjectFile.empty())
            {
                // The user copy is optional.
                MergeFile(registry, userProjectFile.NormalizedCopy(), ProjectManifestKey);
            }
            // Recorded only once the project's file is merged, so a failed merge is tried again on
            // the next call.
            registry.Set(ProjectJsonPathKey, VQStd::string_view(project.Native()));
        }

        const VQStd::string engineField = GetString(registry, VQStd::string(ProjectManifestKey) + "/engine");
        if (engineField.empty())
        {
            return CheckOutcome::Failure("Could not find an 'engine' key in 'project.json'.\n"
                                         "Please verify the project is registered with a compatible engine.");
        }
        const VQStd::string engineName = GetString(registry, VQStd::string(EngineManifestKey) + "/engine_name");
        if (engineName.empty())
        {
            return CheckOutcome::Failure(FormatText("Could not find an 'engine_name' key in '%s'.\n"
                                                "Please verify the 'engine.json' file is not corrupt and that the engine is installed and registered.",
                engine.c_str()));
        }

        // The field is either a constraint, which may carry a name and version bounds, or plain
        // text. Until the parse shows a separate name, the whole field is taken as the name.
        VersionConstraint<3> constraint;
        VQStd::string name = engineField;
        if (constraint.ParseFromString({engineField}))
        {
            if (!constraint.m_name.empty())
            {
                name = constraint.m_name;
            }
        }
        else
        {
            // A field that does not parse is a name and nothing else. Clearing the bounds keeps
            // remnants of the failed parse from being enforced, so the check then ends at the name
            // comparison.
            constraint.m_bounds.clear();
        }
        // Names have to be equal character for character, case included, and are compared before
        // versions: a version that fits does not help an engine of another name.
        if (name != engineName)
        {
            return CheckOutcome::Failure(FormatText("Engine name '%s' in project.json does not match the engine_name '%s' found in '%s'.\n"
                                                "Please verify the project has been registered to the correct engine.",
                name.c_str(), engineName.c_str(), engine.c_str()));
        }
        if (constraint.m_bounds.empty())
        {
            return CheckOutcome::Success();
        }
        VQStd::string versionText;
        // Bounds are enforced only against a version that can be read. An engine of the right name
        // with no "version" key, or with one that does not parse, passes even when the project
        // sets bounds.
        if (!registry.Get(versionText, VQStd::string(EngineManifestKey) + "/version"))
        {
            return CheckOutcome::Success();
        }
        const auto version = Version<3>::ParseFromString(versionText);
        if (!version)
        {
            return CheckOutcome::Success();
        }
        // The name has been dealt with above, so the specifier carries a null Uuid and just the
        // version.
        if (constraint.IsSatisfiedBy(Specifier<3>(Uuid::CreateNull(), version.GetValue())))
        {
            return CheckOutcome::Success();
        }
        return CheckOutcome::Failure(FormatText("Engine version '%s' in '%s' does not satisfy the project.json engine constraints '%s'.\n"
                                            "Please verify you have a compatible engine installed and that the project is registered   to the correct engine.",
            versionText.c_str(), engine.c_str(), engineField.c_str()));
    }

    // Has three outcomes: a path when the user's project.json names an engine that passes the
    // check, an error when it names one that does not, and success with an empty path when the
    // user has made no choice. Callers therefore have to test the path as well as the outcome.
    Outcome<IO::FixedMaxPath, VQStd::string> FindUserProjectEngineRoot(SettingsRegistryInterface& registry, const IO::FixedMaxPath& projectRoot)
    {
        using Result = Outcome<IO::FixedMaxPath, VQStd::string>;
        const VQStd::string userFolder = GetString(registry, UserPathKey);
        if (userFolder.empty())
        {
            return Result::Success({});
        }
        const IO::FixedMaxPath userProject = (IO::FixedMaxPath(userFolder, IO::PosixPathSeparator) / "project.json").NormalizedCopy();
        if (!MergeFile(registry, userProject, ProjectManifestKey))
        {
            return Result::Success({});
        }
        const VQStd::string enginePathText = GetString(registry, VQStd::string(ProjectManifestKey) + "/engine_path");
        if (enginePathText.empty())
        {
            return Result::Success({});
        }
        const IO::FixedMaxPath enginePath = SettingsInternal::MakeAbsolute(IO::FixedMaxPath(enginePathText, IO::PosixPathSeparator));
        // The user copy was merged above only to learn the engine path. It is passed again because
        // the check may merge the project's own file over it, and the user's values have to come
        // out on top.
        const auto check = CheckEngineCompatibility(registry, enginePath / "engine.json", projectRoot / "project.json", userProject);
        if (!check)
        {
            return Result::Failure(check.GetError());
        }
        return Result::Success(enginePath);
    }

    // Tries the engines in a registry of its own and touches the caller's only at the end, either
    // with the manifests of the chosen engine and project or with an error text. An empty return
    // value means that no engine was chosen.
    IO::FixedMaxPath ReconcileEngineRootFromProjectPath(SettingsRegistryInterface& registry, const IO::FixedMaxPath& projectRoot)
    {
        const IO::FixedMaxPath manifestPath = SettingsInternal::GetZenoManifestPath(registry);
        // This early return leaves ErrorTextKey unset, unlike the failure at the end of the
        // function.
        if (manifestPath.empty())
        {
            return {};
        }
        VQStd::vector<EngineRecord> engines;
        // If the manifest cannot be merged the list stays empty, no check runs, and the function
        // ends in the "No engine was found" message with an empty list of engines.
        if (MergeFile(registry, manifestPath, ManifestKey))
        {
            SettingsRegistryVisitorUtils::VisitArray(registry,
                [&engines, &registry](const Registry::VisitArgs& args)
                {
                    VQStd::string enginePath;
                    if (registry.Get(enginePath, args.m_jsonKeyPath))
                    {
                        engines.push_back({SettingsInternal::MakeAbsolute(IO::FixedMaxPath(enginePath, IO::PosixPathSeparator)), {}, {}});
                    }
                    // Continuing in either case means that an entry which cannot be read as a
                    // string is passed over without ending the walk.
                    return Registry::VisitResponse::Continue;
                },
                VQStd::string(ManifestKey) + "/engines");
        }

        const IO::FixedMaxPath userFolder(GetString(registry, UserPathKey), IO::PosixPathSeparator);
        // No user folder means no user copy: "project.json" alone would name the file of whatever project the
        // working folder (or the chosen engine's root) is, and merge it over this project's manifest.
        const auto userProjectUnder = [&userFolder](const IO::FixedMaxPath& base)
        {
            return userFolder.empty() ? IO::FixedMaxPath() : base / userFolder / "project.json";
        };
        // Shared by all the checks, so the project is merged once, while the manifests of rejected
        // engines stay out of the caller's registry.
        SettingsRegistryImpl scratch;
        // Points into the engines vector, which must not grow from here on, or the pointer would
        // dangle.
        const EngineRecord* chosen = nullptr;
        VQStd::vector<IO::FixedMaxPath> projectsWithoutFile;
        const IO::FixedMaxPath projectFile = projectRoot / "project.json";
        for (EngineRecord& record : engines)
        {
            const auto check = CheckEngineCompatibility(scratch, record.m_path / "engine.json", projectFile, userProjectUnder(IO::FixedMaxPath()));
            // Read whether or not the check passed, because the error text at the end lists the
            // rejected engines with name and version too.
            record.m_name = GetString(scratch, VQStd::string(EngineManifestKey) + "/engine_name");
            const VQStd::string versionText = GetString(scratch, VQStd::string(EngineManifestKey) + "/version");
            if (!versionText.empty())
            {
                if (const auto version = Version<3>::ParseFromString(versionText))
                {
                    record.m_version = version.GetValue();
                }
            }
            if (check)
            {
                // The first compatible engine is taken even without a version; a later one
                // replaces it only with a higher version. With 1.2.0, no version, 2.0.0 and 2.0.0
                // in the list, the first is taken, the second passed over, the third chosen, and
                // the fourth only causes the warning.
                if (!chosen)
                {
                    chosen = &record;
                }
                else if (record.m_version != Version<3>{})
                {
                    if (record.m_version == chosen->m_version)
                    {
                        // Both engines passed against the same project field, so their names are
                        // equal too. The one listed first is kept.
                        VQ_Warning("SettingsRegistryMergeUtils", false,
                            "Not using the engine at '%s' because another engine with the same name '%s' and version '%s' was already found at '%s'",
                            record.m_path.c_str(), record.m_name.c_str(), record.m_version.ToString().c_str(), chosen->m_path.c_str());
                    }
                    else if (record.m_version > chosen->m_version)
                    {
                        chosen = &record;
                    }
                }
            }
            scratch.Remove(EngineManifestKey);
            // The project folder is the same in each round, so the list ends up with one entry at
            // most. With no engines the test never runs, and the error is then about engines even
            // if project.json is absent.
            if (!IO::SystemFile::Exists(projectFile.c_str()))
            {
                const IO::FixedMaxPath location = projectRoot.NormalizedCopy();
                if (std::find(projectsWithoutFile.begin(), projectsWithoutFile.end(), location) == projectsWithoutFile.end())
                {
                    projectsWithoutFile.push_back(location);
                }
            }
        }

        // The check is repeated for the sake of its merges, and its result is not looked at: the
        // choice was settled in the scratch registry.
        if (chosen)
        {
            // The real registry takes the chosen engine's and the project's manifests.
            CheckEngineCompatibility(registry, chosen->m_path / "engine.json", projectFile, userProjectUnder(chosen->m_path));
            return chosen->m_path;
        }

        VQStd::string errorText;
        // A missing project.json comes first, since without it each check fails and a list of
        // incompatible engines would point to the wrong cause.
        if (!projectsWithoutFile.empty())
        {
            VQStd::string locations;
            for (const IO::FixedMaxPath& location : projectsWithoutFile)
            {
                locations += FormatText("  %s\n", location.c_str());
            }
            errorText = FormatText("No valid project was found (missing 'project.json') at these locations:\n%s"
                               "Please supply a valid --project-path to the application.",
                locations.c_str());
        }
        else
        {
            // The checks merged the project's manifest into their own registry only: the caller's need not hold
            // it yet, and may still hold another project's.
            VQStd::string engineField = GetString(scratch, VQStd::string(ProjectManifestKey) + "/engine");
            // The scratch registry holds no engine field if, for example, no engine was listed and
            // so no check merged the project.
            if (engineField.empty())
            {
                engineField = GetString(registry, VQStd::string(ProjectManifestKey) + "/engine");
            }
            if (engineField.empty())
            {
                engineField = "missing";
            }
            VQStd::string checked;
            for (const EngineRecord& record : engines)
            {
                checked += FormatText("  %s (%s %s)\n", record.m_path.c_str(), record.m_name.c_str(), record.m_version.ToString().c_str());
            }
            errorText = FormatText("No engine was found in morva_manifest.json that is compatible with the one set in the project.json '%s'\n"
                               "If that's not the engine qualifier you expected, please check if the engine field is being overridden in "
                               "'user/project.json'.\n\nEngines that were checked:\n%s\n"
                               "Please check that your engine and project have both been registered with scripts/morva.py.",
                engineField.c_str(), checked.c_str());
        }
        // The text goes into the registry because the return value can only say that there is no
        // engine, not why.
        registry.Set(ErrorTextKey, VQStd::string_view(errorText));
        return {};
    }
} // namespace VQ::Internal
