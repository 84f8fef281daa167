// Frames and replicates: their children take the composed pose and class,
// copies are named as MuJoCo names them. The expected values are those MuJoCo
// 3 compiles for the same models (body_pos, body_quat, geom_pos, ...), its
// w x y z quaternions written here x y z w.

#include "MjcfTestModel.h"

#include <Importer/MjcfToUsd/Common/MjcfError.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
    using MujocoTest::ParsedModel;
    using mujoco::Quat;
    using mujoco::Vec3;

    // Sine and cosine of 45 degrees: a quarter turn about z is { 0, 0, H, H }.
    constexpr float H = 0.70710678f;

    // The text in what goes into each message, since one test calls this for many elements.
    void ExpectPose(const Vec3& pos, const Quat& quat, const Vec3& expectedPos, const Quat& expectedQuat, const std::string& what)
    {
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(expectedPos[i], pos[i], 1e-5f) << what << " pos " << i;
        }
        // q and -q are the same turn.
        const float sign = quat.x * expectedQuat.x + quat.y * expectedQuat.y + quat.z * expectedQuat.z + quat.w * expectedQuat.w < 0 ? -1.0f : 1.0f;
        // The sign comes from the dot product of both quaternions. For an expected { 0, 0, H, H }
        // and a found { 0, 0, -H, -H } it is -1, so the found components are negated and match.
        EXPECT_NEAR(expectedQuat.x, sign * quat.x, 1e-5f) << what << " quat x";
        EXPECT_NEAR(expectedQuat.y, sign * quat.y, 1e-5f) << what << " quat y";
        EXPECT_NEAR(expectedQuat.z, sign * quat.z, 1e-5f) << what << " quat z";
        EXPECT_NEAR(expectedQuat.w, sign * quat.w, 1e-5f) << what << " quat w";
    }

    TEST(MjcfReaderFrame, ChildrenOfNestedFramesTakeTheComposedPoseAndTheFramesChildclass)
    {
        ParsedModel model(R"(<mujoco><default><default class="red"><geom rgba="1 0 0 1"/></default></default>
<worldbody>
  <frame pos="0 0 1" euler="0 0 90" childclass="red">
    <geom name="wg" pos="1 0 0" size="0.1"/>
    <body name="a" pos="1 0 0"><geom name="ag" size="0.1"/>
      <frame pos="0 1 0" euler="90 0 0"><frame pos="0 0 1"><site name="s" pos="1 0 0"/><camera name="c"/><joint name="j" axis="1 0 0" pos="0 0 1"/><body name="b" quat="0 1 0 0"/></frame></frame>
    </body>
  </frame>
</worldbody></mujoco>)");
        ASSERT_TRUE(model.importer.parsed());
        // Frames are resolved into their children and must not be reported as left out.
        EXPECT_EQ(0u, model.importer.leftOut().count());
        const auto& world = model.importer.model().worldBody;
        ASSERT_EQ(1u, world.geoms.size());
        // The frame's quarter turn about z takes 1 0 0 to 0 1 0, and its position adds 0 0 1.
        ExpectPose(world.geoms[0]->pos, world.geoms[0]->quat, { 0, 1, 1 }, { 0, 0, H, H }, "wg");
        EXPECT_EQ((std::array<float, 4>{ 1, 0, 0, 1 }), world.geoms[0]->rgba);

        ASSERT_EQ(1u, model.importer.model().bodies.size());
        const mujoco::MJCFBody& a = *model.importer.model().bodies[0];
        ExpectPose(a.pos, a.quat, { 0, 1, 1 }, { 0, 0, H, H }, "a");
        ASSERT_EQ(1u, a.geoms.size());
        // The geom is placed relative to body a, which already carries the frame's pose. Applying
        // the frame again here would move it twice.
        ExpectPose(a.geoms[0]->pos, a.geoms[0]->quat, { 0, 0, 0 }, Quat{}, "ag");
        // Body a has no childclass, so the colour shows that the frame's class passes through the
        // body to its geoms.
        EXPECT_EQ((std::array<float, 4>{ 1, 0, 0, 1 }), a.geoms[0]->rgba);
        ASSERT_EQ(1u, a.sites.size());
        // The outer frame's turn of 90 degrees about x takes the inner offset 0 0 1 to 0 -1 0,
        // which cancels its own 0 1 0. The frames together only turn, and the site's 1 0 0 lies on
        // the axis of that turn, so it stays.
        ExpectPose(a.sites[0]->pos, a.sites[0]->quat, { 1, 0, 0 }, { H, 0, 0, H }, "s");
        ASSERT_EQ(1u, a.cameras.size());
        ExpectPose(a.cameras[0]->pos, a.cameras[0]->quat, { 0, 0, 0 }, { H, 0, 0, H }, "c");
        ASSERT_EQ(1u, a.joints.size());
        // A joint has no quaternion, so the identity is passed on both sides. Its position adds to
        // the inner offset: 0 0 2 turns to 0 -2 0, plus 0 1 0 gives 0 -1 0. The axis must be
        // turned too, and 1 0 0 is unchanged by a turn about x.
        ExpectPose(a.joints[0]->pos, Quat{}, { 0, -1, 0 }, Quat{}, "j");
        EXPECT_NEAR(1.0f, a.joints[0]->axis[0], 1e-6f);
        ASSERT_EQ(1u, a.children.size());
        // The body's quat is half a turn about x. After the frames' 90 degrees that makes 270,
        // whose half angle of 135 degrees has sine H and cosine -H.
        ExpectPose(a.children[0]->pos, a.children[0]->quat, { 0, 0, 0 }, { H, 0, 0, -H }, "b");
    }

    TEST(MjcfReaderFrame, ReplicatesCopyTheirChildrenStepByStepAndNumberTheirNames)
    {
        ParsedModel model(R"(<mujoco><worldbody>
  <replicate count="3" offset="1 0 0" euler="0 0 30">
    <body name="b"><geom name="g" size="0.1"/><joint name="j"/>
      <replicate count="2" sep="_" offset="0 1 0"><site name="s"/></replicate>
    </body>
  </replicate>
  <replicate count="10"><geom name="w" type="plane" size="1 1 1"/></replicate>
</worldbody></mujoco>)");
        ASSERT_TRUE(model.importer.parsed());
        const auto& bodies = model.importer.model().bodies;
        ASSERT_EQ(3u, bodies.size());
        // Half of the 30 degree step, as a quaternion holds half angles.
        const float s15 = std::sin(3.14159265f / 12), c15 = std::cos(3.14159265f / 12);
        // Each copy adds the step to the pose of the copy before it. The third moves by 1 0 0
        // turned 30 degrees, which is 0.866 0.5 0, from the second's 1 0 0, and its turn is 60
        // degrees.
        const Vec3 positions[] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1.8660254f, 0.5f, 0 } };
        const Quat turns[] = { Quat{}, { 0, 0, s15, c15 }, { 0, 0, 0.5f, 0.8660254f } };
        for (std::size_t copy = 0; copy < 3; ++copy)
        {
            const mujoco::MJCFBody& body = *bodies[copy];
            const std::string n = std::to_string(copy);
            EXPECT_EQ("b" + n, body.name);
            ExpectPose(body.pos, body.quat, positions[copy], turns[copy], body.name);
            ASSERT_EQ(1u, body.geoms.size());
            EXPECT_EQ("g" + n, body.geoms[0]->name);
            ASSERT_EQ(1u, body.joints.size());
            EXPECT_EQ("j" + n, body.joints[0]->name);
            ASSERT_EQ(2u, body.sites.size());
            // The inner number with its separator comes first and the outer number is appended:
            // the second site of the first body is "s_10". Both site poses are relative to the
            // body, so the outer step does not show in them.
            EXPECT_EQ("s_0" + n, body.sites[0]->name);
            EXPECT_EQ("s_1" + n, body.sites[1]->name);
            ExpectPose(body.sites[1]->pos, body.sites[1]->quat, { 0, 1, 0 }, Quat{}, body.sites[1]->name);
        }
        // Ten copies are numbered with two digits.
        ASSERT_EQ(10u, model.importer.model().worldBody.geoms.size());
        // The width follows the count of 10 and not the highest index, which is 9 and would fit in
        // one digit.
        EXPECT_EQ("w00", model.importer.model().worldBody.geoms[0]->name);
        EXPECT_EQ("w09", model.importer.model().worldBody.geoms[9]->name);
    }

    TEST(MjcfReaderFrame, ReplicatesAroundIncludesCopyTheIncludedContent)
    {
        ParsedModel model;
        model.folder.Write("leg.xml", R"(<mujoco><frame pos="0 0 1"><body name="leg"/></frame></mujoco>)");
        // The replicate has only the include as its child, so it must copy what the file brings
        // in. The second copy lies at the step of 1 0 0 plus the frame's 0 0 1.
        model.Parse(R"(<mujoco><worldbody><replicate count="2" offset="1 0 0"><include file="leg.xml"/></replicate></worldbody></mujoco>)");
        ASSERT_EQ(2u, model.importer.model().bodies.size());
        EXPECT_EQ("leg0", model.importer.model().bodies[0]->name);
        EXPECT_EQ("leg1", model.importer.model().bodies[1]->name);
        ExpectPose(model.importer.model().bodies[1]->pos, model.importer.model().bodies[1]->quat, { 1, 0, 1 }, Quat{}, "leg1");
    }

    TEST(MjcfReaderFrame, AReplicateOfNoCopiesMakesNoneAndTheRestIsRead)
    {
        // MuJoCo compiles a count of 0 (or less) as no copy.
        for (const char* count : { "0", "-3" })
        {
            SCOPED_TRACE(count);
            ParsedModel model(std::string(R"(<mujoco><worldbody><replicate count=")") + count +
                              R"("><geom name="w" size="1"/><body name="b"/></replicate><geom name="kept" size="2"/></worldbody></mujoco>)");
            ASSERT_TRUE(model.importer.parsed());
            ASSERT_EQ(1u, model.importer.model().worldBody.geoms.size());
            // The geom after the replicate is read as usual; only the content of the replicate is
            // dropped.
            EXPECT_EQ("kept", model.importer.model().worldBody.geoms[0]->name);
            EXPECT_TRUE(model.importer.model().bodies.empty());
        }
    }

    TEST(MjcfReaderFrame, ReplicatesMakingTooManyCopiesTogetherAreRefusedAtTheirLine)
    {
        ParsedModel model;
        try
        {
            model.Parse("<mujoco><worldbody><replicate count=\"200\">\n<replicate count=\"51\"><body/></replicate></replicate></worldbody></mujoco>");
            ADD_FAILURE() << "parsed";
        }
        catch (const mujoco::MJCFError& error)
        {
            EXPECT_EQ((model.folder.Path() / "model.xml").string() + ":2: replicate: makes 10200 copies; at most 10000 are read", error.what());
        }
        EXPECT_FALSE(model.importer.parsed());
    }
} // namespace
