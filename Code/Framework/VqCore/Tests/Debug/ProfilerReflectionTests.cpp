/*
 * Reflects the profiler interface into a behavior context and then uses it the way a script would,
 * through reflected getters, methods and bus handlers looked up by name. The fixture does the
 * reflection and keeps a trace recorder, the context and the proxy class. Most tests read the
 * global property to get a proxy and call through it, with a TestProfiler alive or not at the
 * moment of the read, since that moment decides what the proxy reaches. The last test goes the
 * other way: a native broadcast must arrive in a handler made by the reflected bus.
 */
#include "Behavior/BehaviorCallTestUtils.h"
#include "Common/RecordingTrace.h"
#include "TestProfiler.h"

#include <VqCore/Debug/ProfilerReflection.h>
#include <VqCore/RTTI/BehaviorAttributeReader.h>
#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBus.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    namespace Attr = VQ::Script::Attributes;
    using VQ::Debug::ProfilerSystemScriptProxy;
    using VqBehaviorTest::CallForValue;
    using VqBehaviorTest::CallWithoutResult;

    class ProfilerReflectionTest : public ::testing::Test
    {
    protected:
        ProfilerReflectionTest()
        {
            // A null context has to be accepted quietly: m_trace is already recording here, and
            // the scope test expects neither asserts nor errors from the whole setup.
            VQ::Debug::Internal::ReflectProfilerToBehaviorContext(nullptr);
            VQ::Debug::Internal::ReflectProfilerToBehaviorContext(&m_behavior);
            m_proxyClass = m_behavior.FindClassByReflectedName("ProfilerSystemInterface");
        }

        //! What reading "g_ProfilerSystem" hands out.
        ProfilerSystemScriptProxy ReadGlobal()
        {
            // A missing property fails the expectation, but the helper still returns a default
            // proxy, so the calling test goes on without touching a null pointer.
            VQ::BehaviorProperty* global = m_behavior.FindPropertyByReflectedName("g_ProfilerSystem");
            EXPECT_NE(global, nullptr);
            return global ? CallForValue<ProfilerSystemScriptProxy>(global->m_getter) : ProfilerSystemScriptProxy();
        }

        // Gives null for an unknown name, and also when the class itself was not reflected, so
        // callers can report a missing method without crashing here.
        const VQ::BehaviorMethod* Method(const char* name) const
        {
            return m_proxyClass ? m_proxyClass->FindMethodByReflectedName(name) : nullptr;
        }

        //! Runs every forwarding method of the proxy once; the results in method order.
        std::vector<bool> CallEveryMethod(ProfilerSystemScriptProxy& proxy)
        {
            // The proxy travels as a pointer in the first argument, in the place of a member
            // function's object.
            ProfilerSystemScriptProxy* self = &proxy;
            VQStd::string path("captures/one.json");
            bool active = true;
            // Six calls give five results because SetActive returns nothing. It runs before
            // IsActive, so with a profiler behind the proxy IsActive must answer true.
            std::vector<bool> results;
            results.push_back(CallForValue<bool>(Method("IsValid"), self));
            EXPECT_TRUE(CallWithoutResult(Method("SetActive"), self, active));
            results.push_back(CallForValue<bool>(Method("IsActive"), self));
            results.push_back(CallForValue<bool>(Method("CaptureFrame"), self, path));
            results.push_back(CallForValue<bool>(Method("StartCapture"), self, path));
            results.push_back(CallForValue<bool>(Method("EndCapture"), self));
            return results;
        }

        // Declared first so that it is built before m_behavior and destroyed after it, and so
        // records during the reflection in the constructor as well.
        VqTest::RecordingTrace m_trace;
        VQ::BehaviorContext m_behavior;
        // Borrowed from m_behavior and not freed here; stays null if the class is not found.
        VQ::BehaviorClass* m_proxyClass = nullptr;
    };

    TEST_F(ProfilerReflectionTest, EveryElementIsInTheSecondScopeOnly)
    {
        ASSERT_NE(m_proxyClass, nullptr);
        VQ::BehaviorProperty* global = m_behavior.FindPropertyByReflectedName("g_ProfilerSystem");
        ASSERT_NE(global, nullptr);
        EXPECT_EQ(global->m_setter, nullptr) << "read only";
        VQ::BehaviorEBus* bus = m_behavior.FindEBusByReflectedName("ProfilerNotificationBus");
        ASSERT_NE(bus, nullptr);
        EXPECT_NE(bus->m_createHandler, nullptr);
        EXPECT_NE(bus->m_destroyHandler, nullptr);
        // The class, the property and the bus each carry their own attribute list, so a scope set
        // on one says nothing about the others.
        const VQ::BehaviorAttributeList* lists[] = { &m_proxyClass->m_attributes, &global->m_attributes, &bus->m_attributes };
        for (const VQ::BehaviorAttributeList* attributes : lists)
        {
            EXPECT_TRUE(VQ::Internal::IsInScope(*attributes, Attr::ScopeFlags::Automation));
            EXPECT_FALSE(VQ::Internal::IsInScope(*attributes, Attr::ScopeFlags::Launcher));
        }
        const char* module = nullptr;
        ASSERT_TRUE(VQ::Internal::ReadBehaviorAttribute(m_proxyClass->FindAttribute(Attr::Module), module));
        EXPECT_STREQ(module, "debug");
        const char* category = nullptr;
        ASSERT_TRUE(VQ::Internal::ReadBehaviorAttribute(m_proxyClass->FindAttribute(Attr::Category), category));
        EXPECT_STREQ(category, "Profiler");
        for (const char* name : { "IsValid", "GetCaptureLocation", "IsActive", "SetActive", "CaptureFrame", "StartCapture", "EndCapture" })
        {
            EXPECT_NE(Method(name), nullptr) << name;
        }
        // Together with the seven names above this pins the exact set: an eighth reflected method
        // fails here until it is added to the list.
        EXPECT_EQ(m_proxyClass->m_methods.size(), 7u);
        // The type name keeps the literal T instead of the interface's name, whereas the id below
        // belongs to this one instantiation.
        EXPECT_STREQ(VQ::VqTypeInfo<VQ::BehaviorInterfaceProxy<VQ::Debug::ProfilerRequests>>::Name(), "BehaviorInterfaceProxy<T>");
        EXPECT_EQ(VQ::VqTypeInfo<ProfilerSystemScriptProxy>::Uuid(), VQ::Uuid::CreateString("{D671FB70-8B09-4C3A-96CD-06A339F3138E}"));
        EXPECT_TRUE(m_trace.Asserts().empty() && m_trace.Errors().empty());
    }

    TEST_F(ProfilerReflectionTest, WithoutAProfilerTheGlobalWarnsAndEveryCallGivesFalse)
    {
        ProfilerSystemScriptProxy proxy = ReadGlobal();
        // Compared straight after the read and before any method call, which shows that reading
        // the global alone gives exactly one warning.
        EXPECT_EQ(m_trace.Warnings(),
            std::vector<std::string>{ "BehaviorInterfaceProxy: There is currently no global ProfilerRequests registered with an VQ Interface<T>" });
        EXPECT_EQ(CallEveryMethod(proxy), (std::vector<bool>{ false, false, false, false, false }));
        // Takes no proxy argument, so it has an answer even with no profiler; the native function
        // supplies the expected value.
        const VQStd::string location = CallForValue<VQStd::string>(Method("GetCaptureLocation"));
        EXPECT_EQ(location, VQStd::string(VQ::Debug::GetProfilerCaptureLocation().c_str()));
    }

    TEST_F(ProfilerReflectionTest, TheGlobalReachesTheRegisteredProfiler)
    {
        // Constructing it is all that registers it. It must exist before ReadGlobal, or the read
        // would warn and hand out a proxy that reaches nothing.
        VqTests::TestProfiler profiler;
        ProfilerSystemScriptProxy proxy = ReadGlobal();
        EXPECT_TRUE(m_trace.Warnings().empty());
        EXPECT_EQ(CallEveryMethod(proxy), (std::vector<bool>{ true, true, true, true, true }));
        EXPECT_TRUE(profiler.m_active);
        // Only the three capture calls leave an entry, in call order; the active state is checked
        // through m_active instead.
        EXPECT_EQ(profiler.m_requests, (std::vector<std::string>{ "frame captures/one.json", "start captures/one.json", "end" }));
    }

    // A script may keep the proxy longer than the profiler stays: once that is unregistered (and gone), the
    // proxy answers as one that holds nothing instead of calling into it.
    TEST_F(ProfilerReflectionTest, AProxyKeptPastItsProfilerReachesNothing)
    {
        // Held by pointer so that it can be destroyed while the proxy made from it lives on.
        auto profiler = std::make_unique<VqTests::TestProfiler>();
        ProfilerSystemScriptProxy proxy = ReadGlobal();
        profiler.reset();
        EXPECT_EQ(CallEveryMethod(proxy), (std::vector<bool>{ false, false, false, false, false }));

        // The proxy is bound when the global is read, not at each call. A later profiler is
        // therefore not picked up: the five answers stay false and it receives no request.
        VqTests::TestProfiler next;
        EXPECT_EQ(CallEveryMethod(proxy), (std::vector<bool>{ false, false, false, false, false }));
        EXPECT_TRUE(next.m_requests.empty());
    }

    // What the hook saw of the last event. It is written on the sending thread and read by the
    // test after joining that thread, so the fields need no lock; the count tells a missing
    // delivery from one that carried false.
    struct Delivery
    {
        bool m_result = false;
        std::string m_path;
        std::thread::id m_thread;
        int m_count = 0;
    };

    void RecordCapture(void* userData, const char*, int, VQ::BehaviorArgument*, int numArgs, VQ::BehaviorArgument* arguments)
    {
        auto* delivery = static_cast<Delivery*>(userData);
        // Returns from the hook before the arguments are indexed, which leaves m_count unchanged
        // and so fails the test as well.
        ASSERT_EQ(numArgs, 2);
        delivery->m_result = *static_cast<bool*>(arguments[0].GetValueAddress());
        // Copied into a std::string of its own, so the record does not depend on how long the
        // event's argument lives.
        delivery->m_path = static_cast<const VQStd::string*>(arguments[1].GetValueAddress())->c_str();
        delivery->m_thread = std::this_thread::get_id();
        ++delivery->m_count;
    }

    TEST_F(ProfilerReflectionTest, TheHandlerDeliversFinishedCapturesAtOnceWhileConnected)
    {
        VQ::BehaviorEBus* bus = m_behavior.FindEBusByReflectedName("ProfilerNotificationBus");
        ASSERT_NE(bus, nullptr);
        VQ::BehaviorEBusHandler* handler = CallForValue<VQ::BehaviorEBusHandler*>(bus->m_createHandler);
        ASSERT_NE(handler, nullptr);

        struct Case
        {
            const char* m_name;
            int m_index;
        };
        // Names match whole and with their case: the lower-case spelling, the prefix and null all
        // give -1, and only the exact name gives index 0.
        const Case cases[] = { { "OnCaptureFinished", 0 }, { "oncapturefinished", -1 }, { "OnCapture", -1 }, { nullptr, -1 } };
        for (const Case& c : cases)
        {
            EXPECT_EQ(handler->GetFunctionIndex(c.m_name), c.m_index) << (c.m_name ? c.m_name : "null");
        }

        Delivery delivery;
        // The hook goes in before Connect, so no event can arrive without it. The handler is given
        // the address of the local delivery, which must outlive the connection.
        ASSERT_TRUE(handler->InstallGenericHook("OnCaptureFinished", &RecordCapture, &delivery));
        handler->Connect();
        EXPECT_TRUE(handler->IsConnected());
        std::thread sender([] { VQ::Debug::ProfilerNotificationBus::Broadcast(&VQ::Debug::ProfilerNotifications::OnCaptureFinished, true, VQStd::string("a.json")); });
        // Taken before the join, because a joined std::thread object reports the id of no thread.
        const std::thread::id senderId = sender.get_id();
        sender.join();
        EXPECT_EQ(delivery.m_count, 1);
        EXPECT_TRUE(delivery.m_result);
        EXPECT_EQ(delivery.m_path, "a.json");
        EXPECT_EQ(delivery.m_thread, senderId) << "delivered on the sending thread";

        // Drops what was recorded so far, so the comparison below sees only the warning of
        // IsConnectedId.
        m_trace.Clear();
        EXPECT_TRUE(handler->IsConnectedId(nullptr));
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "BehaviorContext: Function IsConnectedId is called on an EBus handler that was "
                                                                "initially connected without Id. Please use IsConnected instead." });
        handler->Disconnect();
        EXPECT_FALSE(handler->IsConnected());
        // Sent after Disconnect with another result and path; the count staying at 1 shows that it
        // was not delivered.
        VQ::Debug::ProfilerNotificationBus::Broadcast(&VQ::Debug::ProfilerNotifications::OnCaptureFinished, false, VQStd::string("b.json"));
        EXPECT_EQ(delivery.m_count, 1);
        // The handler came from the bus's create method, so it goes back through the matching
        // destroy method, after it was disconnected.
        EXPECT_TRUE(CallWithoutResult(bus->m_destroyHandler, handler));
    }
} // namespace
