/*
 * Writes, copies and moves files and makes folders below a folder the caller chooses, following no
 * symbolic link in the path below it. Each operation first has OpenParentFolder check the name and
 * walk it one part at a time through open descriptors, which yields the parent folder and the last
 * part of the name. New content goes into a temporary file in that parent and is renamed over the
 * final name, so readers of that name do not see a half-written file. A move tries a plain rename
 * first and copies only between file systems. Failures return false with a message in the error
 * string.
 */
#include <VqCore/IO/ContainedWrite.h>
#include <VqCore/IO/DescriptorWrite.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VQ::IO
{
    namespace
    {
        // Owns one file descriptor and closes it on destruction; any negative value means it holds
        // none. Copying is disabled because two owners would close the same number twice, and the
        // second close could hit a file opened since.
        class Descriptor
        {
        public:
            explicit Descriptor(int descriptor = -1)
                : m_descriptor(descriptor)
            {
            }
            Descriptor(const Descriptor&) = delete;
            Descriptor& operator=(const Descriptor&) = delete;
            ~Descriptor() { Reset(-1); }

            void Reset(int descriptor)
            {
                if (m_descriptor >= 0)
                {
                    close(m_descriptor);
                }
                m_descriptor = descriptor;
            }
            int Get() const { return m_descriptor; }
            bool Valid() const { return m_descriptor >= 0; }
            // Gives up ownership without closing; the caller must close the returned descriptor.
            int Release()
            {
                const int descriptor = m_descriptor;
                m_descriptor = -1;
                return descriptor;
            }

        private:
            int m_descriptor;
        };

        // Replaces the error text and returns false, so that callers can return its result
        // directly. A code of 0 leaves out the system's message. "cannot open", "a.txt" and ENOENT
        // give "cannot open 'a.txt': No such file or directory".
        bool Fail(VQStd::string& error, VQStd::string_view what, VQStd::string_view path, int code)
        {
            error.assign(what.data(), what.size());
            error.append(" '").append(path.data(), path.size()).append("'");
            if (code != 0)
            {
                error.append(": ").append(std::strerror(code));
            }
            return false;
        }

        //! Opens one folder below `parent` without following a link, creating it when it is missing.
        int OpenFolderPart(int parent, const VQStd::string& part, const VQStd::string& shownPath, VQStd::string& error)
        {
            // O_NOFOLLOW with O_DIRECTORY makes the open fail on a symbolic link, even one that
            // points to a folder.
            constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
            int descriptor = openat(parent, part.c_str(), FolderFlags);
            if (descriptor < 0 && errno == ENOENT)
            {
                // EEXIST is accepted because another process may have made the folder since the
                // first open. The second open decides whether what is there can be used.
                if (mkdirat(parent, part.c_str(), 0777) != 0 && errno != EEXIST)
                {
                    Fail(error, "cannot create the folder", shownPath, errno);
                    return -1;
                }
                descriptor = openat(parent, part.c_str(), FolderFlags);
            }
            if (descriptor < 0)
            {
                // Saved first, because fstatat may overwrite errno. The check below only picks the
                // message; the open has already been refused.
                const int code = errno;
                struct stat status{};
                if (fstatat(parent, part.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode))
                {
                    Fail(error, "refused to write through the symbolic link", shownPath, 0);
                }
                else
                {
                    Fail(error, "cannot open the folder", shownPath, code);
                }
            }
            return descriptor;
        }

        //! The caller's own folder and those above it, as the caller named them.
        bool MakeChosenFolder(const char* folder)
        {
            VQStd::string path(folder);
            // Starts at index 1 so that a leading slash does not yield an empty part. "/a/b" makes
            // "/a" and then "/a/b".
            for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1))
            {
                const VQStd::string part = slash == VQStd::string::npos ? path : path.substr(0, slash);
                // Something that already exists is accepted here even if it is not a folder; the
                // caller's open with O_DIRECTORY then fails on it.
                if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
                {
                    return false;
                }
                if (slash == VQStd::string::npos)
                {
                    return true;
                }
            }
        }

        //! The folder that is to hold the file, walked from the chosen folder; the file's own name is left in `leaf`.
        int OpenParentFolder(const char* folder, VQStd::string_view name, VQStd::string& leaf, VQStd::string& error)
        {
            // A null result means the name is accepted; otherwise it is the reason for the
            // refusal. This runs before anything is opened or created.
            if (const char* refused = CheckContainedName(name))
            {
                error = VQStd::string("refused the name '").append(name.data(), name.size()).append("': ").append(refused);
                return -1;
            }
            // Links are followed here, unlike below: the chosen folder is the caller's own
            // decision. Only a missing folder is created; other errors are reported.
            Descriptor current(open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!current.Valid() && errno == ENOENT && MakeChosenFolder(folder))
            {
                current.Reset(open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            }
            if (!current.Valid())
            {
                Fail(error, "cannot open the folder", folder, errno);
                return -1;
            }
            VQStd::string shown(folder);
            std::size_t start = 0;
            leaf.clear();
            // Each part is held in leaf until another one follows, which proves it to be a folder.
            // For "a//./b.txt", "a" is opened once "b.txt" turns up, the empty part and "." are
            // skipped, and "b.txt" remains as the leaf.
            while (start < name.size())
            {
                std::size_t end = name.find('/', start);
                if (end == VQStd::string_view::npos)
                {
                    end = name.size();
                }
                VQStd::string part(name.substr(start, end - start));
                start = end + 1;
                if (part.empty() || part == ".")
                {
                    continue;
                }
                if (!leaf.empty())
                {
                    shown.append("/").append(leaf);
                    const int next = OpenFolderPart(current.Get(), leaf, shown, error);
                    if (next < 0)
                    {
                        return -1;
                    }
                    // Closes the folder above and goes on from the one just opened. Since each
                    // step opens relative to a held descriptor, renaming a folder already passed
                    // does not redirect the walk.
                    current.Reset(next);
                }
                leaf = std::move(part);
            }
            // Reached with names made only of empty and "." parts, such as "./".
            if (leaf.empty())
            {
                error = VQStd::string("refused the name '").append(name.data(), name.size()).append("': it names no file");
                return -1;
            }
            // Handed to the caller, who closes it.
            return current.Release();
        }

        //! A name beside the final one that no other writer picks.
        VQStd::string TemporaryName(const VQStd::string& leaf)
        {
            // The process id separates processes and the counter separates calls within one,
            // across threads too. Leaf "a.txt" in process 42 on the first call gives
            // ".a.txt.42.0.part".
            static std::atomic<unsigned> counter{ 0 };
            char suffix[48];
            std::snprintf(suffix, sizeof(suffix), ".%ld.%u.part", static_cast<long>(getpid()), counter.fetch_add(1));
            // Long names would not fit once the suffix is added: the temporary one is shortened, not the final one.
            VQStd::string base = leaf.size() > 200 ? leaf.substr(0, 200) : leaf;
            return "." + base + suffix;
        }

        //! Writes through `produce` into a new file in the folder and renames it over folder/name.
        template<class Produce>
        bool WriteReplacing(const char* folder, VQStd::string_view name, VQStd::string& error, Produce produce)
        {
            VQStd::string leaf;
            Descriptor parent(OpenParentFolder(folder, name, leaf, error));
            if (!parent.Valid())
            {
                return false;
            }
            const VQStd::string shown = VQStd::string(folder).append("/").append(name.data(), name.size());
            VQStd::string temporary;
            Descriptor file;
            // O_EXCL makes sure the file is new, so an existing one is never opened and
            // overwritten. A name already taken, perhaps left by an earlier process with the same
            // id, leads to another try with the next counter value.
            for (int attempt = 0; attempt < 100 && !file.Valid(); ++attempt)
            {
                temporary = TemporaryName(leaf);
                file.Reset(openat(parent.Get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
                if (!file.Valid() && errno != EEXIST)
                {
                    return Fail(error, "cannot create a file in the folder of", shown, errno);
                }
            }
            if (!file.Valid())
            {
                return Fail(error, "cannot create a file in the folder of", shown, EEXIST);
            }
            // The callback gets the descriptor and must not close it; on failure it puts the error
            // code into code.
            int code = 0;
            if (!produce(file.Get(), code))
            {
                file.Reset(-1);
                unlinkat(parent.Get(), temporary.c_str(), 0);
                return Fail(error, "cannot write", shown, code);
            }
            // Closing can report a write error that was held back, so it is checked before the
            // rename. Release keeps the destructor from closing the descriptor again.
            if (close(file.Release()) != 0)
            {
                code = errno;
                unlinkat(parent.Get(), temporary.c_str(), 0);
                return Fail(error, "cannot write", shown, code);
            }
            // The rename replaces whatever is at the final name, a symbolic link included, and never follows it.
            if (renameat(parent.Get(), temporary.c_str(), parent.Get(), leaf.c_str()) != 0)
            {
                code = errno;
                unlinkat(parent.Get(), temporary.c_str(), 0);
                return Fail(error, "cannot replace", shown, code);
            }
            return true;
        }
    } // namespace

    // Carries on after partial writes: if the first call takes 4 of 10 bytes, the next starts at
    // byte 4 with 6 left. A call interrupted by a signal is repeated. On false, errno holds the
    // reason and part of the data may already be written.
    bool WriteAll(int descriptor, const void* data, u64 size)
    {
        const char* bytes = static_cast<const char*>(data);
        while (size > 0)
        {
            const ssize_t written = write(descriptor, bytes, static_cast<std::size_t>(size));
            if (written < 0)
            {
                if (errno == EINTR)
                {
                    continue;
                }
                return false;
            }
            bytes += written;
            size -= static_cast<u64>(written);
        }
        return true;
    }

    bool WriteContainedFile(const char* folder, VQStd::string_view name, const void* bytes, u64 size, VQStd::string& error)
    {
        return WriteReplacing(folder, name, error,
            [bytes, size](int descriptor, int& code)
            {
                if (WriteAll(descriptor, static_cast<const char*>(bytes), size))
                {
                    return true;
                }
                code = errno;
                return false;
            });
    }

    // The last part of the name becomes a folder as well. One that already exists counts as
    // success, and its descriptor is closed again at the end of the return statement.
    bool MakeContainedFolder(const char* folder, VQStd::string_view name, VQStd::string& error)
    {
        VQStd::string leaf;
        Descriptor parent(OpenParentFolder(folder, name, leaf, error));
        if (!parent.Valid())
        {
            return false;
        }
        const VQStd::string shown = VQStd::string(folder).append("/").append(name.data(), name.size());
        return Descriptor(OpenFolderPart(parent.Get(), leaf, shown, error)).Valid();
    }

    bool CopyContainedFile(const char* folder, VQStd::string_view name, const char* source, VQStd::string& error)
    {
        // Without O_NONBLOCK, opening a named pipe that has no writer would hang before the file
        // type could be checked.
        Descriptor input(open(source, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        struct stat status{};
        if (!input.Valid() || fstat(input.Get(), &status) != 0)
        {
            return Fail(error, "cannot open", source, errno);
        }
        // The type is taken from the open descriptor, so it describes the very file that is read
        // below.
        if (!S_ISREG(status.st_mode))
        {
            return Fail(error, "refused to copy what is not a regular file:", source, 0);
        }
        return WriteReplacing(folder, name, error,
            [&input](int descriptor, int& code)
            {
                char buffer[64 * 1024];
                for (;;)
                {
                    const ssize_t got = read(input.Get(), buffer, sizeof(buffer));
                    if (got == 0)
                    {
                        return true;
                    }
                    if (got < 0)
                    {
                        if (errno == EINTR)
                        {
                            continue;
                        }
                        code = errno;
                        return false;
                    }
                    // A read may return less than the buffer holds, so only the bytes received are
                    // passed on.
                    if (!WriteAll(descriptor, buffer, static_cast<u64>(got)))
                    {
                        code = errno;
                        return false;
                    }
                }
            });
    }

    bool MoveContainedFile(const char* folder, VQStd::string_view name, const char* source, VQStd::string& error)
    {
        struct stat status{};
        // Looks at the source itself, so a symbolic link is refused instead of having its target
        // moved.
        if (lstat(source, &status) != 0)
        {
            return Fail(error, "cannot open", source, errno);
        }
        if (!S_ISREG(status.st_mode))
        {
            return Fail(error, "refused to move what is not a regular file:", source, 0);
        }
        VQStd::string leaf;
        Descriptor parent(OpenParentFolder(folder, name, leaf, error));
        if (!parent.Valid())
        {
            return false;
        }
        // The rename replaces whatever is at the final name, a symbolic link included, and never follows it.
        if (renameat(AT_FDCWD, source, parent.Get(), leaf.c_str()) == 0)
        {
            return true;
        }
        // EXDEV means source and target are on different file systems, where a rename cannot work.
        if (errno != EXDEV)
        {
            return Fail(error, "cannot replace", VQStd::string(folder).append("/").append(name.data(), name.size()), errno);
        }
        // The copy walks the name again and puts its own file in place. The source is removed only
        // after that succeeded, so a failed copy leaves it where it was.
        if (!CopyContainedFile(folder, name, source, error))
        {
            return false;
        }
        unlink(source);
        return true;
    }
} // namespace VQ::IO
