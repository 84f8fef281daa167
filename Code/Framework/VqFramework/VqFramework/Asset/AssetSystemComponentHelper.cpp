#include <VqFramework/Asset/AssetSystemComponentHelper.h>

#include <VqFramework/Process/ProcessLauncher.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/PlatformId/PlatformDefaults.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/StringFunc/StringFuncPath.h>
#include <VqCore/Utils/EnginePaths.h>
#include <VqCore/Utils/ExecutablePath.h>

#include <atomic>
#include <limits>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

VQ_CVAR(bool, ap_tether_lifetime, true, nullptr, VQ::ConsoleFunctorFlags::Null,
    "If enabled, a parent process that launches the AP will terminate the AP on exit");

namespace VqFramework::AssetSystem
{
    namespace
    {
        constexpr const char* s_bootstrapRoot = "/Vantor/VqCore/Bootstrap";
        constexpr const char* s_window = "AssetSystemComponent";

        //! Prints an informational line once per process, at trace level 5 and
        //! above; the once-flag is used up even when the level hides the line.
        void PrintOnce(std::atomic<bool>& printed, const char* format, const char* argument = nullptr)
        {
            if (printed.exchange(true))
            {
                return;
            }
            if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 5)
            {
                VQ_Printf(s_window, format, argument);
            }
        }

        //! The operating-system form of the key first, then the plain form.
        template<class T>
        bool ReadBootstrap(VQ::SettingsRegistryInterface* registry, const char* key, T& value)
        {
            return registry != nullptr && (registry->Get(value, BootstrapPlatformKey(key)) || registry->Get(value, BootstrapKey(key)));
        }

        // The tethered processors launched and not yet reaped: plain slots, so
        // that a signal handler reads them without a lock or an allocation.
        // Whoever takes a process id out of its slot reaps that child.
        constexpr int MaxLaunched = 4;
        std::atomic<int> g_launched[MaxLaunched];

        //! Every signal, held back on this thread while a child is started and
        //! recorded or taken and reaped: a handler that reaps the recorded
        //! children must see each child in its slot. Holding only the signals
        //! that end a process is not enough: one sent to the process is then
        //! handled on another thread, whose handler first holds this thread
        //! still with a signal of its own, which would stop it between the
        //! start and the record. Held back, that signal waits for the record,
        //! and the handler waits for this thread to stand still.
        class EverySignalHeld
        {
        public:
            EverySignalHeld()
            {
                sigset_t every;
                sigfillset(&every);
                pthread_sigmask(SIG_BLOCK, &every, &m_previous);
            }
            ~EverySignalHeld() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
            EverySignalHeld(const EverySignalHeld&) = delete;
            EverySignalHeld& operator=(const EverySignalHeld&) = delete;

        private:
            sigset_t m_previous;
        };

        //! False when every slot holds a processor.
        bool RememberLaunched(int pid)
        {
            for (std::atomic<int>& slot : g_launched)
            {
                int empty = 0;
                if (slot.compare_exchange_strong(empty, pid))
                {
                    return true;
                }
            }
            return false;
        }

        void Reap(int pid)
        {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
            {
            }
        }

        enum class ChildState
        {
            Running,
            Ended, //!< waiting to be reaped
            Gone,  //!< reaped by somebody else: its id may be another process's by now
        };

        //! Watches the child until it ends or the deadline passes, without
        //! reaping it, so that its id stays its own until it is taken from its slot.
        ChildState WaitForEnd(int pid, std::chrono::steady_clock::time_point deadline)
        {
            for (;;)
            {
                siginfo_t info{};
                if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
                {
                    if (errno == EINTR)
                    {
                        continue;
                    }
                    return ChildState::Gone;
                }
                if (info.si_pid == pid)
                {
                    return ChildState::Ended;
                }
                if (std::chrono::steady_clock::now() >= deadline)
                {
                    return ChildState::Running;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }

        //! The time the given seconds from now end, none for a time not above 0 (or not a number). A time longer
        //! than the clock can still count, infinity included, has no end: converted, it would overflow the clock's
        //! count and lie in the past.
        std::chrono::steady_clock::time_point DeadlineAfter(float timeoutSeconds)
        {
            using Clock = std::chrono::steady_clock;
            const Clock::time_point now = Clock::now();
            if (!(timeoutSeconds > 0.0f))
            {
                return now;
            }
            const double room = std::chrono::duration<double>(Clock::time_point::max() - now).count() - 1.0;
            if (static_cast<double>(timeoutSeconds) >= room)
            {
                return Clock::time_point::max();
            }
            return now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds));
        }

        //! Four decimal octets of one to three digits, 0 to 255, without leading zeros: anything else is
        //! no address of this form, and the resolver would look it up as a name, or read a leading zero
        //! as octal (010 is 8) and reach another host.
        bool IsDottedIpv4(const VQStd::string& address)
        {
            int groups = 0;
            std::size_t position = 0;
            while (groups < 4)
            {
                std::size_t digits = 0;
                int value = 0;
                while (position + digits < address.size() && address[position + digits] >= '0' && address[position + digits] <= '9' && digits < 4)
                {
                    value = value * 10 + (address[position + digits] - '0');
                    ++digits;
                }
                if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && address[position] == '0'))
                {
                    return false;
                }
                position += digits;
                ++groups;
                if (groups < 4)
                {
                    if (position >= address.size() || address[position] != '.')
                    {
                        return false;
                    }
                    ++position;
                }
            }
            return position == address.size();
        }
    } // namespace

    VQStd::string BootstrapPlatformKey(const char* name)
    {
        return VQStd::string::format("%.*s/%s_%.*s", static_cast<int>(std::strlen(s_bootstrapRoot)), s_bootstrapRoot, "linux",
            static_cast<int>(std::strlen(name)), name);
    }

    VQStd::string BootstrapKey(const char* name)
    {
        return VQStd::string::format("%.*s/%.*s", static_cast<int>(std::strlen(s_bootstrapRoot)), s_bootstrapRoot,
            static_cast<int>(std::strlen(name)), name);
    }

    bool ReadConnectionSettingsFromSettingsRegistry(ConnectionSettings& outSettings)
    {
        static std::atomic<bool> s_ipEmpty{ false }, s_ipMissing{ false }, s_portMissing{ false }, s_platformEmpty{ false },
            s_platformMissing{ false }, s_tokenEmpty{ false }, s_tokenMissing{ false };

        VQ::SettingsRegistryInterface* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
        bool result = true;

        VQStd::string ip;
        if (ReadBootstrap(registry, "remote_ip", ip))
        {
            if (ip.empty())
            {
                PrintOnce(s_ipEmpty, "Ip is empty, setting 127.0.0.1\n");
                ip = "127.0.0.1";
            }
            else if (!IsDottedIpv4(ip))
            {
                VQ_Error(s_window, false, "IP address of the Dazaz Iredizire is invalid!\nMake sure the remote_ip in the bootstrap.cfg is correct.\n");
                result = false;
            }
        }
        else
        {
            PrintOnce(s_ipMissing, "Failed to find ip, setting 127.0.0.1\n");
            ip = "127.0.0.1";
        }
        outSettings.processorAddress = ip;

        VQ::s64 port = 0;
        if (ReadBootstrap(registry, "remote_port", port))
        {
            // Cut to 16 bits, a port out of range would reach whatever listens at the remainder.
            if (port < 0 || port > std::numeric_limits<VQ::u16>::max())
            {
                VQ_Error(s_window, false, "Port of the Dazaz Iredizire is invalid!\nMake sure the remote_port in the bootstrap.cfg is correct.\n");
                result = false;
                port = 45643;
            }
            outSettings.processorPort = static_cast<VQ::u16>(port);
        }
        else
        {
            PrintOnce(s_portMissing, "Failed to find port, setting 45643\n");
            outSettings.processorPort = 45643;
        }

        VQStd::string platform;
        if (ReadBootstrap(registry, "assets", platform))
        {
            if (platform.empty())
            {
                platform = VQStd::string(VQ::PlatformDefaults::OSPlatformToDefaultAssetPlatform("Linux"));
                PrintOnce(s_platformEmpty, "Asset platform read from bootstrap is empty, setting %s\n", platform.c_str());
            }
        }
        else
        {
            PrintOnce(s_platformMissing, "Failed to find asset platform, setting 'pc'\n");
            platform = "pc";
        }
        outSettings.assetPlatform = platform;

        VQStd::string token;
        const VQStd::string tokenKey = VQStd::string::format("%s/%s", s_bootstrapRoot, "dazazIredizire_branch_token");
        const bool tokenFound = registry != nullptr && registry->Get(token, tokenKey);
        if (!tokenFound || token.empty())
        {
            // What the application computes for CalculateBranchTokenForEngineRoot.
            VQ::StringFunc::AssetPath::CalculateBranchToken(VQStd::string_view(VQ::Utils::GetEnginePath(registry).c_str()), token);
            PrintOnce(tokenFound ? s_tokenEmpty : s_tokenMissing,
                tokenFound ? "Branch token read from bootstrap is empty. Calculating Branch Token: %s\n"
                           : "Failed to read branch token from bootstrap. Calculating Branch Token: %s\n",
                token.c_str());
        }
        outSettings.branchToken = token;

        const auto projectName = VQ::Utils::GetProjectName(registry);
        if (projectName.empty())
        {
            VQ_Error(s_window, false, "Failed to read project name from registry");
            result = false;
        }
        outSettings.projectName = projectName.c_str();

        VQ::s64 value = 0;
        if (ReadBootstrap(registry, "connect_to_remote", value))
        {
            outSettings.connectionDirection = value;
        }
        if (ReadBootstrap(registry, "wait_for_connect", value))
        {
            outSettings.waitForConnect = value != 0;
        }
        if (ReadBootstrap(registry, "connect_ap_timeout", value))
        {
            outSettings.connectTimeout = static_cast<float>(value);
        }
        if (ReadBootstrap(registry, "launch_ap_timeout", value))
        {
            outSettings.launchTimeout = static_cast<float>(value);
        }
        if (ReadBootstrap(registry, "wait_ap_ready_timeout", value))
        {
            outSettings.readyTimeout = static_cast<float>(value);
        }
        return result;
    }

    VQStd::vector<VQStd::string> BuildDazazIredizireCommandLine(const char* executableFolder)
    {
        VQStd::string engineRoot, projectPath, projectCachePath, projectUserPath;
        if (VQ::SettingsRegistryInterface* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get())
        {
            registry->Get(engineRoot, "/ZENO/Runtime/FilePaths/EngineRootFolder");
            registry->Get(projectPath, "/ZENO/Runtime/FilePaths/SourceProjectPath");
            registry->Get(projectCachePath, "/ZENO/Runtime/FilePaths/CacheProjectRootFolder");
            registry->Get(projectUserPath, "/ZENO/Runtime/FilePaths/SourceProjectUserPath");
        }

        const VQStd::string candidates[] = {
            executableFolder && executableFolder[0] != '\0' ? VQStd::string(executableFolder) + "/Pavane" : VQStd::string(),
            engineRoot.empty() ? VQStd::string() : engineRoot + "/bin/Linux/release/Pavane",
            engineRoot.empty() ? VQStd::string() : engineRoot + "/bin/Linux/release/Default/Pavane",
        };
        VQStd::vector<VQStd::string> commandLine;
        for (const VQStd::string& candidate : candidates)
        {
            if (!candidate.empty() && VQ::IO::SystemFile::Exists(candidate.c_str()))
            {
                commandLine.push_back(candidate);
                break;
            }
        }
        if (commandLine.empty())
        {
            return commandLine;
        }
        commandLine.push_back("--start-hidden");
        const std::pair<const char*, const VQStd::string*> paths[] = {
            { "--engine-path=", &engineRoot },
            { "--project-path=", &projectPath },
            { "--project-cache-path=", &projectCachePath },
            { "--project-user-path=", &projectUserPath },
        };
        for (const auto& [option, path] : paths)
        {
            if (!path->empty())
            {
                commandLine.push_back(VQStd::string(option) + *path);
            }
        }
        return commandLine;
    }

    bool StartDazazIredizireProcess(const VQStd::vector<VQStd::string>& commandLine, bool tethered, int* childProcessId)
    {
        if (commandLine.empty())
        {
            return false;
        }
        ProcessLauncher::ProcessLaunchInfo launchInfo;
        launchInfo.m_commandlineParameters = commandLine;
        launchInfo.m_showWindow = false;
        launchInfo.m_tetherLifetime = tethered;
        // Untethered it is to outlive this process: it must not end with this process's session or group.
        launchInfo.m_ownSession = !tethered;
        ProcessData processData;
        const char* nullDevice = VQ::IO::SystemFile::GetNullFilename();
        processData.m_stdOutFileDescriptor = open(nullDevice, O_WRONLY | O_CLOEXEC);
        processData.m_stdErrFileDescriptor = open(nullDevice, O_WRONLY | O_CLOEXEC);
        const bool started = ProcessLauncher::LaunchProcess(launchInfo, processData);
        // The launch closes the child's ends it used; one that returned early leaves them here.
        for (int descriptor : { processData.m_stdOutFileDescriptor, processData.m_stdErrFileDescriptor })
        {
            if (descriptor >= 0)
            {
                close(descriptor);
            }
        }
        // Untethered, the child was only the go-between and is gone: the program's id is not known here.
        if (started && tethered && childProcessId != nullptr)
        {
            *childProcessId = processData.m_childProcessId;
        }
        return started;
    }

    bool LaunchDazazIredizire()
    {
        char executableFolder[VQ::IO::MaxPathLength] = {};
        VQ::Utils::GetExecutableDirectory(executableFolder, sizeof(executableFolder));
        return LaunchDazazIredizire(BuildDazazIredizireCommandLine(executableFolder));
    }

    bool LaunchDazazIredizire(const VQStd::vector<VQStd::string>& commandLine, int* childProcessId)
    {
        const bool tethered = ap_tether_lifetime;
        int pid = -1;
        bool launched = false;
        {
            const EverySignalHeld held;
            launched = !commandLine.empty() && StartDazazIredizireProcess(commandLine, tethered, &pid);
            if (launched && tethered && !RememberLaunched(pid))
            {
                // The slots may hold processors that have ended since: they give room once reaped.
                for (std::atomic<int>& slot : g_launched)
                {
                    int held = slot.load();
                    if (held > 0)
                    {
                        const ChildState state = WaitForEnd(held, std::chrono::steady_clock::now());
                        if (state != ChildState::Running && slot.compare_exchange_strong(held, 0) && state == ChildState::Ended)
                        {
                            Reap(held);
                        }
                    }
                }
                if (!RememberLaunched(pid))
                {
                    // Left out of the slots, it would run on past every end and kill, unknown to them: it is not
                    // kept, and the launch fails.
                    kill(pid, SIGKILL);
                    Reap(pid);
                    launched = false;
                }
            }
        }
        if (!launched)
        {
            AssetSystemInfoBus::Broadcast(&AssetSystemInfoNotifications::OnAssetSystemError, 0u);
        }
        else if (childProcessId != nullptr)
        {
            *childProcessId = pid;
        }
        return launched;
    }

    void EndLaunchedDazazIredizire(float timeoutSeconds)
    {
        const auto deadline = DeadlineAfter(timeoutSeconds);
        for (std::atomic<int>& slot : g_launched)
        {
            int pid = slot.load();
            if (pid <= 0)
            {
                continue;
            }
            const ChildState state = WaitForEnd(pid, deadline);
            const EverySignalHeld held;
            if (slot.compare_exchange_strong(pid, 0) && state != ChildState::Gone)
            {
                if (state == ChildState::Running)
                {
                    kill(pid, SIGKILL);
                }
                Reap(pid);
            }
        }
    }

    void KillLaunchedDazazIredizire()
    {
        for (std::atomic<int>& slot : g_launched)
        {
            if (const int pid = slot.exchange(0); pid > 0)
            {
                kill(pid, SIGKILL);
                Reap(pid);
            }
        }
    }
} // namespace VqFramework::AssetSystem
