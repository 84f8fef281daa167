/*
 * Turns a count of nanoseconds since the Unix epoch into ISO 8601 text. The public functions each
 * pick a form and a precision and go through FormatNow, which reads the system clock once and
 * hands the count to FormatTimestamp. That splits the count into calendar fields with
 * SplitUtcTime, prints date and time separately and joins them in the caller's string. No state is
 * kept between calls, and a failed split travels up to the caller as false.
 */
#include <VqCore/Date/DateFormat.h>

#include <chrono>
#include <cstdio>
#include <limits>

namespace VQ::Date
{
    namespace Internal
    {
        bool SplitUtcTime(s64 nanosecondsSinceEpoch, CalendarFields& outFields)
        {
            using namespace std::chrono;
            // The UTC clock counts leap seconds, but converting a system-clock
            // reading to it and the result back yields the same reading, so the
            // calendar fields are those of the system clock read as UTC.
            const sys_time<nanoseconds> time{ nanoseconds(nanosecondsSinceEpoch) };
            // Rounds toward the past, not toward zero, so that times before 1970 keep a positive
            // time of day: -1 ns falls on 1969-12-31 with 23:59:59.999999999 left over, where
            // truncation would give 1970-01-01 and a remainder of -1 ns.
            const sys_days day = floor<days>(time);
            const nanoseconds timeOfDay = time - day;
            const year_month_day date{ day };
            // Tested before the first write to outFields, so a false return leaves the caller's
            // fields as they were. The year limits are those of m_year, which is narrowed to s16
            // below.
            if (!date.ok() || timeOfDay.count() < 0 || static_cast<int>(date.year()) < std::numeric_limits<s16>::min() ||
                static_cast<int>(date.year()) > std::numeric_limits<s16>::max())
            {
                return false;
            }
            // For example, 25,689,123,456,789 ns into the day splits into 7 h, 8 min, 9 s and
            // 123,456,789 ns.
            const hh_mm_ss<nanoseconds> clock{ timeOfDay };
            outFields.m_year = static_cast<s16>(static_cast<int>(date.year()));
            outFields.m_month = static_cast<unsigned>(date.month());
            outFields.m_day = static_cast<unsigned>(date.day());
            outFields.m_hours = static_cast<u32>(clock.hours().count());
            outFields.m_minutes = static_cast<u32>(clock.minutes().count());
            outFields.m_seconds = static_cast<u32>(clock.seconds().count());
            outFields.m_nanoseconds = static_cast<u32>(clock.subseconds().count());
            return true;
        }

        bool FormatTimestamp(s64 nanosecondsSinceEpoch, TimestampForm form, SubSecondPrecision precision,
            Iso8601TimestampString& outTimestamp)
        {
            CalendarFields fields;
            if (!SplitUtcTime(nanosecondsSinceEpoch, fields))
            {
                return false;
            }

            // The file name form shares the hyphenated date with the extended form; the two differ
            // in the time part.
            const char* dateFormat = form == TimestampForm::Basic ? "%.4i%.2u%.2u" : "%.4i-%.2u-%.2u";
            // Rows follow the order of TimestampForm and columns that of SubSecondPrecision,
            // because the enum values index the table directly. Reordering or extending either
            // enum means changing this table too.
            const char* timeFormats[3][3] = {
                { "T%.2u:%.2u:%.2uZ", "T%.2u:%.2u:%.2u.%.3uZ", "T%.2u:%.2u:%.2u.%.6uZ" },
                { "T%.2u%.2u%.2uZ", "T%.2u%.2u%.2u.%.3uZ", "T%.2u%.2u%.2u.%.6uZ" },
                { "T%.2u%.2u%.2uZ", "T%.2u%.2u%.2u.%.3uZ", "T%.2u%.2u%.2u.%.6uZ" },
            };
            const char* timeFormat = timeFormats[static_cast<int>(form)][static_cast<int>(precision)];
            // Integer division cuts the rest off: 999,999,999 ns gives 999 ms, where rounding
            // would give 1000, a fourth digit and a carry into the seconds. The precision in the
            // format pads small values, so 5 ms prints as 005.
            const u32 subSecond = precision == SubSecondPrecision::Milliseconds ? fields.m_nanoseconds / 1'000'000
                                : precision == SubSecondPrecision::Microseconds ? fields.m_nanoseconds / 1'000
                                                                                : 0;

            // The longest parts fit with room to spare: -32768-12-31 takes 12 characters and
            // T07:08:09.123456Z takes 17, so the joined text also stays well below the 64 of the
            // output string.
            char datePart[32];
            char timePart[32];
            std::snprintf(datePart, sizeof(datePart), dateFormat, static_cast<int>(fields.m_year), fields.m_month, fields.m_day);
            // Formats without a sub-second field ignore the extra argument.
            std::snprintf(timePart, sizeof(timePart), timeFormat, fields.m_hours, fields.m_minutes, fields.m_seconds, subSecond);
            outTimestamp = datePart;
            outTimestamp += timePart;
            return true;
        }
    } // namespace Internal

    namespace
    {
        bool FormatNow(Internal::TimestampForm form, Internal::SubSecondPrecision precision, Iso8601TimestampString& outTimestamp)
        {
            // The tick of system_clock differs between platforms, so the reading is converted to
            // the nanoseconds that FormatTimestamp expects.
            const auto now = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
            return Internal::FormatTimestamp(now.time_since_epoch().count(), form, precision, outTimestamp);
        }

        using Form = Internal::TimestampForm;
        using Precision = Internal::SubSecondPrecision;
    } // namespace

    bool GetIso8601ExtendedFormatNow(Iso8601TimestampString& out) { return FormatNow(Form::Extended, Precision::None, out); }
    bool GetIso8601ExtendedFormatNowWithMilliseconds(Iso8601TimestampString& out)
    {
        return FormatNow(Form::Extended, Precision::Milliseconds, out);
    }
    bool GetIso8601ExtendedFormatNowWithMicroseconds(Iso8601TimestampString& out)
    {
        return FormatNow(Form::Extended, Precision::Microseconds, out);
    }
    bool GetIso8601BasicFormatNow(Iso8601TimestampString& out) { return FormatNow(Form::Basic, Precision::None, out); }
    bool GetIso8601BasicFormatNowWithMilliseconds(Iso8601TimestampString& out)
    {
        return FormatNow(Form::Basic, Precision::Milliseconds, out);
    }
    bool GetIso8601BasicFormatNowWithMicroseconds(Iso8601TimestampString& out)
    {
        return FormatNow(Form::Basic, Precision::Microseconds, out);
    }
    // Leaves out the colons because Windows does not allow them in file names. Two calls within
    // the same second give the same text, so a caller that needs distinct names has to add
    // something of its own.
    bool GetFilenameCompatibleFormatNow(Iso8601TimestampString& out) { return FormatNow(Form::FilenameCompatible, Precision::None, out); }
    bool GetFilenameCompatibleFormatNowWithMilliseconds(Iso8601TimestampString& out)
    {
        return FormatNow(Form::FilenameCompatible, Precision::Milliseconds, out);
    }
    bool GetFilenameCompatibleFormatNowWithMicroseconds(Iso8601TimestampString& out)
    {
        return FormatNow(Form::FilenameCompatible, Precision::Microseconds, out);
    }
} // namespace VQ::Date
