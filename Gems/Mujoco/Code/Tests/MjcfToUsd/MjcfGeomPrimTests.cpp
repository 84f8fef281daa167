/*
 * Has the importer write single MJCF geoms as USD prims and checks their shape, size, placement,
 * schemas and files. A GeomStage reads a small model; its Visual and Collision calls then each
 * write one named geom and return the prim, whose name ends in _vis or _col. The order of these
 * calls matters: the first geom written for a mesh or height field stores the data, and later
 * geoms refer to it through the importer's conversion record. Several tests save the stage and
 * open it again, so that they see what a reader composes from references and payloads. The helpers
 * above the tests work out frames and extents by hand, with USD's row vectors.
 */
#include "MjcfGeomTestStage.h"
#include "MjcfImporterSteps.h"

#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdMeshPrim.h>

#include <Common/DecimalCommaLocale.h>
#include <Common/RecordingTrace.h>

#include <pxr/base/gf/matrix.h>
#include <pxr/base/vt/types.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usdGeom/capsule.h>
#include <pxr/usd/usdGeom/cylinder.h>
#include <pxr/usd/usdGeom/imageable.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdGeom/metrics.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/sphere.h>
#include <pxr/usd/usdGeom/xformable.h>
#include <pxr/usd/usdPhysics/collisionAPI.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace
{
    using MujocoTest::BodyPrim;
    using MujocoTest::GeomStage;

    // Four vertices and four triangles, so a tetrahedron in spite of the name: tests that count
    // its points expect 4. Apart from the origin, each vertex lies one unit along an axis of its
    // own, so a wrong scale, sign or turn of one axis moves one vertex.
    const char* const Cube = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n";

    // For prims placed by a single matrix operation. A prim with more, such as a scaled mesh geom,
    // fails the expectation on the count and needs LocalToWorld instead.
    pxr::GfMatrix4d Transform(const pxr::UsdPrim& prim)
    {
        const pxr::UsdGeomXformOpVector ops = pxr::UsdGeomXformable(prim).GetOrderedXformOps();
        EXPECT_EQ(1u, ops.size()) << prim.GetPath().GetString();
        pxr::GfMatrix4d matrix;
        // With no operation to read, the failed count is reported and the caller gets the identity
        // rather than a crash on ops[0].
        matrix.SetIdentity();
        if (!ops.empty())
        {
            ops[0].GetAttr().Get(&matrix);
        }
        return matrix;
    }

    //! The prim's frame as a reader composes it from its own and its ancestors'
    //! operations: the first in an order is the outermost (row vectors).
    pxr::GfMatrix4d LocalToWorld(const pxr::UsdPrim& prim)
    {
        pxr::GfMatrix4d world;
        // Walks from the prim up to the root prim. The pseudo-root above it has no transform, so
        // the walk ends there.
        for (pxr::UsdPrim p = prim; p.IsValid() && !p.IsPseudoRoot(); p = p.GetParent())
        {
            pxr::GfMatrix4d local;
            for (const pxr::UsdGeomXformOp& op : pxr::UsdGeomXformable(p).GetOrderedXformOps())
            {
                pxr::GfMatrix4d m;
                if (op.GetOpType() == pxr::UsdGeomXformOp::TypeTransform)
                {
                    EXPECT_TRUE(op.Get(&m)) << op.GetOpName().GetString();
                }
                else if (op.GetOpType() == pxr::UsdGeomXformOp::TypeScale)
                {
                    // A scale operation holds three factors, not a matrix, so it is read as a
                    // vector and turned into a matrix that can join the product.
                    pxr::GfVec3f scale;
                    EXPECT_TRUE(op.Get(&scale)) << op.GetOpName().GetString();
                    m.SetScale(pxr::GfVec3d(scale));
                }
                else
                {
                    // Only a matrix and a scale are understood here; an importer that starts to
                    // write another kind of operation needs a branch of its own above.
                    ADD_FAILURE() << "unexpected operation " << op.GetOpName().GetString() << " on " << p.GetPath().GetString();
                }
                // The new matrix goes on the left because a row vector meets the leftmost matrix
                // first. With the operations transform T, then scale S, local becomes T and then S
                // * T, so a point is scaled in its own frame before it is placed.
                local = m * local;
            }
            // The parent's matrix goes on the right for the same reason: a point passes through
            // the prim's frame first, then its parent's, up to the root.
            world = world * local;
        }
        return world;
    }

    //! Where the matrix takes a direction of the prim's own frame (row vectors, as USD has it).
    pxr::GfVec3d Direction(const pxr::GfMatrix4d& m, const pxr::GfVec3d& v)
    {
        // The fourth row, which holds the translation, is left out, since a direction has no
        // place. The Z axis (0, 0, 1) picks out row 2, which is where the matrix sends Z.
        return pxr::GfVec3d(v[0] * m[0][0] + v[1] * m[1][0] + v[2] * m[2][0], v[0] * m[0][1] + v[1] * m[1][1] + v[2] * m[2][1],
                            v[0] * m[0][2] + v[1] * m[1][2] + v[2] * m[2][2]);
    }

    // The tolerance is an absolute 1e-5 on each axis, enough for the rounding of lengths held as
    // float, such as 0.1f against 0.1. A miss is reported with its axis and the test goes on.
    void ExpectNear(const pxr::GfVec3d& expected, const pxr::GfVec3d& actual, const std::string& what)
    {
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(expected[k], actual[k], 1e-5) << what << " axis " << k;
        }
    }

    // Compares the authored extent, which USD keeps as two points, the lowest corner and the
    // highest. The ASSERT lines leave only this helper when they fail, so the calling test goes on
    // with its other checks.
    void ExpectExtent(const pxr::UsdPrim& prim, const pxr::GfVec3f& low, const pxr::GfVec3f& high)
    {
        pxr::VtVec3fArray extent;
        ASSERT_TRUE(prim.GetAttribute(pxr::TfToken("extent")).Get(&extent)) << prim.GetPath().GetString();
        ASSERT_EQ(2u, extent.size());
        ExpectNear(pxr::GfVec3d(low[0], low[1], low[2]), pxr::GfVec3d(extent[0][0], extent[0][1], extent[0][2]), "extent low");
        ExpectNear(pxr::GfVec3d(high[0], high[1], high[2]), pxr::GfVec3d(extent[1][0], extent[1][1], extent[1][2]), "extent high");
    }

    // Each geom of the model has a row in the table below under the same name. The row gives the
    // prim's type, its place, where its long axis points and a check of its own for sizes.
    TEST(MjcfGeomPrims, PrimitiveShapesSizesAndPlacement)
    {
        GeomStage model(R"(<mujoco><worldbody><body name="b">
            <geom name="s" type="sphere" size="0.1" pos="1 2 3"/>
            <geom name="c" type="capsule" size="0.05 0.2"/>
            <geom name="y" type="cylinder" size="0.1 0.3"/>
            <geom name="x" type="box" size="0.1 0.2 0.3"/>
            <geom name="e" type="ellipsoid" size="0.1 0.2 0.3"/>
            <geom name="cf" type="capsule" fromto="0 0 0 0 0 1" size="0.05"/>
            <geom name="yf" type="cylinder" fromto="0 0 0 2 0 0" size="0.1"/>
            <geom name="bf" type="box" fromto="0 0 1 0 0 -1" size="0.1"/>
            <geom name="u" type="Box" pos="0 0 1"/>
            </body></worldbody></mujoco>)");
        struct Case
        {
            const char* name;
            const char* typeName;
            pxr::GfVec3d translation;
            //! Where the shape's own axis of length lands in the body frame.
            pxr::GfVec3d axisTo;
            // The same axis in the prim's own frame: X for capsules, which are written along X,
            // and Z for the other shapes. The matrix must take it to axisTo, so a capsule that
            // MJCF lays along Z has to be turned.
            pxr::GfVec3d axis;
            std::function<void(const pxr::UsdPrim&)> check;
        };
        const Case cases[] = {
            { "s", "Sphere", { 1, 2, 3 }, { 0, 0, 1 }, { 0, 0, 1 }, [&](const pxr::UsdPrim& p) {
                 // The size passes through a float, so the expected value is 0.1f widened to
                 // double, about 0.1000000015. Plain 0.1 would lie outside the few units in the
                 // last place that this comparison allows.
                 EXPECT_DOUBLE_EQ(0.1f, model.Get<double>(p, "radius"));
                 ExpectExtent(p, { -0.1f, -0.1f, -0.1f }, { 0.1f, 0.1f, 0.1f });
             } },
            { "c", "Capsule", { 0, 0, 0 }, { 0, 0, 1 }, { 1, 0, 0 }, [&](const pxr::UsdPrim& p) {
                 EXPECT_NEAR(0.05, model.Get<double>(p, "radius"), 1e-7);
                 // The second MJCF size is half the length of the straight part: 0.2 gives a
                 // height of 0.4, without the round caps.
                 EXPECT_NEAR(0.4, model.Get<double>(p, "height"), 1e-7);
                 EXPECT_EQ("X", model.Get<pxr::TfToken>(p, "axis").GetString());
                 // Along X the extent takes in a cap: 0.2 of half length and 0.05 of radius make
                 // 0.25.
                 ExpectExtent(p, { -0.25f, -0.05f, -0.05f }, { 0.25f, 0.05f, 0.05f });
             } },
            { "y", "Cylinder", { 0, 0, 0 }, { 0, 0, 1 }, { 0, 0, 1 }, [&](const pxr::UsdPrim& p) {
                 EXPECT_EQ("Z", model.Get<pxr::TfToken>(p, "axis").GetString());
                 // Half of 0.3 gives 0.6, and as a cylinder has no caps, the extent along Z stops
                 // at 0.3.
                 EXPECT_NEAR(0.6, model.Get<double>(p, "height"), 1e-7);
                 ExpectExtent(p, { -0.1f, -0.1f, -0.3f }, { 0.1f, 0.1f, 0.3f });
             } },
            { "x", "Mesh", { 0, 0, 0 }, { 0, 0, 1 }, { 0, 0, 1 }, [&](const pxr::UsdPrim& p) {
                 // Six faces of two triangles with three corners each make 36 points: the corners
                 // are not shared between triangles.
                 EXPECT_EQ(36u, model.Get<pxr::VtVec3fArray>(p, "points").size());
                 ExpectExtent(p, { -0.1f, -0.2f, -0.3f }, { 0.1f, 0.2f, 0.3f });
             } },
            { "e", "Mesh", { 0, 0, 0 }, { 0, 0, 1 }, { 0, 0, 1 }, [&](const pxr::UsdPrim& p) {
                 EXPECT_EQ(961u, model.Get<pxr::VtVec3fArray>(p, "points").size());
             } },
            { "cf", "Capsule", { 0, 0, 0.5 }, { 0, 0, 1 }, { 1, 0, 0 }, [&](const pxr::UsdPrim& p) {
                 // With fromto the length comes from the two ends, one unit apart, and the only
                 // size is the radius. The prim stands at their midpoint, hence 0.5 in the row's
                 // translation.
                 EXPECT_NEAR(1.0, model.Get<double>(p, "height"), 1e-7);
             } },
            { "yf", "Cylinder", { 1, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 }, [&](const pxr::UsdPrim& p) {
                 // The ends (0, 0, 0) and (2, 0, 0) give a height of 2 and the centre (1, 0, 0),
                 // and the cylinder's Z has to turn onto the body's X.
                 EXPECT_NEAR(2.0, model.Get<double>(p, "height"), 1e-7);
             } },
            // MuJoCo turns a box's Z onto its segment run backwards, from end to start: here +Z.
            { "bf", "Mesh", { 0, 0, 0 }, { 0, 0, 1 }, { 0, 0, 1 }, [&](const pxr::UsdPrim& p) {
                 // Half sizes: the first size twice and half the segment.
                 ExpectExtent(p, { -0.1f, -0.1f, -1 }, { 0.1f, 0.1f, 1 });
             } },
            { "u", "", { 0, 0, 1 }, { 0, 0, 1 }, { 0, 0, 1 }, [&](const pxr::UsdPrim& p) {
                 // Type names are matched with their case: "Box" is not "box". Such a geom still
                 // gets a prim at its place, but one without a type name and with "other" recorded
                 // as its type.
                 EXPECT_EQ("other", model.Get<std::string>(p, "type"));
             } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            const pxr::UsdPrim prim = model.Visual(c.name);
            // Stops the whole test, since the checks below read attributes and transforms from
            // this prim.
            ASSERT_TRUE(prim.IsValid());
            EXPECT_EQ(BodyPrim + "/" + c.name + "_vis", prim.GetPath().GetString());
            EXPECT_EQ(c.typeName, prim.GetTypeName().GetString());
            c.check(prim);
            const pxr::GfMatrix4d matrix = Transform(prim);
            ExpectNear(c.translation, matrix.ExtractTranslation(), "translation");
            ExpectNear(c.axisTo, Direction(matrix, c.axis), "axis");
            EXPECT_TRUE(prim.HasAttribute(pxr::TfToken("mjcfGeom")));
            // A geom written for show carries its MJCF parameters but must not collide; only the
            // Collision path applies that schema.
            EXPECT_FALSE(prim.HasAPI(pxr::UsdPhysicsCollisionAPI::GetSchemaName()));
        }
    }

    TEST(MjcfGeomPrims, LengthsFollowUnitsPerMeter)
    {
        ImportConfig config;
        // One metre becomes 100 stage units, so a radius of 0.1 is written as 10 and the position
        // (1, 2, 3) as (100, 200, 300).
        config.units_per_meter = 100.0f;
        GeomStage model(R"(<mujoco><worldbody><body name="b">
            <geom name="s" type="sphere" size="0.1" pos="1 2 3"/><geom name="p" type="plane" size="1 2 0.1"/>
            </body></worldbody></mujoco>)",
                        {}, config);
        const pxr::UsdPrim sphere = model.Visual("s");
        EXPECT_NEAR(10.0, model.Get<double>(sphere, "radius"), 1e-5);
        ExpectNear({ 100, 200, 300 }, Transform(sphere).ExtractTranslation(), "translation");
        const pxr::VtVec3fArray corners = model.Get<pxr::VtVec3fArray>(model.Visual("p"), "points");
        ASSERT_EQ(4u, corners.size());
        // The plane's half sizes 1 and 2 scale as well. Corner 2 is the one with both coordinates
        // positive, by the order that PlaneIsAFourCornerMesh pins down.
        EXPECT_EQ(pxr::GfVec3f(100, 200, 0), corners[2]);
    }

    TEST(MjcfGeomPrims, PlaneIsAFourCornerMesh)
    {
        // Half sizes of zero mean an infinite plane in MuJoCo. A mesh needs an end, so the corners
        // are expected 100 units out on each side.
        GeomStage model(R"(<mujoco><worldbody><body name="b"><geom name="floor" type="plane" size="0 0 0.1"/></body></worldbody></mujoco>)");
        const pxr::UsdPrim plane = model.Collision("floor");
        EXPECT_EQ("Mesh", plane.GetTypeName().GetString());
        const pxr::VtVec3fArray points = model.Get<pxr::VtVec3fArray>(plane, "points");
        ASSERT_EQ(4u, points.size());
        // The corners start where both coordinates are negative and run clockwise as seen from +Z.
        // Other checks pick corners by index, so the order is part of what is tested.
        EXPECT_EQ(pxr::GfVec3f(-100, -100, 0), points[0]);
        EXPECT_EQ(pxr::GfVec3f(-100, 100, 0), points[1]);
        EXPECT_EQ(pxr::GfVec3f(100, 100, 0), points[2]);
        EXPECT_EQ(pxr::GfVec3f(100, -100, 0), points[3]);
        // One face of four corners, not two triangles, with one normal for each corner.
        EXPECT_EQ(1u, model.Get<pxr::VtIntArray>(plane, "faceVertexCounts").size());
        EXPECT_EQ(4u, model.Get<pxr::VtVec3fArray>(plane, "normals").size());
        // The geom names no colour, so the default grey of MJCF is expected.
        EXPECT_EQ(pxr::GfVec3f(0.5f, 0.5f, 0.5f), model.Get<pxr::VtVec3fArray>(plane, "primvars:displayColor")[0]);
        EXPECT_TRUE(model.Get<bool>(plane, "doubleSided"));
        EXPECT_FALSE(plane.HasAttribute(pxr::TfToken("extent")));
        // A plane collides as it is: no collision schemas, but it is listed.
        EXPECT_FALSE(plane.HasAPI(pxr::UsdPhysicsCollisionAPI::GetSchemaName()));
        // The list is keyed by the geom's name but holds the path of the body prim above it, not
        // the path of the geom's own prim.
        EXPECT_EQ(BodyPrim, model.Importer().conversion().collisionPrimPaths.at("floor"));
    }

    TEST(MjcfGeomPrims, CollisionGeomsGetSchemasAndTheirParentListed)
    {
        // The geom states no type, which in MJCF makes it a sphere.
        GeomStage model(R"(<mujoco><worldbody><body name="b"><geom name="ball" size="0.1"/></body></worldbody></mujoco>)");
        const pxr::UsdPrim prim = model.Collision("ball");
        EXPECT_EQ(BodyPrim + "/ball_col", prim.GetPath().GetString());
        EXPECT_TRUE(prim.HasAPI(pxr::UsdPhysicsCollisionAPI::GetSchemaName()));
        // Renderers leave out prims of the guide purpose unless asked for them, so the collision
        // shape does not cover the visual one.
        EXPECT_EQ("guide", model.Get<pxr::TfToken>(prim, "purpose").GetString());
        EXPECT_EQ(BodyPrim, model.Importer().conversion().collisionPrimPaths.at("ball"));
    }

    TEST(MjcfGeomPrims, ScaleDebugLinesWriteADecimalPointWhateverTheLocale)
    {
        // Has to live until the last line is printed: while it does, streams that take the global
        // locale write 0.5 as "0,5".
        const VqTest::ScopedDecimalCommaStreams comma;
        // Without the comma in force the lines would hold a point anyway and the test would prove
        // nothing, so it fails here with the reason.
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        struct Case
        {
            const char* scale;
            const char* printed;
        };
        // The printed forms are those of a stream at its usual six significant digits: 1234567 is
        // rounded to 1.23457e+06, and 1e-7 gets an exponent of two digits.
        const Case cases[] = {
            { "0.5 0.25 2", "(0.5, 0.25, 2)" },
            { "1.5 1e-7 1234567", "(1.5, 1e-07, 1.23457e+06)" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.scale);
            // Begins before the model is read, so that lines printed while the assets load are
            // caught along with those printed when the geom is written. GoogleTest takes one
            // stdout capture at a time, so each must be fetched before the next begins.
            testing::internal::CaptureStdout();
            GeomStage model(std::string(R"(<mujoco><asset><mesh name="m" file="cube.obj" scale=")") + c.scale +
                                R"("/></asset><worldbody><body name="b"><geom name="g" type="mesh" mesh="m"/></body></worldbody></mujoco>)",
                            { { "cube.obj", Cube } });
            model.Visual("g");
            const std::string printed = testing::internal::GetCapturedStdout();
            for (const std::string line : { "[MeshScale Debug] LoadAssets - Extracted scale: ",
                                            "[MeshScale Debug] Cache stored - MeshName: 'm', Scale: ", "[MeshScale Debug] Mesh scale value: " })
            {
                // The line break after the closing bracket is part of the search, so text added
                // behind the scale would fail too.
                EXPECT_NE(std::string::npos, printed.find(line + c.printed + "\n")) << line << "\n" << printed;
            }
        }
    }

    TEST(MjcfGeomPrims, UnnamedAndClashingNames)
    {
        GeomStage model(R"(<mujoco><worldbody><body name="b"><geom name="a"/></body></worldbody></mujoco>)");
        // Made by hand and passed straight to the importer's step, so that the test can look at
        // the record afterwards and see that its name is still empty.
        const mujoco::MJCFGeom unnamed;
        const pxr::UsdPrim first = mujoco::MJCFImporterSteps(model.Importer()).createVisualGeom(model.stage, unnamed, BodyPrim, model.parsed.config, "");
        // The prim takes the name an empty name gives; the record stays as it was read.
        const std::string primName = first.GetName().GetString();
        ASSERT_EQ(BodyPrim + "/" + primName, first.GetPath().GetString());
        // Five characters are the leading '_' and the suffix "_vis", so a longer name has
        // something between them. Stopping here also keeps the substr calls below from starting
        // before the string's beginning.
        ASSERT_GT(primName.size(), 5u);
        EXPECT_EQ('_', primName[0]);
        ASSERT_EQ("_vis", primName.substr(primName.size() - 4));
        const std::string given = primName.substr(0, primName.size() - 4);
        EXPECT_TRUE(unnamed.name.empty());
        mujoco::MJCFGeom same;
        // A second geom takes the generated name as its own, which forces a clash with the prim
        // already on the stage.
        same.name = given;
        // Numbered before the suffix, so that the name alone tells the geom apart.
        EXPECT_EQ(BodyPrim + "/" + given + "_1_vis",
                  mujoco::MJCFImporterSteps(model.Importer()).createVisualGeom(model.stage, same, BodyPrim, model.parsed.config, "").GetPath().GetString());
    }

    TEST(MjcfGeomPrims, ManyGeomsOfOnePrimNameAreNumberedInTime)
    {
        // Each free name was searched for from _1: 4096 geoms whose names give one prim name took half a minute.
        // Timed against a quarter of the geoms rather than a clock: a search from _1 grows with the square of the
        // count (16 times for 4 times the geoms), a sanitizer build on a busy machine only slows both alike.
        constexpr const char* Mjcf = R"(<mujoco><worldbody><body name="b"><geom name="a"/></body></worldbody></mujoco>)";
        // Gives each geom the same name and returns the path of the last prim. The first becomes
        // g_vis, the second g_1_vis, and the n-th ends in n - 1.
        const auto addGeoms = [](GeomStage& model, int count)
        {
            std::string last;
            for (int i = 0; i < count; ++i)
            {
                mujoco::MJCFGeom geom;
                geom.name = "g";
                last = mujoco::MJCFImporterSteps(model.Importer()).createVisualGeom(model.stage, geom, BodyPrim, model.parsed.config, "").GetPath().GetString();
            }
            return last;
        };
        constexpr int count = 4096;
        auto start = std::chrono::steady_clock::now();
        {
            // The stage lives only in this block, so the small time covers building and destroying
            // it as well as adding 1024 geoms.
            GeomStage small(Mjcf);
            addGeoms(small, count / 4);
        }
        const auto smallTime = std::chrono::steady_clock::now() - start;
        GeomStage model(Mjcf);
        // Restarted after the stage is built, so this time covers the adding alone.
        start = std::chrono::steady_clock::now();
        const std::string last = addGeoms(model, count);
        const auto wholeTime = std::chrono::steady_clock::now() - start;
        // Linear work takes about 4 times as long and a quadratic search about 16 times; the limit
        // of 8 lies between. If the quarter takes 1 s, the whole may take 9 s, where linear work
        // needs about 4 s and quadratic about 16 s. The added second absorbs noise when both runs
        // are short.
        EXPECT_LT(wholeTime, 8 * smallTime + std::chrono::seconds(1)) << "a quarter of the geoms took "
            << std::chrono::duration_cast<std::chrono::milliseconds>(smallTime).count() << " ms, all of them "
            << std::chrono::duration_cast<std::chrono::milliseconds>(wholeTime).count() << " ms";
        // The first geom bears no number, so 4096 geoms end at g_4095.
        EXPECT_EQ(BodyPrim + "/g_" + std::to_string(count - 1) + "_vis", last);
        // A name taken meanwhile by another prim is still passed over.
        model.stage->DefinePrim(pxr::SdfPath(BodyPrim + "/g_" + std::to_string(count) + "_vis"));
        mujoco::MJCFGeom geom;
        geom.name = "g";
        // The prim defined above holds g_4096, so the next geom has to be g_4097: a remembered
        // counter alone is not enough, the stage must be asked too.
        EXPECT_EQ(BodyPrim + "/g_" + std::to_string(count + 1) + "_vis",
                  mujoco::MJCFImporterSteps(model.Importer()).createVisualGeom(model.stage, geom, BodyPrim, model.parsed.config, "").GetPath().GetString());
    }

    // Two geoms of one mesh with a scale other than 1. The tests that use it write g1 first, so g1
    // is the geom that stores the mesh data.
    const char* const TwoMeshGeoms = R"(<mujoco><asset><mesh name="m" file="cube.obj" scale="2 2 2"/></asset>
        <worldbody><body name="b"><geom name="g1" type="mesh" mesh="m"/><geom name="g2" type="mesh" mesh="m" pos="1 0 0"/></body></worldbody></mujoco>)";

    TEST(MjcfGeomPrims, MeshGeomsShareOneMeshPrim)
    {
        GeomStage model(TwoMeshGeoms, { { "cube.obj", Cube } });
        testing::internal::CaptureStdout();
        // Must come before g2: the geom written first holds the points itself, and the second only
        // refers to it.
        const pxr::UsdPrim first = model.Visual("g1");
        const pxr::UsdPrim second = model.Visual("g2");
        const std::string printed = testing::internal::GetCapturedStdout();
        // Searched for as one string, so the three lines must follow each other directly and in
        // this order.
        EXPECT_NE(std::string::npos, printed.find("[MeshScale Debug] Processing mesh: 'm'\n[MeshScale Debug] Mesh scale value: (2, 2, 2)\n"
                                                  "[MeshScale Debug] IsUsd: false, splitUsd: false\n"));
        EXPECT_EQ("Mesh", first.GetTypeName().GetString());
        EXPECT_EQ(4u, model.Get<pxr::VtVec3fArray>(first, "points").size());
        EXPECT_EQ(first, model.Importer().conversion().writtenMeshes.at("m").prim);
        EXPECT_EQ("Mesh", second.GetTypeName().GetString());
        EXPECT_FALSE(second.GetPrimStack().empty());
        ASSERT_TRUE(second.HasAuthoredReferences());
        // Reads the list from the strongest layer's own record of the prim, which shows what was
        // authored rather than what it composes to.
        const pxr::SdfReferenceListOp references = second.GetPrimStack()[0]->GetFieldAs<pxr::SdfReferenceListOp>(pxr::TfToken("references"));
        ASSERT_EQ(1u, references.GetPrependedItems().size());
        // The reference names the stage's own file by a relative path, so a folder moved as a
        // whole still opens.
        EXPECT_EQ("./robot.usda", references.GetPrependedItems()[0].GetAssetPath());
        EXPECT_EQ(first.GetPath(), references.GetPrependedItems()[0].GetPrimPath());
        for (const pxr::UsdPrim& prim : { first, second })
        {
            // The scale, mesh name and file are recorded on both prims, so a reader of the second
            // need not follow the reference to the first.
            EXPECT_EQ(pxr::GfVec3f(2, 2, 2), model.Get<pxr::GfVec3f>(prim, "meshScale"));
            EXPECT_EQ("m", model.Get<std::string>(prim, "mesh"));
            EXPECT_EQ("/robot/meshes/cube.obj", model.Get<std::string>(prim, "meshFile"));
        }
        // This prim has a scale operation besides its placement, so its frame is composed in full.
        // A scale of 2 must not move the origin: it stays at (1, 0, 0), not (2, 0, 0).
        ExpectNear({ 1, 0, 0 }, LocalToWorld(second).ExtractTranslation(), "second geom's place");

        // Saved and opened again, the second geom shows the first one's mesh.
        ASSERT_TRUE(model.stage->Save());
        const pxr::UsdStageRefPtr reopened = pxr::UsdStage::Open(model.stage->GetRootLayer()->GetRealPath());
        ASSERT_TRUE(reopened);
        pxr::VtVec3fArray points;
        reopened->GetPrimAtPath(second.GetPath()).GetAttribute(pxr::TfToken("points")).Get(&points);
        EXPECT_EQ(4u, points.size());
    }

    TEST(MjcfGeomPrims, SplitStagesHoldEachMeshOnce)
    {
        ImportConfig config;
        // Mesh data now goes into files of its own, and the geoms on the main stage hold payloads
        // that point to them.
        config.split_usd = true;
        GeomStage model(TwoMeshGeoms, { { "cube.obj", Cube } }, config);
        testing::internal::CaptureStdout();
        const pxr::UsdPrim first = model.Visual("g1");
        // A collision geom after a visual one, to show that both kinds share the same mesh file.
        const pxr::UsdPrim second = model.Collision("g2");
        const std::string printed = testing::internal::GetCapturedStdout();
        const std::size_t empty = printed.find("[MeshScale Debug] geomFilePath is empty, using alternate path");
        const std::size_t notEmpty = printed.find("[MeshScale Debug] geomFilePath not empty: '");
        EXPECT_NE(std::string::npos, empty);
        EXPECT_NE(std::string::npos, notEmpty);
        // The first geom finds no file recorded for the mesh and writes one; the second finds that
        // file. The order of the two lines shows this.
        EXPECT_LT(empty, notEmpty);

        // The file is named after the geom that was written first, not after the mesh, so no
        // g2.usda may appear.
        const std::filesystem::path splitFile = model.parsed.folder.Path() / "robot" / "g1.usda";
        EXPECT_EQ(splitFile.string(), model.Importer().conversion().writtenMeshes.at("m").usdFilePath);
        ASSERT_TRUE(std::filesystem::exists(splitFile));
        EXPECT_FALSE(std::filesystem::exists(model.parsed.folder.Path() / "robot" / "g2.usda"));
        for (const pxr::UsdPrim& prim : { first, second })
        {
            ASSERT_TRUE(prim.HasAuthoredPayloads()) << prim.GetPath().GetString();
            const pxr::SdfPayloadListOp payloads = prim.GetPrimStack()[0]->GetFieldAs<pxr::SdfPayloadListOp>(pxr::TfToken("payload"));
            ASSERT_EQ(1u, payloads.GetPrependedItems().size());
            // Both geoms point to the one file, by a path relative to the main stage.
            EXPECT_EQ("robot/g1.usda", payloads.GetPrependedItems()[0].GetAssetPath());
            EXPECT_EQ(pxr::GfVec3f(2, 2, 2), model.Get<pxr::GfVec3f>(prim, "meshScale"));
        }
        // The first geom's attributes arrive through its payload; the second writes its own.
        EXPECT_EQ("g2", model.Get<std::string>(second, "name"));

        const pxr::UsdStageRefPtr split = pxr::UsdStage::Open(splitFile.string());
        ASSERT_TRUE(split);
        // A payload that names no prim takes the default prim of its file, so the file has to
        // declare one.
        const pxr::UsdPrim mesh = split->GetDefaultPrim();
        ASSERT_TRUE(mesh.IsValid());
        EXPECT_EQ("/g1", mesh.GetPath().GetString());
        EXPECT_EQ("Mesh", mesh.GetTypeName().GetString());
        // The split file states its own up axis and unit, so it also reads correctly when opened
        // alone.
        EXPECT_EQ(pxr::TfToken("Z"), pxr::UsdGeomGetStageUpAxis(split));
        EXPECT_EQ(1.0, pxr::UsdGeomGetStageMetersPerUnit(split));
        std::string meshFile;
        mesh.GetAttribute(pxr::TfToken("meshFile")).Get(&meshFile);
        EXPECT_EQ("/robot/meshes/cube.obj", meshFile);
        // The default grey of MJCF becomes a colour material inside the mesh's file.
        EXPECT_TRUE(split->GetPrimAtPath(pxr::SdfPath("/Looks/material_rgba")).IsValid());
    }

    //! A mesh's scale takes effect as a reader composes the stage, whichever geom
    //! writes the mesh data and whichever shares it: in the geom's own frame,
    //! once, a negative axis mirroring; a scale within rounding of 1 writes nothing.
    TEST(MjcfGeomPrims, MeshScaleShowsInTheComposedPoints)
    {
        struct Geom
        {
            const char* name;
            pxr::GfVec3d pos;
            //! The geom's turn about z, a quarter or a half: where it takes (x, y, z).
            std::function<pxr::GfVec3d(const pxr::GfVec3d&)> turn;
        };
        // The turns match the quaternions in the model, which MJCF writes with w first: (0.7071,
        // 0, 0, 0.7071) is a quarter turn about z, taking X to Y, and (0, 0, 0, 1) is a half turn,
        // negating x and y.
        const Geom geoms[] = {
            { "first", { 1, 0, 0 }, [](const pxr::GfVec3d& v) { return pxr::GfVec3d(-v[1], v[0], v[2]); } },
            { "shared", { 0, 2, 0 }, [](const pxr::GfVec3d& v) { return pxr::GfVec3d(-v[0], -v[1], v[2]); } },
        };
        // The vertices of the OBJ in the order of its file. The loop below pairs them with the
        // written points by index, so the two must be kept in step.
        const pxr::GfVec3d cube[] = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
        for (const bool split : { false, true })
        {
            // The first scale shrinks one axis, mirrors another and stretches the third, so a
            // swapped or doubled factor shows. The second is close enough to 1 to count as none.
            for (const char* scaleText : { "0.001 -2 3", "1 1 1.000001" })
            {
                SCOPED_TRACE(std::string(split ? "split_usd, scale " : "one stage, scale ") + scaleText);
                ImportConfig config;
                config.split_usd = split;
                GeomStage model(std::string(R"(<mujoco><asset><mesh name="m" file="cube.obj" scale=")") + scaleText + R"("/></asset>
                    <worldbody><body name="b"><geom name="first" type="mesh" mesh="m" pos="1 0 0" quat="0.70710678 0 0 0.70710678"/>
                    <geom name="shared" type="mesh" mesh="m" pos="0 2 0" quat="0 0 0 1"/></body></worldbody></mujoco>)",
                                { { "cube.obj", Cube } }, config);
                const mujoco::Vec3 scale = model.Importer().model().meshes.at("m").scale;
                const bool scaled = std::string(scaleText) != "1 1 1.000001";
                // The capture only keeps the importer's debug lines out of the test's output; the
                // text is thrown away.
                testing::internal::CaptureStdout();
                for (const Geom& geom : geoms)
                {
                    model.Visual(geom.name);
                }
                testing::internal::GetCapturedStdout();
                ASSERT_TRUE(model.stage->Save());
                // As a reader sees it: the payloads and references loaded from the files.
                const pxr::UsdStageRefPtr reopened = pxr::UsdStage::Open(model.stage->GetRootLayer()->GetRealPath());
                ASSERT_TRUE(reopened);
                for (const Geom& geom : geoms)
                {
                    SCOPED_TRACE(geom.name);
                    const pxr::UsdPrim prim = reopened->GetPrimAtPath(pxr::SdfPath(BodyPrim + "/" + geom.name + "_vis"));
                    ASSERT_TRUE(prim.IsValid());
                    // One operation places the geom, and a second scales it when the scale is not
                    // 1.
                    EXPECT_EQ(scaled ? 2u : 1u, pxr::UsdGeomXformable(prim).GetOrderedXformOps().size());
                    const pxr::GfMatrix4d world = LocalToWorld(prim);
                    pxr::VtVec3fArray points;
                    ASSERT_TRUE(prim.GetAttribute(pxr::TfToken("points")).Get(&points));
                    ASSERT_EQ(std::size(cube), points.size());
                    for (std::size_t i = 0; i < points.size(); ++i)
                    {
                        const pxr::GfVec3d v = cube[i];
                        // The scale comes first, then the turn, then the position. For "first" and
                        // the scale (0.001, -2, 3), the vertex (0, 1, 0) becomes (0, -2, 0), turns
                        // to (2, 0, 0) and ends at (3, 0, 0). With the scale near 1 nothing is
                        // written, and the difference of 0.000001 stays within the tolerance of
                        // ExpectNear.
                        const pxr::GfVec3d expected = geom.pos + geom.turn(pxr::GfVec3d(v[0] * scale[0], v[1] * scale[1], v[2] * scale[2]));
                        ExpectNear(expected, world.Transform(pxr::GfVec3d(points[i])), "vertex " + std::to_string(i));
                    }
                }
            }
        }
    }

    TEST(MjcfGeomPrims, SplitStageNamesStayInsideTheModelFolder)
    {
        ImportConfig config;
        config.split_usd = true;
        // Used as it stands, this name would lead from the folder "robot" two levels up and out of
        // the model's folder.
        GeomStage model(R"(<mujoco><asset><mesh name="m" file="cube.obj"/></asset>
            <worldbody><body name="b"><geom name="../../escape" type="mesh" mesh="m"/></body></worldbody></mujoco>)",
                        { { "cube.obj", Cube } }, config);
        testing::internal::CaptureStdout();
        model.Visual("../../escape");
        testing::internal::GetCapturedStdout();
        // Each of the six characters in "../../" becomes an underscore, which leaves one plain
        // file name inside "robot".
        EXPECT_EQ((model.parsed.folder.Path() / "robot" / "______escape.usda").string(), model.Importer().conversion().writtenMeshes.at("m").usdFilePath);
        EXPECT_FALSE(std::filesystem::exists(model.parsed.folder.Path().parent_path() / "escape.usda"));
    }

    TEST(MjcfGeomPrims, SplitStageThatCannotBeSavedFailsTheConversion)
    {
        ImportConfig config;
        config.split_usd = true;
        GeomStage model(TwoMeshGeoms, { { "cube.obj", Cube } }, config);
        // A file where the split stages' folder belongs.
        model.parsed.folder.Write("robot", "");
        // Going on would leave the geom without its mesh and the import a success.
        std::string refusal;
        testing::internal::CaptureStdout();
        try
        {
            model.Visual("g1");
        }
        catch (const mujoco::MJCFError& error)
        {
            // When nothing is thrown the text stays empty, and the search below then fails, so a
            // silent success is caught as well.
            refusal = error.what();
        }
        // Stands after the try block so that the capture ends whether or not the call throws; one
        // left open would break the next capture.
        testing::internal::GetCapturedStdout();
        // A result of 0 means that the message begins with these words and names the file that was
        // not written.
        EXPECT_EQ(0u, refusal.find("Cannot write file '" + (model.parsed.folder.Path() / "robot" / "g1.usda").string() + "'")) << refusal;
        // The mesh has an entry, but without a path: a file that was not saved must not be on
        // record for a later geom to point to.
        EXPECT_TRUE(model.Importer().conversion().writtenMeshes.at("m").usdFilePath.empty());
    }

    TEST(MjcfGeomPrims, UsdMeshesAreMountedAsPayloadsWithTheirScale)
    {
        struct Case
        {
            const char* scale;
            bool scaled;
        };
        // The middle case differs from 1 by a millionth and is treated as 1, while a hundredth in
        // the last case counts as a scale.
        for (const Case& c : { Case{ "1 1 1", false }, Case{ "1 1 1.000001", false }, Case{ "1 1 1.01", true } })
        {
            SCOPED_TRACE(c.scale);
            GeomStage model(std::string(R"(<mujoco><asset><mesh name="part" file="usd:part.usda" scale=")") + c.scale +
                                R"("/></asset><worldbody><body name="b"><geom name="g" type="mesh" mesh="part"/></body></worldbody></mujoco>)",
                            { { "part.usda", "#usda 1.0\n(\n    defaultPrim = \"part\"\n)\n\ndef Mesh \"part\"\n{\n}\n" } });
            testing::internal::CaptureStdout();
            const pxr::UsdPrim prim = model.Visual("g");
            const std::string printed = testing::internal::GetCapturedStdout();
            EXPECT_NE(std::string::npos, printed.find(std::string("[MeshScale Debug] Is close to 1.0: ") + (c.scaled ? "false" : "true")));
            // The geom's own prim stays without a type. The USD file is brought in on a child
            // named "mount", which also carries the mesh's scale, apart from the geom's placement.
            EXPECT_EQ("", prim.GetTypeName().GetString());
            const pxr::UsdPrim mount = model.Prim(BodyPrim + "/g_vis/mount");
            ASSERT_TRUE(mount.IsValid());
            EXPECT_EQ("Xform", mount.GetTypeName().GetString());
            ASSERT_TRUE(mount.HasAuthoredPayloads());
            const std::string payload = mount.GetPrimStack()[0]->GetFieldAs<pxr::SdfPayloadListOp>(pxr::TfToken("payload")).GetPrependedItems().at(0).GetAssetPath();
            // The payload points to the copy under the stage's mesh folder, not to the source
            // file, and the next check makes sure that the copy is there.
            EXPECT_EQ(0u, payload.find("robot/meshes/")) << payload;
            EXPECT_TRUE(std::filesystem::exists(model.parsed.folder.Path() / payload));
            const pxr::UsdGeomXformOpVector ops = pxr::UsdGeomXformable(mount).GetOrderedXformOps();
            // The placement belongs to the parent prim, so the mount has a scale operation or none
            // at all.
            EXPECT_EQ(c.scaled ? 1u : 0u, ops.size());
            if (c.scaled && !ops.empty())
            {
                pxr::GfVec3f scale;
                ops[0].GetAttr().Get(&scale);
                EXPECT_EQ(pxr::GfVec3f(1, 1, 1.01f), scale);
            }
            // Geoms with a mounted USD mesh carry neither of these attributes, unlike geoms of an
            // OBJ mesh.
            EXPECT_FALSE(prim.HasAttribute(pxr::TfToken("meshScale")));
            EXPECT_FALSE(prim.HasAttribute(pxr::TfToken("mjcfGeom")));
        }
    }

    TEST(MjcfGeomPrims, UsdMeshesOfOneNameFromTwoFoldersGetCopiesOfTheirOwn)
    {
        // The two files are alike except for the value of "size", which later tells from the text
        // of a copy which source it came from.
        const auto part = [](const char* size) {
            return std::string("#usda 1.0\n(\n    defaultPrim = \"part\"\n)\n\ndef Mesh \"part\"\n{\n    custom float size = ") + size + "\n}\n";
        };
        GeomStage model(R"(<mujoco><asset>
  <mesh name="left" file="usd:a/part.usda"/><mesh name="right" file="usd:b/part.usda"/>
</asset><worldbody><body name="b">
  <geom name="g1" type="mesh" mesh="left"/><geom name="g2" type="mesh" mesh="right"/><geom name="g3" type="mesh" mesh="left"/>
</body></worldbody></mujoco>)",
                        { { "a/part.usda", part("1") }, { "b/part.usda", part("2") } });
        // Writes the geom and returns the path its mount's payload names, or an empty string when
        // there is none. It checks with EXPECT and an early return because GoogleTest's ASSERT
        // macros work only in functions that return nothing.
        const auto payloadOf = [&](const std::string& geom) {
            model.Visual(geom);
            const pxr::UsdPrim mount = model.Prim(BodyPrim + "/" + geom + "_vis/mount");
            EXPECT_TRUE(mount.IsValid()) << geom;
            if (!mount.IsValid() || !mount.HasAuthoredPayloads())
            {
                return std::string();
            }
            return mount.GetPrimStack()[0]->GetFieldAs<pxr::SdfPayloadListOp>(pxr::TfToken("payload")).GetPrependedItems().at(0).GetAssetPath();
        };
        // The order of these calls decides the names: the source met first keeps the plain path,
        // and the next one with the same file name is moved aside.
        const std::string left = payloadOf("g1");
        const std::string right = payloadOf("g2");
        EXPECT_EQ("robot/meshes/part.usda", left);
        // The number goes into a folder of its own, so the copied file keeps its name.
        EXPECT_EQ("robot/meshes/part_1/part.usda", right);
        // The second geom of one source shares its copy.
        EXPECT_EQ(left, payloadOf("g3"));
        const auto text = [&](const std::string& file) {
            std::ifstream in(model.parsed.folder.Path() / file);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
        // Distinct paths alone would not show that each holds the right source, so the contents
        // are compared as well.
        EXPECT_NE(std::string::npos, text(left).find("size = 1")) << text(left);
        EXPECT_NE(std::string::npos, text(right).find("size = 2")) << text(right);
    }

    TEST(MjcfGeomPrims, HeightFieldsBecomeSharedMeshes)
    {
        GeomStage model(R"(<mujoco><asset><hfield name="h" nrow="2" ncol="3" size="2 3 10 5" elevation="1 2 3 4 5 6"/></asset>
            <worldbody><body name="b"><geom name="t1" type="hfield" hfield="h"/><geom name="t2" type="hfield" hfield="h"/>
            <geom name="t3" type="hfield" hfield="missing"/></body></worldbody></mujoco>)");
        VqTest::RecordingTrace trace;
        const pxr::UsdPrim first = model.Visual("t1");
        const pxr::UsdPrim second = model.Visual("t2");
        EXPECT_EQ("Mesh", first.GetTypeName().GetString());
        EXPECT_EQ(60u, model.Get<pxr::VtVec3fArray>(first, "points").size());
        // Height fields have a record apart from the one for meshes, and the first geom written is
        // the one on it.
        EXPECT_EQ(first, model.Importer().conversion().writtenHeightFields.at("h").prim);
        EXPECT_TRUE(second.HasAuthoredReferences());
        EXPECT_EQ(2, model.Get<int>(first, "nrow"));
        EXPECT_FALSE(first.HasAttribute(pxr::TfToken("meshScale")));
        // A geom whose height field does not exist still gets its prim and its recorded type, but
        // no mesh.
        const pxr::UsdPrim missing = model.Visual("t3");
        EXPECT_EQ("", missing.GetTypeName().GetString());
        EXPECT_EQ("hfield", model.Get<std::string>(missing, "type"));
    }

    //! A geom that shares another's mesh data takes that data alone, not the
    //! other geom's collision schemas, purpose or parameters.
    TEST(MjcfGeomPrims, SharedMeshDataBringsNoneOfTheFirstGeomsOwnOpinions)
    {
        for (const bool split : { false, true })
        {
            SCOPED_TRACE(split ? "split_usd" : "one stage");
            ImportConfig config;
            config.split_usd = split;
            GeomStage model(R"(<mujoco><asset><mesh name="m" file="cube.obj"/></asset>
                <worldbody><body name="b"><geom name="heavy" type="mesh" mesh="m" mass="2" fromto="0 0 0 0 0 1"/>
                <geom name="seen" type="mesh" mesh="m" pos="1 0 0" contype="0" conaffinity="0" group="2"/></body></worldbody></mujoco>)",
                            { { "cube.obj", Cube } }, config);
            testing::internal::CaptureStdout();
            // Written first on purpose: this geom has a mass, two end points and the collision
            // schema, none of which may reach "seen" through the shared data.
            model.Collision("heavy");
            const pxr::UsdPrim seen = model.Visual("seen");
            testing::internal::GetCapturedStdout();
            ASSERT_TRUE(model.stage->Save());
            // Only the stage composed again from its files shows what a reference or payload
            // brings along.
            const pxr::UsdStageRefPtr reopened = pxr::UsdStage::Open(model.stage->GetRootLayer()->GetRealPath());
            ASSERT_TRUE(reopened);
            const pxr::UsdPrim prim = reopened->GetPrimAtPath(seen.GetPath());
            pxr::VtVec3fArray points;
            prim.GetAttribute(pxr::TfToken("points")).Get(&points);
            EXPECT_EQ(4u, points.size());
            EXPECT_FALSE(prim.HasAPI(pxr::TfToken("PhysicsCollisionAPI")));
            pxr::TfToken purpose;
            pxr::UsdGeomImageable(prim).GetPurposeAttr().Get(&purpose);
            // A leak from the first geom would show here as "guide"; with nothing authored, USD
            // falls back to the default purpose.
            EXPECT_EQ(pxr::UsdGeomTokens->default_, purpose);
            for (const char* attribute : { "mass", "from", "to", "physics:approximation" })
            {
                // HasValue also counts values that arrive through a reference or payload, which is
                // just what must not happen.
                EXPECT_FALSE(prim.GetAttribute(pxr::TfToken(attribute)).HasValue()) << attribute;
            }
            EXPECT_FALSE(model.Get<bool>(prim, "hasMass"));
        }
    }

    //! A height field file of MuJoCo's binary form: rows, columns, then the heights.
    std::string BinaryHeightField(std::int32_t rows, std::int32_t columns)
    {
        std::string bytes(reinterpret_cast<const char*>(&rows), sizeof rows);
        bytes.append(reinterpret_cast<const char*>(&columns), sizeof columns);
        // The heights count up from 0, so no two samples are equal. A field of 2 by 3 has 8 bytes
        // of header and 24 of heights, in the byte order of the machine.
        for (std::int32_t i = 0; i < rows * columns; ++i)
        {
            const float height = static_cast<float>(i);
            bytes.append(reinterpret_cast<const char*>(&height), sizeof height);
        }
        return bytes;
    }

    //! MuJoCo keeps meshes and height fields apart: one of each may bear the
    //! same name, and each geom shows its own kind's data.
    TEST(MjcfGeomPrims, HeightFieldOfAMeshsNameKeepsItsOwnData)
    {
        for (const bool split : { false, true })
        {
            SCOPED_TRACE(split ? "split_usd" : "one stage");
            ImportConfig config;
            config.split_usd = split;
            // The mesh and the height field are both named "ground"; a record keyed by name alone
            // would hand the second geom the first one's data.
            GeomStage model(R"(<mujoco><asset><mesh name="ground" file="cube.obj"/>
                <hfield name="ground" file="ground.bin" size="2 3 10 5"/></asset>
                <worldbody><body name="b"><geom name="m" type="mesh" mesh="ground"/><geom name="h" type="hfield" hfield="ground"/>
                </body></worldbody></mujoco>)",
                            { { "cube.obj", Cube }, { "ground.bin", BinaryHeightField(2, 3) } }, config);
            testing::internal::CaptureStdout();
            const pxr::UsdPrim mesh = model.Visual("m");
            const pxr::UsdPrim field = model.Visual("h");
            testing::internal::GetCapturedStdout();
            // Each geom names the copy of its own file, and both files are copied.
            EXPECT_EQ("/robot/meshes/cube.obj", model.Get<std::string>(mesh, "meshFile"));
            EXPECT_EQ("/robot/meshes/ground.bin", model.Get<std::string>(field, "hfieldFile"));
            // One copy for each source file; if the shared name merged them, there would be one.
            EXPECT_EQ(2u, model.Importer().conversion().assetCopies.size());
            ASSERT_TRUE(model.stage->Save());
            // Composed as any reader sees it: the height field's 60 points, not the mesh's 4.
            const pxr::UsdStageRefPtr reopened = pxr::UsdStage::Open(model.stage->GetRootLayer()->GetRealPath());
            ASSERT_TRUE(reopened);
            pxr::VtVec3fArray points;
            reopened->GetPrimAtPath(field.GetPath()).GetAttribute(pxr::TfToken("points")).Get(&points);
            EXPECT_EQ(60u, points.size());
        }
    }

    TEST(MjcfGeomPrims, HeightFieldWithoutElevationsIsFlat)
    {
        // With rows and columns but no heights and no file, the surface has to lie at 0, whatever
        // the height of 10 in "size" would allow.
        GeomStage model(R"(<mujoco><asset><hfield name="h" nrow="2" ncol="3" size="2 3 10 5"/></asset>
            <worldbody><body name="b"><geom name="t" type="hfield" hfield="h"/></body></worldbody></mujoco>)");
        pxr::UsdPrim prim;
        ASSERT_NO_THROW(prim = model.Visual("t"));
        const pxr::VtVec3fArray points = model.Get<pxr::VtVec3fArray>(prim, "points");
        ASSERT_EQ(60u, points.size());
        // Starts below the expected surface, so that points lying wholly underneath would leave -1
        // here and fail. The base of the field reaches below 0, which is why only the highest
        // point is checked.
        float top = -1.0f;
        for (const pxr::GfVec3f& point : points)
        {
            top = std::max(top, point[2]);
        }
        EXPECT_EQ(0.0f, top);
    }

    TEST(MjcfGeomPrims, MeshPrimWriter)
    {
        mujoco::Mesh mesh;
        mesh.vertices = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
        // The fourth index begins a triangle that is never completed. Only whole triangles may
        // become faces, so one face is expected below.
        mesh.indices = { 0, 1, 2, 0 };
        mesh.normals = { { 0, 0, 1 }, { 0, 0, 1 }, { 0, 0, 1 }, { 0, 0, 1 } };
        mujoco::MeshArrays arrays;
        // The factor multiplies the points themselves: (1, 0, 0) is stored as (3, 0, 0).
        mujoco::FillMeshArrays(arrays, mesh, 3.0f);
        EXPECT_EQ(pxr::GfVec3f(3, 0, 0), arrays.points[1]);
        EXPECT_EQ(1u, arrays.faceVertexCounts.size());
        const pxr::UsdStageRefPtr stage = pxr::UsdStage::CreateInMemory();
        const pxr::UsdGeomMesh prim = mujoco::CreateMeshPrim(stage, pxr::SdfPath("/m"), mesh, 1.0f);
        // There are four normals for four indices but only three vertices, so the normals belong
        // to face corners and not to points.
        EXPECT_EQ("faceVarying", prim.GetNormalsInterpolation().GetString());
        // The mesh has no texture coordinates, so no empty primvar may be written for them.
        EXPECT_FALSE(pxr::UsdGeomPrimvarsAPI(prim).HasPrimvar(pxr::TfToken("st")));
        EXPECT_FALSE(prim.GetExtentAttr().HasAuthoredValue());
        bool doubleSided = false;
        prim.GetDoubleSidedAttr().Get(&doubleSided);
        EXPECT_TRUE(doubleSided);
    }
} // namespace
