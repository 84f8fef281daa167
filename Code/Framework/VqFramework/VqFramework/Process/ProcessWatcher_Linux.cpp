/*
 * Runs the life of one child on Linux: pipes first, then the launch, then polling for its end, and
 * last the kill and clean-up in the destructor. The state shared by these steps is the
 * ProcessData, which the communicator and the launcher fill and which later keeps the collected
 * exit status. The kernel hands that status out once, so queries, waits and terminations all go
 * through CollectIfDone and look at the done flag before asking again. Nothing here takes a lock
 * around that data.
 */
#include <VqFramework/Process/ProcessWatcher.h>

#include <VqFramework/Process/ProcessCommunicator_Linux.h>
#include <VqFramework/Process/ProcessDescriptors_Linux.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace VqFramework
{
    namespace
    {
        bool Verbose()
        {
            return VQ::Debug::ITrace::Instance().GetTraceLogLevel() > 2;
        }
    } // namespace

    ProcessWatcher::ProcessWatcher()
        : m_pWatcherData(new ProcessData())
    {
    }

    ProcessWatcher::~ProcessWatcher()
    {
        if (m_pWatcherData)
        {
            // An id of -1 (nothing was launched) must not get as far as kill, where it would
            // address every process this one may signal. A launch in a session of its own arrives
            // with the done flag set, so its program is left running.
            if (!m_pWatcherData->m_childProcessIsDone && m_pWatcherData->m_childProcessId > 0 &&
                !ProcessLauncher::IsChildProcessDone(m_pWatcherData->m_childProcessId) &&
                !ProcessLauncher::IsChildProcessDone(m_pWatcherData->m_childProcessId))
            {
                kill(m_pWatcherData->m_childProcessId, SIGKILL);
                // Collect the killed child so that it leaves no zombie behind.
                waitpid(m_pWatcherData->m_childProcessId, nullptr, 0);
            }
        }
        // The communicator was given a pointer to the process data when it made the pipes, so it
        // goes before the data does.
        delete m_communicator;
        if (m_pWatcherData)
        {
            // Does nothing after a launch that got as far as the fork, which has already closed
            // these and set them to -1. It matters when the launch gave up earlier, for instance
            // with no program named.
            Internal::CloseChildDescriptors(*m_pWatcherData);
            delete m_pWatcherData;
        }
    }

    StdProcessCommunicator* ProcessWatcher::CreateStdCommunicator()
    {
        return new StdInOutProcessCommunicator();
    }

    StdProcessCommunicatorForChildProcess* ProcessWatcher::CreateStdCommunicatorForChildProcess()
    {
        return new StdInOutProcessCommunicatorForChildProcess();
    }

    void ProcessWatcher::InitProcessData(bool)
    {
    }

    bool ProcessWatcher::SpawnProcess(const ProcessLauncher::ProcessLaunchInfo& processLaunchInfo, ProcessCommunicationType communicationType)
    {
        if (communicationType == COMMUNICATOR_TYPE_STDINOUT)
        {
            StdProcessCommunicator* communicator = CreateStdCommunicator();
            // The pipes must exist before the launch, because the forked child takes its ends from
            // the process data.
            if (communicator->CreatePipesForProcess(m_pWatcherData))
            {
                m_communicator = communicator;
            }
            else
            {
                // The launch still goes ahead without pipes. The child then has no communicator,
                // which LaunchProcessAndRetrieveOutput answers with false.
                delete communicator;
            }
        }
        else if (communicationType != COMMUNICATOR_TYPE_NONE)
        {
            VQ_Assert(false, "communicationType %d not implemented", static_cast<int>(communicationType));
        }
        InitProcessData(m_communicator != nullptr);
        return ProcessLauncher::LaunchProcess(processLaunchInfo, *m_pWatcherData);
    }

    ProcessWatcher* ProcessWatcher::LaunchProcess(const ProcessLauncher::ProcessLaunchInfo& processLaunchInfo, ProcessCommunicationType communicationType)
    {
        ProcessWatcher* watcher = new ProcessWatcher();
        if (!watcher->SpawnProcess(processLaunchInfo, communicationType))
        {
            // The destructor finds no child to kill here and just frees the communicator, any open
            // child descriptors and the data.
            delete watcher;
            return nullptr;
        }
        return watcher;
    }

    bool ProcessWatcher::LaunchProcessAndRetrieveOutput(const ProcessLauncher::ProcessLaunchInfo& processLaunchInfo,
        ProcessCommunicationType communicationType, ProcessOutput& outProcessOutput, VQ::u32 timeLimitSeconds)
    {
        VQStd::unique_ptr<ProcessWatcher> watcher(LaunchProcess(processLaunchInfo, communicationType));
        if (!watcher)
        {
            if (Verbose())
            {
                VQ_Printf("Process Watcher", "ProcessWatcher::LaunchProcessAndRetrieveOutput: Unable to launch process '%s %s'\n",
                    processLaunchInfo.m_processExecutableString.c_str(), processLaunchInfo.GetCommandLineParametersAsString().c_str());
            }
            return false;
        }
        ProcessCommunicator* communicator = watcher->GetCommunicator();
        if (communicator && communicator->IsValid())
        {
            // Comes before the read: a child that reads its input to the end would otherwise wait
            // for more while this side waits for its output.
            communicator->CloseInput();
            // Seconds become milliseconds in 64 bits, then are capped to fit an int: 600 gives
            // 600000, while 3000000 would give 3000000000 and is cut to INT_MAX, about 24.8 days.
            const int limit = static_cast<int>(std::min<VQ::u64>(static_cast<VQ::u64>(timeLimitSeconds) * 1000, INT_MAX));
            // True speaks for the output alone; the child's exit code is not looked at, and a
            // failing program can still give true.
            if (communicator->ReadIntoProcessOutput(outProcessOutput, limit))
            {
                return true;
            }
            VQ_Warning("Process Watcher", false, "'%s %s' did not finish within %u seconds and was ended\n",
                processLaunchInfo.m_processExecutableString.c_str(), processLaunchInfo.GetCommandLineParametersAsString().c_str(),
                timeLimitSeconds);
            // This only sends the signal. The watcher's destructor, run by the return below,
            // collects the child.
            watcher->TerminateProcess(0);
            return false;
        }
        if (Verbose())
        {
            VQ_Printf("Process Watcher", "ProcessWatcher::LaunchProcessAndRetrieveOutput: No communicator for watcher's process (%s %s)!\n",
                processLaunchInfo.m_processExecutableString.c_str(), processLaunchInfo.GetCommandLineParametersAsString().c_str());
        }
        return false;
    }

    VQStd::shared_ptr<ProcessCommunicatorForChildProcess> ProcessWatcher::GetCommunicatorForChildProcess(ProcessCommunicationType communicationType)
    {
        switch (communicationType)
        {
        case COMMUNICATOR_TYPE_STDINOUT:
        {
            VQStd::shared_ptr<StdProcessCommunicatorForChildProcess> communicator(CreateStdCommunicatorForChildProcess());
            // When attaching fails, the shared pointer frees the communicator on the way out.
            return communicator->AttachToExistingPipes() ? communicator : nullptr;
        }
        case COMMUNICATOR_TYPE_NONE:
            VQ_Assert(false, "No communicator for communicationType %d", static_cast<int>(communicationType));
            return nullptr;
        default:
            VQ_Assert(false, "communicationType %d not implemented", static_cast<int>(communicationType));
            return nullptr;
        }
    }

    namespace
    {
        //! Collects the child if it has ended. Its status can be collected once only: it is kept, so that a call
        //! that did not ask for it (a termination, a bare question) does not leave a later wait to answer 0.
        bool CollectIfDone(ProcessData& data)
        {
            VQ::u32 exitCode = 0;
            // Does not block. Call it only while the done flag is unset: asking again for a
            // collected child finds no such process and would replace the kept code with
            // LostExitCode.
            if (ProcessLauncher::IsChildProcessDone(data.m_childProcessId, &exitCode))
            {
                data.m_childProcessIsDone = true;
                // A child ended by a signal gives the signal's number, so one killed with SIGKILL
                // reads as 9, the same as a program that exits with 9.
                data.m_exitCode = exitCode;
            }
            return data.m_childProcessIsDone;
        }
    } // namespace

    bool ProcessWatcher::IsProcessRunning(VQ::u32* outExitCode)
    {
        if (!m_pWatcherData)
        {
            VQ_Assert(false, "No watcher data");
            return false;
        }
        // The status is kept once collected: a question after the exit was seen (by a wait, say) answers the
        // same code, not whatever the caller's variable held.
        if ((m_pWatcherData->m_childProcessIsDone || CollectIfDone(*m_pWatcherData)) && outExitCode)
        {
            *outExitCode = m_pWatcherData->m_exitCode;
        }
        // The flag is up to date even when no exit code was asked for, since the condition above
        // tests outExitCode last. While the child runs, the caller's variable is left untouched.
        return !m_pWatcherData->m_childProcessIsDone;
    }

    bool ProcessWatcher::WaitForProcessToExit(VQ::u32 waitTimeInSeconds, VQ::u32* outExitCode)
    {
        if (!m_pWatcherData)
        {
            VQ_Assert(false, "No watcher data");
            return false;
        }
        const auto answer = [this, outExitCode]() {
            if (outExitCode)
            {
                *outExitCode = m_pWatcherData->m_exitCode;
            }
            return true;
        };
        // Checked before the time limit, so a wait of 0 seconds still reports a child that has
        // already ended.
        if (m_pWatcherData->m_childProcessIsDone || CollectIfDone(*m_pWatcherData))
        {
            return answer();
        }
        // Measured on a steady clock: whole wall-clock seconds would end a one-second wait as soon as the
        // clock's second changes, at any moment of the first second, and a clock set back would stretch it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitTimeInSeconds);
        if (waitTimeInSeconds == 0)
        {
            return false;
        }
        for (;;)
        {
            // Polls every 100 microseconds or a little slower, at most about 10000 rounds for a
            // one-second wait.
            usleep(100);
            if (CollectIfDone(*m_pWatcherData))
            {
                return answer();
            }
            // Tested after the collection, so a child that ends during the last sleep still counts
            // as ended. On false it keeps running and can be waited for again.
            if (std::chrono::steady_clock::now() >= deadline)
            {
                return false;
            }
        }
    }

    void ProcessWatcher::TerminateProcess(VQ::u32)
    {
        if (!m_pWatcherData)
        {
            VQ_Assert(false, "No watcher data");
            return;
        }
        // The id of a collected child is free for the kernel to give to another process, which a
        // signal would then hit.
        if (m_pWatcherData->m_childProcessIsDone)
        {
            return;
        }
        // A child that has already ended keeps its own exit code this way. After the kill the done
        // flag stays unset until a later query, wait or the destructor collects the child.
        if (!CollectIfDone(*m_pWatcherData))
        {
            kill(m_pWatcherData->m_childProcessId, SIGKILL);
        }
    }
} // namespace VqFramework
