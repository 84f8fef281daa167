// The batch importer's launcher: what a user runs as MujocoImporter. It starts
// node on the validator first and then the importer itself (MujocoImporterCore,
// beside it), handing node over (ValidatorHandoff.h): MuJoCo loads while the
// importer loads its libraries and starts its framework, and at the end both
// processes hand their memory back side by side instead of one after the
// other. It reaps both, so that neither outlives the run, passes the signals
// that end a run on to the importer, and ends as the importer ended. Linked
// without the framework, it starts in a fraction of a millisecond.

#include <Importer/Validation/ProgramSearch.h>
#include <Importer/Validation/TetheredSpawn.h>
#include <Importer/Validation/ValidatorHandoff.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
    constexpr int EndingSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT };

    volatile sig_atomic_t g_importer = 0;
    volatile sig_atomic_t g_pendingSignal = 0;

    void PassOn(int signalNumber)
    {
        // The interrupted call (the wait for the importer) reads errno when it returns.
        const int savedErrno = errno;
        if (g_importer > 0)
        {
            ::kill(g_importer, signalNumber);
        }
        else
        {
            g_pendingSignal = signalNumber;
        }
        errno = savedErrno;
    }

    void Say(const std::string& text)
    {
        (void)!::write(STDERR_FILENO, text.data(), text.size());
    }

    std::string FolderOfThisProgram()
    {
        char path[4096];
        const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
        if (length <= 0)
        {
            return {};
        }
        std::string program(path, static_cast<std::size_t>(length));
        const std::size_t slash = program.rfind('/');
        return slash == std::string::npos ? std::string(".") : program.substr(0, slash);
    }

    void CloseFd(int& fd)
    {
        if (fd >= 0)
        {
            ::close(fd);
            fd = -1;
        }
    }

    struct Validator
    {
        pid_t pid = -1;
        //! This side's ends: node's standard input, output and error.
        int ends[3] = { -1, -1, -1 };
    };

    //! node on the validator beside this program, as the importer would start
    //! it; none when anything is missing: the importer then starts its own,
    //! or says what is missing.
    Validator StartValidator(const std::string& folder)
    {
        Validator validator;
        const char* searchPath = std::getenv("PATH");
        const std::string node = mujoco::FindProgramOnPath("node", searchPath ? searchPath : "/usr/local/bin:/usr/bin:/bin");
        const std::string script = folder + "/MjcfValidator.mjs";
        if (node.empty() || !mujoco::IsRegularFile(script))
        {
            return validator;
        }
        int input[2] = { -1, -1 };
        int output[2] = { -1, -1 };
        int errors[2] = { -1, -1 };
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(errors, O_CLOEXEC) != 0)
        {
            for (int* pair : { input, output, errors })
            {
                CloseFd(pair[0]);
                CloseFd(pair[1]);
            }
            return validator;
        }
        std::string nodeArgument = node;
        std::string warnings = "--no-warnings";
        std::string scriptArgument = script;
        char* argv[] = { nodeArgument.data(), warnings.data(), scriptArgument.data(), nullptr };
        mujoco::SpawnRequest request;
        request.program = node.c_str();
        request.argv = argv;
        request.input = input[0];
        request.output = output[1];
        request.errors = errors[1];
        int error = 0;
        validator.pid = mujoco::SpawnTethered(request, error);
        CloseFd(input[0]);
        CloseFd(output[1]);
        CloseFd(errors[1]);
        if (validator.pid <= 0)
        {
            validator.pid = -1;
            CloseFd(input[1]);
            CloseFd(output[0]);
            CloseFd(errors[0]);
            return validator;
        }
        // Above the descriptors they go to in the importer (3 to 5).
        validator.ends[0] = mujoco::MovedHigh(input[1]);
        validator.ends[1] = mujoco::MovedHigh(output[0]);
        validator.ends[2] = mujoco::MovedHigh(errors[0]);
        if (validator.ends[0] < 0 || validator.ends[1] < 0 || validator.ends[2] < 0)
        {
            for (int& fd : validator.ends)
            {
                CloseFd(fd);
            }
            ::kill(validator.pid, SIGKILL);
            while (::waitpid(validator.pid, nullptr, 0) < 0 && errno == EINTR)
            {
            }
            validator.pid = -1;
        }
        return validator;
    }

    int WaitFor(pid_t pid)
    {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0)
        {
            if (errno != EINTR)
            {
                return -1;
            }
        }
        return status;
    }
} // namespace

int main(int argc, char** argv)
{
    // The signals that end a run go to the importer, which cleans up and
    // ends of them; this process then ends as it did. One that this
    // process's starter made it ignore (a shell's background job) stays ignored.
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signalNumber : EndingSignals)
    {
        struct sigaction current = {};
        if (::sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
        {
            struct sigaction passOn = {};
            passOn.sa_handler = PassOn;
            passOn.sa_flags = SA_RESTART;
            sigfillset(&passOn.sa_mask);
            ::sigaction(signalNumber, &passOn, nullptr);
        }
        sigaddset(&ending, signalNumber);
    }
    sigset_t previous;
    ::sigprocmask(SIG_BLOCK, &ending, &previous);

    const std::string folder = FolderOfThisProgram();
    const std::string importer = (folder.empty() ? std::string(".") : folder) + "/MujocoImporterCore";
    // Without arguments the importer only says how it is used.
    Validator validator = argc > 1 ? StartValidator(folder) : Validator{};

    std::vector<char*> environment;
    char handoff[64] = {};
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        if (std::strncmp(*entry, mujoco::HandoffVariable, std::strlen(mujoco::HandoffVariable)) != 0 ||
            (*entry)[std::strlen(mujoco::HandoffVariable)] != '=')
        {
            environment.push_back(*entry);
        }
    }
    if (validator.pid > 0 && mujoco::FormatHandoff(validator.pid, handoff, sizeof handoff))
    {
        environment.push_back(handoff);
    }
    environment.push_back(nullptr);

    mujoco::SpawnRequest request;
    request.program = importer.c_str();
    request.argv = argv;
    request.input = STDIN_FILENO;
    request.output = STDOUT_FILENO;
    request.errors = STDERR_FILENO;
    request.sockets = validator.pid > 0 ? validator.ends : nullptr;
    request.socketCount = validator.pid > 0 ? 3 : 0;
    request.environment = environment.data();
    request.keepIgnoredSignals = true;
    // A launcher killed outright still lets the importer clean up.
    request.deathSignal = SIGTERM;
    int error = 0;
    const pid_t child = mujoco::SpawnTethered(request, error);
    for (int& fd : validator.ends)
    {
        CloseFd(fd);
    }
    if (child <= 0)
    {
        Say(std::string(argv[0] != nullptr ? argv[0] : "MujocoImporter") + ": cannot start " + importer + ": " + std::strerror(error) + "\n");
        if (validator.pid > 0)
        {
            ::kill(validator.pid, SIGKILL);
            WaitFor(validator.pid);
        }
        return 127;
    }
    g_importer = child;
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (g_pendingSignal != 0)
    {
        ::kill(child, g_pendingSignal);
    }

    const int status = WaitFor(child);
    // The importer ended its validator, or died without doing so: node has
    // no one left to answer. Reaped only now, so that its id stayed its own
    // for as long as the importer might signal it.
    if (validator.pid > 0)
    {
        ::kill(validator.pid, SIGKILL);
        WaitFor(validator.pid);
    }
    if (status >= 0 && WIFSIGNALED(status))
    {
        const int signalNumber = WTERMSIG(status);
        ::signal(signalNumber, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signalNumber);
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(signalNumber);
        return 128 + signalNumber;
    }
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
