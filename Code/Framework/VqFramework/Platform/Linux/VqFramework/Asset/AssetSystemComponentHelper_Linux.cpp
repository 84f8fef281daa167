/*
 * Starts a program from a command line without waiting for it: the strings become an argv, file
 * actions silence its output and close inherited descriptors, and posix_spawn runs it with this
 * process's environment.
 */
#include <VqFramework/Asset/AssetSystemComponentHelper.h>

#include <VqCore/IO/SystemFile.h>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace VqFramework::AssetSystem
{
    bool LaunchDetachedProcess(const VQStd::vector<VQStd::string>& commandLine, bool tethered)
    {
        if (commandLine.empty())
        {
            return false;
        }
        // The pointers borrow the strings of commandLine, which must stay unchanged until
        // posix_spawn returns.
        VQStd::vector<char*> argv;
        for (const VQStd::string& argument : commandLine)
        {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        const char* nullDevice = VQ::IO::SystemFile::GetNullFilename();
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, nullDevice, O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, nullDevice, O_WRONLY, 0);
        // The connection's sockets (and every other descriptor of this process)
        // stay out of the asset processor.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        // An untethered child leads a session of its own, so a hangup of this process's terminal
        // does not reach it.
        if (!tethered)
        {
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        }

        pid_t child = 0;
        // argv[0] is used as a path, with no search through PATH.
        const int result = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        return result == 0;
    }
} // namespace VqFramework::AssetSystem
