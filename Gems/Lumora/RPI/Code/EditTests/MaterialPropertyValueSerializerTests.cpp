/*
 * Loads and stores single material property values, where no property type is at hand and the JSON
 * itself has to decide which alternative the value takes. Scalars go by kind and range, arrays by
 * their length and objects by the members found in them. The fixture's own Load returns value,
 * result and messages together, so that a test can check one call from all sides. Storing is the
 * reverse path, but it loses some distinctions: a value can come back as another alternative. The
 * last test attaches the reporting helper directly instead of going through the fixture.
 */
#include <Lumora/RPI.Edit/Common/JsonReportingHelper.h>
#include <Lumora/RPI.Edit/Material/MaterialPropertyValueSerializer.h>

#include <MaterialJsonFixture.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    namespace JSR = VQ::JsonSerializationResult;
    using Value = VQ::RPI::MaterialPropertyValue;

    // Must stay an aggregate with the value as its first member, because Load builds it from the
    // starting value alone and lets the other two take their initializers. The initial result code
    // has no meaning; Load overwrites it.
    struct Loaded
    {
        Value m_value;
        JSR::ResultCode m_result{ JSR::Tasks::ReadField };
        std::vector<std::string> m_messages{}; //!< every report's message, in order
    };

    class MaterialPropertyValueSerializerTest : public RpiEditTest::MaterialJsonTest
    {
    protected:
        // Hides the Load of the base class, which is why the call below names that class. The
        // starting value lets a test tell an output that was left alone from one that was
        // overwritten.
        Loaded Load(const char* json, Value start = Value())
        {
            Loaded loaded{ std::move(start) };
            loaded.m_result = MaterialJsonTest::Load(loaded.m_value, json, &loaded.m_messages);
            return loaded;
        }
    };

    TEST_F(MaterialPropertyValueSerializerTest, JsonKindChoosesTheAlternative)
    {
        // The way a number is written matters, not just its size: 3 is a signed integer, while 1e2
        // is a float because of its exponent, though it is a whole number. Integers inside arrays
        // are fine, as the length alone picks the vector. Four numbers give a Vector4; a Color
        // takes an object such as the RGBA one.
        const struct
        {
            const char* m_json;
            Value m_expected;
        } cases[] = {
            { "true", Value(true) },
            { "-12", Value(int32_t(-12)) },
            { "3", Value(int32_t(3)) },
            // Past the signed 32-bit range an integer can only have been an unsigned value.
            { "2147483648", Value(uint32_t(2147483648u)) },
            { "4294967295", Value(uint32_t(4294967295u)) },
            { "0.5", Value(0.5f) },
            { "1e2", Value(100.0f) },
            { "[1, 2]", Value(VQ::Vector2(1, 2)) },
            { "[1, 2, 3]", Value(VQ::Vector3(1, 2, 3)) },
            { "[1, 2, 3, 4]", Value(VQ::Vector4(1, 2, 3, 4)) },
            { R"({"RGBA": [0.5, 0.25, 1.0, 0.75]})", Value(VQ::Color(0.5f, 0.25f, 1.0f, 0.75f)) },
            { R"("Textures/wood.png")", Value(VQStd::string("Textures/wood.png")) },
            { R"("")", Value(VQStd::string()) },
        };
        for (const auto& c : cases)
        {
            const Loaded loaded = Load(c.m_json);
            EXPECT_EQ(loaded.m_value, c.m_expected) << c.m_json;
            EXPECT_EQ(loaded.m_result.GetProcessing(), JSR::Processing::Completed) << c.m_json;
            ASSERT_FALSE(loaded.m_messages.empty()) << c.m_json;
            EXPECT_EQ(loaded.m_messages.back(), "Successfully loaded property value.") << c.m_json;
        }
    }

    TEST_F(MaterialPropertyValueSerializerTest, UnknownKindsAreUnsupported)
    {
        // Arrays match a vector from two to four elements, so the lengths 0, 1 and 5 fall outside.
        // The object is refused for another reason: no reader finds a member it knows.
        const char* const inputs[] = { "null", "[]", "[1]", "[1, 2, 3, 4, 5]", R"({"name": "nothing a vector or colour reads"})" };
        for (const char* json : inputs)
        {
            const Loaded loaded = Load(json, Value(true));
            EXPECT_EQ(loaded.m_result.GetOutcome(), JSR::Outcomes::Unsupported) << json;
            ASSERT_FALSE(loaded.m_messages.empty()) << json;
            EXPECT_EQ(loaded.m_messages.back(), "Unknown data type") << json;
        }
        EXPECT_EQ(Load("null", Value(true)).m_value, Value(true)) << "a value kind that is refused at once leaves the output";
        // Readers for objects work on the output itself, one after the other, so the earlier true
        // is lost although the outcome is Unsupported. A caller that needs its old value after a
        // refused object has to keep a copy.
        EXPECT_EQ(Load(R"({"name": 1})", Value(true)).m_value, Value(VQ::Vector2(0, 0))) << "the last object attempt stays";
        EXPECT_EQ(Load("{}", Value(true)).m_value, Value(true)) << "an empty object is an explicit default";
    }

    TEST_F(MaterialPropertyValueSerializerTest, ObjectsAreReadByTheFirstReaderThatFindsItsMembers)
    {
        // The order of the readers decides where members are shared. An object with x alone would
        // suit a smaller vector too, but Vector4 is tried before them and accepts it, filling y, z
        // and w with 0. In the HEX row FF is 255 of 255, hence 1.0 for red.
        const struct
        {
            const char* m_json;
            Value m_expected;
        } cases[] = {
            // Forms without alpha keep the reader's default alpha, 0.
            { R"({"RGB": [1.0, 0.5, 0.25]})", Value(VQ::Color(1.0f, 0.5f, 0.25f, 0.0f)) },
            { R"({"HEX": "FF0000"})", Value(VQ::Color(1.0f, 0.0f, 0.0f, 0.0f)) },
            { R"({"x": 1, "y": 2, "z": 3, "w": 4})", Value(VQ::Vector4(1, 2, 3, 4)) },
            { R"({"x": 1})", Value(VQ::Vector4(1, 0, 0, 0)) },
        };
        for (const auto& c : cases)
        {
            const Loaded loaded = Load(c.m_json);
            EXPECT_EQ(loaded.m_value, c.m_expected) << c.m_json;
            EXPECT_EQ(loaded.m_result.GetProcessing(), JSR::Processing::Completed) << c.m_json;
        }
    }

    TEST_F(MaterialPropertyValueSerializerTest, BadElementsLoadPartially)
    {
        // The length 3 settles on Vector3 before the elements are read. The bad second element
        // then makes the load partial, but does not change the alternative.
        const Loaded loaded = Load(R"([1, "two", 3])");
        EXPECT_TRUE(loaded.m_value.Is<VQ::Vector3>());
        EXPECT_NE(loaded.m_result.GetProcessing(), JSR::Processing::Completed);
        ASSERT_FALSE(loaded.m_messages.empty());
        EXPECT_EQ(loaded.m_messages.back(), "Partially loaded property value.");

        // Above the signed 64-bit range the integer is unsigned, and too large for the 32-bit alternative.
        const Loaded huge = Load("18446744073709551615");
        EXPECT_TRUE(huge.m_value.Is<uint32_t>());
        EXPECT_EQ(huge.m_messages.back(), "Partially loaded property value.");

        // Integers that fit neither 32-bit alternative are refused by the one nearer in sign.
        const struct
        {
            const char* m_json;
            // The first number is one above the largest unsigned 32-bit value, the second one
            // below the smallest signed one. The flag names the alternative the value holds after
            // the refusal: unsigned for the positive number, signed for the negative.
            bool m_unsigned;
        } outOfRange[] = { { "4294967296", true }, { "-2147483649", false } };
        for (const auto& c : outOfRange)
        {
            const Loaded loaded = Load(c.m_json);
            EXPECT_EQ(loaded.m_value.Is<uint32_t>(), c.m_unsigned) << c.m_json;
            EXPECT_EQ(loaded.m_value.Is<int32_t>(), !c.m_unsigned) << c.m_json;
            EXPECT_EQ(loaded.m_messages.back(), "Partially loaded property value.") << c.m_json;
        }
    }

    TEST_F(MaterialPropertyValueSerializerTest, StoredValuesReadBackAsTheirJsonKind)
    {
        // Three columns, because what is read back need not be what was stored. The unsigned
        // 2147483647 still fits the signed range and returns as signed, and a Color is written as
        // four bare numbers and returns as a Vector4. The float 0.0 keeps its fraction in the
        // text; as a bare 0 it would return as an integer.
        const struct
        {
            Value m_value;
            const char* m_json;
            Value m_readBack;
        } cases[] = {
            { Value(false), "false", Value(false) },
            { Value(0.0f), "0.0", Value(0.0f) },
            { Value(int32_t(-7)), "-7", Value(int32_t(-7)) },
            { Value(uint32_t(2147483647u)), "2147483647", Value(int32_t(2147483647)) },
            { Value(VQ::Vector2(1, 0)), "[1.0,0.0]", Value(VQ::Vector2(1, 0)) },
            { Value(VQ::Vector3(0, 0, 0)), "[0.0,0.0,0.0]", Value(VQ::Vector3(0, 0, 0)) },
            { Value(VQ::Color(0.5f, 0.25f, 1.0f, 1.0f)), "[0.5,0.25,1.0,1.0]", Value(VQ::Vector4(0.5f, 0.25f, 1.0f, 1.0f)) },
            { Value(VQStd::string()), R"("")", Value(VQStd::string()) },
        };
        for (const auto& c : cases)
        {
            std::vector<std::string> messages;
            const std::string json = Store(c.m_value, &messages);
            EXPECT_EQ(json, c.m_json);
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(messages.back(), "Successfully stored property value.");
            EXPECT_EQ(Load(json.c_str()).m_value, c.m_readBack) << json;
        }

        // Larger unsigned values are written as they are and read back as the same unsigned value.
        EXPECT_EQ(Store(Value(uint32_t(4294967295u))), "4294967295");
        const Loaded largest = Load("4294967295");
        EXPECT_EQ(largest.m_value, Value(uint32_t(4294967295u)));
        EXPECT_EQ(largest.m_result.GetProcessing(), JSR::Processing::Completed);
    }

    TEST_F(MaterialPropertyValueSerializerTest, AlternativesWithoutJsonFormAreNotStored)
    {
        // The id differs from run to run, which does no harm since no check depends on it.
        const VQ::Data::AssetId id(VQ::Uuid::CreateRandom(), 0);
        const Value values[] = { Value(), Value(VQ::Data::Asset<VQ::RPI::ImageAsset>(id, VQ::VqTypeInfo<VQ::RPI::ImageAsset>::Uuid())),
            Value(VQ::Data::Instance<VQ::RPI::Image>()), Value(VQ::RHI::SamplerState()) };
        for (const Value& value : values)
        {
            std::vector<std::string> messages;
            const std::string json = Store(value, &messages);
            EXPECT_TRUE(json == "null" || json == "{}") << json;
            // The report identifies the alternative by its type id, so the expected text is built
            // from the value and not written out.
            const std::string expected =
                "MaterialPropertyValue type " + std::string(value.GetTypeId().ToString<VQStd::string>().c_str()) + " is not supported.";
            ASSERT_GE(messages.size(), 2u);
            // The specific complaint comes just before the closing summary. The size check above
            // keeps the subtraction from wrapping round when there are fewer than two messages.
            EXPECT_EQ(messages[messages.size() - 2], expected);
            EXPECT_EQ(messages.back(), "Partially stored property value.");
        }
    }

    TEST_F(MaterialPropertyValueSerializerTest, ReportingHelperSeesWarningsNotErrors)
    {
        rapidjson::Document document;
        document.Parse("[1]");
        VQ::RPI::JsonReportingHelper helper;
        VQ::JsonDeserializerSettings settings;
        settings.m_serializeContext = &m_serialize;
        settings.m_registrationContext = &m_registration;
        // Attached before the load, since it learns of problems through the settings passed to
        // that call. These settings are filled by hand with the fixture's two contexts, because
        // the fixture's Load is not used here.
        helper.Attach(settings);
        Value value;
        VQ::JsonSerialization::Load(&value, VQ::VqTypeInfo<Value>::Uuid(), document, settings);
        EXPECT_TRUE(helper.WarningsReported());
        EXPECT_FALSE(helper.ErrorsReported());
        ASSERT_FALSE(m_trace.Warnings().empty());
        // Looks for the message inside the warning, so other text around it is allowed.
        EXPECT_NE(m_trace.Warnings().front().find("Unknown data type"), std::string::npos) << m_trace.Warnings().front();
    }
} // namespace
