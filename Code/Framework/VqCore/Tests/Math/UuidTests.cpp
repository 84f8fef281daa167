/*
 * Checks the uuid type: reading and printing text, ids made from names and data, combining,
 * ordering, hashing and conversion to and from _GUID. Text fills m_data two hex digits per byte,
 * and several tests read or write m_data directly to fix the byte order that the operations rely
 * on. Malformed text is reported by warnings, so the parsing tests keep a RecordingTrace alive
 * while they parse. Some bad input is accepted without a warning, and the exact bytes it gives are
 * pinned too.
 */
#include <VqCore/Math/Uuid.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    using VQ::Uuid;

    // The form ToString prints when called without arguments: braces, dashes and upper case.
    const char* const UuidTypeId = "{E152C105-A133-4D03-BBF8-3D4B2FBA3E2A}";

    TEST(Uuid, TextFormsRoundTripAndPrintUpperCase)
    {
        VqTest::RecordingTrace trace;
        const Uuid id = Uuid::CreateString("{e152c105-a133-4d03-bbf8-3d4b2fba3e2a}");
        EXPECT_EQ(id.ToString<std::string>(), UuidTypeId);
        // The first pair of digits lands in byte 0 and the last in byte 15, so memory order
        // follows the text.
        EXPECT_EQ(id.m_data[0], 0xE1);
        EXPECT_EQ(id.m_data[15], 0x2A);
        // The first flag turns the braces on or off, the second the dashes.
        EXPECT_EQ(id.ToString<std::string>(false, true), "E152C105-A133-4D03-BBF8-3D4B2FBA3E2A");
        EXPECT_EQ(id.ToString<std::string>(true, false), "{E152C105A1334D03BBF83D4B2FBA3E2A}");
        EXPECT_EQ(id.ToFixedString(false, false), "E152C105A1334D03BBF83D4B2FBA3E2A");
        for (const char* form : { "E152C105A1334D03BBF83D4B2FBA3E2A", "{E152C105A1334D03BBF83D4B2FBA3E2A}",
                                  "e152c105-a133-4d03-bbf8-3d4b2fba3e2a" })
        {
            EXPECT_EQ(Uuid::CreateString(form), id) << form;
        }
        EXPECT_TRUE(trace.Warnings().empty());
        EXPECT_EQ(Uuid::CreateNull().ToString<std::string>(), "{00000000-0000-0000-0000-000000000000}");
    }

    TEST(Uuid, MalformedTextGivesNullWithOneWarning)
    {
        struct Case
        {
            std::string text;
            bool expectNull;
        };
        // The shortest valid text has 32 digits and the longest, with braces and dashes, 38
        // characters, so lengths 31 and 39 fall just outside.
        const Case cases[] = {
            { "E152C105-A1334D03-BBF8-3D4B2FBA3E2A", true }, // dash after byte 3, none before byte 6
            { std::string(31, '1'), true },
            { std::string(39, '1'), true },
            { "{E152C105A1334D03BBF83D4B2FBA3E", true }, // 32 characters with a brace: runs out of digits
            { "{E152C105-A133-4D03-BBF8-3D4B2FBA3E2A)", false }, // missing closing brace only warns
        };
        for (const Case& c : cases)
        {
            // Skipping warnings may only silence the message; the resulting uuid has to be the
            // same either way.
            for (bool skip : { false, true })
            {
                // A new trace for each parse, so the count below belongs to one call.
                VqTest::RecordingTrace trace;
                const Uuid id = Uuid::CreateStringSkipWarnings(c.text, skip);
                EXPECT_EQ(id.IsNull(), c.expectNull) << c.text;
                // Stops the test on a wrong count, because the first warning is indexed next.
                ASSERT_EQ(trace.Warnings().size(), skip ? 0u : 1u) << c.text;
                if (!skip)
                {
                    EXPECT_EQ(trace.Warnings()[0],
                        "Math: Invalid UUID format " + c.text +
                            " (must be) {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx} (or without dashes and braces)");
                }
            }
        }
        VqTest::RecordingTrace trace;
        EXPECT_TRUE(Uuid::CreateString("").IsNull());
        EXPECT_TRUE(trace.Warnings().empty());
        // The wrong closing character costs a warning, but the id that was read is complete.
        EXPECT_EQ(Uuid::CreateString("{E152C105-A133-4D03-BBF8-3D4B2FBA3E2A)").ToString<std::string>(), UuidTypeId);
    }

    TEST(Uuid, ParserQuirksThatStoredTextRelyOn)
    {
        VqTest::RecordingTrace trace;
        // Trailing characters after 36 dashed ones are ignored.
        EXPECT_EQ(Uuid::CreateString("E152C105-A133-4D03-BBF8-3D4B2FBA3E2Azz").ToString<std::string>(), UuidTypeId);
        // A non-hex high digit gives 0xF0 | low, a non-hex low digit gives 0xFF.
        const Uuid bad = Uuid::CreateString("G55G" + std::string(28, '0'));
        // Byte 0 is read from "G5": the bad high digit gives 0xF0 | 5 = 0xF5. Byte 1 is read from
        // "5G": the bad low digit gives 0xFF and the 5 is lost.
        EXPECT_EQ(bad.m_data[0], 0xF5);
        EXPECT_EQ(bad.m_data[1], 0xFF);
        EXPECT_EQ(bad.m_data[2], 0x00);
        // In undashed form a dash is read as a (bad) digit.
        const Uuid undashed = Uuid::CreateString("0000000000-0" + std::string(20, '0'));
        // The ten zeros fill bytes 0 to 4, so byte 5 is read from "-0", a bad high digit with a
        // low digit of 0.
        EXPECT_EQ(undashed.m_data[5], 0xF0);
        // Bad digits and trailing characters raise no warning, so a caller cannot learn of them
        // from the trace.
        EXPECT_TRUE(trace.Warnings().empty());
    }

    // An id is the first 16 of the 20 digest bytes, with the high half of byte 6 replaced by 5 and
    // the top two bits of byte 8 set to binary 10. The digest of "abc" has 0x81 in byte 6, which
    // becomes 0x51; its byte 8, 0xBA, already starts with those bits and stays.
    TEST(Uuid, NameAndDataIdsAreSha1Version5)
    {
        // Standard SHA-1 test vectors (one and two blocks), with the version and variant bits set.
        EXPECT_EQ(Uuid::CreateName("abc").ToString<std::string>(), "{A9993E36-4706-516A-BA3E-25717850C26C}");
        // At 56 characters the text leaves no room for the padding and length in one 64-byte
        // block, so a second block is hashed.
        EXPECT_EQ(Uuid::CreateName(std::string_view("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")).ToString<std::string>(),
            "{84983E44-1C3B-526E-BAAE-4AA1F95129E5}");
        EXPECT_TRUE(Uuid::CreateName("").IsNull());
        // A null pointer or a length of zero gives the null id, not the hash of empty input.
        EXPECT_TRUE(Uuid::CreateName(static_cast<const char*>(nullptr)).IsNull());
        EXPECT_TRUE(Uuid::CreateData("x", 0).IsNull());
        const Uuid name = Uuid::CreateName("Some name");
        // Nine is the length without the terminating zero, so the terminator is not part of what
        // is hashed.
        EXPECT_EQ(name, Uuid::CreateData("Some name", 9));
        EXPECT_EQ(name.m_data[6] >> 4, 5);
        EXPECT_EQ(name.m_data[8] >> 6, 2);
    }

    TEST(Uuid, CombinationIsDataIdOfBothAndNotCommutative)
    {
        const Uuid a = Uuid::CreateName("a");
        const Uuid b = Uuid::CreateName("b");
        // The left operand's 16 bytes come first in the hashed data, which is why swapping the
        // operands changes the result.
        VQ::u8 both[32];
        std::memcpy(both, a.m_data, 16);
        std::memcpy(both + 16, b.m_data, 16);
        EXPECT_EQ(a + b, Uuid::CreateData(both, 32));
        EXPECT_NE(a + b, b + a);
    }

    TEST(Uuid, OrderingIsUnsignedFromByteZero)
    {
        Uuid low;
        Uuid high;
        // Byte 0 decides, so the 0xFF bytes that follow do not count. With signed bytes 0x80 would
        // be negative and the order would turn round.
        low.m_data[0] = 0x7F;
        std::memset(low.m_data + 1, 0xFF, 15);
        high.m_data[0] = 0x80;
        EXPECT_TRUE(low < high);
        EXPECT_FALSE(high < low);
        EXPECT_FALSE(low < low);
    }

    TEST(Uuid, GuidConversionStoresFieldsBigEndian)
    {
        _GUID guid{};
        // On a little-endian machine these bytes are the number 0x01020304, which the id has to
        // hold as 01 02 03 04.
        const VQ::u8 firstField[4] = { 0x04, 0x03, 0x02, 0x01 };
        std::memcpy(&guid.Data1, firstField, 4);
        guid.Data2 = 0x0506;
        guid.Data3 = 0x0708;
        for (int i = 0; i < 8; ++i)
        {
            guid.Data4[i] = VQ::u8(0x10 + i);
        }
        const Uuid id(guid);
        EXPECT_EQ(id.ToString<std::string>(), "{01020304-0506-0708-1011-121314151617}");
        const _GUID back = id;
        // Comparing the whole struct makes every field survive the round trip in its original byte
        // order.
        EXPECT_EQ(std::memcmp(&back, &guid, sizeof(guid)), 0);
        EXPECT_TRUE(id == guid);
        // The hash is bytes 0 to 7 read as a little-endian number: 01 to 08 give
        // 0x0807060504030201. The last eight bytes leave no trace in it.
        EXPECT_EQ(id.GetHash(), 0x0807060504030201ull);
        EXPECT_EQ(std::hash<Uuid>()(id), 0x0807060504030201ull);
    }
} // namespace
