#include <Lumora/RPI.Public/ViewportContext.h>

#include <Lumora/RPI.Public/ViewportContextManager.h>

#include <algorithm>

namespace VQ::RPI
{
    ViewportContext::ViewportContext(ViewportContextManager* manager, VqFramework::ViewportId id, const VQ::Name& name,
        RHI::Device& device, VqFramework::NativeWindowHandle nativeWindow, ScenePtr renderScene)
        : m_renderScene(std::move(renderScene))
        , m_windowContext(std::make_shared<WindowContext>())
        , m_viewGroup(std::make_shared<ViewGroup>())
        , m_manager(manager)
        , m_name(name)
        , m_id(id)
    {
        m_windowContext->Initialize(device, nativeWindow);
        VqFramework::WindowRequestBus::EventResult(m_viewportSize, nativeWindow, &VqFramework::WindowRequests::GetRenderResolution);
        VqFramework::WindowRequestBus::EventResult(m_viewportDpiScalingFactor, nativeWindow, &VqFramework::WindowRequests::GetDpiScaleFactor);
        VqFramework::WindowNotificationBus::Handler::BusConnect(nativeWindow);
        m_viewportSize.m_width = std::max(m_viewportSize.m_width, 1u);
        m_viewportSize.m_height = std::max(m_viewportSize.m_height, 1u);
        m_viewGroup->Init(ViewGroup::Descriptor());
    }

    ViewportContext::~ViewportContext()
    {
        VqFramework::WindowNotificationBus::Handler::BusDisconnect();
        if (m_manager)
        {
            m_manager->UnregisterViewportContext(m_id);
        }
        m_windowContext->Shutdown();
    }

    void ViewportContext::OnResolutionChanged(uint32_t width, uint32_t height)
    {
        if (width == m_viewportSize.m_width && height == m_viewportSize.m_height)
        {
            return;
        }
        m_viewportSize.m_width = std::max(width, 1u);
        m_viewportSize.m_height = std::max(height, 1u);
        m_sizeChangedEvent.Signal(m_viewportSize);
    }

    void ViewportContext::OnDpiScaleFactorChanged(float dpiScaleFactor)
    {
        m_viewportDpiScalingFactor = dpiScaleFactor;
        m_dpiScalingFactorChangedEvent.Signal(dpiScaleFactor);
    }
} // namespace VQ::RPI
