/*
 * Loads a shader asset by product path, leaving lookup and failure reporting to AssetUtils.
 */
#include <Lumora/RPI.Public/Shader/LoadShaderAsset.h>

namespace VQ::RPI
{
    Data::Asset<ShaderAsset> LoadShaderAssetFromProductPath(const char* productPath, AssetUtils::TraceLevel reporting)
    {
        return AssetUtils::LoadAssetFromProductPath<ShaderAsset>(productPath, reporting);
    }
} // namespace VQ::RPI
