/*
 * Draws the items of one draw list into the attachments of a pass. At the start of a frame it
 * settles viewport and scissor and joins the pipeline view's items with the dynamic draw lists
 * into m_drawListView. The item estimate and the submit ranges of the later stages index into that
 * view, so it has to stay unchanged until the frame's command lists are recorded. The draw list
 * tag is held through a registry and given back on replacement or destruction. The pass shader
 * resource group is loaded at construction and again when the supervariant changes.
 */
#include <Lumora/RPI.Public/Pass/RasterPass.h>

#include <Lumora/RPI.Public/DynamicDraw/DynamicDrawInterface.h>
#include <Lumora/RPI.Public/DynamicDraw/DynamicDrawSystem.h>
#include <Lumora/RPI.Public/Pass/PassAttachment.h>
#include <Lumora/RPI.Public/Pass/PassSystemInterface.h>
#include <Lumora/RPI.Public/Pass/PassUtils.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>
#include <Lumora/RPI.Reflect/Asset/AssetUtils.h>
#include <Lumora/RPI.Reflect/Pass/RasterPassData.h>
#include <Lumora/RPI.Reflect/Shader/ShaderAsset.h>

#include <Lumora/RHI/CommandList.h>
#include <Lumora/RHI/DrawItem.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ::RPI
{
    namespace
    {
        // The group layout is looked up in the shader by this slot, and the group's name is then
        // read from the layout found.
        constexpr uint32_t PassSrgBindingSlot = 4;
    } // namespace

    Ptr<RasterPass> RasterPass::Create(const PassDescriptor& descriptor)
    {
        return new RasterPass(descriptor);
    }

    RasterPass::RasterPass(const PassDescriptor& descriptor)
        : RenderPass(descriptor)
    {
        const RasterPassData* passData = PassUtils::GetPassData<RasterPassData>(descriptor);
        if (!passData)
        {
            return;
        }
        // The tag has to be acquired first, because the enabled-by-default setting below is stored
        // against GetDrawListTag().
        SetDrawListTag(passData->m_drawListTag);
        SetDrawListSortType(passData->m_drawListSortType);
        if (VQ::RHI::RHISystemInterface* rhiSystem = VQ::RHI::RHISystemInterface::Get())
        {
            rhiSystem->SetDrawListTagEnabledByDefault(GetDrawListTag(), passData->m_enableDrawItemsByDefault);
        }
        LoadShaderResourceGroup();
        // A null scissor or viewport in the data means no override: the flag is not set here, and
        // FrameBeginInternal may then take the frame's value.
        if (!passData->m_scissor.IsNull())
        {
            m_scissorState = passData->m_scissor;
            m_overrideScissorState = true;
        }
        if (!passData->m_viewport.IsNull())
        {
            m_viewportState = passData->m_viewport;
            m_overrideViewportState = true;
        }
        m_viewportAndScissorTargetOutputIndex = passData->m_viewportScissorTargetOutputIndex;
    }

    RasterPass::~RasterPass()
    {
        // Contexts drawing into this pass would otherwise be taken for those of the next pass made here.
        if (auto* dynamicDraw = VQ::RttiCast<DynamicDrawSystem>(DynamicDrawInterface::Get()))
        {
            dynamicDraw->OnRasterPassDestroyed(this);
        }
        ReleaseAcquiredDrawListTag();
        m_combinedDrawList = {};
    }

    // Gives back the pass's hold on the tag but does not clear m_acquiredDrawListTag. The caller
    // must replace the tag, as SetDrawListTag does, or be destroying the pass; a second call would
    // release it twice.
    void RasterPass::ReleaseAcquiredDrawListTag()
    {
        if (!m_acquiredDrawListTag.IsValid() || !m_drawListTagRegistry)
        {
            return;
        }
        m_drawListTagRegistry->ReleaseTag(m_acquiredDrawListTag);
        // A freed index goes to the next list that is named: what this pass said about its items' default must not
        // disable that list's items. While another user holds the tag, it still names this pass's list.
        VQ::RHI::RHISystemInterface* rhiSystem = VQ::RHI::RHISystemInterface::Get();
        // An empty name after the release shows that no holder is left. The registry comparison
        // covers a system that now uses another registry, where the same index could belong to a
        // different list.
        if (rhiSystem && rhiSystem->GetDrawListTagRegistry() == m_drawListTagRegistry.get() &&
            m_drawListTagRegistry->GetName(m_acquiredDrawListTag).IsEmpty())
        {
            rhiSystem->SetDrawListTagEnabledByDefault(m_acquiredDrawListTag, true);
        }
    }

    void RasterPass::SetDrawListTag(const VQ::Name& drawListName)
    {
        VQ::RHI::DrawListTag tag;
        VQ::RHI::Ptr<VQ::RHI::DrawListTagRegistry> registry;
        VQ::RHI::RHISystemInterface* rhiSystem = VQ::RHI::RHISystemInterface::Get();
        if (rhiSystem && rhiSystem->GetDrawListTagRegistry())
        {
            registry = rhiSystem->GetDrawListTagRegistry();
            tag = registry->AcquireTag(drawListName);
        }
        // The new tag is acquired before the old one is released. If both come from the same name,
        // the list keeps a holder throughout, so its index is not freed and its enabled default is
        // not reset.
        ReleaseAcquiredDrawListTag();
        m_acquiredDrawListTag = tag;
        // Keeping the registry lets the tag go back to where it came from, even if the RHI system
        // is gone by then.
        m_drawListTagRegistry = tag.IsValid() ? std::move(registry) : nullptr;
        Pass::SetDrawListTag(tag);
        // Set even for the null tag, so that Validate reports it.
        m_flags.m_hasDrawListTag = true;
    }

    void RasterPass::LoadShaderResourceGroup()
    {
        const RasterPassData* passData = VQ::RttiCast<const RasterPassData>(m_passData.get());
        if (!passData)
        {
            return;
        }
        const AssetReference& reference = passData->m_passSrgShaderAsset;
        VQ::Data::Asset<ShaderAsset> shaderAsset;
        // The asset id is preferred and the path is used only without a valid id. With neither,
        // the asset stays empty and the pass gets no group from here.
        if (reference.m_assetId.IsValid())
        {
            shaderAsset = AssetUtils::LoadAssetById<ShaderAsset>(reference.m_assetId, AssetUtils::TraceLevel::Error);
        }
        else if (!reference.m_filePath.empty())
        {
            shaderAsset = AssetUtils::LoadAssetFromProductPath<ShaderAsset>(reference.m_filePath.c_str(), AssetUtils::TraceLevel::Error);
        }
        // On a reload, returning here or below leaves the previous group in place.
        if (!shaderAsset.IsReady())
        {
            return;
        }
        const SupervariantIndex supervariant = shaderAsset->GetSupervariantIndex(GetSuperVariantName());
        const auto& layout = shaderAsset->FindShaderResourceGroupLayout(PassSrgBindingSlot, supervariant);
        if (!layout)
        {
            return;
        }
        m_shaderResourceGroup = ShaderResourceGroup::Create(shaderAsset, supervariant, layout->GetName());
        VQ_Assert(m_shaderResourceGroup, "[RasterPass '%s']: Failed to create SRG from shader asset '%s'", GetPathName().GetCStr(),
            reference.m_filePath.c_str());
        // The mappings are applied on each load, since a newly created group does not hold what
        // was written to the one it replaces.
        PassUtils::BindDataMappingsToSrg(GetPassDescriptor(), m_shaderResourceGroup.get());
    }

    void RasterPass::InitializeInternal()
    {
        BuildRenderAttachmentConfiguration();
        if (m_shaderResourceGroup)
        {
            const SupervariantIndex wanted = m_shaderResourceGroup->GetShaderAsset()->GetSupervariantIndex(GetSuperVariantName());
            if (wanted != m_shaderResourceGroup->GetSupervariantIndex())
            {
                LoadShaderResourceGroup();
            }
        }
        // Runs after a possible reload because it resolves the bindings' input names against
        // m_shaderResourceGroup. Indices taken earlier would belong to the layout of the old
        // group. A layout built above is kept by this call.
        RenderPass::InitializeInternal();
    }

    void RasterPass::Validate(PassValidationResults& validationResults)
    {
        // A bad tag does not end validation: the view tag and the base class checks still run, so
        // one pass over the tree can report several problems.
        if (!GetDrawListTag().IsValid())
        {
            VQStd::string message = VQStd::string::format("DrawListTag for RasterPass [%s] is invalid", GetPathName().GetCStr());
            VQ_Error("Pass System", false, "%s", message.c_str());
            LogError(std::move(message));
        }
        if (GetPipelineViewTag().IsEmpty())
        {
            VQStd::string message = VQStd::string::format("ViewTag for RasterPass [%s] is invalid", GetPathName().GetCStr());
            VQ_Error("Pass System", false, "%s", message.c_str());
            LogError(std::move(message));
        }
        RenderPass::Validate(validationResults);
    }

    void RasterPass::FrameBeginInternal(FramePrepareParams params)
    {
        // A negative index names no target. The same index is tried on the outputs first and then
        // on the input/outputs, without subtracting the output count. With one output and three
        // input/outputs, index 0 picks output 0 and index 2 picks input/output 2.
        const int32_t index = m_viewportAndScissorTargetOutputIndex;
        PassAttachmentBinding* target = nullptr;
        if (index >= 0 && static_cast<uint32_t>(index) < GetOutputCount())
        {
            target = &GetOutputBinding(static_cast<uint32_t>(index));
        }
        else if (index >= 0 && static_cast<uint32_t>(index) < GetInputOutputCount())
        {
            target = &GetInputOutputBinding(static_cast<uint32_t>(index));
        }

        // A target without an image keeps the frame's values rather than a size it does not have.
        if (target && target->m_attachment && target->m_attachment->GetAttachmentType() == VQ::RHI::AttachmentType::Image)
        {
            // The target's size also wins over a scissor or viewport from the pass data, as the
            // override flags are read only in the other branch. A 1280 by 720 image gives a
            // viewport of 0 to 1280 by 0 to 720 with depth 0 to 1.
            const VQ::RHI::Size size = target->m_attachment->m_descriptor.m_imageDescriptor.m_size;
            m_scissorState = VQ::RHI::Scissor::CreateForSize(size.m_width, size.m_height);
            m_viewportState = VQ::RHI::Viewport(0.0f, static_cast<float>(size.m_width), 0.0f, static_cast<float>(size.m_height), 0.0f, 1.0f);
        }
        else
        {
            if (!m_overrideScissorState)
            {
                m_scissorState = params.m_scissorState;
            }
            if (!m_overrideViewportState)
            {
                m_viewportState = params.m_viewportState;
            }
        }
        UpdateDrawList();
        RenderPass::FrameBeginInternal(params);
    }

    void RasterPass::UpdateDrawList()
    {
        VQStd::vector<DynamicDrawInterface::DrawList> drawLists;
        if (DynamicDrawInterface* dynamicDraw = DynamicDrawInterface::Get())
        {
            drawLists = dynamicDraw->GetDrawListsForPass(this);
        }
        std::span<const VQ::RHI::DrawItemProperties> viewList;
        if (m_renderPipeline)
        {
            if (ViewPtr view = m_renderPipeline->GetFirstView(GetPipelineViewTag()))
            {
                viewList = view->GetDrawList(GetDrawListTag());
            }
        }

        // The view is dropped before the vector is touched, since it may still point into the
        // vector's storage from the previous frame.
        m_drawListView = {};
        m_combinedDrawList.clear();
        m_drawItemCount = 0;
        PassSystemInterface* passSystem = PassSystemInterface::Get();

        if (!viewList.empty() && drawLists.empty())
        {
            // The usual case: the view sorted its list once; draw it where it is.
            m_drawListView = viewList;
            m_drawItemCount = static_cast<uint32_t>(viewList.size());
            if (passSystem)
            {
                passSystem->IncrementFrameDrawItemCount(m_drawItemCount);
            }
            return;
        }

        // Once dynamic lists are present, the view's own order no longer holds for the whole, so
        // its items are copied in and sorted with the rest. An empty view list adds nothing.
        drawLists.push_back(viewList);
        size_t total = 0;
        for (const auto& list : drawLists)
        {
            total += list.size();
        }
        m_drawItemCount = static_cast<uint32_t>(total);
        if (passSystem)
        {
            passSystem->IncrementFrameDrawItemCount(m_drawItemCount);
        }
        // Sized up front so that std::copy writes into existing elements. Lists of 2, 3 and 10
        // items fill positions 0 to 1, 2 to 4 and 5 to 14.
        m_combinedDrawList.resize(total);
        auto out = m_combinedDrawList.begin();
        for (const auto& list : drawLists)
        {
            out = std::copy(list.begin(), list.end(), out);
        }
        SortDrawList(m_combinedDrawList);
        // The span does not own the items, so m_combinedDrawList must not be resized while it is
        // in use.
        m_drawListView = std::span<const VQ::RHI::DrawItemProperties>(m_combinedDrawList.data(), m_combinedDrawList.size());
    }

    void RasterPass::SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface frameGraph)
    {
        RenderPass::SetupFrameGraphDependencies(frameGraph);
        // Relies on UpdateDrawList having run this frame. The count is taken before filtering, so
        // fewer items may be submitted.
        frameGraph.SetEstimatedItemCount(static_cast<uint32_t>(m_drawListView.size()));
    }

    void RasterPass::CompileResources(const VQ::RHI::FrameGraphCompileContext& context)
    {
        if (m_shaderResourceGroup)
        {
            BindPassSrg(context, m_shaderResourceGroup);
            // Compiled last, so that the views BindPassSrg has just set are included.
            m_shaderResourceGroup->Compile();
        }
    }

    void RasterPass::BuildCommandListInternal(const VQ::RHI::FrameGraphExecuteContext& context)
    {
        const VQ::RHI::CommandList::SubmitRange& range = context.GetSubmitRange();
        // With nothing to draw, viewport, scissor and resource groups are not set either.
        if (range.m_startIndex == range.m_endIndex)
        {
            return;
        }
        VQ::RHI::CommandList* commandList = context.GetCommandList();
        commandList->SetViewports(std::span<const VQ::RHI::Viewport>(&m_viewportState, 1));
        commandList->SetScissors(std::span<const VQ::RHI::Scissor>(&m_scissorState, 1));
        SetSrgsForDraw(context);
        SubmitDrawItems(context, range.m_startIndex, range.m_endIndex, 0);
    }

    void RasterPass::SubmitDrawItems(
        const VQ::RHI::FrameGraphExecuteContext& context, uint32_t startIndex, uint32_t endIndex, uint32_t indexOffset) const
    {
        // A range reaching past the list is cut to what exists: with 10 items, 8 to 12 submits
        // items 8 and 9, and 10 to 12 submits none.
        const uint32_t clampedEnd = std::min(endIndex, static_cast<uint32_t>(m_drawListView.size()));
        if (startIndex >= clampedEnd)
        {
            return;
        }
        // Without a pipeline the mask is 0, which matches no item, so nothing is drawn.
        const DrawFilterMask pipelineMask = m_renderPipeline ? m_renderPipeline->m_drawFilterMask : 0;
        VQ::RHI::CommandList* commandList = context.GetCommandList();
        for (uint32_t index = startIndex; index < clampedEnd; ++index)
        {
            const VQ::RHI::DrawItemProperties& properties = m_drawListView[index];
            if ((properties.m_drawFilterMask & pipelineMask) == 0 || !properties.m_item)
            {
                continue;
            }
            if (const VQ::RHI::DeviceDrawItem* deviceItem = properties.m_item->GetDeviceDrawItem(context.GetDeviceIndex()))
            {
                // The submit index is the position in the list, not a running count. If item 5 is
                // filtered out between 4 and 6, the indices are 4 and 6, so command lists recorded
                // for separate ranges do not reuse an index.
                commandList->Submit(*deviceItem, index + indexOffset);
            }
        }
    }
} // namespace VQ::RPI
