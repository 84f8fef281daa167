/*
 * Answers where the engine, the project and the per-user manifest folder are, from text recorded
 * in the settings registry. Each registry lookup goes through ReadKey, and nothing is cached here,
 * so a changed value shows at the next call. Most getters return the recorded text as it stands.
 * The manifest file, logs and Python folders are built on GetZenoManifestDirectory and pass its
 * empty result on, so a caller must take an empty path as unknown. Get3rdPartyDirectory goes on to
 * read the manifest file itself, and its failures carry a reason.
 */
#include <VqCore/Utils/EnginePaths.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/Json/JsonUtils.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/Utils/ExecutablePath.h>
#include <VqCore/Utils/WholeFile.h>

namespace VQ::Utils
{
    namespace
    {
        constexpr const char* GemsManifestKey = "/ZENO/Runtime/Manifest/Gems";
        constexpr const char* ProjectNameKey = "/ZENO/Runtime/Manifest/Project/project_name";
        constexpr const char* ProjectDisplayNameKey = "/ZENO/Runtime/Manifest/Project/display_name";
        constexpr const char* ManifestFolderName = ".morva";
        constexpr const char* ManifestFileName = "morva_manifest.json";

        // Can still return null, when no registry is given and no process-wide one is registered,
        // so ReadKey checks the result.
        SettingsRegistryInterface* Resolve(SettingsRegistryInterface* settingsRegistry)
        {
            return settingsRegistry ? settingsRegistry : Interface<SettingsRegistryInterface>::Get();
        }

        // Tells a missing key from one holding empty text: the second counts as found. On failure
        // out keeps what it held, which lets GetProjectDisplayName try a second key with the same
        // variable.
        bool ReadKey(SettingsText& out, SettingsRegistryInterface* settingsRegistry, VQStd::string_view key)
        {
            SettingsRegistryInterface* registry = Resolve(settingsRegistry);
            if (!registry)
            {
                return false;
            }
            SettingsRegistryInterface::FixedValueString value;
            if (!registry->Get(value, key))
            {
                return false;
            }
            out = SettingsText(value.c_str(), value.size());
            return true;
        }

        // Drops that distinction: a missing registry, a missing key and a recorded empty text all
        // come back as empty.
        SettingsText ReadKeyOrEmpty(SettingsRegistryInterface* settingsRegistry, VQStd::string_view key)
        {
            SettingsText value;
            ReadKey(value, settingsRegistry, key);
            return value;
        }
    } // namespace

    SettingsText GetEnginePath(SettingsRegistryInterface* settingsRegistry)
    {
        return ReadKeyOrEmpty(settingsRegistry, "/ZENO/Runtime/FilePaths/EngineRootFolder");
    }

    SettingsText GetProjectPath(SettingsRegistryInterface* settingsRegistry)
    {
        return ReadKeyOrEmpty(settingsRegistry, "/ZENO/Runtime/FilePaths/SourceProjectPath");
    }

    SettingsText GetProjectName(SettingsRegistryInterface* settingsRegistry)
    {
        return ReadKeyOrEmpty(settingsRegistry, ProjectNameKey);
    }

    SettingsText GetProjectDisplayName(SettingsRegistryInterface* settingsRegistry)
    {
        SettingsText name;
        // The fallback depends on the key being absent, not on its text: a display name recorded
        // as empty is returned empty. With only project_name set to "Demo" the result is "Demo",
        // and with neither key it is empty.
        if (!ReadKey(name, settingsRegistry, ProjectDisplayNameKey))
        {
            ReadKey(name, settingsRegistry, ProjectNameKey);
        }
        return name;
    }

    SettingsText GetGemPath(VQStd::string_view gemName, SettingsRegistryInterface* settingsRegistry)
    {
        // The name is appended by its length, since a string view need not end in a NUL. For a gem
        // "Terrain" the key becomes "/ZENO/Runtime/Manifest/Gems/Terrain/Path".
        VQStd::string key(GemsManifestKey);
        key += '/';
        key.append(gemName.data(), gemName.size());
        key += "/Path";
        return ReadKeyOrEmpty(settingsRegistry, key);
    }

    SettingsText GetProjectUserPath(SettingsRegistryInterface* settingsRegistry)
    {
        return ReadKeyOrEmpty(settingsRegistry, "/ZENO/Runtime/FilePaths/SourceProjectUserPath");
    }

    SettingsText GetProjectLogPath(SettingsRegistryInterface* settingsRegistry)
    {
        return ReadKeyOrEmpty(settingsRegistry, "/ZENO/Runtime/FilePaths/SourceProjectLogPath");
    }

    SettingsText GetDevWriteStoragePath(SettingsRegistryInterface* settingsRegistry)
    {
        return ReadKeyOrEmpty(settingsRegistry, "/ZENO/Runtime/FilePaths/DevWriteStorage");
    }

    SettingsText GetProjectProductPathForPlatform(SettingsRegistryInterface* settingsRegistry)
    {
        // No platform is chosen here: the folder is whatever was recorded under CacheRootFolder, a
        // different key from the CacheProjectRootFolder read by the next getter.
        return ReadKeyOrEmpty(settingsRegistry, "/ZENO/Runtime/FilePaths/CacheRootFolder");
    }

    SettingsText GetProjectProjectCachePath(SettingsRegistryInterface* settingsRegistry)
    {
        return ReadKeyOrEmpty(settingsRegistry, "/ZENO/Runtime/FilePaths/CacheProjectRootFolder");
    }

    IO::FixedMaxPath GetZenoManifestDirectory(SettingsRegistryInterface* settingsRegistry)
    {
        SettingsText folder;
        // A recorded folder ends the search, even an empty one: the home folder is then not asked,
        // and the functions below see an unknown folder.
        if (ReadKey(folder, settingsRegistry, "/ZENO/Runtime/FilePaths/ZenoManifestRootFolder"))
        {
            return IO::FixedMaxPath(folder.c_str(), IO::PosixPathSeparator);
        }
        IO::FixedMaxPath home = GetHomeDirectory(Resolve(settingsRegistry));
        // Without a home folder there is no manifest folder, not a relative ".morva".
        if (!home.empty())
        {
            // A home folder "/home/user" gives "/home/user/.morva".
            home /= ManifestFolderName;
        }
        return home;
    }

    IO::FixedMaxPath GetZenoManifestPath(SettingsRegistryInterface* settingsRegistry)
    {
        IO::FixedMaxPath folder = GetZenoManifestDirectory(settingsRegistry);
        // Appending to an empty folder would leave the bare file name, which would be opened
        // relative to the current folder.
        if (folder.empty())
        {
            return folder;
        }
        folder /= ManifestFileName;
        return folder;
    }

    // Without a manifest folder these folders are unknown: a relative "Logs" or "Python/venv" would be looked for, and
    // written or run from, in whatever folder the process happens to stand in.
    IO::FixedMaxPath GetZenoLogsDirectory(SettingsRegistryInterface* settingsRegistry)
    {
        IO::FixedMaxPath folder = GetZenoManifestDirectory(settingsRegistry);
        if (!folder.empty())
        {
            folder /= "Logs";
        }
        return folder;
    }

    IO::FixedMaxPath GetZenoPythonVenvRoot(SettingsRegistryInterface* settingsRegistry)
    {
        IO::FixedMaxPath folder = GetZenoManifestDirectory(settingsRegistry);
        if (!folder.empty())
        {
            // With the manifest folder "/home/user/.morva" the result is
            // "/home/user/.morva/Python/venv". The folder is only named here, neither created nor
            // checked for.
            folder /= "Python";
            folder /= "venv";
        }
        return folder;
    }

    Outcome<VQStd::string, VQStd::string> Get3rdPartyDirectory(SettingsRegistryInterface* settingsRegistry)
    {
        using Result = Outcome<VQStd::string, VQStd::string>;
        const IO::FixedMaxPath manifestPath = GetZenoManifestPath(settingsRegistry);
        // An unknown manifest folder has no check of its own here: the empty path goes to
        // ReadFile, and an error from it is handed on unchanged, as is the parser's below.
        auto text = ReadFile<VQStd::string>(manifestPath);
        if (!text.IsSuccess())
        {
            return Result::Failure(text.GetError());
        }
        auto document = JsonSerializationUtils::ReadJsonString(text.GetValue());
        if (!document.IsSuccess())
        {
            return Result::Failure(document.GetError());
        }
        // Refers into document, which has to stay alive until the member's text has been copied
        // out.
        const rapidjson::Document& manifest = document.GetValue();
        const auto member = manifest.IsObject() ? manifest.FindMember("default_third_party_folder") : manifest.MemberEnd();
        if (!manifest.IsObject() || member == manifest.MemberEnd() || !member->value.IsString())
        {
            // A missing member and one that is not a string, such as a number, end in this same
            // message, which names the file to look in.
            VQStd::string error = "The manifest '";
            error += manifestPath.c_str();
            error += "' names no \"default_third_party_folder\".";
            return Result::Failure(std::move(error));
        }
        // Copied by length into a string of its own, because the JSON text goes away with the
        // document on return. An empty folder name in the manifest still counts as success, so the
        // caller has to check for it.
        return Result::Success(VQStd::string(member->value.GetString(), member->value.GetStringLength()));
    }
} // namespace VQ::Utils
