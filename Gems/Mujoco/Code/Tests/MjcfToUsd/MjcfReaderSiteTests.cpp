/*
 * Checks how the reader fills in the record of an MJCF site: built-in defaults, generated names,
 * explicit attributes, orientation, type and class defaults. Each test hands a small inline
 * document to ParsedModel, which parses it, and then looks at the resulting records through the
 * importer. SitesInBody wraps site elements in a minimal document with one body, and FirstBodySite
 * fetches the first site of the first body back out.
 */
#include "MjcfTestModel.h"

#include <Importer/MjcfToUsd/Read/MjcfParser.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using mujoco::MJCFSite;
    using mujoco::Quat;
    using MujocoTest::ParsedModel;

    // The returned reference points into the model, so the ParsedModel must outlive it. A model
    // without a body or site makes at() throw.
    const MJCFSite& FirstBodySite(const ParsedModel& model)
    {
        return *model.importer.model().bodies.at(0)->sites.at(0);
    }

    // The compiler element goes ahead of the worldbody, and an empty string leaves it out, so the
    // default settings apply.
    std::string SitesInBody(const std::string& sites, const std::string& compiler = "")
    {
        return "<mujoco>" + compiler + "<worldbody><body>" + sites + "</body></worldbody></mujoco>";
    }

    TEST(MjcfReaderSite, DefaultsAndGeneratedNames)
    {
        ParsedModel model(R"(<mujoco><worldbody><site/><site name="w"/><site/><body><site/><site/></body></worldbody></mujoco>)");
        const auto& world = model.importer.model().worldBody.sites;
        ASSERT_EQ(3u, world.size());
        // Two of the three world sites have no name and keep an empty one. They also use up no
        // numbers: the first unnamed site in the body still gets _site_0.
        EXPECT_EQ("", world[0]->name);
        EXPECT_EQ("w", world[1]->name);
        const auto& sites = model.importer.model().bodies[0]->sites;
        ASSERT_EQ(2u, sites.size());
        EXPECT_EQ("_site_0", sites[0]->name);
        EXPECT_EQ("_site_1", sites[1]->name);
        EXPECT_EQ(mujoco::GeomSphere, sites[0]->type);
        EXPECT_EQ((mujoco::Vec3{ 0.005f, 0.005f, 0.005f }), sites[0]->size);
        EXPECT_EQ((std::array<float, 4>{ 0.5f, 0.5f, 0.5f, 1 }), sites[0]->rgba);
        EXPECT_EQ(Quat{}, sites[0]->quat);
    }

    TEST(MjcfReaderSite, Attributes)
    {
        ParsedModel model(SitesInBody(R"(<site size="0.02" group="2" material="m" rgba="1 0 0" pos="1 2 3" type="box" fromto="0 0 0 0 0 1"/>)"));
        const MJCFSite& site = FirstBodySite(model);
        // One number in size replaces just the first component; the other two keep the default
        // 0.005. In the same way, three numbers in rgba leave alpha at 1.
        EXPECT_EQ((mujoco::Vec3{ 0.02f, 0.005f, 0.005f }), site.size);
        EXPECT_EQ(2, site.group);
        EXPECT_EQ("m", site.material);
        EXPECT_EQ((std::array<float, 4>{ 1, 0, 0, 1 }), site.rgba);
        EXPECT_EQ(mujoco::GeomBox, site.type);
        EXPECT_TRUE(site.hasFromto);
        EXPECT_EQ((std::array<float, 6>{ 0, 0, 0, 0, 0, 1 }), site.fromto);
        EXPECT_EQ((mujoco::Vec3{ 1, 2, 3 }), site.pos); // the converter uses the segment
    }

    TEST(MjcfReaderSite, Orientation)
    {
        struct Case
        {
            const char* attributes;
            const char* compiler;
            // Held as x, y, z, w, whereas the MJCF quat attribute puts w first. An empty
            // initializer is the identity.
            Quat expected;
        };
        // An all-zero quat gives the identity, and "2 0 0 0" is normalized to it. A turn of 90
        // degrees about z has the half angle 45 degrees, so z and w are both 0.7071; with radians
        // the half angle is 45 radians. When two orientations are given, quat beats euler, and
        // zaxis beats euler too: turning z onto x is 90 degrees about y.
        const Case cases[] = {
            { R"(quat="0 0 0 0")", "", {} },
            { R"(quat="2 0 0 0")", "", {} },
            { R"(axisangle="0 0 1 90")", "", { 0, 0, 0.70710677f, 0.70710677f } },
            { R"(axisangle="0 0 1 90")", R"(<compiler angle="radian"/>)", { 0, 0, std::sin(45.0f), std::cos(45.0f) } },
            { R"(euler="0 0 90" quat="1 0 0 0")", "", {} },
            { R"(euler="0 0 90" zaxis="1 0 0")", "", { 0, 0.70710677f, 0, 0.70710677f } },
        };
        for (const Case& c : cases)
        {
            ParsedModel model(SitesInBody(std::string("<site ") + c.attributes + "/>", c.compiler));
            const Quat& q = FirstBodySite(model).quat;
            SCOPED_TRACE(c.attributes);
            EXPECT_NEAR(c.expected.x, q.x, 2e-6f);
            EXPECT_NEAR(c.expected.y, q.y, 2e-6f);
            EXPECT_NEAR(c.expected.z, q.z, 2e-6f);
            EXPECT_NEAR(c.expected.w, q.w, 2e-6f);
        }
    }

    TEST(MjcfReaderSite, TypesKeepTheInheritedOneWhenUnknown)
    {
        struct Case
        {
            const char* type;
            std::int32_t expected;
        };
        // The class default is box, number 4. A known type replaces it, while "mesh" and an empty
        // type are not taken as site types and leave the 4 in place.
        const Case cases[] = { { "capsule", 0 }, { "ellipsoid", 2 }, { "cylinder", 3 }, { "mesh", 4 }, { "", 4 } };
        for (const Case& c : cases)
        {
            ParsedModel model(std::string(R"(<mujoco><default><site type="box"/></default><worldbody><body name="b"><site type=")") + c.type +
                              R"("/></body></worldbody></mujoco>)");
            EXPECT_EQ(c.expected, FirstBodySite(model).type) << c.type;
        }
    }

    TEST(MjcfReaderSite, ClassDefaultsGiveFromtoAndNames)
    {
        ParsedModel model(R"(<mujoco><default><default class="marker"><site fromto="1 1 1 2 2 2" name="tip"/></default></default>
            <worldbody><body name="b"><site class="marker"/><site class="marker" name="own"/></body></worldbody></mujoco>)");
        const auto& sites = model.importer.model().bodies[0]->sites;
        EXPECT_TRUE(sites[0]->hasFromto);
        EXPECT_EQ((std::array<float, 6>{ 1, 1, 1, 2, 2, 2 }), sites[0]->fromto);
        // A name given by the class counts as the site's name, so no _site_ number is generated;
        // the second site's own name overrides it.
        EXPECT_EQ("tip", sites[0]->name);
        EXPECT_EQ("own", sites[1]->name);
    }
} // namespace
