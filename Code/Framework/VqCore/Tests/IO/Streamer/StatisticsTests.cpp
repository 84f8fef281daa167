/*
 * Checks how Statistic::ToCounter turns a statistic into a counter: which kinds are converted,
 * with what value, and how the counter's name is built. A table covers the kinds one by one, and a
 * second test looks at name conversion and length.
 */
#include <VqCore/IO/Streamer/Statistics.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    using VQ::IO::Statistic;
    using CounterValue = decltype(Statistic::Counter::m_value);

    TEST(StreamerStatistics, CountedKindsBecomeCountersOfTheirCurrentValue)
    {
        struct Case
        {
            Statistic m_figure;
            bool m_counted;
            CounterValue m_value;
        };
        using Time = Statistic::Time;
        // The expected values spell out their number type: a boolean becomes a 32-bit 1 or 0, an
        // integer a signed and a byte size an unsigned 64-bit value. For ranges the counter takes
        // the current value, so 1.5 within 0 to 9 gives 1.5. Percentages, times, rates, strings
        // and a default statistic give no counter.
        const Case cases[] = {
            { Statistic::CreateBoolean("Scheduler", "Is suspended", true, "", 0), true, CounterValue(VQ::s32(1)) },
            { Statistic::CreateBoolean("Scheduler", "Is suspended", false, "", 0), true, CounterValue(VQ::s32(0)) },
            { Statistic::CreateFloat("o", "n", 2.5, "", 0), true, CounterValue(2.5) },
            { Statistic::CreateFloatRange("o", "n", 1.5, 0.0, 9.0, "", 0), true, CounterValue(1.5) },
            { Statistic::CreateInteger("o", "n", -7, "", 1), true, CounterValue(VQ::s64(-7)) },
            { Statistic::CreateIntegerRange("o", "n", 4, 1, 8, "", 1), true, CounterValue(VQ::s64(4)) },
            { Statistic::CreateByteSize("o", "n", 1ull << 40, "", 0), true, CounterValue(VQ::u64(1ull << 40)) },
            { Statistic::CreateByteSizeRange("o", "n", 12, 10, 20, "", 0), true, CounterValue(VQ::u64(12)) },
            { Statistic::CreatePercentage("o", "n", 50.0, "", 1), false, {} },
            { Statistic::CreatePercentageRange("o", "n", 50.0, 0.0, 100.0, "", 1), false, {} },
            { Statistic::CreateTime("o", "n", Time(5), "", 0), false, {} },
            { Statistic::CreateTimeRange("o", "n", Time(5), Time(1), Time(9), "", 0), false, {} },
            { Statistic::CreateBytesPerSecond("o", "n", 1e6, "", 0), false, {} },
            { Statistic::CreatePersistentString("o", "n", "text", ""), false, {} },
            { Statistic::CreateReferenceString("o", "n", "text", ""), false, {} },
            { Statistic(), false, {} },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_figure.GetValue().index());
            const auto counter = Statistic::ToCounter(c.m_figure);
            // This stops the test on a mismatch; the value is compared only where a counter
            // exists.
            ASSERT_EQ(counter.has_value(), c.m_counted);
            if (counter)
            {
                EXPECT_EQ(counter->m_value, c.m_value);
            }
        }
        // The name joins a fixed prefix, the owner and the statistic's name with slashes.
        EXPECT_EQ(Statistic::ToCounter(cases[0].m_figure)->m_name, L"Streamer/Scheduler/Is suspended");
    }

    TEST(StreamerStatistics, CounterNamesAreWideTextOfAtMost255Characters)
    {
        const auto accented = Statistic::ToCounter(Statistic::CreateInteger("Größe", "n", 1, "", 0));
        ASSERT_TRUE(accented);
        // Each accented letter must arrive as one wide character, not as the separate bytes of its
        // narrow encoding.
        EXPECT_EQ(accented->m_name, L"Streamer/Gr\u00f6\u00dfe/n");

        const std::string longName(400, 'x');
        const auto cut = Statistic::ToCounter(Statistic::CreateInteger("o", longName, 1, "", 0));
        ASSERT_TRUE(cut);
        // The prefix "Streamer/o/" takes 11 characters, so the full name would have 411. The cut
        // falls at the end and leaves 244 of the 400 letters, with the prefix whole.
        EXPECT_EQ(cut->m_name.size(), 255u);
        EXPECT_EQ(cut->m_name.substr(0, 11), L"Streamer/o/");
    }
} // namespace
