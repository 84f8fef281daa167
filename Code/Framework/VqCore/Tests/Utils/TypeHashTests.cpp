/*
 * Checks the 32-bit and 64-bit hashes against a table of fixed results, then checks the seeded
 * overloads against each other and the handling of a null buffer. The fixture fills one byte
 * pattern, and the table rows hash prefixes of it of growing length. The table thus serves two
 * tests: one compares with its stored results, the other borrows only its lengths.
 */
#include <VqCore/Utils/TypeHash.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    // Reference values of CityHash 1.1 over the bytes (i * 7 + 3) mod 256, one row
    // per length class boundary.
    struct HashCase
    {
        // Number of bytes hashed from the start of the fixture's buffer, so a new row must not
        // exceed its 200 bytes.
        VQ::u64 m_length;
        VQ::HashValue32 m_hash32;
        VQ::HashValue64 m_hash64;
        VQ::HashValue64 m_hash64Seeds; // seeds 0x1234 and 0xabcdef
    };

    // Neighbouring lengths such as 12 and 13, 16 and 17 or 64 and 65 sit on both sides of a
    // boundary, so an off-by-one in choosing the branch shows up as a wrong hash.
    constexpr HashCase Cases[] = {
        { 0, 0xdc56d17au, 0x9ae16a3b2f90404full, 0x795aa1f6e8053dd0ull },
        { 1, 0x5a5b4c6fu, 0xbec09cc447469d8bull, 0xb50bb20fbe1fa7bdull },
        { 3, 0x185b35d4u, 0x40b4412e33eefd64ull, 0xcc5426d686ab0323ull },
        { 4, 0x4a008ab0u, 0xf3c7ee05197a7b92ull, 0xca18cf9a0ebd7f97ull },
        { 8, 0xc464f31du, 0x0c97ecbc1e9d2626ull, 0xd4529907fe55fce5ull },
        { 12, 0xe901fb3eu, 0x07e11fa045e761bcull, 0xc2335e0d14eee7eaull },
        { 13, 0x7de877a4u, 0xd21c49e0843534d8ull, 0xa839287e2175b4acull },
        { 16, 0x261197deu, 0x7eda0ed8c837a168ull, 0x425b7da372f90338ull },
        { 17, 0xe8dd706au, 0xc9518fe63ebf6127ull, 0x4ced358b723a2c83ull },
        { 24, 0xf111f6acu, 0x310064a8de2c42d2ull, 0x104608afb67e6757ull },
        { 25, 0x265a48c2u, 0xa00ae1d499d0de96ull, 0x94e87403b629627aull },
        { 32, 0x33d52065u, 0xa53f806f23a314e8ull, 0xc0ad3c91ad5e6da6ull },
        { 33, 0xc94d8036u, 0x0d861240f8a6c64bull, 0x772095499d187fd7ull },
        { 64, 0xc20ef935u, 0x1ccefea99389ae75ull, 0x3406723c5ed430feull },
        { 65, 0xcd3e2cddu, 0xacf6a69f1f078342ull, 0xcf94c4d9eb6d3a4bull },
        { 128, 0x2731e8d3u, 0x899e1a09acbba491ull, 0x6379ae16fb73aa7cull },
        { 129, 0x59205fb1u, 0x511fb0cf56a6e561ull, 0xfe46c130f8c51af9ull },
        { 200, 0x32ca0af7u, 0x6099c264b552b496ull, 0x32d555ef2cf28250ull },
    };

    struct TypeHashTest : testing::Test
    {
        VQ::u8 m_data[200];
        void SetUp() override
        {
            for (int i = 0; i < 200; ++i)
            {
                // The cast keeps the low eight bits: index 36 gives 255 and index 37 gives 262,
                // stored as 6. No value repeats within the 200 bytes, so reading a wrong offset
                // changes the input.
                m_data[i] = static_cast<VQ::u8>(i * 7 + 3);
            }
        }
    };

    TEST_F(TypeHashTest, MatchesReferenceValuesAcrossLengthClasses)
    {
        for (const HashCase& c : Cases)
        {
            EXPECT_EQ(VQ::TypeHash32(m_data, c.m_length), c.m_hash32) << c.m_length;
            EXPECT_EQ(VQ::TypeHash64(m_data, c.m_length), c.m_hash64) << c.m_length;
            EXPECT_EQ(VQ::TypeHash64(m_data, c.m_length, 0x1234, 0xabcdef), c.m_hash64Seeds) << c.m_length;
        }
    }

    TEST_F(TypeHashTest, SingleSeedEqualsTwoSeedsWithK2First)
    {
        // The same value is the unseeded 64-bit hash of zero bytes, as the first table row shows.
        constexpr VQ::HashValue64 k2 = 0x9ae16a3b2f90404full;
        for (const HashCase& c : Cases)
        {
            EXPECT_EQ(VQ::TypeHash64(m_data, c.m_length, 42), VQ::TypeHash64(m_data, c.m_length, k2, 42)) << c.m_length;
        }
        // The equality above would also hold if both overloads ignored their seeds; this rules
        // that out.
        EXPECT_NE(VQ::TypeHash64(m_data, 20, 1), VQ::TypeHash64(m_data, 20, 2));
    }

    TEST(TypeHash, NullBufferIsReportedAndHashesAsEmpty)
    {
        // Gives a valid address for a zero-length hash; its value does not matter, since no byte
        // is read.
        const VQ::u8 any = 0;
        testing::internal::CaptureStderr();
        const VQ::HashValue32 h32 = VQ::TypeHash32(nullptr, 0);
        const VQ::HashValue64 h64 = VQ::TypeHash64(nullptr, 0);
        // The length of 50 must be disregarded for a null buffer: the result has to equal the one
        // for zero bytes.
        const VQ::HashValue64 h64Long = VQ::TypeHash64(nullptr, 50);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(h32, VQ::TypeHash32(&any, 0));
        EXPECT_EQ(h64, 0x9ae16a3b2f90404full);
        EXPECT_EQ(h64Long, 0x9ae16a3b2f90404full);
        // The only 32-bit call made during the capture had length 0, so a null buffer is reported
        // even when there is nothing to read.
        EXPECT_NE(err.find("TypeHash32() - buffer cannot be null"), std::string::npos) << err;
        EXPECT_NE(err.find("TypeHash64() - buffer cannot be null"), std::string::npos) << err;
    }
} // namespace
