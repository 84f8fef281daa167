// What MuJoCo's compiler changes in the records read: primitive geoms fitted
// to meshes, free bodies moved onto their inertial frames, targeting cameras
// turned towards their targets. The expected numbers are those MuJoCo 3
// compiles from the same models (geom_size, geom_pos, geom_quat, body_pos,
// body_quat, and cam_xmat at the initial pose).

#include "MjcfStageChecker.h"
#include "MjcfTestModel.h"

#include <Importer/MjcfToUsd/Read/MjcfInertia.h>

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    using MujocoTest::ParsedModel;
    using mujoco::Quat;
    using mujoco::Vec3;

    //! An L-shaped prism, whose principal axes lie askew to the file's axes.
    const char* const LShape = "v 0.3 -0.2 0.1\nv 2.3 -0.2 0.1\nv 2.3 0.8 0.1\nv 1.3 0.8 0.1\nv 1.3 1.8 0.1\nv 0.3 1.8 0.1\n"
                               "v 0.3 -0.2 1.1\nv 2.3 -0.2 1.1\nv 2.3 0.8 1.1\nv 1.3 0.8 1.1\nv 1.3 1.8 1.1\nv 0.3 1.8 1.1\n"
                               "f 1 3 2\nf 1 4 3\nf 1 5 4\nf 1 6 5\nf 7 8 9\nf 7 9 10\nf 7 10 11\nf 7 11 12\nf 1 2 8\nf 1 8 7\n"
                               "f 2 3 9\nf 2 9 8\nf 3 4 10\nf 3 10 9\nf 4 5 11\nf 4 11 10\nf 5 6 12\nf 5 12 11\nf 6 1 7\nf 6 7 12\n";

    //! MuJoCo's w x y z, as the records keep it.
    Quat Wxyz(float w, float x, float y, float z)
    {
        // The record lists x first and w last, so the first argument ends up as the last member.
        // Wxyz(0.96593f, 0, 0, 0.25882f), a turn of 30 degrees about z, becomes { 0, 0, 0.25882,
        // 0.96593 }. Passing MuJoCo's four numbers straight to Quat would give a different turn
        // without any compile error.
        return Quat{ x, y, z, w };
    }

    // The tables below are rounded to about five decimals, which costs up to 5e-6. The default
    // tolerance leaves room for that and for float arithmetic on top. Callers with smaller or
    // longer calculated values pass their own.
    void ExpectNear(const Vec3& expected, const Vec3& found, float tolerance = 2e-5f)
    {
        // EXPECT rather than ASSERT lets all three components be reported, which shows whether one
        // axis is off or the whole vector.
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(expected[i], found[i], tolerance) << "component " << i;
        }
    }

    //! q and -q are one turn.
    void ExpectSameTurn(const Quat& expected, const Quat& found)
    {
        // The sign of the four-component dot product tells whether the two quaternions lie on the
        // same side. If found is { 0, 0, -0.25882, -0.96593 } and expected is its negative, the
        // dot product is -1, sign is -1, and the comparisons below see equal numbers. Neither
        // argument is normalized here, so a quaternion of the wrong length fails as well.
        const float sign = expected.x * found.x + expected.y * found.y + expected.z * found.z + expected.w * found.w < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(expected.x, sign * found.x, 2e-5f);
        EXPECT_NEAR(expected.y, sign * found.y, 2e-5f);
        EXPECT_NEAR(expected.z, sign * found.z, 2e-5f);
        EXPECT_NEAR(expected.w, sign * found.w, 2e-5f);
    }

    // The map borrows its pointers from the body, so it must not outlive the parsed model that
    // holds the body.
    std::map<std::string, const mujoco::MJCFGeom*> GeomsByName(const mujoco::MJCFBody& body)
    {
        std::map<std::string, const mujoco::MJCFGeom*> geoms;
        for (const auto& geom : body.geoms)
        {
            // Assignment through the index means that a later geom of the same name replaces an
            // earlier one, and that unnamed geoms share the empty key. The model tested with this
            // map gives its geoms distinct names.
            geoms[geom->name] = geom.get();
        }
        return geoms;
    }

    // The same model is parsed twice, once fitting by inertia and once by bounding box, and each
    // fitted geom is looked up by name and held against its row. The geom's own pos and euler
    // still count: the fitted frame is applied inside the frame that the file gives.
    TEST(MjcfReaderCompile, PrimitiveGeomsTakeTheSizeAndFrameFittedToTheirMesh)
    {
        // The @ marks where a row's compiler element goes, so both rows share one model text. It
        // must stay the first @ in the text, since the replacement below looks for the first one.
        const std::string model = R"(<mujoco>@
  <asset><mesh name="ell" file="ell.obj"/><mesh name="shell" file="ell.obj" inertia="shell"/><mesh name="scaled" file="ell.obj" scale="1 2 0.5"/></asset>
  <worldbody><body name="b" pos="1 1 1">
   <geom name="box" type="box" mesh="ell" pos="0.1 0 0" euler="0 0 30"/>
   <geom name="sph" type="sphere" mesh="ell"/>
   <geom name="cap" type="capsule" mesh="ell"/>
   <geom name="cyl" type="cylinder" mesh="ell"/>
   <geom name="elp" type="ellipsoid" mesh="ell" fitscale="1.5"/>
   <geom name="shellbox" type="box" mesh="shell"/>
   <geom name="scaledbox" type="box" mesh="scaled"/>
   <geom name="meshgeom" type="mesh" mesh="ell"/>
  </body></worldbody>
</mujoco>)";
        // A row of expected values for one geom. The pos and quat are in the body's frame. A zero
        // in the second or third size means that the geom's type has no such size, and the check
        // then leaves that component out.
        struct Fitted
        {
            const char* geom;
            Vec3 size;
            Vec3 pos;
            Quat quat;
        };
        // The solid's principal frame in the file's axes. turnedBox is this frame after the box
        // geom's own 30 degrees about z: its w is 0.96593 * 0.2706 - 0.25882 * 0.65328 = 0.0923.
        // The box's position turns with it: x is 0.1 + 1.13333 * 0.86603 - 0.63333 * 0.5 =
        // 0.76483. scaledAxes differs because a scale of 1 2 0.5 changes the shape and so its
        // principal axes.
        const Quat principal = Wxyz(0.2706f, 0.65328f, -0.2706f, 0.65328f);
        const Quat turnedBox = Wxyz(0.0923f, 0.70106f, -0.0923f, 0.70106f);
        const Quat scaledAxes = Wxyz(0.44051f, 0.55313f, -0.44051f, 0.55313f);
        // Without a compiler element the sizes come from the box of equal inertia, whose half
        // sizes here are 0.5, 0.76376 and 1.11803. The sphere takes their mean, 0.79393. Capsule
        // and cylinder take the mean of the first two as radius, 0.63188; the cylinder keeps
        // 1.11803 as half length, while the capsule gives up half a radius: 1.11803 - 0.31594 =
        // 0.80209. The ellipsoid takes all three times its fitscale, so 0.5 becomes 0.75.
        const struct
        {
            const char* compiler;
            // With fitaabb the half sizes are those of the bounding box along the principal axes,
            // 0.5, 1.06066 and 1.41421, and the position is that box's centre instead of the
            // centre of mass. The sphere takes the largest, 1.41421. The capsule takes the larger
            // of the first two as radius and the rest as half length: 1.41421 - 1.06066 = 0.35355.
            // The shell's box now equals the solid's, since both have the same vertices and axes.
            std::vector<Fitted> geoms;
        } cases[] = {
            { "",
              { { "box", { 0.5f, 0.76376f, 1.11803f }, { 0.76483f, 1.11515f, 0.6f }, turnedBox },
                { "sph", { 0.79393f, 0, 0 }, { 1.13333f, 0.63333f, 0.6f }, principal },
                { "cap", { 0.63188f, 0.80209f, 0 }, { 1.13333f, 0.63333f, 0.6f }, principal },
                { "cyl", { 0.63188f, 1.11803f, 0 }, { 1.13333f, 0.63333f, 0.6f }, principal },
                { "elp", { 0.75f, 1.14564f, 1.67705f }, { 1.13333f, 0.63333f, 0.6f }, principal },
                { "shellbox", { 0.68139f, 0.95565f, 1.2956f }, { 1.15714f, 0.65714f, 0.6f }, principal },
                { "scaledbox", { 0.25f, 0.87383f, 1.95442f }, { 1.13333f, 1.26667f, 0.3f }, scaledAxes } } },
            { R"(<compiler fitaabb="true"/>)",
              { { "box", { 0.5f, 1.06066f, 1.41421f }, { 0.73433f, 1.00131f, 0.6f }, turnedBox },
                { "sph", { 1.41421f, 0, 0 }, { 1.05f, 0.55f, 0.6f }, principal },
                { "cap", { 1.06066f, 0.35355f, 0 }, { 1.05f, 0.55f, 0.6f }, principal },
                { "cyl", { 1.06066f, 1.41421f, 0 }, { 1.05f, 0.55f, 0.6f }, principal },
                { "elp", { 0.75f, 1.59099f, 2.12132f }, { 1.05f, 0.55f, 0.6f }, principal },
                { "shellbox", { 0.5f, 1.06066f, 1.41421f }, { 1.05f, 0.55f, 0.6f }, principal },
                { "scaledbox", { 0.25f, 1.19845f, 2.17308f }, { 1.08186f, 1.54991f, 0.3f }, scaledAxes } } },
        };
        for (const auto& c : cases)
        {
            // The first row's trace is an empty string, so a failure with no compiler text in its
            // trace belongs to the fit by inertia.
            SCOPED_TRACE(c.compiler);
            // A copy is needed because the replacement changes the text, and the next row has to
            // find the @ again.
            std::string text = model;
            text.replace(text.find('@'), 1, c.compiler);
            ParsedModel parsed;
            // The mesh file has to be in the folder before Parse, because fitting the primitives
            // reads its vertices while the model is being parsed.
            parsed.folder.Write("ell.obj", LShape);
            parsed.Parse(text);
            ASSERT_TRUE(parsed.importer.parsed());
            // The pointers in this map belong to parsed, which lives until the end of this turn of
            // the loop.
            const auto geoms = GeomsByName(*parsed.importer.model().bodies.at(0));
            for (const Fitted& fitted : c.geoms)
            {
                SCOPED_TRACE(fitted.geom);
                // at throws when the name is missing, so a geom that the reader dropped fails the
                // test instead of being passed over.
                const mujoco::MJCFGeom& geom = *geoms.at(fitted.geom);
                // Where the row holds 0, a 0 is compared with it in place of the geom's value. The
                // sphere is thus checked on its radius alone and the capsule on radius and half
                // length, whatever the record keeps in the sizes that its type does not use. The
                // first size is compared for every type.
                ExpectNear(fitted.size, Vec3{ geom.size[0], fitted.size[1] == 0 ? 0.0f : geom.size[1], fitted.size[2] == 0 ? 0.0f : geom.size[2] });
                ExpectNear(fitted.pos, geom.pos);
                ExpectSameTurn(fitted.quat, geom.quat);
            }
            // A mesh geom keeps its own frame: the stage writes the mesh's vertices as they are.
            ExpectNear(Vec3{}, geoms.at("meshgeom")->pos);
            // Quat{} stands for no turn. This mesh geom uses the same mesh as the fitted ones, so
            // it shows that the principal frame is applied to primitives and not to mesh geoms.
            ExpectSameTurn(Quat{}, geoms.at("meshgeom")->quat);
        }
    }

    // Two tests share this model, and both depend on the order of its bodies. The first walks the
    // bodies by index against its table, and the second takes the last body, arm, for its cameras.
    // Two of those cameras target bodies that alignment moves, so moving or adding a body here
    // changes expected numbers in both tests.
    const char* const FreeBodies = R"(<mujoco>
  <compiler alignfree="true"/>
  <worldbody>
    <body name="parent" pos="0 0 1"><freejoint/><geom type="box" size="0.3 0.2 0.1" pos="0.1 0.2 0"/><body name="child"><geom size="0.1"/></body></body>
    <body name="one" pos="2 0 1" euler="0 0 30"><freejoint/><geom type="box" size="0.3 0.2 0.1" pos="0.1 0.2 0"/><site name="s" pos="0.3 0 0"/></body>
    <body name="two" pos="4 0 1"><freejoint/><geom size="0.1" pos="0.1 0 0" quat="0.9 0.1 0.3 0.2"/><geom type="box" size="0.1 0.2 0.3" density="500" euler="10 20 30"/></body>
    <body name="full" pos="6 0 1"><freejoint/><inertial pos="0.1 0.2 0.3" mass="2" fullinertia="0.3 0.25 0.2 0.01 0.02 0.03"/></body>
    <body name="kept" pos="8 0 1"><freejoint align="false"/><geom type="box" size="0.3 0.2 0.1" pos="0.1 0.2 0"/></body>
    <body name="arm" pos="0 -3 1" euler="0 0 90"><joint type="hinge"/><geom type="capsule" size="0.05 0.3"/>
      <camera name="atCentre" pos="0.5 0 0.5" mode="targetbodycom" target="two"/>
      <camera name="atBody" pos="0.5 0 0.5" mode="targetbody" target="full"/>
      <camera name="above" pos="0 0 3" mode="targetbody" target="arm"/>
    </body>
  </worldbody>
</mujoco>)";

    // Alignment puts the body's origin at its centre of mass and its axes on the inertial axes,
    // then rewrites the places of what it holds so that nothing moves in the world. The test
    // checks both halves: the body's new pose, and the new local place of a geom, a site and an
    // inertial element.
    TEST(MjcfReaderCompile, FreeBodiesThatAlignMoveOntoTheirInertialFrames)
    {
        ParsedModel model(FreeBodies);
        ASSERT_TRUE(model.importer.parsed());
        // For one, the box's centre 0.1 0.2 turned by 30 degrees gives x = 2 + 0.0866 - 0.1 =
        // 1.9866 and y = 0.05 + 0.17321 = 0.22321, and the turn stays as it was. For two, a sphere
        // of 4.18879 at x = 0.1 and a box of 24 at the origin put the centre at 0.1 * 4.18879 /
        // 28.18879 = 0.01486. For full, the inertial element's pos is added to the body's.
        const struct
        {
            const char* body;
            Vec3 pos;
            Quat quat;
            Vec3 firstGeom; //!< where its first geom now lies in it
        } cases[] = {
            // A body with child bodies, and one whose joint says no, keep their frames.
            { "parent", { 0, 0, 1 }, Quat{}, { 0.1f, 0.2f, 0 } },
            { "one", { 1.9866f, 0.22321f, 1 }, Wxyz(0.96593f, 0, 0, 0.25882f), { 0, 0, 0 } },
            { "two", { 4.01486f, 0, 1 }, Wxyz(0.93305f, 0.13714f, 0.15054f, 0.29657f), { 0.0663f, -0.0436f, 0.03084f } },
            { "full", { 6.1f, 0.2f, 1.3f }, Wxyz(0.96271f, 0.18898f, -0.09676f, 0.16764f), {} },
            { "kept", { 8, 0, 1 }, Quat{}, { 0.1f, 0.2f, 0 } },
        };
        // The extra one is arm, which has a hinge rather than a free joint and is left to the
        // camera test. The assertion also keeps the index below within the bodies.
        ASSERT_EQ(std::size(cases) + 1, model.importer.model().bodies.size());
        for (std::size_t i = 0; i < std::size(cases); ++i)
        {
            const auto& c = cases[i];
            SCOPED_TRACE(c.body);
            const mujoco::MJCFBody& body = *model.importer.model().bodies[i];
            // The table is matched to the bodies by position, so the name is asserted first: after
            // a reordering, numbers of two different bodies would be compared.
            ASSERT_EQ(c.body, body.name);
            ExpectNear(c.pos, body.pos);
            ExpectSameTurn(c.quat, body.quat);
            // The body full has an inertial element and no geom, so its empty firstGeom is never
            // compared.
            if (!body.geoms.empty())
            {
                ExpectNear(c.firstGeom, body.geoms[0]->pos);
            }
        }
        // What the body holds keeps its place in the world: the site 0.3 along x of the turned body.
        ExpectNear(Vec3{ 0.2f, -0.2f, 0 }, model.importer.model().bodies[1]->sites.at(0)->pos);
        // So does the inertial element, now at the body's origin on its axes.
        ExpectNear(Vec3{}, model.importer.model().bodies[3]->inertial->pos, 1e-5f);
    }

    // MuJoCo's figures: 0.001 0.002 0.0031 becomes 0.0020333 three times.
    TEST(MjcfReaderCompile, AnInertiaNoBodyCanHaveIsBalancedWhenAsked)
    {
        // A rigid body's largest moment cannot exceed the sum of the other two. 0.001 + 0.002 is
        // less than 0.0031, so that row is balanced to the mean, 0.0061 / 3 = 0.0020333. The
        // second row puts the large moment first, so a check of the last one alone would miss it.
        // 0.0029 is within the limit and stays, and without the attribute even the impossible
        // moments stay.
        const struct
        {
            const char* compiler;
            const char* diaginertia;
            Vec3 expected;
        } cases[] = {
            { R"(balanceinertia="true")", "0.001 0.002 0.0031", { 0.0020333f, 0.0020333f, 0.0020333f } },
            { R"(balanceinertia="true")", "0.0031 0.001 0.002", { 0.0020333f, 0.0020333f, 0.0020333f } },
            { R"(balanceinertia="true")", "0.001 0.002 0.0029", { 0.001f, 0.002f, 0.0029f } },
            { "", "0.001 0.002 0.0031", { 0.001f, 0.002f, 0.0031f } },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.compiler) + " " + c.diaginertia);
            // The compiler text goes inside the tag as an attribute, so an empty string leaves a
            // compiler element without attributes.
            ParsedModel model(std::string("<mujoco><compiler ") + c.compiler + R"(/><worldbody><body name="b"><joint/><inertial pos="0 0 0" mass="1" diaginertia=")" +
                              c.diaginertia + R"("/></body></worldbody></mujoco>)");
            ASSERT_EQ(1u, model.importer.model().bodies.size());
            // The pointer is asserted before it is used, so a body without an inertial record ends
            // the test here instead of crashing it on the next line.
            ASSERT_TRUE(model.importer.model().bodies[0]->inertial);
            // The default tolerance would be two percent of a moment of 0.001. 1e-7 is still wide
            // enough for the rounded 0.0020333, which is about 3.3e-8 off the exact mean.
            ExpectNear(c.expected, model.importer.model().bodies[0]->inertial->diaginertia, 1e-7f);
        }
    }

    // The cameras aim at where their targets stand after alignment, so this test also fails if
    // cameras are turned before the free bodies move. For atBody the camera lies at 0 -2.5 1.5 in
    // the world and full has moved to 6.1 0.2 1.3. The difference -6.1 -2.7 0.2 over its length
    // 6.6738 is -0.91402 -0.40457 0.02997, the third column expected below.
    TEST(MjcfReaderCompile, TargetingCamerasLookAtTheirTargetAtTheInitialPose)
    {
        ParsedModel model(FreeBodies);
        ASSERT_TRUE(model.importer.parsed());
        // arm is the last of the top-level bodies in the shared model. The reference is good for
        // as long as model lives.
        const mujoco::MJCFBody& arm = *model.importer.model().bodies.back();
        // MuJoCo's cam_xmat, row by row: its columns are the camera's axes in the world.
        const struct
        {
            // These names serve as trace labels. The cameras themselves are matched by position,
            // so the rows must keep the order in which the cameras stand in arm.
            const char* camera;
            // A camera looks along its negative z axis, so the third column points from the target
            // back to the camera. For above that is 0 0 1: the camera hangs over its body and
            // looks down.
            std::array<float, 9> xmat;
        } cases[] = {
            { "atCentre", { 0.52859f, 0.08924f, -0.84418f, -0.84888f, 0.05557f, -0.52566f, 0, 0.99446f, 0.10513f } },
            { "atBody", { 0.40475f, 0.0274f, -0.91402f, -0.91443f, 0.01213f, -0.40457f, 0, 0.99955f, 0.02997f } },
            // Straight down onto its own body: x stays the world's x.
            { "above", { 1, 0, 0, 0, 1, 0, 0, 0, 1 } },
        };
        // This guards the indexing of arm.cameras by row below.
        ASSERT_EQ(std::size(cases), arm.cameras.size());
        for (std::size_t i = 0; i < std::size(cases); ++i)
        {
            const auto& c = cases[i];
            SCOPED_TRACE(c.camera);
            // arm hangs directly from the world, so its own turn is already its turn in the world,
            // and one product with the camera's local turn is enough. For a body deeper in the
            // tree the parents' turns would have to come first.
            const Quat world = mujoco::QuatNormalized(mujoco::QuatMultiply(arm.quat, arm.cameras[i]->quat));
            for (int axis = 0; axis < 3; ++axis)
            {
                Vec3 unit{};
                // Turning a unit vector along one axis gives that column of the rotation matrix,
                // which avoids writing out a conversion from quaternion to matrix.
                unit[axis] = 1;
                // xmat is stored row by row, so a column is every third element: axis 2 takes
                // elements 2, 5 and 8. The tolerance is wider than the default since two turns are
                // multiplied before the comparison.
                ExpectNear(Vec3{ c.xmat[axis], c.xmat[3 + axis], c.xmat[6 + axis] }, mujoco::QuatRotate(world, unit), 5e-5f);
            }
        }
    }

    // The principal axes MuJoCo reports: the moments from the largest down.
    TEST(MjcfReaderCompile, PrincipalAxesComeLargestMomentFirst)
    {
        // Sorting the moments must turn the frame along with them, and the turn has to be a proper
        // rotation and not a mere exchange of axes. For 2 3 1 the first two change places, which
        // is 90 degrees about z. For 1.6 4.16 5.12 the first and last change places, which is half
        // a turn about the diagonal between x and z, so y ends up reversed. 3 2 1 is already in
        // order and gets no turn.
        const struct
        {
            mujoco::Vec3d moments;
            mujoco::QuatD expected; //!< x y z w
        } cases[] = {
            { { 1.6, 4.16, 5.12 }, { std::sqrt(0.5), 0, std::sqrt(0.5), 0 } },
            { { 3, 2, 1 }, {} },
            { { 2, 3, 1 }, { 0, 0, std::sqrt(0.5), std::sqrt(0.5) } },
            { { 3, 1, 2 }, { std::sqrt(0.5), 0, 0, std::sqrt(0.5) } },
        };
        for (const auto& c : cases)
        {
            // The call sorts in place, so it gets a copy and the table's row stays as written.
            mujoco::Vec3d moments = c.moments;
            // The quaternion starts as no turn, so what comes back is the turn made by the sorting
            // alone.
            mujoco::QuatD quat;
            mujoco::sortPrincipalAxes(moments, quat);
            EXPECT_GE(moments[0], moments[1]);
            EXPECT_GE(moments[1], moments[2]);
            // The comparison goes through float because the shared helper takes the record's type.
            // That is precise enough here, and the helper accepts either sign of the quaternion.
            ExpectSameTurn(Quat{ float(c.expected.x), float(c.expected.y), float(c.expected.z), float(c.expected.w) },
                           Quat{ float(quat.x), float(quat.y), float(quat.z), float(quat.w) });
        }
    }

    //! Symmetric matrices where principal axes are found one way or another:
    //! ties of two and three moments, exact and with the tiniest elements off
    //! the diagonal (below and above the 1e-12 MuJoCo stops at), moments within
    //! 1e-12 of each other, at scales from 1e-3 to 1e6, and turned ones of
    //! distinct moments.
    std::vector<std::array<double, 9>> AxesCases()
    {
        // The fixed seed and the generator, whose sequence the C++ standard fixes, give the same
        // draws in every run, so a failing case can be found again by its index.
        std::mt19937_64 random(89);
        // Dropping 11 of the 64 bits leaves 53, as many as a double holds, and the factor 2^-53
        // brings them into the range from 0 up to but not including 1 without rounding. The
        // standard's own distributions may give different numbers in different libraries.
        const auto unit = [&random] { return static_cast<double>(random() >> 11) * 0x1p-53; };
        std::vector<std::array<double, 9>> cases;
        // Scale, noise and kind follow from k modulo 10, 6 and 4, so the pattern repeats every 60
        // cases and 240 runs it four times with fresh draws. The moduli share the factor 2: pairs
        // of equal moments meet the noises 0, 9e-13 and 1e-11, and triples meet 3e-13, 3e-12 and
        // 1e-9.
        for (int k = 0; k < 240; ++k)
        {
            const double scale = std::pow(10.0, k % 10 - 3);
            // All three are drawn whatever the kind, even where b or c is overwritten below. An
            // additional draw anywhere in the loop would change every case after it.
            double a = unit(), b = unit(), c = unit();
            double xy = 0, xz = 0, yz = 0;
            // The division by scale cancels the multiplication at the end, so the noise has the
            // same absolute size at every scale, which is what an absolute limit of 1e-12 calls
            // for. For k = 4 the scale is 10: 1e-11 becomes 1e-12, times at most 0.5, and after
            // scaling the element is at most 5e-12.
            const double noise = std::array<double, 6>{ 0, 3e-13, 9e-13, 3e-12, 1e-11, 1e-9 }[k % 6] / scale;
            switch (k % 4)
            {
            case 0: // two equal
                b = a;
                xy = noise * (unit() - 0.5);
                break;
            case 1: // three equal
                b = c = a;
                xy = noise * (unit() - 0.5), xz = noise * (unit() - 0.5), yz = noise * (unit() - 0.5);
                break;
            case 2: // nearly equal on the diagonal alone
                // After scaling, the two moments are meant to lie 5e-13 or 2e-12 apart, one gap on
                // either side of 1e-12. At large scales the gap can disappear in the rounding of
                // a, which leaves an exact tie.
                b = a + (k % 3 == 0 ? 5e-13 : 2e-12) / scale;
                break;
            default: // distinct, turned
                xy = 0.3 * (unit() - 0.5), xz = 0.3 * (unit() - 0.5), yz = 0.3 * (unit() - 0.5);
                break;
            }
            // Row by row, with each off-diagonal value written twice, so that the matrix is
            // symmetric to the last bit.
            std::array<double, 9> m{ a, xy, xz, xy, b, yz, xz, yz, c };
            for (double& v : m)
            {
                // Both copies of an off-diagonal value are multiplied by the same number and round
                // alike, so the symmetry survives the scaling.
                v *= scale;
            }
            cases.push_back(m);
        }
        return cases;
    }

    // MuJoCo's own answers (mju_eig3, as its compiler calls it for meshes
    // and bodies) through the checker's axes mode, to the last bit: where
    // moments tie, which axes come out depends on each rounding.
    TEST(MjcfReaderCompile, PrincipalAxesAreFoundAsMujocoFindsThem)
    {
        // The matrices go out as text, the answers come back as text, and both are compared with
        // the reader's own result. Each step has to keep every bit, since the last comparison
        // allows no tolerance.
        const std::vector<std::array<double, 9>> cases = AxesCases();
        // The mode's name comes first, so element j of matrix i is operand 1 + 9 * i + j.
        std::vector<std::string> operands{ "axes" };
        for (const auto& m : cases)
        {
            for (const double v : m)
            {
                char text[32];
                // to_chars without a format writes the shortest text that reads back as the same
                // double. That takes at most 24 characters, so 32 are enough. It writes no
                // terminating zero, which is why the string is built from the two pointers.
                const auto end = std::to_chars(text, text + sizeof text, v).ptr;
                operands.emplace_back(text, end);
            }
        }
        // All the matrices go in one call, 240 times nine numbers after the mode, and one line
        // comes back for each matrix.
        const std::vector<std::string> lines = MujocoTest::StageCheckerLines(operands);
        // Without this assertion a short answer from the checker would make lines[i] read past its
        // end.
        ASSERT_EQ(cases.size(), lines.size());
        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            const auto& m = cases[i];
            // The six elements of the upper triangle identify the symmetric matrix. Counting from
            // 1, after the mode, they are operands 1, 2, 3, 5, 6 and 9 of its nine.
            SCOPED_TRACE(operands[1 + 9 * i] + " " + operands[2 + 9 * i] + " " + operands[3 + 9 * i] + " " + operands[5 + 9 * i] + " " +
                         operands[6 + 9 * i] + " " + operands[9 + 9 * i]);
            // Three moments, then the quaternion as w x y z. A field that is missing or unreadable
            // leaves its zero here, as from_chars does not touch the value on failure.
            std::array<double, 7> theirs{};
            std::istringstream fields(lines[i]);
            for (double& v : theirs)
            {
                std::string text;
                fields >> text;
                // from_chars rounds to the nearest double and ignores the locale, so it restores
                // exactly the bits that a round-trip text stands for.
                std::from_chars(text.data(), text.data() + text.size(), v);
            }
            mujoco::QuatD quat;
            // principalAxes takes the matrix as three rows, returns the moments and hands the axes
            // back through quat.
            const mujoco::Vec3d moments = mujoco::principalAxes({ { { m[0], m[1], m[2] }, { m[3], m[4], m[5] }, { m[6], m[7], m[8] } } }, quat);
            // Unlike ExpectSameTurn, this comparison takes -q for a different answer from q. The
            // record's w x y z is put in the checker's order first. The outer parentheses are
            // needed because the macro would otherwise split the braced list at its commas.
            EXPECT_EQ((std::array<double, 7>{ moments[0], moments[1], moments[2], quat.w, quat.x, quat.y, quat.z }), theirs) << lines[i];
        }
    }

    // A mesh without volume has no mass to take a centre and axes from, so meshFrame returns
    // nothing, and a geom fitted to such a mesh keeps the size that its element states.
    TEST(MjcfReaderCompile, AMeshOfNoVolumeHasNoFrameAndFitsNothing)
    {
        mujoco::Mesh flat;
        flat.vertices = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
        // One triangle seen from both sides: every edge is shared, yet the volume enclosed is
        // zero. An exact inertia therefore has nothing to work with, while a shell still has two
        // faces of area 0.5.
        flat.indices = { 0, 1, 2, 0, 2, 1 };
        EXPECT_FALSE(mujoco::meshFrame(flat, Vec3{ 1, 1, 1 }, mujoco::MeshInertia::Exact).has_value());
        // Its surface still has an area.
        EXPECT_TRUE(mujoco::meshFrame(flat, Vec3{ 1, 1, 1 }, mujoco::MeshInertia::Shell).has_value());
        mujoco::Mesh broken = flat;
        // Index 7 points past the three vertices. Shell is used here because the same vertices
        // just gave a frame in that mode, so the refusal comes from the index and not from a lack
        // of volume.
        broken.indices = { 0, 1, 7 };
        EXPECT_FALSE(mujoco::meshFrame(broken, Vec3{ 1, 1, 1 }, mujoco::MeshInertia::Shell).has_value());

        ParsedModel model;
        // The same two-sided triangle as a file, where OBJ counts vertices from 1 instead of 0.
        model.folder.Write("flat.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 3 2\n");
        model.Parse(R"(<mujoco><asset><mesh name="flat" file="flat.obj"/></asset>
  <worldbody><body name="b"><geom name="g" type="box" mesh="flat" size="0.1 0.2 0.3"/></body></worldbody></mujoco>)");
        ASSERT_TRUE(model.importer.parsed());
        // The failed fit is no parse error: the model is read, and the size from the geom element
        // is left as it is.
        ExpectNear(Vec3{ 0.1f, 0.2f, 0.3f }, model.importer.model().bodies.at(0)->geoms.at(0)->size);
    }
} // namespace

namespace
{
    // Half sizes 0.1, 0.2 and 0.3 about the origin. The shortest side lies along x, so the moment
    // about x is the largest and that about z the smallest. The principal axes, largest moment
    // first, are thus the file's own axes, and a fitted box gets the size 0.1 0.2 0.3 without
    // moving or turning.
    const char* const Cuboid = "v -0.1 -0.2 -0.3\nv 0.1 -0.2 -0.3\nv 0.1 0.2 -0.3\nv -0.1 0.2 -0.3\n"
                               "v -0.1 -0.2 0.3\nv 0.1 -0.2 0.3\nv 0.1 0.2 0.3\nv -0.1 0.2 0.3\n"
                               "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\nf 2 3 7\nf 2 7 6\nf 3 4 8\nf 3 8 7\nf 4 1 5\nf 4 5 8\n";

    // Values the reader cannot use leave what they would choose at its default
    // (MuJoCo's validation refuses most of them first).
    TEST(MjcfReaderCompile, UnusableValuesKeepTheDefaults)
    {
        // Most rows put one bad value into one place and expect what leaving it out would give.
        // The row with fitscale 2 is the counterpart: it doubles the size, which shows that the
        // attribute is read and that the x above it was ignored.
        const struct
        {
            // A whole element, placed before the assets. The next three strings are attributes
            // that go inside the tags of the mesh, the geom and the free joint.
            const char* compiler;
            const char* mesh;
            const char* geom;
            const char* joint;
            Vec3 size;
            // Tells whether the body was aligned. The geom sits 0.5 along x in a body at x = 1, so
            // alignment moves the body to 1.5 and otherwise it stays at 1. With alignfree on,
            // align="maybe" ends at 1.5; with it off, the same value ends at 1. An alignfree of
            // yes does not count as true.
            Vec3 bodyPos;
        } cases[] = {
            { "", R"(inertia="bogus")", "", "", { 0.1f, 0.2f, 0.3f }, { 1, 0, 0 } },
            { "", "", R"(fitscale="x")", "", { 0.1f, 0.2f, 0.3f }, { 1, 0, 0 } },
            { "", "", R"(fitscale="2")", "", { 0.2f, 0.4f, 0.6f }, { 1, 0, 0 } },
            // An align that is neither true nor false leaves it to the compiler.
            { R"(<compiler alignfree="true"/>)", "", "", R"(align="maybe")", { 0.1f, 0.2f, 0.3f }, { 1.5f, 0, 0 } },
            { "", "", "", R"(align="maybe")", { 0.1f, 0.2f, 0.3f }, { 1, 0, 0 } },
            { R"(<compiler alignfree="yes"/>)", "", "", "", { 0.1f, 0.2f, 0.3f }, { 1, 0, 0 } },
        };
        for (const auto& c : cases)
        {
            // Every string but the first lands inside an open tag, so an empty one leaves a
            // harmless space and the XML stays well formed.
            const std::string text = std::string("<mujoco>") + c.compiler + R"(<asset><mesh name="cuboid" file="cuboid.obj" )" + c.mesh +
                                     R"(/></asset><worldbody><body name="b" pos="1 0 0"><freejoint )" + c.joint +
                                     R"(/><geom type="box" mesh="cuboid" pos="0.5 0 0" )" + c.geom + "/></body></worldbody></mujoco>";
            SCOPED_TRACE(text);
            ParsedModel model;
            // The name must match the file attribute in the text above, and the file must be
            // written before Parse opens it.
            model.folder.Write("cuboid.obj", Cuboid);
            model.Parse(text);
            ASSERT_TRUE(model.importer.parsed());
            const mujoco::MJCFBody& body = *model.importer.model().bodies.at(0);
            ExpectNear(c.size, body.geoms.at(0)->size);
            ExpectNear(c.bodyPos, body.pos);
        }
    }

    // The same values on the stage: each model imported as the batch tool
    // imports it and compared by the acceptance checker with what MuJoCo 3
    // compiles from the same file.

    //! Three faces of a box's corner, of three lengths (so that its principal
    //! axes are unique): a mesh that bounds no solid.
    //! A cube and a square prism: every axis, or every axis across the prism,
    //! is a principal axis.
    const char* const Cube = "v -0.2 -0.2 -0.2\nv 0.2 -0.2 -0.2\nv 0.2 0.2 -0.2\nv -0.2 0.2 -0.2\n"
                             "v -0.2 -0.2 0.2\nv 0.2 -0.2 0.2\nv 0.2 0.2 0.2\nv -0.2 0.2 0.2\n"
                             "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\nf 2 3 7\nf 2 7 6\nf 3 4 8\nf 3 8 7\nf 4 1 5\nf 4 5 8\n";
    // 0.2 by 0.2 by 1, with its centre at 0.5 0.2 0.5. Being off the origin, it makes a fitted
    // primitive move as well as turn. The case that scales it uses 2 2 3, the same factor on x and
    // y, so the section stays square and the tie between those two axes remains.
    const char* const SquarePrism = "v 0.4 0.1 0\nv 0.6 0.1 0\nv 0.6 0.3 0\nv 0.4 0.3 0\n"
                                    "v 0.4 0.1 1\nv 0.6 0.1 1\nv 0.6 0.3 1\nv 0.4 0.3 1\n"
                                    "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\nf 2 3 7\nf 2 7 6\nf 3 4 8\nf 3 8 7\nf 4 1 5\nf 4 5 8\n";

    // Three right triangles meet at the origin, with legs of 1.3, 0.8 and 0.5 along the axes. The
    // slanted face through the three tips, which would be f 2 3 4, is left out, so the surface
    // stays open.
    const char* const OpenCorner = "v 0 0 0\nv 1.3 0 0\nv 0 0.8 0\nv 0 0 0.5\nf 1 3 2\nf 1 2 4\nf 1 4 3\n";
    //! Four faces of no symmetry, open on two sides.
    const char* const OpenIrregular = "v 0 0 0\nv 2 0 0\nv 0 1 0\nv 0 0 0.5\nv 1.5 1.2 0.7\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 5 4\n";
    //! A closed U-shaped prism: some of its faces are seen from behind from its centre.
    const char* const UShape = "v 0 0 0\nv 3 0 0\nv 3 2 0\nv 2 2 0\nv 2 0.5 0\nv 1 0.5 0\nv 1 2 0\nv 0 2 0\n"
                               "v 0 0 1\nv 3 0 1\nv 3 2 1\nv 2 2 1\nv 2 0.5 1\nv 1 0.5 1\nv 1 2 1\nv 0 2 1\n"
                               "f 1 5 2\nf 9 10 13\nf 1 6 5\nf 9 13 14\nf 2 4 3\nf 10 11 12\nf 2 5 4\nf 10 12 13\n"
                               "f 1 7 6\nf 9 14 15\nf 1 8 7\nf 9 15 16\nf 1 2 10\nf 1 10 9\nf 2 3 11\nf 2 11 10\n"
                               "f 3 4 12\nf 3 12 11\nf 4 5 13\nf 4 13 12\nf 5 6 14\nf 5 14 13\nf 6 7 15\nf 6 15 14\n"
                               "f 7 8 16\nf 7 16 15\nf 8 1 9\nf 8 9 16\n";

    //! One body per primitive, each fitted to the mesh "m".
    const char* const FittedPrimitives = R"(
  <worldbody>
    <body name="sphere" pos="1 0 0"><geom name="sphere" type="sphere" mesh="m"/></body>
    <body name="box" pos="2 0 0" euler="0 0 30"><geom name="box" type="box" mesh="m" pos="0.1 0 0"/></body>
    <body name="capsule" pos="3 0 0"><geom name="capsule" type="capsule" mesh="m"/></body>
    <body name="cylinder" pos="4 0 0"><geom name="cylinder" type="cylinder" mesh="m" fitscale="1.5"/></body>
    <body name="meshgeom" pos="5 0 0"><geom name="meshgeom" type="mesh" mesh="m"/></body>
  </worldbody>
</mujoco>)";

    // One model and the files it needs. The names in files are relative to the folder of model.xml
    // and must be the ones that mjcf uses in its file attributes.
    struct CompiledCase
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files; //!< written beside model.xml
        std::string mjcf;
    };

    //! Ten limbs of twenty bodies, each turned from its parent, with a class
    //! for the limbs and excludes between neighbours.
    std::string TwoHundredBodies()
    {
        // The bodies of a limb are nested, not listed: each link's tag is opened inside the one
        // before, and all are closed together at the end of the limb. The excludes are gathered
        // alongside because they belong in the contact section, after the world's bodies.
        std::string limbs;
        std::string excludes;
        for (int limb = 0; limb < 10; ++limb)
        {
            const std::string prefix = "l" + std::to_string(limb) + "_";
            // The free joint sits on the base, a direct child of the world. The limbs stand 1
            // apart along x so that they do not start inside each other. Type and size given here
            // override the capsule of the limb class.
            limbs += R"(<body name=")" + prefix + R"(base" pos=")" + std::to_string(limb) + R"( 0 1" childclass="limb"><freejoint/><geom type="sphere" size="0.05"/>)";
            // Nineteen links and the base make the twenty bodies of a limb.
            for (int link = 0; link < 19; ++link)
            {
                const std::string name = prefix + std::to_string(link);
                // Body, joint, geom and site share one name, which MJCF allows because names need
                // to be unique within a kind. The capsule runs from 0 to 0.1 along z, and the next
                // link starts at 0.1, so the chain has no gaps. The tilt about y grows by 3 with
                // every link, up to 54 for the last, so an error in chaining the turns adds up
                // along the limb.
                limbs += R"(<body name=")" + name + R"(" pos="0 0 0.1" euler="0 )" + std::to_string(3 * link) + R"( 10"><joint name=")" + name +
                    R"("/><geom name=")" + name + R"(" fromto="0 0 0 0 0 0.1"/><site name=")" + name + R"(" pos="0 0 0.05"/>)";
                // Link 0 has no earlier link, and no exclude is written between it and the base.
                // That gives 18 excludes per limb, 180 in all.
                if (link > 0)
                {
                    excludes += R"(<exclude body1=")" + prefix + std::to_string(link - 1) + R"(" body2=")" + name + R"("/>)";
                }
            }
            // One closing tag for the base and one for each of the 19 links. The count has to
            // follow the loop above, or the XML no longer balances.
            for (int link = 0; link < 20; ++link)
            {
                limbs += "</body>";
            }
        }
        // Joints and geoms inside the limbs get axis, range, capsule type and radius from the
        // class through the base's childclass. The floor lies outside the limbs and states its own
        // type and size.
        return R"(<mujoco><default><default class="limb"><joint axis="0 1 0" range="-1 1"/><geom type="capsule" size="0.02"/></default></default>)"
               R"(<worldbody><geom name="floor" type="plane" size="9 9 0.1"/>)" +
            limbs + "</worldbody><contact>" + excludes + "</contact></mujoco>";
    }

    // Where FittedPrimitives is appended, the first part opens mujoco and adds the assets, and the
    // appended text brings the worldbody and the closing tag; the mesh must be called m there.
    // Pairs of cases differ in one setting, such as fitaabb or exact inertia, so a failure in one
    // of the two points at that setting. The table is built before main runs, TwoHundredBodies
    // included.
    const CompiledCase CompiledCases[] = {
        { "primitives fitted to an open mesh: the box of the same inertia",
          { { "corner.obj", OpenCorner } },
          std::string(R"(<mujoco><asset><mesh name="m" file="corner.obj"/></asset>)") + FittedPrimitives },
        { "primitives fitted to an open mesh: fitaabb",
          { { "corner.obj", OpenCorner } },
          std::string(R"(<mujoco><compiler fitaabb="true"/><asset><mesh name="m" file="corner.obj"/></asset>)") + FittedPrimitives },
        { "primitives fitted to an open mesh without symmetry, exact inertia",
          { { "irregular.obj", OpenIrregular } },
          std::string(R"(<mujoco><asset><mesh name="m" file="irregular.obj" inertia="exact"/></asset>)") + FittedPrimitives },
        { "primitives fitted to an open mesh without symmetry, fitaabb",
          { { "irregular.obj", OpenIrregular } },
          std::string(R"(<mujoco><compiler fitaabb="true"/><asset><mesh name="m" file="irregular.obj"/></asset>)") + FittedPrimitives },
        { "primitives fitted to a mesh whose legacy inertia differs from its exact one",
          { { "u.obj", UShape } },
          std::string(R"(<mujoco><asset><mesh name="m" file="u.obj"/></asset>)") + FittedPrimitives },
        { "primitives fitted to the same mesh with exact inertia",
          { { "u.obj", UShape } },
          std::string(R"(<mujoco><asset><mesh name="m" file="u.obj" inertia="exact"/></asset>)") + FittedPrimitives },
        { "primitives fitted to a cube, whose principal axes are any",
          { { "cube.obj", Cube } },
          std::string(R"(<mujoco><asset><mesh name="m" file="cube.obj"/></asset>)") + FittedPrimitives },
        { "primitives fitted to a square prism, scaled, whose axes across are any",
          { { "prism.obj", SquarePrism } },
          std::string(R"(<mujoco><asset><mesh name="m" file="prism.obj" scale="2 2 3"/></asset>)") + FittedPrimitives },
        { "free bodies of equal moments aligned with their inertial frames",
          { { "cube.obj", Cube }, { "prism.obj", SquarePrism } },
          R"(<mujoco>
  <compiler alignfree="true"/>
  <asset><mesh name="cube" file="cube.obj"/><mesh name="prism" file="prism.obj"/><mesh name="ball" builtin="sphere" params="2"/></asset>
  <worldbody>
    <body name="cube" pos="0 0 1" euler="10 20 30"><freejoint/><geom type="mesh" mesh="cube"/></body>
    <body name="prism" pos="1 0 1" euler="40 0 10"><freejoint/><geom type="mesh" mesh="prism"/></body>
    <body name="ball" pos="2 0 1"><freejoint/><geom type="mesh" mesh="ball" pos="0.1 0.2 0.3"/></body>
    <body name="pair" pos="3 0 1" euler="0 30 0"><freejoint/><geom size="0.1" pos="0.2 0.1 0"/><geom size="0.1" pos="-0.2 0.1 0"/></body>
    <body name="cubes" pos="4 0 1"><freejoint/><geom type="mesh" mesh="cube" pos="0 0 0.5"/><geom type="box" size="0.2 0.2 0.2"/></body>
  </worldbody>
</mujoco>)" },
        { "discardvisual keeps the visual geoms that a custom tuple names",
          {},
          R"(<mujoco>
  <compiler discardvisual="true"/>
  <worldbody>
    <geom name="floor" type="plane" size="1 1 0.1"/>
    <body name="a" pos="0 0 1"><freejoint/>
      <geom name="visual" contype="0" conaffinity="0" size="0.2"/><geom name="collides" size="0.1"/>
      <geom name="tupled" contype="0" conaffinity="0" size="0.1" pos="0.3 0 0"/>
    </body>
  </worldbody>
  <custom><tuple name="t"><element objtype="geom" objname="tupled" prm="1"/></tuple><numeric name="visual" data="1"/></custom>
</mujoco>)" },
        // MuJoCo keeps such a camera's offset from its target's centre of mass
        // and adds it to its own body's: at the initial pose it lies moved by
        // the difference of the two centres (the world's being the model's).
        // A massless body's centre is not its origin: MuJoCo puts it at the
        // body's offset from its parent once more along its axes.
        { "cameras that follow a centre of mass and name a target",
          {},
          R"(<mujoco><worldbody>
  <camera name="fromWorld" pos="0 -1 0.5" mode="trackcom" target="cup"/>
  <body name="cup" pos="0.3 0 0.05" euler="0 30 60"><freejoint/><geom size="0.1" pos="0.1 0 0"/>
    <camera name="follow" pos="0 -1 0.5" mode="trackcom" target="target"/>
    <camera name="turned" pos="0 -1 0.5" euler="10 0 0" mode="trackcom" target="handle"/>
    <camera name="atWorld" pos="0 -1 0.5" mode="trackcom" target="world"/>
    <camera name="atMassless" pos="0 -1 0.5" mode="trackcom" target="marker"/>
    <camera name="own" pos="0 -1 0.5" mode="trackcom" target="cup"/>
    <camera name="lookAtWorld" pos="0 -1 0.5" mode="targetbody" target="world"/>
    <camera name="lookAtAll" pos="0 -1 0.5" mode="targetbodycom" target="world"/>
    <camera name="lookAtMassless" pos="0 -1 0.5" mode="targetbodycom" target="marker"/>
    <body name="handle" pos="0 0 0.3"><geom size="0.05" pos="0 0.2 0" density="3000"/></body>
  </body>
  <body name="target" mocap="true" pos="1 2 3"><geom size="0.1" pos="0 0 0.2" contype="0" conaffinity="0"/></body>
  <body name="marker" pos="-1 -2 -3" euler="0 0 90"/>
</worldbody></mujoco>)" },
        // Each copy is offset and turned from the last; nested copies multiply.
        { "replicates, turned and nested",
          {},
          R"(<mujoco><worldbody>
  <replicate count="3" offset="0.5 0 0" euler="0 0 30">
    <body name="leg" pos="0 1 0"><joint name="hip"/><geom name="thigh" size="0.1"/><site name="tip" pos="0 0 0.2"/></body>
  </replicate>
  <replicate count="2" offset="0 0 1" sep="-">
    <replicate count="2" offset="0 2 0"><geom name="post" type="box" size="0.1 0.1 0.1"/></replicate>
  </replicate>
</worldbody></mujoco>)" },
        // A frame passes on the class in effect, or its own childclass.
        { "classes three deep through bodies and frames",
          {},
          R"(<mujoco><default>
  <default class="a"><geom type="box" size="0.1 0.2 0.3" rgba="1 0 0 1"/><site type="box" size="0.01 0.02 0.03"/>
    <default class="b"><geom type="capsule" size="0.05 0.1"/><joint type="slide"/>
      <default class="c"><geom type="cylinder" rgba="0 0 1 1"/><site type="capsule" size="0.02 0.04"/></default>
    </default>
  </default>
</default><worldbody>
  <body name="p" childclass="a" pos="0 0 1"><joint name="ja"/><geom name="ga"/><site name="sa"/>
    <frame pos="0 0.5 0" euler="0 0 90"><geom name="fa" pos="0.1 0 0"/><site name="fs" pos="0 0.1 0"/>
      <body name="fb" pos="1 0 0"><joint name="jf"/><geom name="gf"/></body>
    </frame>
    <body name="q" childclass="b" pos="0 0 1"><joint name="jb"/><geom name="gb"/><geom name="gbc" class="c"/>
      <frame childclass="c" pos="0 0 0.3"><geom name="fc"/><site name="fcs"/></frame>
      <body name="r" childclass="c" pos="0 0 1" euler="30 0 0"><joint name="jc"/><geom name="gc"/><site name="sc"/>
        <body name="s" pos="0 0 0.5"><geom name="gs" class="a"/></body>
      </body>
    </body>
  </body>
</worldbody></mujoco>)" },
        { "fromto on every geom and site type that takes it",
          {},
          R"(<mujoco><default><default class="f"><site type="capsule" fromto="0 0 0 1 0 0" size="0.01"/></default></default><worldbody>
  <geom name="wc" type="capsule" fromto="0 0 0 1 1 1" size="0.05"/>
  <body name="b" pos="0 0 1" euler="0 45 0">
    <geom name="cap" type="capsule" fromto="0 0 0 0 0 1" size="0.05"/>
    <geom name="cyl" type="cylinder" fromto="0 0 0 1 0 0" size="0.05"/>
    <geom name="box" type="box" fromto="0 0 0 0 1 1" size="0.05 0.07 9"/>
    <geom name="ell" type="ellipsoid" fromto="1 2 3 0 0 0" size="0.05 0.08 9"/>
    <geom name="capx" type="capsule" fromto="0 0 0 -1 0 0" size="0.05"/>
    <site name="sc" type="capsule" fromto="0 0 0 1 1 0" size="0.02"/>
    <site name="sy" type="cylinder" fromto="0 0 0 0 2 0" size="0.02"/>
    <site name="sb" type="box" fromto="0 0 0 0 0 -1" size="0.02 0.03 1"/>
    <site name="se" type="ellipsoid" fromto="1 0 0 0 1 0" size="0.02 0.03 1"/>
    <site name="sd" class="f"/>
  </body>
</worldbody></mujoco>)" },
        { "every orientation form under eulerseq zxz",
          {},
          R"(<mujoco><compiler eulerseq="zxz"/><worldbody>
  <body name="a" pos="0 0 1" euler="10 20 30"><joint/><geom name="ga" type="box" size="0.1 0.1 0.1" euler="40 -50 60" pos="0.1 0.2 0.3"/>
    <site name="sa" type="box" euler="5 15 25" size="0.1 0.2 0.3"/><camera name="ca" euler="15 25 35"/>
    <body name="b" pos="0 1 0" xyaxes="0 1 0 -1 0 0"><joint/><geom name="gb" type="box" size="0.1 0.2 0.3" zaxis="1 1 0"/>
      <body name="c" axisangle="1 1 1 45" pos="1 0 0"><joint/><geom name="gc" type="ellipsoid" size="0.1 0.2 0.3" quat="0.5 0.5 0.5 0.5"/>
        <frame euler="30 0 90"><body name="d" pos="0.1 0 0" euler="0 90 10"><joint/><geom name="gd" type="cylinder" size="0.1 0.2"/></body></frame>
      </body>
    </body>
  </body>
</worldbody></mujoco>)" },
        { "meshes mirrored and stretched by their scale, and keyframes moving mocap bodies",
          { { "L.obj", LShape } },
          R"(<mujoco><asset><mesh name="l" file="L.obj"/><mesh name="r" file="L.obj" scale="1 -1 1"/><mesh name="s" file="L.obj" scale="0.5 2 -1"/></asset>
<worldbody>
  <body name="a" pos="0 0 1"><joint/><geom name="gl" type="mesh" mesh="l"/><geom name="gr" type="mesh" mesh="r" pos="0 -3 0"/>
    <geom name="gs" type="mesh" mesh="s" pos="3 0 0"/><geom name="box" type="box" mesh="r" pos="0 -6 0"/></body>
  <body name="m" mocap="true" pos="1 0 0"><geom size="0.1" contype="0" conaffinity="0"/></body>
</worldbody>
<keyframe><key name="k0" time="1.5" qpos="0.5" mpos="1 2 3" mquat="0 0 0 1"/><key mpos="0 0 0"/></keyframe></mujoco>)" },
        { "two hundred bodies", {}, TwoHundredBodies() },
        // The site keeps the name, written before the child bodies; the body is numbered.
        { "a site and a child body of one name",
          {},
          R"(<mujoco><worldbody>
  <body name="arm" pos="0 0 1"><joint type="hinge"/><geom name="arm" size="0.1"/><site name="lwrist" pos="0 0 0.1"/>
    <body name="lwrist" pos="0 0 0.2"><joint type="hinge"/><geom name="lwrist" size="0.05"/><site name="lhand_touch" pos="0.1 0 0"/>
      <body name="arm_col" pos="0 0 0.1"><geom size="0.02" contype="0" conaffinity="0"/></body>
    </body>
  </body>
</worldbody></mujoco>)" },
    };

    // No expected numbers are written here: the checker compares the imported stage with MuJoCo's
    // own compilation of the same file. A new case therefore needs just a row in the table.
    TEST(MjcfReaderCompile, StagesHoldWhatMujocoCompiles)
    {
        for (const CompiledCase& c : CompiledCases)
        {
            SCOPED_TRACE(c.what);
            // A new folder for each case keeps one case's meshes and stage from being found by the
            // next.
            MujocoTest::TempFolder folder;
            for (const auto& [name, text] : c.files)
            {
                // The meshes go beside model.xml, since the models name them without a folder. The
                // output goes to a separate folder next to model.
                folder.Write("model/" + name, text);
            }
            const std::string model = folder.Write("model/model.xml", c.mjcf);
            const std::vector<std::string> lines = MujocoTest::ImportAndCheck(model, folder.Path() / "out");
            // A run that reported nothing would have no failed checks either and would pass, so an
            // empty answer is refused first. The assertion ends the whole test, so later cases are
            // not run.
            ASSERT_FALSE(lines.empty());
            // Comparing with an empty list, rather than asking whether the list is empty, makes
            // the test print the failed checks themselves. EXPECT lets the remaining cases run.
            EXPECT_EQ(std::vector<std::string>{}, MujocoTest::FailedChecks(lines));
        }
    }
} // namespace
