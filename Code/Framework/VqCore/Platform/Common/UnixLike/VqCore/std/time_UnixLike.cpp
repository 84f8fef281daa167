/*
 * Reads the system clocks for ticks, coarser times and leap-second-corrected UTC. Elapsed time
 * comes from monotonic clocks with one tick per nanosecond, so the microsecond reading is the tick
 * count divided down. UTC readings start from the system clock's POSIX time, which leaves leap
 * seconds out, and add those that LeapSecondsBefore counts in the table. A clock that cannot be
 * read raises an assert and yields 0.
 */
#include <VqCore/std/time.h>

#include <VqCore/Debug/Report.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <iterator>

namespace VQStd
{
    namespace
    {
        constexpr VQ::s64 NanosecondsPerSecond = 1'000'000'000;

        // POSIX time of the midnight that follows each leap second the IERS
        // inserted from 1972 to 2017; the table of the standard UTC clock.
        constexpr VQ::s64 LeapSecondTable[] = {
            78796800,   94694400,   126230400,  157766400,  189302400,  220924800,  252460800,
            283996800,  315532800,  362793600,  394329600,  425865600,  489024000,  567993600,
            631152000,  662688000,  709948800,  741484800,  773020800,  820454400,  867715200,
            915148800,  1136073600, 1230768000, 1341100800, 1435708800, 1483228800,
        };
        static_assert(std::size(LeapSecondTable) == 27);

        VQ::s64 ToNanoseconds(const timespec& ts)
        {
            return static_cast<VQ::s64>(ts.tv_sec) * NanosecondsPerSecond + ts.tv_nsec;
        }

        VQ::s64 UtcNanoseconds()
        {
            const VQ::s64 posix =
                chrono::duration_cast<chrono::nanoseconds>(chrono::system_clock::now().time_since_epoch()).count();
            return posix + LeapSecondsBefore(posix) * NanosecondsPerSecond;
        }
    } // namespace

    // Counts the table entries at or before the given time, so the second an entry names already
    // includes its leap second: 78796800 s gives 1, one nanosecond earlier gives 0. The early
    // break relies on the table being in ascending order.
    int LeapSecondsBefore(VQ::s64 posixNanoseconds)
    {
        int count = 0;
        for (VQ::s64 entry : LeapSecondTable)
        {
            if (entry * NanosecondsPerSecond > posixNanoseconds)
            {
                break;
            }
            ++count;
        }
        return count;
    }

    sys_time_t GetTimeTicksPerSecond()
    {
        return NanosecondsPerSecond;
    }

    sys_time_t GetTimeNowTicks()
    {
        // The second clock is asked only when the first is refused. Both count from an unspecified
        // start, so only differences between readings mean anything.
        timespec ts{};
        if (clock_gettime(CLOCK_MONOTONIC_RAW, &ts) < 0 && clock_gettime(CLOCK_MONOTONIC, &ts) < 0)
        {
            VQ_Assert(false, "clock_gettime error: %s\n", strerror(errno));
            return 0;
        }
        return ToNanoseconds(ts);
    }

    sys_time_t GetTimeNowMicroSecond()
    {
        return GetTimeNowTicks() / 1000;
    }

    sys_time_t GetTimeNowSecond()
    {
        timespec ts{};
        if (clock_gettime(CLOCK_MONOTONIC_RAW, &ts) < 0)
        {
            VQ_Assert(false, "clock_gettime error: %s\n", strerror(errno));
            return 0;
        }
        return ts.tv_sec;
    }

    chrono::microseconds GetCpuThreadTimeNowMicrosecond()
    {
        errno = 0;
        timespec ts{};
        if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) < 0)
        {
            VQ_Assert(false, "clock_gettime error using CLOCK_THREAD_CPUTIME_ID: %s\n", strerror(errno));
            return chrono::microseconds(0);
        }
        return chrono::microseconds(ToNanoseconds(ts) / 1000);
    }

    VQ::s64 GetTimeUTCMilliSecond()
    {
        // Leap seconds go in before the division; any time after the last entry is 27 s ahead of
        // POSIX time.
        return UtcNanoseconds() / 1'000'000;
    }

    VQ::s64 GetTimeUTCMicroSecond()
    {
        return UtcNanoseconds() / 1000;
    }
} // namespace VQStd
