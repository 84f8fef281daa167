/*
 * Checks how the importer reads the asset section: meshes from files, vertex lists and builtin
 * kinds, height fields, materials and textures. Tests that need files start from an empty
 * ParsedModel, write into its folder and only then call Parse or RefusalOf, because assets are
 * loaded during the parse. They then look at importer.model() or compare the refusal text with the
 * file, line and asset it should name. For height-field images and builtin meshes the same model
 * file also goes to a checker that reports what MuJoCo makes of it, and the two results are
 * compared.
 */
#include "MjcfStageChecker.h"
#include "MjcfTestModel.h"

#include <Importer/MjcfToUsd/Model/MjcfMesh.h>
#include <Importer/MjcfToUsd/Read/MjcfBuiltinMesh.h>

#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace
{
    using MujocoTest::ParsedModel;
    using MujocoTest::RefusalOf;

    // A right triangle in the plane z = 0 with legs of length 1 along x and y. Tests recognise the
    // file as loaded by its three vertices; OBJ counts its corners from 1.
    constexpr const char* Triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

    std::string WithAssets(const std::string& assets, const std::string& compiler = "")
    {
        return "<mujoco>" + compiler + "<asset>" + assets + "</asset></mujoco>";
    }

    TEST(MjcfReaderAsset, MeshNamesPathsAndScales)
    {
        ParsedModel model;
        model.folder.Write("meshes/arm.link.obj", Triangle);
        model.folder.Write("parts/base.usd", "#usda 1.0\n");
        // The first two meshes have no name and take the file's, without folder and last
        // extension: "arm.link" and "base". The third then repeats "arm.link" and is dropped, so
        // the first one's scale stands.
        model.Parse(WithAssets(R"(<mesh file="meshes/arm.link.obj" scale="2"/><mesh file="usd:parts/base.usd"/>
            <mesh name="arm.link" file="parts/base.usd" scale="9 9 9"/>)"));
        const auto& meshes = model.importer.model().meshes;
        ASSERT_EQ(2u, meshes.size());
        const mujoco::MeshInfo& arm = meshes.at("arm.link");
        // A scale with fewer than three numbers is filled up with ones: "2" becomes 2 1 1.
        EXPECT_EQ((mujoco::Vec3{ 2, 1, 1 }), arm.scale);
        EXPECT_EQ(3u, arm.mesh->vertices.size());
        EXPECT_EQ("arm.link", arm.mesh->name);
        // The folder ends with its separator, so a relative file name can be appended directly.
        const std::string baseDir = model.importer.model().baseDir;
        EXPECT_EQ(baseDir + "meshes/arm.link.obj", model.importer.model().assetFiles.at("arm.link"));
        // The "usd:" prefix is no part of the recorded path.
        EXPECT_EQ(baseDir + "parts/base.usd", model.importer.model().assetFiles.at("base"));
        // A USD mesh keeps a path to its file, so there must be one here.
        EXPECT_FALSE(meshes.at("base").mesh->usdPath.empty());
    }

    // A mesh's vertices may be given about another frame than the mesh's own:
    // they are moved by minus refpos, then turned back by refquat, so that the
    // reference frame becomes the mesh's. The file the stage names holds the
    // moved points too, or the collision shape would land where the visual
    // one does not.
    TEST(MjcfReaderAsset, AReferenceFrameMovesTheMeshIntoItsOwnFrame)
    {
        using Points = std::vector<std::array<float, 3>>;
        struct Case
        {
            const char* attributes;
            // Listed in ascending order and without repeats, the form the sorted helper below
            // brings the loaded points into.
            Points expected;
        };
        // In the row with both attributes, corner 1 0 0 is first moved by -(0 1 0) to 1 -1 0, and
        // the turn back by a quarter about z, which takes x y to y -x, gives -1 -1 0. Turning
        // before moving would give another point. The quaternion 2 0 0 0 has to act as no turn at
        // all, so its length must not matter.
        const Case cases[] = {
            { R"(file="tri.obj")", { { 0, 0, 0 }, { 0, 1, 0 }, { 1, 0, 0 } } },
            { R"(file="tri.obj" refpos="1 0 0")", { { -1, 0, 0 }, { -1, 1, 0 }, { 0, 0, 0 } } },
            // A quarter turn about z: the frame's x is the file's y.
            { R"(file="tri.obj" refquat="0.70710678 0 0 0.70710678")", { { 0, -1, 0 }, { 0, 0, 0 }, { 1, 0, 0 } } },
            { R"(file="tri.obj" refpos="0 1 0" refquat="0.70710678 0 0 0.70710678")", { { -1, -1, 0 }, { -1, 0, 0 }, { 0, 0, 0 } } },
            { R"(file="tri.stl" refpos="0 0 2" refquat="2 0 0 0")", { { 0, 0, -2 }, { 0, 1, -2 }, { 1, 0, -2 } } },
            { R"(vertex="0 0 0 1 0 0 0 1 0 0 0 1" refpos="0 0 1")", { { 0, 0, -1 }, { 0, 0, 0 }, { 0, 1, -1 }, { 1, 0, -1 } } },
        };
        // Makes point lists comparable whatever order, repetition or rounding the file format and
        // the hull of a vertex list bring with them.
        const auto sorted = [](Points points) {
            for (auto& point : points)
            {
                for (float& value : point)
                {
                    // Rounded off, so that a turn's last bit and -0 sort as what they are.
                    value = std::round(value * 1e5f) / 1e5f + 0.0f;
                }
            }
            // A binary STL repeats the corners its triangles share.
            std::sort(points.begin(), points.end());
            // std::unique only removes neighbours that are equal, so it relies on the sort just
            // before it.
            points.erase(std::unique(points.begin(), points.end()), points.end());
            return points;
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.attributes);
            ParsedModel model;
            model.folder.Write("tri.obj", Triangle);
            // The same triangle as the OBJ text, written as a binary STL so that both formats go
            // through the frame change.
            mujoco::Mesh triangle;
            triangle.vertices = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
            triangle.indices = { 0, 1, 2 };
            ASSERT_TRUE(mujoco::WriteBinaryStl(model.folder.Path() / "tri.stl", &triangle));
            model.Parse(WithAssets(std::string(R"(<mesh name="m" )") + c.attributes + "/>"));
            const mujoco::MeshInfo& mesh = model.importer.model().meshes.at("m");
            EXPECT_EQ(c.expected, sorted(mesh.mesh->vertices));
            // Reads back the file recorded for the asset. For the row with a vertex list there is
            // no source file, so this is one the import wrote itself.
            const std::shared_ptr<mujoco::Mesh> named = mujoco::LoadMeshFile(model.importer.model().assetFiles.at("m"));
            ASSERT_TRUE(named);
            EXPECT_EQ(c.expected, sorted(named->vertices));
        }
    }

    TEST(MjcfReaderAsset, AMeshFileThatCannotBeReadSoundlyRefusesTheModelNamingTheFile)
    {
        ParsedModel model;
        // Write returns the full path of the file, which the message must start with. The value
        // that is not finite stands on the OBJ's first line, hence the 1 after it.
        const std::string path = model.folder.Write("meshes/bad.obj", "v nan 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        EXPECT_EQ(path + ":1: v value 'nan' is not a finite number", RefusalOf(model, WithAssets(R"(<mesh file="meshes/bad.obj"/>)")));
    }

    TEST(MjcfReaderAsset, AModelNamedWithoutFolderFindsItsMeshesInTheWorkingFolder)
    {
        MujocoTest::TempFolder folder;
        folder.Write("tri.obj", Triangle);
        folder.Write("model.xml", WithAssets(R"(<mesh file="tri.obj"/>)"));
        // The working folder belongs to the whole process. It is put back right after the parse
        // and before the first ASSERT, since a failing ASSERT leaves the function and would let
        // later tests run in this folder.
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
        ImportConfig config;
        // Parsing needs no stage, so an empty stage pointer is enough here.
        mujoco::MJCFImporter importer(pxr::UsdStageWeakPtr(), config);
        importer.parse("model.xml");
        std::filesystem::current_path(previous);
        ASSERT_TRUE(importer.parsed());
        ASSERT_EQ(1u, importer.model().meshes.count("tri"));
        EXPECT_EQ(3u, importer.model().meshes.at("tri").mesh->vertices.size());
        // With no folder in the model's name there is nothing to put in front, and the path stays
        // relative.
        EXPECT_EQ("tri.obj", importer.model().assetFiles.at("tri"));
    }

    TEST(MjcfReaderAsset, MeshDirAndClassDefaults)
    {
        ParsedModel model;
        model.folder.Write("shared/tri.obj", Triangle);
        // The mesh folder is taken from the model's own folder: model/../shared/tri.obj. The mesh
        // gets its scale through its class and its name from its file.
        model.Parse(WithAssets(R"(<mesh class="big" file="tri.obj"/>)",
                               R"(<compiler meshdir="../shared"/><default><default class="big"><mesh scale="3 3 3"/></default></default>)"),
                    "model/model.xml");
        ASSERT_EQ(1u, model.importer.model().meshes.size());
        EXPECT_EQ((mujoco::Vec3{ 3, 3, 3 }), model.importer.model().meshes.at("tri").scale);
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
        // In the third row the path starts in task/meshes, so the first ".." leaves the mesh
        // folder and the second the model's folder, ending in objects beside task. No meshes
        // folder exists on disk, and the file still has to be found.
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
            // Two pixels in one row, so that a column count of 2 later shows that the height field
            // came from this image.
            QImage image(2, 1, QImage::Format_Grayscale8);
            image.fill(0);
            // QImage::save creates no folders. It can write into objects because cup.obj was
            // written there first.
            ASSERT_TRUE(image.save(QString::fromStdString((model.folder.Path() / "objects/h.png").string())));
            ASSERT_TRUE(image.save(QString::fromStdString((model.folder.Path() / "objects/t.png").string())));
            model.Parse(WithAssets(c.assets, c.compiler), "task/model.xml");
            ASSERT_TRUE(model.importer.parsed());
            const mujoco::MJCFModel& read = model.importer.model();
            const std::string expected = (model.folder.Path() / c.file).string();
            // A texture records its path in its own entry, already without "..", while meshes and
            // height fields record theirs in assetFiles.
            if (read.textures.count(c.asset) != 0)
            {
                EXPECT_EQ(expected, read.textures.at(c.asset).file);
                continue;
            }
            // A height field's file is stored under the key hfieldFileKey makes, a mesh's under
            // the plain asset name.
            const std::string key = read.hfields.count(c.asset) != 0 ? mujoco::hfieldFileKey(c.asset) : std::string(c.asset);
            ASSERT_EQ(1u, read.assetFiles.count(key));
            // The recorded path may still contain "..", so it is normalised before it is compared.
            EXPECT_EQ(expected, std::filesystem::path(read.assetFiles.at(key)).lexically_normal().string());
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
        // The model and the scene lie in sibling folders, so the scene is reached by climbing out
        // of tasks/lift, and the mesh the scene names has to end up in tasks/objects.
        shared.Parse(R"(<mujoco><include file="../scene/basic_scene.xml"/><worldbody><geom name="cup" type="mesh" mesh="cup"/></worldbody></mujoco>)",
                     "tasks/lift/model.xml");
        ASSERT_TRUE(shared.importer.parsed());
        EXPECT_EQ(3u, shared.importer.model().meshes.at("cup").mesh->vertices.size());
        EXPECT_EQ((shared.folder.Path() / "tasks/objects/cup.obj").string(),
                  std::filesystem::path(shared.importer.model().assetFiles.at("cup")).lexically_normal().string());
        // The floor of the included scene and the model's own cup share one world body.
        EXPECT_EQ(2u, shared.importer.model().worldBody.geoms.size());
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
        // A split turns each triangle into four, so n splits of the icosahedron give 20 * 4^n
        // triangles and 10 * 4^n + 2 corners: for n = 2 that is 320 and 162. A count of 1.9 is cut
        // down to 1.
        const Case cases[] = { { "0", 12, 20 }, { "1", 42, 80 }, { "1.9", 42, 80 }, { "2", 162, 320 }, { "4", 2562, 5120 } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.params);
            ParsedModel model(WithAssets(std::string(R"(<mesh name="ball" builtin="sphere" params=")") + c.params + R"(" scale="2 2 2"/>)"));
            ASSERT_TRUE(model.importer.parsed());
            const mujoco::MeshInfo& ball = model.importer.model().meshes.at("ball");
            EXPECT_EQ(c.corners, ball.mesh->vertices.size());
            EXPECT_EQ(3 * c.triangles, ball.mesh->indices.size());
            // The scale is only recorded. The corners checked next keep unit radius although the
            // element asks for twice the size.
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
            // Holds for "1" and "1.9", the spheres split once. Corners 0 to 11 are the
            // icosahedron's, and 12, 13 and 14 are the edge midpoints of its first face 0, 11, 5.
            // The twelve indices are the four triangles that face becomes: one at each old corner
            // and the middle one.
            if (c.corners == 42)
            {
                const std::vector<std::uint32_t> first(ball.mesh->indices.begin(), ball.mesh->indices.begin() + 12);
                EXPECT_EQ((std::vector<std::uint32_t>{ 0, 12, 14, 11, 13, 12, 5, 14, 13, 12, 13, 14 }), first);
            }
            // There is no file to copy.
            EXPECT_EQ(0u, model.importer.model().assetFiles.count("ball"));
            // Making the mesh must not be reported as something the import left out.
            EXPECT_EQ(0u, model.importer.leftOut().count());
        }

        ParsedModel refused;
        EXPECT_THAT(RefusalOf(refused, WithAssets(R"(<mesh name="ball" builtin="sphere" params="5"/>)")),
                    testing::HasSubstr("mesh 'ball': a builtin sphere takes 0 to 4 subdivisions"));
    }

    TEST(MjcfReaderAsset, APointCloudNamedOutOfTheGeneratedFolderIsStillRefused)
    {
        // The import writes its file; the name must not lead it out of the folder it writes into.
        ParsedModel model;
        // The four points are a valid cloud, the same ones the reference frame test loads under a
        // plain name, so the name alone is what gets this model refused.
        const std::string error = RefusalOf(model, WithAssets(R"(<mesh name="../../escape" vertex="0 0 0 1 0 0 0 1 0 0 0 1"/>)"), "model/model.xml");
        EXPECT_THAT(error, testing::HasSubstr("point cloud mesh file"));
        EXPECT_FALSE(model.importer.parsed());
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
        // Part of the expected paths below too, which have to come out exactly as the model writes
        // them.
        const std::string parts = (model.folder.Path() / "model" / "parts").string();
        // The compiler names a mesh folder that does not exist. Putting it in front of the
        // absolute names would make the mesh impossible to find.
        model.Parse(WithAssets(R"(<mesh name="tri" file=")" + parts + R"(/tri.obj"/><hfield name="h" file=")" + parts +
                                   R"(/height.png"/><include file=")" + parts + R"(/assets.xml"/>)",
                               R"(<compiler meshdir="meshes"/>)"),
                    "model/model.xml");
        ASSERT_TRUE(model.importer.parsed());
        ASSERT_EQ(1u, model.importer.model().meshes.count("tri"));
        EXPECT_EQ(3u, model.importer.model().meshes.at("tri").mesh->vertices.size());
        EXPECT_EQ(parts + "/tri.obj", model.importer.model().assetFiles.at("tri"));
        EXPECT_EQ(2, model.importer.model().hfields.at("h").ncol);
        EXPECT_EQ(parts + "/height.png", model.importer.model().assetFiles.at(mujoco::hfieldFileKey("h")));
        EXPECT_EQ(1u, model.importer.model().materials.count("m"));

        // Outside the model's folder an absolute name is read as MuJoCo reads it.
        ParsedModel outside;
        // Here the shared folder lies beside the model's folder, not below it, and the names are
        // absolute again.
        outside.folder.Write("shared/tri.obj", Triangle);
        outside.folder.Write("shared/assets.xml", R"(<mujoco><material name="m" emission="1"/></mujoco>)");
        const std::string shared = (outside.folder.Path() / "shared").string();
        outside.Parse(WithAssets(R"(<mesh name="tri" file=")" + shared + R"(/tri.obj"/><include file=")" + shared + R"(/assets.xml"/>)"),
                      "model/model.xml");
        ASSERT_TRUE(outside.importer.parsed());
        EXPECT_EQ(shared + "/tri.obj", outside.importer.model().assetFiles.at("tri"));
        EXPECT_EQ(1u, outside.importer.model().materials.count("m"));
    }

    TEST(MjcfReaderAsset, ElevationsAreNormalised)
    {
        struct Case
        {
            const char* elevation;
            std::vector<float> expected;
        };
        // Values are shifted by the lowest and divided by the span: 0 5 10 gives 0, 0.5 and 1. In
        // the last row the span is 6e38, beyond the largest float of about 3.4e38, so it has to be
        // computed in a wider type or the result would not be 0 and 1.
        const Case cases[] = {
            { "0 5 10", { 0, 0.5f, 1 } },
            { " \t -1 \r\n\t  3 \n", { 0, 1 } },
            { "-4 -2", { 0, 1 } },
            { "2 2", { 0, 0 } }, // flat stays flat
            // Each value is a float; their span is not.
            { "-3e38 3e38", { 0, 1 } },
        };
        for (const Case& c : cases)
        {
            // The grid holds two samples, yet the first row lists three and expects three back:
            // surplus values stay in the list.
            ParsedModel model(WithAssets(std::string(R"(<hfield name="h" size="1 2 3 4" nrow="1" ncol="2" elevation=")") + c.elevation + "\"/>"));
            const mujoco::MJCFHField& h = model.importer.model().hfields.at("h");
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
        // A text of nothing but blanks is reported as an empty value, not taken for an absent
        // attribute. A comma does not separate numbers, so "0,5" is one bad value, and a number
        // followed by other characters is refused whole.
        const Case cases[] = {
            { "1 x", "elevation value 'x' is not a number" },
            { "   ", "elevation value '' is not a number" },
            { "1e99", "elevation value '1e99' is out of float range" },
            { "1 1.5x", "elevation value '1.5x' is not a number" },
            { "0,5 1", "elevation value '0,5' is not a number" },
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
        ASSERT_TRUE(model.importer.parsed());
        const mujoco::MJCFHField& h = model.importer.model().hfields.at("terrain");
        // A grid of 3 x 4 without data becomes twelve zeros.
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
        // Fewer values than rows times columns are refused, so 201 x 201 needs 40401. As many or
        // more are accepted.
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
                EXPECT_TRUE(model.importer.parsed());
            }
            else
            {
                EXPECT_EQ((model.folder.Path() / "model.xml").string() + ":3: hfield 'terrain': " + c.reason, error);
                EXPECT_FALSE(model.importer.parsed());
            }
        }
    }

    TEST(MjcfReaderAsset, PointCloudValuesThatAreNoNumbersAreNamed)
    {
        ParsedModel model;
        // Eleven of the twelve values are fine. The message must quote the one that is not and
        // name the mesh it belongs to.
        const std::string error = RefusalOf(model, WithAssets(R"(<mesh name="pc" vertex="0 0 0 1 0 0 0 1 0 0 0 wide"/>)"));
        EXPECT_EQ((model.folder.Path() / "model.xml").string() + ":1: mesh 'pc': vertex value 'wide' is not a number", error);
    }

    TEST(MjcfReaderAsset, HeightFieldImagesFollowTheListedValues)
    {
        ParsedModel model;
        // The folder has to exist before the image is saved, since QImage::save does not create
        // it.
        std::filesystem::create_directories(model.folder.Path() / "terrain");
        QImage image(2, 1, QImage::Format_Grayscale8);
        image.setPixel(0, 0, qRgb(51, 51, 51));
        image.setPixel(1, 0, qRgb(255, 255, 255));
        ASSERT_TRUE(image.save(QString::fromStdString((model.folder.Path() / "terrain/height.png").string())));
        // The first field has no name and becomes "height" after its image, so the second one,
        // named that outright, is dropped. The third names an image that does not exist and lives
        // on its listed values.
        model.Parse(WithAssets(R"(<hfield file="terrain/height.png" elevation="0"/><hfield name="height" elevation="7"/>
            <hfield name="broken" file="missing.png" elevation="1 3"/>)"));
        const mujoco::MJCFHField& h = model.importer.model().hfields.at("height");
        EXPECT_EQ(1, h.nrow);
        EXPECT_EQ(2, h.ncol);
        // One listed value and then the two pixels. The pixels are divided by 255 and not
        // stretched to the full range: 51 / 255 = 0.2.
        ASSERT_EQ(3u, h.elevation.size());
        EXPECT_FLOAT_EQ(0.2f, h.elevation[1]);
        EXPECT_FLOAT_EQ(1.0f, h.elevation[2]);
        // A missing image is no reason to refuse the model here: the listed 1 and 3 are normalised
        // to 0 and 1.
        EXPECT_EQ((std::vector<float>{ 0, 1 }), model.importer.model().hfields.at("broken").elevation);
    }

    //! A height-field image that is there but holds no image the reader can
    //! decode would leave a field of no samples, which the conversion drops
    //! without a word: the model is refused naming the file instead.
    TEST(MjcfReaderAsset, HeightFieldImagesThatCannotBeDecodedRefuseTheModelNamingTheFile)
    {
        // A real PNG is encoded first, so that the cut files below begin as a proper one does.
        MujocoTest::TempFolder source;
        QImage image(8, 8, QImage::Format_Grayscale8);
        image.fill(100);
        const std::string whole = (source.Path() / "whole.png").string();
        ASSERT_TRUE(image.save(QString::fromStdString(whole)));
        std::ifstream in(whole, std::ios::binary);
        const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Makes sure that cutting the file at 12 bytes or at half its length really takes
        // something away.
        ASSERT_GT(png.size(), 40u);
        struct Case
        {
            const char* file;
            std::string bytes;
        };
        // The first 12 bytes hold just the PNG signature and the length of the first chunk, so
        // that file announces an image and has none. All four names end in .png, so the extension
        // does not give the fault away.
        const std::vector<Case> cases = {
            { "empty.png", "" },
            { "short.png", png.substr(0, png.size() / 2) },
            { "header.png", png.substr(0, 12) },
            { "words.png", "these are not the bytes of any image\n" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.file);
            ParsedModel model;
            const std::string path = model.folder.Write(c.file, c.bytes);
            // The message names the image file and the height field, with no line number.
            EXPECT_EQ(path + ": hfield 'h': the image cannot be read",
                      RefusalOf(model, WithAssets(std::string(R"(<hfield name="h" size="1 1 1 1" file=")") + c.file + "\"/>")));
        }
    }

    // MuJoCo reads a height field image as one grey byte a pixel: the red
    // channel of a colour image, not a weighted grey, and the high byte of 16
    // bits. One row each, so that only the values are compared.
    TEST(MjcfReaderAsset, HeightFieldImagesGiveTheElevationsMujocoReads)
    {
        ParsedModel model;
        QImage colour(4, 1, QImage::Format_RGB888);
        QImage wide(4, 1, QImage::Format_Grayscale16);
        // The high bytes are 0x00, 0x10, 0x80 and 0xff. Two values have low bytes that are not
        // zero, so using all 16 bits would give other ratios.
        const std::uint16_t greys[] = { 0x0000, 0x10c0, 0x80ff, 0xffff };
        for (int x = 0; x < 4; ++x)
        {
            // Red runs 0, 60, 120, 180, which stretched to the full range is 0, 1/3, 2/3 and 1.
            // Green falls meanwhile and blue rises at another rate.
            colour.setPixel(x, 0, qRgb(x * 60, 200 - x * 50, x * 70));
            reinterpret_cast<std::uint16_t*>(wide.scanLine(0))[x] = greys[x];
        }
        ASSERT_TRUE(colour.save(QString::fromStdString((model.folder.Path() / "colour.png").string())));
        ASSERT_TRUE(wide.save(QString::fromStdString((model.folder.Path() / "wide.png").string())));
        model.Parse(WithAssets(R"(<hfield name="colour" file="colour.png" size="1 1 1 0.1"/><hfield name="wide" file="wide.png" size="1 1 1 0.1"/>)"));
        ASSERT_TRUE(model.importer.parsed());
        // The checker gives a line per height field: name, rows, columns and then the elevations.
        // It opens the model from disk, so the images must still lie beside it.
        const std::vector<std::string> lines = MujocoTest::StageCheckerLines({ "hfields", (model.folder.Path() / "model.xml").string() });
        ASSERT_EQ(2u, lines.size());
        for (const std::string& line : lines)
        {
            std::istringstream fields(line);
            std::string name;
            int rows = 0;
            int columns = 0;
            fields >> name >> rows >> columns;
            SCOPED_TRACE(name);
            const std::vector<float>& ours = model.importer.model().hfields.at(name).elevation;
            ASSERT_EQ(4u, ours.size());
            // The importer's values are stretched to 0 to 1 before the comparison. The colour
            // image peaks at 180 / 255, so its raw elevations end below 1.
            const auto [low, high] = std::minmax_element(ours.begin(), ours.end());
            for (const float value : ours)
            {
                // If the line runs out of numbers this stays at -1, which matches no elevation
                // between 0 and 1.
                double theirs = -1;
                fields >> theirs;
                EXPECT_NEAR(theirs, (value - *low) / (*high - *low), 1e-6);
            }
        }
    }

    TEST(MjcfReaderAsset, AHeightFieldImageNamedOutsideAsciiIsRead)
    {
        ParsedModel model;
        QImage image(2, 1, QImage::Format_Grayscale8);
        image.fill(0);
        image.setPixel(1, 0, qRgb(255, 255, 255));
        ASSERT_TRUE(image.save(QString::fromStdString((model.folder.Path() / "höhe.png").string())));
        // The file name appears in the XML with the same letter outside ASCII as in the path the
        // image was saved under, and both have to lead to one file.
        model.Parse(WithAssets(R"(<hfield name="h" file="höhe.png"/>)"));
        const mujoco::MJCFHField& h = model.importer.model().hfields.at("h");
        EXPECT_EQ(1, h.nrow);
        EXPECT_EQ(2, h.ncol);
        // One black and one white pixel, so these values show that the image itself was decoded.
        EXPECT_EQ((std::vector<float>{ 0, 1 }), h.elevation);
    }

    TEST(MjcfReaderAsset, HeightFieldsOfMoreSamplesThanTheLimitAreRefusedBeforeTheyAreRead)
    {
        // Three lines of a grid of 8000 x 8000, which MuJoCo compiles in two seconds, held about 1.3 kB of
        // memory and wrote 0.9 kB of stage per sample once made into meshes: 80 GB of each.
        const int side = 1024;
        // The grids below are built around the limit: 1024 x 1024 is 1048576 samples. If the limit
        // changes, this stops the test before its cases lose their meaning.
        ASSERT_EQ(static_cast<std::size_t>(side) * side, mujoco::MaxHFieldSamples);
        // QImage takes width before height, so this is 1025 rows of 1024 columns, one row more
        // than is allowed.
        QImage image(side, side + 1, QImage::Format_Grayscale8);
        image.fill(0);
        // The binary height-field file starts with two 32-bit integers, rows and then columns,
        // followed by a 4-byte sample for each grid point.
        std::string bin(8, '\0');
        const std::int32_t rows = side + 1;
        std::memcpy(bin.data(), &rows, 4);
        std::memcpy(bin.data() + 4, &side, 4);
        // The cast comes before the product, so the byte count is computed as size_t. Zero bytes
        // serve as samples, since only the size in the header is meant to matter.
        bin.resize(bin.size() + 4 * static_cast<std::size_t>(rows) * side, '\0');
        struct Case
        {
            std::string hfield;
            const char* grid; // empty: accepted
        };
        // The first grid lies exactly on the limit and is accepted. The others exceed it by one
        // row, each by a different route: attributes, image and binary file.
        const Case cases[] = {
            { R"(nrow="1024" ncol="1024")", "" },
            { R"(nrow="1025" ncol="1024")", "1025 x 1024" },
            { R"(file="tall.png")", "1025 x 1024" },
            { R"(file="tall.bin")", "1025 x 1024" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.hfield);
            ParsedModel model;
            ASSERT_TRUE(image.save(QString::fromStdString((model.folder.Path() / "tall.png").string())));
            model.folder.Write("tall.bin", bin);
            const std::string error = RefusalOf(model, WithAssets("<hfield name=\"h\" size=\"1 1 1 1\" " + c.hfield + "/>"));
            if (*c.grid == '\0')
            {
                EXPECT_EQ("", error);
                EXPECT_EQ(mujoco::MaxHFieldSamples, model.importer.model().hfields.at("h").elevation.size());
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
        // A repeated name replaces the earlier material as a whole. The layers try one role twice,
        // first without a texture, and one layer that has no role.
        ParsedModel model(WithAssets(R"(<material name="m" rgba="1 0 0 1" specular="0.9"/>
            <material name="m" texture="wood" roughness="0.3">
              <layer role="rgb"/><layer role="rgb" texture="late"/><layer role="normal" texture="bumps"/><layer texture="none"/>
            </material>)"));
        ASSERT_EQ(1u, model.importer.model().materials.size());
        const mujoco::MJCFMaterial& m = model.importer.model().materials.at("m");
        EXPECT_EQ("wood", m.texture);
        EXPECT_FLOAT_EQ(0.3f, m.roughness);
        EXPECT_FLOAT_EQ(0.5f, m.specular); // the later element replaced the first
        // The first rgb layer decides although it names no texture, so "late" is not taken up. The
        // layer without a role reaches neither field.
        EXPECT_EQ("", m.layerRgb);
        EXPECT_EQ("bumps", m.layerNormal);
        // Back at the default white, since the red belonged to the replaced element.
        EXPECT_EQ((std::array<float, 4>{ 1, 1, 1, 1 }), m.rgba);
    }

    TEST(MjcfReaderAsset, Textures)
    {
        ParsedModel model;
        // An absolute folder with its trailing slash, so the expected paths can be formed by
        // appending the file name.
        const std::string textureDir = (model.folder.Path() / "tex").string() + "/";
        const std::string inside = (model.folder.Path() / "abs.png").string();
        // Without a name, a texture or height field is named as MuJoCo names it:
        // after its file, without folder and extension (the materials and geoms
        // that name it found nothing by "tex/wood" or "sky").
        model.Parse(WithAssets(R"(<texture file="tex/wood.png" type="2d"/><texture name="b" file="a/../b.png"/>
            <texture file="sky.v2.png" type="2d"/><hfield file="ground/hills.v1.png" nrow="2" ncol="2" size="1 1 1 1"/>
            <texture name="abs" file=")" + inside + R"("/><texture name="grid" gridsize="3 4" gridlayout=".U..LFRB.D.."/>)",
                               R"(<compiler texturedir=")" + textureDir + R"("/>)"));
        // None of the image files named here were written: the reader records textures without
        // opening them, and the height field with a missing image still gets its entry.
        const auto& textures = model.importer.model().textures;
        EXPECT_EQ("2d", textures.at("wood").type);
        EXPECT_EQ(1u, textures.count("sky.v2"));
        EXPECT_EQ(1u, model.importer.model().hfields.count("hills.v1"));
        // The "a/.." in the file name is resolved away in the recorded path.
        EXPECT_EQ(textureDir + "b.png", textures.at("b").file);
        // An absolute name does not get the texture folder put in front of it.
        EXPECT_EQ(inside, textures.at("abs").file);
        // The element gives no type, and "cube" is what it falls back to.
        EXPECT_EQ("cube", textures.at("grid").type);
        EXPECT_EQ("3 4", textures.at("grid").gridsize);
    }

    TEST(MjcfReaderAsset, AnIncludedAssetFileIsReadBeforeTheSection)
    {
        ParsedModel model;
        model.folder.Write("assets.xml", R"(<mujoco><material name="m" emission="1"/></mujoco>)");
        model.Parse(WithAssets(R"(<include file="assets.xml"/><material name="n"/>)"));
        // One material from the included file and one from the section itself, so neither list
        // replaces the other.
        EXPECT_EQ(2u, model.importer.model().materials.size());
        EXPECT_FLOAT_EQ(1.0f, model.importer.model().materials.at("m").emission);
    }

    // The meshes MuJoCo 3 makes from a mesh element's builtin kind, compared
    // with what MuJoCo itself makes of the same model: the corners and
    // triangles its XML reader makes (the checker's meshes mode), the stage
    // against its compile, and the params it refuses.
    namespace BuiltinMeshes
    {
        //! A mesh as MuJoCo's XML reader makes it.
        struct MadeMesh
        {
            std::vector<std::array<double, 3>> corners;
            // Three per triangle. Empty when MuJoCo's reader makes points only and leaves the
            // triangles to its compile.
            std::vector<std::uint32_t> indices;
        };

        //! The meshes of the model file by name, as MuJoCo makes them; the test
        //! fails when node or the checker cannot give them.
        std::map<std::string, MadeMesh> MuJoCoMeshes(const std::string& model)
        {
            std::map<std::string, MadeMesh> meshes;
            for (const std::string& line : MujocoTest::StageCheckerLines({ "meshes", model }))
            {
                // A line holds the name, the number of corners, the number of triangles, then
                // three coordinates per corner and three indices per triangle. The counts come
                // first because they size the arrays that the loops below fill.
                std::istringstream fields(line);
                std::string name;
                std::size_t corners = 0;
                std::size_t triangles = 0;
                fields >> name >> corners >> triangles;
                MadeMesh& mesh = meshes[name];
                mesh.corners.resize(corners);
                for (auto& corner : mesh.corners)
                {
                    for (double& c : corner)
                    {
                        // The coordinate is taken as text and converted with from_chars, which
                        // gives the nearest double whatever the locale. The comparison with zero
                        // tolerance depends on getting exactly the printed value.
                        std::string text;
                        fields >> text;
                        std::from_chars(text.data(), text.data() + text.size(), c);
                    }
                }
                mesh.indices.resize(3 * triangles);
                for (std::uint32_t& index : mesh.indices)
                {
                    fields >> index;
                }
                // Catches a line that ended before its announced counts were read. Such lines can
                // be very long, so only their first 200 characters are shown.
                EXPECT_FALSE(fields.fail()) << line.substr(0, 200);
            }
            return meshes;
        }

        //! The index of the made corner within 1e-6 of the point, or -1.
        int Matching(const MadeMesh& made, const std::array<float, 3>& point)
        {
            // Compares coordinate by coordinate, not by distance, and the first corner that fits
            // wins.
            for (std::size_t i = 0; i < made.corners.size(); ++i)
            {
                const auto& c = made.corners[i];
                if (std::fabs(c[0] - point[0]) < 1e-6 && std::fabs(c[1] - point[1]) < 1e-6 && std::fabs(c[2] - point[2]) < 1e-6)
                {
                    return static_cast<int>(i);
                }
            }
            return -1;
        }

        struct Kind
        {
            const char* kind;
            // The text of the params attribute, kept as written so that fractions such as "2.7"
            // reach the reader.
            const char* params;
        };

        // Every kind, at its smallest and at finer resolutions, with the exponents
        // of the superquadrics at zero (where a zero cosine counts as positive),
        // below and above one, params whose whole part MuJoCo takes, and the cone
        // with an apex for a top radius that is not positive.
        const Kind Kinds[] = {
            { "sphere", "0" },
            { "sphere", "2" },
            { "sphere", "4" },
            { "hemisphere", "0" },
            { "hemisphere", "2.7" },
            { "hemisphere", "10" },
            { "cone", "3 1" },
            { "cone", "8 0.5" },
            { "cone", "6 0" },
            { "cone", "5 -1" },
            { "supersphere", "3 1 1" },
            { "supersphere", "8 0.5 3" },
            { "supersphere", "12.9 2 0.3" },
            { "supersphere", "4 0 0" },
            { "supersphere", "6 1 0" },
            { "supertorus", "3 0.5 1 1" },
            { "supertorus", "8 0.3 2 0.5" },
            { "supertorus", "11 1 0.1 3" },
            { "wedge", "2 3 60 60 0" },
            { "wedge", "5 4 60 60 0.5" },
            { "wedge", "7 3 180 90 1" },
            { "plate", "2 2" },
            { "plate", "5 3" },
            { "plate", "11 9" },
        };

        TEST(MjcfBuiltinMesh, EveryKindIsMadeAsMuJoCoMakesIt)
        {
            // The kinds go into one model as m0, m1 and so on, so the checker has to run only once
            // and a mesh's name leads back to its row.
            std::string assets;
            for (std::size_t i = 0; i < std::size(Kinds); ++i)
            {
                assets += "<mesh name=\"m" + std::to_string(i) + "\" builtin=\"" + Kinds[i].kind + "\" params=\"" + Kinds[i].params + "\"/>";
            }
            ParsedModel model(WithAssets(assets));
            ASSERT_TRUE(model.importer.parsed());
            // Reads the model.xml that the ParsedModel above left in its folder, so both sides
            // work from the same text.
            const std::map<std::string, MadeMesh> made = MuJoCoMeshes((model.folder.Path() / "model.xml").string());
            ASSERT_EQ(std::size(Kinds), made.size());
            for (std::size_t i = 0; i < std::size(Kinds); ++i)
            {
                const std::string name = "m" + std::to_string(i);
                SCOPED_TRACE(std::string(Kinds[i].kind) + " " + Kinds[i].params);
                const MadeMesh& theirs = made.at(name);
                const mujoco::Mesh& ours = *model.importer.model().meshes.at(name).mesh;
                EXPECT_EQ(0u, model.importer.model().assetFiles.count(name)) << "there is no file to copy";
                // With triangles given, corners and indices can be compared one to one. Without
                // them only the set of points can be, since a hull may order its corners
                // differently.
                if (!theirs.indices.empty())
                {
                    // The same corners in the same order, the same triangles. Kinds
                    // made with square roots and quotients alone come out to the
                    // bit; the others take cosines and powers of the C library,
                    // whose last bits are not those inside MuJoCo's build.
                    const std::string_view kind(Kinds[i].kind);
                    const double tolerance = kind == "sphere" || kind == "hemisphere" || kind == "plate" ? 0.0 : 1e-6;
                    ASSERT_EQ(theirs.corners.size(), ours.vertices.size());
                    for (std::size_t v = 0; v < ours.vertices.size(); ++v)
                    {
                        for (int k = 0; k < 3; ++k)
                        {
                            // Stops at the first corner that differs, as a mesh made in another
                            // order would otherwise report thousands of them.
                            ASSERT_LE(std::fabs(theirs.corners[v][k] - ours.vertices[v][k]), tolerance) << "corner " << v << " " << k;
                        }
                    }
                    EXPECT_EQ(theirs.indices, ours.indices);
                    continue;
                }
                // Points only: MuJoCo's compile takes their convex hull, and every point is a corner of it.
                ASSERT_FALSE(ours.indices.empty());
                // Marks which of MuJoCo's points were met. Finding a partner for each of our
                // corners does not show that none is missing; that takes the check after the loop
                // that every mark is set.
                std::vector<bool> used(theirs.corners.size(), false);
                for (const auto& corner : ours.vertices)
                {
                    const int found = Matching(theirs, corner);
                    ASSERT_GE(found, 0) << corner[0] << " " << corner[1] << " " << corner[2];
                    used[found] = true;
                }
                EXPECT_EQ(std::vector<bool>(theirs.corners.size(), true), used);
            }
            EXPECT_EQ(0u, model.importer.leftOut().count());
        }

        //! A body of each kind of geom on the mesh "m": the mesh itself on a free
        //! body that the compiler aligns with its inertial frame, and primitives
        //! fitted to it.
        const char* const GeomsOnTheMesh = R"(
      <worldbody>
        <body name="free" pos="0 0 1" euler="10 20 30"><freejoint align="true"/><geom name="free" type="mesh" mesh="m" contype="0" conaffinity="0"/></body>
        <body name="box" pos="3 0 0"><geom name="box" type="box" mesh="m" pos="0.1 0 0" contype="0" conaffinity="0"/></body>
        <body name="capsule" pos="6 0 0"><geom name="capsule" type="capsule" mesh="m" contype="0" conaffinity="0"/></body>
        <body name="aabb" pos="9 0 0"><geom name="aabb" type="ellipsoid" mesh="m" fitscale="1.5" contype="0" conaffinity="0"/></body>
      </worldbody>
    </mujoco>)";

        TEST(MjcfBuiltinMesh, StagesOfEveryKindHoldWhatMujocoCompiles)
        {
            // The kinds whose principal axes are unique, and those of equal moments.
            // A plate is flat: no primitive fits it, and it takes the mesh geom alone.
            const Kind kinds[] = {
                { "supersphere", "8 0.5 3" }, { "wedge", "5 4 60 60 0.5" }, { "plate", "5 3" },          { "sphere", "1" },
                { "hemisphere", "3" },        { "cone", "3 1" },            { "supertorus", "8 0.3 2 1" },
            };
            // Each kind gets a folder and an import of its own, since every model calls its mesh
            // "m".
            for (const Kind& kind : kinds)
            {
                SCOPED_TRACE(std::string(kind.kind) + " " + kind.params);
                MujocoTest::TempFolder folder;
                std::string geoms = GeomsOnTheMesh;
                if (std::string_view(kind.kind) == "plate")
                {
                    // Cuts from the box body up to the closing worldbody tag, which removes the
                    // box, capsule and ellipsoid and leaves the free body. The searched texts
                    // include leading spaces, so the indentation inside GeomsOnTheMesh has to keep
                    // them: if a text were not found, erase would throw.
                    geoms.erase(geoms.find("    <body name=\"box\""), geoms.find("  </worldbody>") - geoms.find("    <body name=\"box\""));
                }
                // Opens the mujoco element that the geoms text closes.
                const std::string model = folder.Write("model/model.xml", std::string(R"(<mujoco><asset><mesh name="m" builtin=")") + kind.kind +
                                                                              R"(" params=")" + kind.params + R"(" scale="0.5 0.5 0.5"/></asset>)" +
                                                                              geoms);
                const std::vector<std::string> lines = MujocoTest::ImportAndCheck(model, folder.Path() / "out");
                // No failed checks means little if nothing was checked, so an empty report fails
                // first.
                ASSERT_FALSE(lines.empty());
                EXPECT_EQ(std::vector<std::string>{}, MujocoTest::FailedChecks(lines));
            }
        }

        TEST(MjcfBuiltinMesh, WhatMuJoCoRefusesIsRefused)
        {
            struct Case
            {
                const char* mesh;
                const char* message;
            };
            // Params that count something lose their fraction before the check, so a plate with
            // 0.5 rows is reported as having 0. Counts that pass may still give no solid: a cone
            // with 2 edges has two rings of 2 points, and a plate of 4 by 1 is a single line of
            // points.
            const Case cases[] = {
                { R"(builtin="sphere" params="1 2")", "a builtin sphere takes 1 param, not 2" },
                { R"(builtin="sphere")", "a builtin sphere takes 1 param, not 0" },
                { R"(builtin="sphere" params="5")", "a builtin sphere takes 0 to 4 subdivisions, not 5" },
                { R"(builtin="hemisphere" params="11")", "a builtin hemisphere takes a resolution of 0 to 10, not 11" },
                { R"(builtin="hemisphere" params="-1")", "a builtin hemisphere takes a resolution of 0 to 10, not -1" },
                { R"(builtin="cone" params="3")", "a builtin cone takes 2 params, not 1" },
                { R"(builtin="cone" params="-3 1")", "a builtin cone takes an edge count of 0 or more, not -3" },
                { R"(builtin="cone" params="2 1")", "a builtin cone makes 4 points that span no solid" },
                { R"(builtin="cone" params="0 1")", "a builtin cone makes 0 points that span no solid" },
                { R"(builtin="supersphere" params="2 1 1")", "a builtin supersphere takes a resolution of 3 or more, not 2" },
                { R"(builtin="supersphere" params="3 -1 1")", "a builtin supersphere takes an exponent e of 0 or more, not -1" },
                { R"(builtin="supersphere" params="3 1 -0.5")", "a builtin supersphere takes an exponent n of 0 or more, not -0.5" },
                { R"(builtin="supertorus" params="3 0 1 1")", "a builtin supertorus takes a radius above 0 up to 1, not 0" },
                { R"(builtin="supertorus" params="3 1.5 1 1")", "a builtin supertorus takes a radius above 0 up to 1, not 1.5" },
                { R"(builtin="supertorus" params="3 0.5 0 1")", "a builtin supertorus takes an exponent s above 0, not 0" },
                { R"(builtin="supertorus" params="3 0.5 1 0")", "a builtin supertorus takes an exponent t above 0, not 0" },
                { R"(builtin="wedge" params="0 1 60 60 0")", "a builtin wedge takes a column count of 1 or more, not 0" },
                { R"(builtin="wedge" params="2 2 181 60 0")", "a builtin wedge takes a horizontal field of view above 0 up to 180, not 181" },
                { R"(builtin="wedge" params="2 2 60 91 0")", "a builtin wedge takes a vertical field of view above 0 up to 90, not 91" },
                { R"(builtin="wedge" params="2 2 60 60 1.5")", "a builtin wedge takes a gamma of 0 to 1, not 1.5" },
                { R"(builtin="wedge" params="2 2 60 60 0")", "a builtin wedge makes 4 points that span no solid" },
                { R"(builtin="plate" params="2 0.5")", "a builtin plate takes a row count of 1 or more, not 0" },
                { R"(builtin="plate" params="4 1")", "a builtin plate makes 4 points that span no solid" },
                { R"(builtin="bogus" params="1")", "builtin 'bogus' is no mesh MuJoCo makes" },
                { R"(builtin="sphere" params="1" file="ball.obj")", "a builtin sphere cannot take a mesh file as well" },
                { R"(builtin="sphere" params="1" vertex="0 0 0 1 0 0 0 1 0 0 0 1")", "a builtin sphere cannot take a vertex list as well" },
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.mesh);
                ParsedModel model;
                // Only part of the text is compared, so the file and line in front of the mesh
                // name are left open.
                EXPECT_THAT(RefusalOf(model, WithAssets(std::string(R"(<mesh name="m" )") + c.mesh + "/>")),
                            testing::HasSubstr("mesh 'm': " + std::string(c.message)));
                EXPECT_FALSE(model.importer.parsed());
                // The same file goes to MuJoCo, which must fail to compile it as well. This keeps
                // the table from listing a mesh that MuJoCo would accept.
                const std::vector<std::string> compiled = MujocoTest::StageCheckerLines({ "compile", (model.folder.Path() / "model.xml").string() });
                ASSERT_EQ(1u, compiled.size());
                EXPECT_THAT(compiled[0], testing::HasSubstr(R"("compiled":false)")) << "MuJoCo compiles it";
            }
        }

        TEST(MjcfBuiltinMesh, AMeshOfMoreCornersThanTheImporterTakesIsRefused)
        {
            // MuJoCo makes any of these; a few characters must not ask for gigabytes.
            const char* const params[] = { R"(builtin="supertorus" params="1025 0.5 1 1")", R"(builtin="cone" params="1e30 1")",
                                           R"(builtin="plate" params="2000000 1")", R"(builtin="wedge" params="1024 1025 60 60 0")" };
            // The limit is 1024 * 1024 corners. The torus asks for 1025 * 1025 = 1050625, the
            // wedge for 1024 * 1025 = 1049600 and the plate for 2000000, while the cone's 1e30
            // edges fit no 64-bit integer, so such a count has to be judged before it is turned
            // into one.
            for (const char* mesh : params)
            {
                SCOPED_TRACE(mesh);
                ParsedModel model;
                EXPECT_THAT(RefusalOf(model, WithAssets(std::string(R"(<mesh name="m" )") + mesh + "/>")),
                            testing::HasSubstr("has more corners than the importer takes (1048576)"));
            }
            // The largest that is taken.
            ParsedModel largest(WithAssets(R"(<mesh name="m" builtin="supertorus" params="1024 0.5 1 1"/>)"));
            ASSERT_TRUE(largest.importer.parsed());
            // A resolution of 1024 gives 1024 * 1024 corners, exactly the limit, so the limit
            // itself is still allowed.
            EXPECT_EQ(mujoco::MaxBuiltinMeshVertices, largest.importer.model().meshes.at("m").mesh->vertices.size());
        }
    } // namespace BuiltinMeshes
} // namespace
