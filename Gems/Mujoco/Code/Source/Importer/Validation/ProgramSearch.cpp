/*
 * Walks a colon-separated folder list from left to right and returns the first folder/name path
 * that passes the executable test.
 */
#include <Importer/Validation/ProgramSearch.h>

#include <sys/stat.h>
#include <unistd.h>

namespace mujoco
{
    bool IsExecutableFile(const std::string& path)
    {
        struct stat info;
        // The regular-file check matters because folders usually carry the execute bit too and
        // would pass access alone.
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
    }

    bool IsRegularFile(const std::string& path)
    {
        struct stat info;
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }

    std::string FindProgramOnPath(const std::string& name, const std::string& searchPath)
    {
        std::size_t start = 0;
        // Equality is let in so that an empty last entry counts: "/bin:" has size 5, the second
        // round starts at 5 and tries the current folder, then start becomes 6 and the loop ends.
        while (start <= searchPath.size())
        {
            std::size_t end = searchPath.find(':', start);
            if (end == std::string::npos)
            {
                end = searchPath.size();
            }
            // An empty entry means the current folder, as for the shell.
            const std::string folder = end == start ? std::string(".") : searchPath.substr(start, end - start);
            const std::string candidate = folder + "/" + name;
            if (IsExecutableFile(candidate))
            {
                return candidate;
            }
            start = end + 1;
        }
        return {};
    }
} // namespace mujoco
