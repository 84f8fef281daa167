/*
 * Checks how the MJCF reader turns a main file and its includes into one model, and how it refuses
 * input it cannot represent. Most tests write their files into the folder of a ParsedModel, call
 * Parse and inspect the importer's model, indexes and parsed flag. Extra files have to be written
 * before Parse, because the includes are opened while it runs. A refusal arrives as an MJCFError
 * whose text holds the file and, where one is known, the line and element, and the flag then stays
 * false. Many tests run a table of cases with a fresh model for each, since an importer reads one
 * file only.
 */
#include "MjcfTestModel.h"

#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Read/MjcfParser.h>

#include <pxr/usd/usd/stage.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using MujocoTest::ParsedModel;

    // Lists the top-level bodies in reading order. Nested bodies sit in their parent's children
    // and do not appear here.
    std::vector<std::string> BodyNames(const mujoco::MJCFImporter& importer)
    {
        std::vector<std::string> names;
        for (const auto& body : importer.model().bodies)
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
        // The separator stays at the end of the folder part, so a file name can be appended
        // directly. A bare file name has no folder part and gives an empty string.
        const Case cases[] = {
            { "C:\\models/robot.xml", "C:\\" }, { "robot.xml", "" }, { "/no/such/folder/robot.xml", "/no/such/folder/" },
        };
        for (const Case& c : cases)
        {
            ImportConfig config;
            // The empty stage pointer is enough here, because parse fills the importer's own
            // records.
            mujoco::MJCFImporter importer(pxr::UsdStageWeakPtr(), config);
            // None of the files exists.
            EXPECT_THROW(importer.parse(c.path), mujoco::MJCFError) << c.path;
            // The folder is worked out before the file is opened, so it is set even though parse
            // threw.
            EXPECT_EQ(c.baseDir, importer.model().baseDir) << c.path;
            EXPECT_FALSE(importer.parsed()) << c.path;
        }
    }

    TEST(MjcfReader, DocumentsThatDoNotLoadAreRefusedNamingFileAndLine)
    {
        struct Case
        {
            const char* text;
            // Zero where no line can be named, as for an empty document or one that holds nothing
            // but a comment.
            int line;
            const char* reason;
        };
        const Case cases[] = {
            { "<mujoco>\n<worldbody>\n</mujoco>", 2, "Load mjcf failed: Error=XML_ERROR_MISMATCHED_ELEMENT" }, // the unclosed element
            { "", 0, "Load mjcf failed: Error=XML_ERROR_EMPTY_DOCUMENT" },
            { "<!-- only a comment -->", 0, "Load mjcf failed: the document has no element" },
            { "<mujoco", 1, "Load mjcf failed: Error=XML_ERROR_PARSING_ELEMENT" },
            // MuJoCo's check takes a URDF robot too; read as MJCF it gave an empty stage and a success.
            { "<?xml version=\"1.0\"?>\n<robot name=\"arm\"><link name=\"base\"/></robot>", 2,
              "Load mjcf failed: the root element is <robot>, not <mujoco>" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.text);
            // Built without text, so nothing is read yet. Parse is then called inside the try
            // block, and the model stays available for checks after the exception.
            ParsedModel model;
            try
            {
                model.Parse(c.text);
                ADD_FAILURE() << "parsed";
            }
            catch (const mujoco::MJCFError& error)
            {
                // Parse was given no file name, so the document was written as model.xml in the
                // test's folder.
                EXPECT_EQ((model.folder.Path() / "model.xml").string(), error.file());
                EXPECT_EQ(c.line, error.line());
                // Just the beginning is compared, since the XML library's own details may follow
                // it.
                EXPECT_THAT(error.reason(), testing::StartsWith(c.reason));
                // The failure concerns the document as a whole, so no element is named.
                EXPECT_EQ("", error.element());
            }
            EXPECT_FALSE(model.importer.parsed());
        }
    }

    TEST(MjcfReader, AVeryLongFolderIsRefused)
    {
        ImportConfig config;
        mujoco::MJCFImporter importer(pxr::UsdStageWeakPtr(), config);
        // The folder part alone is 3000 characters, past the limit of 2047 bytes that the message
        // states. The error has no line number, because no file was opened.
        const std::string path = std::string(3000, 'a') + "/model.xml";
        try
        {
            importer.parse(path);
            ADD_FAILURE() << "parsed";
        }
        catch (const mujoco::MJCFError& error)
        {
            EXPECT_EQ(path + ": Load mjcf failed: the folder part of the path is longer than 2047 bytes", error.what());
        }
        EXPECT_FALSE(importer.parsed());
    }

    TEST(MjcfReader, RefusalsNameTheFileTheElementCameFromAndItsLine)
    {
        struct Case
        {
            const char* model;
            const char* expected; // after the folder; "@" stands for the folder's path
        };
        // Some cases hold a setting that is accepted next to one that is not, to show which one is
        // named. Disabling gravity passes, so the refusal names constraint, and it comes from the
        // second option element, so later sections are checked too. A boundinertia of 0 and a
        // settotalmass of -1 change nothing, so the refusals name boundmass and boundinertia
        // instead.
        const Case cases[] = {
            { "<mujoco>\n  <default>\n    <default/></default></mujoco>", "@/model.xml:3: default: nested in class 'main' without a class attribute" },
            { R"(<mujoco><include file="parts/classes.xml"/></mujoco>)",
              "@/parts/classes.xml:2: default: nested in class 'main' without a class attribute" },
            { R"(<mujoco><asset><include file="parts/terrain.xml"/></asset></mujoco>)",
              "@/parts/terrain.xml:2: hfield 'ground': elevation value 'high' is not a number" },
            { R"(<mujoco><worldbody><include file="parts/bodies.xml"/></worldbody></mujoco>)",
              "@/parts/bodies.xml:2: geom: user value 'wide' is not a number" },
            { R"(<mujoco><worldbody><body name="b"><include file="parts/bodies.xml"/></body></worldbody></mujoco>)",
              "@/parts/bodies.xml:2: geom: user value 'wide' is not a number" },
            // The include element itself belongs to the including file.
            { "<mujoco>\n<include file=\"parts\"/></mujoco>", "@/model.xml:2: include: 'parts' is not a regular file" },
            // What the stage could not show as the model has it.
            { "<mujoco><asset>\n<mesh name=\"hand\" file=\"usd:parts/hand.usda\" refpos=\"0 0 1\"/></asset></mujoco>",
              "@/model.xml:2: mesh 'hand': refpos and refquat cannot be applied to a USD mesh, whose points stay in its file" },
            { "<mujoco><asset>\n<mesh name=\"hand\" file=\"parts/hand.usda\" refquat=\"0 0 0 1\"/></asset></mujoco>",
              "@/model.xml:2: mesh 'hand': refpos and refquat cannot be applied to a USD mesh, whose points stay in its file" },
            { "<mujoco><option>\n<flag contact=\"disable\"/></option></mujoco>",
              "@/model.xml:2: flag: contact is disabled, which the stage cannot hold: its collision shapes always collide" },
            { "<mujoco><option/><option>\n<flag gravity=\"disable\" constraint=\"disable\"/></option></mujoco>",
              "@/model.xml:2: flag: constraint is disabled, which the stage cannot hold: its collision shapes always collide" },
            { "<mujoco>\n<compiler settotalmass=\"10\"/></mujoco>",
              "@/model.xml:2: compiler: settotalmass changes the masses or inertias the model gives, which the stage keeps as given" },
            { "<mujoco>\n<compiler boundmass=\"0.5\" boundinertia=\"0\"/></mujoco>",
              "@/model.xml:2: compiler: boundmass changes the masses or inertias the model gives, which the stage keeps as given" },
            { "<mujoco>\n<compiler settotalmass=\"-1\" boundinertia=\"1e-3\"/></mujoco>",
              "@/model.xml:2: compiler: boundinertia changes the masses or inertias the model gives, which the stage keeps as given" },
            { "<mujoco><asset>\n<mesh name=\"notch\" vertex=\"0 0 0 1 0 0 0 1 0 0 0 1 .2 .2 .2\" face=\"0 1 4 1 2 4 2 0 4 0 1 3 1 2 3 2 0 3\"/>"
              "</asset></mujoco>",
              "@/model.xml:2: mesh 'notch': faces given inline are not read; give the mesh as a file, or its points alone for their convex hull" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.model);
            ParsedModel model;
            model.folder.Write("parts/classes.xml", "<mujoco>\n<default><default><joint/></default></default></mujoco>");
            model.folder.Write("parts/terrain.xml", "<mujoco>\n<hfield name=\"ground\" elevation=\"1 high\"/></mujoco>");
            model.folder.Write("parts/hand.usda", "#usda 1.0\n");
            model.folder.Write("parts/bodies.xml",
                               "<mujoco><body name=\"b\">\n<geom class=\"SPH_MULTI_POINT_CONNECTOR\" user=\"wide\"/></body></mujoco>");
            std::string expected = c.expected;
            // Replaces the leading "@", one character at position 0, with the folder's path, which
            // is known only once the model object exists. Each expected text must therefore begin
            // with "@".
            expected.replace(0, 1, model.folder.Path().string());
            try
            {
                model.Parse(c.model);
                ADD_FAILURE() << "parsed";
            }
            catch (const mujoco::MJCFError& error)
            {
                EXPECT_EQ(expected, error.what());
            }
            EXPECT_FALSE(model.importer.parsed());
        }
    }

    //! The geoms' mass and moments are summed in double; a body's own values
    //! are floats, and a sum past their range would reach the stage as infinite.
    TEST(MjcfReader, MassFromGeomsPastFloatRangeIsRefusedNamingTheBody)
    {
        struct Case
        {
            const char* geom;
            const char* quantity;
        };
        // The box has half sizes of 1e13, so its volume alone is 8e39, past the largest float of
        // about 3.4e38. The sphere is given a mass of 1, which fits, but its moment is 2/5 * 1 *
        // (1e20)^2 = 4e39, so there the inertia is what is refused.
        const Case cases[] = {
            { R"(<geom type="box" size="1e13 1e13 1e13"/>)", "mass" },
            { R"(<geom type="sphere" size="1e20" mass="1"/>)", "inertia" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.geom);
            ParsedModel model;
            // Stays empty if nothing is thrown, and the substring check at the end then fails, so
            // this test needs no ADD_FAILURE.
            std::string error;
            try
            {
                // The body has a valid inertial element of its own. With inertiafromgeom set to
                // true the geoms' sums replace it, so the range check has to look at those sums.
                model.Parse(std::string(R"(<mujoco><compiler inertiafromgeom="true"/><worldbody><body name="heavy">)"
                                        R"(<inertial mass="1" pos="0 0 0" diaginertia="1 1 1"/>)") +
                            c.geom + "</body></worldbody></mujoco>");
            }
            catch (const std::exception& e)
            {
                error = e.what();
            }
            EXPECT_THAT(error, testing::HasSubstr(std::string("body 'heavy': the ") + c.quantity + " its geoms give is out of float range"));
        }
    }

    TEST(MjcfReader, NumbersPastTheirTypeOrWithTextGluedOnAreRefusedNamingFileLineAndValue)
    {
        // Written as they scan, they would be infinities or NaNs in the stage,
        // which other USD readers reject; MuJoCo itself keeps the large ones
        // in double, and compiles a NaN. An integer its field cannot hold, or
        // a number with text glued on, kept the default or the prefix, so the
        // model was read as some other model than the one written.
        struct Case
        {
            const char* element;
            const char* expected; // after "<folder>/model.xml:3: "
        };
        // The limits depend on the field. 3.5e38 is just past the largest float, about 3.4e38, and
        // -2147483649 is one below the smallest 32-bit signed integer. The flexcomp count is
        // unsigned, so -1 is refused, as is 4294967296, which is 2^32. Where a list holds several
        // numbers, the message quotes just the bad one. The nan(7) case needs the x delimiter in
        // its raw string, because the text contains a parenthesis followed by a quote, which would
        // otherwise end the literal.
        const Case cases[] = {
            { R"(<body name="a" pos="0 -1e308 0"/>)", "body 'a': pos value '-1e308' is out of float range" },
            { R"(<body name="a"><geom size="1e39"/></body>)", "geom: size value '1e39' is out of float range" },
            { R"(<body name="a"><joint range="-inf inf"/></body>)", "joint: range value '-inf' is out of float range" },
            { R"(<site name="s" quat="1 0 0 3.5e38"/>)", "site 's': quat value '3.5e38' is out of float range" },
            { R"(<camera name="c" sensorsize="1e39 1"/>)", "camera 'c': sensorsize value '1e39' is out of float range" },
            { R"(<body name="a" pos="0 nan 0"/>)", "body 'a': pos value 'nan' is not a finite number" },
            { R"(<body name="a"><geom pos="-NaN 0 0" size="1"/></body>)", "geom: pos value '-NaN' is not a finite number" },
            { R"x(<replicate count="2" offset="0 0 nan(7)"><geom size="1"/></replicate>)x", "replicate: offset value 'nan(7)' is not a finite number" },
            { R"(<camera name="c" fovy="nan"/>)", "camera 'c': fovy value 'nan' is not a finite number" },
            { R"(<body name="a"><joint range="0 NAN"/></body>)", "joint: range value 'NAN' is not a finite number" },
            { R"(<replicate count="99999999999"><geom size="1"/></replicate>)", "replicate: count value '99999999999' is out of integer range" },
            { R"(<body name="a"><geom size="1" group="-2147483649"/></body>)", "geom: group value '-2147483649' is out of integer range" },
            { R"(<flexcomp dim="99999999999"/>)", "flexcomp: dim value '99999999999' is out of integer range" },
            { R"(<flexcomp count="2 -1 3"/>)", "flexcomp: count value '-1' is out of integer range" },
            { R"(<flexcomp count="2 4294967296 3"/>)", "flexcomp: count value '4294967296' is out of integer range" },
            { R"(<replicate count="3x"><geom size="1"/></replicate>)", "replicate: count value '3x' is not a number" },
            { R"(<body name="a" pos="1.5x 0 0"/>)", "body 'a': pos value '1.5x' is not a number" },
            { R"(<body name="a" pos="0,5 0 0"/>)", "body 'a': pos value '0,5' is not a number" },
            { R"(<camera name="c" fovy="45deg"/>)", "camera 'c': fovy value '45deg' is not a number" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.element);
            ParsedModel model;
            try
            {
                model.Parse(std::string("<mujoco>\n<worldbody>\n") + c.element + "\n</worldbody></mujoco>");
                ADD_FAILURE() << "parsed";
            }
            catch (const mujoco::MJCFError& error)
            {
                EXPECT_EQ((model.folder.Path() / "model.xml").string() + ":3: " + c.expected, error.what());
            }
            EXPECT_FALSE(model.importer.parsed());
        }

        // Within float range, and below it (as zero), values are read as before.
        ParsedModel model(R"(<mujoco><worldbody><body name="a" pos="3e38 1e-50 -2"/></worldbody></mujoco>)");
        ASSERT_EQ(1u, model.importer.model().bodies.size());
        // 3e38 is still below the float limit of about 3.4e38. 1e-50 is smaller than the smallest
        // float above zero, about 1.4e-45, and so becomes 0.
        EXPECT_EQ((mujoco::Vec3{ 3e38f, 0.0f, -2.0f }), model.importer.model().bodies[0]->pos);
    }

    TEST(MjcfReader, CompilerSettings)
    {
        struct Case
        {
            const char* attributes;
            // True means radians, false means degrees.
            bool angle;
            bool autolimits;
            const char* eulerseq;
            const char* meshdir;
        };
        // Keywords are compared exactly: "Radian" with a capital does not switch to radians, and
        // autolimits takes "true" and "1" but not "yes". An empty eulerseq keeps the default "xyz"
        // instead of clearing it.
        const Case cases[] = {
            { "", false, false, "xyz", "" },
            { R"(angle="radian" eulerseq="zyx" meshdir="meshes/" autolimits="true")", true, true, "zyx", "meshes/" },
            { R"(angle="degree" eulerseq="" autolimits="yes")", false, false, "xyz", "" },
            { R"(angle="Radian" autolimits="1")", false, true, "xyz", "" },
        };
        for (const Case& c : cases)
        {
            ParsedModel model(std::string("<mujoco><compiler ") + c.attributes + "/></mujoco>");
            // A reference into the importer, valid as long as this iteration's model lives.
            const mujoco::MJCFCompiler& compiler = model.importer.model().compiler;
            SCOPED_TRACE(c.attributes);
            EXPECT_TRUE(model.importer.parsed());
            EXPECT_EQ(c.angle, compiler.angle);
            EXPECT_EQ(c.autolimits, compiler.autolimits);
            EXPECT_EQ(c.eulerseq, compiler.eulerseq);
            EXPECT_EQ(c.meshdir, compiler.meshdir);
        }
    }

    TEST(MjcfReader, EverySectionAndIncludeIsReadWhereItStands)
    {
        // As MuJoCo merges them: a second worldbody, the includes of included
        // files, a second include under asset and an include inside actuator.
        ParsedModel model;
        // The body stands ahead of the nested include, so "a" must come before "nested" in the
        // result.
        model.folder.Write("a.xml", R"(<mujoco><worldbody><body name="a"/></worldbody><include file="nested.xml"/></mujoco>)");
        model.folder.Write("nested.xml", R"(<mujoco><worldbody><body name="nested"/></worldbody></mujoco>)");
        model.folder.Write("c.xml", R"(<mujoco><worldbody><body name="c"/></worldbody></mujoco>)");
        // The material stands directly under the root, with no asset element around it: the
        // included root's children take the place of the include, which itself stands inside
        // asset. The motor below works the same way inside actuator.
        model.folder.Write("m1.xml", R"(<mujoco><material name="m1"/></mujoco>)");
        model.folder.Write("m2.xml", R"(<mujoco><material name="m2"/></mujoco>)");
        model.folder.Write("motors.xml", R"(<mujoco><motor name="included" joint="j"/></mujoco>)");
        model.Parse(R"(<mujoco>
            <worldbody><body name="first"/></worldbody>
            <include file="a.xml"/>
            <asset><include file="m1.xml"/><include file="m2.xml"/></asset>
            <worldbody><body name="second"><joint name="j"/></body><geom name="floor" type="plane"/></worldbody>
            <include file="c.xml"/>
            <asset><material name="m3"/></asset>
            <actuator><motor name="own" joint="j"/><include file="motors.xml"/></actuator></mujoco>)");
        ASSERT_TRUE(model.importer.parsed());
        // An include is expanded where it stands, so bodies follow the order of the merged
        // document: the ones from a.xml come between the two worldbody elements, and c.xml comes
        // last.
        EXPECT_THAT(BodyNames(model.importer), testing::ElementsAre("first", "a", "nested", "second", "c"));
        ASSERT_EQ(1u, model.importer.model().worldBody.geoms.size());
        // One material each from m1.xml and m2.xml, and m3 from the second asset section.
        EXPECT_EQ(3u, model.importer.model().materials.size());
        ASSERT_EQ(2u, model.importer.model().actuators.size());
    }

    TEST(MjcfReader, IncludesThatDoNotLoadOrRepeatAFileAreRefusedAtTheirLine)
    {
        // MuJoCo refuses them too; a file included once only also keeps
        // includes that include each other twice from multiplying.
        struct Case
        {
            const char* model;
            const char* expected; // after the folder
        };
        // In the chain of numbered files the reader goes down the first include of each file until
        // inc20.xml is read. The second include in inc19.xml then names a file already seen, so
        // the refusal comes from there and not from the main file. For self.xml the first include
        // is accepted, and the one inside it is the repeat.
        const Case cases[] = {
            { "<mujoco>\n<include/></mujoco>", "/model.xml:2: include: names no file" },
            { "<mujoco>\n<include file=\"a.xml\"/>\n<include file=\"a.xml\"/></mujoco>", "/model.xml:3: include: file 'a.xml' is already included" },
            { "<mujoco>\n<include file=\"inc1.xml\"/></mujoco>", "/inc19.xml:1: include: file 'inc20.xml' is already included" },
            { "<mujoco>\n<include file=\"self.xml\"/></mujoco>", "/self.xml:1: include: file 'self.xml' is already included" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.model);
            ParsedModel model;
            model.folder.Write("a.xml", "<mujoco/>");
            model.folder.Write("self.xml", R"(<mujoco><include file="self.xml"/></mujoco>)");
            for (int level = 1; level <= 20; ++level)
            {
                // Each file includes the next one twice: followed, that would be a million files.
                const std::string next = level < 20 ? "<include file=\"inc" + std::to_string(level + 1) + ".xml\"/>" : "";
                // Written twice, next makes each file but the last include its successor two
                // times. Followed without a check, inc1.xml is read once, inc2.xml twice and
                // inc20.xml 2^19 times, 2^20 - 1 = 1048575 readings in total.
                model.folder.Write("inc" + std::to_string(level) + ".xml", "<mujoco>" + next + next + "</mujoco>");
            }
            const auto started = std::chrono::steady_clock::now();
            try
            {
                model.Parse(c.model);
                ADD_FAILURE() << "parsed";
            }
            catch (const mujoco::MJCFError& error)
            {
                EXPECT_EQ(model.folder.Path().string() + c.expected, error.what());
            }
            // Bounds the time as well as the message, so a reader that went through the repeated
            // includes before refusing would be noticed. The steady clock is not moved by changes
            // to the system time.
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
            EXPECT_FALSE(model.importer.parsed());
        }
    }

    TEST(MjcfReader, IncludedFilesUseTheMainFilesCompilerSettings)
    {
        ParsedModel model;
        model.folder.Write("part.xml", R"(<mujoco><worldbody><body name="p" euler="1 0 0"/></worldbody></mujoco>)");
        model.Parse(R"(<mujoco><compiler angle="radian"/><include file="part.xml"/></mujoco>)");
        ASSERT_EQ(1u, model.importer.model().bodies.size());
        // Read as radians, a turn of 1 about x gives sin(0.5) = 0.4794 in quat.x. Read as degrees
        // it would be about 0.0087, so the check tells the two units apart, although part.xml has
        // no compiler element.
        EXPECT_NEAR(0.4794255f, model.importer.model().bodies[0]->quat.x, 1e-6f);
    }

    TEST(MjcfReader, WorldBodyIncludesAddEverythingTheyHold)
    {
        ParsedModel model;
        // The root holds a body, a geom and a site directly, with no worldbody around them,
        // because the include already stands inside one.
        model.folder.Write("parts/arm.xml", R"(<mujoco><body name="arm"/><geom name="floor" type="plane"/><site name="s"/></mujoco>)");
        model.Parse(R"(<mujoco><worldbody><body name="base"/><include file="parts/arm.xml"/></worldbody></mujoco>)");
        EXPECT_THAT(BodyNames(model.importer), testing::ElementsAre("base", "arm"));
        // The floor and the site belong to no body, so they must land in the world body's own
        // lists.
        ASSERT_EQ(1u, model.importer.model().worldBody.geoms.size());
        EXPECT_EQ("floor", model.importer.model().worldBody.geoms[0]->name);
        EXPECT_EQ(1u, model.importer.model().worldBody.sites.size());
    }

    TEST(MjcfReader, IncludesOutsideTheModelFolderAreReadInPlace)
    {
        // Each include names a file next to the model's folder, as shared scenes are.
        struct Case
        {
            const char* model;
            // The names expected at the top level. An included body that lands inside another is
            // checked separately below.
            std::vector<std::string> bodies;
        };
        // The path in the last case goes into sub, back out and up once more, so it comes down to
        // ../bodies.xml. Its include stands inside body b, so the shared body becomes a child of b
        // and not a second top-level body.
        const Case cases[] = {
            { R"(<mujoco><include file="../scene.xml"/></mujoco>)", { "shared" } },
            { R"(<mujoco><worldbody><include file="../bodies.xml"/></worldbody></mujoco>)", { "shared" } },
            { R"(<mujoco><worldbody><body name="b"><include file="sub/../../bodies.xml"/></body></worldbody></mujoco>)", { "b" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.model);
            ParsedModel model;
            model.folder.Write("scene.xml", R"(<mujoco><worldbody><body name="shared"/></worldbody></mujoco>)");
            model.folder.Write("bodies.xml", R"(<mujoco><body name="shared"/></mujoco>)");
            // The model goes into a subfolder, so that ".." leads to the folder where the shared
            // files were written.
            model.Parse(c.model, "model/model.xml");
            ASSERT_TRUE(model.importer.parsed());
            EXPECT_EQ(c.bodies, BodyNames(model.importer));
            // For this case the list of top-level names says nothing about the included body, so
            // its place under b is checked here.
            if (c.bodies[0] == "b")
            {
                ASSERT_EQ(1u, model.importer.model().bodies[0]->children.size());
                EXPECT_EQ("shared", model.importer.model().bodies[0]->children[0]->name);
            }
        }
    }

    TEST(MjcfReader, DefaultsAddToTheClassTheyStandIn)
    {
        // MuJoCo compiles body a's geom with the main class and body b's with class x, both red.
        struct Case
        {
            const char* what;
            // Pairs of file name and text, written before the parse. The first case needs none.
            std::vector<std::pair<std::string, std::string>> files;
            const char* model;
            float aSize;
            float bSize;
        };
        // In the first case the second default sets the size to 0.25 and leaves the earlier red
        // untouched, so body a has 0.25 and red. Class x starts from the main class and replaces
        // the size with 0.3, so body b has 0.3 and the inherited red. The second case reaches the
        // same kind of nesting through two levels of include, with the main size staying at 0.5.
        const Case cases[] = {
            { "every top-level default adds to the main class: size 0.25 from the second, red from the first",
              {},
              R"(<mujoco>
            <default><geom size="0.5" rgba="1 0 0 1"/></default>
            <default><geom size="0.25"/><default class="x"><geom size="0.3"/></default></default>
            <worldbody><body name="a"><geom/></body></worldbody>
            <worldbody><body name="b"><geom class="x"/></body></worldbody></mujoco>)",
              0.25f, 0.3f },
            { "includes inside defaults add to their class: x is nested in a file included inside the main default",
              { { "look.xml", R"(<mujoco><geom size="0.5" rgba="1 0 0 1"/><include file="nested.xml"/></mujoco>)" },
                { "nested.xml", R"(<mujoco><default class="x"><geom size="0.3"/></default></mujoco>)" } },
              R"(<mujoco><default><include file="look.xml"/></default>
            <worldbody><body name="a"><geom/></body><body name="b"><geom class="x"/></body></worldbody></mujoco>)",
              0.5f, 0.3f },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            ParsedModel model;
            for (const auto& [name, text] : c.files)
            {
                model.folder.Write(name, text);
            }
            model.Parse(c.model);
            ASSERT_TRUE(model.importer.parsed());
            // Stops the test before the indexing below if a body is missing.
            ASSERT_EQ(2u, model.importer.model().bodies.size());
            const mujoco::MJCFGeom& a = *model.importer.model().bodies[0]->geoms[0];
            const mujoco::MJCFGeom& b = *model.importer.model().bodies[1]->geoms[0];
            EXPECT_EQ(c.aSize, a.size[0]);
            // Red is the same in both cases and for both bodies, so it is written out here and not
            // kept in the table. It shows that a later or nested default changes just the
            // attributes it names.
            EXPECT_EQ((std::array<float, 4>{ 1, 0, 0, 1 }), a.rgba);
            EXPECT_EQ(c.bSize, b.size[0]);
            EXPECT_EQ((std::array<float, 4>{ 1, 0, 0, 1 }), b.rgba);
        }
    }

    TEST(MjcfReader, DefaultsReachBodiesOfIncludedFiles)
    {
        // The included file stands before the main file's defaults; MuJoCo
        // applies them all the same: size 0.5, red, joint axis x.
        ParsedModel model;
        // The geom and the joint name no class; they get "big" through the body's childclass.
        model.folder.Write("robot.xml", R"(<mujoco><worldbody><body name="arm" childclass="big"><geom/><joint/></body></worldbody></mujoco>)");
        model.Parse(R"(<mujoco><include file="robot.xml"/>
            <default><default class="big"><geom size="0.5" rgba="1 0 0 1"/><joint axis="1 0 0"/></default></default></mujoco>)");
        ASSERT_EQ(1u, model.importer.model().bodies.size());
        const mujoco::MJCFBody& arm = *model.importer.model().bodies[0];
        // These values exist only if the defaults are collected before the bodies are built. Read
        // strictly in document order, the class would still be unknown when the arm is met.
        EXPECT_EQ(0.5f, arm.geoms[0]->size[0]);
        EXPECT_EQ((std::array<float, 4>{ 1, 0, 0, 1 }), arm.geoms[0]->rgba);
        EXPECT_EQ((mujoco::Vec3{ 1, 0, 0 }), arm.joints[0]->axis);
    }

    TEST(MjcfReader, TopLevelDefaultClassBecomesTheDefaultClassName)
    {
        // The last top-level class wins, whichever file it stands in.
        struct Case
        {
            const char* model;
            const char* name;
        };
        // In the second case the include comes first and sets "arm"; the default that follows it
        // in the main file replaces the name with "leg".
        const Case cases[] = {
            { R"(<mujoco><include file="inc.xml"/><worldbody/></mujoco>)", "arm" },
            { R"(<mujoco><include file="inc.xml"/><default class="leg"/></mujoco>)", "leg" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.model);
            ParsedModel model;
            model.folder.Write("inc.xml", R"(<mujoco><default class="arm"/></mujoco>)");
            model.Parse(c.model);
            EXPECT_EQ(c.name, model.importer.model().defaultClassName);
            // The name has to belong to a class that was really recorded, or a lookup by the
            // default class name would find nothing.
            EXPECT_EQ(1u, model.importer.model().classes.count(c.name));
        }
    }

    TEST(MjcfReader, UnsupportedWorldGeomsAreDropped)
    {
        // Type names are case-sensitive: "Box" is not recognized, so that geom is dropped. A geom
        // with no type at all is kept, which leaves the plane and the last one.
        ParsedModel model(R"(<mujoco><worldbody><geom type="Box"/><geom type="plane"/><geom/></worldbody></mujoco>)");
        ASSERT_EQ(2u, model.importer.model().worldBody.geoms.size());
        EXPECT_EQ(mujoco::GeomPlane, model.importer.model().worldBody.geoms[0]->type);
        // World geoms are named by the writers, not here.
        EXPECT_EQ("", model.importer.model().worldBody.geoms[1]->name);
    }

    TEST(MjcfReader, UnnamedElementsAreNumberedOnceOverTheWholeModel)
    {
        // An included file is part of the one model: numbering it apart would
        // give two of its elements the same name.
        ParsedModel model;
        // The include stands ahead of the main file's worldbody, so its elements take the first
        // numbers.
        model.folder.Write("inc.xml", R"(<mujoco><worldbody><body><geom/></body></worldbody></mujoco>)");
        model.Parse(R"(<mujoco><include file="inc.xml"/><worldbody><body><geom/><geom/></body></worldbody></mujoco>)");
        ASSERT_EQ(2u, model.importer.model().bodies.size());
        EXPECT_EQ("_body_0", model.importer.model().bodies[0]->name);
        EXPECT_EQ("_geom_0", model.importer.model().bodies[0]->geoms[0]->name);
        EXPECT_EQ("_body_1", model.importer.model().bodies[1]->name);
        // The geoms are numbered through the model and do not start again in each body: the
        // included geom is 0, so the two in the second body are 1 and 2.
        EXPECT_EQ("_geom_2", model.importer.model().bodies[1]->geoms[1]->name);
    }

    TEST(MjcfReader, IndexingListsCollisionGeomsAndBodies)
    {
        // The body geoms are g1, visual, g2 and a second g1. The one called visual has both masks
        // at 0 and can touch nothing, so it is left out. g2 has a contype of 0 but keeps its
        // default conaffinity, so it can still collide and is listed.
        ParsedModel model(R"(<mujoco><worldbody><geom name="floor" type="plane"/>
            <body name="a"><geom name="g1"/><geom name="visual" contype="0" conaffinity="0"/>
              <body name="b"><geom name="g2" contype="0"/><geom name="g1"/></body></body>
            </worldbody></mujoco>)");
        const auto& importer = model.importer;
        ASSERT_EQ(3u, importer.indexes().collisionGeoms.size());
        EXPECT_EQ("g2", importer.indexes().collisionGeoms[1]->name);
        EXPECT_EQ(0u, importer.indexes().collisionGeomIndex.count("visual"));
        // The floor belongs to the world and not to a body, and so gets no entry in this index.
        EXPECT_EQ(0u, importer.indexes().collisionGeomIndex.count("floor"));
        // Two geoms are called g1, at positions 0 and 2. The list keeps both, while the index by
        // name points to the later one.
        EXPECT_EQ(2, importer.indexes().collisionGeomIndex.at("g1"));
        // Nested bodies are indexed as well: b is a child of a, yet it can be found directly by
        // name.
        ASSERT_EQ(2u, importer.indexes().bodyByName.size());
        EXPECT_EQ("b", importer.indexes().bodyByName.at("b")->name);
    }

    TEST(MjcfReader, TheReadingEndsSoonAfterItIsAskedToStop)
    {
        // Long enough that the reader passes several of the points where it asks whether to stop,
        // with a good deal left to read after the third.
        std::string worldbody;
        for (int i = 0; i < 1000; ++i)
        {
            worldbody += "<geom size=\"1\"/><body><geom size=\"1\"/></body>";
        }
        ParsedModel model;
        int asked = 0;
        // Has to be set before Parse. The callback answers true on the third call alone and false
        // again on a fourth, so the reader must act on the first true; the count checked below
        // shows that it does not ask again. The counter is captured by reference and must outlive
        // the reading.
        model.importer.setStopRequest([&asked]() { return ++asked == 3; });
        try
        {
            model.Parse("<mujoco><worldbody>" + worldbody + "</worldbody></mujoco>");
            ADD_FAILURE() << "read to the end";
        }
        catch (const mujoco::MJCFError& error)
        {
            EXPECT_THAT(error.what(), testing::HasSubstr("the reading was stopped: MuJoCo refused the model"));
        }
        // Asked at every 64th body or geom: the third answer comes after about 130 of 4000.
        EXPECT_EQ(3, asked);
        // The bodies recorded before the stop stay in the model, far fewer than the 1000 in the
        // document. The parsed flag, and not an empty model, tells that the reading did not
        // finish.
        EXPECT_LT(model.importer.model().bodies.size(), 200u);
        EXPECT_FALSE(model.importer.parsed());
        // What the stopped reading left is not written into a stage.
        const pxr::UsdStageRefPtr stage = pxr::UsdStage::CreateInMemory();
        mujoco::MJCFImporter converter(stage, model.config);
        EXPECT_FALSE(converter.ConvertToUsdStage("/rootPrim"));
        // The false result alone would not show that the stage was left untouched, so the root
        // prim is looked up too; USD returns an invalid prim for a path that holds nothing.
        EXPECT_FALSE(stage->GetPrimAtPath(pxr::SdfPath("/rootPrim")).IsValid());
    }

    // A second file, or the same one again, would add its records to those
    // read; after a refusal those would mix with what the refused reading left.
    TEST(MjcfReader, AModelObjectReadsOneFileOnce)
    {
        ParsedModel model(R"(<mujoco><worldbody><body name="a"/></worldbody></mujoco>)");
        ASSERT_TRUE(model.importer.parsed());
        // The second document is valid by itself and goes into a file of its own, so the refusal
        // is due to the reuse of the importer.
        EXPECT_THROW(model.Parse(R"(<mujoco><worldbody><body name="b"/></worldbody></mujoco>)", "other.xml"), mujoco::MJCFError);
        // The refused second call leaves the first result intact: the flag stays true, and body a
        // is still the only body.
        EXPECT_TRUE(model.importer.parsed());
        ASSERT_EQ(1u, model.importer.model().bodies.size());
        EXPECT_EQ("a", model.importer.model().bodies[0]->name);

        ParsedModel refused;
        // This refusal comes from the replicate inside body a, at a point where a is already
        // recorded, so the importer is left holding part of a model.
        EXPECT_THROW(refused.Parse(R"(<mujoco><worldbody><body name="a"><replicate count="20000"><geom/></replicate></body></worldbody></mujoco>)"),
                     mujoco::MJCFError);
        // A failed reading uses the importer up just as a successful one does, so trying again
        // takes a new object.
        EXPECT_THROW(refused.Parse(R"(<mujoco><worldbody><body name="b"/></worldbody></mujoco>)", "other.xml"), mujoco::MJCFError);
        EXPECT_FALSE(refused.importer.parsed());
        // Body a is left over from the first, refused reading, and b was not added: the second
        // call threw before it recorded anything.
        EXPECT_THAT(BodyNames(refused.importer), testing::ElementsAre("a"));
    }
} // namespace
