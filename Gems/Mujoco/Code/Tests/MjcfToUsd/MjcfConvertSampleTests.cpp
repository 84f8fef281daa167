/*
 * Runs sample models installed with MuJoCo through the importer and checks that the stage holds
 * the expected bodies and joints. Each table row is parsed, given a new stage and converted; one
 * walk over that stage then tallies prims into a second record of the row's own type, and the two
 * are compared field by field. Where the models folder is absent, the test skips instead of
 * failing.
 */
#include "MjcfTestModel.h"
#include "MjcfImporterSteps.h"

#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdPhysics/fixedJoint.h>
#include <pxr/usd/usdPhysics/massAPI.h>
#include <pxr/usd/usdPhysics/prismaticJoint.h>
#include <pxr/usd/usdPhysics/revoluteJoint.h>
#include <pxr/usd/usdPhysics/sphericalJoint.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
    // Debian's sample models, with the bodies and joints each declares.
    struct Sample
    {
        const char* file;
        std::size_t bodies;
        std::size_t revolute;
        std::size_t prismatic;
        std::size_t spherical;
        std::size_t fixed; //!< child bodies without joints and anchored top-level bodies
        // Tallied from prims that carry a hasFreeJoint attribute, not from a joint prim type like
        // the four counts above.
        std::size_t free;
    };

    // Numbers follow the field order, so the arm26 row reads as 2 bodies, 2 revolute joints and
    // none of the other kinds.
    const Sample Samples[] = {
        { "humanoid/humanoid.xml", 16, 21, 0, 0, 3, 1 },
        { "tendon_arm/arm26.xml", 2, 2, 0, 0, 0, 0 },
        { "slider_crank/slider_crank.xml", 3, 3, 0, 0, 0, 0 },
    };

    TEST(MjcfConvertSample, BodyAndJointCounts)
    {
        const std::filesystem::path models = "/usr/share/mujoco/model";
        if (!std::filesystem::exists(models))
        {
            GTEST_SKIP() << "libmujoco-samples is not installed";
        }
        for (const Sample& sample : Samples)
        {
            SCOPED_TRACE(sample.file);
            MujocoTest::TempFolder folder;
            ImportConfig config;
            // The importer starts with a null stage, since parsing comes first; the stage must be
            // set before ConvertToUsdStage.
            mujoco::MJCFImporter importer(pxr::UsdStageWeakPtr(), config);
            importer.parse((models / sample.file).string());
            ASSERT_TRUE(importer.parsed());
            const pxr::UsdStageRefPtr stage = pxr::UsdStage::CreateNew((folder.Path() / "sample.usda").string());
            mujoco::MJCFImporterSteps(importer).setStage(stage);
            ASSERT_TRUE(importer.ConvertToUsdStage("/rootPrim"));

            Sample found{ sample.file, 0, 0, 0, 0, 0, 0 };
            for (const pxr::UsdPrim& prim : stage->Traverse())
            {
                // The checks are independent, so one prim may add to several tallies; a body is
                // whatever has the mass API applied.
                found.bodies += prim.HasAPI(pxr::UsdPhysicsMassAPI::GetSchemaName()) ? 1 : 0;
                found.revolute += prim.IsA<pxr::UsdPhysicsRevoluteJoint>() ? 1 : 0;
                found.prismatic += prim.IsA<pxr::UsdPhysicsPrismaticJoint>() ? 1 : 0;
                found.spherical += prim.IsA<pxr::UsdPhysicsSphericalJoint>() ? 1 : 0;
                found.fixed += prim.IsA<pxr::UsdPhysicsFixedJoint>() ? 1 : 0;
                found.free += prim.HasAttribute(pxr::TfToken("hasFreeJoint")) ? 1 : 0;
            }
            EXPECT_EQ(sample.bodies, found.bodies);
            // The importer's own map of body prims must agree with what the stage shows.
            EXPECT_EQ(sample.bodies, importer.conversion().bodyPrims.size());
            EXPECT_EQ(sample.revolute, found.revolute);
            EXPECT_EQ(sample.prismatic, found.prismatic);
            EXPECT_EQ(sample.spherical, found.spherical);
            EXPECT_EQ(sample.fixed, found.fixed);
            EXPECT_EQ(sample.free, found.free);
        }
    }
} // namespace
