/*
 * Checks that script handlers hear component mode changes through the behavior binding of the
 * notification bus, and that reflection exposes that bus and the request bus by name. The first
 * test drives one handler by hand: a generic hook is installed, the handler is connected at a Uuid
 * context, and the strings gathered by RecordEvent are compared. The second looks both buses up in
 * a fresh behavior context and then reflects once more in removal mode.
 */
#include <VqToolsFramework/ComponentMode/ComponentModeDelegate.h>
#include <VqToolsFramework/ComponentMode/EditorComponentModeNotificationBusHandler.h>

#include <Common/RecordingTrace.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBus.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::ComponentModeFramework;
    using Internal::EditorComponentModeNotificationBusHandler;

    // Appends the event name to the vector behind userData and adds the value's text only for a
    // single Uuid argument. The type id is compared before the cast, since that is what makes
    // reading the address as a Uuid valid; other signatures are logged by name alone.
    void RecordEvent(void* userData, const char* eventName, int, VQ::BehaviorArgument*, int numArgs, VQ::BehaviorArgument* arguments)
    {
        std::string entry = eventName;
        if (numArgs == 1 && arguments[0].m_typeId == VQ::VqTypeInfo<VQ::Uuid>::Uuid())
        {
            entry += " " + static_cast<const VQ::Uuid*>(arguments[0].GetValueAddress())->ToString<std::string>();
        }
        static_cast<std::vector<std::string>*>(userData)->push_back(entry);
    }

    // The result points at value instead of holding a copy, so value must outlive the argument.
    template<class T>
    VQ::BehaviorArgument Argument(T& value)
    {
        VQ::BehaviorArgument argument;
        argument.Set(VQ::Internal::DescribeBehaviorParameter<T>());
        argument.m_value = &value;
        return argument;
    }

    TEST(EditorComponentModeNotificationBusHandler, AScriptHearsTheActiveTypeAtTheContextItConnectedTo)
    {
        VqTest::RecordingTrace trace;
        std::unique_ptr<VQ::BehaviorEBusHandler, void (*)(VQ::BehaviorEBusHandler*)> handler(
            EditorComponentModeNotificationBusHandler::Create(), &EditorComponentModeNotificationBusHandler::Destroy);
        std::vector<std::string> received;
        ASSERT_TRUE(handler->InstallGenericHook("ActiveComponentModeChanged", &RecordEvent, &received));
        // Index 0 is a known event and -1 an unknown name, so a script has to use the name without
        // the On prefix.
        EXPECT_EQ(handler->GetFunctionIndex("ActiveComponentModeChanged"), 0);
        EXPECT_EQ(handler->GetFunctionIndex("OnActiveComponentModeChanged"), -1);

        // A null id and an id of type int are both refused, and neither attempt leaves the handler
        // connected.
        EXPECT_FALSE(handler->Connect(nullptr));
        int number = 3;
        VQ::BehaviorArgument numeric = Argument(number);
        EXPECT_FALSE(handler->Connect(&numeric));
        EXPECT_FALSE(handler->IsConnected());

        VQ::Uuid context = VQ::Uuid::CreateString("{0C0C0C0C-0000-4000-8000-0000000000CC}");
        VQ::BehaviorArgument atContext = Argument(context);
        EXPECT_TRUE(handler->Connect(&atContext));
        const VQ::Uuid type = VQ::Uuid::CreateString("{A0000000-0000-4000-8000-0000000000AA}");
        // Sent to a random context first: only the next event, sent to the connected context, may
        // reach the hook, so one entry is expected.
        EditorComponentModeNotificationBus::Event(VQ::Uuid::CreateRandom(), &EditorComponentModeNotifications::ActiveComponentModeChanged, type);
        EditorComponentModeNotificationBus::Event(context, &EditorComponentModeNotifications::ActiveComponentModeChanged, type);
        EXPECT_EQ(received, std::vector<std::string>{ "ActiveComponentModeChanged " + type.ToString<std::string>() });
        EXPECT_TRUE(handler->IsConnectedId(&atContext));
        handler->Disconnect(&atContext);
        EXPECT_FALSE(handler->IsConnected());
    }

    TEST(EditorComponentModeNotificationBusHandler, TheDelegateReflectsBothComponentModeBusesToScripts)
    {
        VQ::BehaviorContext behavior;
        ComponentModeDelegate::Reflect(&behavior);
        const VQ::BehaviorEBus* requests = behavior.FindEBusByReflectedName("ComponentModeSystemRequestBus");
        const VQ::BehaviorEBus* notifications = behavior.FindEBusByReflectedName("EditorComponentModeNotificationBus");
        ASSERT_NE(requests, nullptr);
        ASSERT_NE(notifications, nullptr);
        EXPECT_TRUE(requests->m_events.contains("EnterComponentMode"));
        EXPECT_TRUE(requests->m_events.contains("EndComponentMode"));
        EXPECT_NE(notifications->m_createHandler, nullptr);
        // While removal is enabled, the same Reflect call takes its registrations out of the
        // context again.
        behavior.EnableRemoveReflection();
        ComponentModeDelegate::Reflect(&behavior);
        behavior.DisableRemoveReflection();
    }
} // namespace
