#pragma once
// The current date and time in UTC as ISO 8601 text: the extended form
// (2024-03-05T07:08:09Z), the basic form (20240305T070809Z) and a form safe in
// file names (2024-03-05T070809Z, no colon), each with whole seconds,
// milliseconds or microseconds (truncated, never rounded). The output is
// written only when the function succeeds.

#include <VqCore/base.h>
#include <VqCore/std/string/fixed_string.h>

namespace VQ::Date
{
    using Iso8601TimestampString = VQStd::fixed_string<64>;

    bool GetIso8601ExtendedFormatNow(Iso8601TimestampString& outTimestamp);
    bool GetIso8601ExtendedFormatNowWithMilliseconds(Iso8601TimestampString& outTimestamp);
    bool GetIso8601ExtendedFormatNowWithMicroseconds(Iso8601TimestampString& outTimestamp);
    bool GetIso8601BasicFormatNow(Iso8601TimestampString& outTimestamp);
    bool GetIso8601BasicFormatNowWithMilliseconds(Iso8601TimestampString& outTimestamp);
    bool GetIso8601BasicFormatNowWithMicroseconds(Iso8601TimestampString& outTimestamp);
    bool GetFilenameCompatibleFormatNow(Iso8601TimestampString& outTimestamp);
    bool GetFilenameCompatibleFormatNowWithMilliseconds(Iso8601TimestampString& outTimestamp);
    bool GetFilenameCompatibleFormatNowWithMicroseconds(Iso8601TimestampString& outTimestamp);

    namespace Internal
    {
        enum class TimestampForm
        {
            Extended,
            Basic,
            FilenameCompatible,
        };
        enum class SubSecondPrecision
        {
            None,
            Milliseconds,
            Microseconds,
        };

        struct CalendarFields
        {
            s16 m_year = 0;
            u32 m_month = 0;
            u32 m_day = 0;
            u32 m_hours = 0;
            u32 m_minutes = 0;
            u32 m_seconds = 0;
            u32 m_nanoseconds = 0;
        };

        //! Splits nanoseconds since the Unix epoch (UTC) into calendar fields;
        //! false for a date outside the representable years.
        bool SplitUtcTime(s64 nanosecondsSinceEpoch, CalendarFields& outFields);

        //! Formats the instant in the given form; false leaves the output unchanged.
        bool FormatTimestamp(s64 nanosecondsSinceEpoch, TimestampForm form, SubSecondPrecision precision,
            Iso8601TimestampString& outTimestamp);
    } // namespace Internal
} // namespace VQ::Date
