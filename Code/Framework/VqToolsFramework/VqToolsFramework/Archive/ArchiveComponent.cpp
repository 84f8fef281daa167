#include <VqToolsFramework/Archive/ArchiveComponent.h>

#include <VqFramework/Archive/IArchive.h>
#include <VqFramework/Archive/NestedArchive.h>
#include <VqFramework/FileFunc/FileFunc.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ContainedWrite.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/StringFunc/StringFunc.h>

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* Window = "ArchiveComponent";

        //! The component whose operation runs on this thread. A deactivation made from there (a listener to the
        //! operation's own report) cannot wait for that operation to end.
        thread_local const ArchiveComponent* t_operationOf = nullptr;

        // How OpenArchive is asked for the archive.
        constexpr VQ::u32 OpenForWriting = 0;
        constexpr VQ::u32 OpenReadOnly = VQ::IO::INestedArchive::ReadOnly;
        //! A new archive: the caller has checked that no file is there.
        constexpr VQ::u32 OpenNewForWriting = 0x10;

        // Every entry is deflated at level 8 with zlib.
        constexpr VQ::u32 DeflateMethod = 8;
        constexpr int DeflateLevel = 8;

        constexpr VQ::IO::OpenMode ReadMode = VQ::IO::OpenMode::Read;
        constexpr VQ::IO::OpenMode ReadTextMode = VQ::IO::OpenMode::Read | VQ::IO::OpenMode::Text;

        constexpr VQ::u32 AssetBuilderTag = 0xC739C7D7; // the lower-cased CRC-32 of "AssetBuilder"
        constexpr VQ::u32 SystemComponentTagsAttribute = 0x2D8BEBC9;
        constexpr VQ::u32 CategoryAttribute = 0x064C19C1;
        constexpr VQ::u32 EditorDataElement = 0xF44F1A1D;

        std::future<bool> Refused()
        {
            std::promise<bool> refused;
            refused.set_value(false);
            return refused.get_future();
        }

        //! An entry's name comes from the archive: it is written only inside the destination, never through a link.
        bool WriteEntry(VQ::IO::FileIOBase& fileIO, const VQStd::string& destination, VQStd::string_view entry, const VQStd::vector<char>& bytes)
        {
            VQ::IO::FixedMaxPath folder;
            if (!fileIO.ResolvePath(folder, VQ::IO::PathView(destination, '/')))
            {
                VQ_Error(Window, false, "Failed to resolve destination directory '%s'", destination.c_str());
                return false;
            }
            VQStd::string error;
            if (!VQ::IO::WriteContainedFile(folder.c_str(), entry, bytes.data(), bytes.size(), error))
            {
                VQ_Error(Window, false, "Failed to write destination file: %s", error.c_str());
                return false;
            }
            return true;
        }

        int FullPathLength(const VQ::IO::INestedArchive& archive) { return static_cast<int>(archive.GetFullPath().Native().size()); }
        const char* FullPathText(const VQ::IO::INestedArchive& archive) { return archive.GetFullPath().Native().data(); }
    } // namespace

    void ArchiveComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ArchiveComponent, VQ::Component>()->Version(2)->Attribute(
                VQ::AttributeId(SystemComponentTagsAttribute), VQStd::vector<VQ::Crc32>{ VQ::Crc32(AssetBuilderTag) });
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<ArchiveComponent>("Archive", "Handles creation and extraction of zip archives.")
                    ->ClassElement(VQ::Crc32(EditorDataElement), "")
                    ->Attribute(VQ::Crc32(CategoryAttribute), "Editor");
            }
        }
    }

    ArchiveComponent::~ArchiveComponent()
    {
        Deactivate();
    }

    void ArchiveComponent::Activate()
    {
        m_fileIO = VQ::IO::FileIOBase::GetDirectInstance();
        VQ_Error(Window, m_fileIO, "Failed to create a LocalFileIO instance!");
        m_archive = VQ::Interface<VQ::IO::IArchive>::Get();
        VQ_Error(Window, m_archive, "Failed to get IArchive interface!");
        ArchiveCommandsBus::Handler::BusConnect();
    }

    void ArchiveComponent::Deactivate()
    {
        ArchiveCommandsBus::Handler::BusDisconnect();
        {
            // No new task starts once the bus is disconnected; those running end with the services they began with.
            // Deactivated from inside one of its own operations, it waits for the others: that one goes on without
            // the services and fails what is left of it.
            std::unique_lock<std::mutex> lock(m_tasksMutex);
            const int own = t_operationOf == this ? 1 : 0;
            m_tasksDone.wait(lock, [this, own] { return m_tasksRunning == own; });
        }
        m_fileIO = nullptr;
        m_archive = nullptr;
    }

    template<class Task>
    std::future<bool> ArchiveComponent::Launch(Task task)
    {
        {
            std::lock_guard<std::mutex> lock(m_tasksMutex);
            ++m_tasksRunning;
        }
        const auto finished = [this]
        {
            std::lock_guard<std::mutex> lock(m_tasksMutex);
            --m_tasksRunning;
            // Every end counts: a deactivation from inside an operation waits for the count to fall to one.
            m_tasksDone.notify_all();
        };
        try
        {
            return std::async(std::launch::async,
                [this, task = std::move(task), finished]
                {
                    // Each operation has a thread of its own, left when the operation ends.
                    t_operationOf = this;
                    // Counted off however the task ends, an exception included.
                    struct Finish
                    {
                        const decltype(finished)& m_finished;
                        ~Finish() { m_finished(); }
                    } const finish{ finished };
                    return task();
                });
        }
        catch (...)
        {
            // No thread could be started: nothing runs, and the caller learns why.
            finished();
            throw;
        }
    }

    // --- Parameter checks, on the caller's thread ----------------------------------------------

    bool ArchiveComponent::CheckParamsForCreate(const VQStd::string& archivePath, const VQStd::string& dirToArchive)
    {
        if (!m_fileIO || !m_archive)
        {
            return false;
        }
        if (m_fileIO->Exists(archivePath.c_str()))
        {
            VQ_Error(Window, false, "Archive file '%s' already exists, cannot create a new archive there!", archivePath.c_str());
            return false;
        }
        if (!m_fileIO->IsDirectory(dirToArchive.c_str()))
        {
            VQ_Error(Window, false, "Directory '%s' is not a directory or doesn't exist!", dirToArchive.c_str());
            return false;
        }
        return true;
    }

    bool ArchiveComponent::CheckParamsForExtract(const VQStd::string& archivePath, const VQStd::string& destinationPath)
    {
        if (!m_fileIO || !m_archive)
        {
            return false;
        }
        if (!m_fileIO->Exists(archivePath.c_str()))
        {
            VQ_Error(Window, false, "Archive '%s' does not exist!", archivePath.c_str());
            return false;
        }
        if (m_fileIO->Exists(destinationPath.c_str()))
        {
            return true;
        }
        if (m_fileIO->CreatePath(destinationPath.c_str()))
        {
            return true;
        }
        VQ_Error(Window, false, "Failed to create destination directory '%s'", destinationPath.c_str());
        return false;
    }

    bool ArchiveComponent::CheckParamsForAdd(const VQStd::string& workingDirectory, const VQStd::string& fileToAdd)
    {
        if (!m_fileIO || !m_archive)
        {
            return false;
        }
        if (!m_fileIO->IsDirectory(workingDirectory.c_str()))
        {
            VQ_Error(Window, false, "Working directory '%s' is not a directory or doesn't exist!", workingDirectory.c_str());
            return false;
        }
        if (fileToAdd.empty())
        {
            return true;
        }
        const VQ::IO::Path joined = VQ::IO::Path(workingDirectory, '/') / VQStd::string_view(fileToAdd);
        if (m_fileIO->Exists(joined.c_str()) && !m_fileIO->IsDirectory(joined.c_str()))
        {
            return true;
        }
        VQ_Error(Window, false, "File list '%s' is a directory or doesn't exist!", joined.c_str());
        return false;
    }

    // --- Requests -------------------------------------------------------------------------------

    std::future<bool> ArchiveComponent::CreateArchive(const VQStd::string& archivePath, const VQStd::string& dirToArchive)
    {
        if (!CheckParamsForCreate(archivePath, dirToArchive))
        {
            return Refused();
        }
        return Launch([this, archivePath, dirToArchive] { return CreateArchiveTask(archivePath, dirToArchive); });
    }

    std::future<bool> ArchiveComponent::ExtractArchive(const VQStd::string& archivePath, const VQStd::string& destinationPath)
    {
        if (!CheckParamsForExtract(archivePath, destinationPath))
        {
            return Refused();
        }
        return Launch([this, archivePath, destinationPath] { return ExtractArchiveTask(archivePath, destinationPath); });
    }

    std::future<bool> ArchiveComponent::ExtractFile(
        const VQStd::string& archivePath, const VQStd::string& fileInArchive, const VQStd::string& destinationPath)
    {
        if (!CheckParamsForExtract(archivePath, destinationPath))
        {
            return Refused();
        }
        return Launch([this, archivePath, fileInArchive, destinationPath] { return ExtractFileTask(archivePath, fileInArchive, destinationPath); });
    }

    std::future<bool> ArchiveComponent::AddFileToArchive(
        const VQStd::string& archivePath, const VQStd::string& workingDirectory, const VQStd::string& fileToAdd)
    {
        if (!CheckParamsForAdd(workingDirectory, fileToAdd))
        {
            return Refused();
        }
        return Launch([this, archivePath, workingDirectory, fileToAdd] { return AddFileTask(archivePath, workingDirectory, fileToAdd); });
    }

    std::future<bool> ArchiveComponent::AddFilesToArchive(
        const VQStd::string& archivePath, const VQStd::string& workingDirectory, const VQStd::string& listFilePath)
    {
        if (!CheckParamsForAdd(workingDirectory, listFilePath))
        {
            return Refused();
        }
        return Launch([this, archivePath, workingDirectory, listFilePath] { return AddFilesTask(archivePath, workingDirectory, listFilePath); });
    }

    bool ArchiveComponent::ListFilesInArchive(const VQStd::string& archivePath, VQStd::vector<VQStd::string>& fileEntries)
    {
        if (!m_fileIO || !m_archive)
        {
            return false;
        }
        if (!m_fileIO->Exists(archivePath.c_str()))
        {
            VQ_Error(Window, false, "Archive '%s' does not exist!", archivePath.c_str());
            return false;
        }
        VQ::IO::NestedArchivePtr archive = m_archive->OpenArchive(archivePath, {}, OpenReadOnly);
        if (!archive)
        {
            VQ_Error(Window, false, "Failed to open archive file '%s'", archivePath.c_str());
            return false;
        }
        VQStd::vector<VQ::IO::Path> entries;
        const int result = archive->ListAllFiles(entries);
        fileEntries.clear();
        for (const VQ::IO::Path& entry : entries)
        {
            fileEntries.push_back(entry.Native());
        }
        return result == 0;
    }

    // --- Tasks, each on a thread of its own -------------------------------------------------------

    bool ArchiveComponent::ReadWholeFile(const char* path, int openMode, VQStd::vector<char>& buffer)
    {
        VQ::IO::HandleType handle = VQ::IO::InvalidHandle;
        if (!m_fileIO || !m_fileIO->Open(path, static_cast<VQ::IO::OpenMode>(openMode), handle))
        {
            return false;
        }
        VQ::u64 size = 0;
        bool succeeded = m_fileIO->Size(handle, size) && size != 0;
        if (succeeded)
        {
            buffer.resize(size);
            VQ::u64 bytesRead = 0;
            succeeded = m_fileIO->Read(handle, buffer.data(), size, true, &bytesRead) && bytesRead == size;
        }
        m_fileIO->Close(handle);
        return succeeded;
    }

    bool ArchiveComponent::CreateArchiveTask(const VQStd::string& archivePath, const VQStd::string& dirToArchive)
    {
        VQ::IO::NestedArchivePtr archive = m_archive ? m_archive->OpenArchive(archivePath, {}, OpenNewForWriting) : nullptr;
        if (!archive)
        {
            VQ_Error(Window, false, "Failed to create archive file '%s'", archivePath.c_str());
            return false;
        }

        const VQStd::list<VQStd::string> files = VqFramework::FileFunc::FindFilesInPath(dirToArchive, "*", true);
        const VQ::IO::FixedMaxPath directory(VQ::IO::PathView(dirToArchive, '/'));
        bool result = true;
        VQStd::vector<char> data;
        for (const VQStd::string& file : files)
        {
            const VQ::IO::FixedMaxPath relative = VQ::IO::FixedMaxPath(VQ::IO::PathView(file, '/')).LexicallyRelative(directory);
            const VQ::IO::FixedMaxPath readPath = directory / relative;
            bool added = false;
            if (ReadWholeFile(readPath.c_str(), static_cast<int>(ReadMode), data))
            {
                const int code = archive->UpdateFile(relative.Native(), data.data(), data.size(), DeflateMethod, DeflateLevel);
                added = code == 0;
                VQ_Error(Window, added, "Error %d encountered while adding '%s' to archive '%.*s'", code, file.c_str(), FullPathLength(*archive),
                    FullPathText(*archive));
            }
            else
            {
                VQ_Error(Window, false, "Error encountered while reading '%s' to add to archive '%.*s'", file.c_str(), FullPathLength(*archive),
                    FullPathText(*archive));
            }
            result = result && added;
        }
        return result;
    }

    bool ArchiveComponent::ExtractArchiveTask(const VQStd::string& archivePath, const VQStd::string& destinationPath)
    {
        VQ::IO::NestedArchivePtr archive = m_archive ? m_archive->OpenArchive(archivePath, {}, OpenReadOnly) : nullptr;
        if (!archive)
        {
            VQ_Error(Window, false, "Failed to open archive file '%s'", archivePath.c_str());
            return false;
        }
        VQStd::vector<VQ::IO::Path> entries;
        if (archive->ListAllFiles(entries) != 0)
        {
            VQ_Error(Window, false, "Failed to get list of files in archive '%s'", archivePath.c_str());
            return false;
        }

        VQStd::vector<char> buffer;
        std::size_t written = 0;
        for (const VQ::IO::Path& entry : entries)
        {
            VQ::IO::INestedArchive::Handle handle = archive->FindFile(entry.Native());
            if (!handle)
            {
                VQ_Assert(false, "File '%s' does not exist inside archive '%s'", entry.c_str(), archivePath.c_str());
                continue;
            }
            buffer.resize(archive->GetFileSize(handle));
            const int code = archive->ReadFile(handle, buffer.data());
            if (code != 0)
            {
                VQ_Error(Window, false, "Failed to read file '%s' in archive '%s' with error %d", entry.c_str(), archivePath.c_str(), code);
                continue;
            }
            if (m_fileIO && WriteEntry(*m_fileIO, destinationPath, entry.Native(), buffer))
            {
                ++written;
            }
        }
        return written == entries.size();
    }

    bool ArchiveComponent::ExtractFileTask(const VQStd::string& archivePath, const VQStd::string& fileInArchive, const VQStd::string& destinationPath)
    {
        VQ::IO::NestedArchivePtr archive = m_archive ? m_archive->OpenArchive(archivePath, {}, OpenReadOnly) : nullptr;
        if (!archive)
        {
            VQ_Error(Window, false, "Failed to open archive file '%s'", archivePath.c_str());
            return false;
        }
        VQ::IO::INestedArchive::Handle handle = archive->FindFile(fileInArchive);
        if (!handle)
        {
            VQ_Error(Window, false, "File '%s' does not exist inside archive '%s'", fileInArchive.c_str(), archivePath.c_str());
            return false;
        }
        VQStd::vector<char> buffer(archive->GetFileSize(handle));
        const int code = archive->ReadFile(handle, buffer.data());
        if (code != 0)
        {
            VQ_Error(Window, false, "Failed to read file '%s' in archive '%s' with error %d", fileInArchive.c_str(), archivePath.c_str(), code);
            return false;
        }
        return m_fileIO && WriteEntry(*m_fileIO, destinationPath, fileInArchive, buffer);
    }

    bool ArchiveComponent::AddFileTask(const VQStd::string& archivePath, const VQStd::string& workingDirectory, const VQStd::string& fileToAdd)
    {
        VQ::IO::NestedArchivePtr archive = m_archive ? m_archive->OpenArchive(archivePath, {}, OpenForWriting) : nullptr;
        if (!archive)
        {
            VQ_Error(Window, false, "Failed to open archive file '%s'", archivePath.c_str());
            return false;
        }
        const VQ::IO::Path working(workingDirectory, '/');
        const VQ::IO::Path fullPath = working / VQStd::string_view(fileToAdd);
        const VQ::IO::Path entryName = fullPath.LexicallyRelative(working);

        VQStd::vector<char> data;
        if (!ReadWholeFile(fullPath.c_str(), static_cast<int>(ReadMode), data))
        {
            VQ_Error(Window, false, "Error encountered while reading '%s' to add to archive '%.*s'", fileToAdd.c_str(), FullPathLength(*archive),
                FullPathText(*archive));
            return false;
        }
        const int code = archive->UpdateFile(entryName.Native(), data.data(), data.size(), DeflateMethod, DeflateLevel);
        VQ_Error(Window, code == 0, "Error %d encountered while adding '%s' to archive '%.*s'", code, fileToAdd.c_str(), FullPathLength(*archive),
            FullPathText(*archive));
        return code == 0;
    }

    bool ArchiveComponent::AddFilesTask(const VQStd::string& archivePath, const VQStd::string& workingDirectory, const VQStd::string& listFilePath)
    {
        VQ::IO::NestedArchivePtr archive = m_archive ? m_archive->OpenArchive(archivePath, {}, OpenForWriting) : nullptr;
        if (!archive)
        {
            VQ_Error(Window, false, "Failed to open archive file '%s'", archivePath.c_str());
            return false;
        }
        bool success = true;
        const VQ::IO::Path working(workingDirectory, '/');
        const VQ::IO::Path listPath(listFilePath, '/');

        VQStd::vector<char> list;
        if (!ReadWholeFile(listPath.c_str(), static_cast<int>(ReadTextMode), list))
        {
            return success; // a missing, unreadable or empty list adds nothing
        }
        VQStd::vector<char> data;
        VQ::StringFunc::TokenizeVisitor(
            VQStd::string_view(list.data(), list.size()),
            [&](VQStd::string_view line)
            {
                // The line is used as written, for the file read and as the entry name.
                const VQ::IO::Path file = working / line;
                const int lineLength = static_cast<int>(line.size());
                if (!ReadWholeFile(file.c_str(), static_cast<int>(ReadMode), data))
                {
                    VQ_Error(Window, false, "Error encountered while reading '%.*s' to add to archive '%.*s'", lineLength, line.data(),
                        FullPathLength(*archive), FullPathText(*archive));
                    return;
                }
                const int code = archive->UpdateFile(line, data.data(), data.size(), DeflateMethod, DeflateLevel);
                VQ_Error(Window, code == 0, "Error %d encountered while adding '%.*s' to archive '%.*s'", code, lineLength, line.data(),
                    FullPathLength(*archive), FullPathText(*archive));
                success = success && code == 0;
            },
            "\n", false, false);
        return success;
    }
} // namespace VqToolsFramework
