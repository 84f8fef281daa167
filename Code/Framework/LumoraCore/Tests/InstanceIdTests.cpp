/*
 * Checks how an instance id, made of a guid and a short list of sub ids, compares, prints, hashes
 * and gets built by its factories. The tests share one constant guid and no changing state, so
 * none relies on another having run. Expected ids are mostly spelled out through CreateUuid, which
 * makes the equality test the base for the rest.
 */
#include <LumoraCore/Instance/InstanceId.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unordered_set>

namespace
{
    using VQ::Data::InstanceId;

    const VQ::Uuid Guid = VQ::Uuid::CreateString("{01234567-89AB-CDEF-0123-456789ABCDEF}");

    TEST(InstanceId, EqualityNeedsGuidCountAndEverySubId)
    {
        struct Case
        {
            InstanceId m_other;
            bool m_equal;
        };
        const InstanceId id = InstanceId::CreateUuid(Guid, { 1, 2 });
        // Each unequal row breaks one thing: a missing sub id, an extra one, their order, or the
        // guid. The row with a trailing 0 shows that zero counts as a real sub id, not as an empty
        // place.
        const Case cases[] = {
            { InstanceId::CreateUuid(Guid, { 1, 2 }), true },
            { InstanceId::CreateUuid(Guid, { 1 }), false },
            { InstanceId::CreateUuid(Guid, { 1, 2, 0 }), false },
            { InstanceId::CreateUuid(Guid, { 2, 1 }), false },
            { InstanceId::CreateUuid(VQ::Uuid::CreateName("other"), { 1, 2 }), false },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(id == c.m_other, c.m_equal) << c.m_other.ToString();
            EXPECT_EQ(id != c.m_other, !c.m_equal);
        }
    }

    TEST(InstanceId, TextFormAndHashFollowTheSubIds)
    {
        const InstanceId id = InstanceId::CreateUuid(Guid, { 0x1F, 0, 0xFFFFFFFFu });
        // Sub ids print as lower-case hex without padding, so 0x1F gives "1f" and 0 gives "0".
        EXPECT_EQ(id.ToString(), Guid.ToString<std::string>() + ":1f:0:ffffffff");
        EXPECT_EQ(InstanceId::CreateUuid(Guid).ToString(), Guid.ToString<std::string>());

        uint64_t expected = 0;
        // With no sub ids, the guid's first eight bytes are the whole hash.
        std::memcpy(&expected, Guid.m_data, sizeof expected);
        EXPECT_EQ(InstanceId::CreateUuid(Guid).GetHash(), expected);
        for (uint64_t subId : { 0x1Full, 0ull, 0xFFFFFFFFull })
        {
            // The right side reads the hash so far, so sub ids must be folded in list order;
            // unsigned overflow simply wraps.
            expected ^= (expected << 6) + 0x9E3779B9ull + (expected >> 2) + subId;
        }
        EXPECT_EQ(id.GetHash(), expected);
        // Two of the three entries are equal, so the set keeps two.
        const std::unordered_set<InstanceId> set = { id, InstanceId::CreateUuid(Guid, { 0x1F, 0, 0xFFFFFFFFu }), InstanceId::CreateUuid(Guid) };
        EXPECT_EQ(set.size(), 2u);
    }

    TEST(InstanceId, FactoriesFillGuidAndSubIds)
    {
        const VQ::Data::AssetId assetId(Guid, 7);
        // The asset's sub id 7 comes first, then the marker in the creation number's place, then
        // the caller's 3.
        const InstanceId fromId = InstanceId::CreateFromAssetId(assetId, { 3 });
        EXPECT_EQ(fromId, InstanceId::CreateUuid(Guid, { 7, InstanceId::NoDataSubId, 3 }));
        // An asset reference without loaded data has no creation number either.
        const VQ::Data::Asset<VQ::Data::AssetData> unloaded(assetId, nullptr, VQ::Data::AssetLoadBehavior::Default);
        EXPECT_EQ(InstanceId::CreateFromAsset(unloaded, { 3 }), fromId);

        EXPECT_EQ(InstanceId::CreateName("Shader", { 1 }), InstanceId::CreateName("Shader", { 1 }));
        EXPECT_EQ(InstanceId::CreateName("Shader").GetGuid(), VQ::Uuid::CreateName("Shader"));
        EXPECT_FALSE(InstanceId::CreateName("").IsValid());
        EXPECT_FALSE(InstanceId::CreateName(nullptr).IsValid());
        EXPECT_FALSE(InstanceId().IsValid());

        const InstanceId random = InstanceId::CreateRandom();
        EXPECT_TRUE(random.IsValid());
        EXPECT_TRUE(random.GetSubIds().empty());
        EXPECT_NE(random, InstanceId::CreateRandom());
    }

    TEST(InstanceId, AFifthSubIdAssertsAndIsDropped)
    {
        VqTest::RecordingTrace trace;
        // 1, the marker, 2 and 3 fill the four places, so 4 is dropped.
        const InstanceId id = InstanceId::CreateFromAssetId(VQ::Data::AssetId(Guid, 1), { 2, 3, 4 });
        EXPECT_TRUE(trace.HasAssert("emplace_back cannot be invoked on full storage"));
        EXPECT_EQ(id, InstanceId::CreateUuid(Guid, { 1, InstanceId::NoDataSubId, 2, 3 }));
    }
} // namespace
