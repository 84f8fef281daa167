#include <Lumora/RPI.Public/Shader/LoadShaderAsset.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>

#include <string_view>

namespace VQ::RPI
{
    Data::Asset<ShaderAsset> LoadShaderAssetFromProductPath(const char* productPath, AssetUtils::TraceLevel reporting)
    {
        VQStd::string path(productPath ? productPath : "");
        constexpr std::string_view SourcePrefix = "shaderlib/lumora/";
        constexpr std::string_view DistributionPrefix = "shaderlib/render/";
        if (VQ::SettingsRegistryInterface* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get())
        {
            if (VQ::SettingsRegistryMergeUtils::IsDistributionLayout(*registry) && std::string_view(path).substr(0, SourcePrefix.size()) == SourcePrefix)
            {
                path = VQStd::string(DistributionPrefix) + path.substr(SourcePrefix.size());
            }
        }
        AssetUtils::TryToCompileAsset(path.c_str(), reporting);
        return AssetUtils::LoadAssetFromProductPath<ShaderAsset>(path.c_str(), reporting);
    }
} // namespace VQ::RPI
