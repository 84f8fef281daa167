#include <VqCore/Math/VectorN.h>

#include <gtest/gtest.h>

namespace
{
    using VQ::Vector4;
    using VQ::VectorN;

    TEST(VectorN, BlocksFollowTheElementCountAndSpareLanesAreZero)
    {
        struct Case
        {
            VQ::u64 count;
            std::size_t blocks;
            Vector4 last;
        };
        const Case cases[] = {
            { 0, 0, Vector4::CreateZero() },
            { 1, 1, Vector4(2, 0, 0, 0) },
            { 4, 1, Vector4(2, 2, 2, 2) },
            { 5, 2, Vector4(2, 0, 0, 0) },
            { 7, 2, Vector4(2, 2, 2, 0) },
        };
        for (const Case& c : cases)
        {
            const VectorN v(c.count, 2.0f);
            ASSERT_EQ(v.m_values.size(), c.blocks) << c.count;
            if (c.blocks > 0)
            {
                EXPECT_EQ(v.m_values.back(), c.last) << c.count;
                EXPECT_EQ(v.m_values.front(), c.count >= 4 ? Vector4(2.0f) : c.last) << c.count;
            }
        }
        const VectorN zeros(6);
        ASSERT_EQ(zeros.m_values.size(), 2u);
        EXPECT_EQ(zeros.m_values[0], Vector4::CreateZero());
        EXPECT_EQ(zeros.m_values[1], Vector4::CreateZero());
    }

    TEST(VectorN, ChangingTheCountKeepsElementsAndZeroesTheRest)
    {
        VectorN v(5, 2.0f);
        v.m_numElements = 8;
        v.ApplyElementCount();
        ASSERT_EQ(v.m_values.size(), 2u);
        EXPECT_EQ(v.m_values[0], Vector4(2.0f));
        EXPECT_EQ(v.m_values[1], Vector4(2.0f, 0.0f, 0.0f, 0.0f));

        // Shrinking clears the lanes that fall outside, so growing again shows zeros there.
        VectorN w(8, 3.0f);
        w.m_numElements = 6;
        w.ApplyElementCount();
        EXPECT_EQ(w.m_values[1], Vector4(3.0f, 3.0f, 0.0f, 0.0f));
        w.m_numElements = 4;
        w.ApplyElementCount();
        ASSERT_EQ(w.m_values.size(), 1u);
        EXPECT_EQ(w.m_values[0], Vector4(3.0f));
        w.m_numElements = 0;
        w.ApplyElementCount();
        EXPECT_TRUE(w.m_values.empty());
    }
} // namespace
