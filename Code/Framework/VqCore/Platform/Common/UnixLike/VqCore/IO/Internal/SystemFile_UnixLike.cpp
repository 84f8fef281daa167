#include <VqCore/IO/SystemFile.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/Path/Path.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace VQ::IO
{
    namespace
    {
        //! The most one read or write is handed, under the 2 GiB - 4 KiB a system call moves.
        constexpr u64 MaxTransferPiece = u64(1) << 30;

        //! Moves byteSize bytes with as many calls of move (offset, piece size) as it takes, a larger request going
        //! in pieces. A piece that comes back short ends it, as a single call would have ended: at the end of the
        //! file, or with what a pipe had. The bytes moved.
        template<class Move>
        u64 InPieces(u64 byteSize, Move&& move)
        {
            u64 done = 0;
            while (done < byteSize)
            {
                const std::size_t piece = static_cast<std::size_t>(std::min(byteSize - done, MaxTransferPiece));
                const ssize_t count = move(done, piece);
                if (count <= 0)
                {
                    break;
                }
                done += static_cast<u64>(count);
                if (static_cast<std::size_t>(count) < piece)
                {
                    break;
                }
            }
            return done;
        }

        constexpr mode_t CreatedFilePermissions = 0744;
        constexpr mode_t CreatedDirectoryPermissions = 0775;

        // '*' matches any run (also none), '?' any one character, the rest
        // compare without case. An empty pattern matches only an empty name.
        bool WildcardMatch(const char* pattern, const char* name)
        {
            return NameMatchesFilter(name, pattern);
        }

        //! Whether a listed entry is a folder. A link names only itself in the listing, and some file systems (network
        //! and FUSE ones, older XFS) give no type at all: those are asked of the file system, so that a link to a
        //! folder is a folder and a folder there is not taken for a file. A link that leads nowhere is no folder.
        bool IsFolderEntry(DIR* dir, const dirent& entry)
        {
            if (entry.d_type == DT_DIR)
            {
                return true;
            }
            if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK)
            {
                return false;
            }
            struct stat info;
            return fstatat(dirfd(dir), entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        }

        bool IsExistingDirectory(const char* path)
        {
            struct stat info;
            return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
        }

        bool CreateDirRecursive(char* path, std::size_t length)
        {
            if (mkdir(path, CreatedDirectoryPermissions) == 0)
            {
                return true;
            }
            const int error = errno;
            if (error == ENOENT || error == ENOTDIR)
            {
                std::size_t separator = length;
                while (separator > 1 && path[separator - 1] != '/' && path[separator - 1] != '\\')
                {
                    --separator;
                }
                if (separator <= 1)
                {
                    return false;
                }
                const std::size_t cut = separator - 1;
                const char saved = path[cut];
                path[cut] = '\0';
                const bool parentCreated = CreateDirRecursive(path, cut);
                path[cut] = saved;
                if (!parentCreated)
                {
                    return false;
                }
                // A trailing separator names the parent just created: that is success too.
                return mkdir(path, CreatedDirectoryPermissions) == 0 || (errno == EEXIST && IsExistingDirectory(path));
            }
            if (error == EEXIST)
            {
                return IsExistingDirectory(path);
            }
            return false;
        }
    } // namespace

    bool SystemFile::PlatformOpen(int mode, int platformFlags)
    {
        int flags = 0;
        if (mode & OpenReadWrite)
        {
            flags = O_RDWR;
        }
        else if (mode & OpenReadOnly)
        {
            flags = O_RDONLY;
        }
        else if (mode & (OpenWriteOnly | OpenAppend))
        {
            flags = O_WRONLY;
        }
        else
        {
            return false;
        }

        if (mode & OpenCreateNew)
        {
            flags |= O_CREAT | O_EXCL;
        }
        else if (mode & OpenCreate)
        {
            flags |= O_CREAT | O_TRUNC;
        }
        else if (mode & OpenTruncate)
        {
            flags |= O_TRUNC;
        }
        if ((mode & (OpenCreateNew | OpenCreate)) && (mode & OpenCreatePath))
        {
            CreatePath(m_fileName.c_str());
        }

        const bool refusingPipes = (platformFlags & OpenRefusingPipes) != 0;
        // Without waiting, a pipe opens for reading at once and fails for writing (no reader): either way the
        // open returns, and the descriptor says what it is.
        m_handle = open(m_fileName.c_str(), refusingPipes ? flags | O_NONBLOCK : flags, CreatedFilePermissions);
        if (m_handle == -1)
        {
            return false;
        }
        if (refusingPipes)
        {
            struct stat info;
            const int status = fcntl(m_handle, F_GETFL);
            if (fstat(m_handle, &info) != 0 || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || status == -1 ||
                fcntl(m_handle, F_SETFL, status & ~O_NONBLOCK) == -1)
            {
                close(m_handle);
                m_handle = -1;
                return false;
            }
        }
        if (mode & OpenAppend)
        {
            lseek(m_handle, 0, SEEK_END);
        }
        return true;
    }

    int SystemFile::PlatformClose()
    {
        int result = 0;
        if (m_handle != -1)
        {
            result = close(m_handle);
            m_handle = -1;
        }
        return result;
    }

    bool SystemFile::Seek(s64 offset, SeekMode mode)
    {
        return IsOpen() && lseek(m_handle, static_cast<off_t>(offset), static_cast<int>(mode)) >= 0;
    }

    u64 SystemFile::Tell() const
    {
        if (!IsOpen())
        {
            return 0;
        }
        const off_t position = lseek(m_handle, 0, SEEK_CUR);
        return position < 0 ? 0 : static_cast<u64>(position);
    }

    bool SystemFile::Eof() const
    {
        if (!IsOpen())
        {
            return false;
        }
        const off_t current = lseek(m_handle, 0, SEEK_CUR);
        if (current < 0)
        {
            return false;
        }
        const off_t end = lseek(m_handle, 0, SEEK_END);
        if (end < 0 || lseek(m_handle, current, SEEK_SET) < 0)
        {
            return false;
        }
        return current == end;
    }

    u64 SystemFile::Read(u64 byteSize, void* buffer)
    {
        if (!IsOpen())
        {
            return 0;
        }
        return InPieces(byteSize, [this, buffer](u64 done, std::size_t piece) { return read(m_handle, static_cast<char*>(buffer) + done, piece); });
    }

    u64 SystemFile::Write(const void* buffer, u64 byteSize)
    {
        if (!IsOpen())
        {
            return 0;
        }
        return InPieces(byteSize,
            [this, buffer](u64 done, std::size_t piece) { return write(m_handle, static_cast<const char*>(buffer) + done, piece); });
    }

    void SystemFile::Flush()
    {
        if (IsOpen())
        {
            fsync(m_handle);
        }
    }

    u64 SystemFile::Length() const
    {
        struct stat info;
        if (!IsOpen() || fstat(m_handle, &info) != 0)
        {
            return 0;
        }
        return static_cast<u64>(info.st_size);
    }

    u64 SystemFile::ModificationTime() const
    {
        struct stat info;
        if (!IsOpen() || fstat(m_handle, &info) != 0)
        {
            return 0;
        }
        return static_cast<u64>(info.st_mtime);
    }

    SystemFile SystemFile::StandardStream(int descriptor, const char* name)
    {
        SystemFile file;
        file.m_handle = descriptor;
        file.m_fileName = name;
        // The standard streams belong to the process, not to this object.
        file.m_closeOnDestruction = false;
        return file;
    }

    SystemFile SystemFile::GetStdin()
    {
        return StandardStream(STDIN_FILENO, "/dev/stdin");
    }

    SystemFile SystemFile::GetStdout()
    {
        return StandardStream(STDOUT_FILENO, "/dev/stdout");
    }

    SystemFile SystemFile::GetStderr()
    {
        return StandardStream(STDERR_FILENO, "/dev/stderr");
    }

    const char* SystemFile::GetNullFilename()
    {
        return "/dev/null";
    }

    bool SystemFile::Exists(const char* path)
    {
        return path && access(path, F_OK) == 0;
    }

    bool SystemFile::IsDirectory(const char* path)
    {
        struct stat info;
        return path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
    }

    u64 SystemFile::ModificationTime(const char* path)
    {
        struct stat info;
        if (!path || stat(path, &info) != 0)
        {
            return 0;
        }
        return static_cast<u64>(info.st_mtime);
    }

    u64 SystemFile::Length(const char* path)
    {
        // Asked of the path, not of an opened file: opening a pipe would wait for a writer that may never come.
        struct stat info;
        if (!path || stat(path, &info) != 0)
        {
            return 0;
        }
        return static_cast<u64>(info.st_size);
    }

    u64 SystemFile::Read(const char* path, void* buffer, u64 size, u64 offset)
    {
        // A pipe has no content to read as a file, and opening it would wait for a writer.
        SystemFile file;
        if (!path || !file.Open(path, OpenReadOnly, OpenRefusingPipes))
        {
            return 0;
        }
        if (size == 0)
        {
            size = file.Length();
        }
        // A seek that did not take leaves the file at its start: reading there would hand out
        // other bytes than the ones asked for.
        if (offset != 0 &&
            (offset > static_cast<u64>(std::numeric_limits<s64>::max()) || !file.Seek(static_cast<s64>(offset), SeekMode::SeekFromStart)))
        {
            return 0;
        }
        return file.Read(size, buffer);
    }

    bool SystemFile::Delete(const char* path)
    {
        return Exists(path) && remove(path) == 0;
    }

    bool SystemFile::Rename(const char* sourcePath, const char* targetPath, bool overwrite)
    {
        VQ_UNUSED(overwrite);
        return Exists(sourcePath) && targetPath && rename(sourcePath, targetPath) == 0;
    }

    bool SystemFile::IsWritable(const char* path)
    {
        return path && access(path, W_OK) == 0;
    }

    bool SystemFile::SetWritable(const char* path, bool writable)
    {
        struct stat info;
        if (!path || stat(path, &info) != 0)
        {
            return false;
        }
        const bool isWritable = (info.st_mode & S_IWUSR) != 0;
        if (isWritable == writable)
        {
            return true;
        }
        const mode_t permissions = (info.st_mode & 0577) | (writable ? S_IWUSR : 0);
        return chmod(path, permissions) == 0;
    }

    bool SystemFile::CreateDir(const char* path)
    {
        if (!path)
        {
            return false;
        }
        const std::size_t length = std::strlen(path);
        if (length >= MaxNameLength)
        {
            return false;
        }
        char buffer[MaxNameLength];
        std::memcpy(buffer, path, length + 1);
        return CreateDirRecursive(buffer, length);
    }

    void SystemFile::CreatePath(const char* path)
    {
        if (!path)
        {
            return;
        }
        const char* lastSeparator = nullptr;
        for (const char* p = path; *p; ++p)
        {
            if (*p == '/' || *p == '\\')
            {
                lastSeparator = p;
            }
        }
        if (!lastSeparator || lastSeparator == path)
        {
            return;
        }
        const std::size_t length = static_cast<std::size_t>(lastSeparator - path);
        // A cut copy would create some other folder: refuse what does not fit.
        if (length >= MaxNameLength)
        {
            return;
        }
        char directory[MaxNameLength];
        std::memcpy(directory, path, length);
        directory[length] = '\0';
        if (!Exists(directory))
        {
            CreateDir(directory);
        }
    }

    bool SystemFile::DeleteDir(const char* path)
    {
        return path && rmdir(path) == 0;
    }

    void SystemFile::FindFiles(const char* filter, FindFileCB callback)
    {
        if (!filter || !callback)
        {
            return;
        }
        const PathView filterPath(filter, PosixPathSeparator);
        const VQStd::string_view parent = filterPath.ParentPath().Native();
        const VQStd::string pattern(filterPath.Filename().Native());
        // A folder the fixed string refuses is reported there, and nothing is listed.
        const FileName directory(parent.data(), parent.size());
        if (directory.size() != parent.size())
        {
            return;
        }
        DIR* dir = opendir(directory.c_str());
        if (!dir)
        {
            return;
        }
        while (const dirent* entry = readdir(dir))
        {
            if (WildcardMatch(pattern.c_str(), entry->d_name))
            {
                callback(entry->d_name, !IsFolderEntry(dir, *entry));
            }
        }
        closedir(dir);
    }
} // namespace VQ::IO
