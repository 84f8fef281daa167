/*
 * Gives a pass its scope in the frame graph and carries it through a frame. Initialization turns
 * shader input names into indices and builds the attachment layout. Each frame then imports the
 * scope, reads back earlier query results, gathers resource groups, declares attachments and
 * dependencies, and records command lists between the begin and end of the queries. Derived passes
 * add their work to these stages and call the base versions. The stages share the map from binding
 * slot to resource group, the scope queries and an optional attachment configuration.
 */
#include <Lumora/RPI.Public/Pass/RenderPass.h>

#include <Lumora/RPI.Public/GpuQuery/GpuQuerySystemInterface.h>
#include <Lumora/RPI.Public/Pass/PassAttachment.h>
#include <Lumora/RPI.Public/Pass/PassSystemInterface.h>
#include <Lumora/RPI.Public/Pass/PassUtils.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/Scene.h>
#include <Lumora/RPI.Reflect/Pass/RenderPassData.h>

#include <Lumora/RHI/CommandList.h>
#include <Lumora/RHI/FrameGraphBuilder.h>
#include <Lumora/RHI/RHIUtils.h>
#include <Lumora/RHI/ShaderResourceGroup.h>

#include <VqCore/Debug/Report.h>

#include <atomic>
#include <limits>

namespace VQ::RPI
{
    namespace
    {
        // Shared by every render pass: the hint is the same for all of them.
        std::atomic<bool> s_beginScopeQueryWarned{ false };

        // Marks kept in m_shaderInputIndex in place of a real index. The first makes
        // BindAttachment take the next number from a running counter; the second keeps the
        // attachment's view out of the group.
        constexpr int16_t AutoBindIndex = -1;
        constexpr int16_t NoBindIndex = -2;

        //! The binding keeps the index in 16 signed bits beside the two marks above: an index past them would wrap
        //! onto a mark or a negative value, and the pass would bind another input or none, so it binds none and says so.
        int16_t BindingIndexOf(uint32_t index, const char* kind, const char* inputName, const char* passName)
        {
            // 32767 is the largest index kept. A plain cast would turn 32768 into -32768, 65534
            // into -2 and 65535 into -1, and the last two are the marks above.
            if (index <= static_cast<uint32_t>(std::numeric_limits<int16_t>::max()))
            {
                return static_cast<int16_t>(index);
            }
            VQ_Error("Pass System", false, "[Pass %s] Shader %s Index %u of SRG variable '%s' does not fit a binding", passName, kind, index,
                inputName);
            return NoBindIndex;
        }
    } // namespace

    RenderPass::RenderPass(const PassDescriptor& descriptor)
        : Pass(descriptor)
    {
        // This value stands for a pass without render pass data; otherwise the data's own setting
        // replaces it below.
        m_flags.m_canBeSubpass = true;
        const RenderPassData* passData = PassUtils::GetPassData<RenderPassData>(descriptor);
        if (!passData)
        {
            return;
        }
        if (!passData->m_pipelineViewTag.IsEmpty())
        {
            SetPipelineViewTag(passData->m_pipelineViewTag);
        }
        if (passData->m_bindViewSrg)
        {
            // Binds the view group of an inherited tag too.
            m_flags.m_hasPipelineViewTag = true;
        }
        m_flags.m_canBeSubpass = passData->m_canBeSubpass;
    }

    RenderPass::~RenderPass()
    {
        m_subpassGroupId = VQ::Name();
        m_shaderResourceGroupsToBind.clear();
        for (auto& query : m_scopeQueries)
        {
            query = nullptr;
        }
        m_shaderResourceGroup = nullptr;
    }

    void RenderPass::SetPipelineViewTag(const VQ::Name& viewTag)
    {
        // Compared first, so that setting the same tag again does not mark the pipeline as
        // changed. Without a pipeline there is nothing to mark and the tag is just stored.
        if (m_viewTag != viewTag)
        {
            m_viewTag = viewTag;
            if (m_renderPipeline)
            {
                m_renderPipeline->MarkPipelinePassChanges(PipelinePassChangeBits::PipelineViewTagChanged);
            }
        }
        // The flag follows the tag, so setting an empty tag also stops CollectSrgs from fetching
        // the view's group.
        m_flags.m_hasPipelineViewTag = !viewTag.IsEmpty();
    }

    RHI::RenderAttachmentConfiguration RenderPass::GetRenderAttachmentConfiguration() const
    {
        // There is no configuration before initialization, after ResetInternal, or when the layout
        // failed to build. Callers then get an empty one, whose layout describes no targets of
        // this pass.
        if (!m_renderAttachmentConfiguration)
        {
            VQ_Assert(false, "Null RenderAttachmentConfiguration for pass [%s]", GetPathName().GetCStr());
            return {};
        }
        return *m_renderAttachmentConfiguration;
    }

    void RenderPass::SetRenderAttachmentConfiguration(const RHI::RenderAttachmentConfiguration& configuration, const VQ::Name& subpassGroupId)
    {
        // A configuration set here is kept, because BuildRenderAttachmentConfiguration returns at
        // once while one is present. The group id is handed to the frame graph in
        // DeclarePassDependenciesToFrameGraph.
        m_renderAttachmentConfiguration = configuration;
        m_subpassGroupId = subpassGroupId;
    }

    RHI::MultisampleState RenderPass::GetMultisampleState() const
    {
        // An explicit override wins. Otherwise the first written image target in binding order
        // decides and later ones are not compared with it: a 4-sample color target listed before a
        // 1-sample depth target yields 4 samples.
        if (m_multisampleStateOverride)
        {
            return *m_multisampleStateOverride;
        }
        for (const PassAttachmentBinding& binding : GetAttachmentBindings())
        {
            const bool writes = binding.m_slotType == PassSlotType::Output || binding.m_slotType == PassSlotType::InputOutput;
            const bool isTarget = binding.m_scopeAttachmentUsage == RHI::ScopeAttachmentUsage::RenderTarget ||
                binding.m_scopeAttachmentUsage == RHI::ScopeAttachmentUsage::DepthStencil;
            // A buffer on a target slot has no samples: its descriptor's bytes are not an image's.
            if (writes && isTarget && binding.m_attachment && binding.m_attachment->GetAttachmentType() == RHI::AttachmentType::Image)
            {
                return binding.m_attachment->m_descriptor.m_imageDescriptor.m_multisampleState;
            }
        }
        // Reached when the pass writes no image target, for instance when it only fills buffers.
        return RHI::MultisampleState();
    }

    ViewPtr RenderPass::GetView() const
    {
        // Callers must test the result, which is null while the pass has no pipeline.
        return m_renderPipeline ? m_renderPipeline->GetFirstView(GetPipelineViewTag()) : ViewPtr();
    }

    void RenderPass::ResetInternal()
    {
        // Clearing the configuration is what makes the next InitializeInternal build a layout from
        // the current bindings; a leftover one would be kept. The group id goes with it, since
        // SetRenderAttachmentConfiguration sets the two together.
        m_renderAttachmentConfiguration.reset();
        m_subpassGroupId = VQ::Name();
    }

    void RenderPass::InitializeInternal()
    {
        // Names are resolved here so that BindAttachment can work with plain indices on each
        // compile. Without a pass group there is nothing to resolve against, and the indices stay
        // as they are.
        if (m_shaderResourceGroup)
        {
            for (PassAttachmentBinding& binding : m_bindings)
            {
                const char* inputName = binding.m_shaderInputName.GetCStr();
                // The two reserved names are tested before the attachment, so they are accepted on
                // a slot that is still empty and are not looked up in the group.
                if (binding.m_shaderInputName == VQ::Name("AutoBind"))
                {
                    binding.m_shaderInputIndex = AutoBindIndex;
                }
                else if (binding.m_shaderInputName == VQ::Name("NoBind"))
                {
                    binding.m_shaderInputIndex = NoBindIndex;
                }
                else if (!binding.m_attachment)
                {
                    // The mark is set under every RHI; only the message is held back under the
                    // null one.
                    binding.m_shaderInputIndex = NoBindIndex;
                    if (!RHI::IsNullRHI())
                    {
                        VQ_Error("Pass System", false, "[Pass %s] Could not bind shader buffer index '%s' because it has no attachment.",
                            GetName().GetCStr(), inputName);
                    }
                }
                else if (binding.m_attachment->GetAttachmentType() == RHI::AttachmentType::Image)
                {
                    // Images and buffers have index types of their own in the group, so the
                    // attachment's type decides which lookup applies.
                    const auto index = m_shaderResourceGroup->FindShaderInputImageIndex(binding.m_shaderInputName);
                    if (index.IsValid())
                    {
                        binding.m_shaderInputIndex = BindingIndexOf(index.GetIndex(), "Image", inputName, GetName().GetCStr());
                    }
                    else
                    {
                        // A name the group does not know switches off this one binding, and the
                        // loop goes on with the others.
                        binding.m_shaderInputIndex = NoBindIndex;
                        VQ_Error("Pass System", false, "[Pass %s] Could not retrieve Shader Image Index for SRG variable'%s'",
                            GetName().GetCStr(), inputName);
                    }
                }
                else if (binding.m_attachment->GetAttachmentType() == RHI::AttachmentType::Buffer)
                {
                    const auto index = m_shaderResourceGroup->FindShaderInputBufferIndex(binding.m_shaderInputName);
                    if (index.IsValid())
                    {
                        binding.m_shaderInputIndex = BindingIndexOf(index.GetIndex(), "Buffer", inputName, GetName().GetCStr());
                    }
                    else
                    {
                        binding.m_shaderInputIndex = NoBindIndex;
                        VQ_Error("Pass System", false, "[Pass %s] Could not retrieve Shader Buffer Index for SRG variable '%s'",
                            GetName().GetCStr(), inputName);
                    }
                }
            }
        }
        // Runs with or without a pass group, since a pass without one can still have attachments
        // to describe.
        BuildRenderAttachmentConfiguration();
    }

    void RenderPass::BuildRenderAttachmentConfiguration()
    {
        // An existing layout is kept, whether it was set from outside or built by an earlier call.
        // RasterPass::InitializeInternal depends on this: it builds the layout itself and then
        // reaches this method again through the base class.
        if (m_renderAttachmentConfiguration)
        {
            return;
        }
        RHI::RenderAttachmentLayoutBuilder builder;
        auto* subpass = builder.AddSubpass();
        BuildSubpassLayout(*subpass);
        RHI::RenderAttachmentConfiguration configuration;
        const RHI::ResultCode result = builder.End(configuration.m_renderAttachmentLayout);
        if (result != RHI::ResultCode::Success)
        {
            // What End filled before it failed lacks attachments the pass binds: pipeline states made from it would
            // draw into fewer targets, or none, with nothing more reported. The pass keeps no layout instead.
            VQ_Assert(false, "RenderPass [%s] failed to create render attachment configuration", GetPathName().GetCStr());
            return;
        }
        // The builder was given a single subpass, so the pass sits at index 0 of its own layout.
        configuration.m_subpassIndex = 0;
        m_renderAttachmentConfiguration = configuration;
    }

    void RenderPass::FrameBeginInternal(FramePrepareParams params)
    {
        if (IsTimestampQueryEnabled())
        {
            // Cleared first, so that a frame without a usable query shows an empty result instead
            // of the previous one.
            m_timestampResult = TimestampResult();
        }
        // An index of -1 falls back to device 0, so that the comparison below works on real
        // indices. A pass at -1 whose scope already sits on device 0 is not initialized again,
        // while a move to device 1 does set the scope up anew.
        const int deviceIndex = GetDeviceIndex() == -1 ? 0 : GetDeviceIndex();
        if (GetScopeId().IsEmpty() || ScopeProducer::GetDeviceIndex() != deviceIndex)
        {
            InitScope(RHI::ScopeId(GetPathName()), m_hardwareQueueClass, deviceIndex);
        }
        if (params.m_frameGraphBuilder)
        {
            // Comes after InitScope, so that the builder receives a scope with its id and device
            // already set.
            params.m_frameGraphBuilder->ImportScopeProducer(*this);
        }
        // Read before this frame declares and begins the queries again, so the numbers belong to
        // work recorded earlier.
        ReadbackScopeQueryResults();
        CollectSrgs();
        if (PassSystemInterface* passSystem = PassSystemInterface::Get())
        {
            passSystem->IncrementFrameRenderPassCount();
        }
    }

    void RenderPass::ReadbackScopeQueryResults()
    {
        if (IsTimestampQueryEnabled())
        {
            if (VQ::RHI::Ptr<Query> query = GetQuery(ScopeQueryType::Timestamp))
            {
                // Zeroed so that, if the query writes nothing, the result is an interval from 0 to
                // 0 and not leftover stack contents.
                uint64_t ticks[2] = { 0, 0 };
                // The results lie on the device that did the recording, which BuildCommandList
                // noted. The pass may have been moved to another device since then.
                query->GetLatestResult(ticks, sizeof(ticks), m_lastDeviceIndex);
                m_timestampResult = TimestampResult(ticks[0], ticks[1], RHI::HardwareQueueClass::Graphics);
            }
        }
        if (IsPipelineStatisticsQueryEnabled())
        {
            if (VQ::RHI::Ptr<Query> query = GetQuery(ScopeQueryType::PipelineStatistics))
            {
                query->GetLatestResult(&m_statisticsResult, sizeof(PipelineStatisticsResult), m_lastDeviceIndex);
            }
        }
    }

    void RenderPass::CollectSrgs()
    {
        // The order is scene, view, pass: where two groups share a binding slot, the later one
        // takes it.
        if (m_renderPipeline)
        {
            if (Scene* scene = m_renderPipeline->GetScene())
            {
                BindSrg(scene->GetRHIShaderResourceGroup());
            }
            if (m_flags.m_hasPipelineViewTag)
            {
                // A view whose group could not be made yet has none to bind; asking it for one is an assertion.
                const ViewPtr view = m_renderPipeline->GetFirstView(GetPipelineViewTag());
                if (view && view->GetShaderResourceGroup())
                {
                    BindSrg(view->GetRHIShaderResourceGroup());
                }
            }
        }
        if (m_shaderResourceGroup)
        {
            BindSrg(m_shaderResourceGroup->GetRHIShaderResourceGroup());
        }
    }

    void RenderPass::BindSrg(VQ::RHI::ShaderResourceGroup* srg)
    {
        // The map holds one group per binding slot. A null group is ignored and leaves the slot as
        // it was, so callers can hand on a lookup result untested.
        if (srg)
        {
            m_shaderResourceGroupsToBind[static_cast<uint8_t>(srg->GetBindingSlot())] = srg;
        }
    }

    VQ::RHI::Ptr<Query> RenderPass::GetQuery(ScopeQueryType queryType)
    {
        const size_t slot = static_cast<size_t>(queryType);
        // A query is created on first demand and then kept, so a pass that never enables one
        // allocates none. Without a query system the slot stays null, which callers have to test.
        if (!m_scopeQueries[slot])
        {
            if (GpuQuerySystemInterface* querySystem = GpuQuerySystemInterface::Get())
            {
                const RHI::QueryType rhiType =
                    queryType == ScopeQueryType::Timestamp ? RHI::QueryType::Timestamp : RHI::QueryType::PipelineStatistics;
                m_scopeQueries[slot] =
                    querySystem->CreateQuery(rhiType, RHI::QueryPoolScopeAttachmentType::Local, RHI::ScopeAttachmentAccess::Write);
            }
        }
        return m_scopeQueries[slot];
    }

    void RenderPass::SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface frameGraph)
    {
        DeclareAttachmentsToFrameGraph(frameGraph, PassSlotType::Uninitialized, RHI::ScopeAttachmentAccess::ReadWrite);
        DeclarePassDependenciesToFrameGraph(frameGraph);
        // The queries must be declared at this stage: BeginScopeQuery reports a failure for one
        // that the frame graph was not told about.
        AddScopeQueryToFrameGraph(frameGraph);
    }

    void RenderPass::DeclarePassDependenciesToFrameGraph(VQ::RHI::FrameGraphInterface frameGraph) const
    {
        for (Pass* pass : m_executeAfterPasses)
        {
            // Ordering works between scopes, and here only render passes supply a scope id. Null
            // entries and passes of other kinds are skipped without a message.
            if (const RenderPass* renderPass = pass ? VQ::RttiCast<RenderPass>(pass) : nullptr)
            {
                frameGraph.ExecuteAfter(renderPass->GetScopeId());
            }
        }
        for (Pass* pass : m_executeBeforePasses)
        {
            if (const RenderPass* renderPass = pass ? VQ::RttiCast<RenderPass>(pass) : nullptr)
            {
                frameGraph.ExecuteBefore(renderPass->GetScopeId());
            }
        }
        frameGraph.SetGroupId(m_subpassGroupId);
    }

    void RenderPass::AddScopeQueryToFrameGraph(VQ::RHI::FrameGraphInterface frameGraph)
    {
        if (IsTimestampQueryEnabled())
        {
            // GetQuery may create the query here. BeginScopeQuery and EndScopeQuery do not create
            // one; they use a slot only if it is already filled.
            if (VQ::RHI::Ptr<Query> query = GetQuery(ScopeQueryType::Timestamp))
            {
                query->AddToFrameGraph(frameGraph);
            }
        }
        if (IsPipelineStatisticsQueryEnabled())
        {
            if (VQ::RHI::Ptr<Query> query = GetQuery(ScopeQueryType::PipelineStatistics))
            {
                query->AddToFrameGraph(frameGraph);
            }
        }
    }

    void RenderPass::BindPassSrg(const VQ::RHI::FrameGraphCompileContext& context, Ptr<ShaderResourceGroup>& shaderResourceGroup)
    {
        (void)shaderResourceGroup;
        if (!m_shaderResourceGroup)
        {
            VQ_Assert(false, "Passing a null shader resource group to RenderPass::BindPassSrg");
            return;
        }
        // Both counters run on through the three loops, so auto-bound slots are numbered over
        // inputs, then input/outputs, then outputs. Changing the order of the loops would move
        // attachments to other shader inputs.
        int16_t imageIndex = 0;
        int16_t bufferIndex = 0;
        for (uint32_t index = 0; index < GetInputCount(); ++index)
        {
            PassAttachmentBinding& binding = GetInputBinding(index);
            VQ_Assert(binding.m_scopeAttachmentUsage != RHI::ScopeAttachmentUsage::RenderTarget,
                "Attachment bindings that are inputs cannot have their type set to 'RenderTarget'. Binding in question is %s on pass %s.",
                binding.m_name.GetCStr(), GetPathName().GetCStr());
            BindAttachment(context, binding, imageIndex, bufferIndex);
        }
        for (uint32_t index = 0; index < GetInputOutputCount(); ++index)
        {
            BindAttachment(context, GetInputOutputBinding(index), imageIndex, bufferIndex);
        }
        for (uint32_t index = 0; index < GetOutputCount(); ++index)
        {
            BindAttachment(context, GetOutputBinding(index), imageIndex, bufferIndex);
        }
    }

    void RenderPass::BindAttachment(const VQ::RHI::FrameGraphCompileContext& context, PassAttachmentBinding& binding,
        int16_t& imageIndex, int16_t& bufferIndex)
    {
        const PassAttachment* attachment = binding.m_attachment.get();
        // An empty slot does not advance the counters. Of three auto-bound images with the middle
        // one missing, the others get 0 and 1, not 0 and 2.
        if (!attachment)
        {
            return;
        }
        int16_t inputIndex = binding.m_shaderInputIndex;
        const uint16_t arrayIndex = binding.m_shaderInputArrayIndex;
        const VQ::Name attachmentId = attachment->GetAttachmentId();

        if (attachment->GetAttachmentType() == RHI::AttachmentType::Buffer)
        {
            // An unbound buffer leaves before the count, so it takes no number from the auto-bound
            // buffers after it.
            if (inputIndex == NoBindIndex)
            {
                return;
            }
            if (inputIndex == AutoBindIndex)
            {
                inputIndex = bufferIndex;
            }
            const RHI::BufferView* bufferView = context.GetBufferView(attachmentId, binding.m_scopeAttachmentUsage);
            m_shaderResourceGroup->SetBufferView(ShaderResourceGroup::BufferIndex(static_cast<uint32_t>(inputIndex)), bufferView, arrayIndex);
            // The counter also advances for a buffer with an explicit index: auto, explicit 5,
            // auto gives the indices 0, 5 and 2. Image bindings are counted in the same way with
            // their own counter.
            ++bufferIndex;
            return;
        }
        if (attachment->GetAttachmentType() != RHI::AttachmentType::Image)
        {
            return;
        }
        if (inputIndex == AutoBindIndex)
        {
            inputIndex = imageIndex;
        }
        const RHI::ImageView* imageView =
            context.GetImageView(attachmentId, binding.m_unifiedScopeDesc.GetImageViewDescriptor(), binding.m_scopeAttachmentUsage);

        // Written before the unbound and usage checks below, so a render target or an unbound
        // image can still give its size to the shader.
        if (binding.m_shaderImageDimensionsConstant.HasName())
        {
            const RHI::Size size = attachment->m_descriptor.m_imageDescriptor.m_size;
            const float width = static_cast<float>(size.m_width);
            const float height = static_cast<float>(size.m_height);
            // An image with an empty side (a minimised window's pipeline, a zero multiplier) has no texel to step
            // by: an infinite reciprocal would turn every product the shader forms with it into infinity or NaN.
            const auto reciprocal = [](float extent) { return extent > 0.0f ? 1.0f / extent : 0.0f; };
            // A 1920 by 1080 image gives about (1920, 1080, 0.00052, 0.00093), and an image of 0
            // by 1080 gives (0, 1080, 0, 0.00093).
            const VQ::Vector4 dimensions(width, height, reciprocal(width), reciprocal(height));
            const bool found = binding.m_shaderImageDimensionsConstant.ValidateOrFindConstantIndex(m_shaderResourceGroup->GetLayout());
            // The constant index is read only when the lookup succeeded; && stops before
            // SetConstant otherwise.
            const bool written = found &&
                m_shaderResourceGroup->SetConstant(binding.m_shaderImageDimensionsConstant.GetConstantIndex(), dimensions);
            VQ_Assert(written, "Pass [%s] Could not find float4 constant [%s] in Shader Resource Group [%s]", GetPathName().GetCStr(),
                binding.m_shaderImageDimensionsConstant.GetNameForDebug().GetCStr(), "InstanceDatabase<ShaderResourceGroup>");
        }
        if (inputIndex == NoBindIndex)
        {
            return;
        }
        switch (binding.m_scopeAttachmentUsage)
        {
        case RHI::ScopeAttachmentUsage::RenderTarget:
        case RHI::ScopeAttachmentUsage::DepthStencil:
        case RHI::ScopeAttachmentUsage::Resolve:
            // Written by the output merger, not read through the group.
            return;
        default:
            break;
        }
        m_shaderResourceGroup->SetImageView(ShaderResourceGroup::ImageIndex(static_cast<uint32_t>(inputIndex)), imageView, arrayIndex);
        // Reached only by images that were put into the group, so targets and unbound images use
        // up no number. An auto-bound input, a render target and another auto-bound image end up
        // as index 0, none and index 1.
        ++imageIndex;
    }

    void RenderPass::BuildCommandList(const VQ::RHI::FrameGraphExecuteContext& context)
    {
        // The derived class's commands have to lie between the two query calls to be measured.
        // This method runs for each command list of the scope, so the query calls themselves
        // decide by list index whether to act.
        BeginScopeQuery(context);
        BuildCommandListInternal(context);
        EndScopeQuery(context);
        // A scope's lists may be recorded on several threads at once, all on the scope's one device: the first list
        // alone records which, so that no two threads write the field.
        if (context.GetCommandListIndex() == 0)
        {
            m_lastDeviceIndex = context.GetDeviceIndex();
        }
    }

    void RenderPass::BeginScopeQuery(const VQ::RHI::FrameGraphExecuteContext& context)
    {
        // A scope's queries start once, in its first list; without this test each further list
        // would begin them again.
        if (context.GetCommandListIndex() != 0)
        {
            return;
        }
        bool failed = false;
        if (IsTimestampQueryEnabled() && m_scopeQueries[0])
        {
            failed |= m_scopeQueries[0]->BeginQuery(context) != QueryResultCode::Success;
        }
        if (IsPipelineStatisticsQueryEnabled() && m_scopeQueries[1])
        {
            failed |= m_scopeQueries[1]->BeginQuery(context) != QueryResultCode::Success;
        }
        // The exchange tests and sets the flag in one step, so if passes fail on several threads
        // together, just one of them prints the warning.
        if (failed && !s_beginScopeQueryWarned.exchange(true))
        {
            VQ_Warning("RenderPass", false,
                "BeginScopeQuery failed. Make sure AddScopeQueryToFrameGraph was called in SetupFrameGraphDependencies for this pass: %s",
                RTTI_GetTypeName());
        }
    }

    void RenderPass::EndScopeQuery(const VQ::RHI::FrameGraphExecuteContext& context)
    {
        // The timestamp spans the whole scope and so ends in the last list. A statistics query has
        // to end in the command list it began in, so it covers the first list alone. With four
        // lists, the timestamp runs from list 0 to list 3, and the statistics begin and end in
        // list 0.
        if (IsTimestampQueryEnabled() && m_scopeQueries[0] && context.GetCommandListIndex() + 1 == context.GetCommandListCount())
        {
            m_scopeQueries[0]->EndQuery(context);
        }
        if (IsPipelineStatisticsQueryEnabled() && m_scopeQueries[1] && context.GetCommandListIndex() == 0)
        {
            m_scopeQueries[1]->EndQuery(context);
        }
    }

    void RenderPass::SetSrgsForDraw(const VQ::RHI::FrameGraphExecuteContext& context)
    {
        // Has to be called for each command list, since bindings made on one do not carry over to
        // another. A group with no counterpart on this device is skipped.
        for (const auto& [slot, srg] : m_shaderResourceGroupsToBind)
        {
            (void)slot;
            if (auto deviceSrg = srg->GetDeviceShaderResourceGroup(context.GetDeviceIndex()))
            {
                context.GetCommandList()->SetShaderResourceGroupForDraw(*deviceSrg);
            }
        }
    }

    void RenderPass::SetSrgsForDispatch(const VQ::RHI::FrameGraphExecuteContext& context)
    {
        // Compute work has binding points separate from those of draws, so groups set by
        // SetSrgsForDraw would not be seen by a dispatch.
        for (const auto& [slot, srg] : m_shaderResourceGroupsToBind)
        {
            (void)slot;
            if (auto deviceSrg = srg->GetDeviceShaderResourceGroup(context.GetDeviceIndex()))
            {
                context.GetCommandList()->SetShaderResourceGroupForDispatch(*deviceSrg);
            }
        }
    }

    bool RenderPass::BuildSubpassLayout(RHI::RenderAttachmentLayoutBuilder::SubpassAttachmentLayoutBuilder& subpassLayoutBuilder)
    {
        // The first subpass has nothing before it to read from.
        if (HasSubpassInput() && subpassLayoutBuilder.GetSubpassIndex() == 0)
        {
            // Must happen before the loop below, which asserts on subpass inputs in subpass 0 and
            // leaves them out of the layout.
            ReplaceSubpassInputs(0);
        }
        const PassAttachmentBindingList& bindings = GetAttachmentBindings();
        for (size_t index = 0; index < bindings.size(); ++index)
        {
            const PassAttachmentBinding& binding = bindings[index];
            // An unconnected slot adds nothing to the layout, and the attachments after it are
            // still added.
            if (!binding.m_attachment)
            {
                continue;
            }
            const bool isImage = binding.m_attachment->GetAttachmentType() == RHI::AttachmentType::Image;
            const bool needsImageFormat = binding.m_scopeAttachmentUsage == RHI::ScopeAttachmentUsage::RenderTarget ||
                binding.m_scopeAttachmentUsage == RHI::ScopeAttachmentUsage::DepthStencil ||
                binding.m_scopeAttachmentUsage == RHI::ScopeAttachmentUsage::ShadingRate;
            if (needsImageFormat && !isImage)
            {
                // A template may put a buffer on such a slot: its descriptor's bytes read as an image would give the
                // target a format of chance, or none, and the layout of every other target would be lost with it.
                VQ_Assert(false, "RenderPass [%s]: slot %s is used as an image but holds no image", GetPathName().GetCStr(),
                    binding.m_name.GetCStr());
                continue;
            }
            // For a buffer this value means nothing, but it is passed on only for the three usages
            // that the test above has limited to images.
            const RHI::Format format = binding.m_attachment->m_descriptor.m_imageDescriptor.m_format;
            const VQ::Name attachmentId = binding.m_attachment->GetAttachmentId();
            const RHI::AttachmentLoadStoreAction& loadStore = binding.m_unifiedScopeDesc.m_loadStoreAction;
            switch (binding.m_scopeAttachmentUsage)
            {
            case RHI::ScopeAttachmentUsage::RenderTarget:
                subpassLayoutBuilder.RenderTargetAttachment(format, attachmentId, loadStore, false, nullptr);
                break;
            case RHI::ScopeAttachmentUsage::DepthStencil:
                subpassLayoutBuilder.DepthStencilAttachment(
                    format, attachmentId, loadStore, binding.GetAttachmentAccess(), binding.m_scopeAttachmentStage, nullptr);
                break;
            case RHI::ScopeAttachmentUsage::Resolve:
            {
                // A resolve attachment takes its source from the binding directly before it, so
                // the order of the list matters. Color, color resolve, normal, normal resolve
                // pairs up correctly, while color, normal, color resolve would resolve the normal
                // target into the color one.
                if (index == 0)
                {
                    VQ_Assert(false, "A Resolve attachment can not be in the first slot binding.");
                    break;
                }
                const PassAttachmentBinding& resolved = bindings[index - 1];
                // The image test matches the one at the top of the loop: a buffer on a render
                // target slot was left out of the layout, so a resolve naming it would refer to an
                // attachment the builder was not given.
                if (resolved.m_scopeAttachmentUsage != RHI::ScopeAttachmentUsage::RenderTarget || !resolved.m_attachment ||
                    resolved.m_attachment->GetAttachmentType() != RHI::AttachmentType::Image)
                {
                    VQ_Assert(false, "A Resolve attachment must be declared immediately after a RenderTarget attachment.");
                    break;
                }
                subpassLayoutBuilder.ResolveAttachment(resolved.m_attachment->GetAttachmentId(), attachmentId);
                break;
            }
            case RHI::ScopeAttachmentUsage::SubpassInput:
                if (subpassLayoutBuilder.GetSubpassIndex() == 0)
                {
                    VQ_Assert(false, "The first subpass can't have attachments used as SubpassInput");
                    break;
                }
                // The test is on the scope descriptor and not on the attachment, because the
                // aspect flags below are read from that descriptor's image view.
                if (binding.m_unifiedScopeDesc.GetType() != RHI::AttachmentType::Image)
                {
                    VQ_Assert(false, "Only image attachments are allowed as SubpassInput.");
                    break;
                }
                // The cast serves only to reach the image view descriptor through a const binding;
                // the flags are read and nothing is changed.
                subpassLayoutBuilder.SubpassInputAttachment(attachmentId,
                    const_cast<PassAttachmentBinding&>(binding).m_unifiedScopeDesc.GetImageViewDescriptor().m_aspectFlags, loadStore, nullptr);
                break;
            case RHI::ScopeAttachmentUsage::ShadingRate:
                subpassLayoutBuilder.ShadingRateAttachment(format, attachmentId, nullptr);
                break;
            // Other usages, plain shader reads among them, are not part of a render attachment
            // layout and reach the shader through the pass group instead.
            default:
                break;
            }
        }
        return true;
    }
} // namespace VQ::RPI
