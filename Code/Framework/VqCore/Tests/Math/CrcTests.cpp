/*
 * Checks Crc32 against known values, then its edge cases, incremental use and case folding, and
 * finally against zlib as an independent reference. Folding maps ASCII capitals to lower case
 * before hashing, so a folded hash of mixed-case text equals the plain hash of its lower-case
 * form. Set replaces the stored value while Add continues from it, which the tests separate by
 * starting from known states.
 */
#include <VqCore/Math/Crc.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using VQ::Crc32;
    using VQ::u32;

    TEST(Crc32, KnownValues)
    {
        struct Case
        {
            const char* text;
            bool fold;
            u32 expected;
        };
        // 0xCBF43926 is the standard CRC-32 check value for "123456789". "ABC" folded matches
        // "abc" unfolded, which shows that folding goes to lower case.
        const Case cases[] = {
            { "123456789", false, 0xCBF43926u },
            { "Value", true, 0x1D775834u },
            { "value", true, 0x1D775834u },
            { "Value", false, 0xDCB67730u },
            { "ABC", true, 0x352441C2u },
            { "abc", false, 0x352441C2u },
            { "ABC", false, 0xA3830348u },
            { "", false, 0u },
        };
        for (const Case& c : cases)
        {
            const std::string text(c.text);
            EXPECT_EQ(u32(Crc32(text.data(), text.size(), c.fold)), c.expected) << c.text << " fold " << c.fold;
            // Starting from a nonzero value proves that Set discards the old state; Add would have
            // carried it on.
            Crc32 set(0xDEADBEEFu);
            EXPECT_EQ(set.Set(text.data(), text.size(), c.fold), c.expected) << c.text;
            EXPECT_EQ(u32(set), c.expected);
        }
    }

    TEST(Crc32, NullAndDefaultAreZeroAndTextConstructorFolds)
    {
        EXPECT_EQ(u32(Crc32()), 0u);
        // A null pointer gives 0 whatever the length, so the 17 must not cause a read.
        EXPECT_EQ(u32(Crc32(nullptr, 17, true)), 0u);
        EXPECT_EQ(Crc32(std::string_view("")), Crc32());
        // The string_view constructor folds without being asked: this is the hash of "abc".
        EXPECT_EQ(u32(Crc32(std::string_view("ABC"))), 0x352441C2u);
        EXPECT_EQ(Crc32(std::string_view("NameDictionaryInstance")), Crc32(std::string_view("namedictionaryinstance")));
    }

    TEST(Crc32, FoldingTouchesOnlyAsciiLetters)
    {
        // 0xC4 and 0xE4 differ by the same bit as 'A' and 'a' but must never be folded.
        const unsigned char upper[] = { 0xC4, '[', '@' };
        // '[' and '@' sit directly beside 'Z' and 'A', and their partners here differ by the same
        // 0x20 bit, so a range check off by one would make a pair collide.
        const unsigned char lower[] = { 0xE4, '{', '`' };
        for (std::size_t i = 0; i < sizeof(upper); ++i)
        {
            EXPECT_EQ(Crc32(&upper[i], 1, true), Crc32(&upper[i], 1, false)) << i;
            EXPECT_NE(Crc32(&upper[i], 1, true), Crc32(&lower[i], 1, true)) << i;
        }
    }

    TEST(Crc32, AddEqualsHashOfConcatenationForEverySplit)
    {
        const std::string text = "The Quick Brown Fox jumps over the lazy dog 0123456789, again and again.";
        for (bool fold : { false, true })
        {
            const Crc32 whole(text.data(), text.size(), fold);
            // Both end points are included, so an empty first part and an empty second part are
            // covered. Both parts must use the same fold flag to match the whole.
            for (std::size_t split = 0; split <= text.size(); ++split)
            {
                Crc32 crc(text.data(), split, fold);
                crc.Add(text.data() + split, text.size() - split, fold);
                EXPECT_EQ(crc, whole) << "split " << split << " fold " << fold;
            }
        }
    }

    TEST(Crc32, AddEdgeCases)
    {
        Crc32 crc(std::string_view("abc"));
        const u32 before = crc;
        EXPECT_EQ(crc.Add("xyz", 0), before);

        Crc32 empty;
        // Adding to a default object must equal hashing directly, so 0 works as the starting
        // value.
        EXPECT_EQ(empty.Add("Hello", 5), u32(Crc32("Hello", 5)));

        // A null pointer advances over that many zero bytes.
        const char zeros[7] = {};
        Crc32 expected("abc", 3);
        expected.Add(zeros, sizeof(zeros));
        Crc32 advanced("abc", 3);
        advanced.Add(nullptr, sizeof(zeros));
        // Adding real zeros gives the advanced value XORed with the CRC of those zeros. XORing
        // that CRC in again cancels it and leaves the pure advance.
        EXPECT_EQ(advanced, expected ^ Crc32(zeros, sizeof(zeros)));
        EXPECT_NE(u32(advanced), u32(Crc32("abc", 3)));
    }
} // namespace

#include <zlib.h>

namespace
{
    TEST(Crc32, AgreesWithZlibForEveryLengthAndAlignment)
    {
        // Both forms against zlib: the plain one hands zlib an inverted register, the
        // case-folding one walks its own table and must match zlib over folded bytes.
        std::vector<unsigned char> bytes(4096 + 64);
        // A fixed seed gives the same bytes on each run. Unsigned overflow wraps, and the top byte
        // is used because the low bits of such a generator repeat after short periods.
        VQ::u32 state = 12345;
        for (unsigned char& b : bytes)
        {
            state = state * 1103515245u + 12345u;
            b = static_cast<unsigned char>(state >> 24);
        }
        // Eight consecutive start offsets cover each position within an 8-byte word; the 64 spare
        // bytes keep the longest read inside the buffer.
        for (std::size_t offset = 0; offset < 8; ++offset)
        {
            // Lengths fall on and beside 8, 16 and 64, where code that works in blocks switches to
            // handling leftovers.
            for (std::size_t length : { 0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 1000, 4096 })
            {
                const unsigned char* start = bytes.data() + offset;
                const auto expected = static_cast<VQ::u32>(crc32(0L, start, static_cast<uInt>(length)));
                EXPECT_EQ(static_cast<VQ::u32>(VQ::Crc32(start, length, false)), expected) << offset << " " << length;
                // zlib has no folding, so it gets a folded copy. At length 0 this vector's data
                // may be null, for which zlib returns 0.
                std::vector<unsigned char> folded(start, start + length);
                for (unsigned char& b : folded)
                {
                    // Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61); the range test leaves
                    // other bytes alone.
                    b = (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b | 0x20) : b;
                }
                const auto expectedFolded = static_cast<VQ::u32>(crc32(0L, folded.data(), static_cast<uInt>(length)));
                EXPECT_EQ(static_cast<VQ::u32>(VQ::Crc32(start, length, true)), expectedFolded) << offset << " " << length;
            }
        }
    }
} // namespace
