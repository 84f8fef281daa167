#pragma once
// The viewport's three buttons that switch the paint brush between painting,
// picking colours and smoothing. A press sets the global brush mode and opens
// the settings pane; whichever way the mode changes, the button of the new
// mode is highlighted. Its owner creates it while its paint mode is active.

#include <VqToolsFramework/PaintBrush/GlobalPaintBrushSettings.h>
#include <VqToolsFramework/ViewportUi/ViewportUiIds.h>

#include <VqCore/EBus/Event.h>

namespace VqToolsFramework
{
    class PaintBrushSubModeCluster : private GlobalPaintBrushSettingsNotificationBus::Handler
    {
    public:
        PaintBrushSubModeCluster();
        ~PaintBrushSubModeCluster() override;
        PaintBrushSubModeCluster(const PaintBrushSubModeCluster&) = delete;
        PaintBrushSubModeCluster& operator=(const PaintBrushSubModeCluster&) = delete;

        ViewportUi::ClusterId GetClusterId() const { return m_clusterId; }

    private:
        // GlobalPaintBrushSettingsNotifications
        void OnPaintBrushModeChanged(PaintBrushMode newBrushMode) override;

        VQ::EventHandler<ViewportUi::ButtonId> m_buttonSelectionHandler;
        ViewportUi::ClusterId m_clusterId;
        ViewportUi::ButtonId m_paintButtonId;
        ViewportUi::ButtonId m_eyedropperButtonId;
        ViewportUi::ButtonId m_smoothButtonId;
    };
} // namespace VqToolsFramework
