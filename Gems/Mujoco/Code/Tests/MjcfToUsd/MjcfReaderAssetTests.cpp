#include "MjcfTestModel.h"

#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace
{
    using MujocoTest::ParsedModel;

    constexpr const char* Triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

    std::string WithAssets(const std::string& assets, const std::string& compiler = "")
    {
        return "<mujoco>" + compiler + "<asset>" + assets + "</asset></mujoco>";
    }

    //! Parses the model and returns the text of the error it was refused with.
    std::string RefusalOf(ParsedModel& model, const std::string& mjcf, const std::string& name = "model.xml")
    {
        try
        {
            model.Parse(mjcf, name);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "";
    }

    TEST(MjcfReaderAsset, MeshNamesPathsAndScales)
    {
        ParsedModel model;
        model.folder.Write("meshes/arm.link.obj", Triangle);
        model.folder.Write("parts/base.usd", "#usda 1.0\n");
        model.Parse(WithAssets(R"(<mesh file="meshes/arm.link.obj" scale="2"/><mesh file="usd:parts/base.usd"/>
            <mesh name="arm.link" file="parts/base.usd" scale="9 9 9"/>)"));
        const auto& meshes = model.importer.model.meshes;
        ASSERT_EQ(2u, meshes.size());
        const mujoco::MeshInfo& arm = meshes.at("arm.link");
        EXPECT_EQ((mujoco::Vec3{ 2, 1, 1 }), arm.scale);
        EXPECT_EQ(3u, arm.mesh->vertices.size());
        EXPECT_EQ("arm.link", arm.mesh->name);
        const std::string baseDir = model.importer.model.baseDir;
        EXPECT_EQ(baseDir + "meshes/arm.link.obj", model.importer.model.assetFiles.at("arm.link"));
        EXPECT_EQ(baseDir + "parts/base.usd", model.importer.model.assetFiles.at("base"));
        EXPECT_FALSE(meshes.at("base").mesh->usdPath.empty());
    }

    TEST(MjcfReaderAsset, AModelNamedWithoutFolderFindsItsMeshesInTheWorkingFolder)
    {
        MujocoTest::TempFolder folder;
        folder.Write("tri.obj", Triangle);
        folder.Write("model.xml", WithAssets(R"(<mesh file="tri.obj"/>)"));
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
        ImportConfig config;
        mujoco::MJCFImporter importer(pxr::UsdStageWeakPtr(), config);
        importer.parse("model.xml");
        std::filesystem::current_path(previous);
        ASSERT_TRUE(importer.parsed);
        ASSERT_EQ(1u, importer.model.meshes.count("tri"));
        EXPECT_EQ(3u, importer.model.meshes.at("tri").mesh->vertices.size());
        EXPECT_EQ("tri.obj", importer.model.assetFiles.at("tri"));
    }

    TEST(MjcfReaderAsset, MeshDirAndClassDefaults)
    {
        ParsedModel model;
        model.folder.Write("shared/tri.obj", Triangle);
        model.importer.model.classes["big"].mesh.scale = { 3, 3, 3 };
        model.Parse(WithAssets(R"(<mesh class="big" file="tri.obj"/>)", R"(<compiler meshdir="../shared"/>)"), "model/model.xml");
        ASSERT_EQ(1u, model.importer.model.meshes.size());
        EXPECT_EQ((mujoco::Vec3{ 3, 3, 3 }), model.importer.model.meshes.at("tri").scale);
    }

    //! Models share scenes and meshes through "..": every file is read where
    //! MuJoCo reads it, relative to the model's folder and the compiler's
    //! folders, climbing out of the model's folder included.
    TEST(MjcfReaderAsset, FilesOutsideTheModelsFolderAreReadWhereMuJoCoReadsThem)
    {
        struct Case
        {
            const char* what;
            const char* assets;
            const char* compiler;
            const char* asset; // the asset's name
            const char* file;  // where it is read from, below the test's folder
        };
        const Case cases[] = {
            { "a mesh beside the model's folder", R"(<mesh file="../objects/cup.obj"/>)", "", "cup", "objects/cup.obj" },
            { "a mesh folder outside", R"(<mesh file="cup.obj"/>)", R"(<compiler meshdir="../objects"/>)", "cup", "objects/cup.obj" },
            { "out of the mesh folder and the model's", R"(<mesh file="../../objects/cup.obj"/>)", R"(<compiler meshdir="meshes"/>)", "cup",
              "objects/cup.obj" },
            { "an asset folder outside", R"(<mesh file="cup.obj"/>)", R"(<compiler assetdir="../objects"/>)", "cup", "objects/cup.obj" },
            { "a height field", R"(<hfield name="h" file="../objects/h.png"/>)", "", "h", "objects/h.png" },
            { "a texture folder outside", R"(<texture name="t" type="2d" file="t.png"/>)", R"(<compiler texturedir="../objects/"/>)", "t",
              "objects/t.png" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            ParsedModel model;
            model.folder.Write("objects/cup.obj", Triangle);
            QImage image(2, 1, QImage::Format_Grayscale8);
            image.fill(0);
            ASSERT_TRUE(image.save(QString::fromStdString((model.folder.Path() / "objects/h.png").string())));
            ASSERT_TRUE(image.save(QString::fromStdString((model.folder.Path() / "objects/t.png").string())));
            model.Parse(WithAssets(c.assets, c.compiler), "task/model.xml");
            ASSERT_TRUE(model.importer.parsed);
            const mujoco::MJCFModel& read = model.importer.model;
            const std::string expected = (model.folder.Path() / c.file).string();
            if (read.textures.count(c.asset) != 0)
            {
                EXPECT_EQ(expected, read.textures.at(c.asset).file);
                continue;
            }
            ASSERT_EQ(1u, read.assetFiles.count(c.asset));
            EXPECT_EQ(expected, std::filesystem::path(read.assetFiles.at(c.asset)).lexically_normal().string());
            if (read.meshes.count(c.asset) != 0)
            {
                EXPECT_EQ(3u, read.meshes.at(c.asset).mesh->vertices.size());
            }
            else
            {
                EXPECT_EQ(2, read.hfields.at(c.asset).ncol);
            }
        }
    }

    TEST(MjcfReaderAsset, IncludesOutsideTheModelsFolderAreRead)
    {
        // Every task of a collection includes its shared scene, which names meshes of its own.
        ParsedModel shared;
        shared.folder.Write("tasks/objects/cup.obj", Triangle);
        shared.folder.Write("tasks/scene/basic_scene.xml",
                            R"(<mujoco><asset><mesh name="cup" file="../objects/cup.obj"/></asset><worldbody><geom name="floor" type="plane" size="1 1 .1"/></worldbody></mujoco>)");
        shared.Parse(R"(<mujoco><include file="../scene/basic_scene.xml"/><worldbody><geom name="cup" type="mesh" mesh="cup"/></worldbody></mujoco>)",
                     "tasks/lift/model.xml");
        ASSERT_TRUE(shared.importer.parsed);
        EXPECT_EQ(3u, shared.importer.model.meshes.at("cup").mesh->vertices.size());
        EXPECT_EQ((shared.folder.Path() / "tasks/objects/cup.obj").string(),
                  std::filesystem::path(shared.importer.model.assetFiles.at("cup")).lexically_normal().string());
        EXPECT_EQ(2u, shared.importer.model.worldBody.geoms.size());
    }

    //! MuJoCo's builtin sphere, as its compile gives it (unit radius; the
    //! corners and triangles in MuJoCo's order, before its compile moves the
    //! mesh to its inertial frame).
    TEST(MjcfReaderAsset, ABuiltinSphereIsMadeAsMuJoCoMakesIt)
    {
        struct Case
        {
            const char* params;
            std::size_t corners;
            std::size_t triangles;
        };
        const Case cases[] = { { "0", 12, 20 }, { "1", 42, 80 }, { "1.9", 42, 80 }, { "2", 162, 320 }, { "4", 2562, 5120 } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.params);
            ParsedModel model(WithAssets(std::string(R"(<mesh name="ball" builtin="sphere" params=")") + c.params + R"(" scale="2 2 2"/>)"));
            ASSERT_TRUE(model.importer.parsed);
            const mujoco::MeshInfo& ball = model.importer.model.meshes.at("ball");
            EXPECT_EQ(c.corners, ball.mesh->vertices.size());
            EXPECT_EQ(3 * c.triangles, ball.mesh->indices.size());
            EXPECT_EQ((mujoco::Vec3{ 2, 2, 2 }), ball.scale);
            for (const auto& v : ball.mesh->vertices)
            {
                EXPECT_NEAR(1.0, std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1e-6);
            }
            // MuJoCo's first corners and, after one split, its first triangles.
            EXPECT_NEAR(-0.525731, ball.mesh->vertices[0][0], 1e-6);
            EXPECT_NEAR(0.850651, ball.mesh->vertices[0][1], 1e-6);
            EXPECT_NEAR(-0.850651, ball.mesh->vertices[11][0], 1e-6);
            EXPECT_NEAR(0.525731, ball.mesh->vertices[11][2], 1e-6);
            if (c.corners == 42)
            {
                const std::vector<std::uint32_t> first(ball.mesh->indices.begin(), ball.mesh->indices.begin() + 12);
                EXPECT_EQ((std::vector<std::uint32_t>{ 0, 12, 14, 11, 13, 12, 5, 14, 13, 12, 13, 14 }), first);
            }
            // There is no file to copy.
            EXPECT_EQ(0u, model.importer.model.assetFiles.count("ball"));
            EXPECT_EQ(0u, model.importer.leftOut().count());
        }

        ParsedModel refused;
        EXPECT_THAT(RefusalOf(refused, WithAssets(R"(<mesh name="ball" builtin="sphere" params="5"/>)")),
                    testing::HasSubstr("mesh 'ball': a builtin sphere takes 0 to 4 subdivisions"));
    }

    TEST(MjcfReaderAsset, OtherBuiltinMeshesAreLeftOutAndCounted)
    {
        // Refused once as a mesh file '' outside the model's folder.
        ParsedModel model(WithAssets(R"(<mesh name="c" builtin="cone" params="8 1"/><mesh name="w" builtin="wedge" params="5 5 60 30 0"/>
            <mesh name="n" builtin="none" file="tri.obj"/>)"));
        ASSERT_TRUE(model.importer.parsed);
        EXPECT_EQ(0u, model.importer.model.meshes.count("c"));
        EXPECT_EQ(0u, model.importer.model.meshes.count("w"));
        EXPECT_EQ(2u, model.importer.leftOut().count());
    }

    TEST(MjcfReaderAsset, APointCloudNamedOutOfTheGeneratedFolderIsStillRefused)
    {
        // The import writes its file; the name must not lead it out of the folder it writes into.
        ParsedModel model;
        const std::string error = RefusalOf(model, WithAssets(R"(<mesh name="../../escape" vertex="0 0 0 1 0 0 0 1 0 0 0 1"/>)"), "model/model.xml");
        EXPECT_THAT(error, testing::HasSubstr("point cloud mesh file"));
        EXPECT_FALSE(model.importer.parsed);
    }

    TEST(MjcfReaderAsset, AFileNamedByItsAbsolutePathIsReadAsByItsRelativePath)
    {
        // MuJoCo takes an absolute name as it stands, whatever folder the compiler names.
        ParsedModel model;
        model.folder.Write("model/parts/tri.obj", Triangle);
        model.folder.Write("model/parts/assets.xml", R"(<mujoco><material name="m" emission="1"/></mujoco>)");
        QImage image(2, 1, QImage::Format_Grayscale8);
        image.fill(0);
        ASSERT_TRUE(image.save(QString::fromStdString((model.folder.Path() / "model/parts/height.png").string())));
        const std::string parts = (model.folder.Path() / "model" / "parts").string();
        model.Parse(WithAssets(R"(<mesh name="tri" file=")" + parts + R"(/tri.obj"/><hfield name="h" file=")" + parts +
                                   R"(/height.png"/><include file=")" + parts + R"(/assets.xml"/>)",
                               R"(<compiler meshdir="meshes"/>)"),
                    "model/model.xml");
        ASSERT_TRUE(model.importer.parsed);
        ASSERT_EQ(1u, model.importer.model.meshes.count("tri"));
        EXPECT_EQ(3u, model.importer.model.meshes.at("tri").mesh->vertices.size());
        EXPECT_EQ(parts + "/tri.obj", model.importer.model.assetFiles.at("tri"));
        EXPECT_EQ(2, model.importer.model.hfields.at("h").ncol);
        EXPECT_EQ(parts + "/height.png", model.importer.model.assetFiles.at("h"));
        EXPECT_EQ(1u, model.importer.model.materials.count("m"));

        // Outside the model's folder an absolute name is read as MuJoCo reads it.
        ParsedModel outside;
        outside.folder.Write("shared/tri.obj", Triangle);
        outside.folder.Write("shared/assets.xml", R"(<mujoco><material name="m" emission="1"/></mujoco>)");
        const std::string shared = (outside.folder.Path() / "shared").string();
        outside.Parse(WithAssets(R"(<mesh name="tri" file=")" + shared + R"(/tri.obj"/><include file=")" + shared + R"(/assets.xml"/>)"),
                      "model/model.xml");
        ASSERT_TRUE(outside.importer.parsed);
        EXPECT_EQ(shared + "/tri.obj", outside.importer.model.assetFiles.at("tri"));
        EXPECT_EQ(1u, outside.importer.model.materials.count("m"));
    }

    TEST(MjcfReaderAsset, ElevationsAreNormalised)
    {
        struct Case
        {
            const char* elevation;
            std::vector<float> expected;
        };
        const Case cases[] = {
            { "0 5 10", { 0, 0.5f, 1 } },
            { " \t -1 \r\n\t  3 \n", { 0, 1 } },
            { "-4 -2", { 0, 1 } },
            { "2 2", { 0, 0 } }, // flat stays flat
        };
        for (const Case& c : cases)
        {
            ParsedModel model(WithAssets(std::string(R"(<hfield name="h" size="1 2 3 4" nrow="1" ncol="2" elevation=")") + c.elevation + "\"/>"));
            const mujoco::MJCFHField& h = model.importer.model.hfields.at("h");
            EXPECT_EQ(c.expected, h.elevation) << c.elevation;
            EXPECT_EQ((std::array<float, 4>{ 1, 2, 3, 4 }), h.size);
            EXPECT_EQ(2, h.ncol);
        }
    }

    TEST(MjcfReaderAsset, ElevationsThatAreNoNumbersEndTheImportNamingTheValue)
    {
        struct Case
        {
            const char* elevation;
            const char* reason;
        };
        const Case cases[] = {
            { "1 x", "elevation value 'x' is not a number" },
            { "   ", "elevation value '' is not a number" },
            { "1e99", "elevation value '1e99' is out of float range" },
        };
        for (const Case& c : cases)
        {
            ParsedModel model;
            const std::string error = RefusalOf(model, "<mujoco>\n<asset>\n<hfield name=\"h\" elevation=\"" + std::string(c.elevation) + "\"/></asset></mujoco>");
            EXPECT_EQ((model.folder.Path() / "model.xml").string() + ":3: hfield 'h': " + c.reason, error) << c.elevation;
        }
    }

    TEST(MjcfReaderAsset, HeightFieldWithoutFileOrElevationIsFlat)
    {
        ParsedModel model(WithAssets(R"(<hfield name="terrain" nrow="3" ncol="4" size="30 30 5 .1"/>)"));
        ASSERT_TRUE(model.importer.parsed);
        const mujoco::MJCFHField& h = model.importer.model.hfields.at("terrain");
        EXPECT_EQ(std::vector<float>(12, 0.0f), h.elevation);
        EXPECT_EQ((std::array<float, 4>{ 30, 30, 5, 0.1f }), h.size);
    }

    TEST(MjcfReaderAsset, ElevationTooShortForItsGridIsRefusedNamingTheHeightField)
    {
        struct Case
        {
            const char* attributes;
            const char* reason; // empty: accepted
        };
        const Case cases[] = {
            { R"(nrow="2" ncol="2" elevation="1 2 3")", "elevation has 3 values, too few for its 2 x 2 grid of 4" },
            { R"(nrow="201" ncol="201" elevation="0")", "elevation has 1 values, too few for its 201 x 201 grid of 40401" },
            { R"(nrow="2" ncol="2" elevation="1 2 3 4")", "" },
            { R"(nrow="1" ncol="2" elevation="1 2 3")", "" }, // values beyond the grid are not read
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.attributes);
            ParsedModel model;
            const std::string error =
                RefusalOf(model, "<mujoco><asset>\n\n<hfield name=\"terrain\" " + std::string(c.attributes) + "/></asset></mujoco>");
            if (*c.reason == '\0')
            {
                EXPECT_EQ("", error);
                EXPECT_TRUE(model.importer.parsed);
            }
            else
            {
                EXPECT_EQ((model.folder.Path() / "model.xml").string() + ":3: hfield 'terrain': " + c.reason, error);
                EXPECT_FALSE(model.importer.parsed);
            }
        }
    }

    TEST(MjcfReaderAsset, PointCloudValuesThatAreNoNumbersAreNamed)
    {
        ParsedModel model;
        const std::string error = RefusalOf(model, WithAssets(R"(<mesh name="pc" vertex="0 0 0 1 0 0 0 1 0 0 0 wide"/>)"));
        EXPECT_EQ((model.folder.Path() / "model.xml").string() + ":1: mesh 'pc': vertex value 'wide' is not a number", error);
    }

    TEST(MjcfReaderAsset, HeightFieldImagesFollowTheListedValues)
    {
        ParsedModel model;
        std::filesystem::create_directories(model.folder.Path() / "terrain");
        QImage image(2, 1, QImage::Format_Grayscale8);
        image.setPixel(0, 0, qRgb(51, 51, 51));
        image.setPixel(1, 0, qRgb(255, 255, 255));
        ASSERT_TRUE(image.save(QString::fromStdString((model.folder.Path() / "terrain/height.png").string())));
        model.Parse(WithAssets(R"(<hfield file="terrain/height.png" elevation="0"/><hfield name="terrain/height" elevation="7"/>
            <hfield name="broken" file="missing.png" elevation="1 3"/>)"));
        const mujoco::MJCFHField& h = model.importer.model.hfields.at("terrain/height");
        EXPECT_EQ(1, h.nrow);
        EXPECT_EQ(2, h.ncol);
        ASSERT_EQ(3u, h.elevation.size());
        EXPECT_FLOAT_EQ(0.2f, h.elevation[1]);
        EXPECT_FLOAT_EQ(1.0f, h.elevation[2]);
        EXPECT_EQ((std::vector<float>{ 0, 1 }), model.importer.model.hfields.at("broken").elevation);
    }

    TEST(MjcfReaderAsset, AHeightFieldImageNamedOutsideAsciiIsRead)
    {
        ParsedModel model;
        QImage image(2, 1, QImage::Format_Grayscale8);
        image.fill(0);
        image.setPixel(1, 0, qRgb(255, 255, 255));
        ASSERT_TRUE(image.save(QString::fromStdString((model.folder.Path() / "höhe.png").string())));
        model.Parse(WithAssets(R"(<hfield name="h" file="höhe.png"/>)"));
        const mujoco::MJCFHField& h = model.importer.model.hfields.at("h");
        EXPECT_EQ(1, h.nrow);
        EXPECT_EQ(2, h.ncol);
        EXPECT_EQ((std::vector<float>{ 0, 1 }), h.elevation);
    }

    TEST(MjcfReaderAsset, HeightFieldsOfMoreSamplesThanTheLimitAreRefusedBeforeTheyAreRead)
    {
        // Three lines of a grid of 8000 x 8000, which MuJoCo compiles in two seconds, held about 1.3 kB of
        // memory and wrote 0.9 kB of stage per sample once made into meshes: 80 GB of each.
        const int side = 1024;
        ASSERT_EQ(static_cast<std::size_t>(side) * side, mujoco::MaxHFieldSamples);
        ParsedModel model;
        QImage image(side, side + 1, QImage::Format_Grayscale8);
        image.fill(0);
        ASSERT_TRUE(image.save(QString::fromStdString((model.folder.Path() / "tall.png").string())));
        std::string bin(8, '\0');
        const std::int32_t rows = side + 1;
        std::memcpy(bin.data(), &rows, 4);
        std::memcpy(bin.data() + 4, &side, 4);
        bin.resize(bin.size() + 4 * static_cast<std::size_t>(rows) * side, '\0');
        model.folder.Write("tall.bin", bin);
        struct Case
        {
            std::string hfield;
            const char* grid; // empty: accepted
        };
        const Case cases[] = {
            { R"(nrow="1024" ncol="1024")", "" },
            { R"(nrow="1025" ncol="1024")", "1025 x 1024" },
            { R"(file="tall.png")", "1025 x 1024" },
            { R"(file="tall.bin")", "1025 x 1024" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.hfield);
            const std::string error = RefusalOf(model, WithAssets("<hfield name=\"h\" size=\"1 1 1 1\" " + c.hfield + "/>"));
            if (*c.grid == '\0')
            {
                EXPECT_EQ("", error);
                EXPECT_EQ(mujoco::MaxHFieldSamples, model.importer.model.hfields.at("h").elevation.size());
            }
            else
            {
                EXPECT_THAT(error, testing::HasSubstr(std::string("hfield 'h': a grid of ") + c.grid + " samples; the importer takes at most " +
                                                      std::to_string(mujoco::MaxHFieldSamples)));
            }
        }
    }

    TEST(MjcfReaderAsset, Materials)
    {
        ParsedModel model(WithAssets(R"(<material name="m" rgba="1 0 0 1" specular="0.9"/>
            <material name="m" texture="wood" roughness="0.3">
              <layer role="rgb"/><layer role="rgb" texture="late"/><layer role="normal" texture="bumps"/><layer texture="none"/>
            </material>)"));
        ASSERT_EQ(1u, model.importer.model.materials.size());
        const mujoco::MJCFMaterial& m = model.importer.model.materials.at("m");
        EXPECT_EQ("wood", m.texture);
        EXPECT_FLOAT_EQ(0.3f, m.roughness);
        EXPECT_FLOAT_EQ(0.5f, m.specular); // the later element replaced the first
        EXPECT_EQ("", m.layerRgb);
        EXPECT_EQ("bumps", m.layerNormal);
        EXPECT_EQ((std::array<float, 4>{ 1, 1, 1, 1 }), m.rgba);
    }

    TEST(MjcfReaderAsset, Textures)
    {
        ParsedModel model;
        const std::string textureDir = (model.folder.Path() / "tex").string() + "/";
        const std::string inside = (model.folder.Path() / "abs.png").string();
        model.Parse(WithAssets(R"(<texture file="tex/wood.png" type="2d"/><texture name="b" file="a/../b.png"/>
            <texture name="abs" file=")" + inside + R"("/><texture name="grid" gridsize="3 4" gridlayout=".U..LFRB.D.."/>)",
                               R"(<compiler texturedir=")" + textureDir + R"("/>)"));
        const auto& textures = model.importer.model.textures;
        EXPECT_EQ("2d", textures.at("tex/wood").type);
        EXPECT_EQ(textureDir + "b.png", textures.at("b").file);
        EXPECT_EQ(inside, textures.at("abs").file);
        EXPECT_EQ("cube", textures.at("grid").type);
        EXPECT_EQ("3 4", textures.at("grid").gridsize);
    }

    TEST(MjcfReaderAsset, AnIncludedAssetFileIsReadBeforeTheSection)
    {
        ParsedModel model;
        model.folder.Write("assets.xml", R"(<mujoco><material name="m" emission="1"/></mujoco>)");
        model.Parse(WithAssets(R"(<include file="assets.xml"/><material name="n"/>)"));
        EXPECT_EQ(2u, model.importer.model.materials.size());
        EXPECT_FLOAT_EQ(1.0f, model.importer.model.materials.at("m").emission);
    }
} // namespace
