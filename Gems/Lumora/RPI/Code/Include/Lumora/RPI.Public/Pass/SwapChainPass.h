#pragma once
// The root pass of a render pipeline that renders into a window. It stands for
// the window's swap-chain image of one view, hands it to the pipeline through
// its "PipelineOutput" slot, imports the swap chain into each frame, keeps the
// window's viewport and scissor, and rebuilds when the window's size or render
// resolution changes. When the swap chain cannot scale and its size differs
// from the render resolution, the pipeline renders into an image of its own
// and the pipeline's "CopyToSwapChain" pass writes the swap-chain image.

#include <Lumora/RPI.Public/Pass/ParentPass.h>
#include <Lumora/RPI.Public/ViewGroup.h>

#include <Lumora/RHI.Reflect/Scissor.h>
#include <Lumora/RHI.Reflect/Viewport.h>

#include <VqFramework/Windowing/WindowBus.h>

#include <memory>

namespace VQ::RPI
{
    class AttachmentReadback;
    class WindowContext;

    class SwapChainPass final
        : public ParentPass
        , public VqFramework::WindowNotificationBus::Handler
    {
    public:
        VQ_RTTI(SwapChainPass, "{551AD61F-8603-4998-A7D1-226F03022295}", ParentPass)
        VQ_CLASS_ALLOCATOR(SwapChainPass, VQ::SystemAllocator)

        SwapChainPass(const PassDescriptor& descriptor, const WindowContext* windowContext, ViewType viewType);
        ~SwapChainPass() override;

        Ptr<ParentPass> Recreate() const override;

        //! The swap-chain image's format; Unknown before the first build.
        VQ::RHI::Format GetSwapChainFormat() const;
        const VQ::RHI::Scissor& GetScissor() const { return m_scissorState; }
        const VQ::RHI::Viewport& GetViewport() const { return m_viewportState; }
        VqFramework::NativeWindowHandle GetWindowHandle() const;
        const WindowContext* GetWindowContext() const { return m_windowContext; }
        ViewType GetViewType() const { return m_viewType; }

        //! Asks the readback to read the whole swap-chain image; nothing before the first build.
        void ReadbackSwapChain(std::shared_ptr<AttachmentReadback> readback);

        // WindowNotifications
        void OnWindowResized(uint32_t width, uint32_t height) override;
        void OnResolutionChanged(uint32_t width, uint32_t height) override;
        void OnWindowMinimized() override;
        void OnWindowRestored() override;

    protected:
        void BuildInternal() override;
        void FrameBeginInternal(FramePrepareParams params) override;

    private:
        //! Creates the swap-chain attachment, and the render-resolution output when the swap chain cannot scale.
        void SetupSwapChainAttachment();
        //! Whether the window has a swap chain for this view to render into.
        bool HasSwapChain() const;

        //! Cleared by the window context when it goes first.
        friend class WindowContext;
        const WindowContext* m_windowContext = nullptr;
        Ptr<PassAttachment> m_swapChainAttachment;
        Ptr<PassAttachment> m_pipelineOutputAttachment;
        bool m_separatePipelineOutput = false;
        //! The pipeline's copy pass was off until a separate output switched it on: it goes off with that output.
        bool m_switchedCopyPassOn = false;
        VQ::RHI::Scissor m_scissorState;
        VQ::RHI::Viewport m_viewportState;
        ViewType m_viewType = ViewType::Default;
        bool m_windowMinimized = false;
        //! A resize, a change of resolution or a build came while minimised: the restore rebuilds.
        bool m_skippedWhileMinimized = false;
    };
} // namespace VQ::RPI
