#pragma once
// The buses around one operating-system window. Requests and notifications are
// addressed by the window's native handle; the window system (one handler)
// names the default window. Geometry, style and resize options are the
// platform part's business and pass through untouched.

#include <VqCore/EBus/EBus.h>
#include <VqCore/base.h>
#include <VqCore/std/string/string.h>

namespace VqFramework
{
    //! Opaque: identifies a window and addresses its buses.
    using NativeWindowHandle = void*;

    struct WindowSize
    {
        VQ::u32 m_width = 0;
        VQ::u32 m_height = 0;

        bool operator==(const WindowSize& other) const { return m_width == other.m_width && m_height == other.m_height; }
        bool operator!=(const WindowSize& other) const { return !(*this == other); }
    };

    struct WindowGeometry
    {
        VQ::u32 m_posX = 0;
        VQ::u32 m_posY = 0;
        VQ::u32 m_width = 0;
        VQ::u32 m_height = 0;
    };

    struct WindowStyleMasks
    {
        VQ::u32 m_platformAgnosticStyleMask = 0;
        VQ::u32 m_platformSpecificStyleMask = 0;
    };

    struct WindowPosOptions
    {
        bool m_ignoreScreenSizeLimit = false;
    };

    class WindowRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = NativeWindowHandle;

        virtual ~WindowRequests() = default;

        virtual void SetWindowTitle(const VQStd::string& title) = 0;
        virtual WindowSize GetClientAreaSize() const = 0;
        virtual WindowSize GetMaximumClientAreaSize() const = 0;
        virtual void ResizeClientArea(WindowSize clientAreaSize, const WindowPosOptions& options) = 0;
        virtual bool SupportsClientAreaResize() const = 0;
        virtual WindowSize GetRenderResolution() const = 0;
        virtual void SetRenderResolution(WindowSize resolution) = 0;
        virtual bool GetFullScreenState() const = 0;
        virtual void SetFullScreenState(bool fullScreenState) = 0;
        virtual bool CanToggleFullScreenState() const = 0;
        virtual void ToggleFullScreenState() = 0;
        virtual float GetDpiScaleFactor() const = 0;
        virtual VQ::u32 GetSyncInterval() const = 0;
        virtual bool SetSyncInterval(VQ::u32 newSyncInterval) = 0;
        virtual VQ::u32 GetDisplayRefreshRate() const = 0;
    };
    using WindowRequestBus = VQ::EBus<WindowRequests>;

    class WindowNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Multiple;
        using BusIdType = NativeWindowHandle;

        virtual ~WindowNotifications() = default;

        virtual void OnWindowResized([[maybe_unused]] VQ::u32 width, [[maybe_unused]] VQ::u32 height) {}
        virtual void OnResolutionChanged([[maybe_unused]] VQ::u32 width, [[maybe_unused]] VQ::u32 height) {}
        virtual void OnWindowMinimized() {}
        virtual void OnWindowRestored() {}
        virtual void OnDpiScaleFactorChanged([[maybe_unused]] float dpiScaleFactor) {}
        //! The display refresh rate changed; no code of the framework sends it.
        virtual void OnRefreshRateChanged([[maybe_unused]] VQ::u32 refreshRate) {}
        virtual void OnWindowClosed() {}
        virtual void OnVsyncIntervalChanged([[maybe_unused]] VQ::u32 interval) {}
        //! Full screen was entered or left; no code of the framework sends it.
        virtual void OnFullScreenModeChanged([[maybe_unused]] bool fullScreen) {}
    };
    using WindowNotificationBus = VQ::EBus<WindowNotifications>;

    //! Exclusive full screen of one window, answered by whatever presents into it.
    class ExclusiveFullScreenRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = NativeWindowHandle;

        virtual ~ExclusiveFullScreenRequests() = default;

        virtual bool IsExclusiveFullScreenPreferred() const = 0;
        virtual bool GetExclusiveFullScreenState() const = 0;
        //! Whether the change took.
        virtual bool SetExclusiveFullScreenState(bool fullScreenState) = 0;
    };
    using ExclusiveFullScreenRequestBus = VQ::EBus<ExclusiveFullScreenRequests>;

    class WindowSystemRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::Single;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        virtual ~WindowSystemRequests() = default;

        //! Null when there is no default window.
        virtual NativeWindowHandle GetDefaultWindowHandle() = 0;
    };
    using WindowSystemRequestBus = VQ::EBus<WindowSystemRequests>;
} // namespace VqFramework
