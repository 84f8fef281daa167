/*
 * Resolves a multisampled image into another image through the frame graph alone.
 * SetupFrameGraphDependencies declares input 0 as a color attachment and output 0 as the target it
 * resolves into; the compile and command list steps stay empty. The pass counts as enabled only
 * while its pipeline renders with more than one sample.
 */
#include <Lumora/RPI.Public/Pass/MSAAResolvePass.h>

#include <Lumora/RPI.Public/Pass/PassAttachment.h>
#include <Lumora/RPI.Public/RenderPipeline.h>

#include <Lumora/RHI/FrameGraphInterface.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    Ptr<MSAAResolvePass> MSAAResolvePass::Create(const PassDescriptor& descriptor)
    {
        return new MSAAResolvePass(descriptor);
    }

    MSAAResolvePass::MSAAResolvePass(const PassDescriptor& descriptor)
        : RenderPass(descriptor)
    {
    }

    bool MSAAResolvePass::IsEnabled() const
    {
        if (!RenderPass::IsEnabled())
        {
            return false;
        }
        // Without a pipeline nothing says the image is multisampled, and a resolve of one sample has nothing to do.
        const RenderPipeline* pipeline = GetRenderPipeline();
        // A sample count of 1 gives false and 4 gives true; a null pipeline gives false before its
        // settings are read.
        return pipeline && pipeline->GetRenderSettings().m_multisampleState.m_samples > 1;
    }

    void MSAAResolvePass::BuildInternal()
    {
        VQ_Assert(GetOutputCount() != 0, "MSAAResolvePass %s has no outputs to render to.", GetName().GetCStr());
    }

    void MSAAResolvePass::FrameBeginInternal(FramePrepareParams params)
    {
        RenderPass::FrameBeginInternal(params);
    }

    void MSAAResolvePass::SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface frameGraph)
    {
        VQ_Assert(GetInputCount() == 1, "MSAAResolvePass only supports a single Input");
        VQ_Assert(GetOutputCount() == 1, "MSAAResolvePass only supports a single Output");
        // Two inputs or outputs trip the assertions but not this return: slot 0 is then used and
        // the others are ignored.
        if (GetInputCount() == 0 || GetOutputCount() == 0)
        {
            return; // nothing to resolve from or into
        }
        const PassAttachmentBinding& input = GetInputBinding(0);
        const PassAttachmentBinding& output = GetOutputBinding(0);
        // Both attachment ids are read through these pointers below.
        if (!input.m_attachment || !output.m_attachment)
        {
            return;
        }

        // A named local, because the span in the next call points at it.
        const VQ::RHI::ImageScopeAttachmentDescriptor colorAttachment = input.m_unifiedScopeDesc.GetAsImage();
        frameGraph.UseColorAttachments(std::span<const VQ::RHI::ImageScopeAttachmentDescriptor>(&colorAttachment, 1));

        VQ::RHI::ResolveScopeAttachmentDescriptor resolve;
        // m_attachmentId names the destination and m_resolveAttachmentId the multisampled source;
        // swapping them would reverse the resolve.
        resolve.m_attachmentId = output.m_attachment->GetAttachmentId();
        // The resolve writes the output anew, so its earlier contents need not be loaded.
        resolve.m_loadStoreAction.m_loadAction = VQ::RHI::AttachmentLoadAction::DontCare;
        resolve.m_resolveAttachmentId = input.m_attachment->GetAttachmentId();
        frameGraph.UseResolveAttachment(resolve);

        // The base class setup is not called here, so the scope query is added explicitly; the
        // early returns above skip it.
        AddScopeQueryToFrameGraph(frameGraph);
    }

    void MSAAResolvePass::CompileResources([[maybe_unused]] const VQ::RHI::FrameGraphCompileContext& context)
    {
        // The resolve has no shader and so no resource group to compile.
    }

    void MSAAResolvePass::BuildCommandListInternal([[maybe_unused]] const VQ::RHI::FrameGraphExecuteContext& context)
    {
        // The frame graph carries the resolve out; there is nothing to record.
    }
} // namespace VQ::RPI
