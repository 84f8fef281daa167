#pragma once
// Who the stand-in asset processor says it serves when it speaks first, as it
// does when it connects to a listening process: the project's name (from its
// project.json, else the folder's name) and the branch token of the engine.

#include <filesystem>
#include <string>

namespace Pavane
{
    struct ProjectIdentity
    {
        std::string m_projectName;
        //! Empty when no engine folder is known.
        std::string m_branchToken;
    };

    ProjectIdentity IdentifyProject(const std::filesystem::path& projectRoot, const std::string& enginePath);
} // namespace Pavane
