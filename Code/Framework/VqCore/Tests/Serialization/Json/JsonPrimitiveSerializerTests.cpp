/*
 * Checks that the JSON serializers for booleans, integers and floating point numbers refuse a
 * value they cannot hold instead of altering it. The tests go through the fixture's Load and
 * Store, which parse or build a small document, run one serializer on it and hand back the
 * outcome. The settings callback collects the reports in m_reports, and Heard searches them, so a
 * message has to be checked before the next Load or Store clears the list. Most load checks start
 * from a target with a known value, because a refused load must leave it as it was.
 */
#include <VqCore/Serialization/Json/BoolSerializer.h>
#include <VqCore/Serialization/Json/DoubleSerializer.h>
#include <VqCore/Serialization/Json/IntSerializer.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace PrimitiveTests
{
    using namespace VQ::JsonSerializationResult;

    // Shared state is limited to the settings, the reports of the latest call and the outcome of
    // the latest Store. GoogleTest builds a new fixture for each test, so nothing carries over
    // from one test to another.
    class JsonPrimitiveSerializerTest : public ::testing::Test
    {
    protected:
        JsonPrimitiveSerializerTest()
        {
            // The callback hands the code back unchanged, so the outcome a test sees is the one
            // the serializer reported. It captures this, which ties the settings to the lifetime
            // of the fixture.
            m_settings.m_issueCallback = [this](VQStd::string_view message, ResultCode code, VQStd::string_view)
            {
                // The message arrives as a view, so it is copied into a string that stays valid
                // after the callback returns.
                m_reports.emplace_back(message);
                return code;
            };
        }

        //! Loads the JSON text into value and answers the outcome.
        template<class T>
        Outcomes Load(VQ::BaseJsonSerializer& serializer, T& value, const char* json)
        {
            // Without this, Heard could find a message left by an earlier call and pass for the
            // wrong reason.
            m_reports.clear();
            rapidjson::Document document;
            document.Parse(json);
            // A typo in a test's JSON shows up as a parse failure with its text, not as a puzzling
            // serializer result. EXPECT is used because the fatal ASSERT form cannot be used in a
            // function that returns a value.
            EXPECT_FALSE(document.HasParseError()) << json;
            VQ::JsonDeserializerContext context(m_settings);
            return serializer.Load(&value, VQ::VqTypeInfo<T>::Uuid(), document, context).GetResultCode().GetOutcome();
        }

        // Returns the stored JSON value as text and leaves the outcome in m_stored. "(nothing)"
        // covers both a skipped default and a refused value, so a test that must tell them apart
        // also checks m_stored.
        template<class T>
        std::string Store(VQ::BaseJsonSerializer& serializer, const T& value, const T* defaultValue, bool keepDefaults = false)
        {
            m_reports.clear();
            // Fresh settings for each call keep keepDefaults from leaking into later ones. The
            // recording callback is copied over so that reports still reach m_reports.
            VQ::JsonSerializerSettings settings;
            settings.m_issueCallback = m_settings.m_issueCallback;
            settings.m_keepDefaults = keepDefaults;
            rapidjson::Document document;
            VQ::JsonSerializerContext context(settings, document.GetAllocator());
            // A default-constructed rapidjson value is null, so a null after the call means that
            // the serializer wrote nothing.
            rapidjson::Value output;
            m_stored = serializer.Store(output, &value, defaultValue, VQ::VqTypeInfo<T>::Uuid(), context).GetResultCode().GetOutcome();
            if (output.IsNull())
            {
                return "(nothing)";
            }
            // The order of the checks matters: signed 64-bit is tried before unsigned, so
            // GetUint64 is reached only for integers above the signed maximum. Doubles go through
            // std::to_string, which prints six decimals: 0.5 becomes "0.500000" and 1e-20 becomes
            // "0.000000", still different from "(nothing)".
            return output.IsBool() ? (output.GetBool() ? "true" : "false")
                                   : (output.IsDouble() ? std::to_string(output.GetDouble())
                                                        : (output.IsInt64() ? std::to_string(output.GetInt64()) : std::to_string(output.GetUint64())));
        }

        // Compares whole messages, not parts of them, so a change in a serializer's wording fails
        // the tests that name it. Other reports from the same call do not disturb the search.
        bool Heard(const std::string& message) const
        {
            for (const std::string& report : m_reports)
            {
                if (report == message)
                {
                    return true;
                }
            }
            return false;
        }

        VQ::JsonDeserializerSettings m_settings;
        std::vector<std::string> m_reports;
        Outcomes m_stored = Outcomes::Unknown; //!< the outcome of the last Store
    };

    // Covers what an int accepts from each kind of JSON value. An empty object means the default
    // and writes 0, while null and an array are refused. A number written as a double is accepted
    // when it is whole: -3e2 loads as -300, but 2.75 is refused.
    TEST_F(JsonPrimitiveSerializerTest, IntegersLoadLenientlyButWithinRange)
    {
        struct Case
        {
            const char* m_json;
            long long m_expected;
            Outcomes m_outcome;
            const char* m_message;
        };
        // The last two rows fail on range in different ways. The twenty-digit text exceeds 64 bits
        // and is refused while the text is read; 3000000000 is a valid 64-bit number but lies
        // above the int maximum of 2147483647.
        const Case cases[] = {
            { "{}", 0, Outcomes::DefaultsUsed, "Integer value set to default of zero." },
            { "true", 1, Outcomes::Success, "Successfully converted boolean to integer value." },
            { "null", 77, Outcomes::Unsupported, "Unsupported type. Integers can't be read from arrays, objects or null." },
            { "[]", 77, Outcomes::Unsupported, "Unsupported type. Integers can't be read from arrays, objects or null." },
            // A fraction would be cut off and the field would load as another value ("1.5" as 1).
            { "2.75", 77, Outcomes::Unsupported, "The number has a fraction, which an integer cannot hold {double} -> {int}" },
            { "-0.5", 77, Outcomes::Unsupported, "The number has a fraction, which an integer cannot hold {double} -> {int}" },
            { "1e-300", 77, Outcomes::Unsupported, "The number has a fraction, which an integer cannot hold {double} -> {int}" },
            { "2.0", 2, Outcomes::Success, "Successfully read integer value from number field." },
            { "-3e2", -300, Outcomes::Success, "Successfully read integer value from number field." },
            { "\"0x10\"", 16, Outcomes::Success, "Successfully read integer from string." },
            { "\"0b101\"", 5, Outcomes::Success, "Successfully read integer from string." },
            // A stored number with anything after it would load as another value ("1e3" as 1).
            { "\"1e3\"", 77, Outcomes::Unsupported, "Unable to read integer value from provided string." },
            { "\"12abc\"", 77, Outcomes::Unsupported, "Unable to read integer value from provided string." },
            { "\"7 8\"", 77, Outcomes::Unsupported, "Unable to read integer value from provided string." },
            { "\"2.5\"", 77, Outcomes::Unsupported, "Unable to read integer value from provided string." },
            { "\" -7 \"", -7, Outcomes::Success, "Successfully read integer from string." },
            { "\"7\\u0000x\"", 77, Outcomes::Unsupported, "Unable to read integer value from provided string." },
            { "\"A\"", 77, Outcomes::Unsupported, "Unable to read integer value from provided string." },
            { "\"\"", 77, Outcomes::Unsupported, "String used to read integer from was empty." },
            { "\"99999999999999999999\"", 77, Outcomes::Unsupported, "Integer is too big or too small to fit in the target." },
            { "3000000000", 77, Outcomes::Unsupported, "Failed to read integer value from number field." },
        };
        VQ::JsonIntSerializer serializer;
        for (const Case& entry : cases)
        {
            // No row loads 77, so finding it afterwards proves that the serializer did not touch
            // the target. It is set anew for each row so that one row's result cannot hide
            // another's failure.
            int value = 77;
            EXPECT_EQ(entry.m_outcome, Load(serializer, value, entry.m_json)) << entry.m_json;
            EXPECT_EQ(entry.m_expected, value) << entry.m_json;
            EXPECT_TRUE(Heard(entry.m_message)) << entry.m_json;
        }
    }

    TEST_F(JsonPrimitiveSerializerTest, NarrowAndUnsignedTargetsRefuseWhatDoesNotFit)
    {
        // A stored 16-bit index: every text that is no such number is refused and leaves the index alone.
        VQ::JsonUnsignedShortSerializer indexSerializer;
        // The largest 16-bit value is 65535, so 70000 and 0x10000, which is 65536, do not fit, and
        // -1 has no unsigned form. Numbers and number text are both listed because neither way in
        // may wrap the value: 70000 cut to 16 bits would be 4464.
        for (const char* json : { "\"70000\"", "\"-1\"", "\"abc\"", "\"1e3\"", "\"\"", "70000", "-1", "\"0x10000\"" })
        {
            unsigned short index = 9;
            EXPECT_EQ(Outcomes::Unsupported, Load(indexSerializer, index, json)) << json;
            EXPECT_EQ(9, index) << json;
        }

        VQ::JsonUnsignedCharSerializer byteSerializer;
        unsigned char byte = 9;
        EXPECT_EQ(Outcomes::Unsupported, Load(byteSerializer, byte, "300"));
        EXPECT_EQ(9, byte);
        // This must come before the next Load, which clears the reports. The texts show two
        // separate refusals: 300 is too large for a byte, while "-1" is turned down for its sign.
        EXPECT_TRUE(Heard("Casted value could not be fitted in destination type {long} -> {unsigned char}"));
        EXPECT_EQ(Outcomes::Unsupported, Load(byteSerializer, byte, "\"-1\""));
        EXPECT_TRUE(Heard("Unable to read negative integer as only positive numbers can be stored."));
        // Cutting off the fraction would give 0, which fits a byte, so the fraction has to be
        // checked before the value is converted.
        EXPECT_EQ(Outcomes::Unsupported, Load(byteSerializer, byte, "-0.5"));
        EXPECT_EQ(9, byte);

        VQ::JsonUnsignedLongLongSerializer wideSerializer;
        unsigned long long wide = 0;
        // 9223372036854775808 is 2^63, one more than a signed 64-bit integer can hold. The
        // unsigned target has to take it exactly, and the signed one below must refuse it rather
        // than wrap to a negative number.
        EXPECT_EQ(Outcomes::Success, Load(wideSerializer, wide, "9223372036854775808"));
        EXPECT_EQ(9223372036854775808ull, wide);
        VQ::JsonLongLongSerializer signedSerializer;
        long long narrow = 4;
        EXPECT_EQ(Outcomes::Unsupported, Load(signedSerializer, narrow, "9223372036854775808"));
        EXPECT_EQ(4, narrow);

        VQ::JsonCharSerializer charSerializer;
        char letter = 0;
        // A char is treated as a small number: 65 loads as the value 65, and the text "A" is no
        // way to write it.
        EXPECT_EQ(Outcomes::Success, Load(charSerializer, letter, "65"));
        EXPECT_EQ(65, letter);
        // 127.5 would fit once cut to 127, so this refusal comes from the fraction and not from
        // the range.
        EXPECT_EQ(Outcomes::Unsupported, Load(charSerializer, letter, "127.5"));
    }

    // Text at the very ends of the 64-bit ranges, in every base the readers take: the extreme value itself loads,
    // one past it is refused as out of range, and the target keeps its value.
    // Integer text that is a prefix with no digits, a sign alone, or a number with a NUL or a letter after it
    // (a JSON string may hold a NUL) is no number: refused, and the target keeps its value; blanks around it are taken.
    TEST_F(JsonPrimitiveSerializerTest, IntegerTextWithoutDigitsOrWithAnythingButBlanksAfterIsRefused)
    {
        struct Case
        {
            const char* m_json;
            bool m_loads;
            long long m_expected;
        };
        const Case cases[] = {
            { "\" \\t-12\\n \"", true, -12 },
            { "\"0x\"", false, 0 },
            { "\"0b\"", false, 0 },
            { "\"0b2\"", false, 0 },
            { "\"-\"", false, 0 },
            { "\"+-5\"", false, 0 },
            { "\"5\\u0000\"", false, 0 },
            { "\"5\\u00007\"", false, 0 },
            { "\"0x1g\"", false, 0 },
            { "\"08\"", false, 0 },
        };
        VQ::JsonIntSerializer signedSerializer;
        VQ::JsonUnsignedIntSerializer unsignedSerializer;
        for (const Case& c : cases)
        {
            int value = 77;
            EXPECT_EQ(c.m_loads ? Outcomes::Success : Outcomes::Unsupported, Load(signedSerializer, value, c.m_json)) << c.m_json;
            EXPECT_EQ(c.m_loads ? c.m_expected : 77, value) << c.m_json;
            unsigned int unsignedValue = 77;
            // The conditional leaves out the unsigned load for a row that loads a value of zero or
            // more, since such text would succeed. The one row that loads is -12, so the unsigned
            // reader runs for all the present rows and has to refuse that one for its sign.
            EXPECT_EQ(Outcomes::Unsupported, c.m_loads && c.m_expected >= 0 ? Outcomes::Unsupported : Load(unsignedSerializer, unsignedValue, c.m_json))
                << c.m_json;
            EXPECT_EQ(77u, unsignedValue) << c.m_json;
        }
    }

    // Each limit is tried with its neighbour in several bases, since a reader that overflows while
    // adding up digits can wrap to a believable number. The signed range is lopsided: magnitude
    // 2^63 is valid with a minus sign and out of range without it.
    TEST_F(JsonPrimitiveSerializerTest, IntegerTextAtTheEndsOfSixtyFourBitsLoadsAndOnePastIsRefused)
    {
        // Sixty-four ones are the largest unsigned value in binary, and a further 1 in front makes
        // the number too long by one bit. signBit is a 1 followed by 63 zeros, which is 2^63.
        const std::string ones64(64, '1');
        const std::string signBit = "1" + std::string(63, '0');
        // The limit is taken from numeric_limits because C++ reads -9223372036854775808 as a minus
        // applied to a literal that is itself too large for long long.
        constexpr long long lowest = std::numeric_limits<long long>::min();
        constexpr unsigned long long highest = std::numeric_limits<unsigned long long>::max();
        const char* const tooBig = "Integer is too big or too small to fit in the target.";
        struct Case
        {
            // A std::string and not a pointer, because some rows are joined at run time and the
            // row has to own the result.
            std::string m_text;
            bool m_signed;
            unsigned long long m_expected; // the bits of the loaded value; 0 with a message: refused
            const char* m_message;
        };
        // Octal reaches the unsigned maximum with a 1 and twenty-one 7s, that is 1 + 63 bits.
        // "-0b0" loads into the unsigned target while "-0b1" is refused, so it is the negative
        // value that counts and not the minus sign alone.
        const Case cases[] = {
            { "-9223372036854775808", true, static_cast<unsigned long long>(lowest), nullptr },
            { "-9223372036854775809", true, 0, tooBig },
            { "-0x8000000000000000", true, static_cast<unsigned long long>(lowest), nullptr },
            { "-0x8000000000000001", true, 0, tooBig },
            { "-0b" + signBit, true, static_cast<unsigned long long>(lowest), nullptr },
            { "0b" + signBit, true, 0, tooBig },
            { "0b" + std::string(63, '1'), true, 9223372036854775807ull, nullptr },
            { "-0b1" + ones64, true, 0, tooBig },
            { "0b" + ones64, false, highest, nullptr },
            { "0b1" + ones64, false, 0, tooBig },
            { "0xFFFFFFFFFFFFFFFF", false, highest, nullptr },
            { "0x10000000000000000", false, 0, tooBig },
            { "01777777777777777777777", false, highest, nullptr },
            { "-0b0", false, 0, nullptr },
            { " +18446744073709551615 ", false, highest, nullptr },
            { "-0b1", false, 0, "Unable to read negative integer as only positive numbers can be stored." },
        };
        VQ::JsonLongLongSerializer signedSerializer;
        VQ::JsonUnsignedLongLongSerializer unsignedSerializer;
        for (const Case& c : cases)
        {
            const std::string json = "\"" + c.m_text + "\"";
            // A null message marks a row that must load. The test cannot use m_expected for this,
            // because 0 is also the correct result of "-0b0".
            const Outcomes expected = c.m_message ? Outcomes::Unsupported : Outcomes::Success;
            const char* const message = c.m_message ? c.m_message : "Successfully read integer from string.";
            if (c.m_signed)
            {
                long long value = 77;
                EXPECT_EQ(expected, Load(signedSerializer, value, json.c_str())) << c.m_text;
                // The conversion to unsigned keeps the bits, so one field can hold both kinds of
                // expectation: the lowest signed value compares as 9223372036854775808.
                EXPECT_EQ(c.m_message ? 77ull : c.m_expected, static_cast<unsigned long long>(value)) << c.m_text;
            }
            else
            {
                unsigned long long value = 77;
                EXPECT_EQ(expected, Load(unsignedSerializer, value, json.c_str())) << c.m_text;
                EXPECT_EQ(c.m_message ? 77ull : c.m_expected, value) << c.m_text;
            }
            EXPECT_TRUE(Heard(message)) << c.m_text << ": " << ::testing::PrintToString(m_reports);
        }
    }

    TEST_F(JsonPrimitiveSerializerTest, IntegersStoreUnlessTheyEqualTheirDefault)
    {
        VQ::JsonIntSerializer intSerializer;
        const int zero = 0;
        // The value equals its default, so it is left out and the report says so. With
        // keepDefaults the same call has to write "0".
        EXPECT_EQ("(nothing)", Store(intSerializer, 0, &zero));
        EXPECT_TRUE(Heard("Skipped integer value because default was used."));
        EXPECT_EQ("0", Store(intSerializer, 0, &zero, true));
        VQ::JsonUnsignedIntSerializer unsignedSerializer;
        // Without a default there is nothing to compare with, and the value is written. The cast
        // is needed because T is deduced from this argument too, and a bare nullptr would make the
        // deduction fail.
        EXPECT_EQ("4294967295", Store(unsignedSerializer, 4294967295u, static_cast<const unsigned*>(nullptr)));
        VQ::JsonCharSerializer charSerializer;
        EXPECT_EQ("-128", Store(charSerializer, static_cast<char>(-128), static_cast<const char*>(nullptr)));
    }

    // Keywords match in any case but without blanks around them, so " true" is refused, while
    // number text may have them: "0 " loads as false. Any nonzero number is true, even
    // 18446744073709551615, which is beyond the signed range.
    TEST_F(JsonPrimitiveSerializerTest, BooleansReadKeywordsNumbersAndNumberText)
    {
        struct Case
        {
            const char* m_json;
            bool m_expected;
            Outcomes m_outcome;
        };
        const Case cases[] = {
            { "\"TRUE\"", true, Outcomes::Success },    { "\"False\"", false, Outcomes::Success }, { "\" true\"", true, Outcomes::Unsupported },
            { "\"0x10\"", true, Outcomes::Success },    { "\"-0\"", false, Outcomes::Success },    { "\"12abc\"", true, Outcomes::Unsupported },
            { "0.0", false, Outcomes::Success },        { "-3", true, Outcomes::Success },         { "18446744073709551615", true, Outcomes::Success },
            { "{}", false, Outcomes::DefaultsUsed },    { "null", true, Outcomes::Unsupported },  { "\"\"", true, Outcomes::Unsupported },
            { "\"0abc\"", true, Outcomes::Unsupported }, { "\"0 \"", false, Outcomes::Success },
        };
        VQ::JsonBoolSerializer serializer;
        for (const Case& entry : cases)
        {
            // Starting from true lets the refused rows show that the target was left alone. For a
            // successful row that expects true, the outcome is what tells a read from an untouched
            // value.
            bool value = true;
            EXPECT_EQ(entry.m_outcome, Load(serializer, value, entry.m_json)) << entry.m_json;
            EXPECT_EQ(entry.m_expected, value) << entry.m_json;
        }
        const bool yes = true;
        EXPECT_EQ("(nothing)", Store(serializer, true, &yes));
        EXPECT_EQ("true", Store(serializer, true, &yes, true));
    }

    TEST_F(JsonPrimitiveSerializerTest, FloatingPointValuesAreRangeCheckedAndReadInTheCLocale)
    {
        VQ::JsonDoubleSerializer doubleSerializer;
        double number = 8.0;
        EXPECT_EQ(Outcomes::Unsupported, Load(doubleSerializer, number, "\"1e999\""));
        EXPECT_TRUE(Heard("Floating point value it too big or too small to fit in the target."));
        // The text is understood as infinity and then fails the conversion check, so a single load
        // leaves two reports. "1e999" above fails earlier, as a number out of range.
        EXPECT_EQ(Outcomes::Unsupported, Load(doubleSerializer, number, "\"inf\""));
        EXPECT_TRUE(Heard("Casted value could not be fitted in destination type {double} -> {double}"));
        EXPECT_TRUE(Heard("Failed to read floating point number from string."));
        EXPECT_EQ(8.0, number);
        // NaN has no JSON form, so a value read from the text nan could never be written back.
        for (const char* json : { "\"nan\"", "\"-NAN\"", "\" nan(1)\"" })
        {
            EXPECT_EQ(Outcomes::Unsupported, Load(doubleSerializer, number, json)) << json;
            EXPECT_TRUE(Heard("Casted value could not be fitted in destination type {double} -> {double}")) << json;
            EXPECT_EQ(8.0, number) << json;
        }
        EXPECT_EQ(Outcomes::Success, Load(doubleSerializer, number, "true"));
        EXPECT_EQ(1.0, number);

        VQ::JsonFloatSerializer floatSerializer;
        float single = 2.0f;
        // The largest float is about 3.4e38, so 1e39 is a valid double that must not turn into
        // infinity on the way down.
        EXPECT_EQ(Outcomes::Unsupported, Load(floatSerializer, single, "1e39"));
        EXPECT_EQ(2.0f, single);
        EXPECT_EQ(Outcomes::Unsupported, Load(floatSerializer, single, "\"nan\""));
        EXPECT_EQ(2.0f, single);
        // 16777217 is 2^24 + 1, which a float cannot represent, and it rounds to 16777216. Loss of
        // precision is accepted; only values outside the range are refused.
        EXPECT_EQ(Outcomes::Success, Load(floatSerializer, single, "16777217"));
        EXPECT_EQ(16777216.0f, single);
        // Written under a decimal-comma locale, "3,5" is no number here; read as 3 it would be another one.
        for (const char* json : { "\"3,5\"", "\"1.5x\"", "\"abc\"" })
        {
            EXPECT_EQ(Outcomes::Unsupported, Load(floatSerializer, single, json)) << json;
            EXPECT_EQ(16777216.0f, single) << json;
        }
        EXPECT_EQ(Outcomes::Success, Load(floatSerializer, single, "\" 0.5 \""));
        EXPECT_EQ(0.5f, single);

        const double pointThree = 0.3;
        // In double arithmetic 0.1 + 0.2 gives 0.30000000000000004, not exactly 0.3. The
        // comparison with the default has to allow for such a last-digit difference, or computed
        // defaults would be written out.
        EXPECT_EQ("(nothing)", Store(doubleSerializer, 0.1 + 0.2, &pointThree));
        EXPECT_EQ("0.500000", Store(doubleSerializer, 0.5, &pointThree));
        EXPECT_EQ(Outcomes::Success, m_stored);
    }

    TEST_F(JsonPrimitiveSerializerTest, SmallValuesAreNotTakenForTheirDefault)
    {
        // A value left out as "the default" loads back as the default: a tiny tolerance or scale
        // beside a default of zero would come back as zero.
        VQ::JsonDoubleSerializer doubleSerializer;
        VQ::JsonFloatSerializer floatSerializer;
        const double zero = 0.0;
        const float singleZero = 0.0f;
        // All four lie within the double epsilon of about 2.2e-16 from zero, 2e-16 just barely. A
        // comparison with a fixed tolerance of that size would drop them, so the tolerance has to
        // shrink with the values compared.
        for (const double value : { 1e-20, -1e-17, 1e-300, 2e-16 })
        {
            EXPECT_NE("(nothing)", Store(doubleSerializer, value, &zero)) << value;
            EXPECT_EQ(Outcomes::Success, m_stored) << value;
        }
        // The same idea for float, whose epsilon is about 1.19e-7: 1.1e-7f is the row closest to
        // it.
        for (const float value : { 1e-8f, -5e-8f, 1e-30f, 1.1e-7f })
        {
            EXPECT_NE("(nothing)", Store(floatSerializer, value, &singleZero)) << value;
            EXPECT_EQ(Outcomes::Success, m_stored) << value;
        }
        // Rounding noise around a default is still the default.
        const float pointThree = 0.3f;
        EXPECT_EQ("(nothing)", Store(floatSerializer, 0.1f + 0.2f, &pointThree));
        EXPECT_EQ("(nothing)", Store(doubleSerializer, 0.0, &zero));
        // Negative zero compares equal to zero, so it is skipped as the default and loads back
        // without its sign.
        EXPECT_EQ("(nothing)", Store(floatSerializer, -0.0f, &singleZero));
    }

    TEST_F(JsonPrimitiveSerializerTest, FloatingPointValuesWithoutJsonFormAreRefusedWhenStored)
    {
        // A JSON writer has no form for NaN or the infinities: a store that took them would fail only when written.
        VQ::JsonDoubleSerializer doubleSerializer;
        VQ::JsonFloatSerializer floatSerializer;
        const double zero = 0.0;
        const float single = 0.0f;
        for (const double value : { std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                 std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() })
        {
            SCOPED_TRACE(value);
            // Keeping defaults must make no difference: a value that JSON cannot express is
            // refused in both modes.
            for (const bool keepDefaults : { false, true })
            {
                EXPECT_EQ("(nothing)", Store(doubleSerializer, value, &zero, keepDefaults));
                // The text alone would look like a skipped default, so the outcome is what proves
                // the refusal.
                EXPECT_EQ(Outcomes::Invalid, m_stored);
                EXPECT_TRUE(Heard("Floating point value is not a finite number, which JSON has no form for."));
                EXPECT_EQ("(nothing)", Store(floatSerializer, static_cast<float>(value), &single, keepDefaults));
                EXPECT_EQ(Outcomes::Invalid, m_stored);
            }
            // Infinity equals itself, so a default comparison made before the finite check would
            // skip it quietly and report no problem. NaN would not even match itself. The finite
            // check therefore has to come first.
            EXPECT_EQ("(nothing)", Store(doubleSerializer, value, &value)) << "not even as its own default";
            EXPECT_EQ(Outcomes::Invalid, m_stored);
        }
    }
} // namespace PrimitiveTests
