/*
 * Fixes the stored form of data patch addresses: what AddressTypeSerializer writes for a list of
 * steps, what it accepts back, and what it rejects. The fixture's Save and Load wrap the
 * serializer so that tests can work with plain strings, and the steps are built from the class
 * data of one registered class. The version passed to Load selects the format, raw 64-bit keys for
 * 0 and path text for 1. Rejected input must leave an empty, invalid address and one recorded
 * error.
 */
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/DataPatch.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
    using VQ::DataPatchInternal::AddressType;
    using VQ::DataPatchInternal::AddressTypeElement;
    using VQ::DataPatchInternal::AddressTypeHash;
    using VQ::DataPatchInternal::AddressTypeSerializer;
    using ElementType = AddressTypeElement::ElementType;
    using Bytes = VQ::IO::ByteContainerStream::Container;

    struct Leaf
    {
        VQ_TYPE_INFO(Leaf, "{0D4B7E21-6C38-4F1A-9E52-7A1B3C5D9E01}")
        int m_value = 0;
    };

    // Repeats the id declared in Leaf, because it appears literally in the path texts; the two
    // have to be changed together.
    const char* const LeafId = "{0D4B7E21-6C38-4F1A-9E52-7A1B3C5D9E01}";

    class DataPatchAddressTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_context.Class<Leaf>()->Version(3)->Field("Value", &Leaf::m_value);
            m_leaf = m_context.FindClassData(VQ::VqTypeInfo<Leaf>::Uuid());
            // Points into the class data owned by m_context, so it holds just as long as Leaf
            // stays registered there.
            m_member = &m_leaf->m_elements.front();
        }

        // Also checks on every call that the byte count returned by the serializer matches what
        // reached the stream.
        std::string Save(const AddressType& address)
        {
            Bytes bytes;
            VQ::IO::ByteContainerStream stream(&bytes);
            const std::size_t written = m_serializer.Save(&address, stream);
            EXPECT_EQ(written, bytes.size());
            return std::string(bytes.begin(), bytes.end());
        }

        // Version 1, the path text, is the default; a caller passes another one to get an older
        // format.
        bool Load(const std::string& text, AddressType& address, unsigned int version = 1)
        {
            Bytes bytes(text.begin(), text.end());
            VQ::IO::ByteContainerStream stream(&bytes);
            return m_serializer.Load(&address, stream, version);
        }

        VqTest::RecordingTrace m_trace;
        VQ::SerializeContext m_context{ true, false };
        AddressTypeSerializer m_serializer;
        const VQ::Serialize::ClassData* m_leaf = nullptr;
        const VQ::Serialize::ClassElement* m_member = nullptr;
    };

    TEST_F(DataPatchAddressTest, StepsSaveAsTheirPathTextsAndLoadBack)
    {
        AddressType address;
        address.emplace_back(12u, m_leaf, nullptr, ElementType::ContainerEntry);
        address.emplace_back(VQ::Crc32("Value"), m_leaf, m_member, ElementType::Member);
        const std::string text = Save(address);
        // A step is the class name with its id, then "#" and a key for a container entry or "::"
        // and a name for a member, then a middle dot, the class version and a slash. The literals
        // are split after \xB7 because a hexadecimal escape takes in every hex digit that follows,
        // and would swallow the 3.
        EXPECT_EQ(std::string("Leaf(") + LeafId + ")#12\xC2\xB7" "3/Leaf(" + LeafId + ")::Value\xC2\xB7" "3/", text);

        AddressType loaded;
        ASSERT_TRUE(Load(text, loaded));
        ASSERT_EQ(2u, loaded.size());
        EXPECT_TRUE(loaded.IsValid());
        EXPECT_EQ(12u, loaded[0].m_key);
        EXPECT_EQ(VQ::VqTypeInfo<Leaf>::Uuid(), loaded[0].m_typeId);
        EXPECT_EQ(3u, loaded[0].m_typeVersion);
        EXPECT_EQ(static_cast<VQ::u32>(VQ::Crc32("value")), loaded[1].m_key); // names hash without case
        EXPECT_EQ(address, loaded);
        EXPECT_EQ(AddressTypeHash()(address), AddressTypeHash()(loaded));
    }

    TEST_F(DataPatchAddressTest, TheEmptyAddressIsZeroBytes)
    {
        EXPECT_EQ("", Save(AddressType()));
        AddressType loaded;
        // A step put in beforehand, to show that loading zero bytes empties the address and does
        // not just leave it as it was.
        loaded.emplace_back(1u, nullptr, nullptr, ElementType::Legacy);
        EXPECT_TRUE(Load("", loaded));
        EXPECT_TRUE(loaded.empty());
        EXPECT_TRUE(loaded.IsValid());
    }

    TEST_F(DataPatchAddressTest, LegacyStepsAreNumbers)
    {
        AddressType loaded;
        // The text splits into "12/" and "/". The second step has no digits and reads as key 0,
        // and key 0 is written without digits again, so the text survives the round trip.
        ASSERT_TRUE(Load("12//", loaded));
        ASSERT_EQ(2u, loaded.size());
        EXPECT_EQ(12u, loaded[0].m_key);
        EXPECT_TRUE(loaded[0].m_typeId.IsNull());
        EXPECT_EQ(0u, loaded[1].m_key); // a step of "/" alone
        EXPECT_EQ("12//", Save(loaded));
    }

    TEST_F(DataPatchAddressTest, MalformedPathsFailAndLeaveAnEmptyInvalidAddress)
    {
        // A well-formed type part, so that each case using it breaks in one later place. Where the
        // table adds 1 to LeafId, it skips the opening brace that the text in front already
        // supplies.
        const std::string leaf = std::string("Leaf(") + LeafId + ")";
        const struct
        {
            const char* m_what;
            std::string m_text;
        } cases[] = {
            { "letter in a number step", "1a/" },
            { "no slash at all", "12" },
            { "text after the last slash", "12/7" },
            { "junk before the separator", leaf + "x::Value\xC2\xB7" "3/" },
            { "no version separator", leaf + "::Value3/" },
            { "no member or entry separator", leaf + "Value\xC2\xB7" "3/" },
            { "braces around no type id", "Leaf({not-an-id})::Value\xC2\xB7" "3/" },
            { "unclosed type id", "Leaf({" + std::string(LeafId + 1) + "::Value\xC2\xB7" "3/" },
            { "last step without its slash", leaf + "#1\xC2\xB7" "3/" + leaf + "#2\xC2\xB7" "3" },
            // Numbers past their width would wrap onto another step's key or version (2^64 + 12, 2^32 + 3).
            { "number step past 64 bits", "18446744073709551628/" },
            { "entry key past 64 bits", leaf + "#18446744073709551628\xC2\xB7" "3/" },
            { "version past 32 bits", leaf + "#12\xC2\xB7" "4294967299/" },
        };
        for (const auto& c : cases)
        {
            // Without this the errors of earlier cases would add up and the check for exactly one
            // would fail from the second case on.
            m_trace.Clear();
            AddressType loaded;
            EXPECT_FALSE(Load(c.m_text, loaded)) << c.m_what;
            EXPECT_TRUE(loaded.empty()) << c.m_what;
            EXPECT_FALSE(loaded.IsValid()) << c.m_what;
            ASSERT_EQ(1u, m_trace.Errors().size()) << c.m_what;
            EXPECT_NE(std::string::npos, m_trace.Errors()[0].find("DataPatch::AddressTypeSerializer::Load: DataPatch AddressType: "))
                << c.m_what;
        }
    }

    TEST_F(DataPatchAddressTest, TheOldestFormIsNativeKeys)
    {
        // The second key does not fit into 32 bits, so a reader that cut keys down to that width
        // would be noticed.
        const VQ::u64 keys[] = { 5, 70000000000ull };
        // Makes 19 bytes: two whole keys of 8 and 3 bytes left over.
        Bytes bytes(sizeof(keys) + 3); // a trailing partial key is not read
        std::memcpy(bytes.data(), keys, sizeof(keys));
        VQ::IO::ByteContainerStream stream(&bytes);
        AddressType loaded;
        ASSERT_TRUE(m_serializer.Load(&loaded, stream, 0));
        EXPECT_TRUE(loaded.IsFromLegacy());
        ASSERT_EQ(2u, loaded.size());
        EXPECT_EQ(70000000000ull, loaded[1].m_key);
        // Saving always uses the path text, so an address read from the oldest form is written
        // back as number steps.
        EXPECT_EQ("5/70000000000/", Save(loaded));
    }

    TEST_F(DataPatchAddressTest, EqualityAndHashLookOnlyAtKeys)
    {
        AddressType typed;
        // One step knows its class and the other has none, yet both have key 4 and so compare
        // equal. The hashes must then agree too, or a hashed container would miss the match.
        typed.emplace_back(4u, m_leaf, nullptr, ElementType::ContainerEntry);
        AddressType legacy;
        legacy.emplace_back(4u, nullptr, nullptr, ElementType::Legacy);
        EXPECT_EQ(typed, legacy);
        EXPECT_EQ(AddressTypeHash()(typed), AddressTypeHash()(legacy));
        legacy.emplace_back(1u, nullptr, nullptr, ElementType::Legacy);
        EXPECT_NE(typed, legacy);
    }

    TEST_F(DataPatchAddressTest, TextConversions)
    {
        Bytes bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        // The second argument is the version of the text: 0 means pairs of hexadecimal digits, so
        // four characters give two bytes, while 1 is the path itself, copied character by
        // character.
        EXPECT_EQ(2u, m_serializer.TextToData("0A0B", 0, stream));
        EXPECT_EQ((Bytes{ 0x0A, 0x0B }), bytes);

        Bytes text;
        VQ::IO::ByteContainerStream textStream(&text);
        EXPECT_EQ(3u, m_serializer.TextToData("12/", 1, textStream));
        Bytes copy;
        VQ::IO::ByteContainerStream copyStream(&copy);
        // No seek stands between writing textStream and reading it here, and all three bytes still
        // come out.
        EXPECT_EQ(3u, m_serializer.DataToText(textStream, copyStream, false));
        EXPECT_EQ(text, copy);
    }

    // A pair that is not two hexadecimal digits is no byte: read leniently, "-1" became 0xFF and "zz" 0x00.
    TEST_F(DataPatchAddressTest, TextThatIsNotHexadecimalPairsLoadsNoBytes)
    {
        // "0A-1" and "0A0g" begin with a good pair, but nothing of it may reach the stream: the
        // text is converted as a whole or not at all.
        for (const char* text : { "-1", "0A-1", "+f", " f", "zz", "0x", "0A0g" })
        {
            Bytes bytes;
            VQ::IO::ByteContainerStream stream(&bytes);
            EXPECT_EQ(0u, m_serializer.TextToData(text, 0, stream)) << text;
            EXPECT_TRUE(bytes.empty()) << text;
        }
        Bytes bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        // Upper and lower case digits may be mixed, even within one pair.
        EXPECT_EQ(2u, m_serializer.TextToData("fFa0", 0, stream));
        EXPECT_EQ((Bytes{ 0xFF, 0xA0 }), bytes);
    }

    TEST_F(DataPatchAddressTest, AMiddleDotInAMemberNameIsReportedButTheStepIsBuilt)
    {
        // A copy, so that the odd name does not get into the registered class.
        VQ::Serialize::ClassElement dotted = *m_member;
        dotted.m_name = "odd\xC2\xB7name";
        const AddressTypeElement step(VQ::Crc32(std::string_view(dotted.m_name)), m_leaf, &dotted, ElementType::Member);
        EXPECT_TRUE(step.IsValid());
        ASSERT_EQ(1u, m_trace.Errors().size());
        EXPECT_NE(std::string::npos, m_trace.Errors()[0].find("Detected elementName containing restricted character"));
    }

    // Such a step still loads back as itself: the version follows the last middle dot, so a dot inside the member's
    // name stays part of the name instead of cutting it short and pointing the step at another member.
    TEST_F(DataPatchAddressTest, AMemberNameWithAMiddleDotLoadsBackAsTheSameStep)
    {
        VQ::Serialize::ClassElement dotted = *m_member;
        dotted.m_name = "odd\xC2\xB7name";
        AddressType address;
        address.emplace_back(VQ::Crc32(std::string_view(dotted.m_name)), m_leaf, &dotted, ElementType::Member);
        AddressType loaded;
        // The saved step ends in "::odd\xC2\xB7name\xC2\xB7" and then "3/". Split at the last dot
        // it gives the full name and version 3; split at the first it would give the name "odd",
        // whose hash is a different key.
        ASSERT_TRUE(Load(Save(address), loaded));
        ASSERT_EQ(1u, loaded.size());
        EXPECT_EQ(address[0].m_key, loaded[0].m_key) << "the step names another member";
        EXPECT_EQ(3u, loaded[0].m_typeVersion);
        EXPECT_EQ(address, loaded);
    }
} // namespace
