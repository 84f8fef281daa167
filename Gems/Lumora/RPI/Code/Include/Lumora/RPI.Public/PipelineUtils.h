#pragma once
// Free helpers for recurring chores of renderer and feature code: the default
// viewport and window contexts, whether the null renderer runs, shader assets
// and instances by product path (the critical forms compile and load a path
// the catalog does not know yet), streaming textures by path, the view format
// of a depth or stencil aspect, the thread-group size a compute shader
// declares, render pipeline descriptors stored as generic assets, and passes
// added to a pipeline from pass-request assets.
// Stateless; loads block the calling thread. Failures are errors in the window
// "RPI Utils" (shaders and textures) or "RPIUtils" (pipeline descriptors) and
// answer the empty result.

#include <Lumora/RPI.Public/Image/StreamingImage.h>
#include <Lumora/RPI.Public/Shader/Shader.h>
#include <Lumora/RPI.Public/ViewportContext.h>
#include <Lumora/RPI.Public/WindowContext.h>
#include <Lumora/RPI.Reflect/Shader/ShaderAsset.h>
#include <Lumora/RPI.Reflect/System/RenderPipelineDescriptor.h>

#include <Lumora/RHI/DrawArguments.h>
#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/ImageSubresource.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/string/string.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace VQ::RPI
{
    //! Null without a viewport context manager or a default context.
    ViewportContextPtr GetDefaultViewportContext();
    WindowContextSharedPtr GetDefaultWindowContext();
    //! False without a pipeline system.
    bool IsNullRenderer();

    //! The catalog's id of the shader product. A critical shader the catalog does not know is compiled and loaded
    //! by path first ("Could not load critical shader [%s]" when that fails); an unknown one is reported as
    //! "Failed to get asset id for shader [%s]".
    VQ::Data::AssetId GetShaderAssetId(const VQStd::string& shaderFilePath, bool isCritical = false);
    //! The loaded shader asset; an invalid id answers the empty reference without a message.
    VQ::Data::Asset<ShaderAsset> FindShaderAsset(VQ::Data::AssetId shaderAssetId, const VQStd::string& shaderFilePath);
    VQ::Data::Asset<ShaderAsset> FindShaderAsset(const VQStd::string& shaderFilePath);
    VQ::Data::Asset<ShaderAsset> FindCriticalShaderAsset(const VQStd::string& shaderFilePath);
    //! The shader instance of the asset and supervariant, or null.
    VQ::Data::Instance<Shader> LoadShader(VQ::Data::AssetId shaderAssetId, const VQStd::string& shaderFilePath, const VQStd::string& supervariantName = "");
    VQ::Data::Instance<Shader> LoadShader(const VQStd::string& shaderFilePath, const VQStd::string& supervariantName = "");
    VQ::Data::Instance<Shader> LoadCriticalShader(const VQStd::string& shaderFilePath, const VQStd::string& supervariantName = "");

    //! The streaming image of the product at the path (the shader library is found under its shipped folder in a
    //! distribution layout), or null with "Failed to get streaming image asset: %.*s".
    VQ::Data::Instance<StreamingImage> LoadStreamingTexture(std::string_view path);

    //! The format a view of one aspect of a depth-stencil image reads; any other format is its own view format.
    VQ::RHI::Format FindFormatForAspect(VQ::RHI::Format format, VQ::RHI::ImageAspect imageAspect);

    using NumThreadsOutcome = VQ::Outcome<void, VQStd::string>;
    //! Fills the given counts (null ones are skipped) from the compute stage's attribute of that name; every given
    //! count starts at 1, and the first missing or non-int argument, or an int outside 0 to 65535, ends the call with
    //! its error.
    NumThreadsOutcome GetComputeShaderNumThreads(const VQ::Data::Asset<ShaderAsset>& shaderAsset, const VQ::Name& attributeName,
        uint16_t* numThreadsX, uint16_t* numThreadsY, uint16_t* numThreadsZ);
    //! The attribute "numthreads".
    NumThreadsOutcome GetComputeShaderNumThreads(
        const VQ::Data::Asset<ShaderAsset>& shaderAsset, uint16_t* numThreadsX, uint16_t* numThreadsY, uint16_t* numThreadsZ);
    //! Into the dispatch's threads per group.
    NumThreadsOutcome GetComputeShaderNumThreads(const VQ::Data::Asset<ShaderAsset>& shaderAsset, VQ::RHI::DispatchDirect& dispatchDirect);

    //! A copy of the descriptor a generic asset holds, its name followed by the suffix; no value when the asset does
    //! not load or holds something else ("Invalid render pipeline descriptor from asset %s").
    std::optional<RenderPipelineDescriptor> GetRenderPipelineDescriptorFromAsset(
        const VQ::Data::AssetId& pipelineAssetId, std::string_view nameSuffix = "");
    std::optional<RenderPipelineDescriptor> GetRenderPipelineDescriptorFromAsset(
        const VQStd::string& pipelineAssetPath, std::string_view nameSuffix = "");

    class RenderPipeline;
    //! Makes the pass the generic asset at the product path requests and puts it before (or after) the pipeline's
    //! pass of the reference name. A pipeline that already has a pass of the request's name is left as it is.
    //! Errors in the window "RPIUtils": "Can't load PassRequest from %s", "Failed to create the pass from pass
    //! request [%s].", "Failed to add pass [%s] to render pipeline [%s].".
    void AddPassRequestToRenderPipeline(
        RenderPipeline* renderPipeline, const char* passRequestAssetFilePath, const char* referencePass, bool beforeReferencePass);
} // namespace VQ::RPI
