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
        GlobalPaintBrushSettingsRequestBus::Handler::BusConnect();
        ActionManagerRegistrationNotificationBus::Handler::BusConnect();
    }

    void GlobalPaintBrushSettingsSystemComponent::Deactivate()
    {
        ActionManagerRegistrationNotificationBus::Handler::BusDisconnect();
        GlobalPaintBrushSettingsRequestBus::Handler::BusDisconnect();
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
