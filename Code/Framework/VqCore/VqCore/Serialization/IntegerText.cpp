/*
 * Parses integers from text in the manner of strtoll and strtoull, with an optional binary prefix.
 * Both public functions let ReadMagnitude split the text into sign, unsigned value and fault
 * flags, then apply the sign and their own range limits. Faults are signalled through errno, which
 * is not cleared here on success, so a caller that tests it must zero it first.
 */
#include <VqCore/Serialization/Locale.h>

#include <cerrno>
#include <charconv>
#include <limits>
#include <system_error>

namespace VQ::Locale
{
    namespace
    {
        bool IsDigitOf(char c, int base)
        {
            // A character that is no digit or letter keeps 36, which no base up to 36 accepts, so
            // the terminating zero also ends a scan.
            int value = 36;
            if (c >= '0' && c <= '9')
            {
                value = c - '0';
            }
            else if (c >= 'a' && c <= 'z')
            {
                value = c - 'a' + 10;
            }
            else if (c >= 'A' && c <= 'Z')
            {
                value = c - 'A' + 10;
            }
            return value < base;
        }

        struct Magnitude
        {
            unsigned long long m_value = 0;
            bool m_negative = false;
            bool m_overflow = false;
            bool m_badBase = false;
        };

        //! Reads blanks, sign, prefix and digits; `end` comes back past the digits, or at `text` when there are none.
        Magnitude ReadMagnitude(const char* text, char** end, int base, BinaryPrefix binary)
        {
            Magnitude result;
            const char* stop = text;
            if (base == 1 || base < 0 || base > 36)
            {
                result.m_badBase = true;
            }
            else
            {
                const char* p = text;
                while (IsBlank(*p))
                {
                    ++p;
                }
                if (*p == '+' || *p == '-')
                {
                    result.m_negative = *p == '-';
                    ++p;
                }
                // A prefix counts only with a digit behind it: "0x" alone is the number 0 followed by an "x".
                if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && IsDigitOf(p[2], 16))
                {
                    p += 2;
                    base = 16;
                }
                else if (binary == BinaryPrefix::Accepted && (base == 0 || base == 2) && p[0] == '0' && (p[1] == 'b' || p[1] == 'B') &&
                         IsDigitOf(p[2], 2))
                {
                    p += 2;
                    base = 2;
                }
                else if (base == 0)
                {
                    // The leading 0 is not skipped but read as an octal digit: "0" gives 0, and
                    // "08" gives 0 with the end at the 8.
                    base = p[0] == '0' ? 8 : 10;
                }
                const char* last = p;
                while (IsDigitOf(*last, base))
                {
                    ++last;
                }
                if (last != p)
                {
                    // from_chars takes neither a plus sign nor a prefix, hence the skipping above.
                    // On overflow it leaves the value at 0, so only the flag tells, and the end
                    // still moves past all the digits.
                    const std::from_chars_result read = std::from_chars(p, last, result.m_value, base);
                    result.m_overflow = read.ec == std::errc::result_out_of_range;
                    stop = last;
                }
            }
            if (end)
            {
                *end = const_cast<char*>(stop);
            }
            return result;
        }
    } // namespace

    long long ParseLongLong(const char* text, char** end, int base, BinaryPrefix binary)
    {
        const Magnitude m = ReadMagnitude(text, end, base, binary);
        if (m.m_badBase)
        {
            errno = EINVAL;
            return 0;
        }
        constexpr unsigned long long largest = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
        // The negative range reaches one further: -9223372036854775808 has a magnitude of largest
        // + 1 and passes, while the same digits without the minus give ERANGE.
        if (m.m_overflow || m.m_value > largest + (m.m_negative ? 1u : 0u))
        {
            errno = ERANGE;
            return m.m_negative ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
        }
        // Negating as unsigned avoids signed overflow for the smallest value, whose magnitude no
        // long long can hold.
        return m.m_negative ? static_cast<long long>(0ull - m.m_value) : static_cast<long long>(m.m_value);
    }

    unsigned long long ParseUnsignedLongLong(const char* text, char** end, int base, BinaryPrefix binary)
    {
        const Magnitude m = ReadMagnitude(text, end, base, binary);
        if (m.m_badBase)
        {
            errno = EINVAL;
            return 0;
        }
        if (m.m_overflow)
        {
            errno = ERANGE;
            return std::numeric_limits<unsigned long long>::max();
        }
        // A minus wraps around instead of failing: "-1" gives the largest value without ERANGE.
        return m.m_negative ? 0ull - m.m_value : m.m_value;
    }
} // namespace VQ::Locale
