#pragma once
// The base of controllers that serve exactly one viewport: it holds that
// viewport's id, the invalid id while none is registered. Registering a second
// viewport is reported and refused; only the viewport it holds lets it go.

#include <VqFramework/Viewport/ViewportControllerInterface.h>

namespace VqFramework
{
    class SingleViewportController : public ViewportControllerInterface
    {
    public:
        bool HandleInputChannelEvent(const ViewportControllerInputEvent&) override { return false; }
        void ResetInputChannels() override {}
        void UpdateViewport(const ViewportControllerUpdateEvent&) override {}
        void RegisterViewportContext(ViewportId viewport) override;
        void UnregisterViewportContext(ViewportId viewport) override;
        ViewportControllerPriority GetPriority() const override { return ViewportControllerPriority::Normal; }

        ViewportId GetViewportId() const { return m_viewportId; }

    private:
        ViewportId m_viewportId = InvalidViewportId;
    };
} // namespace VqFramework
