// The script side of streaming install: the reflected buses and the two
// handlers that forward notifications to script functions.

#include <VqFramework/StreamingInstall/StreamingInstall.h>
#include <VqFramework/StreamingInstall/StreamingInstallBehaviorHandlers.h>

#include <Common/RecordingTrace.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/RTTI/BehaviorContext.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqFramework::StreamingInstall;
    using Implementation = StreamingInstallSystemComponent::Implementation;

    // The user data is the m_received list whose address ScriptHandler hands to
    // InstallGenericHook, so the cast holds only for hooks installed that way.
    std::vector<std::string>& Received(void* userData) { return *static_cast<std::vector<std::string>*>(userData); }

    // Turns one event into one line of text: the name first, then each argument in order, written
    // according to its type id. OnChunkProgressChanged with "level1" and 0.5 becomes
    // "OnChunkProgressChanged level1 50%". An argument of another type adds nothing.
    void RecordEvent(void* userData, const char* eventName, int, VQ::BehaviorArgument*, int numArgs, VQ::BehaviorArgument* arguments)
    {
        std::string entry = eventName;
        for (int i = 0; i < numArgs; ++i)
        {
            // The address carries no type, so each cast below has to sit behind the matching type
            // id check.
            const void* value = arguments[i].GetValueAddress();
            if (arguments[i].m_typeId == VQ::VqTypeInfo<VQStd::string>::Uuid())
            {
                entry += std::string(" ") + static_cast<const VQStd::string*>(value)->c_str();
            }
            else if (arguments[i].m_typeId == VQ::VqTypeInfo<bool>::Uuid())
            {
                entry += *static_cast<const bool*>(value) ? " true" : " false";
            }
            else if (arguments[i].m_typeId == VQ::VqTypeInfo<float>::Uuid())
            {
                // The cast cuts off the decimals. 0.5 and 0.25 are exact in binary and give 50 and
                // 25; a fraction that isn't exact may come out one lower.
                entry += " " + std::to_string(static_cast<int>(*static_cast<const float*>(value) * 100)) + "%";
            }
        }
        Received(userData).push_back(entry);
    }

    //! A handler made the way a script makes it, with every event hooked to the list.
    struct ScriptHandler
    {
        // Both functions come from the same handler class, and destroy becomes the deleter, so the
        // handler goes back the way it was made.
        ScriptHandler(VQ::BehaviorEBusHandler* (*create)(), void (*destroy)(VQ::BehaviorEBusHandler*))
            : m_handler(create(), destroy)
        {
            for (const VQ::BehaviorEBusHandler::BusForwarderEvent& event : m_handler->GetEvents())
            {
                // The hook keeps the address of m_received, so a ScriptHandler has to stay where
                // it was built; a moved one would still record into the old list.
                EXPECT_TRUE(m_handler->InstallGenericHook(event.m_name, &RecordEvent, &m_received)) << event.m_name;
            }
        }
        std::unique_ptr<VQ::BehaviorEBusHandler, void (*)(VQ::BehaviorEBusHandler*)> m_handler;
        std::vector<std::string> m_received;
    };

    // The argument points at the caller's variable instead of holding a copy, so the variable has
    // to outlive every use of the argument.
    template<class T>
    VQ::BehaviorArgument Argument(T& value)
    {
        VQ::BehaviorArgument argument;
        argument.Set(VQ::Internal::DescribeBehaviorParameter<T>());
        argument.m_value = &value;
        return argument;
    }

    TEST(StreamingInstallScript, TheThreeBusesAreReflectedWithTheirHandlersAndRequests)
    {
        VqTest::RecordingTrace trace;
        VQ::BehaviorContext behavior;
        // Called without a component: the reflection needs only the context.
        StreamingInstallSystemComponent::Reflect(&behavior);
        for (const char* name : { "StreamingInstallChunkNotificationBus", "StreamingInstallPackageNotificationBus" })
        {
            const VQ::BehaviorEBus* bus = behavior.FindEBusByReflectedName(name);
            ASSERT_NE(bus, nullptr) << name;
            EXPECT_NE(bus->m_createHandler, nullptr) << name;
            EXPECT_NE(bus->m_destroyHandler, nullptr) << name;
        }
        const VQ::BehaviorEBus* requests = behavior.FindEBusByReflectedName("StreamingInstallRequestBus");
        ASSERT_NE(requests, nullptr);
        EXPECT_EQ(requests->m_createHandler, nullptr) << "requests are sent by scripts, not handled";
        for (const char* event : { "BroadcastOverallProgress", "BroadcastChunkProgress", "ChangeChunkPriority", "IsChunkInstalled" })
        {
            EXPECT_EQ(requests->m_events.count(event), 1u) << event;
        }
        // With the four names found above, a count of four shows that this bus exposes nothing
        // else to scripts.
        EXPECT_EQ(requests->m_events.size(), 4u);
        EXPECT_TRUE(trace.Asserts().empty());
        EXPECT_TRUE(trace.Errors().empty());
    }

    TEST(StreamingInstallScript, AChunkHandlerHearsItsChunkOnlyOnceTheTickQueueRuns)
    {
        // An application destroyed by an earlier test switches the tick queue off; a running program has it on.
        VQ::TickBus::AllowFunctionQueuing(true);
        VqTest::RecordingTrace trace;
        ScriptHandler script(&StreamingInstallChunkNotificationBusBehaviorHandler::Create, &StreamingInstallChunkNotificationBusBehaviorHandler::Destroy);
        VQ::BehaviorEBusHandler& handler = *script.m_handler;
        VQStd::string level1 = "level1";
        VQStd::string level2 = "level2";
        VQ::BehaviorArgument atLevel1 = Argument(level1);
        VQ::BehaviorArgument atLevel2 = Argument(level2);
        handler.Connect(&atLevel1);
        ASSERT_TRUE(handler.IsConnected());

        // Reported first but for level2, so it must be absent from the list below; the handler is
        // connected to level1 only.
        Implementation::OnQueryChunkInstalled("level2", true);
        Implementation::OnQueryChunkInstalled("level1", false);
        Implementation::OnChunkProgressChanged("level1", 0.5f);
        Implementation::OnChunkDownloadComplete("level1");
        EXPECT_TRUE(script.m_received.empty()) << "reports wait for the tick";
        // Runs the queued reports on this thread, in the order they were made.
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_EQ(script.m_received,
            (std::vector<std::string>{ "OnQueryChunkInstalled level1 false", "OnChunkProgressChanged level1 50%", "OnChunkDownloadComplete level1" }));

        // Another chunk leaves it connected; a number is no chunk id.
        handler.Disconnect(&atLevel2);
        EXPECT_TRUE(handler.IsConnectedId(&atLevel1));
        EXPECT_FALSE(handler.IsConnectedId(&atLevel2));
        int number = 1;
        VQ::BehaviorArgument numeric = Argument(number);
        // The ids of this bus are strings, so the int is refused and no connection is made. This
        // Connect and the IsConnectedId after it leave one warning between them.
        handler.Connect(&numeric);
        EXPECT_FALSE(handler.IsConnectedId(&numeric));
        ASSERT_EQ(trace.Warnings().size(), 1u);
        EXPECT_EQ(trace.Warnings()[0], "BehaviorContext: Invalid Id argument. Please make sure the type of Id is correct.");
        handler.Disconnect(&atLevel1);
        EXPECT_FALSE(handler.IsConnected());

        // The index follows the handler's own event table, not the order of the reports above.
        // Names must match in full and in case: the shortened "OnChunkProgress" and the lower-case
        // "onqueryChunkInstalled" both give -1.
        const std::pair<const char*, int> lookups[] = {
            { "OnChunkDownloadComplete", 0 }, { "OnChunkProgressChanged", 1 }, { "OnQueryChunkInstalled", 2 }, { "OnChunkProgress", -1 }, { "onqueryChunkInstalled", -1 },
        };
        for (const auto& [name, index] : lookups)
        {
            EXPECT_EQ(handler.GetFunctionIndex(name), index) << name;
        }
    }

    TEST(StreamingInstallScript, EveryPackageHandlerHearsTheProgressAndHasNoId)
    {
        // An application destroyed by an earlier test switches the tick queue off; a running program has it on.
        VQ::TickBus::AllowFunctionQueuing(true);
        VqTest::RecordingTrace trace;
        using Package = StreamingInstallPackageNotificationBusBehaviorHandler;
        ScriptHandler first(&Package::Create, &Package::Destroy);
        ScriptHandler second(&Package::Create, &Package::Destroy);
        // Package progress has no chunk id to connect to, so a single report has to reach both
        // handlers.
        first.m_handler->Connect();
        second.m_handler->Connect();
        Implementation::OnPackageProgressChanged(0.25f);
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_EQ(first.m_received, std::vector<std::string>{ "OnPackageProgressChanged 25%" });
        EXPECT_EQ(second.m_received, std::vector<std::string>{ "OnPackageProgressChanged 25%" });

        VQStd::string chunk = "level1";
        VQ::BehaviorArgument id = Argument(chunk);
        // An id given to a handler connected without one isn't compared: the call answers true and
        // leaves a warning.
        EXPECT_TRUE(first.m_handler->IsConnectedId(&id)) << "answers whether it is connected at all";
        ASSERT_EQ(trace.Warnings().size(), 1u);
        EXPECT_EQ(trace.Warnings()[0],
            "BehaviorContext: Function IsConnectedId is called on an EBus handler that was initially connected without Id. Please use IsConnected instead.");
        first.m_handler->Disconnect();
        EXPECT_FALSE(first.m_handler->IsConnected());
        // Asked after Disconnect, because the lookup goes by name and needs no connection. The
        // chunk events belong to the other handler class, so their names give -1 here.
        EXPECT_EQ(first.m_handler->GetFunctionIndex("OnPackageProgressChanged"), 0);
        EXPECT_EQ(first.m_handler->GetFunctionIndex("OnChunkProgressChanged"), -1);
    }
} // namespace
