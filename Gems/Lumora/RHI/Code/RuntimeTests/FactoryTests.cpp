/*
 * Exercises the process-wide factory slot through Register, Unregister, Get and IsReady, with test
 * factories in the place of a graphics back end. The slot is shared by the tests, so a test that
 * fills it empties it again before its factory goes out of scope. Registration also touches two
 * event buses: a banner is queued for the next system tick, and the resource event bus accepts
 * work just while a factory is registered. Tests of printed output install a RecordingTrace before
 * the calls they watch and compare the captured lines.
 */
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <RHI/TestRhiEnvironment.h>

#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/ResourceEventBus.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/Settings/CommandLine.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestFactory;

    // Being connected is all it does. The banner is queued when a handler is on the bus at the
    // time of Register, and not when the first handler joins later.
    class TickListener : public VQ::SystemTickBus::Handler
    {
    public:
        TickListener() { BusConnect(); }
        ~TickListener() override { BusDisconnect(); }
        void OnSystemTick() override {}
    };

    // Lets a test choose the command line that code gets when it asks the application for one.
    class CommandLineApplication : public VqTest::ReflectionApplicationStub
    {
    public:
        explicit CommandLineApplication(VQStd::vector<VQStd::string> arguments) { m_commandLine.Parse(arguments); }
        // Points into this object, so the pointer is valid just as long as the application lives.
        VQ::CommandLine* GetVqCommandLine() override { return &m_commandLine; }

    private:
        VQ::CommandLine m_commandLine;
    };

    TEST(RhiFactory, IsReadyOnlyWhileRegistered)
    {
        // Locals are destroyed in reverse order, so declaring the name dictionary first makes it
        // outlive the factory.
        VqTest::NameDictionaryScope names;
        TestFactory factory;
        EXPECT_FALSE(Factory::IsReady());
        Factory::Register(&factory);
        EXPECT_TRUE(Factory::IsReady());
        EXPECT_EQ(&Factory::Get(), &factory);
        Factory::Unregister(&factory);
        // Get() is not called now: without a factory it has only a null reference to give, and binding one is undefined.
        EXPECT_FALSE(Factory::IsReady());
    }

    TEST(RhiFactory, SecondFactoryIsRefusedAndTheFirstStays)
    {
        VqTest::NameDictionaryScope names;
        TestFactory first;
        TestFactory second;
        Factory::Register(&first);
        // The slot is already taken, so this call is refused and Get() goes on returning the first
        // factory.
        Factory::Register(&second);
        EXPECT_EQ(&Factory::Get(), &first);
        // Unregister compares its argument with the registered factory: a factory that was refused
        // cannot empty the slot for the one that holds it.
        Factory::Unregister(&second);
        EXPECT_EQ(&Factory::Get(), &first);
        Factory::Unregister(&first);
        EXPECT_FALSE(Factory::IsReady());
    }

    TEST(RhiFactory, BannerIsPrintedAtTheNextSystemTick)
    {
        VqTest::NameDictionaryScope names;
        TickListener listener;
        // The banner travels through this bus's queue, so queuing is switched on before Register
        // puts it there.
        VQ::SystemTickBus::AllowFunctionQueuing(true);
        TestFactory factory({ "Radiant 9000" }, "Vulkan");
        VqTest::RecordingTrace trace;
        Factory::Register(&factory);
        {
            // Exists while the queue runs, because the banner is printed then and names a physical
            // device. It is gone again before Unregister.
            VqTest::Rhi::TestRhiSystem system;
            // Register has printed nothing so far; the text waits in the tick queue.
            EXPECT_TRUE(trace.Printfs().empty());
            VQ::SystemTickBus::ExecuteQueuedEvents();
        }
        Factory::Unregister(&factory);

        const std::string stars = "RHI: ****************************************************************\n";
        // Both variable parts come from the factory's constructor arguments: "Vulkan" in the title
        // line and "Radiant 9000" as the device.
        EXPECT_EQ(trace.Printfs(), (std::vector<std::string>{
                                       stars,
                                       "RHI:                     Registering Vulkan RHI                          \n",
                                       stars,
                                       "RHI: Using physical device: Radiant 9000\n",
                                   }));
    }

    TEST(RhiFactory, NoBannerWhenNothingListensToTheSystemTick)
    {
        VqTest::NameDictionaryScope names;
        VQ::SystemTickBus::AllowFunctionQueuing(true);
        TestFactory factory;
        VqTest::RecordingTrace trace;
        Factory::Register(&factory);
        // Connects after Register, which is too late: the banner was not queued, so running the
        // queue below prints nothing.
        TickListener lateListener;
        VQ::SystemTickBus::ExecuteQueuedEvents();
        Factory::Unregister(&factory);
        EXPECT_TRUE(trace.Printfs().empty());
    }

    TEST(RhiFactory, WarpDeviceFollowsTheLastForceAdapterValueExactly)
    {
        struct Case
        {
            VQStd::vector<VQStd::string> m_arguments;
            bool m_warp;
        };
        // The last value wins and is compared with regard to case. "Radiant" followed by the
        // Microsoft name gives true, the reverse order gives false, and so does the lower-case
        // spelling. Without the switch the answer is false.
        const Case cases[] = {
            { { "app", "--forceAdapter", "Radiant", "--forceAdapter", "Microsoft Basic Render Driver" }, true },
            { { "app", "--forceAdapter", "Microsoft Basic Render Driver", "--forceAdapter", "Radiant" }, false },
            { { "app", "--forceAdapter", "microsoft basic render driver" }, false },
            { { "app" }, false },
        };
        VqTest::NameDictionaryScope names;
        for (const Case& c : cases)
        {
            // Built before the factory, and anew for each row, so that the row's arguments are in
            // place when the factory is created and gone before the next row.
            CommandLineApplication application(c.m_arguments);
            TestFactory factory;
            // back() is valid for each row, since even the shortest one holds "app".
            EXPECT_EQ(Factory::UsingWarpDevice(), c.m_warp) << c.m_arguments.back().c_str();
        }
    }

    TEST(RhiFactory, UnregisterDropsWhatWasQueuedOnTheResourceEventBus)
    {
        VqTest::NameDictionaryScope names;
        TestFactory factory;
        Factory::Register(&factory);
        int ran = 0;
        // Captures ran by reference. The function must therefore not stay queued beyond this test,
        // where it would write to a dead local.
        ResourceEventBus::QueueFunction([&ran] { ++ran; });
        Factory::Unregister(&factory);

        // With a factory back in place the queue can run again. That ran stays 0 shows that
        // Unregister discarded the function and did not just hold it back.
        Factory::Register(&factory);
        ResourceEventBus::ExecuteQueuedEvents();
        Factory::Unregister(&factory);
        EXPECT_EQ(ran, 0);

        // Between registrations nothing can be queued.
        VqTest::RecordingTrace trace;
        ResourceEventBus::QueueFunction([&ran] { ++ran; });
        // The loss is reported once, as a warning.
        EXPECT_EQ(trace.Warnings().size(), 1u);
    }

    TEST(RhiFactory, ARefusedRegisterOrUnregisterLeavesTheLiveFactoryAlone)
    {
        VqTest::NameDictionaryScope names;
        TickListener listener;
        VQ::SystemTickBus::AllowFunctionQueuing(true);
        TestFactory first({ "Radiant 9000" }, "Vulkan");
        TestFactory second({ "Radiant 9000" }, "Metal");
        VqTest::RecordingTrace trace;
        Factory::Register(&first);
        // The first banner is flushed and counted before the refused calls, so that a higher count
        // at the end can come from them alone.
        VQ::SystemTickBus::ExecuteQueuedEvents();
        const size_t firstBanner = trace.Printfs().size();

        int ran = 0;
        ResourceEventBus::QueueFunction([&ran] { ++ran; });
        // Another factory and null are tried, for registering and for unregistering. None of the
        // four calls may drop the function queued just above, although an accepted Unregister
        // would.
        Factory::Register(&second);
        Factory::Register(nullptr);
        Factory::Unregister(&second);
        Factory::Unregister(nullptr);
        // Gives a banner that was queued by mistake the chance to print before the count is
        // compared.
        VQ::SystemTickBus::ExecuteQueuedEvents();

        // The first factory is still the back end: what was queued for it runs, and it can go on queuing.
        ResourceEventBus::ExecuteQueuedEvents();
        EXPECT_EQ(ran, 1);
        ResourceEventBus::QueueFunction([&ran] { ++ran; });
        ResourceEventBus::ExecuteQueuedEvents();
        EXPECT_EQ(ran, 2);
        // Queuing without a factory gives a warning, so an empty list confirms that the bus stayed
        // open throughout.
        EXPECT_TRUE(trace.Warnings().empty());
        // No banner claims that a refused back end was registered.
        EXPECT_EQ(trace.Printfs().size(), firstBanner);
        Factory::Unregister(&first);
        EXPECT_FALSE(Factory::IsReady());
    }

    TEST(RhiFactory, ServiceIdsAreTheCrcsOfTheirNames)
    {
        // The casts compare the plain 32-bit values, so a change to a service's name string shows
        // up here as a changed id.
        EXPECT_EQ(static_cast<uint32_t>(Factory::GetComponentService()), static_cast<uint32_t>(VQ::Crc32("RHIService")));
        EXPECT_EQ(static_cast<uint32_t>(Factory::GetManagerComponentService()), static_cast<uint32_t>(VQ::Crc32("rhimanagerservice")));
        EXPECT_EQ(static_cast<uint32_t>(Factory::GetPlatformService()), static_cast<uint32_t>(VQ::Crc32("RHIPlatformService")));
    }
} // namespace
