#include "Common/RecordingTrace.h"

#include <VqCore/Math/MatrixMxN.h>
#include <VqCore/Math/VectorN.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

    TEST(VectorN, ACountTooLargeToHoldHasNoBlocksAndProductsIndexNone)
    {
        // Counts the editor or a saved file can give: the first asks for more blocks than a
        // vector can hold; for the second count + 3 wraps, so a block count worked out that
        // way is 0 and an empty vector passes for one of that length.
        const VQ::u64 counts[] = { VQ::u64{ 1 } << 62, ~VQ::u64{ 0 } };
        for (const VQ::u64 count : counts)
        {
            const VectorN big(count, 2.0f);
            EXPECT_TRUE(big.m_values.empty()) << count;
            const VectorN one(1, 1.0f);
            const std::pair<const VectorN*, const VectorN*> products[] = { { &big, &one }, { &one, &big } };
            for (const auto& [lhs, rhs] : products)
            {
                VQ::MatrixMxN outer;
                VQ::OuterProduct(*lhs, *rhs, outer);
                EXPECT_EQ(outer.GetRowCount(), lhs->m_numElements);
                EXPECT_EQ(outer.GetColumnCount(), rhs->m_numElements);
                EXPECT_TRUE(outer.m_values.empty()) << count;
            }
        }
    }

    TEST(VectorN, ACountBeyondTheMemoryIsReportedAndHasNoBlocks)
    {
        // A vector could hold this many blocks, but no machine has the exabyte they take: the
        // growth is refused with an error instead of ending the process.
        VqTest::RecordingTrace trace;
        const VQ::u64 count = VQ::u64{ 1 } << 58;
        VectorN grown(3, 1.0f);
        grown.m_numElements = count;
        grown.ApplyElementCount();
        EXPECT_TRUE(grown.m_values.empty());
        const VectorN built(count, 2.0f);
        EXPECT_TRUE(built.m_values.empty());
        const std::string expected = "VectorN: No memory for " + std::to_string(count) + " elements; the vector holds none";
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ expected, expected }));
    }
} // namespace
