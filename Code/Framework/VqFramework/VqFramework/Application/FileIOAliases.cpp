/*
 * Turns the folder settings of the registry into path aliases on a file IO, and creates the user
 * and log folders on the way. SetFileIOAliases drives it in a fixed order, because later folders
 * are built from earlier ones: the engine root stands in for a missing project path and holds the
 * default user folder, which in turn holds the cache and the default log folder. The cache folder
 * is chosen by trying to open a lock file in numbered candidates. Deprecated aliases, gem roots
 * and aliases listed in the settings follow at the end.
 */
#include <VqFramework/Application/FileIOAliases.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/Path/FittingPath.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

namespace VqFramework
{
    namespace
    {
        constexpr const char* FilePathsKey = "/ZENO/Runtime/FilePaths";
        constexpr int UserCacheAttempts = 128;

        void ReportTooLong(std::size_t length, const char* alias)
        {
            VQ_Error("Application", false, "The folder of %s is %zu characters long, more than a path holds (%zu); the alias is not set.", alias,
                length, VQ::IO::FixedMaxPath::string_type::max_size());
        }

        //! A folder longer than a path holds would be cut, or emptied into the working
        //! directory: its alias is refused instead.
        bool FitsInPath(VQStd::string_view folder, const char* alias)
        {
            // A folder of exactly the maximum length still passes.
            if (folder.size() <= VQ::IO::FixedMaxPath::string_type::max_size())
            {
                return true;
            }
            ReportTooLong(folder.size(), alias);
            return false;
        }

        //! The folder joined with the name, or nothing when the join is longer than a path holds: cut, it
        //! would name another folder.
        VQStd::optional<VQ::IO::FixedMaxPath> Joined(const VQ::IO::FixedMaxPath& folder, const char* name)
        {
            return VQ::IO::ToFixedMaxPath(VQ::IO::Path(folder.Native(), folder.PreferredSeparator()) / name);
        }

        //! Joined, refusing the alias with an error when the join does not fit.
        VQStd::optional<VQ::IO::FixedMaxPath> JoinedFolder(const VQ::IO::FixedMaxPath& folder, const char* name, const char* alias)
        {
            VQStd::optional<VQ::IO::FixedMaxPath> joined = Joined(folder, name);
            if (!joined)
            {
                // The extra one is the separator: a folder of 1020 characters joined with `user`
                // is reported as 1025.
                ReportTooLong(folder.Native().size() + 1 + std::strlen(name), alias);
            }
            return joined;
        }

        // Returns false both for a missing setting and for one that is too long; only the second
        // is reported. The output is written only on success, so a caller can keep its earlier
        // value or choose a default.
        bool ReadPath(VQ::SettingsRegistryInterface& registry, const char* name, const char* alias, VQ::IO::FixedMaxPath& out)
        {
            char key[256];
            std::snprintf(key, sizeof(key), "%s/%s", FilePathsKey, name);
            VQStd::string value;
            if (!registry.Get(value, key) || !FitsInPath(value, alias))
            {
                return false;
            }
            out = VQ::IO::FixedMaxPath(VQStd::string_view(value.c_str(), value.size()));
            return true;
        }

        // Tests by doing: it opens the file for writing and asks for missing folders and the file
        // to be created, so a successful test can leave both on disk. A path too long to hold the
        // file name counts as a failure.
        bool CanCreateLockFile(const VQ::IO::FixedMaxPath& cacheFolder)
        {
            const VQStd::optional<VQ::IO::FixedMaxPath> lockFile = Joined(cacheFolder, "lockfile.txt");
            if (!lockFile)
            {
                return false;
            }
            // Only a regular file (or none yet) can be the lock file: a pipe in its place opens for writing only
            // once something reads it, and the start-up would wait for good.
            std::error_code error;
            // The overload with an error code does not throw. A file that isn't there yet has a
            // status that does not count as existing, so the code goes on to the open, which
            // decides.
            const std::filesystem::file_status status = std::filesystem::status(lockFile->c_str(), error);
            if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
            {
                return false;
            }
            VQ::IO::SystemFile file;
            return file.Open(lockFile->c_str(),
                VQ::IO::SystemFile::OpenWriteOnly | VQ::IO::SystemFile::OpenCreate | VQ::IO::SystemFile::OpenCreatePath);
        }
    } // namespace

    // Each visited entry is expected to hold two strings, read by full key: for an entry at `/A/0`
    // these are `/A/0/OldAlias` and `/A/0/NewAlias`. An entry lacking either is passed over
    // without a report.
    DeprecatedAliasesKeyVisitor::VisitResponse DeprecatedAliasesKeyVisitor::Visit(const VisitArgs& visitArgs)
    {
        const VQStd::string_view path = visitArgs.m_jsonKeyPath;
        const VQStd::string oldKey = VQStd::string::format("%.*s/%s", static_cast<int>(path.size()), path.data(), "OldAlias");
        const VQStd::string newKey = VQStd::string::format("%.*s/%s", static_cast<int>(path.size()), path.data(), "NewAlias");
        VQStd::string oldAlias;
        VQStd::string newAlias;
        if (visitArgs.m_registry.Get(oldAlias, VQStd::string_view(oldKey)) && visitArgs.m_registry.Get(newAlias, VQStd::string_view(newKey)))
        {
            m_aliases.push_back({ std::move(oldAlias), std::move(newAlias) });
        }
        // Both strings were already fetched by key, so the visitor need not go down into the
        // entry.
        return VisitResponse::Skip;
    }

    // Tries `Cache`, then `Cache1` up to `Cache127`, which makes 128 attempts counting the first.
    // The first folder that accepts the lock file becomes the alias; if even the plain `Cache`
    // path is too long, no alias is set.
    void CreateUserCache(const VQ::IO::FixedMaxPath& userPath, VQ::IO::FileIOBase& fileIO)
    {
        const VQStd::optional<VQ::IO::FixedMaxPath> firstFolder = JoinedFolder(userPath, "Cache", "@usercache@");
        if (!firstFolder)
        {
            return;
        }
        VQ::IO::FixedMaxPath cacheFolder = *firstFolder;
        bool found = CanCreateLockFile(cacheFolder);
        for (int attempt = 1; !found && attempt < UserCacheAttempts; ++attempt)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "%s%i", "Cache", attempt);
            const VQStd::optional<VQ::IO::FixedMaxPath> candidate = Joined(userPath, name);
            // A candidate that is too long is just a failed attempt. Joined is used instead of
            // JoinedFolder so that it does not raise an error each time.
            found = candidate && CanCreateLockFile(*candidate);
            if (found)
            {
                cacheFolder = *candidate;
            }
        }
        if (!found)
        {
            // With no usable candidate the alias still gets the plain `Cache` folder, so it is
            // defined either way. The warning appears once per process, even if the aliases are
            // set again.
            cacheFolder = *firstFolder;
            static bool warned = false;
            VQ_Warning("Application", warned, "Couldn't find a valid asset cache folder after %i attempts. Setting cache folder to %s\n",
                UserCacheAttempts, cacheFolder.c_str());
            warned = true;
        }
        fileIO.SetAlias("@usercache@", cacheFolder.c_str());
    }

    void SetFileIOAliases(VQ::IO::FileIOBase& fileIO, VQ::SettingsRegistryInterface& settingsRegistry)
    {
        VQ::IO::FixedMaxPath engineRoot;
        if (ReadPath(settingsRegistry, "EngineRootFolder", "@engroot@", engineRoot))
        {
            fileIO.SetAlias("@engroot@", engineRoot.c_str());
            // The engine root serves as the project root until the project path below is read; if
            // that is missing or too long, this value stays.
            fileIO.SetAlias("@projectroot@", engineRoot.c_str());
        }
        VQ::IO::FixedMaxPath path;
        if (ReadPath(settingsRegistry, "SourceProjectPath", "@projectroot@", path))
        {
            fileIO.SetAlias("@projectroot@", path.c_str());
        }
        if (ReadPath(settingsRegistry, "BinaryFolder", "@exefolder@", path))
        {
            fileIO.SetAlias("@exefolder@", path.c_str());
        }
        if (ReadPath(settingsRegistry, "CacheRootFolder", "@products@", path))
        {
            fileIO.SetAlias("@products@", path.c_str());
        }

        // The folders made from others are refused like the others when the join does not fit, and so is
        // every folder made from a refused one.
        VQStd::optional<VQ::IO::FixedMaxPath> userPath(std::in_place);
        // The optional starts out holding an empty path so that ReadPath has something to write
        // into. If the read fails, the default replaces it: an engine root of `/opt/engine` gives
        // `/opt/engine/user`.
        if (!ReadPath(settingsRegistry, "SourceProjectUserPath", "@user@", *userPath))
        {
            userPath = JoinedFolder(engineRoot, "user", "@user@");
        }
        if (userPath)
        {
            fileIO.SetAlias("@user@", userPath->c_str());
            fileIO.CreatePath(userPath->c_str());
            CreateUserCache(*userPath, fileIO);
        }

        VQStd::optional<VQ::IO::FixedMaxPath> logPath(std::in_place);
        if (!ReadPath(settingsRegistry, "SourceProjectLogPath", "@log@", *logPath))
        {
            // The default log folder lies in the user folder, so without one there is no log alias
            // either, unless the log path has a setting of its own.
            logPath = userPath ? JoinedFolder(*userPath, "log", "@log@") : std::nullopt;
        }
        if (logPath)
        {
            fileIO.SetAlias("@log@", logPath->c_str());
            fileIO.CreatePath(logPath->c_str());
        }

        DeprecatedAliasesKeyVisitor deprecatedAliases;
        if (settingsRegistry.Visit(deprecatedAliases, "/ZENO/VqCore/FileIO/DeprecatedAliases"))
        {
            for (const DeprecatedAliasesKeyVisitor::AliasPair& alias : deprecatedAliases.m_aliases)
            {
                fileIO.SetDeprecatedAlias(alias.m_oldAlias, alias.m_newAlias);
            }
        }

        VQ::SettingsRegistryMergeUtils::VisitActiveGems(settingsRegistry,
            [&fileIO](VQStd::string_view gemName, VQStd::string_view gemPath)
            {
                // A gem named `Audio` gets the alias `@gemroot:Audio@`. The length is passed to
                // the format because a string view need not end in a null character.
                const VQStd::string alias = VQStd::string::format("@gemroot:%.*s@", static_cast<int>(gemName.size()), gemName.data());
                if (FitsInPath(gemPath, alias.c_str()))
                {
                    // The copy provides the null-terminated string that SetAlias is given; the
                    // view alone does not guarantee one.
                    const VQ::IO::FixedMaxPath folder(gemPath);
                    fileIO.SetAlias(alias.c_str(), folder.c_str());
                }
            });

        // Here the field name is the alias exactly as written, so it must bring its own `@` signs.
        // An entry whose folder does not exist on disk is left out without a report. These come
        // last, so an entry named like one of the aliases above is set after it.
        VQ::SettingsRegistryVisitorUtils::VisitObject(settingsRegistry,
            [&fileIO](const VQ::SettingsRegistryVisitorUtils::VisitArgs& visitArgs)
            {
                VQStd::string folder;
                if (visitArgs.m_registry.Get(folder, visitArgs.m_jsonKeyPath) && VQ::IO::SystemFile::Exists(folder.c_str()))
                {
                    const VQStd::string alias(visitArgs.m_fieldName);
                    fileIO.SetAlias(alias.c_str(), folder.c_str());
                }
                return VQ::SettingsRegistryVisitorUtils::VisitResponse::Skip;
            },
            "/ZENO/Filesystem/Aliases");
    }
} // namespace VqFramework
