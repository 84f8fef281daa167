/*
 * Checks the live clocks against each other, against std::chrono or against an earlier reading,
 * because their values differ on every run. Ticks are taken as nanoseconds, so dividing by Ns
 * gives seconds. The leap-second lookup depends on its argument alone and is checked with fixed
 * rows; the UTC test then expects the table's last value, 27, as the offset of the running clock.
 */
#include <VqCore/std/time.h>

#include <gtest/gtest.h>

namespace
{
    constexpr VQ::s64 Ns = 1'000'000'000;

    TEST(Clocks, MonotonicTicksAreNanosecondsAndNeverDecrease)
    {
        EXPECT_EQ(VQStd::GetTimeTicksPerSecond(), Ns);
        VQStd::sys_time_t previous = VQStd::GetTimeNowTicks();
        for (int i = 0; i < 1000; ++i)
        {
            const VQStd::sys_time_t now = VQStd::GetTimeNowTicks();
            ASSERT_GE(now, previous);
            previous = now;
        }
    }

    TEST(Clocks, WholeSecondsMatchTicks)
    {
        // The seconds are read first, so the later tick reading can only be equal or further on. A
        // second boundary may fall between the two calls, hence the tolerance of one.
        const VQStd::sys_time_t seconds = VQStd::GetTimeNowSecond();
        const VQStd::sys_time_t ticks = VQStd::GetTimeNowTicks();
        EXPECT_LE(seconds, ticks / Ns);
        EXPECT_GE(seconds + 1, ticks / Ns);
    }

    TEST(Clocks, ThreadCpuTimeAdvancesWithWork)
    {
        const auto start = VQStd::GetCpuThreadTimeNowMicrosecond();
        // volatile keeps the optimizer from dropping the loop, which would leave no CPU time to
        // measure.
        volatile double sink = 0;
        for (int i = 0; i < 20'000'000; ++i)
        {
            sink = sink + i * 0.5;
        }
        EXPECT_GT(VQStd::GetCpuThreadTimeNowMicrosecond(), start);
    }

    TEST(Clocks, LeapSecondsAtTableBoundaries)
    {
        struct Case
        {
            VQ::s64 posixSeconds;
            int expected;
        };
        const Case cases[] = {
            { 0, 0 },                    // 1970
            { 78796799, 0 },             // last second of 1972-06-30
            { 78796800, 1 },             // 1972-07-01 00:00:00
            { 1483228799, 26 },          // 2016-12-31 23:59:59
            { 1483228800, 27 },          // 2017-01-01 00:00:00
            { 4102444800, 27 },          // 2100
        };
        for (const Case& c : cases)
        {
            // The largest row, 4102444800 * 1'000'000'000, is about 4.1e18 and still fits a signed
            // 64-bit tick count.
            EXPECT_EQ(VQStd::LeapSecondsBefore(c.posixSeconds * Ns), c.expected) << c.posixSeconds;
        }
    }

    TEST(Clocks, UtcRunsTwentySevenSecondsAheadOfPosixTime)
    {
        const VQ::s64 posixMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
        const VQ::s64 utcMs = VQStd::GetTimeUTCMilliSecond();
        EXPECT_NEAR(static_cast<double>(utcMs - posixMs), 27000.0, 1000.0);
        const VQ::s64 utcUs = VQStd::GetTimeUTCMicroSecond();
        EXPECT_NEAR(static_cast<double>(utcUs / 1000), static_cast<double>(utcMs), 1000.0);
    }
} // namespace
