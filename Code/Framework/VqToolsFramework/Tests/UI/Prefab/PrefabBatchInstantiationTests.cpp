/*
 * Checks the layout functions that turn a base position and a count into one position per
 * instance. The spiral grid is compared with written-out coordinates, while the random layout is
 * recomputed from a second generator with the same seed. The last test goes through the parameter
 * struct, whose flag picks between the two layouts. In the cases here the first instance sits on
 * the base itself.
 */
#include <VqToolsFramework/UI/Prefab/PrefabBatchInstantiation.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::Prefab;

    // Casts to int cut off fractions, so this text is exact only for whole-number coordinates such
    // as the grid's.
    std::string Listing(const VQStd::vector<VQ::Vector3>& positions)
    {
        std::string listing;
        for (const VQ::Vector3& position : positions)
        {
            listing += "(" + std::to_string(int(position.GetX())) + "," + std::to_string(int(position.GetY())) + "," +
                std::to_string(int(position.GetZ())) + ")";
        }
        return listing;
    }

    TEST(PrefabBatchPositions, TheSpiralGridWindsAroundTheBaseAndStopsMidRun)
    {
        struct Case
        {
            const char* m_name;
            VQ::Vector3 m_base;
            int m_count;
            int m_rowSpacing;
            int m_columnSpacing;
            std::string m_positions;
        };
        // Runs grow as 1, 1, 2, 2, 3 steps, alternating X and Y and turning back every second
        // pair. Ten instances are the base plus those nine steps; four instances stop halfway
        // through the first run of two.
        const Case cases[] = {
            { "one instance", VQ::Vector3(3.0f, 4.0f, 5.0f), 1, 2, 2, "(3,4,5)" },
            { "a square spiral", VQ::Vector3::CreateZero(), 10, 1, 1, "(0,0,0)(1,0,0)(1,1,0)(0,1,0)(-1,1,0)(-1,0,0)(-1,-1,0)(0,-1,0)(1,-1,0)(2,-1,0)" },
            { "own spacings per axis", VQ::Vector3(10.0f, 20.0f, 5.0f), 4, 2, 3, "(10,20,5)(12,20,5)(12,23,5)(10,23,5)" },
            { "no row spacing stacks the X runs", VQ::Vector3::CreateZero(), 5, 0, 1, "(0,0,0)(0,0,0)(0,1,0)(0,1,0)(0,1,0)" },
        };
        for (const Case& c : cases)
        {
            const VQStd::vector<VQ::Vector3> positions = GenerateSpiralGridPositions(c.m_base, c.m_count, c.m_rowSpacing, c.m_columnSpacing);
            EXPECT_EQ(positions.size(), size_t(c.m_count)) << c.m_name;
            EXPECT_EQ(Listing(positions), c.m_positions) << c.m_name;
        }
    }

    TEST(PrefabBatchPositions, RandomOffsetsAreDrawnFromTwoOutputsEachOnThePositiveSide)
    {
        const VQ::Vector3 base(100.0f, 200.0f, 7.0f);
        std::mt19937 generator(12345);
        std::mt19937 reference(12345);
        const VQStd::vector<VQ::Vector3> positions = GenerateRandomPositions(base, 50, 5, 0, generator);
        ASSERT_EQ(positions.size(), 50u);
        EXPECT_EQ(Listing({ positions[0] }), "(100,200,7)");
        // Starts at 1 because the first instance takes the base and draws nothing, so the
        // reference must not draw for it either.
        for (size_t i = 1; i < positions.size(); ++i)
        {
            // The standard library's canonical draw takes two 32-bit outputs for a 53-bit double, as the layout must.
            const double x = 1.0 + std::generate_canonical<double, 53>(reference) * 4.0;
            // X must be drawn before Y to keep both generators in step. A range of 5 gives 1 + u *
            // 4, a range of 0 gives 1 + u * -1.
            const double y = 1.0 + std::generate_canonical<double, 53>(reference) * -1.0;
            EXPECT_EQ(positions[i].GetX(), static_cast<float>(100.0 + x)) << i;
            EXPECT_EQ(positions[i].GetY(), static_cast<float>(200.0 + y)) << i;
            EXPECT_EQ(positions[i].GetZ(), 7.0f);
            EXPECT_GE(x, 1.0);
            EXPECT_LT(x, 5.0);
            EXPECT_GT(y, 0.0) << "a range of 0 gives offsets in (0, 1]";
            EXPECT_LE(y, 1.0);
        }
        EXPECT_EQ(generator(), reference()) << "exactly two outputs per offset";
    }

    TEST(PrefabBatchPositions, TheParametersChooseTheLayout)
    {
        BatchInstantiationParameters parameters;
        EXPECT_EQ(GenerateBatchPositions(VQ::Vector3::CreateZero(), parameters).size(), 10u) << "ten instances by default";
        parameters.m_totalCount = 3;
        parameters.m_rowSpacing = 9;
        EXPECT_EQ(Listing(GenerateBatchPositions(VQ::Vector3::CreateZero(), parameters)), "(0,0,0)(9,0,0)(9,1,0)");
        parameters.m_randomDistribution = true;
        // The default range of 1 gives 1 + u * 0, so the offset is exactly 1 whatever the
        // generator yields.
        EXPECT_EQ(Listing(GenerateBatchPositions(VQ::Vector3::CreateZero(), parameters)), "(0,0,0)(1,1,0)(1,1,0)");
    }
} // namespace
