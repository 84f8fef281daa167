/*
 * Checks how the stack is recorded, how addresses are turned into text, and how the platform layer
 * ends the process and writes to the debugger. Two helper functions record one call chain with
 * three suppress counts into globals, which the tests compare with a real return address and with
 * each other. The globals are overwritten at each run, so a test calls the helpers before reading
 * them. The decoding tests otherwise build frames from addresses whose symbol they know.
 */
#include <VqCore/Debug/DebugPlatform.h>
#include <VqCore/Debug/StackTracer.h>

#include "Common/CapturedOutput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
    using VQ::Debug::StackFrame;
    using VQ::Debug::StackRecorder;
    using VQ::Debug::SymbolStorage;

    constexpr unsigned int Depth = 8;
    // One array per suppress count, filled in a single run so that all three describe the same
    // stack.
    StackFrame g_suppress0[Depth];
    StackFrame g_suppress1[Depth];
    StackFrame g_suppress2[Depth];
    void* g_returnAddress = nullptr;

    // Must stay a real call: if it were inlined, it would have no frame and no return address of
    // its own to compare with.
    __attribute__((noinline)) void RecordThreeWays()
    {
        // Level 0 is the address this function returns to, inside CallsRecordThreeWays, which is
        // what the first recorded entry should hold.
        g_returnAddress = __builtin_extract_return_addr(__builtin_return_address(0));
        StackRecorder::Record(g_suppress0, Depth, 0);
        StackRecorder::Record(g_suppress1, Depth, 1);
        StackRecorder::Record(g_suppress2, Depth, 2);
        asm volatile("" ::: "memory"); // keeps the calls out of tail position
    }

    __attribute__((noinline)) void CallsRecordThreeWays()
    {
        RecordThreeWays();
        // As in the callee, keeps the call from becoming a jump, which would take this function
        // off the recorded stack.
        asm volatile("" ::: "memory");
    }

    TEST(StackRecorder, FirstEntryIsTheCallerOfTheRecordingFunctionAndSuppressSkipsFurther)
    {
        CallsRecordThreeWays();
        EXPECT_EQ(g_suppress0[0].m_programCounter, reinterpret_cast<uintptr_t>(g_returnAddress));
        // Suppress counts 0 and 1 give the same frames.
        for (unsigned int i = 0; i < Depth; ++i)
        {
            EXPECT_EQ(g_suppress0[i].m_programCounter, g_suppress1[i].m_programCounter) << i;
        }
        // A count of 2 drops one more frame, so entry i matches entry i + 1 of the other array.
        // The loop ends at 6 because entry 8 does not exist.
        for (unsigned int i = 0; i + 1 < Depth; ++i)
        {
            EXPECT_EQ(g_suppress2[i].m_programCounter, g_suppress1[i + 1].m_programCounter) << i;
        }
    }

    TEST(SymbolStorage, NamesFunctionsThatAreNotExported)
    {
        CallsRecordThreeWays();
        SymbolStorage::StackLine lines[1];
        SymbolStorage::DecodeFrames(g_suppress0, 1, lines);
        // Only the beginning is compared, because the offset and the address after it depend on
        // the build.
        EXPECT_EQ(std::string(lines[0]).rfind("(anonymous namespace)::CallsRecordThreeWays() (+0x", 0), 0u) << lines[0];
    }

    TEST(StackRecorder, ZeroMaximumWritesNothing)
    {
        // The values 11 and 22 are there to be found again: with a maximum of 0 not even the zero
        // filling may touch the array.
        StackFrame frames[2]{ StackFrame(11), StackFrame(22) };
        EXPECT_EQ(StackRecorder::Record(frames, 0), 0u);
        EXPECT_EQ(frames[0].m_programCounter, 11u);
        EXPECT_EQ(frames[1].m_programCounter, 22u);
    }

    TEST(StackRecorder, SuppressCountsDeeperThanTheStackRecordNothing)
    {
        // The larger counts lie around the sign limit and at the top of the range, where
        // 0xFFFFFFFF + 1 wraps to 0. None may come out as a small count, and the array must end up
        // all zero.
        for (const unsigned int suppress : { 1000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu })
        {
            StackFrame frames[4]{ StackFrame(11), StackFrame(22), StackFrame(33), StackFrame(44) };
            EXPECT_EQ(StackRecorder::Record(frames, 4, suppress), 0u) << suppress;
            for (const StackFrame& frame : frames)
            {
                EXPECT_EQ(frame.m_programCounter, 0u) << suppress;
            }
        }
    }

    TEST(StackRecorder, DeepArrayReturnsDepthReachedAndZeroesTheRest)
    {
        // Far more room than the test's stack needs, so the count returned must stay below it.
        constexpr unsigned int Max = 1024;
        StackFrame frames[Max];
        for (auto& frame : frames)
        {
            // A marker other than zero, so the zeros found after the recorded entries must have
            // been written by Record.
            frame.m_programCounter = 0xdead;
        }
        const unsigned int count = StackRecorder::Record(frames, Max);
        ASSERT_GT(count, 0u);
        ASSERT_LT(count, Max);
        for (unsigned int i = 0; i < count; ++i)
        {
            EXPECT_NE(frames[i].m_programCounter, 0u) << i;
        }
        for (unsigned int i = count; i < Max; ++i)
        {
            EXPECT_EQ(frames[i].m_programCounter, 0u) << i;
        }
    }

    TEST(SymbolStorage, DecodesNamedFramesPackedAndLeavesTheRestEmpty)
    {
        void* terminateFn = dlsym(RTLD_DEFAULT, "_ZSt9terminatev");
        void* qsortFn = dlsym(RTLD_DEFAULT, "qsort");
        ASSERT_NE(terminateFn, nullptr);
        ASSERT_NE(qsortFn, nullptr);
        // One and two bytes into the functions, which the decoded lines must show as +0x1 and
        // +0x2.
        const uintptr_t p1 = reinterpret_cast<uintptr_t>(terminateFn) + 1;
        const uintptr_t p2 = reinterpret_cast<uintptr_t>(qsortFn) + 2;
        const StackFrame frames[3]{ StackFrame(p1), StackFrame(0), StackFrame(p2) };
        SymbolStorage::StackLine lines[3];
        // Filled with 'x', so the empty last line must have been written by DecodeFrames.
        std::memset(lines, 'x', sizeof(lines));
        SymbolStorage::DecodeFrames(frames, 3, lines);

        char expected1[256];
        snprintf(expected1, sizeof(expected1), "std::terminate() (+0x1) [0x%lx]", static_cast<unsigned long>(p1));
        EXPECT_STREQ(lines[0], expected1);
        char suffix2[64];
        snprintf(suffix2, sizeof(suffix2), " (+0x2) [0x%lx]", static_cast<unsigned long>(p2));
        const std::string line2 = lines[1];
        // For qsort the name is left open: the line must only have some text before the offset and
        // the address.
        EXPECT_GT(line2.size(), std::strlen(suffix2));
        EXPECT_THAT(line2, testing::EndsWith(suffix2));
        EXPECT_STREQ(lines[2], "");
    }

    TEST(SymbolStorage, AddressWithoutSymbolGivesTheErrorLine)
    {
        // The address of a local variable lies in no function, so there is no symbol to find.
        int onTheStack = 0;
        const StackFrame frames[1]{ StackFrame(reinterpret_cast<uintptr_t>(&onTheStack)) };
        SymbolStorage::StackLine lines[1];
        SymbolStorage::DecodeFrames(frames, 1, lines);
        EXPECT_STREQ(lines[0], " -- error: unable to obtain symbol name for this frame");
    }

    TEST(SymbolStorage, LongNamesAreCutTo255Characters)
    {
        // std::getline for wide strings demangles to more than 300 characters.
        void* fn = dlsym(RTLD_DEFAULT,
            "_ZSt7getlineIwSt11char_traitsIwESaIwEERSt13basic_istreamIT_T0_ES7_RNSt7__cxx1112basic_stringIS4_S5_T1_EES4_");
        if (!fn)
        {
            GTEST_SKIP() << "symbol not exported by this standard library";
        }
        const StackFrame frames[1]{ StackFrame(reinterpret_cast<uintptr_t>(fn)) };
        SymbolStorage::StackLine lines[1];
        SymbolStorage::DecodeFrames(frames, 1, lines);
        EXPECT_EQ(std::strlen(lines[0]), 255u);
        // The beginning of the name is still there, so the cut is made at the end.
        EXPECT_EQ(std::string(lines[0]).rfind("std::basic_istream<wchar_t", 0), 0u);
    }

    TEST(DebugPlatform, OutputToDebuggerWritesNothingOnThisPlatform)
    {
        // The trace writes its raw output right after this call: anything written here would show every line twice.
        VqTest::CapturedOutput out(1);
        VqTest::CapturedOutput err(2);
        VQ::Debug::Platform::OutputToDebugger("Window", "a line for the debugger\n");
        VQ::Debug::Platform::OutputToDebugger(nullptr, nullptr);
        EXPECT_EQ(err.Stop(), "");
        EXPECT_EQ(out.Stop(), "");
    }

    TEST(DebugPlatform, TerminateEndsAtOnceWithTheCodeAndSkipsExitHandlers)
    {
        // The statement runs in a child process, so the test run itself survives and the exit
        // handler is registered only there. Its text would reach standard error if the process
        // ended through the normal exit path.
        EXPECT_EXIT(
            {
                std::atexit([] { fputs("exit handler ran", stderr); });
                VQ::Debug::Platform::Terminate(7);
            },
            testing::ExitedWithCode(7), testing::Not(testing::HasSubstr("exit handler ran")));
    }
} // namespace
