#pragma once
// One native window and the swap chains that present into it: the window's
// default swap chain and, when the pipeline system has an XR system, one per
// eye view. For every view type it keeps the viewport and scissor of its swap
// chain, follows the window's size, render resolution and vertical-sync
// interval, answers exclusive-full-screen requests for the window, and keeps
// weak references to the viewport contexts that render into it.
//
// Entries are indexed by ViewType: 0 the default view, 1 and 2 the XR eyes
// (present only when XR swap chains were made). The sizes that count are
// those the swap chains report after they were made, not those asked for.
// A view type without an entry is reported as an assertion; the getters then
// answer a null swap chain or a default viewport and scissor.
//
// Held by shared pointer by the viewport context that made it. No lock: it
// runs on the thread that sends the window notifications.

#include <Lumora/RPI.Public/ViewGroup.h>
#include <Lumora/RPI.Public/WindowContextBus.h>

#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/SwapChain.h>
#include <Lumora/RHI.Reflect/Scissor.h>
#include <Lumora/RHI.Reflect/Viewport.h>

#include <VqFramework/Windowing/WindowBus.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>

#include <memory>

namespace VQ::RPI
{
    class SwapChainPass;
    class ViewportContext;
    using ViewportContextPtr = std::shared_ptr<ViewportContext>;

    class WindowContext;
    using WindowContextSharedPtr = std::shared_ptr<WindowContext>;

    class WindowContext final
        : public VqFramework::WindowNotificationBus::Handler
        , public VqFramework::ExclusiveFullScreenRequestBus::Handler
    {
    public:
        VQ_CLASS_ALLOCATOR(WindowContext, VQ::SystemAllocator);

        struct SwapChainData
        {
            //! Null once the swap chain was destroyed.
            RHI::Ptr<RHI::SwapChain> m_swapChain;
            RHI::Viewport m_viewport;
            RHI::Scissor m_scissor;
        };

        WindowContext() = default;
        ~WindowContext() override;
        WindowContext(const WindowContext&) = delete;
        WindowContext& operator=(const WindowContext&) = delete;

        //! Chooses the scaling mode from the device, makes the swap chains and connects to the window's buses.
        void Initialize(RHI::Device& device, VqFramework::NativeWindowHandle windowHandle);
        //! Disconnects, releases every swap chain and empties the entries.
        void Shutdown();

        //! Appended without a duplicate check.
        void RegisterAssociatedViewportContext(ViewportContextPtr viewportContext);
        //! The contexts still alive, in registration order.
        VQStd::vector<ViewportContextPtr> GetAssociatedViewportContexts();

        const RHI::Ptr<RHI::SwapChain>& GetSwapChain(ViewType viewType = ViewType::Default) const;
        //! Empty after the report when the entry or its swap chain is missing.
        VQ::Name GetSwapChainAttachmentId(ViewType viewType = ViewType::Default) const;
        uint32_t GetSwapChainsSize() const { return static_cast<uint32_t>(m_swapChainsData.size()); }
        //! 0 none, 1 stretched, 2 aspect kept; fixed at Initialize.
        uint32_t GetSwapChainScalingMode() const { return m_swapChainScalingMode; }
        const RHI::Viewport& GetViewport(ViewType viewType = ViewType::Default) const;
        const RHI::Scissor& GetScissor(ViewType viewType = ViewType::Default) const;
        VqFramework::NativeWindowHandle GetWindowHandle() const { return m_windowHandle; }

        // WindowNotifications
        void OnWindowResized(uint32_t width, uint32_t height) override;
        void OnResolutionChanged(uint32_t width, uint32_t height) override;
        void OnWindowClosed() override;
        void OnVsyncIntervalChanged(uint32_t interval) override;

        // ExclusiveFullScreenRequests, answered by the default swap chain (false without one)
        bool IsExclusiveFullScreenPreferred() const override;
        bool GetExclusiveFullScreenState() const override;
        bool SetExclusiveFullScreenState(bool fullScreenState) override;

        void DestroyDefaultSwapChain();
        void DestroyXRSwapChains();
        //! An index at or past the number of entries is ignored.
        void DestroySwapChain(uint32_t swapChainIndex);

        //! The render resolution when it equals the client area or the scaling mode lets the swap chain scale, else
        //! the client area; a side of 0 becomes 1.
        VqFramework::WindowSize ResolveSwapchainSize() const;
        //! Sets the default entry's viewport (depth kept) and scissor to the size.
        void FillWindowState(uint32_t width, uint32_t height);
        //! Resizes the default swap chain to the resolved size when that changed, and announces the new size.
        void CheckResizeSwapChain();
        //! The device's preferred presentable format for this window.
        RHI::Format GetSwapChainFormat(RHI::Device& device) const;

    private:
        void CreateSwapChains(RHI::Device& device);
        //! The default swap chain's descriptor for the window as it is now.
        RHI::SwapChainDescriptor DefaultSwapChainDescriptor(RHI::Device& device) const;
        //! Starts the default swap chain that is kept without running; true when it runs now.
        bool StartDefaultSwapChain(SwapChainData& entry);
        //! Tells the listeners of the default swap chain's new size, and of the sizes they give it meanwhile.
        void AnnounceResize(const VqFramework::WindowSize& size);
        //! The default entry, or null after reporting that it is missing.
        SwapChainData* DefaultEntry();
        const SwapChainData* DefaultEntry() const;
        const SwapChainData* Entry(ViewType viewType, const char* missingMessage) const;
        void DisconnectBuses();
        static void SetViewportAndScissor(SwapChainData& entry, uint32_t width, uint32_t height);

        VqFramework::NativeWindowHandle m_windowHandle = nullptr;
        //! The device the swap chains were made on.
        int m_deviceIndex = -1;
        VQStd::vector<SwapChainData> m_swapChainsData;
        uint32_t m_swapChainScalingMode = 0;
        VQStd::vector<std::weak_ptr<ViewportContext>> m_viewportContexts;
        //! The passes that render into this window: a pipeline may outlive the context, and its pass must then no
        //! longer reach it.
        friend class SwapChainPass;
        mutable VQStd::vector<SwapChainPass*> m_swapChainPasses;
        //! While a resize is announced: a listener that resizes the window from inside has the swap chain resized at
        //! once, and its size announced once the walk is over, so the last size every listener hears is the one the
        //! swap chain has. A listener may let the context go from inside: the announcement then touches nothing.
        bool m_announcingResize = false;
        bool m_resizedMeanwhile = false;
        bool* m_goneWhileAnnouncing = nullptr;
    };
} // namespace VQ::RPI
