/*
 * Checks how the MJCF reader turns body elements into the importer's model: orientation, joints,
 * inertia, default classes, includes and generated names. Most tests build a small MJCF text,
 * often wrapped by InWorld, hand it to a ParsedModel and compare what importer.model() then holds.
 * Tests that need files on disk or expect a refusal start from an empty ParsedModel and parse as a
 * second step. One test instead calls the joint loaders directly on a single element. No state is
 * shared between tests, since each builds its own model or reader.
 */
#include "MjcfTestModel.h"
#include <Importer/MjcfToUsd/Read/MjcfParser.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{
    using mujoco::Quat;
    using MujocoTest::ParsedModel;
    using MujocoTest::RefusalOf;

    // The compiler text goes in front of the worldbody, so it can carry any top-level elements,
    // such as default classes as well as a compiler element.
    std::string InWorld(const std::string& bodies, const std::string& compiler = "")
    {
        return "<mujoco>" + compiler + "<worldbody>" + bodies + "</worldbody></mujoco>";
    }

    // Compares component by component, so the sign counts: q and -q are the same rotation, yet
    // only the expected one passes.
    void ExpectQuat(const Quat& expected, const Quat& actual)
    {
        EXPECT_NEAR(expected.x, actual.x, 2e-6f);
        EXPECT_NEAR(expected.y, actual.y, 2e-6f);
        EXPECT_NEAR(expected.z, actual.z, 2e-6f);
        EXPECT_NEAR(expected.w, actual.w, 2e-6f);
    }

    TEST(MjcfReaderBody, Orientation)
    {
        struct Case
        {
            const char* attributes;
            Quat expected;
        };
        // MJCF writes a quaternion as w x y z while Quat lists x, y, z, w, so "0 0 0 1" is
        // expected as { 0, 0, 1, 0 }. Input is normalized: "1 1 0 0" has length 1.414 and becomes
        // 0.7071068 twice. With two orientations on one body, the rows show quat winning over
        // euler, and zaxis over axisangle: turning z onto x is 90 degrees about y. A quaternion of
        // all zeros falls back to the default Quat.
        const Case cases[] = {
            { R"(quat="1 1 0 0")", { 0.7071068f, 0, 0, 0.7071068f } },
            { R"(quat="0 0 0 0")", {} },
            { R"(euler="90 0 0" quat="0 0 0 1")", { 0, 0, 1, 0 } },
            { R"(axisangle="0 0 1 90")", { 0, 0, 0.7071068f, 0.7071068f } },
            { R"(axisangle="0 0 1 90" zaxis="1 0 0")", { 0, 0.7071068f, 0, 0.7071068f } },
            // An axis of no length gives no turn (and no quaternion of NaNs).
            { R"(axisangle="0 0 0 90")", {} },
            { R"(euler="90 0 0")", { 0.7071068f, 0, 0, 0.7071068f } },
        };
        for (const Case& c : cases)
        {
            ParsedModel model(InWorld(std::string("<body ") + c.attributes + "/>"));
            // Stops the test here if no body was read, since the check below indexes the first
            // one.
            ASSERT_EQ(1u, model.importer.model().bodies.size());
            SCOPED_TRACE(c.attributes);
            ExpectQuat(c.expected, model.importer.model().bodies[0]->quat);
        }
    }

    TEST(MjcfReaderBody, AttributesAndChildrenInOrder)
    {
        ParsedModel model(InWorld(R"(<body name="root" pos="1 2 3" mocap="true">
            <body name="c1"/><body><body name="grand"/></body></body>)"));
        ASSERT_EQ(1u, model.importer.model().bodies.size());
        const mujoco::MJCFBody& root = *model.importer.model().bodies[0];
        EXPECT_TRUE(root.mocap);
        EXPECT_EQ((mujoco::Vec3{ 1, 2, 3 }), root.pos);
        ASSERT_EQ(2u, root.children.size());
        EXPECT_EQ("c1", root.children[0]->name);
        // Only unnamed bodies use up a number: this is the third body in the text, but the first
        // without a name, so it gets 0.
        EXPECT_EQ("_body_0", root.children[1]->name);
        EXPECT_EQ("grand", root.children[1]->children[0]->name);
        // Without an inertial element the pointer stays null, so code that uses it has to test it
        // first.
        EXPECT_EQ(nullptr, root.inertial);
    }

    TEST(MjcfReaderBody, JointsAreNamedInOrderWithTheFreeJointLast)
    {
        ParsedModel model(InWorld(R"(<body><freejoint/><joint/><joint name="j"/><joint/><freejoint name="second"/></body>)"));
        std::vector<std::string> names;
        for (const auto& joint : model.importer.model().bodies[0]->joints)
        {
            names.push_back(joint->name);
        }
        // The first freejoint stands first in the text but is moved to the end, and it is numbered
        // there: the two unnamed hinges take 0 and 1, and it takes 2. The freejoint named "second"
        // leaves no joint behind.
        EXPECT_THAT(names, testing::ElementsAre("_joint_0", "j", "_joint_1", "_joint_2"));
        EXPECT_EQ(mujoco::JointFree, model.importer.model().bodies[0]->joints.back()->type);
    }

    TEST(MjcfReaderBody, JointRangesAndLimits)
    {
        struct Case
        {
            const char* joint;
            const char* compiler;
            std::int32_t type;
            bool limited;
            float lower;
            float upper;
        };
        // Angles are degrees unless the compiler element says radian, so 90 becomes 1.5707964 for
        // a hinge, while a slide's range is a length and stays 90. Without a "limited" of true or
        // false, a written range switches the limit on, even one that does not parse, as "oops"
        // shows with its 0 to 0. An "auto" on the element also undoes a "false" from its class.
        // With no range at all the joint stays unlimited.
        const Case cases[] = {
            { R"(<joint range="-90 90"/>)", "", mujoco::JointHinge, true, -1.5707964f, 1.5707964f },
            { R"(<joint type="slide" range="-90 90"/>)", "", mujoco::JointSlide, true, -90, 90 },
            // A "limited" written out wins over the range, in the element or in its class, as MuJoCo compiles it.
            { R"(<joint type="ball" range="0 1" limited="false"/>)", R"(<compiler angle="radian"/>)", mujoco::JointBall, false, 0, 1 },
            { R"(<joint range="-90 90" limited="false"/>)", "", mujoco::JointHinge, false, -1.5707964f, 1.5707964f },
            { R"(<joint range="-90 90" limited="auto"/>)", "", mujoco::JointHinge, true, -1.5707964f, 1.5707964f },
            { R"(<joint class="off" range="-90 90"/>)", "", mujoco::JointHinge, false, -1.5707964f, 1.5707964f },
            { R"(<joint class="off" range="-90 90" limited="auto"/>)", "", mujoco::JointHinge, true, -1.5707964f, 1.5707964f },
            { R"(<joint class="ranged" limited="false"/>)", "", mujoco::JointHinge, false, -1.5707964f, 1.5707964f },
            { R"(<joint class="ranged"/>)", "", mujoco::JointHinge, true, -1.5707964f, 1.5707964f },
            // A class's range is in the unit of the joint that takes it, whatever
            // type the class itself gives.
            { R"(<joint class="ranged" type="slide"/>)", "", mujoco::JointSlide, true, -90, 90 },
            { R"(<joint class="sliding" type="hinge"/>)", "", mujoco::JointHinge, true, -1.5707964f, 1.5707964f },
            { R"(<joint limited="true"/>)", "", mujoco::JointHinge, true, 0, 0 },
            { R"(<joint type="Hinge" range="oops"/>)", "", mujoco::JointHinge, true, 0, 0 },
            { R"(<joint/>)", R"(<compiler autolimits="true"/>)", mujoco::JointHinge, false, 0, 0 },
        };
        for (const Case& c : cases)
        {
            // The classes hang under an unnamed outer default that sets nothing itself, so a joint
            // without a class attribute is untouched by them and every row can share this text.
            const std::string classes = R"(<default><default class="off"><joint limited="false"/></default>)"
                                        R"(<default class="ranged"><joint range="-90 90"/></default>)"
                                        R"(<default class="sliding"><joint type="slide" range="-90 90"/></default></default>)";
            ParsedModel model(InWorld(std::string("<body>") + c.joint + "</body>", c.compiler + classes));
            ASSERT_EQ(1u, model.importer.model().bodies.size());
            const mujoco::MJCFJoint& joint = *model.importer.model().bodies[0]->joints[0];
            SCOPED_TRACE(c.joint);
            EXPECT_EQ(c.type, joint.type);
            EXPECT_EQ(c.limited, joint.limited);
            EXPECT_FLOAT_EQ(c.lower, joint.range[0]);
            EXPECT_FLOAT_EQ(c.upper, joint.range[1]);
        }
    }

    TEST(MjcfReaderBody, JointNumbers)
    {
        ParsedModel model(InWorld(R"(<body><joint axis="1 0 0" pos="1 2 3" ref="0.5" armature="0.1" damping="2"
            stiffness="3" frictionloss="0.4"/></body>)"));
        const mujoco::MJCFJoint& joint = *model.importer.model().bodies[0]->joints[0];
        EXPECT_EQ((mujoco::Vec3{ 1, 0, 0 }), joint.axis);
        EXPECT_EQ((mujoco::Vec3{ 1, 2, 3 }), joint.pos);
        // A hinge's reference is an angle: degrees, as the compiler reads by default.
        EXPECT_FLOAT_EQ(0.5f * 3.1415927f / 180.0f, joint.ref);
        EXPECT_FLOAT_EQ(0.1f, joint.armature);
        EXPECT_FLOAT_EQ(2.0f, joint.damping);
        EXPECT_FLOAT_EQ(3.0f, joint.stiffness);
        EXPECT_FLOAT_EQ(0.4f, joint.frictionloss);
    }

    TEST(MjcfReaderBody, LimitsPastFloatRangeAreRefusedNamingTheJoint)
    {
        // The range and the reference are floats each; the limit the stage
        // takes, their difference (in degrees for a hinge), is not.
        const char* const joints[] = {
            R"(<joint name="far" type="slide" range="-3e38 3e38" ref="-3e38"/>)",
            R"(<joint name="far" type="hinge" range="-3e38 3e38" ref="-3e38"/>)",
            R"(<joint name="far" type="hinge" range="0 3e38" ref="-1e38"/>)",
        };
        for (const char* joint : joints)
        {
            SCOPED_TRACE(joint);
            ParsedModel model;
            // In the first row the upper limit is 3e38 + 3e38 = 6e38, above the float maximum of
            // about 3.4e38. The hinge rows would fit in radians, where 6e38 degrees is about 1e37,
            // so they are refused only because the check is made in degrees. The third row gives
            // 3e38 + 1e38 = 4e38.
            EXPECT_THAT(RefusalOf(model, InWorld(std::string("<body>") + joint + "</body>")),
                        ::testing::HasSubstr("joint 'far': the range less the reference is out of float range"));
        }
        // The largest limits a float holds still read.
        ParsedModel model;
        // With no reference the difference is the range itself, and 3e38 still fits. An empty
        // refusal means the model parsed.
        EXPECT_EQ("", RefusalOf(model, InWorld(R"(<body><joint type="hinge" range="-3e38 3e38"/></body>)")));
    }

    TEST(MjcfReaderBody, Inertial)
    {
        ParsedModel model(InWorld(R"(<body name="full"><inertial pos="1 2 3" fullinertia="2 2 1 1 0 0" quat="0 1 0 0" diaginertia="7 7 7"/></body>
            <body name="diag"><inertial mass="2.5" diaginertia="1 2 3" quat="0 0 0 2"/></body>
            <body name="none"><inertial/></body>)"));
        ASSERT_EQ(3u, model.importer.model().bodies.size());
        const mujoco::MJCFInertial& full = *model.importer.model().bodies[0]->inertial;
        EXPECT_TRUE(full.hasFullInertia);
        // The six numbers are the xx, yy, zz, xy, xz and yz terms, so the xy block is 2 1 / 1 2,
        // with principal moments 3 and 1, and zz adds another 1. The diaginertia of 7s is ignored.
        EXPECT_NEAR(3.0f, full.diaginertia[0], 1e-5f);
        EXPECT_NEAR(1.0f, full.diaginertia[1], 1e-5f);
        EXPECT_NEAR(1.0f, full.diaginertia[2], 1e-5f);
        // The moment of 3 lies along (1, 1, 0), a 45 degree turn about z: sin 22.5 = 0.3826834 and
        // cos 22.5 = 0.9238795. This replaces the quat written on the element. As the other two
        // moments are equal, other frames would fit too, so the check also pins which one is
        // chosen.
        ExpectQuat(Quat{ 0, 0, 0.3826834f, 0.9238795f }, full.quat);
        EXPECT_EQ((mujoco::Vec3{ 1, 2, 3 }), full.pos);

        const mujoco::MJCFInertial& diag = *model.importer.model().bodies[1]->inertial;
        EXPECT_FALSE(diag.hasFullInertia);
        EXPECT_FLOAT_EQ(2.5f, diag.mass);
        EXPECT_EQ((mujoco::Vec3{ 1, 2, 3 }), diag.diaginertia);
        ExpectQuat(Quat{ 0, 0, 1, 0 }, diag.quat);

        // A mass that is not written reads as -1, which keeps it apart from a written 0.
        EXPECT_FLOAT_EQ(-1.0f, model.importer.model().bodies[2]->inertial->mass);
    }

    TEST(MjcfReaderBody, ChildClassReachesTheSubtreeOnly)
    {
        ParsedModel model(R"(<mujoco><default><joint damping="1"/>
              <default class="wide"><joint damping="5"/><geom density="50"/></default>
              <default class="own"><joint damping="7"/></default></default>
            <worldbody><body childclass="wide"><joint/><geom/><body><joint/><joint class="own"/></body></body>
            <body><joint/></body></worldbody></mujoco>)");
        ASSERT_EQ(2u, model.importer.model().bodies.size());
        const mujoco::MJCFBody& wide = *model.importer.model().bodies[0];
        EXPECT_FLOAT_EQ(5.0f, wide.joints[0]->damping);
        EXPECT_FLOAT_EQ(50.0f, wide.geoms[0]->density);
        // The inner body has no childclass of its own and takes "wide" from its parent, while a
        // class on the joint itself wins, giving 7 below.
        EXPECT_FLOAT_EQ(5.0f, wide.children[0]->joints[0]->damping);
        EXPECT_FLOAT_EQ(7.0f, wide.children[0]->joints[1]->damping);
        // The sibling body is outside the subtree and falls back to the outermost default, 1
        // instead of 5.
        EXPECT_FLOAT_EQ(1.0f, model.importer.model().bodies[1]->joints[0]->damping);
    }

    TEST(MjcfReaderBody, JointsInDefaultsModeGetNoName)
    {
        MujocoTest::ElementReader read;
        // The result is held until the test ends, so both loads run while it is alive. In the
        // defaults place a joint is a template, and a generated name would pass to the joints that
        // take it.
        const auto defaults = read.reader.enter(MujocoTest::Scope("main", mujoco::ReadingScope::Place::Defaults));
        MujocoTest::XmlElement element("<joint/>");
        mujoco::MJCFJoint joint;
        mujoco::LoadJoint(element.Get(), joint, read.reader);
        EXPECT_EQ("", joint.name);
        // The element is still a plain joint: the free type comes from the loader called, not from
        // the tag.
        mujoco::LoadFreeJoint(element.Get(), joint, read.reader);
        EXPECT_EQ("", joint.name);
        EXPECT_EQ(mujoco::JointFree, joint.type);
    }

    TEST(MjcfReaderBody, BodyIncludesAddEverythingTheyHoldWhereTheyStand)
    {
        // As MuJoCo compiles it: the included geom and joint belong to arm, the
        // included body comes between the bodies around the include, and the
        // include nested in the included file is read as well.
        ParsedModel model;
        // The nested include names "parts/finger.xml" although it stands in a file already in
        // parts, so the path is resolved from the main model's folder. Both files must be written
        // before Parse runs.
        model.folder.Write("parts/hand.xml", R"(<mujoco><geom name="palm"/><joint name="wrist"/><body name="hand"/><include file="parts/finger.xml"/></mujoco>)");
        model.folder.Write("parts/finger.xml", R"(<mujoco><body name="finger"/></mujoco>)");
        model.Parse(InWorld(R"(<body name="arm"><body name="elbow"/><include file="parts/hand.xml"/><body name="tip"/></body>)"));
        const mujoco::MJCFBody& arm = *model.importer.model().bodies[0];
        ASSERT_EQ(4u, arm.children.size());
        EXPECT_EQ("elbow", arm.children[0]->name);
        EXPECT_EQ("hand", arm.children[1]->name);
        EXPECT_EQ("finger", arm.children[2]->name);
        EXPECT_EQ("tip", arm.children[3]->name);
        ASSERT_EQ(1u, arm.geoms.size());
        EXPECT_EQ("palm", arm.geoms[0]->name);
        ASSERT_EQ(1u, arm.joints.size());
        EXPECT_EQ("wrist", arm.joints[0]->name);
    }

    TEST(MjcfReaderBody, AnIncludeThatDoesNotLoadIsRefusedAtItsLine)
    {
        ParsedModel model;
        try
        {
            model.Parse("<mujoco><worldbody><body name=\"arm\">\n<include file=\"missing.xml\"/></body></worldbody></mujoco>");
            // Reached only if Parse does not throw; without it the test would pass with no refusal
            // at all.
            ADD_FAILURE() << "parsed";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_THAT(error.what(), testing::StartsWith((model.folder.Path() / "model.xml").string() + ":2: include: file 'missing.xml' does not load"));
        }
        EXPECT_FALSE(model.importer.parsed());
    }

    TEST(MjcfReaderBody, CountersRestartInTheNextModel)
    {
        // Two models in one process: a counter that outlived its model would name the second body
        // "_body_1".
        for (int run = 0; run < 2; ++run)
        {
            ParsedModel model(InWorld("<body><joint/></body>"));
            EXPECT_EQ("_body_0", model.importer.model().bodies[0]->name);
            EXPECT_EQ("_joint_0", model.importer.model().bodies[0]->joints[0]->name);
        }
    }
} // namespace
