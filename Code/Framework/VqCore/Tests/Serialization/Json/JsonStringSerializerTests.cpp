#include <VqCore/Serialization/Json/StringSerializer.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    using namespace VQ::JsonSerializationResult;

    struct StringFixture
    {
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

        ResultCode Store(rapidjson::Value& output, const VQStd::string& value, const VQStd::string* defaultValue, bool keep)
        {
            VQ::JsonSerializerSettings settings;
            settings.m_keepDefaults = keep;
            settings.m_issueCallback = [](VQStd::string_view, ResultCode code, VQStd::string_view) { return code; };
            VQ::JsonSerializerContext context(settings, m_document.GetAllocator());
            return m_serializer.Store(output, &value, defaultValue, VQ::VqTypeInfo<VQStd::string>::Uuid(), context);
        }

        VQ::JsonStringSerializer m_serializer;
        rapidjson::Document m_document;
    };

    TEST(JsonStringSerializer, LoadsStringsBooleansAndNumbers)
    {
        struct Case { const char* json; const char* text; Outcomes outcome; };
        const Case cases[] = {
            {"false", "False", Outcomes::Success},
            {"true", "True", Outcomes::Success},
            {"\"abc\"", "abc", Outcomes::Success},
            {"0", "0", Outcomes::Success},
            {"18446744073709551615", "18446744073709551615", Outcomes::Success},
            {"-9223372036854775808", "-9223372036854775808", Outcomes::Success},
            {"1.5", "1.500000", Outcomes::Success},
            {"2.0", "2.000000", Outcomes::Success},
            {"null", "untouched", Outcomes::Unsupported},
            {"[1]", "untouched", Outcomes::Unsupported},
            {"{\"a\":1}", "untouched", Outcomes::Unsupported},
        };
        StringFixture fixture;
        for (const Case& c : cases)
        {
            VQStd::string target = "untouched";
            EXPECT_EQ(c.outcome, fixture.Load(c.json, target).GetOutcome()) << c.json;
            EXPECT_EQ(c.text, target) << c.json;
        }

        VQStd::string big;
        fixture.Load("1e300", big);
        EXPECT_EQ(63u, big.size());
        EXPECT_EQ(0u, big.find("1000000000"));

        VQStd::string zero;
        fixture.Load("\"a\\u0000b\"", zero);
        EXPECT_EQ(3u, zero.size());
        EXPECT_EQ('\0', zero[1]);
    }

    TEST(JsonStringSerializer, StoresUnlessDefault)
    {
        struct Case { const char* value; const char* defaultValue; bool keep; const char* json; Outcomes outcome; };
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
            rapidjson::Value output;
            const VQStd::string defaultValue = c.defaultValue ? c.defaultValue : "";
            const ResultCode code = fixture.Store(output, c.value, c.defaultValue ? &defaultValue : nullptr, c.keep);
            EXPECT_EQ(c.outcome, code.GetOutcome()) << c.value;
            if (c.json)
            {
                ASSERT_TRUE(output.IsString());
                EXPECT_EQ(c.json, std::string(output.GetString(), output.GetStringLength()));
            }
            else
            {
                EXPECT_TRUE(output.IsNull());
            }
        }
        rapidjson::Value withZero;
        fixture.Store(withZero, VQStd::string("x\0y", 3), nullptr, false);
        EXPECT_EQ(3u, withZero.GetStringLength());
    }

    TEST(JsonStringSerializer, WrongTypeAssertsAndTouchesNothing)
    {
        VqTest::RecordingTrace trace;
        VQ::JsonStringSerializer serializer;
        rapidjson::Document document;
        document.Parse("\"x\"");
        VQ::JsonDeserializerSettings settings;
        settings.m_issueCallback = [](VQStd::string_view, ResultCode code, VQStd::string_view) { return code; };
        VQ::JsonDeserializerContext context(settings);
        int notAString = 4;
        EXPECT_EQ(Processing::Halted, serializer.Load(&notAString, VQ::VqTypeInfo<int>::Uuid(), document, context).GetResultCode().GetProcessing());
        EXPECT_EQ(4, notAString);
        EXPECT_EQ(Processing::Halted,
                  serializer.Load(nullptr, VQ::VqTypeInfo<VQStd::string>::Uuid(), document, context).GetResultCode().GetProcessing());
        EXPECT_TRUE(trace.HasAssert("Unable to deserialize VQStd::string to json because the provided type is {"));
        EXPECT_TRUE(trace.HasAssert("Expected a valid pointer to load from json value."));
    }
} // namespace
