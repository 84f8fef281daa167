/*
 * Connects a pipeline's rendering to a window's swap chain. A build describes the swap chain image
 * as an attachment and binds it to the PipelineOutput slot; if the render resolution calls for a
 * different size, it binds a transient image there instead and has the pipeline's CopyToSwapChain
 * pass write the swap chain. The start of a frame imports the swap chain into the frame graph
 * under the attachment id the build used. Window notifications queue a build or adjust sizes in
 * place, but while the window is minimised they are just remembered, and restoring it queues one
 * build for all of them.
 */
#include <Lumora/RPI.Public/Pass/SwapChainPass.h>

#include <Lumora/RPI.Public/Pass/AttachmentReadback.h>
#include <Lumora/RPI.Public/Pass/PassAttachment.h>
#include <Lumora/RPI.Public/Pass/PassFilter.h>
#include <Lumora/RPI.Public/Pass/PassSystemInterface.h>
#include <Lumora/RPI.Public/RPISystemInterface.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/WindowContext.h>

#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/FrameGraphBuilder.h>
#include <Lumora/RHI/SwapChain.h>

#include <VqCore/Debug/Report.h>

#include <string>
#include <utility>

namespace VQ::RPI
{
    namespace
    {
        //! The window's answer to the request, or the fallback when no window answers.
        VqFramework::WindowSize AskWindow(VqFramework::NativeWindowHandle window,
            VqFramework::WindowSize (VqFramework::WindowRequests::*request)() const, VqFramework::WindowSize fallback)
        {
            VqFramework::WindowSize size = fallback;
            VqFramework::WindowRequestBus::EventResult(size, window, request);
            return size;
        }

        // Used for the swap chain image and for the separate pipeline output, which share bind
        // flags and format and differ just in size.
        VQ::RHI::ImageDescriptor SwapChainImageDescriptor(uint32_t width, uint32_t height, VQ::RHI::Format format)
        {
            using VQ::RHI::ImageBindFlags;
            return VQ::RHI::ImageDescriptor::Create2D(
                ImageBindFlags::Color | ImageBindFlags::ShaderRead | ImageBindFlags::CopyWrite, width, height, format);
        }
    } // namespace

    SwapChainPass::SwapChainPass(const PassDescriptor& descriptor, const WindowContext* windowContext, ViewType viewType)
        : ParentPass(descriptor)
        , m_windowContext(windowContext)
        , m_viewType(viewType)
    {
        if (m_windowContext)
        {
            // The window context holds a plain pointer to this pass, which the destructor must
            // take out again.
            m_windowContext->m_swapChainPasses.push_back(this);
        }
        VqFramework::WindowNotificationBus::Handler::BusConnect(GetWindowHandle());
    }

    SwapChainPass::~SwapChainPass()
    {
        if (m_windowContext)
        {
            std::erase(m_windowContext->m_swapChainPasses, this);
        }
        // Leaves the bus before the attachments are dropped, because the resize handler reads
        // them.
        VqFramework::WindowNotificationBus::Handler::BusDisconnect();
        m_pipelineOutputAttachment = nullptr;
        m_swapChainAttachment = nullptr;
    }

    Ptr<ParentPass> SwapChainPass::Recreate() const
    {
        // The constructor registers the new pass with the same window context and connects it to
        // the window's notifications. Its attachments come from its own build.
        return new SwapChainPass(GetPassDescriptor(), m_windowContext, m_viewType);
    }

    VQ::RHI::Format SwapChainPass::GetSwapChainFormat() const
    {
        // Unknown until a build has found a swap chain and made the attachment.
        return m_swapChainAttachment ? m_swapChainAttachment->m_descriptor.m_imageDescriptor.m_format : VQ::RHI::Format::Unknown;
    }

    VqFramework::NativeWindowHandle SwapChainPass::GetWindowHandle() const
    {
        return m_windowContext ? m_windowContext->GetWindowHandle() : nullptr;
    }

    // The order matters: the context is checked before it is used, and the number of swap chains
    // before the one for this view is asked for. The build and the start of a frame both rely on
    // this before they use m_windowContext unchecked.
    bool SwapChainPass::HasSwapChain() const
    {
        return m_windowContext && m_windowContext->GetSwapChainsSize() != 0 && m_windowContext->GetSwapChain(m_viewType);
    }

    // Needs HasSwapChain() to be true, since the window context and its swap chain are used
    // without a check. Decides whether the pipeline draws into the swap chain image or into an
    // image of its own, and sets the bindings to match.
    void SwapChainPass::SetupSwapChainAttachment()
    {
        const VQ::Name pipelineOutputName("PipelineOutput");
        PassAttachmentBinding* pipelineOutput = FindAttachmentBinding(pipelineOutputName);
        VQ_Assert(pipelineOutput && pipelineOutput->m_slotType == PassSlotType::InputOutput,
            "PassTemplate used to create SwapChainPass must have an InputOutput called PipelineOutput");

        const VqFramework::WindowSize resolution =
            AskWindow(GetWindowHandle(), &VqFramework::WindowRequests::GetRenderResolution, VqFramework::WindowSize{ 0, 0 });
        const VQ::RHI::SwapChainDimensions& dimensions = m_windowContext->GetSwapChain(m_viewType)->GetDescriptor().m_dimensions;
        // An empty render resolution (no window answered, or it knows none yet) is none: a pipeline output of no texels
        // would take the frame, so the pipeline renders into the swap chain.
        const bool hasResolution = resolution.m_width != 0 && resolution.m_height != 0;
        // With scaling mode 0, a 1920 by 1080 swap chain and a render resolution of 1280 by 720
        // give a separate output. A resolution of 1920 by 1080 does not, and neither does another
        // scaling mode.
        m_separatePipelineOutput = m_windowContext->GetSwapChainScalingMode() == 0 && hasResolution &&
            (dimensions.m_imageWidth != resolution.m_width || dimensions.m_imageHeight != resolution.m_height);

        m_swapChainAttachment = new PassAttachment();
        m_swapChainAttachment->m_name = VQ::Name("SwapChainOutput");
        // Must be the id that FrameBeginInternal imports the swap chain under, so that the
        // attachment and the imported image are the same one to the frame graph. That is also why
        // this attachment gets no transient lifetime and is not added to the owned ones.
        m_swapChainAttachment->m_path = m_windowContext->GetSwapChainAttachmentId(m_viewType);
        m_swapChainAttachment->m_descriptor = VQ::RHI::UnifiedAttachmentDescriptor(
            SwapChainImageDescriptor(dimensions.m_imageWidth, dimensions.m_imageHeight, dimensions.m_imageFormat));

        if (!m_separatePipelineOutput)
        {
            // Drops the image of an earlier build that did need a separate output.
            m_pipelineOutputAttachment = nullptr;
            if (pipelineOutput)
            {
                pipelineOutput->SetAttachment(m_swapChainAttachment);
            }
            return;
        }

        PassAttachmentBinding swapChainOutput;
        swapChainOutput.m_name = VQ::Name("SwapChainOutput");
        swapChainOutput.m_slotType = PassSlotType::Output;
        swapChainOutput.m_scopeAttachmentUsage = VQ::RHI::ScopeAttachmentUsage::RenderTarget;
        AddAttachmentBinding(swapChainOutput);
        // The binding is copied into the list; the list's copy is the one that holds the attachment.
        if (PassAttachmentBinding* added = FindAttachmentBinding(VQ::Name("SwapChainOutput")))
        {
            added->SetAttachment(m_swapChainAttachment);
        }
        // AddAttachmentBinding may have moved the bindings, so look the pipeline output up again.
        pipelineOutput = FindAttachmentBinding(pipelineOutputName);

        m_pipelineOutputAttachment = new PassAttachment();
        m_pipelineOutputAttachment->m_name = pipelineOutputName;
        m_pipelineOutputAttachment->m_lifetime = VQ::RHI::AttachmentLifetimeType::Transient;
        // The size is the render resolution, but the format is the swap chain's.
        m_pipelineOutputAttachment->m_descriptor = VQ::RHI::UnifiedAttachmentDescriptor(
            SwapChainImageDescriptor(resolution.m_width, resolution.m_height, dimensions.m_imageFormat));
        m_pipelineOutputAttachment->ComputePathName(GetPathName());
        m_ownedAttachments.push_back(m_pipelineOutputAttachment);
        if (pipelineOutput)
        {
            pipelineOutput->SetAttachment(m_pipelineOutputAttachment);
        }
    }

    void SwapChainPass::BuildInternal()
    {
        // Keeps an earlier note as well as adding this one, so a build skipped while minimised is
        // not forgotten before OnWindowRestored picks it up.
        m_skippedWhileMinimized = m_skippedWhileMinimized || m_windowMinimized;
        if (!HasSwapChain() || m_windowMinimized)
        {
            return;
        }
        m_scissorState = m_windowContext->GetScissor(m_viewType);
        m_viewportState = m_windowContext->GetViewport(m_viewType);

        // Runs before the base class build so that PipelineOutput already has its attachment by
        // then. It also sets m_separatePipelineOutput, which the copy pass handling below depends
        // on.
        SetupSwapChainAttachment();
        ParentPass::BuildInternal();

        // Only the copy pass of this pass's own pipeline writes this swap chain: a filter of no pipeline would
        // match the copy pass of any pipeline, and take another window's output over.
        const auto findCopyPass = [this]() -> Pass*
        {
            PassSystemInterface* passSystem = PassSystemInterface::Get();
            RenderPipeline* pipeline = GetRenderPipeline();
            return passSystem && pipeline ? passSystem->FindFirstPass(PassFilter::CreateWithPassName(VQ::Name("CopyToSwapChain"), pipeline))
                                          : nullptr;
        };
        // The exchange is reached just when no separate output is in use, so the flag survives
        // until then and is cleared once read. A copy pass that was already enabled before this
        // pass needed it never sets the flag and is left on.
        if (!m_separatePipelineOutput && std::exchange(m_switchedCopyPassOn, false))
        {
            // The pipeline renders into the swap chain again: a copy left on would write over what it drew.
            if (Pass* copyPass = findCopyPass())
            {
                copyPass->SetEnabled(false);
            }
        }
        if (m_separatePipelineOutput)
        {
            Pass* copyPass = findCopyPass();
            PassAttachmentBinding* copyOutput = copyPass ? copyPass->FindAttachmentBinding(VQ::Name("Output")) : nullptr;
            if (copyOutput)
            {
                // Has to be read before SetEnabled(true) hides the answer. On the first build a
                // disabled copy pass sets the flag; on the next build the pass is already enabled,
                // and the left side keeps the flag true.
                m_switchedCopyPassOn = m_switchedCopyPassOn || !copyPass->IsEnabled();
                copyPass->SetEnabled(true);
                copyOutput->SetAttachment(m_swapChainAttachment);
                // The output now stands on the attachment given directly, not on a connection to
                // another binding.
                copyOutput->m_connectedBinding = nullptr;
            }
            else
            {
                VQ_Error("SwapChainPass", false, "Render pipeline requires 'CopyToSwapChain' pass with 'Output' slot to support swapchain resize");
            }
        }
        if (RenderPipeline* pipeline = GetRenderPipeline())
        {
            pipeline->UpdateViewportScissor();
        }
    }

    void SwapChainPass::FrameBeginInternal(FramePrepareParams params)
    {
        // Returning here also skips the base class, so its frame start does not run for a window
        // without a swap chain or a minimised one.
        if (!HasSwapChain() || m_windowMinimized)
        {
            return;
        }
        const RHI::Ptr<RHI::SwapChain>& swapChain = m_windowContext->GetSwapChain(m_viewType);
        if (swapChain->GetImageCount() == 0)
        {
            return;
        }
        if (m_viewType == ViewType::XrLeft || m_viewType == ViewType::XrRight)
        {
            RPISystemInterface* pipelineSystem = RPISystemInterface::Get();
            if (XRRenderingInterface* xrSystem = pipelineSystem ? pipelineSystem->GetXRSystem() : nullptr)
            {
                // Each eye has its own swap chain: the left view acquires index 0 and the right
                // view index 1, before the swap chain is imported.
                xrSystem->AcquireSwapChainImage(m_viewType == ViewType::XrLeft ? 0 : 1);
            }
        }
        if (params.m_frameGraphBuilder)
        {
            // Comes before the base class call, so the swap chain is in the attachment database by
            // the time the base class starts its frame.
            params.m_frameGraphBuilder->GetAttachmentDatabase().ImportSwapChain(
                m_windowContext->GetSwapChainAttachmentId(m_viewType), swapChain);
        }
        ParentPass::FrameBeginInternal(params);
    }

    void SwapChainPass::OnResolutionChanged([[maybe_unused]] uint32_t width, [[maybe_unused]] uint32_t height)
    {
        if (!m_windowMinimized)
        {
            QueueForBuildAndInitialization();
        }
        else
        {
            // A build queued now would be skipped anyway, so the change is noted for
            // OnWindowRestored.
            m_skippedWhileMinimized = true;
        }
    }

    // Avoids a full build when the pipeline already renders at a fixed resolution of its own and
    // just the window's size changed. Every other case queues a build, which decides afresh
    // whether a separate output is needed.
    void SwapChainPass::OnWindowResized([[maybe_unused]] uint32_t width, [[maybe_unused]] uint32_t height)
    {
        if (m_windowMinimized)
        {
            m_skippedWhileMinimized = true;
            return;
        }
        // If no window answers, both sizes are 1 by 1, so they do not differ and the call ends in
        // a build.
        const VqFramework::WindowSize clientArea =
            AskWindow(GetWindowHandle(), &VqFramework::WindowRequests::GetClientAreaSize, VqFramework::WindowSize{ 1, 1 });
        const VqFramework::WindowSize resolution =
            AskWindow(GetWindowHandle(), &VqFramework::WindowRequests::GetRenderResolution, VqFramework::WindowSize{ 1, 1 });
        const bool differs = clientArea.m_width != resolution.m_width || clientArea.m_height != resolution.m_height;
        // With rendering at 1280 by 720, a window going from 1600 by 900 to 1920 by 1080 is
        // handled in place. If it shrinks to exactly 1280 by 720 the sizes no longer differ, and a
        // build is queued. A client area with a zero side is never written into the attachment.
        if (m_windowContext && m_windowContext->GetSwapChainScalingMode() == 0 && m_separatePipelineOutput && differs &&
            m_swapChainAttachment && clientArea.m_width != 0 && clientArea.m_height != 0)
        {
            // The pipeline keeps rendering at its resolution; only the image the copy writes follows the window.
            m_swapChainAttachment->m_descriptor.m_imageDescriptor.m_size.m_width = clientArea.m_width;
            m_swapChainAttachment->m_descriptor.m_imageDescriptor.m_size.m_height = clientArea.m_height;
            m_scissorState = m_windowContext->GetScissor(m_viewType);
            m_viewportState = m_windowContext->GetViewport(m_viewType);
            if (RenderPipeline* pipeline = GetRenderPipeline())
            {
                pipeline->UpdateViewportScissor();
            }
            return;
        }
        QueueForBuildAndInitialization();
    }

    void SwapChainPass::OnWindowMinimized()
    {
        m_windowMinimized = true;
    }

    void SwapChainPass::OnWindowRestored()
    {
        // Cleared before the build is queued, because BuildInternal does nothing while this flag
        // is set.
        m_windowMinimized = false;
        // What was ignored while minimised is caught up now: nothing else would rebuild the pass, which would
        // go on with the swap chain's old size, or with the build it skipped.
        if (std::exchange(m_skippedWhileMinimized, false))
        {
            QueueForBuildAndInitialization();
        }
    }

    void SwapChainPass::ReadbackSwapChain(std::shared_ptr<AttachmentReadback> readback)
    {
        // There is no attachment before the first build that finds a swap chain, and the request
        // is then ignored.
        if (!m_swapChainAttachment || !readback)
        {
            return;
        }
        // Joins the frame's other readbacks rather than replacing them, and only once the readback has taken the
        // request: a replaced request would never run, a refused one would run without a request.
        ReadbackOwnAttachment(std::move(readback), *m_swapChainAttachment);
    }
} // namespace VQ::RPI
