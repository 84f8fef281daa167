/*
 * Reads a whole file into memory in blocks of up to 64 KiB, after making sure that the opened
 * descriptor belongs to a regular file. An empty file counts as a successful read.
 */
#include <pxr/usd/sdf/fileRead.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pxr
{
    Sdf_FileReadResult Sdf_ReadRegularFile(const std::string& path, std::string& bytes)
    {
        bytes.clear();
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (descriptor < 0)
        {
            // A socket cannot be opened at all; it is no regular file either.
            struct stat status;
            return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) ? Sdf_FileReadResult::NotRegular
                                                                                  : Sdf_FileReadResult::Failed;
        }
        struct stat status;
        // Asks the descriptor rather than the path, so the answer holds for the very file being
        // read even if the path is replaced meanwhile.
        if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        {
            ::close(descriptor);
            return Sdf_FileReadResult::NotRegular;
        }
        char buffer[64 * 1024];
        for (;;)
        {
            const ssize_t got = ::read(descriptor, buffer, sizeof(buffer));
            if (got == 0)
            {
                break;
            }
            if (got < 0)
            {
                // A signal can interrupt a read before any data arrives; that is no failure.
                if (errno == EINTR)
                {
                    continue;
                }
                ::close(descriptor);
                // Drops the blocks read so far, so a caller never sees partial content.
                bytes.clear();
                return Sdf_FileReadResult::Failed;
            }
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(descriptor);
        return Sdf_FileReadResult::Read;
    }
} // namespace pxr
