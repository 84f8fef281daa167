#pragma once
// Starting other programs from an argument vector (never through a shell):
// the launch description, the per-child data and the launcher itself.

#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqFramework
{
    //! Per child, owned by its watcher. The descriptors are the child's ends of
    //! its pipes (-1 = inherit the parent's stream) until the launch closes them.
    struct ProcessData
    {
        int m_stdInFileDescriptor = -1;
        int m_stdOutFileDescriptor = -1;
        int m_stdErrFileDescriptor = -1;
        int m_childProcessId = -1;
        bool m_childProcessIsDone = false;
        //! The ended child's exit status (or the signal that ended it), kept by whichever call collected it.
        VQ::u32 m_exitCode = 0;
    };

    enum ProcessCommunicationType
    {
        COMMUNICATOR_TYPE_STDINOUT = 0,
        COMMUNICATOR_TYPE_NONE = 1,
    };

    namespace ProcessLauncher
    {
        enum ProcessPriority
        {
            PROCESSPRIORITY_NORMAL = 0,
            PROCESSPRIORITY_BELOWNORMAL = 1,
            PROCESSPRIORITY_IDLE = 2,
        };

        enum ProcessLaunchResult
        {
            PLR_Success = 0,
            PLR_MissingFile = 1,
        };

        struct ProcessLaunchInfo
        {
            //! May be empty: the first parameter is then the program.
            VQStd::string m_processExecutableString;
            //! One text split at blanks (double quotes group), or the arguments as they are.
            VQStd::variant<VQStd::string, VQStd::vector<VQStd::string>> m_commandlineParameters;
            //! Empty: the child inherits the parent's working folder.
            VQStd::string m_workingDirectory;
            ProcessPriority m_processPriority = PROCESSPRIORITY_NORMAL;
            //! NAME=value texts; null inherits the parent's environment.
            VQStd::vector<VQStd::string>* m_environmentVariables = nullptr;
            //! Written by the launch although the description is passed as const.
            mutable ProcessLaunchResult m_launchResult = PLR_Success;
            bool m_showWindow = true;
            //! The child is sent SIGTERM when the parent dies.
            bool m_tetherLifetime = false;
            //! Untethered only: the program runs in a session of its own as a grandchild that nothing here waits
            //! for, so that it outlives this process and a signal to this process's group (an interrupt from the
            //! terminal) does not reach it. The child between them ends at once and is reaped by the launch.
            bool m_ownSession = false;

            VQStd::string GetCommandLineParametersAsString() const;
        };

        //! The string form split into arguments: a blank ends one (two blanks give an empty one), '"' toggles quoting.
        VQStd::vector<VQStd::string> SplitCommandLineParameters(VQStd::string_view parameters);

        //! True when the child started; the data then holds its process id.
        bool LaunchProcess(const ProcessLaunchInfo& processLaunchInfo, ProcessData& processData);
        //! The child inherits the parent's output and error and is never waited for.
        bool LaunchUnwatchedProcess(const ProcessLaunchInfo& processLaunchInfo);
        //! The exit code of a child whose status nobody can learn any more (collected elsewhere, as the kernel does
        //! while SIGCHLD is ignored): not 0, since an end that is not known is no success.
        constexpr VQ::u32 LostExitCode = 0xFFFFFFFFu;
        //! True when the child has ended (or does not exist); the exit code is its status, the killing signal, or
        //! LostExitCode when it does not exist.
        bool IsChildProcessDone(int childProcessId, VQ::u32* exitCode = nullptr);
    } // namespace ProcessLauncher

    namespace ProcessUtils
    {
        //! Not counted on this platform: always 0.
        int ProcessCount(VQStd::string_view processName);
    } // namespace ProcessUtils
} // namespace VqFramework
