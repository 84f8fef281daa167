/*
 * Pins down four helpers with fixed tables, exact expected text and random inputs: natural string
 * ordering, hash bucket sizing, regex character classes and memory dumps. The ordering is tested
 * twice, first against known pairs and then for the laws a sort relies on, with Sign reducing both
 * sets of results to -1, 0 or 1. The dump tests compare whole strings, so a single space of drift
 * in a column fails them.
 */
#include <VqCore/std/hash_bucket_size.h>
#include <VqCore/std/string/alphanum.h>
#include <VqCore/std/string/memorytoascii.h>
#include <VqCore/std/string/regex_traits.h>

#include <Support/RandomRounds.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
    // Only the direction of a comparison matters to these tests, so any positive result becomes 1
    // and any negative one -1; this also lets the order test negate a result and compare it
    // directly.
    int Sign(int value)
    {
        return (value > 0) - (value < 0);
    }

    TEST(NaturalOrder, NumbersCompareByValue)
    {
        struct Case
        {
            const char* m_left;
            const char* m_right;
            int m_sign;
        };
        // A run of digits counts as one number: "file2" sorts before "file10" because 2 < 10,
        // though plain character order would put '1' first. Leading zeros add nothing, so "x01"
        // and "x1" tie despite being different strings.
        const Case cases[] = {
            { "file2", "file10", -1 },
            { "file10", "file2", 1 },
            { "a", "a1", -1 },
            { "1", "a", -1 },
            { "a", "1", 1 },
            { "x01", "x1", 0 },
            { "a007b", "a7b", 0 },
            { "", "a", -1 },
            { "", "", 0 },
            { "abc", "abd", -1 },
            { "B", "a", -1 },
            { "\x80", "a", -1 }, // high bytes read as signed sort first
            { "v1.10", "v1.9", 1 },
            // Runs longer than 64 bits still compare by value.
            { "x18446744073709551616", "x1", 1 },
            { "x18446744073709551616", "x0", 1 },
            { "x1", "x18446744073709551617", -1 },
            { "x00018446744073709551616y", "x18446744073709551616y", 0 },
            { "x36893488147419103232", "x18446744073709551616", 1 },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Sign(VQStd::Internal::alphanum_impl(c.m_left, c.m_right)), c.m_sign) << c.m_left << " vs " << c.m_right;
        }
    }

    TEST(NaturalOrder, IsAStrictWeakOrderSoSortingByItIsSound)
    {
        // Sorting with a comparison that is not antisymmetric and transitive is undefined: digits against
        // punctuation on either side of them, leading zeros, and high bytes read as signed must still order.
        const char alphabet[] = { '0', '1', '9', 'a', '!', ':', '/', static_cast<char>(0x80), 'A' };
        // The callback returns false at the first broken law and true when all triples hold; the
        // seed goes into the failure message so that the case can be identified.
        VqTest::ForEachRandomCase(1, [&](std::uint32_t seed, std::size_t, std::mt19937& random)
        {
            // Yields 0 to bound - 1. The bound must be at least 1, since 0 - 1 would wrap to the
            // largest size_t.
            const auto below = [&random](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };
            // The loops below visit every triple, so 60 texts already mean up to 216,000
            // combinations; raising the count grows the work cubically.
            std::vector<std::string> texts(60);
            for (std::string& text : texts)
            {
                // Lengths run from 0 to 4, so empty texts and duplicates turn up among the
                // samples.
                for (std::size_t length = below(5); length > 0; --length)
                {
                    // The alphabet is a char array without a terminator, so sizeof is exactly its
                    // 9 characters and no NUL can cut a text short at c_str().
                    text += alphabet[below(sizeof(alphabet))];
                }
            }
            const auto order = [](const std::string& a, const std::string& b) { return Sign(VQStd::Internal::alphanum_impl(a.c_str(), b.c_str())); };
            for (const std::string& a : texts)
            {
                for (const std::string& b : texts)
                {
                    // Pairing a text with itself is deliberate: the result must equal its own
                    // negation, which only 0 does.
                    if (order(a, b) != -order(b, a))
                    {
                        ADD_FAILURE() << "seed " << seed << ": '" << a << "' and '" << b << "' are not antisymmetric";
                        return false;
                    }
                    for (const std::string& c : texts)
                    {
                        // Using <= rather than < also covers ties: if a ties with b and b with c,
                        // this triple and its reverse together force a to tie with c.
                        if (order(a, b) <= 0 && order(b, c) <= 0 && order(a, c) > 0)
                        {
                            ADD_FAILURE() << "seed " << seed << ": '" << a << "' <= '" << b << "' <= '" << c << "' but not '" << a << "' <= '" << c << "'";
                            return false;
                        }
                    }
                }
            }
            return true;
        });
    }

    TEST(HashBucketSize, NextPrimeOfTheLadder)
    {
        // A request equal to a ladder value returns that value, while one above it moves up a
        // step: 7 stays 7 but 8 gives 23. The last value is a ceiling, so 9000000000 yields
        // 4294967291, which is less than was asked for.
        const std::pair<size_t, size_t> cases[] = {
            { 0, 7 }, { 7, 7 }, { 8, 23 }, { 1000, 1543 }, { 3221225473ul, 3221225473ul }, { 3221225474ul, 4294967291ul },
            { 4000000000ul, 4294967291ul }, { 9000000000ul, 4294967291ul },
        };
        for (const auto& [request, expected] : cases)
        {
            EXPECT_EQ(VQStd::hash_next_bucket_size(request), expected) << request;
        }
    }

    TEST(RegexTraits, ClassNamesAndClassification)
    {
        using Traits = VQStd::RegexTraits<char>;
        // Walks the table until the entry whose name is null. The stored length must agree with
        // the name as well as the characters, and an unknown name gives class 0.
        auto classOf = [](const char* name) -> Traits::char_class_type {
            for (const Traits::ClassName* entry = Traits::GetNames(); entry->m_name; ++entry)
            {
                if (std::strlen(name) == entry->m_length && std::strcmp(entry->m_name, name) == 0)
                {
                    return entry->m_class;
                }
            }
            return 0;
        };
        // 65535 has all sixteen low bits set, and this is the class that accepts '_' below, where
        // "alnum" rejects it.
        EXPECT_EQ(classOf("w"), 65535);
        EXPECT_EQ(classOf("digit"), classOf("d"));
        EXPECT_EQ(classOf("s"), 256);
        EXPECT_EQ(classOf("xdigit"), 1024);
        EXPECT_TRUE(Traits::isctype('_', classOf("w")));
        EXPECT_FALSE(Traits::isctype('_', classOf("alnum")));
        EXPECT_TRUE(Traits::isctype('7', classOf("d")) && !Traits::isctype('x', classOf("d")));
        EXPECT_TRUE(Traits::isctype('f', classOf("xdigit")) && !Traits::isctype('g', classOf("xdigit")));
        EXPECT_TRUE(Traits::isctype(' ', classOf("space")) && Traits::isctype('!', classOf("punct")));
        EXPECT_TRUE(Traits::isctype('q', 3)); // not a table value: a word character
        EXPECT_EQ(Traits::translate_nocase('Q'), 'q');
        EXPECT_EQ(Traits::translate('k'), 'k');
        EXPECT_EQ(Traits::length("four"), 4u);

        using Wide = VQStd::RegexTraits<wchar_t>;
        // Reads entry 0 directly, so reordering the wide table breaks this check even if lookups
        // by name still work.
        EXPECT_EQ(std::wstring(Wide::GetNames()[0].m_name), L"alnum");
        EXPECT_TRUE(Wide::isctype(L'_', 65535));
    }

    TEST(MemoryToASCII, RowsOfOffsetHexAndCharacters)
    {
        unsigned char data[20];
        // Fills the buffer with 'A' to 'T', that is 0x41 to 0x54, so each byte's position can be
        // read off the dump.
        for (int i = 0; i < 20; ++i)
        {
            data[i] = static_cast<unsigned char>('A' + i);
        }
        // A real space and the byte 0x90 both appear as a blank in the character column; only the
        // hex column tells them apart.
        data[1] = ' ';
        data[2] = 0x90;
        using namespace VQStd::MemoryToASCII;
        const VQStd::string dump = ToString(data, sizeof(data), 100, 16, Offset | Binary | ASCII);
        // Twenty bytes at 16 per row leave 4 for the second row, whose offset 16 prints as hex
        // 000010. Each of the 12 absent bytes is padded with 3 spaces, 36 in all, to keep the
        // character column aligned.
        const std::string expected = "000000 41 20 90 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 A  DEFGHIJKLMNOP\n"
                                     "000010 51 52 53 54" + std::string(12 * 3, ' ') + " QRST\n";
        EXPECT_EQ(std::string(dump), expected);

        // The limit of 4 wins over the size of 20: one row is printed where 20 bytes would need
        // two.
        EXPECT_EQ(std::string(ToString(data, 20, 4, 16, Offset)), "000000\n");
        // Null data, zero size and no column flags each produce an empty string, not a blank row.
        EXPECT_TRUE(ToString(nullptr, 20, 20, 16, Offset).empty());
        EXPECT_TRUE(ToString(data, 0, 20, 16, Offset).empty());
        EXPECT_TRUE(ToString(data, 20, 20, 16, 0).empty());
    }

    TEST(MemoryToASCII, HeaderLinesLineUpWithTheColumns)
    {
        const char data[8] = { 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h' };
        using namespace VQStd::MemoryToASCII;
        const std::string dump(ToString(data, 8, 8, 8, Header | Offset | Binary | ASCII));
        // The address differs between runs, so the expected line is built from the real pointer
        // with the library's own formatter.
        const std::string address = std::string(VQStd::string::format("Address: 0x%p Data Size:8 Max Size:8\n", static_cast<const void*>(data)));
        // Stops the test here on a mismatch, because substr below throws if the dump is shorter
        // than the address line.
        ASSERT_EQ(dump.rfind(address, 0), 0u) << dump;
        const std::string rest = dump.substr(address.size());
        // The hex column is 8 * 3 - 1 = 23 wide, matching 9 + 4 + 10 here; with the offset,
        // separator and character columns both header lines come to 39.
        const std::string first = "Offset " + std::string(9, ' ') + "Data" + std::string(10, ' ') + " " + " ASCII  ";
        const std::string second = "------ 00-01-02-03-04-05-06-07 --------";
        EXPECT_EQ(rest, first + "\n" + second + "\n" + "000000 61 62 63 64 65 66 67 68 abcdefgh\n");
        EXPECT_EQ(first.size(), second.size());

        // With only the character column chosen, the address line and the separating space before
        // the column are absent too.
        const std::string asciiOnly(ToString(data, 8, 8, 8, Header | ASCII));
        EXPECT_EQ(asciiOnly, " ASCII  \n--------\nabcdefgh\n");
    }
} // namespace
