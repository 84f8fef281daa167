/*
 * Saves the registry below a key to a file under the project folder, merges such a file back, and
 * stores, reads or removes single entries. Every method first settles which registry it works on
 * and gives up when there is none. A save gathers the whole text in memory, writes it to a
 * temporary file and renames that over the target, so the target changes only in the last step.
 * The methods keep no state between calls, and apart from the removal, which answers a plain bool,
 * they hand failures back as text for the caller to show.
 */
#include <VqFramework/DocumentPropertyEditor/SettingsRegistrar.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/Path/FittingPath.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Utils/EnginePaths.h>

#include <algorithm>

namespace VQ::DocumentPropertyEditor
{
    namespace
    {
        SettingsRegistryInterface* Resolve(SettingsRegistryInterface* registry)
        {
            return registry ? registry : Interface<SettingsRegistryInterface>::Get();
        }

        //! Nothing when the joined path does not fit a fixed path: cut short it would name another file, the project
        //! folder itself at worst.
        VQStd::optional<IO::FixedMaxPath> FullPath(IO::PathView relativeFilepath)
        {
            // An absolute right-hand side replaces the project path in the join. The join is made
            // in a path of any length first, so that the length is judged on the whole result.
            return IO::ToFixedMaxPath(IO::Path(Utils::GetProjectPath().c_str(), '/') / relativeFilepath);
        }

        //! The text with the path in place of its one "%.*s", however long the path: a message cut to a buffer would lose
        //! its reason, which follows the path.
        VQStd::string Formatted(const char* format, VQStd::string_view path)
        {
            // The format must hold the marker, as every caller's literal does, because the
            // position found is used unchecked. The marker is four characters long, hence the at +
            // 4 below: "at path '%.*s'" with "/A/b" gives "at path '/A/b'".
            const VQStd::string_view text(format);
            const std::size_t at = text.find("%.*s");
            VQStd::string formatted(text.substr(0, at));
            formatted.append(path.data(), path.size());
            formatted.append(text.substr(at + 4));
            return formatted;
        }
    } // namespace

    // The order of the steps matters: everything that can fail without the disk (registry,
    // extension, path length, dump) is tried before a file is opened, so those failures leave the
    // folder as it was.
    VQStd::expected<void, VQStd::string> SettingsRegistrar::SaveSettingsToFile(IO::PathView relativeFilepath,
        SettingsRegistryMergeUtils::DumperSettings dumperSettings, const VQStd::string& anchorKey, SettingsRegistryInterface* registry) const
    {
        registry = Resolve(registry);
        if (!registry)
        {
            return VQStd::unexpected(VQStd::string("Failed to access global settings registry"));
        }
        if (relativeFilepath.Extension() != IO::PathView(".setreg"))
        {
            return VQStd::unexpected(
                Formatted("Failed to save settings to file '%.*s': file must be of type '.setreg'", relativeFilepath.Native()));
        }
        VQStd::optional<IO::FixedMaxPath> joined = FullPath(relativeFilepath);
        if (!joined)
        {
            return VQStd::unexpected(Formatted("Failed to save settings to file '%.*s': the path is too long", relativeFilepath.Native()));
        }
        IO::FixedMaxPath& fullPath = *joined;
        // One character is swapped for another in place, so the length that was just found to fit
        // does not change.
        std::replace(fullPath.Native().begin(), fullPath.Native().end(), '\\', '/');

        VQStd::string contents;
        IO::BasicByteContainerStream<VQStd::string> stream(&contents);
        if (!SettingsRegistryMergeUtils::DumpSettingsRegistryToStream(*registry, anchorKey, stream, dumperSettings))
        {
            return VQStd::unexpected(
                Formatted("Failed to save settings to file '%.*s': failed to retrieve settings from registry", fullPath.Native()));
        }
        // Written beside the file and renamed over it: a write cut short (a full disk) keeps the settings saved before.
        // A read-only file (one source control has not opened for edit) is refused, as writing into it would be.
        const VQStd::string tempPath = VQStd::string(fullPath.c_str()) + ".tmp";
        IO::SystemFile file;
        // The target has to be asked itself, since the open below only touches the temporary file
        // and would succeed beside a read-only target. Existence comes first, so that a first save
        // to a new name is not taken for a read-only file.
        const bool readOnly = IO::SystemFile::Exists(fullPath.c_str()) && !IO::SystemFile::IsWritable(fullPath.c_str());
        if (readOnly || !file.Open(tempPath.c_str(), IO::SystemFile::OpenWriteOnly | IO::SystemFile::OpenCreate | IO::SystemFile::OpenCreatePath))
        {
            // Reported, where success would leave the caller believing its settings were kept.
            return VQStd::unexpected(
                Formatted("Failed to save settings to file '%.*s': the file could not be opened for writing", fullPath.Native()));
        }
        const bool complete = file.Write(contents.data(), contents.size()) == contents.size();
        // Closed before the delete or the rename: on Windows a file that is still open can refuse
        // both.
        file.Close();
        if (!complete)
        {
            // Only the temporary file is removed here; the target still holds the previous save.
            IO::SystemFile::Delete(tempPath.c_str());
            return VQStd::unexpected(Formatted("Failed to save settings to file '%.*s': incomplete contents written", fullPath.Native()));
        }
        // The last argument lets the rename replace a file that is already there, which is the
        // case from the second save on.
        if (!IO::SystemFile::Rename(tempPath.c_str(), fullPath.c_str(), true))
        {
            IO::SystemFile::Delete(tempPath.c_str());
            return VQStd::unexpected(
                Formatted("Failed to save settings to file '%.*s': the file could not be replaced", fullPath.Native()));
        }
        return {};
    }

    // There are three outcomes: true when the file was merged, false when there is none, an error
    // otherwise. Test for the error before reading the bool: a result that holds false is a
    // success that changed nothing.
    VQStd::expected<bool, VQStd::string> SettingsRegistrar::LoadSettingsFromFile(IO::PathView relativeFilepath,
        VQStd::string_view anchorKey, SettingsRegistryInterface* registry, SettingsRegistryInterface::Format format) const
    {
        registry = Resolve(registry);
        if (!registry)
        {
            return VQStd::unexpected(VQStd::string("Failed to access global settings registry"));
        }
        // Separators as the save writes them: a file saved under a path loads back from the same path.
        VQStd::optional<IO::FixedMaxPath> joined = FullPath(relativeFilepath);
        if (!joined)
        {
            return VQStd::unexpected(Formatted("Failed to load settings from file '%.*s': the path is too long", relativeFilepath.Native()));
        }
        IO::FixedMaxPath& fullPath = *joined;
        std::replace(fullPath.Native().begin(), fullPath.Native().end(), '\\', '/');
        // Answered before the merge, so that a file not saved yet is told apart from one that
        // cannot be merged.
        if (!IO::SystemFile::Exists(fullPath.c_str()))
        {
            return false;
        }
        // The contents are merged below the anchor key, so the anchor decides where in the
        // registry the file's members land.
        const SettingsRegistryInterface::MergeSettingsResult merged =
            registry->MergeSettingsFile(VQStd::string_view(fullPath.Native()), format, anchorKey, nullptr);
        if (!merged)
        {
            return VQStd::unexpected(merged.GetMessages());
        }
        return true;
    }

    // False stands both for a missing registry and for a removal the registry refused; the caller
    // cannot tell the two apart.
    bool SettingsRegistrar::RemoveSettingFromRegistry(VQStd::string_view key, SettingsRegistryInterface* registry) const
    {
        registry = Resolve(registry);
        return registry && registry->Remove(key);
    }

    // The object comes without its type, so the id must describe exactly what the pointer points
    // at. StoreObjectSettings derives both from the same T. Only the registry is written here; a
    // file changes when SaveSettingsToFile is called.
    VQStd::expected<void, VQStd::string> SettingsRegistrar::StoreObject(
        VQStd::string_view key, const void* object, const Uuid& typeId, SettingsRegistryInterface* registry) const
    {
        registry = Resolve(registry);
        if (!registry)
        {
            return VQStd::unexpected(VQStd::string("Failed to access global settings registry for data storage"));
        }
        if (!registry->SetObject(key, object, typeId))
        {
            return VQStd::unexpected(Formatted("Failed to store settings at path '%.*s'", key));
        }
        return {};
    }

    VQStd::expected<bool, VQStd::string> SettingsRegistrar::GetObject(
        VQStd::string_view key, void* object, const Uuid& typeId, SettingsRegistryInterface* registry) const
    {
        registry = Resolve(registry);
        if (!registry)
        {
            return VQStd::unexpected(VQStd::string("Failed to access global settings registry for data retrieval"));
        }
        // Asked before the read, so that a key holding nothing gives false, while a key holding
        // something that does not fit the type gives the error below.
        if (registry->GetType(key).m_type == SettingsRegistryInterface::Type::NoType)
        {
            return false;
        }
        // The arguments run the other way round than in SetObject: the object and its type come
        // first, the key last.
        if (!registry->GetObject(object, typeId, key))
        {
            return VQStd::unexpected(Formatted("Failed to retrieve settings at path '%.*s'", key));
        }
        return true;
    }
} // namespace VQ::DocumentPropertyEditor
