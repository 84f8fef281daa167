#pragma once
// Runs a piece of a test on a thread with a small stack, then ends the process
// with code 0. Meant as the statement of a death test
// (EXPECT_EXIT(VqTest::ExitAfterRunningOnSmallStack(...), testing::ExitedWithCode(0), "")):
// a walk that recurses once per element of its input then overflows at once
// instead of by luck of the main thread's size, and the overflow fails that
// test alone instead of ending the test program. Plain POSIX threads, so that
// test programs without the framework can use it too.

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace VqTest
{
#if defined(__SANITIZE_THREAD__)
    //! ThreadSanitizer's instrumentation makes frames several times larger: a walk whose depth
    //! its limits bound still fits in four times the stack, one that recurses per element of a
    //! long input still overflows it.
    inline constexpr std::size_t SmallStackBytes = 4 * 1024 * 1024;
#elif defined(__SANITIZE_ADDRESS__)
    //! AddressSanitizer gives every local whose address is taken a slot of its own between guard
    //! zones, so a frame with many such locals grows about twentyfold (the regular-expression
    //! compiler's emitting step takes 6 KB a level, 12 MB at its deepest): a walk whose depth its
    //! limits bound fits in sixteen times the stack, one that recurses per element of a long input
    //! still overflows it.
    inline constexpr std::size_t SmallStackBytes = 16 * 1024 * 1024;
#else
    //! Half of what a framework thread gets unless its descriptor says otherwise (2 MiB).
    inline constexpr std::size_t SmallStackBytes = 1024 * 1024;
#endif
    //! A walk that grows without end on the heap instead ends here, and fails its test as the overflow does.
    inline constexpr unsigned SmallStackSeconds = 30;

    //! Runs work on a thread of its own with a stack of stackBytes and waits for it to end;
    //! false when no such thread could be started.
    inline bool RunOnStackOf(std::size_t stackBytes, const std::function<void()>& work)
    {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, stackBytes);
        pthread_t thread;
        const auto run = [](void* argument) -> void*
        {
            (*static_cast<const std::function<void()>*>(argument))();
            return nullptr;
        };
        const bool started = pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)) == 0;
        if (started)
        {
            pthread_join(thread, nullptr);
        }
        pthread_attr_destroy(&attributes);
        return started;
    }

    [[noreturn]] inline void ExitAfterRunningOnSmallStack(std::function<void()> work, std::size_t stackBytes = SmallStackBytes)
    {
        alarm(SmallStackSeconds);
        if (!RunOnStackOf(stackBytes, work))
        {
            std::fputs("could not start a thread with a small stack\n", stderr);
            std::_Exit(2);
        }
        std::_Exit(0);
    }
} // namespace VqTest
