/*
 * Converts small MJCF documents to USD stages and checks what is written for bodies: their
 * transforms, joints, limits, springs, anchors, sites and mass properties. Each test wraps body
 * markup in a document, builds a ConvertedModel from it, then reads prims and attributes back by
 * path. Scale comes in through the import config, so the expected lengths are MJCF metres times
 * the units per metre. Table-driven tests build a fresh model for each row and name the row in a
 * trace, so a failure inside a shared helper can be matched to its input. A few tests also look at
 * the importer's conversion record, which maps body names to prims and lists bodies that carry
 * cameras.
 */
#include "MjcfStageTestModel.h"

#include <pxr/base/gf/matrix.h>
#include <pxr/usd/usdGeom/xform.h>
#include <pxr/usd/usdPhysics/fixedJoint.h>
#include <pxr/usd/usdPhysics/massAPI.h>
#include <pxr/usd/usdPhysics/prismaticJoint.h>
#include <pxr/usd/usdPhysics/revoluteJoint.h>
#include <pxr/usd/usdPhysics/rigidBodyAPI.h>
#include <pxr/usd/usdPhysics/sphericalJoint.h>

#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    using MujocoTest::ConvertedModel;
    using MujocoTest::RootPrim;

    // The argument goes in unescaped, so it must be well-formed MJCF. It may hold any worldbody
    // children: some tests add cameras or sites of the world itself beside the bodies.
    std::string InWorld(const std::string& bodies) { return "<mujoco><worldbody>" + bodies + "</worldbody></mujoco>"; }

    ImportConfig UnitsPerMeter(float units)
    {
        ImportConfig config;
        config.units_per_meter = units;
        return config;
    }

    // The tolerance is absolute and applies to each component. Floats near 300 are about 3e-5
    // apart, so 1e-4 leaves a few rounding steps at the largest values used here; much larger
    // expected values would need a relative tolerance.
    void ExpectVec(const pxr::GfVec3f& expected, const pxr::GfVec3f& actual)
    {
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(expected[i], actual[i], 1e-4f) << "component " << i;
        }
    }

    // Compares the stored components, not the rotation they describe. A quaternion and its
    // negation are the same turn but fail here, so the expected sign must match what the converter
    // writes.
    void ExpectQuat(const pxr::GfQuatf& expected, const pxr::GfQuatf& actual)
    {
        EXPECT_NEAR(expected.GetReal(), actual.GetReal(), 1e-6f);
        ExpectVec(expected.GetImaginary(), actual.GetImaginary());
    }

    // A top-level body sits one level below a wrapper prim of the same name, hence the repeated
    // segment. Child bodies get no such wrapper: they are found directly under their parent, as in
    // Torso + "/thigh".
    const std::string Torso = RootPrim + "/torso/torso";

    TEST(MjcfConvertBody, TopLevelBodyWithoutJointsIsAnchored)
    {
        const ConvertedModel model(InWorld(R"(<body name="torso" pos="1 2 3"><geom size="1"/></body>)"), UnitsPerMeter(100));
        const pxr::UsdPrim torso = model.Prim(Torso);
        ASSERT_TRUE(torso.IsA<pxr::UsdGeomXform>());
        EXPECT_TRUE(model.Prim(RootPrim + "/torso").IsA<pxr::UsdGeomXform>());
        // The index is the body's position among its siblings, counted from zero; torso is the
        // first body in the world.
        EXPECT_EQ(0, model.Get<int>(Torso, "keyframeIndex"));
        EXPECT_FALSE(model.Get<bool>(Torso, "mocap"));

        // A top-level body with no joint would otherwise fall freely, so it is held by a fixed
        // joint. With body0 unset, USD physics takes the world as the other side, which is why
        // just body1 is expected.
        const std::string root = Torso + "/joints/rootJoint_torso";
        ASSERT_TRUE(model.Prim(root).IsA<pxr::UsdPhysicsFixedJoint>());
        EXPECT_EQ(pxr::SdfPath(Torso), model.Target(root, "physics:body1"));
        EXPECT_FALSE(model.Prim(root).HasRelationship(pxr::TfToken("physics:body0")));
        EXPECT_FALSE(model.Has(root, "physics:localPos0"));
        // The anchor replaces the body's own fixed joint.
        EXPECT_FALSE(model.Prim(Torso + "/joints/torso").IsValid());
        // Checked with a fatal assertion because at() on the next line throws when the name is
        // missing.
        ASSERT_EQ(1u, model.parsed.importer.conversion().bodyPrims.count("torso"));
        EXPECT_EQ(pxr::SdfPath(Torso), model.parsed.importer.conversion().bodyPrims.at("torso").GetPath());
    }

    TEST(MjcfConvertBody, TransformHoldsTheScaledPose)
    {
        const ConvertedModel model(InWorld(R"(<body name="torso" pos="1 2 3" quat="0 0 0 1"><geom size="1"/></body>)"),
                                   UnitsPerMeter(100));
        pxr::VtArray<pxr::TfToken> order;
        // The whole pose has to be in a single matrix op. A second entry in the order would be
        // composed with it, and the matrix read below would no longer be the body's full
        // transform.
        ASSERT_TRUE(model.Prim(Torso).GetAttribute(pxr::TfToken("xformOpOrder")).Get(&order));
        ASSERT_EQ(1u, order.size());
        EXPECT_EQ(pxr::TfToken("xformOp:transform"), order[0]);
        const pxr::GfMatrix4d matrix = model.Get<pxr::GfMatrix4d>(Torso, "xformOp:transform");
        // Exact comparison works because 1, 2 and 3 times 100 are whole numbers that floats and
        // doubles hold without rounding.
        EXPECT_EQ(pxr::GfVec3d(100, 200, 300), matrix.ExtractTranslation());
        // Half a turn about Z maps +X onto -X.
        const pxr::GfVec3d x = matrix.Transform(pxr::GfVec3d(1, 0, 0)) - matrix.ExtractTranslation();
        // Subtracting the translation leaves the rotation alone: (1, 0, 0) lands on (99, 200,
        // 300), and taking away (100, 200, 300) gives (-1, 0, 0).
        EXPECT_NEAR(-1.0, x[0], 1e-9);
        EXPECT_NEAR(0.0, x[1], 1e-9);
    }

    // 3e38 fits in a float, whose limit is about 3.4e38, but 3e38 times pi is about 9.4e38 and
    // overflows to infinity, whose sine and cosine are NaN. The two inputs cover both signs and
    // two ways of giving an orientation.
    TEST(MjcfConvertBody, AnglesNearTheFloatLimitGiveATurn)
    {
        // Degrees times pi passed the float range: the turn became a matrix of NaNs.
        for (const char* orientation : { R"(euler="3e38 0 0")", R"(axisangle="0 0 1 -3e38")" })
        {
            SCOPED_TRACE(orientation);
            const ConvertedModel model(InWorld(std::string(R"(<body name="torso" )") + orientation + R"(><geom size="1"/></body>)"));
            const pxr::GfMatrix4d matrix = model.Get<pxr::GfMatrix4d>(Torso, "xformOp:transform");
            for (int row = 0; row < 4; ++row)
            {
                for (int column = 0; column < 4; ++column)
                {
                    EXPECT_TRUE(std::isfinite(matrix[row][column])) << row << " " << column;
                }
            }
            // A turn: its axes keep their length.
            for (int row = 0; row < 3; ++row)
            {
                // Finite values alone would also pass for a matrix of zeros, so the squared length
                // of each rotation row must be 1. Which angle results is left unchecked, as
                // degrees this large have no meaningful remainder in float precision.
                EXPECT_NEAR(1.0, matrix[row][0] * matrix[row][0] + matrix[row][1] * matrix[row][1] + matrix[row][2] * matrix[row][2], 1e-5);
            }
        }
    }

    TEST(MjcfConvertBody, ChildJointsLinkParentAndChild)
    {
        // The thigh has a joint of its own and the shin has none, so one model covers both ways of
        // linking a child to its parent. The hinge gives no type, which MJCF reads as a hinge.
        const ConvertedModel model(InWorld(R"(<body name="torso"><geom size="1"/>
            <body name="thigh"><geom size="1"/>
              <joint name="hip" range="-90 90" axis="0 1 0" armature="0.5" damping="2" stiffness="3" frictionloss="0.25"/>
            </body>
            <body name="shin" pos="0.1 0.2 0.3" quat="0 1 0 0"><geom size="1"/></body>
            </body>)"),
                                   UnitsPerMeter(10));
        const std::string hip = Torso + "/thigh/joints/hip";
        ASSERT_TRUE(model.Prim(hip).IsA<pxr::UsdPhysicsRevoluteJoint>());
        ASSERT_TRUE(model.Prim(Torso + "/thigh/joints").IsValid());
        // The container is a plain grouping prim without a schema type, so it must exist yet
        // report an empty type name.
        EXPECT_TRUE(model.Prim(Torso + "/thigh/joints").GetTypeName().IsEmpty());
        EXPECT_EQ(pxr::SdfPath(Torso), model.Target(hip, "physics:body0"));
        EXPECT_EQ(pxr::SdfPath(Torso + "/thigh"), model.Target(hip, "physics:body1"));
        EXPECT_EQ(0, model.Get<int>(hip, "keyframeIndex"));
        EXPECT_TRUE(model.Get<bool>(hip, "limited"));
        EXPECT_FLOAT_EQ(-90.0f, model.Get<float>(hip, "physics:lowerLimit"));
        EXPECT_FLOAT_EQ(90.0f, model.Get<float>(hip, "physics:upperLimit"));
        ExpectVec(pxr::GfVec3f(0, 1, 0), model.Get<pxr::GfVec3f>(hip, "physics:axisVector"));
        // The attribute must be authored as non-custom; a change to how it is created can flip
        // this flag while the value stays right.
        EXPECT_FALSE(model.Prim(hip).GetAttribute(pxr::TfToken("physics:axisVector")).IsCustom());
        // Armature, damping, stiffness and friction loss are expected with the numbers from the
        // MJCF, although a metre is ten stage units here. Lengths are scaled; these hinge values
        // are not.
        EXPECT_FLOAT_EQ(0.5f, model.Get<float>(hip, "physxJoint:armature"));
        EXPECT_EQ(pxr::TfToken("force"), model.Get<pxr::TfToken>(hip, "drive:X:physics:type"));
        EXPECT_FLOAT_EQ(2.0f, model.Get<float>(hip, "drive:X:physics:damping"));
        EXPECT_FLOAT_EQ(3.0f, model.Get<float>(hip, "drive:X:physics:stiffness"));
        // Damping and stiffness are written twice, to the drive and to the limit, and both copies
        // must agree with the model.
        EXPECT_FLOAT_EQ(2.0f, model.Get<float>(hip, "physxLimit:X:damping"));
        EXPECT_FLOAT_EQ(3.0f, model.Get<float>(hip, "physxLimit:X:stiffness"));
        EXPECT_FLOAT_EQ(0.25f, model.Get<float>(hip, "frictionloss"));
        // The largest finite float stands for a joint that does not break. Exact equality is right
        // because the value is copied, not computed.
        EXPECT_EQ(std::numeric_limits<float>::max(), model.Get<float>(hip, "physics:breakForce"));
        EXPECT_EQ(std::numeric_limits<float>::max(), model.Get<float>(hip, "physics:breakTorque"));
        EXPECT_EQ(1, model.Get<int>(Torso + "/shin", "keyframeIndex"));

        // A child without joints is welded to its parent at its own pose.
        const std::string weld = Torso + "/shin/joints/shin";
        ASSERT_TRUE(model.Prim(weld).IsA<pxr::UsdPhysicsFixedJoint>());
        EXPECT_EQ(pxr::SdfPath(Torso), model.Target(weld, "physics:body0"));
        EXPECT_EQ(pxr::SdfPath(Torso + "/shin"), model.Target(weld, "physics:body1"));
        // The weld's frame on the parent side is the child's pose in the parent: 0.1, 0.2, 0.3
        // metres times 10 gives 1, 2, 3. The frame on the child side stays at the child's origin
        // with no rotation, so the two frames coincide in the model's pose.
        ExpectVec(pxr::GfVec3f(1, 2, 3), model.Get<pxr::GfVec3f>(weld, "physics:localPos0"));
        ExpectQuat(pxr::GfQuatf(0, 1, 0, 0), model.Get<pxr::GfQuatf>(weld, "physics:localRot0"));
        ExpectVec(pxr::GfVec3f(0, 0, 0), model.Get<pxr::GfVec3f>(weld, "physics:localPos1"));
        ExpectQuat(pxr::GfQuatf(1, 0, 0, 0), model.Get<pxr::GfQuatf>(weld, "physics:localRot1"));
    }

    TEST(MjcfConvertBody, EachJointIsAnchoredAtItsOwnPos)
    {
        // Both joints once took the first one's anchor: the hinge "c" turned the
        // arm about a point 0.3 away from the one the model names.
        struct Case
        {
            const char* bodyOrientation;
            const char* joint;
            pxr::GfVec3f localPos0;
            pxr::GfQuatf localRot0;
            pxr::GfVec3f localPos1;
        };
        // A quarter turn about Z: the cosine and sine of 45 degrees in the real and Z components.
        const pxr::GfQuatf turn(0.7071068f, 0, 0, 0.7071068f);
        // localPos1 is the joint's pos in the arm's frame, scaled by 100. localPos0 is the same
        // point seen from the parent: the arm's position plus the arm's rotation applied to the
        // anchor. For "c" with the turn, (0, 30, 0) rotates to (-30, 0, 0), and adding (0, 0, 100)
        // gives (-30, 0, 100).
        const Case cases[] = {
            { "", "a", { 10, 0, 100 }, { 1, 0, 0, 0 }, { 10, 0, 0 } },
            { "", "b", { 0, 0, 150 }, { 1, 0, 0, 0 }, { 0, 0, 50 } },
            { "", "c", { 0, 30, 100 }, { 1, 0, 0, 0 }, { 0, 30, 0 } },
            // A quarter turn about Z carries an anchor on +X onto +Y, one on +Y onto -X.
            { R"(quat="0.7071068 0 0 0.7071068")", "a", { 0, 10, 100 }, turn, { 10, 0, 0 } },
            { R"(quat="0.7071068 0 0 0.7071068")", "b", { 0, 0, 150 }, turn, { 0, 0, 50 } },
            { R"(quat="0.7071068 0 0 0.7071068")", "c", { -30, 0, 100 }, turn, { 0, 30, 0 } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.bodyOrientation) + " joint " + c.joint);
            // All three joints are in the model for every row, with the row choosing which one is
            // inspected. A model with a single joint could not show one joint taking another's
            // anchor.
            const ConvertedModel model(InWorld(std::string(R"(<body name="torso"><geom size="1"/><body name="arm" pos="0 0 1" )") +
                                               c.bodyOrientation + R"(><geom size="1"/>
                <joint name="a" pos="0.1 0 0"/><joint name="b" type="slide" pos="0 0 0.5"/><joint name="c" axis="1 0 0" pos="0 0.3 0"/></body></body>)"),
                                       UnitsPerMeter(100));
            const std::string path = Torso + "/arm/joints/" + c.joint;
            ExpectVec(c.localPos0, model.Get<pxr::GfVec3f>(path, "physics:localPos0"));
            ExpectQuat(c.localRot0, model.Get<pxr::GfQuatf>(path, "physics:localRot0"));
            ExpectVec(c.localPos1, model.Get<pxr::GfVec3f>(path, "physics:localPos1"));
            // The child-side frame keeps the arm's own axes, so the arm's orientation shows up in
            // localRot0 alone.
            ExpectQuat(pxr::GfQuatf(1, 0, 0, 0), model.Get<pxr::GfQuatf>(path, "physics:localRot1"));
            EXPECT_EQ(1, model.Get<int>(Torso + "/arm/joints/b", "keyframeIndex"));
        }
    }

    TEST(MjcfConvertBody, JointTypesAndLimits)
    {
        struct Case
        {
            const char* joint;
            pxr::TfToken type;
            // Tells whether the "limited" attribute is written at all, which a ball joint lacks.
            // The next field is its expected value and also says whether lower and upper limits
            // are present.
            bool hasLimited;
            bool hasLimits;
            float lower;
            float upper;
        };
        // A range turns limits on unless limited="false" overrides it. Hinge limits stay in
        // degrees and slide limits become stage units: -0.1 times 100 is -10. A reference value is
        // subtracted first, so 0 to 90 with ref 30 gives -30 to 60, and 0 to 0.1 with ref 0.05
        // gives -0.05 to 0.05, written as -5 to 5.
        const Case cases[] = {
            { R"(type="hinge" range="-90 90")", pxr::UsdPhysicsRevoluteJoint::GetSchemaTypeName(), true, true, -90, 90 },
            { R"(type="hinge")", pxr::UsdPhysicsRevoluteJoint::GetSchemaTypeName(), true, false, 0, 0 },
            { R"(type="hinge" range="-90 90" limited="false")", pxr::UsdPhysicsRevoluteJoint::GetSchemaTypeName(), true, false, 0, 0 },
            { R"(type="slide" range="-0.1 0.1")", pxr::UsdPhysicsPrismaticJoint::GetSchemaTypeName(), true, true, -10, 10 },
            { R"(type="ball" range="0 45")", pxr::UsdPhysicsSphericalJoint::GetSchemaTypeName(), false, false, 0, 0 },
            // The joint's reference value is where the model's pose puts it, and the
            // stage's joint stands at zero there: the range moves by it.
            { R"(type="hinge" range="0 90" ref="30")", pxr::UsdPhysicsRevoluteJoint::GetSchemaTypeName(), true, true, -30, 60 },
            { R"(type="slide" range="0 0.1" ref="0.05")", pxr::UsdPhysicsPrismaticJoint::GetSchemaTypeName(), true, true, -5, 5 },
            { R"(type="hinge" ref="30")", pxr::UsdPhysicsRevoluteJoint::GetSchemaTypeName(), true, false, 0, 0 },
            // Degrees whose product with pi passes the float range, which their radians do not.
            { R"(type="hinge" range="-3e38 3e38")", pxr::UsdPhysicsRevoluteJoint::GetSchemaTypeName(), true, true, -3e38f, 3e38f },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.joint);
            const ConvertedModel model(
                InWorld(std::string(R"(<body name="torso"><geom size="1"/><body name="c"><geom size="1"/><joint name="j" )") + c.joint +
                        "/></body></body>"),
                UnitsPerMeter(100));
            const std::string path = Torso + "/c/joints/j";
            EXPECT_EQ(c.type, model.Prim(path).GetTypeName());
            EXPECT_EQ(c.hasLimited, model.Has(path, "limited"));
            if (c.hasLimited)
            {
                EXPECT_EQ(c.hasLimits, model.Get<bool>(path, "limited"));
            }
            // Unlimited joints must have no limit attributes, not zeros: a lower and upper limit
            // of zero would lock the joint.
            EXPECT_EQ(c.hasLimits, model.Has(path, "physics:lowerLimit"));
            EXPECT_EQ(c.hasLimits, model.Has(path, "physics:upperLimit"));
            if (c.hasLimits)
            {
                // The tolerance grows with the expected value but does not drop below 1e-4. For 90
                // it is 0.009; for 3e38 it is 3e34, since an absolute 1e-4 is far below the
                // spacing of floats that size.
                EXPECT_NEAR(c.lower, model.Get<float>(path, "physics:lowerLimit"), 1e-4f * std::max(1.0f, std::fabs(c.lower)));
                EXPECT_NEAR(c.upper, model.Get<float>(path, "physics:upperLimit"), 1e-4f * std::max(1.0f, std::fabs(c.upper)));
            }
        }
    }

    // The stage's joint stands at zero where the model puts the joint at ref;
    // the model's spring pulls it towards springref, so the drive's target is
    // their difference (degrees for a hinge, stage units for a slide).
    TEST(MjcfConvertBody, AJointsSpringPullsTowardsItsRestPosition)
    {
        struct Case
        {
            const char* compiler;
            const char* joint;
            std::optional<float> target; //!< none: not written, the drive pulls to zero
        };
        // The target is springref minus ref, each zero when not given. With ref 30 alone that is
        // -30; with both at 30 the difference is zero and nothing is written. Half a radian is 0.5
        // times 180 / pi, about 28.65 degrees, and a slide's 0.1 becomes 10 units. The last row
        // takes springref 0.2 from its default class, giving 20.
        const Case cases[] = {
            { "", R"(type="hinge" stiffness="10")", std::nullopt },
            { "", R"(type="hinge" stiffness="10" springref="30")", 30.0f },
            { "", R"(type="hinge" stiffness="10" ref="30")", -30.0f },
            { "", R"(type="hinge" stiffness="10" ref="30" springref="30")", std::nullopt },
            { R"(angle="radian")", R"(type="hinge" stiffness="10" springref="0.5")", 28.647890f },
            { "", R"(type="slide" stiffness="5" springref="0.1")", 10.0f },
            { "", R"(class="sprung" type="slide" stiffness="5")", 20.0f },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.joint);
            // The document is spelled out here because the compiler settings and default classes
            // belong outside the worldbody. The "sprung" class is declared in every model but
            // affects just the joint that names it.
            const ConvertedModel model(std::string("<mujoco><compiler ") + c.compiler +
                                           R"(/><default><default class="sprung"><joint springref="0.2"/></default></default><worldbody>)"
                                           R"(<body name="torso"><geom size="1"/><body name="c"><geom size="1"/><joint name="j" )" +
                                           c.joint + "/></body></body></worldbody></mujoco>",
                                       UnitsPerMeter(100));
            const std::string path = Torso + "/c/joints/j";
            ASSERT_TRUE(model.Prim(path).IsValid());
            // Presence is compared before the value, so a written zero fails in the rows that
            // expect no target.
            EXPECT_EQ(c.target.has_value(), model.Has(path, "drive:X:physics:targetPosition"));
            if (c.target)
            {
                EXPECT_NEAR(*c.target, model.Get<float>(path, "drive:X:physics:targetPosition"), 1e-4f);
            }
        }
    }

    TEST(MjcfConvertBody, FreeJointMarksTheBody)
    {
        // The free joint becomes two attributes on the body instead of a joint prim, and its name
        // is kept there so that it is not lost.
        const ConvertedModel model(InWorld(R"(<body name="torso"><freejoint name="root"/><geom size="1"/></body>)"));
        EXPECT_TRUE(model.Get<bool>(Torso, "hasFreeJoint"));
        EXPECT_EQ("root", model.Get<std::string>(Torso, "freeJointName"));
        // Not anchored and no joint prim: the body moves freely.
        EXPECT_FALSE(model.Prim(Torso + "/joints").IsValid());
    }

    TEST(MjcfConvertBody, AnchoringReplacesTopLevelJoints)
    {
        ImportConfig config;
        // Anchoring is forced even though the torso has a slide joint. The fixed root joint then
        // takes the place of that joint, since keeping both would tie the body down and let it
        // slide at once.
        config.anchor_root_bodies = true;
        const ConvertedModel model(InWorld(R"(<body name="torso"><joint name="slide" type="slide"/><geom size="1"/>
            <body name="c"><joint name="hinge"/><geom size="1"/></body></body>)"),
                                   config);
        EXPECT_TRUE(model.Prim(Torso + "/joints/rootJoint_torso").IsA<pxr::UsdPhysicsFixedJoint>());
        EXPECT_FALSE(model.Prim(Torso + "/joints/slide").IsValid());
        // Only top-level bodies are anchored.
        EXPECT_TRUE(model.Prim(Torso + "/c/joints/hinge").IsA<pxr::UsdPhysicsRevoluteJoint>());
        EXPECT_FALSE(model.Prim(Torso + "/c/joints/rootJoint_c").IsValid());
    }

    TEST(MjcfConvertBody, BodyWithOnlyJointsIsNotWritten)
    {
        // The ghost body has a joint but nothing with mass or shape, so it is dropped. An inertial
        // element is enough to keep a body, as "real" shows without any geom.
        const ConvertedModel model(InWorld(R"(<body name="torso" mocap="true"><geom size="1"/>
            <body name="ghost"><joint name="j"/></body><body name="real"><inertial mass="1"/></body></body>)"));
        EXPECT_FALSE(model.Prim(Torso + "/ghost").IsValid());
        // A skipped body must be missing from the name map as well, or a lookup by name would hand
        // out a body that has no prim.
        EXPECT_EQ(0u, model.parsed.importer.conversion().bodyPrims.count("ghost"));
        EXPECT_TRUE(model.Get<bool>(Torso, "mocap"));
        // Positions among siblings count the skipped body.
        EXPECT_EQ(1, model.Get<int>(Torso + "/real", "keyframeIndex"));
    }

    TEST(MjcfConvertBody, CamerasAndFlexComponentsKeepABody)
    {
        // Each child tests one reason to keep a body: "eye" has just a camera and "cloth" just a
        // flexcomp, while "blind" is empty and is dropped. Camera "w" belongs to the world itself
        // and goes under worldBody.
        const ConvertedModel model(InWorld(R"(<body name="torso"><geom size="1"/>
            <body name="eye"><camera name="c"/></body><body name="blind"/>
            <body name="cloth"><flexcomp name="f" type="grid" count="2 2 1" dim="2"/></body></body>
            <camera name="w"/>)"));
        EXPECT_TRUE(model.Prim(Torso + "/eye/cameras/c").IsValid());
        EXPECT_TRUE(model.Prim(RootPrim + "/worldBody/cameras/w").IsValid());
        EXPECT_TRUE(model.Prim(Torso + "/cloth/flexComps/f").IsValid());
        EXPECT_FALSE(model.Prim(Torso + "/blind").IsValid());
        const std::vector<const mujoco::MJCFBody*>& listed = model.parsed.importer.conversion().bodiesWithCameras;
        // The world's own camera does not put an entry in this list, so "eye" is the single one.
        // The size is asserted first because the element is read by index below.
        ASSERT_EQ(1u, listed.size());
        EXPECT_EQ("eye", listed[0]->name);
    }

    TEST(MjcfConvertBody, SitesOfBodiesOnlyWhenAsked)
    {
        const std::string mjcf = InWorld(R"(<body name="torso"><site name="s"/></body><site name="w"/>)");
        // The setting governs sites on bodies. The site "w" of the world is expected either way,
        // and the torso stays even when its one site is not written.
        for (const bool writeSites : { true, false })
        {
            SCOPED_TRACE(writeSites);
            ImportConfig config;
            config.write_sites = writeSites;
            const ConvertedModel model(mjcf, config);
            // A site alone keeps its body.
            EXPECT_TRUE(model.Prim(Torso).IsValid());
            EXPECT_EQ(writeSites, model.Prim(Torso + "/s").IsValid());
            EXPECT_TRUE(model.Prim(RootPrim + "/worldBody/w").IsValid());
        }
    }

    TEST(MjcfConvertBody, MassProperties)
    {
        const std::string withInertial = InWorld(R"(<body name="torso"><geom size="1"/>
            <inertial mass="2" pos="0.1 0.2 0.3" diaginertia="1 2 3" quat="0 1 0 0"/></body>)");
        const std::string withoutInertial = InWorld(R"(<body name="torso"><geom size="1"/></body>)");
        struct Case
        {
            const char* name;
            // Must stay a reference to one of the two strings above: the loop tells the models
            // apart by address. A copy held here would make every row look like one without an
            // inertial.
            const std::string& model;
            bool useInertial;
            bool omitCenterOfMass;
            bool omitDiagonalInertia;
        };
        // The first three rows use the explicit inertial and leave out one part at a time. The
        // last two reach the density path by different routes: an inertial that the config
        // ignores, and a model that has none.
        const Case cases[] = {
            { "explicit", withInertial, true, false, false },
            { "no centre of mass", withInertial, true, true, false },
            { "no diagonal inertia", withInertial, true, false, true },
            { "inertial not used", withInertial, false, false, false },
            { "computed", withoutInertial, true, false, false },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            ImportConfig config = UnitsPerMeter(10);
            config.use_inertial = c.useInertial;
            config.omit_center_of_mass = c.omitCenterOfMass;
            config.omit_diagonal_inertia = c.omitDiagonalInertia;
            const ConvertedModel model(c.model, config);
            const pxr::UsdPrim prim = model.Prim(Torso);
            EXPECT_TRUE(prim.HasAPI(pxr::UsdPhysicsRigidBodyAPI::GetSchemaName()));
            EXPECT_TRUE(prim.HasAPI(pxr::UsdPhysicsMassAPI::GetSchemaName()));

            // Explicit mass needs both the setting and an inertial element in the model. The
            // presence checks that follow derive from this flag, so mass and density exclude each
            // other.
            const bool explicitMass = c.useInertial && &c.model == &withInertial;
            EXPECT_EQ(explicitMass, model.Has(Torso, "mjcfInertial"));
            EXPECT_EQ(explicitMass, model.Has(Torso, "physics:mass"));
            EXPECT_EQ(!explicitMass, model.Has(Torso, "physics:density"));
            EXPECT_EQ(explicitMass && !c.omitCenterOfMass, model.Has(Torso, "physics:centerOfMass"));
            EXPECT_EQ(explicitMass && !c.omitDiagonalInertia, model.Has(Torso, "physics:diagonalInertia"));
            // The principal axes orient the diagonal inertia, so the two are written or omitted
            // together.
            EXPECT_EQ(explicitMass && !c.omitDiagonalInertia, model.Has(Torso, "physics:principalAxes"));
            if (!explicitMass)
            {
                EXPECT_FLOAT_EQ(1.0f, model.Get<float>(Torso, "physics:density"));
                // The checks below read mass attributes that are not written for this row.
                continue;
            }
            EXPECT_TRUE(model.Get<bool>(Torso, "mjcfInertial"));
            EXPECT_FLOAT_EQ(2.0f, model.Get<float>(Torso, "physics:mass"));
            if (!c.omitCenterOfMass)
            {
                // The centre of mass is a length and scales once: 0.1 metres times 10 is 1. The
                // mass of 2 above stays as it is.
                ExpectVec(pxr::GfVec3f(1, 2, 3), model.Get<pxr::GfVec3f>(Torso, "physics:centerOfMass"));
            }
            if (!c.omitDiagonalInertia)
            {
                // Inertia is mass times length squared, so it scales by the square of the units
                // per metre: 1, 2, 3 times 10 * 10 gives 100, 200, 300. Scaling it once, like a
                // length, would give 10, 20, 30.
                ExpectVec(pxr::GfVec3f(100, 200, 300), model.Get<pxr::GfVec3f>(Torso, "physics:diagonalInertia"));
                ExpectQuat(pxr::GfQuatf(0, 1, 0, 0), model.Get<pxr::GfQuatf>(Torso, "physics:principalAxes"));
            }
        }
    }
} // namespace
