/*
 * Checks the conversions between floating-point numbers, integers and text, which return a Checked
 * value holding either the result or an error message. Most tests turn that result into one string
 * with Show, so a single comparison covers the value, the failure and the exact wording of the
 * error. The cases sit on the edges of the target types, where rounding, sign or truncation
 * decides whether a value fits. The formatting tests close the loop by parsing the produced text
 * and expecting the number they began with.
 */
#include <VqCore/Math/NumberConversion.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
    using namespace VQ::NumberConversion;

    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double Inf = std::numeric_limits<double>::infinity();

    //! Holds the value on success and the error on failure, for one readable comparison per row.
    template<class T>
    std::string Show(const Checked<T>& checked)
    {
        if (!checked)
        {
            // The prefix keeps a failure from ever looking like a converted number.
            return "error: " + std::string(checked.GetError().c_str());
        }
        return std::to_string(checked.GetValue());
    }

    TEST(NumberConversion, FloatsBecomeIntegersOnlyWhenTheirWholePartFits)
    {
        struct Case
        {
            const char* name;
            // The conversion runs while the table is built; the loop only compares the stored
            // results.
            Checked<int> converted;
            const char* expected;
        };
        // The fraction is dropped before the range is checked, so 2147483647.75 becomes 2147483647
        // and fits, although it is greater than INT_MAX. The bounds in the messages are those of
        // the target type. The float 1e30 prints with more digits than the double because it is
        // shown at double precision.
        const Case kCases[] = {
            { "NaN", ToInteger<int>(NaN), "error: NaN (not a number) has no integer value" },
            { "inf", ToInteger<int>(Inf), "error: inf has no integer value" },
            { "-inf", ToInteger<int>(-Inf), "error: -inf has no integer value" },
            { "1e30", ToInteger<int>(1e30), "error: 1e+30 is outside the range -2147483648 to 2147483647" },
            { "-1e30", ToInteger<int>(-1e30), "error: -1e+30 is outside the range -2147483648 to 2147483647" },
            { "1e30 as a float", ToInteger<int>(1e30f), "error: 1.0000000150474662e+30 is outside the range -2147483648 to 2147483647" },
            { "INT_MAX exactly", ToInteger<int>(2147483647.0), "2147483647" },
            { "INT_MAX and a fraction", ToInteger<int>(2147483647.75), "2147483647" },
            { "one past INT_MAX", ToInteger<int>(2147483648.0), "error: 2147483648 is outside the range -2147483648 to 2147483647" },
            { "INT_MIN exactly", ToInteger<int>(-2147483648.0), "-2147483648" },
            { "INT_MIN less a fraction", ToInteger<int>(-2147483648.5), "-2147483648" },
            { "one below INT_MIN", ToInteger<int>(-2147483649.0), "error: -2147483649 is outside the range -2147483648 to 2147483647" },
            // 2^31 is the first float past INT_MAX: the float nearest INT_MAX is already out.
            { "the float nearest INT_MAX", ToInteger<int>(2147483647.0f), "error: 2147483648 is outside the range -2147483648 to 2147483647" },
            { "the float INT_MIN", ToInteger<int>(-2147483648.0f), "-2147483648" },
            { "fraction dropped", ToInteger<int>(-2.9), "-2" },
        };
        for (const Case& c : kCases)
        {
            EXPECT_EQ(Show(c.converted), c.expected) << c.name;
        }
    }

    TEST(NumberConversion, UnsignedAndWideTargetsKeepTheirOwnBounds)
    {
        EXPECT_EQ(Show(ToInteger<unsigned>(-1.0)), "error: -1 is outside the range 0 to 4294967295");
        EXPECT_EQ(Show(ToInteger<unsigned>(-0.5)), "0") << "the fraction goes first";
        EXPECT_EQ(Show(ToInteger<std::size_t>(NaN)), "error: NaN (not a number) has no integer value");
        // The upper bound in this text holds where std::size_t has 64 bits.
        EXPECT_EQ(Show(ToInteger<std::size_t>(-3.0f)), "error: -3 is outside the range 0 to 18446744073709551615");
        // 2^64 is the first double past the largest 64-bit value; the double below it fits.
        EXPECT_FALSE(ToInteger<std::uint64_t>(18446744073709551616.0));
        // Doubles just below 2^64 lie 2048 apart, so the largest one that fits is 2^64 - 2048.
        EXPECT_EQ(ToInteger<std::uint64_t>(18446744073709549568.0).GetValue(), 18446744073709549568ull);
        EXPECT_FALSE(ToInteger<long long>(9223372036854775808.0));
        // The signed range is lopsided: 2^63 is refused above, while -2^63 is exactly the lowest
        // value and fits.
        EXPECT_EQ(ToInteger<long long>(-9223372036854775808.0).GetValue(), LLONG_MIN);
        // The bounds of a character-sized type must be printed as numbers, not as characters.
        EXPECT_EQ(Show(ToInteger<signed char>(128.0)), "error: 128 is outside the range -128 to 127");
    }

    TEST(NumberConversion, IntegersNarrowOnlyWithinRange)
    {
        // Source and target differ in sign here. Converted to the unsigned type first, -1 would
        // turn into the largest value and seem to fit, so the check has to respect the sign.
        EXPECT_EQ(Show(ToInteger<std::size_t>(-1)), "error: -1 is outside the range 0 to 18446744073709551615");
        // The low 32 bits of 2^40 are all zero, so a plain cast would quietly give 0.
        EXPECT_EQ(Show(ToInteger<int>(1LL << 40)), "error: 1099511627776 is outside the range -2147483648 to 2147483647");
        EXPECT_EQ(Show(ToInteger<int>(ULLONG_MAX)), "error: 18446744073709551615 is outside the range -2147483648 to 2147483647");
        EXPECT_EQ(Show(ToInteger<unsigned short>(65535LL)), "65535");
        EXPECT_EQ(Show(ToInteger<int>(INT_MIN)), "-2147483648");
    }

    TEST(NumberConversion, TextIsReadWholeOrRefused)
    {
        struct Case
        {
            const char* text;
            const char* asInt;
            const char* asUnsigned;
        };
        // The two kinds of error read differently: a well-formed number outside the range appears
        // bare, while text that is no integer appears in quotes. The form is judged first, so the
        // 23 nines followed by x are reported as malformed, not as too large. A number too long
        // for any 64-bit type is still quoted with its own digits. Unlike the leading-integer
        // variant, this one refuses spaces in front.
        const Case kCases[] = {
            { "42", "42", "42" },
            { "+42", "42", "42" },
            { "-42", "-42", "error: -42 is outside the range 0 to 4294967295" },
            { "-0", "0", "0" },
            { "2147483647", "2147483647", "2147483647" },
            { "2147483648", "error: 2147483648 is outside the range -2147483648 to 2147483647", "2147483648" },
            { "-2147483648", "-2147483648", "error: -2147483648 is outside the range 0 to 4294967295" },
            { "99999999999999999999999", "error: 99999999999999999999999 is outside the range -2147483648 to 2147483647",
              "error: 99999999999999999999999 is outside the range 0 to 4294967295" },
            { "", "error: \"\" is not an integer", "error: \"\" is not an integer" },
            { "12abc", "error: \"12abc\" is not an integer", "error: \"12abc\" is not an integer" },
            { " 12", "error: \" 12\" is not an integer", "error: \" 12\" is not an integer" },
            { "1.5", "error: \"1.5\" is not an integer", "error: \"1.5\" is not an integer" },
            { "+-1", "error: \"+-1\" is not an integer", "error: \"+-1\" is not an integer" },
            { "-", "error: \"-\" is not an integer", "error: \"-\" is not an integer" },
            { "99999999999999999999999x", "error: \"99999999999999999999999x\" is not an integer",
              "error: \"99999999999999999999999x\" is not an integer" },
        };
        for (const Case& c : kCases)
        {
            EXPECT_EQ(Show(ParseInteger<int>(c.text)), c.asInt) << '"' << c.text << '"';
            EXPECT_EQ(Show(ParseInteger<unsigned>(c.text)), c.asUnsigned) << '"' << c.text << '"';
        }
    }

    TEST(NumberConversion, ALeadingIntegerIsReadAsScanningFindsItButMustFit)
    {
        struct Case
        {
            const char* text;
            const char* value;
            std::size_t consumed;
        };
        // The consumed count includes skipped spaces: two spaces and two digits make 4. It is 0
        // after a failure, even when digits were read but did not fit. The error quotes only the
        // part that was scanned, which is empty for x1.
        const Case kCases[] = {
            { "  12abc", "12", 4 },
            { "-7 8", "-7", 2 },
            { "+4", "4", 2 },
            { "4294967297", "error: 4294967297 is outside the range -2147483648 to 2147483647", 0 },
            { "x1", "error: \"\" is not an integer", 0 },
            { "-", "error: \"-\" is not an integer", 0 },
        };
        for (const Case& c : kCases)
        {
            // Starts at a value no case expects, so that a failure has to write the 0 itself.
            std::size_t consumed = 99;
            EXPECT_EQ(Show(ParseLeadingInteger<int>(c.text, consumed)), c.value) << '"' << c.text << '"';
            EXPECT_EQ(consumed, c.consumed) << '"' << c.text << '"';
        }
        std::size_t consumed = 0;
        // The C function strtoul would accept this text and wrap it to a huge value; here the
        // minus sign must lead to a refusal.
        EXPECT_EQ(Show(ParseLeadingInteger<unsigned>("-1", consumed)), "error: -1 is outside the range 0 to 4294967295");
    }

    TEST(NumberConversion, FloatingTextIsFiniteAndWhole)
    {
        EXPECT_EQ(ParseFloating<double>("1e300").GetValue(), 1e300);
        EXPECT_EQ(ParseFloating<double>("+1e-7").GetValue(), 1e-7);
        // The text is rounded to the requested type, so the result must equal the float literal
        // and not the double 0.1.
        EXPECT_EQ(ParseFloating<float>("0.1").GetValue(), 0.1f);
        EXPECT_EQ(ParseFloating<double>("-1e-400").GetValue(), 0.0) << "too small reads as zero";
        // Negative zero equals 0.0 in the comparison above, so the sign needs a check of its own.
        EXPECT_TRUE(std::signbit(ParseFloating<double>("-1e-400").GetValue()));
        EXPECT_EQ(Show(ParseFloating<double>("1e400")), "error: 1e400 is beyond the largest value, 1.7976931348623157e+308");
        EXPECT_EQ(Show(ParseFloating<float>("1e39")), "error: 1e39 is beyond the largest value, 3.4028235e+38");
        // The C function strtod would take several of these, such as nan, inf, 0x10 and the
        // leading space, and would stop early at 1.5x.
        for (const char* junk : { "", "nan", "inf", "-inf", "1.5x", "0x10", " 1", "1,5", "--1" })
        {
            EXPECT_FALSE(ParseFloating<double>(junk)) << '"' << junk << '"';
            EXPECT_FALSE(ParseFloating<float>(junk)) << '"' << junk << '"';
        }
        EXPECT_EQ(Show(ParseFloating<double>("1.5x")), "error: \"1.5x\" is not a finite number");
    }

    TEST(NumberConversion, DoublesNarrowToFloatsWithinTheFloatRange)
    {
        EXPECT_EQ(Show(ToFloat(1e300)), "error: 1e+300 is beyond the largest value, 3.4028235e+38");
        EXPECT_EQ(Show(ToFloat(-1e39)), "error: -1e+39 is beyond the largest value, 3.4028235e+38");
        EXPECT_EQ(ToFloat(static_cast<double>(FLT_MAX)).GetValue(), FLT_MAX);
        // As a double this is slightly above FLT_MAX, so comparing against FLT_MAX before rounding
        // would wrongly refuse it.
        EXPECT_EQ(ToFloat(3.4028235e38).GetValue(), FLT_MAX) << "the largest float's own text rounds back to it";
        // The value lies midway between FLT_MAX and 2^128, and a tie rounds to the even neighbour,
        // which is the upper one.
        EXPECT_FALSE(ToFloat(0x1.ffffffp127)) << "halfway to 2^128 rounds to an infinity";
        // Infinity and NaN have float counterparts and pass through, unlike in ToInteger and
        // ParseFloating. Only a finite double that would become infinite is an error.
        EXPECT_TRUE(std::isinf(ToFloat(Inf).GetValue()));
        EXPECT_TRUE(std::isnan(ToFloat(NaN).GetValue()));
    }

    TEST(NumberConversion, TheShortestTextReadsBackExactly)
    {
        EXPECT_EQ(std::string(FormatShortest(1e300).c_str()), "1e+300");
        EXPECT_EQ(std::string(FormatShortest(1e-7).c_str()), "1e-07");
        // The shortest text depends on the type: the same value widened to double would need
        // 0.10000000149011612.
        EXPECT_EQ(std::string(FormatShortest(0.1f).c_str()), "0.1");
        EXPECT_EQ(std::string(FormatShortest(-DBL_MIN).c_str()), "-2.2250738585072014e-308");
        EXPECT_EQ(std::string(FormatShortest(NaN).c_str()), "nan");
        // A fixed seed over the whole range of bit patterns: every finite value comes back bit for bit.
        std::uint64_t state = 0x9E3779B97F4A7C15ull;
        // The variable counts thousands of rounds, so 5 runs 5000; without it the test runs 2000.
        const int rounds = std::getenv("VQ_RANDOM_ROUNDS") ? std::atoi(std::getenv("VQ_RANDOM_ROUNDS")) * 1000 : 2000;
        for (int round = 0; round < rounds; ++round)
        {
            // Unsigned arithmetic wraps by definition, so the sequence is the same on each run and
            // platform.
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            double value = 0;
            std::memcpy(&value, &state, sizeof value);
            float single = 0;
            // The float takes the upper half of the state, because the low bits of a generator of
            // this kind repeat after short periods.
            const std::uint32_t high = static_cast<std::uint32_t>(state >> 32);
            std::memcpy(&single, &high, sizeof single);
            // Bit patterns that form an infinity or a NaN are skipped, since ParseFloating refuses
            // their text.
            if (std::isfinite(value))
            {
                const Checked<double> back = ParseFloating<double>(FormatShortest(value));
                // The success test comes first so that the value is not read from a failed result.
                // The printed state holds the bits of the failing double, which is enough to
                // reproduce it.
                ASSERT_TRUE(back && back.GetValue() == value) << "seed state " << state << ": " << FormatShortest(value).c_str();
            }
            if (std::isfinite(single))
            {
                const Checked<float> back = ParseFloating<float>(FormatShortest(single));
                ASSERT_TRUE(back && back.GetValue() == single) << "seed state " << state << ": " << FormatShortest(single).c_str();
            }
        }
    }

    TEST(NumberConversion, SixDecimalsAreKeptOnlyWhereTheyReadBack)
    {
        // Six decimals would turn 1e-9 into 0.000000 and 0.1234567 into 0.123457. Neither reads
        // back as the same number, so both fall back to the shortest text. Negative zero keeps its
        // sign, and NaN has no decimals to keep.
        const std::pair<double, const char*> cases[] = {
            { 1.5, "1.500000" }, { 0.1, "0.100000" }, { -0.0, "-0.000000" }, { 123456789.123, "123456789.123000" },
            { 1e-9, "1e-09" }, { 0.1234567, "0.1234567" }, { 5e-324, "5e-324" }, { NaN, "nan" },
        };
        for (const auto& [value, text] : cases)
        {
            EXPECT_EQ(FormatFixedOrShortest(value), text) << text;
        }
        // The largest double is a whole number, so its fixed text reads back exactly and is kept
        // despite its length; the shortest form is chosen for lost precision, not for size.
        const VQStd::string large = FormatFixedOrShortest(-DBL_MAX);
        EXPECT_EQ(large.size(), 317u); // a sign, 309 digits, the point and six decimals
        EXPECT_EQ(ParseFloating<double>(large).GetValue(), -DBL_MAX);
    }
} // namespace
