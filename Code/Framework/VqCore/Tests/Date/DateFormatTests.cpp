/*
 * Checks the text that timestamps become in three layouts and at up to three sub-second
 * precisions. Fixed instants go through a helper to the formatter and are compared with literal
 * strings. The functions that read the clock themselves cannot be checked that way, so they are
 * bracketed: the clock is read before and after the call, both readings go through the same
 * helper, and the written text must lie between them.
 */
#include <VqCore/Date/DateFormat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace
{
    using VQ::Date::Iso8601TimestampString;
    using Form = VQ::Date::Internal::TimestampForm;
    using Precision = VQ::Date::Internal::SubSecondPrecision;

    // Scales seconds to the nanoseconds the formatter takes. The 2024 instant becomes about
    // 1.7e18, which still fits a signed 64-bit value, whose limit is about 9.2e18.
    constexpr VQ::s64 NanosecondsPerSecond = 1'000'000'000;
    // 2024-03-05T07:08:09 UTC
    constexpr VQ::s64 March5th2024 = 1709622489;

    std::string Format(VQ::s64 nanoseconds, Form form, Precision precision)
    {
        // The preset text would show up in the comparison if the formatter reported success
        // without writing anything.
        Iso8601TimestampString text = "untouched";
        EXPECT_TRUE(VQ::Date::Internal::FormatTimestamp(nanoseconds, form, precision, text));
        return std::string(text.c_str());
    }

    TEST(DateFormat, FormsAndPrecisions)
    {
        struct Case
        {
            VQ::s64 m_nanoseconds;
            Form m_form;
            Precision m_precision;
            const char* m_expected;
        };
        // The fraction is 12,345,678 ns, or 0.012345678 s. Its leading zero shows that the
        // fraction is padded on the left: milliseconds give .012 and microseconds .012345, not .12
        // or .12345.
        constexpr VQ::s64 base = March5th2024 * NanosecondsPerSecond + 12'345'678;
        // The instant -1 ns needs rounding down to the previous second: it belongs to 23:59:59
        // with 999,999,999 ns, cut to .999999. Division that truncates toward zero would put it in
        // second 0 with a negative fraction.
        const Case cases[] = {
            { base, Form::Extended, Precision::None, "2024-03-05T07:08:09Z" },
            { base, Form::Extended, Precision::Milliseconds, "2024-03-05T07:08:09.012Z" },
            { base, Form::Extended, Precision::Microseconds, "2024-03-05T07:08:09.012345Z" },
            { base, Form::Basic, Precision::None, "20240305T070809Z" },
            { base, Form::Basic, Precision::Milliseconds, "20240305T070809.012Z" },
            { base, Form::Basic, Precision::Microseconds, "20240305T070809.012345Z" },
            { base, Form::FilenameCompatible, Precision::None, "2024-03-05T070809Z" },
            { base, Form::FilenameCompatible, Precision::Microseconds, "2024-03-05T070809.012345Z" },
            // Truncated, never rounded.
            { March5th2024 * NanosecondsPerSecond + 999'999'999, Form::Extended, Precision::Milliseconds, "2024-03-05T07:08:09.999Z" },
            { March5th2024 * NanosecondsPerSecond + 999'999'999, Form::Basic, Precision::Microseconds, "20240305T070809.999999Z" },
            // A leap day, the epoch and a date before it.
            { 1709164800 * NanosecondsPerSecond, Form::Extended, Precision::None, "2024-02-29T00:00:00Z" },
            { 0, Form::Extended, Precision::Milliseconds, "1970-01-01T00:00:00.000Z" },
            { -1, Form::Extended, Precision::Microseconds, "1969-12-31T23:59:59.999999Z" },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Format(c.m_nanoseconds, c.m_form, c.m_precision), c.m_expected);
        }
    }

    TEST(DateFormat, NowFunctionsWriteTheCurrentTime)
    {
        using Function = bool (*)(Iso8601TimestampString&);
        struct Case
        {
            Function m_function;
            Form m_form;
            Precision m_precision;
        };
        const Case cases[] = {
            { &VQ::Date::GetIso8601ExtendedFormatNow, Form::Extended, Precision::None },
            { &VQ::Date::GetIso8601ExtendedFormatNowWithMilliseconds, Form::Extended, Precision::Milliseconds },
            { &VQ::Date::GetIso8601ExtendedFormatNowWithMicroseconds, Form::Extended, Precision::Microseconds },
            { &VQ::Date::GetIso8601BasicFormatNow, Form::Basic, Precision::None },
            { &VQ::Date::GetIso8601BasicFormatNowWithMilliseconds, Form::Basic, Precision::Milliseconds },
            { &VQ::Date::GetIso8601BasicFormatNowWithMicroseconds, Form::Basic, Precision::Microseconds },
            { &VQ::Date::GetFilenameCompatibleFormatNow, Form::FilenameCompatible, Precision::None },
            { &VQ::Date::GetFilenameCompatibleFormatNowWithMilliseconds, Form::FilenameCompatible, Precision::Milliseconds },
            { &VQ::Date::GetFilenameCompatibleFormatNowWithMicroseconds, Form::FilenameCompatible, Precision::Microseconds },
        };
        // Nanoseconds since the epoch, the unit the helper takes; the cast keeps this true where
        // the system clock ticks in a different unit.
        const auto read = []
        {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
        };
        for (const Case& c : cases)
        {
            // These forms sort as their instants do, so the text lies between
            // the texts of the clock read just before and just after the call.
            const VQ::s64 before = read();
            Iso8601TimestampString text;
            ASSERT_TRUE(c.m_function(text));
            const VQ::s64 after = read();
            const std::string written(text.c_str());
            // Both bounds may be equal to the text: at whole-second precision all three readings
            // usually fall in the same second.
            EXPECT_LE(Format(before, c.m_form, c.m_precision), written);
            EXPECT_GE(Format(after, c.m_form, c.m_precision), written);
            EXPECT_LT(written.size(), 64u);
            if (c.m_form == Form::FilenameCompatible)
            {
                // A colon is not allowed in Windows file names.
                EXPECT_EQ(written.find(':'), std::string::npos);
            }
        }
    }
} // namespace
