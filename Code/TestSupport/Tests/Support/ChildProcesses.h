#pragma once
// The processes a test has started, as the kernel lists them: tests that
// must see a child end, or count the ones running, read them here.

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace VqTest
{
    //! A file of /proc read whole; empty when its process has gone. A process may end between the open and the
    //! read, and the read then fails (ESRCH): a stream would throw there, which a test must not take for a fault.
    inline std::string ReadProcFile(const std::filesystem::path& path)
    {
        std::string text;
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0)
        {
            return text;
        }
        char buffer[4096];
        for (;;)
        {
            const ssize_t got = ::read(file, buffer, sizeof buffer);
            if (got > 0)
            {
                text.append(buffer, static_cast<std::size_t>(got));
            }
            else if (got == 0 || errno != EINTR)
            {
                if (got < 0)
                {
                    text.clear();
                }
                break;
            }
        }
        ::close(file);
        return text;
    }

    //! The processes whose parent is `parent` (zombies too), from /proc.
    inline std::vector<pid_t> ChildrenOf(pid_t parent = ::getpid())
    {
        std::vector<pid_t> children;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", error))
        {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
            {
                continue;
            }
            const std::string stat = ReadProcFile(entry.path() / "stat");
            // The command name in parentheses may hold blanks and parentheses: the state and the parent follow the last ')'.
            const std::size_t close = stat.rfind(')');
            if (close != std::string::npos && close + 4 < stat.size() && std::atoi(stat.c_str() + close + 4) == parent)
            {
                children.push_back(std::atoi(name.c_str()));
            }
        }
        return children;
    }

    //! True once the process has ended: gone, or a zombie its parent has not collected yet.
    inline bool HasEnded(pid_t process)
    {
        const std::string stat = ReadProcFile("/proc/" + std::to_string(process) + "/stat");
        const std::size_t close = stat.rfind(')');
        return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
    }

    //! The process's arguments, each ended by a NUL; empty once it has ended.
    inline std::string CommandLineOf(pid_t process)
    {
        return ReadProcFile("/proc/" + std::to_string(process) + "/cmdline");
    }
} // namespace VqTest
