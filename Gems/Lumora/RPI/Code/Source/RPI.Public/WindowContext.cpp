/*
 * Owns the swap chains behind one native window and keeps their size, viewport and scissor in step
 * with it. Initialize puts the default swap chain in entry 0 and, when there is an XR system,
 * those of up to two views in entries 1 and 2, and then joins the window's buses. Resize
 * notifications lead to CheckResizeSwapChain, which starts or resizes the default swap chain, and
 * AnnounceResize passes the new size to the listeners. Closing the window or calling Shutdown
 * drops the swap chains and leaves the buses, after which Initialize may run again.
 */
#include <Lumora/RPI.Public/Pass/SwapChainPass.h>
#include <Lumora/RPI.Public/RPISystemInterface.h>
#include <Lumora/RPI.Public/WindowContext.h>

#include <Lumora/RHI/RHISystemInterface.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace VQ::RPI
{
    namespace
    {
        // Device feature flags that let a swap chain scale its images to the window.
        constexpr uint32_t ScalingStretch = 2;
        constexpr uint32_t ScalingAspectRatioStretch = 4;
        constexpr uint32_t SwapChainImageCount = 3;
        constexpr uint32_t MaxXRViews = 2;

        VqFramework::WindowSize AskWindow(VqFramework::NativeWindowHandle window, VqFramework::WindowSize (VqFramework::WindowRequests::*request)() const)
        {
            VqFramework::WindowSize size;
            VqFramework::WindowRequestBus::EventResult(size, window, request);
            return size;
        }

        // The text is cut at 63 characters plus the terminator, so a longer name is shortened
        // instead of overrunning the buffer.
        VQ::Name FormattedName(const char* format, auto value)
        {
            char text[64];
            std::snprintf(text, sizeof(text), format, value);
            return VQ::Name(text);
        }
    } // namespace

    WindowContext::~WindowContext()
    {
        // Raised for an AnnounceResize that may still be on the stack, when one of its listeners
        // destroys this object: it then returns without touching a member.
        if (m_goneWhileAnnouncing)
        {
            *m_goneWhileAnnouncing = true;
        }
        // The passes stay with their pipelines, which their owners may keep: they lose the window instead of a
        // pointer to freed memory, and render no more.
        for (SwapChainPass* pass : std::exchange(m_swapChainPasses, {}))
        {
            pass->m_windowContext = nullptr;
        }
        m_viewportContexts.clear();
        m_swapChainsData.clear();
        DisconnectBuses();
    }

    void WindowContext::Initialize(RHI::Device& device, VqFramework::NativeWindowHandle windowHandle)
    {
        // A live context is refused: started again, the back end would make a second swap chain for a window the
        // first still presents into, and the handlers would move off the window whose close ends the first. Closed
        // or shut down, its buses are let go and it starts again.
        if (VqFramework::WindowNotificationBus::Handler::BusIsConnected())
        {
            VQ_Error("WindowContext", false, "WindowContext is already initialized.");
            return;
        }
        m_windowHandle = windowHandle;
        // Kept so that StartDefaultSwapChain can look the device up again when the first Init was
        // refused.
        m_deviceIndex = device.GetDeviceIndex();
        const uint32_t scalingFlags = device.GetFeatures().m_swapchainScalingFlags;
        // The aspect-ratio stretch wins when the device offers both: flags 6 give mode 2, flags 2
        // give mode 1 and flags 0 give mode 0. The mode must be set before CreateSwapChains,
        // because ResolveSwapchainSize and the descriptors read it.
        m_swapChainScalingMode = (scalingFlags & ScalingAspectRatioStretch) ? 2u : (scalingFlags & ScalingStretch) ? 1u : 0u;
        CreateSwapChains(device);
        // This connection is also the mark of a live context that the check at the top tests.
        VqFramework::WindowNotificationBus::Handler::BusConnect(m_windowHandle);
        VqFramework::ExclusiveFullScreenRequestBus::Handler::BusConnect(m_windowHandle);
    }

    void WindowContext::Shutdown()
    {
        // The buses are left before the entries are cleared: a window event arriving after that
        // would make Entry assert.
        DisconnectBuses();
        DestroyDefaultSwapChain();
        DestroyXRSwapChains();
        m_swapChainsData.clear();
    }

    void WindowContext::DisconnectBuses()
    {
        VqFramework::WindowNotificationBus::Handler::BusDisconnect();
        VqFramework::ExclusiveFullScreenRequestBus::Handler::BusDisconnect();
    }

    void WindowContext::RegisterAssociatedViewportContext(ViewportContextPtr viewportContext)
    {
        // Stored as a weak reference, so registering does not keep the viewport context alive.
        // Registering the same one twice lists it twice.
        m_viewportContexts.push_back(viewportContext);
    }

    // Expired contexts are left out of the result but stay in m_viewportContexts. The result holds
    // strong references, so the contexts in it live at least as long as the caller keeps it.
    VQStd::vector<ViewportContextPtr> WindowContext::GetAssociatedViewportContexts()
    {
        VQStd::vector<ViewportContextPtr> alive;
        for (const std::weak_ptr<ViewportContext>& reference : m_viewportContexts)
        {
            if (ViewportContextPtr viewportContext = reference.lock())
            {
                alive.push_back(std::move(viewportContext));
            }
        }
        return alive;
    }

    // Shared bounds check of the getters: an index past the end asserts and gives null. The
    // pointer refers into m_swapChainsData, so it must not be kept across a call that adds or
    // clears entries.
    const WindowContext::SwapChainData* WindowContext::Entry(ViewType viewType, const char* missingMessage) const
    {
        const uint32_t index = static_cast<uint32_t>(viewType);
        if (index >= m_swapChainsData.size())
        {
            VQ_Assert(false, missingMessage, static_cast<int>(index));
            return nullptr;
        }
        return &m_swapChainsData[index];
    }

    const WindowContext::SwapChainData* WindowContext::DefaultEntry() const
    {
        return Entry(ViewType::Default, "Swapchain with index %i does not exist");
    }

    WindowContext::SwapChainData* WindowContext::DefaultEntry()
    {
        // The const overload does the lookup. Casting the const away is allowed because this
        // overload is only called on a non-const context.
        return const_cast<SwapChainData*>(std::as_const(*this).DefaultEntry());
    }

    // The static empty pointer gives the returned reference something to refer to when the entry
    // is missing. An entry can also exist with a null swap chain, after DestroySwapChain, so
    // callers have to test the result in both cases.
    const RHI::Ptr<RHI::SwapChain>& WindowContext::GetSwapChain(ViewType viewType) const
    {
        static const RHI::Ptr<RHI::SwapChain> s_none;
        const SwapChainData* entry = Entry(viewType, "Swapchain with index %i does not exist");
        return entry ? entry->m_swapChain : s_none;
    }

    VQ::Name WindowContext::GetSwapChainAttachmentId(ViewType viewType) const
    {
        const RHI::Ptr<RHI::SwapChain>& swapChain = GetSwapChain(viewType);
        return swapChain ? swapChain->GetAttachmentId() : VQ::Name();
    }

    // The viewport outlives its swap chain: DestroySwapChain leaves the last size in the entry
    // until it is set again or the entries are cleared.
    const RHI::Viewport& WindowContext::GetViewport(ViewType viewType) const
    {
        static const RHI::Viewport s_none;
        const SwapChainData* entry = Entry(viewType, "Swapchain does not exist");
        return entry ? entry->m_viewport : s_none;
    }

    const RHI::Scissor& WindowContext::GetScissor(ViewType viewType) const
    {
        static const RHI::Scissor s_none;
        const SwapChainData* entry = Entry(viewType, "Swapchain does not exist");
        return entry ? entry->m_scissor : s_none;
    }

    // The size passed in is ignored. CheckResizeSwapChain asks the window itself, because client
    // area, render resolution and scaling mode decide the size together.
    void WindowContext::OnWindowResized(uint32_t, uint32_t)
    {
        CheckResizeSwapChain();
    }

    void WindowContext::OnResolutionChanged(uint32_t, uint32_t)
    {
        CheckResizeSwapChain();
    }

    // Unlike Shutdown, this keeps the entries and releases only their swap chains, so a getter
    // called after the close finds a null swap chain instead of asserting. A later Initialize
    // fills the same entries again.
    void WindowContext::OnWindowClosed()
    {
        DestroyDefaultSwapChain();
        DestroyXRSwapChains();
        DisconnectBuses();
    }

    void WindowContext::OnVsyncIntervalChanged(uint32_t interval)
    {
        // Only the default swap chain follows the window's interval; the XR ones are created with
        // 0 and are not touched here.
        SwapChainData* entry = DefaultEntry();
        if (entry && entry->m_swapChain && entry->m_swapChain->GetDescriptor().m_verticalSyncInterval != interval)
        {
            entry->m_swapChain->SetVerticalSyncInterval(interval);
        }
    }

    bool WindowContext::IsExclusiveFullScreenPreferred() const
    {
        const SwapChainData* entry = DefaultEntry();
        return entry && entry->m_swapChain && entry->m_swapChain->IsExclusiveFullScreenPreferred();
    }

    bool WindowContext::GetExclusiveFullScreenState() const
    {
        const SwapChainData* entry = DefaultEntry();
        return entry && entry->m_swapChain && entry->m_swapChain->GetExclusiveFullScreenState();
    }

    // Gives the swap chain's own answer, or false when there is no swap chain to ask.
    bool WindowContext::SetExclusiveFullScreenState(bool fullScreenState)
    {
        SwapChainData* entry = DefaultEntry();
        return entry && entry->m_swapChain && entry->m_swapChain->SetExclusiveFullScreenState(fullScreenState);
    }

    void WindowContext::DestroyDefaultSwapChain()
    {
        DestroySwapChain(static_cast<uint32_t>(ViewType::Default));
    }

    void WindowContext::DestroyXRSwapChains()
    {
        DestroySwapChain(static_cast<uint32_t>(ViewType::XrLeft));
        DestroySwapChain(static_cast<uint32_t>(ViewType::XrRight));
    }

    void WindowContext::DestroySwapChain(uint32_t swapChainIndex)
    {
        // Without XR views the entries 1 and 2 do not exist, which is normal here, so the index is
        // checked quietly instead of through Entry, which would assert.
        if (swapChainIndex < m_swapChainsData.size())
        {
            m_swapChainsData[swapChainIndex].m_swapChain = nullptr;
        }
    }

    // The render resolution is used when the device can scale images to the window, or when it
    // equals the client area; otherwise the client area is used. With a client area of 1920x1080
    // and a resolution of 1280x720, mode 0 gives 1920x1080, and modes 1 and 2 give 1280x720.
    VqFramework::WindowSize WindowContext::ResolveSwapchainSize() const
    {
        const VqFramework::WindowSize clientArea = AskWindow(m_windowHandle, &VqFramework::WindowRequests::GetClientAreaSize);
        const VqFramework::WindowSize resolution = AskWindow(m_windowHandle, &VqFramework::WindowRequests::GetRenderResolution);
        VqFramework::WindowSize size = (resolution == clientArea || m_swapChainScalingMode != 0) ? resolution : clientArea;
        // A side reported as 0 is raised to 1, so that no swap chain is asked for an empty image.
        size.m_width = std::max(size.m_width, 1u);
        size.m_height = std::max(size.m_height, 1u);
        return size;
    }

    void WindowContext::SetViewportAndScissor(SwapChainData& entry, uint32_t width, uint32_t height)
    {
        entry.m_viewport.m_minX = 0.0f;
        entry.m_viewport.m_maxX = static_cast<float>(width);
        entry.m_viewport.m_minY = 0.0f;
        entry.m_viewport.m_maxY = static_cast<float>(height);
        // The scissor takes the full size: narrowing it to 16 bits would turn a side above 32767 negative and
        // clip the whole swap chain away.
        const auto side = [](uint32_t value) { return static_cast<int32_t>(std::min<uint32_t>(value, INT32_MAX)); };
        // A side of 40000 stays 40000, while one above INT32_MAX is held at that limit, since the
        // conversion to a signed value could otherwise make it negative.
        entry.m_scissor = RHI::Scissor(0, 0, side(width), side(height));
    }

    void WindowContext::FillWindowState(uint32_t width, uint32_t height)
    {
        if (SwapChainData* entry = DefaultEntry())
        {
            SetViewportAndScissor(*entry, width, height);
        }
    }

    // The order of preference decides, not the order of the device's list: if B8G8R8A8_UNORM is
    // listed first and R10G10B10A2_UNORM last, the latter is chosen. When none of the three is
    // offered, the first listed format is taken. An empty list asserts and gives Unknown.
    RHI::Format WindowContext::GetSwapChainFormat(RHI::Device& device) const
    {
        const VQStd::vector<RHI::Format> formats =
            device.GetValidSwapChainImageFormats(RHI::Handle<uint64_t>(reinterpret_cast<uintptr_t>(m_windowHandle)));
        for (RHI::Format preferred : { RHI::Format::R10G10B10A2_UNORM, RHI::Format::R8G8B8A8_UNORM, RHI::Format::B8G8R8A8_UNORM })
        {
            if (std::find(formats.begin(), formats.end(), preferred) != formats.end())
            {
                return preferred;
            }
        }
        if (formats.empty())
        {
            VQ_Assert(false, "There is no supported format for SwapChain images.");
            return RHI::Format::Unknown;
        }
        return formats.front();
    }

    RHI::SwapChainDescriptor WindowContext::DefaultSwapChainDescriptor(RHI::Device& device) const
    {
        const VqFramework::WindowSize size = ResolveSwapchainSize();
        // The interval stays 1 if nobody answers for this window.
        uint32_t syncInterval = 1;
        VqFramework::WindowRequestBus::EventResult(syncInterval, m_windowHandle, &VqFramework::WindowRequests::GetSyncInterval);

        RHI::SwapChainDescriptor descriptor;
        descriptor.m_dimensions.m_imageCount = SwapChainImageCount;
        descriptor.m_dimensions.m_imageWidth = size.m_width;
        descriptor.m_dimensions.m_imageHeight = size.m_height;
        descriptor.m_dimensions.m_imageFormat = GetSwapChainFormat(device);
        descriptor.m_verticalSyncInterval = syncInterval;
        descriptor.m_window = RHI::Handle<uint64_t>(reinterpret_cast<uintptr_t>(m_windowHandle));
        // The handle in the name keeps the attachment ids of different windows apart.
        descriptor.m_attachmentId = FormattedName("WindowContextAttachment_%p", m_windowHandle);
        descriptor.m_scalingMode = m_swapChainScalingMode;
        return descriptor;
    }

    // Expects m_windowHandle, m_deviceIndex and m_swapChainScalingMode to be set already. After a
    // close the old entries are still there, and they are filled in place instead of being added
    // again.
    void WindowContext::CreateSwapChains(RHI::Device& device)
    {
        // A swap chain whose Init fails is kept: the frame skips it, and the next resize starts it.
        RHI::Ptr<RHI::SwapChain> swapChain = new RHI::SwapChain();
        swapChain->Init(device.GetDeviceIndex(), DefaultSwapChainDescriptor(device));
        const RHI::SwapChainDimensions& made = swapChain->GetDescriptor().m_dimensions;
        if (m_swapChainsData.empty())
        {
            m_swapChainsData.emplace_back();
        }
        m_swapChainsData[0].m_swapChain = swapChain;
        // Taken from the swap chain's own descriptor and not from the size asked for, in case Init
        // settled on another.
        SetViewportAndScissor(m_swapChainsData[0], made.m_imageWidth, made.m_imageHeight);

        RPISystemInterface* pipelineSystem = RPISystemInterface::Get();
        XRRenderingInterface* xrSystem = pipelineSystem ? pipelineSystem->GetXRSystem() : nullptr;
        if (!xrSystem)
        {
            return;
        }
        uint32_t viewCount = xrSystem->GetXRViewCount();
        if (viewCount > MaxXRViews)
        {
            // Each later view's swap chain would take the right eye's entry, the right eye's made for nothing.
            VQ_Assert(false, "Lumora only supports two XR views");
            viewCount = MaxXRViews;
        }
        for (uint32_t view = 0; view < viewCount; ++view)
        {
            // Size and format come from the XR system here, and m_window is left unset because
            // these images do not belong to the native window.
            RHI::SwapChainDescriptor xrDescriptor;
            xrDescriptor.m_dimensions.m_imageCount = SwapChainImageCount;
            xrDescriptor.m_dimensions.m_imageWidth = xrSystem->GetSwapChainWidth(view);
            xrDescriptor.m_dimensions.m_imageHeight = xrSystem->GetSwapChainHeight(view);
            xrDescriptor.m_dimensions.m_imageFormat = xrSystem->GetSwapChainFormat(view);
            xrDescriptor.m_verticalSyncInterval = 0;
            xrDescriptor.m_attachmentId = FormattedName("XRSwapChain_View_%i", static_cast<int>(view));
            xrDescriptor.m_isXrSwapChain = true;
            xrDescriptor.m_xrSwapChainIndex = view;
            xrDescriptor.m_scalingMode = m_swapChainScalingMode;

            RHI::Ptr<RHI::SwapChain> xrSwapChain = new RHI::SwapChain();
            xrSwapChain->Init(device.GetDeviceIndex(), xrDescriptor);
            const RHI::SwapChainDimensions& xrMade = xrSwapChain->GetDescriptor().m_dimensions;
            const std::size_t target = view == 0 ? 1 : 2;
            // Views come in rising order and entry 0 exists by now, so the target is at most one
            // past the end: view 0 adds entry 1 before view 1 asks for entry 2. On a second start
            // the entries are found and reused.
            if (target >= m_swapChainsData.size())
            {
                m_swapChainsData.insert(m_swapChainsData.begin() + target, SwapChainData{});
            }
            m_swapChainsData[target].m_swapChain = xrSwapChain;
            SetViewportAndScissor(m_swapChainsData[target], xrMade.m_imageWidth, xrMade.m_imageHeight);
        }
    }

    // Tries again to start a swap chain whose earlier Init failed. The descriptor is built anew,
    // so the window's present size and format count. The caller must have checked that m_swapChain
    // is set.
    bool WindowContext::StartDefaultSwapChain(SwapChainData& entry)
    {
        RHI::RHISystemInterface* rhiSystem = RHI::RHISystemInterface::Get();
        RHI::Device* device = rhiSystem && m_deviceIndex >= 0 ? rhiSystem->GetDevice(m_deviceIndex) : nullptr;
        if (!device)
        {
            return false;
        }
        const RHI::ResultCode started = entry.m_swapChain->Init(m_deviceIndex, DefaultSwapChainDescriptor(*device));
        const RHI::SwapChainDimensions& made = entry.m_swapChain->GetDescriptor().m_dimensions;
        // Set before the result is looked at, so viewport and scissor match the swap chain's
        // descriptor even when Init is refused again.
        SetViewportAndScissor(entry, made.m_imageWidth, made.m_imageHeight);
        return started == RHI::ResultCode::Success;
    }

    void WindowContext::CheckResizeSwapChain()
    {
        SwapChainData* entry = DefaultEntry();
        if (!entry || !entry->m_swapChain)
        {
            return;
        }
        RHI::SwapChain& swapChain = *entry->m_swapChain;
        const RHI::SwapChainDescriptor& descriptor = swapChain.GetDescriptor();
        const VqFramework::WindowSize size = ResolveSwapchainSize();
        if (!swapChain.IsInitialized())
        {
            // Refused by the back end at the start: there is nothing to resize, and resized it would be refused on
            // every notification, the window left without images for good. It is started at the window's size.
            if (StartDefaultSwapChain(*entry))
            {
                AnnounceResize(size);
            }
            return;
        }
        // With the size unchanged the call ends here: nothing is announced, and the format is not
        // chosen anew either.
        if (size.m_width == descriptor.m_dimensions.m_imageWidth && size.m_height == descriptor.m_dimensions.m_imageHeight)
        {
            return;
        }

        // Copied whole, so the image count is kept, and the format too when no device is found
        // below.
        RHI::SwapChainDimensions dimensions = descriptor.m_dimensions;
        dimensions.m_imageWidth = size.m_width;
        dimensions.m_imageHeight = size.m_height;
        // The format is chosen anew on the device that owns the swap chain: the window may now sit on another display.
        const RHI::MultiDevice::DeviceMask deviceMask = swapChain.GetDeviceMask();
        RHI::RHISystemInterface* rhiSystem = RHI::RHISystemInterface::Get();
        // The bit width minus one is the index of the highest set bit: mask 1 gives device 0, and
        // mask 4 has width 3 and gives device 2. A mask of 0 would give -1, so it is ruled out
        // first.
        RHI::Device* device = (rhiSystem && deviceMask != 0)
            ? rhiSystem->GetDevice(static_cast<int>(std::bit_width(static_cast<uint32_t>(deviceMask))) - 1)
            : nullptr;
        if (device)
        {
            dimensions.m_imageFormat = GetSwapChainFormat(*device);
        }

        // A refused resize leaves the images at their old size: the viewport and scissor follow what the swap chain
        // has, and nobody is told of a size it does not have. The next resize notification tries again.
        const RHI::ResultCode resized = swapChain.Resize(dimensions);
        const RHI::SwapChainDimensions& made = swapChain.GetDescriptor().m_dimensions;
        SetViewportAndScissor(*entry, made.m_imageWidth, made.m_imageHeight);
        if (resized != RHI::ResultCode::Success)
        {
            return;
        }
        AnnounceResize(size);
    }

    // A listener may resize the window from inside the event. The nested call then only sets
    // m_resizedMeanwhile and returns, and the outer loop announces the newer size once the event
    // is over. If 800x600 is told and a listener makes it 1024x768, the loop reads 1024x768 from
    // the swap chain, tells that, and stops when no further resize follows.
    void WindowContext::AnnounceResize(const VqFramework::WindowSize& size)
    {
        if (m_announcingResize)
        {
            m_resizedMeanwhile = true;
            return;
        }
        bool gone = false;
        // Points to a local, which can still be read after the destructor has run. It must be
        // reset before this method returns on a live object, or the destructor would later write
        // to a stack frame that is gone.
        m_goneWhileAnnouncing = &gone;
        m_announcingResize = true;
        // Listeners that answer every resize with another would keep this going for ever: past a bound it stops.
        constexpr int MaxResizesMeanwhile = 1024;
        VqFramework::WindowSize told = size;
        for (int announced = 0;; ++announced)
        {
            if (announced > MaxResizesMeanwhile)
            {
                VQ_Error("WindowContext", false, "The listeners of the window's resizes still resize it after %d announcements; it is announced no more",
                    MaxResizesMeanwhile);
                break;
            }
            // Cleared before each event, so that afterwards it speaks for this round alone.
            m_resizedMeanwhile = false;
            WindowContextNotificationBus::Event(m_windowHandle, &WindowContextNotifications::OnWindowContextResized, told.m_width, told.m_height);
            if (gone)
            {
                // The object no longer exists, so the two members must not even be reset.
                return;
            }
            // Looked up again because a listener may have closed the window and so dropped the
            // swap chain. Without a resize in the meantime the loop ends.
            const SwapChainData* now = m_resizedMeanwhile ? DefaultEntry() : nullptr;
            if (!now || !now->m_swapChain)
            {
                break;
            }
            const RHI::SwapChainDimensions& current = now->m_swapChain->GetDescriptor().m_dimensions;
            // Resized and then set back to the size already told: the listeners have nothing new
            // to learn.
            if (current.m_imageWidth == told.m_width && current.m_imageHeight == told.m_height)
            {
                break;
            }
            told = VqFramework::WindowSize{ current.m_imageWidth, current.m_imageHeight };
        }
        m_announcingResize = false;
        m_goneWhileAnnouncing = nullptr;
    }
} // namespace VQ::RPI
