/*
 * Checks how the string serializers turn JSON values into text and text into JSON, for the
 * standard string and for the OS string. The first tests call a serializer directly with settings
 * that name no other context, so only its own conversion is at work. The registered fixture goes
 * through JsonSerialization instead, so finding the serializer by type id is tested as well. In
 * the load tables the target starts as a marker text, which shows that a refused value leaves it
 * alone. The issue callbacks hand back the code they receive, so the outcome compared is the one
 * reported.
 */
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/JsonSystemComponent.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/Json/StringSerializer.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>
#include <charconv>

#include <string>

namespace
{
    using namespace VQ::JsonSerializationResult;

    // One instance serves a whole table of cases. It must outlive the values it stores, because
    // their text may lie in memory from the allocator of m_document.
    struct StringFixture
    {
        // The parse check does not end the test: a bad literal is named in the failure and the
        // load still runs. The parsed document dies on return, so the target has to hold its own
        // text by then.
        ResultCode Load(const char* json, VQStd::string& target)
        {
            rapidjson::Document document;
            document.Parse(json);
            EXPECT_FALSE(document.HasParseError()) << json;
            VQ::JsonDeserializerSettings settings;
            settings.m_issueCallback = [](VQStd::string_view, ResultCode code, VQStd::string_view) { return code; };
            VQ::JsonDeserializerContext context(settings);
            return m_serializer.Load(&target, VQ::VqTypeInfo<VQStd::string>::Uuid(), document, context);
        }

        // A null defaultValue means there is nothing to compare with, so the value counts as
        // different from its default. With keep set, a value equal to its default is written too.
        ResultCode Store(rapidjson::Value& output, const VQStd::string& value, const VQStd::string* defaultValue, bool keep)
        {
            VQ::JsonSerializerSettings settings;
            settings.m_keepDefaults = keep;
            settings.m_issueCallback = [](VQStd::string_view, ResultCode code, VQStd::string_view) { return code; };
            VQ::JsonSerializerContext context(settings, m_document.GetAllocator());
            return m_serializer.Store(output, &value, defaultValue, VQ::VqTypeInfo<VQStd::string>::Uuid(), context);
        }

        VQ::JsonStringSerializer m_serializer;
        // Nothing is parsed into it here; it only lends its allocator to the store context.
        rapidjson::Document m_document;
    };

    TEST(JsonStringSerializer, LoadsStringsBooleansAndNumbers)
    {
        // The text is what the target holds afterwards, which for a refused value is still the
        // marker.
        struct Case { const char* json; const char* text; Outcomes outcome; };
        // Booleans become capitalised words. Integers must not pass through a double on the way:
        // 18446744073709551615 is the largest unsigned 64-bit value, and the nearest double would
        // print as 18446744073709551616. Other numbers get six decimals, so 1.5 gives 1.500000,
        // and 2.0 stays a fraction instead of becoming 2.
        const Case cases[] = {
            {"false", "False", Outcomes::Success},
            {"true", "True", Outcomes::Success},
            {"\"abc\"", "abc", Outcomes::Success},
            {"0", "0", Outcomes::Success},
            {"18446744073709551615", "18446744073709551615", Outcomes::Success},
            {"-9223372036854775808", "-9223372036854775808", Outcomes::Success},
            {"1.5", "1.500000", Outcomes::Success},
            {"2.0", "2.000000", Outcomes::Success},
            // Where six decimals would lose the value, the shortest text that reads back as it.
            {"1e-9", "1e-09", Outcomes::Success},
            {"-0.0", "-0.000000", Outcomes::Success},
            {"null", "untouched", Outcomes::Unsupported},
            {"[1]", "untouched", Outcomes::Unsupported},
            {"{\"a\":1}", "untouched", Outcomes::Unsupported},
        };
        StringFixture fixture;
        for (const Case& c : cases)
        {
            // Set anew for each case, so that text from an earlier success cannot pass for the
            // marker.
            VQStd::string target = "untouched";
            EXPECT_EQ(c.outcome, fixture.Load(c.json, target).GetOutcome()) << c.json;
            EXPECT_EQ(c.text, target) << c.json;
        }

        // A large number keeps all its digits: a text cut short would read back as another number.
        for (const double value : { 1e300, -1.7976931348623157e308, 1e63, 123456789012345678901234567890.0 })
        {
            // Room for the longest case: -1.7976931348623157e308 in fixed notation takes a sign,
            // 309 digits, a point and six decimals, 317 characters in all.
            char expected[400];
            const auto written = std::to_chars(expected, expected + sizeof(expected), value, std::chars_format::fixed, 6);
            ASSERT_EQ(written.ec, std::errc());
            char json[64];
            // This overload picks the shortest text that reads back exactly, such as 1e+63. It
            // writes no terminator, so one byte is held back for the zero the parser needs.
            const auto jsonWritten = std::to_chars(json, json + sizeof(json) - 1, value);
            ASSERT_EQ(jsonWritten.ec, std::errc());
            *jsonWritten.ptr = '\0';
            VQStd::string big;
            EXPECT_EQ(Outcomes::Success, fixture.Load(json, big).GetOutcome()) << json;
            // The expected text has no terminator either, so its end comes from written.ptr.
            EXPECT_EQ(std::string(expected, written.ptr), big) << json;
        }

        // The text of every double reads back as that double.
        for (const double value : { 1e-9, 0.1, 0.1234567, 1e30, 123456789.123, -5e-324, 2.2250738585072014e-308, -1.5e-7 })
        {
            char json[64];
            // Scientific form gives each value an exponent, 0.1 becoming 1e-01, so the input never
            // looks like the fixed text the serializer may produce.
            const auto jsonWritten = std::to_chars(json, json + sizeof(json) - 1, value, std::chars_format::scientific);
            ASSERT_EQ(jsonWritten.ec, std::errc());
            *jsonWritten.ptr = '\0';
            VQStd::string text;
            EXPECT_EQ(Outcomes::Success, fixture.Load(json, text).GetOutcome()) << json;
            double readBack = 0.0;
            // The default format of from_chars takes fixed and exponent notation alike, so either
            // choice of the serializer can be read back.
            const auto read = std::from_chars(text.data(), text.data() + text.size(), readBack);
            EXPECT_EQ(read.ec, std::errc()) << json;
            // Parsing stops at the first character that does not fit, so reaching the end proves
            // that the whole text is the number.
            EXPECT_EQ(read.ptr, text.data() + text.size()) << text;
            rapidjson::Document held; // the double the document holds, however closely it parsed the text
            held.Parse(json);
            EXPECT_EQ(readBack, held.GetDouble()) << json << " read as " << text;
        }

        // The escape puts a zero character in the middle of a three-character string. Copying it
        // as a C string would stop after the a and give size 1, so the serializer has to go by the
        // length.
        VQStd::string zero;
        fixture.Load("\"a\\u0000b\"", zero);
        EXPECT_EQ(3u, zero.size());
        EXPECT_EQ('\0', zero[1]);
    }

    TEST(JsonStringSerializer, StoresUnlessDefault)
    {
        // A null json means that the output must stay a JSON null; a null defaultValue means that
        // Store is given no default.
        struct Case { const char* value; const char* defaultValue; bool keep; const char* json; Outcomes outcome; };
        // The defaults abcd and ab are one longer and one shorter than the value, so a comparison
        // over the common length alone would wrongly leave the value out. The last case shows that
        // even an empty string is written when no default is given.
        const Case cases[] = {
            {"abc", "abc", false, nullptr, Outcomes::DefaultsUsed},
            {"abc", "abcd", false, "abc", Outcomes::Success},
            {"abc", "ab", false, "abc", Outcomes::Success},
            {"abc", "abc", true, "abc", Outcomes::Success},
            {"", nullptr, false, "", Outcomes::Success},
        };
        StringFixture fixture;
        for (const Case& c : cases)
        {
            // A new value is a JSON null, so a string left by an earlier case cannot hide a store
            // that wrote nothing.
            rapidjson::Value output;
            // A string must not be built from a null pointer. The placeholder used in that case
            // never reaches Store, since the next statement passes nullptr instead.
            const VQStd::string defaultValue = c.defaultValue ? c.defaultValue : "";
            // The string made from c.value is gone when this statement ends, yet the output is
            // read below, so the checks rely on the output not pointing into it.
            const ResultCode code = fixture.Store(output, c.value, c.defaultValue ? &defaultValue : nullptr, c.keep);
            EXPECT_EQ(c.outcome, code.GetOutcome()) << c.value;
            if (c.json)
            {
                // Ends the test on failure, because GetString may only be called on a string
                // value.
                ASSERT_TRUE(output.IsString());
                EXPECT_EQ(c.json, std::string(output.GetString(), output.GetStringLength()));
            }
            else
            {
                EXPECT_TRUE(output.IsNull());
            }
        }
        rapidjson::Value withZero;
        // The length is given because a plain literal would end at its zero character. The stored
        // JSON string must keep all three.
        fixture.Store(withZero, VQStd::string("x\0y", 3), nullptr, false);
        EXPECT_EQ(3u, withZero.GetStringLength());
    }

    TEST(JsonStringSerializer, WrongTypeAssertsAndTouchesNothing)
    {
        // Has to exist before the calls, as it collects the asserts they raise.
        VqTest::RecordingTrace trace;
        VQ::JsonStringSerializer serializer;
        rapidjson::Document document;
        document.Parse("\"x\"");
        VQ::JsonDeserializerSettings settings;
        settings.m_issueCallback = [](VQStd::string_view, ResultCode code, VQStd::string_view) { return code; };
        VQ::JsonDeserializerContext context(settings);
        int notAString = 4;
        // The id says int, so the serializer has to halt before it treats the address as a string;
        // assigning through it would overwrite far more than this one int.
        EXPECT_EQ(Processing::Halted, serializer.Load(&notAString, VQ::VqTypeInfo<int>::Uuid(), document, context).GetResultCode().GetProcessing());
        EXPECT_EQ(4, notAString);
        // Here the type is right and only the target is missing, which is answered with a
        // different assert.
        EXPECT_EQ(Processing::Halted,
                  serializer.Load(nullptr, VQ::VqTypeInfo<VQStd::string>::Uuid(), document, context).GetResultCode().GetProcessing());
        // Only the beginning of the message is matched, up to the opening brace.
        EXPECT_TRUE(trace.HasAssert("Unable to deserialize VQStd::string to json because the provided type is {"));
        EXPECT_TRUE(trace.HasAssert("Expected a valid pointer to load from json value."));
    }

    //! The string on the OS allocator through the standard registrations, as any document meets it.
    struct RegisteredOSString : ::testing::Test
    {
        RegisteredOSString()
        {
            VQ::JsonSystemComponent::Reflect(&m_registration);
            m_load.m_serializeContext = &m_serialize;
            m_load.m_registrationContext = &m_registration;
            m_load.m_issueCallback = [](VQStd::string_view, ResultCode code, VQStd::string_view) { return code; };
            m_store.m_serializeContext = &m_serialize;
            m_store.m_registrationContext = &m_registration;
            m_store.m_issueCallback = [](VQStd::string_view, ResultCode code, VQStd::string_view) { return code; };
        }
        // The body runs while the members still exist, so the context is emptied before it is
        // destroyed. In remove mode the same Reflect call that registered the serializers takes
        // them out.
        ~RegisteredOSString() override
        {
            m_registration.EnableRemoveReflection();
            VQ::JsonSystemComponent::Reflect(&m_registration);
        }

        ResultCode Load(const char* json, VQ::OSString& target)
        {
            rapidjson::Document document;
            document.Parse(json);
            EXPECT_FALSE(document.HasParseError()) << json;
            return VQ::JsonSerialization::Load(&target, VQ::VqTypeInfo<VQ::OSString>::Uuid(), document, m_load);
        }

        // Declared first, so it is built before the contexts and destroyed after them, and asserts
        // from their destructors are still recorded.
        VqTest::RecordingTrace m_trace;
        VQ::SerializeContext m_serialize;
        VQ::JsonRegistrationContext m_registration;
        VQ::JsonDeserializerSettings m_load;
        VQ::JsonSerializerSettings m_store;
        rapidjson::Document m_document;
    };

    TEST_F(RegisteredOSString, IsStoredAsAJsonStringAndLoadedBack)
    {
        // The cast gives null for a serializer of another class, so this checks which one was
        // registered and not merely that one was.
        EXPECT_NE(nullptr, VQ::RttiCast<VQ::JsonOSStringSerializer>(m_registration.GetSerializerForType(VQ::VqTypeInfo<VQ::OSString>::Uuid())));
        // Five bytes: a, a zero, b and the two UTF-8 bytes of an accented e. The explicit length
        // keeps what follows the zero.
        const VQ::OSString original("a\0b\xC3\xA9", 5);
        rapidjson::Value output;
        const ResultCode stored =
            VQ::JsonSerialization::Store(output, m_document.GetAllocator(), &original, nullptr, VQ::VqTypeInfo<VQ::OSString>::Uuid(), m_store);
        EXPECT_EQ(stored.GetProcessing(), Processing::Completed);
        ASSERT_TRUE(output.IsString());
        // Both sides are built with their lengths; a comparison as C strings would end at the zero
        // and miss a lost tail.
        EXPECT_EQ(std::string(output.GetString(), output.GetStringLength()), std::string(original.data(), original.size()));

        VQ::OSString loaded = "untouched";
        EXPECT_EQ(VQ::JsonSerialization::Load(&loaded, VQ::VqTypeInfo<VQ::OSString>::Uuid(), output, m_load).GetOutcome(), Outcomes::Success);
        EXPECT_EQ(std::string(loaded.data(), loaded.size()), std::string(original.data(), original.size()));
        // The streamed text is evaluated only on failure, so front() is not called on an empty
        // list.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(RegisteredOSString, ReadsBooleansAndNumbersAsTextAndRefusesOtherValues)
    {
        struct Case
        {
            const char* json;
            const char* text;
            Outcomes outcome;
        };
        const Case cases[] = {
            { "true", "True", Outcomes::Success },
            { "-7", "-7", Outcomes::Success },
            { "42", "42", Outcomes::Success },
            { "null", "untouched", Outcomes::Unsupported },
            { "{\"a\":1}", "untouched", Outcomes::Unsupported },
            { "[\"a\"]", "untouched", Outcomes::Unsupported },
        };
        for (const Case& c : cases)
        {
            VQ::OSString target = "untouched";
            EXPECT_EQ(Load(c.json, target).GetOutcome(), c.outcome) << c.json;
            // Comparing as C strings is enough here, since none of these texts holds a zero
            // character.
            EXPECT_STREQ(target.c_str(), c.text) << c.json;
        }
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST(JsonOSStringSerializer, WrongTypeAssertsWithItsOwnWords)
    {
        VqTest::RecordingTrace trace;
        VQ::JsonOSStringSerializer serializer;
        rapidjson::Document document;
        document.Parse("\"x\"");
        VQ::JsonDeserializerSettings settings;
        settings.m_issueCallback = [](VQStd::string_view, ResultCode code, VQStd::string_view) { return code; };
        VQ::JsonDeserializerContext context(settings);
        // The standard string is text too but has another type id, so the OS string serializer
        // must refuse it by the id and not by what it contains.
        VQStd::string standard = "kept";
        EXPECT_EQ(Processing::Halted, serializer.Load(&standard, VQ::VqTypeInfo<VQStd::string>::Uuid(), document, context).GetResultCode().GetProcessing());
        EXPECT_EQ(standard, "kept");
        EXPECT_TRUE(trace.HasAssert("Unable to deserialize OSString to json because the provided type is {"));
    }
} // namespace
