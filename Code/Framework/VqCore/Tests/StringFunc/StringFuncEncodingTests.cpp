/*
 * Checks the text encoders and decoders of the string library: Base64, hex dumps, JSON escaping,
 * the non-ASCII test and digit grouping. The tests run mostly from tables of input and expected
 * output, and many fill the output with known content first, so that a failed call which still
 * writes to it is noticed. Where bad input should be reported, a recording trace collects the
 * messages and the test compares their text as well as the result.
 */
#include <VqCore/StringFunc/StringFunc.h>

#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
    namespace SF = VQ::StringFunc;
    using VQStd::string;

    // Copies the characters without the terminator. The length comes from strlen, so text with a
    // zero byte inside would be cut there.
    VQStd::vector<VQ::u8> Bytes(const char* text)
    {
        return VQStd::vector<VQ::u8>(text, text + strlen(text));
    }

    TEST(StringFuncEncoding, Base64RoundTripsWithPadding)
    {
        struct Case { const char* plain; const char* encoded; };
        // The three short rows cover the three padding cases. "M" is 01001101, which splits into
        // 010011 = 19 = T and, filled up with zeros, 010000 = 16 = Q, followed by two padding
        // signs.
        const Case cases[] = {{"M", "TQ=="}, {"Ma", "TWE="}, {"Man", "TWFu"}, {"Many hands", "TWFueSBoYW5kcw=="}, {"", ""}};
        for (const Case& c : cases)
        {
            const VQStd::vector<VQ::u8> plain = Bytes(c.plain);
            EXPECT_EQ(SF::Base64::Encode(plain.data(), plain.size()), c.encoded);
            // The stray byte must be gone after decoding, which shows that a successful decode
            // replaces the output and does not append. This holds for the empty text too, where
            // the result must be empty.
            VQStd::vector<VQ::u8> decoded = {0xAA};
            EXPECT_TRUE(SF::Base64::Decode(decoded, c.encoded, strlen(c.encoded)));
            EXPECT_EQ(decoded, plain) << c.encoded;
        }
        // Every byte value survives, high bytes included.
        VQStd::vector<VQ::u8> all;
        // Runs from 255 down to 0. The 256 bytes are 85 groups of three and one left over, so the
        // long text also ends in padding.
        for (int i = 0; i < 256; ++i)
        {
            all.push_back(static_cast<VQ::u8>(255 - i));
        }
        const string encoded = SF::Base64::Encode(all.data(), all.size());
        VQStd::vector<VQ::u8> back;
        ASSERT_TRUE(SF::Base64::Decode(back, encoded.data(), encoded.size()));
        EXPECT_EQ(back, all);
    }

    TEST(StringFuncEncoding, Base64DecodeRejectsBadTextAndKeepsTheOutput)
    {
        struct Case { const char* text; const char* warning; };
        // Offsets count from 0 and name the first character that cannot stand where it is. In
        // "TQ=x" the padding at 2 allows nothing but another padding sign at 3. A length that is
        // no multiple of 4, such as the 5 of "TQ==x", is reported without an offset.
        const Case cases[] = {
            {"TQ==x", "Base 64 encoded data length must be multiple of 4"},
            {"T*==", "Invalid Base64 encoded text at offset 1"},
            {"=Q==", "Invalid Base64 encoded text at offset 0"},
            {"TWFuTW\xC3u", "Invalid Base64 encoded text at offset 6"},
            // Padding ends the text: nothing may follow it.
            {"TQ=x", "Invalid Base64 encoded text at offset 3"},
            {"TQ==TWFu", "Invalid Base64 encoded text at offset 4"},
            {"TWE=TWFu", "Invalid Base64 encoded text at offset 4"},
        };
        for (const Case& c : cases)
        {
            VqTest::RecordingTrace capture;
            // Must survive the failed call unchanged. The row that breaks at offset 6 has a valid
            // first group, so it would catch a decoder that writes to the output as it goes.
            VQStd::vector<VQ::u8> out = {1, 2};
            EXPECT_FALSE(SF::Base64::Decode(out, c.text, strlen(c.text))) << c.text;
            EXPECT_EQ(out, (VQStd::vector<VQ::u8>{1, 2}));
            ASSERT_EQ(capture.Warnings().size(), 1u) << c.text;
            EXPECT_EQ(capture.Warnings()[0], std::string("StringFunc: ") + c.warning);
        }
    }

    TEST(StringFuncEncoding, HexDumpBothWays)
    {
        string out = "keep";
        EXPECT_FALSE(SF::ToHexDump("", out));
        EXPECT_EQ(out, "keep");
        // The last byte has its high bit set and is negative where char is signed. It must still
        // give exactly two digits, E9, with no sign bits spilling in.
        EXPECT_TRUE(SF::ToHexDump("Hi\xE9", out));
        EXPECT_EQ(out, "4869E9");
        // The work buffer is returned before the call ends and the output keeps its storage.
        VQ::IAllocator& system = VQ::AllocatorInstance<VQ::SystemAllocator>::Get();
        // Reserved before the measurement, so growing the output to 600 characters needs no new
        // memory and the byte count depends on the work buffer alone.
        out.reserve(4096);
        const auto before = system.NumAllocatedBytes();
        EXPECT_TRUE(SF::ToHexDump(std::string(300, 'x').c_str(), out));
        EXPECT_EQ(system.NumAllocatedBytes(), before);
        EXPECT_EQ(out.size(), 600u);
        EXPECT_EQ(out.substr(598), "78");

        struct Case { const char* dump; bool result; const char* bytes; };
        // Digits are read in pairs. The odd last digit of "486" is dropped, while "4" holds no
        // full pair, so the call fails and keeps the output. In "410042" the zero byte ends the
        // result after "A".
        const Case cases[] = {
            {"4869", true, "Hi"}, {"486", true, "H"}, {"2e", true, " "}, {"00", true, ""}, {"410042", true, "A"}, {"4", false, "keep"},
        };
        for (const Case& c : cases)
        {
            string bytes = "keep";
            EXPECT_EQ(SF::FromHexDump(c.dump, bytes), c.result) << c.dump;
            EXPECT_EQ(bytes, c.bytes) << c.dump;
        }
    }

    TEST(StringFuncEncoding, JsonEscapingInPlace)
    {
        // Four characters: a quote, a backslash, a slash and a line feed. Each turns into a
        // two-character escape, hence the size of 8.
        string text = "\"\\/\n";
        EXPECT_EQ(SF::Json::ToEscapedString(text), "\\\"\\\\\\/\\n");
        EXPECT_EQ(text.size(), 8u);
        string control = "a\x01\b\t\f\r\x1F\xC3\xA9";
        SF::Json::ToEscapedString(control);
        EXPECT_EQ(control, "a\\u0001\\b\\t\\f\\r\\u001f\xC3\xA9");
    }

    TEST(StringFuncEncoding, NonAsciiTest)
    {
        EXPECT_FALSE(SF::Utf8::CheckNonAsciiChar(""));
        EXPECT_FALSE(SF::Utf8::CheckNonAsciiChar("plain ascii~"));
        // One byte above the ASCII range is enough, even a lead byte whose continuation is
        // missing.
        EXPECT_TRUE(SF::Utf8::CheckNonAsciiChar("caf\xC3"));
    }

    TEST(StringFuncEncoding, GroupDigitsOfNumberTexts)
    {
        struct Case { const char* in; std::size_t bufferSize; int grouping; int firstGrouping; std::size_t hint; const char* out; };
        // The rows with sizes 9 and 10 mark the limit: "1,234,567" takes 9 characters and a
        // terminator, so it fits in 10, and with 9 the text stays as it was. With grouping 2 and
        // first grouping 3, "12345678" gives 678 first and then pairs, "1,23,45,678". A first
        // grouping of -1 falls back to the normal one. The hint 4 is the index of the point in
        // "1234.5".
        const Case cases[] = {
            {"1234567.89", 32, 3, -1, 0, "1,234,567.89"},
            {"-1234", 32, 3, -1, 0, "-1,234"},
            {"12345678", 32, 2, 3, 0, "1,23,45,678"},
            {"123", 32, 3, -1, 0, "123"},
            {"1234567", 9, 3, -1, 0, "1234567"},
            {"1234567", 10, 3, -1, 0, "1,234,567"},
            {"1234.5", 32, 3, -1, 4, "1,234.5"},
            {"x", 32, 3, -1, 0, "x"},
            {"1234567890123456789012345678901234567890123456789012", 80, 3, -1, 0,
                "1234,567,890,123,456,789,012,345,678,901,234,567,890,123,456,789,012"},
        };
        for (const Case& c : cases)
        {
            char buffer[96];
            // The array is larger than the size passed in, and the filler makes a write beyond
            // that size visible.
            memset(buffer, '#', sizeof(buffer));
            strcpy(buffer, c.in);
            const int length = SF::NumberFormatting::GroupDigits(buffer, c.bufferSize, c.hint, ',', '.', c.grouping, c.firstGrouping);
            EXPECT_STREQ(buffer, c.out) << c.in;
            // The return value is the length of the resulting text, also when nothing was
            // inserted.
            EXPECT_EQ(length, static_cast<int>(strlen(c.out))) << c.in;
            // Nothing past the given buffer size is ever written.
            for (std::size_t i = c.bufferSize; i < sizeof(buffer); ++i)
            {
                ASSERT_EQ(buffer[i], '#') << c.in << " at " << i;
            }
        }
    }

    // A buffer that is reused keeps old characters after the terminator; a hint that
    // points among them must not make them part of the number.
    TEST(StringFuncEncoding, GroupDigitsIgnoresAHintPastTheText)
    {
        char buffer[32];
        memset(buffer, '#', sizeof(buffer));
        strcpy(buffer, "1234567.89");
        // Cuts the text to "12" and leaves "4567.89" behind the terminator. The hint 7 passed
        // below is the index of the old decimal point, so trusting it would take the leftovers for
        // digits.
        buffer[2] = '\0';
        // Built from a pointer range, so the copy of eight characters includes the old terminator
        // as well.
        const std::string stale(buffer + 3, buffer + 11);
        EXPECT_EQ(SF::NumberFormatting::GroupDigits(buffer, sizeof(buffer), 7, ',', '.', 3, -1), 2);
        EXPECT_STREQ(buffer, "12");
        EXPECT_EQ(std::string(buffer + 3, buffer + 11), stale);
    }

    TEST(StringFuncEncoding, GroupDigitsReportsBrokenPreconditions)
    {
        VqTest::RecordingTrace capture;
        EXPECT_EQ(SF::NumberFormatting::GroupDigits(nullptr, 8), 0);
        char buffer[16] = "12345";
        // Valid positions in a buffer of 16 run from 0 to 15, so 16 is the first one refused. The
        // result is still the text length, 5, whereas the null buffer above gives 0.
        EXPECT_EQ(SF::NumberFormatting::GroupDigits(buffer, sizeof(buffer), 16), 5);
        EXPECT_EQ(SF::NumberFormatting::GroupDigits(buffer, sizeof(buffer), 0, ',', '.', 0), 5);
        EXPECT_STREQ(buffer, "12345");
        // Compares the whole list, so each of the three calls must have raised exactly one assert,
        // in the order of the calls.
        EXPECT_EQ(capture.Asserts(), (std::vector<std::string>{"Null string buffer",
            "Decimal position 16 cannot be located beyond bufferSize 16", "Grouping size must be a positive integer"}));
    }
} // namespace
