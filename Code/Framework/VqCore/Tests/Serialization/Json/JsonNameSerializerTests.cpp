/*
 * Checks that names are read and written in JSON as plain strings, and in an object stream as
 * their bare characters. The JSON tests call the name serializer directly with a context built
 * from settings, which shows its result code unaltered, and the loading test compares it with what
 * a string field does on the same input. Names live in a global dictionary that the fixture
 * creates before each test and destroys after it. One test adds a second dictionary to get two
 * different names with equal hashes.
 */
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Name/Name.h>
#include <VqCore/Name/NameDictionary.h>
#include <VqCore/Name/NameSerializer.h>
#include <VqCore/Serialization/Json/JsonSystemComponent.h>
#include <VqCore/Serialization/Json/NameJsonSerializer.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    using namespace VQ::JsonSerializationResult;

    // Owns the registrations and load settings the tests share. The name dictionary is global, so
    // it is set up and torn down around each test and no names carry over.
    class NameSerializerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The dictionary comes first, since the names made later need it.
            VQ::NameDictionary::Create();
            VQ::JsonSystemComponent::Reflect(&m_registration);
            VQ::Name::Reflect(&m_registration);
            m_load.m_serializeContext = &m_context;
            m_load.m_registrationContext = &m_registration;
            // Passes each result code through unchanged, so the outcomes the tests compare are the
            // serializer's own.
            m_load.m_issueCallback = [](VQStd::string_view, ResultCode code, VQStd::string_view) { return code; };
        }
        void TearDown() override
        {
            // In removal mode the same Reflect calls take the registrations out again, in the
            // reverse of the order in SetUp. The dictionary goes last; names made in the tests are
            // locals of their bodies and are gone by then.
            m_registration.EnableRemoveReflection();
            VQ::Name::Reflect(&m_registration);
            VQ::JsonSystemComponent::Reflect(&m_registration);
            VQ::NameDictionary::Destroy();
        }

        std::string LoadName(const char* json, Outcomes& outcome)
        {
            rapidjson::Document document;
            document.Parse(json);
            VQ::JsonDeserializerContext context(m_load);
            // Starts from a name no input contains, so a result of "before" proves that the load
            // left the target untouched. The text is returned as a std::string, which does not
            // depend on the dictionary.
            VQ::Name name("before");
            outcome = m_serializer.Load(&name, VQ::VqTypeInfo<VQ::Name>::Uuid(), document, context).GetResultCode().GetOutcome();
            return std::string(name.GetStringView());
        }

        VQ::SerializeContext m_context{ true, false };
        VQ::JsonRegistrationContext m_registration;
        VQ::JsonDeserializerSettings m_load;
        VQ::NameJsonSerializer m_serializer;
    };

    // A name field loads as a string field does, a failed load included: the target keeps its value.
    TEST_F(NameSerializerTest, NamesLoadFromWhatTheStringSerializerReads)
    {
        struct Case
        {
            const char* m_json;
            const char* m_name;
            Outcomes m_outcome;
        };
        // An empty string is a real value and replaces the name, whereas {} means "use the
        // default" and leaves the target as it was, with DefaultsUsed as the outcome. An array is
        // unsupported and also changes nothing.
        const Case cases[] = {
            { "\"Fred\"", "Fred", Outcomes::Success },
            { "\"\"", "", Outcomes::Success },
            { "[1]", "before", Outcomes::Unsupported },
            { "{}", "before", Outcomes::DefaultsUsed },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_json);
            Outcomes outcome{};
            EXPECT_EQ(c.m_name, LoadName(c.m_json, outcome));
            EXPECT_EQ(c.m_outcome, outcome);

            // Runs the same input through the general entry point into a string, with the same
            // starting text, so any difference between name and string loading shows up here.
            rapidjson::Document document;
            document.Parse(c.m_json);
            VQStd::string text("before");
            const Outcomes stringOutcome =
                VQ::JsonSerialization::Load(&text, VQ::VqTypeInfo<VQStd::string>::Uuid(), document, m_load).GetOutcome();
            EXPECT_EQ(c.m_name, std::string(text)) << "as a string field";
            EXPECT_EQ(c.m_outcome, stringOutcome) << "as a string field";
        }
    }

    TEST_F(NameSerializerTest, NamesEqualToTheirDefaultAreLeftOut)
    {
        VQ::JsonSerializerSettings settings;
        settings.m_issueCallback = m_load.m_issueCallback;
        rapidjson::Document document;
        const VQ::Name name("Fred");
        const VQ::Name same("Fred");
        const VQ::Name other("Wilma");
        // A name equal to its default is skipped unless defaults are kept, in which case it is
        // written and counts as a success. The skipped case shows in output, which does not become
        // a string.
        for (bool keep : { false, true })
        {
            settings.m_keepDefaults = keep;
            VQ::JsonSerializerContext context(settings, document.GetAllocator());
            rapidjson::Value output;
            const Outcomes outcome = m_serializer.Store(output, &name, &same, VQ::VqTypeInfo<VQ::Name>::Uuid(), context).GetResultCode().GetOutcome();
            EXPECT_EQ(keep ? Outcomes::Success : Outcomes::DefaultsUsed, outcome);
            EXPECT_EQ(keep, output.IsString());
        }
        // The loop ends with keep set to true. Left that way, the name would be written whatever
        // its default, and the comparison with a different name would prove nothing.
        settings.m_keepDefaults = false;
        VQ::JsonSerializerContext context(settings, document.GetAllocator());
        rapidjson::Value output;
        m_serializer.Store(output, &name, &other, VQ::VqTypeInfo<VQ::Name>::Uuid(), context);
        EXPECT_STREQ("Fred", output.GetString());
    }

    // Hashes are handed out per dictionary: a name of another dictionary that happens to share the default's hash
    // is still a different name and is written.
    TEST_F(NameSerializerTest, ANameSharingOnlyTheHashOfItsDefaultIsStored)
    {
        VQ::NameDictionary local(1); // every hash of this dictionary starts at 0, the empty name's
        // Declared after its dictionary, so it is destroyed before it.
        const VQ::Name name = local.MakeName("Fred");
        const VQ::Name empty;
        // The test rests on this: with unequal hashes it would pass even if the serializer
        // compared hashes alone. With equal ones, such a comparison would take "Fred" for the
        // default and yield DefaultsUsed with no string in output.
        ASSERT_EQ(name.GetHash(), empty.GetHash());
        VQ::JsonSerializerSettings settings;
        settings.m_issueCallback = m_load.m_issueCallback;
        rapidjson::Document document;
        VQ::JsonSerializerContext context(settings, document.GetAllocator());
        rapidjson::Value output;
        EXPECT_EQ(Outcomes::Success,
            m_serializer.Store(output, &name, &empty, VQ::VqTypeInfo<VQ::Name>::Uuid(), context).GetResultCode().GetOutcome());
        ASSERT_TRUE(output.IsString());
        EXPECT_STREQ("Fred", output.GetString());
    }

    TEST_F(NameSerializerTest, TheObjectStreamFormIsTheBareText)
    {
        VQ::NameSerializer serializer;
        VQ::IO::ByteContainerStream::Container bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        const VQ::Name name("Barney");
        // Six bytes for the six letters: neither quotes nor a terminating zero are written, so a
        // reader has to take the length from the stream.
        EXPECT_EQ(6u, serializer.Save(&name, stream));
        EXPECT_EQ("Barney", std::string(bytes.begin(), bytes.end()));
        // Saving leaves the position behind the last byte, and loading from there would find no
        // text.
        stream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
        VQ::Name loaded;
        EXPECT_TRUE(serializer.Load(&loaded, stream, 0));
        EXPECT_TRUE(serializer.CompareValueData(&name, &loaded));

        // A context of its own, because the fixture reflects names just into the JSON
        // registration. The class entry must carry a serializer, since the name is stored as one
        // value.
        VQ::SerializeContext context(true, false);
        VQ::Name::Reflect(&context);
        const VQ::SerializeContext::ClassData* classData = context.FindClassData(VQ::VqTypeInfo<VQ::Name>::Uuid());
        ASSERT_NE(nullptr, classData);
        EXPECT_NE(nullptr, classData->m_serializer.get());
    }
} // namespace
