#pragma once
// The renderer's side of one on-screen viewport, as far as the viewport
// context manager needs it: the window context of its native window, its
// render scene, its view group, and the viewport's size and DPI scaling
// factor, whose changes it takes from the window's notifications and
// publishes as events.
//
// Made and registered by the viewport context manager, which holds it only
// weakly and moves view groups onto it; its destruction unregisters it there.
// The size is never below 1 × 1. Runs on the thread that owns the window; no
// lock.

#include <Lumora/RPI.Public/ViewGroup.h>
#include <Lumora/RPI.Public/ViewportContextBus.h>
#include <Lumora/RPI.Public/WindowContext.h>

#include <VqFramework/Viewport/ViewportId.h>
#include <VqFramework/Windowing/WindowBus.h>

#include <VqCore/EBus/Event.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Name/Name.h>

#include <memory>

namespace VQ::RPI
{
    class ViewportContextManager;

    class ViewportContext final : public VqFramework::WindowNotificationBus::Handler
    {
    public:
        VQ_CLASS_ALLOCATOR(ViewportContext, VQ::SystemAllocator);

        using SizeChangedEvent = VQ::Event<VqFramework::WindowSize>;
        using ScalarChangedEvent = VQ::Event<float>;

        //! Initialises a window context for the window and takes the window's render resolution and DPI scaling
        //! factor (1 × 1 and 1 when no window answers); the view group starts initialised and empty.
        ViewportContext(ViewportContextManager* manager, VqFramework::ViewportId id, const VQ::Name& name, RHI::Device& device,
            VqFramework::NativeWindowHandle nativeWindow, ScenePtr renderScene);
        //! Unregisters from the manager, then shuts the window context down.
        ~ViewportContext() override;
        ViewportContext(const ViewportContext&) = delete;
        ViewportContext& operator=(const ViewportContext&) = delete;

        VqFramework::ViewportId GetId() const { return m_id; }
        VQ::Name GetName() const { return m_name; }
        VqFramework::NativeWindowHandle GetWindowHandle() const { return m_windowContext->GetWindowHandle(); }
        WindowContextSharedPtr GetWindowContext() const { return m_windowContext; }
        ScenePtr GetRenderScene() const { return m_renderScene; }
        ViewGroupPtr GetViewGroup() const { return m_viewGroup; }
        //! The group's default view, or null.
        ViewPtr GetDefaultView() const { return m_viewGroup ? m_viewGroup->GetView(ViewType::Default) : nullptr; }
        VqFramework::WindowSize GetViewportSize() const { return m_viewportSize; }
        float GetDpiScalingFactor() const { return m_viewportDpiScalingFactor; }

        void SetViewGroup(ViewGroupPtr viewGroup) { m_viewGroup = std::move(viewGroup); }

        void ConnectSizeChangedHandler(SizeChangedEvent::Handler& handler) { handler.Connect(m_sizeChangedEvent); }
        void ConnectDpiScalingFactorChangedHandler(ScalarChangedEvent::Handler& handler) { handler.Connect(m_dpiScalingFactorChangedEvent); }

        // WindowNotifications
        //! Signals when either side differs from the stored size (compared before a 0 is raised to 1).
        void OnResolutionChanged(uint32_t width, uint32_t height) override;
        //! Stores and signals without comparing.
        void OnDpiScaleFactorChanged(float dpiScaleFactor) override;

    private:
        // The manager names the context when it registers or renames it.
        friend class ViewportContextManager;
        void SetName(const VQ::Name& name) { m_name = name; }

        ScenePtr m_renderScene;
        WindowContextSharedPtr m_windowContext;
        ViewGroupPtr m_viewGroup;
        VqFramework::WindowSize m_viewportSize{ 1, 1 };
        float m_viewportDpiScalingFactor = 1.0f;
        SizeChangedEvent m_sizeChangedEvent;
        ScalarChangedEvent m_dpiScalingFactorChangedEvent;
        ViewportContextManager* m_manager = nullptr;
        VQ::Name m_name;
        VqFramework::ViewportId m_id = VqFramework::InvalidViewportId;
    };
} // namespace VQ::RPI
