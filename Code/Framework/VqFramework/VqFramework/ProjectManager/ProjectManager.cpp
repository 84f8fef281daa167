/*
 * Decides at start-up whether the program can go on with a project. The command line is run
 * through a temporary settings registry to find a project root, and the root counts only when it
 * holds a project.json. Otherwise the user sees a message box and the separate project manager is
 * started from the running executable's own directory. The outcome goes back as a result value;
 * ending the program after a launch is left to the caller.
 */
#include <VqFramework/ProjectManager/ProjectManager.h>

#include <VqFramework/Process/ProcessLauncher.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Settings/CommandLine.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>
#include <VqCore/Utils/ExecutablePath.h>
#include <VqCore/Utils/Termination.h>

#include <cstdio>

namespace VqFramework::ProjectManager
{
    namespace
    {
        constexpr const char* ProjectManagerExecutable = "zeno";
        // Size of the message buffers; snprintf cuts a longer text, such as one with a very long
        // path, and still ends it with a null.
        constexpr std::size_t MessageBufferSize = 2048;

        bool Verbose()
        {
            return VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3;
        }

        // The registry is a local object and is gone when the search returns. The command line
        // goes in before the user registry is merged and is read back afterwards, so the last
        // merge and the root search work with what the registry then holds.
        VQ::IO::FixedMaxPath FindProjectRootFromCommandLine(int argc, char* argv[])
        {
            namespace MergeUtils = VQ::SettingsRegistryMergeUtils;
            VQ::CommandLine commandLine;
            commandLine.Parse(argc, argv);
            MergeUtils::ParseCommandLine(commandLine);
            VQ::SettingsRegistryImpl registry;
            MergeUtils::StoreCommandLineToRegistry(registry, commandLine);
            MergeUtils::MergeSettingsToRegistry_ZenoUserRegistry(registry, "Linux", {});
            MergeUtils::GetCommandLineFromRegistry(registry, commandLine);
            MergeUtils::MergeSettingsToRegistry_CommandLine(registry, commandLine, {});
            MergeUtils::FindEngineRoot(registry);
            return MergeUtils::FindProjectRoot(registry);
        }
    } // namespace

    ProjectPathCheckResult CheckProjectPathProvided(const int argc, char* argv[])
    {
        const VQ::IO::FixedMaxPath projectRoot = FindProjectRootFromCommandLine(argc, argv);
        if (!projectRoot.empty())
        {
            // A root alone is not enough: a directory without project.json is handled like a
            // missing project, only with its path in the message.
            const VQ::IO::FixedMaxPath projectJson = projectRoot / "project.json";
            if (VQ::IO::SystemFile::Exists(projectJson.c_str()))
            {
                return ProjectPathCheckResult::ProjectPathFound;
            }
            char message[MessageBufferSize];
            std::snprintf(message, sizeof(message),
                "No project was found at '%s'.\nThe Project Manager will be opened so you can choose a project.", projectJson.c_str());
            if (Verbose())
            {
                // The message holds a path, so it is passed as an argument to %s; as the format
                // string, a percent sign in the path would be read as a conversion.
                VQ_Printf("ProjectManager", "%s", message);
            }
            VQ::Utils::NativeErrorMessageBox("Project not found", message);
        }
        else
        {
            VQ::Utils::NativeErrorMessageBox("Project not found",
                "No project path was provided or detected.\nPlease provide a --project-path argument.\nThe Project Manager is being "
                "launched now so you can choose a project.");
        }

        if (LaunchProjectManager())
        {
            if (Verbose())
            {
                VQ_Printf("ProjectManager", "Project Manager launched successfully, requesting exit.");
            }
            return ProjectPathCheckResult::ProjectManagerLaunched;
        }
        VQ_Error("ProjectManager", false, "Project Manager failed to launch and no project selected!");
        return ProjectPathCheckResult::ProjectManagerLaunchFailed;
    }

    bool LaunchProjectManager(const VQStd::vector<VQStd::string>& commandLineArgs)
    {
        const VQ::IO::FixedMaxPath executablePath = VQ::Utils::GetExecutableDirectory() / ProjectManagerExecutable;
        if (!VQ::IO::SystemFile::Exists(executablePath.c_str()))
        {
            char message[MessageBufferSize];
            std::snprintf(message, sizeof(message),
                "The Project Manager was not found at '%s'.\nPlease verify ZENO is installed correctly and/or built if compiled from source. ",
                executablePath.c_str());
            VQ_Error("ProjectManager", false, "%s", message);
            VQ::Utils::NativeErrorMessageBox("Project Manager not found", message);
            return false;
        }
        ProcessLauncher::ProcessLaunchInfo launchInfo;
        // The first entry is the program's own path, as argv[0] is by convention; the caller's
        // arguments follow, so two of them make a list of three.
        VQStd::vector<VQStd::string> arguments{ VQStd::string(executablePath.c_str()) };
        arguments.insert(arguments.end(), commandLineArgs.begin(), commandLineArgs.end());
        launchInfo.m_commandlineParameters = std::move(arguments);
        return ProcessLauncher::LaunchUnwatchedProcess(launchInfo);
    }
} // namespace VqFramework::ProjectManager
