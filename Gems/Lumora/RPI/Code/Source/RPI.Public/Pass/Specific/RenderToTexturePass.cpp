/*
 * Renders its child passes into an image of its own, whose size and format come from the pass
 * data. A build creates that image and exposes it as the Output binding, and the start of a frame
 * hands a matching scissor and viewport down through the base class. The size lives in the pass
 * data, so a resize changes it there, derives the scissor and viewport again and queues a build
 * for the new image.
 */
#include <Lumora/RPI.Public/Pass/Specific/RenderToTexturePass.h>

#include <Lumora/RPI.Public/Pass/AttachmentReadback.h>
#include <Lumora/RPI.Public/Pass/PassUtils.h>

namespace VQ::RPI
{
    Ptr<RenderToTexturePass> RenderToTexturePass::Create(const PassDescriptor& descriptor)
    {
        return new RenderToTexturePass(descriptor);
    }

    RenderToTexturePass::RenderToTexturePass(const PassDescriptor& descriptor)
        : ParentPass(descriptor)
    {
        // Without pass data of this type in the descriptor, the pass keeps its default size,
        // scissor and viewport.
        if (const RenderToTexturePassData* passData = PassUtils::GetPassData<RenderToTexturePassData>(descriptor))
        {
            m_passData = *passData;
            OnUpdateOutputSize();
        }
    }

    Ptr<ParentPass> RenderToTexturePass::Recreate() const
    {
        const Ptr<RenderToTexturePass> pass = RenderToTexturePass::Create(GetPassDescriptor());
        // The descriptor gives the size of the pass data; the host may have resized the target since, and the
        // new pass renders at the size this one does.
        pass->m_passData = m_passData;
        pass->m_scissor = m_scissor;
        pass->m_viewport = m_viewport;
        return Ptr<ParentPass>(pass.get());
    }

    // The scissor and viewport change at once, while the image keeps its old size until the queued
    // build replaces it.
    void RenderToTexturePass::ResizeOutput(uint32_t width, uint32_t height)
    {
        m_passData.m_outputWidth = width;
        m_passData.m_outputHeight = height;
        OnUpdateOutputSize();
        QueueForBuildAndInitialization();
    }

    // Reads m_passData, so the size must be stored there first. A size of 256 by 128 gives a
    // viewport from 0 to 256 in x and 0 to 128 in y.
    void RenderToTexturePass::OnUpdateOutputSize()
    {
        const uint32_t width = m_passData.m_outputWidth;
        const uint32_t height = m_passData.m_outputHeight;
        m_scissor = VQ::RHI::Scissor::CreateForSize(width, height);
        m_viewport = VQ::RHI::Viewport(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height));
    }

    void RenderToTexturePass::BuildInternal()
    {
        VQ::RHI::ImageDescriptor image = VQ::RHI::ImageDescriptor::Create2D(
            VQ::RHI::ImageBindFlags::ShaderRead | VQ::RHI::ImageBindFlags::Color | VQ::RHI::ImageBindFlags::CopyWrite,
            m_passData.m_outputWidth, m_passData.m_outputHeight, m_passData.m_outputFormat);
        image.m_sharedQueueMask = VQ::RHI::HardwareQueueClassMask::All;

        m_outputAttachment = new PassAttachment();
        m_outputAttachment->m_name = VQ::Name("RenderTarget");
        m_outputAttachment->ComputePathName(GetPathName());
        m_outputAttachment->m_descriptor = VQ::RHI::UnifiedAttachmentDescriptor(image);
        m_outputAttachment->m_lifetime = VQ::RHI::AttachmentLifetimeType::Transient;
        m_outputAttachment->m_ownerPass = this;
        m_ownedAttachments.push_back(m_outputAttachment);

        PassAttachmentBinding output;
        output.m_name = VQ::Name("Output");
        output.m_slotType = PassSlotType::Output;
        output.m_scopeAttachmentUsage = VQ::RHI::ScopeAttachmentUsage::RenderTarget;
        // Set before the binding is added, because the list keeps a copy and that copy must
        // already hold the attachment.
        output.SetAttachment(m_outputAttachment);
        AddAttachmentBinding(output);

        ParentPass::BuildInternal();
    }

    void RenderToTexturePass::FrameBeginInternal(FramePrepareParams params)
    {
        // params is this call's own copy, so the override reaches the base class but not the
        // caller's scissor and viewport.
        params.m_scissorState = m_scissor;
        params.m_viewportState = m_viewport;
        ParentPass::FrameBeginInternal(params);
    }

    void RenderToTexturePass::ReadbackOutput(std::shared_ptr<AttachmentReadback> readback)
    {
        // Null until the first build; a request made before then is dropped.
        if (m_outputAttachment)
        {
            ReadbackOwnAttachment(std::move(readback), *m_outputAttachment);
        }
    }
} // namespace VQ::RPI
