/*
 * Tests the registry that publishes one instance per interface type through an environment
 * variable. Register stores the pointer, Get finds it, and Unregister takes it back only when
 * given the same instance. The tests share this process-wide state, so each one that registers an
 * instance unregisters it again before its local service goes away. Besides the plain cycle they
 * cover refused calls, an instance published by other code, and two threads registering at once.
 */
#include <VqCore/Interface/Interface.h>

#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace
{
    // The name given to VQ_TYPE_INFO appears in the registry's error texts, and the id decides
    // which environment variable holds the instance.
    class IProbeService
    {
    public:
        VQ_TYPE_INFO(IProbeService, "{5D1F3C2B-7A49-4E06-9B18-C2D4E6F80A1B}")
        virtual ~IProbeService() = default;
    };

    // Used by a single test that needs an interface this module has never registered or looked up.
    // Registering it elsewhere in this file could change the error that test expects.
    class IUnusedService
    {
    public:
        VQ_TYPE_INFO(IUnusedService, "{0C1D2E3F-4A5B-4C6D-8E7F-901A2B3C4D5E}")
        virtual ~IUnusedService() = default;
    };

    class ProbeService : public IProbeService
    {
    };

    // Prints an address with %p so that it can be compared with the addresses inside the
    // registry's error messages.
    std::string Pointer(const void* p)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%p", p);
        return text;
    }

    TEST(Interface, RegisterGetUnregisterCycle)
    {
        using Registry = VQ::Interface<IProbeService>;
        ProbeService first;
        ProbeService second;
        EXPECT_EQ(Registry::Get(), nullptr);

        auto nullResult = Registry::Register(nullptr);
        ASSERT_FALSE(nullResult.IsSuccess());
        EXPECT_EQ(std::string(nullResult.GetError().c_str()), "Interface 'IProbeService' registering a null pointer!");
        EXPECT_EQ(Registry::Get(), nullptr);

        ASSERT_TRUE(Registry::Register(&first).IsSuccess());
        EXPECT_EQ(Registry::Get(), &first);
        // The variable is keyed by the low 32 bits of the type id's hash.
        const VQ::u32 id = static_cast<VQ::u32>(VQ::VqTypeInfo<IProbeService>::Uuid().GetHash());
        EXPECT_EQ(*VQ::Environment::FindVariable<IProbeService*>(id), &first);

        // Even the instance that is already registered is refused, and the message names the one
        // found.
        auto twice = Registry::Register(&first);
        ASSERT_FALSE(twice.IsSuccess());
        EXPECT_EQ(std::string(twice.GetError().c_str()), "Interface 'IProbeService' already registered! [Found: " + Pointer(&first) + "]");

        // A refused Unregister must leave the registration as it was, which the Get below
        // confirms.
        auto wrong = Registry::Unregister(&second);
        ASSERT_FALSE(wrong.IsSuccess());
        EXPECT_EQ(std::string(wrong.GetError().c_str()),
            "Interface 'IProbeService' is not the same instance that was registered! [Expected '" + Pointer(&second) + "', Found '" +
                Pointer(&first) + "']");
        EXPECT_EQ(Registry::Get(), &first);

        ASSERT_TRUE(Registry::Unregister(&first).IsSuccess());
        EXPECT_EQ(Registry::Get(), nullptr);
        // Unregister has to drop the variable itself, not just store null in it; the lookup by id
        // then finds nothing.
        EXPECT_FALSE(VQ::Environment::FindVariable<IProbeService*>(id).IsValid());

        ASSERT_TRUE(Registry::Register(&second).IsSuccess());
        EXPECT_EQ(Registry::Get(), &second);
        EXPECT_TRUE(Registry::Unregister(&second).IsSuccess());
    }

    //! A service published for the life of the object at most.
    struct PublishedProbe
    {
        ~PublishedProbe()
        {
            // Takes back only its own registration. Without this, a run that ends while registered
            // would leave the registry pointing at a destroyed service; m_service is still alive
            // here because members are destroyed after this body.
            if (VQ::Interface<IProbeService>::Get() == &m_service)
            {
                VQ::Interface<IProbeService>::Unregister(&m_service);
            }
        }
        ProbeService m_service;
    };

    // Register and Unregister in every order: one registration or none, a refused call changes nothing, and a
    // registration after an Unregister or after a refused null is as good as the first.
    TEST(Interface, RegisterAndUnregisterInEveryOrderLeaveOneInstanceOrNone)
    {
        using Registry = VQ::Interface<IProbeService>;
        VqTest::LifecycleCalls<PublishedProbe> calls;
        calls.make = [] { return std::make_unique<PublishedProbe>(); };
        calls.start = [](PublishedProbe& published) { return Registry::Register(&published.m_service).IsSuccess(); };
        calls.stop = [](PublishedProbe& published) { Registry::Unregister(&published.m_service); };
        // Describes the registry as text, so that a pointer left over from another object shows up
        // as "another" and is not mistaken for this one.
        calls.state = [](PublishedProbe& published)
        {
            const IProbeService* found = Registry::Get();
            return std::string(found == nullptr ? "none" : found == &published.m_service ? "this instance" : "another") + " registered";
        };
        // A start that must fail: null is refused whether or not something is registered.
        calls.failingStart = [](PublishedProbe&) { return Registry::Register(nullptr).IsSuccess(); };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_EQ(Registry::Get(), nullptr);
    }

    TEST(Interface, UnregisterWithoutAHandleInThisModuleFails)
    {
        IUnusedService service;
        auto result = VQ::Interface<IUnusedService>::Unregister(&service);
        ASSERT_FALSE(result.IsSuccess());
        EXPECT_EQ(std::string(result.GetError().c_str()), "Interface 'IUnusedService' not registered on this module!");
    }

    TEST(Interface, InstanceRegisteredElsewhereIsFoundThroughTheEnvironment)
    {
        // What another module's Register leaves behind: the variable holding the pointer.
        ProbeService service;
        const VQ::u32 id = static_cast<VQ::u32>(VQ::VqTypeInfo<IProbeService>::Uuid().GetHash());
        {
            // This handle ends with the scope. The Get inside the scope gives this module a handle
            // of its own in time, and that handle then keeps the variable alive.
            VQ::EnvironmentVariable<IProbeService*> elsewhere = VQ::Environment::CreateVariable<IProbeService*>(id, &service);
            EXPECT_EQ(VQ::Interface<IProbeService>::Get(), &service);
        }
        // This module's handle keeps the variable alive; the value is still the pointer.
        EXPECT_EQ(VQ::Interface<IProbeService>::Get(), &service);
        // Works although this module never called Register, because the lookups above already
        // attached its handle.
        EXPECT_TRUE(VQ::Interface<IProbeService>::Unregister(&service).IsSuccess());
        EXPECT_EQ(VQ::Interface<IProbeService>::Get(), nullptr);
    }
} // namespace

namespace
{
    class IContestedService
    {
    public:
        VQ_TYPE_INFO(IContestedService, "{8E2A4C61-3B7D-4F19-A05C-D6E8F1A2B3C4}")
        virtual ~IContestedService() = default;
    };

    class ContestedService : public IContestedService
    {
    };

    // Two systems starting on two threads may register the same interface at once:
    // exactly one of them may be told it succeeded, and its instance is the one found.
    TEST(Interface, OfTwoThreadsRegisteringAtOnceOnlyOneSucceeds)
    {
        using Registry = VQ::Interface<IContestedService>;
        int bothSucceeded = 0;
        int lostInstance = 0;
        for (int round = 0; round < 100; ++round)
        {
            ContestedService first;
            ContestedService second;
            // A starting gate: each thread adds one and waits until it reads 2, so both reach
            // Register at nearly the same moment.
            std::atomic<int> ready{ 0 };
            bool firstRegistered = false;
            bool secondRegistered = false;
            const auto contend = [&ready](IContestedService* instance, bool& registered) {
                ready.fetch_add(1);
                while (ready.load() < 2)
                {
                    std::this_thread::yield();
                }
                registered = Registry::Register(instance).IsSuccess();
            };
            // std::thread copies its arguments, so std::ref is needed for the result to reach the
            // local flag. The flags can be plain bools since each has one writer and is read after
            // the joins.
            std::thread one(contend, &first, std::ref(firstRegistered));
            std::thread two(contend, &second, std::ref(secondRegistered));
            one.join();
            two.join();
            bothSucceeded += firstRegistered && secondRegistered ? 1 : 0;
            IContestedService* found = Registry::Get();
            // If the first thread lost, the second is taken as the winner. Should both have
            // failed, found is null, which counts as a lost instance and stops the test at the
            // ASSERT.
            IContestedService* const winner = firstRegistered ? static_cast<IContestedService*>(&first) : &second;
            lostInstance += found != winner ? 1 : 0;
            ASSERT_NE(found, nullptr);
            // The instances live for one round only, so the registration has to go before the next
            // round starts.
            ASSERT_TRUE(Registry::Unregister(found).IsSuccess());
        }
        EXPECT_EQ(bothSucceeded, 0);
        EXPECT_EQ(lostInstance, 0);
    }
} // namespace
