#pragma once
// The processes a test has started, as the kernel lists them: tests that
// must see a child end, or count the ones running, read them here.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace VqTest
{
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
            std::ifstream in(entry.path() / "stat");
            const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The command name in parentheses may hold blanks and parentheses: the state and the parent follow the last ')'.
            const std::size_t close = stat.rfind(')');
            if (close != std::string::npos && close + 4 < stat.size() && std::atoi(stat.c_str() + close + 4) == parent)
            {
                children.push_back(std::atoi(name.c_str()));
            }
        }
        return children;
    }

    //! The process's arguments, each ended by a NUL; empty once it has ended.
    inline std::string CommandLineOf(pid_t process)
    {
        std::ifstream in("/proc/" + std::to_string(process) + "/cmdline");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
} // namespace VqTest
