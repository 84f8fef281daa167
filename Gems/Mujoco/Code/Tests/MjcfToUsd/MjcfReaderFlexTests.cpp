/*
 * Checks how flexcomp elements are read: their attributes, their orientation forms and the mesh
 * files they name. Tests without files use ParsedModel alone; those that load a mesh use
 * FlexModel, because the mesh path has to come out absolute and that needs the model's own path in
 * the configuration. A loaded mesh is shared through the model's mesh table under "flex:" plus the
 * file text as written, with its path in assetFiles under the same key, while each component keeps
 * its own meshPath. An unusable file either ends the import with an MJCFError or just leaves the
 * tables empty.
 */
#include "MjcfTestModel.h"

#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Common/MjcfOrientation.h>
#include <Importer/MjcfToUsd/Read/MjcfParser.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace
{
    using mujoco::MJCFFlexComp;
    using mujoco::MJCFOrientation;
    using MujocoTest::ParsedModel;

    // One triangle as OBJ text: three vertices and a face whose indices count from 1.
    const std::string FlexTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

    //! A model whose file path the configuration knows, as the pipeline sets it.
    struct FlexModel : ParsedModel
    {
        // The folder belongs to the base and exists by the time this body runs. Nothing is parsed
        // yet, so a test can still write its mesh files first and call Parse afterwards.
        FlexModel() { config.mjcf_path = (folder.Path() / "model.xml").string(); }
    };

    std::string WithFlexMesh(const std::string& file)
    {
        // The file name goes into the attribute unescaped, so it must hold no quote or other XML
        // special character. With this meshdir, "skin.obj" means meshes/skin.obj. The text is a
        // single line, which the error test below counts on.
        return R"(<mujoco><compiler meshdir="meshes"/><worldbody><flexcomp type="mesh" file=")" + file + R"("/></worldbody></mujoco>)";
    }

    TEST(MjcfReaderFlex, AnEmptyFlexCompKeepsItsDefaults)
    {
        ParsedModel model(R"(<mujoco><worldbody><flexcomp/></worldbody></mujoco>)");
        ASSERT_EQ(1u, model.importer.model().worldBody.flexcomps.size());
        const MJCFFlexComp& flex = model.importer.model().worldBody.flexcomps[0];
        // A component built without any input supplies the expected count and spacing, so the test
        // does not repeat those numbers.
        const MJCFFlexComp defaults;
        EXPECT_EQ("<flexcomp/>\n", flex.xml);
        EXPECT_EQ("grid", flex.type);
        EXPECT_EQ(2, flex.dim);
        EXPECT_EQ("full", flex.dof);
        EXPECT_EQ(defaults.count, flex.count);
        EXPECT_EQ(defaults.spacing, flex.spacing);
        EXPECT_FALSE(flex.orientation.hasQuat);
        EXPECT_EQ(MJCFOrientation::None, flex.orientation.type);
        // With neither a quat nor another form given, the rotation must equal a default QuatD.
        EXPECT_EQ(mujoco::QuatD{}, mujoco::flexRotation(flex, model.importer.model().compiler));
        EXPECT_TRUE(flex.file.empty());
        EXPECT_TRUE(flex.meshPath.empty());
    }

    TEST(MjcfReaderFlex, Attributes)
    {
        ParsedModel model(R"(<mujoco><worldbody><body><flexcomp name="cloth" dim="3" dof="radial" type="box" count="3 4 x"
            spacing="0.1 0.2 0.3" mass="2" inertiabox="0.1" rigid="true" pos="1 2 3" quat="0 1 0 0" scale="2 2 2" radius="0.01"
            material="m" rgba="1 0 0 1" group="3" flatskin="1" origin="1 1 1"><edge equality="true"/></flexcomp></body></worldbody></mujoco>)");
        const MJCFFlexComp& flex = model.importer.model().bodies.at(0)->flexcomps.at(0);
        EXPECT_EQ("cloth", flex.name);
        EXPECT_EQ(3, flex.dim);
        EXPECT_EQ("radial", flex.dof);
        EXPECT_EQ("box", flex.type);
        // The third word is no number: 3 and 4 are taken and the last count stays at 10 instead of
        // failing the import.
        EXPECT_EQ((std::array<std::uint32_t, 3>{ 3, 4, 10 }), flex.count);
        EXPECT_EQ((std::array<float, 3>{ 0.1f, 0.2f, 0.3f }), flex.spacing);
        EXPECT_EQ(2.0f, flex.mass);
        // "true" here and "1" for flatskin both count as set.
        EXPECT_TRUE(flex.rigid);
        EXPECT_TRUE(flex.flatskin);
        // MJCF's w x y z 0 1 0 0: half a turn about x.
        EXPECT_EQ((mujoco::QuatD{ 1, 0, 0, 0 }), mujoco::flexRotation(flex, model.importer.model().compiler));
        EXPECT_EQ("m", flex.material);
        EXPECT_EQ(3, flex.group);
        // The kept text includes child elements, printed on their own indented lines, so the edge
        // settings survive in xml.
        EXPECT_NE(std::string::npos, flex.xml.find("\n    <edge equality=\"true\"/>\n"));
    }

    TEST(MjcfReaderFlex, TheLastAlternativeOrientationWins)
    {
        struct Case
        {
            const char* attributes;
            std::int32_t type;
        };
        // The type tells only the alternative forms apart. A quat alone therefore gives None, as
        // the last row shows; whether a quat was given is held in hasQuat. The order in which the
        // attributes are written has no effect: zaxis wins although euler follows it.
        const Case cases[] = {
            { R"(axisangle="0 0 1 90")", MJCFOrientation::AxisAngle },
            { R"(xyaxes="1 0 0 0 1 0")", MJCFOrientation::XYAxes },
            { R"(zaxis="0 0 1")", MJCFOrientation::ZAxis },
            // Of several forms the last in the order euler, axisangle, xyaxes, zaxis, as for every element kind.
            { R"(euler="0 0 90" axisangle="0 0 1 90")", MJCFOrientation::AxisAngle },
            { R"(zaxis="0 0 1" euler="0 0 90")", MJCFOrientation::ZAxis },
            // A list that ends early is read as the element readers read one: the angle is 0.
            { R"(axisangle="0 0 1")", MJCFOrientation::AxisAngle },
            { R"(quat="0 1 0 0")", MJCFOrientation::None },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.attributes);
            ParsedModel model(std::string("<mujoco><worldbody><flexcomp ") + c.attributes + "/></worldbody></mujoco>");
            EXPECT_EQ(c.type, model.importer.model().worldBody.flexcomps.at(0).orientation.type);
        }
        ParsedModel model(R"(<mujoco><worldbody><flexcomp axisangle="0 0 1 90"/></worldbody></mujoco>)");
        // The angle stays 90 as written. flexRotation takes the compiler settings as an argument,
        // so the turn is worked out there and not while reading.
        EXPECT_EQ((std::array<double, 4>{ 0, 0, 1, 90 }), model.importer.model().worldBody.flexcomps.at(0).orientation.axisangle);
    }

    TEST(MjcfReaderFlex, MeshFilesAreLoadedOnce)
    {
        FlexModel model;
        model.folder.Write("meshes/parts/skin.obj", FlexTriangle);
        // Both components write the same file text and so share one mesh entry, although one has a
        // scale and lies in the world and the other lies in a body.
        model.Parse(R"(<mujoco><compiler meshdir="meshes"/><worldbody><flexcomp type="mesh" file="parts/skin.obj" scale="2 2 2"/>
            <body><flexcomp type="mesh" file="parts/skin.obj" name="second"/></body></worldbody></mujoco>)");
        ASSERT_TRUE(model.importer.parsed());
        const std::filesystem::path expected = (model.folder.Path() / "meshes/parts/skin.obj").lexically_normal();
        ASSERT_EQ(1u, model.importer.model().meshes.count("flex:parts/skin.obj"));
        const auto& info = model.importer.model().meshes.at("flex:parts/skin.obj");
        // The entry could exist with no mesh in it; stopping here keeps the lines below from
        // following a null pointer.
        ASSERT_TRUE(info.mesh);
        EXPECT_EQ("flex:parts/skin.obj", info.mesh->name);
        EXPECT_EQ(3u, info.mesh->vertices.size());
        // The component's own scale is not applied to the shared mesh.
        EXPECT_EQ((mujoco::Vec3{ 1, 1, 1 }), info.scale);
        EXPECT_EQ(expected.string(), model.importer.model().assetFiles.at("flex:parts/skin.obj"));
        EXPECT_EQ(expected, model.importer.model().worldBody.flexcomps.at(0).meshPath);
        EXPECT_EQ(expected, model.importer.model().bodies.at(0)->flexcomps.at(0).meshPath);
    }

    TEST(MjcfReaderFlex, MeshFilesThatCannotBeUsed)
    {
        // Without the model's own path the file cannot be resolved to an absolute one.
        ParsedModel relative;
        // The mesh does exist, so the refusal can come only from the path and not from a file that
        // was not found.
        relative.folder.Write("meshes/skin.obj", FlexTriangle);
        try
        {
            relative.Parse(WithFlexMesh("skin.obj"));
            // A try block is used in place of EXPECT_THROW because the error's reason, element,
            // line and file are all checked.
            ADD_FAILURE() << "a relative mesh path was accepted";
        }
        catch (const mujoco::MJCFError& error)
        {
            EXPECT_EQ("invalid mesh", error.reason());
            EXPECT_EQ("flexcomp", error.element());
            EXPECT_EQ(1, error.line());
            EXPECT_EQ((relative.folder.Path() / "model.xml").string(), error.file());
        }

        // A file outside the model's folder is read where MuJoCo reads it; its
        // copy beside the stage takes its file name alone.
        {
            FlexModel model;
            MujocoTest::TempFolder other;
            other.Write("outside.obj", FlexTriangle);
            // The first step up leaves meshes, the second the model's folder. The path therefore
            // holds only while both temporary folders lie side by side in one parent.
            const std::string file = "../../" + other.Path().filename().string() + "/outside.obj";
            model.Parse(WithFlexMesh(file));
            ASSERT_TRUE(model.importer.parsed());
            // The key keeps the text as written, with its "../../"; the stored path is normalised
            // before the comparison below because it may keep those steps too.
            EXPECT_EQ(1u, model.importer.model().meshes.count("flex:" + file));
            EXPECT_EQ((other.Path() / "outside.obj").string(),
                      std::filesystem::path(model.importer.model().assetFiles.at("flex:" + file)).lexically_normal().string());
        }
        // Only a regular file is read.
        {
            FlexModel model;
            // The folder has a mesh's extension, so its name gives no ground for the refusal.
            std::filesystem::create_directories(model.folder.Path() / "meshes" / "folder.obj");
            EXPECT_THROW(model.Parse(WithFlexMesh("folder.obj")), mujoco::MJCFError);
            EXPECT_TRUE(model.importer.model().meshes.empty());
        }
        // A file that loads no mesh leaves no entry, only the component's path.
        FlexModel model;
        // The content is the same valid triangle; only the extension differs. Unlike the two
        // refusals above, this import succeeds.
        model.folder.Write("meshes/skin.xyz", FlexTriangle);
        model.Parse(WithFlexMesh("skin.xyz"));
        ASSERT_TRUE(model.importer.parsed());
        EXPECT_TRUE(model.importer.model().meshes.empty());
        EXPECT_TRUE(model.importer.model().assetFiles.empty());
        EXPECT_EQ(model.folder.Path() / "meshes/skin.xyz", model.importer.model().worldBody.flexcomps.at(0).meshPath);
    }
} // namespace
