#include <Importer/MjcfToUsd/Mjcf.h>

#include <Common/TempFolder.h>

#include <pxr/base/vt/types.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/metrics.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace
{
    constexpr const char* Pendulum = R"(<mujoco model="pendulum">
  <worldbody>
    <body name="pole" pos="0 0 1">
      <joint name="hinge" type="hinge" axis="0 1 0"/>
      <geom type="capsule" fromto="0 0 0 0 0 -0.5" size="0.05"/>
    </body>
  </worldbody>
</mujoco>)";

    struct PipelineFixture : ::testing::Test
    {
        MujocoTest::TempFolder folder;
        ImportConfig config;

        void SetUp() override
        {
            config.output_dir = (folder.Path() / "out").string();
            config.root_prim_path = "/rootPrim";
        }
        void Use(const std::string& name, const std::string& text)
        {
            config.mjcf_path = folder.Write("models/" + name + ".xml", text);
            // Unique per test so parallel test runs never share a temporary folder.
            config.model_name = name + "_" + folder.Path().filename().string();
        }
        std::filesystem::path Output(const std::string& suffix = ".usda") const
        {
            return std::filesystem::path(config.output_dir) / (config.model_name + suffix);
        }
    };

    TEST_F(PipelineFixture, WritesTheStageIntoTheOutputFolderAndCleansUp)
    {
        Use("pendulum", Pendulum);
        std::filesystem::create_directories(config.output_dir);
        folder.Write("out/unrelated.txt", "kept");
        folder.Write("out/" + config.model_name + ".usda", "#usda 1.0\n(\n)\n");

        QString error;
        ASSERT_TRUE(mujoco::createAssetFromMJCF(config, error)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(config.output_dir) / "unrelated.txt"));
        EXPECT_FALSE(std::filesystem::exists(mujoco::importTempFolder(config)));

        pxr::UsdStageRefPtr stage = pxr::UsdStage::Open(Output().string());
        ASSERT_TRUE(stage);
        EXPECT_EQ(pxr::UsdGeomGetStageUpAxis(stage), pxr::UsdGeomTokens->z);
        EXPECT_DOUBLE_EQ(pxr::UsdGeomGetStageMetersPerUnit(stage), 1.0);
        EXPECT_TRUE(stage->GetPrimAtPath(pxr::SdfPath("/rootPrim")));
    }

    TEST_F(PipelineFixture, UnitsPerMeterSetTheStageScale)
    {
        Use("scaled", Pendulum);
        config.units_per_meter = 2.0f;
        QString error;
        ASSERT_TRUE(mujoco::createAssetFromMJCF(config, error)) << error.toStdString();
        pxr::UsdStageRefPtr stage = pxr::UsdStage::Open(Output().string());
        ASSERT_TRUE(stage);
        EXPECT_DOUBLE_EQ(pxr::UsdGeomGetStageMetersPerUnit(stage), 0.5);
    }

    TEST_F(PipelineFixture, ModelMujocoRefusesGivesItsMessageAndWritesNothing)
    {
        Use("broken", R"(<mujoco><worldbody><geom type="sphere" size="-1" bogus="1"/></worldbody></mujoco>)");
        QString error;
        EXPECT_FALSE(mujoco::createAssetFromMJCF(config, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(error.contains("bogus")) << error.toStdString();
        EXPECT_FALSE(std::filesystem::exists(config.output_dir));
        std::filesystem::remove_all(mujoco::importTempFolder(config));
    }

    TEST_F(PipelineFixture, HeightFieldOfSizeAndGridOnlyIsAFlatField)
    {
        Use("flat", R"(<mujoco><asset><hfield name="terrain" nrow="21" ncol="11" size="30 30 5 .1"/></asset>
            <worldbody><geom name="ground" type="hfield" hfield="terrain"/></worldbody></mujoco>)");
        QString error;
        ASSERT_TRUE(mujoco::createAssetFromMJCF(config, error)) << error.toStdString();
        pxr::UsdStageRefPtr stage = pxr::UsdStage::Open(Output().string());
        ASSERT_TRUE(stage);
        pxr::UsdPrim ground;
        for (const pxr::UsdPrim& prim : stage->Traverse())
        {
            if (prim.GetAttribute(pxr::TfToken("elevation")))
            {
                ground = prim;
            }
        }
        ASSERT_TRUE(ground);
        pxr::VtFloatArray elevation;
        ASSERT_TRUE(ground.GetAttribute(pxr::TfToken("elevation")).Get(&elevation));
        EXPECT_EQ(std::vector<float>(21 * 11, 0.0f), std::vector<float>(elevation.begin(), elevation.end()));
    }

    TEST_F(PipelineFixture, NoTemporaryDirectoryIsAFailureNotACrash)
    {
        Use("notemp", Pendulum);
        const char* previous = std::getenv("TMPDIR");
        const std::string kept = previous != nullptr ? previous : "";
        ::setenv("TMPDIR", (folder.Path() / "absent").c_str(), 1);
        QString error;
        const bool imported = mujoco::createAssetFromMJCF(config, error);
        previous != nullptr ? ::setenv("TMPDIR", kept.c_str(), 1) : ::unsetenv("TMPDIR");
        EXPECT_FALSE(imported);
        EXPECT_EQ("cannot find the temporary directory: No such file or directory", error.toStdString());
        EXPECT_FALSE(std::filesystem::exists(config.output_dir));
    }

    TEST_F(PipelineFixture, MujocosMessageWinsWhateverTheReadingMadeOfARefusedModel)
    {
        // MuJoCo reads the model while it is read and converted here.
        struct Case
        {
            const char* m_name;
            const char* m_text;
            const char* m_mujoco; //!< part of MuJoCo's message
        };
        const Case cases[] = {
            {"reads and converts", R"(<mujoco><worldbody><body name="b"><geom size=".1" bogus="1"/></body></worldbody></mujoco>)", "bogus"},
            {"does not load", "<mujoco><worldbody></mujoco>", "XML parse error"},
            {"reader throws", R"(<mujoco><asset><mesh name="m" vertex="0 0 0 1 0 x 0 1 0 0 0 1"/></asset>
<worldbody><geom type="mesh" mesh="m"/></worldbody></mujoco>)", "bad format in attribute 'vertex'"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            Use("refused", c.m_text);
            QString error;
            EXPECT_FALSE(mujoco::createAssetFromMJCF(config, error));
            EXPECT_TRUE(error.contains(c.m_mujoco)) << error.toStdString();
            EXPECT_FALSE(std::filesystem::exists(config.output_dir));
            const std::filesystem::path temp = mujoco::importTempFolder(config);
            EXPECT_TRUE(std::filesystem::is_directory(temp));
            EXPECT_TRUE(std::filesystem::is_empty(temp));
            std::filesystem::remove_all(temp);
        }
    }

    TEST_F(PipelineFixture, LeftoverTemporaryFolderIsRemovedFirst)
    {
        Use("leftover", Pendulum);
        const std::filesystem::path temp = mujoco::importTempFolder(config);
        std::filesystem::create_directories(temp / "stale");
        std::ofstream(temp / "stale" / "old.usda") << "stale";

        QString error;
        ASSERT_TRUE(mujoco::createAssetFromMJCF(config, error)) << error.toStdString();
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(config.output_dir) / "stale"));
    }
} // namespace
