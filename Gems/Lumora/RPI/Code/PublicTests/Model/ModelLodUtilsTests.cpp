/*
 * Checks how a LOD is chosen from the part of the screen that a bounding sphere covers. The lowest
 * tests call the coverage formula directly, the next pass it through the bands that map coverage
 * to a LOD index, and the last start from a real view and model. Expected values follow from
 * radius times projection scale over distance, with the distance held to at least 1 and the result
 * capped at 1.
 */
#include <Tests/RPI/ModelRuntimeFixture.h>

#include <Lumora/RPI.Public/Model/ModelLodUtils.h>
#include <Lumora/RPI.Public/View.h>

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
        // A radius of 3 at distance 10 covers 0.3 and takes LOD 0. Exactly 0.25 already belongs to
        // LOD 1, so the first band excludes its lower edge. A coverage of 0.01 asks for LOD 2 and
        // is held to 1 when there are two LODs. From inside, the distance 0.5 is raised to 1,
        // giving 0.2 and LOD 1, where dividing by 0.5 would give 0.4 and LOD 0. A count of 0 must
        // give 0 and not wrap below zero.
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

        // The viewpoint is where the camera stands in the world, whatever way it looks: the translation of the
        // view-to-world matrix, not of the world-to-view one.
        struct Camera
        {
            const char* name;
            VQ::Matrix4x4 viewToWorld;
            uint8_t lod;
        };
        // At z = 9 the sphere is 1 away and covers 0.3; at z = -9 it is 19 away and covers about
        // 0.016. Taking the translation of the world-to-view matrix would flip the sign and swap
        // these two results. The turned camera catches a mere negation of that translation, which
        // is right only without rotation.
        const Camera cameras[] = {
            { "one unit before the sphere", VQ::Matrix4x4::CreateTranslation(VQ::Vector3(0, 0, 9)), 0 },
            { "nineteen units from it", VQ::Matrix4x4::CreateTranslation(VQ::Vector3(0, 0, -9)), 2 },
            { "turned, one unit before it",
                VQ::Matrix4x4::CreateTranslation(VQ::Vector3(0, 0, 9)) * VQ::Matrix4x4::CreateRotationX(VQ::Constants::HalfPi), 0 },
        };
        for (const Camera& camera : cameras)
        {
            EXPECT_EQ(SelectLodFromBoundingSphere(VQ::Vector3(0, 0, 10), 0.3f, 3, camera.viewToWorld.GetInverseFull(), viewToClip), camera.lod)
                << camera.name;
        }
    }

    TEST(ModelLodUtils, ScreenPercentageIsCappedAndIgnoresPositionsWithoutPerspective)
    {
        // With perspective, 0.5 * 2 / 4 = 0.25. At the sphere's center the distance 0 counts as 1,
        // so the next result is 0.5 * 2 = 1.
        EXPECT_FLOAT_EQ(ApproxScreenPercentage(VQ::Vector3(0, 0, 4), 0.5f, VQ::Vector3::CreateZero(), 2.0f, true), 0.25f);
        EXPECT_FLOAT_EQ(ApproxScreenPercentage(VQ::Vector3(1, 2, 3), 0.5f, VQ::Vector3(1, 2, 3), 2.0f, true), 1.0f);
        // Without perspective the distance drops out: 0.3 * 2 = 0.6 from both viewpoints.
        EXPECT_FLOAT_EQ(ApproxScreenPercentage(VQ::Vector3(0, 0, 100), 0.3f, VQ::Vector3::CreateZero(), 2.0f, false), 0.6f);
        EXPECT_FLOAT_EQ(ApproxScreenPercentage(VQ::Vector3(0, 0, 1), 0.3f, VQ::Vector3(5, 5, 5), 2.0f, false), 0.6f);
        // 4 * 1 = 4 is cut to 1, full coverage.
        EXPECT_FLOAT_EQ(ApproxScreenPercentage(VQ::Vector3::CreateZero(), 4.0f, VQ::Vector3::CreateZero(), 1.0f, false), 1.0f);
    }

    // A sphere of no size covers nothing, from wherever it is seen: a coverage that is no number falls into no
    // LOD's range, and the object would vanish while the camera stands on it.
    TEST(ModelLodUtils, ASphereOfNoSizeCoversNothingEvenSeenFromItsCenter)
    {
        // The first camera stands on the center, where dividing would be 0 / 0, and the second is
        // 10 units away. A NaN would fail the comparison because it equals nothing.
        for (const VQ::Vector3& camera : { VQ::Vector3(1, 2, 3), VQ::Vector3(1, 2, 13) })
        {
            EXPECT_EQ(ApproxScreenPercentage(VQ::Vector3(1, 2, 3), 0.0f, camera, 2.0f, true), 0.0f) << camera.GetZ();
        }
    }
} // namespace

namespace RpiTest
{
    using ModelLodSelectionTest = ModelRuntimeTest;
    using VQ::RPI::ModelLodUtils::LodIndex;
    using VQ::RPI::ModelLodUtils::SelectLod;

    TEST_F(ModelLodSelectionTest, TheModelsBoundingSphereAtItsPositionChoosesTheLodUnlessOverridden)
    {
        MeshDescription mesh;
        mesh.m_streams = { Stream("POSITION") };
        const Asset<ModelLodAsset> lod = Lod({ mesh });
        // The box from -1 to 1: a sphere of radius sqrt(3).
        const VQ::Data::Instance<Model> three = Model::FindOrCreate(ModelOf({ lod, Lod({ mesh }), Lod({ mesh }) }));
        const VQ::Data::Instance<Model> one = Model::FindOrCreate(ModelOf({ lod }));
        ASSERT_TRUE(three && one);

        const VQ::RPI::ViewPtr view = VQ::RPI::View::CreateView(VQ::Name("camera"), VQ::RPI::View::UsageCameraView);
        view->SetWorldToViewMatrix(VQ::Matrix4x4::CreateIdentity());
        // A projection scale of 1: the coverage is sqrt(3) over the distance.
        view->SetViewToClipMatrix(VQ::Matrix4x4::CreateScale(VQ::Vector3(2.0f, 2.0f, 1.0f)));
        struct Case
        {
            const char* m_name;
            float m_distance;
            LodIndex m_override;
            uint32_t m_lod;
        };
        // With a radius of about 1.73 the coverages are 0.35, 0.17 and 0.017. The override is
        // returned as given, so a caller can receive index 5 for a model of three LODs.
        const Case cases[] = {
            { "near", 5.0f, {}, 0 },
            { "middle", 10.0f, {}, 1 },
            { "far", 100.0f, {}, 2 },
            { "an override is not clamped", 5.0f, LodIndex(5u), 5 },
        };
        for (const Case& c : cases)
        {
            const VQ::Vector3 position(0, 0, c.m_distance);
            EXPECT_EQ(SelectLod(view.get(), position, *three, c.m_override).GetIndex(), c.m_lod) << c.m_name;
            // The overload taking a transform must agree with the one taking a position.
            EXPECT_EQ(SelectLod(view.get(), VQ::Transform::CreateTranslation(position), *three, c.m_override).GetIndex(), c.m_lod) << c.m_name;
        }
        EXPECT_EQ(SelectLod(view.get(), VQ::Vector3(0, 0, 100), *one, LodIndex(2u)).GetIndex(), 0u) << "one LOD ignores the override";

        m_trace.Clear();
        // At this distance the view would give LOD 2, so the 0 is the fallback for a missing view.
        EXPECT_EQ(SelectLod(nullptr, VQ::Vector3(0, 0, 100), *three).GetIndex(), 0u);
        EXPECT_TRUE(SawError("SelectLod needs a view."));
    }
} // namespace RpiTest
