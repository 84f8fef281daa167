/*
 * Covers the profiler's console commands and capture location, the budgets with their tracker, and
 * the profiling hooks while profiling is off. The console tests run commands and then compare what
 * a TestProfiler recorded with what the logger was told. The tracker tests share one process-wide
 * registration: Init succeeds for one BudgetTracker at a time, and Reset or destruction gives the
 * place up, so each test has to leave it free for the next. A tracker also remembers the variables
 * it filled and writes null to them at Reset, which is why short-lived variables are handed back
 * first.
 */
#include "Console/ConsoleFixture.h"
#include "TestProfiler.h"
#include "Common/RecordingTrace.h"
#include <Tests/Support/Deadline.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <VqCore/Debug/BudgetTracker.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/ProfilerBus.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Statistics/StatisticalProfilerProxy.h>
#include <VqCore/std/time.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using VQ::Debug::Budget;
    using VQ::Debug::BudgetTracker;

    using VqTests::TestProfiler;

    // Adds to the console fixture a checked way to run a command and two readers for its effects,
    // one for the log and one for the recorded requests.
    class ProfilerCaptureTest : public VqTests::ConsoleFixture
    {
    protected:
        // Only asks that the console carried the command out. That also holds with no profiler
        // registered, so the effect has to be checked separately.
        void Run(const char* command) { EXPECT_TRUE(m_console->PerformCommand(command).IsSuccess()) << command; }

        //! What was logged about capture files (the console logs the commands it runs as well).
        std::vector<std::string> CaptureFileLines() const
        {
            std::vector<std::string> lines;
            for (const std::string& message : LoggedMessages())
            {
                // With a start position of 0, rfind can match only at the very beginning, which
                // makes this a starts-with test.
                if (message.rfind("Setting capture file", 0) == 0)
                {
                    lines.push_back(message);
                }
            }
            return lines;
        }

        //! Whether `request` is "<kind> <location>/capture_<name>_<seconds>.json" for a time within [before, after].
        static bool IsCaptureRequest(const std::string& request, const std::string& prefix, long long before, long long after)
        {
            // The file name carries the second at which the command ran, which the test knows only
            // as a range. With before 100 and after 101, both "<prefix>100.json" and
            // "<prefix>101.json" are accepted, so a clock tick during the command does no harm.
            for (long long second = before; second <= after; ++second)
            {
                if (request == prefix + std::to_string(second) + ".json")
                {
                    return true;
                }
            }
            return false;
        }
    };

    TEST_F(ProfilerCaptureTest, CommandsReachTheRegisteredProfilerOnly)
    {
        for (const char* name : { "ProfilerCaptureFrame", "ProfilerStartCapture", "ProfilerEndCapture" })
        {
            VQ::ConsoleFunctorBase* command = m_console->FindCommand(name);
            ASSERT_NE(command, nullptr) << name;
            // Compares the whole flag value, so an extra flag fails as much as a missing one.
            EXPECT_EQ(static_cast<VQ::u32>(command->GetFlags()), 0x101u);
        }
        // No profiler exists yet: the commands still succeed, but no capture file may be
        // announced.
        Run("ProfilerCaptureFrame");
        Run("ProfilerEndCapture");
        EXPECT_TRUE(CaptureFileLines().empty());

        TestProfiler profiler;
        // Read before the first command and again after the last, so the two values enclose every
        // time stamp in the requests.
        const long long before = VQStd::GetTimeNowSecond();
        Run("ProfilerCaptureFrame");
        Run("ProfilerStartCapture");
        Run("ProfilerEndCapture");
        const long long after = VQStd::GetTimeNowSecond();
        // Stops the test here if a request is missing, since the lines below index the vector.
        ASSERT_EQ(profiler.m_requests.size(), 3u);
        EXPECT_TRUE(IsCaptureRequest(profiler.m_requests[0], "frame @user@/Profiler/capture_single_", before, after)) << profiler.m_requests[0];
        EXPECT_TRUE(IsCaptureRequest(profiler.m_requests[1], "start @user@/Profiler/capture_multi_", before, after)) << profiler.m_requests[1];
        EXPECT_EQ(profiler.m_requests[2], "end");
        // Three commands but two lines: ending a capture names no file.
        ASSERT_EQ(CaptureFileLines().size(), 2u);
        // Skips the six characters of "frame " to leave the path alone, so the path logged must be
        // the very one the profiler was given.
        EXPECT_EQ(CaptureFileLines()[0], "Setting capture file to " + profiler.m_requests[0].substr(6));

        // Above Info the logger is not told.
        m_logger->SetLogLevel(VQ::LogLevel::Warn);
        Run("ProfilerCaptureFrame");
        EXPECT_EQ(CaptureFileLines().size(), 2u);
        // The log level affects the message only: the fourth request arrives although the number
        // of lines stayed at two.
        EXPECT_EQ(profiler.m_requests.size(), 4u);
    }

    TEST_F(ProfilerCaptureTest, CaptureLocationComesFromTheSettings)
    {
        VQ::SettingsRegistryImpl registry;
        // The location is looked up through the registered settings interface, so the local
        // registry has no effect before this.
        ASSERT_TRUE(VQ::Interface<VQ::SettingsRegistryInterface>::Register(&registry).IsSuccess());
        // A registry that has no value for the key leaves the default folder in place.
        EXPECT_STREQ(VQ::Debug::GetProfilerCaptureLocation().c_str(), "@user@/Profiler");
        registry.Set("/ZENO/VqCore/Debug/Profiler/CaptureLocation", "");
        EXPECT_STREQ(VQ::Debug::GetProfilerCaptureLocation().c_str(), "@user@/Profiler");
        // The setting is read when the location is asked for: a new value shows in the next call,
        // with nothing to restart.
        registry.Set("/ZENO/VqCore/Debug/Profiler/CaptureLocation", "/tmp/captures");
        EXPECT_STREQ(VQ::Debug::GetProfilerCaptureLocation().c_str(), "/tmp/captures");

        // The command has to build its file name from the same setting, not from the default
        // folder.
        TestProfiler profiler;
        const long long before = VQStd::GetTimeNowSecond();
        Run("ProfilerStartCapture");
        const long long after = VQStd::GetTimeNowSecond();
        ASSERT_EQ(profiler.m_requests.size(), 1u);
        EXPECT_TRUE(IsCaptureRequest(profiler.m_requests[0], "start /tmp/captures/capture_multi_", before, after)) << profiler.m_requests[0];
        // The registry is a local object, so it must leave the interface before it is destroyed,
        // or later tests would find a dangling pointer.
        EXPECT_TRUE(VQ::Interface<VQ::SettingsRegistryInterface>::Unregister(&registry).IsSuccess());
    }

    // A location longer than a path can be holds no capture; the captures go to the default folder, and the
    // setting passed over is reported rather than left to look as if it were used.
    TEST_F(ProfilerCaptureTest, ACaptureLocationLongerThanAPathIsReportedAndTheDefaultUsed)
    {
        VQ::SettingsRegistryImpl registry;
        ASSERT_TRUE(VQ::Interface<VQ::SettingsRegistryInterface>::Register(&registry).IsSuccess());
        VqTest::RecordingTrace trace;
        // Five characters of "/tmp/" plus MaxPathLength more, so the location is over the limit
        // whatever that constant is.
        const std::string location = "/tmp/" + std::string(VQ::IO::MaxPathLength, 'c');
        registry.Set("/ZENO/VqCore/Debug/Profiler/CaptureLocation", location.c_str());
        EXPECT_STREQ(VQ::Debug::GetProfilerCaptureLocation().c_str(), "@user@/Profiler");
        EXPECT_EQ(trace.Warnings(),
            std::vector<std::string>{ "Profiler: The capture location setting is longer than a path can be; captures go to @user@/Profiler." });
        EXPECT_TRUE(VQ::Interface<VQ::SettingsRegistryInterface>::Unregister(&registry).IsSuccess());
    }

    TEST(BudgetTracker, BudgetsAreFoundByNameAndReferencesNulledAtReset)
    {
        BudgetTracker tracker;
        ASSERT_TRUE(tracker.Init());
        // Only one tracker can be registered, so this Init is refused while the first one holds
        // the place. It is tried again at the end of the test.
        BudgetTracker second;
        EXPECT_FALSE(second.Init());

        Budget* first = nullptr;
        Budget* again = nullptr;
        Budget* other = nullptr;
        // Asks through the static route, which finds the registered tracker, while the next call
        // asks the tracker directly; both must lead to the same budget.
        BudgetTracker::GetBudgetFromEnvironment(first, "Rendering", 11);
        // The name decides, not the id: "Rendering" exists already, so 22 is ignored and the
        // budget keeps the 11 it was created with.
        tracker.GetBudget(again, "Rendering", 22);
        tracker.GetBudget(other, "Physics", Budget::NameToId("Physics"));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first, again);
        EXPECT_EQ(first->Crc(), 11u);
        EXPECT_STREQ(first->Name(), "Rendering");
        EXPECT_NE(other, first);

        // Writes null through the references passed in above, so those variables must still be
        // alive at this point.
        tracker.Reset();
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(again, nullptr);
        EXPECT_EQ(other, nullptr);

        // No tracker registered any more: the reference is left alone.
        Budget* untouched = reinterpret_cast<Budget*>(0x10);
        // The value 0x10 is a mere marker and is never dereferenced. Finding it unchanged shows
        // that not even null is written when there is no tracker.
        BudgetTracker::GetBudgetFromEnvironment(untouched, "Rendering", 11);
        EXPECT_EQ(untouched, reinterpret_cast<Budget*>(0x10));
        // Reset gave the registration up, so the tracker refused earlier can now start; its
        // destruction frees the place again.
        EXPECT_TRUE(second.Init());
    }

    // A budget asked for before Init was asserted with the tracker's lock held: a trace that, on being told, started
    // the tracker waited for ever on the lock its own thread held.
    TEST(BudgetTracker, ATraceThatStartsTheTrackerWhenToldItWasAskedTooEarlyIsServed)
    {
        VqTest::RecordingTrace trace;
        BudgetTracker tracker;
        bool started = false;
        // Runs inside GetBudget, on the same thread, at the moment the assert is reported. Init
        // needs the tracker's lock, so the report must be made with the lock released.
        trace.m_onReport = [&](const VqTest::RecordingTrace::Report&) { started = tracker.Init(); };
        Budget* budget = nullptr;
        {
            // Guards against a hang, and has a scope of its own so that it covers the one call
            // only.
            VqTest::Deadline deadline("a budget asked for before Init whose trace starts the tracker");
            tracker.GetBudget(budget, "Rendering", 11);
        }
        // The callback refers to locals and would call Init again at any further report, so it is
        // taken out before the checks.
        trace.m_onReport = nullptr;
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "BudgetTracker::GetBudget called before Init" });
        EXPECT_TRUE(started);
        // The early call does not try again after its report, even though the tracker is running
        // by then; the caller has to ask once more.
        EXPECT_EQ(budget, nullptr) << "asked before the tracker started";
        tracker.GetBudget(budget, "Rendering", 11);
        EXPECT_NE(budget, nullptr);
        tracker.Reset();
        EXPECT_EQ(budget, nullptr);
    }

    // A variable handed back is no longer written at Reset: one whose memory went (an object's member, a local)
    // would be overwritten there. The others are still set to null.
    TEST(BudgetTracker, AVariableHandedBackIsNotWrittenAtReset)
    {
        const auto sentinel = reinterpret_cast<Budget*>(0x10);
        for (const bool throughTheEnvironment : { false, true })
        {
            SCOPED_TRACE(throughTheEnvironment);
            BudgetTracker tracker;
            ASSERT_TRUE(tracker.Init());
            // The pointer variable itself lives on the heap, standing for a member of an object
            // that can go before the tracker does.
            auto handedBack = std::make_unique<Budget*>(nullptr);
            Budget* kept = nullptr;
            tracker.GetBudget(*handedBack, "Rendering", 11);
            tracker.GetBudget(kept, "Rendering", 11);
            // Filled twice but handed back once below. Were it remembered twice, one entry would
            // survive and Reset would overwrite the sentinel.
            tracker.GetBudget(*handedBack, "Rendering", 11); // remembered once however often filled
            ASSERT_NE(*handedBack, nullptr);
            if (throughTheEnvironment)
            {
                BudgetTracker::ForgetBudgetFromEnvironment(*handedBack);
            }
            else
            {
                tracker.ForgetBudget(*handedBack);
            }
            EXPECT_EQ(*handedBack, nullptr);
            // The memory is the caller's again, for anything: Reset leaves it alone.
            *handedBack = sentinel;
            tracker.Reset();
            EXPECT_EQ(*handedBack, sentinel);
            // Asked for under the same name but not handed back, so it must still be nulled:
            // forgetting concerns one variable, not the budget.
            EXPECT_EQ(kept, nullptr);
            // Handing back after the reset, or without a tracker, changes nothing but the variable.
            tracker.ForgetBudget(kept);
            // The variable holds the sentinel here, which no tracker handed out, and is set to
            // null all the same.
            BudgetTracker::ForgetBudgetFromEnvironment(*handedBack);
            EXPECT_EQ(*handedBack, nullptr);
        }
    }

    // Init and Reset in every order, an Init refused while another tracker is registered among
    // them: one registered tracker or none, and the budgets it hands out are its own.
    TEST(BudgetTracker, InitAndResetInEveryOrderLeaveOneRegisteredTrackerOrNone)
    {
        // Hands the matrix the steps as callbacks: make, start, a start that is refused, stop, and
        // a text describing the state reached.
        VqTest::LifecycleCalls<BudgetTracker> calls;
        calls.make = [] { return std::make_unique<BudgetTracker>(); };
        calls.start = [](BudgetTracker& tracker) { return tracker.Init(); };
        // Lets another tracker take the registration first, so that Init of the one under test is
        // refused, then resets that other so the next step starts with the place free.
        calls.failingStart = [](BudgetTracker& tracker)
        {
            BudgetTracker other;
            if (!other.Init())
            {
                return true; // the object under test holds the registration: nothing to refuse
            }
            const bool started = tracker.Init();
            other.Reset();
            return started;
        };
        calls.stop = [](BudgetTracker& tracker) { tracker.Reset(); };
        // Asks for one name by both routes: equal pointers mean that the registered tracker is
        // this one. Returning early when none is registered keeps GetBudget from being called on a
        // tracker that was not started, which would assert.
        calls.state = [](BudgetTracker& tracker)
        {
            Budget* fromEnvironment = nullptr;
            BudgetTracker::GetBudgetFromEnvironment(fromEnvironment, "Matrix", 5);
            if (fromEnvironment == nullptr)
            {
                return std::string("none registered");
            }
            Budget* own = nullptr;
            tracker.GetBudget(own, "Matrix", 5);
            const bool same = own == fromEnvironment;
            // Both variables are locals of this callback. Without handing them back, a later Reset
            // would write null into a stack frame that has ended.
            BudgetTracker::ForgetBudgetFromEnvironment(fromEnvironment);
            tracker.ForgetBudget(own);
            return std::string(same ? "registered, its own budgets" : "another's budgets");
        };
        VqTest::RunLifecycleMatrix(calls);
        // Every tracker made by the matrix is destroyed by now, so the static route must find
        // nothing and leave the null in place.
        Budget* left = nullptr;
        BudgetTracker::GetBudgetFromEnvironment(left, "Matrix", 5);
        EXPECT_EQ(left, nullptr) << "a tracker stayed registered after every object was gone";
    }

    // Trackers made on several threads at once: one registration wins, and only its Init says so. A tracker
    // whose registration was refused has no budgets to hand out.
    TEST(BudgetTracker, ConcurrentInitsLeaveExactlyOneStarted)
    {
        VqTest::RecordingTrace trace;
        constexpr int Threads = 4;
        for (int round = 0; round < 300; ++round)
        {
            // New trackers in each round, so every round is again a race for a free registration.
            BudgetTracker trackers[Threads];
            std::atomic<int> ready{ 0 };
            std::atomic<int> started{ 0 };
            std::vector<std::thread> threads;
            for (int i = 0; i < Threads; ++i)
            {
                // The index is captured by value because the loop goes on changing it; the rest is
                // captured by reference and outlives the threads, which are joined in the same
                // round.
                threads.emplace_back(
                    [&, i]
                    {
                        ready.fetch_add(1);
                        // Spins until all four threads have arrived, so that the Init calls
                        // overlap as closely as possible instead of following the order of thread
                        // creation.
                        while (ready.load() < Threads)
                        {
                        }
                        if (trackers[i].Init())
                        {
                            started.fetch_add(1);
                        }
                    });
            }
            for (std::thread& thread : threads)
            {
                thread.join();
            }
            ASSERT_EQ(started.load(), 1) << "round " << round;
            // Resets the three refused trackers too, which has to pass without an assert, and
            // frees the registration for the next round.
            for (BudgetTracker& tracker : trackers)
            {
                tracker.Reset();
            }
            // The message is built only when the check fails, so front() is not reached on an
            // empty list.
            ASSERT_TRUE(trace.Asserts().empty()) << "round " << round << ": " << trace.Asserts().front();
        }
    }

    TEST(Budget, IdsFoldCaseAndJoinTheStatisticalProfilers)
    {
        EXPECT_EQ(Budget::NameToId("VqCore"), Budget::NameToId("vqcore"));
        // The id equals the CRC-32 of the lower-case name, which is why "VqCore" and "vqcore"
        // share one.
        EXPECT_EQ(Budget::NameToId("VqCore"), static_cast<VQ::u32>(VQ::Crc32("vqcore")));
        // A null name gives id 0 instead of being read.
        EXPECT_EQ(Budget::NameToId(nullptr), 0u);
        EXPECT_EQ(Budget::NameToId(""), 0u);
        EXPECT_EQ(Budget("Audio").Crc(), Budget::NameToId("audio"));

        VQ::Statistics::StatisticalProfilerProxy proxy;
        // No profiler is known under 77 until a budget with that id is constructed; the proxy has
        // to exist before that.
        EXPECT_EQ(proxy.GetProfiler(77), nullptr);
        Budget budget("Game", 77);
        auto* profiler = proxy.GetProfiler(77);
        ASSERT_NE(profiler, nullptr);
        profiler->AddStatistic(VQ::Crc32("tick"), "tick", "us");
        // Another name with the same id joins the profiler that is already there. The "tick"
        // statistic added before must survive, which shows that the profiler was not replaced.
        Budget sameId("OtherName", 77);
        EXPECT_EQ(proxy.GetProfiler(77), profiler);
        EXPECT_NE(profiler->GetStatistic(VQ::Crc32("tick")), nullptr);
    }

    TEST(ProfileHooks, DoNothingWhileProfilingIsOff)
    {
        // With profiling off these getters give null, and the hooks below must accept whatever
        // their budget getters return.
        EXPECT_EQ(GetVqBudgetVqCore(), nullptr);
        EXPECT_EQ(GetVqBudgetPhysics(), nullptr);
        int ran = 0;
        {
            // Mixes format arguments, integer and floating-point counters, so that each form also
            // has to compile while it does nothing.
            VQ_PROFILE_SCOPE(VqCore, "step %d", 1);
            VQ::Debug::ProfileScope::BeginRegion(GetVqBudgetGame(), "region %s", "a");
            VQ::Debug::ProfileScope::EndRegion(GetVqBudgetGame());
            VQ::Debug::Profiler::ReportCounter(GetVqBudgetSystem(), L"count", VQ::u16(3));
            VQ::Debug::Profiler::ReportCounter(GetVqBudgetSystem(), L"ratio", 0.5);
            VQ::Debug::Profiler::ReportProfileEvent(GetVqBudgetSystem(), "event");
            // Counts the passes through the block: a macro that swallowed or repeated the
            // statements after it would not leave exactly 1.
            ++ran;
        }
        EXPECT_EQ(ran, 1);
    }

    // Budgets asked for and handed back on other threads while the tracker resets: each call finds a tracker with
    // its registry or none, and the tracker starts again afterwards.
    TEST(BudgetTracker, BudgetsAskedForWhileTheTrackerResetsOnAnotherThread)
    {
        for (int round = 0; round < 50; ++round)
        {
            BudgetTracker tracker;
            ASSERT_TRUE(tracker.Init());
            std::atomic<bool> go{false};
            std::vector<std::thread> threads;
            for (int t = 0; t < 3; ++t)
            {
                threads.emplace_back([&] {
                    // Holds the threads back until the flag is set, so that their calls fall
                    // together with the Reset below.
                    while (!go)
                    {
                    }
                    for (int i = 0; i < 200; ++i)
                    {
                        // A new local in each pass. It must be handed back before the pass ends,
                        // since Reset may come at any moment and writes to the variables still
                        // remembered. Its value is not checked: set or null are both right,
                        // depending on which side of the Reset the call fell.
                        Budget* b = nullptr;
                        BudgetTracker::GetBudgetFromEnvironment(b, "Threaded", 7);
                        BudgetTracker::ForgetBudgetFromEnvironment(b);
                    }
                });
            }
            go = true;
            tracker.Reset();
            for (std::thread& thread : threads)
            {
                thread.join();
            }
            // All threads are joined by now, so this Init meets no competing calls and shows that
            // the tracker can be used again.
            EXPECT_TRUE(tracker.Init());
            tracker.Reset();
        }
    }
} // namespace
