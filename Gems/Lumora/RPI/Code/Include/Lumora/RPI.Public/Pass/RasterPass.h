#pragma once
// A pass that draws the draw lists of its tag into its attachments.
// Made only through Create, which the pass factory registers by class name;
// so far it only carries the formats and multisample state its draws must
// match and its entry in the scene's pipeline-state lookup; what it renders
// comes with the pass system.

#include <Lumora/RPI.Public/Pass/RenderPass.h>

#include <cstdint>

namespace VQ::RPI
{
    class RasterPass : public RenderPass
    {
    public:
        VQ_RTTI(RasterPass, "{FC72D24B-4023-47B4-BBF7-ECA64BEEA70B}", RenderPass)
        VQ_CLASS_ALLOCATOR(RasterPass, VQ::SystemAllocator)

        static Ptr<RasterPass> Create(const PassDescriptor& descriptor);

        //! The index of this pass's entry in its scene's pipeline-state lookup for its draw-list tag.
        void SetPipelineStateDataIndex(uint32_t index) { m_pipelineStateDataIndex = index; }
        uint32_t GetPipelineStateDataIndex() const { return m_pipelineStateDataIndex; }

    protected:
        explicit RasterPass(const PassDescriptor& descriptor);

    private:
        uint32_t m_pipelineStateDataIndex = 0;
    };
} // namespace VQ::RPI
