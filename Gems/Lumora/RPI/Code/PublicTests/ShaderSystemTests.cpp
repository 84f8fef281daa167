/*
 * Drives ShaderSystem through its public calls and checks what other code can observe: signals for
 * changed global options, the registered interface, the instance databases, the variant finder,
 * reflected types and asset handlers. The option tests work on a system that was not started,
 * connecting handlers and then setting values, some of them from inside a handler. The lifecycle
 * tests call Init and Shutdown on one or two systems. Registration, finder and databases belong to
 * the whole process, so a test that starts a system has to leave them empty for the next. Errors
 * and asserts raised on the way are recorded by the fixture and compared as text.
 */
#include <Tests/RPI/ShaderProductTestFixture.h>
#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/Deadline.h>
#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Support/ThreadCount.h>

#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>
#include <Lumora/RPI.Public/Shader/ShaderSystem.h>
#include <Lumora/RPI.Reflect/Shader/ShaderReloadDebugTracker.h>

#include <LumoraCore/Instance/InstanceDatabase.h>
#include <Lumora/RPI.Reflect/Shader/PrecompiledShaderAssetSourceData.h>
#include <Lumora/RPI.Reflect/Shader/ShaderInputContract.h>
#include <Lumora/RPI.Reflect/Shader/ShaderOutputContract.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    // The index read back for an option that has not been set. It differs from 0, which is an
    // ordinary value, so setting a new option to 0 still counts as a change.
    constexpr uint32_t NullValue = 0xFFFFFFFF;

    // GoogleTest builds a new fixture for each test, so names and recorded messages do not carry
    // over. Members are destroyed in reverse order, and after the test body's locals, so the name
    // scope outlives both the trace and the systems a test puts on its stack.
    class ShaderSystemTest : public ::testing::Test
    {
    protected:
        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
    };

    // The rows share one system and build on each other, so their order matters: o_quality goes
    // from unset to 2, stays at 2, then goes to 0, which makes two signals out of three calls.
    TEST_F(ShaderSystemTest, AnOptionChangeIsSignalledOnceAndOnlyWhenTheValueDiffers)
    {
        ShaderSystem system;
        std::vector<std::pair<std::string, uint32_t>> signalled;
        ShaderSystemInterface::GlobalShaderOptionUpdatedEvent::Handler handler(
            [&signalled](const VQ::Name& name, ShaderOptionValue value) { signalled.emplace_back(name.GetCStr(), value.GetIndex()); });
        system.Connect(handler);

        struct Case
        {
            const char* m_name;
            uint32_t m_value;
            bool m_signals;
        };
        const Case cases[] = {
            { "o_quality", 2, true },  // new option
            { "o_quality", 2, false }, // same value
            { "o_quality", 0, true },  // other value
            { "o_fog", 0, true },      // another new option, starting at 0
        };
        for (const Case& c : cases)
        {
            // Taken anew for each row, so that a row is judged by its own signal. The ASSERT after
            // the call matters too: without a new entry, back() would return an older signal or
            // read an empty vector.
            const std::size_t before = signalled.size();
            system.SetGlobalShaderOption(VQ::Name(c.m_name), ShaderOptionValue(c.m_value));
            ASSERT_EQ(signalled.size(), before + (c.m_signals ? 1 : 0)) << c.m_name << " " << c.m_value;
            if (c.m_signals)
            {
                EXPECT_EQ(signalled.back(), std::make_pair(std::string(c.m_name), c.m_value));
            }
            EXPECT_EQ(system.GetGlobalShaderOption(VQ::Name(c.m_name)).GetIndex(), c.m_value);
        }
        // Four calls used two names, so two entries are expected: setting an option again replaces
        // its value and adds no entry.
        EXPECT_EQ(system.GetGlobalShaderOptions().size(), 2u);
        EXPECT_EQ(system.GetGlobalShaderOption(VQ::Name("o_never")).GetIndex(), NullValue);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    // Supplies the shared matrix with ways to build a system, subscribe to it, trigger a signal
    // and query the system. The options travel in one struct because the next value to set has to
    // live and die with its system.
    TEST_F(ShaderSystemTest, OptionHandlersSurviveWhatTheOtherHandlersDo)
    {
        // Each trigger moves the fog on to its next value, so that every one is a change that is signalled.
        struct Options
        {
            ShaderSystem m_system;
            // The next value to set, one ahead of the current one: the first trigger sets 1 and
            // leaves 2 here. The query below compares with m_next - 1, so it holds once there has
            // been at least one trigger.
            uint32_t m_next = 1;
        };
        VqTest::CallbackCalls<Options> calls;
        calls.make = [] { return std::make_unique<Options>(); };
        calls.subscribe = [](Options& subject, std::function<void()> callback) -> VqTest::CallbackCalls<Options>::Token
        {
            // Connect takes the handler by reference, so the handler needs an address that
            // outlives this lambda. It is put on the heap and returned as the token, which leaves
            // its lifetime to whoever holds the token.
            auto handler = std::make_shared<ShaderSystemInterface::GlobalShaderOptionUpdatedEvent::Handler>(
                [callback = std::move(callback)](const VQ::Name&, ShaderOptionValue) { callback(); });
            subject.m_system.Connect(*handler);
            return handler;
        };
        // The increment is complete before the option is set. A callback that triggers again
        // therefore sends the following value, one that queries sees m_next - 1 as the current
        // value, and nothing here reads the subject once the signal returns, even if a callback
        // destroyed it.
        calls.trigger = [](Options& subject) { subject.m_system.SetGlobalShaderOption(VQ::Name("o_fog"), ShaderOptionValue(subject.m_next++)); };
        calls.ask = [](Options& subject) { EXPECT_EQ(subject.m_system.GetGlobalShaderOption(VQ::Name("o_fog")).GetIndex(), subject.m_next - 1); };
        VqTest::RunCallbackMatrix(calls);
    }

    // The matrix above cannot see a read of the destroyed system: its memory still holds what it held. Here it is
    // overwritten, so that the signal going on over it ends the process.
    TEST_F(ShaderSystemTest, ASystemDestroyedByAnOptionHandlerIsNotReadAfterTheSignal)
    {
        // Runs in the child process of the death test below, so that a crash ends the child and is
        // reported as a failed expectation instead of taking the test program down.
        const auto run = []()
        {
            // The system is built in static storage because these bytes stay valid to write after
            // its destructor has run. Overwriting a freed heap block would itself be undefined
            // behaviour.
            alignas(ShaderSystem) static unsigned char bytes[sizeof(ShaderSystem)];
            ShaderSystem* system = ::new (bytes) ShaderSystem();
            bool destroyed = false;
            ShaderSystemInterface::GlobalShaderOptionUpdatedEvent::Handler handler(
                [&](const VQ::Name&, ShaderOptionValue)
                {
                    // The flag is raised before the inner change and the destructor call, so a
                    // second entry into the handler, from whatever signal, cannot destroy the
                    // system twice.
                    if (!destroyed)
                    {
                        destroyed = true;
                        // Changed first, so that the signal has a later change of its own to make once it returns.
                        system->SetGlobalShaderOption(VQ::Name("o_fog"), ShaderOptionValue(2));
                        system->~ShaderSystem();
                        // No two words alike, so that nothing read from here looks empty or unset.
                        for (std::size_t i = 0; i < sizeof(bytes); ++i)
                        {
                            // The cast keeps the low byte: the bytes run 1, 8, 15 and so on up to
                            // 253 at i = 36, then 260 is stored as 4 at i = 37.
                            bytes[i] = static_cast<unsigned char>(i * 7 + 1);
                        }
                    }
                });
            system->Connect(handler);
            system->SetGlobalShaderOption(VQ::Name("o_fog"), ShaderOptionValue(1));
            // _Exit skips destructors, which matters because the handler was connected to a system
            // whose bytes are now overwritten. Code 4 tells a run in which the handler was not
            // called from one that crashed.
            std::_Exit(destroyed ? 0 : 4);
        };
        EXPECT_EXIT(run(), testing::ExitedWithCode(0), "") << "a signal: the destroyed system was read after its handler returned";
    }

    // A handler that throws ends its signal, not the system's signalling: later changes are heard again, and the
    // system can still be destroyed.
    TEST_F(ShaderSystemTest, AHandlerThatThrowsLeavesLaterChangesSignalled)
    {
        // The first round only throws. The second also leaves a change waiting when the exception
        // passes through, so the system has to recover with work still pending.
        for (const bool changeBeforeThrow : { false, true })
        {
            SCOPED_TRACE(changeBeforeThrow);
            auto system = std::make_unique<ShaderSystem>();
            std::vector<uint32_t> heard;
            bool throwNext = true;
            ShaderSystemInterface::GlobalShaderOptionUpdatedEvent::Handler handler(
                [&](const VQ::Name&, ShaderOptionValue value)
                {
                    heard.push_back(value.GetIndex());
                    // The exchange clears the flag before the throw, so just the first signal
                    // fails and later ones show whether signalling still works.
                    if (std::exchange(throwNext, false))
                    {
                        if (changeBeforeThrow)
                        {
                            system->SetGlobalShaderOption(VQ::Name("o_other"), ShaderOptionValue(7));
                        }
                        throw std::runtime_error("handler failed");
                    }
                });
            system->Connect(handler);
            // The exception comes out of the call that made the change, so whoever sets an option
            // sees a handler's failure.
            EXPECT_THROW(system->SetGlobalShaderOption(VQ::Name("o_fog"), ShaderOptionValue(1)), std::runtime_error);
            // In the second round, 7 was set before 2 but is heard after it: the throw left 7
            // waiting, this call signals its own change first, and then the waiting one follows.
            system->SetGlobalShaderOption(VQ::Name("o_fog"), ShaderOptionValue(2));
            // A change made inside the failed signal is signalled with the next one.
            EXPECT_EQ(heard, changeBeforeThrow ? (std::vector<uint32_t>{ 1, 2, 7 }) : (std::vector<uint32_t>{ 1, 2 }));
            // The value is stored at the moment it is set, even though its signal was held back by
            // the throw.
            EXPECT_EQ(system->GetGlobalShaderOption(VQ::Name("o_other")).GetIndex(), changeBeforeThrow ? 7u : NullValue);
            // Declared before the handler, the system would otherwise be destroyed after it. The
            // reset turns that round, so the system goes while a handler that once threw is still
            // connected.
            system.reset();
        }
    }

    // A change made inside a signal has to wait until the current one has reached all handlers. If
    // it were signalled at once, the second handler would hear 0 and then 1, and would be left
    // believing a value that no longer holds.
    TEST_F(ShaderSystemTest, AnOptionSetFromInsideItsChangeIsTheLastEveryHandlerHears)
    {
        // The first handler moves the fog on from the value it hears, as a material that forbids a setting would.
        const VQ::Name fog("o_fog");
        const struct
        {
            const char* m_what;
            std::vector<uint32_t> m_moves; //!< value heard -> value the first handler sets: pairs
            // What both handlers must hear, in order. The last entry doubles as the value expected
            // to be stored, so the list must not be empty.
            std::vector<uint32_t> m_heard;
        } cases[] = {
            { "set once from inside", { 1, 0 }, { 1, 0 } },
            { "set again from inside the signal of the change made inside", { 1, 2, 2, 3 }, { 1, 2, 3 } },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            ShaderSystem system;
            std::vector<uint32_t> heard[2];
            ShaderSystemInterface::GlobalShaderOptionUpdatedEvent::Handler first(
                [&](const VQ::Name& name, ShaderOptionValue value)
                {
                    heard[0].push_back(value.GetIndex());
                    // Steps through the pairs; testing i + 1 keeps both halves in range. With 1,
                    // 2, 2, 3 the handler hears 1 and sets 2, hears 2 and sets 3, then hears 3,
                    // finds no pair and stops. Pairs that form a loop would not settle.
                    for (std::size_t i = 0; name == fog && i + 1 < c.m_moves.size(); i += 2)
                    {
                        if (c.m_moves[i] == value.GetIndex())
                        {
                            system.SetGlobalShaderOption(fog, ShaderOptionValue(c.m_moves[i + 1]));
                        }
                    }
                });
            ShaderSystemInterface::GlobalShaderOptionUpdatedEvent::Handler second(
                [&](const VQ::Name&, ShaderOptionValue value) { heard[1].push_back(value.GetIndex()); });
            system.Connect(first);
            system.Connect(second);
            system.SetGlobalShaderOption(fog, ShaderOptionValue(1));
            EXPECT_EQ(system.GetGlobalShaderOption(fog).GetIndex(), c.m_heard.back());
            for (const std::vector<uint32_t>& values : heard)
            {
                EXPECT_EQ(values, c.m_heard) << "each change is heard once, in the order it was made, and the last is the value";
            }
        }
    }

    // Two handlers that each undo the other's change never agree: the signals stop after a bound, with an error,
    // instead of running for ever.
    TEST_F(ShaderSystemTest, HandlersThatUndoEachOthersChangeAreStoppedAndReported)
    {
        ShaderSystem system;
        const VQ::Name fog("o_fog");
        int heard = 0;
        // Builds a handler that puts the fog back to its wanted value. That value is captured by
        // copy because the parameter is gone once this function returns, while the system, the
        // name and the counter are shared by reference.
        const auto insist = [&](uint32_t wanted)
        {
            return [&, wanted](const VQ::Name& name, ShaderOptionValue value)
            {
                ++heard;
                if (name == fog && value.GetIndex() != wanted)
                {
                    system.SetGlobalShaderOption(fog, ShaderOptionValue(wanted));
                }
            };
        };
        ShaderSystemInterface::GlobalShaderOptionUpdatedEvent::Handler wantsOff(insist(0));
        ShaderSystemInterface::GlobalShaderOptionUpdatedEvent::Handler wantsOn(insist(1));
        system.Connect(wantsOff);
        system.Connect(wantsOn);
        // Setting 1 makes wantsOff set 0, which makes wantsOn set 1 again. Each signal causes
        // exactly one further change, so the exchange has no natural end.
        system.SetGlobalShaderOption(fog, ShaderOptionValue(1));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{
            "ShaderSystem: Global shader option o_fog is still changed by the handlers of its change after 1024 signals; it is signalled no more" });
        // Both handlers hear each signal, so 2050 calls mean 1025 signals, one more than the
        // number named in the error. An even count also shows that the last signal reached both of
        // them.
        EXPECT_EQ(heard, 2 * 1025);
        // The system is usable afterwards.
        wantsOff.Disconnect();
        // With one handler left and the count back at zero, the next change must be heard exactly
        // once. A change still waiting from the stopped exchange would raise the count.
        heard = 0;
        // A name other than the fog, so the remaining handler counts the signal without setting
        // anything in reply.
        system.SetGlobalShaderOption(VQ::Name("o_other"), ShaderOptionValue(3));
        EXPECT_EQ(heard, 1);
    }

    // The name is state of the object and needs no registration. Setting an empty name takes the
    // system back to how it started.
    TEST_F(ShaderSystemTest, TheSupervariantNameIsKeptWithoutInit)
    {
        ShaderSystem system;
        EXPECT_TRUE(system.GetSupervariantName().IsEmpty());
        system.SetSupervariantName(VQ::Name("NoMSAA"));
        EXPECT_EQ(system.GetSupervariantName(), VQ::Name("NoMSAA"));
        system.SetSupervariantName(VQ::Name());
        EXPECT_TRUE(system.GetSupervariantName().IsEmpty());
    }

    TEST_F(ShaderSystemTest, InitRegistersTheInterfaceUntilShutdownAndASecondSystemIsRefused)
    {
        // Fails if an earlier test left its system registered, which would otherwise confuse the
        // checks below.
        EXPECT_EQ(ShaderSystemInterface::Get(), nullptr);
        ShaderSystem first;
        first.SetGlobalShaderOption(VQ::Name("o_before"), ShaderOptionValue(1));
        first.Init();
        EXPECT_EQ(ShaderSystemInterface::Get(), &first);
        {
            ShaderSystem second;
            second.Init();
            EXPECT_EQ(ShaderSystemInterface::Get(), &first);
            // An ASSERT, because the next line reads the first error by index. The same goes for
            // the count of asserts below.
            ASSERT_EQ(m_trace.Errors().size(), 1u);
            EXPECT_NE(m_trace.Errors()[0].find("ShaderSystemInterface"), std::string::npos) << m_trace.Errors()[0];
            // Its loader cannot be the finder either; the first system's stays.
            const std::vector<std::string> asserts = m_trace.Asserts();
            ASSERT_EQ(asserts.size(), 4u);
            // rfind with position 0 can match at the very start alone, so this is a prefix test.
            // The finder's message comes first because a loader offers itself when its system is
            // constructed, before Init.
            EXPECT_EQ(asserts[0].rfind("Interface 'IShaderVariantFinder' already registered!", 0), 0u) << asserts[0];
            EXPECT_EQ(std::vector<std::string>(asserts.begin() + 1, asserts.end()), std::vector<std::string>(3, "InstanceDatabase already created!"));
            // Stopping a refused system, and then destroying it, must not take away what the first
            // one registered. The checks after this block look for exactly that.
            second.Shutdown();
        }
        EXPECT_EQ(ShaderSystemInterface::Get(), &first);
        EXPECT_TRUE(VQ::Data::InstanceDatabase<ShaderResourceGroup>::IsReady());
        EXPECT_TRUE(VQ::Data::InstanceDatabase<ShaderResourceGroupPool>::IsReady());
        first.Shutdown();
        EXPECT_EQ(ShaderSystemInterface::Get(), nullptr);
        EXPECT_FALSE(VQ::Data::InstanceDatabase<ShaderResourceGroup>::IsReady());
        EXPECT_FALSE(VQ::Data::InstanceDatabase<ShaderResourceGroupPool>::IsReady());
        // Options outlive Shutdown, and Init can follow again.
        EXPECT_EQ(first.GetGlobalShaderOption(VQ::Name("o_before")).GetIndex(), 1u);
        // A second start on the same object works only if Shutdown released the registration.
        first.Init();
        EXPECT_EQ(ShaderSystemInterface::Get(), &first);
        first.Shutdown();
    }

    // Refused while another system runs, a system started again once that one is gone takes the registration and the
    // databases, rather than staying refused until it is stopped.
    TEST_F(ShaderSystemTest, ASystemRefusedWhileAnotherRunsStartsOnceTheOtherIsGone)
    {
        ShaderSystem first;
        ShaderSystem second;
        first.Init();
        // This start is refused, and the second system is deliberately not stopped before its next
        // Init: the refusal alone must not leave it marked as running.
        second.Init();
        ASSERT_EQ(ShaderSystemInterface::Get(), &first);
        first.Shutdown();
        // Drops the messages of the refused start, so that the empty lists expected below speak
        // for the second start alone.
        m_trace.Clear();

        second.Init();
        EXPECT_EQ(ShaderSystemInterface::Get(), &second) << "the start after the refusal was refused again";
        EXPECT_TRUE(VQ::Data::InstanceDatabase<ShaderResourceGroup>::IsReady());
        EXPECT_TRUE(VQ::Data::InstanceDatabase<ShaderResourceGroupPool>::IsReady());
        EXPECT_TRUE(m_trace.Errors().empty());
        EXPECT_TRUE(m_trace.Asserts().empty());
        second.Shutdown();
        EXPECT_EQ(ShaderSystemInterface::Get(), nullptr);
        EXPECT_FALSE(VQ::Data::InstanceDatabase<ShaderResourceGroup>::IsReady());
    }

    TEST_F(ShaderSystemTest, LifecycleMatrixLeavesOneRegistrationOneLoaderAndItsOwnDatabases)
    {
        // Bounds the whole matrix to a minute, since starting and stopping involves a loader
        // thread that could be waited on.
        VqTest::Deadline deadline("the shader system's lifecycle matrix", std::chrono::seconds(60));
        VqTest::LifecycleCalls<ShaderSystem> calls;
        calls.make = [] { return std::make_unique<ShaderSystem>(); };
        // Success is read from the interface, because a refused Init shows itself there: the call
        // returns either way, but another system is the registered one.
        calls.start = [](ShaderSystem& system)
        {
            system.Init();
            return ShaderSystemInterface::Get() == &system;
        };
        calls.stop = [](ShaderSystem& system) { system.Shutdown(); };
        // Folds all observable state into one string, so that two states compare with == and a
        // mismatch can be read. A running system with one loader gives "registered, databases
        // ready/ready, 1 loader threads". The databases and threads are counted for the whole
        // process, so leftovers of another system show up here too.
        calls.state = [](ShaderSystem& system)
        {
            // The loader thread's name as the system keeps it: both ends of it in 15 characters.
            const std::size_t threads = VqTest::SettledThreadCount("ShaderV.cLoader");
            // The conversion to std::string is needed: both sides of the conditional are character
            // literals, and adding a literal to one of those would not compile.
            return std::string(ShaderSystemInterface::Get() == &system ? "registered" : "not registered") + ", databases " +
                (VQ::Data::InstanceDatabase<ShaderResourceGroup>::IsReady() ? "ready" : "gone") + "/" +
                (VQ::Data::InstanceDatabase<ShaderResourceGroupPool>::IsReady() ? "ready" : "gone") + ", " + std::to_string(threads) +
                " loader threads";
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_EQ(ShaderSystemInterface::Get(), nullptr) << "a destroyed system stayed registered";
        EXPECT_FALSE(VQ::Data::InstanceDatabase<ShaderResourceGroup>::IsReady());
    }

    // One finder pointer serves throughout, as the loader is registered from construction on. Init
    // and Shutdown merely switch whether it takes requests. The id names no asset made here, so
    // true means that the request was accepted, not that anything was loaded.
    TEST_F(ShaderSystemTest, TheLoaderIsTheFinderAndTakesRequestsOnlyBetweenInitAndShutdown)
    {
        ShaderSystem system;
        IShaderVariantFinder* finder = VQ::Interface<IShaderVariantFinder>::Get();
        ASSERT_NE(finder, nullptr);
        const VQ::Data::AssetId shaderId(VQ::Uuid::CreateName("shader"), 0);
        EXPECT_FALSE(finder->QueueLoadShaderVariantTreeAsset(shaderId));
        system.Init();
        EXPECT_TRUE(finder->QueueLoadShaderVariantTreeAsset(shaderId));
        system.Shutdown();
        EXPECT_FALSE(finder->QueueLoadShaderVariantTreeAsset(shaderId));
    }

    // Shutdown is left out on purpose: the destructor alone has to remove the registration, or the
    // interface would point at a dead object.
    TEST_F(ShaderSystemTest, ADestroyedSystemDoesNotStayRegistered)
    {
        {
            ShaderSystem system;
            system.Init();
        }
        EXPECT_EQ(ShaderSystemInterface::Get(), nullptr);
    }

    TEST_F(ShaderSystemTest, ReflectionKnowsTheShaderProductsForStorageAndTheStableIdForScripts)
    {
        // The supporting types are reflected ahead of the shader system's own. The check for
        // asserts at the end covers both contexts, so a complaint about any of these registrations
        // fails the test.
        VQ::SerializeContext serialize;
        VQ::Data::AssetData::Reflect(&serialize);
        VQ::Name::Reflect(&serialize);
        VQ::RHI::ShaderStageFunction::Reflect(&serialize);
        ShaderSystem::Reflect(&serialize);
        for (const VQ::Uuid& type : { ShaderAsset::RTTI_Type(), ShaderVariantAsset::RTTI_Type(), ShaderVariantTreeAsset::RTTI_Type(), VQ::VqTypeInfo<ShaderOptionGroupLayout>::Uuid(),
                 VQ::VqTypeInfo<ShaderInputContract>::Uuid(), VQ::VqTypeInfo<ShaderOutputContract>::Uuid(), PrecompiledShaderAssetSourceData::RTTI_Type() })
        {
            EXPECT_NE(serialize.FindClassData(type), nullptr) << type.ToString<std::string>();
        }

        VQ::BehaviorContext behavior;
        // The same static function serves both kinds of context, so storage and scripts are filled
        // by separate calls and can expose different sets of types.
        ShaderSystem::Reflect(&behavior);
        EXPECT_NE(behavior.FindClassByTypeId(VQ::VqTypeInfo<ShaderVariantStableId>::Uuid()), nullptr);
        // Scripts also see the option types, the group among them although it is never stored.
        for (const VQ::Uuid& type : { VQ::VqTypeInfo<ShaderOptionDescriptor>::Uuid(), VQ::VqTypeInfo<ShaderOptionGroupLayout>::Uuid(),
                 VQ::VqTypeInfo<ShaderOptionGroup>::Uuid(), VQ::VqTypeInfo<ShaderVariantId>::Uuid() })
        {
            EXPECT_NE(behavior.FindClassByTypeId(type), nullptr) << type.ToString<std::string>();
        }
        EXPECT_EQ(serialize.FindClassData(VQ::VqTypeInfo<ShaderOptionGroup>::Uuid()), nullptr);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    // Takes the product fixture as its base instead of the one above, because these checks need
    // its catalog and a running asset manager.
    class ShaderSystemHandlerTest : public RpiTest::ShaderProductTest
    {
    };

    TEST_F(ShaderSystemHandlerTest, HandlersAreRegisteredAndAppendedInProductOrder)
    {
        ShaderSystem::AssetHandlerList handlers;
        // A handler already in the list shows that GetAssetHandlers appends: it stays at index 0
        // and the three shader handlers follow at 1 to 3.
        handlers.emplace_back(std::make_unique<VqAssetTest::TextAssetHandler>());
        ShaderSystem::GetAssetHandlers(handlers);
        const std::vector<VQ::Uuid> types = { ShaderAsset::RTTI_Type(), ShaderVariantAsset::RTTI_Type(), ShaderVariantTreeAsset::RTTI_Type() };
        ASSERT_EQ(handlers.size(), 1 + types.size());
        for (std::size_t i = 0; i < types.size(); ++i)
        {
            // Compares addresses: the manager must know the very object that the list owns, not
            // another handler for the same type.
            EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(types[i]), handlers[1 + i].get()) << i;
        }
        EXPECT_EQ(m_catalog->Extensions().back(), "vqshadervarianttree");
        // The list owns the handlers, so clearing it destroys them. The manager must then return
        // null for each type instead of a pointer to a destroyed handler.
        handlers.clear();
        for (const VQ::Uuid& type : types)
        {
            EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(type), nullptr);
        }
    }
} // namespace

namespace
{
    // The tracker's settings are process-wide: a system refused while another runs must not drop them when it stops.
    TEST_F(ShaderSystemTest, ASystemRefusedWhileAnotherRunsLeavesTheRunningTrackerSettings)
    {
        ShaderSystem first;
        first.Init();
        // The key under which the tracker's flag is looked up in the environment. It has to match
        // the key the system registers during Init, or the lookup gives an invalid variable and
        // the test stops at the ASSERT.
        constexpr uint32_t TrackerEnabledVariableId = 0xBE8030ED;
        auto enabled = VQ::Environment::FindVariable<bool>(TrackerEnabledVariableId);
        ASSERT_TRUE(enabled.IsValid());
        *enabled = true;
        // Gives up the test's own hold on the variable, so that the last check depends on the
        // system's hold alone.
        enabled.Reset();
        {
            // Lives in a block of its own, so that its refused Init, its Shutdown and its
            // destructor have all run before the flag is read.
            ShaderSystem second;
            second.Init();
            second.Shutdown();
        }
        EXPECT_TRUE(ShaderReloadDebugTracker::IsEnabled()) << "a refused system reset the running system's tracker";
        first.Shutdown();
        EXPECT_FALSE(VQ::Environment::FindVariable<bool>(TrackerEnabledVariableId).IsValid()) << "the running system's stop keeps the tracker";
    }
} // namespace

namespace
{
    // A system constructed while another lived was refused as the variant finder. Started once the other has stopped or
    // gone, its shaders must still reach a finder that takes requests, and none may be left behind it.
    TEST_F(ShaderSystemTest, ASystemStartedAfterTheOneBeforeItStoppedIsTheFinderThatTakesRequests)
    {
        const VQ::Data::AssetId shaderId(VQ::Uuid::CreateName("shader"), 0);
        for (const bool destroyFirst : { false, true })
        {
            SCOPED_TRACE(destroyFirst ? "the first system destroyed" : "the first system stopped");
            {
                // On the heap so that one round can destroy it early. In the other round it is
                // stopped but still alive when the second system starts, and a stopped loader left
                // as the finder would refuse requests.
                auto first = std::make_unique<ShaderSystem>();
                ShaderSystem second;
                first->Init();
                second.Init();
                first->Shutdown();
                if (destroyFirst)
                {
                    first.reset();
                }
                second.Init();
                ASSERT_EQ(ShaderSystemInterface::Get(), &second);
                IShaderVariantFinder* finder = VQ::Interface<IShaderVariantFinder>::Get();
                ASSERT_NE(finder, nullptr);
                EXPECT_TRUE(finder->QueueLoadShaderVariantTreeAsset(shaderId)) << "the running system's finder refused a request";
                second.Shutdown();
                // Asked before the block closes, while the second system still exists and the
                // finder pointer is valid.
                EXPECT_FALSE(finder->QueueLoadShaderVariantTreeAsset(shaderId));
            }
            EXPECT_EQ(VQ::Interface<IShaderVariantFinder>::Get(), nullptr) << "a finder outlived its system";
            // Constructed but not started, it must become the finder by itself, which shows that
            // the place was really free. It is destroyed at the end of the round, so the next
            // round begins without a finder.
            ShaderSystem next;
            EXPECT_NE(VQ::Interface<IShaderVariantFinder>::Get(), nullptr);
            m_trace.Clear();
        }
    }
} // namespace
