#include <Lumora/RPI.Public/Model/ModelLodUtils.h>

#include <gtest/gtest.h>

namespace
{
    using namespace VQ::RPI::ModelLodUtils;

    TEST(ModelLodUtils, TheLodFollowsTheCoverageBandsAndStopsAtTheLastLod)
    {
        // A projection scale of 1 and the viewpoint at the origin: coverage is radius / distance.
        const VQ::Matrix4x4 worldToView = VQ::Matrix4x4::CreateIdentity();
        const VQ::Matrix4x4 viewToClip = VQ::Matrix4x4::CreateScale(VQ::Vector3(2.0f, 1.0f, 1.0f));
        struct Case
        {
            const char* name;
            VQ::Vector3 center;
            float radius;
            uint8_t lodCount;
            uint8_t lod;
        };
        const Case cases[] = {
            { "large", VQ::Vector3(0, 0, 10), 3.0f, 2, 0 },
            { "exactly the first band", VQ::Vector3(0, 0, 10), 2.5f, 3, 1 },
            { "medium", VQ::Vector3(0, 0, 10), 1.0f, 2, 1 },
            { "small on two LODs", VQ::Vector3(0, 0, 10), 0.1f, 2, 1 },
            { "small on three LODs", VQ::Vector3(0, 0, 10), 0.1f, 3, 2 },
            { "viewpoint inside divides by one", VQ::Vector3(0, 0, 0.5f), 0.2f, 3, 1 },
            { "no LODs", VQ::Vector3(0, 0, 10), 0.1f, 0, 0 },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(SelectLodFromBoundingSphere(c.center, c.radius, c.lodCount, worldToView, viewToClip), c.lod) << c.name;
        }

        // The viewpoint is the translation of the world-to-view matrix.
        const VQ::Matrix4x4 moved = VQ::Matrix4x4::CreateTranslation(VQ::Vector3(0, 0, 9));
        EXPECT_EQ(SelectLodFromBoundingSphere(VQ::Vector3(0, 0, 10), 0.3f, 3, moved, viewToClip), 0);
    }

    TEST(ModelLodUtils, ScreenPercentageIsCappedAndIgnoresPositionsWithoutPerspective)
    {
        EXPECT_FLOAT_EQ(ApproxScreenPercentage(VQ::Vector3(0, 0, 4), 0.5f, VQ::Vector3::CreateZero(), 2.0f, true), 0.25f);
        EXPECT_FLOAT_EQ(ApproxScreenPercentage(VQ::Vector3(1, 2, 3), 0.5f, VQ::Vector3(1, 2, 3), 2.0f, true), 1.0f);
        EXPECT_FLOAT_EQ(ApproxScreenPercentage(VQ::Vector3(0, 0, 100), 0.3f, VQ::Vector3::CreateZero(), 2.0f, false), 0.6f);
        EXPECT_FLOAT_EQ(ApproxScreenPercentage(VQ::Vector3(0, 0, 1), 0.3f, VQ::Vector3(5, 5, 5), 2.0f, false), 0.6f);
        EXPECT_FLOAT_EQ(ApproxScreenPercentage(VQ::Vector3::CreateZero(), 4.0f, VQ::Vector3::CreateZero(), 1.0f, false), 1.0f);
    }
} // namespace
