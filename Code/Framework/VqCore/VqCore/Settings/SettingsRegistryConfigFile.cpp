// INI-style configuration files merged into the registry: every entry becomes
// a section/key=value assignment below an anchor, as a regset switch would.

#include <VqCore/Settings/SettingsRegistryMergeUtils.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Settings/ConfigParser.h>

#include <sys/stat.h>

namespace VQ::SettingsRegistryMergeUtils
{
    namespace
    {
        //! Opened for reading, a FIFO (or a device) on the disk waits for a writer that may never come.
        bool RefuseIfNotRegularFile(const char* path)
        {
            struct stat status;
            if (::stat(path, &status) == 0 && !S_ISREG(status.st_mode))
            {
                VQ_Error("SettingsRegistryMergeUtils", false, "Config file \"%s\" is not a regular file.", path);
                return true;
            }
            return false;
        }
    } // namespace

    VQStd::string_view ConfigParserSettings::DefaultCommentPrefixFilter(VQStd::string_view line)
    {
        return Settings::ConfigParserSettings::DefaultCommentPrefixFilter(line);
    }

    VQStd::string_view ConfigParserSettings::DefaultSectionHeaderFilter(VQStd::string_view line)
    {
        return Settings::ConfigParserSettings::DefaultSectionHeaderFilter(line);
    }

    bool MergeSettingsToRegistry_ConfigFile(SettingsRegistryInterface& registry, VQStd::string_view filePath,
                                            const ConfigParserSettings& configParserSettings)
    {
        using ReaderClass = ConfigParserSettings::FileReaderClass;
        const IO::FixedMaxPath path = FindProjectRoot(registry) / filePath;
        if (filePath != "-" && RefuseIfNotRegularFile(path.c_str()))
        {
            return false;
        }

        // The installed file IO reaches what the local disk does not (archives among them); the system file is
        // the fallback of the first reader class only.
        IO::FileIOStream fileIoStream;
        IO::SystemFileStream systemStream;
        bool refused = false;
        const auto openThroughFileIo = [&]()
        {
            IO::FileIOBase* fileIo = IO::FileIOBase::GetInstance();
            if (fileIo == nullptr)
            {
                return false;
            }
            // The file IO opens what the path resolves to (an alias, or the products folder for a relative
            // path), which need not be the file looked at above.
            IO::FixedMaxPath resolved;
            if (fileIo->ResolvePath(resolved, path) && RefuseIfNotRegularFile(resolved.c_str()))
            {
                refused = true;
                return false;
            }
            return fileIoStream.Open(path.c_str(), IO::OpenMode::Read | IO::OpenMode::Binary);
        };
        const auto openSystemFile = [&]()
        {
            if (filePath == "-")
            {
                systemStream = IO::SystemFileStream(IO::SystemFile::GetStdin());
            }
            else
            {
                systemStream.Open(path.c_str(), IO::OpenMode::Read | IO::OpenMode::Binary);
            }
            return systemStream.IsOpen();
        };
        IO::GenericStream* stream = nullptr;
        switch (configParserSettings.m_fileReaderClass)
        {
        case ReaderClass::FileIOThenSystemFile:
            stream = openThroughFileIo() ? static_cast<IO::GenericStream*>(&fileIoStream)
                                         : (!refused && openSystemFile() ? &systemStream : nullptr);
            break;
        case ReaderClass::SystemFileOnly:
            stream = openSystemFile() ? &systemStream : nullptr;
            break;
        case ReaderClass::FileIOOnly:
            stream = openThroughFileIo() ? &fileIoStream : nullptr;
            break;
        default:
            VQ_Error("SettingsRegistryMergeUtils", false, "An Invalid FileReaderClass enum value has been supplied");
            return false;
        }
        if (refused)
        {
            return false;
        }
        if (stream == nullptr)
        {
            if (Debug::ITrace::Instance().GetTraceLogLevel() > 4)
            {
                VQ_Printf("SettingsRegistryMergeUtils", "Optional config file \"%s\" not found.\n", path.c_str());
            }
            return false;
        }

        Settings::ConfigParserSettings parserSettings;
        parserSettings.m_commentPrefixFunc = configParserSettings.m_commentPrefixFunc;
        parserSettings.m_sectionHeaderFunc = configParserSettings.m_sectionHeaderFunc;
        parserSettings.m_parseConfigEntryFunc = [&](const Settings::ConfigParserSettings::ConfigEntry& entry)
        {
            // A section name holding "=" or ":" would be split there as the key-value
            // delimiter, and one holding a blank or tab by a rule that splits a line without
            // a value at its first blank (the console's): such a section extends the anchor
            // instead of the assignment's text.
            VQStd::string anchor(configParserSettings.m_registryAnchorPath);
            VQStd::string assignment;
            if (entry.m_sectionHeader.find_first_of("=: \t") != VQStd::string_view::npos)
            {
                if (anchor.ends_with('/'))
                {
                    anchor.pop_back();
                }
                if (entry.m_sectionHeader.front() != '/')
                {
                    anchor.push_back('/');
                }
                anchor.append(entry.m_sectionHeader);
            }
            else if (!entry.m_sectionHeader.empty())
            {
                assignment.append(entry.m_sectionHeader);
                assignment.push_back('/');
            }
            assignment.append(entry.m_key);
            assignment.push_back('=');
            assignment.append(entry.m_value);
            // Whole: a cut assignment would merge another value. The merge refuses a key or value it cannot hold.
            return registry.MergeCommandLineArgument(assignment, anchor, configParserSettings.m_argumentSettings);
        };
        if (stream == &systemStream && filePath == "-")
        {
            // The parser reads as many bytes as the stream says it has, and a pipe has no length: the standard
            // input is read to its end first, so a piped config merges as a redirected file does.
            VQStd::string piped;
            char chunk[4096];
            for (IO::SizeType read; (read = systemStream.Read(sizeof(chunk), chunk)) > 0;)
            {
                piped.append(chunk, static_cast<std::size_t>(read));
            }
            IO::MemoryStream memory(piped.data(), piped.size());
            return static_cast<bool>(Settings::ParseConfigFile(memory, parserSettings));
        }
        return static_cast<bool>(Settings::ParseConfigFile(*stream, parserSettings));
    }
} // namespace VQ::SettingsRegistryMergeUtils
