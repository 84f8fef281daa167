#pragma once
// The platform-neutral side of one operating-system window. It answers the
// window requests at its native handle and forwards them to the platform part
// that the registered ImplementationFactory makes. Without a factory (or when
// it makes nothing) the window has no platform part: it never connects, and
// every request answers its neutral default (zero sizes, no full screen, a DPI
// factor of 1). The swap interval is one process-wide console variable,
// "vsync_interval", shared by all windows whatever their platform part.

#include <VqFramework/Windowing/WindowBus.h>

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/string/string.h>

#include <memory>

namespace VqFramework
{
    class NativeWindow : public WindowRequestBus::Handler
    {
    public:
        //! The platform part. It keeps the sizes and its active flag, which
        //! guards the resize/closed events so that each is sent once.
        class Implementation
        {
        public:
            virtual ~Implementation();

            void InitWindow(const VQStd::string& title, const WindowGeometry& geometry, const WindowStyleMasks& styleMasks);

            virtual void InitWindowInternal(const VQStd::string& title, const WindowGeometry& geometry, const WindowStyleMasks& styleMasks) = 0;
            virtual void Activate();
            virtual void Deactivate();
            virtual NativeWindowHandle GetWindowHandle() const = 0;
            virtual void SetWindowTitle(const VQStd::string& title);
            virtual WindowSize GetClientAreaSize() const;
            virtual WindowSize GetMaximumClientAreaSize() const;
            virtual void ResizeClientArea(WindowSize clientAreaSize, const WindowPosOptions& options);
            virtual bool SupportsClientAreaResize() const;
            virtual WindowSize GetRenderResolution() const;
            virtual void SetRenderResolution(WindowSize resolution);
            virtual bool GetFullScreenState() const;
            virtual void SetFullScreenState(bool fullScreenState);
            virtual bool CanToggleFullScreenState() const;
            virtual float GetDpiScaleFactor() const;
            virtual VQ::u32 GetDisplayRefreshRate() const;

            bool IsActive() const { return m_activated; }

        protected:
            WindowSize m_clientAreaSize;
            bool m_activated = false;
            WindowSize m_renderResolution;

        private:
            //! The flag of the call now sending news: a listener may destroy the window meanwhile.
            bool* m_destroyedWhileNotifying = nullptr;
            //! Counts the resolutions told: a listener that sets another from inside has everyone told the newer
            //! one, and the older one, still being told, must reach nobody after that.
            VQ::u64 m_resolutionsTold = 0;
        };

        class ImplementationFactory
        {
        public:
            VQ_RTTI(ImplementationFactory, "{6C2B94E1-388E-4E17-A125-94E5BAE9655C}")
            virtual ~ImplementationFactory() = default;
            virtual std::unique_ptr<Implementation> Create() = 0;
        };

        NativeWindow(const VQStd::string& title, const WindowGeometry& geometry, const WindowStyleMasks& styleMasks = {});
        ~NativeWindow() override;

        NativeWindow(const NativeWindow&) = delete;
        NativeWindow& operator=(const NativeWindow&) = delete;

        void Activate();
        void Deactivate();
        bool IsActive() const;
        //! Null without a platform part.
        NativeWindowHandle GetWindowHandle() const;

        // WindowRequests
        void SetWindowTitle(const VQStd::string& title) override;
        WindowSize GetClientAreaSize() const override;
        WindowSize GetMaximumClientAreaSize() const override;
        void ResizeClientArea(WindowSize clientAreaSize, const WindowPosOptions& options) override;
        bool SupportsClientAreaResize() const override;
        WindowSize GetRenderResolution() const override;
        void SetRenderResolution(WindowSize resolution) override;
        bool GetFullScreenState() const override;
        void SetFullScreenState(bool fullScreenState) override;
        bool CanToggleFullScreenState() const override;
        void ToggleFullScreenState() override;
        float GetDpiScaleFactor() const override;
        VQ::u32 GetSyncInterval() const override;
        bool SetSyncInterval(VQ::u32 newSyncInterval) override;
        VQ::u32 GetDisplayRefreshRate() const override;

        // The default window is the one the window system names; with no window
        // system or no default window these send nothing and the queries answer false.
        static void SetFullScreenStateOfDefaultWindow(bool fullScreenState);
        static void ToggleFullScreenStateOfDefaultWindow();
        static bool SupportsClientAreaResizeOfDefaultWindow();
        static bool GetFullScreenStateOfDefaultWindow();
        static bool CanToggleFullScreenStateOfDefaultWindow();

    private:
        std::unique_ptr<Implementation> m_pimpl;
        //! The flag of the call now sending news: a listener may destroy the window meanwhile.
        bool* m_destroyedWhileNotifying = nullptr;
        //! Set once the window is being destroyed: a listener of its closing may not open it again.
        bool m_closingForGood = false;
    };
} // namespace VqFramework
