#include <VqCore/NativeUI/NativeUIPlatform.h>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace VQ::NativeUI::Platform
{
    VQStd::string DisplayBlockingDialog(
        bool dialogsEnabled, VQStd::string_view title, VQStd::string_view message, const VQStd::vector<VQStd::string>& options)
    {
        (void)title;
        (void)options;
        if (!dialogsEnabled)
        {
            return VQStd::string();
        }

        // The message travels inside its own "--text=" argument, so it can be
        // neither a shell command nor another option of the tool, and markup
        // is switched off so it shows as written.
        VQStd::string program = "zenity";
        VQStd::string mode = "--error";
        VQStd::string noMarkup = "--no-markup";
        VQStd::string text = "--text=";
        text.append(message.data(), message.size());
        char* const argv[] = {program.data(), mode.data(), noMarkup.data(), text.data(), nullptr};

        // The dialog waits for the user, never for an input the process may not have.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        pid_t child = 0;
        const int spawned = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned == 0)
        {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR)
            {
            }
        }
        return VQStd::string();
    }
} // namespace VQ::NativeUI::Platform
