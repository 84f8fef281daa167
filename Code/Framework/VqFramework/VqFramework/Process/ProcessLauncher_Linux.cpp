#include <VqFramework/Process/ProcessLauncher.h>

#include <VqFramework/Process/ProcessDescriptors_Linux.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/std/parallel/thread.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace VqFramework::Internal
{
    void CloseFileDescriptor(int& descriptor)
    {
        if (descriptor != -1)
        {
            close(descriptor);
            descriptor = -1;
        }
    }

    void CloseChildDescriptors(ProcessData& processData)
    {
        CloseFileDescriptor(processData.m_stdInFileDescriptor);
        CloseFileDescriptor(processData.m_stdOutFileDescriptor);
        CloseFileDescriptor(processData.m_stdErrFileDescriptor);
    }
} // namespace VqFramework::Internal

namespace VqFramework::ProcessLauncher
{
    namespace
    {
        //! A NULL-terminated array of C strings pointing into texts that outlive it.
        VQStd::vector<char*> ToArgv(const VQStd::vector<VQStd::string>& texts)
        {
            VQStd::vector<char*> pointers;
            pointers.reserve(texts.size() + 1);
            for (const VQStd::string& text : texts)
            {
                pointers.push_back(const_cast<char*>(text.c_str()));
            }
            pointers.push_back(nullptr);
            return pointers;
        }

        //! Tells the parent, through the status pipe, why the child could not become the program, and ends the child.
        [[noreturn]] void ReportAndExit(int statusWrite)
        {
            const int error = errno;
            [[maybe_unused]] const ssize_t ignored = write(statusWrite, &error, sizeof(error));
            _exit(0);
        }

        //! Runs in the forked child: only async-signal-safe calls until exec.
        [[noreturn]] void RunChild(const ProcessLaunchInfo& info, const ProcessData& data, pid_t parentId, int statusWrite,
            char* const* argv, char* const* envp)
        {
            // Until the exec this is a copy of the parent: a signal must not run the
            // parent's handlers here (one that cleans up would undo the parent's
            // work), so they go back to their defaults while every signal is held.
            // Then the program starts with no signal held back: a held SIGTERM
            // would make it deaf to the end of its parent.
            struct sigaction current = {};
            struct sigaction defaults = {};
            defaults.sa_handler = SIG_DFL;
            for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
            {
                if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN)
                {
                    sigaction(signalNumber, &defaults, nullptr);
                }
            }
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            if (info.m_ownSession && !info.m_tetherLifetime)
            {
                setsid();
                const pid_t program = fork();
                if (program < 0)
                {
                    ReportAndExit(statusWrite);
                }
                if (program > 0)
                {
                    _exit(0);
                }
            }
            if (info.m_tetherLifetime)
            {
                prctl(PR_SET_PDEATHSIG, SIGTERM);
                if (getppid() != parentId)
                {
                    _exit(1);
                }
            }
            if (!info.m_workingDirectory.empty() && chdir(info.m_workingDirectory.c_str()) != 0)
            {
                ReportAndExit(statusWrite);
            }
            if (info.m_processPriority == PROCESSPRIORITY_BELOWNORMAL)
            {
                [[maybe_unused]] const int ignored = nice(1);
            }
            else if (info.m_processPriority == PROCESSPRIORITY_IDLE)
            {
                [[maybe_unused]] const int ignored = nice(20);
            }
            // A child nobody feeds reads an empty input: one that asks (a password prompt) gets its answer at once
            // instead of waiting on the parent's terminal or stream for ever.
            if (data.m_stdInFileDescriptor == -1)
            {
                const int nothing = open("/dev/null", O_RDONLY);
                if (nothing > STDIN_FILENO)
                {
                    dup2(nothing, STDIN_FILENO);
                    close(nothing);
                }
            }
            const int descriptors[3] = { data.m_stdInFileDescriptor, data.m_stdOutFileDescriptor, data.m_stdErrFileDescriptor };
            for (int stream = 0; stream < 3; ++stream)
            {
                if (descriptors[stream] == stream)
                {
                    // Already in place: dup2 would leave it to be closed on exec.
                    fcntl(stream, F_SETFD, 0);
                }
                else if (descriptors[stream] != -1)
                {
                    dup2(descriptors[stream], stream);
                    close(descriptors[stream]);
                }
            }
            execvpe(argv[0], argv, envp);
            ReportAndExit(statusWrite);
        }

        //! What a forked child needs to become the program.
        struct ChildStart
        {
            const ProcessLaunchInfo* m_info;
            const ProcessData* m_data;
            pid_t m_parentId;
            int m_statusRead;
            int m_statusWrite;
            char* const* m_argv;
            char* const* m_envp;
        };

        [[noreturn]] void StartChild(const ChildStart& start)
        {
            close(start.m_statusRead);
            RunChild(*start.m_info, *start.m_data, start.m_parentId, start.m_statusWrite, start.m_argv, start.m_envp);
        }

        //! Forks on a thread that lasts as long as this process. The kernel sends a tethered child its signal
        //! when the thread that forked it ends, not when the process does: forked on the caller's thread (a job,
        //! a connection's thread), the child would be ended with that thread while this process goes on.
        class LifetimeForker
        {
        public:
            //! Null when no thread could be started for it.
            static LifetimeForker* Get()
            {
                // Never destroyed: its thread waits on it until the process ends. A copy of this process made by
                // fork has the forker but not its thread, and starts one of its own.
                static std::atomic<LifetimeForker*> s_forker{ nullptr };
                LifetimeForker* current = s_forker.load();
                if (current && current->m_processId == getpid())
                {
                    return current;
                }
                LifetimeForker* fresh = Start();
                if (fresh)
                {
                    s_forker.compare_exchange_strong(current, fresh);
                }
                return fresh;
            }

            //! The child's id, or -1 with errno set; the child runs StartChild and does not come back.
            pid_t Fork(const ChildStart& start)
            {
                Request request{ &start };
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_request == nullptr; });
                m_request = &request;
                m_changed.notify_all();
                m_changed.wait(lock, [&request] { return request.m_done; });
                errno = request.m_error;
                return request.m_result;
            }

        private:
            struct Request
            {
                const ChildStart* m_start;
                pid_t m_result = -1;
                int m_error = 0;
                bool m_done = false;
            };

            static LifetimeForker* Start()
            {
                auto* forker = new LifetimeForker();
                VQStd::thread_desc desc;
                desc.m_name = "Process Launcher";
                VQStd::thread thread(desc, [forker] { forker->Run(); });
                if (!thread.joinable())
                {
                    delete forker;
                    return nullptr;
                }
                thread.detach();
                return forker;
            }

            [[noreturn]] void Run()
            {
                // Every signal stays held on this thread: a child must not run one of this process's handlers
                // before it has reset them.
                sigset_t all;
                sigfillset(&all);
                pthread_sigmask(SIG_SETMASK, &all, nullptr);
                for (;;)
                {
                    Request* request = nullptr;
                    {
                        std::unique_lock<std::mutex> lock(m_mutex);
                        m_changed.wait(lock, [this] { return m_request != nullptr; });
                        request = m_request;
                    }
                    const pid_t childId = fork();
                    if (childId == 0)
                    {
                        StartChild(*request->m_start);
                    }
                    const int error = errno;
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        request->m_result = childId;
                        request->m_error = error;
                        request->m_done = true;
                        m_request = nullptr;
                    }
                    m_changed.notify_all();
                }
            }

            const pid_t m_processId = getpid();
            std::mutex m_mutex;
            std::condition_variable m_changed;
            Request* m_request = nullptr;
        };
    } // namespace

    bool LaunchProcess(const ProcessLaunchInfo& processLaunchInfo, ProcessData& processData)
    {
        VQStd::vector<VQStd::string> arguments;
        if (const auto* text = std::get_if<VQStd::string>(&processLaunchInfo.m_commandlineParameters))
        {
            arguments = SplitCommandLineParameters(*text);
        }
        else
        {
            arguments = std::get<VQStd::vector<VQStd::string>>(processLaunchInfo.m_commandlineParameters);
        }
        if (!processLaunchInfo.m_processExecutableString.empty())
        {
            arguments.insert(arguments.begin(), processLaunchInfo.m_processExecutableString);
        }
        if (arguments.empty())
        {
            VQ_Assert(false, "No program to launch: the executable and the parameters are empty");
            return false;
        }

        VQStd::vector<char*> argv = ToArgv(arguments);
        VQStd::vector<char*> environmentCopy;
        char* const* envp = environ;
        if (processLaunchInfo.m_environmentVariables)
        {
            environmentCopy = ToArgv(*processLaunchInfo.m_environmentVariables);
            envp = environmentCopy.data();
        }
        VQ_Assert(envp != nullptr, "Environment variables for current process not available\n");

        int statusPipe[2] = { -1, -1 };
        // Closed on exec from its creation: a child another thread forks meanwhile must not hold the write end,
        // or the read below would wait for that child to end.
        if (pipe2(statusPipe, O_CLOEXEC) != 0)
        {
            return false;
        }
        const ChildStart start{ &processLaunchInfo, &processData, getpid(), statusPipe[0], statusPipe[1], argv.data(), envp };
        LifetimeForker* const forker = processLaunchInfo.m_tetherLifetime ? LifetimeForker::Get() : nullptr;
        pid_t childId = -1;
        if (forker)
        {
            childId = forker->Fork(start);
        }
        else
        {
            // Nothing reaches the child's copy of this process's handlers before it has reset them.
            sigset_t all;
            sigfillset(&all);
            sigset_t previousMask;
            pthread_sigmask(SIG_SETMASK, &all, &previousMask);
            childId = fork();
            if (childId == 0)
            {
                StartChild(start);
            }
            pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        }

        Internal::CloseChildDescriptors(processData);
        close(statusPipe[1]);
        if (childId > 0)
        {
            int childError = 0;
            ssize_t received = 0;
            do
            {
                received = read(statusPipe[0], &childError, sizeof(childError));
            } while (received < 0 && (errno == EINTR || errno == EAGAIN));
            if (received != 0)
            {
                if (received < 0)
                {
                    childError = errno;
                }
                if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() > 2)
                {
                    VQ_Printf("Process Watcher", "ProcessLauncher::LaunchProcess: Unable to launch process %s : errno = %s\n",
                        arguments[0].c_str(), std::strerror(childError));
                }
                processData.m_childProcessIsDone = true;
                if (childError == ENOENT)
                {
                    processLaunchInfo.m_launchResult = PLR_MissingFile;
                }
                // The child has ended after reporting; collect it so it leaves no zombie behind.
                waitpid(childId, nullptr, 0);
                childId = -1;
            }
        }
        close(statusPipe[0]);
        if (childId > 0 && processLaunchInfo.m_ownSession && !processLaunchInfo.m_tetherLifetime)
        {
            // The child only started the program and has ended: collected here, it leaves no zombie behind.
            int status = 0;
            while (waitpid(childId, &status, 0) < 0 && errno == EINTR)
            {
            }
            processData.m_childProcessIsDone = true;
        }
        processData.m_childProcessId = childId;
        if (childId >= 0)
        {
            processLaunchInfo.m_launchResult = PLR_Success;
        }
        return childId >= 0;
    }

    bool LaunchUnwatchedProcess(const ProcessLaunchInfo& processLaunchInfo)
    {
        ProcessData processData;
        const bool launched = LaunchProcess(processLaunchInfo, processData);
        Internal::CloseChildDescriptors(processData);
        return launched;
    }

    bool IsChildProcessDone(int childProcessId, VQ::u32* exitCode)
    {
        int status = 0;
        // waitpid reads an id of 0 or below as any child (of the group): such an id names no child of ours, and
        // the wait would collect another watcher's child and lose its exit status to it.
        const pid_t result = childProcessId > 0 ? waitpid(childProcessId, &status, WNOHANG) : -1;
        if (childProcessId <= 0)
        {
            errno = ECHILD;
        }
        if (result == 0)
        {
            return false;
        }
        const bool verbose = VQ::Debug::ITrace::Instance().GetTraceLogLevel() > 2;
        if (result < 0)
        {
            if (errno == ECHILD)
            {
                if (verbose)
                {
                    VQ_Printf("ProcessWatcher", "Child process id %d does not exist\n", childProcessId);
                }
                if (exitCode)
                {
                    *exitCode = LostExitCode;
                }
                return true;
            }
            VQ_Assert(false, "Bad argument passed to waitpid\n");
            return false;
        }
        if (WIFSIGNALED(status))
        {
            if (verbose)
            {
                VQ_Printf("ProcessWatcher", "Child process id %d terminated prematurely (signal %d)\n", childProcessId, WTERMSIG(status));
            }
            if (exitCode)
            {
                *exitCode = static_cast<VQ::u32>(WTERMSIG(status));
            }
            return true;
        }
        if (WIFEXITED(status))
        {
            const int exitStatus = WEXITSTATUS(status);
            if (exitStatus != 0 && verbose)
            {
                VQ_Printf("ProcessWatcher", "Child process id %d terminated prematurely (exit status %d)\n", childProcessId, exitStatus);
            }
            if (exitCode)
            {
                *exitCode = static_cast<VQ::u32>(exitStatus);
            }
            return true;
        }
        // Stopped or continued: still there.
        return false;
    }
} // namespace VqFramework::ProcessLauncher
