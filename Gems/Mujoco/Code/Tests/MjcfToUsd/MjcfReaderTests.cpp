#include "MjcfTestModel.h"

#include <Importer/MjcfToUsd/MjcfParser.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace
{
    using MujocoTest::ParsedModel;

    std::vector<std::string> BodyNames(const mujoco::MJCFImporter& importer)
    {
        std::vector<std::string> names;
        for (const auto& body : importer.bodies)
        {
            names.push_back(body->name);
        }
        return names;
    }

    TEST(MjcfReader, BaseDirIsThePathUpToItsLastSeparator)
    {
        struct Case
        {
            const char* path;
            const char* baseDir;
        };
        const Case cases[] = {
            { "C:\\models/robot.xml", "C:\\" }, { "robot.xml", "" }, { "/no/such/folder/robot.xml", "/no/such/folder/" },
        };
        for (const Case& c : cases)
        {
            ImportConfig config;
            mujoco::MJCFImporter importer(pxr::UsdStageWeakPtr(), config);
            importer.parse(c.path);
            EXPECT_EQ(c.baseDir, importer.baseDir) << c.path;
            EXPECT_FALSE(importer.parsed) << c.path;
        }
    }

    TEST(MjcfReader, DocumentsThatDoNotLoadAreNotParsed)
    {
        const char* texts[] = { "<mujoco><worldbody></mujoco>", "", "<!-- only a comment -->", "<mujoco" };
        for (const char* text : texts)
        {
            ParsedModel model(text);
            EXPECT_FALSE(model.importer.parsed) << text;
        }
    }

    TEST(MjcfReader, AVeryLongFolderIsRefused)
    {
        ImportConfig config;
        mujoco::MJCFImporter importer(pxr::UsdStageWeakPtr(), config);
        importer.parse(std::string(3000, 'a') + "/model.xml");
        EXPECT_FALSE(importer.parsed);
    }

    TEST(MjcfReader, CompilerSettings)
    {
        struct Case
        {
            const char* attributes;
            bool angle;
            bool autolimits;
            const char* eulerseq;
            const char* meshdir;
        };
        const Case cases[] = {
            { "", false, false, "xyz", "" },
            { R"(angle="radian" eulerseq="zyx" meshdir="meshes/" autolimits="true")", true, true, "zyx", "meshes/" },
            { R"(angle="degree" eulerseq="" autolimits="yes")", false, false, "xyz", "" },
            { R"(angle="Radian" autolimits="1")", false, true, "xyz", "" },
        };
        for (const Case& c : cases)
        {
            ParsedModel model(std::string("<mujoco><compiler ") + c.attributes + "/></mujoco>");
            const mujoco::MJCFCompiler& compiler = model.importer.compiler;
            SCOPED_TRACE(c.attributes);
            EXPECT_TRUE(model.importer.parsed);
            EXPECT_EQ(c.angle, compiler.angle);
            EXPECT_EQ(c.autolimits, compiler.autolimits);
            EXPECT_EQ(c.eulerseq, compiler.eulerseq);
            EXPECT_EQ(c.meshdir, compiler.meshdir);
        }
    }

    TEST(MjcfReader, TopLevelIncludesAreWalkedFirstAndStopAtTheFirstThatFails)
    {
        ParsedModel model;
        model.folder.Write("a.xml", R"(<mujoco><worldbody><body name="a"/></worldbody></mujoco>)");
        model.folder.Write("c.xml", R"(<mujoco><worldbody><body name="c"/></worldbody></mujoco>)");
        model.Parse(R"(<mujoco>
            <include file="a.xml"/><include/><include file="c.xml"/>
            <worldbody><body name="main"/></worldbody></mujoco>)");
        ASSERT_TRUE(model.importer.parsed);
        EXPECT_THAT(BodyNames(model.importer), testing::ElementsAre("a", "main"));
    }

    TEST(MjcfReader, IncludesOfIncludedFilesAreNotFollowedSoTheirCountCannotMultiply)
    {
        // Every file includes the next one twice, 20 levels deep: followed,
        // that would be a million files.
        ParsedModel model;
        for (int level = 1; level <= 20; ++level)
        {
            const std::string next = "<include file=\"inc" + std::to_string(level + 1) + ".xml\"/>";
            model.folder.Write("inc" + std::to_string(level) + ".xml",
                "<mujoco>" + next + next + "<worldbody><body name=\"b" + std::to_string(level) + "\"/></worldbody></mujoco>");
        }
        const auto started = std::chrono::steady_clock::now();
        model.Parse(R"(<mujoco><include file="inc1.xml"/><worldbody><body name="main"/></worldbody></mujoco>)");
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        ASSERT_TRUE(model.importer.parsed);
        EXPECT_THAT(BodyNames(model.importer), testing::ElementsAre("b1", "main"));
    }

    TEST(MjcfReader, IncludedFilesUseTheMainFilesCompilerSettings)
    {
        ParsedModel model;
        model.folder.Write("part.xml", R"(<mujoco><worldbody><body name="p" euler="1 0 0"/></worldbody></mujoco>)");
        model.Parse(R"(<mujoco><compiler angle="radian"/><include file="part.xml"/></mujoco>)");
        ASSERT_EQ(1u, model.importer.bodies.size());
        EXPECT_NEAR(0.4794255f, model.importer.bodies[0]->quat.x, 1e-6f);
    }

    TEST(MjcfReader, WorldBodyIncludesAddTheirBodies)
    {
        ParsedModel model;
        model.folder.Write("parts/arm.xml", R"(<mujoco><body name="arm"/><geom name="ignored"/></mujoco>)");
        model.Parse(R"(<mujoco><worldbody><include file="parts/arm.xml"/><body name="base"/></worldbody></mujoco>)");
        EXPECT_THAT(BodyNames(model.importer), testing::ElementsAre("arm", "base"));
        EXPECT_TRUE(model.importer.worldBody.geoms.empty());
    }

    TEST(MjcfReader, IncludesOutsideTheModelFolderAreRefused)
    {
        // Each include names a file that exists, next to the model's folder.
        const char* models[] = {
            R"(<mujoco><include file="../outside.xml"/></mujoco>)",
            R"(<mujoco><worldbody><include file="../outside.xml"/></worldbody></mujoco>)",
            R"(<mujoco><worldbody><body name="b"><include file="sub/../../outside.xml"/></body></worldbody></mujoco>)",
        };
        for (const char* text : models)
        {
            ParsedModel model;
            model.folder.Write("outside.xml", R"(<mujoco><worldbody><body name="stolen"/></worldbody></mujoco>)");
            try
            {
                model.Parse(text, "model/model.xml");
                ADD_FAILURE() << "accepted " << text;
            }
            catch (const std::runtime_error& error)
            {
                EXPECT_THAT(error.what(), testing::HasSubstr("outside the model's folder")) << text;
            }
            EXPECT_FALSE(model.importer.parsed);
        }
    }

    TEST(MjcfReader, SecondTopLevelDefaultEndsTheWalkOfItsDocument)
    {
        ParsedModel model(R"(<mujoco><default/><default/><worldbody><body name="b"/></worldbody></mujoco>)");
        EXPECT_TRUE(model.importer.parsed);
        EXPECT_TRUE(model.importer.bodies.empty());
    }

    TEST(MjcfReader, TopLevelDefaultClassBecomesTheDefaultClassName)
    {
        ParsedModel model;
        model.folder.Write("inc.xml", R"(<mujoco><default class="arm"/></mujoco>)");
        model.Parse(R"(<mujoco><include file="inc.xml"/><worldbody/></mujoco>)");
        EXPECT_EQ("arm", model.importer.defaultClassName);
        EXPECT_EQ(1u, model.importer.classes.count("arm"));

        ParsedModel other;
        other.folder.Write("inc.xml", R"(<mujoco><default class="arm"/></mujoco>)");
        other.Parse(R"(<mujoco><include file="inc.xml"/><default class="leg"/></mujoco>)");
        EXPECT_EQ("leg", other.importer.defaultClassName);
    }

    TEST(MjcfReader, UnsupportedWorldGeomsAreDropped)
    {
        ParsedModel model(R"(<mujoco><worldbody><geom type="Box"/><geom type="plane"/><geom/></worldbody></mujoco>)");
        ASSERT_EQ(2u, model.importer.worldBody.geoms.size());
        EXPECT_EQ(mujoco::GeomPlane, model.importer.worldBody.geoms[0]->type);
        // World geoms are named by the writers, not here.
        EXPECT_EQ("", model.importer.worldBody.geoms[1]->name);
    }

    TEST(MjcfReader, UnnamedElementsAreNumberedFromZeroInEachDocument)
    {
        ParsedModel model;
        model.folder.Write("inc.xml", R"(<mujoco><worldbody><body><geom/></body></worldbody></mujoco>)");
        model.Parse(R"(<mujoco><include file="inc.xml"/><worldbody><body><geom/><geom/></body></worldbody></mujoco>)");
        ASSERT_EQ(2u, model.importer.bodies.size());
        EXPECT_EQ("_body_0", model.importer.bodies[0]->name);
        EXPECT_EQ("_geom_0", model.importer.bodies[0]->geoms[0]->name);
        EXPECT_EQ("_body_0", model.importer.bodies[1]->name);
        EXPECT_EQ("_geom_1", model.importer.bodies[1]->geoms[1]->name);
    }

    TEST(MjcfReader, IndexingListsCollisionGeomsAndBodies)
    {
        ParsedModel model(R"(<mujoco><worldbody><geom name="floor" type="plane"/>
            <body name="a"><geom name="g1"/><geom name="visual" contype="0" conaffinity="0"/>
              <body name="b"><geom name="g2" contype="0"/><geom name="g1"/></body></body>
            </worldbody></mujoco>)");
        const auto& importer = model.importer;
        ASSERT_EQ(3u, importer.collisionGeoms.size());
        EXPECT_EQ("g2", importer.collisionGeoms[1]->name);
        EXPECT_EQ(0u, importer.collisionGeomIndex.count("visual"));
        EXPECT_EQ(0u, importer.collisionGeomIndex.count("floor"));
        EXPECT_EQ(2, importer.collisionGeomIndex.at("g1"));
        ASSERT_EQ(2u, importer.bodyByName.size());
        EXPECT_EQ("b", importer.bodyByName.at("b")->name);
    }
} // namespace
