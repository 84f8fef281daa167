/*
 * Forwards window requests to a platform implementation made by a registered factory, and holds
 * the vsync console variable, the full screen commands and the implementation's default behaviour.
 * A window without an implementation still answers, with fallbacks such as an empty size or false.
 * Activating connects the window to the request bus under its native handle before listeners are
 * told; deactivating disconnects it after the closing news. Listeners may close, reopen, resize or
 * destroy the window from inside a notification, so the implementation checks before each handler
 * that the news still holds.
 */
#include <VqFramework/Windowing/NativeWindow.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Console/ConsoleFunctor.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

namespace VqFramework
{
    namespace
    {
        // Swap chains take at most four blanks between presents; the variable keeps
        // what was set so that reading it back gives the caller's value.
        constexpr VQ::u32 MaxVsyncInterval = 4;

        //! Counts the changes told: a listener that sets the interval again from inside has everyone told the newer
        //! value, and the older one, still being told, must reach nobody after that.
        std::atomic<VQ::u64> s_vsyncChanges{ 0 };

        // Tells listeners the clamped interval: setting 7 tells them 4, while vsync_interval
        // itself still reads 7.
        void OnVsyncIntervalChanged(const VQ::u32& interval)
        {
            // Numbered before the broadcast. If a listener of change 1 sets the interval again,
            // the nested call becomes change 2 and tells everyone; back in the outer broadcast the
            // remaining handlers find 2 instead of 1 and are skipped.
            const VQ::u64 change = ++s_vsyncChanges;
            const VQ::u32 told = std::min(interval, MaxVsyncInterval);
            WindowNotificationBus::Broadcast(
                [change, told](WindowNotifications* handler)
                {
                    if (s_vsyncChanges.load() == change)
                    {
                        handler->OnVsyncIntervalChanged(told);
                    }
                });
        }

        // The handle stays null when nobody answers the bus, so callers test it before addressing
        // a window.
        NativeWindowHandle DefaultWindowHandle()
        {
            NativeWindowHandle handle = nullptr;
            WindowSystemRequestBus::BroadcastResult(handle, &WindowSystemRequests::GetDefaultWindowHandle);
            return handle;
        }

        // Asks the default window a yes or no question, given as a WindowRequests member function.
        // The result starts as false, so a missing default window, or one not connected to the
        // request bus, reads as no.
        template<class Fn>
        bool QueryDefaultWindow(Fn fn)
        {
            bool result = false;
            if (NativeWindowHandle handle = DefaultWindowHandle())
            {
                WindowRequestBus::EventResult(result, handle, fn);
            }
            return result;
        }

        constexpr auto FullScreenCommandFlags = static_cast<VQ::ConsoleFunctorFlags>(0x101);

        // Adapters to the signature of console commands; command arguments are ignored.
        void FullScreenEnter(const VQ::ConsoleCommandContainer&) { NativeWindow::SetFullScreenStateOfDefaultWindow(true); }
        void FullScreenExit(const VQ::ConsoleCommandContainer&) { NativeWindow::SetFullScreenStateOfDefaultWindow(false); }
        void FullScreenToggle(const VQ::ConsoleCommandContainer&) { NativeWindow::ToggleFullScreenStateOfDefaultWindow(); }
    } // namespace

    VQ_CVAR(VQ::u32, vsync_interval, 1, OnVsyncIntervalChanged, VQ::ConsoleFunctorFlags::Null, "Set swapchain vsync interval");
    VQ_CONSOLEFREEFUNC(FullScreenEnter, FullScreenCommandFlags, "Request the default window to enter full screen mode.");
    VQ_CONSOLEFREEFUNC(FullScreenExit, FullScreenCommandFlags, "Request the default window to exit full screen mode.");
    VQ_CONSOLEFREEFUNC(FullScreenToggle, FullScreenCommandFlags, "Request the default window to toggle full screen mode.");

    NativeWindow::NativeWindow(const VQStd::string& title, const WindowGeometry& geometry, const WindowStyleMasks& styleMasks)
    {
        // A missing factory and a factory that gives nothing both leave m_pimpl null, which the
        // other methods test for. The window is initialized here but not opened: that takes a call
        // to Activate.
        if (auto* factory = VQ::Interface<ImplementationFactory>::Get())
        {
            m_pimpl = factory->Create();
        }
        if (m_pimpl)
        {
            m_pimpl->InitWindow(title, geometry, styleMasks);
        }
    }

    NativeWindow::~NativeWindow()
    {
        // Marked before anything else, so that a Deactivate still on the stack, whose listener is
        // destroying this window, learns of it and touches no member afterwards.
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileNotifying);
        // Reopened from inside its closing news, a window being destroyed would leave its listeners told it is
        // open, and keep answering requests, until it is gone.
        m_closingForGood = true;
        if (m_pimpl)
        {
            // Runs while the implementation still exists, because the closing news and the bus
            // disconnection both need its handle.
            Deactivate();
            m_pimpl.reset();
        }
    }

    void NativeWindow::Activate()
    {
        if (!m_pimpl || m_closingForGood)
        {
            return;
        }
        NativeWindowHandle handle = m_pimpl->GetWindowHandle();
        // Connected before the implementation activates, since that tells listeners, who may send
        // requests to this handle at once. The test keeps a repeated Activate from connecting
        // twice.
        if (!BusIsConnectedId(handle))
        {
            BusConnect(handle);
        }
        m_pimpl->Activate();
    }

    void NativeWindow::Deactivate()
    {
        if (!m_pimpl)
        {
            return;
        }
        // Read up front, so the disconnection below uses the handle from before the closing, and
        // needs nothing from the implementation by then.
        NativeWindowHandle handle = m_pimpl->GetWindowHandle();
        VQ::DestroyedWhileCalling watch(m_destroyedWhileNotifying);
        m_pimpl->Deactivate();
        // The order of the two tests matters: once the window is destroyed m_pimpl must not be
        // read, and the short circuit prevents that.
        if (watch.Destroyed() || m_pimpl->IsActive())
        {
            // Destroyed, or reopened by a listener of its closing: an open window keeps answering requests.
            return;
        }
        if (BusIsConnectedId(handle))
        {
            BusDisconnect(handle);
        }
    }

    bool NativeWindow::IsActive() const { return m_pimpl && m_pimpl->IsActive(); }

    NativeWindowHandle NativeWindow::GetWindowHandle() const { return m_pimpl ? m_pimpl->GetWindowHandle() : nullptr; }

    void NativeWindow::SetWindowTitle(const VQStd::string& title)
    {
        if (m_pimpl)
        {
            m_pimpl->SetWindowTitle(title);
        }
    }

    WindowSize NativeWindow::GetClientAreaSize() const { return m_pimpl ? m_pimpl->GetClientAreaSize() : WindowSize{}; }

    WindowSize NativeWindow::GetMaximumClientAreaSize() const { return m_pimpl ? m_pimpl->GetMaximumClientAreaSize() : WindowSize{}; }

    void NativeWindow::ResizeClientArea(WindowSize clientAreaSize, const WindowPosOptions& options)
    {
        if (m_pimpl)
        {
            m_pimpl->ResizeClientArea(clientAreaSize, options);
        }
    }

    bool NativeWindow::SupportsClientAreaResize() const { return m_pimpl && m_pimpl->SupportsClientAreaResize(); }

    WindowSize NativeWindow::GetRenderResolution() const { return m_pimpl ? m_pimpl->GetRenderResolution() : WindowSize{}; }

    void NativeWindow::SetRenderResolution(WindowSize resolution)
    {
        if (m_pimpl)
        {
            m_pimpl->SetRenderResolution(resolution);
        }
    }

    bool NativeWindow::GetFullScreenState() const { return m_pimpl && m_pimpl->GetFullScreenState(); }

    void NativeWindow::SetFullScreenState(bool fullScreenState)
    {
        if (m_pimpl)
        {
            m_pimpl->SetFullScreenState(fullScreenState);
        }
    }

    bool NativeWindow::CanToggleFullScreenState() const { return m_pimpl && m_pimpl->CanToggleFullScreenState(); }

    void NativeWindow::ToggleFullScreenState()
    {
        if (m_pimpl)
        {
            // Reads the state and sets its opposite. With the implementation's defaults this
            // changes nothing, as they report full screen and ignore the set.
            m_pimpl->SetFullScreenState(!m_pimpl->GetFullScreenState());
        }
    }

    float NativeWindow::GetDpiScaleFactor() const { return m_pimpl ? m_pimpl->GetDpiScaleFactor() : 1.0f; }

    // Gives the value as it was set, which can be above the clamped one that listeners are told.
    VQ::u32 NativeWindow::GetSyncInterval() const { return vsync_interval; }

    // The interval is one console variable shared by all windows, so setting it through one window
    // changes it for the others too. Any value is accepted, because the clamp applies only when
    // listeners are told.
    bool NativeWindow::SetSyncInterval(VQ::u32 newSyncInterval)
    {
        vsync_interval = newSyncInterval;
        return true;
    }

    // Without an implementation the rate is 0, unlike the 60 that the implementation reports by
    // default.
    VQ::u32 NativeWindow::GetDisplayRefreshRate() const { return m_pimpl ? m_pimpl->GetDisplayRefreshRate() : 0; }

    void NativeWindow::SetFullScreenStateOfDefaultWindow(bool fullScreenState)
    {
        // The request travels by handle over the bus, so it reaches the default window only while
        // that window is connected, which Activate sees to.
        if (NativeWindowHandle handle = DefaultWindowHandle())
        {
            WindowRequestBus::Event(handle, &WindowRequests::SetFullScreenState, fullScreenState);
        }
    }

    void NativeWindow::ToggleFullScreenStateOfDefaultWindow()
    {
        if (NativeWindowHandle handle = DefaultWindowHandle())
        {
            WindowRequestBus::Event(handle, &WindowRequests::ToggleFullScreenState);
        }
    }

    bool NativeWindow::SupportsClientAreaResizeOfDefaultWindow() { return QueryDefaultWindow(&WindowRequests::SupportsClientAreaResize); }

    bool NativeWindow::GetFullScreenStateOfDefaultWindow() { return QueryDefaultWindow(&WindowRequests::GetFullScreenState); }

    bool NativeWindow::CanToggleFullScreenStateOfDefaultWindow() { return QueryDefaultWindow(&WindowRequests::CanToggleFullScreenState); }

    // Implementation -----------------------------------------------------------

    void NativeWindow::Implementation::InitWindow(const VQStd::string& title, const WindowGeometry& geometry, const WindowStyleMasks& styleMasks)
    {
        // Must come first: the render resolution starts as a copy of the client area size, which
        // has to be set by then. Nobody is told yet; Activate tells both values.
        InitWindowInternal(title, geometry, styleMasks);
        m_renderResolution = m_clientAreaSize;
    }

    NativeWindow::Implementation::~Implementation()
    {
        // Notification loops of this object that are still on the stack see the mark and skip
        // their remaining handlers.
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileNotifying);
    }

    void NativeWindow::Implementation::Activate()
    {
        if (m_activated)
        {
            return;
        }
        // Set before the first notification, because stillOpen tests it and because an Activate
        // from inside a listener then returns at once.
        m_activated = true;
        NativeWindowHandle handle = GetWindowHandle();
        VQ::DestroyedWhileCalling watch(m_destroyedWhileNotifying);
        // Handler by handler: once a listener closed the window (or destroyed it), the listeners still to come
        // are not told of the size of a window that is no longer open.
        const auto stillOpen = [this, &watch] { return !watch.Destroyed() && m_activated; };
        // Copied out of the object, so that all handlers told in this round hear the same size,
        // even if a listener changes it midway.
        const WindowSize size = m_clientAreaSize;
        WindowNotificationBus::Event(handle,
            [&stillOpen, size](WindowNotifications* handler)
            {
                if (stillOpen())
                {
                    handler->OnWindowResized(size.m_width, size.m_height);
                }
            });
        // A listener of the size may have destroyed this object, and the lines below read its
        // members.
        if (!stillOpen())
        {
            return;
        }
        // Read only after the size news, so a resolution set by one of those listeners is the one
        // told here. The number taken next lets a later change win: if a handler sets another
        // resolution, the counter moves past `told` and the rest of this round is skipped, those
        // handlers having been told the newer value.
        const WindowSize resolution = GetRenderResolution();
        const VQ::u64 told = ++m_resolutionsTold;
        WindowNotificationBus::Event(handle,
            [this, &stillOpen, resolution, told](WindowNotifications* handler)
            {
                if (stillOpen() && m_resolutionsTold == told)
                {
                    handler->OnResolutionChanged(resolution.m_width, resolution.m_height);
                }
            });
    }

    void NativeWindow::Implementation::Deactivate()
    {
        if (!m_activated)
        {
            return;
        }
        // Cleared before the news, so a Deactivate from inside a listener returns at once and does
        // not announce the closing a second time.
        m_activated = false;
        // A listener may reopen the window from inside its closing news: those still to come are not told of a
        // closing that no longer holds.
        VQ::DestroyedWhileCalling watch(m_destroyedWhileNotifying);
        WindowNotificationBus::Event(GetWindowHandle(),
            [this, &watch](WindowNotifications* handler)
            {
                if (!watch.Destroyed() && !m_activated)
                {
                    handler->OnWindowClosed();
                }
            });
    }

    void NativeWindow::Implementation::SetWindowTitle(const VQStd::string&) {}

    WindowSize NativeWindow::Implementation::GetClientAreaSize() const { return m_clientAreaSize; }

    WindowSize NativeWindow::Implementation::GetMaximumClientAreaSize() const
    {
        // Where the assert does not stop the program, the largest number in both directions serves
        // as no limit at all.
        VQ_Assert(false, "GetMaximumClientAreaSize() not supported.");
        constexpr VQ::u32 largest = std::numeric_limits<VQ::u32>::max();
        return { largest, largest };
    }

    void NativeWindow::Implementation::ResizeClientArea(WindowSize, const WindowPosOptions&) {}

    bool NativeWindow::Implementation::SupportsClientAreaResize() const { return false; }

    WindowSize NativeWindow::Implementation::GetRenderResolution() const { return m_renderResolution; }

    void NativeWindow::Implementation::SetRenderResolution(WindowSize resolution)
    {
        // Setting the current resolution again tells nobody and leaves the counter alone, so a
        // listener that sets the value it was just told starts no endless round.
        if (resolution == m_renderResolution)
        {
            return;
        }
        // Stored before the telling, so that listeners who ask for the resolution get the new one
        // and a nested change is compared with it.
        m_renderResolution = resolution;
        // The counter is shared with Activate, so the latest telling from either place silences an
        // older one. Unlike Activate, this one does not ask whether the window is open.
        const VQ::u64 told = ++m_resolutionsTold;
        VQ::DestroyedWhileCalling watch(m_destroyedWhileNotifying);
        WindowNotificationBus::Event(GetWindowHandle(),
            [this, &watch, resolution, told](WindowNotifications* handler)
            {
                if (!watch.Destroyed() && m_resolutionsTold == told)
                {
                    handler->OnResolutionChanged(resolution.m_width, resolution.m_height);
                }
            });
    }

    // Together the defaults describe a window fixed in full screen: the state is true, it cannot
    // be toggled, and requests to change it are ignored.
    bool NativeWindow::Implementation::GetFullScreenState() const { return true; }

    void NativeWindow::Implementation::SetFullScreenState(bool) {}

    bool NativeWindow::Implementation::CanToggleFullScreenState() const { return false; }

    float NativeWindow::Implementation::GetDpiScaleFactor() const { return 1.0f; }

    VQ::u32 NativeWindow::Implementation::GetDisplayRefreshRate() const { return 60; }
} // namespace VqFramework
