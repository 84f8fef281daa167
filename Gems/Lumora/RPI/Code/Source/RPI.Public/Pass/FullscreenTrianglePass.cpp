#include <Lumora/RPI.Public/Pass/FullscreenTrianglePass.h>

#include <Lumora/RPI.Reflect/Shader/ShaderReloadDebugTracker.h>

#include <Lumora/RPI.Public/Pass/PassAttachment.h>
#include <Lumora/RPI.Public/Pass/PassUtils.h>
#include <Lumora/RPI.Public/PipelineUtils.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>
#include <Lumora/RPI.Reflect/Pass/FullscreenTrianglePassData.h>

#include <Lumora/RHI.Reflect/InputStreamLayout.h>
#include <Lumora/RHI/CommandList.h>
#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <limits>

namespace VQ::RPI
{
    namespace
    {
        constexpr uint32_t PassSrgBindingSlot = 4;

        VQ::RHI::MultiDevice::DeviceMask AllDevicesMask()
        {
            VQ::RHI::RHISystemInterface* rhiSystem = VQ::RHI::RHISystemInterface::Get();
            const int count = rhiSystem ? std::max(rhiSystem->GetDeviceCount(), 1) : 1;
            return count >= 32 ? 0xFFFFFFFFu : ((1u << count) - 1u);
        }

        VQStd::string WithShaderExtension(const VQStd::string& path)
        {
            const size_t slash = path.find_last_of("/\\");
            const size_t dot = path.find_last_of('.');
            const bool hasExtension = dot != VQStd::string::npos && (slash == VQStd::string::npos || dot > slash);
            return (hasExtension ? path.substr(0, dot) : path) + ".vqshader";
        }

        //! The reference's id, or when it has none the id the catalog knows its product path by (null while it knows none).
        VQ::Data::AssetId ShaderAssetIdOf(const AssetReference& reference)
        {
            VQ::Data::AssetId shaderAssetId = reference.m_assetId;
            if (!shaderAssetId.IsValid() && !reference.m_filePath.empty())
            {
                const VQStd::string productPath = WithShaderExtension(reference.m_filePath);
                VQ::Data::AssetCatalogRequestBus::BroadcastResult(shaderAssetId, &VQ::Data::AssetCatalogRequests::GetAssetIdByPath,
                    productPath.c_str(), VQ::Data::AssetType(ShaderAsset::RTTI_Type()), false);
            }
            return shaderAssetId;
        }
    } // namespace

    Ptr<FullscreenTrianglePass> FullscreenTrianglePass::Create(const PassDescriptor& descriptor)
    {
        return new FullscreenTrianglePass(descriptor);
    }

    FullscreenTrianglePass::FullscreenTrianglePass(const PassDescriptor& descriptor)
        : RenderPass(descriptor)
        , m_item(AllDevicesMask())
        , m_geometryView(AllDevicesMask())
        , m_passDescriptor(descriptor)
    {
        m_defaultShaderAttachmentStage = VQ::RHI::ScopeAttachmentStage::FragmentShader;
        LoadShader();
    }

    FullscreenTrianglePass::~FullscreenTrianglePass()
    {
        ShaderReloadNotificationBus::Handler::BusDisconnect();
    }

    void FullscreenTrianglePass::LoadShader()
    {
        VQ_Assert(GetPassState() != PassState::Rendering, "FullscreenTrianglePass - Reloading shader during Rendering phase!");
        const FullscreenTrianglePassData* passData = PassUtils::GetPassData<FullscreenTrianglePassData>(m_passDescriptor);
        if (!passData)
        {
            VQ_Error("PassSystem", false, "[FullscreenTrianglePass '%s']: Trying to construct without valid FullscreenTrianglePassData!",
                GetPathName().GetCStr());
            return;
        }
        const AssetReference& reference = passData->m_shaderAsset;
        const VQ::Data::AssetId shaderAssetId = ShaderAssetIdOf(reference);
        // Listening starts before the load: a shader that is not built yet, or fails to load, is announced at its id
        // once it is fixed, and only a pass already listening there would then load it; one that started listening
        // only after a load would stay without a shader for good.
        // A pass that listens at the id already stays where it is: the reload being dispatched may be what brought
        // it here, and connected again it would come after the other passes of the shader, which the dispatch then
        // calls, and which call it back, for ever.
        if (shaderAssetId.IsValid() && !ShaderReloadNotificationBus::Handler::BusIsConnectedId(shaderAssetId))
        {
            ShaderReloadNotificationBus::Handler::BusDisconnect();
            ShaderReloadNotificationBus::Handler::BusConnect(shaderAssetId);
        }
        VQ::Data::Asset<ShaderAsset> shaderAsset;
        if (shaderAssetId.IsValid())
        {
            shaderAsset = FindShaderAsset(shaderAssetId, reference.m_filePath);
        }
        if (!shaderAsset.IsReady())
        {
            VQ_Error("PassSystem", false, "[FullscreenTrianglePass '%s']: Failed to load shader '%s'!", GetPathName().GetCStr(),
                reference.m_filePath.c_str());
            return;
        }
        m_shader = Shader::FindOrCreate(shaderAsset, GetSuperVariantName());
        if (!m_shader)
        {
            VQ_Error("PassSystem", false, "[FullscreenTrianglePass '%s']: Failed to create shader instance from asset '%s'!",
                GetPathName().GetCStr(), reference.m_filePath.c_str());
            return;
        }
        m_stencilRef = passData->m_stencilRef;
        m_pipelineStateForDraw.Init(m_shader, m_shader->GetDefaultShaderOptions().GetShaderVariantId());
        UpdateSrgs();
        QueueForInitialization();
    }

    void FullscreenTrianglePass::UpdateSrgs()
    {
        if (!m_shader)
        {
            return;
        }
        // A reloaded shader that no longer has the pass slot leaves no group: the last shader's would be bound to
        // draws of one that does not declare it.
        m_shaderResourceGroup = nullptr;
        if (const VQ::RHI::ShaderResourceGroupLayout* layout = m_shader->FindShaderResourceGroupLayout(PassSrgBindingSlot))
        {
            m_shaderResourceGroup = ShaderResourceGroup::Create(m_shader->GetAsset(), m_shader->GetSupervariantIndex(), layout->GetName());
            const FullscreenTrianglePassData* passData = PassUtils::GetPassData<FullscreenTrianglePassData>(m_passDescriptor);
            VQ_Assert(m_shaderResourceGroup, "[FullscreenTrianglePass '%s']: Failed to create SRG from shader asset '%s'",
                GetPathName().GetCStr(), passData ? passData->m_shaderAsset.m_filePath.c_str() : "");
            if (m_shaderResourceGroup)
            {
                PassUtils::BindDataMappingsToSrg(m_passDescriptor, m_shaderResourceGroup.get());
            }
        }
        m_drawShaderResourceGroup = m_shader->CreateDefaultDrawSrg(false);
        if (m_drawShaderResourceGroup && m_shaderResourceGroup)
        {
            m_pipelineStateForDraw.UpdateSrgVariantFallback(m_shaderResourceGroup);
        }
    }

    void FullscreenTrianglePass::UpdateShaderOptions(const ShaderOptionList& shaderOptions)
    {
        if (m_shader)
        {
            m_pipelineStateForDraw.Init(m_shader, &shaderOptions);
            UpdateShaderOptionsCommon();
        }
    }

    void FullscreenTrianglePass::UpdateShaderOptions(const ShaderVariantId& shaderVariantId)
    {
        if (m_shader)
        {
            m_pipelineStateForDraw.Init(m_shader, shaderVariantId);
            UpdateShaderOptionsCommon();
        }
    }

    void FullscreenTrianglePass::UpdateShaderOptionsCommon()
    {
        if (m_shaderResourceGroup)
        {
            m_pipelineStateForDraw.UpdateSrgVariantFallback(m_shaderResourceGroup);
        }
        BuildDrawItem();
    }

    void FullscreenTrianglePass::BuildDrawItem()
    {
        m_pipelineStateForDraw.SetOutputFromPass(this);
        VQ::RHI::InputStreamLayout inputStreamLayout;
        inputStreamLayout.SetTopology(VQ::RHI::PrimitiveTopology::TriangleList);
        inputStreamLayout.Finalize();
        m_pipelineStateForDraw.SetInputStreamLayout(inputStreamLayout);

        // The vertex shader places the three vertices: a linear draw without buffers.
        m_geometryView.SetDrawArguments(VQ::RHI::DrawLinear(3, 0));
        const VQ::RHI::PipelineState* pipelineState = m_pipelineStateForDraw.Finalize();
        for (size_t index = 0; index < m_item.GetDeviceDrawItemCount(); ++index)
        {
            const int deviceIndex = static_cast<int>(index);
            VQ::RHI::DeviceDrawItem* deviceItem = m_item.GetDeviceDrawItem(deviceIndex);
            if (!deviceItem)
            {
                continue;
            }
            deviceItem->m_geometryView = m_geometryView.GetDeviceGeometryView(deviceIndex);
            deviceItem->m_pipelineState = pipelineState ? pipelineState->GetDevicePipelineState(deviceIndex).get() : nullptr;
            deviceItem->m_stencilRef = static_cast<uint8_t>(m_stencilRef & 0xFF);
        }
    }

    void FullscreenTrianglePass::InitializeInternal()
    {
        BuildRenderAttachmentConfiguration();
        if (m_shader && m_shader->GetSupervariantIndex() != m_shader->GetAsset()->GetSupervariantIndex(GetSuperVariantName()))
        {
            // The configuration made the pass a subpass that reads subpass inputs.
            LoadShader();
        }
        else if (!m_shader)
        {
            // A shader named by path only that the catalog did not know left the pass listening at no id, so no
            // reload can reach it: the catalog may know the path by now. A pass listening at the id already hears
            // of the shader once it is built or fixed, and loading again here would only repeat the failure.
            const FullscreenTrianglePassData* passData = PassUtils::GetPassData<FullscreenTrianglePassData>(m_passDescriptor);
            const VQ::Data::AssetId shaderAssetId = passData ? ShaderAssetIdOf(passData->m_shaderAsset) : VQ::Data::AssetId();
            if (shaderAssetId.IsValid() && !ShaderReloadNotificationBus::Handler::BusIsConnectedId(shaderAssetId))
            {
                LoadShader();
            }
        }
        RenderPass::InitializeInternal();
        ShaderReloadDebugTracker::ScopedSection section("{%p}->FullscreenTrianglePass::InitializeInternal", static_cast<const void*>(this));
        if (m_shader)
        {
            BuildDrawItem();
        }
        else
        {
            VQ_Error("PassSystem", false, "[FullscreenTrianglePass]: Shader not loaded!");
        }
    }

    void FullscreenTrianglePass::FrameBeginInternal(FramePrepareParams params)
    {
        PassAttachmentBinding* binding = nullptr;
        if (GetOutputCount() > 0)
        {
            binding = &GetOutputBinding(0);
        }
        else if (GetInputOutputCount() > 0)
        {
            binding = &GetInputOutputBinding(0);
        }
        if (!binding || !binding->m_attachment)
        {
            VQ_Assert(false, "[FullscreenTrianglePass %s] has no valid output or input/output attachments.", GetPathName().GetCStr());
            return;
        }
        VQ_Assert(binding->m_attachment->GetAttachmentType() == VQ::RHI::AttachmentType::Image,
            "[FullscreenTrianglePass %s] output of FullScreenTrianglePass must be an image", GetPathName().GetCStr());
        const VQ::RHI::Size size = binding->m_attachment->m_descriptor.m_imageDescriptor.m_size;
        m_viewportState.m_maxX = static_cast<float>(size.m_width);
        m_viewportState.m_maxY = static_cast<float>(size.m_height);
        m_scissorState.m_maxX = static_cast<int32_t>(size.m_width);
        m_scissorState.m_maxY = static_cast<int32_t>(size.m_height);
        RenderPass::FrameBeginInternal(params);
    }

    void FullscreenTrianglePass::SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface frameGraph)
    {
        RenderPass::SetupFrameGraphDependencies(frameGraph);

        uint16_t targetMip = std::numeric_limits<uint16_t>::max();
        bool found = false;
        for (PassAttachmentBinding& binding : m_bindings)
        {
            if (!binding.m_attachment || !frameGraph.GetAttachmentDatabase().IsAttachmentValid(binding.m_attachment->GetAttachmentId()))
            {
                continue;
            }
            const bool writes = VQ::RHI::CheckBitsAny(binding.GetAttachmentAccess(), VQ::RHI::ScopeAttachmentAccess::Write);
            if (binding.m_unifiedScopeDesc.GetType() == VQ::RHI::AttachmentType::Image && writes &&
                binding.m_scopeAttachmentUsage == VQ::RHI::ScopeAttachmentUsage::RenderTarget)
            {
                targetMip = std::min(targetMip, binding.m_unifiedScopeDesc.GetImageViewDescriptor().m_mipSliceMin);
                found = true;
            }
        }
        if (found)
        {
            // Rendering into mip n covers that mip's extent. The level comes from the slot's view and may be
            // as wide as the extent or wider, where a shift is not defined and nothing of the extent is left.
            // A side of a mip is at least one pixel: the short side of a narrow image stops there while the
            // long side goes on halving, and a side of nothing would leave the mip undrawn.
            const auto mipExtent = [targetMip](uint32_t extent)
            {
                return targetMip >= 32 || extent == 0 ? 0u : std::max(1u, extent >> targetMip);
            };
            m_viewportState.m_maxX = static_cast<float>(mipExtent(static_cast<uint32_t>(m_viewportState.m_maxX)));
            m_viewportState.m_maxY = static_cast<float>(mipExtent(static_cast<uint32_t>(m_viewportState.m_maxY)));
            m_scissorState.m_maxX = static_cast<int32_t>(mipExtent(static_cast<uint32_t>(m_scissorState.m_maxX)));
            m_scissorState.m_maxY = static_cast<int32_t>(mipExtent(static_cast<uint32_t>(m_scissorState.m_maxY)));
        }
        frameGraph.SetEstimatedItemCount(1);
    }

    void FullscreenTrianglePass::CompileResources(const VQ::RHI::FrameGraphCompileContext& context)
    {
        if (m_shaderResourceGroup)
        {
            BindPassSrg(context, m_shaderResourceGroup);
            m_shaderResourceGroup->Compile();
        }
        if (m_drawShaderResourceGroup)
        {
            m_drawShaderResourceGroup->Compile();
            BindSrg(m_drawShaderResourceGroup->GetRHIShaderResourceGroup());
        }
    }

    void FullscreenTrianglePass::BuildCommandListInternal(const VQ::RHI::FrameGraphExecuteContext& context)
    {
        SetSrgsForDraw(context);
        VQ::RHI::CommandList* commandList = context.GetCommandList();
        commandList->SetViewports(std::span<const VQ::RHI::Viewport>(&m_viewportState, 1));
        commandList->SetScissors(std::span<const VQ::RHI::Scissor>(&m_scissorState, 1));
        if (const VQ::RHI::DeviceDrawItem* item = m_item.GetDeviceDrawItem(context.GetDeviceIndex()))
        {
            commandList->Submit(*item, 0);
        }
    }

    void FullscreenTrianglePass::OnShaderReinitialized(const Shader&)
    {
        LoadShader();
    }

    void FullscreenTrianglePass::OnShaderAssetReinitialized(const VQ::Data::Asset<ShaderAsset>&)
    {
        LoadShader();
    }

    void FullscreenTrianglePass::OnShaderVariantReinitialized(const ShaderVariant&)
    {
        LoadShader();
    }
} // namespace VQ::RPI
