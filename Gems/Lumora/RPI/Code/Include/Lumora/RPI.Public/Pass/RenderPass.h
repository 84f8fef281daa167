#pragma once
// The base of passes that render into attachments and own one frame-graph
// scope. Every frame it imports itself into the frame graph, declares its
// attachments and its order against other render passes, binds its
// attachments into its pass resource group, sets the scene, view and pass
// groups on the command lists it records and brackets them with its GPU
// queries. It also knows the layout of the attachments it renders into, which
// pipeline states drawn inside the pass must match. It records nothing itself:
// derived passes fill BuildCommandListInternal.

#include <Lumora/RPI.Public/GpuQuery/GpuQueryTypes.h>
#include <Lumora/RPI.Public/GpuQuery/Query.h>
#include <Lumora/RPI.Public/Pass/Pass.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>
#include <Lumora/RPI.Public/View.h>

#include <Lumora/RHI.Reflect/MultisampleState.h>
#include <Lumora/RHI.Reflect/RenderAttachmentLayout.h>
#include <Lumora/RHI.Reflect/RenderAttachmentLayoutBuilder.h>
#include <Lumora/RHI/ScopeProducer.h>

#include <array>
#include <optional>

namespace VQ::RPI
{
    enum class ScopeQueryType : uint32_t
    {
        Timestamp = 0,
        PipelineStatistics,
        Count
    };

    class RenderPass
        : public Pass
        , public VQ::RHI::ScopeProducer
    {
    public:
        VQ_RTTI(RenderPass, "{0B4F4B52-6C5E-4E1A-9D43-7E8F3A2C1B90}", Pass)
        VQ_CLASS_ALLOCATOR(RenderPass, VQ::SystemAllocator)

        ~RenderPass() override;

        // The pass's device; the scope's own device is ScopeProducer::GetDeviceIndex.
        using Pass::GetDeviceIndex;

        //! Reported ("Null RenderAttachmentConfiguration for pass [path]") and answered empty before the pass built one,
        //! and after its build failed.
        RHI::RenderAttachmentConfiguration GetRenderAttachmentConfiguration() const;
        bool HasRenderAttachmentConfiguration() const { return m_renderAttachmentConfiguration.has_value(); }
        //! The configuration a merging parent hands out, with the group its subpasses share.
        void SetRenderAttachmentConfiguration(const RHI::RenderAttachmentConfiguration& configuration, const VQ::Name& subpassGroupId);
        void SetRenderAttachmentConfiguration(const RHI::RenderAttachmentConfiguration& configuration)
        {
            SetRenderAttachmentConfiguration(configuration, VQ::Name());
        }
        const VQ::Name& GetSubpassGroupId() const { return m_subpassGroupId; }

        //! The multisample state of the first render target or depth-stencil this pass writes.
        RHI::MultisampleState GetMultisampleState() const;
        //! Pins the multisample state for passes whose attachments are not built (tests and tools).
        void SetMultisampleState(const RHI::MultisampleState& multisampleState) { m_multisampleStateOverride = multisampleState; }

        //! Adds the pass's attachments to one subpass of a render attachment layout, by each binding's usage.
        bool BuildSubpassLayout(RHI::RenderAttachmentLayoutBuilder::SubpassAttachmentLayoutBuilder& subpassLayoutBuilder);

        //! Whether a merging parent may take this pass as one of its subpasses.
        bool CanBecomeSubpass() const { return CanBeSubpass(); }

        void SetPipelineViewTag(const VQ::Name& viewTag);

        Ptr<ShaderResourceGroup> GetShaderResourceGroup() { return m_shaderResourceGroup; }
        //! The first view of the pipeline for the pass's view tag; empty without a pipeline.
        ViewPtr GetView() const;

        //! Enters the group under its own binding slot for this frame's command lists; null does nothing.
        void BindSrg(VQ::RHI::ShaderResourceGroup* srg);
        void ResetSrgs() { m_shaderResourceGroupsToBind.clear(); }

        //! Created on first use; null when the query system cannot make one.
        VQ::RHI::Ptr<Query> GetQuery(ScopeQueryType queryType);

        // ScopeProducer
        void SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface frameGraph) override;
        void BuildCommandList(const VQ::RHI::FrameGraphExecuteContext& context) override;

    protected:
        explicit RenderPass(const PassDescriptor& descriptor);

        // Pass
        void ResetInternal() override;
        void InitializeInternal() override;
        void FrameBeginInternal(FramePrepareParams params) override;
        void FrameEndInternal() override { ResetSrgs(); }
        TimestampResult GetTimestampResultInternal() const override { return m_timestampResult; }
        PipelineStatisticsResult GetPipelineStatisticsResultInternal() const override { return m_statisticsResult; }

        //! Where derived passes record their commands; runs between the scope's query begin and end.
        virtual void BuildCommandListInternal(const VQ::RHI::FrameGraphExecuteContext& context) { (void)context; }

        //! Declares the pass's enabled queries on the scope, for passes that declare their own attachments.
        void AddScopeQueryToFrameGraph(VQ::RHI::FrameGraphInterface frameGraph);

        //! Builds the configuration unless a parent set one or it was built before; a layout that fails keeps none.
        void BuildRenderAttachmentConfiguration();

        //! Writes the pass's attachments into the pass resource group.
        void BindPassSrg(const VQ::RHI::FrameGraphCompileContext& context, Ptr<ShaderResourceGroup>& shaderResourceGroup);
        void BindAttachment(const VQ::RHI::FrameGraphCompileContext& context, PassAttachmentBinding& binding,
            int16_t& imageIndex, int16_t& bufferIndex);

        void SetSrgsForDraw(const VQ::RHI::FrameGraphExecuteContext& context);
        void SetSrgsForDispatch(const VQ::RHI::FrameGraphExecuteContext& context);

        Ptr<ShaderResourceGroup> m_shaderResourceGroup;
        VQ::RHI::HardwareQueueClass m_hardwareQueueClass = VQ::RHI::HardwareQueueClass::Graphics;

    private:
        void CollectSrgs();
        void ReadbackScopeQueryResults();
        void DeclarePassDependenciesToFrameGraph(VQ::RHI::FrameGraphInterface frameGraph) const;
        void BeginScopeQuery(const VQ::RHI::FrameGraphExecuteContext& context);
        void EndScopeQuery(const VQ::RHI::FrameGraphExecuteContext& context);

        TimestampResult m_timestampResult;
        PipelineStatisticsResult m_statisticsResult;
        int m_lastDeviceIndex = -1;
        std::array<VQ::RHI::Ptr<Query>, static_cast<size_t>(ScopeQueryType::Count)> m_scopeQueries;
        VQStd::unordered_map<uint8_t, VQ::RHI::ShaderResourceGroup*> m_shaderResourceGroupsToBind;
        std::optional<RHI::RenderAttachmentConfiguration> m_renderAttachmentConfiguration;
        VQ::Name m_subpassGroupId;
        std::optional<RHI::MultisampleState> m_multisampleStateOverride;
    };
} // namespace VQ::RPI
