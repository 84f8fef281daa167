#pragma once
// The batch tool run as a user runs it: a child process of the test, over a
// project and a temporary directory of its own, its environment, file-size
// limit and disks set up between fork and exec, its output kept in a log; and
// what a run leaves behind, in its folders and among the processes.

#include <Common/TempFolder.h>
#include <Support/ChildProcesses.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace MujocoTest
{
    //! Every entry below the folder: a file's bytes, "<folder>" or a link's target.
    using Snapshot = std::map<std::string, std::string>;

    inline Snapshot Take(const std::filesystem::path& folder)
    {
        Snapshot snapshot;
        std::error_code code;
        if (!std::filesystem::exists(folder, code))
        {
            return snapshot;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        {
            const std::string name = entry.path().lexically_relative(folder).generic_string();
            if (entry.is_symlink())
            {
                snapshot[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
            }
            else if (entry.is_directory())
            {
                snapshot[name] = "<folder>";
            }
            else
            {
                std::ifstream in(entry.path(), std::ios::binary);
                snapshot[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
        return snapshot;
    }

    inline void Restore(const Snapshot& snapshot, const std::filesystem::path& folder)
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (const auto& [name, bytes] : snapshot)
        {
            if (bytes == "<folder>")
            {
                std::filesystem::create_directories(folder / name);
            }
            else
            {
                std::filesystem::create_directories((folder / name).parent_path());
                std::ofstream(folder / name, std::ios::binary) << bytes;
            }
        }
    }

    inline std::string Names(const Snapshot& snapshot)
    {
        std::string names;
        for (const auto& entry : snapshot)
        {
            names += entry.first + (entry.second == "<folder>" ? "/ " : " ");
        }
        return names;
    }

    //! How a run's child is set up between fork and exec.
    struct RunSetup
    {
        std::vector<std::string> environment; //!< added to the test's own
        std::vector<std::string> arguments;   //!< after the configuration
        rlim_t fileSizeLimit = RLIM_INFINITY;
        //! A small tmpfs mounted here in a mount namespace of the run's own (root only).
        std::filesystem::path fullFolder;
        std::size_t fullFolderBytes = 0;
        //! Shell commands run in that namespace before the tool and after it, the tool's exit code kept.
        std::string before;
        std::string after;
        //! The tool to run; empty for the one the build made.
        std::filesystem::path tool;
    };

    struct ToolRun
    {
        pid_t pid = -1;
        std::filesystem::path log;
        //! Copies the run's output into the log: a pipe, so that a file-size limit of the run leaves the log whole.
        //! The last copy of the run joins it: a test that ends early (a skip, a fatal assertion) before it waited
        //! for every run must not destroy a running thread, which ends the whole test program.
        std::shared_ptr<std::thread> logger;
    };

    //! One project with its configuration and temporary directory.
    struct Sandbox
    {
        TempFolder folder;

        std::filesystem::path Project() const { return folder.Path() / "project"; }
        std::filesystem::path Output() const { return Project() / "Assets" / "Importer"; }
        std::filesystem::path Tmp() const { return folder.Path() / "tmp"; }

        Sandbox()
        {
            std::filesystem::create_directories(Output());
            std::filesystem::create_directories(Tmp());
            folder.Write("project/project.json", "{ \"project_name\": \"stops\" }\n");
        }

        //! The configuration importing the model file, with split stages; with
        //! hubCli false the run waits for the asset processor.
        std::string Config(const std::filesystem::path& model, bool hubCli = true) const
        {
            return folder.Write("config-" + model.parent_path().filename().string() + ".xml",
                                std::string("<config split_usd=\"true\" use_hub_cli=\"") + (hubCli ? "true" : "false") +
                                    "\"><mjcf_files><file>" + model.string() + "</file></mjcf_files></config>\n");
        }

        ToolRun Start(const std::string& config, const RunSetup& setup = {}) const
        {
            ToolRun run;
            run.log = folder.Path() / ("run-" + std::to_string(++m_runs) + ".log");
            const std::string tool = setup.tool.empty() ? std::string(VQ_MUJOCO_IMPORTER_PATH) : setup.tool.string();
            std::vector<std::string> arguments = { tool, "--project-path=" + Project().string(), config };
            arguments.insert(arguments.end(), setup.arguments.begin(), setup.arguments.end());
            if (!setup.before.empty())
            {
                arguments.insert(arguments.begin(), { "/bin/sh", "-c", setup.before + " && \"$@\"; rc=$?; " + setup.after + "; exit $rc", "sh" });
            }
            std::vector<std::string> environment;
            for (char** variable = environ; *variable != nullptr; ++variable)
            {
                if (std::string(*variable).rfind("TMPDIR=", 0) != 0)
                {
                    environment.emplace_back(*variable);
                }
            }
            environment.push_back("TMPDIR=" + Tmp().string());
            environment.insert(environment.end(), setup.environment.begin(), setup.environment.end());
            std::vector<char*> argv;
            for (std::string& argument : arguments)
            {
                argv.push_back(argument.data());
            }
            argv.push_back(nullptr);
            std::vector<char*> envp;
            for (std::string& variable : environment)
            {
                envp.push_back(variable.data());
            }
            envp.push_back(nullptr);
            const std::string size = "size=" + std::to_string(setup.fullFolderBytes);
            int output[2] = { -1, -1 };
            if (::pipe2(output, O_CLOEXEC) != 0)
            {
                ADD_FAILURE() << "pipe: " << std::strerror(errno);
                return run;
            }
            run.pid = ::fork();
            if (run.pid == 0)
            {
                // A run as a user's: no signal ignored or held, whatever the test was started under (nohup, a
                // background job ignores SIGINT), so that the tool's handlers are installed as they would be.
                for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
                {
                    ::signal(signalNumber, SIG_DFL);
                }
                sigset_t none;
                sigemptyset(&none);
                ::sigprocmask(SIG_SETMASK, &none, nullptr);
                ::dup2(output[1], STDOUT_FILENO);
                ::dup2(output[1], STDERR_FILENO);
                if (!setup.fullFolder.empty() &&
                    (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                     ::mount("tmpfs", setup.fullFolder.c_str(), "tmpfs", 0, size.c_str()) != 0))
                {
                    ::_exit(120);
                }
                rlimit limit{ setup.fileSizeLimit, setup.fileSizeLimit };
                if (setup.fileSizeLimit != RLIM_INFINITY)
                {
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                }
                ::execve(argv[0], argv.data(), envp.data());
                ::_exit(121);
            }
            ::close(output[1]);
            const auto joinOnRelease = [](std::thread* thread)
            {
                if (thread->joinable())
                {
                    thread->join();
                }
                delete thread;
            };
            run.logger = std::shared_ptr<std::thread>(new std::thread([read = output[0], path = run.log]() {
                std::ofstream log(path, std::ios::binary);
                char buffer[4096];
                for (ssize_t got; (got = ::read(read, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR);)
                {
                    log.write(buffer, got > 0 ? got : 0);
                }
                ::close(read);
            }), joinOnRelease);
            return run;
        }

        //! The run's exit code, or 128 and the signal it died of.
        static int Wait(const ToolRun& run)
        {
            int status = 0;
            while (::waitpid(run.pid, &status, 0) < 0 && errno == EINTR)
            {
            }
            if (run.logger && run.logger->joinable())
            {
                run.logger->join();
            }
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }

        static std::string Log(const ToolRun& run)
        {
            std::ifstream in(run.log, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }

        std::vector<std::string> TmpEntries() const
        {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(Tmp()))
            {
                names.push_back(entry.path().filename().string());
            }
            return names;
        }

        //! What placements left beside the output folder (their private folders).
        std::vector<std::string> Strays() const
        {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(Project() / "Assets"))
            {
                if (entry.path().filename() != "Importer")
                {
                    names.push_back(entry.path().filename().string());
                }
            }
            return names;
        }

    private:
        mutable int m_runs = 0;
    };

    //! While it lives, the processes a run leaves behind come to the test
    //! (PR_SET_CHILD_SUBREAPER) instead of the system's first process, so
    //! that the test sees them, running or as zombies. Children of the test
    //! that are none of its runs, and were not there already (the test's own
    //! validator), are such leftovers.
    class LeftoversComeHere
    {
    public:
        LeftoversComeHere()
            : m_before(VqTest::ChildrenOf(::getpid()))
        {
            EXPECT_EQ(0, ::prctl(PR_SET_CHILD_SUBREAPER, 1)) << std::strerror(errno);
        }
        ~LeftoversComeHere()
        {
            // None stays for the tests after this one, whatever this one found.
            Collect(std::chrono::milliseconds(0));
            ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        }
        LeftoversComeHere(const LeftoversComeHere&) = delete;
        LeftoversComeHere& operator=(const LeftoversComeHere&) = delete;

        //! The leftovers now: every new child of the test but the given runs still waited for.
        std::vector<pid_t> Pids(const std::vector<pid_t>& runs = {}) const
        {
            std::vector<pid_t> left;
            for (const pid_t child : VqTest::ChildrenOf(::getpid()))
            {
                if (std::find(runs.begin(), runs.end(), child) == runs.end() &&
                    std::find(m_before.begin(), m_before.end(), child) == m_before.end())
                {
                    left.push_back(child);
                }
            }
            return left;
        }

        //! The same as "<pid> <name> <state>" each (Z for a zombie), for a test's message.
        std::vector<std::string> Now(const std::vector<pid_t>& runs = {}) const
        {
            std::vector<std::string> left;
            for (const pid_t pid : Pids(runs))
            {
                const std::string stat = VqTest::ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
                const std::size_t open = stat.find('(');
                const std::size_t close = stat.rfind(')');
                left.push_back(open != std::string::npos && close != std::string::npos && close + 2 < stat.size()
                                   ? std::to_string(pid) + " " + stat.substr(open + 1, close - open - 1) + " " + stat[close + 2]
                                   : std::to_string(pid));
            }
            return left;
        }

        //! Reaps the leftovers that end within the time; kills and reaps the
        //! rest. Returns how many were still running when the time was up.
        int Collect(std::chrono::milliseconds time, const std::vector<pid_t>& runs = {}) const
        {
            const auto deadline = std::chrono::steady_clock::now() + time;
            int running = 0;
            for (const pid_t left : Pids(runs))
            {
                int status = 0;
                pid_t reaped = 0;
                while ((reaped = ::waitpid(left, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                if (reaped == 0)
                {
                    ++running;
                    ::kill(left, SIGKILL);
                    ::waitpid(left, &status, 0);
                }
            }
            return running;
        }

    private:
        const std::vector<pid_t> m_before;
    };
} // namespace MujocoTest
