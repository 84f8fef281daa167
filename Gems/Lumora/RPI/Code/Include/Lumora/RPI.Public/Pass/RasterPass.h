#pragma once
// A render pass that draws the draw items of one draw-list tag: the list the
// first view of its pipeline gathered and sorted for the tag, plus the
// dynamic-draw lists registered for the pass. Items are submitted by their
// position in the list, so the command lists of one scope can be recorded in
// parallel. Made only through Create, which the pass factory registers by
// class name.

#include <Lumora/RPI.Public/Pass/RenderPass.h>

#include <Lumora/RHI.Reflect/Scissor.h>
#include <Lumora/RHI.Reflect/Viewport.h>
#include <Lumora/RHI/DrawList.h>
#include <Lumora/RHI/DrawListTag.h>

#include <cstdint>
#include <span>

namespace VQ::RPI
{
    class RasterPass : public RenderPass
    {
    public:
        VQ_RTTI(RasterPass, "{FC72D24B-4023-47B4-BBF7-ECA64BEEA70B}", RenderPass)
        VQ_CLASS_ALLOCATOR(RasterPass, VQ::SystemAllocator)

        static Ptr<RasterPass> Create(const PassDescriptor& descriptor);
        ~RasterPass() override;

        //! Acquires the tag of that name from the hardware interface's registry, giving back the one acquired before.
        void SetDrawListTag(const VQ::Name& drawListName);
        using Pass::SetDrawListTag;
        VQ::RHI::DrawListTag GetDrawListTag() const override { return Pass::GetDrawListTag(); }

        //! The index of this pass's entry in its scene's pipeline-state lookup for its draw-list tag.
        void SetPipelineStateDataIndex(uint32_t index) { m_pipelineStateDataIndex = index; }
        uint32_t GetPipelineStateDataIndex() const { return m_pipelineStateDataIndex; }

        //! The pass group, not shared.
        ShaderResourceGroup* GetShaderResourceGroup() const { return m_shaderResourceGroup.get(); }
        //! Entries in this frame's list, before draw-filter tests.
        uint32_t GetDrawItemCount() const { return m_drawItemCount; }
        std::span<const VQ::RHI::DrawItemProperties> GetDrawListView() const { return m_drawListView; }
        const VQ::RHI::Viewport& GetViewport() const { return m_viewportState; }
        const VQ::RHI::Scissor& GetScissor() const { return m_scissorState; }

        void Validate(PassValidationResults& validationResults) override;

        // ScopeProducer
        void SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface frameGraph) override;
        void CompileResources(const VQ::RHI::FrameGraphCompileContext& context) override;

    protected:
        explicit RasterPass(const PassDescriptor& descriptor);

        void InitializeInternal() override;
        void FrameBeginInternal(FramePrepareParams params) override;
        void BuildCommandListInternal(const VQ::RHI::FrameGraphExecuteContext& context) override;

        //! Submits the entries [start, end) of this frame's list whose filter mask meets the pipeline's.
        virtual void SubmitDrawItems(const VQ::RHI::FrameGraphExecuteContext& context, uint32_t startIndex, uint32_t endIndex,
            uint32_t indexOffset) const;

        void UpdateDrawList();
        void LoadShaderResourceGroup();

        uint32_t m_pipelineStateDataIndex = 0xFFFFFFFF;
        std::span<const VQ::RHI::DrawItemProperties> m_drawListView;
        VQ::RHI::DrawList m_combinedDrawList;
        int32_t m_viewportAndScissorTargetOutputIndex = -1;
        VQ::RHI::Scissor m_scissorState;
        VQ::RHI::Viewport m_viewportState;
        bool m_overrideScissorState = false;
        bool m_overrideViewportState = false;
        uint32_t m_drawItemCount = 0;

    private:
        void ReleaseAcquiredDrawListTag();

        //! The tag this pass acquired, which it gives back to the registry it came from: a renderer started anew has
        //! another registry, which may have given the same index to another list.
        VQ::RHI::DrawListTag m_acquiredDrawListTag;
        VQ::RHI::Ptr<VQ::RHI::DrawListTagRegistry> m_drawListTagRegistry;
    };
} // namespace VQ::RPI
