/*
 * Feeds small MJCF documents to the importer and checks the class table that their default
 * elements build, along with the values that joints, sites and geoms take from it. Most tests
 * parse a whole document through ParsedModel and read the result from importer.model(). The last
 * one calls LoadDefault directly on a reader whose scope it has set first. The expected values
 * follow one chain: a nested class starts as its parent's values, its own children change some of
 * them, and an element then applies its own attributes on top.
 */
#include "MjcfTestModel.h"

#include <Importer/MjcfToUsd/Read/MjcfParser.h>

#include <Importer/MjcfToUsd/Common/MjcfError.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
    using mujoco::MJCFAttributeMap;
    using MujocoTest::ParsedModel;

    TEST(MjcfReaderDefault, NestedClassesCopyTheirParentAndOverride)
    {
        // Three levels, with b beside a. A joint in a1 shows the chain: damping 1 from the
        // outermost default becomes 3 in a and stays 3, while stiffness 2 passes through a and
        // becomes 4 in a1.
        ParsedModel model(R"(<mujoco><default>
              <joint damping="1" stiffness="2"/><geom rgba="1 0 0 1"/><site size="0.1"/>
              <tendon width="0.01"/><equality solref="0.1 1"/><mesh scale="2 2 2"/><general gear="5"/>
              <default class="a">
                <joint damping="3"/><motor joint="j"/>
                <default class="a1"><joint stiffness="4"/><geom rgba="0 1 0 1"/></default>
              </default>
              <default class="b"/>
            </default></mujoco>)");
        const auto& classes = model.importer.model().classes;
        // The outermost default names no class and is stored as "main"; a, a1 and b make four.
        // Even b, which sets nothing, must have an entry.
        ASSERT_EQ(4u, classes.size());
        const auto& main = classes.at("main");
        EXPECT_EQ(1.0f, main.joint.damping);
        EXPECT_EQ((MJCFAttributeMap{ { "width", "0.01" } }), main.tendon.attributes);
        EXPECT_EQ(mujoco::TendonClassDefault, main.tendon.type);
        EXPECT_EQ((MJCFAttributeMap{ { "solref", "0.1 1" } }), main.equality.attributes);
        EXPECT_EQ((mujoco::Vec3{ 2, 2, 2 }), main.mesh.scale);
        // The table has an entry for every actuator kind although only general is written here;
        // the lookups of motor and position below rely on that.
        ASSERT_EQ(9u, main.actuators.size());
        EXPECT_EQ((MJCFAttributeMap{ { "gear", "5" } }), main.actuators.at(mujoco::ActuatorGeneral).attributes);
        // The gear of any actuator default is the gear of every actuator of the class.
        EXPECT_EQ((MJCFAttributeMap{ { "gear", "5" } }), main.actuators.at(mujoco::ActuatorMotor).attributes);

        const auto& a = classes.at("a");
        EXPECT_EQ(3.0f, a.joint.damping);
        EXPECT_EQ(2.0f, a.joint.stiffness);
        // The two sources merge: gear comes from main's general, joint from the motor in a.
        EXPECT_EQ((MJCFAttributeMap{ { "gear", "5" }, { "joint", "j" } }), a.actuators.at(mujoco::ActuatorMotor).attributes);
        // The motor's joint is no attribute of every actuator: it stays the motor's.
        EXPECT_EQ((MJCFAttributeMap{ { "gear", "5" } }), a.actuators.at(mujoco::ActuatorPosition).attributes);

        const auto& a1 = classes.at("a1");
        EXPECT_EQ(3.0f, a1.joint.damping);
        EXPECT_EQ(4.0f, a1.joint.stiffness);
        // The geom colour is a1's own, but the site size on the next line comes from main through
        // a, which mentions no site.
        EXPECT_EQ((std::array<float, 4>{ 0, 1, 0, 1 }), a1.geom.rgba);
        EXPECT_EQ(0.1f, a1.site.size[0]);
        EXPECT_EQ((MJCFAttributeMap{ { "gear", "5" }, { "joint", "j" } }), a1.actuators.at(mujoco::ActuatorMotor).attributes);

        const auto& b = classes.at("b");
        // Siblings must not affect each other: b gets main's damping of 1, not the 3 set in a, and
        // its motor below has no joint attribute.
        EXPECT_EQ(1.0f, b.joint.damping);
        EXPECT_EQ((std::array<float, 4>{ 1, 0, 0, 1 }), b.geom.rgba);
        EXPECT_EQ((MJCFAttributeMap{ { "gear", "5" } }), b.actuators.at(mujoco::ActuatorMotor).attributes);
    }

    TEST(MjcfReaderDefault, OnlyTheFirstChildOfAFamilyCounts)
    {
        ParsedModel model(R"(<mujoco><default><joint damping="1"/><joint damping="7"/><motor gear="1"/><motor gear="2"/></default></mujoco>)");
        const auto& main = model.importer.model().classes.at("main");
        // A later child of the same family is ignored, not merged or written over the first, so 7
        // and the second gear leave no trace. Actuator attributes stay text, hence the comparison
        // with "1".
        EXPECT_EQ(1.0f, main.joint.damping);
        EXPECT_EQ("1", main.actuators.at(mujoco::ActuatorMotor).attributes.at("gear"));
    }

    TEST(MjcfReaderDefault, AClassDefinedTwiceIsRebuiltFromItsLastParent)
    {
        ParsedModel model(R"(<mujoco><default>
              <default class="p"><joint damping="1"/><default class="c"><joint stiffness="5"/></default></default>
              <default class="q"><joint armature="2"/><default class="c"/></default>
            </default></mujoco>)");
        // Under p the class would have damping 1 and stiffness 5. The second definition is empty,
        // yet it starts over from q, so both go back to 0 and armature becomes 2. Merging the two
        // definitions would leave the 5 behind.
        const auto& c = model.importer.model().classes.at("c");
        EXPECT_EQ(0.0f, c.joint.damping);
        EXPECT_EQ(0.0f, c.joint.stiffness);
        EXPECT_EQ(2.0f, c.joint.armature);
    }

    TEST(MjcfReaderDefault, PrecedenceOfClassChildClassAndDefault)
    {
        // The element's class wins over the body's childclass, which wins over the
        // default class; the element's own attributes override all of them.
        ParsedModel model(R"(<mujoco><default>
              <joint damping="1"/>
              <default class="c"><joint damping="2"/></default>
              <default class="e"><joint damping="3"/></default>
            </default>
            <worldbody><body childclass="c">
              <joint name="byChild"/><joint name="byClass" class="e"/><joint name="own" class="e" damping="4"/>
              <body><joint name="inherited"/></body>
            </body><body><joint name="plain"/><joint name="missing" class="nowhere"/></body></worldbody></mujoco>)");
        // The list holds top-level bodies only; the nested body is reached through children.
        const auto& first = *model.importer.model().bodies.at(0);
        EXPECT_EQ(2.0f, first.joints.at(0)->damping);
        EXPECT_EQ(3.0f, first.joints.at(1)->damping);
        EXPECT_EQ(4.0f, first.joints.at(2)->damping);
        // The inner body has no childclass of its own and still gets 2, so the outer body's
        // childclass reaches down to it.
        EXPECT_EQ(2.0f, first.children.at(0)->joints.at(0)->damping);
        const auto& second = *model.importer.model().bodies.at(1);
        // Neither this body nor its joint names a class, which leaves the outermost default and
        // its damping of 1.
        EXPECT_EQ(1.0f, second.joints.at(0)->damping);
        // A class nobody defined behaves as an empty one and joins the table.
        EXPECT_EQ(0.0f, second.joints.at(1)->damping);
        EXPECT_EQ(1u, model.importer.model().classes.count("nowhere"));
    }

    TEST(MjcfReaderDefault, TheTopLevelClassNameBecomesTheDefaultForLaterDocuments)
    {
        ParsedModel model;
        model.folder.Write("arm.xml", R"(<mujoco><default class="arm"><joint damping="9"/></default></mujoco>)");
        // The joint names no class and its body has no childclass, so a damping of 9 shows that
        // unclassed elements now look up "arm".
        model.Parse(R"(<mujoco><include file="arm.xml"/><worldbody><body><joint/></body></worldbody></mujoco>)");
        EXPECT_EQ("arm", model.importer.model().defaultClassName);
        EXPECT_EQ(9.0f, model.importer.model().bodies.at(0)->joints.at(0)->damping);
    }

    TEST(MjcfReaderDefault, ANestedDefaultWithoutClassEndsTheImport)
    {
        ParsedModel model;
        // Only the outermost default may go without a class name; the inner one has no name to be
        // stored under.
        EXPECT_THROW(model.Parse(R"(<mujoco><default><default><joint/></default></default></mujoco>)"), std::runtime_error);
        EXPECT_FALSE(model.importer.parsed());
    }
} // namespace

namespace
{
    // As MuJoCo 3 compiles this model: a class's turn given as euler, axisangle,
    // xyaxes or zaxis wins over a geom's or site's own quat; the element's own
    // form other than quat wins over the class's.
    TEST(MjcfReaderDefault, AClassTurnInAnotherFormThanQuatWinsOverTheElementsQuat)
    {
        MujocoTest::ParsedModel model(R"(<mujoco>
  <default><site euler="0 90 0"/><geom euler="0 90 0"/>
    <default class="z"><site zaxis="0 1 0"/><geom zaxis="0 1 0"/></default></default>
  <worldbody><body name="b">
    <site name="ownQuat" quat="0 1 0 0"/><site name="zClass" class="z" quat="0 1 0 0"/>
    <geom name="ownQuat" type="box" size="0.1 0.2 0.3" quat="0 1 0 0"/>
    <geom name="zClass" class="z" type="box" size="0.1 0.2 0.3" quat="0 1 0 0"/>
    <geom name="ownEuler" class="z" type="box" size="0.1 0.2 0.3" euler="90 0 0"/>
  </body></worldbody>
</mujoco>)");
        ASSERT_TRUE(model.importer.parsed());
        constexpr float h = 0.70710677f;
        // Written x y z w. With h as the sine and cosine of 45 degrees these are quarter turns:
        // euler 0 90 0 turns about y, and zaxis 0 1 0 takes z onto y by a turn of -90 degrees
        // about x. Had an element's quat 0 1 0 0 won, the result would be 1 0 0 0, which matches
        // none of them.
        const mujoco::Quat aboutY{ 0, h, 0, h }, backAboutX{ -h, 0, 0, h }, aboutX{ h, 0, 0, h };
        const auto expectTurn = [](const mujoco::Quat& expected, const mujoco::Quat& found) {
            // Components are compared with their sign, so the negated quaternion fails here
            // although it is the same turn.
            EXPECT_NEAR(expected.x, found.x, 1e-6f);
            EXPECT_NEAR(expected.y, found.y, 1e-6f);
            EXPECT_NEAR(expected.z, found.z, 1e-6f);
            EXPECT_NEAR(expected.w, found.w, 1e-6f);
        };
        const mujoco::MJCFBody& body = *model.importer.model().bodies.at(0);
        ASSERT_EQ(2u, body.sites.size());
        ASSERT_EQ(3u, body.geoms.size());
        expectTurn(aboutY, body.sites[0]->quat);
        // Class z also inherits the euler of main; the zaxis it sets itself must replace that.
        expectTurn(backAboutX, body.sites[1]->quat);
        expectTurn(aboutY, body.geoms[0]->quat);
        expectTurn(backAboutX, body.geoms[1]->quat);
        expectTurn(aboutX, body.geoms[2]->quat);
    }

    // The class a nested default reads into is the reader's scope while it
    // reads: a refusal inside it must not leave the reader in that class.
    TEST(MjcfReaderDefault, ARefusedDefaultGivesTheReaderItsScopeBack)
    {
        MujocoTest::ElementReader read;
        // The result is held in a variable so that this scope is still in force when the checks
        // below compare against it.
        const auto inBody = read.reader.enter(MujocoTest::Scope("outer", mujoco::ReadingScope::Place::Body, "b"));
        // The default without a class sits inside class a, so the refusal comes after the reader
        // has already gone into a.
        MujocoTest::XmlElement element(R"(<default><default class="a"><default><geom/></default></default></default>)");
        EXPECT_THROW(mujoco::LoadDefault(element.Get(), read.reader), mujoco::MJCFError);
        EXPECT_EQ("outer", read.reader.scope().className);
        EXPECT_EQ(mujoco::ReadingScope::Place::Body, read.reader.scope().place);
        EXPECT_EQ("b", read.reader.scope().bodyName);
    }
} // namespace
