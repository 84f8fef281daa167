#include <Importer/Validation/SignalCleanup.h>

#include <atomic>
#include <csignal>
#include <mutex>

namespace mujoco
{
    namespace
    {
        constexpr int MaxCleanups = 8;
        std::atomic<SignalCleanup> g_cleanups[MaxCleanups];

        void RunCleanupsAndDie(int signalNumber)
        {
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
        }

        constexpr int HandledSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT };

        void InstallHandlerOnce()
        {
            static std::once_flag once;
            std::call_once(once, []() {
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
                    sigemptyset(&handler.sa_mask);
                    for (const int other : HandledSignals)
                    {
                        sigaddset(&handler.sa_mask, other);
                    }
                    handler.sa_flags = SA_RESETHAND;
                    ::sigaction(signalNumber, &handler, nullptr);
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
} // namespace mujoco
