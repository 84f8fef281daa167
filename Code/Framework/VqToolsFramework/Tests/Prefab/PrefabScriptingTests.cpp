/*
 * Checks how the prefab request and notification buses look to scripts, and what becomes of the
 * request handler when the interface it forwards to is absent. The first two tests work on the
 * reflected side, with a behavior context or a script-side handler whose received event names are
 * collected. The later ones broadcast on the request bus and read the result variable. A broadcast
 * that no handler answers leaves that variable as it was, so its starting value tells a real
 * answer from silence.
 */
#include "PrefabPublicHandlerTestWorld.h"

#include <VqToolsFramework/Prefab/PrefabPublicNotificationHandler.h>
#include <VqToolsFramework/Prefab/PrefabPublicRequestHandler.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace
{
    using namespace VqToolsFramework::Prefab;

    // Generic hook for a script-side handler: the user data must be the string vector given at
    // installation, and that vector has to outlive the broadcasts. The event arguments are
    // ignored, since only names and their order are compared.
    void Record(void* userData, const char* eventName, int, VQ::BehaviorArgument*, int, VQ::BehaviorArgument*)
    {
        static_cast<std::vector<std::string>*>(userData)->push_back(eventName);
    }

    TEST(PrefabScripting, BothBusesAreReflectedForAutomationOnly)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext serialize;
        // The serialize pass has no expectation of its own; the assert check at the end of the
        // test covers it.
        PrefabPublicRequestHandler::Reflect(&serialize);
        PrefabPublicNotificationHandler::Reflect(&serialize);

        VQ::BehaviorContext behavior;
        PrefabPublicRequestHandler::Reflect(&behavior);
        PrefabPublicNotificationHandler::Reflect(&behavior);
        const VQ::BehaviorEBus* requests = behavior.FindEBusByReflectedName("PrefabPublicRequestBus");
        ASSERT_NE(requests, nullptr);
        // Without a handler creator, scripts can call these events but cannot implement them. The
        // notification bus below is the reverse case: it has a creator, so scripts can listen.
        EXPECT_EQ(requests->m_createHandler, nullptr);
        for (const char* event : { "CreatePrefabInMemory", "InstantiatePrefab", "DeleteEntitiesAndAllDescendantsInInstance", "DetachPrefab",
                 "DetachPrefabAndRemoveContainerEntity", "DuplicateEntitiesInInstance", "GetOwningInstancePrefabPath" })
        {
            EXPECT_EQ(requests->m_events.count(event), 1u) << event;
        }
        const VQ::BehaviorEBus* notifications = behavior.FindEBusByReflectedName("PrefabPublicNotificationBus");
        ASSERT_NE(notifications, nullptr);
        EXPECT_NE(notifications->m_createHandler, nullptr);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(PrefabScripting, ScriptsHearPropagationAndRootLoadingOnly)
    {
        VqTest::RecordingTrace trace;
        // The handler comes from Create, so the matching Destroy is passed as deleter instead of
        // letting a plain delete run.
        std::unique_ptr<VQ::BehaviorEBusHandler, void (*)(VQ::BehaviorEBusHandler*)> handler(
            PrefabPublicNotificationHandler::Create(), &PrefabPublicNotificationHandler::Destroy);
        std::vector<std::string> received;
        // Hooks go on whatever events the handler lists, not on a fixed set, so an event newly
        // exposed to scripts would show up in the received names.
        for (const auto& event : handler->GetEvents())
        {
            handler->InstallGenericHook(event.m_name, &Record, &received);
        }
        EXPECT_TRUE(handler->Connect());
        EXPECT_TRUE(handler->IsConnected());
        // Five notifications go out, but the dirty-flag and template-removed ones are not among
        // the handler's events. Three names are therefore expected, in broadcast order.
        PrefabPublicNotificationBus::Broadcast(&PrefabPublicNotifications::OnPrefabInstancePropagationBegin);
        PrefabPublicNotificationBus::Broadcast(&PrefabPublicNotifications::OnPrefabTemplateDirtyFlagUpdated, TemplateId(1), true);
        PrefabPublicNotificationBus::Broadcast(&PrefabPublicNotifications::OnTemplateRemoved, TemplateId(1));
        PrefabPublicNotificationBus::Broadcast(&PrefabPublicNotifications::OnPrefabInstancePropagationEnd);
        PrefabPublicNotificationBus::Broadcast(&PrefabPublicNotifications::OnRootPrefabInstanceLoaded);
        EXPECT_EQ(received, (std::vector<std::string>{ "OnPrefabInstancePropagationBegin", "OnPrefabInstancePropagationEnd", "OnRootPrefabInstanceLoaded" }));

        // The handler was connected without an id, so asking by id still answers true but adds a
        // warning that points to IsConnected.
        EXPECT_TRUE(handler->IsConnectedId(nullptr));
        EXPECT_EQ(trace.Warnings(), std::vector<std::string>{ "BehaviorContext: Function IsConnectedId is called on an EBus handler that was "
                                                              "initially connected without Id. Please use IsConnected instead." });
        // Indices follow the handler's event list from zero, so the third event has index 2; a
        // name it does not list gives -1.
        EXPECT_EQ(handler->GetFunctionIndex("OnRootPrefabInstanceLoaded"), 2);
        EXPECT_EQ(handler->GetFunctionIndex("OnTemplateRemoved"), -1);
        handler->Disconnect();
        EXPECT_FALSE(handler->IsConnected());
    }

    class PrefabScriptingRequestsTest : public VqTest::PrefabPublicHandlerTestWorld
    {
    };

    TEST_F(PrefabScriptingRequestsTest, RequestsAreForwardedToThePublicInterface)
    {
        // The system component's request handler serves the bus.
        VQStd::string path;
        PrefabPublicRequestBus::BroadcastResult(path, &PrefabPublicRequests::GetOwningInstancePrefabPath, VQ::EntityId(21));
        EXPECT_EQ(path, "Prefabs/Car.prefab");

        m_handler->GetPrefabFocusHandler().FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(11));
        // Starts as a success, so the error text below can only have come from a handler that
        // answered.
        PrefabOperationResult deleted = PrefabOperationResult::Success();
        PrefabPublicRequestBus::BroadcastResult(deleted, &PrefabPublicRequests::DetachPrefab, VQ::EntityId());
        EXPECT_EQ(deleted.GetError(), "Cannot detach Prefab Instance with invalid container entity.");
        // Deactivation takes the request handler off the bus; activating again restores the state
        // in which the test began.
        m_system.Deactivate();
        EXPECT_FALSE(PrefabPublicRequestBus::HasHandlers());
        m_system.Activate();
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(PrefabScriptingRequestsTest, AConnectThatFindsTheInterfaceGoneLeavesNoHandlerBehind)
    {
        // The system component's own handler leaves the bus to the one under test, the interface staying published.
        PrefabPublicInterface* const publicInterface = VQ::Interface<PrefabPublicInterface>::Get();
        // The pointer is fetched before deactivation, because deactivating withdraws the interface
        // and it could not be looked up afterwards.
        ASSERT_NE(publicInterface, nullptr);
        m_system.Deactivate();
        VQ::Interface<PrefabPublicInterface>::Register(publicInterface);
        PrefabPublicRequestHandler requests;
        requests.Connect();
        ASSERT_TRUE(PrefabPublicRequestBus::HasHandlers());

        // Connected again once the interface has gone: no request may reach a handler that forwards to nothing.
        VQ::Interface<PrefabPublicInterface>::Unregister(publicInterface);
        // This second call comes while the handler is still on the bus. It has to assert and also
        // drop the existing connection, not merely decline to make a new one.
        requests.Connect();
        EXPECT_TRUE(m_trace.HasAssert("PrefabPublicRequestHandler - Could not retrieve instance of PrefabPublicInterface"));
        EXPECT_FALSE(PrefabPublicRequestBus::HasHandlers());
        VQStd::string path = "unanswered";
        PrefabPublicRequestBus::BroadcastResult(path, &PrefabPublicRequests::GetOwningInstancePrefabPath, VQ::EntityId(21));
        EXPECT_EQ(path, "unanswered");

        // The handler has already left the bus here, so this also exercises a disconnect with
        // nothing connected.
        requests.Disconnect();
        m_system.Activate();
    }

    TEST(PrefabScripting, ConnectingWithoutThePublicInterfaceIsAsserted)
    {
        VqTest::RecordingTrace trace;
        PrefabPublicRequestHandler requests;
        requests.Connect();
        EXPECT_TRUE(trace.HasAssert("PrefabPublicRequestHandler - Could not retrieve instance of PrefabPublicInterface"));
        // A script's request would reach a handler with nothing to forward it to.
        ASSERT_FALSE(PrefabPublicRequestBus::HasHandlers());
        // The same sentinel idea as above: the text survives when the broadcast reaches nobody.
        VQStd::string path = "unanswered";
        PrefabPublicRequestBus::BroadcastResult(path, &PrefabPublicRequests::GetOwningInstancePrefabPath, VQ::EntityId());
        EXPECT_EQ(path, "unanswered");
        requests.Disconnect();
    }
} // namespace
