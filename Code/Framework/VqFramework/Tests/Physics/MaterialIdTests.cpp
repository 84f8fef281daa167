#include <VqFramework/Physics/Material/MaterialId.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
    using Physics::MaterialId;

    TEST(MaterialId, EmptyInputsAndNullGuidsGiveInvalidIds)
    {
        EXPECT_FALSE(MaterialId().IsValid());
        EXPECT_FALSE(MaterialId::CreateName(nullptr).IsValid());
        EXPECT_FALSE(MaterialId::CreateName("").IsValid());
        EXPECT_FALSE(MaterialId::CreateData("abc", 0).IsValid());
        EXPECT_FALSE(MaterialId::CreateFromAssetId(VQ::Data::AssetId(VQ::Uuid(), 5)).IsValid());
        EXPECT_TRUE(MaterialId::CreateName("Ice").IsValid());
    }

    TEST(MaterialId, NamesAndBytesGiveVersion5IdsFromTheirSha1)
    {
        const MaterialId name = MaterialId::CreateName("Ice");
        EXPECT_EQ(name, MaterialId::CreateData("Ice", 3));
        EXPECT_NE(name, MaterialId::CreateName("ice"));
        EXPECT_EQ(name.GetSubId(), 0u);
        EXPECT_EQ(name.GetUuid().m_data[6] >> 4, 5);
        EXPECT_EQ(name.GetUuid().m_data[8] & 0xC0, 0x80);
        // SHA-1 of "abc" is a9993e36 4706816a ba3e2571 7850c26c 9cd0d89d.
        EXPECT_EQ(MaterialId::CreateName("abc").GetUuid(), VQ::Uuid::CreateString("{A9993E36-4706-516A-BA3E-25717850C26C}"));
    }

    TEST(MaterialId, AssetIdsKeepTheirSubId)
    {
        const VQ::Uuid guid = VQ::Uuid::CreateName("ice.physicsmaterial");
        const MaterialId id = MaterialId::CreateFromAssetId(VQ::Data::AssetId(guid, 7));
        EXPECT_TRUE(id.IsValid());
        EXPECT_EQ(id.GetUuid(), guid);
        EXPECT_EQ(id.GetSubId(), 7u);
        EXPECT_EQ(id, MaterialId(guid, 7));
    }

    TEST(MaterialId, SubIdsMakeIdsUnequalAndChangeOnlyTheLowHashBits)
    {
        const VQ::Uuid guid = VQ::Uuid::CreateName("rubber");
        const MaterialId first(guid, 1);
        const MaterialId second(guid, 2);
        EXPECT_NE(first, second);
        EXPECT_NE(first.GetHash(), second.GetHash());
        EXPECT_EQ(first.GetHash() >> 32, second.GetHash() >> 32);
        EXPECT_EQ(first.GetHash(), static_cast<std::size_t>(guid.GetHash() ^ 1u));
        EXPECT_EQ(std::hash<MaterialId>()(first), first.GetHash());
    }

    TEST(MaterialId, RandomIdsDifferAndAreValid)
    {
        const MaterialId a = MaterialId::CreateRandom();
        const MaterialId b = MaterialId::CreateRandom();
        EXPECT_TRUE(a.IsValid());
        EXPECT_TRUE(b.IsValid());
        EXPECT_NE(a, b);
    }

    TEST(MaterialId, TextIsTheBracedUuidAndTheHexSubId)
    {
        VQ::Uuid guid;
        for (int i = 0; i < 16; ++i)
        {
            guid.m_data[i] = static_cast<VQ::u8>(i);
        }
        EXPECT_EQ(std::string(MaterialId(guid, 26).ToString().c_str()), "{00010203-0405-0607-0809-0A0B0C0D0E0F}:1a");
        EXPECT_EQ(std::string(MaterialId(guid).ToString().c_str()), "{00010203-0405-0607-0809-0A0B0C0D0E0F}:0");
    }
} // namespace

namespace
{
    using Physics::MaterialId;

    // Ids made from outside bytes: a null block claiming a size names nothing, bytes above 0x7F hash as the bytes
    // they are (a name of non-ASCII text is the same material however it is passed), the longest sub id prints whole,
    // and SHA-1's padding boundaries (55, 56 and 64 bytes) give three different ids.
    TEST(MaterialId, HostileBlocksHighBytesAndTheLongestSubIdAreHandledAsTheirBytes)
    {
        EXPECT_FALSE(MaterialId::CreateData(nullptr, 5).IsValid());
        const char* const ice = "\xE5\x86\xB0"; // a non-ASCII name
        EXPECT_EQ(MaterialId::CreateName(ice), MaterialId::CreateData(ice, 3));
        EXPECT_NE(MaterialId::CreateName(ice), MaterialId::CreateName("\x65\x86\xB0"));
        const std::string block(64, 'x');
        const MaterialId at55 = MaterialId::CreateData(block.data(), 55);
        const MaterialId at56 = MaterialId::CreateData(block.data(), 56);
        const MaterialId at64 = MaterialId::CreateData(block.data(), 64);
        EXPECT_NE(at55, at56);
        EXPECT_NE(at56, at64);
        // SHA-1 of 64 'x' bytes begins bb2fa3ee 7afb9f54 c6dfb5d0 21f14b1f fe40c163.
        EXPECT_EQ(at64.GetUuid().m_data[0], 0xbb);
        EXPECT_EQ(at64.GetUuid().m_data[1], 0x2f);
        const VQ::Uuid guid = VQ::Uuid::CreateString("{00010203-0405-0607-0809-0A0B0C0D0E0F}");
        EXPECT_EQ(std::string(MaterialId(guid, 0xFFFFFFFFu).ToString().c_str()), "{00010203-0405-0607-0809-0A0B0C0D0E0F}:ffffffff");
        EXPECT_EQ(MaterialId(guid, 0xFFFFFFFFu).GetHash(), MaterialId(guid, 0).GetHash() ^ 0xFFFFFFFFu);
    }
} // namespace

namespace
{
    using Physics::MaterialId;

    // The material table keys by the hash, so its exact value is part of the contract: the first eight Uuid bytes
    // read little-endian, whatever the sub id does to the low half; and a name of many blocks hashes as one text.
    TEST(MaterialId, TheHashReadsTheFirstEightBytesLittleEndianAndLongNamesHashWhole)
    {
        const VQ::Uuid guid = VQ::Uuid::CreateString("{00010203-0405-0607-0809-0A0B0C0D0E0F}");
        EXPECT_EQ(MaterialId(guid).GetHash(), static_cast<std::size_t>(0x0706050403020100ull));
        EXPECT_EQ(MaterialId(guid, 0x80000001u).GetHash(), static_cast<std::size_t>(0x0706050483020101ull));
        // SHA-1 of a million 'a' bytes is 34aa973c d4c4daa4 f61eeb2b dbad2731 6534016f.
        const std::string million(1000000, 'a');
        const MaterialId name = MaterialId::CreateName(million.c_str());
        EXPECT_EQ(name, MaterialId::CreateData(million.data(), million.size()));
        const VQ::u8 expected[16] = { 0x34, 0xaa, 0x97, 0x3c, 0xd4, 0xc4, 0x5a, 0xa4, 0xb6, 0x1e, 0xeb, 0x2b, 0xdb, 0xad, 0x27, 0x31 };
        EXPECT_EQ(std::memcmp(name.GetUuid().m_data, expected, 16), 0) << name.ToString().c_str();
    }
} // namespace
