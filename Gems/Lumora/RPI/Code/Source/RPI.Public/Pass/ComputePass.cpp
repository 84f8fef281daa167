/*
 * Runs one compute shader as a render pass. The thread counts come from the pass data or from the
 * size of an attached image, or the GPU reads its arguments from an attached buffer. The
 * constructor stores the dispatch options and loads the shader, the build finds the binding that
 * feeds the dispatch, and each frame CompileResources prepares resource groups and arguments
 * before BuildCommandListInternal submits. These steps meet in m_dispatchItem, which holds both
 * arguments and pipeline state. Reload notifications lead back into LoadShader, which replaces
 * what depends on the shader and then tells the owner's callback.
 */
#include <Lumora/RPI.Public/Pass/ComputePass.h>

#include <Lumora/RPI.Public/Pass/PassAttachment.h>
#include <Lumora/RPI.Public/Pass/PassUtils.h>
#include <Lumora/RPI.Public/PipelineUtils.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>
#include <Lumora/RPI.Public/Shader/ShaderVariant.h>
#include <Lumora/RPI.Reflect/Pass/ComputePassData.h>

#include <Lumora/RHI/CommandList.h>
#include <Lumora/RHI/PipelineStateDescriptor.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ::RPI
{
    namespace
    {
        // LoadShader asks the shader for a resource group layout at this slot; a shader that has
        // none there runs without a pass group.
        constexpr uint32_t PassSrgBindingSlot = 4;

        // Gives the dispatch item its device count. Without an RHI system it falls back to 1, so
        // the item can still be built.
        int DeviceCount()
        {
            VQ::RHI::RHISystemInterface* rhiSystem = VQ::RHI::RHISystemInterface::Get();
            return rhiSystem ? rhiSystem->GetDeviceCount() : 1;
        }
    } // namespace

    // The default-constructed name is kept by the constructor, so later reloads of a pass made
    // here ask for the same supervariant again.
    Ptr<ComputePass> ComputePass::Create(const PassDescriptor& descriptor)
    {
        return new ComputePass(descriptor, VQ::Name());
    }

    // The direct arguments must be in the dispatch item before LoadShader runs, because it reads
    // them back to fill in the shader's group size. The descriptor and the supervariant name are
    // stored since each reload starts from them again. Without ComputePassData the constructor
    // returns early and the pass has no shader.
    ComputePass::ComputePass(const PassDescriptor& descriptor, const VQ::Name& supervariantName)
        : RenderPass(descriptor)
        , m_dispatchItem(DeviceCount())
        , m_passDescriptor(descriptor)
        , m_supervariantName(supervariantName)
    {
        m_flags.m_canBeSubpass = false;
        const ComputePassData* passData = PassUtils::GetPassData<ComputePassData>(m_passDescriptor);
        if (!passData)
        {
            VQ_Error("PassSystem", false, "[ComputePass '%s']: Trying to construct without valid ComputePassData!", GetPathName().GetCStr());
            return;
        }
        // LoadShader does not touch these four settings, so a reload changes the shader but not
        // the way the pass dispatches.
        m_indirectDispatch = passData->m_indirectDispatch;
        m_indirectDispatchBufferSlotName = passData->m_indirectDispatchBufferSlotName;
        m_fullscreenDispatch = passData->m_fullscreenDispatch;
        m_fullscreenSizeSourceSlotName = passData->m_fullscreenSizeSourceSlotName;
        // Both options at once would be ambiguous: BuildInternal and CompileResources test the
        // indirect one first and return, so the image size would never be applied.
        VQ_Assert(!(m_indirectDispatch && m_fullscreenDispatch),
            "[ComputePass '%s']: Only one of the dispatch options (indirect, fullscreen) can be active.", GetPathName().GetCStr());

        // The three trailing ones stand in for the group size until LoadShader writes the shader's
        // numthreads over them. An indirect pass starts with direct arguments too;
        // CompileIndirectDispatch switches the type.
        m_dispatchItem.SetArguments(VQ::RHI::DispatchArguments(
            VQ::RHI::DispatchDirect(passData->m_threadCountX, passData->m_threadCountY, passData->m_threadCountZ, 1, 1, 1)));
        LoadShader(supervariantName);
        m_defaultShaderAttachmentStage = VQ::RHI::ScopeAttachmentStage::ComputeShader;
    }

    ComputePass::~ComputePass()
    {
        // Comes first, so that no reload notification can start LoadShader on a pass whose members
        // are already being released.
        ShaderReloadNotificationBus::Handler::BusDisconnect();
        m_computeShaderReloadedCallback = nullptr;
        m_indirectDispatchBufferSignature = nullptr;
        m_drawSrg = nullptr;
        m_shader = nullptr;
    }

    // Loads or reloads everything that depends on the shader. An asset that is not ready returns
    // before the shader, groups or pipeline state are replaced, so a failed reload leaves the last
    // ones in use. If FindOrCreate fails, m_shader is null afterwards, which UpdateShaderOptions
    // tests for. In neither case is the owner's callback run.
    void ComputePass::LoadShader(const VQ::Name& supervariantName)
    {
        const ComputePassData* passData = PassUtils::GetPassData<ComputePassData>(m_passDescriptor);
        if (!passData)
        {
            VQ_Error("PassSystem", false, "[ComputePass '%s']: Trying to construct without valid ComputePassData!", GetPathName().GetCStr());
            return;
        }
        if (passData->m_useAsyncCompute)
        {
            m_hardwareQueueClass = VQ::RHI::HardwareQueueClass::Compute;
        }

        const AssetReference& reference = passData->m_shaderAsset;
        // Listening starts before the load: a shader that is not built yet, or fails to load, is announced once it is
        // fixed, and only a pass already listening at its id would then load it.
        // A pass already listening at the id stays where it is: the reload being dispatched may be what brought it
        // here, and connected again it would come after the other passes of the shader (the passes of one mip
        // chain share it), which the dispatch then calls, and which call it back, for ever.
        if (reference.m_assetId.IsValid() && !ShaderReloadNotificationBus::Handler::BusIsConnectedId(reference.m_assetId))
        {
            // Leaves the id of an earlier asset, if there was one, so the pass listens for one
            // shader at a time.
            ShaderReloadNotificationBus::Handler::BusDisconnect();
            ShaderReloadNotificationBus::Handler::BusConnect(reference.m_assetId);
        }
        // An invalid id skips the lookup and leaves this default-constructed, so the readiness
        // test below covers a bad reference as well as a failed load.
        VQ::Data::Asset<ShaderAsset> shaderAsset;
        if (reference.m_assetId.IsValid())
        {
            shaderAsset = FindShaderAsset(reference.m_assetId, reference.m_filePath);
        }
        if (!shaderAsset.IsReady())
        {
            VQ_Error("PassSystem", false, "[ComputePass '%s']: Failed to load shader '%s'!", GetPathName().GetCStr(), reference.m_filePath.c_str());
            return;
        }
        m_shader = Shader::FindOrCreate(shaderAsset, supervariantName);
        if (!m_shader)
        {
            VQ_Error("PassSystem", false, "[ComputePass '%s']: Failed to create shader instance from asset '%s'!", GetPathName().GetCStr(),
                reference.m_filePath.c_str());
            return;
        }

        // As with the draw group below: a reloaded shader without the pass slot leaves no group of the last shader
        // to be bound to its dispatches.
        m_shaderResourceGroup = nullptr;
        if (const VQ::RHI::ShaderResourceGroupLayout* layout = m_shader->FindShaderResourceGroupLayout(PassSrgBindingSlot))
        {
            // The index is taken from the shader just found, so the group is laid out for the same
            // supervariant that will be dispatched.
            m_shaderResourceGroup = ShaderResourceGroup::Create(shaderAsset, m_shader->GetSupervariantIndex(), layout->GetName());
            VQ_Assert(m_shaderResourceGroup, "[ComputePass '%s']: Failed to create SRG from shader asset '%s'", GetPathName().GetCStr(),
                reference.m_filePath.c_str());
            if (m_shaderResourceGroup)
            {
                // A freshly created group holds none of the values that the pass descriptor maps
                // to shader inputs, so they are bound again at each load.
                PassUtils::BindDataMappingsToSrg(m_passDescriptor, m_shaderResourceGroup.get());
            }
        }
        m_drawSrg = m_shader->CreateDefaultDrawSrg(false);

        // Only direct arguments carry a group size. Once CompileIndirectDispatch has run, a reload
        // finds the indirect type here and leaves the arguments alone.
        VQ::RHI::DispatchArguments arguments = m_dispatchItem.GetArguments();
        if (arguments.m_type == VQ::RHI::DispatchType::Direct)
        {
            const auto outcome = GetComputeShaderNumThreads(shaderAsset, arguments.m_direct);
            if (!outcome.IsSuccess())
            {
                VQ_Error("PassSystem", false, "[ComputePass '%s']: Shader '%.*s' contains invalid numthreads arguments:\n%s",
                    GetPathName().GetCStr(), static_cast<int>(reference.m_filePath.size()), reference.m_filePath.c_str(),
                    outcome.GetError().c_str());
            }
            m_dispatchItem.SetArguments(arguments);
        }

        // The pipeline state follows the variant chosen by the default options. When that variant
        // relies on the key fallback, the option values have to reach the shader through the draw
        // group instead.
        VQ::RHI::PipelineStateDescriptorForDispatch pipelineDescriptor;
        const ShaderOptionGroup options = m_shader->GetDefaultShaderOptions();
        const ShaderVariant& variant = m_shader->GetVariant(options.GetShaderVariantId());
        variant.ConfigurePipelineState(pipelineDescriptor, options);
        m_dispatchItem.SetPipelineState(m_shader->AcquirePipelineState(pipelineDescriptor));
        if (m_drawSrg && variant.UseKeyFallback())
        {
            m_drawSrg->SetShaderVariantKeyFallbackValue(options.GetShaderVariantKeyFallbackValue());
        }

        // Last: the owner's callback may let go of this pass.
        OnShaderReloadedInternal();
    }

    // Swaps the pipeline state for that of another variant and leaves the dispatch arguments as
    // they are. The choice does not survive a reload, since LoadShader goes back to the default
    // options; the reload callback runs after that and is a place to apply it again.
    void ComputePass::UpdateShaderOptions(const ShaderVariantId& shaderVariantId)
    {
        if (!m_shader)
        {
            return;
        }
        const ShaderVariant& variant = m_shader->GetVariant(shaderVariantId);
        VQ::RHI::PipelineStateDescriptorForDispatch pipelineDescriptor;
        variant.ConfigurePipelineState(pipelineDescriptor, shaderVariantId);
        m_dispatchItem.SetPipelineState(m_shader->AcquirePipelineState(pipelineDescriptor));
        // Without the new key in the draw group, a variant that uses the fallback would go on with
        // the option values set before.
        if (m_drawSrg && variant.UseKeyFallback())
        {
            m_drawSrg->SetShaderVariantKeyFallbackValue(shaderVariantId.m_key);
        }
    }

    // These are totals of threads, not of groups. The arguments are read, changed and written back
    // whole, which keeps the group size that LoadShader took from the shader. In a fullscreen pass
    // the values last only until CompileResources writes the image size over them.
    void ComputePass::SetTargetThreadCounts(uint32_t targetThreadCountX, uint32_t targetThreadCountY, uint32_t targetThreadCountZ)
    {
        VQ::RHI::DispatchArguments arguments = m_dispatchItem.GetArguments();
        arguments.m_direct.m_totalNumberOfThreadsX = targetThreadCountX;
        arguments.m_direct.m_totalNumberOfThreadsY = targetThreadCountY;
        arguments.m_direct.m_totalNumberOfThreadsZ = targetThreadCountZ;
        m_dispatchItem.SetArguments(arguments);
    }

    // Finds the binding that the chosen way of dispatching depends on; fixed thread counts need
    // none. The pointers it stores refer to the pass's own bindings, so each build looks them up
    // afresh.
    void ComputePass::BuildInternal()
    {
        if (m_indirectDispatch)
        {
            BuildIndirectDispatch();
            return;
        }
        if (!m_fullscreenDispatch)
        {
            return;
        }
        // Cleared before the search: if nothing is found it stays null, and CompileResources skips
        // the fullscreen step rather than use the binding of an earlier build.
        m_fullscreenSizeSourceBinding = nullptr;
        if (m_fullscreenSizeSourceSlotName.IsEmpty())
        {
            // The first output decides, and an input-output slot counts only when there is no
            // output. With an output of 1920 by 1080 and an input-output of 960 by 540, the pass
            // runs 1920 by 1080 threads.
            if (GetOutputCount() > 0)
            {
                m_fullscreenSizeSourceBinding = &GetOutputBinding(0);
            }
            else if (GetInputOutputCount() > 0)
            {
                m_fullscreenSizeSourceBinding = &GetInputOutputBinding(0);
            }
            VQ_Assert(m_fullscreenSizeSourceBinding, "[ComputePass '%s']: No valid Output or InputOutput slot as a fullscreen size source found.",
                GetPathName().GetCStr());
        }
        else
        {
            m_fullscreenSizeSourceBinding = FindAttachmentBinding(m_fullscreenSizeSourceSlotName);
            VQ_Assert(m_fullscreenSizeSourceBinding, "[ComputePass '%s']: Fullscreen size source slot %s not found.", GetPathName().GetCStr(),
                m_fullscreenSizeSourceSlotName.GetCStr());
        }
    }

    // Prepares the two things that outlast a frame: the binding of the argument buffer and the
    // signature describing its contents. Either may end up null, and the compile step tests for
    // both.
    void ComputePass::BuildIndirectDispatch()
    {
        m_indirectDispatchBufferBinding = nullptr;
        if (m_indirectDispatchBufferSlotName.IsEmpty())
        {
            // The first binding with indirect usage wins; later ones are not looked at.
            for (PassAttachmentBinding& binding : m_bindings)
            {
                if (binding.m_scopeAttachmentUsage == VQ::RHI::ScopeAttachmentUsage::Indirect)
                {
                    m_indirectDispatchBufferBinding = &binding;
                    break;
                }
            }
            VQ_Assert(m_indirectDispatchBufferBinding, "[ComputePass '%s']: No valid indirect dispatch buffer slot found.", GetPathName().GetCStr());
        }
        else
        {
            m_indirectDispatchBufferBinding = FindAttachmentBinding(m_indirectDispatchBufferSlotName);
            VQ_Assert(m_indirectDispatchBufferBinding, "[ComputePass '%s']: Indirect dispatch buffer slot %s not found.", GetPathName().GetCStr(),
                m_indirectDispatchBufferSlotName.GetCStr());
            // Holds for a null binding too, because the assert above has already reported the
            // missing slot.
            VQ_Assert(!m_indirectDispatchBufferBinding ||
                    m_indirectDispatchBufferBinding->m_scopeAttachmentUsage == VQ::RHI::ScopeAttachmentUsage::Indirect,
                "[ComputePass '%s']: Indirect dispatch buffer slot %s needs ScopeAttachmentUsage::Indirect.", GetPathName().GetCStr(),
                m_indirectDispatchBufferSlotName.GetCStr());
        }

        // The layout has a single dispatch command, which matches the 12 bytes that
        // CompileIndirectDispatch views. It is finalized before the signature is initialized from
        // it.
        VQ::RHI::IndirectBufferLayout layout;
        layout.AddIndirectCommand(VQ::RHI::IndirectCommandDescriptor(VQ::RHI::IndirectCommandType::Dispatch));
        const bool finalized = layout.Finalize();
        VQ_Assert(finalized, "[ComputePass '%s']: Failed to finalize Indirect Layout", GetPathName().GetCStr());
        VQ::RHI::Ptr<VQ::RHI::IndirectBufferSignature> signature = new VQ::RHI::IndirectBufferSignature();
        VQ::RHI::IndirectBufferSignatureDescriptor descriptor;
        descriptor.m_layout = layout;
        const VQ::RHI::ResultCode result = signature->Init(VQ::RHI::MultiDevice::AllDevices, descriptor);
        VQ_Assert(result == VQ::RHI::ResultCode::Success, "[ComputePass '%s']: Failed to initialize Indirect Buffer Signature",
            GetPathName().GetCStr());
        // The frames until the next build would have the GPU read their arguments through a signature the back end
        // never made: without one the pass dispatches nothing.
        m_indirectDispatchBufferSignature = result == VQ::RHI::ResultCode::Success ? signature : nullptr;
    }

    // Points the arguments at the buffer attached this frame. The caller has made sure that the
    // binding exists. Each early return leaves indirect arguments with an empty view, which
    // BuildCommandListInternal reads as nothing to dispatch.
    void ComputePass::CompileIndirectDispatch(const VQ::RHI::FrameGraphCompileContext& context)
    {
        // Until this frame's buffer is known the arguments name none: those of an earlier frame would have the GPU
        // read a buffer that may be gone.
        m_indirectDispatchBufferView = VQ::RHI::IndirectBufferView();
        m_dispatchItem.SetArguments(VQ::RHI::DispatchArguments(VQ::RHI::DispatchIndirect()));
        const PassAttachmentBinding& binding = *m_indirectDispatchBufferBinding;
        if (!binding.m_attachment)
        {
            VQ_Assert(false, "[ComputePass '%s']: Indirect dispatch buffer slot %s has no attachment.", GetPathName().GetCStr(),
                binding.m_name.GetCStr());
            return;
        }
        if (!m_indirectDispatchBufferSignature)
        {
            return; // reported by the build
        }
        const VQ::RHI::Buffer* buffer = context.GetBuffer(binding.m_attachment->GetAttachmentId());
        if (!buffer)
        {
            VQ_Assert(false, "[ComputePass '%s']: Attachment connected to Indirect dispatch buffer slot %s has no buffer", GetPathName().GetCStr(),
                binding.m_name.GetCStr());
            return;
        }
        // One command of three 32-bit group counts.
        constexpr uint32_t DispatchArgumentsByteCount = 12;
        // Three counts of 4 bytes make the 12 bytes, and the view starts at offset 0, so the
        // command has to lie at the front of the buffer.
        m_indirectDispatchBufferView =
            VQ::RHI::IndirectBufferView(*buffer, *m_indirectDispatchBufferSignature, 0, DispatchArgumentsByteCount, DispatchArgumentsByteCount);
        m_dispatchItem.SetArguments(VQ::RHI::DispatchArguments(VQ::RHI::DispatchIndirect(1, m_indirectDispatchBufferView, 0)));
    }

    // The resource groups are bound and compiled however the pass dispatches; the arguments come
    // afterwards. An indirect pass returns before the fullscreen part, and fixed thread counts are
    // left as they were set.
    void ComputePass::CompileResources(const VQ::RHI::FrameGraphCompileContext& context)
    {
        if (m_shaderResourceGroup)
        {
            BindPassSrg(context, m_shaderResourceGroup);
            m_shaderResourceGroup->Compile();
        }
        if (m_drawSrg)
        {
            BindSrg(m_drawSrg->GetRHIShaderResourceGroup());
            m_drawSrg->Compile();
        }
        if (m_indirectDispatch)
        {
            if (m_indirectDispatchBufferBinding)
            {
                CompileIndirectDispatch(context);
            }
            return;
        }
        if (!m_fullscreenDispatch || !m_fullscreenSizeSourceBinding)
        {
            return;
        }
        const PassAttachmentBinding& binding = *m_fullscreenSizeSourceBinding;
        if (!binding.m_attachment)
        {
            VQ_Assert(false, "[ComputePass '%s']: Slot %s has no attachment for fullscreen size source.", GetPathName().GetCStr(),
                binding.m_name.GetCStr());
            return;
        }
        VQ_Assert(binding.m_attachment->GetAttachmentType() == VQ::RHI::AttachmentType::Image,
            "[ComputePass '%s']: Slot %s must be an image for fullscreen size source.", GetPathName().GetCStr(), binding.m_name.GetCStr());
        // Read from this frame's attachment, so an image that changed its size changes the
        // dispatch without a new build.
        const VQ::RHI::ImageDescriptor image = context.GetImageDescriptor(binding.m_attachment->GetAttachmentId());
        VQ::RHI::DispatchArguments arguments = m_dispatchItem.GetArguments();
        arguments.m_direct.m_totalNumberOfThreadsX = image.m_size.m_width;
        arguments.m_direct.m_totalNumberOfThreadsY = image.m_size.m_height;
        // Covers volumes and arrays alike: an array of 6 slices has depth 1 and gives 6, while a
        // volume of depth 32 has array size 1 and gives 32.
        arguments.m_direct.m_totalNumberOfThreadsZ = std::max<uint32_t>(image.m_size.m_depth, image.m_arraySize);
        m_dispatchItem.SetArguments(arguments);
    }

    void ComputePass::BuildCommandListInternal(const VQ::RHI::FrameGraphExecuteContext& context)
    {
        SetSrgsForDispatch(context);
        const VQ::RHI::DispatchArguments& arguments = m_dispatchItem.GetArguments();
        if (arguments.m_type == VQ::RHI::DispatchType::Indirect && !arguments.m_indirect.m_indirectBufferView)
        {
            return; // this frame has no argument buffer to read
        }
        // The dispatch item keeps one entry per device, and the context says which device this
        // command list is for.
        if (const VQ::RHI::DeviceDispatchItem* item = m_dispatchItem.GetDeviceDispatchItem(context.GetDeviceIndex()))
        {
            context.GetCommandList()->Submit(*item, 0);
        }
    }

    // The pass was made for its supervariant (one without wave operations on a device that lacks them): the
    // default one, taken at a reload, could be a variant the device cannot run.
    void ComputePass::OnShaderReinitialized(const Shader&)
    {
        LoadShader(m_supervariantName);
    }

    void ComputePass::OnShaderAssetReinitialized(const VQ::Data::Asset<ShaderAsset>&)
    {
        LoadShader(m_supervariantName);
    }

    // The dispatch item keeps the pipeline state of the variant that was current at load time, so
    // a newly arrived variant takes effect only through another load.
    void ComputePass::OnShaderVariantReinitialized(const ShaderVariant&)
    {
        LoadShader(m_supervariantName);
    }

    // Tells the owner that the shader was replaced. If the callback itself causes another load,
    // the flag ends the nested call here: that load takes effect but is not announced, and the
    // recursion stops.
    void ComputePass::OnShaderReloadedInternal()
    {
        if (!m_computeShaderReloadedCallback || m_isTellingOfReload)
        {
            return;
        }
        // A copy runs: the callback may replace or clear itself, which would destroy it while it runs. The pass is
        // held too: the owner may let go of it from inside (a pass still being made has no holder yet).
        const ComputeShaderReloadedCallback callback = m_computeShaderReloadedCallback;
        // While the constructor runs the count is 0; a temporary holder would raise it to 1, drop
        // it back to 0 and so destroy the pass while it is being made.
        const Ptr<ComputePass> keepAlive(use_count() > 0 ? this : nullptr);
        m_isTellingOfReload = true;
        callback(this);
        // Writes to the pass after the callback, which is why keepAlive has to last to the end of
        // the method.
        m_isTellingOfReload = false;
    }
} // namespace VQ::RPI
