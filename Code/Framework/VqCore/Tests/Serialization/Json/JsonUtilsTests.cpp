#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/Json/JsonSerializer.h>
#include <VqCore/Serialization/Json/JsonUtils.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/Json/StringSerializer.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/IO/ShortWriteStream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace UtilsTests
{
    namespace Utils = VQ::JsonSerializationUtils;

    struct Named
    {
        VQ_TYPE_INFO(Named, "{5D0D7C1E-2E46-4C47-9D2B-6E3E2F1A7B01}")
        VQStd::string m_name = "none";
    };

    TEST(JsonUtils, ReadJsonString)
    {
        // A null error means the text must parse and hold a member "a" equal to 1. The text is a
        // std::string because one case carries a null byte, where a plain C string would end
        // early.
        struct Case { std::string text; const char* error; };
        const Case cases[] = {
            {"", "Failed to parse JSON: input string is empty."},
            {"\xEF\xBB\xBF{\"a\":1}", nullptr},
            {"{\"a\":1, // note\n /* block */ \"b\":2}", nullptr},
            {"{\"a\":1,\n\"b\":}", "JSON parse error at line 2: Invalid value."},
            {std::string("{\"a\":1}\0garbage", 15), nullptr},
            {std::string(100000, '[') + std::string(100000, ']'), "Failed to parse JSON: the document is nested too deeply."},
        };
        for (const Case& c : cases)
        {
            const Utils::ReadOutcome result = Utils::ReadJsonString(c.text);
            if (c.error)
            {
                // Cut to 40 characters, since the nesting case alone is 200000 characters long.
                ASSERT_FALSE(result) << c.text.substr(0, 40);
                EXPECT_EQ(c.error, result.GetError());
            }
            else
            {
                ASSERT_TRUE(result) << result.GetError();
                EXPECT_EQ(1, result.GetValue()["a"].GetInt());
            }
        }
    }

    TEST(JsonUtils, WriteAndReadStreams)
    {
        rapidjson::Document document;
        document.Parse("{\"a\":[1,2],\"b\":0.125}");
        VQStd::string text;
        ASSERT_TRUE(Utils::WriteJsonString(document, text));
        EXPECT_EQ("{\n    \"a\": [\n        1,\n        2\n    ],\n    \"b\": 0.125\n}", text);
        ASSERT_TRUE(Utils::WriteJsonString(document, text, Utils::WriteJsonSettings{1}));
        // With the setting 1, 0.125 comes out as 0.1. The newline belongs to the search text
        // because "0.1" alone would also be found in an uncut 0.125.
        EXPECT_NE(std::string::npos, text.find("\"b\": 0.1\n"));

        VQ::IO::ByteContainerStream::Container bytes(text.begin(), text.end());
        VQ::IO::ByteContainerStream stream(&bytes);
        const Utils::ReadOutcome read = Utils::ReadJsonStream(stream);
        ASSERT_TRUE(read) << read.GetError();
        EXPECT_EQ(2, read.GetValue()["a"][1].GetInt());
    }

    TEST(JsonUtils, AStreamThatTakesOnlyPartOfTheTextFailsTheWrite)
    {
        rapidjson::Document document;
        document.Parse("{\"a\":[1,2],\"b\":\"text\"}");
        VQStd::string text;
        ASSERT_TRUE(Utils::WriteJsonString(document, text));
        // The limits are nothing, half, all but the last byte, and everything. One byte short
        // loses just the closing brace, so the write must notice a shortfall at its very end and
        // not only a stream that refuses from the start.
        for (const std::size_t limit : { std::size_t(0), text.size() / 2, text.size() - 1, text.size() })
        {
            VqTest::RecordingTrace trace;
            VQ::IO::ByteContainerStream::Container bytes;
            VqTest::ShortWriteStream stream(&bytes, limit);
            const Utils::WriteOutcome written = Utils::WriteJsonStream(document, stream);
            EXPECT_EQ(static_cast<bool>(written), limit == text.size()) << "took " << limit << " of " << text.size();
            if (!written)
            {
                EXPECT_EQ("Json Writer failed", written.GetError());
            }
        }
    }

    // A stream that does not know its length (it reports the largest one) and hands out a few bytes per read.
    class UnknownLengthStream : public VQ::IO::GenericStream
    {
    public:
        explicit UnknownLengthStream(std::string text) : m_text(std::move(text)) {}
        bool IsOpen() const override { return true; }
        bool CanSeek() const override { return false; }
        bool CanRead() const override { return true; }
        bool CanWrite() const override { return false; }
        void Seek(VQ::IO::OffsetType, SeekMode) override {}
        VQ::IO::SizeType Read(VQ::IO::SizeType bytes, void* buffer) override
        {
            // Gives the least of the request, three bytes and what is left. The 29-byte text below
            // takes nine reads of 3, one of 2, and then a read of 0, which is the sign of the end.
            const size_t count = std::min<size_t>({static_cast<size_t>(bytes), size_t(3), m_text.size() - m_offset});
            std::memcpy(buffer, m_text.data() + m_offset, count);
            m_offset += count;
            return count;
        }
        VQ::IO::SizeType Write(VQ::IO::SizeType, const void*) override { return 0; }
        VQ::IO::SizeType GetCurPos() const override { return m_offset; }
        // This number cannot be used to size a buffer or to count down the bytes left; a reader
        // has to go on until Read returns 0.
        VQ::IO::SizeType GetLength() const override { return std::numeric_limits<VQ::IO::SizeType>::max(); }

    private:
        std::string m_text;
        size_t m_offset = 0;
    };

    TEST(JsonUtils, AStreamOfUnknownLengthIsReadToItsEnd)
    {
        UnknownLengthStream stream("{\"a\": [1, 2, 3], \"b\": \"text\"}");
        const Utils::ReadOutcome read = Utils::ReadJsonStream(stream);
        ASSERT_TRUE(read) << read.GetError();
        EXPECT_EQ(3, read.GetValue()["a"][2].GetInt());
        EXPECT_STREQ("text", read.GetValue()["b"].GetString());

        // Here the first read already returns 0, and the result must be the same error as for an
        // empty string.
        UnknownLengthStream empty("");
        const Utils::ReadOutcome nothing = Utils::ReadJsonStream(empty);
        ASSERT_FALSE(nothing);
        EXPECT_EQ("Failed to parse JSON: input string is empty.", nothing.GetError());
    }

    TEST(JsonUtils, SaveObjectToStream)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext context{true, false};
        // The serialize context of this program does not describe strings by itself.
        context.Class<VQStd::string>();
        context.Class<Named>()->Field("name", &Named::m_name);
        VQ::JsonRegistrationContext registration;
        registration.Serializer<VQ::JsonStringSerializer>()->HandlesTypeId(VQ::VqTypeInfo<VQStd::string>::Uuid());
        VQ::JsonSerializerSettings settings;
        // The settings hold plain pointers, so both contexts have to outlive the saves below.
        settings.m_serializeContext = &context;
        settings.m_registrationContext = &registration;

        Named named;
        named.m_name = "robot";
        VQ::IO::ByteContainerStream::Container bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        const Utils::WriteOutcome saved = Utils::SaveObjectToStreamByType(&named, VQ::VqTypeInfo<Named>::Uuid(), stream, nullptr, &settings);
        ASSERT_TRUE(saved) << saved.GetError();
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_EQ("{\n    \"Type\": \"JsonSerialization\",\n    \"Version\": 1,\n    \"ClassName\": \"Named\",\n    \"ClassData\": {\n        \"name\": "
                  "\"robot\"\n    }\n}",
                  text);

        // An object that holds only default values is written too, with nothing stored.
        VQ::IO::ByteContainerStream::Container defaults;
        VQ::IO::ByteContainerStream defaultsStream(&defaults);
        const Named unnamed;
        const Utils::WriteOutcome savedDefaults = Utils::SaveObjectToStreamByType(&unnamed, VQ::VqTypeInfo<Named>::Uuid(), defaultsStream, nullptr, &settings);
        ASSERT_TRUE(savedDefaults) << savedDefaults.GetError();
        EXPECT_NE(std::string(defaults.begin(), defaults.end()).find("\"ClassName\": \"Named\""), std::string::npos);

        VQ::IO::ByteContainerStream::Container other;
        VQ::IO::ByteContainerStream otherStream(&other);
        // Without settings there is no serialize context to look the type up in, so the save must
        // fail with this message.
        const Utils::WriteOutcome noContext = Utils::SaveObjectToStreamByType(&named, VQ::VqTypeInfo<Named>::Uuid(), otherStream);
        ASSERT_FALSE(noContext);
        EXPECT_EQ("Need SerializeContext for saving", noContext.GetError());

        // The serialize context stays set, so this save gets past the check above and fails later,
        // while the object itself is being stored.
        settings.m_registrationContext = nullptr;
        const Utils::WriteOutcome failed = Utils::SaveObjectToStreamByType(&named, VQ::VqTypeInfo<Named>::Uuid(), otherStream, nullptr, &settings);
        ASSERT_FALSE(failed);
        EXPECT_EQ("The operation has halted during a retrieve info operation because a catastrophic issue was encountered", failed.GetError());
        // Both failed saves were given this container, so one check shows that neither left a
        // partial document behind.
        EXPECT_TRUE(other.empty());

        // From here the same call chain removes instead of adds. It names the same serializer and
        // type id as the registration above, so that entry is gone before the registration context
        // is destroyed.
        registration.EnableRemoveReflection();
        registration.Serializer<VQ::JsonStringSerializer>()->HandlesTypeId(VQ::VqTypeInfo<VQStd::string>::Uuid());
    }
} // namespace UtilsTests
