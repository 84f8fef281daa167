/*
 * Runs check.mjs under node as a child process, collects both of its output streams in the log
 * file, and reads that file back once the child has ended.
 */
#include <Tests/Common/IndependentUsdReader.h>

#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace VqTest
{
    int RunIndependentUsdReader(const std::filesystem::path& checkerFolder, const std::vector<std::string>& files,
        const std::filesystem::path& logFile, std::string& output)
    {
        const std::string script = (checkerFolder / "check.mjs").string();
        std::vector<std::string> args{ "node", script };
        args.insert(args.end(), files.begin(), files.end());
        std::vector<char*> argv;
        // These pointers refer into the strings of args, so args must not change again before the
        // spawn.
        for (std::string& a : args)
        {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Must follow the open above: descriptor 2 becomes a copy of 1, so errors land in the same
        // log.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, "node", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
        {
            output = "node could not be started";
            return -1;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        std::ifstream in(logFile);
        output.assign(std::istreambuf_iterator<char>(in), {});
        // A child ended by a signal gives -1 too, but output then holds what it had printed.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
} // namespace VqTest
