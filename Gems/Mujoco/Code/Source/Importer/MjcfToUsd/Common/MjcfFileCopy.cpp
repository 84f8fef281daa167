/*
 * Writes, copies and flushes files through POSIX descriptors, so that errno can be turned into the
 * message the caller gets. Writing and copying share WriteTarget, which owns the target from open
 * to close and takes the source of the bytes as a callable. Flushing many paths spreads single
 * flushes over a few threads that share a counter and an error slot per path.
 */
#include <Importer/MjcfToUsd/Common/MjcfFileCopy.h>

#include <VqCore/IO/DescriptorWrite.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mujoco
{
    namespace
    {
        // Closes its descriptor on every way out of a scope; -1 means there is nothing to close.
        struct Descriptor
        {
            int fd = -1;
            ~Descriptor()
            {
                if (fd >= 0)
                {
                    ::close(fd);
                }
            }
        };

        bool Failed(std::string& error, const std::string& what, int code)
        {
            error = what + ": " + std::strerror(code);
            // Building the message may itself change errno, so the code saved by the caller is put
            // back for whoever reads errno next.
            errno = code;
            return false;
        }

        //! Opens the target new, writes through `produce`, flushes and closes it;
        //! removes it again when any of that fails, keeping the first reason.
        template<class Produce>
        bool WriteTarget(const std::filesystem::path& target, bool flush, const std::string& what, std::string& error, Produce produce)
        {
            Descriptor out;
            // O_NOFOLLOW makes the open fail when the target's last component is a symbolic link,
            // so the link's destination is not truncated. A failure here returns without
            // unlinking, since nothing was opened.
            out.fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (out.fd < 0)
            {
                return Failed(error, what, errno);
            }
            int code = 0;
            // produce reports its reason through code, because errno may be overwritten before it
            // is used. The flush runs only after produce succeeded, and its errno is saved before
            // unlink can change it.
            if (!produce(out.fd, code) || (flush && ::fsync(out.fd) != 0 && (code = errno) != 0))
            {
                ::unlink(target.c_str());
                return Failed(error, what, code);
            }
            // The descriptor is closed by hand because close can report a late write error, which
            // the destructor would drop. Setting out.fd to -1 first keeps the destructor from
            // closing the same number twice. EINTR does not count as a failure: Linux has released
            // the descriptor by then.
            const int fd = out.fd;
            out.fd = -1;
            if (::close(fd) != 0 && errno != EINTR)
            {
                code = errno;
                ::unlink(target.c_str());
                return Failed(error, what, code);
            }
            return true;
        }
    } // namespace

    bool writeFileWhole(const std::filesystem::path& target, const void* bytes, std::size_t size, bool flush, std::string& error)
    {
        return WriteTarget(target, flush, "cannot write " + target.string(), error, [&](int fd, int& code) {
            if (VQ::IO::WriteAll(fd, bytes, size))
            {
                return true;
            }
            code = errno;
            return false;
        });
    }

    bool copyFileWhole(const std::filesystem::path& source, const std::filesystem::path& target, bool flush, std::string& error)
    {
        const std::string what = "cannot copy " + source.string() + " to " + target.string();
        Descriptor in;
        // O_NONBLOCK keeps the open of a FIFO without a writer from waiting forever. The type is
        // then checked on the open descriptor, so it belongs to the very file that is read, and
        // before WriteTarget truncates anything.
        in.fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat status{};
        if (in.fd < 0 || ::fstat(in.fd, &status) != 0)
        {
            return Failed(error, what, errno);
        }
        if (!S_ISREG(status.st_mode))
        {
            error = what + ": not a regular file";
            return false;
        }
        return WriteTarget(target, flush, what, error, [&](int fd, int& code) {
            char buffer[64 * 1024];
            for (;;)
            {
                const ssize_t got = ::read(in.fd, buffer, sizeof buffer);
                if (got == 0)
                {
                    return true;
                }
                // A read interrupted by a signal before it delivered data is repeated; any other
                // negative result ends the copy.
                if (got < 0 && errno == EINTR)
                {
                    continue;
                }
                if (got < 0 || !VQ::IO::WriteAll(fd, buffer, static_cast<VQ::u64>(got)))
                {
                    code = errno;
                    return false;
                }
            }
        });
    }

    bool flushToDisk(const std::filesystem::path& path, std::string& error)
    {
        Descriptor file;
        // Opening for reading is enough for fsync and is the only mode that works for a folder.
        file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (file.fd < 0 || ::fsync(file.fd) != 0)
        {
            return Failed(error, "cannot flush " + path.string(), errno);
        }
        return true;
    }

    bool flushAllToDisk(const std::vector<std::filesystem::path>& paths, std::string& error)
    {
        // Enough flushes in flight to fill a commit; more threads would only cost their start.
        constexpr std::size_t MostAtOnce = 16;
        // The calling thread counts as one of these: 3 paths give 2 helpers, 40 paths give 15. For
        // one path or none no thread is started.
        const std::size_t threads = std::min(paths.size(), MostAtOnce);
        if (threads <= 1)
        {
            return paths.empty() || flushToDisk(paths.front(), error);
        }
        std::vector<std::string> errors(paths.size());
        std::atomic<std::size_t> next{ 0 };
        const auto flushSome = [&]() {
            // The atomic increment hands each index to exactly one thread, so each error slot has
            // one writer and needs no lock.
            for (std::size_t index = next++; index < paths.size(); index = next++)
            {
                flushToDisk(paths[index], errors[index]);
            }
        };
        std::vector<std::thread> helpers;
        helpers.reserve(threads - 1);
        for (std::size_t i = 1; i < threads; ++i)
        {
            try
            {
                helpers.emplace_back(flushSome);
            }
            catch (const std::system_error&)
            {
                break; // fewer at once; this thread flushes what is left
            }
        }
        flushSome();
        // The joins must come before errors is read, and before the locals that the helpers use by
        // reference go away.
        for (std::thread& helper : helpers)
        {
            helper.join();
        }
        // An empty slot means success. The search follows the order of the list, not the order in
        // which the flushes failed.
        const auto failed = std::find_if(errors.begin(), errors.end(), [](const std::string& each) { return !each.empty(); });
        if (failed == errors.end())
        {
            return true;
        }
        error = *failed;
        return false;
    }
} // namespace mujoco
