/*
 * Checks saving and loading of whole objects and files in the JSON layout that wraps an object's
 * data with a Type and a ClassName. The fixture registers the test classes, and its Save turns a
 * Triple into text that tests feed back through loaders that are told the type or that find it
 * from the class name. Error cases compare complete messages, so a changed wording fails here.
 * Without settings the contexts come from a running application, which one test supplies through a
 * stub. Files go to a temporary folder that is removed after each test.
 */
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/Json/JsonUtils.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Tests/Common/RecordingTrace.h>
#include "Common/ReflectionApplicationStub.h"
#include "Serialization/Json/JsonTestTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace ObjectFileTests
{
    namespace First
    {
        // Shares its name with the struct in Second but has another type id, so the two can be
        // registered side by side and told apart by id, not by name.
        struct Twin
        {
            VQ_TYPE_INFO(Twin, "{6A0D3E21-4C55-4E8B-9F0A-1B2C3D4E5F61}")
            int m_value = 0;
        };
    } // namespace First
    namespace Second
    {
        struct Twin
        {
            VQ_TYPE_INFO(Twin, "{6A0D3E21-4C55-4E8B-9F0A-1B2C3D4E5F62}")
            int m_value = 0;
        };
    } // namespace Second

    using namespace VQ::JsonSerializationUtils;
    using JsonTestTypes::Holder;
    using JsonTestTypes::IntSerializer;
    using JsonTestTypes::Triple;

    // Holds the contexts and the settings pointing at them, along with a folder for files. Each
    // test gets a new fixture object, so classes registered inside one test are unknown to the
    // others.
    class JsonObjectFileTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_registration.Serializer<IntSerializer>()->HandlesTypeId(VQ::VqTypeInfo<int>::Uuid());
            m_context.Class<Triple>()->Field("a", &Triple::m_a)->Field("b", &Triple::m_b)->Field("c", &Triple::m_c);
            // Registered without fields: the tests need it just as a known class that is not
            // Triple.
            m_context.Class<Holder>();
            m_load.m_serializeContext = &m_context;
            m_load.m_registrationContext = &m_registration;
            m_store.m_serializeContext = &m_context;
            m_store.m_registrationContext = &m_registration;
            // The process id in the name keeps test processes that run at the same time out of
            // each other's files.
            m_folder = std::filesystem::temp_directory_path() / ("vq_json_files_" + std::to_string(::getpid()));
            std::filesystem::create_directories(m_folder);
        }
        void TearDown() override
        {
            // In removal mode, repeating the registration from SetUp takes it out again.
            m_registration.EnableRemoveReflection();
            m_registration.Serializer<IntSerializer>()->HandlesTypeId(VQ::VqTypeInfo<int>::Uuid());
            std::filesystem::remove_all(m_folder);
        }

        std::string Save(const Triple& object)
        {
            VQ::IO::ByteContainerStream::Container bytes;
            VQ::IO::ByteContainerStream stream(&bytes);
            // Uses EXPECT because ASSERT returns without a value and so cannot stand in a function
            // that returns a string. The null argument means no default object is given to compare
            // with.
            EXPECT_TRUE(SaveObjectToStreamByType(&object, VQ::VqTypeInfo<Triple>::Uuid(), stream, nullptr, &m_store).IsSuccess());
            return std::string(bytes.begin(), bytes.end());
        }

        std::string WriteFile(const std::string& name, const std::string& text)
        {
            const std::string path = (m_folder / name).string();
            // The stream is a temporary, so it is closed and its text flushed at the end of this
            // statement, before a test opens the path. Binary mode keeps line ends as given,
            // whatever the platform.
            std::ofstream(path, std::ios::binary) << text;
            return path;
        }

        VqTest::RecordingTrace m_trace;
        VQ::SerializeContext m_context{ true, false };
        VQ::JsonRegistrationContext m_registration;
        VQ::JsonDeserializerSettings m_load;
        VQ::JsonSerializerSettings m_store;
        std::filesystem::path m_folder;
    };

    TEST_F(JsonObjectFileTest, ASavedObjectLoadsBackEqual)
    {
        const std::string text = Save(Triple{ 4, 5, 6 });
        // Finding the text at position 0 means that the output starts with it: the header comes
        // first, indented by four spaces.
        EXPECT_EQ(0u, text.find("{\n    \"Type\": \"JsonSerialization\""));
        Triple loaded;
        ASSERT_TRUE(LoadObjectFromStringByType(&loaded, VQ::VqTypeInfo<Triple>::Uuid(), text, &m_load).IsSuccess());
        EXPECT_EQ(4, loaded.m_a);
        EXPECT_EQ(5, loaded.m_b);
        EXPECT_EQ(6, loaded.m_c);

        // Only defaults: nothing to complain about.
        Triple defaults;
        EXPECT_TRUE(LoadObjectFromStringByType(&defaults, VQ::VqTypeInfo<Triple>::Uuid(), Save(Triple{}), &m_load).IsSuccess());
    }

    TEST_F(JsonObjectFileTest, WithoutSettingsTheApplicationsContextsServe)
    {
        VqTest::ReflectionApplicationStub application;
        // The application has a serialize context of its own, so Triple must be registered there
        // too; the fixture's registration does not count when the settings are null.
        application.Serialize().Class<Triple>()->Field("a", &Triple::m_a)->Field("b", &Triple::m_b)->Field("c", &Triple::m_c);
        VQ::IO::ByteContainerStream::Container bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        const Triple original{ 4, 5, 6 };
        const WriteOutcome saved = SaveObjectToStreamByType(&original, VQ::VqTypeInfo<Triple>::Uuid(), stream, nullptr, nullptr);
        EXPECT_TRUE(saved.IsSuccess()) << saved.GetError().c_str();
        // The text to load comes from the fixture's settings, while the save above is checked just
        // for success. Loading thus does not hang on what the null settings wrote.
        const std::string text = Save(original);

        Triple loaded;
        const LoadOutcome byType = LoadObjectFromStringByType(&loaded, VQ::VqTypeInfo<Triple>::Uuid(), text, nullptr);
        ASSERT_TRUE(byType.IsSuccess()) << byType.GetError().c_str();
        EXPECT_EQ(5, loaded.m_b);
        VQ::IO::ByteContainerStream::Container again(text.begin(), text.end());
        VQ::IO::ByteContainerStream againStream(&again);
        const LoadAnyOutcome any = LoadAnyObjectFromStream(againStream, nullptr);
        ASSERT_TRUE(any.IsSuccess()) << any.GetError().c_str();
        // The pointer form of any_cast gives null for a wrong type, so this line checks that the
        // class was found from the name in the text.
        ASSERT_NE(nullptr, VQStd::any_cast<Triple>(&any.GetValue()));
        EXPECT_EQ(6, VQStd::any_cast<Triple>(&any.GetValue())->m_c);
    }

    TEST_F(JsonObjectFileTest, HeadersAndClassNamesAreChecked)
    {
        struct Case
        {
            const char* m_text;
            const char* m_error;
        };
        const Case cases[] = {
            { R"({"Type":"jsonserialization","ClassName":"Triple","ClassData":{"a":9}})", "" },
            { R"({"Type":"Other","ClassName":"Triple"})", "Not a valid JsonSerialization file" },
            { "4", "Not a valid JsonSerialization file" },
            { "[1, 2]", "Not a valid JsonSerialization file" },
            { R"({"Type":"JsonSerialization"})", "File should contain ClassName" },
            { R"({"Type":"JsonSerialization\u0000ZIP","ClassName":"Triple","ClassData":{"a":9}})", "Not a valid JsonSerialization file" },
            { R"({"Type":"JsonSerialization","ClassName":"Triple\u0000Holder","ClassData":{"a":9}})", "File should contain ClassName" },
            { R"({"Type":"JsonSerialization","ClassName":"Triple","ClassData":3})", "ClassData should be an object or array" },
            { R"({"Type":"JsonSerialization","ClassName":"Holder","ClassData":{}})", "Try to load class Triple from class Holder data" },
            { R"({"Type":"JsonSerialization","ClassName":"Triple","ClassData":{"a":1,"extra":2}})",
              "Skipping field as there's no matching variable in the target. '/extra' \n" },
        };
        for (const Case& entry : cases)
        {
            Triple loaded;
            const LoadOutcome outcome = LoadObjectFromStringByType(&loaded, VQ::VqTypeInfo<Triple>::Uuid(), entry.m_text, &m_load);
            // GetError is asked for just on failure. An unexpected success gives an empty string,
            // which then differs from the expected message.
            EXPECT_EQ(entry.m_error, outcome.IsSuccess() ? std::string() : std::string(outcome.GetError())) << entry.m_text;
        }
        Triple loaded;
        // No application stub lives in this test, so null settings leave no serialize context to
        // fall back on. This is reported before the header is, although "{}" has no valid one
        // either.
        EXPECT_EQ("Need SerializeContext for loading",
                  std::string(LoadObjectFromStringByType(&loaded, VQ::VqTypeInfo<Triple>::Uuid(), "{}", nullptr).GetError()));
    }

    TEST_F(JsonObjectFileTest, JsonFilesReportWhatWentWrongWithThePath)
    {
        const std::string empty = WriteFile("empty.json", "");
        EXPECT_EQ("Failed to load '" + empty + "'. File is empty.", std::string(ReadJsonFile(empty).GetError()));

        // The stray bracket sits on the second line, so the message must count lines from 1. Just
        // the start of the message is compared, which leaves the parser's own wording free.
        const std::string broken = WriteFile("broken.json", "{\n  \"a\": ]\n}");
        const std::string error(ReadJsonFile(broken).GetError());
        EXPECT_EQ(0u, error.find("Failed to load '" + broken + "'. JSON parse error at line 2: ")) << error;

        const std::string large = WriteFile("large.json", "{\"a\": 1}");
        // The file has 8 bytes, more than the limit of 3. The next line reads it without a given
        // limit to show that the content itself is fine.
        EXPECT_EQ("Data is too large.", std::string(ReadJsonFile(large, 3).GetError()));
        EXPECT_TRUE(ReadJsonFile(large).IsSuccess());

        rapidjson::Document document;
        document.Parse(R"({"k":[1,2]})");
        const std::string written = (m_folder / "written.json").string();
        ASSERT_TRUE(WriteJsonFile(document, written).IsSuccess());
        const ReadOutcome back = ReadJsonFile(written);
        ASSERT_TRUE(back.IsSuccess());
        EXPECT_EQ(2u, back.GetValue()["k"].Size());
    }

    TEST_F(JsonObjectFileTest, AnyObjectIsMadeOfTheClassTheFileNames)
    {
        const std::string text = Save(Triple{ 7, 8, 9 });
        VQ::IO::ByteContainerStream::Container saved(text.begin(), text.end());
        VQ::IO::ByteContainerStream savedStream(&saved);
        // The caller names no type here: the class is looked up from ClassName and the object
        // comes back inside an any.
        const LoadAnyOutcome loaded = LoadAnyObjectFromStream(savedStream, &m_load);
        ASSERT_TRUE(loaded.IsSuccess()) << loaded.GetError().c_str();
        const Triple* triple = VQStd::any_cast<Triple>(&loaded.GetValue());
        ASSERT_NE(nullptr, triple);
        EXPECT_EQ(7, triple->m_a);
        EXPECT_EQ(9, triple->m_c);

        const struct
        {
            const char* m_text;
            const char* m_error;
        } cases[] = {
            { R"({"Type":"jsonserialization","ClassName":"Nowhere","ClassData":{}})", "Can't find serialize context for class Nowhere" },
            { R"({"Type":"JsonSerialization"})", "File should contain ClassName" },
            { R"({"Type":"JsonSerialization\u0000ZIP","ClassName":"Triple","ClassData":{"a":9}})", "Not a valid JsonSerialization file" },
            { R"({"Type":"JsonSerialization","ClassName":"Triple\u0000Holder","ClassData":{"a":9}})", "File should contain ClassName" },
            // Another name that only hashes like "Triple".
            { R"({"Type":"JsonSerialization","ClassName":"Forged209oyj=","ClassData":{"a":9}})", "Can't find serialize context for class Forged209oyj=" },
            { R"({"Type":"JsonSerialization","ClassName":"Triple","ClassData":{"a":1,"extra":2}})",
              "Skipping field as there's no matching variable in the target. '/extra' \n" },
        };
        for (const auto& entry : cases)
        {
            // The end pointer stops before the terminating zero, so the stream holds the JSON text
            // alone.
            VQ::IO::ByteContainerStream::Container bytes(entry.m_text, entry.m_text + std::strlen(entry.m_text));
            VQ::IO::ByteContainerStream stream(&bytes);
            const LoadAnyOutcome outcome = LoadAnyObjectFromStream(stream, &m_load);
            EXPECT_EQ(entry.m_error, outcome.IsSuccess() ? std::string() : std::string(outcome.GetError().c_str())) << entry.m_text;
        }
        // This module has no file IO instance of its own, so any file fails to open here.
        const std::string missing = (m_folder / "missing.json").string();
        EXPECT_EQ("Error opening file '" + missing + "' for reading", std::string(LoadAnyObjectFromFile(missing, &m_load).GetError().c_str()));
    }

    TEST_F(JsonObjectFileTest, AClassNameSharedByTwoClassesIsNoClassToMake)
    {
        // Two classes under one name: the file names only the name, and which of them was saved cannot be told;
        // the one looked up first was made and loaded as if it had been the one saved.
        m_context.Class<Second::Twin>()->Field("value", &Second::Twin::m_value);
        m_context.Class<First::Twin>()->Field("value", &First::Twin::m_value);
        Second::Twin twin;
        twin.m_value = 5;
        VQ::IO::ByteContainerStream::Container twinBytes;
        VQ::IO::ByteContainerStream twinOut(&twinBytes);
        // Saving works despite the shared name, because the type id passed in says which class is
        // meant. The text keeps the name, so the choice is lost for the loader.
        ASSERT_TRUE(SaveObjectToStreamByType(&twin, VQ::VqTypeInfo<Second::Twin>::Uuid(), twinOut, nullptr, &m_store).IsSuccess());
        // The first stream stands at its end after saving; a second one over the same bytes reads
        // from the start.
        VQ::IO::ByteContainerStream twinIn(&twinBytes);
        const LoadAnyOutcome twinLoaded = LoadAnyObjectFromStream(twinIn, &m_load);
        // The text after << is evaluated just when the load unexpectedly succeeds, so GetValue is
        // not called on a failed outcome. It then tells which of the two classes was made.
        ASSERT_FALSE(twinLoaded.IsSuccess()) << (VQStd::any_cast<Second::Twin>(&twinLoaded.GetValue()) ? "Second::Twin" : "First::Twin");
        EXPECT_EQ("Can't tell which class to make for Twin: more than one class has that name", std::string(twinLoaded.GetError().c_str()));
    }
} // namespace ObjectFileTests
