#include <Importer/Validation/ChildProcess.h>

#include <Common/TempFolder.h>
#include <Support/ChildProcesses.h>
#include <Tests/Support/Deadline.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

namespace
{
    using mujoco::ChildProcess;
    using namespace std::chrono_literals;

    ChildProcess::Clock::time_point In(std::chrono::milliseconds duration)
    {
        return ChildProcess::Clock::now() + duration;
    }

    TEST(MujocoChildProcess, ArgumentsReachTheProgramVerbatimWithoutAShell)
    {
        MujocoTest::TempFolder folder;
        const std::string marker = (folder.Path() / "injected").string();
        const std::vector<std::string> arguments = {
            "a b", "'quoted'", "\"double\"", "$(touch " + marker + ")", "; touch " + marker, "é ü", "*"};

        ChildProcess child;
        std::vector<std::string> argv = {"printf"};
        argv.push_back("%s\\n");
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        ASSERT_TRUE(child.Start("/usr/bin/printf", argv)) << child.Error();
        for (const std::string& expected : arguments)
        {
            std::string line;
            ASSERT_EQ(child.ReadLine(line, In(5s)), ChildProcess::Status::Ok);
            EXPECT_EQ(line, expected);
        }
        std::string line;
        EXPECT_EQ(child.ReadLine(line, In(5s)), ChildProcess::Status::Closed);
        EXPECT_EQ(child.Finish(In(5s)), 0);
        EXPECT_FALSE(std::filesystem::exists(marker));
    }

    TEST(MujocoChildProcess, SilentChildTimesOutAndIsKilled)
    {
        ChildProcess child;
        ASSERT_TRUE(child.Start("/bin/sleep", {"sleep", "30"})) << child.Error();
        const auto started = ChildProcess::Clock::now();
        std::string line;
        EXPECT_EQ(child.ReadLine(line, In(200ms)), ChildProcess::Status::TimedOut);
        child.Kill();
        EXPECT_FALSE(child.IsRunning());
        EXPECT_LT(ChildProcess::Clock::now() - started, 3s);
    }

    TEST(MujocoChildProcess, WritingToAChildThatEndedReportsClosed)
    {
        ChildProcess child;
        ASSERT_TRUE(child.Start("/bin/true", {"true"})) << child.Error();
        std::string line;
        EXPECT_EQ(child.ReadLine(line, In(5s)), ChildProcess::Status::Closed);
        // Without the guard against SIGPIPE this ends the test program.
        EXPECT_EQ(child.Write(std::string(1 << 20, 'x'), In(5s)), ChildProcess::Status::Closed);
    }

    TEST(MujocoChildProcess, LinesAreEchoedBackAndStandardErrorIsKept)
    {
        ChildProcess child;
        ASSERT_TRUE(child.Start("/bin/sh", {"sh", "-c", "echo oops >&2; while read l; do echo \"<$l>\"; done"})) << child.Error();
        for (const std::string text : {"one", "two words"})
        {
            ASSERT_EQ(child.Write(text + "\n", In(5s)), ChildProcess::Status::Ok);
            std::string line;
            ASSERT_EQ(child.ReadLine(line, In(5s)), ChildProcess::Status::Ok);
            EXPECT_EQ(line, "<" + text + ">");
        }
        EXPECT_EQ(child.Finish(In(5s)), 0);
        EXPECT_EQ(child.ErrorOutput(), "oops\n");
    }

    TEST(MujocoChildProcess, AChildOutlivesTheThreadThatStartedItButNotTheProcess)
    {
        // The kernel's parent-death signal follows the thread that forked: a
        // child started by a worker thread that has ended must still run.
        ChildProcess child;
        bool started = false;
        std::thread([&]() { started = child.Start("/bin/cat", {"cat"}); }).join();
        ASSERT_TRUE(started) << child.Error();
        std::this_thread::sleep_for(100ms);
        ASSERT_EQ(child.Write("still here\n", In(5s)), ChildProcess::Status::Ok);
        std::string line;
        ASSERT_EQ(child.ReadLine(line, In(5s)), ChildProcess::Status::Ok);
        EXPECT_EQ(line, "still here");
        EXPECT_EQ(child.Finish(In(5s)), 0);
    }

    TEST(MujocoChildProcess, TheChildStartsWithDefaultSignalsWhateverTheParentIgnores)
    {
        // The batch tool ignores SIGXFSZ; its validator must not inherit that.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        ChildProcess child;
        ASSERT_TRUE(child.Start("/bin/sh", {"sh", "-c", "grep -E '^SigIgn' /proc/self/status"})) << child.Error();
        std::string line;
        ASSERT_EQ(child.ReadLine(line, In(5s)), ChildProcess::Status::Ok);
        std::signal(SIGXFSZ, previous);
        const std::size_t digits = line.find_first_not_of(" \t", 7);
        ASSERT_NE(std::string::npos, digits) << line;
        unsigned long long ignored = 0;
        ASSERT_EQ(std::errc(), std::from_chars(line.data() + digits, line.data() + line.size(), ignored, 16).ec) << line;
        EXPECT_EQ(0u, ignored & (1ull << (SIGXFSZ - 1))) << line;
        child.Finish(In(5s));
    }

    // A forked copy of a process that has started children (a test's death
    // test) starts its own: the parent's launcher, idle and waiting when the
    // copy was made, is not the copy's to wait for (unmended, the copy hung).
    TEST(MujocoChildProcess, AForkedCopyOfTheProcessStartsChildrenOfItsOwn)
    {
#if defined(__SANITIZE_THREAD__)
        // The copy starts the launcher's thread, and ThreadSanitizer ends any process that starts a thread after a
        // fork of a process with threads.
        GTEST_SKIP() << "ThreadSanitizer cannot run a thread in a forked copy of a threaded process";
#endif
        ChildProcess before;
        ASSERT_TRUE(before.Start("/bin/true", {"true"}));
        EXPECT_EXIT(
            {
                const VqTest::Deadline deadline("a child started by a forked copy", std::chrono::seconds(10));
                ChildProcess child;
                std::_Exit(child.Start("/bin/true", {"true"}) ? 0 : 3);
            },
            testing::ExitedWithCode(0), "")
            << "3: the child was not started";
    }

    TEST(MujocoChildProcess, MissingProgramIsReported)
    {
        ChildProcess child;
        EXPECT_FALSE(child.Start("/nonexistent/program", {"program"}));
        EXPECT_NE(child.Error().find("/nonexistent/program"), std::string::npos) << child.Error();
        EXPECT_FALSE(child.IsRunning());
    }

    // Each socket reaches the child at its own descriptor from 3 on, whatever
    // descriptors this process has free; a program that cannot be started is
    // still reported when sockets are asked for.
    TEST(MujocoChildProcess, SocketsReachTheChildAtDescriptorsFromThreeOn)
    {
        ChildProcess missing;
        EXPECT_FALSE(missing.Start("/nonexistent/program", {"program"}, 2));
        EXPECT_NE(missing.Error().find("No such file"), std::string::npos) << missing.Error();
        EXPECT_EQ(missing.TakeSocket(0), -1);

        // A free descriptor among taken ones, where one of the sockets could
        // land on this side and be overwritten in the child.
        std::vector<int> held;
        for (int i = 0; i < 3; ++i)
        {
            held.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        }
        ::close(held[1]);
        ChildProcess child;
        ASSERT_TRUE(child.Start("/bin/sh", {"sh", "-c", "echo third >&5; echo first >&3; read line <&4; echo \"$line\" >&4"}, 3)) << child.Error();
        ::close(held[0]);
        ::close(held[2]);
        ChildProcess first;
        ChildProcess second;
        ChildProcess third;
        first.Attach(child.TakeSocket(0));
        second.Attach(child.TakeSocket(1));
        third.Attach(child.TakeSocket(2));
        EXPECT_EQ(child.TakeSocket(0), -1);
        EXPECT_EQ(child.TakeSocket(3), -1);
        std::string line;
        ASSERT_EQ(first.ReadLine(line, In(5s)), ChildProcess::Status::Ok) << child.ErrorOutput();
        EXPECT_EQ(line, "first");
        ASSERT_EQ(third.ReadLine(line, In(5s)), ChildProcess::Status::Ok);
        EXPECT_EQ(line, "third");
        ASSERT_EQ(second.Write("back\n", In(5s)), ChildProcess::Status::Ok);
        ASSERT_EQ(second.ReadLine(line, In(5s)), ChildProcess::Status::Ok);
        EXPECT_EQ(line, "back");
        EXPECT_TRUE(first.IsRunning());
        EXPECT_EQ(first.Pid(), -1);
        EXPECT_EQ(first.ReadLine(line, In(5s)), ChildProcess::Status::Closed);
        EXPECT_EQ(child.Finish(In(5s)), 0);
    }

    // A read under way on an attached socket ends as Closed when another
    // thread interrupts it; the socket then stays closed to writes as well.
    TEST(MujocoChildProcess, InterruptEndsAReadUnderWayOnAnAttachedSocket)
    {
        ChildProcess child;
        ASSERT_TRUE(child.Start("/bin/sh", {"sh", "-c", "sleep 30 <&3"}, 1)) << child.Error();
        ChildProcess lane;
        lane.Interrupt(); // attached to nothing: nothing to do
        lane.Attach(child.TakeSocket(0));
        std::thread interrupter([&lane] {
            std::this_thread::sleep_for(300ms);
            lane.Interrupt();
        });
        const auto started = ChildProcess::Clock::now();
        std::string line;
        EXPECT_EQ(lane.ReadLine(line, In(20s)), ChildProcess::Status::Closed);
        interrupter.join();
        EXPECT_LT(ChildProcess::Clock::now() - started, 10s);
        EXPECT_EQ(lane.Write("more\n", In(1s)), ChildProcess::Status::Closed);
        lane.Kill();
        EXPECT_FALSE(lane.IsRunning());
        lane.Kill();
    }

    TEST(MujocoChildProcessDeathTest, AProcessEndedBySignalEndsAndReapsItsChildrenFirst)
    {
        for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        {
            SCOPED_TRACE(signalNumber);
            MujocoTest::TempFolder folder;
            const std::filesystem::path listed = folder.Path() / "children";
            EXPECT_EXIT(
                {
                    // As a run started from a terminal has it: a suite started under nohup or in the
                    // background would otherwise pass on an ignored SIGHUP or SIGINT, which the
                    // handlers rightly leave ignored.
                    std::signal(signalNumber, SIG_DFL);
                    ChildProcess first;
                    ChildProcess second;
                    if (!first.Start("/bin/sleep", {"sleep", "30"}) || !second.Start("/bin/sleep", {"sleep", "30"}))
                    {
                        std::_Exit(3);
                    }
                    std::ofstream out(listed);
                    for (const pid_t child : VqTest::ChildrenOf())
                    {
                        out << child << "\n";
                    }
                    out.close();
                    ::raise(signalNumber);
                    std::_Exit(0);
                },
                testing::KilledBySignal(signalNumber), "");
            // Neither sleep runs on, nor waits to be reaped: its parent did that.
            std::ifstream in(listed);
            std::vector<pid_t> children;
            for (pid_t child = 0; in >> child;)
            {
                children.push_back(child);
            }
            EXPECT_EQ(children.size(), 2u);
            for (const pid_t child : children)
            {
                EXPECT_EQ(::kill(child, 0), -1) << child;
                EXPECT_EQ(errno, ESRCH) << child;
            }
        }
    }

    TEST(MujocoChildProcessDeathTest, NoChildIsStartedAnewWhileTheProcessIsBeingEnded)
    {
        // Threads replace their children as soon as they are gone, as the
        // validation worker replaces a validator that stopped. A child that
        // outlived the process would hold the death test's pipe open, and
        // so the test, for as long as it sleeps.
        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE(round);
            const auto started = std::chrono::steady_clock::now();
            EXPECT_EXIT(
                {
                    std::atomic<int> running{ 0 };
                    std::vector<std::thread> replacing;
                    for (int i = 0; i < 4; ++i)
                    {
                        replacing.emplace_back([&] {
                            for (bool first = true;; first = false)
                            {
                                ChildProcess child;
                                if (child.Start("/bin/sleep", {"sleep", "10"}))
                                {
                                    running += first ? 1 : 0;
                                    std::string line;
                                    child.ReadLine(line, In(30s));
                                }
                            }
                        });
                    }
                    while (running < 4)
                    {
                        std::this_thread::sleep_for(1ms);
                    }
                    ::raise(SIGTERM);
                    std::_Exit(0);
                },
                testing::KilledBySignal(SIGTERM), "");
            EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        }
    }
} // namespace
