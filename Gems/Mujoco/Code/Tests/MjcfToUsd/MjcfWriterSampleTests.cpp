/*
 * Imports three of MuJoCo's sample models into an in-memory stage and runs single writer steps on
 * them, not a whole import. The first test counts the prims each step leaves below its scope, and
 * the second reads back the attributes of one tendon and one actuator. Both skip when their probe
 * file is absent.
 */
#include "MjcfTestModel.h"
#include "MjcfImporterSteps.h"

#include <pxr/base/vt/types.h>
#include <pxr/usd/usd/stage.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
    const std::filesystem::path SampleModels = "/usr/share/mujoco/model";

    //! Children of the prim, none when it does not exist.
    std::size_t ChildCount(const pxr::UsdStageRefPtr& stage, const std::string& path)
    {
        const pxr::UsdPrim prim = stage->GetPrimAtPath(pxr::SdfPath(path));
        // A missing scope and an empty one both count as 0, so the humanoid's 0 tendons hold
        // whether or not /tendons was written.
        return prim.IsValid() ? prim.GetChildrenNames().size() : 0;
    }

    // Each sample's actuators, tendons, equalities and cameras as the model file declares them.
    TEST(MjcfWriterSampleModels, DrivingAndCameraPrims)
    {
        // One file stands for the whole set; the other two sample paths are not probed.
        if (!std::filesystem::exists(SampleModels / "humanoid/humanoid.xml"))
        {
            GTEST_SKIP() << "libmujoco-samples is not installed";
        }
        struct Sample
        {
            const char* file;
            std::size_t actuators;
            std::size_t tendons;
            std::size_t equalities;
            std::size_t cameras; //!< of the first top-level body
        };
        const Sample samples[] = {
            { "humanoid/humanoid.xml", 21, 0, 0, 2 },
            { "tendon_arm/arm26.xml", 6, 6, 0, 0 },
            { "adhesion/active_adhesion.xml", 5, 1, 2, 0 },
        };
        for (const Sample& sample : samples)
        {
            // Names the sample in failures. A failed ASSERT_TRUE below leaves the whole test, so
            // later samples are then not run.
            SCOPED_TRACE(sample.file);
            ImportConfig config;
            config.mjcf_path = (SampleModels / sample.file).string();
            const pxr::UsdStageRefPtr stage = pxr::UsdStage::CreateInMemory();
            mujoco::MJCFImporter importer(stage, config);
            importer.parse(config.mjcf_path);
            ASSERT_TRUE(importer.parsed());

            mujoco::MJCFImporterSteps(importer).addActuators(stage);
            mujoco::MJCFImporterSteps(importer).addTendons(stage);
            mujoco::MJCFImporterSteps(importer).addEqualities(stage);
            // The camera step takes the prim it writes below as an argument, so the test defines
            // one itself.
            const pxr::UsdPrim body = stage->DefinePrim(pxr::SdfPath("/rootPrim/body"));
            mujoco::MJCFImporterSteps(importer).addBodyCameras(stage, *importer.model().bodies.at(0), body);

            EXPECT_EQ(sample.actuators, ChildCount(stage, "/actuators"));
            EXPECT_EQ(sample.tendons, ChildCount(stage, "/tendons"));
            EXPECT_EQ(sample.equalities, ChildCount(stage, "/equalities"));
            EXPECT_EQ(sample.cameras, ChildCount(stage, "/rootPrim/body/cameras"));
        }
    }

    TEST(MjcfWriterSampleModels, TendonArmMusclePaths)
    {
        if (!std::filesystem::exists(SampleModels / "tendon_arm/arm26.xml"))
        {
            GTEST_SKIP() << "libmujoco-samples is not installed";
        }
        ImportConfig config;
        const pxr::UsdStageRefPtr stage = pxr::UsdStage::CreateInMemory();
        mujoco::MJCFImporter importer(stage, config);
        importer.parse((SampleModels / "tendon_arm/arm26.xml").string());
        mujoco::MJCFImporterSteps(importer).addTendons(stage);
        mujoco::MJCFImporterSteps(importer).addActuators(stage);
        pxr::VtStringArray names;
        stage->GetPrimAtPath(pxr::SdfPath("/tendons/spatial_1")).GetAttribute(pxr::TfToken("names")).Get(&names);
        // names and attrs run in parallel: entry 1 pairs "shoulder" with "x0", while s0 and s2
        // have an empty entry.
        EXPECT_EQ((pxr::VtStringArray{ "s0", "shoulder", "s2" }), names);
        pxr::VtStringArray attrs;
        stage->GetPrimAtPath(pxr::SdfPath("/tendons/spatial_1")).GetAttribute(pxr::TfToken("attrs")).Get(&attrs);
        EXPECT_EQ((pxr::VtStringArray{ "", "x0", "" }), attrs);
        // If Get writes nothing, -1 stays and the comparison with 7 fails.
        int type = -1;
        stage->GetPrimAtPath(pxr::SdfPath("/actuators/actuator_5")).GetAttribute(pxr::TfToken("actuatorType")).Get(&type);
        EXPECT_EQ(7, type);
    }
} // namespace
