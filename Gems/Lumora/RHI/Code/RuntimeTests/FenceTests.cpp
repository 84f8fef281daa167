/*
 * Drives Fence, which holds a DeviceFence for each device in its mask, and DeviceFence itself
 * through init, signal, wait, reset and shut-down on a test back end that logs its hooks. The log
 * shows which native calls were made and in what order; FailOn makes a hook fail and RunOn runs
 * code from inside one. A device fence also keeps the thread of an asynchronous wait: a further
 * wait or a shut-down joins it, unless the caller is that very thread. Callbacks therefore run on
 * other threads and report back through atomics, promises or a mutex. A live fence must be shut
 * down before it can be initialised again.
 */
#include <Lumora/RHI/Fence.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/ValidationScope.h>
#include <Tests/Support/Deadline.h>
#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Support/RefusedThreads.h>

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestRhiEnvironment;
    using VqTest::Rhi::ValidationScope;

    // Returns, in call order, the log entries that begin with "Fence" and contain hook. "Init"
    // matches InitInternal as well as InitCrossDeviceInternal, and leaves out ShutdownInternal.
    std::vector<std::string> FenceCalls(TestRhiEnvironment& rhi, const std::string& hook = "")
    {
        std::vector<std::string> calls;
        for (const std::string& call : rhi.Log().Calls())
        {
            // rfind from position 0 can match at the start of the string alone, which makes it a
            // prefix test.
            if (call.rfind("Fence", 0) == 0 && call.find(hook) != std::string::npos)
            {
                calls.push_back(call);
            }
        }
        return calls;
    }

    TEST(Fence, EveryDeviceFenceIsInitialisedWithTheStateAndFlags)
    {
        struct Case
        {
            bool m_shared;
            FenceState m_state;
            std::vector<std::string> m_calls;
        };
        // The enum and the flag are logged as numbers: state 0 is Reset and 1 is Signaled, and
        // flags is 1 when the fence is shared.
        const Case cases[] = {
            { false, FenceState::Reset, { "Fence0.InitInternal state=0 flags=0", "Fence2.InitInternal state=0 flags=0" } },
            { true, FenceState::Signaled, { "Fence0.InitInternal state=1 flags=1", "Fence2.InitInternal state=1 flags=1" } },
        };
        for (const Case& c : cases)
        {
            TestRhiEnvironment rhi(3);
            Ptr<Fence> fence = new Fence();
            fence->SetName(VQ::Name("upload"));
            // Mask 0b101 has bits 0 and 2 set, so of the three devices the middle one gets no
            // fence and Fence1 is absent from the expected calls.
            ASSERT_EQ(fence->Init(0b101, c.m_state, c.m_shared), ResultCode::Success);
            EXPECT_EQ(FenceCalls(rhi), c.m_calls);
            EXPECT_EQ(fence->GetDeviceFence(2)->GetFenceState(), c.m_state);
            // The device index is appended to the owner's name: "upload" and 2 give "upload2". The
            // name was set before Init, when no device fence existed yet.
            EXPECT_EQ(fence->GetDeviceFence(2)->GetName().GetStringView(), "upload2");
        }
    }

    TEST(Fence, ACrossDeviceSourceIsMadeFirstAndAloneIsReset)
    {
        TestRhiEnvironment rhi(2);
        Ptr<Fence> fence = new Fence();
        // The last argument makes device 1 the source. Its native fence must exist before device
        // 0's can be derived from it, so the order is 1, 0 and not ascending. The source is logged
        // with flags=2.
        ASSERT_EQ(fence->Init(0b11, FenceState::Reset, false, 1), ResultCode::Success);
        EXPECT_EQ(FenceCalls(rhi),
            (std::vector<std::string>{ "Fence1.InitInternal state=0 flags=2", "Fence0.InitCrossDeviceInternal source=1" }));

        // Drops the entries of Init, so that what follows counts the signal and the reset alone.
        rhi.Log().Clear();
        EXPECT_EQ(fence->SignalOnCpu(), ResultCode::Success);
        EXPECT_EQ(rhi.Log().Count("Fence0.SignalOnCpuInternal"), 1);
        EXPECT_EQ(rhi.Log().Count("Fence1.SignalOnCpuInternal"), 1);
        EXPECT_EQ(fence->Reset(), ResultCode::Success);
        // A signal goes to both device fences, but a reset goes to the source alone. The last
        // entry is therefore Fence1's reset, and Fence0 has none.
        EXPECT_EQ(FenceCalls(rhi).back(), "Fence1.ResetInternal");
        EXPECT_EQ(rhi.Log().Count("Fence0.ResetInternal"), 0);
        EXPECT_EQ(fence->GetDeviceFence(0)->GetFenceState(), FenceState::Reset) << "device 0 shares the source's signal";

        fence->Shutdown();
        EXPECT_EQ(fence->Reset(), ResultCode::Success) << "unchecked, the shut-down fence has nothing to reset";
    }

    TEST(Fence, AFailingDeviceFenceLeavesNoneInitialised)
    {
        struct Case
        {
            const char* m_failingCall;
            std::optional<int> m_crossDeviceIndex;
        };
        // The failure strikes the second plain fence, then the source itself, then the last fence
        // derived from a source. With source 1 the order is 1, 0, 2, so in the third row two
        // fences already exist when device 2 fails.
        const Case cases[] = {
            { "Fence1.InitInternal state=0 flags=0", std::nullopt },
            { "Fence1.InitInternal state=0 flags=2", 1 },
            { "Fence2.InitCrossDeviceInternal source=1", 1 },
        };
        for (const Case& c : cases)
        {
            TestRhiEnvironment rhi(3);
            rhi.Log().FailOn(c.m_failingCall, ResultCode::OutOfMemory);
            // Installed after FailOn and before Init, so that the single assert of the failed Init
            // is captured.
            VqTest::RecordingTrace trace;
            Ptr<Fence> fence = new Fence();
            EXPECT_EQ(fence->Init(0b111, FenceState::Reset, false, c.m_crossDeviceIndex), ResultCode::OutOfMemory) << c.m_failingCall;
            // The roll-back covers the owner too: the mask returns to 0, and no partly filled
            // fence is left that claims to be initialised.
            EXPECT_EQ(fence->GetDeviceMask(), 0u);
            EXPECT_FALSE(fence->IsInitialized());
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Failed to create a fence" });
            EXPECT_EQ(FenceCalls(rhi, "Init").back(), c.m_failingCall) << "no device after the failing one is initialised";
            // The failing call is logged as well but has nothing to release, hence the minus one.
            // When the source fails first there is 1 init and no shutdown; when device 2 fails
            // last there are 3 inits and 2 shutdowns.
            EXPECT_EQ(FenceCalls(rhi, "ShutdownInternal").size(), FenceCalls(rhi, "Init").size() - 1)
                << "the fences initialised before are released";
            EXPECT_EQ(fence->Reset(), ResultCode::Success) << "unchecked, the rolled-back fence has nothing to reset";
        }
    }

    TEST(Fence, ValidationRefusesCallsOnUninitialisedFences)
    {
        TestRhiEnvironment rhi(1);
        // Fence checks for a missing Init under validation. Without it, a Reset on such a fence
        // returns Success, as the roll-back test shows.
        ValidationScope validation;
        VqTest::RecordingTrace trace;
        Ptr<Fence> fence = new Fence();
        EXPECT_EQ(fence->SignalOnCpu(), ResultCode::InvalidOperation);
        EXPECT_EQ(fence->Reset(), ResultCode::InvalidOperation);

        // One message for SignalOnCpu and one for Reset.
        EXPECT_EQ(trace.Errors(), std::vector<std::string>(2, "Fence: Fence is not initialized!"));

        // A device fence is refused with validation off too: it has no native fence for the back end to signal, reset
        // or wait on (a wait on one never signalled would never return).
        Ptr<DeviceFence> deviceFence = Factory::Get().CreateFence();
        for (const bool checks : { true, false })
        {
            SCOPED_TRACE(checks ? "validation on" : "validation off");
            // Lives for one pass of the loop, so the setting ends before the next pass makes its
            // own.
            const ValidationScope scope(checks);
            trace.Clear();
            EXPECT_EQ(deviceFence->SignalOnCpu(), ResultCode::InvalidOperation);
            EXPECT_EQ(deviceFence->WaitOnCpu(), ResultCode::InvalidOperation);
            EXPECT_EQ(deviceFence->WaitOnCpuAsync([] {}), ResultCode::InvalidOperation);
            EXPECT_EQ(deviceFence->Reset(), ResultCode::InvalidOperation);
            // This getter has no result code to refuse with. It logs the error, which is the fifth
            // message expected below, and answers Reset.
            EXPECT_EQ(deviceFence->GetFenceState(), FenceState::Reset);
            EXPECT_EQ(trace.Errors(), std::vector<std::string>(5, "DeviceFence: DeviceFence is not initialized!"));
        }

        ASSERT_EQ(deviceFence->Init(rhi.Device(0), FenceState::Signaled), ResultCode::Success);
        trace.Clear();
        EXPECT_EQ(deviceFence->Init(rhi.Device(0), FenceState::Signaled), ResultCode::InvalidOperation);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "DeviceFence: DeviceFence is already initialized!" });
        // The count is 1 after two Init calls: the second was turned down before it reached the
        // back end.
        EXPECT_EQ(rhi.Log().Count("Fence0.InitInternal state=1 flags=0"), 1);
    }

    TEST(Fence, ASecondInitOnALiveFenceIsRefusedAndItsWaitersAreStillSignalled)
    {
        // The refusal must not depend on validation, so the whole sequence is run with it on and
        // off.
        for (bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            TestRhiEnvironment rhi(1);
            ValidationScope scope(validation);
            Ptr<Fence> fence = new Fence();
            ASSERT_EQ(fence->Init(1, FenceState::Reset), ResultCode::Success);
            // A reference of the test's own, so that the original device fence can still be
            // compared and signalled even if Init were to replace it.
            const Ptr<DeviceFence> waited = fence->GetDeviceFence(0);
            // Written by the wait thread and read by this one, hence atomic.
            std::atomic<bool> called{ false };
            ASSERT_EQ(waited->WaitOnCpuAsync([&] { called = true; }), ResultCode::Success);

            rhi.Log().Clear();
            VqTest::RecordingTrace trace;
            // Asks for Signaled although the fence was made as Reset. A second init that got
            // through would show in the log as well as in the result.
            EXPECT_EQ(fence->Init(1, FenceState::Signaled), ResultCode::InvalidOperation);
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "Fence: Fence is already initialized!" });
            EXPECT_TRUE(FenceCalls(rhi, "Init").empty()) << "no second set of device fences";
            EXPECT_EQ(fence->GetDeviceFence(0), waited) << "the fence a wait runs on stays the fence's own";

            EXPECT_EQ(fence->SignalOnCpu(), ResultCode::Success);
            // Up to 500 polls of 2 ms, about a second in all, so that a lost signal fails the
            // expectation below and does not hang the loop.
            for (int attempt = 0; attempt < 500 && !called; ++attempt)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            EXPECT_TRUE(called) << "signalling the fence ends the wait begun before the refused Init";
            waited->SignalOnCpu(); // lets the wait thread end should the fence have been replaced
            // Joins the wait thread, whose callback refers to the local called, before that local
            // is destroyed at the end of the pass.
            fence->Shutdown();

            // The same rule for a device fence without an owner: the state stays Reset although
            // the refused Init asked for Signaled.
            Ptr<DeviceFence> single = Factory::Get().CreateFence();
            ASSERT_EQ(single->Init(rhi.Device(0), FenceState::Reset), ResultCode::Success);
            EXPECT_EQ(single->Init(rhi.Device(0), FenceState::Signaled), ResultCode::InvalidOperation);
            EXPECT_EQ(single->GetFenceState(), FenceState::Reset);
            EXPECT_EQ(rhi.Log().Count("Fence0.InitInternal state=1 flags=0"), 0) << "the back end is not asked for a second fence";
        }
    }

    // The back end's set-up of a device fence may ask for a start again before the fence is bound: a second native
    // fence would be made and the first lost, with whatever waits on it.
    TEST(DeviceFence, AStartAskedForFromInsideItsOwnSetUpIsRefused)
    {
        struct Case
        {
            const char* m_hook;
            bool m_crossDevice;
        };
        // The fence under test is on device 1 and the source on device 0, so both hook names begin
        // with Fence1.
        for (const Case& c : { Case{ "Fence1.InitInternal state=0 flags=0", false }, Case{ "Fence1.InitCrossDeviceInternal source=0", true } })
        {
            SCOPED_TRACE(c.m_hook);
            TestRhiEnvironment rhi(2);
            Ptr<DeviceFence> source = Factory::Get().CreateFence();
            ASSERT_EQ(source->Init(rhi.Device(0), FenceState::Reset), ResultCode::Success);
            Ptr<DeviceFence> fence = Factory::Get().CreateFence();
            // Shared by the outer start, the nested one and the restart, so that the three take
            // the same path in a given row.
            const auto start = [&] { return c.m_crossDevice ? fence->InitCrossDevice(rhi.Device(1), source) : fence->Init(rhi.Device(1), FenceState::Reset); };
            VqTest::RecordingTrace trace;
            bool acted = false;
            ResultCode inner = ResultCode::Success;
            // The hook runs inside the back end's set-up, when the outer start has begun but not
            // yet returned.
            rhi.Log().RunOn(c.m_hook,
                [&]
                {
                    // exchange returns the old value, which is false on the first call and true
                    // afterwards. Without this guard, a nested start that was let through would
                    // reach the hook again and recurse without end.
                    if (!std::exchange(acted, true))
                    {
                        inner = start();
                    }
                });
            EXPECT_EQ(start(), ResultCode::Success);
            // Removes the lambda before the restart below reaches the same hook; it also refers to
            // locals that end with this pass.
            rhi.Log().RunOn(c.m_hook, nullptr);
            EXPECT_EQ(inner, ResultCode::InvalidOperation);
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "DeviceFence: DeviceFence is already initialized!" });
            // Checked before the restart, which adds a second entry to the same log.
            EXPECT_EQ(rhi.Log().Count(c.m_hook), 1) << "one native fence";
            fence->Shutdown();
            EXPECT_EQ(start(), ResultCode::Success) << "started again once shut down";
            // The derived fence is shut down before the source it was made from.
            fence->Shutdown();
            source->Shutdown();
        }
    }

    // Nor may its release ask for a second release of the same native fence.
    TEST(DeviceFence, AShutdownAskedForFromInsideItselfRunsOnce)
    {
        TestRhiEnvironment rhi(1);
        Ptr<DeviceFence> fence = Factory::Get().CreateFence();
        ASSERT_EQ(fence->Init(rhi.Device(0), FenceState::Reset), ResultCode::Success);
        bool acted = false;
        // Calls Shutdown again from inside the back end's release. The guard limits this to one
        // nested call, so that a release which ran twice would show as a count of 2 and not as
        // endless recursion.
        rhi.Log().RunOn("Fence0.ShutdownInternal",
            [&]
            {
                if (!std::exchange(acted, true))
                {
                    fence->Shutdown();
                }
            });
        fence->Shutdown();
        rhi.Log().RunOn("Fence0.ShutdownInternal", nullptr);
        EXPECT_EQ(rhi.Log().Count("Fence0.ShutdownInternal"), 1);
        EXPECT_FALSE(fence->IsInitialized());
        ASSERT_EQ(fence->Init(rhi.Device(0), FenceState::Reset), ResultCode::Success) << "started again once shut down";
        fence->Shutdown();
        // The log was not cleared, so this adds up both lives of the fence: one release before the
        // restart and one after it.
        EXPECT_EQ(rhi.Log().Count("Fence0.ShutdownInternal"), 2);
    }

    TEST(DeviceFence, AsyncWaitsRunTheirCallbacksInOrderOnceSignalled)
    {
        TestRhiEnvironment rhi(1);
        Ptr<DeviceFence> fence = Factory::Get().CreateFence();
        ASSERT_EQ(fence->Init(rhi.Device(0), FenceState::Reset), ResultCode::Success);

        // The callbacks run on wait threads, so they take this lock before they touch order.
        std::mutex mutex;
        std::vector<std::string> order;
        std::atomic<bool> firstRan{ false };
        ASSERT_EQ(fence->WaitOnCpuAsync(
                      [&]
                      {
                          // Holds the first callback back for a while. If the second wait did not
                          // join the first thread, its callback could overtake this one and record
                          // "second before first".
                          std::this_thread::sleep_for(std::chrono::milliseconds(20));
                          std::lock_guard lock(mutex);
                          order.push_back("first");
                          firstRan = true;
                      }),
            ResultCode::Success);
        // Leaves time for a callback that wrongly ignored the missing signal to run and be
        // noticed.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(firstRan) << "the callback waits for the signal";

        fence->SignalOnCpu();
        // The second call joins the first wait thread before it starts its own.
        ASSERT_EQ(fence->WaitOnCpuAsync(
                      [&]
                      {
                          std::lock_guard lock(mutex);
                          order.push_back(firstRan ? "second" : "second before first");
                      }),
            ResultCode::Success);
        // True as soon as the second call has returned, since that call joined the thread on which
        // firstRan is set.
        EXPECT_TRUE(firstRan);
        // Joins the second wait thread, so order can then be read without the lock.
        fence->Shutdown();
        EXPECT_EQ(order, (std::vector<std::string>{ "first", "second" }));
        EXPECT_EQ(rhi.Log().Count("Fence0.ShutdownInternal"), 1);
    }

    TEST(DeviceFence, AnEmptyCallbackIsRefused)
    {
        TestRhiEnvironment rhi(1);
        Ptr<DeviceFence> fence = Factory::Get().CreateFence();
        // Signaled, so that a wait has nothing to block on and the refusal below is owed to the
        // empty callback.
        ASSERT_EQ(fence->Init(rhi.Device(0), FenceState::Signaled), ResultCode::Success);
        VqTest::RecordingTrace trace;
        EXPECT_EQ(fence->WaitOnCpuAsync(SignalCallback()), ResultCode::InvalidOperation);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "DeviceFence: Callback is null." });
    }

    TEST(DeviceFence, AWaitWhoseThreadCannotStartIsAFailureAndLeavesTheFenceUsable)
    {
        // Told the wait had started, an owner would wait for a callback that no thread is left to run.
        const auto run = []()
        {
            const VqTest::Deadline deadline("a wait whose thread could not start", std::chrono::seconds(10));
            TestRhiEnvironment rhi(1);
            Ptr<DeviceFence> fence = Factory::Get().CreateFence();
            // The fence is initialised before new threads are refused. If the refusal cannot be
            // set up, the case cannot be tested, and exit code 6 keeps that from passing as
            // success.
            if (fence->Init(rhi.Device(0), FenceState::Signaled) != ResultCode::Success || !VqTest::RefuseNewThreads())
            {
                std::_Exit(6);
            }
            VqTest::RecordingTrace trace;
            bool ran = false;
            if (fence->WaitOnCpuAsync([&ran] { ran = true; }) == ResultCode::Success)
            {
                std::_Exit(3);
            }
            if (trace.Errors() != std::vector<std::string>{ "DeviceFence: The thread of an asynchronous wait could not be started." })
            {
                std::_Exit(4);
            }
            // A blocking wait needs no new thread, and the fence is signaled, so it must still
            // succeed after the failed asynchronous one.
            const bool waited = fence->WaitOnCpu() == ResultCode::Success;
            fence->Shutdown();
            // Decided after Shutdown: a callback that ran gives 5, otherwise a refused blocking
            // wait gives 7, otherwise 0. _Exit ends the process without running destructors or
            // exit handlers.
            std::_Exit(ran ? 5 : !waited ? 7 : 0);
        };
        // EXPECT_EXIT runs the body in a child process, so refusing threads and leaving through
        // _Exit do not affect the other tests. The exit code is the way back for the result.
        EXPECT_EXIT(run(), testing::ExitedWithCode(0), "")
            << "3: reported as started, 4: not reported, 5: the callback ran, 6: no refusal, 7: the fence refused a wait";
    }

    TEST(DeviceFence, WaitsChainedFromTheirCallbacksLeaveNoThreadBehind)
    {
        // Each callback starts the next wait on its own wait thread, which cannot join itself; a thread neither joined
        // nor detached keeps its stack mapped for as long as the process lives.
        const auto mappings = []()
        {
            // Linux lists one mapping on each line of this file, so the number of newlines is the
            // number of mappings.
            std::ifstream maps("/proc/self/maps");
            return std::count(std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>(), '\n');
        };
        TestRhiEnvironment rhi(1);
        Ptr<DeviceFence> fence = Factory::Get().CreateFence();
        ASSERT_EQ(fence->Init(rhi.Device(0), FenceState::Signaled), ResultCode::Success);
        constexpr int Rounds = 200;
        std::atomic<int> round{ 0 };
        std::promise<void> done;
        // Named and captured by reference so that the callback can pass itself on to the next
        // wait. It must outlive the chain, which the promise and the Shutdown below see to.
        std::function<void()> next = [&]()
        {
            // The count goes up before the decision, so the chain makes 200 callbacks: the first
            // 199 start another wait, and the 200th sets the promise and starts none.
            if (++round == Rounds)
            {
                done.set_value();
                return;
            }
            fence->WaitOnCpuAsync(next);
        };
        ASSERT_EQ(fence->WaitOnCpuAsync(next), ResultCode::Success);
        done.get_future().wait();
        fence->Shutdown();
        // The baseline is taken after a complete chain, so that memory which a first run maps and
        // keeps for reuse is not mistaken for leaked stacks.
        const auto settled = mappings();
        round = 0;
        // A promise can be fulfilled just once, so the second chain needs its own, and next is
        // assigned a new lambda that refers to it.
        std::promise<void> again;
        next = [&]()
        {
            if (++round == Rounds)
            {
                again.set_value();
                return;
            }
            fence->WaitOnCpuAsync(next);
        };
        ASSERT_EQ(fence->Init(rhi.Device(0), FenceState::Signaled), ResultCode::Success);
        ASSERT_EQ(fence->WaitOnCpuAsync(next), ResultCode::Success);
        again.get_future().wait();
        fence->Shutdown();
        // The limit is 200 / 4 = 50 new mappings. A chain that left its threads behind would keep
        // at least a stack for nearly each of its 200 waits, far above that.
        EXPECT_LT(mappings() - settled, Rounds / 4) << "the stacks of the chained wait threads stay mapped";
    }

    TEST(DeviceFence, AWaitStartedFromACallbackWhileTheFrameJoinsIsJoinedToo)
    {
        // The frame's call takes the running wait thread's handle to join it; that thread's callback starts a wait of
        // its own meanwhile. The frame's next wait must come after that one, and a shut-down must not return before it.
        for (const bool shutsDown : { false, true })
        {
            TestRhiEnvironment rhi(1);
            Ptr<DeviceFence> fence = Factory::Get().CreateFence();
            ASSERT_EQ(fence->Init(rhi.Device(0), FenceState::Signaled), ResultCode::Success);
            VqTest::RecordingTrace trace;
            std::mutex orderMutex;
            std::vector<std::string> order;
            const auto note = [&](const char* what)
            {
                std::lock_guard lock(orderMutex);
                order.emplace_back(what);
            };
            // Holds the first callback back until the frame is about to make its call, so that the
            // chained wait begins while that call is joining.
            std::atomic<bool> frameCalling{ false };
            ASSERT_EQ(fence->WaitOnCpuAsync(
                          [&]
                          {
                              while (!frameCalling)
                              {
                                  std::this_thread::yield();
                              }
                              // No signal tells that the frame's call is joining this thread: give it the time to get there.
                              std::this_thread::sleep_for(std::chrono::milliseconds(50));
                              // Issued on the wait thread while the frame's call is joining that
                              // same thread. The thread started here did not exist when the join
                              // began, so the frame's call has to look for a new one afterwards.
                              fence->WaitOnCpuAsync(
                                  [&]
                                  {
                                      note("chained begins");
                                      // Keeps the chained callback busy, so that a frame that
                                      // failed to wait for it would note its own entry, or return
                                      // from Shutdown, between the two notes.
                                      std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                      note("chained ends");
                                  });
                          }),
                ResultCode::Success);
            frameCalling = true;
            // These two must come first in both variants; the variant with a further wait adds its
            // own note at the end.
            std::vector<std::string> expected{ "chained begins", "chained ends" };
            if (shutsDown)
            {
                // The chained callback has to be finished when this returns, as order is compared
                // right afterwards with no other synchronisation.
                fence->Shutdown();
            }
            else
            {
                std::promise<void> done;
                ASSERT_EQ(fence->WaitOnCpuAsync(
                              [&]
                              {
                                  note("frame's");
                                  done.set_value();
                              }),
                    ResultCode::Success);
                // The frame's callback runs on its own thread, so this blocks until its note is
                // written. Shutdown then joins that thread.
                done.get_future().wait();
                fence->Shutdown();
                expected.push_back("frame's");
            }
            // Keeps a thread that was wrongly left running from changing order during the
            // comparison.
            std::lock_guard lock(orderMutex);
            EXPECT_EQ(order, expected) << (shutsDown ? "shut down" : "next wait");
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
        }
    }

    TEST(DeviceFence, ShutdownFromItsOwnCallbackDoesNotJoinItself)
    {
        // A signaled fence runs the callback at once, often before the call that
        // started the wait thread has stored its handle: many rounds, so that the
        // callback's shutdown meets the handle both stored and not yet stored.
        TestRhiEnvironment rhi(1);
        for (int round = 0; round < 50; ++round)
        {
            Ptr<DeviceFence> fence = Factory::Get().CreateFence();
            ASSERT_EQ(fence->Init(rhi.Device(0), FenceState::Signaled), ResultCode::Success);
            std::atomic<bool> done{ false };
            ASSERT_EQ(fence->WaitOnCpuAsync(
                          [&]
                          {
                              // Runs on the fence's own wait thread, so Shutdown has to recognise
                              // its caller and let the thread go without a join.
                              fence->Shutdown();
                              done = true;
                          }),
                ResultCode::Success);
            // A bounded poll of about a second: after a deadlock done would stay false, and the
            // assertion below would name the round.
            for (int attempt = 0; attempt < 500 && !done; ++attempt)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            ASSERT_TRUE(done) << "a self-join would deadlock the wait thread (round " << round << ")";
            EXPECT_FALSE(fence->IsInitialized());
            // Shutdown did not join the wait thread (it detached itself): the fence starts again all the same.
            ASSERT_EQ(fence->Init(rhi.Device(0), FenceState::Signaled), ResultCode::Success);
            ASSERT_EQ(fence->WaitOnCpuAsync([] {}), ResultCode::Success);
            // Called from the test's thread this time, so the ordinary join applies to the second
            // wait.
            fence->Shutdown();
        }
    }

    //! A fence as its owner holds it.
    struct HeldFence
    {
        Ptr<Fence> m_fence = new Fence();
    };

    // Three device fences, alone or with a cross-device source, through every order of start and stop, failing at
    // the last device, with a signal and both kinds of wait as their real use. No row destroys a fence under a wait
    // that nothing signals: its shut-down joins that wait, as the GPU's signal would end it.
    TEST(Fence, LifecycleMatrixAloneOrWithACrossDeviceSource)
    {
        for (const std::optional<int> source : { std::optional<int>(), std::optional<int>(1) })
        {
            SCOPED_TRACE(source ? "with a cross-device source" : "alone");
            TestRhiEnvironment rhi(3);
            VqTest::LifecycleCalls<HeldFence> calls;
            calls.make = [] { return std::make_unique<HeldFence>(); };
            calls.start = [source](HeldFence& held) { return held.m_fence->Init(0b111, FenceState::Reset, false, source) == ResultCode::Success; };
            calls.stop = [](HeldFence& held) { held.m_fence->Shutdown(); };
            // Device 2 is the last to be made in both variants, 0, 1, 2 alone and 1, 0, 2 with
            // source 1, so two device fences have to be rolled back. The injected failure is
            // removed again before returning, so that later starts in the same environment can
            // succeed.
            calls.failingStart = [&rhi, source](HeldFence& held)
            {
                const char* failing = source ? "Fence2.InitCrossDeviceInternal source=1" : "Fence2.InitInternal state=0 flags=0";
                rhi.Log().FailOn(failing, ResultCode::OutOfMemory);
                const bool started = held.m_fence->Init(0b111, FenceState::Reset, false, source) == ResultCode::Success;
                rhi.Log().StopFailing(failing);
                return started;
            };
            // Turns the state into text that can be compared. After a start it reads "started,
            // mask 7, state 0, state 0, state 0", as mask 0b111 is 7 and Reset is 0. "none" means
            // that there is no device fence, "stopped" that one exists but is not initialised.
            calls.state = [](HeldFence& held)
            {
                Fence& fence = *held.m_fence;
                std::string text = std::string(fence.IsInitialized() ? "started" : "not started") + ", mask " + std::to_string(fence.GetDeviceMask());
                for (int device = 0; device < 3; ++device)
                {
                    const Ptr<DeviceFence> deviceFence = fence.GetDeviceFence(device);
                    text += !deviceFence ? ", none"
                        : deviceFence->IsInitialized() ? ", state " + std::to_string(static_cast<int>(deviceFence->GetFenceState()))
                                                      : ", stopped";
                }
                return text;
            };
            calls.use = [](HeldFence& held)
            {
                // Signalled before the waits, so that the callback on device 0 and the blocking
                // wait on device 2 can both finish.
                EXPECT_EQ(held.m_fence->SignalOnCpu(), ResultCode::Success);
                std::promise<void> heard;
                EXPECT_EQ(held.m_fence->GetDeviceFence(0)->WaitOnCpuAsync([&heard] { heard.set_value(); }), ResultCode::Success);
                // Limited to 10 seconds, so that a callback which does not come is reported as a
                // failure and does not block the matrix.
                EXPECT_EQ(heard.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
                EXPECT_EQ(held.m_fence->GetDeviceFence(2)->WaitOnCpu(), ResultCode::Success);
            };
            VqTest::RunLifecycleMatrix(calls);
        }
    }
} // namespace
