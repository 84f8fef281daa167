/*
 * Checks the SHA-1 hash against known digests, fed whole and in small pieces, and checks a
 * name-based id built on it.
 */
#include <VqCore/Math/Sha1.h>
#include <VqCore/Math/Uuid.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    std::array<VQ::u32, 5> Hash(const std::string& text, std::size_t piece = std::string::npos)
    {
        VQ::Sha1 sha;
        const auto* bytes = reinterpret_cast<const VQ::u8*>(text.data());
        // By default the whole text goes into one Update, and adding npos to offset 0 ends the
        // loop. An empty text gets no Update at all, just FinalWords.
        for (std::size_t offset = 0; offset < text.size(); offset += piece)
        {
            sha.Update(bytes + offset, std::min(piece, text.size() - offset));
        }
        return sha.FinalWords();
    }

    TEST(Sha1Test, MatchesTheStandardVectorsWhateverThePieces)
    {
        struct Case
        {
            std::string m_text;
            std::array<VQ::u32, 5> m_words;
        };
        // The 56-byte text leaves no room for the padding in its 64-byte block and needs a second;
        // a million bytes fill 15625 blocks exactly.
        const Case cases[] = {
            { "", { 0xda39a3ee, 0x5e6b4b0d, 0x3255bfef, 0x95601890, 0xafd80709 } },
            { "abc", { 0xa9993e36, 0x4706816a, 0xba3e2571, 0x7850c26c, 0x9cd0d89d } },
            { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", { 0x84983e44, 0x1c3bd26e, 0xbaae4aa1, 0xf95129e5, 0xe54670f1 } },
            { std::string(1000000, 'a'), { 0x34aa973c, 0xd4c4daa4, 0xf61eeb2b, 0xdbad2731, 0x6534016f } },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Hash(c.m_text), c.m_words) << c.m_text.size() << " bytes";
            // 7 does not divide 64, so pieces straddle block borders.
            EXPECT_EQ(Hash(c.m_text, 7), c.m_words) << c.m_text.size() << " bytes in pieces of 7";
        }
    }

    // 816a in the digest becomes 516A for version 5; BA already begins with the variant bits 10.
    TEST(Sha1Test, NameUuidsKeepTheirValues)
    {
        // A version-5 id of "abc": the digest's first 16 bytes with the version and variant bits set.
        EXPECT_EQ(VQ::Uuid::CreateName("abc"), VQ::Uuid::CreateString("{A9993E36-4706-516A-BA3E-25717850C26C}"));
    }
} // namespace
