#include <VqFramework/Asset/AssetSystemComponentHelper.h>

#include <VqCore/Math/Crc.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/ChildProcesses.h>
#include <Tests/Support/ScopedSettingsRegistry.h>
#include <Tests/Support/WaitFor.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <atomic>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    using namespace VqFramework::AssetSystem;
    constexpr const char* s_projectKey = "/ZENO/Runtime/Manifest/Project/project_name";

    TEST(ConnectionSettingsFromRegistry, AddressMustBeDottedIpv4)
    {
        struct Case
        {
            const char* m_address;
            bool m_valid;
        };
        // Only four decimal octets: a name is looked up, a leading zero reads as octal (010 is 8), an empty
        // group or a value past 255 is no address, and each would reach some other host or none.
        const Case cases[] = { { "10.0.0.1", true }, { "localhost", false }, { "10.0.0", false }, { "1.2.3.4.5", false }, { "1.2.3", false },
            { "0.0.0.0", true }, { "255.255.255.255", true }, { "1...2345", false }, { "256.0.0.1", false }, { "192.168.1.010", false },
            { "1.2.3.", false }, { ".1.2.3", false }, { "1.2.3.1000", false } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_address);
            VqTest::RecordingTrace trace;
            VqFrameworkTest::ScopedSettingsRegistry registry;
            registry->Set(s_projectKey, "Robots");
            registry->Set("/Vantor/VqCore/Bootstrap/remote_ip", c.m_address);
            ConnectionSettings settings;
            EXPECT_EQ(ReadConnectionSettingsFromSettingsRegistry(settings), c.m_valid);
            EXPECT_STREQ(settings.processorAddress.c_str(), c.m_address); // stored as read, valid or not
            EXPECT_EQ(trace.Errors().size(), c.m_valid ? 0u : 1u);
        }
    }

    // A port that does not fit 16 bits would connect somewhere else once cut: it is refused, and
    // the field keeps the fallback port.
    TEST(ConnectionSettingsFromRegistry, PortMustFitSixteenBits)
    {
        struct Case
        {
            VQ::s64 m_port;
            bool m_valid;
            VQ::u16 m_stored;
        };
        const Case cases[] = { { 45700, true, 45700 }, { 0, true, 0 }, { 65535, true, 65535 }, { 65536, false, 45643 },
            { 65536 + 45700, false, 45643 }, { -1, false, 45643 } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_port);
            VqTest::RecordingTrace trace;
            VqFrameworkTest::ScopedSettingsRegistry registry;
            registry->Set(s_projectKey, "Robots");
            registry->Set("/Vantor/VqCore/Bootstrap/remote_port", c.m_port);
            ConnectionSettings settings;
            EXPECT_EQ(ReadConnectionSettingsFromSettingsRegistry(settings), c.m_valid);
            EXPECT_EQ(settings.processorPort, c.m_stored);
            EXPECT_EQ(trace.Errors().size(), c.m_valid ? 0u : 1u);
        }
    }

    // The project name must match the asset processor's, and the platform names the products:
    // neither is cut, however long.
    TEST(ConnectionSettingsFromRegistry, LongNamesAreKeptWhole)
    {
        VqTest::RecordingTrace trace;
        VqFrameworkTest::ScopedSettingsRegistry registry;
        const std::string project = "Robots_" + std::string(93, 'r');
        const std::string platform = "platform_" + std::string(31, 'p');
        registry->Set(s_projectKey, project.c_str());
        registry->Set("/Vantor/VqCore/Bootstrap/assets", platform.c_str());
        ConnectionSettings settings;
        EXPECT_TRUE(ReadConnectionSettingsFromSettingsRegistry(settings));
        EXPECT_EQ(std::string(settings.projectName.c_str()), project);
        EXPECT_EQ(std::string(settings.assetPlatform.c_str()), platform);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
    }

    TEST(ConnectionSettingsFromRegistry, MissingKeysGiveTheDefaultsOnceReported)
    {
        VqTest::RecordingTrace trace;
        VQ::Debug::ITrace::Instance().SetTraceLogLevel(5);
        VqFrameworkTest::ScopedSettingsRegistry registry;
        registry->Set(s_projectKey, "Robots");
        registry->Set("/ZENO/Runtime/FilePaths/EngineRootFolder", "/opt/Engine/");
        // The operating-system form wins even when empty.
        registry->Set("/Vantor/VqCore/Bootstrap/linux_assets", "");
        registry->Set("/Vantor/VqCore/Bootstrap/assets", "android");
        registry->Set("/Vantor/VqCore/Bootstrap/linux_connect_to_remote", VQ::s64(0));
        registry->Set("/Vantor/VqCore/Bootstrap/launch_ap_timeout", VQ::s64(7));

        ConnectionSettings settings;
        settings.connectTimeout = 1.5f;
        EXPECT_TRUE(ReadConnectionSettingsFromSettingsRegistry(settings));
        EXPECT_STREQ(settings.processorAddress.c_str(), "127.0.0.1");
        EXPECT_EQ(settings.processorPort, 45643);
        EXPECT_STREQ(settings.assetPlatform.c_str(), "linux");
        EXPECT_STREQ(settings.projectName.c_str(), "Robots");
        EXPECT_EQ(settings.connectionDirection, 0);
        EXPECT_FLOAT_EQ(settings.launchTimeout, 7.0f);
        EXPECT_FLOAT_EQ(settings.connectTimeout, 1.5f); // missing: unchanged
        char token[16];
        std::snprintf(token, sizeof(token), "0x%08X", static_cast<unsigned>(VQ::Crc32(std::string_view("_opt_engine"))));
        EXPECT_STREQ(settings.branchToken.c_str(), token);

        // Only this test meets an empty platform key, so its line is printed here once.
        const std::vector<std::string> expected = { "AssetSystemComponent: Asset platform read from bootstrap is empty, setting linux\n" };
        std::vector<std::string> platformLines;
        for (const std::string& line : trace.Printfs())
        {
            if (line.find("Asset platform") != std::string::npos)
            {
                platformLines.push_back(line);
            }
        }
        EXPECT_EQ(platformLines, expected);
        const std::size_t printed = trace.Printfs().size();
        ConnectionSettings again;
        ReadConnectionSettingsFromSettingsRegistry(again);
        EXPECT_EQ(trace.Printfs().size(), printed); // each message once per process
        VQ::Debug::ITrace::Instance().SetTraceLogLevel(3);
    }

    // Timeouts at the ends of the 64-bit range and of no time at all are stored as the float they read as, and the
    // operating-system form of a key wins over the plain one for each of them; a second read gives the same record.
    TEST(ConnectionSettingsFromRegistry, TimeoutsAtTheirLimitsAreStoredAndASecondReadGivesTheSameRecord)
    {
        VqTest::RecordingTrace trace;
        VqFrameworkTest::ScopedSettingsRegistry registry;
        registry->Set(s_projectKey, "Robots");
        registry->Set("/Vantor/VqCore/Bootstrap/linux_connect_ap_timeout", std::numeric_limits<VQ::s64>::max());
        registry->Set("/Vantor/VqCore/Bootstrap/connect_ap_timeout", VQ::s64(3));
        registry->Set("/Vantor/VqCore/Bootstrap/launch_ap_timeout", std::numeric_limits<VQ::s64>::min());
        registry->Set("/Vantor/VqCore/Bootstrap/wait_ap_ready_timeout", VQ::s64(0));
        registry->Set("/Vantor/VqCore/Bootstrap/wait_for_connect", VQ::s64(-1));
        registry->Set("/Vantor/VqCore/Bootstrap/connect_to_remote", std::numeric_limits<VQ::s64>::min());
        for (int read = 0; read < 2; ++read)
        {
            ConnectionSettings settings;
            EXPECT_TRUE(ReadConnectionSettingsFromSettingsRegistry(settings)) << read;
            EXPECT_FLOAT_EQ(settings.connectTimeout, static_cast<float>(std::numeric_limits<VQ::s64>::max())) << read;
            EXPECT_FLOAT_EQ(settings.launchTimeout, static_cast<float>(std::numeric_limits<VQ::s64>::min())) << read;
            EXPECT_FLOAT_EQ(settings.readyTimeout, 0.0f) << read;
            EXPECT_TRUE(settings.waitForConnect) << read;
            EXPECT_EQ(settings.connectionDirection, std::numeric_limits<VQ::s64>::min()) << read;
            EXPECT_STREQ(settings.projectName.c_str(), "Robots") << read;
        }
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{});
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
    }

    TEST(ConnectionSettingsFromRegistry, NoProjectNameIsAFailure)
    {
        VqTest::RecordingTrace trace;
        VqFrameworkTest::ScopedSettingsRegistry registry;
        ConnectionSettings settings;
        EXPECT_FALSE(ReadConnectionSettingsFromSettingsRegistry(settings));
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "AssetSystemComponent: Failed to read project name from registry" }));
    }

    TEST(LaunchCommandLine, ProgramAndOnlyTheKnownPaths)
    {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
            ("launch_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        VqFrameworkTest::ScopedSettingsRegistry registry;
        registry->Set("/ZENO/Runtime/FilePaths/SourceProjectPath", "/work/Robots");

        EXPECT_TRUE(BuildDazazIredizireCommandLine(folder.c_str()).empty()); // no program anywhere

        std::ofstream(folder / "Pavane") << "#!/bin/sh\n";
        const VQStd::vector<VQStd::string> commandLine = BuildDazazIredizireCommandLine(folder.c_str());
        ASSERT_EQ(commandLine.size(), 3u);
        EXPECT_EQ(commandLine[0], (folder / "Pavane").string().c_str());
        EXPECT_EQ(commandLine[1], "--start-hidden");
        EXPECT_EQ(commandLine[2], "--project-path=/work/Robots"); // no engine, cache or user path given
        std::filesystem::remove_all(folder);
    }

    //! Whether anything of the process is left: running, or a zombie nobody reaped.
    bool Exists(int pid)
    {
        return std::filesystem::exists("/proc/" + std::to_string(pid));
    }

    double SecondsSince(std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // A processor launched tethered is this process's child until it is
    // reaped here: one that ends by itself is waited for, one that stays is
    // killed when the time is up, and neither is left as a zombie.
    TEST(LaunchedProcessor, OneThatEndsByItselfIsWaitedForAndReaped)
    {
        int pid = -1;
        ASSERT_TRUE(LaunchDazazIredizire({ "/bin/sh", "-c", "sleep 0.3" }, &pid));
        const auto start = std::chrono::steady_clock::now();
        EndLaunchedDazazIredizire(20.0f);
        EXPECT_GE(SecondsSince(start), 0.25);
        EXPECT_LT(SecondsSince(start), 15.0);
        EXPECT_FALSE(Exists(pid));
        EXPECT_EQ(-1, waitpid(pid, nullptr, WNOHANG));
        EXPECT_EQ(ECHILD, errno);
    }

    // A time too long for the clock to count is a wait without end, not one that is over before it began.
    TEST(LaunchedProcessor, ATimeBeyondTheClocksRangeStillWaitsForTheProcessorToEnd)
    {
        for (const float timeout : { 1.0e12f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max() })
        {
            SCOPED_TRACE(timeout);
            int pid = -1;
            ASSERT_TRUE(LaunchDazazIredizire({ "/bin/sh", "-c", "sleep 0.2; exit 7" }, &pid));
            const auto start = std::chrono::steady_clock::now();
            EndLaunchedDazazIredizire(timeout);
            EXPECT_GE(SecondsSince(start), 0.15) << "the processor was not waited for";
            EXPECT_FALSE(Exists(pid));
        }
    }

    TEST(LaunchedProcessor, OneThatStaysIsKilledWhenTheTimeIsUp)
    {
        int pid = -1;
        ASSERT_TRUE(LaunchDazazIredizire({ "/bin/sh", "-c", "sleep 60" }, &pid));
        const auto start = std::chrono::steady_clock::now();
        EndLaunchedDazazIredizire(0.2f);
        EXPECT_GE(SecondsSince(start), 0.15);
        EXPECT_LT(SecondsSince(start), 10.0);
        EXPECT_FALSE(Exists(pid));
    }

    TEST(LaunchedProcessor, KillEndsAndReapsEveryOneAtOnceAndLaunchesGoOnAfterIt)
    {
        int first = -1;
        int second = -1;
        ASSERT_TRUE(LaunchDazazIredizire({ "/bin/sh", "-c", "sleep 60" }, &first));
        ASSERT_TRUE(LaunchDazazIredizire({ "/bin/sh", "-c", "sleep 60" }, &second));
        const auto start = std::chrono::steady_clock::now();
        KillLaunchedDazazIredizire();
        EXPECT_LT(SecondsSince(start), 5.0);
        EXPECT_FALSE(Exists(first));
        EXPECT_FALSE(Exists(second));
        // Nothing left to end: at once, however often.
        KillLaunchedDazazIredizire();
        const auto again = std::chrono::steady_clock::now();
        EndLaunchedDazazIredizire(20.0f);
        EXPECT_LT(SecondsSince(again), 1.0);
        // The slots are free again for the next launch.
        int third = -1;
        ASSERT_TRUE(LaunchDazazIredizire({ "/bin/sh", "-c", "sleep 60" }, &third));
        EndLaunchedDazazIredizire(0.0f);
        EXPECT_FALSE(Exists(third));
    }

    // Processors launched one after another, more than are ever running at once in a normal run, are each either
    // refused or ended with the others: none is left running, unknown to the end and the kill.
    TEST(LaunchedProcessor, EveryProcessorLaunchedIsEndedWhateverTheirNumber)
    {
        std::vector<int> launched;
        for (int index = 0; index < 6; ++index)
        {
            int pid = -1;
            if (LaunchDazazIredizire({ "/bin/sh", "-c", "sleep 60" }, &pid))
            {
                launched.push_back(pid);
            }
        }
        EXPECT_FALSE(launched.empty());
        EndLaunchedDazazIredizire(0.0f);
        for (const int pid : launched)
        {
            EXPECT_FALSE(Exists(pid)) << "processor " << pid << " still runs after the end";
        }
        for (const int pid : launched)
        {
            if (Exists(pid))
            {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }

        // Processors that ended by themselves give their room to the next launch.
        std::vector<int> ended;
        for (int index = 0; index < 4; ++index)
        {
            int pid = -1;
            ASSERT_TRUE(LaunchDazazIredizire({ "/bin/sh", "-c", "exit 0" }, &pid));
            ended.push_back(pid);
        }
        for (const int pid : ended)
        {
            ASSERT_TRUE(VqFrameworkTest::WaitFor([pid] {
                siginfo_t info{};
                return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
            }));
        }
        int next = -1;
        EXPECT_TRUE(LaunchDazazIredizire({ "/bin/sh", "-c", "sleep 60" }, &next));
        EndLaunchedDazazIredizire(0.0f);
        EXPECT_FALSE(Exists(next));
        for (const int pid : ended)
        {
            EXPECT_FALSE(Exists(pid)) << "an ended processor was left unreaped";
        }
    }

    // A signal that ends the process may be handled on any thread, and that
    // handler first holds the other threads still with a signal of its own
    // (the importer's signal cleanup). A launching thread stopped between the
    // start of its child and the record would leave the child unknown to the
    // handler's kill-and-reap: launches are sprayed with a signal whose handler
    // kills and reaps what is recorded, as the cleanup does, and then looks for
    // a child of the launching thread that is left.
    std::atomic<pid_t> g_launcherThread{ 0 };
    std::atomic<int> g_childrenLeftInHandler{ 0 };
    std::atomic<int> g_handled{ 0 };
    // The launching thread's children from before the test (earlier tests' may still be there).
    constexpr int MaxEarlierChildren = 64;
    pid_t g_earlierChildren[MaxEarlierChildren] = {};
    int g_earlierCount = 0;

    //! Reads the thread's children into the list, with only calls a signal handler may make.
    int ChildrenOfThread(pid_t thread, pid_t* children, int capacity)
    {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%d/children", static_cast<int>(thread));
        const int file = ::open(path, O_RDONLY | O_CLOEXEC);
        if (file < 0)
        {
            return 0;
        }
        char text[1024];
        const ssize_t length = ::read(file, text, sizeof text);
        ::close(file);
        int count = 0;
        pid_t pid = 0;
        for (ssize_t at = 0; at < length && count < capacity; ++at)
        {
            if (text[at] >= '0' && text[at] <= '9')
            {
                pid = pid * 10 + (text[at] - '0');
            }
            else if (pid > 0)
            {
                children[count++] = pid;
                pid = 0;
            }
        }
        return count;
    }

    void KillRecordedThenLookForChildren(int)
    {
        const int savedErrno = errno;
        KillLaunchedDazazIredizire();
        pid_t children[MaxEarlierChildren];
        const int count = ChildrenOfThread(g_launcherThread.load(), children, MaxEarlierChildren);
        for (int child = 0; child < count; ++child)
        {
            bool earlier = false;
            for (int before = 0; before < g_earlierCount; ++before)
            {
                earlier = earlier || g_earlierChildren[before] == children[child];
            }
            if (!earlier)
            {
                ++g_childrenLeftInHandler;
            }
        }
        ++g_handled;
        errno = savedErrno;
    }

    TEST(LaunchedProcessor, AHandlerOnAnyThreadFindsEveryStartedChildRecorded)
    {
        struct sigaction handler = {};
        handler.sa_handler = KillRecordedThenLookForChildren;
        struct sigaction previous = {};
        ASSERT_EQ(0, sigaction(SIGUSR2, &handler, &previous));
        g_launcherThread = static_cast<pid_t>(::syscall(SYS_gettid));
        g_earlierCount = ChildrenOfThread(g_launcherThread, g_earlierChildren, MaxEarlierChildren);
        std::atomic<bool> launching{ true };
        const pthread_t launcher = pthread_self();
        std::thread spray(
            [&]()
            {
                while (launching)
                {
                    pthread_kill(launcher, SIGUSR2);
                    std::this_thread::sleep_for(std::chrono::microseconds(20));
                }
            });
        for (int launch = 0; launch < 300 && g_childrenLeftInHandler == 0; ++launch)
        {
            int pid = -1;
            EXPECT_TRUE(LaunchDazazIredizire({ "/bin/sh", "-c", "sleep 5" }, &pid));
            // Ended as a run ends it, holding the signals while it takes and reaps the child; the kill-and-reap
            // is the handler's alone, and a handler between its taking and its reaping would see a child left.
            EndLaunchedDazazIredizire(0.0f);
        }
        launching = false;
        spray.join();
        sigaction(SIGUSR2, &previous, nullptr);
        EXPECT_GT(g_handled.load(), 0);
        EXPECT_EQ(0, g_childrenLeftInHandler.load()) << "a handler ran between a child's start and its record";
    }

    // The launch holds the signals that end the process while it records the
    // child: the program must not start with them held, or a SIGTERM (the
    // end of its parent) would never reach it.
    TEST(LaunchedProcessor, StartsWithNoSignalHeldWhateverTheLaunchingThreadHolds)
    {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("launch_mask_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::string written = (folder / "status").string();
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGUSR1);
        sigaddset(&held, SIGTERM);
        sigset_t previous;
        pthread_sigmask(SIG_BLOCK, &held, &previous);
        int pid = -1;
        // cp, not a shell: a shell clears the mask itself.
        const bool launched = LaunchDazazIredizire({ "/bin/cp", "/proc/self/status", written }, &pid);
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        ASSERT_TRUE(launched);
        EndLaunchedDazazIredizire(20.0f);
        std::ifstream in(written);
        std::string line;
        while (std::getline(in, line) && line.rfind("SigBlk:", 0) != 0)
        {
        }
        EXPECT_EQ("SigBlk:\t0000000000000000", line);
        std::filesystem::remove_all(folder);
    }

    TEST(LaunchedProcessor, AnUntetheredOneRunsInASessionOfItsOwnAndIsNoChildOfThisProcess)
    {
        const std::string pidFile = std::filesystem::temp_directory_path().string() + "/untethered-" + std::to_string(getpid());
        std::filesystem::remove(pidFile);
        ASSERT_TRUE(StartDazazIredizireProcess({ "/bin/sh", "-c", "echo $$ > " + pidFile + "; exec sleep 30" }, false));
        pid_t program = 0;
        ASSERT_TRUE(VqFrameworkTest::WaitFor([&]() {
            std::ifstream(pidFile) >> program;
            return program > 0;
        })) << "the program did not start";
        std::filesystem::remove(pidFile);
        // In this process's session, an interrupt from the terminal or the end of the session would end it too.
        EXPECT_NE(getsid(program), getsid(0));
        const std::vector<pid_t> children = VqTest::ChildrenOf(getpid());
        EXPECT_EQ(std::find(children.begin(), children.end(), program), children.end()) << "it would end as this process's zombie";
        kill(program, SIGKILL);
    }

    TEST(LaunchCommandLine, MissingProgramFailsToLaunch)
    {
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(StartDazazIredizireProcess({}, true));
        EXPECT_FALSE(StartDazazIredizireProcess({ "/nonexistent/folder/Pavane", "--start-hidden" }, false));
    }
} // namespace
