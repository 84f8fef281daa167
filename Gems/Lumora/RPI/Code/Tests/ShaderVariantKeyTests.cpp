/*
 * Checks how 128-bit shader variant keys and ids are split into words, compared and sorted. A key
 * is compared as one large unsigned number, from its highest word down. An id pairs a key with a
 * mask, and its order looks at the masks first and then at the key bits that the mask covers.
 * Equality, the relational operators, the comparator objects and std::sort all have to agree on
 * this order.
 */
#include <Lumora/RPI.Reflect/Shader/ShaderVariantKey.h>

#include <Tests/RPI/ShaderOptionTestFixture.h>

#include <algorithm>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using RpiTest::ShaderOptionTest;

    TEST(ShaderVariantKey, WordsAreReadLeastSignificantFirst)
    {
        // Word 3 begins at bit 96, so 0x80000004 sets bits 127 and 98. The lowest word,
        // 0x11111111, sets bit 0 and leaves bit 1 clear.
        const ShaderVariantKey key = MakeShaderVariantKey(0x11111111u, 0x22222222u, 0x33333333u, 0x80000004u);
        EXPECT_EQ(GetShaderVariantKeyWord(key, 0), 0x11111111u);
        EXPECT_EQ(GetShaderVariantKeyWord(key, 3), 0x80000004u);
        EXPECT_TRUE(key.test(127));
        EXPECT_TRUE(key.test(98));
        EXPECT_TRUE(key.test(0));
        EXPECT_FALSE(key.test(1));
    }

    TEST(ShaderVariantId, EqualityAndOrderIgnoreKeyBitsOutsideTheMask)
    {
        // Under the mask 0x03 both 0x0F and 0xF3 leave 3, so the ids are equal. The key 0x02
        // leaves 2 and differs.
        const ShaderVariantId a(MakeShaderVariantKey(0x0F), MakeShaderVariantKey(0x03));
        const ShaderVariantId b(MakeShaderVariantKey(0xF3), MakeShaderVariantKey(0x03));
        EXPECT_EQ(a, b);
        EXPECT_EQ(ShaderVariantIdComparator::Compare(a, b), 0);
        EXPECT_FALSE(a < b);
        EXPECT_TRUE(a <= b && a >= b);
        EXPECT_NE(a, ShaderVariantId(MakeShaderVariantKey(0x02), MakeShaderVariantKey(0x03)));
        // A different mask makes the ids differ even though the key is the same.
        EXPECT_NE(a, ShaderVariantId(MakeShaderVariantKey(0x0F), MakeShaderVariantKey(0x07)));
    }

    TEST(ShaderVariantId, MasksDecideBeforeKeysFromTheTopWordDown)
    {
        struct Case
        {
            ShaderVariantId m_lhs;
            ShaderVariantId m_rhs;
            int m_expected;
        };
        // Inverting an empty key sets all 128 bits; used as a mask, it makes the whole key count.
        const ShaderVariantKey all = ~ShaderVariantKey();
        // In the third case 0x80000000 has to be greater than 1; as a signed word it would be
        // negative and sort first. In the fourth, word 3 decides with 0 against 1, although word 0
        // says the opposite.
        const Case cases[] = {
            // A greater word-3 mask sorts after, whatever the keys.
            { ShaderVariantId(ShaderVariantKey(), MakeShaderVariantKey(0, 0, 0, 1)), ShaderVariantId(all, MakeShaderVariantKey(~0u, ~0u, ~0u, 0)), 1 },
            // Word 3 of the mask beats word 0.
            { ShaderVariantId(ShaderVariantKey(), MakeShaderVariantKey(5, 0, 0, 1)), ShaderVariantId(ShaderVariantKey(), MakeShaderVariantKey(1, 0, 0, 2)), -1 },
            // Equal masks: the masked keys decide, unsigned.
            { ShaderVariantId(MakeShaderVariantKey(0x80000000u), all), ShaderVariantId(MakeShaderVariantKey(1), all), 1 },
            { ShaderVariantId(MakeShaderVariantKey(1, 0, 0, 0), all), ShaderVariantId(MakeShaderVariantKey(0, 0, 0, 1), all), -1 },
            { ShaderVariantId(), ShaderVariantId(), 0 },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(ShaderVariantIdComparator::Compare(c.m_lhs, c.m_rhs), c.m_expected);
            // Swapping the sides must flip the sign exactly, so Compare has to return -1, 0 or 1
            // and not just any negative or positive number.
            EXPECT_EQ(ShaderVariantIdComparator::Compare(c.m_rhs, c.m_lhs), -c.m_expected);
            EXPECT_EQ(c.m_lhs < c.m_rhs, c.m_expected < 0);
            EXPECT_EQ(c.m_lhs > c.m_rhs, c.m_expected > 0);
            EXPECT_EQ(ShaderVariantIdComparator()(c.m_lhs, c.m_rhs), c.m_expected < 0);
        }
    }

    TEST(ShaderVariantId, EmptyMeansNoMaskBitAndResetClearsBoth)
    {
        // The key has bits set, but without a mask none of them count, so the id is empty.
        ShaderVariantId id(MakeShaderVariantKey(7), ShaderVariantKey());
        EXPECT_TRUE(id.IsEmpty());
        // Bit 100 lies in the highest word, so IsEmpty has to look at more than the low part of
        // the mask.
        id.m_mask.set(100);
        EXPECT_FALSE(id.IsEmpty());
        id.Reset();
        EXPECT_TRUE(id.IsEmpty());
        EXPECT_TRUE(id.m_key.none());
    }

    TEST_F(ShaderOptionTest, KeyComparatorComparesLargeAndSmallKeys)
    {
        struct Case
        {
            ShaderVariantKey m_lhs;
            ShaderVariantKey m_rhs;
            int m_expected;
        };
        // These keys use just the two low words, so both comparisons apply and must agree. In the
        // second case word 1 decides with 1 against 0, however large word 0 is on the other side.
        const Case small[] = {
            { MakeShaderVariantKey(1), MakeShaderVariantKey(2), -1 },
            { MakeShaderVariantKey(0, 1), MakeShaderVariantKey(~0u), 1 },
            { MakeShaderVariantKey(9, 9), MakeShaderVariantKey(9, 9), 0 },
        };
        for (const Case& c : small)
        {
            EXPECT_EQ(ShaderVariantKeyComparator::CompareSmallKey(c.m_lhs, c.m_rhs), c.m_expected);
            EXPECT_EQ(ShaderVariantKeyComparator::CompareLargeKey(c.m_lhs, c.m_rhs), c.m_expected);
            EXPECT_EQ(ShaderVariantKeyComparator()(c.m_lhs, c.m_rhs), c.m_expected < 0);
        }
        // Three full low words still lose to a single bit in word 3.
        EXPECT_EQ(ShaderVariantKeyComparator::Compare(MakeShaderVariantKey(~0u, ~0u, ~0u), MakeShaderVariantKey(0, 0, 0, 1)), -1);
        EXPECT_TRUE(m_trace.Asserts().empty());
        // A bit in word 2 breaks the precondition of the small comparison. The result is ignored,
        // as the report is what counts. The check above made sure that no earlier call had
        // asserted.
        ShaderVariantKeyComparator::CompareSmallKey(MakeShaderVariantKey(0, 0, 1), MakeShaderVariantKey(0));
        EXPECT_TRUE(m_trace.HasAssert("high-order words should be zero"));
    }

    TEST(ShaderVariantId, SortedIdsFollowTheComparator)
    {
        std::vector<ShaderVariantId> ids = {
            ShaderVariantId(MakeShaderVariantKey(1), MakeShaderVariantKey(1)),
            ShaderVariantId(),
            ShaderVariantId(MakeShaderVariantKey(0), MakeShaderVariantKey(3)),
            ShaderVariantId(MakeShaderVariantKey(0), MakeShaderVariantKey(1)),
        };
        // The masks order the ids as 0, 1, 1, 3, and the two with mask 1 are then ordered by key,
        // 0 before 1. The id with mask 3 comes last although its key is 0.
        std::sort(ids.begin(), ids.end(), ShaderVariantIdComparator());
        EXPECT_TRUE(ids[0].IsEmpty());
        EXPECT_EQ(ids[1], ShaderVariantId(MakeShaderVariantKey(0), MakeShaderVariantKey(1)));
        EXPECT_EQ(ids[2], ShaderVariantId(MakeShaderVariantKey(1), MakeShaderVariantKey(1)));
        EXPECT_EQ(ids[3], ShaderVariantId(MakeShaderVariantKey(0), MakeShaderVariantKey(3)));
    }
} // namespace
