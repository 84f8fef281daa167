/*
 * Turns an engine root into the places embedded Python needs and holds the runtime library open
 * for the lifetime of a loader object. The static lookups build on each other: the root's text is
 * hashed into a venv folder, that folder's "pyvenv.cfg" yields the executable folder, and the
 * parent of that is the Python home. The egg-link search starts from the same venv folder. The
 * lookups share no state with a loader object, so they work without one, and an empty path is
 * their sign of failure.
 */
#include <VqToolsFramework/API/PythonLoader.h>

#include <VqFramework/IO/LocalFileIO.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/Serialization/Json/JsonUtils.h>
#include <VqCore/Settings/ConfigParser.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>
#include <VqCore/StringFunc/AsciiCase.h>
#include <VqCore/Utils/EnginePaths.h>
#include <VqCore/Utils/WholeFile.h>

#include <cstdio>

#include <sys/stat.h>

namespace VqToolsFramework::EmbeddedPython
{
    namespace
    {
        constexpr const char* PythonLibrary = "libpython3.10.so.1.0";
        constexpr const char* SitePackages = "lib/python3.10/site-packages";


        //! True only for an "engine.json" that reads as an object whose "sdk_engine" is the JSON value true.
        bool IsSdkEngine()
        {
            // A missing, unreadable or non-object file, or one without the member, counts as no
            // SDK engine, so the constructor goes on to load the library.
            const VQ::IO::FixedMaxPath engineJson = VQ::IO::FixedMaxPath(VQ::Utils::GetEnginePath().c_str()) / "engine.json";
            if (!VQ::IO::SystemFile::Exists(engineJson.c_str()))
            {
                return false;
            }
            const auto document = VQ::JsonSerializationUtils::ReadJsonFile(engineJson.Native());
            if (!document.IsSuccess() || !document.GetValue().IsObject())
            {
                return false;
            }
            const auto member = document.GetValue().FindMember("sdk_engine");
            if (member == document.GetValue().MemberEnd())
            {
                return false;
            }
            // A value such as 1 or "true" trips the assert; the repeated type test below then
            // still gives false instead of reading a bool from another JSON type.
            VQ_Assert(member->value.IsBool(), "Assert[rapidjson]: IsBool()");
            return member->value.IsBool() && member->value.GetBool();
        }
    } // namespace

    PythonLoader::PythonLoader()
    {
        if (IsSdkEngine())
        {
            // The handle stays null here, which IsLoaded and the destructor both allow for.
            return;
        }
        m_embeddedLibPythonModuleHandle = VQ::DynamicModuleHandle::Create(PythonLibrary, false);
        if (!m_embeddedLibPythonModuleHandle || !m_embeddedLibPythonModuleHandle->Load(false, true))
        {
            // Failure is only reported and construction completes, so callers have to ask
            // IsLoaded. A handle may remain that never opened, which is why IsLoaded tests IsOpen
            // as well as the pointer.
            VQ_Error("PythonLoader", false, "Failed to load %s\n", PythonLibrary);
        }
    }

    PythonLoader::~PythonLoader()
    {
        if (m_embeddedLibPythonModuleHandle)
        {
            // Code and symbols from the library must no longer be in use when the loader is
            // destroyed.
            m_embeddedLibPythonModuleHandle->Unload();
            m_embeddedLibPythonModuleHandle.reset();
        }
    }

    bool PythonLoader::IsLoaded() const { return m_embeddedLibPythonModuleHandle && m_embeddedLibPythonModuleHandle->IsOpen(); }

    // The folder name depends only on the root's text, so every caller must spell the root alike:
    // nothing here resolves links or relative parts before hashing. The disk is not consulted, and
    // the result may name a folder that does not exist.
    VQ::IO::FixedMaxPath PythonLoader::GetPythonVenvPath(VQ::IO::PathView engineRoot, const char* overridePythonBaseVenvPath)
    {
        std::string hashed;
        const VQStd::string_view root = engineRoot.Native();
        if (root.size() <= VQ::IO::MaxPathLength)
        {
            hashed.assign(root.data(), root.size());
        }
        // Separators, the closing slash and letter case are settled before hashing, as any changed
        // byte gives another folder. For example, "C:\Eng" is hashed as "c:/eng/".
        for (char& c : hashed)
        {
            c = c == '\\' ? '/' : c;
        }
        hashed.push_back('/');
        for (char& c : hashed)
        {
            // ASCII lower-casing: a user's locale must not name another folder (tr_TR leaves 'I' as it is).
            c = VQ::StringFunc::Ascii::ToLower(c);
        }
        // A data id keeps the first bytes of the SHA-1 digest of its bytes unchanged.
        const VQ::Uuid digest = VQ::Uuid::CreateData(hashed.data(), hashed.size());
        char folder[9];
        // Two digits per byte keep leading zeros, so the name has eight characters and fills the
        // buffer with its terminator: bytes 0a ff 00 1c give "0aff001c".
        std::snprintf(folder, sizeof(folder), "%02x%02x%02x%02x", digest.m_data[0], digest.m_data[1], digest.m_data[2], digest.m_data[3]);

        VQ::IO::FixedMaxPath venvRoot = overridePythonBaseVenvPath ? VQ::IO::FixedMaxPath(overridePythonBaseVenvPath) : VQ::Utils::GetZenoPythonVenvRoot();
        if (venvRoot.empty())
        {
            // No venv folder is known; a relative one would be the current folder's.
            return {};
        }
        return VQ::IO::FixedMaxPath((venvRoot / folder).NormalizedCopy().FixedMaxPathStringAsPosix());
    }

    VQ::IO::FixedMaxPath PythonLoader::GetPythonExecutablePath(VQ::IO::PathView engineRoot, const char* overridePythonBaseVenvPath)
    {
        const VQ::IO::FixedMaxPath venvPath = GetPythonVenvPath(engineRoot, overridePythonBaseVenvPath);
        if (venvPath.empty())
        {
            VQ_Error("python", false, "No Python venv folder is known: the manifest folder is missing.");
            return {};
        }
        const VQ::IO::FixedMaxPath configPath = venvPath / "pyvenv.cfg";
        // Opened for reading, a FIFO would wait for a writer that may never come.
        struct stat status;
        // A failed stat passes through to the open below, which reports the missing file. stat
        // follows symbolic links, so a link to a regular file is accepted.
        if (::stat(configPath.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        {
            VQ_Error("python", false, "Python venv file at %s is not a regular file. Make sure to run python/get_python.", configPath.c_str());
            return {};
        }
        VQ::IO::SystemFile file;
        if (!file.Open(configPath.c_str(), VQ::IO::SystemFile::OpenReadOnly))
        {
            VQ_Error("python", false, "Missing python venv file at %s. Make sure to run python/get_python.", configPath.c_str());
            return {};
        }
        VQ::IO::SystemFileStream stream(std::move(file));
        VQ::IO::FixedMaxPath home;
        VQ::Settings::ConfigParserSettings settings;
        settings.m_parseConfigEntryFunc = [&home](const VQ::Settings::ConfigParserSettings::ConfigEntry& entry)
        {
            const VQStd::string_view key = entry.m_key;
            const bool isHome = VQ::StringFunc::Ascii::EqualFolded(std::string_view(key.data(), key.size()), "home");
            // A value too long for a fixed path is ignored, leaving any earlier "home" in place;
            // if there was none, the key is reported as missing.
            if (isHome && entry.m_value.size() <= VQ::IO::MaxPathLength)
            {
                home = VQ::IO::FixedMaxPath(entry.m_value);
            }
            // Parsing continues after a match, so the last usable "home" wins.
            return true;
        };
        // A parse that halts part-way (a line over the parser's limit) has not seen the later lines, and a later
        // "home" would have replaced the one found so far: what was gathered is no answer.
        if (const auto parsed = VQ::Settings::ParseConfigFile(stream, settings); !parsed && !home.empty())
        {
            VQ_Error("python", false, "Python venv file at %s could not be read whole: %s Make sure to run python/get_python.", configPath.c_str(),
                parsed.GetError().c_str());
            return {};
        }
        // A parse that failed before finding any "home" also ends here, and the empty path is
        // returned after the report.
        if (home.empty())
        {
            VQ_Error("python", false, "Python venv file at %s missing home key. Make sure to run python/get_python.", configPath.c_str());
        }
        return home;
    }

    VQ::IO::FixedMaxPath PythonLoader::GetPythonHomePath(VQ::IO::PathView engineRoot, const char* overridePythonBaseVenvPath)
    {
        // A distribution layout is decided first and ignores both arguments, so no venv is needed
        // or read there.
        if (auto* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get(); registry && VQ::SettingsRegistryMergeUtils::IsDistributionLayout(*registry))
        {
            return VQ::SettingsRegistryMergeUtils::FindEngineRoot(*registry) / "python";
        }
        // The home is one level above the executable folder: "/usr/bin" gives "/usr". An empty
        // executable path stays empty.
        return VQ::IO::FixedMaxPath(GetPythonExecutablePath(engineRoot, overridePythonBaseVenvPath).ParentPath());
    }

    void PythonLoader::ReadPythonEggLinkPaths(
        VQ::IO::PathView engineRoot, const VQStd::function<void(VQ::IO::PathView)>& eggLinkPathVisitor, const char* overridePythonBaseVenvPath)
    {
        const VQ::IO::FixedMaxPath venvPath = GetPythonVenvPath(engineRoot, overridePythonBaseVenvPath);
        if (venvPath.empty())
        {
            return;
        }
        const VQ::IO::FixedMaxPath sitePackages = (venvPath / SitePackages).NormalizedCopy();
        // Visited without checking that the folder exists. The views passed to the visitor point
        // into local storage, so a visitor that keeps a path must copy it.
        eggLinkPathVisitor(sitePackages);

        VQ::IO::LocalFileIO fileIO;
        fileIO.FindFiles(sitePackages.c_str(), "*.egg-link",
            [&eggLinkPathVisitor](const char* eggLinkFile)
            {
                const auto text = VQ::Utils::ReadFile<VQStd::string>(eggLinkFile);
                if (!text.IsSuccess())
                {
                    // An unreadable file is passed over without a report and returns the same
                    // value as one that was read.
                    return true;
                }
                const VQStd::string& contents = text.GetValue();
                size_t start = 0;
                // Splitting at either line-end character makes "\r\n" yield an empty piece, which
                // is dropped along with ".". With "/pkg\r\n.\n", the pieces are "/pkg", "" and
                // ".", and only "/pkg" is visited.
                while (start < contents.size())
                {
                    size_t end = contents.find_first_of("\r\n", start);
                    if (end == VQStd::string::npos)
                    {
                        // A last line without a line end is still taken; start then passes the
                        // size and the loop ends.
                        end = contents.size();
                    }
                    const VQStd::string_view piece(contents.data() + start, end - start);
                    if (!piece.empty() && piece != ".")
                    {
                        eggLinkPathVisitor(VQ::IO::PathView(piece));
                    }
                    start = end + 1;
                }
                return true;
            });
    }
} // namespace VqToolsFramework::EmbeddedPython
