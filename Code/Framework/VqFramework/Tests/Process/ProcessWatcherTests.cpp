#include <VqFramework/Process/ProcessCommunicatorTracePrinter.h>
#include <VqFramework/Process/ProcessCommunicator_Linux.h>
#include <VqFramework/Process/ProcessWatcher.h>

#include <Common/RecordingTrace.h>
#include <Settings/SettingsTempFolder.h>
#include <Tests/Support/ChildProcesses.h>
#include <Tests/Support/Deadline.h>
#include <Tests/Support/ThreadCount.h>
#include <Tests/Support/WaitFor.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace ProcessWatcherTests
{
    using VqFramework::ProcessOutput;
    using VqFramework::ProcessWatcher;
    using VqFramework::ProcessLauncher::ProcessLaunchInfo;

    ProcessLaunchInfo Launch(std::vector<const char*> arguments)
    {
        ProcessLaunchInfo info;
        VQStd::vector<VQStd::string> parameters;
        for (const char* argument : arguments)
        {
            parameters.emplace_back(argument);
        }
        info.m_commandlineParameters = parameters;
        return info;
    }

    std::string Text(const VQStd::string& text)
    {
        return std::string(text.data(), text.size());
    }

    TEST(ProcessLauncher, SplitsParameterTextAtBlanksOutsideQuotes)
    {
        struct Case
        {
            const char* m_text;
            std::vector<std::string> m_arguments;
        };
        const Case cases[] = {
            { "a \"b c\" d", { "a", "b c", "d" } },
            { "a  b", { "a", "", "b" } },
            { "", {} },
            { "one", { "one" } },
            // A quoted empty argument is an argument wherever it stands (a commit message given as ""); a blank at
            // the end is none.
            { "commit -m \"\"", { "commit", "-m", "" } },
            { "\"\"", { "" } },
            { "a ", { "a" } },
        };
        for (const Case& c : cases)
        {
            std::vector<std::string> arguments;
            for (const VQStd::string& argument : VqFramework::ProcessLauncher::SplitCommandLineParameters(c.m_text))
            {
                arguments.push_back(Text(argument));
            }
            EXPECT_EQ(arguments, c.m_arguments) << c.m_text;
        }
        ProcessLaunchInfo info = Launch({ "x", "", "y" });
        EXPECT_EQ(Text(info.GetCommandLineParametersAsString()), "x  y");
    }

    TEST(ProcessWatcher, RetrievesTheOutputOfEcho)
    {
        ProcessLaunchInfo info;
        info.m_processExecutableString = "/bin/echo";
        info.m_commandlineParameters = VQStd::string("hello \"two words\"");
        ProcessOutput output;
        ASSERT_TRUE(ProcessWatcher::LaunchProcessAndRetrieveOutput(info, VqFramework::COMMUNICATOR_TYPE_STDINOUT, output));
        EXPECT_EQ(Text(output.outputResult), "hello two words\n");
        EXPECT_FALSE(output.HasError());
        EXPECT_EQ(info.m_launchResult, VqFramework::ProcessLauncher::PLR_Success);
    }

    //! What the descriptor is, as the kernel names it (a pipe reads "pipe:[inode]").
    std::string DescriptorTarget(int descriptor)
    {
        char target[256] = {};
        const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), target, sizeof(target) - 1);
        return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
    }

    TEST(ProcessWatcher, AChildInheritsNoPipeOfAnotherLaunchUnderWay)
    {
        // Another thread's launch has made its pipes and not yet forked. A child that inherits that launch's
        // ends keeps them open: that launch then never reads the end of its child's output, nor learns from
        // its status pipe that its child started, until this child ends.
        VqFramework::ProcessData underWay;
        VqFramework::StdInOutProcessCommunicator underWayPipes;
        ASSERT_TRUE(underWayPipes.CreatePipesForProcess(&underWay));
        std::vector<std::string> pipes;
        for (const int descriptor : { underWay.m_stdInFileDescriptor, underWay.m_stdOutFileDescriptor, underWay.m_stdErrFileDescriptor })
        {
            pipes.push_back(DescriptorTarget(descriptor));
            ASSERT_EQ(pipes.back().rfind("pipe:", 0), 0u) << pipes.back();
        }

        ProcessOutput output;
        ASSERT_TRUE(ProcessWatcher::LaunchProcessAndRetrieveOutput(Launch({ "/bin/ls", "-l", "/proc/self/fd" }),
            VqFramework::COMMUNICATOR_TYPE_STDINOUT, output, 30));
        const std::string listing = Text(output.outputResult);
        EXPECT_NE(listing.find("pipe:"), std::string::npos) << "the child's own streams are pipes: " << listing;
        for (const std::string& pipe : pipes)
        {
            EXPECT_EQ(listing.find(pipe), std::string::npos) << pipe << " reached the child:\n" << listing;
        }
        for (int* descriptor : { &underWay.m_stdInFileDescriptor, &underWay.m_stdOutFileDescriptor, &underWay.m_stdErrFileDescriptor })
        {
            ::close(*descriptor);
            *descriptor = -1;
        }
    }

    TEST(ProcessWatcher, AWaitedRunClosesTheChildsInputAndEndsAChildPastItsTimeLimit)
    {
        struct Case
        {
            const char* m_name;
            const char* m_script;
            VQ::u32 m_limitSeconds;
            bool m_finished;
            const char* m_output;
        };
        const Case cases[] = {
            { "a prompt reads an empty input", "read x; echo \"read '$x'\"", 30, true, "read ''\n" },
            { "a sleeping child is ended", "echo started; exec sleep 60", 1, false, "started\n" },
        };
        for (const Case& c : cases)
        {
            VqTest::RecordingTrace trace;
            const ProcessLaunchInfo info = Launch({ "/bin/sh", "-c", c.m_script });
            ProcessOutput output;
            const auto started = std::chrono::steady_clock::now();
            EXPECT_EQ(ProcessWatcher::LaunchProcessAndRetrieveOutput(info, VqFramework::COMMUNICATOR_TYPE_STDINOUT, output, c.m_limitSeconds),
                c.m_finished)
                << c.m_name;
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << c.m_name;
            EXPECT_EQ(Text(output.outputResult), c.m_output) << c.m_name;
            EXPECT_EQ(trace.Messages("warning").size(), c.m_finished ? 0u : 1u) << c.m_name;
        }
    }

    TEST(ProcessWatcher, AnUnfedChildReadsAnEmptyInput)
    {
        // Without a communicator the child's input is not the parent's: here a pipe nobody writes to.
        VqTest::SettingsTempFolder folder;
        const std::string answer = folder.Path("answer");
        const std::string script = "read x; echo \"[$x]\" > '" + answer + "'";
        int quiet[2] = { -1, -1 };
        ASSERT_EQ(pipe(quiet), 0);
        const int savedInput = dup(STDIN_FILENO);
        dup2(quiet[0], STDIN_FILENO);
        std::unique_ptr<ProcessWatcher> watcher(ProcessWatcher::LaunchProcess(Launch({ "/bin/sh", "-c", script.c_str() }), VqFramework::COMMUNICATOR_TYPE_NONE));
        dup2(savedInput, STDIN_FILENO);
        close(savedInput);
        close(quiet[0]);
        ASSERT_TRUE(watcher);
        EXPECT_TRUE(watcher->WaitForProcessToExit(10));
        close(quiet[1]);
        std::ifstream file(answer);
        std::string line;
        std::getline(file, line);
        EXPECT_EQ(line, "[]");
    }

    TEST(ProcessWatcher, SeparatesOutputAndErrorAndReportsTheExitCode)
    {
        const ProcessLaunchInfo info = Launch({ "/bin/sh", "-c", "echo out; echo err >&2; exit 3" });
        std::unique_ptr<ProcessWatcher> watcher(ProcessWatcher::LaunchProcess(info, VqFramework::COMMUNICATOR_TYPE_STDINOUT));
        ASSERT_TRUE(watcher);
        ProcessOutput output;
        watcher->GetCommunicator()->ReadIntoProcessOutput(output);
        EXPECT_EQ(Text(output.outputResult), "out\n");
        EXPECT_EQ(Text(output.errorResult), "err\n");
        VQ::u32 exitCode = 0;
        EXPECT_TRUE(watcher->WaitForProcessToExit(30, &exitCode));
        EXPECT_EQ(exitCode, 3u);
        // A child seen exited is not asked again, and every later question still answers its exit code.
        for (int question = 0; question < 2; ++question)
        {
            exitCode = 77;
            EXPECT_FALSE(watcher->IsProcessRunning(&exitCode));
            EXPECT_EQ(exitCode, 3u) << "question " << question << " after the exit was seen";
        }
    }

    TEST(ProcessWatcher, KillsAChildThatOutlivesItsTimeOut)
    {
        std::unique_ptr<ProcessWatcher> watcher(ProcessWatcher::LaunchProcess(Launch({ "sleep", "60" }), VqFramework::COMMUNICATOR_TYPE_NONE));
        ASSERT_TRUE(watcher);
        EXPECT_FALSE(watcher->WaitForProcessToExit(0));
        EXPECT_FALSE(watcher->WaitForProcessToExit(1));
        EXPECT_TRUE(watcher->IsProcessRunning());
        watcher->TerminateProcess(0);
        watcher->TerminateProcess(0); // a second time: the same end
        VQ::u32 exitCode = 0;
        EXPECT_TRUE(watcher->WaitForProcessToExit(30, &exitCode));
        EXPECT_EQ(exitCode, 9u) << "killed by SIGKILL";
        EXPECT_TRUE(watcher->WaitForProcessToExit(0)) << "an ended child stays ended";
        watcher->TerminateProcess(0); // after the end: nothing left to end
        EXPECT_FALSE(watcher->IsProcessRunning());
    }

    // Whichever call finds the killed child gone first collects it; the status is kept for the wait that asks
    // for it afterwards, instead of a 0 as if the child had ended well.
    TEST(ProcessWatcher, TheExitStatusOfAChildCollectedByAnotherCallIsStillAnswered)
    {
        struct Case
        {
            const char* m_name;
            void (*m_collect)(ProcessWatcher&);
        };
        const Case cases[] = {
            { "a second termination", [](ProcessWatcher& watcher) { watcher.TerminateProcess(0); } },
            { "a question without an exit code", [](ProcessWatcher& watcher) { EXPECT_FALSE(watcher.IsProcessRunning()); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const std::vector<pid_t> before = VqTest::ChildrenOf();
            std::unique_ptr<ProcessWatcher> watcher(ProcessWatcher::LaunchProcess(Launch({ "sleep", "60" }), VqFramework::COMMUNICATOR_TYPE_NONE));
            ASSERT_TRUE(watcher);
            std::vector<pid_t> started = VqTest::ChildrenOf();
            std::erase_if(started, [&before](pid_t child) { return std::find(before.begin(), before.end(), child) != before.end(); });
            ASSERT_EQ(started.size(), 1u);
            watcher->TerminateProcess(0);
            // Collected only once the kernel has ended it: then the next call is the one that finds it gone.
            for (int i = 0; i < 5000 && !VqTest::HasEnded(started.front()); ++i)
            {
                usleep(1000);
            }
            c.m_collect(*watcher);
            VQ::u32 exitCode = 0;
            EXPECT_TRUE(watcher->WaitForProcessToExit(30, &exitCode));
            EXPECT_EQ(exitCode, 9u) << "killed by SIGKILL";
        }
    }

    // waitpid takes an id of 0 or below as "any child" (of the group): asked about no child, the launcher collected
    // a child of another watcher, whose exit status was then lost to it.
    TEST(ProcessLauncher, AnIdOfNoChildCollectsNoOtherChild)
    {
        for (const int noChild : { -1, 0 })
        {
            SCOPED_TRACE(noChild);
            const std::vector<pid_t> before = VqTest::ChildrenOf();
            std::unique_ptr<ProcessWatcher> watcher(ProcessWatcher::LaunchProcess(Launch({ "sh", "-c", "exit 3" }), VqFramework::COMMUNICATOR_TYPE_NONE));
            ASSERT_TRUE(watcher);
            std::vector<pid_t> started = VqTest::ChildrenOf();
            std::erase_if(started, [&before](pid_t child) { return std::find(before.begin(), before.end(), child) != before.end(); });
            ASSERT_EQ(started.size(), 1u);
            // Ended but not collected: a zombie that any wait for "any child" would take.
            for (int i = 0; i < 5000 && !VqTest::HasEnded(started.front()); ++i)
            {
                usleep(1000);
            }
            VQ::u32 exitCode = 0;
            EXPECT_TRUE(VqFramework::ProcessLauncher::IsChildProcessDone(noChild, &exitCode)) << "there is no such child";
            EXPECT_EQ(exitCode, VqFramework::ProcessLauncher::LostExitCode);
            exitCode = 0;
            EXPECT_TRUE(watcher->WaitForProcessToExit(30, &exitCode));
            EXPECT_EQ(exitCode, 3u);
        }
    }

    TEST(ProcessWatcher, DestroyingAWatcherEndsAndCollectsAChildThatStillRuns)
    {
        const std::vector<pid_t> before = VqTest::ChildrenOf();
        {
            std::unique_ptr<ProcessWatcher> watcher(
                ProcessWatcher::LaunchProcess(Launch({ "/bin/sh", "-c", "exec sleep 60" }), VqFramework::COMMUNICATOR_TYPE_STDINOUT));
            ASSERT_TRUE(watcher);
            ASSERT_EQ(VqTest::ChildrenOf().size(), before.size() + 1);
        }
        EXPECT_EQ(VqTest::ChildrenOf(), before) << "no child left running, and no zombie";
    }

    //! Launches a tethered child on a thread of its own, which has ended when this returns.
    std::unique_ptr<ProcessWatcher> LaunchTetheredFromAnEndedThread(const char* script)
    {
        std::unique_ptr<ProcessWatcher> watcher;
        std::thread launcher(
            [&watcher, script]()
            {
                ProcessLaunchInfo info = Launch({ "/bin/sh", "-c", script });
                info.m_tetherLifetime = true;
                watcher.reset(ProcessWatcher::LaunchProcess(info, VqFramework::COMMUNICATOR_TYPE_NONE));
            });
        launcher.join();
        return watcher;
    }

    // The kernel ends a tethered child when the thread that forked it ends: a child launched from a job or a
    // connection's thread must still live as long as this process, and no longer.
    TEST(ProcessWatcher, ATetheredChildOutlivesTheThreadThatLaunchedItButNotTheProcess)
    {
        std::unique_ptr<ProcessWatcher> watcher = LaunchTetheredFromAnEndedThread("exec sleep 30");
        ASSERT_TRUE(watcher);
        VQ::u32 exitCode = 0;
        EXPECT_FALSE(watcher->WaitForProcessToExit(1, &exitCode)) << "ended with " << exitCode;
        EXPECT_TRUE(watcher->IsProcessRunning());
#if defined(__SANITIZE_THREAD__)
        // The thread sanitizer lets no forked copy of a process that runs threads start a thread of its own; the
        // plain and address-sanitized builds check the copy.
        return;
#endif

        // A copy of this process launches the same way, from a thread that ends, and then ends itself.
        int pidPipe[2] = { -1, -1 };
        ASSERT_EQ(pipe(pidPipe), 0);
        const pid_t copy = fork();
        if (copy == 0)
        {
            close(pidPipe[0]);
            int pid = -1;
            std::thread launcher(
                [&pid]()
                {
                    ProcessLaunchInfo info = Launch({ "/bin/sh", "-c", "exec sleep 30" });
                    info.m_tetherLifetime = true;
                    VqFramework::ProcessData data;
                    if (VqFramework::ProcessLauncher::LaunchProcess(info, data))
                    {
                        pid = data.m_childProcessId;
                    }
                });
            launcher.join();
            [[maybe_unused]] const ssize_t written = write(pidPipe[1], &pid, sizeof(pid));
            // The copy ends without ending its child: only the tether may end it.
            _exit(0);
        }
        close(pidPipe[1]);
        int grandchild = -1;
        ASSERT_EQ(read(pidPipe[0], &grandchild, sizeof(grandchild)), static_cast<ssize_t>(sizeof(grandchild)));
        close(pidPipe[0]);
        ASSERT_GT(grandchild, 0);
        int status = 0;
        ASSERT_EQ(waitpid(copy, &status, 0), copy);
        EXPECT_TRUE(VqFrameworkTest::WaitFor([grandchild] { return VqTest::HasEnded(grandchild); }))
            << "the copy's tethered child outlived it";
    }

    TEST(ProcessWatcher, AWaitOfOneSecondLastsOneSecondWhereverInTheClocksSecondItBegins)
    {
        std::unique_ptr<ProcessWatcher> watcher(ProcessWatcher::LaunchProcess(Launch({ "sleep", "60" }), VqFramework::COMMUNICATOR_TYPE_NONE));
        ASSERT_TRUE(watcher);
        for (int wait = 0; wait < 2; ++wait)
        {
            const auto start = std::chrono::steady_clock::now();
            EXPECT_FALSE(watcher->WaitForProcessToExit(1));
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(990));
        }
        watcher->TerminateProcess(0);
        EXPECT_TRUE(watcher->WaitForProcessToExit(30));
    }

    // With SIGCHLD ignored the kernel collects every child itself and its status is lost: the watcher learns
    // that the child ended, but not how, and must not answer that it succeeded.
    TEST(ProcessWatcher, AnExitWhoseStatusIsLostIsNoSuccess)
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction previous = {};
        ASSERT_EQ(sigaction(SIGCHLD, &ignore, &previous), 0);
        std::unique_ptr<ProcessWatcher> watcher(
            ProcessWatcher::LaunchProcess(Launch({ "/bin/sh", "-c", "exit 3" }), VqFramework::COMMUNICATOR_TYPE_NONE));
        VQ::u32 waited = 0;
        const bool exited = watcher && watcher->WaitForProcessToExit(30, &waited);
        VQ::u32 asked = 0;
        const bool running = watcher && watcher->IsProcessRunning(&asked);
        sigaction(SIGCHLD, &previous, nullptr);
        ASSERT_TRUE(watcher);
        EXPECT_TRUE(exited);
        EXPECT_FALSE(running);
        EXPECT_NE(waited, 0u);
        EXPECT_EQ(asked, waited);
    }

    TEST(ProcessWatcher, MissingProgramFailsWithTheMissingFileResult)
    {
        ProcessLaunchInfo info = Launch({ "/nonexistent/program-that-is-not-there" });
        VqFramework::ProcessData data;
        EXPECT_FALSE(VqFramework::ProcessLauncher::LaunchProcess(info, data));
        EXPECT_EQ(info.m_launchResult, VqFramework::ProcessLauncher::PLR_MissingFile);
        EXPECT_EQ(data.m_childProcessId, -1);
        EXPECT_TRUE(data.m_childProcessIsDone);
        EXPECT_EQ(ProcessWatcher::LaunchProcess(info, VqFramework::COMMUNICATOR_TYPE_STDINOUT), nullptr);
    }

    TEST(ProcessWatcher, WorkingDirectoryEnvironmentAndInput)
    {
        VqTest::SettingsTempFolder temp;
        ProcessLaunchInfo pwd = Launch({ "pwd" });
        pwd.m_workingDirectory = temp.Path().c_str();
        ProcessOutput output;
        ASSERT_TRUE(ProcessWatcher::LaunchProcessAndRetrieveOutput(pwd, VqFramework::COMMUNICATOR_TYPE_STDINOUT, output));
        EXPECT_EQ(Text(output.outputResult), temp.Path() + "\n");

        VQStd::vector<VQStd::string> environment{ "ONLY_THIS=1" };
        ProcessLaunchInfo env = Launch({ "/usr/bin/env" });
        env.m_environmentVariables = &environment;
        output.Clear();
        ASSERT_TRUE(ProcessWatcher::LaunchProcessAndRetrieveOutput(env, VqFramework::COMMUNICATOR_TYPE_STDINOUT, output));
        EXPECT_EQ(Text(output.outputResult), "ONLY_THIS=1\n");

        std::unique_ptr<ProcessWatcher> cat(ProcessWatcher::LaunchProcess(Launch({ "head", "-c", "3" }), VqFramework::COMMUNICATOR_TYPE_STDINOUT));
        ASSERT_TRUE(cat);
        EXPECT_EQ(cat->GetCommunicator()->WriteInput("abc", 3), 3u);
        output.Clear();
        cat->GetCommunicator()->ReadIntoProcessOutput(output);
        EXPECT_EQ(Text(output.outputResult), "abc");
        EXPECT_TRUE(cat->WaitForProcessToExit(30));
    }

    // Whether a program starts must not hang on a file beside its working folder: a file named like the folder, a
    // blank and the program refused the launch, with no reason given and the launch result left unset.
    TEST(ProcessWatcher, AFileNamedLikeTheWorkingFolderAndTheProgramRefusesNoLaunch)
    {
        VqTest::SettingsTempFolder temp;
        std::filesystem::create_directories(temp.Path("work"));
        temp.Write("work pwd", "");
        ProcessLaunchInfo pwd = Launch({ "pwd" });
        pwd.m_workingDirectory = temp.Path("work").c_str();
        pwd.m_launchResult = VqFramework::ProcessLauncher::PLR_MissingFile;
        ProcessOutput output;
        ASSERT_TRUE(ProcessWatcher::LaunchProcessAndRetrieveOutput(pwd, VqFramework::COMMUNICATOR_TYPE_STDINOUT, output));
        EXPECT_EQ(Text(output.outputResult), temp.Path("work") + "\n");
        EXPECT_EQ(pwd.m_launchResult, VqFramework::ProcessLauncher::PLR_Success);
    }

    //! A shell script as a child whose standard streams are piped to this process.
    std::unique_ptr<ProcessWatcher> LaunchShellWithPipes(const char* script)
    {
        return std::unique_ptr<ProcessWatcher>(
            ProcessWatcher::LaunchProcess(Launch({ "/bin/sh", "-c", script }), VqFramework::COMMUNICATOR_TYPE_STDINOUT));
    }

    // The watchers' own wait descriptors belong to this process: a child launched while another child's streams
    // are watched must not start with them (the pipes were closed on exec, their epoll descriptors were not).
    TEST(ProcessWatcher, AChildLaunchedWhileAnotherIsWatchedHoldsNoneOfTheWatchersDescriptors)
    {
        std::unique_ptr<ProcessWatcher> first = LaunchShellWithPipes("read line");
        ASSERT_TRUE(first);
        ProcessOutput output;
        ASSERT_TRUE(ProcessWatcher::LaunchProcessAndRetrieveOutput(
            Launch({ "/bin/sh", "-c", "ls -l /proc/self/fd" }), VqFramework::COMMUNICATOR_TYPE_STDINOUT, output));
        const std::string listing = Text(output.outputResult);
        EXPECT_NE(listing.find("pipe:"), std::string::npos) << listing;
        EXPECT_EQ(listing.find("eventpoll"), std::string::npos) << listing;
        first->GetCommunicator()->WriteInput("\n", 1);
        EXPECT_TRUE(first->WaitForProcessToExit(30));
    }

    TEST(ProcessCommunicatorTracePrinter, PrintsOutputLinesAndReportsErrorLines)
    {
        VqTest::RecordingTrace trace;
        const ProcessLaunchInfo info = Launch({ "/bin/sh", "-c", "printf 'one\\r\\ntwo'; printf 'bad\\n' >&2" });
        std::unique_ptr<ProcessWatcher> watcher(ProcessWatcher::LaunchProcess(info, VqFramework::COMMUNICATOR_TYPE_STDINOUT));
        ASSERT_TRUE(watcher);
        ASSERT_TRUE(watcher->WaitForProcessToExit(30));
        {
            VqFramework::ProcessCommunicatorTracePrinter printer(watcher->GetCommunicator(), "Child");
            printer.Pump();
            EXPECT_EQ(trace.Printfs(), (std::vector<std::string>{ "Child: one\n" })) << "two waits for its line end";
        }
        EXPECT_EQ(trace.Printfs(), (std::vector<std::string>{ "Child: one\n", "Child: two\n" }));
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "Child: bad" }));
    }

    TEST(ProcessCommunicatorTracePrinter, PumpThreadDeliversLinesUntilTheStreamsClose)
    {
        VqTest::RecordingTrace trace;
        const ProcessLaunchInfo info = Launch({ "/bin/sh", "-c", "echo first; echo second" });
        std::unique_ptr<ProcessWatcher> watcher(ProcessWatcher::LaunchProcess(info, VqFramework::COMMUNICATOR_TYPE_STDINOUT));
        ASSERT_TRUE(watcher);
        {
            VqFramework::ProcessCommunicatorTracePrinter printer(
                watcher->GetCommunicator(), "Pumped", VqFramework::ProcessCommunicatorTracePrinter::TRACE_PROCESSING_THREAD);
            ASSERT_TRUE(watcher->WaitForProcessToExit(30));
        }
        EXPECT_EQ(trace.Printfs(), (std::vector<std::string>{ "Pumped: first\n", "Pumped: second\n" }));
    }

    TEST(ProcessCommunicatorTracePrinter, APumpThreadEndsWhileTheChildIsSilentAndWaitsForInput)
    {
        // The owner flushes or drops its printer before it writes what the child waits for: the pump thread may
        // not wait for output that only comes after.
        using Printer = VqFramework::ProcessCommunicatorTracePrinter;
        const struct
        {
            const char* m_row;
            std::function<void(std::unique_ptr<Printer>&)> m_end;
        } rows[] = {
            { "Flush", [](std::unique_ptr<Printer>& printer) { printer->Flush(); } },
            { "Flush twice", [](std::unique_ptr<Printer>& printer) { printer->Flush(); printer->Flush(); } },
            { "the destructor", [](std::unique_ptr<Printer>& printer) { printer.reset(); } },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_row);
            VqTest::RecordingTrace trace;
            std::unique_ptr<ProcessWatcher> watcher = LaunchShellWithPipes("read line; echo \"got $line\"");
            ASSERT_TRUE(watcher);
            auto printer = std::make_unique<Printer>(watcher->GetCommunicator(), "Waiting", Printer::TRACE_PROCESSING_THREAD);
            {
                VqTest::Deadline deadline(std::string("ending the pump thread by ") + row.m_row, std::chrono::seconds(10));
                row.m_end(printer);
            }
            const char input[] = "hello\n";
            EXPECT_EQ(watcher->GetCommunicator()->WriteInput(input, sizeof(input) - 1), sizeof(input) - 1);
            watcher->GetCommunicator()->CloseInput();
            ASSERT_TRUE(watcher->WaitForProcessToExit(30));
            if (!printer)
            {
                printer = std::make_unique<Printer>(watcher->GetCommunicator(), "Waiting"); // the answer is still read
            }
            printer.reset();
            EXPECT_EQ(trace.Printfs(), (std::vector<std::string>{ "Waiting: got hello\n" }));
        }
    }

    TEST(ProcessCommunicatorTracePrinter, PumpingBesideThePumpThreadKeepsEveryLineWholeAndInOrder)
    {
        // Pump is the owner's call; with a pump thread running both would read the same streams into the same
        // pending lines at once. A listener of a line the owner's Pump writes may flush or pump in turn.
        using Printer = VqFramework::ProcessCommunicatorTracePrinter;
        const struct
        {
            const char* m_row;
            std::function<void(Printer&)> m_listener;
            bool m_mayCutALine; //!< a flush writes the line it has only the start of
        } rows[] = {
            { "no listener", nullptr, false },
            { "a listener that flushes", [](Printer& printer) { printer.Flush(); }, true },
            { "a listener that pumps", [](Printer& printer) { printer.Pump(); }, false },
        };
        constexpr int LineCount = 20000;
        std::vector<std::string> expected;
        for (int line = 1; line <= LineCount; ++line)
        {
            expected.push_back("Seq: " + std::to_string(line) + "\n");
        }
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_row);
            VqTest::RecordingTrace trace;
            // Line by line, so that the lines keep coming while the owner pumps.
            std::unique_ptr<ProcessWatcher> watcher = LaunchShellWithPipes("seq 1 20000 | while read n; do echo $n; done");
            ASSERT_TRUE(watcher);
            {
                Printer printer(watcher->GetCommunicator(), "Seq", Printer::TRACE_PROCESSING_THREAD);
                const std::thread::id owner = std::this_thread::get_id();
                bool acted = false;
                trace.m_onReport = [&](const VqTest::RecordingTrace::Report&)
                {
                    if (row.m_listener && std::this_thread::get_id() == owner && !acted)
                    {
                        acted = true;
                        row.m_listener(printer);
                    }
                };
                VqTest::Deadline deadline("pumping beside the pump thread", std::chrono::seconds(60));
                while (watcher->IsProcessRunning())
                {
                    printer.Pump();
                }
                printer.Pump();
                trace.m_onReport = nullptr;
            }
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{}) << "one pump thread at a time";
            const std::vector<std::string> printed = trace.Printfs();
            if (row.m_mayCutALine && printed.size() == expected.size() + 1)
            {
                // Every byte once and in order: the two pieces of the cut line make the line.
                const auto cut = std::mismatch(printed.begin(), printed.end(), expected.begin(), expected.end()).first - printed.begin();
                ASSERT_LT(static_cast<std::size_t>(cut) + 1, printed.size());
                const std::string piece = printed[cut].substr(0, printed[cut].size() - 1);
                EXPECT_EQ(piece + printed[cut + 1].substr(std::string("Seq: ").size()), expected[cut]);
                std::vector<std::string> joined = printed;
                joined[cut] = expected[cut];
                joined.erase(joined.begin() + cut + 1);
                EXPECT_TRUE(joined == expected);
                continue;
            }
            EXPECT_EQ(printed.size(), expected.size());
            EXPECT_TRUE(printed == expected) << "the first line out of place: "
                                             << (std::mismatch(printed.begin(), printed.end(), expected.begin(), expected.end()).first - printed.begin());
        }
    }

    TEST(ProcessCommunicatorTracePrinter, APumpThreadWithoutACommunicatorEndsAtOnce)
    {
        VqTest::RecordingTrace trace;
        {
            VqFramework::ProcessCommunicatorTracePrinter printer(
                nullptr, "None", VqFramework::ProcessCommunicatorTracePrinter::TRACE_PROCESSING_THREAD);
            printer.Flush();
        }
        EXPECT_TRUE(trace.Printfs().empty());
        EXPECT_TRUE(trace.Errors().empty());
    }

    TEST(ProcessCommunicatorTracePrinter, AListenerMayDestroyOrFlushThePrinterFromInsideALine)
    {
        // The listener acts on the first of three lines that arrive in one read: what is left of that read must
        // still come out once, and nothing of a destroyed printer may be touched when the listener returns.
        using Printer = VqFramework::ProcessCommunicatorTracePrinter;
        const struct
        {
            const char* m_row;
            Printer::TraceProcessing m_processing;
            bool m_destroy;
        } rows[] = {
            { "destroyed on its pump thread", Printer::TRACE_PROCESSING_THREAD, true },
            { "flushed on its pump thread", Printer::TRACE_PROCESSING_THREAD, false },
            { "destroyed inside Pump", Printer::TRACE_PROCESSING_MANUAL, true },
            { "flushed inside Pump", Printer::TRACE_PROCESSING_MANUAL, false },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_row);
            VqTest::RecordingTrace trace;
            std::unique_ptr<ProcessWatcher> watcher = LaunchShellWithPipes("read line; printf 'first\\nsecond\\nthird\\n'");
            ASSERT_TRUE(watcher);
            auto printer = std::make_unique<Printer>(watcher->GetCommunicator(), "Child", row.m_processing);
            std::atomic<bool> acted{ false };
            std::atomic<bool> done{ false };
            trace.m_onReport = [&](const VqTest::RecordingTrace::Report& report)
            {
                if (report.m_message == "first\n" && !acted.exchange(true))
                {
                    if (row.m_destroy)
                    {
                        printer.reset();
                    }
                    else
                    {
                        printer->Flush();
                    }
                    done = true;
                }
            };
            const char input[] = "go\n";
            EXPECT_EQ(watcher->GetCommunicator()->WriteInput(input, sizeof(input) - 1), sizeof(input) - 1);
            watcher->GetCommunicator()->CloseInput();
            ASSERT_TRUE(watcher->WaitForProcessToExit(30));
            if (row.m_processing == Printer::TRACE_PROCESSING_MANUAL)
            {
                Printer* const pumped = printer.get();
                pumped->Pump();
            }
            ASSERT_TRUE(VqFrameworkTest::WaitFor([&] { return done.load(); }));
            printer.reset();
            EXPECT_TRUE(VqTest::ThreadCountSettlesAt("Process.er Pump", 0)) << "a pump thread outlived its printer";
            trace.m_onReport = nullptr;
            EXPECT_EQ(trace.Printfs(), (std::vector<std::string>{ "Child: first\n", "Child: second\n", "Child: third\n" }));
        }
    }

    TEST(ProcessUtils, ProcessCountIsNotCountedHere)
    {
        EXPECT_EQ(VqFramework::ProcessUtils::ProcessCount("anything"), 0);
    }
} // namespace ProcessWatcherTests
