#include <VqCore/Utils/WholeFile.h>

#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/IO/SystemFile.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

namespace VQ::Utils
{
    namespace
    {
        VQStd::string Quoted(const char* before, VQStd::string_view path, const char* after)
        {
            VQStd::string text(before);
            // Shown as the file system reads it, up to a zero byte, never with one inside the message.
            path = path.substr(0, path.find('\0'));
            text.append(path.data(), path.size());
            text += after;
            return text;
        }

        //! The file system ends a name at its first zero byte: a path holding one would reach another file.
        bool HoldsAZeroByte(IO::PathView path) { return path.Native().find('\0') != VQStd::string_view::npos; }

        //! The file-system name behind `path`, through the file IO's aliases when there is one.
        VQStd::string NativeOf(IO::FileIOBase* fileIO, const char* path)
        {
            char resolved[IO::MaxPathLength];
            return fileIO && fileIO->ResolvePath(path, resolved, sizeof(resolved)) ? VQStd::string(resolved) : VQStd::string(path);
        }

        //! What the name holds on disk, through the file IO's aliases when there is one; false when nothing.
        bool StatusOf(IO::FileIOBase* fileIO, const char* path, struct stat& info)
        {
            return ::stat(NativeOf(fileIO, path).c_str(), &info) == 0;
        }

        //! A name beside `path` that no other write of this process picks.
        VQStd::string TemporaryBeside(const char* path)
        {
            static std::atomic<unsigned> counter{ 0 };
            char suffix[48];
            std::snprintf(suffix, sizeof(suffix), ".%ld.%u.part", static_cast<long>(::getpid()), counter.fetch_add(1));
            return VQStd::string(path) + suffix;
        }

        //! The files of one file IO, or the file system's own names when there is none.
        class Files
        {
        public:
            Files(IO::FileIOBase* fileIO, MissingFolders folders)
                : m_fileIO(fileIO)
                , m_mode(folders == MissingFolders::Create ? IO::OpenMode::Write | IO::OpenMode::CreatePath : IO::OpenMode::Write)
            {
            }

            //! Writes the bytes into the file at `path`, made or emptied, and closes it; false when any of it failed.
            bool WriteInto(const char* path, std::span<const std::byte> bytes) const
            {
                const IO::OpenMode mode = m_mode;
                if (m_fileIO)
                {
                    IO::HandleType handle = IO::InvalidHandle;
                    if (!m_fileIO->Open(path, mode, handle))
                    {
                        return false;
                    }
                    u64 written = 0;
                    bool complete = m_fileIO->Write(handle, bytes.data(), bytes.size(), &written) && written == bytes.size();
                    complete = m_fileIO->Flush(handle) && complete;
                    return m_fileIO->Close(handle) && complete;
                }
                IO::SystemFileStream stream(path, mode);
                return stream.IsOpen() && stream.Write(bytes.size(), bytes.data()) == bytes.size();
            }

            IO::FileIOBase* FileIO() const { return m_fileIO; }

        private:
            IO::FileIOBase* m_fileIO;
            IO::OpenMode m_mode;
        };

        FileWriteOutcome WriteThrough(const Files& files, std::span<const std::byte> bytes, IO::PathView path)
        {
            // A path the fixed path refuses is reported there and then fails to open.
            const IO::FixedMaxPath filePath(path);
            if (HoldsAZeroByte(path))
            {
                return FileWriteOutcome::Failure(Quoted("Could not write to file '", path.Native(), "'"));
            }
            FileReplacement replacement(files.FileIO(), filePath.c_str());
            const auto failed = [&replacement] { return FileWriteOutcome::Failure(Quoted("Could not write to file '", replacement.Destination(), "'")); };
            if (replacement.Refused())
            {
                return failed();
            }
            return files.WriteInto(replacement.WritePath(), bytes) && replacement.Commit() ? FileWriteOutcome::Success() : failed();
        }
    } // namespace

    bool MemoryFor(u64 byteSize)
    {
        if (byteSize >= std::numeric_limits<std::size_t>::max())
        {
            return false;
        }
        // Asked of the heap directly: a refusal here is an answer, where the container's allocator reports it as a fault.
        void* probe = ::operator new(static_cast<std::size_t>(byteSize) + 1, std::nothrow);
        ::operator delete(probe);
        return probe != nullptr;
    }

    FileReplacement::FileReplacement(IO::FileIOBase* fileIO, const char* path)
        : m_fileIO(fileIO)
        , m_destination(path ? path : "")
    {
        if (m_destination.empty())
        {
            return;
        }
        // A link stays a link: the file it leads to is the one replaced.
        const VQStd::string native = NativeOf(m_fileIO, m_destination.c_str());
        struct stat info;
        if (::lstat(native.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        {
            if (char* target = ::realpath(native.c_str(), nullptr))
            {
                m_destination = target;
                std::free(target);
            }
        }
        // A device or a pipe takes the bytes written into it and is never replaced by a file.
        if (StatusOf(m_fileIO, m_destination.c_str(), info) && !S_ISREG(info.st_mode))
        {
            return;
        }
        m_temporary = TemporaryBeside(m_destination.c_str());
    }

    FileReplacement::~FileReplacement()
    {
        if (!m_committed && !m_temporary.empty())
        {
            Remove(m_temporary.c_str());
        }
    }

    bool FileReplacement::Exists(const char* path) const
    {
        return m_fileIO ? m_fileIO->Exists(path) : IO::SystemFile::Exists(path);
    }

    void FileReplacement::Remove(const char* path) const
    {
        if (m_fileIO)
        {
            m_fileIO->Remove(path);
        }
        else
        {
            IO::SystemFile::Delete(path);
        }
    }

    bool FileReplacement::Refused() const
    {
        if (m_temporary.empty() || !Exists(m_destination.c_str()))
        {
            return false;
        }
        return m_fileIO ? m_fileIO->IsReadOnly(m_destination.c_str()) : !IO::SystemFile::IsWritable(m_destination.c_str());
    }

    bool FileReplacement::Commit()
    {
        if (m_temporary.empty() || m_committed)
        {
            return true;
        }
        struct stat info;
        if (StatusOf(m_fileIO, m_destination.c_str(), info))
        {
            ::chmod(NativeOf(m_fileIO, m_temporary.c_str()).c_str(), info.st_mode & 07777);
        }
        m_committed = m_fileIO ? static_cast<bool>(m_fileIO->Rename(m_temporary.c_str(), m_destination.c_str()))
                               : IO::SystemFile::Rename(m_temporary.c_str(), m_destination.c_str(), true);
        return m_committed;
    }

    bool NamesAPipe(const char* path)
    {
        struct stat info;
        return path && StatusOf(IO::FileIOBase::GetInstance(), path, info) && S_ISFIFO(info.st_mode);
    }

    FileWriteOutcome WriteFile(std::span<const std::byte> bytes, IO::PathView path, MissingFolders folders)
    {
        // Before any file IO is installed the name can only be a file-system path.
        return WriteThrough(Files(IO::FileIOBase::GetInstance(), folders), bytes, path);
    }

    FileWriteOutcome WriteNativeFile(std::span<const std::byte> bytes, IO::PathView path, MissingFolders folders)
    {
        return WriteThrough(Files(nullptr, folders), bytes, path);
    }

    FileWriteOutcome WriteFile(VQStd::string_view text, IO::PathView path)
    {
        return WriteFile(std::as_bytes(std::span<const char>(text.data(), text.size())), path);
    }

    template<class Container>
    FileReadOutcome<Container> ReadFile(IO::PathView path, std::size_t maxFileSize)
    {
        using Result = FileReadOutcome<Container>;
        const IO::FixedMaxPath filePath(path);
        // Without an installed file IO the reader opens the name as a native file.
        IO::FileReader file;
        if (filePath.empty() || HoldsAZeroByte(path) || NamesAPipe(filePath.c_str()) || !file.Open(IO::FileIOBase::GetInstance(), filePath.c_str()))
        {
            return Result::Failure(Quoted("Failed to open '", path.Native(), "'."));
        }
        const u64 length = file.Length();
        if (length > maxFileSize)
        {
            return Result::Failure("Data is too large.");
        }
        if (length == 0)
        {
            return Result::Failure(Quoted("Failed to load '", path.Native(), "'. File is empty."));
        }
        Container data;
        if (MemoryFor(length))
        {
            data.resize(static_cast<std::size_t>(length));
        }
        if (data.size() != length)
        {
            file.Close();
            char digits[24];
            const auto written = std::to_chars(digits, digits + sizeof(digits), length).ptr;
            return Result::Failure(Quoted("Failed to load '", path.Native(), "'. ") + VQStd::string(digits, written) + " bytes cannot be held.");
        }
        const u64 read = file.Read(length, data.data());
        file.Close();
        if (read == 0)
        {
            // A name that opens with a length but gives no bytes (a folder, a read error) is
            // no empty file: handing back nothing as a success would lose the caller's data.
            return Result::Failure(Quoted("Failed to read '", path.Native(), "'."));
        }
        data.resize(static_cast<std::size_t>(read));
        return Result::Success(std::move(data));
    }

    template FileReadOutcome<VQStd::string> ReadFile(IO::PathView, std::size_t);
    template FileReadOutcome<VQStd::vector<signed char>> ReadFile(IO::PathView, std::size_t);
    template FileReadOutcome<VQStd::vector<unsigned char>> ReadFile(IO::PathView, std::size_t);
    template FileReadOutcome<VQStd::vector<std::byte>> ReadFile(IO::PathView, std::size_t);
} // namespace VQ::Utils
