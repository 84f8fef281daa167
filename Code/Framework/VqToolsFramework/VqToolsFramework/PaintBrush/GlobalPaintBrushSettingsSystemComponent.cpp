#include <VqToolsFramework/PaintBrush/GlobalPaintBrushSettingsSystemComponent.h>

#include <VqToolsFramework/Manipulators/PaintBrushManipulator.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework
{
    void GlobalPaintBrushSettingsSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        GlobalPaintBrushSettings::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<GlobalPaintBrushSettingsSystemComponent, VQ::Component>()->Version(1)->Field(
                "Settings", &GlobalPaintBrushSettingsSystemComponent::m_settings);
        }
    }

    void GlobalPaintBrushSettingsSystemComponent::Activate()
    {
        // Loaded settings come straight from a file, past the setters' limits: run them through the setters once,
        // so that a size, hardness, flow or distance out of range is held to it as one set by hand would be.
        m_settings.SetSize(m_settings.GetSize());
        m_settings.SetHardnessPercent(m_settings.GetHardnessPercent());
        m_settings.SetFlowPercent(m_settings.GetFlowPercent());
        m_settings.SetDistancePercent(m_settings.GetDistancePercent());
        m_settings.SetSmoothingRadius(m_settings.GetSmoothingRadius());
        m_settings.SetSmoothingSpacing(m_settings.GetSmoothingSpacing());
        GlobalPaintBrushSettingsRequestBus::Handler::BusConnect();
        ActionManagerRegistrationNotificationBus::Handler::BusConnect();
        // A settings pane left open meanwhile takes these settings up.
        GlobalPaintBrushSettingsNotificationBus::Broadcast(&GlobalPaintBrushSettingsNotifications::OnVisiblePropertiesChanged);
    }

    void GlobalPaintBrushSettingsSystemComponent::Deactivate()
    {
        ActionManagerRegistrationNotificationBus::Handler::BusDisconnect();
        GlobalPaintBrushSettingsRequestBus::Handler::BusDisconnect();
        // An open settings pane edits these settings in place: it must let go of them before they may be freed.
        GlobalPaintBrushSettingsNotificationBus::Broadcast(&GlobalPaintBrushSettingsNotifications::OnVisiblePropertiesChanged);
    }

    void GlobalPaintBrushSettingsSystemComponent::OnActionRegistrationHook()
    {
        PaintBrushManipulator::RegisterActions();
    }

    void GlobalPaintBrushSettingsSystemComponent::OnMenuBindingHook()
    {
        PaintBrushManipulator::BindActionsToMenus();
    }
} // namespace VqToolsFramework
