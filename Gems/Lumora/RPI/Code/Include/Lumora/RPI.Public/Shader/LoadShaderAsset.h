#pragma once
// Loading the renderer's own shaders by product path, as the pipeline system
// and the material system do for their system shaders: the asset processor is
// asked to compile the shader first, then the product is loaded and waited for.
// In a distribution layout the engine's shader library lives under
// "shaderlib/render/" instead of "shaderlib/lumora/".

#include <Lumora/RPI.Reflect/Asset/AssetUtils.h>
#include <Lumora/RPI.Reflect/Shader/ShaderAsset.h>

#include <VqCore/Asset/AssetCommon.h>

namespace VQ::RPI
{
    //! The loaded shader asset; an empty reference, reported at the level, when it does not load.
    Data::Asset<ShaderAsset> LoadShaderAssetFromProductPath(const char* productPath, AssetUtils::TraceLevel reporting = AssetUtils::TraceLevel::Error);
} // namespace VQ::RPI
