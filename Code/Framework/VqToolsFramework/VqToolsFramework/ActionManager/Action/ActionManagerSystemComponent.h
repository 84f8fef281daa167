#pragma once
// Brings the action framework into an editor process: on Init, and only when
// the Qt application exists, it creates the action manager with the hot-key,
// menu and toolbar managers; they live until the component is destroyed.
// TriggerRegistrationNotifications, called by the editor host, fires the 13
// registration hooks in order, each reaching every handler before the next.

#include <VqCore/Component/Component.h>

#include <memory>

class QWidget;

namespace VqToolsFramework
{
    class ActionManager;
    class HotKeyManager;
    class HotKeyWidgetRegistrationHelper;
    class MenuManager;
    class ToolBarManager;

    class ActionManagerSystemComponent final : public VQ::Component
    {
    public:
        VQ_COMPONENT(ActionManagerSystemComponent, "{47925132-7373-42EE-9131-F405EE4B0F1A}", VQ::Component);

        ActionManagerSystemComponent();
        ~ActionManagerSystemComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services);

        static void TriggerRegistrationNotifications();

        void Init() override;
        void Activate() override {}
        void Deactivate() override {}

    private:
        std::unique_ptr<ActionManager> m_actionManager;
        std::unique_ptr<HotKeyManager> m_hotKeyManager;
        std::unique_ptr<MenuManager> m_menuManager;
        std::unique_ptr<ToolBarManager> m_toolBarManager;
        std::unique_ptr<HotKeyWidgetRegistrationHelper> m_hotKeyWidgetRegistrationHelper;
        std::unique_ptr<QWidget> m_defaultParentWidget;
    };
} // namespace VqToolsFramework
