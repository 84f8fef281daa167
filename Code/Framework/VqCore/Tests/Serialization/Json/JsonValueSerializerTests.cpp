/*
 * Tests how any values, byte vectors, fixed arrays and enum constants are stored to JSON and
 * loaded back. Most cases go through the Load and Store of the fixture and then look at the
 * outcome, the issues found by Reported, and the target object. Others call a serializer directly
 * with contexts built from m_load and m_store, which lets them pass a type id that does not fit
 * the object. A reflected struct with one member of each of the first three kinds serves the cases
 * that need members or nested paths.
 */
#include "Serialization/Json/JsonSystemFixture.h"

#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/Json/AnySerializer.h>
#include <VqCore/Serialization/Json/ByteStreamSerializer.h>
#include <VqCore/Serialization/Json/EnumConstantJsonSerializer.h>

#include <cstddef>

namespace ValueSerializerTests
{
    using namespace VQ::JsonSerializationResult;
    using Bytes = VQStd::vector<VQ::u8>;
    using Triple = VQStd::array<int, 3>;

    struct Values
    {
        VQ_TYPE_INFO(Values, "{2C7F1A93-6E4B-4D05-8B3A-9F1E2D7C4A68}")
        VQStd::any m_any;
        Bytes m_bytes;
        // These zeros are the defaults that stored entries are compared with, so an entry of 0
        // counts as not set.
        Triple m_triple{ 0, 0, 0 };
    };

    class JsonValueSerializerTest : public JsonTestTypes::JsonSystemFixture
    {
    protected:
        void SetUp() override
        {
            // The base set-up runs first; the class is then added to its context before a test
            // body can load or store one.
            JsonSystemFixture::SetUp();
            m_context.Class<Values>()->Field("any", &Values::m_any)->Field("bytes", &Values::m_bytes)->Field("triple", &Values::m_triple);
        }
    };

    TEST_F(JsonValueSerializerTest, AnyValuesNameTheirType)
    {
        VQStd::any value = 5;
        const std::string text = Store(value);
        EXPECT_EQ(R"({"$type":"int","Value":5})", text);
        VQStd::any loaded;
        Load(loaded, text.c_str());
        ASSERT_NE(nullptr, VQStd::any_cast<int>(&loaded));
        EXPECT_EQ(5, VQStd::any_cast<int>(loaded));

        // "Value" wins over "value" although it comes later in the object. The lower-case key is a
        // fallback, as the next load shows with 7.
        Load(loaded, R"({"$type":"int","value":7,"Value":8})");
        EXPECT_EQ(8, VQStd::any_cast<int>(loaded));
        Load(loaded, R"({"$type":"int","value":7})");
        EXPECT_EQ(7, VQStd::any_cast<int>(loaded));
        // The type was read, the value was not: partly defaults.
        EXPECT_EQ(Outcomes::PartialDefaults, Load(loaded, R"({"$type":"int"})").GetOutcome());
        EXPECT_EQ(0, VQStd::any_cast<int>(loaded));

        // Without a type the 3 cannot be turned into anything. The any is left alone, and the 0
        // checked below is the one the load before put there.
        EXPECT_EQ(Outcomes::DefaultsUsed, Load(loaded, R"({"Value":3})").GetOutcome());
        EXPECT_TRUE(Reported("JsonAnySerializer::Load created a default, empty VQStd::any"));
        EXPECT_EQ(0, VQStd::any_cast<int>(loaded));
        EXPECT_EQ(Outcomes::Unsupported, Load(loaded, "[1]").GetOutcome());
        EXPECT_TRUE(Reported("JsonAnySerializer::Load only supports rapidjson::kObjectType"));

        EXPECT_EQ("{}", Store(VQStd::any()));
        EXPECT_TRUE(Reported("JsonAnySerializer::Store finished storing VQStd::any"));
        // A default of another type is no default: the value is written in full.
        const VQStd::any zero = 0;
        const VQStd::any text0 = VQStd::string("x");
        EXPECT_EQ(R"({"$type":"int","Value":0})", Store(zero, false, &text0));
        // Against an equal default the value is dropped but the type is still written. Loading
        // that text gives an int of 0 again, the partly default case above.
        EXPECT_EQ(R"({"$type":"int"})", Store(zero, false, &zero));
    }

    // A type that cannot be made here is refused before anything changes: the value held before stays, where it
    // had been emptied although the load was refused.
    TEST_F(JsonValueSerializerTest, AnAnyOfATypeThatCannotBeMadeKeepsItsValue)
    {
        VQStd::any loaded = 5;
        const ResultCode result = Load(loaded, R"({"$type":"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}","Value":3})");
        EXPECT_EQ(Outcomes::Unsupported, result.GetOutcome());
        EXPECT_TRUE(Reported("JsonAnySerializer::Load failed to load a value matched the reported VQ TypeId. "
                             "The type's declaration in the source may have been deleted or changed."));
        // The pointer form of any_cast gives null for an empty any or another type, so this stops
        // the test before the value is taken out.
        ASSERT_NE(nullptr, VQStd::any_cast<int>(&loaded));
        EXPECT_EQ(5, VQStd::any_cast<int>(loaded));
    }

    // A caller that names another type: what lies behind the pointer is no any, so nothing may be read from it or
    // written to it. The target here is an any, so that the test stays sound on code that writes anyway.
    TEST_F(JsonValueSerializerTest, AnysRefuseValuesOfAnotherType)
    {
        // Called directly, because the test has to name a type id that does not match the object
        // behind the pointer.
        VQ::JsonAnySerializer serializer;
        VQStd::any held = 5;
        const VQ::Uuid otherType = VQ::VqTypeInfo<VQStd::string>::Uuid();

        m_document.Parse(R"({"$type":"int","Value":9})");
        VQ::JsonDeserializerContext loading(m_load);
        EXPECT_EQ(Outcomes::Catastrophic, ResultCode(serializer.Load(&held, otherType, m_document, loading)).GetOutcome());
        ASSERT_NE(nullptr, VQStd::any_cast<int>(&held));
        EXPECT_EQ(5, VQStd::any_cast<int>(held));

        rapidjson::Document output;
        // The 3 is a marker: a refused Store must leave the output value as it found it.
        output.SetInt(3);
        VQ::JsonSerializerContext storing(m_store, output.GetAllocator());
        EXPECT_EQ(Outcomes::Catastrophic, ResultCode(serializer.Store(output, &held, nullptr, otherType, storing)).GetOutcome());
        EXPECT_EQ("3", JsonTestTypes::ToText(output));
    }

    // The issue callback may reset or reassign the any that is being loaded; the value is filled aside and only
    // then put in, so nothing is written into the object the callback let go.
    TEST_F(JsonValueSerializerTest, ACallbackThatResetsTheAnyBeingLoadedFreesNothingInUse)
    {
        const char* text = R"({"$type":"Values","Value":{"bytes":"YWJj","triple":[1,2,3],"any":{"$type":"int","Value":4}}})";
        for (const bool reassign : { false, true })
        {
            // The any starts with a Values of its own, so the callback really destroys an object
            // of the type being loaded.
            VQStd::any loaded = Values{};
            bool changed = false;
            // The callback refers to the locals of this pass, so it is set anew each time round
            // the loop.
            m_load.m_issueCallback = [&](VQStd::string_view, ResultCode code, VQStd::string_view path)
            {
                // A path with something after "/Value/" belongs to a member, so the change happens
                // while the new object is being filled. The flag limits it to the first such
                // issue.
                if (!changed && path.find("/Value/") != VQStd::string_view::npos)
                {
                    changed = true;
                    // One pass leaves the any empty, the other puts a fresh object of the same
                    // type in it; a pointer into the old object would dangle in both.
                    loaded = reassign ? VQStd::any(Values{}) : VQStd::any();
                }
                // The code goes back unchanged, so the load carries on and can still end in
                // success.
                return code;
            };
            EXPECT_EQ(Outcomes::Success, Load(loaded, text).GetOutcome()) << reassign;
            EXPECT_TRUE(changed);
            // The finished value must replace whatever the callback left, with the members loaded
            // before the change as well as those after it.
            const Values* values = VQStd::any_cast<Values>(&loaded);
            ASSERT_NE(nullptr, values) << reassign;
            EXPECT_EQ((Triple{ 1, 2, 3 }), values->m_triple);
            EXPECT_EQ((Bytes{ 'a', 'b', 'c' }), values->m_bytes);
            ASSERT_NE(nullptr, VQStd::any_cast<int>(&values->m_any));
            EXPECT_EQ(4, VQStd::any_cast<int>(values->m_any));
        }
    }

    TEST_F(JsonValueSerializerTest, ByteStreamsAreBase64Text)
    {
        struct Case
        {
            Bytes m_bytes;
            const char* m_text;
        };
        // Three, two and one bytes need no, one and two padding signs. For example, "ab" is 16
        // bits, which fill three digits of six bits and one "=".
        const Case cases[] = {
            { { 'a', 'b', 'c' }, "\"YWJj\"" },
            { { 'a', 'b' }, "\"YWI=\"" },
            { { 'a' }, "\"YQ==\"" },
            { {}, "\"\"" },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(c.m_text, Store(c.m_bytes)) << c.m_text;
            // The 9 shows that a load replaces the old bytes instead of adding to them, also when
            // the text is empty.
            Bytes loaded{ 9 };
            Load(loaded, c.m_text);
            EXPECT_EQ(c.m_bytes, loaded) << c.m_text;
        }
        const Bytes empty;
        // Bytes equal to the default become an empty object, not the empty text that an empty
        // vector gives without a default.
        EXPECT_EQ("{}", Store(empty, false, &empty));
        EXPECT_EQ(Outcomes::DefaultsUsed, m_lastStore.GetOutcome());
        EXPECT_TRUE(Reported("Default ByteStream used."));

        Bytes kept{ 1, 2 };
        // Text after the padding would be dropped unread.
        for (const char* bad : { "\"YWJ\"", "\"YW*j\"", "\"YQ==YWJj\"", "\"YQ=j\"" })
        {
            EXPECT_EQ(Outcomes::Invalid, Load(kept, bad).GetOutcome()) << bad;
            EXPECT_TRUE(Reported("Decode of Base64 encoded ByteStream failed.")) << bad;
        }
        EXPECT_EQ(Outcomes::Unsupported, Load(kept, "[1,2]").GetOutcome());
        EXPECT_EQ((Bytes{ 1, 2 }), kept);

        Values values;
        values.m_bytes = { 1, 2 };
        // An empty object stands for the default, so the member keeps the bytes it already had.
        Load(values, R"({"bytes":{}})");
        EXPECT_EQ((Bytes{ 1, 2 }), values.m_bytes);
    }

    TEST_F(JsonValueSerializerTest, ByteStreamsRefuseValuesOfAnotherType)
    {
        // A caller that names another type: the memory behind the pointer is no byte vector.
        VQ::JsonByteStreamSerializer<> serializer;
        VQStd::string other = "kept";
        const VQ::Uuid otherType = VQ::VqTypeInfo<VQStd::string>::Uuid();

        m_document.Parse("\"YWJj\"");
        VQ::JsonDeserializerContext loading(m_load);
        EXPECT_EQ(Outcomes::Catastrophic, ResultCode(serializer.Load(&other, otherType, m_document, loading)).GetOutcome());
        EXPECT_EQ("kept", other);

        rapidjson::Document output;
        output.SetInt(3);
        VQ::JsonSerializerContext storing(m_store, output.GetAllocator());
        EXPECT_EQ(Outcomes::Catastrophic, ResultCode(serializer.Store(output, &other, nullptr, otherType, storing)).GetOutcome());
        EXPECT_EQ("3", JsonTestTypes::ToText(output));
    }

    TEST_F(JsonValueSerializerTest, FixedArraysNeedEveryEntryAndKeepPositions)
    {
        Triple triple{ 7, 8, 9 };
        // The length is checked before an entry is written: with two of three entries the array
        // must stay 7, 8, 9 and not become 1, 2, 9.
        EXPECT_EQ(Outcomes::Unsupported, Load(triple, "[1,2]").GetOutcome());
        EXPECT_TRUE(Reported("Not enough entries in JSON array to load an VQStd::array from."));
        EXPECT_EQ((Triple{ 7, 8, 9 }), triple);

        // Too many entries are no failure: the first three are taken, and the leftover 4 turns the
        // outcome into a partial skip.
        const ResultCode longer = Load(triple, "[1,2,3,4]");
        EXPECT_EQ((Triple{ 1, 2, 3 }), triple);
        EXPECT_EQ(Outcomes::PartialSkip, longer.GetOutcome());
        EXPECT_TRUE(Reported("Successfully read available entries into VQStd::array, but there were still values left in the JSON array."));

        Values values;
        values.m_triple = { 0, 5, 0 };
        // Default entries are written as {} to hold their places. If they were left out, the 5 at
        // index 1 would be loaded into index 0.
        EXPECT_EQ(R"({"triple":[{},5,{}]})", Store(values));
        values.m_triple = { 0, 0, 0 };
        // With every entry at its default there is nothing to hold a place for, and the whole
        // member is dropped.
        EXPECT_EQ("{}", Store(values));
    }

    TEST_F(JsonValueSerializerTest, EnumConstantsAreValueAndDescription)
    {
        enum class Mode : VQ::u8
        {
            Off,
            // 200 does not fit a signed byte, so a value written with the wrong sign would show up
            // as -56.
            On = 200,
        };
        // The serializer is given no type id below, so it cannot know Mode. The description must
        // therefore lie at the same offset in the typed constant and in the common layout.
        static_assert(offsetof(VQ::Edit::EnumConstant<Mode>, m_description) == offsetof(VQ::Edit::EnumConstantLayout, m_description));
        VQ::EnumConstantJsonSerializer serializer;
        VQ::Edit::EnumConstant<Mode> constant(Mode::On, "On");

        rapidjson::Document output;
        output.SetInt(3);
        VQ::JsonSerializerContext storing(m_store, output.GetAllocator());
        serializer.Store(output, &constant, nullptr, {}, storing);
        EXPECT_EQ(R"({"value":200,"description":"On"})", JsonTestTypes::ToText(output));

        VQ::Edit::EnumConstant<Mode> loaded;
        VQ::JsonDeserializerContext loading(m_load);
        // Loads straight from the output just stored, which makes this a round trip.
        EXPECT_EQ(Outcomes::Success, ResultCode(serializer.Load(&loaded, {}, output, loading)).GetOutcome());
        EXPECT_EQ(Mode::On, loaded.m_value);
        EXPECT_EQ("On", loaded.m_description);

        m_document.Parse(R"({"description":"Off"})");
        // A missing "value" key leaves the number as it was, On from the load before, and is still
        // a success.
        EXPECT_EQ(Outcomes::Success, ResultCode(serializer.Load(&loaded, {}, m_document, loading)).GetOutcome());
        EXPECT_EQ(Mode::On, loaded.m_value);
        EXPECT_EQ("Off", loaded.m_description);

        m_document.Parse("[1]");
        EXPECT_EQ(Outcomes::Unsupported, ResultCode(serializer.Load(&loaded, {}, m_document, loading)).GetOutcome());
    }
} // namespace ValueSerializerTests
