#include <VqFramework/IO/LocalFileIO.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Utils/WholeFile.h>

#include <cerrno>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace VQ::IO
{
    namespace
    {
        constexpr OpenMode WritingModes = OpenMode::Write | OpenMode::Append | OpenMode::Update;

        SystemFile::SeekMode ToSystemSeekMode(SeekType type)
        {
            switch (type)
            {
            case SeekType::SeekFromCurrent:
                return SystemFile::SeekMode::SeekFromCurrent;
            case SeekType::SeekFromEnd:
                return SystemFile::SeekMode::SeekFromEnd;
            default:
                return SystemFile::SeekMode::SeekFromStart;
            }
        }

        //! An empty path resolves as a relative one, to the working folder or the asset cache itself: taking it
        //! for that folder would let a path that was never filled in destroy or move the whole of it.
        bool NamesNothing(const char* path)
        {
            return path == nullptr || *path == '\0';
        }

        bool IsLink(const char* path)
        {
            struct stat link;
            return lstat(path, &link) == 0 && S_ISLNK(link.st_mode);
        }
    } // namespace

    bool IsSameFile(const char* firstPath, const char* secondPath)
    {
        struct stat first;
        struct stat second;
        return firstPath && secondPath && stat(firstPath, &first) == 0 && stat(secondPath, &second) == 0 && first.st_dev == second.st_dev &&
            first.st_ino == second.st_ino;
    }

    LocalFileIO::LocalFileIO()
    {
        m_allocatedFileHandles.max_load_factor(4.0f);
    }

    LocalFileIO::~LocalFileIO()
    {
        std::lock_guard<std::recursive_mutex> lock(m_openFileGuard);
        while (!m_allocatedFileHandles.empty())
        {
            Close(m_allocatedFileHandles.begin()->first);
        }
    }

    HandleType LocalFileIO::GetNextHandle()
    {
        return m_nextHandle.fetch_add(1);
    }

    SystemFile* LocalFileIO::GetFilePointerFromHandle(HandleType fileHandle) const
    {
        std::lock_guard<std::recursive_mutex> lock(m_openFileGuard);
        auto found = m_allocatedFileHandles.find(fileHandle);
        return found == m_allocatedFileHandles.end() ? nullptr : const_cast<SystemFile*>(&found->second);
    }

    Result LocalFileIO::Open(const char* filePath, OpenMode mode, HandleType& fileHandle)
    {
        char resolvedPath[MaxPathLength];
        ResolvePath(filePath, resolvedPath, MaxPathLength);
        UpdateOpenModeForReading(mode);
        const int systemMode = TranslateOpenModeToSystemFileMode(resolvedPath, mode);
        if (AnyFlag(mode, WritingModes))
        {
            CheckInvalidWrite(resolvedPath);
        }

        std::lock_guard<std::recursive_mutex> lock(m_openFileGuard);
        const HandleType handle = GetNextHandle();
        auto [entry, inserted] = m_allocatedFileHandles.try_emplace(handle);
        if (inserted)
        {
            // A pipe opens for reading only once something writes to it and for writing only once something reads
            // it: opened for a path that came from outside, it would hold the caller for good. A socket is no file.
            // The open itself refuses them, so the path may change under it at any time.
            if (entry->second.Open(resolvedPath, systemMode, SystemFile::OpenRefusingPipes))
            {
                fileHandle = handle;
                return ResultCode::Success;
            }
            m_allocatedFileHandles.erase(entry);
        }
        fileHandle = InvalidHandle;
        return ResultCode::Error;
    }

    Result LocalFileIO::Close(HandleType fileHandle)
    {
        SystemFile* file = GetFilePointerFromHandle(fileHandle);
        if (!file)
        {
            return ResultCode::Error_HandleInvalid;
        }
        file->Close();
        std::lock_guard<std::recursive_mutex> lock(m_openFileGuard);
        m_allocatedFileHandles.erase(fileHandle);
        return ResultCode::Success;
    }

    Result LocalFileIO::Tell(HandleType fileHandle, u64& offset)
    {
        SystemFile* file = GetFilePointerFromHandle(fileHandle);
        if (!file)
        {
            return ResultCode::Error_HandleInvalid;
        }
        const u64 position = file->Tell();
        if (position == static_cast<u64>(-1))
        {
            return ResultCode::Error;
        }
        offset = position;
        return ResultCode::Success;
    }

    Result LocalFileIO::Seek(HandleType fileHandle, s64 offset, SeekType type)
    {
        SystemFile* file = GetFilePointerFromHandle(fileHandle);
        if (!file)
        {
            return ResultCode::Error_HandleInvalid;
        }
        // A seek before the start leaves the position where it was: going on as if it had moved
        // would read or write somewhere else.
        return file->Seek(offset, ToSystemSeekMode(type)) ? ResultCode::Success : ResultCode::Error;
    }

    Result LocalFileIO::Read(HandleType fileHandle, void* buffer, u64 size, bool failOnFewerThanSizeBytesRead, u64* bytesRead)
    {
        SystemFile* file = GetFilePointerFromHandle(fileHandle);
        if (!file)
        {
            return ResultCode::Error_HandleInvalid;
        }
        const u64 readSize = file->Read(size, buffer);
        if (bytesRead)
        {
            *bytesRead = readSize;
        }
        if (readSize != size)
        {
            if (failOnFewerThanSizeBytesRead)
            {
                return ResultCode::Error;
            }
            // Short is whole only at (or past) the end; before it the read failed, and what was asked is not there.
            if (file->Tell() < file->Length())
            {
                VQ_Assert(false, "End of file unexpectedly reached before all data was read");
                return ResultCode::Error;
            }
        }
        return ResultCode::Success;
    }

    Result LocalFileIO::Write(HandleType fileHandle, const void* buffer, u64 size, u64* bytesWritten)
    {
        SystemFile* file = GetFilePointerFromHandle(fileHandle);
        if (!file)
        {
            return ResultCode::Error_HandleInvalid;
        }
        const u64 writeSize = file->Write(buffer, size);
        if (bytesWritten)
        {
            *bytesWritten = writeSize;
        }
        return writeSize == size ? ResultCode::Success : ResultCode::Error;
    }

    Result LocalFileIO::Flush(HandleType fileHandle)
    {
        SystemFile* file = GetFilePointerFromHandle(fileHandle);
        if (!file)
        {
            return ResultCode::Error_HandleInvalid;
        }
        file->Flush();
        return ResultCode::Success;
    }

    bool LocalFileIO::Eof(HandleType fileHandle)
    {
        SystemFile* file = GetFilePointerFromHandle(fileHandle);
        return file && file->Eof();
    }

    u64 LocalFileIO::ModificationTime(HandleType fileHandle)
    {
        SystemFile* file = GetFilePointerFromHandle(fileHandle);
        return file ? file->ModificationTime() : 0;
    }

    Result LocalFileIO::Size(HandleType fileHandle, u64& size)
    {
        SystemFile* file = GetFilePointerFromHandle(fileHandle);
        if (!file)
        {
            return ResultCode::Error_HandleInvalid;
        }
        size = file->Length();
        return ResultCode::Success;
    }

    bool LocalFileIO::GetFilename(HandleType fileHandle, char* filename, u64 filenameSize) const
    {
        std::lock_guard<std::recursive_mutex> lock(m_openFileGuard);
        SystemFile* file = GetFilePointerFromHandle(fileHandle);
        if (!file || !filename)
        {
            return false;
        }
        // Like strncpy: no terminator when the name fills the buffer.
        const char* name = file->Name();
        u64 index = 0;
        for (; index < filenameSize && name[index] != '\0'; ++index)
        {
            filename[index] = name[index];
        }
        if (index < filenameSize)
        {
            filename[index] = '\0';
        }
        return true;
    }

    u64 LocalFileIO::ModificationTime(const char* filePath)
    {
        char resolvedPath[MaxPathLength];
        ResolvePath(filePath, resolvedPath, MaxPathLength);
        return SystemFile::ModificationTime(resolvedPath);
    }

    Result LocalFileIO::Size(const char* filePath, u64& size)
    {
        char resolvedPath[MaxPathLength];
        ResolvePath(filePath, resolvedPath, MaxPathLength);
        size = SystemFile::Length(resolvedPath);
        if (size != 0)
        {
            return ResultCode::Success;
        }
        return SystemFile::Exists(resolvedPath) ? ResultCode::Success : ResultCode::Error;
    }

    bool LocalFileIO::Exists(const char* filePath)
    {
        char resolvedPath[MaxPathLength];
        ResolvePath(filePath, resolvedPath, MaxPathLength);
        return SystemFile::Exists(resolvedPath);
    }

    bool LocalFileIO::IsDirectory(const char* filePath)
    {
        char resolvedPath[MaxPathLength];
        ResolvePath(filePath, resolvedPath, MaxPathLength);
        return SystemFile::IsDirectory(resolvedPath);
    }

    bool LocalFileIO::IsReadOnly(const char* filePath)
    {
        char resolvedPath[MaxPathLength];
        ResolvePath(filePath, resolvedPath, MaxPathLength);
        return !SystemFile::IsWritable(resolvedPath);
    }

    Result LocalFileIO::Remove(const char* filePath)
    {
        char resolvedPath[MaxPathLength];
        ResolvePath(filePath, resolvedPath, MaxPathLength);
        CheckInvalidWrite(resolvedPath);
        if (SystemFile::IsDirectory(resolvedPath))
        {
            return ResultCode::Error;
        }
        return SystemFile::Delete(resolvedPath) ? ResultCode::Success : ResultCode::Error;
    }

    Result LocalFileIO::Rename(const char* originalFilePath, const char* newFilePath)
    {
        // Neither side may be "": as a destination it would be the working folder or the asset cache itself,
        // which an emptied one lets the source replace.
        if (NamesNothing(originalFilePath) || NamesNothing(newFilePath))
        {
            return ResultCode::Error;
        }
        char resolvedOldPath[MaxPathLength];
        char resolvedNewPath[MaxPathLength];
        ResolvePath(originalFilePath, resolvedOldPath, MaxPathLength);
        ResolvePath(newFilePath, resolvedNewPath, MaxPathLength);
        CheckInvalidWrite(resolvedNewPath);
        return SystemFile::Rename(resolvedOldPath, resolvedNewPath, false) ? ResultCode::Success : ResultCode::Error;
    }

    Result LocalFileIO::Copy(const char* sourceFilePath, const char* destinationFilePath)
    {
        FixedMaxPath source;
        FixedMaxPath destination;
        ResolvePath(source, sourceFilePath);
        ResolvePath(destination, destinationFilePath);

        // Only a regular file is copied: a pipe opens only once something writes to it, and its copy would end
        // whenever the writer does, put in the destination's place however little it got.
        struct stat sourceStatus;
        if (::stat(source.c_str(), &sourceStatus) != 0 || !S_ISREG(sourceStatus.st_mode))
        {
            return ResultCode::Error;
        }
        std::ifstream sourceStream(source.c_str(), std::ios::in | std::ios::binary);
        if (!sourceStream.is_open())
        {
            return ResultCode::Error;
        }
        // Opening the destination empties it: were it the source itself, under whatever name, its data would be gone.
        if (IsSameFile(source.c_str(), destination.c_str()))
        {
            VQ_Error("FileIO", false, "Cannot copy %s onto %s: they are the same file", source.c_str(), destination.c_str());
            return ResultCode::Error;
        }
        // Copied beside the destination and put in its place once whole: a copy cut short (a full disk, a size
        // limit, a failed read of the source) then leaves the file that was there, where emptying it first would lose it.
        Utils::FileReplacement replacement(nullptr, destination.c_str());
        if (replacement.Refused())
        {
            return ResultCode::Error;
        }
        std::ofstream destinationStream(replacement.WritePath(), std::ios::out | std::ios::binary | std::ios::trunc);
        if (!destinationStream.is_open())
        {
            return ResultCode::Error;
        }
        // Inserting an empty buffer counts as a failure of the stream, so an empty source is left out.
        if (sourceStream.peek() != std::ifstream::traits_type::eof())
        {
            destinationStream << sourceStream.rdbuf();
        }
        // A write that failed (a full disk) shows only here, once the last bytes have gone out.
        destinationStream.close();
        return destinationStream.fail() || sourceStream.bad() || !replacement.Commit() ? ResultCode::Error : ResultCode::Success;
    }

    Result LocalFileIO::CreatePath(const char* filePath)
    {
        FixedMaxPath resolved;
        ResolvePath(resolved, filePath);
        if (SystemFile::Exists(resolved.c_str()) && !SystemFile::IsDirectory(resolved.c_str()))
        {
            return ResultCode::Error;
        }
        FixedMaxPath current(resolved.RootPath());
        for (const PathView& part : resolved.RelativePath())
        {
            current /= part;
            mkdir(current.c_str(), 0775);
            if (!SystemFile::IsDirectory(current.c_str()))
            {
                return ResultCode::Error;
            }
        }
        return SystemFile::IsDirectory(resolved.c_str()) ? ResultCode::Success : ResultCode::Error;
    }

    namespace
    {
        //! What destroying one path comes to before its folder is walked: done with a result, or a folder to empty.
        struct DestroyStart
        {
            bool m_done = true;
            Result m_result = ResultCode::Error;
        };
    } // namespace

    Result LocalFileIO::DestroyPath(const char* filePath)
    {
        if (NamesNothing(filePath))
        {
            return ResultCode::Error;
        }
        // Each path, the one asked for and every folder met in its tree, is resolved and looked at in the same way.
        const auto start = [this](const char* path, VQStd::string& folder) -> DestroyStart
        {
            char resolvedPath[MaxPathLength];
            ResolvePath(path, resolvedPath, MaxPathLength);
            // A path too long to resolve leaves nothing to look at: taking that for a folder that is not there would
            // report a tree that was never touched as gone.
            if (resolvedPath[0] == '\0')
            {
                return { true, ResultCode::Error };
            }
            // A link goes, not what it points at: the tree of a link to a folder lies outside the one destroyed.
            if (IsLink(resolvedPath))
            {
                return { true, ::unlink(resolvedPath) == 0 ? ResultCode::Success : ResultCode::Error };
            }
            if (!SystemFile::Exists(resolvedPath))
            {
                return { true, ResultCode::Success };
            }
            if (!SystemFile::IsDirectory(resolvedPath))
            {
                return { true, ResultCode::Error };
            }
            folder = resolvedPath;
            return { false, ResultCode::Success };
        };

        // The tree is walked with a list of the folders being emptied rather than by recursion: a tree as deep as a
        // path can name would take more stack than an engine thread has.
        struct Folder
        {
            VQStd::string m_path;
            VQStd::vector<VQStd::string> m_children;
            std::size_t m_next = 0;
        };
        VQStd::vector<Folder> folders;
        const auto enter = [this, &folders](VQStd::string path)
        {
            Folder folder{ std::move(path), {}, 0 };
            FindFiles(folder.m_path.c_str(), "*",
                [&folder](const char* childPath)
                {
                    folder.m_children.emplace_back(childPath);
                    return true;
                });
            folders.push_back(std::move(folder));
        };

        VQStd::string root;
        const DestroyStart first = start(filePath, root);
        if (first.m_done)
        {
            return first.m_result;
        }
        enter(std::move(root));
        while (!folders.empty())
        {
            Folder& current = folders.back();
            if (current.m_next == current.m_children.size())
            {
                const bool deleted = SystemFile::DeleteDir(current.m_path.c_str());
                folders.pop_back();
                if (!deleted)
                {
                    return ResultCode::Error;
                }
                continue;
            }
            const VQStd::string child = current.m_children[current.m_next++];
            if (!SystemFile::IsDirectory(child.c_str()) && !IsLink(child.c_str()))
            {
                if (!Remove(child.c_str()))
                {
                    return ResultCode::Error;
                }
                continue;
            }
            VQStd::string folder;
            const DestroyStart step = start(child.c_str(), folder);
            if (!step.m_done)
            {
                enter(std::move(folder));
            }
            else if (!step.m_result)
            {
                return ResultCode::Error;
            }
        }
        return ResultCode::Success;
    }

    Result LocalFileIO::FindFiles(const char* filePath, const char* filter, FindFilesCallbackType callback)
    {
        FixedMaxPath resolved;
        ResolvePath(resolved, filePath);
        // The general lexical form is made of at most 64 parts, and a folder deeper than that would not be listed
        // at all, though it is there (CreatePath makes it): a path the resolution left without "." or ".." is that
        // form already, and any other is brought to it part by part.
        const FixedMaxPath folder = HasNoDotParts(resolved.Native()) ? resolved : LexicalParts(resolved.Native()).Joined();

        DIR* directory = opendir(folder.c_str());
        if (!directory)
        {
            return ResultCode::Error;
        }
        const VQStd::string_view filterView = filter ? VQStd::string_view(filter) : VQStd::string_view{};
        // Only the listing's own errno counts: the callback may fail system calls of its own.
        int listingError = 0;
        for (;;)
        {
            errno = 0;
            dirent* entry = readdir(directory);
            if (!entry)
            {
                listingError = errno != 0 ? errno : listingError;
                break;
            }
            const VQStd::string_view name(entry->d_name);
            if (name == "." || name == "..")
            {
                continue;
            }
            if (NameMatchesFilter(name, filterView))
            {
                // The join of an entry too long for a path would name the folder itself, which a walk such as
                // DestroyPath would then enter again and again: such an entry is not reported, and the listing fails.
                const VQStd::string_view folderText = folder.Native();
                const bool needsSeparator = !folderText.empty() && folderText.back() != '/';
                if (folderText.size() + (needsSeparator ? 1 : 0) + name.size() > MaxPathLength)
                {
                    listingError = ENAMETOOLONG;
                    continue;
                }
                const FixedMaxPath foundPath = folder / name;
                if (!callback(foundPath.c_str()))
                {
                    break;
                }
            }
        }
        closedir(directory);
        return listingError == 0 ? ResultCode::Success : ResultCode::Error;
    }
} // namespace VQ::IO
