#include <VqCore/EBus/EBus.h>
#include <VqCore/EBus/EBusEnvironment.h>

#include "Common/RecordingTrace.h"
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    // Counts its own destruction, to see which contexts an environment frees.
    struct TrackedContext : VQ::Internal::ContextBase
    {
        explicit TrackedContext(int* destroyed)
            : VQ::Internal::ContextBase(nullptr)
            , m_destroyed(destroyed)
        {
        }
        ~TrackedContext() override { ++*m_destroyed; }
        int* m_destroyed;
    };

    TEST(EBusEnvironment, ContextTableFindsInsertsAndRefusesTakenSlots)
    {
        int destroyed = 0;
        VQ::EBusEnvironment* environment = VQ::EBusEnvironment::Create();
        auto* c = new TrackedContext(&destroyed);
        TrackedContext d(&destroyed);

        EXPECT_EQ(environment->FindContext(5), nullptr);
        EXPECT_EQ(environment->FindContext(-1), nullptr);
        EXPECT_TRUE(environment->InsertContext(5, c, true));
        EXPECT_EQ(environment->FindContext(5), c);
        EXPECT_EQ(environment->FindContext(4), nullptr); // grown slots are empty
        EXPECT_EQ(environment->FindContext(6), nullptr); // beyond the table
        EXPECT_FALSE(environment->InsertContext(5, &d, true));
        EXPECT_EQ(environment->FindContext(5), c);
        EXPECT_TRUE(environment->InsertContext(2, &d, false));

        VQ::EBusEnvironment::Destroy(environment);
        EXPECT_EQ(destroyed, 1); // the owned one only; `d` is still alive here
        VQ::EBusEnvironment::Destroy(nullptr);
    }

    TEST(EBusEnvironment, ActivationNestsPerThread)
    {
        auto getCurrent = VQ::Internal::GetEBusEnvironmentTLSAccessors()->m_getter;
        VQ::EBusEnvironment* e1 = VQ::EBusEnvironment::Create();
        VQ::EBusEnvironment* e2 = VQ::EBusEnvironment::Create();
        EXPECT_EQ(getCurrent(), nullptr);
        e1->ActivateOnCurrentThread();
        e2->ActivateOnCurrentThread();
        EXPECT_EQ(getCurrent(), e2);
        VQ::EBusEnvironment* seenByOtherThread = e1;
        std::thread([&] { seenByOtherThread = getCurrent(); }).join();
        EXPECT_EQ(seenByOtherThread, nullptr);
        e2->DeactivateOnCurrentThread();
        EXPECT_EQ(getCurrent(), e1);
        e1->DeactivateOnCurrentThread();
        EXPECT_EQ(getCurrent(), nullptr);
        VQ::EBusEnvironment::Destroy(e2);
        VQ::EBusEnvironment::Destroy(e1);
    }

    // Activate and Deactivate in every order on one thread: the environment is current once or
    // not at all, the one that was current before comes back, and an environment destroyed
    // while current leaves the thread with the one before it rather than with freed contexts.
    TEST(EBusEnvironment, ActivateAndDeactivateInEveryOrderLeaveTheThreadWithOneEnvironment)
    {
        VqTest::RecordingTrace trace;
        auto getCurrent = VQ::Internal::GetEBusEnvironmentTLSAccessors()->m_getter;
        VQ::EBusEnvironment* outer = VQ::EBusEnvironment::Create();
        outer->ActivateOnCurrentThread();
        VqTest::LifecycleCalls<VQ::EBusEnvironment> calls;
        calls.make = [] { return std::make_unique<VQ::EBusEnvironment>(); };
        calls.start = [&](VQ::EBusEnvironment& environment)
        {
            environment.ActivateOnCurrentThread();
            return getCurrent() == &environment;
        };
        calls.stop = [](VQ::EBusEnvironment& environment) { environment.DeactivateOnCurrentThread(); };
        calls.state = [&](VQ::EBusEnvironment& environment)
        {
            VQ::EBusEnvironment* current = getCurrent();
            return std::string(current == &environment ? "current" : current == outer ? "the one before is current" : "another is current");
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_EQ(getCurrent(), outer);

        // Deactivated out of turn, an environment that is not the current one changes nothing.
        VQ::EBusEnvironment* inner = VQ::EBusEnvironment::Create();
        inner->ActivateOnCurrentThread();
        outer->DeactivateOnCurrentThread();
        EXPECT_EQ(getCurrent(), inner);
        inner->DeactivateOnCurrentThread();
        outer->DeactivateOnCurrentThread();
        EXPECT_EQ(getCurrent(), nullptr);
        VQ::EBusEnvironment::Destroy(inner);
        VQ::EBusEnvironment::Destroy(outer);
        const std::vector<std::string> expected = {
            "The bus environment is already active on this thread",         // the start twice
            "The bus environment is not the one active on this thread",     // the stop twice
            "The bus environment is not the one active on this thread",     // the stop without the start
            "The bus environment is not the one active on this thread",     // the out-of-turn deactivation
        };
        EXPECT_EQ(trace.Asserts(), expected);
    }

    // An environment destroyed while one activated after it is current is dropped from the thread's
    // chain: deactivating the later one brings back the environment before the destroyed one, not
    // the freed one.
    TEST(EBusEnvironment, DestroyedUnderALaterOneIsSkippedWhenThatOneEnds)
    {
        auto accessors = VQ::Internal::GetEBusEnvironmentTLSAccessors();
        VQ::EBusEnvironment* outer = VQ::EBusEnvironment::Create();
        VQ::EBusEnvironment* middle = VQ::EBusEnvironment::Create();
        VQ::EBusEnvironment* inner = VQ::EBusEnvironment::Create();
        outer->ActivateOnCurrentThread();
        middle->ActivateOnCurrentThread();
        inner->ActivateOnCurrentThread();
        VQ::EBusEnvironment::Destroy(middle);
        EXPECT_EQ(accessors->m_getter(), inner);
        inner->DeactivateOnCurrentThread();
        const bool outerCameBack = accessors->m_getter() == outer;
        EXPECT_TRUE(outerCameBack) << "the thread was left with the destroyed environment";
        if (!outerCameBack)
        {
            // Keep the later tests of this thread off the freed environment.
            accessors->m_setter(outer);
        }
        outer->DeactivateOnCurrentThread();
        EXPECT_EQ(accessors->m_getter(), nullptr);
        VQ::EBusEnvironment::Destroy(inner);
        VQ::EBusEnvironment::Destroy(outer);
    }

    // Activated again while one activated after it is current, an environment would remember that one as the
    // one before it, and that one remembers it: the two then take turns for good, and no deactivation ever
    // brings back the environment before them. The second activation is refused.
    TEST(EBusEnvironment, ActivatedAgainUnderALaterOneIsRefused)
    {
        VqTest::RecordingTrace trace;
        auto accessors = VQ::Internal::GetEBusEnvironmentTLSAccessors();
        VQ::EBusEnvironment* first = VQ::EBusEnvironment::Create();
        VQ::EBusEnvironment* second = VQ::EBusEnvironment::Create();
        first->ActivateOnCurrentThread();
        second->ActivateOnCurrentThread();
        first->ActivateOnCurrentThread();
        EXPECT_EQ(accessors->m_getter(), second);
        const std::vector<std::string> expected = { "The bus environment is already active on this thread" };
        EXPECT_EQ(trace.Asserts(), expected);
        second->DeactivateOnCurrentThread();
        EXPECT_EQ(accessors->m_getter(), first);
        first->DeactivateOnCurrentThread();
        EXPECT_EQ(accessors->m_getter(), nullptr);
        // Keep the later tests of this thread off the environments freed below.
        accessors->m_setter(nullptr);
        VQ::EBusEnvironment::Destroy(second);
        VQ::EBusEnvironment::Destroy(first);
    }

    TEST(EBusEnvironment, AccessorsLiveUnderTheLowerCaseCrcOfTheirName)
    {
        EXPECT_EQ(VQ::Internal::EBusEnvironmentTLSAccessors::GetId(),
            VQ::Internal::EnvironmentVariableNameToId("EBusEnvironmentTLSAccessors"));
        auto accessors = VQ::Internal::GetEBusEnvironmentTLSAccessors();
        auto shared = VQ::Environment::FindVariable<VQ::Internal::EBusEnvironmentTLSAccessors>(
            VQ::Internal::EBusEnvironmentTLSAccessors::GetId());
        ASSERT_TRUE(shared.IsConstructed());
        EXPECT_EQ(&shared.Get(), &accessors.Get());
    }

    TEST(EBusEnvironment, EveryGlobalContextTakesItsOwnSlot)
    {
        VQ::Internal::ContextBase first;
        VQ::Internal::ContextBase second;
        VQ::Internal::ContextBase inEnvironment(nullptr);
        EXPECT_GE(first.m_ebusEnvironmentIndex, 0);
        EXPECT_EQ(second.m_ebusEnvironmentIndex, first.m_ebusEnvironmentIndex + 1);
        EXPECT_NE(first.m_ebusEnvironmentGetter, nullptr);
        EXPECT_EQ(inEnvironment.m_ebusEnvironmentIndex, -1);
        EXPECT_EQ(inEnvironment.m_ebusEnvironmentGetter, nullptr);
    }

    struct PingEvents : VQ::EBusTraits
    {
        virtual ~PingEvents() = default;
        virtual void Ping(int& count) = 0;
    };
    using PingBus = VQ::EBus<PingEvents>;

    struct PingHandler : PingBus::Handler
    {
        void Ping(int& count) override { ++count; }
    };

    TEST(EBusEnvironment, BusesUnderAnEnvironmentSeeOnlyItsHandlers)
    {
        VqTest::RecordingTrace trace;
        PingHandler global;
        global.BusConnect();

        VQ::EBusEnvironment* environment = VQ::EBusEnvironment::Create();
        environment->ActivateOnCurrentThread();
        int count = 0;
        PingBus::Broadcast(&PingEvents::Ping, count);
        EXPECT_EQ(count, 0) << "the global handler leaked into the environment";
        EXPECT_EQ(PingBus::GetContext(false), nullptr) << "a query created a context";

        PingHandler local;
        local.BusConnect();
        PingBus::Broadcast(&PingEvents::Ping, count);
        EXPECT_EQ(count, 1);

        int otherThreadCount = 0;
        std::thread([&] { PingBus::Broadcast(&PingEvents::Ping, otherThreadCount); }).join();
        EXPECT_EQ(otherThreadCount, 1) << "a thread without the environment must reach the global handler only";

        environment->DeactivateOnCurrentThread();
        count = 0;
        PingBus::Broadcast(&PingEvents::Ping, count);
        EXPECT_EQ(count, 1);

        // Destroying the environment under a connected handler leaves it disconnected, not dangling.
        VQ::EBusEnvironment::Destroy(environment);
        EXPECT_FALSE(local.BusIsConnected());
        global.BusDisconnect();
        EXPECT_TRUE(trace.Asserts().empty());
    }

    struct KeyedEvents : VQ::EBusTraits
    {
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = int;
        virtual ~KeyedEvents() = default;
        virtual void Ping(int& count) = 0;
    };
    using KeyedBus = VQ::EBus<KeyedEvents>;
    struct KeyedHandler : KeyedBus::Handler
    {
        void Ping(int& count) override { ++count; }
    };

    TEST(EBusEnvironment, HandlerLeavesTheContextItJoinedWhateverIsActive)
    {
        VqTest::RecordingTrace trace;
        KeyedHandler global;
        global.BusConnect(1);
        VQ::EBusEnvironment* environment = VQ::EBusEnvironment::Create();
        environment->ActivateOnCurrentThread();
        KeyedHandler local;
        local.BusConnect(1);
        environment->DeactivateOnCurrentThread();

        local.BusDisconnect(); // the environment is no longer active here
        int count = 0;
        KeyedBus::Event(1, &KeyedEvents::Ping, count);
        EXPECT_EQ(count, 1) << "the global address must survive a disconnection from the environment";
        environment->ActivateOnCurrentThread();
        EXPECT_FALSE(KeyedBus::HasHandlers(1));
        environment->DeactivateOnCurrentThread();
        VQ::EBusEnvironment::Destroy(environment);
        global.BusDisconnect();
        EXPECT_FALSE(KeyedBus::HasHandlers(1));
        EXPECT_TRUE(trace.Asserts().empty());
    }
} // namespace

namespace
{
    // A bound address held past its environment is let go of without reaching the freed context.
    TEST(EBusEnvironment, ABoundAddressOutlivingItsEnvironmentIsReleasedSafely)
    {
        VqTest::RecordingTrace trace;
        KeyedBus::BusPtr bound;
        VQ::EBusEnvironment* environment = VQ::EBusEnvironment::Create();
        environment->ActivateOnCurrentThread();
        KeyedHandler local;
        local.BusConnect(7);
        KeyedBus::Bind(bound, 7);
        ASSERT_TRUE(bound);
        environment->DeactivateOnCurrentThread();
        VQ::EBusEnvironment::Destroy(environment);
        EXPECT_FALSE(local.BusIsConnected());
        int count = 0;
        KeyedBus::Event(bound, &KeyedEvents::Ping, count);
        EXPECT_EQ(count, 0);
        bound.reset();
        EXPECT_FALSE(bound);
        EXPECT_TRUE(trace.Asserts().empty());
    }
} // namespace
