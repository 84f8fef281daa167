/*
 * Builds the managers for actions, hot keys, menus and tool bars, describes them to the reflection
 * contexts, and then lets other code fill them through a fixed series of hooks. Reflect offers
 * script handlers the same hooks that TriggerRegistrationNotifications broadcasts, so a hook added
 * to one list belongs in the other too. The broadcast is static and does not look at the managers,
 * so Init has to have built them before handlers can register anything.
 */
#include <VqToolsFramework/ActionManager/Action/ActionManagerSystemComponent.h>

#include <VqToolsFramework/ActionManager/Action/ActionManager.h>
#include <VqToolsFramework/ActionManager/ActionManagerRegistrationNotificationHandler.h>
#include <VqToolsFramework/ActionManager/HotKey/HotKeyManager.h>
#include <VqToolsFramework/ActionManager/HotKey/HotKeyWidgetRegistrationHelper.h>
#include <VqToolsFramework/ActionManager/Menu/MenuManager.h>
#include <VqToolsFramework/ActionManager/ToolBar/ToolBarManager.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <QCoreApplication>
#include <QWidget>

namespace VqToolsFramework
{
    // Defaulted here, where the includes make the manager types complete; the header only
    // forward-declares them, which is not enough for the unique_ptr members.
    ActionManagerSystemComponent::ActionManagerSystemComponent() = default;
    // Members go in reverse order: the default parent widget first, the action manager last.
    ActionManagerSystemComponent::~ActionManagerSystemComponent() = default;

    void ActionManagerSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        // Both managers receive the context before any cast, whatever its kind; the blocks below
        // run only when the context is of the kind they cast to.
        MenuManager::Reflect(context);
        ToolBarManager::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // No field is listed, so only the type and its version are described: the managers are
            // runtime state that Init builds anew.
            serialize->Class<ActionManagerSystemComponent, VQ::Component>()->Version(1);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            using Notifications = ActionManagerRegistrationNotifications;
            using Handler = Internal::ActionManagerRegistrationNotificationBusHandler;
            namespace Attributes = VQ::Script::Attributes;
            // Scripts know the hooks by these strings, so renaming one cuts off the scripts that
            // use it. The order of this list does not decide when hooks fire;
            // TriggerRegistrationNotifications does.
            behavior->EBus<ActionManagerRegistrationNotificationBus>("ActionManagerRegistrationNotificationBus")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, static_cast<const char*>("Action"))
                ->Attribute(Attributes::Module, static_cast<const char*>("action"))
                ->Handler<Handler>(&Handler::Create, &Handler::Destroy)
                ->Event("OnActionContextRegistrationHook", &Notifications::OnActionContextRegistrationHook)
                ->Event("OnActionContextModeRegistrationHook", &Notifications::OnActionContextModeRegistrationHook)
                ->Event("OnActionUpdaterRegistrationHook", &Notifications::OnActionUpdaterRegistrationHook)
                ->Event("OnMenuBarRegistrationHook", &Notifications::OnMenuBarRegistrationHook)
                ->Event("OnMenuRegistrationHook", &Notifications::OnMenuRegistrationHook)
                ->Event("OnToolBarAreaRegistrationHook", &Notifications::OnToolBarAreaRegistrationHook)
                ->Event("OnToolBarRegistrationHook", &Notifications::OnToolBarRegistrationHook)
                ->Event("OnActionRegistrationHook", &Notifications::OnActionRegistrationHook)
                ->Event("OnWidgetActionRegistrationHook", &Notifications::OnWidgetActionRegistrationHook)
                ->Event("OnActionContextModeBindingHook", &Notifications::OnActionContextModeBindingHook)
                ->Event("OnMenuBindingHook", &Notifications::OnMenuBindingHook)
                ->Event("OnToolBarBindingHook", &Notifications::OnToolBarBindingHook)
                ->Event("OnPostActionManagerRegistrationHook", &Notifications::OnPostActionManagerRegistrationHook);
        }
    }

    void ActionManagerSystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        // Components that depend on this service must name the same number, or their dependency is
        // not met.
        services.push_back(VQ::Crc32(0xC127F351u)); // "actionmanager"
    }

    // A call made before the Qt application exists leaves every member null, so a later call can
    // still do the work. For example, a first call without the application builds nothing, a
    // second with it builds everything, and a third returns at once.
    void ActionManagerSystemComponent::Init()
    {
        // A second Init keeps the managers of the first: replaced, they would take every context, action, menu and
        // tool bar registered so far with them, and whoever kept one of their interfaces would hold a freed object.
        if (QCoreApplication::instance() == nullptr || m_actionManager)
        {
            return;
        }
        // Comes first because the menu and tool bar managers are given its raw pointer. Qt deletes
        // the children of a widget with it, so whatever is still parented here goes when this
        // widget does.
        m_defaultParentWidget = std::make_unique<QWidget>();
        // Created ahead of the other managers, so its interfaces are already published while they
        // are constructed.
        m_actionManager = std::make_unique<ActionManager>();
        m_hotKeyManager = std::make_unique<HotKeyManager>();
        m_menuManager = std::make_unique<MenuManager>(m_defaultParentWidget.get());
        m_toolBarManager = std::make_unique<ToolBarManager>(m_defaultParentWidget.get());
        // Built after all the managers and destroyed before them.
        m_hotKeyWidgetRegistrationHelper = std::make_unique<HotKeyWidgetRegistrationHelper>();
    }

    // Nothing records that the hooks have fired, so a second call runs every handler's
    // registrations again.
    void ActionManagerSystemComponent::TriggerRegistrationNotifications()
    {
        using Bus = ActionManagerRegistrationNotificationBus;
        using Notifications = ActionManagerRegistrationNotifications;
        // The order carries the dependencies: contexts come before their modes and actions, and
        // all registration comes before binding. One handler can therefore put an action into a
        // menu in OnMenuBindingHook although another handler registered both, whichever of them
        // connected first.
        for (void (Notifications::*hook)() : {
                 &Notifications::OnActionContextRegistrationHook,
                 &Notifications::OnActionContextModeRegistrationHook,
                 &Notifications::OnActionUpdaterRegistrationHook,
                 &Notifications::OnMenuBarRegistrationHook,
                 &Notifications::OnMenuRegistrationHook,
                 &Notifications::OnToolBarAreaRegistrationHook,
                 &Notifications::OnToolBarRegistrationHook,
                 &Notifications::OnActionRegistrationHook,
                 &Notifications::OnWidgetActionRegistrationHook,
                 &Notifications::OnActionContextModeBindingHook,
                 &Notifications::OnMenuBindingHook,
                 &Notifications::OnToolBarBindingHook,
                 &Notifications::OnPostActionManagerRegistrationHook,
             })
        {
            Bus::Broadcast(hook);
        }
    }
} // namespace VqToolsFramework
