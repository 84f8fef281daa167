/*
 * Parses the model files of an installed MuJoCo sample package and compares the records the reader
 * makes of them with what those files hold. SampleModel joins a configuration to an importer and
 * parses in its constructor, so a test ends up with either a read model or an exception. The stage
 * pointer it passes is empty, so these tests look at the reader's records and not at a stage. Each
 * test asks HaveSamples first and skips itself when the package is absent. Two tests then look
 * closely at chosen models, while the last walks the whole folder tree.
 */
#include "MjcfTestModel.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
    const std::filesystem::path SampleModels = "/usr/share/mujoco/model";

    struct SampleModel
    {
        // Must stay declared ahead of importer: members are initialized in declaration order, and
        // importer's constructor is given config.
        ImportConfig config;
        mujoco::MJCFImporter importer{ pxr::UsdStageWeakPtr(), config };

        explicit SampleModel(const std::filesystem::path& relative)
        {
            config.mjcf_path = (SampleModels / relative).string();
            // A refused file throws MJCFError out of the constructor, so no half-built SampleModel
            // is left for a test to use.
            importer.parse(config.mjcf_path);
        }
    };

    bool HaveSamples()
    {
        // One file stands for the whole package: if the humanoid is there, the other models are
        // expected to be there too.
        return std::filesystem::exists(SampleModels / "humanoid/humanoid.xml");
    }

    // The counts below are what the model files declare.
    TEST(MjcfReaderSampleModels, Humanoid)
    {
        if (!HaveSamples())
        {
            GTEST_SKIP() << "libmujoco-samples is not installed";
        }
        SampleModel model("humanoid/humanoid.xml");
        // An ASSERT, not an EXPECT: the checks below index into the records and would throw or
        // read past the end if nothing had been read.
        ASSERT_TRUE(model.importer.parsed());
        const auto& importer = model.importer;
        EXPECT_EQ(21u, importer.model().actuators.size());
        for (const auto& actuator : importer.model().actuators)
        {
            EXPECT_EQ(mujoco::ActuatorMotor, actuator->type);
            // The class default of motors reaches every one of them.
            EXPECT_EQ("-1 1", actuator->attributes.at("ctrlrange"));
        }
        EXPECT_TRUE(importer.model().tendons.empty());
        EXPECT_TRUE(importer.model().contactPairs.empty());
        // Every collision geom meets every other: the masks part none.
        const auto& indexes = importer.indexes();
        // The loops below number geoms by their place in collisionNodes, so both lists must have
        // the same length for one index to serve both.
        ASSERT_EQ(indexes.collisionGeoms.size(), indexes.collisionNodes.size());
        EXPECT_GT(indexes.collisionNodes.size(), 10u);
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(indexes.collisionNodes.size()); ++i)
        {
            for (std::int32_t j = 0; j < static_cast<std::int32_t>(indexes.collisionNodes.size()); ++j)
            {
                // Both (i, j) and (j, i) are asked, which checks that the relation is symmetric,
                // and i == j checks that a geom is not its own partner.
                EXPECT_EQ(i != j, indexes.ArePartners(i, j)) << i << " " << j;
            }
        }
        for (const char* name : { "main", "body", "big_joint", "big_stiff_joint" })
        {
            EXPECT_EQ(1u, importer.model().classes.count(name)) << name;
        }
        EXPECT_EQ(20.0f, importer.model().classes.at("big_stiff_joint").joint.stiffness);
        EXPECT_EQ(5.0f, importer.model().classes.at("big_stiff_joint").joint.damping);

        // The body tree is walked by position: the first top-level body is the torso, and its
        // first child is the head.
        const auto& torso = *importer.model().bodies.at(0);
        ASSERT_EQ(2u, torso.cameras.size());
        EXPECT_EQ(mujoco::CameraTrackCom, torso.cameras[0]->mode);
        const auto& head = *torso.children.at(0);
        ASSERT_EQ(1u, head.cameras.size());
        EXPECT_EQ("egocentric", head.cameras[0]->name);
        EXPECT_EQ(80.0f, head.cameras[0]->fovy);
    }

    TEST(MjcfReaderSampleModels, TendonArmAndActiveAdhesion)
    {
        if (!HaveSamples())
        {
            GTEST_SKIP() << "libmujoco-samples is not installed";
        }
        SampleModel arm("tendon_arm/arm26.xml");
        ASSERT_TRUE(arm.importer.parsed());
        ASSERT_EQ(6u, arm.importer.model().tendons.size());
        EXPECT_EQ(5u, arm.importer.model().tendons[4]->path.size()); // BF: three sites, two wrapping geoms
        // A path keeps its elements in file order, so index 1 is the second element, the wrapping
        // geom that carries the side site.
        EXPECT_EQ("x0", arm.importer.model().tendons[1]->path[1].sidesite);
        ASSERT_EQ(6u, arm.importer.model().actuators.size());
        EXPECT_EQ(mujoco::ActuatorMuscle, arm.importer.model().actuators[0]->type);
        EXPECT_EQ("0 1", arm.importer.model().actuators[0]->attributes.at("ctrlrange"));

        SampleModel adhesion("adhesion/active_adhesion.xml");
        ASSERT_TRUE(adhesion.importer.parsed());
        const auto& actuators = adhesion.importer.model().actuators;
        ASSERT_EQ(5u, actuators.size());
        EXPECT_EQ(mujoco::ActuatorAdhesion, actuators[2]->type);
        // The stage names the prim the body got; the reader keeps the MJCF name.
        EXPECT_EQ("4boxes", actuators[2]->attributes.at("body"));
        ASSERT_EQ(2u, adhesion.importer.model().equalities.size());
        EXPECT_EQ(mujoco::EqualityJoint, adhesion.importer.model().equalities[0]->type);
        ASSERT_EQ(1u, adhesion.importer.model().tendons.size());
        const auto& winch = *adhesion.importer.model().tendons[0];
        EXPECT_EQ(10u, winch.path.size());
        // Attributes written on the tendon are kept as their raw text, so the colour is compared
        // as the string ".5 .5 .8 1" and not as four numbers.
        EXPECT_EQ("mechanical", winch.attributes.at("class"));
        EXPECT_EQ(".5 .5 .8 1", winch.attributes.at("rgba"));
    }

    TEST(MjcfReaderSampleModels, EveryModelParses)
    {
        if (!HaveSamples())
        {
            GTEST_SKIP() << "libmujoco-samples is not installed";
        }
        // Counts the models met, so that the loop cannot pass by finding no files at all.
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(SampleModels))
        {
            if (entry.path().extension() != ".xml")
            {
                continue;
            }
            SCOPED_TRACE(entry.path().string());
            // SampleModel puts the sample folder in front again, so it must get the path below
            // that folder.
            const std::filesystem::path relative = std::filesystem::relative(entry.path(), SampleModels);
            ++count;
            // Its constraints are off, which the stage cannot hold.
            if (relative == "flag/flag.xml")
            {
                try
                {
                    SampleModel refused(relative);
                    // Reached only when the constructor returns, that is, when the model was
                    // accepted.
                    ADD_FAILURE() << "read";
                }
                catch (const mujoco::MJCFError& error)
                {
                    EXPECT_EQ(entry.path().string() + ":27: flag: constraint is disabled, which the stage cannot hold: its collision shapes always collide",
                              error.what());
                }
                continue;
            }
            // The macro turns an exception into a failure of this one file, so the loop still goes
            // on to the next.
            EXPECT_NO_THROW(EXPECT_TRUE(SampleModel(relative).importer.parsed()));
        }
        EXPECT_GT(count, 10u);
    }
} // namespace
