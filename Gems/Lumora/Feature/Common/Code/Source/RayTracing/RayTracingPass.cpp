/*
 * Runs one ray-tracing dispatch for a render pipeline. A pipeline state, its shader resource
 * groups and a shader table are derived from the pass data and the scene's ray-tracing feature
 * processor. Builds resolve where the ray grid's size comes from; the frame then declares the
 * TLAS, compiles arguments, table and groups, and submits a single item while recording commands.
 * Shader reloads and changed procedural geometry types drop the pipeline state and the table
 * together, and the next compile makes the table again. A step that fails leaves its member null
 * or the arguments flag false, which recording takes as a reason to submit nothing.
 */
#include <RayTracing/RayTracingPass.h>

#include <RayTracing/MaterialExtensionFeatureProcessorInterface.h>
#include <RayTracing/RayTracingFeatureProcessorInterface.h>

#include <Lumora/RPI.Public/Buffer/BufferSystemInterface.h>
#include <Lumora/RPI.Public/Pass/PassAttachment.h>
#include <Lumora/RPI.Public/Pass/PassUtils.h>
#include <Lumora/RPI.Public/PipelineUtils.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/Scene.h>
#include <Lumora/RPI.Public/SceneBus.h>
#include <Lumora/RPI.Public/Shader/ShaderVariant.h>

#include <Lumora/RHI.Reflect/BufferViewDescriptor.h>
#include <Lumora/RHI.Reflect/IndirectBufferLayout.h>
#include <Lumora/RHI/CommandList.h>
#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/FrameGraphCompileContext.h>
#include <Lumora/RHI/FrameGraphExecuteContext.h>
#include <Lumora/RHI/FrameGraphInterface.h>
#include <Lumora/RHI/RayTracingPipelineStateDescriptor.h>
#include <Lumora/RHI/RayTracingShaderTableDescriptor.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI/RHIUtils.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <memory>

namespace VQ::Render
{
    namespace
    {
        constexpr const char* Window = "PassSystem";
        constexpr const char* MissingFeatureProcessor = "RayTracingPass requires the RayTracingFeatureProcessor";

        // These slots are the keys with which layouts are looked up in the ray generation shader,
        // so they must agree with the binding slots its resource groups declare. A slot the shader
        // does not use yields no layout, and the matching group is then left out.
        constexpr uint32_t GlobalSrgBindingSlot = 0;
        constexpr uint32_t RayTracingSceneSrgBindingSlot = 1;
        constexpr uint32_t MaterialExtensionSrgBindingSlot = 3;
        constexpr uint32_t ViewSrgBindingSlot = 5;
        constexpr uint32_t SceneSrgBindingSlot = 6;

        // Shared by the pipeline state, which defines the group, and the shader table, whose first
        // hit record refers to it. The two must carry the same name or the record would point to
        // no group.
        VQ::Name HitGroupName()
        {
            return VQ::Name("HitGroup");
        }

        // One bit per device that can trace rays. Zero stands both for no such device and for an
        // RHI system that does not exist, and the constructor disables the pass in either case.
        VQ::RHI::MultiDevice::DeviceMask RayTracingDeviceMask()
        {
            const VQ::RHI::RHISystemInterface* rhiSystem = VQ::RHI::RHISystemInterface::Get();
            return rhiSystem ? rhiSystem->GetRayTracingSupport() : 0;
        }

        VQ::Name NameOf(const VQStd::string& text)
        {
            return VQ::Name(text.c_str());
        }
    } // namespace

    VQ::RPI::Ptr<RayTracingPass> RayTracingPass::Create(const VQ::RPI::PassDescriptor& descriptor)
    {
        return new RayTracingPass(descriptor);
    }

    // The descriptor is kept in a member because CreatePipelineState reads its data mappings again
    // after a reload, long after construction. The dispatch item gets its device mask here, before
    // the body checks whether that mask is empty.
    RayTracingPass::RayTracingPass(const VQ::RPI::PassDescriptor& descriptor)
        : RenderPass(descriptor)
        , m_passDescriptor(descriptor)
        , m_dispatchRaysItem(RayTracingDeviceMask())
    {
        // A trace is recorded outside a raster render pass, so this pass must not be merged into
        // one as a subpass.
        m_flags.m_canBeSubpass = false;
        if (RayTracingDeviceMask() == 0)
        {
            // Returning here skips the pass data and the pipeline state, so nothing is created for
            // a machine without ray-tracing devices.
            SetEnabled(false);
            return;
        }

        m_passData = VQ::RPI::PassUtils::GetPassData<RayTracingPassData>(m_passDescriptor);
        if (!m_passData)
        {
            VQ_Error(Window, false, "RayTracingPass [%s]: Invalid RayTracingPassData", GetPathName().GetCStr());
            return;
        }
        m_indirectDispatch = m_passData->m_indirectDispatch;
        m_indirectDispatchBufferSlotName = m_passData->m_indirectDispatchBufferSlotName;
        m_fullscreenDispatch = m_passData->m_fullscreenDispatch;
        m_fullscreenSizeSourceSlotName = m_passData->m_fullscreenSizeSourceSlotName;
        // Should both be set where asserts are compiled out, indirect wins: BuildInternal and
        // CompileDispatchArguments both test it first.
        VQ_Assert(!(m_indirectDispatch && m_fullscreenDispatch),
            "[RaytracingPass '%s']: Only one of the dispatch options (indirect, fullscreen) can be active", GetPathName().GetCStr());

        m_defaultShaderAttachmentStage = VQ::RHI::ScopeAttachmentStage::RayTracingShader;
        // While the pass has no render pipeline or scene, the feature processor lookup gives null
        // and no procedural hit groups are added. CompileResources rebuilds the state once the
        // processor's type revision differs from the stored one.
        CreatePipelineState();
    }

    // Disconnecting comes first so that a reload notification cannot call CreatePipelineState on
    // members that are being released. The frame's group pointers do not own anything and are
    // dropped before the groups they may point to.
    RayTracingPass::~RayTracingPass()
    {
        VQ::RPI::ShaderReloadNotificationBus::MultiHandler::BusDisconnect();
        m_frameSrgs.clear();
        m_materialExtensionSrg = nullptr;
        m_rayTracingShaderTable = nullptr;
        m_featureProcessorBufferPools = nullptr;
        m_rayTracingPipelineState = nullptr;
        m_globalPipelineState = nullptr;
        m_dispatchRaysIndirectBuffer = nullptr;
        m_indirectDispatchBufferSignature = nullptr;
    }

    // Besides the flag of the base class, the pass needs a feature processor in its scene. It is
    // asked for anew on each call, so turning the feature on or off takes effect without touching
    // the flag.
    bool RayTracingPass::IsEnabled() const
    {
        return RenderPass::IsEnabled() && GetRayTracingFeatureProcessor() != nullptr;
    }

    // Gives null when the pass is in no pipeline, the pipeline is in no scene, or the scene has no
    // such processor. The result is not cached, since the processor can be replaced or removed
    // between calls and even in the middle of CompileResources.
    RayTracingFeatureProcessorInterface* RayTracingPass::GetRayTracingFeatureProcessor() const
    {
        const VQ::RPI::Scene* scene = GetRenderPipeline() ? GetRenderPipeline()->GetScene() : nullptr;
        return scene ? scene->GetFeatureProcessor<RayTracingFeatureProcessorInterface>() : nullptr;
    }

    // Keeps one library per shader asset, so that entry points living in the same asset share it.
    // With ray generation in asset A and closest hit and miss in asset B, the list ends with two
    // libraries: A with one name set, B with two. Null means the shader could not be loaded or the
    // list is full, and the caller then gives up on the pipeline state.
    RayTracingPass::RTShaderLib* RayTracingPass::FindOrAddShaderLibrary(
        RTShaderLibs& libraries, const VQ::RPI::AssetReference& reference, const VQ::Name& supervariantName)
    {
        for (RTShaderLib& library : libraries)
        {
            // The match is on the asset id alone. The supervariant name matters when the library
            // is first added, and a later request for the same asset gets the library as it was
            // made.
            if (library.m_shaderAssetId == reference.m_assetId)
            {
                return &library;
            }
        }
        const VQ::Data::Asset<VQ::RPI::ShaderAsset> asset = VQ::RPI::FindShaderAsset(reference.m_assetId, reference.m_filePath);
        if (!asset.IsReady())
        {
            VQ_Assert(false, "Failed to load shader %s", reference.m_filePath.c_str());
            return nullptr;
        }
        VQ::Data::Instance<VQ::RPI::Shader> shader = VQ::RPI::Shader::FindOrCreate(asset, supervariantName);
        if (!shader)
        {
            VQ_Assert(false, "Failed to load shader %s", reference.m_filePath.c_str());
            return nullptr;
        }
        // The limit is tested before adding, so the list does not outgrow what the caller reserved
        // and the pointers handed out stay valid.
        if (libraries.size() >= MaxShaderLibraries)
        {
            VQ_Assert(false, "A ray-tracing pass takes at most %zu shader libraries", MaxShaderLibraries);
            return nullptr;
        }
        RTShaderLib& library = libraries.emplace_back();
        library.m_shaderAssetId = reference.m_assetId;
        library.m_shader = shader;
        // Takes the root variant with the shader's default options, so the pipeline state does not
        // depend on variants chosen per draw or per material.
        shader->GetRootVariant().ConfigurePipelineState(library.m_pipelineStateDescriptor, shader->GetDefaultShaderOptions());
        return &library;
    }

    // Safe to call repeatedly: it first drops the old state, then gathers the shader libraries,
    // makes the resource groups and finally initializes the ray-tracing pipeline state. An early
    // return leaves that state null, so CompileResources skips the table and
    // BuildCommandListInternal, finding no table, submits nothing.
    void RayTracingPass::CreatePipelineState()
    {
        if (!m_passData)
        {
            return;
        }
        const RayTracingPassData& data = *m_passData;
        // Whatever this call cannot rebuild must not be dispatched with.
        m_rayTracingShaderTable = nullptr;
        m_rayTracingPipelineState = nullptr;
        m_globalPipelineState = nullptr;
        // The cached indices belong to the layouts of the previous shader. A reloaded shader may
        // order its inputs differently, so they have to be searched again.
        m_maxRayLengthInputIndex.Reset();
        m_fallbackPbrMaterialExtIndex.Reset();
        m_dispatchRaysItem.SetRayTracingShaderTable(nullptr);
        m_dispatchRaysItem.SetRayTracingPipelineState(nullptr);
        m_dispatchRaysItem.SetPipelineState(nullptr);
        // Connecting before the first shader is loaded matters: when loading fails and this method
        // returns early, the reload of the mended shader still reaches the pass and starts another
        // attempt.
        ConnectReloads();

        // The name of the procedural closest-hit shader acts as the switch. Left empty, no
        // procedural library is loaded and no hit groups are added for the geometry types.
        const bool hasProceduralGeometry = !data.m_proceduralClosestHitShaderName.empty();
        RTShaderLibs libraries;
        libraries.reserve(MaxShaderLibraries);
        // Ray generation must be requested first, because its library is later taken from the
        // front of the list for the global pipeline state.
        RTShaderLib* library = FindOrAddShaderLibrary(libraries, data.m_rayGenerationShaderAsset, VQ::Name());
        if (!library)
        {
            return;
        }
        library->m_rayGenerationShaderName = NameOf(data.m_rayGenerationShaderName);
        m_rayGenerationShader = library->m_shader;

        if (!(library = FindOrAddShaderLibrary(libraries, data.m_closestHitShaderAsset, VQ::Name())))
        {
            return;
        }
        library->m_closestHitShaderName = NameOf(data.m_closestHitShaderName);
        m_hitShader = library->m_shader;

        if (hasProceduralGeometry)
        {
            // The procedural closest hit is requested with its own supervariant name, unlike the
            // other three shaders. If its asset is already in the list, the existing library is
            // used.
            if (!(library = FindOrAddShaderLibrary(
                      libraries, data.m_proceduralClosestHitShaderAsset, VQ::RHI::GetDefaultSupervariantNameWithNoFloat16Fallback())))
            {
                return;
            }
            library->m_closestHitProceduralShaderName = NameOf(data.m_proceduralClosestHitShaderName);
            m_hitProceduralShader = library->m_shader;
        }

        if (!(library = FindOrAddShaderLibrary(libraries, data.m_missShaderAsset, VQ::Name())))
        {
            return;
        }
        library->m_missShaderName = NameOf(data.m_missShaderName);
        m_missShader = library->m_shader;

        // The front library is the ray generation one, so its descriptor and shader belong
        // together. The resulting state carries the global layout with which the groups are bound,
        // which is why the ray-tracing state is not initialized without it.
        m_globalPipelineState = m_rayGenerationShader->AcquirePipelineState(libraries.front().m_pipelineStateDescriptor);
        VQ_Assert(m_globalPipelineState, "Failed to acquire ray tracing global pipeline state");

        // A reloaded shader without the global layout leaves no group of the last shader to be bound to its rays.
        m_shaderResourceGroup = nullptr;
        const VQ::RHI::ShaderResourceGroupLayout* globalLayout = m_rayGenerationShader->FindShaderResourceGroupLayout(GlobalSrgBindingSlot);
        if (!globalLayout)
        {
            VQ_Error(Window, false, "RayTracingPass [%s] Failed to find RayTracingGlobalSrg layout", GetPathName().GetCStr());
        }
        else
        {
            m_shaderResourceGroup = VQ::RPI::ShaderResourceGroup::Create(
                m_rayGenerationShader->GetAsset(), m_rayGenerationShader->GetSupervariantIndex(), globalLayout->GetName());
            VQ_Assert(m_shaderResourceGroup, "RayTracingPass [%s]: Failed to create RayTracingGlobalSrg", GetPathName().GetCStr());
            if (m_shaderResourceGroup)
            {
                // A newly created group has none of the values from the pass descriptor, so the
                // mappings are applied again after each re-creation.
                VQ::RPI::PassUtils::BindDataMappingsToSrg(m_passDescriptor, m_shaderResourceGroup.get());
            }
        }

        // These flags tell CompileShaderResourceGroups which shared groups to collect. They are
        // taken from the ray generation shader alone, so a group that just the hit or miss shaders
        // refer to must appear in its layout as well.
        m_requiresViewSrg = m_rayGenerationShader->FindShaderResourceGroupLayout(ViewSrgBindingSlot) != nullptr;
        m_requiresSceneSrg = m_rayGenerationShader->FindShaderResourceGroupLayout(SceneSrgBindingSlot) != nullptr;
        m_requiresRayTracingSceneSrg = m_rayGenerationShader->FindShaderResourceGroupLayout(RayTracingSceneSrgBindingSlot) != nullptr;
        m_materialExtensionSrg = nullptr;
        const auto materialLayout = m_rayGenerationShader->FindShaderResourceGroupLayout(MaterialExtensionSrgBindingSlot);
        m_requiresMaterialExtensionSrg = materialLayout != nullptr;
        if (materialLayout)
        {
            // This creates the empty group; its buffer is set in CompileShaderResourceGroups,
            // where the scene can be asked for the material extension processor.
            m_materialExtensionSrg = VQ::RPI::ShaderResourceGroup::Create(
                m_rayGenerationShader->GetAsset(), m_rayGenerationShader->GetSupervariantIndex(), materialLayout->GetName());
            VQ_Assert(m_materialExtensionSrg, "RayTracingPass [%s]: Failed to create ReflectionFallbackPbrExtSrg", GetPathName().GetCStr());
        }

        VQ::RHI::RayTracingPipelineStateDescriptor descriptor;
        // These are the limits the pipeline is built for: payload and attribute structures in the
        // shaders must fit into the given byte sizes, and traces must not nest deeper than the
        // recursion depth.
        descriptor.m_configuration.m_maxPayloadSize = data.m_maxPayloadSize;
        descriptor.m_configuration.m_maxAttributeSize = data.m_maxAttributeSize;
        descriptor.m_configuration.m_maxRecursionDepth = data.m_maxRecursionDepth;
        descriptor.m_pipelineState = m_globalPipelineState.get();
        // A name that a library was not given stays empty in its entry. In the example of assets A
        // and B, the entry of A has just the ray generation name.
        for (const RTShaderLib& shaderLibrary : libraries)
        {
            VQ::RHI::RayTracingShaderLibrary& entry = descriptor.m_shaderLibraries.emplace_back();
            entry.m_descriptor = shaderLibrary.m_pipelineStateDescriptor;
            entry.m_rayGenerationShaderName = shaderLibrary.m_rayGenerationShaderName;
            entry.m_missShaderName = shaderLibrary.m_missShaderName;
            // One library serves one closest hit: the procedural one wins.
            entry.m_closestHitShaderName = shaderLibrary.m_closestHitProceduralShaderName.IsEmpty()
                ? shaderLibrary.m_closestHitShaderName
                : shaderLibrary.m_closestHitProceduralShaderName;
        }
        descriptor.AddHitGroup(HitGroupName(), NameOf(data.m_closestHitShaderName));

        // Both conditions are needed: the processor supplies the types and their intersection
        // shaders, the pass data supplies the closest hit they are paired with.
        if (RayTracingFeatureProcessorInterface* featureProcessor = GetRayTracingFeatureProcessor(); featureProcessor && hasProceduralGeometry)
        {
            for (const ProceduralGeometryType& type : featureProcessor->GetProceduralGeometryTypes())
            {
                if (!type.m_intersectionShader)
                {
                    VQ_Assert(false, "RayTracingPass [%s]: Procedural geometry type %s has no intersection shader", GetPathName().GetCStr(),
                        type.m_name.GetCStr());
                    // Skipping the type keeps the remaining types usable instead of losing the
                    // whole pipeline state over one of them.
                    continue;
                }
                VQ::RHI::PipelineStateDescriptorForRayTracing intersection;
                type.m_intersectionShader->GetRootVariant().ConfigurePipelineState(
                    intersection, type.m_intersectionShader->GetDefaultShaderOptions());
                descriptor.AddIntersectionShaderLibrary(intersection, type.m_intersectionShaderName);
                // The hit group takes the name of the geometry type, and CompileShaderTable uses
                // that same name for its record. The closest hit is shared between the types; the
                // intersection shader is the type's own.
                descriptor.AddHitGroup(type.m_name, NameOf(data.m_proceduralClosestHitShaderName), type.m_intersectionShaderName);
            }
        }

        // Built in a local first, so that the member is set after a successful Init and a null
        // member reliably means that there is nothing to trace with.
        VQ::RHI::Ptr<VQ::RHI::RayTracingPipelineState> pipelineState = new VQ::RHI::RayTracingPipelineState();
        if (!m_globalPipelineState)
        {
            // Reported above. The rays would run with no global layout to bind the groups with: the pass keeps
            // no ray-tracing pipeline state, so it builds no table and stays silent until a reload makes one.
        }
        else if (pipelineState->Init(RayTracingDeviceMask(), descriptor) != VQ::RHI::ResultCode::Success)
        {
            VQ_Error(Window, false, "RayTracingPass [%s]: Failed to initialize the ray tracing pipeline state", GetPathName().GetCStr());
        }
        else
        {
            m_rayTracingPipelineState = pipelineState;
            // The item is given plain pointers, while the members hold the references that keep
            // both states alive until the next rebuild.
            m_dispatchRaysItem.SetRayTracingPipelineState(m_rayTracingPipelineState.get());
            m_dispatchRaysItem.SetPipelineState(m_globalPipelineState.get());
        }

        // The table was dropped at the start of this method, so the next compile builds a new one
        // whatever revision the processor reports.
        m_rayTracingRevision = 0;
        // Kept apart from the pass data and written into the global group when the frame's groups
        // are compiled.
        m_maxRayLength = data.m_maxRayLength;
    }

    // Must run with pass data present, which CreatePipelineState checks beforehand. No library is
    // made from the watched shader asset; its reload merely triggers a rebuild like that of the
    // others.
    void RayTracingPass::ConnectReloads()
    {
        // Connected ids stay connected: a reload notification may be what brought us here.
        const RayTracingPassData& data = *m_passData;
        for (const VQ::RPI::AssetReference* reference : { &data.m_rayGenerationShaderAsset, &data.m_closestHitShaderAsset,
                 &data.m_proceduralClosestHitShaderAsset, &data.m_missShaderAsset, &data.m_reloadWatchedShaderAsset })
        {
            // Some references may be unset, such as the procedural one in a pass without
            // procedural geometry, and an invalid id is no address to listen on.
            if (reference->m_assetId.IsValid())
            {
                VQ::RPI::ShaderReloadNotificationBus::MultiHandler::BusConnect(reference->m_assetId);
            }
        }
    }

    // A pass with a fixed ray grid needs no work here, as CompileDispatchArguments reads its
    // thread counts straight from the pass data.
    void RayTracingPass::BuildInternal()
    {
        if (m_indirectDispatch)
        {
            BuildIndirectDispatch();
        }
        else if (m_fullscreenDispatch)
        {
            BuildFullscreenDispatch();
        }
    }

    // The signature and the dispatch-rays buffer are made once and kept over later builds, whereas
    // the binding is searched anew because it points into the pass's own list of bindings. If one
    // of the three is missing, CompileDispatchArguments sets no arguments.
    void RayTracingPass::BuildIndirectDispatch()
    {
        const VQ::RHI::MultiDevice::DeviceMask deviceMask = RayTracingDeviceMask();
        if (!m_indirectDispatchBufferSignature)
        {
            VQ::RHI::IndirectBufferSignatureDescriptor descriptor;
            // The layout holds a single command, which is why one set of dimensions is all that
            // the argument buffer has to supply.
            descriptor.m_layout.AddIndirectCommand(VQ::RHI::IndirectCommandDescriptor(VQ::RHI::IndirectCommandType::DispatchRays));
            const bool finalized = descriptor.m_layout.Finalize();
            VQ_Assert(finalized, "Fail to finalize Indirect Layout");
            VQ::RHI::Ptr<VQ::RHI::IndirectBufferSignature> signature = new VQ::RHI::IndirectBufferSignature();
            const VQ::RHI::ResultCode result = signature->Init(deviceMask, descriptor);
            VQ_Assert(result == VQ::RHI::ResultCode::Success, "Fail to initialize Indirect Buffer Signature");
            // Kept, a signature the back end never made would be the one every later frame reads its arguments
            // through, and no later build would try again.
            if (result == VQ::RHI::ResultCode::Success)
            {
                m_indirectDispatchBufferSignature = signature;
            }
        }

        // Cleared before the search so that a slot that is not found cannot leave a pointer from
        // an earlier build behind.
        m_indirectDispatchBufferBinding = nullptr;
        if (m_indirectDispatchBufferSlotName.IsEmpty())
        {
            for (VQ::RPI::PassAttachmentBinding& binding : m_bindings)
            {
                // The first binding declared for indirect use is taken. With usages shader,
                // indirect, indirect the second binding is chosen and the third is ignored, so a
                // pass with several such slots should name the one it means.
                if (binding.m_scopeAttachmentUsage == VQ::RHI::ScopeAttachmentUsage::Indirect)
                {
                    m_indirectDispatchBufferBinding = &binding;
                    break;
                }
            }
            VQ_Assert(m_indirectDispatchBufferBinding, "[RaytracingPass '%s']: No valid indirect dispatch buffer slot found.",
                GetPathName().GetCStr());
        }
        else
        {
            m_indirectDispatchBufferBinding = FindAttachmentBinding(m_indirectDispatchBufferSlotName);
            if (!m_indirectDispatchBufferBinding)
            {
                VQ_Assert(false, "[RaytracingPass '%s']: Indirect dispatch buffer slot %s not found.", GetPathName().GetCStr(),
                    m_indirectDispatchBufferSlotName.GetCStr());
            }
            else if (m_indirectDispatchBufferBinding->m_scopeAttachmentUsage != VQ::RHI::ScopeAttachmentUsage::Indirect)
            {
                VQ_Assert(false, "[RaytracingPass '%s']: Indirect dispatch buffer slot %s needs ScopeAttachmentUsage::Indirect.",
                    GetPathName().GetCStr(), m_indirectDispatchBufferSlotName.GetCStr());
                // The frame graph does not hand such a buffer over as indirect arguments: the GPU would read it
                // while it may still be written for its declared use.
                m_indirectDispatchBufferBinding = nullptr;
            }
        }

        if (!m_dispatchRaysIndirectBuffer)
        {
            VQ::RPI::BufferSystemInterface* bufferSystem = VQ::RPI::BufferSystemInterface::Get();
            const VQ::RHI::Ptr<VQ::RHI::BufferPool> pool =
                bufferSystem ? bufferSystem->GetCommonBufferPool(VQ::RPI::CommonBufferPoolType::Indirect) : nullptr;
            if (!pool)
            {
                VQ_Error(Window, false, "RayTracingPass [%s]: No indirect buffer pool for the dispatch-rays indirect buffer",
                    GetPathName().GetCStr());
                // The member is still null, so the next build asks for the pool again.
                return;
            }
            VQ::RHI::Ptr<VQ::RHI::DispatchRaysIndirectBuffer> buffer = new VQ::RHI::DispatchRaysIndirectBuffer(deviceMask);
            const VQ::RHI::ResultCode result = buffer->Init(*pool);
            VQ_Error(Window, result == VQ::RHI::ResultCode::Success,
                "RayTracingPass [%s]: Failed to initialize the dispatch-rays indirect buffer", GetPathName().GetCStr());
            // As with the signature: the next build makes it again, and until then the pass does not dispatch.
            if (result == VQ::RHI::ResultCode::Success)
            {
                m_dispatchRaysIndirectBuffer = buffer;
            }
        }
    }

    // Chooses the attachment whose size becomes the ray grid. A named slot has precedence; without
    // a name it is the first output, or the first input-output when there are no outputs.
    void RayTracingPass::BuildFullscreenDispatch()
    {
        m_fullscreenSizeSourceBinding = nullptr;
        if (!m_fullscreenSizeSourceSlotName.IsEmpty())
        {
            m_fullscreenSizeSourceBinding = FindAttachmentBinding(m_fullscreenSizeSourceSlotName);
            VQ_Assert(m_fullscreenSizeSourceBinding, "[RaytracingPass '%s']: Fullscreen size source slot %s not found.",
                GetPathName().GetCStr(), m_fullscreenSizeSourceSlotName.GetCStr());
            // Returns even if the named slot was not found: the pass does not fall back to an
            // output the pass data did not ask for, and with a null binding no arguments are
            // compiled.
            return;
        }
        if (GetOutputCount() > 0)
        {
            m_fullscreenSizeSourceBinding = &GetOutputBinding(0);
        }
        else if (GetInputOutputCount() > 0)
        {
            m_fullscreenSizeSourceBinding = &GetInputOutputBinding(0);
        }
        VQ_Assert(m_fullscreenSizeSourceBinding, "[RaytracingPass '%s']: No valid Output or InputOutput slot as a fullscreen size source found.",
            GetPathName().GetCStr());
    }

    // Without the feature processor the base class is not started for this frame, so the pass
    // takes no part in it.
    void RayTracingPass::FrameBeginInternal(FramePrepareParams params)
    {
        if (GetRayTracingFeatureProcessor())
        {
            RenderPass::FrameBeginInternal(params);
        }
    }

    void RayTracingPass::FrameEndInternal()
    {
        // The list is filled by pushing in each compile. Left uncleared, the next frame would bind
        // the groups twice and might hold pointers to groups replaced by a reload.
        m_frameSrgs.clear();
        RenderPass::FrameEndInternal();
    }

    // Declares the pass's own attachments through the base class and then adds the TLAS, which
    // comes from the feature processor and not from a slot of the pass.
    void RayTracingPass::SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface frameGraph)
    {
        RayTracingFeatureProcessorInterface* featureProcessor = GetRayTracingFeatureProcessor();
        VQ_Assert(featureProcessor, MissingFeatureProcessor);
        RenderPass::SetupFrameGraphDependencies(frameGraph);
        frameGraph.SetEstimatedItemCount(1);
        if (!featureProcessor)
        {
            return;
        }
        const VQ::RHI::Ptr<VQ::RHI::Buffer> tlasBuffer = featureProcessor->GetTlas()->GetTlasBuffer();
        if (!tlasBuffer)
        {
            // There may be no TLAS buffer to declare. BuildCommandListInternal makes the same
            // test, so no rays are sent without this attachment.
            return;
        }
        const VQ::Name tlasAttachmentId = featureProcessor->GetTlasAttachmentId();
        // Several passes can trace the same TLAS in one frame. The first imports it and the others
        // find its id in the database, so it enters the frame graph once.
        if (!frameGraph.GetAttachmentDatabase().IsAttachmentValid(tlasAttachmentId))
        {
            const VQ::RHI::ResultCode result = frameGraph.GetAttachmentDatabase().ImportBuffer(tlasAttachmentId, tlasBuffer);
            VQ_Assert(result == VQ::RHI::ResultCode::Success, "Failed to import ray tracing TLAS buffer with error %d", static_cast<int>(result));
        }
        const uint32_t byteCount = static_cast<uint32_t>(tlasBuffer->GetDescriptor().m_byteCount);
        // The view spans the whole TLAS buffer, from which its byte count is taken.
        const VQ::RHI::BufferScopeAttachmentDescriptor descriptor(tlasAttachmentId, VQ::RHI::BufferViewDescriptor::CreateRayTracingTLAS(byteCount));
        frameGraph.UseShaderAttachment(descriptor, VQ::RHI::ScopeAttachmentAccess::ReadWrite, VQ::RHI::ScopeAttachmentStage::RayTracingShader);
    }

    // Fills the item with the size of the ray grid from one of three sources: an argument buffer
    // on the GPU, the size of an image, or fixed counts. The flag set at the end of a successful
    // path is what BuildCommandListInternal checks before it submits.
    void RayTracingPass::CompileDispatchArguments(const VQ::RHI::FrameGraphCompileContext& context)
    {
        // Only arguments set in this compile are dispatched: those of an earlier frame may name a buffer that is gone.
        m_dispatchArgumentsCompiled = false;
        if (m_indirectDispatch)
        {
            // The rays are dispatched through the records of the dispatch-rays buffer: without it there is nothing
            // the GPU could be given.
            if (!m_indirectDispatchBufferBinding || !m_indirectDispatchBufferSignature || !m_dispatchRaysIndirectBuffer)
            {
                return;
            }
            const VQ::RPI::PassAttachmentBinding& binding = *m_indirectDispatchBufferBinding;
            if (!binding.m_attachment)
            {
                VQ_Assert(false, "[RayTracingPass '%s']: Indirect dispatch buffer slot %s has no attachment.", GetPathName().GetCStr(),
                    binding.m_name.GetCStr());
                return;
            }
            // The buffer is looked up through the compile context because the binding names just
            // an attachment, whose actual resource is known per frame.
            const VQ::RHI::Buffer* buffer = context.GetBuffer(binding.m_attachment->GetAttachmentId());
            if (!buffer)
            {
                VQ_Assert(false, "[RayTracingPass '%s']: Indirect dispatch buffer slot %s has no buffer.", GetPathName().GetCStr(),
                    binding.m_name.GetCStr());
                return;
            }
            // One command: the ray grid's width, height and depth.
            constexpr uint32_t DispatchRaysArgumentsByteCount = 12;
            // Three 32-bit values take 3 x 4 = 12 bytes. A buffer of 8 bytes is refused, since the
            // GPU would read the depth from beyond its end, while one of exactly 12 passes.
            if (buffer->GetDescriptor().m_byteCount < DispatchRaysArgumentsByteCount)
            {
                VQ_Assert(false, "[RayTracingPass '%s']: Indirect dispatch buffer slot %s holds %llu bytes, less than the %u of the dispatch arguments.",
                    GetPathName().GetCStr(), binding.m_name.GetCStr(), static_cast<unsigned long long>(buffer->GetDescriptor().m_byteCount),
                    DispatchRaysArgumentsByteCount);
                return;
            }
            // The view starts at byte 0 and covers one command, so the writer of the buffer has to
            // put the dimensions at its very beginning. It is stored in a member and thus outlives
            // this call along with the arguments that refer to it.
            m_indirectDispatchBufferView = VQ::RHI::IndirectBufferView(
                *buffer, *m_indirectDispatchBufferSignature, 0, DispatchRaysArgumentsByteCount, DispatchRaysArgumentsByteCount);
            m_dispatchRaysItem.SetArguments(VQ::RHI::DispatchRaysArguments(
                VQ::RHI::DispatchRaysIndirect(m_indirectDispatchBufferView, 0, m_dispatchRaysIndirectBuffer.get())));
            m_dispatchArgumentsCompiled = true;
            return;
        }
        if (m_fullscreenDispatch)
        {
            VQ::RHI::DispatchRaysDirect size;
            if (!m_fullscreenSizeSourceBinding)
            {
                return;
            }
            const VQ::RPI::PassAttachmentBinding& binding = *m_fullscreenSizeSourceBinding;
            if (!binding.m_attachment)
            {
                VQ_Assert(false, "[RaytracingPass '%s']: Slot %s has no attachment for fullscreen size source.", GetPathName().GetCStr(),
                    binding.m_name.GetCStr());
            }
            else if (binding.m_attachment->GetAttachmentType() != VQ::RHI::AttachmentType::Image)
            {
                VQ_Assert(false, "[RaytracingPass '%s']: Slot %s must be an image for fullscreen size source.", GetPathName().GetCStr(),
                    binding.m_name.GetCStr());
            }
            else
            {
                // The grid has one ray generation call per texel: an image of 1920 x 1080 with
                // depth 1 gives 1920 x 1080 x 1 = 2,073,600 calls. The size is read in each
                // compile, so a resized image is followed without a rebuild.
                const VQ::RHI::ImageDescriptor image = context.GetImageDescriptor(binding.m_attachment->GetAttachmentId());
                size = VQ::RHI::DispatchRaysDirect(image.m_size.m_width, image.m_size.m_height, image.m_size.m_depth);
            }
            m_dispatchRaysItem.SetArguments(VQ::RHI::DispatchRaysArguments(size));
            m_dispatchArgumentsCompiled = true;
            return;
        }
        // Reads the pass data without a check because CompileResources has already returned if
        // there is none.
        m_dispatchRaysItem.SetArguments(VQ::RHI::DispatchRaysArguments(
            VQ::RHI::DispatchRaysDirect(m_passData->m_threadCountX, m_passData->m_threadCountY, m_passData->m_threadCountZ)));
        m_dispatchArgumentsCompiled = true;
    }

    // Makes a new table when there is none, when a device failed to build the last one, or when
    // the processor's revision has moved. The caller must make sure that a ray-tracing pipeline
    // state exists, as the records are names to be found in it.
    void RayTracingPass::CompileShaderTable(RayTracingFeatureProcessorInterface& featureProcessor)
    {
        // A table the back end could not build holds no records, and under the same revision would never be built
        // again: it is made anew.
        bool built = m_rayTracingShaderTable != nullptr;
        if (built)
        {
            VQ::RHI::MultiDeviceObject::IterateDevices(RayTracingDeviceMask(),
                [this, &built](int deviceIndex)
                {
                    const auto table = m_rayTracingShaderTable->GetDeviceObject<VQ::RHI::DeviceRayTracingShaderTable>(deviceIndex);
                    // Once false, the flag stays false, so a single device with a failed table is
                    // enough to make the table anew for the whole mask.
                    built = built && table && !table->HasFailedToBuild();
                    return built;
                });
        }
        // With a table built at revision 7, a processor still at 7 keeps it and one at 8 replaces
        // it.
        if (built && featureProcessor.GetRevision() == m_rayTracingRevision)
        {
            return;
        }
        // Stored before the build is known to have worked. That does no harm, because a failed
        // table is recognized by its own state above and not by the revision.
        m_rayTracingRevision = featureProcessor.GetRevision();
        m_rayTracingShaderTable = new VQ::RHI::RayTracingShaderTable();
        m_rayTracingShaderTable->Init(RayTracingDeviceMask(), featureProcessor.GetBufferPools());
        // A device whose table could not be made would be given none to trace through, and under the same revision
        // the table would never be made again: without one the pass stays silent and the next compile tries anew.
        bool everyDeviceHasItsTable = true;
        VQ::RHI::MultiDeviceObject::IterateDevices(RayTracingDeviceMask(),
            [this, &everyDeviceHasItsTable](int deviceIndex)
            {
                if (!m_rayTracingShaderTable->GetDeviceObject<VQ::RHI::DeviceRayTracingShaderTable>(deviceIndex))
                {
                    VQ_Error(Window, false, "RayTracingPass [%s]: The shader table could not be made on device %d", GetPathName().GetCStr(),
                        deviceIndex);
                    everyDeviceHasItsTable = false;
                }
                // Going on after a failure lets the log name each device that has no table, not
                // just the first.
                return true;
            });
        if (!everyDeviceHasItsTable)
        {
            m_rayTracingShaderTable = nullptr;
            m_dispatchRaysItem.SetRayTracingShaderTable(nullptr);
            return;
        }

        // Without geometry the descriptor stays empty and the table is built with no records.
        // BuildCommandListInternal asks for geometry as well and does not trace through such a
        // table.
        auto descriptor = std::make_shared<VQ::RHI::RayTracingShaderTableDescriptor>();
        if (featureProcessor.HasRayTracingGeometry())
        {
            descriptor->m_name = VQ::Name("RayTracingShaderTable");
            descriptor->m_rayTracingPipelineState = m_rayTracingPipelineState;
            // The records name entry points as the pipeline state exports them, so these names
            // must come from the same pass data that CreatePipelineState used.
            descriptor->m_rayGenerationRecord.emplace_back(NameOf(m_passData->m_rayGenerationShaderName));
            descriptor->m_missRecords.emplace_back(NameOf(m_passData->m_missShaderName));
            // The order of hit records matters, as a hit selects its record by index. With two
            // procedural types, index 0 is the shared group, 1 the first type and 2 the second.
            descriptor->m_hitGroupRecords.emplace_back(HitGroupName());
            // Without a procedural closest hit the pipeline state has no hit groups for the types to name.
            if (!m_passData->m_proceduralClosestHitShaderName.empty())
            {
                for (const ProceduralGeometryType& type : featureProcessor.GetProceduralGeometryTypes())
                {
                    descriptor->m_hitGroupRecords.emplace_back(type.m_name);
                }
            }
        }
        // Success is not reported here; it is asked for per device with HasFailedToBuild, both
        // when commands are recorded and in the next compile.
        m_rayTracingShaderTable->Build(descriptor);
        // A reload or new procedural types rebuild the table under the same revision: its records move all the same.
        m_dispatchRaysIndirectBufferStale = true;
        m_dispatchRaysItem.SetRayTracingPipelineState(m_rayTracingPipelineState.get());
        // The item still pointed to the previous table, which lost this pass's reference when the
        // member was reassigned.
        m_dispatchRaysItem.SetRayTracingShaderTable(m_rayTracingShaderTable.get());
    }

    // Collects the groups to be bound this frame. The global and material extension groups belong
    // to this pass and are compiled here; those of the ray-tracing scene, the view and the scene
    // are taken as they are, and left out if they do not exist yet.
    void RayTracingPass::CompileShaderResourceGroups(
        const VQ::RHI::FrameGraphCompileContext& context, RayTracingFeatureProcessorInterface& featureProcessor)
    {
        if (m_shaderResourceGroup)
        {
            // The index is searched by name on first use and then reused. A shader that does not
            // declare the constant fails the test and simply goes without it.
            if (m_maxRayLengthInputIndex.ValidateOrFindConstantIndex(m_shaderResourceGroup->GetLayout()))
            {
                m_shaderResourceGroup->SetConstant(m_maxRayLengthInputIndex.GetConstantIndex(), m_maxRayLength);
            }
            // The constant and the attachment bindings must be in place before Compile, which
            // passes the group's contents on for the GPU to read.
            BindPassSrg(context, m_shaderResourceGroup);
            m_shaderResourceGroup->Compile();
            m_frameSrgs.push_back(m_shaderResourceGroup->GetRHIShaderResourceGroup());
        }

        // The pipeline and its scene cannot be null here, because CompileResources found the
        // feature processor through them.
        VQ::RPI::Scene* scene = GetRenderPipeline()->GetScene();
        if (m_materialExtensionSrg)
        {
            const auto* materialExtension = scene->GetFeatureProcessor<MaterialExtensionFeatureProcessorInterface>();
            if (const VQ::Data::Instance<VQ::RPI::Buffer> buffer =
                    materialExtension ? materialExtension->GetFallbackPbrMaterialExtensionBuffer() : nullptr)
            {
                // Set again in each compile, so a buffer that the processor has replaced is picked
                // up in the same frame.
                m_materialExtensionSrg->SetBufferView(m_fallbackPbrMaterialExtIndex, buffer->GetBufferView(), 0);
            }
            m_materialExtensionSrg->Compile();
            m_frameSrgs.push_back(m_materialExtensionSrg->GetRHIShaderResourceGroup());
        }

        if (m_requiresRayTracingSceneSrg)
        {
            if (const auto sceneSrg = featureProcessor.GetRayTracingSceneSrg(); sceneSrg && sceneSrg->GetRHIShaderResourceGroup())
            {
                m_frameSrgs.push_back(sceneSrg->GetRHIShaderResourceGroup());
            }
        }
        if (m_requiresViewSrg)
        {
            if (const VQ::RPI::ViewPtr view = GetView(); view && view->GetRHIShaderResourceGroup())
            {
                m_frameSrgs.push_back(view->GetRHIShaderResourceGroup());
            }
        }
        if (m_requiresSceneSrg && scene->GetRHIShaderResourceGroup())
        {
            m_frameSrgs.push_back(scene->GetRHIShaderResourceGroup());
        }
    }

    // Compiles the arguments first, then rebuilds the pipeline state if the geometry types
    // changed, then the table, then the groups. The table must come after the rebuild because it
    // refers to the new state, and so must the groups, which the rebuild creates afresh.
    void RayTracingPass::CompileResources(const VQ::RHI::FrameGraphCompileContext& context)
    {
        RayTracingFeatureProcessorInterface* featureProcessor = GetRayTracingFeatureProcessor();
        if (!featureProcessor)
        {
            VQ_Assert(false, MissingFeatureProcessor);
            return;
        }
        if (!m_passData)
        {
            return;
        }
        CompileDispatchArguments(context);

        // Each feature processor counts its revisions from its own start: equal numbers of one that replaced the last
        // say nothing about what was built. Its buffer pools tell them apart, and are held so that no later one can
        // take their address.
        const bool replaced = m_featureProcessorBufferPools && m_featureProcessorBufferPools.get() != &featureProcessor->GetBufferPools();
        // Must come after the comparison above, which needs the pools of the previous compile. In
        // the first compile there are none, so the type revision alone decides.
        m_featureProcessorBufferPools = &featureProcessor->GetBufferPools();
        if (const uint32_t typesRevision = featureProcessor->GetProceduralGeometryTypeRevision();
            replaced || typesRevision != m_proceduralGeometryTypeRevision)
        {
            // The revision the pipeline state is built for: types that those told of the change add meanwhile
            // bring another rebuild next frame.
            m_proceduralGeometryTypeRevision = typesRevision;
            // This also drops the shader table, so CompileShaderTable below builds one with the
            // new hit groups in the same frame. With a stored revision of 3 and a processor at 4,
            // the rebuild happens once and the following frame finds 4 equal to 4.
            CreatePipelineState();
            VQ::RPI::RenderPipeline* pipeline = GetRenderPipeline();
            // The handlers run before this call returns, so what was looked up earlier in this
            // method may be outdated afterwards.
            VQ::RPI::SceneNotificationBus::Event(pipeline->GetScene()->GetId(), &VQ::RPI::SceneNotification::OnRenderPipelineChanged, pipeline,
                VQ::RPI::SceneNotification::RenderPipelineChangeType::PassesChanged);
            // Those told may have turned the feature off, or taken the pipeline out of its scene: the processor is
            // looked up again, and without one the pass stays silent this frame as in the next.
            if (GetRayTracingFeatureProcessor() != featureProcessor)
            {
                // The arguments were compiled successfully above, so the flag has to be withdrawn
                // to keep BuildCommandListInternal from submitting. The old processor pointer is
                // compared but not used, since its object may no longer exist.
                m_dispatchArgumentsCompiled = false;
                return;
            }
        }

        // Without a pipeline state there is nothing a table could name; the pass stays silent.
        if (m_rayTracingPipelineState)
        {
            CompileShaderTable(*featureProcessor);
        }
        CompileShaderResourceGroups(context, *featureProcessor);
    }

    // Checks that what the compile step should have left behind is there for this device, brings
    // the indirect buffer up to date with the table, and submits one item with the groups in slot
    // order.
    void RayTracingPass::BuildCommandListInternal(const VQ::RHI::FrameGraphExecuteContext& context)
    {
        RayTracingFeatureProcessorInterface* featureProcessor = GetRayTracingFeatureProcessor();
        if (!featureProcessor)
        {
            VQ_Assert(false, MissingFeatureProcessor);
            return;
        }
        const int deviceIndex = context.GetDeviceIndex();
        // The range is tested before the shift, because shifting a 32-bit value by a negative
        // amount or by 32 and more is undefined. For device 2 the tested bit is 1 << 2 = 4, so a
        // mask of 5 allows devices 0 and 2 but not 1.
        if (deviceIndex < 0 || deviceIndex >= 32 || (featureProcessor->GetDeviceMask() & (1u << deviceIndex)) == 0)
        {
            // The device has no acceleration structures to trace.
            VQ_Assert(false, "RayTracingPass cannot run on a device without a RayTracingAccelerationStructurePass");
            return;
        }
        // These are ordinary states and not errors, for example a scene without ray-tracing
        // geometry, so the pass returns without a message.
        if (!featureProcessor->GetTlas()->GetTlasBuffer() || !featureProcessor->HasRayTracingGeometry() || !m_rayTracingShaderTable ||
            !m_dispatchArgumentsCompiled)
        {
            return;
        }
        const auto deviceTable = m_rayTracingShaderTable->GetDeviceObject<VQ::RHI::DeviceRayTracingShaderTable>(deviceIndex);
        if (!deviceTable || deviceTable->HasFailedToBuild())
        {
            // The next frame's compile makes the table anew.
            VQ_Error(Window, false, "RayTracingPass [%s]: The shader table could not be built on device %d", GetPathName().GetCStr(), deviceIndex);
            return;
        }
        // Stays stale while there is no buffer: one a later build makes must still get the table's records.
        if (m_dispatchRaysIndirectBufferStale && m_indirectDispatch && m_dispatchRaysIndirectBuffer)
        {
            // A buffer whose build failed holds no records of this table, or those of one that is gone: the GPU is
            // not sent to them, and the buffer stays stale so that the next frame builds it again.
            if (m_dispatchRaysIndirectBuffer->Build(*m_rayTracingShaderTable) != VQ::RHI::ResultCode::Success)
            {
                VQ_Error(Window, false, "RayTracingPass [%s]: Failed to build the dispatch-rays indirect buffer from the shader table",
                    GetPathName().GetCStr());
                return;
            }
            // Later frames reuse the buffer as it is until CompileShaderTable makes another table
            // and marks it stale again.
            m_dispatchRaysIndirectBufferStale = false;
        }
        // The groups were collected in the order of slots 0, 3, 1, 5, 6 and become 0, 1, 3, 5, 6.
        // Sorting again for a further device changes nothing.
        std::sort(m_frameSrgs.begin(), m_frameSrgs.end(),
            [](const VQ::RHI::ShaderResourceGroup* left, const VQ::RHI::ShaderResourceGroup* right)
            { return left->GetBindingSlot() < right->GetBindingSlot(); });
        m_dispatchRaysItem.SetShaderResourceGroups(m_frameSrgs);
        // The item for this device can be null, in which case nothing is submitted.
        if (const VQ::RHI::DeviceDispatchRaysItem* item = m_dispatchRaysItem.GetDeviceDispatchRaysItem(deviceIndex))
        {
            context.GetCommandList()->Submit(*item, 0);
        }
    }

    // The reload handlers ignore which shader has changed and rebuild everything, because one
    // pipeline state combines them all. The table is dropped with it and comes back in the next
    // CompileResources, so no rays are traced between the two.
    void RayTracingPass::OnShaderReinitialized(const VQ::RPI::Shader&)
    {
        CreatePipelineState();
    }

    void RayTracingPass::OnShaderAssetReinitialized(const VQ::Data::Asset<VQ::RPI::ShaderAsset>&)
    {
        CreatePipelineState();
    }

    void RayTracingPass::OnShaderVariantReinitialized(const VQ::RPI::ShaderVariant&)
    {
        CreatePipelineState();
    }
} // namespace VQ::Render
