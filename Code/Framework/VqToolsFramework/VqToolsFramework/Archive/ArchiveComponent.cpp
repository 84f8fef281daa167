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

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* Window = "ArchiveComponent";

        //! The shared state of the component whose operation runs on this thread. A deactivation made from there (a
        //! listener to the operation's own report) cannot wait for that operation to end.
        thread_local const void* t_operationOf = nullptr;

        // How OpenArchive is asked for the archive.
        constexpr VQ::u32 OpenForWriting = 0;
        constexpr VQ::u32 OpenReadOnly = VQ::IO::INestedArchive::ReadOnly;
        //! A new archive: the caller has checked that no file is there.
        constexpr VQ::u32 OpenNewForWriting = 0x10;

        // Every entry is deflated at level 8 with zlib.
        constexpr VQ::u32 DeflateMethod = 8;
        constexpr int DeflateLevel = 8;

        //! The bytes of a whole file, or none.
        struct FileBytes
        {
            std::unique_ptr<char[]> m_data;
            std::size_t m_size = 0;

            const char* data() const { return m_data.get(); }
            std::size_t size() const { return m_size; }
        };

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
        //! Without the file IO (deactivated part way) nothing is written.
        bool WriteEntry(VQ::IO::FileIOBase* fileIO, const VQStd::string& destination, VQStd::string_view entry, const VQStd::vector<char>& bytes)
        {
            if (!fileIO)
            {
                return false;
            }
            VQ::IO::FixedMaxPath folder;
            if (!fileIO->ResolvePath(folder, VQ::IO::PathView(destination, '/')))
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

    struct ArchiveComponent::Operations
    {
        //! Set while the component is active. An operation reads them as it goes: deactivated from inside it, it
        //! goes on without them and fails what is left of it.
        std::atomic<VQ::IO::FileIOBase*> m_fileIO{ nullptr };
        std::atomic<VQ::IO::IArchive*> m_archive{ nullptr };

        std::mutex m_mutex;
        std::condition_variable m_changed;
        int m_running = 0;
        //! Running operations whose own thread waits inside a deactivation: waiting for them would wait for good,
        //! as each of them waits for the others in turn.
        int m_waitingInside = 0;
        //! The listeners of two operations may deactivate the component at once: one of them takes the handler off
        //! the bus, never both together.
        std::atomic<bool> m_connected{ false };
        //! A thread is taking the handler off the bus (under the mutex). Any other deactivation, the destructor's
        //! among them, waits for it: the component must not go while that thread still works on its handler.
        bool m_disconnecting = false;

        //! The paths come from callers and list files: opened, a FIFO would hold this operation (and every
        //! deactivation, which waits for it) until another program opened its other end. Only regular files are
        //! read; a path that names nothing passes when the caller allows it (an archive about to be created).
        bool NamesRegularFile(const char* path, bool orNothing) const
        {
            VQ::IO::FileIOBase* fileIO = m_fileIO.load();
            VQ::IO::FixedMaxPath resolved;
            if (!fileIO || !fileIO->ResolvePath(resolved, VQ::IO::PathView(path)))
            {
                return false;
            }
            std::error_code error;
            const std::filesystem::file_status status = std::filesystem::status(resolved.c_str(), error);
            return std::filesystem::is_regular_file(status) || (orNothing && status.type() == std::filesystem::file_type::not_found);
        }
        VQ::IO::NestedArchivePtr Open(const VQStd::string& archivePath, VQ::u32 mode)
        {
            VQ::IO::IArchive* archive = m_archive.load();
            const bool created = mode != OpenReadOnly;
            return archive && NamesRegularFile(archivePath.c_str(), created) ? archive->OpenArchive(archivePath, {}, mode) : nullptr;
        }
        //! The whole file into the buffer; a file of zero bytes counts as unreadable.
        bool ReadWholeFile(const char* path, VQ::IO::OpenMode openMode, FileBytes& buffer);

        bool CreateArchiveTask(const VQStd::string& archivePath, const VQStd::string& dirToArchive);
        bool ExtractArchiveTask(const VQStd::string& archivePath, const VQStd::string& destinationPath);
        bool ExtractFileTask(const VQStd::string& archivePath, const VQStd::string& fileInArchive, const VQStd::string& destinationPath);
        bool AddFileTask(const VQStd::string& archivePath, const VQStd::string& workingDirectory, const VQStd::string& fileToAdd);
        bool AddFilesTask(const VQStd::string& archivePath, const VQStd::string& workingDirectory, const VQStd::string& listFilePath);
    };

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

    ArchiveComponent::ArchiveComponent()
        : m_operations(std::make_shared<Operations>())
    {
    }

    ArchiveComponent::~ArchiveComponent()
    {
        // Destroyed from inside one of its own operations, it waits for the others only; that one finishes against
        // the shared state it holds.
        Deactivate();
    }

    void ArchiveComponent::Activate()
    {
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetDirectInstance();
        VQ_Error(Window, fileIO, "Failed to create a LocalFileIO instance!");
        VQ::IO::IArchive* archive = VQ::Interface<VQ::IO::IArchive>::Get();
        VQ_Error(Window, archive, "Failed to get IArchive interface!");
        m_operations->m_fileIO = fileIO;
        m_operations->m_archive = archive;
        ArchiveCommandsBus::Handler::BusConnect();
        m_operations->m_connected = true;
    }

    void ArchiveComponent::Deactivate()
    {
        // Held here: another operation's listener may destroy the component while this one waits.
        const std::shared_ptr<Operations> operations = m_operations;
        bool disconnect = false;
        {
            const std::lock_guard<std::mutex> lock(operations->m_mutex);
            disconnect = operations->m_connected.exchange(false);
            operations->m_disconnecting = operations->m_disconnecting || disconnect;
        }
        if (disconnect)
        {
            ArchiveCommandsBus::Handler::BusDisconnect();
            const std::lock_guard<std::mutex> lock(operations->m_mutex);
            operations->m_disconnecting = false;
            operations->m_changed.notify_all();
        }
        else if (!ArchiveCommandsBus::IsInDispatchThisThread())
        {
            // Inside a request on this thread the other one waits for that request to end: waiting for it here would
            // wait for good, so such a deactivation goes on as before.
            std::unique_lock<std::mutex> lock(operations->m_mutex);
            operations->m_changed.wait(lock, [&] { return !operations->m_disconnecting; });
        }
        {
            // No new task starts once the bus is disconnected; those running end with the services they began with.
            std::unique_lock<std::mutex> lock(operations->m_mutex);
            if (t_operationOf == operations.get())
            {
                // Deactivated from inside one of its own operations, it waits for the others but not for those
                // waiting the same way; this one goes on without the services and fails what is left of it.
                ++operations->m_waitingInside;
                operations->m_changed.notify_all();
                operations->m_changed.wait(lock, [&] { return operations->m_running == operations->m_waitingInside; });
                --operations->m_waitingInside;
            }
            else
            {
                operations->m_changed.wait(lock, [&] { return operations->m_running == 0; });
            }
        }
        operations->m_fileIO = nullptr;
        operations->m_archive = nullptr;
    }

    template<class Task>
    std::future<bool> ArchiveComponent::Launch(Task task)
    {
        const std::shared_ptr<Operations> operations = m_operations;
        {
            std::lock_guard<std::mutex> lock(operations->m_mutex);
            ++operations->m_running;
        }
        const auto finished = [operations]
        {
            std::lock_guard<std::mutex> lock(operations->m_mutex);
            --operations->m_running;
            // Every end counts: a deactivation from inside an operation waits for the count to fall to those waiting.
            operations->m_changed.notify_all();
        };
        try
        {
            // The operation holds the shared state, never the component, which a listener to its report may destroy.
            return std::async(std::launch::async,
                [operations, task = std::move(task), finished]
                {
                    t_operationOf = operations.get();
                    // Counted off however the task ends, an exception included.
                    struct Finish
                    {
                        const decltype(finished)& m_finished;
                        ~Finish()
                        {
                            t_operationOf = nullptr;
                            m_finished();
                        }
                    } const finish{ finished };
                    return task(*operations);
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
        VQ::IO::FileIOBase* fileIO = m_operations->m_fileIO.load();
        if (!fileIO || !m_operations->m_archive.load())
        {
            return false;
        }
        if (fileIO->Exists(archivePath.c_str()))
        {
            VQ_Error(Window, false, "Archive file '%s' already exists, cannot create a new archive there!", archivePath.c_str());
            return false;
        }
        if (!fileIO->IsDirectory(dirToArchive.c_str()))
        {
            VQ_Error(Window, false, "Directory '%s' is not a directory or doesn't exist!", dirToArchive.c_str());
            return false;
        }
        return true;
    }

    bool ArchiveComponent::CheckParamsForExtract(const VQStd::string& archivePath, const VQStd::string& destinationPath)
    {
        VQ::IO::FileIOBase* fileIO = m_operations->m_fileIO.load();
        if (!fileIO || !m_operations->m_archive.load())
        {
            return false;
        }
        if (!fileIO->Exists(archivePath.c_str()))
        {
            VQ_Error(Window, false, "Archive '%s' does not exist!", archivePath.c_str());
            return false;
        }
        if (fileIO->Exists(destinationPath.c_str()))
        {
            return true;
        }
        if (fileIO->CreatePath(destinationPath.c_str()))
        {
            return true;
        }
        VQ_Error(Window, false, "Failed to create destination directory '%s'", destinationPath.c_str());
        return false;
    }

    bool ArchiveComponent::CheckParamsForAdd(const VQStd::string& workingDirectory, const VQStd::string& fileToAdd)
    {
        VQ::IO::FileIOBase* fileIO = m_operations->m_fileIO.load();
        if (!fileIO || !m_operations->m_archive.load())
        {
            return false;
        }
        if (!fileIO->IsDirectory(workingDirectory.c_str()))
        {
            VQ_Error(Window, false, "Working directory '%s' is not a directory or doesn't exist!", workingDirectory.c_str());
            return false;
        }
        if (fileToAdd.empty())
        {
            return true;
        }
        const VQ::IO::Path joined = VQ::IO::Path(workingDirectory, '/') / VQStd::string_view(fileToAdd);
        if (fileIO->Exists(joined.c_str()) && !fileIO->IsDirectory(joined.c_str()))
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
        return Launch([archivePath, dirToArchive](Operations& operations) { return operations.CreateArchiveTask(archivePath, dirToArchive); });
    }

    std::future<bool> ArchiveComponent::ExtractArchive(const VQStd::string& archivePath, const VQStd::string& destinationPath)
    {
        if (!CheckParamsForExtract(archivePath, destinationPath))
        {
            return Refused();
        }
        return Launch([archivePath, destinationPath](Operations& operations) { return operations.ExtractArchiveTask(archivePath, destinationPath); });
    }

    std::future<bool> ArchiveComponent::ExtractFile(
        const VQStd::string& archivePath, const VQStd::string& fileInArchive, const VQStd::string& destinationPath)
    {
        if (!CheckParamsForExtract(archivePath, destinationPath))
        {
            return Refused();
        }
        return Launch([archivePath, fileInArchive, destinationPath](Operations& operations) { return operations.ExtractFileTask(archivePath, fileInArchive, destinationPath); });
    }

    std::future<bool> ArchiveComponent::AddFileToArchive(
        const VQStd::string& archivePath, const VQStd::string& workingDirectory, const VQStd::string& fileToAdd)
    {
        if (!CheckParamsForAdd(workingDirectory, fileToAdd))
        {
            return Refused();
        }
        return Launch([archivePath, workingDirectory, fileToAdd](Operations& operations) { return operations.AddFileTask(archivePath, workingDirectory, fileToAdd); });
    }

    std::future<bool> ArchiveComponent::AddFilesToArchive(
        const VQStd::string& archivePath, const VQStd::string& workingDirectory, const VQStd::string& listFilePath)
    {
        if (!CheckParamsForAdd(workingDirectory, listFilePath))
        {
            return Refused();
        }
        return Launch([archivePath, workingDirectory, listFilePath](Operations& operations) { return operations.AddFilesTask(archivePath, workingDirectory, listFilePath); });
    }

    bool ArchiveComponent::ListFilesInArchive(const VQStd::string& archivePath, VQStd::vector<VQStd::string>& fileEntries)
    {
        VQ::IO::FileIOBase* fileIO = m_operations->m_fileIO.load();
        if (!fileIO || !m_operations->m_archive.load())
        {
            return false;
        }
        if (!fileIO->Exists(archivePath.c_str()))
        {
            VQ_Error(Window, false, "Archive '%s' does not exist!", archivePath.c_str());
            return false;
        }
        VQ::IO::NestedArchivePtr archive = m_operations->Open(archivePath, OpenReadOnly);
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

    bool ArchiveComponent::Operations::ReadWholeFile(const char* path, VQ::IO::OpenMode openMode, FileBytes& buffer)
    {
        buffer = FileBytes{};
        VQ::IO::FileIOBase* fileIO = m_fileIO.load();
        if (!fileIO || !NamesRegularFile(path, false))
        {
            return false;
        }
        VQ::IO::HandleType handle = VQ::IO::InvalidHandle;
        if (!fileIO->Open(path, openMode, handle))
        {
            return false;
        }
        VQ::u64 size = 0;
        bool succeeded = fileIO->Size(handle, size) && size != 0;
        if (succeeded)
        {
            // The size is the file IO's answer, the asset processor's when it serves the files: a buffer it claims
            // that cannot be had is a file that cannot be read, where the container would end the program.
            std::unique_ptr<char[]> bytes(size <= std::numeric_limits<std::size_t>::max()
                    ? new (std::nothrow) char[static_cast<std::size_t>(size)]
                    : nullptr);
            VQ::u64 bytesRead = 0;
            if (!bytes)
            {
                VQ_Error(Window, false, "File %s failed read - %llu bytes cannot be held", path, static_cast<unsigned long long>(size));
                succeeded = false;
            }
            else if (fileIO->Read(handle, bytes.get(), size, true, &bytesRead) && bytesRead == size)
            {
                buffer.m_data = std::move(bytes);
                buffer.m_size = static_cast<std::size_t>(size);
            }
            else
            {
                succeeded = false;
            }
        }
        fileIO->Close(handle);
        return succeeded;
    }

    bool ArchiveComponent::Operations::CreateArchiveTask(const VQStd::string& archivePath, const VQStd::string& dirToArchive)
    {
        VQ::IO::NestedArchivePtr archive = Open(archivePath, OpenNewForWriting);
        if (!archive)
        {
            VQ_Error(Window, false, "Failed to create archive file '%s'", archivePath.c_str());
            return false;
        }

        const VQStd::list<VQStd::string> files = VqFramework::FileFunc::FindFilesInPath(dirToArchive, "*", true);
        const VQ::IO::FixedMaxPath directory(VQ::IO::PathView(dirToArchive, '/'));
        bool result = true;
        FileBytes data;
        for (const VQStd::string& file : files)
        {
            const VQ::IO::FixedMaxPath relative = VQ::IO::FixedMaxPath(VQ::IO::PathView(file, '/')).LexicallyRelative(directory);
            const VQ::IO::FixedMaxPath readPath = directory / relative;
            bool added = false;
            if (ReadWholeFile(readPath.c_str(), ReadMode, data))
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

    bool ArchiveComponent::Operations::ExtractArchiveTask(const VQStd::string& archivePath, const VQStd::string& destinationPath)
    {
        VQ::IO::NestedArchivePtr archive = Open(archivePath, OpenReadOnly);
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
            if (WriteEntry(m_fileIO.load(), destinationPath, entry.Native(), buffer))
            {
                ++written;
            }
        }
        return written == entries.size();
    }

    bool ArchiveComponent::Operations::ExtractFileTask(const VQStd::string& archivePath, const VQStd::string& fileInArchive, const VQStd::string& destinationPath)
    {
        VQ::IO::NestedArchivePtr archive = Open(archivePath, OpenReadOnly);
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
        return WriteEntry(m_fileIO.load(), destinationPath, fileInArchive, buffer);
    }

    bool ArchiveComponent::Operations::AddFileTask(const VQStd::string& archivePath, const VQStd::string& workingDirectory, const VQStd::string& fileToAdd)
    {
        VQ::IO::NestedArchivePtr archive = Open(archivePath, OpenForWriting);
        if (!archive)
        {
            VQ_Error(Window, false, "Failed to open archive file '%s'", archivePath.c_str());
            return false;
        }
        const VQ::IO::Path working(workingDirectory, '/');
        const VQ::IO::Path fullPath = working / VQStd::string_view(fileToAdd);
        const VQ::IO::Path entryName = fullPath.LexicallyRelative(working);

        FileBytes data;
        if (!ReadWholeFile(fullPath.c_str(), ReadMode, data))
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

    bool ArchiveComponent::Operations::AddFilesTask(const VQStd::string& archivePath, const VQStd::string& workingDirectory, const VQStd::string& listFilePath)
    {
        VQ::IO::NestedArchivePtr archive = Open(archivePath, OpenForWriting);
        if (!archive)
        {
            VQ_Error(Window, false, "Failed to open archive file '%s'", archivePath.c_str());
            return false;
        }
        bool success = true;
        const VQ::IO::Path working(workingDirectory, '/');
        const VQ::IO::Path listPath(listFilePath, '/');

        FileBytes list;
        if (!ReadWholeFile(listPath.c_str(), ReadTextMode, list))
        {
            return success; // a missing, unreadable or empty list adds nothing
        }
        FileBytes data;
        VQ::StringFunc::TokenizeVisitor(
            VQStd::string_view(list.data(), list.size()),
            [&](VQStd::string_view line)
            {
                // The line is used as written, for the file read and as the entry name.
                const VQ::IO::Path file = working / line;
                const int lineLength = static_cast<int>(line.size());
                if (!ReadWholeFile(file.c_str(), ReadMode, data))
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
