/*
 * Drives the RHI Device through its public operations, with a TestDevice standing in as the back
 * end, and checks format fallback, frame bracketing, startup and shutdown, reentrant calls,
 * removal reports and bindless setup. The tests share one pattern: get an initialised device, call
 * operations on it, then compare result codes with what two recorders saw. TestCallLog holds the
 * names of the back-end hooks reached, such as "Device0.BeginFrameInternal", and can make a hook
 * fail or run a callback. RecordingTrace holds the errors, asserts and printed text raised while
 * it lives. A refused operation is therefore checked from both sides: the caller gets an error
 * code, and the hook count shows that the back end was not entered.
 */
#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/MemoryStatisticsBus.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>

#include <Common/NameDictionaryScope.h>
#include <Common/RecordingTrace.h>
#include <RHI/TestCallLog.h>
#include <RHI/TestDevice.h>
#include <RHI/ValidationScope.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::RecordingTrace;
    using VqTest::Rhi::TestCallLog;
    using VqTest::Rhi::TestDevice;
    using VqTest::Rhi::TestPhysicalDevice;
    using VqTest::Rhi::ValidationScope;

    // Googletest builds a fresh fixture for each test, so log entries, forced failures and
    // validation settings start anew. Devices are locals of the test bodies and so are destroyed
    // before these members, which matters because each one is constructed on m_log.
    class DeviceTest : public ::testing::Test
    {
    protected:
        // Returns a device that is already initialised at index 0. Calling Init on the result is
        // thus a second Init, which some tests rely on. An empty list gives a device with no depth
        // format declared.
        Ptr<TestDevice> MakeDevice(std::initializer_list<Format> depthStencilFormats)
        {
            Ptr<TestDevice> device = new TestDevice(m_log);
            device->SetPendingIndex(0);
            for (Format format : depthStencilFormats)
            {
                // Sample is declared along with DepthStencil but RenderTarget is not; the
                // capability test below needs exactly this difference.
                device->SupportFormat(format, FormatCapabilities::DepthStencil | FormatCapabilities::Sample);
            }
            // This has to be EXPECT: the ASSERT macros of googletest return without a value and do
            // not compile in a function that returns a Ptr. After a failure here the test still
            // goes on with the device.
            EXPECT_EQ(device->Init(0, *m_adapter), ResultCode::Success);
            return device;
        }

        // Members are constructed in this order and destroyed in reverse, so the name dictionary
        // scope is in place before the adapter is created and outlasts it.
        VqTest::NameDictionaryScope m_names;
        ValidationScope m_validation;
        TestCallLog m_log;
        Ptr<PhysicalDevice> m_adapter = new TestPhysicalDevice("Adapter");
    };

    // The fallback goes in both directions: with only D32_FLOAT supported a request for D16_UNORM
    // gives D32_FLOAT, and with only D16_UNORM supported a request for D32_FLOAT gives D16_UNORM.
    // In these cases depth formats are replaced by depth formats and depth-stencil formats by
    // depth-stencil formats. If nothing is supported, the requested format comes back unchanged.
    TEST_F(DeviceTest, MissingDepthFormatsFallBackToTheNearestSupportedOne)
    {
        struct Case
        {
            const char* m_name;
            std::vector<Format> m_supported;
            // A pair with two equal formats states that the request is not remapped, either
            // because the format is supported or because there is nothing to replace it with.
            std::vector<std::pair<Format, Format>> m_expected; //!< requested, nearest
        };
        const Case cases[] = {
            { "only the larger depth", { Format::D32_FLOAT }, { { Format::D16_UNORM, Format::D32_FLOAT }, { Format::D32_FLOAT, Format::D32_FLOAT } } },
            { "only the smaller depth", { Format::D16_UNORM }, { { Format::D32_FLOAT, Format::D16_UNORM }, { Format::D16_UNORM, Format::D16_UNORM } } },
            { "no depth", {}, { { Format::D16_UNORM, Format::D16_UNORM }, { Format::D32_FLOAT, Format::D32_FLOAT } } },
            { "the middle depth-stencil", { Format::D24_UNORM_S8_UINT },
                { { Format::D16_UNORM_S8_UINT, Format::D24_UNORM_S8_UINT }, { Format::D32_FLOAT_S8X24_UINT, Format::D24_UNORM_S8_UINT } } },
            { "the largest depth-stencil", { Format::D32_FLOAT_S8X24_UINT },
                { { Format::D16_UNORM_S8_UINT, Format::D32_FLOAT_S8X24_UINT }, { Format::D24_UNORM_S8_UINT, Format::D32_FLOAT_S8X24_UINT } } },
        };
        for (const Case& c : cases)
        {
            // Built by hand instead of with MakeDevice, so that DepthStencil is the only
            // capability declared. The formats are declared before Init, as MakeDevice does too.
            Ptr<TestDevice> device = new TestDevice(m_log);
            for (Format format : c.m_supported)
            {
                device->SupportFormat(format, FormatCapabilities::DepthStencil);
            }
            // The case name is streamed into the message since the cases share these lines;
            // without it a failure would not tell which set of supported formats was in use.
            ASSERT_EQ(device->Init(0, *m_adapter), ResultCode::Success) << c.m_name;
            for (const auto& [requested, nearest] : c.m_expected)
            {
                RecordingTrace trace;
                // Without capabilities asked, the mapping itself is returned.
                EXPECT_EQ(device->GetNearestSupportedFormat(requested, FormatCapabilities::None), nearest) << c.m_name << " " << ToString(requested);
            }
            // Every other format maps to itself.
            EXPECT_EQ(device->GetNearestSupportedFormat(Format::R8G8B8A8_UNORM, FormatCapabilities::None), Format::R8G8B8A8_UNORM);
            device->Shutdown();
        }
    }

    // The lookup has two steps: map the request to the nearest format, then compare that format's
    // capabilities with those asked for. D16_UNORM maps to D32_FLOAT in both calls; Sample is
    // among its capabilities, so it is returned, while RenderTarget is not, so the result is
    // Format::Unknown together with an assert that names the mapped format, not the requested one.
    TEST_F(DeviceTest, FormatsLackingTheAskedCapabilitiesAreRefused)
    {
        Ptr<TestDevice> device = MakeDevice({ Format::D32_FLOAT });
        EXPECT_EQ(device->GetFormatCapabilities(Format::D32_FLOAT), FormatCapabilities::DepthStencil | FormatCapabilities::Sample);
        EXPECT_EQ(device->GetNearestSupportedFormat(Format::D16_UNORM, FormatCapabilities::Sample), Format::D32_FLOAT);
        RecordingTrace trace;
        EXPECT_EQ(device->GetNearestSupportedFormat(Format::D16_UNORM, FormatCapabilities::RenderTarget), Format::Unknown);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "The nearest found format [D32_FLOAT] does not support the requested format capabilities." });
        device->Shutdown();
    }

    // Walks one device through its states in order: running outside a frame, inside one, outside
    // again, then shut down. A second part makes initialisation itself fail. The order of the
    // calls matters, because the expected error list is compared as a whole, entry by entry.
    TEST_F(DeviceTest, FramesAreBracketedAndCheckedWhileValidationIsOn)
    {
        Ptr<TestDevice> device = MakeDevice({});
        RecordingTrace trace;
        // No frame has been opened yet, so this gives the first expected error. The second
        // BeginFrame, WaitForIdle and CompileMemoryStatistics then run inside the open frame and
        // give the three inFrame errors.
        EXPECT_EQ(device->EndFrame(), ResultCode::InvalidOperation);
        EXPECT_EQ(device->BeginFrame(), ResultCode::Success);
        EXPECT_EQ(device->BeginFrame(), ResultCode::InvalidOperation);
        EXPECT_EQ(device->WaitForIdle(), ResultCode::InvalidOperation);
        MemoryStatistics statistics;
        EXPECT_EQ(device->CompileMemoryStatistics(statistics, MemoryStatisticsReportFlags::Basic), ResultCode::InvalidOperation);
        EXPECT_EQ(device->EndFrame(), ResultCode::Success);
        // The same call that was refused inside the frame succeeds once the frame has ended, so
        // the refusal leaves nothing behind.
        EXPECT_EQ(device->WaitForIdle(), ResultCode::Success);
        const std::string inFrame = "Device: Device is currently processing a frame. This operation is only allowed outside of a BeginFrame / EndFrame scope.";
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{
                                      "Device: Device is not currently processing a frame. This operation is only allowed within a BeginFrame / EndFrame scope.",
                                      inFrame, inFrame, inFrame }));
        // WaitForIdle and BeginFrame were each called twice, once refused and once accepted. A
        // count of 1 shows that the refused call stopped before its hook.
        EXPECT_EQ(m_log.Count("Device0.WaitForIdleInternal"), 1);
        EXPECT_EQ(m_log.Count("Device0.BeginFrameInternal"), 1);

        // Drops the four frame errors, so the next comparison sees only the message from the
        // repeated Init.
        trace.Clear();
        EXPECT_EQ(device->Init(0, *m_adapter), ResultCode::InvalidOperation);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "Device: Device is already initialized." });
        device->Shutdown();
        EXPECT_FALSE(device->IsInitialized());
        // A device that is shut down (or never started) is refused with validation off too: its back end has let its
        // native device go, and would begin, end, wait on or report a device that is not there.
        m_log.Clear();
        // Each pass makes five calls and expects the same message five times, with validation on
        // or off. The log is cleared before the loop and not between passes, so the empty-log
        // check afterwards covers all ten calls.
        for (const bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            const ValidationScope scope(validation);
            trace.Clear();
            EXPECT_EQ(device->BeginFrame(), ResultCode::InvalidOperation);
            EXPECT_EQ(device->EndFrame(), ResultCode::InvalidOperation);
            EXPECT_EQ(device->WaitForIdle(), ResultCode::InvalidOperation);
            EXPECT_EQ(device->CompileMemoryStatistics(statistics, MemoryStatisticsReportFlags::Basic), ResultCode::InvalidOperation);
            EXPECT_EQ(device->UpdateCpuTimingStatistics(), ResultCode::InvalidOperation);
            EXPECT_EQ(trace.Errors(),
                std::vector<std::string>(5, "Device: Device is not initialized. This operation is invalid on an uninitialized device."));
        }
        EXPECT_EQ(m_log.Calls(), std::vector<std::string>{}) << "the back end of a device that is not there was reached";

        // A back end that fails, in its first step or its last, leaves the device uninitialised, with what the back
        // end made given back, and the next Init starts it as a fresh device.
        struct Case
        {
            // Hook that is made to return ResultCode::Fail during the first Init.
            const char* m_failing;
            // How often PostInitInternal is reached in the failing Init: 0 if InitInternal fails
            // first, 1 if it is the failing step itself.
            int m_postInits;
            // How often ShutdownInternal is expected after the failure. It is 0 when InitInternal
            // fails, as there is nothing to give back, and 1 when PostInitInternal fails, as
            // InitInternal had already succeeded.
            int m_shutdowns;
        };
        const Case cases[] = {
            { "Device3.InitInternal", 0, 0 },
            { "Device3.PostInitInternal", 1, 1 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_failing);
            m_log.Clear();
            Ptr<TestDevice> failing = new TestDevice(m_log);
            // Same index as the one passed to Init, and the one in the hook names of the cases; a
            // mismatch would make FailOn and Count look for names that are not logged.
            failing->SetPendingIndex(3);
            m_log.FailOn(c.m_failing, ResultCode::Fail);
            EXPECT_EQ(failing->Init(3, *m_adapter), ResultCode::Fail);
            // The failure must be lifted before the second Init, which would otherwise fail in the
            // same hook.
            m_log.StopFailing(c.m_failing);
            EXPECT_FALSE(failing->IsInitialized());
            EXPECT_EQ(failing->GetDeviceIndex(), -1);
            // Both counts are read before the second Init, which runs PostInitInternal again and
            // would change the result.
            EXPECT_EQ(m_log.Count("Device3.PostInitInternal"), c.m_postInits);
            EXPECT_EQ(m_log.Count("Device3.ShutdownInternal"), c.m_shutdowns);
            EXPECT_EQ(failing->Init(3, *m_adapter), ResultCode::Success);
            EXPECT_EQ(failing->GetDeviceIndex(), 3);
            failing->Shutdown();
        }
    }

    // Runs with validation off and on, because these rules protect the device's state and must not
    // depend on the setting. The single expected error comes from the repeated Init; shutting down
    // inside a frame and starting again adds none.
    TEST_F(DeviceTest, InitTwiceAndShutdownInAFrameLeaveAUsableDevice)
    {
        for (const bool validation : { false, true })
        {
            ValidationScope switchedTo(validation);
            // Cleared before MakeDevice, so the InitInternal count includes the first, successful
            // initialisation. A count of 1 then means that the repeated Init did not reach the
            // back end.
            m_log.Clear();
            Ptr<TestDevice> device = MakeDevice({});
            RecordingTrace trace;
            // A second back-end initialisation over a live one would leak the first.
            EXPECT_EQ(device->Init(0, *m_adapter), ResultCode::InvalidOperation) << validation;
            EXPECT_EQ(m_log.Count("Device0.InitInternal"), 1) << validation;
            EXPECT_TRUE(device->IsInitialized());

            // A device shut down inside a frame is out of it: initialised again, it begins frames.
            ASSERT_EQ(device->BeginFrame(), ResultCode::Success);
            device->Shutdown();
            ASSERT_EQ(device->Init(0, *m_adapter), ResultCode::Success) << validation;
            // If Shutdown kept the frame open, this call would be refused with InvalidOperation as
            // a nested BeginFrame.
            EXPECT_EQ(device->BeginFrame(), ResultCode::Success) << validation;
            EXPECT_EQ(device->EndFrame(), ResultCode::Success) << validation;
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "Device: Device is already initialized." }) << validation;
            device->Shutdown();
        }
    }

    // For each hook, a callback calls the public operation that leads to that hook. The outer call
    // must run the hook once and finish, and the inner call must return at once: with
    // InvalidOperation, or silently for Shutdown.
    TEST_F(DeviceTest, ABackEndHookCallingItsOwnOperationAgainIsNotRunTwice)
    {
        // A back end's hook may end up in the operation that called it (a release in its shutdown that shuts the device
        // down, a wait in its end of frame): run again from there, the hook called itself without end.
        struct Case
        {
            const char* m_hook;
            // Shutdown returns nothing, so its Success is supplied by the run helper and only
            // shows that the inner call came back.
            ResultCode m_inner; //!< what the operation called again from its hook returns
        };
        const Case cases[] = {
            { "Device0.ShutdownInternal", ResultCode::Success },
            { "Device0.BeginFrameInternal", ResultCode::InvalidOperation },
            { "Device0.EndFrameInternal", ResultCode::InvalidOperation },
            { "Device0.WaitForIdleInternal", ResultCode::InvalidOperation },
            { "Device0.UpdateCpuTimingStatisticsInternal", ResultCode::InvalidOperation },
        };
        // Maps a hook name to the public operation that reaches it. It serves both the outer call
        // and the inner one made from the hook, so the two are the same operation. WaitForIdle is
        // the fallthrough for the one remaining case.
        const auto run = [](TestDevice& device, const std::string& hook) -> ResultCode
        {
            if (hook == "Device0.ShutdownInternal")
            {
                device.Shutdown();
                return ResultCode::Success;
            }
            if (hook == "Device0.BeginFrameInternal")
            {
                return device.BeginFrame();
            }
            if (hook == "Device0.EndFrameInternal")
            {
                return device.EndFrame();
            }
            if (hook == "Device0.UpdateCpuTimingStatisticsInternal")
            {
                return device.UpdateCpuTimingStatistics();
            }
            return device.WaitForIdle();
        };
        for (const bool validation : { false, true })
        {
            for (const Case& c : cases)
            {
                ValidationScope switchedTo(validation);
                m_log.Clear();
                Ptr<TestDevice> device = MakeDevice({});
                // EndFrame is refused outside a frame before its hook is reached, so the frame has
                // to be opened first. The other operations in the table start from a device
                // outside a frame.
                if (std::string(c.m_hook) == "Device0.EndFrameInternal")
                {
                    ASSERT_EQ(device->BeginFrame(), ResultCode::Success);
                }
                int calls = 0;
                // Starts at Fail, a value no case expects, so a hook that never ran its callback
                // cannot pass for a correct result.
                ResultCode inner = ResultCode::Fail;
                m_log.RunOn(c.m_hook,
                    [&, hook = std::string(c.m_hook)]()
                    {
                        // With the inner call stopped by the device, calls reaches 1. Otherwise
                        // the fourth entry returns here, so the test ends with a failed count and
                        // not with a stack overflow.
                        if (++calls > 3)
                        {
                            return; // stops the walk down the stack that the device did not stop
                        }
                        inner = run(*device, hook);
                    });
                RecordingTrace trace;
                run(*device, c.m_hook);
                // The callback refers to locals of this loop pass and would run again in the
                // BeginFrame, EndFrame and Shutdown calls below, so it is removed as soon as the
                // outer call is done.
                m_log.RunOn(c.m_hook, nullptr);
                EXPECT_EQ(m_log.Count(c.m_hook), 1) << c.m_hook << " validation " << validation;
                EXPECT_EQ(inner, c.m_inner) << c.m_hook << " validation " << validation;
                // The outer call finished its work: the device is usable for the next frame or start.
                if (device->IsInitialized())
                {
                    // True after the BeginFrame case, whose outer call opened a frame. That frame
                    // must be closed before the next BeginFrame, which would otherwise be refused.
                    if (device->IsProcessingFrame())
                    {
                        EXPECT_EQ(device->EndFrame(), ResultCode::Success) << c.m_hook;
                    }
                    EXPECT_EQ(device->BeginFrame(), ResultCode::Success) << c.m_hook;
                    EXPECT_EQ(device->EndFrame(), ResultCode::Success) << c.m_hook;
                    device->Shutdown();
                }
                // Holds on both paths: the shutdown case skipped the block above because its outer
                // call had already shut the device down, and the other cases shut it down at the
                // end of that block.
                EXPECT_FALSE(device->IsInitialized());
                EXPECT_EQ(device->Init(0, *m_adapter), ResultCode::Success) << c.m_hook;
                device->Shutdown();
            }
        }
    }

    TEST_F(DeviceTest, AMemoryReportCompiledAgainFromItsOwnListenerIsRefused)
    {
        // The device's pools answer the report; one that asks for a report from inside its answer began the same
        // builder's walk over the same listeners again, without end.
        struct Reporter : MemoryStatisticsEventBus::Handler
        {
            Device* m_device = nullptr;
            int m_calls = 0;
            ResultCode m_inner = ResultCode::Fail;
            void ReportMemoryUsage(MemoryStatisticsBuilder&) override
            {
                if (++m_calls > 3)
                {
                    return; // stops the walk down the stack that the device did not stop
                }
                // The nested request gets its own statistics object, so it cannot write into the
                // one the outer call is filling.
                MemoryStatistics inner;
                m_inner = m_device->CompileMemoryStatistics(inner, MemoryStatisticsReportFlags::Basic);
            }
        };
        Ptr<TestDevice> device = MakeDevice({});
        Reporter reporter;
        reporter.m_device = device.get();
        // The bus is addressed by device pointer, so the reporter answers reports for this device.
        reporter.BusConnect(device.get());
        MemoryStatistics statistics;
        EXPECT_EQ(device->CompileMemoryStatistics(statistics, MemoryStatisticsReportFlags::Basic), ResultCode::Success);
        EXPECT_EQ(reporter.m_calls, 1);
        EXPECT_EQ(reporter.m_inner, ResultCode::InvalidOperation);
        // The second report has to start from zero for its count of 1 to mean one visit. It also
        // shows that the guard against nesting is released when the outer call returns.
        reporter.m_calls = 0;
        EXPECT_EQ(device->CompileMemoryStatistics(statistics, MemoryStatisticsReportFlags::Basic), ResultCode::Success) << "usable again";
        EXPECT_EQ(reporter.m_calls, 1);
        // Taken off the bus before the device it is connected to is shut down.
        reporter.BusDisconnect();
        device->Shutdown();
    }

    // The callback clears the test's Ptr while the device is still inside the hook's caller. The
    // operation therefore has to keep the device alive by itself until it has stored its state and
    // returned Success.
    TEST_F(DeviceTest, ADeviceLetGoFromInsideItsHookFinishesTheCallFirst)
    {
        // The back end's hook may drop the last reference to its device (a lost device let go by its owner): the
        // operation still has its own bookkeeping to finish on that device once the hook returns.
        for (const char* hook : { "Device0.BeginFrameInternal", "Device0.EndFrameInternal", "Device0.WaitForIdleInternal" })
        {
            m_log.Clear();
            Ptr<TestDevice> device = MakeDevice({});
            if (std::string(hook) == "Device0.EndFrameInternal")
            {
                // Opens the frame that EndFrame needs, before the callback is installed.
                ASSERT_EQ(device->BeginFrame(), ResultCode::Success);
            }
            // The call has to go through a plain pointer, because device becomes null in the
            // middle of it. The pointer holds no reference and must not be used after the call
            // returns, which is also why there is no Shutdown at the end of the pass.
            TestDevice* raw = device.get();
            m_log.RunOn(hook, [&device]() { device = nullptr; });
            if (std::string(hook) == "Device0.BeginFrameInternal")
            {
                EXPECT_EQ(raw->BeginFrame(), ResultCode::Success) << hook;
            }
            else if (std::string(hook) == "Device0.EndFrameInternal")
            {
                EXPECT_EQ(raw->EndFrame(), ResultCode::Success) << hook;
            }
            else
            {
                EXPECT_EQ(raw->WaitForIdle(), ResultCode::Success) << hook;
            }
            // Removes the callback, which refers to the local Ptr of this pass.
            m_log.RunOn(hook, nullptr);
            // Shows that the callback really ran, so that the Success above was obtained with the
            // reference dropped.
            EXPECT_EQ(device, nullptr);
        }
    }

    // Without a list from the back end, the result is a list with this one format, not an empty
    // list.
    TEST_F(DeviceTest, WithoutTheBackEndsListASwapChainUsesEightBitRgba)
    {
        Ptr<TestDevice> device = MakeDevice({});
        EXPECT_EQ(device->GetValidSwapChainImageFormats(Handle<uint64_t>(7)), VQStd::vector<Format>{ Format::R8G8B8A8_UNORM });
        device->Shutdown();
    }

    // Of 300 recorded names the last 256 remain, so 300 - 256 = 44 are dropped and the oldest one
    // left is Scope45. Entry i is then Scope(45 + i), up to 45 + 255 = 300 at the back.
    TEST_F(DeviceTest, KeepsTheLast256ExecutingScopesOldestFirst)
    {
        Ptr<TestDevice> device = MakeDevice({});
        EXPECT_TRUE(device->GetRecentExecutingScopes().empty());
        EXPECT_TRUE(device->GetLastExecutingScope().empty());
        for (int i = 1; i <= 300; ++i)
        {
            // The name is a temporary that dies at the end of this statement, so the device has to
            // store a copy of the text.
            device->SetLastExecutingScope("Scope" + std::to_string(i));
        }
        const VQStd::vector<std::string>& recent = device->GetRecentExecutingScopes();
        ASSERT_EQ(recent.size(), 256u);
        EXPECT_EQ(recent.front(), "Scope45");
        EXPECT_EQ(recent[1], "Scope46");
        EXPECT_EQ(recent.back(), "Scope300");
        EXPECT_EQ(device->GetLastExecutingScope(), "Scope300");

        // Each thread reads its own copy.
        std::string other;
        // The text is turned into a std::string inside the thread, so nothing that belongs to the
        // thread is read after it ends. The join below makes the write to other visible before it
        // is checked.
        std::thread reader([&] { other = std::string(device->GetLastExecutingScope()); });
        reader.join();
        EXPECT_EQ(other, "Scope300");
        device->Shutdown();
    }

    TEST_F(DeviceTest, ARemovedDeviceIsReportedAndAnnouncedOnce)
    {
        // Collects the devices announced as removed. It is on the bus from construction to
        // destruction and, being declared before the devices, outlives the test's references to
        // them.
        struct Listener : RHISystemNotificationBus::Handler
        {
            Listener() { BusConnect(); }
            ~Listener() override { BusDisconnect(); }
            void OnDeviceRemoved(Device* device) override { m_removed.push_back(device); }
            std::vector<Device*> m_removed;
        } listener;

        Ptr<TestDevice> device = MakeDevice({});
        device->SetLastExecutingScope("Shadows");
        device->SetLastExecutingScope("Forward");
        RecordingTrace trace;
        device->SetDeviceRemoved();
        // The repeated call must do nothing: the listener's list keeps one entry, and the exact
        // comparison of the printed text would fail on a second report.
        device->SetDeviceRemoved();
        EXPECT_TRUE(device->WasDeviceRemoved());
        EXPECT_EQ(listener.m_removed, std::vector<Device*>{ device.get() });
        const std::string printed = trace.Printed();
        EXPECT_EQ(printed,
            "========================= GPU Device Removed =========================\n"
            "Device index: 0\n"
            "Last executing scope: Forward\n"
            "ForceCpuGpuInSync: disabled\n"
            "In-frame at removal: no\n"
            "Recent executing scopes (oldest -> newest, total=2):\n"
            "  [0] Shadows\n"
            "  [1] Forward\n"
            "CPU callstack at device removal:\n"
            "======================= End of Device Removed =======================\n");

        // A device with no scope recorded takes the other branch of the report, with placeholders
        // for the last scope and the list. Only those two lines are searched for, since the full
        // text is compared above.
        Ptr<TestDevice> quiet = MakeDevice({});
        trace.Clear();
        quiet->SetDeviceRemoved();
        EXPECT_NE(trace.Printed().find("Last executing scope: <unknown>\n"), std::string::npos);
        EXPECT_NE(trace.Printed().find("Recent executing scopes: <none recorded>\n"), std::string::npos);
        device->Shutdown();
        quiet->Shutdown();
    }

    // Gives each of the five bindless forms its own register, 1 to 5, so that a mix-up between
    // read-only and read-write, or between 2D and cube, shows up as a wrong number in the
    // descriptor.
    TEST_F(DeviceTest, BindlessRegistersAreFoundByNameForEachBindlessForm)
    {
        Ptr<ShaderResourceGroupLayout> unbounded = ShaderResourceGroupLayout::Create();
        unbounded->SetBindingSlot(7);
        unbounded->AddShaderInput(ShaderInputImageUnboundedArrayDescriptor(VQ::Name("m_Texture2D"), ShaderInputImageAccess::Read, ShaderInputImageType::Image2D, 1, 0));
        unbounded->AddShaderInput(ShaderInputImageUnboundedArrayDescriptor(VQ::Name("m_RWTexture2D"), ShaderInputImageAccess::ReadWrite, ShaderInputImageType::Image2D, 2, 0));
        unbounded->AddShaderInput(ShaderInputImageUnboundedArrayDescriptor(VQ::Name("m_TextureCube"), ShaderInputImageAccess::Read, ShaderInputImageType::ImageCube, 3, 0));
        // In the two buffer inputs the first 4 is the same, and the number after it is the
        // register expected back: 4 for the read-only buffer and 5 for the read-write one.
        unbounded->AddShaderInput(ShaderInputBufferUnboundedArrayDescriptor(VQ::Name("m_ByteAddressBuffer"), ShaderInputBufferAccess::Read, ShaderInputBufferType::Raw, 4, 4, 0));
        unbounded->AddShaderInput(ShaderInputBufferUnboundedArrayDescriptor(VQ::Name("m_RWByteAddressBuffer"), ShaderInputBufferAccess::ReadWrite, ShaderInputBufferType::Raw, 4, 5, 0));
        ASSERT_TRUE(unbounded->Finalize());

        // A device without the unbounded array feature accepts the call and returns Success, but
        // does not pass it on to the back end.
        Ptr<TestDevice> plain = MakeDevice({});
        m_log.Clear();
        EXPECT_EQ(plain->InitBindlessSrg(*unbounded), ResultCode::Success);
        EXPECT_EQ(m_log.Count("Device0.InitBindlessSrgInternal"), 0);

        DeviceFeatures features;
        features.m_unboundedArrays = true;
        Ptr<TestDevice> device = new TestDevice(m_log);
        // Features are set before Init, which rules out MakeDevice here because it returns a
        // device that is already initialised.
        device->SetFeatures(features);
        ASSERT_EQ(device->Init(0, *m_adapter), ResultCode::Success);
        RecordingTrace trace;
        EXPECT_EQ(device->InitBindlessSrg(*unbounded), ResultCode::Success);
        EXPECT_TRUE(trace.Asserts().empty());
        const BindlessSrgDescriptor& descriptor = device->LastBindlessSrgDescriptor();
        EXPECT_EQ(descriptor.m_roTextureIndex, 1);
        EXPECT_EQ(descriptor.m_rwTextureIndex, 2);
        EXPECT_EQ(descriptor.m_roTextureCubeIndex, 3);
        EXPECT_EQ(descriptor.m_roBufferIndex, 4);
        EXPECT_EQ(descriptor.m_rwBufferIndex, 5);
        // The slot comes from the layout's SetBindingSlot(7), not from one of the shader inputs.
        EXPECT_EQ(descriptor.m_bindlesSrgBindingSlot, 7);

        // A layout without the arrays still reaches the back end, after an assertion per missing register.
        Ptr<ShaderResourceGroupLayout> empty = ShaderResourceGroupLayout::Create();
        empty->SetBindingSlot(2);
        ASSERT_TRUE(empty->Finalize());
        EXPECT_EQ(device->InitBindlessSrg(*empty), ResultCode::Success);
        // Six asserts in a fixed order: one for the number of resource types, then one for each of
        // the five missing registers. The trace needs no Clear before this, as it was checked to
        // hold no asserts after the complete layout.
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Number of resource types supported in the shader mismatches with the BindlessResourceType enum",
                                       "Invalid register id index for bindless read only textures", "Invalid register id index for bindless read write textures",
                                       "Invalid register id index for bindless read only cube textures",
                                       "Invalid register id index for bindless read only buffers", "Invalid register id index for bindless read write buffers" }));
        plain->Shutdown();
        device->Shutdown();
    }
} // namespace
