#pragma once
// A parent pass that gives its children (from its template) a render target
// of its own size and format, "RenderTarget", bound to its "Output" slot: the
// children connect to it through the name "Output" of the pass "Parent". The
// host can resize the target (the pass is then rebuilt, which re-creates it)
// and read it back. Viewport and scissor follow the size and are handed to
// the children at each frame begin. Made only through Create, which the pass
// factory registers as "RenderToTexturePass".

#include <Lumora/RPI.Public/Pass/ParentPass.h>

#include <Lumora/RPI.Reflect/Pass/RenderToTexturePassData.h>

#include <Lumora/RHI.Reflect/Scissor.h>
#include <Lumora/RHI.Reflect/Viewport.h>

#include <memory>

namespace VQ::RPI
{
    class AttachmentReadback;

    class RenderToTexturePass : public ParentPass
    {
    public:
        VQ_RTTI(RenderToTexturePass, "{4FBA3461-A072-4538-84D1-311D2756B27E}", ParentPass)
        VQ_CLASS_ALLOCATOR(RenderToTexturePass, VQ::SystemAllocator)

        static Ptr<RenderToTexturePass> Create(const PassDescriptor& descriptor);
        Ptr<ParentPass> Recreate() const override;

        //! The new size takes effect for viewport and scissor at once, for the target at the next build.
        void ResizeOutput(uint32_t width, uint32_t height);
        void OnUpdateOutputSize();
        //! Reads the target back as the children leave it; nothing happens before the first build.
        void ReadbackOutput(std::shared_ptr<AttachmentReadback> readback);

        const VQ::RHI::Scissor& GetScissor() const { return m_scissor; }
        const VQ::RHI::Viewport& GetViewport() const { return m_viewport; }
        const Ptr<PassAttachment>& GetOutputAttachment() const { return m_outputAttachment; }
        const RenderToTexturePassData& GetRenderToTexturePassData() const { return m_passData; }

    protected:
        explicit RenderToTexturePass(const PassDescriptor& descriptor);

        // Pass
        void BuildInternal() override;
        void FrameBeginInternal(FramePrepareParams params) override;

    private:
        VQ::RHI::Scissor m_scissor;
        VQ::RHI::Viewport m_viewport;
        Ptr<PassAttachment> m_outputAttachment;
        RenderToTexturePassData m_passData;
    };
} // namespace VQ::RPI
