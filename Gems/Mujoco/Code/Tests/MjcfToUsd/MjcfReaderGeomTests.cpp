/*
 * Checks how geom elements become MJCFGeom values: defaults, attributes, types, orientation, class
 * inheritance, the geoms that turn into SPH connectors, and the geoms that discardvisual removes.
 * Most tests wrap geom text in one body with InBody, parse it and read the result through
 * BodyGeoms. The class test calls LoadGeom on a reader directly, so that it can choose the scope
 * and fill the class table by hand. Where several sources give a value, the expected numbers show
 * which one counts.
 */
#include "MjcfTestModel.h"

#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Read/MjcfParser.h>
#include <Importer/MjcfToUsd/Read/MjcfReader.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace
{
    using mujoco::MJCFGeom;
    using mujoco::Quat;
    using MujocoTest::ParsedModel;

    //! The geoms of the model's only body.
    const std::vector<std::unique_ptr<MJCFGeom>>& BodyGeoms(const ParsedModel& model)
    {
        // The reference points into the given model and must not outlive it. Without a body, at
        // throws and the test fails.
        return model.importer.model().bodies.at(0)->geoms;
    }

    std::string InBody(const std::string& geoms, const std::string& compiler = "")
    {
        return "<mujoco>" + compiler + "<worldbody><body name=\"b\">" + geoms + "</body></worldbody></mujoco>";
    }

    TEST(MjcfReaderGeom, AnEmptyGeomHasTheBuiltInDefaults)
    {
        ParsedModel model(InBody("<geom/><geom/>"));
        ASSERT_EQ(2u, BodyGeoms(model).size());
        const MJCFGeom& geom = *BodyGeoms(model)[0];
        EXPECT_EQ(mujoco::GeomSphere, geom.type);
        EXPECT_EQ((mujoco::Vec3{ 1, 1, 1 }), geom.size);
        EXPECT_FLOAT_EQ(1000.0f, geom.density);
        EXPECT_EQ(1, geom.contype);
        EXPECT_EQ(1, geom.conaffinity);
        EXPECT_EQ(3, geom.condim);
        EXPECT_EQ((std::array<float, 4>{ 0.5f, 0.5f, 0.5f, 1 }), geom.rgba);
        // Tells a mass that was given from one that was not; the attribute test below expects it
        // to be set.
        EXPECT_FALSE(geom.hasMass);
        // Unnamed geoms are given a name with a running number, so two of them in one body stay
        // distinct.
        EXPECT_EQ("_geom_0", geom.name);
        EXPECT_EQ("_geom_1", BodyGeoms(model)[1]->name);
    }

    TEST(MjcfReaderGeom, Attributes)
    {
        ParsedModel model(InBody(R"(<geom name="g" friction="0.8" contype="2" conaffinity="4" condim="6" group="3" priority="1"
            margin="0.01" material="steel" rgba="1 0 0 0.5" solimp="0.8 0.9 0.01 0.5 2" solref="0.04 2" size="0.1 0.2"
            pos="1 2 3" density="500" mass="2" mesh="m" hfield="h"/>)"));
        const MJCFGeom& g = *BodyGeoms(model)[0];
        // A list that is too short fills only its first numbers: sliding friction becomes 0.8 and
        // the other two keep 0.005 and 0.0001. The size below likewise keeps 1 as its third
        // number.
        EXPECT_EQ((mujoco::Vec3{ 0.8f, 0.005f, 0.0001f }), g.friction);
        EXPECT_EQ(2, g.contype);
        EXPECT_EQ(4, g.conaffinity);
        EXPECT_EQ(6, g.condim);
        EXPECT_EQ(3, g.group);
        EXPECT_EQ(1, g.priority);
        EXPECT_FLOAT_EQ(0.01f, g.margin);
        EXPECT_EQ("steel", g.material);
        EXPECT_EQ((std::array<float, 4>{ 1, 0, 0, 0.5f }), g.rgba);
        // The attribute gives five numbers and the first three are kept; the extra ones cause no
        // failure.
        EXPECT_EQ((mujoco::Vec3{ 0.8f, 0.9f, 0.01f }), g.solimp);
        EXPECT_EQ((std::array<float, 2>{ 0.04f, 2 }), g.solref);
        EXPECT_EQ((mujoco::Vec3{ 0.1f, 0.2f, 1 }), g.size);
        EXPECT_EQ((mujoco::Vec3{ 1, 2, 3 }), g.pos);
        EXPECT_FLOAT_EQ(500.0f, g.density);
        EXPECT_TRUE(g.hasMass);
        EXPECT_FLOAT_EQ(2.0f, g.mass);
        EXPECT_EQ("m", g.mesh);
        EXPECT_EQ("h", g.hfield);
    }

    TEST(MjcfReaderGeom, Types)
    {
        struct Case
        {
            const char* type;
            std::int32_t expected;
        };
        // The numbers are written out instead of the enum names, so reordering the enum fails
        // here. Names are matched by case: "Box" is unknown and gets 8, past the known types, but
        // the geom is still read. An empty type leaves the default, sphere.
        const Case cases[] = {
            { "capsule", 0 }, { "sphere", 1 }, { "ellipsoid", 2 }, { "cylinder", 3 }, { "box", 4 },
            { "mesh", 5 },    { "plane", 6 },  { "hfield", 7 },    { "Box", 8 },      { "", 1 },
        };
        for (const Case& c : cases)
        {
            ParsedModel model(InBody(std::string("<geom type=\"") + c.type + "\"/>"));
            ASSERT_EQ(1u, BodyGeoms(model).size()) << c.type;
            EXPECT_EQ(c.expected, BodyGeoms(model)[0]->type) << c.type;
        }
    }

    TEST(MjcfReaderGeom, Orientation)
    {
        // Scales 1 2 3 4 to unit length, since 1 + 4 + 9 + 16 = 30. The expected value lists x y z
        // w, so the leading 1 of the attribute moves to the end.
        const float r30 = 1.0f / std::sqrt(30.0f);
        struct Case
        {
            const char* attributes;
            Quat expected;
        };
        // A quat of zeros has no direction and gives the identity, and 2 0 0 0 gives it once
        // scaled. A quat on the geom wins over its own euler, and zaxis wins over axisangle:
        // taking z onto x is a quarter turn about y.
        const Case cases[] = {
            { R"(quat="0 0 0 0")", {} },
            { R"(quat="2 0 0 0")", {} },
            { R"(quat="1 2 3 4")", { 2 * r30, 3 * r30, 4 * r30, r30 } },
            { R"(axisangle="0 0 1 90")", { 0, 0, 0.7071068f, 0.7071068f } },
            { R"(euler="90 0 0" quat="0 1 0 0")", { 1, 0, 0, 0 } },
            { R"(axisangle="0 0 1 90" zaxis="1 0 0")", { 0, 0.7071068f, 0, 0.7071068f } },
            { R"(euler="90 0 0")", { 0.7071068f, 0, 0, 0.7071068f } },
            // Numbers not given keep the components the euler angles gave.
            { R"(euler="90 0 0" quat="0.7071068")", { 0.7071068f, 0, 0, 0.7071068f } },
        };
        for (const Case& c : cases)
        {
            ParsedModel model(InBody(std::string("<geom ") + c.attributes + "/>"));
            const Quat& q = BodyGeoms(model)[0]->quat;
            SCOPED_TRACE(c.attributes);
            EXPECT_NEAR(c.expected.x, q.x, 2e-6f);
            EXPECT_NEAR(c.expected.y, q.y, 2e-6f);
            EXPECT_NEAR(c.expected.z, q.z, 2e-6f);
            EXPECT_NEAR(c.expected.w, q.w, 2e-6f);
        }
    }

    TEST(MjcfReaderGeom, AxisAngleAndZAxisAreKeptAsWritten)
    {
        // The written values stay beside the quaternion made from them: the angle is still 90 and
        // the zaxis still has length 2.
        ParsedModel model(InBody(R"(<geom axisangle="0 0 1 90"/><geom zaxis="0 2 0"/>)"));
        EXPECT_EQ((std::array<float, 4>{ 0, 0, 1, 90 }), BodyGeoms(model)[0]->axisangle);
        EXPECT_EQ((mujoco::Vec3{ 0, 2, 0 }), BodyGeoms(model)[1]->zaxis);
    }

    TEST(MjcfReaderGeom, FromToOverridesPosAndSetsTheSize)
    {
        ParsedModel model(InBody(R"(<geom type="capsule" fromto="0 0 0 0 0 2" pos="5 5 5" size="0.1"/>)"));
        const MJCFGeom& g = *BodyGeoms(model)[0];
        EXPECT_TRUE(g.hasFromto);
        // The position is the middle of the segment from 0 0 0 to 0 0 2, so the 5 5 5 is ignored.
        // The second size is half the segment's length, 1.
        EXPECT_EQ((mujoco::Vec3{ 0, 0, 1 }), g.pos);
        EXPECT_FLOAT_EQ(1.0f, g.size[1]);
    }

    TEST(MjcfReaderGeom, ClassDefaultsApplyAndAttributesOverride)
    {
        MujocoTest::ElementReader read;
        auto& classes = read.model.classes;
        // Indexing creates the class. It has to be filled before LoadGeom runs, which starts the
        // geom from these values.
        classes["limb"].geom.type = mujoco::GeomCapsule;
        classes["limb"].geom.density = 300.0f;
        MujocoTest::XmlElement element(R"(<geom class="limb" density="100"/>)");
        MJCFGeom geom;
        {
            // The scope's class is main, so the capsule type can come only from the geom's own
            // class attribute. The block ends this scope before the next one is entered.
            const auto inBody = read.reader.enter(MujocoTest::Scope("main", mujoco::ReadingScope::Place::Body, "b"));
            mujoco::LoadGeom(element.Get(), geom, read.reader);
        }
        EXPECT_EQ(mujoco::GeomCapsule, geom.type);
        EXPECT_FLOAT_EQ(100.0f, geom.density);
        // A geom read inside a body is given a name when it has none. The one read as a class
        // default below must keep an empty name, or elements of that class would inherit it.
        EXPECT_FALSE(geom.name.empty());

        MujocoTest::XmlElement untyped(R"(<geom type=""/>)");
        MJCFGeom fromLimb;
        const auto defaults = read.reader.enter(MujocoTest::Scope("limb", mujoco::ReadingScope::Place::Defaults));
        mujoco::LoadGeom(untyped.Get(), fromLimb, read.reader);
        // An empty type keeps the type of the scope's class, here capsule; it does not go back to
        // sphere.
        EXPECT_EQ(mujoco::GeomCapsule, fromLimb.type);
        EXPECT_EQ("", fromLimb.name);
    }

    TEST(MjcfReaderGeom, SphConnectorGeoms)
    {
        // A geom of this class yields a connector that records its body and mesh and takes its
        // radius from user. Without user the radius is 0.1.
        ParsedModel model(InBody(R"(<geom class="SPH_MULTI_POINT_CONNECTOR" mesh="m" user="0.25"/>
            <geom class="SPH_MULTI_POINT_CONNECTOR"/>)"));
        const auto& connectors = model.importer.model().sphConnectors;
        ASSERT_EQ(2u, connectors.size());
        EXPECT_EQ("b", connectors[0].body);
        EXPECT_EQ("m", connectors[0].mesh);
        EXPECT_FLOAT_EQ(0.25f, connectors[0].radius);
        EXPECT_FLOAT_EQ(0.1f, connectors[1].radius);

        ParsedModel world(R"(<mujoco><worldbody><geom class="SPH_MULTI_POINT_CONNECTOR" user="0.25"/></worldbody></mujoco>)");
        // Directly in the world there is no body to connect, so the same geom stays an ordinary
        // one.
        EXPECT_TRUE(world.importer.model().sphConnectors.empty());
        EXPECT_EQ(1u, world.importer.model().worldBody.geoms.size());
    }

    TEST(MjcfReaderGeom, SphConnectorRadiusThatIsNoNumberEndsTheImportNamingTheGeom)
    {
        struct Case
        {
            const char* radius;
            const char* reason;
        };
        // The two failures have separate reasons: the first is no number at all, while 1e99 is one
        // but lies beyond the largest float, about 3.4e38.
        const Case cases[] = {
            { "wide", "user value 'wide' is not a number" },
            { "1e99", "user value '1e99' is out of float range" },
        };
        for (const Case& c : cases)
        {
            ParsedModel model;
            try
            {
                model.Parse(InBody(std::string("\n<geom name=\"g\" class=\"SPH_MULTI_POINT_CONNECTOR\" user=\"") + c.radius + "\"/>"));
                ADD_FAILURE() << c.radius;
            }
            catch (const mujoco::MJCFError& error)
            {
                EXPECT_EQ((model.folder.Path() / "model.xml").string() + ":2: geom 'g': " + c.reason, error.what());
            }
            EXPECT_FALSE(model.importer.parsed());
        }
    }
} // namespace

namespace
{
    //! The names of the geoms of a body and of its children, depth first.
    std::vector<std::string> GeomNames(const mujoco::MJCFBody& body)
    {
        std::vector<std::string> names;
        for (const auto& geom : body.geoms)
        {
            names.push_back(geom->name);
        }
        for (const auto& child : body.children)
        {
            // A body's own geoms come before those of its children, so the order of the expected
            // lists below matters.
            const std::vector<std::string> inner = GeomNames(*child);
            names.insert(names.end(), inner.begin(), inner.end());
        }
        return names;
    }

    // As MuJoCo 3 compiles these models: geoms that collide with nothing leave
    // the model, unless a tendon, pair or sensor names them; their bodies stay.
    TEST(MjcfReaderGeom, DiscardVisualLeavesOutGeomsThatCollideWithNothingAndThatNothingNames)
    {
        // The "@" stands for the value of discardvisual and is filled in for each case. It must
        // stay the first one in the text, because only the first is replaced.
        const std::string model = R"(<mujoco>
  <compiler discardvisual="@"/>
  <default><default class="vis"><geom contype="0" conaffinity="0" group="2"/></default></default>
  <worldbody>
    <geom name="floor" type="plane" size="1 1 0.1"/>
    <geom name="worldVisual" class="vis" size="0.1"/>
    <body name="a" pos="0 0 1"><freejoint/>
      <geom name="visual" class="vis" size="0.2"/><geom class="vis" size="0.2"/>
      <geom name="collides" size="0.1"/><geom name="onlyContype" contype="1" conaffinity="0" size="0.1"/>
      <geom name="onlyConaffinity" contype="0" conaffinity="1" size="0.1"/>
      <geom name="wrapped" class="vis" type="cylinder" size="0.05 0.1"/><geom name="paired" class="vis" size="0.1"/>
      <geom name="measured" class="vis" size="0.1"/><geom name="framed" class="vis" size="0.1"/><geom name="tupled" class="vis" size="0.1"/>
      <site name="s1" pos="0 0.2 0"/><site name="s2" pos="0 -0.2 0"/>
      <body name="innerVisual"><geom name="innerVisual" class="vis" size="0.1"/></body>
    </body>
  </worldbody>
  <tendon><spatial><site site="s1"/><geom geom="wrapped"/><site site="s2"/></spatial></tendon>
  <contact><pair geom1="paired" geom2="floor"/></contact>
  <sensor><distance geom1="measured" geom2="floor"/><framepos objtype="geom" objname="framed"/><framepos objtype="body" objname="innerVisual"/></sensor>
  <custom><tuple name="t"><element objtype="geom" objname="tupled" prm="1"/></tuple></custom>
</mujoco>)";
        // With "true", one nonzero value of contype and conaffinity is enough to keep a geom, and
        // so is being named by the tendon, pair, sensors or tuple. The geom innerVisual still
        // goes: the sensor naming it has objtype body and so means the body of that name. With
        // "false" all geoms stay, and the unnamed one appears as "_geom_0".
        const struct
        {
            const char* discard;
            std::vector<std::string> world;
            std::vector<std::string> bodies;
        } cases[] = {
            { "true",
              { "floor" },
              { "collides", "onlyContype", "onlyConaffinity", "wrapped", "paired", "measured", "framed", "tupled" } },
            { "false",
              { "floor", "worldVisual" },
              { "visual", "_geom_0", "collides", "onlyContype", "onlyConaffinity", "wrapped", "paired", "measured", "framed", "tupled", "innerVisual" } },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.discard);
            std::string text = model;
            text.replace(text.find('@'), 1, c.discard);
            ParsedModel parsed(text);
            ASSERT_TRUE(parsed.importer.parsed());
            EXPECT_EQ(c.world, GeomNames(parsed.importer.model().worldBody));
            ASSERT_EQ(1u, parsed.importer.model().bodies.size());
            EXPECT_EQ(c.bodies, GeomNames(*parsed.importer.model().bodies[0]));
            // The inner body must remain even when its only geom has been left out.
            EXPECT_EQ(1u, parsed.importer.model().bodies[0]->children.size());
        }
    }
} // namespace
