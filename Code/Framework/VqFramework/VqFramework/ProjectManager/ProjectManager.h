#pragma once
// The start-up check that a project was given, and the launch of the separate
// project-manager program (named zeno, beside the running executable) when
// none was.

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqFramework::ProjectManager
{
    enum class ProjectPathCheckResult
    {
        ProjectManagerLaunchFailed = -1,
        ProjectManagerLaunched = 0,
        ProjectPathFound = 1,
    };

    //! Finds the project root from the command line alone; without a project.json there the project manager is started.
    ProjectPathCheckResult CheckProjectPathProvided(const int argc, char* argv[]);
    //! Starts the project manager unwatched with the given arguments.
    bool LaunchProjectManager(const VQStd::vector<VQStd::string>& commandLineArgs = {});
} // namespace VqFramework::ProjectManager
