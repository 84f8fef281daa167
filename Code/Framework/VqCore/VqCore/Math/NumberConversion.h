#pragma once
// Where a number from outside the process (user text, settings, scripts, editor
// fields, files) becomes an integer or a narrower float. A C++ conversion of a
// NaN, an infinity or an out-of-range float to an integer is undefined (on this
// hardware it writes the lowest integer), and a narrowing between integers wraps
// without a word. These functions refuse such a value instead, with an error
// that names the value and the range it missed; nothing is written on failure.
//
// Float to integer drops the fraction (rounds toward zero), so -0.5 becomes 0
// even for an unsigned target, and -1 is refused there.
//
// Text is read whole: an optional sign, then the number and nothing after it.
// Floats are written for storage or editing in their shortest form that reads
// back as exactly the same value (std::to_chars), never with a fixed count of
// decimals, which loses small values and overflows buffers with large ones.

#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/string/fixed_string.h>
#include <VqCore/std/string/string.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <type_traits>
#include <utility>

namespace VQ::NumberConversion
{
    template<class T>
    using Checked = Outcome<T, VQStd::string>;

    //! Room for the longest shortest double, "-2.2250738585072014e-308" (24 characters).
    using ShortestText = VQStd::fixed_string<32>;

    //! The shortest text that reads back as exactly `value`; "nan", "inf" or "-inf" for the others.
    ShortestText FormatShortest(double value);
    ShortestText FormatShortest(float value);

    //! The text "%f" writes (six decimals) where it reads back as exactly `value`, else the shortest
    //! text that does: for texts whose readers take either form and whose people expect the fixed one.
    VQStd::string FormatFixedOrShortest(double value);

    //! The whole text as a decimal integer of `Integer`; refuses an empty text, junk before or after
    //! the digits, and values outside the type.
    template<class Integer>
    Checked<Integer> ParseInteger(std::string_view text);

    //! The integer at the start of the text as scanf's "%d" finds it: white space, an optional sign and
    //! digits, the rest left unread. It must fit `Integer` (scanf's own overflow is undefined, and "%u"
    //! takes "-1" for the largest value). `consumed` is the length read, white space included.
    template<class Integer>
    Checked<Integer> ParseLeadingInteger(std::string_view text, std::size_t& consumed);

    //! The whole text as a finite float or double in decimal or exponent notation; refuses junk,
    //! "nan", "inf" and values beyond the type's largest finite magnitude.
    template<class Float>
    Checked<Float> ParseFloating(std::string_view text);

    namespace Internal
    {
        VQStd::string NotANumberError();
        VQStd::string InfiniteError(bool negative);
        VQStd::string OutOfRangeError(std::string_view valueText, long long lowest, unsigned long long highest);
        VQStd::string BeyondLargestError(std::string_view valueText, std::string_view largestText);
        VQStd::string ParseError(std::string_view text, std::string_view expected);
        //! The decimal digits of an integer, for error texts.
        VQStd::string IntegerText(long long value);
        VQStd::string IntegerText(unsigned long long value);

        template<class Integer>
        VQStd::string OutOfRangeOf(std::string_view valueText)
        {
            return OutOfRangeError(valueText, static_cast<long long>(std::numeric_limits<Integer>::min()),
                static_cast<unsigned long long>(std::numeric_limits<Integer>::max()));
        }

        //! std::in_range without its refusal of the character types.
        template<class Target, class Source>
        constexpr bool InRange(Source value)
        {
            if constexpr (std::is_signed_v<Source>)
            {
                if (value < 0)
                {
                    return std::is_signed_v<Target> && static_cast<long long>(value) >= static_cast<long long>(std::numeric_limits<Target>::min());
                }
            }
            return static_cast<unsigned long long>(value) <= static_cast<unsigned long long>(std::numeric_limits<Target>::max());
        }

        //! Where the sign-and-digits run after the leading white space begins and ends.
        std::pair<std::size_t, std::size_t> LeadingIntegerExtent(std::string_view text);

        //! False with outOfRange set when the digits are well formed but do not fit.
        bool ParseWhole(std::string_view text, long long& value, bool& outOfRange);
        bool ParseWhole(std::string_view text, unsigned long long& value, bool& outOfRange);
        bool ParseWhole(std::string_view text, float& value, bool& outOfRange);
        bool ParseWhole(std::string_view text, double& value, bool& outOfRange);
    } // namespace Internal

    //! `value` as `Integer`: a float loses its fraction, an integer must lie in the type's range.
    template<class Integer, class Source>
    Checked<Integer> ToInteger(Source value)
    {
        static_assert(std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>, "an integer target");
        static_assert(std::is_same_v<Source, float> || std::is_same_v<Source, double> || std::is_integral_v<Source>, "a number source");
        if constexpr (std::is_floating_point_v<Source>)
        {
            const double number = static_cast<double>(value);
            if (std::isnan(number))
            {
                return Checked<Integer>::Failure(Internal::NotANumberError());
            }
            if (std::isinf(number))
            {
                return Checked<Integer>::Failure(Internal::InfiniteError(number < 0.0));
            }
            // Both bounds are zero or powers of two, exact in a double: the lowest value and one past the highest.
            constexpr double lowest = static_cast<double>(std::numeric_limits<Integer>::min());
            constexpr double pastHighest = 2.0 * static_cast<double>(Integer(1) << (std::numeric_limits<Integer>::digits - 1));
            const double whole = std::trunc(number);
            if (!(whole >= lowest && whole < pastHighest))
            {
                return Checked<Integer>::Failure(Internal::OutOfRangeOf<Integer>(FormatShortest(number)));
            }
            return Checked<Integer>::Success(static_cast<Integer>(whole));
        }
        else
        {
            if (!Internal::InRange<Integer>(value))
            {
                using Wide = std::conditional_t<std::is_signed_v<Source>, long long, unsigned long long>;
                return Checked<Integer>::Failure(Internal::OutOfRangeOf<Integer>(Internal::IntegerText(static_cast<Wide>(value))));
            }
            return Checked<Integer>::Success(static_cast<Integer>(value));
        }
    }

    //! A double as a float, rounded to the nearest: a finite value that would round to an infinity (beyond
    //! the largest float by half a step or more) is refused; NaN and infinities pass, as a float holds them.
    Checked<float> ToFloat(double value);

    template<class Integer>
    Checked<Integer> ParseInteger(std::string_view text)
    {
        static_assert(std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>, "an integer target");
        // Read as the widest type of the same signedness, then narrowed, so that both overflows name this type's range.
        std::conditional_t<std::is_signed_v<Integer>, long long, unsigned long long> wide = 0;
        bool outOfRange = false;
        if (!Internal::ParseWhole(text, wide, outOfRange))
        {
            return Checked<Integer>::Failure(outOfRange ? Internal::OutOfRangeOf<Integer>(text) : Internal::ParseError(text, "an integer"));
        }
        if (!Internal::InRange<Integer>(wide))
        {
            return Checked<Integer>::Failure(Internal::OutOfRangeOf<Integer>(text));
        }
        return Checked<Integer>::Success(static_cast<Integer>(wide));
    }

    template<class Integer>
    Checked<Integer> ParseLeadingInteger(std::string_view text, std::size_t& consumed)
    {
        const auto [begin, end] = Internal::LeadingIntegerExtent(text);
        Checked<Integer> parsed = ParseInteger<Integer>(text.substr(begin, end - begin));
        consumed = parsed ? end : 0;
        return parsed;
    }

    template<class Float>
    Checked<Float> ParseFloating(std::string_view text)
    {
        static_assert(std::is_same_v<Float, float> || std::is_same_v<Float, double>, "a float or double target");
        Float value = 0;
        bool outOfRange = false;
        if (!Internal::ParseWhole(text, value, outOfRange))
        {
            return Checked<Float>::Failure(outOfRange ? Internal::BeyondLargestError(text, FormatShortest(std::numeric_limits<Float>::max()))
                                                      : Internal::ParseError(text, "a finite number"));
        }
        return Checked<Float>::Success(value);
    }
} // namespace VQ::NumberConversion
