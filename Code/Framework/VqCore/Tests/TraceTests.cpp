/*
 * Checks the default trace by capturing stdout or stderr around a call and comparing the exact
 * text, then checks which trace object is installed. Constructing an ITrace installs it and
 * destroying it uninstalls it, so the later tests use a short inner scope to change the
 * process-wide instance and compare addresses before and after.
 */
#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using VQ::Debug::ITrace;

    TEST(DefaultTrace, PrintfWritesWindowColonMessageToStdout)
    {
        testing::internal::CaptureStdout();
        ITrace::Instance().Printf("Window", "value %d", 42);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Window: value 42\n");
    }

    TEST(DefaultTrace, AssertReportsOneLineOnStderrAndReturns)
    {
        testing::internal::CaptureStderr();
        bool continued = false;
        VQ_Assert(1 + 1 == 3, "broken %s", "arithmetic");
        // Reached only if the failed assert returns to its caller instead of ending the process.
        continued = true;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(continued);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // starts-with test.
        EXPECT_EQ(err.rfind("Assert: ", 0), 0u) << err;
        EXPECT_NE(err.find("broken arithmetic\n"), std::string::npos);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    }

    TEST(DefaultTrace, ErrorAndWarningCarryTheWindowName)
    {
        testing::internal::CaptureStderr();
        ITrace::Instance().Error("f.cpp", 7, "fn", "Memory", "out of %s", "space");
        ITrace::Instance().Warning("g.cpp", 9, "gn", "System", "careful");
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: f.cpp:7 (fn): Memory: out of space\nWarning: g.cpp:9 (gn): System: careful\n");
    }

    TEST(DefaultTrace, LongMessagesAreCutTo4095Characters)
    {
        const std::string longText(5000, 'x');
        testing::internal::CaptureStdout();
        // The limit applies to the formatted message alone: of 5000 characters 4095 remain, and
        // the window name and the newline are added on top.
        ITrace::Instance().Printf("W", "%s", longText.c_str());
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "W: " + std::string(4095, 'x') + "\n");
    }

    TEST(DefaultTrace, LatestConstructedTraceIsInstalledAndDefaultReturnsAfterIt)
    {
        ITrace& before = ITrace::Instance();
        {
            ITrace custom;
            EXPECT_EQ(&ITrace::Instance(), &custom);
        }
        // With the custom trace gone, reports still reach a live default trace.
        EXPECT_EQ(&ITrace::Instance(), &before);
    }

    // With no trace installed, threads that report at once all install the
    // same default trace and all reach it.
    TEST(DefaultTrace, ThreadsReportingWhileNoTraceIsInstalledAllReachTheOneDefault)
    {
        ITrace& before = ITrace::Instance();
        for (int round = 0; round < 50; ++round)
        {
            {
                // Destroying the latest trace leaves none installed.
                ITrace gone;
            }
            constexpr int Threads = 8;
            // Every thread counts itself in and spins until all eight have arrived, so that the
            // calls to Instance() overlap as closely as possible.
            std::atomic<int> ready{ 0 };
            std::vector<ITrace*> seen(Threads, nullptr);
            std::vector<std::thread> threads;
            for (int t = 0; t < Threads; ++t)
            {
                threads.emplace_back(
                    [&, t]
                    {
                        ready.fetch_add(1);
                        while (ready.load() < Threads)
                        {
                        }
                        // Each thread writes only its own slot and the slots are read after the
                        // joins, so the vector needs no lock.
                        seen[t] = &ITrace::Instance();
                    });
            }
            for (std::thread& thread : threads)
            {
                thread.join();
            }
            for (int t = 0; t < Threads; ++t)
            {
                EXPECT_EQ(seen[t], &before) << "round " << round << " thread " << t;
            }
        }
    }
} // namespace
