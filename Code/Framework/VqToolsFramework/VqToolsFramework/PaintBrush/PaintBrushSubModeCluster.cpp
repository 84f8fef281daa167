/*
 * A button press only sets the global brush mode; it does not highlight anything itself. The
 * settings then announce the mode and the highlight follows from that, so a change made in the
 * settings window takes the same path. The button ids received on creation link buttons to modes:
 * the press handler goes from id to mode, the notification from mode to id. The cluster in the
 * viewport lives exactly as long as this object.
 */
#include <VqToolsFramework/PaintBrush/PaintBrushSubModeCluster.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/PaintBrush/GlobalPaintBrushSettings.h>
#include <VqToolsFramework/ViewportUi/ViewportUiRequestBus.h>

#include <QString>

namespace VqToolsFramework
{
    namespace
    {
        using ViewportUi::ViewportUiRequestBus;
        using ViewportUi::ViewportUiRequests;

        ViewportUi::ButtonId CreateModeButton(ViewportUi::ClusterId clusterId, const char* iconName, const char* toolTip)
        {
            // The icon name fills the %1, so "Paint" gives
            // ":/stylesheet/img/UI20/toolbar/Paint.svg". The temporary UTF-8 bytes last until the
            // end of this statement, by which time the string has copied them.
            const VQStd::string iconPath = QString(":/stylesheet/img/UI20/toolbar/%1.svg").arg(iconName).toUtf8().constData();
            ViewportUi::ButtonId buttonId;
            ViewportUiRequestBus::EventResult(buttonId, ViewportUi::DefaultViewportId, &ViewportUiRequests::CreateClusterButton, clusterId, iconPath);
            ViewportUiRequestBus::Event(
                ViewportUi::DefaultViewportId, &ViewportUiRequests::SetClusterButtonTooltip, clusterId, buttonId, VQStd::string(toolTip));
            return buttonId;
        }
    } // namespace

    PaintBrushSubModeCluster::PaintBrushSubModeCluster()
    {
        ViewportUiRequestBus::EventResult(
            m_clusterId, ViewportUi::DefaultViewportId, &ViewportUiRequests::CreateCluster, ViewportUi::Alignment::TopLeft);
        m_paintButtonId = CreateModeButton(m_clusterId, "Paint", "Switch to Paint Mode");
        m_eyedropperButtonId = CreateModeButton(m_clusterId, "Eyedropper", "Switch to Eyedropper Mode");
        m_smoothButtonId = CreateModeButton(m_clusterId, "Smooth", "Switch to Smooth Mode");

        // The lambda captures this, which is sound because the handler is a member and the class
        // cannot be copied.
        m_buttonSelectionHandler = VQ::EventHandler<ViewportUi::ButtonId>([this](ViewportUi::ButtonId buttonId) {
            // Paintbrush is the fallback, so the paint button needs no test of its own.
            PaintBrushMode mode = PaintBrushMode::Paintbrush;
            if (buttonId == m_eyedropperButtonId)
            {
                mode = PaintBrushMode::Eyedropper;
            }
            else if (buttonId == m_smoothButtonId)
            {
                mode = PaintBrushMode::Smooth;
            }
            // The pane is requested on each press, even when the pressed mode is already the
            // current one.
            OpenViewPane(PaintBrushSettingsPaneName);
            GlobalPaintBrushSettingsRequestBus::Broadcast(&GlobalPaintBrushSettingsRequests::SetBrushMode, mode);
        });
        ViewportUiRequestBus::Event(
            ViewportUi::DefaultViewportId, &ViewportUiRequests::RegisterClusterEventHandler, m_clusterId, m_buttonSelectionHandler);

        // Connecting does not report the present mode, so it is asked for and passed to the
        // notification method by hand. If the brush was left in Smooth, the smooth button lights
        // up straight away; if no owner answers, the preset Paintbrush stands.
        GlobalPaintBrushSettingsNotificationBus::Handler::BusConnect();
        PaintBrushMode mode = PaintBrushMode::Paintbrush;
        GlobalPaintBrushSettingsRequestBus::BroadcastResult(mode, &GlobalPaintBrushSettingsRequests::GetBrushMode);
        OnPaintBrushModeChanged(mode);
    }

    PaintBrushSubModeCluster::~PaintBrushSubModeCluster()
    {
        // Disconnected first, so that no mode change tries to highlight a button in a cluster
        // already removed.
        GlobalPaintBrushSettingsNotificationBus::Handler::BusDisconnect();
        ViewportUiRequestBus::Event(ViewportUi::DefaultViewportId, &ViewportUiRequests::RemoveCluster, m_clusterId);
    }

    void PaintBrushSubModeCluster::OnPaintBrushModeChanged(PaintBrushMode newBrushMode)
    {
        ViewportUi::ButtonId buttonId;
        switch (newBrushMode)
        {
        case PaintBrushMode::Paintbrush:
            buttonId = m_paintButtonId;
            break;
        case PaintBrushMode::Eyedropper:
            buttonId = m_eyedropperButtonId;
            break;
        case PaintBrushMode::Smooth:
            buttonId = m_smoothButtonId;
            break;
        default:
            VQ_Assert(false, "Unknown brush mode type.");
            break;
        }
        ViewportUiRequestBus::Event(ViewportUi::DefaultViewportId, &ViewportUiRequests::SetClusterActiveButton, m_clusterId, buttonId);
    }
} // namespace VqToolsFramework
