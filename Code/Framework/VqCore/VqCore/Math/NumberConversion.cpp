/*
 * Formats and parses numbers with std::to_chars and std::from_chars, so the C locale's decimal
 * point plays no part. The header's parsing templates call the ParseWhole overloads, which all end
 * in ParseAll; floats pass through ParseFinite on the way. A failed parse leaves the value alone
 * and uses outOfRange to tell a number that does not fit from text that is no number, and the
 * templates choose their error text by that flag.
 */
#include <VqCore/Math/NumberConversion.h>

#include <VqCore/Serialization/Locale.h>

#include <charconv>
#include <system_error>

namespace VQ::NumberConversion
{
    namespace
    {
        template<class Float>
        ShortestText Shortest(Float value)
        {
            char buffer[ShortestText::max_size()];
            const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
            // to_chars writes no terminating zero, so the length comes from the returned end
            // pointer.
            return ShortestText(std::string_view(buffer, static_cast<std::size_t>(written.ptr - buffer)));
        }

        //! from_chars takes no '+' and people do write one; a second sign after it stays and is refused.
        std::string_view WithoutPlus(std::string_view text)
        {
            // A lone "+" is kept too, so that from_chars refuses it.
            return text.size() > 1 && text[0] == '+' && text[1] != '+' && text[1] != '-' ? text.substr(1) : text;
        }

        template<class Number, class... Format>
        bool ParseAll(std::string_view text, Number& value, bool& outOfRange, Format... format)
        {
            outOfRange = false;
            const std::string_view digits = WithoutPlus(text);
            Number parsed{};
            // The format pack is empty for integers and holds a chars_format for floats. On
            // overflow from_chars still moves past all the digits, so "99999999999999999999"
            // reaches the range test below while the same digits followed by "x" do not.
            const std::from_chars_result read = std::from_chars(digits.data(), digits.data() + digits.size(), parsed, format...);
            if (read.ptr != digits.data() + digits.size() || digits.empty())
            {
                // Junk after the number counts as junk even when the number also overflowed.
                return false;
            }
            if (read.ec == std::errc::result_out_of_range)
            {
                outOfRange = true;
                return false;
            }
            if (read.ec != std::errc())
            {
                return false;
            }
            // The only write to the caller's value, reached after every test has passed.
            value = parsed;
            return true;
        }

        template<class Float>
        bool ParseFinite(std::string_view text, Float& value, bool& outOfRange)
        {
            Float parsed{};
            if (ParseAll(text, parsed, outOfRange, std::chars_format::general))
            {
                // from_chars accepts "nan" and "inf" as floats. They are refused here with
                // outOfRange still false, so the error says the text is not a finite number.
                if (!std::isfinite(parsed))
                {
                    return false;
                }
                value = parsed;
                return true;
            }
            if (!outOfRange)
            {
                return false;
            }
            // Too small a magnitude is reported like too large a one; it is read as the nearest value, zero,
            // as the C library's reader does.
            long double wide = 0;
            // A second reading as long double tells the two cases apart: "1e-50" does not fit a
            // float but reads here as a magnitude below 1, so it becomes zero. If this reading
            // fails as well, the sign of the exponent decides: "1e-5000" is tiny, "1e5000" is not.
            bool wideOutOfRange = false;
            const std::size_t exponent = text.find_first_of("eE");
            const bool tiny = ParseAll(text, wide, wideOutOfRange, std::chars_format::general)
                ? std::fabs(wide) < 1.0L
                : exponent != std::string_view::npos && exponent + 1 < text.size() && text[exponent + 1] == '-';
            if (tiny)
            {
                outOfRange = false;
                // The sign survives, so "-1e-50" read as a float becomes negative zero.
                value = WithoutPlus(text).front() == '-' ? -Float(0) : Float(0);
                return true;
            }
            return false;
        }
    } // namespace

    ShortestText FormatShortest(double value)
    {
        return Shortest(value);
    }

    ShortestText FormatShortest(float value)
    {
        // Formatted as a float, not widened first: 0.1f gives "0.1", whereas the same value as a
        // double would need "0.10000000149011612".
        return Shortest(value);
    }

    VQStd::string FormatFixedOrShortest(double value)
    {
        // Six decimals of the largest double: a sign, 309 integer digits and the point.
        char buffer[std::numeric_limits<double>::max_exponent10 + 16];
        // The longest text takes 1 + 309 + 1 + 6 = 317 of the 324 characters. 0.5 becomes
        // "0.500000", which reads back equal and is kept; 1e-7 becomes "0.000000", which does not,
        // so its shortest form is returned. NaN equals nothing and also takes the shortest form.
        const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
        double readBack = 0.0;
        if (written.ec == std::errc() && std::from_chars(buffer, written.ptr, readBack).ec == std::errc() && readBack == value)
        {
            return VQStd::string(buffer, static_cast<std::size_t>(written.ptr - buffer));
        }
        return VQStd::string(VQStd::string_view(FormatShortest(value)));
    }

    Checked<float> ToFloat(double value)
    {
        // Halfway between the largest float and 2^128: from here on the value rounds to an infinity. Below it,
        // as with "3.4028235e38", the shortest text of the largest float, it rounds to the largest float.
        constexpr double roundsToInfinity = 0x1.ffffffp127;
        // The comparison includes the halfway point because a tie rounds to even, here to
        // infinity. Without the isfinite test an infinity would be refused as well; NaN fails both
        // conditions and passes through.
        if (std::isfinite(value) && std::fabs(value) >= roundsToInfinity)
        {
            return Checked<float>::Failure(Internal::BeyondLargestError(FormatShortest(value), FormatShortest(std::numeric_limits<float>::max())));
        }
        return Checked<float>::Success(static_cast<float>(value));
    }

    namespace Internal
    {
        VQStd::string NotANumberError()
        {
            return "NaN (not a number) has no integer value";
        }

        VQStd::string InfiniteError(bool negative)
        {
            return negative ? "-inf has no integer value" : "inf has no integer value";
        }

        // The bounds differ in signedness so that one signature covers the lowest long long and
        // the highest unsigned long long. An 8-bit signed target given 300 reads "300 is outside
        // the range -128 to 127".
        VQStd::string OutOfRangeError(std::string_view valueText, long long lowest, unsigned long long highest)
        {
            VQStd::string error(valueText);
            error += " is outside the range ";
            error += IntegerText(lowest);
            error += " to ";
            error += IntegerText(highest);
            return error;
        }

        VQStd::string BeyondLargestError(std::string_view valueText, std::string_view largestText)
        {
            VQStd::string error(valueText);
            error += " is beyond the largest value, ";
            error += largestText;
            return error;
        }

        VQStd::string ParseError(std::string_view text, std::string_view expected)
        {
            VQStd::string error = "\"";
            error += text;
            error += "\" is not ";
            error += expected;
            return error;
        }

        VQStd::string IntegerText(long long value)
        {
            // The longest long long, "-9223372036854775808", takes 20 characters, so 24 suffice.
            char buffer[24];
            const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
            return VQStd::string(buffer, static_cast<std::size_t>(written.ptr - buffer));
        }

        VQStd::string IntegerText(unsigned long long value)
        {
            char buffer[24];
            const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
            return VQStd::string(buffer, static_cast<std::size_t>(written.ptr - buffer));
        }

        // For "  -42abc" the result is { 2, 5 }: the caller parses "-42" and reports 5 characters
        // consumed. Without digits the extent is empty or a lone sign, which ParseInteger then
        // refuses.
        std::pair<std::size_t, std::size_t> LeadingIntegerExtent(std::string_view text)
        {
            std::size_t begin = 0;
            while (begin < text.size() && Locale::IsBlank(text[begin]))
            {
                ++begin;
            }
            std::size_t end = begin;
            if (end < text.size() && (text[end] == '+' || text[end] == '-'))
            {
                ++end;
            }
            while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            {
                ++end;
            }
            return { begin, end };
        }

        bool ParseWhole(std::string_view text, long long& value, bool& outOfRange)
        {
            return ParseAll(text, value, outOfRange);
        }

        bool ParseWhole(std::string_view text, unsigned long long& value, bool& outOfRange)
        {
            // from_chars reads "-1" as no number for an unsigned type: call it what it is.
            if (!text.empty() && text[0] == '-')
            {
                // "-0" is accepted as 0. "-1" parses as a signed number and is then flagged out of
                // range; a negative number too long even for long long arrives with the flag
                // already set. "-x" sets no flag and is reported as not an integer.
                long long negative = 0;
                if (ParseAll(text, negative, outOfRange) && negative == 0)
                {
                    value = 0;
                    return true;
                }
                outOfRange = outOfRange || negative != 0;
                return false;
            }
            return ParseAll(text, value, outOfRange);
        }

        bool ParseWhole(std::string_view text, float& value, bool& outOfRange)
        {
            return ParseFinite(text, value, outOfRange);
        }

        bool ParseWhole(std::string_view text, double& value, bool& outOfRange)
        {
            return ParseFinite(text, value, outOfRange);
        }
    } // namespace Internal
} // namespace VQ::NumberConversion
