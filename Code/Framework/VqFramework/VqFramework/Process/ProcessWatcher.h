#pragma once
// Owns one started child: whether it still runs, waiting for it with a
// time-out, killing it, and the communicator on its standard streams. A
// watcher that is destroyed while its child still runs kills the child.

#include <VqFramework/Process/ProcessCommunicator.h>
#include <VqFramework/Process/ProcessLauncher.h>

#include <VqCore/std/containers.h>

namespace VqFramework
{
    class ProcessWatcher
    {
    public:
        virtual ~ProcessWatcher();

        //! Null when the launch failed; the caller owns the watcher.
        static ProcessWatcher* LaunchProcess(const ProcessLauncher::ProcessLaunchInfo& processLaunchInfo, ProcessCommunicationType communicationType);
        //! A waited run that is not given a limit of its own.
        static constexpr VQ::u32 DefaultOutputTimeLimitSeconds = 600;
        //! Runs the child to the end of its output and error streams and collects both. The child's input is
        //! closed at once (nothing feeds it); a child still writing when the time limit passes is ended, what it
        //! wrote is kept and the result is false.
        static bool LaunchProcessAndRetrieveOutput(const ProcessLauncher::ProcessLaunchInfo& processLaunchInfo,
            ProcessCommunicationType communicationType, ProcessOutput& outProcessOutput,
            VQ::u32 timeLimitSeconds = DefaultOutputTimeLimitSeconds);
        //! The child side: this process's own standard streams, or null.
        static VQStd::shared_ptr<ProcessCommunicatorForChildProcess> GetCommunicatorForChildProcess(ProcessCommunicationType communicationType);

        ProcessCommunicator* GetCommunicator() { return m_communicator; }

        bool IsProcessRunning(VQ::u32* outExitCode = nullptr);
        //! False when the child still runs after the given whole seconds (0: at once).
        bool WaitForProcessToExit(VQ::u32 waitTimeInSeconds, VQ::u32* outExitCode = nullptr);
        //! Sends SIGKILL; the exit code is not used on this platform. Does not wait.
        void TerminateProcess(VQ::u32 exitCode);

    private:
        ProcessWatcher();
        bool SpawnProcess(const ProcessLauncher::ProcessLaunchInfo& processLaunchInfo, ProcessCommunicationType communicationType);
        void InitProcessData(bool stdCommunication);
        static StdProcessCommunicator* CreateStdCommunicator();
        static StdProcessCommunicatorForChildProcess* CreateStdCommunicatorForChildProcess();

        ProcessData* m_pWatcherData = nullptr;
        ProcessCommunicator* m_communicator = nullptr;
    };
} // namespace VqFramework
