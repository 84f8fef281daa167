/*
 * Looks up rendering resources through the engine's interfaces, asset catalog and pass system, and
 * answers a miss with an empty value, a failed outcome or an early return instead of an exception.
 * Shader requests run as a chain: a path becomes an asset id, the id a loaded asset, and the asset
 * a shader instance, with an invalid or empty result passed down so that later steps stop early.
 * The remaining helpers read thread counts from a compute shader, copy a pipeline descriptor out
 * of its asset, or insert a requested pass into a pipeline. Nothing is cached here, so callers
 * keep what they get.
 */
#include <Lumora/RPI.Public/PipelineUtils.h>

#include <Lumora/RPI.Public/Pass/PassFilter.h>
#include <Lumora/RPI.Public/Pass/PassSystemInterface.h>
#include <Lumora/RPI.Public/RPISystemInterface.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/Shader/LoadShaderAsset.h>
#include <Lumora/RPI.Public/ViewportContextBus.h>
#include <Lumora/RPI.Reflect/Asset/AssetUtils.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAsset.h>
#include <Lumora/RPI.Reflect/Pass/PassRequest.h>
#include <Lumora/RPI.Reflect/System/AnyAsset.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Report.h>

#include <limits>

namespace VQ::RPI
{
    namespace
    {
        // Shader and texture reports go under this window, pipeline and pass reports under the
        // next. The two names differ by a space, so a log search for one does not match the other.
        constexpr const char* ShaderWindow = "RPI Utils";
        constexpr const char* PipelineWindow = "RPIUtils";
    } // namespace

    // Null when no viewport context manager is registered, so callers must test the result.
    ViewportContextPtr GetDefaultViewportContext()
    {
        const ViewportContextRequestsInterface* manager = ViewportContextRequestsInterface::Get();
        return manager ? manager->GetDefaultViewportContext() : nullptr;
    }

    // Null when there is no default viewport context, which includes having no manager at all.
    WindowContextSharedPtr GetDefaultWindowContext()
    {
        const ViewportContextPtr context = GetDefaultViewportContext();
        return context ? context->GetWindowContext() : nullptr;
    }

    // False also when no RPI system is registered: a false answer does not prove that a real
    // renderer is running.
    bool IsNullRenderer()
    {
        const RPISystemInterface* system = RPISystemInterface::Get();
        return system && system->IsNullRenderer();
    }

    // Asks the catalog first. A critical shader gets a second chance: it is loaded by its product
    // path and the id is taken from the loaded asset. If that fails too, control falls through to
    // the general error, so a missing critical shader is reported twice. The result is then an
    // invalid id.
    VQ::Data::AssetId GetShaderAssetId(const VQStd::string& shaderFilePath, bool isCritical)
    {
        VQ::Data::AssetId id;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(
            id, &VQ::Data::AssetCatalogRequests::GetAssetIdByPath, shaderFilePath.c_str(), VQ::Data::AssetType(), false);
        if (id.IsValid())
        {
            return id;
        }
        if (isCritical)
        {
            const VQ::Data::Asset<ShaderAsset> loaded = LoadShaderAssetFromProductPath(shaderFilePath.c_str(), AssetUtils::TraceLevel::Error);
            if (loaded.IsReady())
            {
                return loaded.GetId();
            }
            VQ_Error(ShaderWindow, false, "Could not load critical shader [%s]", shaderFilePath.c_str());
        }
        VQ_Error(ShaderWindow, false, "Failed to get asset id for shader [%s]", shaderFilePath.c_str());
        return {};
    }

    VQ::Data::Asset<ShaderAsset> FindShaderAsset(VQ::Data::AssetId shaderAssetId, const VQStd::string& shaderFilePath)
    {
        // Stays quiet because GetShaderAssetId has already reported a path without an id. A caller
        // that passes its own invalid id gets an empty asset and no message.
        if (!shaderAssetId.IsValid())
        {
            return {};
        }
        // The loader is asked for no trace of its own, since the error below names both the path
        // and the id.
        VQ::Data::Asset<ShaderAsset> asset = AssetUtils::LoadAssetById<ShaderAsset>(shaderAssetId, AssetUtils::TraceLevel::None);
        if (!asset.IsReady())
        {
            VQ_Error(ShaderWindow, false, "Failed to find shader asset [%s] with asset ID [%s]", shaderFilePath.c_str(),
                shaderAssetId.ToString().c_str());
            return {};
        }
        return asset;
    }

    VQ::Data::Asset<ShaderAsset> FindShaderAsset(const VQStd::string& shaderFilePath)
    {
        return FindShaderAsset(GetShaderAssetId(shaderFilePath, false), shaderFilePath);
    }

    VQ::Data::Asset<ShaderAsset> FindCriticalShaderAsset(const VQStd::string& shaderFilePath)
    {
        return FindShaderAsset(GetShaderAssetId(shaderFilePath, true), shaderFilePath);
    }

    // The path serves the error texts; the id alone selects the asset. Returns null when the asset
    // is not ready or no instance can be made from it.
    VQ::Data::Instance<Shader> LoadShader(VQ::Data::AssetId shaderAssetId, const VQStd::string& shaderFilePath, const VQStd::string& supervariantName)
    {
        const VQ::Data::Asset<ShaderAsset> asset = FindShaderAsset(shaderAssetId, shaderFilePath);
        if (!asset.IsReady())
        {
            return nullptr;
        }
        VQ::Data::Instance<Shader> shader = Shader::FindOrCreate(asset, VQ::Name(supervariantName.c_str()));
        if (!shader)
        {
            VQ_Error(ShaderWindow, false, "Failed to find or create a shader instance from shader asset [%s] with asset ID [%s]",
                shaderFilePath.c_str(), shaderAssetId.ToString().c_str());
        }
        return shader;
    }

    VQ::Data::Instance<Shader> LoadShader(const VQStd::string& shaderFilePath, const VQStd::string& supervariantName)
    {
        return LoadShader(GetShaderAssetId(shaderFilePath, false), shaderFilePath, supervariantName);
    }

    VQ::Data::Instance<Shader> LoadCriticalShader(const VQStd::string& shaderFilePath, const VQStd::string& supervariantName)
    {
        return LoadShader(GetShaderAssetId(shaderFilePath, true), shaderFilePath, supervariantName);
    }

    VQ::Data::Instance<StreamingImage> LoadStreamingTexture(std::string_view path)
    {
        // A string view need not end in a zero, but the loader takes a C string, so the characters
        // are copied into a terminated one.
        const VQStd::string productPath(path.data(), path.size());
        const VQ::Data::Asset<StreamingImageAsset> asset =
            AssetUtils::LoadAssetFromProductPath<StreamingImageAsset>(productPath.c_str(), AssetUtils::TraceLevel::Error);
        if (!asset.IsReady())
        {
            VQ_Error(ShaderWindow, false, "Failed to get streaming image asset: %.*s", static_cast<int>(path.size()), path.data());
            return nullptr;
        }
        return StreamingImage::FindOrCreate(asset);
    }

    // Picks a single-aspect format for one half of a combined depth-stencil format.
    // D32_FLOAT_S8X24_UINT, for example, gives R32_FLOAT for Depth and R8_UINT for Stencil.
    VQ::RHI::Format FindFormatForAspect(VQ::RHI::Format format, VQ::RHI::ImageAspect imageAspect)
    {
        // The test is for equality with both flags together: a format that has just one of them,
        // or neither, comes back unchanged whatever aspect is asked for.
        if (VQ::RHI::GetImageAspectFlags(format) != VQ::RHI::ImageAspectFlags::DepthStencil)
        {
            return format;
        }
        switch (imageAspect)
        {
        case VQ::RHI::ImageAspect::Stencil:
            return VQ::RHI::Format::R8_UINT;
        case VQ::RHI::ImageAspect::Depth:
            switch (format)
            {
            case VQ::RHI::Format::D32_FLOAT_S8X24_UINT:
                return VQ::RHI::Format::R32_FLOAT;
            case VQ::RHI::Format::D16_UNORM_S8_UINT:
                return VQ::RHI::Format::R16_UNORM;
            case VQ::RHI::Format::D24_UNORM_S8_UINT:
                return VQ::RHI::Format::R32_UINT;
            // A new combined format needs its own case above. Until then it asserts, and where
            // execution continues after the assert it is treated as R32_FLOAT.
            default:
                VQ_Assert(false, "Unknown DepthStencil format. Please update this function");
                return VQ::RHI::Format::R32_FLOAT;
            }
        // An aspect that is neither Depth nor Stencil keeps the combined format.
        default:
            return format;
        }
    }

    // Reads up to three integer arguments from an attribute of the compute stage. Any output
    // pointer may be null, and its argument is then neither required nor checked: with a null Z,
    // an attribute of two arguments succeeds.
    NumThreadsOutcome GetComputeShaderNumThreads(const VQ::Data::Asset<ShaderAsset>& shaderAsset, const VQ::Name& attributeName,
        uint16_t* numThreadsX, uint16_t* numThreadsY, uint16_t* numThreadsZ)
    {
        uint16_t* counts[3] = { numThreadsX, numThreadsY, numThreadsZ };
        // Outputs start at 1, so a failure leaves no count unset. Counts read before the failure
        // stay written: arguments 8, 0, 4 fail at the second and leave 8, 1, 1.
        for (uint16_t* count : counts)
        {
            if (count)
            {
                *count = 1;
            }
        }
        const char* hint = shaderAsset.GetHint().c_str();
        // The data is tested first because the arrow operator needs a loaded asset. An asset
        // without data thus ends in the same failure as a missing attribute.
        const std::optional<ShaderStageAttributeArguments> arguments =
            shaderAsset.GetData() ? shaderAsset->GetAttribute(VQ::RHI::ShaderStage::Compute, attributeName) : std::nullopt;
        if (!arguments)
        {
            return NumThreadsOutcome::Failure(
                VQStd::string::format("Couldn't find attribute '%s' in shader asset '%s'", attributeName.GetCStr(), hint));
        }
        for (size_t index = 0; index < 3; ++index)
        {
            if (!counts[index])
            {
                continue;
            }
            // The message gives a count, not an index: with two arguments and Z wanted, index 2
            // fails and the text asks for at least 3.
            if (index >= arguments->size())
            {
                return NumThreadsOutcome::Failure(VQStd::string::format(
                    "Was expecting at least '%zu' arguments in attribute '%s' from shader asset '%s'", index + 1, attributeName.GetCStr(), hint));
            }
            // The pointer form of any_cast yields null on a type mismatch. The match is exact, so
            // an argument stored as an unsigned integer is refused as well.
            const int* value = VQStd::any_cast<int>(&(*arguments)[index]);
            if (!value)
            {
                return NumThreadsOutcome::Failure(VQStd::string::format(
                    "Was expecting argument '%zu' in attribute '%s' to be of type 'int' from shader asset '%s'", index, attributeName.GetCStr(), hint));
            }
            // Cut to 16 bits, a count would give groups of another size than the shader declares.
            if (*value < 0 || *value > std::numeric_limits<uint16_t>::max())
            {
                // The largest count accepted is 65535; 65537 would be cut to 1.
                return NumThreadsOutcome::Failure(VQStd::string::format(
                    "Was expecting argument '%zu' in attribute '%s' to fit an unsigned 16-bit count from shader asset '%s'", index,
                    attributeName.GetCStr(), hint));
            }
            // A group of no threads is no group: a dispatch's number of groups is its threads divided by this.
            if (*value == 0)
            {
                return NumThreadsOutcome::Failure(VQStd::string::format(
                    "Was expecting argument '%zu' in attribute '%s' to be at least 1 from shader asset '%s'", index, attributeName.GetCStr(), hint));
            }
            *counts[index] = static_cast<uint16_t>(*value);
        }
        return NumThreadsOutcome::Success();
    }

    NumThreadsOutcome GetComputeShaderNumThreads(
        const VQ::Data::Asset<ShaderAsset>& shaderAsset, uint16_t* numThreadsX, uint16_t* numThreadsY, uint16_t* numThreadsZ)
    {
        return GetComputeShaderNumThreads(shaderAsset, VQ::Name("numthreads"), numThreadsX, numThreadsY, numThreadsZ);
    }

    // Writes straight into the dispatch arguments and touches just the three group sizes. On
    // failure they hold 1 or the values read so far, so check the outcome before dispatching.
    NumThreadsOutcome GetComputeShaderNumThreads(const VQ::Data::Asset<ShaderAsset>& shaderAsset, VQ::RHI::DispatchDirect& dispatchDirect)
    {
        return GetComputeShaderNumThreads(
            shaderAsset, &dispatchDirect.m_threadsPerGroupX, &dispatchDirect.m_threadsPerGroupY, &dispatchDirect.m_threadsPerGroupZ);
    }

    std::optional<RenderPipelineDescriptor> GetRenderPipelineDescriptorFromAsset(const VQ::Data::AssetId& pipelineAssetId, std::string_view nameSuffix)
    {
        // Loading goes through the asset manager, so a call before it exists or after it is gone
        // gives no descriptor, without a report.
        if (!pipelineAssetId.IsValid() || !VQ::Data::AssetManager::IsReady())
        {
            return std::nullopt;
        }
        VQ::Data::Asset<AnyAsset> asset(pipelineAssetId, VQ::VqTypeInfo<AnyAsset>::Uuid());
        // Loads the asset, and reports one that does not load or holds another type.
        const RenderPipelineDescriptor* stored = GetDataFromAnyAsset<RenderPipelineDescriptor>(asset);
        if (!stored)
        {
            // A ready asset here did load but holds no pipeline descriptor, so its id is named.
            // One that is not ready gets no further message.
            if (asset.IsReady())
            {
                VQ_Error(PipelineWindow, false, "Invalid render pipeline descriptor from asset %s", pipelineAssetId.ToString().c_str());
            }
            return std::nullopt;
        }
        // The suffix goes onto a copy, because the stored descriptor belongs to the asset and
        // other users would see the changed name. A stored name "Main" with suffix "_2" gives
        // "Main_2".
        RenderPipelineDescriptor descriptor = *stored;
        descriptor.m_name.append(nameSuffix.data(), nameSuffix.size());
        return descriptor;
    }

    std::optional<RenderPipelineDescriptor> GetRenderPipelineDescriptorFromAsset(const VQStd::string& pipelineAssetPath, std::string_view nameSuffix)
    {
        const VQ::Data::AssetId id = AssetUtils::GetAssetIdForProductPath(pipelineAssetPath.c_str(), AssetUtils::TraceLevel::Error);
        return id.IsValid() ? GetRenderPipelineDescriptorFromAsset(id, nameSuffix) : std::nullopt;
    }

    // Safe to repeat for the same request: a pass already in the pipeline is left where it is.
    // Failures are reported and leave without a result, so the caller cannot tell them from
    // success.
    void AddPassRequestToRenderPipeline(
        RenderPipeline* renderPipeline, const char* passRequestAssetFilePath, const char* referencePass, bool beforeReferencePass)
    {
        // A null path becomes an empty string, since both the loader and the %s in the messages
        // need a real one.
        const char* path = passRequestAssetFilePath ? passRequestAssetFilePath : "";
        PassSystemInterface* passSystem = PassSystemInterface::Get();
        if (!renderPipeline || !passSystem)
        {
            VQ_Error(PipelineWindow, false, "Can't add the pass of %s: %s", path, renderPipeline ? "there is no pass system" : "there is no render pipeline");
            return;
        }
        VQ::Data::Asset<AnyAsset> asset = AssetUtils::LoadAssetFromProductPath<AnyAsset>(path, AssetUtils::TraceLevel::Warning);
        // The request points into the asset's data, so the asset variable must outlive its last
        // use below.
        const PassRequest* request = asset.IsReady() ? GetDataFromAnyAsset<PassRequest>(asset) : nullptr;
        if (!request)
        {
            VQ_Error(PipelineWindow, false, "Can't load PassRequest from %s", path);
            return;
        }
        // The request's pass was added before.
        if (passSystem->FindFirstPass(PassFilter::CreateWithPassName(request->m_passName, renderPipeline)))
        {
            // The match is by pass name within this pipeline, so a different request asset that
            // reuses the name is skipped too, without a message.
            return;
        }
        const Ptr<Pass> pass = passSystem->CreatePassFromRequest(request);
        if (!pass)
        {
            VQ_Error(PipelineWindow, false, "Failed to create the pass from pass request [%s].", request->m_passName.GetCStr());
            return;
        }
        const VQ::Name referenceName(referencePass ? referencePass : "");
        // The reference pass decides the position, so it must be in the pipeline by now; the
        // pipeline's refusal is reported below.
        const bool added = beforeReferencePass ? renderPipeline->AddPassBefore(pass, referenceName) : renderPipeline->AddPassAfter(pass, referenceName);
        if (!added)
        {
            VQ_Error(PipelineWindow, false, "Failed to add pass [%s] to render pipeline [%s].", pass->GetName().GetCStr(), renderPipeline->GetId().GetCStr());
        }
    }
} // namespace VQ::RPI
