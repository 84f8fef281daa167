#pragma once
// A native window as the platform would answer for it, at one handle: its
// client area, render resolution, DPI scaling factor and sync interval are
// the test's to set.

#include <VqFramework/Windowing/WindowBus.h>

namespace RpiTest
{
    class TestWindow final : public VqFramework::WindowRequestBus::Handler
    {
    public:
        explicit TestWindow(VqFramework::NativeWindowHandle handle) { BusConnect(handle); }
        ~TestWindow() override { BusDisconnect(); }

        void SetWindowTitle(const VQStd::string&) override {}
        VqFramework::WindowSize GetClientAreaSize() const override { return m_clientArea; }
        VqFramework::WindowSize GetMaximumClientAreaSize() const override { return m_clientArea; }
        void ResizeClientArea(VqFramework::WindowSize, const VqFramework::WindowPosOptions&) override {}
        bool SupportsClientAreaResize() const override { return true; }
        VqFramework::WindowSize GetRenderResolution() const override { return m_resolution; }
        void SetRenderResolution(VqFramework::WindowSize resolution) override { m_resolution = resolution; }
        bool GetFullScreenState() const override { return false; }
        void SetFullScreenState(bool) override {}
        bool CanToggleFullScreenState() const override { return false; }
        void ToggleFullScreenState() override {}
        float GetDpiScaleFactor() const override { return m_dpiScaleFactor; }
        VQ::u32 GetSyncInterval() const override { return m_syncInterval; }
        bool SetSyncInterval(VQ::u32 interval) override
        {
            m_syncInterval = interval;
            return true;
        }
        VQ::u32 GetDisplayRefreshRate() const override { return 60; }

        //! Client area and render resolution at once.
        void SetSize(uint32_t width, uint32_t height) { m_clientArea = m_resolution = VqFramework::WindowSize{ width, height }; }

        VqFramework::WindowSize m_clientArea{ 640, 480 };
        VqFramework::WindowSize m_resolution{ 640, 480 };
        float m_dpiScaleFactor = 1.0f;
        VQ::u32 m_syncInterval = 2;
    };
} // namespace RpiTest
