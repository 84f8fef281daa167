/*
 * Passes a validator's process id through one environment variable and checks it on arrival.
 * FormatHandoff writes the entry and ParseHandoffPid reads its value back. TakeHandedOverValidator
 * parses the variable, removes it, then compares the named process's parent, read from /proc by
 * ParentOf, with its own, and tests the three descriptors with IsPipeEnd. The result is filled in
 * only after all checks pass.
 */
#include <Importer/Validation/ValidatorHandoff.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mujoco
{
    namespace
    {
        //! The parent's id in /proc/<pid>/stat, or -1. The command name before
        //! it is in parentheses and may hold spaces and parentheses itself.
        pid_t ParentOf(pid_t pid)
        {
            char path[40] = "/proc/";
            // Leaves six bytes free after the digits, for "/stat" and its terminating null.
            char* end = std::to_chars(path + 6, path + sizeof path - 6, pid).ptr;
            std::memcpy(end, "/stat", 6);
            const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
            if (fd < 0)
            {
                return -1;
            }
            char text[1024];
            const ssize_t got = ::read(fd, text, sizeof text - 1);
            ::close(fd);
            if (got <= 0)
            {
                return -1;
            }
            text[got] = '\0';
            // "<pid> (<name>) <state> <ppid> ..."
            const char* name = std::strrchr(text, ')');
            // In "42 (a b) S 17 1", name points at the last ')', name + 3 at the space after the
            // state and name + 4 at the 1 of 17; text that ends sooner has no parent id.
            if (name == nullptr || name + 4 >= text + got)
            {
                return -1;
            }
            const char* field = std::strchr(name + 3, ' ');
            if (field == nullptr)
            {
                return -1;
            }
            pid_t parent = -1;
            const auto parsed = std::from_chars(field + 1, text + got, parent);
            return parsed.ec == std::errc() ? parent : -1;
        }

        // Tells the kind and direction of a descriptor, not who holds the other end; a closed one
        // fails at F_GETFL.
        bool IsPipeEnd(int fd, int accessMode)
        {
            struct stat info;
            const int flags = ::fcntl(fd, F_GETFL);
            return flags >= 0 && (flags & O_ACCMODE) == accessMode && ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
        }
    } // namespace

    bool FormatHandoff(pid_t pid, char* buffer, std::size_t size)
    {
        const std::size_t nameLength = std::strlen(HandoffVariable);
        // Room for '=' and the null only; to_chars checks the digits. With the 19-character name,
        // process id 4242 needs 25 bytes.
        if (size < nameLength + 2)
        {
            return false;
        }
        std::memcpy(buffer, HandoffVariable, nameLength);
        buffer[nameLength] = '=';
        const auto written = std::to_chars(buffer + nameLength + 1, buffer + size - 1, pid);
        if (written.ec != std::errc())
        {
            return false;
        }
        *written.ptr = '\0';
        return true;
    }

    bool ParseHandoffPid(const char* text, pid_t& pid)
    {
        // from_chars would accept a minus sign, so the first character must be a digit; this also
        // turns away an empty value.
        if (text == nullptr || *text < '0' || *text > '9')
        {
            return false;
        }
        const char* end = text + std::strlen(text);
        pid_t value = 0;
        const auto parsed = std::from_chars(text, end, value);
        // "12x" stops before the end, "0" is not positive and a number too large sets ec; pid
        // stays unchanged in each case.
        if (parsed.ec != std::errc() || parsed.ptr != end || value <= 0)
        {
            return false;
        }
        pid = value;
        return true;
    }

    bool TakeHandedOverValidator(HandedOverValidator& validator)
    {
        const char* text = std::getenv(HandoffVariable);
        pid_t pid = -1;
        // Parsed before unsetenv, because text points into the environment.
        const bool named = ParseHandoffPid(text, pid);
        ::unsetenv(HandoffVariable);
        // This process has the same parent as its siblings, so its own id would pass the parent
        // test and is excluded first.
        if (!named || pid == ::getpid() || ParentOf(pid) != ::getppid())
        {
            return false;
        }
        if (!IsPipeEnd(HandoffFirstFd, O_WRONLY) || !IsPipeEnd(HandoffFirstFd + 1, O_RDONLY) || !IsPipeEnd(HandoffFirstFd + 2, O_RDONLY))
        {
            return false;
        }
        validator.pid = pid;
        validator.input = HandoffFirstFd;
        validator.output = HandoffFirstFd + 1;
        validator.errors = HandoffFirstFd + 2;
        return true;
    }
} // namespace mujoco
