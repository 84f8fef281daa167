/*
 * Checks that the system component creates the action and menu managers, publishes them for its
 * own lifetime and announces registration in a fixed order of hooks.
 * TriggerRegistrationNotifications sends the hooks over a bus; C++ features and script handlers
 * listen there and register through the published interfaces. Init has to run before the trigger,
 * because the C++ handlers here use the interface pointers without checking them. Later hooks rely
 * on earlier ones: contexts and menus must exist before actions are registered and bound.
 */
#include <VqToolsFramework/ActionManager/Action/ActionManagerSystemComponent.h>

#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>
#include <VqToolsFramework/ActionManager/ActionManagerRegistrationNotificationHandler.h>
#include <VqToolsFramework/ActionManager/MenuManagerInterface.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::ActionManagerSystemComponent;
    using Notifications = VqToolsFramework::ActionManagerRegistrationNotifications;

    // The position in this list is also the function index on the script handler:
    // OnMenuBindingHook is entry 10, counted from 0. A hook added or moved on the bus has to be
    // added or moved here as well.
    const std::vector<std::string> HookOrder = { "OnActionContextRegistrationHook", "OnActionContextModeRegistrationHook",
        "OnActionUpdaterRegistrationHook", "OnMenuBarRegistrationHook", "OnMenuRegistrationHook", "OnToolBarAreaRegistrationHook",
        "OnToolBarRegistrationHook", "OnActionRegistrationHook", "OnWidgetActionRegistrationHook", "OnActionContextModeBindingHook",
        "OnMenuBindingHook", "OnToolBarBindingHook", "OnPostActionManagerRegistrationHook" };

    //! A feature like the importer's editor component: registers its action and binds it to a menu.
    class ImporterFeature : public VqToolsFramework::ActionManagerRegistrationNotificationBus::Handler
    {
    public:
        ImporterFeature() { BusConnect(); }
        ~ImporterFeature() override { BusDisconnect(); }
        // Works only if the main-window context is registered by now, which is the host's job in
        // an earlier hook. The outcome is kept in a flag, since a hook cannot return it.
        void OnActionRegistrationHook() override
        {
            VqToolsFramework::ActionProperties properties;
            properties.m_name = "MuJoCo importer";
            m_registered = VQ::Interface<VqToolsFramework::ActionManagerInterface>::Get()
                               ->RegisterAction("zeno.context.editor.mainwindow", "zeno.action.tools.mujoco_importer", properties, []() {})
                               .IsSuccess();
        }
        // Needs both the menu, registered by the host, and the action registered above.
        void OnMenuBindingHook() override
        {
            m_bound = VQ::Interface<VqToolsFramework::MenuManagerInterface>::Get()
                          ->AddActionToMenu("zeno.menu.editor.tools", "zeno.action.tools.mujoco_importer", 100)
                          .IsSuccess();
        }
        // Both flags start false, so a hook that never ran counts as a failure too.
        bool m_registered = false;
        bool m_bound = false;
    };

    //! The editor host's part: the main-window context and the tools menu.
    class HostRegistrations : public VqToolsFramework::ActionManagerRegistrationNotificationBus::Handler
    {
    public:
        HostRegistrations() { BusConnect(); }
        ~HostRegistrations() override { BusDisconnect(); }
        void OnActionContextRegistrationHook() override
        {
            // The outcome is not looked at here: if this failed, the importer's registration would
            // fail and its flag would show it.
            VQ::Interface<VqToolsFramework::ActionManagerInterface>::Get()->RegisterActionContext("zeno.context.editor.mainwindow", { "Main" });
        }
        void OnMenuRegistrationHook() override
        {
            VqToolsFramework::MenuProperties properties;
            properties.m_name = "Tools";
            VQ::Interface<VqToolsFramework::MenuManagerInterface>::Get()->RegisterMenu("zeno.menu.editor.tools", properties);
        }
    };

    // Has the signature of a generic hook. The user data is the vector handed over at
    // installation, which must stay alive while the handler is connected; the event name is copied
    // into it.
    void Record(void* userData, const char* eventName, int, VQ::BehaviorArgument*, int, VQ::BehaviorArgument*)
    {
        static_cast<std::vector<std::string>*>(userData)->push_back(eventName);
    }

    class ActionManagerSystemComponentTest : public VqTest::EditorTest
    {
    };

    // Init, not the constructor, publishes the managers, and Deactivate leaves them in place: only
    // the destructor takes them away. The inner block exists to end the component's life before
    // the last two checks.
    TEST_F(ActionManagerSystemComponentTest, InitCreatesTheManagersForTheComponentsLifetime)
    {
        {
            ActionManagerSystemComponent component;
            // Also shows that the fixture itself brings no manager, so the one found after Init is
            // the component's.
            EXPECT_EQ(VQ::Interface<VqToolsFramework::ActionManagerInterface>::Get(), nullptr);
            component.Init();
            EXPECT_NE(VQ::Interface<VqToolsFramework::ActionManagerInterface>::Get(), nullptr);
            EXPECT_NE(VQ::Interface<VqToolsFramework::MenuManagerInterface>::Get(), nullptr);
            component.Activate();
            component.Deactivate();
            EXPECT_NE(VQ::Interface<VqToolsFramework::ActionManagerInterface>::Get(), nullptr);
        }
        EXPECT_EQ(VQ::Interface<VqToolsFramework::ActionManagerInterface>::Get(), nullptr);
        EXPECT_EQ(VQ::Interface<VqToolsFramework::MenuManagerInterface>::Get(), nullptr);
    }

    TEST_F(ActionManagerSystemComponentTest, ASecondInitLeavesAWorkingRegistry)
    {
        ActionManagerSystemComponent component;
        component.Init();
        // Both pointers are kept to compare identity after the second Init; managers made anew
        // would be empty as well as different.
        auto* first = VQ::Interface<VqToolsFramework::ActionManagerInterface>::Get();
        auto* menus = VQ::Interface<VqToolsFramework::MenuManagerInterface>::Get();
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(first->RegisterActionContext("ctx", {}).IsSuccess());
        VqToolsFramework::MenuProperties properties;
        properties.m_name = "Tools";
        ASSERT_TRUE(menus->RegisterMenu("zeno.menu.editor.tools", properties).IsSuccess());
        component.Init();
        auto* registry = VQ::Interface<VqToolsFramework::ActionManagerInterface>::Get();
        EXPECT_EQ(registry, first) << "the managers of the first Init stay, and so does what was registered with them";
        EXPECT_EQ(VQ::Interface<VqToolsFramework::MenuManagerInterface>::Get(), menus);
        ASSERT_NE(registry, nullptr);
        EXPECT_TRUE(registry->IsActionContextRegistered("ctx"));
        EXPECT_TRUE(menus->IsMenuRegistered("zeno.menu.editor.tools"));
        // The refusal as a duplicate is a second proof that the context outlived the second Init.
        EXPECT_FALSE(registry->RegisterActionContext("ctx", {}).IsSuccess()) << "registered once";
    }

    // Each hook reaches all handlers before the next one starts. So the host's context (slot 0)
    // and menu (slot 4) are there when the importer registers its action (slot 7) and binds it
    // (slot 10), whichever of the two connected first.
    TEST_F(ActionManagerSystemComponentTest, HooksRunInOrderSoALaterConnectedHostStillRegistersFirst)
    {
        ActionManagerSystemComponent component;
        component.Init();
        ImporterFeature importer; // connects before the host
        HostRegistrations host;
        ActionManagerSystemComponent::TriggerRegistrationNotifications();
        EXPECT_TRUE(importer.m_registered);
        EXPECT_TRUE(importer.m_bound);
        auto* registry = VQ::Interface<VqToolsFramework::ActionManagerInterface>::Get();
        EXPECT_EQ(registry->GetActionName("zeno.action.tools.mujoco_importer").GetValue(), "MuJoCo importer");
    }

    TEST_F(ActionManagerSystemComponentTest, ScriptsHearEveryHookOnceInSlotOrder)
    {
        VqTest::RecordingTrace trace;
        // The handler comes from Create and has to go back through Destroy, hence the custom
        // deleter in place of delete.
        std::unique_ptr<VQ::BehaviorEBusHandler, void (*)(VQ::BehaviorEBusHandler*)> handler(
            VqToolsFramework::Internal::ActionManagerRegistrationNotificationBusHandler::Create(),
            &VqToolsFramework::Internal::ActionManagerRegistrationNotificationBusHandler::Destroy);
        std::vector<std::string> received;
        // Recording is installed on every event the handler knows, so an event missing from
        // HookOrder would turn up in the list and fail the comparison.
        for (const auto& event : handler->GetEvents())
        {
            handler->InstallGenericHook(event.m_name, &Record, &received);
        }
        ASSERT_TRUE(handler->Connect());
        ActionManagerSystemComponent::TriggerRegistrationNotifications();
        EXPECT_EQ(received, HookOrder);
        EXPECT_EQ(handler->GetFunctionIndex("OnMenuBindingHook"), 10);
        // Names are matched with their exact case, and an unknown name gives -1.
        EXPECT_EQ(handler->GetFunctionIndex("onmenubindinghook"), -1);
        handler->Disconnect();
        ActionManagerSystemComponent::TriggerRegistrationNotifications();
        // After Disconnect the second trigger adds nothing, so the count stays at 13.
        EXPECT_EQ(received.size(), HookOrder.size());
    }

    // One Reflect function serves both kinds of context: given a serialize context it registers
    // the class, given a behavior context it registers the script bus.
    TEST_F(ActionManagerSystemComponentTest, ReflectsTheComponentAndTheScriptBus)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext serialize;
        ActionManagerSystemComponent::Reflect(&serialize);
        EXPECT_NE(serialize.FindClassData(ActionManagerSystemComponent::RTTI_Type()), nullptr);
        VQ::BehaviorContext behavior;
        ActionManagerSystemComponent::Reflect(&behavior);
        const VQ::BehaviorEBus* bus = behavior.FindEBusByReflectedName("ActionManagerRegistrationNotificationBus");
        ASSERT_NE(bus, nullptr);
        EXPECT_NE(bus->m_createHandler, nullptr);
        // Checks that every expected hook is reflected; it would not notice an additional one.
        for (const std::string& hook : HookOrder)
        {
            EXPECT_EQ(bus->m_events.count(hook.c_str()), 1u) << hook;
        }
        VQ::ComponentDescriptor::DependencyArrayType services;
        ActionManagerSystemComponent::GetProvidedServices(services);
        ASSERT_EQ(services.size(), 1u);
        EXPECT_EQ(services[0], VQ::Crc32("actionmanager"));
        EXPECT_TRUE(trace.Asserts().empty());
    }
} // namespace
