// The performance-collection bus as scripts see it: the reflected bus with its
// attributes and handler, and the handler forwarding the one event.

#include <Lumora/RPI.Public/GpuQuery/PerformaceCollectionNotification.h>

#include <Common/RecordingTrace.h>

#include <VqCore/RTTI/BehaviorAttributeReader.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBus.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    namespace Attributes = VQ::Script::Attributes;

    // Writes one entry per event into the vector that the test hands to InstallGenericHook as
    // userData, in the form "name index text". That vector has to stay alive for as long as the
    // hook can be called.
    void RecordEvent(void* userData, const char* eventName, int eventIndex, VQ::BehaviorArgument*, int numArgs, VQ::BehaviorArgument* arguments)
    {
        std::string entry = std::string(eventName) + " " + std::to_string(eventIndex);
        // The type id is compared before the cast because the argument is reached through an
        // untyped address. An event with another argument shape is still recorded, but without its
        // text, so the comparison in the test fails instead of a wrong type being read.
        if (numArgs == 1 && arguments[0].m_typeId == VQ::VqTypeInfo<VQStd::string>::Uuid())
        {
            entry += " " + std::string(static_cast<const VQStd::string*>(arguments[0].GetValueAddress())->c_str());
        }
        static_cast<std::vector<std::string>*>(userData)->push_back(entry);
    }

    // Walks the list and returns the first attribute whose id matches, or null when there is none.
    VQ::Attribute* Find(const VQ::BehaviorAttributeList& attributes, VQ::Crc32 name)
    {
        for (const auto& [id, attribute] : attributes)
        {
            if (id == name)
            {
                return attribute;
            }
        }
        return nullptr;
    }

    TEST(PerformaceCollectionNotification, AScriptHandlerHearsTheFinishedJobOnlyWhileConnected)
    {
        VqTest::RecordingTrace trace;
        // Create and Destroy are a pair: with Destroy as the deleter, the handler is also released
        // the right way when an assertion ends the test early.
        std::unique_ptr<VQ::BehaviorEBusHandler, void (*)(VQ::BehaviorEBusHandler*)> handler(
            PerformaceCollectionBehaviorHandler::Create(), &PerformaceCollectionBehaviorHandler::Destroy);
        EXPECT_EQ(handler->GetFunctionIndex("OnPerformanceCollectionJobFinished"), 0);
        // The look-up is case-sensitive, and -1 is the answer for a name that is no event.
        EXPECT_EQ(handler->GetFunctionIndex("onPerformanceCollectionJobFinished"), -1);
        EXPECT_EQ(handler->GetFunctionIndex(""), -1);
        std::vector<std::string> received;
        ASSERT_TRUE(handler->InstallGenericHook("OnPerformanceCollectionJobFinished", &RecordEvent, &received));

        // The hook is already installed here, so "early" is lost for want of a connection and not
        // for want of a hook.
        PerformaceCollectionNotificationBus::Broadcast(&PerformaceCollectionNotification::OnPerformanceCollectionJobFinished, VQStd::string("early"));
        EXPECT_TRUE(handler->Connect());
        EXPECT_TRUE(handler->IsConnected());
        PerformaceCollectionNotificationBus::Broadcast(&PerformaceCollectionNotification::OnPerformanceCollectionJobFinished, VQStd::string("capture.json"));
        handler->Disconnect();
        EXPECT_FALSE(handler->IsConnected());
        PerformaceCollectionNotificationBus::Broadcast(&PerformaceCollectionNotification::OnPerformanceCollectionJobFinished, VQStd::string("late"));

        // One entry for three broadcasts: 0 is the index found above, while "early" and "late"
        // fell outside the connection.
        EXPECT_EQ(received, std::vector<std::string>{ "OnPerformanceCollectionJobFinished 0 capture.json" });
    }

    TEST(PerformaceCollectionNotification, ReflectsTheBusToEveryScriptScopeUnderTheRpiModule)
    {
        VQ::BehaviorContext behavior;
        PerformaceCollectionNotification::Reflect(&behavior);
        const VQ::BehaviorEBus* bus = behavior.FindEBusByReflectedName("RPIPerformaceCollectionNotificationBus");
        ASSERT_NE(bus, nullptr);
        EXPECT_NE(bus->m_createHandler, nullptr);
        EXPECT_NE(bus->m_destroyHandler, nullptr);

        Attributes::ScopeFlags scope = Attributes::ScopeFlags::Launcher;
        const char* category = "";
        const char* module = "";
        EXPECT_TRUE(VQ::Internal::ReadBehaviorAttribute(Find(bus->m_attributes, Attributes::Scope), scope));
        EXPECT_TRUE(VQ::Internal::ReadBehaviorAttribute(Find(bus->m_attributes, Attributes::Category), category));
        EXPECT_TRUE(VQ::Internal::ReadBehaviorAttribute(Find(bus->m_attributes, Attributes::Module), module));
        EXPECT_EQ(static_cast<uint64_t>(scope), 3u);
        EXPECT_STREQ(category, "RPI");
        EXPECT_STREQ(module, "rpi");

        // In this mode the same Reflect call takes the bus out again, so the bus pointer from
        // above is not to be used after it.
        behavior.EnableRemoveReflection();
        PerformaceCollectionNotification::Reflect(&behavior);
        behavior.DisableRemoveReflection();
        EXPECT_EQ(behavior.FindEBusByReflectedName("RPIPerformaceCollectionNotificationBus"), nullptr);
    }
} // namespace
