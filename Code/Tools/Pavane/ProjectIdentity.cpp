/*
 * Builds the project's name and the engine's branch token from two paths. A file system error
 * while looking for the manifest counts as no manifest.
 */
#include <ProjectIdentity.h>

#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/StringFunc/StringFuncPath.h>
#include <VqCore/Utils/EnginePaths.h>

#include <system_error>

namespace Pavane
{
    ProjectIdentity IdentifyProject(const std::filesystem::path& projectRoot, const std::string& enginePath)
    {
        ProjectIdentity identity;
        const std::filesystem::path manifest = projectRoot / "project.json";
        std::error_code error;
        if (std::filesystem::is_regular_file(manifest, error))
        {
            VQ::SettingsRegistryImpl registry;
            registry.MergeSettingsFile(manifest.c_str(), VQ::SettingsRegistryInterface::Format::JsonMergePatch, "/ZENO/Runtime/Manifest/Project");
            // The registry ends with this block, so the name is copied into the result here.
            identity.m_projectName = VQ::Utils::GetProjectName(&registry).c_str();
        }
        if (identity.m_projectName.empty())
        {
            // Reached without a manifest and with one that yields no name: /work/Robots then gives
            // "Robots".
            identity.m_projectName = projectRoot.filename().string();
        }
        if (!enginePath.empty())
        {
            VQStd::string token;
            VQ::StringFunc::AssetPath::CalculateBranchToken(enginePath.c_str(), token);
            identity.m_branchToken = token.c_str();
        }
        return identity;
    }
} // namespace Pavane
