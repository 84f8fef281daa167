// What the reader leaves out of a model: one warning per element, naming its
// file, line, tag, name and what it held, or one per kind and file for the
// kinds never converted, and the count the import reports.

#include "MjcfTestModel.h"

#include <Importer/MjcfToUsd/Read/MjcfLeftOut.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
    using MujocoTest::ParsedModel;

    // One model and the exact warnings it must raise, for elements that are reported singly. No
    // count is stored because each warning here stands for one element, so the length of the
    // warnings list doubles as the expected count.
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files; //!< written beside model.xml first
        std::string mjcf;
        //! "@" stands for the model file's path.
        std::vector<std::string> warnings;
    };

    // Turns the short warnings of the tables into the full text the trace records. With a model at
    // /tmp/a/model.xml, "@:2: composite left out" becomes "MjcfParser: /tmp/a/model.xml:2:
    // composite left out". A warning about an included file has no "@" and keeps the relative path
    // as written, such as "parts/arm.xml:5:".
    std::vector<std::string> Expected(const std::vector<std::string>& warnings, const std::string& modelPath)
    {
        std::vector<std::string> expected;
        // Taken by value because the text is edited below while the table it comes from stays
        // const.
        for (std::string warning : warnings)
        {
            // Only an "@" at the very start is a placeholder; one further along in a message would
            // be left alone.
            if (warning.starts_with("@"))
            {
                warning.replace(0, 1, modelPath);
            }
            expected.push_back("MjcfParser: " + warning);
        }
        return expected;
    }

    const Case LeftOutCases[] = {
        // Builtin textures are baked, but for random marks.
        { "builtin textures with random marks",
          {},
          R"(<mujoco><asset>
  <texture name="grid" type="2d" builtin="checker" width="8" height="8"/>
  <texture name="sky" type="skybox" builtin="gradient" width="8" height="8"/>
  <texture name="plain" type="2d" builtin="none" file="wood.png"/>
  <texture name="dots" type="2d" builtin="flat" mark="random" width="8" height="8"/>
  <texture name="box" type="cube" builtin="checker" width="8"/>
</asset></mujoco>)",
          { R"(@:5: texture "dots" left out; it held builtin "flat", mark "random" (its dots come from MuJoCo's compile, which this import does not run))" } },
        { "attach and its model asset",
          {},
          R"(<mujoco>
  <asset><model name="part" file="part.xml"/></asset>
  <worldbody><body name="mount"><attach model="part" body="arm" prefix="p_"/></body></worldbody>
</mujoco>)",
          { R"(@:2: model "part" left out; it held file "part.xml")",
            R"(@:3: attach left out; it held model "part", body "arm", prefix "p_")" } },
        { "composite",
          {},
          R"(<mujoco><worldbody>
  <composite type="cable" curve="s" count="6 1 1" size="1"><geom type="capsule" size=".01"/></composite>
</worldbody></mujoco>)",
          { R"(@:2: composite left out; it held type "cable", count "6 1 1", 1 geom)" } },
        // MuJoCo makes a chain of bodies and slide joints of these, with no surface for a mesh prim.
        { "flex components of one dimension",
          {},
          R"(<mujoco><worldbody>
  <body name="b"><geom size=".1"/><flexcomp name="rope" type="grid" dim="1" count="11 1 1" spacing=".05 .05 .05"/></body>
  <flexcomp name="ring" type="circle" count="8 1 1" spacing=".05 .05 .05"/>
  <flexcomp name="cloth" type="grid" dim="2" count="3 3 1" spacing=".05 .05 .05"/>
</worldbody></mujoco>)",
          { R"(@:3: flexcomp "ring" left out; it held type "circle", count "8 1 1" (a chain of bodies and slide joints in MuJoCo, no surface))",
            R"(@:2: flexcomp "rope" left out; it held dim "1", type "grid", count "11 1 1" (a chain of bodies and slide joints in MuJoCo, no surface))" } },
        { "elements of included files name the included file and its line",
          { { "parts/arm.xml", "<mujoco>\n  <body name=\"arm\">\n    <attach name=\"inner\"/>\n  </body>\n"
                               "  <composite type=\"cable\"/>\n</mujoco>" },
            { "parts/assets.xml", "<mujoco>\n\n  <texture name=\"grid\" builtin=\"gradient\" mark=\"random\" width=\"8\"/>\n</mujoco>" },
            { "parts/top.xml", "<mujoco><worldbody>\n<attach name=\"top\"/>\n</worldbody></mujoco>" } },
          R"(<mujoco>
  <include file="parts/top.xml"/>
  <asset><include file="parts/assets.xml"/></asset>
  <worldbody><include file="parts/arm.xml"/>
    <attach name="main"/>
  </worldbody>
</mujoco>)",
          // Assets are read before the world body, wherever their sections stand;
          // a body's own content is reported when the body is read, after the world body's.
          { R"(parts/assets.xml:3: texture "grid" left out; it held builtin "gradient", mark "random" (its dots come from MuJoCo's compile, which this import does not run))",
            R"(parts/top.xml:2: attach "top" left out; it held no elements)",
            R"(parts/arm.xml:5: composite left out; it held type "cable")",
            R"(@:5: attach "main" left out; it held no elements)",
            R"(parts/arm.xml:3: attach "inner" left out; it held no elements)" } },
    };

    //! Parses the model beside its files: the warnings (with "@" for the model
    //! file's path) and the count of elements left out.
    void ExpectLeftOut(const std::vector<std::pair<std::string, std::string>>& files, const std::string& mjcf,
                       const std::vector<std::string>& warnings, std::size_t count)
    {
        // Stands before the parse so that it is already recording when the reader raises its
        // warnings.
        VqTest::RecordingTrace trace;
        ParsedModel model;
        // The included files must be on disk before the parse, since the model's include elements
        // are resolved while it runs.
        for (const auto& [name, text] : files)
        {
            model.folder.Write(name, text);
        }
        model.Parse(mjcf);
        // A failed assertion leaves this helper only, so the calling loop still goes on to its
        // next case.
        ASSERT_TRUE(model.importer.parsed());
        // Whole lists are compared, so a missing warning, an extra one or a changed order each
        // fails the case.
        EXPECT_EQ(Expected(warnings, (model.folder.Path() / "model.xml").string()), trace.Warnings());
        // The count is checked apart from the warnings, because one warning may stand for several
        // elements.
        EXPECT_EQ(count, model.importer.leftOut().count());
        // Content left out is a matter for warnings; the import must go through without raising an
        // error.
        EXPECT_TRUE(trace.Errors().empty());
    }

    // Covers the elements that are named one by one. A case here must not hold lights, skins or
    // flexes of a deformable section, since those are merged into one warning and the list length
    // would no longer equal the count.
    TEST(MjcfReaderLeftOut, EachElementLeftOutIsOneWarningAndCounted)
    {
        for (const Case& c : LeftOutCases)
        {
            SCOPED_TRACE(c.what);
            ExpectLeftOut(c.files, c.mjcf, c.warnings, c.warnings.size());
        }
    }

    // Like Case, but with a count of its own: a warning here sums up all elements of one kind in
    // one file, so the number of warnings says little about the number of elements.
    struct KindCase
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files; //!< written beside model.xml first
        std::string mjcf;
        std::vector<std::string> warnings; //!< "@" stands for the model file's path
        std::size_t count;
    };

    const KindCase KindCases[] = {
        // Each copy of a replicate is one more light, as in the compiled model;
        // a light default is no element.
        { "lights wherever they stand",
          {},
          R"(<mujoco><default><light diffuse="1 1 1"/></default><worldbody>
  <light name="sun" pos="0 0 3"/>
  <body name="b"><light/><frame><light/></frame><geom size=".1"/></body>
  <replicate count="3" offset="1 0 0"><light/></replicate>
</worldbody></mujoco>)",
          { "@:2: 6 lights left out (the first on this line)" },
          6 },
        { "a deformable section's flexes and skins, lights of an included file",
          { { "parts/lamp.xml", "<mujoco>\n  <light/>\n  <body name=\"lamp\"><light/><geom size=\".1\"/></body>\n</mujoco>" } },
          R"(<mujoco>
  <deformable>
    <flex name="cloth" dim="2" body="world world world" vertex="0 0 0 1 0 0 0 1 0" element="0 1 2"/>
    <skin vertex="0 0 0 1 0 0 0 1 0" face="0 1 2"/>
    <flex name="sheet" dim="2" body="world world world" vertex="0 0 0 1 0 0 0 1 0" element="0 1 2"/>
  </deformable>
  <worldbody><include file="parts/lamp.xml"/><light/></worldbody>
</mujoco>)",
          { "parts/lamp.xml:2: 2 lights left out (the first on this line)", "@:7: 1 light left out",
            "@:3: 2 flexes left out (the first on this line)", "@:4: 1 skin left out" },
          6 },
        // A skin of the asset section is counted as one under deformable is.
        { "skins of the asset section",
          {},
          R"(<mujoco>
  <asset>
    <skin name="hide" vertex="0 0 0 1 0 0 0 1 0" face="0 1 2"/>
    <texture name="t" type="2d" builtin="checker" width="4" height="4"/>
    <skin vertex="0 0 0 1 0 0 0 1 0" face="0 1 2"/>
  </asset>
  <deformable><skin vertex="0 0 0 1 0 0 0 1 0" face="0 1 2"/></deformable>
  <worldbody><geom size=".1"/></worldbody>
</mujoco>)",
          { "@:3: 3 skins left out (the first on this line)" },
          3 },
    };

    // Checks the grouping from both sides: lights of two files must stay two warnings, while skins
    // of the asset and deformable sections of one file must merge into one.
    TEST(MjcfReaderLeftOut, KindsNeverConvertedAreOneWarningPerKindAndFileWithTheirCount)
    {
        for (const KindCase& c : KindCases)
        {
            SCOPED_TRACE(c.what);
            ExpectLeftOut(c.files, c.mjcf, c.warnings, c.count);
        }
    }

    // The counterpart of the tables above: ordinary content must leave both the count and the
    // warnings empty, so a reader that reported too much would fail here.
    TEST(MjcfReaderLeftOut, AModelWithoutSuchContentReportsNothing)
    {
        VqTest::RecordingTrace trace;
        // Holds a texture from a file, a material, a mesh, a height field, a plane, nested bodies,
        // a joint and a site, all of which count as converted.
        ParsedModel model(R"(<mujoco>
  <asset>
    <texture name="wood" type="2d" file="wood.png"/>
    <material name="m" texture="wood"/>
    <mesh name="pc" vertex="0 0 0 1 0 0 0 1 0 0 0 1"/>
    <hfield name="h" nrow="2" ncol="2" elevation="0 1 2 3" size="1 1 .1 .1"/>
  </asset>
  <worldbody>
    <geom type="plane" size="1 1 .1"/>
    <body name="a"><joint/><geom size=".1"/><site name="s"/><body name="b"><geom type="box" size=".1 .1 .1"/></body></body>
  </worldbody>
</mujoco>)");
        ASSERT_TRUE(model.importer.parsed());
        EXPECT_EQ(0u, model.importer.leftOut().count());
        EXPECT_TRUE(trace.Warnings().empty());
    }

    // A builtin texture that is not baked keeps a record without a file; framed bodies are read.
    TEST(MjcfReaderLeftOut, WhatTheReaderKeepsOfTheModel)
    {
        VqTest::RecordingTrace trace;
        // The "grid" texture has a random mark and so is left out, while "wood" names a file and
        // is read as usual. The bodies check that a frame adds no level of its own to the tree.
        ParsedModel model(R"(<mujoco>
  <asset>
    <texture name="grid" type="2d" builtin="checker" mark="random" width="8" height="8"/>
    <texture name="wood" type="2d" file="wood.png"/>
  </asset>
  <worldbody>
    <frame><body name="framed"><geom size=".1"/></body></frame>
    <body name="kept"><frame><body name="inner"/></frame><body name="child"/></body>
  </worldbody>
</mujoco>)");
        ASSERT_TRUE(model.importer.parsed());
        // One element is left out, the "grid" texture; the frames are not counted.
        EXPECT_EQ(1u, model.importer.leftOut().count());
        // Asserted rather than expected, because at() on the next line would throw if the record
        // were absent.
        ASSERT_EQ(1u, model.importer.model().textures.count("grid"));
        EXPECT_EQ("", model.importer.model().textures.at("grid").file);
        EXPECT_EQ(1u, model.importer.model().textures.count("wood"));
        EXPECT_TRUE(trace.Errors().empty());
        // The size must hold before the entries are indexed. Body "framed" stands directly among
        // the top bodies although a frame encloses it in the model.
        ASSERT_EQ(2u, model.importer.model().bodies.size());
        EXPECT_EQ("framed", model.importer.model().bodies[0]->name);
        EXPECT_EQ("kept", model.importer.model().bodies[1]->name);
        // "inner" comes from a frame and "child" does not, yet both are direct children of "kept",
        // in document order.
        ASSERT_EQ(2u, model.importer.model().bodies[1]->children.size());
        EXPECT_EQ("inner", model.importer.model().bodies[1]->children[0]->name);
        EXPECT_EQ("child", model.importer.model().bodies[1]->children[1]->name);
    }

    // Nothing left out gives an empty line, so a caller can tell that there is nothing to report;
    // one element takes the singular and more take the plural.
    TEST(MjcfReaderLeftOut, TheClosingLineCountsTheElementsOfOneFile)
    {
        EXPECT_EQ("", mujoco::leftOutSummary("/m/robot.xml", 0));
        EXPECT_EQ("/m/robot.xml: 1 element left out (see warnings)", mujoco::leftOutSummary("/m/robot.xml", 1));
        EXPECT_EQ("/m/robot.xml: 4 elements left out (see warnings)", mujoco::leftOutSummary("/m/robot.xml", 4));
    }
} // namespace
