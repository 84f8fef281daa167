#include <Importer/Validation/SignalCleanup.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace mujoco
{
    namespace
    {
        constexpr int MaxCleanups = 8;
        std::atomic<SignalCleanup> g_cleanups[MaxCleanups];

        //! How long the handler waits for the other threads to stand still: a
        //! thread that holds the signal back (HoldEndingSignals) for longer
        //! is let be.
        constexpr long HoldWaitMilliseconds = 500;

        //! A real-time signal nobody else here uses: the C library keeps the
        //! first ones for itself, SIGRTMIN is past them.
        int HoldSignalNumber()
        {
            return SIGRTMIN + 5;
        }

        std::atomic<int> g_holdSignal{ 0 };
        std::atomic<int> g_heldThreads{ 0 };

        void WaitHere(int)
        {
            ++g_heldThreads;
            for (;;)
            {
                ::pause();
            }
        }

        //! Sends every other thread of the process the hold signal; returns how many were sent it.
        int HoldOtherThreads()
        {
            const int holdSignal = g_holdSignal.load();
            const int tasks = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (holdSignal == 0 || tasks < 0)
            {
                return 0;
            }
            const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
            const pid_t process = ::getpid();
            int sent = 0;
            alignas(8) char buffer[4096];
            for (;;)
            {
                const long read = ::syscall(SYS_getdents64, tasks, buffer, sizeof buffer);
                if (read <= 0)
                {
                    break;
                }
                for (long at = 0; at < read;)
                {
                    const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                    at += entry->d_reclen;
                    pid_t thread = 0;
                    const char* digit = entry->d_name;
                    for (; *digit >= '0' && *digit <= '9'; ++digit)
                    {
                        thread = thread * 10 + (*digit - '0');
                    }
                    if (*digit == '\0' && thread > 0 && thread != self && ::syscall(SYS_tgkill, process, thread, holdSignal) == 0)
                    {
                        ++sent;
                    }
                }
            }
            ::close(tasks);
            return sent;
        }

        void RunCleanupsAndDie(int signalNumber)
        {
            // A handler leaves errno as it found it: the signal raised below is only delivered once this
            // returns, and whatever runs before the process ends reads the errno it set itself.
            const int interruptedErrno = errno;
            const int sent = HoldOtherThreads();
            for (long waited = 0; g_heldThreads.load() < sent && waited < HoldWaitMilliseconds; ++waited)
            {
                timespec pause{ 0, 1000000 };
                ::nanosleep(&pause, nullptr);
            }
            for (std::atomic<SignalCleanup>& slot : g_cleanups)
            {
                if (const SignalCleanup cleanup = slot.load())
                {
                    cleanup();
                }
            }
            // Die of the signal, as the process would have without this handler.
            ::signal(signalNumber, SIG_DFL);
            ::raise(signalNumber);
            errno = interruptedErrno;
        }

        constexpr int HandledSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT };

        void FillEndingSignals(sigset_t& set)
        {
            sigemptyset(&set);
            for (const int other : HandledSignals)
            {
                sigaddset(&set, other);
            }
        }

        void InstallHandlerOnce()
        {
            static std::once_flag once;
            std::call_once(once, []() {
                bool installed = false;
                for (const int signalNumber : HandledSignals)
                {
                    struct sigaction current = {};
                    if (::sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
                        (current.sa_flags & SA_SIGINFO) != 0)
                    {
                        continue;
                    }
                    struct sigaction handler = {};
                    handler.sa_handler = RunCleanupsAndDie;
                    // A second signal waits until the tasks are done.
                    FillEndingSignals(handler.sa_mask);
                    handler.sa_flags = SA_RESETHAND;
                    installed = ::sigaction(signalNumber, &handler, nullptr) == 0 || installed;
                }
                const int holdSignal = HoldSignalNumber();
                struct sigaction current = {};
                if (installed && holdSignal <= SIGRTMAX && ::sigaction(holdSignal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
                {
                    struct sigaction hold = {};
                    hold.sa_handler = WaitHere;
                    FillEndingSignals(hold.sa_mask);
                    if (::sigaction(holdSignal, &hold, nullptr) == 0)
                    {
                        g_holdSignal = holdSignal;
                    }
                }
            });
        }
    } // namespace

    void AddSignalCleanup(SignalCleanup cleanup)
    {
        InstallHandlerOnce();
        for (std::atomic<SignalCleanup>& slot : g_cleanups)
        {
            SignalCleanup empty = nullptr;
            if (slot.compare_exchange_strong(empty, cleanup) || empty == cleanup)
            {
                return;
            }
        }
    }

    void HoldEndingSignals(sigset_t& previous)
    {
        sigset_t ending;
        FillEndingSignals(ending);
        sigaddset(&ending, HoldSignalNumber());
        pthread_sigmask(SIG_BLOCK, &ending, &previous);
    }
} // namespace mujoco
