#include <Importer/MjcfToUsd/MjcfOutputPlacement.h>

#include <Importer/MjcfToUsd/Common/MjcfFileCopy.h>
#include <Importer/MjcfToUsd/MjcfImportTempFolder.h>

#include <VqCore/IO/ContainedWrite.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace mujoco
{
    namespace
    {
        constexpr const char* StagingInfix = ".staging.";

        //! For the tests that stop a run at every step of a placement: with
        //! VQ_MUJOCO_STOP_AT_OUTPUT_STEP="<n> <signal>" in the environment the
        //! process sends itself the signal at its n-th change of the output's
        //! folders, as a user's kill might come at any of them.
        void outputStep()
        {
            static const std::pair<long, int> stop = []() {
                std::pair<long, int> parsed{ 0, 0 };
                const char* text = std::getenv("VQ_MUJOCO_STOP_AT_OUTPUT_STEP");
                if (text == nullptr)
                {
                    return parsed;
                }
                const char* end = text + std::strlen(text);
                const auto step = std::from_chars(text, end, parsed.first);
                if (step.ec != std::errc() || step.ptr == end || std::from_chars(step.ptr + 1, end, parsed.second).ec != std::errc())
                {
                    parsed = { 0, 0 };
                }
                return parsed;
            }();
            static std::atomic<long> steps{ 0 };
            if (stop.first > 0 && ++steps == stop.first)
            {
                ::raise(stop.second);
            }
        }

        bool fail(std::string& error, const std::string& what, const std::filesystem::path& path, int code)
        {
            error = what + " " + path.string() + ": " + std::strerror(code);
            return false;
        }

        struct Descriptor
        {
            int fd = -1;
            Descriptor() = default;
            explicit Descriptor(int descriptor)
                : fd(descriptor)
            {
            }
            Descriptor(const Descriptor&) = delete;
            Descriptor& operator=(const Descriptor&) = delete;
            ~Descriptor()
            {
                if (fd >= 0)
                {
                    ::close(fd);
                }
            }
        };

        bool isFolder(const struct stat& status) { return S_ISDIR(status.st_mode); }

        //! lstat's answer, or no answer when nothing is there (or it cannot be looked at).
        bool entryStatus(const std::filesystem::path& path, struct stat& status) { return ::lstat(path.c_str(), &status) == 0; }

        //! The private folder beside the output: made, registered for removal on a signal, removed when it goes.
        class StagingFolder
        {
        public:
            StagingFolder(const std::filesystem::path& parent, const std::string& outputName)
            {
                std::string pattern = (parent / ("." + outputName + StagingInfix + "XXXXXX")).string();
                if (::mkdtemp(pattern.data()) != nullptr)
                {
                    m_path = pattern;
                    m_signalPath = pattern;
                    removeFolderOnSignal(m_signalPath.c_str());
                    outputStep();
                }
                else
                {
                    m_errno = errno;
                }
            }
            ~StagingFolder()
            {
                if (!m_path.empty())
                {
                    std::error_code ignored;
                    removeRegisteredFolder(m_path, m_signalPath.c_str(), ignored);
                    outputStep();
                }
            }
            StagingFolder(const StagingFolder&) = delete;
            StagingFolder& operator=(const StagingFolder&) = delete;

            bool ok() const { return !m_path.empty(); }
            int failure() const { return m_errno; }
            const std::filesystem::path& path() const { return m_path; }

        private:
            std::filesystem::path m_path;
            std::string m_signalPath;
            int m_errno = 0;
        };

        //! Flushes every folder below `folder` and, with `files`, every file, and the folder itself; `also` are
        //! flushed with them, in the same round.
        bool flushTree(const std::filesystem::path& folder, bool files, std::string& error, std::vector<std::filesystem::path> also = {})
        {
            std::vector<std::filesystem::path> paths = std::move(also);
            std::error_code code;
            for (std::filesystem::recursive_directory_iterator entry(folder, code), end; !code && entry != end; entry.increment(code))
            {
                const std::filesystem::file_status status = entry->symlink_status(code);
                if (!code && ((files && std::filesystem::is_regular_file(status)) || std::filesystem::is_directory(status)))
                {
                    paths.push_back(entry->path());
                }
            }
            if (code)
            {
                return fail(error, "cannot read the folder", folder, code.value());
            }
            paths.push_back(folder);
            return flushAllToDisk(paths, error);
        }

        //! The regular files below `folder`.
        bool listFiles(const std::filesystem::path& folder, std::vector<std::filesystem::path>& files, std::string& error)
        {
            std::error_code code;
            for (std::filesystem::recursive_directory_iterator entry(folder, code), end; !code && entry != end; entry.increment(code))
            {
                const std::filesystem::file_status status = entry->symlink_status(code);
                if (!code && std::filesystem::is_regular_file(status))
                {
                    files.push_back(entry->path());
                }
            }
            return !code || fail(error, "cannot read the folder", folder, code.value());
        }

        //! Brings the entries of `from` into the staging folder: renamed when both lie on one file system,
        //! else copied. The caller flushes them before anything is renamed into the output.
        bool bringIn(const std::filesystem::path& from, const std::filesystem::path& staging, bool sameFileSystem, std::string& error)
        {
            std::error_code code;
            if (sameFileSystem)
            {
                for (std::filesystem::directory_iterator entry(from, code), end; !code && entry != end; entry.increment(code))
                {
                    if (::rename(entry->path().c_str(), (staging / entry->path().filename()).c_str()) != 0)
                    {
                        return fail(error, "cannot move", entry->path(), errno);
                    }
                    outputStep();
                }
            }
            else
            {
                for (std::filesystem::recursive_directory_iterator entry(from, code), end; !code && entry != end; entry.increment(code))
                {
                    const std::filesystem::path target = staging / entry->path().lexically_relative(from);
                    const std::filesystem::file_status status = entry->symlink_status(code);
                    if (code)
                    {
                        break;
                    }
                    if (std::filesystem::is_directory(status))
                    {
                        if (::mkdir(target.c_str(), 0777) != 0)
                        {
                            return fail(error, "cannot create the folder", target, errno);
                        }
                    }
                    else if (std::filesystem::is_regular_file(status) && !copyFileWhole(entry->path(), target, true, error))
                    {
                        return false;
                    }
                    outputStep();
                }
            }
            if (code)
            {
                return fail(error, "cannot read the folder", from, code.value());
            }
            return true;
        }

        enum class Kept
        {
            Done,
            Failed,
            //! Something this way of placing cannot keep: placed one by one instead.
            Unsupported,
        };

        //! Makes `staging` hold everything of `output` that it does not hold itself: folders made, files hard-linked
        //! (copied where a link cannot be made), symbolic links made anew, never followed. Nothing is flushed
        //! here: the caller flushes the whole copy once it is made (see placeModelOutput).
        Kept keepTheRest(const std::filesystem::path& output, const std::filesystem::path& staging, std::string& error)
        {
            std::error_code code;
            for (std::filesystem::directory_iterator entry(output, code), end; !code && entry != end; entry.increment(code))
            {
                const std::filesystem::path source = entry->path();
                const std::filesystem::path target = staging / source.filename();
                struct stat status{};
                if (!entryStatus(source, status))
                {
                    continue;
                }
                struct stat present{};
                if (entryStatus(target, present))
                {
                    // A link planted where the import puts a folder would have
                    // been written through by a copy over the output: refused,
                    // as ContainedWrite refuses it, rather than dropped quietly.
                    if (S_ISLNK(status.st_mode) && isFolder(present))
                    {
                        error = "refused to write through the symbolic link '" + source.string() + "'";
                        return Kept::Failed;
                    }
                    // The new import's entry wins; folders of both are merged.
                    if (isFolder(status) && isFolder(present))
                    {
                        if (const Kept kept = keepTheRest(source, target, error); kept != Kept::Done)
                        {
                            return kept;
                        }
                    }
                    continue;
                }
                if (isFolder(status))
                {
                    if (::mkdir(target.c_str(), 0700) != 0 || ::chmod(target.c_str(), status.st_mode & 07777) != 0)
                    {
                        fail(error, "cannot create the folder", target, errno);
                        return Kept::Failed;
                    }
                    if (const Kept kept = keepTheRest(source, target, error); kept != Kept::Done)
                    {
                        return kept;
                    }
                }
                else if (S_ISREG(status.st_mode))
                {
                    if (::link(source.c_str(), target.c_str()) != 0 && !copyFileWhole(source, target, true, error))
                    {
                        return Kept::Failed;
                    }
                }
                else if (S_ISLNK(status.st_mode))
                {
                    const std::filesystem::path pointsTo = std::filesystem::read_symlink(source, code);
                    if (code || ::symlink(pointsTo.c_str(), target.c_str()) != 0)
                    {
                        fail(error, "cannot keep the link", source, code ? code.value() : errno);
                        return Kept::Failed;
                    }
                }
                else
                {
                    return Kept::Unsupported;
                }
                outputStep();
            }
            if (code)
            {
                fail(error, "cannot read the folder", output, code.value());
                return Kept::Failed;
            }
            return Kept::Done;
        }

        //! The folders and files below `staging`, each folder before what it holds and the stage last.
        std::vector<std::pair<std::string, bool>> listNewEntries(const std::filesystem::path& staging, const std::string& stageName)
        {
            std::vector<std::pair<std::string, bool>> entries;
            std::error_code code;
            for (std::filesystem::recursive_directory_iterator entry(staging, code), end; !code && entry != end; entry.increment(code))
            {
                const std::string name = entry->path().lexically_relative(staging).generic_string();
                if (name != stageName)
                {
                    entries.emplace_back(name, entry->is_directory(code));
                }
            }
            entries.emplace_back(stageName, false);
            return entries;
        }

        //! One file after the other, the stage last: where no folder exchange is to be had.
        bool placeOneByOne(const std::filesystem::path& staging, const std::filesystem::path& output, const std::string& stageName,
                           std::string& error)
        {
            for (const auto& [name, folder] : listNewEntries(staging, stageName))
            {
                VQStd::string failure;
                const std::string source = (staging / name).string();
                const bool placed = folder ? VQ::IO::MakeContainedFolder(output.c_str(), name, failure)
                                           : VQ::IO::MoveContainedFile(output.c_str(), name, source.c_str(), failure);
                if (!placed)
                {
                    error = failure.c_str();
                    return false;
                }
                outputStep();
            }
            return true;
        }

        bool unsupportedExchange(int code)
        {
            return code == EINVAL || code == ENOSYS || code == EXDEV || code == EBUSY || code == ENOTSUP || code == EPERM;
        }
    } // namespace

    void flushModelOutputAhead(const std::filesystem::path& from, const std::filesystem::path& to)
    {
        // The output folder may be made only at the placement: the folder it is made in tells the file system.
        std::filesystem::path existing = to;
        struct stat toStatus{};
        while (::stat(existing.c_str(), &toStatus) != 0)
        {
            if (!existing.has_relative_path())
            {
                return;
            }
            existing = existing.parent_path();
        }
        struct stat fromStatus{};
        if (::stat(from.c_str(), &fromStatus) != 0 || fromStatus.st_dev != toStatus.st_dev)
        {
            return;
        }
        std::string unreported;
        flushTree(from, true, unreported);
    }

    bool placeModelOutput(const std::filesystem::path& from, const std::filesystem::path& to, const std::string& stageName,
                          std::string& error)
    {
        std::error_code code;
        // A linked output folder is the user's: the folder it leads to is the one exchanged, the link stays.
        const std::filesystem::path output = std::filesystem::canonical(to, code);
        if (code)
        {
            return fail(error, "cannot open the folder", to, code.value());
        }
        const std::filesystem::path parent = output.parent_path();
        const std::string outputName = output.filename().string();

        const Descriptor turn(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (turn.fd < 0)
        {
            return fail(error, "cannot open the folder", parent, errno);
        }
        while (::flock(turn.fd, LOCK_EX) != 0 && errno == EINTR)
        {
        }
        // Whoever placed before under this lock is done: a private folder still here is a killed run's.
        const std::string stalePrefix = "." + outputName + StagingInfix;
        for (std::filesystem::directory_iterator entry(parent, code), end; !code && entry != end; entry.increment(code))
        {
            if (entry->path().filename().string().rfind(stalePrefix, 0) == 0)
            {
                std::error_code ignored;
                std::filesystem::remove_all(entry->path(), ignored);
            }
        }

        struct stat outputStatus{};
        struct stat fromStatus{};
        if (::stat(output.c_str(), &outputStatus) != 0 || ::stat(from.c_str(), &fromStatus) != 0)
        {
            return fail(error, "cannot open the folder", output, errno);
        }
        const StagingFolder staging(parent, outputName);
        if (!staging.ok())
        {
            // No room beside the output folder (a read-only parent): in place, one by one.
            return placeOneByOne(from, output, stageName, error);
        }
        if (!bringIn(from, staging.path(), fromStatus.st_dev == outputStatus.st_dev, error))
        {
            return false;
        }

        // A first import: what the stage references first, the stage last; nothing of the output is replaced.
        std::vector<std::string> names;
        bool anyThere = false;
        for (std::filesystem::directory_iterator entry(staging.path(), code), end; !code && entry != end; entry.increment(code))
        {
            names.push_back(entry->path().filename().string());
            struct stat status{};
            anyThere = anyThere || entryStatus(output / names.back(), status);
        }
        if (code)
        {
            return fail(error, "cannot read the folder", staging.path(), code.value());
        }
        if (!anyThere)
        {
            if (!flushTree(staging.path(), true, error))
            {
                return false;
            }
            std::sort(names.begin(), names.end(), [&stageName](const std::string& a, const std::string& b) {
                return (a == stageName) < (b == stageName) || ((a == stageName) == (b == stageName) && a < b);
            });
            for (const std::string& name : names)
            {
                if (::renameat2(AT_FDCWD, (staging.path() / name).c_str(), AT_FDCWD, (output / name).c_str(), RENAME_NOREPLACE) != 0)
                {
                    const int failure = errno;
                    if (failure == EEXIST)
                    {
                        // Made meanwhile by somebody else: replaced below as a second import would be.
                        anyThere = true;
                        break;
                    }
                    if (!unsupportedExchange(failure))
                    {
                        return fail(error, "cannot move", output / name, failure);
                    }
                    return placeOneByOne(staging.path(), output, stageName, error) && flushToDisk(output, error);
                }
                outputStep();
                if (name == stageName || !flushToDisk(output, error))
                {
                    break;
                }
            }
            if (!anyThere)
            {
                return error.empty() && flushToDisk(output, error);
            }
        }

        // A second import: the whole output folder exchanged with one holding the new import and the rest.
        std::vector<std::filesystem::path> newFiles;
        if (!listFiles(staging.path(), newFiles, error))
        {
            return false;
        }
        switch (keepTheRest(output, staging.path(), error))
        {
        case Kept::Failed:
            return false;
        case Kept::Unsupported:
            return flushTree(staging.path(), false, error, std::move(newFiles)) && placeOneByOne(staging.path(), output, stageName, error) &&
                flushToDisk(output, error);
        case Kept::Done:
            break;
        }
        // The copy is as large as the whole output folder, every model's files
        // in it: its folders are new, its files the output's own, already on
        // the disk, but for the new import's. Those and the folders are
        // flushed all at once, in one round (one after the other each waited
        // for a cache flush of the disk, about 4 ms a folder here; each round
        // waits for a commit of the file system's journal, which a disk that
        // other programs keep busy makes long; a sync of the whole file system
        // waits for whatever other programs are writing, seconds on a busy
        // machine).
        if (!flushTree(staging.path(), false, error, std::move(newFiles)))
        {
            return false;
        }
        if (::chmod(staging.path().c_str(), outputStatus.st_mode & 07777) != 0 ||
            (::geteuid() == 0 && ::chown(staging.path().c_str(), outputStatus.st_uid, outputStatus.st_gid) != 0))
        {
            return fail(error, "cannot set the mode of", staging.path(), errno);
        }
        if (::renameat2(AT_FDCWD, staging.path().c_str(), AT_FDCWD, output.c_str(), RENAME_EXCHANGE) != 0)
        {
            const int failure = errno;
            if (!unsupportedExchange(failure))
            {
                return fail(error, "cannot replace", output, failure);
            }
            return placeOneByOne(staging.path(), output, stageName, error) && flushToDisk(output, error);
        }
        outputStep();
        // The staging folder now holds the previous output; it goes with the object.
        return flushToDisk(parent, error);
    }
} // namespace mujoco
